// DCF valuation cases of TORUBasicObjectTestsScenarioApproach: the value and
// yields of one estate valued from its own rates under each period type and
// timing, with growth, a moved review, a second settings set, a delayed rent
// start, upward-only reviews and a corrected lease.

#include <functional>
#include <string>
#include <vector>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

namespace {

// Values the estate of a standard test portfolio by DCF and compares figures from the result
// record with expected ones. A case sets up the portfolio, changes the shared tenancy and settings
// members, calls ValueByDCF and then reads FMainRecord or FMainHoldingRecord. Inputs must
// therefore be in place before the run, because the checks look at results and do not value again.
// FigureOf turns a table entry into a getter call, and CheckDCFFigures walks a list of such
// entries. Where a case values several times, it keeps the same portfolio, so earlier changes stay
// in force unless a later step resets them.
enum TDCFFigure { dfValue, dfValueWithCosts, dfRevYield, dfInitYield };

// One expected figure and how closely it must match. The record holds yields as fractions while
// Expected holds percentages (0.0845 against 8.45), so yield figures are paired with the cmYield
// modes. The figure found is appended straight after Literal, which is why the literals end in a
// space.
struct TDCFCheck {
  TDCFFigure Figure;
  TFigureCompare Compare;
  double Expected;  // money, or a yield as a percentage
  const char* Literal;
};

// Picks the record getter for a figure. Both yields are the ones without purchase costs, even in a
// list that also checks the value with costs.
double FigureOf(const TORUCFDataRecord& ARecord, TDCFFigure AFigure) {
  switch (AFigure) {
    case dfValue:
      return ARecord.DCFValueWithoutPurchaseCosts();
    case dfValueWithCosts:
      return ARecord.DCFValueWithPurchaseCosts();
    case dfRevYield:
      return ARecord.RevYieldValueWithoutPurchaseCosts();
    case dfInitYield:
      return ARecord.InitYieldValueWithoutPurchaseCosts();
  }
  // Reached when no case matches; an enumerator added without its own case would be compared as 0.
  return 0;
}

// Value, value with purchase costs, reversionary and initial yield of a lease
// at rent = ERV with every rate 10% and annual periods in arrears.
const std::vector<TDCFCheck> kTenPerCentChecks = {
    {dfValue, cmExact, 100000, "Basic DCF Value, same rates, no costs <> 100000 "},
    {dfValueWithCosts, cmExact, 95238, "DCF Value, same rates, with Costs <> 95238 "},
    {dfRevYield, cmYieldWhole, 10, "Rev Yield <> 10 "},
    {dfInitYield, cmYieldWhole, 10, "Initial Yield <> 10 "},
};

// Each check in order; the first that fails ends the case with its literal and the figure found.
void CheckDCFFigures(TTestCase& ACase, const TORUCFDataRecord* ARecord,
                     const std::vector<TDCFCheck>& AChecks) {
  // Must come before the loop, because FigureOf takes a reference and the record is dereferenced
  // for each check.
  ACase.Check(ARecord != nullptr, "The valuation gave no result record");
  for (const TDCFCheck& c : AChecks) {
    const TFigureResult r = CompareFigure(FigureOf(*ARecord, c.Figure), c.Compare, c.Expected);
    ACase.Check(r.Matches, c.Literal + r.Text);
  }
}

}  // namespace

// Sets monthly payments on the tenancy and monthly cash-flow periods in the global settings, both
// in arrears. The expected figure is close to the worth of 1000 a month for ever at 10% a year:
// the monthly rate is 1.1^(1/12) - 1 = 0.797%, and 1000 / 0.00797 is about 125400.
void TORUBasicObjectTestsScenarioApproach::DCFMonthly() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency::FromInt(12000));
  FTenancy->PaymentsMade = pmMonthly;
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetDiscountRate(0.1);
  FTenValSets->SetExitCapRate(0.1);
  FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
  FGlobalValSets->SetValuationInAdvanceOrArrears(valInArrears);
  ValueByDCF(FEstate);
  // Saved between the valuation and the check, so the file is written even when the figure is
  // wrong.
  SaveCurrentPortfolio(WorkFolder() + "MonthlyTest.okf");
  CheckDCFFigures(*this, FMainRecord, {{dfValue, cmNear9, 125413, "DCF Value Mthly <> 125413 "}});
}

// Runs a list of steps on one portfolio. The steps are cumulative: each states just what differs
// from the one before, so inserting, removing or reordering one changes the figures expected of
// those after it.
void TORUBasicObjectTestsScenarioApproach::BasicDCFValuation() {
  SetUpStandardPortfolio();
  // Makes the ERV equal to the rent of 10000, so reviews change nothing and the value is 10000 /
  // 0.1 = 100000. With purchase costs it is 100000 / 1.05 = 95238.
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  const TDateTime valuationDate = FlexibleStrToDate("1/9/2006");
  // Kept for the later growth steps, which all edit this one object. The lambdas capture it and
  // the valuation date by reference, which holds because they run before this method returns.
  TORUGrowth* growth = FTenValSets->Growth();

  // A change to the inputs and the figures expected after it. The change does not run while the
  // list is built, but when the loop reaches its step.
  struct TStep {
    std::function<void()> Change;
    std::vector<TDCFCheck> Checks;
  };
  // Example, the step that raises the ERV to 12000 at 8%: five years of 10000 are worth 39927, and
  // 12000 / 0.08 deferred five years is 102087, together 142014. The initial yield is 10000 /
  // 142014 = 7.04% and the reversionary yield 12000 / 142014 = 8.45%. Payment in advance brings
  // each sum forward a year, so 142014 x 1.08 = 153376.
  const std::vector<TStep> steps = {
      {[] {}, kTenPerCentChecks},
      {[&] { FTenancy->SetLeaseStart(valuationDate + 1); },
       {{dfValue, cmExact, 100000,
         "Basic DCF Value, same rates, no costs, Lease Start after Valuation Date <> 100000 "}}},
      {[&] {
         // Takes back the one-day shift of the step before. The lease is then given an explicit
         // end, 25 years on less a day, after the length of 10 years. Rent still equals ERV, so
         // the figures of the first step are expected again.
         FTenancy->SetLeaseStart(valuationDate);
         FTenancy->SetLeaseLengthInYears(10);
         FTenancy->SetLeaseEnd(IncValuationPeriods(25, vpYEARLY, valuationDate) - 1);
       },
       kTenPerCentChecks},
      {[&] {
         // Both rates move together, so the value stays a plain perpetuity: 10000 / 0.08 = 125000,
         // and 125000 / 1.05 = 119047 with costs.
         FTenValSets->SetDiscountRate(0.08);
         FTenValSets->SetExitCapRate(0.08);
       },
       {{dfValue, cmNear9, 125000, "Basic DCF Value <> 125000 "},
        {dfValueWithCosts, cmNear9, 119047, "DCF Value with Costs <> 119047 "},
        {dfRevYield, cmYieldWhole, 8, "Rev Yield <> 8 "},
        {dfInitYield, cmYieldWhole, 8, "Initial Yield <> 8 "}}},
      {[&] { FEstate->GetTenancy(0)->ERV()->SetAmount(Currency::FromInt(12000)); },
       {{dfValue, cmNear9, 142014, "Basic DCF Value <> 142014 "},
        {dfValueWithCosts, cmNear9, 135252, "DCF Value with Costs <> 135252 "},
        {dfRevYield, cmYield2, 8.45, "Rev Yield <> 8.45 "},
        {dfInitYield, cmYield2, 7.04, "Initial Yield <> 7.04 "}}},
      {[&] { FGlobalValSets->SetValuationInAdvanceOrArrears(valInAdvance); },
       {{dfValue, cmNear9, 153376, "DCF Value <> 153376 "},
        {dfValueWithCosts, cmNear9, 146072, "DCF Value with  Costs <> 146072 "},
        {dfRevYield, cmYield2, 7.82, "Rev Yield <> 7.82 "},
        {dfInitYield, cmYield2, 6.52, "Initial Yield <> 6.52 "}}},
      {[&] { FGlobalValSets->SetCashflowPeriods(vpTHREEMONTHLY); },
       {{dfValue, cmNear9, 149047, "DCF Value 3M <> 149047 "},
        {dfValueWithCosts, cmNear9, 141949, "DCF Value with Costs, 3M <> 141949 "},
        {dfRevYield, cmYield2, 8.05, "Rev Yield 3M <> 8.05 "},
        {dfInitYield, cmYield2, 6.71, "Initial Yield 3M <> 6.71 "}}},
      {[&] {
         // Changes the timing back to arrears as well as the period, since the two steps before
         // ran in advance.
         FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
         FGlobalValSets->SetValuationInAdvanceOrArrears(valInArrears);
       },
       {{dfValue, cmNear9, 147171, "DCF Value Mthly <> 147171 "},
        {dfValueWithCosts, cmNear9, 140163, "DCF Value with Costs, Mthly <> 140163 "},
        {dfRevYield, cmYield2, 8.15, "Rev Yield Mthly <> 8.15 "},
        {dfInitYield, cmYield2, 6.79, "Initial Yield Mthly <> 6.79 "}}},
      {[&] {
         // Start of the growth steps. Period, timing and both rates are set again here, but the
         // ERV of 12000 carries over from the earlier step.
         FGlobalValSets->SetCashflowPeriods(vpTWELVEMONTHLY);
         FGlobalValSets->SetValuationInAdvanceOrArrears(valInArrears);
         // With 5% growth that stops after ten years, the ERV ends at 12000 x 1.05^10 = 19547. The
         // reversionary yield is taken on that grown figure, 19547 / 149318 = 13.09%, while the
         // initial yield stays on the passing rent, 10000 / 149318 = 6.70%.
         growth->AddNewRate(0.05, valuationDate);
         FTenValSets->SetDiscountRate(0.1);
         FTenValSets->SetExitCapRate(0.1);
         // Growth stops at the end of the analysis period; the next step turns it on beyond that
         // point and changes nothing else, so the gap between 149318 and 180610 is the worth of
         // the later growth.
         growth->SetContinueBeyondAnalysisPeriod(false);
       },
       {{dfValue, cmNear9, 149318, "DCF Value with Growth not Cont. <> 149318 "},
        {dfValueWithCosts, cmNear9, 142208, "DCF Value with Growth and Costs not Cont. <> 142208 "},
        {dfInitYield, cmYield2, 6.70, "Initial Yield not Cont. <> 6.70 "},
        {dfRevYield, cmYield2, 13.09, "Rev Yield not Cont. <> 13.09 "}}},
      {[&] { growth->SetContinueBeyondAnalysisPeriod(true); },
       {{dfValue, cmNear9, 180610, "DCF Value with Growth Cont. <> 180610 "},
        {dfValueWithCosts, cmNear9, 172010, "DCF Value with Growth and Costs Cont. <> 172010 "},
        {dfInitYield, cmYield2, 5.54, "Initial Yield Cont.<> 5.54 "},
        {dfRevYield, cmYield2, 10.82, "Rev Yield Cont. <> 10.82 "}}},
      {[&] {
         FGlobalValSets->SetCashflowPeriods(vpTHREEMONTHLY);
         // Needed because the step before left the flag true. The later period changes reset it in
         // the same way.
         growth->SetContinueBeyondAnalysisPeriod(false);
       },
       {{dfValue, cmNear9, 154806, "DCF Value with Growth not Cont. <> 154806 "},
        {dfValueWithCosts, cmNear9, 147435, "DCF Value with Growth and Costs not Cont. <> 147435 "},
        {dfInitYield, cmYield2, 6.46, "Initial Yield not Cont. <> 6.46 "},
        {dfRevYield, cmYield2, 12.63, "Rev Yield not Cont. <> 12.63 "}}},
      {[&] { growth->SetContinueBeyondAnalysisPeriod(true); },
       {{dfValue, cmNear9, 187249, "DCF Value with Growth Cont. <> 187249 "},
        {dfValueWithCosts, cmNear9, 178332, "DCF Value with Growth and Costs Cont. <> 178332 "},
        {dfInitYield, cmYield2, 5.34, "Initial Yield Cont. <> 5.34 "},
        {dfRevYield, cmYield2, 10.44, "Rev Yield Cont. <> 10.44 "}}},
      {[&] {
         FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
         growth->SetContinueBeyondAnalysisPeriod(false);
       },
       {{dfValue, cmNear9, 156034, "DCF Value with Growth not Cont. <> 156034 "},
        {dfValueWithCosts, cmNear9, 148604, "DCF Value with Growth and Costs not Cont. <> 148604 "},
        {dfInitYield, cmYield2, 6.41, "Initial Yield not Cont. <> 6.41 "},
        {dfRevYield, cmYield2, 12.53, "Rev Yield not Cont. <> 12.53 "}}},
      {[&] { growth->SetContinueBeyondAnalysisPeriod(true); },
       {{dfValue, cmNear9, 188476, "DCF Value with Growth Cont. <> 188476 "},
        {dfValueWithCosts, cmNear9, 179501, "DCF Value with Growth and Costs Cont. <> 179501 "},
        {dfInitYield, cmYield2, 5.31, "Initial Yield Cont. <> 5.31 "},
        {dfRevYield, cmYield2, 10.37, "Rev Yield Cont. <> 10.37 "}}},
      {[&] {
         FGlobalValSets->SetCashflowPeriods(vpTWELVEMONTHLY);
         // Stretches the analysis to 20 years. The reversionary yield shows it: 12000 x 1.01^20 =
         // 14642, and 14642 / 121375 = 12.06%.
         FGlobalValSets->SetEndDate(FlexibleStrToDate("1/9/2026"));
         // The 5% rate has to go first; otherwise the 1% rate would be added to a list that still
         // holds an entry for the same date.
         growth->ClearRates();
         growth->AddNewRate(0.01, valuationDate);
         growth->SetContinueBeyondAnalysisPeriod(false);
       },
       {{dfValue, cmNear9, 121375, "DCF Value with Growth not Cont. <> 121375 "},
        {dfValueWithCosts, cmNear9, 115595, "DCF Value with Growth and Costs not Cont. <> 115595 "},
        {dfInitYield, cmYield2, 8.24, "Initial Yield not Cont. <> 8.24 "},
        {dfRevYield, cmYield2, 12.06, "Rev Yield not Cont. <> 12.06 "}}},
      {[&] { growth->SetContinueBeyondAnalysisPeriod(true); },
       {{dfValue, cmNear9, 123124, "DCF Value with Growth Cont. <> 123124 "},
        {dfValueWithCosts, cmNear9, 117261, "DCF Value with Growth and Costs Cont. <> 117261 "},
        {dfInitYield, cmYield2, 8.12, "Initial Yield Cont. <> 8.12 "},
        {dfRevYield, cmYield2, 11.89, "Rev Yield Cont. <> 11.89 "}}},
      {[&] {
         FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
         growth->SetContinueBeyondAnalysisPeriod(false);
       },
       {{dfValue, cmNear9, 127489, "DCF Value with Growth not Cont. <> 127489 "},
        {dfValueWithCosts, cmNear9, 121418, "DCF Value with Growth and Costs not Cont. <> 121418 "},
        {dfInitYield, cmYield2, 7.84, "Initial Yield not Cont. <> 7.84 "},
        {dfRevYield, cmYield2, 11.49, "Rev Yield not Cont. <> 11.49 "}}},
      {[&] { growth->SetContinueBeyondAnalysisPeriod(true); },
       {{dfValue, cmNear9, 129303, "DCF Value with Growth Cont. <> 129303 "},
        {dfValueWithCosts, cmNear9, 123146, "DCF Value with Growth and Costs Cont. <> 123146 "},
        {dfInitYield, cmYield2, 7.73, "Initial Yield Cont. <> 7.73 "},
        {dfRevYield, cmYield2, 11.32, "Rev Yield Cont. <> 11.32 "}}},
  };
  // Change, value, check, in that order. A failed check ends the case, so the steps after it are
  // not run on a state already known to be wrong.
  for (const TStep& step : steps) {
    step.Change();
    ValueByDCF(FEstate);
    CheckDCFFigures(*this, FMainRecord, step.Checks);
  }
}

// Values one lease under four pairs of period and timing. Each run sets both settings, so the runs
// do not depend on their order.
void TORUBasicObjectTestsScenarioApproach::BasicDCFSwitchingPeriodsAndAdvanceOrArrears() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  struct TRun {
    TValuationPeriod Periods;
    TValuationAdvanceOrArrears Timing;
    double Expected;
    const char* Literal;
  };
  // Payment in advance adds one instalment due at once: 100000 + 10000 = 110000 by the year, and
  // 103676 + 2500 = 106176 by the quarter. Quarterly arrears beat yearly arrears because part of
  // the rent arrives sooner.
  const TRun runs[] = {
      {vpTWELVEMONTHLY, valInArrears, 100000, "Basic, 12 monthly in arrears <> 100000 "},
      {vpTWELVEMONTHLY, valInAdvance, 110000, "Basic, 12 monthly in advance <> 110000 "},
      {vpTHREEMONTHLY, valInArrears, 103676, "Basic, 3 monthly in arrears <> 103676 "},
      {vpTHREEMONTHLY, valInAdvance, 106176, "Basic, 3 monthly in advance <> 106176 "},
  };
  for (const TRun& run : runs) {
    FGlobalValSets->SetCashflowPeriods(run.Periods);
    FGlobalValSets->SetValuationInAdvanceOrArrears(run.Timing);
    ValueByDCF(FEstate);
    CheckDCFFigures(*this, FMainRecord, {{dfValue, cmExact, run.Expected, run.Literal}});
  }
}

// Values an over-rented lease twice, changing nothing but the upward-only flag between the runs.
void TORUBasicObjectTestsScenarioApproach::UpwardOnlyReviews() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency::FromInt(20000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  // The rent may fall to the ERV at the review after five years: 20000 a year for five years is
  // 75816, and 100000 deferred five years is 62092, together 137908.
  FTenancy->UpwardOnlyRentReviews = false;
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord, {{dfValue, cmExact, 137908, "Upward Only Review = False <> 137908 "}});
  // The rent now stays at 20000 until the lease ends after 25 years. That is 100000 for the ERV in
  // perpetuity plus 10000 a year of excess for 25 years, 90770.
  FTenancy->UpwardOnlyRentReviews = true;
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord, {{dfValue, cmExact, 190770, "Upward Only Review = True <> 190770 "}});
}

void TORUBasicObjectTestsScenarioApproach::UnitWithRentStart() {
  SetUpStandardPortfolio();
  FTenancy->ImmediateRentStart = false;
  // Puts the first rent 365 days after the start. Against the 112418 of the unchanged portfolio,
  // one payment of 10000 / 1.1 = 9091 is lost, which leaves 103328.
  FTenancy->SetRentStart(FlexibleStrToDate("1/9/2006") + 365);
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord, {{dfValue, cmExact, 103328, "DCF No Purchase Costs <> 103328 "}});
}

void TORUBasicObjectTestsScenarioApproach::BasicChangeNextReview() {
  SetUpStandardPortfolio();
  ValueByDCF(FEstate);
  // The portfolio as set up has a rent of 10000 and an ERV of 12000, so the yields are 10000 /
  // 112418 = 8.90% and 12000 / 112418 = 10.67%.
  CheckDCFFigures(*this, FMainRecord,
                  {{dfValue, cmExact, 112418, "Basic DCF Value <> 112418 "},
                   {dfValueWithCosts, cmExact, 107065, "DCF Value with Costs <> 107065 "},
                   {dfRevYield, cmYield2, 10.67, "Rev Yield <> 10.67 "},
                   {dfInitYield, cmYield2, 8.90, "Initial Yield <> 8.9 "}});
  // An earlier review brings in the higher ERV sooner. The value rises and both yields fall, since
  // the rents they divide are unchanged: 10000 / 119091 = 8.40%.
  FTenancy->SetNextReview(FlexibleStrToDate("1/1/2007"));
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord,
                  {{dfValue, cmExact, 119091, "Basic DCF Value <> 119091 "},
                   {dfValueWithCosts, cmExact, 113420, "DCF Value with Costs <> 113420 "},
                   {dfRevYield, cmYield2, 10.08, "Rev Yield <> 10.08 "},
                   {dfInitYield, cmYield2, 8.40, "Initial Yield <> 8.40 "}});
}

// Checks that an IRR run between two DCF runs leaves nothing behind that alters the second. Both
// DCF runs are held to the same list, and no IRR figure is compared.
void TORUBasicObjectTestsScenarioApproach::DCFThenIRRThenDCFAgain() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord, kTenPerCentChecks);
  // The reset comes before the purchase date, price and sale yield are entered for the new run.
  FEstate->ResetIRR();
  FEstate->PurchaseDate = FlexibleStrToDate("1/9/2006");
  FEstate->SetPurchasePrice(100000);
  // Differs from the 10% used elsewhere in the case, so a sale yield that leaked into the second
  // DCF run could show in its figures.
  FEstate->SaleEqYield = 0.06;
  FIRRScenario = FEstate->CompleteIRRValues();
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord, kTenPerCentChecks);
}

// Moves the tenancy to a second settings set with rates of its own. A run still using the first
// set would give 112418, the value of the unchanged portfolio, instead of 145562.
void TORUBasicObjectTestsScenarioApproach::ValuationSettingsGroup() {
  SetUpStandardPortfolio();
  TORUTenancyValuationSettings* set = FValSetsMan->TenancyValuationSettingsList()->AddNewTenValSet();
  // Fills the new set before the two rates are overridden; called later, it could overwrite them.
  SetStandardRates(set);
  set->SetDiscountRate(0.07);
  set->SetExitCapRate(0.08);
  // The tenancy is tied to the set by its ID, so until this call the new rates do not concern it.
  FTenancy->SetTenancyValuationSettingsID(set->ORUID());
  ValueByDCF(FEstate);
  CheckDCFFigures(*this, FMainRecord,
                  {{dfValue, cmExact, 145562, "Basic DCF Value, same rates, no costs <> 145562 "}});
}

void TORUBasicObjectTestsScenarioApproach::LeaseEnteredWrongThenCorrected() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  // A wrong end date, five years of 365.25 days after the start. The run that follows is not
  // checked; it is there so that events are built from the short lease before the correction.
  FTenancy->SetLeaseEnd(FlexibleStrToDate("1/9/2006") + 1826.25);
  ValueByDCF(FEstate);
  FTenancy->SetLeaseLengthInYears(25);
  ValueByDCF(FEstate);
  // Rent equals ERV, so a yield of 10% is due once the lease is back to 25 years. The figure is
  // read from the holding record, not from FMainRecord.
  const TFigureResult r =
      CompareFigure(FMainHoldingRecord->InitYieldValueWithoutPurchaseCosts(), cmYieldWhole, 10);
  Check(r.Matches, "Events not rebuilt correctly after correction, Initial Yield is " + r.Text);
}

void TORUBasicObjectTestsScenarioApproach::TenancyWithZeroRRPattern() {
  SetUpStandardPortfolio();
  FTenancy->SetReviewPatternInYears(0);
  // Checked before any valuation: a tenancy with no review pattern must not report its next review
  // as out of sequence.
  Check(!FTenancy->IsNextReviewOutOfSequence(), "Next Review out of sequence incorrect");
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  ValueByDCF(FEstate);
  const TORUCFDataRecord* tenancy = FMainHoldingRecord->Tenancy(0);
  // The tenancy's own record is looked up by position and tested before its value is read. With
  // rent equal to ERV, the absence of reviews must still give 10000 / 0.1 = 100000.
  Check(tenancy != nullptr, "Tenancy DCF Value wrong, 100000 <> no tenancy record");
  const TFigureResult r = CompareFigure(tenancy->DCFValueWithoutPurchaseCosts(), cmExact, 100000);
  Check(r.Matches, "Tenancy DCF Value wrong, 100000 <> " + r.Text);
}
