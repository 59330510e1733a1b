#pragma once
// TVariant: the small tagged value the datasets pass around (field values,
// locate keys, lookup results, aggregate values). Null is its own state,
// distinct from zero and from the empty text. Conversions are lenient: null
// reads as 0, false or "", text converts through the platform's parsers.

#include "platform/Currency.h"
#include "platform/TDateTime.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TVarType : uint8_t { varNull, varBoolean, varInteger, varDouble, varCurrency, varDate, varString };

class TVariant {
 public:
  TVariant() noexcept {}
  TVariant(bool v) noexcept : type_(TVarType::varBoolean) { u_.b = v; }
  TVariant(int v) noexcept : type_(TVarType::varInteger) { u_.i = v; }
  TVariant(long v) noexcept : type_(TVarType::varInteger) { u_.i = v; }
  TVariant(long long v) noexcept : type_(TVarType::varInteger) { u_.i = v; }
  TVariant(double v) noexcept : type_(TVarType::varDouble) { u_.d = v; }
  TVariant(Currency v) noexcept : type_(TVarType::varCurrency) { u_.i = v.Raw(); }
  TVariant(const char* s);
  TVariant(const std::string& s);
  TVariant(std::string&& s);
  static TVariant Null() { return TVariant(); }
  static TVariant FromDateTime(TDateTime dt) noexcept;

  TVariant(const TVariant& o);
  TVariant(TVariant&& o) noexcept;
  TVariant& operator=(const TVariant& o);
  TVariant& operator=(TVariant&& o) noexcept;
  ~TVariant();

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == TVarType::varNull; }
  bool IsString() const { return type_ == TVarType::varString; }
  bool IsNumeric() const;  // integer, double, currency

  bool AsBoolean() const;   // text "True"/"False"/"T"/"Y"..., numbers non-zero
  int64_t AsInt64() const;  // doubles rounded half to even
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;  // text through StrToDateTime
  std::string AsString() const;  // "" for null; "True"/"False"; FloatToStr; DateTimeToStr
  // The held text without a copy; only valid for a string variant.
  const std::string& StrRef() const;

  // Same kind (numbers compare across integer/double/currency) and same value.
  bool operator==(const TVariant& o) const;
  bool operator!=(const TVariant& o) const { return !(*this == o); }

 private:
  void Reset() noexcept;
  TVarType type_ = TVarType::varNull;
  union {
    bool b;
    int64_t i;
    double d;
    std::string* s;
  } u_{};
};

using TVariantArray = std::vector<TVariant>;

inline bool VarIsNull(const TVariant& v) { return v.IsNull(); }
inline TVariant Null() { return TVariant(); }
