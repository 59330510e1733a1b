// The main window's database commands over a fresh home: new valuation
// records and revisions in the revisions store, a stored valuation opened
// as the current file, the data-link file edited in its dialog; and the
// valuation mailed as an ORU Varnel file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/ui/database/DatabaseCommands.h"
#include "app/ui/database/fmDBAddNewRevision.h"
#include "app/ui/database/fmDBConnection.h"
#include "app/ui/database/fmDBRevisions.h"
#include "app/ui/shell/PendingWindows.h"
#include "common/ui/ORUQtText.h"
#include "data/database/DBLinkFile.h"
#include "data/database/dmDBLink.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Clock.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Every test works on its own home folder, with the generated world fixing the date and scripting
// the answers to simple questions. The commands under test get dm as the open file and store as
// the revisions database. Text prompts and message boxes are answered from queues in the script,
// while real dialogs block, so AnswerRevisionDialog has to be called before the command that opens
// one.
class DatabaseCommands : public kestro_test::KestroTestHome {
 protected:
  // A valued property of eight units as the open file, shown for editing.
  TORUEstate* OpenValuedProperty() {
    auto manager = kestro_test::GenerateEstate(8);
    // Ownership moves to dm below, but the object itself stays where it is, so this pointer
    // remains good until another file replaces the manager.
    TORUEstate* estate = manager->GetEstate(0);
    estate->EstateName = "Mega Towers";
    // The basis is set before the figures are worked out; the tests compare the resulting
    // LastTradValue with what was stored.
    estate->SetValuationType(vtTrad);
    estate->GetTradScenarioFromObjectsYields();
    dm->SetPortfolioManager(std::move(manager));
    dm->SetCurrentlyDisplayedObjectForEditing(estate);
    return estate;
  }
  // Answers the next "Add new revision" dialog.
  static void AnswerRevisionDialog(bool ACurrent, bool AOk) {
    // A zero timer fires once an event loop runs, here the dialog's own. The two flags are
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [ACurrent, AOk] {
      auto* form = qobject_cast<TAddNewDBRevisionForm*>(QApplication::activeModalWidget());
      // A command that opened something else is reported as a failure instead of being followed
      // through a null pointer.
      if (!form) {
        ADD_FAILURE() << "the revision dialog is not shown";
        return;
      }
      // The boxes are filled in even when the dialog is then cancelled, so a cancel has something
      // to discard.
      form->cbCurrentVersion->setChecked(ACurrent);
      form->cbStatus->setCurrentText("Final");
      AOk ? form->accept() : form->reject();
    });
  }

  // The generated files' world (25 March 2025, its own scripted answers).
  kestro_test::TGeneratedWorld world;
  // The scripted side of the world's user interface: the tests queue answers on it and read back
  // the prompts, messages and flashes it recorded.
  TScriptedUserInteraction& Ui() { return *world.UI.Scripted(); }
  // Starts with no current valuation chosen, which the test of revisions without a valuation
  // relies on.
  TDBLinkDM store;
};

TEST_F(DatabaseCommands, ANewValuationRecordIsNamedAfterThePropertyAndGetsItsFirstRevision) {
  TORUEstate* estate = OpenValuedProperty();
  // Creating a record also asks for its first revision, so that dialog needs an answer too. No
  // text is queued for the name prompt, so the suggested name is the one stored.
  AnswerRevisionDialog(true, true);
  CreateNewValuationRecord(*dm, store, nullptr);

  ASSERT_EQ(1u, Ui().Prompts().size());
  EXPECT_EQ("Enter a name for your new valuation", Ui().Prompts()[0]);
  TDBResult v = store.GetValuations();
  ASSERT_EQ(1u, v.Rows.size());
  // Finds a column by its name, so the checks do not depend on the order of the query's fields.
  auto col = [&v](const char* AName) { return v.Rows[0][static_cast<size_t>(v.FieldIndex(AName))]; };
  EXPECT_EQ("Mega Towers 25/03/2025", col("Name").AsString()) << "the single property's name and today";
  EXPECT_EQ("Traditional", col("LastCalcType").AsString());
  EXPECT_NEAR(estate->LastTradValue, col("LastNetValue").AsFloat(), 0.01) << "the value with purchase costs";
  // The net figure is after purchase costs, so the gross one has to be larger.
  EXPECT_GT(col("LastGrossValue").AsFloat(), col("LastNetValue").AsFloat());
  EXPECT_NEAR(estate->GetTotalERV().ToDouble(), col("TotalERV").AsFloat(), 0.005);
  EXPECT_EQ(estate->GlobalValuationSettings()->ValuationDate(), col("LastValuationDate").AsDateTime());
  // The command makes the new record the current valuation, and its code leads to the revision.
  TDBResult r = store.GetRevisionsForValuation(store.CurrentValuationCode());
  ASSERT_EQ(1u, r.Rows.size());
  EXPECT_EQ("Final", r.Rows[0][static_cast<size_t>(r.FieldIndex("Status"))].AsString());
  // The order counts: the record is announced before its first revision.
  EXPECT_EQ((std::vector<std::string>{"New valuation created", "Revision saved"}), Ui().Flashes());
}

TEST_F(DatabaseCommands, ARevisionNeedsACurrentValuationAndACancelledOneIsNotSaid) {
  OpenValuedProperty();
  // No dialog answer is queued here. The command has to return before opening its dialog, or the
  // test would wait in it for good.
  AddRevisionToCurrentValuation(*dm, store, nullptr);
  EXPECT_TRUE(Ui().Flashes().empty()) << "no valuation chosen: nothing is added";

  // Given as the name of the valuation, in place of the suggested one.
  Ui().QueueText("Year end");
  AnswerRevisionDialog(true, true);
  CreateNewValuationRecord(*dm, store, nullptr);
  // Cancelled between two accepted revisions. The next one is still called "v2", so a cancel
  // neither leaves a row nor uses up a number.
  AnswerRevisionDialog(false, false);
  AddRevisionToCurrentValuation(*dm, store, nullptr);
  AnswerRevisionDialog(false, true);
  AddRevisionToCurrentValuation(*dm, store, nullptr);
  TDBResult r = store.GetRevisionsForValuation(store.CurrentValuationCode());
  ASSERT_EQ(2u, r.Rows.size()) << "the cancelled revision left no row";
  EXPECT_EQ("v2", r.Rows[1][static_cast<size_t>(r.FieldIndex("RevisionName"))].AsString());
  // Three messages for four dialogs or fewer steps accepted: the record, its first revision and
  // the second one. The cancelled attempt adds nothing.
  EXPECT_EQ((std::vector<std::string>{"New valuation created", "Revision saved", "Revision saved"}),
            Ui().Flashes());
}

struct TNameCase {
  const char* Name;
  int Properties;
  const char* Expected;
};

// The fixture already derives from a gtest class, so only the parameter interface is added. It is
// needed for the fixed date in the expected names.
class NewValuationName : public DatabaseCommands, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(NewValuationName, FollowsTheNumberOfProperties) {
  // A manager of its own, apart from the open file: the name is worked out from the argument
  // alone.
  TORUPortfolioManager manager;
  TORUPortfolio* portfolio = manager.AddPortfolio();
  portfolio->PortfolioName = "Northern Fund";
  for (int i = 0; i < GetParam().Properties; ++i)
    portfolio->AddEstate()->EstateName = "Property " + std::to_string(i + 1);
  EXPECT_EQ(GetParam().Expected, NewValuationDefaultName(manager));
}

// Just one property lends its own name. Both two and none fall back to the portfolio's name, so
// the test is for exactly one and not for "at most one".
INSTANTIATE_TEST_SUITE_P(Names, NewValuationName,
                         ::testing::Values(TNameCase{"OneProperty", 1, "Property 1 25/03/2025"},
                                           TNameCase{"TwoProperties", 2, "Northern Fund 25/03/2025"},
                                           TNameCase{"NoProperty", 0, "Northern Fund 25/03/2025"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DatabaseCommands, AStoredValuationOpensWithoutTheOldFileNameAfterTheSaveQuestion) {
  OpenValuedProperty();
  std::string path = Home() + "open.okf";
  // Saving first gives the open file a path, which the checks below watch.
  ASSERT_TRUE(dm->SaveAsORUKestroFile(path, true));
  ASSERT_EQ(path, dm->CurrentFilePath());

  // A change after the save gives the program something to ask about before the file is replaced.
  dm->PortfolioManager()->GetEstate(0)->EstateName = "Changed";
  Ui().QueueAnswer(TModalResult::mrCancel);
  auto loaded = kestro_test::GenerateEstate(3);
  TORUPortfolioManager* raw = loaded.get();
  // A cancel refuses the loaded valuation and reports false.
  EXPECT_FALSE(OpenLoadedValuation(*dm, std::move(loaded)));
  EXPECT_EQ(path, dm->CurrentFilePath()) << "cancelled: the open file stays";

  Ui().QueueAnswer(TModalResult::mrNo);
  // The first manager was handed over by the move above, so the second attempt needs a new one.
  loaded = kestro_test::GenerateEstate(3);
  raw = loaded.get();
  EXPECT_TRUE(OpenLoadedValuation(*dm, std::move(loaded)));
  // The very object handed over becomes the open file, not a copy of it.
  EXPECT_EQ(raw, dm->PortfolioManager());
  EXPECT_TRUE(dm->CurrentFilePath().empty()) << "a save cannot overwrite the file that was open";
}

TEST_F(DatabaseCommands, TheRevisionListOpensTheChosenRevisionAsTheSavedFileDoes) {
  TORUEstate* estate = OpenValuedProperty();
  Ui().QueueText("Mega Towers year end");
  AnswerRevisionDialog(false, true);
  CreateNewValuationRecord(*dm, store, nullptr);
  // Renamed between the two revisions, so the property's name later tells which of them was
  // opened.
  estate->EstateName = "Mega Towers (revised)";
  AnswerRevisionDialog(true, true);
  AddRevisionToCurrentValuation(*dm, store, nullptr);
  // Cleared so that a code found at the end can only come from opening a revision in the form.
  store.SetCurrentValuationCode("");

  std::vector<std::string> opened;
  // Loads the file as the program would and keeps its path. Loading replaces the manager, so
  // estate must not be used afterwards and the name is read through dm again.
  TDBRevisionsForm form(store, dm->TempDirectory(), [&](const std::string& APath) {
    opened.push_back(APath);
    dm->LoadORUKestroFile(APath);
    return true;
  });
  // Shown without blocking, so the test can work the widgets directly.
  form.show();
  ASSERT_EQ(1, form.grValuations->rowCount());
  EXPECT_EQ("Mega Towers year end", form.grValuations->item(0, 0)->text());
  EXPECT_EQ("Traditional", form.grValuations->item(0, 3)->text());
  // The anchors make the pattern cover the whole text: "1,234.50" fits, while "1234.5" has too few
  // decimals.
  EXPECT_NE(-1, form.grValuations->item(0, 4)->text().indexOf(QRegularExpression("^[0-9,]+\\.[0-9]{2}$")))
      << "money to the penny: " << ToStd(form.grValuations->item(0, 4)->text());
  ASSERT_EQ(2, form.grRevisions->rowCount());
  EXPECT_EQ("v1", form.grRevisions->item(0, 0)->text());
  // Only the second dialog had the current-version box ticked.
  EXPECT_EQ("Yes", form.grRevisions->item(1, 4)->text()) << "v2 is the current version";
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_REVISIONS")) {
    EXPECT_TRUE(form.grab().save(path));
  }
  // The window with its frame has to fit a 1024 by 768 screen.
  EXPECT_LE(form.frameGeometry().width(), 1024);
  EXPECT_LE(form.frameGeometry().height(), 768);

  // Picks v1 although v2 is the current version, so the button must follow the selection.
  form.grRevisions->selectRow(0);
  // Forgets what the storing steps recorded, so the dialog count below covers the opening alone.
  Ui().ClearRecords();
  QTest::mouseClick(form.btnOpen, Qt::LeftButton);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("Mega Towers", dm->PortfolioManager()->GetEstate(0)->EstateName) << "the first revision";
  EXPECT_EQ(0u, Ui().Dialogs().size()) << "no warning that the file looks incomplete";
  EXPECT_FALSE(store.CurrentValuationCode().empty()) << "its valuation takes further revisions";
  EXPECT_FALSE(form.isVisible());
}

TEST_F(DatabaseCommands, TheConnectionCommandEditsTheDataLinkFileOnceItExists) {
  // With no link file there is only a message. No dialog answer is queued, so opening the dialog
  // here would block the test.
  ConfigureDataLink(*dm, nullptr);
  ASSERT_EQ(1u, Ui().Messages().size());
  EXPECT_EQ("Sorry, your database connection does not yet exist. You need to enable the database first.",
            Ui().Messages()[0]);

  // This call is the only step between the refusal above and the dialog below, so asking for the
  // path is also what brings the link file into being. It has to stay between the two.
  const std::string link = TDBLinkDM::UDLPathName(dm->IniFileName(), dm->SettingsDirectory());
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TDBConnectionForm*>(QApplication::activeModalWidget());
    if (!form) {
      ADD_FAILURE() << "the connection dialog is not shown";
      return;
    }
    form->cbBackend->setCurrentText("postgresql");
    form->edConnectionString->setText("host=db.example dbname=valuations user=surveyor");
    form->accept();
  });
  ConfigureDataLink(*dm, nullptr);
  // Read back from the disk, so the check covers what was saved and not what the form still holds.
  const TDBLink read = ReadDBLinkFile(link);
  EXPECT_EQ(TDBBackend::dbPostgreSQL, read.Backend);
  EXPECT_EQ("host=db.example dbname=valuations user=surveyor", read.ConnectionString);
  struct stat st {};
  ASSERT_EQ(0, ::stat(link.c_str(), &st));
  // The mask drops the file-type bits. What remains must be read and write for the owner alone, as
  // a connection string can carry a login.
  EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(DatabaseCommands, EmailAsVarnelFileHandsTheWrittenFileToTheMailProgram) {
  OpenValuedProperty();
  // The portfolio's name becomes the name of the attached file.
  dm->PortfolioManager()->GetPortfolio(0)->PortfolioName = "North Fund";
  std::string subject;
  std::vector<std::string> files;
  // Takes the place of the mail program and keeps what it was given; true tells the command that
  // the mail went out. It writes to locals of this test, so it is good only while the test runs.
  dm->OnSendMail = [&](const std::string& ASubject, const std::string&,
                       const std::vector<std::string>& AFiles) {
    subject = ASubject;
    files = AFiles;
    return true;
  };
  EmailAsVarnelFile(nullptr);
  EXPECT_EQ("Valuation File (ORU Varnel Format)", subject);
  // Checked before files[0] is used below.
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(dm->TempDirectory() + "North Fund.orupf", files[0]);
  // The file must still be there with something in it after the command has returned, since a mail
  // program reads it by its path.
  EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
  EXPECT_TRUE(Ui().Errors().empty());
}

}  // namespace
