/*
 * Exercises the rules that give lease and ground rent events their passing rent, along with event
 * naming, kind tests, status predicates and date ordering. The rent tests build an event list in a
 * fresh fixture, add earlier events to supply a previous rent, then set flags or a formula on the
 * event under test. Asking for the passing rent runs the calculation, and several tests then read
 * the stored new rent or allocated share, so that call has to come first. Table-driven cases
 * rebuild the fixture on each pass, so no rent or flag carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EventTestSupport.h"
#include "model/events/ORUEventRef.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/settings/ORUGrowth.h"
#include "model/tree/ORUKindTest.h"

using namespace kestro_test;

namespace {

// Goes through PassingRent, which for a review also stores its result on the event. Tests that
// check NewRent afterwards depend on this call having run.
double Rent(TORUEvent* e) { return e->PassingRent().ToDouble(); }

}  // namespace

// The ERV stays at 100,000 throughout. Upwards only takes the higher figure, so 120,000 beats
// 100,000; no increases takes the lower, so 80,000 wins; with neither flag the previous rent is
// ignored.
TEST(EventRules, ReviewUpwardsOnlyAndNoIncreases) {
  struct Case {
    const char* name;
    double previousRent;
    bool upwardsOnly;
    bool noReviewIncreases;
    double expected;
  };
  const Case cases[] = {
      {"upward only keeps a higher previous rent against an ERV of 100,000", 120000, true, false, 120000},
      {"no review increases cuts the ERV down to the previous rent", 80000, false, true, 80000},
      {"neither flag: the ERV", 80000, false, false, 100000},
  };
  for (const Case& c : cases) {
    LeaseFixture f;
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, c.previousRent);
    auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2016, 1, 1));
    review->UpwardsOnly = c.upwardsOnly;
    review->NoRentReviewIncreases = c.noReviewIncreases;
    EXPECT_EQ(Rent(review), c.expected) << c.name;
    // Checked after Rent, because calculating the passing rent is what writes this value.
    EXPECT_EQ(review->NewRent().ToDouble(), c.expected) << c.name << ": the result is stored";
  }
}

// The two dates sit on either side of the boundary: a review dated today still passes the earlier
// 90,000, while one dated a day later passes 0.
TEST(EventRules, ReviewWithoutRentFallsBackOnlyUpToToday) {
  for (const auto& [day, expected] : {std::pair{1, 90000.0}, std::pair{2, 0.0}}) {
    LeaseFixture f;
    // With the ERV at zero the review has no rent of its own, which leaves the previous rent as
    // the only possible source.
    f.tenancy->ERV()->SetAmountUnweighted(Money(0));
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
    auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2015, 6, day));
    EXPECT_EQ(Rent(review), expected) << "review on " << day << " June, today 1 June";
  }
}

// Once a rent start follows, the lease start passes 0 and no longer counts as the actual rent
// start. Its contracted rent comes from the later event, 95,000 rather than the 90,000 it was
// created with.
TEST(EventRules, LeaseStartFollowedByRentStart) {
  LeaseFixture f;
  auto* start = AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  AddEvent<TORURentStartEvent>(f.list, D(2010, 4, 1), esCurrentDateAndRentSet, 95000);
  EXPECT_EQ(start->NewRent().ToDouble(), 0) << "adding the rent start clears the lease start's rent";
  EXPECT_EQ(Rent(start), 0);
  EXPECT_EQ(start->ContractedRent().ToDouble(), 95000);
  EXPECT_FALSE(start->IsEventActualRentStart());
}

// Both blocks renew a lease that ended in 2014 with increases forbidden, so the last rent caps the
// ERV. In the second block no rent was ever set, and the cap is then 0 rather than absent.
TEST(EventRules, ProjectedLeaseStartWithoutIncreases) {
  {
    LeaseFixture f;
    AddEvent<TORULeaseStartEvent>(f.list, D(2005, 1, 1), esHistorical, 80000);
    AddEvent<TORULeaseEndEvent>(f.list, D(2014, 12, 31), esHistorical);
    auto* renewal = AddEvent<TORULeaseStartEvent>(f.list, D(2016, 1, 1), esProjected);
    renewal->NoRentIncreasesAtAll = true;
    EXPECT_EQ(Rent(renewal), 80000) << "the lower of the ERV 100,000 and the last rent 80,000";
  }
  {
    LeaseFixture f;
    AddEvent<TORULeaseEndEvent>(f.list, D(2014, 12, 31), esHistorical);
    auto* renewal = AddEvent<TORULeaseStartEvent>(f.list, D(2016, 1, 1), esProjected);
    renewal->NoRentIncreasesAtAll = true;
    EXPECT_EQ(Rent(renewal), 0) << "no earlier rent at all";
  }
}

TEST(EventRules, ProjectedRentStartTakesTheErvAtItsLeaseStart) {
  LeaseFixture f;
  TORUGrowth growth;
  // Ten per cent growth from the ERV date of 1 June 2015 gives January and July 2016 different
  // ERVs, so the test can tell which date the rent start used.
  growth.SetInitialRate(0.10);
  growth.SetContinueBeyondAnalysisPeriod(true);
  f.tenancy->ERV()->SetGrowth(&growth);
  f.tenancy->ERV()->SetUseGrowth(true);
  f.tenancy->ERV()->SetERVDate(D(2015, 6, 1));
  AddEvent<TORULeaseStartEvent>(f.list, D(2016, 1, 1), esProjected);
  auto* rentStart = AddEvent<TORURentStartEvent>(f.list, D(2016, 7, 1), esProjected);
  const Currency atLeaseStart = f.tenancy->ERV()->GetERVForDate(D(2016, 1, 1));
  // If both dates gave the same ERV, the comparison below would pass whichever one the rent start
  // used, so the test stops here.
  ASSERT_NE(atLeaseStart, f.tenancy->ERV()->GetERVForDate(D(2016, 7, 1)))
      << "the growth must tell the dates apart";
  EXPECT_EQ(rentStart->PassingRent(), atLeaseStart);
  // growth is declared after the fixture and is therefore destroyed first. Detaching it keeps the
  // ERV from holding a pointer to a dead object while the fixture is torn down.
  f.tenancy->ERV()->SetGrowth(nullptr);
}

TEST(EventRules, BreakOptions) {
  LeaseFixture f;
  AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 90000);
  auto* option = AddEvent<TORUBreakClauseEvent>(f.list, D(2016, 1, 1), esCurrentDateAndRentSet);
  EXPECT_EQ(Rent(option), 90000) << "not exercised: the previous rent";
  EXPECT_EQ(option->ContractedRent().ToDouble(), 90000);
  // The same event is asked again after the flag changes, so this also shows that the 90,000
  // returned earlier is not kept as a fixed answer.
  option->ActivateBreakClause = true;
  EXPECT_EQ(Rent(option), 0);
  EXPECT_EQ(option->ContractedRent().ToDouble(), 0);
  EXPECT_TRUE(option->IsEventActivatedLeaseEnd());
}

TEST(EventRules, ErvAtTheStartOfEndingEvents) {
  LeaseFixture f;
  auto* end = AddEvent<TORULeaseEndEvent>(f.list, D(2020, 1, 1), esCurrentProjected, 500);
  auto* option = AddEvent<TORUBreakClauseEvent>(f.list, D(2018, 1, 1), esCurrentDateAndRentSet, 500);
  auto* sale = AddEvent<TORUUnitSaleEvent>(f.list, D(2021, 1, 1));
  // The casts give the braced list a single element type, which the range loop needs in order to
  // deduce it.
  for (TORUEvent* e : {static_cast<TORUEvent*>(end), static_cast<TORUEvent*>(option)}) {
    // A non-zero rent is written on purpose, so the 0 read back below cannot be just an untouched
    // default.
    e->SetNewRent(Money(500));
    EXPECT_EQ(e->GetERVAtEventStart().ToDouble(), 100000) << e->ClassName();
    EXPECT_EQ(e->NewRent().ToDouble(), 0) << e->ClassName();
  }
  EXPECT_EQ(sale->GetERVAtEventStart().ToDouble(), 0);
  // An ending event does not keep a rent formula: whatever is set here reads back as "0".
  end->SetRentFormula("Rent*2");
  EXPECT_EQ(end->RentFormula(), "0");
}

// Rent and R stand for the previous rent and E for the ERV, both 100,000 here, so ".5*R" gives
// 50,000. Malformed text and unknown names yield 0 instead of throwing or keeping the old rent.
TEST(EventRules, RentFormulas) {
  struct Case {
    const char* name;
    const char* formula;
    double expected;
  };
  const Case cases[] = {
      {"Rent times 1.05 on a previous rent of 100,000", "Rent*1.05", 105000},
      {"minus E gives the ERV as a positive amount", "-E", 100000},
      {"a formula that cannot be evaluated gives 0", "Rent*", 0},
      {"an unknown name gives 0", "Foo+1", 0},
      {"a bare decimal point gets its zero", ".5*R", 50000},
      {"Area times 10 on 1250 square feet", "Area*10", 12500},
  };
  for (const Case& c : cases) {
    LeaseFixture f;
    // Supplies the 1250 that the Area case multiplies by 10 to reach 12,500.
    f.tenancy->AccomList()->AddAncillaryAccommodation(1250, 0);
    AddEvent<TORULeaseStartEvent>(f.list, D(2010, 1, 1), esCurrentCompleted, 100000);
    auto* review = AddEvent<TORURentReviewEvent>(f.list, D(2016, 1, 1));
    review->SetRentFormula(c.formula);
    review->UseRentFormula = true;
    // Tolerates a few units of rounding, since factors such as 1.05 have no exact binary form.
    EXPECT_DOUBLE_EQ(Rent(review), c.expected) << c.name;
  }
}

// From the valuation date on, the formula result and the fixed amount are added, then raised to
// the minimum. With a property rent of 5000, "R/10" gives 500, plus 50 makes 550, and the minimum
// lifts it to 1000; upward only then prefers the previous 1200. Before that date the current rent
// passes and is divided by the units, 500 / 4 = 125, with zero units giving a share of 0.
TEST(EventRules, GroundRentReview) {
  struct Case {
    const char* name;
    TDateTime date;
    double current, minimum, fixed, previous;
    const char* formula;
    bool upwardOnly;
    int units;
    double expected, share;
  };
  const Case cases[] = {
      {"before the valuation date the current rent passes and is shared", D(2014, 1, 1), 500, 100, 0, 0, "",
       false, 4, 500, 125},
      {"a property without units shares nothing", D(2014, 1, 1), 500, 100, 0, 0, "", false, 0, 500, 0},
      {"a tenth of R plus 50 is raised to the minimum of 1000", D(2016, 1, 1), 500, 1000, 50, 0, "R/10",
       false, 2, 1000, 0},
      {"upward only keeps the previous 1200", D(2016, 1, 1), 500, 1000, 50, 1200, "R/10", true, 2, 1200, 0},
      {"fixed amount alone", D(2016, 1, 1), 0, 0, 700, 0, "", false, 2, 700, 0},
      {"A and Area are the property's area", D(2016, 1, 1), 0, 0, 0, 0, "A*2+Area", false, 2, 300, 0},
  };
  for (const Case& c : cases) {
    FormatSettingsGuard formats;
    // Formulas are evaluated under default format settings, so the results do not depend on the
    // settings in force before the test.
    FormatSettings() = TFormatSettings();
    FakeGroundRent gr;
    gr.EventList()->ValuationDate = D(2015, 6, 1);
    gr.Current = Money(c.current);
    gr.Minimum = c.minimum;
    gr.Fixed = c.fixed;
    gr.Formula = c.formula;
    gr.UpwardOnly = c.upwardOnly;
    gr.Units = c.units;
    gr.PropertyRent = 5000;
    gr.PropertyArea = 100;
    AddEvent<TORUGroundRentStartEvent>(*gr.EventList(), D(2000, 1, 1), esCurrentCompleted, c.previous);
    auto* review = AddEvent<TORUGroundRentReviewEvent>(*gr.EventList(), c.date);
    // Starting from zero means that a share of 125 can only have been written by the review's
    // calculation.
    review->AllocatedGRForCurrentParentTenancy = 0;
    EXPECT_EQ(Rent(review), c.expected) << c.name;
    EXPECT_EQ(review->NewRent().ToDouble(), c.expected) << c.name;
    EXPECT_EQ(review->AllocatedGRForCurrentParentTenancy, c.share) << c.name;
  }
}

TEST(EventRules, GroundRentReviewWithoutAGroundRentPassesNothing) {
  LeaseFixture f;
  auto* review = AddEvent<TORUGroundRentReviewEvent>(f.list, D(2016, 1, 1), esCurrentProjected, 300);
  EXPECT_EQ(Rent(review), 0);
  // The 300 given at creation survives, so a failed calculation returns 0 without overwriting the
  // stored rent.
  EXPECT_EQ(review->NewRent().ToDouble(), 300) << "nothing is stored on failure";
}

// Names are not unique per class, as a property sale is also called "Unit Sale", and lookup is
// case sensitive. "No Event" is a listed name without a class, so callers must handle a null
// result.
TEST(EventRules, EventTypeNames) {
  TORUPropertySaleEvent propertySale;
  TORUGroundRentStartEvent groundRentStart;
  TORUEvent bare;
  EXPECT_EQ(GetEventTypeName(&propertySale), "Unit Sale");
  EXPECT_EQ(GetEventTypeName(&groundRentStart), "GroundRent Start");
  EXPECT_EQ(GetEventTypeName(&bare), "");
  EXPECT_EQ(GetEventClassForTypeName("No Event"), nullptr);
  EXPECT_EQ(GetEventClassForTypeName("rent review"), nullptr);
  const TEventRef review = GetEventClassForTypeName("Rent Review");
  ASSERT_EQ(review, &TORURentReviewEvent::StaticClassInfo());
  std::unique_ptr<TORUEvent> made(CreateEventOfClass(*GetEventClassForTypeName("Fell Vacant"), nullptr));
  EXPECT_EQ(made->ClassName(), "TORUFellVacantEvent");
  // Adding or removing an event type name means updating this count.
  EXPECT_EQ(EventTypeNames().size(), 19u);
}

// The kind tests of the run's hot paths give dynamic_cast's answer for every
// event class, asked in turn so that classes sharing a slot replace each other.
template <class T>
void ExpectKindTestsAgree(const std::vector<std::unique_ptr<TORUEvent>>& iEvents, const char* iKind) {
  // The second round repeats every question after all the classes have been through once, so an
  // answer left over from another class would show up.
  for (int round = 0; round < 2; ++round)
    for (const auto& e : iEvents)
      EXPECT_EQ(ORUKindIs<T>(e.get()), dynamic_cast<const T*>(e.get()) != nullptr)
          << e->ClassName() << " as " << iKind << ", round " << round;
}

TEST(EventRules, KindTestsAgreeWithDynamicCast) {
  std::vector<std::unique_ptr<TORUEvent>> events;
  for (const TORUEventTypeName& entry : EventTypeNames())
    if (entry.Class) events.emplace_back(CreateEventOfClass(*entry.Class, nullptr));
  // The bare event goes in last because the cast check at the end of this test picks it up through
  // events.back().
  events.push_back(std::make_unique<TORUEvent>());
  ASSERT_GE(events.size(), 14u) << "every event class and a bare event";
  ExpectKindTestsAgree<TORULeaseEndEvent>(events, "lease end");
  ExpectKindTestsAgree<TORURentStartEvent>(events, "rent start");
  ExpectKindTestsAgree<TORUGroundRentReviewEvent>(events, "ground rent review");
  ExpectKindTestsAgree<TORUUnitSaleEvent>(events, "unit sale");
  ExpectKindTestsAgree<TORUEvent>(events, "event");
  const TORUEvent* none = nullptr;
  EXPECT_FALSE(ORUKindIs<TORUEvent>(none));
  EXPECT_EQ(ORUKindCast<TORULeaseEndEvent>(events.back().get()), nullptr);
}

TEST(EventRules, StatusPredicates) {
  TORUEvent e;
  e.SetStatus(esCurrentDateAndRentSet);
  EXPECT_TRUE(e.Current() && e.CurrentUncompleted() && e.FixedDate() && e.RentAgreed() &&
              e.CompletedOrRentAgreed());
  EXPECT_FALSE(e.Completed() || e.Projected());
  // The two user flags act on top of the status: the event counts as current and completed while
  // Projected stays true, so these predicates do not exclude one another.
  e.SetStatus(esProjected);
  e.UserFixed = true;
  e.CompletedUserDefined = true;
  EXPECT_TRUE(e.Current() && e.CurrentCompleted() && e.Completed() && e.Projected());
  EXPECT_FALSE(e.CurrentUncompleted());
}

TEST(EventRules, DatingMovesOnlyEventsOutOfOrder) {
  // This event belongs to no list, so changing its date has no neighbours to compare with and must
  // leave it unlinked.
  TORURentReviewEvent alone;
  alone.SetEventDate(D(2020, 1, 1));
  alone.SetEventDate(D(2010, 1, 1));
  EXPECT_EQ(alone.PreviousEvent(), nullptr);

  LeaseFixture f;
  auto* a = AddEvent<TORURentReviewEvent>(f.list, D(2010, 1, 1));
  auto* b = AddEvent<TORURentReviewEvent>(f.list, D(2012, 1, 1));
  auto* c = AddEvent<TORURentReviewEvent>(f.list, D(2014, 1, 1));
  // Moving from 2010 to 2013 takes a past b (2012) but not past c (2014), so the order becomes b,
  // a, c. The stored previous ID has to follow the new neighbour as well as the pointers.
  a->SetEventDate(D(2013, 1, 1));
  EXPECT_EQ(f.list.GetFirstEvent(), b);
  EXPECT_EQ(b->NextEvent(), a);
  EXPECT_EQ(a->NextEvent(), c);
  EXPECT_EQ(a->PreviousEventID(), b->ORUID());
}
