/*
 * Works out the rent each kind of lease or ground-rent event brings in, and registers the classes
 * and their stored properties. A rent rule first asks whether the rent is settled, entered or
 * given by a formula; failing those it usually takes the ERV at the event date. Many rules read
 * the previous event, so one call to PassingRent can run back along the chain and rewrite NewRent
 * on several events. Links, parent list and ERV must therefore be in place before rents are read.
 * The closing functions map display names to classes and create events from them.
 */
#include "model/events/ORUEvent.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "model/eval/ExpressionEvaluator.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUEventRef.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUTenancySource.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace {

// Drops the time of day, so two moments on one date compare equal: 45000.25 and 45000.75 both give
// 45000.
double Day(TDateTime d) { return std::trunc(d); }
// Goes to the nearest whole day instead, so 45000.75 gives 45001 here but 45000 from Day.
double RoundedDay(TDateTime d) { return std::nearbyint(d); }

// A floating-point amount as money; anything that cannot be held gives 0.
Currency ToMoney(double v) {
  // NaN and infinity are turned away before the conversion; the catch deals with finite values
  // that the Currency constructor rejects by throwing.
  if (!std::isfinite(v)) return Currency();
  try {
    return Currency(v);
  } catch (const std::exception&) {
    return Currency();
  }
}

}  // namespace

// The argument only selects the overload. The names stand in the same order as the enumerators, so
// a change to one list has to be made in the other.
const TORUEnumInfo& EnumInfoOf(TORUEventStatus) {
  static const TORUEnumInfo info{
      "TORUEventStatus",
      {"esHistorical", "esCurrentCompleted", "esCurrentProjected", "esCurrentDateAndRentSet",
       "esCurrentDateOnlySet", "esProjected", "esProjectedAgreed", "esUnknown"}};
  return info;
}

const TORUEnumInfo& EnumInfoOf(TBreakClauseType) {
  static const TORUEnumInfo info{"TBreakClauseType", {"bctLandlord", "bctTenant", "bctEither"}};
  return info;
}

// esProjectedAgreed has no case of its own and gets the empty suffix through the default.
std::string EventStatusSuffix(TORUEventStatus AStatus) {
  switch (AStatus) {
    case esHistorical:
      return " (Historical)";
    case esCurrentCompleted:
      return " (Current Completed)";
    case esCurrentProjected:
      return " (Current projected)";
    case esCurrentDateAndRentSet:
      return " (Current Rent and Date Set)";
    case esCurrentDateOnlySet:
      return " (Current Date Only Set)";
    case esProjected:
      return " (projected)";
    case esUnknown:
      return " (Unknown)";
    default:
      return "";
  }
}

// to_chars ignores the locale, so the decimal sign is a full stop everywhere. It writes no
// terminating null, which is why the string is built from the two ends of the text.
std::string MoneyFormulaText(Currency AAmount) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, AAmount.ToDouble());
  return std::string(buf, res.ptr);
}

// ---- TORUEvent ---------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUEvent);
// Properties listed with a setter go through it, while the plain fields are bound directly.
// RentFormula is virtual and stays so through its member pointer, so a lease end reports "0" here
// whatever text is stored.
const TORUClassInfo& TORUEvent::StaticClassInfo() {
  using C = TORUEvent;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUSaveableObject>("TORUEvent", [](TORUPropertyTable<C>& p) {
        p.Enum("Status", &C::Status, &C::SetStatus);
        p.String("NextEventID", &C::NextEventID, &C::SetNextEventID);
        p.String("PreviousEventID", &C::PreviousEventID, &C::SetPreviousEventID);
        p.Currency("NewRent", &C::NewRent, &C::SetNewRent);
        p.Date("EventDate", &C::EventDate, &C::SetEventDate);
        p.String("ERVID", &C::ERVID, &C::SetERVID);
        p.Date("CompletedDate", &C::CompletedDate);
        p.Boolean("NoRentIncreasesAtAll", &C::NoRentIncreasesAtAll);
        p.Boolean("NoRentReviewIncreases", &C::NoRentReviewIncreases);
        p.Boolean("UserDefined", &C::UserDefined);
        p.Boolean("CompletedUserDefined", &C::CompletedUserDefined);
        p.Boolean("UserFixed", &C::UserFixed);
        p.String("RentFormula", &C::RentFormula, &C::SetRentFormula);
        p.Boolean("UseRentFormula", &C::UseRentFormula);
      });
  return info;
}

// Virtual calls made here reach only this class's versions. Kinds that can sit in a side list
// therefore call their own AttachToList again from their own constructors.
TORUEvent::TORUEvent(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {
  SetNewRent(Currency());
  SetEventDate(0);
  TORUEvent::AttachToList(AParent);
}

// Defined here because the header only forward-declares TExpressionEvaluator, and destroying the
// unique_ptr needs the complete type.
TORUEvent::~TORUEvent() = default;

void TORUEvent::ChainChanged() {
  if (FHoldingList) FHoldingList->ChainChanged();
}

// Called on both sides of the assignment so that the old list and the new one each hear of the
// change; a null list on either side is skipped.
void TORUEvent::SetHoldingList(TORUBaseEventList* AValue) {
  ChainChanged();
  FHoldingList = AValue;
  ChainChanged();
}

void TORUEvent::SetNewRent(Currency AValue) { FNewRent = AValue; }

// The date is stored first, then compared with both neighbours. With neighbours at 100 and 200, a
// new date of 150 stays put and 250 asks the list to move the event. Equal dates count as in
// order. The holding list does the move; the parent list stands in when there is none, and with
// neither the event keeps its place.
void TORUEvent::SetEventDate(TDateTime AValue) {
  ChainChanged();
  FEventDate = AValue;
  const bool beforePrevious = FPreviousEvent && FPreviousEvent->FEventDate > FEventDate;
  const bool afterNext = FNextEvent && FEventDate > FNextEvent->FEventDate;
  if (!beforePrevious && !afterNext) return;
  TORUBaseEventList* list = FHoldingList;
  if (!list) list = FParentEventList;
  if (list) list->MoveEvent(this);
}

std::string TORUEvent::RentFormula() const { return FRentFormula; }

void TORUEvent::SetRentFormula(const std::string& AValue) {
  FRentFormula = InsertZeroBeforeDecimalPoints(AValue);
  CleanUpFormula(FRentFormula);
}

// Sets one side of the link only; the neighbour's own pointer has to be set separately. Passing
// null clears the pointer but keeps the last PreviousEventID.
void TORUEvent::SetPreviousEvent(TORUEvent* AValue) {
  ChainChanged();
  FPreviousEvent = AValue;
  if (AValue) FPreviousEventID = AValue->ORUID();
}

// Follows the same rule as SetPreviousEvent: one side only, and null leaves NextEventID as it was.
void TORUEvent::SetNextEvent(TORUEvent* AValue) {
  ChainChanged();
  FNextEvent = AValue;
  if (AValue) FNextEventID = AValue->ORUID();
}

// PassingRent is called for its side effect of refreshing NewRent, and runs the rule of the actual
// event kind. Null drops the pointer but leaves ERVID and the rent untouched. SetERVDirect binds
// without any of this.
void TORUEvent::SetERV(TORUERV* AValue) {
  FERV = AValue;
  if (AValue) {
    FERVID = AValue->ORUID();
    PassingRent();
  }
}

// ---- predicates
bool TORUEvent::Historic() const { return FStatus == esHistorical; }
// CompletedUserDefined makes an event completed whatever its status says.
bool TORUEvent::Completed() const {
  return FStatus == esHistorical || FStatus == esCurrentCompleted || CompletedUserDefined;
}
// UserFixed alone is enough, so a fixed event with status esProjected is both current and
// projected. The two groups also share esCurrentProjected.
bool TORUEvent::Current() const {
  return FStatus == esCurrentCompleted || FStatus == esCurrentProjected ||
         FStatus == esCurrentDateAndRentSet || FStatus == esCurrentDateOnlySet || UserFixed;
}
bool TORUEvent::CurrentCompleted() const {
  return FStatus == esCurrentCompleted || (UserFixed && CompletedUserDefined);
}
bool TORUEvent::CurrentUncompleted() const {
  return FStatus == esCurrentProjected || FStatus == esCurrentDateAndRentSet ||
         FStatus == esCurrentDateOnlySet || (UserFixed && !CompletedUserDefined);
}
bool TORUEvent::Projected() const {
  return FStatus == esCurrentProjected || FStatus == esProjected || FStatus == esProjectedAgreed;
}
bool TORUEvent::FixedDate() const {
  return FStatus == esCurrentDateAndRentSet || FStatus == esCurrentDateOnlySet ||
         FStatus == esProjectedAgreed;
}
bool TORUEvent::RentAgreed() const { return FStatus == esCurrentDateAndRentSet; }
// Tests the status alone; CompletedUserDefined and UserFixed have no say. The rent rules use this
// test to decide whether a stored rent stands, so an event can be Completed() and still have its
// rent recomputed.
bool TORUEvent::CompletedOrRentAgreed() const {
  return FStatus == esHistorical || FStatus == esCurrentCompleted || FStatus == esCurrentDateAndRentSet ||
         FStatus == esProjectedAgreed;
}

// ---- helpers
TORUTenancySource* TORUEvent::ParentTenancy() const {
  return FParentEventList ? FParentEventList->ParentTenancy() : nullptr;
}

Currency TORUEvent::ERVValueAt(TDateTime ADate) const {
  return FERV ? FERV->GetERVForDate(ADate) : Currency();
}

// Compares whole days, so an event at any hour of the valuation day counts as on it. Without a
// parent list the valuation date is taken as 0.
bool TORUEvent::OnOrAfterValuationDay() const {
  const TDateTime valuationDate = FParentEventList ? FParentEventList->ValuationDate : 0;
  return Day(FEventDate) >= Day(valuationDate);
}

// A settled rent, or one from before the valuation day, is returned as stored. Otherwise the ERV
// at the event date replaces NewRent, and with no ERV bound that means it becomes 0.
Currency TORUEvent::BasePassingRent() {
  if (!CompletedOrRentAgreed() && OnOrAfterValuationDay()) {
    const Currency rent = ERVValueAt(FEventDate);
    SetNewRent(rent);
    return rent;
  }
  return FNewRent;
}

Currency TORUEvent::PreviousNewRent() const {
  return FPreviousEvent ? FPreviousEvent->NewRent() : Currency();
}
// Although const, this runs the previous event's own rule, which may rewrite that event's NewRent
// and those further back. PreviousNewRent reads the stored figure and changes nothing.
Currency TORUEvent::PreviousPassingRent() const {
  return FPreviousEvent ? FPreviousEvent->PassingRent() : Currency();
}
bool TORUEvent::NextIsRentStart() const { return ORUKindIs<TORURentStartEvent>(FNextEvent); }

// ---- rent rules
double TORUEvent::GetRentFromFormula() {
  std::string formula = RentFormula();
  if (formula.empty()) return 0;
  try {
    double erv = 0, area = 0, rent = 0;
    TORUTenancySource* tenancy = ParentTenancy();
    if (tenancy) {
      // The ERV is read one day before the event, so it is the value just ahead of the change.
      erv = tenancy->TenancyERVAtDate(FEventDate - 1);
      area = tenancy->TenancyTotalArea();
    }
    // The base rent is picked in this order: the ERV for a vacant tenancy, then the rent before
    // the event when there is a previous one, then the tenancy's current rent. If none applies it
    // stays 0.
    if (tenancy && tenancy->TenancyCurrentlyVacant()) {
      rent = erv;
    } else if (FPreviousEvent) {
      rent = GetRentBeforeEvent().ToDouble();
    } else if (tenancy) {
      rent = tenancy->TenancyCurrentRentPA().ToDouble();
    }
    // Cleaned again because SetRentFormulaAsWritten stores text without cleaning it. Only the
    // local copy changes.
    CleanUpFormula(formula);
    if (!FEvaluator) FEvaluator = std::make_unique<TExpressionEvaluator>();
    FEvaluator->SetExpression(formula);
    TNamedValues& values = FEvaluator->NamedValues();
    // Each figure is offered under a long and a short name, and both must carry the same value.
    values.Add("Rent", rent);
    values.Add("R", rent);
    values.Add("ERV", erv);
    values.Add("E", erv);
    values.Add("Area", area);
    values.Add("A", area);
    // The sign is dropped, so a formula that works out at -500 gives a rent of 500.
    const double value = std::fabs(static_cast<double>(FEvaluator->Value()));
    return std::isfinite(value) ? value : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// A null parent leaves the present parent list in place. This sets only the pointer used by the
// rent rules; it does not put the event into a chain.
void TORUEvent::AttachToList(TORUSaveableObject* AParent) {
  if (AParent) FParentEventList = ORUKindCast<TORUEventList>(AParent);
}

Currency TORUEvent::GetRentBeforeEvent() { return PreviousNewRent(); }

// Unlike PassingRent this writes nothing and ignores the valuation day: an unsettled event gives
// the ERV at its date even when that date has passed.
Currency TORUEvent::ContractedRent() {
  if (CompletedOrRentAgreed()) return FNewRent;
  return ERVValueAt(FEventDate);
}

Currency TORUEvent::PassingRent() { return BasePassingRent(); }

Currency TORUEvent::GetERVAtEventStart() { return ERVValueAt(FEventDate); }
Currency TORUEvent::GetERVForDate(TDateTime ADate) { return ERVValueAt(ADate); }
bool TORUEvent::IsEventActivatedLeaseEnd() const { return false; }
bool TORUEvent::IsEventActualRentStart() const { return false; }

// Looks past a next event with no rent when another follows exactly one day later: a lease end on
// day 45000 followed by a start on 45001 yields the start. A zero-rent event with a longer gap
// after it is returned itself.
TORUEvent* TORUEvent::GetNextSignificantEvent() const {
  TORUEvent* next = FNextEvent;
  if (!next) return nullptr;
  if (next->NewRent() != Currency()) return next;
  if (next->FNextEvent && RoundedDay(next->FNextEvent->FEventDate) - RoundedDay(next->FEventDate) == 1) {
    return next->FNextEvent;
  }
  // A lease end that closes the chain is not reported when the tenancy's settings renew the lease.
  // The cast also accepts the sale events, which derive from the lease end.
  if (!next->FNextEvent && dynamic_cast<TORULeaseEndEvent*>(next)) {
    TORUTenancySource* tenancy = ParentTenancy();
    TORUTenancyValuationSettings* set = tenancy ? tenancy->TenancyValSets() : nullptr;
    if (set && set->RenewLease()) return nullptr;
  }
  return next;
}

// The gap here is measured between this event and the one before it. When a zero-rent event lies
// one day back, the event before it is returned, which may be null.
TORUEvent* TORUEvent::GetPreviousSignificantEvent() const {
  TORUEvent* previous = FPreviousEvent;
  if (!previous) return nullptr;
  if (previous->NewRent() != Currency()) return previous;
  if (RoundedDay(FEventDate) - RoundedDay(previous->FEventDate) == 1) return previous->FPreviousEvent;
  return previous;
}

// Compares stored rents without recomputing them. With 12000 here, 0 the day before and 15000
// before that, the comparison is with 15000 and gives rdDownwards. No earlier event counts as
// upwards.
TRentDirection TORUEvent::RentDirection() const {
  const TORUEvent* previous = GetPreviousSignificantEvent();
  if (!previous || FNewRent > previous->NewRent()) return rdUpwards;
  if (FNewRent == previous->NewRent()) return rdNoChange;
  return rdDownwards;
}

// Adds nothing: the ERV and the neighbours are links to other objects, not parts of the event.
void TORUEvent::GetListOfContainedObjects(std::vector<TORUSaveableObject*>&) {}

// The rental value is bound first: linking may hand the event to a list
// that does not keep it.
void TORUEvent::SetChildren(const TORULoadedObjectList& AList) {
  FindObjectByID(AList, FERVID, FERV);
  TORUSaveableObject::SetChildren(AList);
}

// ---- TORURentStartEvent ------------------------------------------------------------------
ORU_REGISTER_CLASS(TORURentStartEvent);
const TORUClassInfo& TORURentStartEvent::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TORURentStartEvent, TORUEvent>("TORURentStartEvent");
  return info;
}
TORURentStartEvent::TORURentStartEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {}

// Formulas on a rent start work from the tenancy's current rent, since the event just before it is
// often a lease start whose own rent is 0.
Currency TORURentStartEvent::GetRentBeforeEvent() {
  TORUTenancySource* tenancy = ParentTenancy();
  return tenancy ? tenancy->TenancyCurrentRentPA() : Currency();
}

Currency TORURentStartEvent::PassingRent() {
  if (UserFixed) {
    SetNewRent(ToMoney(GetRentFromFormula()));
    return NewRent();
  }
  // An open rent start takes its ERV at the date of the lease start before it, not at its own
  // date. If the lease starts on day 45000 and rent on 45090, the value on 45000 applies. Without
  // a lease start directly before it, the result is 0 and NewRent is left alone.
  if (!Current() && !CompletedOrRentAgreed() && OnOrAfterValuationDay()) {
    if (auto* start = ORUKindCast<TORULeaseStartEvent>(PreviousEvent())) {
      const Currency rent = ERVValueAt(start->EventDate());
      SetNewRent(rent);
      return rent;
    }
    return Currency();
  }
  return NewRent();
}

// ---- TORURentReviewEvent -----------------------------------------------------------------
ORU_REGISTER_CLASS(TORURentReviewEvent);
const TORUClassInfo& TORURentReviewEvent::StaticClassInfo() {
  using C = TORURentReviewEvent;
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUEvent>(
      "TORURentReviewEvent",
      [](TORUPropertyTable<C>& p) { p.Currency("UserDefinedNewRent", &C::UserDefinedNewRent); });
  return info;
}

// The list's setting is copied once, so changing it later does not alter reviews that already
// exist.
TORURentReviewEvent::TORURentReviewEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {
  if (ParentEventList()) UpwardsOnly = ParentEventList()->UpwardsOnlyForRentReviews();
}

// An upwards-only review is held at the contracted rent of the event before it, which may itself
// look further back: an ERV of 18000 after a contracted 20000 gives 20000. Nothing is stored.
Currency TORURentReviewEvent::ContractedRent() {
  Currency rent = TORUEvent::ContractedRent();
  if (UpwardsOnly && PreviousEvent()) {
    const Currency previous = PreviousEvent()->ContractedRent();
    if (previous > rent) rent = previous;
  }
  return rent;
}

// Sources are tried from the most explicit to the least: formula, rent entered by the user, ERV
// for an outstanding review, then the base rule. A formula result returns at once and so skips the
// limits below.
Currency TORURentReviewEvent::PassingRent() {
  if (UserFixed || UseRentFormula) {
    SetNewRent(ToMoney(GetRentFromFormula()));
    return NewRent();
  }
  Currency rent;
  if (UserDefined && UserDefinedNewRent != Currency()) {
    rent = UserDefinedNewRent;
  } else if (UserDefinedNextReview && ParentEventList() && ParentEventList()->RentReviewOutstanding) {
    // Taken directly because BasePassingRent would return the stored rent for a review dated
    // before the valuation day.
    rent = ERVValueAt(EventDate());
  } else {
    rent = BasePassingRent();
  }
  // A user-defined review with no amount, directly followed by a rent start, means no rent until
  // that start.
  if (UserDefined && UserDefinedNewRent == Currency() && NextIsRentStart()) rent = Currency();
  const bool noIncreases = NoRentIncreasesAtAll || NoRentReviewIncreases;
  if (UpwardsOnly || noIncreases) {
    // Both limits use the previous event's stored rent. Against 10000, a rent of 12000 is cut to
    // 10000 when increases are barred, and 9000 is raised to 10000 when the review is
    // upwards-only. With both set the result is 10000 either way. With no previous event the
    // reference is 0.
    const Currency reference = PreviousNewRent();
    if (noIncreases && rent > reference) rent = reference;
    if (UpwardsOnly && rent < reference) rent = reference;
  }
  // A review dated today or earlier that still has no rent carries on the previous event's passing
  // rent. One followed by a rent start is left at 0, because there the zero is intended.
  if (rent == Currency() && Day(EventDate()) <= Day(Date()) && !NextIsRentStart() && PreviousEvent()) {
    rent = PreviousEvent()->PassingRent();
  }
  SetNewRent(rent);
  return rent;
}

// When increases are barred, the limited passing rent stands in for the ERV; reading it also
// refreshes NewRent.
Currency TORURentReviewEvent::GetERVAtEventStart() {
  if (NoRentIncreasesAtAll || NoRentReviewIncreases) return PassingRent();
  return TORUEvent::GetERVAtEventStart();
}

// With increases barred the date plays no part, and the same figure is returned for every date.
Currency TORURentReviewEvent::GetERVForDate(TDateTime ADate) {
  if (NoRentIncreasesAtAll || NoRentReviewIncreases) return PassingRent();
  return TORUEvent::GetERVForDate(ADate);
}

// ---- TORUFixedUpliftEvent ----------------------------------------------------------------
ORU_REGISTER_CLASS(TORUFixedUpliftEvent);
const TORUClassInfo& TORUFixedUpliftEvent::StaticClassInfo() {
  using C = TORUFixedUpliftEvent;
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUEvent>(
      "TORUFixedUpliftEvent",
      [](TORUPropertyTable<C>& p) { p.Currency("UpLiftAmount", &C::UpLiftAmount, &C::SetUpLiftAmount); });
  return info;
}

// Repeated here because the base constructor runs only its own AttachToList, which does not look
// behind a side list.
TORUFixedUpliftEvent::TORUFixedUpliftEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {
  AttachToList(AParent);
}

void TORUFixedUpliftEvent::SetUpLiftAmount(Currency AValue) {
  FUpLiftAmount = AValue;
  SetNewRent(AValue);
}

// An event in a side list must still read the valuation date and tenancy of the main list, so it
// takes over the side list's parent rather than the side list itself.
void TORUFixedUpliftEvent::AttachToList(TORUSaveableObject* AParent) {
  if (auto* side = dynamic_cast<TORUFixedUpliftList*>(AParent)) {
    SetParentEventList(side->ParentEventList);
  } else {
    TORUEvent::AttachToList(AParent);
  }
}

// Barred increases freeze the rent at the previous event's passing rent and rank above the event's
// own formula; only UserFixed comes before them.
Currency TORUFixedUpliftEvent::PassingRent() {
  Currency rent;
  if (UserFixed) {
    rent = ToMoney(GetRentFromFormula());
  } else if (NoRentIncreasesAtAll) {
    rent = PreviousPassingRent();
  } else if (!RentFormula().empty()) {
    rent = ToMoney(GetRentFromFormula());
  } else {
    // The amount goes into NewRent first because BasePassingRent returns NewRent for a settled
    // event or one before the valuation day.
    if (FUpLiftAmount != Currency()) SetNewRent(FUpLiftAmount);
    rent = BasePassingRent();
  }
  SetNewRent(rent);
  return rent;
}

Currency TORUFixedUpliftEvent::GetERVAtEventStart() {
  if (NoRentIncreasesAtAll) return PassingRent();
  return TORUEvent::GetERVAtEventStart();
}

Currency TORUFixedUpliftEvent::GetERVForDate(TDateTime ADate) {
  if (NoRentIncreasesAtAll) return PassingRent();
  return TORUEvent::GetERVForDate(ADate);
}

// ---- TORUBreakClauseEvent ----------------------------------------------------------------
ORU_REGISTER_CLASS(TORUBreakClauseEvent);
const TORUClassInfo& TORUBreakClauseEvent::StaticClassInfo() {
  using C = TORUBreakClauseEvent;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUEvent>("TORUBreakClauseEvent", [](TORUPropertyTable<C>& p) {
        p.Enum("BreakClauseType", &C::BreakClauseType);
        p.Boolean("ActivateBreakClause", &C::ActivateBreakClause);
        p.Boolean("SelectedBreakClause", &C::SelectedBreakClause);
        p.String("IncentiveToStay", &C::IncentiveToStay);
        p.String("PenaltyOnBreaking", &C::PenaltyOnBreaking);
      });
  return info;
}

TORUBreakClauseEvent::TORUBreakClauseEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {
  AttachToList(AParent);
}

// Resolves a side list to its main list in the same way as the fixed uplift does.
void TORUBreakClauseEvent::AttachToList(TORUSaveableObject* AParent) {
  if (auto* side = dynamic_cast<TORUBreakClauseList*>(AParent)) {
    SetParentEventList(side->ParentEventList);
  } else {
    TORUEvent::AttachToList(AParent);
  }
}

Currency TORUBreakClauseEvent::ContractedRent() {
  if (ActivateBreakClause) return Currency();
  return PreviousEvent() ? PreviousEvent()->ContractedRent() : Currency();
}

// A break that is not activated is transparent and passes on the previous event's rent; an
// activated one ends the rent at 0. ContractedRent follows the same split without storing
// anything.
Currency TORUBreakClauseEvent::PassingRent() {
  const Currency rent = ActivateBreakClause ? Currency() : PreviousPassingRent();
  SetNewRent(rent);
  return rent;
}

Currency TORUBreakClauseEvent::GetERVAtEventStart() {
  const Currency erv = TORUEvent::GetERVAtEventStart();
  SetNewRent(Currency());
  return erv;
}

// ---- plain kinds --------------------------------------------------------------------------
#define ORU_PLAIN_EVENT_CLASS(T, TBase)                                  \
  ORU_REGISTER_CLASS(T);                                                 \
  const TORUClassInfo& T::StaticClassInfo() {                            \
    static const TORUClassInfo info = TORUClassInfo::Make<T, TBase>(#T); \
    return info;                                                         \
  }                                                                      \
  T::T(TORUSaveableObject* AParent) : TBase(AParent) {}

// The type's own name becomes its registered class name, so renaming a type here renames the class
// as well.
ORU_PLAIN_EVENT_CLASS(TORUFellVacantEvent, TORUEvent)
ORU_PLAIN_EVENT_CLASS(TORULeaseEndEvent, TORUEvent)
ORU_PLAIN_EVENT_CLASS(TORUUnitSaleEvent, TORULeaseEndEvent)
ORU_PLAIN_EVENT_CLASS(TORUPropertySaleEvent, TORUUnitSaleEvent)
ORU_PLAIN_EVENT_CLASS(TORUGroundRentEvent, TORUEvent)
ORU_PLAIN_EVENT_CLASS(TORUGroundRentStartEvent, TORUGroundRentReviewEvent)
ORU_PLAIN_EVENT_CLASS(TORUGroundRentEndEvent, TORUGroundRentEvent)

Currency TORULeaseEndEvent::GetERVAtEventStart() {
  // Returns the ERV but also clears NewRent. PassingRent for a lease end gives 0 without storing
  // it, so the stored figure is reset here. Unit sales override this with a plain 0 and write
  // nothing.
  const Currency erv = TORUEvent::GetERVAtEventStart();
  SetNewRent(Currency());
  return erv;
}

void TORULeaseEndEvent::Test() { (void)RentFormula(); }

// ---- TORULeaseStartEvent -----------------------------------------------------------------
ORU_REGISTER_CLASS(TORULeaseStartEvent);
const TORUClassInfo& TORULeaseStartEvent::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORULeaseStartEvent, TORUEvent>("TORULeaseStartEvent");
  return info;
}
TORULeaseStartEvent::TORULeaseStartEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {}

// When a rent start follows directly, the contracted rent is settled there, so the question is
// handed on to it.
Currency TORULeaseStartEvent::ContractedRent() {
  if (auto* start = ORUKindCast<TORURentStartEvent>(NextEvent())) return start->ContractedRent();
  return TORUEvent::ContractedRent();
}

Currency TORULeaseStartEvent::PassingRent() {
  if (UserFixed) {
    SetNewRent(ToMoney(GetRentFromFormula()));
    return NewRent();
  }
  // A current letting keeps its stored rent, unless it lets a vacant unit; that case and all
  // others go through the base rule.
  const Currency starting = (Current() && !LettingVacantUnit) ? NewRent() : BasePassingRent();
  Currency rent;
  if (Projected() && (NoRentIncreasesAtAll || NoRentReviewIncreases)) {
    Currency ceiling;
    // Walks back to the nearest event with a passing rent other than 0 and uses it as a ceiling.
    // With a start of 15000, a lease end at 0 and a review at 12000 before it, the rent is 12000.
    // Each event visited has its rent recomputed. If none is found the ceiling stays 0.
    for (TORUEvent* e = PreviousEvent(); e; e = e->PreviousEvent()) {
      const Currency passing = e->PassingRent();
      if (passing != Currency()) {
        ceiling = passing;
        break;
      }
    }
    rent = starting < ceiling ? starting : ceiling;
  } else {
    // Before a separate rent start the lease runs at no rent; the rent start then brings in the
    // ERV as at this event's date.
    rent = NextIsRentStart() ? Currency() : starting;
  }
  SetNewRent(rent);
  return rent;
}

bool TORULeaseStartEvent::IsEventActualRentStart() const { return !NextIsRentStart(); }

// ---- TORUAssignmentEvent -----------------------------------------------------------------
ORU_REGISTER_CLASS(TORUAssignmentEvent);
const TORUClassInfo& TORUAssignmentEvent::StaticClassInfo() {
  using C = TORUAssignmentEvent;
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUEvent>(
      "TORUAssignmentEvent", [](TORUPropertyTable<C>& p) { p.String("Notes", &C::Notes); });
  return info;
}
TORUAssignmentEvent::TORUAssignmentEvent(TORUSaveableObject* AParent) : TORUEvent(AParent) {}

// ---- ground-rent reviews -------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUGroundRentReviewEvent);
const TORUClassInfo& TORUGroundRentReviewEvent::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUGroundRentReviewEvent, TORUGroundRentEvent>("TORUGroundRentReviewEvent");
  return info;
}

// This evaluator exists from construction and is separate from the base class's, which is made
// only at the first rent formula.
TORUGroundRentReviewEvent::TORUGroundRentReviewEvent(TORUSaveableObject* AParent)
    : TORUGroundRentEvent(AParent), FReviewEvaluator(std::make_unique<TExpressionEvaluator>()) {}

// Needs the complete evaluator type, as the base destructor does.
TORUGroundRentReviewEvent::~TORUGroundRentReviewEvent() = default;

// Together with GetFixedAmount this is where derived kinds supply their own terms. PassingRent
// calls both, so an override changes the rent without touching the calculation. Without a list or
// source the formula is empty.
std::string TORUGroundRentReviewEvent::GetFormula() {
  TORUEventList* list = ParentEventList();
  TORUGroundRentSource* source = list ? list->GroundRentSource() : nullptr;
  return source ? source->GroundRentReviewFormula() : std::string();
}

double TORUGroundRentReviewEvent::GetFixedAmount() {
  TORUEventList* list = ParentEventList();
  TORUGroundRentSource* source = list ? list->GroundRentSource() : nullptr;
  return source ? source->GroundRentFixedAmount() : 0;
}

// Computes the ground rent for the whole property and, when rents are allocated to units, the part
// falling to the current tenancy. Property figures drive NewRent; tenancy figures drive only
// AllocatedGRForCurrentParentTenancy.
Currency TORUGroundRentReviewEvent::PassingRent() {
  try {
    TORUEventList* list = ParentEventList();
    TORUGroundRentSource* source = list ? list->GroundRentSource() : nullptr;
    // Caught at the end of this method, so the caller sees 0 and NewRent keeps its earlier value.
    if (!source) throw Exception("The event list has no ground rent");
    TORUGlobalValuationSettings* global = list->ParentGroundRent()->TenancyGlobalSettings();
    // The global settings take precedence; the list's own valuation date is used only when there
    // are none.
    const TDateTime valuationDate = global ? global->ValuationDate() : list->ValuationDate;
    const bool allocate = global && global->AllocateGroundRentToUnits();
    // A property without units has nobody to spread the rent onto. The
    // units are counted only when a share is asked for.
    int units = -1;
    // The count is fetched once and then reused: 1000 over 4 units gives 250, and no units gives
    // 0.
    auto share = [&units, source](double amount) {
      if (units < 0) units = source->PropertyNumberOfTenancies();
      return units > 0 ? amount / units : 0.0;
    };

    const double minimum = source->GroundRentMinimum();
    // Once the valuation date has passed the event, the current ground rent applies, but only if
    // it is above the minimum. Otherwise the calculation below goes ahead.
    if (valuationDate > EventDate()) {
      const Currency current = source->GroundRentCurrentRentPA();
      if (current.ToDouble() > minimum) {
        SetNewRent(current);
        AllocatedGRForCurrentParentTenancy = share(current.ToDouble());
        return current;
      }
    }
    // A null tenancy marks that nothing is to be allocated; the allocated figure then keeps its
    // former value.
    TORUTenancySource* tenancy = allocate ? source->GroundRentParentTenancy() : nullptr;
    double tenancyRent = 0, tenancyERV = 0, tenancyArea = 0;
    if (tenancy) {
      tenancyRent = tenancy->TenancyRentAtDate(EventDate());
      tenancyERV = tenancy->TenancyERVAtDate(EventDate());
      tenancyArea = tenancy->TenancyTotalArea();
    }
    const double propertyRent = source->PropertyRentAtDate(EventDate());
    const double propertyERV = source->PropertyERVAtDate(EventDate());
    const double propertyArea = source->PropertyTotalArea();
    // Reads the stored rent so that earlier reviews are not recomputed. The first event in a chain
    // has its own stored rent as its reference.
    const Currency previous = PreviousEvent() ? PreviousEvent()->NewRent() : NewRent();
    const double fixed = GetFixedAmount();
    std::string formula = GetFormula();
    CleanUpFormula(formula);

    // Shared by the tenancy and the property so that both use the same formula with different
    // figures. The sign is dropped, and a result that is not finite is thrown so that the callers
    // below can react.
    auto evaluate = [this, &formula](double r, double e, double a) {
      FReviewEvaluator->SetExpression(formula);
      TNamedValues& values = FReviewEvaluator->NamedValues();
      values.Add("R", r);
      values.Add("E", e);
      values.Add("A", a);
      values.Add("Area", a);
      const double v = std::fabs(static_cast<double>(FReviewEvaluator->Value()));
      if (!std::isfinite(v)) throw Exception("The ground-rent formula gives no number");
      return v;
    };

    Currency rent;
    if (!formula.empty()) {
      // A failure here leaves the method through the outer catch: the result is 0 and NewRent is
      // untouched. A failure in the property's evaluation below only sets the rent to 0, and the
      // minimum and upward-only rules still apply to it.
      if (tenancy)
        AllocatedGRForCurrentParentTenancy = evaluate(tenancyRent, tenancyERV, tenancyArea) + share(fixed);
      try {
        rent = Currency(fixed + evaluate(propertyRent, propertyERV, propertyArea));
      } catch (const std::exception&) {
        rent = Currency();
      }
    } else if (fixed != 0) {
      if (tenancy) AllocatedGRForCurrentParentTenancy = share(fixed);
      rent = Currency(fixed);
    }
    // The minimum comes first, then the upward-only rule. A result of 900 with a minimum of 1000
    // becomes 1000, and a previous rent of 1200 then lifts it to 1200.
    if (minimum > 0 && rent.ToDouble() < minimum) rent = Currency(minimum);
    if (source->GroundRentUpwardOnlyReviews() && rent < previous) rent = previous;
    SetNewRent(rent);
    return rent;
  } catch (const std::exception&) {
    return Currency();
  }
}

ORU_REGISTER_CLASS(TORUGroundRentFixedUpliftEvent);
// Bound to the file variants on purpose: SetUpLiftAmount would overwrite the stored NewRent, and
// SetUpLiftFormula would rework the text.
const TORUClassInfo& TORUGroundRentFixedUpliftEvent::StaticClassInfo() {
  using C = TORUGroundRentFixedUpliftEvent;
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUGroundRentReviewEvent>(
      "TORUGroundRentFixedUpliftEvent", [](TORUPropertyTable<C>& p) {
        p.Currency("UpLiftAmount", &C::UpLiftAmount, &C::SetUpLiftAmountFromFile);
        p.String("UpLiftFormula", &C::UpLiftFormulaForFile, &C::SetUpLiftFormulaAsWritten);
      });
  return info;
}

TORUGroundRentFixedUpliftEvent::TORUGroundRentFixedUpliftEvent(TORUSaveableObject* AParent)
    : TORUGroundRentReviewEvent(AParent) {}

void TORUGroundRentFixedUpliftEvent::SetUpLiftAmount(Currency AValue) {
  FUpLiftAmount = AValue;
  SetNewRent(AValue);
}

// An amount of 1500 without a formula is written as "1500". FUpLiftFormula itself stays empty.
std::string TORUGroundRentFixedUpliftEvent::UpLiftFormulaForFile() const {
  return FUpLiftFormula.empty() ? MoneyFormulaText(NewRent()) : FUpLiftFormula;
}

void TORUGroundRentFixedUpliftEvent::SetUpLiftFormula(const std::string& AValue) {
  std::string text = AValue;
  CleanUpFormula(text);
  FUpLiftFormula = InsertZeroBeforeDecimalPoints(text);
}

// ---- event type names -------------------------------------------------------------------
const std::vector<TORUEventTypeName>& EventTypeNames() {
  // Order matters because the first class an event inherits from gives its name. Unit Sale must
  // precede Lease End, and the ground-rent start and fixed uplift must precede the ground-rent
  // review, or the base class's name would win. Null entries are names without a class.
  static const std::vector<TORUEventTypeName> names{
      {"Rent Start", &TORURentStartEvent::StaticClassInfo()},
      {"Rent Review", &TORURentReviewEvent::StaticClassInfo()},
      {"Unit Sale", &TORUUnitSaleEvent::StaticClassInfo()},
      {"Lease End", &TORULeaseEndEvent::StaticClassInfo()},
      {"Lease Start", &TORULeaseStartEvent::StaticClassInfo()},
      {"Fixed Uplift", &TORUFixedUpliftEvent::StaticClassInfo()},
      {"No Event", nullptr},
      {"Break Clause", &TORUBreakClauseEvent::StaticClassInfo()},
      {"Rent Received", nullptr},
      {"LandLord Break Option", nullptr},
      {"Head Lease Expiry", nullptr},
      {"Head Lease Review", nullptr},
      {"Head Lease Start", nullptr},
      {"Assignment", &TORUAssignmentEvent::StaticClassInfo()},
      {"GroundRent Start", &TORUGroundRentStartEvent::StaticClassInfo()},
      {"GroundRent End", &TORUGroundRentEndEvent::StaticClassInfo()},
      {"GroundRent Fixed Uplift", &TORUGroundRentFixedUpliftEvent::StaticClassInfo()},
      {"GroundRent Review", &TORUGroundRentReviewEvent::StaticClassInfo()},
      {"Fell Vacant", &TORUFellVacantEvent::StaticClassInfo()},
  };
  return names;
}

// Matches by inheritance, so a property sale, which has no entry, is named "Unit Sale". Null and
// kinds without a matching entry give an empty name.
std::string GetEventTypeName(const TORUEvent* AEvent) {
  if (!AEvent) return "";
  for (const TORUEventTypeName& entry : EventTypeNames()) {
    if (entry.Class && AEvent->ClassInfo().InheritsFrom(*entry.Class)) return entry.Name;
  }
  return "";
}

// The comparison is exact, including case. A null result can mean an unknown name or a known one
// without a class.
TEventRef GetEventClassForTypeName(const std::string& AName) {
  for (const TORUEventTypeName& entry : EventTypeNames()) {
    if (AName == entry.Name) return entry.Class;
  }
  return nullptr;
}

TORUEvent* CreateEventOfClass(const TORUClassInfo& AClass, TORUSaveableObject* AParent) {
  // The check must come first: the static_cast below does no test of its own and would be
  // undefined for an object of another class.
  if (!AClass.InheritsFrom(TORUEvent::StaticClassInfo()))
    throw Exception(AClass.ClassName() + " is not an event class");
  auto* event = static_cast<TORUEvent*>(AClass.CreateInstance());
  if (AParent) event->SetParentID(AParent->ORUID());
  // The object is fully built by now, so the override of the actual kind runs and side lists are
  // resolved. The event is not yet linked into a chain or given a holding list; that is left to
  // the caller.
  event->AttachToList(AParent);
  return event;
}
