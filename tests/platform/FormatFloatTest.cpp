// Number text: FormatFloat, FormatCurr, FloatToStr(F), StrToFloat, StrToInt.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

struct FloatCase {
  const char* fmt;
  double value;
  const char* expected;
};

TEST(FormatFloat, Patterns) {
  const FloatCase cases[] = {
      // pinned figures
      {"###,###;(###,###); -", -1234.5, "(1,235)"},
      {"###,###;(###,###); -", 0, " -"},
      {"###,###;(###,###); -", 1234567.8, "1,234,568"},
      {"###,###;(###,###); -", -500, "(500)"},
      {"0.000%;(0.000%);-", 5.25, "5.250%"},
      {"#,##0.00;(#,##0.00);-", 0, "-"},
      // a value rounding to zero takes the zero section
      {"#,##0.00;(#,##0.00);-", 0.004, "-"},
      {"#,##0.00;(#,##0.00);-", -0.004, "-"},
      {"###,###;(###,###); -", 0.4, " -"},
      // no zero section: zero and rounded-to-zero values use the first one, unsigned
      {"0.00;(0.00)", 0, "0.00"},
      {"0.00", -0.001, "0.00"},
      // empty negative section: the first one with a minus sign
      {"0.0;;zero", -2.25, "-2.3"},
      // rounding works on the 18-digit decimal form of the double: these
      // lie just below the half (platform results)
      {"0.00", 1.005, "1.00"},
      {"0.00", 2.675, "2.67"},
      {"0.00", 87.285, "87.28"},
      {"0.00%", 5.015, "5.01%"},
      {",0.00", 129809.495, "129,809.49"},
      {"0", 123456789012345678.0, "123456789012345680"},
      // exact binary halves round away from zero
      {"0.00", 0.125, "0.13"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.0", -0.05, "-0.1"},
      // optional and required digits
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"#.##", 0.5, ".5"},
      {".00", 12.345, "12.35"},
      {"'x'.00", -1234.5, "-x1234.50"},
      {"000", 7, "007"},
      {"#,##0.0000", 123.45678901, "123.4568"},
      // more than 18 integer digits: the general form (platform results)
      {"#,##0", 1e20, "1E20"},
      {"0.00", 1e18, "1E18"},
      {"#,##0", 1e17, "100,000,000,000,000,000"},
      {"#,0", 1234567, "1,234,567"},
      {"0.00,", 1234567.5, "1,234,567.50"},  // a comma anywhere groups thousands
      // literals
      {"\"$\"#,##0.00", -1234567.891, "-$1,234,567.89"},
      {"0 'x' 0", 12, "1 x 2"},
      {"0.0\"%\"", 12.34, "12.3%"},
      {"0.0;(0.0);'nil; none'", 0, "nil; none"},
      // a backslash is a plain character, not an escape
      {"0\\;0;neg", -3, "3"},
      {"0\\x", 5, "5\\x"},
      // exponent forms
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E-00", 0.00012345, "1.23E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"00.0E+0", 1234, "12.3E+2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.fmt, c.value), c.expected)
        << "FormatFloat(\"" << c.fmt << "\", " << c.value << ")";
}

TEST(FormatFloat, UsesSeparatorsOfSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, fs), "1.234.567,89");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, TFormatSettings::Invariant()), "1234.50");
}

TEST(FormatCurr, UsesExactDigits) {
  // 19 significant digits: beyond what a double holds.
  EXPECT_EQ(FormatCurr("#,##0.0000", Currency::FromRaw(123456789012345678)), "12,345,678,901,234.5678");
  EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(10050)), "1.01");  // 1.005 exactly
  EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(-10050)), "-1.01");
  EXPECT_EQ(FormatCurr("#,##0.00;(#,##0.00);-", Currency::FromRaw(-12345000)), "(1,234.50)");
  EXPECT_EQ(FormatCurr("#,##0.00;(#,##0.00);-", Currency()), "-");
}

TEST(FloatToStr, GeneralForm) {
  const struct {
    double v;
    const char* expected;
  } cases[] = {
      {0.000001, "1E-6"},  // pinned
      {0.00001, "1E-5"},
      {0.0001, "0.0001"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0, "0"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      // the 18-digit form rounded again to 15 digits (platform result)
      {7.0 / 296, "0.0236486486486487"},
      {-1.25e-10, "-1.25E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
  EXPECT_EQ(FloatToStr(NAN), "NAN");
  EXPECT_EQ(FloatToStr(-INFINITY), "-INF");
}

TEST(FloatToStrF, Forms) {
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffFixed, 15, 2), "1234.50");
  EXPECT_EQ(FloatToStrF(-0.004, TFloatFormat::ffFixed, 15, 2), "0.00");
  // the double lies below the half: 1234567.55499999993...
  EXPECT_EQ(FloatToStrF(1234567.555, TFloatFormat::ffNumber, 15, 2), "1,234,567.55");
  // one rounding to whichever of precision and decimals keeps fewer digits
  EXPECT_EQ(FloatToStrF(1.2344999, TFloatFormat::ffFixed, 5, 3), "1.234");
  EXPECT_EQ(FloatToStrF(0.1234999999999, TFloatFormat::ffNumber, 12, 3), "0.123");
  EXPECT_EQ(FloatToStrF(123.456, TFloatFormat::ffFixed, 4, 2), "123.50");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.012, TFloatFormat::ffExponent, 3, 0), "1.20E-2");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffGeneral, 3, 0), "1.23E3");
  // platform results: rounding from the 18-digit form, the general form
  // for more integer digits than the precision, at most 4 exponent digits
  EXPECT_EQ(FloatToStrF(1.005, TFloatFormat::ffFixed, 15, 2), "1.00");
  EXPECT_EQ(FloatToStrF(1e20, TFloatFormat::ffFixed, 15, 2), "1E20");
  EXPECT_EQ(FloatToStrF(1e20, TFloatFormat::ffGeneral, 15, 10), "1E0020");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2),
            "\xC2\xA3"
            "1,234.50");
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2),
            "-\xC2\xA3"
            "1,234.50");
  TFormatSettings fs;
  fs.CurrencyString = "EUR";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 15;
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 0, fs), "1,235 EUR");
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 1, fs), "(1,234.5 EUR)");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(-12345678), TFloatFormat::ffNumber, 2), "-1,234.57");
}

// Sets the C locale for one test and restores the previous one.
class CLocaleGuard {
 public:
  explicit CLocaleGuard(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~CLocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
  CLocaleGuard(const CLocaleGuard&) = delete;
  CLocaleGuard& operator=(const CLocaleGuard&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(NumberText, IgnoresTheCLocale) {
  // Its decimal point is U+066B, two bytes in UTF-8.
  CLocaleGuard locale("ps_AF.UTF-8");
  if (!locale.Ok()) GTEST_SKIP() << "locale ps_AF.UTF-8 is not installed";
  ASSERT_STRNE(std::localeconv()->decimal_point, ".");
  EXPECT_EQ(FloatToStr(0.25), "0.25");
  EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(FloatToStrF(0.125, TFloatFormat::ffFixed, 15, 3), "0.125");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1.235E+03");
  EXPECT_DOUBLE_EQ(StrToFloat("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(StrToFloat("1.5E-7"), 1.5e-7);
}

TEST(StrToFloat, AcceptsPlatformForms) {
  const struct {
    const char* text;
    double expected;
  } good[] = {
      {"1.5", 1.5}, {"  -2.25  ", -2.25}, {"+3", 3},           {".5", 0.5},
      {"5.", 5},    {"1E-6", 1e-6},       {"1.5e+20", 1.5e20},
  };
  for (const auto& c : good) EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.expected) << c.text;
  for (const char* bad : {"", " ", "1,234.5", "1.2.3", "abc", "1e", "- 1", "1.5x", "1e999"}) {
    double v;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
  }
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,25", comma), 1.25);
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.25", -1, comma), -1);
  try {
    StrToFloat("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' is not a valid floating point value");
  }
}

TEST(StrToInt, DecimalAndHex) {
  EXPECT_EQ(StrToInt("  -42"), -42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToIntDef("2147483648", 7), 7);
  for (const char* bad : {"", "12 ", "1.0", "12a", "-"}) {
    int v;
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
  }
  try {
    StrToInt("1x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
  }
}

}  // namespace
