/*
 * Does the arithmetic and text conversion of Currency on its raw count of ten-thousandths. Results
 * of two amounts are formed in 128 bits and narrowed by Checked, while factors given as double go
 * through RoundLongDouble. Text is parsed in integers by one TryStrToCurr, on which the throwing,
 * defaulting and separator-character forms are built.
 */
#include "platform/Currency.h"

#include <cmath>
#include <limits>

#include "platform/Exceptions.h"

namespace {

using i128 = __int128;

[[noreturn]] void Overflow() { throw EOverflow("Currency overflow"); }

// Narrows a 128-bit result or throws. Callers assign only its return value, so a failed operation
// leaves the amount as it was.
int64_t Checked(i128 v) {
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) Overflow();
  return static_cast<int64_t>(v);
}

// num / den rounded half to even (den != 0).
i128 DivRoundEven(i128 num, i128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  i128 q = num / den;
  i128 r = num % den;
  // Division truncates toward zero, so a negative remainder is turned into floor form: -25000 /
  // 10000 gives q = -2, r = -5000, then q = -3, r = 5000. That is a tie with q odd, so q goes up
  // to -2, the even neighbour.
  if (r < 0) {
    q -= 1;
    r += den;
  }
  // now 0 <= r < den, value = q + r/den
  const i128 twice = 2 * r;
  if (twice > den || (twice == den && (q % 2 != 0))) q += 1;
  return q;
}

int64_t RoundLongDouble(long double v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (!std::isfinite(v)) throw EOverflow("Invalid floating point operation");
  // Well inside the range, llrintl rounds as nearbyintl does (the current
  // rounding mode, half to even by default) without saving the FPU state.
  if (std::fabs(v) < 4611686018427387904.0L) return std::llrintl(v);
  const long double r = std::nearbyintl(v);  // half to even in the default rounding mode
  if (r >= 9223372036854775808.0L || r < -9223372036854775808.0L) Overflow();
  return static_cast<int64_t>(r);
}

}  // namespace

Currency::Currency(double v) : raw_(FromDouble(v).raw_) {}

Currency Currency::FromDouble(double v) {
  // The double product lies within 2^-8 of the extended one below 2^45: when
  // it is within a quarter of a whole number, that is where both round to.
  const double scaled = v * 10000.0;
  if (std::fabs(scaled) < 0x1p45) {
    // Adding half away from zero and truncating finds the nearest whole number. 12.34 scales to
    // about 123400 and is settled here; 0.00125 scales to about 12.5, lies half a unit off and is
    // left to the long double path.
    const auto whole = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (std::fabs(scaled - static_cast<double>(whole)) <= 0.25) return FromRaw(whole);
  }
  return FromRaw(RoundLongDouble(static_cast<long double>(v) * 10000.0L));
}

Currency Currency::FromInt(int64_t v) { return FromRaw(Checked(static_cast<i128>(v) * Scale)); }

Currency Currency::operator-() const {
  if (raw_ == std::numeric_limits<int64_t>::min()) Overflow();
  return FromRaw(-raw_);
}

Currency& Currency::operator+=(Currency o) {
  raw_ = Checked(static_cast<i128>(raw_) + o.raw_);
  return *this;
}

Currency& Currency::operator-=(Currency o) {
  raw_ = Checked(static_cast<i128>(raw_) - o.raw_);
  return *this;
}

Currency& Currency::operator*=(Currency o) {
  // Both factors carry Scale, so one is divided out: 1.5 * 2.5 is 15000 * 25000 = 375000000, then
  // 37500, or 3.75.
  raw_ = Checked(DivRoundEven(static_cast<i128>(raw_) * o.raw_, Scale));
  return *this;
}

Currency& Currency::operator/=(Currency o) {
  if (o.raw_ == 0) throw EZeroDivide("Division by zero");
  raw_ = Checked(DivRoundEven(static_cast<i128>(raw_) * Scale, o.raw_));
  return *this;
}

Currency& Currency::operator*=(double o) {
  raw_ = RoundLongDouble(static_cast<long double>(raw_) * o);
  return *this;
}

Currency& Currency::operator/=(double o) {
  if (o == 0) throw EZeroDivide("Division by zero");
  raw_ = RoundLongDouble(static_cast<long double>(raw_) / o);
  return *this;
}

Currency& Currency::operator*=(int o) {
  raw_ = Checked(static_cast<i128>(raw_) * o);
  return *this;
}

std::string CurrToStr(Currency v, const TFormatSettings& fs) {
  const int64_t raw = v.Raw();
  const bool neg = raw < 0;
  // Negated in 128 bits because the lowest int64_t has no positive counterpart in its own type.
  const unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-static_cast<i128>(raw)) : raw;
  const auto whole = static_cast<uint64_t>(mag / 10000);
  auto frac = static_cast<unsigned>(mag % 10000);
  std::string s = (neg ? "-" : "") + std::to_string(whole);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Leading zeros are restored before trailing ones go: raw 10500 has frac 500, padded to "0500"
    // and cut to "05", giving 1.05.
    f.insert(0, 4 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += fs.DecimalSeparator;
    s += f;
  }
  return s;
}

// Collects the digits in mant and the powers of ten apart, and needs the whole trimmed text to be
// used up. A false return leaves out untouched.
bool TryStrToCurr(const std::string& text, Currency& out, const TFormatSettings& fs) {
  size_t i = 0, n = text.size();
  while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  bool neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  i128 mant = 0;
  int scale = 0;  // value = mant * 10^-scale
  int digits = 0;
  bool droppedNonZero = false;  // decimals past the 18th only break ties
  bool seenSep = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (seenSep && scale >= 18) {
        droppedNonZero = droppedNonZero || c != '0';
        continue;
      }
      mant = mant * 10 + (c - '0');
      if (mant > static_cast<i128>(1) << 100) return false;
      if (seenSep) ++scale;
    } else if (c == fs.DecimalSeparator && !seenSep) {
      seenSep = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  int exp10 = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) eneg = text[i++] == '-';
    if (i >= n) return false;
    int e = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      e = e * 10 + (text[i] - '0');
      if (e > 400) return false;
    }
    exp10 = eneg ? -e : e;
  }
  if (i != n) return false;
  // value = mant * 10^(exp10 - scale); raw = value * 10^4
  const int shift = exp10 - scale + 4;
  i128 raw;
  if (shift >= 0) {
    if (shift > 30) return mant == 0 ? (out = Currency(), true) : false;
    raw = mant;
    for (int k = 0; k < shift; ++k) {
      raw *= 10;
      // One above the maximum may pass here, since it is valid once negated; the range check at
      // the end refuses it for positive text.
      if (raw > static_cast<i128>(std::numeric_limits<int64_t>::max()) + 1) return false;
    }
  } else {
    // mant is at most 2^100, about 1.3e30, so dividing by more than 10^36 rounds to zero; the
    // limit also keeps den within 128 bits.
    if (-shift > 36) {
      raw = 0;
    } else {
      i128 den = 1;
      for (int k = 0; k < -shift; ++k) den *= 10;
      i128 q = mant / den;
      const i128 r = mant % den;
      // A non-zero digit dropped earlier means an apparent tie is really above half, so it rounds
      // up whether q is odd or even.
      if (2 * r > den || (2 * r == den && (droppedNonZero || q % 2 != 0))) q += 1;
      raw = q;
    }
  }
  if (neg) raw = -raw;
  if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) return false;
  out = Currency::FromRaw(static_cast<int64_t>(raw));
  return true;
}

Currency StrToCurr(const std::string& s, const TFormatSettings& fs) {
  Currency c;
  if (!TryStrToCurr(s, c, fs)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return c;
}

Currency StrToCurrDef(const std::string& s, Currency def, const TFormatSettings& fs) {
  Currency c;
  return TryStrToCurr(s, c, fs) ? c : def;
}

namespace {
TFormatSettings WithSeparator(char decimalSeparator) {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = decimalSeparator;
  return fs;
}
}  // namespace

Currency StrToCurr(const std::string& s, char decimalSeparator) {
  return StrToCurr(s, WithSeparator(decimalSeparator));
}

bool TryStrToCurr(const std::string& s, Currency& out, char decimalSeparator) {
  return TryStrToCurr(s, out, WithSeparator(decimalSeparator));
}

Currency StrToCurrDef(const std::string& s, Currency def, char decimalSeparator) {
  return StrToCurrDef(s, def, WithSeparator(decimalSeparator));
}
