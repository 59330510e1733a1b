/*
 * Feeds small analysers, records and series to the chart builders and checks the layouts, colours,
 * labels and figures they hand back, without drawing anything. Each input is set up in code, a
 * builder turns it into plain chart data, and the expectations read that data. Tests that compare
 * formatted text first put the shared FormatSettings to their defaults under a guard.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/results/ORUCFDataRecord.h"
#include "reports/charts/CashflowChartData.h"
#include "tests/model/engine/StandardPortfolio.h"

namespace {

TEST(SliceChart, APerpetualSliceRunsFortyEightMonthsPastTheLastDateAndIsLabelledPerp) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TCashflowAnalyser analyser;
  analyser.TestCase01();  // from 1998, steps up to 2008, open end
  ASSERT_GT(analyser.NumberOfOutputs(), 0);
  TSliceChartSettings settings;
  settings.StartDate = analyser.StartDate();
  const TSliceChartLayout layout = BuildSliceChartLayout(analyser, settings);
  TDateTime lastFinite = settings.StartDate;
  bool perpetual = false;
  for (int i = 0; i < analyser.NumberOfOutputs(); ++i) {
    const TCashflowOutput& o = *analyser.GetOutput(i);
    lastFinite = std::max(lastFinite, std::floor(o.StartDate));
    // An open-ended output has an end date that is not finite, so it must not move lastFinite; it
    // is noted in perpetual instead. Its start date still counts above.
    if (std::isfinite(o.EndDate))
      lastFinite = std::max(lastFinite, std::floor(o.EndDate));
    else
      perpetual = true;
  }
  ASSERT_TRUE(perpetual);
  EXPECT_EQ(layout.Latest, IncMonth(lastFinite, 48));
  bool perpTitle = false;
  for (const TSliceBlock& block : layout.Blocks)
    perpTitle |= block.Title.find(" to Perp: ") != std::string::npos;
  EXPECT_TRUE(perpTitle);
  ASSERT_EQ(layout.BottomLabels.size(), 7u) << "a label count of 6 gives 7 labels";
  EXPECT_EQ(layout.BottomLabels.front(), settings.StartDate);
  EXPECT_DOUBLE_EQ(layout.BottomLabels.back(), layout.Latest);
  EXPECT_GT(layout.AxisMax, 0);
  for (size_t i = 1; i < layout.Blocks.size(); ++i)
    EXPECT_LE(layout.Blocks[i - 1].Y1, layout.Blocks[i].Y1) << "layer blocks by high amount";
}

TEST(SliceChart, NoOutputsNoBlocks) {
  TCashflowAnalyser analyser;
  EXPECT_TRUE(BuildSliceChartLayout(analyser, {}).Blocks.empty());
}

TEST(OutputColors, TheNinthSliceReusesTheFirstColourAndAnEmptyListTakesTheDefaults) {
  const auto& colors = DefaultOutputColors();
  ASSERT_EQ(colors.size(), 8u);
  EXPECT_EQ(colors[0], 4079359u);
  // Index 8 wraps round the eight colours to 0.
  EXPECT_EQ(OutputColor(colors, 8), colors[0]);
  EXPECT_EQ(OutputColor({}, 1), chart_colors::clGreen);
}

TEST(RentMarks, OnlyWhereTheRentChanges) {
  TChartSeriesData rent;
  // The first value gets no mark, nor does the fall to 0, but the return to 12,500 does because
  // the point before it is 0.
  for (double v : {10000.0, 10000.0, 12500.0, 12500.0, 0.0, 12500.0}) rent.Points.push_back({"x", v, {}});
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  const auto marks = RentChangeMarks(rent);
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "12,500", "", "", "12,500"}));
}

TEST(CashflowChart, EveryPeriodButTheLastAndNetReceiptsAfterLoans) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TORUCFDataRecord record;
  record.DisplayName = "Estate";
  record.CashflowPeriods = vpQUARTERLY;
  for (int i = 0; i < 3; ++i) {
    TORUCFPeriodData* p = record.AddCFPeriodData();
    // Starts in months 1, 4 and 7, each ending the day before the next, leave no gap or overlap.
    p->StartDate = EncodeDate(2025, 1 + 3 * i, 1);
    p->EndDate = IncMonth(p->StartDate, 3) - 1;
    p->GrossRent = 1000;
    p->ERVAtStart = 8000;
    p->GroundRent = 100;
    p->SetLoanPayments(50);
  }
  // Three periods give two points. The yearly ERV of 8000 becomes 8000 / 4 = 2000 for a quarter,
  // and net receipts are 1000 - 100 ground rent - 50 loan payments = 850.
  const TCashflowChartData data = BuildCashflowChartData(record);
  EXPECT_EQ(data.Title, "Cashflow for Estate");
  ASSERT_EQ(data.Rent.Points.size(), 2u);
  EXPECT_EQ(data.Labels[0], "02/25");
  EXPECT_DOUBLE_EQ(data.ERV.Points[0].Value, 2000) << "ERV per quarter";
  EXPECT_DOUBLE_EQ(data.NetReceipts.Points[0].Value, 850) << "ground rent deducted once";

  TORUCFDataRecord single;
  single.AddCFPeriodData()->GrossRent = 1000;
  EXPECT_TRUE(BuildCashflowChartData(single).Rent.Points.empty()) << "the last period is never drawn";
}

}  // namespace
