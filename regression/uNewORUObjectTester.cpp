#include "regression/uNewORUObjectTester.h"

#include <string>

#include "model/events/ORUEvent.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Currency.h"

void TORUBasicObjectTestsScenarioApproach::Cases(TTestCaseList<TORUBasicObjectTestsScenarioApproach>& c) {
  using T = TORUBasicObjectTestsScenarioApproach;
  c.Add("AddPropertyToPortfolioONE", &T::AddPropertyToPortfolioONE);
  c.Add("BasicAccommodationManipulation", &T::BasicAccommodationManipulation);
  c.Add("CheckEventTypesLists", &T::CheckEventTypesLists);
}

void TORUBasicObjectTestsScenarioApproach::AddPropertyToPortfolioONE() {
  SetUpStandardPortfolio();
  PM->PrepareForValuation();
  Check(PM->GetTotalERV() == Currency::FromInt(12000), "ERV is not set. ERV is " + PM->GetTotalERVAsString());
  Check(PM->GetTotalCurrentContractedRent(true) == Currency::FromInt(10000), "Rent is not set");
}

void TORUBasicObjectTestsScenarioApproach::BasicAccommodationManipulation() {
  SetUpStandardPortfolio();
  FTenancy->AccomList()->RunTests();
}

void TORUBasicObjectTestsScenarioApproach::CheckEventTypesLists() {
  struct TPair {
    const char* Name;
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
      if (std::string(entry.Name) == pair.Name) {
        Check(entry.Class == &pair.Class, std::string("Error with ") + pair.Name);
        break;
      }
    }
  }
}

void RegisterKestroTests1(TTestRegistry& ARegistry) {
  const std::string path = "Kestro Tests 1";
  RegisterTestClass<TORUBasicObjectTestsScenarioApproach>(ARegistry, path, "TORUBasicObjectTestsScenarioApproach");
  RegisterTestClass<TORULongTests>(ARegistry, path, "TORULongTests");
  RegisterTestClass<TORUPortfolioTestsScenarioApproach>(ARegistry, path, "TORUPortfolioTestsScenarioApproach");
  RegisterTestClass<TORUMiscObjectMethodsScenarioApproach>(ARegistry, path, "TORUMiscObjectMethodsScenarioApproach");
}

bool InitializeKestroTests1() {
  static bool done = false;
  if (done) return false;
  done = true;
  RegisterKestroTests1(RegisteredTests());
  return true;
}

namespace {
[[maybe_unused]] const bool kRegistered = InitializeKestroTests1();
}  // namespace
