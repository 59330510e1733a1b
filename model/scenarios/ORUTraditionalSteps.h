#pragma once
// The traditional valuations the scenarios run for a holding at a price:
// the tree solved so that its total, net of the holding's purchase costs,
// comes to the price, and the net value at a rate. For an object that is
// not a holding the price is the tree's total itself.

#include <memory>

class TORUCashFlowObject;
class TORUTraditionalValueBase;

std::unique_ptr<TORUTraditionalValueBase> ScenarioSolveTradYieldNetOfPurchaseCosts(TORUCashFlowObject& iObject,
                                                                                   bool iTrueEquivalent,
                                                                                   double iTarget, bool iIgnoreCapEx);
double ScenarioTradValueAtRateNetOfPurchaseCosts(TORUCashFlowObject& iObject, double iRate, bool iIgnoreCapEx);
