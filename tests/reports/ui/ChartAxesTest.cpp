// Charts stay readable at the size they are drawn: money axes in the money
// form, no axis of equal labels, crowded category labels upright or thinned,
// titles in a font that fits.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QValueAxis>
#include <set>

#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/ChartAxes.h"
#include "reports/ui/charts/ChartPictures.h"
#include "tests/support/ChartAxisLabels.h"

namespace {

// The axis step, not the value, decides between K and M: 1,200,000 is written £1,200K with a step
// of 50,000, while 1,250,000 is £1.25M with a step of 250,000. Small amounts with pence get at
// least two decimals, and more where the step needs them, as in £3.125.
TEST(ChartAxes, MoneyLabelsCarryTheSignSeparatorsAndKOrM) {
  struct Case {
    double value, step;
    const char* expected;
  } cases[] = {
      {1117625, 1, "£1,117,625"}, {250000, 50000, "£250K"},    {1250000, 250000, "£1.25M"},
      {3000000, 1000000, "£3M"},  {-500000, 100000, "-£0.5M"}, {750, 250, "£750"},
      {12500, 2500, "£12.5K"},    {0, 200000, "£0"},           {1200000, 50000, "£1,200K"},
      {12.5, 2.5, "£12.50"},      {0.25, 0.05, "£0.25"},       {3.125, 0.125, "£3.125"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoneyAxisLabel(c.value, c.step).toStdString(), c.expected) << c.value << " step " << c.step;
}

// From 0 to 1,117,625 with at most six ticks, a step of 200,000 would need seven, so 250,000 is
// taken and the axis ends at 1,250,000. A range of no width is widened: 5 to 5 becomes 4 to 6.
TEST(ChartAxes, TicksAreRoundAndCoverTheRange) {
  struct Case {
    double low, high;
    int most;
    double min, max, step;
  } cases[] = {
      {0, 1117625, 6, 0, 1250000, 250000}, {0, 0.5, 6, 0, 0.5, 0.1}, {3.2, 7.9, 11, 3, 8, 0.5},
      {-40, 95, 5, -50, 100, 50},          {5, 5, 6, 4, 6, 0.5},
  };
  for (const Case& c : cases) {
    const TAxisTicks t = NiceTicks(c.low, c.high, c.most);
    EXPECT_DOUBLE_EQ(t.Min, c.min) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(t.Max, c.max) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(t.Step, c.step) << c.low << ".." << c.high;
    EXPECT_LE(t.Count, c.most);
  }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An empty list
// would otherwise pass the callers' test for repeated labels.
QStringList ValueLabels(QValueAxis& AAxis, const QLocale& ALocale) {
  const QStringList labels = kestro_test::ValueAxisLabels(AAxis, ALocale);
  EXPECT_FALSE(labels.isEmpty()) << AAxis.labelFormat().toStdString();
  return labels;
}

TEST(ChartAxes, CashflowChartOfTwentyYearsInASmallPicture) {
  TCashflowChartData data;
  data.Title = "Cashflow for Unit 12, Acme Stores Ltd, High Street";
  // Twenty years of quarters, labelled from 1/25 to 8/44. The labels must all differ, since a
  // category axis does not keep duplicates.
  for (int q = 0; q < 80; ++q) {
    const std::string label = std::to_string(q % 12 + 1) + "/" + std::to_string(25 + q / 4);
    data.Labels.push_back(label);
    data.Rent.Points.push_back({label, 1117625.0 + q * 1000, ""});
    data.ERV.Points.push_back({label, 1000000.0, ""});
    data.NetReceipts.Points.push_back({label, 950000.0, ""});
  }
  std::unique_ptr<QChart> chart = MakeCashflowChart(data);
  const std::string file = ChartPictureFolder() + "tidy-test.png";
  // The checks below read the chart after this call, because the axes and title are fitted to the
  // size being drawn. The picture file is not needed and is removed.
  ASSERT_TRUE(SaveChartPicture(*chart, 400, 300, file, cfPng));
  std::remove(file.c_str());

  EXPECT_LE(QFontMetricsF(chart->titleFont()).horizontalAdvance(chart->title()), 400 - 20)
      << "the title fits";
  bool sawMoney = false, sawPeriods = false;
  for (QAbstractAxis* axis : chart->axes()) {
    if (!axis->isVisible()) continue;
    if (auto* values = qobject_cast<QValueAxis*>(axis)) {
      const QStringList labels = ValueLabels(*values, chart->locale());
      EXPECT_GE(labels.size(), 2);
      // A set drops duplicates, so equal sizes mean that no two labels are the same.
      EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(), static_cast<size_t>(labels.size()))
          << labels.join(" | ").toStdString();
      EXPECT_TRUE(IsMoneyAxis(*axis));
      for (const QString& label : labels)
        EXPECT_TRUE(kestro_test::IsMoneyLabel(label)) << label.toStdString();
      sawMoney = true;
    }
    if (auto* periods = qobject_cast<QBarCategoryAxis*>(axis)) {
      EXPECT_EQ(periods->count(), 80);
      EXPECT_EQ(periods->labelsAngle(), -90);
      // Thinned labels stay in the axis as blanks or zero-width spaces, so the count of 80 still
      // holds and only labels with visible text are counted here.
      int shown = 0;
      for (const QString& label : periods->categories())
        if (!label.trimmed().remove(QChar(0x200B)).isEmpty()) ++shown;
      // Upright labels a line apart: far fewer than 80 fit a 300-pixel-wide plot.
      EXPECT_LT(shown, 40);
      EXPECT_GT(shown, 3);
      sawPeriods = true;
    }
  }
  // Without these two checks a chart with no visible axes would pass, as the loop would have
  // nothing to test.
  EXPECT_TRUE(sawMoney);
  EXPECT_TRUE(sawPeriods);
}

TEST(ChartAxes, ASmallRangeGetsDecimalsNotARowOfZeros) {
  QChart chart;
  auto* axis = new QValueAxis;
  // With no decimals, ticks between 0 and 0.5 would be written as repeated whole numbers. Saving
  // the picture has to replace this format with one that tells the ticks apart.
  axis->setLabelFormat(QStringLiteral("%.0f"));
  axis->setRange(0, 0.5);
  // The chart takes ownership of the axis here, so the test does not delete it.
  chart.addAxis(axis, Qt::AlignLeft);
  const std::string file = ChartPictureFolder() + "tidy-zero.png";
  ASSERT_TRUE(SaveChartPicture(chart, 500, 300, file, cfPng));
  std::remove(file.c_str());
  const QStringList labels = ValueLabels(*axis, chart.locale());
  EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(), static_cast<size_t>(labels.size()))
      << labels.join(" | ").toStdString();
}

}  // namespace
