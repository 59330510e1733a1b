#pragma once
// Currency: a fixed-point amount held as a 64-bit count of ten-thousandths.
// Conversions from double and products/quotients round half to even;
// addition and subtraction are exact.

#include <compare>
#include <cstdint>
#include <string>

#include "platform/FormatSettings.h"

class Currency {
 public:
  constexpr Currency() = default;
  explicit Currency(double v);  // = FromDouble

  static constexpr Currency FromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  static Currency FromDouble(double v);  // throws EOverflow on NaN/out of range
  static Currency FromInt(int64_t v);    // throws EOverflow when out of range

  double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }
  long double ToLongDouble() const { return static_cast<long double>(raw_) / 10000.0L; }
  constexpr int64_t Raw() const { return raw_; }

  static constexpr int64_t Scale = 10000;
  static constexpr Currency MaxValue() { return FromRaw(INT64_MAX); }
  static constexpr Currency MinValue() { return FromRaw(INT64_MIN); }

  Currency operator-() const;
  Currency& operator+=(Currency o);
  Currency& operator-=(Currency o);
  Currency& operator*=(Currency o);
  Currency& operator/=(Currency o);
  Currency& operator*=(double o);
  Currency& operator/=(double o);
  Currency& operator*=(int o);

  friend Currency operator+(Currency a, Currency b) {
    a += b;
    return a;
  }
  friend Currency operator-(Currency a, Currency b) {
    a -= b;
    return a;
  }
  friend Currency operator*(Currency a, Currency b) {
    a *= b;
    return a;
  }
  friend Currency operator/(Currency a, Currency b) {
    a /= b;
    return a;
  }
  friend Currency operator*(Currency a, double b) {
    a *= b;
    return a;
  }
  friend Currency operator*(double b, Currency a) {
    a *= b;
    return a;
  }
  friend Currency operator/(Currency a, double b) {
    a /= b;
    return a;
  }
  friend Currency operator*(Currency a, int b) {
    a *= b;
    return a;
  }
  friend Currency operator*(int b, Currency a) {
    a *= b;
    return a;
  }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) = default;

 private:
  int64_t raw_ = 0;
};

// Plain decimal text with up to four decimals and no trailing zeros ("12.5"),
// with the settings' decimal separator.
std::string CurrToStr(Currency v, const TFormatSettings& fs = FormatSettings());
// Exact from decimal text ("-1234.5678", "1.5E3"); blanks around allowed; the
// settings' decimal separator; more than four decimals round half to even.
// Throws EConvertError "'x' is not a valid floating point value".
Currency StrToCurr(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToCurr(const std::string& s, Currency& out, const TFormatSettings& fs = FormatSettings());
Currency StrToCurrDef(const std::string& s, Currency def, const TFormatSettings& fs = FormatSettings());
// The same with an explicit decimal separator.
Currency StrToCurr(const std::string& s, char decimalSeparator);
bool TryStrToCurr(const std::string& s, Currency& out, char decimalSeparator);
Currency StrToCurrDef(const std::string& s, Currency def, char decimalSeparator);
