/*
 * Checks rate formulas, period counting, text lookups and the tolerant readers of the valuation
 * library against worked figures. Tables of named cases call the functions while the rows are
 * being built; the loops after them only compare, and print the name when a row fails. Rates are
 * compared within a tolerance, dates and counts exactly. The tests of formula and date reading
 * take a FormatSettingsGuard first, because they depend on the shared separators and one of them
 * changes the decimal separator.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"

namespace {

// A tolerance of 0 demands equality, which suits the cases where a function answers an impossible
// input with exactly 0 or 1.
struct RateCase {
  const char* name;
  double value;
  double expected;
  double tolerance;
};

TEST(ValuationsLib, PinnedRateFigures) {
  // The quarterly rate, about 0.024114, that compounds over four quarters to 0.1 a year.
  const double q = std::pow(1.1, 0.25) - 1;
  // Worked figures: 1 / 1.1^2 is 0.826446. In the dual rate, tax of 0.4 leaves 0.6 to divide the
  // sinking fund by, and tax of 1 leaves 0, so the answer is 0. For 0.5 over 2000 periods,
  // 1.5^2000 overflows to infinity, its reciprocal vanishes and 1 / 0.5 = 2 remains.
  const RateCase cases[] = {
      {"YP 0.05 over 10 (pinned)", YearsPurchaseSingleRate(0.05, 10), 7.721735, 1e-6},
      {"YP 5 taken as per cent", YearsPurchaseSingleRate(5, 10), YearsPurchaseSingleRate(0.05, 10), 1e-15},
      {"YP with no periods", YearsPurchaseSingleRate(0.05, 0), 0, 0},
      {"YP at rate 0", YearsPurchaseSingleRate(0, 10), 0, 0},
      {"PV of 1 at 0.1 over 2 (pinned)", PresentValueOfOne(0.1, 2), 0.826446, 1e-6},
      {"PV rate 10 taken as per cent", PresentValueOfOne(10, 2), PresentValueOfOne(0.1, 2), 1e-15},
      {"PV when the power fails", PresentValueOfOne(-2, 0.5), 0, 0},
      {"PV over no periods is 1 as pow(x, 0) is: a base of 0", PresentValueOfOne(-1, 0), 1, 0},
      {"PV over no periods, a rate not a number", PresentValueOfOne(std::nan(""), -0.0), 1, 0},
      {"dual rate", YearsPurchaseDualRate(0.06, 0.03, 0.4, 10),
       1 / (0.06 + (0.03 / (std::pow(1.03, 10) - 1)) / 0.6), 1e-12},
      {"dual rate division by zero", YearsPurchaseDualRate(0.06, 0.03, 1, 10), 0, 0},
      {"quarterly from annual", PeriodicRateFromAnnual(vpQUARTERLY, 0.1), 0.024114, 1e-6},
      {"annual back from quarterly", AnnualRateFromPeriodic(vpQUARTERLY, q), 0.1, 1e-14},
      {"monthly exponent is 0.083333333",
       AnnualRateFromPeriodic(vpMONTHLY, PeriodicRateFromAnnual(vpMONTHLY, 0.1)),
       std::pow(1.1, 0.083333333 * 12) - 1, 1e-14},
      {"annual from periodic above 2", AnnualRateFromPeriodic(vpYEARLY, 2.5), 0, 0},
      {"annual from periodic -1", AnnualRateFromPeriodic(vpMONTHLY, -1), 0, 0},
      {"YP when the power passes the double range", YearsPurchaseSingleRate(0.5, 2000), 2, 1e-15},
      // expected in extended precision: forming 1.0001 in double alone misses by about 4e-15
      {"unknown period counts days", AnnualRateFromPeriodic(static_cast<TValuationPeriod>(9), 0.0001),
       static_cast<double>(std::pow(1.0L + 0.0001, 365) - 1), 1e-15},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;

  // Tiny rates keep their precision: (1 + x)^k - 1 = kx + k(k - 1)x^2/2 + ...
  const double x = 1e-9;
  // Near 1 a double has steps of about 2e-16, so forming 1 + 1e-9 keeps only some seven digits of
  // the rate. The series gives the expected values without that sum: for a quarter k = 0.25 and
  // k(k - 1)/2 = -0.09375, for twelve months it is 66.
  const RateCase tiny[] = {
      {"quarterly from annual 1e-9", PeriodicRateFromAnnual(vpQUARTERLY, x), 0.25 * x - 0.09375 * x * x, 0},
      {"annual from monthly 1e-9", AnnualRateFromPeriodic(vpMONTHLY, x), 12 * x + 66 * x * x, 0},
      {"YP at 1e-9 over 10: n - n(n + 1)x/2", YearsPurchaseSingleRate(x, 10), 10 - 55 * x, 0},
      {"dual rate with sinking fund at 1e-9", YearsPurchaseDualRate(0.06, x, 0, 10),
       1 / (0.06 + 1 / (10 + 45 * x)), 0},
  };
  // Compared as a ratio, since an absolute tolerance says little about results as small as
  // 2.5e-10. The tolerance column is not used here.
  for (const auto& c : tiny)
    EXPECT_NEAR(c.value / c.expected, 1, 1e-14) << c.name << ": " << c.value << " against " << c.expected;
  // Not one twelfth: the round trip misses 0.1 by about 4.2e-10.
  EXPECT_NEAR(0.1 - AnnualRateFromPeriodic(vpMONTHLY, PeriodicRateFromAnnual(vpMONTHLY, 0.1)), 4.19e-10,
              1e-12);
}

// The years' purchase at one rate over many periods is the function's own,
// figure for figure to the bit and raise for raise.
TEST(ValuationsLib, YearsPurchaseAtRateIsTheFunctionsOwn) {
  // Turns a result into its bit pattern, so two equal NaNs match and 0 differs from -0, which
  // comparing doubles would get the other way round. An exception becomes text with its message,
  // so raises can be compared as well.
  auto outcome = [](auto iValue) -> std::string {
    try {
      return std::to_string(std::bit_cast<std::uint64_t>(iValue()));
    } catch (const std::exception& e) {
      return std::string("raises: ") + e.what();
    }
  };
  const double rates[] = {0.07, 7.5, 0.0241137, 0, -0.02, -0.75, 1e-9, 1, -1, -1.5, HUGE_VAL, std::nan("")};
  const double periods[] = {0.5, 1, 4, 40, 117.33333333333333, 3927, 2000000, 0, -1, HUGE_VAL, std::nan("")};
  for (double i : rates) {
    // One object serves all the periods of a rate, so a call must not disturb the next. It is
    // built outside outcome, so construction must not raise even for infinity or NaN; only the
    // call may.
    const TYearsPurchaseAtRate atRate(i);
    for (double n : periods)
      EXPECT_EQ(outcome([&] { return atRate(n); }), outcome([&] { return YearsPurchaseSingleRate(i, n); }))
          << "rate " << i << " over " << n;
  }
}

TEST(ValuationsLib, ArraysDiscountByPeriod) {
  TArrayOfDouble a{100, 100};
  // Works in place and discounts the first element by one full period, not zero: 100 / 1.1, then
  // 100 / 1.21.
  DiscountArray(a, 0.1);
  EXPECT_NEAR(a[0], 100 / 1.1, 1e-12);
  EXPECT_NEAR(a[1], 100 / 1.21, 1e-12);
  EXPECT_NEAR(SumOfArray(a), 100 / 1.1 + 100 / 1.21, 1e-12);
  EXPECT_EQ(SumOfArray({}), 0);
}

struct DateCase {
  const char* name;
  TDateTime value;
  TDateTime expected;
};

TEST(ValuationsLib, PeriodSteppingAndCounting) {
  // A day the target month lacks falls back to that month's last day: 31 January plus a month
  // gives 29 February in 2024, and 29 February less a year gives the 28th.
  const DateCase cases[] = {
      {"month after 31 Jan 2024 (pinned)", IncValuationPeriods(1, vpMONTHLY, EncodeDate(2024, 1, 31)),
       EncodeDate(2024, 2, 29)},
      {"quarter after 30 Nov 2023", IncValuationPeriods(1, vpQUARTERLY, EncodeDate(2023, 11, 30)),
       EncodeDate(2024, 2, 29)},
      {"year before 29 Feb 2024", IncValuationPeriods(-1, vpYEARLY, EncodeDate(2024, 2, 29)),
       EncodeDate(2023, 2, 28)},
      {"time of day kept", IncValuationPeriods(2, vpTHREEMONTHLY, EncodeDate(2024, 1, 15) + 0.25),
       EncodeDate(2024, 7, 15) + 0.25},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;

  const TDateTime jan1 = EncodeDate(2024, 1, 1), dec31 = EncodeDate(2024, 12, 31);
  // Counting goes by calendar month and ignores the day. January to December is 11 months, which
  // comes out as 1 year and 4 quarters rather than being cut down to 0 and 3. From 31 January to 1
  // March is 2 months, or 2/3 of a quarter.
  EXPECT_EQ(WholeValuationPeriodsBetween(vpYEARLY, jan1, dec31), 1);
  EXPECT_EQ(WholeValuationPeriodsBetween(vpQUARTERLY, jan1, dec31), 4);
  EXPECT_EQ(WholeValuationPeriodsBetween(vpMONTHLY, EncodeDate(2024, 1, 31), EncodeDate(2024, 3, 1)), 2);
  EXPECT_EQ(ValuationPeriodsBetween(vpQUARTERLY, EncodeDate(2024, 1, 31), EncodeDate(2024, 3, 1)), 2.0 / 3);
  EXPECT_EQ(PeriodsPerYear(vpTHREEMONTHLY), 4);
  EXPECT_EQ(PeriodsPerYear(vpTWELVEMONTHLY), 1);
}

// Month counts read dates through a small table kept between calls: many
// more dates than it holds, asked in a scattered order and again, give the
// months of their own calendar days, times near midnight included.
TEST(ValuationsLib, MonthCountsOverManyDates) {
  std::vector<TDateTime> dates;
  for (int i = 0; i < 1500; ++i) dates.push_back(EncodeDate(2019, 12, 1) + i);
  for (int i = 0; i < 40; ++i) dates.push_back(EncodeDate(2020 + i, 1, 31) + 0.9999999999);  // next day
  for (TDateTime odd : {0.0, -1.5, 1e300, std::nan("")}) dates.push_back(odd);
  // The expected count comes straight from DecodeDate: months since year 0, whose difference is
  // the number of months between two dates.
  auto months = [](TDateTime iDate) {
    int y, m, d;
    DecodeDate(iDate, y, m, d);
    return 12 * y + m;
  };
  const size_t n = dates.size();
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      // There are 1544 dates, and both multipliers are primes that do not divide that number, so
      // each pass visits every date once on either side, in scattered order. Adding pass shifts
      // the second date by one, so the second round asks for the same dates in new pairs.
      const TDateTime from = dates[(i * 7919) % n];
      const TDateTime to = dates[(i * 104729 + static_cast<size_t>(pass)) % n];
      ASSERT_EQ(WholeValuationPeriodsBetween(vpMONTHLY, from, to), months(to) - months(from))
          << from << " " << to;
      ASSERT_EQ(ValuationPeriodsBetween(vpYEARLY, from, to), (months(to) - months(from)) / 12.0)
          << from << " " << to;
    }
  }
  // The time rounds up to the next day, 1 February, so a month is counted although both values
  // share the same whole day number.
  EXPECT_EQ(WholeValuationPeriodsBetween(vpMONTHLY, EncodeDate(2020, 1, 31),
                                         EncodeDate(2020, 1, 31) + 0.9999999999),
            1);
}

TEST(ValuationsLib, TextsAndFallbacks) {
  // Letter case matters: "monthly" is not recognised and gets the fallback, three-monthly. The
  // other lookups have fallbacks of their own for unknown or empty text.
  EXPECT_EQ(StrToValuationPeriod("monthly"), vpTHREEMONTHLY);
  EXPECT_EQ(StrToValuationPeriod("Monthly"), vpMONTHLY);
  EXPECT_EQ(StrToValuationPeriod("12 Monthly"), vpTWELVEMONTHLY);
  EXPECT_EQ(StrToValType("x"), vtDCF);
  EXPECT_EQ(StrToSensitivityResultType("Equivalent Yield"), srtEqYield);
  EXPECT_EQ(StrToSensitivityResultType(""), srtGrossValue);
  EXPECT_EQ(StrToTradSensitivityField(""), trad_sen_AllRates);

  TStringList list;
  list.Add("kept");
  // The three calls append to the list without clearing it, so "kept" stays in front. CommaText
  // puts quotes around entries that contain spaces.
  FillOtherTradSensitivityFields(list, tstHardcore, trad_sen_TopsliceRate);
  FillTradSensitivityFieldList(list, tstTermRev);
  FillOtherDCFSensitivityFields(list, dcf_sen_ExitCapRate);
  EXPECT_EQ(list.CommaText(),
            "kept,\"Hardcore Rate\",\"Froth Rate\",\"Term Rate\",\"Reversion Rate\",\"Froth Rate\","
            "\"Discount Rate\",\"Initial Growth Rate\"");

  TStringList errors;
  // Three members give two texts, because odeOK adds none.
  ObjectDataErrorsToStrings(TObjectDataErrorSet{odeOK, odeLeaseEnd, odeLeaseEndStart}, errors);
  EXPECT_EQ(errors.CommaText(), "\"Lease Start not before Lease End\",\"Lease End\"");
}

TEST(ValuationsLib, FormulaCleanUp) {
  FormatSettingsGuard guard;
  // The literal is split after the pound sign because a hex escape takes in as many hex digits as
  // follow; joined up, the 1 of 1,250 would become part of it.
  std::string f =
      "\xC2\xA3"
      "1,250 + .5*Rent";
  CleanUpFormula(f);
  EXPECT_EQ(f, "1250 + 0.5*Rent");
  // Inside MAX only the quotes go: .5 gets no leading zero and the comma in 1,000 stays. Power,
  // below, does get the zero.
  f = "MAX(Rent*.5, '1,000')";
  CleanUpFormula(f);
  EXPECT_EQ(f, "MAX(Rent*.5, 1,000)");
  // Commas between the arguments of a function stay; only digit groups go.
  const struct {
    const char* formula;
    const char* cleaned;
  } cases[] = {
      {"Power(Rent,2)", "Power(Rent,2)"},
      {"power (Rent*.5,2)", "power (Rent*0.5,2)"},
      {"Power(2,500)", "Power(2,500)"},
      {"Rent*1,000 + Power(Rent, 2)", "Rent*1000 + Power(Rent, 2)"},
      {"\xC2\xA3"
       "1,250,000 - Rent",
       "1250000 - Rent"},
      {"(1,000+Rent)*2", "(1000+Rent)*2"},
      {"Power((1,000+Rent),2)", "Power((1000+Rent),2)"},
      {"Rent,2", "Rent,2"},
      {"1,2345", "1,2345"},
  };
  for (const auto& c : cases) {
    std::string text = c.formula;
    CleanUpFormula(text);
    EXPECT_EQ(text, c.cleaned) << c.formula;
  }
  EXPECT_EQ(InsertZeroBeforeDecimalPoints("Rent*.25+.1"), "Rent*0.25+0.1");
  EXPECT_EQ(InsertZeroBeforeDecimalPoints("   "), "");
  // With a comma as decimal separator the same function looks for a comma: ",5" gains its zero and
  // "1,5" already has a digit in front.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(InsertZeroBeforeDecimalPoints(",5"), "0,5");
  EXPECT_EQ(InsertZeroBeforeDecimalPoints("1,5"), "1,5");
}

TEST(ValuationsLib, TolerantReading) {
  FormatSettingsGuard guard;
  EXPECT_EQ(TolerantStrToFloat("\t-12.5 "), -12.5);
  // Day 0 is read as the first of the month. Text that cannot be read as a date gives 0 rather
  // than an exception, as the cases below show.
  EXPECT_EQ(FlexibleStrToDate(" 0/3/2024 "), EncodeDate(2024, 3, 1));
  EXPECT_EQ(FlexibleStrToDate("15 Feb 49"), EncodeDate(2049, 2, 15));
  EXPECT_EQ(FlexibleStrToDate("45292"), 0);                        // no serial numbers
  EXPECT_EQ(FlexibleStrToDate("1/1/(5"), EncodeDate(1995, 1, 1));  // two-digit years as the clean reader
  EXPECT_EQ(FlexibleStrToDate("1/1/99999999999"), 0);
  EXPECT_EQ(FlexibleStrToDate("soon"), 0);  // not the year 2000
  EXPECT_EQ(FlexibleStrToDate("1 soon 2020"), 0);
  EXPECT_EQ(StripNonAlphaNumeric("Main St. #4 (East)"), "Main St 4 East");
}

}  // namespace
