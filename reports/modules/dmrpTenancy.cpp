#include "reports/modules/dmrpTenancy.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/SysUtils.h"
#include "reports/framework/HTMLText.h"
#include "reports/modules/ReportFigures.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpValuationAnalysis.h"

TTenancyReportDM::TTenancyReportDM() {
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
  auto handler = [this](const std::string& tag, const TTagParams&, std::string& text) { OnTag(tag, text); };
  ppTenancyReport.OnHTMLTag = handler;
  ppTenancyArea.OnHTMLTag = handler;
  ppAreasReport.OnHTMLTag = handler;
}

TTenancyReportDM::~TTenancyReportDM() = default;

void TTenancyReportDM::SetTenancy(TORUTenancy& AValue) {
  fTenancy = &AValue;
  if (dynamic_cast<TORUEstate*>(AValue.Parent())) Schedule.MoveToTenancy(AValue);
}

std::string TTenancyReportDM::EventList() {
  TORUTenancy& tenancy = *fTenancy;
  const std::string picture =
      ChartFileName.empty() ? "" : "<IMG SRC=\"" + HTMLEscape(ChartFileName) + "\" BORDER=0>";
  if (tenancy.ValuationType() == vtTrad)
    return "<p><b>Valuation Analysis</b></p><p>" +
           TValuationAnalysisReport::GetTradValuationAnalysisForTenancy(tenancy) + "<p>" + picture +
           "<p><b>Income Changes within the valuation period:</b><p>" +
           TEventsListDM::GetIncomeChangesListForTenancy(tenancy);
  return "<p><b>Events within the valuation period:</b><p>" + TEventsListDM::GetEventsReport(tenancy) +
         "<p>" + picture;
}

void TTenancyReportDM::OnTag(const std::string& ATag, std::string& AText) {
  if (SameText(ATag, "EstateName")) {
    if (EstateForAreasReport) AText = HTMLEscape(EstateForAreasReport->DisplayName());
    return;
  }
  if (!fTenancy) return;
  if (SameText(ATag, "DisplayName")) {
    AText = HTMLEscape(fTenancy->DisplayName());
  } else if (SameText(ATag, "RentInfo")) {
    const double erv = fTenancy->ERV() ? fTenancy->ERV()->Amount().ToDouble() : 0;
    AText = "Rent: " + ReportFigures::Money(fTenancy->CurrentRentPA().ToDouble()) +
            " / ERV: " + ReportFigures::Money(erv);
  } else if (SameText(ATag, "EventList")) {
    AText = EventList();
  }
}

std::string TTenancyReportDM::GetTenancyReport(TORUTenancy& ATenancy, const std::string& ChartFileName) {
  TTenancyReportDM module;
  module.ChartFileName = ChartFileName;
  module.SetTenancy(ATenancy);
  return module.ppTenancyReport.Content();
}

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
