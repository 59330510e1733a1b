/*
 * Forwards each report chart request to the chart class that draws it, asking for a PNG written
 * under the given file name. It keeps no state, and the result tells the caller whether a picture
 * was made. Height comes before width in these calls; both are plain integers, so swapping them
 * would still compile.
 */
#include "app/ui/analysis/ReportChartFramesPainter.h"

#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "reports/ui/charts/CashflowCharts.h"

bool TReportChartFramesPainter::AnalysisChart(TORUHoldingObject& AHolding, TAnalysisType AChartType,
                                              const std::string& AFileName, int AHeight, int AWidth) {
  return TAnalysisByRentChartFrame::GetChart(AHolding, AChartType, AFileName, AHeight, AWidth, nullptr,
                                             cf1Png);
}

bool TReportChartFramesPainter::CashflowChart(const TORUCFDataRecord& ARecord, const std::string& AFileName,
                                              int AHeight, int AWidth) {
  // The builder answers with text instead of a flag, so an empty answer is turned into false here.
  return !TCashflowChartBuilder::CreateChart(ARecord, AHeight, AWidth, AFileName, cfPng).empty();
}

bool TReportChartFramesPainter::TraditionalTenancyChart(TORUTenancy& ATenancy, const std::string& AFileName,
                                                        int AHeight, int AWidth) {
  return TTenancyRentChartFrame::GetTraditionalValuationChartForTenancy(&ATenancy, AFileName, AHeight, AWidth,
                                                                        cfPng);
}

bool TReportChartFramesPainter::TenancyAnalysisChart(TORUCashFlowObject& AObject,
                                                     const std::string& AFileName, int AHeight, int AWidth) {
  return TTenancyAnalysisFrame::CreateChart(&AObject, AFileName, AHeight, AWidth, cfPng);
}
