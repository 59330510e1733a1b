#pragma once
// The period of a portfolio: its estates', costs' and loans' periods. Its own
// loans count in its net income only in IRR runs; in an IRR run its first and
// extra periods book its own purchase and sale.

#include <functional>

#include "model/engine/ORUHoldingObjectCashflow.h"

class TORUEstateCashflowPeriod;

class TORUPortfolioCashflowPeriod : public TORUHoldingObjectCashflowPeriod {
 public:
  using TORUHoldingObjectCashflowPeriod::TORUHoldingObjectCashflowPeriod;

  // The existing child period of the estate, else a new one.
  TORUEstateCashflowPeriod* AddEstateCFPeriod(TORUObject* iEstateObject);

  double GetNetIncome() const override;
  void GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const override;
  double GetNetIncomeWithoutLoan() const override;
  void GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const override;
  // GetNetIncomeAndWithoutLoan() of iCount periods into oNet and
  // oWithoutLoan (a null period's left alone), each summed over its own
  // children in order, but walked child by child across the periods, the
  // last child first: one estate's periods are read one after another.
  static void GetNetIncomesAndWithoutLoanAcross(const TORUPortfolioCashflowPeriod* const* iPeriods,
                                                size_t iCount, double* oNet, double* oWithoutLoan);
  // What a result row of the period reads while its loans count, from one
  // walk: each child's figures one after another while its periods are in
  // cache, each sum taking the children in order as its own function does.
  // oSums takes the lines of FillListWithDescriptions(), GetRowFigures(),
  // GetLoanPurchaseAndSale(), GetNetIncomeWithAndWithoutLoans() and the
  // discounted net incomes of DiscountedNetIncomesByChild() (with its
  // children's), and ioTerms and ioWithLoans, when given, what
  // AddDiscountTermsWithLoans at sign 1 adds (an outgoing child's taken off).
  // iAlso, when given, takes each child right after its figures.
  void GetGearedRowSums(TRowSums& oSums, TORUDiscountTerms* ioTerms, TORUDiscountTerms* ioWithLoans,
                        const std::function<void(const TORUBaseCashflowPeriod&)>& iAlso) const;

 private:
  // The net income, with the period's own loans or without them.
  double NetIncome(bool iWithLoans) const;
  // What GetNetIncomeWithAndWithoutLoans adds for a child, and what it adds of its own after them.
  void ChildNetIncomes(const TORUBaseCashflowPeriod& iChild, double& oWith, double& oWithout) const;
  void AddOwnNetIncomes(double& ioWith, double& ioWithout) const;
  // The purchase and sale an IRR run books in the period, or 0.
  double OwnPurchaseAndSale() const;
};
