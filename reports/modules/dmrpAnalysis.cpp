/*
 * Produces the analysis chart pages, each a heading, a picture and, for some chart types, a
 * top-ten table. A report code picks one of the static report functions, which passes its chart
 * type and title to GetAReport. That builds a fresh module, fills its dataset, has the picture
 * made, stores what the page needs and renders the template. The template's tag handler reads
 * those stored members and calls Table, so they must be set before rendering starts.
 */
#include "reports/modules/dmrpAnalysis.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/charts/dmAnalysis.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/AnalysisChartBuild.h"

namespace {

// The top-ten table of a report: the field it ranks by and its caption.
struct TTableSpec {
  TAnalysisType Type;
  // Has to be a field of the analysis dataset, since Table builds its index on it.
  const char* SortField;
  const char* Caption;
};
// A chart type without an entry here, such as the covenant and lease-expiry ones, gets a page with
// no table.
constexpr TTableSpec kTables[] = {
    {TAnalysisType::atTenantRent, "Rent", "<p><b>Top Units by Rent</b></p>"},
    {TAnalysisType::atTenantERV, "ERV", "<p><b>Top Units by ERV</b></p>"},
    {TAnalysisType::atTenantArea, "Area", "<p><b>Top Units by Area</b></p>"},
    {TAnalysisType::atUnitsByRentpsu, "Rentpsu", "<p><b>Top Units by Rent psu</b></p>"},
    {TAnalysisType::atUnitsByERVpsu, "ERVpsu", "<p><b>Top Units by ERV psu</b></p>"},
    {TAnalysisType::atWeightedRemainders, "WeightedLeaseRemainder",
     "<p><b>Top Units by Weighted Remainder</b></p>"}};

// Both tables are attached to the same dataset, so its current index decides the row order of
// either one.
void SetUpTable(TDataSetTableProducer& ATable, TClientDataSet& AData, const char* AFirstTitle,
                std::initializer_list<const char*> AFields) {
  using enum THTMLAlign;
  ATable.SetDataSet(&AData);
  ATable.MaxRows = 10;
  ATable.Border = 0;
  ATable.CellSpacing = 2;
  ATable.CellPadding = 2;
  // This column has no field; the cell handler below writes its text.
  ATable.Columns.push_back({"", haDefault, AFirstTitle, haDefault, ""});
  for (const char* field : AFields) {
    // Names read from the left, figures line up on the right, and each title follows its column.
    // The empty caption lets the field's display label serve as the title.
    const THTMLAlign align =
        std::string(field) == "Unit" || std::string(field) == "Tenant" ? haLeft : haRight;
    ATable.Columns.push_back({field, align, "", align, ""});
  }
  ATable.OnFormatCell = [](TTableCell& ACell) {
    ShadeEvenRows(ACell);
    // Row 0 is the title row and keeps its caption; the first data row shows "1.". The number is
    // simply the row's position, so it is a rank only because Table sorts the dataset first.
    if (ACell.Row > 0 && ACell.Column == 0) ACell.Text = IntToStr(ACell.Row) + ".";
  };
}

}  // namespace

TAnalysisReportsDM::TAnalysisReportsDM() {
  // Fields have to exist before formats can be set on them. As they are defined and the dataset is
  // opened here, BuildAnalysisOfObject later skips both steps and only replaces the rows, leaving
  // these formats in place.
  TdmdKestroAnalysis::DefineAnalysisFields(cdEstateAnalysisByTenancy);
  auto& a = cdEstateAnalysisByTenancy;
  for (const char* name : {"Rent", "ERV"}) a.FieldByName(name).SetDisplayFormat(FigureFormat::Money);
  for (const char* name : {"RentPercentage", "ERVPercentage"})
    a.FieldByName(name).SetDisplayFormat("###,###.0;(£###,###.0); -");
  // The three sections serve positive, negative and zero values: 4.5 shows as "4.5 yrs", -4.5 as
  // "(4.5 yrs)" and 0 as "-".
  a.FieldByName("YearsRemaining").SetDisplayFormat("#.0 yrs;(#.0 yrs);-");
  a.FieldByName("WeightedLeaseRemainder").SetDisplayFormat("#.00;(#.00);-");
  a.CreateDataSet();
  SetUpTable(
      tbTableData, a, "Rank",
      {"Unit", "Tenant", "Rent", "Rentpsu", "ERVpsu", "ERV", "RentPercentage", "ERVPercentage", "Area"});
  SetUpTable(tbWeightedLeasesTable, a, "No.",
             {"Unit", "Tenant", "Rent", "RentPercentage", "YearsRemaining", "WeightedLeaseRemainder"});
  ppChart.HTMLDoc =
      "<h4><#ReportTitle> - <#ObjectName></h4>\n<hr width=200 align=left>\n<p>&nbsp;<p>\n\n<#Chart>\n<p>\n\n"
      "<#Table>\n";
  // Title and object name are plain text and are escaped; the picture element and the table are
  // already markup and go in as they are. The handler runs during ppChart.Content(), so the
  // sorting done by Table happens while the page is being rendered.
  ppChart.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "Chart")) text = ReportCharts::ImageElement(fChartFileName);
    if (SameText(tag, "ObjectName") && fHoldingObject) text = HTMLEscape(fHoldingObject->ShortName());
    if (SameText(tag, "ReportTitle")) text = HTMLEscape(fReportTitle);
    if (SameText(tag, "Table")) text = Table();
  };
}

TAnalysisReportsDM::~TAnalysisReportsDM() = default;

// Finds the entry for the current chart type, sorts the dataset by its field and renders the
// matching table; with no entry the result is empty.
std::string TAnalysisReportsDM::Table() {
  for (const TTableSpec& spec : kTables) {
    if (spec.Type != fReportIndex) continue;
    auto& a = cdEstateAnalysisByTenancy;
    // The name "Sort" is used for whichever field is wanted, so an index left from an earlier call
    // must go first, and the dataset has to stop using it before it can be deleted.
    if (a.IndexDefs().Find("Sort")) {
      a.SetIndexName("");
      a.DeleteIndex("Sort");
    }
    // Descending order puts the largest figures first, so the limit of 10 rows set in SetUpTable
    // yields the top ten.
    a.AddIndex("Sort", spec.SortField, {TIndexOption::ixDescending});
    a.SetIndexName("Sort");
    TDataSetTableProducer& table =
        spec.Type == TAnalysisType::atWeightedRemainders ? tbWeightedLeasesTable : tbTableData;
    // Set on each call because tbTableData serves five chart types with different captions.
    table.Header = spec.Caption;
    return table.Content();
  }
  return {};
}

std::string TAnalysisReportsDM::GetAReport(TORUHoldingObject& AHoldingObject, TAnalysisType AReportIndex,
                                           const std::string& ReportTitle) {
  // The module is local, so its rows, tables and handler last just long enough to render this
  // page. The build call below is made for the rows it leaves in the dataset: its chart is
  // dropped, which is why its type is fixed and not AReportIndex.
  TAnalysisReportsDM module;
  // the analysis rows the chart is drawn from; the picture when it can be drawn
  BuildAnalysisOfObject(AHoldingObject, TAnalysisType::atTenantRent, module.cdEstateAnalysisByTenancy, true);
  // The letter keeps an estate and a portfolio with the same index apart: index 3 gives "ChartE3_"
  // or "ChartP3_", followed by the number of the chart type.
  const std::string stem = std::string(dynamic_cast<TORUEstate*>(&AHoldingObject) ? "ChartE" : "ChartP") +
                           IntToStr(AHoldingObject.Index()) + "_" + IntToStr(static_cast<int>(AReportIndex));
  module.fChartFileName = ReportCharts::AnalysisChart(AHoldingObject, AReportIndex, stem, 600, 600);
  // These three members are what the tag handler and Table read, so they are set before Content is
  // called.
  module.fReportTitle = ReportTitle;
  module.fReportIndex = AReportIndex;
  module.fHoldingObject = &AHoldingObject;
  return module.ppChart.Content();
}

// This and the functions after it differ only in chart type and title. They share one signature so
// that AnalysisChartBody can hold them in an array.
std::string TAnalysisReportsDM::GetTenantRentReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atTenantRent, "Tenant Rent");
}
std::string TAnalysisReportsDM::GetTenantERVReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atTenantERV, "Tenant ERV");
}
std::string TAnalysisReportsDM::GetTenantAreaReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atTenantArea, "Tenant Area");
}
std::string TAnalysisReportsDM::GetCovenantRentReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atCovenantRent, "Rent by Covenant");
}
std::string TAnalysisReportsDM::GetCovenantERVReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atCovenantERV, "ERV by Covenant");
}
// The three lease-expiry reports show the expiries as amounts, as percentages and as a pie chart.
std::string TAnalysisReportsDM::GetLeaseExpiriesReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atRentCover, "Lease Expiries over time");
}
std::string TAnalysisReportsDM::GetLeaseExpiriesReportAsPercentage(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atRentCoverPercent,
                    "Lease Expiries as percentage of today's rent");
}
std::string TAnalysisReportsDM::GetLeaseExpiriesReportAsPieChart(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atLeaseExpiries, "Lease Expiries");
}
std::string TAnalysisReportsDM::GetTopUnitsByRentPSU(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atUnitsByRentpsu, "Top Units by Rent psu");
}
std::string TAnalysisReportsDM::GetTopUnitsByERVPSU(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atUnitsByERVpsu, "Top Units by ERV psu");
}
// The one report that uses tbWeightedLeasesTable, with the years remaining and the weighted
// remainder as columns.
std::string TAnalysisReportsDM::GetWeightedLeaseRemaindersReport(TORUHoldingObject& AHoldingObject) {
  return GetAReport(AHoldingObject, TAnalysisType::atWeightedRemainders,
                    "Lease Length Remaining Weighted by Rent %");
}

// The report kinds of this module: the analysis charts, 140 to 150 in the
// order of the table.
namespace {

std::string AnalysisChartBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int ACode) {
  using TReport = std::string (*)(TORUHoldingObject&);
  // The position in this array is the code less 140: code 147 takes entry 7, the area report. The
  // order therefore must follow the codes, not the order in which the functions are defined above.
  static constexpr TReport reports[] = {&TAnalysisReportsDM::GetTenantRentReport,
                                        &TAnalysisReportsDM::GetTenantERVReport,
                                        &TAnalysisReportsDM::GetCovenantRentReport,
                                        &TAnalysisReportsDM::GetCovenantERVReport,
                                        &TAnalysisReportsDM::GetLeaseExpiriesReport,
                                        &TAnalysisReportsDM::GetLeaseExpiriesReportAsPercentage,
                                        &TAnalysisReportsDM::GetLeaseExpiriesReportAsPieChart,
                                        &TAnalysisReportsDM::GetTenantAreaReport,
                                        &TAnalysisReportsDM::GetTopUnitsByRentPSU,
                                        &TAnalysisReportsDM::GetTopUnitsByERVPSU,
                                        &TAnalysisReportsDM::GetWeightedLeaseRemaindersReport};
  // 150 - 140 + 1 makes 11 entries. A missing or extra entry stops the build, but two swapped
  // entries would not.
  static_assert(std::size(reports) ==
                ReportCode::WeightedLeaseRemainders - ReportCode::AnalysisChartsFirst + 1);
  // ACode must lie between 140 and 150, the codes registered below. An object of another class
  // raises in the cast, before any report is built.
  return reports[ACode - ReportCode::AnalysisChartsFirst](
      ReportObjectAs<TORUHoldingObject>(AObject, "TORUHoldingObject"));
}

[[maybe_unused]] const bool kRegistered = ReportRegistry::Register(
    {140, 141, 142, 143, 144, 145, 146, 147, 148, 149, ReportCode::WeightedLeaseRemainders},
    &AnalysisChartBody);
// The registration spells the codes out as numbers, so this stops the build if either end of the
// range is changed in ReportCode alone.
static_assert(ReportCode::AnalysisChartsFirst == 140 && ReportCode::WeightedLeaseRemainders == 150);

}  // namespace
