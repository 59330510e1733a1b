/*
 * Checks how rents, revenue adjustments, ground rents, costs and loan movements are discounted to
 * present values. A record reads the period length and the in-advance or in-arrears timing from a
 * settings object it points to, and takes its period number and rates from its own fields. The
 * expected figures divide the amount by (1 + rate) raised to the years those give. Settings must
 * be attached before a discounted figure is asked for, while plain amounts work without them.
 * Discount terms, which gather amounts by period and are valued later at a chosen rate, are built
 * in two ways and compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"

namespace {

struct Basis {
  TValuationPeriod period;
  TValuationAdvanceOrArrears timing;
};

struct RentCase {
  const char* name;  // where the expected figure comes from
  Basis basis;
  int periodNumber;
  double rate;
  double expected;
  // 0.005 for expected figures written rounded to two decimals, 1e-9 for those computed in the
  // table.
  double tolerance;
};

TEST(AmountsAtDates, DiscountedByPeriodNumber) {
  // The discount runs for n periods in advance and n + 1 in arrears. Quarterly in arrears at 8%,
  // period 0 gives 1000 / 1.08^0.25 = 980.94 and period 3 gives 1000 / 1.08 = 925.93. The monthly
  // row must keep the short exponent 0.083333333: a full year, 1000 / 1.1, would differ by about
  // 0.0000003, more than its tolerance.
  const RentCase cases[] = {
      {"quarterly in advance at 8%, period 0: not discounted",
       {vpQUARTERLY, valInAdvance},
       0,
       0.08,
       1000,
       1e-9},
      {"quarterly in advance at 8%, period 4: one year",
       {vpQUARTERLY, valInAdvance},
       4,
       0.08,
       1000 / 1.08,
       1e-9},
      {"quarterly in arrears at 8%, period 0: one quarter",
       {vpQUARTERLY, valInArrears},
       0,
       0.08,
       980.94,
       0.005},
      {"quarterly in arrears at 8%, period 3: one year", {vpQUARTERLY, valInArrears}, 3, 0.08, 925.93, 0.005},
      {"three-monthly discounts as quarterly", {vpTHREEMONTHLY, valInArrears}, 3, 0.08, 1000 / 1.08, 1e-9},
      {"yearly in arrears at 10%, period 1: two years",
       {vpTWELVEMONTHLY, valInArrears},
       1,
       0.1,
       1000 / 1.21,
       1e-9},
      {"monthly in arrears at 10%, period 11: 12 months at exponent 0.083333333",
       {vpMONTHLY, valInArrears},
       11,
       0.1,
       1000 / std::pow(1.1, 0.083333333 * 12),
       1e-9},
      {"a rate of 8 is taken as 8%", {vpYEARLY, valInAdvance}, 1, 8, 1000 / 1.08, 1e-9},
  };
  for (const RentCase& c : cases) {
    TORUGlobalValuationSettings settings;
    settings.SetCashflowPeriods(c.basis.period);
    settings.SetValuationInAdvanceOrArrears(c.basis.timing);
    TORURentAtDate rent;
    rent.SetGlobalSettings(&settings);
    rent.SetPeriodNumber(c.periodNumber);
    // The two slices add up to 1000 and share one rate, so their separate discounts must sum to
    // the discount of 1000.
    rent.SetRentHardCore(600);
    rent.SetRentTopSlice(400);
    rent.HardCoreRate = c.rate;
    rent.TopsliceRate = c.rate;
    EXPECT_NEAR(rent.GetDiscountedRent(), c.expected, c.tolerance) << c.name;
    EXPECT_NEAR(rent.GetDiscountedRent(c.rate), c.expected, c.tolerance) << c.name << " (rate given)";
  }
}

TEST(AmountsAtDates, EachAmountAtItsOwnRate) {
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpYEARLY);
  settings.SetValuationInAdvanceOrArrears(valInArrears);
  TORURentAtDate rent;
  rent.SetGlobalSettings(&settings);
  // Period 0, yearly in arrears, is exactly one year away, so each divisor below is simply 1 +
  // rate.
  rent.SetPeriodNumber(0);
  rent.SetRentHardCore(800);
  rent.SetRentTopSlice(200);
  rent.HardCoreRate = 0.05;
  rent.TopsliceRate = 0.25;
  rent.BalancingPayment = 50;
  rent.GroundRent = 100;
  EXPECT_EQ(rent.GetRent(), 1000);
  EXPECT_NEAR(rent.PresentDayHard(), 800 / 1.05, 1e-9);
  EXPECT_NEAR(rent.PresentDayTop(), 200 / 1.25, 1e-9);
  EXPECT_NEAR(rent.GetDiscountedRent(), 800 / 1.05 + 200 / 1.25, 1e-9);
  EXPECT_NEAR(rent.GetDiscountedBalancingPayment(), 50 / 1.05, 1e-9) << "at the hard-core rate";
  EXPECT_NEAR(rent.GetDiscountedGroundRent(), 100 / 1.05, 1e-9) << "at the hard-core rate";
  // A rate passed in replaces both of the record's own rates: 1000 / 1.1, not 800 / 1.05 + 200 /
  // 1.25.
  EXPECT_NEAR(rent.GetDiscountedRent(0.1), 1000 / 1.1, 1e-9);

  // No period number is set on this record or on the ground rent below, so both figures also rely
  // on a new record starting at period 0: 30 / 1.2 = 25, and 110 / 1.1 + 125 / 1.25 = 200.
  TORURevenueAdjustmentRentReview adjustment;
  adjustment.SetGlobalSettings(&settings);
  adjustment.RevenueAdjustment = 30;
  adjustment.DiscountRate = 0.2;
  EXPECT_EQ(adjustment.GetRevenueAdjustment(), 30);
  EXPECT_NEAR(adjustment.GetDiscountedRevenueAdjustment(), 25, 1e-9);
  EXPECT_EQ(adjustment.PresentDayRevenueAdjustment(0.5), adjustment.GetDiscountedRevenueAdjustment(0.5));

  TORUGroundRentAtDate gr;
  gr.SetGlobalSettings(&settings);
  gr.SetGRHardCore(110);
  gr.SetGRTopSlice(125);
  gr.HardCoreRate = 0.1;
  gr.TopsliceRate = 0.25;
  EXPECT_EQ(gr.GetGRIncome(), 235);
  EXPECT_NEAR(gr.GetGRDiscountedIncome(), 200, 1e-9);

  TORUCostAtDate cost;
  cost.SetGlobalSettings(&settings);
  // Period 1 in arrears is two years away: 121 / 1.1^2 = 100.
  cost.SetPeriodNumber(1);
  cost.SetCostHardCore(121);
  cost.HardCoreRate = 0.1;
  EXPECT_EQ(cost.GetCostIncome(), 121);
  EXPECT_NEAR(cost.GetDiscountedCostIncome(), 100, 1e-9);
}

TEST(AmountsAtDates, TheDateInsideThePeriodPlaysNoPart) {
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpQUARTERLY);
  TORURentAtDate first, second;
  for (TORURentAtDate* r : {&first, &second}) {
    r->SetGlobalSettings(&settings);
    r->SetPeriodNumber(2);
    r->SetRentHardCore(1000);
    r->HardCoreRate = 0.07;
  }
  // The first and last day of one quarter, with the same period number: the results must be
  // exactly equal, as the discount counts whole periods and not days.
  first.SetDate(EncodeDate(2024, 7, 1));
  second.SetDate(EncodeDate(2024, 9, 30));
  EXPECT_EQ(first.GetDiscountedRent(), second.GetDiscountedRent());
}

TEST(AmountsAtDates, LoanMovements) {
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpQUARTERLY);
  settings.SetValuationInAdvanceOrArrears(valInAdvance);
  TORULoanAtDate drawdown;
  drawdown.SetGlobalSettings(&settings);
  // The principal is entered as a positive amount and comes back negative, as money paid out. The
  // exponent is 0 here, so the 6% rate changes nothing and the comparison can be exact.
  drawdown.Principal = 500000;
  drawdown.LoanRate = 0.06;
  EXPECT_EQ(drawdown.GetDiscountedNetIncome(), -500000) << "a drawdown in period 0 in advance";

  // The payment is capital plus interest, 100 + 200 = 300. Every month gives 12 * 300 = 3600,
  // every 3 months 4 * 300 = 1200 and every 4 months 3 * 300 = 900. A frequency of 0 must still
  // give one payment.
  struct Frequency {
    int months;
    double annual;
  } frequencies[] = {{1, 3600}, {3, 1200}, {4, 900}, {12, 300}, {6, 300}, {0, 300}};
  TORULoanAtDate payment;
  payment.LoanCapital = 100;
  payment.LoanInterest = 200;
  for (const Frequency& f : frequencies) {
    payment.LoanPaymentFrequencyInMonths = f.months;
    EXPECT_EQ(payment.LoanAnnualPayment(), f.annual) << "a payment of 300 every " << f.months << " months";
  }
}

// Terms made with room for a number of periods give the figure of terms
// grown as amounts come, to the bit: amounts past the room, none at all,
// amounts that cancel out and a period number out of range among them.
TEST(AmountsAtDates, TermsMadeWithRoomGiveTheFiguresOfTermsGrown) {
  struct Amount {
    int period;
    double amount;
  };
  struct Case {
    const char* name;
    // Room counts periods from 0, so 41 just holds period 40.
    int room;
    std::vector<Amount> amounts;
  } cases[] = {
      {"nothing added", 41, {}},
      {"within the room, out of order", 41, {{3, 1250.5}, {0, -80.25}, {40, 999.75}, {3, 17.125}}},
      {"past the room", 4, {{2, 100}, {9, 333.3}, {5, -12.5}}},
      {"the last amounts cancel out", 41, {{1, 500}, {7, 250}, {7, -250}}},
      {"no room", 0, {{6, 42}}},
      {"a period number out of range", 41, {{1, 10}, {TORUDiscountTerms::MaxPeriods, 5}}},
  };
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpQUARTERLY);
  settings.SetValuationInAdvanceOrArrears(valInArrears);
  for (const Case& c : cases) {
    TORUDiscountTerms grown;
    TORUDiscountTerms withRoom(c.room);
    for (const Amount& a : c.amounts) {
      // The record supplies only the settings and the period; the amount goes in separately. Both
      // terms get the same amounts in the same order, which an exact comparison of floating-point
      // sums depends on.
      TORUCostAtDate record;
      record.SetGlobalSettings(&settings);
      record.SetPeriodNumber(a.period);
      grown.Add(record, a.amount);
      withRoom.Add(record, a.amount);
    }
    // Terms may become unusable, and then both must be; no value is asked of them in that case.
    ASSERT_EQ(withRoom.Usable(), grown.Usable()) << c.name;
    if (!grown.Usable()) continue;
    for (const double rate : {0.0, 0.065, 0.11})
      EXPECT_EQ(withRoom.ValueAt(rate), grown.ValueAt(rate)) << c.name << " at " << rate;
  }
  TORUCostAtDate bare;  // no settings to discount by
  TORUDiscountTerms grown;
  TORUDiscountTerms withRoom(41);
  EXPECT_THROW(grown.Add(bare, 1), EArgumentError);
  EXPECT_THROW(withRoom.Add(bare, 1), EArgumentError) << "as terms grown";
}

TEST(AmountsAtDates, DiscountingWithoutSettingsRaises) {
  TORURentAtDate rent;
  rent.SetRentHardCore(1);
  EXPECT_EQ(rent.GetRent(), 1) << "plain amounts need no settings";
  EXPECT_THROW(rent.GetDiscountedRent(), EArgumentError);
}

}  // namespace
