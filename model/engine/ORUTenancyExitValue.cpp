// A unit's exit value and its traditional value at a date and rate: the
// traditional valuation of its lease from the date on, which the engine
// builds. Defined here, with the engine, so that the holdings need nothing
// of it.
#include <memory>
#include <utility>

#include "model/engine/ORUResidual.h"
#include "model/engine/ORUSliceBuilder.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUTenancyValuationSettings.h"

namespace {
constexpr TDateTime kOpenEndDate = 407966;  // 20 December 3016
}  // namespace

std::unique_ptr<TORUResidual> TORUTenancy::GetResidualObject() {
  if (!IncludeInValuation()) return nullptr;
  const TDateTime endDate = GlobalEndDate();
  if (SellTenancyEarly && SaleDate() <= endDate && !IgnoreEarlySales()) return nullptr;
  TORUTenancyValuationSettings* set = TenValSets();
  if (!set) return nullptr;
  std::unique_ptr<TORUTraditionalValueBase> node =
      BuildTraditionalValueForTenancyFromDate(*this, nullptr, true, endDate + 1, kOpenEndDate);
  node->SetRate(set->ExitCapRate());
  return TORUResidual::GetORUResidual(this, std::move(node), set->ExitCapRate());
}

double TORUTenancy::GetTradValueForDateForRate(TDateTime ADate, double ARate) {
  if (!IncludeInValuation()) return 0;
  if (SellTenancyEarly && SaleDate() < ADate && !IgnoreEarlySales()) return 0;
  std::unique_ptr<TORUTraditionalValueForTenancy> node =
      BuildTraditionalValueForTenancyFromDate(*this, nullptr, false, ADate, kOpenEndDate);
  node->SetRate(ARate);
  return node->GetTotalValue();
}
