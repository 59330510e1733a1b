/*
 * Builds the lease analysis charts from plain data and hands them to the caller, who owns them.
 * Both builders start from NewChart, fill their series while tracking the extremes, then set axis
 * ranges from those extremes with a little headroom. Series and axes are added to the chart before
 * they are attached to each other, as Qt Charts requires.
 */
#include "app/ui/analysis/LeaseAnalysisCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

#include "common/ui/ORUQtText.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/ChartAxes.h"

namespace {

std::unique_ptr<QChart> NewChart(const QString& ATitle) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(ATitle);
  chart->setBackgroundBrush(Qt::white);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setVisible(false);
  return chart;
}

}  // namespace

std::unique_ptr<QChart> MakeBarChart(const TBarChartSpec& ASpec) {
  auto chart = NewChart(ASpec.Title);
  chart->legend()->setVisible(ASpec.ShowLegend);
  chart->legend()->setAlignment(Qt::AlignBottom);
  qsizetype count = ASpec.Labels.size();
  // A positive PointsPerPage keeps just the first labels and values; the rest are not drawn.
  if (ASpec.PointsPerPage > 0) count = std::min<qsizetype>(count, ASpec.PointsPerPage);
  QAbstractBarSeries* series = ASpec.Horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                               : ASpec.Stacked  ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                                : static_cast<QAbstractBarSeries*>(new QBarSeries);
  // horizontal bars: the first drawn at the top
  auto at = [&](qsizetype i) { return ASpec.Horizontal ? count - 1 - i : i; };
  double low = 0, high = 0;
  // Holds the height reached at each drawn position, so the axis fits whole stacks. Stacked values
  // of 100 and 50 reach 150; side by side the second replaces the first and the highest stays 100.
  std::vector<double> stacks(static_cast<size_t>(count), 0.0);
  for (const TBarSeriesSpec& spec : ASpec.Series) {
    auto* set = new QBarSet(spec.Name);
    for (qsizetype i = 0; i < count; ++i) {
      const size_t k = static_cast<size_t>(at(i));
      // A series shorter than the labels is filled up with zeros, so its bars stay in line with
      // the categories.
      const double value = k < spec.Values.size() ? spec.Values[k] : 0.0;
      double& stack = stacks[static_cast<size_t>(i)];
      stack = ASpec.Stacked ? stack + value : value;
      low = std::min(low, stack);
      high = std::max(high, stack);
      *set << value;
    }
    if (spec.Color.isValid()) set->setColor(spec.Color);
    series->append(set);
  }
  QStringList labels;
  // Labels go through the same index mapping as the values; changing one without the other would
  // put names against the wrong bars.
  for (qsizetype i = 0; i < count; ++i) labels << ASpec.Labels[at(i)];
  chart->addSeries(series);
  auto* categories = new QBarCategoryAxis;
  // A bar category axis refuses duplicate categories, so two equal labels would leave fewer
  // categories than bars.
  categories->append(UniqueLabels(labels));
  categories->setTitleText(ASpec.CategoryAxisTitle);
  if (!ASpec.Horizontal && count > 8) categories->setLabelsAngle(-90);
  QValueAxis* values = ASpec.Money ? NewMoneyAxis() : new QValueAxis;
  if (!ASpec.Money) values->setLabelFormat(QStringLiteral("%.0f"));
  values->setTitleText(ASpec.ValueAxisTitle);
  // Zero stays on the axis and each used side gets 5% more: -200 to 1000 gives -210 to 1050.
  // Without positive values the top is 1, which keeps the range from being empty.
  values->setRange(low < 0 ? low * 1.05 : 0, high > 0 ? high * 1.05 : 1);
  if (ASpec.Horizontal) values->setTickCount(3);  // narrow panels: room for whole figures
  chart->addAxis(categories, ASpec.Horizontal ? Qt::AlignLeft : Qt::AlignBottom);
  chart->addAxis(values, ASpec.Horizontal ? Qt::AlignBottom : Qt::AlignLeft);
  series->attachAxis(categories);
  series->attachAxis(values);
  return chart;
}

std::unique_ptr<QChart> MakeRatesChart(const QString& ATitle, const std::vector<TRatePoint>& ARatePSF,
                                       const std::vector<TRatePoint>& AZoneA) {
  auto chart = NewChart(ATitle);
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* axisX = new QValueAxis;
  axisX->setTitleText(QStringLiteral("Area"));
  axisX->setLabelFormat(QStringLiteral("%.0f"));
  QValueAxis* axisY = NewMoneyAxis();  // rents per unit of area
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  // Starting at 1 gives the axes a usable range even when both lists are empty.
  double maxX = 1, maxY = 1;
  for (const auto& [name, points, shown] : {std::tuple{QStringLiteral("Rate psf"), &ARatePSF, true},
                                            std::tuple{QStringLiteral("Zone A Rate"), &AZoneA, false}}) {
    auto* series = new QScatterSeries;
    series->setName(name);
    series->setMarkerSize(9);
    for (const TRatePoint& p : *points) {
      series->append(p.Area, p.Rate);
      maxX = std::max(maxX, p.Area);
      maxY = std::max(maxY, p.Rate);
    }
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // The hidden series has already counted towards the maxima, so showing it later needs no new
    // range.
    series->setVisible(shown);
  }
  axisX->setRange(0, maxX * 1.05);
  axisY->setRange(0, maxY * 1.1);
  return chart;
}
