/*
 * Sorts tenancies into valuation groups by finding or making a group in the list and writing its
 * ORUID into each tenancy. Every public operation first climbs from the object it is given to the
 * portfolio manager and on to that manager's group list, and stops when either is missing. The add
 * operations only create groups and move tenancies, so groups left behind stay in the list.
 * Deleting is left to the reset and remove operations, which first check the tenancies of the
 * whole manager, because properties share one list.
 */
#include "model/holdings/ORUValuationGroups.h"

#include <vector>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// The walk starts at the object itself, so a manager passed in finds itself;
// RemoveUnusedValuationGroups relies on this.
TORUPortfolioManager* ManagerOf(TORUObject& AObject) {
  for (TORUObject* o = &AObject; o; o = o->Parent())
    if (auto* manager = dynamic_cast<TORUPortfolioManager*>(o)) return manager;
  return nullptr;
}

// Null when the object has no manager above it or the manager has no settings manager, so callers
// test the result before use.
TORUTenancyValuationSettingsList* GroupsOf(TORUObject& AObject) {
  TORUPortfolioManager* manager = ManagerOf(AObject);
  TORUValuationSettingsManager* settings = manager ? manager->ValuationSettingsManager() : nullptr;
  return settings ? settings->TenancyValuationSettingsList() : nullptr;
}

void Follow(TORUTenancy& ATenancy, const TORUTenancyValuationSettings& AGroup) {
  ATenancy.SetTenancyValuationSettingsID(AGroup.ORUID());
}

// The units of the estate (not its ground rents), in order.
std::vector<TORUTenancy*> UnitsOf(const TORUEstate& AEstate) {
  std::vector<TORUTenancy*> units;
  for (int i = 0; i < AEstate.NumberOfChildren(); ++i)
    if (ORUIsTenancy(AEstate.Child(i))) units.push_back(static_cast<TORUTenancy*>(AEstate.Child(i)));
  return units;
}

std::vector<TORUEstate*> PropertiesOf(const TORUPortfolio& APortfolio) {
  TStringList list;
  APortfolio.GetListOfAllPropertiesInPortfolio(list);
  std::vector<TORUEstate*> properties;
  for (int i = 0; i < list.Count(); ++i) properties.push_back(static_cast<TORUEstate*>(list.Objects(i)));
  return properties;
}

// Looks at every tenancy of the manager, not just one estate's, since a group may be shared
// between properties.
bool Followed(const TORUPortfolioManager& AManager, const TORUTenancyValuationSettings* AGroup) {
  for (TORUTenancy* t : AManager.AllTenancyKinds())
    if (t->TenValSets() == AGroup) return true;
  return false;
}

// The default group; null when no group is flagged as the default.
TORUTenancyValuationSettings* FlaggedDefault(const TORUTenancyValuationSettingsList& AList) {
  TORUTenancyValuationSettings* group = AList.GetDefaultTenValSet();
  // GetDefaultTenValSet may hand back a group that is not flagged; that counts as having no
  // default.
  return group && group->DefaultSetting() ? group : nullptr;
}

TORUTenancyValuationSettings* NewGroup(TORUTenancyValuationSettingsList& AList,
                                       const std::string& ADescription) {
  TORUTenancyValuationSettings* group = AList.AddNewTenValSet();
  group->SetDescription(ADescription);
  return group;
}

}  // namespace

// Makes a new group on every call, even when one with this description exists; a second call moves
// the matching units to the newer group.
TORUTenancyValuationSettings* AddCovenantValuationGroup(TORUEstate& AEstate, const std::string& ACovenant) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(AEstate);
  if (!groups) return nullptr;
  TORUTenancyValuationSettings* group = NewGroup(*groups, ACovenant);
  // Without user defaults the group keeps the rates it had when the list made it.
  if (const TORUDefaultSettings* defaults = groups->DefaultSettings()) {
    group->SetHardcoreRate(defaults->HardcoreRate());
    group->SetTopsliceRate(defaults->TopsliceRate());
    group->SetDiscountRate(defaults->DiscountRate());
    group->SetExitCapRate(defaults->ExitCapRate());
  }
  group->SetLettingVoidInMonths(6);
  group->SetOperateBreakClauses(true);
  for (TORUTenancy* unit : UnitsOf(AEstate))
    if (AnsiSameText(unit->CovenantStrengthDescription, ACovenant)) Follow(*unit, *group);
  return group;
}

// All three groups are made even if no unit matches, and units of another covenant strength keep
// the group they had.
void AddCovenantValuationGroups(TORUEstate& AEstate) {
  for (const char* covenant : {"Prime", "Secondary", "Tertiary"})
    AddCovenantValuationGroup(AEstate, covenant);
}

TORUTenancyValuationSettings* AddOverrentedValuationGroup(TORUEstate& AEstate) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(AEstate);
  if (!groups) return nullptr;
  TORUTenancyValuationSettings* group = nullptr;
  for (int i = 0; i < groups->NumberOfTenValSets() && !group; ++i)
    if (groups->GetTenValSet(i)->Description() == "Over Rented") group = groups->GetTenValSet(i);
  if (!group) {
    group = NewGroup(*groups, "Over Rented");
    group->SetHardcoreRate(0.1);
    group->SetTopsliceRate(0.1);
    group->SetUseDualRates(false);
    group->SetLettingVoidInMonths(6);
  }
  for (TORUTenancy* unit : UnitsOf(AEstate))
    if (unit->IsOverrented()) Follow(*unit, *group);
  return group;
}

void AddValuationGroupPerUnit(TORUEstate& AEstate) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(AEstate);
  if (!groups) return;
  const std::vector<TORUTenancy*> units = UnitsOf(AEstate);
  int number = 0;
  // Numbering restarts at 1 on each call. With three units the groups are numbered 1, 2 and 3, and
  // the ground rent's is 5.
  for (TORUTenancy* unit : units)
    Follow(*unit, *NewGroup(*groups, IntToStr(++number) + " " + unit->DisplayName()));
  if (TORUTenancy* groundRent = AEstate.GetFirstGroundRent())
    Follow(*groundRent, *NewGroup(*groups, IntToStr(static_cast<int>(units.size()) + 2) + " " +
                                               groundRent->DisplayName()));
}

void AddValuationGroupPerProperty(TORUPortfolio& APortfolio) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(APortfolio);
  if (!groups) return;
  int number = 0;
  for (TORUEstate* estate : PropertiesOf(APortfolio))
    estate->SetAllTenanciesToFollowValuationSetting(
        NewGroup(*groups, IntToStr(++number) + " " + estate->DisplayName()));
}

TORUTenancyValuationSettings* AddValuationGroupForUnit(TORUTenancy& ATenancy) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(ATenancy);
  if (!groups) return nullptr;
  TORUTenancyValuationSettings* group = NewGroup(*groups, ATenancy.DisplayName());
  Follow(ATenancy, *group);
  return group;
}

void ResetValuationGroups(TORUEstate& AEstate) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(AEstate);
  TORUPortfolioManager* manager = ManagerOf(AEstate);
  if (!groups || !manager) return;
  TORUTenancyValuationSettings* standard = FlaggedDefault(*groups);
  if (!standard) {
    standard = NewGroup(*groups, AEstate.ShortName());
    groups->SetDefault(standard);
  }
  std::vector<TORUTenancyValuationSettings*> before;
  for (TORUTenancy* unit : UnitsOf(AEstate)) {
    // The old group has to be read before Follow overwrites the link; a unit without a group adds
    // nothing to the list.
    if (TORUTenancyValuationSettings* group = unit->TenValSets()) {
      bool seen = false;
      // Each group is listed once, however many units shared it; a second entry would have the
      // loop below use a group already passed to DeleteTenValSet.
      for (const TORUTenancyValuationSettings* b : before) seen = seen || b->ORUID() == group->ORUID();
      if (!seen) before.push_back(group);
    }
    Follow(*unit, *standard);
  }
  // Runs only after every unit has moved, or the units still waiting would keep their old groups
  // in use. Ground rents are not moved, so a group one of them follows stays.
  for (TORUTenancyValuationSettings* group : before)
    if (!group->DefaultSetting() && !Followed(*manager, group)) groups->DeleteTenValSet(group);
}

void ResetValuationGroups(TORUPortfolio& APortfolio) {
  // A group shared by two properties survives the first one's reset, because the second still
  // follows it, and goes with the second's.
  for (TORUEstate* estate : PropertiesOf(APortfolio)) ResetValuationGroups(*estate);
}

void RemoveUnusedValuationGroups(TORUPortfolioManager& AManager) {
  TORUTenancyValuationSettingsList* groups = GroupsOf(AManager);
  if (!groups) return;
  // Collected first and deleted afterwards, so the list does not change while it is being read by
  // index.
  std::vector<TORUTenancyValuationSettings*> unused;
  for (int i = 0; i < groups->NumberOfTenValSets(); ++i) {
    TORUTenancyValuationSettings* group = groups->GetTenValSet(i);
    // The group GetDefaultTenValSet returns is kept even when it is not flagged as the default,
    // unlike in ResetValuationGroups.
    if (group != groups->GetDefaultTenValSet() && !Followed(AManager, group)) unused.push_back(group);
  }
  for (TORUTenancyValuationSettings* group : unused) groups->DeleteTenValSet(group);
}
