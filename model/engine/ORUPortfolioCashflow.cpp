/*
 * Works out a portfolio period's figures from its child periods: holdings add their net income,
 * costs and loans take theirs off, and in IRR runs the period's own sale and purchase follow. The
 * same rules are written out for one figure, for a pair of figures and for many periods at once,
 * so a change to a sign or condition belongs in each. "Without loans" has two meanings:
 * NetIncome(false) drops the portfolio's own loans, while GetNetIncomeWithAndWithoutLoans keeps
 * those in both figures and lets the holdings below tell theirs apart.
 */
#include "model/engine/ORUPortfolioCashflow.h"

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUEstateCashflow.h"
#include "model/tree/ORUKindTest.h"

#include <algorithm>
#include <vector>

TORUEstateCashflowPeriod* TORUPortfolioCashflowPeriod::AddEstateCFPeriod(TORUObject* iEstateObject) {
  return NewEstatePeriodWithRoom(ExistingOrNewChildPeriod<TORUEstateCashflowPeriod>(iEstateObject, true));
}

double TORUPortfolioCashflowPeriod::GetNetIncome() const { return NetIncome(true); }

// In an IRR run an estate of 100, a cost of 10 and a loan of 30 give 60 with loans and 90 without;
// in other runs the loan is left out either way. A child of another kind adds 0.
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
  double with = 0;
  double without = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    const TORUBaseCashflowPeriod* c = Child(i);
    if (!c) continue;
    double childWith = 0.0;
    double childWithout = 0.0;
    ChildNetIncomes(*c, childWith, childWithout);
    with += childWith;
    without += childWithout;
  }
  // The own purchase and sale come after the children, as in NetIncome; another order of adding
  // doubles could change the last digits.
  AddOwnNetIncomes(with, without);
  oWith = with;
  oWithout = without;
}

// Leaves both outputs untouched for a child that does not count, so callers set them to 0 first.
// Costs and the portfolio's own loans write one amount to both; only a holding can make the two
// differ.
void TORUPortfolioCashflowPeriod::ChildNetIncomes(const TORUBaseCashflowPeriod& iChild, double& oWith,
                                                  double& oWithout) const {
  if (dynamic_cast<const TORUHoldingObjectCashflowPeriod*>(&iChild))
    iChild.GetNetIncomeWithAndWithoutLoans(oWith, oWithout);
  else if (dynamic_cast<const TORUCostCashflowPeriod*>(&iChild) ||
           (dynamic_cast<const TORULoanCashflowPeriod*>(&iChild) && ValuationType() == vtIRR))
    oWith = oWithout = -iChild.GetNetIncome();
}

void TORUPortfolioCashflowPeriod::AddOwnNetIncomes(double& ioWith, double& ioWithout) const {
  if (ValuationType() == vtIRR && (PeriodNumber() == 0 || ExtraPeriod())) {
    const double own = OwnPurchaseAndSale();
    ioWith += own;
    ioWithout += own;
  }
}

void TORUPortfolioCashflowPeriod::GetGearedRowSums(
    TRowSums& oSums, TORUDiscountTerms* ioTerms, TORUDiscountTerms* ioWithLoans,
    const std::function<void(const TORUBaseCashflowPeriod&)>& iAlso) const {
  // Clears what an earlier row left in oSums. The terms behind ioTerms and ioWithLoans are not
  // cleared here, so they can gather over several calls.
  oSums = {};
  oSums.Children.reserve(static_cast<size_t>(NumberOfChildren()));
  // The period's own description lines go in ahead of those the children add in the walk.
  for (std::string_view line : Descriptions()) oSums.Descriptions.emplace_back(line);
  double with = 0;
  double without = 0;
  TDiscountedByChild discounted{.Children = &oSums.Children, .Terms = ioTerms, .WithLoans = ioWithLoans};
  for (int i = 0; i < NumberOfChildren(); ++i) {
    PrefetchChildrenAhead(i);
    const TORUBaseCashflowPeriod* c = Child(i);
    if (!c) continue;
    AddDescriptionsOf(*c, oSums.Descriptions);
    double childWith = 0.0;
    double childWithout = 0.0;
    ChildNetIncomes(*c, childWith, childWithout);
    with += childWith;
    without += childWithout;
    TRowFigures figures;
    c->GetRowFigures(figures);
    AddRowFigures(oSums.Figures, figures);
    discounted.Add(*c);
    TLoanPurchaseAndSale loans;
    c->GetLoanPurchaseAndSale(loans);
    AddLoanPurchaseAndSale(oSums.LoanPurchaseAndSale, loans);
    if (iAlso) iAlso(*c);
  }
  AddOwnNetIncomes(with, without);
  oSums.NetIncomeWithLoans = with;
  oSums.NetIncomeWithoutLoans = without;
  oSums.DiscountedNetIncome = discounted.With;
  oSums.DiscountedNetIncomeWithoutLoans = discounted.Without;
  FinishLoanPurchaseAndSale(oSums.LoanPurchaseAndSale, true);
}

double TORUPortfolioCashflowPeriod::GetNetIncomeWithoutLoan() const { return NetIncome(false); }

// As NetIncome(true) and NetIncome(false): only the portfolio's own loans differ.
void TORUPortfolioCashflowPeriod::GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const {
  // A single period goes through the walk across periods as an array of one, so both ways share
  // one set of rules.
  const TORUPortfolioCashflowPeriod* self = this;
  double net = 0;
  double without = 0;
  GetNetIncomesAndWithoutLoanAcross(&self, 1, &net, &without);
  oNet = net;
  oWithoutLoan = without;
}

void TORUPortfolioCashflowPeriod::GetNetIncomesAndWithoutLoanAcross(
    const TORUPortfolioCashflowPeriod* const* iPeriods, size_t iCount, double* oNet, double* oWithoutLoan) {
  // The largest child count sets the walk's length, so a period with fewer children is also asked
  // for indexes past its own count; the walk relies on Child answering null there.
  int children = 0;
  for (size_t r = 0; r < iCount; ++r)
    if (iPeriods[r]) {
      oNet[r] = 0;
      oWithoutLoan[r] = 0;
      children = std::max(children, iPeriods[r]->NumberOfChildren());
    }
  // The children are read last first, as the walks before left the last in
  // cache, and summed first first.
  struct TChildFigures {
    double Net = 0;
    double Without = 0;
    bool Present = false;
  };
  // One row per child with a column per period: with three periods, child 2 of period 1 lies at 2
  // * 3 + 1 = 7.
  std::vector<TChildFigures> figures(static_cast<size_t>(children) * iCount);
  for (int i = children - 1; i >= 0; --i)
    for (size_t r = 0; r < iCount; ++r) {
      const TORUPortfolioCashflowPeriod* period = iPeriods[r];
      const TORUBaseCashflowPeriod* c = period ? period->Child(i) : nullptr;
      if (!c) continue;
      TChildFigures& f = figures[static_cast<size_t>(i) * iCount + r];
      f.Present = true;
      // An own loan in an IRR run sets Net alone and leaves Without at 0, which is the whole
      // difference between the two results. Outside IRR runs it leaves both at 0.
      if (ORUKindIs<TORUHoldingObjectCashflowPeriod>(c))
        f.Net = f.Without = c->GetNetIncome();
      else if (ORUKindIs<TORUCostCashflowPeriod>(c))
        f.Net = f.Without = -c->GetNetIncome();
      else if (ORUKindIs<TORULoanCashflowPeriod>(c) && period->ValuationType() == vtIRR)
        f.Net = -c->GetNetIncome();
    }
  // Adding from the first child up gives the order of NetIncome again, so the backward reading
  // above does not alter the rounding.
  for (int i = 0; i < children; ++i)
    for (size_t r = 0; r < iCount; ++r)
      if (const TChildFigures& f = figures[static_cast<size_t>(i) * iCount + r]; f.Present) {
        oNet[r] += f.Net;
        oWithoutLoan[r] += f.Without;
      }
  for (size_t r = 0; r < iCount; ++r) {
    const TORUPortfolioCashflowPeriod* period = iPeriods[r];
    if (!period) continue;
    if (period->ValuationType() == vtIRR && (period->PeriodNumber() == 0 || period->ExtraPeriod())) {
      const double own = period->OwnPurchaseAndSale();
      oNet[r] += own;
      oWithoutLoan[r] += own;
    }
  }
}
