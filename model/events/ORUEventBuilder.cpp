/*
 * Projects a lease's events one at a time from a cursor, FLastEvent: GetNextEventInSequence looks
 * at the cursor, makes a lease start, rent start, review or lease end and returns it unlinked,
 * then BuildList adds it to the list and moves the cursor on. FLeaseStatus decides the status,
 * rent and review pattern of what is made, and RenewalLeaseStart changes it when one lease gives
 * way to the next. FStopBuilding ends the loop. Initialise or InitialiseForGroundRent has to run
 * before BuildList, and the public dates have to be set by then, since BuildList reads both.
 */
#include "model/events/ORUEventBuilder.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/settings/ORUERV.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUValuationsLib.h"

namespace {

// Cuts off the time of day, so 45000.75 becomes 45000 and two moments on one day compare equal.
double Day(TDateTime d) { return std::trunc(d); }

// Nothing is projected past this day.
const TDateTime kLastProjectedDay = EncodeDate(2200, 1, 1);

TDateTime AddMonths(TDateTime ADate, int AMonths) { return IncValuationPeriods(AMonths, vpMONTHLY, ADate); }

}  // namespace

void TORUEventBuilder::Initialise(TORUEventList* iCurrentEventList, double iCurrentRent, TDateTime iStartDate,
                                  TDateTime iEndDate, TDateTime iRentStart, TDateTime iNextReview,
                                  int iReviewPattern, int iNewLeaseLengthInMonths, int iLettingVoidInMonths,
                                  bool iRenewLeases, bool iOperateBreakClause, int iNewReviewPattern) {
  FEventList = iCurrentEventList;
  FReviewPatternInMonths = iReviewPattern;
  FNewReviewPattern = iNewReviewPattern;
  FRenewLeases = iRenewLeases;
  FOperateBreakClause = iOperateBreakClause;
  FLettingVoidInMonths = iLettingVoidInMonths;
  FNewLeaseLengthInMonths = iNewLeaseLengthInMonths;
  // Forgets the cached renewal end, which depends on the lease length just replaced.
  FRenewedKnown = false;
  FCurrentRent = iCurrentRent;
  // The dates are stored as whole days, so that adding or taking 1 later lands on the neighbouring
  // day.
  FNextReviewDate = Day(iNextReview);
  FRentStart = Day(iRentStart);
  FEndDate = Day(iEndDate);
  FStartDate = Day(iStartDate);
}

void TORUEventBuilder::InitialiseForGroundRent(TORUEventList* iCurrentEventList, double iCurrentRent,
                                               TDateTime iStartDate, TDateTime iEndDate,
                                               TDateTime iNextReview, int iReviewPattern) {
  // Set ahead of the shared initialiser, which leaves the builder type alone; the Make methods
  // choose the ground rent classes by it. The zeros and false values passed on mean no rent start,
  // no void and no renewal, so the projection stops at the lease end.
  FBuilderType = btGroundRent;
  Initialise(iCurrentEventList, iCurrentRent, iStartDate, iEndDate, 0, iNextReview, iReviewPattern, 0, 0,
             false, false, 0);
}

// ---- making events ----------------------------------------------------------------------
TORUEvent* TORUEventBuilder::MakeLeaseStart(TDateTime ADate) {
  // The cast gives both arms of the conditional one type; pointers to two different derived
  // classes would not compile.
  TORUEvent* e = FBuilderType == btGroundRent
                     ? static_cast<TORUEvent*>(new TORUGroundRentStartEvent(FEventList))
                     : new TORULeaseStartEvent(FEventList);
  e->SetEventDate(ADate);
  switch (FLeaseStatus) {
    case lsCurrent:
      // A current lease that began before the valuation date counts as completed, while one
      // starting on that very date is still projected.
      e->SetStatus(ADate >= ValuationDate ? esCurrentProjected : esCurrentCompleted);
      break;
    case lsHistoric:
      e->SetStatus(esHistorical);
      break;
    case lsProjected:
      e->SetStatus(esProjected);
      break;
  }
  // A projected lease start is left without a rent; FCurrentRent goes on current and historic
  // ones.
  if (FLeaseStatus != lsProjected) e->SetNewRent(Currency(FCurrentRent));
  return e;
}

namespace {
// Gives reviews and lease ends their status from the lease alone. Unlike MakeLeaseStart it makes
// no comparison with the valuation date, so in a current lease they come out as projected whatever
// their date.
TORUEventStatus StatusFor(TBuilderLeaseStatus s) {
  switch (s) {
    case lsCurrent:
      return esCurrentProjected;
    case lsProjected:
      return esProjected;
    default:
      return esHistorical;
  }
}
}  // namespace

TORUEvent* TORUEventBuilder::MakeReview(TDateTime ADate) {
  TORUEvent* e = FBuilderType == btGroundRent
                     ? static_cast<TORUEvent*>(new TORUGroundRentReviewEvent(FEventList))
                     : new TORURentReviewEvent(FEventList);
  e->SetEventDate(ADate);
  e->SetStatus(StatusFor(FLeaseStatus));
  return e;
}

TORUEvent* TORUEventBuilder::MakeLeaseEnd(TDateTime ADate) {
  TORUEvent* e = FBuilderType == btGroundRent
                     ? static_cast<TORUEvent*>(new TORUGroundRentEndEvent(FEventList))
                     : new TORULeaseEndEvent(FEventList);
  e->SetEventDate(ADate);
  e->SetStatus(StatusFor(FLeaseStatus));
  return e;
}

TORUEvent* TORUEventBuilder::MakeRentStart(TDateTime ADate) {
  auto* e = new TORURentStartEvent(FEventList);
  e->SetEventDate(ADate);
  // Set whatever FLeaseStatus says; NextEventInLease overrides it for a relet.
  e->SetStatus(esCurrentProjected);
  return e;
}

void TORUEventBuilder::Add(TORUEvent* AEvent) {
  try {
    FEventList->AddANewEvent(AEvent);
  } catch (...) {
    delete AEvent;
    throw;
  }
}

// ---- the projection -----------------------------------------------------------------------
TORUEvent* TORUEventBuilder::CurrentLeaseStart() const {
  // Walking back from the cursor finds the nearest start, which is the lease the cursor stands in.
  // The result is null when there is no cursor or no start behind it.
  for (TORUEvent* e = FLastEvent; e; e = e->PreviousEvent()) {
    const bool start = FBuilderType == btGroundRent ? ORUKindIs<TORUGroundRentStartEvent>(e)
                                                    : ORUKindIs<TORULeaseStartEvent>(e);
    if (start) return e;
  }
  return nullptr;
}

TDateTime TORUEventBuilder::CurrentLeaseEndDate() const {
  TORUEvent* start = CurrentLeaseStart();
  // With no lease start in the chain, the lease is taken to run from the cursor, or from
  // FStartDate when there is no cursor yet.
  const TDateTime startDate =
      start ? start->EventDate() : (FLastEvent ? FLastEvent->EventDate() : FStartDate);
  // The lease the builder was given ends at its own end, also when it ran out
  // before the valuation date; only a renewal runs the new lease length.
  const bool givenLease =
      (FLastEvent && FLastEvent->Current()) || (start && Day(start->EventDate()) == FStartDate);
  TDateTime end;
  // A given end on or before the start cannot close this lease, so the new lease length is used
  // instead.
  if (givenLease && FEndDate > startDate) {
    end = FEndDate;
  } else {
    // The lease start is asked for again at every event of its lease.
    if (!FRenewedKnown || std::bit_cast<uint64_t>(startDate) != std::bit_cast<uint64_t>(FRenewedFrom)) {
      // The last day is the day before the anniversary: 1 January plus 12 months is the next 1
      // January, and taking 1 gives 31 December.
      FRenewedEnd = AddMonths(startDate, FNewLeaseLengthInMonths) - 1;
      FRenewedFrom = startDate;
      FRenewedKnown = true;
    }
    end = FRenewedEnd;
  }
  // The ground rent end caps the lease end; 0 means there is no cap.
  if (GroundRentEndDate != 0 && GroundRentEndDate < end) end = GroundRentEndDate;
  return end;
}

// Chooses by priority: a rent start still due, then a review that falls before the lease end, then
// the lease end itself. The anchor is the nearest lease start or review at or behind the cursor,
// and a rent start met on the way there means that none is due any more.
TORUEvent* TORUEventBuilder::NextEventInLease() {
  const TDateTime end = CurrentLeaseEndDate();
  TORUEvent* anchor = nullptr;
  bool passedRentStart = false;
  for (TORUEvent* e = FLastEvent; e; e = e->PreviousEvent()) {
    if (ORUKindIs<TORULeaseStartEvent>(e) || ORUKindIs<TORURentReviewEvent>(e) ||
        ORUKindIs<TORUGroundRentReviewEvent>(e)) {
      anchor = e;
      break;
    }
    if (ORUKindIs<TORURentStartEvent>(e)) passedRentStart = true;
  }
  const bool anchorIsLeaseStart = ORUKindIs<TORULeaseStartEvent>(anchor);

  TORUEvent* made = nullptr;
  if (anchorIsLeaseStart && !passedRentStart && FRentStart != 0 && FRentStart > anchor->EventDate() &&
      FRentStart < end) {
    made = MakeRentStart(FRentStart);
  }
  // A projected lease has a rent-free period of its own, whose end takes the place of a rent start
  // made from FRentStart. With 3 months and a lease start on 1 January, rent starts on 1 April.
  if (RentFreeReletPeriod > 0 && anchorIsLeaseStart && !passedRentStart &&
      (anchor->Status() == esProjected || anchor->Status() == esProjectedAgreed)) {
    const TDateTime d = AddMonths(anchor->EventDate(), RentFreeReletPeriod);
    if (d < end) {
      // The event made above is not in the list yet, so nothing else would free it.
      delete made;
      made = MakeRentStart(d);
      made->SetStatus(esProjected);
    }
  }
  if (made) return made;

  const int pattern = FLeaseStatus == lsProjected ? FNewReviewPattern : FReviewPatternInMonths;
  if (pattern > 0) {
    TDateTime from = FLastEvent ? FLastEvent->EventDate() : FStartDate;
    // Review periods are counted from the event before a rent start, not from the rent start. With
    // a lease start on 1 January, a rent start on 1 April and a pattern of 60 months, the review
    // falls on 1 January five years on.
    if (FLastEvent && ORUKindIs<TORURentStartEvent>(FLastEvent) && FLastEvent->PreviousEvent()) {
      from = FLastEvent->PreviousEvent()->EventDate();
    }
    const TDateTime d = AddMonths(from, pattern);
    // A review that would fall on the lease end day is not made; the lease end comes instead.
    if (d < end) return MakeReview(d);
  }
  return MakeLeaseEnd(end);
}

// A renewed lease of no length would end before it starts and be renewed on
// the same day for ever, so the projection stops there.
TORUEvent* TORUEventBuilder::RenewalLeaseStart() {
  if (!FRenewLeases || !FLastEvent || FNewLeaseLengthInMonths <= 0) {
    FStopBuilding = true;
    return nullptr;
  }
  TDateTime start = Day(FLastEvent->EventDate()) + 1;
  // The void counts only if the old lease ends before the hold period does. An end on 31 March
  // with a void of 3 months then gives a start on 1 July, otherwise on 1 April.
  if (Day(FLastEvent->EventDate()) < Day(HoldPeriodEndDate)) start = AddMonths(start, FLettingVoidInMonths);
  const TDateTime newEnd = AddMonths(start, FNewLeaseLengthInMonths) - 1;
  // After a historic event the new lease is historic too, until one ends on or after the valuation
  // date and becomes the current lease. After anything else the renewal is projected.
  if (FLastEvent->Status() == esHistorical) {
    FLeaseStatus = newEnd >= ValuationDate ? lsCurrent : lsHistoric;
  } else {
    FLeaseStatus = lsProjected;
  }
  if (GroundRentEndDate != 0 && start >= GroundRentEndDate) {
    FStopBuilding = true;
    return nullptr;
  }
  return MakeLeaseStart(start);
}

TORUEvent* TORUEventBuilder::GetNextEventInSequence() {
  if (!FLastEvent) return MakeLeaseStart(FStartDate);
  if (FLastEvent->IsEventActivatedLeaseEnd()) return RenewalLeaseStart();
  return NextEventInLease();
}

// Break options are in the chain before the projection starts, so an event just added may have
// landed beyond an activated one. The walk back from AEvent covers what lies between it and the
// cursor. On a hit the option becomes the cursor, and what follows it, AEvent included, is removed
// and freed.
bool TORUEventBuilder::CutAtActivatedBreakClause(TORUEvent* AEvent) {
  for (TORUEvent* e = AEvent->PreviousEvent(); e && e != FLastEvent; e = e->PreviousEvent()) {
    auto* option = ORUKindCast<TORUBreakClauseEvent>(e);
    if (option && option->ActivateBreakClause) {
      FLastEvent = option;
      while (TORUEvent* next = option->NextEvent()) FEventList->RemoveAnEvent(next);
      return true;
    }
  }
  return false;
}

// Tries three places for the current rent, in this order: a review added on the effective date,
// the last completed event, and the rent start or lease start of the actual lease.
void TORUEventBuilder::PutCurrentRentInPlace() {
  const Currency rent(FCurrentRent);
  if (EffectiveDate > 0 && !FEventList->GetEventOnDate(EffectiveDate)) {
    TORUEvent* review = MakeReview(EffectiveDate);
    review->SetStatus(esCurrentCompleted);
    review->SetNewRent(rent);
    Add(review);
    // The new review now carries the rent, so the events before it give theirs up.
    for (int i = 0; i < FEventList->NumberOfEvents(); ++i) {
      TORUEvent* e = FEventList->Event(i);
      if (e->EventDate() < EffectiveDate) e->SetNewRent(Currency());
    }
    return;
  }
  if (TORUEvent* completed = FEventList->GetLastCompletedActualEvent()) {
    // The rent is not put on a lease end but on the event that follows it, if there is one.
    if (ORUKindIs<TORULeaseEndEvent>(completed)) {
      if (TORUEvent* next = completed->NextEvent()) next->SetNewRent(rent);
    } else {
      completed->SetNewRent(rent);
    }
    return;
  }
  if (TORUEvent* leaseStart = FEventList->GetActualLeaseStart()) {
    TORUEvent* target = FEventList->GetActualRentStart();
    if (!target) target = leaseStart;
    // A rent already there is kept. A vacant unit gets the ERV amount of its lease start, or the
    // current rent when there is no ERV.
    if (target->NewRent() == Currency()) {
      target->SetNewRent(CurrentlyVacant && leaseStart->ERV() ? leaseStart->ERV()->Amount() : rent);
    }
  }
}

void TORUEventBuilder::BuildList(TDateTime iDateToBuildTo) {
  TDateTime buildTo = iDateToBuildTo;
  // A zero date asks for an empty chain.
  if (buildTo == 0) {
    FEventList->ClearAllEvents();
    return;
  }
  FEventList->ClearAllNotFixedEvents();
  // Uplifts and break options go even if their dates are fixed, because the side lists are copied
  // in again below and they would otherwise appear twice.
  FEventList->ClearAllFixedUplifts();
  FEventList->ClearAllBreakClauses();

  TORUFixedUpliftList* uplifts = FEventList->FixedUpliftList();
  for (int i = 0; i < uplifts->NumberOfEvents(); ++i) {
    TORUFixedUpliftEvent* source = uplifts->FixedUplift(i);
    if (!source) continue;
    auto* copy = new TORUFixedUpliftEvent(FEventList);
    copy->SetEventDate(source->EventDate());
    copy->SetStatus(source->Status());
    copy->SetUpLiftAmount(source->UpLiftAmount());
    copy->SetRentFormula(source->RentFormula());
    Add(copy);
  }

  TORUBreakClauseList* options = FEventList->BreakClauseList();
  for (int i = 0; i < options->NumberOfEvents(); ++i) {
    TORUBreakClauseEvent* source = options->BreakClause(i);
    if (!source) continue;
    auto* copy = new TORUBreakClauseEvent(FEventList);
    copy->SetEventDate(source->EventDate());
    copy->BreakClauseType = source->BreakClauseType;
    copy->IncentiveToStay = source->IncentiveToStay;
    copy->PenaltyOnBreaking = source->PenaltyOnBreaking;
    copy->SetStatus(esCurrentDateAndRentSet);
    const bool selected = source->SelectedBreakClause;
    // Copying stops at the first selected option, so options behind it in the side list stay out
    // of the chain. If the break is operated, events already in the chain after its date go as
    // well.
    if (selected) {
      copy->SelectedBreakClause = FOperateBreakClause;
      copy->ActivateBreakClause = FOperateBreakClause;
    }
    Add(copy);
    if (selected) {
      if (FOperateBreakClause) FEventList->ClearAllEventsAfterDate(copy->EventDate());
      break;
    }
  }

  FLeaseStatus = FEndDate > ValuationDate ? lsCurrent : lsHistoric;
  // The projection runs to the earliest of the date asked for, the ground rent end and the unit
  // sale.
  if (GroundRentEndDate != 0 && GroundRentEndDate < buildTo) buildTo = GroundRentEndDate;
  if (UnitSaleDate != 0 && UnitSaleDate < buildTo) buildTo = UnitSaleDate;

  // The cursor starts at the last event the user defined, or else at the last completed one, so
  // the projection carries on after events that were kept.
  FLastEvent = FEventList->GetLastUserDefinedEvent();
  if (!FLastEvent) FLastEvent = FEventList->GetLastCompletedActualEvent();

  if (!FLastEvent || ORUKindIs<TORUFellVacantEvent>(FLastEvent)) {
    TORUEvent* start = MakeLeaseStart(FStartDate);
    if (auto* leaseStart = ORUKindCast<TORULeaseStartEvent>(start))
      leaseStart->LettingVacantUnit = CurrentlyVacant;
    Add(start);
    FLastEvent = start;
    // A rent-free period that outlasts the lease: the lease pays no rent.
    if (FRentStart != 0 && FRentStart >= CurrentLeaseEndDate()) {
      FRentStart = 0;
      if (FLeaseStatus == lsCurrent) FCurrentRent = 0;
    }
    if (FRentStart != 0) {
      TORUEvent* rentStart = MakeRentStart(FRentStart);
      Add(rentStart);
      FLastEvent = rentStart;
    }
    // The rent goes on the cursor, which is the rent start if one was added: adding a rent start
    // wipes the rent of the lease start before it.
    if (FLeaseStatus == lsCurrent) {
      const Currency amount = FEventList->ERV() ? FEventList->ERV()->Amount() : Currency();
      FLastEvent->SetNewRent(CurrentlyVacant ? amount : Currency(FCurrentRent));
    }
  } else if (!FLastEvent->UserDefined) {
    FLastEvent->SetNewRent(Currency(FCurrentRent));
  }

  TORUEvent* activatedOption = FEventList->GetUncompletedActivatedBreakClause();
  // The given review date is dropped if it lies on or after the lease end or an activated break,
  // or does not lie after the cursor. A date of 0 fails the last test and stays 0.
  if (FNextReviewDate >= FEndDate || !(FNextReviewDate > FLastEvent->EventDate()) ||
      (activatedOption && FNextReviewDate >= activatedOption->EventDate())) {
    FNextReviewDate = 0;
  }
  if (FNextReviewDate != 0) {
    TORUEvent* review = MakeReview(FNextReviewDate);
    if (auto* rentReview = ORUKindCast<TORURentReviewEvent>(review)) rentReview->UserDefinedNextReview = true;
    Add(review);
    FLastEvent = review;
  }

  FStopBuilding = false;
  TORUEvent* e = GetNextEventInSequence();
  while (!FStopBuilding && e) {
    Add(e);
    if (CutAtActivatedBreakClause(e)) {
      // The cut has freed the event e pointed to, so e must be replaced before it is used again.
      e = RenewalLeaseStart();
      if (e) Add(e);
    }
    if (FStopBuilding || !e) break;
    FLastEvent = e;
    e = GetNextEventInSequence();
    const bool leaseEnd = ORUKindIs<TORULeaseEndEvent>(e) || ORUKindIs<TORUGroundRentEndEvent>(e);
    // Reviews are not held against buildTo, so a lease that straddles it keeps its later reviews.
    // The rejected event is not in the list and has to be freed here.
    if (e && ((leaseEnd && e->EventDate() >= buildTo) || e->EventDate() > kLastProjectedDay)) {
      FStopBuilding = true;
      delete e;
      e = nullptr;
    }
  }

  FLastEvent = FEventList->GetLastEvent();
  // Closes the chain: a lease end rejected in the loop for lying past buildTo is made again here,
  // so the last lease still gets its end.
  if (FLastEvent && !FLastEvent->IsEventActivatedLeaseEnd()) {
    TORUEvent* end = MakeLeaseEnd(CurrentLeaseEndDate());
    Add(end);
    FLastEvent = end;
  }
  if (FLastEvent && FLastEvent->Current()) {
    if (TORUEvent* renewal = RenewalLeaseStart()) Add(renewal);
  }
  PutCurrentRentInPlace();
  FEventList->RemoveRROnSameDateAsFU();
  // The sale is added only when it bounds the build. If the ground rent ends sooner, buildTo holds
  // that date and no sale event is made.
  if (UnitSaleDate != 0 && buildTo == UnitSaleDate) {
    auto* sale = new TORUUnitSaleEvent(FEventList);
    sale->SetEventDate(UnitSaleDate);
    Add(sale);
    FEventList->ClearEventsAfterUnitSale();
  }
}
