#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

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

// A unit's exit tree: two cost children, a term on three bases and timings
// (one at a dual rate with a sinking fund) and a reversion to perpetuity.
std::unique_ptr<TORUTraditionalValueForTenancy> Tenancy() {
  auto tenancy = std::make_unique<TORUTraditionalValueForTenancy>();
  tenancy->AddChild(Cost());
  tenancy->AddChild(Cost());
  tenancy->AddSlice(Slice(40123.45, 2024, 2027, vpQUARTERLY, valInAdvance));
  tenancy->AddSlice(Slice(45678.91, 2027, 2031, vpMONTHLY, valInArrears));
  tenancy->AddSlice(Slice(47000.03, 2031, 2035, vpYEARLY, valInAdvance, true));
  tenancy->AddSlice(Slice(50505.05, 2035, 0, vpQUARTERLY, valInAdvance));
  return tenancy;
}

struct TRateCase {
  const char* Name;
  double Rate;
  bool Ordinary;  // the terms give a value, not a call for the tree's own
};

class ExitValueTerms : public ::testing::TestWithParam<TRateCase> {};

// Each tree's value from the terms is its own GetTotalValue to the bit; where
// the terms give none, the caller values the tree in full.
TEST_P(ExitValueTerms, EqualTheTreesOwnValueToTheBit) {
  const TRateCase& c = GetParam();
  std::unique_ptr<TORUTraditionalValueBase> trees[] = {Tenancy(), Cost(), Tenancy()};
  trees[2]->AddChild(std::make_unique<TORUTraditionalValueForEstate>());  // a shape the terms do not take
  TORUExitValueTerms terms;
  std::optional<size_t> numbers[3];
  for (int pass = 0; pass < 2; ++pass) {  // a second gathering starts afresh
    terms.Clear();
    for (size_t k = 0; k < 3; ++k) numbers[k] = terms.Add(*trees[k]);
  }
  ASSERT_TRUE(numbers[0] && numbers[1]);
  EXPECT_FALSE(numbers[2]);
  terms.SetRate(0.25);  // a rate set before leaves nothing behind
  terms.SetRate(c.Rate);
  for (size_t k = 0; k < 2; ++k) {
    trees[k]->SetRate(c.Rate);
    std::optional<double> own;
    try {
      own = trees[k]->GetTotalValue();
    } catch (const std::exception&) {
    }
    const std::optional<double> value = terms.Value(*numbers[k]);
    EXPECT_EQ(value.has_value(), c.Ordinary) << c.Name << ", tree " << k;
    if (value) {
      ASSERT_TRUE(own) << c.Name << ", tree " << k << ": the tree raises, the terms give " << *value;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*own))
          << c.Name << ", tree " << k << ": terms " << *value << ", tree " << *own;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ExitValueTerms,
    ::testing::Values(TRateCase{"SevenPerCent", 0.07, true}, TRateCase{"MinusTwoPerCent", -0.02, true},
                      TRateCase{"Zero", 0, true}, TRateCase{"WrittenInPerCent", 7.5, true},
                      TRateCase{"BelowMinusOne", -1.5, false}, TRateCase{"NotANumber", std::nan(""), false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
