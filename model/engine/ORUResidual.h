#pragma once
// TORUResidual: the exit value of one data object at the end of the hold
// period: a traditional valuation of the object from the day after the end
// date, at the exit capitalisation rate, discounted back to the valuation
// date at that same rate over whole calendar months.

#include <memory>

#include "model/engine/ORUTraditionalValue.h"
#include "model/tree/ORUNodePool.h"
#include "platform/TDateTime.h"

class TORUCashFlowObject;
class TORUGlobalValuationSettings;

class TORUResidual {
 public:
  ORU_NODE_POOL_OPERATORS
  // Takes the valuation object.
  TORUResidual(TORUCashFlowObject* iDataObject, std::unique_ptr<TORUTraditionalValueBase> iTradValObject,
               double iExitCapRate);
  ~TORUResidual();
  TORUResidual(const TORUResidual&) = delete;
  TORUResidual& operator=(const TORUResidual&) = delete;

  static std::unique_ptr<TORUResidual> GetORUResidual(
      TORUCashFlowObject* iDataObject, std::unique_ptr<TORUTraditionalValueBase> iTradValObject,
      double iExitCapRate);
  // A residual with the same valuation object, rate and data object; the
  // valuation object is shared and kept alive by whichever outlives the other.
  std::unique_ptr<TORUResidual> CloneResidualObject();
  bool HasBeenCloned() const { return FHasBeenCloned; }
  // A residual with its own deep copy of the valuation object, in the same
  // state, for the same rate and data object.
  std::unique_ptr<TORUResidual> CopyResidualObject() const;

  TORUTraditionalValueBase* TradValuationObject() const { return FTradValuationObject.get(); }
  // Asks the cache for the exit valuation's tree ahead of a walk that frees
  // it: with ATop its top node, else the node's parts, which the first
  // call's lines lead to.
  void PrefetchTree(bool ATop) const;
  double ExitCapRate() const { return FExitCapRate; }
  // The data object valued; not owned.
  TORUCashFlowObject* ORUDataObject() const { return FORUDataObject; }

  void SetRates(double iRate);
  void SetBasisAndAdvanceArrears(TValuationPeriod iBasis, TValuationAdvanceOrArrears iAdvanceArrears);
  void SetForTrueEquivalentYieldCalc();
  bool OnTrueEquivalentBasis() const { return FTradValuationObject->OnTrueEquivalentBasis(); }
  // The traditional value at the exit rate.
  double GetValueNoDiscount();
  // SetRates(iRate), then the traditional value at that rate.
  double GetValueNoDiscountAtRate(double iRate);
  // The same discounted to the valuation date of the object's settings;
  // raises EArgumentError when the object has none.
  double GetValueDiscounted();
  // iValueNoDiscount (the value above) discounted as GetValueDiscounted does.
  double Discounted(double iValueNoDiscount) const;
  // The years Discounted discounts over, for the settings' dates as they are now.
  double ExitYears() const;
  // The settings ExitYears reads: the data object's, or none.
  const TORUGlobalValuationSettings* GlobalSettings() const;
  // Discounted, given ExitYears() as counted while the dates have not changed.
  double DiscountedOverYears(double iValueNoDiscount, double iYears) const;
  // The same for a residual whose exit rate is iRate.
  static double DiscountedAtRate(double iValueNoDiscount, double iRate, double iYears);
  // The factor DiscountedAtRate takes the value times.
  static double DiscountFactorAtRate(double iRate, double iYears);

 private:
  TORUResidual(std::shared_ptr<TORUTraditionalValueBase> iShared, double iExitCapRate,
               TORUCashFlowObject* iDataObject);

  std::shared_ptr<TORUTraditionalValueBase> FTradValuationObject;
  double FExitCapRate = 0;
  TORUCashFlowObject* FORUDataObject = nullptr;
  bool FHasBeenCloned = false;
  // The years the exit is discounted over, with the dates they were counted for.
  struct TExitYears {
    bool Counted = false;
    TDateTime ValuationDate = 0, EndDate = 0;
    double Years = 0;
  };
  mutable TExitYears FExitYears;
};
