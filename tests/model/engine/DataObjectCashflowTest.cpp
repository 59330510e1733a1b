/*
 * Checks the figures that tenancy, cost, loan and ground rent periods report, both undiscounted
 * and discounted, against amounts worked by hand. A test gives a period its settings, and where
 * needed its object and period number, then adds dated amounts through the adders and reads totals
 * back from the period. Timing and period number together decide the years of discounting, so the
 * number has to be set before the adders copy it. Cost periods also depend on the kind of cost
 * they are given, which they look up through a cross-cast that is tested here against
 * dynamic_cast.
 */
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUObject.h"

namespace {

// Both an object and a cost: a period is handed a TORUObject and has to find the cost interface on
// it. The two flags are fixed at construction, so a test that needs another kind passes another
// object.
class FakeCost : public TORUObject, public IORUCashflowCost {
 public:
  FakeCost(bool iCapEx, bool iAdvanced) : FCapEx(iCapEx), FAdvanced(iAdvanced) {}
  bool IsCapitalExpenditure() const override { return FCapEx; }
  bool IsAdvancedCost() const override { return FAdvanced; }

 private:
  bool FCapEx;
  bool FAdvanced;
};

// Yearly periods with the timing given.
struct YearlySettings : TORUGlobalValuationSettings {
  explicit YearlySettings(TValuationAdvanceOrArrears iTiming) {
    SetCashflowPeriods(vpYEARLY);
    SetValuationInAdvanceOrArrears(iTiming);
  }
};

// A tenancy period in period 1 of a yearly grid in arrears: each amount is
// discounted over two years.
struct TenancyFixture {
  // Declared ahead of the period, which is given their addresses, so they are destroyed after it.
  YearlySettings settings{valInArrears};
  TORUObject tenancy;
  FakeCost cost{false, false};
  TORUTenancyCashflowPeriod period;

  explicit TenancyFixture(TValType iType = vtDCF) {
    period.SetGlobalSettings(&settings);
    period.SetValuationType(iType);
    // Has to precede the adders, which copy this number into the amounts they create.
    period.SetPeriodNumber(1);
    period.SetORUObject(&tenancy);
  }

  // Rent 1000 (hard core 800, top slice 200), balancing payment 50, ground
  // rent 100, a rent-review adjustment of 30 and a child cost of 40.
  void FillStandard() {
    TORURentAtDate* rent = period.AddRentAtDate();
    rent->SetRentHardCore(800);
    rent->SetRentTopSlice(200);
    rent->BalancingPayment = 50;
    rent->GroundRent = 100;
    // Hard core and top slice have a rate each; equal rates let the whole rent be checked with one
    // factor, 1.1 * 1.1 = 1.21.
    rent->HardCoreRate = rent->TopsliceRate = 0.1;
    TORURevenueAdjustmentRentReview* adj = period.AddRevenueAdjustmentRentReview();
    adj->RevenueAdjustment = 30;
    adj->DiscountRate = 0.1;
    TORUCostAtDate* c = period.AddCostCFPeriod(&cost)->AddCostAtDate();
    // Puts the child cost in the same period as the rent, so it too is divided by 1.21.
    c->SetPeriodNumber(1);
    c->SetCostHardCore(40);
    c->HardCoreRate = 0.1;
  }
};

TEST(DataObjectCashflow, TenancyPeriodFiguresOfTheWorkedExample) {
  TenancyFixture f;
  f.FillStandard();
  EXPECT_DOUBLE_EQ(f.period.GetGrossRent(), 1000);
  EXPECT_DOUBLE_EQ(f.period.GetBalancingPayments(), 50);
  EXPECT_DOUBLE_EQ(f.period.GetGroundRent(), 100);
  EXPECT_DOUBLE_EQ(f.period.GetRevenueAdjustment(), 30);
  EXPECT_DOUBLE_EQ(f.period.GetRevenueAdjustmentsRentReview(), 30);
  EXPECT_DOUBLE_EQ(f.period.GetRevenueAdjustmentsOther(), 0);
  EXPECT_DOUBLE_EQ(f.period.GetCosts(), 40);
  EXPECT_DOUBLE_EQ(f.period.GetMiscCosts(), 40);
  EXPECT_DOUBLE_EQ(f.period.GetNetIncome(), 880) << "1000 + 50 - 30 - 40 - 100, not IRR";
  EXPECT_DOUBLE_EQ(f.period.GetNetIncomeWithoutLoan(), 0) << "not overridden by a tenancy period";
}

// Sale costs are a fraction of the price: 100000 less 2% leaves 98000. An IRR run therefore gives
// 98880, while a DCF run with the same sale price set stays at 880.
TEST(DataObjectCashflow, TenancyPeriodAddsTheNetSalePriceOnlyInIRRRuns) {
  for (TValType type : {vtIRR, vtDCF}) {
    TenancyFixture f(type);
    f.FillStandard();
    f.period.SetSalePrice(100000);
    f.period.SetSaleCosts(0.02);
    EXPECT_DOUBLE_EQ(f.period.GetNetIncome(), type == vtIRR ? 880 + 98000 : 880) << "valuation type " << type;
  }
}

TEST(DataObjectCashflow, TenancyPeriodDiscountsEveryAmountByItsPeriod) {
  TenancyFixture f;
  f.FillStandard();
  // Period 1 in arrears: two years at 10%, then at 21% a year.
  EXPECT_NEAR(f.period.GetDiscountedNetIncomeWithoutLoans(), 880 / 1.21, 1e-9);
  // A rate passed in replaces the stored 10% for this call: 880 / 1.4641 is about 601.05, against
  // about 727.27 at the stored rates.
  EXPECT_NEAR(f.period.GetDiscountedNetIncomeWithoutLoans(0.21), 880 / (1.21 * 1.21), 1e-9);
  // Changes the stored rates, so the call without an argument must now match the one given 0.21.
  // An amount that kept its 10% would make the sum too high.
  f.period.SetEquivalentRates(0.21);
  EXPECT_NEAR(f.period.GetDiscountedNetIncomeWithoutLoans(), 880 / (1.21 * 1.21), 1e-9)
      << "equivalent rates reach the rents, the adjustments and the child cost period";
}

TEST(DataObjectCashflow, EachAdjustmentKindCountsInItsOwnFigureAndAllInTheTotal) {
  TenancyFixture f;
  // The amounts are powers of two, so a wrong figure shows which kinds were counted. The plain
  // adjustment of 1 is in none of the figures by kind and shows up in the total: 127 = 1 + 2 + 4 +
  // 8 + 16 + 32 + 64.
  f.period.AddRevenueAdjustment()->RevenueAdjustment = 1;
  f.period.AddRevenueAdjustmentOther()->RevenueAdjustment = 2;
  f.period.AddRevenueAdjustmentRentReview()->RevenueAdjustment = 4;
  f.period.AddRevenueAdjustmentFixedUplift()->RevenueAdjustment = 8;
  f.period.AddRevenueAdjustmentNewLetting()->RevenueAdjustment = 16;
  f.period.AddRevenueAdjustmentLeaseExpiry()->RevenueAdjustment = 32;
  f.period.AddRevenueAdjustmentBreakClause()->RevenueAdjustment = 64;
  const TORUTenancyCashflowPeriod& p = f.period;
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsOther(), 2);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsRentReview(), 4);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsFixedUplift(), 8);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsNewLetting(), 16);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsLeaseExpiry(), 32);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustmentsBreakClause(), 64);
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustment(), 127);

  std::vector<const TORURevenueAdjustmentAtDate*> list;
  p.GetListOfAllAdjustments(list);
  // Stops the test on a wrong size, before list[6] is read.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_DOUBLE_EQ(list[6]->RevenueAdjustment, 64) << "in the order added";
  EXPECT_EQ(list[0]->PeriodNumber(), 1) << "the adders copy the period number";

  f.period.ClearRevAdjustments();
  EXPECT_DOUBLE_EQ(p.GetRevenueAdjustment(), 0);
  // The list still holds the seven pointers from before the clearing, so just its size is checked.
  p.GetListOfAllAdjustments(list);
  EXPECT_EQ(list.size(), 7u) << "a period without adjustments leaves the list unchanged";
}

// Both costs are capital expenditure, but the 5 was added as a revenue adjustment period. It
// counts in the total of 75 and in neither the capital nor the miscellaneous figure, so those two
// need not add up to the total.
TEST(DataObjectCashflow, TenancyPeriodCapExLeavesOutRevenueAdjustmentPeriods) {
  TenancyFixture f;
  FakeCost capex(true, false);
  f.period.AddCostCFPeriod(&capex)->AddCostAtDate()->SetCostHardCore(70);
  f.period.AddRevAdjCFPeriod(&capex)->AddCostAtDate()->SetCostHardCore(5);
  EXPECT_DOUBLE_EQ(f.period.GetCapitalExpenditureCosts(), 70);
  EXPECT_DOUBLE_EQ(f.period.GetCosts(), 75);
  EXPECT_DOUBLE_EQ(f.period.GetMiscCosts(), 0);
}

TEST(DataObjectCashflow, OnlyAnAdvancedCapExCostIsLeftOutOfDiscountedFigures) {
  struct Row {
    const char* name;
    bool capEx, advanced, ignoreCapEx;
    double discounted, capExCosts, miscCosts;
  };
  // The first row has all three flags set and is the one left out; each later row turns off one
  // flag, which is enough to bring the 100 back.
  const Row rows[] = {
      {"advanced capex, capex ignored", true, true, true, 0, 100, 0},
      {"advanced capex, capex counted", true, true, false, 100, 100, 0},
      {"plain capex, capex ignored", true, false, true, 100, 100, 0},
      {"advanced, not capex, capex ignored", false, true, true, 100, 0, 100},
  };
  for (const Row& r : rows) {
    // No period number is set, so the cost falls in period 0, and in advance that means no
    // discounting. The result is 0 or 100 at any rate, which isolates the leaving out from the
    // arithmetic.
    YearlySettings settings(valInAdvance);
    FakeCost cost(r.capEx, r.advanced);
    TORUCostCashflowPeriod period;
    period.SetGlobalSettings(&settings);
    period.SetORUObject(&cost);
    period.SetIgnoreCapEx(r.ignoreCapEx);
    TORUCostAtDate* c = period.AddCostAtDate();
    c->SetCostHardCore(100);
    EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), r.discounted) << r.name;
    EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(0.05), r.discounted) << r.name;
    EXPECT_DOUBLE_EQ(period.GetCapitalExpenditureCosts(), r.capExCosts) << r.name;
    EXPECT_DOUBLE_EQ(period.GetMiscCosts(), r.miscCosts) << r.name;
    EXPECT_DOUBLE_EQ(period.GetNetIncome(), 100) << r.name << ": undiscounted figures unchanged";
  }
}

TEST(DataObjectCashflow, ACostPeriodGivenAnotherCostCountsItByTheNewCostsKind) {
  YearlySettings settings(valInAdvance);
  // Both costs are advanced, so capital expenditure is the one difference between them.
  FakeCost capex(true, true), plain(false, true);
  TORUCostCashflowPeriod period;
  period.SetGlobalSettings(&settings);
  period.SetORUObject(&capex);
  period.SetIgnoreCapEx(true);
  period.AddCostAtDate()->SetCostHardCore(100);
  EXPECT_DOUBLE_EQ(period.GetCapitalExpenditureCosts(), 100);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), 0);
  // No payment is added after the switch: the same 100 moves from capital to miscellaneous costs
  // and returns to the discounted figure.
  period.SetORUObject(&plain);
  EXPECT_DOUBLE_EQ(period.GetCapitalExpenditureCosts(), 0) << "the first cost's kind was kept";
  EXPECT_DOUBLE_EQ(period.GetMiscCosts(), 100);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), 100);
}

// A cost period finds its cost's interface by a kept offset per type: each
// object, of whichever type and in any order, gives dynamic_cast's answer.
TEST(DataObjectCashflow, KindCrossCastAgreesWithDynamicCast) {
  // The extra field shifts the cost interface to another place in PaddedCost than in FakeCost, so
  // an offset kept for one type would be wrong for the other.
  struct Padded : TORUObject {
    double Before = 0;
  };
  struct PaddedCost : Padded, IORUCashflowCost {
    bool IsCapitalExpenditure() const override { return true; }
    bool IsAdvancedCost() const override { return false; }
  };
  FakeCost a(true, false), b(false, true);
  PaddedCost c;
  TORUObject plain;
  // Types alternate and come back, so an answer kept for one type, including "no such interface"
  // for the plain object, must not leak into the next. The objects a and b share a type but must
  // each give their own address.
  const TORUObject* objects[] = {&a, &c, &plain, &b, &c, &a, &plain};
  for (const TORUObject* object : objects)
    EXPECT_EQ(ORUKindCrossCast<IORUCashflowCost>(object), dynamic_cast<const IORUCashflowCost*>(object))
        << typeid(*object).name();
  EXPECT_EQ(ORUKindCrossCast<IORUCashflowCost>(static_cast<const TORUObject*>(nullptr)), nullptr);
}

TEST(DataObjectCashflow, LoanDrawdownCountsInDiscountedFiguresOnlyWithLoansIncluded) {
  YearlySettings settings(valInAdvance);
  TORULoanCashflowPeriod period;
  period.SetGlobalSettings(&settings);
  TORULoanAtDate* drawdown = period.AddLoanAtDate();
  drawdown->Principal = 500000;
  drawdown->LoanRate = 0.05;
  // Money lent out counts as negative, and the undiscounted figure includes it whether or not
  // loans are included in the DCF.
  EXPECT_DOUBLE_EQ(period.GetNetIncome(), -500000);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), 0);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(0.1), 0);
  period.SetIncludeLoansInDCF(true);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), -500000)
      << "period 0 in advance: undiscounted";
  EXPECT_EQ(period.NumberOfLoanAtDates(), 1);
  // Indexes start at 0, so with one drawdown index 1 is past the end and gives null.
  EXPECT_EQ(period.LoanAtDate(1), nullptr);
  // The remaining principal is held separately and is not worked out from the 500000 drawn.
  period.LoanPrincipalRemaining = 480000;
  EXPECT_DOUBLE_EQ(period.GetLoanPrincipalRemaining(), 480000);
}

TEST(DataObjectCashflow, GroundRentPeriodGivesItsPaymentsAsAnOutgoing) {
  YearlySettings settings(valInArrears);
  TORUGroundRentCashflowPeriod period;
  period.SetGlobalSettings(&settings);
  TORUGroundRentAtDate* gr = period.AddGRAtDate();
  gr->SetGRHardCore(500);
  gr->HardCoreRate = gr->TopsliceRate = 0.25;
  // The rent is positive in its own period; it is the tenancy period that subtracts ground rent
  // from net income.
  EXPECT_DOUBLE_EQ(period.GetNetIncome(), 500);
  EXPECT_DOUBLE_EQ(period.GetGR(), 500);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), 400) << "one year in arrears at 25%";
  // Zero is taken as a real rate: the factor becomes 1 and the 500 comes back whole, where 25%
  // gave 500 / 1.25 = 400.
  period.SetEquivalentRates(0);
  EXPECT_DOUBLE_EQ(period.GetDiscountedNetIncomeWithoutLoans(), 500);
}

}  // namespace
