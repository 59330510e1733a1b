#pragma once
// The period of a portfolio: its estates', costs' and loans' periods. Its own
// loans count in its net income only in IRR runs; in an IRR run its first and
// extra periods book its own purchase and sale.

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

 private:
  // The net income, with the period's own loans or without them.
  double NetIncome(bool iWithLoans) const;
  // The purchase and sale an IRR run books in the period, or 0.
  double OwnPurchaseAndSale() const;
};
