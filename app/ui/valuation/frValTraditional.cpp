/*
 * Supplies the Traditional side of the page shared with DCF: a table of the object's fields and
 * captions, and a set of one-line overrides that pass each request to the object's Traditional
 * entry points. The base class runs the calculation and shows the figures; it reaches this code
 * through the table and the virtual calls, so nothing here keeps state between runs.
 */
#include "app/ui/valuation/frValTraditional.h"

#include "model/holdings/ORUPortfolio.h"
#include "model/scenarios/ORUTradScenario.h"

namespace {

using C = TORUCashFlowObject;
// Filled by position, so the entries must keep the order of TKind's fields. Many neighbours share
// one type, and two swapped yields would still compile. The base keeps a reference to this table,
// so it has to outlive each page.
const TTradDCFValuationFrame::TKind kTraditional{
    true,
    &C::LastTradValue,
    &C::LastTradEqYieldValue,
    &C::LastTradInitYieldValue,
    &C::LastTradRevYieldValue,
    &C::LastTradValueNoCapEx,
    &C::LastTradEqYieldValueNoCapEx,
    &C::LastTradInitYieldValueNoCapEx,
    &C::LastTradRevYieldValueNoCapEx,
    &C::UserEnteredTradValue,
    &C::UserEnteredTradInitYield,
    &C::UserEnteredTradCalculationType,
    "Value from yield/cap rate",
    "Calculate a value by supplying one or more capitalisation rates or yields",
    "Supply a value and calculate what the equivalent and initial yield should be to achieve it",
    "Value from initial yield",
    "Supply an initial yield and work out the value and equivalent yield which correspond to it",
    "The Value has been changed. The one used in the last valuation was: "};

}  // namespace

TTraditionalValuationFrame::TTraditionalValuationFrame(QWidget* AOwner)
    : TTradDCFValuationFrame(kTraditional, AOwner) {
  setObjectName("TraditionalValuationFrame");
}

TORUScenario* TTraditionalValuationFrame::FromObjectsYields(TORUCashFlowObject& AObject) {
  return AObject.GetTradScenarioFromObjectsYields();
}
TORUScenario* TTraditionalValuationFrame::FromValue(TORUCashFlowObject& AObject, double AValue) {
  return AObject.GetTradScenarioFromDCFValue(AValue, true, -1);
}
TORUScenario* TTraditionalValuationFrame::FromInitYield(TORUCashFlowObject& AObject, double AInitYield) {
  return AObject.GetTradScenarioFromInitYield(AInitYield);
}
TORUScenario* TTraditionalValuationFrame::Aggregate(TORUPortfolio& APortfolio) {
  return APortfolio.GetAggregateTradScenario();
}
TORUScenario* TTraditionalValuationFrame::LastScenario(const TORUCashFlowObject& AObject) const {
  return AObject.LastTradScenario();
}
// Asks the object through TradOrDCFCalculationType() instead of reading the
// UserEnteredTradCalculationType field that the table names as UserCalcType.
TTradOrDCFCalculationType TTraditionalValuationFrame::RestoringCalcType(
    const TORUCashFlowObject& AObject) const {
  return AObject.TradOrDCFCalculationType();
}
bool TTraditionalValuationFrame::PortfolioFlag(const TORUPortfolio& APortfolio) const {
  return APortfolio.UseAggregateTrad;
}
void TTraditionalValuationFrame::SetPortfolioFlag(TORUPortfolio& APortfolio, bool AValue) {
  APortfolio.UseAggregateTrad = AValue;
}
