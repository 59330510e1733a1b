#pragma once
// Qt charts of the analysis and cash-flow figures: each function makes a new
// chart (owned by the caller) from figures computed without Qt.

#include <QString>
#include <memory>

#include "reports/charts/AnalysisChartData.h"
#include "reports/charts/CashflowChartData.h"

class QChart;

struct TAnalysisChartOptions {
  bool StartAtZero = false;  // the value axis starts at 0
  bool UsedInReports = false;
};

std::unique_ptr<QChart> MakeAnalysisChart(const TAnalysisChart& AData, const QString& ATitle,
                                          const TAnalysisChartOptions& AOptions = {});

// White, legend at the bottom: "Rent" bars, "ERV" and "Net Reciepts" lines.
std::unique_ptr<QChart> MakeCashflowChart(const TCashflowChartData& AData);

// One block per slice, an optional ERV and start-rent line.
std::unique_ptr<QChart> MakeSliceChart(const TSliceChartLayout& ALayout, const TSliceLines& ALines,
                                       const QString& ADateFormat);

// Bars per label with one series of values (the rent profile of a cash-flow object).
std::unique_ptr<QChart> MakeRentProfileChart(const TChartSeriesData& ARent, const TChartSeriesData& AERV,
                                             const TChartSeriesData& AAdjRent, const QString& ATitle);
