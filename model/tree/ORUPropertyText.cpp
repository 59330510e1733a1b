#include "model/tree/ORUPropertyText.h"

#include "model/tree/ORUSaveableObject.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

const std::string kEscapeMark = "#ml#";

bool TryReadNumber(const std::string& text, double& value) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  if (TryStrToFloat(text, value, inv)) return true;
  if (text.find('.') == std::string::npos && text.find(',') != std::string::npos) {
    std::string withPoint = text;
    for (char& c : withPoint) {
      if (c == ',') c = '.';
    }
    return TryStrToFloat(withPoint, value, inv);
  }
  return false;
}

// 15 significant digits; the exponent form only below 0.00001 or beyond 15
// integer digits, so 0.00005 stays "0.00005".
std::string NumberText(double v) {
  const std::string text = FloatToStr(v, TFormatSettings::Invariant());
  const size_t e = text.find("E-5");
  if (e == std::string::npos || e + 3 != text.size()) return text;
  const bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  return (negative ? "-0.0000" : "0.0000") + digits;
}

}  // namespace

std::string EscapeFileValue(const std::string& AValue) {
  const bool needed = AValue.find_first_of("\r\n") != std::string::npos || AValue.rfind(kEscapeMark, 0) == 0;
  if (!needed) return AValue;
  std::string out = kEscapeMark;
  for (char c : AValue) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeFileValue(const std::string& AText) {
  if (AText.rfind(kEscapeMark, 0) != 0) return AText;
  std::string out;
  for (size_t i = kEscapeMark.size(); i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\\' && i + 1 < AText.size()) {
      const char n = AText[++i];
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
    } else {
      out += c;
    }
  }
  return out;
}

std::string PropertyValueToText(const TORUPropInfo& AProp, const TORUPropValue& AValue) {
  switch (AProp.Type) {
    case TORUPropType::ptString: return EscapeFileValue(std::get<std::string>(AValue));
    case TORUPropType::ptInteger: return IntToStr(std::get<int32_t>(AValue));
    case TORUPropType::ptInt64: return IntToStr(std::get<int64_t>(AValue));
    case TORUPropType::ptDouble:
    case TORUPropType::ptDateTime: return NumberText(std::get<double>(AValue));
    case TORUPropType::ptCurrency: return NumberText(std::get<Currency>(AValue).ToDouble());
    case TORUPropType::ptBoolean: return std::get<bool>(AValue) ? "True" : "False";
    case TORUPropType::ptEnum: return AProp.Enum->NameOf(std::get<int32_t>(AValue));
  }
  return "";
}

std::string GetPropertyText(const TORUSaveableObject& AObject, const TORUPropInfo& AProp) {
  return PropertyValueToText(AProp, AProp.Get(AObject));
}

bool TryTextToPropertyValue(const TORUPropInfo& AProp, const std::string& AText, TORUPropValue& AValue) {
  switch (AProp.Type) {
    case TORUPropType::ptString: AValue = UnescapeFileValue(AText); return true;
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
    case TORUPropType::ptDouble:
    case TORUPropType::ptDateTime: {
      double v = 0;
      if (!TryReadNumber(AText, v)) return false;
      AValue = v;
      return true;
    }
    case TORUPropType::ptCurrency: {
      Currency c;
      if (TryStrToCurr(AText, c)) {
        AValue = c;
        return true;
      }
      double v = 0;
      if (!TryReadNumber(AText, v)) return false;
      try {
        AValue = Currency::FromDouble(v);
      } catch (const Exception&) {
        return false;
      }
      return true;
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
      if (!AProp.Enum || !AProp.Enum->ValueOf(AText, v)) return false;
      AValue = static_cast<int32_t>(v);
      return true;
    }
  }
  return false;
}

void SetPropertyText(TORUSaveableObject& AObject, const TORUPropInfo& AProp, const std::string& AText) {
  TORUPropValue value;
  if (!TryTextToPropertyValue(AProp, AText, value)) {
    throw EConvertError("'" + AText + "' is not a valid value for " + AProp.Name);
  }
  AProp.Set(AObject, value);
}
