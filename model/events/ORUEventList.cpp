/*
 * Keeps events in two orders at once: FEvents owns them in the order they were added, while the
 * links between the events form a chain in date order. Adding an event finds its place in the
 * chain, links it and then stores it; removing one unlinks it before it is freed, so both orders
 * hold the same events. Lookups by kind or status walk the chain, and the search by day uses a
 * cached copy of it that is rebuilt when the list's stamp has moved. TORUEventList adds two side
 * lists, for break options and fixed uplifts, which hold the user's originals.
 */
#include "model/events/ORUEventList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "model/eval/orusetofdates.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUTenancySource.h"
#include "model/settings/ORUERV.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

double Day(TDateTime d) { return std::trunc(d); }

// A one-argument form of the kind test, so that it can be handed over as a predicate, as in
// FirstInChain(Is<TORURentStartEvent>).
template <class T>
bool Is(const TORUEvent* e) {
  return ORUKindIs<T>(e);
}

// Fixed-point text with a full stop, whatever the locale.
std::string Fixed(double v, int decimals) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace

// ---- TORUBaseEventList --------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUBaseEventList);
const TORUClassInfo& TORUBaseEventList::StaticClassInfo() {
  using C = TORUBaseEventList;
  // A local static is built once, on the first call. The lambda lists the properties of the class,
  // here the id of the ERV.
  static const TORUClassInfo info = TORUClassInfo::Make<C, TORUSaveableObject>(
      "TORUBaseEventList", [](TORUPropertyTable<C>& p) { p.String("ERVID", &C::ERVID, &C::SetERVID); });
  return info;
}

TORUBaseEventList::TORUBaseEventList(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

TORUBaseEventList::~TORUBaseEventList() = default;

// Passes the ERV on to the events held now; later ones receive it in LinkEventIntoChain. A null
// value clears the pointers but leaves FERVID, so the id outlasts the object.
void TORUBaseEventList::SetERV(TORUERV* AValue) {
  for (auto& entry : FEvents) entry->SetERV(AValue);
  FERV = AValue;
  if (AValue) FERVID = AValue->ORUID();
}

// The index is the place in FEvents, not in the chain. An event the list does not hold gives -1,
// which RemoveAnEvent ignores.
int TORUBaseEventList::IndexOfEvent(const TORUEvent* AEvent) const {
  for (size_t i = 0; i < FEvents.size(); ++i) {
    if (FEvents[i].get() == AEvent) return static_cast<int>(i);
  }
  return -1;
}

TORUEvent* TORUBaseEventList::Event(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfEvents()) return nullptr;
  return FEvents[static_cast<size_t>(AIndex)].get();
}

// Finds the head of the chain by walking back from the first event that is not AExcept. An event
// being moved is still in FEvents but already unlinked, and starting from it would take it for a
// chain of its own. The result is null when there is no other event.
TORUEvent* TORUBaseEventList::HeadExcept(const TORUEvent* AExcept) const {
  for (const auto& entry : FEvents) {
    if (entry.get() == AExcept) continue;
    TORUEvent* e = entry.get();
    while (e->PreviousEvent()) e = e->PreviousEvent();
    return e;
  }
  return nullptr;
}

TORUEvent* TORUBaseEventList::GetFirstEvent() const { return HeadExcept(nullptr); }

// Returns the last event of the chain on an earlier day than ADate, or null if there is none. The
// cache is used only when nothing is excepted, because it covers the whole chain.
TORUEvent* TORUBaseEventList::EventBeforeDayExcept(TDateTime ADate, const TORUEvent* AExcept) const {
  if (!AExcept && ChainCached()) {
    const double day = Day(ADate);
    const std::vector<double>& days = FChainDays;
    if (FChainInOrder) {
      // The first day not before the one asked for is found, and the event ahead of it is the
      // answer. With days 10, 20, 20 and 30, asking for 20 gives position 1 and so the event on
      // day 10; asking for 10 gives position 0 and null.
      const size_t at = static_cast<size_t>(std::lower_bound(days.begin(), days.end(), day) - days.begin());
      FChainAt = at;
      return at == 0 ? nullptr : FChain[at - 1];
    }
    TORUEvent* last = nullptr;
    // Out of order, a binary search would not hold, so this stops at the first day that is not
    // earlier, just as the walk along the links does. With days 10, 30 and 20, asking for 25 gives
    // the event on day 10.
    for (size_t i = 0; i < days.size() && days[i] < day; ++i) last = FChain[i];
    return last;
  }
  TORUEvent* last = nullptr;
  for (TORUEvent* e = HeadExcept(AExcept); e; e = e->NextEvent()) {
    if (Day(e->EventDate()) >= Day(ADate)) break;
    last = e;
  }
  return last;
}

TORUEvent* TORUBaseEventList::EventBeforeDaySearched(TDateTime ADate) const {
  return EventBeforeDayExcept(ADate, nullptr);
}

bool TORUBaseEventList::ChainCached() const {
  // A chain found unusable is remembered as well, so it is not checked again until the stamp
  // moves.
  if (FChainCachedAt == FChainStamp) return FChainUsable;
  FChainCachedAt = FChainStamp;
  FChainAt = 0;
  FChain.clear();
  FChainDays.clear();
  FChainInOrder = true;
  // Links gone astray are walked as they are, uncached: a chain longer than
  // the list, or one through an event another list holds (whose changes
  // this list's stamp does not see).
  FChainUsable = false;
  TORUEvent* head = FEvents.empty() ? nullptr : FEvents.front().get();
  // Any event leads back to the head, so the first one stored will do.
  for (; head; head = head->PreviousEvent()) {
    if (head->HoldingList() != this) return false;
    if (!head->PreviousEvent()) break;
  }
  const size_t limit = FEvents.size();
  FChain.reserve(limit);  // one piece each, made at the list's size
  FChainDays.reserve(limit);
  for (TORUEvent* e = head; e; e = e->NextEvent()) {
    // The size limit also ends the walk when the links run in a circle.
    if (FChain.size() == limit || e->HoldingList() != this) return false;
    const double day = Day(e->EventDate());
    // NaN compares false with everything, so it needs a test of its own; otherwise it would pass
    // as being in order.
    if (std::isnan(day) || (!FChainDays.empty() && FChainDays.back() > day)) FChainInOrder = false;
    FChain.push_back(e);
    FChainDays.push_back(day);
  }
  FChainUsable = true;
  return true;
}

// Builds the label shown for an event from its kind and date. Kinds without a branch here, such as
// a rent start, give "n/a".
std::string TORUBaseEventList::TextForEvent(const TORUEvent* AEvent) {
  if (!AEvent) return "No Event";
  const std::string date = DateToStr(AEvent->EventDate());
  if (Is<TORURentReviewEvent>(AEvent)) return "Rent Review " + date;
  if (Is<TORULeaseStartEvent>(AEvent)) return "Lease Start " + date;
  if (Is<TORULeaseEndEvent>(AEvent)) return "Lease End " + date;
  if (Is<TORUFixedUpliftEvent>(AEvent)) return "Fixed Uplift " + date;
  if (Is<TORUBreakClauseEvent>(AEvent)) return "Break Option " + date;
  return "n/a";
}

// Returns the event that AEvent should follow, null meaning the head of the chain. Events on one
// day have an order: lease end, lease start, rent start, and a review before a break option.
// AEvent itself is left out of the comparison, since it may already be held. Nothing is changed
// here.
TORUEvent* TORUBaseEventList::PlacementFor(TORUEvent* AEvent) const {
  std::vector<TORUEvent*> same;
  for (const auto& entry : FEvents) {
    if (entry.get() != AEvent && Day(entry->EventDate()) == Day(AEvent->EventDate())) {
      same.push_back(entry.get());
    }
  }
  auto firstOf = [&same](auto is) -> TORUEvent* {
    for (TORUEvent* e : same) {
      if (is(e)) return e;
    }
    return nullptr;
  };
  // A lease end skips the rules and goes by day alone, which puts it ahead of the other events on
  // its day.
  if (!same.empty() && !Is<TORULeaseEndEvent>(AEvent)) {
    TORUEvent* after = nullptr;
    bool rule = false;
    if (Is<TORULeaseStartEvent>(AEvent)) {
      after = firstOf(Is<TORULeaseEndEvent>);
      rule = after != nullptr;
    } else if (Is<TORURentStartEvent>(AEvent)) {
      after = firstOf(Is<TORULeaseStartEvent>);
      rule = after != nullptr;
    } else if (Is<TORUBreakClauseEvent>(AEvent)) {
      after = firstOf(Is<TORURentReviewEvent>);
      rule = after != nullptr;
    } else if (Is<TORURentReviewEvent>(AEvent)) {
      TORUEvent* option = firstOf(Is<TORUBreakClauseEvent>);
      // The review takes the place just ahead of the option. An option at the head has nothing
      // before it, and the search by day decides instead.
      if (option && option->PreviousEvent()) {
        after = option->PreviousEvent();
        rule = true;
      }
    } else {
      // Other kinds, such as uplifts, follow a rent start on their day or, failing that, a lease
      // start.
      after = firstOf(Is<TORURentStartEvent>);
      if (!after) after = firstOf(Is<TORULeaseStartEvent>);
      rule = after != nullptr;
    }
    if (rule) return after;
  }
  // With no rule to apply, the event goes after the last earlier day and so ahead of those already
  // on its own day.
  return EventBeforeDayExcept(AEvent->EventDate(), AEvent);
}

// Both neighbours are found before a link is changed, because the next event is read from the
// previous one's link. With no previous event AEvent becomes the head and the old head follows it.
// AEvent must not be linked when this is called.
void TORUBaseEventList::LinkEventIntoChain(TORUEvent* AEvent) {
  TORUEvent* previous = PlacementFor(AEvent);
  TORUEvent* next = previous ? previous->NextEvent() : HeadExcept(AEvent);
  AEvent->SetPreviousEvent(previous);
  AEvent->SetNextEvent(next);
  AEvent->SetERV(FERV);
  if (previous) previous->SetNextEvent(AEvent);
  if (next) next->SetPreviousEvent(AEvent);
}

// Joins the neighbours to each other, then clears the event's own links so that no later walk
// leads from it back into the chain.
void TORUBaseEventList::UnlinkFromChain(TORUEvent* AEvent) {
  TORUEvent* previous = AEvent->PreviousEvent();
  TORUEvent* next = AEvent->NextEvent();
  if (previous) previous->SetNextEvent(next);
  if (next) next->SetPreviousEvent(previous);
  AEvent->SetPreviousEvent(nullptr);
  AEvent->SetNextEvent(nullptr);
}

// Takes ownership of AEvent. Linking comes first and throws on a date it cannot accept, so a
// refused event has not been stored.
void TORUBaseEventList::AddANewEvent(TORUEvent* AEvent) {
  LinkNewEvent(AEvent);
  KeepLinkedEvent(std::unique_ptr<TORUEvent>(AEvent));
}

void TORUBaseEventList::LinkNewEvent(TORUEvent* AEvent) {
  // A date of 0 stands for no date; ReadEvent and the side lists test for it before they add an
  // event.
  if (AEvent->EventDate() == 0) throw Exception("No Event Date set when event links are being set");
  // A date no calendar reaches (NaN, beyond 9999) is refused before the event is linked.
  if (!InDateRange(AEvent->EventDate())) throw EConvertError("Invalid argument to date encode");
  LinkEventIntoChain(AEvent);
}

void TORUBaseEventList::KeepLinkedEvent(std::unique_ptr<TORUEvent> AOwned) {
  // Taken before the move below, which leaves AOwned empty.
  TORUEvent* AEvent = AOwned.get();
  FEvents.push_back(std::move(AOwned));
  ChainChanged();
  AEvent->SetHoldingList(this);
  // A rent start takes over paying the rent, so the nearest lease start before it loses its own.
  // Whoever adds a rent start has to set the rent afterwards or on the new event.
  if (Is<TORURentStartEvent>(AEvent)) {
    for (TORUEvent* e = AEvent->PreviousEvent(); e; e = e->PreviousEvent()) {
      if (Is<TORULeaseStartEvent>(e)) {
        e->SetNewRent(Currency());
        break;
      }
    }
  }
}

void TORUBaseEventList::RemoveAnEvent(int AIndex) {
  if (AIndex < 0 || AIndex >= NumberOfEvents()) return;
  // The event is held here until the method returns, so it is unlinked and out of FEvents by the
  // time it is freed.
  std::unique_ptr<TORUEvent> event = std::move(FEvents[static_cast<size_t>(AIndex)]);
  UnlinkFromChain(event.get());
  FEvents.erase(FEvents.begin() + AIndex);
  ChainChanged();
}

void TORUBaseEventList::RemoveAnEvent(TORUEvent* AEvent) { RemoveAnEvent(IndexOfEvent(AEvent)); }

void TORUBaseEventList::ClearAllEvents() {
  // The events are swapped into a local first, so the list is already empty while they are being
  // destroyed.
  decltype(FEvents) events;
  events.swap(FEvents);
  ChainChanged();
}

void TORUBaseEventList::MoveEventsInto(TORUBaseEventList& ATarget) {
  decltype(FEvents) events;
  events.swap(FEvents);
  ChainChanged();
  // The events are detached in a first pass, before ATarget links any of them, so no link between
  // the two lists is left. They reach the target in their list order.
  for (auto& entry : events) {
    UnlinkFromChain(entry.get());
    entry->SetHoldingList(nullptr);
  }
  for (auto& entry : events) ATarget.AddANewEvent(std::move(entry));
}

// Finds an event's place again, for instance after its date has changed. Its position in FEvents
// stays the same, and an event the list does not hold is ignored.
void TORUBaseEventList::MoveEvent(TORUEvent* AEvent) {
  if (IndexOfEvent(AEvent) < 0) return;
  UnlinkFromChain(AEvent);
  LinkEventIntoChain(AEvent);
}

// Places the events again one after another in list order. Looping by index works because
// MoveEvent does not reorder FEvents.
void TORUBaseEventList::ReSetEventLinks() {
  for (size_t i = 0; i < FEvents.size(); ++i) MoveEvent(FEvents[i].get());
}

// ---- TORUEventList ------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUEventList);
const TORUClassInfo& TORUEventList::StaticClassInfo() {
  using C = TORUEventList;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUBaseEventList>("TORUEventList", [](TORUPropertyTable<C>& p) {
        p.Boolean("HasBeenModifedByUser", &C::HasBeenModifedByUser);
        p.Boolean("BelongsToGroundRent", &C::BelongsToGroundRent);
        p.Date("ValuationDate", &C::ValuationDate);
        p.Boolean("RentReviewOutstanding", &C::RentReviewOutstanding);
      });
  return info;
}

TORUEventList::TORUEventList(TORUSaveableObject* AParent) : TORUBaseEventList(AParent) {
  // The side lists are plain owning pointers, freed in the destructor. Each points back to this
  // list, which it passes on to events read from a file.
  FBreakClauseList = new TORUBreakClauseList(this);
  FBreakClauseList->ParentEventList = this;
  FFixedUpliftList = new TORUFixedUpliftList(this);
  FFixedUpliftList->ParentEventList = this;
}

// Frees the side lists held at the end, including any that LinkChild took over.
TORUEventList::~TORUEventList() {
  delete FBreakClauseList;
  delete FFixedUpliftList;
}

void TORUEventList::SetParentGroundRent(TORUTenancySource* AValue) {
  FParentGroundRent = AValue;
  // From here on the kind tests, IsLeaseStartKind and its like, look for the ground rent classes.
  BelongsToGroundRent = true;
}

TORUGroundRentSource* TORUEventList::GroundRentSource() const {
  // Asked for every event of every period: the answer is kept per class.
  return const_cast<TORUGroundRentSource*>(ORUKindCrossCast<TORUGroundRentSource>(FParentGroundRent));
}

void TORUEventList::SetORUID(const std::string& AValue) {
  // The side lists carry this list's id as their parent id, so both must follow when it changes.
  TORUBaseEventList::SetORUID(AValue);
  if (FBreakClauseList) FBreakClauseList->SetParentID(AValue);
  if (FFixedUpliftList) FFixedUpliftList->SetParentID(AValue);
}

// Objects handed over by the file reader are never freed here: one that is
// replaced or not kept is left to the reader, which frees what nothing holds.
void TORUEventList::LinkChild(TORUSaveableObject* AChild) {
  if (auto* event = dynamic_cast<TORUEvent*>(AChild)) {
    ReadEvent(event, false);
  } else if (auto* breaks = dynamic_cast<TORUBreakClauseList*>(AChild)) {
    // Options that were read before their list arrived sit in the present side list, so they are
    // moved over before it is let go.
    FBreakClauseList->MoveEventsInto(*breaks);
    if (!FBreakClauseListFromFile) delete FBreakClauseList;
    FBreakClauseList = breaks;
    FBreakClauseListFromFile = true;
    breaks->ParentEventList = this;
    for (int i = 0; i < breaks->NumberOfEvents(); ++i) breaks->Event(i)->SetParentEventList(this);
  } else if (auto* uplifts = dynamic_cast<TORUFixedUpliftList*>(AChild)) {
    FFixedUpliftList->MoveEventsInto(*uplifts);
    if (!FFixedUpliftListFromFile) delete FFixedUpliftList;
    FFixedUpliftList = uplifts;
    FFixedUpliftListFromFile = true;
    uplifts->ParentEventList = this;
    for (int i = 0; i < uplifts->NumberOfEvents(); ++i) uplifts->Event(i)->SetParentEventList(this);
  }
}

// Sorts an event that was read into the place where it belongs. Break options and fixed uplifts
// are copied to the side lists, from which BuildList makes the ones in the chain; other kinds go
// into the chain themselves. AFreeDiscarded says whether an event that is not kept is freed here
// or left to the caller.
void TORUEventList::ReadEvent(TORUEvent* AEvent, bool AFreeDiscarded) {
  AEvent->SetParentEventList(this);
  if (AEvent->EventDate() == 0) {
    // Adding an undated event would throw, so the user is told and reading goes on without it.
    UserInteraction().ShowMessage(
        "An event (" + (GetEventTypeName(AEvent).empty() ? AEvent->ClassName() : GetEventTypeName(AEvent)) +
        ") without a date has been left out.");
    if (AFreeDiscarded) delete AEvent;
    return;
  }
  if (auto* option = dynamic_cast<TORUBreakClauseEvent*>(AEvent)) {
    // The option is made as a selected one, which is what BuildList looks for when it copies the
    // side list.
    TORUBreakClauseEvent* copy = AddNewBreakClause(option->EventDate(), true);
    copy->BreakClauseType = option->BreakClauseType;
    copy->SetStatus(option->Status());
    copy->UserDefined = option->UserDefined;
    copy->UserFixed = option->UserFixed;
    if (AFreeDiscarded) delete AEvent;
    return;
  }
  if (auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(AEvent)) {
    TORUFixedUpliftEvent* copy = AddNewFixedUplift(uplift->EventDate(), uplift->UpLiftAmount().ToDouble());
    copy->SetRentFormula(uplift->RentFormula());
    copy->UserDefined = uplift->UserDefined;
    copy->UserFixed = uplift->UserFixed;
    if (AFreeDiscarded) delete AEvent;
    return;
  }
  // A ground rent uplift without a formula gets one that states its rent, so the amount can be
  // worked out from the formula.
  if (auto* grUplift = dynamic_cast<TORUGroundRentFixedUpliftEvent*>(AEvent)) {
    if (grUplift->UpLiftFormula().empty())
      grUplift->SetUpLiftFormulaAsWritten(MoneyFormulaText(grUplift->NewRent()));
  }
  AddANewEvent(AEvent);
}

void TORUEventList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  for (const auto& entry : FEvents) {
    TORUEvent* e = entry.get();
    // Projected events are left out unless the user defined or fixed them.
    if (e->UserDefined || e->UserFixed || Is<TORUGroundRentFixedUpliftEvent>(e)) AList.push_back(e);
  }
  AList.push_back(FBreakClauseList);
  AList.push_back(FFixedUpliftList);
}

void TORUEventList::SetChildren(const TORULoadedObjectList& AList) {
  TORUERV* erv = nullptr;
  FindObjectByID(AList, ERVID(), erv);
  // When no ERV with that id is found, the present one stays as it is.
  if (erv) SetERVField(erv);
  TORUBaseEventList::SetChildren(AList);
}

// ---- side-list forwards
TORUBreakClauseEvent* TORUEventList::AddNewBreakClause(TDateTime ADate, bool AMakeSelected) {
  return FBreakClauseList->AddNewBreakClause(ADate, AMakeSelected);
}
TORUBreakClauseEvent* TORUEventList::GetSelectedBreakClause() const {
  return FBreakClauseList->GetSelectedBreakClause();
}
void TORUEventList::SetOperateBreakClause(bool AValue) { FBreakClauseList->SetOperateBreakClause(AValue); }
TORUFixedUpliftEvent* TORUEventList::AddNewFixedUplift(TDateTime ADate, double AAmount) {
  return FFixedUpliftList->AddNewFixedUplift(ADate, AAmount);
}

// ---- chain walks
template <class Pred>
TORUEvent* TORUEventList::FirstInChain(Pred pred) const {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (pred(e)) return e;
  }
  return nullptr;
}

template <class Pred>
TORUEvent* TORUEventList::LastInChain(Pred pred) const {
  for (TORUEvent* e = GetLastEvent(); e; e = e->PreviousEvent()) {
    if (pred(e)) return e;
  }
  return nullptr;
}

// Removes the events that pred picks, in one pass over the list. For A, B, C, D and E with B and D
// picked, FEvents becomes A, C, E, and then B and D are freed.
template <class Pred>
void TORUEventList::RemoveWhere(Pred pred) {
  // Every event is judged before any leaves. The doomed leave the chain in
  // list order, the others keep theirs, and the doomed go last, in list order.
  thread_local std::vector<char> doomed;
  doomed.assign(FEvents.size(), 0);
  size_t count = 0;
  for (size_t i = 0; i < FEvents.size(); ++i) {
    doomed[i] = pred(FEvents[i].get()) ? 1 : 0;
    count += static_cast<size_t>(doomed[i]);
  }
  // Nothing has changed, so the cached chain stays valid.
  if (count == 0) return;
  for (size_t i = 0; i < FEvents.size(); ++i)
    if (doomed[i]) UnlinkFromChain(FEvents[i].get());
  // The room of the doomed is kept per thread; a removal made while the
  // doomed are freed takes fresh room.
  thread_local std::vector<TORUEvent*> spare;
  std::vector<TORUEvent*> leaving;
  leaving.swap(spare);
  leaving.clear();
  leaving.reserve(count);
  size_t kept = 0;
  for (size_t i = 0; i < FEvents.size(); ++i) {
    if (doomed[i]) {
      // Released rather than freed, because destroying an event should wait until FEvents is whole
      // again.
      leaving.push_back(FEvents[i].release());
    } else {
      FEvents[kept++] = std::move(FEvents[i]);
    }
  }
  FEvents.resize(kept);
  ChainChanged();
  // By now the list and chain hold the kept events alone, so code run by a destructor finds them
  // in order.
  for (TORUEvent* event : leaving) delete event;
  leaving.clear();
  spare.swap(leaving);
}

// A list serves either a tenancy or a ground rent, and the two use different event classes. These
// three tests let the lookups share one body for both.
bool TORUEventList::IsLeaseStartKind(const TORUEvent* E) const {
  return BelongsToGroundRent ? Is<TORUGroundRentStartEvent>(E) : Is<TORULeaseStartEvent>(E);
}
bool TORUEventList::IsLeaseEndKind(const TORUEvent* E) const {
  return BelongsToGroundRent ? Is<TORUGroundRentEndEvent>(E) : Is<TORULeaseEndEvent>(E);
}
bool TORUEventList::IsFixedUpliftKind(const TORUEvent* E) const {
  return BelongsToGroundRent ? Is<TORUGroundRentFixedUpliftEvent>(E) : Is<TORUFixedUpliftEvent>(E);
}

// ---- lookups
TORUEvent* TORUEventList::GetFirstEventOfType(const TORUClassInfo& AClass) const {
  // InheritsFrom also accepts classes derived from AClass.
  return FirstInChain([&](TORUEvent* e) { return e->ClassInfo().InheritsFrom(AClass); });
}
TORUEvent* TORUEventList::GetLeaseStart() const {
  return FirstInChain([this](TORUEvent* e) { return IsLeaseStartKind(e); });
}
TORUEvent* TORUEventList::GetLeaseEnd() const { return FirstInChain(Is<TORULeaseEndEvent>); }
TDateTime TORUEventList::GetLeaseEndDate() const {
  TORUEvent* e = GetLeaseEnd();
  return e ? e->EventDate() : 0;
}
TORUEvent* TORUEventList::GetRentStart() const { return FirstInChain(Is<TORURentStartEvent>); }

TORUEvent* TORUEventList::GetNextEventOfCorrectType(const TORUClassInfo& AClass, TDateTime ADate) const {
  return FirstInChain(
      [&](TORUEvent* e) { return e->ClassInfo().InheritsFrom(AClass) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextBreakOption(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return Is<TORUBreakClauseEvent>(e) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextFixedUpLift(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return IsFixedUpliftKind(e) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextFixedUpliftAfterDate(TDateTime ADate) const {
  // An event at ADate itself counts, as it does in the other lookups that take the next event from
  // a date.
  return FirstInChain([&](TORUEvent* e) { return Is<TORUFixedUpliftEvent>(e) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextRentReview(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return Is<TORURentReviewEvent>(e) && e->EventDate() >= ADate; });
}
TDateTime TORUEventList::GetNextRentReviewDate(TDateTime ADate) const {
  TORUEvent* e = GetNextRentReview(ADate);
  return e ? e->EventDate() : 0;
}

// For a ground rent, fixed uplifts also pass the review test and have to be skipped. After an
// uplift on day 100 the search goes on from day 101.
TORUEvent* TORUEventList::GetNextRentReviewAfterDate(TDateTime ADate) const {
  if (!BelongsToGroundRent) return GetNextRentReview(ADate);
  TDateTime from = ADate;
  for (;;) {
    TORUEvent* e = FirstInChain(
        [&](TORUEvent* x) { return Is<TORUGroundRentReviewEvent>(x) && x->EventDate() >= from; });
    if (!e || !Is<TORUGroundRentFixedUpliftEvent>(e)) return e;
    from = Day(e->EventDate()) + 1;
  }
}

TORUEvent* TORUEventList::GetNextLeaseStartAfterDate(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return Is<TORULeaseStartEvent>(e) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextLeaseEndAfterDate(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return Is<TORULeaseEndEvent>(e) && e->EventDate() >= ADate; });
}
TORUEvent* TORUEventList::GetNextActivatedLeaseEndAfterDate(TDateTime ADate) const {
  // GetEventAfterDate looks strictly after its date, so taking 1 lets an event on ADate count when
  // dates are whole days.
  for (TORUEvent* e = GetEventAfterDate(ADate - 1); e; e = e->NextEvent()) {
    if (e->IsEventActivatedLeaseEnd()) return e;
  }
  return nullptr;
}

TORUEvent* TORUEventList::GetActualLeaseStart() const {
  return FirstInChain([this](TORUEvent* e) { return IsLeaseStartKind(e) && e->Current(); });
}
TORUEvent* TORUEventList::GetActualLeaseEnd() const {
  return LastInChain([this](TORUEvent* e) { return IsLeaseEndKind(e) && e->Current(); });
}
TORUEvent* TORUEventList::GetActualRentStart() const {
  // The search ends at the first lease end, so a rent start of a later lease is not returned.
  for (TORUEvent* e = GetFirstEvent(); e && !Is<TORULeaseEndEvent>(e); e = e->NextEvent()) {
    if (Is<TORURentStartEvent>(e) && e->Current()) return e;
  }
  return nullptr;
}
TORUEvent* TORUEventList::GetFirstActualRentReview() const {
  for (TORUEvent* e = GetActualLeaseStart(); e; e = e->NextEvent()) {
    if (Is<TORURentReviewEvent>(e) && e->Current()) return e;
  }
  return nullptr;
}
TORUEvent* TORUEventList::GetFirstUncompletedActualReview() const {
  return FirstInChain([this](TORUEvent* e) {
    // Fixed uplifts pass the ground rent review test, so they are ruled out by name.
    const bool review = BelongsToGroundRent
                            ? Is<TORUGroundRentReviewEvent>(e) && !Is<TORUGroundRentFixedUpliftEvent>(e)
                            : Is<TORURentReviewEvent>(e);
    return review && e->CurrentUncompleted();
  });
}
TORUEvent* TORUEventList::GetFirstUncompletedActualReviewAfterDate(TDateTime ADate) const {
  TDateTime from = ADate;
  for (;;) {
    TORUEvent* e = GetNextRentReviewAfterDate(from);
    if (!e || e->CurrentUncompleted()) return e;
    // A review that does not qualify is passed by going on from the day after it, which also
    // brings the loop to an end.
    from = Day(e->EventDate()) + 1;
  }
}
TORUEvent* TORUEventList::GetFirstUncompletedActualEvent() const {
  for (TORUEvent* e = GetActualLeaseStart(); e; e = e->NextEvent()) {
    if (!e->CurrentUncompleted()) return e;
  }
  return nullptr;
}
TORUEvent* TORUEventList::GetFirstUncompletedBreakOption() const {
  for (TORUEvent* e = GetActualLeaseStart(); e; e = e->NextEvent()) {
    if (Is<TORUBreakClauseEvent>(e) && e->CurrentUncompleted()) return e;
  }
  return nullptr;
}
// Looks from the actual lease start onwards for an option that is activated and still to come.
// BuildList uses its date to drop a next review that would fall after the break.
TORUEvent* TORUEventList::GetUncompletedActivatedBreakClause() const {
  for (TORUEvent* e = GetActualLeaseStart(); e; e = e->NextEvent()) {
    auto* option = dynamic_cast<TORUBreakClauseEvent*>(e);
    if (option && option->CurrentUncompleted() && option->ActivateBreakClause) return e;
  }
  return nullptr;
}
TORUEvent* TORUEventList::GetFirstUncompletedFixedUplift() const {
  return FirstInChain([this](TORUEvent* e) { return IsFixedUpliftKind(e) && e->CurrentUncompleted(); });
}
TORUEvent* TORUEventList::GetLastCompletedActualEvent() const {
  // Takes the end of the first unbroken run of completed events. A completed event behind an
  // uncompleted one is not reached, unlike in GetLastCompletedEvent.
  TORUEvent* e = FirstInChain([](TORUEvent* x) { return x->CurrentCompleted(); });
  if (!e) return nullptr;
  while (e->NextEvent() && e->NextEvent()->CurrentCompleted()) e = e->NextEvent();
  return e;
}
TORUEvent* TORUEventList::GetLastCompletedEventForDate(TDateTime ADate) const {
  return LastInChain(
      [&](TORUEvent* e) { return Day(e->EventDate()) <= Day(ADate) && e->CurrentCompleted(); });
}
TORUEvent* TORUEventList::GetLastCompletedEvent() const {
  return LastInChain([](TORUEvent* e) { return e->Completed(); });
}
TORUEvent* TORUEventList::GetLastUserDefinedEvent() const {
  return LastInChain([](TORUEvent* e) { return e->UserDefined; });
}
TORUEvent* TORUEventList::GetLastFellVacantEvent() const { return LastInChain(Is<TORUFellVacantEvent>); }

TORUEvent* TORUEventList::GetLastEvent() const {
  if (FEvents.empty()) return nullptr;
  // Any event leads forward to the tail; the walk starts from the one added last.
  TORUEvent* e = FEvents.back().get();
  while (e->NextEvent()) e = e->NextEvent();
  return e;
}

TORUEvent* TORUEventList::GetLastEventOfTypeBeforeDate(const TORUClassInfo& AClass, TDateTime ADate) const {
  TORUEvent* found = nullptr;
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (Day(e->EventDate()) < Day(ADate) && e->ClassInfo().InheritsFrom(AClass)) found = e;
  }
  return found;
}
TORUEvent* TORUEventList::GetLastLeaseStartBeforeDate(TDateTime ADate) const {
  TORUEvent* found = nullptr;
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (Day(e->EventDate()) < Day(ADate) && IsLeaseStartKind(e)) found = e;
  }
  return found;
}
// Starts with AEvent itself, so a lease end is its own answer. An activated break option ends the
// lease just as a lease end does.
TORUEvent* TORUEventList::GetLeaseEndForEvent(TORUEvent* AEvent) const {
  for (TORUEvent* e = AEvent; e; e = e->NextEvent()) {
    auto* option = ORUKindCast<TORUBreakClauseEvent>(e);
    if (IsLeaseEndKind(e) || (option && option->ActivateBreakClause)) return e;
  }
  return nullptr;
}

// Goes through FEvents rather than the chain and keeps the latest event on or before the day of
// ADate. Of two events with the same date and time, the one added first is kept.
TORUEvent* TORUEventList::GetEventForDate(TDateTime ADate) const {
  TORUEvent* best = nullptr;
  for (const auto& entry : FEvents) {
    TORUEvent* e = entry.get();
    if (Day(e->EventDate()) <= Day(ADate) && (!best || e->EventDate() > best->EventDate())) best = e;
  }
  return best;
}
TORUEvent* TORUEventList::GetEventAfterDate(TDateTime ADate) const {
  TORUEvent* best = nullptr;
  for (const auto& entry : FEvents) {
    TORUEvent* e = entry.get();
    // Strictly later than ADate, with the time of day counted. Of equal dates the one added first
    // wins.
    if (e->EventDate() > ADate && (!best || e->EventDate() < best->EventDate())) best = e;
  }
  return best;
}
TORUEvent* TORUEventList::GetEventOnDate(TDateTime ADate) const {
  return FirstInChain([&](TORUEvent* e) { return Day(e->EventDate()) == Day(ADate); });
}

// ADay has to be a whole day, because it is compared as it is with the events' whole days; with a
// time of day in it nothing would match. The walk stops at the first later day, which relies on
// the chain being in date order.
void TORUEventList::GetListOfEventsOnDate(TDateTime ADay, TStringList& AStrings) const {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (Day(e->EventDate()) > ADay) break;
    if (Day(e->EventDate()) == ADay) AStrings.AddObject(TextForEvent(e), e);
  }
}
void TORUEventList::GetEventsInPeriodInclusive(TDateTime AStart, TDateTime AEnd,
                                               TStringList& AStrings) const {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    const double d = Day(e->EventDate());
    if (d >= Day(AStart) && d <= Day(AEnd)) AStrings.AddObject(TextForEvent(e), e);
  }
}
void TORUEventList::GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd,
                                                            const TORUClassInfo& AClass,
                                                            TORUSetOfDates& ADates) const {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    const double d = Day(e->EventDate());
    if (d >= Day(AStart) && d <= Day(AEnd) && e->ClassInfo().InheritsFrom(AClass))
      ADates.AddDate(e->EventDate(), 1);
  }
}
void TORUEventList::GetListOfFixedUplifts(TStringList& AStrings) const {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (Is<TORUFixedUpliftEvent>(e)) AStrings.AddObject(TextForEvent(e), e);
  }
}
void TORUEventList::GetListOfAllEvents(TStringList& AStrings) const {
  AStrings.Clear();
  TORUEvent* e = GetEventAfterDate(0);
  // The count bounds the walk, so links that run in a circle cannot keep it going.
  for (int i = 0; i < NumberOfEvents() && e; ++i, e = e->NextEvent()) {
    AStrings.AddObject(TextForEvent(e) + EventStatusSuffix(e->Status()), e);
  }
}

std::string TORUEventList::GetAssignmentNotes() const {
  std::string notes;
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    auto* assignment = dynamic_cast<TORUAssignmentEvent*>(e);
    if (assignment && assignment->Current())
      notes += assignment->Notes + " " + DateToStr(e->EventDate()) + "; ";
  }
  return notes;
}

// The highest rent among current lease starts and fixed uplifts, or 0 if none counts. With a lease
// start at 10,000 and an uplift to 12,000 before the lease end the result is 12,000; an uplift on
// or after the lease end is left out. Without a parent tenancy there is no end to test against, so
// uplifts count whatever their date.
double TORUEventList::GetHighestSecureRent() const {
  double highest = 0;
  const bool haveEnd = FParentTenancy != nullptr;
  const TDateTime leaseEnd = haveEnd ? FParentTenancy->TenancyLeaseEnd() : 0;
  for (const auto& entry : FEvents) {
    TORUEvent* e = entry.get();
    bool counts = false;
    if (Is<TORULeaseStartEvent>(e)) {
      const TORUEventStatus s = e->Status();
      // A lease start that is merely projected is not secure and does not count.
      counts = s == esCurrentCompleted || s == esCurrentProjected || s == esCurrentDateAndRentSet;
    } else if (Is<TORUFixedUpliftEvent>(e)) {
      counts = !haveEnd || e->EventDate() < leaseEnd;
    }
    if (counts) highest = std::max(highest, e->NewRent().ToDouble());
  }
  return highest;
}

// Lease ends and break options count a rent of 0 here; every event keeps the
// rent it had, so asking (a unit's name asks) never changes a valuation.
bool TORUEventList::IsOverrented() const {
  for (TORUEvent* e = GetLastCompletedActualEvent(); e; e = e->NextEvent()) {
    if (!e->Current()) continue;
    const Currency rent = e->NewRent();
    const Currency erv = e->GetERVAtEventStart();
    // A difference of up to 0.01 is taken as rounding: a rent of 100.02 against an ERV of 100.00
    // is over, 100.00 is not.
    const bool over = (e->NewRent() - erv).ToDouble() > 0.01;
    e->SetNewRent(rent);
    if (over) return true;
  }
  return false;
}

TEventType TORUEventList::EventType(int AIndex) const {
  TORUEvent* e = Event(AIndex);
  if (!e) return etNoEvent;
  const auto& names = EventTypeNames();
  int match = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    // There is no break, so the last matching row wins; a derived class listed after its base is
    // therefore matched as itself.
    if (names[i].Class && e->ClassInfo().InheritsFrom(*names[i].Class)) match = static_cast<int>(i);
  }
  if (match < 0) return etNoEvent;
  const std::string name = names[static_cast<size_t>(match)].Name;
  // These three names are given their enum value outright; for the other rows the row number is
  // used as the value, so the order of the table matters.
  if (name == "GroundRent Review") return etGroundRentReview;
  if (name == "GroundRent Fixed Uplift") return etGroundRentFixedUpliftEvent;
  if (name == "Fell Vacant") return etFellVacant;
  return static_cast<TEventType>(match);
}

// Adds up the instance sizes of the list and its events. The side lists and what the objects hold
// on the heap are not counted.
int TORUEventList::GetMemorySize() const {
  int size = static_cast<int>(ClassInfo().InstanceSize());
  for (const auto& entry : FEvents) size += static_cast<int>(entry->ClassInfo().InstanceSize());
  return size;
}

void TORUEventList::CheckEvents() const {
  for (int i = 0; i < NumberOfEvents(); ++i) {
    try {
      TORUEvent* e = Event(i);
      if (!e) throw Exception("missing event");
      (void)e->EventDate();
      (void)e->ClassInfo();
    } catch (const std::exception&) {
      // The text of the exception is the index of the event that failed, which tells the caller
      // where to look.
      throw Exception(std::to_string(i));
    }
  }
}

// ---- maintenance
void TORUEventList::AddASetOfEvents(TDateTime ALeaseStart, TDateTime ALeaseEnd, int AReviewPatternInYears) {
  if (BelongsToGroundRent) {
    AddASetOfEventsForGroundRent(ALeaseStart, ALeaseEnd, AReviewPatternInYears);
  } else {
    AddASetOfEventsForTenancy(ALeaseStart, ALeaseEnd, AReviewPatternInYears);
  }
}

namespace {
template <class TStart, class TReview, class TEnd>
void AddSet(TORUEventList& list, TDateTime start, TDateTime end, int years) {
  auto add = [&list](std::unique_ptr<TORUEvent> e, TDateTime d) {
    e->SetEventDate(d);
    list.AddANewEvent(std::move(e));
  };
  add(std::make_unique<TStart>(&list), start);
  add(std::make_unique<TEnd>(&list), end);
  if (years > 0) {
    for (int k = 1;; ++k) {
      // Each date is counted from the start and not from the review before it, so an adjustment at
      // one month end does not carry over. A 20-year lease with 5 years between reviews gets them
      // at 60, 120 and 180 months; 240 months is past its last day and ends the loop.
      const TDateTime d = IncValuationPeriods(12 * years * k, vpMONTHLY, start);
      if (d >= end) break;
      add(std::make_unique<TReview>(&list), d);
    }
  }
  list.SetERV(list.ERV());
}
}  // namespace

void TORUEventList::AddASetOfEventsForTenancy(TDateTime ALeaseStart, TDateTime ALeaseEnd,
                                              int AReviewPatternInYears) {
  AddSet<TORULeaseStartEvent, TORURentReviewEvent, TORULeaseEndEvent>(*this, ALeaseStart, ALeaseEnd,
                                                                      AReviewPatternInYears);
}

void TORUEventList::AddASetOfEventsForGroundRent(TDateTime ALeaseStart, TDateTime ALeaseEnd,
                                                 int AReviewPatternInYears) {
  AddSet<TORUGroundRentStartEvent, TORUGroundRentReviewEvent, TORUGroundRentEndEvent>(
      *this, ALeaseStart, ALeaseEnd, AReviewPatternInYears);
}

void TORUEventList::AddRentStart(TDateTime ADate, double ARent) {
  // There is one actual rent start at most, so an old one goes before the new one is added.
  if (TORUEvent* old = GetActualRentStart()) RemoveAnEvent(old);
  auto start = std::make_unique<TORURentStartEvent>(this);
  start->SetEventDate(ADate);
  start->SetNewRent(Currency(ARent));
  start->SetStatus(esCurrentDateAndRentSet);
  AddANewEvent(std::move(start));
  // The rent start now carries the rent, and the lease start must not show one as well.
  if (TORUEvent* leaseStart = GetActualLeaseStart()) leaseStart->SetNewRent(Currency());
}

TORURentReviewEvent* TORUEventList::AddNewRentReview(TDateTime ADate) {
  auto review = std::make_unique<TORURentReviewEvent>(this);
  review->SetEventDate(ADate);
  review->SetStatus(esCurrentDateAndRentSet);
  return AddANewEvent(std::move(review));
}

void TORUEventList::RemoveActualRentStartEvent() {
  TORUEvent* start = GetActualRentStart();
  if (!start) return;
  // The rent goes back to the lease start first, because removing the rent start frees it.
  if (TORUEvent* leaseStart = GetActualLeaseStart()) leaseStart->SetNewRent(start->NewRent());
  RemoveAnEvent(start);
}

void TORUEventList::RemoveAnyCurrentEventsBeforeDate(TDateTime ADate) {
  TORUEvent* e = GetFirstEvent();
  // Events on the day of ADate go too. The walk ends at the first current lease start, which is
  // kept together with what follows it.
  while (e && Day(e->EventDate()) <= Day(ADate)) {
    // Read before the removal, which frees e and its links.
    TORUEvent* next = e->NextEvent();
    if (e->Current()) {
      if (Is<TORULeaseStartEvent>(e) || Is<TORUGroundRentStartEvent>(e)) break;
      RemoveAnEvent(e);
    }
    e = next;
  }
}

// A fixed uplift settles the rent for its day, so a rent review on that day is dropped. The days
// are gathered first, and a list without uplifts is left untouched.
void TORUEventList::RemoveRROnSameDateAsFU() {
  std::vector<double> days;
  for (const auto& entry : FEvents) {
    if (Is<TORUFixedUpliftEvent>(entry.get())) days.push_back(Day(entry->EventDate()));
  }
  if (days.empty()) return;
  RemoveWhere([&days](TORUEvent* e) {
    return Is<TORURentReviewEvent>(e) &&
           std::find(days.begin(), days.end(), Day(e->EventDate())) != days.end();
  });
}

void TORUEventList::ClearAllHypotheticalEvents() {
  RemoveWhere([](TORUEvent* e) { return !e->Current(); });
}
void TORUEventList::ClearAllProjectedEvents() {
  RemoveWhere([](TORUEvent* e) { return e->Status() == esCurrentProjected || e->Status() == esProjected; });
}
void TORUEventList::ClearActualReviewEvents() {
  TORUEvent* start = GetActualLeaseStart();
  if (!start) return;
  // Gathered first and removed afterwards, since removing an event during the walk would cut the
  // link the walk needs. Rent starts are kept, and the walk ends at the first lease end.
  std::vector<TORUEvent*> doomed;
  for (TORUEvent* e = start->NextEvent(); e && !Is<TORULeaseEndEvent>(e); e = e->NextEvent()) {
    if (!Is<TORURentStartEvent>(e)) doomed.push_back(e);
  }
  for (TORUEvent* e : doomed) RemoveAnEvent(e);
}
void TORUEventList::ClearAllEventsAfterDate(TDateTime ADate) {
  // Events at ADate itself stay, which is how an operated break option survives the call made with
  // its own date.
  RemoveWhere([ADate](TORUEvent* e) { return e->EventDate() > ADate; });
}
void TORUEventList::ClearAllEventsButBCAndFU() {
  RemoveWhere([](TORUEvent* e) {
    return !Is<TORUBreakClauseEvent>(e) && !Is<TORUFixedUpliftEvent>(e) &&
           !Is<TORUGroundRentFixedUpliftEvent>(e);
  });
}
void TORUEventList::ClearAllNotFixedEvents() {
  // An event stays if its date is fixed or the user defined it; the rest can be projected again by
  // the builder.
  RemoveWhere([](TORUEvent* e) { return !e->FixedDate() && !e->UserDefined; });
}
void TORUEventList::ClearAllFixedUplifts() { RemoveWhere(Is<TORUFixedUpliftEvent>); }
void TORUEventList::ClearAllBreakClauses() { RemoveWhere(Is<TORUBreakClauseEvent>); }

void TORUEventList::ClearEventsAfterUnitSale() {
  TORUEvent* unitSale = FirstInChain(Is<TORUUnitSaleEvent>);
  TORUEvent* propertySale = FirstInChain(Is<TORUPropertySaleEvent>);
  TORUEvent* sale = unitSale;
  // If both sales are there the earlier one ends the chain, and on equal dates it is the property
  // sale. A property sale without a unit sale removes nothing.
  if (unitSale && propertySale && !(unitSale->EventDate() < propertySale->EventDate())) sale = propertySale;
  if (!sale) return;
  while (TORUEvent* next = sale->NextEvent()) RemoveAnEvent(next);
}

// Sets the rent of current break options to zero. With AOperate the first of them also ends the
// chain: what follows is removed and the method returns. Without it the walk goes on to the later
// options.
void TORUEventList::SetAnyBCRentToZero(bool AOperate) {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (!Is<TORUBreakClauseEvent>(e) || !e->Current()) continue;
    e->SetNewRent(Currency());
    if (AOperate) {
      while (TORUEvent* next = e->NextEvent()) RemoveAnEvent(next);
      return;
    }
  }
}

void TORUEventList::SetCurrentRentAndEventStatus(Currency ARent, TDateTime ADate) {
  TORUEvent* target = GetEventBeforeDate(ADate + 1);
  // Falls back on the lease start if the event found is missing or not current.
  if (!target || !target->Current()) target = GetActualLeaseStart();
  if (target && Is<TORULeaseStartEvent>(target)) {
    // While a rent start exists it carries the rent, not the lease start.
    if (TORUEvent* rentStart = GetActualRentStart()) target = rentStart;
  }
  if (!target) return;
  target->SetNewRent(ARent);
  if (TORUEvent* start = GetActualLeaseStart()) {
    // Events between the lease start and the target get the same rent, so no older figure is left
    // between them. Those on the target's own date are not touched.
    for (TORUEvent* e = start->NextEvent(); e && e != target; e = e->NextEvent()) {
      if (e->EventDate() < target->EventDate()) e->SetNewRent(ARent);
    }
  }
}

void TORUEventList::SetCurrentRentForDate(double ARent, TDateTime ADate) {
  if (TORUEvent* e = GetEventForDate(ADate + 1)) e->SetNewRent(Currency(ARent));
}

void TORUEventList::SetInitialLeaseStartDate(TDateTime ADate) {
  if (TORUEvent* e = GetLeaseStart()) e->SetEventDate(ADate);
}
void TORUEventList::SetInitialLeaseEndDate(TDateTime ADate) {
  if (TORUEvent* e = FirstInChain([this](TORUEvent* x) { return IsLeaseEndKind(x); })) e->SetEventDate(ADate);
}

// Applies to the events held at the moment; events added later do not pick the flags up here.
void TORUEventList::SetNoRentIncreases(bool AAtAll, bool ANoReviewIncreases) {
  for (auto& entry : FEvents) {
    entry->NoRentIncreasesAtAll = AAtAll;
    entry->NoRentReviewIncreases = ANoReviewIncreases;
  }
}

void TORUEventList::SetUpwardsOnlyForRentReviews(bool AValue) {
  // Kept on the list as well as on the reviews it holds now.
  FUpwardsOnly = AValue;
  for (auto& entry : FEvents) {
    if (auto* review = ORUKindCast<TORURentReviewEvent>(entry.get())) review->UpwardsOnly = AValue;
  }
}

void TORUEventList::SetPassedEventsAsCompleted(TDateTime ADate) {
  for (TORUEvent* e = GetFirstEvent(); e && Day(e->EventDate()) < Day(ADate); e = e->NextEvent()) {
    auto* review = ORUKindCast<TORURentReviewEvent>(e);
    // An outstanding review the user dated stops the whole walk, so neither it nor the events
    // after it are marked as completed.
    if (review && review->UserDefinedNextReview && RentReviewOutstanding) return;
    if (e->Current()) e->SetStatus(esCurrentCompleted);
  }
}

void TORUEventList::SetRentReviewsToProjected() {
  TORUEvent* start = GetLeaseStart();
  if (!start) return;
  for (TORUEvent* e = start->NextEvent(); e; e = e->NextEvent()) {
    if (Is<TORURentReviewEvent>(e)) e->SetStatus(esCurrentProjected);
  }
}

void TORUEventList::SetUpPassingRents() {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    // The result is dropped, and events the user fixed are passed over. The walk follows the
    // chain, so earlier events are asked before later ones.
    if (!e->UserFixed) e->PassingRent();
  }
}

// Gives current projected reviews a formula that compounds a yearly rate since the event before.
// APercentage is a fraction: 0.03 over 5 years gives "Rent * (1.0300^5.00)". AAllocation is the
// share of the growth passed on, so 0.5 gives "Rent * (1 + ((1.0300^5.00)-1) * 0.5000)", about 8
// instead of 16 percent.
void TORUEventList::AddIndexing(double APercentage, double AAllocation, int AIndexationType) {
  for (TORUEvent* e = GetFirstEvent(); e; e = e->NextEvent()) {
    if (!Is<TORURentReviewEvent>(e) || e->Status() != esCurrentProjected) continue;
    TORUEvent* base = e->PreviousEvent();
    // Growth is counted from the event ahead of a rent start, so a rent-free period does not
    // shorten it.
    if (base && Is<TORURentStartEvent>(base)) base = base->PreviousEvent();
    if (!base) continue;
    const double years = ValuationPeriodsBetween(vpYEARLY, base->EventDate(), e->EventDate());
    const std::string f = Fixed(1 + APercentage, 4);
    const std::string y = Fixed(years, 2);
    std::string formula;
    if (AAllocation != 1) {
      formula = "Rent * (1 + ((" + f + "^" + y + ")-1)" + " * " + Fixed(AAllocation, 4) + ")";
    } else {
      formula = "Rent * (" + f + "^" + y + ")";
    }
    // Type 1 makes the ERV a floor for the indexed rent and type 2 makes it a ceiling; other types
    // leave the formula as it is.
    if (AIndexationType == 1) formula = "MAX(" + formula + ",ERV)";
    if (AIndexationType == 2) formula = "MIN(" + formula + ",ERV)";
    e->SetRentFormulaAsWritten(formula);
    e->UseRentFormula = true;
  }
  // Run after the loop, when the formulas are in place.
  SetUpPassingRents();
}

void TORUEventList::TransferUpliftAmountsToFormula() {
  TORUEvent* e =
      FirstInChain([this](TORUEvent* x) { return IsFixedUpliftKind(x) && x->CurrentUncompleted(); });
  while (e) {
    Currency amount;
    if (auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(e)) amount = uplift->UpLiftAmount();
    if (auto* grUplift = dynamic_cast<TORUGroundRentFixedUpliftEvent*>(e)) amount = grUplift->UpLiftAmount();
    // A zero amount gives an empty formula, which also replaces one set before.
    e->SetRentFormulaAsWritten(amount != Currency() ? MoneyFormulaText(amount) : std::string());
    // Going on from the next day keeps the loop from finding the same uplift again.
    e = GetNextFixedUpLift(Day(e->EventDate()) + 1);
  }
}

void TORUEventList::Test() {
  TORUEvent* review = GetFirstActualRentReview();
  if (!review) return;
  const TDateTime day = review->EventDate();
  (void)PlacementFor(review);
  {
    // These events are handed to PlacementFor, which reads the chain without linking them, so they
    // can live on the stack.
    TORULeaseStartEvent start(this);
    TORURentReviewEvent otherReview(this);
    TORURentStartEvent rentStart(this);
    TORUBreakClauseEvent option(this);
    for (TORUEvent* e : std::initializer_list<TORUEvent*>{&start, &otherReview, &rentStart, &option}) {
      e->SetEventDate(day);
      (void)PlacementFor(e);
    }
  }
  TORUEvent* later = nullptr;
  for (const auto& entry : FEvents) {
    TORUEvent* e = entry.get();
    if (e->EventDate() > day + 1 && (!later || e->EventDate() < later->EventDate())) later = e;
  }
  if (!later) return;
  later->SetEventDate(day - 5);
  later->SetEventDate(day + 5);
}

// ---- side lists --------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUBreakClauseList);
const TORUClassInfo& TORUBreakClauseList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUBreakClauseList, TORUBaseEventList>("TORUBreakClauseList");
  return info;
}

TORUBreakClauseList::TORUBreakClauseList(TORUSaveableObject* AParent) : TORUBaseEventList(AParent) {}

TORUBreakClauseEvent* TORUBreakClauseList::AddNewBreakClause(TDateTime ADate, bool AMakeSelected) {
  auto made = std::make_unique<TORUBreakClauseEvent>(this);
  made->SetEventDate(ADate);
  made->SetStatus(esCurrentDateAndRentSet);
  // The other options keep their own selection; GetSelectedBreakClause returns the first selected
  // one in list order.
  made->SelectedBreakClause = AMakeSelected;
  TORUBreakClauseEvent* option = AddANewEvent(std::move(made));
  return option;
}

TORUBreakClauseEvent* TORUBreakClauseList::BreakClause(int AIndex) const {
  // The result is null for an index outside the list, since Event returns null there and the cast
  // passes it on.
  return dynamic_cast<TORUBreakClauseEvent*>(Event(AIndex));
}

TORUBreakClauseEvent* TORUBreakClauseList::GetSelectedBreakClause() const {
  for (const auto& entry : FEvents) {
    auto* option = dynamic_cast<TORUBreakClauseEvent*>(entry.get());
    if (option && option->SelectedBreakClause) return option;
  }
  return nullptr;
}

int TORUBreakClauseList::SelectedBreakClauseIndex() const {
  const int index = IndexOfEvent(GetSelectedBreakClause());
  // No selection gives 0, the same as when the first option is selected, so a caller who needs to
  // tell them apart has to ask GetSelectedBreakClause.
  return index < 0 ? 0 : index;
}

TDateTime TORUBreakClauseList::GetSelectedBreakClauseDate() const {
  TORUBreakClauseEvent* option = GetSelectedBreakClause();
  return option ? option->EventDate() : 0;
}

void TORUBreakClauseList::SetOperateBreakClause(bool AValue) {
  for (auto& entry : FEvents) {
    // Sets the activated flag on the originals in this side list. The copies in the chain are
    // separate objects and are not changed here.
    if (auto* option = dynamic_cast<TORUBreakClauseEvent*>(entry.get())) option->ActivateBreakClause = AValue;
  }
}

void TORUBreakClauseList::LinkChild(TORUSaveableObject* AChild) {
  auto* option = dynamic_cast<TORUBreakClauseEvent*>(AChild);
  if (!option) return;
  // The option's parent is the main list, not this side list, so it is set before the option is
  // added here.
  option->SetParentEventList(ParentEventList);
  // AddANewEvent throws on a date of 0; leaving the option out with a message lets the rest of the
  // file be read.
  if (option->EventDate() == 0) {
    UserInteraction().ShowMessage("An event (Break Clause) without a date has been left out.");
    return;
  }
  AddANewEvent(option);
}

void TORUBreakClauseList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  // Unlike the main list, a side list names all its events, as they are the user's entries and
  // cannot be projected again.
  for (const auto& entry : FEvents) AList.push_back(entry.get());
}

ORU_REGISTER_CLASS(TORUFixedUpliftList);
const TORUClassInfo& TORUFixedUpliftList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUFixedUpliftList, TORUBaseEventList>("TORUFixedUpliftList");
  return info;
}

TORUFixedUpliftList::TORUFixedUpliftList(TORUSaveableObject* AParent) : TORUBaseEventList(AParent) {}

TORUFixedUpliftEvent* TORUFixedUpliftList::AddNewFixedUplift(TDateTime ADate, double AAmount) {
  auto uplift = std::make_unique<TORUFixedUpliftEvent>(this);
  uplift->SetEventDate(ADate);
  uplift->SetStatus(esCurrentDateAndRentSet);
  // The amount is stored as the uplift amount; the event's rent is not set here.
  uplift->SetUpLiftAmount(Currency(AAmount));
  return AddANewEvent(std::move(uplift));
}

TORUFixedUpliftEvent* TORUFixedUpliftList::FixedUplift(int AIndex) const {
  // BuildList skips an entry for which this gives null.
  return dynamic_cast<TORUFixedUpliftEvent*>(Event(AIndex));
}

void TORUFixedUpliftList::LinkChild(TORUSaveableObject* AChild) {
  auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(AChild);
  if (!uplift) return;
  uplift->SetParentEventList(ParentEventList);
  // As with break options, an undated uplift is reported and left out before AddANewEvent could
  // throw on it.
  if (uplift->EventDate() == 0) {
    UserInteraction().ShowMessage("An event (Fixed Uplift) without a date has been left out.");
    return;
  }
  AddANewEvent(uplift);
}

void TORUFixedUpliftList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  // The uplifts are listed without a filter, in the order they were added.
  for (const auto& entry : FEvents) AList.push_back(entry.get());
}
