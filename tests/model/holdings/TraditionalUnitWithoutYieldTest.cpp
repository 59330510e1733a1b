// A traditional run of an estate where one let unit's revenue cost leaves no
// single rate that gives the unit's value: the run still values the estate,
// and the unit's equivalent yield is left at a rate the search could value,
// with the warning that it is not accurate.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUTradScenario.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

struct TRun {
  double Gross = 0;
  double UnitYield = 0;
  int Warnings = 0;
};

// The traditional run of the generated file's "Industrial Park 3" with a
// ground rent out and a revenue cost of iAmount on its second unit.
TRun RunWithUnitCost(double iAmount) {
  kestro_test::TGeneratedWorld world;
  auto manager = kestro_test::GeneratePortfolio(150);
  TORUEstate* estate = nullptr;
  for (int i = 0; manager->GetEstate(i) && !estate; ++i)
    if (manager->GetEstate(i)->EstateName == "Industrial Park 3") estate = manager->GetEstate(i);
  if (!estate) {
    ADD_FAILURE() << "the generated file has no Industrial Park 3";
    return {};
  }
  EXPECT_NE(kestro_test::AddGeneratedGroundRent(*estate), nullptr);
  TORUTenancy* unit = estate->GetTenancy(1);
  TORUAdvancedCost* cost = unit->AddLetUnitCost();
  cost->SetIsCapitalExpenditure(false);
  cost->InputAmount = iAmount;
  cost->CostFormulaType = cftAmount;

  TORUTradScenario* scenario = estate->GetTradScenarioFromObjectsYields();
  const TORUCFDataRecord* main = scenario ? scenario->MainCFDataRecord() : nullptr;
  const TORUCFDataRecord* record = scenario ? scenario->GetCFDataRecordForObject(unit) : nullptr;
  if (!main || !record) {
    ADD_FAILURE() << "no records for a cost of " << iAmount;
    return {};
  }
  return {main->GetTraditionalValueWithoutPurchaseCosts(),
          record->EquivalentYieldWithoutPurchaseCostsWithoutLoans,
          static_cast<int>(world.UI.Scripted()->Flashes().size())};
}

TEST(TraditionalUnitWithoutYield, TheEstateIsValuedAndTheUnitsYieldIsARateItCanHave) {
  const TRun none = RunWithUnitCost(0);
  const TRun small = RunWithUnitCost(1200);
  TRun large;
  ASSERT_NO_THROW(large = RunWithUnitCost(12000));
  // At the objects' own rates the cost comes off the value in proportion.
  const double expected = none.Gross - 10 * (none.Gross - small.Gross);
  EXPECT_NEAR(large.Gross, expected, 1e-6 * expected);
  EXPECT_GT(large.Gross, 0);
  EXPECT_EQ(none.Warnings, 0);
  EXPECT_EQ(small.Warnings, 0);
  // No rate gives the unit's value: the searches try no rate below -100%
  // and say the yield is not accurate.
  EXPECT_EQ(large.Warnings, 1);
  EXPECT_TRUE(std::isfinite(large.UnitYield));
  EXPECT_GE(large.UnitYield, -1);
}

}  // namespace
