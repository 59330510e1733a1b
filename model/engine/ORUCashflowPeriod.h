#pragma once
// TORUCashflowPeriod: the top period of one grid period (or of the extra
// exit period) of a run; its figures are the sums over its children, the
// period of the object being valued.

#include "model/engine/ORUHoldingObjectCashflow.h"

class TORUEstateCashflowPeriod;
class TORUPortfolioCashflowPeriod;

class TORUCashflowPeriod : public TORUHoldingObjectCashflowPeriod {
 public:
  using TORUHoldingObjectCashflowPeriod::TORUHoldingObjectCashflowPeriod;

  // Always a new child period.
  TORUPortfolioCashflowPeriod* AddPortfolioCFPeriod(TORUObject* iPortfolioObject);
  // The existing child period of the estate, else a new one.
  TORUEstateCashflowPeriod* AddEstateCFPeriod(TORUObject* iEstateObject);
};
