#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "platform/FormatSettings.h"

TEST(RevenueAdjustment, FormulaIsCleanedAndEvaluated) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();  // UK: "£", ",", "."
  struct Case {
    const char* formula;
    const char* stored;
    double rent, erv, area;
    double expected;
  };
  const Case cases[] = {
      {".5*Rent", "0.5*Rent", 20000, 0, 0, 10000},
      {"\xC2\xA3" "1,000", "1000", 0, 0, 0, 1000},
      {"max(\xC2\xA3" "1,000, R)", "max(\xC2\xA3" "1,000, R)", 5, 0, 0, 0},  // kept whole; fails -> 0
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
  EXPECT_EQ(SavedText(&rr).find("[TORURentReviewAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&nl).find("[TORUNewLettingAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&fu).find("[TORUFixedUpliftAdjustment:"), 2u);
  EXPECT_EQ(SavedText(&le).find("[TORULeaseEndAdjustment:"), 2u);
  // A break-clause adjustment has no key of its own and comes back as a lease-end one.
  EXPECT_EQ(SavedText(&bc).find("[TORULeaseEndAdjustment:"), 2u);
  auto copy = Reloaded<TORUBaseAdjustment>(&bc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassName(), "TORULeaseEndAdjustment");
}
