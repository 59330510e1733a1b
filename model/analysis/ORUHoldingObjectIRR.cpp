// The IRR valuation of a holding: purchase price, sale price and internal
// rate of return over the hold period, the missing one solved from the other two.

#include "model/holdings/ORUHoldingObject.h"

#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/tree/ORUKindTest.h"

bool TORUHoldingObject::CanCalculateIRR() const {
  if (IRRValue != 0) return true;
  return PurchasePrice() != 0 || PurchaseSimpleYield != 0 || PurchaseEqYield != 0;
}

void TORUHoldingObject::ResetIRR() {
  FResettingIRR = true;
  SetPurchasePrice(0);
  FResettingIRR = false;
  PurchaseSimpleYield = 0;
  PurchaseEqYield = 0;
  SalePrice = 0;
  SaleSimpleYield = 0;
  SaleEqYield = 0;
  IRRValue = 0;
}

TORUCashflow& TORUHoldingObject::IRRPurchaseCashflow() {
  if (!FIRRPurchaseCashflow)
    FIRRPurchaseCashflow =
        TCashflowSlot(new TORUCashflow(), [](TORUCashflow* ACashflow) { delete ACashflow; });
  return *FIRRPurchaseCashflow;
}

bool TORUHoldingObject::IRRPurchaseCashflowRepeatsFileCashflow(const TORUCashflow& iFileCashflow) const {
  // The scenario values the purchase side first, on the cash flow just set up
  // again, unless it solves the price from the IRR and the sale.
  const bool purchaseSideFirst =
      IRRValue == 0 || PurchasePrice() != 0 || PurchaseSimpleYield != 0 || PurchaseEqYield != 0;
  if (!purchaseSideFirst) return false;
  // The file's loan switch is off, as the record build leaves it on the file's cash flow.
  if (iFileCashflow.IncludeLoansInDCF()) return false;
  // Ignoring early sales changes nothing when nothing is sold early.
  if (const auto* estate = ORUKindCast<const TORUEstate>(this); estate && estate->SellPropertyEarly)
    return false;
  const TDescendants& below = Descendants();
  for (const TORUTenancy* tenancy : below.TenancyKinds)
    if (tenancy->SellTenancyEarly) return false;
  for (const TORUObject* object : below.All)
    if (const auto* estate = ORUKindCast<const TORUEstate>(object); estate && estate->SellPropertyEarly)
      return false;
  return true;
}

TORUIRRScenario* TORUHoldingObject::CompleteIRRValues() {
  if (ValuationIsZero()) {
    SetValuationType(vtIRR);
    IRRValue = 0;
    return nullptr;
  }
  ResetBeforeValuation();
  TORUCashflow* cashflow = GetNewCashflowList();
  TORUCashflow& ownCashflow = IRRPurchaseCashflow();
  CopyValuationTypesToCashflow(ownCashflow);
  // Null when the purchase side is valued on the file's cash flow instead.
  TORUCashflow* purchaseCashflow =
      cashflow && IRRPurchaseCashflowRepeatsFileCashflow(*cashflow) ? nullptr : &ownCashflow;
  // Set before the run opens, so that the preparation BeginValuation makes is the run's.
  SetValuationType(vtIRR);
  BeginValuation();
  TORUIRRScenario* scenario = nullptr;
  try {
    cashflow->DoIRRCashflow(this);
    // Switched only around the set-up it is for: each switch makes the next preparations afresh.
    if (purchaseCashflow) {
      SetIgnoreEarlySales(true);
      try {
        purchaseCashflow->DoIRRCashflow(this);
      } catch (...) {
        SetIgnoreEarlySales(false);
        throw;
      }
      SetIgnoreEarlySales(false);
    }

    scenario = GetPersonalIRRScenario();
    // The scenario's CompleteIRRValues sets the cash flow up afresh first.
    scenario->CreateDataRecordBeforeNewSetUp(cashflow, purchaseCashflow);
    scenario->PurchPrice = PurchasePrice();
    scenario->PurchInit = PurchaseSimpleYield;
    scenario->PurchEq = PurchaseEqYield;
    scenario->SalePrice = SalePrice;
    scenario->SaleInit = SaleSimpleYield;
    scenario->SaleEq = SaleEqYield;
    scenario->IRRValue = IRRValue;
    scenario->CompleteIRRValues();

    SetPurchasePrice(scenario->PurchPrice);
    PurchaseSimpleYield = scenario->PurchInit;
    PurchaseEqYield = scenario->PurchEq;
    SalePrice = scenario->SalePrice;
    SaleSimpleYield = scenario->SaleInit;
    SaleEqYield = scenario->SaleEq;
    IRRValue = scenario->IRRValue;
    IRRValueUngeared = scenario->IRRValueUngeared;

    SetLastIRRScenario(scenario);
    scenario->ErrorInValuingAllUnits = SetUpUnitsNotIncludedInValuationList();
  } catch (...) {
    EndValuation();
    throw;
  }
  EndValuation();
  return scenario;
}
