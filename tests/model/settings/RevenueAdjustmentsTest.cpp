/*
 * Tests revenue adjustments at three levels: the formula of a single object, its saved text, and
 * the amount a tenancy works out for one of its events. A formula is cleaned when it is set, and
 * Evaluate then takes the rent, ERV and area directly. In the tenancy test those figures come from
 * the event list and the tenancy's ERV instead, so the order and rents of the events decide the
 * results. Formulas that fail are expected to give 0 and not to throw.
 */
#include <gtest/gtest.h>

#include <memory>

#include "RoundTrip.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "platform/FormatSettings.h"
#include "tests/model/events/EventTestSupport.h"

TEST(RevenueAdjustment, FormulaIsCleanedAndEvaluated) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();  // UK: "£", ",", "."
  struct Case {
    const char* formula;
    const char* stored;
    double rent, erv, area;
    double expected;
  };
  // In the mixed case the quotes are dropped and the single letters stand for the arguments:
  // E-R+A*2 with rent 100, ERV 250 and area 10 is 250-100+20 = 170. The pound sign and thousands
  // separator go only when the whole formula is a plain amount; inside max(...) the comma could
  // also separate arguments, so that text stays as typed.
  const Case cases[] = {
      {".5*Rent", "0.5*Rent", 20000, 0, 0, 10000},
      {"\xC2\xA3"
       "1,000",
       "1000", 0, 0, 0, 1000},
      {"max(\xC2\xA3"
       "1,000, R)",
       "max(\xC2\xA3"
       "1,000, R)",
       5, 0, 0, 0},  // kept whole; fails -> 0
      {"rent*0.1", "rent*0.1", 20000, 0, 0, 2000},
      {"RENT*0.1", "RENT*0.1", 20000, 0, 0, 2000},
      {"'E'-R+A*2", "E-R+A*2", 100, 250, 10, 170},
      {"Erv/Area", "Erv/Area", 0, 100, 0, 0},  // division by zero -> 0
      {"", "", 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    TORURentReviewAdjustment a;
    a.SetEnabled(true);
    a.SetFormula(c.formula);
    EXPECT_EQ(a.Formula(), c.stored) << c.formula;
    EXPECT_DOUBLE_EQ(a.Evaluate(c.rent, c.erv, c.area), c.expected) << c.formula;
  }
}

TEST(RevenueAdjustment, StartsDisabledAndRoundTrips) {
  TORULeaseEndAdjustment a;
  EXPECT_FALSE(a.Enabled());
  a.SetEnabled(true);
  a.SetFormula("2*R");
  a.SetDescription("Dilapidations");
  auto copy = ExpectRoundTrip<TORULeaseEndAdjustment>(&a);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->Enabled());
  EXPECT_EQ(copy->Formula(), "2*R");
  EXPECT_EQ(copy->Description(), "Dilapidations");
}

TEST(RevenueAdjustment, EachKindHasItsOwnKey) {
  TORURentReviewAdjustment rr;
  TORUNewLettingAdjustment nl;
  TORUFixedUpliftAdjustment fu;
  TORULeaseEndAdjustment le;
  TORUBreakClauseAdjustment bc;
  // Position 2 means the heading is the first section, with exactly two characters before it. A
  // match further on would belong to a nested object.
  EXPECT_EQ(SavedText(&rr).find("[TORURentReviewAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&nl).find("[TORUNewLettingAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&fu).find("[TORUFixedUpliftAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&le).find("[TORULeaseEndAdjustment:"), 2u);
  // A break-clause adjustment has no key of its own and comes back as a lease-end one.
  EXPECT_EQ(SavedText(&bc).find("[TORULeaseEndAdjustment:"), 2u);
  // Asks for the base type because the object comes back as a lease-end adjustment; a cast to the
  // break-clause class would give null.
  auto copy = Reloaded<TORUBaseAdjustment>(&bc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassName(), "TORULeaseEndAdjustment");
}

namespace {
TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }
using kestro_test::AddEvent;
}  // namespace

TEST(RevenueAdjustment, AmountForAnEventOfATenancy) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  TORUTenancy tenancy(nullptr);
  // With growth off the ERV is the same at every date, so the "E" case can expect exactly 80000 in
  // 2015.
  tenancy.ERV()->SetAmountUnweighted(Currency(80000.0));
  tenancy.ERV()->SetUseGrowth(false);
  TORUEventList& list = *tenancy.EventList();
  // The 9000 differs from the review's 10000 on purpose: a break or lease end that looked back too
  // far would use 9000 and fail.
  AddEvent<TORULeaseStartEvent>(list, Day(2010, 1, 1), esCurrentCompleted, 9000);
  auto* review = AddEvent<TORURentReviewEvent>(list, Day(2015, 1, 1), esCurrentDateAndRentSet, 10000);
  auto* option = AddEvent<TORUBreakClauseEvent>(list, Day(2018, 1, 1), esCurrentDateAndRentSet, 0);
  auto* end = AddEvent<TORULeaseEndEvent>(list, Day(2024, 12, 31), esCurrentProjected, 0);

  struct Case {
    const char* name;
    // The unique_ptr makes a Case move-only, so the loop takes it by reference. A const unique_ptr
    // still gives a changeable object, which lets the loop enable it and set its formula.
    std::unique_ptr<TORUBaseAdjustment> adjustment;
    const char* formula;
    TORUEvent* event;
    double expected;
  };
  const Case cases[] = {
      {"a tenth of a review's rent of 10000", std::make_unique<TORURentReviewAdjustment>(), "0.1*Rent",
       review, 1000},
      {"the ERV at the event's date", std::make_unique<TORURentReviewAdjustment>(), "E", review, 80000},
      {"a lease end sees the rent passing before it", std::make_unique<TORULeaseEndAdjustment>(), "Rent", end,
       10000},
      {"a break's penalty of 2*R on a previous rent of 10000 (the tenancy negates it)",
       std::make_unique<TORUBreakClauseAdjustment>(), "2*R", option, 20000},
      {"an enabled adjustment without a formula", std::make_unique<TORUNewLettingAdjustment>(), "", review,
       0},
      {"a formula that does not evaluate", std::make_unique<TORUFixedUpliftAdjustment>(), "Rent/0", review,
       0},
  };
  for (const Case& c : cases) {
    c.adjustment->SetEnabled(true);
    c.adjustment->SetFormula(c.formula);
    EXPECT_DOUBLE_EQ(tenancy.RevenueAdjustmentForEvent(*c.adjustment, c.event), c.expected) << c.name;
  }
  // Once the break is exercised the rent before it must still be the review's: 2 * 10000 = 20000.
  // The test does not call SetEnabled on this adjustment.
  option->ActivateBreakClause = true;
  TORUBreakClauseAdjustment penalty;
  penalty.SetFormula("2*R");
  EXPECT_DOUBLE_EQ(tenancy.RevenueAdjustmentForEvent(penalty, option), 20000)
      << "exercised: the same rent before it";
}
