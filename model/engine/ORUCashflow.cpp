#include "model/engine/ORUCashflow.h"

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/holdings/ORUCashFlowObject.h"

void TORUResidualHolder::SetForTrueEquivalentYieldCalc() {
  if (ResidualObject) ResidualObject->SetForTrueEquivalentYieldCalc();
}

bool ResidualIsIgnoredCapEx(const TORUResidualHolder& iHolder, bool iIgnoreCapEx) {
  if (!iIgnoreCapEx) return false;
  const auto* cost = dynamic_cast<const IORUCashflowCost*>(iHolder.DataObject);
  return cost != nullptr && cost->IsAdvancedCost() && cost->IsCapitalExpenditure();
}

double TORUHOResidualHolder::ResidualValueDiscountedWithoutPurchaseCosts() const {
  double sum = 0;
  for (const TORUResidualHolder* child : FChildren)
    if (!ResidualIsIgnoredCapEx(*child, IgnoreCapEx)) sum += child->ResidualValueDiscountedWithoutPurchaseCosts();
  return sum;
}

double TORUHOResidualHolder::ResidualValueNoDiscountWithoutPurchaseCosts() const {
  double sum = 0;
  for (const TORUResidualHolder* child : FChildren)
    if (!ResidualIsIgnoredCapEx(*child, IgnoreCapEx)) sum += child->ResidualValueNoDiscountWithoutPurchaseCosts();
  return sum;
}
