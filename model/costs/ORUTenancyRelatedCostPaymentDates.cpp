/*
 * Works out the days on which a cost tied to a unit's occupation falls due, by walking the unit's
 * event list from one letting or vacancy to the next and stepping through each in whole months.
 * Both Add methods empty the date set and refill it; for each run they set FStartDay and
 * DateToDeferUntil from its first day, and FirstPaymentOfRun needs FStartDay set beforehand. The
 * unit's two methods settle the end of the period, call one of them on a schedule shared within
 * the thread, and copy the dates out before the next call replaces them.
 */
#include "model/costs/ORUTenancyRelatedCostPaymentDates.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUValuationsLib.h"

namespace {
TDateTime Day(TDateTime d) { return std::trunc(d); }

std::optional<TDateTime> DateOfEvent(const TORUEvent* AEvent) {
  if (!AEvent) return std::nullopt;
  return Day(AEvent->EventDate());
}

// A lease end (or taken break) on the day followed by another event the next day: a re-letting.
bool IsRelettingDay(const TORUEventList& AList, TDateTime ADay) {
  // The search takes events before a date, so asking for the next day lets an event on ADay itself
  // count.
  const TORUEvent* e = AList.GetEventBeforeDate(ADay + 1);
  if (!e || Day(e->EventDate()) != ADay || !e->IsEventActivatedLeaseEnd()) return false;
  const TORUEvent* next = e->NextEvent();
  return next && Day(next->EventDate()) == ADay + 1;
}
}  // namespace

// FStartDay is cut to the length of the month, so 31 gives 30 in April. A date already past that
// day goes to the next month: with FStartDay 10, 15 March gives 10 April.
TDateTime TORUTenancyRelatedCostPaymentDates::FirstPaymentOfRun(TDateTime iDate) const {
  const int year = YearOf(iDate);
  const int month = MonthOf(iDate);
  const int day = std::min<int>(FStartDay, DaysInAMonth(year, month));
  const TDateTime first = EncodeDate(year, month, day);
  return Day(iDate) > first ? AddMonthsKeepingStartDay(1, first) : first;
}

void TORUTenancyRelatedCostPaymentDates::AddPaymentsForCostWhileLet(
    const TORUEventList* iEventList, TDateTime iPeriodStartDate, TDateTime iPeriodEndDate,
    int iMonthsBetweenPayments, int iMonthsDeferral, const TORUAdvancedCost& iCost) {
  FPaymentDatesInHoldPeriod->Clear();
  if (!iEventList) return;
  const TORUEventList& list = *iEventList;
  const int months = std::max(1, iMonthsBetweenPayments);
  SinglePayment = iCost.LetCostPaymentInterval() == lpiSingle;
  // One more than the months given, so a deferral of 0 still holds back the first day of the
  // letting.
  const int deferral = iMonthsDeferral + 1;
  const TDateTime start = Day(iPeriodStartDate);
  const TDateTime end = Day(iPeriodEndDate);

  const TORUEvent* letting = list.GetEventBeforeDate(start + 1);
  // With no event yet, or a lease end in force, the unit is not let at the start, so the walk
  // begins at the next lease start.
  if (!letting || letting->IsEventActivatedLeaseEnd()) letting = list.GetNextLeaseStartAfterDate(start);
  while (letting) {
    const TDateTime l = Day(letting->EventDate());
    // A single payment belongs to a letting that begins in the period; one already running at the
    // start is passed over.
    if (SinglePayment && l < start) {
      letting = list.GetNextLeaseStartAfterDate(l + 1);
      continue;
    }
    DateToDeferUntil = IncValuationPeriods(deferral, vpMONTHLY, l);
    FStartDay = static_cast<uint16_t>(DayOf(l));
    if (l > end) break;
    // No later lease end leaves limit empty, and then the end of the period alone stops the run.
    // The day of the lease end itself can still carry a payment.
    const std::optional<TDateTime> limit = DateOfEvent(list.GetNextActivatedLeaseEndAfterDate(l));
    TDateTime d = FirstPaymentOfRun(l);
    // Payments before the period count for nothing: straight to the first
    // that is in it, or that is past its end or the lease's, as stepping would reach.
    TDateTime target = std::min(start, end + 1);
    if (limit) target = std::min(target, *limit + 1);
    TMonthSteps steps(*this, FirstStepOnOrAfter(d, months, target));
    for (d = steps.Date(); d <= end && (!limit || d <= *limit); d = steps.Date()) {
      if (d >= start && d >= DateToDeferUntil) {
        FPaymentDatesInHoldPeriod->AddDate(d, 1);
        if (SinglePayment) break;
      }
      steps.Step(months);
    }
    // At least one day past l, so that the same letting cannot be found again and the walk moves
    // on.
    letting = list.GetNextLeaseStartAfterDate(std::max(d, l + 1));
  }
}

void TORUTenancyRelatedCostPaymentDates::AddPaymentsForCostWhileVacant(const TORUEventList* iEventList,
                                                                       TDateTime iPeriodStartDate,
                                                                       TDateTime iPeriodEndDate,
                                                                       const TORUAdvancedCost& iCost) {
  FPaymentDatesInHoldPeriod->Clear();
  if (!iEventList) return;
  const TORUEventList& list = *iEventList;
  const int months = std::max(1, iCost.MonthsBetweenPayments());
  const int deferral = iCost.DeferCostInMonths + 1;
  SinglePayment = !iCost.VoidCostAllocatedOverPeriod;
  const TDateTime start = Day(iPeriodStartDate);
  const TDateTime end = Day(iPeriodEndDate);

  // Without an event up to the start, the unit counts as vacant from the start itself. Below, 0
  // stands for no vacancy and keeps the loop from running.
  TDateTime v = start;
  if (const TORUEvent* inForce = list.GetEventBeforeDate(start + 1)) {
    const TORUEvent* leaseEnd =
        inForce->IsEventActivatedLeaseEnd() ? inForce : list.GetNextActivatedLeaseEndAfterDate(start);
    v = leaseEnd ? Day(leaseEnd->EventDate()) : 0;
    if (v > 0) {
      const std::optional<TDateTime> relet = DateOfEvent(list.GetNextLeaseStartAfterDate(v));
      // A first vacancy shorter than 28 days leaves the whole call without dates: an end on 1
      // March relet on 20 March is 19 days, while a gap of exactly 28 passes.
      if (relet && *relet - v < 28) v = 0;
    }
  }

  PassNumber = 1;
  while (v > 0 && v <= end) {
    // A vacancy begun before the period gets no single payment. PassNumber stays as it is, so the
    // next vacancy still counts as the first.
    if (SinglePayment && v < start) {
      v = DateOfEvent(list.GetNextActivatedLeaseEndAfterDate(start)).value_or(0);
      continue;
    }
    if (!iCost.VoidCostRepeatedForEachPeriod && PassNumber > 1) break;
    FStartDay = static_cast<uint16_t>(DayOf(v));
    DateToDeferUntil = IncValuationPeriods(deferral, vpMONTHLY, v);
    const std::optional<TDateTime> relet = DateOfEvent(list.GetNextLeaseStartAfterDate(v));
    // Collected before being added because each date is stored with the number of dates in its
    // vacancy: three dates are added with a 3 each.
    std::vector<TDateTime> chosen;
    TMonthSteps steps(*this, FirstPaymentOfRun(v));
    TDateTime d = steps.Date();
    // The day of the re-letting is excluded, since the unit is let again from then on.
    for (; d <= end && (!relet || d < *relet); d = steps.Date()) {
      if (d >= start && d >= DateToDeferUntil && !IsRelettingDay(list, d)) {
        chosen.push_back(d);
        if (SinglePayment) break;
      }
      steps.Step(months);
    }
    for (TDateTime c : chosen) FPaymentDatesInHoldPeriod->AddDate(c, static_cast<int>(chosen.size()));
    v = DateOfEvent(list.GetNextActivatedLeaseEndAfterDate(std::max(d, v + 1))).value_or(0);
    ++PassNumber;
  }
}

// ---- the unit's side --------------------------------------------------------------------------
// A unit's dates for one of its costs, worked out here from its events, so
// that the holdings need nothing of the cost dates.
namespace {
// Every unit's cost dates are worked out in turn and copied at once: one
// schedule per thread serves them all, keeping the room its dates took.
TORUTenancyRelatedCostPaymentDates& CostDatesScratch() {
  thread_local TORUTenancyRelatedCostPaymentDates dates;
  return dates;
}
}  // namespace

void TORUTenancy::GetVoidPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime,
                                               const TORUAdvancedCost& iCost, TORUSetOfDates& ioDates,
                                               void* iObject) {
  // A unit with no events gets no void dates; the vacancy walk would otherwise take it as vacant
  // from the start of the period.
  if (!FEventList->GetLastEvent()) return;
  const TDateTime endDate = GlobalEndDate();
  TORUTenancyRelatedCostPaymentDates& dates = CostDatesScratch();
  dates.AddPaymentsForCostWhileVacant(FEventList.get(), iPeriodStart, endDate, iCost);
  const TORUSetOfDates& found = dates.Dates();
  ioDates.Reserve(found.Count());
  for (int i = 0; i < found.Count(); ++i) {
    if (found.GetDate(i) <= endDate)
      ioDates.AddDateInOrder(found.GetDate(i), iObject, found.GetNumberOfPaymentsSpreadOver(i));
  }
}

void TORUTenancy::GetUnitLetPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd,
                                                  int iMonthsBetweenPayments, int iMonthsDeferral,
                                                  const TORUAdvancedCost& iCost, TORUSetOfDates& ioDates,
                                                  void* iObject) {
  TDateTime end = iPeriodEnd;
  // An end of 0 asks for the dates up to the last event. Either way the global end date caps it.
  if (end == 0) {
    const TORUEvent* last = FEventList->GetLastEvent();
    end = last ? std::trunc(last->EventDate()) : 0;
  }
  const TDateTime endDate = GlobalEndDate();
  if (end > endDate) end = endDate;
  TORUTenancyRelatedCostPaymentDates& dates = CostDatesScratch();
  dates.AddPaymentsForCostWhileLet(FEventList.get(), iPeriodStart, end, iMonthsBetweenPayments,
                                   iMonthsDeferral, iCost);
  ioDates.AddDatesInOrder(dates.Dates(), iObject);
}
