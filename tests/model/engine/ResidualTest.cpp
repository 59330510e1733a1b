/*
 * Checks how a cash flow's exit value is capitalised, discounted, shared, summed and listed. A
 * fixed income divided by a rate serves as the valuation, so expected figures can be worked out by
 * hand: 60000 at 6% is 1,000,000. A residual reaches the valuation and end dates through the
 * settings of the root object it is built on, so the tests set both dates before asking for a
 * discounted value. The holder test bypasses this path and stores its values directly, and the
 * last test exercises the tree of valuations without any residual.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/engine/ORUCashflow.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUDataObject.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// A perpetuity of a fixed income at the node's rate.
class Perpetuity : public TORUTraditionalValueBase {
 public:
  explicit Perpetuity(double iIncome, bool iCapExCost = false) : FIncome(iIncome), FCapExCost(iCapExCost) {}
  // The rate is read on each call, so one set after construction counts: 60000 gives 1,000,000 at
  // 0.06 and 500,000 at 0.12. The rate must not be zero.
  double GetTotalValue() override { return FIncome / EquivalentRate(); }

 protected:
  // The flag decides this, not the sign of the income: a negative income alone is not capital
  // expenditure.
  bool IsCapitalExpenditureCost() const override { return FCapExCost; }

 private:
  double FIncome;
  bool FCapExCost;
};

// A data object under a root that holds the run's settings.
class Root : public TORUCashFlowObject {
 public:
  Root() : TORUCashFlowObject(nullptr) {}
  // Hands out the address of its own member, so a date changed in Settings is seen by whatever
  // asks next, and the pointer is good only while this root lives.
  TORUGlobalValuationSettings* GlobalValuationSettings() override { return &Settings; }
  TORUGlobalValuationSettings Settings;
};

// A data object with an exit value of its own. One flag answers both cost questions, so a unit is
// either advanced capital expenditure or neither of the two. Each request for the residual builds
// a new one, which the caller owns.
class Unit : public TORUDataObject, public IORUCashflowCost {
 public:
  Unit(TORUObject* iParent, bool iAdvancedCapEx = false)
      : TORUDataObject(iParent), FAdvancedCapEx(iAdvancedCapEx) {}
  std::unique_ptr<TORUResidual> GetResidualObject() override {
    return TORUResidual::GetORUResidual(this, std::make_unique<Perpetuity>(60000), 0.06);
  }
  bool IsCapitalExpenditure() const override { return FAdvancedCapEx; }
  bool IsAdvancedCost() const override { return FAdvancedCapEx; }

 private:
  bool FAdvancedCapEx;
};

TEST(Residual, ExitValuesAreDiscountedOverWholeCalendarMonths) {
  struct Case {
    const char* name;  // the worked examples of the exit discount
    TDateTime valuationDate, endDate;
    // Half a unit where the expected figure is rounded to a whole number, 1e-6 where the formula
    // itself supplies it.
    double expected, tolerance;
  } cases[] = {
      {"15 Mar 2024 to 14 Mar 2034: 120 months, about 558,395", EncodeDate(2024, 3, 15),
       EncodeDate(2034, 3, 14), 558395, 0.5},
      {"20 Jan 2024 to 25 Apr 2024: 3 whole months (to 19 Apr), the days after ignored",
       EncodeDate(2024, 1, 20), EncodeDate(2024, 4, 25), 1e6 / std::pow(1.06, 0.25), 1e-6},
      {"20 Jan 2024 to 10 Apr 2024: the third month ends on 19 Apr, after it: 2 months",
       EncodeDate(2024, 1, 20), EncodeDate(2024, 4, 10), 1e6 / std::pow(1.06, 2.0 / 12), 1e-6},
  };
  // The end date counts as a day of the hold: from 15 March 2024, the 120th month is complete on
  // 14 March 2034, giving 1e6 / 1.06^10. Only completed months enter the exponent, as months / 12.
  for (const Case& c : cases) {
    Root root;
    root.Settings.SetValuationDate(c.valuationDate);
    root.Settings.SetEndDate(c.endDate);
    TORUResidual residual(&root, std::make_unique<Perpetuity>(60000), 0.06);
    EXPECT_NEAR(residual.GetValueNoDiscount(), 1e6, 1e-6) << c.name;
    EXPECT_NEAR(residual.GetValueDiscounted(), c.expected, c.tolerance) << c.name;
  }
}

TEST(Residual, TheDiscountFollowsNewDatesOfTheSettings) {
  Root root;
  root.Settings.SetValuationDate(EncodeDate(2024, 3, 15));
  root.Settings.SetEndDate(EncodeDate(2034, 3, 14));
  TORUResidual residual(&root, std::make_unique<Perpetuity>(60000), 0.06);
  // Asked for once under the first dates and dropped, so that a discount kept from this call would
  // show up as a wrong figure below.
  residual.GetValueDiscounted();
  struct Case {
    const char* name;
    TDateTime valuationDate, endDate;
  } cases[] = {
      {"a later valuation date", EncodeDate(2025, 6, 1), EncodeDate(2034, 3, 14)},
      {"a longer hold", EncodeDate(2025, 6, 1), EncodeDate(2039, 5, 31)},
  };
  for (const Case& c : cases) {
    root.Settings.SetValuationDate(c.valuationDate);
    root.Settings.SetEndDate(c.endDate);
    EXPECT_EQ(residual.GetValueDiscounted(), 1e6 * ExitDiscountFactor(0.06, c.valuationDate, c.endDate))
        << c.name;
  }
  EXPECT_THROW(residual.CopyResidualObject(), EArgumentError) << "a kind of node without a copy of its own";
}

TEST(Residual, RatesReachTheValuationAndACloneKeepsItAlive) {
  Root root;
  root.Settings.SetValuationDate(EncodeDate(2024, 3, 15));
  root.Settings.SetEndDate(EncodeDate(2034, 3, 14));
  auto residual = TORUResidual::GetORUResidual(&root, std::make_unique<Perpetuity>(60000), 0.06);
  // The new rate has to arrive in two places, the residual's own exit rate and the valuation that
  // divides by it.
  residual->SetRates(0.12);
  EXPECT_DOUBLE_EQ(residual->ExitCapRate(), 0.12);
  EXPECT_DOUBLE_EQ(residual->TradValuationObject()->EquivalentRate(), 0.12);
  EXPECT_NEAR(residual->GetValueNoDiscount(), 500000, 1e-6);
  std::unique_ptr<TORUResidual> clone = residual->CloneResidualObject();
  EXPECT_TRUE(residual->HasBeenCloned());
  // Same address: the clone shares the valuation and does not copy it.
  EXPECT_EQ(clone->TradValuationObject(), residual->TradValuationObject());
  // Destroys the first owner, so the next read works only if the clone's share keeps the valuation
  // alive.
  residual.reset();
  EXPECT_NEAR(clone->GetValueNoDiscount(), 500000, 1e-6)
      << "the clone's valuation outlives the cash flow's residual";
}

TEST(Residual, WithoutSettingsTheExitCannotBeDiscounted) {
  // Building a residual without an object is accepted; the error comes only when a discount needs
  // the dates.
  TORUResidual residual(nullptr, std::make_unique<Perpetuity>(60000), 0.06);
  EXPECT_THROW(residual.GetValueDiscounted(), EArgumentError);
}

TEST(Residual, HoldingHolderLeavesOutAdvancedCapExWhileIgnored) {
  Root root;
  Unit unit(&root), capex(&root, true);
  TORUResidualHolder unitHolder, capexHolder;
  // The holder's data object is how the estate can tell capital expenditure from other values.
  unitHolder.DataObject = &unit;
  unitHolder.SetResidualValueDiscountedWithoutPurchaseCosts(100);
  unitHolder.SetResidualValueNoDiscountWithoutPurchaseCosts(200);
  capexHolder.DataObject = &capex;
  capexHolder.SetResidualValueDiscountedWithoutPurchaseCosts(-10);
  capexHolder.SetResidualValueNoDiscountWithoutPurchaseCosts(-20);
  TORUHOResidualHolder estate;
  estate.AddChildResidualHolder(&unitHolder);
  estate.AddChildResidualHolder(&capexHolder);
  EXPECT_DOUBLE_EQ(estate.ResidualValueDiscountedWithoutPurchaseCosts(), 90);
  EXPECT_DOUBLE_EQ(estate.ResidualValueNoDiscountWithoutPurchaseCosts(), 180);
  // Set after the children were added and the totals read, so the sums must follow the flag: 100 -
  // 10 = 90 becomes 100, and 200 - 20 = 180 becomes 200.
  estate.IgnoreCapEx = true;
  EXPECT_DOUBLE_EQ(estate.ResidualValueDiscountedWithoutPurchaseCosts(), 100);
  EXPECT_DOUBLE_EQ(estate.ResidualValueNoDiscountWithoutPurchaseCosts(), 200);
  EXPECT_DOUBLE_EQ(capexHolder.ResidualValueDiscountedWithoutPurchaseCosts(), -10)
      << "its own holder keeps the value";
}

TEST(Residual, DataObjectsListTheirExitValuesUnlessSoldByTheEnd) {
  struct Case {
    const char* name;
    bool useSaleDate;
    TDateTime saleDate;
    // Two entries are the outer unit and the one nested in it; the root adds none.
    int expected;
  } cases[] = {
      {"no property sale", false, 0, 2},
      {"sold after the end date", true, EncodeDate(2035, 1, 1), 2},
      {"sold before the end date", true, EncodeDate(2030, 1, 1), 0},
  };
  for (const Case& c : cases) {
    Root root;
    root.Settings.SetValuationDate(EncodeDate(2024, 3, 15));
    root.Settings.SetEndDate(EncodeDate(2034, 3, 14));
    auto* unit = new Unit(&root);
    root.AddChild(unit, -1);
    unit->AddChild(new Unit(unit), -1);
    // Only the outer unit gets a sale, yet a sale before the end date takes the nested unit's exit
    // value off the list too.
    unit->SetPropertySaleDate(c.saleDate);
    unit->SetUsePropertySaleDate(c.useSaleDate);
    TStringList list;
    root.GetResidualObjectsInList(list);
    std::vector<std::unique_ptr<TORUResidual>> owned;
    // The list carries plain pointers to new residuals. They are taken into ownership before the
    // count is asserted, because a failed ASSERT leaves the test at once and would leak them.
    for (int i = 0; i < list.Count(); ++i) owned.emplace_back(static_cast<TORUResidual*>(list.Objects(i)));
    ASSERT_EQ(list.Count(), c.expected) << c.name;
    if (c.expected > 0) {
      // The outer unit comes before its child, and an entry's text is the object's ID.
      EXPECT_EQ(list[0], unit->ORUID()) << c.name;
    }
  }
}

TEST(TraditionalValue, TotalsSumTheChildrenAndCapExCanBeLeftOut) {
  TORUObject estateObject, unitObject;
  TORUTraditionalValueForEstate estate;
  estate.SetORUObject(&estateObject);
  estate.AddChild(std::make_unique<Perpetuity>(1000))->SetORUObject(&unitObject);
  // Left without an object on purpose: the lookup with a null object below has to find this node.
  estate.AddChild(std::make_unique<Perpetuity>(-100, true));
  // Set on the estate once the children are in, and it reaches them: 1000 / 0.1 - 100 / 0.1 =
  // 9000.
  estate.SetRate(0.1);
  EXPECT_NEAR(estate.GetTotalValue(), 9000, 1e-9);
  EXPECT_NEAR(estate.GetTotalValueOfCapitalExpenditures(), -1000, 1e-9);
  estate.SetIgnoreCapEx(true);
  EXPECT_NEAR(estate.GetTotalValue(), 10000, 1e-9);
  EXPECT_NEAR(estate.GetTotalValueOfCapitalExpenditures(), -1000, 1e-9) << "still reported";
  EXPECT_EQ(estate.GetValuationForObject(&unitObject), estate.Child(0));
  EXPECT_EQ(estate.GetValuationForObject(nullptr), estate.Child(1)) << "a node without object";
  // An index past the last child yields null, not an exception.
  EXPECT_EQ(estate.Child(2), nullptr);
}

}  // namespace
