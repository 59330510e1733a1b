// Yield cases of TORUBasicObjectTestsScenarioApproach: equivalent yields
// solved from a gross value, true equivalent yields, the exit yield of an IRR
// run, the initial yield under both methods, and an estate valued to an
// initial yield.

#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

// The value is the input here and the yield the output: the scenario is solved from 101882, and
// KeepScenario then points FMainRecord at its results, so each comparison must follow it. Both
// yields with costs are simple ratios on that value: ERV 15000 / 101882 = 14.72% and current rent
// 10000 / 101882 = 9.82%. The ERV has to be set after SetUpStandardPortfolio, which makes a new
// tenancy at 12000.
void TORUBasicObjectTestsScenarioApproach::BasicEquivalentYield() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  FHOValSets->SetPurchaseCosts(0.05);
  KeepScenario(FEstate->GetDCFScenarioFromDCFValue(101882, true, -1));
  TFigureResult r = CompareFigure(FMainRecord->EquivalentYieldWithoutPurchaseCosts(), cmYieldWhole, 12);
  Check(r.Matches, "Eq Yield <> 12 " + r.Text);
  r = CompareFigure(FMainRecord->RevYieldValueWithPurchaseCosts(), cmYield2, 14.72);
  Check(r.Matches, "Rev Yield with Costs <> 14.72 " + r.Text);
  r = CompareFigure(FMainRecord->InitYieldValueWithPurchaseCosts(), cmYield2, 9.82);
  Check(r.Matches, "Initial Yield with Costs <> 9.82 " + r.Text);
}

// With one tenancy and no purchase costs, the estate's value should be the tenancy's value. The
// tenancy record comes from the initial-yield scenario, because KeepScenario replaces the records
// left by the DCF run before it.
void TORUBasicObjectTestsScenarioApproach::ValueToAnInitialYield() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FHOValSets->SetPurchaseCosts(0);
  ValueByDCF(FEstate);
  KeepScenario(FEstate->GetDCFScenarioFromInitYield(0.05));
  const TORUCFDataRecord* tenancy = FMainHoldingRecord->Tenancy(0);
  Check(tenancy != nullptr, "Tenancy value does not correspond to Estate value: no tenancy record");
  // Only the formatted text is used; the expected 0 plays no part, as Matches is never read. Both
  // values go through the same format, so the strings can be compared directly.
  const std::string tenancyValue = CompareFigure(tenancy->DCFValueWithPurchaseCosts(), cmExact, 0).Text;
  const std::string estateValue = CompareFigure(FEstate->LastDCFValue, cmExact, 0).Text;
  Check(tenancyValue == estateValue,
        "Tenancy value does not correspond to Estate value " + tenancyValue + "<>" + estateValue);
}

void TORUBasicObjectTestsScenarioApproach::BasicExitYield() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  std::unique_ptr<TORUTenancy> second = NewStandardTenancy();
  // Nine yearly periods from 1 September 2006, less one day, end this lease on 31 August 2015, a
  // year before the standard end date of 1 September 2016. The first tenancy runs past that date.
  second->SetLeaseEnd(IncValuationPeriods(9, vpYEARLY, second->LeaseStart()) - 1);
  // Ownership passes to the estate only when AddChild accepts the tenancy; otherwise the
  // unique_ptr still deletes it.
  if (FEstate->AddChild(second.get())) second.release();
  FTenValSets->SetRenewLease(false);
  // Both methods must give the same 13.15. The IRR state is reset and its price and sale yield are
  // entered again on each pass, so the second method starts from the same inputs as the first.
  for (const TExitYieldMethod method : {eyOnLastRentPassing, eyOnLastRentReceived}) {
    FGlobalValSets->SetExitYieldMethod(method);
    FEstate->ResetIRR();
    FEstate->SetPurchasePrice(200000);
    FEstate->SaleEqYield = 0.1;
    FIRRScenario = FEstate->CompleteIRRValues();
    Check(FIRRScenario != nullptr, "The IRR run gave no scenario");
    const TFigureResult r = CompareFigure(FIRRScenario->SaleInit, cmYield2, 13.15);
    Check(r.Matches, "Exit Yield <> 13.15 " + r.Text);
  }
}

// Rent starts one month after the lease, so nothing is being paid on the valuation date of 1
// September 2006. The initial-rent method therefore gives 0, while the contracted-rent method
// counts the agreed rent and gives 9.08. The estate is valued again after the method changes, so
// that FMainRecord belongs to a run under the new method.
void TORUBasicObjectTestsScenarioApproach::BasicInitYield() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->ImmediateRentStart = false;
  FTenancy->SetRentStart(IncValuationPeriods(1, vpMONTHLY, FTenancy->LeaseStart()));
  FGlobalValSets->SetInitYieldMethod(iymInitialRent);
  ValueByDCF(FEstate);
  TFigureResult r = CompareFigure(FMainRecord->InitYieldValueWithoutPurchaseCosts(), cmYield2, 0);
  Check(r.Matches, "Init Yield <> 0" + r.Text);
  FGlobalValSets->SetInitYieldMethod(iymContractedRent);
  ValueByDCF(FEstate);
  r = CompareFigure(FMainRecord->InitYieldValueWithoutPurchaseCosts(), cmYield2, 9.08);
  Check(r.Matches, "Init Yield <> 9.08" + r.Text);
}

// The three valuations share one estate and their settings build up: the growth set for the second
// is still there for the third.
void TORUBasicObjectTestsScenarioApproach::TrueEquivalentYield() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetDiscountRate(0.05);
  FTenValSets->SetExitCapRate(0.05);
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  ValueByDCF(FEstate);
  TFigureResult r = CompareFigure(FMainRecord->TrueEquivalentYieldWithoutLoans, cmYield4, 5.1496);
  Check(r.Matches, "True Eq Yield for DCF 5.1496 <>" + r.Text);

  FTenValSets->Growth()->SetInitialRate(0.02);
  ValueByDCF(FEstate);
  r = CompareFigure(FMainRecord->TrueEquivalentYieldWithoutLoans, cmYield4, 5.1440);
  Check(r.Matches, "True Eq Yield for DCF with growth 5.1440 <>" + r.Text);

  // All three traditional rates are 5% and the ERV falls back to the current rent of 10000, so
  // there is no reversion. The expected figure is then 5% restated for rent paid quarterly in
  // advance: 1 / (1 - 0.05 / 4)^4 - 1 = 5.1602%.
  FTenValSets->SetHardcoreRate(0.05);
  FTenValSets->SetTopsliceRate(0.05);
  FTenValSets->SetFrothRate(0.05);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  ValueTraditionally(FEstate);
  r = CompareFigure(FMainRecord->TrueEquivalentYieldWithoutLoans, cmYield4, 5.1602);
  Check(r.Matches, "True Eq Yield for Trad 5.1602 <>" + r.Text);
}

void TORUBasicObjectTestsScenarioApproach::ReverseCalcWithCapExpAndRevAdj() {
  SetUpStandardPortfolio();
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddAdvancedCost());
  Check(cost != nullptr, "No advanced cost could be added to the estate");
  cost->SetAdvancedCostType(actFromDate);
  cost->SetCostStartDate(FlexibleStrToDate("1/9/2006"));
  cost->CostPaymentType = cptPerPeriod;
  cost->SetFormula("10000");
  cost->SetAppliedPerUnit(false);
  cost->SetIsCapitalExpenditure(true);
  cost->PostLoadingInitialisation();

  // Runs a new reverse calculation on each call, so it picks up whatever was last changed on the
  // cost.
  const auto checkEquivalentYield = [&] {
    KeepScenario(FEstate->GetDCFScenarioFromDCFValue(120000, true, -1));
    const TFigureResult r =
        CompareFigure(FMainRecord->EquivalentYieldWithoutPurchaseCosts(), cmYield3, 8.384);
    Check(r.Matches, "Eq Yield <> 8.384 " + r.Text);
  };
  checkEquivalentYield();
  // The estate has a single tenancy, so charging per unit should leave the total, and with it the
  // yield, unchanged.
  cost->SetAppliedPerUnit(true);
  checkEquivalentYield();
  // Without the capital expenditure flag the cost counts as a revenue adjustment; the solved yield
  // must still be 8.384.
  cost->SetIsCapitalExpenditure(false);
  checkEquivalentYield();
}
