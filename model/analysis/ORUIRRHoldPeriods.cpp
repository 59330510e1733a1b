/*
 * Sweeps one holding through a series of IRR runs, one for each hold period, and gathers a row of
 * results from each. The starting inputs are captured once, set again before each run and put back
 * by a destructor however the sweep ends. A run without a scenario stops the sweep and keeps the
 * earlier rows.
 */
#include "model/analysis/ORUIRRHoldPeriods.h"

#include <exception>

#include "model/holdings/ORUHoldingObject.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/runs/ORUValuationRun.h"
#include "platform/Exceptions.h"

namespace {

// The holding's inputs the runs change, put back when the sweep ends.
class TIRRInputs {
 public:
  explicit TIRRInputs(TORUHoldingObject& AObject)
      : Object(AObject),
        PurchasePrice(AObject.PurchasePrice()),
        SaleEqYield(AObject.SaleEqYield),
        PurchaseData(AObject.IRRPurchaseData),
        SaleData(AObject.IRRSaleData),
        CalcType(AObject.IRRCalcType) {}
  ~TIRRInputs() {
    Object.SetPurchasePrice(PurchasePrice);
    Object.SaleEqYield = SaleEqYield;
    Object.IRRPurchaseData = PurchaseData;
    Object.IRRSaleData = SaleData;
    Object.IRRCalcType = CalcType;
  }
  TIRRInputs(const TIRRInputs&) = delete;
  TIRRInputs& operator=(const TIRRInputs&) = delete;

  TORUHoldingObject& Object;
  const double PurchasePrice, SaleEqYield;
  const TIRRDataEntered PurchaseData, SaleData;
  const TIRRCalcType CalcType;
};

}  // namespace

TORUIRRHoldPeriods GetIRRForHoldPeriods(TORUHoldingObject& AObject, int AStart, int AEnd, int AInterval,
                                        const std::function<bool(const TORUIRRAtHoldPeriod&)>& AAfterRow) {
  // An interval of 0 would never move months on, so it is refused before the loop.
  if (AInterval < 1) throw Exception("The interval must be a whole number of months of at least 1");
  TORUIRRHoldPeriods result;
  const TIRRInputs inputs(AObject);
  // From 12 to 60 in steps of 24 this runs 12, 36 and 60; a start above the end gives no rows and
  // no failure.
  for (int months = AStart; months <= AEnd; months += AInterval) {
    TORUValuationRun run(AObject);
    run.SetHoldPeriod(months);
    // CompleteIRRValues writes its solved figures back into the holding, so without this reset one
    // period's results would be inputs to the next. It clears the price and exit yield too, hence
    // they are set again below.
    AObject.ResetIRR();
    AObject.SetPurchasePrice(inputs.PurchasePrice);
    AObject.SaleEqYield = inputs.SaleEqYield;
    const TORUIRRScenario* scenario = nullptr;
    try {
      scenario = run.IRR();
    } catch (const std::exception&) {
      scenario = nullptr;
    }
    if (!scenario) {
      result.Failed = true;
      break;
    }
    TORUIRRAtHoldPeriod& row = result.Rows.emplace_back();
    row.HoldPeriod = months;
    row.SaleDate = run.EndDate();
    row.IRRUngeared = scenario->IRRValueUngeared;
    row.IRRGeared = scenario->IRRValue;
    row.PurchaseSimpleYield = scenario->PurchInit;
    row.PurchaseEqYield = scenario->PurchEq;
    row.PurchasePrice = scenario->PurchPrice;
    row.SaleSimpleYield = scenario->SaleInit;
    row.SaleEqYield = scenario->SaleEq;
    row.SalePrice = scenario->SalePrice;
    if (AAfterRow && !AAfterRow(row)) break;
  }
  return result;
}
