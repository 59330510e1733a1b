#include "model/holdings/ORUCashFlowObject.h"

#include <cmath>

#include "model/events/ORUIncomeChanges.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"

ORU_REGISTER_CLASS(TORUCashFlowObject);
const TORUClassInfo& TORUCashFlowObject::StaticClassInfo() {
  using C = TORUCashFlowObject;
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUObject>("TORUCashFlowObject", [](TORUPropertyTable<C>& p) {
    p.String("DatabaseID", &C::DatabaseID, &C::SetDatabaseID);
    p.Enum("ValuationType", &C::ValuationType, &C::SetValuationType);
    p.Enum("TradOrDCFCalculationType", &C::TradOrDCFCalculationType, &C::SetTradOrDCFCalculationType);
    p.Double("LastDCFValue", &C::LastDCFValue);
    p.Double("LastEqYieldValue", &C::LastEqYieldValue);
    p.Double("LastInitYieldValue", &C::LastInitYieldValue);
    p.Double("LastRevYieldValue", &C::LastRevYieldValue);
    p.Double("LastDCFValueNoCapEx", &C::LastDCFValueNoCapEx);
    p.Double("LastEqYieldValueNoCapEx", &C::LastEqYieldValueNoCapEx);
    p.Double("LastInitYieldValueNoCapEx", &C::LastInitYieldValueNoCapEx);
    p.Double("LastRevYieldValueNoCapEx", &C::LastRevYieldValueNoCapEx);
    p.Double("LastTradValue", &C::LastTradValue);
    p.Double("LastTradEqYieldValue", &C::LastTradEqYieldValue);
    p.Double("LastTradInitYieldValue", &C::LastTradInitYieldValue);
    p.Double("LastTradRevYieldValue", &C::LastTradRevYieldValue);
    p.Double("LastTradValueNoCapEx", &C::LastTradValueNoCapEx);
    p.Double("LastTradEqYieldValueNoCapEx", &C::LastTradEqYieldValueNoCapEx);
    p.Double("LastTradInitYieldValueNoCapEx", &C::LastTradInitYieldValueNoCapEx);
    p.Double("LastTradRevYieldValueNoCapEx", &C::LastTradRevYieldValueNoCapEx);
    p.Boolean("IgnoreEarlySales", &C::IgnoreEarlySales, &C::SetIgnoreEarlySales);
    p.String("ImportedReference", &C::ImportedReference);
    p.String("ImportedReferenceOrigin", &C::ImportedReferenceOrigin);
    p.Boolean("IRRDoubleSignChangeWarning", &C::IRRDoubleSignChangeWarning);
    p.Double("UserEnteredDCFValue", &C::UserEnteredDCFValue);
    p.Double("UserEnteredDCFInitYield", &C::UserEnteredDCFInitYield);
    p.Enum("UserEnteredDCFCalculationType", &C::UserEnteredDCFCalculationType);
    p.Double("UserEnteredTradValue", &C::UserEnteredTradValue);
    p.Double("UserEnteredTradInitYield", &C::UserEnteredTradInitYield);
    p.Enum("UserEnteredTradCalculationType", &C::UserEnteredTradCalculationType);
    p.Boolean("ValuationIsZero", &C::ValuationIsZero, &C::SetValuationIsZero);
  });
  return info;
}

TORUCashFlowObject::TORUCashFlowObject(TORUObject* AParent) : TORUObject(AParent) {
  TORUDefaultSettings* defaults = DefaultSettings();
  FValuationType = defaults ? defaults->CalcType() : vtIRR;
}

TORUCashFlowObject::~TORUCashFlowObject() = default;

TORUCashFlowObject* TORUCashFlowObject::CashFlowParent() const { return dynamic_cast<TORUCashFlowObject*>(Parent()); }

// ---- published writers ------------------------------------------------------------------
void TORUCashFlowObject::SetValuationType(TValType AValue) {
  FValuationType = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetValuationType(AValue); });
}

void TORUCashFlowObject::SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue) {
  FTradOrDCFCalculationType = AValue;
}

void TORUCashFlowObject::SetIgnoreEarlySales(bool AValue) {
  FIgnoreEarlySales = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetIgnoreEarlySales(AValue); });
}

void TORUCashFlowObject::SetValuationIsZero(bool AValue) {
  FValuationIsZero = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetValuationIsZero(AValue); });
}

// ---- public state -----------------------------------------------------------------------
bool TORUCashFlowObject::IncludeInValuation() const {
  return FIncludeInValuation && FValidateSelfResult.Contains(odeOK);
}

void TORUCashFlowObject::ClearLastValuedObject() {
  FLastValuedObject = false;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->ClearLastValuedObject(); });
}

TORUCashFlowObject* TORUCashFlowObject::FindLastValuedObject() {
  if (FLastValuedObject) return this;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i))) {
      if (TORUCashFlowObject* found = child->FindLastValuedObject()) return found;
    }
  }
  return nullptr;
}

TORUCashFlowObject* TORUCashFlowObject::GetObjectBeingValued() {
  for (TORUCashFlowObject* o = this; o; o = o->CashFlowParent()) {
    if (o->FObjectBeingValued) return o;
  }
  return nullptr;
}

void TORUCashFlowObject::SetLastDCFScenario(TORUScenario* AValue) {
  FLastDCFScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastDCFScenario(AValue); });
}

void TORUCashFlowObject::SetLastTradScenario(TORUScenario* AValue) {
  FLastTradScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastTradScenario(AValue); });
}

void TORUCashFlowObject::SetLastIRRScenario(TORUIRRScenario* AValue) {
  FLastIRRScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastIRRScenario(AValue); });
}

double TORUCashFlowObject::LastValueWithPurchaseCosts() {
  if (FLastValueWithPurchaseCosts == 0) FillLastValues(this);
  return FLastValueWithPurchaseCosts;
}

double TORUCashFlowObject::LastValueWithoutPurchaseCosts() {
  if (FLastValueWithoutPurchaseCosts == 0) FillLastValues(this);
  return FLastValueWithoutPurchaseCosts;
}

double TORUCashFlowObject::GetInitYieldRent() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  if (global && global->InitYieldMethod() != iymContractedRent) return GetInitYieldForInitialRent();
  return GetInitYieldForContracted();
}

double TORUCashFlowObject::GetExitYieldRent() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  if (!global || global->ExitYieldMethod() == eyOnLastRentReceived) return GetLastRentReceived();
  return GetLastPassingRent();
}

// ---- upward chains ----------------------------------------------------------------------
TORUScenarioManager* TORUCashFlowObject::ScenarioManager() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->ScenarioManager() : nullptr;
}

void TORUCashFlowObject::ClearLastDCFScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastDCFScenarios();
}

void TORUCashFlowObject::ClearLastTradScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastTradScenarios();
}

void TORUCashFlowObject::ClearLastIRRScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastIRRScenarios();
}

void TORUCashFlowObject::ResetBeforeValuation() { ClearUnitsNotValuedList(); }

void TORUCashFlowObject::ClearUnitsNotValuedList() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearUnitsNotValuedList();
}

bool TORUCashFlowObject::SetUpUnitsNotIncludedInValuationList() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->SetUpUnitsNotIncludedInValuationList() : false;
}

void TORUCashFlowObject::ReportValuationError(const std::string& AActualMessage, const std::string& AUserMessage,
                                              TORUCashFlowObject* AObject) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ReportValuationError(AActualMessage, AUserMessage, AObject);
}

void TORUCashFlowObject::AddToUnitsNotValuedList(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToUnitsNotValuedList(AText);
}

TORUValuationSettingsManager* TORUCashFlowObject::ValuationSettingsManager() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->ValuationSettingsManager() : nullptr;
}

TORUGlobalValuationSettings* TORUCashFlowObject::GlobalValuationSettings() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->GlobalValuationSettings() : nullptr;
}

TORUDefaultSettings* TORUCashFlowObject::DefaultSettings() {
  if (TORUCashFlowObject* parent = CashFlowParent()) return parent->DefaultSettings();
  if (!FTempDefaultSettings) FTempDefaultSettings = TORUDefaultSettings::CreateDefaultSettingsObject();
  return FTempDefaultSettings.get();
}

void TORUCashFlowObject::GetListOfParentsRevenueAdjustments(std::vector<TORUObject*>& AList) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->GetListOfParentsRevenueAdjustments(AList);
}

void TORUCashFlowObject::AddToListOfGuessedChanges(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToListOfGuessedChanges(AText);
}

void TORUCashFlowObject::AddToListOfGRGuessedChanges(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToListOfGRGuessedChanges(AText);
}

// ---- the object and its subtree -----------------------------------------------------------
void TORUCashFlowObject::BeginValuation() {
  PrepareForValuation();
  FLastValueWithPurchaseCosts = 0;
  FLastValueWithoutPurchaseCosts = 0;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->BeginValuation(); });
}

void TORUCashFlowObject::EndValuation() {
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->EndValuation(); });
}

// Climbs to the object the user valued last; with none flagged there is
// nothing to fill. The figures come from that object's last DCF or
// traditional scenario, whose result records are read by the scenario layer.
void TORUCashFlowObject::FillLastValues(TORUCashFlowObject* AObject) {
  if (FLastValuedObject) return;
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->FillLastValues(AObject);
}

double TORUCashFlowObject::GetLastRentReceived() { return 0; }
double TORUCashFlowObject::GetLastPassingRent() { return 0; }

void TORUCashFlowObject::GetResidualObjectsInList(TStringList& AList) {
  ForEachCashFlowChild([&AList](TORUCashFlowObject* c) { c->GetResidualObjectsInList(AList); });
}

double TORUCashFlowObject::GetRevYieldRent() {
  double sum = 0;
  ForEachCashFlowChild([&sum](TORUCashFlowObject* c) { sum += c->GetRevYieldRent(); });
  return sum;
}

double TORUCashFlowObject::GetInitYieldForContracted() { return 0; }
double TORUCashFlowObject::GetInitYieldForInitialRent() { return 0; }

bool TORUCashFlowObject::PrepareForValuation() {
  bool ok = true;
  for (int i = 0; i < NumberOfChildren() && ok; ++i) {
    if (auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i))) ok = child->PrepareForValuation();
  }
  FHaveDonePrepareForValuation = true;
  return ok;
}

double TORUCashFlowObject::GetERVAtDate(TDateTime) { return 0; }
double TORUCashFlowObject::GetRentAtDate(TDateTime) { return 0; }

double TORUCashFlowObject::GetNetRentAtDate(TDateTime ADate, bool AIncludeRevAdj, bool AIncludeGroundRent) {
  if (!FHaveBuiltIncomeChanges) GetIncomeChanges();
  TORUIncomeChanges* changes = IncomeChanges();
  if (!changes) return 0;
  return changes->GetIncomeForDate(std::trunc(ADate), AIncludeRevAdj, AIncludeGroundRent);
}

bool TORUCashFlowObject::ValidateTradSettings() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (child && !child->ValidateTradSettings()) return false;
  }
  return true;
}

bool TORUCashFlowObject::ValidateDCFSettings() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (child && !child->ValidateDCFSettings()) return false;
  }
  return true;
}

bool TORUCashFlowObject::ValidateListOfChildren() { return true; }

void TORUCashFlowObject::SetUpListOfIncomeChanges(TORUScenario* AScenario) {
  ForEachCashFlowChild([AScenario](TORUCashFlowObject* c) { c->SetUpListOfIncomeChanges(AScenario); });
}

void TORUCashFlowObject::CheckEvents() {
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->CheckEvents(); });
}

double TORUCashFlowObject::GetDCFEquivalentYieldStartingGuess() { return 0; }
double TORUCashFlowObject::GetTradEquivalentYieldStartingGuess() { return 0; }
void TORUCashFlowObject::GetIncomeChanges() {}
bool TORUCashFlowObject::HasCapitalExpenditure() { return false; }

void TORUCashFlowObject::SetForSensitivityNoWarnings() {
  SetNoValuationWarnings(true);
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->SetForSensitivityNoWarnings(); });
}

void TORUCashFlowObject::PrepareForDCFSensitivity() {}
void TORUCashFlowObject::ResetAfterDCFSensitivity() {}
void TORUCashFlowObject::ChangeToDCFSensitivityValue(TDCFSensitivityField, double) {}
double TORUCashFlowObject::GetValueOfDCFSensitivityField(TDCFSensitivityField, double) { return 0; }
void TORUCashFlowObject::PrepareForTradSensitivity() {}
void TORUCashFlowObject::ResetAfterTradSensitivity() {}
void TORUCashFlowObject::ChangeToTradSensitivityValue(TTradSensitivityField, double) {}

TTradSensitivityType TORUCashFlowObject::GetTradSensitivityType() {
  TTradSensitivityType shared = tstNone;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (!child) continue;
    const TTradSensitivityType t = child->GetTradSensitivityType();
    if (t == tstNone) continue;
    if (shared == tstNone) {
      shared = t;
    } else if (shared != t) {
      return tstAllRates;
    }
  }
  return shared;
}

double TORUCashFlowObject::GetValueOfTradSensitivityField(TTradSensitivityField, double) { return 0; }

void TORUCashFlowObject::BuildIncomeChangesAndCache() {
  GetIncomeChanges();
  CacheIncomeChanges();
}

void TORUCashFlowObject::CacheIncomeChanges() {
  FHaveBuiltIncomeChanges = true;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->CacheIncomeChanges(); });
}

void TORUCashFlowObject::ClearIncomeChangesCache() {
  FHaveBuiltIncomeChanges = false;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->ClearIncomeChangesCache(); });
}

void TORUCashFlowObject::ResetScenario() {
  TORUObject::ResetScenario();
  ClearLastDCFScenarios();
  ClearLastTradScenarios();
  ClearLastIRRScenarios();
}

// ---- scenario entry points ------------------------------------------------------------------
namespace {
[[noreturn]] void EntryPointMissing(const char* AName) {
  throw Exception(std::string(AName) + " is not available: valuations cannot be run yet");
}
}  // namespace

TORUScenario* TORUCashFlowObject::GetDCFScenarioFromObjectsYields() { EntryPointMissing("GetDCFScenarioFromObjectsYields"); }
TORUScenario* TORUCashFlowObject::GetDCFScenarioFromDCFValue(double, bool, double) {
  EntryPointMissing("GetDCFScenarioFromDCFValue");
}
TORUScenario* TORUCashFlowObject::GetDCFScenarioFromInitYield(double) { EntryPointMissing("GetDCFScenarioFromInitYield"); }
TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromObjectsYields() {
  EntryPointMissing("GetTradScenarioFromObjectsYields");
}
TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromDCFValue(double, bool, double) {
  EntryPointMissing("GetTradScenarioFromDCFValue");
}
TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromInitYield(double) {
  EntryPointMissing("GetTradScenarioFromInitYield");
}
