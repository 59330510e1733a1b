/*
 * Builds the tree of nodes for a tenancy, an estate or a portfolio, and searches for the rate at
 * which the tree's total meets a target. A search builds its tree once and revalues it at each
 * trial rate, through terms gathered from the leaves where the tree allows it and by walking the
 * tree where it does not. Trials through the terms leave the tree's own rates alone, so Finish has
 * to run after the last trial and before the tree is handed back.
 */
#include "model/engine/ORUTraditionalSolvers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUSliceBuilder.h"
#include "model/maths/binary.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/UserInteraction.h"

namespace {
constexpr TDateTime kOpenEndDate = 407966;  // 20 December 3016
constexpr double kSecondSearchMaxPercent = 100;
// Below -100% a rate has no periodic equivalent ((1 + r) is negative): a
// search that proposes one ends there, unconverged.
constexpr double kLowestPercent = -100;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr const char* kInaccurateYield = "Cannot calculate an accurate enough Equivalent Yield";

// Without global settings the date is 0, and no error is raised.
TDateTime GlobalValuationDate(TORUCashFlowObject& iObject) {
  TORUGlobalValuationSettings* global = iObject.GlobalValuationSettings();
  return global ? global->ValuationDate() : 0;
}

// A holding object's gross value reduced to the price a buyer pays before
// purchase costs and stamp duty; any other object's value as it is.
double NetOfPurchaseCosts(TORUCashFlowObject& iObject, double iValue) {
  auto* holding = dynamic_cast<TORUHoldingObject*>(&iObject);
  return holding ? holding->ReduceByPurchaseCosts(iValue, false) : iValue;
}

// The size of the miss counts, whichever side of the target it lies. A miss that is not a number
// compares false and so is not accepted.
bool Accepted(const TORUSolverOutcome& iOutcome) {
  return std::fabs(iOutcome.LastMiss) <= SolverAcceptedMiss;
}

void WarnUnlessAccepted(TORUCashFlowObject& iObject, const TORUSolverOutcome& iOutcome) {
  if (!Accepted(iOutcome) && !iObject.NoValuationWarnings())
    UserInteraction().FlashMessage(kInaccurateYield, 1);
}

std::unique_ptr<TORUTraditionalValueBase> TreeForSearch(TORUCashFlowObject& iObject, bool iTrueEquivalent,
                                                        TORUCashflow* iCashflow) {
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(iObject, iCashflow);
  // The basis has to be set here, before a search gathers its terms, because the tree must stay
  // unchanged from then on.
  if (tree && iTrueEquivalent) tree->SetForTrueEquivalentYieldCalc();
  return tree;
}
}  // namespace

// ---- a search's terms ----------------------------------------------------------------

TORUTraditionalSearchTerms::TORUTraditionalSearchTerms(TORUTraditionalValueBase& iTree) : FTree(iTree) {
  // The walk keeps its own stack, one entry for each open node on the path from the root, and Next
  // remembers where to go on. Steps come out in post order: an estate with leaves A and B gives A,
  // B, estate at depths 1, 1, 0, so a holding's sum is complete when its step is reached.
  struct TOpen {
    TORUTraditionalValueBase* Node;
    std::uint32_t Depth;
    bool Counted;
    int Next;  // the next child to visit
  };
  std::vector<TOpen> open{{&iTree, 0, true, 0}};
  while (!open.empty()) {
    // A reference into the vector, dead once open is pushed or popped, so each branch reads what
    // it needs from it first.
    TOpen& top = open.back();
    TORUTraditionalValueBase* node = top.Node;
    // Anything but a plain holding is taken whole, with its children, as one leaf, and the walk
    // does not go below it.
    if (top.Next == 0 && !IsHolding(*node)) {
      const std::optional<size_t> tree = FTerms.Add(*node);
      // One node the terms refuse makes the whole set unusable; a search then values the tree
      // itself at each rate.
      if (!tree) {
        FUsable = false;
        FSteps.clear();
        return;
      }
      FSteps.push_back({node, *tree, top.Depth, top.Counted, true});
      open.pop_back();
    } else if (top.Next < node->NumberOfChildren()) {
      const int i = top.Next++;
      open.push_back({node->Child(i), top.Depth + 1, node->CountsChild(i), 0});
      FDepth = std::max<size_t>(FDepth, open.size());
    } else {
      FSteps.push_back({node, 0, top.Depth, top.Counted, false});
      open.pop_back();
    }
  }
}

bool TORUTraditionalSearchTerms::IsHolding(const TORUTraditionalValueBase& iNode) {
  // The exact type is compared because tenancy and cost nodes share the base class but add values
  // of their own, which a sum of children would miss.
  const std::type_info& kind = typeid(iNode);
  return kind == typeid(TORUTraditionalValueBase) || kind == typeid(TORUTraditionalValueForEstate) ||
         kind == typeid(TORUTraditionalValueForPortfolio);
}

double TORUTraditionalSearchTerms::ValueAt(double iRate) {
  if (!FUsable) throw EArgumentError("The tree is not gathered into terms");
  FLastRate = iRate;
  FTerms.SetRate(iRate);
  // One slot more than the levels of the tree: with three levels, a childless holding at depth 2
  // still reads slot 3.
  FSums.assign(FDepth + 1, 0.0);
  for (const TStep& step : FSteps) {
    double value = 0;
    if (step.Leaf) {
      const std::optional<double> fromTerms = FTerms.Value(step.Tree);
      // A node the terms cannot value is valued itself.
      value = fromTerms ? *fromTerms : step.Node->ValueAtRate(iRate);
    } else {
      // The children have already been summed one slot down. Two leaves of 100 and 50 under an
      // estate at depth 1 leave 150 in slot 2; it moves to slot 1, and slot 2 goes back to 0 so
      // that the next estate starts afresh.
      value = FSums[step.Depth + 1];
      FSums[step.Depth + 1] = 0;
    }
    // The root's step comes last, so its value is the total. A root that is itself a leaf has just
    // this one step.
    if (step.Depth == 0) return value;
    if (step.Counted) FSums[step.Depth] += value;
  }
  return 0;
}

void TORUTraditionalSearchTerms::Finish() {
  // With no trial made through ValueAt there is nothing to do: the tree was either valued
  // directly, and holds its last rate already, or keeps the rates it was built with.
  if (FLastRate) FTree.ValueAtRate(*FLastRate);
}

// ---- building ---------------------------------------------------------------------------

std::unique_ptr<TORUTraditionalValueForTenancy> BuildTraditionalValueForTenancy(TORUTenancy& iTenancy,
                                                                                TORUCashflow* iCashflow) {
  // False asks for the tenancy's capital costs as child nodes too.
  return BuildTraditionalValueForTenancyFromDate(iTenancy, iCashflow, false, GlobalValuationDate(iTenancy),
                                                 kOpenEndDate);
}

std::unique_ptr<TORUTraditionalValueForCost> BuildTraditionalValueForCost(IORUCashflowCost& iCost) {
  // The cost object is dereferenced for its date, so it must not be null.
  return BuildTraditionalValueForCostFromDate(iCost, GlobalValuationDate(*iCost.CostObject()));
}

std::unique_ptr<TORUTraditionalValueForCost> BuildTraditionalValueForCostFromDate(IORUCashflowCost& iCost,
                                                                                  TDateTime iDateFrom) {
  auto node = std::make_unique<TORUTraditionalValueForCost>();
  node->SetCost(iCost, iDateFrom);
  return node;
}

std::unique_ptr<TORUTraditionalValueForEstate> BuildTraditionalValueForEstate(TORUEstate& iEstate,
                                                                              TORUCashflow* iCashflow) {
  auto node = std::make_unique<TORUTraditionalValueForEstate>();
  node->SetORUObject(&iEstate);
  TORUGlobalValuationSettings* global = iEstate.GlobalValuationSettings();
  const bool groundRentToUnits = global && global->AllocateGroundRentToUnits();
  for (int i = 0; i < iEstate.NumberOfChildren(); ++i) {
    // The units were last read a whole walk ago: the next ones are asked for ahead.
    iEstate.PrefetchChildUnitsAhead(i);
    TORUObject* child = iEstate.Child(i);
    if (auto* tenancy = dynamic_cast<TORUTenancy*>(child)) {
      if (ORUIsGroundRent(tenancy) && groundRentToUnits) continue;
      // A unit left out of the valuation adds nothing, whatever events it still holds.
      if (!tenancy->IncludeInValuation()) continue;
      node->AddChild(BuildTraditionalValueForTenancy(*tenancy, iCashflow));
    } else if (auto* cost = ORUCostClassOf(child)) {
      if (cost->IsCapitalExpenditure() && !cost->CostAppliedPerUnit())
        node->AddChild(BuildTraditionalValueForCost(*cost));
    }
  }
  return node;
}

std::unique_ptr<TORUTraditionalValueForPortfolio> BuildTraditionalValueForPortfolio(TORUPortfolio& iPortfolio,
                                                                                    TORUCashflow* iCashflow) {
  auto node = std::make_unique<TORUTraditionalValueForPortfolio>();
  node->SetORUObject(&iPortfolio);
  for (int i = 0; i < iPortfolio.NumberOfChildren(); ++i) {
    TORUObject* child = iPortfolio.Child(i);
    if (auto* estate = dynamic_cast<TORUEstate*>(child)) {
      node->AddChild(BuildTraditionalValueForEstate(*estate, iCashflow));
    } else if (auto* cost = ORUCostClassOf(child)) {
      // Unlike an estate, a portfolio adds such a cost without asking whether it is applied per
      // unit.
      if (cost->IsCapitalExpenditure()) node->AddChild(BuildTraditionalValueForCost(*cost));
    }
  }
  return node;
}

std::unique_ptr<TORUTraditionalValueBase> BuildTraditionalValue(TORUCashFlowObject& iObject,
                                                                TORUCashflow* iCashflow) {
  std::unique_ptr<TORUTraditionalValueBase> tree;
  if (auto* tenancy = dynamic_cast<TORUTenancy*>(&iObject))
    tree = BuildTraditionalValueForTenancy(*tenancy, iCashflow);
  else if (auto* estate = dynamic_cast<TORUEstate*>(&iObject))
    tree = BuildTraditionalValueForEstate(*estate, iCashflow);
  else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(&iObject))
    tree = BuildTraditionalValueForPortfolio(*portfolio, iCashflow);
  // Set last, since the flag reaches just the nodes already in the tree.
  if (tree && iCashflow) tree->SetIgnoreCapEx(iCashflow->IgnoreCapEx());
  return tree;
}

// ---- values and searches ----------------------------------------------------------------

double TraditionalValueAtRate(TORUCashFlowObject& iObject, TORUCashflow* iCashflow, double iRate) {
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(iObject, iCashflow);
  if (!tree) return 0;
  return tree->ValueAtRate(iRate);
}

double TraditionalValueAtRateNetOfPurchaseCosts(TORUCashFlowObject& iObject, TORUCashflow* iCashflow,
                                                double iRate) {
  return NetOfPurchaseCosts(iObject, TraditionalValueAtRate(iObject, iCashflow, iRate));
}

std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYield(TORUCashFlowObject& iObject,
                                                                          bool iTrueEquivalent,
                                                                          TORUCashflow* iCashflow,
                                                                          double iTarget) {
  std::unique_ptr<TORUTraditionalValueBase> tree = TreeForSearch(iObject, iTrueEquivalent, iCashflow);
  if (!tree) return nullptr;
  TORUTraditionalSearchTerms terms(*tree);
  // The search works in per cent and the tree in fractions, so a trial of 7.5 values the tree at
  // 0.075.
  auto trial = [&tree, &terms](double iPercent) {
    return terms.Usable() ? terms.ValueAt(iPercent / 100) : tree->ValueAtRate(iPercent / 100);
  };

  TORUBinarySearch first;
  first.SetTargetValue(iTarget);
  // A guess of 0.08 starts the search at 8. One of 0.015 comes to 1.5, under the lower start of 2,
  // and is replaced by 20.
  double startMax = iObject.GetTradEquivalentYieldStartingGuess() * 100;
  if (startMax < 2) startMax = 20;
  first.SetStartMax(startMax);
  first.SetStartMin(2);
  TORUSolverOutcome outcome =
      RunSolverTrials(first, iTarget, iTarget, true, trial, kUnbounded, kLowestPercent);
  // A new search object carries nothing over from the first, and its starts lie on both sides of
  // zero, which brings negative yields into reach. Its outcome replaces the first one, so the
  // warning depends on the second search alone.
  if (!Accepted(outcome)) {
    TORUBinarySearch second;
    second.SetTargetValue(iTarget);
    second.SetStartMax(2);
    second.SetStartMin(-2);
    outcome =
        RunSolverTrials(second, iTarget, iTarget, false, trial, kSecondSearchMaxPercent, kLowestPercent);
  }
  terms.Finish();
  WarnUnlessAccepted(iObject, outcome);
  return tree;
}

std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYieldNetOfPurchaseCosts(
    TORUCashFlowObject& iObject, bool iTrueEquivalent, TORUCashflow* iCashflow, double iTargetPrice) {
  std::unique_ptr<TORUTraditionalValueBase> tree = TreeForSearch(iObject, iTrueEquivalent, iCashflow);
  if (!tree) return nullptr;
  TORUTraditionalSearchTerms terms(*tree);
  // The reduction is applied to each trial's total, so it never has to be inverted to turn the
  // target price into a gross value.
  auto trial = [&tree, &iObject, &terms](double iPercent) {
    const double rate = iPercent / 100;
    return NetOfPurchaseCosts(iObject, terms.Usable() ? terms.ValueAt(rate) : tree->ValueAtRate(rate));
  };
  TORUBinarySearch search;
  search.SetTargetValue(iTargetPrice);
  search.SetStartMax(iObject.GetTradEquivalentYieldStartingGuess() * 100);
  search.SetStartMin(2);
  const TORUSolverOutcome outcome =
      RunSolverTrials(search, iTargetPrice, iTargetPrice, false, trial, kUnbounded, kLowestPercent);
  terms.Finish();
  WarnUnlessAccepted(iObject, outcome);
  return tree;
}
