#pragma once
// The case classes of the suite "Kestro Tests 1". Each case is a method
// without arguments; a class lists its cases in run order.

#include "regression/uORUObjectBaseTests.h"

class TORUBasicObjectTestsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUBasicObjectTestsScenarioApproach>& c);

  void AddPropertyToPortfolioONE();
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
};

class TORULongTests : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORULongTests>&) {}
};

class TORUPortfolioTestsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUPortfolioTestsScenarioApproach>&) {}
};

class TORUMiscObjectMethodsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  static void Cases(TTestCaseList<TORUMiscObjectMethodsScenarioApproach>&) {}
};

// Registers the four classes under "Kestro Tests 1".
void RegisterKestroTests1(TTestRegistry& ARegistry);
// The unit's start-up registration with the program's registry; runs once
// per process (false when it had run already).
bool InitializeKestroTests1();
