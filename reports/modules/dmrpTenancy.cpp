/*
 * Renders the analysis page of a single tenancy, and an areas page that joins one block per
 * tenancy of an estate. SetTenancy loads the accommodation datasets under the tables; rendering a
 * template then calls OnTag, which fills each tag from the current tenancy. The chart file name
 * and the estate of the areas report are module state that OnTag and its helpers read, so they
 * have to be set before rendering. A tag without data gets no text.
 */
#include "reports/modules/dmrpTenancy.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/SysUtils.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpValuationAnalysis.h"

namespace {

void SetUpTable(TDataSetTableProducer& ATable, TClientDataSet& AData, const char* ACaption,
                std::initializer_list<TTableColumn> AColumns) {
  ATable.SetDataSet(&AData);
  ATable.Header = ACaption;
  ATable.MaxRows = 50;
  ATable.Border = 0;
  ATable.CellSpacing = 3;
  ATable.CellPadding = 3;
  ATable.Columns = AColumns;
}

// The table of a producer, as wide as the tag's Width parameter (percent).
std::string TableOfWidth(const TDataSetTableProducer& ATable, const TTagParams& AParams) {
  // The search starts past the length of the header, so a table inside the header is not mistaken
  // for the real one. A Width of 60 is inserted as width=60% after the six characters that open
  // the table tag; an empty or non-numeric value leaves the table unchanged.
  std::string html = ATable.Content();
  const std::string width = AParams.Value("Width");
  const size_t at = html.find("<table", ATable.Header.size());
  if (!width.empty() && width.find_first_not_of("0123456789") == std::string::npos && at != std::string::npos)
    html.insert(at + 6, " width=" + width + "%");
  return html;
}

}  // namespace

TTenancyReportDM::TTenancyReportDM() {
  // The format handlers below treat the last record as the total, so the totals must be switched
  // on before data is loaded.
  Accommodation.SetIncludeTotals(true);
  using enum THTMLAlign;
  SetUpTable(tbGroundFloor, Accommodation.cdAccZones, "<p>Ground Floor</p>",
             {{"ZoneName", haLeft, "", haLeft, ""},
              {"ZoneArea", haRight, "", haRight, ""},
              {"ZoneWeightingDisplay", haCenter, "Weighting", haCenter, ""},
              {"ITZA", haRight, "", haRight, ""},
              {"ZoneTotal", haRight, "", haRight, ""}});
  SetUpTable(tbAncillary, Accommodation.cdAccAncillary, "<p>Ancillary Area</p>",
             {{"AncillaryName", haLeft, "", haLeft, ""},
              {"AncillaryArea", haRight, "", haRight, ""},
              {"AncillaryRate", haRight, "", haRight, ""},
              {"ERVWeighting", haRight, "Weighting", haRight, ""},
              {"AncillaryTotal", haRight, "", haRight, ""}});
  SetUpTable(tbAdjustments, Accommodation.cdAdjustments, "<p>Adjustments and Allowances</p>",
             {{"AppliesTo", haLeft, "Applies to", haLeft, ""},
              {"Adjustment", haRight, "", haRight, ""},
              {"Description", haLeft, "", haLeft, ""}});
  // the total row in bold once there are three rows or more
  const auto totals = [](TTableCell& ACell, const TClientDataSet& AData, bool AAncillary) {
    ShadeEvenRows(ACell);
    // The heading is row 0, so the last record's row number equals the record count: with four
    // records, row 4 is the total. With two records there is just one item above it, and the row
    // stays plain.
    const int rows = AData.RecordCount();
    if (ACell.Row == 0 || ACell.Row != rows || rows < 3) return;
    // Column 3 of the ancillary table is its weighting, blanked in the total row. The index
    // depends on the column order given above.
    if (AAncillary && ACell.Column == 3) ACell.Text.clear();
    // The cell is passed on as finished HTML, so its text has to be escaped here.
    ACell.Text = "<b>" + HTMLEscape(ACell.Text) + "</b>";
    ACell.IsHTML = true;
  };
  // The record count is read while formatting, so one handler stays right when another tenancy is
  // loaded.
  tbGroundFloor.OnFormatCell = [this, totals](TTableCell& ACell) {
    totals(ACell, Accommodation.cdAccZones, false);
  };
  tbAncillary.OnFormatCell = [this, totals](TTableCell& ACell) {
    totals(ACell, Accommodation.cdAccAncillary, true);
  };
  tbAdjustments.OnFormatCell = [](TTableCell& ACell) {
    ShadeEvenRows(ACell);
    if (ACell.Row == 0 || ACell.Column != 0) return;
    // Codes become words for the reader; text that matches none of them passes unchanged.
    if (ACell.Text == "G" || ACell.Text.empty())
      ACell.Text = "Ground Floor";  // ground floor is held as no code
    else if (ACell.Text == "A")
      ACell.Text = "Ancillary";
    else if (ACell.Text == "O")
      ACell.Text = "Overall";
  };
  ppZonedSummary.HTMLDoc = "Zone A Rate: <b><#ZoneARate></b>\n<p>\n";
  ppZonedSummary.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "ZoneARate")) text = ReportFigures::Money(Accommodation.ZoneARate().ToDouble(), 2);
  };

  ppTenancyReport.HTMLDoc =
      "<h4>Tenancy/Unit Analysis - <#DisplayName></h4>\n<hr width=200 "
      "align=left>\n<p>\n<#ValuationSettings>\n<p>\n"
      "<table width=100%>\n<tr><td>\n<#EventList></td></tr></table>\n<hr>\n<p>\n<b>Accommodation / ERV "
      "Analysis</b>\n<p>\n<#GroundFloor Width=60></p>\n<p><#Ancillary Width=60></p>\n<p><#Adjustments "
      "WIDTH=60></p>\n";
  ppTenancyArea.HTMLDoc =
      "<TABLE WIDTH=100%><TR><TD WIDTH=30% VALIGN=Top><#DisplayName><br><#RentInfo></TD><TD VALIGN=Top "
      "WIDTH=70%>\n<p><#GroundFloor Width=80></p>\n<p><#Ancillary Width=80></p>\n<p><#Adjustments "
      "WIDTH=80></p>\n"
      "</TD></TR></TABLE>\n";
  ppAreasReport.HTMLDoc = "<h4>Areas & ERV Schedule - <#EstateName></h4>\n<hr width=200 align=left>\n<p>\n";
  // The three templates share this handler, so a tag is answered by the same code in each of them.
  auto handler = [this](const std::string& tag, const TTagParams& params, std::string& text) {
    OnTag(tag, params, text);
  };
  ppTenancyReport.OnHTMLTag = handler;
  ppTenancyArea.OnHTMLTag = handler;
  ppAreasReport.OnHTMLTag = handler;
}

TTenancyReportDM::~TTenancyReportDM() = default;

// Only a pointer is kept, so the tenancy must live until rendering is done. The schedule is moved
// only for a tenancy directly under an estate, since MoveToTenancy would raise if it had to build
// from another parent.
void TTenancyReportDM::SetTenancy(TORUTenancy& AValue) {
  fTenancy = &AValue;
  Accommodation.ConvertToCDS(&AValue);
  if (dynamic_cast<TORUEstate*>(AValue.Parent())) Schedule.MoveToTenancy(AValue);
}

std::string TTenancyReportDM::EventList() {
  TORUTenancy& tenancy = *fTenancy;
  const std::string picture = ReportCharts::ImageElement(ChartFileName);
  // A traditional valuation shows its analysis, the chart and the income changes; other types show
  // the list of events and then the chart.
  if (tenancy.ValuationType() == vtTrad)
    return "<p><b>Valuation Analysis</b></p><p>" +
           TValuationAnalysisReport::GetTradValuationAnalysisForTenancy(tenancy) + "<p>" + picture +
           "<p><b>Income Changes within the valuation period:</b><p>" +
           TEventsListDM::GetIncomeChangesListForTenancy(tenancy);
  return "<p><b>Events within the valuation period:</b><p>" + TEventsListDM::GetEventsReport(tenancy) +
         "<p>" + picture;
}

void TTenancyReportDM::OnTag(const std::string& ATag, const TTagParams& AParams, std::string& AText) {
  // Answered ahead of the tenancy test, because the heading of the areas report is rendered while
  // no tenancy is set.
  if (SameText(ATag, "EstateName")) {
    if (EstateForAreasReport) AText = HTMLEscape(EstateForAreasReport->DisplayName());
    return;
  }
  if (!fTenancy) return;
  if (SameText(ATag, "DisplayName")) {
    AText = HTMLEscape(fTenancy->DisplayName());
  } else if (SameText(ATag, "RentInfo")) {
    // Takes Amount, where the tenancy schedule takes AmountUnweighted, so the two reports can show
    // different figures for one unit.
    const double erv = fTenancy->ERV() ? fTenancy->ERV()->Amount().ToDouble() : 0;
    AText = "Rent: " + ReportFigures::Money(fTenancy->CurrentRentPA().ToDouble()) +
            " / ERV: " + ReportFigures::Money(erv);
  } else if (SameText(ATag, "EventList")) {
    AText = EventList();
  } else if (SameText(ATag, "GroundFloor")) {
    if (Accommodation.AccommodationType() == accZoned && Accommodation.cdAccZones.RecordCount() > 0)
      AText = ppZonedSummary.Content() + TableOfWidth(tbGroundFloor, AParams) + "<p>";
  } else if (SameText(ATag, "Ancillary")) {
    // Set on every call, because one table serves all tenancies of an areas report and would keep
    // the previous header. It must precede TableOfWidth, which relies on the header's length.
    tbAncillary.Header = Accommodation.AccommodationType() != accGeneric ? "<p>Ancillary Area</p>"
                         : EstateForAreasReport                          ? ""
                                                                         : "<p></p>";
    if (Accommodation.cdAccAncillary.RecordCount() > 0) AText = TableOfWidth(tbAncillary, AParams);
  } else if (SameText(ATag, "Adjustments")) {
    if (Accommodation.cdAdjustments.RecordCount() > 0) AText = TableOfWidth(tbAdjustments, AParams);
  }
}

std::string TTenancyReportDM::GetTenancyReport(TORUTenancy& ATenancy, const std::string& ChartFileName) {
  TTenancyReportDM module;
  module.ChartFileName = ChartFileName;
  // The chart name is in place before the page is rendered, since EventList reads it.
  module.SetTenancy(ATenancy);
  return module.ppTenancyReport.Content();
}

// The heading comes first, and for an estate without tenancies it is the whole report. One module
// serves all tenancies, so the schedule is built at most once and then only repositioned.
std::string TTenancyReportDM::GetAreasReport(TORUEstate& AnEstate) {
  TTenancyReportDM module;
  module.EstateForAreasReport = &AnEstate;
  std::string html = module.ppAreasReport.Content();
  for (int i = 0; i < AnEstate.GetNumberOfTenancies(); ++i) {
    module.SetTenancy(*AnEstate.GetTenancy(i));
    html += module.ppTenancyArea.Content();
  }
  return html;
}

// The report kinds of this module.
namespace {

std::string AreasBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  return TTenancyReportDM::GetAreasReport(ReportObjectAs<TORUEstate>(AObject, "TORUEstate"));
}

std::string UnitSummaryBody(THTMLReportManagerDM& AManager, TORUSaveableObject* AObject, int) {
  auto& tenancy = ReportObjectAs<TORUTenancy>(AObject, "TORUTenancy");
  const std::string chart = ReportCharts::TenancyChart(tenancy, 240, 600);
  // The page refers to the chart by its file name, so the file is left to the manager to delete
  // instead of being removed here.
  AManager.AddFileToBeDeleted(chart);
  return TTenancyReportDM::GetTenancyReport(tenancy, chart);
}

// The second registration runs only if the first returns true.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::AreasSchedule}, &AreasBody) &&
    ReportRegistry::Register({ReportCode::UnitSummary}, &UnitSummaryBody);

}  // namespace
