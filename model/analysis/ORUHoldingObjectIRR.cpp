// The IRR valuation of a holding: purchase price, sale price and internal
// rate of return over the hold period, the missing one solved from the other two.

#include "model/holdings/ORUHoldingObject.h"

#include "model/engine/ORUCashflow.h"
#include "model/scenarios/ORUIRRScenario.h"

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

TORUIRRScenario* TORUHoldingObject::CompleteIRRValues() {
  if (ValuationIsZero()) {
    SetValuationType(vtIRR);
    IRRValue = 0;
    return nullptr;
  }
  ResetBeforeValuation();
  TORUCashflow* cashflow = GetNewCashflowList();
  FNewCashflow = cashflow;
  TORUCashflow& purchaseCashflow = IRRPurchaseCashflow();
  CopyValuationTypesToCashflow(purchaseCashflow);
  BeginValuation();
  TORUIRRScenario* scenario = nullptr;
  try {
    SetValuationType(vtIRR);
    cashflow->DoIRRCashflow(this);
    SetIgnoreEarlySales(true);
    try {
      purchaseCashflow.DoIRRCashflow(this);
    } catch (...) {
      SetIgnoreEarlySales(false);
      throw;
    }
    SetIgnoreEarlySales(false);

    scenario = GetPersonalIRRScenario();
    scenario->CreateDataRecord(cashflow, &purchaseCashflow);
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
