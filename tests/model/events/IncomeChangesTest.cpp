/*
 * Checks how dated rent events become a list of income steps, each with a date, a gross rent,
 * revenue adjustments and a ground rent. A test fills a tenancy's event list, points a changes
 * object at that tenancy, calls GetIncomeChanges to build the steps, and only then reads them. The
 * steps are copied into plain values so that a mismatch can print the whole list that was found.
 * Further tests add up two tenancies at property level and spread a ground rent over units.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUHoldingObjectIncomeChanges.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/settings/ORUGlobalValuationSettings.h"

using namespace kestro_test;

namespace {

struct Step {
  TDateTime date;
  double gross, adjustments, groundRent;
};

std::vector<Step> Steps(const TORUIncomeChanges& changes) {
  std::vector<Step> out;
  for (int i = 0; i < changes.NumberOfIncomeChanges(); ++i) {
    const TORUIncomeChange* c = changes.IncomeChange(i);
    out.push_back({c->Date, c->GrossRent, c->RevenueAdjustments, c->GroundRent});
  }
  return out;
}

// The sizes are compared with ASSERT because the loop below uses the same index in both lists and
// would read past the end of a shorter expected one. ASSERT leaves only this helper, so the
// calling test still runs its remaining checks.
void ExpectSteps(const TORUIncomeChanges& changes, const std::vector<Step>& expected, const char* name) {
  const std::vector<Step> steps = Steps(changes);
  std::string found;
  for (const Step& s : steps) {
    found += DateToStr(s.date) + " " + std::to_string(s.gross) + " " + std::to_string(s.adjustments) + " " +
             std::to_string(s.groundRent) + "\n";
  }
  ASSERT_EQ(steps.size(), expected.size()) << name << "\n" << found;
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].date, expected[i].date) << name << " step " << i << "\n" << found;
    EXPECT_DOUBLE_EQ(steps[i].gross, expected[i].gross) << name << " step " << i;
    EXPECT_DOUBLE_EQ(steps[i].adjustments, expected[i].adjustments) << name << " step " << i;
    EXPECT_DOUBLE_EQ(steps[i].groundRent, expected[i].groundRent) << name << " step " << i;
  }
}

// A property that carries the valuation-wide settings for its tenancies.
class Property : public TORUHoldingObject {
 public:
  Property() : TORUHoldingObject(nullptr) { Global.SetValuationDate(D(2015, 6, 1)); }
  TORUGlobalValuationSettings* GlobalValuationSettings() override { return &Global; }
  template <class T>
  T* Add(T* child) {
    AddChild(child, -1);
    return child;
  }
  TORUGlobalValuationSettings Global;
};

// The first pair listed becomes the lease start whatever its date, and the later pairs become rent
// reviews, so callers list the letting first. Events are added to those already in the list;
// nothing is cleared.
void LetAt(TORUTenancy& t, std::initializer_list<std::pair<TDateTime, double>> rents) {
  t.ERV()->SetUseGrowth(false);
  t.EventList()->ValuationDate = D(2015, 6, 1);
  bool first = true;
  for (const auto& [date, rent] : rents) {
    if (first) {
      AddEvent<TORULeaseStartEvent>(*t.EventList(), date, esCurrentCompleted, rent);
      first = false;
    } else {
      AddEvent<TORURentReviewEvent>(*t.EventList(), date, esCurrentDateAndRentSet, rent);
    }
  }
}

}  // namespace

TEST(IncomeChanges, EqualRentsAddNoStep) {
  LeaseFixture f;
  LetAt(*f.tenancy, {{D(2010, 1, 1), 100000}, {D(2016, 1, 1), 120000}, {D(2021, 1, 1), 120000}});
  TORUIncomeChanges changes;
  changes.SetTenancy(f.tenancy.get());
  changes.GetIncomeChanges();
  ExpectSteps(changes, {{D(2010, 1, 1), 100000, 0, 0}, {D(2016, 1, 1), 120000, 0, 0}},
              "two rents, three events");
  // A date between two steps is answered by the step before it: 2017 lies after the 2016 step, so
  // 120,000.
  EXPECT_EQ(changes.GetIncomeForDate(D(2017, 1, 1), true, true), 120000);
  EXPECT_EQ(changes.GetIncomeForDate(D(2009, 1, 1), true, true), 0) << "before the first step";
  EXPECT_EQ(changes.IncomeChange(0)->Description, "\r Let");
}

TEST(IncomeChanges, RevenueAdjustments) {
  {
    LeaseFixture f;
    LetAt(*f.tenancy, {{D(2010, 1, 1), 100000}, {D(2025, 1, 1), 120000}});
    TORUIncomeChanges changes;
    changes.SetTenancy(f.tenancy.get());
    // With false the adjustment lasts one year. It opens a step in 2020 and needs a second one in
    // 2021 to return to 0, although the gross rent stays at 100,000 throughout.
    changes.AddRevAdj(D(2020, 1, 1), 5000, false, "Review fee");
    changes.GetIncomeChanges();
    ExpectSteps(changes,
                {{D(2010, 1, 1), 100000, 0, 0},
                 {D(2020, 1, 1), 100000, 5000, 0},
                 {D(2021, 1, 1), 100000, 0, 0},
                 {D(2025, 1, 1), 120000, 0, 0}},
                "one year of 5000");
    EXPECT_TRUE(changes.NetRentDiffersFromGrossInDateRange(D(2020, 1, 1), D(2020, 6, 1)));
    EXPECT_TRUE(changes.NetRentDiffersFromGrossInDateRange(D(2020, 3, 1), D(2020, 6, 1)))
        << "the step in force";
    // The range opens on the day the adjustment ends, so that day already counts as free of it.
    EXPECT_FALSE(changes.NetRentDiffersFromGrossInDateRange(D(2021, 1, 1), D(2026, 1, 1)));
  }
  {
    LeaseFixture f;
    LetAt(*f.tenancy, {{D(2010, 1, 1), 100000}, {D(2025, 1, 1), 120000}});
    TORUIncomeChanges changes;
    changes.SetTenancy(f.tenancy.get());
    // With true the adjustment has no end, so the 2025 rent change still carries the 5000.
    changes.AddRevAdj(D(2020, 1, 1), 5000, true, "Incentive");
    changes.GetIncomeChanges();
    ExpectSteps(
        changes,
        {{D(2010, 1, 1), 100000, 0, 0}, {D(2020, 1, 1), 100000, 5000, 0}, {D(2025, 1, 1), 120000, 5000, 0}},
        "continuous 5000");
  }
  {
    LeaseFixture f;
    LetAt(*f.tenancy, {{D(2010, 1, 1), 100000}, {D(2016, 1, 1), 105000}});
    TORUIncomeChanges changes;
    changes.SetTenancy(f.tenancy.get());
    // Steps are compared by net income: 105,000 less 5,000 is 100,000, the same as the first step,
    // so the review adds none.
    changes.AddRevAdj(D(2016, 1, 1), 5000, true, "");
    changes.GetIncomeChanges();
    ExpectSteps(changes, {{D(2010, 1, 1), 100000, 0, 0}}, "equal net incomes merge into the first");
  }
}

TEST(IncomeChanges, PropertySumsItsTenancies) {
  Property property;
  auto* a = property.Add(new TORUTenancy(&property));
  auto* b = property.Add(new TORUTenancy(&property));
  LetAt(*a, {{D(2010, 1, 1), 100000}, {D(2016, 1, 1), 120000}});
  LetAt(*b, {{D(2012, 1, 1), 50000}});
  for (TORUTenancy* t : {a, b}) {
    t->IncomeChanges()->SetTenancy(t);
    t->IncomeChanges()->GetIncomeChanges();
  }
  TORUHoldingObjectIncomeChanges sum;
  sum.SetHoldingObject(&property);
  sum.GetIncomeChanges();
  // From 2012 the sum is 100,000 + 50,000, and from 2016 it is 120,000 + 50,000.
  ExpectSteps(sum,
              {{D(2010, 1, 1), 100000, 0, 0}, {D(2012, 1, 1), 150000, 0, 0}, {D(2016, 1, 1), 170000, 0, 0}},
              "a later tenancy does not count in earlier steps");
}

TEST(IncomeChanges, GroundRentSpreadOntoUnits) {
  Property property;
  property.Global.SetAllocateGroundRentToUnits(true);
  auto* unit = property.Add(new TORUTenancy(&property));
  auto* gr = property.Add(new FakeGroundRent());
  // The ground rent is built with a null parent, unlike the unit, so it is given the property
  // here.
  gr->SetParent(&property);
  // The unit carries half of each amount: 800 / 2 = 400 until the 2020 review, then the fixed 1000
  // / 2 = 500. The ground rent starts in 2000, ten years before the letting, so the first step has
  // no gross rent.
  gr->Current = Money(800);
  gr->Fixed = 1000;
  gr->Units = 2;
  gr->EventList()->ValuationDate = D(2015, 6, 1);
  AddEvent<TORUGroundRentStartEvent>(*gr->EventList(), D(2000, 1, 1), esCurrentCompleted);
  AddEvent<TORUGroundRentReviewEvent>(*gr->EventList(), D(2020, 1, 1), esCurrentProjected);
  LetAt(*unit, {{D(2010, 1, 1), 100000}, {D(2021, 1, 1), 120000}});
  TORUIncomeChanges changes;
  changes.SetTenancy(unit);
  changes.GetIncomeChanges();
  ExpectSteps(changes,
              {{D(2000, 1, 1), 0, 0, 400},
               {D(2010, 1, 1), 100000, 0, 400},
               {D(2020, 1, 1), 100000, 0, 500},
               {D(2021, 1, 1), 120000, 0, 500}},
              "half the ground rent on each of two units");
}
