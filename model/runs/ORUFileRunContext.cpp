/*
 * Keeps one cash flow and one scenario manager for a valuation file and lends them out as raw
 * pointers. Each new run resets that same cash flow, so a pointer from an earlier run then shows
 * the new one. Static initialisation installs the factory for these contexts.
 */
#include "model/runs/ORUFileRunContext.h"

#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/scenarios/ORUScenarioManager.h"

TORUFileRunContext::TORUFileRunContext(TORUPortfolioManager& AManager)
    : FManager(AManager),
      FCashflow(std::make_unique<TORUCashflow>()),
      FScenarios(std::make_unique<TORUScenarioManager>(&AManager)) {}

// Defined here because deleting through unique_ptr needs the complete types included above.
TORUFileRunContext::~TORUFileRunContext() = default;

TORUCashflow* TORUFileRunContext::NewCashflow() {
  FCashflow->Reset();
  // Copied after the reset so the manager's types stand; GetNewCashflowList then overwrites them
  // with the valued object's own.
  FManager.CopyValuationTypesToCashflow(*FCashflow);
  return FCashflow.get();
}

TORUReportingScenario* TORUFileRunContext::ReportingScenarioFrom(TORUCashflow* ACashflow) {
  return FScenarios->CreateReportingScenarioFromCashflow(ACashflow);
}

void TORUFileRunContext::ObjectsLeaving(const std::unordered_set<const TORUObject*>& AGoing) {
  FScenarios->ObjectsLeaving(AGoing);
  FCashflow->ForgetObjects(AGoing);
}

// True means the run was dropped; false leaves it untouched.
bool TORUFileRunContext::ForgetRunReferringTo(const TORUObject* AObject) {
  if (!FCashflow->RefersTo(AObject)) return false;
  FCashflow->ForgetRun();
  return true;
}

namespace {
// Every portfolio manager made from here on gets a file run context.
const bool kRegistered = [] {
  TORURunContext::SetMaker([](TORUPortfolioManager& AManager) -> std::unique_ptr<TORURunContext> {
    return std::make_unique<TORUFileRunContext>(AManager);
  });
  return true;
}();
}  // namespace
