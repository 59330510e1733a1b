/*
 * Fills a schedule's own set of payment dates, either by stepping in months from the payments'
 * start or by copying from given sets. The PrepareForValuation overloads drop any shared set
 * first, because Dates() would otherwise go on reading it instead of what they write. When dates
 * are to be generated, the ranges and FStartDay are stored before WorkOutDates runs, and it hands
 * its dates to AddPayment.
 */
#include "model/eval/ORUExplicitPaymentDates.h"

#include "platform/StringList.h"

TORUExplicitPaymentDates::TORUExplicitPaymentDates() = default;

void TORUExplicitPaymentDates::PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate,
                                                   TDateTime iPaymentsStart, TDateTime iPaymentsEnd,
                                                   int iMonthsBetweenPayments, int iNumOfEachPayment) {
  FSharedDates.reset();
  FPeriodStart = iPeriodStartDate;
  FPeriodEnd = iPeroidEndDate;
  FPaymentsStart = iPaymentsStart;
  FPaymentsEnd = iPaymentsEnd;
  FMonthsBetweenPayments = iMonthsBetweenPayments;
  FNumOfEachPayment = iNumOfEachPayment;
  // Puts a schedule that was last prepared per unit back to one entry for each date.
  FAppliedPerUnit = false;
  // With an interval of 0 the steps would stay on one date and the loops in WorkOutDates might
  // never end.
  if (FMonthsBetweenPayments != 0) {
    FStartDay = static_cast<uint16_t>(DayOf(FPaymentsStart));
    WorkOutDates();
  }
}

void TORUExplicitPaymentDates::PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate,
                                                   TDateTime iPaymentsStart, TDateTime iPaymentsEnd,
                                                   int iMonthsBetweenPayments, TStringList* istrlUnits,
                                                   bool iAppliedPerUnit) {
  FSharedDates.reset();
  FPeriodStart = iPeriodStartDate;
  FPeriodEnd = iPeroidEndDate;
  FPaymentsStart = iPaymentsStart;
  FPaymentsEnd = iPaymentsEnd;
  FMonthsBetweenPayments = iMonthsBetweenPayments;
  FstrlUnits = istrlUnits;
  FAppliedPerUnit = iAppliedPerUnit;
  FNumOfEachPayment = istrlUnits != nullptr ? istrlUnits->Count() : 0;
  FPaymentDatesInHoldPeriod->MakeListSorted(false);
  if (FMonthsBetweenPayments != 0) {
    FStartDay = static_cast<uint16_t>(DayOf(FPaymentsStart));
    WorkOutDates();
  }
}

void TORUExplicitPaymentDates::PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate,
                                                   TDateTime iPaymentsStart, TDateTime iPaymentsEnd,
                                                   int iMonthsBetweenPayments,
                                                   TORUSetOfDates*& oPaymentDatesInHoldPeriod) {
  PrepareForValuation(iPeriodStartDate, iPeroidEndDate, iPaymentsStart, iPaymentsEnd, iMonthsBetweenPayments,
                      1);
  // The caller gets the schedule's own set, not a copy: it lives only as long as the schedule, and
  // preparing again can change it.
  oPaymentDatesInHoldPeriod = FPaymentDatesInHoldPeriod.get();
}

void TORUExplicitPaymentDates::PrepareForValuation(const TORUSetOfDates& iSetOfDates, bool iClearListFirst,
                                                   void* iObject) {
  FSharedDates.reset();
  // Without the clear, the new dates join those already in the own set; dates of a shared set just
  // dropped are not carried over.
  if (iClearListFirst) FPaymentDatesInHoldPeriod->Clear();
  FPaymentDatesInHoldPeriod->AddDatesInOrder(iSetOfDates, iObject);
}

void TORUExplicitPaymentDates::PrepareForValuation(const std::vector<TORUSetOfDates>& iSets,
                                                   const std::vector<void*>& iObjects) {
  FSharedDates.reset();
  FPaymentDatesInHoldPeriod->Clear();
  FPaymentDatesInHoldPeriod->AddDatesInOrder(iSets, iObjects);
}

// Works the dates out afresh from the stored ranges and interval, so objects and units are not
// carried into the copy.
std::unique_ptr<TORUExplicitPaymentDates> TORUExplicitPaymentDates::DuplicateList() const {
  auto copy = std::make_unique<TORUExplicitPaymentDates>();
  copy->PrepareForValuation(FPeriodStart, FPeriodEnd, FPaymentsStart, FPaymentsEnd, FMonthsBetweenPayments,
                            1);
  return copy;
}

int TORUExplicitPaymentDates::GetNumberOfPaymentsInHoldPeriod() const {
  return TORUBaseDates::GetNumberOfPaymentsInHoldPeriod();
}

void TORUExplicitPaymentDates::AddPayment(TDateTime date) {
  // Three units give three entries on the same date, each with its own unit's object; a null or
  // empty list gives none.
  if (FAppliedPerUnit) {
    if (FstrlUnits != nullptr)
      for (int i = 0; i < FstrlUnits->Count(); ++i)
        FPaymentDatesInHoldPeriod->AddDateAndObject(date, FstrlUnits->Objects(i));
    return;
  }
  FPaymentDatesInHoldPeriod->AddDateInOrder(date);
}

void TORUExplicitPaymentDates::WorkOutDates() {
  if (FPeriodStart > FPaymentsEnd || FPeriodEnd < FPaymentsStart) return;
  // Stepping starts at the payments' start, not the period's, to keep the payment days in phase.
  // Quarterly payments from 25 March, in a period from 1 May, begin on 25 June.
  TMonthSteps steps(*this, FPaymentsStart);
  while (FPeriodStart > steps.Date()) steps.Step(FMonthsBetweenPayments);
  FPaymentDatesInHoldPeriod->Clear();
  do {
    AddPayment(steps.Date());
    // Stepping after the add leaves the loop on the first date past the period or the payments; a
    // date equal to either end is still added.
    steps.Step(FMonthsBetweenPayments);
  } while (!(steps.Date() > FPeriodEnd || steps.Date() > FPaymentsEnd));
  // Adds that first date past the end as one more entry. It bypasses AddPayment, so it goes in
  // once even when payments are applied per unit.
  if (FLoanRepayedOverHoldPeriod) FPaymentDatesInHoldPeriod->AddDateInOrder(steps.Date());
}
