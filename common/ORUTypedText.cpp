/*
 * Turns text typed into an edit box into a number or a date serial, or into no value when it does
 * not fit the box's kind. ReadTypedAmount strips sign, currency, suffix and multiplier in turn
 * until PlainNumber can judge the bare figure. ReadTypedDate cuts the text into parts, which
 * YearPart, MonthPart and Encoded check. The separators, currency and month names come from
 * FormatSettings() at each call, so the same text can read differently after the settings change.
 */
#include "common/ORUTypedText.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

bool IsDateKind(TDataType AKind) {
  return AKind == dtDateFull || AKind == dtDateYearly || AKind == dtDateMonthly ||
         AKind == dtDateFullWithMonthNames;
}

bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void EraseAll(std::string& s, const std::string& part) {
  // An empty part would be found at position 0 for ever, so a blank currency string must stop
  // here.
  if (part.empty()) return;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part)) s.erase(at, part.size());
}

// K and M multiply amounts only where the currency uses them.
double Multiplier(TDataType AKind, const std::string& ALetters) {
  if (AKind != dtCurrency && AKind != dtNumber) return 1;
  const std::string& currency = FormatSettings().CurrencyString;
  // With another currency the letters are still accepted by ReadTypedAmount but the factor stays
  // 1.
  if (currency != "\xC2\xA3" && currency != "$" && currency != "\xE2\x82\xAC") return 1;
  if (ALetters.find('K') != std::string::npos) return 1000;
  if (ALetters.find('M') != std::string::npos) return 1000000;
  if (ALetters.find('k') != std::string::npos) return 1000;
  if (ALetters.find('m') != std::string::npos) return 1000000;
  return 1;
}

// "12", "12.5", ".5": digits with at most one decimal separator.
std::optional<double> PlainNumber(const std::string& s) {
  // Signs, exponents, blanks and words such as "inf" are turned away here, before the conversion
  // sees them; the caller has already taken off the sign.
  const char decimal = FormatSettings().DecimalSeparator;
  int digits = 0, points = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == decimal)
      ++points;
    else
      return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double v = 0;
  if (!TryStrToFloat(s, v) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A month's number from its number or the start of its name; 0 when neither.
int MonthPart(const std::string& APart) {
  if (IsDigits(APart)) {
    // The length test comes first so that std::stoi cannot overflow on a long run of digits.
    const int m = APart.size() <= 2 ? std::stoi(APart) : 0;
    return m >= 1 && m <= 12 ? m : 0;
  }
  // Three letters are the least that tell the English months apart, as in "Jun" and "Jul"; longer
  // starts such as "Sept" match the long name.
  if (APart.size() < 3) return 0;
  const TFormatSettings& fs = FormatSettings();
  const std::string upper = UpperCase(APart);
  for (int m = 0; m < 12; ++m) {
    const std::string name = UpperCase(fs.LongMonthNames[m]);
    if (upper == UpperCase(fs.ShortMonthNames[m]) || name.compare(0, upper.size(), upper) == 0) return m + 1;
  }
  return 0;
}

// Two or four digits; two-digit years below 50 are this century's.
int YearPart(const std::string& APart) {
  if (!IsDigits(APart) || (APart.size() != 2 && APart.size() != 4)) return 0;
  int y = std::stoi(APart);
  // "49" gives 2049 and "50" gives 1950.
  if (APart.size() == 2) y += y < 50 ? 2000 : 1900;
  return y >= 1 ? y : 0;
}

std::optional<TDateTime> Encoded(int y, int m, int d) {
  TDateTime result = 0;
  // Zero is how YearPart and MonthPart report an unreadable part, so it ends the reading here.
  if (y == 0 || m == 0 || !TryEncodeDate(y, m, d, result)) return std::nullopt;
  return result;
}

std::optional<TDateTime> DayMonthYear(const std::vector<std::string>& AParts) {
  const TFormatSettings& fs = FormatSettings();
  const bool monthFirst =
      !fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == 'm' || fs.ShortDateFormat[0] == 'M');
  // A month by name says which part is the month.
  const bool firstNamed = !IsDigits(AParts[0]);
  const bool secondNamed = !IsDigits(AParts[1]);
  // The day is part 0 or 1 and the month is the other, hence 1 - dayAt below. "Apr 1 2025" puts
  // the day at 1, "1 Apr 2025" at 0; "4/1/2025" follows the short date format and is 1 April where
  // the month comes first. Two named parts fail the digit test on the day.
  const int dayAt = firstNamed ? 1 : secondNamed ? 0 : monthFirst ? 1 : 0;
  const std::string& day = AParts[static_cast<size_t>(dayAt)];
  if (!IsDigits(day) || day.size() > 2) return std::nullopt;
  return Encoded(YearPart(AParts[2]), MonthPart(AParts[1 - dayAt]), std::stoi(day));
}

}  // namespace

std::optional<double> ReadTypedAmount(const std::string& AText, TDataType AKind, const std::string& ASuffix) {
  std::string s = Trim(AText);
  if (s.empty()) return 0.0;
  bool negative = false;
  // Brackets mean a negative figure: "(1,234.5)" loses them here and its comma further down, and
  // ends as -1234.5.
  if (s.front() == '(' && s.back() == ')') {
    negative = true;
    s = Trim(s.substr(1, s.size() - 2));
  }
  // Removed before the sign is looked for, so a currency sign may stand on either side of the
  // minus.
  EraseAll(s, FormatSettings().CurrencyString);
  s = Trim(s);
  if (!s.empty() && s.front() == '-') {
    // Brackets and a minus together, as in "(-5)", are refused rather than read as a double
    // negative.
    if (negative) return std::nullopt;
    negative = true;
    s = Trim(s.substr(1));
  }
  EraseAll(s, FormatSettings().CurrencyString);
  if (AKind == dtPercentage && !s.empty() && s.back() == '%') s.pop_back();
  const std::string suffix = Trim(ASuffix);
  if (AKind == dtNumberSuffix && !suffix.empty() && s.size() >= suffix.size() &&
      LowerCase(s.substr(s.size() - suffix.size())) == LowerCase(suffix))
    s = Trim(s.substr(0, s.size() - suffix.size()));
  // Letters after the figure: a multiplier, or the unit of a suffixed box.
  size_t end = s.size();
  while (end > 0 && (std::isalpha(static_cast<unsigned char>(s[end - 1])) || s[end - 1] == ' ')) --end;
  // For "12.5k" the letters are "k" and the figure "12.5", giving 12500; for "18 Months" they are
  // " Months" and the figure is "18".
  const std::string letters = s.substr(end);
  s = Trim(s.substr(0, end));
  double multiplier = 1;
  if (!Trim(letters).empty()) {
    // A suffixed box takes a unit after the figure ("18 Months", "5 years").
    if (AKind == dtCurrency || AKind == dtNumber) {
      if (Trim(letters).find_first_not_of("kKmM") != std::string::npos) return std::nullopt;
      multiplier = Multiplier(AKind, letters);
    } else if (AKind != dtNumberSuffix) {
      return std::nullopt;
    }
  }
  const char thousands = FormatSettings().ThousandSeparator;
  // If both separators were the same character, erasing it would lose the decimal point and change
  // the value.
  if (thousands != FormatSettings().DecimalSeparator) EraseAll(s, std::string(1, thousands));
  const std::optional<double> v = PlainNumber(s);
  if (!v) return std::nullopt;
  const double result = (negative ? -*v : *v) * multiplier;
  // A finite figure can still overflow once multiplied.
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

std::optional<TDateTime> ReadTypedDate(const std::string& AText, TDataType AKind) {
  const std::string s = Trim(AText);
  if (s.empty()) return 0.0;
  if (s.size() >= 2 && UpperCase(s.substr(0, 2)) == "PE") return PerpDate;
  if (IsDigits(s)) {
    if (s.size() == 6 || s.size() == 8)  // ddmmyy, ddmmyyyy
      return Encoded(YearPart(s.substr(4)), MonthPart(s.substr(2, 2)), std::stoi(s.substr(0, 2)));
    // A year stands for its 1 January. Four digits in another kind of date box are refused, and so
    // are two digits in a year box.
    if (s.size() == 4 && AKind == dtDateYearly) return Encoded(YearPart(s), 1, 1);
    return std::nullopt;
  }
  const char separator = FormatSettings().DateSeparator;
  std::vector<std::string> parts;
  std::string current;
  for (char c : s) {
    if (c == ' ' || c == '/' || c == '-' || c == '.' || c == ',' || c == separator) {
      // Empty pieces are dropped, so a run of separators such as the ", " in "Apr 1, 2025" counts
      // as one.
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.size() == 3) return DayMonthYear(parts);
  // Month and year stand for the first of the month: "4/2025" gives 1 April 2025. Boxes for a full
  // date insist on a day.
  if (parts.size() == 2 && AKind != dtDateFull && AKind != dtDateFullWithMonthNames)
    return Encoded(YearPart(parts[1]), MonthPart(parts[0]), 1);
  return std::nullopt;
}

std::string TypedTextRefusal(const std::string& AText, TDataType AKind) {
  const std::string typed = "\"" + Trim(AText) + "\"";
  if (IsDateKind(AKind)) {
    if (AKind == dtDateYearly) return typed + " is not a year: type a year such as 2025.";
    if (AKind == dtDateMonthly) return typed + " is not a month: type a month and year such as 4/2025.";
    return typed + " is not a date: type the day, month and year, such as 1/4/2025.";
  }
  switch (AKind) {
    case dtCurrency:
      return typed + " is not an amount: type a figure such as 12500, 12.5k or 1.5m.";
    case dtPercentage:
      return typed + " is not a percentage: type a figure such as 7.5.";
    case dtNumberSuffix:
      return typed + " is not a number: type a figure such as 5.";
    default:
      return typed + " is not a number: type a figure such as 1250.";
  }
}
