#pragma once
// TORUExitValueTerms: the traditional valuations of a yield solve's exit
// values gathered once into level-income terms, so that a trial works out
// the periodic rate once per basis and the years' purchase and present value
// once per basis and number of periods, not once per slice or payment. A
// tree's value at a rate is the one its GetTotalValue gives at that rate:
// the same figures, multiplied and added in the same order.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/maths/ORUCashflowMaths.h"
#include "model/tree/ORUValuationsLib.h"

class TORUTraditionalValueBase;
class TORUTraditionalValueForCost;

class TORUExitValueTerms {
 public:
  void Clear();
  // Adds a tree of a tenancy (its cost children and slices) or of a cost and
  // gives its number; nullopt, with nothing added, for a tree of another shape.
  std::optional<size_t> Add(const TORUTraditionalValueBase& iTree);
  // Adds tree iTree of iFrom, as Add adds the tree iFrom's Add took, and
  // gives its number.
  size_t AddTree(const TORUExitValueTerms& iFrom, size_t iTree);
  // Works out every tree's total at the annual rate iRate.
  void SetRate(double iRate);
  // Tree iTree's total at the rate set; nullopt where its GetTotalValue
  // would raise or stop short at a slice it cannot value.
  std::optional<double> Value(size_t iTree) const;

 private:
  // A factor a term's amount is taken times: over a number of periods of a
  // basis, or a slice's years' purchase at a dual rate, or 1.
  enum TFactorKind : unsigned char { fkOne, fkYearsPurchase, fkPresentValue, fkDualRate };
  struct TFactorKey {
    std::uint64_t PeriodBits = 0;  // for fkDualRate, the fund's number
    std::uint32_t Basis = 0;
    TFactorKind Kind = fkOne;
    bool operator==(const TFactorKey&) const = default;
  };
  struct TFund {
    double Periods = 0;
    TORUSinkingFund Fund;
  };
  // A slice added to its tree's total, or a cost's payments added up and
  // taken off; its terms follow those of the part before.
  struct TPart {
    std::uint32_t Count = 0;
    bool Cost = false;
  };
  // Its parts follow those of the tree before. A cost's tree is its one part.
  struct TTree {
    std::uint32_t Parts = 0;
    bool CostRoot = false;
    std::uint32_t FirstPart = 0;  // in FParts
    std::uint32_t FirstTerm = 0;  // in FAmounts
  };

  bool AddCostPayments(const TORUTraditionalValueForCost& iCost);
  void AddLevelIncome(TValuationPeriod iBasis, double iAmount, double iPeriods, double iPeriodsToStart,
                      bool iSingle, const std::optional<TORUSinkingFund>& iSinkingFund);
  std::uint32_t BasisIndex(TValuationPeriod iBasis);
  // Where the factor is, added when new.
  std::uint32_t FactorOf(TFactorKind iKind, std::uint32_t iBasis, double iPeriods);
  // FFactorSlots made anew, iSlots of them, for the factors there are.
  void IndexFactors(size_t iSlots);
  // The lists a rate fills sized to the terms, and its factors listed by kind.
  void SizeForTerms();

  // The terms, one entry in each list, in the order their trees' totals add
  // them: a term's value is its amount times its years' purchase, times its
  // present value, each factor's place in FFactors.
  std::vector<double> FAmounts;
  std::vector<std::uint32_t> FYearsPurchase;
  std::vector<std::uint32_t> FPresentValues;
  std::vector<TPart> FParts;
  std::vector<TTree> FTrees;
  std::vector<double> FTotals;  // at the rate set; NaN where the tree is to be valued in full
  std::vector<TFund> FFunds;
  std::vector<TValuationPeriod> FBases;
  std::vector<double> FPeriodicRates;  // NaN where working it out raised
  // Per basis, its rate's years' purchase at the rate set, for the bases in
  // FYearsPurchaseBases whose periodic rate is a number.
  std::vector<std::optional<TYearsPurchaseAtRate>> FYearsPurchaseAtRates;
  std::vector<std::uint32_t> FYearsPurchaseBases;  // those with a years' purchase factor
  // A factor a rate works out: its place in FFactors, its basis, and its
  // periods (for fkDualRate, its fund's number).
  struct TRateFactor {
    std::uint32_t Factor = 0;
    std::uint32_t Basis = 0;
    std::uint64_t PeriodBits = 0;
  };
  // The factors a rate works out, by kind; those of fkOne are 1 once sized.
  std::vector<TRateFactor> FPresentValueFactors, FYearsPurchaseFactors, FDualRateFactors;
  bool FSized = true;  // the lists a rate fills are sized to the terms
  std::vector<TFactorKey> FFactorKeys;
  std::vector<double> FFactors;  // at the rate set; NaN where working it out raised
  // Open addressing over the factors but those at a dual rate: a slot holds
  // a factor's place in FFactorKeys plus 1, 0 when empty; a power of two of
  // slots, at most half full.
  std::vector<std::uint32_t> FFactorSlots;
};
