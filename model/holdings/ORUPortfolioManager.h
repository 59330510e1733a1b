#pragma once
// TORUPortfolioManager: the root of a valuation file. Its children are
// portfolios. It owns the file-wide machinery that every object reaches by
// walking up its parent chain: the user's default settings, the one cash
// flow every run reuses, the scenario manager, the valuation settings
// manager, the error list and the lists of messages of the last run.
//
// The cash flow and the scenario manager are defined by the engine and the
// scenario layers; the manager owns the run context that holds them (see
// ORURunContext.h), made with the manager. The scenario manager keeps every
// scenario of the file until the manager is freed (the file closes); the
// tree is freed before it.

#include <memory>
#include <string>

#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORURunContext.h"
#include "platform/StringList.h"

class TORUCashflow;
class TORUDefaultSettings;
class TORUErrorList;
class TORUGlobalValuationSettings;
class TORUScenarioManager;
class TORUTenancyValuationSettings;

class TORUPortfolioManager : public TORUPortfolio {
 public:
  explicit TORUPortfolioManager(TORUObject* AParent = nullptr);
  ~TORUPortfolioManager() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  std::string ClientName;
  std::string VersionNumber;
  std::string UserEmail;

  // ---- public, not stored
  TStringList UnitsNotValuedList;
  TStringList CostsGuessedList;
  TStringList GRGuessedList;
  TORUErrorList& ErrorList() { return *FErrorList; }
  // The file's one cash flow, reused by every run.
  TORUCashflow* Cashflow() const { return FRunContext->Cashflow(); }
  TORURunContext& RunContext() const { return *FRunContext; }
  // The object flagged as valued last (depth-first), or null; setting one
  // clears the flag on the whole tree first.
  TORUCashFlowObject* GetLastValuedObject();
  void SetLastValuedObject(TORUCashFlowObject* AObject);

  // ---- portfolios
  TORUPortfolio* AddPortfolio();
  // The index-th portfolio among the direct children; null out of range.
  TORUPortfolio* GetPortfolio(int AIndex) const;
  // The estates of all its portfolios taken as one sequence.
  TORUEstate* GetEstate(int AIndex) const override;
  bool DeleteEstate(TORUEstate* AEstate) override;

  // ---- tenancies following a settings set
  int GetNumberOfTenanciesThatFollowTenValSets(const TORUTenancyValuationSettings* ASet) const;
  void GetTenanciesThatFollowTenValSets(const TORUTenancyValuationSettings* ASet, TStringList& AList) const;
  // Fixes the rental value of each such tenancy with the weighting, then prepares it again.
  void FixWeightedERVOfTenanciesThatFollowTenValSets(const TORUTenancyValuationSettings* ASet,
                                                     double AWeighting);

  // ---- merging files
  // Takes over the other manager's settings sets and children (placed before
  // this manager's last child) and frees the other manager.
  void MergePortfolioManagers(TORUPortfolioManager* AOther);
  // Moves the children of every further portfolio into the first one and
  // destroys the emptied portfolios.
  void MergePortfolios();

  void ClearCostGuessedList() { CostsGuessedList.Clear(); }

  // While one lives, the file's objects read a copy of the file's settings
  // with its own hold period instead of the file's settings, which stay as
  // they are: a run at another hold period. The manager owns the copy (so a
  // pointer to it taken during the run stays valid until the file closes);
  // the scope fills it when it begins and makes it the one answered while it
  // lives. Scopes do not nest; the manager must outlive the scope.
  class TRunSettings {
   public:
    TRunSettings(TORUPortfolioManager& AManager, int AHoldPeriod);
    ~TRunSettings();
    TRunSettings(const TRunSettings&) = delete;
    TRunSettings& operator=(const TRunSettings&) = delete;
    const TORUGlobalValuationSettings& Settings() const { return *FManager.FRunSettings; }

   private:
    TORUPortfolioManager& FManager;
  };

  // ---- upward chains answered here
  TORUScenarioManager* ScenarioManager() override { return FRunContext->Scenarios(); }
  TORUCashflow* GetNewCashflowList() override;
  TORUReportingScenario* GetReportingScenarioFromCashflow(TORUCashflow* ACashflow) override;
  void ClearLastDCFScenarios() override;
  void ClearLastTradScenarios() override;
  void ClearLastIRRScenarios() override;
  void ClearUnitsNotValuedList() override;
  bool SetUpUnitsNotIncludedInValuationList() override;
  void ReportValuationError(const std::string& AActualMessage, const std::string& AUserMessage,
                            TORUCashFlowObject* AObject) override;
  void AddToUnitsNotValuedList(const std::string& AText) override;
  TORUValuationSettingsManager* ValuationSettingsManager() override { return FValuationSettingsManager; }
  TORUGlobalValuationSettings* GlobalValuationSettings() override;
  TORUDefaultSettings* DefaultSettings() override { return FDefaultSettings.get(); }
  void AddToListOfGuessedChanges(const std::string& AText) override;
  void AddToListOfGRGuessedChanges(const std::string& AText) override;

  // The scenarios and the cash flow forget the object and its subtree
  // (see TORUScenarioManager::ObjectsLeaving); nothing while the file closes.
  void ObjectLeavingTree(TORUObject* AObject) override;

  // ---- file
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void PostLoadingInitialisation() override;

 private:
  void RebindHoldingSettings(TORUObject* AObject);

  std::unique_ptr<TORUDefaultSettings> FDefaultSettings;
  std::unique_ptr<TORURunContext> FRunContext;
  std::unique_ptr<TORUErrorList> FErrorList;
  TORUValuationSettingsManager* FValuationSettingsManager = nullptr;  // owned
  std::unique_ptr<TORUGlobalValuationSettings> FRunSettings;          // made by the first TRunSettings
  bool FRunSettingsOpen = false;
  bool FClosing = false;
};
