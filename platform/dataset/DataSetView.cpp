// The view of a dataset over its store: order, range, filter, searching,
// bookmarks and aggregates.
#include "platform/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetInternal.h"
#include "platform/dataset/Expression.h"

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------- view

void TDataSet::InvalidateView() {
  viewDirty_ = true;
  // The new number makes TAggregate::Value drop its cached totals on the next read, even when the
  // store's version has not moved.
  ++viewGeneration_;
}

// The rebuild is lazy: setters only mark the view dirty, and the first reader pays for it.
// Comparing versions also catches changes to the store that bumped its version without calling
// InvalidateView. Code that reads view_ or pos_ has to call this first.
void TDataSet::SyncView() const {
  if (!store_) return;
  if (viewDirty_ || viewVersion_ != store_->version) RebuildView();
}

// The copy keeps the caller's list stable if the view is rebuilt meanwhile, but the rows still
// belong to the store.
std::vector<TRow*> TDataSet::ViewRows() const {
  SyncView();
  return std::vector<TRow*>(view_.begin(), view_.end());
}

// Takes the stored rows in natural order through range and filter, sorts what is left, then finds
// the current record again by its id, since its old position means nothing in the new list.
void TDataSet::RebuildView() const {
  view_.clear();
  if (!store_) return;
  // The filter counts only when switched on and when there is an expression or a handler to ask.
  const bool filtering = filtered_ && (filterExpr_ || OnFilterRecord);
  for (const auto& r : store_->rows) {
    // The range is tested before the filter, so the OnFilterRecord event does not run for rows
    // outside the range.
    if (rangeActive_ && !RowInRange(r.get())) continue;
    if (filtering && !RowPassesFilter(r.get())) continue;
    view_.push_back(r.get());
  }
  // A stable sort keeps rows with equal keys in their natural order.
  if (!sortKeys_.empty())
    std::stable_sort(view_.begin(), view_.end(),
                     [this](const TRow* a, const TRow* b) { return CompareRows(a, b) < 0; });
  // Both marks are set together, otherwise SyncView would rebuild on the next call again.
  viewVersion_ = store_->version;
  viewDirty_ = false;
  ++viewGeneration_;
  int found = -1;
  // An id of 0 means there is no current record to look for.
  if (currentId_ != 0)
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->id == currentId_) {
        found = static_cast<int>(i);
        break;
      }
  if (found >= 0) {
    pos_ = found;
  } else if (view_.empty()) {
    pos_ = -1;
    currentId_ = 0;
  } else {
    // The current record has left the view, so the nearest valid position takes over: with 3 rows
    // left, position 5 becomes 2, and -1 becomes 0. The empty case is handled above because clamp
    // needs an upper bound that is not below the lower one.
    pos_ = std::clamp(pos_, 0, static_cast<int>(view_.size()) - 1);
    currentId_ = view_[static_cast<size_t>(pos_)]->id;
  }
  if (view_.empty()) bof_ = eof_ = true;
}

// Must apply the same tests as RebuildView, or a row placed singly would vanish or appear at the
// next rebuild.
bool TDataSet::RowBelongsInView(const TRow* row) const {
  if (rangeActive_ && !RowInRange(row)) return false;
  if (filtered_ && (filterExpr_ || OnFilterRecord) && !RowPassesFilter(row)) return false;
  return true;
}

// Inserts one row without a full rebuild and returns its view index, or -1 when range or filter
// keep it out. The row must already be stored at storeIndex. The current position and viewVersion_
// are left as they were, so the caller has to bring them in line.
int TDataSet::PlaceRowInView(TRow* row, size_t storeIndex) {
  if (!RowBelongsInView(row)) return -1;
  auto at = view_.end();
  if (!sortKeys_.empty()) {
    // The binary search relies on view_ being sorted by the same keys. upper_bound puts the row
    // behind those with equal keys.
    at = std::upper_bound(view_.begin(), view_.end(), row,
                          [this](const TRow* a, const TRow* b) { return CompareRows(a, b) < 0; });
  } else {
    // natural order: before the first following stored row that is in the view
    for (size_t j = storeIndex + 1; j < store_->rows.size(); ++j) {
      auto it = std::find(view_.begin(), view_.end(), store_->rows[j].get());
      if (it != view_.end()) {
        at = it;
        break;
      }
    }
  }
  const auto placed = view_.insert(at, row);
  return static_cast<int>(placed - view_.begin());
}

// Puts a row in its right place after its values changed: it may leave the view, enter it or move.
// Returns the new index, or -1 when it is not in the view. As with PlaceRowInView, the current
// position is not adjusted here.
int TDataSet::UpdateRowInView(TRow* row) {
  // The changed row is often the current one, so that position is tried before searching the whole
  // view.
  auto it = pos_ >= 0 && pos_ < static_cast<int>(view_.size()) && view_[static_cast<size_t>(pos_)] == row
                ? view_.begin() + pos_
                : std::find(view_.begin(), view_.end(), row);
  const bool belongs = RowBelongsInView(row);
  // In natural order new values cannot move a row, so only entering and leaving the view need
  // work.
  if (sortKeys_.empty()) {
    if (it != view_.end() && !belongs) {
      view_.erase(it);
      return -1;
    }
    if (it == view_.end() && belongs)
      return PlaceRowInView(row, static_cast<size_t>(store_->IndexOfRow(row)));
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
  }
  // The row has to come out before the search: with its new values it may stand out of order, and
  // the binary search needs the rest sorted.
  if (it != view_.end()) view_.erase(it);
  if (!belongs) return -1;
  auto at = std::upper_bound(view_.begin(), view_.end(), row,
                             [this](const TRow* a, const TRow* b) { return CompareRows(a, b) < 0; });
  const auto placed = view_.insert(at, row);
  return static_cast<int>(placed - view_.begin());
}

// A row must satisfy both the filter expression and the event; the event is not asked once the
// expression has rejected the row.
bool TDataSet::RowPassesFilter(const TRow* row) const {
  if (filterExpr_ &&
      !TExprEval::Matches(*this, *filterExpr_, row, filterOptions_.Contains(TFilterOption::foCaseInsensitive),
                          !filterOptions_.Contains(TFilterOption::foNoPartialCompare)))
    return false;
  if (OnFilterRecord) {
    // A handler that leaves the flag alone accepts the row.
    bool accept = true;
    auto* self = const_cast<TDataSet*>(this);
    // While the handler runs, field reads on the dataset give this row instead of the current one.
    RowContext context(*this, true, row, TDataSetState::dsFilter);
    self->OnFilterRecord(*self, accept);
    return accept;
  }
  return true;
}

TVariant TDataSet::SortValue(const SortKey& k, const TRow* row) const {
  // A column of -1 marks a field with no stored column, whose value has to be read through the
  // field.
  if (k.column >= 0) return row->v[static_cast<size_t>(k.column)];
  return ReadField(*k.field, row, false);
}

// Compares key by key and lets the first difference decide. It must stay a consistent ordering,
// since the sort and the binary searches depend on it.
int TDataSet::CompareRows(const TRow* a, const TRow* b) const {
  for (const SortKey& k : sortKeys_) {
    int c;
    // Stored columns are compared in place, which spares copying two values for every comparison
    // of a sort.
    if (k.column >= 0)
      c = CompareFieldValues(a->v[static_cast<size_t>(k.column)], b->v[static_cast<size_t>(k.column)],
                             k.caseInsensitive);
    else
      c = CompareFieldValues(SortValue(k, a), SortValue(k, b), k.caseInsensitive);
    // Turning the sign also turns the place of nulls: they come first in ascending order and last
    // in descending order.
    if (c != 0) return k.descending ? -c : c;
  }
  return 0;
}

// Compares only the leading nkeys keys, so a shorter key equals every row that starts with it. The
// sign follows index order, not value order: on a descending key, a row with 7 comes after the key
// 10.
int TDataSet::CompareRowToKey(const TRow* row, const TVariantArray& key, size_t nkeys) const {
  for (size_t i = 0; i < nkeys && i < sortKeys_.size() && i < key.size(); ++i) {
    const SortKey& k = sortKeys_[i];
    const int c = CompareFieldValues(SortValue(k, row), key[i], k.caseInsensitive);
    if (c != 0) return k.descending ? -c : c;
  }
  return 0;
}

// Both bounds are inclusive and given in index order. On a descending key with start 10 and end 5,
// a row with 7 gives 1 against the start and -1 against the end, so it is inside. An empty bound
// compares no keys and so leaves that side open.
bool TDataSet::RowInRange(const TRow* row) const {
  const size_t n = std::min(rangeStart_.size(), sortKeys_.size());
  if (CompareRowToKey(row, rangeStart_, n) < 0) return false;
  const size_t m = std::min(rangeEnd_.size(), sortKeys_.size());
  return CompareRowToKey(row, rangeEnd_, m) <= 0;
}

// ---------------------------------------------------------------- filter

void TDataSet::CompileFilter() const {
  // The old expression goes first and the new one is stored only at the end, so a text that fails
  // to parse or resolve leaves no expression behind.
  filterExpr_.reset();
  filterCompiled_ = true;
  // A blank filter gives no expression; OnFilterRecord can then still filter alone.
  if (Trim(filter_).empty()) return;
  auto node = ParseExpression(filter_);
  if (ExpressionHasAggregate(*node)) throw EDatabaseError("Aggregates are not allowed in a filter");
  ResolveExpressionFields(*node, *this);
  filterExpr_ = node;
}

// On an open, filtered dataset the new text takes effect at once and moves to the first record.
// Otherwise it is only stored, uncompiled.
void TDataSet::SetFilter(const std::string& f) {
  if (f == filter_) return;
  if (Active() && filtered_) {
    CheckBrowseMode();
    const std::string old = filter_;
    filter_ = f;
    try {
      CompileFilter();
    } catch (...) {
      filter_ = old;
      // CompileFilter has already dropped the old expression, so it is compiled again from the old
      // text before the error goes on to the caller.
      CompileFilter();
      throw;
    }
    InvalidateView();
    First();
    Notify(TDataEvent::deDataSetChange);
    return;
  }
  filter_ = f;
  filterCompiled_ = false;
  filterExpr_.reset();
}

void TDataSet::SetFiltered(bool f) {
  if (f == filtered_) return;
  if (Active()) {
    CheckBrowseMode();
    // Compiled before the flag changes, so a bad filter text throws while the dataset is still
    // unfiltered.
    if (f) CompileFilter();
    filtered_ = f;
    InvalidateView();
    First();
    Notify(TDataEvent::deDataSetChange);
    return;
  }
  filtered_ = f;
}

// No recompiling is needed, because RowPassesFilter hands the options over with each match.
void TDataSet::SetFilterOptions(TFilterOptions o) {
  filterOptions_ = o;
  if (Active() && filtered_) {
    InvalidateView();
    First();
    Notify(TDataEvent::deDataSetChange);
  }
}

// For filters whose outcome depends on something outside the rows, such as a variable used in
// OnFilterRecord. Unlike SetFilter it does not go to the first record: the rebuild keeps the
// current one if it still passes.
void TDataSet::Refilter() {
  if (!Active()) return;
  CheckBrowseMode();
  InvalidateView();
  SyncView();
  CurrentRecordChanged();
  Notify(TDataEvent::deDataSetChange);
}

// ---------------------------------------------------------------- indexes

void TDataSet::PrepareIndex() {
  // The keys are cleared before anything can throw, so a caller that wants the old order back
  // after an error must run this again, as ChangeIndex does.
  sortKeys_.clear();
  groupingLevel_ = 0;
  std::string names;
  std::vector<std::string> desc, ci;
  bool allDesc = false, allCi = false;
  if (!indexName_.empty()) {
    const TIndexDef* d = indexDefs_.Find(indexName_);
    if (!d) throw EDatabaseError("Index '" + indexName_ + "' not found");
    names = d->Fields();
    desc = SplitFieldNames(d->DescFields());
    ci = SplitFieldNames(d->CaseInsFields());
    allDesc = d->Options().Contains(TIndexOption::ixDescending);
    allCi = d->Options().Contains(TIndexOption::ixCaseInsensitive);
    groupingLevel_ = d->GroupingLevel();
  } else {
    // A plain field list has no options, so its keys are ascending and case-sensitive.
    names = indexFieldNames_;
  }
  auto listed = [](const std::vector<std::string>& list, const std::string& n) {
    for (const auto& x : list)
      if (SameText(x, n)) return true;
    return false;
  };
  for (const std::string& n : SplitFieldNames(names)) {
    TField& f = FieldByName(n);
    SortKey k;
    // The key points at the field object itself, so the keys must be prepared again whenever the
    // fields are replaced.
    k.field = &f;
    k.column =
        (f.FieldKind() == TFieldKind::fkData || f.FieldKind() == TFieldKind::fkInternalCalc) ? f.column_ : -1;
    // An option on the whole index covers its fields; otherwise the lists decide one by one. With
    // fields A and B and only B listed as descending, A sorts upwards and B downwards within equal
    // A.
    k.descending = allDesc || listed(desc, n);
    k.caseInsensitive = allCi || listed(ci, n);
    sortKeys_.push_back(k);
  }
}

void TDataSet::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                        const std::string& descFields, const std::string& caseInsFields, int groupingLevel) {
  TIndexDef& d = indexDefs_.Add(name, fields, options);
  d.SetDescFields(descFields);
  d.SetCaseInsFields(caseInsFields);
  d.SetGroupingLevel(groupingLevel);
  // If the index in use was just defined, the sort keys still come from before and have to be
  // taken from the new definition.
  if (Active() && SameText(indexName_, name)) {
    PrepareIndex();
    InvalidateView();
  }
}

void TDataSet::DeleteIndex(const std::string& name) {
  const int i = indexDefs_.IndexOf(name);
  if (i < 0) throw EDatabaseError("Index '" + name + "' not found");
  indexDefs_.Delete(i);
  // Deleting the index in use returns the dataset to natural order.
  if (SameText(indexName_, name)) SetIndexName("");
}

// An index name and a list of index fields exclude each other: setting one clears the other.
void TDataSet::SetIndexName(const std::string& name) { ChangeIndex(name, std::string()); }

void TDataSet::SetIndexFieldNames(const std::string& names) { ChangeIndex(std::string(), names); }

void TDataSet::ChangeIndex(const std::string& name, const std::string& fieldNames) {
  if (Active()) {
    CheckBrowseMode();
    const std::string oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fieldNames;
    try {
      PrepareIndex();
    } catch (...) {
      indexName_ = oldName;
      indexFieldNames_ = oldFields;
      // PrepareIndex had cleared the keys before it failed, so restoring the names alone would
      // leave the view unsorted.
      PrepareIndex();
      throw;
    }
    // The range bounds were converted for the fields of the old keys and mean nothing against the
    // new ones.
    rangeActive_ = false;
    InvalidateView();
    // The rebuild finds the current record by id, so changing the order keeps the same record
    // current.
    SyncView();
    Notify(TDataEvent::deDataSetChange);
    return;
  }
  indexName_ = name;
  indexFieldNames_ = fieldNames;
}

int TDataSet::IndexFieldCount() const { return static_cast<int>(sortKeys_.size()); }

// An index outside the keys throws; a negative one becomes a huge size_t and is caught the same
// way.
TField& TDataSet::IndexFields(int i) const { return *sortKeys_.at(static_cast<size_t>(i)).field; }

// Values pair with the index fields in order, and those beyond the number of keys are ignored.
// Fewer values make a partial range: one value on an index of two fields takes the rows with any
// second field.
void TDataSet::SetRange(const TVariantArray& startValues, const TVariantArray& endValues) {
  CheckActive();
  CheckBrowseMode();
  if (sortKeys_.empty()) throw EDatabaseError("No index currently active");
  rangeStart_.clear();
  rangeEnd_.clear();
  for (size_t i = 0; i < startValues.size() && i < sortKeys_.size(); ++i)
    rangeStart_.push_back(sortKeys_[i].field->ConvertValue(startValues[i]));
  for (size_t i = 0; i < endValues.size() && i < sortKeys_.size(); ++i)
    rangeEnd_.push_back(sortKeys_[i].field->ConvertValue(endValues[i]));
  rangeActive_ = true;
  InvalidateView();
  First();
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::CancelRange() {
  if (!rangeActive_) return;
  rangeActive_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  if (Active()) {
    CheckBrowseMode();
    InvalidateView();
    First();
    Notify(TDataEvent::deDataSetChange);
  }
}

// ---------------------------------------------------------------- searching

namespace {

// A null key matches only a null value. Text is compared whole, or by its beginning with
// loPartialKey; that option has no effect on other types.
bool KeyMatches(const TField& f, const TVariant& value, const TVariant& key, TLocateOptions options) {
  if (key.IsNull()) return value.IsNull();
  if (value.IsNull()) return false;
  const bool ci = options.Contains(TLocateOption::loCaseInsensitive);
  if (IsStringType(f.DataType()) || IsBlobType(f.DataType())) {
    const std::string& s = value.StrRef();
    const std::string k = key.AsString();
    if (options.Contains(TLocateOption::loPartialKey)) return StartsWithText(s, k, ci);
    return ci ? CompareStrings(s, k, true) == 0 : s == k;
  }
  return CompareFieldValues(value, key, ci) == 0;
}

}  // namespace

// Searches the view in its current order and returns the first match, so rows hidden by range or
// filter are not found. foundIndex is written only on success.
bool TDataSet::LocateRow(const std::vector<TField*>& fields, const TVariantArray& values,
                         TLocateOptions options, int& foundIndex) const {
  SyncView();
  if (fields.size() != values.size())
    throw EDatabaseError("Number of key values does not match the key fields");
  TVariantArray keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField* f = fields[i];
    // Text keys stay as given, since a partial key need not be a full value of the field;
    // KeyMatches turns them into text.
    if (values[i].IsNull() || IsStringType(f->DataType()) || IsBlobType(f->DataType())) {
      keys.push_back(values[i]);
      continue;
    }
    try {
      keys.push_back(f->ConvertValue(values[i]));
    } catch (const Exception&) {
      return false;  // a key that cannot be a value of the field matches nothing
    }
  }
  for (size_t r = 0; r < view_.size(); ++r) {
    bool all = true;
    for (size_t i = 0; i < fields.size() && all; ++i)
      all = KeyMatches(*fields[i], ReadField(*fields[i], view_[r], false), keys[i], options);
    if (all) {
      foundIndex = static_cast<int>(r);
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(const std::string& keyFields, const TVariant& keyValue, TLocateOptions options) {
  return Locate(keyFields, TVariantArray{keyValue}, options);
}

// Moves to the match; without one the current record stays where it is.
bool TDataSet::Locate(const std::string& keyFields, const TVariantArray& keyValues, TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<TField*> fields;
  for (const std::string& n : SplitFieldNames(keyFields)) fields.push_back(&FieldByName(n));
  int idx = -1;
  if (!LocateRow(fields, keyValues, options, idx)) return false;
  MoveTo(idx);
  return true;
}

TVariant TDataSet::Lookup(const std::string& keyFields, const TVariant& keyValue,
                          const std::string& resultField) {
  return Lookup(keyFields, TVariantArray{keyValue}, resultField);
}

// Unlike Locate, this reads the result straight from the found row and leaves the current record
// alone, so it does not ask for browse mode. No match gives a null value.
TVariant TDataSet::Lookup(const std::string& keyFields, const TVariantArray& keyValues,
                          const std::string& resultField) {
  CheckActive();
  std::vector<TField*> fields;
  for (const std::string& n : SplitFieldNames(keyFields)) fields.push_back(&FieldByName(n));
  TField& result = FieldByName(resultField);
  int idx = -1;
  if (!LocateRow(fields, keyValues, {}, idx)) return TVariant();
  return ReadField(result, view_[static_cast<size_t>(idx)], false);
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const {
  if (!Active()) return TBookmark{};
  const TRow* r = CurrentRow();
  // The bookmark holds the row's id, not its position, so it survives sorting and refiltering. Id
  // 0 stands for no record.
  return TBookmark{r ? r->id : 0};
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckActive();
  CheckBrowseMode();
  SyncView();
  for (size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->id == b.Id) {
      MoveTo(static_cast<int>(i));
      return;
    }
  // A row that is still stored but hidden by range or filter ends up here too.
  throw EDatabaseError("Record not found");
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  if (!Active() || b.IsEmpty()) return false;
  SyncView();
  for (const TRow* r : view_)
    if (r->id == b.Id) return true;
  return false;
}

// Orders by position in the view, with an empty bookmark before the others. If either row is not
// in the view, the ids decide, so the result is still definite.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.Id == b.Id) return 0;
  if (a.IsEmpty()) return -1;
  if (b.IsEmpty()) return 1;
  SyncView();
  int ia = -1, ib = -1;
  for (size_t i = 0; i < view_.size(); ++i) {
    if (view_[i]->id == a.Id) ia = static_cast<int>(i);
    if (view_[i]->id == b.Id) ib = static_cast<int>(i);
  }
  if (ia < 0 || ib < 0) return a.Id < b.Id ? -1 : 1;
  return ia < ib ? -1 : 1;
}

// ---------------------------------------------------------------- aggregates

struct TAggregate::Cache {
  // The parsed expression holds as long as its text, dataset and field layout stay the same. The
  // values below it also depend on the view generation and store version, so they are dropped far
  // more often.
  std::shared_ptr<TExprNode> node;
  std::string parsedFor;
  const TDataSet* resolvedOn = nullptr;
  uint64_t layout = 0;  // the dataset's LayoutVersion the fields were resolved in
  uint64_t generation = 0;
  uint64_t version = 0;
  bool totalValid = false;
  TVariant total;
  // groups of the view: group of each row, first row of each group (and
  // the end), each group's value once read
  std::vector<uint32_t> groupOf;
  // For five rows in groups of 2 and 3 this holds 0, 2, 5: group g runs from groupBegin[g] up to,
  // but not including, groupBegin[g + 1].
  std::vector<size_t> groupBegin;
  std::vector<std::optional<TVariant>> groupValue;
  bool groupsValid = false;
  void ClearGroups() {
    groupOf.clear();
    groupBegin.clear();
    groupValue.clear();
    groupsValid = false;
  }
};

TAggregate::TAggregate() : cache_(std::make_unique<Cache>()) {}
// Defined here because destroying the unique_ptr needs the complete Cache type.
TAggregate::~TAggregate() = default;

void TAggregate::SetExpression(const std::string& e) {
  expression_ = e;
  cache_ = std::make_unique<Cache>();
}

void TAggregate::SetGroupingLevel(int g) {
  groupingLevel_ = g;
  // Neither the view generation nor the store version shows a new level, so the values must be
  // dropped by hand. The parsed expression stays usable.
  cache_->totalValid = false;
  cache_->ClearGroups();
}

void TAggregate::SetIndexName(const std::string& n) {
  indexName_ = n;
  cache_->totalValid = false;
  cache_->ClearGroups();
}

void TAggregate::SetActive(bool a) { active_ = a; }

bool TAggregate::InUse() const {
  if (!dataSet_ || !active_ || !dataSet_->Active() || !dataSet_->aggregatesActive_) return false;
  if (groupingLevel_ > 0) {
    // A grouped aggregate has a value only while the dataset is sorted by the aggregate's own
    // index, because groups are runs of neighbouring rows.
    if (!SameText(dataSet_->indexName_, indexName_)) return false;
    // Value() reads as many sort keys as the level says, so there must be at least that many.
    if (static_cast<size_t>(groupingLevel_) > dataSet_->sortKeys_.size()) return false;
  }
  return true;
}

// Refreshes the cache from the outside in: first the parsed expression, then the view, then the
// values. Without grouping it returns the total of the view, otherwise the value of the current
// row's group.
TVariant TAggregate::Value() const {
  if (!InUse()) return TVariant();
  const TDataSet& ds = *dataSet_;
  Cache& c = *cache_;
  if (!c.node || c.parsedFor != expression_ || c.resolvedOn != &ds || c.layout != ds.layoutVersion_) {
    // fields replaced since: resolve the names again
    c.node.reset();
    auto node = ParseExpression(expression_);
    ResolveExpressionFields(*node, ds);
    // Stored only after the fields are resolved, so a failure leaves no node and the next read
    // tries again.
    c.node = node;
    c.parsedFor = expression_;
    c.resolvedOn = &ds;
    c.layout = ds.layoutVersion_;
    c.totalValid = false;
    c.ClearGroups();
  }
  // Must come before the generation check, since a rebuild raises the generation.
  ds.SyncView();
  if (c.generation != ds.viewGeneration_ || c.version != ds.store_->version) {
    c.generation = ds.viewGeneration_;
    c.version = ds.store_->version;
    c.totalValid = false;
    c.ClearGroups();
  }
  const std::deque<TRow*>& rows = ds.view_;
  if (groupingLevel_ <= 0) {
    if (!c.totalValid) {
      c.total = TExprEval::Aggregate(ds, *c.node, rows, 0, rows.size());
      c.totalValid = true;
    }
    return c.total;
  }
  if (rows.empty() || ds.pos_ < 0 || static_cast<size_t>(ds.pos_) >= rows.size()) return TVariant();
  if (!c.groupsValid) {
    // one pass over the view: a group starts where the leading keys change
    const size_t level = static_cast<size_t>(groupingLevel_);
    auto sameGroup = [&](const TRow* a, const TRow* b) {
      for (size_t i = 0; i < level; ++i) {
        const auto& k = ds.sortKeys_[i];
        // Uses the same case rule as the sort. On a case-insensitive key, values differing only in
        // case stand together and form one group.
        if (CompareFieldValues(ds.SortValue(k, a), ds.SortValue(k, b), k.caseInsensitive) != 0) return false;
      }
      return true;
    };
    c.groupOf.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i == 0 || !sameGroup(rows[i - 1], rows[i])) c.groupBegin.push_back(i);
      c.groupOf[i] = static_cast<uint32_t>(c.groupBegin.size() - 1);
    }
    // The closing entry gives the last group its end; it is not a group itself, hence the minus
    // one below.
    c.groupBegin.push_back(rows.size());
    c.groupValue.assign(c.groupBegin.size() - 1, std::nullopt);
    c.groupsValid = true;
  }
  const uint32_t g = c.groupOf[static_cast<size_t>(ds.pos_)];
  std::optional<TVariant>& v = c.groupValue[g];
  // A group is computed when first asked for, so walking through its rows costs one calculation.
  if (!v) v = TExprEval::Aggregate(ds, *c.node, rows, c.groupBegin[g], c.groupBegin[g + 1]);
  return *v;
}

TAggregate& TAggregates::Add() {
  items_.push_back(std::make_unique<TAggregate>());
  // InUse() rejects an aggregate without a dataset, so the link is set before the caller gets it.
  items_.back()->dataSet_ = owner_;
  return *items_.back();
}

TAggregate* TAggregates::Find(const std::string& name) {
  for (auto& a : items_)
    if (SameText(a->AggregateName(), name)) return a.get();
  return nullptr;
}

// No cache needs clearing: InUse() tests the flag on every read, and Value() checks its cache
// again once it is back on.
void TDataSet::SetAggregatesActive(bool a) { aggregatesActive_ = a; }
