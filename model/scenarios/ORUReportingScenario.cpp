/*
 * Narrows the filling steps of an IRR scenario so that they act only on IRR projections or not at
 * all, and marks the records as laid at the report's periods.
 */
#include "model/scenarios/ORUReportingScenario.h"

#include "model/engine/ORUCashflow.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"

TORUReportingScenario::TORUReportingScenario(TORUSaveableObject* AParent) : TORUIRRScenario(AParent) {}

void TORUReportingScenario::SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  // For other kinds this step leaves the record's purchase and sale data untouched.
  if (ValuationType == vtIRR) TORUIRRScenario::SetEquivalentYieldsForRecord(ioRecord, iObject);
}

void TORUReportingScenario::SetPeriodLoanPurchaseAndSale(TORUCFPeriodData* ioRow,
                                                         TORUBaseCashflowPeriod* iPeriod) {
  if (ValuationType == vtIRR) TORUIRRScenario::SetPeriodLoanPurchaseAndSale(ioRow, iPeriod);
}

void TORUReportingScenario::DataRecordCreated(TORUCFDataRecord* ioRecord) {
  ioRecord->CashflowPeriodsDifferFromValuation = true;
  // The records' periods are those the report run was laid at.
  if (Cashflow) ioRecord->CashflowPeriods = Cashflow->GlobalValuationSettings().CashflowPeriods();
}

// Empty, so report rows get no discounted income from this step.
void TORUReportingScenario::SetDiscountedNetIncome(TORUCFPeriodData*, TORUBaseCashflowPeriod*) {}
