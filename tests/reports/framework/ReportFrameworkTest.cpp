/*
 * Checks the path from a data set through the table producer to HTML, and how saved column
 * preferences change that table on the way. TUnitTable supplies the same data and columns to the
 * table tests, while the customiser tests write preferences through one table and read them back
 * through another. The manager and registry tests then cover the page header, the object class a
 * report demands and the full list of report codes. Settings files outlive a single test, so tests
 * that depend on default columns delete them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "model/holdings/ORUEstate.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/TableProducer.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "tests/support/TempHomeEnvironment.h"

namespace {

// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new kestro_test::TempHomeEnvironment);

// Three rows of units with a rent and a hidden-by-default code column.
struct TUnitTable {
  // Declared before Table so that it is destroyed after it, since Table is given a pointer to it.
  TClientDataSet Data;
  TDataSetTableProducer Table;
  TUnitTable() {
    Data.AddField(TFieldType::ftString, "Tenant", 50).SetDisplayLabel("Tenant Name");
    Data.AddField(TFieldType::ftFloat, "Rent").SetDisplayFormat("#,##0");
    Data.AddField(TFieldType::ftString, "Code", 10);
    Data.CreateDataSet();
    Data.AppendRecord({TVariant(std::string("<b>&\"")), TVariant(1234.4), TVariant(std::string("A"))});
    Data.AppendRecord({TVariant(std::string("Smith")), TVariant(50000.0), TVariant(std::string("B"))});
    Data.AppendRecord({TVariant(std::string("Jones")), TVariant(7.0), TVariant(std::string("C"))});
    Table.SetDataSet(&Data);
    // An empty title falls back to the field's display label, or to the field name if it has none:
    // "Tenant Name" and "Code", while "Rent pa" is used as given. The "x" on Code is the mark that
    // makes the customiser's defaults leave the column out.
    Table.Columns = {{"Tenant", THTMLAlign::haLeft, "", THTMLAlign::haLeft, ""},
                     {"Rent", THTMLAlign::haRight, "Rent pa", THTMLAlign::haRight, ""},
                     {"Code", THTMLAlign::haDefault, "", THTMLAlign::haDefault, "x"}};
    Table.OnFormatCell = ShadeEvenRows;
  }
  // Reads the columns as they stand now, so it shows what a customiser did to the table without
  // drawing it.
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const TTableColumn& c : Table.Columns) out.push_back(Table.TitleOf(c));
    return out;
  }
};

// A preference file left by an earlier test would change the titles a later one expects.
void RemovePreferences() { TReportCustomiser::DeleteAllSettingsFiles(); }

TEST(TableProducer, DrawsEscapedFormattedShadedRows) {
  TUnitTable t;
  // One less than the row count, so that the third row, Jones, must be missing.
  t.Table.MaxRows = 2;
  const std::string html = t.Table.Content();
  EXPECT_NE(html.find("<th bgcolor=\"#F0F0F0\" align=\"left\">Tenant Name</th>"), std::string::npos) << html;
  // Row 1 is odd and so has no bgcolor. The markup in the tenant's name must come out escaped.
  EXPECT_NE(html.find("<td align=\"left\">&lt;b&gt;&amp;&quot;</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td bgcolor=\"#F0F0F0\" align=\"right\">50,000</td>"), std::string::npos)
      << "row 2 is even and shaded; the rent has its display format\n"
      << html;
  EXPECT_EQ(html.find("Jones"), std::string::npos) << "MaxRows stops at two rows";
  EXPECT_NE(html.find("<th bgcolor=\"#F0F0F0\""), std::string::npos) << "the title row is row 0";
}

TEST(ReportCustomiser, DefaultsHideMarkedColumnsAndKeepDesignOrder) {
  RemovePreferences();
  TUnitTable t;
  TReportCustomiser::CustomiseColumns("ReportPrefs_Test", t.Table);
  EXPECT_EQ(t.Titles(), (std::vector<std::string>{"Tenant Name", "Rent pa"}));
  EXPECT_FALSE(std::filesystem::exists(TReportCustomiser::PreferenceFileName("ReportPrefs_Test")))
      << "nothing is saved by drawing a report";
}

TEST(ReportCustomiser, FileNameIsBuiltOnce) {
  const std::string settings = ReportEnvironment::SettingsDirectory();
  // The leading "ReportPrefs_" is replaced by "Report_Prefs_", not kept beside it; a name without
  // it, such as "Other", simply gets the prefix.
  EXPECT_EQ(TReportCustomiser::PreferenceFileName("ReportPrefs_Settings_DCF"),
            settings + "Report_Prefs_Settings_DCF.oruxml");
  EXPECT_EQ(TReportCustomiser::PreferenceFileName("Other"), settings + "Report_Prefs_Other.oruxml");
}

TEST(ReportCustomiser, SavedChoiceIsAppliedOnTheNextDraw) {
  RemovePreferences();
  {
    // The scope ends the editor and its table, so the fresh table below can learn of the choice
    // only from the saved file.
    TUnitTable t;
    TReportCustomiser editor("ReportPrefs_Test", t.Table);
    TClientDataSet& prefs = editor.Preferences();
    ASSERT_EQ(prefs.RecordCount(), 3);
    // Rent first, titled "Passing", as money with decimals; the code shown at the end; the tenant hidden.
    ASSERT_TRUE(prefs.Locate("FieldName", TVariant(std::string("Rent"))));
    prefs.Edit();
    // 5 sorts Rent ahead of Code, whose Index is left as it was.
    prefs.FieldByName("Index").SetAsInteger(5);
    prefs.FieldByName("Caption").SetAsString("Passing");
    prefs.FieldByName("Format").SetAsString("#,##0.00");
    prefs.FieldByName("Alignment").SetAsString("C");
    prefs.Post();
    ASSERT_TRUE(prefs.Locate("FieldName", TVariant(std::string("Code"))));
    prefs.Edit();
    prefs.FieldByName("Include").SetAsBoolean(true);
    prefs.Post();
    ASSERT_TRUE(prefs.Locate("FieldName", TVariant(std::string("Tenant"))));
    prefs.Edit();
    prefs.FieldByName("Include").SetAsBoolean(false);
    prefs.Post();
    // Its Index of 1 would put it first, but with no matching column in the table it must be
    // skipped.
    prefs.Append();  // a column the report no longer has
    prefs.FieldByName("FieldName").SetAsString("Gone");
    prefs.FieldByName("Include").SetAsBoolean(true);
    prefs.FieldByName("Index").SetAsInteger(1);
    editor.SavePreferences();
  }
  TUnitTable t;
  TReportCustomiser::CustomiseColumns("ReportPrefs_Test", t.Table);
  EXPECT_EQ(t.Titles(), (std::vector<std::string>{"Passing", "Code"}));
  const std::string html = t.Table.Content();
  // Alignment "C" becomes center, and the saved format replaces the field's own "#,##0": 1234.4 is
  // drawn as 1,234.40 instead of 1,234.
  EXPECT_NE(html.find("<td align=\"center\">1,234.40</td>"), std::string::npos) << html;
  EXPECT_EQ(html.find("Smith"), std::string::npos) << "the tenant column is gone";
}

TEST(ReportCustomiser, RestoreDefaultsThenCancelLeavesTheFile) {
  RemovePreferences();
  TUnitTable first;
  {
    TReportCustomiser editor("ReportPrefs_Test", first.Table);
    editor.Preferences().First();
    editor.Preferences().Edit();
    editor.Preferences().FieldByName("Caption").SetAsString("Occupier");
    // The edit has not been posted, yet "Occupier" is expected below, so SavePreferences has to
    // take in a row still being edited.
    editor.SavePreferences();
  }
  const std::string file = TReportCustomiser::PreferenceFileName("ReportPrefs_Test");
  const auto saved = std::filesystem::last_write_time(file);
  TUnitTable t;
  TReportCustomiser editor("ReportPrefs_Test", t.Table);
  // Constructing the editor is enough to apply the saved choice to the table.
  EXPECT_EQ(t.Titles().front(), "Occupier");
  editor.RestoreDefaults();
  // Code is back although its mark hides it in a default drawing: the columns return as they were
  // before the editor touched them, not as the default choice.
  EXPECT_EQ(t.Titles(), (std::vector<std::string>{"Tenant Name", "Rent pa", "Code"}))
      << "the table's first columns come back";
  editor.Preferences().First();
  EXPECT_EQ(editor.Preferences().FieldByName("Caption").AsString(), "Tenant Name");
  EXPECT_EQ(std::filesystem::last_write_time(file), saved) << "nothing saved until OK";
}

TEST(ReportCustomiser, UnreadableFileGivesDefaultsWithAMessage) {
  RemovePreferences();
  // Must be in place before the columns are customised, because it collects the message that the
  // bad file causes.
  UserInteractionGuard ui;
  std::ofstream(TReportCustomiser::PreferenceFileName("ReportPrefs_Test")) << "not a packet";
  TUnitTable t;
  TReportCustomiser::CustomiseColumns("ReportPrefs_Test", t.Table);
  EXPECT_EQ(t.Titles(), (std::vector<std::string>{"Tenant Name", "Rent pa"}));
  ASSERT_EQ(ui.Scripted()->Messages().size(), 1u);
  // The message has to carry the name passed in; the file's own name is spelt "Report_Prefs_Test"
  // and would not match.
  EXPECT_NE(ui.Scripted()->Messages()[0].find("ReportPrefs_Test"), std::string::npos);
}

TEST(ReportCustomiser, DeleteAllSettingsFilesRemovesEveryPreferenceFile) {
  const std::string settings = ReportEnvironment::SettingsDirectory();
  for (const char* name : {"ReportPrefs_Schedule", "ReportPrefs_Settings_IRR", "ReportPrefs_Loans"}) {
    TUnitTable t;
    TReportCustomiser(name, t.Table).SavePreferences();
  }
  std::ofstream(settings + "FavouriteReports.txt") << "90\n";
  TReportCustomiser::DeleteAllSettingsFiles();
  int left = 0;
  // Counts by file name prefix, so the favourites file is not counted and is checked on its own.
  for (const auto& entry : std::filesystem::directory_iterator(settings))
    if (entry.path().filename().string().rfind("Report_Prefs_", 0) == 0) ++left;
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(std::filesystem::exists(settings + "FavouriteReports.txt")) << "other settings stay";
}

TEST(HTMLReportManager, HeaderCarriesTheUsersFontsAndWritesThemBack) {
  {
    TMemIniFile ini(ReportEnvironment::IniFileName());
    // Only the body font and the header size are set. The header below must therefore show Verdana
    // for P but keep Tahoma for h4, at 14pt.
    ini.WriteString("Reports", "FontName", "Verdana");
    ini.WriteInteger("Reports", "FontSizeHeader", 14);
    // TMemIniFile holds its changes in memory, so without this call the manager would not find
    // them in the file.
    ini.UpdateFile();
  }
  {
    THTMLReportManagerDM manager;
    const std::string header = manager.StandardHeader();
    EXPECT_EQ(header.rfind("<HTML>\n<HEAD>\n<STYLE TYPE=\"text/css\">", 0), 0u);
    EXPECT_NE(header.find("P {\n  font-family: Verdana;\n  font-size: 8pt;"), std::string::npos) << header;
    EXPECT_NE(header.find("h4 {\n  font-family: Tahoma;\n  font-size: 14pt;\n  page-break-before:always;"),
              std::string::npos)
        << header;
    // "<BODY>\n" is 7 characters long, and the header must end with it so that a report body can
    // follow directly.
    EXPECT_EQ(header.substr(header.size() - 7), "<BODY>\n");
    manager.SetHeaderFont("Arial", 12);
  }
  // Opened after the manager is gone, so the values come from the file. The new header font must
  // not disturb FontName.
  TMemIniFile ini(ReportEnvironment::IniFileName());
  EXPECT_EQ(ini.ReadString("Reports", "HeaderFontName", ""), "Arial");
  EXPECT_EQ(ini.ReadInteger("Reports", "FontSizeHeader", 0), 12);
  EXPECT_EQ(ini.ReadString("Reports", "FontName", ""), "Verdana");
}

TEST(HTMLReportManager, CodesWithoutABodyGiveTheHeaderAlone) {
  THTMLReportManagerDM manager;
  TORUEstate estate;
  // Taken from the manager instead of written out, because the fonts saved by another test may
  // still be in the ini file.
  const std::string header = manager.StandardHeader();
  // The last argument decides whether the header is included: with true these codes return just
  // the header, with false an empty string.
  for (const int code : {3, 20, 999, 0}) {
    EXPECT_EQ(manager.GetHTMLReport(&estate, code, true), header) << "code " << code;
    EXPECT_EQ(manager.GetHTMLReport(&estate, code, false), "") << "code " << code;
  }
  EXPECT_FALSE(manager.ExcelExportAvailable());
}

TEST(HTMLReportManager, WrongObjectClassIsAnInvalidTypeCast) {
  THTMLReportManagerDM manager;
  TORUEstate estate;
  try {
    manager.GetHTMLReport(&estate, ReportCode::UnitSummary, true);
    FAIL() << "an estate is no tenancy";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Invalid class typecast"), std::string::npos);
    // The message must name the class that the report needed, not only say that the cast failed.
    EXPECT_NE(std::string(e.what()).find("TORUTenancy"), std::string::npos) << e.what();
  }
  // A null object must raise an exception too, even when no header is asked for.
  EXPECT_THROW(manager.GetHTMLReport(nullptr, ReportCode::SettingsDCF, false), Exception);
}

// Each report module registers its kinds from its own file; this program
// refers to no module, so the kinds are here only when the modules are
// linked whole. Every code the viewer's tree carries has exactly one builder.
TEST(ReportRegistry, EveryReportKindIsRegisteredOnce) {
  using namespace ReportCode;
  // Compared with Codes() as a whole vector, so a missing, extra or misplaced code fails. A new
  // report kind needs its code added here at the right position.
  std::vector<int> expected = {PortfolioSummaryTrad, PortfolioSummaryDCF,  IRRSummary,
                               EstateHeading,        ValuationSummary,     ValuationSummaryLayout1,
                               IRRValuationSummary2, ValuationAnalysisDCF, ValuationAnalysisTrad,
                               TenancySchedule,      AreasSchedule,        IncomeAnalysis1,
                               IncomeAnalysis2};
  // Both ends of the range are included, as in the chart range below.
  for (int code = CashflowFirst; code <= CashflowLast; ++code) expected.push_back(code);
  for (const int code :
       {SettingsTrad, SettingsDCF, SettingsIRR, Costs, Loans, UnitSummary, RunningYieldTrad, RunningYieldDCF,
        RunningYieldIRR, RunningYieldByDate, ExitValuationDCF, ExitValuationIRR})
    expected.push_back(code);
  for (int code = AnalysisChartsFirst; code <= WeightedLeaseRemainders; ++code) expected.push_back(code);
  EXPECT_EQ(ReportRegistry::Codes(), expected);
  EXPECT_EQ(ReportRegistry::Conflicts(), std::vector<int>());
  // Folder and TitlePage have no builder, and like unknown codes they must give null, not an
  // exception.
  for (const int code : {Folder, TitlePage, 0, 999}) EXPECT_EQ(ReportRegistry::Find(code), nullptr) << code;
}

}  // namespace
