/*
 * Checks traditional valuation, in which an estate or portfolio becomes a tree of value nodes for
 * its units, head leases and capital costs. Estate builds the file and its Run lays the cash flow;
 * a test then builds a tree, sets a rate on it and reads totals, slices, cost reports or summary
 * text. RegressionEstate instead goes through a whole scenario and compares its recorded value
 * with pinned figures. Objects have to be added and settings changed before the run or the tree
 * build that should see them. Most expected values are hand sums at 10% a year.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalCostPayments.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUBandedCosts.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/model/engine/StandardPortfolio.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Years' purchase in arrears of n years at i, by hand.
double YP(double i, double n) { return (1 - std::pow(1 + i, -n)) / i; }

// One estate in one portfolio with one unit let from 1 Sep 2006 for 25 years
// at 10,000 a year, ERV 10,000 without growth, every rate 10%, valued
// yearly in arrears from 1 Sep 2006.
struct Estate : kestro_test::StandardPortfolio {
  // The base constructor leaves the manager on a DCF valuation, so the type is switched here, once
  // the file is complete.
  Estate() : StandardPortfolio(vpTWELVEMONTHLY, valInArrears) { manager->SetValuationType(vtTrad); }

  TORUTenancy* AddUnit(const std::string& iName) {
    return kestro_test::AddStandardUnit(*estate, iName, pdInAdvance);
  }

  // One capital-expenditure payment of iAmount on 1 Sep 2007 (a year after the valuation date).
  TORUAdvancedCost* OnePaymentOf(TORUAdvancedCost* iCost, double iAmount) {
    // One payment of 1,000 is worth 1,000 / 1.1 = 909.09 at the cost's own rate. The interval of
    // 12 months matters once a test makes the cost continuous: it then pays yearly. The cost
    // passed in must not be null, and it is returned for chaining.
    iCost->InputAmount = iAmount;
    iCost->SetCostStartDate(D(2007, 9, 1));
    iCost->SetNumberOfPayments(1);
    iCost->SetMonthsBetweenPayments(12);
    iCost->CostRate = 0.1;
    return iCost;
  }
  TORUAdvancedCost* EstateCost(double iAmount) {
    return OnePaymentOf(dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost()), iAmount);
  }
  TORUAdvancedCost* UnitCost(TORUTenancy* iUnit, double iAmount) {
    auto* cost = new TORUAdvancedCost(iUnit);
    // The unit's child list takes the new cost, so tests keep a plain pointer and do not delete
    // it.
    iUnit->AddChild(cost, -1);
    cost->SetDescription("Roof");
    return OnePaymentOf(cost, iAmount);
  }

  // A fee of 1,000 at each rent review of the unit, which a run lays as a revenue adjustment.
  TORURentReviewAdjustment& ReviewFee() {
    // The adjustment belongs to the unit's own settings set. The reference stays usable after a
    // run, so a test can switch the fee off and run again.
    TORURentReviewAdjustment& fee = *tenancy->TenValSets()->RentReviewAdjustment();
    fee.SetEnabled(true);
    fee.SetFormula("1000");
    fee.SetDescription("Review fee");
    return fee;
  }

  // Sets everything up as a run does.
  TORUCashflow& Run() {
    // The manager keeps one cash flow, so a second run refills the same object. References to it
    // stay good, but periods should be fetched again after a rerun.
    TORUCashflow& cf = *manager->Cashflow();
    cf.DoDCFFromObjectsYields(portfolio);
    return cf;
  }
};

// 10,000 a year at 10% yearly in arrears from 1 Sep 2006 to 20 Dec 3016.
const double kPerpetuity = 10000 * YP(0.1, 1010);

// The regression suite's standard estate: the standard unit with an ERV of
// 12,000 valued on the hardcore method without split yields, with a letting
// void of 6 months. Its traditional value is the one its traditional
// valuation from the objects' own yields records, before purchase costs.
struct RegressionEstate : Estate {
  RegressionEstate() {
    tenancy->ERV()->SetAmount(Currency(12000.0));
    TORUTenancyValuationSettings& set = *tenancy->TenValSets();
    set.SetFrothRate(0.1);
    set.SetUseDualRates(false);
    set.SetTraditionalValuationMethod(tvmdHARDCORE);
    set.SetLettingVoidInMonths(6);
    set.SetRentFreePeriodOnReLet(0);
  }
  // Split yields: hardcore 6%, top slice 8%, term 6%, reversion 8%, froth as given.
  void SplitYields(TTradValuationMethod iMethod, double iFroth = 0.1) {
    // Both pairs of rates are set whatever the method, so that two cases can differ in the method
    // alone.
    TORUTenancyValuationSettings& set = *tenancy->TenValSets();
    set.SetUseDualRates(true);
    set.SetTraditionalValuationMethod(iMethod);
    set.SetHardcoreRate(0.06);
    set.SetTopsliceRate(0.08);
    set.SetTermRate(0.06);
    set.SetReversionRate(0.08);
    set.SetFrothRate(iFroth);
  }
  void Uplift(TDateTime iDate, double iAmount) {
    // The amount is the new rent, not the increase: an uplift to 11,000 in 2007 adds 1,000 a year
    // until the 2011 review.
    tenancy->EventList()->AddNewFixedUplift(iDate, 0)->SetUpLiftAmount(Currency(iAmount));
  }
  // A five-year lease at an ERV of 10,000 with a vacant-unit cost of its own.
  TORUAdvancedCost* VacantUnitCost() {
    tenancy->SetLeaseLengthInMonths(60);
    tenancy->ERV()->SetAmount(Currency(10000.0));
    auto* cost = new TORUAdvancedCost(tenancy);
    tenancy->AddChild(cost, -1);
    cost->SetAdvancedCostType(actUnitVacant);
    return cost;
  }
  // TradValuationFourCostCombinations: 12,000 while the unit of a five-year lease is vacant.
  TORUAdvancedCost* EstateVacantCost() {
    // Without the cost the unit is worth 37,908 for its first five years plus 120,000 / 1.1^5.5 =
    // 71,043 from the end of the six-month void, 108,951 together. The four cases take their cost
    // off that.
    tenancy->SetLeaseLengthInMonths(60);
    auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->AddAdvancedCost());
    cost->SetFormula("12000");
    cost->SetAdvancedCostType(actUnitVacant);
    cost->CostPaymentType = cptPerPeriod;
    cost->VoidCostAllocatedOverPeriod = false;
    cost->PostLoadingInitialisation();
    return cost;
  }
  // AdvancedCost5MixUnitAndPropertyLevelCosts: 1,000 a year after the
  // valuation date on the unit of a five-year lease and on the estate.
  void UnitAndEstateCosts(bool iEstateCostPerUnit) {
    // With no void and an ERV equal to the rent the unit is worth 100,000. Each cost is one
    // payment a year away, 909.09, so both together leave 98,181.8.
    tenancy->SetLeaseLengthInMonths(60);
    tenancy->ERV()->SetAmount(Currency(10000.0));
    tenancy->TenValSets()->SetLettingVoidInMonths(0);
    auto* onUnit = new TORUAdvancedCost(tenancy);
    tenancy->AddChild(onUnit, -1);
    auto* onEstate = dynamic_cast<TORUAdvancedCost*>(estate->AddAdvancedCost());
    for (TORUAdvancedCost* cost : {onUnit, onEstate}) {
      cost->InputAmount = 1000;
      cost->CostFormulaType = cftAmount;
      cost->SetCostStartDate(D(2006, 9, 1) + 365);
      cost->CostRate = 0.1;
    }
    onEstate->SetAppliedPerUnit(iEstateCostPerUnit);
  }
  TORUGroundRent* HeadLease(TDateTime iEnd) {
    auto* headLease = dynamic_cast<TORUGroundRent*>(estate->AddGroundRent());
    headLease->SetLeaseStart(D(2006, 9, 1));
    headLease->SetLeaseEnd(iEnd);
    return headLease;
  }
  TORUAdvancedCost* Cost(TORUHoldingObject& iOwner, double iPerPeriod, TDateTime iStart) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(iOwner.AddAdvancedCost());
    // The cost has no end date and repeats every 12 months; cases that limit the number of
    // payments or make it continuous then call PostLoadingInitialisation.
    cost->SetCostStartDate(iStart);
    cost->SetCostPerPeriod(Currency(iPerPeriod));
    cost->UseEndDate = false;
    cost->SetMonthsBetweenPayments(12);
    cost->CostRate = 0.1;
    return cost;
  }
  double Value() {
    TORUTradScenario* scenario = estate->GetTradScenarioFromObjectsYields();
    // A run without a result gives NaN, which equals no expected figure, so the case fails with
    // its name instead of crashing on a null pointer.
    if (!scenario || !scenario->MainCFDataRecord()) return std::nan("");
    return scenario->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts();
  }
};

// The build step changes a fresh RegressionEstate before it is valued. Rows that leave out the
// last field are rounded to the nearest pound.
struct RegressionCase {
  const char* name;  // the regression case and step whose pinned figure this is
  std::function<void(RegressionEstate&)> build;
  double expected;  // rounded, or truncated where the case says so
  bool truncated = false;
};

// The plain figure by hand: 10,000 a year for five years is 37,908, and 12,000 for ever from the
// 2011 review is 120,000 / 1.1^5 = 74,511, together 112,418. The void after the lease end in 2031
// does not show in it.
const RegressionCase kRegressionCases[] = {
    {"BasicTraditionalValuation 2", [](RegressionEstate&) {}, 112418},
    {"BreakClausesInTraditionalValuation, break not operated",
     [](RegressionEstate& f) {
       f.tenancy->EventList()->AddNewBreakClause(D(2008, 9, 1), true);
       // A break that is not operated must leave the plain figure untouched.
       f.tenancy->TenValSets()->SetOperateBreakClauses(false);
     },
     112418},
    {"BreakClausesInTraditionalValuation, break operated",
     [](RegressionEstate& f) {
       f.tenancy->EventList()->AddNewBreakClause(D(2008, 9, 1), true);
       // By hand: two years of 10,000 are 17,355, then the unit is void for six months, and 12,000
       // for ever from 1 Mar 2009 is 120,000 / 1.1^2.5 = 94,558.
       f.tenancy->TenValSets()->SetOperateBreakClauses(true);
     },
     111914},
    {"BasicTraditionalValuation 6: overrented split yields with an uplift and a cost",
     [](RegressionEstate& f) {
       // Starting from the overrented case below, 141,319, the uplift adds 1,000 for four years at
       // the 8% froth rate, 3,067, and the three payments of 1,000 at 10% take off 2,487: 141,899.
       f.tenancy->ERV()->SetAmount(Currency(8000.0));
       f.tenancy->UpwardOnlyRentReviews = false;
       f.SplitYields(tvmdHARDCORE, 0.08);
       f.Uplift(D(2007, 9, 1), 11000);
       TORUAdvancedCost* cost = f.Cost(*f.estate, 1000, D(2007, 9, 1));
       cost->SetNumberOfPayments(3);
       cost->PostLoadingInitialisation();
     },
     141899},
    {"TradValuationOfContinuousCost",
     [](RegressionEstate& f) {
       // Rent and ERV are both zero, so what remains is the cost: 10,000 / 0.1 = 100,000,
       // negative.
       f.tenancy->SetCurrentRentPA(Currency());
       f.tenancy->ERV()->SetAmount(Currency());
       TORUAdvancedCost* cost = f.Cost(*f.estate, 10000, D(2006, 9, 1));
       cost->SetContinuous(true);
       cost->PostLoadingInitialisation();
     },
     -100000},
    {"OngoingCost: a continuing cost from two days after the valuation date",
     [](RegressionEstate& f) {
       // The rent for ever and the cost for ever are both worth 100,000 and cancel out.
       f.tenancy->ERV()->SetAmount(Currency(10000.0));
       TORUAdvancedCost* cost = f.Cost(*f.estate, 10000, D(2006, 9, 3));
       cost->SetContinuous(true);
       cost->PostLoadingInitialisation();
     },
     0},
    {"OngoingCost: the same at 1,000",
     [](RegressionEstate& f) {
       f.tenancy->ERV()->SetAmount(Currency(10000.0));
       TORUAdvancedCost* cost = f.Cost(*f.estate, 10000, D(2006, 9, 3));
       cost->SetContinuous(true);
       cost->PostLoadingInitialisation();
       // The amount written last is the one valued: 100,000 of rent less 1,000 / 0.1 = 10,000 of
       // cost.
       cost->InputAmount = 1000;
     },
     90000},
    {"BasicTraditionalValuation 4: a head lease at a tenth of the rent",
     [](RegressionEstate& f) {
       // By hand: the uplift case's 115,300, less a tenth of the plain 112,418 because the ground
       // rent does not follow the 2007 uplift, less about 8 for the income lost after the head
       // lease's 100 years.
       f.Uplift(D(2007, 9, 1), 11000);
       f.HeadLease(D(2106, 9, 1))->SetReviewFormula("0.1*R");
     },
     104050},
    {"BasicTraditionalValuation 4: the same with ground rent allocated to the units",
     [](RegressionEstate& f) {
       f.Uplift(D(2007, 9, 1), 11000);
       f.HeadLease(D(2106, 9, 1))->SetReviewFormula("0.1*R");
       // Allocation moves the ground rent from the estate to the units, and the total must not
       // change.
       f.manager->GlobalValuationSettings()->SetAllocateGroundRentToUnits(true);
     },
     104050},
    {"BasicTraditionalValuation 7: split yields and a void",
     [](RegressionEstate& f) {
       // The lease now ends on 31 Aug 2012. Six empty months cost 3,374 of the 10,000 layer at 6%
       // and 595 of the 2,000 layer at 8%, which brings the split-yield figure of 183,681 down to
       // 179,713.
       f.tenancy->SetLeaseLengthInMonths(72);
       f.SplitYields(tvmdHARDCORE);
     },
     179713},
    {"BasicTraditionalValuation 3: an uplift", [](RegressionEstate& f) { f.Uplift(D(2007, 9, 1), 11000); },
     115300},
    {"BasicTraditionalValuation 5: split yields", [](RegressionEstate& f) { f.SplitYields(tvmdHARDCORE); },
     183681},
    {"BasicTraditionalValuation 5: split yields with an uplift",
     [](RegressionEstate& f) {
       // Without the uplift, 10,000 / 0.06 = 166,667 plus 2,000 / 0.08 / 1.08^5 = 17,015 makes
       // 183,681. The uplift moves 1,000 into the 6% layer from 2007, worth 15,723, and halves the
       // top slice to 8,507: 190,897.
       f.SplitYields(tvmdHARDCORE);
       f.Uplift(D(2007, 9, 1), 11000);
     },
     190897},
    {"BasicTraditionalValuation 6: overrented split yields",
     [](RegressionEstate& f) {
       f.tenancy->ERV()->SetAmount(Currency(8000.0));
       // With upward-only reviews off, the rent falls to the ERV in 2011. So 8,000 / 0.06 =
       // 133,333, plus 2,000 of froth for five years at 8% = 7,985.
       f.tenancy->UpwardOnlyRentReviews = false;
       f.SplitYields(tvmdHARDCORE, 0.08);
     },
     141319},
    {"BasicTermAndReversion 1",
     [](RegressionEstate& f) {
       // Five years of 10,000 at the 6% term rate are 42,124, and 15,000 / 0.08 / 1.08^5 is
       // 127,609.
       f.tenancy->ERV()->SetAmount(Currency(15000.0));
       f.SplitYields(tvmdTERMANDREVERSION);
     },
     169733},
    {"BasicTermAndReversion 2: the same on the hardcore method",
     [](RegressionEstate& f) {
       // The layers keep 10,000 at 6% for ever, 166,667, and put just the 5,000 above it at 8%
       // from 2011, 42,537.
       f.tenancy->ERV()->SetAmount(Currency(15000.0));
       f.SplitYields(tvmdHARDCORE);
     },
     209203},
    {"BasicTermAndReversion 3: term and reversion with an uplift",
     [](RegressionEstate& f) {
       f.tenancy->ERV()->SetAmount(Currency(15000.0));
       f.SplitYields(tvmdTERMANDREVERSION);
       // The extra 2,000 of term income between 2009 and 2011 adds 3,079 at 6%.
       f.Uplift(D(2009, 9, 1), 12000);
     },
     172812},
    {"BasicTermAndReversion 4: overrented",
     [](RegressionEstate& f) {
       // Reviews stay upward only here, so 10,000 is paid until the lease ends in 2031. By hand:
       // 8,000 for 25 years at 6% is 102,267, the 2,000 of froth at 10% is 18,154, and 8,000 for
       // ever after that at 8% is 14,602.
       f.tenancy->ERV()->SetAmount(Currency(8000.0));
       f.SplitYields(tvmdTERMANDREVERSION);
     },
     135023},
    {"TraditionalValuationWithRentStart",
     [](RegressionEstate& f) {
       f.tenancy->ERV()->SetAmount(Currency(10000.0));
       f.tenancy->ImmediateRentStart = false;
       // The first year's rent falls away, so the perpetuity is a year off: 100,000 / 1.1.
       f.tenancy->SetRentStart(D(2006, 9, 1) + 365);
     },
     90909},
    {"TradValuationWithReviewBeyondHoldPeriod",
     [](RegressionEstate& f) {
       // A pattern of 0 leaves the single review given next, in 2021: 15 years of 10,000 are
       // 76,061 and 120,000 / 1.1^15 is 28,727. The uplift case below reaches the same figure by
       // another event.
       f.tenancy->SetReviewPatternInMonths(0);
       f.tenancy->SetNextReview(D(2021, 9, 1));
     },
     104788},
    {"TradValuationWithReviewBeyondHoldPeriod: an uplift instead",
     [](RegressionEstate& f) {
       f.tenancy->SetReviewPatternInMonths(0);
       f.Uplift(D(2021, 9, 1), 12000);
     },
     104788},
    {"FirstYearsRentIfRentStartEqualsLeaseStart",
     [](RegressionEstate& f) {
       f.tenancy->ERV()->SetAmount(Currency(10000.0));
       f.tenancy->ImmediateRentStart = true;
       f.tenancy->SetRentStart(f.tenancy->LeaseStart());
     },
     100000},
    {"LongReversion: a reversion outside the analysis period",
     [](RegressionEstate& f) {
       // With no review the reversion waits for the lease end in 2031: 1,000 for 25 years is
       // 9,077, and 200,000 / 1.1^25 is 18,459. No void is taken off that far out.
       f.tenancy->SetReviewPatternInYears(0);
       f.tenancy->SetNextReview(0);
       f.tenancy->SetCurrentRentPA(Currency(1000.0));
       f.tenancy->ERV()->SetAmount(Currency(20000.0));
     },
     27536},
    {"IndexedReviews 1: a lease from 1999 reviewed in 2009",
     [](RegressionEstate& f) {
       // The rent grows by 1.05^5 at a review: 12,763 in 2009, 16,289 in 2014 and 20,789 in 2019,
       // then the ERV of 30,000 from the lease end in 2024. Discounted at 10% these blocks, with
       // the first three years at 10,000, come to 166,809.
       f.tenancy->ERV()->SetAmount(Currency(30000.0));
       f.tenancy->SetLeaseStart(D(1999, 9, 1));
       f.tenancy->SetNextReview(D(2009, 9, 1));
       f.tenancy->SetLeaseLengthInMonths(300);
       f.tenancy->PrepareForValuation();
       f.tenancy->SetIndexedReviews(true);
       f.tenancy->IndexPercentage = 0.05;
       f.tenancy->TenValSets()->SetLettingVoidInMonths(0);
     },
     166809},
    {"IndexedReviews 2",
     [](RegressionEstate& f) {
       // Reviews from 2011 to 2026 step the rent up to 26,533 in the same way. At the lease end in
       // 2031 it drops back to the ERV of 12,000.
       f.tenancy->TenValSets()->SetLettingVoidInMonths(0);
       f.tenancy->SetIndexedReviews(true);
       f.tenancy->IndexPercentage = 0.05;
     },
     136647},
    {"ERVPercentageTests 1: 90% of the ERV",
     [](RegressionEstate& f) {
       // The reversion is 90% of 10,000: five years of 8,000 are 30,326, and 90,000 / 1.1^5 is
       // 55,883.
       f.tenancy->SetCurrentRentPA(Currency(8000.0));
       f.tenancy->ERV()->SetAmountUnweighted(Currency(10000.0));
       f.tenancy->TenValSets()->SetERVPercentage(0.9);
     },
     86209, true},
    {"ERVPercentageTests 2: 110% of the ERV",
     [](RegressionEstate& f) {
       // By hand 98,627.6, which is why this row is truncated: rounding would give 98,628.
       f.tenancy->SetCurrentRentPA(Currency(8000.0));
       f.tenancy->ERV()->SetAmountUnweighted(Currency(10000.0));
       f.tenancy->TenValSets()->SetERVPercentage(1.1);
     },
     98627, true},
    {"TradValuationFourCostCombinations 1", [](RegressionEstate& f) { f.EstateVacantCost(); }, 101500},
    {"TradValuationFourCostCombinations 2: yearly, once a void",
     [](RegressionEstate& f) {
       // One month's share of the yearly cost, 12,000 / 12 = 1,000, is paid at the start of the
       // void: 108,951 - 621.
       TORUAdvancedCost* cost = f.EstateVacantCost();
       cost->CostPaymentType = cptYearly;
       cost->SetVacantCostPaymentInterval(vpiSingle);
     },
     108330},
    {"TradValuationFourCostCombinations 3: monthly",
     [](RegressionEstate& f) { f.EstateVacantCost()->SetVacantCostPaymentInterval(vpiMonthly); }, 101646},
    {"TradValuationFourCostCombinations 4: yearly, monthly",
     [](RegressionEstate& f) {
       // Six payments of 1,000 through the void come to 3,653 today. With the cost per period
       // instead, as in the case before, the payments are 2,000 each.
       TORUAdvancedCost* cost = f.EstateVacantCost();
       cost->SetVacantCostPaymentInterval(vpiMonthly);
       cost->CostPaymentType = cptYearly;
     },
     105298},
    {"AdvancedCost5MixUnitAndPropertyLevelCosts: the estate's cost at property level",
     [](RegressionEstate& f) { f.UnitAndEstateCosts(false); }, 98181, true},
    {"AdvancedCost5MixUnitAndPropertyLevelCosts: the estate's cost per unit",
     [](RegressionEstate& f) { f.UnitAndEstateCosts(true); }, 98181, true},
    {"AdvancedCost3: a deferred vacant-unit cost on the unit",
     [](RegressionEstate& f) {
       // Without the cost the unit is worth 97,110. A tenth of the ERV is 1,000; put off by three
       // months of a six-month void, it falls in three equal monthly parts worth 602 together,
       // which leaves 96,508.
       TORUAdvancedCost* cost = f.VacantUnitCost();
       cost->InputERVPercentage = 0.1;
       cost->CostFormulaType = cftERVPerc;
       cost->SetVacantCostPaymentInterval(vpiMonthly);
       cost->VoidCostRepeatedForEachPeriod = false;
       cost->CostRate = 0.1;
       cost->DeferCostInMonths = 3;
     },
     96508, true},
    {"AdvancedCost4OneOffVacantCost: one payment",
     [](RegressionEstate& f) {
       // A void of three months lifts the value before costs to 98,538. The single 12,000 at its
       // start takes off 12,000 / 1.1^5 = 7,451.
       f.tenancy->TenValSets()->SetLettingVoidInMonths(3);
       TORUAdvancedCost* cost = f.VacantUnitCost();
       cost->InputAmount = 12000;
       cost->CostFormulaType = cftAmount;
       cost->SetVacantCostPaymentInterval(vpiSingle);
     },
     91086, true},
    {"AdvancedCost4OneOffVacantCost: allocated monthly",
     [](RegressionEstate& f) {
       // The same 12,000 in three payments of 4,000 is discounted slightly more, 7,392, so the
       // value is 59 higher.
       f.tenancy->TenValSets()->SetLettingVoidInMonths(3);
       TORUAdvancedCost* cost = f.VacantUnitCost();
       cost->InputAmount = 12000;
       cost->CostFormulaType = cftAmount;
       cost->SetVacantCostPaymentInterval(vpiMonthly);
     },
     91145, true},
};

TEST(TraditionalTree, TheRegressionSuitesPinnedFigures) {
  for (const RegressionCase& c : kRegressionCases) {
    // A fresh fixture per case keeps one case's events, costs and settings out of the next.
    RegressionEstate f;
    c.build(f);
    const double value = f.Value();
    EXPECT_EQ(c.truncated ? std::trunc(value) : std::nearbyint(value), c.expected)
        << c.name << ": found " << value;
  }
}

// OngoingCost of the regression suite: 1,000 a year from two days after the
// valuation date takes a tenth off the DCF value, its exit value included.
TEST(TraditionalTree, TheRegressionSuitesDCFFigureOfACostThatRunsPastTheEnd) {
  RegressionEstate f;
  f.tenancy->ERV()->SetAmount(Currency(10000.0));
  TORUAdvancedCost* cost = f.Cost(*f.estate, 0, D(2006, 9, 3));
  // The cost is added at 0 and its amount given through the formula fields; continuous payments
  // carry it into the exit value. Rent and cost are both perpetuities: 100,000 - 10,000.
  cost->InputAmount = 1000;
  cost->CostFormulaType = cftAmount;
  cost->SetFromDateCostPaymentsEnd(dpeContinuous);
  f.manager->SetValuationType(vtDCF);
  // The run stores its result on the estate, so it has to succeed before LastDCFValue means
  // anything.
  ASSERT_NE(f.estate->GetDCFScenarioFromObjectsYields(), nullptr);
  EXPECT_EQ(std::nearbyint(f.estate->LastDCFValue), 90000) << "found " << f.estate->LastDCFValue;
}

// TrueEquivalentYield of the regression suite: a rent of 10,000 at 5% a
// year in arrears is 200,000, which as rent received quarterly in advance
// is a true equivalent yield of 5.1602%.
TEST(TraditionalTree, TheRegressionSuitesTrueEquivalentYield) {
  RegressionEstate f;
  f.tenancy->ERV()->SetAmount(Currency(10000.0));
  TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
  // Setting five rates to 5% leaves no slice at another yield. By hand: 2,500 a quarter in advance
  // worth 200,000 means a quarterly discount of 0.0125, and 0.9875^-4 - 1 = 5.1602% a year.
  for (auto setRate :
       {&TORUTenancyValuationSettings::SetDiscountRate, &TORUTenancyValuationSettings::SetExitCapRate,
        &TORUTenancyValuationSettings::SetHardcoreRate, &TORUTenancyValuationSettings::SetTopsliceRate,
        &TORUTenancyValuationSettings::SetFrothRate})
    (set.*setRate)(0.05);
  TORUTradScenario* scenario = f.estate->GetTradScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  const double yield = scenario->MainCFDataRecord()->TrueEquivalentYieldWithoutLoans;
  EXPECT_EQ(std::nearbyint(yield * 1e6), 51602) << "5.1602% to four decimals; found " << yield;
}

// BasicGroundRent of the regression suite: the units' exit values end with
// the 100-year head lease, whether its rent is allocated to them or not.
TEST(TraditionalTree, TheRegressionSuitesBasicGroundRent) {
  // By hand: 112,418, less 100 / 0.1 = 1,000 of ground rent, less about 8 for income after the
  // head lease, is close to 111,411. Dividing by 1.05 for purchase costs gives 106,105.
  for (bool allocated : {false, true}) {
    RegressionEstate f;
    f.estate->HoldingObjectValSets()->SetPurchaseCosts(0.05);
    f.manager->GlobalValuationSettings()->SetAllocateGroundRentToUnits(allocated);
    TORUGroundRent* headLease = f.HeadLease(D(2106, 8, 31));
    headLease->RentInAdvanceOrArrears = pdInAdvance;
    headLease->FixedAmount = 100;
    headLease->SetReviewPatternInMonths(60);
    f.manager->SetValuationType(vtDCF);
    ASSERT_NE(f.estate->GetDCFScenarioFromObjectsYields(), nullptr);
    EXPECT_NEAR(f.estate->LastDCFValue, 106105, 9) << "allocated " << allocated << ": with purchase costs";
    TORUCFDataRecord* record = f.estate->LastDCFScenario()->MainCFDataRecord();
    EXPECT_NEAR(record->DCFValueWithoutPurchaseCosts(), 111411, 9) << "allocated " << allocated;
  }
}

TEST(TraditionalTree, TheRegressionSuitesLeaseholdFigures) {
  struct Case {
    const char* name;  // GroundRentWithSinkingFund: the head lease's value, without its sign
    bool sinkingFund;
    double taxRate, fundRate;
    double expected;
  };
  // The value is 1,000 / (0.1 + s / (1 - tax)), where s is the yearly saving that builds up 1 over
  // 25 years at the fund rate. At 4%, s = 0.024012, giving 8,064 untaxed and, with 0.024012 / 0.7
  // = 0.034303, 7,446 at 30% tax.
  const Case cases[] = {{"single rate", false, 0, 0.04, 9077},
                        {"dual rate, 4% sinking fund", true, 0, 0.04, 8064},
                        {"dual rate, 4% sinking fund, 30% tax", true, 0.3, 0.04, 7446},
                        {"dual rate, 3% sinking fund, 35% tax", true, 0.35, 0.03, 7033}};
  for (const Case& c : cases) {
    RegressionEstate f;
    // With no rent and no ERV the unit is worth nothing, so the estate's value is the head lease
    // alone.
    f.tenancy->SetCurrentRentPA(Currency());
    f.tenancy->ERV()->SetAmount(Currency());
    TORUGroundRent* headLease = f.HeadLease(D(2031, 8, 31));
    headLease->FixedAmount = 1000;
    headLease->UseSinkingFund = c.sinkingFund;
    headLease->TaxRate = c.taxRate;
    headLease->SinkingFund = c.fundRate;
    const double value = f.Value();
    EXPECT_EQ(std::nearbyint(std::fabs(value)), c.expected) << c.name << ": found " << value;
  }
}

TEST(TraditionalTree, TheEstateTreeFollowsTheObjectTree) {
  for (bool allocated : {false, true}) {
    Estate f;
    f.manager->GlobalValuationSettings()->SetAllocateGroundRentToUnits(allocated);
    TORUTenancy* headLease = f.estate->AddGroundRent();
    headLease->SetLeaseEnd(D(2106, 8, 31));
    TORUAdvancedCost* capex = f.EstateCost(1000);
    TORUAdvancedCost* perUnit = f.EstateCost(500);
    perUnit->SetAppliedPerUnit(true);
    TORUAdvancedCost* revenue = f.EstateCost(200);
    revenue->SetIsCapitalExpenditure(false);
    f.Run();
    std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.estate, nullptr);
    ASSERT_NE(tree, nullptr);
    // Children are gathered in tree order and compared with the estate's own child order, so a
    // node out of place fails as well as a missing or surplus one.
    std::vector<TORUObject*> valued;
    for (int i = 0; i < tree->NumberOfChildren(); ++i) valued.push_back(tree->Child(i)->ORUObject());
    std::vector<TORUObject*> expected;
    for (int i = 0; i < f.estate->NumberOfChildren(); ++i) {
      TORUObject* child = f.estate->Child(i);
      if (child == f.tenancy || child == capex || (child == headLease && !allocated))
        expected.push_back(child);
    }
    EXPECT_EQ(valued, expected)
        << "allocated " << allocated
        << ": the unit, the head lease unless allocated, and the capex that is not per unit";
    EXPECT_EQ(tree->GetValuationForObject(headLease) != nullptr, !allocated);
  }
}

// An object valued at two places of a tree is found at the first depth
// first, by the tree and by the index the records look it up in alike.
TEST(TraditionalTree, AnObjectsNodeIsTheFirstDepthFirst) {
  TORUObject a, b, c, absent;
  auto node = [](TORUObject* o) {
    // AddChild takes the node over and returns a plain pointer to it, which serves below to tell
    // apart nodes holding the same object.
    auto n = std::make_unique<TORUTraditionalValueBase>();
    n->SetORUObject(o);
    return n;
  };
  // root(null) -> [x(a) -> [y(b) -> [z(c)]], w(c), v(b)]
  auto root = node(nullptr);
  TORUTraditionalValueBase* x = root->AddChild(node(&a));
  TORUTraditionalValueBase* y = x->AddChild(node(&b));
  TORUTraditionalValueBase* z = y->AddChild(node(&c));
  root->AddChild(node(&c));
  root->AddChild(node(&b));
  TORUTraditionalValueIndex index;
  index.Build(root.get());
  // Depth first, z is reached through x and y before the second node for c, although that one sits
  // directly under the root. A null object finds the root, whose own object is null.
  const std::vector<std::pair<const TORUObject*, TORUTraditionalValueBase*>> cases{
      {&a, x}, {&b, y}, {&c, z}, {nullptr, root.get()}, {&absent, nullptr}};
  for (const auto& [object, expected] : cases) {
    EXPECT_EQ(root->GetValuationForObject(object), expected);
    EXPECT_EQ(index.Find(object), expected);
  }
  index.Clear();
  EXPECT_EQ(index.Find(&a), nullptr);
}

TEST(TraditionalTree, APortfolioValuesItsEstatesAndItsOwnCapitalExpenditure) {
  Estate f;
  auto* cost = dynamic_cast<TORUAdvancedCost*>(f.portfolio->AddFromDateCost());
  // 1,100 a year away at 10% is exactly 1,000 today, which keeps the expected total easy to read.
  f.OnePaymentOf(cost, 1100);
  f.Run();
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.portfolio, nullptr);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->NumberOfChildren(), 2);
  EXPECT_EQ(tree->Child(0)->ORUObject(), f.estate);
  EXPECT_EQ(tree->Child(1)->ORUObject(), cost);
  tree->SetRate(0.1);
  EXPECT_NEAR(tree->GetTotalValue(), kPerpetuity - 1000, 0.01) << "1,100 a year away at 10% in arrears";
  EXPECT_EQ(BuildTraditionalValue(*cost, nullptr), nullptr) << "a cost on its own has no tree";
}

TEST(TraditionalTree, CapitalExpenditureLowersTheEstateUnlessIgnored) {
  Estate f;
  TORUAdvancedCost* cost = f.EstateCost(1000);
  TORUCashflow& cf = f.Run();
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.estate, &cf);
  tree->SetRate(0.1);
  const double discounted = 1000 / 1.1;
  EXPECT_NEAR(tree->GetTotalValue(), kPerpetuity - discounted, 0.01);
  EXPECT_NEAR(tree->GetTotalValueOfCapitalExpenditures(), -discounted, 1e-6);
  EXPECT_NEAR(cost->GetTradValueForDateForRate(D(2006, 9, 1), 0.1), -discounted, 1e-6);

  // The tree is built again after the flag changes, since nodes take the flag from the cash flow
  // they are built with.
  cf.SetIgnoreCapEx(true);
  tree = BuildTraditionalValue(*f.estate, &cf);
  EXPECT_TRUE(tree->Child(0)->IgnoreCapEx()) << "the cash flow's flag reaches every node";
  tree->SetRate(0.1);
  EXPECT_NEAR(tree->GetTotalValue(), kPerpetuity, 0.01) << "ignored capex adds nothing";
  EXPECT_NEAR(tree->GetTotalValueOfCapitalExpenditures(), -discounted, 1e-6) << "but is still reported";
  // The flag lives on the manager's cash flow, not on the tree, so it is put back.
  cf.SetIgnoreCapEx(false);
}

TEST(TraditionalTree, ALeaseholdUnitIsValuedToTheHeadLeaseWithItsSinkingFund) {
  struct Case {
    const char* name;  // hand calculations of 24 years from 1 Sep 2006 to 31 Aug 2030
    bool sinkingFund;
    double expected;
  };
  // The sinking fund sets aside 0.04 / (1.04^24 - 1) = 0.025587 a year, so the multiplier is 1 /
  // 0.125587 = 7.9626, against 8.9847 at the single rate.
  const double dualRateYP = 1 / (0.1 + 0.04 / (std::pow(1.04, 24) - 1));
  const Case cases[] = {
      {"single rate", false, 10000 * YP(0.1, 24)},
      {"dual rate at a 4% sinking fund", true, 10000 * dualRateYP},
  };
  for (const Case& c : cases) {
    Estate f;
    auto* headLease = dynamic_cast<TORUGroundRent*>(f.estate->AddGroundRent());
    ASSERT_NE(headLease, nullptr);
    // The unit's own lease runs to 2031 and would be renewed, so an end date of 31 Aug 2030 on the
    // last slice can come from the head lease alone.
    headLease->SetLeaseEnd(D(2030, 8, 31));
    headLease->UseSinkingFund = c.sinkingFund;
    f.Run();
    std::unique_ptr<TORUTraditionalValueForTenancy> node =
        BuildTraditionalValueForTenancy(*f.tenancy, nullptr);
    ASSERT_GE(node->NumberOfSlices(), 1) << c.name;
    EXPECT_EQ(node->GetSlice(node->NumberOfSlices() - 1)->EndDate, D(2030, 8, 31)) << c.name;
    EXPECT_EQ(node->GetSlice(0)->UseSinkingFund, c.sinkingFund) << c.name;
    EXPECT_NEAR(node->GetTotalValue(), c.expected, 0.01) << c.name;
  }
}

TEST(TraditionalTree, CostPaymentValues) {
  struct Case {
    const char* name;  // hand calculations at 10% a year, yearly basis
    bool continuous;
    TValuationAdvanceOrArrears timing;
    double periodsTillStart;
    double expected;
  };
  const Case cases[] = {
      {"one payment a year away, in arrears", false, valInArrears, 1, 1000 / 1.1},
      {"the same in advance is not discounted", false, valInAdvance, 1, 1000},
      {"a payment two years away", false, valInArrears, 2, 1000 / 1.21},
      {"10 years of 1,000 from now, in arrears", true, valInArrears, 0, 1000 * YP(0.1, 10)},
      {"the same in advance", true, valInAdvance, 0, 1000 * YP(0.1, 10) * 1.1},
      {"10 years of 1,000 deferred a year", true, valInArrears, 1, 1000 * YP(0.1, 10) / 1.1},
  };
  for (const Case& c : cases) {
    TORUTraditionalCostPaymentList list;
    // The list owns both kinds of payment; the base pointer lets the start be set the same way for
    // either.
    TORUTraditionalCostPaymentBase* payment = nullptr;
    if (c.continuous) {
      TORUTraditionalCostPaymentContinuous* p = list.AddContinuousPaymentObject();
      p->CostPerYear = 1000;
      p->PeriodsTillGroundRentEnd = 10;
      payment = p;
    } else {
      TORUTraditionalCostPaymentFinite* p = list.AddFinitePaymentObject();
      p->CostPerPeriod = 1000;
      payment = p;
    }
    payment->SetPeriodsTillStart(c.periodsTillStart);
    // Basis and timing go to the list once the payment is in it. In advance takes one period off
    // the discount: a single payment a year away counts at its full 1,000, and a ten-year run is
    // 1.1 times its arrears value.
    list.SetBasisAndAdvanceArrears(vpTWELVEMONTHLY, c.timing);
    EXPECT_NEAR(list.GetValue(0.1), c.expected, 1e-6) << c.name;
  }
}

TEST(TraditionalTree, ACostsExitValueIsWhatItPaysAfterTheEnd) {
  Estate f;
  TORUAdvancedCost* once = f.EstateCost(1000);
  TORUAdvancedCost* yearly = f.EstateCost(1000);
  yearly->SetFromDateCostPaymentsEnd(dpeContinuous);
  f.Run();
  // A cost already paid still gets an exit object, worth 0, unlike a unit sold early, which gets
  // none.
  std::unique_ptr<TORUResidual> exitOfOnce = once->GetResidualObject();
  ASSERT_NE(exitOfOnce, nullptr);
  EXPECT_DOUBLE_EQ(exitOfOnce->ExitCapRate(), 0.1) << "the cost rate";
  EXPECT_DOUBLE_EQ(exitOfOnce->GetValueNoDiscount(), 0) << "paid within the hold period";
  std::unique_ptr<TORUResidual> exitOfYearly = yearly->GetResidualObject();
  ASSERT_NE(exitOfYearly, nullptr);
  EXPECT_NEAR(exitOfYearly->GetValueNoDiscount(), -1000 * YP(0.1, 999), 1e-6)
      << "1,000 a year for 999 years from the end date, yearly in arrears";
}

TEST(TraditionalTree, ValuesAndYieldsNetOfPurchaseCosts) {
  Estate f;
  // Costs of 6.8% are charged on the net price, so the gross value is divided by 1.068 and not
  // multiplied by 0.932: about 100,000 becomes 93,633.
  f.estate->HoldingObjectValSets()->SetPurchaseCosts(0.068);
  TORUCashflow& cf = f.Run();
  const double gross = TraditionalValueAtRate(*f.estate, &cf, 0.1);
  EXPECT_NEAR(gross, kPerpetuity, 0.01);
  const double net = TraditionalValueAtRateNetOfPurchaseCosts(*f.estate, &cf, 0.1);
  EXPECT_NEAR(net, kPerpetuity / 1.068, 0.01);
  EXPECT_DOUBLE_EQ(TraditionalValueAtRateNetOfPurchaseCosts(*f.tenancy, &cf, 0.1),
                   TraditionalValueAtRate(*f.tenancy, &cf, 0.1))
      << "a tenancy has no purchase costs";

  std::unique_ptr<TORUTraditionalValueBase> tree =
      SolveTraditionalEquivalentYieldNetOfPurchaseCosts(*f.estate, false, &cf, net);
  ASSERT_NE(tree, nullptr);
  EXPECT_NEAR(tree->EquivalentRate(), 0.1, 0.0001) << "the rate whose net value is the price";
  EXPECT_NEAR(tree->GetTotalValue() / 1.068, net, net * 0.00001);
  EXPECT_TRUE(f.ui.Scripted()->Flashes().empty());

  // Stamp duty depends on the price itself, so the net price has no simple quotient. A rent of
  // 100,000 lifts the gross value to about a million, and the file is run again because the terms
  // changed.
  f.estate->HoldingObjectValSets()->SetStampDutyType(sdtEngCom2016);
  f.tenancy->SetCurrentRentPA(Currency(100000.0));
  f.tenancy->ERV()->SetAmountUnweighted(Currency(100000.0));
  f.Run();
  const double grossMillion = TraditionalValueAtRate(*f.estate, &cf, 0.1);
  const double banded = TraditionalValueAtRateNetOfPurchaseCosts(*f.estate, &cf, 0.1);
  EXPECT_LT(banded, grossMillion / 1.068) << "stamp duty comes off too";
  EXPECT_NEAR(banded * 1.068 + f.estate->BandedCosts().TotalCosts(false, banded), grossMillion, 1)
      << "the price plus its costs and duty is the gross value, to the pound of the band search";

  // A negative price cannot be met by positive income. Exactly one warning may be present, as the
  // earlier solve left none.
  tree = SolveTraditionalEquivalentYieldNetOfPurchaseCosts(*f.estate, false, &cf, -1000);
  ASSERT_NE(tree, nullptr) << "a price it cannot reach still gives the tree";
  ASSERT_EQ(f.ui.Scripted()->Flashes().size(), 1u);
  EXPECT_EQ(f.ui.Scripted()->Flashes()[0], "Cannot calculate an accurate enough Equivalent Yield");
}

TEST(TraditionalTree, TheCostReportListsAUnitsOwnPerUnitCosts) {
  Estate f;
  TORUTenancy* other = f.AddUnit("Unit 2");
  TORUAdvancedCost* roof = f.UnitCost(f.tenancy, 1000);
  f.EstateCost(700);  // held by the estate, not per unit: never listed
  f.Run();
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.estate, nullptr);
  tree->SetRate(0.1);

  std::unique_ptr<TORUTenancyTradCostReport> report = tree->GetTradCostReportForTenancy(f.tenancy);
  EXPECT_EQ(report->Tenancy(), f.tenancy);
  ASSERT_EQ(report->NumberOfEntries(), 1);
  const TORUTenancyTradCostEntry& entry = *report->Entry(0);
  // The entry refers into the report, so it is no longer valid once the report is replaced further
  // down.
  EXPECT_EQ(entry.Cost, roof);
  EXPECT_EQ(entry.CostName, "Roof");
  EXPECT_FALSE(entry.Continuous);
  EXPECT_FALSE(entry.PropertyLevelCost);
  EXPECT_EQ(entry.Formula, "1000");
  EXPECT_DOUBLE_EQ(entry.DiscountRate, 0.1);
  EXPECT_NEAR(entry.DiscountedValue, 1000 / 1.1, 1e-6) << "at the cost's own rate";

  // The cost carries its own rate of 10%, so raising the tree's rate to 20% leaves its listed
  // value at 909.09.
  tree->SetRate(0.2);
  report = tree->GetTradCostReportForTenancy(f.tenancy);
  ASSERT_EQ(report->NumberOfEntries(), 1);
  EXPECT_NEAR(report->Entry(0)->DiscountedValue, 1000 / 1.1, 1e-6) << "whatever the tree's rate";
  EXPECT_EQ(tree->GetTradCostReportForTenancy(other)->NumberOfEntries(), 0);
}

TEST(TraditionalTree, AnEstatesPerUnitCostIsValuedThroughItsCopyOnTheUnit) {
  Estate f;
  TORUAdvancedCost* estateCost = f.EstateCost(1000);
  estateCost->SetAppliedPerUnit(true);
  estateCost->SetDescription("Lift");
  f.Run();
  // The copy a run makes on each unit.
  TORUAdvancedCost* copy = f.UnitCost(f.tenancy, 1000);
  copy->SetDescription("Lift");
  // These two fields mark the unit's cost as a temporary copy and lead back to the estate's cost,
  // which the tree then holds instead of the copy.
  copy->TempAllocatedCost = true;
  copy->OrriginalCost = estateCost;
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.estate, nullptr);
  ASSERT_EQ(tree->NumberOfChildren(), 1) << "the estate's per-unit cost is no node of its own";
  ASSERT_EQ(tree->Child(0)->NumberOfChildren(), 1);
  auto* node = dynamic_cast<TORUTraditionalValueForCost*>(tree->Child(0)->Child(0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Cost(), estateCost) << "the copy values as the estate's cost";
  EXPECT_EQ(node->ORUObject(), estateCost);
  // Because the node points at the estate's cost, the copy can go before the values are read, and
  // the tree and the report still work.
  f.tenancy->DestroyChildDontResetScenario(copy);  // as at the end of a run

  tree->SetRate(0.1);
  EXPECT_NEAR(tree->GetTotalValueOfCapitalExpenditures(), -1000 / 1.1, 1e-6);
  std::unique_ptr<TORUTenancyTradCostReport> report = tree->GetTradCostReportForTenancy(f.tenancy);
  ASSERT_EQ(report->NumberOfEntries(), 1);
  EXPECT_EQ(report->Entry(0)->Cost, estateCost);
  EXPECT_TRUE(report->Entry(0)->PropertyLevelCost);
  EXPECT_NEAR(report->Entry(0)->DiscountedValue, 1000 / 1.1, 1e-6);
}

TEST(TraditionalTree, TheSummaryReadsTheEstatesLastTraditionalRun) {
  Estate f;
  f.UnitCost(f.tenancy, 1000);
  f.Run();
  std::unique_ptr<TORUTraditionalValueForTenancy> before =
      BuildTraditionalValueForTenancy(*f.tenancy, nullptr);
  EXPECT_EQ(before->SummaryText(), "") << "the estate has no traditional run yet";

  TORUTradScenario* scenario = f.estate->GetTradScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  TORUCFDataRecord* unitRecord = scenario->GetCFDataRecordForObject(f.tenancy);
  ASSERT_NE(unitRecord, nullptr);
  // The scenario's record for the unit holds its tree node, so no tree has to be built by hand
  // here.
  auto* node = dynamic_cast<TORUTraditionalValueForTenancy*>(unitRecord->TradValuationObject());
  ASSERT_NE(node, nullptr);
  const std::string text = node->SummaryText();
  EXPECT_EQ(text, node->SummaryText(scenario->MainCFDataRecord()));
  EXPECT_NE(text.find("<u>Costs/Receipts x 1</u><br>Roof"), std::string::npos) << text;

  f.portfolio->GetTradScenarioFromObjectsYields();
  EXPECT_EQ(node->SummaryText(), text) << "a portfolio run: the estate's record within it";
}

TEST(TraditionalTree, CostsThatCancelOutAreListedWithoutAnOverallTotal) {
  Estate f;
  f.UnitCost(f.tenancy, 1000);
  TORUAdvancedCost* refund = f.UnitCost(f.tenancy, 1000);
  refund->IsReceipt = true;
  refund->SetDescription("Refund");
  f.Run();
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*f.estate, nullptr);
  // A record put together by hand takes the place of a run. The unique_ptr keeps ownership of the
  // tree, which therefore has to stay alive while the record is used.
  TORUEstateCFDataRecord record;
  record.SetORUObject(f.estate);
  record.SetTradValuationObject(tree.get());
  auto* node = dynamic_cast<TORUTraditionalValueForTenancy*>(tree->GetValuationForObject(f.tenancy));
  ASSERT_NE(node, nullptr);
  const std::string text = node->SummaryText(&record);
  // The pound sign is written as its two UTF-8 bytes. The literal is broken before 909 because
  // those digits are hexadecimal too and would be read as part of the escape.
  const std::string listed =
      "<br><br><u>Costs/Receipts x 2</u><br>Roof<IND x=\"170\">10.00%<IND x=\"300\">-\xC2\xA3"
      "909<br>Refund<IND x=\"170\">10.00%<IND x=\"300\">\xC2\xA3"
      "909";
  // Asserted first because the sizes are unsigned: with a shorter text the subtraction below would
  // wrap round and substr would throw.
  ASSERT_GE(text.size(), listed.size());
  EXPECT_EQ(text.substr(text.size() - listed.size()), listed) << "both listed, then nothing more";
}

TEST(TraditionalTree, ARunsRevenueAdjustmentsAreListedButNotCounted) {
  Estate f;
  f.ReviewFee();
  TORUCashflow& cf = f.Run();
  // Revenue adjustments are read from the periods of a cash flow. Built with a run, the tree finds
  // the fee; built with null, it has no periods to read.
  std::unique_ptr<TORUTraditionalValueForTenancy> withRun = BuildTraditionalValueForTenancy(*f.tenancy, &cf);
  std::unique_ptr<TORUTraditionalValueForTenancy> alone =
      BuildTraditionalValueForTenancy(*f.tenancy, nullptr);
  EXPECT_EQ(alone->NumberOfAdjustments(), 0);
  ASSERT_EQ(withRun->NumberOfAdjustments(), 1);
  TORUTraditionalRevenueAdjustment& adjustment = *withRun->GetAdjustment(0);
  EXPECT_EQ(adjustment.Date, D(2011, 9, 1)) << "the first review";
  EXPECT_DOUBLE_EQ(adjustment.CostPerPeriod, 1000);
  EXPECT_EQ(adjustment.Description, "Review fee");
  EXPECT_DOUBLE_EQ(adjustment.DiscountRate, 0.1) << "the set's hardcore rate";
  // The review of 1 Sep 2011 is five years out, so 1,000 becomes 1,000 / 1.61051 = 620.92.
  EXPECT_NEAR(adjustment.GetAdjustment(), 1000 / std::pow(1.1, 5), 1e-6)
      << "five years away, yearly in arrears";
  withRun->SetRate(0.2);
  alone->SetRate(0.2);
  EXPECT_DOUBLE_EQ(adjustment.DiscountRate, 0.2);
  EXPECT_DOUBLE_EQ(withRun->GetTotalValue(), alone->GetTotalValue()) << "adjustments are not in the total";
}

// A run's trees where no adjustment was laid are not read for adjustments:
// one added to a run's period after its set-up is listed as a run laying it lists it.
TEST(TraditionalTree, AnAdjustmentAddedToARunsPeriodAfterItsSetUpIsListedAsALaidOne) {
  Estate f;
  TORURentReviewAdjustment& fee = f.ReviewFee();
  TORUCashflow& cf = f.Run();
  std::unique_ptr<TORUTraditionalValueForTenancy> laid = BuildTraditionalValueForTenancy(*f.tenancy, &cf);
  ASSERT_EQ(laid->NumberOfAdjustments(), 1);
  // Ends as the last row holding an adjustment, and stays at -1 if there is none, which the
  // assertion after the loop catches.
  int row = -1;
  for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) {
    auto* period = dynamic_cast<TORUTenancyCashflowPeriod*>(cf.PeriodForObject(i, f.tenancy));
    ASSERT_NE(period, nullptr) << "row " << i;
    if (period->NumberOfRevenueAdjustments() > 0) row = i;
  }
  ASSERT_GE(row, 1) << "the first review is years away";

  // The second run lays no fee. The first tree keeps its own adjustment, so it still serves as the
  // expected result afterwards.
  fee.SetEnabled(false);
  f.Run();
  auto* period = dynamic_cast<TORUTenancyCashflowPeriod*>(cf.PeriodForObject(row, f.tenancy));
  ASSERT_NE(period, nullptr);
  EXPECT_FALSE(period->AdjustmentsMayLieInTree()) << "a set-up laying none";
  EXPECT_EQ(BuildTraditionalValueForTenancy(*f.tenancy, &cf)->NumberOfAdjustments(), 0);
  TORUTraditionalRevenueAdjustment& expected = *laid->GetAdjustment(0);
  // The added adjustment copies date, amount and description from the laid one, so the rebuilt
  // tree must give the same discounted figure to the last digit.
  TORURevenueAdjustmentRentReview& added = *period->AddRevenueAdjustmentRentReview();
  added.SetDate(expected.Date);
  added.RevenueAdjustment = expected.CostPerPeriod;
  added.SetDescription(expected.Description);
  std::unique_ptr<TORUTraditionalValueForTenancy> edited = BuildTraditionalValueForTenancy(*f.tenancy, &cf);
  ASSERT_EQ(edited->NumberOfAdjustments(), 1) << "added after the set-up";
  TORUTraditionalRevenueAdjustment& got = *edited->GetAdjustment(0);
  EXPECT_EQ(got.Date, expected.Date);
  EXPECT_EQ(got.CostPerPeriod, expected.CostPerPeriod);
  EXPECT_EQ(got.Description, expected.Description);
  EXPECT_EQ(got.GetAdjustment(), expected.GetAdjustment());
}

TEST(TraditionalTree, ABlockStartingOnTheReviewTakesTheTermRateOnlyWhenOverrented) {
  struct Case {
    const char* name;  // the term-and-reversion rules for a block that starts on the next review
    double rent;
    double expected;
  };
  const Case cases[] = {{"overrented: the review must have passed", 12000, 0.06},
                        {"not overrented: the review has come", 8000, 0.07}};
  for (const Case& c : cases) {
    Estate f;
    f.tenancy->SetCurrentRentPA(Currency(c.rent));
    // With upward-only reviews off, a rent of 12,000 can also fall to the ERV of 10,000, so in
    // both cases the rent changes in 2011 and a slice starts there.
    f.tenancy->UpwardOnlyRentReviews = false;
    TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
    set.SetUseDualRates(true);
    set.SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
    set.SetTermRate(0.06);
    set.SetReversionRate(0.07);
    // Three different rates show which rule was applied; 9% on this slice would mean it was taken
    // for froth.
    set.SetFrothRate(0.09);
    f.Run();
    ASSERT_EQ(f.tenancy->NextReview(), D(2011, 9, 1)) << c.name;
    std::unique_ptr<TORUTraditionalValueForTenancy> node =
        BuildTraditionalValueForTenancy(*f.tenancy, nullptr);
    const TORUValuationSlice* onReview = nullptr;
    for (int i = 0; i < node->NumberOfSlices(); ++i)
      if (node->GetSlice(i)->StartDate == D(2011, 9, 1)) onReview = node->GetSlice(i);
    ASSERT_NE(onReview, nullptr) << c.name << ": the rent moves to the ERV at the review";
    EXPECT_DOUBLE_EQ(onReview->AnnualRate(), c.expected) << c.name;
  }
}

std::string Money(double v) { return FloatToStrF(v, TFloatFormat::ffCurrency, 15, 0); }

TEST(TraditionalTree, SummaryTextOfAUnitWithACost) {
  Estate f;
  f.UnitCost(f.tenancy, 1000);
  f.Run();
  std::unique_ptr<TORUTraditionalValueBase> estateTree = BuildTraditionalValue(*f.estate, nullptr);
  estateTree->SetRate(0.1);
  TORUEstateCFDataRecord record;
  record.SetORUObject(f.estate);
  record.SetTradValuationObject(estateTree.get());
  auto* node = dynamic_cast<TORUTraditionalValueForTenancy*>(estateTree->GetValuationForObject(f.tenancy));
  ASSERT_NE(node, nullptr);
  const std::string head = "<b>" + f.tenancy->DisplayName() +
                           "</b><hr><br>Valuation Group: " + f.tenancy->TenValSets()->DisplayName() + "<br>";
  // The tree's total is already net of the cost, so 909 is added back to get the value of the
  // slices alone.
  const double sliceTotal = estateTree->GetTotalValue() + 1000 / 1.1;
  const std::string costs = "<br><br><u>Costs/Receipts x 1</u><br>Roof<IND x=\"170\">10.00%<IND x=\"300\">" +
                            Money(-1000 / 1.1) + "<br><br><ind x=\"220\">Overall Total<IND x=\"300\"><b>" +
                            Money(sliceTotal - 1000 / 1.1) + "</b>";
  // Money is checked against a literal once, since the expected texts are built with it and could
  // otherwise share its mistakes.
  EXPECT_EQ(Money(-1000 / 1.1),
            "-\xC2\xA3"
            "909");
  EXPECT_EQ(node->SummaryText(&record),
            head + "Cap Rate: 10.000%<BR>" + node->SummaryText_UnitsOnly() + costs);

  TORUPortfolioCFDataRecord portfolioRecord;
  portfolioRecord.SetORUObject(f.portfolio);
  // The estate record sits inside the portfolio's and holds the same tree, so both calls must find
  // the same figures.
  TORUEstateCFDataRecord* estateRecord = portfolioRecord.AddEstate();
  estateRecord->SetORUObject(f.estate);
  estateRecord->SetTradValuationObject(estateTree.get());
  EXPECT_EQ(node->SummaryText(&portfolioRecord), node->SummaryText(&record))
      << "a portfolio run gives the estate's own record";
  EXPECT_EQ(node->SummaryText(nullptr), "") << "no traditional run of the estate yet";
  EXPECT_EQ(TORUTraditionalValueForTenancy().SummaryText(&record), "") << "no tenancy";

  struct Case {
    const char* name;  // the settings set's rates as the summary names them
    bool dualRates;
    TTradValuationMethod method;
    double ervPercentage;
    std::string rates;
  };
  const Case cases[] = {
      {"without dual rates only the hardcore rate, whatever the method", false, tvmdTERMANDREVERSION, 1,
       "Cap Rate: 5.000%"},
      {"term and reversion", true, tvmdTERMANDREVERSION, 1,
       "(Method = Term and Reversion)<br>Term Rate: 6.000%; Reversion Rate: 7.000%; Froth Rate: 8.500%"},
      {"layers", true, tvmdHARDCORE, 1,
       "(Method = Layer / Hardcore & Topslice)<br>Hardcore Rate: 5.000%; Topslice Rate: 5.500%; Froth Rate: "
       "8.500%"},
      {"an ERV adjustment of 90%", false, tvmdHARDCORE, 0.9, "Cap Rate: 5.000%  ERV Adjustment: 90%"},
  };
  for (const Case& c : cases) {
    // The set is changed without rebuilding the tree or running again: the summary reads the rates
    // at the moment the text is made.
    TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
    set.SetUseDualRates(c.dualRates);
    set.SetTraditionalValuationMethod(c.method);
    set.SetHardcoreRate(0.05);
    set.SetTopsliceRate(0.055);
    set.SetTermRate(0.06);
    set.SetReversionRate(0.07);
    set.SetFrothRate(0.085);
    set.SetERVPercentage(c.ervPercentage);
    const std::string text = node->SummaryText(&record);
    // Just the heading, the rates and the four characters of the closing break are compared; the
    // amounts that follow are left out.
    EXPECT_EQ(text.substr(0, head.size() + c.rates.size() + 4), head + c.rates + "<BR>") << c.name;
  }
}

}  // namespace
