// A break option the landlord does not take leaves the rent paid, the exit
// value and the costs on rent as they are without it.

#include <gtest/gtest.h>

#include <memory>

#include "model/costs/ORUAdvancedCost.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

struct TBreakCase {
  const char* Name;
  TDateTime LeaseStart;
  int LeaseYears;
  int ReviewYears;
  int BreakYears;  // after the lease start
  double Rent;
};

// One let unit (rental value 100,000) with a management cost of 3 % of its
// rent, valued on 25 March 2025 over ten years; breaks are not operated.
double DCFValue(const TBreakCase& iCase, bool iWithBreak) {
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
  global.SetValuationDate(kestro_test::GeneratedValuationDate());
  global.SetHoldPeriod(120);
  global.SetCashflowPeriods(vpTHREEMONTHLY);
  global.SetValuationInAdvanceOrArrears(valInAdvance);
  TORUTenancyValuationSettings* set =
      manager->ValuationSettingsManager()->TenancyValuationSettingsList()->AddNewTenValSet();
  set->SetDiscountRate(0.0725);
  set->SetExitCapRate(0.055);
  set->SetHardcoreRate(0.055);
  set->SetRenewLease(true);
  set->SetNewLeaseLength(15);
  set->SetNewReviewPeriods(5);
  set->SetOperateBreakClauses(false);
  set->Growth()->SetInitialRate(0.03);

  TORUEstate* estate = manager->AddPortfolio()->AddEstate();
  TORUTenancy* unit = estate->AddBlankTenancy();
  unit->EventList()->ClearAllEvents();
  unit->SetTenancyValuationSettingsID(set->ORUID());
  unit->ERV()->SetAmountUnweighted(Currency(100000));
  unit->ERV()->SetUseGrowth(true);
  unit->PaymentsMade = pmQuarterly;
  unit->RentInAdvanceOrArrears = pdInAdvance;
  unit->TenantName = "Tenant";
  unit->SetLeaseStart(iCase.LeaseStart);
  unit->SetLeaseLengthInYears(iCase.LeaseYears);
  unit->SetReviewPatternInYears(iCase.ReviewYears);
  unit->UpwardOnlyRentReviews = true;
  unit->SetCurrentRentPA(Currency(iCase.Rent));
  if (iWithBreak)
    unit->EventList()->BreakClauseList()->AddNewBreakClause(IncYear(iCase.LeaseStart, iCase.BreakYears),
                                                            true);
  auto* management = dynamic_cast<TORUAdvancedCost*>(estate->AddLetUnitCost());
  management->CostFormulaType = cftRentPerc;
  management->InputRentPercentage = 0.03;

  estate->GetDCFScenarioFromObjectsYields();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
  return estate->LastDCFValue;
}

class BreakNotTaken : public testing::TestWithParam<TBreakCase> {};

TEST_P(BreakNotTaken, ValuesTheUnitAsWithoutTheBreak) {
  kestro_test::TGeneratedWorld world;
  const TBreakCase& c = GetParam();
  EXPECT_NEAR(DCFValue(c, true), DCFValue(c, false), 0.005);
}

// The hold period runs from 25 March 2025 to 24 March 2035.
INSTANTIATE_TEST_SUITE_P(
    Breaks, BreakNotTaken,
    testing::Values(
        // In force from 25 December 2035: the exit value had no rent until the next review.
        TBreakCase{"AfterTheHoldPeriod", EncodeDate(2023, 12, 25), 25, 3, 12, 95000},
        // In force from 2032 to the 2037 review: the management cost had no exit value.
        TBreakCase{"InForceAtTheEndOfTheHold", EncodeDate(2022, 5, 25), 20, 5, 10, 95000},
        // Passed in 2020, review on 25 April 2025: the review's rent was paid from the
        // valuation day and lost its upward-only floor.
        TBreakCase{"BeforeAReviewInTheFirstQuarter", EncodeDate(2010, 4, 25), 20, 5, 10, 110000}),
    [](const testing::TestParamInfo<TBreakCase>& iInfo) { return std::string(iInfo.param.Name); });

}  // namespace
