/*
 * Wraps one scalar, text or byte stream in an object and converts it to other kinds on reading. A
 * class overrides the getters that its value can serve; the rest raise an error or fall back on a
 * related getter, such as AsText on AsString. Writing is stricter, because a value object never
 * changes its kind: SetString on an integer value raises. The three text kinds share one set of
 * number, date and boolean conversions, fed by two hooks that supply the text to parse. The kind
 * reported by GetKind is fixed by the class, while from_Code and to_Code read and write the value
 * as text.
 */
#pragma once
// The simple (scalar) value classes and the rules by which each converts to
// the other kinds. Text called 8-bit is Windows-1252; Text values hold UTF-8;
// WideString values hold UTF-16.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "remote_support/RmtMemoryStream.h"
#include "remote_support/TRmtValueObject.h"

// Because some defaults call another virtual method, overriding one can switch on several: a class
// that supplies AsString also answers AsWideString and AsText. When adding or dropping an
// override, check the defaults that depend on it. There is no null flag here; SetNull acts on the
// value itself and leaves the kind as it was.
class TRmtSimpleValue : public TRmtValueObject {
 public:
  // Getters; the defaults raise "Can not convert <class> to <target>.".
  virtual bool AsBoolean() const;
  virtual Currency AsCurrency() const;
  virtual TDateTime AsDateTime() const;
  // Kept apart from AsString on purpose of kind: an exception value can be read as a string, but a
  // string value raises when read as an exception.
  virtual std::string AsException() const;
  virtual std::string AsVarName() const;
  virtual int32_t AsInteger() const;
  // A class whose value can exceed 32 bits must override this, since the default has already
  // passed through AsInteger. A TRmtLargeIntValue holding 4294967297 would otherwise give 1.
  virtual int64_t AsLargeInt() const;  // default: AsInteger widened
  virtual double AsFloat() const;
  virtual std::string AsString() const;
  virtual std::u16string AsWideString() const;  // default: AsString widened
  virtual std::string AsText() const;           // default: AsString
  // The stream stays owned by the value.
  virtual TRmtMemoryStream* AsByteStream();

  // Resets to the neutral value when flag is true.
  virtual void SetNull(bool flag) = 0;

  // Setters; the defaults raise "Can not convert <source> to <class>.".
  virtual void SetBoolean(bool v);
  virtual void SetCurrency(Currency v);
  virtual void SetDateTime(TDateTime v);
  virtual void SetException(const std::string& v);
  virtual void SetVarName(const std::string& v);
  virtual void SetInteger(int32_t v);
  // The high half is dropped without an error: 4294967301 reaches SetInteger as 5.
  // TRmtLargeIntValue overrides this to keep the full number.
  virtual void SetLargeInt(int64_t v);  // default: SetInteger of the low 32 bits
  virtual void SetFloat(double v);
  virtual void SetString(const std::string& v);
  // TRmtWideStringValue overrides this so that its UTF-16 text is stored directly and does not
  // take the detour through 8 bits.
  virtual void SetWideString(const std::u16string& v);  // default: SetString narrowed
  virtual void SetText(const std::string& v);           // default: SetString
  virtual void SetByteStream(TRmtMemoryStream* stream);

 protected:
  // Marked noreturn so that a getter with a result can end in this call without a return
  // statement. GetError is told the wanted target and SetError the offered source; the object's
  // own class supplies the other half of the message.
  [[noreturn]] void GetError(const char* target) const;
  [[noreturn]] void SetError(const char* source) const;
};

// Reads as a number as well as a truth value, but does not override AsDateTime, so asking it for a
// date raises.
class TRmtBooleanValue : public TRmtSimpleValue {
 public:
  TRmtBooleanValue() = default;
  explicit TRmtBooleanValue(bool v) : value_(v) {}

  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Boolean; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtBooleanValue"; }

  bool AsBoolean() const override { return value_; }
  Currency AsCurrency() const override;
  // The inherited AsLargeInt builds on this, so true reads as 1 there too.
  int32_t AsInteger() const override { return value_ ? 1 : 0; }
  double AsFloat() const override { return value_ ? 1.0 : 0.0; }
  // The string form is a single letter, not a word or a digit. Code that compares the text of a
  // boolean depends on exactly "T" and "F".
  std::string AsString() const override { return value_ ? "T" : "F"; }
  void SetNull(bool flag) override;
  void SetBoolean(bool v) override { value_ = v; }

 private:
  bool value_ = false;
};

// Holds a signed 32-bit number. AsLargeInt and SetLargeInt are the inherited ones, so reading
// widens without loss and writing keeps the low 32 bits.
class TRmtIntegerValue : public TRmtSimpleValue {
 public:
  TRmtIntegerValue() = default;
  explicit TRmtIntegerValue(int32_t v) : value_(v) {}

  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Integer; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtIntegerValue"; }

  bool AsBoolean() const override { return value_ != 0; }
  Currency AsCurrency() const override;
  // The number is taken as a count of days, so the result has no time of day: 2 becomes 2.0.
  TDateTime AsDateTime() const override { return value_; }
  int32_t AsInteger() const override { return value_; }
  double AsFloat() const override { return value_; }
  std::string AsString() const override { return std::to_string(value_); }
  void SetNull(bool flag) override;
  void SetInteger(int32_t v) override { value_ = v; }

 private:
  int32_t value_ = 0;
};

// Holds a signed 64-bit number. Both integer setters are overridden: SetInteger widens with the
// sign kept, so -1 stays -1, and SetLargeInt stores all 64 bits.
class TRmtLargeIntValue : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::LargeInt; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtLargeIntValue"; }

  // Tests all 64 bits, so 4294967296 is true although AsInteger gives 0 for it.
  bool AsBoolean() const override { return value_ != 0; }
  Currency AsCurrency() const override;
  TDateTime AsDateTime() const override { return static_cast<double>(value_); }
  int32_t AsInteger() const override;  // the low 32 bits
  int64_t AsLargeInt() const override { return value_; }
  // A double holds whole numbers exactly up to 2^53. Beyond that neighbours merge:
  // 9007199254740993 reads as 9007199254740992. AsDateTime makes the same conversion.
  double AsFloat() const override { return static_cast<double>(value_); }
  std::string AsString() const override { return std::to_string(value_); }
  void SetNull(bool flag) override;
  void SetInteger(int32_t v) override { value_ = v; }
  void SetLargeInt(int64_t v) override { value_ = v; }

 private:
  int64_t value_ = 0;
};

// Holds a double. AsLargeInt is inherited and goes through AsInteger, so it sees the rounded
// 32-bit number rather than the double.
class TRmtFloatValue : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Float; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtFloatValue"; }

  // Any nonzero fraction counts as true, so 0.25 is true while AsInteger rounds it to 0.
  bool AsBoolean() const override { return value_ != 0; }
  // For example 0.03125 x 10,000 is 312.5, which lies halfway and goes to the even 312, that is
  // 0.0312.
  Currency AsCurrency() const override;  // x 10,000 rounded half to even
  TDateTime AsDateTime() const override { return value_; }
  // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  int32_t AsInteger() const override;  // rounded half to even
  double AsFloat() const override { return value_; }
  std::string AsString() const override;
  void SetNull(bool flag) override;
  void SetFloat(double v) override { value_ = v; }

 private:
  double value_ = 0;
};

// Holds a fixed-point amount counted in ten-thousandths, so 12.5 has the raw value 125000.
// AsCurrency and SetCurrency pass it on without going through a double.
class TRmtCurrencyValue : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Currency; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtCurrencyValue"; }

  // Tests the raw count, so the smallest step, 0.0001 with raw value 1, is already true.
  bool AsBoolean() const override { return value_.Raw() != 0; }
  Currency AsCurrency() const override { return value_; }
  TDateTime AsDateTime() const override { return AsFloat(); }
  // Raw 25000 is 2.5 and gives 2; raw 35000 is 3.5 and gives 4.
  int32_t AsInteger() const override;  // rounded half to even
  double AsFloat() const override { return static_cast<double>(value_.Raw()) / 10000.0; }
  std::string AsString() const override;
  void SetNull(bool flag) override;
  void SetCurrency(Currency v) override { value_ = v; }

 private:
  Currency value_;
};

// Holds a date as a day number whose fraction is the time of day. AsFloat and AsDateTime return
// that same number.
class TRmtDateTimeValue : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::DateTime; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtDateTimeValue"; }

  bool AsBoolean() const override { return value_ != 0; }
  Currency AsCurrency() const override;
  TDateTime AsDateTime() const override { return value_; }
  // Unlike TRmtFloatValue this does not round, so an afternoon does not slip into the next day:
  // 1.75 gives 1, where the float value would give 2. A negative -1.75 gives -1.
  int32_t AsInteger() const override;  // the day number, cut toward zero
  double AsFloat() const override { return value_; }
  std::string AsString() const override;
  void SetNull(bool flag) override;
  void SetDateTime(TDateTime v) override { value_ = v; }

 private:
  TDateTime value_ = 0;
};

// Shared by the three text kinds: conversions of an 8-bit text.
class TRmtTextualValue : public TRmtSimpleValue {
 public:
  bool AsBoolean() const override;
  Currency AsCurrency() const override;
  TDateTime AsDateTime() const override;
  int32_t AsInteger() const override;
  // Overridden because the default would pass the number through AsInteger and lose what lies
  // beyond 32 bits.
  int64_t AsLargeInt() const override;
  double AsFloat() const override;

 protected:
  // The text that the conversions to booleans use, and the one that the
  // number and date conversions use.
  virtual std::string BooleanText() const = 0;
  // A separate hook from BooleanText because TRmtTextValue answers the two differently. A new text
  // kind must supply both.
  virtual std::string NumberText() const = 0;
};

// Holds bytes as they are given. AsString returns them unchanged, while AsText treats them as
// UTF-8, so the two can differ once the text leaves ASCII.
class TRmtStringValue : public TRmtTextualValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::String; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtStringValue"; }

  std::string AsString() const override { return value_; }
  std::string AsText() const override;  // decoded from UTF-8
  void SetNull(bool flag) override;
  void SetString(const std::string& v) override { value_ = v; }

 protected:
  std::string BooleanText() const override { return value_; }
  std::string NumberText() const override { return value_; }

 private:
  std::string value_;
};

// Holds UTF-16. Reading or writing it as wide text is exact; the other text routes convert between
// UTF-16 and 8-bit text.
class TRmtWideStringValue : public TRmtTextualValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::WideString; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtWideStringValue"; }

  std::string AsString() const override;  // narrowed to 8 bits
  std::u16string AsWideString() const override { return value_; }
  std::string AsText() const override;
  void SetNull(bool flag) override;
  void SetString(const std::string& v) override;  // widened
  void SetWideString(const std::u16string& v) override { value_ = v; }

 protected:
  // The shared conversions work on 8-bit text, so both hooks hand over the narrowed form.
  std::string BooleanText() const override { return AsString(); }
  std::string NumberText() const override { return AsString(); }

 private:
  std::u16string value_;
};

// Holds UTF-8 and has two ways in and out: SetString and AsString move the stored bytes, SetText
// and AsText convert from and to 8-bit text. With an e acute, SetText takes the byte E9 and stores
// C3 A9; AsText then gives E9 back, while AsString gives the two bytes. Mixing the pairs encodes
// text twice or not at all.
class TRmtTextValue : public TRmtTextualValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Text; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtTextValue"; }

  std::string AsString() const override { return value_; }  // the UTF-8 as stored
  std::string AsText() const override;                      // decoded to 8-bit text
  void SetNull(bool flag) override;
  void SetString(const std::string& v) override { value_ = v; }  // taken to be UTF-8
  void SetText(const std::string& v) override;                   // 8-bit text, encoded

 protected:
  // Booleans are read from the stored bytes, whereas numbers and dates are read from the decoded
  // 8-bit text.
  std::string BooleanText() const override { return value_; }
  std::string NumberText() const override { return AsText(); }

 private:
  std::string value_;
};

// Carries an exception's text as a value. It can be read as a string but written with SetException
// alone; SetString raises, and so do the number, date and boolean getters.
class TRmtExceptionValue : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Exception; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtExceptionValue"; }

  std::string AsException() const override { return value_; }
  std::string AsString() const override { return value_; }
  void SetNull(bool flag) override;
  void SetException(const std::string& v) override { value_ = v; }

 private:
  std::string value_;
};

// Carries a variable's name, not the variable's content. It has a kind of its own, so a name is
// not mistaken for a string with the same characters.
class TRmtVariableName : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Variable; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtVariableName"; }

  std::string AsVarName() const override { return value_; }
  std::string AsString() const override { return value_; }
  void SetNull(bool flag) override;
  void SetVarName(const std::string& v) override { value_ = v; }

 private:
  std::string value_;
};

// Owns an optional memory stream; having no stream is a valid state and differs from having an
// empty one.
class TRmtByteStream : public TRmtSimpleValue {
 public:
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::ByteStream; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtByteStream"; }

  // The whole content, the position kept; "" without a stream.
  std::string AsString() const override;
  // Creates an empty stream first when there is none.
  TRmtMemoryStream* AsByteStream() override;
  void SetNull(bool flag) override;  // drops the stream
  // Nothing drops the own stream; another stream's whole content is copied
  // and its position taken over.
  void SetByteStream(TRmtMemoryStream* stream) override;

 protected:
  // The object hands over ownership of itself as self, so the caller must not use the value after
  // this call.
  void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) override;

 private:
  // Null until a stream is set or first asked for. AsByteStream lends out the raw pointer, which
  // dies with this member.
  std::unique_ptr<TRmtMemoryStream> stream_;
};
