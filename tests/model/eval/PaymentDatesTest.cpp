/*
 * Checks the schedules of payment dates and the ordered set of dates beneath them. Rent dates are
 * worked out from a chain of lease events, a hold period, a payment pattern and a timing; explicit
 * schedules step a number of months from a first payment. The larger tests compare results with a
 * plain reference: payments stepped one at a time, dates added singly, or entries copied out of a
 * set. Many expected lists reach beyond the hold period, because the payment before it and the
 * first one after it can be listed too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUTenancyPaymentDates.h"
#include "model/eval/orusetofdates.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// A chain of lease starts (true) and lease ends (false) at the given days.
struct LeaseEvents {
  // Held by shared pointer so that the list stays in place while events are built with its
  // address, even when this struct is copied.
  std::shared_ptr<TORUEventList> list = std::make_shared<TORUEventList>();
  LeaseEvents(std::initializer_list<std::pair<TDateTime, bool>> events = {}) {
    for (const auto& [date, isStart] : events) {
      // Both branches are cast to the base pointer because the conditional operator finds no
      // common type for two sibling event classes.
      TORUEvent* e = isStart ? static_cast<TORUEvent*>(new TORULeaseStartEvent(list.get()))
                             : static_cast<TORUEvent*>(new TORULeaseEndEvent(list.get()));
      e->SetEventDate(date);
      list->AddANewEvent(e);
    }
  }
};

LeaseEvents Lease(TDateTime start, TDateTime end) { return LeaseEvents{{start, true}, {end, false}}; }

// Reads through the base class, so it serves rent schedules and explicit ones alike. The order is
// that of the schedule and nothing is sorted, so a wrong order fails the comparison.
std::vector<TDateTime> Dates(const TORUBaseDates& s) {
  std::vector<TDateTime> out;
  for (int i = 0; i < s.GetNumberOfPaymentsInHoldPeriod(); ++i) out.push_back(s.GetPayment(i));
  return out;
}

std::vector<TDateTime> RentDates(const LeaseEvents& events, TDateTime hs, TDateTime he,
                                 TTenancyPaymentsMade p, TAdvanceOrArrears a) {
  // A new schedule per call means that no dates from an earlier call can remain in the result.
  TORUTenancyPaymentDates s;
  s.WorkOutPaymentDates(events.list.get(), hs, he, p, a);
  return Dates(s);
}

// Steps are counted from the lease start and not from the previous payment. Counted from 29
// February, March would fall on the 29th; counted from 31 January, it returns to the 31st. The
// last date listed, 31 January 2025, is the first payment after the hold period ends.
TEST(PaymentDates, MonthlyFromTheThirtyFirstKeepsTheStartDay) {
  auto dates = RentDates(Lease(D(2024, 1, 31), D(2030, 1, 30)), D(2024, 1, 31), D(2025, 1, 30), pmMonthly,
                         pdInAdvance);
  std::vector<TDateTime> expected = {D(2024, 1, 31), D(2024, 2, 29),  D(2024, 3, 31),  D(2024, 4, 30),
                                     D(2024, 5, 31), D(2024, 6, 30),  D(2024, 7, 31),  D(2024, 8, 31),
                                     D(2024, 9, 30), D(2024, 10, 31), D(2024, 11, 30), D(2024, 12, 31),
                                     D(2025, 1, 31)};
  EXPECT_EQ(dates, expected);
  auto nonLeap =
      RentDates(Lease(D(2023, 1, 31), D(2030, 1, 30)), D(2023, 1, 31), D(2023, 3, 1), pmMonthly, pdInAdvance);
  EXPECT_EQ(nonLeap, (std::vector<TDateTime>{D(2023, 1, 31), D(2023, 2, 28), D(2023, 3, 31)}));
}

struct QuarterCase {
  const char* name;
  TTenancyPaymentsMade pattern;
  TAdvanceOrArrears timing;
  TDateTime leaseStart;
  TDateTime holdStart;
  TDateTime holdEnd;
  // Includes the last payment before holdStart, where there is one, and the first one after
  // holdEnd.
  std::vector<TDateTime> expected;
};

// In advance, the lease start is itself a payment even when it is no quarter day: a lease from 1
// February 2023 pays then and next on 25 March. In arrears the first payment is the 25 March one.
// Month patterns run from the lease start, so quarterly from 15 January 2020 gives 15 January 2023
// as the payment before a hold period that starts on 1 March.
TEST(PaymentDates, QuarterDayPatterns) {
  const QuarterCase cases[] = {
      {"English in advance: lease start kept as the payment before the hold period",
       pmEnglish,
       pdInAdvance,
       D(2023, 2, 1),
       D(2023, 3, 1),
       D(2023, 12, 31),
       {D(2023, 2, 1), D(2023, 3, 25), D(2023, 6, 24), D(2023, 9, 29), D(2023, 12, 25), D(2024, 3, 25)}},
      {"English in arrears: lease start not listed",
       pmEnglish,
       pdInArrears,
       D(2023, 2, 1),
       D(2023, 3, 1),
       D(2023, 12, 31),
       {D(2023, 3, 25), D(2023, 6, 24), D(2023, 9, 29), D(2023, 12, 25), D(2024, 3, 25)}},
      {"New Scottish",
       pmNewScottish,
       pdInAdvance,
       D(2023, 1, 1),
       D(2023, 1, 1),
       D(2023, 12, 31),
       {D(2023, 1, 1), D(2023, 2, 28), D(2023, 5, 28), D(2023, 8, 28), D(2023, 11, 28), D(2024, 2, 28)}},
      {"Old Scottish",
       pmOldScottish,
       pdInAdvance,
       D(2023, 1, 1),
       D(2023, 1, 1),
       D(2023, 12, 31),
       {D(2023, 1, 1), D(2023, 2, 2), D(2023, 5, 15), D(2023, 8, 3), D(2023, 11, 11), D(2024, 2, 2)}},
      {"quarter day on the lease start is not repeated",
       pmEnglish,
       pdInAdvance,
       D(2023, 3, 25),
       D(2023, 3, 25),
       D(2023, 9, 30),
       {D(2023, 3, 25), D(2023, 6, 24), D(2023, 9, 29), D(2023, 12, 25)}},
      {"quarterly from a lease start long before the hold period",
       pmQuarterly,
       pdInAdvance,
       D(2020, 1, 15),
       D(2023, 3, 1),
       D(2023, 12, 31),
       {D(2023, 1, 15), D(2023, 4, 15), D(2023, 7, 15), D(2023, 10, 15), D(2024, 1, 15)}},
      {"annually in arrears",
       pmAnnual,
       pdInArrears,
       D(2020, 6, 1),
       D(2023, 1, 1),
       D(2024, 12, 31),
       {D(2022, 6, 1), D(2023, 6, 1), D(2024, 6, 1), D(2025, 6, 1)}},
  };
  for (const auto& c : cases) {
    // The lease runs to 2040, past the end of these hold periods, so the lease end plays no part
    // in the expected lists.
    auto dates = RentDates(Lease(c.leaseStart, D(2040, 1, 1)), c.holdStart, c.holdEnd, c.pattern, c.timing);
    EXPECT_EQ(dates, c.expected) << c.name;
  }
}

// One lease period's rent dates as the payments are stepped one by one from
// the lease start: the last payment before the hold period is held back and
// listed with the first in it.
std::vector<TDateTime> SteppedRentDates(TDateTime s, TDateTime e, TDateTime hs, TDateTime he,
                                        TTenancyPaymentsMade p, TAdvanceOrArrears a) {
  int y, m, day;
  DecodeDate(s, y, m, day);
  // The quarter-day patterns also get 3 here, but step leaves before using it.
  const int months = p == pmMonthly ? 1 : p == pmAnnual ? 12 : 3;
  const bool quarterDays = p == pmEnglish || p == pmNewScottish || p == pmOldScottish;
  // Month patterns use k and ignore prev; quarter-day patterns use prev and ignore k. Callers must
  // therefore pass both correctly.
  auto step = [&](int k, TDateTime prev) {
    if (quarterDays) return TORUTenancyPaymentDates::NextQuarterDay(p, prev);
    // Months are counted from zero so that division gives the year and the remainder the month.
    // From November (10), one step of 3 gives 13: the next year, remainder 1, February.
    const int monthNo = m - 1 + k * months;
    const int sy = y + monthNo / 12, sm = monthNo % 12 + 1;
    // Lowers the start day to the length of the target month. It starts from the original day each
    // time, so a short month does not shorten the later ones.
    return D(sy, sm, std::min(day, DaysInAMonth(sy, sm)));
  };
  std::vector<TDateTime> out;
  // Holds at most one date, the latest payment seen before the hold period.
  std::optional<TDateTime> held;
  // Paid in advance, the lease start counts as the first payment. In arrears nothing is due until
  // one step later.
  if (a == pdInAdvance) {
    if (s >= hs)
      out.push_back(s);
    else
      held = s;
  }
  TDateTime d = step(1, s);
  // k begins at 2 because d already holds step 1. The loop leaves d at the first date that reaches
  // the lease end or passes the hold period's end, and the code after it relies on that.
  for (int k = 2; d < e && d <= he; ++k) {
    if (d < hs) {
      // Overwrites the earlier one, so just the nearest payment before the hold period survives.
      held = d;
    } else {
      // The held date is listed when a payment inside the hold period follows. If the loop ends
      // without one, it is dropped.
      if (held) out.push_back(*held);
      held.reset();
      out.push_back(d);
    }
    d = step(k, d);
  }
  // In arrears the lease end closes the last stretch and is a payment in its own right. A lease
  // that ended before the hold period has its end listed too.
  if (a == pdInArrears && e <= he) out.push_back(e);
  // Tests d alone: the date that stopped the loop is listed if it lies past the hold period's end,
  // whether or not the lease has ended by then.
  if (d > he) out.push_back(d);
  return out;
}

// Lease starts on early and month-end days around leap days; hold periods
// starting before, on and after the lease start and on, before and after a
// payment day years on; leases ending before, at and within the hold period.
TEST(PaymentDates, RentDatesMatchPaymentsSteppedFromTheLeaseStart) {
  int compared = 0;
  for (int year : {2019, 2020})
    for (int month : {1, 2, 3, 11, 12})
      for (int startDay : {1, 28, 29, 30, 31}) {
        const TDateTime s = D(year, month, std::min(startDay, DaysInAMonth(year, month)));
        // 37 months on is a payment day for the monthly pattern but falls between payments for the
        // quarterly and annual ones, since 37 is no multiple of 3. From 31 January 2020 it leads
        // to 28 February 2023, a shortened month end.
        const int monthNo = month - 1 + 37;
        const int py = year + monthNo / 12, pm = monthNo % 12 + 1;
        const TDateTime later = D(py, pm, std::min(startDay, DaysInAMonth(py, pm)));
        for (TDateTime hs : {s - 40, s, s + 1, s + 59, later - 1, later, later + 1, D(2024, 2, 29)})
          for (TDateTime e : {D(2040, 1, 1), hs - 1, hs, hs + 1, hs + 200, later}) {
            // Some combinations put the lease end on or before its start; they describe no lease
            // and are left out.
            if (e <= s) continue;
            const LeaseEvents lease = Lease(s, e);
            // The second end is measured from later and not from hs, so it can come before an hs
            // of 29 February 2024. For a lease from 1 January 2019 it is 8 March 2023, and such a
            // reversed hold period is compared as well.
            for (TDateTime he : {hs + 364, later + 400})
              for (TTenancyPaymentsMade p : {pmMonthly, pmQuarterly, pmAnnual, pmEnglish})
                for (TAdvanceOrArrears a : {pdInAdvance, pdInArrears}) {
                  // Stops at the first difference, since one mistake would otherwise be reported
                  // thousands of times. The message prints dates as day serials.
                  ASSERT_EQ(RentDates(lease, hs, he, p, a), SteppedRentDates(s, e, hs, he, p, a))
                      << "lease " << s << "-" << e << ", hold " << hs << "-" << he << ", pattern " << p
                      << (a == pdInAdvance ? " in advance" : " in arrears");
                  ++compared;
                }
          }
      }
  // Guards against loops that compare almost nothing. There are 50 * 8 * 6 * 2 * 4 * 2 = 38,400
  // combinations before the skipped leases are taken off.
  EXPECT_GT(compared, 10000);
}

// After 1 April and 1 July the next step, 1 October, lies beyond the lease end, so 31 August takes
// its place as the closing payment.
TEST(PaymentDates, LeaseEndInsideTheHoldPeriodInArrears) {
  auto dates = RentDates(Lease(D(2023, 1, 1), D(2023, 8, 31)), D(2023, 1, 1), D(2023, 12, 31), pmQuarterly,
                         pdInArrears);
  EXPECT_EQ(dates, (std::vector<TDateTime>{D(2023, 4, 1), D(2023, 7, 1), D(2023, 8, 31)}));
}

// The first period stops before 1 January 2023, because that step lies after its end on 31
// December 2022. The renewal then supplies that date as its own start, so it is listed once, and
// runs on to the first payment after the hold period.
TEST(PaymentDates, RenewalWithoutLeaseEndRunsOpen) {
  LeaseEvents events{{D(2020, 1, 1), true}, {D(2022, 12, 31), false}, {D(2023, 1, 1), true}};
  auto dates = RentDates(events, D(2022, 1, 1), D(2023, 12, 31), pmAnnual, pdInAdvance);
  EXPECT_EQ(dates, (std::vector<TDateTime>{D(2021, 1, 1), D(2022, 1, 1), D(2023, 1, 1), D(2024, 1, 1)}));
}

// The break on 30 June 2021 stands in for the lease end in 2030. Paid in arrears, it becomes the
// closing payment, and the step to 1 July 2021 is not reached.
TEST(PaymentDates, AnExercisedBreakEndsTheFirstLeasePeriod) {
  LeaseEvents events = Lease(D(2020, 1, 1), D(2030, 12, 31));
  auto* option = new TORUBreakClauseEvent(events.list.get());
  option->SetEventDate(D(2021, 6, 30));
  option->ActivateBreakClause = true;
  events.list->AddANewEvent(option);
  auto dates = RentDates(events, D(2021, 1, 1), D(2021, 12, 31), pmQuarterly, pdInArrears);
  EXPECT_EQ(dates, (std::vector<TDateTime>{D(2020, 10, 1), D(2021, 1, 1), D(2021, 4, 1), D(2021, 6, 30)}));
}

// Unlike the open renewal above, a lone first lease start without an end yields no dates at all.
TEST(PaymentDates, NoLeaseStartOrEndGivesNoDates) {
  LeaseEvents noEnd{{D(2020, 1, 1), true}};
  EXPECT_TRUE(RentDates(noEnd, D(2022, 1, 1), D(2023, 1, 1), pmQuarterly, pdInAdvance).empty());
  LeaseEvents none;
  EXPECT_TRUE(RentDates(none, D(2022, 1, 1), D(2023, 1, 1), pmQuarterly, pdInAdvance).empty());
}

TEST(PaymentDates, LookupsOnASchedule) {
  TORUExplicitPaymentDates s;
  // The arguments are the period's start and end, then the first and last payment dates, then the
  // step in months. The next step, 10 January 2024, is past the period and is not listed.
  s.PrepareForValuation(D(2023, 1, 1), D(2023, 12, 31), D(2023, 1, 10), D(2030, 1, 1), 3, 1);
  ASSERT_EQ(Dates(s),
            (std::vector<TDateTime>{D(2023, 1, 10), D(2023, 4, 10), D(2023, 7, 10), D(2023, 10, 10)}));
  // A day before the whole schedule gets the first payment, although that lies later. Callers
  // cannot take the result to be earlier than the day they asked about.
  EXPECT_EQ(s.GetPreviousPaymentBeforeDate(D(2022, 1, 1)), D(2023, 1, 10));
  EXPECT_EQ(s.GetPreviousPaymentBeforeDate(D(2023, 5, 1)), D(2023, 4, 10));
  // Strictly before: a payment day asked about itself gives the payment one step earlier.
  EXPECT_EQ(s.GetPreviousPaymentBeforeDate(D(2023, 4, 10)), D(2023, 1, 10));
  EXPECT_EQ(s.GetPreviousPaymentBeforeDate(D(2024, 1, 1)), D(2023, 10, 10));
  EXPECT_EQ(s.GetNextPaymentAfterDate(D(2023, 4, 10)), D(2023, 7, 10));
  // Zero means that no later payment exists.
  EXPECT_EQ(s.GetNextPaymentAfterDate(D(2023, 10, 10)), 0);
  // Payments are numbered from 1 and a time of day is ignored; 0 means that no payment falls on
  // the day.
  EXPECT_EQ(s.GetPaymentNumber(D(2023, 7, 10) + 0.5), 3);
  EXPECT_EQ(s.GetPaymentNumber(D(2023, 7, 11)), 0);
  EXPECT_EQ(s.GetFirstPaymentDate(), D(2023, 1, 10));
  EXPECT_EQ(s.GetLastPaymentDate(), D(2023, 10, 10));

  TORUSetOfDates part;
  // Both bounds are inclusive, so the two payments on the bounds are the ones copied.
  s.GetPaymentDatesForPeriod(D(2023, 4, 10), D(2023, 7, 10), part);
  ASSERT_EQ(part.Count(), 2);
  EXPECT_EQ(part.GetDate(0), D(2023, 4, 10));
  EXPECT_EQ(part.GetDate(1), D(2023, 7, 10));

  TORUExplicitPaymentDates empty;
  EXPECT_EQ(empty.GetPreviousPaymentBeforeDate(D(2023, 1, 1)), 0);
  EXPECT_EQ(empty.GetFirstPaymentDate(), 0);
}

TEST(PaymentDates, ExplicitScheduleEdges) {
  TORUExplicitPaymentDates s;
  // First date after the period start lies beyond the period end: still listed.
  s.PrepareForValuation(D(2023, 1, 20), D(2023, 1, 25), D(2023, 1, 15), D(2030, 1, 1), 1, 1);
  EXPECT_EQ(Dates(s), (std::vector<TDateTime>{D(2023, 2, 15)}));
  auto copy = s.DuplicateList();
  EXPECT_EQ(Dates(*copy), (std::vector<TDateTime>{D(2023, 2, 15)}));
  // Zero months keep the previous entries.
  s.PrepareForValuation(D(2024, 1, 1), D(2024, 12, 31), D(2024, 1, 1), D(2030, 1, 1), 0, 1);
  EXPECT_EQ(Dates(s), (std::vector<TDateTime>{D(2023, 2, 15)}));
  // Payments ending before the period leave the set as it was too.
  s.PrepareForValuation(D(2024, 1, 1), D(2024, 12, 31), D(2020, 1, 1), D(2021, 1, 1), 12, 1);
  EXPECT_EQ(Dates(s), (std::vector<TDateTime>{D(2023, 2, 15)}));

  // A loan repaid over the hold period gets the first date past the end.
  TORUExplicitPaymentDates loan;
  loan.SetLoanRepayedOverHoldPeriod(true);
  TORUSetOfDates* own = nullptr;
  // The pointer goes in as null and is set by the call to the loan's set of dates. The flag is set
  // beforehand because the dates are worked out here: it adds 30 June 2025, which lies past the
  // period's end.
  loan.PrepareForValuation(D(2023, 1, 1), D(2024, 12, 31), D(2023, 6, 30), D(2030, 1, 1), 12, own);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Count(), 3);
  EXPECT_EQ(Dates(loan), (std::vector<TDateTime>{D(2023, 6, 30), D(2024, 6, 30), D(2025, 6, 30)}));
}

// Schedules stepping by 1 to 13 months from every month of a year before a
// leap year and of one before a century year that is not a leap year, from
// early and late days: the k-th payment lies on the start day of the month
// k steps on, lowered to that month's length.
TEST(PaymentDates, MonthStepsKeepTheStartDayInEveryMonth) {
  for (int year : {2023, 2099})
    for (int month = 1; month <= 12; ++month)
      for (int day : {1, 28, 29, 30, 31})
        for (int months = 1; months <= 13; ++months) {
          // Lowered once at the start, so day 31 in February 2023 means a start on the 28th, and
          // later months then stay on the 28th.
          const int startDay = std::min(day, DaysInAMonth(year, month));
          std::vector<TDateTime> expected;
          // Thirty payments at 13 months span 377 months, more than 31 years, so every case passes
          // through several Februaries.
          for (int k = 0; k < 30; ++k) {
            const int monthNo = month - 1 + k * months;
            const int y = year + monthNo / 12, m = monthNo % 12 + 1;
            expected.push_back(D(y, m, std::min(startDay, DaysInAMonth(y, m))));
          }
          TORUExplicitPaymentDates s;
          // Period and payments share the exact first and last expected dates. A date off by one
          // day at either end would fall outside and change the count.
          s.PrepareForValuation(expected.front(), expected.back(), expected.front(), expected.back(), months,
                                1);
          ASSERT_EQ(Dates(s), expected)
              << "from " << year << "-" << month << "-" << startDay << " every " << months << " months";
        }
}

TEST(PaymentDates, MonthStepPastTheCalendarIsRefused) {
  // Month counts come from user data on costs and loans.
  for (int months : {120000, 2147483647}) {
    TORUExplicitPaymentDates s;
    try {
      s.PrepareForValuation(D(2023, 1, 1), D(2023, 12, 31), D(2023, 1, 10), D(2030, 1, 1), months, 1);
      // Records the failure without leaving the test, so the other month count is still tried.
      ADD_FAILURE() << months << " months: no error";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find("date encode"), std::string::npos) << e.Message();
      // The message must name the month count, so that a user can find the entry that caused it.
      EXPECT_NE(e.Message().find(std::to_string(months)), std::string::npos) << e.Message();
    }
  }
}

TEST(PaymentDates, PerUnitPaymentsKeepTheUnitOrder) {
  int unitA = 0, unitB = 0;
  TStringList units;
  // Added as B, then A, so a schedule that sorted the units by name would be caught.
  units.AddObject("B", &unitB);
  units.AddObject("A", &unitA);
  TORUExplicitPaymentDates s;
  // Two dates for two units make four entries, grouped by date: 1 January for B and A, then 1 July
  // for B and A.
  s.PrepareForValuation(D(2023, 1, 1), D(2023, 12, 31), D(2023, 1, 1), D(2030, 1, 1), 6, &units, true);
  ASSERT_EQ(s.GetNumberOfPaymentsInHoldPeriod(), 4);
  EXPECT_EQ(s.GetObjectForPayment(0), &unitB);
  EXPECT_EQ(s.GetObjectForPayment(1), &unitA);
  EXPECT_EQ(s.GetPayment(2), D(2023, 7, 1));
  EXPECT_EQ(s.GetObjectForPayment(2), &unitB);

  TORUSetOfDates extra;
  extra.AddDate(D(2023, 3, 1), 4);
  // Called with false, the schedule keeps its four entries and takes on the new one with its
  // spread count of 4. 1 March goes to the end although 1 July stands before it.
  s.PrepareForValuation(extra, false, &unitA);
  ASSERT_EQ(s.GetNumberOfPaymentsInHoldPeriod(), 5);  // appended: the set keeps insertion order now
  EXPECT_EQ(s.GetPayment(4), D(2023, 3, 1));
  EXPECT_EQ(s.GetNumberOfPaymentsSpreadOver(4), 4);
  EXPECT_EQ(s.GetObjectForPayment(4), &unitA);
}

TEST(SetOfDates, OrderTruncationAndIndexErrors) {
  int tag = 0;
  TORUSetOfDates s;
  s.AddDateInOrder(D(2023, 5, 1) + 0.75);
  s.AddDateInOrder(D(2023, 1, 1));
  // Among equal days the newest entry comes first. The tag and the count of 3 tell it apart from
  // the earlier 1 May entry, which has no object and the default count of 1.
  s.AddDateInOrder(D(2023, 5, 1), &tag, 3);  // goes in front of the existing 1 May
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetDate(0), D(2023, 1, 1));
  EXPECT_EQ(s.GetDate(1), D(2023, 5, 1));
  EXPECT_EQ(s.GetObjectForDate(1), &tag);
  EXPECT_EQ(s.GetNumberOfPaymentsSpreadOver(1), 3);
  EXPECT_EQ(s.GetDate(2), D(2023, 5, 1));  // the time fraction was cut
  EXPECT_EQ(s.GetNumberOfPaymentsSpreadOver(2), 1);
  // The time of day is ignored and the first of the equal days is returned; -1 means that the day
  // is absent.
  EXPECT_EQ(s.GetIndexOfDate(D(2023, 5, 1) + 0.3), 1);
  EXPECT_EQ(s.GetIndexOfDate(D(2023, 5, 2)), -1);
  EXPECT_FALSE(s.OneEntryADay());  // two entries on 1 May
  // An empty set counts as having one entry a day.
  EXPECT_TRUE(TORUSetOfDates().OneEntryADay());
  try {
    s.GetDate(3);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Trying to access date with invalid index");
  }

  // From here on new dates are appended wherever they belong by date, so 1 January 2022 lands at
  // index 3.
  s.MakeListSorted(false);
  s.AddDateInOrder(D(2022, 1, 1));
  EXPECT_EQ(s.GetDate(3), D(2022, 1, 1));
  TORUSetOfDates days;
  days.AddDateInOrder(D(2023, 1, 1));
  days.AddDateInOrder(D(2023, 1, 2) + 0.5);
  EXPECT_TRUE(days.OneEntryADay());
  // Sorting is switched off so that an earlier day can be placed last; one entry a day also
  // demands rising days.
  days.MakeListSorted(false);
  days.AddDateInOrder(D(2022, 12, 31));
  EXPECT_FALSE(days.OneEntryADay());  // a day earlier than the one before

  FormatSettingsGuard guard;
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  FormatSettings().DateSeparator = '/';
  TStringList texts;
  // The existing line must go: four dates give four lines, not five.
  texts.Add("old");
  s.DatesToStringList(texts);
  ASSERT_EQ(texts.Count(), 4);
  EXPECT_EQ(texts[0], "01/01/2023");
  EXPECT_EQ(texts[3], "01/01/2022");

  TORUSetOfPaymentPeriods periods;
  periods.AddPaymentPeriod(D(2023, 1, 1) + 0.5, D(2023, 3, 31));
  ASSERT_EQ(periods.NumberOfPaymentPeriods(), 1);
  EXPECT_EQ(periods.StartDate(0), D(2023, 1, 1));
  EXPECT_EQ(periods.EndDate(0), D(2023, 3, 31));
  EXPECT_THROW(periods.StartDate(1), Exception);
}

// The match is exact, case included. Text it does not know, such as "monthly" in lower case or an
// empty string, falls back to quarterly without an error.
TEST(PaymentDates, PatternTexts) {
  EXPECT_EQ(TextToTenancyPaymentsMade("Old Scottish"), pmOldScottish);
  EXPECT_EQ(TextToTenancyPaymentsMade("Annually"), pmAnnual);
  EXPECT_EQ(TextToTenancyPaymentsMade("monthly"), pmQuarterly);
  EXPECT_EQ(TextToTenancyPaymentsMade(""), pmQuarterly);
  EXPECT_EQ(TenancyPaymentsMadeTexts[pmNewScottish], "New Scottish");
  // Indexed by the numeric value of the pattern, so a reordered or added pattern needs this list
  // changed to match.
  const int perYear[] = {12, 4, 1, 4, 4, 4};
  for (int p = pmMonthly; p <= pmOldScottish; ++p)
    EXPECT_EQ(PaymentsPerYear(static_cast<TTenancyPaymentsMade>(p)), perYear[p]) << p;
}

}  // namespace

// Adding a whole set at once places every entry where adding them one by one
// does, equal days included (the newest first), on sorted and unsorted sets.
TEST(SetOfDates, AddingASetMatchesAddingItsDatesOneByOne) {
  // The addresses serve as marks: was stands for entries already there, unit for those being
  // added.
  int was = 0, unit = 0;
  struct Case {
    const char* name;
    std::vector<double> existing;  // days already there, added in order
    std::vector<double> added;     // the set's days, in its own order
    bool sorted;
  };
  const Case cases[] = {
      {"empty into empty", {}, {}, true},
      {"into an empty set", {}, {5, 3, 9, 3}, true},
      {"interleaved with equal days", {1, 3, 3, 7}, {3, 1, 8, 3, 0}, true},
      {"time fractions cut", {2, 4}, {4.75, 2.5, 4.25}, true},
      {"unsorted set appends", {9, 1}, {5, 5, 0}, false},
      {"ordered set, equal days on both sides", {1, 3, 3, 7, 9}, {0, 3, 3, 3, 7, 8, 10, 10}, true},
      {"ordered set before every entry", {5, 6}, {1, 1, 2}, true},
      {"ordered set after every entry", {1, 2}, {2, 2.5, 6}, true},
      {"ordered set into an empty set", {}, {4, 4, 4}, true},
      {"one entry a day into an empty set", {}, {2, 3.5, 7, 8}, true},
  };
  for (const Case& c : cases) {
    TORUSetOfDates bulk, single, added;
    for (TORUSetOfDates* s : {&bulk, &single}) {
      s->MakeListSorted(c.sorted);
      for (double d : c.existing) s->AddDateInOrder(d, &was, 1);
    }
    // Unsorted, so that the dates keep the order given in the case.
    added.MakeListSorted(false);
    // The running count, from 2 up, makes entries on one day distinguishable; existing entries
    // have 1. Adding {5, 3, 9, 3} gives counts 2 to 5, and the expected result is 3 (count 5), 3
    // (count 3), 5, 9.
    for (size_t i = 0; i < c.added.size(); ++i) added.AddDate(c.added[i], static_cast<int>(i) + 2);
    bulk.AddDatesInOrder(added, &unit);
    for (int i = 0; i < added.Count(); ++i)
      single.AddDateInOrder(added.GetDate(i), &unit, added.GetNumberOfPaymentsSpreadOver(i));
    // Must stop here on a difference, because the loop below reads both sets by the same index.
    ASSERT_EQ(bulk.Count(), single.Count()) << c.name;
    for (int i = 0; i < single.Count(); ++i) {
      EXPECT_EQ(bulk.GetDate(i), single.GetDate(i)) << c.name << " at " << i;
      EXPECT_EQ(bulk.GetObjectForDate(i), single.GetObjectForDate(i)) << c.name << " at " << i;
      EXPECT_EQ(bulk.GetNumberOfPaymentsSpreadOver(i), single.GetNumberOfPaymentsSpreadOver(i))
          << c.name << " at " << i;
    }
  }
}

// Adding several sets in one merge places every entry where adding the sets
// one after another does: per day the last set's entries first, each set's
// own latest first, on sorted, unsorted and out-of-order sets.
TEST(SetOfDates, AddingSeveralSetsMatchesAddingThemInTurn) {
  int was = 0, first = 0, second = 0, third = 0, fourth = 0, fifth = 0;
  struct Case {
    const char* name;
    std::vector<double> existing;
    std::vector<std::vector<double>> sets;
    bool sorted;
  };
  const Case cases[] = {
      {"no sets", {1, 2}, {}, true},
      {"empty sets into an empty set", {}, {{}, {}}, true},
      {"quarter days shared by every set", {}, {{1, 4, 7, 10}, {1, 4, 7, 10}, {4, 7}}, true},
      {"equal days on every side", {3, 3, 7}, {{3, 7, 7}, {0, 3, 9}, {3}}, true},
      {"time fractions cut", {2}, {{2.75, 4.25}, {2.5, 4.5}}, true},
      {"a set out of its own order", {5}, {{9, 1, 5, 5}, {5, 0}}, true},
      {"unsorted list appends", {9, 1}, {{5, 5}, {0, 6}}, false},
      {"five sets merged in rounds", {4}, {{1, 4, 7}, {4, 4, 10}, {0, 7}, {4}, {1, 10, 10}}, true},
      {"four sets, one empty, days repeated", {}, {{2, 2, 2}, {}, {2, 3}, {1, 2, 2}}, true},
      {"days far apart for their number", {3}, {{1, 90000}, {5, 89999, 90000}, {2}}, true},
      {"days before the first serial", {-3}, {{-5, -2, 0}, {-2, 1}, {-7.5, -0.5, 0.25}}, true},
  };
  // One mark for each set, taken by position, so a case can have at most five sets.
  void* const objects[] = {&first, &second, &third, &fourth, &fifth};
  for (const Case& c : cases) {
    TORUSetOfDates bulk, single;
    for (TORUSetOfDates* s : {&bulk, &single}) {
      s->MakeListSorted(c.sorted);
      for (double d : c.existing) s->AddDateInOrder(d, &was, 1);
    }
    std::vector<TORUSetOfDates> sets(c.sets.size());
    std::vector<void*> owners;
    for (size_t s = 0; s < c.sets.size(); ++s) {
      sets[s].MakeListSorted(false);
      for (size_t i = 0; i < c.sets[s].size(); ++i)
        sets[s].AddDate(c.sets[s][i], static_cast<int>(10 * s + i) + 2);
      owners.push_back(objects[s]);
      // The reference adds the sets in the order of the case. For day 4 shared by three sets, this
      // puts the third set's entry first, then the second's, then the first's.
      single.AddDatesInOrder(sets[s], objects[s]);
    }
    // Sets and owners are matched by index, so both vectors need the same length and order.
    bulk.AddDatesInOrder(sets, owners);
    ASSERT_EQ(bulk.Count(), single.Count()) << c.name;
    for (int i = 0; i < single.Count(); ++i) {
      EXPECT_EQ(bulk.GetDate(i), single.GetDate(i)) << c.name << " at " << i;
      EXPECT_EQ(bulk.GetObjectForDate(i), single.GetObjectForDate(i)) << c.name << " at " << i;
      EXPECT_EQ(bulk.GetNumberOfPaymentsSpreadOver(i), single.GetNumberOfPaymentsSpreadOver(i))
          << c.name << " at " << i;
    }
  }
}

// Reading a period's entries in place gives what copying them into an empty
// set gives, in its order (a day's entries latest first), on ordered and
// out-of-order sets; a visit that returns false ends the reading.
TEST(SetOfDates, ReadingAPeriodInPlaceMatchesCopyingIt) {
  struct Case {
    const char* name;
    std::vector<double> days;  // appended in this order, each with its own spread count
    double start, end;
  };
  const Case cases[] = {
      {"empty set", {}, 1, 9},
      {"whole set", {1, 4, 7, 10}, 0, 20},
      {"bounds on payment days", {1, 4, 7, 10}, 4, 7},
      {"bounds between payment days", {1, 4, 7, 10}, 2.5, 9.5},
      {"nothing inside", {1, 4, 7, 10}, 5, 6},
      {"after every day", {1, 4}, 5, 9},
      {"equal days at both bounds", {1, 3, 3, 3, 5, 5, 8}, 3, 5},
      {"out of order: the scan stops after the end", {2, 9, 4, 1, 6}, 1, 5},
      {"out of order with equal days", {6, 3, 3, 8, 3}, 3, 8},
  };
  // Gives each day in a case its own address to be recognised by. The array holds eight, so a case
  // may list at most eight days.
  int units[8] = {};
  for (const Case& c : cases) {
    TORUSetOfDates from;
    from.MakeListSorted(false);
    for (size_t i = 0; i < c.days.size(); ++i)
      from.AddDateInOrder(c.days[i], &units[i], static_cast<int>(i) + 2);
    TORUSetOfDates copied;
    // The reference result. For days 3, 3, 3, 5, 5 with counts 3 to 7, copying in order gives
    // counts 5, 4, 3 and then 7, 6. In the first out-of-order case the scan ends at 9, so the 4
    // and 1 behind it are not reached.
    copied.AddEntriesBetween(from, c.start, c.end);
    std::vector<std::tuple<double, void*, int>> read;
    from.ForEachEntryBetween(c.start, c.end, [&](TDateTime d, void* o, int n) {
      read.emplace_back(d, o, n);
      // Returning true asks for the next entry.
      return true;
    });
    ASSERT_EQ(static_cast<int>(read.size()), copied.Count()) << c.name;
    for (int i = 0; i < copied.Count(); ++i)
      EXPECT_EQ(read[static_cast<size_t>(i)], std::make_tuple(copied.GetDate(i), copied.GetObjectForDate(i),
                                                              copied.GetNumberOfPaymentsSpreadOver(i)))
          << c.name << " at " << i;
    // Entered at any place (right, before, after, past the end), the read is the same.
    for (size_t at = 0; at <= c.days.size() + 2; ++at) {
      std::vector<std::tuple<double, void*, int>> readFrom;
      // The call takes the place as a starting hint and changes it, so at stays untouched for the
      // messages.
      size_t place = at;
      from.ForEachEntryBetween(
          c.start, c.end,
          [&](TDateTime d, void* o, int n) {
            readFrom.emplace_back(d, o, n);
            return true;
          },
          place);
      EXPECT_EQ(readFrom, read) << c.name << " entered at " << at;
      // Told without a read: none, on an ordered set, leaves the place where the read does.
      size_t told = at;
      // A true answer promises that a read would visit nothing. On an out-of-order set the answer
      // is false even when nothing lies inside, so false does not mean that an entry exists.
      const bool none = from.NoEntryBetween(c.start, c.end, told);
      const bool ordered = std::is_sorted(c.days.begin(), c.days.end());
      EXPECT_EQ(none, ordered && read.empty()) << c.name << " entered at " << at;
      if (none) {
        // Both routes must leave the same place, so that a caller can skip the read and go on from
        // there with the next period.
        EXPECT_EQ(told, place) << c.name << " entered at " << at;
      }
    }
    int visits = 0;
    // The second visit returns false and ends the reading. Periods with no entry or one entry
    // finish by themselves, hence the smaller of the count and 2.
    from.ForEachEntryBetween(c.start, c.end, [&](TDateTime, void*, int) { return ++visits < 2; });
    EXPECT_EQ(visits, std::min(copied.Count(), 2)) << c.name;
  }
}
