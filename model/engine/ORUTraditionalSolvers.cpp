#include "model/engine/ORUTraditionalSolvers.h"

#include <cmath>

#include "model/engine/ORUCashflowMaths.h"
#include "model/engine/ORUSliceBuilder.h"
#include "model/eval/binary.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/UserInteraction.h"

namespace {
constexpr TDateTime kOpenEndDate = 407966;  // 20 December 3016
constexpr double kSecondSearchMaxPercent = 100;
}  // namespace

std::unique_ptr<TORUTraditionalValueBase> BuildTraditionalValue(TORUCashFlowObject& iObject,
                                                                std::optional<bool> iIgnoreCapEx) {
  std::unique_ptr<TORUTraditionalValueBase> tree;
  if (auto* tenancy = dynamic_cast<TORUTenancy*>(&iObject)) {
    TORUGlobalValuationSettings* global = tenancy->GlobalValuationSettings();
    tree = BuildTraditionalValueForTenancyFromDate(*tenancy, global ? global->ValuationDate() : 0, kOpenEndDate);
  }
  if (tree && iIgnoreCapEx) tree->SetIgnoreCapEx(*iIgnoreCapEx);
  return tree;
}

double TraditionalValueAtRate(TORUCashFlowObject& iObject, double iRate, std::optional<bool> iIgnoreCapEx) {
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(iObject, iIgnoreCapEx);
  if (!tree) return 0;
  tree->SetRate(iRate);
  return tree->GetTotalValue();
}

std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYield(TORUCashFlowObject& iObject,
                                                                          bool iTrueEquivalent, double iTarget,
                                                                          std::optional<bool> iIgnoreCapEx) {
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(iObject, iIgnoreCapEx);
  if (!tree) return nullptr;
  if (iTrueEquivalent) tree->SetForTrueEquivalentYieldCalc();
  auto trial = [&tree](double iPercent) {
    tree->SetRate(iPercent / 100);
    return tree->GetTotalValue();
  };

  TORUBinarySearch first;
  first.SetTargetValue(iTarget);
  double startMax = iObject.GetTradEquivalentYieldStartingGuess() * 100;
  if (startMax < 2) startMax = 20;
  first.SetStartMax(startMax);
  first.SetStartMin(2);
  TORUSolverOutcome outcome = RunSolverTrials(first, iTarget, iTarget, true, trial);
  if (!(std::fabs(outcome.LastMiss) <= SolverAcceptedMiss)) {
    TORUBinarySearch second;
    second.SetTargetValue(iTarget);
    second.SetStartMax(2);
    second.SetStartMin(-2);
    outcome = RunSolverTrials(second, iTarget, iTarget, false, trial, kSecondSearchMaxPercent);
  }
  if (!(std::fabs(outcome.LastMiss) <= SolverAcceptedMiss) && !iObject.NoValuationWarnings())
    UserInteraction().FlashMessage("Cannot calculate an accurate enough Equivalent Yield", 1);
  return tree;
}
