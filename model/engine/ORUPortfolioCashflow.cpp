#include "model/engine/ORUPortfolioCashflow.h"

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUEstateCashflow.h"

TORUEstateCashflowPeriod* TORUPortfolioCashflowPeriod::AddEstateCFPeriod(TORUObject* iEstateObject) {
  return NewEstatePeriodWithRoom(ExistingOrNewChildPeriod<TORUEstateCashflowPeriod>(iEstateObject, true));
}

double TORUPortfolioCashflowPeriod::GetNetIncome() const { return NetIncome(true); }

double TORUPortfolioCashflowPeriod::NetIncome(bool iWithLoans) const {
  const bool irr = ValuationType() == vtIRR;
  double result = SumOverChildren([iWithLoans, irr](const TORUBaseCashflowPeriod& c) {
    if (dynamic_cast<const TORUHoldingObjectCashflowPeriod*>(&c)) return c.GetNetIncome();
    if (dynamic_cast<const TORUCostCashflowPeriod*>(&c)) return -c.GetNetIncome();
    if (dynamic_cast<const TORULoanCashflowPeriod*>(&c) && irr && iWithLoans) return -c.GetNetIncome();
    return 0.0;
  });
  if (irr && (PeriodNumber() == 0 || ExtraPeriod()))
    result += (1 - SaleCosts()) * OwnSalePrice() - IncreaseByPurchaseCosts(OwnPurchasePrice(), false);
  return result;
}

double TORUPortfolioCashflowPeriod::GetNetIncomeWithoutLoan() const { return NetIncome(false); }
