/*
 * Checks how a start date, an end date and a period type become a list of payment periods. The
 * cases call SetUpCashflowPeriods, which appends to a list the caller owns, and read the starts
 * and ends back by index. Period ends are inclusive, so neighbouring periods lie one day apart.
 * The remaining tests cover ranges that give no period, a list that already holds one, an unknown
 * type and dates that are not finite.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/engine/ORUCashflowDates.h"
#include "platform/Exceptions.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Gives unpadded day/month/year, such as 31/1/2024, so that a failed comparison shows a date
// beside the raw day number.
std::string DateText(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return std::to_string(dd) + "/" + std::to_string(m) + "/" + std::to_string(y);
}

std::vector<TDateTime> Starts(const TORUSetOfPaymentPeriods& p) {
  std::vector<TDateTime> s;
  for (int i = 0; i < p.NumberOfPaymentPeriods(); ++i) s.push_back(p.StartDate(i));
  return s;
}

// One row of the grid table. firstStarts may list fewer starts than count but never more, because
// the test indexes the real starts by it. The last end has no field, since it must equal the end
// date.
struct GridCase {
  const char* name;  // where the expected grid comes from
  TDateTime start;
  TDateTime end;
  TValuationPeriod period;
  int count;
  std::vector<TDateTime> firstStarts;  // the first few period starts
  TDateTime firstEnd;
  TDateTime lastStart;
};

TEST(CashflowDates, GridsByPeriodType) {
  // Calendar types break at fixed quarter or year starts, the others count months from the start
  // date. From 15 Feb 2024 to 14 Feb 2034, calendar quarters give a short first one, 39 whole ones
  // from 1 Apr 2024 to 31 Dec 2033, and a short last one from 1 Jan 2034: 41 in all.
  const GridCase cases[] = {
      {"monthly from 31 Jan keeps the 31st, lowered in short months",
       D(2024, 1, 31),
       D(2025, 1, 30),
       vpMONTHLY,
       12,
       {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30),
        D(2024, 7, 31)},
       D(2024, 2, 28),
       D(2024, 12, 31)},
      {"calendar quarters: a short first quarter, then whole quarters",
       D(2024, 2, 15),
       D(2034, 2, 14),
       vpQUARTERLY,
       41,
       {D(2024, 2, 15), D(2024, 4, 1), D(2024, 7, 1)},
       D(2024, 3, 31),
       D(2034, 1, 1)},
      {"calendar quarters: a quarter start on the end date closes at it",
       D(2024, 1, 2),
       D(2034, 1, 1),
       vpQUARTERLY,
       40,
       {D(2024, 1, 2), D(2024, 4, 1)},
       D(2024, 3, 31),
       D(2033, 10, 1)},
      {"three-monthly from 31 Jan stays on the month end",
       D(2024, 1, 31),
       D(2025, 1, 30),
       vpTHREEMONTHLY,
       4,
       {D(2024, 1, 31), D(2024, 4, 30), D(2024, 7, 31), D(2024, 10, 31)},
       D(2024, 4, 29),
       D(2024, 10, 31)},
      {"calendar years from 1 January: whole years",
       D(2020, 1, 1),
       D(2024, 12, 31),
       vpYEARLY,
       5,
       {D(2020, 1, 1), D(2021, 1, 1)},
       D(2020, 12, 31),
       D(2024, 1, 1)},
      {"calendar years from mid-year: a short first year",
       D(2020, 9, 1),
       D(2023, 8, 31),
       vpYEARLY,
       4,
       {D(2020, 9, 1), D(2021, 1, 1)},
       D(2020, 12, 31),
       D(2023, 1, 1)},
      {"twelve-monthly from 29 Feb keeps the 29th where it can",
       D(2024, 2, 29),
       D(2027, 2, 28),
       vpTWELVEMONTHLY,
       3,
       {D(2024, 2, 29), D(2025, 2, 28), D(2026, 2, 28)},
       D(2025, 2, 27),
       D(2026, 2, 28)},
      {"standard portfolio: 1 Sep 2006 to 1 Sep 2016, 12-monthly",
       D(2006, 9, 1),
       D(2016, 9, 1),
       vpTWELVEMONTHLY,
       10,
       {D(2006, 9, 1), D(2007, 9, 1)},
       D(2007, 8, 31),
       D(2015, 9, 1)},
      {"a grid shorter than one period",
       D(2024, 1, 10),
       D(2024, 1, 20),
       vpYEARLY,
       1,
       {D(2024, 1, 10)},
       D(2024, 1, 20),
       D(2024, 1, 10)},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    TORUSetOfPaymentPeriods grid;
    TORUCashflowDates::SetUpCashflowPeriods(c.start, c.end, c.period, grid);
    // Stops the test on a wrong count, because the checks below index up to count - 1.
    ASSERT_EQ(grid.NumberOfPaymentPeriods(), c.count);
    const std::vector<TDateTime> starts = Starts(grid);
    for (size_t i = 0; i < c.firstStarts.size(); ++i)
      EXPECT_EQ(starts[i], c.firstStarts[i]) << "start of period " << i << ": " << DateText(starts[i]);
    EXPECT_EQ(grid.EndDate(0), c.firstEnd) << DateText(grid.EndDate(0));
    EXPECT_EQ(grid.StartDate(c.count - 1), c.lastStart) << DateText(grid.StartDate(c.count - 1));
    EXPECT_EQ(grid.EndDate(c.count - 1), c.end) << "the last period ends on the end date";
    // With the first start and last end pinned above, this shows that the grid covers the whole
    // range without a gap or an overlap.
    for (int i = 1; i < c.count; ++i)
      EXPECT_EQ(grid.StartDate(i), grid.EndDate(i - 1) + 1)
          << "periods " << i - 1 << " and " << i << " touch";
  }
}

// These ranges give an empty grid without raising. Equal dates give no period although ends are
// inclusive, and a start of 0 or less counts as no date.
TEST(CashflowDates, EmptyGrids) {
  struct Case {
    const char* name;
    TDateTime start;
    TDateTime end;
  } cases[] = {
      {"start equal to the end", D(2024, 1, 1), D(2024, 1, 1)},
      {"end before the start (a hold period of 0)", D(2024, 1, 1), D(2023, 6, 1)},
      {"no start date", 0, D(2024, 1, 1)},
      {"start before day 0", -5, D(2024, 1, 1)},
  };
  for (const Case& c : cases) {
    TORUSetOfPaymentPeriods grid;
    TORUCashflowDates::SetUpCashflowPeriods(c.start, c.end, vpMONTHLY, grid);
    EXPECT_EQ(grid.NumberOfPaymentPeriods(), 0) << c.name;
  }
}

TEST(CashflowDates, AppendsToTheCallersListAndTakesWholeDays) {
  TORUSetOfPaymentPeriods grid;
  grid.AddPaymentPeriod(1, 2);
  // The day fractions 0.75 and 0.5 must be dropped from both dates. Four quarters join the entry
  // already there, so the count is 5 and index 4 is the last quarter.
  TORUCashflowDates::SetUpCashflowPeriods(D(2024, 1, 1) + 0.75, D(2024, 12, 31) + 0.5, vpQUARTERLY, grid);
  ASSERT_EQ(grid.NumberOfPaymentPeriods(), 5) << "the list is not cleared";
  EXPECT_EQ(grid.StartDate(0), 1);
  EXPECT_EQ(grid.StartDate(1), D(2024, 1, 1));
  EXPECT_EQ(grid.EndDate(4), D(2024, 12, 31));
}

TEST(CashflowDates, UnknownPeriodTypeRaisesAndAddsNothing) {
  TORUSetOfPaymentPeriods grid;
  try {
    // The dates form a valid range, so the period type alone can cause the exception.
    TORUCashflowDates::SetUpCashflowPeriods(D(2024, 1, 1), D(2030, 1, 1), static_cast<TValuationPeriod>(7),
                                            grid);
    FAIL() << "no exception";
  } catch (const ECustomNotYetSupported& e) {
    EXPECT_EQ(e.Message(), "Custom Payments Made not currently supported");
  }
  EXPECT_EQ(grid.NumberOfPaymentPeriods(), 0);
}

TEST(CashflowDates, NonFiniteDatesAreRefused) {
  TORUSetOfPaymentPeriods grid;
  EXPECT_THROW(TORUCashflowDates::SetUpCashflowPeriods(D(2024, 1, 1), std::numeric_limits<double>::infinity(),
                                                       vpMONTHLY, grid),
               EArgumentError);
  // NaN compares false with every number, so an ordinary range check on the start would not be
  // enough to catch it.
  EXPECT_THROW(TORUCashflowDates::SetUpCashflowPeriods(std::numeric_limits<double>::quiet_NaN(),
                                                       D(2024, 1, 1), vpMONTHLY, grid),
               EArgumentError);
  EXPECT_EQ(grid.NumberOfPaymentPeriods(), 0);
}

}  // namespace
