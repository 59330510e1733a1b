#pragma once
// TIncomeAnalysisReportDM: the income analysis of an estate: summary
// figures (income subject to break, average lease terms, rent and ERV per
// unit of area, over-renting, voids, reversionary potential) above its
// tenancy schedule; and the chart page of the same estate.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUEstate;

class TIncomeAnalysisReportDM {
 public:
  TIncomeAnalysisReportDM();
  ~TIncomeAnalysisReportDM();
  TIncomeAnalysisReportDM(const TIncomeAnalysisReportDM&) = delete;
  TIncomeAnalysisReportDM& operator=(const TIncomeAnalysisReportDM&) = delete;

  static std::string GetIncomeAnalysisReport(TORUEstate& Estate);
  // The page of three charts of the estate (tenant rent, lease expiries, rent cover %).
  static std::string GetIncomeAnalysisReport2(TORUEstate& Estate);

  void FillSummary(TORUEstate& AEstate);

  TClientDataSet cdIncomeAnalysisSummary;
  TClientDataSet cdTenancySchedule;
  TDataSetTableProducer tbIncomeAnalysisSchedule;
  TPageProducer ppIncomeAnalysis;
  TPageProducer pp3ChartSummary;

 private:
  TORUEstate* fEstate = nullptr;  // not owned
};
