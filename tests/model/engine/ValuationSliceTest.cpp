#include <gtest/gtest.h>

#include <cmath>

#include "model/engine/ORUValuationSlice.h"
#include "platform/SysUtils.h"

namespace {

TEST(ValuationSlice, APerpetuityOnEachBasis) {
  struct Case {
    const char* name;  // the worked examples of the slice
    TValuationPeriod basis;
    TValuationAdvanceOrArrears timing;
    double expected;
  } cases[] = {
      {"yearly in arrears", vpYEARLY, valInArrears, 142857},
      {"yearly in advance", vpYEARLY, valInAdvance, 152857},
      {"quarterly in arrears", vpQUARTERLY, valInArrears, 146554},
  };
  for (const Case& c : cases) {
    TORUValuationSlice slice;
    slice.Amount = 10000;
    slice.ValuationDate = slice.StartDate = EncodeDate(2024, 1, 1);
    slice.EndDate = 407966;
    slice.SetCashflowPeriods(c.basis);
    slice.ValuationInAdvanceOrArrears = c.timing;
    slice.SetInterestRate(0.07);
    EXPECT_EQ(std::nearbyint(slice.GetValue()), c.expected) << c.name << ": found " << slice.GetValue();
    EXPECT_NEAR(slice.GetAnnualisedRate(), 0.07, 1e-12) << c.name;
    EXPECT_NEAR(slice.GetValue(), 10000 / PeriodsPerYear(c.basis) * slice.YP() * slice.PV(), 1e-6) << c.name;
  }
}

TEST(ValuationSlice, AnEndBeforeTheStartIsWorthNothing) {
  TORUValuationSlice slice;
  slice.Amount = 10000;
  slice.ValuationDate = slice.StartDate = EncodeDate(2024, 1, 1);
  slice.EndDate = EncodeDate(2023, 1, 1);
  slice.SetInterestRate(0.07);
  EXPECT_EQ(slice.GetValue(), 0);
}

}  // namespace
