#pragma once
// A dataset: named fields with type, size and required flag, and rows whose
// element i is the value of field i. Field access goes to the current row.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"

// Ordinals are fixed: the code text writes each as its own code.
enum class TRmtFieldTypes : int {
  ft_Unknown,
  ft_String,
  ft_Smallint,
  ft_Integer,
  ft_Word,
  ft_Boolean,
  ft_Float,
  ft_Currency,
  ft_BCD,
  ft_Date,
  ft_Time,
  ft_DateTime,
  ft_Bytes,
  ft_VarBytes,
  ft_AutoInc,
  ft_Blob,
  ft_Memo,
  ft_Graphic,
  ft_FmtMemo,
  ft_ParadoxOle,
  ft_DBaseOle,
  ft_TypedBinary,
  ft_Cursor,
  ft_FixedChar,
  ft_WideString,
  ft_Largeint,
  ft_ADT,
  ft_Array,
  ft_Reference,
  ft_DataSet,
  ft_OraBlob,
  ft_OraClob,
  ft_Variant,
  ft_Interface,
  ft_IDispatch,
  ft_Guid,
  ft_TimeStamp,
  ft_FMTBcd
};

const char* RmtFieldTypeCode(TRmtFieldTypes t);
// The type that a field of unknown type takes from the first value it gets.
TRmtFieldTypes RmtFieldTypeOfKind(TRmtValueKind kind);

class TRmtDataSet : public TRmtAbsRecord {
 public:
  TRmtDataSet() = default;
  ~TRmtDataSet() override;

  virtual std::unique_ptr<TRmtDataSet> NewInstance() const { return std::make_unique<TRmtDataSet>(); }

  // Needs a dataset without fields and rows.
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::DataSet; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtDataSet"; }

  TRmtValueObject* GetObject(const std::string& name) const override;
  // Drops fields, attributes and rows; keeps the current row index.
  void Clear() override;

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  std::string FieldName(int index) const;  // "" out of range
  TRmtFieldTypes FieldType(const std::string& name) const;
  int FieldSize(const std::string& name) const;
  bool FieldRequired(const std::string& name) const;
  // Setting an attribute adds a missing field at the end.
  void SetFieldType(const std::string& name, TRmtFieldTypes type);
  void SetFieldSize(const std::string& name, int size);
  void SetFieldRequired(const std::string& name, bool required);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int Row() const { return row_; }
  void SetRow(int row);  // -1 (before the first row) or beyond the end allowed
  void First();
  void Last();
  void Next();
  bool Eof() const;
  void Insert();
  void Append();
  void Delete();

  // Text form: each row as a record's, separated by CR LF.
  std::string TextForm() const;

  static std::unique_ptr<TRmtDataSet> CreateFromCode(const std::string& text, int64_t& pos);
  static std::unique_ptr<TRmtDataSet> CreateFromCode(const std::string& text);

 protected:
  std::unique_ptr<TRmtValueObject> Put(const std::string& name, RmtPutMode mode,
                                       std::unique_ptr<TRmtValueObject> take,
                                       const TRmtValueObject* copySrc) override;
  void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) override;

 private:
  struct FieldDef {
    std::string name;
    TRmtFieldTypes type = TRmtFieldTypes::ft_Unknown;
    int size = 0;
    bool required = false;
  };

  int IndexOf(const std::string& name) const;
  FieldDef& FieldFor(const std::string& name, const char* noNameMessage);
  void AddField(FieldDef def);
  void AssignFields(std::vector<FieldDef> fields);

  std::vector<FieldDef> fields_;
  std::unordered_map<std::string, std::size_t> index_;  // capitals -> first field of that name
  std::vector<std::unique_ptr<TRmtArray>> rows_;        // nothing for a row without values
  int row_ = 0;
};
