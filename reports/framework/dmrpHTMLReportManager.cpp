#include "reports/framework/dmrpHTMLReportManager.h"

#include <filesystem>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/modules/dmrpAnalysis.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpCostsAndLoans.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpIncomeAnalysis.h"
#include "reports/modules/dmrpSchedule.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/modules/dmrpTenancy.h"
#include "reports/modules/dmrpValuationAnalysis.h"
#include "reports/modules/dmrpValuationSummary.h"

namespace {

constexpr const char* kHeaderTemplate =
    "<HTML>\n<HEAD>\n<STYLE TYPE=\"text/css\">\nBODY\n{\n  margin-left: 0.5cm;\n}\n\n"
    "P {\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n}\n\n"
    "TD {\n\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n  text-decoration: none;\n}\n"
    "TH {\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n}\n\n"
    "h4 {\n  font-family: <#HeaderFontName>;\n  font-size: <#FontSizeHeader>pt;\n  page-break-before:always; "
    "\n}\n\n"
    "h3 {\n  font-family: <#HeaderFontName>;\n  font-size: <#FontSizeHeader>pt;\n}\n\n"
    "h5 {\n  font-family: <#FontName>;\n  font-size: 7pt;\n  color: gray;\n  text-decoration: none;\n}\n\n"
    "</STYLE>\n</HEAD>\n<BODY>\n";

// A font name goes into a style sheet: only characters a font name uses.
std::string CssFontName(const std::string& AName) {
  std::string out;
  for (const char c : AName)
    if (c != ';' && c != '{' && c != '}' && c != '<' && c != '>' && c != '"' && c != '\n' && c != '\r')
      out += c;
  return out;
}

template <class T>
T& Cast(TORUSaveableObject* AObject, const char* AClassName) {
  T* typed = dynamic_cast<T*>(AObject);
  if (!typed)
    throw Exception(std::string("Invalid class typecast: ") +
                    (AObject ? AObject->ClassName() : std::string("nil")) + " is not a " + AClassName);
  return *typed;
}

}  // namespace

THTMLReportManagerDM::THTMLReportManagerDM() {
  ReadFonts();
  ppHeader.HTMLDoc = kHeaderTemplate;
  ppHeader.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "FontName")) text = CssFontName(fFontName);
    if (SameText(tag, "HeaderFontName")) text = CssFontName(fHeaderFontName);
    if (SameText(tag, "FontSizeBody")) text = std::to_string(fFontSizeBody);
    if (SameText(tag, "FontSizeHeader")) text = std::to_string(fFontSizeHeader);
  };
}

THTMLReportManagerDM::~THTMLReportManagerDM() {
  try {
    WriteFonts();
  } catch (const std::exception&) {  // an unwritable INI file loses the fonts only
  }
  for (const std::string& file : fFilesToBeDeleted) {
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove(file, ec);
  }
}

void THTMLReportManagerDM::ReadFonts() {
  TMemIniFile ini(ReportEnvironment::IniFileName());
  fHeaderFontName = ini.ReadString("Reports", "HeaderFontName", "Tahoma");
  fFontName = ini.ReadString("Reports", "FontName", "Tahoma");
  fFontSizeBody = ini.ReadInteger("Reports", "FontSizeBody", 8);
  fFontSizeHeader = ini.ReadInteger("Reports", "FontSizeHeader", 10);
}

void THTMLReportManagerDM::WriteFonts() const {
  TMemIniFile ini(ReportEnvironment::IniFileName());
  ini.WriteString("Reports", "HeaderFontName", fHeaderFontName);
  ini.WriteString("Reports", "FontName", fFontName);
  ini.WriteInteger("Reports", "FontSizeBody", fFontSizeBody);
  ini.WriteInteger("Reports", "FontSizeHeader", fFontSizeHeader);
  ini.UpdateFile();
}

void THTMLReportManagerDM::SetBodyFont(const std::string& AName, int ASize) {
  fFontName = AName;
  fFontSizeBody = ASize;
}

void THTMLReportManagerDM::SetHeaderFont(const std::string& AName, int ASize) {
  fHeaderFontName = AName;
  fFontSizeHeader = ASize;
}

std::string THTMLReportManagerDM::GetStandardHeader() {
  THTMLReportManagerDM manager;
  return manager.StandardHeader();
}

void THTMLReportManagerDM::ClearCachedReports() {
  FstrlPortfolioRunningYield.clear();
  FstrlPortfolioDetailedRunningYield.clear();
}

std::string THTMLReportManagerDM::DoExcelExport(const std::string& Title) {
  TORUDataSetToExcel excel;
  excel.SetDataSet(&cdExportData);
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.TotalTagValue = 99;
  excel.Title1 = Title;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
  return excel.LastFileName();
}

std::string THTMLReportManagerDM::GetHTMLReport(TORUSaveableObject* ReportObject, int ReportIndex,
                                                bool AddHeader) {
  fReportingObject = ReportObject;
  cdExportData.Close();
  std::string body = GetBody(ReportObject, ReportIndex);
  return AddHeader ? StandardHeader() + body : body;
}

// The bodies whose report modules exist; the other codes check their
// object's class and give an empty body until their module is built.
std::string THTMLReportManagerDM::GetBody(TORUSaveableObject* ReportObject, int ReportIndex) {
  using namespace ReportCode;
  const int code = ReportIndex;
  if (code == PortfolioSummaryTrad || code == PortfolioSummaryDCF) {
    return TValuationSummaryReportDM::GetPortfolioValuationSummary(
        Cast<TORUPortfolioCFDataRecord>(ReportObject, "TORUPortfolioCFDataRecord"));
  } else if (code == IRRSummary || code == ValuationSummaryLayout1 || code == IRRValuationSummary2) {
    auto& scenario = Cast<TORUIRRScenario>(ReportObject, "TORUIRRScenario");
    if (code == IRRSummary) return TValuationSummaryReportDM::GetIRRPortfolioValuationSummary(scenario);
    if (code == ValuationSummaryLayout1) return TValuationSummaryReportDM::GetIRRValuationSummary(scenario);
    return TValuationSummaryReportDM::GetIRRValuationSummary2(scenario);
  } else if (code == Loans) {
    return TCostsAndLoansReportDM::GetLoansReportForHoldingObject(
        Cast<TORUHoldingObject>(ReportObject, "TORUHoldingObject"));
  } else if ((code >= RunningYieldTrad && code <= RunningYieldIRR) || code == RunningYieldByDate) {
    auto& holding = Cast<TORUHoldingObject>(ReportObject, "TORUHoldingObject");
    if (code == RunningYieldByDate) {
      std::string body = TEventsListDM::GetDetailedRunningYieldReport(holding);
      FstrlPortfolioDetailedRunningYield.emplace_back(body, &holding);
      return body;
    }
    std::string body = TEventsListDM::GetRunningYieldReport(holding, IncludeGroundRentInRunningYield);
    FstrlPortfolioRunningYield.emplace_back(body, &holding);
    return body;
  } else if (code >= AnalysisChartsFirst && code <= WeightedLeaseRemainders) {
    using TReport = std::string (*)(TORUHoldingObject&);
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
    return reports[code - AnalysisChartsFirst](Cast<TORUHoldingObject>(ReportObject, "TORUHoldingObject"));
  } else if (code == EstateHeading) {
    Cast<TORUHoldingObject>(ReportObject, "TORUHoldingObject");
  } else if (code == ValuationSummary) {
    auto& record = Cast<TORUEstateCFDataRecord>(ReportObject, "TORUEstateCFDataRecord");
    if (record.ValuationType() == vtDCF)
      return TValuationSummaryReportDM::GetDCFValuationSummary(record, MainScenario);
    if (record.ValuationType() == vtTrad)
      return TValuationSummaryReportDM::GetTraditionalValuationSummary(record, MainScenario);
  } else if (code == ValuationAnalysisDCF || code == ValuationAnalysisTrad || code == ExitValuationDCF ||
             code == ExitValuationIRR) {
    auto& record = Cast<TORUEstateCFDataRecord>(ReportObject, "TORUEstateCFDataRecord");
    const auto* estate = dynamic_cast<const TORUHoldingObject*>(record.ORUObject());
    const TValType type = estate ? estate->ValuationType() : record.ValuationType();
    const bool exit = code == ExitValuationDCF || code == ExitValuationIRR;
    if (!exit && type == vtDCF) return TValuationAnalysisReport::GetDCFValuationAnalysis(record);
    if (!exit && type == vtTrad) return TValuationAnalysisReport::GetTradValuationAnalysis(record);
    if (exit && type == vtDCF) return TValuationAnalysisReport::GetDCFExitValuationAnalysis(record);
    if (exit && type == vtIRR) return TValuationAnalysisReport::GetIRRExitValuationAnalysis(record);
  } else if (code == IncomeAnalysis1 || code == IncomeAnalysis2) {
    auto& record = Cast<TORUEstateCFDataRecord>(ReportObject, "TORUEstateCFDataRecord");
    if (auto* estate = dynamic_cast<TORUEstate*>(record.ORUObject()))
      return code == IncomeAnalysis1 ? TIncomeAnalysisReportDM::GetIncomeAnalysisReport(*estate)
                                     : TIncomeAnalysisReportDM::GetIncomeAnalysisReport2(*estate);
  } else if (code == TenancySchedule) {
    return TScheduleReportDM::GetScheduleForEstate(Cast<TORUEstate>(ReportObject, "TORUEstate"));
  } else if (code == Costs) {
    return CostsBody(Cast<TORUEstate>(ReportObject, "TORUEstate"));
  } else if (code == AreasSchedule) {
    return TTenancyReportDM::GetAreasReport(Cast<TORUEstate>(ReportObject, "TORUEstate"));
  } else if (code >= CashflowFirst && code <= CashflowLast) {
    return CashflowBody(Cast<TORUCFDataRecord>(ReportObject, "TORUCFDataRecord"), code);
  } else if (code == UnitSummary) {
    auto& tenancy = Cast<TORUTenancy>(ReportObject, "TORUTenancy");
    const std::string chart = ReportCharts::TenancyChart(tenancy, 240, 600);
    AddFileToBeDeleted(chart);
    return TTenancyReportDM::GetTenancyReport(tenancy, chart);
  } else if (code == SettingsTrad || code == SettingsDCF || code == SettingsIRR) {
    return TValuationSettingsDM::GetValuationSettingsForEstateTenancies(
        Cast<TORUEstate>(ReportObject, "TORUEstate"));
  }
  return "";
}

// The record at the chosen period type; the detailed layouts for 86 to 89
// (an empty one falls back to the ordinary layout, which fills the export).
std::string THTMLReportManagerDM::CashflowBody(TORUCFDataRecord& ARecord, int ACode) {
  TORUCFDataRecord* reported = ARecord.GetCFDataRecordForReport(CashflowBasis);
  if (!reported) reported = &ARecord;
  const std::string chart =
      IncludeChartsWithCashflows ? ReportCharts::CashflowChart(*reported, 350, 600) : "";
  AddFileToBeDeleted(chart);
  std::string body;
  if (ACode == 86 || ACode == 88) body = TCashflowReportDM::GetDetailedCashflowReportForDCF(*reported, chart);
  if (ACode == 87 || ACode == 89) body = TCashflowReportDM::GetDetailedCashflowReportForIRR(*reported, chart);
  if (!body.empty()) return body;
  if (ARecord.ValuationType() != vtIRR)
    return TCashflowReportDM::GetCashflowReportForDCF(*reported, chart, &cdExportData);
  return TCashflowReportDM::GetCashflowReportForIRR(*reported, chart, &cdExportData);
}

// The payment schedule when the estate has costs; the triggered costs when
// any valuation group adjusts revenue.
std::string THTMLReportManagerDM::CostsBody(TORUEstate& AEstate) {
  std::string body;
  if (AEstate.GetNumberOfAllCosts() > 0)
    body = TCostsAndLoansReportDM::GetCostsAnalysisForEstate(AEstate) + "<p></p>&nbsp";
  TORUValuationSettingsManager* settings = AEstate.ValuationSettingsManager();
  if (settings && settings->TenancyValuationSettingsList() &&
      settings->TenancyValuationSettingsList()->RevenueAdjustmentsEnabledForAnyTenValSet())
    body += TCostsAndLoansReportDM::GetRevenueAdjustmentsReportForEstate(AEstate);
  return body;
}
