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
