#pragma once
// Event lists. TORUBaseEventList owns its events (in the order they were
// added) and keeps them linked in a date-ordered chain, placing events of
// the same day by fixed rules. TORUEventList is a tenancy's or ground
// rent's lease; it owns two side lists holding the user's break options and
// fixed uplifts, which the event builder copies into the chain.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/events/ORUEvent.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationsLib.h"

class TORUBreakClauseList;
class TORUFixedUpliftList;
class TORUSetOfDates;
class TORUTenancy;
class TORUTenancySource;
class TORUGroundRentSource;
class TStringList;

class TORUBaseEventList : public TORUSaveableObject {
 public:
  explicit TORUBaseEventList(TORUSaveableObject* AParent = nullptr);
  ~TORUBaseEventList() override;
  ORU_DECLARE_CLASS_INFO();

  const std::string& ERVID() const { return FERVID; }
  void SetERVID(const std::string& AValue) { FERVID = AValue; }
  TORUERV* ERV() const { return FERV; }
  // Sets it on every event (each recomputes its rent), then stores it.
  void SetERV(TORUERV* AValue);

  // Places and links the event and takes ownership. Throws "No Event Date set
  // when event links are being set" for a date of 0 (the event stays the caller's).
  void AddANewEvent(TORUEvent* AEvent);
  // The same for an event nobody else holds: on an error it is freed.
  template <class T>
  T* AddANewEvent(std::unique_ptr<T> AEvent) {
    LinkNewEvent(AEvent.get());
    T* event = AEvent.get();
    KeepLinkedEvent(std::move(AEvent));
    return event;
  }
  void RemoveAnEvent(int AIndex);         // -1 does nothing
  void RemoveAnEvent(TORUEvent* AEvent);  // not in the list: nothing
  void ClearAllEvents();
  int NumberOfEvents() const { return static_cast<int>(FEvents.size()); }
  virtual TORUEvent* Event(int AIndex) const;  // null at or past the end
  TORUEvent* GetFirstEvent() const;
  // The last event of the chain on a day before ADate's. Days mostly come in
  // order: the place found last among the kept chain's days is tried first.
  TORUEvent* GetEventBeforeDate(TDateTime ADate) const {
    if (FChainCachedAt == FChainStamp && FChainUsable && FChainInOrder) {
      const double day = std::trunc(ADate);
      const size_t at = FChainAt;
      const size_t n = FChainDays.size();
      if (at <= n && (at == 0 || FChainDays[at - 1] < day) && (at == n || !(FChainDays[at] < day)))
        return at == 0 ? nullptr : FChain[at - 1];
    }
    return EventBeforeDaySearched(ADate);
  }
  // Visits the chain's events of the whole days AFirstDay to ALastDay in
  // chain order: those a walk from the head meets before a day past ALastDay.
  template <class F>
  void ForEachEventOnDays(TDateTime AFirstDay, TDateTime ALastDay, F&& AVisit) const {
    if (ChainCached() && FChainInOrder) {
      size_t i = static_cast<size_t>(std::lower_bound(FChainDays.begin(), FChainDays.end(), AFirstDay) -
                                     FChainDays.begin());
      for (; i < FChainDays.size() && FChainDays[i] <= ALastDay; ++i) AVisit(FChain[i]);
      return;
    }
    for (TORUEvent* e = HeadExcept(nullptr); e; e = e->NextEvent()) {
      const double day = std::trunc(e->EventDate());
      if (day > ALastDay) break;
      if (day >= AFirstDay) AVisit(e);
    }
  }
  static std::string TextForEvent(const TORUEvent* AEvent);

  // Takes the event out of the chain and places it again by its date.
  void MoveEvent(TORUEvent* AEvent);
  // Places every event again, in list order.
  void ReSetEventLinks();
  // Hands every event over to another list (used when a list read from a
  // file replaces one that already took events).
  void MoveEventsInto(TORUBaseEventList& ATarget);
  // The event after which the placement rule puts the event (null: at the head).
  TORUEvent* PlacementFor(TORUEvent* AEvent) const;
  // Marks the kept chain stale: called at any change to the list's events
  // and by its events when their dates or links change.
  void ChainChanged() { ++FChainStamp; }

 protected:
  // The two steps of AddANewEvent: the checks and the link (which raise),
  // then the list takes the event.
  void LinkNewEvent(TORUEvent* AEvent);
  void KeepLinkedEvent(std::unique_ptr<TORUEvent> AEvent);
  // Stores the rental value without passing it on to the events.
  void SetERVField(TORUERV* AValue) { FERV = AValue; }
  void LinkEventIntoChain(TORUEvent* AEvent);
  void UnlinkFromChain(TORUEvent* AEvent);
  int IndexOfEvent(const TORUEvent* AEvent) const;
  // The head of the chain found from the list's events other than AExcept.
  TORUEvent* HeadExcept(const TORUEvent* AExcept) const;
  TORUEvent* EventBeforeDayExcept(TDateTime ADate, const TORUEvent* AExcept) const;
  TORUEvent* EventBeforeDaySearched(TDateTime ADate) const;

  std::vector<std::unique_ptr<TORUEvent>> FEvents;

 private:
  // Brings the chain's events and days up to date with the list's stamp;
  // false when the chain is not walked through the cache.
  bool ChainCached() const;

  // The chain from its head with each event's day, as of FChainCachedAt.
  mutable std::vector<TORUEvent*> FChain;
  mutable std::vector<double> FChainDays;
  unsigned long long FChainStamp = 0;
  mutable unsigned long long FChainCachedAt = ~0ULL;
  mutable size_t FChainAt = 0;  // where the last day asked fell among FChainDays
  mutable bool FChainInOrder = true;
  mutable bool FChainUsable = false;

  std::string FERVID;
  TORUERV* FERV = nullptr;
};

class TORUEventList : public TORUBaseEventList {
 public:
  explicit TORUEventList(TORUSaveableObject* AParent = nullptr);
  ~TORUEventList() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  bool HasBeenModifedByUser = false;
  bool BelongsToGroundRent = false;
  TDateTime ValuationDate = 0;
  bool RentReviewOutstanding = false;

  // ---- owners and side lists
  TORUBreakClauseList* BreakClauseList() const { return FBreakClauseList; }
  TORUFixedUpliftList* FixedUpliftList() const { return FFixedUpliftList; }
  TORUTenancySource* ParentTenancy() const { return FParentTenancy; }
  void SetParentTenancy(TORUTenancySource* AValue) { FParentTenancy = AValue; }
  TORUTenancySource* ParentGroundRent() const { return FParentGroundRent; }
  void SetParentGroundRent(TORUTenancySource* AValue);
  // The owning ground rent's terms (null when the owner is not a ground rent).
  TORUGroundRentSource* GroundRentSource() const;
  bool UpwardsOnlyForRentReviews() const { return FUpwardsOnly; }

  void SetORUID(const std::string& AValue) override;
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void SetChildren(const TORULoadedObjectList& AList) override;

  // ---- side-list forwards
  TORUBreakClauseEvent* AddNewBreakClause(TDateTime ADate, bool AMakeSelected);
  TORUBreakClauseEvent* GetSelectedBreakClause() const;
  void SetOperateBreakClause(bool AValue);
  TORUFixedUpliftEvent* AddNewFixedUplift(TDateTime ADate, double AAmount);

  // ---- lookups (null when nothing qualifies)
  TORUEvent* GetFirstEventOfType(const TORUClassInfo& AClass) const;
  TORUEvent* GetLeaseStart() const;
  TORUEvent* GetFirstLeaseStart() const { return GetLeaseStart(); }
  TORUEvent* GetLeaseEnd() const;
  TDateTime GetLeaseEndDate() const;
  TORUEvent* GetRentStart() const;
  TORUEvent* GetNextEventOfCorrectType(const TORUClassInfo& AClass, TDateTime ADate) const;
  TORUEvent* GetNextBreakOption(TDateTime ADate) const;
  TORUEvent* GetNextFixedUpLift(TDateTime ADate) const;
  TORUEvent* GetNextFixedUpliftAfterDate(TDateTime ADate) const;
  TORUEvent* GetNextRentReview(TDateTime ADate) const;
  TDateTime GetNextRentReviewDate(TDateTime ADate) const;
  TORUEvent* GetNextRentReviewAfterDate(TDateTime ADate) const;
  TORUEvent* GetNextLeaseStartAfterDate(TDateTime ADate) const;
  TORUEvent* GetNextLeaseEndAfterDate(TDateTime ADate) const;
  TORUEvent* GetNextActivatedLeaseEndAfterDate(TDateTime ADate) const;
  TORUEvent* GetNextPurchaseOption(TDateTime) const { return nullptr; }
  TORUEvent* GetActualLeaseStart() const;
  TORUEvent* GetActualLeaseEnd() const;
  TORUEvent* GetActualRentStart() const;
  TORUEvent* GetFirstActualRentReview() const;
  TORUEvent* GetFirstUncompletedActualReview() const;
  TORUEvent* GetFirstUncompletedActualReviewAfterDate(TDateTime ADate) const;
  TORUEvent* GetFirstUncompletedActualEvent() const;
  TORUEvent* GetFirstUncompletedBreakOption() const;
  TORUEvent* GetUncompletedActivatedBreakClause() const;
  TORUEvent* GetFirstUncompletedFixedUplift() const;
  TORUEvent* GetLastCompletedActualEvent() const;
  TORUEvent* GetLastCompletedEventForDate(TDateTime ADate) const;
  TORUEvent* GetLastCompletedEvent() const;
  TORUEvent* GetLastUserDefinedEvent() const;
  TORUEvent* GetLastFellVacantEvent() const;
  TORUEvent* GetLastEvent() const;
  TORUEvent* GetLastEventOfTypeBeforeDate(const TORUClassInfo& AClass, TDateTime ADate) const;
  TORUEvent* GetLastLeaseStartBeforeDate(TDateTime ADate) const;
  TORUEvent* GetLeaseEndForEvent(TORUEvent* AEvent) const;
  TORUEvent* GetEventForDate(TDateTime ADate) const;
  TORUEvent* GetEventAfterDate(TDateTime ADate) const;
  TORUEvent* GetEventOnDate(TDateTime ADate) const;
  void GetListOfEventsOnDate(TDateTime ADay, TStringList& AStrings) const;
  void GetEventsInPeriodInclusive(TDateTime AStart, TDateTime AEnd, TStringList& AStrings) const;
  void GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd, const TORUClassInfo& AClass,
                                               TORUSetOfDates& ADates) const;
  void GetListOfFixedUplifts(TStringList& AStrings) const;
  void GetListOfAllEvents(TStringList& AStrings) const;
  std::string GetAssignmentNotes() const;
  double GetHighestSecureRent() const;
  bool IsOverrented() const;
  TEventType EventType(int AIndex) const;
  int GetMemorySize() const;
  void CheckEvents() const;

  // ---- maintenance
  void AddASetOfEvents(TDateTime ALeaseStart, TDateTime ALeaseEnd, int AReviewPatternInYears);
  void AddASetOfEventsForTenancy(TDateTime ALeaseStart, TDateTime ALeaseEnd, int AReviewPatternInYears);
  void AddASetOfEventsForGroundRent(TDateTime ALeaseStart, TDateTime ALeaseEnd, int AReviewPatternInYears);
  void AddRentStart(TDateTime ADate, double ARent);
  TORURentReviewEvent* AddNewRentReview(TDateTime ADate);
  void RemoveActualRentStartEvent();
  void RemoveAnyCurrentEventsBeforeDate(TDateTime ADate);
  void RemoveRROnSameDateAsFU();
  void ClearAllHypotheticalEvents();
  void ClearAllProjectedEvents();
  void ClearActualReviewEvents();
  void ClearAllEventsAfterDate(TDateTime ADate);
  void ClearAllEventsButBCAndFU();
  void ClearAllNotFixedEvents();
  void ClearAllFixedUplifts();
  void ClearAllBreakClauses();
  void ClearEventsAfterUnitSale();
  void ClearAllEventsExceptForStartEnd() {}
  void DisplayAsStringList() {}
  void SetAnyBCRentToZero(bool AOperate);
  void SetCurrentRentAndEventStatus(Currency ARent, TDateTime ADate);
  void SetCurrentRentForDate(double ARent, TDateTime ADate);
  void SetInitialLeaseStartDate(TDateTime ADate);
  void SetInitialLeaseEndDate(TDateTime ADate);
  void SetNoRentIncreases(bool AAtAll, bool ANoReviewIncreases);
  void SetUpwardsOnlyForRentReviews(bool AValue);
  void SetPassedEventsAsCompleted(TDateTime ADate);
  void SetRentReviewsToProjected();
  void SetUpPassingRents();
  void AddIndexing(double APercentage, double AAllocation, int AIndexationType);
  void TransferUpliftAmountsToFormula();
  // Regression-suite hooks.
  void Test();
  // Reads the event as the file reader's LinkChild does, freeing it when it is not kept.
  void TestLinkChild(TORUEvent* AEvent) { ReadEvent(AEvent, true); }

 private:
  template <class Pred>
  TORUEvent* FirstInChain(Pred pred) const;
  template <class Pred>
  TORUEvent* LastInChain(Pred pred) const;
  template <class Pred>
  void RemoveWhere(Pred pred);
  // The lease-start, lease-end, fixed-uplift class of this list's kind.
  bool IsLeaseStartKind(const TORUEvent* E) const;
  bool IsLeaseEndKind(const TORUEvent* E) const;
  bool IsFixedUpliftKind(const TORUEvent* E) const;
  // Reading a stored event into the chain or a side list. An event that is
  // not kept (no date, or copied into a side list) is freed only when asked.
  void ReadEvent(TORUEvent* AEvent, bool AFreeDiscarded);

  TORUBreakClauseList* FBreakClauseList = nullptr;
  TORUFixedUpliftList* FFixedUpliftList = nullptr;
  TORUTenancySource* FParentTenancy = nullptr;
  TORUTenancySource* FParentGroundRent = nullptr;
  bool FUpwardsOnly = false;
  bool FBreakClauseListFromFile = false;
  bool FFixedUpliftListFromFile = false;
};

class TORUBreakClauseList : public TORUBaseEventList {
 public:
  explicit TORUBreakClauseList(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  TORUEventList* ParentEventList = nullptr;

  TORUBreakClauseEvent* AddNewBreakClause(TDateTime ADate, bool AMakeSelected);
  TORUBreakClauseEvent* BreakClause(int AIndex) const;
  TORUBreakClauseEvent* GetSelectedBreakClause() const;
  int SelectedBreakClauseIndex() const;
  TDateTime GetSelectedBreakClauseDate() const;
  void SetOperateBreakClause(bool AValue);

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
};

class TORUFixedUpliftList : public TORUBaseEventList {
 public:
  explicit TORUFixedUpliftList(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  TORUEventList* ParentEventList = nullptr;

  TORUFixedUpliftEvent* AddNewFixedUplift(TDateTime ADate, double AAmount);
  TORUFixedUpliftEvent* FixedUplift(int AIndex) const;

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
};
