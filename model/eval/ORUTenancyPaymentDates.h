#pragma once
// The rent dates of a tenancy or ground rent: per lease period of its event
// chain, monthly, quarterly or annual steps from the lease start, or the
// English, new Scottish or old Scottish quarter days; in advance or arrears.

#include <cmath>

#include "model/eval/ORUExplicitPaymentDates.h"

class TORUTenancyPaymentDates : public TORUExplicitPaymentDates {
 public:
  TORUTenancyPaymentDates();

  // The event list gives lease-start and lease-end events (pointers, null
  // when absent) through GetLastLeaseStartBeforeDate, GetFirstLeaseStart,
  // GetLeaseEndForEvent, GetNextLeaseStartAfterDate and
  // GetNextLeaseEndAfterDate; each event gives its EventDate().
  template <class TEventList>
  void WorkOutPaymentDates(const TEventList* iEventList, TDateTime iHoldPeriodStart, TDateTime iHoldPeriodEnd,
                           TTenancyPaymentsMade iPaymentsMade, TAdvanceOrArrears iAdvanceOrArrears);

  // The first quarter day of the pattern after the given day.
  static TDateTime NextQuarterDay(TTenancyPaymentsMade iPaymentsMade, TDateTime iDate);

  // A lease period without a lease end runs to this day.
  static constexpr TDateTime OpenLeaseEnd = 1000000;

 protected:
  // The payments of one lease period from iStart to iEnd (whole days).
  void AddLeasePeriodPayments(TDateTime iStart, TDateTime iEnd, TDateTime iHoldPeriodStart,
                              TDateTime iHoldPeriodEnd, TTenancyPaymentsMade iPaymentsMade,
                              TAdvanceOrArrears iAdvanceOrArrears);

 private:
  TDateTime NextPaymentDate(TTenancyPaymentsMade iPaymentsMade, TDateTime iDate) const;
};

template <class TEventList>
void TORUTenancyPaymentDates::WorkOutPaymentDates(const TEventList* iEventList, TDateTime iHoldPeriodStart,
                                                  TDateTime iHoldPeriodEnd, TTenancyPaymentsMade iPaymentsMade,
                                                  TAdvanceOrArrears iAdvanceOrArrears) {
  FPaymentDatesInHoldPeriod->Clear();
  if (iEventList == nullptr) return;
  const TDateTime hs = std::trunc(iHoldPeriodStart);
  const TDateTime he = std::trunc(iHoldPeriodEnd);
  const bool byMonths = iPaymentsMade == pmMonthly || iPaymentsMade == pmQuarterly || iPaymentsMade == pmAnnual;

  auto leaseStart = iEventList->GetLastLeaseStartBeforeDate(hs);
  if (leaseStart == nullptr) leaseStart = iEventList->GetFirstLeaseStart();
  if (leaseStart == nullptr) return;
  auto leaseEnd = iEventList->GetLeaseEndForEvent(leaseStart);
  if (leaseEnd == nullptr) return;
  TDateTime s = std::trunc(leaseStart->EventDate());
  TDateTime e = std::trunc(leaseEnd->EventDate());

  while (s <= he) {
    if (byMonths) FStartDay = static_cast<uint16_t>(DayOf(s));
    AddLeasePeriodPayments(s, e, hs, he, iPaymentsMade, iAdvanceOrArrears);
    leaseStart = iEventList->GetNextLeaseStartAfterDate(s + 1);
    if (leaseStart == nullptr) break;
    s = std::trunc(leaseStart->EventDate());
    auto end = iEventList->GetNextLeaseEndAfterDate(s);
    e = end != nullptr ? std::trunc(end->EventDate()) : OpenLeaseEnd;
  }
}
