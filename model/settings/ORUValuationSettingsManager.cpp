/*
 * Keeps the valuation settings of one file together and passes changes of the default settings on
 * to them. It also turns annual rates into periodic ones, and lays a single rate over all tenancy
 * sets until their own rates are put back. The constructor supplies a usable set of objects; when
 * a stored file is read, LinkChild swaps them for the loaded ones. Pointers taken from the getters
 * before loading may therefore no longer be valid afterwards.
 */
#include "model/settings/ORUValuationSettingsManager.h"

#include <cmath>

#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"

ORU_REGISTER_CLASS(TORUValuationSettingsManager);
const TORUClassInfo& TORUValuationSettingsManager::StaticClassInfo() {
  // No property table is passed, so the class publishes just what it inherits from TORUObject.
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUValuationSettingsManager, TORUObject>("TORUValuationSettingsManager");
  return info;
}

TORUValuationSettingsManager::TORUValuationSettingsManager(TORUObject* AParent) : TORUObject(AParent) {
  FTenancyValuationSettingsList = new TORUTenancyValuationSettingsList(this);
  FHoldingObjectValuationSettingsList = new TORUHOValuationSettingsList(this);
  FGlobalValuationSettings = new TORUGlobalValuationSettings(this);
}

TORUValuationSettingsManager::~TORUValuationSettingsManager() {
  delete FTenancyValuationSettingsList;
  delete FHoldingObjectValuationSettingsList;
  delete FCostValuationSettingsList;
  delete FGlobalValuationSettings;
}

void TORUValuationSettingsManager::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  FTenancyValuationSettingsList->SetDefaultSettings(AValue);
  FHoldingObjectValuationSettingsList->SetDefaultSettings(AValue);
  FGlobalValuationSettings->SetDefaultSettings(AValue);
}

void TORUValuationSettingsManager::SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  FTenancyValuationSettingsList->SetDefaultSettingsObjectNoResetValues(AValue);
  FHoldingObjectValuationSettingsList->SetDefaultSettingsObjectNoResetValues(AValue);
  FGlobalValuationSettings->SetDefaultSettings(AValue);
}

double TORUValuationSettingsManager::ScaleRate(double ARate) const {
  // The monthly power also serves any period that the switch does not name.
  double power = 1.0 / 12;
  switch (FGlobalValuationSettings->CashflowPeriods()) {
    case vpMONTHLY:
      power = 1.0 / 12;
      break;
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      power = 1.0 / 4;
      break;
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      power = 1;
      break;
  }
  // Compound conversion, so the periodic rate applied over a full year gives the annual rate
  // again. ARate is a fraction: 0.12 gives about 0.0287 per quarter and 0.0095 per month, and
  // stays 0.12 for yearly periods. Below -1 the base turns negative and the fractional powers
  // yield NaN.
  return std::pow(1 + ARate, power) - 1;
}

void TORUValuationSettingsManager::SetEquivalentRates(double ARate) {
  FEquivalentRate = ARate;
  // Storing has to come first, because SetAllRates overwrites the rates that
  // ResetRatesAfterEquivalentCalc is to bring back.
  FTenancyValuationSettingsList->StoreRates();
  FTenancyValuationSettingsList->SetAllRates(ARate);
}

void TORUValuationSettingsManager::ResetRatesAfterEquivalentCalc() {
  FTenancyValuationSettingsList->ResetRatesIfStorred();
}

void TORUValuationSettingsManager::MergeTenValSets(TORUTenancyValuationSettingsList* AList) {
  FTenancyValuationSettingsList->MergeTenValSets(AList);
}

void TORUValuationSettingsManager::MergeHOValSets(TORUHOValuationSettingsList* AList) {
  FHoldingObjectValuationSettingsList->MergeHOValSetsIntoList(AList);
}

bool TORUValuationSettingsManager::DoValuationSettingsContainGrowth() const {
  for (int i = 0; i < FTenancyValuationSettingsList->NumberOfTenValSets(); ++i) {
    const TORUGrowth* growth = FTenancyValuationSettingsList->GetTenValSet(i)->Growth();
    if (growth->GrowthOtherThanInitialHasBeenSpecified() || growth->Rate(0) > 0) return true;
  }
  return false;
}

void TORUValuationSettingsManager::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FTenancyValuationSettingsList);
  AList.push_back(FHoldingObjectValuationSettingsList);
  AList.push_back(FCostValuationSettingsList);  // null when the file brought none
  AList.push_back(FGlobalValuationSettings);
  TORUObject::GetListOfContainedObjects(AList);
}

// Takes ownership of a recognised child and drops the object held in its place. The child's
// dynamic type picks the member.
void TORUValuationSettingsManager::LinkChild(TORUSaveableObject* AChild) {
  if (auto* list = dynamic_cast<TORUBaseValuationSettingsList*>(AChild)) list->SetParent(this);

  if (auto* tenancyList = dynamic_cast<TORUTenancyValuationSettingsList*>(AChild)) {
    // The child may be the very list already held; without this test it would be deleted and then
    // used.
    if (tenancyList != FTenancyValuationSettingsList) {
      delete FTenancyValuationSettingsList;
      FTenancyValuationSettingsList = tenancyList;
    }
    // The variant that keeps values is needed here, since the other one would overwrite what was
    // just loaded with the defaults.
    tenancyList->SetDefaultSettingsObjectNoResetValues(FDefaultSettings);
  } else if (auto* hoList = dynamic_cast<TORUHOValuationSettingsList*>(AChild)) {
    if (hoList != FHoldingObjectValuationSettingsList) {
      delete FHoldingObjectValuationSettingsList;
      FHoldingObjectValuationSettingsList = hoList;
    }
    hoList->SetDefaultSettingsObjectNoResetValues(FDefaultSettings);
  } else if (auto* costList = dynamic_cast<TORUCostValuationSettingsList*>(AChild)) {
    if (costList != FCostValuationSettingsList) {
      delete FCostValuationSettingsList;  // a second stored cost list replaces the first
      FCostValuationSettingsList = costList;
    }
  } else if (auto* global = dynamic_cast<TORUGlobalValuationSettings*>(AChild)) {
    if (global != FGlobalValuationSettings) {
      delete FGlobalValuationSettings;
      FGlobalValuationSettings = global;
    }
  }
  // Runs for every child, including types not matched above.
  TORUObject::LinkChild(AChild);
}

void TORUValuationSettingsManager::PostLoadingInitialisation() {
  TORUObject::PostLoadingInitialisation();
  // Goes through the member, so a list that LinkChild swapped in is the one initialised.
  FTenancyValuationSettingsList->PostLoadingInitialisation();
}
