// The costs of units and properties inside a real portfolio manager's file:
// the units' own costs, the estate's per-unit costs copied onto its units
// for a run, initial-yield figures and cost totals.

#include <gtest/gtest.h>

#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/eval/orusetofdates.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/SysUtils.h"
#include "tests/model/costs/PropertyFile.h"

namespace {

using kestro_test::D;
using kestro_test::LetUnit;
using kestro_test::PropertyFile;

TORUAdvancedCost* AddEstateCost(TORUEstate& AEstate) {
  return dynamic_cast<TORUAdvancedCost*>(AEstate.AddAdvancedCost());
}

}  // namespace

TEST(TenancyCosts, FactoriesAndQueries) {
  PropertyFile f;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  EXPECT_FALSE(unit->HasCapitalExpenditure());
  EXPECT_FALSE(unit->HasRevenueAdjustment());
  TORUAdvancedCost* vacant = unit->AddVacantUnitCost();
  TORUAdvancedCost* let = unit->AddLetUnitCost();
  TORUAdvancedCost* fromDate = unit->AddFromDateCost();
  ASSERT_EQ(unit->GetNumberOfCosts(), 3);
  EXPECT_EQ(unit->GetCost(0), vacant);
  EXPECT_EQ(unit->GetCost(2), fromDate);
  EXPECT_EQ(unit->GetCost(3), nullptr);
  EXPECT_EQ(vacant->AdvancedCostType(), actUnitVacant);
  EXPECT_EQ(let->AdvancedCostType(), actUnitLet);
  EXPECT_EQ(fromDate->AdvancedCostType(), actFromDate);
  EXPECT_FALSE(fromDate->IncludeInInitialYieldRent) << "a from-date cost stays out of the initial-yield rent";
  EXPECT_TRUE(let->IncludeInInitialYieldRent);
  EXPECT_EQ(let->Parent(), unit);
  EXPECT_TRUE(unit->HasCapitalExpenditure()) << "new costs are capital expenditure";
  EXPECT_FALSE(unit->HasRevenueAdjustment());
  let->SetIsCapitalExpenditure(false);
  EXPECT_TRUE(unit->HasRevenueAdjustment());
  EXPECT_TRUE(f.estate->HasCapitalExpenditure()) << "through its unit";
}

// A unit let from 1 September 2016, vacant at the valuation date, with a
// revenue cost of 12,000 while vacant: its initial-yield rent is -12,000 and
// the property's summary shows the cost as a passing revenue adjustment; the
// same cost on the estate counts for the vacant unit again.
TEST(TenancyCosts, VoidCostMakesTheInitialYieldRentNegative) {
  PropertyFile f;
  TORUTenancy* unit = f.estate->AddBlankTenancy();
  unit->SetCurrentlyVacant(true);
  unit->SetLeaseStart(D(2016, 9, 1));
  auto setUp = [](TORUAdvancedCost& ACost) {
    ACost.SetIsCapitalExpenditure(false);
    ACost.InputAmount = 12000;
    ACost.CostFormulaType = cftAmount;
    ACost.SetVacantCostPaymentInterval(vpiMonthly);
  };
  setUp(*unit->AddVacantUnitCost());
  f.estate->PrepareForValuation();
  EXPECT_DOUBLE_EQ(unit->GetInitYieldForInitialRent(), -12000);
  EXPECT_DOUBLE_EQ(f.estate->GetInitialRentSummaryRec().PassingRevAdj, 12000);
  EXPECT_DOUBLE_EQ(f.estate->GetRevAdjAnnualisedForInitialRent(), 12000);

  TORUAdvancedCost* onEstate = AddEstateCost(*f.estate);
  ASSERT_NE(onEstate, nullptr);
  onEstate->SetAdvancedCostType(actUnitVacant);
  setUp(*onEstate);
  f.estate->PrepareForValuation();
  EXPECT_DOUBLE_EQ(f.estate->GetInitialRentSummaryRec().PassingRevAdj, 24000);
  EXPECT_EQ(onEstate->Parent(), f.estate) << "given back after the summary";
  EXPECT_DOUBLE_EQ(f.estate->GetRevAdjAnnualisedForInitialRent(), 24000);

  unit->SetCurrentlyVacant(false);
  unit->SetLeaseStart(D(2012, 1, 1));
  f.estate->PrepareForValuation();
  EXPECT_DOUBLE_EQ(unit->GetInitialAnnualisedTotalOfRevenueAdjustments(), 0)
      << "a let unit pays no void cost";
}

// Two units let from 1 January 2012 on the 1st of the month; the estate's
// revenue cost of 100 a month while let and its capital cost of 300 on
// 1 July 2015 apply per unit, its capital cost of 500 to the property as a
// whole.
TEST(TenancyCosts, ARunCopiesTheEstatesPerUnitCostsOntoItsUnitsAndDropsThem) {
  PropertyFile f;
  TORUTenancy* first = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  TORUTenancy* second = LetUnit(*f.estate, D(2012, 1, 1), 20000);
  TORUAdvancedCost* perUnit = AddEstateCost(*f.estate);
  TORUAdvancedCost* perUnitCapital = AddEstateCost(*f.estate);
  TORUAdvancedCost* property = AddEstateCost(*f.estate);
  ASSERT_TRUE(perUnit && perUnitCapital && property);
  perUnit->ChangeCostType(actUnitLet);
  perUnit->SetIsCapitalExpenditure(false);
  perUnit->InputAmount = 100;
  perUnitCapital->SetAppliedPerUnit(true);
  perUnitCapital->InputAmount = 300;
  perUnitCapital->SetCostStartDate(D(2015, 7, 1));
  property->SetAppliedPerUnit(false);
  property->SetCostPerPeriod(Currency(500.0));

  f.estate->BeginValuation();
  for (TORUTenancy* unit : {first, second}) {
    ASSERT_EQ(unit->GetNumberOfCosts(), 2) << "a copy of each per-unit cost";
    for (int i = 0; i < 2; ++i) {
      TORUAdvancedCost* copy = unit->GetCost(i);
      EXPECT_TRUE(copy->TempAllocatedCost);
      EXPECT_TRUE(copy->OrriginalCost == perUnit || copy->OrriginalCost == perUnitCapital);
      EXPECT_EQ(copy->Parent(), unit);
      EXPECT_NE(copy->ORUID(), copy->OrriginalCost->ORUID());
    }
    EXPECT_NE(unit->GetCost(0)->OrriginalCost, unit->GetCost(1)->OrriginalCost);
  }
  EXPECT_TRUE(perUnitCapital->AllocatedToUnits);
  EXPECT_FALSE(property->AllocatedToUnits);
  TORUCashflow& cf = *f.manager->Cashflow();
  cf.DoDCFFromObjectsYields(f.estate);
  const TORUBaseCashflowPeriod* period = cf.CashflowPeriod(0);
  ASSERT_NE(period, nullptr);
  int months = 0;
  for (TDateTime d = D(2015, 6, 1); d <= period->EndDate(); d = IncMonth(d, 1)) ++months;
  for (TORUTenancy* unit : {first, second}) {
    const TORUBaseCashflowPeriod* own = cf.PeriodForObject(0, unit);
    ASSERT_NE(own, nullptr);
    EXPECT_DOUBLE_EQ(own->GetRevenueAdjustmentsOther(), 100.0 * months) << unit->UnitAddressName;
    EXPECT_DOUBLE_EQ(own->GetCapitalExpenditureCosts(), 300)
        << unit->UnitAddressName << ": booked by its copy";
  }
  const TORUBaseCashflowPeriod* estateCost = cf.PeriodForObject(0, perUnitCapital);
  EXPECT_TRUE(estateCost == nullptr || estateCost->GetCosts() == 0)
      << "not booked a second time by the estate";
  f.estate->EndValuation();
  EXPECT_EQ(first->GetNumberOfCosts(), 0);
  EXPECT_EQ(second->GetNumberOfCosts(), 0);
  EXPECT_FALSE(perUnitCapital->AllocatedToUnits);
  EXPECT_EQ(f.estate->NumberOfChildren(), 5) << "the estate keeps its units and its own costs";
}

// A run left open: the next run's copies replace its copies, and the cash
// flow that read the old ones forgets that run before they go.
TEST(TenancyCosts, ARunAfterOneLeftOpenMakesItsOwnCopiesOnly) {
  PropertyFile f;
  TORUTenancy* first = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  TORUTenancy* second = LetUnit(*f.estate, D(2012, 1, 1), 20000);
  TORUAdvancedCost* perUnit = AddEstateCost(*f.estate);
  ASSERT_NE(perUnit, nullptr);
  perUnit->SetAppliedPerUnit(true);
  perUnit->InputAmount = 300;
  perUnit->SetCostStartDate(D(2015, 7, 1));
  TORUCashflow& cf = *f.manager->Cashflow();
  f.estate->BeginValuation();
  cf.DoDCFFromObjectsYields(f.estate);
  ASSERT_TRUE(cf.RefersTo(first->GetCost(0)));

  f.estate->BeginValuation();
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 0) << "the run that read the old copies is forgotten";
  for (TORUTenancy* unit : {first, second}) {
    ASSERT_EQ(unit->GetNumberOfCosts(), 1) << unit->UnitAddressName;
    EXPECT_TRUE(unit->GetCost(0)->TempAllocatedCost);
    EXPECT_EQ(unit->GetCost(0)->OrriginalCost, perUnit);
  }
  cf.DoDCFFromObjectsYields(f.estate);
  EXPECT_TRUE(cf.RefersTo(second->GetCost(0)));
  f.estate->EndValuation();
  EXPECT_EQ(first->GetNumberOfCosts() + second->GetNumberOfCosts(), 0);
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 0);
  EXPECT_FALSE(perUnit->AllocatedToUnits);
}

TEST(TenancyCosts, PaymentDatesWhileLetOrVacantComeFromTheUnit) {
  PropertyFile f;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  TORUAdvancedCost* cost = unit->AddLetUnitCost();
  TORUSetOfDates dates;
  unit->GetUnitLetPaymentDatesForPeriod(D(2015, 6, 1), D(2030, 1, 1), 12, 0, *cost, dates);
  ASSERT_GT(dates.Count(), 0);
  EXPECT_LE(dates.GetDate(dates.Count() - 1), D(2025, 6, 1)) << "never past the valuation end date";

  unit->EventList()->ClearAllEvents();
  TORUSetOfDates kept;
  kept.AddDate(D(2016, 1, 1), 1);
  unit->GetVoidPaymentDatesForPeriod(D(2015, 6, 1), D(2025, 6, 1), *cost, kept);
  EXPECT_EQ(kept.Count(), 1) << "a unit without events adds no void dates";
}

TEST(TenancyCosts, TotalsOfCosts) {
  PropertyFile f;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  struct Cost {
    TORUObject* owner;
    int payments;
    double amount;
    bool capital;
  } costs[] = {
      {f.estate, 3, 500, true},  // 1,500 of capital expenditure
      {f.estate, 4, 25, false},  // 100 of revenue
      {unit, 2, 100, true},      // 200 of the unit's capital expenditure
  };
  for (const Cost& c : costs) {
    TORUAdvancedCost* cost = c.owner == f.estate ? AddEstateCost(*f.estate) : unit->AddAdvancedCost();
    ASSERT_NE(cost, nullptr);
    cost->SetNumberOfPayments(c.payments);
    cost->SetCostPerPeriod(Currency(c.amount));
    cost->SetIsCapitalExpenditure(c.capital);
  }
  EXPECT_EQ(f.estate->GetTotalOfCosts(), Currency(1600.0)) << "the estate's own costs";
  EXPECT_DOUBLE_EQ(f.estate->GetTotalCapitalExpenditureOfCosts(), 1700) << "every capital cost below";
}

// A capital cost applied per unit by the estate values as the same cost held
// by each unit: the estate's own cost adds no payment and no exit value of
// its own beside its copies.
TEST(TenancyCosts, PerUnitCapitalCostValuesAsEachUnitsOwn) {
  auto value = [](bool iPerUnit) {
    PropertyFile f;
    TORUTenancy* first = LetUnit(*f.estate, D(2012, 1, 1), 10000);
    TORUTenancy* second = LetUnit(*f.estate, D(2012, 1, 1), 12000);
    auto setUp = [](TORUAdvancedCost& c) {
      c.ChangeCostType(actUnitLet);
      c.SetIsCapitalExpenditure(true);
      c.CostFormulaType = cftAmount;
      c.InputAmount = 300;
      c.SetCostStartDate(D(2015, 7, 1));
    };
    if (iPerUnit) {
      TORUAdvancedCost* cost = AddEstateCost(*f.estate);
      setUp(*cost);
      cost->SetAppliedPerUnit(true);
    } else {
      for (TORUTenancy* unit : {first, second}) setUp(*unit->AddLetUnitCost());
    }
    f.estate->BeginValuation();
    TORUCashflow& cf = *f.manager->Cashflow();
    cf.DoDCFFromObjectsYields(f.estate);
    const double v = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, f.estate);
    const double r = cf.GetResidualValueDiscountedWithoutPurchForRateForObject(f.estate, 0.08);
    f.estate->EndValuation();
    return std::make_pair(v, r);
  };
  const auto perUnit = value(true);
  const auto own = value(false);
  EXPECT_NE(own.second, 0) << "capital costs have exit values";
  EXPECT_DOUBLE_EQ(perUnit.first, own.first);
  EXPECT_DOUBLE_EQ(perUnit.second, own.second);
}

// A cost asked payment after payment gives at each date what a cost made
// anew gives there, for formulas naming each input of the unit and of its
// property, while vacant or let, also after it has moved from its unit to the
// estate and back.
TEST(TenancyCosts, EachPaymentsAmountIsThatOfACostMadeAnew) {
  PropertyFile f;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 10000);
  kestro_test::AddEvent<TORURentReviewEvent>(*unit->EventList(), D(2017, 1, 1), esCurrentCompleted, 13000);
  LetUnit(*f.estate, D(2016, 1, 1), 12000);
  const char* const formulas[] = {"0.03*UnitRent", "UnitERV/4",      "UnitArea+7",    "PropertyRent/10",
                                  "PropertyERV/3", "PropertyArea*2", "UR+PR-UnitArea"};
  const TDateTime dates[] = {D(2011, 6, 1), D(2015, 6, 1), D(2016, 3, 1),
                             D(2016, 3, 2), D(2018, 1, 1), D(2013, 1, 1)};
  for (const TORUAdvCostType type : {actUnitLet, actUnitVacant}) {
    for (const char* formula : formulas) {
      SCOPED_TRACE(std::string(formula) + (type == actUnitLet ? ", let" : ", vacant"));
      TORUAdvancedCost* cost = type == actUnitLet ? unit->AddLetUnitCost() : unit->AddVacantUnitCost();
      cost->SetFormula(formula);
      auto fresh = [&](TORUObject* AParent, TDateTime ADate) {
        TORUAdvancedCost made(AParent);
        made.SetAdvancedCostType(type);
        made.SetFormula(formula);
        return made.CostPerYearAtDate(ADate);
      };
      for (TORUObject* parent : {static_cast<TORUObject*>(unit), static_cast<TORUObject*>(f.estate),
                                 static_cast<TORUObject*>(unit)}) {
        TORUTemporaryParent moved(*cost, parent);
        for (const TDateTime d : dates)
          EXPECT_EQ(cost->CostPerYearAtDate(d), fresh(parent, d)) << DateToStr(d);
      }
    }
  }
}
