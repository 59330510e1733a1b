/*
 * Holds the traditional valuation of an object at its exit and turns the total into a discounted
 * value. The rate is set on the valuation tree, the total read, then multiplied by a factor for
 * the same rate and the years to the end of the hold period. Clones share one tree but keep their
 * own FExitCapRate, so a rate or basis set through one reaches the tree of the others;
 * GetValueNoDiscount therefore sets its own rate again before it reads the total.
 */
#include "model/engine/ORUResidual.h"

#include <cstddef>
#include <memory>

#include "model/maths/ORUCashflowMaths.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUDataObject.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUPrefetch.h"
#include "platform/Exceptions.h"

namespace {
// The tree shared, its count cut from the pool as the tree and the residual are.
std::shared_ptr<TORUTraditionalValueBase> SharedTree(std::unique_ptr<TORUTraditionalValueBase> iTree) {
  if (!iTree) return nullptr;
  // The tree itself goes through default_delete; the allocator serves only the count. If making
  // the count throws, shared_ptr calls the deleter on the released tree, so it does not leak.
  return {iTree.release(), std::default_delete<TORUTraditionalValueBase>(),
          TORUNodePoolAllocator<TORUTraditionalValueBase>()};
}
}  // namespace

TORUResidual::TORUResidual(TORUCashFlowObject* iDataObject,
                           std::unique_ptr<TORUTraditionalValueBase> iTradValObject, double iExitCapRate)
    : FTradValuationObject(SharedTree(std::move(iTradValObject))),
      FExitCapRate(iExitCapRate),
      FORUDataObject(iDataObject) {
  // The member is tested, not the parameter, which has been moved from by now.
  if (!FTradValuationObject) throw EArgumentError("A residual needs a traditional valuation");
}

TORUResidual::TORUResidual(std::shared_ptr<TORUTraditionalValueBase> iShared, double iExitCapRate,
                           TORUCashFlowObject* iDataObject)
    : FTradValuationObject(std::move(iShared)), FExitCapRate(iExitCapRate), FORUDataObject(iDataObject) {}

TORUResidual::~TORUResidual() = default;

// Without ATop the top node itself is read to find its parts, so that call pays off only once the
// lines asked for with ATop have arrived.
void TORUResidual::PrefetchTree(bool ATop) const {
  if (ATop)
    ORUPrefetch(FTradValuationObject.get(), sizeof(TORUTraditionalValueForTenancy));
  else
    FTradValuationObject->PrefetchParts();
}

std::unique_ptr<TORUResidual> TORUResidual::GetORUResidual(
    TORUCashFlowObject* iDataObject, std::unique_ptr<TORUTraditionalValueBase> iTradValObject,
    double iExitCapRate) {
  return std::make_unique<TORUResidual>(iDataObject, std::move(iTradValObject), iExitCapRate);
}

std::unique_ptr<TORUResidual> TORUResidual::CloneResidualObject() {
  auto clone =
      std::unique_ptr<TORUResidual>(new TORUResidual(FTradValuationObject, FExitCapRate, FORUDataObject));
  // The mark goes on the residual cloned from, not on the clone, and CopyResidualObject leaves it
  // alone since its copy shares no tree.
  FHasBeenCloned = true;
  return clone;
}

std::unique_ptr<TORUResidual> TORUResidual::CopyResidualObject() const {
  return std::make_unique<TORUResidual>(FORUDataObject, FTradValuationObject->Clone(), FExitCapRate);
}

void TORUResidual::SetRates(double iRate) {
  FTradValuationObject->SetRate(iRate);
  FExitCapRate = iRate;
}

void TORUResidual::SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                             TValuationAdvanceOrArrears iAdvanceArrears) {
  FTradValuationObject->SetBasisAndAdvanceArrears(iBasis, iAdvanceArrears);
}

void TORUResidual::SetForTrueEquivalentYieldCalc() { FTradValuationObject->SetForTrueEquivalentYieldCalc(); }

double TORUResidual::GetValueNoDiscount() {
  SetRates(FExitCapRate);
  return FTradValuationObject->GetTotalValue();
}

// The rate stays behind: later values and discounting of this residual use iRate too.
double TORUResidual::GetValueNoDiscountAtRate(double iRate) {
  SetRates(iRate);
  return FTradValuationObject->GetTotalValue();
}

double TORUResidual::GetValueDiscounted() { return Discounted(GetValueNoDiscount()); }

double TORUResidual::Discounted(double iValueNoDiscount) const {
  return DiscountedOverYears(iValueNoDiscount, ExitYears());
}

double TORUResidual::DiscountedOverYears(double iValueNoDiscount, double iYears) const {
  return DiscountedAtRate(iValueNoDiscount, FExitCapRate, iYears);
}

double TORUResidual::DiscountedAtRate(double iValueNoDiscount, double iRate, double iYears) {
  return iValueNoDiscount * DiscountFactorAtRate(iRate, iYears);
}

double TORUResidual::DiscountFactorAtRate(double iRate, double iYears) {
  return ExitDiscountFactorOverYears(iRate, iYears);
}

const TORUGlobalValuationSettings* TORUResidual::GlobalSettings() const {
  return FORUDataObject ? FORUDataObject->GlobalValuationSettings() : nullptr;
}

double TORUResidual::ExitYears() const {
  const TORUGlobalValuationSettings* global = GlobalSettings();
  if (!global) throw EArgumentError("An exit value cannot be discounted without valuation settings");
  // A const call may write here, as FExitYears is mutable. The years are counted again once either
  // date differs from the one they were counted for; Counted covers the first call, when the
  // stored dates of 0 mean nothing yet.
  TExitYears& y = FExitYears;
  if (!y.Counted || y.ValuationDate != global->ValuationDate() || y.EndDate != global->HoldPeriodEndDate()) {
    y.ValuationDate = global->ValuationDate();
    y.EndDate = global->HoldPeriodEndDate();
    y.Years = ExitDiscountYears(y.ValuationDate, y.EndDate);
    y.Counted = true;
  }
  return y.Years;
}

// A data object has no exit value unless its kind gives one (tenancy, ground
// rent, cost); defined with the exit values, so the holdings need none of them.
std::unique_ptr<TORUResidual> TORUDataObject::GetResidualObject() { return nullptr; }
