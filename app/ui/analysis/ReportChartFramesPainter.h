#pragma once
// TReportChartFramesPainter: draws the report pages' chart pictures with the
// program's chart frames (analysis, cash-flow and tenancy charts). The
// program installs it at start (SetReportChartPainter).

#include "reports/charts/ReportChartPainter.h"

class TReportChartFramesPainter : public TReportChartPainter {
 public:
  bool AnalysisChart(TORUHoldingObject& AHolding, TAnalysisType AChartType, const std::string& AFileName,
                     int AHeight, int AWidth) override;
  bool CashflowChart(const TORUCFDataRecord& ARecord, const std::string& AFileName, int AHeight,
                     int AWidth) override;
  bool TraditionalTenancyChart(TORUTenancy& ATenancy, const std::string& AFileName, int AHeight,
                               int AWidth) override;
  bool TenancyAnalysisChart(TORUCashFlowObject& AObject, const std::string& AFileName, int AHeight,
                            int AWidth) override;
};
