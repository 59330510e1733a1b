#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/engine/ORUExitValueTerms.h"
#include "model/engine/ORUTraditionalCostPayments.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/engine/ORUValuationSlice.h"

namespace {

std::unique_ptr<TORUValuationSlice> Slice(double iAmount, int iStartYear, int iEndYear,
                                          TValuationPeriod iBasis, TValuationAdvanceOrArrears iTiming,
                                          bool iSinkingFund = false) {
  auto slice = std::make_unique<TORUValuationSlice>();
  slice->Amount = iAmount;
  slice->ValuationDate = EncodeDate(2024, 1, 1);
  slice->StartDate = EncodeDate(iStartYear, 4, 1);
  slice->EndDate = iEndYear ? EncodeDate(iEndYear, 3, 31) : 407966;
  slice->SetCashflowPeriods(iBasis);
  slice->ValuationInAdvanceOrArrears = iTiming;
  slice->UseSinkingFund = iSinkingFund;
  slice->SinkingFund = 0.03;
  slice->TaxRate = 0.4;
  return slice;
}

// A cost node paying 1,234.57 a year quarterly in advance from 2030 for 30
// periods, then 5,000.01 once in 2040 (yearly in arrears).
std::unique_ptr<TORUTraditionalValueForCost> Cost() {
  auto cost = std::make_unique<TORUTraditionalValueForCost>();
  TORUTraditionalCostPaymentContinuous* continuous = cost->Payments().AddContinuousPaymentObject();
  continuous->CostPerYear = 1234.57;
  continuous->CashflowPeriods = vpQUARTERLY;
  continuous->InAdvanceOrArrears = valInAdvance;
  continuous->SetPeriodsTillStart(24);
  continuous->PeriodsTillGroundRentEnd = 30;
  TORUTraditionalCostPaymentFinite* once = cost->Payments().AddFinitePaymentObject();
  once->CostPerPeriod = 5000.01;
  once->CashflowPeriods = vpYEARLY;
  once->SetPeriodsTillStart(16.25);
  return cost;
}

// A ground rent of 812.5 a year paid monthly in arrears to the head lease's
// end 117 months on.
std::unique_ptr<TORUTraditionalValueForCost> GroundRent() {
  auto cost = std::make_unique<TORUTraditionalValueForCost>();
  TORUTraditionalCostPaymentContinuous* rent = cost->Payments().AddContinuousPaymentObject();
  rent->CostPerYear = 812.5;
  rent->CashflowPeriods = vpMONTHLY;
  rent->SetPeriodsTillStart(0);
  rent->PeriodsTillGroundRentEnd = 117;
  return cost;
}

using TTree = std::unique_ptr<TORUTraditionalValueBase>;

TTree Tenancy(std::vector<std::unique_ptr<TORUTraditionalValueBase>> iChildren,
              std::vector<std::unique_ptr<TORUValuationSlice>> iSlices) {
  auto tenancy = std::make_unique<TORUTraditionalValueForTenancy>();
  for (auto& child : iChildren) tenancy->AddChild(std::move(child));
  for (auto& slice : iSlices) tenancy->AddSlice(std::move(slice));
  return tenancy;
}

template <class... T>
std::vector<std::unique_ptr<TORUTraditionalValueBase>> Children(T... iChild) {
  std::vector<std::unique_ptr<TORUTraditionalValueBase>> children;
  (children.push_back(iChild()), ...);
  return children;
}

template <class... T>
std::vector<std::unique_ptr<TORUValuationSlice>> Slices(T&&... iSlice) {
  std::vector<std::unique_ptr<TORUValuationSlice>> slices;
  (slices.push_back(std::move(iSlice)), ...);
  return slices;
}

// Where the terms give a tree's total: the caller values the tree in full
// at the other rates, and a tree the terms do not take at every rate.
enum TTermsGive { tgAtOrdinaryRates, tgAtAnyRate, tgNotTaken };

// The exit trees a solve gathers, each named.
struct TTreeCase {
  const char* Name;
  TTree (*Make)();
  TTermsGive Give = tgAtOrdinaryRates;
};

const TTreeCase kTrees[] = {
    {"TermOnThreeBasesWithSinkingFundAndTwoCosts",
     [] {
       return Tenancy(Children(Cost, Cost), Slices(Slice(40123.45, 2024, 2027, vpQUARTERLY, valInAdvance),
                                                   Slice(45678.91, 2027, 2031, vpMONTHLY, valInArrears),
                                                   Slice(47000.03, 2031, 2035, vpYEARLY, valInAdvance, true),
                                                   Slice(50505.05, 2035, 0, vpQUARTERLY, valInAdvance)));
     }},
    {"Cost", [] { return TTree(Cost()); }},
    // Its cost's factors are gathered before its estate child turns it down.
    {"EstateChildAfterGroundRent",
     [] {
       TTree tree = Tenancy(Children(GroundRent), Slices(Slice(1000, 2024, 0, vpYEARLY, valInArrears)));
       tree->AddChild(std::make_unique<TORUTraditionalValueForEstate>());
       return tree;
     },
     tgNotTaken},
    {"ReversionToPerpetuity",
     [] { return Tenancy(Children(), Slices(Slice(61250, 2024, 0, vpQUARTERLY, valInAdvance))); }},
    {"TermAndReversion",
     [] {
       return Tenancy(Children(), Slices(Slice(30000, 2024, 2029, vpQUARTERLY, valInAdvance),
                                         Slice(36500, 2029, 0, vpQUARTERLY, valInAdvance)));
     }},
    {"HardcoreAndTopSlice",
     [] {
       return Tenancy(Children(), Slices(Slice(30000, 2024, 0, vpQUARTERLY, valInAdvance),
                                         Slice(6500, 2029, 0, vpQUARTERLY, valInAdvance),
                                         Slice(-1250.75, 2026, 2029, vpQUARTERLY, valInAdvance)));
     }},
    {"VoidBetweenLeases",
     [] {
       return Tenancy(Children(), Slices(Slice(22000, 2024, 2026, vpMONTHLY, valInArrears),
                                         Slice(0, 2026, 2027, vpMONTHLY, valInArrears),
                                         Slice(24000, 2027, 0, vpMONTHLY, valInArrears)));
     }},
    {"GroundRentAndReversion",
     [] { return Tenancy(Children(GroundRent), Slices(Slice(18000, 2024, 0, vpMONTHLY, valInArrears))); }},
    // Nothing to value: a cost's total is -0, a tenancy's +0.
    {"CostWithoutPayments", [] { return TTree(std::make_unique<TORUTraditionalValueForCost>()); },
     tgAtAnyRate},
    {"ZeroRentAndCostWithoutPayments",
     [] {
       return Tenancy(Children([] { return std::make_unique<TORUTraditionalValueForCost>(); }),
                      Slices(Slice(0, 2024, 0, vpQUARTERLY, valInAdvance)));
     }},
};

struct TRateCase {
  const char* Name;
  double Rate;
  bool Ordinary;  // the terms give a value, not a call for the tree's own
};

class ExitValueTerms : public ::testing::TestWithParam<TRateCase> {};

// Each tree's value from the terms, all gathered together, is its own
// GetTotalValue to the bit; where the terms give none, the caller values the
// tree in full.
TEST_P(ExitValueTerms, EqualTheTreesOwnValueToTheBit) {
  const TRateCase& c = GetParam();
  std::vector<TTree> trees;
  for (const TTreeCase& tree : kTrees) trees.push_back(tree.Make());
  TORUExitValueTerms terms;
  std::vector<std::optional<size_t>> numbers(trees.size());
  // A second gathering starts afresh; a rate set before, or amid the
  // gathering, leaves nothing behind.
  for (int pass = 0; pass < 2; ++pass) {
    terms.Clear();
    for (size_t k = 0; k < trees.size(); ++k) {
      numbers[k] = terms.Add(*trees[k]);
      if (pass == 1 && k % 2 == 0) terms.SetRate(0.25);
    }
    terms.SetRate(0.25);
  }
  terms.SetRate(c.Rate);
  for (size_t k = 0; k < trees.size(); ++k) {
    const char* name = kTrees[k].Name;
    const TTermsGive give = kTrees[k].Give;
    ASSERT_EQ(numbers[k].has_value(), give != tgNotTaken) << name;
    if (!numbers[k]) continue;
    trees[k]->SetRate(c.Rate);
    std::optional<double> own;
    try {
      own = trees[k]->GetTotalValue();
    } catch (const std::exception&) {
    }
    const std::optional<double> value = terms.Value(*numbers[k]);
    EXPECT_EQ(value.has_value(), give == tgAtAnyRate || c.Ordinary) << c.Name << ", " << name;
    if (value) {
      ASSERT_TRUE(own) << c.Name << ", " << name << ": the tree raises, the terms give " << *value;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*own))
          << c.Name << ", " << name << ": terms " << *value << ", tree " << *own;
    }
  }
}

// A slice whose value passes the double range ends its tree's sum short: the
// terms give no total, and the caller values the tree in full.
TEST(ExitValueTermsBeyondRange, LeaveTheTreeToItsOwnTotal) {
  TTree tree = Tenancy(Children(Cost), Slices(Slice(5000, 2024, 2026, vpQUARTERLY, valInAdvance),
                                              Slice(1e308, 2026, 0, vpQUARTERLY, valInAdvance)));
  TORUExitValueTerms terms;
  const std::optional<size_t> number = terms.Add(*tree);
  ASSERT_TRUE(number);
  terms.SetRate(0.07);
  tree->SetRate(0.07);
  EXPECT_TRUE(std::isfinite(tree->GetTotalValue()));
  EXPECT_FALSE(terms.Value(*number));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ExitValueTerms,
    ::testing::Values(TRateCase{"SevenPerCent", 0.07, true}, TRateCase{"MinusTwoPerCent", -0.02, true},
                      TRateCase{"Zero", 0, true}, TRateCase{"WrittenInPerCent", 7.5, true},
                      TRateCase{"BelowMinusOne", -1.5, false}, TRateCase{"NotANumber", std::nan(""), false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
