// New, open, save, the modified check, the save question, backups and the
// recent-file list as the main data module runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/dmKestro.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUFolders.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/UserInteraction.h"
#include "tests/app/KestroTestHome.h"

namespace fs = std::filesystem;

namespace {

// Replaces the two file-name questions with strings that a test can set, so saving and opening run
// without a dialog. The rest of the set-up comes from the base class and has to run first, because
// the handlers are attached to the data module that it provides.
class ValuationFileTest : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    // The handlers read the members when they are called, so a test can change the answer at any
    // time after SetUp. An empty string counts as Cancel in the save dialog, as
    // SaveQuestionAnswers relies on.
    dm->OnAskSaveFileName = [this](const std::string&, const std::string&) { return saveAnswer; };
    dm->OnAskOpenFileName = [this](const std::string&) { return openAnswer; };
  }
  // Looks the unit up afresh on each call, so after a new file or a load it returns the unit of
  // the new tree. A pointer kept from before such a call belongs to the old tree.
  TORUTenancy* FirstUnit() const {
    return dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->GetTenancy(0);
  }

  std::string saveAnswer, openAnswer;
};

TEST_F(ValuationFileTest, NewFileHoldsOneSampleUnitAndIsUntouched) {
  TORUTenancy* unit = FirstUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->TenantName, "New Tenant");
  EXPECT_EQ(unit->UnitAddressName, "Unit 1");
  EXPECT_EQ(dm->CurrentFilePath(), "");
  EXPECT_FALSE(dm->HasFileBeenModified());
  EXPECT_TRUE(dm->PromptToSaveIfDataChanged(false));
  EXPECT_TRUE(Ui().Dialogs().empty()) << "an untouched new file closes without a question";
}

TEST_F(ValuationFileTest, AnEditToAFileWithoutRentStillCountsAsModified) {
  FirstUnit()->UnitAddressName = "Shop 4";
  EXPECT_TRUE(dm->HasFileBeenModified());
}

TEST_F(ValuationFileTest, SaveAndOpenRoundTripAndKeepTheRecentList) {
  FirstUnit()->UnitAddressName = "Shop 4";
  std::string name = root.Str() + "/job.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(name, true));
  EXPECT_EQ(dm->CurrentFilePath(), name);
  EXPECT_EQ(dm->GetFullPathForRecentFile(0), name);
  EXPECT_FALSE(dm->HasFileBeenModified());

  int before = 0, after = 0;
  TORUNotifyTicket* ticket = dm->NotifyNewFileLoaded.GetNotificationTicket("test");
  ticket->BeforeChangeEvent = [&](TORUNotify*) { ++before; };
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++after; };
  dm->CreateNewFile(true);
  dm->LoadORUKestroFile(name);
  // One pair of events comes from CreateNewFile and one from the load, so each way of replacing
  // the file notifies exactly once.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(FirstUnit()->UnitAddressName, "Shop 4");
  EXPECT_EQ(dm->CurrentFilePath(), name);
  EXPECT_FALSE(dm->HasFileBeenModified());
  // The handlers hold references to the local counters, so the ticket has to go before the test
  // returns and the counters with it.
  ticket->DeleteAndTidy();
}

// Each reading of the time moves on a millisecond, as a busy machine's clock does.
class TickingClock : public IClock {
 public:
  explicit TickingClock(TDateTime start) : now_(start) {}
  TDateTime Now() const override {
    // A TDateTime counts days, so one millisecond is 1 / MSecsPerDay. The step is added before
    // returning, so two readings are never equal and a value built from two of them shows a
    // difference.
    now_ += 1.0 / MSecsPerDay;
    return now_;
  }

 private:
  // Mutable because Now() is const in the interface but has to move the time on.
  mutable TDateTime now_;
};

TEST_F(ValuationFileTest, ASavedNewFileReopensUnmodifiedWhateverTheClockDoes) {
  // The clock is in place before CreateNewFile, so the sample unit is built while the time is
  // moving. The fraction .75 starts it at six in the evening, so the time also has a part below a
  // whole day.
  ClockGuard clock(std::make_shared<TickingClock>(46370.75));
  dm->CreateNewFile(true);
  TORUTenancy* unit = FirstUnit();
  ASSERT_NE(unit, nullptr);
  // The end is the last day of the lease, hence the minus one: 12 months from 1 January 2020 end
  // on 31 December 2020. The comparison is exact, so an end worked out from a later clock reading
  // than the start would fail by a millisecond or more.
  EXPECT_EQ(unit->LeaseEnd(),
            IncValuationPeriods(unit->LeaseLengthInMonths(), vpMONTHLY, unit->LeaseStart()) - 1)
      << "the sample unit's lease end follows its lease start";
  std::string name = root.Str() + "/ticking.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(name, true));
  dm->CreateNewFile(true);
  dm->LoadORUKestroFile(name);
  EXPECT_FALSE(dm->HasFileBeenModified());
}

TEST_F(ValuationFileTest, OpeningAMissingFileSaysSoAndChangesNothing) {
  TORUPortfolioManager* current = dm->PortfolioManager();
  int after = 0;
  TORUNotifyTicket* ticket = dm->NotifyNewFileLoaded.GetNotificationTicket("test");
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++after; };
  dm->LoadORUKestroFile(root.Str() + "/nowhere.okf");
  EXPECT_EQ(dm->PortfolioManager(), current);
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_NE(Ui().Messages()[0].find("This file not found"), std::string::npos);
  // The after event fires even though nothing was loaded, so a listener can't take it as proof
  // that the tree has changed.
  EXPECT_EQ(after, 1);
  ticket->DeleteAndTidy();
}

TEST_F(ValuationFileTest, ABadFileRaisesWithItsNameAndKeepsTheCurrentFile) {
  const std::string bad = root.Str() + "/bad.okf";
  std::ofstream(bad) << "this is not a valuation file";
  TORUPortfolioManager* current = dm->PortfolioManager();
  try {
    dm->LoadORUKestroFile(bad);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    // The sentence is searched for anywhere in the message, since other text may stand before the
    // two line breaks. Unlike a missing file, which is reported by a message, an unreadable one
    // reaches the caller as an exception.
    EXPECT_NE(std::string(e.what()).find("\n\nSorry, there was a problem loading this file: " + bad),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(dm->PortfolioManager(), current);
  EXPECT_TRUE(dm->RecentFiles().empty());
}

TEST_F(ValuationFileTest, SaveQuestionAnswers) {
  struct Case {
    const char* name;
    TModalResult answer;
    std::string dialogAnswer;
    bool goOn;
    bool saved;
  };
  const std::string target = root.Str() + "/answer.okf";
  // The row that saves has to stay last. The target file remains on disk after it, so a later row
  // that expects no file would find this one.
  const Case cases[] = {
      {"Cancel stops the caller", TModalResult::mrCancel, "", false, false},
      {"No lets the caller go on unsaved", TModalResult::mrNo, "", true, false},
      {"Yes then Cancel in the save dialog stops the caller", TModalResult::mrYes, "", false, false},
      {"Yes and a name saves", TModalResult::mrYes, target, true, true},
  };
  for (const Case& c : cases) {
    // Each row starts from a new file without a path, which is why answering Yes leads on to the
    // file-name question that saveAnswer replies to.
    dm->CreateNewFile(true);
    FirstUnit()->UnitAddressName = "Edited";
    Ui().QueueAnswer(c.answer);
    saveAnswer = c.dialogAnswer;
    EXPECT_EQ(dm->PromptToSaveIfDataChanged(false), c.goOn) << c.name;
    EXPECT_EQ(fs::exists(target), c.saved) << c.name;
    EXPECT_EQ(Ui().Dialogs().back().text, "Save changes to your current valuation?");
  }
  // The last row has just saved the file, yet the answer is still false, so a caller that passes
  // true is told not to go on even when there is nothing to save.
  EXPECT_FALSE(dm->PromptToSaveIfDataChanged(true)) << "a suppressed prompt";
}

TEST_F(ValuationFileTest, ManyUnitsAlwaysCountAsModified) {
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  // The new file already has one unit, so 100 more make 101. The round-trip test shows that a file
  // of one unit is compared, so the limit lies somewhere between the two; this test doesn't pin it
  // down.
  for (int i = 0; i < 100; ++i) estate->AddBlankTenancy();
  std::string name = root.Str() + "/big.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(name, true));
  EXPECT_TRUE(dm->HasFileBeenModified()) << "101 units are never compared";
}

TEST_F(ValuationFileTest, SavePlacesAndBackups) {
  std::string mail = root.Str() + "/Temporary Internet Files/att.okf";
  // The name is passed by reference and may be rewritten. A path inside Temporary Internet Files
  // is moved to the data directory under the same file name, so afterwards the variable holds the
  // place where the file really went.
  ASSERT_TRUE(dm->SaveAsORUKestroFile(mail, true));
  EXPECT_EQ(mail, dm->DataDirectory() + "att.okf");
  EXPECT_EQ(dm->CurrentFilePath(), mail);

  std::string temp = dm->TempDirectory() + "work.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(temp, true));
  EXPECT_EQ(dm->CurrentFilePath(), mail) << "a file in Temp is not the current file";

  dm->DoBackUpFile();
  int backups = 0;
  // Every entry in the folder is counted, so the expected total of 1 also relies on the folder
  // being empty before the backup.
  for (const auto& entry : fs::directory_iterator(dm->BackupDirectory())) {
    ++backups;
    EXPECT_EQ(entry.path().extension(), ".okf");
  }
  EXPECT_EQ(backups, 1);
  // A backup writes a copy only: neither the current path nor the top of the recent list moves to
  // it.
  EXPECT_EQ(dm->CurrentFilePath(), mail);
  EXPECT_EQ(dm->GetFullPathForRecentFile(0), mail);

  // The folder doesn't exist, so the write fails. The failure comes back as false with one error
  // shown, not as an exception.
  std::string failing = root.Str() + "/no/such/folder/x.okf";
  EXPECT_FALSE(dm->SaveAsORUKestroFile(failing, true));
  ASSERT_EQ(Ui().Errors().size(), 1u);
  EXPECT_EQ(Ui().Errors()[0].rfind("Sorry, there was a problem saving your file.", 0), 0u);
}

TEST_F(ValuationFileTest, SavingOverAReadOnlyFileIsRefusedAndLeavesIt) {
  std::string name = root.Str() + "/kept.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(name, true));
  std::string before;
  {
    std::ifstream in(name, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FirstUnit()->UnitAddressName = "Shop 4";
  EXPECT_FALSE(dm->SaveAsORUKestroFile(name, true));
  ASSERT_EQ(Ui().Errors().size(), 1u);
  EXPECT_EQ(Ui().Errors()[0],
            "Sorry, there was a problem saving your file. Try saving it to a different directory.\n"
            "Cannot write file \"" +
                name + "\": the file is read-only");
  std::string after;
  {
    std::ifstream in(name, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(after, before);
  // The mask leaves only the read, write and execute bits. They must be as set above, so the
  // refused save may not have made the file writable along the way.
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(ValuationFileTest, CurrentObjectQueries) {
  TORUTenancy* unit = FirstUnit();
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  EXPECT_EQ(dm->CurrentHoldingObject(), nullptr) << "nothing displayed";
  EXPECT_EQ(dm->CurrentEstate(), estate) << "the first estate of the first portfolio";
  dm->SetCurrentlyDisplayedObjectForEditing(unit);
  // With a unit displayed, the holding and the valuation object are both its estate, not the unit
  // itself. Only a displayed portfolio makes the valuation object a portfolio, as checked further
  // down.
  EXPECT_EQ(dm->CurrentHoldingObject(), estate);
  EXPECT_EQ(dm->CurrentValuationObject(), estate);
  EXPECT_EQ(dm->CurrentPortfolio(), dm->PortfolioManager()->GetPortfolio(0));
  EXPECT_EQ(dm->TopLevelEstate(), estate);
  dm->SetCurrentlyDisplayedObjectForEditing(dm->PortfolioManager()->GetPortfolio(0));
  EXPECT_EQ(dm->CurrentValuationObject(), dm->PortfolioManager()->GetPortfolio(0));
  dm->CreateNewFile(true);
  EXPECT_EQ(dm->CurrentlyDisplayedObjectForEditing(), nullptr) << "a new file drops the old tree's object";
}

TEST_F(ValuationFileTest, RefreshingStopsWhenTheTreeDoesNotMove) {
  int valuations = 0;
  dm->OnDoValuation = [&] { ++valuations; };
  dm->RefreshAllValuations();  // nothing displayed
  dm->SetCurrentlyDisplayedObjectForEditing(dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0));
  dm->RefreshAllValuations();  // no tree follows the move messages
  // The counter covers both calls, so the total also shows that the second one ends after a single
  // valuation and doesn't wait for a move that never comes.
  EXPECT_EQ(valuations, 1);
}

TEST_F(ValuationFileTest, RecentEntryThatIsGoneIsDropped) {
  dm->AddEntryToRecentFiles(root.Str() + "/gone.okf");
  dm->LoadFileFromRecentFileList(0);
  EXPECT_TRUE(dm->RecentFiles().empty());
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_EQ(Ui().Messages()[0], "This file not found - it may have been moved");
}

}  // namespace

namespace {

TEST_F(ValuationFileTest, CommonCostRateReachesEveryCostBelowTheCurrentHoldingOnly) {
  TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
  TORUEstate* estate = portfolio->GetEstate(0);
  TORUEstate* other = portfolio->AddEstate();
  auto* onEstate = dynamic_cast<TORUAdvancedCost*>(estate->AddAdvancedCost());
  TORUAdvancedCost* onUnit = FirstUnit()->AddAdvancedCost();
  auto* elsewhere = dynamic_cast<TORUAdvancedCost*>(other->AddAdvancedCost());
  ASSERT_TRUE(onEstate && onUnit && elsewhere);
  // A starting rate unlike the common one makes it plain whether this cost was touched.
  elsewhere->CostRate = 0.09;
  // Displaying the unit makes its estate the current holding, so the rate goes to the cost on the
  // estate as well as the one on the unit. The second estate is in the same portfolio but outside
  // that holding.
  dm->SetCurrentlyDisplayedObjectForEditing(FirstUnit());
  dm->ApplyCommonRateToAllCosts(0.0725);
  EXPECT_EQ(onEstate->CostRate, 0.0725);
  EXPECT_EQ(onUnit->CostRate, 0.0725);
  EXPECT_EQ(elsewhere->CostRate, 0.09) << "another property keeps its rate";
}

TEST_F(ValuationFileTest, CheckingCostFormulasRewritesThemOnceAndTellsTheOpenFrame) {
  TORUAdvancedCost* cost = FirstUnit()->AddAdvancedCost();
  cost->SetFormulaForDisplay("Rent*0.1");
  int told = 0;
  auto subscription =
      dm->NotifyCurrentObjectHasBeenEditedElsewhere.Subscribe("test", nullptr, [&](TORUNotify*) { ++told; });
  // Only the variable name is replaced: Rent*0.1 becomes UNITRENT*0.1 and the rest of the formula
  // stays. A formula already in the explicit form is left alone, so the second call neither
  // notifies nor shows a message.
  dm->CheckCostFormulas();
  EXPECT_EQ(cost->FormulaForDisplay(), "UNITRENT*0.1");
  EXPECT_EQ(told, 1);
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_NE(Ui().Messages()[0].find("has been updated using more explicit variables"), std::string::npos);
  dm->CheckCostFormulas();
  EXPECT_EQ(told, 1) << "nothing left to rewrite";
  EXPECT_EQ(Ui().Messages().size(), 1u);
}

}  // namespace
