/*
 * Implements a value that holds Null, a boolean, a number, a currency amount, a date or a string,
 * and converts between them on request. A type tag tells which member of the union is live:
 * integers and currency share the integer member, doubles and dates share the double, and a string
 * is a heap object owned by the variant. Every change of type must therefore keep tag and union in
 * step, with Reset freeing the old string. The As methods read the tag and convert, while equality
 * compares without parsing strings.
 */
#include "platform/dataset/Variant.h"

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <limits>

namespace {

std::string TypeName(TVarType t) {
  switch (t) {
    case TVarType::varNull:
      return "Null";
    case TVarType::varBoolean:
      return "Boolean";
    case TVarType::varInteger:
      return "Int64";
    case TVarType::varDouble:
      return "Double";
    case TVarType::varCurrency:
      return "Currency";
    case TVarType::varDate:
      return "Date";
    case TVarType::varString:
      return "String";
  }
  return "Unknown";
}

// Being noreturn lets a caller end a switch case with it and need no return value after it.
[[noreturn]] void ConvertFail(TVarType from, const char* to) {
  throw EConvertError("Could not convert variant of type (" + TypeName(from) + ") into type (" + to + ")");
}

int64_t RoundToInt64(double d, TVarType from) {
  // The limit lies just under 2^63 (about 9.223e18), so the cast below cannot overflow; NaN and
  // infinities are refused too.
  if (!std::isfinite(d) || std::fabs(d) > 9.2e18) ConvertFail(from, "Int64");
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int64_t>(std::nearbyint(d));
}

}  // namespace

// A null pointer becomes an empty string, not a Null variant.
TVariant::TVariant(const char* s) : type_(TVarType::varString) { u_.s = new std::string(s ? s : ""); }
TVariant::TVariant(const std::string& s) : type_(TVarType::varString) { u_.s = new std::string(s); }
TVariant::TVariant(std::string&& s) : type_(TVarType::varString) { u_.s = new std::string(std::move(s)); }

TVariant TVariant::FromDateTime(TDateTime dt) noexcept {
  TVariant v;
  v.type_ = TVarType::varDate;
  v.u_.d = dt;
  return v;
}

TVariant::TVariant(const TVariant& o) : type_(o.type_) {
  if (type_ == TVarType::varString)
    u_.s = new std::string(*o.u_.s);
  else
    u_ = o.u_;
}

TVariant::TVariant(TVariant&& o) noexcept : type_(o.type_), u_(o.u_) {
  // The string pointer now belongs to this object. The source must become Null, or both
  // destructors would delete the same string.
  o.type_ = TVarType::varNull;
  o.u_.i = 0;
}

TVariant& TVariant::operator=(const TVariant& o) {
  if (this == &o) return *this;
  if (o.type_ == TVarType::varString) {
    if (type_ == TVarType::varString) {
      *u_.s = *o.u_.s;
      return *this;
    }
    // Copies the string before releasing the old value, so a failed allocation leaves this variant
    // unchanged.
    auto* s = new std::string(*o.u_.s);
    Reset();
    type_ = TVarType::varString;
    u_.s = s;
    return *this;
  }
  Reset();
  type_ = o.type_;
  u_ = o.u_;
  return *this;
}

TVariant& TVariant::operator=(TVariant&& o) noexcept {
  // Without this check, Reset would free the very string about to be taken over.
  if (this == &o) return *this;
  Reset();
  type_ = o.type_;
  u_ = o.u_;
  o.type_ = TVarType::varNull;
  o.u_.i = 0;
  return *this;
}

TVariant::~TVariant() { Reset(); }

void TVariant::Reset() noexcept {
  if (type_ == TVarType::varString) delete u_.s;
  // Going back to Null keeps a second Reset from deleting the string again.
  type_ = TVarType::varNull;
  u_.i = 0;
}

bool TVariant::IsNumeric() const {
  return type_ == TVarType::varInteger || type_ == TVarType::varDouble || type_ == TVarType::varCurrency;
}

bool TVariant::AsBoolean() const {
  switch (type_) {
    case TVarType::varNull:
      return false;
    case TVarType::varBoolean:
      return u_.b;
    case TVarType::varInteger:
    case TVarType::varCurrency:
      return u_.i != 0;
    case TVarType::varDouble:
    case TVarType::varDate:
      return u_.d != 0;
    case TVarType::varString: {
      // Case and surrounding blanks do not matter, so " yes " is true. Text outside both word
      // lists is tried as a number, where nonzero means true, and anything else throws.
      const std::string t = UpperCase(Trim(*u_.s));
      if (t.empty() || t == "FALSE" || t == "F" || t == "N" || t == "NO" || t == "0") return false;
      if (t == "TRUE" || t == "T" || t == "Y" || t == "YES" || t == "-1" || t == "1") return true;
      double d = 0;
      if (TryStrToFloat(t, d)) return d != 0;
      ConvertFail(type_, "Boolean");
    }
  }
  return false;
}

int64_t TVariant::AsInt64() const {
  switch (type_) {
    case TVarType::varNull:
      return 0;
    case TVarType::varBoolean:
      return u_.b ? 1 : 0;
    case TVarType::varInteger:
      return u_.i;
    case TVarType::varCurrency:
      // Currency is stored as an integer scaled by 10000: 2.5 is held as 25000, which divides back
      // to 2.5 and rounds to 2.
      return RoundToInt64(static_cast<double>(u_.i) / 10000.0, type_);
    case TVarType::varDouble:
    case TVarType::varDate:
      return RoundToInt64(u_.d, type_);
    case TVarType::varString: {
      int64_t i = 0;
      // Whole numbers are parsed directly first, because a double cannot hold every integer above
      // 2^53 exactly. Only text that fails here goes through a double and is rounded.
      if (TryStrToInt64(Trim(*u_.s), i)) return i;
      double d = 0;
      if (TryStrToFloat(Trim(*u_.s), d)) return RoundToInt64(d, type_);
      throw EConvertError("'" + *u_.s + "' is not a valid integer value");
    }
  }
  return 0;
}

double TVariant::AsFloat() const {
  switch (type_) {
    case TVarType::varNull:
      return 0;
    case TVarType::varBoolean:
      return u_.b ? 1 : 0;
    case TVarType::varInteger:
      return static_cast<double>(u_.i);
    case TVarType::varCurrency:
      return Currency::FromRaw(u_.i).ToDouble();
    case TVarType::varDouble:
    case TVarType::varDate:
      return u_.d;
    case TVarType::varString: {
      const std::string t = Trim(*u_.s);
      if (t.empty()) return 0;
      return StrToFloat(t);
    }
  }
  return 0;
}

Currency TVariant::AsCurrency() const {
  switch (type_) {
    case TVarType::varCurrency:
      return Currency::FromRaw(u_.i);
    case TVarType::varInteger:
      return Currency::FromInt(u_.i);
    case TVarType::varString: {
      const std::string t = Trim(*u_.s);
      if (t.empty()) return Currency();
      Currency c;
      // Tries an exact currency parse with the configured decimal separator before falling back to
      // a double. Integers and currency values also avoid the double; the remaining types go
      // through AsFloat, so Null gives 0.
      if (TryStrToCurr(t, c, FormatSettings().DecimalSeparator)) return c;
      return Currency::FromDouble(StrToFloat(t));
    }
    default:
      return Currency::FromDouble(AsFloat());
  }
}

TDateTime TVariant::AsDateTime() const {
  if (type_ == TVarType::varString) {
    const std::string t = Trim(*u_.s);
    if (t.empty()) return 0;
    return StrToDateTime(t);
  }
  // Numbers are taken unchanged as the date value, and Null becomes 0.
  return AsFloat();
}

std::string TVariant::AsString() const {
  switch (type_) {
    case TVarType::varNull:
      return std::string();
    case TVarType::varBoolean:
      return u_.b ? "True" : "False";
    case TVarType::varInteger:
      return IntToStr(u_.i);
    case TVarType::varDouble:
      return FloatToStr(u_.d);
    case TVarType::varCurrency: {
      std::string s = CurrToStr(Currency::FromRaw(u_.i));
      const char sep = FormatSettings().DecimalSeparator;
      // Puts the configured separator in place of the point, matching what AsCurrency expects when
      // it parses text.
      if (sep != '.')
        for (char& c : s)
          if (c == '.') c = sep;
      return s;
    }
    case TVarType::varDate:
      return DateTimeToStr(u_.d);
    case TVarType::varString:
      return *u_.s;
  }
  return std::string();
}

// Does no conversion: a variant that is not a string answers a shared empty string. Otherwise the
// reference points into this variant and ends with its current string.
const std::string& TVariant::StrRef() const {
  static const std::string empty;
  return type_ == TVarType::varString ? *u_.s : empty;
}

bool TVariant::operator==(const TVariant& o) const {
  if (type_ == o.type_) {
    switch (type_) {
      case TVarType::varNull:
        return true;
      case TVarType::varBoolean:
        return u_.b == o.u_.b;
      case TVarType::varInteger:
      case TVarType::varCurrency:
        return u_.i == o.u_.i;
      case TVarType::varDouble:
      case TVarType::varDate:
        return u_.d == o.u_.d;
      case TVarType::varString:
        return *u_.s == *o.u_.s;
    }
  }
  // Numbers and dates of different types are compared as doubles, so currency 2.5 equals double
  // 2.5. Other mixed pairs are unequal: the string "1" does not equal the integer 1, and Null
  // equals only Null.
  const bool numA = IsNumeric() || type_ == TVarType::varDate;
  const bool numB = o.IsNumeric() || o.type_ == TVarType::varDate;
  if (numA && numB) return AsFloat() == o.AsFloat();
  return false;
}
