// A holding valued traditionally from a value or an initial yield: the
// traditional tree is solved to the same value as the DCF twin, not grossed
// up for purchase costs a second time.

#include <gtest/gtest.h>

#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using scenario_test::StandardPortfolio;

TEST(TradFromValue, AnEstatesTraditionalValueMatchesTheDCFTwinWithPurchaseCosts) {
  StandardPortfolio f;
  StandardPortfolio::SetCosts(*f.estate, 0.05, 0, sdtNone);

  TORUScenario* dcf = f.estate->GetDCFScenarioFromDCFValue(100000, true, -1);
  ASSERT_NE(dcf, nullptr);
  const double dcfNet = dcf->MainCFDataRecord()->DCFValueWithPurchaseCosts();
  const double dcfGross = dcf->MainCFDataRecord()->DCFValueWithoutPurchaseCosts();

  TORUTradScenario* trad = f.estate->GetTradScenarioFromDCFValue(100000, true, -1);
  ASSERT_NE(trad, nullptr);
  TORUCFDataRecord* record = trad->MainCFDataRecord();
  // 100,000 net of 5% costs is 105,000 before them, for both methods.
  EXPECT_NEAR(dcfGross, 105000, 1);
  EXPECT_NEAR(record->GetTraditionalValueWithoutPurchaseCosts(), dcfGross, 1);
  EXPECT_NEAR(record->GetTraditionalValueWithPurchaseCosts(), dcfNet, 1);
  EXPECT_EQ(f.estate->LastTradValue, 100000);
}

TEST(TradFromValue, AnEstateValuedToAnInitialYieldShowsThatYield) {
  StandardPortfolio f;
  StandardPortfolio::SetCosts(*f.estate, 0.05, 0, sdtNone);
  TORUTradScenario* trad = f.estate->GetTradScenarioFromInitYield(0.08);
  ASSERT_NE(trad, nullptr);
  TORUCFDataRecord* record = trad->MainCFDataRecord();
  // 10,000 a year at 8% before purchase costs.
  EXPECT_NEAR(record->GetTraditionalValueWithoutPurchaseCosts(), 125000, 1);
  EXPECT_NEAR(record->InitYieldValueWithoutPurchaseCosts(), 0.08, 1e-5);
}
