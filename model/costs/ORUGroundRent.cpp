/*
 * Models a head lease as a kind of tenancy whose rent is an outgoing of the property.
 * PrepareForValuation builds the list of lease events from the current rent, works out the rent
 * passing at each and derives the payment dates. The cash flow methods then look up the event in
 * force on each payment date and split its rent into a hardcore and a topslice part, so
 * preparation has to come first. The Property... methods add up figures of the units under the
 * same parent. Some rents are found by changing member state for the length of a call, and that
 * state must be put back on every way out.
 */
#include "model/costs/ORUGroundRent.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/events/ORUTenancyPaymentDates.h"
#include "model/eval/orusetofdates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventBuilder.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

namespace {
// The cast is needed because isalpha and isalnum are undefined for negative values, which a plain
// char can hold for bytes above 127.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Every tenancy below the object (ground rents left out), depth first.
template <class F>
void ForEachUnit(const TORUObject* AObject, F&& f) {
  // Callers pass Parent() untested, so a ground rent without a parent simply visits nothing.
  if (!AObject) return;
  for (int i = 0; i < AObject->NumberOfChildren(); ++i) {
    TORUObject* child = AObject->Child(i);
    // Comes before the tenancy test, because a ground rent would pass that one too.
    if (ORUKindIs<TORUGroundRentSource>(child)) continue;
    if (auto* tenancy = ORUKindCast<TORUTenancy>(child)) {
      f(*tenancy);
    } else {
      // Children of any other kind are searched as well, with no test that they are holdings.
      ForEachUnit(child, f);
    }
  }
}
}  // namespace

// Looks for G as a whole name in either case: "E * g" gives true, while "GR + 1" and an empty
// formula give false.
bool FormulaNamesVariableG(const std::string& AFormula) {
  const size_t n = AFormula.size();
  for (size_t i = 0; i < n;) {
    if (!IsNameStart(AFormula[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && IsNamePart(AFormula[end])) ++end;
    if (end - i == 1 && (AFormula[i] == 'G' || AFormula[i] == 'g')) return true;
    // Jumps past the whole name; stepping one letter on would find a G inside a name such as "RG".
    i = end;
  }
  return false;
}

ORU_REGISTER_CLASS(TORUGroundRent);
const TORUClassInfo& TORUGroundRent::StaticClassInfo() {
  using C = TORUGroundRent;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUTenancy>("TORUGroundRent", [](TORUPropertyTable<C>& p) {
        p.Currency("CurrentRentPA", &C::CurrentRentPA, &C::SetCurrentRentPA);
        p.Boolean("CurrentRentTracksProperty", &C::CurrentRentTracksProperty);
        // Goes through the setter, so a formula written by way of this table also has a G taken
        // out.
        p.String("ReviewFormula", &C::ReviewFormula, &C::SetReviewFormula);
        p.Double("FixedAmount", &C::FixedAmount);
        p.Enum("ValuationMethod", &C::ValuationMethod);
        p.Double("ValuationTaxRate", &C::ValuationTaxRate);
        p.Boolean("UseDefaultRates", &C::UseDefaultRates);
        p.Integer("PiscesLeaseholdBasis", &C::PiscesLeaseholdBasis);
        p.Double("PiscesReviewPercentage", &C::PiscesReviewPercentage, &C::SetPiscesReviewPercentage);
        p.Double("MinimumGRValue", &C::MinimumGRValue);
        p.Boolean("UseSinkingFund", &C::UseSinkingFund);
        p.Double("TaxRate", &C::TaxRate);
        p.Double("SinkingFund", &C::SinkingFund);
      });
  return info;
}

TORUGroundRent::TORUGroundRent(TORUObject* AParent) : TORUTenancy(AParent) {
  // Makes this object the list's owner before anything below builds events in it.
  SetEventListOwner(EventList());
  SetLeaseLengthInMonths(99 * 12);  // from today, ending the day before the 99th anniversary
  SetReviewPatternInMonths(60);
  // Without a settings manager the object is left unprepared, and the events have to be built by a
  // later call.
  if (ValuationSettingsManager()) PrepareForValuation();
}

// ---- published -------------------------------------------------------------------------------------
Currency TORUGroundRent::CurrentRentPA() {
  // A rent that does not track the property is returned as stored. Otherwise it is worked out by
  // placing a trial review on the valuation date, reading its passing rent and taking it out
  // again, so this getter briefly changes the event list.
  if (!CurrentRentTracksProperty) return fCurrentRent;
  // Cleared first, so that a failure below gives zero and not the figure of an earlier call.
  fCurrentRent = Currency();
  const bool upwardOnly = UpwardOnlyRentReviews;
  // Lifted for the trial so that the rent may also come out lower; both ways out restore it.
  UpwardOnlyRentReviews = false;
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : EventList()->ValuationDate;
  TORUGroundRentReviewEvent* review = nullptr;
  try {
    auto made = std::make_unique<TORUGroundRentReviewEvent>(EventList());
    made->SetEventDate(valuationDate);
    // The list owns the event from here on; review just points at it and is invalid once removed.
    review = EventList()->AddANewEvent(std::move(made));
  } catch (...) {
    UpwardOnlyRentReviews = upwardOnly;
    return fCurrentRent;
  }
  try {
    // An exception is swallowed so that the removal and the restoring below still happen.
    fCurrentRent = review->PassingRent();
  } catch (...) {
  }
  EventList()->RemoveAnEvent(review);
  UpwardOnlyRentReviews = upwardOnly;
  return fCurrentRent;
}

void TORUGroundRent::SetCurrentRentPA(Currency AValue) { fCurrentRent = AValue; }

// Takes G out of a formula. With a current rent of 5,000, " g " becomes a fixed amount of 5,000
// and a blank formula. A longer formula naming G is blanked too, but FixedAmount stays as it was.
// The old text is kept for the message given after loading.
void TORUGroundRent::SetReviewFormula(const std::string& AValue) {
  FReviewFormula = AValue;
  // Reads the stored rent, so the current rent must have been set before the formula.
  if (UpperCase(Trim(AValue)) == "G") FixedAmount = fCurrentRent.ToDouble();
  if (FormulaNamesVariableG(AValue)) {
    FReviewFormula.clear();
    FGuessedFormula = true;
    FOldFormula = AValue;
  }
}

void TORUGroundRent::SetPiscesReviewPercentage(double AValue) {
  // Accepts a percentage or a fraction: 12.5 becomes 0.125 and 0.125 stays. Exactly 1 is taken as
  // a fraction, the whole.
  FPiscesReviewPercentage = AValue > 1 ? AValue / 100 : AValue;
}

std::string TORUGroundRent::GuessedFormulaMessage() const {
  std::string text = "The formula for the ground rent in Property " +
                     (Parent() ? Parent()->ShortName() : std::string()) + " has had " +
                     "to be changed, as it contained elements which are now longer supported. " +
                     "It was previously \"" + FOldFormula + "\". The formula is now blank";
  // The fixed element is mentioned only when there is one.
  text += FixedAmount != 0 ? " plus a fixed element of " + FloatToStr(FixedAmount) + "." : std::string(".");
  return text + " You should check this is correct before proceeding with your valuation.";
}

void TORUGroundRent::BuildFormulaFromPiscesParameters() {
  // Four fixed decimals: 0.125 gives "0.1250", and so "E * 0.1250" for basis 1.
  const std::string p = FloatToStrF(FPiscesReviewPercentage, TFloatFormat::ffFixed, 15, 4);
  switch (PiscesLeaseholdBasis) {
    case 1:
      SetReviewFormula("E * " + p);
      break;
    case 2:
    case 3:
      SetReviewFormula("R * " + p);
      break;
    case 5:
      // The setter turns this into a fixed amount equal to the current rent with a blank formula,
      // and marks the formula as changed.
      SetReviewFormula("G");
      break;
    // Any other basis leaves the formula as it is.
    default:
      break;
  }
}

// ---- names -----------------------------------------------------------------------------------------
std::string TORUGroundRent::ShortName() const {
  return "Head Lease (Expires " + FormatDateTime("mmm-yyyy", LeaseEnd()) + ")";
}

std::string TORUGroundRent::DisplayName() const { return "Head Lease"; }

// ---- links -----------------------------------------------------------------------------------------
void TORUGroundRent::SetEventListOwner(TORUEventList* AList) {
  // The list carries a separate link for each kind of owner; the tenancy link is cleared so that
  // just the ground rent one is set.
  AList->SetParentTenancy(nullptr);
  AList->SetParentGroundRent(this);
}

void TORUGroundRent::PostLoadingInitialisation() {
  // The message quotes the parent's name and the fixed amount as they stand once loading is over.
  if (FGuessedFormula) AddToListOfGRGuessedChanges(GuessedFormulaMessage());
}

// ---- rents -----------------------------------------------------------------------------------------
double TORUGroundRent::GetERVAtDate(TDateTime) { return 0; }

// Turned negative because this rent is paid out of the property; a lease that is not included
// counts as 0.
double TORUGroundRent::GetRevYieldExitERV() { return Included() ? -GetExitERV() : 0; }

double TORUGroundRent::GetInitYieldForInitialRent() {
  if (!Included()) return 0;
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  TORUEvent* event = EventInForceAt(global ? global->ValuationDate() : 0);
  return event ? event->PassingRent().ToDouble() : 0;
}

double TORUGroundRent::GetInitYieldForContracted() {
  if (!Included()) return 0;
  const double initial = GetInitYieldForInitialRent();
  // Falls back on the lease start when no rent is passing at the valuation date, for instance
  // because the lease begins later.
  if (initial != 0) return initial;
  TORUEvent* start = EventList()->GetActualLeaseStart();
  return start ? start->PassingRent().ToDouble() : 0;
}

double TORUGroundRent::GetNetRentAtDate(TDateTime ADate, bool, bool) { return -GetRentAtDate(ADate); }

double TORUGroundRent::GetCurrentGroundRent() const {
  TORUEventList* list = EventList();
  TORUEvent* leaseStart = list->GetActualLeaseStart();
  if (!leaseStart) return 0;
  TORUEvent* completed = list->GetLastCompletedActualEvent();
  // A start event does not settle the rent here; the rent start is preferred to the lease start
  // below.
  if (completed && !dynamic_cast<TORULeaseStartEvent*>(completed) &&
      !dynamic_cast<TORUGroundRentStartEvent*>(completed))
    return completed->NewRent().ToDouble();
  TORUEvent* rentStart = list->GetActualRentStart();
  return (rentStart ? rentStart : leaseStart)->NewRent().ToDouble();
}

// The order matters: lease length, validation, events, completed marks, passing rents and last the
// payment dates, which are worked out from the finished event list.
bool TORUGroundRent::PrepareForValuation() {
  PreparationNotKeptWhole();
  TORUTenancyValuationSettings* set = TenValSets();
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  const TDateTime endDate = global ? global->EndDate() : 0;
  // One review interval beyond the end date: with 60 months, an end of 31 December 2030 builds up
  // to the same day of 2035, and one day is added below.
  const TDateTime buildTo = IncValuationPeriods(ReviewPatternInMonths(), vpMONTHLY, endDate);
  ReCalculateLeaseLength();
  if (ValidateSelf()) {
    TORUEventBuilder builder;
    builder.ValuationDate = valuationDate;
    // With a tracking rent, CurrentRentPA() puts its trial event into this same list and removes
    // it again before the builder is given the list.
    builder.InitialiseForGroundRent(EventList(), CurrentRentPA().ToDouble(), LeaseStart(), LeaseEnd(),
                                    StoredNextReviewDate(), ReviewPatternInMonths());
    builder.BuildList(buildTo + 1);
    SetEventsNeedUpdating(false);
    EventList()->SetPassedEventsAsCompleted(valuationDate + 1);
    EventList()->SetUpPassingRents();
    if (set) ERV()->SetGrowth(set->Growth());
    PaymentDates()->WorkOutPaymentDates(EventList(), valuationDate, endDate, PaymentsMade,
                                        RentInAdvanceOrArrears);
  }
  // Set even when validation failed and no events were built, so it tells that the step has run,
  // not that the list is filled.
  FHaveDonePrepareForValuation = true;
  return true;
}

// Does nothing: income changes are built by GetIncomeChanges(), which the extra period of the cash
// flow calls.
void TORUGroundRent::SetUpListOfIncomeChanges(TORUScenario*) {}

std::unique_ptr<TORUResidual> TORUGroundRent::GetResidualObject() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  // With the rent allocated to the units there is no exit value here, so callers must accept null.
  if (global && global->AllocateGroundRentToUnits()) return nullptr;
  return TORUTenancy::GetResidualObject();
}

// ---- the property's figures --------------------------------------------------------------------
int TORUGroundRent::PropertyNumberOfTenancies() {
  int count = 0;
  ForEachUnit(Parent(), [&count](TORUTenancy&) { ++count; });
  return count;
}

double TORUGroundRent::PropertyRentAtDate(TDateTime ADate) {
  double sum = 0;
  // Ground rents are not visited, which keeps the head rent out of the property's own rent.
  ForEachUnit(Parent(), [&](TORUTenancy& t) { sum += t.GetRentAtDate(ADate); });
  return sum;
}

double TORUGroundRent::PropertyERVAtDate(TDateTime ADate) {
  double sum = 0;
  ForEachUnit(Parent(), [&](TORUTenancy& t) { sum += t.GetERVAtDate(ADate); });
  return sum;
}

double TORUGroundRent::PropertyTotalArea() {
  double sum = 0;
  ForEachUnit(Parent(), [&](TORUTenancy& t) { sum += t.AccommodationTotalArea(); });
  return sum;
}

double TORUGroundRent::GetGroundRentForDateForTenancy(TORUTenancy* ATenancy, TDateTime ADate) {
  // Tells the events which unit the share is wanted for. It has to be null again afterwards, also
  // after an exception, or later rents would be worked out for this unit.
  FParentTenancy = ATenancy;
  double share = 0;
  try {
    // One day is added so that an event dated ADate itself can be found. With no event the share
    // is 0.
    if (TORUEvent* event = EventList()->GetEventBeforeDate(ADate + 1)) {
      // Called for its effect, not its result: it leaves the unit's share in the event field read
      // next.
      event->PassingRent();
      if (auto* groundRentEvent = dynamic_cast<TORUGroundRentEvent*>(event))
        share = groundRentEvent->AllocatedGRForCurrentParentTenancy;
    }
  } catch (...) {
    FParentTenancy = nullptr;
    throw;
  }
  FParentTenancy = nullptr;
  return share;
}

// ---- cash flow ------------------------------------------------------------------------------------------
void TORUGroundRent::GetIncomeChanges() {
  IncomeChanges()->SetTenancy(this);
  IncomeChanges()->GetIncomeChanges();
  FHaveBuiltIncomeChanges = true;
}

void TORUGroundRent::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) {
  if (auto* period = dynamic_cast<TORUGroundRentCashflowPeriod*>(&iIncome))
    SetUpNewCashflowUsingAtDates(*period, [period] { return period->AddGRAtDate(); });
}

void TORUGroundRent::SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome,
                                                  const TAddGroundRentRecord& iAddRecord) {
  if (!Included()) return;
  // The extra period books no payments; it is the moment to build the income changes.
  if (iIncome.ExtraPeriod()) {
    GetIncomeChanges();
    return;
  }
  TORUTenancyValuationSettings* set = TenValSets();
  const bool traditional = ValuationType() == vtTrad;
  // The traditional method discounts the two parts at their own rates; otherwise both take the
  // discount rate. Without settings both are 0.
  const double hardcoreRate = set ? (traditional ? set->HardcoreRate() : set->DiscountRate()) : 0;
  const double topsliceRate = set ? (traditional ? set->TopsliceRate() : set->DiscountRate()) : 0;
  TORUEvent* leaseStart = EventList()->GetActualLeaseStart();
  // The rent at the lease start is the hardcore level, and what is passing above it is topslice.
  const double initial = leaseStart ? leaseStart->NewRent().ToDouble() : 0;
  const int perYear = ::PaymentsPerYear(PaymentsMade);
  PaymentDates()->ForEachPaymentInPeriod(
      iIncome.StartDate(), iIncome.EndDate(), [&](TDateTime d, void*, int) {
        if (UsePropertySaleDate() && d > PropertySaleDate()) return false;
        TORUEvent* event = EventInForceAt(d);
        // A date with no event in force gets no record, but the walk goes on.
        if (!event) return true;
        TORUGroundRentAtDate* record = iAddRecord();
        record->SetDate(d);
        record->HardCoreRate = hardcoreRate;
        record->TopsliceRate = topsliceRate;
        const double rent = event->PassingRent().ToDouble();
        // Also protects the divisions below from a count of zero payments a year. The record
        // already exists by now and stays with its date and rates.
        if (std::fabs(initial) > std::fabs(rent) || perYear <= 0) return true;
        // With 10,000 at the start, 12,000 passing and 4 payments a year, the payment is 2,500
        // hardcore and 500 topslice.
        record->SetGRHardCore(record->GRHardCore() + initial / perYear);
        record->SetGRTopSlice(record->GRTopSlice() + (rent - initial) / perYear);
        // Running totals: each payment adds to them and this method does not reset them, so they
        // span the periods set up so far.
        HardCoreRent += initial / perYear;
        TopSliceRent += (rent - initial) / perYear;
        return true;
      });
  TORUEventList* list = EventList();
  for (int i = 0; i < list->NumberOfEvents(); ++i) {
    const TORUEvent* event = list->Event(i);
    // Both ends of the period count, and events are described whether or not a payment falls in
    // it.
    if (event->EventDate() >= iIncome.StartDate() && event->EventDate() <= iIncome.EndDate())
      iIncome.AddDescription(GetIncomeDescriptionFromEvent(event));
  }
}
