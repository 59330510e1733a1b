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
  if (irr && (PeriodNumber() == 0 || ExtraPeriod())) result += OwnPurchaseAndSale();
  return result;
}

double TORUPortfolioCashflowPeriod::OwnPurchaseAndSale() const {
  return (1 - SaleCosts()) * OwnSalePrice() - IncreaseByPurchaseCosts(OwnPurchasePrice(), false);
}

// As NetIncome(true), the estates' with their switches on and off.
void TORUPortfolioCashflowPeriod::GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const {
  const bool irr = ValuationType() == vtIRR;
  double with = 0;
  double without = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    const TORUBaseCashflowPeriod* c = Child(i);
    if (!c) continue;
    double childWith = 0.0;
    double childWithout = 0.0;
    if (dynamic_cast<const TORUHoldingObjectCashflowPeriod*>(c))
      c->GetNetIncomeWithAndWithoutLoans(childWith, childWithout);
    else if (dynamic_cast<const TORUCostCashflowPeriod*>(c) ||
             (dynamic_cast<const TORULoanCashflowPeriod*>(c) && irr))
      childWith = childWithout = -c->GetNetIncome();
    with += childWith;
    without += childWithout;
  }
  if (irr && (PeriodNumber() == 0 || ExtraPeriod())) {
    const double own = OwnPurchaseAndSale();
    with += own;
    without += own;
  }
  oWith = with;
  oWithout = without;
}

double TORUPortfolioCashflowPeriod::GetNetIncomeWithoutLoan() const { return NetIncome(false); }

// As NetIncome(true) and NetIncome(false): only the portfolio's own loans differ.
void TORUPortfolioCashflowPeriod::GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const {
  const bool irr = ValuationType() == vtIRR;
  double net = 0;
  double without = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    const TORUBaseCashflowPeriod* c = Child(i);
    if (!c) continue;
    double childNet = 0.0;
    double childWithout = 0.0;
    if (dynamic_cast<const TORUHoldingObjectCashflowPeriod*>(c))
      childNet = childWithout = c->GetNetIncome();
    else if (dynamic_cast<const TORUCostCashflowPeriod*>(c))
      childNet = childWithout = -c->GetNetIncome();
    else if (dynamic_cast<const TORULoanCashflowPeriod*>(c) && irr)
      childNet = -c->GetNetIncome();
    net += childNet;
    without += childWithout;
  }
  if (irr && (PeriodNumber() == 0 || ExtraPeriod())) {
    const double own = OwnPurchaseAndSale();
    net += own;
    without += own;
  }
  oNet = net;
  oWithoutLoan = without;
}
