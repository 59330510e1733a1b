#pragma once
// TORUHoldingObjectIncomeChanges: the income steps of a holding object (a
// property or portfolio), the sum of its tenancies' own steps.

#include "model/events/ORUIncomeChanges.h"

class TORUCashFlowObject;

class TORUHoldingObjectIncomeChanges : public TORUIncomeChanges {
 public:
  TORUCashFlowObject* HoldingObject() const { return FHoldingObject; }
  void SetHoldingObject(TORUCashFlowObject* AValue) { FHoldingObject = AValue; }

  // Sums the steps of every tenancy below the holding object; each
  // tenancy's own steps must have been built first.
  void GetIncomeChanges() override;

 private:
  TORUCashFlowObject* FHoldingObject = nullptr;
};
