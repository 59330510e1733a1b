/*
 * Holds one number, text or byte stream per object and converts it to other types and to and from
 * tagged code text. The base class either refuses a conversion by throwing or forwards it to a
 * related getter or setter, and the concrete classes override what suits their content. A class
 * reads the same tag that it writes, so from_Code and to_Code have to change as a pair. Integer,
 * LargeInt, Float and Currency write zero as an empty item, which their readers turn back into
 * zero.
 */
#include "remote_support/TRmtSimpleValue.h"

#include <cmath>
#include <typeinfo>

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtFileUtils.h"

namespace {

// The cast alone would also let derived classes through, so the typeid test demands that both
// objects have exactly the same class.
template <class T>
const T& SameClass(const TRmtValueObject& self, const TRmtValueObject& other) {
  auto* p = dynamic_cast<const T*>(&other);
  if (!p || typeid(other) != typeid(self))
    throw ERmtError(std::string("Can not copy ") + other.ClassName() + " to " + self.ClassName() + ".");
  return *p;
}

template <class T>
std::unique_ptr<TRmtValueObject> CopyOfSame(const T& self) {
  return RmtCopyInto(std::make_unique<T>(), self);
}

// Keeps the low 32 bits and drops the rest without an error: 4294967297 becomes 1, and 2147483648
// becomes -2147483648.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

// ---- TRmtSimpleValue: defaults ---------------------------------------------

void TRmtSimpleValue::GetError(const char* target) const {
  throw ERmtConvertError(std::string("Can not convert ") + ClassName() + " to " + target + ".");
}

void TRmtSimpleValue::SetError(const char* source) const {
  throw ERmtConvertError(std::string("Can not convert ") + source + " to " + ClassName() + ".");
}

// GetError throws, so these defaults have no value to return. A class offers a conversion by
// overriding the getter.
bool TRmtSimpleValue::AsBoolean() const { GetError("Boolean"); }
Currency TRmtSimpleValue::AsCurrency() const { GetError("Currency"); }
TDateTime TRmtSimpleValue::AsDateTime() const { GetError("TDateTime"); }
std::string TRmtSimpleValue::AsException() const { GetError("TRmtExceptionValue"); }
std::string TRmtSimpleValue::AsVarName() const { GetError("TRmtVariableName"); }
int32_t TRmtSimpleValue::AsInteger() const { GetError("Integer"); }
int64_t TRmtSimpleValue::AsLargeInt() const { return AsInteger(); }
double TRmtSimpleValue::AsFloat() const { GetError("Float"); }
std::string TRmtSimpleValue::AsString() const { GetError("String"); }
// The wide and text forms build on AsString, so a class without one reports the failure as a
// conversion to String.
std::u16string TRmtSimpleValue::AsWideString() const { return AnsiToWide(AsString()); }
std::string TRmtSimpleValue::AsText() const { return AsString(); }
TRmtMemoryStream* TRmtSimpleValue::AsByteStream() { GetError("TStream"); }

void TRmtSimpleValue::SetBoolean(bool) { SetError("Boolean"); }
void TRmtSimpleValue::SetCurrency(Currency) { SetError("Currency"); }
void TRmtSimpleValue::SetDateTime(TDateTime) { SetError("TDateTime"); }
void TRmtSimpleValue::SetException(const std::string&) { SetError("TRmtExceptionValue"); }
void TRmtSimpleValue::SetVarName(const std::string&) { SetError("TRmtVariableName"); }
void TRmtSimpleValue::SetInteger(int32_t) { SetError("Integer"); }
// Hands on the low 32 bits, so 4294967301 arrives in SetInteger as 5.
void TRmtSimpleValue::SetLargeInt(int64_t v) { SetInteger(Low32(v)); }
void TRmtSimpleValue::SetFloat(double) { SetError("Float"); }
void TRmtSimpleValue::SetString(const std::string&) { SetError("String"); }
void TRmtSimpleValue::SetWideString(const std::u16string& v) { SetString(WideToAnsi(v)); }
void TRmtSimpleValue::SetText(const std::string& v) { SetString(v); }
void TRmtSimpleValue::SetByteStream(TRmtMemoryStream*) { SetError("TStream"); }

// ---- Boolean ----------------------------------------------------------------

void TRmtBooleanValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtBooleanValue>(*this, other).value_;
}

void TRmtBooleanValue::from_Code(const std::string& text, int64_t& pos) {
  value_ = RmtTextToBool(RmtReadPlainItem(text, pos, "B"));
}

std::unique_ptr<TRmtValueObject> TRmtBooleanValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtBooleanValue::to_Code(TRmtTextBuilder& b) const { RmtWritePlainItem(b, "B", value_ ? "T" : ""); }

// The raw amount counts ten-thousandths, so 10000 stands for 1.
Currency TRmtBooleanValue::AsCurrency() const { return Currency::FromRaw(value_ ? 10000 : 0); }

// Null is simply the zero value here, with no separate mark set. Passing false changes nothing.
void TRmtBooleanValue::SetNull(bool flag) {
  if (flag) value_ = false;
}

// ---- Integer ----------------------------------------------------------------

void TRmtIntegerValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtIntegerValue>(*this, other).value_;
}

void TRmtIntegerValue::from_Code(const std::string& text, int64_t& pos) {
  // The caller's pos moves on after the number has been converted, so text that is not a number
  // leaves both value_ and pos as they were.
  int64_t p = pos;
  std::string v = RmtReadPlainItem(text, p, "I");
  value_ = v.empty() ? 0 : RmtStrToInt(v);
  pos = p;
}

std::unique_ptr<TRmtValueObject> TRmtIntegerValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtIntegerValue::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "I", value_ ? std::to_string(value_) : std::string());
}

// The widening has to come before the multiplication: 2147483647 * 10000 is 21474836470000, which
// does not fit in 32 bits.
Currency TRmtIntegerValue::AsCurrency() const { return Currency::FromRaw(int64_t{value_} * 10000); }

void TRmtIntegerValue::SetNull(bool flag) {
  if (flag) value_ = 0;
}

// ---- LargeInt ---------------------------------------------------------------

void TRmtLargeIntValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtLargeIntValue>(*this, other).value_;
}

void TRmtLargeIntValue::from_Code(const std::string& text, int64_t& pos) {
  int64_t p = pos;
  std::string v = RmtReadPlainItem(text, p, "L");
  value_ = v.empty() ? 0 : RmtStrToInt64(v);
  pos = p;
}

std::unique_ptr<TRmtValueObject> TRmtLargeIntValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtLargeIntValue::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "L", value_ ? std::to_string(value_) : std::string());
}

Currency TRmtLargeIntValue::AsCurrency() const {
  // Tests against the limits divided by 10000, because the product itself could overflow. The
  // largest value let through is 922337203685477, which gives raw 9223372036854770000; one more is
  // refused by GetError.
  if (value_ > INT64_MAX / 10000 || value_ < INT64_MIN / 10000) GetError("Currency");
  return Currency::FromRaw(value_ * 10000);
}

int32_t TRmtLargeIntValue::AsInteger() const { return Low32(value_); }

void TRmtLargeIntValue::SetNull(bool flag) {
  if (flag) value_ = 0;
}

// ---- Float ------------------------------------------------------------------

void TRmtFloatValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtFloatValue>(*this, other).value_;
}

void TRmtFloatValue::from_Code(const std::string& text, int64_t& pos) {
  int64_t p = pos;
  std::string v = RmtReadPlainItem(text, p, "F");
  value_ = v.empty() ? 0 : RmtStrToFloat(v);
  pos = p;
}

std::unique_ptr<TRmtValueObject> TRmtFloatValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtFloatValue::to_Code(TRmtTextBuilder& b) const {
  // Negative zero compares equal to 0, so it is written empty and reads back as plain 0. A
  // not-a-number value is unequal to 0 and goes through RmtFloatToStr.
  RmtWritePlainItem(b, "F", value_ != 0 ? RmtFloatToStr(value_) : std::string());
}

Currency TRmtFloatValue::AsCurrency() const {
  // Scales before rounding, so the decimals survive: 1.25 becomes raw 12500.
  return Currency::FromRaw(RmtRound(value_ * 10000.0, ClassName(), "Currency"));
}

int32_t TRmtFloatValue::AsInteger() const { return Low32(RmtRound(value_, ClassName(), "Integer")); }

std::string TRmtFloatValue::AsString() const { return RmtFloatToStr(value_); }

void TRmtFloatValue::SetNull(bool flag) {
  if (flag) value_ = 0;
}

// ---- Currency ---------------------------------------------------------------

void TRmtCurrencyValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtCurrencyValue>(*this, other).value_;
}

void TRmtCurrencyValue::from_Code(const std::string& text, int64_t& pos) {
  int64_t p = pos;
  std::string v = RmtReadPlainItem(text, p, "C");
  value_ = v.empty() ? Currency() : RmtStrToCurr(v);
  pos = p;
}

std::unique_ptr<TRmtValueObject> TRmtCurrencyValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtCurrencyValue::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "C", value_.Raw() != 0 ? RmtCurrToStr(value_) : std::string());
}

int32_t TRmtCurrencyValue::AsInteger() const {
  int64_t raw = value_.Raw();
  int64_t q = raw / 10000;
  int64_t r = raw % 10000;
  int64_t ar = r < 0 ? -r : r;
  // Rounds to the nearest whole number, with a half going to the even neighbour: raw 25000 stays
  // at 2, raw 35000 becomes 4 and raw 25001 becomes 3. The direction comes from raw because q
  // loses the sign when it is 0: raw -6000 has q 0 and must give -1.
  if (ar > 5000 || (ar == 5000 && q % 2 != 0)) q += raw < 0 ? -1 : 1;
  return Low32(q);
}

std::string TRmtCurrencyValue::AsString() const { return RmtCurrToStr(value_); }

void TRmtCurrencyValue::SetNull(bool flag) {
  if (flag) value_ = Currency();
}

// ---- DateTime ---------------------------------------------------------------

void TRmtDateTimeValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtDateTimeValue>(*this, other).value_;
}

void TRmtDateTimeValue::from_Code(const std::string& text, int64_t& pos) {
  int64_t p = pos;
  std::string v = RmtReadPlainItem(text, p, "D");
  value_ = v.empty() ? 0 : RmtStrToDateTime(v);
  pos = p;
}

std::unique_ptr<TRmtValueObject> TRmtDateTimeValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtDateTimeValue::to_Code(TRmtTextBuilder& b) const {
  // Unlike the number kinds, a zero date is written through the formatter too; from_Code still
  // takes an empty item as 0.
  RmtWritePlainItem(b, "D", RmtDateTimeToStr(value_));
}

Currency TRmtDateTimeValue::AsCurrency() const {
  return Currency::FromRaw(RmtRound(value_ * 10000.0, ClassName(), "Currency"));
}

int32_t TRmtDateTimeValue::AsInteger() const {
  // Cuts toward zero where Currency rounds: 2.75 gives 2 and -1.25 gives -1.
  double t = std::trunc(value_);
  // Converting a double outside the int64_t range is undefined, so the range is tested first. The
  // lower bound fits and is included, while the upper one is one too large and is excluded. The
  // negated form also sends not-a-number to GetError, since its comparisons are false.
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) GetError("Integer");
  return Low32(static_cast<int64_t>(t));
}

std::string TRmtDateTimeValue::AsString() const { return RmtDateTimeToStr(value_); }

void TRmtDateTimeValue::SetNull(bool flag) {
  if (flag) value_ = 0;
}

// ---- the text kinds -----------------------------------------------------------

bool TRmtTextualValue::AsBoolean() const { return RmtTextToBool(BooleanText()); }

// The number getters of the text kinds share one path: NumberText supplies the text, empty text
// counts as zero, and other text goes to the parser of the target type.
Currency TRmtTextualValue::AsCurrency() const {
  std::string t = NumberText();
  return t.empty() ? Currency() : RmtStrToCurr(t);
}

TDateTime TRmtTextualValue::AsDateTime() const {
  std::string t = NumberText();
  return t.empty() ? 0 : RmtStrToDateTime(t);
}

int32_t TRmtTextualValue::AsInteger() const {
  std::string t = NumberText();
  return t.empty() ? 0 : RmtStrToInt(t);
}

// Parses the text as 64 bits instead of widening AsInteger as the base class does, so "5000000000"
// is not forced through the 32-bit parser.
int64_t TRmtTextualValue::AsLargeInt() const {
  std::string t = NumberText();
  return t.empty() ? 0 : RmtStrToInt64(t);
}

double TRmtTextualValue::AsFloat() const {
  std::string t = NumberText();
  return t.empty() ? 0 : RmtStrToFloat(t);
}

void TRmtStringValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtStringValue>(*this, other).value_;
}

void TRmtStringValue::from_Code(const std::string& text, int64_t& pos) {
  // The item is read in full before value_ is assigned, so an error while reading keeps the old
  // text.
  value_ = RmtReadStringItem(text, pos, "S");
}

std::unique_ptr<TRmtValueObject> TRmtStringValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtStringValue::to_Code(TRmtTextBuilder& b) const { RmtWriteStringItem(b, "S", value_); }

std::string TRmtStringValue::AsText() const { return Utf8TextToAnsi(value_); }

void TRmtStringValue::SetNull(bool flag) {
  if (flag) value_.clear();
}

void TRmtWideStringValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtWideStringValue>(*this, other).value_;
}

void TRmtWideStringValue::from_Code(const std::string& text, int64_t& pos) {
  std::string data = RmtReadStringItem(text, pos, "W");
  // Two bytes make one code unit, and the division drops an odd last byte.
  std::u16string w(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The low byte comes first. The unsigned casts are needed because a negative char would be
    // sign-extended and fill the high bits: the bytes AC 20 have to give 20AC.
    w[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                 (static_cast<unsigned char>(data[2 * i + 1]) << 8));
  }
  value_ = std::move(w);
}

std::unique_ptr<TRmtValueObject> TRmtWideStringValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtWideStringValue::to_Code(TRmtTextBuilder& b) const {
  // Works on code units and not on characters, so a surrogate pair takes four bytes and passes
  // through unchanged.
  std::string data(value_.size() * 2, '\0');
  for (std::size_t i = 0; i < value_.size(); ++i) {
    data[2 * i] = static_cast<char>(value_[i] & 0xFF);
    data[2 * i + 1] = static_cast<char>(value_[i] >> 8);
  }
  RmtWriteStringItem(b, "W", data);
}

std::string TRmtWideStringValue::AsString() const { return WideToAnsi(value_); }
std::string TRmtWideStringValue::AsText() const { return Utf8TextToAnsi(AsString()); }
void TRmtWideStringValue::SetString(const std::string& v) { value_ = AnsiToWide(v); }

void TRmtWideStringValue::SetNull(bool flag) {
  if (flag) value_.clear();
}

void TRmtTextValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtTextValue>(*this, other).value_;
}

void TRmtTextValue::from_Code(const std::string& text, int64_t& pos) {
  value_ = RmtReadStringItem(text, pos, "T");
}

std::unique_ptr<TRmtValueObject> TRmtTextValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtTextValue::to_Code(TRmtTextBuilder& b) const { RmtWriteStringItem(b, "T", value_); }

std::string TRmtTextValue::AsText() const { return Utf8TextToAnsi(value_); }
// Converts on the way in, and AsText applies the opposite conversion on the way out. to_Code
// writes value_ in its stored form.
void TRmtTextValue::SetText(const std::string& v) { value_ = AnsiToUtf8Text(v); }

void TRmtTextValue::SetNull(bool flag) {
  if (flag) value_.clear();
}

// ---- Exception, Variable ------------------------------------------------------

void TRmtExceptionValue::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtExceptionValue>(*this, other).value_;
}

// In code text an exception differs from a string by its tag alone, E instead of S, so the tag
// must be kept for the kind to survive a round trip.
void TRmtExceptionValue::from_Code(const std::string& text, int64_t& pos) {
  value_ = RmtReadStringItem(text, pos, "E");
}

std::unique_ptr<TRmtValueObject> TRmtExceptionValue::CopyOf() const { return CopyOfSame(*this); }

void TRmtExceptionValue::to_Code(TRmtTextBuilder& b) const { RmtWriteStringItem(b, "E", value_); }

void TRmtExceptionValue::SetNull(bool flag) {
  if (flag) value_.clear();
}

void TRmtVariableName::CopyFrom(const TRmtValueObject& other) {
  value_ = SameClass<TRmtVariableName>(*this, other).value_;
}

void TRmtVariableName::from_Code(const std::string& text, int64_t& pos) {
  value_ = RmtReadStringItem(text, pos, "V");
}

std::unique_ptr<TRmtValueObject> TRmtVariableName::CopyOf() const { return CopyOfSame(*this); }

void TRmtVariableName::to_Code(TRmtTextBuilder& b) const { RmtWriteStringItem(b, "V", value_); }

void TRmtVariableName::SetNull(bool flag) {
  if (flag) value_.clear();
}

// ---- ByteStream ---------------------------------------------------------------

void TRmtByteStream::CopyFrom(const TRmtValueObject& other) {
  const auto& o = SameClass<TRmtByteStream>(*this, other);
  // Copying onto itself keeps the present stream, and with it the pointers that AsByteStream has
  // handed out.
  if (&o == this) return;
  if (!o.stream_) {
    stream_.reset();
    return;
  }
  // The copy is finished before it replaces stream_, so an error on the way keeps the old stream.
  auto copy = std::make_unique<TRmtMemoryStream>(o.stream_->DataString());
  copy->SetPosition(o.stream_->Position());
  stream_ = std::move(copy);
}

void TRmtByteStream::from_Code(const std::string& text, int64_t& pos) {
  // An existing stream is emptied and refilled rather than replaced, so pointers to it stay valid.
  // The position is set to 0 at the end so that reading starts at the first byte.
  if (!stream_) stream_ = std::make_unique<TRmtMemoryStream>();
  stream_->Clear();
  std::string data = RmtReadStringItem(text, pos, "BS");
  stream_->Write(data);
  stream_->SetPosition(0);
}

std::unique_ptr<TRmtValueObject> TRmtByteStream::CopyOf() const { return CopyOfSame(*this); }

void TRmtByteStream::to_Code(TRmtTextBuilder& b) const {
  // A missing stream is written like an empty one, so it reads back as an empty stream.
  RmtWriteStringItem(b, "BS", stream_ ? std::string_view(stream_->DataString()) : std::string_view());
}

std::string TRmtByteStream::AsString() const { return stream_ ? stream_->DataString() : std::string(); }

// Makes the stream on first use, so the result is not null. This object keeps the ownership, and
// the pointer becomes invalid after SetNull(true), for example.
TRmtMemoryStream* TRmtByteStream::AsByteStream() {
  if (!stream_) stream_ = std::make_unique<TRmtMemoryStream>();
  return stream_.get();
}

void TRmtByteStream::SetNull(bool flag) {
  if (flag) stream_.reset();
}

// Copies the bytes and the position, so the given stream stays with the caller.
void TRmtByteStream::SetByteStream(TRmtMemoryStream* stream) {
  if (!stream) {
    stream_.reset();
    return;
  }
  // Without this test, Clear would empty the source before its bytes were read.
  if (stream == stream_.get()) return;
  if (!stream_) stream_ = std::make_unique<TRmtMemoryStream>();
  stream_->Clear();
  stream_->Write(stream->DataString());
  stream_->SetPosition(stream->Position());
}

void TRmtByteStream::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) {
  // The stream is moved out before the reset, because self owns this object and the reset destroys
  // it with its members. No member may be used after that.
  into.Stream = std::move(stream_);
  self.reset();
}
