#pragma once
// TAnalysisReportsDM: the chart reports of a holding object (tenant rent,
// ERV and area, covenant rent and ERV, lease expiries over time, as a
// percentage and by years remaining, top units by rent or ERV per unit of
// area, lease length weighted by rent): each the analysis chart's picture
// and, for six of them, the top ten of the analysis rows.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/charts/AnalysisChartData.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUHoldingObject;

class TAnalysisReportsDM {
 public:
  TAnalysisReportsDM();
  ~TAnalysisReportsDM();
  TAnalysisReportsDM(const TAnalysisReportsDM&) = delete;
  TAnalysisReportsDM& operator=(const TAnalysisReportsDM&) = delete;

  static std::string GetTenantRentReport(TORUHoldingObject& AHoldingObject);
  static std::string GetTenantERVReport(TORUHoldingObject& AHoldingObject);
  static std::string GetTenantAreaReport(TORUHoldingObject& AHoldingObject);
  static std::string GetCovenantRentReport(TORUHoldingObject& AHoldingObject);
  static std::string GetCovenantERVReport(TORUHoldingObject& AHoldingObject);
  static std::string GetLeaseExpiriesReport(TORUHoldingObject& AHoldingObject);
  static std::string GetLeaseExpiriesReportAsPercentage(TORUHoldingObject& AHoldingObject);
  static std::string GetLeaseExpiriesReportAsPieChart(TORUHoldingObject& AHoldingObject);
  static std::string GetTopUnitsByRentPSU(TORUHoldingObject& AHoldingObject);
  static std::string GetTopUnitsByERVPSU(TORUHoldingObject& AHoldingObject);
  static std::string GetWeightedLeaseRemaindersReport(TORUHoldingObject& AHoldingObject);
  // The page of one chart type (the report index) under the title.
  static std::string GetAReport(TORUHoldingObject& AHoldingObject, TAnalysisType AReportIndex,
                                const std::string& ReportTitle);

  TClientDataSet cdEstateAnalysisByTenancy;
  TDataSetTableProducer tbTableData;
  TDataSetTableProducer tbWeightedLeasesTable;
  TPageProducer ppChart;
  std::string ChartFileName() const { return fChartFileName; }

 private:
  std::string Table();

  std::string fChartFileName;
  std::string fReportTitle;
  TAnalysisType fReportIndex = TAnalysisType::atTenantRent;
  TORUHoldingObject* fHoldingObject = nullptr;  // not owned
};
