// The broad miscellaneous case: many of the model's operations driven
// through awkward inputs (objects without parents, day-zero dates, a lease
// that ends before it starts, an estate with only a ground rent, zero rates,
// cleared references). Only two growth figures are checked; everything else
// must run without raising.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

namespace {

// Drives the model through numbered sections inside one long case, mostly calling methods and
// dropping what they return, so a section passes when nothing raises and the objects it needs
// exist. SetUpStandardPortfolio starts a fresh estate for many sections, but 11 carries on from
// 10, and 16 to 24 carry on from 15 and pile up their changes. Handles taken from the old estate
// must not be used after a new set-up. The file written in section 24 is the one loaded in 26, so
// those two belong together.
TDateTime Day(const char* AText) { return FlexibleStrToDate(AText); }

// Finds the tenancy's first event of class T through the class's own type information. The result
// is null when the list has no such event, so callers either test it or pass it through
// RequireEvent.
template <class T>
T* FirstEvent(TORUTenancy* ATenancy) {
  return dynamic_cast<T*>(ATenancy->EventList()->GetFirstEventOfType(T::StaticClassInfo()));
}

}  // namespace

// Turns a missing event into a failure that names it, and hands the pointer back so that a look-up
// can be wrapped in one expression. The result is a plain TORUEvent, whatever type went in.
TORUEvent* TORUMiscObjectMethodsScenarioApproach::RequireEvent(TORUEvent* AEvent, const std::string& AWhat) {
  Check(AEvent != nullptr, "The tenancy has no " + AWhat);
  return AEvent;
}

void TORUMiscObjectMethodsScenarioApproach::Siblings() {
  SetUpStandardPortfolio();

  // 1. An event without owner.
  {
    auto event = std::make_unique<TORURentReviewEvent>();
    std::vector<TORUSaveableObject*> contained;
    event->GetListOfContainedObjects(contained);
    // The flags are set between the calls on purpose: Current and CurrentUncompleted run on a
    // fixed event, CurrentCompleted on one that is also marked as completed by the user.
    event->UserFixed = true;
    event->Current();
    event->CurrentUncompleted();
    event->CompletedUserDefined = true;
    event->CurrentCompleted();
  }
  // 2. An object without parent.
  {
    auto object = std::make_unique<TORUObject>(nullptr);
    object->ValidateSelf();
    object->PostDragDropActions();
  }
  // 3. A cash-flow object without parent, children or settings.
  {
    auto object = std::make_unique<TORUCashFlowObject>(nullptr);
    object->GetNetRentAtDate(Day("1/1/2010"), true, true);
    object->ValidateListOfChildren();
    object->GetTradEquivalentYieldStartingGuess();
    object->GetDCFEquivalentYieldStartingGuess();
    object->CheckEvents();
    // Validated a second time, now that CheckEvents has run on an object without children.
    object->ValidateListOfChildren();
    // The list argument is null as well, on top of the missing parent.
    object->SetUpListOfIncomeChanges(nullptr);
    std::vector<TORUObject*> adjustments;
    object->GetListOfParentsRevenueAdjustments(adjustments);
  }
  // 4. Values at day zero.
  FEstate->GetResidualValueWithPurchaseCostsForDateForRate(0, 0.1);
  FTenancy->GetTradValueForDateForRate(0, 0.1);

  // 5. Day-zero lease dates, then a lease that ends before it starts.
  FTenancy->SetLeaseStart(0);
  // Preparation is repeated after the changes, so that a zero start, a zero end and the reversed
  // lease are each worked through on their own.
  FTenancy->PrepareForValuation();
  FTenancy->SetLeaseEnd(0);
  FTenancy->PrepareForValuation();
  FTenancy->SetLeaseEnd(Day("1/1/2009"));
  // The end was set to 1 January 2009 just before, so the start now lies a year after it.
  FTenancy->SetLeaseStart(Day("1/1/2010"));
  FTenancy->PrepareForValuation();

  // 6. Zero rates.
  SetUpStandardPortfolio();
  FTenValSets->SetHardcoreRate(0);
  // The scenario is not kept or followed, because a run whose settings are refused gives none.
  FPort->GetTradScenarioFromObjectsYields();
  // The hardcore rate is still zero here, so the DCF run meets both zero rates.
  FTenValSets->SetDiscountRate(0);
  FPort->GetDCFScenarioFromObjectsYields();

  // 7. An estate left with only a ground rent.
  SetUpStandardPortfolio();
  FTenValSets->FixedUpliftAdjustment()->SetEnabled(true);
  FTenValSets->FixedUpliftAdjustment()->SetFormula("100");
  FEstate->GetDCFScenarioFromObjectsYields();
  FEstate->AddGroundRent();
  FEstate->DestroyChild(FTenancy, false);
  // The tenancy has just been destroyed, so the handle is cleared at once. It stays null until the
  // blank tenancy takes its place.
  FTenancy = nullptr;
  FEstate->ValidateListOfChildren();
  FTenancy = FEstate->AddBlankTenancy();

  // 8. Units without a lease start.
  SetUpStandardPortfolio();
  FEstate->AddBlankTenancy();
  FEstate->AddBlankTenancy();
  // Tenancy 0 is the standard one and keeps its lease; 1 and 2 are the blank units just added.
  for (int i = 1; i <= 2; ++i) {
    TORUTenancy* t = FEstate->GetTenancy(i);
    Check(t != nullptr, "The estate has no tenancy " + Text(i));
    t->SetLeaseStart(0);
  }
  FPort->GetDCFScenarioFromObjectsYields();

  // 9. A rent start after the lease start, statuses and fixed events.
  SetUpStandardPortfolio();
  TORUEventList* events = FTenancy->EventList();
  events->GetFirstUncompletedActualReviewAfterDate(Day("1/1/2010"));
  // This date lies a month before the lease starts on 1 September 2006, the one above more than
  // three years into it.
  events->GetFirstUncompletedActualReviewAfterDate(Day("1/8/2006"));
  FTenancy->SetRentStart(Day("1/1/2010"));
  // The rent now starts 3 years and 4 months after the lease. Immediate start is switched off and
  // the tenancy prepared again before the block below requires a rent start event.
  FTenancy->ImmediateRentStart = false;
  FTenancy->PrepareForValuation();
  {
    TORUEvent* rentStart = RequireEvent(FirstEvent<TORURentStartEvent>(FTenancy), "rent start");
    // The rent start is asked for its passing rent twice at status 5, first as it stands and later
    // as a fixed event. In between it is at status 3 while the lease start is questioned.
    rentStart->SetStatus(static_cast<TORUEventStatus>(5));
    rentStart->PassingRent();
    rentStart->SetStatus(static_cast<TORUEventStatus>(3));
    TORUEvent* leaseStart = RequireEvent(FirstEvent<TORULeaseStartEvent>(FTenancy), "lease start");
    leaseStart->ContractedRent();
    leaseStart->IsEventActualRentStart();
    leaseStart->UserFixed = true;
    leaseStart->PassingRent();
    rentStart->UserFixed = true;
    rentStart->SetStatus(static_cast<TORUEventStatus>(5));
    rentStart->PassingRent();
  }

  // 10. No rent increases, user-defined events, a fixed uplift, a vacant unit.
  SetUpStandardPortfolio();
  FTenValSets->SetNoRentIncreasesAtAll(true);
  FTenancy->PrepareForValuation();
  {
    // This event belongs to no tenancy, so the ERV is asked for without one to look it up in.
    auto sale = std::make_unique<TORUUnitSaleEvent>();
    sale->GetERVAtEventStart();
  }
  // Taken again, because the list used in section 9 belonged to the estate that the set-up has
  // replaced.
  events = FTenancy->EventList();
  {
    TORUEvent* leaseStart = RequireEvent(FirstEvent<TORULeaseStartEvent>(FTenancy), "lease start");
    leaseStart->PassingRent();
    leaseStart->IsEventActualRentStart();
    // Marked before GetLastUserDefinedEvent is called, so that the list has such an event to find.
    leaseStart->UserDefined = true;
    events->GetLastUserDefinedEvent();
    leaseStart->Current();
    leaseStart->CurrentCompleted();
    leaseStart->CurrentUncompleted();
    // RequireEvent gives back the base type, so the pointer is cast again. The cast can't fail, as
    // FirstEvent has already found an event of this class.
    auto* leaseEnd =
        dynamic_cast<TORULeaseEndEvent*>(RequireEvent(FirstEvent<TORULeaseEndEvent>(FTenancy), "lease end"));
    leaseEnd->ContractedRent();
    leaseEnd->Test();
  }
  events->GetFirstUncompletedActualReviewAfterDate(Day("1/1/2010"));
  FTenancy->SetRentStart(Day("1/1/2010"));
  FTenancy->ImmediateRentStart = false;
  FTenancy->PrepareForValuation();
  {
    TORUEvent* rentStart = RequireEvent(FirstEvent<TORURentStartEvent>(FTenancy), "rent start");
    rentStart->UserDefined = true;
    rentStart->IsEventActualRentStart();
    rentStart->PassingRent();
  }
  events->GetNextRentReviewAfterDate(Day("1/1/2010"));
  // No uplift may come back, so the pointer is tested here. The block after the preparation then
  // requires one, which means the uplift has to be in the list once the tenancy has been prepared.
  if (TORUEvent* uplift = events->AddNewFixedUplift(Day("1/1/2010"), 0)) uplift->UserFixed = true;
  FTenValSets->SetNoRentIncreasesAtAll(true);
  FTenancy->PrepareForValuation();
  {
    TORUEvent* uplift = RequireEvent(FirstEvent<TORUFixedUpliftEvent>(FTenancy), "fixed uplift");
    uplift->PassingRent();
    uplift->GetERVForDate(Day("1/1/2010"));
    uplift->GetERVAtEventStart();
  }
  FTenancy->GetInitialRent();
  FTenancy->GetNetRentAtDate(Day("1/1/2010"), true, true);
  // Five-yearly reviews from 1 September 2006 would put the next one on 1 September 2011, so 1
  // January 2010 falls out of sequence.
  FTenancy->SetNextReview(Day("1/1/2010"));
  FTenancy->IsNextReviewOutOfSequence();
  FTenancy->SetCurrentlyVacant(true);
  FTenancy->SetVacantUnitDefaults(6, 25);

  // 11. A unit cost without owner attached to the tenancy, and the summary texts.
  {
    auto cost = std::make_unique<TORUAdvancedCost>(nullptr);
    cost->SetFormula("0.01 * UR");
    TORUAdvancedCost* attached = cost.get();
    // The tenancy takes the cost over only when AddChild accepts it; until then the unique_ptr
    // owns it. The raw pointer serves both before and after.
    if (FTenancy->AddChild(attached)) cost.release();
    attached->GetTradValueForDateForRate(0, 0.1);
    FScenario = FEstate->GetTradScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
          "The traditional run gave no record");
    TORUCFDataRecord* record = FScenario->GetCFDataRecordForObject(FTenancy);
    Check(record != nullptr, "The tenancy has no record");
    auto* valuation = dynamic_cast<TORUTraditionalValueForTenancy*>(record->TradValuationObject());
    Check(valuation != nullptr, "The tenancy's record has no traditional valuation");
    TORUCFDataRecord* main = FScenario->MainCFDataRecord();
    valuation->SummaryText(main);
    // The run is not repeated. The same valuation is asked for its text again while the settings
    // change under it: single rate, then dual rates with term and reversion and an ERV percentage
    // of 0.9.
    FTenValSets->SetUseDualRates(false);
    valuation->SummaryText(main);
    FTenValSets->SetUseDualRates(true);
    FTenValSets->SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
    FTenValSets->SetERVPercentage(0.9);
    valuation->SummaryText(main);
    // Detaching the valuation comes last, because its object is not put back afterwards.
    valuation->SetORUObject(nullptr);
    valuation->SummaryText(main);
    // The cost is destroyed here, so neither the pointer nor its record may be used beyond this
    // line.
    FTenancy->DestroyChild(attached, false);
    FTenancy->CheckEvents();
  }

  // 12. An IRR run with a sale date.
  SetUpStandardPortfolio();
  FEstate->ResetIRR();
  FEstate->SetSaleDate(Day("1/1/2015"));
  // The run gets a price of 100,000, a sale date and an equivalent exit yield of 10%, and has to
  // work out the rest. The reset comes first so that no earlier figure counts as given.
  FEstate->SetPurchasePrice(100000);
  FEstate->SaleEqYield = 0.1;
  FIRRScenario = FEstate->CompleteIRRValues();

  // 13. A review marked as the first status.
  SetUpStandardPortfolio();
  FTenancy->PrepareForValuation();
  // A tenancy without a review event is accepted here; the look-up below runs either way.
  if (TORUEvent* review = FirstEvent<TORURentReviewEvent>(FTenancy))
    review->SetStatus(static_cast<TORUEventStatus>(1));
  FTenancy->EventList()->GetFirstUncompletedActualReviewAfterDate(Day("1/9/2006"));

  // 14. The event list's own test.
  SetUpStandardPortfolio();
  FTenancy->PrepareForValuation();
  FTenancy->EventList()->Test();

  // 15. A ground rent reviewed by formula.
  SetUpStandardPortfolio();
  {
    auto* groundRent = dynamic_cast<TORUGroundRent*>(FEstate->AddGroundRent());
    Check(groundRent != nullptr, "No ground rent was added");
    // Questioned before it has been given a rent or a lease of its own.
    groundRent->GetNetRentAtDate(Day("1/1/2009"), true, true);
    groundRent->SetUpListOfIncomeChanges(nullptr);
    groundRent->SetReviewFormula("G");
    groundRent->SetCurrentRentPA(Currency::FromInt(1000));
    groundRent->PostLoadingInitialisation();
    groundRent->EventList()->GetLeaseStart();
    // Starting in 1990 puts the lease well before 1 January 2000, the date used below to look for
    // an earlier event.
    groundRent->SetLeaseStart(Day("1/1/1990"));
    groundRent->CurrentRentTracksProperty = false;
    // The rent is set a second time, now that it no longer follows the property.
    groundRent->SetCurrentRentPA(Currency::FromInt(1000));
    groundRent->PrepareForValuation();
    if (TORUEvent* before = groundRent->EventList()->GetEventBeforeDate(Day("1/1/2000")))
      before->PassingRent();
    groundRent->EventList()->GetNextRentReviewAfterDate(Day("1/1/2010"));
  }

  // 16. IRR runs with the purchase valued traditionally.
  FGlobalValSets->SetIRRPurchaseCalcMethod(IRRPurchTrad);
  // Each run gives one purchase figure only: the price of 100,000, then a simple yield of 10%,
  // then an equivalent yield of 10%. The reset clears the one from the run before.
  for (int run = 0; run < 3; ++run) {
    FEstate->ResetIRR();
    FEstate->SaleEqYield = 0.1;
    if (run == 0) FEstate->SetPurchasePrice(100000);
    if (run == 1) FEstate->PurchaseSimpleYield = 0.1;
    if (run == 2) FEstate->PurchaseEqYield = 0.1;
    FIRRScenario = FEstate->CompleteIRRValues();
  }

  // 17. Scottish payment patterns.
  for (const TTenancyPaymentsMade payments : {pmNewScottish, pmOldScottish}) {
    // The tenancy keeps the last pattern, so the sections up to 24 run with old Scottish payments.
    FTenancy->PaymentsMade = payments;
    FTenancy->PrepareForValuation();
  }

  // 18. A loose estate, formula costs, report texts and sibling placement.
  // Placing an object as a sibling may move it into the tree, which then owns it.
  auto looseOwner = std::make_unique<TORUEstate>(nullptr);
  // The raw pointer is kept because looseOwner may give the estate up further down, while the
  // estate itself is used until section 21.
  TORUEstate* loose = looseOwner.get();
  TORUTenancy* looseTenancy = loose->AddBlankTenancy();
  TORUObject* looseCost = loose->AddAdvancedCost();
  auto* looseLoan = dynamic_cast<TORULoan*>(loose->AddALoan());
  Check(looseTenancy != nullptr && looseCost != nullptr && looseLoan != nullptr,
        "The loose estate is incomplete");
  looseLoan->Description = "asdfsadfsa";
  looseLoan->ShortName();
  // Tries each formula in turn without looking at the answer of CheckFormula. The cost is left
  // with the last one, "A", when the drag-and-drop actions run.
  auto tryFormulas = [this](TORUAdvancedCost* ACost) {
    for (const char* formula : {"Rent", "R", "ERV", "E", "Area", "A"}) {
      ACost->SetFormula(formula);
      ACost->CheckFormula();
    }
    ACost->PostDragDropActions();
  };
  {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddAdvancedCost());
    Check(cost != nullptr, "No estate cost was added");
    tryFormulas(cost);
    FEstate->DestroyChild(cost, false);
  }
  {
    TORUAdvancedCost* cost = FTenancy->AddAdvancedCost();
    Check(cost != nullptr, "No tenancy cost was added");
    tryFormulas(cost);
    // Set before the run, so that the traditional valuation has to work with a cost given by
    // formula.
    cost->SetFormula("UnitRent");
    FScenario = FEstate->GetTradScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
          "The traditional run gave no record");
    TORUCFDataRecord* main = FScenario->MainCFDataRecord();
    TORUCFDataRecord* tenancyRecord = FScenario->GetCFDataRecordForObject(FTenancy);
    Check(tenancyRecord != nullptr, "The tenancy has no record");
    auto* valuation = dynamic_cast<TORUTraditionalValueForTenancy*>(tenancyRecord->TradValuationObject());
    Check(valuation != nullptr, "The tenancy's record has no traditional valuation");
    valuation->SummaryText(main);
    Check(main->TradValuationObject() != nullptr, "The estate's record has no traditional valuation");
    main->TradValuationObject()->GetTradCostReportForTenancy(FTenancy);
    main->TradValuationObject()->SetBasisAndAdvanceArrears(static_cast<TValuationPeriod>(0),
                                                           static_cast<TValuationAdvanceOrArrears>(0));
    // A cost need not have a record, nor the record a valuation, so both are tested here instead
    // of failing the case.
    if (TORUCFDataRecord* costRecord = FScenario->GetCFDataRecordForObject(cost))
      if (costRecord->TradValuationObject())
        costRecord->TradValuationObject()->SetBasisAndAdvanceArrears(
            static_cast<TValuationPeriod>(0), static_cast<TValuationAdvanceOrArrears>(0));
    // Destroyed only after its record has been looked up, since the look-up goes by the object
    // itself.
    FTenancy->DestroyChild(cost, false);
  }
  // These give the estate at least one loan, cost and ground rent, which the target list below
  // reads at index 0.
  FEstate->AddALoan();
  FEstate->AddALoan();
  FEstate->AddAdvancedCost();
  FEstate->AddGroundRent();
  const std::vector<TORUObject*> targets = {
      FPort, FEstate, FEstate->GetLoan(0), FEstate->GetCostOwn(0), FEstate->GetGroundRent(0), FTenancy};
  const std::vector<TORUObject*> dropped = {looseTenancy, looseCost, looseLoan, loose};
  for (TORUObject* target : targets) {
    Check(target != nullptr, "A sibling target is missing");
    // Six targets and four dropped objects make 24 placements, among them pairs that don't belong
    // together, such as an estate dropped on a loan.
    for (TORUObject* d : dropped) target->GetObjectToAddSiblingTo(d);
  }
  // Once the tree has taken the estate, looseOwner must let go of it, or it would be freed twice.
  if (loose->Parent()) looseOwner.release();
  FHOValSets->ShortName();
  FHOValSets->VeryShortDisplayName();
  FHOValSets->DisplayName();
  FHOValSets->GetObjectToAddSiblingTo(looseTenancy);
  FHOValSets->AddChild(nullptr);
  if (auto* cost = dynamic_cast<TORUAdvancedCost*>(looseCost)) {
    cost->DisplayName();
    cost->CostEndDate();
    cost->GetRevYieldRent();
    cost->GetInitYieldForContracted();
    cost->GetInitYieldForInitialRent();
  }
  FEstate->GetMemorySize();
  FEstate->SetVacantUnitDefaults(0, 0);
  FPort->SetAllChildrenToValue(true);
  FPort->SetUpwardOnlyRentReviews(true);
  FPort->GetInitYieldForInitialRent();
  FPort->GetInitYieldForContracted();
  FPort->GetDCFScenarioFromObjectsYields();

  // 19. Growth rates, the only figures of the case.
  TORUGrowth* growth = FTenValSets->Growth();
  // After the clearing, the initial rate takes index 0 and the new rate index 1, which is why both
  // checks read index 1.
  growth->ClearRates();
  growth->SetInitialRate(0.1);
  growth->AddNewRate(0.3, FlexibleStrToDate("1/1/2010"));
  // Compared to one decimal: 0.3 * 10 rounds to 3.
  Check(Rounded(growth->Rate(1) * 10) == 3, "New Growth Rate <> 0.3;" + FloatToStr(growth->Rate(1)));
  Check(std::trunc(growth->RateDate(1)) == FlexibleStrToDate("1/1/2010"),
        "New Growth Rate Date <> 1/1/2010;" + DateToStr(growth->RateDate(1)));

  // 20. Part ownership and period bases, then the same values run backwards.
  FEstate->PercentageOwned = 0.9;
  for (const TValuationPeriod basis : {vpYEARLY, vpQUARTERLY, vpTHREEMONTHLY}) {
    FGlobalValSets->SetCashflowPeriods(basis);
    FPort->GetDCFScenarioFromObjectsYields();
  }
  // Feeds the value of the last run, made on the three-monthly basis, back in as the starting
  // point.
  FPort->GetDCFScenarioFromDCFValue(FPort->LastDCFValue, true, -1);
  // The estate is run from the portfolio's last initial yield, not from one of its own.
  FEstate->GetDCFScenarioFromInitYield(FPort->LastInitYieldValue);

  // 21. The loose estate cleared and freed; a settings look-up by id; a continuous cost.
  loose->Clear();
  // Whoever owns the estate frees it: its parent when it was placed in the tree, otherwise
  // looseOwner, which still holds it in that case.
  if (TORUObject* parent = loose->Parent())
    parent->DestroyChild(loose, false);
  else
    looseOwner.reset();
  // The id is read from the old handle before the handle is replaced by what the look-up finds.
  FHOValSets = FValSetsMan->HoldingObjectValuationSettingsList()->GetHOValSet(FHOValSets->ORUID());
  Check(FHOValSets != nullptr, "Holding-object settings set 0 is not found by its id");
  if (auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->GetCostOwn(0))) {
    cost->SetContinuous(true);
    cost->Continuous();
  }
  PM->GetTradScenarioFromObjectsYields();

  // 22. A cost settings list with one group.
  {
    auto list = std::make_unique<TORUCostValuationSettingsList>(FValSetsMan);
    auto group = std::make_unique<TORUCostValuationSettings>(list.get());
    // The list is linked to the settings manager before its unique_ptr lets go of it. The group is
    // handed over in the call to Test.
    FValSetsMan->LinkChild(list.get());
    TORUCostValuationSettingsList* linked = list.release();
    linked->Test(group.release());
  }

  // 23. A cost, a break clause, a ground-rent uplift by formula, individual settings.
  FTenancy->AddAdvancedCost();
  FTenancy->EventList()->AddNewBreakClause(Day("1/1/2012"), true);
  {
    TORUTenancy* groundRent = FEstate->GetGroundRent(0);
    // The estate's ground rent is used again when it has one; a new one is added only if the
    // earlier sections left none.
    if (!groundRent) groundRent = FEstate->AddGroundRent();
    Check(groundRent != nullptr, "No ground rent was added");
    auto uplift = std::make_unique<TORUGroundRentFixedUpliftEvent>(nullptr);
    // Five years after the standard lease start, that is 1 September 2011.
    uplift->SetEventDate(IncValuationPeriods(5, vpYEARLY, Day("1/9/2006")));
    uplift->SetUpLiftFormula("(0.01 * r) + (0.01 * E)");
    uplift->SetStatus(static_cast<TORUEventStatus>(3));
    // The event is made without an owner and filled in completely before the list receives it.
    groundRent->EventList()->AddANewEvent(uplift.release());
  }
  FPort->SetChildrenUseIndividualValuationSettings(true);
  {
    auto breakClause = std::make_unique<TORUBreakClauseEvent>(nullptr);
    breakClause->SetEventDate(Day("1/1/2013"));
    // Hands over a second break clause, dated a year after the one added above, through the list's
    // own linking test.
    FTenancy->EventList()->TestLinkChild(breakClause.release());
  }

  // 24. Saved with all of the above.
  const std::string path = WorkFolder() + "CostValSets.OKF";
  // The path is needed again in section 26, which reads this file back.
  TORUObjectSaver::SaveObject(PM.get(), path);

  // 25. The manager's sensitivity protocol.
  SetUpStandardPortfolio();
  PM->PrepareForDCFSensitivity();
  PM->ResetAfterDCFSensitivity();
  PM->PrepareForTradSensitivity();
  PM->ResetAfterTradSensitivity();
  // The field calls come after both prepare and reset pairs, so they run on a manager that is no
  // longer prepared for sensitivity.
  PM->GetValueOfDCFSensitivityField(static_cast<TDCFSensitivityField>(0), 0.02);
  PM->GetValueOfTradSensitivityField(static_cast<TTradSensitivityField>(6), 0.02);
  PM->ChangeToTradSensitivityValue(static_cast<TTradSensitivityField>(0), 0.02);
  PM->ChangeToDCFSensitivityValue(static_cast<TDCFSensitivityField>(0), 0.02);
  PM->IsDCFSensitivityValid();
  PM->IsTradSensitivityValid();
  PM->ResetTradSensitivityErrorChecking();
  PM->ResetDCFSensitivityErrorChecking();

  // 26. The saved file loads back as a manager.
  SetUpStandardPortfolio();
  // The current manager is freed first, so PM is empty while the file is read.
  FreePortfolioManager();
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(path));
  auto* loaded = dynamic_cast<TORUPortfolioManager*>(root.get());
  Check(loaded != nullptr, "CostValSets.OKF did not load as a portfolio manager");
  // Until the type is proven, root owns the loaded object and frees it if the check fails. It has
  // to let go before PM takes over, so that there is one owner at a time.
  root.release();
  PM.reset(loaded);
}
