/*
 * Works out an estate period's net income from its child periods, with loans, without them, or
 * both in one call. LoansCount decides whether the loan sum is taken off, NetIncomesLessLoans
 * gathers the other children's sums, and NetIncomesFromParts does the arithmetic for two loan
 * figures at once. A caller that already holds the children's sums enters through
 * NetIncomeFromParts and skips the walks, so both routes end in the same formula.
 */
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
  const double loans = LoansCount(iWithLoans, IncludeLoansInDCF()) ? GetNetLoan() : 0;
  double result = 0;
  double same = 0;
  NetIncomesLessLoans(loans, loans, result, same);
  return result;
}

// In an IRR run loans count whatever the switch says; in other runs the switch decides. With
// iWithLoans false they are left out in both cases.
bool TORUEstateCashflowPeriod::LoansCount(bool iWithLoans, bool iSwitchOn) const {
  return iWithLoans && (ValuationType() == vtIRR || iSwitchOn);
}

// In an IRR run both flags come out true, so the two figures are equal; otherwise only oWith has
// the loans taken off.
void TORUEstateCashflowPeriod::GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const {
  const bool withCounts = LoansCount(true, true);
  const bool withoutCounts = LoansCount(true, false);
  const double loans = withCounts || withoutCounts ? GetNetLoan() : 0;
  NetIncomesLessLoans(withCounts ? loans : 0, withoutCounts ? loans : 0, oWith, oWithout);
}

void TORUEstateCashflowPeriod::NetIncomesLessLoans(double iLoansA, double iLoansB, double& oA,
                                                   double& oB) const {
  TNetIncomeParts parts;
  // An extra period skips these walks because NetIncomesFromParts takes the three parts as 0 for
  // it; its loans, purchase and sale still count.
  if (!ExtraPeriod()) {
    parts.Tenancies = SumOverChildren([](const TORUBaseCashflowPeriod& c) {
      return ORUKindIs<TORUTenancyCashflowPeriod>(&c) ? c.GetNetIncome() : 0;
    });
    parts.Costs = SumOverChildren([](const TORUBaseCashflowPeriod& c) {
      return ORUKindIs<TORUCostCashflowPeriod>(&c) ? c.GetNetIncome() : 0;
    });
    parts.GroundRents = GetGR();
  }
  NetIncomesFromParts(parts, iLoansA, iLoansB, oA, oB);
}

void TORUEstateCashflowPeriod::NetIncomesFromParts(const TNetIncomeParts& iParts, double iLoansA,
                                                   double iLoansB, double& oA, double& oB) const {
  const bool extra = ExtraPeriod();
  const double tenancies = extra ? 0 : iParts.Tenancies;
  const double costs = extra ? 0 : iParts.Costs;
  const double groundRents = extra ? 0 : iParts.GroundRents;
  double purchase = 0;
  double sale = 0;
  if (ValuationType() == vtIRR) {
    purchase = IncreaseByPurchaseCosts(OwnPurchasePrice(), false);
    sale = (1 - SaleCosts()) * OwnSalePrice();
  }
  auto lessLoans = [&](double iLoans) {
    // With tenancies 100, costs 10, ground rents 5, loans 20, no purchase or sale and a share of
    // 0.5, the result is (100 - 10 - 5 - 20) * 0.5 = 32.5. A share of 0 leaves the figure unscaled
    // instead of making it 0.
    double result = tenancies - costs + sale - purchase - groundRents - iLoans;
    if (PercentageOwned() != 0) result *= PercentageOwned();
    return result;
  };
  oA = lessLoans(iLoansA);
  oB = lessLoans(iLoansB);
}

// As NetIncome(true), its loans' part GetNetLoan()'s sum.
double TORUEstateCashflowPeriod::NetIncomeFromParts(const TNetIncomeParts& iParts) const {
  const double loans = LoansCount(true, IncludeLoansInDCF()) ? iParts.Loans : 0;
  double result = 0;
  double same = 0;
  NetIncomesFromParts(iParts, loans, loans, result, same);
  return result;
}

double TORUEstateCashflowPeriod::GetNetIncomeWithoutLoan() const { return NetIncome(false); }

// The second figure takes off no loans even in an IRR run, unlike oWithout of
// GetNetIncomeWithAndWithoutLoans.
void TORUEstateCashflowPeriod::GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const {
  const double loans = LoansCount(true, IncludeLoansInDCF()) ? GetNetLoan() : 0;
  NetIncomesLessLoans(loans, 0, oNet, oWithoutLoan);
}
