#pragma once
// The charts of the lease analysis frame: bars by category (one or more
// series over the first series' labels) and the rates by area (a money axis
// of rates over the area).

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

#include "reports/charts/LeaseAnalysisData.h"

class QChart;
class QScatterSeries;

struct TBarSeriesSpec {
  QString Name;
  std::vector<double> Values;
  QColor Color;  // invalid: the chart's own
};

struct TBarChartSpec {
  QString Title, ValueAxisTitle, CategoryAxisTitle;
  QStringList Labels;  // one per value, the first drawn first
  std::vector<TBarSeriesSpec> Series;
  bool Horizontal = false;
  bool Stacked = false;  // the series' bars one on another
  bool ShowLegend = false;
  bool Money = false;     // the values are sums of money
  int PointsPerPage = 0;  // 0: all
};

std::unique_ptr<QChart> MakeBarChart(const TBarChartSpec& ASpec);

// "Rate psf" and "Zone A Rate" points at (area, rate); the zone A series
// starts hidden.
std::unique_ptr<QChart> MakeRatesChart(const QString& ATitle, const std::vector<TRatePoint>& ARatePSF,
                                       const std::vector<TRatePoint>& AZoneA);
