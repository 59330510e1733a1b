#pragma once
// Providers fill a client dataset and take its change log back: from another
// dataset (its current view: filter, range and order honoured) or from a query
// source (the database layer implements IQuerySource).

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/DataSetRef.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TClientDataSet;

// Named parameters of a query.
struct TParam {
  std::string Name;
  TVariant Value;
  TFieldType DataType = TFieldType::ftUnknown;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const TParam& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  TParam& Add(const std::string& name, const TVariant& value = TVariant(),
              TFieldType type = TFieldType::ftUnknown);
  TParam* FindParam(const std::string& name);  // names without case
  const TParam* FindParam(const std::string& name) const;
  TParam& ParamByName(const std::string& name);  // throws "Parameter 'X' not found"
  void Clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TParam> items_;
};

// A column of a query result, with its provider flags (pfInKey marks the key
// used to find the row again when applying changes).
struct TQueryField {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;
  bool Required = false;
  TProviderFlags Flags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
};

enum class TUpdateKind { ukModify, ukInsert, ukDelete };
enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

// One change to apply: the old values (modify, delete) and the new values
// (modify, insert), one per field of Fields, in the same order. Changed[i]
// tells whether a modify touched field i.
struct TUpdateRow {
  TUpdateKind Kind = TUpdateKind::ukModify;
  std::vector<TQueryField> Fields;
  std::vector<TVariant> OldValues;
  std::vector<TVariant> NewValues;
  std::vector<bool> Changed;
  TUpdateMode Mode = TUpdateMode::upWhereKeyOnly;
  // Fields that identify the row for modify/delete by the mode: pfInKey
  // (key only), pfInWhere (all), pfInWhere and changed (changed), key always.
  std::vector<int> WhereFields() const;
  // Fields to write: pfInUpdate ones (changed ones for modify).
  std::vector<int> UpdateFields() const;
};

class IQuerySource {
 public:
  virtual ~IQuerySource() = default;
  // Runs the query with the parameters and answers its columns and rows.
  virtual void Fetch(const TParams& params, std::vector<TQueryField>& fields,
                     std::vector<std::vector<TVariant>>& rows) = 0;
  // Applies one change; answers the number of rows affected (0 = the row
  // was not found, an error). Throws on a database error.
  virtual int ApplyUpdate(const TUpdateRow& change) = 0;
  // One transaction around a batch of updates.
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}
};

// The source dataset is not owned: it is forgotten when freed. Client
// datasets using the provider forget it when the provider is freed.
class TDataSetProvider {
 public:
  TDataSetProvider() = default;
  explicit TDataSetProvider(TDataSet* source) { SetDataSet(source); }
  explicit TDataSetProvider(std::shared_ptr<IQuerySource> query) : query_(std::move(query)) {}
  ~TDataSetProvider();
  TDataSetProvider(const TDataSetProvider&) = delete;
  TDataSetProvider& operator=(const TDataSetProvider&) = delete;

  TDataSet* DataSet() const { return dataSet_.Get(); }
  void SetDataSet(TDataSet* ds);
  const std::shared_ptr<IQuerySource>& QuerySource() const { return query_; }
  void SetQuerySource(std::shared_ptr<IQuerySource> q) {
    SetDataSet(nullptr);
    query_ = std::move(q);
  }
  TUpdateMode UpdateMode() const { return updateMode_; }
  void SetUpdateMode(TUpdateMode m) { updateMode_ = m; }

  // The data packet of the source (the dataset's current view, or the query's result).
  TDataPacket GetPacket(const TParams& params = TParams());
  // Applies the changes one by one; a failing change is counted and, when
  // OnUpdateError is set, handed to it (it may throw to stop). Stops when
  // more than maxErrors fail (maxErrors -1 = never stops); when it stops, a
  // query source is rolled back and no change counts as applied. Returns
  // the number of errors; applied[i] tells which changes went through.
  int ApplyUpdates(const std::vector<TUpdateRow>& changes, int maxErrors, std::vector<bool>& applied);

  std::function<void(const TUpdateRow& change, const std::string& message)> OnUpdateError;
  // Before each change; set applied to true to skip the default handling.
  std::function<void(const TUpdateRow& change, bool& applied)> BeforeUpdateRecord;

 private:
  friend class TClientDataSet;
  void ApplyToDataSet(const TUpdateRow& change);
  TDataSetRef dataSet_;
  std::vector<TClientDataSet*> clients_;  // client datasets whose provider this is
  std::shared_ptr<IQuerySource> query_;
  TUpdateMode updateMode_ = TUpdateMode::upWhereAll;
};
