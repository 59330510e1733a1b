/*
 * Enters the suite's four test classes in the program's registry at start-up and holds the cases
 * on rents, vacancy, reviews and event types. Most of these cases build the standard portfolio,
 * change a few settings on the tenancy, call PrepareForValuation and then read rents or dates from
 * the prepared objects. Changes must come before that call, and a later change needs another one
 * before its effect is read. None of the cases here runs a valuation scenario; they stop at the
 * events and rents that come before one.
 */
#include "regression/uNewORUObjectTester.h"

#include <cmath>
#include <string>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

// Declaring a case in the class does not make it run; it has to be added here. The name is
// separate text, so a renamed method needs both parts changed.
void TORUBasicObjectTestsScenarioApproach::Cases(TTestCaseList<TORUBasicObjectTestsScenarioApproach>& c) {
  using T = TORUBasicObjectTestsScenarioApproach;
  c.Add("DCFMonthly", &T::DCFMonthly);
  c.Add("LoadCapExOnlyFile", &T::LoadCapExOnlyFile);
  c.Add("AddPropertyToPortfolioONE", &T::AddPropertyToPortfolioONE);
  c.Add("BasicDCFValuation", &T::BasicDCFValuation);
  c.Add("BasicUpliftAndBreakClause", &T::BasicUpliftAndBreakClause);
  c.Add("AdvancedBreakClause", &T::AdvancedBreakClause);
  c.Add("BasicDCFSwitchingPeriodsAndAdvanceOrArrears", &T::BasicDCFSwitchingPeriodsAndAdvanceOrArrears);
  c.Add("UpwardOnlyReviews", &T::UpwardOnlyReviews);
  c.Add("BasicTraditionalValuation", &T::BasicTraditionalValuation);
  c.Add("BasicTermAndReversion", &T::BasicTermAndReversion);
  c.Add("TraditionalValuationWithRentStart", &T::TraditionalValuationWithRentStart);
  c.Add("TradValuationWithReviewBeyondHoldPeriod", &T::TradValuationWithReviewBeyondHoldPeriod);
  c.Add("TradValuationOfContinuousCost", &T::TradValuationOfContinuousCost);
  c.Add("TradValuationFourCostCombinations", &T::TradValuationFourCostCombinations);
  // The pinned figures of these two are of the given value taken net of purchase costs.
  c.Add("BasicEquivalentYield", &T::BasicEquivalentYield);
  c.Add("ReverseCalcWithCapExpAndRevAdj", &T::ReverseCalcWithCapExpAndRevAdj);
  c.Add("UnitWithRentStart", &T::UnitWithRentStart);
  c.Add("BasicCost", &T::BasicCost);
  c.Add("OngoingCost", &T::OngoingCost);
  c.Add("BasicLoanDCF", &T::BasicLoanDCF);
  c.Add("BasicIRR", &T::BasicIRR);
  c.Add("MoreAdvancedIRR", &T::MoreAdvancedIRR);
  c.Add("BasicLoanIRR", &T::BasicLoanIRR);
  c.Add("LoanWithArrangementFeesIRR", &T::LoanWithArrangementFeesIRR);
  c.Add("LoanWithLockedGearingAndMonthlyIRR", &T::LoanWithLockedGearingAndMonthlyIRR);
  c.Add("LoanLockedGearingBug", &T::LoanLockedGearingBug);
  c.Add("BasicIRRTradBasis", &T::BasicIRRTradBasis);
  c.Add("IRRWithDifferentSaleCosts", &T::IRRWithDifferentSaleCosts);
  c.Add("LoanRemainingPrincipal", &T::LoanRemainingPrincipal);
  c.Add("AmortisedLoanToNonZeroAmount", &T::AmortisedLoanToNonZeroAmount);
  c.Add("BasicGroundRent", &T::BasicGroundRent);
  c.Add("GroundRentWithSinkingFund", &T::GroundRentWithSinkingFund);
  c.Add("GroundRentIRRYields", &T::GroundRentIRRYields);
  c.Add("GroundRentMinimumValue", &T::GroundRentMinimumValue);
  c.Add("DCFWithCostsAtPropertyAndUnitLevel", &T::DCFWithCostsAtPropertyAndUnitLevel);
  c.Add("DCFWithCostsAtPropertyAndUnitLevel2", &T::DCFWithCostsAtPropertyAndUnitLevel2);
  c.Add("BasicChangeNextReview", &T::BasicChangeNextReview);
  c.Add("DCFThenIRRThenDCFAgain", &T::DCFThenIRRThenDCFAgain);
  c.Add("ValuationSettingsGroup", &T::ValuationSettingsGroup);
  c.Add("LeaseEnteredWrongThenCorrected", &T::LeaseEnteredWrongThenCorrected);
  c.Add("OldLeaseBeforeValDate", &T::OldLeaseBeforeValDate);
  c.Add("ValueToAnInitialYield", &T::ValueToAnInitialYield);
  c.Add("TenancyWithZeroRRPattern", &T::TenancyWithZeroRRPattern);
  c.Add("BasicVacantUnit", &T::BasicVacantUnit);
  c.Add("VacantUnitWithRRPattern", &T::VacantUnitWithRRPattern);
  c.Add("VacantUnitWithGrowth", &T::VacantUnitWithGrowth);
  c.Add("UngearedIRR", &T::UngearedIRR);
  c.Add("LoanNotOverHoldPeriod", &T::LoanNotOverHoldPeriod);
  c.Add("BasicExitYield", &T::BasicExitYield);
  c.Add("BasicInitYield", &T::BasicInitYield);
  c.Add("BasicAccommodationManipulation", &T::BasicAccommodationManipulation);
  c.Add("BasicReportingScenario", &T::BasicReportingScenario);
  c.Add("FixedUpliftInPastButAfterValuationDate", &T::FixedUpliftInPastButAfterValuationDate);
  c.Add("FixedUpliftFormula", &T::FixedUpliftFormula);
  c.Add("LongReversion", &T::LongReversion);
  c.Add("SellingAUnit", &T::SellingAUnit);
  c.Add("IndexedReviews", &T::IndexedReviews);
  c.Add("DCFLoan", &T::DCFLoan);
  c.Add("CheckEventTypesLists", &T::CheckEventTypesLists);
  c.Add("PaymentsForDateRoutine", &T::PaymentsForDateRoutine);
  c.Add("ERVPercentageTests", &T::ERVPercentageTests);
  c.Add("FirstYearsRentIfRentStartEqualsLeaseStart", &T::FirstYearsRentIfRentStartEqualsLeaseStart);
  c.Add("ContractedRentShouldExcludeERVFromVacantUnits", &T::ContractedRentShouldExcludeERVFromVacantUnits);
  c.Add("TrueEquivalentYield", &T::TrueEquivalentYield);
  c.Add("UserDefinedEventsContractedRentBug", &T::UserDefinedEventsContractedRentBug);
  c.Add("BalancingPayments", &T::BalancingPayments);
  c.Add("RentReviewAdjustments", &T::RentReviewAdjustments);
  c.Add("VoidPeriodAdjustments", &T::VoidPeriodAdjustments);
  c.Add("LeaseStartEndAdjustments", &T::LeaseStartEndAdjustments);
  c.Add("FixedUpLiftAdjustments", &T::FixedUpLiftAdjustments);
  c.Add("AdvancedCost", &T::AdvancedCost);
  c.Add("AdvancedCost2", &T::AdvancedCost2);
  c.Add("AdvancedCost3", &T::AdvancedCost3);
  c.Add("AdvancedCost4OneOffVacantCost", &T::AdvancedCost4OneOffVacantCost);
  c.Add("AdvancedCost5MixUnitAndPropertyLevelCosts", &T::AdvancedCost5MixUnitAndPropertyLevelCosts);
  c.Add("RevenueAdjustmentAllocatingToUnits", &T::RevenueAdjustmentAllocatingToUnits);
  c.Add("RevenueAdjusment2Costs", &T::RevenueAdjusment2Costs);
  c.Add("EstateIncomeChanges", &T::EstateIncomeChanges);
  c.Add("IRRExitOnDifferentBasis", &T::IRRExitOnDifferentBasis);
  c.Add("DiscountedIndexation", &T::DiscountedIndexation);
  c.Add("IndividualEstatePurchaseCosts", &T::IndividualEstatePurchaseCosts);
  c.Add("LoanPrincipalTracking", &T::LoanPrincipalTracking);
  c.Add("VacantUnitNoRelet", &T::VacantUnitNoRelet);
  c.Add("IRRVoidExtension", &T::IRRVoidExtension);
  c.Add("CostResidualBugs", &T::CostResidualBugs);
  c.Add("MultipleRateLoans", &T::MultipleRateLoans);
  c.Add("LoadingOldCostFiles", &T::LoadingOldCostFiles);
  c.Add("BreakClausesAndRentReviews", &T::BreakClausesAndRentReviews);
  c.Add("VacantInitialPassingRent", &T::VacantInitialPassingRent);
  c.Add("ProjectedRentStartWithGrowth", &T::ProjectedRentStartWithGrowth);
  c.Add("IRRTriggeredCapEx", &T::IRRTriggeredCapEx);
  c.Add("LoadVoidRevAdjPerPeriodTest", &T::LoadVoidRevAdjPerPeriodTest);
  c.Add("RentReviewOutstanding", &T::RentReviewOutstanding);
  c.Add("EstateEarlySaleWithCostError", &T::EstateEarlySaleWithCostError);
}

// Pins the two figures that other cases build on: an ERV of 12000 and a contracted rent of 10000.
// If this case fails, look at the standard portfolio before looking at the others.
void TORUBasicObjectTestsScenarioApproach::AddPropertyToPortfolioONE() {
  SetUpStandardPortfolio();
  PM->PrepareForValuation();
  // Currency values are compared directly, without rounding, as both are whole amounts.
  Check(PM->GetTotalERV() == Currency::FromInt(12000), "ERV is not set. ERV is " + PM->GetTotalERVAsString());
  Check(PM->GetTotalCurrentContractedRent(true) == Currency::FromInt(10000), "Rent is not set");
}

namespace {

// Money and counts in messages: the rounded (halves to even) or truncated integer.
std::string Rounded(double v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); }
// Cuts toward zero, so 15315.38 gives "15315" and -1.5 gives "-1". Both helpers return text for
// messages; the cases do their comparing on numbers, with std::nearbyint or std::trunc.
std::string Truncated(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

}  // namespace

// A vacant unit has no passing rent to carry on, so its first event must start at the ERV of 12000
// and not at the 10000 of the let tenancy. No growth is set, so the six months' delay leaves the
// figure alone.
void TORUBasicObjectTestsScenarioApproach::BasicVacantUnit() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseStart(IncValuationPeriods(6, vpMONTHLY, FTenancy->LeaseStart()));
  FTenancy->SetCurrentlyVacant(true);
  // Comes after the vacancy and lease start are set, because the event list is read right after
  // it.
  FTenancy->PrepareForValuation();
  const Currency rent = FTenancy->EventList()->GetFirstEvent()->NewRent();
  Check(rent == Currency::FromInt(12000), "Assumed Starting Rent <> 12000 " + FloatToStr(rent.ToDouble()));
}

// A let and a vacant unit with the same lease terms must get the same first review date.
void TORUBasicObjectTestsScenarioApproach::VacantUnitWithRRPattern() {
  for (const bool vacant : {false, true}) {
    // Rebuilt on each pass, so the vacant pass starts from fresh objects and not from the ones
    // prepared for the let pass.
    SetUpStandardPortfolio();
    FTenancy->SetCurrentlyVacant(vacant);
    // Dates count in days, so this is 90 days after the base date and the review cannot match by
    // falling on the standard date.
    FTenancy->SetLeaseStart(FlexibleStrToDate("1/9/2006") + 90);
    FTenancy->SetLeaseLengthInYears(25);
    FTenancy->SetReviewPatternInYears(5);
    FTenancy->PrepareForValuation();
    // Worked out from the tenancy's own lease start after preparation, five years on to match the
    // review pattern.
    const TDateTime expected = IncValuationPeriods(5, vpYEARLY, FTenancy->LeaseStart());
    const TDateTime actual = FTenancy->NextReview();
    // Rounding to whole days keeps a small time-of-day fraction from failing the comparison.
    Check(std::nearbyint(actual) == std::nearbyint(expected),
          std::string(vacant ? "Review date is wrong for vacant unit, should be "
                             : "Review date is wrong for let unit, should be ") +
              DateToStr(expected) + " is " + DateToStr(actual));
  }
}

// The starting rent of a vacant unit is the ERV grown up to the lease start: five years at 5% turn
// 12000 into 12000 x 1.05^5 = 15315.38, which truncates to 15315.
void TORUBasicObjectTestsScenarioApproach::VacantUnitWithGrowth() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentlyVacant(true);
  FTenancy->SetLeaseStart(FlexibleStrToDate("1/9/2011"));
  FTenValSets->Growth()->SetInitialRate(0.05);
  FTenancy->PrepareForValuation();
  // Taken from the lease start event itself, as growth up to that date is what is being tested.
  const double rent = FTenancy->EventList()->GetActualLeaseStart()->NewRent().ToDouble();
  Check(std::trunc(rent) == 15315, "Initial Rent <> 15315, " + Truncated(rent));
}

// The vacant unit's ERV of 10000 equals the let unit's rent, so a total that wrongly counted it
// would be 20000 and could not be mistaken for the right 10000.
void TORUBasicObjectTestsScenarioApproach::ContractedRentShouldExcludeERVFromVacantUnits() {
  SetUpStandardPortfolio();
  TORUTenancy* vacant = FEstate->AddBlankTenancy();
  // A blank tenancy lacks the standard terms, so vacancy, lease and ERV are all entered by hand.
  vacant->SetCurrentlyVacant(true);
  vacant->SetLeaseStart(FlexibleStrToDate("1/9/2006") + 365);
  vacant->SetLeaseLengthInYears(20);
  vacant->ERV()->SetAmount(Currency::FromInt(10000));
  // The whole estate is prepared, since the total covers both tenancies.
  FEstate->PrepareForValuation();
  const double rent = FEstate->GetTotalCurrentContractedRent(true).ToDouble();
  Check(std::nearbyint(rent) == 10000,
        "Contracted rent should exclude ERV from vacant units, 10000 <> " + Rounded(rent));
}

// Turning on user-defined events must not change the contracted rent. The tenancy is measured once
// as a baseline and once with the flag on, and both must give 10000.
void TORUBasicObjectTestsScenarioApproach::UserDefinedEventsContractedRentBug() {
  SetUpStandardPortfolio();
  FTenancy->PrepareForValuation();
  double rent = FTenancy->GetContractedRent();
  Check(std::nearbyint(rent) == 10000,
        "User Defined Events 1: Contracted Rent not 10000?? = " + Rounded(rent));
  // Set only after the first preparation, so the second one starts from a tenancy that already has
  // its events.
  FTenancy->UserDefinedEvents = true;
  FTenancy->PrepareForValuation();
  rent = FTenancy->GetContractedRent();
  Check(std::nearbyint(rent) == 10000,
        "User Defined Events 2: Contracted Rent not 10000?? = " + Rounded(rent));
}

// Five years of indexing at 5% lift 10000 to 10000 x 1.05^5 = 12762.8, rounded to 12763. With an
// allocation of 0.7 only that share of the increase is passed on: 10000 + 0.7 x 2762.8 = 11933.97,
// rounded to 11934. Applying 0.7 to the yearly rate instead would give about 11877.
void TORUBasicObjectTestsScenarioApproach::DiscountedIndexation() {
  SetUpStandardPortfolio();
  FTenancy->SetIndexedReviews(true);
  FTenancy->IndexPercentage = 0.05;
  FTenancy->PrepareForValuation();
  // Read one day after the review, so that the reviewed rent is in force whichever side of the
  // change the review day itself falls on.
  double rent = FTenancy->GetRentAtDate(FTenancy->NextReview() + 1);
  Check(std::nearbyint(rent) == 12763, "Indexation not working, 12763 <> " + Rounded(rent));
  // Written before the allocation is set, so the file holds the fully indexed state. This case
  // does not load it again.
  SaveCurrentPortfolio(WorkFolder() + "work/Indexing1.okf");
  FTenancy->IndexAllocation = 0.7;
  // Without a second preparation the rent below would still rest on the earlier indexing.
  FTenancy->PrepareForValuation();
  rent = FTenancy->GetRentAtDate(FTenancy->NextReview() + 1);
  Check(std::nearbyint(rent) == 11934, "Indexation allocation not working");
}

// A rent-free period after re-letting delays the rent but must not raise it: the rent at the rent
// start has to equal the one found at the lease start without a rent-free period. With 5% growth,
// a rent projected to the later date would be higher and fail.
void TORUBasicObjectTestsScenarioApproach::ProjectedRentStartWithGrowth() {
  SetUpStandardPortfolio();
  FTenValSets->Growth()->SetInitialRate(0.05);
  // A short lease brings a re-letting soon after the base date.
  FTenancy->SetLeaseLengthInYears(5);
  // One day later than the base date, so that a lease starting on that date is passed over and the
  // renewal is found.
  const TDateTime after = FlexibleStrToDate("1/9/2006") + 1;
  FEstate->PrepareForValuation();
  TORUEvent* leaseStart = FTenancy->EventList()->GetNextLeaseStartAfterDate(after);
  Check(leaseStart != nullptr, "No lease start after 1/9/2006");
  // Kept as a number because the events are prepared again below; the event pointer itself is not
  // relied on after that.
  const double r1 = std::trunc(leaseStart->PassingRent().ToDouble());
  FTenValSets->SetRentFreePeriodOnReLet(6);
  FEstate->PrepareForValuation();
  // Fetched afresh, since the second preparation may have replaced the events.
  leaseStart = FTenancy->EventList()->GetNextLeaseStartAfterDate(after);
  Check(leaseStart != nullptr && leaseStart->NextEvent() != nullptr, "No rent start after the renewed lease");
  // With a rent-free period the rent begins at the event after the lease start, so the figure is
  // read there.
  const double r2 = std::trunc(leaseStart->NextEvent()->PassingRent().ToDouble());
  Check(r1 == r2, "Rent start rent is wrong, should be: " + Truncated(r1) + ", but is: " + Truncated(r2));
}

// Has no check of its own; the outcome rests on RunTests, called on the standard tenancy's list.
void TORUBasicObjectTestsScenarioApproach::BasicAccommodationManipulation() {
  SetUpStandardPortfolio();
  FTenancy->AccomList()->RunTests();
}

// Guards the link between the event names and their classes. It needs no portfolio, as it reads
// only the shared table.
void TORUBasicObjectTestsScenarioApproach::CheckEventTypesLists() {
  struct TPair {
    const char* Name;
    // A reference, so the address compared below is that of the class's one static record and not
    // of a copy.
    const TORUClassInfo& Class;
  };
  const TPair pairs[] = {
      {"Lease Start", TORULeaseStartEvent::StaticClassInfo()},
      {"Lease End", TORULeaseEndEvent::StaticClassInfo()},
      {"Rent Start", TORURentStartEvent::StaticClassInfo()},
      {"Rent Review", TORURentReviewEvent::StaticClassInfo()},
      {"Unit Sale", TORUUnitSaleEvent::StaticClassInfo()},
      {"Fixed Uplift", TORUFixedUpliftEvent::StaticClassInfo()},
      {"Break Clause", TORUBreakClauseEvent::StaticClassInfo()},
      {"Assignment", TORUAssignmentEvent::StaticClassInfo()},
      {"GroundRent Start", TORUGroundRentStartEvent::StaticClassInfo()},
      {"GroundRent End", TORUGroundRentEndEvent::StaticClassInfo()},
      {"GroundRent Review", TORUGroundRentReviewEvent::StaticClassInfo()},
      {"Fell Vacant", TORUFellVacantEvent::StaticClassInfo()},
      {"GroundRent Fixed Uplift", TORUGroundRentFixedUpliftEvent::StaticClassInfo()},
  };
  const auto& table = EventTypeNames();
  for (const TPair& pair : pairs) {
    for (const TORUEventTypeName& entry : table) {
      // The std::string makes this a comparison of characters; two plain char pointers would be
      // compared by address.
      if (std::string(entry.Name) == pair.Name) {
        // Classes are matched by identity, so the table must point at the very record that
        // StaticClassInfo returns.
        Check(entry.Class == &pair.Class, std::string("Error with ") + pair.Name);
        // The first entry with the name decides; later ones are not looked at.
        break;
      }
    }
  }
}

// Fills whichever registry it is given and keeps no note of earlier calls. The guard against
// running twice is in InitializeKestroTests1, so start-up code should go through that.
void RegisterKestroTests1(TTestRegistry& ARegistry) {
  const std::string path = "Kestro Tests 1";
  // The class name is passed as text next to the template argument, and the two have to be kept in
  // step.
  RegisterTestClass<TORUBasicObjectTestsScenarioApproach>(ARegistry, path,
                                                          "TORUBasicObjectTestsScenarioApproach");
  RegisterTestClass<TORULongTests>(ARegistry, path, "TORULongTests");
  RegisterTestClass<TORUPortfolioTestsScenarioApproach>(ARegistry, path,
                                                        "TORUPortfolioTestsScenarioApproach");
  RegisterTestClass<TORUMiscObjectMethodsScenarioApproach>(ARegistry, path,
                                                           "TORUMiscObjectMethodsScenarioApproach");
}

bool InitializeKestroTests1() {
  // Initialised with a constant, so it is ready even when the call comes during the start-up of
  // another file.
  static bool done = false;
  if (done) return false;
  // Set before registering, so an exception in the registration is not followed by a second
  // attempt that might add classes twice.
  done = true;
  RegisterKestroTests1(RegisteredTests());
  return true;
}

namespace {
// Exists for its initialiser, which does the registration at start-up; the value is never read,
// hence the attribute. It is false if something called the function earlier, which does no harm
// because the classes are then already registered.
[[maybe_unused]] const bool kRegistered = InitializeKestroTests1();
}  // namespace
