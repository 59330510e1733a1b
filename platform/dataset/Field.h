#pragma once
// Fields of the in-memory datasets: one object per column, typed, reading and
// writing the current record of its dataset. Null is distinct from zero.

#include "platform/dataset/DataSetRef.h"
#include "platform/dataset/EnumSet.h"
#include "platform/dataset/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TClientDataSet;
class TAggregate;

enum class TFieldType {
  ftUnknown,
  ftString,
  ftWideString,
  ftMemo,
  ftBlob,
  ftGraphic,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftFMTBcd,
  ftDate,
  ftTime,
  ftDateTime,
  ftBoolean,
  ftDataSet,
  ftAggregate
};

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum class TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TEnumSet<TProviderFlag>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Type groups used throughout (copying by type, export, packets).
bool IsStringType(TFieldType t);          // ftString, ftWideString
bool IsBlobType(TFieldType t);            // ftMemo, ftBlob, ftGraphic
bool IsIntegerType(TFieldType t);         // ftSmallint, ftInteger, ftLargeint
bool IsFloatType(TFieldType t);           // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool IsNumericType(TFieldType t);         // integer or float types
bool IsDateTimeType(TFieldType t);        // ftDate, ftTime, ftDateTime
std::string FieldTypeName(TFieldType t);  // "String", "Integer", ...
// A value in the stored form of a field type: text made valid UTF-8 and cut
// to size characters, integers rounded and checked against their range
// (EDatabaseError naming fieldName), text parsed (EConvertError on bad text).
TVariant ConvertForFieldType(const TVariant& v, TFieldType type, int size, const std::string& fieldName = "");

class TField {
 public:
  explicit TField(TFieldType type);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // Identity
  const std::string& FieldName() const { return name_; }
  void SetFieldName(const std::string& name);
  TFieldType DataType() const { return type_; }
  TFieldKind FieldKind() const { return kind_; }
  void SetFieldKind(TFieldKind k);
  TDataSet* DataSet() const { return dataSet_; }
  // Attaches a field made with new to a dataset, which then owns it
  // (nullptr detaches and hands ownership back to the caller). Only while
  // the dataset is closed. TDataSet::AddField is the usual way.
  void SetDataSet(TDataSet* ds);
  int Index() const;    // position in the dataset's field list
  int FieldNo() const;  // 1-based column of a data field in the records, 0 otherwise
  bool IsBlob() const { return IsBlobType(type_); }
  bool Calculated() const { return kind_ == TFieldKind::fkCalculated || kind_ == TFieldKind::fkInternalCalc; }
  bool Lookup() const { return kind_ == TFieldKind::fkLookup; }

  // Strings: characters; BCD: decimals. A text longer than Size is cut.
  int Size() const { return size_; }
  void SetSize(int size);

  // Presentation
  const std::string& DisplayLabel() const { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(const std::string& s) { label_ = s; }
  const std::string& DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const;
  void SetDisplayWidth(int w) { displayWidth_ = w; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool Required() const { return required_; }
  void SetRequired(bool v) { required_ = v; }
  TProviderFlags ProviderFlags() const { return providerFlags_; }
  void SetProviderFlags(TProviderFlags f) { providerFlags_ = f; }
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t t) { tag_ = t; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }
  // Only meaningful for numeric and date fields; kept here so that any
  // field can be asked (the Excel export and grids read it).
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& f) { displayFormat_ = f; }
  const std::string& EditFormat() const { return editFormat_; }
  void SetEditFormat(const std::string& f) { editFormat_ = f; }

  // Lookup fields: KeyFields of this dataset looked up in LookupDataSet's
  // LookupKeyFields, answering its LookupResultField.
  const std::string& KeyFields() const { return keyFields_; }
  void SetKeyFields(const std::string& s) { keyFields_ = s; }
  // Not owned: cleared when that dataset is freed.
  TDataSet* LookupDataSet() const { return lookupDataSet_.Get(); }
  void SetLookupDataSet(TDataSet* ds);
  const std::string& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const std::string& s) { lookupKeyFields_ = s; }
  const std::string& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const std::string& s) { lookupResultField_ = s; }

  // Value of the current record (or of the record being filtered, sorted,
  // calculated). Writing needs edit or insert state (or calc state for
  // calculated fields).
  bool IsNull() const;
  TVariant Value() const;
  void SetValue(const TVariant& v);
  TVariant AsVariant() const { return Value(); }
  void SetAsVariant(const TVariant& v) { SetValue(v); }
  // The value before the current edit (the stored record); Value() when browsing.
  TVariant OldValue() const;
  void Clear() { SetValue(TVariant()); }

  std::string AsString() const;
  void SetAsString(const std::string& s);
  double AsFloat() const;
  void SetAsFloat(double v);
  int AsInteger() const;
  void SetAsInteger(int v);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t v);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency v);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);

  // Text for editing (EditFormat) and for display (DisplayFormat); both go
  // through OnGetText when it is set. SetText goes through OnSetText.
  std::string Text() const;
  void SetText(const std::string& s);
  std::string DisplayText() const;

  // Takes the value of another field (a blob is copied).
  void AssignValue(const TField& source);

  // Events
  std::function<void(TField&)> OnChange;
  std::function<void(TField&)> OnValidate;
  std::function<void(TField&, std::string& text, bool displayText)> OnGetText;
  std::function<void(TField&, const std::string& text)> OnSetText;

  // Text of a value of this field as GetText would show it (used by grids
  // reading records other than the current one).
  std::string FormatValue(const TVariant& v, bool displayText) const;
  // The value converted to this field's stored form (strings cut to Size,
  // integers rounded, text parsed); throws EConvertError on bad text.
  virtual TVariant ConvertValue(const TVariant& v) const;

 protected:
  virtual std::string GetText(const TVariant& v, bool displayText) const;
  virtual TVariant ParseText(const std::string& s) const;

 private:
  friend class TDataSet;
  friend class TClientDataSet;
  friend class TDataSetProvider;
  TFieldType type_;
  TFieldKind kind_ = TFieldKind::fkData;
  std::string name_;
  std::string label_;
  TDataSet* dataSet_ = nullptr;
  int size_ = 0;
  int displayWidth_ = 0;
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
  TProviderFlags providerFlags_{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
  intptr_t tag_ = 0;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::string displayFormat_;
  std::string editFormat_;
  std::string keyFields_;
  TDataSetRef lookupDataSet_;
  std::string lookupKeyFields_;
  std::string lookupResultField_;
  int column_ = -1;    // record column of data and internal-calc fields
  int calcSlot_ = -1;  // slot of calculated and lookup fields
};

class TStringField : public TField {
 public:
  explicit TStringField(int size = 20) : TStringField(TFieldType::ftString, size) {}

 protected:
  TStringField(TFieldType type, int size);
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(int size = 20) : TStringField(TFieldType::ftWideString, size) {}
};

class TNumericField : public TField {
 public:
  using TField::TField;
};

class TIntegerField : public TNumericField {
 public:
  TIntegerField() : TNumericField(TFieldType::ftInteger) {}

 protected:
  explicit TIntegerField(TFieldType t) : TNumericField(t) {}
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(TFieldType::ftSmallint) {}
};

class TLargeintField : public TNumericField {
 public:
  TLargeintField() : TNumericField(TFieldType::ftLargeint) {}
};

// Floating point. With Currency set, the value is shown in the currency
// format when no DisplayFormat is given.
class TFloatField : public TNumericField {
 public:
  TFloatField() : TNumericField(TFieldType::ftFloat) {}
  bool Currency() const { return currency_; }
  void SetCurrency(bool v) { currency_ = v; }
  int Precision() const { return precision_; }
  void SetPrecision(int p) { precision_ = p; }

 protected:
  explicit TFloatField(TFieldType t) : TNumericField(t) {}
  std::string GetText(const TVariant& v, bool displayText) const override;

 private:
  bool currency_ = false;
  int precision_ = 15;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() : TFloatField(TFieldType::ftCurrency) { SetCurrency(true); }
};

// Fixed-point decimal held as Currency (four decimals at most).
class TBCDField : public TNumericField {
 public:
  TBCDField() : TBCDField(TFieldType::ftBCD) {}
  int Precision() const { return precision_; }
  void SetPrecision(int p) { precision_ = p; }
  bool Currency() const { return currency_; }
  void SetCurrency(bool v) { currency_ = v; }

 protected:
  explicit TBCDField(TFieldType t);
  std::string GetText(const TVariant& v, bool displayText) const override;

 private:
  int precision_ = 18;
  bool currency_ = false;
};

class TFMTBCDField : public TBCDField {
 public:
  TFMTBCDField() : TBCDField(TFieldType::ftFMTBcd) {}
};

class TDateTimeField : public TField {
 public:
  TDateTimeField() : TField(TFieldType::ftDateTime) {}

 protected:
  explicit TDateTimeField(TFieldType t) : TField(t) {}
  std::string GetText(const TVariant& v, bool displayText) const override;
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(TFieldType::ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(TFieldType::ftTime) {}
};

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(TFieldType::ftBoolean) {}
  // "True;False" by default: the texts shown and accepted.
  const std::string& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const std::string& s) { displayValues_ = s; }

 protected:
  std::string GetText(const TVariant& v, bool displayText) const override;
  TVariant ParseText(const std::string& s) const override;

 private:
  std::string displayValues_;
};

// Blob values are byte strings; a memo holds text.
class TBlobField : public TField {
 public:
  TBlobField() : TField(TFieldType::ftBlob) {}
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  int BlobSize() const { return static_cast<int>(AsString().size()); }

 protected:
  explicit TBlobField(TFieldType t) : TField(t) {}
  std::string GetText(const TVariant& v, bool displayText) const override;
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(TFieldType::ftMemo) {}

 protected:
  std::string GetText(const TVariant& v, bool displayText) const override;
};

class TGraphicField : public TBlobField {
 public:
  TGraphicField() : TBlobField(TFieldType::ftGraphic) {}
};

// A field holding a dataset per record. The detail client dataset whose
// DataSetField is this field shows the rows of the master's current record.
class TDataSetField : public TField {
 public:
  TDataSetField() : TField(TFieldType::ftDataSet) {}
  ~TDataSetField() override;
  TClientDataSet* NestedDataSet() const { return nested_; }

 protected:
  std::string GetText(const TVariant& v, bool displayText) const override;

 private:
  friend class TClientDataSet;
  friend class TDataSet;
  TClientDataSet* nested_ = nullptr;
};

// A maintained aggregate shown as a field: Expression such as "Sum(Rent)",
// "Count(*)", "Avg(Area)", over the whole dataset (GroupingLevel 0) or over
// the group of the current record in the index IndexName.
class TAggregateField : public TField {
 public:
  TAggregateField();
  ~TAggregateField() override;
  const std::string& Expression() const;
  void SetExpression(const std::string& e);
  int GroupingLevel() const;
  void SetGroupingLevel(int level);
  const std::string& IndexName() const;
  void SetIndexName(const std::string& name);
  bool Active() const;
  void SetActive(bool v);
  TAggregate& Aggregate() { return *aggregate_; }

 protected:
  std::string GetText(const TVariant& v, bool displayText) const override;

 private:
  friend class TDataSet;
  std::unique_ptr<TAggregate> aggregate_;
};
