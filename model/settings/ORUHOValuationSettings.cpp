/*
 * Holds the cost and IRR settings of single estates and of the whole portfolio, and finds a set
 * quickly by its own id or its estate's. The list owns its sets through raw pointers in FSets and
 * keeps two maps beside it, giving for each text the first set in list order and a count. Adding,
 * removing and merging sets update the maps, and a set whose id changes tells its parent list
 * through KeyChanged. FSets and the maps must change together, or a lookup can return a freed set.
 */
#include "model/settings/ORUHOValuationSettings.h"

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUPurchaseCosts.h"

#include <algorithm>
#include <utility>

ORU_REGISTER_CLASS(TORUHOValuationSettings);
const TORUClassInfo& TORUHOValuationSettings::StaticClassInfo() {
  using T = TORUHOValuationSettings;
  // The two cost lists are not properties; they travel as contained objects and return through
  // LinkChild.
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
  // The flag decides which of the two places a list takes when LinkChild receives it, so it has to
  // be right on both.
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
  // Null only removes the link and keeps the present values. Otherwise the three values below are
  // overwritten, so use SetDefaultSettingsObjectNoResetValues for a set whose own values must
  // last.
  if (!FDefaultSettings) return;
  SetPurchaseCosts(FDefaultSettings->PurchaseCosts());
  SetSaleCosts(FDefaultSettings->SaleCosts());
  SetIRRVoidExtension(FDefaultSettings->IRRVoidExtension());
}

void TORUHOValuationSettings::SetCorrespondingEstateID(const std::string& AValue) {
  if (AValue == FCorrespondingEstateID) return;
  // The new text must be in place before KeyChanged, which counts the set out under the old text
  // and in under whatever the set now returns.
  const std::string old = std::exchange(FCorrespondingEstateID, AValue);
  // A set without such a list as parent is in no map, so there is nothing to update.
  if (auto* list = dynamic_cast<TORUHOValuationSettingsList*>(Parent()))
    list->KeyChanged(this, TORUHOValuationSettingsList::TKey::EstateID, old);
}

void TORUHOValuationSettings::SetORUID(const std::string& AValue) {
  // A copy, since the base call below may change the text that ORUID() refers to.
  const std::string old = ORUID();
  TORUBaseValuationSettings::SetORUID(AValue);
  // Compares what the base class really stored, not AValue, so the maps follow the actual id.
  if (old == ORUID()) return;
  if (auto* list = dynamic_cast<TORUHOValuationSettingsList*>(Parent()))
    list->KeyChanged(this, TORUHOValuationSettingsList::TKey::ORUID, old);
}

void TORUHOValuationSettings::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FPurchaseCostList);
  AList.push_back(FSaleCostList);
  TORUBaseValuationSettings::GetListOfContainedObjects(AList);
}

void TORUHOValuationSettings::LinkChild(TORUSaveableObject* AChild) {
  if (auto* list = dynamic_cast<TORUPurchaseCostEntryList*>(AChild)) {
    // A reference to the member itself, so the assignment below replaces the right list.
    // IsSaleCost must therefore be set on the list before it is linked.
    TORUPurchaseCostEntryList*& held = list->IsSaleCost() ? FSaleCostList : FPurchaseCostList;
    // Linking the list already held must not delete it. Any other list replaces the held one, such
    // as the default lines made by the constructor, and is owned from then on.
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
  // No defaults are linked yet, so this first set keeps its zero purchase and sale costs until
  // SetDefaultSettings is called. Its estate id is empty, which marks it as portfolio-wide.
  AddNewHOValSet();
}

// After a merge the list holds only the sets that stayed behind (its
// portfolio-wide set); the moved ones belong to the other list.
TORUHOValuationSettingsList::~TORUHOValuationSettingsList() { FreeSetsInList(FSets); }

void TORUHOValuationSettingsList::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  // Resets the costs and the IRR void extension of every set, estates' own sets included.
  for (auto& e : FSets) e.second->SetDefaultSettings(AValue);
}

void TORUHOValuationSettingsList::SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  for (auto& e : FSets) e.second->SetDefaultSettingsObjectNoResetValues(AValue);
}

TORUHOValuationSettings* TORUHOValuationSettingsList::AddNewHOValSet() {
  auto* set = new TORUHOValuationSettings(this);
  // Indexed under the texts it has now; later changes arrive through KeyChanged because the list
  // is its parent.
  Append(set);
  set->SetDefaultSettings(FDefaultSettings);
  return set;
}

void TORUHOValuationSettingsList::AddHOValSet(TORUHOValuationSettings* ASet) {
  // Takes ownership. The set is entered in the list and the maps before this list becomes its
  // parent, so any KeyChanged call finds it already counted.
  Append(ASet);
  ASet->SetParent(this);
  // Links the defaults without copying from them, so loaded or merged sets keep their own values.
  ASet->SetDefaultSettingsObjectNoResetValues(FDefaultSettings);
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSet(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfHOValSets()) return nullptr;
  return FSets[static_cast<size_t>(AIndex)].second;
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSet(const std::string& AID) const {
  return FirstSet(TKey::ORUID, AID);
}

TORUHOValuationSettings* TORUHOValuationSettingsList::GetHOValSetForEstate(
    const std::string& AEstateID) const {
  // An empty id finds the first set without an estate. When several sets share an id, the earliest
  // in the list is returned.
  return FirstSet(TKey::EstateID, AEstateID);
}

void TORUHOValuationSettingsList::DestroySettingForEstate(const std::string& AEstateID) {
  TORUHOValuationSettings* set = FirstSet(TKey::EstateID, AEstateID);
  if (!set) return;
  // Must come before Unindexed, which may search FSets for the next set with the same text and
  // would otherwise find this one again.
  FSets.erase(std::find_if(FSets.begin(), FSets.end(), [set](const auto& e) { return e.second == set; }));
  for (TKey key : {TKey::ORUID, TKey::EstateID}) Unindexed(set, key, KeyOf(*set, key));
  // Comes last because KeyOf reads the set's texts above. If other sets share the estate id they
  // stay, and the next one becomes the answer to the lookup.
  delete set;
}

void TORUHOValuationSettingsList::MergeHOValSetsIntoList(TORUHOValuationSettingsList* AOther) {
  // AOther must be a different list, since the loop below walks its sets while adding to this one.
  AOther->MergedIntoOtherList = true;
  TSetList<TORUHOValuationSettings> stay;
  for (auto& e : AOther->FSets) {
    // Sets without an estate stay behind. If the other list has its portfolio-wide set and three
    // estate sets, one stays and three come here with their values unchanged.
    if (e.second->CorrespondingEstateID().empty()) {
      stay.push_back(e);
    } else {
      AddHOValSet(e.second);
    }
  }
  AOther->FSets = std::move(stay);
  // The other list's maps still point to the moved sets, so they are rebuilt from those that
  // stayed.
  AOther->IndexAll();
}

// ---- the list's lookups ----

const std::string& TORUHOValuationSettingsList::KeyOf(const TORUHOValuationSettings& ASet, TKey AKey) {
  return AKey == TKey::ORUID ? ASet.ORUID() : ASet.CorrespondingEstateID();
}

TORUHOValuationSettings* TORUHOValuationSettingsList::FirstSet(TKey AKey, const std::string& AText) const {
  const TFirstSets& firsts = AKey == TKey::ORUID ? FFirstWithID : FFirstForEstate;
  const auto found = firsts.find(AText);
  return found == firsts.end() ? nullptr : found->second.Set;
}

TORUHOValuationSettings* TORUHOValuationSettingsList::FirstInList(TKey AKey, const std::string& AText) const {
  // A walk through the whole list, used when the first set for a text can't be told from the map
  // alone.
  for (const auto& e : FSets)
    if (KeyOf(*e.second, AKey) == AText) return e.second;
  return nullptr;
}

void TORUHOValuationSettingsList::Indexed(TORUHOValuationSettings* ASet, TKey AKey, bool AAtEnd) {
  const std::string& text = KeyOf(*ASet, AKey);
  // A new text starts at 0 and is raised to 1 below, so new and known texts share one path.
  auto [first, added] = FirstSets(AKey).try_emplace(text, TFirst{ASet, 0});
  ++first->second.Count;
  // A set put at the end comes after any other with the text.
  if (!added && !AAtEnd) first->second.Set = FirstInList(AKey, text);
}

void TORUHOValuationSettingsList::Unindexed(const TORUHOValuationSettings* ASet, TKey AKey,
                                            const std::string& AText) {
  TFirstSets& firsts = FirstSets(AKey);
  const auto first = firsts.find(AText);
  if (first == firsts.end()) return;
  // The last set with a text removes its map entry, so a found entry has a set behind it. If the
  // recorded first leaves while others remain, the list is searched again; by then the set must
  // have left FSets or changed its text.
  if (--first->second.Count == 0)
    firsts.erase(first);
  else if (first->second.Set == ASet)
    first->second.Set = FirstInList(AKey, AText);
}

void TORUHOValuationSettingsList::KeyChanged(TORUHOValuationSettings* ASet, TKey AKey,
                                             const std::string& AOld) {
  Unindexed(ASet, AKey, AOld);
  // Not at the end: the set keeps its place in the list, which may be before others with the new
  // text.
  Indexed(ASet, AKey, false);
}

void TORUHOValuationSettingsList::Append(TORUHOValuationSettings* ASet) {
  FSets.emplace_back(std::string(), ASet);
  // The set is already last in FSets, so no search is needed even when its text is taken.
  for (TKey key : {TKey::ORUID, TKey::EstateID}) Indexed(ASet, key, true);
}

void TORUHOValuationSettingsList::IndexAll() {
  FFirstWithID.clear();
  FFirstForEstate.clear();
  // Going in list order makes each set the last one counted so far, so the first with a text is
  // recorded without searching.
  for (const auto& e : FSets)
    for (TKey key : {TKey::ORUID, TKey::EstateID}) Indexed(e.second, key, true);
}

void TORUHOValuationSettingsList::LinkChild(TORUSaveableObject* AChild) {
  if (auto* set = dynamic_cast<TORUHOValuationSettings*>(AChild)) {
    // Loaded sets join the list as they were stored, without the defaults being copied over them.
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
  // Drops the present sets, including the one made by the constructor, so that they don't remain
  // beside the loaded ones.
  FreeSetsInList(FSets);
  // The maps held pointers to the freed sets and must be renewed before the base class deals with
  // the loaded objects.
  IndexAll();
  TORUBaseValuationSettingsList::SetChildren(AList);
}
