// The valuation database browser and the valuation-groups window over a
// SQLite database, driven through their widgets.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QAction>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <QHeaderView>
#include <QMenu>
#include <memory>
#include <cstdlib>
#include <filesystem>

#include "app/ui/analysis/frLeaseAnalysis.h"
#include "app/ui/database/fmDBValuationGroups.h"
#include "app/ui/database/fmKestroDB.h"
#include "app/ui/database/frDBAnalysisPages.h"
#include "data/database/PasswordDigest.h"
#include "data/database/dmKestroDB.h"
#include "model/settings/ORUFolders.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/comparison/dmObjectCompare.h"
#include "reports/ui/comparison/fmComparisonSummary.h"
#include "common/ui/ORUQtText.h"
#include "platform/Currency.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempFolder.h"

namespace {

// Each test has a SQLite database in a temporary folder, filled by Store or StoreValued, and a
// form that reads it through FDB. The clock stands at 25 March 2025, 10:30, which fixes the stamps
// in headings and export names, and FUI answers the questions from a queue. Members are destroyed
// in reverse order, so FFolder, declared first, outlives the database kept inside it.
class DatabaseWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash because file names are added to it directly, as for DB.ini below.
    FDB.SettingsDirectory = FFolder.Str() + "/";
    FDB.Connect({TDBBackend::dbSQLite, "db=\"" + FFolder.Str() + "/kestro.db\""});
    TIniFile ini(FDB.SettingsDirectory + "DB.ini");
    // The settings hold digests while the tests type the plain words. The two passwords differ, so
    // a command that asked for the wrong one would be noticed.
    ini.WriteString("Admin", "AdminPassword", MakePasswordDigest("Admin-Pass"));
    ini.WriteString("Admin", "DeletePassword", MakePasswordDigest("Delete-Pass"));
  }
  // Saves a small unvalued property as one stored file. The manager is local and gone on return,
  // so whatever a test sees later comes from the database. With AUnits at 0 the property has no
  // units.
  void Store(const std::string& ARef, const std::string& AName, int AUnits, const std::string& AGroup) {
    TORUPortfolioManager manager(nullptr);
    TORUEstate* estate = manager.AddPortfolio()->AddEstate();
    estate->PropertyReference = ARef;
    estate->EstateName = AName;
    for (int u = 0; u < AUnits; ++u) {
      TORUTenancy* t = estate->AddBlankTenancy();
      t->UnitAddressName = "Unit " + std::to_string(u + 1);
      t->TenantName = "Tenant " + std::to_string(u + 1);
      t->UnitRef = "U" + std::to_string(u + 1);
    }
    TValuationDetailsForDB d;
    d.FileName = AName;
    d.ReportGroup = AGroup;
    d.AnalysisGroup1 = "Offices";
    FDB.StoreFileInDatabase(manager, d);
  }
  // A valued property of AUnits generated units.
  void StoreValued(const std::string& ARef, int AUnits, const std::string& AGroup) {
    // The world's own date and answers last only for this call. Export names made afterwards carry
    // the fixture's 10:30 again.
    kestro_test::TGeneratedWorld world;
    auto valued = kestro_test::GenerateEstate(AUnits);
    TORUEstate* estate = valued->GetEstate(0);
    estate->PropertyReference = ARef;
    estate->EstateName = "Estate " + ARef;
    // The valuation type comes before the figures, as they are worked out for the type then in
    // force.
    estate->SetValuationType(vtTrad);
    estate->GetTradScenarioFromObjectsYields();
    TValuationDetailsForDB d;
    d.ReportGroup = AGroup;
    d.AnalysisGroup1 = "Industrial";
    FDB.StoreFileInDatabase(*valued, d);
  }
  // Counts the rows the grid is showing, so searches and filters are included in the number.
  static int Rows(QTableView* AGrid) { return AGrid->model()->rowCount(); }

  kestro_test::TempFolder FFolder{"kestro_dbui"};
  ClockGuard FClock{EncodeDateTime(2025, 3, 25, 10, 30, 0, 0)};
  UserInteractionGuard FUI;
  TdmdKestroDB FDB;
};

TEST_F(DatabaseWindows, TheBrowserSearchesFiltersAndLocksStoredValuations) {
  Store("LON-001", "Mega Towers", 3, "Year End 2024");
  Store("LON-002", "Supa Park", 2, "Year End 2024");
  Store("MAN-001", "Hyper Centre", 4, "Q1 2025");
  TKestroDBForm form;
  // The hooks are set before Initialise, which already searches for the open file's reference.
  form.CurrentFileReference = [] { return std::string("LON-002"); };
  std::string answer;
  // Captures answer by reference, so changing the variable changes what the next password question
  // gets.
  form.AskPassword = [&answer](const std::string&) { return answer; };
  form.Initialise(&FDB);
  EXPECT_EQ(1, Rows(form.grProperties)) << "the current file's reference is searched at once";

  form.GetAllRecords();
  EXPECT_EQ(3, Rows(form.grProperties));

  // The percent sign stands for any ending and case is ignored, so "lon%" finds LON-001 and
  // LON-002 but not MAN-001.
  form.edPropertyRef->setText("lon%");
  QTest::keyClick(form.edPropertyRef, Qt::Key_Return);
  EXPECT_EQ(2, Rows(form.grProperties));

  // Only one filter works at a time. Had "x" and "y" stayed in force beside "towers", no row would
  // be left; instead both edits are emptied and Mega Towers alone remains.
  form.edFilterRef->setText("x");
  form.edFilterGroup->setText("y");
  form.edFilterName->setText("towers");
  QTest::keyClick(form.edFilterName, Qt::Key_Return);
  EXPECT_EQ(1, Rows(form.grProperties));
  EXPECT_TRUE(form.edFilterRef->text().isEmpty());
  EXPECT_TRUE(form.edFilterGroup->text().isEmpty());

  // A wrong password changes nothing; the right one locks the current row.
  form.GetAllRecords();
  // Making a grid row current also moves the data set to that record, which is why the fields can
  // be read from FDB on the next line.
  form.grProperties->setCurrentIndex(form.grProperties->model()->index(0, 0));
  std::string ref = FDB.cdPropertyValuations.FieldByName("PropertyRef").AsString();
  // Differs from the right password only in its capital letters, so the comparison has to respect
  // case.
  answer = "admin-pass";
  QTest::mouseClick(form.btnLock, Qt::LeftButton);
  EXPECT_FALSE(FDB.IsRecordForPropAndReportGroupLocked(
      ref, FDB.cdPropertyValuations.FieldByName("ReportGroupID").AsString()));
  answer = "Admin-Pass";
  QTest::mouseClick(form.btnLock, Qt::LeftButton);
  // Asks the database and not the form, and a count of one shows that the other two rows were left
  // unlocked.
  EXPECT_EQ(1, FDB.KestroConnection()
                   .QueryValue("SELECT COUNT(*) FROM PropertyValuations WHERE Locked = 'T'")
                   .AsInteger());

  // The console opens only for the administrator password.
  form.edSQLPassword->setText("wrong");
  // The button follows the text as it changes, with no key or click to confirm the password.
  EXPECT_FALSE(form.btnRunSQL->isEnabled());
  form.edSQLPassword->setText("Admin-Pass");
  EXPECT_TRUE(form.btnRunSQL->isEnabled());
  form.mmSQL->setPlainText("SELECT PropertyRef, Units FROM PropertyValuations ORDER BY PropertyRef");
  QTest::mouseClick(form.btnRunSQL, Qt::LeftButton);
  // The console's result has a grid of its own, apart from the property rows.
  EXPECT_EQ(3, Rows(form.grCustom));

  // With the box ticked the units of all three properties are listed and not just those of the
  // current one: 3 + 2 + 4 = 9.
  form.cbShowAllUnits->setChecked(true);
  form.pcLevels->setCurrentIndex(1);
  EXPECT_EQ(9, Rows(form.grUnits));
  EXPECT_FALSE(form.edFilterName->isEnabled());

  form.pcLevels->setCurrentIndex(0);
  form.cbShowAllUnits->setChecked(false);
  StoreValued("BRI-007", 8, "Q1 2025");
  // An empty filter followed by Return lifts the narrowing to "towers" before all records are read
  // again.
  form.edFilterName->clear();
  QTest::keyClick(form.edFilterName, Qt::Key_Return);
  form.show();
  form.GetAllRecords();
  // The three properties stored at the start and the valued one added since.
  EXPECT_EQ(4, Rows(form.grProperties));
  // A window not yet on the screen may not have its final layout, so the picture waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.grProperties->setCurrentIndex(form.grProperties->model()->index(0, 0));
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_BROWSER")) {
    EXPECT_TRUE(form.grab().save(path));
  }
}

TEST_F(DatabaseWindows, TheDeleteCommandsAskTheDeletePasswordAndConfirmation) {
  Store("LON-001", "Mega Towers", 3, "Year End 2024");
  TKestroDBForm form;
  // The administrator's password is right for locking but must not open the delete commands.
  std::string answer = "Admin-Pass";
  form.AskPassword = [&answer](const std::string&) { return answer; };
  form.Initialise(&FDB);
  // Refused at the password, so no answer is queued for the confirmation.
  form.DeleteAll(true);
  EXPECT_EQ(1, FDB.KestroConnection().QueryValue("SELECT COUNT(*) FROM PropertyValuations").AsInteger());
  answer = "Delete-Pass";
  // Now the password is right, and the "No" alone has to keep the row.
  FUI.Scripted()->QueueAnswer(TModalResult::mrNo);
  form.DeleteAll(true);
  EXPECT_EQ(1, FDB.KestroConnection().QueryValue("SELECT COUNT(*) FROM PropertyValuations").AsInteger());
  FUI.Scripted()->QueueAnswer(TModalResult::mrYes);
  form.DeleteAll(true);
  EXPECT_EQ(0, FDB.KestroConnection().QueryValue("SELECT COUNT(*) FROM PropertyValuations").AsInteger());
  // The summary rows are gone, yet the row of the stored file itself remains.
  EXPECT_EQ(1, FDB.KestroConnection().QueryValue("SELECT COUNT(*) FROM KestroFiles").AsInteger());
}

TEST_F(DatabaseWindows, ValuationGroupsAddedAndDeletedAreSavedHoweverTheWindowCloses) {
  // Written by SQL, so the window starts with two rows that it did not make itself.
  FDB.KestroConnection().Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('Prime Offices')");
  FDB.KestroConnection().Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('Secondary Retail')");
  // ShowForm blocks until its window closes, so all the work on it is queued first and runs inside
  // its event loop.
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TDBValuationGroupsForm*>(QApplication::activeModalWidget());
    if (!form) {
      ADD_FAILURE() << "the form is not shown";
      return;
    }
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    EXPECT_EQ(3, form->grGroups->model()->rowCount());
    // The new row is the last of the three and has become the current one.
    EXPECT_EQ(2, form->grGroups->currentIndex().row());
    // Qt places an open cell editor under the grid's viewport, so finding one there shows that the
    // row is ready for typing.
    auto* editor = form->grGroups->viewport()->findChild<QLineEdit*>();
    EXPECT_NE(nullptr, editor) << "Add opens the new row for typing";
    if (editor) {
      QTest::keyClicks(editor, "Industrial");
      // Return hands the text to the row; only then does the test move to another one.
      QTest::keyClick(editor, Qt::Key_Return);
    }
    // The button deletes the current row, so the first is chosen beforehand.
    form->grGroups->setCurrentIndex(form->grGroups->model()->index(0, 0));
    QTest::mouseClick(form->btnDelete, Qt::LeftButton);
    if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_GROUPS")) {
      EXPECT_TRUE(form->grab().save(path));
    }
    form->close();  // the close box, not OK
  });
  TDBValuationGroupsForm::ShowForm(FDB);
  // Read from the database after the window has closed: two groups, one added and one deleted
  // leave two. Sorting by name fixes which row is which.
  TDBResult r = FDB.KestroConnection().Query(
      "SELECT ValuationGroupName FROM ValuationGroups ORDER BY ValuationGroupName");
  ASSERT_EQ(2u, r.Rows.size());
  EXPECT_EQ("Industrial", r.Rows[0][0].AsString());
  EXPECT_EQ("Secondary Retail", r.Rows[1][0].AsString());
}

// Kept outside the test so that a plain function can count in it; each test that uses it sets it
// to zero first.
int GComparisons = 0;
// Takes the place of the comparison window: it notes the call and shows nothing.
void CountComparison(TObjectCompareDM&) { ++GComparisons; }

TEST_F(DatabaseWindows, TheBrowserChartsPivotsExportsAndComparesTheSummaries) {
  // The home folder, the document hook and the form shower are shared by the whole program, so
  // their old values are kept and put back at the end.
  const std::string home = TORUFolders::HomeDirectoryOverride();
  TORUFolders::SetHomeDirectoryOverride(FFolder.Str() + "/Home/");
  std::vector<std::string> opened;
  // Collects the exported files' paths instead of having them opened by another program.
  TOpenDocumentHook oldHook =
      SetOpenDocumentHook([&opened](const std::string& AFile) { opened.push_back(AFile); });
  TObjectCompareDM::TShowForm oldShower = TObjectCompareDM::SetFormShower(&CountComparison);
  GComparisons = 0;
  // Twenty-six properties, and the two valued ones below make 28, just enough for a second page.
  // Odd numbers go to one report group and even ones to the other; only the first has units.
  for (int i = 1; i <= 26; ++i)
    Store("REF-" + std::to_string(100 + i), "Property " + std::to_string(100 + i), i == 1 ? 2 : 0,
          i % 2 ? "Year End 2024" : "Q1 2025");
  StoreValued("BRI-007", 8, "Q1 2025");
  StoreValued("BRI-012", 12, "Year End 2024");
  TKestroDBForm form;
  form.CurrentFile = [] { return static_cast<TORUPortfolioManager*>(nullptr); };
  form.Initialise(&FDB);
  form.GetAllRecords();
  form.resize(1111, 733);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  form.pcLevels->setCurrentWidget(form.chProperties);
  EXPECT_FALSE(form.mmNotes->isVisible()) << "no notes beside the chart";
  EXPECT_EQ((QStringList{"Q1 2025", "Year End 2024"}), form.chProperties->Categories());
  // Counts the bar sets of the first series, and gives 0 if the chart is empty or holds another
  // kind. The series is fetched anew each time because a change of settings may rebuild the chart.
  auto bars = [&form] {
    auto series = form.chProperties->cvChart->chart()->series();
    auto* b = series.isEmpty() ? nullptr : qobject_cast<QAbstractBarSeries*>(series[0]);
    return b ? b->count() : 0;
  };
  EXPECT_EQ(1, bars()) << "Net Value alone at first";
  form.chProperties->cbSeries[2]->setChecked(true);
  EXPECT_EQ(2, bars());
  form.chProperties->cbGroupBy->setCurrentText("Property");
  // 28 properties at 25 a page make two pages, and the second holds the remaining 3.
  EXPECT_EQ(2, form.chProperties->PageCount()) << "25 properties a page";
  EXPECT_EQ(25, form.chProperties->Categories().size());
  QTest::mouseClick(form.chProperties->btnNext, Qt::LeftButton);
  EXPECT_EQ(3, form.chProperties->Categories().size());
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_CHART")) {
    form.chProperties->cbGroupBy->setCurrentText("Report Group");
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(path));
  }

  form.pcMain->setCurrentWidget(form.pvProperties);
  QTreeWidget* pivot = form.pvProperties->tvPivot;
  ASSERT_EQ(3, pivot->topLevelItemCount()) << "two report groups and the grand total";
  EXPECT_EQ("Q1 2025", pivot->topLevelItem(0)->text(0));
  EXPECT_EQ("Grand Total", pivot->topLevelItem(2)->text(0));
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_PIVOT")) {
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(path));
  }
  const std::string pivotFile = form.ExportPivotToExcel();
  EXPECT_TRUE(std::filesystem::exists(pivotFile));
  // Only the start of the name is compared; the path shows that the export went under the home
  // folder set above.
  EXPECT_NE(std::string::npos, pivotFile.find("/Export/PivotGridExport_2025")) << pivotFile;

  form.pcMain->setCurrentIndex(1);
  form.pcLevels->setCurrentWidget(form.grProperties);
  QTest::mouseClick(form.btnExcel, Qt::LeftButton);
  // The pivot export was the first document opened, so the grid's export is the second.
  ASSERT_EQ(2u, opened.size());
  // The stamp is the fixture's clock: 25 March 2025 at 10:30:00.
  EXPECT_NE(std::string::npos, opened[1].find("ValuationExport_20250325 103000.xlsx")) << opened[1];

  QItemSelectionModel* selection = form.grProperties->selectionModel();
  QAbstractItemModel* model = form.grProperties->model();
  // Select without Clear adds to the selection, so the three steps give one, two and three chosen
  // rows. One row can be compared with the open file, two with each other, three with neither.
  selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_TRUE(form.actCompareCurrent->isEnabled());
  EXPECT_FALSE(form.actCompareFiles->isEnabled());
  selection->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(form.actCompareCurrent->isEnabled());
  EXPECT_TRUE(form.actCompareFiles->isEnabled());
  form.actCompareFiles->trigger();
  EXPECT_EQ(1, GComparisons);
  selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(form.actCompareCurrent->isEnabled()) << "three rows: neither compare";
  EXPECT_FALSE(form.actCompareFiles->isEnabled());

  // The dashboard's tab stays hidden until the units of all properties are listed.
  EXPECT_FALSE(form.pcMain->isTabVisible(form.pcMain->indexOf(form.frDashboard)));
  form.cbShowAllUnits->setChecked(true);
  EXPECT_TRUE(form.pcMain->isTabVisible(form.pcMain->indexOf(form.frDashboard)));
  EXPECT_EQ(static_cast<size_t>(Rows(form.grUnits)), form.frDashboard->Rows().size())
      << "the dashboard over all unit rows";

  TObjectCompareDM::SetFormShower(oldShower);
  SetOpenDocumentHook(oldHook);
  TORUFolders::SetHomeDirectoryOverride(home);
}

// A file of one property "CMP-1" with one unit let at ARent.
std::unique_ptr<TORUPortfolioManager> RentFile(double ARent) {
  // Two calls give the same property and unit with only the rent different, so a comparison has a
  // matching pair to work on.
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUEstate* estate = manager->AddPortfolio()->AddEstate();
  estate->PropertyReference = "CMP-1";
  estate->EstateName = "Compared House";
  TORUTenancy* t = estate->AddBlankTenancy();
  t->UnitAddressName = "Ground Floor";
  t->UnitRef = "U1";
  t->SetCurrentRentPA(Currency::FromDouble(ARent));
  // A list of two quoted parts with a comma between. The units grid later shows it as plain text:
  // "Rent review not yet agreed".
  t->SetNotes("\"Rent review\",\"not yet agreed\"");
  return manager;
}

// What the comparison window showed: its headings and the rent's row.
struct TShownComparison {
  QStringList Headings;
  QStringList RentRow;
  // Counts the calls, so a test can tell that the window came up once and not twice.
  int Shown = 0;
};
// Filled by ShowAndRead, which can hand nothing back to the test; it is emptied before each use.
TShownComparison GShown;

// Builds the real window and copies its texts out before returning, as the window is local and
// gone afterwards.
void ShowAndRead(TObjectCompareDM& AModule) {
  ++GShown.Shown;
  TComparisonListForm window(AModule);
  window.resize(800, 400);
  window.show();
  QApplication::processEvents();
  QAbstractItemModel* m = window.Grid->model();
  for (int c = 0; c < m->columnCount(); ++c) GShown.Headings << m->headerData(c, Qt::Horizontal).toString();
  // Column 2 holds the attribute's caption. The cells of each matching row are appended, so a
  // second match would double the list and fail the test's check for five.
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, 2).data().toString() == "Current Rent pa")
      for (int c = 0; c < m->columnCount(); ++c) GShown.RentRow << m->index(r, c).data().toString();
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_COMPARISON")) {
    EXPECT_TRUE(window.grab().save(path));
  }
}

TEST_F(DatabaseWindows, ComparingTheOpenFileNamesBothSidesWithCaptionsAndMoneyToThePenny) {
  auto stored = RentFile(10000);
  TValuationDetailsForDB d;
  d.ReportGroup = "Q1 2025";
  // The rent of 10,000 goes into the database; the file made next stays in memory only, as the
  // open one.
  FDB.StoreFileInDatabase(*stored, d);
  auto open = RentFile(12500.5);
  TKestroDBForm form;
  // Lends the form a plain pointer. The file is declared before the form and so outlives it.
  form.CurrentFile = [&open] { return open.get(); };
  form.TempDirectory = FFolder.Str() + "/";
  form.Initialise(&FDB);
  form.GetAllRecords();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.actCompareCurrent->isEnabled()) << "nothing chosen yet";

  // A right-click on the row alone chooses it for the menu.
  const QRect row = form.grProperties->visualRect(form.grProperties->model()->index(0, 1));
  emit form.grProperties->customContextMenuRequested(row.center());
  // The menu was opened without blocking, so it is still on the screen and is closed before the
  // test goes on.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMenu*>(w) && w->isVisible()) w->close();
  EXPECT_TRUE(form.actCompareCurrent->isEnabled());
  // Put in place for the one command only and taken out before the checks, so a failed assertion
  // cannot leave it behind.
  TObjectCompareDM::TShowForm oldShower = TObjectCompareDM::SetFormShower(&ShowAndRead);
  GShown = {};
  form.actCompareCurrent->trigger();
  TObjectCompareDM::SetFormShower(oldShower);

  ASSERT_EQ(1, GShown.Shown);
  EXPECT_EQ((QStringList{"Name", "Category", "Attribute", "Stored 25/03/2025 10:30", "Current valuation"}),
            GShown.Headings);
  ASSERT_EQ(5, GShown.RentRow.size()) << "the rent's row";
  // Columns 3 and 4 follow Name, Category and Attribute, with the stored value before the open
  // file's. 12500.5 is filled out to "12,500.50".
  EXPECT_EQ("10,000.00", GShown.RentRow[3]) << "the stored side first";
  EXPECT_EQ("12,500.50", GShown.RentRow[4]);
}

TEST_F(DatabaseWindows, AfterAStoreAndAResizeTheGridsShowNoKeysWholeHeadingsAndTheNotes) {
  Store("LON-001", "Mega Towers", 3, "Year End 2024");
  TKestroDBForm form;
  form.Initialise(&FDB);
  form.GetAllRecords();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Another save while the window is open reopens its rows.
  auto file = RentFile(10000);
  TValuationDetailsForDB d;
  d.ReportGroup = "Q1 2025";
  FDB.StoreFileInDatabase(*file, d);
  // RecNo counts from 1 and grid rows from 0: a record found as number 2 is row 1.
  FDB.cdPropertyValuations.Locate("PropertyRef", TVariant("CMP-1"));
  form.grProperties->selectRow(FDB.cdPropertyValuations.RecNo() - 1);
  // The page is changed before the resize, so the units grid has to fit its columns while on view
  // and the property grid while it is not.
  form.pcLevels->setCurrentWidget(form.grUnits);
  form.resize(1000, 700);
  // Lets the resize and the layout that follows it happen before the widths are measured.
  QApplication::processEvents();
  for (QTableView* grid : {form.grProperties, form.grUnits}) {
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      // Taken from the model, so merely hiding a key column in the grid would not pass.
      const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_FALSE(heading.endsWith("ID") || heading == "KestroFile")
          << ToStd(heading) << " is the program's own";
      // The hint is the width the heading needs; anything less would cut its text.
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << ToStd(heading) << " is cut";
    }
  }
  QAbstractItemModel* units = form.grUnits->model();
  // Gathers every column headed Notes, so a missing one and a doubled one both fail the comparison
  // with a single text.
  QStringList notes;
  for (int c = 0; c < units->columnCount(); ++c)
    if (units->headerData(c, Qt::Horizontal).toString() == "Notes")
      notes << units->index(0, c).data().toString();
  EXPECT_EQ(QStringList{"Rent review not yet agreed"}, notes);
  if (const char* path = std::getenv("KESTRO_SCREENSHOT_DB_RESIZED")) {
    EXPECT_TRUE(form.grab().save(path));
  }
}

}  // namespace
