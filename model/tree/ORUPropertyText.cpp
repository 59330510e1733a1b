/*
 * Turns property values into one-line file text and back. GetPropertyText reads a property and
 * hands it to PropertyValueToText; SetPropertyText takes the opposite path through
 * TryTextToPropertyValue and then calls the setter. Both directions switch on the property's type,
 * so a change to one type's form must be made in both. Numbers use invariant settings, whatever
 * the user's locale, and strings go through an escape form that keeps line breaks within one line.
 */
#include "model/tree/ORUPropertyText.h"

#include "model/tree/ORUSaveableObject.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"

namespace {

const std::string kEscapeMark = "#ml#";
// The first day after 31 December 9999.
constexpr double kPastMaxDate = 2958466.0;

// Built once: the file forms of every value use it.
const TFormatSettings& Invariant() {
  static const TFormatSettings invariant = TFormatSettings::Invariant();
  return invariant;
}

// Only the file's own form: a comma is neither a decimal point nor a
// thousands separator ("10,000" could be either).
bool TryReadNumber(const std::string& text, double& value) { return TryStrToFloat(text, value, Invariant()); }

// 15 significant digits; the exponent form only below 0.00001 or beyond 15
// integer digits, so 0.00005 stays "0.00005".
std::string NumberText(double v) {
  const std::string text = FloatToStr(v, Invariant());
  // Only an exponent of exactly -5 is rewritten: the size check lets "1E-50" through unchanged.
  // For "-1.25E-5" the loop skips the sign and the point and collects "125", giving "-0.0000125".
  const size_t e = text.find("E-5");
  if (e == std::string::npos || e + 3 != text.size()) return text;
  const bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  return (negative ? "-0.0000" : "0.0000") + digits;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Expects a character that passed IsHexDigit; setting bit 0x20 folds upper case to lower, so 'A'
// and 'a' both give 10.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The length of the escape sequence at `i` (a backslash), 0 when there is none.
size_t EscapeLength(const std::string& text, size_t i) {
  if (i + 1 >= text.size()) return 0;
  const char n = text[i + 1];
  if (n == '\\' || n == 'r' || n == 'n') return 2;
  // \xHH stands for a blank or a control character only
  if (n == 'x' && i + 3 < text.size() && IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) &&
      HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]) <= ' ')
    return 4;
  return 0;
}

// Tells encoded text from a plain value that merely starts with the mark: "#ml#abc" has no escape
// after the mark and is read back as it stands.
bool HoldsEscape(const std::string& text) {
  for (size_t i = kEscapeMark.size(); i < text.size(); ++i) {
    if (text[i] == '\\' && EscapeLength(text, i) != 0) return true;
  }
  return false;
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string EscapeFileValue(const std::string& AValue) {
  // A value that starts with the mark and holds a backslash could be taken for encoded text, so it
  // is encoded too: "#ml#a\b" becomes "#ml##ml#a\\b", and reading strips just the first mark.
  const bool marked = AValue.rfind(kEscapeMark, 0) == 0;
  const bool needed =
      AValue.find_first_of("\r\n") != std::string::npos || (marked && AValue.find('\\') != std::string::npos);
  if (!needed) return AValue;
  std::string out = kEscapeMark;
  for (size_t i = 0; i < AValue.size(); ++i) {
    const char c = AValue[i];
    const bool last = i + 1 == AValue.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (last && static_cast<unsigned char>(c) <= ' ') {
      // the reader trims blanks and control characters from the line's end
      out += "\\x";
      // Two hex digits, high half first: a final blank (32) is written as "\x20", a final tab as
      // "\x09".
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeFileValue(const std::string& AText) {
  if (AText.rfind(kEscapeMark, 0) != 0 || !HoldsEscape(AText)) return AText;
  std::string out;
  for (size_t i = kEscapeMark.size(); i < AText.size(); ++i) {
    const char c = AText[i];
    // A backslash that begins no known sequence has length 0 and is copied as an ordinary
    // character.
    const size_t length = c == '\\' ? EscapeLength(AText, i) : 0;
    if (length == 0) {
      out += c;
      continue;
    }
    const char n = AText[i + 1];
    if (n == 'x') {
      out += static_cast<char>(HexValue(AText[i + 2]) * 16 + HexValue(AText[i + 3]));
    } else {
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
    }
    // The loop's own ++i takes the last step past the sequence.
    i += length - 1;
  }
  return out;
}

// AValue must hold the alternative that belongs to AProp.Type, since each case fetches it by that
// type.
std::string PropertyValueToText(const TORUPropInfo& AProp, const TORUPropValue& AValue) {
  switch (AProp.Type) {
    case TORUPropType::ptString:
      return EscapeFileValue(std::get<std::string>(AValue));
    case TORUPropType::ptInteger:
      return IntToStr(std::get<int32_t>(AValue));
    case TORUPropType::ptInt64:
      return IntToStr(std::get<int64_t>(AValue));
    case TORUPropType::ptDouble:
    case TORUPropType::ptDateTime:
      return NumberText(std::get<double>(AValue));
    case TORUPropType::ptCurrency:
      return CurrToStr(std::get<Currency>(AValue), Invariant());
    case TORUPropType::ptBoolean:
      return std::get<bool>(AValue) ? "True" : "False";
    case TORUPropType::ptEnum:
      return AProp.Enum->NameOf(std::get<int32_t>(AValue));
  }
  return "";
}

std::string GetPropertyText(const TORUSaveableObject& AObject, const TORUPropInfo& AProp) {
  return PropertyValueToText(AProp, AProp.Get(AObject));
}

// Returns false for text that does not fit the type and leaves AValue untouched, because each case
// assigns only after its conversion succeeded.
bool TryTextToPropertyValue(const TORUPropInfo& AProp, const std::string& AText, TORUPropValue& AValue) {
  switch (AProp.Type) {
    case TORUPropType::ptString:
      AValue = UnescapeFileValue(AText);
      return true;
    case TORUPropType::ptInteger: {
      int v = 0;
      if (!TryStrToInt(AText, v)) return false;
      AValue = static_cast<int32_t>(v);
      return true;
    }
    case TORUPropType::ptInt64: {
      int64_t v = 0;
      if (!TryStrToInt64(AText, v)) return false;
      AValue = v;
      return true;
    }
    case TORUPropType::ptDouble: {
      double v = 0;
      if (!TryReadNumber(AText, v)) return false;
      AValue = v;
      return true;
    }
    case TORUPropType::ptDateTime: {
      double v = 0;
      // The upper bound is exclusive, so any time of day on 31 December 9999, such as 2958465.75,
      // is still accepted.
      if (!TryReadNumber(AText, v) || v < MinDateTime || v >= kPastMaxDate) return false;
      AValue = v;
      return true;
    }
    case TORUPropType::ptCurrency: {
      Currency c;
      if (TryStrToCurr(AText, c, '.')) {
        AValue = c;
        return true;
      }
      return false;
    }
    case TORUPropType::ptBoolean:
      if (SameText(AText, "True")) {
        AValue = true;
        return true;
      }
      if (SameText(AText, "False")) {
        AValue = false;
        return true;
      }
      return false;
    case TORUPropType::ptEnum: {
      int v = 0;
      // A property without an enum table, or a name the table does not know, counts as a failed
      // conversion.
      if (!AProp.Enum || !AProp.Enum->ValueOf(AText, v)) return false;
      AValue = static_cast<int32_t>(v);
      return true;
    }
  }
  return false;
}

void SetPropertyText(TORUSaveableObject& AObject, const TORUPropInfo& AProp, const std::string& AText) {
  TORUPropValue value;
  // The text is converted in full before the setter runs, so bad text throws with the object
  // unchanged.
  if (!TryTextToPropertyValue(AProp, AText, value)) {
    throw EConvertError("'" + AText + "' is not a valid value for " + AProp.Name);
  }
  AProp.Set(AObject, value);
}
