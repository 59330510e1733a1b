/*
 * Converts between text and integers, doubles, Currency, booleans and date values without
 * consulting the locale. ParseSigned serves the integer readers and also the date pieces;
 * SplitDecimal checks the form of decimal numbers for the double and Currency readers. The Try
 * functions report bad input by returning false, while the other number and date conversions throw
 * ERmtConvertError. Dates are day counts from 30 December 1899 with the time as a fraction, and
 * the writer and reader share the same calendar arithmetic and year range. No state is kept
 * between calls.
 */
#include "remote_support/RmtConvert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "remote_support/RmtErrors.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void NotInteger(const std::string& s) {
  throw ERmtConvertError("'" + s + "' is not a valid integer value");
}

[[noreturn]] void NotFloat(const std::string& s) {
  throw ERmtConvertError("'" + s + "' is not a valid floating point value");
}

// Parses blanks, sign and decimal digits into a magnitude no larger than limit.
bool ParseSigned(const std::string& s, uint64_t posLimit, uint64_t negLimit, bool& neg, uint64_t& mag) {
  // Only leading spaces are skipped; a trailing one fails the digit test. On failure mag may be
  // unset, so callers must not use it.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i >= s.size()) return false;
  uint64_t limit = neg ? negLimit : posLimit;
  mag = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    unsigned d = static_cast<unsigned>(s[i] - '0');
    // Tests for overflow before multiplying. With limit 2147483647, mag 214748364 and digit 8, the
    // quotient is 214748363 and the number is refused; with the negative limit 2147483648 it is
    // 214748364 and the number passes.
    if (mag > (limit - d) / 10) return false;
    mag = mag * 10 + d;
  }
  return true;
}

// The parts of a decimal number: digits without the point, the count of
// digits after the point and the exponent.
struct DecimalParts {
  // The value is digits times ten to the power of exponent minus fracDigits. "-12.50e3" gives
  // digits "1250", fracDigits 2 and exponent 3, that is -12500.
  bool negative = false;
  std::string digits;
  int64_t fracDigits = 0;
  int64_t exponent = 0;
};

// Appends to p, which must be freshly constructed. A digit is needed on at least one side of the
// point, so "5." and ".5" pass but "." does not.
bool SplitDecimal(const std::string& text, DecimalParts& p) {
  std::string s = RmtTrim(text);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    p.negative = s[i] == '-';
    ++i;
  }
  bool any = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    p.digits += s[i];
    any = true;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      p.digits += s[i];
      ++p.fracDigits;
      any = true;
    }
  }
  if (!any) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    int64_t e = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      // Further exponent digits are consumed but no longer counted, which keeps e below 1000000000
      // however long the text is.
      if (e < 100000000) e = e * 10 + (s[i] - '0');
    }
    p.exponent = eneg ? -e : e;
  }
  return i == s.size();
}

// Days since 1 January 1970 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that the leap day falls at the end and the month formula needs no
  // leap case. 1 January 1970 becomes year 1969, era 4, year 369 of the era and day 306, which
  // adds up to 719468 and so gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  // Rounds the era down for negative day numbers too, so that doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 0 has doe 135080, which gives (135080 - 92
  // + 3 - 0) / 365 = 369.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kSerialEpoch = -25569;  // 30 December 1899 in days since 1970
constexpr int64_t kMSecsPerDay = 86400000;

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Used only between the date helpers and RmtStrToDateTime, which catches it and rethrows the
// reason as ERmtConvertError.
struct DateTimeError {
  std::string reason;
};

int DatePiece(const std::string& piece) {
  int32_t v;
  if (!RmtTryStrToInt(piece, v)) throw DateTimeError{"Invalid DateTime format."};
  return v;
}

// Takes the text up to the separator (or all of it) and leaves the trimmed rest.
std::string TakePiece(std::string& rest, char sep) {
  // Without a separator the whole text is the piece and rest becomes empty; a further DatePiece on
  // that empty rest then fails.
  std::size_t p = rest.find(sep);
  std::string piece = rest.substr(0, p);
  rest = p == std::string::npos ? std::string() : RmtTrim(rest.substr(p + 1));
  return piece;
}

}  // namespace

// Changes the letters a to z only; other bytes, such as those of UTF-8 sequences, stay as they
// are.
std::string RmtUpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

bool RmtSameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Control characters are cut off as well as spaces. The unsigned comparison keeps bytes above 127
// from counting as negative and being trimmed.
std::string RmtTrim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool RmtTryStrToInt(const std::string& s, int32_t& out) {
  bool neg;
  uint64_t mag;
  if (!ParseSigned(s, 2147483647u, 2147483648u, neg, mag)) return false;
  // Negated in 64 bits because the magnitude 2147483648 does not fit a positive int32_t. On
  // failure out is left untouched.
  out = neg ? static_cast<int32_t>(-static_cast<int64_t>(mag)) : static_cast<int32_t>(mag);
  return true;
}

bool RmtTryStrToInt64(const std::string& s, int64_t& out) {
  bool neg;
  uint64_t mag;
  if (!ParseSigned(s, 9223372036854775807ull, 9223372036854775808ull, neg, mag)) return false;
  // The unsigned negation also works for 9223372036854775808, the magnitude of the smallest
  // int64_t, which has no positive counterpart.
  out = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
  return true;
}

int32_t RmtStrToInt(const std::string& s) {
  int32_t v;
  if (!RmtTryStrToInt(s, v)) NotInteger(s);
  return v;
}

int64_t RmtStrToInt64(const std::string& s) {
  int64_t v;
  if (!RmtTryStrToInt64(s, v)) NotInteger(s);
  return v;
}

double RmtStrToFloat(const std::string& s) {
  std::string t = RmtTrim(s);
  std::string u = RmtUpperCase(t);
  if (u == "NAN") return std::numeric_limits<double>::quiet_NaN();
  if (u == "INF" || u == "+INF") return std::numeric_limits<double>::infinity();
  if (u == "-INF") return -std::numeric_limits<double>::infinity();
  DecimalParts parts;
  // Settles the accepted form before from_chars runs and also guarantees that t is not empty, so
  // reading its first character is valid.
  if (!SplitDecimal(t, parts)) NotFloat(s);
  // from_chars takes no plus sign; it never looks at the C locale.
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  double v = 0;
  auto res = std::from_chars(first, last, v);
  if (res.ptr != last) NotFloat(s);
  // from_chars reports too large and too small alike, so the place of the first nonzero digit
  // tells them apart. "1E-400" gives 1 - 0 - 0 - 400 = -399 and becomes zero with its sign;
  // "1E400" gives 401 and goes on to the range test.
  if (res.ec == std::errc::result_out_of_range) {
    std::size_t lead = parts.digits.find_first_not_of('0');
    if (lead == std::string::npos) return 0;
    int64_t magnitude = static_cast<int64_t>(parts.digits.size()) - parts.fracDigits -
                        static_cast<int64_t>(lead) + parts.exponent;
    if (magnitude <= 0) return parts.negative ? -0.0 : 0.0;  // below the smallest double
    // The 15-digit form of the largest doubles rounds up past the range;
    // it still reads back as the largest double.
    long double wide = 0;
    auto wideRes = std::from_chars(first, last, wide);
    if (wideRes.ec != std::errc() || !(std::fabs(wide) <= 1.79769313486232E308L)) NotFloat(s);
    // RmtFloatToStr writes the largest double as 1.79769313486232E308, which lands here and gets
    // its sign back from copysign.
    v = std::copysign(std::numeric_limits<double>::max(), static_cast<double>(wide));
  } else if (res.ec != std::errc()) {
    NotFloat(s);
  }
  return v;
}

Currency RmtStrToCurr(const std::string& s) {
  DecimalParts p;
  if (!SplitDecimal(s, p)) NotFloat(s);
  std::size_t nz = p.digits.find_first_not_of('0');
  // Zero leaves before the exponent is looked at, so "0E99" is accepted.
  if (nz == std::string::npos) return Currency::FromRaw(0);
  std::string digits = p.digits.substr(nz);
  // raw = digits * 10^shift
  int64_t shift = 4 - p.fracDigits + p.exponent;
  // Bounds the run of zeros appended below. A nonzero digit shifted this far is beyond the range
  // anyway.
  if (shift > 40) NotFloat(s);
  std::string kept;
  bool roundUp = false;
  if (shift >= 0) {
    kept = digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    // Less than a tenth of the last place rounds to nothing.
    if (static_cast<uint64_t>(-shift) > digits.size()) return Currency::FromRaw(0);
    // Rounds half to even at the fourth decimal. "1.23455" has shift -1, keeps 12345 and drops 5;
    // the last kept digit is odd, so raw becomes 12346. "1.23445" stays at 12344.
    std::size_t cut = static_cast<std::size_t>(-shift);
    kept = digits.substr(0, digits.size() - cut);
    std::string dropped = digits.substr(digits.size() - cut);
    if (dropped[0] > '5') {
      roundUp = true;
    } else if (dropped[0] == '5') {
      bool rest = dropped.find_first_not_of('0', 1) != std::string::npos;
      // Nothing kept counts as an even 0, so "0.00005" becomes 0 while "0.00007" rounds up to raw
      // 1.
      int last = kept.empty() ? 0 : kept.back() - '0';
      roundUp = rest || (last % 2 == 1);
    }
  }
  uint64_t limit = p.negative ? 9223372036854775808ull : 9223372036854775807ull;
  uint64_t mag = 0;
  for (char c : kept) {
    unsigned d = static_cast<unsigned>(c - '0');
    if (mag > (limit - d) / 10) NotFloat(s);
    mag = mag * 10 + d;
  }
  if (roundUp) {
    // Checked before the increment, since rounding up can push a magnitude that just fitted past
    // the limit.
    if (mag >= limit) NotFloat(s);
    ++mag;
  }
  return Currency::FromRaw(p.negative ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag));
}

// Writes at most 15 significant digits, so a double that needs more does not read back exactly.
// Negative zero is written as "0".
std::string RmtFloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);
  // sci: [-]d.ddddddddddddddde[+-]xx
  bool neg = sci[0] == '-';
  std::size_t start = neg ? 1 : 0;
  std::size_t epos = sci.find('e');
  std::string digits;
  for (std::size_t i = start; i < epos; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  int exp = 0;
  const char* expText = sci.c_str() + epos + 1;
  if (*expText == '+') ++expText;
  std::from_chars(expText, sci.c_str() + sci.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  // The exponent picks the layout: 1E15 has 15 and stays scientific, 0.00012 has -4 and gets three
  // zeros after the point, and 0.000012 becomes "1.2E-5".
  if (exp >= 15 || exp < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exp);
  } else if (exp < 0) {
    out += "0.";
    out += std::string(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else {
    // For 1234.5 the exponent 3 gives four integer digits, so "12345" is split into "1234" and
    // "5". Shorter digit strings are filled up with zeros instead.
    std::size_t intLen = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out += digits + std::string(intLen - digits.size(), '0');
    } else {
      out += digits.substr(0, intLen);
      out += '.';
      out += digits.substr(intLen);
    }
  }
  return out;
}

std::string RmtCurrToStr(Currency v) {
  int64_t raw = v.Raw();
  // Negating as unsigned also covers the smallest raw value.
  uint64_t mag = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string out = raw < 0 ? "-" : "";
  out += std::to_string(mag / 10000);
  unsigned frac = static_cast<unsigned>(mag % 10000);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Restores the leading zeros that to_string loses: raw 10500 has the fraction 500, padded to
    // "0500" and then stripped to "05", giving "1.05".
    f.insert(0, 4 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    out += '.';
    out += f;
  }
  return out;
}

// Any text outside this list is true. Nothing is trimmed, so " 0" is true as well.
bool RmtTextToBool(const std::string& s) {
  std::string u = RmtUpperCase(s);
  return !(u.empty() || u == "0" || u == "F" || u == "N" || u == "FALSE" || u == "NO");
}

int64_t RmtRound(double v, const char* className, const char* target) {
  double r = std::nearbyint(v);
  // The negated form also catches NaN. The upper bound is exclusive because 2 to the power of 63
  // is a double but not an int64_t. Under the default rounding mode halves go to the even
  // neighbour, so 2.5 gives 2.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw ERmtConvertError(std::string("Can not convert ") + className + " to " + target + ".");
  return static_cast<int64_t>(r);
}

std::string RmtDateTimeToStr(TDateTime v) {
  if (v == 0) return {};
  // What the reader could not take back is refused here, not lost there.
  auto refuse = [] { throw ERmtConvertError("Invalid argument to date encode\r\nInvalid date format."); };
  // Below 1e11 days the product with 86400000 stays under 8.64e18, which fits int64_t.
  if (!std::isfinite(v) || std::fabs(v) >= 1e11) refuse();
  // Date alone, time alone or both is decided on the value rounded to the
  // millisecond, as it is written.
  int64_t stamp = static_cast<int64_t>(std::nearbyint(v * static_cast<double>(kMSecsPerDay)));
  if (stamp == 0) return {};
  int64_t day = stamp / kMSecsPerDay;
  int64_t ms = stamp % kMSecsPerDay;
  // Division truncates toward zero, so the time is a positive amount next to a signed day: -1.25
  // gives day -1 and 21600000 ms, written as "1899-12-29 6:0:0.0".
  if (ms < 0) ms = -ms;
  int64_t y, m, d;
  CivilFromDays(day + kSerialEpoch, y, m, d);
  if (y < 1 || y > 9999) refuse();
  std::string date = std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
  std::string time = std::to_string(ms / 3600000) + ":" + std::to_string(ms / 60000 % 60) + ":" +
                     std::to_string(ms / 1000 % 60) + "." + std::to_string(ms % 1000);
  if (ms == 0) return date;
  if (day == 0) return time;
  return date + " " + time;
}

// Empty text gives 0, matching the writer. Once a colon is present, hours, minutes, seconds and
// milliseconds are all required.
TDateTime RmtStrToDateTime(const std::string& s) {
  try {
    double value = 0;
    std::string rest = s;
    if (rest.find('-') != std::string::npos) {
      int y = DatePiece(TakePiece(rest, '-'));
      int m = DatePiece(TakePiece(rest, '-'));
      int d = DatePiece(TakePiece(rest, ' '));
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      // The month is tested before it indexes kDays; the order of these conditions matters.
      if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 ||
          d > kDays[m - 1] + ((m == 2 && LeapYear(y)) ? 1 : 0))
        throw DateTimeError{"Invalid argument to date encode"};
      value = static_cast<double>(DaysFromCivil(y, m, d) - kSerialEpoch);
    }
    if (rest.find(':') != std::string::npos) {
      int h = DatePiece(TakePiece(rest, ':'));
      int n = DatePiece(TakePiece(rest, ':'));
      int sec = DatePiece(TakePiece(rest, '.'));
      // The number after the point is a count of milliseconds, not a decimal fraction: ".5" means
      // 5 ms, just as the writer puts it.
      int ms = DatePiece(rest);
      if (h < 0 || h > 23 || n < 0 || n > 59 || sec < 0 || sec > 59 || ms < 0 || ms > 999)
        throw DateTimeError{"Invalid argument to time encode"};
      double t = (h * 3600000.0 + n * 60000.0 + sec * 1000.0 + ms) / static_cast<double>(kMSecsPerDay);
      value = value > 0 ? value + t : value - t;
    }
    return value;
  } catch (const DateTimeError& e) {
    throw ERmtConvertError(e.reason + "\r\nInvalid date format.");
  }
}
