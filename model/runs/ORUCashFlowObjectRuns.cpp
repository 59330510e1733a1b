// The holding's side of a valuation run: its entry points are thin forwards
// to TORUValuationRun, and what it reads back of a run (its last values, the
// exit values below it) comes from the run's scenario and cash flow. Defined
// here, with the runner, so that the holdings need nothing of the engine or
// the scenarios to be valued.
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/runs/ORUValuationRun.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenarioManager.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

// ---- entry points ------------------------------------------------------------------------------
TORUScenario* TORUCashFlowObject::GetDCFScenarioFromObjectsYields() {
  return TORUValuationRun(*this).DCFFromObjectsYields();
}

TORUScenario* TORUCashFlowObject::GetDCFScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario,
                                                             double) {
  return TORUValuationRun(*this).DCFFromValue(ADCFValue, ASetChildrensScenario);
}

TORUScenario* TORUCashFlowObject::GetDCFScenarioFromInitYield(double AInitYield) {
  return TORUValuationRun(*this).DCFFromInitYield(AInitYield);
}

TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromObjectsYields() {
  return TORUValuationRun(*this).TradFromObjectsYields();
}

TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromDCFValue(double ADCFValue,
                                                                  bool ASetChildrensScenario, double) {
  return TORUValuationRun(*this).TradFromValue(ADCFValue, ASetChildrensScenario);
}

TORUTradScenario* TORUCashFlowObject::GetTradScenarioFromInitYield(double AInitYield) {
  return TORUValuationRun(*this).TradFromInitYield(AInitYield);
}

TORUCFDataRecord* TORUCashFlowObject::GetCFDataRecordForReport(TValuationPeriod ACFPeriodType,
                                                               TValType AValuationType) {
  return TORUValuationRun(*this).ProjectionForReport(ACFPeriodType, AValuationType);
}

TORUScenario* TORUCashFlowObject::RefreshDCFScenario() {
  switch (UserEnteredDCFCalculationType) {
    case dcfValueFromInitYield:
      return GetDCFScenarioFromInitYield(UserEnteredDCFInitYield);
    case dcfYieldFromValue:
      return GetDCFScenarioFromDCFValue(UserEnteredDCFValue, true, -1);
    case dcfValueFromYield:
      break;
  }
  return GetDCFScenarioFromObjectsYields();
}

TORUScenario* TORUCashFlowObject::RefreshTradScenario() {
  switch (UserEnteredTradCalculationType) {
    case dcfValueFromInitYield:
      return GetTradScenarioFromInitYield(UserEnteredTradInitYield);
    case dcfYieldFromValue:
      return GetTradScenarioFromDCFValue(UserEnteredTradValue, true, -1);
    case dcfValueFromYield:
      break;
  }
  return GetTradScenarioFromObjectsYields();
}

// ---- what a run takes of the file ------------------------------------------------------------
TORUScenario* TORUCashFlowObject::GetPersonalDCFScenario() {
  if (!FPersonalDCFScenario) FPersonalDCFScenario = ScenarioManagerOrRaise().GetDCFScenario();
  return FPersonalDCFScenario;
}

TORUTradScenario* TORUCashFlowObject::GetPersonalTradScenario() {
  if (!FPersonalTradScenario) FPersonalTradScenario = ScenarioManagerOrRaise().GetTradScenario();
  return FPersonalTradScenario;
}

TORUIRRScenario* TORUHoldingObject::GetPersonalIRRScenario() {
  if (!FPersonalIRRScenario) FPersonalIRRScenario = ScenarioManagerOrRaise().GetIRRScenario();
  return FPersonalIRRScenario;
}

// A portfolio's aggregate scenarios are made from its properties' own runs.
TORUScenario* TORUPortfolio::GetAggregateDCFScenario() {
  RefreshChildDCFScenarios();
  AggregateDCFScenario = ScenarioManagerOrRaise().GetPortfolioAggregateDCFScenario(this);
  UserEnteredDCFValue = LastDCFValue;
  UserEnteredDCFInitYield = LastInitYieldValue;
  UseAggregateDCF = true;
  return AggregateDCFScenario;
}

TORUTradScenario* TORUPortfolio::GetAggregateTradScenario() {
  RefreshChildTradScenarios();
  TORUTradScenario* scenario = ScenarioManagerOrRaise().GetPortfolioAggregateTradScenario(this);
  AggregateTradScenario = scenario;
  UserEnteredTradValue = LastTradValue;
  UserEnteredTradInitYield = LastTradInitYieldValue;
  UseAggregateTrad = true;
  return scenario;
}

// The file's run context hands out its cash flow, reset; the object's own
// valuation types are the ones it keeps.
TORUCashflow* TORUCashFlowObject::GetNewCashflowList() {
  TORUPortfolioManager* file = nullptr;
  for (TORUCashFlowObject* up = CashFlowParent(); up && !file; up = up->CashFlowParent())
    file = dynamic_cast<TORUPortfolioManager*>(up);
  if (!file) throw Exception("The object is not part of a valuation file");
  TORUCashflow* cashflow = file->RunContext().NewCashflow();
  if (cashflow) CopyValuationTypesToCashflow(*cashflow);
  return cashflow;
}

void TORUCashFlowObject::CopyValuationTypesToCashflow(TORUCashflow& ACashflow) {
  ACashflow.ValuationType = FValuationType;
  ACashflow.TradOrDCFCalculationType = FTradOrDCFCalculationType;
  if (TORUGlobalValuationSettings* global = GlobalValuationSettings())
    ACashflow.SetIncludeLoansInDCF(global->IncludeLoansInDCF());
}

// ---- what the object reads back of the last run ----------------------------------------------
TORUScenario* TORUCashFlowObject::LastScenario() const {
  switch (FValuationType) {
    case vtDCF:
      return FLastDCFScenario;
    case vtTrad:
      return FLastTradScenario;
    case vtIRR:
      break;
  }
  return FLastIRRScenario;
}

// Climbs to the object the user valued last and reads the asking object's
// figures from that object's last DCF or traditional scenario; with none
// flagged there is nothing to fill.
void TORUCashFlowObject::FillLastValues(TORUCashFlowObject* AObject) {
  if (FLastValuedObject) {
    const bool dcf = FValuationType == vtDCF;
    if (!dcf && FValuationType != vtTrad) return;
    TORUScenario* scenario = dcf ? FLastDCFScenario : FLastTradScenario;
    const TORUCFDataRecord* record = scenario ? scenario->GetCFDataRecordForObject(AObject) : nullptr;
    if (!record) return;
    AObject->FLastValueWithoutPurchaseCosts =
        dcf ? record->DCFValueWithoutPurchaseCosts() : record->GetTraditionalValueWithoutPurchaseCosts();
    AObject->FLastValueWithPurchaseCosts =
        dcf ? record->DCFValueWithPurchaseCosts() : record->GetTraditionalValueWithPurchaseCosts();
    return;
  }
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->FillLastValues(AObject);
}

void TORUCashFlowObject::GetResidualObjectsInList(TStringList& AList) {
  TORUCashflow::TResidualList residuals;
  TORUCashflow::TakeResidualObjectsBelow(*this, residuals);
  for (auto& [key, residual] : residuals) AList.AddObject(key, residual.release());
}
