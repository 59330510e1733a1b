// Float and currency text: FormatFloat, FormatCurr, FloatToStr(F), StrToFloat.
//
// Digits of a double are taken from the 18-significant-digit decimal form of
// its exact value (correctly rounded), as the platform's 80-bit conversion
// gave them; any further rounding (to a pattern's decimals, or to the 15
// digits of FloatToStr) works on those decimal digits and rounds halves away
// from zero. So 1.005 with "0.00" gives "1.00" (the double lies below
// 1.005), and 0.1 + 0.2 prints as "0.3". Currency values use their exact
// digits. Number text never goes through the C library's locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

// value = (neg ? -1 : 1) * 0.d1d2d3... * 10^exp; digits holds no leading or
// trailing zeros; empty digits means zero.
struct Decimal {
  bool neg = false;
  // 123.45 is held as "12345" with exp 3, and 0.001 as "1" with exp -2.
  std::string digits;
  int exp = 0;
  bool IsZero() const { return digits.empty(); }
};

// Restores the form the other helpers rely on. Each leading zero removed lowers exp by one
// ("00123" with exp 5 becomes "123" with exp 3); trailing zeros do not affect exp. Zero ends up
// with empty digits and exp 0.
void Normalise(Decimal& d) {
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.exp -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

// Needs a finite value, so the public functions filter out NaN and infinities first. Negative zero
// comes back as plain zero without a sign.
Decimal FromDouble(double v) {
  Decimal d;
  d.neg = std::signbit(v) && v != 0;
  if (v == 0) return d;
  char buf[64];
  // Precision 17 in scientific form means one digit before the point and 17 after it, 18 in all.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
  const std::string s(buf, res.ptr);  // d.ddddddddddddddddde[+-]XX
  const size_t e = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, e - 2);
  int exp10 = 0;
  const char* expText = s.c_str() + e + 1;
  // std::from_chars does not accept a leading '+', so it has to be skipped.
  if (*expText == '+') ++expText;
  std::from_chars(expText, s.c_str() + s.size(), exp10);
  // Scientific form puts the first digit before the point, Decimal puts it after, hence one more:
  // 1.5e2 is 0.15 * 10^3.
  d.exp = exp10 + 1;
  Normalise(d);
  return d;
}

Decimal FromCurrency(Currency c) {
  Decimal d;
  const int64_t raw = c.Raw();
  d.neg = raw < 0;
  // Widened to 128 bits before negating, because the lowest int64_t value has no positive
  // counterpart in 64 bits.
  const unsigned __int128 mag = d.neg ? static_cast<unsigned __int128>(-static_cast<__int128>(raw))
                                      : static_cast<unsigned __int128>(raw);
  std::string s;
  unsigned __int128 m = mag;
  while (m > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  d.digits = s;
  // Raw counts ten-thousandths, so the last four digits are decimals: 12.5 has raw 125000, giving
  // exp 2 and, after Normalise, the digits "125".
  d.exp = static_cast<int>(s.size()) - 4;
  Normalise(d);
  return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundToDigits(Decimal& d, int keep) {
  // The first digit lies at least one place below the rounding position, so the value is under a
  // tenth of that unit and becomes zero. 0.05 to no decimals has exp -1 and thus keep -1.
  if (keep < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  if (static_cast<int>(d.digits.size()) <= keep) return;
  // With keep 0 the first digit alone decides: 0.5 to no decimals loses its digit and then gains a
  // '1' through the carry below, giving 1.
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
      d.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    // The carry ran through all kept digits, so the number grows by one place: 999.5 kept to 3
    // digits turns into "1000" with exp 4.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    } else {
      ++d.digits[static_cast<size_t>(i)];
    }
  }
  Normalise(d);
}

// Turns a count of decimals into a count of significant digits: 123.456 has exp 3, so two decimals
// keep 5 digits. The sum may be negative for small values, which RoundToDigits handles.
void RoundToDecimals(Decimal& d, int decimals) {
  if (d.IsZero()) return;
  RoundToDigits(d, d.exp + decimals);
}

// Integer part digits ("" for zero) and fraction digits (exactly `decimals` long).
std::string IntDigits(const Decimal& d) {
  if (d.IsZero() || d.exp <= 0) return "";
  std::string s = d.digits.substr(0, std::min<size_t>(d.digits.size(), static_cast<size_t>(d.exp)));
  // Normalise dropped the trailing zeros, so large numbers need them back: 1200 is stored as "12"
  // with exp 4.
  if (static_cast<int>(s.size()) < d.exp) s.append(static_cast<size_t>(d.exp) - s.size(), '0');
  return s;
}

// Cuts without rounding, so d must be rounded beforehand. Positions outside the stored digits read
// as '0': 0.05 has exp -1, so k = 0 gives '0' and k = 1 gives '5'.
std::string FracDigits(const Decimal& d, int decimals) {
  std::string s;
  for (int k = 0; k < decimals; ++k) {
    const int idx = d.exp + k;  // index into digits
    s += (idx >= 0 && idx < static_cast<int>(d.digits.size())) ? d.digits[static_cast<size_t>(idx)] : '0';
  }
  return s;
}

// A separator follows a digit when the number of digits still to come is a multiple of three:
// "1234567" gets one with 6 and with 3 left.
std::string GroupThousands(const std::string& intPart, char sep) {
  if (sep == '\0') return intPart;
  std::string out;
  const size_t n = intPart.size();
  for (size_t i = 0; i < n; ++i) {
    out += intPart[i];
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

// ---- FormatFloat -----------------------------------------------------------------

struct Pattern {
  int intPlaceholders = 0;  // '0' and '#' before the decimal point
  // In "#,##0" this is 1, in "0##" it is 3: once a '0' is seen, each later whole-number
  // placeholder forces a digit too.
  int intZeros = 0;         // placeholders from the first '0' to the decimal point
  int minDecimals = 0;      // decimals up to the last '0'
  int maxDecimals = 0;      // all decimal placeholders
  bool thousands = false;
  bool scientific = false;
  bool anyPlaceholder = false;
};

// Reads one section without writing anything; Prepare rounds by these counts and Render walks the
// same section again. The two scans must agree on quotes, points and exponents, or digits would
// land on the wrong placeholders.
Pattern Analyse(const std::string& sec) {
  Pattern p;
  bool afterPoint = false;
  bool seenZeroInt = false;
  char quote = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      p.anyPlaceholder = true;
      if (!afterPoint) {
        ++p.intPlaceholders;
        if (c == '0') seenZeroInt = true;
        if (seenZeroInt) ++p.intZeros;
      } else {
        ++p.maxDecimals;
        // Copies the running total, so a '#' before a later '0' counts as required: "0.0#0#" has 3
        // required decimals out of 4.
        if (c == '0') p.minDecimals = p.maxDecimals;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      p.thousands = true;  // anywhere in the section, as the platform read it
    } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      p.scientific = true;
      // Zeros after the exponent sign set the width of the exponent and must not count as
      // placeholders.
      break;
    }
  }
  return p;
}

// Writes the number into the section; d is already rounded for the pattern.
std::string Render(const std::string& sec, const Pattern& p, const Decimal& d, int exponent, bool minus,
                   const TFormatSettings& fs) {
  std::string intStr = IntDigits(d);
  // Forces leading zeros: 5 with "000" becomes "005". With intZeros 0 a value below 1 has no whole
  // digits, so 0.5 with "#.0" shows as ".5".
  if (static_cast<int>(intStr.size()) < p.intZeros)
    intStr.insert(0, static_cast<size_t>(p.intZeros) - intStr.size(), '0');
  std::string frac = FracDigits(d, p.maxDecimals);
  while (static_cast<int>(frac.size()) > p.minDecimals && frac.back() == '0') frac.pop_back();

  const int len = static_cast<int>(intStr.size());
  const char sep = p.thousands ? fs.ThousandSeparator : '\0';
  // posFromRight counts from the units digit, so the place of a separator depends on the number
  // and not on where the ',' stands in the pattern.
  auto emitIntDigit = [&](std::string& out, int posFromRight) {
    out += intStr[static_cast<size_t>(len - 1 - posFromRight)];
    if (sep != '\0' && posFromRight > 0 && posFromRight % 3 == 0) out += sep;
  };

  std::string out;
  if (minus) out += '-';
  bool afterPoint = false;
  int intIndex = 0;
  int decIndex = 0;
  char quote = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        // The digit position this placeholder stands for, counted from the right.
        const int pos = p.intPlaceholders - 1 - intIndex;
        // The first placeholder also takes the digits that have no placeholder of their own. For
        // 1234567 with "#,##0" it writes positions 6 to 3, "1,234,", and the other three add
        // "567".
        if (intIndex == 0) {
          for (int k = len - 1; k >= pos && k >= 0; --k) emitIntDigit(out, k);
        } else if (pos < len) {
          emitIntDigit(out, pos);
        }
        ++intIndex;
      } else {
        if (decIndex < static_cast<int>(frac.size())) out += frac[static_cast<size_t>(decIndex)];
        ++decIndex;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        // no placeholder before the point: the whole part still shows
        if (p.intPlaceholders == 0)
          for (int k = len - 1; k >= 0; --k) emitIntDigit(out, k);
        // When no decimals remain the separator goes too: 5 with "0.##" is "5", not "5.".
        if (!frac.empty()) out += fs.DecimalSeparator;
      }
      afterPoint = true;
    } else if (c == ',') {
      // thousand separators are placed by the digits
    } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      const char sign = sec[i + 1];
      i += 2;
      int minDigits = 0;
      while (i < sec.size() && sec[i] == '0') {
        ++minDigits;
        ++i;
      }
      // The loop above stopped on the first character after the exponent; stepping back lets the
      // for loop's own increment land on it.
      --i;
      out += c;
      // "E+" shows a sign for both directions, "E-" just the minus.
      if (exponent < 0)
        out += '-';
      else if (sign == '+')
        out += '+';
      std::string e = std::to_string(std::abs(exponent));
      if (static_cast<int>(e.size()) < std::min(minDigits, 4))
        e.insert(0, static_cast<size_t>(std::min(minDigits, 4)) - e.size(), '0');
      out += e;
    } else {
      out += c;  // a backslash too is a plain character here
    }
  }
  return out;
}

// Rounds d for the pattern; for scientific patterns returns the exponent and
// leaves d scaled so that intPlaceholders digits stand before the point.
int Prepare(const Pattern& p, Decimal& d) {
  if (!p.scientific) {
    RoundToDecimals(d, p.maxDecimals);
    return 0;
  }
  // Zero has no leading digit to scale by; it keeps exponent 0 and shows as "0.00E+00" under that
  // pattern.
  if (d.IsZero()) return 0;
  const int intDigits = std::max(1, p.intPlaceholders);
  RoundToDigits(d, intDigits + p.maxDecimals);
  // Must follow the rounding, which can carry into a new place. For "0.00E+00", 12345 rounds to
  // digits "123" with exp 5, giving "1.23E+04"; 9.999 rounds up to exp 2, giving "1.00E+01".
  const int exponent = d.exp - intDigits;
  d.exp = intDigits;
  return exponent;
}

std::string GeneralForm(Decimal d, int precision, int expDigits, const TFormatSettings& fs);

// Picks the section by sign, rounds by its placeholders and renders it. An empty or absent second
// or third section falls back to the first. SplitFormatSections returns at least one section, so
// index 0 exists.
std::string FormatDecimal(const std::string& fmt, const Decimal& value, const TFormatSettings& fs) {
  const std::vector<std::string> sections = SplitFormatSections(fmt, false);
  auto has = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };

  size_t idx = 0;
  if (value.IsZero())
    idx = has(2) ? 2 : 0;
  else if (value.neg)
    idx = has(1) ? 1 : 0;

  Decimal d = value;
  Pattern p = Analyse(sections[idx]);
  int exponent = Prepare(p, d);
  // More integer digits than the 18 the conversion holds: the general form.
  if (!p.scientific && d.exp > 18) return GeneralForm(value, 15, 0, fs);
  // Tested after rounding, as the choice above saw the unrounded value: 0.001 with "0.00;;none"
  // rounds to zero and gives "none".
  if (!value.IsZero() && d.IsZero() && has(2)) {
    // Rounds to zero under its own section: the zero section applies.
    idx = 2;
    d = Decimal();
    p = Analyse(sections[idx]);
    exponent = 0;
  }
  // A negative section brings its own marking, such as brackets, so the sign is added just for the
  // first section. It is dropped when the value rounds to zero: -0.001 with "0.00" gives "0.00".
  const bool minus = idx == 0 && value.neg && !d.IsZero();
  return Render(sections[idx], p, d, exponent, minus, fs);
}

// ---- general and fixed forms --------------------------------------------------------

std::string SpecialValue(double v) {
  // NaN has to be tested first: it compares false with 0 and would otherwise be reported as "INF".
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// Digits as plain text: "123.45", "0.001" (no sign).
std::string Plain(const Decimal& d) {
  // Relies on the normalised form; the point is a fixed '.', which WithSeparator then swaps for
  // the settings' separator.
  if (d.IsZero()) return "0";
  std::string s;
  if (d.exp <= 0) {
    s = "0." + std::string(static_cast<size_t>(-d.exp), '0') + d.digits;
  } else if (static_cast<int>(d.digits.size()) <= d.exp) {
    s = d.digits + std::string(static_cast<size_t>(d.exp) - d.digits.size(), '0');
  } else {
    s = d.digits.substr(0, static_cast<size_t>(d.exp)) + "." + d.digits.substr(static_cast<size_t>(d.exp));
  }
  return s;
}

std::string WithSeparator(std::string s, char decSep) {
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s[dot] = decSep;
  return s;
}

// Works on its own copy of d, so rounding leaves the caller's value alone. expDigits is the least
// number of exponent digits, capped at 4.
std::string GeneralForm(Decimal d, int precision, int expDigits, const TFormatSettings& fs) {
  if (precision < 1) precision = 1;
  RoundToDigits(d, precision);
  if (d.IsZero()) return "0";
  const int e = d.exp - 1;  // decimal exponent of the first digit
  std::string out = d.neg ? "-" : "";
  // Judged after rounding. With 15 digits 0.0001 (e = -4) stays plain and 0.00001 becomes "1E-5";
  // 1E14 is written out and 1E15 is not.
  if (e < -4 || e >= precision) {
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += fs.DecimalSeparator + d.digits.substr(1);
    std::string es = std::to_string(std::abs(e));
    const int minDigits = std::min(expDigits, 4);
    if (static_cast<int>(es.size()) < minDigits)
      es.insert(0, static_cast<size_t>(minDigits) - es.size(), '0');
    out += "E";
    if (e < 0) out += "-";
    out += es;
  } else {
    out += WithSeparator(Plain(d), fs.DecimalSeparator);
  }
  return out;
}

// Unlike GeneralForm this keeps trailing zeros up to the precision and shows the exponent's sign
// in both directions: 1234.5 with precision 6 and digits 2 gives "1.23450E+03".
std::string ExponentForm(Decimal d, int precision, int digits, const TFormatSettings& fs) {
  if (precision < 1) precision = 1;
  RoundToDigits(d, precision);
  const int e = d.IsZero() ? 0 : d.exp - 1;
  std::string mant = d.digits;
  mant.resize(static_cast<size_t>(precision), '0');
  std::string out = d.neg && !d.IsZero() ? "-" : "";
  out += mant.substr(0, 1);
  if (precision > 1) out += fs.DecimalSeparator + mant.substr(1);
  std::string es = std::to_string(std::abs(e));
  const int minDigits = std::min(std::max(digits, 0), 4);
  if (static_cast<int>(es.size()) < minDigits) es.insert(0, static_cast<size_t>(minDigits) - es.size(), '0');
  out += "E";
  out += e < 0 ? "-" : "+";
  out += es;
  return out;
}

// Expects the number without a sign; neg selects the table of layouts. With "$" and "5.00",
// negative format 0 gives "($5.00)" and 8 gives "-5.00 $". Values not listed use the default
// layout of their table.
std::string CurrencyForm(const std::string& number, bool neg, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  if (!neg) {
    switch (fs.CurrencyFormat) {
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      case 3:
        return number + " " + c;
      default:
        return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0:
      return "(" + c + number + ")";
    case 2:
      return c + "-" + number;
    case 3:
      return c + number + "-";
    case 4:
      return "(" + number + c + ")";
    case 5:
      return "-" + number + c;
    case 6:
      return number + "-" + c;
    case 7:
      return number + c + "-";
    case 8:
      return "-" + number + " " + c;
    case 9:
      return "-" + c + " " + number;
    case 10:
      return number + " " + c + "-";
    case 11:
      return c + " " + number + "-";
    case 12:
      return c + " -" + number;
    case 13:
      return number + "- " + c;
    case 14:
      return "(" + c + " " + number + ")";
    case 15:
      return "(" + number + " " + c + ")";
    default:
      return "-" + c + number;
  }
}

// Does no rounding itself, so d must already be rounded to `digits` decimals. A value below 1 gets
// a "0" before the separator, and with no decimals the separator is left out.
std::string FixedDigits(const Decimal& d, int digits, bool thousands, const TFormatSettings& fs) {
  std::string intPart = IntDigits(d);
  if (intPart.empty()) intPart = "0";
  if (thousands) intPart = GroupThousands(intPart, fs.ThousandSeparator);
  if (digits <= 0) return intPart;
  return intPart + fs.DecimalSeparator + FracDigits(d, digits);
}

// maxPrecision: the digits the source holds (15 for doubles, 19 for Currency).
std::string FloatToStrFDecimal(Decimal d, TFloatFormat f, int precision, int digits,
                               const TFormatSettings& fs, int maxPrecision = 15) {
  if (precision > maxPrecision) precision = maxPrecision;
  if (precision < 1) precision = 1;
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  switch (f) {
    case TFloatFormat::ffGeneral:
      return GeneralForm(d, precision, digits, fs);
    case TFloatFormat::ffExponent:
      return ExponentForm(d, precision, digits, fs);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // One rounding, to the precision or the decimals, whichever keeps fewer digits.
      Decimal r = d;
      RoundToDigits(r, precision);
      // More whole digits than the precision can hold switch to the general form. The rounded
      // value is tested, so with precision 3 999.4 stays fixed while 999.6, which rounds to 1000,
      // does not. Currency stays fixed and fills the lost places with zeros.
      if (!r.IsZero() && r.exp > precision && f != TFloatFormat::ffCurrency)
        return GeneralForm(d, precision, digits, fs);
      r = d;
      // Starts again from d because rounding twice can differ: 0.0149996 with precision 3 and 2
      // decimals would go to 0.0150 and then 0.02, while a single rounding gives 0.01.
      if (!r.IsZero()) RoundToDigits(r, std::min(precision, r.exp + digits));
      // Uses the rounded value, so -0.001 with two decimals has no minus.
      const bool neg = d.neg && !r.IsZero();
      const std::string num = FixedDigits(r, digits, f != TFloatFormat::ffFixed, fs);
      if (f == TFloatFormat::ffCurrency) return CurrencyForm(num, neg, fs);
      return (neg ? "-" : "") + num;
    }
  }
  return "";
}

// Checks the text by hand and rebuilds it in s with '.' as the point and no leading '+', the form
// std::from_chars takes whatever the locale. out is written just on success.
bool ParseFloat(const std::string& text, double& out, char decSep) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  std::string s;
  size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') s += '-';
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < e; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      s += c;
      ++digits;
    } else if (c == decSep && !point) {
      s += '.';
      point = true;
    } else {
      break;
    }
  }
  // Digits on either side of the separator will do: ".5" and "5." pass, a lone sign or separator
  // does not.
  if (digits == 0) return false;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    // Written in lower case whatever the input had; the search for "e-" below depends on it.
    s += 'e';
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) s += text[i++];
    int ed = 0;
    for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, ++ed) s += text[i];
    if (ed == 0) return false;
  }
  if (i != e) return false;
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // So "1E-400" yields 0, while "1E400" is refused.
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports underflow too; tiny values become zero
    const bool tiny = s.find("e-") != std::string::npos;
    if (!tiny) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

// Quotes stay in the section text because Analyse and Render interpret them again. The result has
// at least one section, and empty ones are kept: "0;;zero" gives "0", "" and "zero".
std::vector<std::string> SplitFormatSections(const std::string& fmt, bool backslashEscapes) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (backslashEscapes && c == '\\' && i + 1 < fmt.size()) {
      sections.back() += c;
      sections.back() += fmt[++i];
      continue;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

std::string FormatFloat(const std::string& fmt, double v, const TFormatSettings& fs) {
  // FromDouble needs a finite value, so this check must come before it.
  if (!std::isfinite(v)) return SpecialValue(v);
  if (fmt.empty()) return FloatToStr(v, fs);
  return FormatDecimal(fmt, FromDouble(v), fs);
}

std::string FormatCurr(const std::string& fmt, Currency v, const TFormatSettings& fs) {
  if (fmt.empty()) return CurrToStr(v, fs);
  return FormatDecimal(fmt, FromCurrency(v), fs);
}

std::string FloatToStr(double v, const TFormatSettings& fs) {
  if (!std::isfinite(v)) return SpecialValue(v);
  return GeneralForm(FromDouble(v), 15, 0, fs);
}

std::string FloatToStrF(double v, TFloatFormat f, int precision, int digits, const TFormatSettings& fs) {
  if (!std::isfinite(v)) return SpecialValue(v);
  return FloatToStrFDecimal(FromDouble(v), f, precision, digits, fs);
}

std::string CurrToStrF(Currency v, TFloatFormat f, int digits, const TFormatSettings& fs) {
  // 19 digits cover the whole int64_t range behind Currency, so the precision drops no digits;
  // only `digits` limits the decimals.
  return FloatToStrFDecimal(FromCurrency(v), f, 19, digits, fs, 19);
}

bool TryStrToFloat(const std::string& s, double& out, const TFormatSettings& fs) {
  return ParseFloat(s, out, fs.DecimalSeparator);
}

double StrToFloat(const std::string& s, const TFormatSettings& fs) {
  double v;
  if (!ParseFloat(s, v, fs.DecimalSeparator))
    throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const std::string& s, double def, const TFormatSettings& fs) {
  double v;
  return ParseFloat(s, v, fs.DecimalSeparator) ? v : def;
}
