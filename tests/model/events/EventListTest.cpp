/*
 * Checks how an event list keeps its events linked in date order, answers questions about a day,
 * and is written to text and read back. The chain is read by following the links from
 * GetFirstEvent, while Event, EventType and RemoveAnEvent by number use an index that follows the
 * order of adding. Lookups by day are compared with plain walks of the links, asked out of order
 * and again after edits, since a lookup answered from an outdated chain would go wrong only then.
 * Break options and fixed uplifts added through their own calls sit in side lists, outside the
 * chain's count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "tests/model/settings/RoundTrip.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"

using namespace kestro_test;

namespace {

// Reads the links rather than the indexes, so the result shows the order by date even when events
// were added in another order.
std::vector<TORUEvent*> Chain(const TORUEventList& list) {
  std::vector<TORUEvent*> out;
  for (TORUEvent* e = list.GetFirstEvent(); e; e = e->NextEvent()) out.push_back(e);
  return out;
}

std::string Saved(TORUSaveableObject* AObject) { return SavedText(AObject); }

std::unique_ptr<TORUTenancy> Load(const std::string& AText) {
  TStringList lines;
  lines.SetText(AText);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* tenancy = dynamic_cast<TORUTenancy*>(root.get());
  // Ownership passes on only when the cast succeeds. If the text holds another kind of object,
  // root deletes it and the caller gets null.
  if (tenancy) root.release();
  return std::unique_ptr<TORUTenancy>(tenancy);
}

}  // namespace

TEST(EventList, SameDayPlacement) {
  // Each row: an event already on the day, then the event added on the same day.
  struct Case {
    const char* name;
    TORUEvent* (*first)(TORUEventList&);
    TORUEvent* (*second)(TORUEventList&);
    bool secondComesFirst;
  };
  const TDateTime day = D(2016, 1, 1);
  // The lambdas below become plain function pointers, which rules out captures. A static variable
  // can be used without one, so the day reaches them this way.
  static TDateTime sDay;
  sDay = day;
  auto review = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORURentReviewEvent>(l, sDay); };
  auto leaseStart = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORULeaseStartEvent>(l, sDay); };
  auto leaseEnd = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORULeaseEndEvent>(l, sDay); };
  auto rentStart = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORURentStartEvent>(l, sDay); };
  auto option = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORUBreakClauseEvent>(l, sDay); };
  auto uplift = [](TORUEventList& l) -> TORUEvent* { return AddEvent<TORUFixedUpliftEvent>(l, sDay); };
  const Case cases[] = {
      {"two reviews: the one added second stands first", review, review, true},
      {"a lease start follows a lease end of its day", leaseEnd, leaseStart, false},
      {"a lease end goes before a lease start of its day", leaseStart, leaseEnd, true},
      {"a rent start follows its lease start", leaseStart, rentStart, false},
      {"a break option follows a review", review, option, false},
      {"a fixed uplift follows a rent start", rentStart, uplift, false},
      {"a fixed uplift follows a lease start", leaseStart, uplift, false},
  };
  for (const Case& c : cases) {
    LeaseFixture f;
    // An earlier event heads the chain, so the pair under test is placed behind it and not into an
    // empty list.
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted);
    TORUEvent* first = c.first(f.list);
    TORUEvent* second = c.second(f.list);
    if (c.secondComesFirst) {
      EXPECT_EQ(second->NextEvent(), first) << c.name;
    } else {
      EXPECT_EQ(first->NextEvent(), second) << c.name;
    }
  }
  // A review added on the day of a break option precedes it.
  LeaseFixture f;
  // Together with the table's row for a break option added after a review, this shows that their
  // order on a day doesn't depend on which was added first.
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted);
  auto* breakFirst = AddEvent<TORUBreakClauseEvent>(f.list, day);
  auto* reviewAfter = AddEvent<TORURentReviewEvent>(f.list, day);
  EXPECT_EQ(reviewAfter->NextEvent(), breakFirst);
}

TEST(EventList, AnEventWithoutACalendarDateIsRefused) {
  // Refused before it is linked: the list and its chain stay as they were.
  struct Case {
    const char* name;
    TDateTime date;
    const char* message;
  };
  const Case cases[] = {
      {"no date", 0, "No Event Date set when event links are being set"},
      {"not a number", std::nan(""), "Invalid argument to date encode"},
      {"after the year 9999", D(9999, 12, 31) + 1, "Invalid argument to date encode"},
  };
  for (const Case& c : cases) {
    LeaseFixture f;
    TORUEvent* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1));
    auto review = std::make_unique<TORURentReviewEvent>(&f.list);
    // A date of 0 is left unset, to test an event that never got one. NaN differs from 0, so it
    // does go through SetEventDate, and the refusal is expected only on adding.
    if (c.date != 0) review->SetEventDate(c.date);
    try {
      // Only the raw pointer is handed over: the list is expected to refuse the event, so the
      // unique_ptr stays its owner and deletes it.
      f.list.AddANewEvent(review.get());
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(f.list.NumberOfEvents(), 1) << c.name;
    EXPECT_EQ(start->NextEvent(), nullptr) << c.name;
    EXPECT_EQ(f.list.GetFirstEvent(), start) << c.name;
  }
}

TEST(EventList, MovingAndRemoving) {
  LeaseFixture f;
  auto* a = AddEvent<TORURentReviewEvent>(f.list, D(2010, 1, 1));
  auto* b = AddEvent<TORURentReviewEvent>(f.list, D(2011, 1, 1));
  auto* c = AddEvent<TORURentReviewEvent>(f.list, D(2012, 1, 1));
  // Moving 2010 to 2013 passes both neighbours, so the event must be unlinked from the head and
  // linked again at the end.
  a->SetEventDate(D(2013, 1, 1));
  EXPECT_EQ(Chain(f.list), (std::vector<TORUEvent*>{b, c, a}));
  EXPECT_EQ(f.list.GetLastEvent(), a);
  // June 2012 still lies between b in 2011 and a in 2013, so no link has to change.
  c->SetEventDate(D(2012, 6, 1));
  EXPECT_EQ(Chain(f.list), (std::vector<TORUEvent*>{b, c, a}))
      << "within its neighbours only the date changes";
  f.list.RemoveAnEvent(c);
  EXPECT_EQ(b->NextEvent(), a);
  // An index of -1 names no event and must be ignored; a and b are still there to be removed
  // afterwards.
  f.list.RemoveAnEvent(-1);
  f.list.RemoveAnEvent(a);
  f.list.RemoveAnEvent(b);
  EXPECT_EQ(f.list.GetFirstEvent(), nullptr);
}

TEST(EventList, Lookups) {
  LeaseFixture f;
  auto* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  auto* review1 = AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentCompleted);
  auto* review2 = AddEvent<TORURentReviewEvent>(f.list, D(2020, 1, 1), esCurrentProjected);
  auto* end = AddEvent<TORULeaseEndEvent>(f.list, D(2024, 12, 31), esCurrentProjected);
  EXPECT_EQ(f.list.GetActualLeaseStart(), start);
  EXPECT_EQ(f.list.GetActualLeaseEnd(), end);
  EXPECT_EQ(f.list.GetLastCompletedActualEvent(), review1);
  EXPECT_EQ(f.list.GetFirstUncompletedActualReview(), review2);
  EXPECT_EQ(f.list.GetNextRentReviewDate(D(2015, 1, 2)), D(2020, 1, 1));
  // GetEventForDate counts an event on the day itself, so the answer changes exactly on 1 January
  // 2020. GetEventBeforeDate looks strictly earlier, which is why a day is added below to reach
  // the event of that same date.
  EXPECT_EQ(f.list.GetEventForDate(D(2019, 12, 31)), review1);
  EXPECT_EQ(f.list.GetEventForDate(D(2020, 1, 1)), review2);
  EXPECT_EQ(f.list.GetEventAfterDate(D(2020, 1, 1)), end);
  EXPECT_EQ(f.list.GetEventBeforeDate(D(2020, 1, 1) + 1), review2) << "the rent at a date reads this event";
  EXPECT_EQ(f.list.GetLeaseEndForEvent(start), end);
  EXPECT_EQ(f.list.GetNextActivatedLeaseEndAfterDate(D(2016, 1, 1)), end);
  EXPECT_EQ(f.list.EventType(0), etLeaseStart);
  EXPECT_EQ(f.list.EventType(3), etLeaseEnd);
  TStringList all;
  f.list.GetListOfAllEvents(all);
  ASSERT_EQ(all.Count(), 4);
  EXPECT_EQ(all[0], "Lease Start 01/01/2010 (Current Completed)");
  EXPECT_EQ(all[2], "Rent Review 01/01/2020 (Current projected)");
  EXPECT_NO_THROW(f.list.CheckEvents());
}

// The event in force at a day and the chain's head, asked in and out of
// order, match a walk of the links, also after a move and an addition.
TEST(EventList, EventBeforeDayMatchesAWalk) {
  LeaseFixture f;
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentCompleted);
  AddEvent<TORUBreakClauseEvent>(f.list, D(2015, 1, 1));
  AddEvent<TORURentReviewEvent>(f.list, D(2018, 6, 1) + 0.5, esCurrentProjected);
  auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2020, 1, 1), esCurrentProjected);
  AddEvent<TORULeaseEndEvent>(f.list, D(2024, 12, 31), esCurrentProjected);
  // Gives the answers to compare with, using only links and dates. It finds the head by going back
  // from the event at index 0, so GetFirstEvent is checked too and not relied on. Times are cut
  // off on both sides: an event at noon on 1 June 2018 is not before 1 June but is before 2 June.
  auto walked = [&](TDateTime iDate) {
    TORUEvent* head = f.list.Event(0);
    while (head->PreviousEvent()) head = head->PreviousEvent();
    TORUEvent* last = nullptr;
    for (TORUEvent* e = head; e && std::trunc(e->EventDate()) < std::trunc(iDate); e = e->NextEvent())
      last = e;
    return std::pair(head, last);
  };
  // The days jump back and forth, repeat one and reach past both ends, so an answer remembered
  // from the last question can't pass by luck. 1 January 2000 precedes every event and must give
  // null; 2 January 2015 follows two events of one day and must give the later in the chain.
  const TDateTime days[] = {D(2016, 1, 1),        D(2016, 4, 1), D(2018, 6, 1),   D(2018, 6, 2),
                            D(2018, 6, 2),        D(2030, 1, 1), D(2000, 1, 1),   D(2015, 1, 1),
                            D(2015, 1, 2),        D(2010, 1, 2), D(2024, 12, 31), D(2025, 1, 1),
                            D(2020, 1, 1) + 0.75, D(2012, 3, 1)};
  auto check = [&](const char* iWhen) {
    for (TDateTime day : days) {
      EXPECT_EQ(f.list.GetEventBeforeDate(day), walked(day).second) << iWhen << ", day " << day;
      EXPECT_EQ(f.list.GetFirstEvent(), walked(day).first) << iWhen;
    }
  };
  check("as added");
  // The 2020 review now stands before the one of June 2018, so the answer for 1 April 2016 changes
  // from the break option to this review.
  review->SetEventDate(D(2016, 3, 1));
  check("after a move");
  // The new event is earlier than the old head, so GetFirstEvent must change although index 0
  // still names the 2010 lease start.
  AddEvent<TORULeaseStartEvent>(f.list, D(2008, 1, 1), esHistorical, 80000);
  check("after an addition before the head");
}

// The events of a span of whole days, in chain order, read again after an
// event moved.
TEST(EventList, EventsOnDays) {
  LeaseFixture f;
  auto* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  auto* review1 = AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentCompleted);
  auto* option = AddEvent<TORUBreakClauseEvent>(f.list, D(2015, 1, 1));
  auto* midday = AddEvent<TORURentReviewEvent>(f.list, D(2018, 6, 1) + 0.5, esCurrentProjected);
  auto* review2 = AddEvent<TORURentReviewEvent>(f.list, D(2020, 1, 1), esCurrentProjected);
  auto* end = AddEvent<TORULeaseEndEvent>(f.list, D(2024, 12, 31), esCurrentProjected);
  auto onDays = [&](TDateTime iFirst, TDateTime iLast) {
    std::vector<TORUEvent*> met;
    f.list.ForEachEventOnDays(iFirst, iLast, [&](TORUEvent* e) { met.push_back(e); });
    return met;
  };
  struct Case {
    const char* name;
    TDateTime first, last;
    std::vector<TORUEvent*> expected;
  };
  // Both ends of a span are included and compared by whole days, so the noon event is found in the
  // span made of 1 June 2018 alone.
  const Case cases[] = {
      {"before every event", D(2000, 1, 1), D(2009, 12, 31), {}},
      {"the first day alone", D(2010, 1, 1), D(2010, 1, 1), {start}},
      {"two events of a day", D(2014, 1, 1), D(2015, 6, 30), {review1, option}},
      {"an event later in its day", D(2018, 6, 1), D(2018, 6, 1), {midday}},
      {"every event", D(2000, 1, 1), D(2030, 1, 1), {start, review1, option, midday, review2, end}},
      {"past the last", D(2025, 1, 1), D(2030, 1, 1), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(onDays(c.first, c.last), c.expected) << c.name;
  // Moved to March 2016, the review must be met before the noon event of 2018, which it used to
  // follow.
  review2->SetEventDate(D(2016, 3, 1));
  EXPECT_EQ(onDays(D(2016, 1, 1), D(2019, 1, 1)), (std::vector<TORUEvent*>{review2, midday}))
      << "after a move";
}

// A list's kept chain after an edit made while it and another list's chains
// were kept: its lookups match a walk of the links, and its rents those of a
// list made afresh from that walk.
TEST(EventList, KeptChainFollowsEveryEdit) {
  struct Pair {
    LeaseFixture a, b;
    TORUEvent *aStart, *aReview2015, *aReview2020, *aEnd, *bReview, *bEnd;
    // The two lists have different owners and dates, so an answer taken from the wrong list would
    // show. The kept pointers let an edit reach a given event directly.
    Pair() {
      aStart = AddEvent<TORULeaseStartEvent>(a.list, D(2010, 1, 1), esCurrentCompleted, 90000);
      aReview2015 = AddEvent<TORURentReviewEvent>(a.list, D(2015, 1, 1), esCurrentCompleted, 95000);
      aReview2020 = AddEvent<TORURentReviewEvent>(a.list, D(2020, 1, 1));
      aEnd = AddEvent<TORULeaseEndEvent>(a.list, D(2024, 12, 31));
      AddEvent<TORULeaseStartEvent>(b.list, D(2011, 3, 1), esCurrentCompleted, 50000);
      bReview = AddEvent<TORURentReviewEvent>(b.list, D(2016, 3, 1));
      bEnd = AddEvent<TORULeaseEndEvent>(b.list, D(2026, 2, 28));
    }
  };
  struct Case {
    const char* name;
    void (*edit)(Pair&);
    // Puts back links sent astray, which no fresh list has: such a list is
    // checked against the walk only.
    void (*putBack)(Pair&);
  };
  const Case cases[] = {
      {"a date moved past a neighbour", [](Pair& p) { p.aReview2015->SetEventDate(D(2022, 1, 1)); }, nullptr},
      {"a date moved within its neighbours", [](Pair& p) { p.aReview2020->SetEventDate(D(2017, 3, 1)); },
       nullptr},
      {"an event added", [](Pair& p) { AddEvent<TORURentReviewEvent>(p.a.list, D(2012, 7, 1)); }, nullptr},
      {"an event removed", [](Pair& p) { p.a.list.RemoveAnEvent(p.aReview2015); }, nullptr},
      {"events removed by a test", [](Pair& p) { p.a.list.ClearAllEventsAfterDate(D(2016, 1, 1)); }, nullptr},
      {"every event cleared", [](Pair& p) { p.a.list.ClearAllEvents(); }, nullptr},
      {"every event moved to the other list", [](Pair& p) { p.b.list.MoveEventsInto(p.a.list); }, nullptr},
      {"links set again", [](Pair& p) { p.a.list.ReSetEventLinks(); }, nullptr},
      {"the owner's dates and rental value",
       [](Pair& p) {
         // Neither of these changes touches a link or an event date, so the walks can't notice
         // them. It takes the comparison of rents with a fresh list to show a rent worked out from
         // the old values.
         p.a.list.ValuationDate = D(2018, 1, 1);
         p.a.tenancy->ERV()->SetAmountUnweighted(Money(120000));
       },
       nullptr},
      {"a date moved in the other list, linked on from this one",
       [](Pair& p) {
         // The lookup after the link is needed so that this list keeps a chain running into the
         // other list before the date moves there. For 2 July 2026 the old chain would give bEnd,
         // then dated 28 February 2026; after its move to June 2027 the right answer is
         // aReview2015.
         p.aReview2015->SetNextEvent(p.bEnd);
         (void)p.a.list.GetEventBeforeDate(D(2030, 1, 1));
         p.bEnd->SetEventDate(D(2027, 6, 1));
       },
       [](Pair& p) { p.aReview2015->SetNextEvent(p.aReview2020); }},
      {"a date moved in the other list, which heads this one's chain",
       [](Pair& p) {
         // Here the foreign event stands at the front. A walk stops at the first event not before
         // the day: for 2 July 2016 it passes bReview while that is dated March 2016, but has to
         // stop there once it is dated March 2017.
         p.aStart->SetPreviousEvent(p.bReview);
         (void)p.a.list.GetEventBeforeDate(D(2030, 1, 1));
         p.bReview->SetEventDate(D(2017, 3, 1));
       },
       [](Pair& p) { p.aStart->SetPreviousEvent(nullptr); }},
  };
  std::vector<TDateTime> days;
  // Gives 96 days over 24 years. The 2nd of a month is asked because a lookup strictly before a
  // day first sees an event of the 1st then; 1 January itself checks that the event of the day is
  // still left out.
  for (int y = 2009; y <= 2032; ++y) {
    days.push_back(D(y, 1, 1));
    days.push_back(D(y, 1, 2));
    days.push_back(D(y, 3, 2));
    days.push_back(D(y, 7, 2));
  }
  // Like the lookup it checks, this stops at the first event on or after the day, even if a link
  // sent astray has put later events out of date order.
  auto walkedBefore = [](const TORUEventList& l, TDateTime day) {
    TORUEvent* last = nullptr;
    for (TORUEvent* e = l.GetFirstEvent(); e && std::trunc(e->EventDate()) < std::trunc(day);
         e = e->NextEvent())
      last = e;
    return last;
  };
  auto walkedOnDays = [](const TORUEventList& l, TDateTime first, TDateTime last) {
    std::vector<TORUEvent*> met;
    for (TORUEvent* e = l.GetFirstEvent(); e && std::trunc(e->EventDate()) <= last; e = e->NextEvent())
      if (std::trunc(e->EventDate()) >= first) met.push_back(e);
    return met;
  };
  auto keptOnDays = [](const TORUEventList& l, TDateTime first, TDateTime last) {
    std::vector<TORUEvent*> met;
    l.ForEachEventOnDays(first, last, [&](TORUEvent* e) { met.push_back(e); });
    return met;
  };
  // An ASSERT that fails in this lambda ends only this call, so the remaining cases still run.
  // Spans of 400 days are longer than a year and overlap from one day asked to the next.
  // GetRentAtDate is compared last, and only for lists with their own links.
  auto check = [&](LeaseFixture& f, const std::string& what, bool linksAstray) {
    for (TDateTime day : days) {
      ASSERT_EQ(f.list.GetEventBeforeDate(day), walkedBefore(f.list, day)) << what << ", day " << day;
      ASSERT_EQ(keptOnDays(f.list, day, day + 400), walkedOnDays(f.list, day, day + 400))
          << what << ", day " << day;
    }
    if (linksAstray) return;
    // The fresh list has answered nothing yet, so it can hold no outdated rents. It takes over the
    // valuation date, the rental value and, for each event, the class, date, status and new rent,
    // so that a difference in rents must come from what the edited list kept.
    LeaseFixture fresh;
    fresh.list.ValuationDate = f.list.ValuationDate;
    fresh.tenancy->ERV()->SetAmountUnweighted(f.tenancy->ERV()->AmountUnweighted());
    for (TORUEvent* e : Chain(f.list)) {
      TORUEvent* copy = CreateEventOfClass(e->ClassInfo(), &fresh.list);
      copy->SetEventDate(e->EventDate());
      copy->SetStatus(e->Status());
      copy->SetNewRent(e->NewRent());
      fresh.list.AddANewEvent(copy);
    }
    for (TDateTime day : days)
      ASSERT_EQ(f.tenancy->GetRentAtDate(day), fresh.tenancy->GetRentAtDate(day)) << what << ", day " << day;
  };
  for (const Case& c : cases) {
    Pair p;
    // Without these questions there would be no kept chain for the edit to make outdated. The last
    // one goes back to 2010, so the edited list's latest answer lies near its start and not its
    // end.
    for (TDateTime day : days) {  // both chains kept, days asked in and out of order
      (void)p.a.list.GetEventBeforeDate(day);
      (void)p.b.list.GetEventBeforeDate(day);
    }
    (void)p.a.list.GetEventBeforeDate(D(2010, 6, 1));
    c.edit(p);
    check(p.a, std::string(c.name) + ", the list edited", c.putBack != nullptr);
    check(p.b, std::string(c.name) + ", the other list", c.putBack != nullptr);
    // Runs after both checks and before p is destroyed, so the edit's link between the lists
    // doesn't last into their destruction.
    if (c.putBack) c.putBack(p);
  }
}

TEST(EventList, SaleEventsTypeAsLeaseEnds) {
  LeaseFixture f;
  AddEvent<TORUUnitSaleEvent>(f.list, D(2018, 1, 1));
  AddEvent<TORUGroundRentStartEvent>(f.list, D(2001, 1, 1));
  // The index follows the order of adding: the sale of 2018 is 0 although the ground rent start of
  // 2001 comes first in the chain.
  EXPECT_EQ(f.list.EventType(0), etLeaseEnd);
  EXPECT_EQ(f.list.EventType(1), etGroundRentReview);
}

TEST(EventList, OverRenting) {
  // One hundredth above the ERV is tolerated: 100,000.01 doesn't count as over-rented, 100,000.02
  // does.
  for (const auto& [excess, expected] : {std::pair{0.01, false}, std::pair{0.02, true}}) {
    LeaseFixture f;
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 100000 + excess);
    EXPECT_EQ(f.list.IsOverrented(), expected) << "rent above the ERV by " << excess;
  }
}

TEST(EventList, OverRentingCheckLeavesTheRents) {
  LeaseFixture f;
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  auto* option = AddEvent<TORUBreakClauseEvent>(f.list, D(2016, 1, 1), esCurrentDateAndRentSet, 90000);
  auto* end = AddEvent<TORULeaseEndEvent>(f.list, D(2020, 1, 1), esCurrentProjected, 500);
  // The call is made for its possible side effects as much as its answer: the rents given to the
  // later events must read the same afterwards.
  EXPECT_FALSE(f.list.IsOverrented());
  EXPECT_EQ(option->NewRent().ToDouble(), 90000) << "a break not taken keeps its rent";
  EXPECT_EQ(end->NewRent().ToDouble(), 500);
}

TEST(EventList, Indexation) {
  struct Case {
    const char* name;
    int type;
    double allocation;
    const char* formula;
  };
  // The exponent is the 5 years from lease start to review. At 3% the factor is about 1.1593, so a
  // rent of 100,000 becomes about 115,927; an allocation of 0.5 passes on half the growth, about
  // 107,964. Type 1 takes the higher of the result and the ERV, type 2 the lower, and type 0
  // leaves the ERV out.
  const Case cases[] = {
      {"type 1, allocation 1", 1, 1, "MAX(Rent * (1.0300^5.00),ERV)"},
      {"type 0, allocation 0.5", 0, 0.5, "Rent * (1 + ((1.0300^5.00)-1) * 0.5000)"},
      {"type 2, allocation 1", 2, 1, "MIN(Rent * (1.0300^5.00),ERV)"},
  };
  for (const Case& c : cases) {
    LeaseFixture f;
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 100000);
    auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentProjected);
    f.list.AddIndexing(0.03, c.allocation, c.type);
    EXPECT_EQ(review->RentFormula(), c.formula) << c.name;
    EXPECT_TRUE(review->UseRentFormula);
  }
  // A decimal comma in the user's settings does not change what the program writes.
  LeaseFixture f;
  // The formula uses commas between the arguments of MAX, so a number written as 1,0300 would be
  // split in two. The text must keep its full stops under these settings.
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 100000);
  auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentProjected);
  f.list.AddIndexing(0.03, 1, 1);
  EXPECT_EQ(review->RentFormula(), "MAX(Rent * (1.0300^5.00),ERV)");
}

TEST(EventList, PassedEventsAndOutstandingReview) {
  LeaseFixture f;
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentProjected);
  auto* onValuationDay = AddEvent<TORURentReviewEvent>(f.list, D(2015, 6, 1), esCurrentProjected);
  // The date given is the first day not yet passed, so the day after the valuation date completes
  // an event on the valuation day itself.
  f.list.SetPassedEventsAsCompleted(D(2015, 6, 2));
  EXPECT_EQ(onValuationDay->Status(), esCurrentCompleted);

  LeaseFixture g;
  // The review of January 2015 has passed by date, but as the user's next review in a list with a
  // review outstanding it must stay projected.
  g.list.RentReviewOutstanding = true;
  auto* start = AddEvent<TORULeaseStartEvent>(g.list, D(2010, 1, 1), esCurrentProjected);
  auto* next = AddEvent<TORURentReviewEvent>(g.list, D(2015, 1, 1), esCurrentProjected);
  next->UserDefinedNextReview = true;
  g.list.SetPassedEventsAsCompleted(D(2015, 6, 2));
  EXPECT_EQ(start->Status(), esCurrentCompleted);
  EXPECT_EQ(next->Status(), esCurrentProjected) << "the walk stops at the outstanding review";
}

TEST(EventList, ClearingEvents) {
  LeaseFixture f;
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted);
  AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentProjected);
  AddEvent<TORURentReviewEvent>(f.list, D(2020, 1, 1), esProjected);
  AddEvent<TORULeaseEndEvent>(f.list, D(2024, 12, 31), esCurrentProjected);
  // Both projected kinds go, the current lease's and the later ones, leaving only the completed
  // start. Its next link must become null and not point at a removed event.
  f.list.ClearAllProjectedEvents();
  ASSERT_EQ(f.list.NumberOfEvents(), 1);
  EXPECT_EQ(f.list.GetFirstEvent()->NextEvent(), nullptr);
}

TEST(EventList, SideLists) {
  LeaseFixture f;
  TORUBreakClauseList& breaks = *f.list.BreakClauseList();
  breaks.AddNewBreakClause(D(2018, 1, 1), false);
  // Indexes count from 0, so 0 doesn't by itself say that an option is selected; the date of 0 on
  // the next line does.
  EXPECT_EQ(breaks.SelectedBreakClauseIndex(), 0) << "none selected";
  EXPECT_EQ(breaks.GetSelectedBreakClauseDate(), 0);
  auto* second = f.list.AddNewBreakClause(D(2020, 1, 1), true);
  EXPECT_EQ(breaks.SelectedBreakClauseIndex(), 1);
  EXPECT_EQ(second->ParentEventList(), &f.list);
  EXPECT_EQ(second->Status(), esCurrentDateAndRentSet);
  auto* uplift = f.list.AddNewFixedUplift(D(2019, 1, 1), 12345.67891);
  // Currency holds four decimals as a whole number, so 12345.67891 is kept as 12345.6789, raw
  // value 123456789.
  EXPECT_EQ(uplift->UpLiftAmount(), Currency::FromRaw(123456789));
  EXPECT_EQ(uplift->NewRent(), uplift->UpLiftAmount());
  EXPECT_EQ(uplift->ParentEventList(), &f.list);
  // The move must put the uplift in order within its side list without linking it into the main
  // chain, whose count stays 0.
  uplift->SetEventDate(D(2021, 1, 1));  // moved within its own list
  EXPECT_EQ(f.list.NumberOfEvents(), 0);
}

TEST(EventList, SaveAndLoadKeepsUserEventsInDateOrder) {
  LeaseFixture f;
  f.tenancy->UserDefinedEvents = true;
  auto* end = AddEvent<TORULeaseEndEvent>(f.list, D(2024, 12, 31), esCurrentDateAndRentSet);
  auto* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentDateAndRentSet, 90000);
  auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2015, 1, 1), esCurrentDateAndRentSet, 95000);
  AddEvent<TORURentReviewEvent>(f.list, D(2020, 1, 1), esCurrentProjected);  // projected: not written
  // The three pointers have different types; the casts give the braced list the single element
  // type it needs.
  for (TORUEvent* e :
       {static_cast<TORUEvent*>(end), static_cast<TORUEvent*>(start), static_cast<TORUEvent*>(review)}) {
    e->UserDefined = true;
  }
  // Index 3 is the fourth event added, the projected review, even though the lease end is the last
  // by date.
  f.list.RemoveAnEvent(3);
  f.list.AddNewBreakClause(D(2018, 1, 1), true);
  f.list.AddNewFixedUplift(D(2019, 1, 1), 99000);
  const std::string first = Saved(f.tenancy.get());
  auto copy = Load(first);
  ASSERT_TRUE(copy);
  // Writing the copy again must give the same text, which covers every value that is written
  // without naming each one.
  EXPECT_EQ(Saved(copy.get()), first);
  std::vector<TDateTime> dates;
  for (TORUEvent* e : Chain(*copy->EventList())) dates.push_back(e->EventDate());
  EXPECT_EQ(dates, (std::vector<TDateTime>{D(2010, 1, 1), D(2015, 1, 1), D(2024, 12, 31)}));
  EXPECT_EQ(copy->EventList()->BreakClauseList()->NumberOfEvents(), 1);
  EXPECT_EQ(copy->EventList()->FixedUpliftList()->FixedUplift(0)->UpLiftAmount().ToDouble(), 99000);
  // The events read back must look to their own tenancy for the ERV, not to the one they were
  // saved from.
  EXPECT_EQ(copy->EventList()->GetFirstEvent()->ERV(), copy->ERV());
}

TEST(EventList, OldFilesAndBrokenEventsStillLoad) {
  LeaseFixture f;
  auto* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentDateAndRentSet, 90000);
  // This option is put into the main chain instead of the side list, which is how an older file
  // holds it. Reading has to move it over and mark it as selected, since the selection isn't set
  // here.
  auto* option = AddEvent<TORUBreakClauseEvent>(f.list, D(2018, 1, 1), esCurrentDateAndRentSet);
  auto* broken = AddEvent<TORURentReviewEvent>(f.list, D(2016, 1, 1), esCurrentDateAndRentSet, 1);
  start->UserDefined = option->UserDefined = broken->UserDefined = true;
  option->BreakClauseType = bctTenant;
  std::string text = Saved(f.tenancy.get());
  // The review's date written as 0, as a damaged file may hold it.
  const std::string date = "EventDate=" + std::to_string(static_cast<int>(D(2016, 1, 1)));
  const auto at = text.find(date);
  // If the text isn't found, at is npos and the replace below would throw, so the test stops here
  // with a clearer failure.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, date.size(), "EventDate=0");

  UserInteractionGuard ui;
  auto copy = Load(text);
  ASSERT_TRUE(copy) << "the file still loads";
  ASSERT_EQ(ui.Scripted()->Messages().size(), 1u);
  EXPECT_NE(ui.Scripted()->Messages()[0].find("without a date"), std::string::npos);
  TORUEventList& list = *copy->EventList();
  // Of the three events saved, the break option has moved to the side list and the undated review
  // is dropped after one message.
  EXPECT_EQ(list.NumberOfEvents(), 1) << "only the lease start stays in the chain";
  ASSERT_EQ(list.BreakClauseList()->NumberOfEvents(), 1)
      << "the older file's break option joins the side list";
  TORUBreakClauseEvent* moved = list.BreakClauseList()->BreakClause(0);
  EXPECT_TRUE(moved->SelectedBreakClause);
  EXPECT_EQ(moved->BreakClauseType, bctTenant);
  EXPECT_EQ(moved->EventDate(), D(2018, 1, 1));
}

TEST(EventList, GroundRentUpliftGetsItsRentAsFormulaWhenRead) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  FormatSettings().DecimalSeparator = ',';
  FakeGroundRent gr;
  auto* uplift =
      AddEvent<TORUGroundRentFixedUpliftEvent>(*gr.EventList(), D(2020, 1, 1), esCurrentDateAndRentSet);
  uplift->SetUpLiftFormula("R*2");
  uplift->SetNewRent(Money(1234.5));
  TORUEventList reread;
  // Only the date and the rent are carried over, not the formula R*2. The formula checked below
  // can therefore come only from the rent, at the moment TestLinkChild takes the event into the
  // list.
  auto* copy = new TORUGroundRentFixedUpliftEvent(nullptr);
  copy->SetEventDate(uplift->EventDate());
  copy->SetNewRent(uplift->NewRent());
  reread.TestLinkChild(copy);
  EXPECT_EQ(copy->UpLiftFormula(), "1234.5") << "a full stop whatever the locale";
  EXPECT_EQ(reread.NumberOfEvents(), 1);
}

TEST(EventList, EveryStoredKindRoundTrips) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TORUEventList list;
  int year = 2010;
  // The year goes up as the date is set, so the first event is dated 2010 but its rent is 1000 *
  // 2011 + 0.25. Dates rise with each call, so here the index and the chain order agree. The event
  // is returned so that a caller can set more on it.
  auto user = [&](TORUEvent* e) {
    e->SetEventDate(D(year++, 1, 1));
    e->SetStatus(esCurrentDateAndRentSet);
    e->SetNewRent(Money(1000 * year + 0.25));
    e->UserDefined = true;
    list.AddANewEvent(e);
    return e;
  };
  user(new TORULeaseStartEvent(&list));
  user(new TORURentStartEvent(&list));
  static_cast<TORURentReviewEvent*>(user(new TORURentReviewEvent(&list)))->UserDefinedNewRent = Money(777);
  user(new TORUFellVacantEvent(&list))->SetRentFormula("R*1.1");
  user(new TORUGroundRentStartEvent(&list));
  user(new TORUGroundRentReviewEvent(&list));
  // The flag is cleared after the event has been added, to show that this kind is written even
  // when it isn't marked as the user's.
  user(new TORUGroundRentFixedUpliftEvent(&list))->UserDefined = false;  // written all the same
  user(new TORUGroundRentEndEvent(&list));
  user(new TORUPropertySaleEvent(&list));
  user(new TORULeaseEndEvent(&list))->CompletedDate = D(2030, 2, 2);
  auto* option = list.AddNewBreakClause(D(2016, 6, 1), true);
  option->IncentiveToStay = "R/4";
  option->PenaltyOnBreaking = "2*R";
  option->BreakClauseType = bctEither;
  list.AddNewFixedUplift(D(2017, 6, 1), 5500.5)->SetRentFormula("R+100");

  const std::string first = Saved(&list);
  TStringList lines;
  lines.SetText(first);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  // The cast pointer owns nothing; root keeps the list alive to the end of the test.
  auto* copy = dynamic_cast<TORUEventList*>(root.get());
  ASSERT_NE(copy, nullptr);
  // The text is the same although two events come back as other classes, so the difference between
  // those kinds isn't kept in the file.
  EXPECT_EQ(Saved(copy), first);
  // The ten are the events made through the lambda; the break option and the fixed uplift are in
  // side lists and aren't counted.
  EXPECT_EQ(copy->NumberOfEvents(), 10);
  EXPECT_EQ(copy->EventType(8), etLeaseEnd) << "a property sale comes back as a unit sale";
  EXPECT_EQ(copy->Event(8)->ClassName(), "TORUUnitSaleEvent");
  EXPECT_EQ(copy->Event(3)->ClassName(), "TORUEvent") << "a fell-vacant event comes back as a plain event";
  TORUBreakClauseEvent* readOption = copy->BreakClauseList()->BreakClause(0);
  ASSERT_NE(readOption, nullptr);
  EXPECT_EQ(readOption->PenaltyOnBreaking, "2*R");
  EXPECT_EQ(readOption->ParentEventList(), copy);
}
