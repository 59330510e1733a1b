#pragma once
// TORUValuationRun: one valuation of one object, from the check of its
// settings to its scenario and its figures. The holding's entry points
// (GetDCFScenarioFromObjectsYields and the others) each make one on the
// stack, run it and return; the holding keeps the run's figures as its last
// values, which the file stores.
//
// Ownership: the run owns its result and lives for one entry point. The
// scenario and its records belong to the file's scenario manager and the
// cash flow to the portfolio manager, until the file closes; the run only
// refers to them, and the result's scenario pointer is the manager's. The
// object valued must outlive the run.

#include <functional>
#include <optional>

#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUCashFlowObject;
class TORUCashflow;
class TORUCFDataRecord;
class TORUIRRScenario;
class TORUScenario;
class TORUTradScenario;

// The figures one run gives the object it valued.
struct TORUValuationResult {
  TValType Kind = vtDCF;
  TTradOrDCFCalculationType CalcType = dcfValueFromYield;
  // The object's valuation is set to nothing: every figure is 0.
  bool Zero = false;
  double Value = 0;  // with purchase costs
  double EqYield = 0, InitYield = 0, RevYield = 0;
  // The run's companion without capital expenditure, when it has one.
  bool HasNoCapEx = false;
  double ValueNoCapEx = 0, EqYieldNoCapEx = 0, InitYieldNoCapEx = 0, RevYieldNoCapEx = 0;
  TORUScenario* Scenario = nullptr;  // the scenario manager's
};

class TORUValuationRun {
 public:
  explicit TORUValuationRun(TORUCashFlowObject& AObject) : FObject(AObject) {}
  TORUValuationRun(const TORUValuationRun&) = delete;
  TORUValuationRun& operator=(const TORUValuationRun&) = delete;

  // Each answers the object's scenario, or null when the settings check
  // failed and nothing ran. A value or initial yield given is the one kept.
  TORUScenario* DCFFromObjectsYields();
  TORUScenario* DCFFromValue(double AValue, bool ASetChildrensScenario);
  TORUScenario* DCFFromInitYield(double AInitYield);
  TORUTradScenario* TradFromObjectsYields();
  TORUTradScenario* TradFromValue(double AValue, bool ASetChildrensScenario);
  TORUTradScenario* TradFromInitYield(double AInitYield);

  // The IRR of a holding (TORUHoldingObject::CompleteIRRValues); null when
  // the object is not a holding or the run gave no IRR.
  TORUIRRScenario* IRR();

  // The runs that follow are made at this hold period (months), on the
  // file's own copy of its settings for runs (see
  // TORUPortfolioManager::TRunSettings); the file's settings stay as they
  // are. Raises when the object is not part of a valuation file.
  void SetHoldPeriod(int AMonths);
  // The end date the last run ran to; 0 before a run.
  TDateTime EndDate() const { return FEndDate; }

  // A projection in the given period length without a solve: the record
  // belongs to the file's reporting scenario and is replaced by the next one.
  TORUCFDataRecord* ProjectionForReport(TValuationPeriod APeriod, TValType AKind);

  // The figures of the run; empty until a run has finished.
  const std::optional<TORUValuationResult>& Result() const { return FResult; }

 private:
  // Begin, solve, build the personal scenario, work out the result, keep it
  // on the object, end; the end also when the run raises.
  TORUScenario* Run(TValType AKind, TTradOrDCFCalculationType ACalcType,
                    const std::function<void(TORUCashflow&)>& ASolve, std::optional<double> AValue,
                    std::optional<double> AInitYield, bool ASetChildrensScenario);
  TORUValuationResult ResultFrom(TORUScenario& AScenario, TValType AKind, TTradOrDCFCalculationType ACalcType,
                                 std::optional<double> AValue, std::optional<double> AInitYield) const;
  TORUCFDataRecord* Projection(TValuationPeriod APeriod, TValType AKind);
  // The object keeps the result as its last values and the scenario as its last.
  void KeepOnObject(const TORUValuationResult& AResult, bool ASetChildrensScenario);

  // Runs AWork with the run's settings in place, noting the end date it runs to.
  template <class F>
  auto WithRunSettings(F&& AWork) -> decltype(AWork());

  TORUCashFlowObject& FObject;
  std::optional<TORUValuationResult> FResult;
  std::optional<int> FHoldPeriod;
  TDateTime FEndDate = 0;
};
