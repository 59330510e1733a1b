// A file written, read back and written again by the loader and the saver
// alone (no preparation in between, as the copier and the library do)
// values as the file first written.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

// Finds the estate by position, since a manager that was read back has no fixture pointers into
// it. A missing scenario or record gives NaN, which fails EXPECT_NEAR at any tolerance.
double Value(TORUPortfolioManager& iManager, TValType iType) {
  iManager.SetValuationType(iType);
  TORUEstate* estate = iManager.GetPortfolio(0)->GetEstate(0);
  if (iType == vtTrad) {
    TORUTradScenario* s = estate->GetTradScenarioFromObjectsYields();
    return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts()
                                      : std::nan("");
  }
  TORUScenario* s = estate->GetDCFScenarioFromObjectsYields();
  return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->DCFValueWithoutPurchaseCosts() : std::nan("");
}

std::unique_ptr<TORUPortfolioManager> Load(const TStringList& iLines) {
  // The caller owns the manager. If the loader returns an object of another class the cast gives
  // null, which the test asserts against before use.
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(iLines)));
}

struct ReopenCase {
  const char* name;
  const char* source;  // where the expected figure comes from
  TValType type;
  // Applied to the standard portfolio before its first valuation, so each case states just what
  // differs from it.
  std::function<void(StandardPortfolio&)> build;
  double expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter in place
// of its raw bytes.
void PrintTo(const ReopenCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class ReopenedFile : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ReopenedFile, ValuesAsItWasWritten) {
  const ReopenCase& c = GetParam();
  StandardPortfolio f;
  c.build(f);
  // Pins the figure before anything is saved, so a failure here lies in the valuation and a
  // failure at the end in the round trip.
  EXPECT_NEAR(Value(*f.manager, c.type), c.expected, 0.005) << c.source << ": the file as built";
  TStringList written;
  TORUObjectSaver::SaveObject(f.manager.get(), written);

  std::unique_ptr<TORUPortfolioManager> read = Load(written);
  ASSERT_NE(read, nullptr);
  TStringList again;
  // Saved straight after loading: valuing the file here first could fill in what the loader had
  // left out and so hide it.
  TORUObjectSaver::SaveObject(read.get(), again);

  std::unique_ptr<TORUPortfolioManager> reopened = Load(again);
  ASSERT_NE(reopened, nullptr);
  EXPECT_NEAR(Value(*reopened, c.type), c.expected, 0.005) << c.source << ": the file reopened";
}

// The regression suite's traditional unit: ERV 12,000, hardcore 10%, a 6-month void.
void RegressionUnit(StandardPortfolio& f) {
  f.tenancy->ERV()->SetAmount(Currency(12000.0));
  TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
  set.SetFrothRate(0.1);
  set.SetUseDualRates(false);
  set.SetTraditionalValuationMethod(tvmdHARDCORE);
  set.SetLettingVoidInMonths(6);
  set.SetRentFreePeriodOnReLet(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenedFile,
    ::testing::Values(
        ReopenCase{"OutOfSequenceNextReview",
                   "the regression unit (112,418) reviewed to 12,000 on 1 Jan 2007 instead of 1 Sep 2011: "
                   "the figure of the file as built",
                   vtTrad,
                   [](StandardPortfolio& f) {
                     RegressionUnit(f);
                     f.tenancy->SetNextReview(D(2007, 1, 1));
                   },
                   119374.59},
        ReopenCase{"TwelveMonthlyFromDateCost",
                   "OngoingCost of the regression suite: 1,000 a year from 3 Sep 2006 takes a tenth off",
                   vtDCF,
                   [](StandardPortfolio& f) {
                     auto* cost = dynamic_cast<TORUAdvancedCost*>(f.estate->AddAdvancedCost());
                     cost->SetCostStartDate(D(2006, 9, 3));
                     cost->SetCostPerPeriod(Currency(1000.0));
                     // No end date and continuous, so the cost runs as long as the rent: 1,000
                     // against 10,000 a year takes 10,000 off the 100,000.
                     cost->UseEndDate = false;
                     cost->SetContinuous(true);
                     cost->SetMonthsBetweenPayments(12);
                     cost->CostRate = 0.1;
                     // The cost was built in code and not by the loader, so this step is called by
                     // hand, after its fields are set.
                     cost->PostLoadingInitialisation();
                   },
                   90000},
        ReopenCase{"ThreeMonthlyLetCost",
                   "100 every 3 months while the unit is let, four a year: the figure of the file as built",
                   vtDCF,
                   [](StandardPortfolio& f) {
                     TORUAdvancedCost* cost = f.tenancy->AddLetUnitCost();
                     // Belongs to the tenancy, not the estate. Four payments of 100 are 400 a
                     // year, 4% of the 10,000 rent; the figure takes off 3,909.09, slightly under
                     // 4% of 100,000.
                     cost->InputAmount = 100;
                     cost->CostFormulaType = cftAmount;
                     cost->CostPaymentType = cptPerPeriod;
                     cost->SetLetCostPaymentInterval(lpi3Monthly);
                   },
                   96090.91}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
