#pragma once
// The case classes of the suite "Kestro Tests 1". Each case is a method
// without arguments; a class lists its cases in run order.

#include <string>

#include "regression/uORUObjectBaseTests.h"

class TORUCashFlowObject;
class TORUEvent;
class TORUEvent;
class TORUHoldingObject;
class TORULoan;

class TORUBasicObjectTestsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUBasicObjectTestsScenarioApproach>& c);

  void DCFMonthly();
  void AddPropertyToPortfolioONE();
  void BasicDCFValuation();
  void BasicDCFSwitchingPeriodsAndAdvanceOrArrears();
  void UpwardOnlyReviews();
  void BasicEquivalentYield();
  void UnitWithRentStart();
  void BasicChangeNextReview();
  void DCFThenIRRThenDCFAgain();
  void ValuationSettingsGroup();
  void LeaseEnteredWrongThenCorrected();
  void ValueToAnInitialYield();
  void TenancyWithZeroRRPattern();
  void BasicExitYield();
  void BasicInitYield();
  void TrueEquivalentYield();
  void ReverseCalcWithCapExpAndRevAdj();
  void BasicVacantUnit();
  void VacantUnitWithRRPattern();
  void VacantUnitWithGrowth();
  void BasicAccommodationManipulation();
  void CheckEventTypesLists();
  void ContractedRentShouldExcludeERVFromVacantUnits();
  void UserDefinedEventsContractedRentBug();
  void DiscountedIndexation();
  void ProjectedRentStartWithGrowth();

  // Loans, ground rents, costs and revenue adjustments (uCostAndLoanCases.cpp).
  void TradValuationOfContinuousCost();
  void TradValuationFourCostCombinations();
  void BasicCost();
  void OngoingCost();
  void BasicLoanDCF();
  void BasicGroundRent();
  void GroundRentWithSinkingFund();
  void GroundRentMinimumValue();
  void DCFWithCostsAtPropertyAndUnitLevel();
  void DCFWithCostsAtPropertyAndUnitLevel2();
  void FixedUpliftFormula();
  void DCFLoan();
  void VoidPeriodAdjustments();
  void FixedUpLiftAdjustments();
  void AdvancedCost();
  void AdvancedCost2();
  void AdvancedCost3();
  void AdvancedCost4OneOffVacantCost();
  void AdvancedCost5MixUnitAndPropertyLevelCosts();
  void RevenueAdjustmentAllocatingToUnits();
  void RevenueAdjusment2Costs();
  void EstateIncomeChanges();
  void CostResidualBugs();
  void MultipleRateLoans();
  void VacantInitialPassingRent();
  void BasicLoanIRR();
  void LoanWithArrangementFeesIRR();
  void LoanWithLockedGearingAndMonthlyIRR();
  void LoanLockedGearingBug();
  void LoanRemainingPrincipal();
  void AmortisedLoanToNonZeroAmount();
  void UngearedIRR();
  void LoanNotOverHoldPeriod();
  void PaymentsForDateRoutine();
  void LoanPrincipalTracking();
  void GroundRentIRRYields();
  void RentReviewAdjustments();
  void LeaseStartEndAdjustments();
  void BasicIRR();
  void MoreAdvancedIRR();
  void BasicIRRTradBasis();
  void IRRWithDifferentSaleCosts();
  void BasicReportingScenario();
  void LoadCapExOnlyFile();
  void LoadingOldCostFiles();
  void LoadVoidRevAdjPerPeriodTest();
  void SellingAUnit();
  void BalancingPayments();
  void IRRExitOnDifferentBasis();
  void IndividualEstatePurchaseCosts();
  void IRRVoidExtension();
  void IRRTriggeredCapEx();
  void EstateEarlySaleWithCostError();

  void BasicTraditionalValuation();
  void BasicTermAndReversion();
  void TraditionalValuationWithRentStart();
  void TradValuationWithReviewBeyondHoldPeriod();
  void LongReversion();
  void IndexedReviews();
  void ERVPercentageTests();
  void FirstYearsRentIfRentStartEqualsLeaseStart();

  void BasicUpliftAndBreakClause();
  void AdvancedBreakClause();
  void OldLeaseBeforeValDate();
  void FixedUpliftInPastButAfterValuationDate();
  void VacantUnitNoRelet();
  void BreakClausesAndRentReviews();
  void RentReviewOutstanding();

 protected:
  // Values the object traditionally (by DCF) from its own rates, keeps the
  // scenario and its main records in the fixture and answers the value
  // without purchase costs; a refused run (no scenario) fails the case.
  double TradValueOf(TORUCashFlowObject* AObject);
  double DCFValueOf(TORUCashFlowObject* AObject);
  void KeepRunScenario(TORUScenario* AScenario);
  // Money checks: the rounded (truncated) value equals AExpected; the
  // message is AMessage followed by that integer.
  void CheckRounded(double AValue, long long AExpected, const std::string& AMessage);
  void CheckTruncated(double AValue, long long AExpected, const std::string& AMessage);
  // A yield to two decimals of a percentage: the fraction times 10,000,
  // rounded, equals AExpectedHundredths (1082 for 10.82%); the message is
  // AMessage followed by the percentage found ("10.82").
  void CheckYield(double AFraction, long long AExpectedHundredths, const std::string& AMessage);
};

class TORULongTests : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORULongTests>& c);

  void ValueLargeProperty();
  void MultipleCostsSaveAndLoad();
};

class TORUPortfolioTestsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUPortfolioTestsScenarioApproach>& c);

  void BasicMulptipleEstatesDCF();
  void BasicMulptipleEstatesIRR();
  void TwoEstatesCostAndLoanIRR();
  void PortfolioDCFFromValue();
  void SellingEstateIRR();
  void RepayingEstateLoanFromEstateSale();
  void RepayingPortfolioLoanFromEstateSale();
  void RepayingPortfolioLoanFromTenancySale();
  void MergingPortfolioManagers();
  void AggregateDCFScenario();
  void AggregateTradScenario();

 private:
  // A new last estate of the portfolio holding one standard tenancy with the ERV.
  TORUEstate* AddEstateWithStandardTenancy(int AERV);
  // Principal 80,000 received on 1/9/2006, first paid a month later, 10% a
  // year, repaid monthly over the hold period, amortised.
  TORULoan* AddStandardLoan(TORUHoldingObject& AHolding);
  void RunIRR(TORUHoldingObject& AHolding, double APrice, double ASale);
  void ValueByDCF(TORUCashFlowObject& AObject);
  void RepayingPortfolioLoanFromSale(bool ATenancySale);
  void CheckMergedEstate(int AIndex);
  void AggregateCase(bool ATraditional);
};

class TORUMiscObjectMethodsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUMiscObjectMethodsScenarioApproach>& c);

  void Siblings();
  void DCFWithCostInitYieldBug();
  void BreakClausesInTraditionalValuation();
  void BreakClauseInDCF();

 private:
  TORUEvent* RequireEvent(TORUEvent* AEvent, const std::string& AWhat);
};

// Registers the four classes under "Kestro Tests 1".
void RegisterKestroTests1(TTestRegistry& ARegistry);
// The unit's start-up registration with the program's registry; runs once
// per process (false when it had run already).
bool InitializeKestroTests1();
