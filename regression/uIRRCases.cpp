// IRR cases of the basic object suite: the IRR of an estate from a purchase
// and a sale, and the purchase or sale solved back from a given IRR, with
// costs, yields, other period bases, voids, unit sales and balancing payments.

#include <cmath>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

// Runs an estate through purchase, income and sale and compares the resulting yields, prices and
// IRR with fixed figures. A case builds the standard portfolio, adjusts its settings and tenancy,
// gives some of the purchase, sale and IRR values, and has CompleteIRRValues work out the others.
// ResetIRR has to come before the inputs of a run, because a run writes results to the same fields
// of the holding that serve as inputs. Settings carry over from run to run within a case until
// SetUpStandardPortfolio is called again. Yields are compared as whole numbers: 1020 stands for
// 10.20%.
TORUIRRScenario* case_figures::IRRRun(TORUHoldingObject& AHolding, double APrice, double ASale) {
  AHolding.ResetIRR();
  AHolding.SetPurchasePrice(APrice);
  AHolding.SalePrice = ASale;
  return AHolding.CompleteIRRValues();
}

namespace {

// The amount is in whole currency units. The current rent is left alone, so a case can make the
// rent at the sale differ from the rent at the purchase.
void SetERV(TORUTenancy* ATenancy, int AAmount) { ATenancy->ERV()->SetAmount(Currency::FromInt(AAmount)); }

// The text is read day first, so this is 1 September 2006. Holding periods and part-period
// payments count from it, so another day would change expected figures.
TDateTime StartDay() { return FlexibleStrToDate("1/9/2006"); }

// Callers read fields of the scenario straight after this, so it has to come before the first use
// of a new run's result.
void RequireScenario(TTestCase& ACase, const TORUIRRScenario* AScenario) {
  ACase.Check(AScenario != nullptr, "The IRR run gave no scenario");
}

// The first run of the traditional-basis cases: bought and sold at 100,000.
TORUIRRScenario* TradBasisFirstRun(TTestCase& ACase, TORUEstate& AEstate) {
  // The figures below hold for a caller that has chosen the traditional purchase method, set the
  // ERV to 10,000 and set the purchase date; the helper does none of this itself.
  TORUIRRScenario* s = IRRRun(AEstate, 100000, 100000);
  RequireScenario(ACase, s);
  ACase.Check(Yield(s->IRRValue) == 1020, "Irr <> 10.20 " + YieldText(s->IRRValue));
  // 10,000 of rent on 100,000 plus 5% costs is 10,000 / 105,000 = 9.524%. With a level rent the
  // three other yields come to the same figure.
  ACase.Check(Yield(s->PurchInit) == 952, "IRR Initial Yield <> 9.524 " + YieldText(s->PurchInit));
  ACase.Check(Yield(s->SaleInit) == 952, "IRR Exit Yield <> 9.524 " + YieldText(s->SaleInit));
  ACase.Check(Yield(s->SaleEq) == 952, "IRR Exit Eq Yield <> 9.524 " + YieldText(s->SaleEq));
  ACase.Check(Yield(s->PurchEq) == 952, "IRR Purch Eq Yield <> 9.524 " + YieldText(s->PurchEq));
  return s;
}

}  // namespace

// The runs share one estate that is not rebuilt, so changes add up: the sale costs and ERV set for
// the fourth run still hold in the fifth. Moving a block changes its figures.
void TORUBasicObjectTestsScenarioApproach::BasicIRR() {
  SetUpStandardPortfolio();
  SetERV(FTenancy, 10000);
  FEstate->PurchaseDate = StartDay();

  FIRRScenario = IRRRun(*FEstate, 100000, 100000);
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1020, "Irr <> 10.20 " + YieldText(FIRRScenario->IRRValue));
  Check(Yield(FIRRScenario->PurchInit) == 952,
        "IRR Initial Yield <> 9.52 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->SaleInit) == 952, "IRR Exit Yield <> 9.52 " + YieldText(FIRRScenario->SaleInit));

  FIRRScenario = IRRRun(*FEstate, 80000, 120000);
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1582, "Irr <> 15.82 " + YieldText(FIRRScenario->IRRValue));
  // Both yields include 5% purchase costs: 10,000 / 84,000 = 11.90% at the purchase and 10,000 /
  // 126,000 = 7.94% at the sale.
  Check(Yield(FIRRScenario->PurchInit) == 1190,
        "IRR Initial Yield <> 11.90 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->SaleInit) == 794, "IRR Exit Yield <> 7.94 " + YieldText(FIRRScenario->SaleInit));

  FEstate->ResetIRR();
  // A yield takes the place of the purchase price as input. The price becomes 10,000 / 0.119 /
  // 1.05 = 80,032 instead of 80,000, which is why the IRR is 15.81 here and 15.82 above.
  FEstate->PurchaseSimpleYield = 0.119;
  FEstate->SalePrice = 120000;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1581, "Irr <> 15.81 " + YieldText(FIRRScenario->IRRValue));

  FHOValSets->SetSaleCosts(0.05);
  // The exit yield now rests on the new ERV, 12,000 / 126,000 = 9.52%, while the initial yield
  // still rests on the rent of 10,000.
  SetERV(FTenancy, 12000);
  FIRRScenario = IRRRun(*FEstate, 80000, 120000);
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1638, "Irr <> 16.38 " + YieldText(FIRRScenario->IRRValue));
  Check(Yield(FIRRScenario->PurchInit) == 1190,
        "IRR Initial Yield <> 11.90 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->SaleInit) == 952, "IRR Exit Yield <> 9.52 " + YieldText(FIRRScenario->SaleInit));

  FGlobalValSets->SetCashflowPeriods(vpTHREEMONTHLY);
  // Counted from the purchase date this gives a holding period of five years, the 60 months in the
  // messages.
  FGlobalValSets->SetEndDate(FlexibleStrToDate("1/9/2011"));
  FIRRScenario = IRRRun(*FEstate, 80000, 120000);
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1820, "Irr 3M, HP=60 <> 18.20 " + YieldText(FIRRScenario->IRRValue));
  Check(Yield(FIRRScenario->PurchInit) == 1190,
        "IRR 3M, HP=60 Initial Yield <> 11.90 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->SaleInit) == 952,
        "IRR 3M, HP=60 Exit Yield <> 9.52 " + YieldText(FIRRScenario->SaleInit));
  Check(Yield(FIRRScenario->SaleEq) == 987,
        "IRR 3M, HP=60 Exit Eq Yield <> 9.87 " + YieldText(FIRRScenario->SaleEq));
}

// One run goes forward from two prices to the IRR. The later ones take the IRR as given and solve
// for a price, starting from a price or a yield on one side.
void TORUBasicObjectTestsScenarioApproach::MoreAdvancedIRR() {
  SetUpStandardPortfolio();
  FEstate->PurchaseDate = StartDay();
  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0.02);
  FIRRScenario = IRRRun(*FEstate, 100000, 150000);
  RequireScenario(*this, FIRRScenario);
  Check(Yield(FIRRScenario->IRRValue) == 1367, "IRR <> 13.67 " + YieldText(FIRRScenario->IRRValue));
  Check(Yield(FIRRScenario->PurchInit) == 952,
        "IRR Initial Yield <> 9.52 " + YieldText(FIRRScenario->PurchInit));
  // The exit yield fits an income of 12,000 by the time of the sale: 12,000 / (150,000 x 1.05) =
  // 7.62%.
  Check(Yield(FIRRScenario->SaleInit) == 762, "IRR Exit Yield <> 7.62 " + YieldText(FIRRScenario->SaleInit));
  Check(Yield(FIRRScenario->PurchEq) == 1067,
        "IRR Purchase Equive Yield <> 10.67 " + YieldText(FIRRScenario->PurchEq));

  // Each further step: a new standard estate, purchase costs 5%, sale costs 2%, a given IRR of 11%.
  auto givenIRR = [this](bool APurchaseDate) {
    // Rebuilding drops the prices and settings of the step before, so both costs must be set again
    // after this call and not before it.
    SetUpStandardPortfolio();
    FHOValSets->SetPurchaseCosts(0.05);
    FHOValSets->SetSaleCosts(0.02);
    if (APurchaseDate) FEstate->PurchaseDate = StartDay();
    FEstate->ResetIRR();
    // Set after the reset, so that it counts as an input. The caller adds one price or yield, and
    // the run solves for what is still open.
    FEstate->IRRValue = 0.11;
  };

  givenIRR(true);
  FEstate->SalePrice = 150000;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Within9(FIRRScenario->PurchPrice, 116201),
        "Purchase Price <> 116201 " + Text(Rounded(FIRRScenario->PurchPrice)));
  // This ties the yield to the solved price: 10,000 / (116,201 x 1.05) = 8.20%.
  Check(Yield(FIRRScenario->PurchInit) == 820,
        "IRR Initial Yield <> 8.20 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->PurchEq) == 925,
        "IRR Purchase Equive Yield <> 9.25 " + YieldText(FIRRScenario->PurchEq));

  givenIRR(true);
  FEstate->SetPurchasePrice(100000);
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Within9(FIRRScenario->SalePrice, 100714),
        "Sale Price <> 100714 " + Text(Rounded(FIRRScenario->SalePrice)));
  FEstate->SalePrice = static_cast<double>(Rounded(FIRRScenario->SalePrice));
  Check(Yield(FIRRScenario->SaleInit) == 1135,
        "IRR Exit Yield <> 11.35 " + YieldText(FIRRScenario->SaleInit));
  // Simple and equivalent yield agree at the sale, since no further change of rent is expected:
  // 12,000 / (100,714 x 1.05) = 11.35%.
  Check(Yield(FIRRScenario->SaleEq) == 1135,
        "IRR Sale Equive Yield <> 11.35 " + YieldText(FIRRScenario->SaleEq));

  givenIRR(false);
  FEstate->PurchaseSimpleYield = 0.0952;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  // 10,000 / 0.0952 / 1.05 = 100,040.
  Check(Within9(FIRRScenario->PurchPrice, 100040),
        "Purchase Price <> 100040 " + Text(Rounded(FIRRScenario->PurchPrice)));
  Check(Yield(FIRRScenario->PurchEq) == 1067,
        "IRR Purchase Equive Yield <> 10.67 " + YieldText(FIRRScenario->PurchEq));

  givenIRR(false);
  // An equivalent yield also weighs the later rise in rent. Dividing today's rent by it would give
  // 10,000 / 0.1356 / 1.05 = 70,235, well below the expected 77,672.
  FEstate->PurchaseEqYield = 0.1356;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Within9(FIRRScenario->PurchPrice, 77672),
        "Purchase Price <> 77672 " + Text(Rounded(FIRRScenario->PurchPrice)));

  givenIRR(false);
  FEstate->SaleEqYield = 0.0986;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Within9(FIRRScenario->SalePrice, 115908),
        "Sale Price <> 115908 " + Text(Rounded(FIRRScenario->SalePrice)));

  givenIRR(false);
  // The simple exit yield must give the same price as the equivalent one in the step before:
  // 12,000 / 0.0986 / 1.05 = 115,908.
  FEstate->SaleSimpleYield = 0.0986;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Within9(FIRRScenario->SalePrice, 115908),
        "Sale Price <> 115908 " + Text(Rounded(FIRRScenario->SalePrice)));
}

void TORUBasicObjectTestsScenarioApproach::BasicIRRTradBasis() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetIRRPurchaseCalcMethod(IRRPurchTrad);
  SetERV(FTenancy, 10000);
  FEstate->PurchaseDate = StartDay();
  FIRRScenario = TradBasisFirstRun(*this, *FEstate);

  // Rent and ERV are equal, so both kinds of yield must lead back to the same two prices.
  for (const bool equivalent : {true, false}) {
    FEstate->ResetIRR();
    if (equivalent) {
      FEstate->PurchaseEqYield = 0.09524;
      FEstate->SaleEqYield = 0.09524;
    } else {
      FEstate->PurchaseSimpleYield = 0.09524;
      FEstate->SaleSimpleYield = 0.09524;
    }
    FIRRScenario = FEstate->CompleteIRRValues();
    RequireScenario(*this, FIRRScenario);
    // 10,000 / 0.09524 / 1.05 = 99,998. The missing 2 comes from the input yield being rounded to
    // five decimals.
    Check(Rounded(FIRRScenario->PurchPrice) == 99998,
          "IRR Purchase Price <> 99998 " + Text(Rounded(FIRRScenario->PurchPrice)));
    Check(Rounded(FIRRScenario->SalePrice) == 99998,
          "IRR Sale Price <> 99998 " + Text(Rounded(FIRRScenario->SalePrice)));
  }
}

void TORUBasicObjectTestsScenarioApproach::IRRWithDifferentSaleCosts() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetIRRPurchaseCalcMethod(IRRPurchTrad);
  SetERV(FTenancy, 10000);
  FEstate->PurchaseDate = StartDay();
  FIRRScenario = TradBasisFirstRun(*this, *FEstate);

  FHOValSets->SetDifferentCostsForIRRExit(true);
  // The next buyer's costs are now 3%, so the exit yields become 10,000 / 103,000 = 9.709%. The
  // purchase side keeps its 5% and its 9.524%.
  FHOValSets->SetIRRExitPurchaseCosts(0.03);
  FEstate->PurchaseDate = StartDay();
  FIRRScenario = IRRRun(*FEstate, 100000, 100000);
  RequireScenario(*this, FIRRScenario);
  // The IRR stays at 10.20 because the sale price is a given input: the next buyer's costs change
  // the yield on that price, not the price itself.
  Check(Yield(FIRRScenario->IRRValue) == 1020, "Irr <> 10.20 " + YieldText(FIRRScenario->IRRValue));
  Check(Yield(FIRRScenario->PurchInit) == 952,
        "IRR Initial Yield <> 9.524 " + YieldText(FIRRScenario->PurchInit));
  Check(Yield(FIRRScenario->SaleInit) == 971, "IRR Exit Yield <> 9.709 " + YieldText(FIRRScenario->SaleInit));
  Check(Yield(FIRRScenario->SaleEq) == 971, "IRR Exit Eq Yield <> 9.709 " + YieldText(FIRRScenario->SaleEq));
  Check(Yield(FIRRScenario->PurchEq) == 952,
        "IRR Purch Eq Yield <> 9.524 " + YieldText(FIRRScenario->PurchEq));
}

void TORUBasicObjectTestsScenarioApproach::SellingAUnit() {
  SetUpStandardPortfolio();
  // With no costs on either side, a simple yield is plain rent over price and the factor of 1.05
  // drops out of the figures.
  FHOValSets->SetPurchaseCosts(0);
  FHOValSets->SetSaleCosts(0);
  SetERV(FTenancy, 10000);
  {
    std::unique_ptr<TORUTenancy> second = NewStandardTenancy();
    second->SetCurrentRentPA(Currency::FromInt(15000));
    SetERV(second.get(), 15000);
    // The estate owns the tenancy once AddChild accepts it, so the pointer is given up then. If it
    // is refused, the unique_ptr still deletes it.
    if (FEstate->AddChild(second.get())) second.release();
  }

  FIRRScenario = IRRRun(*FEstate, 250000, 250000);
  RequireScenario(*this, FIRRScenario);
  // 25,000 / (250,000 - 25,000) = 11.11%, the return when a year's rent is received in advance and
  // so reduces the outlay.
  Check(Yield(FEstate->IRRValue) == 1111, "Irr <> 11.11 " + YieldText(FEstate->IRRValue));

  // Both units get 10,000 of rent and of ERV. The total of 20,000 is level, which keeps simple and
  // equivalent yields the same.
  for (int i = 0; i < 2; ++i) {
    TORUTenancy* t = FEstate->GetTenancy(i);
    Check(t != nullptr, "The estate has no tenancy " + Text(i));
    SetERV(t, 10000);
    t->SetCurrentRentPA(Currency::FromInt(10000));
  }
  // Holds what must be the same before and after the unit sale: 20,000 / 0.05 = 400,000 paid for
  // both units. The sale figures differ and are checked by the caller.
  auto simpleYieldRun = [this] {
    FEstate->ResetIRR();
    FEstate->PurchaseSimpleYield = 0.05;
    FEstate->SaleSimpleYield = 0.05;
    FIRRScenario = FEstate->CompleteIRRValues();
    RequireScenario(*this, FIRRScenario);
    Check(Rounded(FEstate->PurchasePrice()) == 400000,
          "Purch <> 400000 " + Text(Rounded(FEstate->PurchasePrice())));
    Check(Yield(FEstate->PurchaseEqYield) == 500, "Purch Eq <> 5.0 " + YieldText(FEstate->PurchaseEqYield));
  };
  simpleYieldRun();
  Check(Rounded(FEstate->SalePrice) == 400000, "Sale <> 400000 " + Text(Rounded(FEstate->SalePrice)));
  Check(Yield(FEstate->SaleEqYield) == 500, "Sale Eq <> 5.0 " + YieldText(FEstate->SaleEqYield));
  // Again rent in advance: 20,000 / (400,000 - 20,000) = 5.26%.
  Check(Yield(FEstate->IRRValue) == 526, "Irr <> 5.26 " + YieldText(FEstate->IRRValue));

  TORUTenancy* sold = FEstate->GetTenancy(1);
  sold->SellTenancyEarly = true;
  sold->TenancySaleDate = IncValuationPeriods(5, vpYEARLY, StartDay());
  // At 5% the unit would be worth 200,000. The extra 10,000 is what lifts the IRR from 5.26 to
  // 5.604.
  sold->TenancySalePrice = 210000;
  simpleYieldRun();
  // One unit is left to sell with the estate, so the price is 10,000 / 0.05 = 200,000.
  Check(Rounded(FEstate->SalePrice) == 200000, "Sale <> 200000 " + Text(Rounded(FEstate->SalePrice)));
  Check(Yield(FEstate->SaleEqYield) == 500, "Sale Eq <> 5.0 " + YieldText(FEstate->SaleEqYield));
  Check(Yield(FEstate->IRRValue, 3) == 5604, "Irr <> 5.604 " + YieldText(FEstate->IRRValue, 3));
}

void TORUBasicObjectTestsScenarioApproach::BalancingPayments() {
  SetUpStandardPortfolio();
  SetERV(FTenancy, 10000);
  // The lease begins well before the valuation date, so the valuation opens part way through a
  // payment period and a part payment is due.
  FTenancy->SetLeaseStart(FlexibleStrToDate("1/1/2005"));
  FTenancy->PaymentsMade = pmEnglish;
  FTenancy->RentInAdvanceOrArrears = pdInAdvance;
  FGlobalValSets->SetBalancingPayments(true);
  FGlobalValSets->SetValuationDate(StartDay());
  FGlobalValSets->SetEndDate(FlexibleStrToDate("1/9/2016"));

  struct TStep {
    TAdvanceOrArrears Timing;
    TTenancyPaymentsMade Payments;
    bool LastPeriod;
    long long Expected;  // the payment times 100, truncated
    const char* Message;
  };
  // The amounts fit a rent of 10,000 over a year of 365.25 days: 28 days up to 29 September give
  // 766.60, 69 days from 24 June to the end date give 1889.12, and 30 days up to 1 October give
  // 821.36.
  const TStep steps[] = {
      {pdInAdvance, pmEnglish, false, 76660, "Balancing Payment <> 766.60, = "},
      {pdInArrears, pmEnglish, true, 188912, "Balancing Payment <> 1889.12, = "},
      {pdInAdvance, pmQuarterly, false, 82136, "Balancing Payment <> 821.36, = "},
  };
  for (const TStep& step : steps) {
    FTenancy->RentInAdvanceOrArrears = step.Timing;
    FTenancy->PaymentsMade = step.Payments;
    FIRRScenario = IRRRun(*FEstate, 100000, 100000);
    RequireScenario(*this, FIRRScenario);
    TORUHoldingObjectCFDataRecord* record = FIRRScenario->MainHoldingCFRecord();
    Check(record != nullptr && record->NumberOfCFPeriods() > 0, "The IRR run gave no holding record");
    // Rent in advance is balanced in the first period and rent in arrears in the last. The check
    // above makes sure there is a period, so the index cannot be -1.
    const int period = step.LastPeriod ? record->NumberOfCFPeriods() - 1 : 0;
    const long long found = Truncated(record->CFPeriodData(period)->BalancingPayment() * 100);
    // The tolerance is 0.09 in currency, enough to absorb the truncation: 766.598 becomes 76659
    // against the expected 76660.
    Check(std::llabs(found - step.Expected) <= 9, step.Message + Text(found));
  }
}

void TORUBasicObjectTestsScenarioApproach::IRRExitOnDifferentBasis() {
  SetUpStandardPortfolio();
  SetERV(FTenancy, 10000);
  FHOValSets->SetPurchaseCosts(0);
  FEstate->PurchaseDate = StartDay();
  auto run = [this] {
    FEstate->ResetIRR();
    FEstate->SetPurchasePrice(100000);
    FEstate->SaleEqYield = 0.1;
    FIRRScenario = FEstate->CompleteIRRValues();
    RequireScenario(*this, FIRRScenario);
  };
  run();
  // Without costs the price is 10,000 / 0.1 = 100,000, the base for the second run.
  Check(Rounded(FIRRScenario->SalePrice) == 100000,
        "Sale Price <> 100,000 " + Text(Rounded(FIRRScenario->SalePrice)));
  FGlobalValSets->SetIRRExitYieldBasisDifferentFromValuation(true);
  FGlobalValSets->SetIRRExitYieldBasisPeriod(vpTHREEMONTHLY);
  // On a quarterly basis in arrears, 10% a year becomes 1.1^(1/4) - 1 = 2.4114% a quarter, and
  // 2,500 / 0.024114 gives 103,676.
  FGlobalValSets->SetIRRExitYieldAdvanceOrArrears(valInArrears);
  run();
  Check(Rounded(FIRRScenario->SalePrice) == 103676,
        "Sale Price <> 103,676 " + Text(Rounded(FIRRScenario->SalePrice)));
}

void TORUBasicObjectTestsScenarioApproach::IndividualEstatePurchaseCosts() {
  SetUpStandardPortfolio();
  // Leaves its scenario and record in the fixture's members, so a later call replaces them; keep
  // the returned figure if it is needed afterwards.
  auto dcfWithCosts = [this](TORUEstate* AEstate) {
    FScenario = AEstate->GetDCFScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr, "The DCF run gave no record");
    FMainRecord = FScenario->MainCFDataRecord();
    return FMainRecord->DCFValueWithPurchaseCosts();
  };
  FHOValSets->SetPurchaseCosts(0.06);
  const double a = dcfWithCosts(FEstate);
  FHOValSets->SetPurchaseCosts(0.08);
  const double c = dcfWithCosts(FEstate);

  // From here each estate's costs are set through its own HoldingObjectValSets, so one portfolio
  // can hold an 8% and a 6% estate.
  FPort->SetChildrenUseIndividualValuationSettings(true);
  TORUEstate* first = FEstate;
  TORUEstate* second = FPort->AddEstate();
  {
    std::unique_ptr<TORUTenancy> tenancy = NewStandardTenancy();
    if (second->AddChild(tenancy.get())) tenancy.release();
  }
  first->HoldingObjectValSets()->SetPurchaseCosts(0.08);
  second->HoldingObjectValSets()->SetPurchaseCosts(0.06);
  dcfWithCosts(second);
  dcfWithCosts(first);
  FScenario = FPort->GetAggregateDCFScenario();
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr, "The aggregate run gave no record");
  const double d = FScenario->MainCFDataRecord()->DCFValueWithPurchaseCosts();
  // The sum works because the two estates hold like tenancies, so it does not matter which has 6%
  // and which 8%. A change to just one tenancy would break it.
  Check(std::fabs(a + c - d) < 5, "Sum of individual property Valuations isn't same as Portfolio");
}

void TORUBasicObjectTestsScenarioApproach::IRRVoidExtension() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetLettingVoidInMonths(6);
  SetERV(FTenancy, 10000);
  FTenancy->SetLeaseLengthInYears(2);
  auto run = [this] {
    FEstate->ResetIRR();
    FEstate->SetPurchasePrice(100000);
    FEstate->SaleEqYield = 0.1;
    FIRRScenario = FEstate->CompleteIRRValues();
    RequireScenario(*this, FIRRScenario);
    Check(Yield(FEstate->PurchaseSimpleYield, 0) == 10,
          "Purchase Simple <> 10, = " + YieldText(FEstate->PurchaseSimpleYield, 0));
  };
  run();
  Check(Yield(FEstate->PurchaseEqYield, 3) == 8947,
        "Purchase Eq <> 8.947, = " + YieldText(FEstate->PurchaseEqYield, 3));
  // The sale price is the full 10,000 / 0.1, so the void does not reduce it in this first run.
  Check(Rounded(FEstate->SalePrice) == 100000,
        "Sale Price <> 100000, = " + Text(Rounded(FEstate->SalePrice)));
  Check(Yield(FEstate->SaleSimpleYield, 0) == 10,
        "Sale Simple <> 10, = " + YieldText(FEstate->SaleSimpleYield, 0));
  Check(Yield(FEstate->IRRValue, 3) == 8897, "IRR Value <> 8.897, = " + YieldText(FEstate->IRRValue, 3));

  // The extension lowers the sale price, and the simple exit yield follows: 10,000 / 88,853 =
  // 11.254%. The initial yield stays at 10 because price and passing rent are unchanged.
  FHOValSets->SetIRRVoidExtension(120);
  run();
  Check(Yield(FEstate->PurchaseEqYield, 3) == 8520,
        "Purchase Eq <> 8.52, = " + YieldText(FEstate->PurchaseEqYield, 3));
  Check(Rounded(FEstate->SalePrice) == 88853, "Sale Price <> 88853, = " + Text(Rounded(FEstate->SalePrice)));
  Check(Yield(FEstate->SaleSimpleYield, 3) == 11254,
        "Sale Simple <> 11.254, = " + YieldText(FEstate->SaleSimpleYield, 3));
  Check(Yield(FEstate->IRRValue, 3) == 8042, "IRR Value <> 8.042, = " + YieldText(FEstate->IRRValue, 3));
}

// A round trip: solve the IRR from a price, then the price from that IRR. It must return to
// 100,000 with a capital cost falling in the void after the lease.
void TORUBasicObjectTestsScenarioApproach::IRRTriggeredCapEx() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(5);
  SetERV(FTenancy, 10000);
  FTenValSets->SetLettingVoidInMonths(3);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FTenancy->AddVacantUnitCost());
  Check(cost != nullptr, "No vacant-unit cost on the tenancy");
  cost->SetIsCapitalExpenditure(true);
  cost->InputAmount = 12000;
  cost->CostFormulaType = cftAmount;
  cost->SetVacantCostPaymentInterval(vpiSingle);

  FEstate->ResetIRR();
  FEstate->SetPurchasePrice(100000);
  FEstate->SaleEqYield = 0.1;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  // Copied before ResetIRR, and at full precision; an IRR rounded for display could miss the exact
  // price check below.
  const double irr = FEstate->IRRValue;
  FEstate->ResetIRR();
  FEstate->IRRValue = irr;
  FEstate->SaleEqYield = 0.1;
  FIRRScenario = FEstate->CompleteIRRValues();
  RequireScenario(*this, FIRRScenario);
  Check(Rounded(FEstate->PurchasePrice()) == 100000, "Purchase price <> 100000");
}

void TORUBasicObjectTestsScenarioApproach::EstateEarlySaleWithCostError() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0.02);
  FEstate->SalePrice = 110000;
  // Two years after the start less one day, which is 31 August 2008.
  FEstate->SetSaleDate(IncValuationPeriods(2, vpYEARLY, StartDay()) - 1);
  FEstate->SellPropertyEarly = true;
  FEstate->AddFromDateCost();
  FPort->ResetIRR();
  FPort->SetPurchasePrice(100000);
  FPort->SaleEqYield = 0.05;
  // The run is on the portfolio, while the early sale and the cost sit on its estate. No figure is
  // compared; the case needs the run to complete.
  FIRRScenario = FPort->CompleteIRRValues();
}
