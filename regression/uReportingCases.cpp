// The reporting-scenario case: report records at every cash-flow period
// type, for single objects and after an IRR run.

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

// Asks for report records after a DCF run on an estate and again after an IRR run on its
// portfolio. No figures are compared: the case passes when the runs give their records and no
// report call raises.
void TORUBasicObjectTestsScenarioApproach::BasicReportingScenario() {
  SetUpStandardPortfolio();
  // A ground rent, a cost and a loan are added first, so that the reports have more than the
  // tenancy to cover.
  FEstate->AddGroundRent();
  FEstate->AddAdvancedCost();
  FEstate->AddALoan();

  FScenario = FEstate->GetDCFScenarioFromObjectsYields();
  Check(FScenario != nullptr && FScenario->MainHoldingCFRecord() != nullptr,
        "The DCF run gave no holding record");
  TORUHoldingObjectCFDataRecord* holding = FScenario->MainHoldingCFRecord();
  for (const TValuationPeriod period : {vpMONTHLY, vpQUARTERLY, vpTHREEMONTHLY, vpTWELVEMONTHLY, vpYEARLY})
    holding->GetCFDataRecordForReport(period);

  // A ground rent is handled as a tenancy, so it takes the same report call as FTenancy.
  TORUTenancy* groundRent = FEstate->GetGroundRent(0);
  Check(groundRent != nullptr, "The estate has no ground rent");
  groundRent->GetCFDataRecordForReport(vpMONTHLY, vtDCF);
  FTenancy->GetCFDataRecordForReport(vpMONTHLY, vtDCF);

  FIRRScenario = case_figures::IRRRun(*FPort, 100000, 150000);
  Check(FIRRScenario != nullptr && FIRRScenario->MainHoldingCFRecord() != nullptr,
        "The IRR run gave no holding record");
  FIRRScenario->MainHoldingCFRecord()->GetCFDataRecordForReport(vpMONTHLY);
}
