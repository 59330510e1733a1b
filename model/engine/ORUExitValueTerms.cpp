/*
 * Values many traditional valuation trees at one rate after another without walking the trees
 * again. Add and AddTree flatten a tree into terms, each an amount with the indexes of two
 * factors, and terms with equal periods and basis share a factor. SetRate then works out each
 * factor once and sums the terms into a total per tree, which Value reads. A tree that cannot be
 * flattened is refused by Add, and a total that cannot be worked out comes back empty from Value.
 * Adding terms resets FSized, so SetRate must run again before Value is asked for a new tree.
 */
#include "model/engine/ORUExitValueTerms.h"

#include <algorithm>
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

// Tree indexes handed out earlier are void after this. Emptying FFactorSlots makes the next
// FactorOf build a new table.
void TORUExitValueTerms::Clear() {
  FAmounts.clear();
  FYearsPurchase.clear();
  FPresentValues.clear();
  FParts.clear();
  FTrees.clear();
  FTotals.clear();
  FFunds.clear();
  FBases.clear();
  FPeriodicRates.clear();
  FFactorKeys.clear();
  FFactors.clear();
  FFactorSlots.clear();
  FSized = false;
}

// Sorts the factor keys by kind, so that SetRate can run one plain loop per kind. It runs once
// after terms change, not at each rate.
void TORUExitValueTerms::SizeForTerms() {
  FPeriodicRates.resize(FBases.size());
  FYearsPurchaseAtRates.resize(FBases.size());
  FFactors.resize(FFactorKeys.size());
  FTotals.resize(FTrees.size());
  FPresentValueFactors.clear();
  FYearsPurchaseFactors.clear();
  FDualRateFactors.clear();
  FYearsPurchaseBases.clear();
  for (size_t f = 0; f < FFactorKeys.size(); ++f) {
    const TFactorKey& key = FFactorKeys[f];
    const TRateFactor factor{static_cast<std::uint32_t>(f), key.Basis, key.PeriodBits};
    switch (key.Kind) {
      case fkOne:
        // This factor does not depend on the rate, so it is written here and SetRate leaves it
        // alone.
        FFactors[f] = 1;
        break;
      case fkPresentValue:
        FPresentValueFactors.push_back(factor);
        break;
      case fkYearsPurchase:
        FYearsPurchaseFactors.push_back(factor);
        // Each basis is listed once, since SetRate builds one years' purchase calculator per
        // listed basis and shares it among that basis's factors.
        if (std::find(FYearsPurchaseBases.begin(), FYearsPurchaseBases.end(), key.Basis) ==
            FYearsPurchaseBases.end())
          FYearsPurchaseBases.push_back(key.Basis);
        break;
      case fkDualRate:
        FDualRateFactors.push_back(factor);
        break;
    }
  }
  FSized = true;
}

// Indexes stay valid until Clear, because bases are appended and never removed, even when Add
// takes a refused tree back.
std::uint32_t TORUExitValueTerms::BasisIndex(TValuationPeriod iBasis) {
  for (size_t i = 0; i < FBases.size(); ++i)
    if (FBases[i] == iBasis) return static_cast<std::uint32_t>(i);
  FBases.push_back(iBasis);
  return static_cast<std::uint32_t>(FBases.size() - 1);
}

namespace {
// The first slot to try of a key among iSlots, a power of two: the top bits
// of a product, which every bit of the key moves.
size_t SlotOf(std::uint64_t iPeriodBits, std::uint32_t iBasis, unsigned char iKind, size_t iSlots) {
  const std::uint64_t mixed =
      (iPeriodBits ^ (std::uint64_t{iBasis} << 59) ^ (std::uint64_t{iKind} << 56)) * 0x9E3779B97F4A7C15ULL;
  // With 16 slots the shift is 64 - 4 = 60, which leaves a slot from 0 to 15. One slot would mean
  // a shift by 64, which is undefined, so the table must have at least two.
  return static_cast<size_t>(mixed >> (64 - std::countr_zero(iSlots)));
}
}  // namespace

void TORUExitValueTerms::IndexFactors(size_t iSlots) {
  // A slot holds a factor's index plus 1, so that 0 can mark an empty slot.
  FFactorSlots.assign(iSlots, 0);
  const size_t mask = iSlots - 1;
  for (size_t f = 0; f < FFactorKeys.size(); ++f) {
    const TFactorKey& key = FFactorKeys[f];
    // A dual-rate key holds a fund's index in place of periods and is never looked up, so it needs
    // no slot.
    if (key.Kind == fkDualRate) continue;
    size_t at = SlotOf(key.PeriodBits, key.Basis, key.Kind, iSlots);
    while (FFactorSlots[at] != 0) at = (at + 1) & mask;
    FFactorSlots[at] = static_cast<std::uint32_t>(f + 1);
  }
}

// Returns the index of the factor with this key, adding it if it is new. Periods are compared by
// their bits, so two counts that differ in the last bit get separate factors.
std::uint32_t TORUExitValueTerms::FactorOf(TFactorKind iKind, std::uint32_t iBasis, double iPeriods) {
  // Keeps the table at most half full, so the probe below must reach an empty slot and end. With 7
  // keys, 2 * 8 = 16 still fits 16 slots; with 8 keys, 18 does not, and the table grows to
  // bit_ceil(36) = 64.
  if (2 * (FFactorKeys.size() + 1) > FFactorSlots.size())
    IndexFactors(std::max<size_t>(16, std::bit_ceil(4 * (FFactorKeys.size() + 1))));
  const TFactorKey key{std::bit_cast<std::uint64_t>(iPeriods), iBasis, iKind};
  const size_t mask = FFactorSlots.size() - 1;
  for (size_t at = SlotOf(key.PeriodBits, iBasis, iKind, FFactorSlots.size());; at = (at + 1) & mask) {
    std::uint32_t& slot = FFactorSlots[at];
    if (slot == 0) {
      FFactorKeys.push_back(key);
      // The size after the push is the new key's index plus 1, the form a slot stores.
      slot = static_cast<std::uint32_t>(FFactorKeys.size());
      return slot - 1;
    }
    if (FFactorKeys[slot - 1] == key) return slot - 1;
  }
}

// Appends one entry to each of FAmounts, FPresentValues and FYearsPurchase, which must stay the
// same length because a term is read at one index in all three. iPeriods is not used for a single
// payment without a sinking fund.
void TORUExitValueTerms::AddLevelIncome(TValuationPeriod iBasis, double iAmount, double iPeriods,
                                        double iPeriodsToStart, bool iSingle,
                                        const std::optional<TORUSinkingFund>& iSinkingFund) {
  const std::uint32_t basis = BasisIndex(iBasis);
  FAmounts.push_back(iAmount);
  FPresentValues.push_back(FactorOf(fkPresentValue, basis, iPeriodsToStart));
  if (iSinkingFund) {
    // Each its own factor: a fund's rates are not part of a key.
    FYearsPurchase.push_back(static_cast<std::uint32_t>(FFactorKeys.size()));
    FFactorKeys.push_back(TFactorKey{FFunds.size(), basis, fkDualRate});
    FFunds.push_back(TFund{iPeriods, *iSinkingFund});
  } else {
    // A single payment's value is its present value times its amount: its
    // amount times 1 times the present value is the same double.
    FYearsPurchase.push_back(iSingle ? FactorOf(fkOne, 0, 0) : FactorOf(fkYearsPurchase, basis, iPeriods));
  }
}

// Adds a cost's payments as one part, which may hold no terms. When it returns false the terms
// added so far remain, and Add must take them back.
bool TORUExitValueTerms::AddCostPayments(const TORUTraditionalValueForCost& iCost) {
  const TORUTraditionalCostPaymentList& payments = iCost.Payments();
  const size_t first = FAmounts.size();
  for (int i = 0; i < payments.Count(); ++i) {
    const TORUTraditionalCostPaymentBase& payment = *payments.Payment(i);
    // The exact type is tested, so a class derived from a known payment is refused instead of
    // being valued by its base's formula.
    if (typeid(payment) == typeid(TORUTraditionalCostPaymentContinuous)) {
      const auto& continuous = static_cast<const TORUTraditionalCostPaymentContinuous&>(payment);
      AddLevelIncome(continuous.CashflowPeriods, continuous.CostPerPeriod(),
                     continuous.PeriodsTillGroundRentEnd, continuous.PeriodsTillStart(), false, std::nullopt);
    } else if (typeid(payment) == typeid(TORUTraditionalCostPaymentFinite)) {
      const auto& finite = static_cast<const TORUTraditionalCostPaymentFinite&>(payment);
      AddLevelIncome(finite.CashflowPeriods, finite.CostPerPeriod, 0, finite.PeriodsTillStart(), true,
                     std::nullopt);
    } else {
      return false;
    }
  }
  FParts.push_back(TPart{static_cast<std::uint32_t>(FAmounts.size() - first), true});
  return true;
}

std::optional<size_t> TORUExitValueTerms::Add(const TORUTraditionalValueBase& iTree) {
  // The sizes before the tree was added, to which a refused tree is cut back.
  const size_t terms = FAmounts.size(), parts = FParts.size(), funds = FFunds.size(),
               factors = FFactorKeys.size();
  TTree tree;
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
        // A cost left out here gets no part at all, so it cannot affect the tree's total.
        if (tenancy.IgnoreCapEx() && cost.IsCapEx()) continue;
        taken = AddCostPayments(cost);
      }
      // The costs' parts come before the slices', and SetRate adds the parts in this order;
      // another order could change the rounding of the total.
      for (int i = 0; taken && i < tenancy.NumberOfSlices(); ++i) {
        const TORUValuationSlice::TLevelIncome income = tenancy.GetSlice(i)->LevelIncome();
        AddLevelIncome(income.Basis, income.AmountPerPeriod, income.Periods, income.PeriodsToStart, false,
                       income.SinkingFund);
        FParts.push_back(TPart{1, false});
      }
    }
  } catch (...) {
    taken = false;  // a slice whose periods cannot be counted: the tree is valued in full
  }
  if (!taken) {
    // The slots still point at the keys just dropped, so the table is rebuilt at its present size.
    if (FFactorKeys.size() != factors) {
      FFactorKeys.resize(factors);
      IndexFactors(FFactorSlots.size());
    }
    FAmounts.resize(terms);
    FYearsPurchase.resize(terms);
    FPresentValues.resize(terms);
    FParts.resize(parts);
    FFunds.resize(funds);
    // The refused tree may have left new bases behind, and FPeriodicRates must be resized to them
    // before SetRate writes to it.
    FSized = false;
    return std::nullopt;
  }
  tree.Parts = static_cast<std::uint32_t>(FParts.size() - parts);
  tree.FirstPart = static_cast<std::uint32_t>(parts);
  tree.FirstTerm = static_cast<std::uint32_t>(terms);
  FTrees.push_back(tree);
  FSized = false;
  return FTrees.size() - 1;
}

// Copies a tree already flattened in iFrom. Basis, factor and fund indexes mean something only
// within their own object, so each is looked up or added afresh here; the amounts, part counts and
// root kind carry over unchanged.
size_t TORUExitValueTerms::AddTree(const TORUExitValueTerms& iFrom, size_t iTree) {
  const TTree from = iFrom.FTrees[iTree];
  TTree tree = from;
  tree.FirstPart = static_cast<std::uint32_t>(FParts.size());
  tree.FirstTerm = static_cast<std::uint32_t>(FAmounts.size());
  size_t term = from.FirstTerm;
  for (size_t p = from.FirstPart; p < from.FirstPart + from.Parts; ++p) {
    const TPart part = iFrom.FParts[p];
    for (std::uint32_t k = 0; k < part.Count; ++k, ++term) {
      // As AddLevelIncome adds the term: its present value's key holds its basis.
      const TFactorKey presentValue = iFrom.FFactorKeys[iFrom.FPresentValues[term]];
      const TFactorKey yearsPurchase = iFrom.FFactorKeys[iFrom.FYearsPurchase[term]];
      const std::uint32_t basis = BasisIndex(iFrom.FBases[presentValue.Basis]);
      FAmounts.push_back(iFrom.FAmounts[term]);
      FPresentValues.push_back(
          FactorOf(fkPresentValue, basis, std::bit_cast<double>(presentValue.PeriodBits)));
      if (yearsPurchase.Kind == fkDualRate) {
        FYearsPurchase.push_back(static_cast<std::uint32_t>(FFactorKeys.size()));
        FFactorKeys.push_back(TFactorKey{FFunds.size(), basis, fkDualRate});
        // The key's PeriodBits is the fund's index in iFrom; the new key above holds the index the
        // fund gets here.
        FFunds.push_back(iFrom.FFunds[yearsPurchase.PeriodBits]);
      } else {
        FYearsPurchase.push_back(
            yearsPurchase.Kind == fkOne
                ? FactorOf(fkOne, 0, 0)
                : FactorOf(fkYearsPurchase, basis, std::bit_cast<double>(yearsPurchase.PeriodBits)));
      }
    }
    FParts.push_back(part);
  }
  FTrees.push_back(tree);
  FSized = false;
  return FTrees.size() - 1;
}

// Works in three steps, each reading the one before: the periodic rate of each basis, the factors,
// then the trees' totals. A failure becomes NaN and spoils just the trees whose terms use it.
void TORUExitValueTerms::SetRate(double iRate) {
  if (!FSized) SizeForTerms();
  for (size_t b = 0; b < FBases.size(); ++b) {
    try {
      FPeriodicRates[b] = PeriodicRateFromAnnual(FBases[b], iRate);
    } catch (...) {
      FPeriodicRates[b] = kNaN;
    }
  }
  // No factor is NaN when worked out: NaN marks one that raised.
  const double* rates = FPeriodicRates.data();
  double* values = FFactors.data();
  for (const TRateFactor& factor : FPresentValueFactors) {
    const double i = rates[factor.Basis];
    values[factor.Factor] =
        std::isnan(i) ? kNaN : PresentValueOfOne(i, std::bit_cast<double>(factor.PeriodBits));
  }
  for (std::uint32_t b : FYearsPurchaseBases)
    if (!std::isnan(rates[b])) FYearsPurchaseAtRates[b].emplace(rates[b]);
  for (const TRateFactor& factor : FYearsPurchaseFactors) {
    double& value = values[factor.Factor];
    // Set first, so that a missing rate or an exception below leaves NaN and not the factor of an
    // earlier rate.
    value = kNaN;
    if (std::isnan(rates[factor.Basis])) continue;
    try {
      value = (*FYearsPurchaseAtRates[factor.Basis])(std::bit_cast<double>(factor.PeriodBits));
    } catch (...) {
    }
  }
  for (const TRateFactor& factor : FDualRateFactors) {
    const double i = rates[factor.Basis];
    // PeriodBits is an index into FFunds here, not the bits of a period count. The fund's own rate
    // and tax rate stay fixed while the basis rate changes.
    const TFund& fund = FFunds[factor.PeriodBits];
    values[factor.Factor] =
        std::isnan(i) ? kNaN : YearsPurchaseDualRate(i, fund.Fund.Rate, fund.Fund.TaxRate, fund.Periods);
  }
  // Each tree's total as GetTotalValue adds it; a NaN anywhere stays NaN to
  // the total, and a slice's value that is not finite is taken as NaN.
  const double* factors = FFactors.data();
  const double* amounts = FAmounts.data();
  const std::uint32_t* yearsPurchase = FYearsPurchase.data();
  const std::uint32_t* presentValues = FPresentValues.data();
  const TPart* part = FParts.data();
  // The term and part positions run on from tree to tree without a reset. This relies on trees,
  // parts and terms being appended in the same order with no gaps.
  size_t term = 0;
  for (size_t t = 0; t < FTrees.size(); ++t) {
    const TTree tree = FTrees[t];
    double total = 0;
    for (const TPart* end = part + tree.Parts; part != end; ++part) {
      if (!part->Cost) {
        const double value =
            LevelIncomeValue(amounts[term], factors[yearsPurchase[term]], factors[presentValues[term]]);
        ++term;
        total += std::isfinite(value) ? value : kNaN;
        continue;
      }
      // Payments are summed by themselves and taken off as one figure. A tenancy with payments of
      // 30 and 20 and slices worth 500 and 200 totals 0 - 50 + 500 + 200 = 650.
      double payments = 0;
      for (const size_t last = term + part->Count; term != last; ++term)
        payments +=
            LevelIncomeValue(amounts[term], factors[yearsPurchase[term]], factors[presentValues[term]]);
      // A cost's tree is that one part: its total is the payments taken off nothing.
      total = tree.CostRoot ? -payments : total + -payments;
    }
    FTotals[t] = total;
  }
}

// Reads the total of the latest SetRate, which must have run since the tree was added. Empty means
// that a rate, factor or slice value behind the total could not be worked out.
std::optional<double> TORUExitValueTerms::Value(size_t iTree) const {
  const double total = FTotals[iTree];
  if (std::isnan(total)) return std::nullopt;
  return total;
}
