#include "model/scenarios/ORUTraditionalSteps.h"

#include "model/engine/ORUTraditionalSolvers.h"
#include "model/holdings/ORUHoldingObject.h"

std::unique_ptr<TORUTraditionalValueBase> ScenarioSolveTradYieldNetOfPurchaseCosts(TORUCashFlowObject& iObject,
                                                                                   bool iTrueEquivalent,
                                                                                   double iTarget, bool iIgnoreCapEx) {
  // The tree's total reduced by the purchase costs comes to the price exactly
  // when the total is the price grossed up by them.
  auto* holding = dynamic_cast<TORUHoldingObject*>(&iObject);
  const double target = holding ? holding->IncreaseByPurchaseCosts(iTarget) : iTarget;
  return SolveTraditionalEquivalentYield(iObject, iTrueEquivalent, target, iIgnoreCapEx);
}

double ScenarioTradValueAtRateNetOfPurchaseCosts(TORUCashFlowObject& iObject, double iRate, bool iIgnoreCapEx) {
  const double value = TraditionalValueAtRate(iObject, iRate, iIgnoreCapEx);
  auto* holding = dynamic_cast<TORUHoldingObject*>(&iObject);
  return holding ? holding->ReduceByPurchaseCosts(value, false) : value;
}
