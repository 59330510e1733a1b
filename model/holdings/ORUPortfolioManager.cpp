/*
 * Sits at the top of the model as a portfolio of portfolios that also owns the settings manager,
 * the default settings and the error list. Requests for a cash flow, a reporting scenario or the
 * global settings are answered from the objects it holds. A TRunSettings object switches
 * GlobalValuationSettings to a separate copy for as long as it lives. Merging moves children from
 * one holder to another and then destroys the emptied holder, while objects leaving the tree are
 * reported to the run context.
 */
#include "model/holdings/ORUPortfolioManager.h"

#include <unordered_set>
#include <vector>

#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Exceptions.h"

ORU_REGISTER_CLASS(TORUPortfolioManager);
const TORUClassInfo& TORUPortfolioManager::StaticClassInfo() {
  using C = TORUPortfolioManager;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUPortfolio>("TORUPortfolioManager", [](TORUPropertyTable<C>& p) {
        p.String("ClientName", &C::ClientName);
        p.String("VersionNumber", &C::VersionNumber);
        p.String("UserEmail", &C::UserEmail);
      });
  return info;
}

TORUPortfolioManager::TORUPortfolioManager(TORUObject* AParent)
    : TORUPortfolio(AParent),
      FDefaultSettings(TORUDefaultSettings::CreateDefaultSettingsObject()),
      FErrorList(std::make_unique<TORUErrorList>()) {
  FRunContext = TORURunContext::Make(*this);
  // Held by a raw pointer because LinkChild may swap it for another; the destructor frees
  // whichever is current. FDefaultSettings is already built at this point, being initialised
  // before the body.
  FValuationSettingsManager = new TORUValuationSettingsManager(this);
  FValuationSettingsManager->SetDefaultSettings(FDefaultSettings.get());
  SetValuationType(FDefaultSettings->CalcType());
}

TORUPortfolioManager::~TORUPortfolioManager() {
  // The tree goes first: its objects may still look up the settings. The
  // scenarios go with the manager, so they need not hear of it.
  FClosing = true;
  Clear();
  // FDefaultSettings is a member and is destroyed after this body, so it outlives the settings
  // manager that was given a pointer to it.
  delete FValuationSettingsManager;
}

namespace {
// The object and every descendant freed with it.
void CollectFreedSubtree(const TORUObject* AObject, std::unordered_set<const TORUObject*>& AList) {
  std::vector<const TORUObject*> toVisit{AObject};
  while (!toVisit.empty()) {
    const TORUObject* object = toVisit.back();
    toVisit.pop_back();
    AList.insert(object);
    // Children of an object that does not destroy them live on, so the walk does not go down to
    // them.
    if (!object->DestroyChildrenOnFree()) continue;
    for (int i = 0; i < object->NumberOfChildren(); ++i) toVisit.push_back(object->Child(i));
  }
}
}  // namespace

void TORUPortfolioManager::ObjectLeavingTree(TORUObject* AObject) {
  if (FClosing || !AObject) return;
  std::unordered_set<const TORUObject*> going;
  // Reads the children through the object, so this has to run while the subtree is still whole.
  CollectFreedSubtree(AObject, going);
  if (FRunContext) FRunContext->ObjectsLeaving(going);
}

// ---- last valued object ---------------------------------------------------------------------
TORUCashFlowObject* TORUPortfolioManager::GetLastValuedObject() { return FindLastValuedObject(); }

void TORUPortfolioManager::SetLastValuedObject(TORUCashFlowObject* AObject) {
  // Clearing first keeps the earlier object from staying marked, and passing null does nothing
  // more than clear. The qualified call below bypasses any override.
  ClearLastValuedObject();
  if (AObject) AObject->TORUCashFlowObject::SetLastValuedObject(true);
}

// ---- portfolios --------------------------------------------------------------------------------
TORUPortfolio* TORUPortfolioManager::AddPortfolio() {
  auto* portfolio = new TORUPortfolio(this);
  AddChildNotUsingShortName(portfolio, -1);
  return portfolio;
}

TORUPortfolio* TORUPortfolioManager::GetPortfolio(int AIndex) const {
  int seen = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* portfolio = dynamic_cast<TORUPortfolio*>(Child(i));
    // The counter rises only for portfolios, so other children do not use up an index: with
    // children loan, P, Q, index 1 is Q.
    if (portfolio && seen++ == AIndex) return portfolio;
  }
  return nullptr;
}

TORUEstate* TORUPortfolioManager::GetEstate(int AIndex) const {
  if (AIndex < 0) return nullptr;
  int index = AIndex;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* portfolio = dynamic_cast<TORUPortfolio*>(Child(i));
    if (!portfolio) continue;
    const int count = portfolio->NumberOfProperties();
    // One index runs on across the portfolios. With three and then two estates directly in them,
    // index 4 becomes 4 - 3 = 1, the second estate of the second portfolio.
    if (index < count) return portfolio->GetEstate(index);
    index -= count;
  }
  return nullptr;
}

bool TORUPortfolioManager::DeleteEstate(TORUEstate* AEstate) {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* portfolio = dynamic_cast<TORUPortfolio*>(Child(i));
    // A portfolio that does not hold the estate returns false before touching any settings, so
    // they can be asked in turn until one deletes it.
    if (portfolio && portfolio->DeleteEstate(AEstate)) return true;
  }
  return false;
}

// ---- tenancies following a set ---------------------------------------------------------------------
int TORUPortfolioManager::GetNumberOfTenanciesThatFollowTenValSets(
    const TORUTenancyValuationSettings* ASet) const {
  int count = 0;
  // Compares addresses, so a different set with equal values does not count.
  for (int i = 0; i < GetNumberOfTenancies(); ++i) count += GetTenancy(i)->TenValSets() == ASet ? 1 : 0;
  return count;
}

void TORUPortfolioManager::GetTenanciesThatFollowTenValSets(const TORUTenancyValuationSettings* ASet,
                                                            TStringList& AList) const {
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    if (t->TenValSets() == ASet) AList.AddObject(t->DisplayName(), t);
  }
}

void TORUPortfolioManager::FixWeightedERVOfTenanciesThatFollowTenValSets(
    const TORUTenancyValuationSettings* ASet, double AWeighting) {
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    if (t->TenValSets() != ASet) continue;
    // The ERV is fixed before PrepareForValuation, so the preparation runs with the new figure in
    // place.
    t->ERV()->FixERVWithWeighting(AWeighting);
    t->PrepareForValuation();
  }
}

// ---- merging -----------------------------------------------------------------------------------------
void TORUPortfolioManager::RebindHoldingSettings(TORUObject* AObject) {
  if (auto* holding = dynamic_cast<TORUHoldingObject*>(AObject)) {
    // A holding object is looked up before its children, and the walk stops at objects that are
    // not holding objects.
    holding->LookUpHoldingObjectValSets();
    for (int i = 0; i < holding->NumberOfChildren(); ++i) RebindHoldingSettings(holding->Child(i));
  }
}

void TORUPortfolioManager::MergePortfolioManagers(TORUPortfolioManager* AOther) {
  // Null and self are turned away before ownership is taken; merging with itself would otherwise
  // end by deleting this object.
  if (!AOther || AOther == this) return;
  // Takes ownership of AOther, which is deleted on return or on an exception, so the caller must
  // not use the pointer afterwards.
  std::unique_ptr<TORUPortfolioManager> other(AOther);
  TORUValuationSettingsManager* theirs = other->ValuationSettingsManager();
  // The sets come across before the children, so that RebindHoldingSettings does its lookups when
  // this manager has already merged them.
  FValuationSettingsManager->MergeHOValSets(theirs->HoldingObjectValuationSettingsList());
  FValuationSettingsManager->MergeTenValSets(theirs->TenancyValuationSettingsList());
  // Removing a child shortens the list, so the loop takes index 0 until nothing is left.
  while (other->NumberOfChildren() > 0) {
    TORUObject* child = other->Child(0);
    other->RemoveReferenceToChild(0, false);
    const int last = NumberOfChildren() - 1;
    AddChildNotUsingShortName(child, last < 0 ? -1 : last);
    // Their portfolio-wide set stays behind with the other manager.
    RebindHoldingSettings(child);
    // Their scenarios go with the other manager.
    if (auto* valued = dynamic_cast<TORUCashFlowObject*>(child)) valued->ForgetScenarios();
  }
  other->SetDestroyChildrenOnFree(false);
}

void TORUPortfolioManager::MergePortfolios() {
  TORUPortfolio* first = GetPortfolio(0);
  if (!first) return;
  // Emptied portfolios stay in place until the loop ends, because destroying one would shift the
  // indexes: with P0, P1, P2, removing P1 early would put P2 at index 1, and i = 2 would miss it.
  std::vector<TORUPortfolio*> emptied;
  try {
    for (int i = 1; i < NumberOfPortfolios(); ++i) {
      TORUPortfolio* portfolio = GetPortfolio(i);
      // NumberOfPortfolios also counts nested portfolios while GetPortfolio sees only direct
      // children, so null can come before the count is reached.
      if (!portfolio) break;
      portfolio->SetDestroyChildrenOnFree(false);
      emptied.push_back(portfolio);
      while (portfolio->NumberOfChildren() > 0) {
        TORUObject* child = portfolio->Child(0);
        portfolio->RemoveReferenceToChild(0, false);
        const int last = first->NumberOfChildren() - 1;
        first->AddChildNotUsingShortName(child, last < 0 ? -1 : last);
      }
    }
  } catch (...) {
    for (TORUPortfolio* p : emptied) DestroyChild(p, false);
    throw;
  }
  for (TORUPortfolio* p : emptied) DestroyChild(p, false);
}

// ---- upward chains --------------------------------------------------------------------------------------
TORUCashflow* TORUPortfolioManager::GetNewCashflowList() { return FRunContext->NewCashflow(); }

TORUReportingScenario* TORUPortfolioManager::GetReportingScenarioFromCashflow(TORUCashflow* ACashflow) {
  return FRunContext->ReportingScenarioFrom(ACashflow);
}

void TORUPortfolioManager::ClearLastDCFScenarios() { SetLastDCFScenario(nullptr); }
void TORUPortfolioManager::ClearLastTradScenarios() { SetLastTradScenario(nullptr); }
void TORUPortfolioManager::ClearLastIRRScenarios() { SetLastIRRScenario(nullptr); }
void TORUPortfolioManager::ClearUnitsNotValuedList() { UnitsNotValuedList.Clear(); }

bool TORUPortfolioManager::SetUpUnitsNotIncludedInValuationList() {
  const bool severalProperties = NumberOfProperties() > 1;
  for (TORUTenancy* t : AllTenancyKinds()) {
    if (t->ValidateSelf()) continue;
    std::string line;
    // The parent's name is put in front only when there are several properties to tell apart,
    // giving a line such as "Parent: Unit - fault - fault".
    if (severalProperties && t->Parent()) line = t->Parent()->VeryShortDisplayName() + ": ";
    line += t->VeryShortDisplayName();
    TStringList faults;
    ObjectDataErrorsToStrings(t->ValidateSelfResult(), faults);
    for (int j = 0; j < faults.Count(); ++j) line += " - " + faults[j];
    UnitsNotValuedList.Add(line);
  }
  // The list is not cleared here, so entries added earlier also make this true; call
  // ClearUnitsNotValuedList first for a fresh answer.
  return UnitsNotValuedList.Count() > 0;
}

void TORUPortfolioManager::ReportValuationError(const std::string& AActualMessage,
                                                const std::string& AUserMessage,
                                                TORUCashFlowObject* AObject) {
  FErrorList->AddError(AActualMessage, AUserMessage, true, AObject);
}

void TORUPortfolioManager::AddToUnitsNotValuedList(const std::string& AText) {
  UnitsNotValuedList.Add(AText);
}

TORUGlobalValuationSettings* TORUPortfolioManager::GlobalValuationSettings() {
  // While a TRunSettings is open, readers get the run's copy, so its hold period does not alter
  // the stored settings.
  return FRunSettingsOpen ? FRunSettings.get() : FValuationSettingsManager->GlobalValuationSettings();
}

TORUPortfolioManager::TRunSettings::TRunSettings(TORUPortfolioManager& AManager, int AHoldPeriod)
    : FManager(AManager) {
  // Throws before anything changes. A destructor does not run for an object whose constructor
  // threw, so the run already open keeps its settings.
  if (AManager.FRunSettingsOpen) throw Exception("A run with its own settings is already open");
  if (!AManager.FRunSettings) AManager.FRunSettings = std::make_unique<TORUGlobalValuationSettings>(nullptr);
  AManager.FRunSettings->CopyValuesFrom(*AManager.FValuationSettingsManager->GlobalValuationSettings());
  AManager.FRunSettings->SetHoldPeriod(AHoldPeriod);
  // Set last, so an exception while copying leaves the stored settings in use.
  AManager.FRunSettingsOpen = true;
}

// The copy is kept and its values are overwritten by the next run. The manager must outlive this
// object.
TORUPortfolioManager::TRunSettings::~TRunSettings() { FManager.FRunSettingsOpen = false; }

void TORUPortfolioManager::AddToListOfGuessedChanges(const std::string& AText) {
  CostsGuessedList.Add(AText);
}
void TORUPortfolioManager::AddToListOfGRGuessedChanges(const std::string& AText) { GRGuessedList.Add(AText); }

// ---- file ----------------------------------------------------------------------------------------------------
void TORUPortfolioManager::LinkChild(TORUSaveableObject* AChild) {
  if (auto* settings = dynamic_cast<TORUValuationSettingsManager*>(AChild)) {
    // A linked settings manager replaces the current one, which is deleted, so pointers to the old
    // one end here. The check prevents deleting the current one when it is linked again.
    if (settings != FValuationSettingsManager) {
      delete FValuationSettingsManager;
      FValuationSettingsManager = settings;
    }
    settings->SetDefaultSettingsObjectNoResetValues(FDefaultSettings.get());
    settings->SetParent(this);
    return;
  }
  TORUPortfolio::LinkChild(AChild);
}

void TORUPortfolioManager::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  // The settings manager sits in its own field and is not added as a child here, so it is listed
  // explicitly; LinkChild puts it back in that field.
  AList.push_back(FValuationSettingsManager);
}

void TORUPortfolioManager::PostLoadingInitialisation() {
  TORUPortfolio::PostLoadingInitialisation();
  // Called explicitly for the same reason, once the base class has finished its own
  // initialisation.
  FValuationSettingsManager->PostLoadingInitialisation();
}
