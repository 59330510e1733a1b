#pragma once
// Qt charts of the analysis and cash-flow figures: each function makes a new
// chart (owned by the caller) from figures computed without Qt.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "reports/charts/AnalysisChartData.h"
#include "reports/charts/CashflowChartData.h"

class QAbstractAxis;
class QChart;
class QLineSeries;

struct TAnalysisChartOptions {
  bool StartAtZero = false;  // the value axis starts at 0
  bool UsedInReports = false;
};

// Category labels of one axis must differ: repeats get trailing blanks.
QStringList UniqueLabels(const QStringList& ALabels);

std::unique_ptr<QChart> MakeAnalysisChart(const TAnalysisChart& AData, const QString& ATitle,
                                          const TAnalysisChartOptions& AOptions = {});

// A line stepping at each point (level until the next point), 3 pixels
// wide, with markers of the shape (a QScatterSeries::MarkerShape) at the
// points; the markers stay out of the legend. Answers the line.
QLineSeries* AddSteppedSeries(QChart& AChart, const QString& AName, const std::vector<QPointF>& APoints,
                              QAbstractAxis& AAxisX, QAbstractAxis& AAxisY, int AMarkerShape,
                              const QColor& AColor = QColor());

// White, legend at the bottom: "Rent" bars, "ERV" and "Net Receipts" lines.
std::unique_ptr<QChart> MakeCashflowChart(const TCashflowChartData& AData);

// One block per slice, an optional ERV and start-rent line.
std::unique_ptr<QChart> MakeSliceChart(const TSliceChartLayout& ALayout, const TSliceLines& ALines,
                                       const QString& ADateFormat);

// The rent-profile chart's bar and adjusted-rent colours and its legend's side.
struct TRentProfileLook {
  TChartColor GrossRent = chart_colors::clTenancyBars;
  TChartColor AdjRent = chart_colors::clNavy;
  Qt::Alignment Legend = Qt::AlignLeft;
};

// Bars per label with one series of values (the rent profile of a cash-flow object).
std::unique_ptr<QChart> MakeRentProfileChart(const TChartSeriesData& ARent, const TChartSeriesData& AERV,
                                             const TChartSeriesData& AAdjRent, const QString& ATitle,
                                             const TRentProfileLook& ALook = {});
