/*
 * Keeps the assumptions used to value a tenancy and the list that owns the sets of them. A set
 * copies its starting values from the user's defaults, then lets a caller move its rates for yield
 * or sensitivity runs and put them back. Those runs follow a fixed order: store or prepare,
 * change, then reset, since the reset writes back whatever was last remembered. The list passes
 * defaults, rate changes and loading steps on to its sets, and finds a set by position, ID, name
 * or default flag. Parts and sets are raw pointers freed by their owner, so linking, merging and
 * deleting must keep one owner for each.
 */
#include "model/settings/ORUTenancyValuationSettings.h"

#include <unordered_set>

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

ORU_REGISTER_CLASS(TORUTenancyValuationSettings);
const TORUClassInfo& TORUTenancyValuationSettings::StaticClassInfo() {
  using T = TORUTenancyValuationSettings;
  static const TORUClassInfo info = TORUClassInfo::Make<T, TORUBaseValuationSettings>(
      "TORUTenancyValuationSettings", [](TORUPropertyTable<T>& p) {
        p.Integer("LettingVoidInMonths", &T::LettingVoidInMonths, &T::SetLettingVoidInMonths);
        p.Double("HardcoreRate", &T::HardcoreRate, &T::SetHardcoreRate);
        p.Double("TopsliceRate", &T::TopsliceRate, &T::SetTopsliceRate);
        p.Double("FrothRate", &T::FrothRate, &T::SetFrothRate);
        p.Double("TermRate", &T::TermRate, &T::SetTermRate);
        p.Double("ReversionRate", &T::ReversionRate, &T::SetReversionRate);
        p.Double("DiscountRate", &T::DiscountRate, &T::SetDiscountRate);
        p.Double("ExitCapRate", &T::ExitCapRate, &T::SetExitCapRate);
        p.Enum("ValuationType", &T::ValuationType, &T::SetValuationType);
        p.Enum("TraditionalValuationMethod", &T::TraditionalValuationMethod,
               &T::SetTraditionalValuationMethod);
        p.Enum("TradOrDCFCalculationType", &T::TradOrDCFCalculationType, &T::SetTradOrDCFCalculationType);
        p.Boolean("OperateBreakClauses", &T::OperateBreakClauses, &T::SetOperateBreakClauses);
        p.Boolean("RenewLease", &T::RenewLease, &T::SetRenewLease);
        p.Integer("NewLeaseLength", &T::NewLeaseLength, &T::SetNewLeaseLength);
        p.Integer("NewReviewPeriods", &T::NewReviewPeriods, &T::SetNewReviewPeriods);
        p.Boolean("NewLeaseLengthSameAsOld", &T::NewLeaseLengthSameAsOld, &T::SetNewLeaseLengthSameAsOld);
        p.Boolean("NoRentIncreasesAtAll", &T::NoRentIncreasesAtAll, &T::SetNoRentIncreasesAtAll);
        p.Boolean("NoRentReviewIncreases", &T::NoRentReviewIncreases, &T::SetNoRentReviewIncreases);
        p.Boolean("DefaultSetting", &T::DefaultSetting, &T::SetDefaultSetting);
        p.Boolean("UseDualRates", &T::UseDualRates, &T::SetUseDualRates);
        p.Double("ERVPercentage", &T::ERVPercentage, &T::SetERVPercentage);
        p.Integer("RentFreePeriodOnReLet", &T::RentFreePeriodOnReLet, &T::SetRentFreePeriodOnReLet);
        p.Boolean("ErrorDCFSensitivityField", &T::ErrorDCFSensitivityField, &T::SetErrorDCFSensitivityField);
        p.Boolean("ErrorTradSensitivityField", &T::ErrorTradSensitivityField,
                  &T::SetErrorTradSensitivityField);
        p.Boolean("VacantAssumedStartToTrackVoidPeriods", &T::VacantAssumedStartToTrackVoidPeriods,
                  &T::SetVacantAssumedStartToTrackVoidPeriods);
      });
  return info;
}

TORUTenancyValuationSettings::TORUTenancyValuationSettings(TORUObject* AParent)
    : TORUBaseValuationSettings(AParent) {
  // The parts are made before ResetValues is called, because that method writes the growth rate
  // through FGrowth.
  FGrowth = new TORUGrowth(this);
  FRentReviewAdjustment = new TORURentReviewAdjustment(this);
  FNewLettingAdjustment = new TORUNewLettingAdjustment(this);
  FFixedUpliftAdjustment = new TORUFixedUpliftAdjustment(this);
  FLeaseEndAdjustment = new TORULeaseEndAdjustment(this);
  FTradOrDCFCalculationType = dcfValueFromYield;
  FDescription = "New Group";
  FERVPercentage = 1;
  // No defaults are linked yet, so this returns at once; the real values arrive with
  // SetDefaultSettings or from loading.
  ResetValues();
}

TORUTenancyValuationSettings::~TORUTenancyValuationSettings() {
  // Each pointer holds the part in use now, whether the constructor made it or ReplacePart put a
  // loaded one in its place. The linked defaults are not freed.
  delete FGrowth;
  delete FRentReviewAdjustment;
  delete FNewLettingAdjustment;
  delete FFixedUpliftAdjustment;
  delete FLeaseEndAdjustment;
}

// Overwrites the set's own figures with the defaults. To link a set whose values must survive,
// such as a loaded one, use SetDefaultSettingsObjectNoResetValues. A null pointer unlinks the
// defaults and leaves the values as they are.
void TORUTenancyValuationSettings::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  ResetValues();
}

// Copies the defaults once; a later change to them does not reach the set until this runs again.
// Values not written here, such as the term and reversion rates, the description and the
// adjustments, stay as they are.
void TORUTenancyValuationSettings::ResetValues() {
  if (!FDefaultSettings) return;
  const TORUDefaultSettings& d = *FDefaultSettings;
  SetLettingVoidInMonths(d.LettingVoids());
  SetHardcoreRate(d.HardcoreRate());
  SetTopsliceRate(d.TopsliceRate());
  SetDiscountRate(d.DiscountRate());
  SetExitCapRate(d.ExitCapRate());
  SetOperateBreakClauses(d.OperateBreakClauses());
  SetRenewLease(d.RenewLeasesOnExpiry());
  SetNewLeaseLength(d.NewLeaseLength());
  SetNewReviewPeriods(d.NewReviewPeriods());
  SetNewLeaseLengthSameAsOld(d.NewLeaseSameAsOld());
  // These two switches have no counterpart read from the defaults, so a reset turns them off.
  SetNoRentIncreasesAtAll(false);
  SetNoRentReviewIncreases(false);
  SetUseDualRates(d.UseDualRates());
  SetRentFreePeriodOnReLet(d.RentFreePeriodOnReLet());
  FGrowth->SetInitialRate(d.InitialGrowth());
}

// Remembers one pair of values, so a second call replaces the first. The list's StoreRates guards
// against that with its own flag.
void TORUTenancyValuationSettings::StoreRates() {
  FStoredHardcoreRate = HardcoreRate();
  FStoredTopsliceRate = TopsliceRate();
}

// Needs an earlier StoreRates: the stored rates start at 0, and without it both rates would become
// 0.
void TORUTenancyValuationSettings::ResetRates() {
  SetHardcoreRate(FStoredHardcoreRate);
  SetTopsliceRate(FStoredTopsliceRate);
}

// The topslice test goes through the getter, so with UseDualRates false a nonzero hardcore rate is
// enough, even if the topslice field itself is 0.
bool TORUTenancyValuationSettings::ValidateTradSettings() const {
  return HardcoreRate() != 0 && TopsliceRate() != 0;
}

bool TORUTenancyValuationSettings::ValidateDCFSettings() const {
  return DiscountRate() != 0 && ExitCapRate() != 0;
}

// One enabled adjustment is enough, even if its formula is empty and it would give 0.
bool TORUTenancyValuationSettings::AdjustmentsAreActive() const {
  return FRentReviewAdjustment->Enabled() || FNewLettingAdjustment->Enabled() ||
         FFixedUpliftAdjustment->Enabled() || FLeaseEndAdjustment->Enabled();
}

double TORUTenancyValuationSettings::GetTradEquivalentYieldStartingGuess() const {
  if (FTraditionalValuationMethod == tvmdTERMANDREVERSION)
    return (FrothRate() + TermRate() + ReversionRate()) / 3;
  return (TopsliceRate() + HardcoreRate()) / 2;
}

// A discount rate of 0.09 and an exit rate of 0.07 give a start of 0.08.
double TORUTenancyValuationSettings::GetDCFdEquivalentYieldStartingGuess() const {
  return (DiscountRate() + ExitCapRate()) / 2;
}

// Must come before the first change, since each change is counted from the values taken here. It
// also clears the error flag left by an earlier run.
void TORUTenancyValuationSettings::PrepareForDCFSensitivity() {
  FSenDiscountRate = DiscountRate();
  FSenExitCapRate = ExitCapRate();
  FSenGrowth = FGrowth->Rate(0);
  FErrorDCFSensitivityField = false;
}

// Adds the increment to the prepared base and not to the current rate, so steps do not pile up:
// from a base of 0.08, increments of 0.005 and then 0.01 give 0.085 and then 0.09. A field changed
// earlier keeps its value when another is changed, which lets two be varied together.
void TORUTenancyValuationSettings::ChangeToDCFSensitivityValue(TDCFSensitivityField AField,
                                                               double AIncrement) {
  switch (AField) {
    case dcf_sen_DiscountRate:
      SetDiscountRate(FSenDiscountRate + AIncrement);
      // A rate of 0 or less is still written, but flagged. The flag stays up through later good
      // steps until the next prepare or an explicit set.
      if (DiscountRate() <= 0) FErrorDCFSensitivityField = true;
      break;
    case dcf_sen_ExitCapRate:
      SetExitCapRate(FSenExitCapRate + AIncrement);
      if (ExitCapRate() <= 0) FErrorDCFSensitivityField = true;
      break;
    case dcf_sen_Growth:
      // Growth may be zero or negative without raising the error flag.
      FGrowth->SetInitialRate(FSenGrowth + AIncrement);
      break;
  }
}

// Puts back all three values, whichever were changed. The error flag is left alone, so it can
// still be read afterwards.
void TORUTenancyValuationSettings::ResetAfterDCFSensitivity() {
  SetDiscountRate(FSenDiscountRate);
  SetExitCapRate(FSenExitCapRate);
  FGrowth->SetInitialRate(FSenGrowth);
}

double TORUTenancyValuationSettings::GetDCFSensitivityFieldValue(TDCFSensitivityField AField) const {
  switch (AField) {
    case dcf_sen_DiscountRate:
      return DiscountRate();
    case dcf_sen_ExitCapRate:
      return ExitCapRate();
    case dcf_sen_Growth:
      return FGrowth->Rate(0);
  }
  return 0;
}

// Takes all five rates, because one change can write several of them and the reset restores the
// whole group.
void TORUTenancyValuationSettings::PrepareForTradSensitivity() {
  FSenHardcoreRate = HardcoreRate();
  FSenTopsliceRate = TopsliceRate();
  FSenFrothRate = FrothRate();
  FSenTermRate = TermRate();
  FSenReversionRate = ReversionRate();
  FErrorTradSensitivityField = false;
}

void TORUTenancyValuationSettings::ChangeToTradSensitivityValue(TTradSensitivityField AField,
                                                                double AIncrement) {
  // Tests the value just computed and not the getter, because TopsliceRate and FrothRate return
  // the hardcore rate while dual rates are off. A base of 0.01 with an increment of -0.02 writes
  // -0.01 and raises the flag.
  auto write = [this, AIncrement](void (TORUTenancyValuationSettings::*setter)(double), double base) {
    const double value = base + AIncrement;
    (this->*setter)(value);
    if (value <= 0) FErrorTradSensitivityField = true;
  };
  using T = TORUTenancyValuationSettings;
  switch (AField) {
    case trad_sen_CapRate:
      // A cap rate step moves the three rates by the same increment, each from its own base, so
      // the gaps between them are kept.
      write(&T::SetHardcoreRate, FSenHardcoreRate);
      write(&T::SetTopsliceRate, FSenTopsliceRate);
      write(&T::SetFrothRate, FSenFrothRate);
      break;
    case trad_sen_HardcoreRate:
      write(&T::SetHardcoreRate, FSenHardcoreRate);
      break;
    case trad_sen_TopsliceRate:
      write(&T::SetTopsliceRate, FSenTopsliceRate);
      break;
    case trad_sen_TermRate:
      write(&T::SetTermRate, FSenTermRate);
      break;
    case trad_sen_ReversionRate:
      write(&T::SetReversionRate, FSenReversionRate);
      break;
    case trad_sen_FrothRate:
      write(&T::SetFrothRate, FSenFrothRate);
      break;
    case trad_sen_AllRates:
      // The method decides which pair moves; the froth rate moves with either. The other pair
      // keeps its present values.
      if (FTraditionalValuationMethod == tvmdTERMANDREVERSION) {
        write(&T::SetTermRate, FSenTermRate);
        write(&T::SetReversionRate, FSenReversionRate);
      } else {
        write(&T::SetHardcoreRate, FSenHardcoreRate);
        write(&T::SetTopsliceRate, FSenTopsliceRate);
      }
      write(&T::SetFrothRate, FSenFrothRate);
      break;
  }
}

void TORUTenancyValuationSettings::ResetAfterTradSensitivity() {
  SetHardcoreRate(FSenHardcoreRate);
  SetTopsliceRate(FSenTopsliceRate);
  SetFrothRate(FSenFrothRate);
  SetTermRate(FSenTermRate);
  SetReversionRate(FSenReversionRate);
}

// Reads the fields directly, so a topslice or froth rate written by a change is seen even while
// UseDualRates is false.
double TORUTenancyValuationSettings::GetTradSensitivityFieldValue(TTradSensitivityField AField) const {
  switch (AField) {
    case trad_sen_CapRate:
    case trad_sen_HardcoreRate:
      return FHardcoreRate;
    case trad_sen_TopsliceRate:
      return FTopsliceRate;
    case trad_sen_TermRate:
      return FTermRate;
    case trad_sen_ReversionRate:
      return FReversionRate;
    case trad_sen_FrothRate:
      return FFrothRate;
    case trad_sen_AllRates:
      // Several rates move together here, so there is no single value to give.
      return 0;
  }
  return 0;
}

// The term and reversion method is tested first, so UseDualRates has a say only under the other
// methods.
TTradSensitivityType TORUTenancyValuationSettings::GetTradSensitivityType() const {
  if (FTraditionalValuationMethod == tvmdTERMANDREVERSION) return tstTermRev;
  return FUseDualRates ? tstHardcore : tstCap;
}

// Hands over the owned parts before those of the base class. The defaults are left out because
// they belong elsewhere.
void TORUTenancyValuationSettings::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FGrowth);
  AList.push_back(FRentReviewAdjustment);
  AList.push_back(FNewLettingAdjustment);
  AList.push_back(FFixedUpliftAdjustment);
  AList.push_back(FLeaseEndAdjustment);
  TORUBaseValuationSettings::GetListOfContainedObjects(AList);
}

namespace {

// The loaded part takes the place (and frees) the one held, with the set as parent.
template <class T>
bool ReplacePart(TORUSaveableObject* AChild, T*& AHeld, TORUObject* AOwner) {
  // A part of another type is refused without being touched, so the caller can try the next slot.
  auto* part = dynamic_cast<T*>(AChild);
  if (!part) return false;
  // Linking the part already held must not free it, or the slot would point at deleted memory.
  if (part != AHeld) {
    delete AHeld;
    AHeld = part;
  }
  part->SetParent(AOwner);
  return true;
}

}  // namespace

// Tries each slot by type until one takes the child. A TORUBreakClauseAdjustment also lands in the
// lease-end slot, as it derives from that class. What none takes goes to the base class.
void TORUTenancyValuationSettings::LinkChild(TORUSaveableObject* AChild) {
  if (ReplacePart(AChild, FGrowth, this)) return;
  if (ReplacePart(AChild, FRentReviewAdjustment, this)) return;
  if (ReplacePart(AChild, FNewLettingAdjustment, this)) return;
  if (ReplacePart(AChild, FLeaseEndAdjustment, this)) return;
  if (ReplacePart(AChild, FFixedUpliftAdjustment, this)) return;
  TORUBaseValuationSettings::LinkChild(AChild);
}

// Runs once the loaded parts are in place, so that the adjustments clean up the formulas they now
// hold.
void TORUTenancyValuationSettings::PostLoadingInitialisation() {
  TORUBaseValuationSettings::PostLoadingInitialisation();
  FRentReviewAdjustment->PostLoadingInitialisation();
  FNewLettingAdjustment->PostLoadingInitialisation();
  FFixedUpliftAdjustment->PostLoadingInitialisation();
  FLeaseEndAdjustment->PostLoadingInitialisation();
}

// ---- the list ---------------------------------------------------------------

ORU_REGISTER_CLASS(TORUTenancyValuationSettingsList);
const TORUClassInfo& TORUTenancyValuationSettingsList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUTenancyValuationSettingsList, TORUBaseValuationSettingsList>(
          "TORUTenancyValuationSettingsList");
  return info;
}

TORUTenancyValuationSettingsList::TORUTenancyValuationSettingsList(TORUObject* AParent)
    : TORUBaseValuationSettingsList(AParent) {
  // A new list is never empty, so GetDefaultTenValSet has a set to give before anything is loaded
  // or added.
  TORUTenancyValuationSettings* standard = AddNewTenValSet();
  standard->SetDefaultSetting(true);
  standard->SetDescription("Standard");
}

TORUTenancyValuationSettingsList::~TORUTenancyValuationSettingsList() {
  // After a merge the sets belong to the receiving list, and freeing them here too would delete
  // them twice.
  if (!MergedIntoOtherList) FreeSetsInList(FSets);
}

void TORUTenancyValuationSettingsList::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  for (auto& e : FSets) e.second->SetDefaultSettings(AValue);
}

// Relinks the sets without ResetValues, so figures the user changed are kept.
void TORUTenancyValuationSettingsList::SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  for (auto& e : FSets) e.second->SetDefaultSettingsObjectNoResetValues(AValue);
}

// The new set takes the list's defaults at once, if any are linked. Its key is left empty, which
// does no harm to lookups because they ask the set for its ORUID.
TORUTenancyValuationSettings* TORUTenancyValuationSettingsList::AddNewTenValSet() {
  auto* set = new TORUTenancyValuationSettings(this);
  set->SetDefaultSettings(FDefaultSettings);
  FSets.emplace_back(std::string(), set);
  return set;
}

// Takes ownership of the set. Its values are kept, as it comes from loading or a merge with
// figures of its own. Nothing here checks for a set already present.
void TORUTenancyValuationSettingsList::AddTenValSet(TORUTenancyValuationSettings* ASet) {
  FSets.emplace_back(ASet->ORUID(), ASet);
  ASet->SetParent(this);
  ASet->SetDefaultSettingsObjectNoResetValues(FDefaultSettings);
}

// A set that is not in this list is neither removed nor freed. Otherwise the entry goes before the
// object, so the list does not hold a freed pointer, and later sets move down one position.
void TORUTenancyValuationSettingsList::DeleteTenValSet(TORUTenancyValuationSettings* ASet) {
  const int index = IndexOfTenValSet(ASet);
  if (index < 0) return;
  FSets.erase(FSets.begin() + index);
  delete ASet;
}

TORUTenancyValuationSettings* TORUTenancyValuationSettingsList::GetTenValSet(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfTenValSets()) return nullptr;
  return FSets[static_cast<size_t>(AIndex)].second;
}

// An unknown ID gives the default set and not null, so a caller that must know whether the ID
// exists has to compare the result's ORUID.
TORUTenancyValuationSettings* TORUTenancyValuationSettingsList::GetTenValSet(const std::string& AID) const {
  for (const auto& e : FSets)
    if (e.second->ORUID() == AID) return e.second;
  return GetDefaultTenValSet();
}

// Searches from the end, so if several sets are flagged the last one wins. With none flagged the
// first set serves, and an empty list gives null.
TORUTenancyValuationSettings* TORUTenancyValuationSettingsList::GetDefaultTenValSet() const {
  for (auto it = FSets.rbegin(); it != FSets.rend(); ++it)
    if (it->second->DefaultSetting()) return it->second;
  return FSets.empty() ? nullptr : FSets.front().second;
}

// Needs an exact match, gives the first of several sets with the same description, and null when
// there is none.
TORUTenancyValuationSettings* TORUTenancyValuationSettingsList::GetTenValSetByName(
    const std::string& AName) const {
  for (const auto& e : FSets)
    if (e.second->Description() == AName) return e.second;
  return nullptr;
}

int TORUTenancyValuationSettingsList::IndexOfTenValSet(const TORUTenancyValuationSettings* ASet) const {
  for (size_t i = 0; i < FSets.size(); ++i)
    if (FSets[i].second == ASet) return static_cast<int>(i);
  return -1;
}

// Clears the flags first and raises one after, so one set ends up flagged even if it already was.
// ASet must not be null.
void TORUTenancyValuationSettingsList::SetDefault(TORUTenancyValuationSettings* ASet) {
  for (auto& e : FSets) e.second->SetDefaultSetting(false);
  ASet->SetDefaultSetting(true);
}

// The strings carry the set pointers, which stay owned by this list and must not be used after a
// set is deleted.
void TORUTenancyValuationSettingsList::FillListOfTenValSets(TStringList& AStrings) const {
  AStrings.Clear();
  for (const auto& e : FSets) AStrings.AddObject(e.second->Description(), e.second);
}

void TORUTenancyValuationSettingsList::FillListOfTenValSetsForEstate(const TORUTenValSetFollowers* AEstate,
                                                                     TStringList& AList,
                                                                     bool AIncludeUnfollowed) const {
  AList.Clear();
  TStringList byID;
  // Several units can follow one set; sorting with dupIgnore keeps one entry for each ID. This
  // order is only for removing repeats, and the output is sorted afresh below.
  byID.SetSorted(true);
  byID.SetDuplicates(TDuplicates::dupIgnore);
  AEstate->ForEachTenValSetFollowed(
      true,
      [&byID](const std::string& AID, TORUTenancyValuationSettings* ASet) { byID.AddObject(AID, ASet); });
  if (AIncludeUnfollowed) {
    // The list sits in the file's settings manager, whose parent is the portfolio manager.
    const auto* file = Parent() ? dynamic_cast<const TORUTenValSetFollowers*>(Parent()->Parent()) : nullptr;
    // AList has been cleared by now, so a caller that catches this is left with an empty list.
    if (!file) throw Exception("TenancyValuationSettingsList has no Parent");
    std::unordered_set<const TORUTenancyValuationSettings*> followed;
    if (!FSets.empty())
      file->ForEachTenValSetFollowed(
          false,
          [&followed](const std::string&, TORUTenancyValuationSettings* ASet) { followed.insert(ASet); });
    for (const auto& e : FSets) {
      // Compares by pointer against the whole file, so a set followed only by units outside this
      // estate is not listed as unfollowed.
      if (!followed.contains(e.second)) byID.AddObject(e.second->ORUID(), e.second);
    }
  }
  AList.SetSorted(true);
  for (int i = 0; i < byID.Count(); ++i) {
    auto* set = static_cast<TORUTenancyValuationSettings*>(byID.Objects(i));
    std::string key = std::to_string(IndexOfTenValSet(set));
    // Pads the position to five digits so that text order matches number order: 2 and 10 become
    // 00002 and 00010, whereas unpadded 10 would sort before 2.
    if (key.size() < 5) key.insert(0, 5 - key.size(), '0');
    AList.AddObject(key, set);
  }
}

bool TORUTenancyValuationSettingsList::RevenueAdjustmentsEnabledForAnyTenValSet() const {
  for (const auto& e : FSets)
    if (e.second->AdjustmentsAreActive()) return true;
  return false;
}

// A repeated call before the reset does nothing; otherwise it would save trial rates over the
// user's own.
void TORUTenancyValuationSettingsList::StoreRates() {
  if (FRatesStored) return;
  for (auto& e : FSets) e.second->StoreRates();
  FRatesStored = true;
}

// Does nothing without a matching store, so it can be called at the end of a run whether or not
// rates were changed.
void TORUTenancyValuationSettingsList::ResetRatesIfStorred() {
  if (!FRatesStored) return;
  for (auto& e : FSets) e.second->ResetRates();
  FRatesStored = false;
}

// Writes trial rates over the user's. Call StoreRates first if they are to come back; it covers
// the same two rates.
void TORUTenancyValuationSettingsList::SetAllRates(double ARate) {
  for (auto& e : FSets) {
    e.second->SetHardcoreRate(ARate);
    e.second->SetTopsliceRate(ARate);
  }
}

void TORUTenancyValuationSettingsList::MergeTenValSets(TORUTenancyValuationSettingsList* AOther) {
  // Raised so that the other list's destructor leaves the sets alone; that list still holds their
  // pointers.
  AOther->MergedIntoOtherList = true;
  for (auto& e : AOther->FSets) {
    // The incoming sets lose their default flag, so this list's own default stays in force.
    e.second->SetDefaultSetting(false);
    AddTenValSet(e.second);
  }
}

void TORUTenancyValuationSettingsList::LinkChild(TORUSaveableObject* AChild) {
  if (auto* set = dynamic_cast<TORUTenancyValuationSettings*>(AChild)) {
    AddTenValSet(set);
    return;
  }
  TORUBaseValuationSettingsList::LinkChild(AChild);
}

void TORUTenancyValuationSettingsList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  for (auto& e : FSets) AList.push_back(e.second);
  TORUBaseValuationSettingsList::GetListOfContainedObjects(AList);
}

// Frees the sets held so far, such as the constructor's Standard, before the loaded ones are
// taken, so they do not stay beside them.
void TORUTenancyValuationSettingsList::SetChildren(const TORULoadedObjectList& AList) {
  FreeSetsInList(FSets);
  TORUBaseValuationSettingsList::SetChildren(AList);
}

void TORUTenancyValuationSettingsList::PostLoadingInitialisation() {
  for (auto& e : FSets) e.second->PostLoadingInitialisation();
}
