// A valuation run: the holding's entry points are the runner's figures, and
// a run at a hold period of its own gives the figures of the file set to
// that hold period while the file's settings stay exactly as they were.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/runs/ORUValuationRun.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUClassInfo.h"
#include "platform/Exceptions.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

// Every published property of the object, by name.
std::vector<std::pair<std::string, TORUPropValue>> Published(const TORUSaveableObject& AObject) {
  // The pairs come in the order of the class info, so two lists taken from the same object line up
  // and can be compared whole with ==.
  std::vector<std::pair<std::string, TORUPropValue>> all;
  for (const TORUPropInfo& prop : AObject.ClassInfo().Properties())
    all.emplace_back(prop.Name, prop.Get(AObject));
  return all;
}

// A traditional and a DCF run from the objects' yields: the value, and the
// number of periods of the unit's record (which follows the hold period).
struct Figures {
  // The defaults are what a failed run returns, so a caller checks Scenario before it relies on
  // the two numbers.
  double Value = 0;
  int UnitPeriods = 0;
  TORUScenario* Scenario = nullptr;
};

// The value is read from the file's estate and not from the run, so ARun must have been made for
// that same estate.
Figures RunOnce(StandardPortfolio& AFile, TValType AKind, TORUValuationRun& ARun) {
  Figures f;
  f.Scenario = AKind == vtDCF ? ARun.DCFFromObjectsYields() : ARun.TradFromObjectsYields();
  if (!f.Scenario) return f;
  f.Value = AKind == vtDCF ? AFile.estate->LastDCFValue : AFile.estate->LastTradValue;
  if (const TORUCFDataRecord* unit = f.Scenario->GetCFDataRecordForObject(AFile.tenancy))
    f.UnitPeriods = unit->NumberOfCFPeriods();
  return f;
}

}  // namespace

// The same valuation is done twice on two identical files, once through a run and once through the
// estate's own entry point. Exact equality of the doubles shows that both ways do the same
// arithmetic. Each kind starts with fresh files, so no figure is left over from the kind before.
TEST(ValuationRun, TheHoldingsEntryPointsAreTheRunnersFigures) {
  for (TValType kind : {vtDCF, vtTrad}) {
    const char* what = kind == vtDCF ? "DCF" : "traditional";
    StandardPortfolio byRunner(vpTHREEMONTHLY, valInAdvance);
    TORUValuationRun run(*byRunner.estate);
    const Figures ran = RunOnce(byRunner, kind, run);
    ASSERT_NE(ran.Scenario, nullptr) << what;
    ASSERT_TRUE(run.Result().has_value()) << what;
    const TORUValuationResult& result = *run.Result();
    EXPECT_EQ(result.Scenario, ran.Scenario) << what;
    EXPECT_EQ(result.Value, ran.Value) << what << ": the holding keeps the run's value";
    EXPECT_EQ(byRunner.estate->LastScenario(), ran.Scenario) << what;
    EXPECT_EQ(byRunner.tenancy->LastScenario(), ran.Scenario) << what << ": and so does its subtree";
    // No hold period was given to this run, so its end date has to be the file's.
    EXPECT_EQ(run.EndDate(), byRunner.Global().EndDate()) << what;

    StandardPortfolio byHolding(vpTHREEMONTHLY, valInAdvance);
    TORUScenario* s = kind == vtDCF ? byHolding.estate->GetDCFScenarioFromObjectsYields()
                                    : byHolding.estate->GetTradScenarioFromObjectsYields();
    ASSERT_NE(s, nullptr) << what;
    EXPECT_EQ(kind == vtDCF ? byHolding.estate->LastDCFValue : byHolding.estate->LastTradValue, ran.Value)
        << what << ": to the bit";
  }
}

TEST(ValuationRun, AtAHoldPeriodOfItsOwnTheFiguresOfThatHoldPeriodAndTheFileUntouched) {
  for (TValType kind : {vtDCF, vtTrad}) {
    // Both lengths differ from the file's own 120 months, so a run that ignored its hold period
    // would show up in the number of periods.
    for (int months : {24, 60}) {
      const std::string what =
          std::string(kind == vtDCF ? "DCF" : "traditional") + " at " + std::to_string(months) + " months";
      // The expected figures come from a second file whose own settings are changed to the hold
      // period, so no figure is written into the test.
      StandardPortfolio alone(vpTHREEMONTHLY, valInAdvance);
      alone.Global().SetHoldPeriod(months);
      TORUValuationRun aloneRun(*alone.estate);
      const Figures expected = RunOnce(alone, kind, aloneRun);
      ASSERT_NE(expected.Scenario, nullptr) << what;

      StandardPortfolio file(vpTHREEMONTHLY, valInAdvance);
      // The snapshot is taken before the run is even created, so a change made by SetHoldPeriod
      // would be noticed as well as one made by the valuation.
      const auto before = Published(file.Global());
      TORUValuationRun run(*file.estate);
      run.SetHoldPeriod(months);
      const Figures got = RunOnce(file, kind, run);
      ASSERT_NE(got.Scenario, nullptr) << what;
      EXPECT_EQ(got.Value, expected.Value) << what;
      EXPECT_EQ(got.UnitPeriods, expected.UnitPeriods) << what;
      EXPECT_EQ(run.EndDate(), alone.Global().EndDate()) << what;
      // The comparison is made inside the argument, so gtest receives a bool and a failure prints
      // that and not two lists of properties.
      EXPECT_EQ(Published(file.Global()) == before, true) << what << ": the file's settings are as they were";
      // This compares addresses and not contents. The run object still exists here, so the file's
      // settings must be back in place once the valuation is over and not when the run is
      // destroyed.
      EXPECT_EQ(file.manager->GlobalValuationSettings(),
                file.manager->ValuationSettingsManager()->GlobalValuationSettings())
          << what << ": after the run the file's objects read the file's settings again";

      // The file's own hold period (120 months) gives another projection.
      TORUValuationRun own(*file.estate);
      EXPECT_NE(RunOnce(file, kind, own).UnitPeriods, got.UnitPeriods) << what;
    }
  }
}

TEST(ValuationRun, RunSettingsStandAloneAndOnlyInsideAFile) {
  StandardPortfolio file(vpTWELVEMONTHLY, valInArrears);
  // The settings manager keeps handing out the file's own settings, while objects in the tree read
  // whichever are in force. The pointer is therefore a fixed point to compare with during and
  // after the run.
  TORUGlobalValuationSettings* own = file.manager->ValuationSettingsManager()->GlobalValuationSettings();
  {
    // The run's settings hold for the life of this object, and the closing brace ends them.
    TORUPortfolioManager::TRunSettings run(*file.manager, 24);
    EXPECT_EQ(file.tenancy->GlobalValuationSettings()->HoldPeriod(), 24)
        << "the file's objects read the run's";
    EXPECT_EQ(own->HoldPeriod(), 120) << "the file's own settings are left as they are";
    // The second object fails in its constructor, so its destructor does not run. The check after
    // it makes sure the attempt left the first run's 24 months in force, neither 36 nor the file's
    // 120.
    EXPECT_THROW(TORUPortfolioManager::TRunSettings(*file.manager, 36), Exception) << "runs do not nest";
    EXPECT_EQ(file.tenancy->GlobalValuationSettings()->HoldPeriod(), 24);
  }
  EXPECT_EQ(file.tenancy->GlobalValuationSettings(), own);

  // An estate without a parent can still be given a run; it is the request for a hold period that
  // raises, since there is no file to take settings from.
  TORUEstate loose(nullptr);
  TORUValuationRun outside(loose);
  EXPECT_THROW(outside.SetHoldPeriod(24), Exception) << "no file, no settings of a run";
}
