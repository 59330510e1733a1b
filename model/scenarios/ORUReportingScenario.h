#pragma once
// TORUReportingScenario: the one scenario that report projections refill.
// It reads loan, purchase and sale figures and the holding's IRR data only
// for IRR projections, and solves no yields.

#include "model/scenarios/ORUIRRScenario.h"

class TORUReportingScenario : public TORUIRRScenario {
 public:
  explicit TORUReportingScenario(TORUSaveableObject* AParent = nullptr);

 protected:
  void SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) override;
  void SetPeriodLoanPurchaseAndSale(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod) override;
  void DataRecordCreated(TORUCFDataRecord* ioRecord) override;
  void SetDiscountedNetIncome(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod) override;
};
