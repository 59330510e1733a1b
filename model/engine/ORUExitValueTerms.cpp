#include "model/engine/ORUExitValueTerms.h"

#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "model/engine/ORUTraditionalCostPayments.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/engine/ORUValuationSlice.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

void TORUExitValueTerms::TFactors::Clear() {
  Keys.clear();
  Values.clear();
  // A large index is let go rather than cleared bucket by bucket for the next few terms.
  if (Index.bucket_count() > 64)
    Index = TFactorIndex();
  else
    Index.clear();
}

std::uint32_t TORUExitValueTerms::TFactors::Of(std::uint32_t iBasis, double iPeriods) {
  const TFactorKey key{iBasis, std::bit_cast<std::uint64_t>(iPeriods)};
  const auto [found, added] = Index.try_emplace(key, static_cast<std::uint32_t>(Keys.size()));
  if (added) Keys.push_back(key);
  return found->second;
}

void TORUExitValueTerms::Clear() {
  FTerms.clear();
  FParts.clear();
  FTrees.clear();
  FFunds.clear();
  FBases.clear();
  FPeriodicRates.clear();
  FYearsPurchase.Clear();
  FPresentValues.Clear();
}

std::uint32_t TORUExitValueTerms::BasisIndex(TValuationPeriod iBasis) {
  for (size_t i = 0; i < FBases.size(); ++i)
    if (FBases[i] == iBasis) return static_cast<std::uint32_t>(i);
  FBases.push_back(iBasis);
  return static_cast<std::uint32_t>(FBases.size() - 1);
}

void TORUExitValueTerms::AddLevelIncome(TValuationPeriod iBasis, double iAmount, double iPeriods,
                                        double iPeriodsToStart, TTermKind iKind,
                                        const std::optional<TORUSinkingFund>& iSinkingFund) {
  const std::uint32_t basis = BasisIndex(iBasis);
  TTerm term;
  term.Amount = iAmount;
  term.Kind = iKind;
  term.PresentValue = FPresentValues.Of(basis, iPeriodsToStart);
  if (iSinkingFund) {
    term.Kind = tkSinkingFund;
    term.YearsPurchase = static_cast<std::uint32_t>(FFunds.size());
    FFunds.push_back(TFund{basis, iPeriods, *iSinkingFund});
  } else if (iKind != tkSingle) {
    term.YearsPurchase = FYearsPurchase.Of(basis, iPeriods);
  }
  FTerms.push_back(term);
}

bool TORUExitValueTerms::AddCostPayments(const TORUTraditionalValueForCost& iCost) {
  const TORUTraditionalCostPaymentList& payments = iCost.Payments();
  TPart part;
  part.First = static_cast<std::uint32_t>(FTerms.size());
  part.Cost = true;
  for (int i = 0; i < payments.Count(); ++i) {
    const TORUTraditionalCostPaymentBase& payment = *payments.Payment(i);
    if (typeid(payment) == typeid(TORUTraditionalCostPaymentContinuous)) {
      const auto& continuous = static_cast<const TORUTraditionalCostPaymentContinuous&>(payment);
      AddLevelIncome(continuous.CashflowPeriods, continuous.CostPerPeriod(),
                     continuous.PeriodsTillGroundRentEnd, continuous.PeriodsTillStart(), tkLevel,
                     std::nullopt);
    } else if (typeid(payment) == typeid(TORUTraditionalCostPaymentFinite)) {
      const auto& finite = static_cast<const TORUTraditionalCostPaymentFinite&>(payment);
      AddLevelIncome(finite.CashflowPeriods, finite.CostPerPeriod, 0, finite.PeriodsTillStart(), tkSingle,
                     std::nullopt);
    } else {
      return false;
    }
  }
  part.Count = static_cast<std::uint32_t>(FTerms.size()) - part.First;
  FParts.push_back(part);
  return true;
}

std::optional<size_t> TORUExitValueTerms::Add(const TORUTraditionalValueBase& iTree) {
  const size_t terms = FTerms.size(), parts = FParts.size(), funds = FFunds.size();
  TTree tree;
  tree.First = static_cast<std::uint32_t>(parts);
  bool taken = false;
  try {
    if (typeid(iTree) == typeid(TORUTraditionalValueForCost)) {
      tree.CostRoot = true;
      taken = AddCostPayments(static_cast<const TORUTraditionalValueForCost&>(iTree));
    } else if (typeid(iTree) == typeid(TORUTraditionalValueForTenancy)) {
      const auto& tenancy = static_cast<const TORUTraditionalValueForTenancy&>(iTree);
      taken = true;
      for (int i = 0; taken && i < tenancy.NumberOfChildren(); ++i) {
        const TORUTraditionalValueBase& child = *tenancy.Child(i);
        if (typeid(child) != typeid(TORUTraditionalValueForCost)) {
          taken = false;
          break;
        }
        const auto& cost = static_cast<const TORUTraditionalValueForCost&>(child);
        if (tenancy.IgnoreCapEx() && cost.IsCapEx()) continue;
        taken = AddCostPayments(cost);
      }
      for (int i = 0; taken && i < tenancy.NumberOfSlices(); ++i) {
        const TORUValuationSlice::TLevelIncome income = tenancy.GetSlice(i)->LevelIncome();
        FParts.push_back(TPart{static_cast<std::uint32_t>(FTerms.size()), 1, false});
        AddLevelIncome(income.Basis, income.AmountPerPeriod, income.Periods, income.PeriodsToStart, tkSlice,
                       income.SinkingFund);
      }
    }
  } catch (...) {
    taken = false;  // a slice whose periods cannot be counted: the tree is valued in full
  }
  if (!taken) {
    FTerms.resize(terms);
    FParts.resize(parts);
    FFunds.resize(funds);
    return std::nullopt;
  }
  tree.Count = static_cast<std::uint32_t>(FParts.size() - parts);
  FTrees.push_back(tree);
  return FTrees.size() - 1;
}

void TORUExitValueTerms::SetRate(double iRate) {
  FPeriodicRates.resize(FBases.size());
  for (size_t b = 0; b < FBases.size(); ++b) {
    try {
      FPeriodicRates[b] = PeriodicRateFromAnnual(FBases[b], iRate);
    } catch (...) {
      FPeriodicRates[b] = kNaN;
    }
  }
  // Neither factor is NaN when worked out: NaN marks one that raised.
  FYearsPurchase.Values.resize(FYearsPurchase.Keys.size());
  for (size_t f = 0; f < FYearsPurchase.Keys.size(); ++f) {
    const TFactorKey& key = FYearsPurchase.Keys[f];
    const double i = FPeriodicRates[key.Basis];
    double& value = FYearsPurchase.Values[f];
    value = kNaN;
    if (std::isnan(i)) continue;
    try {
      value = YearsPurchaseSingleRate(i, std::bit_cast<double>(key.PeriodBits));
    } catch (...) {
    }
  }
  FPresentValues.Values.resize(FPresentValues.Keys.size());
  for (size_t f = 0; f < FPresentValues.Keys.size(); ++f) {
    const TFactorKey& key = FPresentValues.Keys[f];
    const double i = FPeriodicRates[key.Basis];
    FPresentValues.Values[f] =
        std::isnan(i) ? kNaN : PresentValueOfOne(i, std::bit_cast<double>(key.PeriodBits));
  }
}

inline double TORUExitValueTerms::TermValue(const TTerm& iTerm) const {
  const double presentValue = FPresentValues.Values[iTerm.PresentValue];
  switch (iTerm.Kind) {
    case tkSingle:
      return presentValue * iTerm.Amount;
    case tkLevel:
      return LevelIncomeValue(iTerm.Amount, FYearsPurchase.Values[iTerm.YearsPurchase], presentValue);
    case tkSlice: {
      const double value =
          LevelIncomeValue(iTerm.Amount, FYearsPurchase.Values[iTerm.YearsPurchase], presentValue);
      return std::isfinite(value) ? value : kNaN;
    }
    case tkSinkingFund: {
      const TFund& fund = FFunds[iTerm.YearsPurchase];
      const double i = FPeriodicRates[fund.Basis];
      if (std::isnan(i)) return kNaN;
      const double value = LevelIncomeValue(
          iTerm.Amount, YearsPurchaseDualRate(i, fund.Fund.Rate, fund.Fund.TaxRate, fund.Periods),
          presentValue);
      return std::isfinite(value) ? value : kNaN;
    }
  }
  return kNaN;
}

std::optional<double> TORUExitValueTerms::Value(size_t iTree) const {
  // A NaN anywhere stays NaN to the total: the tree is then valued in full.
  const TTree& tree = FTrees[iTree];
  double total = 0;
  for (std::uint32_t p = tree.First; p < tree.First + tree.Count; ++p) {
    const TPart& part = FParts[p];
    if (!part.Cost) {
      total += TermValue(FTerms[part.First]);
      continue;
    }
    double payments = 0;
    for (std::uint32_t t = part.First; t < part.First + part.Count; ++t) payments += TermValue(FTerms[t]);
    if (tree.CostRoot) {
      total = -payments;
      break;
    }
    total += -payments;
  }
  if (std::isnan(total)) return std::nullopt;
  return total;
}
