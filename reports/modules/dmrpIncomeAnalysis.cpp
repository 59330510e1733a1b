/*
 * Builds two HTML pages for one estate, a table of income figures with the tenancy schedule
 * beneath it, and a page of charts. The registered body function takes the estate from a cash flow
 * record and picks the page by report code. For the data page, the estate's figures go into a
 * one-row summary dataset and its tenancies into a schedule dataset; the page producer then asks a
 * tag handler for the text of each placeholder. The handlers read the estate pointer and the
 * datasets of the same module object, so these must be filled before the page content is
 * requested.
 */
#include "reports/modules/dmrpIncomeAnalysis.h"

#include "common/ORULib.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpSchedule.h"

namespace {

constexpr const char* kAmountFormat = FigureFormat::Money;
constexpr const char* kPercentFormat = FigureFormat::Percent;

// Label and tag of each figure row on the data page. The tag must equal a field name of the
// summary dataset, because the tag handler finds the value by that name; an unmatched tag gets no
// text from it.
constexpr std::pair<const char*, const char*> kFigures[] = {
    {"Proportion of Income Subject to break", "IncomeSubjectToBreakPercentage"},
    {"Avg Lease Term To Expiry (Weighted)", "AverageLeaseTerm"},
    {"Avg Lease Term To Breaks (Weighted)", "AverageLeaseTermWithBreaks"},
    {"Avg Rent Passing", "AverageRentPassing"},
    {"Avg ERV", "AverageERV"},
    {"Amount of over-rent", "OverrentAmount"},
    {"Degree of over-rent/reversion", "OverrentPercentage"},
    {"Percentage Void", "PercentageVoid"},
    {"Gross Reversionary Potential", "GrossReversionaryPotential"}};

// The schedule's own formats where this page differs.
void ApplyScheduleFormats(TClientDataSet& AData) {
  // Fields are looked up with FindField and tested, so a schedule dataset without one of these
  // columns is skipped quietly instead of failing.
  for (const char* name : {"LeaseStart", "LeaseEnd", "RentStartDate"})
    if (TField* field = AData.FindField(name)) field->SetDisplayFormat("dd-mm-yyyy");
  for (const char* name : {"NextReview", "BreakClause"})
    if (TField* field = AData.FindField(name)) field->SetDisplayFormat("mmm-yy");
  // Formats with semicolons have sections for positive, negative and zero values. With the
  // ExcessPercentage format, 12.5 shows as 12.5%, -12.5 as (12.5%) and 0 as n/a.
  const std::pair<const char*, const char*> formats[] = {{"Area", "###.#"},
                                                         {"Rentpsf", FigureFormat::MoneyPerArea},
                                                         {"ERVpsf", FigureFormat::MoneyPerArea},
                                                         {"ExcessPercentage", "0.0%;(0.0%);n/a"},
                                                         {"CurrentRent", FigureFormat::Money},
                                                         {"ERVpa", FigureFormat::Money},
                                                         {"Excess", FigureFormat::Money},
                                                         {"UnexpiredTerm", "###.0;(###.0);-"}};
  for (const auto& [name, format] : formats)
    if (TField* field = AData.FindField(name)) field->SetDisplayFormat(format);
}

}  // namespace

TIncomeAnalysisReportDM::TIncomeAnalysisReportDM() {
  using enum TFieldType;
  auto& s = cdIncomeAnalysisSummary;
  s.AddField(ftString, "ID", 15);
  s.AddField(ftString, "PropertyName", 50);
  s.AddField(ftFloat, "IncomeSubjectToBreakPercentage").SetDisplayFormat(kPercentFormat);
  s.AddField(ftFloat, "AverageLeaseTerm").SetDisplayFormat("0.0 yrs");
  // The psf suffix here and on the next field is only a starting value; FillSummary replaces both
  // formats once it knows the units of the estate's portfolio.
  s.AddField(ftCurrency, "AverageRentPassing").SetDisplayFormat("###,##0.00 psf");
  s.AddField(ftCurrency, "AverageERV").SetDisplayFormat("###,##0.00 psf");
  s.AddField(ftCurrency, "OverrentAmount").SetDisplayFormat(kAmountFormat);
  s.AddField(ftFloat, "OverrentPercentage").SetDisplayFormat(kPercentFormat);
  s.AddField(ftCurrency, "GrossReversionaryPotential").SetDisplayFormat(kAmountFormat);
  s.AddField(ftCurrency, "NetReversionaryPotential").SetDisplayFormat(kAmountFormat);
  s.AddField(ftFloat, "PercentageVoid").SetDisplayFormat(kPercentFormat);
  s.AddField(ftFloat, "AverageLeaseTermWithBreaks").SetDisplayFormat("0.0 yrs");
  s.CreateDataSet();

  using enum THTMLAlign;
  tbIncomeAnalysisSchedule.SetDataSet(&cdTenancySchedule);
  tbIncomeAnalysisSchedule.MaxRows = 1000;
  tbIncomeAnalysisSchedule.Border = 0;
  tbIncomeAnalysisSchedule.CellSpacing = 2;
  tbIncomeAnalysisSchedule.CellPadding = 2;
  const std::pair<const char*, const char*> columns[] = {
      {"UnitName", "Unit"},         {"Tenant", ""},           {"NextReview", "Review"},
      {"UnexpiredTerm", "Unexp'd"}, {"BreakClause", "Break"}, {"Area", ""},
      {"CurrentRent", "Rent"},      {"Rentpsf", "Rent psf"},  {"ERVpa", "ERV"},
      {"ERVpsf", "ERV psf"},        {"Excess", ""},           {"ExcessPercentage", "Excess %"}};
  for (const auto& [field, title] : columns) {
    // The names are compared as std::string because comparing the const char pointers would test
    // addresses, not text. The two text columns go left and the rest right, for heading and cells
    // alike.
    const THTMLAlign align =
        std::string(field) == "UnitName" || std::string(field) == "Tenant" ? haLeft : haRight;
    tbIncomeAnalysisSchedule.Columns.push_back({field, align, title, align, ""});
  }
  tbIncomeAnalysisSchedule.OnFormatCell = ShadeEvenRows;

  std::string page =
      "<h4>Income Analysis (Data)</h4>\n<hr width=200 align=left><p>\n<b><#PropertyName></b>\n<p>\nValuation "
      "Date: "
      "<#ValuationDate>\n<p>\n<TABLE WIDTH=50%>\n";
  // Writes one table row per figure with its tag as a placeholder, so a figure added to kFigures
  // appears here without further change, provided the summary dataset has the field.
  for (const auto& [label, tag] : kFigures)
    page += std::string("<TR><TD>") + label + "</TD><TD ALIGN=RIGHT><#" + tag + "></TD></TR>\n";
  page += "</TABLE>\n\n<p>\n<B>Analysis</b>\n<p>\n<#IncomeAnalysisSchedule>\n";
  ppIncomeAnalysis.HTMLDoc = page;
  // The handler captures this, so it is tied to this module object and its datasets. Names and
  // figures are escaped as plain text, while the schedule table is inserted as it stands because
  // it is already markup.
  ppIncomeAnalysis.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (!fEstate) return;
    if (SameText(tag, "PropertyName")) {
      text = HTMLEscape(fEstate->DisplayName());
    } else if (SameText(tag, "ValuationDate")) {
      // An estate without global valuation settings leaves the date text untouched.
      if (const TORUGlobalValuationSettings* global = fEstate->GlobalValuationSettings())
        text = FormatDateTime("dd-mmm-yyyy", global->ValuationDate());
    } else if (SameText(tag, "IncomeAnalysisSchedule")) {
      text = tbIncomeAnalysisSchedule.Content();
    } else if (const TField* field = cdIncomeAnalysisSummary.FindField(tag)) {
      // Reads the current record, which is the single row FillSummary posted, and uses the field's
      // display text, so the formats set on the fields decide how the figure looks.
      text = HTMLEscape(field->DisplayText());
    }
  };
  // A row per picture drawn; a chart that could not be drawn leaves its row out.
  pp3ChartSummary.HTMLDoc =
      "<h4>Income Analysis (Charts)</h4>\n<hr width=200 align=left><p>\n<TABLE WIDTH=100% "
      "ALIGN=CENTER>\n<#Chart1><#Chart4><#Chart3>\n</TABLE>\n";
  pp3ChartSummary.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    struct TChart {
      const char* Tag;
      TAnalysisType Type;
      int Width;
      const char* Name;
    };
    // The order of the pictures comes from the tags in the page text, not from this array; here a
    // tag only selects the chart type, width and file name.
    static constexpr TChart charts[] = {
        {"Chart1", TAnalysisType::atTenantRent, 420, "IncomeAnalysisChart1"},
        {"Chart4", TAnalysisType::atLeaseExpiries, 588, "IncomeAnalysisChart4"},
        {"Chart3", TAnalysisType::atRentCoverPercent, 420, "IncomeAnalysisChart3"}};
    for (const TChart& chart : charts)
      if (fEstate && SameText(tag, chart.Tag)) {
        // The estate's index leads the picture name, so estates with different indexes get
        // different names: index 3 gives 3IncomeAnalysisChart1.
        const std::string file = ReportCharts::AnalysisChart(
            *fEstate, chart.Type, IntToStr(fEstate->Index()) + chart.Name, 320, chart.Width);
        if (!file.empty()) text = "<TR><TD ALIGN=CENTER>" + ReportCharts::ImageElement(file) + "</TD></TR>\n";
      }
  };
}

TIncomeAnalysisReportDM::~TIncomeAnalysisReportDM() = default;

// Loads both datasets for one estate. The estate is kept by pointer and not owned, so it must
// outlive the making of the page.
void TIncomeAnalysisReportDM::FillSummary(TORUEstate& AEstate) {
  fEstate = &AEstate;
  TScheduleReportDM::GetDataSetForSchedule(AEstate, cdTenancySchedule, false);
  // Runs after the schedule is filled, since it works on the fields the dataset then has.
  ApplyScheduleFormats(cdTenancySchedule);
  auto& s = cdIncomeAnalysisSummary;
  // Clearing first keeps the summary at one row if the method is called again on the same module.
  s.EmptyDataSet();
  s.Append();
  auto set = [&s](const char* name, double value) { s.FieldByName(name).SetAsFloat(value); };
  s.FieldByName("ID").SetAsString(MakeUniqueID(4));
  set("AverageERV", AEstate.AverageERVPSU());
  set("AverageRentPassing", AEstate.AverageRentPassingPSU());
  set("IncomeSubjectToBreakPercentage", AEstate.GetProportionOfIncomeSubjectToBreak() * 100);
  set("OverrentAmount", AEstate.OverrentedAmount());
  set("OverrentPercentage", AEstate.OverrentedAmountPercentage() * 100);
  s.FieldByName("PropertyName").SetAsString(AEstate.DisplayName());
  set("PercentageVoid", AEstate.PercentageOfERVCurrentlyVoidOrVacant() * 100);
  set("GrossReversionaryPotential", AEstate.GetTotalERV().ToDouble() - AEstate.TotalCurrentGrossRentPA());
  set("AverageLeaseTerm", AEstate.AverageWeightedRemainingLeaseLength());
  set("AverageLeaseTermWithBreaks", AEstate.AverageWeightedRemainingLeaseLengthIncludingBreaks());
  s.Post();
  // A missing parent, or one that is not a portfolio, makes the cast null and the suffix falls
  // back to psf. Only the label is chosen here; the two averages are not converted.
  const auto* portfolio = dynamic_cast<const TORUPortfolio*>(AEstate.Parent());
  const std::string format =
      std::string("###,##0.00") + (portfolio && portfolio->DimensionsAreMetric ? " psm" : " psf");
  s.FieldByName("AverageERV").SetDisplayFormat(format);
  s.FieldByName("AverageRentPassing").SetDisplayFormat(format);
}

// Works on a module of its own, so no dataset or estate pointer carries over from one report to
// the next.
std::string TIncomeAnalysisReportDM::GetIncomeAnalysisReport(TORUEstate& Estate) {
  TIncomeAnalysisReportDM module;
  module.FillSummary(Estate);
  return module.ppIncomeAnalysis.Content();
}

std::string TIncomeAnalysisReportDM::GetIncomeAnalysisReport2(TORUEstate& Estate) {
  TIncomeAnalysisReportDM module;
  // Sets the estate directly instead of calling FillSummary, because the chart page has no tags
  // for the summary figures. Without this pointer the handler would draw nothing.
  module.fEstate = &Estate;
  TScheduleReportDM::GetDataSetForSchedule(Estate, module.cdTenancySchedule, false);
  return module.pp3ChartSummary.Content();
}

// The report kinds of this module.
namespace {

// Body function for both report codes; a code other than IncomeAnalysis1 gives the chart page. If
// the record's object is not an estate, the result is an empty string.
std::string IncomeAnalysisBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int ACode) {
  auto& record = ReportObjectAs<TORUEstateCFDataRecord>(AObject, "TORUEstateCFDataRecord");
  if (auto* estate = dynamic_cast<TORUEstate*>(record.ORUObject()))
    return ACode == ReportCode::IncomeAnalysis1 ? TIncomeAnalysisReportDM::GetIncomeAnalysisReport(*estate)
                                                : TIncomeAnalysisReportDM::GetIncomeAnalysisReport2(*estate);
  return "";
}

// The variable exists for its initialiser, which registers both codes during static
// initialisation; its value is not read, hence maybe_unused.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::IncomeAnalysis1, ReportCode::IncomeAnalysis2}, &IncomeAnalysisBody);

}  // namespace
