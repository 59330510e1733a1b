/*
 * Moves an in-memory table with a change log between packets, XML, a provider and other cursors. A
 * packet is turned into a store of rows, which OpenStore makes current; row statuses, saved
 * original values and the list of deleted rows then supply what is needed to write packets, build
 * the provider's delta, cancel or merge. Clones and nested detail sets work on a store shared with
 * their source or master row, so a change to its rows concerns them too. After rows are cancelled,
 * reverted or rolled back, AfterStoreReplaced brings the view and current record up to date.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/SysUtils.h"
#include "platform/dataset/DataSetInternal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

// ---------------------------------------------------------------- packets <-> stores

std::shared_ptr<TPacketTable> StoreToTable(const TDataStore& store) {
  // Merges the live rows with the deleted ones by seq. A modified row becomes two packet rows, the
  // original values directly before the current ones, which is the order TableToStore relies on.
  auto t = std::make_shared<TPacketTable>();
  t->Fields = store.defs;
  const bool nested = store.HasNested();
  // Values are passed apart from the row because a modified row is emitted twice with different
  // values; its nested tables go out with both.
  auto emit = [&](const TRow& r, const std::vector<TVariant>& values, int state) {
    TPacketRow pr;
    pr.Values = values;
    pr.RowState = state;
    if (nested) {
      pr.Nested.resize(r.nested.size());
      for (size_t i = 0; i < r.nested.size(); ++i)
        if (r.nested[i]) pr.Nested[i] = StoreToTable(*r.nested[i]);
    }
    t->Rows.push_back(std::move(pr));
  };
  t->Rows.reserve(store.rows.size() + store.deleted.size());
  // deleted rows stand where they stood, so that cancelling puts them back there
  std::vector<const TRow*> gone;
  // Pointers are sorted instead of the deleted list itself, since the store is const and its rows
  // are uniquely owned.
  for (const auto& r : store.deleted) gone.push_back(r.get());
  std::stable_sort(gone.begin(), gone.end(), [](const TRow* a, const TRow* b) { return a->seq < b->seq; });
  size_t next = 0;
  for (const auto& r : store.rows) {
    // Inserted rows are not compared with the deleted ones. With live rows 1, 5 (inserted), 3 and
    // deleted row 2, the output is 1, 5, 2, 3.
    if (r->status != TUpdateStatus::usInserted)
      for (; next < gone.size() && gone[next]->seq < r->seq; ++next)
        emit(*gone[next], gone[next]->v, PacketRowState::Deleted);
    switch (r->status) {
      case TUpdateStatus::usInserted:
        emit(*r, r->v, PacketRowState::Inserted);
        break;
      case TUpdateStatus::usModified:
        // Without saved originals the current values stand in, so that the pair is still complete.
        emit(*r, r->original ? *r->original : r->v, PacketRowState::Original);
        emit(*r, r->v, PacketRowState::Modified);
        break;
      default:
        emit(*r, r->v, PacketRowState::Unmodified);
        break;
    }
  }
  for (; next < gone.size(); ++next) emit(*gone[next], gone[next]->v, PacketRowState::Deleted);
  return t;
}

// Reverses StoreToTable. An Original row makes no row of its own: its values wait in
// pendingOriginal for the modified row that follows.
std::shared_ptr<TDataStore> TableToStore(const TPacketTable& table) {
  auto s = std::make_shared<TDataStore>(table.Fields);
  const size_t ncol = static_cast<size_t>(table.Fields.Count());
  std::unique_ptr<std::vector<TVariant>> pendingOriginal;
  for (const TPacketRow& pr : table.Rows) {
    if (pr.RowState == PacketRowState::Original) {
      pendingOriginal = std::make_unique<std::vector<TVariant>>(pr.Values);
      // Brings a short or long packet row to the column count, so that originals and current
      // values can be compared column by column.
      pendingOriginal->resize(ncol);
      continue;
    }
    std::unique_ptr<TRow> r = s->NewRow();
    // Columns the packet row lacks keep the value NewRow gave them; surplus values are ignored.
    for (size_t i = 0; i < ncol && i < pr.Values.size(); ++i) r->v[i] = pr.Values[i];
    if (s->HasNested())
      for (size_t i = 0; i < ncol && i < pr.Nested.size(); ++i)
        if (pr.Nested[i]) r->nested[i] = TableToStore(*pr.Nested[i]);
    if ((pr.RowState & PacketRowState::Deleted) != 0) {
      r->status = TUpdateStatus::usDeleted;
      s->deleted.push_back(std::move(r));
      continue;
    }
    if ((pr.RowState & PacketRowState::Inserted) != 0) {
      r->status = TUpdateStatus::usInserted;
    } else if ((pr.RowState & PacketRowState::Modified) != 0) {
      r->status = TUpdateStatus::usModified;
      // A modified row that came without its original gets a copy of its current values, so
      // BuildDelta later finds no changed column in it.
      r->original =
          pendingOriginal ? std::move(pendingOriginal) : std::make_unique<std::vector<TVariant>>(r->v);
    }
    // Drops an original that the row just read did not use, so it cannot attach itself to a later
    // modified row.
    pendingOriginal.reset();
    s->rows.push_back(std::move(r));
  }
  return s;  // seq in packet order: deleted rows keep their place among the others
}

// Fits a packet to the given columns by name, whatever their order in the packet. Packet columns
// without a match are dropped, and the packet's change log is not carried over.
std::shared_ptr<TDataStore> TableToStoreByName(const TFieldDefs& defs, const TPacketTable& table) {
  auto s = std::make_shared<TDataStore>(defs);
  // Holds the packet column for each target column, or -1 when there is none. Targets A, B, C and
  // packet columns C, A give 1, -1, 0.
  std::vector<int> from(static_cast<size_t>(defs.Count()), -1);
  for (int c = 0; c < defs.Count(); ++c) from[static_cast<size_t>(c)] = table.Fields.IndexOf(defs[c].Name());
  for (const TPacketRow& pr : table.Rows) {
    // the merged state: originals and deleted rows are left out
    if (pr.RowState == PacketRowState::Original || (pr.RowState & PacketRowState::Deleted) != 0) continue;
    std::unique_ptr<TRow> r = s->NewRow();
    for (int c = 0; c < defs.Count(); ++c) {
      const int src = from[static_cast<size_t>(c)];
      if (src < 0) continue;
      const TFieldDef& d = defs[c];
      // A nested table is taken over only when both columns are nested, and is fitted by name in
      // turn to the child columns defined here.
      if (d.DataType() == TFieldType::ftDataSet) {
        if (table.Fields[src].DataType() == TFieldType::ftDataSet &&
            static_cast<size_t>(src) < pr.Nested.size() && pr.Nested[static_cast<size_t>(src)])
          r->nested[static_cast<size_t>(c)] =
              TableToStoreByName(d.ChildDefs(), *pr.Nested[static_cast<size_t>(src)]);
        continue;
      }
      if (static_cast<size_t>(src) >= pr.Values.size()) continue;
      // Catching inside the column loop limits a failed conversion to one value; the rest of the
      // row is still loaded.
      try {
        r->v[static_cast<size_t>(c)] =
            ConvertForFieldType(pr.Values[static_cast<size_t>(src)], d.DataType(), d.Size(), d.Name());
      } catch (const Exception&) {
        // a stored value that is no value of the field's new type stays empty
      }
    }
    s->rows.push_back(std::move(r));
  }
  s->Renumber();
  return s;
}

TDataPacket TDataSet::StoreToPacket() const {
  if (!store_) return TDataPacket();
  return TDataPacket(StoreToTable(*store_));
}

std::shared_ptr<TDataStore> TDataSet::PacketToStore(const TDataPacket& p) const {
  if (p.IsEmpty()) throw EDatabaseError("Missing data provider or data packet");
  return TableToStore(*p.Table());
}

void TDataSet::AttachStoreFromPacket(const TDataPacket& p) { OpenStore(PacketToStore(p)); }

void TDataSet::AfterStoreReplaced() {
  // The view is rebuilt before anyone is notified, so listeners that read the data in response
  // meet the new rows.
  InvalidateView();
  SyncView();
  calcValid_ = false;
  CurrentRecordChanged();
  Notify(TDataEvent::deDataSetChange);
}

// ---------------------------------------------------------------- TClientDataSet

TClientDataSet::TClientDataSet() = default;

// The provider's client list and the master's field both hold plain pointers to this object, so
// both must be cleared before it goes.
TClientDataSet::~TClientDataSet() {
  NotifyDestroying();
  SetProvider(nullptr);
  if (dataSetField_) dataSetField_->nested_ = nullptr;
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
  CreateEmptyStore();
}

// A nested detail takes its rows from the master even if a provider is set as well. With neither
// there is nothing to open from.
void TClientDataSet::OpenData() {
  if (dataSetField_) {
    TDataSet* master = dataSetField_->DataSet();
    if (!master || !master->Active())
      throw EDatabaseError("Cannot perform this operation on a closed dataset");
    BindToMaster();
    return;
  }
  if (provider_) {
    OpenStore(PacketToStore(provider_->GetPacket(params_)));
    return;
  }
  throw EDatabaseError("Missing data provider or data packet");
}

TDataPacket TClientDataSet::Data() const { return Active() ? StoreToPacket() : TDataPacket(); }

void TClientDataSet::SetData(const TDataPacket& data) {
  if (data.IsEmpty()) {
    Close();
    return;
  }
  // The packet is converted before the old data is closed, so a conversion that throws leaves the
  // dataset as it was.
  auto store = PacketToStore(data);
  if (Active()) Close();
  OpenStore(store);
}

std::string TClientDataSet::XMLData() const { return Active() ? StoreToPacket().ToXML() : std::string(); }

void TClientDataSet::SetXMLData(const std::string& xml) { SetData(TDataPacket::FromXML(xml)); }

void TClientDataSet::SaveToStream(std::ostream& out, TDataPacketFormat) const {
  CheckActive();
  const std::string xml = XMLData();
  out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
}

void TClientDataSet::LoadFromStream(std::istream& in) {
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SetXMLData(xml);
}

void TClientDataSet::SaveToFile(const std::string& fileName, TDataPacketFormat format) const {
  // Must come before the file is opened: opening truncates it, and a closed dataset would
  // otherwise wipe an existing file.
  CheckActive();
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
  SaveToStream(out, format);
  if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

void TClientDataSet::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + fileName + "\"");
  LoadFromStream(in);
}

void TClientDataSet::LoadDataByFieldName(const TDataPacket& data) {
  if (data.IsEmpty()) throw EDatabaseError("Missing data provider or data packet");
  if (!Active()) {
    FieldDefs().Clear();
    CreateDataSet();
  }
  // The flag belongs to the store that is about to be replaced, so it is carried to the new one by
  // hand.
  const bool log = store_->logChanges;
  auto store = TableToStoreByName(store_->defs, *data.Table());
  store->logChanges = log;
  Close();
  OpenStore(store);
}

// ---------------------------------------------------------------- change log

bool TClientDataSet::LogChanges() const { return store_ ? store_->logChanges : true; }

void TClientDataSet::SetLogChanges(bool v) {
  CheckActive();
  store_->logChanges = v;
}

namespace {

// The change log of a store and of the nested stores of its rows.
int CountChanges(const TDataStore& st) {
  // One deleted row, plus one modified row holding two changed nested rows, count as 4. Changes
  // nested inside deleted rows are not counted.
  int n = static_cast<int>(st.deleted.size());
  for (const auto& r : st.rows) {
    if (r->status != TUpdateStatus::usUnmodified) ++n;
    for (const auto& ns : r->nested)
      if (ns) n += CountChanges(*ns);
  }
  return n;
}

// Undoes the whole log: inserted rows are dropped, modified ones get their original values back
// and deleted ones return to the live rows.
void CancelStore(TDataStore& st) {
  TRowStore kept;
  for (auto& r : st.rows) {
    // The skipped row stays in st.rows and is destroyed when that list is replaced below, so
    // pointers to it must not be kept.
    if (r->status == TUpdateStatus::usInserted) continue;
    if (r->status == TUpdateStatus::usModified && r->original) r->v = std::move(*r->original);
    r->original.reset();
    r->status = TUpdateStatus::usUnmodified;
    kept.push_back(std::move(r));
  }
  for (auto& r : st.deleted) {
    r->status = TUpdateStatus::usUnmodified;
    kept.push_back(std::move(r));
  }
  st.deleted.clear();
  // Deleted rows were appended at the end; sorting by seq puts them back in place. Kept rows 1, 3
  // and deleted row 2 become 1, 2, 3.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a->seq < b->seq; });
  st.rows = std::move(kept);
  // Runs after the merge of both lists, so rows brought back from deletion have their nested
  // changes cancelled too.
  for (auto& r : st.rows)
    for (auto& ns : r->nested)
      if (ns) CancelStore(*ns);
  st.Renumber();
  st.ForgetJournal();
  st.Touch();
}

// Makes the current values the new baseline, nested stores included. Originals and deleted rows
// are destroyed, so nothing here can be cancelled afterwards.
void MergeStore(TDataStore& st) {
  for (auto& r : st.rows) {
    r->status = TUpdateStatus::usUnmodified;
    r->original.reset();
    for (auto& ns : r->nested)
      if (ns) MergeStore(*ns);
  }
  st.deleted.clear();
  st.Renumber();
  st.ForgetJournal();  // merged values cannot be restored
  ++st.version;
}

}  // namespace

int TClientDataSet::ChangeCount() const { return store_ ? CountChanges(*store_) : 0; }

void TClientDataSet::CancelUpdates() {
  CheckActive();
  // The edit is ended first because CancelStore may destroy the very row being edited.
  if (editActive_) Cancel();
  CancelStore(*store_);
  AfterStoreReplaced();
}

void TClientDataSet::MergeChangeLog() {
  CheckActive();
  MergeStore(*store_);
  InvalidateView();
}

// Returns false when there is no current row or its own status is unmodified, though an open edit
// has been cancelled by then. Changes in the row's nested stores are neither looked at nor
// reverted.
bool TClientDataSet::RevertRecord() {
  CheckActive();
  if (editActive_) Cancel();
  TRow* r = CurrentRow();
  if (!r || r->status == TUpdateStatus::usUnmodified) return false;
  if (r->status == TUpdateStatus::usInserted) {
    const int si = store_->IndexOfRow(r);
    // Destroys the row, so r must not be used after this.
    store_->rows.erase(store_->rows.begin() + si);
  } else {
    if (r->original) r->v = std::move(*r->original);
    r->original.reset();
    r->status = TUpdateStatus::usUnmodified;
  }
  store_->ForgetJournal();
  store_->Touch();
  AfterStoreReplaced();
  return true;
}

int TClientDataSet::SavePoint() {
  CheckActive();
  // Journaling has to be on before the position is handed out, so that later changes are recorded
  // and can be rolled back. Cancelling, merging, reverting a record or applying updates drops the
  // journal that the number refers to.
  store_->journaling = true;
  return store_->SavePointPosition();
}

void TClientDataSet::SetSavePoint(int savePoint) {
  CheckActive();
  // An open edit is lost even when the save point then proves invalid.
  if (editActive_) Cancel();
  if (!store_->RollBack(savePoint)) throw EDatabaseError("Invalid save point");
  AfterStoreReplaced();
}

// ---------------------------------------------------------------- clones

void TClientDataSet::CloneCursor(TClientDataSet& source, bool reset, bool keepSettings) {
  // The clone shares the source's store instead of copying it: rows and change log are common to
  // both, while filter, index, range and position are held by each cursor.
  source.CheckActive();
  // Without this test a dataset cloned from itself would be closed by the next line and lose its
  // store.
  if (&source == this) return;
  if (Active()) Close();
  // An index already defined here under the same name is kept. The assignment after Add copies the
  // rest of the definition as well.
  for (const TIndexDef& d : source.IndexDefs())
    if (!IndexDefs().Find(d.Name())) IndexDefs().Add(d.Name(), d.Fields(), d.Options()) = d;
  // keepSettings takes precedence over reset. With both false the clone adopts the source's
  // filter, index and range.
  if (!keepSettings) {
    if (reset) {
      filter_.clear();
      filtered_ = false;
      indexName_.clear();
      indexFieldNames_.clear();
      rangeActive_ = false;
      rangeStart_.clear();
      rangeEnd_.clear();
    } else {
      filter_ = source.filter_;
      filtered_ = source.filtered_;
      filterOptions_ = source.filterOptions_;
      indexName_ = source.indexName_;
      indexFieldNames_ = source.indexFieldNames_;
      rangeActive_ = source.rangeActive_;
      rangeStart_ = source.rangeStart_;
      rangeEnd_ = source.rangeEnd_;
    }
  }
  OpenStore(source.store_);
  // The record is found by id because a different filter or index can give it another position in
  // this view.
  SetCurrentById(source.currentId_);
  CurrentRecordChanged();
}

// ---------------------------------------------------------------- nested detail

void TClientDataSet::SetDataSetField(TDataSetField* field) {
  if (field == dataSetField_) return;
  if (Active()) Close();
  if (dataSetField_) dataSetField_->nested_ = nullptr;
  dataSetField_ = field;
  if (field) {
    // A field has at most one nested dataset, so the former holder is unlinked before this one
    // takes its place.
    if (field->nested_ && field->nested_ != this) field->nested_->dataSetField_ = nullptr;
    field->nested_ = this;
    if (field->DataSet() && field->DataSet()->Active()) BindToMaster();
  }
}

// Points this dataset at the nested store of the master's current row. An inactive master or an
// unbound field closes it.
void TClientDataSet::BindToMaster() {
  if (!dataSetField_) return;
  TDataSet* master = dataSetField_->DataSet();
  if (!master || !master->Active() || dataSetField_->column_ < 0) {
    if (Active()) Close();
    return;
  }
  const int col = dataSetField_->column_;
  std::shared_ptr<TDataStore> st = master->NestedStoreForCurrent(col);
  // A master row without a nested store gives an empty one with the child columns, so the detail
  // stays open and shows no rows.
  if (!st) st = std::make_shared<TDataStore>(master->store_->defs[col].ChildDefs());
  st->logChanges = master->store_->logChanges;  // one change log with the master's
  if (Active()) {
    // Already on this row's store: leaving here keeps the detail's position and any open edit.
    if (store_ == st) return;
    // Must run while store_ is still the old one, since the open edit belongs to a row in it.
    if (editActive_) CheckBrowseMode();
    store_ = st;
    // The old id means nothing in the new store, so the position is cleared and then set to the
    // first row, if there is one.
    currentId_ = 0;
    pos_ = -1;
    InvalidateView();
    SyncView();
    pos_ = view_.empty() ? -1 : 0;
    currentId_ = view_.empty() ? 0 : view_[0]->id;
    bof_ = true;
    eof_ = view_.empty();
    calcValid_ = false;
    CurrentRecordChanged();
    Notify(TDataEvent::deDataSetChange);
    return;
  }
  OpenStore(st);
}

void TClientDataSet::CurrentRecordChanged() { TDataSet::CurrentRecordChanged(); }

// ---------------------------------------------------------------- provider

void TClientDataSet::SetProvider(TDataSetProvider* p) {
  // Setting the same provider again must not add a second entry to its client list.
  if (p == provider_) return;
  if (provider_) {
    auto& list = provider_->clients_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  provider_ = p;
  if (p) p->clients_.push_back(this);
}

// Fills three lists in step: entry i of the result, of rows and of kinds concern the same row.
// ApplyUpdates uses this to carry the outcome back to the rows.
std::vector<TUpdateRow> TClientDataSet::BuildDelta(std::vector<TRow*>& rows, std::vector<int>& kinds) const {
  std::vector<TQueryField> fields;
  for (int c = 0; c < store_->defs.Count(); ++c) {
    const TFieldDef& d = store_->defs[c];
    TQueryField q;
    q.Name = d.Name();
    q.DataType = d.DataType();
    q.Size = d.Size();
    q.Required = d.Required();
    q.Flags = d.ProviderFlags();
    // Flags set on a data field object override those of the column definition.
    for (TField* f : fields_.items_)
      if (f->column_ == c && f->FieldKind() == TFieldKind::fkData) q.Flags = f->ProviderFlags();
    fields.push_back(q);
  }
  std::vector<TUpdateRow> out;
  auto make = [&](TUpdateKind k, TRow* r) {
    TUpdateRow u;
    u.Kind = k;
    u.Fields = fields;
    u.Mode = provider_ ? provider_->UpdateMode() : TUpdateMode::upWhereAll;
    const size_t n = fields.size();
    u.Changed.assign(n, false);
    if (k == TUpdateKind::ukInsert) {
      u.NewValues = r->v;
      u.OldValues.assign(n, TVariant());
      // An insert counts only its non-null columns as changed.
      for (size_t i = 0; i < n; ++i) u.Changed[i] = !r->v[i].IsNull();
    } else if (k == TUpdateKind::ukDelete) {
      u.OldValues = r->v;
      u.NewValues.assign(n, TVariant());
    } else {
      u.OldValues = r->original ? *r->original : r->v;
      u.NewValues = r->v;
      // Old values (1, a) and new values (1, b) give Changed = (false, true).
      for (size_t i = 0; i < n; ++i) u.Changed[i] = !(u.OldValues[i] == u.NewValues[i]);
    }
    out.push_back(std::move(u));
    rows.push_back(r);
    kinds.push_back(static_cast<int>(k));
  };
  for (auto& r : store_->rows) {
    if (r->status == TUpdateStatus::usInserted)
      make(TUpdateKind::ukInsert, r.get());
    else if (r->status == TUpdateStatus::usModified)
      make(TUpdateKind::ukModify, r.get());
  }
  // Deletes come after all inserts and modifications, whatever the order in which the user made
  // them.
  for (auto& r : store_->deleted) make(TUpdateKind::ukDelete, r.get());
  return out;
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
  CheckActive();
  // Settles an open edit first, so that what it leaves behind is counted and sent.
  CheckBrowseMode();
  if (!provider_) throw EDatabaseError("No provider available");
  // The count includes nested changes, so the delta below can be empty even though the provider is
  // called.
  if (ChangeCount() == 0) return 0;
  std::vector<TRow*> rows;
  std::vector<int> kinds;
  std::vector<TUpdateRow> delta = BuildDelta(rows, kinds);
  std::vector<bool> applied;
  const int errors = provider_->ApplyUpdates(delta, maxErrors, applied);
  std::vector<TRow*> doneDeleted;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row that was not applied keeps its status and original values, so the next call sends it
    // again.
    if (!applied[i]) continue;
    TRow* r = rows[i];
    if (kinds[i] == static_cast<int>(TUpdateKind::ukDelete)) {
      doneDeleted.push_back(r);
    } else {
      r->status = TUpdateStatus::usUnmodified;
      r->original.reset();
    }
  }
  // Erasing destroys the rows, so the pointers in rows and doneDeleted must not be followed after
  // this.
  if (!doneDeleted.empty()) {
    auto& del = store_->deleted;
    del.erase(std::remove_if(del.begin(), del.end(),
                             [&](const std::unique_ptr<TRow>& r) {
                               return std::find(doneDeleted.begin(), doneDeleted.end(), r.get()) !=
                                      doneDeleted.end();
                             }),
              del.end());
  }
  // Nested changes have no applied flag of their own, so they are merged only when the provider
  // reports no errors at all.
  if (errors == 0)
    for (auto& r : store_->rows)
      for (auto& ns : r->nested)
        if (ns) MergeStore(*ns);  // sent with their master rows
  store_->ForgetJournal();
  return errors;
}

void TClientDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  if (!provider_) throw EDatabaseError("No provider available");
  // Replacing the store would silently discard changes that were never sent, so this is refused.
  if (ChangeCount() > 0) throw EDatabaseError("Must apply updates before refreshing data");
  const int rec = RecNo();
  // Fetched before the old store is let go, so a failing provider leaves the present data in
  // place.
  auto st = PacketToStore(provider_->GetPacket(params_));
  const bool log = store_->logChanges;
  // Only this cursor moves to the new store; a clone made earlier still holds the old one.
  store_ = st;
  store_->logChanges = log;
  // The new packet may have different columns, so fields, index and filter are prepared again
  // before the view is rebuilt.
  BindFields();
  fieldDefs_ = store_->defs;
  PrepareIndex();
  if (filtered_) CompileFilter();
  InvalidateView();
  SyncView();
  // The position is kept by number, not by record. RecNo 5 with only 3 rows left gives index 2,
  // the last row; an empty view gives -1.
  pos_ = view_.empty() ? -1 : std::clamp(rec - 1, 0, static_cast<int>(view_.size()) - 1);
  currentId_ = pos_ < 0 ? 0 : view_[static_cast<size_t>(pos_)]->id;
  bof_ = eof_ = view_.empty();
  calcValid_ = false;
  CurrentRecordChanged();
  Notify(TDataEvent::deDataSetChange);
}
