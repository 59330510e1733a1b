// The basic object cases that load stored valuation files of the test-file
// folder and pin their values: capital expenditure alone, costs of an older
// layout (one given by a formula), a void revenue adjustment per period.

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

void TORUBasicObjectTestsScenarioApproach::LoadCapExOnlyFile() {
  LoadStoredFile("CapExOnlyFile.OKF");
  ValueTraditionally(FEstate);
  const long long value = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  Check(value == 1367661, "Trad Value <> 1367661 " + Text(value));
}

void TORUBasicObjectTestsScenarioApproach::LoadingOldCostFiles() {
  LoadStoredFile("CostsFileFrom1721.OKF");
  ValueTraditionally(FEstate);
  long long value = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  Check(value == -958, "Trad Value <> -958 " + Text(value));

  LoadStoredFile("CostsFileFrom1721WithFormula.OKF");
  ValueTraditionally(FEstate);
  value = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  Check(value == 40000, "Trad Value <> 40,000 " + Text(value));
}

void TORUBasicObjectTestsScenarioApproach::LoadVoidRevAdjPerPeriodTest() {
  LoadStoredFile("VoidRevAdjPerPeriod.OKF");
  ValueTraditionally(FEstate);
  const long long trad = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  Check(trad == 11767173, "Trad Value <> 11767173 " + Text(trad));

  LoadStoredFile("VoidRevAdjPerPeriod.OKF");
  ValueByDCF(FEstate);
  const long long dcf = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  Check(dcf == 11830036, "Trad Value <> 11830036 " + Text(dcf));
}
