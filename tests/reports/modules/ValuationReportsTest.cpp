/*
 * Reads figures back from the valuation, cashflow and analysis reports and holds them against the
 * calculation records they were made from. The shared fixture generates an estate, values it by
 * DCF, takes the estate's record from the scenario and hands scenario and period basis to one
 * report manager. The tests then ask for pages by code, or have a report module fill a dataset
 * directly when the figures are easier to check as rows. The traditional and IRR tests run a
 * further valuation on the same estate, and the portfolio test builds its own world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "platform/SysUtils.h"
#include "platform/dataset/Field.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpValuationAnalysis.h"
#include "reports/modules/dmrpValuationSummary.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/reports/modules/CountIn.h"

namespace {

// The raw name and its escaped form are a pair: changing one means changing the other, or the
// searches for the escaped text fail.
constexpr const char* kRawName = "<b>&\"";
constexpr const char* kEscapedName = "&lt;b&gt;&amp;&quot;";

// The money figure in the last cell of the row whose label is ALabel:
// "£1,234" -> 1234, "(£5)" or "-£5" -> -5.
double MoneyInRow(const std::string& AHtml, const std::string& ALabel) {
  const size_t label = AHtml.find(ALabel);
  // NAN makes the near and less-than checks fail, so a missing row fails the test instead of
  // passing as zero.
  if (label == std::string::npos) return NAN;
  const size_t end = AHtml.find("</tr>", label);
  std::string digits;
  bool negative = false, inTag = false;
  // Searching back from the end of the row finds its last cell, which is the right-hand value
  // column when the page has two.
  const size_t lastCell = AHtml.rfind("<td", end);
  for (size_t i = lastCell; i < end; ++i) {
    const char c = AHtml[i];
    // The flag is raised before the character is looked at and lowered after it, so digits and
    // hyphens inside a tag, as in width=200, are not taken for part of the amount.
    if (c == '<') inTag = true;
    // Commas and the pound sign are dropped by not being digits. The cast is needed because the
    // bytes of the pound sign are above 127, and isdigit is undefined for negative values.
    if (!inTag && (std::isdigit(static_cast<unsigned char>(c)) || c == '.')) digits += c;
    if (!inTag && (c == '-' || c == '(')) negative = true;
    if (c == '>') inTag = false;
  }
  // A cell without digits, such as one holding just a dash, also gives NAN and not 0. For "(£5)"
  // the bracket sets the sign and the digits give 5, so the answer is -5.
  return digits.empty() ? NAN : (negative ? -1 : 1) * std::stod(digits);
}

// A generated 20-unit estate valued by DCF; one tenant's name is markup.
class ValuedEstate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftover settings could show or hide columns, and several tests check what is hidden by
    // default.
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    Estate->GetTenancy(3)->TenantName = kRawName;
    Estate->SetValuationType(vtDCF);
    Scenario = Estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(Scenario, nullptr);
    // The cast demands a record at estate level; another kind of record gives null and stops the
    // test at the next line.
    Record = dynamic_cast<TORUEstateCFDataRecord*>(Scenario->MainCFDataRecord());
    ASSERT_NE(Record, nullptr);
    // A page is asked for with only an object and a code, so the scenario and the period basis
    // have to be set beforehand. The basis starts as the valuation's own, and a test that wants
    // other periods overwrites it.
    Reports.MainScenario = Scenario;
    Reports.CashflowBasis = Record->CashflowPeriods;
  }
  // All pages of a test come from the same manager, so state left by the last page, such as
  // whether there are rows to export, can be checked afterwards.
  std::string Page(TORUSaveableObject* AObject, int ACode) {
    return Reports.GetHTMLReport(AObject, ACode, false);
  }

  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
  TORUScenario* Scenario = nullptr;
  TORUEstateCFDataRecord* Record = nullptr;
  // Declared last and so destroyed first, before Manager and the estate it reports on.
  THTMLReportManagerDM Reports;
};

TEST_F(ValuedEstate, DCFSummaryAddsTheNPVAndExitValueToTheValueBeforeCosts) {
  const std::string html = Page(Record, ReportCode::ValuationSummary);
  EXPECT_EQ(html.rfind("<h4>Property Valuation Summary</h4>\n<hr width=200 align=left>\n", 0), 0u);
  EXPECT_NE(html.find("Discounted Cashflow (DCF)"), std::string::npos);
  EXPECT_NE(html.find("Three Monthly In Advance"), std::string::npos) << "the generated file's basis";
  EXPECT_NE(html.find("120 months"), std::string::npos);
  // MoneyInRow reads the last cell, so with two value columns these four figures all come from the
  // right-hand one and can be added together.
  const double npv = MoneyInRow(html, "Total NPV of Cashflow:");
  // The label is cut short after "at ", so the test need not know what the page prints next.
  const double exit = MoneyInRow(html, "Exit Value at ");
  const double before = MoneyInRow(html, "Total before acquisition costs:");
  const double net = MoneyInRow(html, "Net Value:");
  // The page shows whole pounds, so rounding can put the sum out by one: 100.4 and 200.4 show as
  // 100 and 200, while their total of 300.8 shows as 301.
  EXPECT_NEAR(npv + exit, before, 1.0) << "NPV " << npv << " exit " << exit;
  // The right-hand column is valued without capital expenditure when the file has any.
  TORUScenario* gross = Scenario->GetScenarioWithNoCapEx();
  // Chooses the record behind the right-hand column: the estate's record in the scenario without
  // capital expenditure, or the main record when there is no such scenario.
  const TORUCFDataRecord& right = gross ? *gross->GetCFDataRecordForObject(Estate) : *Record;
  EXPECT_NEAR(before, right.DCFValueWithoutPurchaseCosts(), 0.5);
  EXPECT_NEAR(net, right.DCFValueWithPurchaseCosts(), 0.5);
  EXPECT_LT(net, before) << "acquisition costs come off";
  // Compares two booleans, so the second column has to be absent as well as present at the right
  // time.
  EXPECT_EQ(html.find("Net Net") != std::string::npos, gross != nullptr)
      << "two value columns only when the valuation has capital expenditure";
  EXPECT_EQ(html.find("<#"), std::string::npos);
}

TEST_F(ValuedEstate, CashflowShowsItsExitRowAndAddsUpToTheDCFValue) {
  TClientDataSet rows;
  const std::string html = TCashflowReportDM::GetCashflowReportForDCF(*Record, "", &rows);
  const int periods = Record->NumberOfCFPeriods();
  // The test later steps back to the period before the exit and uses index periods - 2, which
  // needs periods enough to exist.
  ASSERT_GT(periods, 2);
  ASSERT_EQ(rows.RecordCount(), periods + 1) << "every period, the exit included, then the TOTAL row";
  double shown = 0;
  // Stops on the row numbered periods, which is the exit, with its NPV not yet added. With 41
  // periods, rows 1 to 40 are summed here, row 41 is the exit added below, and row 42 is the
  // TOTAL.
  for (rows.First(); rows.RecNo() < periods; rows.Next()) shown += rows.FieldByName("NPV").AsFloat();
  EXPECT_EQ(rows.FieldByName("Period").AsString(), "Exit");
  shown += rows.FieldByName("NPV").AsFloat();
  // Only a lower bound, with a penny of slack, so the exit row may hold more than the discounted
  // residual value but not less.
  EXPECT_GT(rows.FieldByName("NPV").AsFloat(), Record->ResidualValueDiscounted - 0.01)
      << "the exit row carries the exit value";
  rows.Last();
  EXPECT_EQ(rows.FieldByName("Period").AsString(), "TOTAL:");
  EXPECT_NEAR(rows.FieldByName("NPV").AsFloat(), Record->DCFValueWithoutPurchaseCosts(), 0.01)
      << "the total includes the exit value";
  EXPECT_NEAR(shown, rows.FieldByName("NPV").AsFloat(), 0.01) << "the column adds up on the page";
  // Two steps back from TOTAL pass the exit and reach the last ordinary period. With 41 periods
  // that is row 40, which is index 39 in the record and carries the label Q40.
  rows.Prior();
  rows.Prior();
  EXPECT_EQ(rows.FieldByName("Period").AsString(),
            Record->CFPeriodData(periods - 2)->StartAndEndDatesAsText());
  EXPECT_EQ(rows.FieldByName("PeriodCount").AsString(), "Q" + std::to_string(periods - 1));
  EXPECT_FALSE(rows.FieldByName("PKField").Visible()) << "field visibility copied";
  EXPECT_EQ(html.rfind("<h4>Cashflow - " + Estate->DisplayName() + "</h4>", 0), 0u);
  // The ground rent column must be there for a leasehold estate and absent otherwise.
  EXPECT_EQ(html.find("Gd Rent") != std::string::npos, Estate->IsLeasehold());
  EXPECT_EQ(html.find(">Net Rent<"), std::string::npos) << "hidden by default";
  EXPECT_EQ(html.find("<IMG"), std::string::npos) << "no chart file, no picture";
  // Given a picture path, the page refers to the file, with quotes round the path because it may
  // hold a space. The null argument shows that the rows are optional.
  EXPECT_NE(TCashflowReportDM::GetCashflowReportForDCF(*Record, "/tmp/a b.bmp", nullptr)
                .find("<IMG SRC=\"/tmp/a b.bmp\">"),
            std::string::npos);
}

TEST_F(ValuedEstate, CashflowDrawnYearlyAddsUpToTheDCFValueOrClaimsNothing) {
  Manager->SetLastValuedObject(Estate);
  // Read before the report runs below, so the totals are compared with the valuation as first
  // made.
  const double value = Record->DCFValueWithoutPurchaseCosts();
  // Another period type than the valuation's (three-monthly from its date) is a
  // report run: its rows gather the valuation's discounted income where each
  // report period is made of whole valuation periods.
  const struct {
    // Nests says whether each report period is a whole number of valuation periods. Twelve months
    // from the valuation date are exactly four three-month periods, so income can be gathered into
    // them. A single month is a third of one, so there is no whole figure to place in it.
    TValuationPeriod Basis;
    const char* First;
    bool Nests;
  } cases[] = {{vpTWELVEMONTHLY, "Y1", true}, {vpYEARLY, "Y1", false}, {vpMONTHLY, "M1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First + std::string(c.Nests ? " nesting" : " not nesting"));
    Reports.CashflowBasis = c.Basis;
    // Called for what it leaves behind: the page's rows are kept in cdExportData, and the HTML
    // itself is not looked at.
    Page(Record, 80);
    ASSERT_TRUE(Reports.ExcelExportAvailable());
    auto& rows = Reports.cdExportData;
    rows.First();
    EXPECT_EQ(rows.FieldByName("PeriodCount").AsString(), c.First);
    double shown = 0, exit = 0;
    int nonZero = 0;
    for (; rows.FieldByName("Period").AsString() != "TOTAL:"; rows.Next()) {
      // Ends the loop with a failure if the rows run out before a TOTAL is met.
      ASSERT_FALSE(rows.Eof());
      // Overwritten on each pass, so after the loop it holds the NPV of the last row before TOTAL,
      // which is the exit row.
      exit = rows.FieldByName("NPV").AsFloat();
      shown += exit;
      nonZero += exit != 0;
    }
    const double total = rows.FieldByName("NPV").AsFloat();
    if (c.Nests) {
      // Half a penny of tolerance means the two amounts agree once written in pounds and pence.
      EXPECT_NEAR(total, value, 0.005) << "the TOTAL is the valuation's DCF value to the penny";
      EXPECT_NEAR(shown, total, 0.005) << "the rows add up to the TOTAL";
      EXPECT_GT(nonZero, 2) << "the yearly rows carry their discounted income";
      EXPECT_GT(exit, Record->ResidualValueDiscounted - 0.01) << "the exit row carries the exit value";
    } else {
      // When periods do not nest, the rows and the total must be empty together; a total without
      // rows to support it would mislead the reader.
      EXPECT_EQ(nonZero, 0) << "rows made of parts of valuation periods show \" -\"";
      EXPECT_EQ(total, 0.0);
      EXPECT_EQ(rows.FieldByName("NPV").DisplayText(), " -") << "no total the rows do not sum to";
    }
  }
}

TEST_F(ValuedEstate, TenancyCashflowKeepsItsExitPeriod) {
  // Looks up one unit's record inside the estate's valuation. This is the unit with the markup
  // name, so the heading can be checked for escaping too.
  TORUCFDataRecord* unit = Record->GetCFDataRecordForObject(Estate->GetTenancy(3));
  ASSERT_NE(unit, nullptr);
  TClientDataSet rows;
  const std::string html = TCashflowReportDM::GetCashflowReportForDCF(*unit, "", &rows);
  // The count is that of the unit's periods, with the exit still among them, plus the TOTAL row.
  EXPECT_EQ(rows.RecordCount(), unit->NumberOfCFPeriods() + 1);
  EXPECT_NE(html.find(std::string(kEscapedName) + "</h4>"), std::string::npos) << html.substr(0, 200);
  EXPECT_EQ(html.find(kRawName), std::string::npos);
}

TEST_F(ValuedEstate, DetailedDCFCashflowDropsTheExitColumn) {
  const std::string html = Page(Record, 86);
  const int periods = Record->NumberOfCFPeriods();
  // With 41 periods there is one heading for the names, 40 for the periods without the exit, and
  // one for the total: 42, or periods + 1.
  EXPECT_EQ(Count(html, "<th"), static_cast<size_t>(periods + 1)) << "name, periods but the exit, total";
  EXPECT_NE(html.find("align=\"left\"><B>Net Income</B></td>"), std::string::npos);
  // Each row's Total is the sum of the periods shown.
  const size_t netIncome = html.find("<B>Net Income</B>");
  ASSERT_NE(netIncome, std::string::npos);
  std::vector<double> cells;
  // The text starts inside the label cell, after its opening tag, so the first cell found below is
  // the first figure and not the label.
  const std::string row = html.substr(netIncome, html.find("</tr>", netIncome) - netIncome);
  for (size_t at = row.find("<td", 1); at != std::string::npos; at = row.find("<td", at + 1)) {
    std::string text = row.substr(row.find('>', at) + 1);
    text = text.substr(0, text.find("</td>"));
    // Bold tags and thousands separators have to go before the conversion, since stod would stop
    // at a comma and read 1,234 as 1.
    for (const char* tag : {"<B>", "</B>", ","}) text = StringReplace(text, tag, "", true, false);
    // The sign is noted before the brackets are removed. "<B>(1,234)</B>" becomes "(1234)", is
    // marked negative, then loses its brackets and ends as -1234.
    const bool negative = text.find('(') != std::string::npos;
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '(' || c == ')'; }),
               text.end());
    // A dash or a blank cell stands for nothing and counts as 0; stod would throw on either.
    cells.push_back(text == "-" || text == "&nbsp;" ? 0.0 : (negative ? -1 : 1) * std::stod(text));
  }
  // One cell for each period but the exit, and one for the Total, which together make periods.
  ASSERT_EQ(cells.size(), static_cast<size_t>(periods)) << row;
  // Leaves out the last cell, which is the Total being checked.
  const double sum = std::accumulate(cells.begin(), cells.end() - 1, 0.0);
  EXPECT_NE(cells.back(), 0.0) << "the Total column is filled";
  // The shown figures are rounded one by one, so the tolerance grows with the number of periods.
  EXPECT_NEAR(cells.back(), sum, periods * 1.0) << row;
  EXPECT_NE(html.find(kEscapedName), std::string::npos);
  EXPECT_FALSE(Reports.ExcelExportAvailable()) << "the detailed layout fills no export rows";
  // The same manager then makes the other cashflow layout, showing that export becomes available
  // again and is not lost after the detailed page.
  Page(Record, 80);
  EXPECT_TRUE(Reports.ExcelExportAvailable());
}

TEST_F(ValuedEstate, MarkupInANameShowsLiterallyInEveryReport) {
  TORUCFDataRecord* unit = Record->GetCFDataRecordForObject(Estate->GetTenancy(3));
  // Pairs each page code with the kind of object it reports on: the estate's record, the unit's
  // record or the estate itself.
  const std::pair<TORUSaveableObject*, int> pages[] = {{Record, ReportCode::ValuationSummary},
                                                       {Record, 80},
                                                       {unit, 81},
                                                       {Record, 86},
                                                       {Estate, ReportCode::SettingsDCF}};
  for (const auto& [object, code] : pages) {
    const std::string html = Page(object, code);
    // An empty page holds no raw name either, so it has to be ruled out before the search means
    // anything.
    EXPECT_FALSE(html.empty()) << code;
    EXPECT_EQ(html.find(kRawName), std::string::npos) << code;
  }
}

TEST_F(ValuedEstate, DCFAnalysisTotalIsTheUnitsNPVAndResidual) {
  TClientDataSet rows;
  TValuationAnalysisReport::GetDataSetForDCFValuation(*Record, rows);
  // One row for each unit and one for TOTAL, with one more when the estate is leasehold.
  ASSERT_EQ(rows.RecordCount(), Record->NumberOfTenancies() + (Estate->IsLeasehold() ? 2 : 1));
  double units = 0;
  // Leaves the cursor on the total row for the checks below. The label here is "TOTAL" without the
  // colon the cashflow and the schedule use, so the loops cannot be swapped.
  for (rows.First(); rows.FieldByName("UnitName").AsString() != "TOTAL"; rows.Next())
    units += rows.FieldByName("Total").AsFloat();
  EXPECT_NEAR(rows.FieldByName("Total").AsFloat(), units, 0.01)
      << "each unit's value is its NPV and residual";
  EXPECT_TRUE(rows.FieldByName("ExitValue").IsNull());
  const std::string html = Page(Record, ReportCode::ValuationAnalysisDCF);
  EXPECT_NE(html.find("<h4>Valuation Analysis</h4>"), std::string::npos);
  EXPECT_NE(html.find(kEscapedName), std::string::npos);
  // Comparing lengths is enough to show that both codes lead to the same layout, though it does
  // not compare the text itself.
  EXPECT_EQ(Page(Record, ReportCode::ExitValuationIRR).size(),
            Page(Record, ReportCode::ExitValuationDCF).size())
      << "one exit report whatever the code";
}

TEST_F(ValuedEstate, TraditionalAnalysisAddsUpToTheTraditionalValue) {
  // The estate is switched to the traditional method and valued again. From here the test uses the
  // new record, as the fixture's Record still belongs to the DCF valuation.
  Estate->SetValuationType(vtTrad);
  TORUScenario* trad = Estate->GetTradScenarioFromObjectsYields();
  ASSERT_NE(trad, nullptr);
  auto* record = dynamic_cast<TORUEstateCFDataRecord*>(trad->MainCFDataRecord());
  ASSERT_NE(record, nullptr);
  TClientDataSet rows;
  TValuationAnalysisReport::GetDataSetForTradValuation(*record, rows);
  rows.Last();
  EXPECT_EQ(rows.FieldByName("Unit").AsString(), "TOTAL");
  EXPECT_NEAR(rows.FieldByName("Total").AsFloat(), record->GetTraditionalValueWithoutPurchaseCosts(), 1.0);
  const std::string html = Page(record, ReportCode::ValuationAnalysisTrad);
  EXPECT_NE(html.find(">Perp</td>"), std::string::npos) << "reversions to perpetuity";
  EXPECT_NE(html.find(">Adj Rate</th>"), std::string::npos) << "quarterly periods keep the adjusted rate";
  EXPECT_EQ(html.find("Leasehold valuation basis") != std::string::npos, Estate->IsLeasehold());
  EXPECT_NE(html.find("<B>TOTAL</B>"), std::string::npos);
}

TEST_F(ValuedEstate, UnitSummaryOfADCFUnitListsItsEvents) {
  const std::string html = Page(Estate->GetTenancy(3), ReportCode::UnitSummary);
  EXPECT_EQ(html.rfind("<h4>Tenancy/Unit Analysis - ", 0), 0u);
  EXPECT_NE(html.find(std::string(kEscapedName) + "</h4>"), std::string::npos);
  EXPECT_NE(html.find("<p><b>Events within the valuation period:</b><p>"), std::string::npos);
  EXPECT_EQ(html.find("Valuation Analysis"), std::string::npos) << "the traditional analysis is for vtTrad";
  const std::string areas = Page(Estate, ReportCode::AreasSchedule);
  // The marker is expected once for each unit, so counting it shows that no unit is dropped or
  // repeated.
  EXPECT_EQ(Count(areas, "<br>Rent: "), static_cast<size_t>(Estate->GetNumberOfTenancies()));
  EXPECT_EQ(areas.find(kRawName), std::string::npos);
}

TEST_F(ValuedEstate, IRRCashflowEndsWithTheSaleAndNoTotal) {
  // The reset comes before the prices, so the prices set next are what CompleteIRRValues works
  // from. Buying and selling at the same rounded value gives the calculation both ends it needs.
  Estate->ResetIRR();
  Estate->SetPurchasePrice(std::round(Record->DCFValueWithPurchaseCosts()));
  Estate->SalePrice = std::round(Record->DCFValueWithPurchaseCosts());
  TORUIRRScenario* irr = Estate->CompleteIRRValues();
  ASSERT_NE(irr, nullptr);
  TORUCFDataRecord& record = *irr->MainCFDataRecord();
  TClientDataSet rows;
  TCashflowReportDM::GetCashflowReportForIRR(record, "", &rows);
  // The row count equals the number of periods, so there is no TOTAL row and the last row is the
  // sale.
  EXPECT_EQ(rows.RecordCount(), record.NumberOfCFPeriods());
  rows.First();
  EXPECT_FALSE(rows.FieldByName("RunningYield").IsNull()) << "yields on the purchase price with costs";
  rows.Last();
  EXPECT_EQ(rows.FieldByName("Period").AsString(), "Sale");
  EXPECT_TRUE(rows.FieldByName("RunningYield").IsNull());
  EXPECT_TRUE(rows.FieldByName("Equity").IsNull());

  TClientDataSet withoutSale;
  // The last argument leaves out the sale row, so 41 periods would give 40 rows.
  TCashflowReportDM::GetDataSetForCashflow(record, withoutSale, true);
  EXPECT_EQ(withoutSale.RecordCount(), record.NumberOfCFPeriods() - 1);
  withoutSale.First();
  EXPECT_TRUE(withoutSale.FieldByName("RunningYield").IsNull()) << "no basis scenario, no yields";

  const std::string summary = Page(irr, ReportCode::ValuationSummaryLayout1);
  // The price is formatted as the page does it and looked for between the cell's brackets, so it
  // must be the whole content and not part of a longer number.
  EXPECT_NE(summary.find(">" + FloatToStrF(irr->PurchPrice, TFloatFormat::ffCurrency, 15, 0) + "<"),
            std::string::npos);
  EXPECT_EQ(summary.find("(Geared)"), std::string::npos) << "no loans: the IRRs agree";
}

TEST(PortfolioSummary, OneRowPerEstateAndABoldPortfolioTotal) {
  // This test has no fixture, so it makes its own world, before the portfolio is generated.
  kestro_test::TGeneratedWorld world;
  TReportCustomiser::DeleteAllSettingsFiles();
  auto manager = kestro_test::GeneratePortfolio(45);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->SetValuationType(vtDCF);
  TORUScenario* scenario = portfolio->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  auto* record = dynamic_cast<TORUPortfolioCFDataRecord*>(scenario->MainCFDataRecord());
  ASSERT_NE(record, nullptr);
  TValuationSummaryReportDM module;
  module.FillPortfolioSummary(*record);
  auto& rows = module.cdPortfolioDCFSummary;
  ASSERT_EQ(rows.RecordCount(), record->NumberOfEstates() + 1);
  // The cursor moves in step with the index, which relies on the fill leaving it on the first row.
  // After the last estate it stands on the portfolio's total row, where the checks below the loop
  // read.
  for (int i = 0; i < record->NumberOfEstates(); ++i, rows.Next()) {
    const TORUEstateCFDataRecord& estate = *record->Estate(i);
    EXPECT_EQ(rows.FieldByName("PropertyName").AsString(), estate.ORUObject()->DisplayName());
    EXPECT_NEAR(rows.FieldByName("TotalWithoutCosts").AsFloat(), estate.DCFValueWithoutPurchaseCosts(), 1e-4);
    // The costs are what separates the two values, so a value of 1,000 before costs and 940 after
    // them must show 60.
    EXPECT_NEAR(rows.FieldByName("PurchaseCostsAmount").AsFloat(),
                estate.DCFValueWithoutPurchaseCosts() - estate.DCFValueWithPurchaseCosts(), 1e-3);
  }
  EXPECT_EQ(rows.FieldByName("PropertyName").AsString(), portfolio->DisplayName());
  EXPECT_EQ(rows.FieldByName("Units").AsInteger(), portfolio->GetNumberOfTenancies());
  EXPECT_TRUE(rows.FieldByName("PurchaseCostsAmount").IsNull());

  THTMLReportManagerDM reports;
  const std::string html = reports.GetHTMLReport(record, ReportCode::PortfolioSummaryDCF, false);
  // One table row for each estate, one for the headings and one for the total.
  EXPECT_EQ(Count(html, "<tr>"), static_cast<size_t>(record->NumberOfEstates() + 2));
  // Searching from the last row on shows that the bold name is in the total row and not somewhere
  // above it.
  const size_t last = html.rfind("<tr>");
  EXPECT_NE(html.find("align=\"left\"><B>" + portfolio->DisplayName() + "</B></td>", last), std::string::npos)
      << html.substr(last);
  EXPECT_NE(html.find(" align=\"left\">Property</th>"), std::string::npos);
  EXPECT_NE(html.find(">Rent psf</th>"), std::string::npos);
}

}  // namespace
