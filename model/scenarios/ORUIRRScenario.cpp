/*
 * Completes an IRR calculation from whichever figures the caller gave. CreateDataRecord has to
 * come first, for the completion reads the main holding's record. CompleteIRRValues then derives
 * each side's missing figures, solves the purchase price, sale price or IRR that is still open,
 * and books the prices in the record. The steps share one Cashflow, so its state and laid periods
 * pass from each to the next.
 */
#include "model/scenarios/ORUIRRScenario.h"

#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "platform/Exceptions.h"

TORUIRRScenario::TORUIRRScenario(TORUSaveableObject* AParent) : TORUScenario(AParent) {}

void TORUIRRScenario::ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing) {
  TORUScenario::ForgetObjects(iGoing);
  if (!FMainObject) FPurchaseCashflow = nullptr;
}

void TORUIRRScenario::CreateDataRecord(TORUCashflow* iCashflow, TORUCashflow* iCashflowNoEarlySales) {
  FPurchaseCashflow = iCashflowNoEarlySales;
  TORUScenario::CreateDataRecord(iCashflow);
}

// Solves no yield, whatever its name: it copies the holding's prices, dates and exit-cost choices
// to the record. Records of anything but holdings are passed over.
void TORUIRRScenario::SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  auto* holding = dynamic_cast<TORUHoldingObject*>(iObject);
  auto* record = dynamic_cast<TORUHoldingObjectCFDataRecord*>(ioRecord);
  if (!holding || !record) return;
  record->PurchasePrice = holding->PurchasePrice();
  record->SalePrice = holding->SalePrice;
  record->PurchaseDate = holding->PurchaseDate;
  record->SaleDate = holding->SaleDate();
  if (TORUHOValuationSettings* sets = holding->HoldingObjectValSets()) {
    record->DifferentCostsForIRRExit = sets->DifferentCostsForIRRExit();
    record->IRRExitPurchaseCosts = sets->IRRExitPurchaseCosts();
  }
}

void TORUIRRScenario::CreateDataRecordBeforeNewSetUp(TORUCashflow* iCashflow,
                                                     TORUCashflow* iCashflowNoEarlySales) {
  // DoTrueEquivalentYieldPass reads this flag while the records are built. It is cleared on an
  // exception too, or a later plain CreateDataRecord would also take over the companion's set-up.
  FNewSetUpFollows = true;
  try {
    CreateDataRecord(iCashflow, iCashflowNoEarlySales);
  } catch (...) {
    FNewSetUpFollows = false;
    throw;
  }
  FNewSetUpFollows = false;
}

void TORUIRRScenario::SetTrueEquivalentYields(TORUObject*) {}

// No pass of its own; the companion's set-up is left to the next set-up when one follows.
void TORUIRRScenario::DoTrueEquivalentYieldPass() {
  if (FNewSetUpFollows) TakeCompanionsSetUp();
}

TORUHoldingObject& TORUIRRScenario::MainHolding() const {
  auto* holding = dynamic_cast<TORUHoldingObject*>(FMainObject);
  if (!holding) throw Exception("An IRR can only be calculated for a property or a portfolio");
  return *holding;
}

TORUHoldingObjectCFDataRecord& TORUIRRScenario::MainHoldingRecord() const {
  if (!MainHoldingCFRecord()) throw Exception("An IRR can only be calculated for a property or a portfolio");
  return *MainHoldingCFRecord();
}

// ---- completing the figures ----------------------------------------------------------------------------
void TORUIRRScenario::CompleteIRRValues() {
  TORUHoldingObject& holding = MainHolding();
  Cashflow->DoIRRCashflow(&holding);
  // Here the IRR itself is wanted, and it needs both prices, so both sides are completed first.
  if (IRRValue == 0) {
    CompletePurchaseSide();
    CompleteSaleSide();
    CalculateIRRValueFromPrices();  // and the ungeared IRR
    return;
  }
  // With the IRR given and no purchase figure, the sale side is the known one. From a SalePrice of
  // 1,200,000 the purchase price is solved first, and the purchase yields then follow from it.
  if (PurchPrice == 0 && PurchInit == 0 && PurchEq == 0) {
    CompleteSaleSide();
    CalculatePurchasePriceFromIRRAndSale();
    CompletePurchaseSide();
  } else {
    // A purchase figure fixes this side, so a sale price given as well is solved anew, and the
    // sale yields are worked out again from it.
    CompletePurchaseSide();
    CalculateSalePriceFromIRRAndPurchase();
    CompleteSaleSide();
  }
  IRRValueUngeared = Cashflow->CalculateIRRValueWithoutLoansFromPrices(PurchPrice, SalePrice);
}

void TORUIRRScenario::CompletePurchaseSide() {
  TORUHoldingObject& holding = MainHolding();
  TORUHoldingObjectCFDataRecord& record = MainHoldingRecord();
  TORUCashflow& purchase = FPurchaseCashflow ? *FPurchaseCashflow : *Cashflow;
  const bool byDCF = Global().IRRPurchaseCalcMethod() == IRRPurchDCF;
  auto equivalentYield = [&](double iPrice) {
    if (byDCF) return purchase.EquivalentYieldWithPurchaseCostsForValueForObj(iPrice, &holding);
    std::unique_ptr<TORUTraditionalValueBase> solved =
        SolveTraditionalEquivalentYieldNetOfPurchaseCosts(holding, false, &purchase, iPrice);
    return solved ? solved->EquivalentRate() : 0.0;
  };
  // The first non-zero figure in the order price, initial yield, equivalent yield wins and the
  // others are recalculated: with PurchPrice 1,000,000 and PurchInit both given, PurchInit is
  // overwritten.
  if (PurchPrice != 0) {
    PurchInit = record.GetPurchInitYieldFromPrice(PurchPrice);
    PurchEq = equivalentYield(PurchPrice);
  } else if (PurchInit != 0) {
    PurchPrice = record.GetPurchPriceFromInitialYield(PurchInit);
    PurchEq = equivalentYield(PurchPrice);
  } else {
    PurchPrice = byDCF ? purchase.GetDCFValueForRateForObjectWithPurchaseCosts(PurchEq, &holding)
                       : TraditionalValueAtRateNetOfPurchaseCosts(holding, &purchase, PurchEq);
    PurchInit = record.GetPurchInitYieldFromPrice(PurchPrice);
  }
  holding.SetPurchasePrice(PurchPrice);
  // Laid again once the holding has its new price, so later steps do not work on periods laid
  // before it.
  Cashflow->DoIRRCashflow(&holding);
}

void TORUIRRScenario::CompleteSaleSide() {
  TORUHoldingObject& holding = MainHolding();
  TORUHoldingObjectCFDataRecord& record = MainHoldingRecord();
  // Puts the shared cash flow in its exit state, which must not outlast this method; hence the
  // reset on both the normal and the raising path.
  Cashflow->SetForIRRExitCalc();
  try {
    if (SalePrice != 0) {
      SaleInit = record.GetSaleInitYieldFromPrice(SalePrice);
      SaleEq = Cashflow->ExitEqYieldWithSaleCostsForValueForObj(SalePrice, &holding);
    } else if (SaleInit != 0) {
      SalePrice = record.GetSalePriceFromInitYield(SaleInit);
      // A price of 0 gives nothing to solve from, so SaleEq keeps its value.
      if (SalePrice != 0) SaleEq = Cashflow->ExitEqYieldWithSaleCostsForValueForObj(SalePrice, &holding);
    } else if (SaleEq != 0) {
      SalePrice = Cashflow->GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(SaleEq, &holding);
      SaleInit = record.GetSaleInitYieldFromPrice(SalePrice);
    }
    SetResidualRates(SaleEq);
  } catch (...) {
    Cashflow->ResetAfterIRRExitCalc();
    throw;
  }
  Cashflow->ResetAfterIRRExitCalc();
}

// The ungeared IRR books the same prices: both come from one walk of the periods.
void TORUIRRScenario::CalculateIRRValueFromPrices() {
  IRRValue = Cashflow->CalculateIRRValuesFromPrices(PurchPrice, SalePrice, IRRValueUngeared);
  ApplyPricesToRecords();
}

void TORUIRRScenario::CalculatePurchasePriceFromIRRAndSale() {
  PurchPrice = Cashflow->CalculatePurchasePriceFromIRRAndSale(IRRValue, SalePrice);
  ApplyPricesToRecords();
}

void TORUIRRScenario::CalculateSalePriceFromIRRAndPurchase() {
  SalePrice = Cashflow->CalculateSalePriceFromIRRAndPurchase(IRRValue, PurchPrice);
  ApplyPricesToRecords();
}

void TORUIRRScenario::ApplyPricesToRecords() {
  TORUHoldingObject& holding = MainHolding();
  TORUHoldingObjectCFDataRecord& record = MainHoldingRecord();
  if (record.NumberOfCFPeriods() == 0) return;
  TORUCFPeriodData* last = record.CFPeriodData(record.NumberOfCFPeriods() - 1);
  // A row is booked only while its price is 0, so a second call does not count the sale twice. A
  // SalePrice of 1,000,000 with a cost rate of 0.02 books costs of 20,000 and adds 980,000 to both
  // net incomes.
  if (last->SalePrice() == 0) {
    TORUHOValuationSettings* sets = holding.HoldingObjectValSets();
    last->SetSalePrice(SalePrice);
    last->SetSaleCosts((sets ? sets->SaleCosts() : 0) * SalePrice);
    last->NetIncomeWithLoans += SalePrice - last->SaleCosts();
    last->NetIncomeWithoutLoans += SalePrice - last->SaleCosts();
    record.SalePrice = SalePrice;
  }
  TORUCFPeriodData* first = record.CFPeriodData(0);
  // The purchase is taken off with its costs: a price of 1,000,000 and costs of 50,000 lower both
  // net incomes by 1,050,000. With a single period this is the same row as the sale's.
  if (first->PurchasePrice() == 0) {
    first->SetPurchasePrice(PurchPrice);
    first->SetPurchaseCosts(holding.GetPurchaseCostsForPrice(PurchPrice));
    first->NetIncomeWithLoans -= PurchPrice + first->PurchaseCosts();
    first->NetIncomeWithoutLoans -= PurchPrice + first->PurchaseCosts();
    record.PurchasePrice = PurchPrice;
  }
}

double TORUIRRScenario::PurchPriceWithCostsForYieldCalcs() const {
  const TORUCFDataRecord* main = MainCFDataRecord();
  auto* holding = main ? dynamic_cast<TORUHoldingObject*>(main->ORUObject()) : nullptr;
  TORUHOValuationSettings* sets = holding ? holding->HoldingObjectValSets() : nullptr;
  // The rate is a fraction: 1,000,000 at 0.05 gives 1,050,000. Without a holding or its settings
  // the bare price comes back, where MainHolding would raise for want of a holding.
  return holding ? PurchPrice * (1 + (sets ? sets->PurchaseCosts() : 0)) : PurchPrice;
}
