/*
 * Drives the report viewer, its column customiser, its exports and the comparison list through
 * their widgets, and checks ticks, text, HTML and written files. All but the comparison test share
 * a fixture that generates an estate, values it and records it as the manager's last valued
 * object; only then is a form given that manager and its tree read. Tests find nodes by report
 * code, select or tick them, and read back what the frame rendered. A tenant name made of markup
 * characters runs through them: plain text has to show it as typed, while raw HTML may hold only
 * its escaped form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DataSetItemModel.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "reports/comparison/dmObjectCompare.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/ui/fmHTMLReportManager.h"
#include "reports/ui/comparison/fmComparisonSummary.h"
#include "reports/ui/fmReportCustomiser.h"
#include "reports/ui/fmReportExportForm.h"
#include "reports/ui/frHTMLReportManager.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempHomeEnvironment.h"

namespace {

// Registration happens during static initialisation, so the environment is known before the tests
// start. googletest takes ownership of the pointer, so nothing here deletes it.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new kestro_test::TempHomeEnvironment);

// Saves a picture of the widget when KESTRO_SCREENSHOTS names a folder.
void Screenshot(QWidget& AWidget, const char* AName) {
  // Unset and empty read the same here, so an ordinary run writes no pictures.
  const QByteArray folder = qgetenv("KESTRO_SCREENSHOTS");
  if (folder.isEmpty()) return;
  // Layout and paint events still queued are handled first; otherwise the picture could show the
  // widget before its last change.
  QApplication::processEvents();
  AWidget.grab().save(QString::fromUtf8(folder) + "/" + AName + ".png");
}

// Returns the first match in AllNodes order. Codes can repeat, as 81 does for each unit, and then
// the later nodes are not reached. A null result means the tree lacks that report, which some
// tests assert.
QTreeWidgetItem* NodeOf(THTMLReportManagerFrame& AFrame, int ACode) {
  for (QTreeWidgetItem* item : AFrame.AllNodes())
    if (THTMLReportManagerFrame::CodeOf(item) == ACode) return item;
  return nullptr;
}

// A generated 20-unit estate valued by DCF, as the valuation screen leaves it.
class ReportViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Column settings and favourites live in files, so one test's choices would otherwise reach
    // the next. The customiser test writes the first kind and the favourites test the second.
    // Removing a file that does not exist is no error.
    TReportCustomiser::DeleteAllSettingsFiles();
    std::filesystem::remove(ReportEnvironment::SettingsDirectory() + "FavouriteReports.txt");
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    Estate->SetValuationType(vtDCF);
    Estate->GetTenancy(2)->TenantName = "<b>&\"";
    // The valuation has to run after the type is set, and the forms show its results. A fatal
    // failure here makes googletest skip the test body.
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr);
    Manager->SetLastValuedObject(Estate);
  }
  // Every report of the tree, ticked and built as for printing: the
  // headings show and the markup in the tenant's name never does.
  void ExpectEveryPageOfTheTree(const std::vector<const char*>& AHeadings) {
    // The form is created here rather than in SetUp, so its tree reflects whatever valuation the
    // caller ran last.
    THTMLReportViewerForm form;
    form.SetORUPortfolioManager(Manager.get());
    THTMLReportManagerFrame& frame = *form.ReportFrame();
    // Ticks the reports that are off by default too, such as the unit breakdowns, so their pages
    // are also searched.
    frame.TickAll(true);
    frame.BuildAllSelectedReports();
    const std::string html = frame.AllPages().HTML.toStdString();
    for (const char* heading : AHeadings) EXPECT_NE(html.find(heading), std::string::npos) << heading;
    // This looks for the raw characters. An escaped name has entities in their place and does not
    // match.
    EXPECT_EQ(html.find("<b>&\""), std::string::npos) << "markup in a name is escaped everywhere";
    EXPECT_EQ(html.find("Error in Events Report"), std::string::npos);
  }
  // Declared before Manager, so it is constructed first and destroyed last: the manager is
  // released while the world still exists. It also gives access to the messages and flashes the
  // export tests read.
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  // Points into the tree Manager owns, so it must not be deleted or used after Manager is
  // replaced.
  TORUEstate* Estate = nullptr;
};

TEST_F(ReportViewer, TreeListsTheEstatesReportsAndShowsTheSettings) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  // A child's isVisible is true only when its window is shown as well, so without this the later
  // check that the title page shows its details would fail.
  form.show();
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  QTreeWidgetItem* root = frame.ctReportSelector->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Reports");
  EXPECT_EQ(root->child(0)->text(0), "Title Page");
  EXPECT_EQ(frame.ctReportSelector->currentItem(), root->child(1)) << "the estate heading is selected";
  ASSERT_NE(NodeOf(frame, ReportCode::SettingsDCF), nullptr);
  ASSERT_NE(NodeOf(frame, 80), nullptr) << "a DCF estate has its cash flow";
  EXPECT_EQ(NodeOf(frame, ReportCode::ValuationAnalysisTrad), nullptr);
  int unitCashflows = 0;
  // Each comparison adds 0 or 1, so the sum is the number of nodes with code 81: one for each of
  // the 20 generated units.
  for (QTreeWidgetItem* item : frame.AllNodes()) unitCashflows += THTMLReportManagerFrame::CodeOf(item) == 81;
  EXPECT_EQ(unitCashflows, 20);

  frame.ctReportSelector->setCurrentItem(NodeOf(frame, ReportCode::SettingsDCF));
  // The browser has decoded the entities by now, so the plain text holds the name as typed,
  // although the HTML behind it must not.
  const QString shown = frame.HTMLReporter->toPlainText();
  EXPECT_TRUE(shown.contains("Valuation Settings")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("<b>&\"")) << "the tenant name as typed";
  EXPECT_TRUE(frame.btnCustomise->isEnabled());
  EXPECT_FALSE(frame.pnlDetails->isVisible());
  Screenshot(form, "report_viewer");

  frame.ctReportSelector->setCurrentItem(root->child(0));
  EXPECT_TRUE(frame.pnlDetails->isVisible()) << "the title page shows its details";
  EXPECT_TRUE(frame.HTMLReporter->toPlainText().contains("Valuation Report"));
  EXPECT_TRUE(frame.FooterText().isEmpty()) << "no footer while the title page is selected";
  Screenshot(form, "report_viewer_title_page");

  // The root is a folder without a report of its own, so selecting it gives the placeholder text
  // and leaves nothing to customise.
  frame.ctReportSelector->setCurrentItem(root);
  EXPECT_TRUE(frame.HTMLReporter->toPlainText().contains("No report currently selected"));
  EXPECT_FALSE(frame.btnCustomise->isEnabled());
}

TEST_F(ReportViewer, AnEstateValuedAtNilHasOnlyItsSchedule) {
  Estate->SetValuationIsZero(true);
  // Valued again after the flag is set, since SetUp's valuation was made without it.
  Estate->GetDCFScenarioFromObjectsYields();
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  std::vector<int> codes;
  for (QTreeWidgetItem* item : form.ReportFrame()->AllNodes())
    codes.push_back(THTMLReportManagerFrame::CodeOf(item));
  // Comparing whole vectors fixes the order as well as the content, so an additional node fails
  // the test just as a missing one does.
  EXPECT_EQ(codes, (std::vector<int>{ReportCode::Folder, ReportCode::TitlePage, ReportCode::EstateHeading,
                                     ReportCode::TenancySchedule}));
}

TEST_F(ReportViewer, SelectionsAndFavourites) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  // The fixture removed the favourites file, so these are the built-in ticks.
  EXPECT_TRUE(frame.IsChecked(NodeOf(frame, ReportCode::SettingsDCF))) << "just summaries at first";
  EXPECT_FALSE(frame.IsChecked(NodeOf(frame, ReportCode::AreasSchedule)));
  EXPECT_FALSE(frame.IsChecked(NodeOf(frame, 81))) << "unit breakdowns are deeper than level 2";

  // The default ticks must go as well: the list collected next may hold this one code only.
  frame.JustCode(ReportCode::TenancySchedule);
  std::vector<int> ticked;
  for (QTreeWidgetItem* item : frame.AllNodes())
    if (frame.IsChecked(item)) ticked.push_back(THTMLReportManagerFrame::CodeOf(item));
  EXPECT_EQ(ticked, std::vector<int>{ReportCode::TenancySchedule});

  frame.JustCode(81);
  frame.MakeCurrentSelectionDefault();
  // The file starts with the code on a line ended by carriage return and line feed, so the four
  // characters compared are 8, 1 and those two.
  EXPECT_EQ(ReadTextFile(ReportEnvironment::SettingsDirectory() + "FavouriteReports.txt").substr(0, 4),
            "81\r\n");
  // A second form has to pick the favourite up from the file, since it shares no frame with the
  // first.
  THTMLReportViewerForm again;
  again.SetORUPortfolioManager(Manager.get());
  int tickedUnits = 0;
  for (QTreeWidgetItem* item : again.ReportFrame()->AllNodes())
    tickedUnits += again.ReportFrame()->IsChecked(item) && THTMLReportManagerFrame::CodeOf(item) == 81;
  EXPECT_EQ(tickedUnits, 20) << "a favourite code ticks every node carrying it";
}

TEST_F(ReportViewer, AllSelectedReportsStartWithTheTitlePage) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  // Clears the default ticks, so that only the two reports ticked next are built.
  frame.TickAll(false);
  frame.SetChecked(NodeOf(frame, ReportCode::TitlePage), true);
  frame.SetChecked(NodeOf(frame, ReportCode::SettingsDCF), true);
  frame.BuildAllSelectedReports();
  const std::string html = frame.AllPages().HTML.toStdString();
  const size_t title = html.find("Valuation Report");
  // The heading tags tie the match to the report's own heading and not to another mention of the
  // words.
  const size_t settings = html.find("<h4>Valuation Settings</h4>");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(settings, std::string::npos);
  EXPECT_LT(title, settings);
  // Two page breaks with only blanks between them would print an empty page. The next check
  // requires a single break in the same spelling, so this one cannot pass merely because the break
  // is written differently.
  EXPECT_EQ(html.find("\r\n </p> <page> <p> \r\n </p> <page> <p> "), std::string::npos);
  EXPECT_NE(html.find("\r\n </p> <page> <p> "), std::string::npos);
}

TEST_F(ReportViewer, CustomiserSavesOnOKAndRestoresWithoutSaving) {
  TValuationSettingsDM module;
  {
    TReportCustomiserForm editor("ReportPrefs_Settings_DCF", module.tbTenValSettingsDCF);
    EXPECT_EQ(editor.windowTitle(), "Customise Report: ReportPrefs_Settings_DCF");
    editor.show();
    auto* model = static_cast<TDataSetItemModel*>(editor.Grid->model());
    // Columns are looked up by field name, so the test does not depend on their order in the grid.
    // An index of -1 means not found.
    int include = -1, caption = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
      if (model->FieldAt(c)->FieldName() == "Include") include = c;
      if (model->FieldAt(c)->FieldName() == "Caption") caption = c;
    }
    ASSERT_GE(include, 0);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Column");
    // Each row of this grid describes one column of the report: row 0 gets a new caption, while
    // rows 1 and 2 are switched off.
    EXPECT_TRUE(model->setData(model->index(1, include), "False"));  // the tenant
    EXPECT_TRUE(model->setData(model->index(0, caption), "Shop"));
    // visualRect answers in viewport coordinates, so the click is sent to the viewport and not to
    // the grid itself.
    const QRect groupInclude = editor.Grid->visualRect(model->index(2, include));
    QTest::mouseClick(editor.Grid->viewport(), Qt::LeftButton, {}, groupInclude.center());
    EXPECT_EQ(model->index(2, include).data().toString(), "False") << "a click unticks the group column";
    Screenshot(editor, "report_customiser");
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  }
  const std::string file = TReportCustomiser::PreferenceFileName("ReportPrefs_Settings_DCF");
  ASSERT_TRUE(std::filesystem::exists(file));
  // The edited module is not passed in; the saved preferences have to carry the new caption and
  // the hidden columns to this report.
  const std::string html = TValuationSettingsDM::GetValuationSettingsForEstateTenancies(*Estate);
  EXPECT_NE(html.find(">Shop</th>"), std::string::npos);
  EXPECT_EQ(html.find(">Group</th>"), std::string::npos);
  // Searches for the escaped form, because the raw one would be absent even if the column were
  // shown.
  EXPECT_EQ(html.find("&lt;b&gt;"), std::string::npos) << "the tenant column is hidden";

  // Kept before the second editor opens, to be compared with the file after Cancel.
  const std::string saved = ReadTextFile(file);
  {
    TValuationSettingsDM other;
    TReportCustomiserForm editor("ReportPrefs_Settings_DCF", other.tbTenValSettingsDCF);
    QTest::mouseClick(editor.btnRestoreDefaults, Qt::LeftButton);
    // Restoring acts on the dataset in memory at once: its eleven columns are back before either
    // button closes the form.
    EXPECT_EQ(other.tbTenValSettingsDCF.Columns.size(), 11u);
    QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
  }
  EXPECT_EQ(ReadTextFile(file), saved) << "Cancel after Restore Defaults leaves the file";
}

TEST_F(ReportViewer, ReportBodiesShowTheirFiguresAndTheNameAsTyped) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  form.resize(1400, 900);
  form.show();
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  // Name serves twice, as the label of a failure and as the file name of the picture.
  struct TShot {
    int Code;
    const char* Expected;
    const char* Name;
  };
  for (const TShot& shot : {TShot{ReportCode::ValuationSummary, "Total NPV of Cashflow:", "report_summary"},
                            TShot{80, "TOTAL:", "report_cashflow"},
                            TShot{ReportCode::UnitSummary, "Accommodation / ERV Analysis", "report_tenancy"},
                            TShot{ReportCode::TenancySchedule, "Rent psf", "report_schedule"}}) {
    QTreeWidgetItem* node = NodeOf(frame, shot.Code);
    ASSERT_NE(node, nullptr) << shot.Code;
    frame.ctReportSelector->setCurrentItem(node);
    const QString shown = frame.HTMLReporter->toPlainText();
    EXPECT_TRUE(shown.contains(shot.Expected)) << shot.Name << "\n" << shown.left(400).toStdString();
    if (shot.Code == ReportCode::TenancySchedule) {
      EXPECT_TRUE(shown.contains("<b>&\"")) << shot.Name;
    }
    Screenshot(form, shot.Name);
  }
}

TEST_F(ReportViewer, EveryReportOfTheTreeRendersWithTheNameAsTyped) {
  // Headings that end in a dash are matched by their beginning, whatever follows it on the page.
  ExpectEveryPageOfTheTree({"<h4>Property Valuation Summary</h4>", "<h4>Cashflow - ",
                            "<h4>Tenancy Schedule</h4>", "<h4>Valuation Analysis</h4>",
                            "<h4>Running Yield - Summary</h4>", "<h4>Tenancy/Unit Analysis - "});
}

// The same estate valued by the traditional method or bought and sold at
// its DCF value: every page of the viewer's tree, with the headings the
// tree of that kind leads to.
struct TValuationKindCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // characters googletest accepts there.
  const char* Name;
  // Only vtTrad is told apart; another value takes the purchase and sale branch.
  TValType Kind;
  std::vector<const char*> Headings;
};

// Inherits SetUp and with it a finished DCF valuation, which the IRR case needs for its price.
class ReportViewerOfKind : public ReportViewer, public ::testing::WithParamInterface<TValuationKindCase> {};

TEST_P(ReportViewerOfKind, EveryReportOfTheTreeRendersWithTheNameAsTyped) {
  const TValuationKindCase& c = GetParam();
  if (c.Kind == vtTrad) {
    Estate->SetValuationType(vtTrad);
    ASSERT_NE(Estate->GetTradScenarioFromObjectsYields(), nullptr);
  } else {
    // Read before anything is reset. Rounding gives a price in whole units, so 1234567.6 would
    // become 1234568, and the same price is used for buying and selling.
    const double price = std::round(Estate->LastDCFValue);
    Estate->ResetIRR();
    Estate->SetPurchasePrice(price);
    Estate->SalePrice = price;
    ASSERT_NE(Estate->CompleteIRRValues(), nullptr);
  }
  ExpectEveryPageOfTheTree(c.Headings);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportViewerOfKind,
    ::testing::Values(TValuationKindCase{"Traditional",
                                         vtTrad,
                                         {"<h4>Property Valuation Summary</h4>",
                                          "<h4>Valuation Analysis</h4>", "<h4>Tenancy Schedule</h4>",
                                          "<h4>Running Yield - Summary</h4>",
                                          "<h4>Tenancy/Unit Analysis - "}},
                      TValuationKindCase{"IRR",
                                         vtIRR,
                                         {"<h4>Property Valuation Summary</h4>", "Purchase Price",
                                          "<h4>Cashflow - ", "<h4>Exit Valuation Analysis (as at ",
                                          "<h4>Running Yield - Summary</h4>", "<h4>Tenancy Schedule</h4>"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(ComparisonSummary, ListsTheDifferencesAndTicksThemAll) {
  kestro_test::TGeneratedWorld world;
  TStringList lines;
  // One saved text is loaded twice, giving two separate object trees with equal content.
  // Differences found later therefore come from the two edits made to the newer one.
  TORUObjectSaver::SaveObject(kestro_test::GeneratePortfolio(12).get(), lines);
  std::unique_ptr<TORUPortfolioManager> older(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(lines)));
  std::unique_ptr<TORUPortfolioManager> newer(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(lines)));
  ASSERT_TRUE(older && newer);
  TORUEstate* estate = newer->GetPortfolio(0)->GetEstate(0);
  estate->GetTenancy(0)->SetCurrentRentPA(Currency::FromDouble(123456));
  estate->GetTenancy(1)->TenantName = "<b>&\"";
  TObjectCompareDM module;
  module.ReportSubTitle = "Older against newer";
  module.ComparePortfolios(*older->GetPortfolio(0), *newer->GetPortfolio(0));
  // Two edits give at least two records. The count is left open upwards, as one edit may show in
  // several attributes.
  ASSERT_GE(module.cdComparisons.RecordCount(), 2);
  TComparisonListForm form(module);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Comparison Summary");
  EXPECT_EQ(form.lblDifferences->text(),
            QString("Differences found in these files: %1").arg(module.cdComparisons.RecordCount()));
  EXPECT_EQ(form.Grid->model()->columnCount(), 5) << "Name, Category, Attribute, Old Value, New Value";
  EXPECT_EQ(form.Grid->model()->headerData(3, Qt::Horizontal).toString(), "Old Value");
  EXPECT_TRUE(form.ListAsHTML().contains("&lt;b&gt;&amp;&quot;"));
  Screenshot(form, "report_comparison");
  module.SetCopyFlag(true);
  // Starts from First because the cursor may stand elsewhere after the comparison, the form and
  // the flag have used the dataset.
  for (module.cdComparisons.First(); !module.cdComparisons.Eof(); module.cdComparisons.Next())
    EXPECT_TRUE(module.cdComparisons.FieldByName("Copy").AsBoolean());
}

}  // namespace

namespace {

TEST_F(ReportViewer, ExportsGoWhereTheUserSaysAndSaySo) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  const std::filesystem::path folder = ReportEnvironment::TempDirectory() + "exports";
  std::filesystem::create_directories(folder);
  std::string offered;
  std::string answer = (folder / "mine.rtf").string();
  // Both strings are captured by reference: the test reads the name offered and changes the reply
  // between exports without setting the callback again.
  TReportExportForm::SetAskSaveFileName([&](const std::string& ADefault) {
    offered = ADefault;
    return answer;
  });
  // Throwing stands for a machine that cannot open the document. The export must still return its
  // path and report it in a message.
  auto previousOpen = SetOpenDocumentHook([](const std::string&) { throw Exception("no viewer"); });
  EXPECT_EQ(frame.ExportWord(false), answer);
  EXPECT_TRUE(std::filesystem::exists(answer));
  EXPECT_NE(offered.find(Estate->DisplayName() + " - "), std::string::npos) << offered;
  const auto& messages = World.UI.Scripted()->Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find(answer), std::string::npos) << "nothing opened it: says where it is";
  // The next export starts in the folder of the last; cancelling writes nothing.
  answer.clear();
  // An empty reply means the user cancelled. The callback has recorded the offered name by then,
  // so the folder and extension can still be checked.
  EXPECT_EQ(frame.ExportPDF(false), "");
  EXPECT_EQ(std::filesystem::path(offered).parent_path(), folder) << offered;
  EXPECT_EQ(std::filesystem::path(offered).extension(), ".pdf");
  // The callback refers to locals of this test, so it must not stay installed after they are gone.
  TReportExportForm::SetAskSaveFileName(nullptr);
  SetOpenDocumentHook(previousOpen);
}

}  // namespace

namespace {

// The numbers of a workbook's every sheet, rounded to whole units.
std::set<long long> WorkbookNumbers(const std::string& AFile) {
  QProcess process;
  // Needs Python with openpyxl. Formula cells arrive as text and are passed over, so only stored
  // numbers count. If the script fails, the set is empty and the callers' comparisons fail.
  process.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import openpyxl,sys\n"
                                "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                "  for row in ws.iter_rows(values_only=True):\n"
                                "    for v in row:\n"
                                "      if isinstance(v,(int,float)): print(round(v))\n"),
                 QString::fromStdString(AFile)});
  process.waitForFinished(60000);
  std::set<long long> numbers;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) numbers.insert(line.trimmed().toLongLong());
  return numbers;
}

// The figures of five digits or more a page shows (brackets: negative).
std::set<long long> PageFigures(const QString& AHTML) {
  // Matches a number with thousands separators that stands alone between two tags. For "(12,345)"
  // the bracket is captured and the result is -12345; "1,250" matches but is dropped below 10000,
  // and a figure with decimals or a currency sign does not match.
  static const QRegularExpression figure(QStringLiteral(">\\s*(\\(?)(\\d{1,3}(?:,\\d{3})+)\\)?\\s*<"));
  std::set<long long> figures;
  for (auto m = figure.globalMatch(AHTML); m.hasNext();) {
    const auto match = m.next();
    const long long value = match.captured(2).remove(QChar(',')).toLongLong();
    if (value >= 10000) figures.insert(match.captured(1).isEmpty() ? value : -value);
  }
  return figures;
}

TEST_F(ReportViewer, CurrentPageExportsHoldTheFiguresShown) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  std::vector<std::string> opened;
  // Records the path instead of opening the file, which gives the test the workbook to read.
  auto previousOpen = SetOpenDocumentHook([&](const std::string& AFile) { opened.push_back(AFile); });
  for (const int code : {70, 80, 125}) {
    QTreeWidgetItem* node = NodeOf(frame, code);
    ASSERT_NE(node, nullptr) << code;
    frame.ctReportSelector->setCurrentItem(node);
    ASSERT_TRUE(frame.actExportCurrentPageOnly->isEnabled()) << code;
    // Emptied for each page, so the count of one below belongs to this export alone.
    opened.clear();
    frame.actExportCurrentPageOnly->trigger();
    ASSERT_EQ(opened.size(), 1u) << code << ": no workbook";
    const std::set<long long> shown = PageFigures(frame.LastHTML());
    const std::set<long long> written = WorkbookNumbers(opened[0]);
    // Guards against a page with hardly any figures, where the comparison would prove little.
    ASSERT_GT(shown.size(), 3u) << code;
    size_t found = 0;
    for (long long figure : shown)
      found += written.count(figure) || written.count(figure + 1) || written.count(figure - 1);
    // Nine in ten figures must be found, counting a neighbour one unit away as a match because
    // page and workbook may round differently. With 20 shown, 18 pass (180 against 180) and 17 do
    // not (170).
    EXPECT_GE(found * 10, shown.size() * 9) << code << ": " << found << " of " << shown.size() << " figures";
  }
  SetOpenDocumentHook(previousOpen);
}

// "Full Report" asks where, writes the valuation's workbook there, says
// where it went, and the workbook holds the figures the pages show.
TEST_F(ReportViewer, FullReportHoldsTheFiguresShownAndSaysWhere) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(Manager.get());
  THTMLReportManagerFrame& frame = *form.ReportFrame();
  const std::string answer = ReportEnvironment::TempDirectory() + "full.xlsx";
  std::string offered;
  TReportExportForm::SetAskSaveFileName([&](const std::string& ADefault) {
    offered = ADefault;
    return answer;
  });
  std::vector<std::string> opened;
  auto previousOpen = SetOpenDocumentHook([&](const std::string& AFile) { opened.push_back(AFile); });
  ASSERT_TRUE(frame.actFullReport->isEnabled());
  frame.actFullReport->trigger();
  // Requires exactly one opened document, and at the path the callback answered.
  ASSERT_EQ(opened, std::vector<std::string>{answer});
  EXPECT_NE(offered.find(Estate->DisplayName() + " - Full Report.xlsx"), std::string::npos) << offered;
  // The hook succeeds here, so the notice is a flash; in the test whose hook throws it is a
  // message.
  const auto& flashes = World.UI.Scripted()->Flashes();
  ASSERT_FALSE(flashes.empty());
  EXPECT_NE(flashes.back().find(answer), std::string::npos) << flashes.back();
  const std::set<long long> written = WorkbookNumbers(answer);
  auto inWorkbook = [&written](long long AFigure) {
    return written.count(AFigure) || written.count(AFigure + 1) || written.count(AFigure - 1);
  };
  // the analysis and the schedule: every figure of their pages
  for (const int code : {ReportCode::ValuationAnalysisDCF, ReportCode::TenancySchedule}) {
    QTreeWidgetItem* node = NodeOf(frame, code);
    ASSERT_NE(node, nullptr) << code;
    frame.ctReportSelector->setCurrentItem(node);
    const std::set<long long> shown = PageFigures(frame.LastHTML());
    ASSERT_GT(shown.size(), 3u) << code;
    size_t found = 0;
    for (long long figure : shown) found += inWorkbook(figure);
    // Stricter than the export of single pages: each figure shown must be in the workbook, give or
    // take one.
    EXPECT_EQ(found, shown.size()) << code << ": " << found << " of " << shown.size() << " figures";
  }
  // the summary: the figures of the template's fields; the cash flow: its total
  frame.ctReportSelector->setCurrentItem(NodeOf(frame, ReportCode::ValuationSummary));
  // With the tags gone, only text and blanks remain between a label and its figure, so one pattern
  // can span both.
  QString summary = QString(frame.LastHTML()).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  for (const char* label : {"Total Contracted:", "Estimated Rental Value \\(ERV\\):",
                            "Total NPV of Cashflow:", "Total before acquisition costs:"}) {
    // Labels are used as patterns, hence the escaped brackets around ERV. The pattern skips
    // non-digits such as a currency sign, so "Total Contracted: £123,456" captures "123,456",
    // looked up as 123456.
    const auto match =
        QRegularExpression(QString::fromUtf8(label) + QStringLiteral("\\s*\\D*([\\d,]+)")).match(summary);
    ASSERT_TRUE(match.hasMatch()) << label;
    EXPECT_TRUE(inWorkbook(match.captured(1).remove(QChar(',')).toLongLong()))
        << label << match.captured(1).toStdString();
  }
  frame.ctReportSelector->setCurrentItem(NodeOf(frame, 80));
  const std::set<long long> cashflow = PageFigures(frame.LastHTML());
  ASSERT_FALSE(cashflow.empty());
  // The set is ordered, so its last element is the largest figure on the page, which is taken as
  // the total.
  EXPECT_TRUE(inWorkbook(*cashflow.rbegin())) << "the cash flow's TOTAL " << *cashflow.rbegin();
  TReportExportForm::SetAskSaveFileName(nullptr);
  SetOpenDocumentHook(previousOpen);
}

}  // namespace
