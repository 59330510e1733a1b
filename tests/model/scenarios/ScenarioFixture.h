#pragma once
// The regression suite's standard portfolio for scenario tests: one estate
// with one unit let from 1 Sep 2006 for 25 years at 10,000 a year paid
// quarterly in advance, ERV 10,000 without growth, every rate 10%, no
// purchase or sale costs, valued from 1 Sep 2006 over 120 months.

#include <memory>

#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace scenario_test {

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

struct StandardPortfolio {
  FormatSettingsGuard formats;
  ClockGuard clock{D(2006, 9, 1)};
  UserInteractionGuard ui;
  std::unique_ptr<TORUPortfolioManager> manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = nullptr;
  TORUEstate* estate = nullptr;
  TORUTenancy* tenancy = nullptr;

  explicit StandardPortfolio(TValuationPeriod iBasis = vpTWELVEMONTHLY,
                             TValuationAdvanceOrArrears iTiming = valInArrears) {
    FormatSettings() = TFormatSettings();
    TORUGlobalValuationSettings& global = Global();
    global.SetValuationDate(D(2006, 9, 1));
    global.SetHoldPeriod(120);
    global.SetCashflowPeriods(iBasis);
    global.SetValuationInAdvanceOrArrears(iTiming);
    portfolio = manager->AddPortfolio();
    estate = portfolio->AddEstate();
    for (TORUHoldingObject* h : {static_cast<TORUHoldingObject*>(portfolio), static_cast<TORUHoldingObject*>(estate)})
      SetCosts(*h, 0, 0, sdtNone);
    tenancy = AddStandardTenancy(*estate, "Unit 1");
    manager->SetValuationType(vtDCF);
  }

  static void SetCosts(TORUHoldingObject& iHolding, double iPurchase, double iSale, TStampDutyType iStampDuty) {
    if (TORUHOValuationSettings* sets = iHolding.HoldingObjectValSets()) {
      sets->SetPurchaseCosts(iPurchase);
      sets->SetSaleCosts(iSale);
      sets->SetStampDutyType(iStampDuty);
    }
  }

  static TORUTenancy* AddStandardTenancy(TORUEstate& iEstate, const char* iName) {
    TORUTenancy* t = iEstate.AddBlankTenancy();
    t->EventList()->ClearAllEvents();  // those built when the unit joined the tree
    t->UnitAddressName = iName;
    t->SetLeaseStart(D(2006, 9, 1));
    t->SetLeaseLengthInMonths(300);
    t->SetReviewPatternInYears(5);
    t->SetCurrentRentPA(Currency(10000.0));
    t->ERV()->SetAmountUnweighted(Currency(10000.0));
    t->ERV()->SetUseGrowth(false);
    t->RentInAdvanceOrArrears = pdInAdvance;
    t->PaymentsMade = pmQuarterly;
    TORUTenancyValuationSettings& set = *t->TenValSets();
    set.SetDiscountRate(0.1);
    set.SetHardcoreRate(0.1);
    set.SetTopsliceRate(0.1);
    set.SetExitCapRate(0.1);
    set.SetRenewLease(true);
    set.SetNewLeaseLengthSameAsOld(true);
    return t;
  }

  TORUGlobalValuationSettings& Global() { return *manager->GlobalValuationSettings(); }
};

}  // namespace scenario_test
