#pragma once
// TORUExitValueTerms: the traditional valuations of a yield solve's exit
// values gathered once into level-income terms, so that a trial works out
// the periodic rate once per basis and the years' purchase and present value
// once per basis and number of periods, not once per slice or payment. A
// tree's value at a rate is the one its GetTotalValue gives at that rate:
// the same figures, multiplied and added in the same order.

#include <cstdint>
#include <optional>
#include <unordered_map>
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
  // Works out the factors of every term at the annual rate iRate.
  void SetRate(double iRate);
  // Tree iTree's total at the rate set; nullopt where its GetTotalValue
  // would raise or stop short at a slice it cannot value.
  std::optional<double> Value(size_t iTree) const;

 private:
  enum TTermKind : unsigned char {
    tkSingle,       // one payment: present value times amount
    tkLevel,        // amount times years' purchase times present value
    tkSlice,        // the same, a value that is not finite stopping the tree
    tkSinkingFund,  // a slice at a dual rate; YearsPurchase names its fund
  };
  struct TTerm {
    double Amount = 0;  // a period
    std::uint32_t YearsPurchase = 0;
    std::uint32_t PresentValue = 0;
    TTermKind Kind = tkSingle;
  };
  struct TFund {
    std::uint32_t Basis = 0;
    double Periods = 0;
    TORUSinkingFund Fund;
  };
  // A slice added to the tree's total, or a cost's payments added up and taken off.
  struct TPart {
    std::uint32_t First = 0, Count = 0;
    bool Cost = false;
  };
  struct TTree {
    std::uint32_t First = 0, Count = 0;  // its parts
    bool CostRoot = false;
  };
  // A factor of a basis over a number of periods.
  struct TFactorKey {
    std::uint32_t Basis = 0;
    std::uint64_t PeriodBits = 0;
    bool operator==(const TFactorKey&) const = default;
  };
  struct TFactorKeyHash {
    size_t operator()(const TFactorKey& iKey) const {
      return static_cast<size_t>(
          (iKey.PeriodBits ^ (std::uint64_t{iKey.Basis} << 59)) * 0x9E3779B97F4A7C15ULL >> 16);
    }
  };
  using TFactorIndex = std::unordered_map<TFactorKey, std::uint32_t, TFactorKeyHash>;
  struct TFactors {
    std::vector<TFactorKey> Keys;
    std::vector<double> Values;  // at the rate set; NaN where working it out raised
    TFactorIndex Index;
    // Where the factor of iBasis over iPeriods is, added when new.
    std::uint32_t Of(std::uint32_t iBasis, double iPeriods);
    void Clear();
  };

  bool AddCostPayments(const TORUTraditionalValueForCost& iCost);
  void AddLevelIncome(TValuationPeriod iBasis, double iAmount, double iPeriods, double iPeriodsToStart,
                      TTermKind iKind, const std::optional<TORUSinkingFund>& iSinkingFund);
  std::uint32_t BasisIndex(TValuationPeriod iBasis);
  // The term's value at the rate set: NaN where working it out would raise,
  // and where a slice's value is not finite.
  double TermValue(const TTerm& iTerm) const;

  std::vector<TTerm> FTerms;
  std::vector<TPart> FParts;
  std::vector<TTree> FTrees;
  std::vector<TFund> FFunds;
  std::vector<TValuationPeriod> FBases;
  std::vector<double> FPeriodicRates;  // NaN where working it out raised
  TFactors FYearsPurchase;
  TFactors FPresentValues;
};
