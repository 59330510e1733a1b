#pragma once
// The rent dates of a tenancy or ground rent: per lease period of its event
// chain, monthly, quarterly or annual steps from the lease start, or the
// English, new Scottish or old Scottish quarter days; in advance or arrears.

#include <cmath>

#include "model/eval/ORUExplicitPaymentDates.h"

class TORUEventList;

class TORUTenancyPaymentDates : public TORUExplicitPaymentDates {
 public:
  TORUTenancyPaymentDates();

  // The rent dates of every lease period of the event list's chain within
  // the hold period (no dates without a lease start and its lease end).
  void WorkOutPaymentDates(const TORUEventList* iEventList, TDateTime iHoldPeriodStart,
                           TDateTime iHoldPeriodEnd, TTenancyPaymentsMade iPaymentsMade,
                           TAdvanceOrArrears iAdvanceOrArrears);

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
