#include "model/engine/ORUCashFlowAtDateObjects.h"

#include "model/engine/ORUCashflowMaths.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"

double TORUBaseAtDate::DiscountAmount(double iAmount, double iRate) const {
  if (FGlobalSettings == nullptr) throw EArgumentError("An amount at a date cannot be discounted without settings");
  return iAmount * DiscountFactorForPeriod(iRate, FPeriodNumber, FGlobalSettings->CashflowPeriods(),
                                           FGlobalSettings->ValuationInAdvanceOrArrears());
}

double TORULoanAtDate::LoanAnnualPayment() const {
  switch (LoanPaymentFrequencyInMonths) {
    case 1: return GetLoanPayments() * 12;
    case 3: return GetLoanPayments() * 4;
    case 4: return GetLoanPayments() * 3;
    default: return GetLoanPayments();
  }
}
