#include "model/scenarios/ORUReportingScenario.h"

#include "model/results/ORUCFDataRecord.h"

TORUReportingScenario::TORUReportingScenario(TORUSaveableObject* AParent) : TORUIRRScenario(AParent) {}

void TORUReportingScenario::SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  if (ValuationType == vtIRR) TORUIRRScenario::SetEquivalentYieldsForRecord(ioRecord, iObject);
}

void TORUReportingScenario::SetPeriodLoanPurchaseAndSale(TORUCFPeriodData* ioRow,
                                                         TORUBaseCashflowPeriod* iPeriod) {
  if (ValuationType == vtIRR) TORUIRRScenario::SetPeriodLoanPurchaseAndSale(ioRow, iPeriod);
}

void TORUReportingScenario::DataRecordCreated(TORUCFDataRecord* ioRecord) {
  ioRecord->CashflowPeriodsDifferFromValuation = true;
}

void TORUReportingScenario::SetDiscountedNetIncome(TORUCFPeriodData*, TORUBaseCashflowPeriod*) {}
