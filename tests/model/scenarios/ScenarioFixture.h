#pragma once
// The regression suite's standard portfolio for scenario tests, valued
// 12-monthly in arrears unless asked otherwise, with a way to set a
// holding's costs and to add further standard units.

#include "model/settings/ORUHOValuationSettings.h"
#include "tests/model/engine/StandardPortfolio.h"

namespace scenario_test {

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

struct StandardPortfolio : kestro_test::StandardPortfolio {
  explicit StandardPortfolio(TValuationPeriod iBasis = vpTWELVEMONTHLY,
                             TValuationAdvanceOrArrears iTiming = valInArrears)
      : kestro_test::StandardPortfolio(iBasis, iTiming) {}

  static void SetCosts(TORUHoldingObject& iHolding, double iPurchase, double iSale,
                       TStampDutyType iStampDuty) {
    if (TORUHOValuationSettings* sets = iHolding.HoldingObjectValSets()) {
      sets->SetPurchaseCosts(iPurchase);
      sets->SetSaleCosts(iSale);
      sets->SetStampDutyType(iStampDuty);
    }
  }

  static TORUTenancy* AddStandardTenancy(TORUEstate& iEstate, const char* iName) {
    return kestro_test::AddStandardUnit(iEstate, iName, pdInAdvance);
  }
};

}  // namespace scenario_test
