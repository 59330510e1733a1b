#pragma once
// The period of an estate: its tenancies', ground rents', costs' and loans'
// periods. Its net income nets them, books the estate's own purchase (grossed
// up by purchase costs and stamp duty) and sale (net of sale costs) in IRR
// runs, and scales the result by the share owned.

#include "model/engine/ORUHoldingObjectCashflow.h"

class TORUGroundRentCashflowPeriod;
class TORUTenancyCashflowPeriod;

class TORUEstateCashflowPeriod : public TORUHoldingObjectCashflowPeriod {
 public:
  using TORUHoldingObjectCashflowPeriod::TORUHoldingObjectCashflowPeriod;

  TORUTenancyCashflowPeriod* AddTenancyCFPeriod(TORUObject* iTenancy);
  TORUGroundRentCashflowPeriod* AddGRCFPeriod(TORUObject* iGR);
  // The loan children's net income.
  double GetNetLoan() const;

  double GetNetIncome() const override;
  void GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const override;
  double GetNetIncomeWithoutLoan() const override;
  void GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const override;
  // GetNetIncome() from its children's parts (AddNetIncomeParts over them in order).
  double NetIncomeFromParts(const TNetIncomeParts& iParts) const;

 private:
  // The net income, with the period's own loans or without them.
  double NetIncome(bool iWithLoans) const;
  // Whether the loans count in the net income, with the switch as given.
  bool LoansCount(bool iWithLoans, bool iSwitchOn) const;
  // The net income less the given loans, each of its other parts summed once.
  void NetIncomesLessLoans(double iLoansA, double iLoansB, double& oA, double& oB) const;
  // The same from the parts (the loans' part unread; an extra period reads none).
  void NetIncomesFromParts(const TNetIncomeParts& iParts, double iLoansA, double iLoansB, double& oA,
                           double& oB) const;
};
