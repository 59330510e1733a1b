#pragma once
// Record storage shared by the dataset sources (not for use outside
// platform/dataset).

#include "platform/TextFile.h"  // Utf8Length, Utf8Left
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Variant.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TDataStore;

// Points the dataset's field reads at one record (or, not active, at the
// current one), and optionally sets its state, while an event or a field's
// text runs; puts them back when it ends, by an exception too.
struct TDataSet::RowContext {
  RowContext(const TDataSet& ds, bool active, const TRow* row)
      : ds_(const_cast<TDataSet&>(ds)), savedActive_(ds.ctxActive_), savedRow_(ds.ctxRow_) {
    ds_.ctxActive_ = active;
    ds_.ctxRow_ = row;
  }
  RowContext(const TDataSet& ds, bool active, const TRow* row, TDataSetState state)
      : RowContext(ds, active, row) {
    savedState_ = ds_.state_;
    ds_.state_ = state;
  }
  ~RowContext() {
    if (savedState_) ds_.state_ = *savedState_;
    ds_.ctxActive_ = savedActive_;
    ds_.ctxRow_ = savedRow_;
  }
  RowContext(const RowContext&) = delete;
  RowContext& operator=(const RowContext&) = delete;

 private:
  TDataSet& ds_;
  bool savedActive_;
  const TRow* savedRow_;
  std::optional<TDataSetState> savedState_;
};

struct TRow {
  uint64_t id = 0;   // identity (bookmarks)
  uint64_t seq = 0;  // natural order of stored rows (restoring deleted rows)
  std::vector<TVariant> v;
  std::vector<std::shared_ptr<TDataStore>> nested;  // per column; only when the store has nested columns
  TUpdateStatus status = TUpdateStatus::usUnmodified;
  std::unique_ptr<std::vector<TVariant>> original;  // values before the logged change
};

// One logged change, as much as undoing it needs (save points).
struct TUndoEntry {
  enum class Kind { Insert, Modify, Delete };
  Kind kind = Kind::Insert;
  size_t index = 0;  // natural position of the row
  uint64_t id = 0;
  TUpdateStatus status = TUpdateStatus::usUnmodified;  // before the change
  std::vector<TVariant> v;                             // Modify, Delete of a modified row: values before
  std::unique_ptr<TRow> row;                           // Delete of a row that left the store for good
};

using TRowStore = std::deque<std::unique_ptr<TRow>>;

struct TDataStore {
  TFieldDefs defs;
  TRowStore rows;                              // natural order
  std::vector<std::unique_ptr<TRow>> deleted;  // change log of deleted rows
  uint64_t version = 1;
  uint64_t nextSeq = 1;
  bool logChanges = true;
  // Save points are positions in the journal of logged changes; entries are
  // kept only once a save point has been handed out, and only back to it.
  std::vector<TUndoEntry> journal;
  int journalBase = 0;      // position before journal[0]
  bool journaling = false;  // a save point is held

  explicit TDataStore(const TFieldDefs& d);
  bool HasNested() const { return hasNested_; }
  int ColumnCount() const { return defs.Count(); }
  std::unique_ptr<TRow> NewRow();  // empty values, fresh id (not stored)
  int IndexOfRow(const TRow* r) const;
  void Touch() { ++version; }
  void Renumber();  // seq := natural position
  std::shared_ptr<TDataStore> DeepCopy() const;

  int SavePointPosition() const { return journalBase + static_cast<int>(journal.size()); }
  // Records a logged change (or only counts it while no save point is held).
  void Journal(TUndoEntry entry);
  bool Journaling() const { return journaling && logChanges; }
  // Changes before now can no longer be undone (merged, cancelled, applied).
  void ForgetJournal();
  // Undoes the journal back to a position; false when it is not one.
  bool RollBack(int position);
  // Index of the row with the id, trying the expected index first; -1 when gone.
  int FindRow(uint64_t id, size_t expected) const;

 private:
  bool hasNested_ = false;
};

uint64_t NextRowId();
// Packets and stores (nested stores included). A store made from a table
// keeps the row states of the table; the "by name" form takes the table's
// current rows into the given layout, matching columns by name.
std::shared_ptr<TPacketTable> StoreToTable(const TDataStore& store);
std::shared_ptr<TDataStore> TableToStore(const TPacketTable& table);
std::shared_ptr<TDataStore> TableToStoreByName(const TFieldDefs& defs, const TPacketTable& table);
std::unique_ptr<TRow> CopyRow(const TRow& r, bool deepNested);

// Order of two values of one field: null first; text by letters first, then
// lower before upper case (unless caseInsensitive).
int CompareFieldValues(const TVariant& a, const TVariant& b, bool caseInsensitive);
int CompareStrings(const std::string& a, const std::string& b, bool caseInsensitive);
bool StartsWithText(const std::string& s, const std::string& prefix, bool caseInsensitive);
// Date text as filters and locate keys give it: the program's short date
// form, "dd-mmm-yyyy", "yyyy-mm-dd", each with an optional time.
bool ParseDateText(const std::string& s, TDateTime& out);

// Filter and aggregate expressions.
struct TExprNode;
std::shared_ptr<TExprNode> ParseExpression(const std::string& text);
void ResolveExpressionFields(TExprNode& node, const TDataSet& ds);
bool ExpressionHasAggregate(const TExprNode& node);
