/*
 * Checks the valuation settings page and the title page. The settings tests put a generated estate
 * of 20 units on one valuation type and check that the matching table is drawn, with its formats,
 * footer, warning and column preferences. The title page tests pass texts directly and check which
 * are escaped and which are kept as markup. Most checks compare exact HTML, so a change of layout
 * in the reports shows up here.
 */
#include <gtest/gtest.h>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/modules/dmrpTitlePage.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/reports/modules/CountIn.h"

namespace {

class SettingsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test below saves a preference that hides a column. Deleting the files before each test
    // keeps that from reaching the others.
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    // The row counts below rest on this number, so a change in the generator stops the test here
    // and not at a puzzling count.
    ASSERT_EQ(Estate->GetNumberOfTenancies(), 20);
    Estate->GetTenancy(3)->TenantName = "<b>&\"";
  }
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
};

TEST_F(SettingsReport, DCFTableHasOneRowPerTenancyWithFormattedRates) {
  Estate->SetValuationType(vtDCF);
  TORUTenancyValuationSettings* set = Estate->GetTenancy(0)->TenValSets();
  // Rates are held as fractions: 0.0725 times 100, with three decimals, is shown as 7.250%.
  set->SetDiscountRate(0.0725);
  const std::string html = TValuationSettingsDM::GetValuationSettingsForEstateTenancies(*Estate);
  EXPECT_EQ(html.rfind("<h4>Valuation Settings</h4>\n<hr width=200 align=left>\n", 0), 0u) << html;
  EXPECT_NE(html.find("<b>" + Estate->DisplayName() + "</b>"), std::string::npos);
  // The count covers the whole page, so it also shows that no second table with plain rows is
  // drawn.
  EXPECT_EQ(Count(html, "<tr>"), 21u) << "title row and 20 tenancies";
  EXPECT_NE(html.find("<th bgcolor=\"#F0F0F0\" align=\"center\">Discount Rate</th>"), std::string::npos);
  EXPECT_NE(html.find(">7.250%</td>"), std::string::npos) << "rate times 100 with the rate format";
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos) << "the tenant name shows as typed";
  EXPECT_EQ(html.find("<b>&\""), std::string::npos);
  EXPECT_EQ(html.find("NB. The currently reported valuation"), std::string::npos);
  EXPECT_EQ(html.find("Rate 1"), std::string::npos) << "the traditional table is not drawn";
}

TEST_F(SettingsReport, TraditionalSingleCapShowsDashesAndTheFooter) {
  Estate->SetValuationType(vtTrad);
  // The method is set per tenancy, so dual rates are switched off on all of them and not just on
  // the one that is read.
  for (int i = 0; i < Estate->GetNumberOfTenancies(); ++i)
    Estate->GetTenancy(i)->TenValSets()->SetUseDualRates(false);
  TClientDataSet data;
  TValuationSettingsDM::GetDataSetForValuationSettings(*Estate, data);
  ASSERT_EQ(data.RecordCount(), 20);
  data.First();
  EXPECT_EQ(data.FieldByName("TradValuationMethod").AsString(), "Single Cap");
  EXPECT_EQ(data.FieldByName("TopSliceRate").AsFloat(), 0);
  // The key holds only the first 15 characters of the id, so a full id has to be cut before it is
  // compared.
  EXPECT_EQ(data.FieldByName("PKey").AsString(), Estate->GetTenancy(0)->ORUID().substr(0, 15));
  const std::string html = TValuationSettingsDM::GetValuationSettingsForEstateTenancies(*Estate);
  EXPECT_NE(html.find("<th bgcolor=\"#F0F0F0\" align=\"center\">Rate 1</th>"), std::string::npos)
      << "titles aligned like their columns, the title row shaded";
  EXPECT_NE(html.find("<td align=\"center\">-</td><td align=\"center\">-</td>"), std::string::npos)
      << "zero top-slice and froth rates show as dashes\n"
      << html.substr(0, 3000);
  EXPECT_NE(html.find("\"Rate 2\" refers to the Topslice Rate"), std::string::npos);
}

TEST_F(SettingsReport, ValueSolvedFromATargetCarriesTheWarning) {
  Estate->SetValuationType(vtDCF);
  // Solving the yield from a given value is what brings the warning. The DCF test above leaves
  // this setting alone and expects no warning.
  Estate->SetTradOrDCFCalculationType(dcfYieldFromValue);
  const std::string html = TValuationSettingsDM::GetValuationSettingsForEstateTenancies(*Estate);
  const size_t warning = html.find("NB. The currently reported valuation was calculated from a target");
  ASSERT_NE(warning, std::string::npos);
  // Compares positions in the page: the smaller one stands higher up.
  EXPECT_LT(warning, html.find(Estate->DisplayName())) << "above the property name";
}

TEST_F(SettingsReport, ColumnPreferencesApplyToTheTableOfTheType) {
  Estate->SetValuationType(vtIRR);
  {
    // The block ends before the page is made, so the choice can reach it only through the saved
    // file and not through this module's table.
    TValuationSettingsDM module;
    // The name is the key the preferences are stored under. It has to be the one the report uses
    // for its IRR table, or the saved choice would have no effect.
    TReportCustomiser editor("ReportPrefs_Settings_IRR", module.tbTenValSettingsIRR);
    auto& prefs = editor.Preferences();
    ASSERT_TRUE(prefs.Locate("FieldName", TVariant("Tenant")));
    prefs.Edit();
    prefs.FieldByName("Include").SetAsBoolean(false);
    editor.SavePreferences();
  }
  const std::string html = TValuationSettingsDM::GetValuationSettingsForEstateTenancies(*Estate);
  // The tenant name with markup characters was set on one unit, and its escaped form disappears
  // along with the column. The unit names must remain, which shows that the table itself is still
  // drawn.
  EXPECT_EQ(html.find("&lt;b&gt;"), std::string::npos) << "the tenant column is hidden";
  EXPECT_NE(html.find(">Unit 1<"), std::string::npos) << html.substr(0, 2000);
}

TEST(SettingsReportEmpty, EstateWithoutTenanciesHasTheTitleRowOnly) {
  kestro_test::TGeneratedWorld world;
  // The estate is built directly, without a manager or a valuation, so the page has to cope with a
  // holding that has no units at all.
  TORUEstate estate;
  estate.EstateName = "Empty Yard";
  THTMLReportManagerDM manager;
  const std::string html = manager.GetHTMLReport(&estate, ReportCode::SettingsTrad, false);
  EXPECT_NE(html.find("Valuation Settings"), std::string::npos);
  EXPECT_EQ(Count(html, "<tr>"), 1u) << html;
}

TEST(TitlePage, EscapesTheFilesTextsAndKeepsTheUsersMarkup) {
  // The address and the client are plain text and get escaped, while the title and the disclaimer
  // go in as markup. Each CR LF in the texts becomes a break tag and a line feed, so the blank
  // line in the disclaimer gives two breaks in a row. The logo path points nowhere on purpose.
  const std::string html = TTitlePageDM::GetTitlePage(
      "<h3><u>Valuation Report</u></h3><h3>Dock &amp; Yard</h3>", "1 High St\r\nLeeds", "Me\r\nMy Co",
      "/no/such/logo.png", "A & B <Ltd>", "<b>Please Note</b>\r\n\r\nNot advice", "J. Smith");
  EXPECT_NE(html.find("<p><h3><u>Valuation Report</u></h3><h3>Dock &amp; Yard</h3></TD>"), std::string::npos)
      << "the title is the program's markup";
  EXPECT_NE(html.find("<p>1 High St<BR>\nLeeds</TD>"), std::string::npos) << html;
  EXPECT_NE(html.find("Prepared for A &amp; B &lt;Ltd&gt;"), std::string::npos);
  EXPECT_NE(html.find("Surveyor: J. Smith"), std::string::npos);
  EXPECT_NE(html.find("<small><b>Please Note</b><BR>\n<BR>\nNot advice</small>"), std::string::npos)
      << "the disclaimer is the user's markup\n"
      << html;
  EXPECT_NE(html.find("VALIGN=BOTTOM></TD></TR></TABLE>"), std::string::npos)
      << "a missing logo leaves the cell empty";
}

// An empty client or surveyor drops its label as well, and a non-breaking space fills the cell so
// that the row keeps its height.
TEST(TitlePage, EmptyClientAndSurveyorLeaveEmptyRows) {
  const std::string html = TTitlePageDM::GetTitlePage("T", "", "", "", "", "", "");
  EXPECT_EQ(html.find("Prepared for"), std::string::npos);
  EXPECT_EQ(html.find("Surveyor:"), std::string::npos);
  EXPECT_NE(html.find("ALIGN=\"CENTER\">&nbsp;<br></TD>"), std::string::npos);
}

}  // namespace
