// Miscellaneous object-method cases: break clauses in traditional and DCF
// valuations, and the initial yield of an estate with a cost valued both ways.

#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

void TORUMiscObjectMethodsScenarioApproach::Cases(TTestCaseList<TORUMiscObjectMethodsScenarioApproach>& c) {
  using T = TORUMiscObjectMethodsScenarioApproach;
  c.Add("Siblings", &T::Siblings);
  c.Add("DCFWithCostInitYieldBug", &T::DCFWithCostInitYieldBug);
  c.Add("BreakClausesInTraditionalValuation", &T::BreakClausesInTraditionalValuation);
  c.Add("BreakClauseInDCF", &T::BreakClauseInDCF);
}

namespace {

// Common base date of these cases: the cost falls 12 months after it and the break clauses 2 years
// after it.
TDateTime StartDay() { return FlexibleStrToDate("1/9/2006"); }

}  // namespace

// Runs the calculation both ways: from yields to a value, then from that value back. The initial
// yield must come out the same, even with a single cost of 1000 in the cash flow.
void TORUMiscObjectMethodsScenarioApproach::DCFWithCostInitYieldBug() {
  SetUpStandardPortfolio();
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddAdvancedCost());
  Check(cost != nullptr, "No advanced cost was added");
  cost->SetCostStartDate(IncValuationPeriods(12, vpMONTHLY, StartDay()));
  cost->SetNumberOfPayments(1);
  cost->SetCostPerPeriod(Currency::FromInt(1000));
  cost->PostLoadingInitialisation();
  // The standard portfolio has an ERV of 12000 against a rent of 10000. Making them equal leaves
  // no step up to the ERV in the income.
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  // With no purchase costs, the value handed to the second run needs no adjustment for them.
  FHOValSets->SetPurchaseCosts(0);

  FScenario = FEstate->GetDCFScenarioFromObjectsYields();
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr, "The DCF run gave no record");
  FMainRecord = FScenario->MainCFDataRecord();
  const double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  // Both figures are taken out now because the second run replaces FScenario and FMainRecord.
  const long long first = Yield(FMainRecord->InitYieldValueWithoutPurchaseCosts());
  // Starts from the pinned figure, not from the value just computed, so the reverse run has the
  // same input even if the forward result moves.
  FScenario = FEstate->GetDCFScenarioFromDCFValue(99174, true, -1);
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
        "The from-value run gave no record");
  FMainRecord = FScenario->MainCFDataRecord();
  const long long second = Yield(FMainRecord->InitYieldValueWithoutPurchaseCosts());
  // Checked before the yields, since they can only be expected to agree when the forward run
  // really gave 99174.
  Check(Rounded(value) == 99174, "DCF with cost is wrong, 99174 <> " + Text(Rounded(value)));
  Check(first == second,
        "DCF Initial Yield from Value changes when calc reversed, " + Text(first) + " <> " + Text(second));
}

// Values one portfolio twice, changing nothing but the break setting. The break clause stays in
// the event list throughout, so the gap of 504 between 112418 and 111914 comes from operating it.
void TORUMiscObjectMethodsScenarioApproach::BreakClausesInTraditionalValuation() {
  SetUpStandardPortfolio();
  FTenancy->EventList()->AddNewBreakClause(IncValuationPeriods(2, vpYEARLY, StartDay()), true);
  auto tradValue = [this](bool AOperate) {
    // Has to be set before the run below, which reads it.
    FTenValSets->SetOperateBreakClauses(AOperate);
    FScenario = FEstate->GetTradScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
          "The traditional run gave no record");
    FMainRecord = FScenario->MainCFDataRecord();
    return Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  };
  const long long withBreaks = tradValue(true);
  Check(withBreaks == 111914, "Taking break clauses in impacting on trad value 111914 <>" + Text(withBreaks));
  // Running this second also shows that the setting can be turned off again on objects already
  // valued.
  const long long withoutBreaks = tradValue(false);
  Check(withoutBreaks == 112418, "Not Taking break clauses in trad value 112418 <>" + Text(withoutBreaks));
}

// Looks at the order of events after a DCF run and pins no value. With the break operated, a new
// lease must start directly after it.
void TORUMiscObjectMethodsScenarioApproach::BreakClauseInDCF() {
  SetUpStandardPortfolio();
  FTenancy->SetReviewPatternInYears(5);
  FTenancy->EventList()->AddNewBreakClause(IncValuationPeriods(2, vpYEARLY, StartDay()), true);
  // Five years after the base date, in step with the review pattern, and so three years later than
  // the break.
  FTenancy->SetNextReview(FlexibleStrToDate("1/9/2011"));
  FTenValSets->SetOperateBreakClauses(true);
  FScenario = FEstate->GetDCFScenarioFromObjectsYields();
  TORUEvent* breakClause =
      FTenancy->EventList()->GetFirstEventOfType(TORUBreakClauseEvent::StaticClassInfo());
  // A missing break clause, a break with nothing after it and a following event of another type
  // all end in the same failed Check, as the cast of null gives null.
  TORUEvent* next = breakClause ? breakClause->NextEvent() : nullptr;
  Check(dynamic_cast<TORULeaseStartEvent*>(next) != nullptr,
        "Event after break clause is not a lease start event!");
}
