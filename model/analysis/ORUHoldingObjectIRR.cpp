// The IRR valuation of a holding: purchase price, sale price and internal
// rate of return over the hold period, the missing one solved from the other two.

#include "model/holdings/ORUHoldingObject.h"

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
