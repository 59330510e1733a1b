#pragma once
// TORUScenarioManager: one per file, owned by the portfolio manager. It
// makes every scenario of the file and keeps it until the file is closed
// (nothing else frees a scenario); objects take one scenario of each kind as
// their personal scenario and refill it on every run. It also holds the one
// reporting scenario that report projections refill.
//
// A portfolio's aggregate scenario lists its estates' records without owning
// them; when any of those records is about to go (its scenario is rebuilt or
// freed) the aggregate's own records are freed first, so it never points at
// a freed record.

#include <memory>
#include <unordered_set>
#include <vector>

#include "model/tree/ORUSaveableObject.h"

class TORUCashflow;
class TORUIRRScenario;
class TORUObject;
class TORUPortfolio;
class TORUReportingScenario;
class TORUScenario;
class TORUTradScenario;

class TORUScenarioManager : public TORUSaveableObject {
 public:
  explicit TORUScenarioManager(TORUSaveableObject* AParent = nullptr);
  ~TORUScenarioManager() override;

  // Each call makes a new empty scenario of the kind and keeps it.
  TORUScenario* GetDCFScenario();
  TORUTradScenario* GetTradScenario();
  TORUIRRScenario* GetIRRScenario();
  int NumberOfDCFScenarios() const { return static_cast<int>(FDCFScenarios.size()); }
  int NumberOfTradScenarios() const { return static_cast<int>(FTradScenarios.size()); }
  int NumberOfIRRScenarios() const { return static_cast<int>(FIRRScenarios.size()); }

  // The one reporting scenario, rebuilt from the cash flow.
  TORUReportingScenario* CreateReportingScenarioFromCashflow(TORUCashflow* iCashflow);

  // The portfolio's own personal scenario, valued as the sum of its
  // properties' own scenarios (which the caller has refreshed).
  TORUScenario* GetPortfolioAggregateDCFScenario(TORUPortfolio* iPortfolio);
  TORUTradScenario* GetPortfolioAggregateTradScenario(TORUPortfolio* iPortfolio);

  // Called by a scenario whose records are about to be freed.
  void ScenarioRecordsGoing(const TORUScenario* iScenario);
  // Objects about to be freed: every scenario whose records, traditional
  // trees or valued object name any of them frees its records and forgets
  // the object (it stays kept, empty, until refilled).
  void ObjectsLeaving(const std::unordered_set<const TORUObject*>& AGoing);
  // Marks the scenario as holding an aggregate record (see the class comment).
  void AddAggregateScenario(TORUScenario* iScenario);

 private:
  template <class T>
  T* Keep(std::vector<std::unique_ptr<T>>& ioList);

  bool FDestroying = false;
  std::vector<std::unique_ptr<TORUScenario>> FDCFScenarios;
  std::vector<std::unique_ptr<TORUTradScenario>> FTradScenarios;
  std::vector<std::unique_ptr<TORUIRRScenario>> FIRRScenarios;
  std::unique_ptr<TORUIRRScenario> FIRRScenario;  // made at Create, never handed out
  std::unique_ptr<TORUReportingScenario> FReportingScenario;
  std::vector<TORUScenario*> FAggregates;  // not owned
};
