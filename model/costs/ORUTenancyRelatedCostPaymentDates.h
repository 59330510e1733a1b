#pragma once
// The payment dates of a cost tied to the occupation of a unit: paid while
// the unit is let, or while it stands vacant, read from the unit's event
// chain for one period.

#include "model/eval/ORUExplicitPaymentDates.h"

class TORUAdvancedCost;
class TORUEventList;

class TORUTenancyRelatedCostPaymentDates : public TORUExplicitPaymentDates {
 public:
  // Replace the dates by those of the cost while the unit is let (vacant)
  // during the period. A months step below 1 is taken as 1.
  void AddPaymentsForCostWhileLet(const TORUEventList* iEventList, TDateTime iPeriodStartDate,
                                  TDateTime iPeriodEndDate, int iMonthsBetweenPayments, int iMonthsDeferral,
                                  const TORUAdvancedCost& iCost);
  void AddPaymentsForCostWhileVacant(const TORUEventList* iEventList, TDateTime iPeriodStartDate,
                                     TDateTime iPeriodEndDate, const TORUAdvancedCost& iCost);
  const TORUSetOfDates& Dates() const { return *FPaymentDatesInHoldPeriod; }

  TDateTime DateToDeferUntil = 0;
  int PassNumber = 0;
  bool SinglePayment = false;

 private:
  TDateTime FirstPaymentOfRun(TDateTime iDate) const;
};
