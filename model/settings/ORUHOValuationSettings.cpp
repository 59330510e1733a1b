#include "model/settings/ORUHOValuationSettings.h"

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUPurchaseCosts.h"

#include <utility>

ORU_REGISTER_CLASS(TORUHOValuationSettings);
const TORUClassInfo& TORUHOValuationSettings::StaticClassInfo() {
  using T = TORUHOValuationSettings;
  static const TORUClassInfo info = TORUClassInfo::Make<T, TORUBaseValuationSettings>(
      "TORUHOValuationSettings", [](TORUPropertyTable<T>& p) {
        p.Double("PurchaseCosts", &T::PurchaseCosts, &T::SetPurchaseCosts);
        p.Double("SaleCosts", &T::SaleCosts, &T::SetSaleCosts);
        p.Enum("StampDutyType", &T::StampDutyType, &T::SetStampDutyType);
        p.Integer("IRRVoidExtension", &T::IRRVoidExtension, &T::SetIRRVoidExtension);
        p.String("CorrespondingEstateID", &T::CorrespondingEstateID, &T::SetCorrespondingEstateID);
        p.Boolean("DifferentCostsForIRRExit", &T::DifferentCostsForIRRExit, &T::SetDifferentCostsForIRRExit);
        p.Double("IRRExitPurchaseCosts", &T::IRRExitPurchaseCosts, &T::SetIRRExitPurchaseCosts);
      });
  return info;
}

TORUHOValuationSettings::TORUHOValuationSettings(TORUObject* AParent) : TORUBaseValuationSettings(AParent) {
  FPurchaseCostList = new TORUPurchaseCostEntryList(this);
  FPurchaseCostList->SetUpDefaultPurchaseCosts1();
  FPurchaseCostList->SetIsSaleCost(false);
  FSaleCostList = new TORUPurchaseCostEntryList(this);
  FSaleCostList->SetUpDefaultSaleCosts1();
  FSaleCostList->SetIsSaleCost(true);
  FStampDutyType = sdtNone;
}

TORUHOValuationSettings::~TORUHOValuationSettings() {
  delete FPurchaseCostList;
  delete FSaleCostList;
}

void TORUHOValuationSettings::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  if (!FDefaultSettings) return;
  SetPurchaseCosts(FDefaultSettings->PurchaseCosts());
  SetSaleCosts(FDefaultSettings->SaleCosts());
  SetIRRVoidExtension(FDefaultSettings->IRRVoidExtension());
}

void TORUHOValuationSettings::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FPurchaseCostList);
  AList.push_back(FSaleCostList);
  TORUBaseValuationSettings::GetListOfContainedObjects(AList);
}

void TORUHOValuationSettings::LinkChild(TORUSaveableObject* AChild) {
  if (auto* list = dynamic_cast<TORUPurchaseCostEntryList*>(AChild)) {
    TORUPurchaseCostEntryList*& held = list->IsSaleCost() ? FSaleCostList : FPurchaseCostList;
    if (held != list) {
      delete held;
      held = list;
    }
    return;
  }
  TORUBaseValuationSettings::LinkChild(AChild);
}

// ---- the list ---------------------------------------------------------------

ORU_REGISTER_CLASS(TORUHOValuationSettingsList);
const TORUClassInfo& TORUHOValuationSettingsList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUHOValuationSettingsList, TORUBaseValuationSettingsList>(
          "TORUHOValuationSettingsList");
  return info;
}

TORUHOValuationSettingsList::TORUHOValuationSettingsList(TORUObject* AParent)
    : TORUBaseValuationSettingsList(AParent) {
  AddNewHOValSet();
}

// After a merge the list holds only the sets that stayed behind (its
// portfolio-wide set); the moved ones belong to the other list.
TORUHOValuationSettingsList::~TORUHOValuationSettingsList() { FreeSetsInList(FSets); }

void TORUHOValuationSettingsList::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  for (auto& e : FSets) e.second->SetDefaultSettings(AValue);
}

void TORUHOValuationSettingsList::SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  for (auto& e : FSets) e.second->SetDefaultSettingsObjectNoResetValues(AValue);
}

TORUHOValuationSettings* TORUHOValuationSettingsList::AddNewHOValSet() {
  auto* set = new TORUHOValuationSettings(this);
  set->SetDefaultSettings(FDefaultSettings);
  FSets.emplace_back(std::string(), set);
  return set;
}

void TORUHOValuationSettingsList::AddHOValSet(TORUHOValuationSettings* ASet) {
  FSets.emplace_back(std::string(), ASet);
  ASet->SetParent(this);
  ASet->SetDefaultSettingsObjectNoResetValues(FDefaultSettings);
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSet(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfHOValSets()) return nullptr;
  return FSets[static_cast<size_t>(AIndex)].second;
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSet(const std::string& AID) const {
  for (const auto& e : FSets)
    if (e.second->ORUID() == AID) return e.second;
  return nullptr;
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSetForEstate(
    const std::string& AEstateID) const {
  for (const auto& e : FSets)
    if (e.second->CorrespondingEstateID() == AEstateID) return e.second;
  return nullptr;
}

void TORUHOValuationSettingsList::DestroySettingForEstate(const std::string& AEstateID) {
  for (auto it = FSets.begin(); it != FSets.end(); ++it)
    if (it->second->CorrespondingEstateID() == AEstateID) {
      TORUHOValuationSettings* set = it->second;
      FSets.erase(it);
      delete set;
      return;
    }
}

void TORUHOValuationSettingsList::MergeHOValSetsIntoList(TORUHOValuationSettingsList* AOther) {
  AOther->MergedIntoOtherList = true;
  TSetList<TORUHOValuationSettings> stay;
  for (auto& e : AOther->FSets) {
    if (e.second->CorrespondingEstateID().empty()) {
      stay.push_back(e);
    } else {
      AddHOValSet(e.second);
    }
  }
  AOther->FSets = std::move(stay);
}

void TORUHOValuationSettingsList::LinkChild(TORUSaveableObject* AChild) {
  if (auto* set = dynamic_cast<TORUHOValuationSettings*>(AChild)) {
    AddHOValSet(set);
    return;
  }
  TORUBaseValuationSettingsList::LinkChild(AChild);
}

void TORUHOValuationSettingsList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  for (auto& e : FSets) AList.push_back(e.second);
  TORUBaseValuationSettingsList::GetListOfContainedObjects(AList);
}

void TORUHOValuationSettingsList::SetChildren(const TORULoadedObjectList& AList) {
  FreeSetsInList(FSets);
  TORUBaseValuationSettingsList::SetChildren(AList);
}
