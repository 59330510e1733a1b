#pragma once
// Traditional valuation of a whole object: building its tree (tenancies,
// ground rents, capital-expenditure costs, estates and portfolios), its
// value at a rate, and the search for the equivalent yield at which the
// tree's total comes to a target value. Every function hands the caller a
// tree it owns, or frees the tree it built.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/engine/ORUExitValueTerms.h"
#include "model/engine/ORUTraditionalValue.h"
#include "platform/TDateTime.h"

class TORUCashFlowObject;
class TORUCashflow;
class IORUCashflowCost;
class TORUEstate;
class TORUPortfolio;
class TORUTenancy;

// A tenancy's tree with its costs, from the valuation date to the open end.
std::unique_ptr<TORUTraditionalValueForTenancy> BuildTraditionalValueForTenancy(TORUTenancy& iTenancy,
                                                                                TORUCashflow* iCashflow);
// A cost's payments, from the valuation date or from iDateFrom.
std::unique_ptr<TORUTraditionalValueForCost> BuildTraditionalValueForCost(IORUCashflowCost& iCost);
std::unique_ptr<TORUTraditionalValueForCost> BuildTraditionalValueForCostFromDate(IORUCashflowCost& iCost,
                                                                                  TDateTime iDateFrom);
// Its tenancies, its ground rent unless ground rent is allocated to the
// units, and its own capital-expenditure costs that are not per unit.
std::unique_ptr<TORUTraditionalValueForEstate> BuildTraditionalValueForEstate(TORUEstate& iEstate,
                                                                              TORUCashflow* iCashflow);
// Its estates and its own capital-expenditure costs.
std::unique_ptr<TORUTraditionalValueForPortfolio> BuildTraditionalValueForPortfolio(TORUPortfolio& iPortfolio,
                                                                                    TORUCashflow* iCashflow);

// The tree of a tenancy (ground rents included), an estate or a portfolio;
// null for any other object. A cash flow's IgnoreCapEx is passed down it.
std::unique_ptr<TORUTraditionalValueBase> BuildTraditionalValue(TORUCashFlowObject& iObject,
                                                                TORUCashflow* iCashflow);

// The tree's total at iRate; 0 for an object without a tree.
double TraditionalValueAtRate(TORUCashFlowObject& iObject, TORUCashflow* iCashflow, double iRate);
// The same net of the purchase costs of a holding object (a value a buyer
// pays); any other object's value is unchanged.
double TraditionalValueAtRateNetOfPurchaseCosts(TORUCashFlowObject& iObject, TORUCashflow* iCashflow,
                                                double iRate);

// The tree left at the rate whose total comes to iTarget: searched in per
// cent from the object's starting guess and 2% (a guess below 2% starts at
// 20%), then, when that misses by more than 0.5%, afresh from 2% and -2%
// within 100%. A miss keeps the last rate tried and flashes "Cannot calculate
// an accurate enough Equivalent Yield" unless the object's warnings are off.
// Null for an object without a tree; a target of 0 raises EZeroDivide.
std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYield(TORUCashFlowObject& iObject,
                                                                          bool iTrueEquivalent,
                                                                          TORUCashflow* iCashflow,
                                                                          double iTarget);
// The same for a price net of purchase costs: one search from the starting
// guess (as given) and 2%, each trial's total reduced by the purchase costs.
std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYieldNetOfPurchaseCosts(
    TORUCashFlowObject& iObject, bool iTrueEquivalent, TORUCashflow* iCashflow, double iTargetPrice);

// A search's tree with its tenancy and cost nodes gathered once into
// exit-value terms. ValueAt gives, to the bit, the total the tree's
// ValueAtRate gives: each such node valued from the terms (or by itself where
// the terms cannot), the holding nodes' totals added up in the same order,
// the tree's own rates left alone; Finish then leaves the tree as the last
// ValueAt's walk would have. Not usable when a node below the holdings is of
// a shape the terms do not take. The tree must outlive it, unchanged.
class TORUTraditionalSearchTerms {
 public:
  explicit TORUTraditionalSearchTerms(TORUTraditionalValueBase& iTree);
  TORUTraditionalSearchTerms(const TORUTraditionalSearchTerms&) = delete;
  TORUTraditionalSearchTerms& operator=(const TORUTraditionalSearchTerms&) = delete;
  bool Usable() const { return FUsable; }
  double ValueAt(double iRate);  // raises EArgumentError when not usable
  void Finish();

 private:
  // A node whose total is its children's, as the base class adds them.
  static bool IsHolding(const TORUTraditionalValueBase& iNode);
  struct TStep {
    TORUTraditionalValueBase* Node;
    size_t Tree;  // in FTerms, for a leaf
    std::uint32_t Depth;
    bool Counted;  // by its parent's total
    bool Leaf;
  };
  TORUTraditionalValueBase& FTree;
  TORUExitValueTerms FTerms;
  std::vector<TStep> FSteps;  // in post order
  std::vector<double> FSums;  // per depth, while a trial adds up
  size_t FDepth = 1;
  std::optional<double> FLastRate;
  bool FUsable = true;
};
