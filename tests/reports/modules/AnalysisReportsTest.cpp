// The chart reports, the pictures the report pages embed (drawn by a
// recording painter here), the tenancy report's accommodation tables and the
// running-yield profile figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/schedule/dmKestroAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/modules/RunningYieldProfile.h"
#include "reports/charts/dmAnalysis.h"
#include "platform/SysUtils.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpAnalysis.h"
#include "reports/modules/dmrpIncomeAnalysis.h"
#include "reports/modules/dmrpTenancy.h"
#include "reports/modules/dmrpValuationSummary.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/reports/modules/CountIn.h"

namespace {

// Writes a small file for every picture asked for and notes what was asked.
struct TRecordingPainter : TReportChartPainter {
  // One drawing request. Type is -1 for the kinds that have no analysis type, so a test comparing
  // it with a chart number can't match them by accident.
  struct TCall {
    std::string Kind;
    int Type, Height, Width;
    std::string File;
  };
  std::vector<TCall> Calls;
  // Serves all the overrides. The temporary stream closes at the end of its statement, so the file
  // is complete on disk before the report gets true back, and tests can check that it exists.
  bool Note(const char* AKind, int AType, int AHeight, int AWidth, const std::string& AFile) {
    Calls.push_back({AKind, AType, AHeight, AWidth, AFile});
    std::ofstream(AFile) << "picture";
    return true;
  }
  // The holding is ignored, and the type is stored as an int so that the case table can state
  // plain numbers.
  bool AnalysisChart(TORUHoldingObject&, TAnalysisType AType, const std::string& AFile, int AHeight,
                     int AWidth) override {
    return Note("analysis", static_cast<int>(AType), AHeight, AWidth, AFile);
  }
  bool CashflowChart(const TORUCFDataRecord&, const std::string& AFile, int AHeight, int AWidth) override {
    return Note("cashflow", -1, AHeight, AWidth, AFile);
  }
  bool TraditionalTenancyChart(TORUTenancy&, const std::string& AFile, int AHeight, int AWidth) override {
    return Note("slices", -1, AHeight, AWidth, AFile);
  }
  bool TenancyAnalysisChart(TORUCashFlowObject&, const std::string& AFile, int AHeight, int AWidth) override {
    return Note("rent", -1, AHeight, AWidth, AFile);
  }
};

// Gives each test a 20-unit estate already valued by DCF and a painter that records the requests.
// Tests read Painter->Calls from index 0, which works because every test gets a new fixture and so
// an empty list.
class ChartReports : public ::testing::Test {
 protected:
  void SetUp() override {
    // Column preferences are kept in files, so any left by an earlier run would change the tables
    // these tests count and search.
    TReportCustomiser::DeleteAllSettingsFiles();
    SetReportChartPainter(Painter);
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    // The name is made of characters HTML must escape. If a page writes it raw, the search for the
    // unescaped text finds it.
    Estate->GetTenancy(3)->TenantName = "<b>&\"";
    Estate->SetValuationType(vtDCF);
    // Valuing comes last, after the type is set, because several tests read LastDCFScenario and
    // LastDCFValue without valuing again.
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr);
  }
  // The painter is set globally, not per report, so without this call later tests in the same
  // program would still draw through this one.
  void TearDown() override { SetReportChartPainter(nullptr); }
  std::shared_ptr<TRecordingPainter> Painter = std::make_shared<TRecordingPainter>();
  // Members are destroyed in reverse order, so World outlives Manager. Estate is a plain pointer
  // got through Manager and isn't deleted here.
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
};

// Code is what the report manager is asked for. ChartType is what the painter should then receive,
// and it also appears in the picture's file name.
struct TChartReportCase {
  const char* Name;
  int Code;
  int ChartType;
  const char* Title;
  const char* TableCaption;  // "" when the report has no table
};

class ChartReportCodes : public ChartReports, public ::testing::WithParamInterface<TChartReportCase> {};

TEST_P(ChartReportCodes, TitlePictureAndTopTen) {
  const TChartReportCase& c = GetParam();
  const std::string html = THTMLReportManagerDM().GetHTMLReport(Estate, c.Code, false);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test. The other rfind checks work the same way.
  EXPECT_EQ(html.rfind(std::string("<h4>") + c.Title + " - " + Estate->ShortName() + "</h4>", 0), 0u) << html;
  // This has to be an ASSERT: front() on an empty list is undefined.
  ASSERT_EQ(Painter->Calls.size(), 1u);
  const auto& call = Painter->Calls.front();
  EXPECT_EQ(call.Type, c.ChartType);
  EXPECT_EQ(call.Width, 600);
  EXPECT_EQ(call.Height, 600);
  const std::string name = std::filesystem::path(call.File).filename().string();
  // For the tenant rent case the prefix is ChartE0_0_, and for the weighted remainders
  // ChartE0_12_. The rest of the name is left open because it differs between pages.
  EXPECT_EQ(name.rfind("ChartE0_" + std::to_string(c.ChartType) + "_", 0), 0u) << name;
  EXPECT_NE(html.find("<IMG SRC=\"" + call.File + "\" BORDER=0>"), std::string::npos);
  // An empty caption stands for a page with a picture alone, so that branch demands that no table
  // is there.
  if (*c.TableCaption) {
    EXPECT_NE(html.find(c.TableCaption), std::string::npos);
    // The estate has 20 units, so a table that failed to stop at ten would give 21 rows here.
    EXPECT_EQ(Count(html, "<tr>"), 11u) << "the title row and the top ten";
    EXPECT_NE(html.find(">1.</td>"), std::string::npos);
    EXPECT_NE(html.find(">10.</td>"), std::string::npos);
  } else {
    EXPECT_EQ(html.find("<table"), std::string::npos);
  }
}

// The function at the end names each test after its Name field, which must therefore be unique and
// hold only letters and digits. Titles are compared with the page text as it stands, so the
// apostrophe in one of them is written as its HTML entity.
INSTANTIATE_TEST_SUITE_P(
    Codes, ChartReportCodes,
    ::testing::Values(
        TChartReportCase{"TenantRent", 140, 0, "Tenant Rent", "<p><b>Top Units by Rent</b></p>"},
        TChartReportCase{"CovenantRent", 142, 3, "Rent by Covenant", ""},
        TChartReportCase{"OverTime", 144, 5, "Lease Expiries over time", ""},
        TChartReportCase{"AsPercentage", 145, 6, "Lease Expiries as percentage of today&#39;s rent", ""},
        TChartReportCase{"ByYearsRemaining", 146, 7, "Lease Expiries", ""},
        TChartReportCase{"TenantArea", 147, 2, "Tenant Area", "<p><b>Top Units by Area</b></p>"},
        TChartReportCase{"TopERVpsu", 149, 9, "Top Units by ERV psu", "<p><b>Top Units by ERV psu</b></p>"},
        TChartReportCase{"WeightedRemainders", 150, 12, "Lease Length Remaining Weighted by Rent %",
                         "<p><b>Top Units by Weighted Remainder</b></p>"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ChartReports, TopTenIsRankedByTheFieldAndNamesShowLiterally) {
  // The first page is made for its picture alone. With the second it gives two recorded calls,
  // whose file names are compared at the end.
  TAnalysisReportsDM::GetTenantRentReport(*Estate);
  const std::string html = TAnalysisReportsDM::GetTenantRentReport(*Estate);
  EXPECT_EQ(html.find("<b>&\""), std::string::npos);
  // The expected ranking is worked out from the analysis rows rather than from the page. The
  // fields have to be defined before CreateDataSet, and the data set created before the rows are
  // built into it.
  TClientDataSet rows;
  TdmdKestroAnalysis::DefineAnalysisFields(rows);
  rows.CreateDataSet();
  TdmdKestroAnalysis().BuildTenancyAnalysis(*Estate, rows);
  std::vector<double> rents;
  for (const TAnalysisRow& row : TdmdKestroAnalysis::ReadRows(rows)) rents.push_back(row.Rent);
  // Sorting through reverse iterators leaves the vector in descending order, so rents[0] is the
  // highest.
  std::sort(rents.rbegin(), rents.rend());
  // The mask has to give the same text as the table's cell: a rent of 12500 is searched for as
  // 12,500.
  const std::string first = FormatFloat("###,###;(###,###); -", rents[0]);
  const size_t rank1 = html.find(">1.</td>");
  ASSERT_NE(rank1, std::string::npos);
  EXPECT_NE(html.find(">" + first + "</td>", rank1), std::string::npos) << "the highest rent ranks first";
  // Finding the rent after rank 1 isn't enough, since it could stand in a later row. It must also
  // come before the cell of rank 2.
  EXPECT_LT(html.find(">" + first + "</td>", rank1), html.find(">2.</td>"));
  EXPECT_NE(Painter->Calls[0].File, Painter->Calls[1].File) << "every page its own picture";
}

// The file name starts with P0 where an estate's starts with E0, followed by chart type 4 for ERV
// by covenant.
TEST_F(ChartReports, APortfolioPictureIsNamedForThePortfolio) {
  TORUPortfolio* portfolio = Manager->GetPortfolio(0);
  TAnalysisReportsDM::GetCovenantERVReport(*portfolio);
  ASSERT_EQ(Painter->Calls.size(), 1u);
  EXPECT_EQ(std::filesystem::path(Painter->Calls[0].File).filename().string().rfind("ChartP0_4_", 0), 0u);
}

TEST_F(ChartReports, WithoutAPainterThePageHasNoPicture) {
  // Undoes the painter from SetUp. The page must then drop the image tag altogether but keep its
  // table, whose caption is checked below.
  SetReportChartPainter(nullptr);
  const std::string html = TAnalysisReportsDM::GetTopUnitsByRentPSU(*Estate);
  EXPECT_EQ(html.find("<IMG"), std::string::npos);
  EXPECT_NE(html.find("<p><b>Top Units by Rent psu</b></p>"), std::string::npos);
}

TEST_F(ChartReports, RunningYieldSummaryEmbedsTheSimpleChartWithoutLoans) {
  const std::string html = THTMLReportManagerDM().GetHTMLReport(Estate, ReportCode::RunningYieldDCF, false);
  ASSERT_EQ(Painter->Calls.size(), 1u);
  // No loan is added to the estate, so the simple chart is expected, at 500 by 400 instead of the
  // 600 by 600 of the chart pages.
  EXPECT_EQ(Painter->Calls[0].Type, static_cast<int>(TAnalysisType::atRunningYieldSimple));
  EXPECT_EQ(Painter->Calls[0].Width, 500);
  EXPECT_EQ(Painter->Calls[0].Height, 400);
  EXPECT_NE(html.find("<CENTER>\n<IMG SRC=\"" + Painter->Calls[0].File + "\" BORDER=0>\n</CENTER>"),
            std::string::npos);
}

TEST_F(ChartReports, IncomeAnalysisChartsAreTenantsExpiriesAndCover) {
  const std::string html = TIncomeAnalysisReportDM::GetIncomeAnalysisReport2(*Estate);
  ASSERT_EQ(Painter->Calls.size(), 3u);
  // The arrays follow the order in which the report asks for its pictures: type 0 at 420 wide,
  // type 7 at 588 and type 6 at 420. Reordering the pictures in the report means reordering both
  // arrays.
  const int types[] = {0, 7, 6}, widths[] = {420, 588, 420};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Painter->Calls[i].Type, types[i]);
    EXPECT_EQ(Painter->Calls[i].Width, widths[i]);
    EXPECT_EQ(Painter->Calls[i].Height, 320);
    EXPECT_NE(
        html.find("<TR><TD ALIGN=CENTER><IMG SRC=\"" + Painter->Calls[i].File + "\" BORDER=0></TD></TR>"),
        std::string::npos);
  }
}

TEST_F(ChartReports, CashflowAndTenancyPagesCarryTheirPictures) {
  THTMLReportManagerDM manager;
  TORUTenancy* tenancy = Estate->GetTenancy(0);
  std::string html = manager.GetHTMLReport(tenancy, ReportCode::UnitSummary, false);
  ASSERT_EQ(Painter->Calls.size(), 1u);
  // The expected kind is read from the tenancy's own valuation type, so the check doesn't depend
  // on the estate's DCF setting reaching the unit.
  EXPECT_EQ(Painter->Calls[0].Kind, tenancy->ValuationType() == vtTrad ? "slices" : "rent");
  EXPECT_EQ(Painter->Calls[0].Width, 600);
  EXPECT_EQ(Painter->Calls[0].Height, 240);
  EXPECT_NE(html.find(Painter->Calls[0].File), std::string::npos);
  // The painter keeps the unit page's call, so the cashflow picture is the second entry. The
  // record comes from the scenario valued in SetUp.
  html = manager.GetHTMLReport(Estate->LastDCFScenario()->MainCFDataRecord(), 80, false);
  ASSERT_EQ(Painter->Calls.size(), 2u);
  EXPECT_EQ(Painter->Calls[1].Kind, "cashflow");
  EXPECT_EQ(Painter->Calls[1].Width, 600);
  EXPECT_EQ(Painter->Calls[1].Height, 350);
  // This page writes its image tag without the border attribute, unlike the chart pages.
  EXPECT_NE(html.find("<IMG SRC=\"" + Painter->Calls[1].File + "\">"), std::string::npos);
}

TEST_F(ChartReports, SecondIRRSummaryEndsWithTheMajorTenantsPicture) {
  // The DCF summary runs first, while the call list is still empty, to show that this layout draws
  // nothing.
  EXPECT_EQ(TValuationSummaryReportDM::GetDCFValuationSummary(*Estate->LastDCFScenario()->MainCFDataRecord(),
                                                              nullptr)
                .find("<IMG"),
            std::string::npos);
  EXPECT_TRUE(Painter->Calls.empty()) << "only the second IRR layout draws the tenants";
  // The DCF value is read before ResetIRR. Rounded to a whole unit, it serves as both the purchase
  // and the sale price, and the two must be in place before CompleteIRRValues works out the
  // scenario.
  const double price = std::round(Estate->LastDCFValue);
  Estate->ResetIRR();
  Estate->SetPurchasePrice(price);
  Estate->SalePrice = price;
  TORUIRRScenario* irr = Estate->CompleteIRRValues();
  ASSERT_NE(irr, nullptr);
  const std::string html = TValuationSummaryReportDM::GetIRRValuationSummary2(*irr);
  ASSERT_EQ(Painter->Calls.size(), 1u);
  const auto& call = Painter->Calls.front();
  EXPECT_EQ(call.Type, static_cast<int>(TAnalysisType::atTenantRent));
  EXPECT_EQ(call.Width, 400);
  EXPECT_EQ(call.Height, 300);
  // The report is given an IRR scenario and not an estate, and the name starts with Rn0 instead of
  // E0.
  EXPECT_EQ(std::filesystem::path(call.File).filename().string().rfind("ChartRn0_", 0), 0u) << call.File;
  EXPECT_NE(html.find("</table>\n<IMG SRC=\"" + call.File + "\" BORDER=0>"), std::string::npos) << html;
}

TEST_F(ChartReports, PicturesGoWithTheManager) {
  // Declared outside the block because the path is still needed once the manager is gone. The file
  // exists while the manager lives, so a page has to be read or copied before then.
  std::string file;
  {
    THTMLReportManagerDM manager;
    manager.GetHTMLReport(Estate->GetTenancy(1), ReportCode::UnitSummary, false);
    // at() throws when no picture was drawn, which fails the test cleanly where [] would read past
    // the end.
    file = Painter->Calls.at(0).File;
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The accommodation tables of the unit analysis.
class TenancyAccommodation : public ChartReports {
 protected:
  // Five standard zones of 20 units at a zone A rate of 100, two ancillary
  // areas and two adjustments.
  void FillAccommodation(TORUTenancy& ATenancy, bool AZoned) {
    // The tenancy is loaded into the module's data sets, edited there and written back by
    // ConvertFromCDS at the end.
    TAccommodationDM dm;
    dm.ConvertToCDS(&ATenancy);
    if (AZoned) {
      dm.SetAccommodationType(accZoned);
      dm.Execute(TAccommodationAction::anInsertStandardZones);
      // The standard zones must have been inserted first, since this loop only fills in the area
      // of rows that exist. Each row needs Edit before the change and Post after it.
      for (dm.cdAccZones.First(); !dm.cdAccZones.Eof(); dm.cdAccZones.Next()) {
        dm.cdAccZones.Edit();
        dm.cdAccZones.FieldByName("ZoneArea").SetAsFloat(20);
        dm.cdAccZones.Post();
      }
      dm.SetZoneARate(Currency::FromInt(100));
    } else {
      dm.SetAccommodationType(accGeneric);
    }
    // Both rows are called Store and differ only in area. Two rows are needed for the report to
    // add a total.
    for (const double area : {500.0, 100.0}) {
      dm.cdAccAncillary.Append();
      dm.cdAccAncillary.FieldByName("AncillaryName").SetAsString("Store");
      dm.cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(area);
      dm.cdAccAncillary.FieldByName("AncillaryRate").SetAsFloat(10);
      dm.cdAccAncillary.FieldByName("ERVWeighting").SetAsFloat(50);
      dm.cdAccAncillary.Post();
    }
    // The codes show in the report as Ancillary for A and Overall for O. AddAdjustment leaves its
    // new row open, so the code can be set without Edit, and Post stores it.
    for (const char* code : {"A", "O"}) {
      dm.AddAdjustment(-5);
      dm.cdAdjustments.FieldByName("AppliesTo").SetAsString(code);
      dm.cdAdjustments.Post();
    }
    dm.ConvertFromCDS();
  }
};

TEST_F(TenancyAccommodation, ZonedUnitShowsZonesInTermsOfZoneAWithTheirTotal) {
  TORUTenancy& tenancy = *Estate->GetTenancy(0);
  FillAccommodation(tenancy, true);
  const std::string html = TTenancyReportDM::GetTenancyReport(tenancy, "");
  EXPECT_NE(html.find("Zone A Rate: <b>"), std::string::npos) << html;
  EXPECT_NE(html.find("100.00</b>"), std::string::npos) << "the rate with 2 decimals";
  // The later searches start from this position, so the same text higher up the page can't satisfy
  // them. The width belongs to the check: 60% here, 80% in the areas report.
  const size_t ground = html.find("<p>Ground Floor</p><table width=60%");
  ASSERT_NE(ground, std::string::npos) << "the tag's width";
  EXPECT_NE(html.find(">A/16</td>", ground), std::string::npos);
  EXPECT_NE(html.find("<b>TOTAL</b>", ground), std::string::npos) << "the total row in bold";
  // Five zones of 20 count as 20 + 10 + 5 + 2.5 + 1.25 = 38.75 in terms of zone A, against 100 of
  // actual area.
  EXPECT_NE(html.find("<b>38.75</b>", ground), std::string::npos) << "20 x (1 + 1/2 + 1/4 + 1/8 + 1/16)";
  EXPECT_NE(html.find("<p>Ancillary Area</p><table width=60%"), std::string::npos);
  EXPECT_NE(html.find("<b>TOTAL</b>", html.find("<p>Ancillary Area</p>")), std::string::npos)
      << "two areas and their total make three rows";
  EXPECT_NE(html.find(">Ancillary</td>"), std::string::npos);
  EXPECT_NE(html.find(">Overall</td>"), std::string::npos);
}

// The areas report covers the whole estate, so the two absence checks also require that no other
// unit is zoned. Unit 5 isn't filled in, which leaves it without adjustments.
TEST_F(TenancyAccommodation, GenericUnitHasNoGroundFloorAndAnEmptyAdjustmentListNoTable) {
  TORUTenancy& tenancy = *Estate->GetTenancy(1);
  FillAccommodation(tenancy, false);
  const std::string areas = TTenancyReportDM::GetAreasReport(*Estate);
  EXPECT_EQ(areas.find("Ground Floor"), std::string::npos);
  EXPECT_EQ(areas.find("Zone A Rate"), std::string::npos);
  EXPECT_NE(areas.find("<table width=80%"), std::string::npos) << "the areas report's width";
  EXPECT_EQ(
      Count(TTenancyReportDM::GetTenancyReport(*Estate->GetTenancy(5), ""), "Adjustments and Allowances"),
      0u);
}

TEST(YieldProfile, WholeNumberYieldsGetPointsAndTheReadOutReadsAsTheList) {
  TClientDataSet events;
  events.AddField(TFieldType::ftString, "PKField", 15);
  events.AddField(TFieldType::ftDateTime, "EventDate");
  events.AddField(TFieldType::ftFloat, "RunningYield");
  events.AddField(TFieldType::ftFloat, "YieldOnEquity");
  events.CreateDataSet();
  // A yield gets a point when its whole part isn't zero: 6.25 and -1.5 do, 0.5 doesn't. On equity
  // exactly 1.0 does, while -0.99 is cut to 0 and doesn't. Each column is judged by itself, so B
  // is missing from one series and present in the other.
  const struct {
    const char* Key;
    double Yield, OnEquity;
  } rows[] = {{"A", 6.25, 0}, {"B", 0.5, 1.0}, {"C", -1.5, -0.99}};
  for (const auto& row : rows) {
    events.Append();
    events.FieldByName("PKField").SetAsString(row.Key);
    events.FieldByName("EventDate").SetAsDateTime(EncodeDate(2025, 3, 25));
    events.FieldByName("RunningYield").SetAsFloat(row.Yield);
    events.FieldByName("YieldOnEquity").SetAsFloat(row.OnEquity);
    events.Post();
  }
  const TYieldProfileSeries series = YieldProfileSeries(events);
  ASSERT_EQ(series.Simple.size(), 2u) << "0.5% is listed but has no point";
  EXPECT_EQ(series.Simple[0].Key, "A");
  EXPECT_EQ(series.Simple[1].Key, "C");
  ASSERT_EQ(series.Equity.size(), 1u);
  EXPECT_EQ(series.Equity[0].Key, "B");
  // The text has two spaces after the percentage, then a short month and a two-digit year.
  EXPECT_EQ(YieldPointCommentary(6.25, EncodeDate(2025, 3, 25), "Unit 3", "Rent Review"),
            "6.25%  Mar-25 - Unit 3 Rent Review");
}

TEST_F(ChartReports, ProfileKeepsEventsFromTheValuationDateToTheEndAndTargetsTheValue) {
  TClientDataSet events;
  LoadYieldProfileEvents(*Estate, events);
  const TORUGlobalValuationSettings& global = *Estate->GlobalValuationSettings();
  ASSERT_GT(events.RecordCount(), 1);
  double previous = 0;
  for (events.First(); !events.Eof(); events.Next()) {
    // Dates are compared as day numbers. floor drops the time of day, so an event at any hour of
    // the valuation date or of the end date is still inside the range.
    const double date = events.FieldByName("EventDate").AsFloat();
    EXPECT_GE(date, std::floor(global.ValuationDate()));
    EXPECT_LT(date, std::floor(global.EndDate()) + 1);
    EXPECT_GE(date, previous) << "in date order";
    previous = date;
  }
  const TYieldProfileBasis basis = YieldProfileBasis(*Estate);
  ASSERT_NE(basis.Scenario, nullptr);
  // The basis takes the value with purchase costs, while the target below has them taken off.
  EXPECT_DOUBLE_EQ(basis.Value, Estate->LastDCFScenario()->MainCFDataRecord()->DCFValueWithPurchaseCosts());
  // 8% against 80,000 asks for 1,000,000 less purchase costs
  const std::optional<double> target = TargetValueForYield(*Estate, 80000, 8);
  ASSERT_TRUE(target);
  EXPECT_NEAR(*target, Estate->ReduceByPurchaseCosts(1000000, false), 1e-6);
  EXPECT_LT(*target, 1000000) << "purchase costs come off";
  // A yield of 0 would mean dividing by zero, so the answer is an empty optional and not a number.
  EXPECT_FALSE(TargetValueForYield(*Estate, 80000, 0));
}

}  // namespace
