#pragma once
// The regression suite's standard unit: let from 1 Sep 2006 for 25 years at
// 10,000 a year paid quarterly, reviewed every 5 years, ERV 10,000 without
// growth, renewed on the same terms, every rate of its set at 10%.

#include <string>

#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

namespace kestro_test {

inline TORUTenancy* AddStandardUnit(TORUEstate& iEstate, const std::string& iName, TAdvanceOrArrears iTiming) {
  TORUTenancy* unit = iEstate.AddBlankTenancy();
  unit->EventList()->ClearAllEvents();  // those built when the unit joined the tree
  unit->UnitAddressName = iName;
  unit->SetLeaseStart(EncodeDate(2006, 9, 1));
  unit->SetLeaseLengthInMonths(300);
  unit->SetReviewPatternInYears(5);
  unit->SetCurrentRentPA(Currency(10000.0));
  unit->ERV()->SetAmountUnweighted(Currency(10000.0));
  unit->ERV()->SetUseGrowth(false);
  unit->RentInAdvanceOrArrears = iTiming;
  unit->PaymentsMade = pmQuarterly;
  TORUTenancyValuationSettings& set = *unit->TenValSets();
  set.SetDiscountRate(0.1);
  set.SetHardcoreRate(0.1);
  set.SetTopsliceRate(0.1);
  set.SetExitCapRate(0.1);
  set.SetRenewLease(true);
  set.SetNewLeaseLengthSameAsOld(true);
  return unit;
}

}  // namespace kestro_test
