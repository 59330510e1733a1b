/*
 * Builds event lists from lease terms and checks which events come out, on what dates and with
 * what status. A test fills the builder through Init or Initialise, sets further fields such as
 * the sale date or vacancy, and may put break options or uplifts into the list; only then does it
 * call BuildList, which works from all of these. The result is read by following the links from
 * the first event. Expected dates come from counting months on from the lease terms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "model/events/ORUEventBuilder.h"

using namespace kestro_test;

namespace {

struct Row {
  std::string type;
  TDateTime date;
  TORUEventStatus status;
};

// Follows the links, so the rows come out in chain order whatever the order in which the events
// were added.
std::vector<Row> Rows(const TORUEventList& list) {
  std::vector<Row> out;
  for (TORUEvent* e = list.GetFirstEvent(); e; e = e->NextEvent()) {
    out.push_back({GetEventTypeName(e), e->EventDate(), e->Status()});
  }
  return out;
}

std::string Describe(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    s += r.type + " " + DateToStr(r.date) + EventStatusSuffix(r.status) + "\n";
  }
  return s;
}

void ExpectRows(const TORUEventList& list, const std::vector<Row>& expected, const char* name) {
  const std::vector<Row> rows = Rows(list);
  // The sizes are compared first and the loop stops at the first difference, so expected is not
  // read past its end.
  bool same = rows.size() == expected.size();
  for (size_t i = 0; same && i < rows.size(); ++i) {
    same = rows[i].type == expected[i].type && rows[i].date == expected[i].date &&
           rows[i].status == expected[i].status;
  }
  EXPECT_TRUE(same) << name << "\nfound:\n" << Describe(rows) << "expected:\n" << Describe(expected);
}

// The five-yearly lease of 1 January 2010 to 31 December 2024, valued at 1 June 2015, rent 100,000.
struct BuilderFixture : LeaseFixture {
  TORUEventBuilder builder;
  // The terms are 60 months between reviews, 120 months for a renewed lease and a void of 6
  // months. A rentStart or nextReview of 0 means that none is given, and the flag after renew,
  // false here, is the one for break options.
  void Init(bool renew, TDateTime rentStart = 0, TDateTime nextReview = 0) {
    builder.Initialise(&list, 100000, D(2010, 1, 1), D(2024, 12, 31), rentStart, nextReview, 60, 120, 6,
                       renew, false, 60);
    builder.ValuationDate = D(2015, 6, 1);
    builder.HoldPeriodEndDate = D(2029, 12, 31);
  }
};

}  // namespace

TEST(EventBuilder, FiveYearlyLeaseWithoutRenewal) {
  BuilderFixture f;
  f.Init(false);
  f.builder.BuildList(D(2024, 12, 31));
  // Counting 60 months from the lease start gives reviews in 2015 and 2020; the next would fall on
  // 1 January 2025, the day after the lease ends, and is not made.
  ExpectRows(f.list,
             {{"Lease Start", D(2010, 1, 1), esCurrentCompleted},
              {"Rent Review", D(2015, 1, 1), esCurrentProjected},
              {"Rent Review", D(2020, 1, 1), esCurrentProjected},
              {"Lease End", D(2024, 12, 31), esCurrentProjected}},
             "worked example without renewal");
  EXPECT_EQ(f.list.GetFirstEvent()->NewRent().ToDouble(), 100000);
  // The 2015 review lies before the valuation date, yet BuildList leaves it projected; completing
  // passed events is a separate call, given the day after the valuation date.
  f.list.SetPassedEventsAsCompleted(D(2015, 6, 2));
  EXPECT_EQ(f.list.GetFirstEvent()->NextEvent()->Status(), esCurrentCompleted);
}

// The build date is worked out as 31 December 2029 plus 6 months, 30 June 2030, plus 60 months, 30
// June 2035, plus a day.
TEST(EventBuilder, FiveYearlyLeaseWithRenewals) {
  BuilderFixture f;
  f.Init(true);
  // The hold period end, plus the void, plus one review pattern, plus one day.
  f.builder.BuildList(D(2035, 7, 1));
  const std::vector<Row> rows = Rows(f.list);
  ASSERT_GE(rows.size(), 8u) << Describe(rows);
  // The day after the first lease's end plus a 6 month void gives 1 July 2025, and 120 months run
  // to 30 June 2035. The next lease starts on the build date itself and is still completed to its
  // end in 2045, so the list can run past the date given to BuildList.
  ExpectRows(f.list,
             {{"Lease Start", D(2010, 1, 1), esCurrentCompleted},
              {"Rent Review", D(2015, 1, 1), esCurrentProjected},
              {"Rent Review", D(2020, 1, 1), esCurrentProjected},
              {"Lease End", D(2024, 12, 31), esCurrentProjected},
              {"Lease Start", D(2025, 7, 1), esProjected},
              {"Rent Review", D(2030, 7, 1), esProjected},
              {"Lease End", D(2035, 6, 30), esProjected},
              {"Lease Start", D(2035, 7, 1), esProjected},
              {"Rent Review", D(2040, 7, 1), esProjected},
              {"Lease End", D(2045, 6, 30), esProjected}},
             "worked example with renewals: the renewal after the hold period has no void");
}

TEST(EventBuilder, NextReviewRentStartAndVacancy) {
  {
    BuilderFixture f;
    f.Init(false, 0, D(2016, 3, 1));
    f.builder.BuildList(D(2024, 12, 31));
    TORUEvent* review = f.list.GetFirstEvent()->NextEvent();
    ASSERT_EQ(GetEventTypeName(review), "Rent Review");
    EXPECT_EQ(review->EventDate(), D(2016, 3, 1));
    // The static_cast relies on the type name asserted just above.
    EXPECT_TRUE(static_cast<TORURentReviewEvent*>(review)->UserDefinedNextReview);
    EXPECT_EQ(review->NextEvent()->EventDate(), D(2021, 3, 1)) << "later reviews count from it";
  }
  {
    BuilderFixture f;
    f.Init(false, 0, D(2025, 3, 1));
    f.builder.BuildList(D(2024, 12, 31));
    EXPECT_EQ(f.builder.NextReviewDate(), 0) << "a next review on or after the lease end is ignored";
  }
  {
    BuilderFixture f;
    f.Init(false, D(2010, 4, 1));
    f.builder.BuildList(D(2024, 12, 31));
    TORUEvent* rentStart = f.list.GetFirstEvent()->NextEvent();
    ASSERT_EQ(GetEventTypeName(rentStart), "Rent Start");
    EXPECT_EQ(rentStart->EventDate(), D(2010, 4, 1));
    EXPECT_EQ(rentStart->NextEvent()->EventDate(), D(2015, 1, 1))
        << "the first review counts from the lease start";
  }
  {
    BuilderFixture f;
    f.Init(false);
    f.builder.CurrentlyVacant = true;
    f.builder.BuildList(D(2024, 12, 31));
    auto* start = dynamic_cast<TORULeaseStartEvent*>(f.list.GetFirstEvent());
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->LettingVacantUnit);
    EXPECT_EQ(start->NewRent().ToDouble(), 100000) << "the ERV amount";
  }
}

TEST(EventBuilder, RentFreeOnReletting) {
  BuilderFixture f;
  f.Init(true);
  f.builder.RentFreeReletPeriod = 3;
  f.builder.BuildList(D(2035, 7, 1));
  // Searching from 2025 passes over the lease start of 2010 and finds the renewal of 1 July 2025;
  // three rent-free months then put the rent start on 1 October.
  TORUEvent* renewal = f.list.GetNextLeaseStartAfterDate(D(2025, 1, 1));
  ASSERT_NE(renewal, nullptr);
  TORUEvent* rentStart = renewal->NextEvent();
  ASSERT_EQ(GetEventTypeName(rentStart), "Rent Start");
  EXPECT_EQ(rentStart->EventDate(), D(2025, 10, 1));
  EXPECT_EQ(rentStart->Status(), esProjected);
}

TEST(EventBuilder, BreakOptions) {
  BuilderFixture f;
  f.Init(true);
  // Init passes false for break options, so the same terms are given again with that flag true.
  f.builder.Initialise(&f.list, 100000, D(2010, 1, 1), D(2024, 12, 31), 0, 0, 60, 120, 6, true, true, 60);
  f.list.AddNewBreakClause(D(2016, 1, 1), false);
  f.list.AddNewBreakClause(D(2018, 1, 1), true);
  f.list.AddNewBreakClause(D(2020, 6, 1), false);
  f.builder.BuildList(D(2035, 7, 1));
  std::vector<TORUBreakClauseEvent*> options;
  for (TORUEvent* e = f.list.GetFirstEvent(); e; e = e->NextEvent()) {
    if (auto* o = dynamic_cast<TORUBreakClauseEvent*>(e)) options.push_back(o);
  }
  ASSERT_EQ(options.size(), 2u) << "the option after the selected one is not copied";
  EXPECT_FALSE(options[0]->ActivateBreakClause);
  EXPECT_TRUE(options[1]->ActivateBreakClause);
  TORUEvent* next = options[1]->NextEvent();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(GetEventTypeName(next), "Lease Start") << "the next lease follows the exercised break";
  // From the break of 1 January 2018, one day and the 6 month void lead to 2 July, just as a lease
  // end of 31 December leads to 1 July.
  EXPECT_EQ(next->EventDate(), D(2018, 7, 2));
}

TEST(EventBuilder, FixedUpliftEffectiveDateAndSale) {
  {
    BuilderFixture f;
    f.Init(false);
    // The uplift is added before the build because BuildList takes it from the side list into the
    // chain.
    f.list.AddNewFixedUplift(D(2015, 1, 1), 110000);
    f.builder.BuildList(D(2024, 12, 31));
    EXPECT_EQ(f.list.GetNextRentReview(D(2015, 1, 1))->EventDate(), D(2020, 1, 1))
        << "the review on the uplift's day is removed";
    EXPECT_EQ(f.list.GetNextFixedUpliftAfterDate(0)->EventDate(), D(2015, 1, 1));
  }
  {
    BuilderFixture f;
    f.Init(false);
    // With an effective date inside the lease, the rent of 100,000 moves to an event on that date
    // and the lease start is left with 0.
    f.builder.EffectiveDate = D(2014, 3, 1);
    f.builder.BuildList(D(2024, 12, 31));
    TORUEvent* effective = f.list.GetEventOnDate(D(2014, 3, 1));
    ASSERT_NE(effective, nullptr);
    EXPECT_EQ(effective->Status(), esCurrentCompleted);
    EXPECT_EQ(effective->NewRent().ToDouble(), 100000);
    EXPECT_EQ(f.list.GetFirstEvent()->NewRent().ToDouble(), 0);
  }
  {
    BuilderFixture f;
    f.Init(true);
    // The sale falls inside the first lease, so neither its end in 2024 nor any renewal may
    // follow, although renewal is on and the build date is in 2035.
    f.builder.UnitSaleDate = D(2018, 1, 1);
    f.builder.BuildList(D(2035, 7, 1));
    TORUEvent* last = f.list.GetLastEvent();
    EXPECT_EQ(GetEventTypeName(last), "Unit Sale");
    EXPECT_EQ(last->EventDate(), D(2018, 1, 1));
  }
  {
    BuilderFixture f;
    f.Init(false);
    // An event is put in beforehand to show that a build date of 0 empties the list rather than
    // leaving old events in it.
    AddEvent<TORURentReviewEvent>(f.list, D(2016, 1, 1));
    f.builder.BuildList(0);
    EXPECT_EQ(f.list.NumberOfEvents(), 0);
  }
}

TEST(EventBuilder, GroundRentEvents) {
  FakeGroundRent gr;
  gr.Current = Money(500);
  TORUEventBuilder builder;
  builder.InitialiseForGroundRent(gr.EventList(), 500, D(2000, 1, 1), D(2098, 12, 31), 0, 60);
  builder.BuildList(D(2026, 1, 1));
  const std::vector<Row> rows = Rows(*gr.EventList());
  // Three rows are needed for the first, the second and the last to be different events.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front().type, "GroundRent Start");
  EXPECT_EQ(rows[1].type, "GroundRent Review");
  EXPECT_EQ(rows.back().type, "GroundRent End");
  EXPECT_EQ(rows.back().date, D(2098, 12, 31));
  for (const Row& r : rows) {
    EXPECT_EQ(r.status, esCurrentProjected) << r.type << " " << DateToStr(r.date);
  }
}

TEST(EventBuilder, RenewalsOfNoLengthEnd) {
  // A renewal of 0 or -12 months does not move the dates forward, so going on from one renewal to
  // the next might never reach the build date. The build must stop at a lease end with few events.
  for (int length : {0, -12}) {
    BuilderFixture f;
    f.builder.Initialise(&f.list, 100000, D(2010, 1, 1), D(2024, 12, 31), 0, 0, 60, length, 6, true, false,
                         0);
    f.builder.ValuationDate = D(2015, 6, 1);
    f.builder.HoldPeriodEndDate = D(2029, 12, 31);
    f.builder.BuildList(D(2035, 7, 1));
    EXPECT_EQ(GetEventTypeName(f.list.GetLastEvent()), "Lease End")
        << "renewed lease of " << length << " months";
    EXPECT_LT(f.list.NumberOfEvents(), 10);
  }
  // A step of 0 or -60 months can't lead to a later review either. Init fixes the pattern at 60,
  // so Initialise is called directly and the two dates Init would set are set by hand.
  for (int pattern : {0, -60}) {
    BuilderFixture f;
    f.builder.Initialise(&f.list, 100000, D(2010, 1, 1), D(2024, 12, 31), 0, 0, pattern, 120, 6, true, false,
                         pattern);
    f.builder.ValuationDate = D(2015, 6, 1);
    f.builder.HoldPeriodEndDate = D(2029, 12, 31);
    f.builder.BuildList(D(2035, 7, 1));
    EXPECT_EQ(f.list.GetNextRentReview(0), nullptr) << "review pattern " << pattern << " gives no reviews";
  }
}

TEST(EventBuilder, ALeaseStartOfZeroFailsTheRebuild) {
  LeaseFixture f;
  TORUEventBuilder builder;
  builder.Initialise(&f.list, 100000, 0, D(2024, 12, 31), 0, 0, 60, 120, 6, false, false, 60);
  // The failed build must leave no half-made events behind, which the count of 0 checks.
  EXPECT_THROW(builder.BuildList(D(2024, 12, 31)), Exception);
  EXPECT_EQ(f.list.NumberOfEvents(), 0);
}
