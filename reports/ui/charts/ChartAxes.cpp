/*
 * Fits the axes, labels and titles of a chart to the size it is drawn at. An event filter on the
 * application notices a chart view painting or resizing and queues a tidy, which walks the visible
 * axes and treats each by its kind. What a tidy would overwrite (range, labels, tick count, font
 * size) is first kept as a property on the object itself, so later runs start from the original
 * and a chart that grows gets back what it lost when small.
 */
#include "reports/ui/charts/ChartAxes.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

const char* const kMoneyAxis = "kestroMoneyAxis";
const char* const kSetRange = "kestroTidyRange";     // the range the last tidy gave the axis
const char* const kGivenRange = "kestroGivenRange";  // the range the chart's maker gave it
const char* const kLabels = "kestroLabels";          // every category label, before thinning
const char* const kTicks = "kestroTicks";            // the date axis's own tick count
const char* const kFontSize = "kestroFontSize";      // the title's own font size

// Decimals that show AStep exactly (up to 6).
int DecimalsFor(double AStep) {
  // Tries one more decimal until the scaled step is whole: 0.25 gives 0.25, 2.5, then 25, so 2
  // decimals. The tolerance absorbs binary rounding.
  for (int d = 0; d < 6; ++d) {
    const double scaled = AStep * std::pow(10.0, d);
    if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
  }
  return 6;
}

// The added character is a zero-width space: labels stay different, as Qt's category axes require,
// yet look the same. A third equal label gets two of them.
QString Unique(QString ALabel, QStringList& ASeen) {
  while (ASeen.contains(ALabel)) ALabel += QChar(0x200B);
  ASeen << ALabel;
  return ALabel;
}

double AxisLength(const QChart& AChart, const QAbstractAxis& AAxis) {
  return AAxis.orientation() == Qt::Horizontal ? AChart.plotArea().width() : AChart.plotArea().height();
}

// A smaller font for a title that does not fit ARoom (down to 7 points),
// or its own size back when it does.
QFont FittedFont(QObject& AOwner, QFont AFont, const QString& AText, double ARoom) {
  // The size is recorded only the first time. Otherwise each run would start from the shrunken
  // font and the title could never grow again.
  if (!AOwner.property(kFontSize).isValid()) AOwner.setProperty(kFontSize, AFont.pointSizeF());
  AFont.setPointSizeF(AOwner.property(kFontSize).toDouble());
  if (AText.isEmpty() || ARoom <= 0) return AFont;
  // Stops at 7 points even if the text is still too long.
  while (AFont.pointSizeF() > 7 && QFontMetricsF(AFont).horizontalAdvance(AText) > ARoom)
    AFont.setPointSizeF(AFont.pointSizeF() - 0.5);
  return AFont;
}

void TidyValueAxis(QValueAxis& AAxis, double ALength) {
  auto* category = qobject_cast<QCategoryAxis*>(&AAxis);
  const bool money = IsMoneyAxis(AAxis);
  // QCategoryAxis derives from QValueAxis, so hand-labelled axes arrive here too.
  if (category && !money) return;  // its maker placed its labels
  // Start from the range the chart's maker gave, not one a former tidy rounded.
  const QPointF current(AAxis.min(), AAxis.max());
  // A range other than the one set by the last tidy must have come from outside, so it becomes the
  // new original. For example, 0 to 93 is rounded to 0 to 100; the next run recognises 0 to 100 as
  // its own and starts from 0 to 93 again.
  if (AAxis.property(kSetRange).toPointF() != current || !AAxis.property(kGivenRange).isValid())
    AAxis.setProperty(kGivenRange, current);
  const QPointF given = AAxis.property(kGivenRange).toPointF();
  double low = given.x(), high = given.y();
  // Also true when an end is not a number. Equal ends are spread, so 5 to 5 becomes 4 to 6.
  if (!(high > low)) {
    low = low - 1;
    high = high + 1;
  }
  const QFontMetricsF metrics(AAxis.labelsFont());
  int maxTicks = 11;
  if (AAxis.orientation() == Qt::Vertical) {
    // Allows 2.2 text heights per step: 330 pixels at a height of 15 give 10 steps, so 11 ticks.
    maxTicks = static_cast<int>(ALength / (metrics.height() * 2.2)) + 1;
  } else {
    // Labels as wide as the widest end, a character apart.
    const TAxisTicks rough = NiceTicks(low, high, 11);
    const double wide = std::max(metrics.horizontalAdvance(MoneyAxisLabel(rough.Min, rough.Step)),
                                 metrics.horizontalAdvance(MoneyAxisLabel(rough.Max, rough.Step)));
    maxTicks = static_cast<int>(ALength / (wide + 2 * metrics.height())) + 1;
  }
  const TAxisTicks ticks = NiceTicks(low, high, std::clamp(maxTicks, 2, 11));
  if (category) {
    // Old labels go first, because Qt ignores a repeated label and wants each category to end
    // above the one before.
    for (const QString& label : category->categoriesLabels()) category->remove(label);
    category->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A category reaches from the previous end to its own value. Starting a hair below the lowest
    // tick gives the first label a narrow span ending on that tick.
    category->setStartValue(ticks.Min - ticks.Step * 1e-6);
    QStringList seen;
    for (int i = 0; i < ticks.Count; ++i) {
      // Multiplying, rather than adding the step each time, keeps rounding errors from piling up.
      const double value = ticks.Min + i * ticks.Step;
      category->append(Unique(MoneyAxisLabel(value, ticks.Step), seen), value);
    }
  } else {
    // Qt spaces its ticks evenly over the range, so the count and the range set below must come
    // from the same result for the labels to fall on round numbers.
    AAxis.setTickCount(ticks.Count);
    const QString decimals = QString::number(DecimalsFor(ticks.Step));
    if (money) {
      AAxis.setLabelFormat(QString::fromStdString(FormatSettings().CurrencyString) + "%." + decimals + "f");
    } else {
      // Replaces only the number part and keeps the text around it: with a step of 2.5, "%.0f%%"
      // becomes "%.1f%%".
      static const QRegularExpression precision(QStringLiteral("%(\\.\\d+)?f"));
      QString format = AAxis.labelFormat();
      if (format.isEmpty()) format = QStringLiteral("%.0f");
      AAxis.setLabelFormat(format.replace(precision, "%." + decimals + "f"));
    }
  }
  AAxis.setRange(ticks.Min, ticks.Max);
  AAxis.setProperty(kSetRange, QPointF(ticks.Min, ticks.Max));
}

void TidyCategoryAxis(QBarCategoryAxis& AAxis, double ALength) {
  // Thinning keeps the number of categories, so a different count shows that the axis was given
  // other labels.
  if (!AAxis.property(kLabels).isValid() ||
      AAxis.property(kLabels).toStringList().size() != AAxis.categories().size())
    AAxis.setProperty(kLabels, AAxis.categories());
  const QStringList labels = AAxis.property(kLabels).toStringList();
  if (labels.isEmpty() || ALength <= 0) return;
  const QFontMetricsF metrics(AAxis.labelsFont());
  const double each = ALength / labels.size();
  double widest = 0;
  for (const QString& label : labels) widest = std::max(widest, metrics.horizontalAdvance(label.trimmed()));
  int every = 1;
  if (AAxis.orientation() == Qt::Horizontal) {
    // With 10 labels on 400 pixels each has 40; a widest label of 30 plus a text height of 15 does
    // not fit, so the labels are turned.
    const bool upright = widest + metrics.height() > each;
    AAxis.setLabelsAngle(upright ? -90 : 0);
    if (upright) {
      AAxis.setTruncateLabels(false);
      // Upright labels need 1.2 text heights each. At a height of 15 and 10 pixels per label that
      // is 1.8, so every second label shows.
      every = static_cast<int>(std::ceil((metrics.height() * 1.2) / each));
    }
  } else {
    every = static_cast<int>(std::ceil((metrics.height() * 1.1) / each));
  }
  every = std::max(1, every);
  QStringList shown;
  QStringList seen;
  // Skipped labels become invisible but distinct ones instead of being removed, since bars are
  // placed by category position and would shift.
  for (qsizetype i = 0; i < labels.size(); ++i)
    shown << (i % every == 0 ? labels[i] : Unique(QString(QChar(0x200B)), seen));
  if (shown != AAxis.categories()) {
    AAxis.clear();
    AAxis.append(shown);
  }
}

void TidyDateAxis(QDateTimeAxis& AAxis, double ALength) {
  if (!AAxis.property(kTicks).isValid()) AAxis.setProperty(kTicks, AAxis.tickCount());
  const QFontMetricsF metrics(AAxis.labelsFont());
  const double wide = std::max(metrics.horizontalAdvance(AAxis.min().toString(AAxis.format())),
                               metrics.horizontalAdvance(AAxis.max().toString(AAxis.format())));
  const double each =
      AAxis.orientation() == Qt::Horizontal ? wide + 2 * metrics.height() : metrics.height() * 2;
  const int fits = static_cast<int>(ALength / each) + 1;
  // The axis's own tick count is the ceiling and 2 the floor. The inner max keeps the upper bound
  // from dropping below the lower, which std::clamp does not allow.
  AAxis.setTickCount(std::clamp(fits, 2, std::max(2, AAxis.property(kTicks).toInt())));
}

// Tidies the chart of a view once it has been laid out at its size.
class TChartTidier : public QObject {
 public:
  using QObject::QObject;
  // Answers false on every path, so the event still reaches its receiver.
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::Paint && AEvent->type() != QEvent::Resize) return false;
    QChartView* view = qobject_cast<QChartView*>(AWatched);
    // A graphics view paints on its viewport, so the watched object is often the view's child.
    if (!view && AWatched->parent()) view = qobject_cast<QChartView*>(AWatched->parent());
    if (!view || !view->chart()) return false;
    const QString seen = QStringLiteral("%1 %2x%3")
                             .arg(reinterpret_cast<quintptr>(view->chart()))
                             .arg(view->width())
                             .arg(view->height());
    if (view->property("kestroTidied").toString() == seen) return false;
    // Marked before the tidy runs, so the repaint it causes does not queue another one.
    view->setProperty("kestroTidied", seen);
    QPointer<QChartView> later(view);
    // Runs after the current event, as changing a chart in the middle of its painting would
    // disturb it. The chart is fetched again then, because it may have been swapped meanwhile.
    QTimer::singleShot(0, view, [later] {
      if (later && later->chart()) TidyChart(*later->chart());
    });
    return false;
  }
};

}  // namespace

TAxisTicks NiceTicks(double AMin, double AMax, int AMaxTicks) {
  TAxisTicks ticks;
  // Ends that are not finite give the default ticks, 0 to 1.
  if (!std::isfinite(AMin) || !std::isfinite(AMax)) return ticks;
  if (AMax < AMin) std::swap(AMin, AMax);
  if (AMax == AMin) {
    AMin -= 1;
    AMax += 1;
  }
  AMaxTicks = std::max(2, AMaxTicks);
  // The smallest step that could do, then rounded up to a round one. For 0 to 1,130,000 and 11
  // ticks it is 113,000: steps of 100,000 need 13 ticks, steps of 200,000 need 7, so the axis runs
  // to 1,200,000.
  const double raw = (AMax - AMin) / (AMaxTicks - 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    const double step = factor * magnitude;
    // The small allowance keeps an end that already lies on a step from moving one further: 0.3 /
    // 0.1 comes out just under 3.
    const double low = std::floor(AMin / step + 1e-9) * step;
    const double high = std::ceil(AMax / step - 1e-9) * step;
    const int count = static_cast<int>(std::lround((high - low) / step)) + 1;
    // The last factor is taken whatever its count, so a result is always set.
    if (count <= AMaxTicks || factor == 10.0) {
      ticks = {low, high, step, count};
      break;
    }
  }
  return ticks;
}

QString MoneyAxisLabel(double AValue, double AStep) {
  const std::string& currency = FormatSettings().CurrencyString;
  if (AValue == 0) return QString::fromStdString(currency + "0");
  // The step picks the unit, so that every label of an axis has the same one.
  double unit = 1;
  const char* suffix = "";
  // Millions start at steps of 100,000, where one or two decimals suffice: a step of 250,000 is
  // 0.25M, so 1,250,000 reads 1.25M. With steps of 50,000 it reads 1,250K.
  if (AStep >= 1e5) {
    unit = 1e6;
    suffix = "M";
  } else if (AStep >= 1e3) {
    unit = 1e3;
    suffix = "K";
  }
  int decimals = DecimalsFor(AStep / unit);
  if (unit == 1 && decimals > 0) decimals = std::max(decimals, 2);  // pounds and pence
  const std::string pattern =
      decimals == 0 ? "#,##0" : "#,##0." + std::string(static_cast<size_t>(decimals), '0');
  // The sign is written apart so that it stands before the currency, not between currency and
  // digits.
  return QString::fromStdString((AValue < 0 ? "-" : "") + currency +
                                FormatFloat(pattern, std::abs(AValue) / unit) + suffix);
}

// The axis has no labels until TidyChart finds the mark set here and fills them in.
QCategoryAxis* NewMoneyAxis() {
  auto* axis = new QCategoryAxis;
  axis->setProperty(kMoneyAxis, true);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

bool IsMoneyAxis(const QAbstractAxis& AAxis) { return AAxis.property(kMoneyAxis).toBool(); }

void TidyChart(QChart& AChart) {
  // The plot area measured below is only right once pending layout has been done.
  if (AChart.layout()) AChart.layout()->activate();
  AChart.setLocalizeNumbers(true);
  AChart.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));  // thousands separators
  if (!AChart.title().isEmpty())
    AChart.setTitleFont(FittedFont(AChart, AChart.titleFont(), AChart.title(), AChart.size().width() - 20));
  for (QAbstractAxis* axis : AChart.axes()) {
    if (!axis->isVisible()) continue;
    const double length = AxisLength(AChart, *axis);
    if (length <= 0) continue;
    // Done before the label check, so an axis with hidden labels still gets a fitting title.
    if (!axis->titleText().isEmpty())
      axis->setTitleFont(FittedFont(*axis, axis->titleFont(), axis->titleText(), length));
    if (!axis->labelsVisible()) continue;
    if (auto* values = qobject_cast<QValueAxis*>(axis))
      TidyValueAxis(*values, length);
    else if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
      TidyCategoryAxis(*categories, length);
    else if (auto* dates = qobject_cast<QDateTimeAxis*>(axis))
      TidyDateAxis(*dates, length);
  }
}

void InstallChartTidying() {
  static const QString name = QStringLiteral("kestroChartTidying");
  // Needs the application object, so a call before it exists installs nothing. The name finds the
  // filter of an earlier call.
  if (!qApp || qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* tidier = new TChartTidier(qApp);
  tidier->setObjectName(name);
  qApp->installEventFilter(tidier);
}
