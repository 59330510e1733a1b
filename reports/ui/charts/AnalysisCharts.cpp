/*
 * Turns prepared figures into Qt charts: bar, stepped-line, cash flow, slice and rent profile
 * charts. Each maker starts from the bare chart of NewChart, adds series and axes, and hands the
 * chart to its caller. Series and axes created with plain new pass to the chart when they are
 * added, so the returned pointer owns them. The order matters throughout: a series and an axis
 * must both be in the chart before attachAxis can link them. Where lines run over period
 * categories, they use a hidden numeric axis on which period i lies at x = i.
 */
#include "reports/ui/charts/AnalysisCharts.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <initializer_list>
#include <algorithm>
#include <map>
#include <set>

#include "common/ui/ORUQtText.h"
#include "reports/ui/charts/ChartAxes.h"
#include "reports/ui/charts/ChartPictures.h"

namespace {

// Milliseconds since 1970 of a day serial, for the date axes.
qreal ToMSecs(TDateTime ADate) { return (ADate - 25569.0) * 86400000.0; }

// The value axis over every series' values (and 0), with 5% room above.
void FitValueAxis(QValueAxis& AAxis, std::initializer_list<const TChartSeriesData*> ASeries) {
  // Both bounds start at 0, so the zero line stays in view even when the values all lie on one
  // side of it.
  double low = 0, high = 0;
  for (const TChartSeriesData* series : ASeries)
    for (const TChartPoint& p : series->Points) {
      low = std::min(low, p.Value);
      high = std::max(high, p.Value);
    }
  // Values from -200 to 1000 give a range of -210 to 1050. With no positive value the top is 1, so
  // empty or all-zero data still gets a range of 0 to 1 rather than one of no height.
  AAxis.setRange(low < 0 ? low * 1.05 : 0, high > 0 ? high * 1.05 : 1);
}

// Many period labels stand upright in a small font.
void TurnCrowdedLabels(QBarCategoryAxis& AAxis) {
  // Reads the number of categories, so call it after they have been appended. Up to 12 labels keep
  // the default look.
  if (AAxis.count() <= 12) return;
  AAxis.setLabelsAngle(-90);
  AAxis.setTruncateLabels(false);
  QFont font = AAxis.labelsFont();
  font.setPointSize(7);
  AAxis.setLabelsFont(font);
}

// The legend starts hidden, and makers that want one turn it on. With animation off, the chart is
// in its final state as soon as it is drawn.
std::unique_ptr<QChart> NewChart(const QString& ATitle) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(ATitle);
  chart->setBackgroundBrush(Qt::white);
  chart->legend()->setVisible(false);
  chart->setAnimationOptions(QChart::NoAnimation);
  return chart;
}

// The axis joins the chart here but is linked to no series; the caller must attach it to each
// series that should use it.
QValueAxis* AddValueAxis(QChart& AChart, Qt::Alignment AAlign, const TAnalysisChartOptions& AOptions) {
  auto* axis = new QValueAxis;
  axis->setLabelFormat(QStringLiteral("%.0f"));
  AChart.addAxis(axis, AAlign);
  if (AOptions.StartAtZero) axis->setMin(0);
  return axis;
}

// A horizontal bar chart of one or more series sharing the labels of the first.
void HorizontalBars(QChart& AChart, const std::vector<const TChartSeriesData*>& ASeries, bool APercentLabels,
                    int APointsPerPage, const TAnalysisChartOptions& AOptions) {
  // The first series sets the labels and the number of bars. The others are read by the same
  // index, so each needs at least count points, in the same order.
  const TChartSeriesData& first = *ASeries.front();
  size_t count = first.Points.size();
  // A positive page size cuts the chart to the first points; zero or less shows them all.
  if (APointsPerPage > 0) count = std::min(count, static_cast<size_t>(APointsPerPage));
  // The total covers all points, including those cut by the page size, so percentages are shares
  // of the whole. Points of 50, 30 and 20 with two per page are labelled 50.0% and 30.0%.
  double total = 0;
  for (const TChartPoint& p : first.Points) total += p.Value;
  QStringList labels;
  auto* series = new QHorizontalBarSeries;
  for (const TChartSeriesData* data : ASeries) {
    auto* set = new QBarSet(ToQ(data->Title));
    // the first point drawn at the top
    for (size_t i = count; i-- > 0;) *set << data->Points[i].Value;
    series->append(set);
  }
  // Runs backwards like the values above, so that each label meets its own bar: the category axis
  // counts from the bottom. Testing before decrementing lets the unsigned index stop at 0 and
  // copes with a count of 0.
  for (size_t i = count; i-- > 0;) {
    const TChartPoint& p = first.Points[i];
    QString label = ToQ(p.Label);
    // A point's own mark takes precedence over the percentage. A zero total leaves the plain
    // label, which avoids dividing by zero.
    if (!p.Mark.empty())
      label += QStringLiteral(": ") + ToQ(p.Mark);
    else if (APercentLabels && total != 0)
      label += QStringLiteral(" (%1%)").arg(p.Value / total * 100, 0, 'f', 1);
    labels << label;
  }
  AChart.addSeries(series);
  auto* axisY = new QBarCategoryAxis;
  axisY->append(UniqueLabels(labels));
  AChart.addAxis(axisY, Qt::AlignLeft);
  series->attachAxis(axisY);
  series->attachAxis(AddValueAxis(AChart, Qt::AlignBottom, AOptions));
}

// Running yields by period: each series a line stepping at its points, with
// small square points, over one category per period.
void SteppedLines(QChart& AChart, const std::vector<const TChartSeriesData*>& ASeries,
                  const TAnalysisChartOptions& AOptions) {
  // Period labels come from the first series alone. The other series are placed by index, so their
  // points must follow the same periods.
  QStringList labels;
  for (const TChartPoint& p : ASeries.front()->Points) labels << ToQ(p.Label);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(UniqueLabels(labels));
  TurnCrowdedLabels(*axisX);
  AChart.addAxis(axisX, Qt::AlignBottom);
  auto* axisLine = new QValueAxis;  // the categories' positions
  // Categories are centred on 0, 1, 2 and so on, each one unit wide, so three periods need -0.5 to
  // 2.5. The minimum of 1 keeps a usable range when there are no labels.
  axisLine->setRange(-0.5, std::max<qsizetype>(1, labels.size()) - 0.5);
  axisLine->setVisible(false);
  AChart.addAxis(axisLine, Qt::AlignBottom);
  auto* axisY = AddValueAxis(AChart, Qt::AlignLeft, AOptions);
  axisY->setLabelFormat(QStringLiteral("%.2f%"));
  // Collects the points of all series, because they share one value axis whose range is worked out
  // after the loop.
  std::vector<QPointF> all;
  for (const TChartSeriesData* data : ASeries) {
    std::vector<QPointF> points;
    for (size_t i = 0; i < data->Points.size(); ++i)
      points.emplace_back(static_cast<qreal>(i), data->Points[i].Value);
    all.insert(all.end(), points.begin(), points.end());
    AddSteppedSeries(AChart, ToQ(data->Title), points, *axisLine, *axisY,
                     QScatterSeries::MarkerShapeRectangle);
  }
  double low = 0, high = 0;
  for (const QPointF& p : all) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
  }
  // Yields from 4.5 to 6 give an axis from 0 to 6.6, and a lowest value of -1 moves the bottom to
  // -1.05. Negative values therefore override StartAtZero.
  if (!AOptions.StartAtZero || low < 0) axisY->setMin(low < 0 ? low * 1.05 : 0);
  axisY->setMax(high > 0 ? high * 1.1 : 1);
}

}  // namespace

// Draws one set of points as two series: a stepped line and small markers on the points
// themselves. Both axes must already be in the chart, and AMarkerShape must be a
// QScatterSeries::MarkerShape value. The chart owns both series; the returned line is only for
// further styling.
QLineSeries* AddSteppedSeries(QChart& AChart, const QString& AName, const std::vector<QPointF>& APoints,
                              QAbstractAxis& AAxisX, QAbstractAxis& AAxisY, int AMarkerShape,
                              const QColor& AColor) {
  auto* line = new QLineSeries;
  line->setName(AName);
  for (size_t i = 0; i < APoints.size(); ++i) {
    // Holds the previous value up to the new x, then jumps. Points (0,5), (1,6), (2,4) become
    // (0,5), (1,5), (1,6), (2,6), (2,4).
    if (i > 0) line->append(APoints[i].x(), APoints[i - 1].y());
    line->append(APoints[i]);
  }
  AChart.addSeries(line);  // takes its colour from the chart's theme
  QPen pen = line->pen();
  // An invalid colour keeps the one the theme has just given the line, which is why the pen is
  // read after addSeries. The markers below copy the resulting colour.
  if (AColor.isValid()) pen.setColor(AColor);
  pen.setWidth(3);
  line->setPen(pen);
  line->attachAxis(&AAxisX);
  line->attachAxis(&AAxisY);
  auto* points = new QScatterSeries;
  points->setName(AName);
  points->setMarkerShape(static_cast<QScatterSeries::MarkerShape>(AMarkerShape));
  points->setMarkerSize(7);
  points->setColor(line->color());
  points->setBorderColor(line->color());
  for (const QPointF& p : APoints) points->append(p);
  AChart.addSeries(points);
  points->attachAxis(&AAxisX);
  points->attachAxis(&AAxisY);
  // Both series carry the same name, so the markers' legend entry is hidden to show it once. The
  // entry exists only after the series has been added.
  for (QLegendMarker* marker : AChart.legend()->markers(points)) marker->setVisible(false);
  return line;
}

// Pads repeats with trailing spaces, so "A", "A", "A" becomes "A", "A " and "A  ".
// QBarCategoryAxis ignores a category it already has, which would shift later labels away from
// their bars. Order and count are kept.
QStringList UniqueLabels(const QStringList& ALabels) {
  QStringList result;
  std::set<QString> seen;
  for (QString label : ALabels) {
    while (seen.count(label)) label += QLatin1Char(' ');
    seen.insert(label);
    result << label;
  }
  return result;
}

// Picks the drawing by kind, using only the active series. The list holds pointers into AData,
// which is needed only during the call.
std::unique_ptr<QChart> MakeAnalysisChart(const TAnalysisChart& AData, const QString& ATitle,
                                          const TAnalysisChartOptions& AOptions) {
  auto chart = NewChart(ATitle);
  std::vector<const TChartSeriesData*> active;
  for (const TChartSeriesData& series : AData.Series)
    if (series.Active) active.push_back(&series);
  // Must come before the helpers, which read the first active series without checking. The caller
  // then gets a chart with a title and nothing else.
  if (active.empty()) return chart;
  chart->legend()->setVisible(AData.ShowLegend);
  chart->legend()->setAlignment(Qt::AlignBottom);
  if (AData.Kind == TAnalysisSeriesKind::askHorizontalBars) {
    HorizontalBars(*chart, active, AData.MarksAsPercent, AData.PointsPerPage, AOptions);
    return chart;
  }
  if (AData.Kind == TAnalysisSeriesKind::askSteppedLines) {
    SteppedLines(*chart, active, AOptions);
    return chart;
  }
  // Bars by year 0..25: stacked covenant series or the one "All" series.
  QStringList years;
  for (int year = 0; year <= 25; ++year) years << QString::number(year);
  QAbstractBarSeries* series = AData.Kind == TAnalysisSeriesKind::askStackedBars
                                   ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                   : static_cast<QAbstractBarSeries*>(new QBarSeries);
  // Colours are looked up by exact series title; any other title keeps its theme colour.
  const std::map<std::string, TChartColor> colors{{"Primary", chart_colors::clNavy},
                                                  {"Secondary", chart_colors::clTeal},
                                                  {"Tertiary", chart_colors::clOlive},
                                                  {"Not Set", chart_colors::clSilver},
                                                  {"All", chart_colors::clNavy}};
  for (const TChartSeriesData* data : active) {
    auto* set = new QBarSet(ToQ(data->Title));
    // One slot per year, so a value's position matches its category and years without a point show
    // 0.
    std::vector<double> values(26, 0.0);
    for (const TChartPoint& p : data->Points) {
      // The label must start with a number, as std::stoi throws otherwise. A point labelled "3"
      // fills slot 3, one labelled "27" is dropped, and a repeated year keeps its last value.
      const int year = std::stoi(p.Label);
      if (year >= 0 && year <= 25) values[static_cast<size_t>(year)] = p.Value;
    }
    for (double v : values) *set << v;
    if (auto it = colors.find(data->Title); it != colors.end()) set->setColor(ToQColor(it->second));
    series->append(set);
  }
  chart->addSeries(series);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(years);
  axisX->setTitleText(ToQ(AData.BottomAxisTitle));
  chart->addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);
  series->attachAxis(AddValueAxis(*chart, Qt::AlignLeft, AOptions));
  return chart;
}

// Matches bars and lines by period label, not by index, so a series may skip periods. Every
// point's label must appear in Labels, because the lookup gives an unlisted one position 0.
std::unique_ptr<QChart> MakeCashflowChart(const TCashflowChartData& AData) {
  auto chart = NewChart(ToQ(AData.Title));
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(15, 35, 15, 35));
  // The bars' labels are the periods; the lines follow them by position.
  QStringList ordered;
  // Only the first occurrence of a label gets a position: "Jan", "Feb", "Jan" gives Jan 0 and Feb
  // 1, with two categories.
  std::map<std::string, int> position;
  for (const std::string& label : AData.Labels)
    if (position.emplace(label, static_cast<int>(ordered.size())).second) ordered << ToQ(label);
  auto* bars = new QBarSeries;
  auto* rent = new QBarSet(QStringLiteral("Rent"));
  rent->setColor(ToQColor(AData.BarColor));
  std::vector<double> rentValues(static_cast<size_t>(ordered.size()), 0.0);
  // Periods without rent stay at 0; if a period occurs twice, the later value replaces the
  // earlier.
  for (const TChartPoint& p : AData.Rent.Points) rentValues[static_cast<size_t>(position[p.Label])] = p.Value;
  for (double v : rentValues) *rent << v;
  bars->append(rent);
  chart->addSeries(bars);
  // Adds the line to the chart but attaches no axes, since they do not exist yet; the loop at the
  // end does that.
  auto line = [&](const TChartSeriesData& AData2, TChartColor AColor) {
    auto* s = new QLineSeries;
    s->setName(ToQ(AData2.Title));
    s->setColor(ToQColor(AColor));
    for (const TChartPoint& p : AData2.Points) s->append(position[p.Label], p.Value);
    chart->addSeries(s);
    return s;
  };
  QLineSeries* erv = line(AData.ERV, chart_colors::clGreen);
  QLineSeries* net = AData.ShowNetReceipts ? line(AData.NetReceipts, chart_colors::clSkyBlue) : nullptr;

  auto* axisX = new QBarCategoryAxis;
  axisX->append(ordered);
  TurnCrowdedLabels(*axisX);
  chart->addAxis(axisX, Qt::AlignBottom);
  QValueAxis* axisY = NewMoneyAxis();
  chart->addAxis(axisY, Qt::AlignLeft);
  // Net receipts count towards the range even when their line is not shown, so switching it on or
  // off leaves the scale unchanged.
  FitValueAxis(*axisY, {&AData.Rent, &AData.ERV, &AData.NetReceipts});
  bars->attachAxis(axisX);
  bars->attachAxis(axisY);
  // lines on a hidden value axis aligned with the category positions
  auto* axisLine = new QValueAxis;
  axisLine->setRange(-0.5, std::max<qsizetype>(1, ordered.size()) - 0.5);
  axisLine->setVisible(false);
  chart->addAxis(axisLine, Qt::AlignBottom);
  for (QLineSeries* s : {erv, net})
    if (s) {
      s->attachAxis(axisLine);
      s->attachAxis(axisY);
    }
  return chart;
}

// Draws each block as a filled rectangle over a date axis, with optional level lines for ERV and
// start rent. Without blocks it returns early, before any of the layout's ranges are used.
std::unique_ptr<QChart> MakeSliceChart(const TSliceChartLayout& ALayout, const TSliceLines& ALines,
                                       const QString& ADateFormat) {
  auto chart = NewChart(QString());
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignRight);
  if (ALayout.Blocks.empty()) return chart;
  auto* axisX = new QDateTimeAxis;
  QString qtFormat = ADateFormat;
  // Qt reads lower-case mm as minutes and expects yy for years, so "dd/mm/YY" becomes "dd/MM/yy".
  qtFormat.replace(QLatin1String("mm"), QLatin1String("MM"));
  axisX->setFormat(qtFormat.replace(QLatin1String("YY"), QLatin1String("yy")));
  axisX->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ToMSecs(ALayout.Earliest)), Qt::UTC),
                  QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ToMSecs(ALayout.Latest)), Qt::UTC));
  // Only the number of bottom labels is used; the axis writes the tick texts itself from the date
  // format.
  if (!ALayout.BottomLabels.empty()) axisX->setTickCount(static_cast<int>(ALayout.BottomLabels.size()));
  QValueAxis* axisY = NewMoneyAxis();
  axisY->setRange(ALayout.AxisMin, ALayout.AxisMax);
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  for (const TSliceBlock& block : ALayout.Blocks) {
    // Two level lines, at Y1 and Y0 from X0 to X1, bound the rectangle that the area series fills.
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append(ToMSecs(block.X0), block.Y1);
    upper->append(ToMSecs(block.X1), block.Y1);
    lower->append(ToMSecs(block.X0), block.Y0);
    lower->append(ToMSecs(block.X1), block.Y0);
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);  // the area series does not own its lines
    lower->setParent(area);
    area->setName(ToQ(block.Title));
    area->setColor(ToQColor(block.Color));
    area->setBorderColor(ToQColor(chart_colors::clSilver));
    chart->addSeries(area);
    area->attachAxis(axisX);
    area->attachAxis(axisY);
  }
  // Two points are enough for a level line across the whole date range. The value axis keeps the
  // layout's limits, so AxisMin and AxisMax must already allow for these values if the lines are
  // to be seen.
  auto addLine = [&](const char* AName, double AValue, TChartColor AColor, TLineType AType) {
    auto* s = new QLineSeries;
    s->setName(QString::fromUtf8(AName));
    QPen pen(ToQColor(AColor));
    pen.setWidth(AType == lt3DLine ? 3 : 1);
    if (AType == ltDottedLine) pen.setStyle(Qt::DotLine);
    s->setPen(pen);
    s->append(ToMSecs(ALayout.Earliest), AValue);
    s->append(ToMSecs(ALayout.Latest), AValue);
    chart->addSeries(s);
    s->attachAxis(axisX);
    s->attachAxis(axisY);
  };
  if (ALines.ShowErv) addLine("ERV", ALines.Erv, ALines.ErvColor, ALines.ErvLineType);
  if (ALines.ShowStartRent)
    addLine("Start Rent", ALines.StartRent, ALines.StartRentColor, ALines.StartRentLineType);
  return chart;
}

// Draws rent as bars with up to two lines over them, matched by index: point i of either line
// belongs to bar i. The rent bars are drawn whether or not ARent is active.
std::unique_ptr<QChart> MakeRentProfileChart(const TChartSeriesData& ARent, const TChartSeriesData& AERV,
                                             const TChartSeriesData& AAdjRent, const QString& ATitle,
                                             const TRentProfileLook& ALook) {
  auto chart = NewChart(ATitle);
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(ALook.Legend);
  QStringList labels;
  auto* bars = new QStackedBarSeries;
  auto* rent = new QBarSet(ToQ(ARent.Title));
  rent->setColor(ToQColor(ALook.GrossRent));
  for (const TChartPoint& p : ARent.Points) {
    *rent << p.Value;
    labels << ToQ(p.Label);
  }
  bars->append(rent);
  chart->addSeries(bars);
  auto* axisX = new QBarCategoryAxis;
  // Periods with the same label stay separate bars here, whereas the cash flow chart merges them.
  axisX->append(UniqueLabels(labels));
  TurnCrowdedLabels(*axisX);
  chart->addAxis(axisX, Qt::AlignBottom);
  QValueAxis* axisY = NewMoneyAxis();
  chart->addAxis(axisY, Qt::AlignLeft);
  // Inactive series still count towards the range, although their lines are skipped below.
  FitValueAxis(*axisY, {&ARent, &AERV, &AAdjRent});
  bars->attachAxis(axisX);
  bars->attachAxis(axisY);
  auto* axisLine = new QValueAxis;
  axisLine->setRange(-0.5, std::max<qsizetype>(1, labels.size()) - 0.5);
  axisLine->setVisible(false);
  chart->addAxis(axisLine, Qt::AlignBottom);
  for (const TChartSeriesData* data : {&AERV, &AAdjRent}) {
    if (!data->Active) continue;
    auto* s = new QLineSeries;
    s->setName(ToQ(data->Title));
    // The list holds the addresses of the arguments themselves, so comparing pointers tells the
    // two lines apart: ERV is solid green, adjusted rent is dotted in the caller's colour.
    QPen pen(ToQColor(data == &AERV ? chart_colors::clGreen : ALook.AdjRent));
    pen.setWidth(3);
    if (data == &AAdjRent) pen.setStyle(Qt::DotLine);
    s->setPen(pen);
    for (size_t i = 0; i < data->Points.size(); ++i) s->append(static_cast<qreal>(i), data->Points[i].Value);
    chart->addSeries(s);
    s->attachAxis(axisLine);
    s->attachAxis(axisY);
  }
  return chart;
}
