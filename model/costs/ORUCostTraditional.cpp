// The traditional-valuation side of costs: their exit values, their values
// at a date and rate, and the payment streams the valuation tree discounts.

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUCost.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalCostPayments.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"

std::unique_ptr<TORUResidual> TORUCost::GetResidualObject() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  // Without global settings the value is taken from date 0. Ownership of the node then passes to
  // the residual.
  std::unique_ptr<TORUTraditionalValueBase> node =
      BuildTraditionalValueForCostFromDate(*this, global ? global->EndDate() : 0);
  return TORUResidual::GetORUResidual(this, std::move(node), CostRate);
}

double TORUCost::GetTradValueForDateForRate(TDateTime ADate, double ARate) {
  std::unique_ptr<TORUTraditionalValueForCost> node = BuildTraditionalValueForCostFromDate(*this, ADate);
  // The rate has to be in the node before its total is asked for. The node is dropped on return
  // and the number alone survives.
  node->SetRate(ARate);
  return node->GetTotalValue();
}

void TORUAdvancedCost::GetPaymentsForTrad(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate) {
  if (AppliedPerUnit())
    GetPaymentsForTradPerUnit(AList, AStartDate);
  else
    GetPaymentsForTradForProperty(AList, AStartDate);
}

void TORUAdvancedCost::GetPaymentsForTradPerUnit(TORUTraditionalCostPaymentList& AList,
                                                 TDateTime AStartDate) {
  // A per-unit cost whose parent is not a tenancy adds nothing to the list.
  if (auto* tenancy = dynamic_cast<TORUTenancy*>(Parent()))
    GetPaymentsForTradForSingleUnit(*tenancy, AList, AStartDate);
}

void TORUAdvancedCost::GetPaymentsForTradForProperty(TORUTraditionalCostPaymentList& AList,
                                                     TDateTime AStartDate) {
  // The null tenancy switches off the unit filter, so payments of whichever unit are taken.
  AddPaymentsForTrad(AList, AStartDate, nullptr);
}

void TORUAdvancedCost::GetPaymentsForTradForSingleUnit(TORUTenancy& ATenancy,
                                                       TORUTraditionalCostPaymentList& AList,
                                                       TDateTime AStartDate) {
  FCostPaymentObject = &ATenancy;
  // Set before PrepareForRun() so that the preparation, the dates and the amounts that follow are
  // all worked out with the unit as parent. It lasts until the method returns.
  TORUTemporaryParent asUnit(*this, &ATenancy);
  PrepareForRun();
  AddPaymentsForTrad(AList, AStartDate, &ATenancy);
}

// A continuous cost becomes one open stream with a yearly amount; any other becomes one entry for
// each payment that passes the filters below.
void TORUAdvancedCost::AddPaymentsForTrad(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate,
                                          TORUTenancy* ATenancy) {
  const TDateTime groundRentEnd = GetGroundRentEndDate();
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  // Without global settings the streams are monthly and in arrears.
  const TValuationPeriod basis = global ? global->CashflowPeriods() : vpMONTHLY;
  const TValuationAdvanceOrArrears timing = global ? global->ValuationInAdvanceOrArrears() : valInArrears;
  if (Continuous()) {
    TORUTraditionalCostPaymentContinuous& payment = *AList.AddContinuousPaymentObject();
    payment.CashflowPeriods = basis;
    payment.InAdvanceOrArrears = timing;
    const TDateTime first = GetFirstPaymentDate();
    // A cost already running at AStartDate starts at once, with 0 periods to wait.
    payment.SetPeriodsTillStart(first > AStartDate ? ValuationPeriodsBetween(basis, AStartDate, first) : 0);
    // Both branches count in periods of the chosen basis; 999 is used where no head lease sets an
    // end.
    payment.PeriodsTillGroundRentEnd =
        groundRentEnd > 0 ? ValuationPeriodsBetween(basis, AStartDate, groundRentEnd) : 999;
    payment.CostPerYear = CostPerYearAtDate(AStartDate);
    payment.Tenancy = ATenancy;
    return;
  }
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  const int count = Schedule().GetNumberOfPaymentsInHoldPeriod();
  for (int i = 0; i < count; ++i) {
    const TDateTime date = Schedule().GetPayment(i);
    if (ATenancy) {
      void* unit = Schedule().GetObjectForPayment(i);
      // The schedule hands units back as untyped pointers, and a tenancy's address can differ from
      // that of its TORUObject base, so both are compared.
      const bool ofThisUnit = unit == static_cast<void*>(static_cast<TORUObject*>(ATenancy)) ||
                              unit == static_cast<void*>(ATenancy);
      // A payment without a unit is shared and stays in for each tenancy.
      if (unit && !ofThisUnit) continue;
    }
    if (date < AStartDate) continue;
    // Leaving the loop, where the test above just skips, relies on the schedule being in date
    // order. A payment on the end date itself is kept.
    if (groundRentEnd > 0 && date > groundRentEnd) break;
    TORUTraditionalCostPaymentFinite& payment = *AList.AddFinitePaymentObject();
    payment.CashflowPeriods = basis;
    payment.SetPeriodsTillStart(ValuationPeriodsBetween(basis, valuationDate, date));
    payment.InAdvanceOrArrears = timing;
    // The index is the position in the schedule, so payments skipped above still count towards it.
    payment.CostPerPeriod = GetCostForPaymentIndex(i);
    payment.Tenancy = ATenancy;
  }
}
