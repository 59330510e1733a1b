/*
 * Draws small bar charts from the figures of a hidden analysis frame. UpdateDashboard picks the
 * object, sets the hidden frame to one analysis type after another, and after each build passes a
 * series from ChartData to BarChart. Each build replaces ChartData, so a series has to be used or
 * copied before the next type is set. eventFilter follows the mouse over the rent cover chart and
 * writes the figure of the bar under it into the title.
 */
#include "app/ui/analysis/frDashboard.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <QValueAxis>

#include "app/dmKestro.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frRunningYield.h"
#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUHoldingObject.h"
#include "platform/SysUtils.h"
#include "reports/ui/charts/ChartAxes.h"

namespace {

// What a chart's bars measure: money, or percentages with or without a mark on each bar.
enum class TBarValues { Money, Percent, MarkedPercent };

// Makes a chart of a single bar set. The value axis runs along the bottom for horizontal bars and
// up the left side for upright ones, with the categories on the other axis.
std::unique_ptr<QChart> BarChart(const QString& ATitle, const TChartSeriesData& AData, bool AHorizontal,
                                 TBarValues AValues) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(ATitle);
  chart->legend()->hide();
  chart->setMargins(QMargins(2, 2, 2, 2));  // small charts: the plot takes the room
  QAbstractBarSeries* series = AHorizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                           : static_cast<QAbstractBarSeries*>(new QBarSeries);
  auto* set = new QBarSet(ToQ(AData.Title));
  QStringList labels;
  for (const TChartPoint& p : AData.Points) {
    *set << p.Value;
    // A bar category axis holds each category once, so a repeated label would shift the later ones
    // away from their bars. Spaces are added until the label is new: a second "Unit 1" becomes
    // "Unit 1" with one space after it, which looks the same on the axis.
    QString label = ToQ(p.Label);
    while (labels.contains(label)) label += QLatin1Char(' ');
    labels << label;
  }
  series->append(set);
  if (AValues == TBarValues::MarkedPercent) {
    series->setLabelsVisible(true);
    // Qt puts the value of the bar in place of @value, so 12.5 is marked as 12.5%.
    series->setLabelsFormat(QStringLiteral("@value%"));
  }
  chart->addSeries(series);
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  QValueAxis* values = AValues == TBarValues::Money ? NewMoneyAxis() : new QValueAxis;
  if (AValues != TBarValues::Money) values->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(categories, AHorizontal ? Qt::AlignLeft : Qt::AlignBottom);
  chart->addAxis(values, AHorizontal ? Qt::AlignBottom : Qt::AlignLeft);
  // attachAxis works only when the chart already holds both the series and the axis, so these
  // calls come last.
  series->attachAxis(categories);
  series->attachAxis(values);
  return chart;
}

// Deletes the chart it replaces; pointers to the old chart, its series or its bar sets must not be
// used afterwards.
void SetChart(QChartView& AView, std::unique_ptr<QChart> AChart) {
  QChart* old = AView.chart();
  AView.setChart(AChart.release());
  delete old;
}

}  // namespace

TDashboardFrame::TDashboardFrame(QWidget* AParent) : QWidget(AParent) {
  FCalculator = new TAnalysisByRentChartFrame(this);
  FCalculator->UsedInReports = true;
  FCalculator->hide();
  auto view = [this](const char* ATitle) {
    auto* v = new QChartView(new QChart);
    v->chart()->setTitle(QString::fromUtf8(ATitle));
    v->setRenderHint(QPainter::Antialiasing);
    // Tracking makes mouse moves arrive with no button pressed. A graphics view gets its mouse
    // events on the viewport, so the filter is installed there and not on the view.
    v->setMouseTracking(true);
    v->viewport()->installEventFilter(this);
    return v;
  };
  ChartRentCover = view("Rent Cover by Year");
  chartLeaseExpiries = view("Lease Expiries");
  ChartTenantRent = view("Rent by Tenant");
  pnDashboard3 = new QWidget;
  fRunningYieldFrame = new TRunningYieldFrame;
  fRunningYieldFrame->ShowChartOnly();
  auto* yieldLayout = new QVBoxLayout(pnDashboard3);
  yieldLayout->setContentsMargins(0, 0, 0, 0);
  yieldLayout->addWidget(fRunningYieldFrame);
  pnDashboard3->setMinimumWidth(220);
  lblTimeTaken = new QLabel(this);  // hidden: the time of the last update
  lblTimeTaken->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QChartView* v : {ChartRentCover, chartLeaseExpiries, ChartTenantRent}) {
    v->setMinimumWidth(220);
    layout->addWidget(v, 1);
  }
  layout->addWidget(pnDashboard3, 1);
}

void TDashboardFrame::UpdateDashboard() {
  QElapsedTimer timer;
  timer.start();
  // The current object of the data module comes first. HoldingObject is used when there is no
  // module or it has no current object, and the running yield chart is then left as it was.
  TKestroDM* dm = KestroDM();
  TORUHoldingObject* object = dm ? dm->CurrentHoldingObject() : nullptr;
  if (object) {
    object->PrepareForValuation();
    fRunningYieldFrame->Initialise(object);
  } else {
    object = HoldingObject;
  }
  if (!object) return;
  FCalculator->OptimiseForReporting = false;
  FCalculator->SetAnalysisType(TAnalysisType::atLeaseExpiries);
  // Setting the object makes the hidden frame build, so ChartData holds the lease expiries from
  // here until the next change of type.
  FCalculator->SetHoldingObject(object);
  const TChartSeriesData* expiries = FCalculator->ChartData().Find("Rent Expiries");
  SetChart(*chartLeaseExpiries, BarChart(QStringLiteral("Lease Expiries"),
                                         expiries ? *expiries : TChartSeriesData{}, true, TBarValues::Money));
  // The next two builds come from SetAnalysisType alone. It builds only when the type changes,
  // which holds here because the three types all differ.
  FCalculator->OptimiseForReporting = true;
  FCalculator->SetAnalysisType(TAnalysisType::atRentCoverPercent);
  const TChartSeriesData* cover = FCalculator->ChartData().Find("All");
  SetChart(*ChartRentCover, BarChart(QStringLiteral("Rent Cover by Year"),
                                     cover ? *cover : TChartSeriesData{}, false, TBarValues::Percent));
  FCalculator->SetAnalysisType(TAnalysisType::atTenantRent);
  const auto& series = FCalculator->ChartData().Series;
  // A copy, since the points are cut, scaled and reversed below while the full series is still
  // needed for the total.
  TChartSeriesData tenants = series.empty() ? TChartSeriesData{} : series.front();
  if (tenants.Points.size() > 7) tenants.Points.resize(7);  // the first page
  double total = 0;
  for (const TChartPoint& p : series.empty() ? tenants.Points : series.front().Points) total += p.Value;
  // Each share is of the total of the whole series, not of the seven bars shown, so the marks may
  // add up to less than 100. Rounding is to one decimal: a rent of 50 in a total of 400 gives 125
  // after scaling by 1000, then 12.5. A zero total gives 0 instead of dividing.
  for (TChartPoint& p : tenants.Points) p.Value = total != 0 ? std::round(p.Value / total * 1000) / 10 : 0;
  std::reverse(tenants.Points.begin(), tenants.Points.end());  // the largest at the top
  SetChart(*ChartTenantRent,
           BarChart(QStringLiteral("Rent by Tenant"), tenants, true, TBarValues::MarkedPercent));
  lblTimeTaken->setText(QString::number(timer.elapsed() / 1000.0, 'f', 3));
}

void TDashboardFrame::SetHideRunningYield(bool AValue) {
  FHideRunningYield = AValue;
  pnDashboard3->setVisible(!AValue);
}

// Turns a bar index from 0 to 25 into year 1 to 26; an index outside that range gives the plain
// title. Index 4 with the value 87.3 gives "Year 5: 87%".
QString TDashboardFrame::RentCoverTitle(int ABarIndex, double AValue) {
  if (ABarIndex < 0 || ABarIndex > 25) return QStringLiteral("Rent Cover by Year");
  return QStringLiteral("Year ") + QString::number(ABarIndex + 1) + QStringLiteral(": ") +
         ToQ(FormatFloat("#,##0", AValue)) + QStringLiteral("%");
}

bool TDashboardFrame::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == ChartRentCover->viewport()) {
    QChart* chart = ChartRentCover->chart();
    if (AEvent->type() == QEvent::MouseMove) {
      const QPointF value = chart->mapToValue(static_cast<QMouseEvent*>(AEvent)->position());
      // On a bar category axis the bars are centred on whole numbers, so rounding finds the
      // nearest: x of 2.4 is bar 2 and x of 2.6 is bar 3.
      const int index = static_cast<int>(std::lround(value.x()));
      // Stays 0 when the chart has no series yet, as before the first update, or when the mouse is
      // beyond the last bar.
      double bar = 0;
      if (!chart->series().isEmpty())
        if (auto* s = qobject_cast<QAbstractBarSeries*>(chart->series().front());
            s && !s->barSets().isEmpty())
          if (index >= 0 && index < s->barSets().front()->count()) bar = s->barSets().front()->at(index);
      // The mouse has to be within the height of the bar; in the space above it the plain title
      // comes back.
      const bool onBar = index >= 0 && value.y() >= 0 && value.y() <= bar;
      chart->setTitle(RentCoverTitle(onBar ? index : -1, bar));
    } else if (AEvent->type() == QEvent::Leave || AEvent->type() == QEvent::FocusOut) {
      chart->setTitle(RentCoverTitle(-1, 0));
    }
  }
  // The event is only watched, not consumed, so the chart still gets it.
  return QWidget::eventFilter(AObject, AEvent);
}
