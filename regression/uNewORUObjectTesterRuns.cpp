// The valuation runs and figure checks the cases share.

#include <cmath>

#include "model/holdings/ORUCashFlowObject.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "platform/SysUtils.h"
#include "regression/uNewORUObjectTester.h"

// Runs a valuation of an object and leaves its scenario and records in the shared members, where
// cases read further figures. TradValueOf and DCFValueOf both pass their scenario through here, so
// a new run replaces the records of the last one. The check methods turn a figure into a whole
// number before comparing.
void TORUBasicObjectTestsScenarioApproach::KeepRunScenario(TORUScenario* AScenario) {
  FScenario = AScenario;
  // Cleared before the checks, so a refused run cannot leave the previous run's records in place.
  FMainRecord = nullptr;
  FMainHoldingRecord = nullptr;
  Check(AScenario != nullptr, "The valuation was refused: its settings are not valid");
  FMainRecord = AScenario->MainCFDataRecord();
  FMainHoldingRecord = AScenario->MainHoldingCFRecord();
  Check(FMainRecord != nullptr, "The valuation gave no result record");
}

double TORUBasicObjectTestsScenarioApproach::TradValueOf(TORUCashFlowObject* AObject) {
  KeepRunScenario(AObject->GetTradScenarioFromObjectsYields());
  return FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
}

double TORUBasicObjectTestsScenarioApproach::DCFValueOf(TORUCashFlowObject* AObject) {
  KeepRunScenario(AObject->GetDCFScenarioFromObjectsYields());
  return FMainRecord->DCFValueWithoutPurchaseCosts();
}

// Rounding halves to the even neighbour (the default rounding mode).
void TORUBasicObjectTestsScenarioApproach::CheckRounded(double AValue, long long AExpected,
                                                        const std::string& AMessage) {
  const long long rounded = std::llrint(AValue);
  Check(rounded == AExpected, AMessage + IntToStr(rounded));
}

void TORUBasicObjectTestsScenarioApproach::CheckTruncated(double AValue, long long AExpected,
                                                          const std::string& AMessage) {
  // Cuts towards zero: 98627.6 passes as 98627, where CheckRounded would see 98628.
  const auto truncated = static_cast<long long>(std::trunc(AValue));
  Check(truncated == AExpected, AMessage + IntToStr(truncated));
}

void TORUBasicObjectTestsScenarioApproach::CheckYield(double AFraction, long long AExpectedHundredths,
                                                      const std::string& AMessage) {
  // 0.1082 becomes 1082, so yields are compared as integers; the message divides by 100 to show
  // 10.82.
  const long long hundredths = std::llrint(AFraction * 10000);
  Check(hundredths == AExpectedHundredths, AMessage + FloatToStr(static_cast<double>(hundredths) / 100));
}
