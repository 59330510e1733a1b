// Currency: half-to-even conversions, exact arithmetic, decimal text.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/Currency.h"
#include "platform/Exceptions.h"

namespace {

TEST(Currency, FromDoubleRoundsHalfToEven) {
  const struct {
    double v;
    int64_t raw;
  } cases[] = {
      // exact binary halves of the fourth decimal go to the even neighbour
      {0.03125, 312},  // 312.5 ten-thousandths
      {0.09375, 938},  // 937.5
      {-0.03125, -312},
      {-0.09375, -938},
      // otherwise the nearest: the double nearest 0.00025 lies just above it
      {0.00025, 3},
      {0.00015, 1},
      {1234567.89, 12345678900},
      {-0.00004999, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.v).Raw(), c.raw) << c.v;
  EXPECT_EQ(Currency(0.5).Raw(), 5000);
  EXPECT_THROW(Currency::FromDouble(NAN), EOverflow);
  EXPECT_THROW(Currency::FromDouble(1e16), EOverflow);
  EXPECT_THROW(Currency::FromInt(INT64_MAX / 1000), EOverflow);
}

// Every double converts as its extended product with 10000 rounded half to
// even: amounts of whole ten-thousandths, ones near a half, and any others.
TEST(Currency, FromDoubleRoundsTheExtendedProduct) {
  const auto extended = [](double v) { return std::llrintl(static_cast<long double>(v) * 10000.0L); };
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<int64_t> raws(-(int64_t{1} << 46), int64_t{1} << 46);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 200000; ++i) {
    const int64_t raw = raws(random) >> (i % 40);
    const double cases[] = {
        static_cast<double>(raw) / 10000.0,                               // whole ten-thousandths
        (static_cast<double>(raw) + 0.5) / 10000.0,                       // a half, as near as it falls
        std::nextafter((static_cast<double>(raw) + 0.5) / 10000.0, 0.0),  // either side of it
        std::nextafter((static_cast<double>(raw) + 0.5) / 10000.0, 1e300),
        (static_cast<double>(raw) + 0.25) / 10000.0,  // a quarter
        std::nextafter((static_cast<double>(raw) + 0.25) / 10000.0, 1e300),
        std::ldexp(unit(random), static_cast<int>(i % 70) - 30),  // anything from 2^-30 to 2^39
    };
    for (double v : cases) ASSERT_EQ(Currency::FromDouble(v).Raw(), extended(v)) << std::hexfloat << v;
  }
  for (double v : {0.0, -0.0, 1e-300, -5e-324, 0x1p45 / 10000.0, -0x1p45 / 10000.0, 0x1p40, -0x1p45})
    EXPECT_EQ(Currency::FromDouble(v).Raw(), extended(v)) << std::hexfloat << v;
}

TEST(Currency, ExactArithmetic) {
  const Currency a = Currency::FromRaw(1);  // 0.0001
  Currency sum;
  for (int i = 0; i < 10000; ++i) sum += a;
  EXPECT_EQ(sum, Currency::FromInt(1));
  EXPECT_EQ(Currency::FromRaw(3) - Currency::FromRaw(5), Currency::FromRaw(-2));
  EXPECT_EQ(-Currency::FromInt(2), Currency::FromInt(-2));
  // products and quotients round half to even at the fourth decimal
  EXPECT_EQ((Currency::FromRaw(5) * Currency::FromRaw(5000)).Raw(), 2);   // 0.0005 * 0.5 = 0.00025
  EXPECT_EQ((Currency::FromRaw(15) * Currency::FromRaw(5000)).Raw(), 8);  // 0.00075 -> 0.0008
  EXPECT_EQ((Currency::FromInt(1) / Currency::FromInt(3)).Raw(), 3333);
  EXPECT_EQ((Currency::FromInt(2) / Currency::FromInt(3)).Raw(), 6667);
  EXPECT_EQ((Currency::FromRaw(1) / Currency::FromInt(2)).Raw(), 0);  // 0.00005 -> 0
  EXPECT_EQ((Currency::FromRaw(3) / Currency::FromInt(2)).Raw(), 2);  // 0.00015 -> 0.0002
  EXPECT_EQ((Currency::FromInt(10) * 0.125).Raw(), 12500);
  EXPECT_EQ((Currency::FromRaw(5) * 0.5).Raw(), 2);
  EXPECT_EQ((Currency::FromInt(7) * 3).Raw(), 210000);
  EXPECT_THROW(Currency::FromInt(1) / Currency(), EZeroDivide);
  EXPECT_THROW(Currency::MaxValue() + Currency::FromRaw(1), EOverflow);
  EXPECT_LT(Currency::FromRaw(-1), Currency());
}

TEST(Currency, DecimalText) {
  EXPECT_EQ(CurrToStr(Currency::FromRaw(125000)), "12.5");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-5)), "-0.0005");
  EXPECT_EQ(CurrToStr(Currency::FromInt(100)), "100");
  EXPECT_EQ(CurrToStr(Currency::MinValue()), "-922337203685477.5808");
  const struct {
    const char* text;
    int64_t raw;
  } cases[] = {
      {"12.5", 125000},    {" -1234.5678 ", -12345678},         {"0.00005", 0},  // half to even
      {"0.00015", 2},      {"0.000050000000000000000001", 1},                    // just above the half
      {"1.5E3", 15000000}, {"922337203685477.5807", INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToCurr(c.text).Raw(), c.raw) << c.text;
  for (const char* bad : {"", "1,5", "abc", "922337203685477.5808", "1e"}) {
    Currency c;
    EXPECT_FALSE(TryStrToCurr(bad, c)) << bad;
  }
  EXPECT_EQ(StrToCurr("1,5", ',').Raw(), 15000);
  try {
    StrToCurr("x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
  }
}

}  // namespace
