#pragma once
// THTMLReportManagerDM: turns a pair (report object, report type code) into
// an HTML page, with the body the report module registered for the code
// (reports/framework/ReportRegistry.h). It owns the standard header (a style sheet carrying the
// user's report fonts, kept in the "Reports" section of the program INI
// file), the dataset the cash-flow reports fill for the Excel export of the
// current page, and the chart files made for reports (deleted with it).

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"

class TORUSaveableObject;
class TORUScenario;
class TORUHoldingObject;
class TORUCFDataRecord;
class TORUEstate;

// Report type codes the selector tree carries (the ones this program names).
namespace ReportCode {
constexpr int Folder = -1;
constexpr int TitlePage = 3;
constexpr int PortfolioSummaryTrad = 5;
constexpr int PortfolioSummaryDCF = 10;
constexpr int IRRSummary = 15;
constexpr int EstateHeading = 20;
constexpr int ValuationSummary = 30;
constexpr int ValuationSummaryLayout1 = 40;
constexpr int IRRValuationSummary2 = 55;
constexpr int ValuationAnalysisDCF = 60;
constexpr int ValuationAnalysisTrad = 61;
constexpr int TenancySchedule = 70;
constexpr int AreasSchedule = 71;
constexpr int IncomeAnalysis1 = 75;
constexpr int IncomeAnalysis2 = 76;
constexpr int CashflowFirst = 80;
constexpr int CashflowLast = 89;
constexpr int SettingsTrad = 90;
constexpr int SettingsDCF = 91;
constexpr int SettingsIRR = 92;
constexpr int Costs = 100;
constexpr int Loans = 105;
constexpr int UnitSummary = 110;
constexpr int RunningYieldTrad = 120;
constexpr int RunningYieldDCF = 121;
constexpr int RunningYieldIRR = 122;
constexpr int RunningYieldByDate = 125;
constexpr int ExitValuationDCF = 130;
constexpr int ExitValuationIRR = 131;
constexpr int AnalysisChartsFirst = 140;
constexpr int AnalysisChartsLast = 149;
constexpr int WeightedLeaseRemainders = 150;
}  // namespace ReportCode

class THTMLReportManagerDM {
 public:
  THTMLReportManagerDM();   // reads the report fonts
  ~THTMLReportManagerDM();  // writes the fonts back, deletes the chart files
  THTMLReportManagerDM(const THTMLReportManagerDM&) = delete;
  THTMLReportManagerDM& operator=(const THTMLReportManagerDM&) = delete;

  // The HTML of one report; the standard header in front when AddHeader.
  // A report object of the wrong class for its code raises
  // "Invalid class typecast: <class> is not a <class>".
  std::string GetHTMLReport(TORUSaveableObject* ReportObject, int ReportIndex, bool AddHeader);
  static std::string GetStandardHeader();
  std::string StandardHeader() const { return ppHeader.Content(); }

  // The fonts (applied on the next page; written when the manager goes).
  const std::string& FontName() const { return fFontName; }
  const std::string& HeaderFontName() const { return fHeaderFontName; }
  int FontSizeBody() const { return fFontSizeBody; }
  int FontSizeHeader() const { return fFontSizeHeader; }
  void SetBodyFont(const std::string& AName, int ASize);
  void SetHeaderFont(const std::string& AName, int ASize);

  void ClearCachedReports();
  bool ExcelExportAvailable() const { return cdExportData.Active(); }
  // Exports cdExportData to a new workbook titled ATitle; the workbook's name.
  std::string DoExcelExport(const std::string& Title);
  // A chart file made for a report: deleted when the manager goes.
  void AddFileToBeDeleted(const std::string& AFileName) { fFilesToBeDeleted.push_back(AFileName); }
  // A running-yield page made for AHolding, kept for the portfolio's pages.
  void KeepRunningYieldPage(bool ADetailed, const std::string& ABody, const TORUHoldingObject* AHolding);

  TORUSaveableObject* ReportingObject() const { return fReportingObject; }
  bool IncludeChartsWithCashflows = true;
  TValuationPeriod CashflowBasis = vpTWELVEMONTHLY;
  bool IncludeGroundRentInRunningYield = false;
  TORUScenario* MainScenario = nullptr;  // not owned

  TClientDataSet cdExportData;

 private:
  std::string GetBody(TORUSaveableObject* ReportObject, int ReportIndex);
  void ReadFonts();
  void WriteFonts() const;

  TPageProducer ppHeader;
  TORUSaveableObject* fReportingObject = nullptr;  // not owned
  std::vector<std::string> fFilesToBeDeleted;
  std::string fFontName = "Tahoma";
  std::string fHeaderFontName = "Tahoma";
  int fFontSizeBody = 8;
  int fFontSizeHeader = 10;
  std::vector<std::pair<std::string, const TORUHoldingObject*>> FstrlPortfolioRunningYield;
  std::vector<std::pair<std::string, const TORUHoldingObject*>> FstrlPortfolioDetailedRunningYield;
};
