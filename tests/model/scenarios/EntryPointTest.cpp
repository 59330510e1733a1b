/*
 * Values small portfolios of standard units through the holdings' entry points and checks what
 * each run leaves behind. A run starts from the stored yields, a given value or a given initial
 * yield, and its results are read from the Last and UserEntered fields of the valued object, from
 * the scenario's record tree and from the scenario manager's counts. The UserEntered fields are
 * input as well, because a refresh repeats the run they describe. An initial-yield run needs the
 * rent that PrepareForValuation sets up, so the tests prepare first. Failing and refused runs are
 * checked for what they must leave alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/engine/ORUCashflow.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUScenarioManager.h"
#include "model/scenarios/ORUTradScenario.h"
#include "platform/Exceptions.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

struct PinnedCase {
  const char* name;  // the regression suite's pinned DCF value of the standard portfolio
  TValuationPeriod basis;
  TValuationAdvanceOrArrears timing;
  // A whole number, so results are rounded before they are compared. The figures agree with 10,000
  // a year for ever at 10%: 10,000 / 0.1 = 100,000 in arrears, and one payment more, 110,000, in
  // advance. Quarterly, the rate is 1.1^0.25 - 1 = 2.41137%, so 2,500 / 0.0241137 gives about
  // 103,676, and 2,500 more in advance gives 106,176.
  double expected;
};

const PinnedCase kPinned[] = {
    {"12-monthly in arrears", vpTWELVEMONTHLY, valInArrears, 100000},
    {"12-monthly in advance", vpTWELVEMONTHLY, valInAdvance, 110000},
    {"3-monthly in arrears", vpTHREEMONTHLY, valInArrears, 103676},
    {"3-monthly in advance", vpTHREEMONTHLY, valInAdvance, 106176},
};

// The portfolio holds one estate with one unit, so valuing at each of the three levels must give
// the same figure. Every level gets a new fixture, because a run writes to the objects below the
// one valued.
TEST(EntryPoints, TheStandardPortfolioValuedFromItsOwnYieldsStoresThePinnedFigures) {
  for (const PinnedCase& c : kPinned) {
    for (int level = 0; level < 3; ++level) {
      StandardPortfolio f(c.basis, c.timing);
      // The casts give the branches one common pointer type, which the conditional operator needs
      // for three different classes.
      TORUCashFlowObject* valued = level == 0   ? static_cast<TORUCashFlowObject*>(f.portfolio)
                                   : level == 1 ? static_cast<TORUCashFlowObject*>(f.estate)
                                                : static_cast<TORUCashFlowObject*>(f.tenancy);
      const std::string what = std::string(c.name) + " on " +
                               (level == 0   ? "portfolio"
                                : level == 1 ? "estate"
                                             : "tenancy");
      TORUScenario* s = valued->GetDCFScenarioFromObjectsYields();
      ASSERT_NE(s, nullptr) << what;
      EXPECT_EQ(std::nearbyint(valued->LastDCFValue), c.expected)
          << what << ": found " << valued->LastDCFValue;
      EXPECT_EQ(valued->UserEnteredDCFValue, valued->LastDCFValue) << what;
      EXPECT_EQ(valued->ValuationType(), vtDCF) << what;
      EXPECT_EQ(valued->UserEnteredDCFCalculationType, dcfValueFromYield) << what;
      EXPECT_EQ(f.tenancy->LastDCFScenario(), s) << what << ": the subtree points at the scenario";
      ASSERT_NE(s->MainCFDataRecord(), nullptr) << what;
      EXPECT_EQ(s->MainCFDataRecord()->ORUObject(), valued) << what;
      TORUCFDataRecord* unit = s->GetCFDataRecordForObject(f.tenancy);
      ASSERT_NE(unit, nullptr) << what;
      EXPECT_EQ(std::nearbyint(unit->DCFValueWithoutPurchaseCosts()), c.expected) << what;
      // 120 months make 40 quarterly or 10 yearly periods, and the exit adds one: 41 or 11.
      EXPECT_EQ(unit->NumberOfCFPeriods(), c.basis == vpTHREEMONTHLY ? 41 : 11)
          << what << ": the grid plus the exit";
    }
  }
}

// Records must be nested as the objects are, with the units in the order they were added, since
// the tenancies are looked up here by position.
TEST(EntryPoints, ARecordTreeMirrorsThePortfolio) {
  StandardPortfolio f;
  TORUTenancy* second = StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  TORUScenario* s = f.portfolio->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(s, nullptr);
  TORUHoldingObjectCFDataRecord* main = s->MainHoldingCFRecord();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->NumberOfEstates(), 1);
  TORUEstateCFDataRecord* estate = main->Estate(0);
  EXPECT_EQ(estate->Parent(), main);
  ASSERT_EQ(estate->NumberOfTenancies(), 2);
  EXPECT_EQ(estate->Tenancy(0)->ORUObject(), f.tenancy);
  EXPECT_EQ(estate->Tenancy(1)->ORUObject(), second);
  EXPECT_EQ(std::nearbyint(f.portfolio->LastDCFValue), 200000) << "two standard units";
  EXPECT_NEAR(f.portfolio->LastInitYieldValue, 0.1, 1e-6);
  EXPECT_NEAR(f.portfolio->LastEqYieldValue, 0.1, 1e-5);
  EXPECT_EQ(s->GetScenarioWithNoCapEx(), nullptr) << "no capital expenditure, no companion";
}

// A pass over many objects finds each one's record of a run as the run's own
// lookup does, in two runs at once.
TEST(EntryPoints, ARunsRecordsAreFoundByObjectAsTheRunFindsThem) {
  StandardPortfolio f;
  StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  TORUEstate* other = f.portfolio->AddEstate();
  StandardPortfolio::AddStandardTenancy(*other, "Unit 3");
  TORUScenario* portfolioRun = f.portfolio->GetDCFScenarioFromObjectsYields();
  // The second run values another estate by the other method, so the two runs cover different
  // objects. One TORUScenarioRecords serves both and must not answer for one run with a record of
  // the other.
  TORUScenario* estateRun = other->GetTradScenarioFromObjectsYields();
  ASSERT_NE(portfolioRun, nullptr);
  ASSERT_NE(estateRun, nullptr);
  TORUScenarioRecords records;
  for (TORUScenario* run : {portfolioRun, estateRun}) {
    // Null and the manager are put in first, so the two lookups must agree on these as well as on
    // the objects of the tree.
    std::vector<const TORUObject*> objects{nullptr, f.manager.get()};
    // Walks the tree with a stack of its own. The loop has no step expression, because taking an
    // object off the stack and adding its children is what moves it on.
    for (std::vector<const TORUObject*> open{f.portfolio}; !open.empty();) {
      const TORUObject* object = open.back();
      open.pop_back();
      objects.push_back(object);
      for (int i = 0; i < object->NumberOfChildren(); ++i) open.push_back(object->Child(i));
    }
    int found = 0;
    for (const TORUObject* object : objects) {
      EXPECT_EQ(records.Find(*run, object), run->GetCFDataRecordForObject(object));
      found += run->GetCFDataRecordForObject(object) != nullptr;
    }
    // Without a minimum, two lookups that both returned null would pass. The portfolio run covers
    // one portfolio, two estates and three units, 6 in all; the estate run covers one estate and
    // one unit. Other objects may have records too, hence "at least".
    EXPECT_GE(found, run == portfolioRun ? 6 : 2) << "the holdings and units have records";
  }
}

TEST(EntryPoints, FromAValueTheTenancyStoresExactlyThatValue) {
  StandardPortfolio f;
  // The odd 0.37 tells the value given from one worked back out of the solved yield, which would
  // be close but need not be equal.
  const double v = 100000.37;
  TORUScenario* s = f.tenancy->GetDCFScenarioFromDCFValue(v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.tenancy->LastDCFValue, v);
  EXPECT_EQ(f.tenancy->UserEnteredDCFValue, v);
  EXPECT_EQ(f.tenancy->UserEnteredDCFCalculationType, dcfYieldFromValue);
  EXPECT_NEAR(f.tenancy->LastEqYieldValue, 0.1, 1e-5) << "the standard unit is worth 100,000 at 10%";
}

TEST(EntryPoints, FromAValueTheEstateSolvesOnTheValueGrossedUpAndStoresTheValueGiven) {
  StandardPortfolio f;
  // With purchase costs of 6.8% the solver's target is 100,000 * 1.068 = 106,800, while the estate
  // must still store the 100,000 it was given.
  StandardPortfolio::SetCosts(*f.estate, 0.068, 0, sdtNone);
  const double v = 100000;
  TORUScenario* s = f.estate->GetDCFScenarioFromDCFValue(v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.estate->LastDCFValue, v);
  EXPECT_EQ(f.estate->UserEnteredDCFValue, v);
  EXPECT_EQ(f.manager->Cashflow()->DCFValue, 106800) << "the solver works on the value before purchase costs";
  // The tolerance is 106,800 * 1e-5, about 1.07. The target above is compared exactly because it
  // is an input to the solver, whereas this is its result.
  EXPECT_NEAR(s->MainCFDataRecord()->DCFValueWithoutPurchaseCosts(), 106800, 106800 * 1e-5)
      << "within the solver's 0.001%";
  EXPECT_LT(f.estate->LastEqYieldValue, 0.1) << "a dearer price yields less";
}

TEST(EntryPoints, FromAnInitialYieldTheYieldGivenIsStored) {
  for (int level = 0; level < 2; ++level) {
    StandardPortfolio f;
    TORUCashFlowObject* valued = level == 0 ? static_cast<TORUCashFlowObject*>(f.tenancy) : f.estate;
    valued->PrepareForValuation();  // as the screens do before they ask for the initial-yield rent
    TORUScenario* s = valued->GetDCFScenarioFromInitYield(0.08);
    ASSERT_NE(s, nullptr) << level;
    EXPECT_EQ(valued->LastInitYieldValue, 0.08) << level;
    EXPECT_EQ(valued->UserEnteredDCFInitYield, 0.08) << level;
    EXPECT_NEAR(valued->LastDCFValue, 125000, 125000 * 1e-5)
        << level << ": 10,000 a year at 8%, within the solver's 0.001%";
    EXPECT_EQ(valued->UserEnteredDCFCalculationType, dcfValueFromInitYield) << level;
  }
}

// With no rent there is nothing to capitalise, so the entry point has to refuse before it writes
// the valuation type or makes a scenario. A yield of zero on a let unit behaves differently: it
// raises after the type is written.
TEST(EntryPoints, AZeroInitialYieldRentReturnsNullAndChangesNothing) {
  StandardPortfolio f;
  f.tenancy->SetCurrentRentPA(Currency(0.0));
  // The events are cleared as well as the rent, and both before the preparation, so that no rent
  // is left for it to find.
  f.tenancy->EventList()->ClearAllEvents();
  f.estate->PrepareForValuation();
  ASSERT_EQ(f.estate->GetInitYieldRent(), 0);
  // The traditional type and the 5 are markers: a DCF run that got as far as writing would replace
  // them.
  f.estate->SetValuationType(vtTrad);
  f.estate->LastDCFValue = 5;
  EXPECT_EQ(f.estate->GetDCFScenarioFromInitYield(0.08), nullptr);
  EXPECT_EQ(f.estate->ValuationType(), vtTrad);
  EXPECT_EQ(f.estate->LastDCFValue, 5);
  EXPECT_EQ(f.estate->LastDCFScenario(), nullptr);
  EXPECT_EQ(f.manager->ScenarioManager()->NumberOfDCFScenarios(), 0);
}

TEST(EntryPoints, FromAValueWithoutTheChildrenLeavesTheirScenarioAlone) {
  StandardPortfolio f;
  // The unit gets a scenario of its own first, so there is something that the estate's run could
  // wrongly replace.
  TORUScenario* first = f.tenancy->GetDCFScenarioFromObjectsYields();
  TORUScenario* own = f.estate->GetDCFScenarioFromDCFValue(100000, false, 100000);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, first);
  EXPECT_EQ(f.estate->LastDCFScenario(), own);
  EXPECT_EQ(f.tenancy->LastDCFScenario(), first);
}

TEST(EntryPoints, AValuationAtNilStoresZerosAndKeepsTheNoCapExFigures) {
  StandardPortfolio f;
  f.estate->SetValuationIsZero(true);
  // The two fields are set to tell two rules apart: a valuation at nil leaves the figure without
  // capital expenditure at 7 but overwrites the entered initial yield of 0.05 with 0.
  f.estate->LastDCFValueNoCapEx = 7;
  f.estate->UserEnteredDCFInitYield = 0.05;
  TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(s, nullptr);
  for (double figure :
       {f.estate->LastDCFValue, f.estate->LastEqYieldValue, f.estate->LastInitYieldValue,
        f.estate->LastRevYieldValue, f.estate->UserEnteredDCFValue, f.estate->UserEnteredDCFInitYield})
    EXPECT_EQ(figure, 0);
  EXPECT_EQ(f.estate->LastDCFValueNoCapEx, 7);
  EXPECT_EQ(f.estate->UserEnteredDCFCalculationType, dcfValueFromYield);
  EXPECT_EQ(f.estate->LastDCFScenario(), s);
  TORUScenario* fromValue = f.estate->GetDCFScenarioFromDCFValue(90000);
  ASSERT_NE(fromValue, nullptr);
  EXPECT_EQ(f.estate->LastDCFValue, 0) << "a holding valued at nil keeps 0, not the value given";
}

// An object keeps one DCF scenario whichever entry point is used, so a pointer from an earlier run
// shows the figures of the latest one. The traditional scenario is separate and is counted in its
// own list.
TEST(EntryPoints, ThePersonalScenarioIsReusedAndTheManagerListGrowsOnce) {
  StandardPortfolio f;
  TORUScenarioManager& m = *f.manager->ScenarioManager();
  TORUScenario* first = f.estate->GetDCFScenarioFromObjectsYields();
  TORUScenario* again = f.estate->GetDCFScenarioFromInitYield(0.09);
  EXPECT_EQ(first, again);
  EXPECT_EQ(m.NumberOfDCFScenarios(), 1);
  TORUTradScenario* trad = f.estate->GetTradScenarioFromObjectsYields();
  TORUTradScenario* tradAgain = f.estate->GetTradScenarioFromObjectsYields();
  EXPECT_EQ(trad, tradAgain);
  EXPECT_EQ(m.NumberOfTradScenarios(), 1);
  EXPECT_EQ(m.NumberOfDCFScenarios(), 1);
}

TEST(EntryPoints, RefreshRepeatsTheRunTheUserAskedFor) {
  StandardPortfolio f;
  f.tenancy->PrepareForValuation();
  f.tenancy->GetDCFScenarioFromInitYield(0.065);
  // This run makes the yields the last basis used, so the refresh below can reach 0.08 only
  // through the fields set by hand, and not by repeating the latest run or the earlier 0.065.
  f.tenancy->GetDCFScenarioFromObjectsYields();
  f.tenancy->UserEnteredDCFCalculationType = dcfValueFromInitYield;
  f.tenancy->UserEnteredDCFInitYield = 0.08;
  ASSERT_NE(f.tenancy->RefreshDCFScenario(), nullptr);
  EXPECT_EQ(f.tenancy->LastInitYieldValue, 0.08);
  EXPECT_NEAR(f.tenancy->LastDCFValue, 125000, 125000 * 1e-5);
  // Switching the calculation type alone changes which entered field the refresh reads: now the
  // value is the input and the yield the result.
  f.tenancy->UserEnteredDCFCalculationType = dcfYieldFromValue;
  f.tenancy->UserEnteredDCFValue = 100000;
  ASSERT_NE(f.tenancy->RefreshDCFScenario(), nullptr);
  EXPECT_EQ(f.tenancy->LastDCFValue, 100000);
  EXPECT_NEAR(f.tenancy->LastEqYieldValue, 0.1, 1e-5);
}

TEST(EntryPoints, RefreshTradRepeatsTheInitialYieldRunWithTheStoredYield) {
  StandardPortfolio f;
  f.tenancy->PrepareForValuation();
  TORUTradScenario* s = f.tenancy->GetTradScenarioFromInitYield(0.065);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.tenancy->UserEnteredTradInitYield, 0.065);
  // The traditional run notes its kind with the same enumeration as the DCF run, but in a field of
  // its own.
  EXPECT_EQ(f.tenancy->UserEnteredTradCalculationType, dcfValueFromInitYield);
  const double value = f.tenancy->LastTradValue;
  // Both results are wiped so that the refresh has to write them again; otherwise the figures of
  // the first run would satisfy the checks.
  f.tenancy->LastTradValue = 0;
  f.tenancy->LastTradInitYieldValue = 0;
  ASSERT_EQ(f.tenancy->RefreshTradScenario(), s);
  EXPECT_EQ(f.tenancy->LastTradInitYieldValue, 0.065);
  EXPECT_EQ(f.tenancy->LastTradValue, value);
  f.tenancy->UserEnteredTradInitYield = 0.08;  // typed into the screen in between
  f.tenancy->RefreshTradScenario();
  EXPECT_EQ(f.tenancy->LastTradInitYieldValue, 0.08);
}

// Counts the ends of valuation it sees.
class TCountingEstate : public TORUEstate {
 public:
  using TORUEstate::TORUEstate;
  void EndValuation() override {
    // Counted before the inherited call, so an end that itself raises is still counted.
    ++Ends;
    TORUEstate::EndValuation();
  }
  int Ends = 0;
};

TEST(EntryPoints, TheValuationEndsWhenTheSolverRaises) {
  StandardPortfolio f;
  auto* estate = new TCountingEstate(f.portfolio);
  f.portfolio->AddChildNotUsingShortName(estate, -1);
  StandardPortfolio::AddStandardTenancy(*estate, "Unit A");
  estate->LastDCFValue = 3;
  // The preparation gives the estate a rent. Without one, the entry point would return null and
  // not reach the division by the zero yield.
  estate->PrepareForValuation();
  EXPECT_THROW(estate->GetDCFScenarioFromInitYield(0), EZeroDivide);
  // Exactly one end is expected: none would leave the valuation open after the exception, and two
  // would close it twice.
  EXPECT_EQ(estate->Ends, 1);
  EXPECT_EQ(estate->LastDCFValue, 3) << "the last values are the previous run's";
  EXPECT_EQ(estate->LastDCFScenario(), nullptr);
  EXPECT_EQ(estate->ValuationType(), vtDCF) << "the type was already written";
}

TEST(EntryPoints, ARaisingRunLeavesNoCopiesOfPerUnitCostsOnTheUnits) {
  StandardPortfolio f;
  auto* cost = dynamic_cast<TORUAdvancedCost*>(f.estate->AddAdvancedCost());
  ASSERT_NE(cost, nullptr);
  // A cost applied per unit is put on the units as copies while a run lasts. The run is made to
  // raise so that their removal is tested on the way out through an exception; a copy left behind
  // would be a child of the unit.
  cost->SetAppliedPerUnit(true);
  f.estate->PrepareForValuation();
  EXPECT_THROW(f.estate->GetDCFScenarioFromInitYield(0), EZeroDivide);
  EXPECT_EQ(f.tenancy->NumberOfChildren(), 0);
}

TEST(EntryPoints, AReportProjectionLeavesTheLastValuesAlone) {
  StandardPortfolio f;
  TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
  const double value = f.estate->LastDCFValue;
  TORUCFDataRecord* report = f.estate->GetCFDataRecordForReport(vpTWELVEMONTHLY, vtDCF);
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->CashflowPeriodsDifferFromValuation);
  EXPECT_EQ(report->ORUObject(), f.estate);
  EXPECT_EQ(f.estate->LastDCFValue, value);
  EXPECT_EQ(f.estate->LastDCFScenario(), s);
  // The report's projection must not join the manager's list, so the count stays at the one
  // scenario of the valuation.
  EXPECT_EQ(f.manager->ScenarioManager()->NumberOfDCFScenarios(), 1);
}

TEST(EntryPoints, FillLastValuesReadsTheLastValuedObjectsScenario) {
  StandardPortfolio f;
  f.estate->GetDCFScenarioFromObjectsYields();
  // The unit has not been valued itself. Once the estate is named as the last valued object,
  // BeginValuation lets the unit take its figures from the estate's scenario.
  f.manager->SetLastValuedObject(f.estate);
  f.tenancy->BeginValuation();
  EXPECT_EQ(std::nearbyint(f.tenancy->LastValueWithoutPurchaseCosts()), 100000);
  // This fixture sets no purchase costs, so the values with and without them are both 100,000.
  EXPECT_EQ(std::nearbyint(f.tenancy->LastValueWithPurchaseCosts()), 100000);
  f.tenancy->EndValuation();
}

TEST(EntryPoints, ClosingTheFileFreesEveryScenarioMade) {
  // Run under the leak checker: every scenario and record is freed with the manager.
  StandardPortfolio f;
  f.estate->GetDCFScenarioFromObjectsYields();
  f.tenancy->GetDCFScenarioFromObjectsYields();
  f.portfolio->GetTradScenarioFromObjectsYields();
  f.estate->RemoveReferenceToChild(
      0, false);  // the tenancy leaves the tree but its scenario stays with the manager
  // Once removed from the tree, the unit is no longer freed with it, so the test takes ownership.
  std::unique_ptr<TORUTenancy> gone(f.tenancy);
  // The estate and the unit account for two; the portfolio's run was traditional and is counted in
  // the other list.
  EXPECT_EQ(f.manager->ScenarioManager()->NumberOfDCFScenarios(), 2);
  // The manager is closed while the detached unit still exists, so the scenario made for the unit
  // is freed before the unit is.
  f.manager.reset();
}

}  // namespace
