/*
 * Models one property: its address, its earlier valuations, its units, costs and loans, and the
 * figures worked out from them. A valuation is bracketed by BeginValuation and EndValuation. The
 * first gives each unit its own copy of every cost applied per unit, and the second takes the
 * copies off again and keeps those the next run can use unchanged. Both go through
 * TUnitCopiesRemoval, and FUnitCopies carries the copies from one to the other. The statistics
 * walk the units afresh at each call and store nothing.
 */
#include "model/holdings/ORUEstate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "model/costs/ORUAdvancedCost.h"
#include "model/eval/ORUSampleData.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUPrefetch.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {
double Day(TDateTime d) { return std::trunc(d); }

// Sets a published property of a class this layer knows only by name; a
// property the class lacks is left alone.
void SetProperty(TORUObject& AObject, const char* AName, const TORUPropValue& AValue) {
  // Since an unknown name passes silently, a misspelt property name at a call shows only as a
  // value that was not set.
  if (const TORUPropInfo* prop = AObject.ClassInfo().FindProperty(AName)) prop->Set(AObject, AValue);
}
}  // namespace

// ---- TORUAddress ---------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUAddress);
// The table is built once, at the first call. The strings are the names FindProperty looks up, so
// renaming one makes it a different property even when the member stays the same.
const TORUClassInfo& TORUAddress::StaticClassInfo() {
  using C = TORUAddress;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUSaveableObject>("TORUAddress", [](TORUPropertyTable<C>& p) {
        p.String("SecondaryAddressableObject", &C::SecondaryAddressableObject);
        p.String("PrimaryAddressableObject", &C::PrimaryAddressableObject);
        p.String("Street", &C::Street);
        p.String("Locality", &C::Locality);
        p.String("Town", &C::Town);
        p.String("AdministrativeArea", &C::AdministrativeArea);
        p.String("PostalCounty", &C::PostalCounty);
        p.String("PostCode", &C::PostCode);
        p.String("Country", &C::Country);
      });
  return info;
}

TORUAddress::TORUAddress(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

// The order here is the order of the lines in GetAsStrings and of the parts in
// TORUEstate::GetAbbreviatedAddress. The pointers lead into this address and are good only while
// it lives.
std::vector<const std::string*> TORUAddress::Fields() const {
  return {&SecondaryAddressableObject,
          &PrimaryAddressableObject,
          &Street,
          &Locality,
          &Town,
          &AdministrativeArea,
          &PostalCounty,
          &PostCode,
          &Country};
}

void TORUAddress::GetAsStrings(TStringList& AList) const {
  AList.Clear();
  for (const std::string* field : Fields()) {
    // Trimming only decides whether the line is left out; a line that stays is added with its
    // spaces as entered.
    if (!Trim(*field).empty()) AList.Add(*field);
  }
}

// Goes through GetAsStrings so that both agree on what counts as filled in: an address holding
// nothing but spaces is not populated.
bool TORUAddress::IsPopulated() const {
  TStringList lines;
  GetAsStrings(lines);
  return lines.Count() > 0;
}

// ---- previous valuations ------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUPreviousValuationEntry);
const TORUClassInfo& TORUPreviousValuationEntry::StaticClassInfo() {
  using C = TORUPreviousValuationEntry;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUSaveableObject>("TORUPreviousValuationEntry", [](TORUPropertyTable<C>& p) {
        p.Double("GrossValue", &C::GrossValue);
        p.Double("NetValue", &C::NetValue);
        p.Date("ValuationDate", &C::ValuationDate);
        p.String("Notes", &C::Notes);
      });
  return info;
}

TORUPreviousValuationEntry::TORUPreviousValuationEntry(TORUSaveableObject* AParent)
    : TORUSaveableObject(AParent) {}

ORU_REGISTER_CLASS(TORUPreviousValuations);
const TORUClassInfo& TORUPreviousValuations::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUPreviousValuations, TORUSaveableObject>("TORUPreviousValuations");
  return info;
}

TORUPreviousValuations::TORUPreviousValuations(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}
TORUPreviousValuations::~TORUPreviousValuations() = default;

// The list owns the new entry. The pointer returned stays good while other entries come and go,
// because the vector moves only the owning pointers, and ends when this entry is deleted.
TORUPreviousValuationEntry* TORUPreviousValuations::AddPreviousValuation() {
  FEntries.push_back(std::make_unique<TORUPreviousValuationEntry>(this));
  return FEntries.back().get();
}

bool TORUPreviousValuations::DeletePreviousValuation(int AIndex) {
  if (AIndex < 0 || AIndex >= NumberOfPreviousValuations()) return false;
  // Erasing frees the entry and moves every later one down a place, so indexes read before the
  // call no longer match.
  FEntries.erase(FEntries.begin() + AIndex);
  return true;
}

// Finds the entry's place and leaves the freeing to the overload by index. After true the caller's
// pointer is dead; null or an entry of another list gives false and changes nothing.
bool TORUPreviousValuations::DeletePreviousValuation(TORUPreviousValuationEntry* AEntry) {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].get() == AEntry) return DeletePreviousValuation(static_cast<int>(i));
  }
  return false;
}

void TORUPreviousValuations::ClearList() { FEntries.clear(); }

TORUPreviousValuationEntry* TORUPreviousValuations::PreviousValuation(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfPreviousValuations()) return nullptr;
  return FEntries[static_cast<size_t>(AIndex)].get();
}

TORUPreviousValuationEntry* TORUPreviousValuations::GetMostRecentPreviousValuation() const {
  TORUPreviousValuationEntry* best = nullptr;
  for (const auto& e : FEntries) {
    // The entries are in the order added, not by date, so all are looked at. With >= the later
    // added of two entries with the same date wins.
    if (!best || e->ValuationDate >= best->ValuationDate) best = e.get();
  }
  return best;
}

// Compares date and time, unlike GetPreviousValuationForDate, which compares days: an entry
// stamped 10:00 counts as before 15:00 of the same day. An entry at exactly ADate is left out, and
// null means none is earlier.
TORUPreviousValuationEntry* TORUPreviousValuations::GetPreviousValuationBeforeDate(TDateTime ADate) const {
  TORUPreviousValuationEntry* best = nullptr;
  for (const auto& e : FEntries) {
    if (e->ValuationDate < ADate && (!best || e->ValuationDate >= best->ValuationDate)) best = e.get();
  }
  return best;
}

// The first entry added for the day wins, whereas the two searches above prefer the last added
// among equal dates.
TORUPreviousValuationEntry* TORUPreviousValuations::GetPreviousValuationForDate(TDateTime ADate) const {
  for (const auto& e : FEntries) {
    if (Day(e->ValuationDate) == Day(ADate)) return e.get();
  }
  return nullptr;
}

// Takes ownership of a linked entry. One already in the list must be passed over, since a second
// unique_ptr to it would free it twice; an object of another class is ignored and stays the
// caller's.
void TORUPreviousValuations::LinkChild(TORUSaveableObject* AChild) {
  auto* entry = dynamic_cast<TORUPreviousValuationEntry*>(AChild);
  if (!entry) return;
  for (const auto& e : FEntries) {
    if (e.get() == entry) return;
  }
  FEntries.emplace_back(entry);
}

void TORUPreviousValuations::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  for (const auto& e : FEntries) AList.push_back(e.get());
}

// ---- TORUEstate --------------------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUEstate);
const TORUClassInfo& TORUEstate::StaticClassInfo() {
  using C = TORUEstate;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUHoldingObject>("TORUEstate", [](TORUPropertyTable<C>& p) {
        p.String("TownName", &C::TownName);
        p.String("EstateName", &C::EstateName);
        p.Boolean("Archived", &C::Archived);
        p.Date("ArchivedDate", &C::ArchivedDate);
        p.String("PortfolioNames", &C::PortfolioNames);
        p.String("CommaSeperatedPortfolioNames", &C::CommaSeperatedPortfolioNames);
        p.String("ImperialOrMetric", &C::ImperialOrMetric);
        p.Boolean("SellPropertyEarly", &C::SellPropertyEarly);
        p.Double("PercentageOwned", &C::PercentageOwned);
        p.String("PrimaryUse", &C::PrimaryUse);
        p.String("Region", &C::Region);
        p.String("RepayFromSaleLoanID", &C::RepayFromSaleLoanID);
        p.String("PropertyReference", &C::PropertyReference);
        p.String("ReportGroup", &C::ReportGroup);
        p.String("AnalysisGroup1", &C::AnalysisGroup1);
        p.String("AnalysisGroup2", &C::AnalysisGroup2);
        p.String("AnalysisGroup3", &C::AnalysisGroup3);
        p.String("AnalysisGroup4", &C::AnalysisGroup4);
        p.String("Tags", &C::Tags);
        p.String("SurveyorName", &C::SurveyorName);
      });
  return info;
}

// The copies of the last BeginValuation, by cost in the order made and by
// unit in the estate's order. While Kept, the copies are off the units and
// owned here (a null copy was lost); before, the units own them.
struct TORUEstate::TUnitCopies {
  // One cost's copies from a run, with the copier that tells the next run whether they would come
  // out the same.
  struct TCost {
    const TORUAdvancedCost* Cost = nullptr;  // compared only
    // The cost as the copies were made from it, or as it stood at the end of a run that kept them.
    std::unique_ptr<TORURepeatedCopy> Copier;
    // One slot for each of Units, in the same order, so the index of a unit is also the index of
    // its copy. A slot stays null when no copy could be made, to keep the later ones in step.
    std::vector<TORUAdvancedCost*> Copies;
  };
  std::vector<const TORUTenancy*> Units;  // compared only
  std::vector<TCost> Costs;
  // Says who frees the copies, and so has to change together with their being on or off the units.
  bool Kept = false;

  TUnitCopies() = default;
  TUnitCopies(const TUnitCopies&) = delete;
  TUnitCopies& operator=(const TUnitCopies&) = delete;
  // While the units own the copies, deleting them here would free them twice. Null slots do no
  // harm to delete.
  ~TUnitCopies() {
    if (!Kept) return;
    for (TCost& cost : Costs)
      for (TORUAdvancedCost* copy : cost.Copies) delete copy;
  }
};

// Without a parent there is no way up to the settings manager, so the estate's own settings set
// then waits for PostLoadingInitialisation.
TORUEstate::TORUEstate(TORUObject* AParent) : TORUHoldingObject(AParent) {
  FAddress = new TORUAddress(this);
  FPreviousValuations = new TORUPreviousValuations(this);
  // A date this far off keeps SoldBeforeTheEnd false until a real sale date is entered, even when
  // SellPropertyEarly is set.
  SetSaleDate(EncodeDate(9999, 9, 9));
  if (Parent()) EnsureOwnValSet();
}

TORUEstate::~TORUEstate() {
  delete FAddress;
  delete FPreviousValuations;
}

// The previous valuations carry the estate's id as their parent id and must change with it.
void TORUEstate::SetORUID(const std::string& AValue) {
  TORUHoldingObject::SetORUID(AValue);
  if (FPreviousValuations) FPreviousValuations->SetParentID(AValue);
}

// ---- settings set ------------------------------------------------------------------------------------
void TORUEstate::EnsureOwnValSet() {
  // Finds the settings set kept under this estate's ORUID, or adds one and marks it with that id,
  // so repeated calls settle on the same set. Nothing happens while no settings manager can be
  // reached.
  TORUValuationSettingsManager* manager = ValuationSettingsManager();
  TORUHOValuationSettingsList* sets = manager ? manager->HoldingObjectValuationSettingsList() : nullptr;
  if (!sets) return;
  FOwnValSet = sets->GetHOValSetForEstate(ORUID());
  if (!FOwnValSet) {
    FOwnValSet = sets->AddNewHOValSet();
    FOwnValSet->SetCorrespondingEstateID(ORUID());
  }
  // The set exists either way, but the estate's settings id is moved to it only while individual
  // sets are in use. The id is written before the lookup.
  if (UseIndividualHOValSets()) {
    SetHOValuationSettingsID(FOwnValSet->ORUID());
    LookUpHoldingObjectValSets();
  }
}

void TORUEstate::UseOwnValSet() { EnsureOwnValSet(); }

void TORUEstate::UseDefaultValSet() {
  SetHOValuationSettingsID("");
  LookUpHoldingObjectValSets();
}

// ---- children ----------------------------------------------------------------------------------------
int TORUEstate::IndexAfterLastTenancyKind() const {
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    if (ORUIsTenancyKind(Child(i))) return i + 1;
  }
  return 0;
}

// Makes the unit but leaves adding it to the caller. The number is the count plus one, not the
// highest in use: after Unit 1 of three is deleted, the next one is named Unit 3 again.
TORUTenancy* TORUEstate::NewBlankTenancy() {
  const int before = GetNumberOfTenancies();
  auto* tenancy = new TORUTenancy(this);
  tenancy->UnitAddressName = "Unit " + IntToStr(before + 1);
  return tenancy;
}

TORUTenancy* TORUEstate::AddBlankTenancy() {
  TORUTenancy* tenancy = NewBlankTenancy();
  AddChildlessUnit(tenancy, IndexAfterLastTenancyKind());
  return tenancy;
}

TORUTenancy* TORUEstate::InsertBlankTenancy(int AIndex) {
  TORUTenancy* tenancy = NewBlankTenancy();
  AddChildlessUnit(tenancy, AIndex);
  return tenancy;
}

// Answers null, with nothing added, when the estate already is leasehold or the class is not
// registered or cannot be created. The class is reached through the registry by name, and the new
// object must be a kind of TORUTenancy.
TORUTenancy* TORUEstate::AddGroundRent() {
  if (IsLeasehold()) return nullptr;
  const TORUClassInfo* info = FindRegisteredORUClass("TORUGroundRent");
  if (!info || !info->CanCreate()) return nullptr;
  auto* groundRent = dynamic_cast<TORUTenancy*>(info->CreateInstance());
  if (!groundRent) return nullptr;
  groundRent->SetParent(this);
  AddChildNotUsingShortName(groundRent, IndexAfterLastTenancyKind());
  // Runs after the ground rent has joined the children, and points every tenancy object of the
  // estate at it by id.
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* t = dynamic_cast<TORUTenancy*>(Child(i))) t->GroundRentID = groundRent->ORUID();
  }
  return groundRent;
}

// Zero stands for no head lease, so callers must tell it apart from a date.
TDateTime TORUEstate::HeadLeaseExpiryDate() const {
  TORUTenancy* headLease = GetHeadLease();
  return headLease ? headLease->LeaseEnd() : 0;
}

// Removes ground rents as well as units. The walk goes backwards because each removal shifts the
// children behind it; going forwards would step over the next one.
void TORUEstate::ClearTenancies() {
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    if (ORUIsTenancyKind(Child(i))) DestroyChild(i, false);
  }
}

void TORUEstate::ClearTenanciesAndKeepHeadLease() {
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    // The narrower test passes over ground rents, which is what leaves the head lease in place.
    if (ORUIsTenancy(Child(i))) DestroyChild(i, false);
  }
}

// Leaves only ATenancy included. A ground rent is a TORUTenancy too and is switched off with the
// rest, and null switches off all of them.
void TORUEstate::SetSingleTenancyToValue(TORUTenancy* ATenancy) {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* t = dynamic_cast<TORUTenancy*>(Child(i))) t->SetIncludeInValuation(t == ATenancy);
  }
}

void TORUEstate::SetAllTenanciesToFollowValuationSetting(TORUTenancyValuationSettings* ASet) {
  if (!ASet) return;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // The cast alone would let a ground rent through; the second test limits the change to units.
    if (auto* t = dynamic_cast<TORUTenancy*>(Child(i)); t && ORUIsTenancy(t))
      t->SetTenancyValuationSettingsID(ASet->ORUID());
  }
}

void TORUEstate::GetListOfTenancyIDs(TStringList& AList) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (ORUIsTenancy(Child(i))) AList.Add(Child(i)->ORUID());
  }
}

TORUTenancy* TORUEstate::GetTenancyByORUID(const std::string& AID) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (ORUIsTenancy(Child(i)) && Child(i)->ORUID() == AID) return static_cast<TORUTenancy*>(Child(i));
  }
  return nullptr;
}

TORUPortfolioManager* TORUEstate::GetPortfolioManager() const {
  for (TORUObject* o = Parent(); o; o = o->Parent()) {
    if (auto* manager = dynamic_cast<TORUPortfolioManager*>(o)) return manager;
  }
  return nullptr;
}

// One included unit is enough. A ground rent, cost or loan by itself does not make the estate
// count.
bool TORUEstate::IncludedInValuation() const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (ORUIsTenancy(Child(i)) && static_cast<TORUTenancy*>(Child(i))->IncludeInValuation()) return true;
  }
  return false;
}

// ---- names -----------------------------------------------------------------------------------------------
std::string TORUEstate::ShortName() const {
  std::string name = EstateName;
  if (name.empty()) name = FAddress->Town + ": " + FAddress->Street;
  // With no estate name and an empty address the text is just \": \", two characters, and falls
  // under this limit. So does a name of one or two characters, which is then replaced as well.
  if (name.size() < 3) {
    const int units = GetNumberOfTenancies();
    name = "New Property - " + IntToStr(units) + (units == 1 ? " unit" : " units");
  }
  if (SellPropertyEarly) {
    // A price of 2,500,000 is shown as 2.5 with M. Exactly 1,000,000 is not above the limit and is
    // still shown in thousands.
    const std::string price = SalePrice > 1000000
                                  ? FloatToStrF(SalePrice / 1000000, TFloatFormat::ffCurrency, 15, 1) + "M"
                                  : FloatToStrF(SalePrice / 1000, TFloatFormat::ffCurrency, 15, 1) + "K";
    name += "  (Early sale: " + FormatDateTime("mmm-yy", SaleDate()) + " @ " + price + ")";
  }
  if (!PropertyReference.empty()) name = PropertyReference + " " + name;
  return name;
}

std::string TORUEstate::GetAbbreviatedAddress() const {
  std::string text;
  for (const std::string* field : FAddress->Fields()) {
    if (!field->empty()) text += *field + ", ";
  }
  // Each part brought its own comma and space, so the last pair is cut off; the test keeps the
  // size from going below zero when no part was filled.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

// ---- statistics -------------------------------------------------------------------------------------------
TDateTime TORUEstate::GlobalValuationDate() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  return global ? global->ValuationDate() : 0;
}

double TORUEstate::TotalCurrentGrossRentPA() {
  double total = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    if (!t->CurrentlyVacant()) total += t->CurrentRentPA().ToDouble();
  }
  return total;
}

// Divides the summed rent by the summed area, so large units weigh more: 1,000 on 50 and 3,000 on
// 300 give 4,000 / 350, about 11.43, not the 15 that averaging 20 and 10 would give. No area gives
// 0.
double TORUEstate::AverageRentPassingPSU() {
  double rent = 0, area = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    rent += GetTenancy(i)->CurrentRentPA().ToDouble();
    area += GetTenancy(i)->AccommodationTotalArea();
  }
  return area > 0 ? rent / area : 0;
}

double TORUEstate::AverageERVPSU() {
  double erv = 0, area = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    erv += GetTenancy(i)->ERV()->Amount().ToDouble();
    area += GetTenancy(i)->AccommodationTotalArea();
  }
  return area > 0 ? erv / area : 0;
}

double TORUEstate::OverrentedAmount() {
  double total = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    // Only units let above their ERV add to the sum; one let below it does not offset them.
    if (t->IsOverrented()) total += t->CurrentRentPA().ToDouble() - t->ERV()->Amount().ToDouble();
  }
  return total;
}

// Answers a fraction: 10,000 over on a total rent of 40,000 gives 0.25. A total of zero gives 0
// instead of a division by zero.
double TORUEstate::OverrentedAmountPercentage() {
  const double total = TotalCurrentGrossRentPA();
  return total > 0 ? OverrentedAmount() / total : 0;
}

// Also a fraction from the ERV of the vacant units over that of the whole estate, 0 when there is
// no ERV to divide by.
double TORUEstate::PercentageOfERVCurrentlyVoidOrVacant() {
  const double total = GetTotalERV().ToDouble();
  if (!(total > 0)) return 0;
  double vacant = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    if (GetTenancy(i)->CurrentlyVacant()) vacant += GetTenancy(i)->ERV()->Amount().ToDouble();
  }
  return vacant / total;
}

double TORUEstate::GetTotalOfIncomeSubjectToBreak() {
  const TDateTime valuationDate = GlobalValuationDate();
  double total = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    // A unit with a coming break counts with its whole current rent, however far off the break is.
    if (t->EventList()->GetNextBreakOption(valuationDate)) total += t->CurrentRentPA().ToDouble();
  }
  return total;
}

double TORUEstate::GetProportionOfIncomeSubjectToBreak() {
  const double total = GetTotalContractedRentForDate(GlobalValuationDate()).ToDouble();
  return total > 0 ? GetTotalOfIncomeSubjectToBreak() / total : 0;
}

// Weights each let unit's remaining days by its rent and turns the mean into years. Rent 10,000
// with 10 years left and 30,000 with 5 years left give (10 x 10,000 + 5 x 30,000) / 40,000 = 6.25.
double TORUEstate::AverageWeightedRemainingLeaseLength() {
  const double total = TotalCurrentGrossRentPA();
  if (total == 0) return 0;
  const TDateTime valuationDate = GlobalValuationDate();
  double sum = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    if (!t->CurrentlyVacant()) sum += (t->LeaseEnd() - valuationDate) * t->CurrentRentPA().ToDouble();
  }
  return sum / total / 365.25;
}

double TORUEstate::AverageWeightedRemainingLeaseLengthIncludingBreaks() {
  const double total = TotalCurrentGrossRentPA();
  if (total == 0) return 0;
  const TDateTime valuationDate = GlobalValuationDate();
  double sum = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = GetTenancy(i);
    if (t->CurrentlyVacant()) continue;
    TORUEvent* option = t->EventList()->GetFirstUncompletedBreakOption();
    // A unit's term ends at its first uncompleted break option, or at the lease end when it has
    // none.
    const TDateTime date = option ? option->EventDate() : t->LeaseEnd();
    // A term already over adds no time, but its rent is still in the divisor: two equal rents, one
    // over and one with four years left, average two years.
    if (date <= valuationDate) continue;
    sum += (date - valuationDate) * t->CurrentRentPA().ToDouble();
  }
  return sum / total / 365.25;
}

// Adds to the two counters without clearing them. The caller sets them to zero first, or lets them
// run on over several estates.
void TORUEstate::GetNumberOfCurrentlyVacantAndLetUnits(int& AVacant, int& ALet) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (!ORUIsTenancy(Child(i))) continue;
    if (static_cast<TORUTenancy*>(Child(i))->CurrentlyVacant()) {
      ++AVacant;
    } else {
      ++ALet;
    }
  }
}

double TORUEstate::GetGroundRentPaymentsForTenancyForDate(TORUTenancy* ATenancy, TDateTime ADate) const {
  // The payment is asked through the ground rent source interface. An estate without a ground rent
  // gives null here, as does one that is no such source, and the answer is then 0.
  auto* source = dynamic_cast<TORUGroundRentSource*>(GetFirstGroundRent());
  return source ? source->GetGroundRentForDateForTenancy(ATenancy, ADate) : 0;
}

double TORUEstate::SalePriceNet() {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  // SaleCosts is a fraction of the price: 1,000,000 at 0.02 leaves 980,000. With no settings set
  // nothing is taken off.
  return SalePrice * (1 - (sets ? sets->SaleCosts() : 0));
}

double TORUEstate::GetResidualValueWithPurchaseCostsForDateForRate(TDateTime ADate, double ARate) {
  double total = 0;
  for (int i = 0; i < GetNumberOfTenancies(); ++i)
    total += GetTenancy(i)->GetTradValueForDateForRate(ADate, ARate);
  // The purchase costs come off the sum of the units' values in one step, not unit by unit.
  return ReduceByPurchaseCosts(total, false);
}

double TORUEstate::GetExitValueForDateForYield(TDateTime ADate, double AYield, bool ASimpleYield) {
  // Written as a negated test so that a yield that is not a number is refused along with zero and
  // negative ones, before the division.
  if (!(AYield > 0)) throw Exception("Cannot calculate Sale Price without a yield");
  if (ASimpleYield) return GetRentAtDate(ADate) / AYield;
  return GetResidualValueWithPurchaseCostsForDateForRate(ADate, AYield);
}

// ---- demonstration data -------------------------------------------------------------------------------------
void TORUEstate::CreateRandomTenancies(int AHowMany, bool ANoHeadLease) {
  Randomize();
  const TDateTime now = Now();
  int howMany = AHowMany == 0 ? Random(20) + 6 : AHowMany;

  // At most one ground rent is added, in about one case out of three, and none when the estate has
  // one already or the caller rules it out.
  if (!IsLeasehold() && !ANoHeadLease && Random(3) == 2) {
    if (TORUTenancy* groundRent = AddGroundRent()) {
      SetProperty(*groundRent, "ReviewFormula", std::string("0.1 * R"));
      groundRent->SetLeaseStart(now - 3652.5 - Random(10) * 365.25);
      groundRent->SetLeaseLengthInYears(60);
      groundRent->SetReviewPatternInYears(2);
      groundRent->PrepareForValuation();
      TORUEvent* review = groundRent->EventList()->GetFirstUncompletedActualReview();
      if (review && review->EventDate() > GlobalValuationDate())
        groundRent->SetNextReview(review->EventDate());
    }
  }

  for (int n = 1; n <= howMany + 1; ++n) {
    TORUTenancy* t = AddBlankTenancy();
    const Currency rent = Currency::FromInt(Random(100) * 500 + 500);
    t->SetCurrentRentPA(rent);
    t->SetLeaseStart(now - 3650 + Random(3650));
    // One draw settles two exclusive cases: 5 makes the unit vacant with a lease starting within
    // the next two years, and 4 puts its ERV below the rent further down.
    const int k = Random(10);
    if (k == 5) {
      t->SetCurrentlyVacant(true);
      t->SetLeaseStart(now + Random(730));
    }
    // Gives leases of 10 to 39 years. The shortest still leaves room for the break dates below,
    // which keep a year clear of both ends.
    t->SetLeaseLengthInMonths(Random(30) * 12 + 120);
    t->SetReviewPatternInMonths(Random(8) * 12 + 24);
    if (Random(5) == 3) {
      const double from = Day(t->LeaseStart() + 365);
      const double to = Day(t->LeaseEnd() - 365);
      // The added 1 lets the last permitted day be drawn too.
      const TDateTime breakDate = from + Random(static_cast<int>(to - from) + 1);
      if (breakDate > now) t->EventList()->AddNewBreakClause(breakDate, true);
    }
    if (Random(5) == 4) {
      t->ImmediateRentStart = false;
      t->SetRentStart(IncValuationPeriods(Random(4) + 1, vpYEARLY, t->LeaseStart()));
    }
    const double change = Random(40) / 100.0;
    // With a rent of 10,000 and a change of 0.25 the ERV is 12,500, or 7,500 in the over-rented
    // case.
    const double erv = k == 4 ? rent.ToDouble() * (1 - change) : rent.ToDouble() * (1 + change);
    t->ERV()->SetAmountUnweighted(Currency(erv));
    t->UnitAddressName = "Unit " + IntToStr(n);
    t->TenantName = RandomTenantName();
    const int c = Random(3);
    t->CovenantStrengthWeight = c + 2;
    t->CovenantStrengthDescription = c == 0 ? "Tertiary" : c == 1 ? "Secondary" : "Prime";
    t->PrepareForValuation();
    // Compared only after the preparation. A delayed rent start that would fall on or after the
    // next review is given up in favour of an immediate one.
    if (Day(t->RentStart()) >= Day(t->NextReview())) t->ImmediateRentStart = true;
    TORUAccommodationList* accommodation = t->AccomList();
    accommodation->SetAccommodationType(accZoned);
    // At least 10, so the ERV can be divided by it; the rate passed on makes area times rate come
    // back to the unit's ERV.
    const double area = Random(1000) + 10;
    TORUZonedAccommodation* zone =
        accommodation->AddGFAccommodation(area, t->ERV()->AmountUnweighted().ToDouble() / area);
    zone->SetAccUnitName("Overall");
  }

  if (howMany > 9) {
    if (TORUObject* cost = AddAdvancedCost()) {
      // The same amount is set as a number and as the formula's text, so that the two agree.
      const int amount = Random(5000) + 1000;
      SetProperty(*cost, "InputAmount", static_cast<double>(amount));
      SetProperty(*cost, "Formula", IntToStr(amount));
      SetProperty(*cost, "CostStartDate", now + 365);
      SetProperty(*cost, "Continuous", false);
      SetProperty(*cost, "NumberOfPayments", static_cast<int32_t>(Random(10) + 1));
    }
  }
  if (howMany > 12) {
    if (TORUObject* loan = AddALoan()) {
      SetProperty(*loan, "RePayOverHoldPeriod", true);
      // Between 0.03 and 0.10 as a fraction, that is 3 to 10 percent.
      SetProperty(*loan, "AnnualInterestRate", (Random(8) + 3) / 100.0);
      SetProperty(*loan, "Principal", static_cast<double>(Random(50000) + howMany * 5000));
    }
  }
}

// ---- overrides -----------------------------------------------------------------------------------------------
void TORUEstate::SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue) {
  TORUHoldingObject::SetTradOrDCFCalculationType(AValue);
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetTradOrDCFCalculationType(AValue); });
}

void TORUEstate::SetAllChildrenToValue(bool AToValue) {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // Reaches units and ground rents only; costs and loans keep their own flag.
    if (auto* t = dynamic_cast<TORUTenancy*>(Child(i))) t->SetIncludeInValuation(AToValue);
  }
}

void TORUEstate::LinkChild(TORUSaveableObject* AChild) {
  if (auto* address = dynamic_cast<TORUAddress*>(AChild)) {
    // The object linked takes the place of the one the constructor made, which is freed. Linking
    // the present one again must do nothing, or it would be deleted while still in use.
    if (address != FAddress) {
      delete FAddress;
      FAddress = address;
    }
  } else if (auto* list = dynamic_cast<TORUPreviousValuations*>(AChild)) {
    if (list != FPreviousValuations) {
      delete FPreviousValuations;
      FPreviousValuations = list;
    }
  } else if (auto* data = dynamic_cast<TORUDataObject*>(AChild)) {
    AddChildNotUsingShortName(data, -1);
  } else {
    TORUHoldingObject::LinkChild(AChild);
  }
}

void TORUEstate::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FAddress);
  AList.push_back(FPreviousValuations);
  TORUHoldingObject::GetListOfContainedObjects(AList);
}

// An estate made without a parent skipped its settings set in the constructor. EnsureOwnValSet
// looks for an existing set first, so running it twice adds no second one.
void TORUEstate::PostLoadingInitialisation() {
  TORUHoldingObject::PostLoadingInitialisation();
  if (Parent()) EnsureOwnValSet();
}

// Despite its name it also moves the object: a dropped cost or loan is detached from its old
// parent without being freed, becomes a child of this estate, and the first child is returned.
// Anything else gives null and stays where it is.
TORUObject* TORUEstate::GetObjectToAddSiblingTo(TORUObject* ADropped) {
  if (!ADropped || !(ORUIsCost(ADropped) || ORUIsLoan(ADropped))) return nullptr;
  if (TORUObject* oldParent = ADropped->Parent()) oldParent->RemoveReferenceToChild(ADropped, false);
  AddChildNotUsingShortName(ADropped, -1);
  return Child(0);
}

bool TORUEstate::SoldBeforeTheEnd() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  // An end date equal to the sale date does not count as sold before the end.
  return SellPropertyEarly && global && global->EndDate() > SaleDate();
}

bool TORUEstate::PrepareForValuation() {
  // Comes first so that the preparation of the estate and what lies below it works with the
  // settings sets as they are now.
  LookUpHoldingObjectValSets();
  return TORUHoldingObject::PrepareForValuation();
}

// Only a ground rent without any unit is refused; an estate with neither passes.
bool TORUEstate::ValidateListOfChildren() { return !(IsLeasehold() && GetNumberOfTenancies() == 0); }

namespace {
TORUTenancy* AsUnit(TORUObject* AChild) {
  return ORUIsTenancy(AChild) ? static_cast<TORUTenancy*>(AChild) : nullptr;
}

// The estate's units, ground rents left out.
std::vector<TORUTenancy*> UnitsOf(const TORUEstate& AEstate) {
  std::vector<TORUTenancy*> units;
  for (int i = 0; i < AEstate.NumberOfChildren(); ++i)
    if (TORUTenancy* unit = AsUnit(AEstate.Child(i))) units.push_back(unit);
  return units;
}

// Takes the units' copies of per-unit costs off the units, each unit's as its
// unit is met in one walk of the estate's children, which also lists the
// estate's own advanced costs and, when asked, the units. A copy iKeep takes
// (its unit's place among the units met, the copy) is kept by it; the others
// are freed. The copies leave detached, so nothing up the tree hears of
// them: the file's cash flow, whose last run may name them, is asked before
// each goes until it forgets that run.
class TUnitCopiesRemoval {
 public:
  using TKeep = std::function<bool(size_t, TORUAdvancedCost*)>;
  TUnitCopiesRemoval(TORUEstate& AEstate, bool AListUnits, TKeep iKeep = nullptr)
      : FEstate(AEstate), FKeep(std::move(iKeep)) {
    if (AListUnits) Units.reserve(static_cast<size_t>(AEstate.NumberOfChildren()));
    // A large estate's units are out of the cache by a run's start and end:
    // a unit is asked for a few children ahead, and its copies a few closer.
    constexpr int kUnitAhead = 8, kCopiesAhead = 4;
    // Counts units only, so the number matches the unit's place in TUnitCopies::Units as long as
    // the units have not changed since.
    size_t unitsMet = 0;
    for (int i = 0; i < AEstate.NumberOfChildren(); ++i) {
      if (i + kUnitAhead < AEstate.NumberOfChildren())
        ORUPrefetch(AEstate.Child(i + kUnitAhead), sizeof(TORUObject));
      if (i + kCopiesAhead < AEstate.NumberOfChildren())
        if (const TORUTenancy* unit = AsUnit(AEstate.Child(i + kCopiesAhead)))
          for (int k = 0; k < unit->NumberOfChildren(); ++k)
            ORUPrefetch(unit->Child(k), sizeof(TORUAdvancedCost));
      TORUObject* child = AEstate.Child(i);
      if (TORUTenancy* unit = AsUnit(child)) {
        RemoveCopiesOf(*unit, unitsMet++);
        if (AListUnits) Units.push_back(unit);
      } else if (auto* cost = ORUKindCast<TORUAdvancedCost>(child)) {
        Costs.push_back(cost);
      }
    }
  }

  std::vector<TORUTenancy*> Units;
  std::vector<TORUAdvancedCost*> Costs;

 private:
  void RemoveCopiesOf(TORUTenancy& AUnit, size_t AUnitMet) {
    // Backwards, because both ways of removing a copy shorten the list being walked. Costs entered
    // on the unit itself lack the TempAllocatedCost mark and are left alone.
    for (int i = AUnit.NumberOfChildren() - 1; i >= 0; --i) {
      TORUAdvancedCost* cost = AUnit.GetCost(i);
      if (!cost || !cost->TempAllocatedCost) continue;
      if (!FRunsAsked) {
        // The way up to the manager is walked once, at the first copy met, and not at all when
        // there are no copies.
        FRunsAsked = true;
        TORUObject* root = &FEstate;
        while (root->Parent()) root = root->Parent();
        if (auto* manager = dynamic_cast<TORUPortfolioManager*>(root)) FRuns = &manager->RunContext();
      }
      // Has to come before the copy goes, while its address still means something. Once the run
      // has been forgotten there is nothing left to ask about, and the pointer is dropped.
      if (FRuns && FRuns->ForgetRunReferringTo(cost)) FRuns = nullptr;
      if (FKeep && FKeep(AUnitMet, cost))
        AUnit.RemoveReferenceToChild(cost, false);
      else
        AUnit.DestroyChildDontResetScenario(cost);
    }
  }

  TORUEstate& FEstate;
  TKeep FKeep;
  bool FRunsAsked = false;
  TORURunContext* FRuns = nullptr;  // the file's, not owned
};
}  // namespace

// The order matters: old copies go first, then new or kept ones are added to the units, and only
// then does the base begin the valuation, with the copies in the tree.
void TORUEstate::BeginValuation() {
  // None should be left from a run that did not end: its copies are the units' to free.
  std::unique_ptr<TUnitCopies> last = std::move(FUnitCopies);
  // Copies not marked kept still hang on the units, so dropping the record frees nothing; the
  // removal below takes them off.
  if (last && !last->Kept) last.reset();
  const TUnitCopiesRemoval removal(*this, true);
  const std::vector<TORUTenancy*>& units = removal.Units;
  // Prepared from above: only the copies need preparing, the rest is as it was.
  const bool prepared = SubtreeIsPrepared();
  std::vector<TORUAdvancedCost*> copies;
  std::vector<TORUAdvancedCost*> perUnit;
  for (TORUAdvancedCost* cost : removal.Costs)
    if (cost->AppliedPerUnit()) perUnit.push_back(cost);
  // The copies get a parent at once: they need not each read the defaults file.
  std::optional<TORUCashFlowObject::TSharedDefaults> sharedDefaults;
  if (!perUnit.empty() && !units.empty()) sharedDefaults.emplace();
  copies.reserve(perUnit.size() * units.size());
  auto given = std::make_unique<TUnitCopies>();
  given->Units.assign(units.begin(), units.end());
  // Same units in the same order, compared by address. If one was added, removed or moved, the
  // slots no longer line up and every copy is made anew.
  const bool sameUnits = last && last->Units == given->Units;
  for (TORUAdvancedCost* cost : perUnit) {
    // With no units there is nobody to carry the cost, so it stays unallocated with the estate.
    cost->AllocatedToUnits = !units.empty();
    if (units.empty()) continue;
    auto copier = std::make_unique<TORURepeatedCopy>(*cost);  // read once, for every unit
    // The last run's copies of the cost, when each is what the copier would make now.
    TUnitCopies::TCost* kept = nullptr;
    if (sameUnits)
      for (TUnitCopies::TCost& entry : last->Costs)
        if (entry.Cost == cost && entry.Copies.size() == units.size() &&
            std::find(entry.Copies.begin(), entry.Copies.end(), nullptr) == entry.Copies.end() &&
            entry.Copier->MakesCopiesAs(*copier)) {
          kept = &entry;
          break;
        }
    TUnitCopies::TCost& made = given->Costs.emplace_back();
    made.Cost = cost;
    made.Copies.reserve(units.size());
    for (size_t u = 0; u < units.size(); ++u) {
      std::unique_ptr<TORUSaveableObject> copied;
      TORUAdvancedCost* copy = nullptr;
      if (kept) {
        // Emptying the slot hands the copy over; otherwise the old record's destructor would free
        // it while a unit uses it.
        copy = std::exchange(kept->Copies[u], nullptr);
        copied.reset(copy);
        copy->ForgetLastRunOfUnitCopy();
      } else {
        copied.reset(copier->MakeCopy());
        copy = ORUKindCast<TORUAdvancedCost>(copied.get());
        if (copy) {
          copy->TempAllocatedCost = true;
          copy->OrriginalCost = cost;
        }
      }
      // Noted even when null, so that the slots stay in step with the units.
      made.Copies.push_back(copy);
      if (!copy) continue;
      units[u]->AddChild(copy, -1);
      // Until the unit has taken the copy, copied owns it and frees it should AddChild raise.
      copied.release();
      copies.push_back(copy);
    }
    made.Copier = std::move(copier);
  }
  FUnitCopies = std::move(given);
  last.reset();  // the copies not given back
  // When the subtree was prepared from above, the copies are the only objects in it that are not.
  // They are prepared here and the subtree is then declared prepared again, their arrival having
  // changed the tree.
  if (prepared && !copies.empty()) {
    for (TORUAdvancedCost* copy : copies) copy->PrepareForValuation();
    SubtreePreparedWithAdditions();
  }
  TORUHoldingObject::BeginValuation();
}

// Undoes BeginValuation: takes the copies off the units, decides cost by cost which may serve
// again, frees the rest and gives the costs back to the estate.
void TORUEstate::EndValuation() {
  RunEnded();
  std::unique_ptr<TUnitCopies> given;
  // A record already kept belongs to an earlier end and has no copies on the units, so a second
  // call leaves it as it is.
  if (FUnitCopies && !FUnitCopies->Kept) given = std::move(FUnitCopies);
  // The copies given that are met on their units are taken off them, owned
  // here until kept; the others are freed.
  std::vector<std::unique_ptr<TORUAdvancedCost>> taken;
  std::vector<size_t> takenFor;  // the place among given->Costs of each one's cost
  // Room for every copy given: a large estate's lists would move a dozen times mid-walk.
  if (given) {
    size_t copies = 0;
    for (const TUnitCopies::TCost& cost : given->Costs) copies += cost.Copies.size();
    taken.reserve(copies);
    takenFor.reserve(copies);
  }
  const TUnitCopiesRemoval removal(*this, false, [&](size_t AUnit, TORUAdvancedCost* ACopy) {
    if (!given || AUnit >= given->Units.size()) return false;
    for (size_t k = 0; k < given->Costs.size(); ++k) {
      if (given->Costs[k].Cost != ACopy->OrriginalCost) continue;
      // The copy must be the very one given to this unit. One that turns up elsewhere is refused
      // and so freed by the removal.
      if (given->Costs[k].Copies[AUnit] != ACopy) return false;
      taken.emplace_back(ACopy);
      takenFor.push_back(k);
      return true;
    }
    return false;
  });
  if (given) {
    // A cost's copies are kept when every one was met, and they are what the
    // copier of the cost as it now stands would make: it reads what they
    // were made from, or differs only in lines each copy, prepared since it
    // was made, has worked out again from the rest (the cost's preparation
    // in the run writes its formula and number of payments). The copier is
    // then the cost's as it now stands, which the next run compares.
    std::vector<size_t> met(given->Costs.size(), 0);
    for (size_t k : takenFor) ++met[k];
    std::vector<bool> keep(given->Costs.size(), false);
    for (size_t k = 0; k < given->Costs.size(); ++k) {
      TUnitCopies::TCost& cost = given->Costs[k];
      // The recorded address is only looked up among the costs now in the estate, so a cost
      // deleted during the run is not read; its copies are dropped.
      const auto live = std::find(removal.Costs.begin(), removal.Costs.end(), cost.Cost);
      // A null slot is never met, so a cost with a missing copy fails here and starts afresh next
      // time.
      if (met[k] == cost.Copies.size() && live != removal.Costs.end()) {
        auto now = std::make_unique<TORURepeatedCopy>(**live);
        keep[k] = cost.Copier->MakesCopiesAs(*now) ||
                  (cost.Copier->MakesCopiesAs(*now, TORUAdvancedCost::LinesCopiesWorkOut(*now)) &&
                   std::ranges::all_of(cost.Copies, [](const TORUAdvancedCost* ACopy) {
                     return ACopy->HaveDonePrepareForValuation();
                   }));
        if (keep[k]) cost.Copier = std::move(now);
      }
      // The copies of a cost that is not kept are still owned by taken, which frees them on
      // return; left in this list they would be freed again by the record's destructor.
      if (!keep[k]) cost.Copies.clear();
    }
    // Passes the kept copies from taken to the record, which becomes their owner once Kept is set.
    for (size_t i = 0; i < taken.size(); ++i)
      if (keep[takenFor[i]]) static_cast<void>(taken[i].release());
    given->Kept = true;
    FUnitCopies = std::move(given);
  }
  // The costs forget their units' dates once no copy shares them.
  for (TORUAdvancedCost* cost : removal.Costs) {
    cost->AllocatedToUnits = false;
    cost->ForgetUnitDates();
  }
}

// Sums the yearly cost of vacant units. With three vacant units, a cost of 200 a year held by the
// estate counts as 600, while one held by a unit counts once as 200. Capital expenditure and other
// cost types are left out.
double TORUEstate::GetRevAdjAnnualisedForInitialRent() {
  int vacant = 0;
  for (TORUTenancy* unit : UnitsOf(*this)) vacant += unit->CurrentlyVacant() ? 1 : 0;
  if (vacant == 0) return 0;
  double total = 0;
  for (int i = 0; i < GetNumberOfAllCosts(); ++i) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(GetCostAll(i));
    if (!cost || cost->IsCapitalExpenditure() || cost->AdvancedCostType() != actUnitVacant) continue;
    const double amount = cost->GetAnnualisedCostAmount();
    total += cost->Parent() == this ? amount * vacant : amount;
  }
  return total;
}
