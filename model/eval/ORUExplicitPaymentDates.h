#pragma once
// Payment dates every N months between a payments start and end, listed for
// a hold period: the schedule of costs and loans, and of per-unit costs.

#include <memory>
#include <utility>
#include <vector>

#include "model/eval/ORUBaseDates.h"

class TStringList;

class TORUExplicitPaymentDates : public TORUBaseDates {
 public:
  TORUExplicitPaymentDates();

  bool LoanRepayedOverHoldPeriod() const { return FLoanRepayedOverHoldPeriod; }
  void SetLoanRepayedOverHoldPeriod(bool v) { FLoanRepayedOverHoldPeriod = v; }

  // Builds the dates when the months are not 0; otherwise the set keeps
  // its previous entries.
  void PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate, TDateTime iPaymentsStart,
                           TDateTime iPaymentsEnd, int iMonthsBetweenPayments, int iNumOfEachPayment);
  // Per-unit form: one entry per unit of istrlUnits (objects are the units,
  // not owned) on each date when iAppliedPerUnit; entries keep insertion order.
  void PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate, TDateTime iPaymentsStart,
                           TDateTime iPaymentsEnd, int iMonthsBetweenPayments, TStringList* istrlUnits,
                           bool iAppliedPerUnit);
  // One payment each; hands back the schedule's own set.
  void PrepareForValuation(TDateTime iPeriodStartDate, TDateTime iPeroidEndDate, TDateTime iPaymentsStart,
                           TDateTime iPaymentsEnd, int iMonthsBetweenPayments,
                           TORUSetOfDates*& oPaymentDatesInHoldPeriod);
  // Adds every entry of iSetOfDates with the given object and the entry's spread count.
  void PrepareForValuation(const TORUSetOfDates& iSetOfDates, bool iClearListFirst, void* iObject);
  // The schedule cleared, then every set added in turn, each with the object at its index.
  void PrepareForValuation(const std::vector<TORUSetOfDates>& iSets, const std::vector<void*>& iObjects);

  // Reads iDates (never written, shared with whoever else holds them) in
  // place of its own until it is prepared again.
  void ShareDates(std::shared_ptr<const TORUSetOfDates> iDates) { FSharedDates = std::move(iDates); }

  std::unique_ptr<TORUExplicitPaymentDates> DuplicateList() const;

  int GetNumberOfPaymentsInHoldPeriod() const override;

 private:
  void WorkOutDates();
  void AddPayment(TDateTime date);

  int FMonthsBetweenPayments = 0;
  bool FLoanRepayedOverHoldPeriod = false;
  int FNumOfEachPayment = 0;
  TStringList* FstrlUnits = nullptr;
  bool FAppliedPerUnit = false;
};
