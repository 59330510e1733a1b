/*
 * Carries one object through a valuation and leaves the figures both in FResult and on the object.
 * An entry point checks the settings and hands Run a solve as a callback; Run prepares the object,
 * solves on a cash flow, builds the scenario's records, reads the figures from them, and ends the
 * preparation or leaves it to a standing run. WithRunSettings wraps that whole path, settings
 * check included. Projections and IRRs go round Run and leave FResult alone.
 */
#include "model/runs/ORUValuationRun.h"

#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUReportingScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"

namespace {
// The climb begins with the object itself. Answering by reference spares callers a null check; a
// detached object raises instead.
TORUPortfolioManager& ManagerOf(TORUCashFlowObject& AObject) {
  for (TORUObject* o = &AObject; o; o = o->Parent()) {
    if (auto* manager = dynamic_cast<TORUPortfolioManager*>(o)) return *manager;
  }
  throw Exception("The object is not part of a valuation file");
}
}  // namespace

void TORUValuationRun::SetHoldPeriod(int AMonths) {
  // Called only for its exception: on a detached object it raises before FHoldPeriod changes.
  ManagerOf(FObject);
  FHoldPeriod = AMonths;
}

template <class F>
auto TORUValuationRun::WithRunSettings(F&& AWork) -> decltype(AWork()) {
  // Destroyed when this method returns or raises, after AWork is done, so the hold period stays in
  // force for the whole of the work and no longer.
  std::optional<TORUPortfolioManager::TRunSettings> settings;
  if (FHoldPeriod) settings.emplace(ManagerOf(FObject), *FHoldPeriod);
  // Read after the hold period is in place and before the work, so the date is noted even when the
  // settings check then stops the run. Without global settings the former date stays.
  if (const TORUGlobalValuationSettings* global = FObject.GlobalValuationSettings())
    FEndDate = global->EndDate();
  return AWork();
}

TORUIRRScenario* TORUValuationRun::IRR() {
  auto* holding = dynamic_cast<TORUHoldingObject*>(&FObject);
  if (!holding) return nullptr;
  return WithRunSettings([holding] { return holding->CompleteIRRValues(); });
}

TORUScenario* TORUValuationRun::DCFFromObjectsYields() {
  return WithRunSettings([this]() -> TORUScenario* {
    if (!FObject.ValidateDCFSettings()) return nullptr;
    return Run(
        vtDCF, dcfValueFromYield, [this](TORUCashflow& c) { c.DoDCFFromObjectsYields(&FObject, true); },
        std::nullopt, std::nullopt, true);
  });
}

TORUScenario* TORUValuationRun::DCFFromValue(double AValue, bool ASetChildrensScenario) {
  return WithRunSettings([&]() -> TORUScenario* {
    if (!FObject.ValidateDCFSettings()) return nullptr;
    // AValue goes in twice: the solve finds the equivalent yield for it, and ResultFrom then keeps
    // it as given instead of reading a value back from the record.
    return Run(
        vtDCF, dcfYieldFromValue,
        [this, AValue](TORUCashflow& c) { c.DoDCFForEquivYieldFromValue(&FObject, AValue); }, AValue,
        std::nullopt, ASetChildrensScenario);
  });
}

TORUScenario* TORUValuationRun::DCFFromInitYield(double AInitYield) {
  return WithRunSettings([&]() -> TORUScenario* {
    if (!FObject.ValidateDCFSettings()) return nullptr;
    // With no rent to set against the yield the run stops before the object is prepared, with the
    // same null as for a failed check.
    if (FObject.GetInitYieldRent() == 0) return nullptr;
    return Run(
        vtDCF, dcfValueFromInitYield,
        [this, AInitYield](TORUCashflow& c) { c.DoDCFForValueFromInitYield(&FObject, AInitYield); },
        std::nullopt, AInitYield, true);
  });
}

TORUTradScenario* TORUValuationRun::TradFromObjectsYields() {
  return WithRunSettings([this]() -> TORUTradScenario* {
    if (!FObject.ValidateTradSettings()) return nullptr;
    // The unchecked cast rests on Run taking its scenario from GetPersonalTradScenario for vtTrad.
    return static_cast<TORUTradScenario*>(Run(
        vtTrad, dcfValueFromYield, [this](TORUCashflow& c) { c.DoDCFFromObjectsYields(&FObject, true); },
        std::nullopt, std::nullopt, true));
  });
}

TORUTradScenario* TORUValuationRun::TradFromValue(double AValue, bool ASetChildrensScenario) {
  return WithRunSettings([&]() -> TORUTradScenario* {
    if (!FObject.ValidateTradSettings()) return nullptr;
    return static_cast<TORUTradScenario*>(Run(
        vtTrad, dcfYieldFromValue,
        [this, AValue](TORUCashflow& c) { c.DoDCFForEquivYieldFromValue(&FObject, AValue); }, AValue,
        std::nullopt, ASetChildrensScenario));
  });
}

TORUTradScenario* TORUValuationRun::TradFromInitYield(double AInitYield) {
  return WithRunSettings([&]() -> TORUTradScenario* {
    if (!FObject.ValidateTradSettings()) return nullptr;
    return static_cast<TORUTradScenario*>(Run(
        vtTrad, dcfValueFromInitYield,
        [this, AInitYield](TORUCashflow& c) { c.DoDCFForValueFromInitYield(&FObject, AInitYield); },
        std::nullopt, AInitYield, true));
  });
}

TORUScenario* TORUValuationRun::Run(TValType AKind, TTradOrDCFCalculationType ACalcType,
                                    const std::function<void(TORUCashflow&)>& ASolve,
                                    std::optional<double> AValue, std::optional<double> AInitYield,
                                    bool ASetChildrensScenario) {
  TORUCashFlowObject& object = FObject;
  const bool dcf = AKind == vtDCF;
  // A standing run serves runs from the objects' yields, whose solve is DoDCFFromObjectsYields.
  TORUStandingRun* standing = ACalcType == dcfValueFromYield ? TORUStandingRun::For(&object) : nullptr;
  // There are two levels of reuse. A standing run spares the preparation; the set-up of its cash
  // flow is spared as well only for DCF, and only while it still stands for this object. A
  // traditional run can therefore reuse the preparation but solves on a cash flow asked for anew.
  const bool keepPreparation = standing && standing->RunStands();
  const bool keepSetUp =
      keepPreparation && dcf && standing->KeepsDCFSetUp() && standing->Cashflow()->DCFSetUpStandsFor(&object);
  if (standing && !keepPreparation) standing->EndRun();
  // The kind of run is set before the preparation, which lays events by it.
  object.SetValuationType(AKind);
  object.SetTradOrDCFCalculationType(ACalcType);
  if (keepPreparation)
    object.ForgetLastValues();
  else
    object.BeginValuation();
  TORUCashflow* cashflow = nullptr;
  TORUScenario* scenario = nullptr;
  try {
    object.ResetBeforeValuation();
    cashflow = keepSetUp ? standing->Cashflow() : object.GetNewCashflowList();
    if (!cashflow) throw Exception("The valuation file has no cash flow");
    // A kept cash flow skips GetNewCashflowList, so it is given the valuation types here.
    if (keepSetUp) object.CopyValuationTypesToCashflow(*cashflow);
    cashflow->ValuationType = AKind;
    // The kept set-up replaces ASolve altogether. That holds because keepSetUp needs a standing
    // run, which is looked up only for dcfValueFromYield; a different solve passed under that type
    // would be bypassed here.
    if (keepSetUp)
      cashflow->DoDCFFromObjectsYieldsForNewRates(&object);
    else
      ASolve(*cashflow);

    scenario = dcf ? object.GetPersonalDCFScenario() : object.GetPersonalTradScenario();
    scenario->CreateDataRecord(cashflow);
    TORUCFDataRecord* main = scenario->MainCFDataRecord();
    TORUGlobalValuationSettings* global = object.GlobalValuationSettings();
    // Set before ResultFrom, so the figures are read from the record with the loan choice in
    // place.
    if (dcf && main && global) main->SetIncludeLoansInDCF(global->IncludeLoansInDCF());

    FResult = ResultFrom(*scenario, AKind, ACalcType, AValue, AInitYield);
    KeepOnObject(*FResult, ASetChildrensScenario);
    scenario->ErrorInValuingAllUnits = object.SetUpUnitsNotIncludedInValuationList();
  } catch (...) {
    // After a failure no cash flow is handed over, and the preparation is ended even for a
    // standing run. On success the standing run takes the cash flow and EndValuation is left out,
    // so a later run can reuse the preparation.
    if (standing) standing->RunLeftOpen(nullptr);
    object.EndValuation();
    throw;
  }
  if (standing)
    standing->RunLeftOpen(cashflow);
  else
    object.EndValuation();
  return scenario;
}

TORUValuationResult TORUValuationRun::ResultFrom(TORUScenario& AScenario, TValType AKind,
                                                 TTradOrDCFCalculationType ACalcType,
                                                 std::optional<double> AValue,
                                                 std::optional<double> AInitYield) const {
  const bool dcf = AKind == vtDCF;
  TORUValuationResult r;
  r.Kind = AKind;
  r.CalcType = ACalcType;
  r.Scenario = &AScenario;
  // Zero outranks a given figure: with AValue 500,000 the result still has Value 0, but it keeps
  // its kind, calculation type and scenario.
  if (FObject.ValuationIsZero()) {
    r.Zero = true;
    return r;
  }
  // A main object without a record of its own (an advanced cost that is
  // not capital expenditure) is valued at nothing.
  auto valueOf = [dcf](const TORUCFDataRecord& ARecord) {
    return dcf ? ARecord.DCFValueWithPurchaseCosts() : ARecord.GetTraditionalValueWithPurchaseCosts();
  };
  const TORUCFDataRecord* main = AScenario.MainCFDataRecord();
  // A given figure is kept exactly. From a value of 500,000, Value is 500,000 and InitYield comes
  // from the record; from an initial yield it is the other way round; with neither, both come from
  // the record.
  r.Value = AValue ? *AValue : (main ? valueOf(*main) : 0);
  r.InitYield = AInitYield ? *AInitYield : (main ? main->InitYieldValueWithoutPurchaseCosts() : 0);
  r.EqYield = main ? main->EquivalentYieldWithoutPurchaseCosts() : 0;
  r.RevYield = main ? main->RevYieldValueWithoutPurchaseCosts() : 0;
  const TORUScenario* companion = AScenario.GetScenarioWithNoCapEx();
  // Both the companion and its main record must exist; otherwise HasNoCapEx stays false and
  // KeepOnObject does not write the object's figures without capital expenditure.
  if (const TORUCFDataRecord* free = companion ? companion->MainCFDataRecord() : nullptr) {
    r.HasNoCapEx = true;
    r.ValueNoCapEx = valueOf(*free);
    r.InitYieldNoCapEx = free->InitYieldValueWithoutPurchaseCosts();
    r.RevYieldNoCapEx = free->RevYieldValueWithoutPurchaseCosts();
    r.EqYieldNoCapEx = free->EquivalentYieldWithoutPurchaseCosts();
  }
  return r;
}

void TORUValuationRun::KeepOnObject(const TORUValuationResult& AResult, bool ASetChildrensScenario) {
  TORUCashFlowObject& o = FObject;
  const bool dcf = AResult.Kind == vtDCF;
  (dcf ? o.LastDCFValue : o.LastTradValue) = AResult.Value;
  (dcf ? o.LastEqYieldValue : o.LastTradEqYieldValue) = AResult.EqYield;
  (dcf ? o.LastInitYieldValue : o.LastTradInitYieldValue) = AResult.InitYield;
  (dcf ? o.LastRevYieldValue : o.LastTradRevYieldValue) = AResult.RevYield;
  // What the user sees as entered follows the run.
  (dcf ? o.UserEnteredDCFValue : o.UserEnteredTradValue) = AResult.Value;
  (dcf ? o.UserEnteredDCFInitYield : o.UserEnteredTradInitYield) = AResult.InitYield;
  if (AResult.HasNoCapEx) {
    (dcf ? o.LastDCFValueNoCapEx : o.LastTradValueNoCapEx) = AResult.ValueNoCapEx;
    (dcf ? o.LastInitYieldValueNoCapEx : o.LastTradInitYieldValueNoCapEx) = AResult.InitYieldNoCapEx;
    (dcf ? o.LastRevYieldValueNoCapEx : o.LastTradRevYieldValueNoCapEx) = AResult.RevYieldNoCapEx;
    (dcf ? o.LastEqYieldValueNoCapEx : o.LastTradEqYieldValueNoCapEx) = AResult.EqYieldNoCapEx;
  }
  (dcf ? o.UserEnteredDCFCalculationType : o.UserEnteredTradCalculationType) = AResult.CalcType;
  if (ASetChildrensScenario) {
    if (dcf)
      o.SetLastDCFScenario(AResult.Scenario);
    else
      o.SetLastTradScenario(AResult.Scenario);
  } else {
    o.SetOwnLastScenario(AResult.Kind, AResult.Scenario);
  }
}

TORUCFDataRecord* TORUValuationRun::ProjectionForReport(TValuationPeriod APeriod, TValType AKind) {
  return WithRunSettings([&] { return Projection(APeriod, AKind); });
}

// Lays the cash flow at the asked period length and builds the reporting scenario from it, with no
// settings check and nothing kept as last values.
TORUCFDataRecord* TORUValuationRun::Projection(TValuationPeriod APeriod, TValType AKind) {
  TORUCashFlowObject& object = FObject;
  // The preparation lays each unit's events by the kind of run: the report's
  // kind is set before it, and the object's own kind is given back after the run.
  struct TKindRestore {
    TORUCashFlowObject& Object;
    TValType Kind;
    ~TKindRestore() { Object.SetValuationType(Kind); }
  } restore{object, object.ValuationType()};
  // By now restore has read the former kind; it puts it back on leaving the method, after
  // EndValuation on the normal and the raising path alike.
  object.SetValuationType(AKind);
  object.BeginValuation();
  TORUReportingScenario* scenario = nullptr;
  try {
    TORUCashflow* cashflow = object.GetNewCashflowList();
    if (!cashflow) throw Exception("The valuation file has no cash flow");
    cashflow->ValuationType = AKind;
    // The calculation type goes on the cash flow only; restore covers just the kind, so the
    // object's own calculation type is not set here.
    cashflow->TradOrDCFCalculationType = dcfValueFromYield;
    cashflow->DoCashflow(&object, APeriod);
    scenario = object.GetReportingScenarioFromCashflow(cashflow);
    TORUGlobalValuationSettings* global = object.GlobalValuationSettings();
    if (scenario && scenario->MainCFDataRecord() && global)
      scenario->MainCFDataRecord()->SetIncludeLoansInDCF(global->IncludeLoansInDCF());
  } catch (...) {
    object.EndValuation();
    throw;
  }
  object.EndValuation();
  return scenario ? scenario->MainCFDataRecord() : nullptr;
}
