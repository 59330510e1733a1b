/*
 * Keeps cost settings groups in a list that owns them: children arrive through LinkChild, are read
 * by position, and are deleted with the list. Neither class publishes a property beyond those of
 * its base.
 */
#include "model/settings/ORUCostValuationSettings.h"

ORU_REGISTER_CLASS(TORUCostValuationSettings);
const TORUClassInfo& TORUCostValuationSettings::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUCostValuationSettings, TORUBaseValuationSettings>("TORUCostValuationSettings");
  return info;
}

TORUCostValuationSettings::TORUCostValuationSettings(TORUObject* AParent)
    : TORUBaseValuationSettings(AParent) {}

ORU_REGISTER_CLASS(TORUCostValuationSettingsList);
const TORUClassInfo& TORUCostValuationSettingsList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUCostValuationSettingsList, TORUBaseValuationSettingsList>(
          "TORUCostValuationSettingsList");
  return info;
}

TORUCostValuationSettingsList::TORUCostValuationSettingsList(TORUObject* AParent)
    : TORUBaseValuationSettingsList(AParent) {}

// The list deletes its groups here, so pointers handed out by GetCostValSet end with it.
TORUCostValuationSettingsList::~TORUCostValuationSettingsList() { FreeSetsInList(FSets); }

TORUCostValuationSettings* TORUCostValuationSettingsList::GetCostValSet(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfCostValSets()) return nullptr;
  return FSets[static_cast<size_t>(AIndex)].second;
}

void TORUCostValuationSettingsList::LinkChild(TORUSaveableObject* AChild) {
  // The cast also turns a null child into a no-op. Link a group once only, because the destructor
  // deletes the pointer of each entry.
  if (auto* group = dynamic_cast<TORUCostValuationSettings*>(AChild))
    FSets.emplace_back(std::string(), group);
}

void TORUCostValuationSettingsList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  // The groups come first, in the order they were linked, followed by whatever the base class
  // adds.
  for (auto& e : FSets) AList.push_back(e.second);
  TORUBaseValuationSettingsList::GetListOfContainedObjects(AList);
}
