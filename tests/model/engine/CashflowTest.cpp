#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/holdings/ORUDataObject.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/model/engine/StandardPortfolio.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

using kestro_test::StandardPortfolio;

struct StandardCase {
  const char* name;  // the regression suite's pinned DCF value
  TValuationPeriod basis;
  TValuationAdvanceOrArrears timing;
  double expected;
};

const StandardCase kStandard[] = {
    {"12-monthly in arrears", vpTWELVEMONTHLY, valInArrears, 100000},
    {"12-monthly in advance", vpTWELVEMONTHLY, valInAdvance, 110000},
    {"3-monthly in arrears", vpTHREEMONTHLY, valInArrears, 103676},
    {"3-monthly in advance", vpTHREEMONTHLY, valInAdvance, 106176},
};

TEST(Cashflow, TheStandardPortfolioValuesAtItsPinnedFigures) {
  for (const StandardCase& c : kStandard) {
    StandardPortfolio f(c.basis, c.timing);
    ASSERT_EQ(f.Global().EndDate(), D(2016, 8, 31)) << "120 months from 1 Sep 2006 end the day before";
    TORUCashflow& cf = f.Cashflow();
    cf.DoDCFFromObjectsYields(f.portfolio);
    const int grid = c.basis == vpTHREEMONTHLY ? 40 : 10;
    ASSERT_EQ(cf.NumberOfCashflowPeriods(), grid + 1) << c.name << ": the grid plus the extra period";
    EXPECT_TRUE(cf.CashflowPeriod(grid)->ExtraPeriod()) << c.name;
    const double own = f.ValueAtOwnRates();
    EXPECT_EQ(std::nearbyint(own), c.expected) << c.name << ": found " << own;
    const double atRate = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.1, f.portfolio);
    EXPECT_NEAR(atRate, own, 1e-6) << c.name << ": one rate of 10% is every object's own rate";
    EXPECT_NEAR(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.1, f.tenancy), own, 1e-6)
        << c.name << ": the tenancy is the portfolio's only flow";
    EXPECT_EQ(f.manager->ErrorList().Count(), 0) << c.name;
  }
}

// Value -> yield -> value: the yield found for the value at 10% is 10%, and
// writing it leaves every amount and exit at that rate.
TEST(Cashflow, TheEquivalentYieldOfTheValueAtTenPerCentIsTenPerCent) {
  for (const StandardCase& c : kStandard) {
    StandardPortfolio f(c.basis, c.timing);
    f.tenancy->TenValSets()->SetDiscountRate(0.08);  // amounts start at another rate
    TORUCashflow& cf = f.Cashflow();
    cf.DoDCFForEquivYieldFromValue(f.portfolio, c.expected);
    EXPECT_NEAR(cf.EquivalentYield(), 0.1, 0.0005) << c.name;
    EXPECT_NEAR(f.ValueAtOwnRates(), c.expected, c.expected * 0.00002)
        << c.name << ": the rate written everywhere";
    EXPECT_EQ(cf.TradOrDCFCalculationType, dcfYieldFromValue) << c.name;
  }
}

TEST(Cashflow, AValueNoRateReachesGivesZeroAndReachesTheErrorList) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFForEquivYieldFromValue(f.portfolio, 1e12);
  EXPECT_EQ(cf.EquivalentYield(), 0);
  EXPECT_EQ(std::nearbyint(f.ValueAtOwnRates()), 100000) << "the amounts keep their own rates";
  ASSERT_EQ(f.manager->ErrorList().Count(), 1);
}

TEST(Cashflow, AnInitialYieldOfZeroRaisesAndLeavesNoPeriods) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  EXPECT_THROW(cf.DoDCFForValueFromInitYield(f.portfolio, 0), EZeroDivide);
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 0);
}

TEST(Cashflow, AValueFromAnInitialYieldIsTheRentOverTheYield) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  f.portfolio->PrepareForValuation();  // as a run's start does, so the rent is known
  cf.DoDCFForValueFromInitYield(f.portfolio, 0.1);
  EXPECT_NEAR(cf.DCFValue, 100000, 0.5) << "10,000 a year at 10%";
  EXPECT_NEAR(cf.EquivalentYield(), 0.1, 0.0005);
}

TEST(Cashflow, AHoldPeriodOfNoMonthsHasOnlyTheExtraPeriod) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears, 0);
  f.Global().SetEndDate(D(2006, 8, 31));
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  ASSERT_EQ(cf.NumberOfCashflowPeriods(), 1);
  EXPECT_TRUE(cf.CashflowPeriod(0)->ExtraPeriod());
  EXPECT_NEAR(f.ValueAtOwnRates(), 100000, 0.5)
      << "the whole value is the exit: a perpetuity at 10% not discounted";
}

// An end date on the valuation date's day ten years on (the regression
// suite's 1 Sep 2006 to 1 Sep 2016) still gives ten whole years: the run ends
// the day before, so the rent paid on 1 Sep 2016 is not booked twice (once in
// the last period, once in the exit). The file's own end date is untouched.
TEST(Cashflow, AnEndDateOnTheValuationDaysDateEndsTheGridTheDayBefore) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  f.Global().SetEndDate(D(2016, 9, 1));
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  ASSERT_EQ(cf.NumberOfCashflowPeriods(), 11);
  EXPECT_EQ(cf.CashflowPeriod(9)->EndDate(), D(2016, 8, 31));
  EXPECT_EQ(cf.CashflowPeriod(10)->StartDate(), D(2016, 9, 1));
  EXPECT_EQ(std::nearbyint(f.ValueAtOwnRates()), 100000) << "found " << f.ValueAtOwnRates();
  EXPECT_EQ(f.Global().EndDate(), D(2016, 9, 1));
}

// The true-equivalent pass lays the shared cash flow quarterly in advance;
// putting it back restores the run and its figures.
TEST(Cashflow, TheTrueEquivalentPassIsPutBack) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFForEquivYieldFromValue(f.portfolio, 100000);
  const double yield = cf.EquivalentYield();
  cf.SetForTrueEquivalentYieldCalc();
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 41) << "quarterly";
  EXPECT_EQ(cf.GlobalValuationSettings().ValuationInAdvanceOrArrears(), valInAdvance);
  EXPECT_EQ(f.Global().CashflowPeriods(), vpTWELVEMONTHLY) << "the file's settings are untouched";
  cf.ResetAfterTrueEquivalentYieldCalc();
  EXPECT_FALSE(cf.IsTrueEquivalentYieldCalc());
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 11);
  EXPECT_EQ(cf.EquivalentYield(), yield);
  EXPECT_EQ(cf.DCFValue, 100000);
  EXPECT_NEAR(f.ValueAtOwnRates(), 100000, 2);
}

// A quarterly set-up made again while one stands (the companion's pass left
// it, ignoring capital expenditure) is the first one's twin, and still puts
// back the run from before the first.
TEST(Cashflow, TheTrueEquivalentSetUpMadeAgainIsFreshAndPutBack) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFForEquivYieldFromValue(f.portfolio, 100000);
  const double yield = cf.EquivalentYield();
  cf.SetForTrueEquivalentYieldCalc();
  const double fresh = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.07, f.portfolio);
  cf.SetIgnoreCapEx(true);
  cf.SetIncludeLoansInDCF(true);
  cf.SetIncludeLoansInDCF(false);
  cf.SetIgnoreCapEx(false);
  cf.SetAgainForTrueEquivalentYieldCalc();
  EXPECT_TRUE(cf.IsTrueEquivalentYieldCalc());
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 41) << "quarterly";
  EXPECT_EQ(cf.DCFValue, 100000);
  EXPECT_EQ(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.07, f.portfolio), fresh);
  cf.ResetAfterTrueEquivalentYieldCalc();
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 11);
  EXPECT_EQ(cf.EquivalentYield(), yield) << "the run's yield, not the quarterly set-up's";
  EXPECT_EQ(cf.DCFValue, 100000);
}

// Price -> IRR -> price: the prices solved for an IRR give that IRR back.
TEST(Cashflow, PricesSolvedForAnIRRGiveThatIRRBack) {
  struct Case {
    const char* name;  // round trips on the standard portfolio
    TValuationPeriod basis;
    double irr;
  } cases[] = {
      {"yearly at 10%", vpTWELVEMONTHLY, 0.10},
      {"quarterly at 8%", vpTHREEMONTHLY, 0.08},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(c.basis, valInArrears);
    f.estate->HoldingObjectValSets()->SetPurchaseCosts(0.05);
    TORUCashflow& cf = f.Cashflow();
    cf.DoIRRCashflow(f.estate);
    const double price = cf.CalculatePurchasePriceFromIRRAndSale(c.irr, 100000);
    EXPECT_GT(price, 0) << c.name;
    EXPECT_NEAR(cf.CalculateIRRValueFromPrices(price, 100000), c.irr, 1e-9) << c.name;
    EXPECT_FALSE(f.estate->IRRDoubleSignChangeWarning) << c.name;
    cf.DoIRRCashflow(f.estate);
    EXPECT_NEAR(cf.CalculateSalePriceFromIRRAndPurchase(c.irr, price), 100000, 1e-4) << c.name;
  }
}

TEST(Cashflow, ASecondRunReplacesTheFirst) {
  StandardPortfolio f(vpTHREEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  cf.DoCashflow(f.portfolio, vpTWELVEMONTHLY);
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 11) << "yearly on request";
  EXPECT_EQ(f.Global().CashflowPeriods(), vpTHREEMONTHLY) << "the file's settings are untouched";
  EXPECT_NE(cf.GetResidualHolderForObj(f.tenancy), nullptr);
  EXPECT_NE(cf.GetResidualHolderForObj(f.estate), nullptr);
  EXPECT_EQ(cf.GetResidualHolderForObj(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(Cashflow, APropertySoldEarlyHasNoPeriodsAfterItsSale) {
  struct Case {
    const char* name;  // the early-sale rules of an IRR run of a portfolio
    TValType type;
    bool ignoreEarlySales;
    TDateTime saleDate;
    int salePeriod;  // -1: not sold
  } cases[] = {
      {"sold within the third year", vtIRR, false, D(2009, 3, 1), 2},
      {"sold before the valuation date: in period 0", vtIRR, false, D(2005, 1, 1), 0},
      {"a DCF run books no early sale", vtDCF, false, D(2009, 3, 1), -1},
      {"early sales ignored", vtIRR, true, D(2009, 3, 1), -1},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
    f.estate->EstateName = "Mill Lane";
    f.estate->SellPropertyEarly = true;
    f.estate->SetSaleDate(c.saleDate);
    f.estate->SalePrice = 150000;
    f.manager->SetValuationType(c.type);
    f.portfolio->SetIgnoreEarlySales(c.ignoreEarlySales);
    TORUCashflow& cf = f.Cashflow();
    if (c.type == vtIRR) {
      cf.DoIRRCashflow(f.portfolio);
    } else {
      cf.ValuationType = vtDCF;
      cf.DoDCFFromObjectsYields(f.portfolio);
    }
    ASSERT_EQ(cf.NumberOfCashflowPeriods(), 11) << c.name;
    const int last = c.salePeriod < 0 ? 10 : c.salePeriod;
    for (int p = 0; p < 11; ++p)
      EXPECT_EQ(cf.PeriodForObject(p, f.estate) != nullptr, p <= last) << c.name << ": period " << p;
    EXPECT_EQ(cf.PropertySold(f.estate->ORUID()), c.salePeriod >= 0) << c.name;
    if (c.salePeriod < 0) continue;
    EXPECT_EQ(cf.PeriodForObject(c.salePeriod, f.estate)->OwnSalePrice(), 150000) << c.name;
    const auto& notes = cf.PeriodForObject(c.salePeriod, f.portfolio)->Descriptions();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Property: Mill Lane Sold"), notes.end()) << c.name;
  }
}

}  // namespace

namespace {

// A loan with principal outstanding that records the repayments it is told
// of. Known as a loan by its class name; never registered, so it stays a test class.
class FakeLoan : public TORUDataObject, public IORUCashflowLoan {
 public:
  explicit FakeLoan(double iRemaining) : Remaining(iRemaining) {}
  static const TORUClassInfo& StaticClassInfo() {
    static const TORUClassInfo info = TORUClassInfo::Make<FakeLoan, TORUDataObject>("TORULoan", nullptr);
    return info;
  }
  const TORUClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  double PrincipalRemaining() const override { return Remaining; }
  void AddLoanReCalc(double iAmountPaidOff, TDateTime iDate) override {
    ReCalcs.push_back({iAmountPaidOff, iDate});
  }

  double Remaining;
  std::vector<std::pair<double, TDateTime>> ReCalcs;
};

// The repayment booked in top period iPeriod for iLoan; 0 when none.
double Repaid(TORUCashflow& iCashflow, int iPeriod, TORUObject* iLoan) {
  auto* period = dynamic_cast<TORULoanCashflowPeriod*>(iCashflow.PeriodForObject(iPeriod, iLoan));
  return period && period->NumberOfLoanAtDates() > 0 ? -period->LoanAtDate(0)->Principal : 0;
}

// Whether loan periods stand is answered once per set-up: a loan added
// between runs is found by the next run, and one of another run made since
// a run's set-up is no loan of that run.
TEST(Cashflow, LoanPeriodsAreAskedAgainOfEachRun) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  StandardPortfolio other(vpTWELVEMONTHLY, valInArrears);
  other.estate->TORUObject::AddChild(new FakeLoan(50000), -1);
  other.Cashflow().DoDCFFromObjectsYields(other.portfolio);
  EXPECT_TRUE(other.Cashflow().ObjectHasLoanPeriods(other.estate));
  EXPECT_FALSE(cf.HasLoanPeriods());
  EXPECT_FALSE(cf.ObjectHasLoanPeriods(f.estate));
  EXPECT_FALSE(cf.HasLoanPeriods()) << "asked again";
  f.estate->TORUObject::AddChild(new FakeLoan(100000), -1);
  cf.DoDCFFromObjectsYields(f.portfolio);
  EXPECT_TRUE(cf.HasLoanPeriods());
  EXPECT_TRUE(cf.ObjectHasLoanPeriods(f.estate));
  EXPECT_FALSE(cf.ObjectHasLoanPeriods(f.tenancy));
}

// The run's walk setting a switch on every period is left out while no
// period was set to the other value since; one that was is set back.
TEST(Cashflow, ASwitchIsWalkedAgainOnlyAfterAPeriodWasSetToTheOtherValue) {
  struct Switch {
    void (TORUCashflow::*set)(bool);
    void (TORUBaseCashflowPeriod::*setPeriod)(bool);
    bool (TORUBaseCashflowPeriod::*get)() const;
    std::uint64_t (*writes)(bool);
  };
  const Switch switches[] = {
      {&TORUCashflow::SetIncludeLoansInDCF, &TORUBaseCashflowPeriod::SetIncludeLoansInDCF,
       &TORUBaseCashflowPeriod::IncludeLoansInDCF, &TORUBaseCashflowPeriod::IncludeLoansInDCFWrites},
  };
  for (const Switch& sw : switches)
    for (const bool value : {false, true}) {
      StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
      TORUCashflow& cf = f.Cashflow();
      cf.DoDCFFromObjectsYields(f.portfolio);
      (cf.*sw.set)(value);
      TORUBaseCashflowPeriod* period = cf.PeriodForObject(1, f.tenancy);
      ASSERT_NE(period, nullptr);
      (period->*sw.setPeriod)(value);
      const std::uint64_t walked = sw.writes(value);
      (cf.*sw.set)(value);
      EXPECT_EQ(sw.writes(value), walked) << value << ": every period still holds it";
      (period->*sw.setPeriod)(!value);
      (cf.*sw.set)(value);
      EXPECT_EQ((period->*sw.get)(), value);
      EXPECT_GT(sw.writes(value), walked);
    }
}

// The capital-expenditure switch reaches every period through the run, no
// period written; a period's own flag set either way is overruled by the
// run's next setting, set on again or off.
TEST(Cashflow, TheCapitalExpenditureSwitchReachesEveryPeriodWithoutAWrite) {
  for (const bool value : {false, true})
    for (const bool own : {false, true}) {
      StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
      TORUCashflow& cf = f.Cashflow();
      cf.DoDCFFromObjectsYields(f.portfolio);
      const std::uint64_t writes[2] = {TORUBaseCashflowPeriod::IgnoreCapExWrites(false),
                                       TORUBaseCashflowPeriod::IgnoreCapExWrites(true)};
      cf.SetIgnoreCapEx(value);
      int periods = 0, differing = 0;
      std::vector<const TORUBaseCashflowPeriod*> open;
      for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) open.push_back(cf.CashflowPeriod(i));
      while (!open.empty()) {
        const TORUBaseCashflowPeriod* period = open.back();
        open.pop_back();
        ++periods;
        differing += period->IgnoreCapEx() != value;
        for (int i = 0; i < period->NumberOfChildren(); ++i)
          if (const TORUBaseCashflowPeriod* child = period->Child(i)) open.push_back(child);
      }
      EXPECT_GT(periods, 3 * cf.NumberOfCashflowPeriods());
      EXPECT_EQ(differing, 0) << value;
      EXPECT_EQ(TORUBaseCashflowPeriod::IgnoreCapExWrites(false), writes[0]) << value << ": no walk";
      EXPECT_EQ(TORUBaseCashflowPeriod::IgnoreCapExWrites(true), writes[1]) << value << ": no walk";
      TORUBaseCashflowPeriod* period = cf.PeriodForObject(1, f.tenancy);
      ASSERT_NE(period, nullptr);
      period->SetIgnoreCapEx(own);
      cf.SetIgnoreCapEx(value);
      EXPECT_EQ(period->IgnoreCapEx(), value) << value << " after the period's own " << own;
      cf.SetIgnoreCapEx(!value);
      EXPECT_EQ(period->IgnoreCapEx(), !value) << !value << " after the period's own " << own;
    }
}

// The switch reaches the exit holder of every holding, also of holders built
// again since the last switch (a new rate) and of a new run's.
TEST(Cashflow, TheCapitalExpenditureSwitchReachesEveryHoldingsExitHolder) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  auto switches = [&] {
    std::vector<int> flags;
    for (const TORUHoldingObject* holding :
         {static_cast<TORUHoldingObject*>(f.portfolio), static_cast<TORUHoldingObject*>(f.estate)}) {
      const auto* holder = dynamic_cast<const TORUHOResidualHolder*>(cf.GetResidualHolderForObj(holding));
      flags.push_back(holder ? holder->IgnoreCapEx : -1);
    }
    return flags;
  };
  struct Step {
    const char* name;
    bool run;     // a new run first
    double rate;  // a new rate first (its holders built again), unless 0
    bool value;
  };
  const Step steps[] = {{"first run, on", true, 0, true},
                        {"off", false, 0, false},
                        {"on", false, 0, true},
                        {"new rate, off", false, 0.07, false},
                        {"new rate, on", false, 0.08, true},
                        {"second run, on", true, 0, true},
                        {"off again", false, 0, false}};
  for (const Step& step : steps) {
    if (step.run) cf.DoDCFFromObjectsYields(f.portfolio);
    if (step.rate != 0) cf.SetEquivalentYield(step.rate);
    cf.SetIgnoreCapEx(step.value);
    EXPECT_EQ(switches(), std::vector<int>(2, step.value)) << step.name;
  }
}

// Whether every period of the run holds the loans flag off, by a walk of them all.
bool EveryPeriodsLoansOff(const TORUCashflow& iCashflow) {
  std::vector<const TORUBaseCashflowPeriod*> open;
  for (int i = 0; i < iCashflow.NumberOfCashflowPeriods(); ++i) open.push_back(iCashflow.CashflowPeriod(i));
  while (!open.empty()) {
    const TORUBaseCashflowPeriod* period = open.back();
    open.pop_back();
    if (!period) continue;
    if (period->IncludeLoansInDCF()) return false;
    for (int i = 0; i < period->NumberOfChildren(); ++i) open.push_back(period->Child(i));
  }
  return true;
}

// A fresh set-up leaves every period's loans flag off, known without a walk;
// so does an object's periods set on and off again with nothing set on in
// between. The run never takes the flags as off while one is on.
TEST(Cashflow, TheLoansFlagIsKnownOffAfterASetUpAndAnObjectSwitchedOnAndOff) {
  enum TStep { EstateOn, EstateOff, PortfolioPeriodOn, AllOn, AllOff };
  struct Case {
    const char* name;
    std::vector<TStep> steps;
    bool knownOff;
  } cases[] = {
      {"a fresh set-up", {}, true},
      {"the estate's periods set on and off again", {EstateOn, EstateOff}, true},
      {"a period beyond them set on in between", {EstateOn, PortfolioPeriodOn, EstateOff}, false},
      {"every period set on, then the estate's off", {AllOn, EstateOff}, false},
      {"every period set on and off again", {AllOn, AllOff}, true},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
    TORUCashflow& cf = f.Cashflow();
    cf.DoIRRCashflow(f.portfolio);
    for (const TStep step : c.steps) switch (step) {
        case EstateOn:
        case EstateOff:
          cf.SetIncludeLoansInDCFForObject(f.estate, step == EstateOn);
          break;
        case PortfolioPeriodOn:
          cf.PeriodForObject(1, f.portfolio)->SetIncludeLoansInDCF(true);
          break;
        case AllOn:
        case AllOff:
          cf.SetIncludeLoansInDCF(step == AllOn);
          break;
      }
    EXPECT_EQ(cf.PeriodsLoansKnownOff(), c.knownOff) << c.name;
    if (cf.PeriodsLoansKnownOff()) {
      EXPECT_TRUE(EveryPeriodsLoansOff(cf)) << c.name;
    }
  }
}

TEST(Cashflow, ASaleRepaysThePropertysLoansThenTheNamedLoan) {
  struct Case {
    const char* name;  // hand figures: sale 150,000, no sale costs
    double ownLoan;
    double namedLoan;
    double namedRepaid;
  } cases[] = {
      {"the net 50,000 left repays part of the named loan", 100000, 80000, 50000},
      {"the named loan is repaid at most in full", 100000, 30000, 30000},
      {"the net does not cover the own loan: nothing for the named loan", 160000, 80000, 0},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
    f.estate->SellPropertyEarly = true;
    f.estate->SetSaleDate(D(2009, 3, 1));
    f.estate->SalePrice = 150000;
    auto* own = new FakeLoan(c.ownLoan);
    f.estate->TORUObject::AddChild(own, -1);
    auto* named = new FakeLoan(c.namedLoan);
    f.portfolio->TORUObject::AddChild(named, -1);
    f.estate->RepayFromSaleLoanID = named->ORUID();
    TORUCashflow& cf = f.Cashflow();
    cf.DoIRRCashflow(f.portfolio);
    EXPECT_EQ(Repaid(cf, 2, own), c.ownLoan) << c.name << ": the property's loan is repaid in full";
    EXPECT_EQ(Repaid(cf, 2, named), c.namedRepaid) << c.name;
    if (c.namedRepaid > 0) {
      ASSERT_EQ(named->ReCalcs.size(), 1u) << c.name;
      EXPECT_EQ(named->ReCalcs[0].first, c.namedRepaid) << c.name;
      EXPECT_EQ(named->ReCalcs[0].second, D(2009, 3, 1)) << c.name;
    } else {
      EXPECT_TRUE(named->ReCalcs.empty()) << c.name;
    }
  }
}

}  // namespace

namespace {

// The standard exit is 10,000 a year for ever: 10,000 / r at the exit.
TEST(Cashflow, TheExitYieldSearchReRatesTheTemporaryExitsOnly) {
  StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
  TORUCashflow& cf = f.Cashflow();
  cf.DoDCFFromObjectsYields(f.portfolio);
  EXPECT_NEAR(cf.GetResidualValueNoDiscountWithoutPurchForRateForObject(f.portfolio, 0.05), 200000, 0.5);
  EXPECT_NEAR(cf.ExitEqYieldWithSaleCostsForValueForObj(125000, f.portfolio), 0.08, 0.0001);
  const TORUResidualHolder* kept = cf.GetResidualHolderForObj(f.tenancy);
  ASSERT_NE(kept, nullptr);
  EXPECT_NEAR(kept->ResidualValueNoDiscountWithoutPurchaseCosts(), 100000, 0.5)
      << "the run's exit keeps its rate";
  EXPECT_NEAR(cf.GetResidualHolderForObj(f.portfolio)->ResidualValueDiscountedWithoutPurchaseCosts(),
              100000 / std::pow(1.1, 10), 0.5)
      << "the portfolio's holder sums its unit's";
}

}  // namespace

namespace {

TEST(Cashflow, AnIRRWhoseIncomesChangeSignTwiceWarnsTheObject) {
  struct Case {
    const char*
        name;  // net incomes: purchase in period 0, nine rents of 10,000, the sale in the extra period
    double purchase, sale;
    bool warning;
  } cases[] = {
      {"-10,000, then income, then a sale cost of 10,000: two changes", 20000, -10000, true},
      {"-90,000, then income and a sale: one change", 100000, 100000, false},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
    TORUCashflow& cf = f.Cashflow();
    cf.DoIRRCashflow(f.estate);
    f.estate->IRRDoubleSignChangeWarning = !c.warning;
    const double irr = cf.CalculateIRRValueFromPrices(c.purchase, c.sale);
    EXPECT_TRUE(std::isfinite(irr)) << c.name;
    EXPECT_EQ(f.estate->IRRDoubleSignChangeWarning, c.warning) << c.name;
  }
}

}  // namespace

namespace {

// An IRR run set up again keeps its copies of the exit valuations only while
// a fresh set-up would make the same: its figures are a fresh set-up's to the bit.
TEST(Cashflow, AnIRRRunSetUpAgainValuesAsAFreshSetUp) {
  struct Case {
    const char* name;
    double exitRateBefore;  // the unit's exit rate moved to this before the set-up again; 0 left
  } cases[] = {
      {"nothing changed: the copies are kept", 0},
      {"the unit's exit rate moved: the copies are made again", 0.09},
  };
  for (const Case& c : cases) {
    StandardPortfolio f(vpTWELVEMONTHLY, valInArrears);
    TORUCashflow& cf = f.Cashflow();
    f.portfolio->BeginValuation();
    cf.DoIRRCashflow(f.portfolio);
    cf.DoIRRCashflow(f.portfolio);
    // A solve between the set-ups re-rates the temporary exits only.
    cf.ExitEqYieldWithSaleCostsForValueForObj(125000, f.portfolio);
    if (c.exitRateBefore != 0) f.tenancy->TenValSets()->SetExitCapRate(c.exitRateBefore);
    cf.DoIRRCashflow(f.portfolio);
    TORUCashflow fresh;
    fresh.DoIRRCashflow(f.portfolio);
    for (TORUCashflow* run : {&cf, &fresh}) {
      SCOPED_TRACE(std::string(c.name) + (run == &fresh ? ": fresh" : ": set up again"));
      const TORUResidualHolder* unit = run->GetResidualHolderForObj(f.tenancy);
      const TORUResidualHolder* whole = run->GetResidualHolderForObj(f.portfolio);
      ASSERT_NE(unit, nullptr);
      ASSERT_NE(whole, nullptr);
      EXPECT_NEAR(unit->ResidualValueNoDiscountWithoutPurchaseCosts(),
                  10000 / (c.exitRateBefore != 0 ? c.exitRateBefore : 0.1), 0.5);
    }
    const auto figures = [&](TORUCashflow& iRun) {
      return std::vector<double>{
          iRun.GetResidualHolderForObj(f.tenancy)->ResidualValueNoDiscountWithoutPurchaseCosts(),
          iRun.GetResidualHolderForObj(f.tenancy)->ResidualValueDiscountedWithoutPurchaseCosts(),
          iRun.GetResidualHolderForObj(f.portfolio)->ResidualValueDiscountedWithoutPurchaseCosts(),
          iRun.ExitEqYieldWithSaleCostsForValueForObj(125000, f.portfolio),
          iRun.GetDCFValueForRateForObjectWithPurchaseCosts(0.08, f.portfolio),
          iRun.CalculateIRRValueFromPrices(100000, 150000)};
    };
    const std::vector<double> again = figures(cf);
    const std::vector<double> afresh = figures(fresh);
    f.portfolio->EndValuation();
    ASSERT_EQ(again.size(), afresh.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i], afresh[i]) << c.name << ": figure " << i;
  }
}

}  // namespace
