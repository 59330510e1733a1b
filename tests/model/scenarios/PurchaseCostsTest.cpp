/*
 * Checks how a holding adds and takes off purchase and sale costs, first at plain percentages and
 * then with stamp duty from a band table. The percentage cases run from a table, one new portfolio
 * to a case, so no setting carries over. The band test sets two estates up alike: the prepared one
 * supplies the expected duty from its band table, and the other counts its preparations and must
 * reach the same figures without one. The counter has to be cleared after the set-up and before
 * the first figure is asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/holdings/ORUHoldingObject.h"
#include "model/settings/ORUBandedCosts.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

struct CostCase {
  const char* name;  // where the expected figure comes from
  double purchase;
  double sale;
  // With this set, a call that passes true for an exit uses exitPurchase: 1,050,000 / 1.05 =
  // 1,000,000. A call that passes false stays at the 6.8%.
  bool exitDiffers;
  double exitPurchase;
  double (*op)(TORUHoldingObject&, double);
  double input;
  double expected;
  double tolerance;
};

// The two ways of taking off sale costs differ and are not interchangeable: RemoveSaleCosts gives
// 980,000 / 0.98 = 1,000,000, ReduceBySaleCosts 980,000 / 1.02 = 960,784.31.
const CostCase kCosts[] = {
    {"gross of PC 6.8% (worked example)", 0.068, 0, false, 0,
     [](TORUHoldingObject& h, double v) { return h.IncreaseByPurchaseCosts(v); }, 1000000, 1068000, 1e-6},
    {"net of PC 6.8% (worked example)", 0.068, 0, false, 0,
     [](TORUHoldingObject& h, double v) { return h.ReduceByPurchaseCosts(v, false); }, 1068000, 1000000,
     1e-6},
    {"net for an exit at the exit rate 5% (worked example)", 0.068, 0, true, 0.05,
     [](TORUHoldingObject& h, double v) { return h.ReduceByPurchaseCosts(v, true); }, 1050000, 1000000, 1e-6},
    {"net not for an exit keeps PC (worked example)", 0.068, 0, true, 0.05,
     [](TORUHoldingObject& h, double v) { return h.ReduceByPurchaseCosts(v, false); }, 1050000,
     1050000 / 1.068, 1e-6},
    {"sale costs removed, SC 2% (worked example)", 0, 0.02, false, 0,
     [](TORUHoldingObject& h, double v) { return h.RemoveSaleCosts(v); }, 980000, 1000000, 1e-6},
    {"reduced by sale costs, SC 2% (worked example)", 0, 0.02, false, 0,
     [](TORUHoldingObject& h, double v) { return h.ReduceBySaleCosts(v); }, 980000, 960784.31, 0.005},
    {"increased by sale costs, SC 2% (by hand)", 0, 0.02, false, 0,
     [](TORUHoldingObject& h, double v) { return h.IncreaseBySaleCosts(v); }, 1000000, 1020000, 1e-6},
    {"purchase costs for a price without bands, PC 5% (by hand)", 0.05, 0, false, 0,
     [](TORUHoldingObject& h, double v) { return h.GetPurchaseCostsForPrice(v); }, 200000, 10000, 1e-6},
};

TEST(PurchaseCosts, TheHoldingsArithmeticWithoutBands) {
  for (const CostCase& c : kCosts) {
    StandardPortfolio f;
    StandardPortfolio::SetCosts(*f.estate, c.purchase, c.sale, sdtNone);
    f.estate->HoldingObjectValSets()->SetDifferentCostsForIRRExit(c.exitDiffers);
    f.estate->HoldingObjectValSets()->SetIRRExitPurchaseCosts(c.exitPurchase);
    EXPECT_FALSE(f.estate->UseStampDutyBands()) << c.name;
    EXPECT_EQ(f.estate->StampDutyForPrice(c.input), 0) << c.name;
    EXPECT_NEAR(c.op(*f.estate, c.input), c.expected, c.tolerance) << c.name << " of " << c.input;
  }
}

// Counts the preparations it is asked for.
class TPrepCountingEstate : public TORUEstate {
 public:
  using TORUEstate::TORUEstate;
  // Counts first, then leaves the work to the base class, so the estate is prepared as usual.
  bool PrepareForValuation() override {
    ++Prepares;
    return TORUEstate::PrepareForValuation();
  }
  int Prepares = 0;
};

// The band table is set up from the settings alone; the figures are those
// of a holding whose whole subtree was prepared.
TEST(PurchaseCosts, BandsNeedOnlyTheBandTableNotAPreparedSubtree) {
  const TStampDutyType kTypes[] = {sdtEngResi, sdtEngCom, sdtScotResi, sdtScotCom, sdtEngCom2016};
  const double kPrices[] = {100000, 250000, 1000000, 5000000};
  for (TStampDutyType type : kTypes) {
    StandardPortfolio prepared;
    StandardPortfolio other;
    auto* counted = new TPrepCountingEstate(other.portfolio);
    other.portfolio->AddChildNotUsingShortName(counted, -1);
    StandardPortfolio::AddStandardTenancy(*counted, "Unit A");
    TPrepCountingEstate* fresh = counted;
    StandardPortfolio::SetCosts(*prepared.estate, 0.018, 0, type);
    StandardPortfolio::SetCosts(*fresh, 0.018, 0, type);
    prepared.estate->PrepareForValuation();
    // Building and setting up the estate may have counted preparations already; those are not
    // under test.
    fresh->Prepares = 0;
    ASSERT_TRUE(fresh->UseStampDutyBands()) << type;
    for (double price : kPrices) {
      const std::string what = "type " + std::to_string(type) + " at " + std::to_string(price);
      const double duty = prepared.estate->BandedCosts().TotalCosts(false, price);
      EXPECT_EQ(fresh->StampDutyForPrice(price), duty) << what;
      // Compared bit for bit, so the expected sum keeps this form: price + price * 0.018 + duty
      // could round differently in the last place.
      EXPECT_EQ(fresh->IncreaseByPurchaseCosts(price), price * 1.018 + duty) << what;
      EXPECT_EQ(fresh->GetPurchaseCostsForPrice(price), duty + price * 0.018) << what;
      EXPECT_EQ(fresh->ReduceByPurchaseCosts(price, false),
                prepared.estate->BandedCosts().GetOriginalCostIncludingPurchaseCosts(false, 0.018, price))
          << what;
      EXPECT_EQ(fresh->Prepares, 0) << what << ": no preparation of the subtree";
      const double gross = fresh->IncreaseByPurchaseCosts(price);
      // Taking the costs off again must undo adding them to within a millionth, 1 on a price of
      // 1,000,000.
      EXPECT_NEAR(fresh->ReduceByPurchaseCosts(gross, false), price, price * 1e-6) << what << ": round trip";
    }
  }
}

}  // namespace
