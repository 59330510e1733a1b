#pragma once
// Field and index definitions of a dataset: the stored layout of its records
// (what a packet's METADATA holds) and its named orders.

#include "platform/dataset/EnumSet.h"
#include "platform/dataset/Field.h"

#include <memory>
#include <string>
#include <vector>

class TFieldDefs;

class TFieldDef {
 public:
  TFieldDef(const std::string& name, TFieldType type, int size = 0, bool required = false);
  TFieldDef(const TFieldDef& o);
  TFieldDef& operator=(const TFieldDef& o);
  ~TFieldDef();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  TFieldType DataType() const { return type_; }
  void SetDataType(TFieldType t) { type_ = t; }
  int Size() const { return size_; }
  void SetSize(int s) { size_ = s; }
  int Precision() const { return precision_; }
  void SetPrecision(int p) { precision_ = p; }
  bool Required() const { return required_; }
  void SetRequired(bool r) { required_ = r; }
  // Flags a provider gave the column (default fields take them).
  TProviderFlags ProviderFlags() const { return providerFlags_; }
  void SetProviderFlags(TProviderFlags f) { providerFlags_ = f; }
  // Memo/blob/currency distinctions that the type already carries are not
  // repeated here. Child definitions describe a nested dataset field.
  TFieldDefs& ChildDefs();
  const TFieldDefs& ChildDefs() const;
  bool HasChildDefs() const;

 private:
  std::string name_;
  TFieldType type_;
  int size_ = 0;
  int precision_ = 0;
  bool required_ = false;
  TProviderFlags providerFlags_{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
  std::unique_ptr<TFieldDefs> children_;
};

class TFieldDefs {
 public:
  TFieldDefs() = default;
  int Count() const { return static_cast<int>(defs_.size()); }
  TFieldDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TFieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  TFieldDef& AddFieldDef(const TFieldDef& def);
  void Clear() { defs_.clear(); }
  void Delete(int i);
  int IndexOf(const std::string& name) const;  // -1; names without case
  TFieldDef* Find(const std::string& name);    // nullptr when absent
  const TFieldDef* Find(const std::string& name) const;
  bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
  void Update() {}
  auto begin() { return defs_.begin(); }
  auto end() { return defs_.end(); }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TFieldDef> defs_;
};

enum class TIndexOption {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained
};
using TIndexOptions = TEnumSet<TIndexOption>;

// A named order over one or more fields ("A;B"). ixDescending and
// ixCaseInsensitive apply to all fields; DescFields / CaseInsFields to some.
// GroupingLevel makes the first N fields groups for aggregates.
class TIndexDef {
 public:
  TIndexDef() = default;
  TIndexDef(const std::string& name, const std::string& fields, TIndexOptions options = {})
      : name_(name), fields_(fields), options_(options) {}
  const std::string& Name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  const std::string& Fields() const { return fields_; }
  void SetFields(const std::string& f) { fields_ = f; }
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions o) { options_ = o; }
  const std::string& DescFields() const { return descFields_; }
  void SetDescFields(const std::string& f) { descFields_ = f; }
  const std::string& CaseInsFields() const { return caseInsFields_; }
  void SetCaseInsFields(const std::string& f) { caseInsFields_ = f; }
  int GroupingLevel() const { return groupingLevel_; }
  void SetGroupingLevel(int g) { groupingLevel_ = g; }

 private:
  std::string name_;
  std::string fields_;
  TIndexOptions options_;
  std::string descFields_;
  std::string caseInsFields_;
  int groupingLevel_ = 0;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(defs_.size()); }
  TIndexDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TIndexDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = {});
  void Clear() { defs_.clear(); }
  void Delete(int i);
  int IndexOf(const std::string& name) const;  // names without case
  TIndexDef* Find(const std::string& name);
  const TIndexDef* Find(const std::string& name) const;
  auto begin() { return defs_.begin(); }
  auto end() { return defs_.end(); }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TIndexDef> defs_;
};

// Splits "A;B; C" into trimmed names (also accepts ',').
std::vector<std::string> SplitFieldNames(const std::string& names);
