/*
 * Checks how the valuation settings derive dates, take over defaults, scale rates and come back
 * from a save and load. The global settings tie a valuation date, a hold in months and an end date
 * together: setting the hold moves the end date, and setting the end date recounts the hold, so
 * the order of the setter calls decides what a test ends up with. The manager tests then reach the
 * global settings and the tenancy, holding object and cost lists through one manager and check
 * that a change made there arrives in each part.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/SysUtils.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

}  // namespace

TEST(GlobalSettings, HoldPeriodAndEndDateKeptInStep) {
  TORUGlobalValuationSettings g;
  // The valuation date comes first because the hold and the end date only follow each other once
  // it is set. 120 months from 15 Jan 2020 run to the day before 15 Jan 2030. The 121st month ends
  // on 14 Feb 2030, so an end date of 20 Jan still counts 120 and 14 Feb counts 121.
  g.SetValuationDate(D(2020, 1, 15));
  g.SetHoldPeriod(120);
  EXPECT_EQ(g.EndDate(), D(2030, 1, 14));
  g.SetEndDate(D(2030, 1, 20));
  EXPECT_EQ(g.HoldPeriod(), 120);
  g.SetEndDate(D(2030, 2, 14));
  EXPECT_EQ(g.HoldPeriod(), 121);
  EXPECT_EQ(g.EndDate(), D(2030, 2, 14));

  // The 0.6 is a time of day, which the setter drops. One month on from 31 Jan 2020 is cut to 29
  // Feb, the last day of that month, and the run ends the day before, on the 28th. A hold of 0
  // therefore ends the day before the valuation date.
  g.SetValuationDate(D(2020, 1, 31) + 0.6);
  EXPECT_EQ(g.ValuationDate(), D(2020, 1, 31));
  g.SetHoldPeriod(1);
  EXPECT_EQ(g.EndDate(), D(2020, 2, 28));
  g.SetHoldPeriod(0);
  EXPECT_EQ(g.EndDate(), D(2020, 1, 30));

  TORUGlobalValuationSettings apart;  // no valuation date: neither follows the other
  apart.SetHoldPeriod(12);
  apart.SetEndDate(D(2030, 1, 1));
  EXPECT_EQ(apart.HoldPeriod(), 12);
  EXPECT_EQ(apart.EndDate(), D(2030, 1, 1));
}

// The hold is the whole months from the valuation date that end on or before
// the end date; the run ends on the last day of the last of them.
TEST(GlobalSettings, AnEndDateHoldsTheWholeMonthsEndingByIt) {
  // Here months is the hold counted from endDate, and holdEnd is the last day of that hold, which
  // may be earlier than endDate. In the last case 13 Feb 2030 is one day short of the end of the
  // 121st month, so 120 months are held and they end on 14 Jan.
  struct {
    TDateTime valuationDate, endDate;
    int months;
    TDateTime holdEnd;
  } const cases[] = {
      {D(2006, 9, 1), D(2016, 9, 1), 120, D(2016, 8, 31)},   // the regression suite's end date
      {D(2006, 9, 1), D(2016, 8, 31), 120, D(2016, 8, 31)},  // the day the 120th month ends
      {D(2021, 1, 31), D(2027, 1, 31), 72, D(2027, 1, 30)},  // a 73rd month would end on 27 Feb
      {D(2021, 1, 31), D(2027, 2, 27), 73, D(2027, 2, 27)},
      {D(2020, 1, 15), D(2030, 2, 13), 120, D(2030, 1, 14)},
  };
  for (const auto& c : cases) {
    TORUGlobalValuationSettings g;
    g.SetValuationDate(c.valuationDate);
    g.SetEndDate(c.endDate);
    const std::string what =
        FormatDateTime("d mmm yyyy", c.valuationDate) + " to " + FormatDateTime("d mmm yyyy", c.endDate);
    EXPECT_EQ(g.HoldPeriod(), c.months) << what;
    // Setting an end date never snaps it to a month end: EndDate gives back the date that was set,
    // while HoldPeriodEndDate is worked out from the counted months.
    EXPECT_EQ(g.EndDate(), c.endDate) << what << ": the file's date is kept";
    EXPECT_EQ(g.HoldPeriodEndDate(), c.holdEnd) << what;
  }
}

TEST(GlobalSettings, HalfWayThroughHoldPeriod) {
  TORUGlobalValuationSettings g;
  g.SetValuationDate(D(2020, 1, 1));
  g.SetEndDate(D(2029, 12, 31));
  // The dates span 120 months, and the expected half-way date is 59 months after the valuation
  // date, the first day of the 60th month, not 1 Jan 2025.
  EXPECT_EQ(g.HalfWayThroughHoldPeriod(), D(2024, 12, 1));
}

TEST(GlobalSettings, ApplyingDefaults) {
  TORUDefaultSettings d;
  d.SetExitYieldMethod(eyOnERVAtValuationEndDate);
  d.SetInitYieldMethod(iymInitialRent);
  d.SetHoldPeriodStartDate(D(2021, 3, 10));
  d.SetCashflowBasis(vpQUARTERLY);
  d.SetHoldPeriod(60);
  d.SetIncludeLoansInDCF(true);
  d.SetBalancingPayments(true);
  d.SetIRRGuess(0.12);
  d.SetAllocateGroundRentToUnits(true);
  d.SetIRRExitBasisDiffersFromCashflow(true);
  d.SetIRRExitBasis(vpYEARLY);
  d.SetIRRExitAdvanceArrears(valInAdvance);
  d.SetIRRPurchaseCalcMethod(IRRPurchDCF);
  TORUGlobalValuationSettings g;
  // These two start at values other than the ones expected below, so the checks prove that
  // applying defaults sets them back to in arrears and not allocated. The ground rent flag ends up
  // false even though the defaults hold true.
  g.SetValuationInAdvanceOrArrears(valInAdvance);
  g.SetAllocateGroundRentToUnits(true);
  g.SetDefaultSettings(&d);
  EXPECT_EQ(g.ExitYieldMethod(), eyOnERVAtValuationEndDate);
  EXPECT_EQ(g.InitYieldMethod(), iymInitialRent);
  EXPECT_EQ(g.ValuationDate(), D(2021, 3, 10));
  EXPECT_EQ(g.CashflowPeriods(), vpQUARTERLY);
  EXPECT_EQ(g.HoldPeriod(), 60);
  // The end date is not among the defaults. It follows from their start date and hold: 60 months
  // from 10 Mar 2021 end on 9 Mar 2026.
  EXPECT_EQ(g.EndDate(), D(2026, 3, 9));
  EXPECT_EQ(g.ValuationInAdvanceOrArrears(), valInArrears);
  EXPECT_FALSE(g.AllocateGroundRentToUnits());
  EXPECT_TRUE(g.IncludeLoansInDCF());
  EXPECT_TRUE(g.BalancingPayments());
  EXPECT_EQ(g.IRRGuess(), 0.12);
  EXPECT_TRUE(g.IRRExitYieldBasisDifferentFromValuation());
  EXPECT_EQ(g.IRRExitYieldBasisPeriod(), vpYEARLY);
  EXPECT_EQ(g.IRRExitYieldAdvanceOrArrears(), valInAdvance);
  EXPECT_EQ(g.IRRPurchaseCalcMethod(), IRRPurchDCF);
}

TEST(GlobalSettings, LoadKeepsStoredEndDate) {
  TORUGlobalValuationSettings g;
  g.SetCashflowPeriods(vpTHREEMONTHLY);
  g.SetValuationDate(D(2020, 1, 15));
  g.SetHoldPeriod(120);
  // Set after the hold, because SetHoldPeriod would move the end date again. The hold becomes 121,
  // whose own last day is 14 Feb 2030, so a load that worked the end date out from the hold would
  // lose the stored 20 Feb.
  g.SetEndDate(D(2030, 2, 20));
  g.SetIRRGuess(0.085);
  auto copy = ExpectRoundTrip<TORUGlobalValuationSettings>(&g);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->EndDate(), D(2030, 2, 20));
  EXPECT_EQ(copy->HoldPeriod(), 121);
  EXPECT_EQ(copy->CashflowPeriods(), vpTHREEMONTHLY);
}

TEST(SettingsManager, OwnsListsAndScalesRates) {
  TORUValuationSettingsManager m;
  // A new manager has no cost list, while the tenancy and holding object lists exist and start
  // with one set each.
  EXPECT_EQ(m.CostValuationSettingsList(), nullptr);
  EXPECT_EQ(m.TenancyValuationSettingsList()->NumberOfTenValSets(), 1);
  EXPECT_EQ(m.HoldingObjectValuationSettingsList()->NumberOfHOValSets(), 1);
  struct Case {
    TValuationPeriod period;
    double power;
  };
  for (Case c : {Case{vpMONTHLY, 1.0 / 12}, Case{vpQUARTERLY, 0.25}, Case{vpTHREEMONTHLY, 0.25},
                 Case{vpYEARLY, 1}, Case{vpTWELVEMONTHLY, 1}}) {
    m.GlobalValuationSettings()->SetCashflowPeriods(c.period);
    // The yearly rate is compounded down to one cashflow period, not divided: 10% a year gives
    // 1.1^0.25 - 1, about 2.41%, a quarter. The manager takes the period from its global settings,
    // so changing it there is enough.
    EXPECT_DOUBLE_EQ(m.ScaleRate(0.1), std::pow(1.1, c.power) - 1) << c.period;
  }
}

TEST(SettingsManager, DefaultsWithAndWithoutReset) {
  TORUDefaultSettings d;
  d.SetDiscountRate(0.09);
  d.SetPurchaseCosts(0.068);
  d.SetHoldPeriodStartDate(D(2020, 1, 15));
  d.SetHoldPeriod(120);
  TORUValuationSettingsManager m;
  m.SetDefaultSettings(&d);
  EXPECT_EQ(m.TenancyValuationSettingsList()->GetTenValSet(0)->DiscountRate(), 0.09);
  EXPECT_EQ(m.HoldingObjectValuationSettingsList()->GetHOValSet(0)->PurchaseCosts(), 0.068);
  EXPECT_EQ(m.GlobalValuationSettings()->EndDate(), D(2030, 1, 14));

  TORUValuationSettingsManager other;
  // The set gets a rate other than the 0.09 in the defaults, so overwriting it would show. Without
  // a reset the sets keep their own values.
  other.TenancyValuationSettingsList()->GetTenValSet(0)->SetDiscountRate(0.05);
  other.SetDefaultSettingsObjectNoResetValues(&d);
  EXPECT_EQ(other.TenancyValuationSettingsList()->GetTenValSet(0)->DiscountRate(), 0.05);
  EXPECT_EQ(other.GlobalValuationSettings()->HoldPeriod(), 120);  // global settings still apply them
}

TEST(SettingsManager, GrowthAndEquivalentRates) {
  TORUValuationSettingsManager m;
  EXPECT_FALSE(m.DoValuationSettingsContainGrowth());
  TORUTenancyValuationSettings* set = m.TenancyValuationSettingsList()->AddNewTenValSet();
  // A dated rate of 0 still counts as growth, because the entry itself is what matters.
  set->Growth()->AddNewRate(0, D(2022, 1, 1));
  EXPECT_TRUE(m.DoValuationSettingsContainGrowth());
  // Clearing removes the dated entry, so the next check depends on the initial rate alone.
  set->Growth()->ClearRates();
  set->Growth()->SetInitialRate(0.01);
  EXPECT_TRUE(m.DoValuationSettingsContainGrowth());

  // The set's own rate must be in place before the equivalent rate goes over it, since the reset
  // has to bring back exactly this 0.07.
  set->SetHardcoreRate(0.07);
  m.SetEquivalentRates(0.055);
  EXPECT_EQ(set->HardcoreRate(), 0.055);
  m.ResetRatesAfterEquivalentCalc();
  EXPECT_EQ(set->HardcoreRate(), 0.07);
}

TEST(SettingsManager, RoundTripReplacesFreshParts) {
  TORUValuationSettingsManager m;
  m.TenancyValuationSettingsList()->GetTenValSet(0)->SetExitCapRate(0.0725);
  m.TenancyValuationSettingsList()->AddNewTenValSet()->SetDescription("Industrial");
  m.HoldingObjectValuationSettingsList()->AddNewHOValSet()->SetCorrespondingEstateID("E1");
  m.GlobalValuationSettings()->SetValuationDate(D(2020, 1, 15));
  m.GlobalValuationSettings()->SetHoldPeriod(120);
  // A new manager already has lists and global settings of its own. The loaded ones must take
  // their place: the ids match the saved ones, and there are two sets in each list, not the fresh
  // one plus two.
  auto copy = ExpectRoundTrip<TORUValuationSettingsManager>(&m);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->CostValuationSettingsList(), nullptr);
  EXPECT_EQ(copy->TenancyValuationSettingsList()->ORUID(), m.TenancyValuationSettingsList()->ORUID());
  EXPECT_EQ(copy->TenancyValuationSettingsList()->Parent(), copy.get());
  ASSERT_EQ(copy->TenancyValuationSettingsList()->NumberOfTenValSets(), 2);
  EXPECT_EQ(copy->TenancyValuationSettingsList()->GetTenValSet(0)->ExitCapRate(), 0.0725);
  EXPECT_EQ(copy->HoldingObjectValuationSettingsList()->NumberOfHOValSets(), 2);
  EXPECT_EQ(copy->GlobalValuationSettings()->ORUID(), m.GlobalValuationSettings()->ORUID());
  EXPECT_EQ(copy->GlobalValuationSettings()->EndDate(), D(2030, 1, 14));
}

TEST(SettingsManager, LoadedCostListIsKept) {
  TORUValuationSettingsManager m;
  // Since a manager starts without a cost list, the tree is built by hand: each object gets its
  // parent's id, the group is offered to the list through Test, and the list to the manager
  // through LinkChild. The manager keeps the very object it is given, not a copy.
  auto* costs = new TORUCostValuationSettingsList();
  costs->SetParentID(m.ORUID());
  auto* group = new TORUCostValuationSettings();
  group->SetDescription("Insurance");
  group->SetParentID(costs->ORUID());
  costs->Test(group);
  m.LinkChild(costs);
  ASSERT_EQ(m.CostValuationSettingsList(), costs);
  auto copy = ExpectRoundTrip<TORUValuationSettingsManager>(&m);
  ASSERT_TRUE(copy);
  ASSERT_NE(copy->CostValuationSettingsList(), nullptr);
  EXPECT_EQ(copy->CostValuationSettingsList()->GetCostValSet(0)->Description(), "Insurance");
}
