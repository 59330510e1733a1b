#pragma once
// The regression suite's standard file: one portfolio holding one estate
// with one unit, and the unit itself.

#include <memory>
#include <string>

#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/UserInteraction.h"

#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

namespace kestro_test {

// Let from 1 Sep 2006 for 25 years at 10,000 a year paid quarterly, reviewed
// every 5 years, ERV 10,000 without growth, renewed on the same terms, every
// rate of its set at 10%.
inline TORUTenancy* AddStandardUnit(TORUEstate& iEstate, const std::string& iName,
                                    TAdvanceOrArrears iTiming) {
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

// The regression suite's standard portfolio: one estate with one unit let
// from 1 Sep 2006 for 25 years at 10,000 a year paid quarterly in advance,
// ERV 10,000 without growth, every rate 10%, valued from 1 Sep 2006 over a
// hold period of 120 months, through the file's own cash flow.
struct StandardPortfolio {
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2006, 9, 1)};
  UserInteractionGuard ui;
  std::unique_ptr<TORUPortfolioManager> manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = nullptr;
  TORUEstate* estate = nullptr;
  TORUTenancy* tenancy = nullptr;

  explicit StandardPortfolio(TValuationPeriod iBasis, TValuationAdvanceOrArrears iTiming,
                             int iHoldMonths = 120) {
    FormatSettings() = TFormatSettings();
    TORUGlobalValuationSettings& global = Global();
    global.SetValuationDate(EncodeDate(2006, 9, 1));
    global.SetHoldPeriod(iHoldMonths);
    global.SetCashflowPeriods(iBasis);
    global.SetValuationInAdvanceOrArrears(iTiming);
    portfolio = manager->AddPortfolio();
    estate = portfolio->AddEstate();
    for (TORUHoldingObject* h :
         {static_cast<TORUHoldingObject*>(portfolio), static_cast<TORUHoldingObject*>(estate)})
      if (TORUHOValuationSettings* sets = h->HoldingObjectValSets()) {
        sets->SetPurchaseCosts(0);
        sets->SetSaleCosts(0);
        sets->SetStampDutyType(sdtNone);
      }
    tenancy = AddStandardUnit(*estate, "Unit 1", pdInAdvance);
    manager->SetValuationType(vtDCF);
  }
  TORUGlobalValuationSettings& Global() { return *manager->GlobalValuationSettings(); }
  TORUCashflow& Cashflow() { return *manager->Cashflow(); }

  // The run's value at the amounts' and exits' own rates, as a scenario reads it.
  double ValueAtOwnRates() {
    TORUCashflow& cf = Cashflow();
    double value = 0;
    for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i)
      value += cf.CashflowPeriod(i)->GetDiscountedNetIncomeWithoutLoans();
    const TORUResidualHolder* exit = cf.GetResidualHolderForObj(portfolio);
    return exit ? value + exit->ResidualValueDiscountedWithoutPurchaseCosts() : value;
  }
};

}  // namespace kestro_test
