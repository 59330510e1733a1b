/*
 * Hangs child periods under a top period; an estate period, found or new, also passes through
 * NewEstatePeriodWithRoom, while a portfolio period does not.
 */
#include "model/engine/ORUCashflowPeriod.h"

#include "model/engine/ORUEstateCashflow.h"
#include "model/engine/ORUPortfolioCashflow.h"

TORUPortfolioCashflowPeriod* TORUCashflowPeriod::AddPortfolioCFPeriod(TORUObject* iPortfolioObject) {
  return AddChildPeriod<TORUPortfolioCashflowPeriod>(iPortfolioObject, true);
}

TORUEstateCashflowPeriod* TORUCashflowPeriod::AddEstateCFPeriod(TORUObject* iEstateObject) {
  return NewEstatePeriodWithRoom(ExistingOrNewChildPeriod<TORUEstateCashflowPeriod>(iEstateObject, true));
}
