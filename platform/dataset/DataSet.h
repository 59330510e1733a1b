#pragma once
// TDataSet: the in-memory dataset with a cursor. Records live in a store that
// cursor clones share; each dataset keeps its own view of the store (index
// order, range, filter) and its own current record. Fields are matched by name
// without case.

#include "platform/Exceptions.h"
#include "platform/dataset/DataPacket.h"
#include "platform/dataset/EnumSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Variant.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsCalcFields,
  dsInternalCalc,
  dsFilter,
  dsOpening
};

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TEnumSet<TLocateOption>;

enum class TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TEnumSet<TFilterOption>;

// Notices to bound views (grids, item models).
enum class TDataEvent {
  deFieldChange,    // a field of the record being edited changed (field given)
  deRecordChange,   // the values of the current record changed in place
  deDataSetChange,  // rows added, removed, reordered, refiltered: show afresh
  deDataSetScroll,  // the current record moved
  deLayoutChange,   // opened, closed or fields changed (sent even while controls are disabled)
  deUpdateState,    // browse / edit / insert changed
  deDestroying      // the dataset is being freed: forget it (RemoveObserver may be called here)
};
using TDataObserver = std::function<void(TDataSet&, TDataEvent, const TField*)>;

// A saved position: the identity of a record (valid while the record exists).
struct TBookmark {
  uint64_t Id = 0;
  bool IsEmpty() const { return Id == 0; }
  bool operator==(const TBookmark&) const = default;
};

// Aggregate over the dataset's current view: "Sum(F)", "Count(F)", "Count(*)",
// "Min(F)", "Max(F)", "Avg(F)" (function names without case; F may be an
// arithmetic expression over fields). GroupingLevel N > 0 restricts it to the
// records sharing the first N fields of the index IndexName with the current
// record; that index must be the active one. Null when inactive, when the
// dataset's aggregates are off, or when no record counts.
class TAggregate {
 public:
  TAggregate();
  ~TAggregate();
  TAggregate(const TAggregate&) = delete;
  TAggregate& operator=(const TAggregate&) = delete;

  const std::string& AggregateName() const { return name_; }
  void SetAggregateName(const std::string& n) { name_ = n; }
  const std::string& Expression() const { return expression_; }
  void SetExpression(const std::string& e);
  int GroupingLevel() const { return groupingLevel_; }
  void SetGroupingLevel(int g);
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& n);
  bool Active() const { return active_; }
  void SetActive(bool a);
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TDataSet* DataSet() const { return dataSet_; }
  bool InUse() const;  // active, on an open dataset with aggregates on, grouping index current
  TVariant Value() const;

 private:
  friend class TDataSet;
  friend class TAggregates;
  friend class TAggregateField;
  struct Cache;
  std::string name_;
  std::string expression_;
  int groupingLevel_ = 0;
  std::string indexName_;
  bool active_ = false;
  bool visible_ = true;
  TDataSet* dataSet_ = nullptr;
  std::unique_ptr<Cache> cache_;
};

class TAggregates {
 public:
  explicit TAggregates(TDataSet* owner) : owner_(owner) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TAggregate& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
  TAggregate& Add();
  TAggregate* Find(const std::string& name);  // names without case
  void Clear() { items_.clear(); }

 private:
  TDataSet* owner_;
  std::vector<std::unique_ptr<TAggregate>> items_;
};

// The field list of a dataset, in display order.
class TFields {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TField& operator[](int i) const { return *items_.at(static_cast<size_t>(i)); }
  TField* FindField(const std::string& name) const;
  TField& FieldByName(const std::string& name) const;  // throws "Field 'X' not found"
  int IndexOf(const TField* f) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class TDataSet;
  friend class TClientDataSet;
  std::vector<TField*> items_;
};

struct TDataStore;
struct TRow;
struct TExprNode;

class TDataSet {
 public:
  using TNotifyEvent = std::function<void(TDataSet&)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  std::string Name;  // for messages and debugging

  // ---- fields
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  TField& FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  // Persistent fields (created here, owned by the dataset; only while closed).
  TField& AddField(TFieldType type, const std::string& name, int size = 0,
                   TFieldKind kind = TFieldKind::fkData);
  template <class F, class... A>
  F& AddField(const std::string& name, A&&... args) {
    auto f = std::make_unique<F>(std::forward<A>(args)...);
    f->SetFieldName(name);
    F& ref = *f;
    AdoptField(std::move(f));
    return ref;
  }
  void AdoptField(std::unique_ptr<TField> f);
  std::unique_ptr<TField> ReleaseField(TField& f);  // detaches and hands back
  void RemoveField(TField& f) { ReleaseField(f); }
  void ClearFields();  // only while closed
  // Fields were made from the definitions on open (no persistent fields).
  bool DefaultFields() const { return defaultFields_; }
  // Changes whenever a field is added, removed or replaced (default fields
  // made or dropped). Holders of field pointers compare it before use.
  uint64_t LayoutVersion() const { return layoutVersion_; }

  // ---- state
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool a) { a ? Open() : Close(); }
  TDataSetState State() const { return state_; }
  bool IsEmpty() const;
  bool Modified() const { return modified_; }
  bool CanModify() const { return !readOnly_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r) { readOnly_ = r; }

  // ---- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const;
  bool Bof() const;
  int RecordCount() const;  // records in the view (range and filter applied)
  int RecNo() const;        // 1-based position in the view; -1 when empty
  void SetRecNo(int recNo);

  // ---- editing
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a pending edit or insert
  void AppendRecord(const std::vector<TVariant>& values);
  void InsertRecord(const std::vector<TVariant>& values);
  void EmptyDataSet();  // deletes every record of the store

  // ---- bookmarks
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& b);  // throws "Record not found" when gone
  bool BookmarkValid(const TBookmark& b) const;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;  // view order
  void FreeBookmark(TBookmark& b) { b = TBookmark{}; }
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& b) { GotoBookmark(b); }

  // ---- searching
  bool Locate(const std::string& keyFields, const TVariant& keyValue, TLocateOptions options = {});
  bool Locate(const std::string& keyFields, const TVariantArray& keyValues, TLocateOptions options = {});
  TVariant Lookup(const std::string& keyFields, const TVariant& keyValue, const std::string& resultField);
  TVariant Lookup(const std::string& keyFields, const TVariantArray& keyValues,
                  const std::string& resultField);

  // ---- filter
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& f);  // parse errors raise when filtering is on
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool f);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions o);
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;
  void Refilter();  // re-evaluates the filter (after OnFilterRecord's inputs changed)

  // ---- indexes and ranges
  TIndexDefs& IndexDefs() { return indexDefs_; }
  const TIndexDefs& IndexDefs() const { return indexDefs_; }
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = {},
                const std::string& descFields = "", const std::string& caseInsFields = "",
                int groupingLevel = 0);
  void DeleteIndex(const std::string& name);
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);  // "" = natural order
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);  // ascending, case-sensitive
  int IndexFieldCount() const;
  TField& IndexFields(int i) const;
  // Restricts the view to the records whose leading index fields lie between
  // the start and end values (inclusive). Needs an active index.
  void SetRange(const TVariantArray& startValues, const TVariantArray& endValues);
  void CancelRange();
  bool RangeActive() const { return rangeActive_; }

  // ---- aggregates
  TAggregates& Aggregates() { return aggregates_; }
  bool AggregatesActive() const { return aggregatesActive_; }
  void SetAggregatesActive(bool a);

  // ---- bound views
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  int AddObserver(TDataObserver observer);
  void RemoveObserver(int id);
  // Value and text of a field in the record at a 0-based view position,
  // without moving the cursor (for grids).
  TVariant FieldValueAt(int recIndex, const TField& f) const;
  std::string FieldTextAt(int recIndex, const TField& f, bool displayText = true) const;

  // ---- change log state of the current record
  TUpdateStatus UpdateStatus() const;

  // ---- events
  TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TNotifyEvent OnNewRecord, OnCalcFields;

 protected:
  // Where Open() gets its data when the dataset has no store yet;
  // the client dataset asks its provider. Default: raise.
  virtual void OpenData();
  // Builds an empty store from the field definitions (or from the
  // persistent fields when there are no definitions) and opens.
  void CreateEmptyStore();
  void OpenStore(std::shared_ptr<TDataStore> store);
  TDataPacket StoreToPacket() const;
  std::shared_ptr<TDataStore> PacketToStore(const TDataPacket& p) const;
  void AttachStoreFromPacket(const TDataPacket& p);
  std::shared_ptr<TDataStore> Store() const { return store_; }
  void DropStore();
  void InvalidateView();
  void Notify(TDataEvent e, const TField* f = nullptr);
  // Sends deDestroying to every observer once and forgets them all; the
  // destructor of the most derived dataset calls it first.
  void NotifyDestroying();
  void SyncView() const;
  void SetCurrentById(uint64_t id);
  void CheckActive() const;
  void CheckBrowse() const;
  void AfterStoreReplaced();
  // Called when the current record changes (nested details follow it).
  virtual void CurrentRecordChanged();
  TRow* CurrentRow() const;
  std::vector<TRow*> ViewRows() const;

 private:
  friend class TField;
  friend class TAggregate;
  friend class TAggregateField;
  friend class TClientDataSet;
  friend class TDataSetProvider;
  friend struct TExprEval;

  struct RowContext;  // DataSetInternal.h

  struct SortKey {
    int column;     // record column (data and internal-calc fields)
    TField* field;  // the field (for calculated keys)
    bool descending;
    bool caseInsensitive;
  };

  // field access (Field.cpp / DataSet.cpp)
  TVariant GetFieldValue(const TField& f) const;
  TVariant GetFieldValueInRow(const TField& f, const TRow* row) const;
  TVariant ReadField(const TField& f, const TRow* row, bool useEdit) const;
  std::shared_ptr<TDataStore> NestedStoreForCurrent(int column);
  void CloseDetails();
  TVariant GetOldFieldValue(const TField& f) const;
  void SetFieldValue(TField& f, const TVariant& v);
  void BindFields();
  void UnbindFields();
  void CreateDefaultFields();
  void BuildFieldDefsFromFields();
  void ComputeCalcFields(const TRow* row) const;
  TVariant ComputeLookup(const TField& f, const TRow* row) const;
  const TRow* ContextRow() const;

  // view (DataSetView.cpp)
  void RebuildView() const;
  bool RowPassesFilter(const TRow* row) const;
  bool RowInRange(const TRow* row) const;
  int CompareRows(const TRow* a, const TRow* b) const;
  int CompareRowToKey(const TRow* row, const TVariantArray& key, size_t nkeys) const;
  TVariant SortValue(const SortKey& k, const TRow* row) const;
  void PrepareIndex();
  // The order of SetIndexName (fieldNames empty) or SetIndexFieldNames (name empty).
  void ChangeIndex(const std::string& name, const std::string& fieldNames);
  bool RowBelongsInView(const TRow* row) const;
  int PlaceRowInView(TRow* row, size_t storeIndex);  // its view position, -1 when outside
  int UpdateRowInView(TRow* row);
  void CompileFilter() const;
  bool LocateRow(const std::vector<TField*>& fields, const TVariantArray& values, TLocateOptions options,
                 int& foundIndex) const;

  // moving
  void MoveTo(int index, bool fireEvents = true);
  void DoBeforeScroll();
  void DoAfterScroll();
  void StartEdit(TDataSetState st);
  void EndEdit();

  TFields fields_;
  std::vector<std::unique_ptr<TField>> ownedFields_;
  TFieldDefs fieldDefs_;
  TIndexDefs indexDefs_;
  TAggregates aggregates_;
  bool defaultFields_ = false;
  uint64_t layoutVersion_ = 1;

  std::shared_ptr<TDataStore> store_;
  TDataSetState state_ = TDataSetState::dsInactive;
  bool readOnly_ = false;
  bool modified_ = false;

  // the view and the cursor
  mutable std::deque<TRow*> view_;
  mutable uint64_t viewVersion_ = 0;
  mutable bool viewDirty_ = true;
  mutable uint64_t viewGeneration_ = 0;  // changes whenever the view's contents may differ
  mutable int pos_ = -1;
  mutable uint64_t currentId_ = 0;
  mutable bool bof_ = true;
  mutable bool eof_ = true;

  // editing
  TRow* editRow_ = nullptr;  // the stored row being edited (valid while editVersion_ holds)
  uint64_t editRowId_ = 0;
  uint64_t editVersion_ = 0;       // store version when editRow_ was taken
  std::vector<TVariant> editOld_;  // the stored values when the edit began
  std::vector<TVariant> editBuf_;  // its values (or the new record's)
  std::vector<std::shared_ptr<TDataStore>> editNested_;
  bool editActive_ = false;    // editBuf_ holds the record being edited
  uint64_t insertAnchor_ = 0;  // record a new record is inserted before
  bool appending_ = false;
  uint64_t editSerial_ = 0;  // counts changes to the edit buffer

  // calculated values of one record
  mutable std::vector<TVariant> calcBuf_;
  mutable const TRow* calcRow_ = nullptr;
  mutable uint64_t calcVersion_ = 0;
  mutable uint64_t calcSerial_ = 0;
  mutable bool calcValid_ = false;
  mutable const TRow* ctxRow_ = nullptr;  // record read by fields while filtering/sorting/aggregating
  mutable bool ctxActive_ = false;
  int calcSlots_ = 0;
  bool hasInternalCalc_ = false;

  // filter
  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filterOptions_;
  mutable std::shared_ptr<TExprNode> filterExpr_;
  mutable bool filterCompiled_ = false;

  // index and range
  std::string indexName_;
  std::string indexFieldNames_;
  std::vector<SortKey> sortKeys_;
  int groupingLevel_ = 0;
  bool rangeActive_ = false;
  TVariantArray rangeStart_, rangeEnd_;

  // aggregates
  bool aggregatesActive_ = false;

  // bound views
  int disableCount_ = 0;
  bool pendingChange_ = false;
  int nextObserverId_ = 1;
  std::map<int, TDataObserver> observers_;
  bool destroying_ = false;
};
