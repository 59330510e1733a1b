#pragma once
// TORUIRRScenario: the scenario of an IRR run of a portfolio or estate. Next
// to the records it holds the purchase side (price, initial and equivalent
// yield), the sale side and the IRR, and solves whichever of price, sale and
// rate the caller left at 0. A figure of exactly 0 means "not given".

#include "model/scenarios/ORUScenario.h"

class TORUIRRScenario : public TORUScenario {
 public:
  explicit TORUIRRScenario(TORUSaveableObject* AParent = nullptr);

  double PurchPrice = 0;
  double PurchInit = 0;
  double PurchEq = 0;
  double SalePrice = 0;
  double SaleInit = 0;
  double SaleEq = 0;
  double IRRValue = 0;
  double IRRValueUngeared = 0;

  // Keeps the second cash flow (valued with early sales ignored; not owned;
  // null to value the purchase side on the first) and builds the records
  // from the first.
  using TORUScenario::CreateDataRecord;
  void CreateDataRecord(TORUCashflow* iCashflow, TORUCashflow* iCashflowNoEarlySales) override;
  TORUCashflow* PurchaseCashflow() const { return FPurchaseCashflow; }
  // As CreateDataRecord, for a caller that sets the cash flow up afresh
  // before it reads it again (CompleteIRRValues does): the quarterly set-up
  // the companion's pass leaves is not undone first.
  void CreateDataRecordBeforeNewSetUp(TORUCashflow* iCashflow, TORUCashflow* iCashflowNoEarlySales);
  // Also drops the purchase cash flow once the valued object is forgotten.
  void ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing) override;

  // Solves the figures left at 0 (see the class comment).
  void CompleteIRRValues();
  void CalculateIRRValueFromPrices();  // the ungeared IRR of the same prices too
  void CalculatePurchasePriceFromIRRAndSale();
  void CalculateSalePriceFromIRRAndPurchase();
  // The purchase price grossed up by the holding's purchase-cost rate.
  double PurchPriceWithCostsForYieldCalcs() const;

 protected:
  void SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) override;
  void SetTrueEquivalentYields(TORUObject* iObject) override;
  void DoTrueEquivalentYieldPass() override;
  // Rows filled as the base class fills them; the records' figures switch no loans.
  const std::type_info& RowsFilledAs() const override { return typeid(TORUScenario); }

 private:
  void CompletePurchaseSide();
  void CompleteSaleSide();
  // Books the solved prices in the main holding record's first and last rows.
  void ApplyPricesToRecords();
  TORUHoldingObject& MainHolding() const;
  TORUHoldingObjectCFDataRecord& MainHoldingRecord() const;

  TORUCashflow* FPurchaseCashflow = nullptr;
  bool FNewSetUpFollows = false;
};
