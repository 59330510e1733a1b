// An estate's exit value at a date and rate, net of its purchase costs.

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using scenario_test::D;
using scenario_test::StandardPortfolio;

TEST(EstateResidual, TheUnitsValuesAtTheRateLessPurchaseCosts) {
  StandardPortfolio f;
  StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  StandardPortfolio::SetCosts(*f.estate, 0.05, 0, sdtNone);
  f.estate->GetTradScenarioFromObjectsYields();  // builds the units' income changes
  // Two units let at their rental value of 10,000 are worth 100,000 each at 10%.
  EXPECT_NEAR(f.estate->GetResidualValueWithPurchaseCostsForDateForRate(D(2006, 9, 1), 0.1), 200000 / 1.05,
              0.01);
  EXPECT_NO_THROW(f.estate->GetResidualValueWithPurchaseCostsForDateForRate(0, 0.1)) << "day zero";
}

// The sale price a surveyor asks for at a yield: two units let at 10,000 a
// year each, sold at 8%, fetch 20,000 / 0.08 at a simple yield; at an
// equivalent yield the units' values net of 5% purchase costs.
TEST(EstateResidual, ExitValueAtASimpleOrAnEquivalentYield) {
  StandardPortfolio f;
  StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  StandardPortfolio::SetCosts(*f.estate, 0.05, 0, sdtNone);
  f.estate->GetTradScenarioFromObjectsYields();
  const TDateTime sale = D(2006, 9, 1);
  EXPECT_NEAR(f.estate->GetExitValueForDateForYield(sale, 0.08, true), 20000 / 0.08, 0.01);
  EXPECT_NEAR(f.estate->GetExitValueForDateForYield(sale, 0.1, false), 200000 / 1.05, 0.01);
  for (double yield : {0.0, -0.05})
    EXPECT_THROW(f.estate->GetExitValueForDateForYield(sale, yield, true), Exception) << "yield " << yield;
}
