/*
 * Exercises the tree that holds letting evidence: a manager keeps one budget-rent transaction
 * apart from its dated lettings, and each transaction holds rent analyses. Details set higher up
 * pass down to the analyses, while a change in an analysis shows upwards through the modified
 * flags. One analysis in the whole tree can be the master, and it is found through the manager, so
 * several tests check wiring by marking a master and seeing who notices. Loading and saving must
 * rebuild that wiring, and anything removed or replaced must lose it.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/analysis/ORUAccTransaction.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "tests/model/settings/RoundTrip.h"
#include "tests/support/TempFolder.h"

// The budget rent is outside the indexed list, so the counts stay at 0 even after it gains an
// analysis, yet a lookup by id still finds it. An index with nothing behind it gives null.
TEST(LettingEvidence, NewManagerHasOnlyItsBudgetRentTransaction) {
  TORUAccTransactionManager manager;
  EXPECT_EQ(manager.NumberOfTransactions(), 0);
  EXPECT_EQ(manager.Transaction(0), nullptr);
  ASSERT_NE(manager.BudgetRent(), nullptr);
  EXPECT_EQ(manager.BudgetRent()->EventType(), "Budget Rents");
  EXPECT_TRUE(manager.BudgetRent()->IsBudgetRent());
  manager.BudgetRent()->AddAnalysis(false);
  EXPECT_EQ(manager.BudgetRent()->Analysis(0)->Description(), "New Budget Rent");
  EXPECT_EQ(manager.NumberOfAnalyses(), 0);  // budget rents are not counted
  EXPECT_EQ(manager.GetTransactionForID(manager.BudgetRent()->ORUID()), manager.BudgetRent());

  // A new budget-rent transaction hands the old one back, no longer wired to the manager.
  auto replacement = std::make_unique<TORUAccTransaction>();
  // The plain pointer is taken before the move, because the unique_ptr is empty afterwards and
  // could not be compared with what the manager holds.
  TORUAccTransaction* fresh = replacement.get();
  std::unique_ptr<TORUAccTransaction> old = manager.SetBudgetRent(std::move(replacement));
  EXPECT_EQ(manager.BudgetRent(), fresh);
  EXPECT_EQ(old->Parent(), nullptr);
  // Marking a master on the detached transaction must not reach the manager. Were it still wired,
  // the new transaction would find that master and return a copy instead of null.
  old->Analysis(0)->SetIsMasterAnalysis(true);
  EXPECT_EQ(fresh->AddAnalysisFromMaster(), nullptr);
}

// Copying from the master asks for a description, so the interaction guard is in place first to
// answer without a user and to record the prompt.
TEST(LettingEvidence, OneMasterAcrossTheManagerAndCopiesFromIt) {
  UserInteractionGuard ui;
  TORUAccTransactionManager manager;
  TORUAccommodationList* budget = manager.BudgetRent()->AddAnalysis(false);
  TORUAccTransaction* letting = manager.AddTransaction(false, EncodeDate(2021, 6, 24));
  TORUAccommodationList* agreed = letting->AddAnalysis(false);
  agreed->SetDescription("Agreed rent");
  agreed->SetAccommodationType(accZoned);
  agreed->AddGFAccommodation()->SetArea(20);

  // The master starts under the budget rent and is copied into a letting, which shows that the
  // search for it crosses from one transaction to another.
  budget->SetIsMasterAnalysis(true);
  EXPECT_EQ(letting->AddAnalysisFromMaster()->Description(), "New Budget Rent - COPY");
  agreed->SetIsMasterAnalysis(true);
  EXPECT_FALSE(budget->IsMasterAnalysis());
  EXPECT_EQ(manager.GetTransactionForID(letting->ORUID()), letting);

  // Now the copy goes the other way. It takes the contents of the master but not its identity: the
  // master flag is off, the id is new, the external reference follows that id, and the transaction
  // name is that of its new owner.
  TORUAccommodationList* copy = manager.BudgetRent()->AddAnalysisFromMaster();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Description(), "Agreed rent - COPY");  // the proposed answer, accepted
  EXPECT_EQ(ui.Scripted()->Prompts().back(), "Enter the description for the new analysis");
  EXPECT_FALSE(copy->IsMasterAnalysis());
  EXPECT_NE(copy->ORUID(), agreed->ORUID());
  EXPECT_EQ(copy->ExternalReference(), copy->ORUID());
  EXPECT_EQ(copy->NumberOfGFAccommodations(), 1);
  EXPECT_EQ(copy->Transaction(), "Budget Rents");
  EXPECT_TRUE(agreed->IsMasterAnalysis());

  // With no master marked anywhere in the manager there is nothing to copy, so the result is null.
  TORUAccTransactionManager empty;
  EXPECT_EQ(empty.AddTransaction(false, 0)->AddAnalysisFromMaster(), nullptr);
}

// The description is the file name up to its first dot, so "Shop.Front.okf" gives "Shop", the same
// as a file with no extension at all.
TEST(LettingEvidence, LoadAnalysisFromFileNamesTheCopyAfterTheFile) {
  UserInteractionGuard ui;
  kestro_test::TempFolder folder;
  TORUAccommodationList saved;
  saved.SetAccommodationType(accZoned);
  saved.AddGFAccommodation()->SetArea(25);
  // This one saves as a well-formed file whose root is a manager, so loading it as an analysis
  // must fail on the type of object rather than on the format.
  TORUAccTransactionManager wrongRoot;
  TORUObjectSaver::SaveObject(&saved, (folder.Path() / "Shop.Front.okf").string());
  TORUObjectSaver::SaveObject(&saved, (folder.Path() / "Shop").string());
  TORUObjectSaver::SaveObject(&wrongRoot, (folder.Path() / "Manager.okf").string());
  WriteTextFile((folder.Path() / "Garbage.okf").string(), "not a valuation file\r\n");

  TORUAccTransaction trans;
  for (const char* name : {"Shop.Front.okf", "Shop"}) {
    TORUAccommodationList* copy = trans.LoadAnalysisFromFile((folder.Path() / name).string());
    EXPECT_EQ(copy->Description(), "Shop") << name;
    EXPECT_EQ(copy->GetGFArea(), 25) << name;
  }
  // Files that cannot give an analysis raise a clear error and add nothing.
  for (const char* name : {"Missing.okf", "Manager.okf", "Garbage.okf"}) {
    EXPECT_THROW(trans.LoadAnalysisFromFile((folder.Path() / name).string()), Exception) << name;
    // The 2 are the analyses from the good files above. Counting after each failure shows that a
    // failed load leaves no half-made analysis behind.
    EXPECT_EQ(trans.NumberOfAnalyses(), 2) << name;
  }
}

// The order is restored by moving one transaction after its date is set. Here 2022, 2020, 2018
// becomes 2022, 2020, 2016 and then 2020, 2019, 2016.
TEST(LettingEvidence, TransactionsAreKeptNewestFirst) {
  TORUAccTransactionManager manager;
  TORUAccTransaction* t2020 = manager.AddTransaction(false, EncodeDate(2020, 1, 1));
  TORUAccTransaction* t2018 = manager.AddTransaction(false, EncodeDate(2018, 1, 1));
  TORUAccTransaction* t2022 = manager.AddTransaction(false, EncodeDate(2022, 1, 1));
  manager.MoveTransactionBasedOnEventDate(t2022);
  EXPECT_EQ(manager.Transaction(0), t2022);
  EXPECT_EQ(manager.Transaction(1), t2020);
  EXPECT_EQ(manager.Transaction(2), t2018);
  t2018->SetEventDate(EncodeDate(2016, 1, 1));
  manager.MoveTransactionBasedOnEventDate(t2018);  // nothing earlier: stays
  EXPECT_EQ(manager.Transaction(2), t2018);
  t2022->SetEventDate(EncodeDate(2019, 1, 1));  // now belongs between 2020 and 2016
  manager.MoveTransactionBasedOnEventDate(t2022);
  EXPECT_EQ(manager.Transaction(0), t2020);
  EXPECT_EQ(manager.Transaction(1), t2022);

  manager.DeleteTransaction(t2020->ORUID());
  // An index past the end and an unknown id are both ignored, so only the 2020 letting goes and
  // two of the three remain.
  manager.DeleteTransaction(9);
  manager.DeleteTransaction("no such id");
  EXPECT_EQ(manager.NumberOfTransactions(), 2);
  EXPECT_EQ(manager.Transaction(0), t2022);
}

TEST(LettingEvidence, ModifiedFlagsAndPassedOnDetails) {
  TORUAccTransactionManager manager;
  TORUAccTransaction* bare = manager.AddTransaction(false, EncodeDate(2020, 1, 1));
  TORUAccTransaction* withAnalysis = manager.AddTransaction(false, EncodeDate(2020, 1, 1));
  TORUAccommodationList* analysis = withAnalysis->AddAnalysis(false);
  // The flags are cleared once the tree is built, so what is read below comes from the date
  // changes alone.
  manager.SetModifiedFlag(false);
  EXPECT_FALSE(manager.Modified());
  bare->SetEventDate(EncodeDate(2021, 3, 1));
  // A transaction without analyses does not report its own date change as a modification.
  EXPECT_FALSE(bare->Modified());
  withAnalysis->SetEventDate(EncodeDate(2021, 3, 1));
  EXPECT_TRUE(withAnalysis->Modified());  // through the analysis' transaction date
  EXPECT_DOUBLE_EQ(analysis->TransactionDate(), EncodeDate(2021, 3, 1));
  EXPECT_TRUE(manager.Modified());

  manager.SetModifiedFlag(false);
  manager.SetAddress("12 High Street");
  manager.SetTenancyCode("U12");
  EXPECT_EQ(analysis->Address(), "12 High Street");
  EXPECT_EQ(manager.BudgetRent()->Address(), "12 High Street");
  EXPECT_EQ(bare->TenancyCode(), "U12");
  withAnalysis->SetEventType("Open market letting");
  EXPECT_EQ(analysis->Transaction(), "Open market letting");

  withAnalysis->DeleteAnalysis(analysis, false);  // handed back, unwired
  // The list no longer owns the analysis after this kind of delete, so the test takes ownership to
  // have it freed.
  std::unique_ptr<TORUAccommodationList> released(analysis);
  EXPECT_EQ(withAnalysis->NumberOfAnalyses(), 0);
  released->SetIsMasterAnalysis(true);
}

TEST(LettingEvidence, RoundTripsAndLoadedTransactionsTakeTheManagersParties) {
  ClockGuard clock(EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
  TORUAccTransactionManager manager;
  manager.SetTenant("Acme Retail Ltd");
  manager.SetLandlord("Harbour Estates");
  manager.SetTenancyCode("U7");
  manager.BudgetRent()->AddAnalysis(false)->SetERVSay(2500);
  TORUAccTransaction* letting = manager.AddTransaction(true, EncodeDate(2022, 9, 29));
  letting->SetRent(3000);
  letting->SetComments("Agreed after\r\nnegotiation");
  TORUAccommodationList* analysis = letting->AddAnalysis(false);
  analysis->SetAccommodationType(accZoned);
  analysis->AddGFAccommodation()->SetArea(20);
  analysis->AddGFAccommodation()->SetArea(20);
  // Two areas of 20 weigh 20 + 10 = 30, so 3000 / 30 gives the zone A rate of 100 expected after
  // the round trip.
  analysis->CalculateZoneARateFromTargetRent(3000, true);

  auto copy = ExpectRoundTrip<TORUAccTransactionManager>(&manager);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->NumberOfTransactions(), 1);
  EXPECT_EQ(copy->BudgetRent()->ORUID(), manager.BudgetRent()->ORUID());
  EXPECT_EQ(copy->BudgetRent()->NumberOfAnalyses(), 1);
  EXPECT_EQ(copy->Transaction(0)->Analysis(0)->ZoneARate(), 100);
  EXPECT_EQ(copy->Transaction(0)->TenantName(), "Acme Retail Ltd");
  // Saving keeps ids, unlike copying from a master, so the original's id finds the reloaded
  // analysis.
  EXPECT_NE(copy->GetAnalysisForID(analysis->ORUID(), false), nullptr);

  // A transaction whose tenant differs from its manager's takes the manager's on loading.
  letting->SetTenantName("Someone Else");
  auto reloaded = Reloaded<TORUAccTransactionManager>(&manager);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->Transaction(0)->TenantName(), "Acme Retail Ltd");
  // The reloaded analyses are wired to the reloaded manager.
  reloaded->Transaction(0)->Analysis(0)->SetIsMasterAnalysis(true);
  // Marking the second analysis can clear the first only if both reach the same manager.
  reloaded->BudgetRent()->Analysis(0)->SetIsMasterAnalysis(true);
  EXPECT_FALSE(reloaded->Transaction(0)->Analysis(0)->IsMasterAnalysis());
}
