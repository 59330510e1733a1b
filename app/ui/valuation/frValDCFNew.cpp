/*
 * Adapts the shared valuation page to discounted cash flow. The constructor hands the base class a
 * table of pointers to the DCF results and user inputs of a cash-flow object, along with this
 * page's captions and hints. The overrides supply the matching scenario calls and the portfolio
 * flag. DoCalculation and the controls come from the base, so this class holds no figures of its
 * own.
 */
#include "app/ui/valuation/frValDCFNew.h"

#include <QLabel>
#include <QRadioButton>

#include "app/dmKestro.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUValuationSettingsManager.h"

namespace {

using C = TORUCashFlowObject;
// Filled by position, so the entries must keep the order of TKind's members. The NoCapEx pointers
// follow the same order as the four results above them; swapping two entries of one type would
// still compile.
const TTradDCFValuationFrame::TKind kDCF{
    false,
    &C::LastDCFValue,
    &C::LastEqYieldValue,
    &C::LastInitYieldValue,
    &C::LastRevYieldValue,
    &C::LastDCFValueNoCapEx,
    &C::LastEqYieldValueNoCapEx,
    &C::LastInitYieldValueNoCapEx,
    &C::LastRevYieldValueNoCapEx,
    &C::UserEnteredDCFValue,
    &C::UserEnteredDCFInitYield,
    &C::UserEnteredDCFCalculationType,
    "Value from yields",
    "Calculate a value based on the supplied discount and exit cap rates",
    "Calculate equiv/equated yield, initial and reversionary yields from a target value",
    "Value from init yield",
    "Calculate a value from an initial yield",
    "The DCF value has been changed. The one used in the last valuation was: "};

}  // namespace

TValDCFFrame::TValDCFFrame(QWidget* AOwner) : TTradDCFValuationFrame(kDCF, AOwner) {
  setObjectName("ValDCFFrame");
}

// The base sets up first, so the label and output styles chosen here are the ones that stay.
// Without a data module, manager or settings the label reads "Equiv. Yield".
void TValDCFFrame::InitialiseFrame() {
  TTradDCFValuationFrame::InitialiseFrame();
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  TORUValuationSettingsManager* settings = manager ? manager->ValuationSettingsManager() : nullptr;
  lbEqYield->setText(settings && settings->DoValuationSettingsContainGrowth() ? "Equated Yield"
                                                                              : "Equiv. Yield");
  edDCFEqYield->SetORUStyle(bsOutput);
  edDCFRevYield->SetORUStyle(bsOutput);
}

// click() raises clicked even on a button that is already checked, so each method is selected
// afresh before its run.
void TValDCFFrame::TestFrame() {
  rbValueFromYields->click();
  btnDoCalcDCFClick();
  rbYeildFromValue->click();
  btnDoCalcDCFClick();
}

TORUScenario* TValDCFFrame::FromObjectsYields(TORUCashFlowObject& AObject) {
  return AObject.GetDCFScenarioFromObjectsYields();
}
TORUScenario* TValDCFFrame::FromValue(TORUCashFlowObject& AObject, double AValue) {
  return AObject.GetDCFScenarioFromDCFValue(AValue, true, -1);
}
TORUScenario* TValDCFFrame::FromInitYield(TORUCashFlowObject& AObject, double AInitYield) {
  return AObject.GetDCFScenarioFromInitYield(AInitYield);
}
TORUScenario* TValDCFFrame::Aggregate(TORUPortfolio& APortfolio) {
  return APortfolio.GetAggregateDCFScenario();
}
TORUScenario* TValDCFFrame::LastScenario(const TORUCashFlowObject& AObject) const {
  return AObject.LastDCFScenario();
}
TTradOrDCFCalculationType TValDCFFrame::RestoringCalcType(const TORUCashFlowObject& AObject) const {
  return AObject.UserEnteredDCFCalculationType;
}
bool TValDCFFrame::PortfolioFlag(const TORUPortfolio& APortfolio) const { return APortfolio.UseAggregateDCF; }
void TValDCFFrame::SetPortfolioFlag(TORUPortfolio& APortfolio, bool AValue) {
  APortfolio.UseAggregateDCF = AValue;
}
