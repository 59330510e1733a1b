/*
 * Turns one unit's lease terms into a dated list of events and reads rents, yields and cash-flow
 * figures from that list. PrepareForValuation comes first: it picks the settings set, builds the
 * events, marks the passed ones as completed, works out the passing rents and then the payment
 * dates. The queries and the cash-flow set-up afterwards find the event in force on a date and
 * take its rent. The estimated rental value object is shared with the event list, and the settings
 * set is looked up by ID and kept as a plain pointer. A snapshot of the events decides whether an
 * earlier preparation can be used again.
 */
#include "model/holdings/ORUTenancy.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "model/costs/ORUAdvancedCost.h"
#include "model/eval/ORUSampleData.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/events/ORUTenancyPaymentDates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventBuilder.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUPrefetch.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {
// Drops the time of day, so that two moments on the same date compare as equal and differences
// between dates come out as whole days.
double Day(TDateTime d) { return std::trunc(d); }
}  // namespace

ORU_REGISTER_CLASS(TORUTenancy);
const TORUClassInfo& TORUTenancy::StaticClassInfo() {
  using C = TORUTenancy;
  // Built on the first call and kept for the life of the program. Setting the length writes
  // FLeaseEnd while setting the end leaves the length alone, so of these two properties the one
  // applied last decides the lease end.
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUDataObject>("TORUTenancy", [](TORUPropertyTable<C>& p) {
        p.Currency("CurrentRentPA", &C::CurrentRentPA, &C::SetCurrentRentPA);
        p.Date("LeaseStart", &C::LeaseStart, &C::SetLeaseStart);
        p.Date("RentStart", &C::RentStart, &C::SetRentStart);
        p.Integer("LeaseLengthInMonths", &C::LeaseLengthInMonths, &C::SetLeaseLengthInMonths);
        p.Date("LeaseEnd", &C::LeaseEnd, &C::SetLeaseEnd);
        // The file keeps the next review as given, never one the events derived.
        p.Date("NextReview", &C::StoredNextReviewDate, &C::SetNextReview);
        p.Integer("ReviewPatternInMonths", &C::ReviewPatternInMonths, &C::SetReviewPatternInMonths);
        p.Integer("ReviewPatternInYears", &C::ReviewPatternInYears, &C::SetReviewPatternInYearsFromFile);
        p.String("TenantName", &C::TenantName);
        p.String("UnitAddressName", &C::UnitAddressName);
        p.Date("DateAtWhichDataIsValid", &C::DateAtWhichDataIsValid);
        p.Boolean("CurrentlyVacant", &C::CurrentlyVacant, &C::SetCurrentlyVacant);
        p.String("Notes", &C::Notes, &C::SetNotes);
        p.String("RepairTerms", &C::RepairTerms);
        p.Currency("CarryCosts", &C::CarryCosts);
        p.Boolean("ImmediateRentStart", &C::ImmediateRentStart);
        p.String("GroundRentID", &C::GroundRentID);
        p.Boolean("PrintComments", &C::PrintComments);
        p.Boolean("IsLeaseHold", &C::IsLeaseHold);
        p.Boolean("Archived", &C::Archived);
        p.Date("ArchivedDate", &C::ArchivedDate);
        p.Date("PurchaseDate", &C::PurchaseDate);
        p.Double("PurchasePrice", &C::PurchasePrice);
        p.Double("Premium", &C::Premium);
        p.Enum("RentInAdvanceOrArrears", &C::RentInAdvanceOrArrears);
        p.String("PiscesActivityCode", &C::PiscesActivityCode);
        p.Boolean("UpwardOnlyRentReviews", &C::UpwardOnlyRentReviews);
        p.String("CovenantStrengthDescription", &C::CovenantStrengthDescription);
        p.Integer("CovenantStrengthWeight", &C::CovenantStrengthWeight);
        p.String("PreviousTenancyCode", &C::PreviousTenancyCode);
        p.Date("SaleDateTerrier", &C::SaleDateTerrier);
        p.Double("MaintRent", &C::MaintRent);
        p.Double("RentDeposit", &C::RentDeposit);
        p.String("TenantUsage", &C::TenantUsage);
        p.Enum("PaymentsMade", &C::PaymentsMade);
        p.String("TenancyValuationSettingsID", &C::TenancyValuationSettingsID,
                 &C::SetTenancyValuationSettingsID);
        p.Boolean("UserDefinedEvents", &C::UserDefinedEvents);
        p.Boolean("SellTenancyEarly", &C::SellTenancyEarly);
        p.Date("TenancySaleDate", &C::TenancySaleDate);
        p.Date("TenancySalePrice", &C::TenancySalePrice);
        p.Double("TenancySaleCosts", &C::TenancySaleCosts);
        p.Boolean("IndexedReviews", &C::IndexedReviews, &C::SetIndexedReviews);
        p.Double("IndexPercentage", &C::IndexPercentage);
        p.Double("IndexAllocation", &C::IndexAllocation);
        p.Integer("IndexedReviewType", &C::IndexedReviewType);
        p.Date("EffectiveDate", &C::EffectiveDate);
        p.String("RepayFromSaleLoanID", &C::RepayFromSaleLoanID);
        p.String("UnitRef", &C::UnitRef);
        p.String("TenantRef", &C::TenantRef);
        p.String("NumberOfFutureUnits", &C::NumberOfFutureUnits);
        p.Boolean("RentReviewOutstanding", &C::RentReviewOutstanding, &C::SetRentReviewOutstanding);
      });
  return info;
}

// The order matters: the event list and the ERV must exist before the closing PrepareIfManaged,
// which works on both, and the lease start must stand before the length is set, because the lease
// end is measured from it.
TORUTenancy::TORUTenancy(TORUObject* AParent)
    : TORUDataObject(AParent), FIncomeChanges(std::make_unique<TORUIncomeChanges>()) {
  FEventList = std::make_unique<TORUEventList>(this);
  FEventList->SetParentTenancy(this);
  FAccomList = std::make_unique<TORUAccommodationList>(this);
  FEventsNeedUpdating = true;
  DateAtWhichDataIsValid = Now();
  FLeaseStart = Date();  // leases run from whole days
  TORUDefaultSettings* defaults = DefaultSettings();
  // Without default settings the length is 0 months, which puts the lease end on the day before
  // the lease start; ValidateSelf then refuses the lease until real dates are given.
  SetLeaseLengthInMonths(defaults ? defaults->LeaseLength() * 12 : 0);
  FReviewPatternInMonths = defaults ? defaults->RentReviews() * 12 : 0;
  fCurrentRent = Currency();
  FPaymentDates = std::make_unique<TORUTenancyPaymentDates>();
  if (defaults) PaymentsMade = defaults->RentReceived();
  RentInAdvanceOrArrears = pdInAdvance;
  UpwardOnlyRentReviews = defaults ? defaults->UpwardOnlyRentReviews() : false;
  FERV = std::make_unique<TORUERV>(this);
  FEventList->SetERV(FERV.get());
  // Just the ID of the default set is taken here. The pointer to the set and its growth are
  // fetched by SetUpTenancyValuationSettings when they are first needed.
  if (TORUValuationSettingsManager* manager = ValuationSettingsManager()) {
    if (TORUTenancyValuationSettingsList* sets = manager->TenancyValuationSettingsList()) {
      if (TORUTenancyValuationSettings* set = sets->GetDefaultTenValSet())
        FTenancyValuationSettingsID = set->ORUID();
    }
  }
  // Last, because preparing reads the lease dates, the ERV, the event list and the payment dates
  // made above.
  PrepareIfManaged();
}

TORUTenancy::~TORUTenancy() = default;

// ---- published accessors ---------------------------------------------------------------
Currency TORUTenancy::CurrentRentPA() { return fCurrentRent; }
void TORUTenancy::SetCurrentRentPA(Currency AValue) { fCurrentRent = AValue; }
// Moves the start alone: the lease end and the length keep their values. A preparation made before
// the move is still recognised as out of date, because StateOfEvents records the lease start.
void TORUTenancy::SetLeaseStart(TDateTime AValue) { FLeaseStart = AValue; }
void TORUTenancy::SetLeaseEnd(TDateTime AValue) { FLeaseEnd = AValue; }

// The rent start event, once built, wins over the stored date. A stored 0 stands for "with the
// lease", and reading it writes the lease start into FRentStart; with ImmediateRentStart set the
// answer is 0, not the lease start.
TDateTime TORUTenancy::RentStart() {
  if (ImmediateRentStart) return 0;
  if (TORUEvent* start = FEventList->GetActualRentStart()) return start->EventDate();
  if (FRentStart == 0) FRentStart = FLeaseStart;
  return FRentStart;
}

void TORUTenancy::SetLeaseLengthInMonths(int AValue) {
  FLeaseLengthInMonths = AValue;
  // The lease end is the last day of the term, hence the 1 taken off: 12 months from 1 January
  // 2020 reach 1 January 2021, so the lease ends on 31 December 2020.
  FLeaseEnd = IncValuationPeriods(AValue, vpMONTHLY, FLeaseStart) - 1;
  FEventsNeedUpdating = true;
}

TDateTime TORUTenancy::NextReview() {
  // Until events have been built from the lease, the date as read or set.
  if (FEventsNeedUpdating && !UserDefinedEvents && FEventList->NumberOfEvents() == 0) return FNextReviewDate;
  // From here the date comes from the events, and 0 means that no uncompleted review is left.
  TORUEvent* review = FEventList->GetFirstUncompletedActualReview();
  return review ? review->EventDate() : 0;
}

// Two copies are kept. The second is left alone while the settings set operates break clauses, so
// that PrepareForValuation can go back to it when they are switched off; without a set both copies
// are written.
void TORUTenancy::SetNextReview(TDateTime AValue) {
  FNextReviewDate = AValue;
  TORUTenancyValuationSettings* set = TenValSets();
  if (!set || !set->OperateBreakClauses()) FNextReviewDateNoBreakClause = AValue;
}

void TORUTenancy::SetReviewPatternInMonths(int AValue) {
  FReviewPatternInMonths = AValue;
  FEventsNeedUpdating = true;
}

void TORUTenancy::SetReviewPatternInYears(int AValue) {
  FReviewPatternInMonths = AValue * 12;
  FEventsNeedUpdating = true;
}

// Years cannot hold a part year, so the months stand when they already agree. With 18 months held,
// 18 / 12 gives 1, and a stored 1 leaves the 18 months alone instead of cutting them to 12.
void TORUTenancy::SetReviewPatternInYearsFromFile(int AValue) {
  if (FReviewPatternInMonths / 12 != AValue) SetReviewPatternInYears(AValue);
}

// The held pointer is dropped first, so an ID that matches no set leaves the tenancy without one,
// and TenValSets looks again at each call. An empty ID ends up replaced by the ID of the default
// set.
void TORUTenancy::SetTenancyValuationSettingsID(const std::string& AValue) {
  FTenancyValuationSettingsID = AValue;
  FTenValSets = nullptr;
  SetUpTenancyValuationSettings();
}

// The date is guessed on the change from off to on alone, and just when none is given, so an
// effective date the user entered is not overwritten.
void TORUTenancy::SetIndexedReviews(bool AValue) {
  if (AValue && !FIndexedReviews && EffectiveDate == 0) EffectiveDate = GuessEffectiveDate();
  FIndexedReviews = AValue;
}

// The event list keeps its own copy of the flag. The snapshot in StateOfEvents reads the list's
// copy, so changing the flag makes the next preparation build the events again.
void TORUTenancy::SetRentReviewOutstanding(bool AValue) {
  FRentReviewOutstanding = AValue;
  FEventList->RentReviewOutstanding = AValue;
}

// Measured through RentStart, so a rent start event counts before the stored date. The early 0 is
// needed because RentStart answers 0, not a real date, when the rent starts at once.
int TORUTenancy::RentFreeInMonths() {
  if (ImmediateRentStart) return 0;
  return WholeValuationPeriodsBetween(vpMONTHLY, FLeaseStart, RentStart());
}

// Zero months is kept as a flag and leaves FRentStart as it was; PrepareForValuation clears that
// date later. Three months on a lease from 1 January give a rent start of 1 April.
void TORUTenancy::SetRentFreeInMonths(int AValue) {
  if (AValue != 0) {
    ImmediateRentStart = false;
    FRentStart = IncValuationPeriods(AValue, vpMONTHLY, FLeaseStart);
  } else {
    ImmediateRentStart = true;
  }
}

// Looks the set up on first use. It can still be null afterwards, when there is no settings
// manager or no matching set, which is why callers test the answer.
TORUTenancyValuationSettings* TORUTenancy::TenValSets() {
  if (!FTenValSets) SetUpTenancyValuationSettings();
  return FTenValSets;
}

int TORUTenancy::NumberOfFixedUplifts() const {
  int count = 0;
  for (int i = 0; i < FEventList->NumberOfEvents(); ++i) {
    if (dynamic_cast<TORUFixedUpliftEvent*>(FEventList->Event(i))) ++count;
  }
  return count;
}

int TORUTenancy::NumberOfBreakClauses() const { return FEventList->BreakClauseList()->NumberOfEvents(); }

double TORUTenancy::AccommodationTotalArea() const { return FAccomList ? FAccomList->GetTotalArea() : 0; }

// ---- construction and links ---------------------------------------------------------------
TORUTenancySource* TORUTenancy::TenancyGroundRentBeside() {
  auto* holding = dynamic_cast<TORUHoldingObject*>(Parent());
  return holding ? holding->GetFirstGroundRent() : nullptr;
}

void TORUTenancy::SetEventListOwner(TORUEventList* AList) { AList->SetParentTenancy(this); }

// A tenancy outside a file's tree reaches no settings manager and is left unprepared, rather than
// having an error reported for its missing settings set.
void TORUTenancy::PrepareIfManaged() {
  if (ValuationSettingsManager()) PrepareForValuation();
}

// Finds the set by ID, or the default one for an empty ID, and hands its growth to the ERV. FERV
// must therefore exist before this is called.
void TORUTenancy::SetUpTenancyValuationSettings() {
  TORUValuationSettingsManager* manager = ValuationSettingsManager();
  if (!manager || !manager->TenancyValuationSettingsList()) return;
  TORUTenancyValuationSettingsList* sets = manager->TenancyValuationSettingsList();
  TORUTenancyValuationSettings* set = FTenancyValuationSettingsID.empty()
                                          ? sets->GetDefaultTenValSet()
                                          : sets->GetTenValSet(FTenancyValuationSettingsID);
  // Nothing found leaves the set, the ID and the growth held before as they were.
  if (!set) return;
  FTenValSets = set;
  // Writing the ID back ties a tenancy that had none to today's default set, so a later change of
  // default does not move it.
  FTenancyValuationSettingsID = set->ORUID();
  FERV->SetGrowth(set->Growth());
}

void TORUTenancy::GetListOfTenValSets(TStringList& AList) {
  TORUValuationSettingsManager* manager = ValuationSettingsManager();
  if (manager && manager->TenancyValuationSettingsList())
    manager->TenancyValuationSettingsList()->FillListOfTenValSets(AList);
}

// The review events are cleared before preparing. When that removes any, the list no longer
// matches its snapshot, so the preparation builds again instead of keeping the old events.
void TORUTenancy::ReBuildEvents() {
  FEventsNeedUpdating = true;
  FEventList->ClearActualReviewEvents();
  PrepareForValuation();
}

void TORUTenancy::ResetRentReviewsFromLeaseStart() {
  FNextReviewDate = 0;
  PrepareForValuation();
}

// Both tests are needed: reviews can remain in the list after a lease term has changed and raised
// the flag. A lease without an actual review gives false even when it has just been prepared.
bool TORUTenancy::EventsHaveBeenBuilt() const {
  return FEventList->GetFirstActualRentReview() != nullptr && !FEventsNeedUpdating;
}

void TORUTenancy::ReCalculateLeaseLength() {
  // The length follows the dates; the lease end the user gave stays where it is.
  const double months = ValuationPeriodsBetween(vpMONTHLY, FLeaseStart, FLeaseEnd + 1);
  // The day after the lease end closes the last month, so 1 January to 31 December counts as 12.
  // Rounding to the nearest whole month absorbs odd days: 11.98 becomes 12, where a plain cast
  // would give 11.
  FLeaseLengthInMonths = static_cast<int>(std::nearbyint(months));
  FEventsNeedUpdating = true;
}

namespace {
// Climbs from the parent, so the object itself is not an answer. The closest match wins, and null
// means the top was reached without one.
template <class T>
T* NearestAncestor(const TORUObject* AFrom) {
  for (TORUObject* o = AFrom->Parent(); o; o = o->Parent()) {
    if (auto* found = dynamic_cast<T*>(o)) return found;
  }
  return nullptr;
}
}  // namespace

TORUPortfolioManager* TORUTenancy::GetPortfolioManager() const {
  return NearestAncestor<TORUPortfolioManager>(this);
}
// A portfolio manager is itself a portfolio, so for a tenancy with no portfolio in between this
// gives the manager.
TORUPortfolio* TORUTenancy::GetParentPortfolio() const { return NearestAncestor<TORUPortfolio>(this); }

// ---- names --------------------------------------------------------------------------------
std::string TORUTenancy::ShortName() const {
  // Written once, front to back: the costs' unit lists ask every unit's name each run.
  std::string vacant, rent, erv;
  // A vacant unit is named by its reference. "Shop 2" becomes "Shop 2 (Vacant Unit)", while
  // "Vacant shop" already says so and stays as it is; the test ignores case.
  if (FCurrentlyVacant) {
    vacant = Trim(TenantRef);
    if (vacant.empty()) {
      vacant = "Vacant Unit";
    } else if (UpperCase(vacant).find("VACANT") == std::string::npos) {
      vacant += " (Vacant Unit)";
    }
  } else {
    rent = AbbreviateMoney(fCurrentRent);
    erv = AbbreviateMoney(FERV->AmountUnweighted());
  }
  const bool overrented = IsOverrented();
  // Compared with today's clock and not with the valuation date, so the "! " mark can appear on a
  // file whose valuation date lies before the lease end.
  const bool pastLeaseEnd = Now() > FLeaseEnd;
  std::string name;
  // One reservation for the whole text. The 64 leaves room for the marks, the cut tenant name, the
  // two amounts and the sale month.
  name.reserve(64 + UnitAddressName.size() + TenantRef.size() + vacant.size());
  if (pastLeaseEnd) name += "! ";
  if (overrented) name += "* ";
  if (!UnitAddressName.empty()) name.append(UnitAddressName).append(": ");
  if (FCurrentlyVacant) {
    name += vacant;
  } else {
    if (!TenantRef.empty()) name.append(TenantRef).append(" ");
    // Cut by bytes: a name of 30 bytes shows its first 25 and three dots, one of exactly 25 is
    // shown whole.
    if (TenantName.size() > 25) {
      name.append(TenantName, 0, 25).append("...");
    } else {
      name += TenantName;
    }
    name.append(" (").append(rent).append(", ").append(erv).append(")");
  }
  if (SellTenancyEarly) name.append(" Sale: ").append(FormatDateTime("mmm-yy", SaleDate()));
  return name;
}

std::string TORUTenancy::DisplayName() const {
  // Views avoid copying the names. The one over TenantName points into the member, so it must not
  // be kept beyond this call.
  const std::string_view tenant =
      FCurrentlyVacant ? std::string_view("Vacant") : std::string_view(TenantName);
  // Reached just by a let unit with neither an address nor a tenant, since a vacant one has the
  // word "Vacant".
  if (UnitAddressName.empty() && tenant.empty()) return TORUDataObject::DisplayName();
  std::string name;
  name.reserve(UnitAddressName.size() + 2 + tenant.size());
  name = UnitAddressName;
  if (!name.empty()) name += ": ";
  name += tenant;
  return name;
}

std::string TORUTenancy::VeryShortDisplayName() const {
  return UnitAddressName.empty() ? TenantName : UnitAddressName;
}

namespace {
// The day the remaining lease terms count from: the valuation date, today without one.
TDateTime RemainingFrom(TDateTime AValuationDate) { return AValuationDate > 0 ? AValuationDate : Now(); }
}  // namespace

// Months are taken as 30.4375 days, a twelfth of 365.25, and cut to whole ones. The distance
// carries no sign: an end 100 days ahead or 100 days past gives 100 / 30.4375 = 3.28, so 3.
int TORUTenancy::LeaseRemainingInMonthsUntilExpiry() const {
  return static_cast<int>(std::trunc(
      std::fabs(FLeaseEnd - RemainingFrom(const_cast<TORUTenancy*>(this)->GlobalValuationDate())) / 30.4375));
}

int TORUTenancy::LeaseRemainingInMonthsUntilNextBreak() const {
  TORUEvent* option = FEventList->GetFirstUncompletedBreakOption();
  // A marker for "no break option left", not a number of months. LeaseRemainingAsText tests for
  // the same value, so the two must change together.
  if (!option) return 99999;
  return static_cast<int>(std::trunc(
      std::fabs(option->EventDate() - RemainingFrom(const_cast<TORUTenancy*>(this)->GlobalValuationDate())) /
      30.4375));
}

std::string TORUTenancy::LeaseRemainingAsText() const {
  if (FCurrentlyVacant) return "";
  const int m = LeaseRemainingInMonthsUntilExpiry();
  // Up to 35 months are shown as months, longer terms as years. The added 1 makes up for the month
  // cut off above: 47 months give 48 / 12 = 4, shown as "4y" and not "3y".
  std::string text = "Remaining: " + (m > 35 ? IntToStr((m + 1) / 12) + "y" : IntToStr(m) + "m");
  const int b = LeaseRemainingInMonthsUntilNextBreak();
  // A break less than a month away counts as 0 and is left out, like the marker for no break at
  // all.
  if (b > 0 && b != 99999) text += b > 35 ? " (" + IntToStr((b + 1) / 12) + "y)" : " (" + IntToStr(b) + "m)";
  return text;
}

// The short text shown beside a cash-flow period and in the list of income changes. An event of a
// kind not listed gives an empty text, without the unit's name.
std::string TORUTenancy::GetIncomeDescriptionFromEvent(const TORUEvent* AEvent) const {
  std::string word;
  if (ORUKindIs<TORULeaseStartEvent>(AEvent)) {
    word = "Let";
  } else if (ORUKindIs<TORURentReviewEvent>(AEvent)) {
    word = "Rev";
  } else if (ORUKindIs<TORUFixedUpliftEvent>(AEvent)) {
    word = "Upl";
  } else if (auto* option = ORUKindCast<const TORUBreakClauseEvent>(AEvent)) {
    word = option->ActivateBreakClause ? "Brk taken" : "Brk Not taken";
  } else if (ORUKindIs<TORUUnitSaleEvent>(AEvent)) {
    word = "Sold";
  } else if (ORUKindIs<TORULeaseEndEvent>(AEvent)) {
    word = "End";
  } else {
    return "";
  }
  return VeryShortDisplayName() + " " + word;
}

// ---- rent and date queries -------------------------------------------------------------------
TORUEvent* TORUTenancy::EventInForceAt(TDateTime ADate) const {
  return FEventList->GetEventBeforeDate(ADate + 1);
}

TDateTime TORUTenancy::GlobalEndDate() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  return global ? global->EndDate() : 0;
}

// Zero stands for "no settings reached". RemainingFrom relies on it to fall back to today.
TDateTime TORUTenancy::GlobalValuationDate() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  return global ? global->ValuationDate() : 0;
}

// Reads the event's PassingRent. GetPassingRentForDate finds the same event but reads its NewRent,
// and GetContractedIncomeForDate reads its ContractedRent, so the three can differ for one date;
// choose by the figure, not by the name.
double TORUTenancy::GetRentAtDate(TDateTime ADate) {
  TORUEvent* e = EventInForceAt(ADate);
  return e ? e->PassingRent().ToDouble() : 0;
}

double TORUTenancy::GetContractedIncomeForDate(TDateTime ADate) {
  if (FCurrentlyVacant) return 0;
  TORUEvent* e = EventInForceAt(ADate);
  return e ? e->ContractedRent().ToDouble() : 0;
}

// Gives the rent agreed even where it is not yet paid. With nothing completed beyond the lease
// start, the rent start's rent is taken, or the lease start's when there is no rent start event.
double TORUTenancy::GetContractedRent() {
  if (FCurrentlyVacant) return 0;
  TORUEvent* last = FEventList->GetLastCompletedActualEvent();
  if (!last || dynamic_cast<TORULeaseStartEvent*>(last)) {
    TORUEvent* leaseStart = FEventList->GetActualLeaseStart();
    if (!leaseStart) return 0;
    if (TORUEvent* rentStart = FEventList->GetActualRentStart()) return rentStart->NewRent().ToDouble();
    return leaseStart->NewRent().ToDouble();
  }
  // A completed event at nil rent followed by an uplift or a rent start counts at the coming rent:
  // 0 now and 50,000 at the next uplift gives 50,000.
  TORUEvent* next = last->NextEvent();
  if (last->NewRent() == Currency() && next &&
      (dynamic_cast<TORUFixedUpliftEvent*>(next) || dynamic_cast<TORURentStartEvent*>(next))) {
    return next->NewRent().ToDouble();
  }
  return last->NewRent().ToDouble();
}

double TORUTenancy::GetPassingRent() {
  TORUEvent* last = FEventList->GetLastCompletedActualEvent();
  return last ? last->NewRent().ToDouble() : 0;
}

// The same idea as GetContractedRent, for a chosen date: a lease start followed by a rent start
// takes the rent start's figure, and a nil rent looks ahead one event.
double TORUTenancy::GetContractedRentForDate(TDateTime ADate) {
  if (FCurrentlyVacant) return 0;
  TORUEvent* e = FEventList->GetLastCompletedEventForDate(ADate);
  if (!e) return 0;
  TORUEvent* next = e->NextEvent();
  Currency rent;
  // A cast of a null pointer gives null, so a lease start with no event after it falls through to
  // its own passing rent.
  if (dynamic_cast<TORULeaseStartEvent*>(e) && dynamic_cast<TORURentStartEvent*>(next)) {
    rent = next->PassingRent();
  } else {
    rent = e->PassingRent();
  }
  if (rent == Currency() && next &&
      (dynamic_cast<TORUFixedUpliftEvent*>(next) || dynamic_cast<TORURentStartEvent*>(next))) {
    rent = next->NewRent();
  }
  return rent.ToDouble();
}

double TORUTenancy::GetPassingRentForDate(TDateTime ADate) {
  TORUEvent* e = EventInForceAt(ADate);
  return e ? e->NewRent().ToDouble() : 0;
}

// Walks back over events at nil rent to the last one that carried a rent: after 20,000 and then 0
// the answer is 20,000. Zero when no earlier event has any.
double TORUTenancy::GetLastReceivedPassingRentForDate(TDateTime ADate) {
  for (TORUEvent* e = EventInForceAt(ADate); e; e = e->PreviousEvent()) {
    if (e->NewRent() != Currency()) return e->NewRent().ToDouble();
  }
  return 0;
}

// The lower of rent and ERV when the rent starts. AddRentForPaymentDate uses it to part hard core
// from top slice: an ERV of 90,000 against a rent of 100,000 gives a base of 90,000.
double TORUTenancy::GetRentStartBaseRent() {
  TORUEvent* e = FEventList->GetActualRentStart();
  if (!e) e = FEventList->GetActualLeaseStart();
  if (!e) return 0;
  const Currency erv = e->GetERVAtEventStart();
  const Currency rent = e->NewRent();
  return (erv < rent ? erv : rent).ToDouble();
}

double TORUTenancy::GetInitialRent() {
  TORUEvent* start = FEventList->GetLeaseStart();
  return start ? start->PassingRent().ToDouble() : 0;
}

// The adjustments are taken off a vacant unit too, so the result can be negative: no rent and
// 5,000 of yearly costs give -5,000.
double TORUTenancy::GetInitialRentForDate(TDateTime ADate) {
  if (!IncludeInValuation()) return 0;
  double rent = 0;
  if (!FCurrentlyVacant) {
    if (TORUEvent* e = EventInForceAt(ADate)) rent = e->PassingRent().ToDouble();
  }
  return rent - GetInitialAnnualisedTotalOfRevenueAdjustments();
}

double TORUTenancy::GetInitYieldForContracted() {
  if (!IncludeInValuation()) return 0;
  return GetContractedRentForDate(GlobalValuationDate()) - GetInitialAnnualisedTotalOfRevenueAdjustments();
}

double TORUTenancy::GetInitYieldForInitialRent() { return GetInitialRentForDate(GlobalValuationDate()); }

// The rent at the end of the hold period, looking one event further back when it is nil.
// GetLastPassingRent makes the same sale test but has no such fallback.
double TORUTenancy::GetLastRentReceived() {
  if (!IncludeInValuation()) return 0;
  const TDateTime end = GlobalEndDate();
  if (SellTenancyEarly && !IgnoreEarlySales() && SaleDate() < end) return 0;
  TORUEvent* last = FEventList->GetEventBeforeDate(end);
  TORUTenancyValuationSettings* set = TenValSets();
  // Without a renewal, a lease end as the last event before the end date means that nothing is
  // being received, so the fallback below must not bring back the ended lease's rent.
  if ((!set || !set->RenewLease()) && last && dynamic_cast<TORULeaseEndEvent*>(last)) return 0;
  const double rent = GetRentAtDate(end + 1);
  if (rent != 0) return rent;
  if (!last || !last->PreviousEvent()) return 0;
  return last->PreviousEvent()->ContractedRent().ToDouble();
}

double TORUTenancy::GetLastPassingRent() {
  if (!IncludeInValuation()) return 0;
  const TDateTime end = GlobalEndDate();
  if (SellTenancyEarly && !IgnoreEarlySales() && SaleDate() < end) return 0;
  return GetRentAtDate(end + 1);
}

double TORUTenancy::GetERVAtDate(TDateTime ADate) { return FERV->GetERVForDate(ADate).ToDouble(); }

// When no event is in force at the end date yet, the first lease start's new rent stands in for
// the ERV.
double TORUTenancy::GetExitERV() {
  const TDateTime end = GlobalEndDate();
  if (TORUEvent* e = EventInForceAt(end)) return e->GetERVForDate(end).ToDouble();
  if (TORUEvent* start = FEventList->GetLeaseStart()) return start->NewRent().ToDouble();
  return 0;
}

double TORUTenancy::GetRevYieldExitERV() { return IncludeInValuation() ? GetExitERV() : 0; }
double TORUTenancy::GetRevYieldRent() { return GetRevYieldExitERV(); }

double TORUTenancy::GetERVForEventAfterDate(TDateTime ADate) {
  TORUEvent* e = FEventList->GetEventAfterDate(ADate);
  if (!e) e = EventInForceAt(ADate);
  return e ? e->GetERVAtEventStart().ToDouble() : 0;
}

// Chooses its event in the same way as GetERVForEventAfterDate, first the next event and then the
// one in force, so that the date and the ERV belong together.
TDateTime TORUTenancy::GetDateOfEventAfterGivenDate(TDateTime ADate) {
  TORUEvent* e = FEventList->GetEventAfterDate(ADate);
  if (!e) e = EventInForceAt(ADate);
  return e ? e->EventDate() : 0;
}

double TORUTenancy::GetVacantArea() const { return FCurrentlyVacant ? AccommodationTotalArea() : 0; }

// A unit without area gives 0 rather than a division by zero; the two figures per area below
// follow the same rule.
double TORUTenancy::GetRentPSF() {
  const double area = AccommodationTotalArea();
  return area == 0 ? 0 : CurrentRentPA().ToDouble() / area;
}
double TORUTenancy::GetERVPSF() const {
  const double area = AccommodationTotalArea();
  return area == 0 ? 0 : FERV->Amount().ToDouble() / area;
}
double TORUTenancy::GetMaintRentPSF() const {
  const double area = AccommodationTotalArea();
  return area == 0 ? 0 : MaintRent / area;
}

TDateTime TORUTenancy::NextBreakClause() const {
  TORUEvent* e = FEventList->GetFirstUncompletedBreakOption();
  return e ? e->EventDate() : 0;
}
TDateTime TORUTenancy::NextFixedUplift() const {
  TORUEvent* e = FEventList->GetFirstUncompletedFixedUplift();
  return e ? e->EventDate() : 0;
}

bool TORUTenancy::IsOverrented() const { return FEventList->IsOverrented(); }
void TORUTenancy::CheckEvents() { FEventList->CheckEvents(); }

// Vacant when the next event is a lease start, which means the unit is waiting to be let, or when
// the event in force is a lease end that took effect. Dates before the purchase do not count as
// vacant.
bool TORUTenancy::CurrentlyVacantAtDate(TDateTime ADate) const {
  TORUEvent* after = FEventList->GetEventAfterDate(ADate);
  TORUEvent* inForce = EventInForceAt(ADate);
  const bool vacant = (after && dynamic_cast<TORULeaseStartEvent*>(after)) ||
                      (inForce && inForce->IsEventActivatedLeaseEnd());
  return vacant && !(ADate < PurchaseDate);
}

// A lease starting on the day of purchase is not counted as a letting within the period; the last
// day of the period is.
bool TORUTenancy::LetDuringPeriod(TDateTime AStart, TDateTime AEnd) const {
  TORUEvent* e = FEventList->GetNextLeaseStartAfterDate(AStart);
  return e && e->EventDate() <= AEnd && Day(e->EventDate()) != Day(PurchaseDate);
}
bool TORUTenancy::LeaseExpiresDuringPeriod(TDateTime AStart, TDateTime AEnd) const {
  TORUEvent* e = FEventList->GetNextLeaseEndAfterDate(AStart);
  return e && e->EventDate() <= AEnd;
}
bool TORUTenancy::RentReviewInPeriod(TDateTime AStart, TDateTime AEnd) const {
  TORUEvent* e = FEventList->GetNextRentReview(AStart);
  return e && e->EventDate() <= AEnd;
}
bool TORUTenancy::FixedUpliftInPeriod(TDateTime AStart, TDateTime AEnd) const {
  TORUEvent* e = FEventList->GetNextFixedUpliftAfterDate(AStart);
  return e && e->EventDate() <= AEnd;
}

TDateTime TORUTenancy::SaleDate() const {
  if (auto* estate = dynamic_cast<const TORUEstate*>(Parent()); estate && estate->Archived)
    return estate->ArchivedDate;
  if (Premium != 0) {
    if (TORUEvent* start = FEventList->GetActualLeaseStart()) return start->EventDate();
  }
  return 0;
}

// In sequence means the same day and month as the lease start and a whole number of patterns
// later. From 25 March 2010 with five years, 25 March 2020 fits and 25 March 2018 does not.
// Without a pattern nothing is out of sequence.
bool TORUTenancy::IsNextReviewOutOfSequence() {
  const int years = ReviewPatternInYears();
  if (years == 0) return false;
  const TDateTime next = NextReview();
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(next, y2, m2, d2);
  DecodeDate(FLeaseStart, y1, m1, d1);
  return !(m1 == m2 && d1 == d2 && (y2 - y1) % years == 0);
}

// Steps back from the first actual review by whole patterns until the day is no later than the
// valuation date. Five years, a review on 25 March 2027 and a valuation on 1 January 2024 give 25
// March 2022.
TDateTime TORUTenancy::GuessEffectiveDate() {
  if (!ValuationSettingsManager()) return 0;
  const TDateTime valuationDate = GlobalValuationDate();
  const int years = ReviewPatternInYears();
  // The test for 0 years also protects the loop below, which would otherwise step back by nothing
  // and not end.
  if (FLeaseStart > valuationDate || years == 0) return 0;
  TORUEvent* review = FEventList->GetFirstActualRentReview();
  if (!review) return 0;
  TDateTime day = Day(review->EventDate());
  while (day > Day(valuationDate)) day = IncValuationPeriods(-years, vpYEARLY, day);
  // A day on or before the lease start, or one that already has an event, is no usable guess, and
  // 0 leaves the date unset.
  if (day <= FLeaseStart || FEventList->GetEventOnDate(day)) return 0;
  return day;
}

void TORUTenancy::GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd,
                                                          const TORUClassInfo& AClass,
                                                          TORUSetOfDates& ADates) const {
  FEventList->GetDatesOfEventsOfTypeInPeriodInclusive(AStart, AEnd, AClass, ADates);
}

// ---- costs ------------------------------------------------------------------------------------------
namespace {
// Accepts null, because GetCost answers null for a child that is not a cost; the loops over the
// children depend on this.
bool IsRevenueCost(const TORUAdvancedCost* ACost) { return ACost && !ACost->IsCapitalExpenditure(); }
}  // namespace

// The yearly amount that counts on the valuation date: a cost from a date counts whether the unit
// is let or not, the other two types depend on vacancy.
double TORUTenancy::GetInitialAnnualisedValueOfRevenueAdjustment(TORUAdvancedCost* ACost) {
  if (!ACost || !ACost->IncludeInInitialYieldRent) return 0;
  // Vacant by its own flag or by its events. A unit entered as let can still stand empty on the
  // valuation date, between two leases.
  const bool vacant = FCurrentlyVacant || CurrentlyVacantAtDate(GlobalValuationDate());
  switch (ACost->AdvancedCostType()) {
    case actFromDate:
      return ACost->GetAnnualisedCostAmount();
    case actUnitVacant:
      return vacant ? ACost->GetAnnualisedCostAmount() : 0;
    case actUnitLet:
      return vacant ? 0 : ACost->GetAnnualisedCostAmount();
  }
  return 0;
}

double TORUTenancy::GetInitialAnnualisedTotalOfRevenueAdjustments() {
  double total = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUAdvancedCost* cost = GetCost(i);
    if (IsRevenueCost(cost)) total += GetInitialAnnualisedValueOfRevenueAdjustment(cost);
  }
  return total;
}

// Counts vacant-unit costs even when the unit is let, and does not look at
// IncludeInInitialYieldRent, unlike the total above.
double TORUTenancy::GetAnnualisedTotalOfRevenueAdjustmentsForVacantTrigger() {
  double total = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUAdvancedCost* cost = GetCost(i);
    if (IsRevenueCost(cost) && cost->AdvancedCostType() == actUnitVacant)
      total += cost->GetAnnualisedCostAmount();
  }
  return total;
}

TORUAdvancedCost* TORUTenancy::AddAdvancedCost() {
  auto* cost = new TORUAdvancedCost(this);
  AddChild(cost, -1);
  return cost;
}

TORUAdvancedCost* TORUTenancy::AddVacantUnitCost() {
  TORUAdvancedCost* cost = AddAdvancedCost();
  cost->SetAdvancedCostType(actUnitVacant);
  return cost;
}

TORUAdvancedCost* TORUTenancy::AddLetUnitCost() {
  TORUAdvancedCost* cost = AddAdvancedCost();
  cost->SetAdvancedCostType(actUnitLet);
  return cost;
}

TORUAdvancedCost* TORUTenancy::AddFromDateCost() {
  TORUAdvancedCost* cost = AddAdvancedCost();
  cost->SetAdvancedCostType(actFromDate);
  // Starts outside the initial yield: GetInitialAnnualisedValueOfRevenueAdjustment gives 0 for a
  // cost without this flag until someone turns it on.
  cost->IncludeInInitialYieldRent = false;
  return cost;
}

TORUAdvancedCost* TORUTenancy::GetCost(int AIndex) const {
  return ORUKindCast<TORUAdvancedCost>(Child(AIndex));
}

bool TORUTenancy::HasCapitalExpenditure() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (const TORUAdvancedCost* cost = GetCost(i); cost && cost->IsCapitalExpenditure()) return true;
  }
  return false;
}

bool TORUTenancy::HasRevenueAdjustment() const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (IsRevenueCost(GetCost(i))) return true;
  }
  return false;
}

// ---- validation, settings and sensitivity -------------------------------------------------------
bool TORUTenancy::ValidateSelf() {
  TObjectDataErrorSet result;
  if (FLeaseStart == 0) result.Include(odeLeaseStart);
  if (FLeaseEnd == 0) {
    result.Include(odeLeaseEnd);
  } else if (!(FLeaseEnd > FLeaseStart)) {
    result.Include(odeLeaseEndStart);
  }
  if (result.Empty()) result.Include(odeOK);
  FValidateSelfResult = result;
  return result.Contains(odeOK);
}

// The type is also written to the settings set, which other tenancies may follow, so the change
// reaches beyond this unit. The ERV grows in every type except vtTrad.
void TORUTenancy::SetValuationType(TValType AValue) {
  TORUDataObject::SetValuationType(AValue);
  if (TORUTenancyValuationSettings* set = TenValSets()) set->SetValuationType(AValue);
  if (FERV) FERV->SetUseGrowth(AValue != vtTrad);
}

// Without a settings set the answer is false, the same as for settings that do not pass; the
// starting guesses below give 0.
bool TORUTenancy::ValidateTradSettings() {
  TORUTenancyValuationSettings* set = TenValSets();
  return set ? set->ValidateTradSettings() : false;
}
bool TORUTenancy::ValidateDCFSettings() {
  TORUTenancyValuationSettings* set = TenValSets();
  return set ? set->ValidateDCFSettings() : false;
}
double TORUTenancy::GetDCFEquivalentYieldStartingGuess() {
  TORUTenancyValuationSettings* set = TenValSets();
  return set ? set->GetDCFdEquivalentYieldStartingGuess() : 0;
}
double TORUTenancy::GetTradEquivalentYieldStartingGuess() {
  TORUTenancyValuationSettings* set = TenValSets();
  return set ? set->GetTradEquivalentYieldStartingGuess() : 0;
}
TTradSensitivityType TORUTenancy::GetTradSensitivityType() {
  TORUTenancyValuationSettings* set = TenValSets();
  return set ? set->GetTradSensitivityType() : tstNone;
}
// Each of the six sensitivity calls goes to the base class first and then to the settings set, if
// there is one. A new one should reach both, since the set holds the rates that the cash flow
// reads.
void TORUTenancy::PrepareForDCFSensitivity() {
  TORUDataObject::PrepareForDCFSensitivity();
  if (TORUTenancyValuationSettings* set = TenValSets()) set->PrepareForDCFSensitivity();
}
void TORUTenancy::ResetAfterDCFSensitivity() {
  TORUDataObject::ResetAfterDCFSensitivity();
  if (TORUTenancyValuationSettings* set = TenValSets()) set->ResetAfterDCFSensitivity();
}
void TORUTenancy::ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement) {
  TORUDataObject::ChangeToDCFSensitivityValue(AField, AIncrement);
  if (TORUTenancyValuationSettings* set = TenValSets()) set->ChangeToDCFSensitivityValue(AField, AIncrement);
}
void TORUTenancy::PrepareForTradSensitivity() {
  TORUDataObject::PrepareForTradSensitivity();
  if (TORUTenancyValuationSettings* set = TenValSets()) set->PrepareForTradSensitivity();
}
void TORUTenancy::ResetAfterTradSensitivity() {
  TORUDataObject::ResetAfterTradSensitivity();
  if (TORUTenancyValuationSettings* set = TenValSets()) set->ResetAfterTradSensitivity();
}
void TORUTenancy::ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement) {
  TORUDataObject::ChangeToTradSensitivityValue(AField, AIncrement);
  if (TORUTenancyValuationSettings* set = TenValSets()) set->ChangeToTradSensitivityValue(AField, AIncrement);
}

// ---- tree and file ------------------------------------------------------------------------------
void TORUTenancy::SetVacantUnitDefaults(int AToLetIn, int ALeaseLength) {
  if (!FCurrentlyVacant) return;
  FLeaseStart = IncValuationPeriods(AToLetIn, vpMONTHLY, Date());
  SetLeaseLengthInYears(ALeaseLength);
}

// Does more than answer: a dropped cost or loan is moved here on the spot, taken from its old
// parent first so that it does not stand under two. A tenancy is accepted, without moving it, when
// it has the same parent.
TORUObject* TORUTenancy::GetObjectToAddSiblingTo(TORUObject* ADropped) {
  if (!ADropped) return nullptr;
  if (dynamic_cast<TORUTenancy*>(ADropped)) return ADropped->Parent() == Parent() ? this : nullptr;
  const TORUClassInfo& info = ADropped->ClassInfo();
  if (info.InheritsFrom(std::string("TORUCost")) || info.InheritsFrom(std::string("TORUAdvancedCost")) ||
      info.InheritsFrom(std::string("TORULoan"))) {
    if (TORUObject* oldParent = ADropped->Parent()) oldParent->RemoveReferenceToChild(ADropped, false);
    AddChild(ADropped, -1);
    return this;
  }
  return nullptr;
}

int TORUTenancy::GetMemorySize() const {
  return TORUDataObject::GetMemorySize() + FEventList->GetMemorySize() +
         (FAccomList ? FAccomList->GetMemorySize() : 0);
}

namespace {

// The part handed over by the file reader replaces the one held. A part that
// came from the file itself is let go rather than freed: the reader frees
// every object that nothing holds once the file is read.
template <class T>
void TakeFilePart(std::unique_ptr<T>& AHeld, bool& AFromFile, T* APart) {
  if (AFromFile) (void)AHeld.release();
  // Frees the part made by the constructor. After a release nothing is held, and the new part is
  // simply taken.
  AHeld.reset(APart);
  AFromFile = true;
}

}  // namespace

// Parts handed over by the file reader replace the ones made at creation.
void TORUTenancy::LinkChild(TORUSaveableObject* AChild) {
  if (auto* erv = dynamic_cast<TORUERV*>(AChild)) {
    TakeFilePart(FERV, FERVFromFile, erv);
    // The ERV the list pointed to has just been replaced, so its pointer must follow at once.
    // Together with the branch below this makes the order in which the parts arrive unimportant.
    FEventList->SetERV(erv);
  } else if (auto* list = dynamic_cast<TORUEventList*>(AChild)) {
    TakeFilePart(FEventList, FEventListFromFile, list);
    SetEventListOwner(list);
    list->SetERV(FERV.get());  // whatever ERV its ERVID found, the list shares the one kept here
  } else if (auto* accommodation = dynamic_cast<TORUAccommodationList*>(AChild)) {
    TakeFilePart(FAccomList, FAccomListFromFile, accommodation);
  } else if (auto* node = dynamic_cast<TORUObject*>(AChild);
             node && node->ClassInfo().InheritsFrom(std::string("TORUAdvancedCost"))) {
    // A cost becomes a child in the tree and is not held like the three parts above; the loops
    // over NumberOfChildren find it there.
    AddChild(node, -1);
  } else {
    TORUDataObject::LinkChild(AChild);
  }
}

void TORUTenancy::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FERV.get());
  AList.push_back(FEventList.get());
  AList.push_back(FAccomList.get());
  TORUDataObject::GetListOfContainedObjects(AList);
}

// Passes the call on to the children. The tenancy's own events are not built here; that is left to
// PrepareForValuation.
void TORUTenancy::PostLoadingInitialisation() {
  for (int i = 0; i < NumberOfChildren(); ++i) Child(i)->PostLoadingInitialisation();
}

// ---- valuation run -----------------------------------------------------------------------------
namespace {
// An average year with leap days spread out, used to turn the days of a part payment into a share
// of the yearly rent.
constexpr double kDaysInYear = 365.25;

bool IsLeaseOrRentStart(const TORUEvent* AEvent) {
  return dynamic_cast<const TORULeaseStartEvent*>(AEvent) || dynamic_cast<const TORURentStartEvent*>(AEvent);
}
}  // namespace

// Brings events, ERV and payment dates in line with the file's dates and the settings set. An
// exception on the way is reported to the user and not passed on, so a caller cannot take a normal
// return as proof that the events were built.
bool TORUTenancy::PrepareForValuation() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  const TDateTime endDate = global ? global->EndDate() : 0;
  // The first test covers the two dates, the second catches changes made directly to the events,
  // the lease start, the rent start or the ERV since the last preparation.
  if (PreparationReusable(valuationDate, endDate) && EventsAsPrepared()) {
    // The events and payment dates stand; the run's revenue adjustments start again.
    FIncomeChanges->ClearRevAdjList();
    return TORUDataObject::PrepareForValuation();
  }
  // PreparationSucceeded below closes what this opens. An exception or the early return on a
  // refused lease leaves before it, so such an attempt is not recorded as a success.
  StartPreparation();
  try {
    SetUpTenancyValuationSettings();
    TORUTenancyValuationSettings* set = FTenValSets;
    // Caught by the handler below, which adds the parent's name to the message.
    if (!set) throw Exception("No tenancy valuation settings for Unit: " + UnitAddressName);

    const TDateTime nextReview = set->OperateBreakClauses() ? FNextReviewDate : FNextReviewDateNoBreakClause;
    // An ERV equal to a positive rent is raised by ten raw currency units, so the two differ
    // during the run. This changes the held ERV, but does not add up: on the next preparation they
    // are no longer equal.
    if (FERV->Amount() == fCurrentRent && fCurrentRent > Currency())
      FERV->SetAmount(FERV->Amount() + Currency::FromRaw(10));

    FEventList->ValuationDate = valuationDate;
    // The list is filled again by BuildIncomeChanges. Left standing, it would count the
    // adjustments of the last run a second time.
    FIncomeChanges->ClearRevAdjList();
    // Events entered by the user are not built from the lease dates, so those dates are not
    // checked and the result is set to OK.
    if (UserDefinedEvents) {
      TObjectDataErrorSet ok;
      ok.Include(odeOK);
      FValidateSelfResult = ok;
    }
    set->Growth()->SetValuationEndDate(endDate);
    FERV->SetGrowth(set->Growth());
    FERV->SetERVDate(valuationDate);
    FERV->SetWeighting(set->ERVPercentage());

    // The user's events stay as entered; just their rents are worked out, under the same limits on
    // increases as built events.
    if (UserDefinedEvents) {
      FEventList->SetNoRentIncreases(set->NoRentIncreasesAtAll(), set->NoRentReviewIncreases());
      FEventList->SetUpwardsOnlyForRentReviews(UpwardOnlyRentReviews);
      FEventList->SetUpPassingRents();
    } else {
      TDateTime buildTo = FLeaseEnd;
      int newLeaseMonths = 0;
      int newReviewYears = 0;
      if (set->RenewLease()) {
        // A renewed lease is built past the end date by the void, one review pattern and a day. An
        // end on 1 January 2030, 6 months of void and five-year reviews give 1 July 2030, then 1
        // July 2035, then 2 July 2035.
        buildTo = IncValuationPeriods(set->LettingVoidInMonths(), vpMONTHLY, endDate);
        buildTo = IncValuationPeriods(ReviewPatternInYears() * 12, vpMONTHLY, buildTo) + 1;
        // A vacant unit has no running lease to repeat, so the new terms come from the settings
        // set whatever NewLeaseLengthSameAsOld says.
        if (FCurrentlyVacant) {
          newLeaseMonths = set->NewLeaseLength() * 12;
          newReviewYears = set->NewReviewPeriods();
        } else if (set->NewLeaseLengthSameAsOld()) {
          // SetLeaseEnd does not touch the length, so it is worked out from the dates before it is
          // used for the new lease.
          ReCalculateLeaseLength();
          newLeaseMonths = FLeaseLengthInMonths;
          newReviewYears = ReviewPatternInYears();
        } else {
          newLeaseMonths = set->NewLeaseLength() * 12;
          newReviewYears = set->NewReviewPeriods();
        }
      }
      // The list must reach past the next review even when that lies beyond the lease end or the
      // run.
      if (buildTo < nextReview) buildTo = nextReview + 1;

      FEventList->SetOperateBreakClause(set->OperateBreakClauses());
      // A rent start on the day of the lease start is passed on as 0, the same as no separate rent
      // start.
      if (ImmediateRentStart || Day(FRentStart) == Day(FLeaseStart)) FRentStart = 0;
      // A vacant unit is taken as let once the void has run from the valuation date. This
      // overwrites the held lease start; the lease end stays where it is.
      if (FCurrentlyVacant && set->VacantAssumedStartToTrackVoidPeriods())
        FLeaseStart = IncValuationPeriods(set->LettingVoidInMonths(), vpMONTHLY, valuationDate);

      // Checked after a vacant unit's start has been moved, since the move can put it past the
      // lease end. A refused lease leaves before any event is built, with the reasons in
      // FValidateSelfResult.
      if (!ValidateSelf()) return true;

      TORUEventBuilder builder;
      // The builder takes its periods in months, so the patterns held in years are multiplied by
      // 12 here. The fields set below must all stand before BuildList is called.
      builder.Initialise(FEventList.get(), fCurrentRent.ToDouble(), FLeaseStart, FLeaseEnd, FRentStart,
                         nextReview, ReviewPatternInYears() * 12, newLeaseMonths, set->LettingVoidInMonths(),
                         set->RenewLease(), set->OperateBreakClauses(), newReviewYears * 12);
      // A letting void follows only a lease that ends within the run's whole months.
      const TDateTime holdEnd = global ? global->HoldPeriodEndDate() : 0;
      builder.HoldPeriodEndDate = holdEnd;
      auto* holding = dynamic_cast<TORUHoldingObject*>(Parent());
      if (holding) builder.GroundRentEndDate = holding->GetGroundRentDateIfExists();
      builder.CurrentlyVacant = FCurrentlyVacant;
      builder.RentFreeReletPeriod = set->RentFreePeriodOnReLet();
      // The unit's own sale cuts the events short in an IRR run alone, and just when early sales
      // are not ignored; 0 means no sale.
      builder.UnitSaleDate =
          ValuationType() == vtIRR && SellTenancyEarly && !IgnoreEarlySales() ? TenancySaleDate : 0;
      // In an IRR run the hold period can be stretched by some months for voids. The list is then
      // built at least that far, or the extra months would have no events.
      if (ValuationType() == vtIRR && holding && holding->HoldingObjectValSets()) {
        builder.HoldPeriodEndDate =
            IncValuationPeriods(holding->HoldingObjectValSets()->IRRVoidExtension(), vpMONTHLY, holdEnd);
        if (buildTo < builder.HoldPeriodEndDate) buildTo = builder.HoldPeriodEndDate;
      }
      builder.EffectiveDate = EffectiveDate;
      builder.ValuationDate = valuationDate;
      builder.BuildList(buildTo);

      FEventList->SetNoRentIncreases(set->NoRentIncreasesAtAll(), set->NoRentReviewIncreases());
      FEventList->SetUpwardsOnlyForRentReviews(UpwardOnlyRentReviews);
      // The extra day lets an event dated on the valuation date itself count as completed.
      FEventList->SetPassedEventsAsCompleted(valuationDate + 1);
      // Indexing takes the place of SetUpPassingRents here; exactly one of the two runs for built
      // events.
      if (FIndexedReviews) {
        FEventList->AddIndexing(IndexPercentage, IndexAllocation, IndexedReviewType);
      } else {
        FEventList->SetUpPassingRents();
      }
      // Lowered once the events have been built from the lease. In the branch for the user's own
      // events the flag is left as it was.
      FEventsNeedUpdating = false;
    }
    // Needs the finished events, so it comes after both branches.
    FPaymentDates->WorkOutPaymentDates(FEventList.get(), valuationDate, endDate, PaymentsMade,
                                       RentInAdvanceOrArrears);
    PreparationSucceeded(valuationDate, endDate);
    // Taken after all changes above, including the raised ERV and a moved lease start; an earlier
    // snapshot would differ at the next check and force a new build each time.
    StateOfEvents(FPreparedEvents);
  } catch (const std::exception& e) {
    const std::string parentName = Parent() ? Parent()->ShortName() : std::string();
    ReportValuationError(e.what(), "Please check the Events for " + parentName + "; Unit: " + UnitAddressName,
                         this);
  }
  return TORUDataObject::PrepareForValuation();
}

namespace {
// Compares dates by their exact bits, so the slightest change shows and no rounding margin is
// involved.
std::int64_t Bits(double AValue) { return std::bit_cast<std::int64_t>(AValue); }

// Five figures for each event. The address is among them, so an event replaced by another with the
// same date and rent is normally noticed as well.
void AddStateOfEvents(const TORUBaseEventList& AList, std::vector<std::int64_t>& oState) {
  for (int i = 0; i < AList.NumberOfEvents(); ++i) {
    const TORUEvent* e = AList.Event(i);
    oState.insert(oState.end(),
                  {static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(e)), Bits(e->EventDate()),
                   e->NewRent().Raw(), static_cast<std::int64_t>(e->Status()), Bits(e->CompletedDate)});
  }
}
}  // namespace

void TORUTenancy::StateOfEvents(std::vector<std::int64_t>& oState) const {
  const TORUBaseEventList* breaks = FEventList->BreakClauseList();
  oState.clear();
  // Made at its size: five figures for the tenancy, five for each event.
  oState.reserve(5 * (1 + static_cast<size_t>(FEventList->NumberOfEvents()) +
                      (breaks ? static_cast<size_t>(breaks->NumberOfEvents()) : 0)));
  // Five figures for the tenancy itself. With 8 events and 2 break clauses the whole snapshot
  // holds 5 * (1 + 8 + 2) = 55 figures.
  oState.insert(oState.end(), {Bits(FLeaseStart), Bits(FRentStart), FERV->Amount().Raw(),
                               static_cast<std::int64_t>(FEventList->RentReviewOutstanding),
                               Bits(FEventList->ValuationDate)});
  AddStateOfEvents(*FEventList, oState);
  if (breaks) AddStateOfEvents(*breaks, oState);
}

bool TORUTenancy::EventsAsPrepared() const {
  // The buffer keeps its memory between calls, and each thread has its own. StateOfEvents empties
  // it before filling, so nothing of another tenancy's snapshot is left in it.
  thread_local std::vector<std::int64_t> now;
  StateOfEvents(now);
  return now == FPreparedEvents;
}

void TORUTenancy::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) {
  auto* period = ORUKindCast<TORUTenancyCashflowPeriod>(&iIncome);
  // A period of another kind has no place for rents and adjustments, so it raises instead of being
  // passed over in silence.
  if (!period) throw EArgumentError("A tenancy fills only a tenancy cash-flow period");
  const TORUGlobalValuationSettings* global = iIncome.GlobalSettings();
  SetUpNewCashflowUsingAtDates(*period, global ? global->CashflowPeriods() : vpQUARTERLY);
}

// No set-up moves an object or swaps the file's settings: the climb to them
// is made once per set-up (and parent).
TORUGlobalValuationSettings* TORUTenancy::GlobalSettingsForSetUp() {
  const unsigned long long setUp = OpenSetUp();
  // Zero means that no set-up is open. The settings may then change between calls, so they are
  // looked up each time.
  if (setUp == 0) return GlobalValuationSettings();
  // The number of the set-up and the parent together form the key: a new run or a move in the tree
  // makes the climb happen again.
  if (FSetUpGlobal.SetUp != setUp || FSetUpGlobal.Parent != Parent())
    FSetUpGlobal = {setUp, Parent(), GlobalValuationSettings()};
  return FSetUpGlobal.Global;
}

// Fills one period in steps: the unit's sale, the rent for each payment date, the balancing
// payments, then the events and costs with their adjustments. PrepareForValuation must have run,
// as the events and payment dates are read as they stand.
void TORUTenancy::SetUpNewCashflowUsingAtDates(TORUTenancyCashflowPeriod& iIncome, TValuationPeriod) {
  if (!IncludeInValuation()) return;
  TORUGlobalValuationSettings* global = GlobalSettingsForSetUp();
  TORUTenancyValuationSettings* set = TenValSets();
  if (!global || !set) return;
  const TDateTime start = Day(iIncome.StartDate());
  const TDateTime end = Day(iIncome.EndDate());

  // Both ends of the period count, compared as whole days, so a sale on its last day still falls
  // within it.
  if (SellTenancyEarly && !IgnoreEarlySales() && Day(TenancySaleDate) >= start &&
      Day(TenancySaleDate) <= end) {
    iIncome.SetSalePrice(TenancySalePrice);
    iIncome.SetSaleCosts(TenancySaleCosts);
  }

  if (!iIncome.ExtraPeriod()) {
    std::optional<double> base;
    auto visit = [&](TDateTime d, void*, int) {
      // Rent due on the day of the property's sale or later is not recorded.
      if (UsePropertySaleDate() && d >= PropertySaleDate()) return false;
      TORUEvent* event = EventInForceAt(d);
      if (!event) return true;
      TORURentAtDate* record = iIncome.AddRentAtDate();
      record->SetDate(Day(d));
      // The traditional method values hard core and top slice at separate rates; the other types
      // use the one discount rate for both.
      if (iIncome.ValuationType() == vtTrad) {
        record->HardCoreRate = set->HardcoreRate();
        record->TopsliceRate = set->TopsliceRate();
      } else {
        record->HardCoreRate = record->TopsliceRate = set->DiscountRate();
      }
      // Worked out at the first payment that needs it and kept for the rest of the period, as it
      // does not depend on the payment date.
      if (!base) base = GetRentStartBaseRent();
      AddRentForPaymentDate(*record, PaymentsMade, event, d, *base, *global);
      return true;
    };
    FPaymentDates->ForEachPaymentInPeriod(start, end, visit, FPaymentDatesReadFrom);
  }

  // Rent is shared out between buyer and seller in IRR runs alone: the purchase in the first
  // period, on the valuation date, and the sale in the extra period, on the end date.
  if (global->BalancingPayments() && iIncome.ValuationType() == vtIRR) {
    if (iIncome.PeriodNumber() == 0 && !iIncome.ExtraPeriod()) {
      TORURentAtDate* record = iIncome.AddRentAtDate();
      record->SetDate(Day(global->ValuationDate()));
      record->BalancingPayment = GetPurchaseBalancingPayment();
    }
    if (iIncome.ExtraPeriod()) {
      TORURentAtDate* record = iIncome.AddRentAtDate();
      record->SetDate(Day(global->EndDate()));
      record->BalancingPayment = GetSaleBalancingPayment();
    }
  }

  // The extra period comes after the last rents, so the income changes are gathered here and the
  // events and costs below are left out.
  if (iIncome.ExtraPeriod()) {
    GetIncomeChangesDuringCashflowSetUp();
    return;
  }
  FEventList->ForEachEventOnDays(start, end, [&](TORUEvent* e) {
    iIncome.AddDescription(GetIncomeDescriptionFromEvent(e));
    AddRevenueAdjustmentsForEvent(e, iIncome);
  });
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUAdvancedCost* cost = GetCost(i);
    if (IsRevenueCost(cost))
      cost->GetPaymentsForRevenueAdjustmentForTenancy(
          *this, start, end, [&iIncome] { return iIncome.AddRevenueAdjustmentOther(); });
  }
}

void TORUTenancy::AddRentForPaymentDate(TORURentAtDate& ioRecord, TTenancyPaymentsMade iPaymentsMade,
                                        TORUEvent* iEvent, TDateTime iDate, double iBaseRent,
                                        const TORUGlobalValuationSettings& iGlobal) {
  const double base = iBaseRent;
  TORUEvent* event = iEvent;
  // On the day a lease ends, the event in force is the lease end itself; the payment due that day
  // belongs to the lease before it, so the event before is used.
  if (ORUKindIs<TORULeaseEndEvent>(event) && Day(event->EventDate()) == Day(iDate) && event->PreviousEvent())
    event = event->PreviousEvent();
  const double rent = event->PassingRent().ToDouble();
  const double k = RentFractionForPayment(event, iDate, iPaymentsMade, iGlobal);
  // The three states are tested one by one and not as alternatives, so an event that answers yes
  // to more than one adds to each of those totals.
  if (event->Completed()) ioRecord.KnownRent += rent * k;
  if (event->Projected()) ioRecord.ProjectedRent += rent * k;
  if (event->RentAgreed()) ioRecord.AgreedRent += rent * k;
  // The rent up to the base is hard core, the excess is top slice. At a quarter, a rent of 100,000
  // over a base of 80,000 gives 20,000 and 5,000; a rent of 60,000 gives 15,000 and 0.
  const double hardCore = rent > base ? base * k : rent * k;
  const double topSlice = rent > base ? (rent - base) * k : 0;
  // The ground rent carries the same fraction as the rent, so a payment for part of a period bears
  // part of it.
  if (iGlobal.AllocateGroundRentToUnits()) {
    if (auto* estate = ORUKindCast<TORUEstate>(Parent()))
      ioRecord.GroundRent = k * estate->GetGroundRentPaymentsForTenancyForDate(this, iDate);
  }
  ioRecord.SetRentHardCore(ioRecord.RentHardCore() + hardCore);
  ioRecord.SetRentTopSlice(ioRecord.RentTopSlice() + topSlice);
}

// The share of a year's rent due on a payment date. It is an equal part, 0.25 for four payments a
// year, unless balancing payments are on in an IRR run; then a period cut by a start or an end
// counts its days.
double TORUTenancy::RentFractionForPayment(const TORUEvent* iEvent, TDateTime iDate,
                                           TTenancyPaymentsMade iPaymentsMade,
                                           const TORUGlobalValuationSettings& iGlobal) {
  const double perPayment = 1.0 / PaymentsPerYear(iPaymentsMade);
  if (!iGlobal.BalancingPayments() || ValuationType() != vtIRR) return perPayment;
  const TDateTime t = Day(iDate);
  if (RentInAdvanceOrArrears == pdInAdvance) {
    const TDateTime next = Day(FPaymentDates->GetNextPaymentAfterDate(t));
    std::optional<TDateTime> leaseEnd;
    // Looks for a lease end between this payment and the next. One that falls on the next payment
    // date does not shorten this payment, so the loop stops there.
    for (const TORUEvent* e = iEvent; e; e = e->NextEvent()) {
      if (next != 0 && Day(e->EventDate()) >= next) break;
      if (e->IsEventActivatedLeaseEnd()) {
        leaseEnd = Day(e->EventDate());
        break;
      }
    }
    // Without a later payment date only a lease end cuts the payment short.
    if (!leaseEnd && next == 0) return perPayment;
    const TDateTime end = leaseEnd ? *leaseEnd : next;
    // A rent that starts on the payment day pays for the days up to the next one: 1 February to 25
    // March is 52 days in a common year, and 52 / 365.25 gives 0.142 rather than 0.25.
    if (iEvent->IsEventActualRentStart() && Day(iEvent->EventDate()) == t) return (end - t) / kDaysInYear;
    if (!leaseEnd) return perPayment;
    // Paid up to the lease end. A lease that ends on the payment day itself gives 0 days, so no
    // rent.
    return (end - t) / kDaysInYear;
  }
  // Payment in arrears looks the other way: it covers the days since the previous payment date, or
  // since a lease or rent start that came after it.
  const TDateTime previous = Day(FPaymentDates->GetPreviousPaymentBeforeDate(t));
  TDateTime start = previous;
  for (const TORUEvent* e = iEvent; e && Day(e->EventDate()) > previous; e = e->PreviousEvent()) {
    if (IsLeaseOrRentStart(e)) {
      start = Day(e->EventDate());
      break;
    }
  }
  if (iEvent->IsEventActivatedLeaseEnd() && Day(iEvent->EventDate()) == t) return (t - start) / kDaysInYear;
  if (start == previous) return perPayment;
  return (t - start) / kDaysInYear;
}

// The rent already paid for days after the transaction. With 40 days left to the next payment and
// a yearly rent of 36,525, that is 36,525 * 40 / 365.25 = 4,000.
double TORUTenancy::GetBalancingPaymentForInAdvance(TDateTime iTransactionDate) {
  const TDateTime t = Day(iTransactionDate);
  // The state on the day before, so that an event on the transaction day does not hide the lease
  // that paid. No lease then means nothing to share out.
  TORUEvent* inForce = EventInForceAt(t - 1);
  if (!inForce || inForce->IsEventActivatedLeaseEnd()) return 0;
  // Asking before the following day lets a payment due on the transaction day count as the
  // previous one.
  const TDateTime previous = Day(FPaymentDates->GetPreviousPaymentBeforeDate(t + 1));
  const TDateTime next = Day(FPaymentDates->GetNextPaymentAfterDate(t));
  TDateTime end = next;
  for (TORUEvent* e = inForce->NextEvent(); e && (next == 0 || Day(e->EventDate()) < next);
       e = e->NextEvent()) {
    if (e->IsEventActivatedLeaseEnd()) {
      end = Day(e->EventDate());
      break;
    }
  }
  if (end == 0) return 0;  // no later payment date and no lease end: nothing paid past the transaction
  TORUEvent* rentEvent = inForce;
  // The money was paid at the rent of the last payment date, so changes since then are passed
  // over, back to the event in force on that date. A lease or rent start on the way ends the walk.
  while (rentEvent && Day(rentEvent->EventDate()) > previous && !IsLeaseOrRentStart(rentEvent))
    rentEvent = rentEvent->PreviousEvent();
  if (!rentEvent) throw Exception("First Event is not lease start in Unit: " + UnitAddressName);
  return rentEvent->PassingRent().ToDouble() * (end - t) / kDaysInYear;
}

// The rent earned before the transaction but not yet paid: at 36,525 a year and 30 days since the
// last payment, 36,525 * 30 / 365.25 = 3,000.
double TORUTenancy::GetBalancingPaymentForInArrears(TDateTime iTransactionDate) {
  const TDateTime t = Day(iTransactionDate);
  TORUEvent* inForce = EventInForceAt(t - 1);
  if (!inForce || inForce->IsEventActivatedLeaseEnd()) return 0;
  const TDateTime previous = Day(FPaymentDates->GetPreviousPaymentBeforeDate(t + 1));
  const TDateTime next = Day(FPaymentDates->GetNextPaymentAfterDate(t));
  TDateTime start = previous;
  for (TORUEvent* e = inForce; e && Day(e->EventDate()) > previous; e = e->PreviousEvent()) {
    if (IsLeaseOrRentStart(e)) {
      start = Day(e->EventDate());
      break;
    }
  }
  TORUEvent* last = inForce;
  // Finds the last event before the next payment, as the payment in arrears is made at the rent in
  // force then. A lease end carries no rent of its own, so the event before it is used.
  for (TORUEvent* e = inForce; e && (next == 0 || Day(e->EventDate()) < next); e = e->NextEvent()) last = e;
  if (last->IsEventActivatedLeaseEnd() && last->PreviousEvent()) last = last->PreviousEvent();
  return last->PassingRent().ToDouble() * (t - start) / kDaysInYear;
}

// In advance, the seller holds rent for days after the purchase, so the buyer gains it. In
// arrears, the buyer's first payment includes days before the purchase, so that part is taken off.
// GetSaleBalancingPayment turns both signs round.
double TORUTenancy::GetPurchaseBalancingPayment() {
  const TDateTime date = GlobalValuationDate();
  return RentInAdvanceOrArrears == pdInAdvance ? GetBalancingPaymentForInAdvance(date)
                                               : -GetBalancingPaymentForInArrears(date);
}

double TORUTenancy::GetSaleBalancingPayment() {
  const TDateTime date = GlobalEndDate();
  return RentInAdvanceOrArrears == pdInAdvance ? -GetBalancingPaymentForInAdvance(date)
                                               : GetBalancingPaymentForInArrears(date);
}

double TORUTenancy::RevenueAdjustmentForEvent(TORUBaseAdjustment& AAdjustment, TORUEvent* AEvent) {
  // No formula means no amount, whatever the event.
  if (AAdjustment.Formula().empty()) return 0;
  TORUAdjustmentFigures figures;
  // Only the rent the adjustment sees is asked for: an event's passing rent may set its new rent.
  if (AEvent) {
    // Some adjustments are based on the rent before the event, others on the rent it sets. With no
    // earlier event to read, the rent stays 0.
    TORUEvent* seen = AAdjustment.SeesRentBeforeEvent() ? AEvent->PreviousEvent() : AEvent;
    figures.Rent = seen ? seen->PassingRent().ToDouble() : 0;
    figures.ERV = GetERVAtDate(AEvent->EventDate());
  }
  figures.Area = AccommodationTotalArea();
  return AAdjustment.AdjustmentFor(figures);
}

namespace {
// The adjustment of the tenancy's set that an event attracts, with its amount
// and description; none for an event that attracts none.
struct TEventAdjustment {
  enum TKind { kNone, kRentReview, kNewLetting, kLeaseExpiry, kFixedUplift, kBreakClause } Kind = kNone;
  double Amount = 0;
  std::string Description;
};

// Used for the cash flow and for the income changes alike, so that both attract the same
// adjustments with the same amounts.
TEventAdjustment AdjustmentForEvent(TORUTenancy& ATenancy, TORUTenancyValuationSettings& ASet,
                                    TORUEvent* AEvent) {
  TEventAdjustment result;
  auto take = [&](TORUBaseAdjustment* AAdjustment, TEventAdjustment::TKind AKind) {
    // A missing or disabled adjustment leaves the kind at kNone, and the callers then add nothing.
    if (!AAdjustment || !AAdjustment->Enabled()) return;
    result.Kind = AKind;
    result.Amount = ATenancy.RevenueAdjustmentForEvent(*AAdjustment, AEvent);
    result.Description = AAdjustment->Description();
  };
  if (ORUKindIs<TORURentReviewEvent>(AEvent)) {
    take(ASet.RentReviewAdjustment(), TEventAdjustment::kRentReview);
  } else if (ORUKindIs<TORULeaseStartEvent>(AEvent)) {
    take(ASet.NewLettingAdjustment(), TEventAdjustment::kNewLetting);
  } else if (ORUKindIs<TORULeaseEndEvent>(AEvent)) {
    take(ASet.LeaseEndAdjustment(), TEventAdjustment::kLeaseExpiry);
  } else if (ORUKindIs<TORUFixedUpliftEvent>(AEvent)) {
    take(ASet.FixedUpliftAdjustment(), TEventAdjustment::kFixedUplift);
  } else if (auto* option = ORUKindCast<TORUBreakClauseEvent>(AEvent)) {
    // A break clause carries its own two formulas, so the settings set plays no part here. The
    // text stays empty, and AddIncomeChangeAdjustmentsForEvent puts one in.
    const std::string& formula =
        option->ActivateBreakClause ? option->PenaltyOnBreaking : option->IncentiveToStay;
    if (!formula.empty()) {
      TORUBreakClauseAdjustment adjustment;
      adjustment.SetFormula(formula);
      const double amount = ATenancy.RevenueAdjustmentForEvent(adjustment, AEvent);
      result.Kind = TEventAdjustment::kBreakClause;
      // Adjustments are counted as costs and taken off the rent. A penalty received when the break
      // is taken is therefore negative, 10,000 becoming -10,000, while an incentive paid to stay
      // is positive.
      result.Amount = option->ActivateBreakClause ? -amount : amount;
    }
  }
  return result;
}
}  // namespace

void TORUTenancy::AddRevenueAdjustmentsForEvent(TORUEvent* iEvent, TORUTenancyCashflowPeriod& iPeriod) {
  TORUTenancyValuationSettings* set = TenValSets();
  if (!set) return;
  const TEventAdjustment found = AdjustmentForEvent(*this, *set, iEvent);
  TORURevenueAdjustmentAtDate* record = nullptr;
  // Every kind but kNone must set the record, which is used without a test below. A kind added to
  // TEventAdjustment needs its own case here.
  switch (found.Kind) {
    case TEventAdjustment::kNone:
      return;
    case TEventAdjustment::kRentReview:
      record = iPeriod.AddRevenueAdjustmentRentReview();
      break;
    case TEventAdjustment::kNewLetting:
      record = iPeriod.AddRevenueAdjustmentNewLetting();
      break;
    case TEventAdjustment::kLeaseExpiry:
      record = iPeriod.AddRevenueAdjustmentLeaseExpiry();
      break;
    case TEventAdjustment::kFixedUplift:
      record = iPeriod.AddRevenueAdjustmentFixedUplift();
      break;
    case TEventAdjustment::kBreakClause:
      record = iPeriod.AddRevenueAdjustmentBreakClause();
      break;
  }
  record->SetDate(iEvent->EventDate());
  record->DiscountRate = set->DiscountRate();
  record->RevenueAdjustment = found.Amount;
  record->SetDescription(found.Description);
}

void TORUTenancy::AddIncomeChangeAdjustmentsForEvent(TORUEvent* iEvent) {
  TORUTenancyValuationSettings* set = TenValSets();
  if (!set) return;
  const TEventAdjustment found = AdjustmentForEvent(*this, *set, iEvent);
  // An event without a date has no place among dated income changes and is passed over.
  if (found.Kind == TEventAdjustment::kNone || !(iEvent->EventDate() > 0)) return;
  const std::string description = found.Kind == TEventAdjustment::kBreakClause
                                      ? GetIncomeDescriptionFromEvent(iEvent)
                                      : found.Description;
  FIncomeChanges->AddRevAdj(iEvent->EventDate(), found.Amount, false, description);
}

// Prepares first, which empties the list of adjustments whether or not the events are rebuilt, and
// then takes in the parents' costs too.
void TORUTenancy::GetIncomeChanges() {
  PrepareForValuation();
  BuildIncomeChanges(true);
}

// The run has prepared the tenancy already, so this neither prepares again nor takes in the
// parents' costs.
void TORUTenancy::GetIncomeChangesDuringCashflowSetUp() { BuildIncomeChanges(false); }

// Hints to the processor, with no effect on any figure. Meant as separate passes: the first
// fetches the tenancy's own parts, a later one reads through them to reach the events and, if
// asked, the dates and cost schedules.
void TORUTenancy::PrefetchForSetUp(bool AOwnParts, bool ADates) const {
  if (AOwnParts) {
    ORUPrefetch(this, sizeof(TORUTenancy));
    ORUPrefetch(FEventList.get(), sizeof(TORUEventList));
    ORUPrefetch(FPaymentDates.get(), sizeof(TORUTenancyPaymentDates));
    ORUPrefetch(FIncomeChanges.get(), sizeof(TORUIncomeChanges));
    for (int i = 0; i < NumberOfChildren(); ++i) ORUPrefetch(Child(i), sizeof(TORUAdvancedCost));
    return;
  }
  if (FEventList)
    for (int e = 0; e < FEventList->NumberOfEvents(); ++e)
      ORUPrefetch(FEventList->Event(e), sizeof(TORUEvent));
  if (!ADates) return;
  if (FPaymentDates) FPaymentDates->PrefetchDates();
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (const TORUAdvancedCost* cost = GetCost(i)) cost->PrefetchSchedule();
}

// Adds to the list without emptying it, so it should run once after each preparation; a second
// call would enter the same events and costs again.
void TORUTenancy::BuildIncomeChanges(bool AWithParentsCosts) {
  const TDateTime valuationDate = GlobalValuationDate();
  for (TORUEvent* e = FEventList->GetFirstEvent(); e; e = e->NextEvent()) {
    // Events before the valuation date are left out, one on the date itself is kept.
    if (e->EventDate() >= valuationDate) AddIncomeChangeAdjustmentsForEvent(e);
  }
  std::vector<TORUObject*> costs;
  if (AWithParentsCosts) GetListOfParentsRevenueAdjustments(costs);
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (IsRevenueCost(GetCost(i))) costs.push_back(GetCost(i));
  }
  for (TORUObject* object : costs) {
    // While a run has copied an estate's cost onto this unit, the copy stands for it.
    auto* cost = dynamic_cast<TORUAdvancedCost*>(object);
    if (cost && !(cost->AllocatedToUnits && cost->Parent() != this))
      cost->GetPaymentsForRevenueAdjustmentForIncomeChanges(*this);
  }
  // The adjustments from events and costs must all be in before the changes are worked out, so
  // these two calls come last.
  FIncomeChanges->SetTenancy(this);
  FIncomeChanges->GetIncomeChanges();
}
