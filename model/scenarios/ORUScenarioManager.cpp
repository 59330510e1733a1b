/*
 * Makes the file's scenarios, keeps them in one list per kind and gives each a link back here, so
 * that it can tell when its records go. Objects about to be freed are announced to every kept
 * scenario, while records about to go reset the aggregates whose main record lists them. An
 * aggregate is known here only once registered, and the entry is dropped when its own records go,
 * so it has to be added again after a rebuild.
 */
#include "model/scenarios/ORUScenarioManager.h"

#include <algorithm>

#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUPortfolioAggregateScenario.h"
#include "model/scenarios/ORUReportingScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"

TORUScenarioManager::TORUScenarioManager(TORUSaveableObject* AParent)
    : TORUSaveableObject(AParent),
      FIRRScenario(std::make_unique<TORUIRRScenario>(this)),
      FReportingScenario(std::make_unique<TORUReportingScenario>(this)) {
  FIRRScenario->FManager = this;
  FReportingScenario->FManager = this;
}

TORUScenarioManager::~TORUScenarioManager() {
  // Raised before any scenario is freed: from here on ObjectsLeaving and ScenarioRecordsGoing
  // return at once and leave the half-cleared lists alone.
  FDestroying = true;
  FAggregates.clear();
  FDCFScenarios.clear();
  FTradScenarios.clear();
  FIRRScenarios.clear();
  FIRRScenario.reset();
  FReportingScenario.reset();
}

template <class T>
T* TORUScenarioManager::Keep(std::vector<std::unique_ptr<T>>& ioList) {
  // The list holds pointers, so its growth never moves a scenario and those handed out earlier
  // stay valid.
  ioList.push_back(std::make_unique<T>(this));
  ioList.back()->FManager = this;
  return ioList.back().get();
}

TORUScenario* TORUScenarioManager::GetDCFScenario() { return Keep(FDCFScenarios); }
TORUTradScenario* TORUScenarioManager::GetTradScenario() { return Keep(FTradScenarios); }
TORUIRRScenario* TORUScenarioManager::GetIRRScenario() { return Keep(FIRRScenarios); }

TORUReportingScenario* TORUScenarioManager::CreateReportingScenarioFromCashflow(TORUCashflow* iCashflow) {
  FReportingScenario->CreateDataRecord(iCashflow);
  return FReportingScenario.get();
}

TORUScenario* TORUScenarioManager::GetPortfolioAggregateDCFScenario(TORUPortfolio* iPortfolio) {
  return TORUPortfolioAggregateScenario::CreateAggregateDCFScenario(iPortfolio);
}

TORUTradScenario* TORUScenarioManager::GetPortfolioAggregateTradScenario(TORUPortfolio* iPortfolio) {
  return TORUPortfolioAggregateScenario::CreateAggregateTradScenario(iPortfolio);
}

void TORUScenarioManager::ObjectsLeaving(const std::unordered_set<const TORUObject*>& AGoing) {
  if (FDestroying || AGoing.empty()) return;
  for (auto& scenario : FDCFScenarios) scenario->ForgetObjects(AGoing);
  for (auto& scenario : FTradScenarios) scenario->ForgetObjects(AGoing);
  for (auto& scenario : FIRRScenarios) scenario->ForgetObjects(AGoing);
  FIRRScenario->ForgetObjects(AGoing);
  FReportingScenario->ForgetObjects(AGoing);
}

void TORUScenarioManager::AddAggregateScenario(TORUScenario* iScenario) {
  if (std::find(FAggregates.begin(), FAggregates.end(), iScenario) == FAggregates.end())
    FAggregates.push_back(iScenario);
}

void TORUScenarioManager::ScenarioRecordsGoing(const TORUScenario* iScenario) {
  if (FDestroying) return;
  // A going aggregate leaves the list first, so the loop below can't reset it while its own
  // records are being freed.
  FAggregates.erase(std::remove(FAggregates.begin(), FAggregates.end(), iScenario), FAggregates.end());
  const TORUCFDataRecord* going = iScenario->MainCFDataRecord();
  if (!going) return;
  // Collected before any is reset, because Reset can come back into this method and erase from
  // FAggregates, which would break a loop over it.
  std::vector<TORUScenario*> stale;
  for (TORUScenario* aggregate : FAggregates) {
    const TORUCFDataRecord* main = aggregate->MainCFDataRecord();
    if (!main) continue;
    for (int i = 0; i < main->NumberOfChildren(); ++i)
      if (main->Child(i) == going) {
        stale.push_back(aggregate);
        break;
      }
  }
  for (TORUScenario* aggregate : stale) aggregate->Reset();
}
