/*
 * Converts field values between stored variants, typed accessors and text. Reads and writes go
 * through the owning dataset's GetFieldValue and SetFieldValue; a field object keeps only settings
 * and a pointer to that dataset. Text coming in passes through the virtual ParseText, text going
 * out through the virtual GetText, and subclasses override these for their own formats.
 * ConvertValue and ConvertForFieldType bring a value to the stored form of a field type. Field
 * kind and size can be changed only while the owning dataset is closed or the field is unattached.
 */
#include "platform/dataset/Field.h"

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetInternal.h"

#include <cmath>
#include <fstream>
#include <sstream>

// A memo counts as a blob and not as a string, so code that must cover text of both sorts tests
// both groups, as ParseText does. Boolean, dataset, aggregate and unknown types belong to none of
// the groups below.
bool IsStringType(TFieldType t) { return t == TFieldType::ftString || t == TFieldType::ftWideString; }
bool IsBlobType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftBlob || t == TFieldType::ftGraphic;
}
bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}
bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
         t == TFieldType::ftFMTBcd;
}
bool IsNumericType(TFieldType t) { return IsIntegerType(t) || IsFloatType(t); }
bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

std::string FieldTypeName(TFieldType t) {
  switch (t) {
    case TFieldType::ftUnknown:
      return "Unknown";
    case TFieldType::ftString:
      return "String";
    case TFieldType::ftWideString:
      return "WideString";
    case TFieldType::ftMemo:
      return "Memo";
    case TFieldType::ftBlob:
      return "Blob";
    case TFieldType::ftGraphic:
      return "Graphic";
    case TFieldType::ftSmallint:
      return "SmallInt";
    case TFieldType::ftInteger:
      return "Integer";
    case TFieldType::ftLargeint:
      return "LargeInt";
    case TFieldType::ftFloat:
      return "Float";
    case TFieldType::ftCurrency:
      return "Currency";
    case TFieldType::ftBCD:
      return "BCD";
    case TFieldType::ftFMTBcd:
      return "FMTBcd";
    case TFieldType::ftDate:
      return "Date";
    case TFieldType::ftTime:
      return "Time";
    case TFieldType::ftDateTime:
      return "DateTime";
    case TFieldType::ftBoolean:
      return "Boolean";
    case TFieldType::ftDataSet:
      return "DataSet";
    case TFieldType::ftAggregate:
      return "Aggregate";
  }
  // Reached only when t holds a number that matches no enumerator, since the switch covers them
  // all.
  return "Unknown";
}

// ---------------------------------------------------------------- TField

TField::TField(TFieldType type) : type_(type) {}

TField::~TField() = default;

void TField::SetLookupDataSet(TDataSet* ds) { lookupDataSet_.Reset(ds); }

void TField::SetFieldName(const std::string& name) { name_ = name; }

void TField::SetFieldKind(TFieldKind k) {
  if (dataSet_ && dataSet_->Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  kind_ = k;
}

// Moves ownership together with the attachment. The field must have been made with new, because
// the dataset receives it in a unique_ptr. Going from one dataset to another releases it from the
// old one first; passing the current dataset changes nothing.
void TField::SetDataSet(TDataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) {
    // ReleaseField hands back an owning pointer to this very object. Without release() it would
    // delete the field at the end of the block, while this method is still running on it.
    std::unique_ptr<TField> self = dataSet_->ReleaseField(*this);
    (void)self.release();  // the caller owns a detached field
  }
  if (ds) ds->AdoptField(std::unique_ptr<TField>(this));
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

// column_ counts from 0, so column 0 answers 1. Internal-calc fields also have a record column,
// but the kind test makes them answer 0.
int TField::FieldNo() const { return column_ >= 0 && kind_ == TFieldKind::fkData ? column_ + 1 : 0; }

void TField::SetSize(int size) {
  if (dataSet_ && dataSet_->Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  size_ = size;
}

// A width set explicitly wins. Otherwise a string field takes its size, so size 50 gives 50 and
// size 0 gives 20, and the other types get a fixed width.
int TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  if (IsStringType(type_)) return size_ > 0 ? size_ : 20;
  switch (type_) {
    case TFieldType::ftBoolean:
      return 5;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
      return 10;
    case TFieldType::ftDateTime:
      return 18;
    default:
      return 10;
  }
}

bool TField::IsNull() const { return Value().IsNull(); }

// An unattached field reads as null, while SetValue on it throws.
TVariant TField::Value() const {
  if (!dataSet_) return TVariant();
  return dataSet_->GetFieldValue(*this);
}

void TField::SetValue(const TVariant& v) {
  if (!dataSet_) throw EDatabaseError("Field '" + name_ + "' has no dataset");
  dataSet_->SetFieldValue(*this, v);
}

TVariant TField::OldValue() const {
  if (!dataSet_) return TVariant();
  return dataSet_->GetOldFieldValue(*this);
}

// Plain text of the value: DisplayFormat, EditFormat and OnGetText play no part for ordinary
// fields, which is how it differs from Text and DisplayText. Null and an empty string both come
// back empty, so use IsNull to tell them apart.
std::string TField::AsString() const {
  const TVariant v = Value();
  if (v.IsNull()) return std::string();
  switch (type_) {
    case TFieldType::ftDate:
      return DateToStr(v.AsDateTime());
    case TFieldType::ftTime:
      return TimeToStr(v.AsDateTime());
    case TFieldType::ftDateTime:
      return DateTimeToStr(v.AsDateTime());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return FloatToStr(v.AsFloat());
    case TFieldType::ftBoolean:
      return v.AsBoolean() ? "True" : "False";
    case TFieldType::ftDataSet:
      return GetText(v, false);
    default:
      return v.AsString();
  }
}

// The virtual ParseText decides what the text means. Blank text sets a number, date or boolean
// field to null, but a string field receives it unchanged.
void TField::SetAsString(const std::string& s) { SetValue(ParseText(s)); }

double TField::AsFloat() const { return Value().AsFloat(); }
void TField::SetAsFloat(double v) { SetValue(TVariant(v)); }
int TField::AsInteger() const { return Value().AsInteger(); }
void TField::SetAsInteger(int v) { SetValue(TVariant(v)); }
int64_t TField::AsLargeInt() const { return Value().AsInt64(); }
void TField::SetAsLargeInt(int64_t v) { SetValue(TVariant(static_cast<long long>(v))); }
Currency TField::AsCurrency() const { return Value().AsCurrency(); }
void TField::SetAsCurrency(Currency v) { SetValue(TVariant(v)); }
TDateTime TField::AsDateTime() const { return Value().AsDateTime(); }
void TField::SetAsDateTime(TDateTime v) { SetValue(TVariant::FromDateTime(v)); }

bool TField::AsBoolean() const {
  const TVariant v = Value();
  // A text value goes through the virtual ParseText first, so a boolean field understands its own
  // DisplayValues here too.
  if (v.IsString()) return ParseText(v.StrRef()).AsBoolean();
  return v.AsBoolean();
}

void TField::SetAsBoolean(bool v) { SetValue(TVariant(v)); }

std::string TField::Text() const {
  // The handler replaces the normal text completely. It starts with an empty s, so a handler that
  // leaves s alone produces empty text.
  if (OnGetText) {
    std::string s;
    OnGetText(const_cast<TField&>(*this), s, false);
    return s;
  }
  return GetText(Value(), false);
}

// With OnSetText set, nothing is stored here; the handler has to assign the value itself.
void TField::SetText(const std::string& s) {
  if (OnSetText)
    OnSetText(*this, s);
  else
    SetAsString(s);
}

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string s;
    OnGetText(const_cast<TField&>(*this), s, true);
    return s;
  }
  return GetText(Value(), true);
}

void TField::AssignValue(const TField& source) { SetValue(source.Value()); }

// Skips OnGetText, so for a field with a handler the result can differ from Text or DisplayText.
std::string TField::FormatValue(const TVariant& v, bool displayText) const { return GetText(v, displayText); }

std::string TField::GetText(const TVariant& v, bool) const {
  if (v.IsNull()) return std::string();
  if (IsIntegerType(type_)) {
    const std::string& fmt = displayFormat_;
    if (!fmt.empty()) return FormatFloat(fmt, static_cast<double>(v.AsInt64()));
  }
  return v.AsString();
}

// String and blob text is kept exactly, spaces included. For the other types it is trimmed and
// blank means null: in an integer field " 42 " gives 42 and "   " gives null.
TVariant TField::ParseText(const std::string& s) const {
  if (IsStringType(type_) || IsBlobType(type_)) return TVariant(s);
  const std::string t = Trim(s);
  if (t.empty()) return TVariant();
  switch (type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      return TVariant(StrToInt(t));
    case TFieldType::ftLargeint:
      return TVariant(static_cast<long long>(StrToInt64(t)));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return TVariant(StrToFloat(t));
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      Currency c;
      // Reading straight into Currency avoids a detour through binary floating point. Only text
      // refused here is read as a double and then converted.
      if (TryStrToCurr(t, c, FormatSettings().DecimalSeparator)) return TVariant(c);
      return TVariant(Currency::FromDouble(StrToFloat(t)));
    }
    case TFieldType::ftDate:
      return TVariant::FromDateTime(StrToDate(t));
    case TFieldType::ftTime:
      return TVariant::FromDateTime(StrToTime(t));
    case TFieldType::ftDateTime:
      return TVariant::FromDateTime(StrToDateTime(t));
    case TFieldType::ftBoolean:
      return TVariant(StrToBool(t));
    default:
      return TVariant(s);
  }
}

namespace {

// Smallint and integer fields refuse values outside their range.
void CheckIntegerRange(const TVariant& v, TFieldType type, const std::string& fieldName) {
  if (v.IsNull() || (type != TFieldType::ftSmallint && type != TFieldType::ftInteger)) return;
  const long long lo = type == TFieldType::ftSmallint ? -32768 : -2147483648LL;
  const long long hi = type == TFieldType::ftSmallint ? 32767 : 2147483647LL;
  const long long x = v.AsInt64();
  // Both limits are allowed values. For example, 40000 is refused for a smallint field but
  // accepted for an integer field, and 32767 fits both.
  if (x < lo || x > hi)
    throw EDatabaseError(std::to_string(x) + " is not a valid value for field '" + fieldName +
                         "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
}

}  // namespace

TVariant TField::ConvertValue(const TVariant& v) const {
  if (v.IsNull()) return v;
  // Text for a non-text field uses the field's own ParseText, so overrides such as the boolean
  // display values apply. The parsed value is returned directly, without passing through
  // ConvertForFieldType.
  if (v.IsString() && !IsStringType(type_) && !IsBlobType(type_)) {
    TVariant parsed = ParseText(v.StrRef());
    CheckIntegerRange(parsed, type_, DisplayName());
    return parsed;
  }
  // Infinity and NaN are refused before any conversion. Currency values skip the test because a
  // fixed-point number is always finite; the integer check below skips integers for the same
  // reason.
  if ((IsFloatType(type_) || IsDateTimeType(type_)) && v.VarType() != TVarType::varCurrency &&
      !std::isfinite(v.AsFloat()))
    throw EDatabaseError("Invalid floating point value for field '" + name_ + "'");
  if (IsIntegerType(type_) && v.VarType() != TVarType::varInteger && !std::isfinite(v.AsFloat()))
    throw EDatabaseError("Invalid floating point value for field '" + name_ + "'");
  // Checked here so that the error carries the field's display name: the call below passes no
  // name, and its own range check would report an empty one.
  if (IsIntegerType(type_))
    CheckIntegerRange(TVariant(static_cast<long long>(v.AsInt64())), type_, DisplayName());
  return ConvertForFieldType(v, type_, size_);
}

// Works from type and size alone, without a field object, so display values and overridden parsing
// do not apply. Null stays null for each type.
TVariant ConvertForFieldType(const TVariant& v, TFieldType type, int size, const std::string& fieldName) {
  if (v.IsNull()) return v;
  // Blank text becomes null for non-text types, matching ParseText. String and blob types keep it
  // as a real, non-null value.
  if (v.IsString() && !IsStringType(type) && !IsBlobType(type) && Trim(v.StrRef()).empty()) return TVariant();
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      std::string s = v.IsString() ? v.StrRef() : v.AsString();
      // Must come before the cut to size, which counts UTF-8 characters. A lone byte 0xE9, for
      // instance, is not valid UTF-8 and is read as Windows-1252 "é", which then takes two bytes.
      if (!IsValidUtf8(s)) s = Windows1252ToUtf8(s);  // text from outside
      // Size limits characters, not bytes, and 0 means no limit. The byte count is a quick first
      // test, since a text never has more characters than bytes. With size 5, "héllo" has 6 bytes
      // but 5 characters, so it is kept whole.
      if (size > 0 && s.size() > static_cast<size_t>(size) && Utf8Length(s) > static_cast<size_t>(size))
        s = Utf8Left(s, static_cast<size_t>(size));
      return TVariant(std::move(s));
    }
    case TFieldType::ftMemo: {
      std::string s = v.IsString() ? v.StrRef() : v.AsString();
      if (!IsValidUtf8(s)) s = Windows1252ToUtf8(s);
      return TVariant(std::move(s));
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      // Blob bytes are passed on without the UTF-8 repair used for strings and memos, which would
      // alter binary data.
      return v.IsString() ? v : TVariant(v.AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
      TVariant out(static_cast<long long>(v.AsInt64()));
      CheckIntegerRange(out, type, fieldName);
      return out;
    }
    case TFieldType::ftLargeint:
      return TVariant(static_cast<long long>(v.AsInt64()));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      // ftCurrency is stored as a double like ftFloat; only the BCD types below are stored as
      // fixed-point Currency.
      return TVariant(v.AsFloat());
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return TVariant(v.AsCurrency());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      // Text is tried with ParseDateText first; if that fails, the variant's own date conversion
      // decides the outcome.
      if (v.IsString()) {
        TDateTime dt = 0;
        if (ParseDateText(v.StrRef(), dt)) return TVariant::FromDateTime(dt);
      }
      return TVariant::FromDateTime(v.AsDateTime());
    }
    case TFieldType::ftBoolean:
      return TVariant(v.AsBoolean());
    default:
      return v;
  }
}

// ---------------------------------------------------------------- kinds

TStringField::TStringField(TFieldType type, int size) : TField(type) { SetSize(size); }

// Edit text uses EditFormat and falls back to DisplayFormat when that is empty; display text uses
// DisplayFormat only. With no format at all, a currency field shows CurrencyDecimals decimals, and
// a plain one a general number with up to precision_ digits.
std::string TFloatField::GetText(const TVariant& v, bool displayText) const {
  if (v.IsNull()) return std::string();
  const std::string& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  const double d = v.AsFloat();
  if (fmt.empty()) {
    if (currency_) {
      const int dec = FormatSettings().CurrencyDecimals;
      return displayText ? FloatToStrF(d, TFloatFormat::ffCurrency, precision_, dec)
                         : FloatToStrF(d, TFloatFormat::ffFixed, precision_, dec);
    }
    return FloatToStrF(d, TFloatFormat::ffGeneral, precision_, 0);
  }
  return FormatFloat(fmt, d);
}

// Four decimals match what a Currency can hold. SetSize cannot throw here, as the field has no
// dataset yet.
TBCDField::TBCDField(TFieldType t) : TNumericField(t) { SetSize(4); }

// Chooses the format as TFloatField does, but formats a Currency instead of a double. Without a
// format or the currency flag the variant's own text is used, and precision_ has no influence.
std::string TBCDField::GetText(const TVariant& v, bool displayText) const {
  if (v.IsNull()) return std::string();
  const std::string& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  // The leading :: is needed because the member function Currency() hides the type of the same
  // name inside this class.
  const ::Currency c = v.AsCurrency();
  if (fmt.empty()) {
    if (currency_) {
      const int dec = FormatSettings().CurrencyDecimals;
      return displayText ? CurrToStrF(c, TFloatFormat::ffCurrency, dec)
                         : CurrToStrF(c, TFloatFormat::ffFixed, dec);
    }
    return v.AsString();
  }
  return FormatCurr(fmt, c);
}

// DisplayFormat affects display text only. Edit text, and display text without a format, use the
// default for the type: the short date, the long time, or "c", which combines date and time.
std::string TDateTimeField::GetText(const TVariant& v, bool displayText) const {
  if (v.IsNull()) return std::string();
  std::string fmt = displayText ? DisplayFormat() : std::string();
  if (fmt.empty()) {
    switch (DataType()) {
      case TFieldType::ftDate:
        fmt = FormatSettings().ShortDateFormat;
        break;
      case TFieldType::ftTime:
        fmt = FormatSettings().LongTimeFormat;
        break;
      default:
        fmt = "c";
        break;
    }
  }
  return FormatDateTime(fmt, v.AsDateTime());
}

namespace {
// "Yes;No" gives "Yes" and "No". Without a semicolon the whole text stands for true and false is
// empty; only the first semicolon splits, so "A;B;C" gives "A" and "B;C".
void SplitDisplayValues(const std::string& dv, std::string& t, std::string& f) {
  if (dv.empty()) {
    t = "True";
    f = "False";
    return;
  }
  const auto p = dv.find(';');
  t = p == std::string::npos ? dv : dv.substr(0, p);
  f = p == std::string::npos ? std::string() : dv.substr(p + 1);
}
}  // namespace

std::string TBooleanField::GetText(const TVariant& v, bool) const {
  if (v.IsNull()) return std::string();
  std::string t, f;
  SplitDisplayValues(displayValues_, t, f);
  return v.AsBoolean() ? t : f;
}

// Accepts the beginning of a display text, ignoring case, because x is compared with equally many
// leading characters of each. With "Yes;No", "y" gives true and "n" gives false. Blank input gives
// null.
TVariant TBooleanField::ParseText(const std::string& s) const {
  const std::string x = Trim(s);
  if (x.empty()) return TVariant();
  std::string t, f;
  SplitDisplayValues(displayValues_, t, f);
  if (!t.empty() && SameText(x, Copy(t, 1, static_cast<int>(x.size()))) &&
      !SameText(x, Copy(f, 1, static_cast<int>(x.size()))))
    return TVariant(true);
  if (!f.empty() && SameText(x, Copy(f, 1, static_cast<int>(x.size())))) return TVariant(false);
  if (SameText(x, t)) return TVariant(true);
  bool b = false;
  // General boolean texts such as "True" remain accepted when the display values are different
  // words.
  if (TryStrToBool(x, b)) return TVariant(b);
  throw EDatabaseError("'" + s + "' is not a valid boolean value for field '" + FieldName() + "'");
}

// Reads the whole file into memory before touching the field, so a file that cannot be opened
// leaves the value as it was. An empty file sets an empty string, not null.
void TBlobField::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + fileName + "\"");
  std::ostringstream ss;
  ss << in.rdbuf();
  SetValue(TVariant(ss.str()));
}

// Replaces an existing file. AsString supplies the actual bytes instead of the "(BLOB)"
// placeholder, and a null value produces an empty file.
void TBlobField::SaveToFile(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::binary);
  if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
  const std::string s = AsString();
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// Display text is only a marker whose case tells whether there is content: "(Blob)" when null or
// empty, "(BLOB)" when filled, and likewise for graphics. Edit text is the content itself. The
// null test must precede StrRef, and a non-null value has to hold a string.
std::string TBlobField::GetText(const TVariant& v, bool displayText) const {
  if (!displayText) return v.AsString();
  const bool graphic = DataType() == TFieldType::ftGraphic;
  if (v.IsNull() || v.StrRef().empty()) return graphic ? "(Graphic)" : "(Blob)";
  return graphic ? "(GRAPHIC)" : "(BLOB)";
}

std::string TMemoField::GetText(const TVariant& v, bool displayText) const {
  if (!displayText) return v.AsString();
  return v.IsNull() || v.StrRef().empty() ? "(Memo)" : "(MEMO)";
}

// Clears the nested dataset's pointer back to this field, which would otherwise dangle once the
// field is gone.
TDataSetField::~TDataSetField() {
  if (nested_) nested_->dataSetField_ = nullptr;
}

std::string TDataSetField::GetText(const TVariant&, bool) const { return "(DATASET)"; }

// ---------------------------------------------------------------- aggregate field

TAggregateField::TAggregateField()
    : TField(TFieldType::ftAggregate), aggregate_(std::make_unique<TAggregate>()) {
  // Allowed because no dataset is attached during construction. The aggregate kind also makes
  // FieldNo answer 0.
  SetFieldKind(TFieldKind::fkAggregate);
}

// Defined here because destroying the unique_ptr needs the complete TAggregate, which the header
// only declares.
TAggregateField::~TAggregateField() = default;

// These accessors forward to the owned TAggregate. The field keeps no copy, so a change made
// through Aggregate() shows here at once.
const std::string& TAggregateField::Expression() const { return aggregate_->Expression(); }
void TAggregateField::SetExpression(const std::string& e) { aggregate_->SetExpression(e); }
int TAggregateField::GroupingLevel() const { return aggregate_->GroupingLevel(); }
void TAggregateField::SetGroupingLevel(int level) { aggregate_->SetGroupingLevel(level); }
const std::string& TAggregateField::IndexName() const { return aggregate_->IndexName(); }
void TAggregateField::SetIndexName(const std::string& name) { aggregate_->SetIndexName(name); }
bool TAggregateField::Active() const { return aggregate_->Active(); }
void TAggregateField::SetActive(bool v) { aggregate_->SetActive(v); }

// Goes by the type of the value, since ftAggregate does not reveal the result type. Numbers and
// dates use DisplayFormat if set; otherwise integers and other numbers get their plain text, and
// dates use "c".
std::string TAggregateField::GetText(const TVariant& v, bool) const {
  if (v.IsNull()) return std::string();
  if (v.IsNumeric()) {
    if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), v.AsFloat());
    return v.VarType() == TVarType::varInteger ? v.AsString() : FloatToStr(v.AsFloat());
  }
  if (v.VarType() == TVarType::varDate) {
    return FormatDateTime(DisplayFormat().empty() ? "c" : DisplayFormat(), v.AsDateTime());
  }
  return v.AsString();
}
