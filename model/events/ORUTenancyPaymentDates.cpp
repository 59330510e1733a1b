/*
 * Works out the rent payment dates that matter to a hold period and puts them in the date set kept
 * by the base class. WorkOutPaymentDates clears that set, then walks the lease periods of an event
 * list and hands each one to AddLeasePeriodPayments. There the dates advance either by whole
 * months or from one fixed quarter day to the next, and the payment just before the hold period is
 * held back until a later one proves to fall inside it. Time of day is cut off before dates are
 * compared.
 */
#include "model/events/ORUTenancyPaymentDates.h"

#include <algorithm>
#include <optional>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"

namespace {

struct QuarterDay {
  int month;
  int day;
};

const QuarterDay kEnglish[4] = {{3, 25}, {6, 24}, {9, 29}, {12, 25}};
const QuarterDay kNewScottish[4] = {{2, 28}, {5, 28}, {8, 28}, {11, 28}};
const QuarterDay kOldScottish[4] = {{2, 2}, {5, 15}, {8, 3}, {11, 11}};

const QuarterDay* QuarterDays(TTenancyPaymentsMade p) {
  switch (p) {
    case pmEnglish:
      return kEnglish;
    case pmNewScottish:
      return kNewScottish;
    case pmOldScottish:
      return kOldScottish;
    default:
      return nullptr;
  }
}

int MonthsStepped(TTenancyPaymentsMade p) {
  switch (p) {
    case pmMonthly:
      return 1;
    case pmAnnual:
      return 12;
    default:
      return 3;
  }
}

}  // namespace

TORUTenancyPaymentDates::TORUTenancyPaymentDates() = default;

TDateTime TORUTenancyPaymentDates::NextQuarterDay(TTenancyPaymentsMade iPaymentsMade, TDateTime iDate) {
  const QuarterDay* table = QuarterDays(iPaymentsMade);
  if (table == nullptr) table = kEnglish;
  // The search starts the day after iDate, so a quarter day never returns itself. The year is
  // taken from that next day: 31 December 2023 looks in 2024 and finds 25 March 2024 in the
  // English table, while 25 December 2023 finds nothing left in 2023 and falls through to the same
  // date.
  const TDateTime after = std::trunc(iDate) + 1;
  const int year = YearOf(after);
  for (int i = 0; i < 4; ++i) {
    TDateTime q = EncodeDate(year, table[i].month, table[i].day);
    if (q >= after) return q;
  }
  return EncodeDate(year + 1, table[0].month, table[0].day);
}

TDateTime TORUTenancyPaymentDates::NextPaymentDate(TTenancyPaymentsMade iPaymentsMade,
                                                   TDateTime iDate) const {
  if (QuarterDays(iPaymentsMade) != nullptr) return NextQuarterDay(iPaymentsMade, iDate);
  return AddMonthsKeepingStartDay(MonthsStepped(iPaymentsMade), iDate);
}

void TORUTenancyPaymentDates::AddLeasePeriodPayments(TDateTime iStart, TDateTime iEnd,
                                                     TDateTime iHoldPeriodStart, TDateTime iHoldPeriodEnd,
                                                     TTenancyPaymentsMade iPaymentsMade,
                                                     TAdvanceOrArrears iAdvanceOrArrears) {
  const TDateTime s = std::trunc(iStart);
  const TDateTime e = std::trunc(iEnd);
  const TDateTime hs = std::trunc(iHoldPeriodStart);
  const TDateTime he = std::trunc(iHoldPeriodEnd);
  TORUSetOfDates& set = *FPaymentDatesInHoldPeriod;

  std::optional<TDateTime> held;  // last payment before the hold period
  if (iAdvanceOrArrears == pdInAdvance) {
    if (s >= hs)
      set.AddDateInOrder(s);
    else
      held = s;
  }
  // Month steps go on from the last date's year and month, not decoding it again.
  std::optional<TMonthSteps> steps;
  if (QuarterDays(iPaymentsMade) == nullptr) {
    // Steps before the hold period and before the loop's end would only
    // move the held payment on: straight to the last of them.
    const std::optional<TDateTime> last =
        LastStepBefore(s, MonthsStepped(iPaymentsMade), std::min({hs, e, he + 1}));
    if (last) held = *last;
    steps.emplace(*this, last ? *last : s);
  }
  // With month steps iFrom is ignored, as the stepper keeps its own place; every call moves on one
  // payment, so it must run once per turn of the loop.
  auto next = [&](TDateTime iFrom) {
    if (!steps) return NextPaymentDate(iPaymentsMade, iFrom);
    steps->Step(MonthsStepped(iPaymentsMade));
    return steps->Date();
  };
  TDateTime d = next(s);
  while (d < e && d <= he) {
    if (d < hs) {
      held = d;
    } else {
      // English quarter days in advance from 10 January, hold period 1 April to 30 September,
      // lease end much later: 10 January is replaced by 25 March, which goes in with 24 June; 29
      // September follows, and 25 December after the loop.
      if (held) {
        set.AddDateInOrder(*held);
        held.reset();
      }
      set.AddDateInOrder(d);
    }
    d = next(d);
  }
  if (iAdvanceOrArrears == pdInArrears && e <= he) set.AddDateInOrder(e);
  if (d > he) set.AddDateInOrder(d);
}

void TORUTenancyPaymentDates::WorkOutPaymentDates(const TORUEventList* iEventList, TDateTime iHoldPeriodStart,
                                                  TDateTime iHoldPeriodEnd,
                                                  TTenancyPaymentsMade iPaymentsMade,
                                                  TAdvanceOrArrears iAdvanceOrArrears) {
  FPaymentDatesInHoldPeriod->Clear();
  if (iEventList == nullptr) return;
  const TDateTime hs = std::trunc(iHoldPeriodStart);
  const TDateTime he = std::trunc(iHoldPeriodEnd);
  const bool byMonths =
      iPaymentsMade == pmMonthly || iPaymentsMade == pmQuarterly || iPaymentsMade == pmAnnual;

  TORUEvent* leaseStart = iEventList->GetLastLeaseStartBeforeDate(hs);
  if (leaseStart == nullptr) leaseStart = iEventList->GetFirstLeaseStart();
  if (leaseStart == nullptr) return;
  TORUEvent* leaseEnd = iEventList->GetLeaseEndForEvent(leaseStart);
  if (leaseEnd == nullptr) return;
  TDateTime s = std::trunc(leaseStart->EventDate());
  TDateTime e = std::trunc(leaseEnd->EventDate());

  while (s <= he) {
    // Set anew for each lease period before any month is stepped, since the day of the month comes
    // from that period's own start.
    if (byMonths) FStartDay = static_cast<uint16_t>(DayOf(s));
    AddLeasePeriodPayments(s, e, hs, he, iPaymentsMade, iAdvanceOrArrears);
    leaseStart = iEventList->GetNextLeaseStartAfterDate(s + 1);
    if (leaseStart == nullptr) break;
    s = std::trunc(leaseStart->EventDate());
    // Only the first period must have a lease end; a later one without it runs to OpenLeaseEnd.
    TORUEvent* end = iEventList->GetNextLeaseEndAfterDate(s);
    e = end != nullptr ? std::trunc(end->EventDate()) : OpenLeaseEnd;
  }
}
