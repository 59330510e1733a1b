/*
 * Works out what dated payment amounts are worth: one record's factor from its period number, and
 * whole sums from amounts added up by period number. Add fills the totals and hands AddChecked
 * whatever its quick test turns away; ValueAt then discounts the totals at a rate, as often as
 * asked.
 */
#include "model/engine/ORUCashFlowAtDateObjects.h"

#include "model/maths/ORUCashflowMaths.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"

double TORUBaseAtDate::DiscountFactor(double iRate) const {
  if (FGlobalSettings == nullptr)
    throw EArgumentError("An amount at a date cannot be discounted without settings");
  return DiscountFactorForPeriod(iRate, FPeriodNumber, FGlobalSettings->CashflowPeriods(),
                                 FGlobalSettings->ValuationInAdvanceOrArrears());
}

void TORUDiscountTerms::AddChecked(const TORUBaseAtDate& iRecord, double iAmount) {
  if (!FUsable) return;
  if (iRecord.GlobalSettings() == nullptr)
    throw EArgumentError("An amount at a date cannot be discounted without settings");
  // The first amount fixes the settings; a later one with others ends the terms' use.
  if (FSettings == nullptr) FSettings = iRecord.GlobalSettings();
  const int n = iRecord.PeriodNumber();
  if (iRecord.GlobalSettings() != FSettings || n < 0 || n >= MaxPeriods) return MarkUnusable();
  // The totals grow with zeros between: with three slots, number 5 makes six, and slots 3 and 4
  // hold nothing.
  if (FAmounts.size() <= static_cast<size_t>(n)) FAmounts.resize(static_cast<size_t>(n) + 1, 0.0);
  FAmounts[static_cast<size_t>(n)] += iAmount;
}

double TORUDiscountTerms::ValueAt(double iRate) const {
  if (!FUsable) throw EArgumentError("The amounts are not all discounted alike");
  if (!FSettings) return 0;  // nothing added
  return DiscountedSumByPeriod(FAmounts, iRate, FSettings->CashflowPeriods(),
                               FSettings->ValuationInAdvanceOrArrears());
}

double TORULoanAtDate::LoanAnnualPayment() const {
  switch (LoanPaymentFrequencyInMonths) {
    case 1:
      return GetLoanPayments() * 12;
    case 3:
      return GetLoanPayments() * 4;
    case 4:
      return GetLoanPayments() * 3;
    default:
      return GetLoanPayments();
  }
}

// A run holds hundreds of thousands of cost payments: no room for a top slice.
static_assert(sizeof(TORUCostAtDate) <= sizeof(TORUBaseAtDate) + 2 * sizeof(double));
