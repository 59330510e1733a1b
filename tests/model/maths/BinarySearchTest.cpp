#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "model/maths/binary.h"

namespace {

// Runs the caller's loop: propose, evaluate, report (with or without the
// relative miss), and returns every proposal.
std::vector<double> RunSearch(TORUBinarySearch& s, const std::function<double(double)>& f, int trials,
                              bool reportMiss = true) {
  std::vector<double> inputs;
  for (int i = 0; i < trials; ++i) {
    double x = s.NextInput();
    double r = f(x);
    inputs.push_back(x);
    s.AddResults(x, r, reportMiss ? (r - s.TargetValue()) / s.TargetValue() : -1);
  }
  return inputs;
}

TORUBinarySearch Search(double target, double startMax, double startMin) {
  TORUBinarySearch s;
  s.SetTargetValue(target);
  s.SetStartMax(startMax);
  s.SetStartMin(startMin);
  return s;
}

// The worked example: f(x) = 1000 - 10x, target 500, starts 8 and 2.
const std::vector<double> kExpected = {8,      2,      11.652, 16.710, 23.389, 31.513,
                                       40.019, 46.678, 49.586, 49.993, 50.000};

TEST(BinarySearch, ProposalsOfTheDecreasingExample) {
  TORUBinarySearch s = Search(500, 8, 2);
  auto inputs = RunSearch(
      s, [](double x) { return 1000 - 10 * x; }, 11);
  ASSERT_EQ(inputs.size(), kExpected.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_NEAR(inputs[i], kExpected[i], 0.0005) << "proposal " << i + 1;
  EXPECT_FALSE(s.HaveFoundRange());
}

TEST(BinarySearch, ResultsBeyond32BitsBehaveAsInRange) {
  // The same example scaled by 5 million: every result lies above 2^31.
  const double k = 5e6;
  TORUBinarySearch s = Search(500 * k, 8, 2);
  auto inputs = RunSearch(
      s, [k](double x) { return (1000 - 10 * x) * k; }, 11);
  ASSERT_EQ(inputs.size(), kExpected.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_NEAR(inputs[i], kExpected[i], 0.0005) << "proposal " << i + 1;

  // And with every result below -2^31.
  TORUBinarySearch n = Search(-500 * k, 8, 2);
  auto neg = RunSearch(
      n, [k](double x) { return -(1000 - 10 * x) * k; }, 3);
  EXPECT_TRUE(std::isfinite(neg[2]));
  EXPECT_DOUBLE_EQ(n.HighestValue(), -920 * k);
  EXPECT_DOUBLE_EQ(n.LowestValue(), -980 * k);
}

TEST(BinarySearch, EmptySearchSentinels) {
  TORUBinarySearch s;
  EXPECT_EQ(s.HighestValue(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(s.LowestValue(), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(s.HaveFoundRange());
}

TEST(BinarySearch, InterpolatesBetweenNearestTrialsIgnoringExactHits) {
  TORUBinarySearch s = Search(50, 0, 0);
  s.AddResults(1, 100, -1);
  s.AddResults(2, 50, -1);  // equals the target: neither above nor below
  s.AddResults(3, 20, -1);
  s.AddResults(0, 200, -1);
  ASSERT_TRUE(s.HaveFoundRange());
  // Nearest above is (1, 100), nearest below (3, 20): 3 + (1 - 3) * 30 / 80.
  EXPECT_DOUBLE_EQ(s.NextInput(), 2.25);
}

// A target set after the trials sorts them afresh; of equal results the earliest is the nearest.
TEST(BinarySearch, TargetSetAfterTheTrials) {
  TORUBinarySearch s = Search(0, 0, 0);
  s.AddResults(1, 100, -1);
  s.AddResults(5, 100, -1);
  s.AddResults(3, 20, -1);
  EXPECT_FALSE(s.HaveFoundRange());
  s.SetTargetValue(50);
  ASSERT_TRUE(s.HaveFoundRange());
  EXPECT_DOUBLE_EQ(s.NextInput(), 2.25);  // 3 + (1 - 3) * 30 / 80, from (1, 100) not (5, 100)
}

TEST(BinarySearch, IncreasingFunctionKeepsProposingTheSameStep) {
  TORUBinarySearch s = Search(500, 8, 2);
  auto inputs = RunSearch(
      s, [](double x) { return 10 * x; }, 9);
  for (size_t i = 2; i < inputs.size(); ++i) EXPECT_DOUBLE_EQ(inputs[i], -34) << i;
}

TEST(BinarySearch, AfterTenTrialsWithoutMissTheStepsDoubleOrMultiplyByTen) {
  TORUBinarySearch up = Search(500, 8, 2);
  RunSearch(
      up, [](double x) { return 10 * x; }, 10, false);
  EXPECT_DOUBLE_EQ(up.NextInput(), 16);  // twice the best trial's input

  TORUBinarySearch down = Search(500, 8, 2);
  auto inputs = RunSearch(
      down, [](double x) { return 1000 - 10 * x; }, 10, false);
  EXPECT_DOUBLE_EQ(down.NextInput(), 10 * inputs.back());

  // A last miss of 100 % or more also stops the proportional steps.
  TORUBinarySearch big = Search(500, 8, 2);
  for (int i = 0; i < 10; ++i) big.AddResults(8, 80, 2.0);
  EXPECT_DOUBLE_EQ(big.NextInput(), 16);
}

TEST(BinarySearch, StepFromAZeroResult) {
  TORUBinarySearch up = Search(10, 4, 2);
  up.AddResults(4, 0, -1);
  up.AddResults(2, -5, -1);
  EXPECT_DOUBLE_EQ(up.NextInput(), 8);  // upward: twice the input

  TORUBinarySearch down = Search(-10, 4, 2);
  down.AddResults(4, 0, -1);
  down.AddResults(2, 5, -1);
  EXPECT_DOUBLE_EQ(down.NextInput(), 40);  // downward: tenfold
}

}  // namespace

namespace {

TEST(BinarySearch, NonFiniteTrialsDoNotStallTheSearch) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::function<double(double)> f;
    double target, startMax, startMin, answer;
  } cases[] = {
      // a pole at the first start value: 100/0 is infinite
      {"pole at a start value", [](double x) { return 100 / x; }, 1000, 0, 0.2, 0.1},
      // the proportional step lands on the pole
      {"step onto the pole", [](double x) { return 100 / x; }, 1000, 0.5, 0.2, 0.1},
      // NaN below zero: the search goes on from the finite trial
      {"NaN at a start value", [nan](double x) { return x < 0 ? nan : 1000 - 10 * x; }, 500, 8, -2, 50},
  };
  for (const auto& c : cases) {
    TORUBinarySearch s = Search(c.target, c.startMax, c.startMin);
    auto inputs = RunSearch(s, c.f, 40);
    EXPECT_NEAR(inputs.back(), c.answer, 1e-9) << c.name;
  }
}

TEST(BinarySearch, AllNaNResultsKeepToTheStartValues) {
  TORUBinarySearch s = Search(500, 8, 2);
  auto inputs = RunSearch(
      s, [](double) { return std::numeric_limits<double>::quiet_NaN(); }, 6);
  EXPECT_EQ(inputs, (std::vector<double>{8, 2, 8, 2, 8, 2}));
  EXPECT_FALSE(s.HaveFoundRange());
}

}  // namespace
