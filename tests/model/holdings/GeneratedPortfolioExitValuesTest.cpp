// The exit values of a run of a generated portfolio against residuals built
// afresh for every data object, and the copies of traditional valuation
// trees against the trees they were copied from.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUSliceBuilder.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

using kestro_test::GeneratedValuationDate;

using Fixed = kestro_test::TGeneratedWorld;

using TResiduals = std::vector<std::pair<std::string, std::unique_ptr<TORUResidual>>>;

// What the cash flow used to build for each of its two sets: every data
// object's residual made afresh, in the tree's order.
TResiduals FreshResiduals(TORUCashFlowObject& iMain, bool iTrueEquivalent) {
  TStringList list;
  iMain.GetResidualObjectsInList(list);
  TResiduals residuals;
  for (int i = 0; i < list.Count(); ++i)
    residuals.emplace_back(list.Strings(i),
                           std::unique_ptr<TORUResidual>(static_cast<TORUResidual*>(list.Objects(i))));
  if (iTrueEquivalent)
    for (auto& entry : residuals) entry.second->SetForTrueEquivalentYieldCalc();
  return residuals;
}

bool IsAdvancedCapEx(const TORUResidual& iResidual) {
  const auto* cost = dynamic_cast<const IORUCashflowCost*>(iResidual.ORUDataObject());
  return cost && cost->IsAdvancedCost() && cost->IsCapitalExpenditure();
}

// The exit value of the data objects iKeys at iRate summed as the cash flow
// sums them, advanced capital expenditure left out when iIgnoreCapEx.
double FreshSum(TResiduals& ioResiduals, const std::vector<std::string>& iKeys, double iRate,
                bool iDiscounted, bool iIgnoreCapEx) {
  double sum = 0;
  for (const std::string& key : iKeys)
    for (auto& [residualKey, residual] : ioResiduals) {
      if (residualKey != key || (iIgnoreCapEx && IsAdvancedCapEx(*residual))) continue;
      residual->SetRates(iRate);
      const double value = residual->GetValueNoDiscount();
      sum += iDiscounted ? residual->Discounted(value) : value;
    }
  return sum;
}

struct TObjectKeys {
  TORUCashFlowObject* Object;
  std::vector<std::string> Keys;
};

// The holding valued (and a portfolio's estates) and every data object with
// an exit value, each with the keys of the data objects its exit value sums.
std::vector<TObjectKeys> ObjectsToAsk(TORUHoldingObject& iMain, const TResiduals& iResiduals) {
  std::vector<TObjectKeys> objects;
  auto holding = [&](TORUHoldingObject& iHolding) {
    TStringList list;
    iHolding.GetListOfAllDataObjects(list);
    TObjectKeys entry{&iHolding, {}};
    for (int i = 0; i < list.Count(); ++i) entry.Keys.push_back(list.Strings(i));
    objects.push_back(std::move(entry));
  };
  holding(iMain);
  if (dynamic_cast<TORUPortfolio*>(&iMain))
    for (int i = 0; i < iMain.NumberOfChildren(); ++i)
      if (auto* estate = dynamic_cast<TORUEstate*>(iMain.Child(i))) holding(*estate);
  for (const auto& [key, residual] : iResiduals)
    if (objects.back().Keys.size() != 1 || objects.back().Keys[0] != key)
      objects.push_back({residual->ORUDataObject(), {key}});
  return objects;
}

// Every exit value the cash flow's solves read, at two rates, equals the sum
// of freshly built residuals exactly.
void ExpectTemporaryExitValues(TORUCashflow& ioCashflow, TORUHoldingObject& iMain, TResiduals& ioFresh,
                               const std::string& iStep) {
  const bool ignoreCapEx = ioCashflow.IgnoreCapEx();
  for (const TObjectKeys& entry : ObjectsToAsk(iMain, ioFresh))
    for (double rate : {0.05, 0.0725}) {
      const std::string where = iStep + ", " + entry.Object->DisplayName() + " at " + std::to_string(rate);
      EXPECT_EQ(ioCashflow.GetResidualValueDiscountedWithoutPurchForRateForObject(entry.Object, rate),
                FreshSum(ioFresh, entry.Keys, rate, true, ignoreCapEx))
          << where << ", discounted";
      EXPECT_EQ(ioCashflow.GetResidualValueNoDiscountWithoutPurchForRateForObject(entry.Object, rate),
                FreshSum(ioFresh, entry.Keys, rate, false, ignoreCapEx))
          << where << ", undiscounted";
    }
}

// The run's own holder of each data object holds its first fresh residual's
// figures: at the residual's own rate, or at iRate when given.
void ExpectMainExitValues(TORUCashflow& iCashflow, TResiduals& ioFresh, const std::optional<double>& iRate,
                          const std::string& iStep) {
  std::vector<std::string> seen;
  for (auto& [key, residual] : ioFresh) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    if (iRate) residual->SetRates(*iRate);
    const double value = residual->GetValueNoDiscount();
    const TORUResidualHolder* holder = iCashflow.GetResidualHolderForObj(residual->ORUDataObject());
    ASSERT_NE(holder, nullptr) << iStep << ": " << key;
    EXPECT_EQ(holder->ResidualValueNoDiscountWithoutPurchaseCosts(), value) << iStep << ": " << key;
    EXPECT_EQ(holder->ResidualValueDiscountedWithoutPurchaseCosts(), residual->Discounted(value))
        << iStep << ": " << key;
  }
}

// The exit yield search of each asked object at 97% of its exit value at 6.5%.
struct TExitYieldSearches {
  std::vector<double> Targets;
  std::vector<double> Yields;
};
TExitYieldSearches SearchExitYields(TORUCashflow& ioCashflow, TResiduals& ioFresh,
                                    const std::vector<TObjectKeys>& iAsked) {
  TExitYieldSearches searches;
  for (const TObjectKeys& entry : iAsked)
    searches.Targets.push_back(FreshSum(ioFresh, entry.Keys, 0.065, false, false) * 0.97);
  for (size_t i = 0; i < iAsked.size(); ++i)
    searches.Yields.push_back(
        ioCashflow.ExitEqYieldWithSaleCostsForValueForObj(searches.Targets[i], iAsked[i].Object));
  return searches;
}

// A DCF run of iPortfolio whose IRR exit yield is on its own basis, monthly
// in arrears.
void RunWithMonthlyInArrearsIRRExit(TORUPortfolio& ioPortfolio, TORUCashflow& ioCashflow) {
  TORUGlobalValuationSettings* global = ioPortfolio.GlobalValuationSettings();
  global->SetIRRExitYieldBasisDifferentFromValuation(true);
  global->SetIRRExitYieldBasisPeriod(vpMONTHLY);
  global->SetIRRExitYieldAdvanceOrArrears(valInArrears);
  ioPortfolio.BeginValuation();
  ioCashflow.DoDCFFromObjectsYields(&ioPortfolio);
}

// A cost of 250,000 paid once, iMonths in (18 unless given), added to
// iEstate: capital expenditure with an exit valuation of its own (worth
// nothing unless paid after the 120 months of the run), or not and without one.
TORUObject* AddCost(TORUObject& iEstate, bool iCapital, int iMonths = 18) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(dynamic_cast<TORUEstate&>(iEstate).AddFromDateCost());
  if (!cost) return nullptr;
  cost->SetCostStartDate(IncMonth(GeneratedValuationDate(), iMonths));
  cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
  cost->SetNumberOfPayments(1);
  cost->CostFormulaType = cftAmount;
  cost->InputAmount = 250000;
  cost->SetIsCapitalExpenditure(iCapital);
  return cost;
}

// The figures iRun gives for a generated portfolio of iUnits units and at
// least iEstates estates: at its first run, at a second after iChange, and
// for a fresh file changed alike and run once. No run reports an error.
template <class TFigures>
struct TFirstAgainFresh {
  TFigures First, Again, Fresh;
};
template <class TRun, class TChange>
auto RunChangedAndFresh(int iUnits, int iEstates, TRun iRun, TChange iChange) {
  TFirstAgainFresh<decltype(iRun(std::declval<TORUPortfolio&>(), std::declval<TORUCashflow&>()))> figures;
  auto manager = kestro_test::GeneratePortfolio(iUnits);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  if (!portfolio || portfolio->NumberOfChildren() < iEstates) {
    ADD_FAILURE() << "a portfolio of at least " << iEstates << " estates";
    return figures;
  }
  {
    SCOPED_TRACE("first run");
    figures.First = iRun(*portfolio, *manager->Cashflow());
  }
  iChange(*portfolio);
  {
    SCOPED_TRACE("second run, after the change");
    figures.Again = iRun(*portfolio, *manager->Cashflow());
  }
  auto freshManager = kestro_test::GeneratePortfolio(iUnits);
  TORUPortfolio* freshPortfolio = freshManager->GetPortfolio(0);
  if (!freshPortfolio) {
    ADD_FAILURE() << "a fresh file with a portfolio";
    return figures;
  }
  iChange(*freshPortfolio);
  SCOPED_TRACE("a fresh file changed alike");
  figures.Fresh = iRun(*freshPortfolio, *freshManager->Cashflow());
  EXPECT_EQ(manager->ErrorList().Count(), 0);
  EXPECT_EQ(freshManager->ErrorList().Count(), 0);
  return figures;
}

}  // namespace

TEST(GeneratedPortfolioExitValues, EveryExitValueOfARunIsWhatAFreshResidualGives) {
  Fixed fixed;
  kestro_test::TGeneratedPortfolio counts;
  auto manager = kestro_test::GeneratePortfolio(120, &counts);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  RunWithMonthlyInArrearsIRRExit(*portfolio, cf);

  TResiduals fresh = FreshResiduals(*portfolio, false);
  ASSERT_GT(fresh.size(), static_cast<size_t>(counts.Units) / 2);
  EXPECT_EQ(cf.NumberOfResidualHolders(), static_cast<int>(fresh.size()) + 1 + counts.Estates)
      << "one holder per exit value, the portfolio's and each estate's";
  ExpectMainExitValues(cf, fresh, std::nullopt, "as set up");
  // The run's residuals take the equivalent yield before any solve has read an
  // exit value.
  cf.SetEquivalentYield(0.09);
  ExpectMainExitValues(cf, fresh, 0.09, "at the equivalent yield");
  ExpectTemporaryExitValues(cf, *portfolio, fresh, "solve");

  cf.SetForIRRExitCalc();
  for (auto& entry : fresh) entry.second->SetBasisAndAdvanceArrears(vpMONTHLY, valInArrears);
  ExpectTemporaryExitValues(cf, *portfolio, fresh, "IRR exit");
  cf.ResetAfterIRRExitCalc();
  for (auto& entry : fresh)
    entry.second->SetBasisAndAdvanceArrears(cf.GlobalValuationSettings().CashflowPeriods(),
                                            cf.GlobalValuationSettings().ValuationInAdvanceOrArrears());
  ExpectTemporaryExitValues(cf, *portfolio, fresh, "after the IRR exit");
  cf.SetIgnoreCapEx(true);
  EXPECT_TRUE(
      std::any_of(fresh.begin(), fresh.end(), [](const auto& e) { return IsAdvancedCapEx(*e.second); }));
  ExpectTemporaryExitValues(cf, *portfolio, fresh, "capital expenditure ignored");
  cf.SetIgnoreCapEx(false);
  ExpectTemporaryExitValues(cf, *portfolio, fresh, "capital expenditure counted again");

  // A set-up for the true equivalent yield: its first solve copies residuals
  // that nothing has read yet.
  cf.SetForTrueEquivalentYieldCalc();
  TResiduals freshTrue = FreshResiduals(*portfolio, true);
  ExpectMainExitValues(cf, freshTrue, std::nullopt, "true equivalent, as set up");
  ExpectTemporaryExitValues(cf, *portfolio, freshTrue, "true equivalent");
  cf.ResetAfterTrueEquivalentYieldCalc();

  fresh.clear();
  freshTrue.clear();
  portfolio->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// The one estate of a generated file of 80 units, with a ground rent and a
// capital cost among its units and two units moved after its costs.
TORUEstate* EstateWithChildrenOutOfOrder(TORUPortfolioManager& ioManager) {
  TORUEstate* estate = kestro_test::FirstEstate(ioManager);
  if (!estate) return nullptr;
  TORUGroundRent* groundRent = kestro_test::AddGeneratedGroundRent(*estate);
  TORUObject* capital = AddCost(*estate, true);
  if (!groundRent || !capital) return nullptr;
  estate->MoveChild(groundRent, 33);
  estate->MoveChild(capital, 40);
  for (TORUObject* unit : {estate->Child(3), estate->Child(64)})
    estate->MoveChild(unit, estate->NumberOfChildren() - 1);
  return estate;
}

// An estate valued alone, its units' exit valuations taken as their blocks
// are set up: a ground rent and a capital cost among the units, and units
// after the estate's costs, keep the tree's order; a set-up for the true
// equivalent yield values them on its own basis.
TEST(GeneratedPortfolioExitValues, AnEstateValuedAloneHasTheExitValuesOfAFreshWalk) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(80);
  TORUEstate* estate = EstateWithChildrenOutOfOrder(*manager);
  ASSERT_NE(estate, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  // A monthly run last: its true-equivalent set-up is made afresh, not taken from the run's.
  const TValuationPeriod runs[] = {vpTHREEMONTHLY, vpTHREEMONTHLY, vpMONTHLY};
  for (int run = 0; run < 3; ++run) {
    const std::string step = "run " + std::to_string(run + 1);
    estate->GlobalValuationSettings()->SetCashflowPeriods(runs[run]);
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate, true);
    TResiduals fresh = FreshResiduals(*estate, false);
    ASSERT_GT(fresh.size(), 80u) << step;
    EXPECT_EQ(cf.NumberOfResidualHolders(), static_cast<int>(fresh.size()) + 1) << step;
    ExpectMainExitValues(cf, fresh, std::nullopt, step);
    ExpectTemporaryExitValues(cf, *estate, fresh, step + ", solve");
    // A set-up for the true equivalent yield takes the exit valuations on its own basis.
    cf.SetForTrueEquivalentYieldCalc();
    TResiduals freshTrue = FreshResiduals(*estate, true);
    ExpectMainExitValues(cf, freshTrue, std::nullopt, step + ", true equivalent");
    cf.ResetAfterTrueEquivalentYieldCalc();
    fresh.clear();
    freshTrue.clear();
    estate->EndValuation();
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// An exit yield's search equals the same search over the exit values worked
// out in full at each trial, for the portfolio, its estates and a few units.
void ExpectExitYieldsAsInFull(TORUCashflow& ioCashflow, TORUPortfolio& iPortfolio,
                              const TResiduals& iResiduals, const std::string& iStep) {
  std::vector<TObjectKeys> objects = ObjectsToAsk(iPortfolio, iResiduals);
  objects.resize(std::min<size_t>(objects.size(), 8));
  for (const TObjectKeys& entry : objects) {
    TORUCashFlowObject* obj = entry.Object;
    auto exitValue = [&](double iRate) {
      return ioCashflow.GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(iRate, obj);
    };
    const double target = exitValue(0.065) * 1.01;
    const double inFull =
        SolveDCFEquivalentYield(target, obj->GetDCFEquivalentYieldStartingGuess(), exitValue);
    EXPECT_NE(inFull, 0) << iStep << ", " << obj->DisplayName();
    EXPECT_EQ(ioCashflow.ExitEqYieldWithSaleCostsForValueForObj(target, obj), inFull)
        << iStep << ", " << obj->DisplayName();
  }
}

TEST(GeneratedPortfolioExitValues, AnExitYieldIsTheOneItsValuesInFullGive) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(60);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  RunWithMonthlyInArrearsIRRExit(*portfolio, cf);
  const TResiduals residuals = FreshResiduals(*portfolio, false);

  ExpectExitYieldsAsInFull(cf, *portfolio, residuals, "as set up");
  cf.SetForIRRExitCalc();
  ExpectExitYieldsAsInFull(cf, *portfolio, residuals, "IRR exit");
  cf.ResetAfterIRRExitCalc();
  ExpectExitYieldsAsInFull(cf, *portfolio, residuals, "after the IRR exit");
  cf.SetIgnoreCapEx(true);
  ExpectExitYieldsAsInFull(cf, *portfolio, residuals, "capital expenditure ignored");
  cf.SetIgnoreCapEx(false);
  cf.SetForTrueEquivalentYieldCalc();
  ExpectExitYieldsAsInFull(cf, *portfolio, residuals, "true equivalent");
  cf.ResetAfterTrueEquivalentYieldCalc();

  portfolio->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// The exit yield searches of the estate and of some of its units,
// the estate's first of a set-up and one after it, equal the same searches
// over their exit values worked out in full, whatever was switched after the
// set-up, whether the set-up gathered the trees for the solves or not (the
// runs alternate); a search after those, with every exit valuation copied,
// equals them again.
TEST(GeneratedPortfolioExitValues, AnEstateValuedAloneSearchesExitYieldsAsInFull) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(80);
  TORUEstate* estate = EstateWithChildrenOutOfOrder(*manager);
  ASSERT_NE(estate, nullptr);
  TORUGlobalValuationSettings* global = estate->GlobalValuationSettings();
  global->SetIRRExitYieldBasisDifferentFromValuation(true);
  global->SetIRRExitYieldBasisPeriod(vpMONTHLY);
  global->SetIRRExitYieldAdvanceOrArrears(valInArrears);
  TORUCashflow& cf = *manager->Cashflow();
  const struct {
    const char* Name;
    void (*Switch)(TORUCashflow&);
  } steps[] = {
      {"as set up", [](TORUCashflow&) {}},
      {"at an equivalent yield", [](TORUCashflow& c) { c.SetEquivalentYield(0.09); }},
      {"capital expenditure ignored", [](TORUCashflow& c) { c.SetIgnoreCapEx(true); }},
      {"IRR exit on its own basis", [](TORUCashflow& c) { c.SetForIRRExitCalc(); }},
      {"true equivalent", [](TORUCashflow& c) { c.SetForTrueEquivalentYieldCalc(); }},
  };
  for (TValuationPeriod periods : {vpTHREEMONTHLY, vpMONTHLY})
    for (const auto& step : steps)
      for (bool solvesFollow : {true, false}) {
        const std::string name = std::string(step.Name) +
                                 (periods == vpMONTHLY ? ", monthly" : ", quarterly") +
                                 (solvesFollow ? ", gathered by the set-up" : ", gathered by the solves");
        global->SetCashflowPeriods(periods);
        estate->BeginValuation();
        cf.DoDCFFromObjectsYields(estate, solvesFollow);
        step.Switch(cf);
        TResiduals fresh = FreshResiduals(*estate, false);
        // The estate, then a few units, each at a target of its own.
        std::vector<TObjectKeys> asked;
        for (TObjectKeys& entry : ObjectsToAsk(*estate, fresh))
          if (asked.empty() || (dynamic_cast<TORUTenancy*>(entry.Object) &&
                                !dynamic_cast<TORUGroundRent*>(entry.Object) && asked.size() < 6))
            asked.push_back(std::move(entry));
        ASSERT_EQ(asked.size(), 6u) << name;
        const TExitYieldSearches searches = SearchExitYields(cf, fresh, asked);
        const std::vector<double>& targets = searches.Targets;
        const std::vector<double>& yields = searches.Yields;
        const double again = cf.ExitEqYieldWithSaleCostsForValueForObj(targets[0] * 1.05, estate);
        for (size_t i = 0; i < asked.size(); ++i) {
          TORUCashFlowObject* object = asked[i].Object;
          auto exitValue = [&](double iRate) {
            return cf.GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(iRate, object);
          };
          const double inFull =
              SolveDCFEquivalentYield(targets[i], object->GetDCFEquivalentYieldStartingGuess(), exitValue);
          EXPECT_NE(inFull, 0) << name << ", " << object->DisplayName();
          EXPECT_EQ(yields[i], inFull) << name << ", " << object->DisplayName();
          EXPECT_EQ(cf.ExitEqYieldWithSaleCostsForValueForObj(targets[i], object), inFull)
              << name << ", " << object->DisplayName() << ", every exit valuation copied";
          if (i > 0) continue;
          EXPECT_EQ(again, SolveDCFEquivalentYield(targets[0] * 1.05,
                                                   object->GetDCFEquivalentYieldStartingGuess(), exitValue))
              << name << ", the estate searched again";
        }
        if (cf.IsTrueEquivalentYieldCalc()) cf.ResetAfterTrueEquivalentYieldCalc();
        if (cf.ExitCalculation()) cf.ResetAfterIRRExitCalc();
        cf.SetIgnoreCapEx(false);
        fresh.clear();
        estate->EndValuation();
      }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

namespace {
// The portfolio's exit yield searches, its own first (it reads every exit
// valuation of the set-up), then those of its first two estates and of the
// first three units of the second, each at 97% of its exit value at 6.5%.
std::vector<double> PortfolioExitYieldSearches(TORUPortfolio& ioPortfolio, TORUCashflow& ioCashflow) {
  ioPortfolio.BeginValuation();
  ioCashflow.DoDCFFromObjectsYields(&ioPortfolio);
  TResiduals fresh = FreshResiduals(ioPortfolio, false);
  const TORUObject* secondEstate = ioPortfolio.Child(1);
  std::vector<TObjectKeys> asked;
  int units = 0;
  for (TObjectKeys& entry : ObjectsToAsk(ioPortfolio, fresh)) {
    const TORUObject* object = entry.Object;
    const bool unit = dynamic_cast<const TORUTenancy*>(object) && object->Parent() == secondEstate;
    if (object == &ioPortfolio || object == ioPortfolio.Child(0) || object == secondEstate ||
        (unit && units++ < 3))
      asked.push_back(std::move(entry));
  }
  const TExitYieldSearches searches = SearchExitYields(ioCashflow, fresh, asked);
  const std::vector<double>& targets = searches.Targets;
  const std::vector<double>& yields = searches.Yields;
  // The portfolio's exit value outside a search, read from what the searches gathered.
  for (double rate : {0.0575, 0.065})
    for (bool discounted : {false, true})
      EXPECT_EQ(discounted
                    ? ioCashflow.GetResidualValueDiscountedWithoutPurchForRateForObject(&ioPortfolio, rate)
                    : ioCashflow.GetResidualValueNoDiscountWithoutPurchForRateForObject(&ioPortfolio, rate),
                FreshSum(fresh, asked[0].Keys, rate, discounted, false))
          << "the portfolio's exit value at " << rate << (discounted ? ", discounted" : "");
  // Valued in full, every exit valuation is copied.
  for (size_t i = 0; i < asked.size(); ++i) {
    TORUCashFlowObject* object = asked[i].Object;
    auto exitValue = [&](double iRate) {
      return ioCashflow.GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(iRate, object);
    };
    EXPECT_EQ(yields[i],
              SolveDCFEquivalentYield(targets[i], object->GetDCFEquivalentYieldStartingGuess(), exitValue))
        << object->DisplayName() << ": the search against its exit values in full";
  }
  fresh.clear();
  ioPortfolio.EndValuation();
  return yields;
}

// The second estate's first unit moved last, and its second given an exit
// rate up and a lease two years shorter.
void ChangeTheSecondEstate(TORUPortfolio& ioPortfolio) {
  TORUObject* estate = ioPortfolio.Child(1);
  auto* unit = dynamic_cast<TORUTenancy*>(estate->Child(1));
  ASSERT_NE(unit, nullptr);
  unit->TenValSets()->SetExitCapRate(unit->TenValSets()->ExitCapRate() + 0.0125);
  unit->SetLeaseEnd(IncMonth(unit->LeaseEnd(), -24));
  estate->MoveChild(estate->Child(0), estate->NumberOfChildren() - 1);
}
}  // namespace

// The exit yield searches of a portfolio, its estates and units equal the
// same searches over their exit values worked out in full, and its exit
// value outside a search that of fresh residuals; after an estate's units
// change, a second run's searches equal a fresh file's, changed alike and run once.
TEST(GeneratedPortfolioExitValues, APortfolioSearchesExitYieldsAsInFullAfterAnEstateChanges) {
  Fixed fixed;
  const auto yields = RunChangedAndFresh(60, 2, PortfolioExitYieldSearches, ChangeTheSecondEstate);
  ASSERT_EQ(yields.First.size(), 6u);
  EXPECT_EQ(yields.Again, yields.Fresh);
  EXPECT_NE(yields.Again[0], yields.First[0]) << "the change moves the portfolio's exit yield";
}

namespace {
// A unit moved from the first estate to the third, capital costs added to
// the fourth, one paid after the exit with the id of a unit of the second
// estate, and costs without exit values added with holdings' ids: to the
// third estate the second's, to the second its own and the fourth's.
void ShareIdsAndMoveAUnit(TORUPortfolio& ioPortfolio) {
  TORUObject* estates[4];
  for (int i = 0; i < 4; ++i) estates[i] = ioPortfolio.Child(i);
  estates[0]->SortOutParents(estates[0]->Child(0), estates[2]->Child(0));
  ASSERT_NE(AddCost(*estates[3], true), nullptr);
  auto* unitsTwin = dynamic_cast<TORUSaveableObject*>(AddCost(*estates[3], true, 132));
  ASSERT_NE(unitsTwin, nullptr);
  const TORUTenancy* unit = dynamic_cast<TORUEstate&>(*estates[1]).GetTenancy(0);
  ASSERT_NE(unit, nullptr);
  unitsTwin->SetORUID(unit->ORUID());
  const std::pair<TORUObject*, TORUObject*> shared[] = {
      {estates[2], estates[1]}, {estates[1], estates[1]}, {estates[1], estates[3]}};
  for (const auto& [estate, holding] : shared) {
    auto* cost = dynamic_cast<TORUSaveableObject*>(AddCost(*estate, false));
    ASSERT_NE(cost, nullptr);
    cost->SetORUID(holding->ORUID());
  }
}

struct THoldingExit {
  double Discounted;
  double NoDiscount;
  bool operator==(const THoldingExit&) const = default;
  friend std::ostream& operator<<(std::ostream& oStream, const THoldingExit& iExit) {
    return oStream << std::setprecision(17) << iExit.Discounted << " discounted, " << iExit.NoDiscount
                   << " undiscounted";
  }
};

// The exit holders of the portfolio and its estates after a run, each checked
// against the sum of its data objects' holders in their order: per data
// object the first holder of its id as the holders stood when the holding's
// was made (the portfolio's first, then the estates' in order), so a data
// object without an exit value of its own counts a holding's holder made
// before its holding's. Every exit value a solve reads is checked too.
std::vector<THoldingExit> HoldingExits(TORUPortfolio& ioPortfolio, TORUCashflow& ioCashflow) {
  ioPortfolio.BeginValuation();
  ioCashflow.DoDCFFromObjectsYields(&ioPortfolio);
  std::vector<TORUHoldingObject*> holdings{&ioPortfolio};
  for (int i = 0; i < ioPortfolio.NumberOfChildren(); ++i)
    if (auto* estate = dynamic_cast<TORUEstate*>(ioPortfolio.Child(i))) holdings.push_back(estate);
  std::vector<std::pair<std::string, THoldingExit>> made;
  std::vector<THoldingExit> exits;
  for (TORUHoldingObject* holding : holdings) {
    TStringList list;
    holding->GetListOfAllDataObjects(list);
    THoldingExit expected{0, 0};
    for (int i = 0; i < list.Count(); ++i) {
      const TORUResidualHolder* holder =
          ioCashflow.GetResidualHolderForObj(static_cast<TORUObject*>(list.Objects(i)));
      if (holder && !dynamic_cast<const TORUHOResidualHolder*>(holder)) {
        expected.Discounted += holder->ResidualValueDiscountedWithoutPurchaseCosts();
        expected.NoDiscount += holder->ResidualValueNoDiscountWithoutPurchaseCosts();
        continue;
      }
      const auto before = std::find_if(made.begin(), made.end(),
                                       [&](const auto& iMade) { return iMade.first == list.Strings(i); });
      if (before == made.end()) continue;
      expected.Discounted += before->second.Discounted;
      expected.NoDiscount += before->second.NoDiscount;
    }
    const auto* holder =
        dynamic_cast<const TORUHOResidualHolder*>(ioCashflow.GetResidualHolderForObj(holding));
    EXPECT_NE(holder, nullptr) << holding->DisplayName();
    if (!holder) continue;
    const THoldingExit exit{holder->ResidualValueDiscountedWithoutPurchaseCosts(),
                            holder->ResidualValueNoDiscountWithoutPurchaseCosts()};
    EXPECT_EQ(exit, expected) << holding->DisplayName();
    exits.push_back(exit);
    made.emplace_back(holding->ORUID(), exit);
  }
  TResiduals fresh = FreshResiduals(ioPortfolio, false);
  ExpectTemporaryExitValues(ioCashflow, ioPortfolio, fresh, "solve");
  fresh.clear();
  ioPortfolio.EndValuation();
  return exits;
}
}  // namespace

// A holding's exit holder sums its data objects' first holders as they
// stand when it is made, also where a data object has a holding's id; after
// a unit moves between estates, a cost is added and ids are shared, a second
// run's holders equal a fresh file's, changed alike and run once.
TEST(GeneratedPortfolioExitValues, HoldingsExitHoldersSumTheFirstHoldersOfTheirDataObjects) {
  Fixed fixed;
  const auto exits = RunChangedAndFresh(120, 4, HoldingExits, ShareIdsAndMoveAUnit);
  EXPECT_EQ(exits.Again, exits.Fresh);
  ASSERT_EQ(exits.Again.size(), exits.First.size());
  ASSERT_GE(exits.Again.size(), 4u);
  EXPECT_GT(exits.Again[3].NoDiscount, exits.First[3].NoDiscount + exits.Again[2].NoDiscount)
      << "the third estate counts the second's holder";
}

namespace {
std::string Hex(double iValue) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, iValue, std::chars_format::hex).ptr;
  return std::string(text, end);
}

std::string RentsText(const TORUHoldingObject::TRents& iRents) {
  return Hex(iRents.Contracted) + " " + Hex(iRents.Initial.ToDouble()) + " " + Hex(iRents.LastReceived) +
         " " + Hex(iRents.LastPassing) + " " + Hex(iRents.ExitERV);
}

// A holding's rents from its units' own figures: the contracted and last
// rents summed estate by estate, the initial rent and the exit rental value
// unit by unit in the tree's order; ground rents taken off, and no last
// rents within an estate sold before the end.
TORUHoldingObject::TRents RentsFromUnits(TORUHoldingObject& iHolding) {
  TORUGlobalValuationSettings* global = iHolding.GlobalValuationSettings();
  auto sold = [global](TORUHoldingObject& iOf) {
    auto* estate = dynamic_cast<TORUEstate*>(&iOf);
    return estate && estate->SellPropertyEarly && global && global->EndDate() > estate->SaleDate();
  };
  TORUHoldingObject::TRents total;
  auto add = [&](TORUObject* iChild, TORUHoldingObject::TRents& ioSums, bool iSold) {
    auto* c = dynamic_cast<TORUCashFlowObject*>(iChild);
    if (!c) return;
    const double sign = ORUIsGroundRent(c) ? -1 : 1;
    if (!ORUIsCost(c) && !ORUIsLoan(c)) ioSums.Contracted += sign * c->GetInitYieldForContracted();
    if (!iSold) {
      ioSums.LastReceived += sign * c->GetLastRentReceived();
      ioSums.LastPassing += sign * c->GetLastPassingRent();
    }
    if (auto* t = dynamic_cast<TORUTenancy*>(c)) {
      const Currency rent(ORUIsGroundRent(t) ? t->GetInitYieldForInitialRent()
                                             : t->GetInitialRentForDate(global->ValuationDate()));
      total.Initial += ORUIsGroundRent(t) ? -rent : rent;
      total.ExitERV += t->GetRevYieldExitERV();
    }
  };
  const bool holdingSold = sold(iHolding);
  for (int i = 0; i < iHolding.NumberOfChildren(); ++i) {
    auto* estate = dynamic_cast<TORUHoldingObject*>(iHolding.Child(i));
    if (!estate) {
      add(iHolding.Child(i), total, holdingSold);
      continue;
    }
    const bool out = holdingSold || sold(*estate);
    TORUHoldingObject::TRents sums;
    for (int u = 0; u < estate->NumberOfChildren(); ++u) add(estate->Child(u), sums, out);
    total.Contracted += sums.Contracted;
    total.LastReceived += sums.LastReceived;
    total.LastPassing += sums.LastPassing;
  }
  return total;
}

// An IRR run's rents in the records of the portfolio and of each estate;
// each holding's rents after the run against its units' own figures.
std::vector<std::string> IRRRecordsRents(TORUPortfolio& ioPortfolio, TORUCashflow&) {
  ioPortfolio.ResetIRR();
  ioPortfolio.PurchaseEqYield = 0.07;
  ioPortfolio.SaleEqYield = 0.0675;
  const TORUIRRScenario* scenario = ioPortfolio.CompleteIRRValues();
  std::vector<std::string> rents;
  const TORUCFDataRecord* main = scenario ? scenario->MainCFDataRecord() : nullptr;
  if (!main) {
    ADD_FAILURE() << "an IRR run with records";
    return rents;
  }
  for (int i = -1; i < main->NumberOfChildren(); ++i) {
    const TORUCFDataRecord* record = i < 0 ? main : main->Child(i);
    auto* holding = dynamic_cast<TORUHoldingObject*>(record->ORUObject());
    if (!holding) continue;
    TORUHoldingObject::TRents figures;
    figures.Contracted = record->InitContractedRent;
    figures.Initial = Currency(record->InitInitialRent);
    figures.LastReceived = record->ExitLastRentRecieved;
    figures.LastPassing = record->ExitLastPassingRent;
    figures.ExitERV = record->RevYieldRent;
    rents.push_back(holding->DisplayName() + ": " + RentsText(figures));
    EXPECT_EQ(Hex(record->ExitERVAtValuationEndDate), Hex(record->RevYieldRent)) << rents.back();
    EXPECT_EQ(RentsText(holding->GetRents()), RentsText(RentsFromUnits(*holding))) << holding->DisplayName();
    // An estate's record reads them from the portfolio's walk, as its own
    // walk reads them (a record whose rows stop at an early sale has none).
    const auto* estate = dynamic_cast<const TORUEstate*>(holding);
    if (!estate || !estate->SellPropertyEarly) {
      EXPECT_EQ(RentsText(figures), RentsText(holding->GetRents())) << holding->DisplayName();
    }
  }
  std::vector<TORUHoldingObject::THoldingRents> within;
  EXPECT_EQ(RentsText(ioPortfolio.GetRents(TORUHoldingObject::rentAll, &within)),
            RentsText(ioPortfolio.GetRents()));
  EXPECT_EQ(within.size(), static_cast<size_t>(ioPortfolio.NumberOfChildren()));
  for (const auto& [holding, figures] : within)
    EXPECT_EQ(RentsText(figures), RentsText(const_cast<TORUHoldingObject*>(holding)->GetRents()))
        << holding->DisplayName();
  return rents;
}

// A let unit's rent reviewed every three years, a unit moved from the first
// estate to the third, a let unit of the fourth vacant, and the second sold
// four years in.
void ReviewMoveVacateAndSell(TORUPortfolio& ioPortfolio) {
  TORUEstate* estates[4];
  for (int i = 0; i < 4; ++i) estates[i] = dynamic_cast<TORUEstate*>(ioPortfolio.Child(i));
  for (TORUEstate* estate : estates) ASSERT_NE(estate, nullptr);
  auto letUnit = [](TORUEstate& iEstate) -> TORUTenancy* {
    for (int u = 0; u < iEstate.GetNumberOfTenancies(); ++u)
      if (!iEstate.GetTenancy(u)->CurrentlyVacant()) return iEstate.GetTenancy(u);
    return nullptr;
  };
  TORUTenancy* reviewed = letUnit(*estates[1]);
  TORUTenancy* vacated = letUnit(*estates[3]);
  ASSERT_NE(reviewed, nullptr);
  ASSERT_NE(vacated, nullptr);
  reviewed->SetReviewPatternInYears(3);
  estates[0]->SortOutParents(estates[0]->Child(0), estates[2]->Child(0));
  vacated->TenantRef = "Vacant";
  vacated->SetCurrentlyVacant(true);
  estates[1]->SellPropertyEarly = true;
  estates[1]->SetSaleDate(IncYear(GeneratedValuationDate(), 4));
}
}  // namespace

// The rents an IRR run's portfolio and estate records read (initial yields'
// rents, last rents received and passing, exit rental value), from one walk
// of the units, are the units' own figures summed as each getter sums them,
// ground rents taken off; after a rent review, a unit moved between estates,
// a unit made vacant and an estate sold early, a second run's equal a fresh
// file's changed alike.
TEST(GeneratedPortfolioExitValues, HoldingsRecordsRentsAreTheirUnitsFigures) {
  Fixed fixed;
  const auto rents = RunChangedAndFresh(240, 10, IRRRecordsRents, ReviewMoveVacateAndSell);
  EXPECT_EQ(rents.Again, rents.Fresh);
  ASSERT_EQ(rents.Again.size(), rents.First.size());
  for (size_t i : {0, 1, 2, 3, 4}) EXPECT_NE(rents.Again.at(i), rents.First.at(i)) << "the change moves them";
}

TEST(GeneratedPortfolioExitValues, CopiedTraditionalTreesValueAndReadAsTheirOriginals) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(120);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  portfolio->BeginValuation();
  cf.DoDCFFromObjectsYields(portfolio);

  int slices = 0, costs = 0;
  for (int e = 0; e < portfolio->NumberOfChildren(); ++e) {
    auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(e));
    for (int u = 0; estate && u < estate->NumberOfChildren(); ++u) {
      auto* tenancy = dynamic_cast<TORUTenancy*>(estate->Child(u));
      if (!tenancy || !tenancy->IncludeInValuation()) continue;
      const std::string name = tenancy->DisplayName();
      std::unique_ptr<TORUTraditionalValueForTenancy> node =
          BuildTraditionalValueForTenancyFromDate(*tenancy, &cf, false, GeneratedValuationDate(), 407966);
      // A label is the slice's text as it was added.
      std::vector<std::string> texts;
      for (int i = 0; i < node->NumberOfSlices(); ++i) {
        texts.push_back(node->GetSlice(i)->DescriptiveText());
        EXPECT_EQ(node->SliceLabel(i), texts.back()) << name << ", slice " << i;
      }
      slices += node->NumberOfSlices();
      costs += node->NumberOfChildren();

      std::unique_ptr<TORUTraditionalValueBase> copy = node->Clone();
      auto* copied = dynamic_cast<TORUTraditionalValueForTenancy*>(copy.get());
      ASSERT_NE(copied, nullptr) << name;
      ASSERT_EQ(copied->NumberOfSlices(), node->NumberOfSlices()) << name;
      ASSERT_EQ(copied->NumberOfAdjustments(), node->NumberOfAdjustments()) << name;
      ASSERT_EQ(copied->NumberOfChildren(), node->NumberOfChildren()) << name;
      EXPECT_EQ(copied->ORUObject(), tenancy) << name;
      for (double rate : {0.06, 0.11}) {
        node->SetRate(rate);
        copy->SetRate(rate);
        EXPECT_EQ(copy->GetTotalValue(), node->GetTotalValue()) << name << " at " << rate;
        EXPECT_EQ(copy->GetTotalValueOfCapitalExpenditures(), node->GetTotalValueOfCapitalExpenditures())
            << name << " at " << rate;
        for (int i = 0; i < node->NumberOfAdjustments(); ++i)
          EXPECT_EQ(copied->GetAdjustment(i)->GetAdjustment(), node->GetAdjustment(i)->GetAdjustment())
              << name << ", adjustment " << i;
      }
      node->SetForTrueEquivalentYieldCalc();
      copy->SetForTrueEquivalentYieldCalc();
      EXPECT_EQ(copy->GetTotalValue(), node->GetTotalValue()) << name << ", true equivalent";

      // The copy is its own: a new rate on it leaves the original as it was.
      const double original = node->GetTotalValue();
      copy->SetRate(0.2);
      copy->GetTotalValue();
      EXPECT_EQ(node->GetTotalValue(), original) << name;
      for (int i = 0; i < node->NumberOfSlices(); ++i) {
        EXPECT_EQ(node->SliceLabel(i), texts[static_cast<size_t>(i)])
            << name << ", slice " << i << " after new rates";
        EXPECT_EQ(copied->SliceLabel(i), texts[static_cast<size_t>(i)]) << name << ", copied slice " << i;
      }
    }
  }
  EXPECT_GT(slices, 100);
  EXPECT_GT(costs, 0) << "capital-expenditure costs of units";
  portfolio->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// A tree is on the true-equivalent basis (the switch changes nothing in it)
// only while each slice, adjustment and cost payment is quarterly in advance.
TEST(GeneratedPortfolioExitValues, ATreeIsOnTheTrueEquivalentBasisWhileEveryPartIsQuarterlyInAdvance) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(40);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  portfolio->BeginValuation();
  cf.DoDCFFromObjectsYields(portfolio);
  const struct {
    const char* Name;
    TValuationPeriod Basis;
    TValuationAdvanceOrArrears Timing;
  } cases[] = {{"yearly in advance", vpTWELVEMONTHLY, valInAdvance},
               {"quarterly in arrears", vpTHREEMONTHLY, valInArrears},
               {"monthly in advance", vpMONTHLY, valInAdvance}};
  const char* parts[] = {"a slice", "an adjustment", "a cost's payments"};
  int moved[3] = {};
  for (int e = 0; e < portfolio->NumberOfChildren(); ++e) {
    auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(e));
    for (int u = 0; estate && u < estate->NumberOfChildren(); ++u) {
      auto* tenancy = dynamic_cast<TORUTenancy*>(estate->Child(u));
      if (!tenancy || !tenancy->IncludeInValuation()) continue;
      for (int part = 0; part < 3; ++part)
        for (const auto& c : cases) {
          const std::string name = tenancy->DisplayName() + ", " + parts[part] + " " + c.Name;
          std::unique_ptr<TORUTraditionalValueForTenancy> node =
              BuildTraditionalValueForTenancyFromDate(*tenancy, &cf, false, GeneratedValuationDate(), 407966);
          ASSERT_TRUE(node->OnTrueEquivalentBasis()) << name << ": as built, quarterly in advance";
          auto* cost = dynamic_cast<TORUTraditionalValueForCost*>(node->Child(0));
          if (part == 0 && node->NumberOfSlices() > 0) {
            node->SetBasisAndAdvanceArrears(c.Basis, c.Timing);
          } else if (part == 1) {
            TORUTraditionalRevenueAdjustment* adjustment = node->AddNewAdjustment();
            adjustment->CashflowPeriods = c.Basis;
            adjustment->InAdvanceOrArrears = c.Timing;
          } else if (part == 2 && cost && cost->Payments().Count() > 0) {
            cost->SetBasisAndAdvanceArrears(c.Basis, c.Timing);
          } else {
            continue;
          }
          ++moved[part];
          EXPECT_FALSE(node->OnTrueEquivalentBasis()) << name;
          node->SetForTrueEquivalentYieldCalc();
          EXPECT_TRUE(node->OnTrueEquivalentBasis()) << name << ", switched";
        }
    }
  }
  for (int part = 0; part < 3; ++part) EXPECT_GT(moved[part], 0) << parts[part];
  portfolio->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}
