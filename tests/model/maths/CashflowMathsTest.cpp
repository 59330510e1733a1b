#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>
#include <limits>

#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUCashflowDates.h"
#include "model/maths/binary.h"

namespace {

constexpr TDateTime kOpenEnd = 407966;  // 20 December 3016

struct ValueCase {
  const char* name;  // where the expected figure comes from
  double value;
  double expected;
  double tolerance;
};

void ExpectCases(std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases)
    EXPECT_NEAR(c.value, c.expected, c.tolerance)
        << c.name << ": found " << c.value << ", expected " << c.expected;
}

TEST(CashflowMaths, PinnedFigures) {
  const TDateTime vd = EncodeDate(2006, 9, 1);
  ExpectCases({
      {"perpetuity of 10,000 at 7%, yearly in arrears (pinned)",
       CapitalValueOfLevelIncome(10000, vd, kOpenEnd, vd, 0.07, vpYEARLY, valInArrears), 142857, 1},
      {"the same in advance (pinned)",
       CapitalValueOfLevelIncome(10000, vd, kOpenEnd, vd, 0.07, vpYEARLY, valInAdvance), 152857, 1},
      {"the same quarterly in arrears (pinned)",
       CapitalValueOfLevelIncome(10000, vd, kOpenEnd, vd, 0.07, vpQUARTERLY, valInArrears), 146554, 1},
      {"purchase price of incomes (0, 100, 100, 1100) at 10% (pinned)",
       PresentValueInFirstPeriod({0, 100, 100, 1100}, PeriodicRateFromAnnual(vpYEARLY, 0.1)), 1000, 1e-9},
      {"sale price of incomes (-1000, 100, 100, 0) at 10% (pinned)",
       BalancingAmountInLastPeriod({-1000, 100, 100, 0}, PeriodicRateFromAnnual(vpYEARLY, 0.1)), 1100, 1e-9},
      {"quarterly periodic IRR 0.02 as an annual rate (pinned)", AnnualRateFromPeriodic(vpQUARTERLY, 0.02),
       0.082432, 5e-7},
      {"quarterly periodic IRR -0.01 as an annual rate (pinned)", AnnualRateFromPeriodic(vpQUARTERLY, -0.01),
       -0.039404, 5e-7},
      {"IRR of a quarterly array at 2% a quarter, annualised (1.02^4 - 1)",
       AnnualIRR(0.1, {-1000, 20, 20, 20, 1020}, vpQUARTERLY), std::pow(1.02, 4) - 1, 1e-12},
  });
}

// The standard portfolio of the regression suite (rent and ERV 10,000, all
// rates 10%, 1 Sep 2006 to 1 Sep 2016) built up from the engine arithmetic: the
// grid, each period's rent discounted by its period number, and the exit, a
// perpetuity valued at the day after the end and discounted over the years
// to that day.
TEST(CashflowMaths, StandardPortfolioBuiltUp) {
  struct Case {
    const char* name;  // the regression suite's pinned DCF value
    TValuationPeriod basis;
    TValuationAdvanceOrArrears timing;
    double expected;
  } cases[] = {
      {"12-monthly in arrears", vpTWELVEMONTHLY, valInArrears, 100000},
      {"12-monthly in advance", vpTWELVEMONTHLY, valInAdvance, 110000},
      {"3-monthly in arrears", vpTHREEMONTHLY, valInArrears, 103676},
      {"3-monthly in advance", vpTHREEMONTHLY, valInAdvance, 106176},
  };
  const TDateTime vd = EncodeDate(2006, 9, 1);
  const TDateTime end = EncodeDate(2016, 9, 1);
  for (const Case& c : cases) {
    TORUSetOfPaymentPeriods grid;
    TORUCashflowDates::SetUpCashflowPeriods(vd, end, c.basis, grid);
    double value = 0;
    for (int p = 0; p < grid.NumberOfPaymentPeriods(); ++p)
      value += 10000.0 / PeriodsPerYear(c.basis) * DiscountFactorForPeriod(0.1, p, c.basis, c.timing);
    const double exit = CapitalValueOfLevelIncome(10000, end + 1, kOpenEnd, end + 1, 0.1, c.basis, c.timing);
    value += exit * ExitDiscountFactor(0.1, vd, end);
    EXPECT_EQ(std::nearbyint(value), c.expected) << c.name << ": found " << value;
  }
}

TEST(CashflowMaths, LevelIncomes) {
  const TDateTime vd = EncodeDate(2020, 1, 1);
  const TDateTime fiveYears = EncodeDate(2024, 12, 31);
  ExpectCases({
      {"5 years of 1,000 at 10% in arrears: YP 3.790787",
       CapitalValueOfLevelIncome(1000, vd, fiveYears, vd, 0.1, vpYEARLY, valInArrears), 3790.787, 0.001},
      {"deferred 2 years: 1.21 less",
       CapitalValueOfLevelIncome(1000, EncodeDate(2022, 1, 1), EncodeDate(2026, 12, 31), vd, 0.1, vpYEARLY,
                                 valInArrears),
       3790.787 / 1.21, 0.001},
      {"an end before the start is worth 0",
       CapitalValueOfLevelIncome(1000, fiveYears, vd, vd, 0.1, vpYEARLY, valInArrears), 0, 0},
      {"dual rate: YP at 10% with a 3% sinking fund, no tax",
       CapitalValueOfLevelIncome(1000, vd, fiveYears, vd, 0.1, vpYEARLY, valInArrears,
                                 TORUSinkingFund{0.03, 0}),
       1000 / (0.1 + 0.03 / (std::pow(1.03, 5) - 1)), 1e-6},
  });
}

// Level incomes keep their years' purchase and present values by rate and
// periods: more pairs than are kept, asked twice over in turn, give every
// time the very figure worked out afresh.
TEST(CashflowMaths, LevelIncomesKeptTermsAreTheFiguresWorkedAfresh) {
  for (int pass = 0; pass < 2; ++pass)
    for (int r = 1; r <= 40; ++r)
      for (int n = 1; n <= 30; ++n) {
        const double rate = r * 0.0025;
        const double toStart = n % 7;
        const double i = PeriodicRateFromAnnual(vpQUARTERLY, rate);
        const double afresh = 1000 / PeriodsPerYear(vpQUARTERLY) * YearsPurchaseSingleRate(i, n) *
                              PresentValueOfOne(i, toStart - 1);
        const double value =
            CapitalValueOfLevelIncomeOverPeriods(1000, n, toStart, rate, vpQUARTERLY, valInAdvance);
        ASSERT_EQ(value, afresh) << "rate " << rate << ", " << n << " periods, pass " << pass;
      }
}

TEST(CashflowMaths, DiscountFactorsByPeriodNumber) {
  ExpectCases({
      {"period 0 in advance", DiscountFactorForPeriod(0.1, 0, vpYEARLY, valInAdvance), 1, 0},
      {"period 0 in arrears", DiscountFactorForPeriod(0.1, 0, vpYEARLY, valInArrears), 1 / 1.1, 1e-15},
      {"period 3 quarterly in advance", DiscountFactorForPeriod(0.1, 4, vpQUARTERLY, valInAdvance), 1 / 1.1,
       1e-12},
      {"an exit of 1,000,000 at 6%, 15 Mar 2024 to 14 Mar 2034: 120 months (pinned about 558,395)",
       1e6 * ExitDiscountFactor(0.06, EncodeDate(2024, 3, 15), EncodeDate(2034, 3, 14)), 558395, 0.5},
      {"an exit ignores the days of the month: 1 Mar to 30 Mar is 0 months",
       ExitDiscountFactor(0.06, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 29)), 1, 0},
      {"extra period of a 10-year yearly grid in arrears",
       DiscountFactorForPeriod(0.1, 10, vpTWELVEMONTHLY, valInArrears), std::pow(1.1, -11), 1e-15},
  });
}

// Present values of one taken in turn from running products are, to the bit,
// those pow gives: rates of every kind a run meets, rates given in per cent,
// none, near -1, powers past 2^600, a base that is not finite; taken one at a
// time and in blocks that straddle the steps' own blocks; a sweep of
// quarterly rates where every 40 powers hold a few that pow must give itself;
// and one of monthly rates whose powers run past 2^64, within which the
// products nearer a step of pow's double than elsewhere are taken as its figure.
TEST(CashflowMaths, PresentValueStepsArePowsOwnFigures) {
  auto expectSteps = [](double iRate, int iPowers, size_t iChunk) {
    TPresentValueSteps steps(iRate);
    std::vector<double> values(static_cast<size_t>(iPowers));
    for (size_t first = 0; first < values.size(); first += iChunk)
      steps.Next(std::min(iChunk, values.size() - first), values.data() + first);
    for (int n = 0; n < iPowers; ++n) {
      const double afresh = PresentValueOfOne(iRate, n);
      if (std::bit_cast<std::uint64_t>(values[static_cast<size_t>(n)]) !=
          std::bit_cast<std::uint64_t>(afresh))
        return ::testing::AssertionFailure() << "rate " << iRate << ", power " << n << ": found "
                                             << values[static_cast<size_t>(n)] << ", pow gives " << afresh;
    }
    return ::testing::AssertionSuccess();
  };
  const struct {
    const char* Name;
    double Rate;
  } kRates[] = {
      {"10% a year quarterly", 0.0241136890844451},
      {"7% a year quarterly", 0.0170585186},
      {"a negative rate", -0.00501},
      {"no rate", 0},
      {"a rate near 0", 1e-12},
      {"a rate near -1: powers below 2^-600", -0.9999},
      {"50%: powers past 2^600", 0.5},
      {"7.5 read as per cent", 7.5},
      {"1, not read as per cent", 1},
      {"just above 1, read as per cent", 1.0000000001},
      {"250 read as per cent", 250},
      {"an infinite rate", std::numeric_limits<double>::infinity()},
      {"a rate that is not a number", std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& c : kRates)
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}, size_t{100}, size_t{4096}})
      EXPECT_TRUE(expectSteps(c.Rate, 4096, chunk)) << c.Name << ", in blocks of " << chunk;
  for (int r = 0; r < 20000; ++r)
    ASSERT_TRUE(expectSteps(PeriodicRateFromAnnual(vpQUARTERLY, -0.02 + r * 1.37e-5), 41, 41));
  for (int r = 0; r < 300; ++r)
    ASSERT_TRUE(expectSteps(PeriodicRateFromAnnual(vpMONTHLY, 0.02 + r * 0.00161), 4096, 4096));
}

// A sum of amounts by period number is, to the bit, the sum of each amount
// times its factor worked out afresh, whether the factor table is filled by
// the sum or by single factors first, and single factors read after a sum
// are those worked out afresh: more rates than the table keeps, zero amounts
// of either sign left out, amounts of either sign, a period number past the table's end.
TEST(CashflowMaths, DiscountedSumIsTheFactorsOneByOne) {
  std::vector<double> amounts(4096, 0.0);
  for (size_t n = 0; n < 60; ++n)
    amounts[n] =
        n % 3 == 1 ? (n % 2 ? 0.0 : -0.0) : (n % 4 == 3 ? -1 : 1) * (1000.0 + 37.5 * static_cast<double>(n));
  amounts[4095] = 250;
  auto oneByOne = [&](double iRate, TValuationPeriod iType, TValuationAdvanceOrArrears iWhen, bool iAfresh) {
    const int shift = iWhen == valInAdvance ? 0 : 1;
    double sum = 0;
    for (size_t n = 0; n < amounts.size(); ++n) {
      if (amounts[n] == 0) continue;
      const int periods = static_cast<int>(n);
      sum += amounts[n] * (iAfresh ? PresentValueOfOne(PeriodicRateFromAnnual(iType, iRate), periods + shift)
                                   : DiscountFactorForPeriod(iRate, periods, iType, iWhen));
    }
    return sum;
  };
  for (TValuationPeriod type : {vpQUARTERLY, vpMONTHLY, vpYEARLY})
    for (TValuationAdvanceOrArrears when : {valInAdvance, valInArrears})
      for (int r = 1; r <= 6; ++r) {
        const double sumFirst = 0.0325 * r;
        const double afresh = oneByOne(sumFirst, type, when, true);
        ASSERT_EQ(DiscountedSumByPeriod(amounts, sumFirst, type, when), afresh) << "rate " << sumFirst;
        ASSERT_EQ(oneByOne(sumFirst, type, when, false), afresh) << "rate " << sumFirst;
        const double factorsFirst = sumFirst + 0.001;
        oneByOne(factorsFirst, type, when, false);
        ASSERT_EQ(DiscountedSumByPeriod(amounts, factorsFirst, type, when),
                  oneByOne(factorsFirst, type, when, true))
            << "rate " << factorsFirst;
      }
}

TEST(CashflowMaths, InternalRateOfReturn) {
  ExpectCases({
      {"(-1000, 100, 100, 1100): 10%", InternalRateOfReturn(0.05, {-1000, 100, 100, 1100}), 0.1, 1e-12},
      {"(-100, 10, 10, 110): 10%", InternalRateOfReturn(0, {-100, 10, 10, 110}), 0.1, 1e-12},
      {"a far guess still finds the only rate", InternalRateOfReturn(5, {-100, 10, 10, 110}), 0.1, 1e-12},
      {"a loss: (-100, 50, 40): negative rate",
       NetPresentValue({-100, 50, 40}, InternalRateOfReturn(0.1, {-100, 50, 40})), 0, 1e-9},
      {"two rates, guess near 10%", InternalRateOfReturn(0.05, {-100, 230, -132}), 0.1, 1e-12},
      {"two rates, guess near 20%", InternalRateOfReturn(0.25, {-100, 230, -132}), 0.2, 1e-12},
      {"zeros at the ends", InternalRateOfReturn(0.1, {0, -1000, 0, 1210, 0}), 0.1, 1e-12},
  });
}

TEST(CashflowMaths, InternalRateOfReturnRaisesWhenThereIsNone) {
  struct Case {
    const char* name;
    TArrayOfDouble amounts;
  } cases[] = {
      {"no sign change", {100, 100, 100}},
      {"all zeros", {0, 0, 0}},
      {"empty", {}},
      {"two sign changes and no real rate", {-100, 250, -160}},
  };
  for (const Case& c : cases) EXPECT_THROW(InternalRateOfReturn(0.1, c.amounts), EIRRNotFound) << c.name;
  EXPECT_THROW(InternalRateOfReturn(-1, {-100, 110}), EArgumentError) << "a guess of -1";
  EXPECT_THROW(InternalRateOfReturn(0.1, {-100, std::numeric_limits<double>::quiet_NaN()}), EArgumentError);
}

TEST(CashflowMaths, DoubleSignChange) {
  struct Case {
    const char* name;
    TArrayOfDouble amounts;
    bool warning;
  } cases[] = {
      {"(-100, 10, 10, 110): one change", {-100, 10, 10, 110}, false},
      {"(-100, 250, -160): two changes", {-100, 250, -160}, true},
      {"(-100, 0, 50): a zero breaks the change", {-100, 0, 50}, false},
      {"(-100, 0, 50, -10, 5): changes across zeros are not counted, later ones are",
       {-100, 0, 50, -10, 5},
       true},
      {"empty", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckIRRArrayForDoubleSignChange(c.amounts), c.warning) << c.name;
}

TEST(CashflowMaths, Rounding) {
  ExpectCases({
      {"half to even, down", RoundWholeHalfEven(2.5), 2, 0},
      {"half to even, up", RoundWholeHalfEven(3.5), 4, 0},
      {"negative half", RoundWholeHalfEven(-2.5), -2, 0},
      {"below half", RoundWholeHalfEven(2.4999), 2, 0},
      {"money to four decimals", RoundToMoney(1234.567891), 1234.5679, 1e-12},
      {"money, an exact half ten-thousandth to even, down", RoundToMoney(1.03125), 1.0312, 1e-12},
      {"money, an exact half ten-thousandth to even, up", RoundToMoney(1.09375), 1.0938, 1e-12},
  });
  EXPECT_THROW(RoundWholeHalfEven(std::numeric_limits<double>::infinity()), EOverflow);
  EXPECT_THROW(RoundToMoney(std::numeric_limits<double>::quiet_NaN()), EOverflow);
}

// The value of a perpetuity of 10,000 at r per cent: the shape of an
// equivalent-yield search.
double PerpetuityAtPercent(double percent) { return 10000 / (percent / 100); }

TEST(CashflowMaths, SolverTrialsConvergeWithinTheLimits) {
  TORUBinarySearch search;
  search.SetTargetValue(125000);
  search.SetStartMax(20);
  search.SetStartMin(2);
  const TORUSolverOutcome out = RunSolverTrials(search, 125000, 125000, true, PerpetuityAtPercent);
  EXPECT_TRUE(out.Converged);
  EXPECT_LE(out.Trials, SolverMaxTrials);
  EXPECT_LE(std::fabs(out.LastMiss), SolverConvergedMiss);
  EXPECT_TRUE(SolverAccepts(out.LastMiss));
  EXPECT_NEAR(out.Input, 8, 8 * 2e-5) << "10,000 / 8% = 125,000";
}

TEST(CashflowMaths, SolverTrialsThatMiss) {
  int calls = 0;
  auto constant = [&calls](double) {
    ++calls;
    return 1.0;
  };
  TORUBinarySearch search;
  search.SetTargetValue(2);
  search.SetStartMax(20);
  search.SetStartMin(2);
  const TORUSolverOutcome out = RunSolverTrials(search, 2, 2, true, constant);
  EXPECT_FALSE(out.Converged);
  EXPECT_LE(calls, SolverMaxTrials);
  EXPECT_EQ(out.Trials, calls);
  EXPECT_EQ(out.LastMiss, -0.5);
  EXPECT_FALSE(SolverAccepts(out.LastMiss));

  // A perpetuity of 10,000 worth 100 needs 10,000%: the inputs pass 100%.
  TORUBinarySearch capped;
  capped.SetTargetValue(100);
  capped.SetStartMax(20);
  capped.SetStartMin(2);
  calls = 0;
  auto counted = [&calls](double percent) {
    ++calls;
    return PerpetuityAtPercent(percent);
  };
  const TORUSolverOutcome stopped = RunSolverTrials(capped, 100, 100, false, counted, 100);
  EXPECT_FALSE(stopped.Converged);
  EXPECT_GT(std::fabs(stopped.Input), 100) << "ends when the next input passes the limit";
  EXPECT_LT(calls, SolverMaxTrials);
  EXPECT_EQ(stopped.Trials, calls);

  // A value that needs a rate below -100%: no input under the floor is tried.
  TORUBinarySearch floored;
  floored.SetTargetValue(500);
  floored.SetStartMax(20);
  floored.SetStartMin(2);
  double lowest = 0;
  calls = 0;
  auto falling = [&calls, &lowest](double percent) {
    ++calls;
    lowest = std::min(lowest, percent);
    return -percent;
  };
  const TORUSolverOutcome floor =
      RunSolverTrials(floored, 500, 500, true, falling, std::numeric_limits<double>::infinity(), -100);
  EXPECT_FALSE(floor.Converged);
  EXPECT_LT(floor.Input, -100) << "ends when the next input is below the floor";
  EXPECT_GE(lowest, -100);
  EXPECT_EQ(floor.Trials, calls);

  TORUBinarySearch zero;
  EXPECT_THROW(RunSolverTrials(zero, 0, 0, true, constant), EZeroDivide) << "a miss on a scale of 0";
}

TEST(CashflowMaths, SolverMissAcceptanceBoundaries) {
  EXPECT_TRUE(SolverAccepts(0.0049));
  EXPECT_FALSE(SolverAccepts(0.005)) << "accepted only below 0.5%";
  EXPECT_FALSE(SolverAccepts(-0.006));
  EXPECT_FALSE(SolverAccepts(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_DOUBLE_EQ(SolverMiss(101, 100, 100), 0.01);
}

}  // namespace

namespace {

double Perpetuity(double rate) { return 10000 / rate; }

TEST(CashflowSearches, EquivalentYield) {
  struct Case {
    const char* name;  // the rate that gives the target, by hand
    double target;
    double guess;
    std::function<double(double)> valuation;
    double expected;
  } cases[] = {
      {"a perpetuity of 10,000 worth 125,000: 8%", 125000, 0.07, Perpetuity, 0.08},
      {"the same from a guess below 2%", 125000, 0.01, Perpetuity, 0.08},
      {"a negative yield, which only the second search (2%, -2%) brackets", 110000, 0.05,
       [](double r) { return 100000 * (1 - 10 * r); }, -0.01},
      {"a target of 0 (its miss on a scale of 100,000)", 0, 0.07, [](double r) { return 1e6 * (0.05 - r); },
       0.05},
  };
  for (const Case& c : cases) {
    const double rate = SolveDCFEquivalentYield(c.target, c.guess, c.valuation);
    EXPECT_NEAR(rate, c.expected, std::fabs(c.expected) * 1e-4) << c.name;
  }
}

TEST(CashflowSearches, EquivalentYieldFirstTrialsAndMisses) {
  std::vector<double> trials;
  auto recording = [&trials](double rate) {
    trials.push_back(rate);
    return Perpetuity(rate);
  };
  SolveDCFEquivalentYield(125000, 0.01, recording);
  ASSERT_GE(trials.size(), 2u);
  EXPECT_DOUBLE_EQ(trials[0], 0.2) << "a starting guess of 1% is below 2: the first trial is 20%";
  EXPECT_DOUBLE_EQ(trials[1], 0.02) << "the second is 2%";

  trials.clear();
  EXPECT_EQ(SolveDCFEquivalentYield(125000, 0.07,
                                    [&trials](double r) {
                                      trials.push_back(r);
                                      return 5.0;
                                    }),
            0)
      << "no rate reaches the value: 0";
  EXPECT_LE(trials.size(), 2u * SolverMaxTrials) << "at most 100 trials in each of the two searches";
}

TEST(CashflowSearches, PurchasePriceForAnIRR) {
  // Incomes (100,000, 100,000, 1,100,000) after a price paid in period 0.
  auto irrAtPrice = [](double price) { return AnnualIRR(0.1, {-price, 1e5, 1e5, 1.1e6}, vpYEARLY); };
  const double startMax = 1.2e6;
  EXPECT_NEAR(SolvePurchasePriceForIRR(0.1, startMax, irrAtPrice), 1e6, 1e6 * 2e-5)
      << "10% is paid by 1,000,000";
  EXPECT_EQ(SolvePurchasePriceForIRR(0.1, startMax, [](double) { return 0.5; }), 0)
      << "no price reaches it: 0";
}

}  // namespace

// Worked by hand: costs take what separates the two values; the flat rate's
// share of them is the rate on the value with costs, the rest is the duty.
TEST(CashflowMaths, BandedStampDutyIsTheCostsBeyondTheFlatRate) {
  ExpectCases({
      {"1,000,000 less 930,000 = 70,000; 1.8% of 930,000 = 16,740", BandedStampDuty(1000000, 930000, 0.018),
       53260, 1e-9},
      {"costs of exactly the flat rate leave no duty", BandedStampDuty(1018000, 1000000, 0.018), 0, 1e-9},
      {"no flat rate: all the costs are duty", BandedStampDuty(500000, 480000, 0), 20000, 1e-9},
  });
}
