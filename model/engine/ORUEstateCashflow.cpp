#include "model/engine/ORUEstateCashflow.h"

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/tree/ORUKindTest.h"

TORUTenancyCashflowPeriod* TORUEstateCashflowPeriod::AddTenancyCFPeriod(TORUObject* iTenancy) {
  return AddChildPeriod<TORUTenancyCashflowPeriod>(iTenancy, false);
}

TORUGroundRentCashflowPeriod* TORUEstateCashflowPeriod::AddGRCFPeriod(TORUObject* iGR) {
  auto* period = AddChildPeriod<TORUGroundRentCashflowPeriod>(iGR, false);
  period->SetIncludeLoansInDCF(false);  // only what AddChild copies
  return period;
}

double TORUEstateCashflowPeriod::GetNetLoan() const {
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) {
    return ORUKindIs<TORULoanCashflowPeriod>(&c) ? c.GetNetIncome() : 0;
  });
}

double TORUEstateCashflowPeriod::GetNetIncome() const { return NetIncome(true); }

double TORUEstateCashflowPeriod::NetIncome(bool iWithLoans) const {
  double tenancies = 0;
  double costs = 0;
  double groundRents = 0;
  if (!ExtraPeriod()) {
    tenancies = SumOverChildren([](const TORUBaseCashflowPeriod& c) {
      return ORUKindIs<TORUTenancyCashflowPeriod>(&c) ? c.GetNetIncome() : 0;
    });
    costs = SumOverChildren([](const TORUBaseCashflowPeriod& c) {
      return ORUKindIs<TORUCostCashflowPeriod>(&c) ? c.GetNetIncome() : 0;
    });
    groundRents = GetGR();
  }
  double loans = 0;
  double purchase = 0;
  double sale = 0;
  if (ValuationType() == vtIRR) {
    if (iWithLoans) loans = GetNetLoan();
    purchase = IncreaseByPurchaseCosts(OwnPurchasePrice(), false);
    sale = (1 - SaleCosts()) * OwnSalePrice();
  } else if (IncludeLoansInDCF() && iWithLoans) {
    loans = GetNetLoan();
  }
  double result = tenancies - costs + sale - purchase - groundRents - loans;
  if (PercentageOwned() != 0) result *= PercentageOwned();
  return result;
}

double TORUEstateCashflowPeriod::GetNetIncomeWithoutLoan() const { return NetIncome(false); }
