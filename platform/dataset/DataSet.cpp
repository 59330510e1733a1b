/*
 * Runs a cursor over a record store in memory: opening and closing, reading and setting field
 * values, moving, editing and telling observers. The cursor sees the store through view_, a list
 * of row pointers that SyncView is called to refresh before use, and keeps its place as both pos_
 * and the row id currentId_. Edits gather in editBuf_ and reach the store in Post, which, like
 * Delete, journals the change, calls Touch and then mends the view or marks it dirty. Whenever the
 * current record changes, CurrentRecordChanged rebinds the nested datasets before the after-events
 * and Notify run.
 */
#include "platform/dataset/DataSet.h"

#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetInternal.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Stands for the edit buffer as the record whose calculated values are held.
const TRow* EditKey(const TDataSet* ds) { return reinterpret_cast<const TRow*>(ds); }

// Decides whether a field may be bound to a column of another type: a float field fits a currency
// column, but not a BCD one. Types outside the five groups get 100 plus their own number, so they
// match nothing but themselves.
bool SameTypeGroup(TFieldType a, TFieldType b) {
  auto group = [](TFieldType t) {
    if (IsStringType(t)) return 1;
    if (IsIntegerType(t)) return 2;
    if (t == TFieldType::ftFloat || t == TFieldType::ftCurrency) return 3;
    if (t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd) return 4;
    if (IsBlobType(t)) return 5;
    return 100 + static_cast<int>(t);
  };
  return group(a) == group(b);
}

// The size matters to strings and the two BCD types; for the latter 0 keeps the class's own
// default. Other types ignore it, and a type without a class here throws.
std::unique_ptr<TField> MakeField(TFieldType t, int size) {
  switch (t) {
    case TFieldType::ftString:
      return std::make_unique<TStringField>(size);
    case TFieldType::ftWideString:
      return std::make_unique<TWideStringField>(size);
    case TFieldType::ftMemo:
      return std::make_unique<TMemoField>();
    case TFieldType::ftBlob:
      return std::make_unique<TBlobField>();
    case TFieldType::ftGraphic:
      return std::make_unique<TGraphicField>();
    case TFieldType::ftSmallint:
      return std::make_unique<TSmallintField>();
    case TFieldType::ftInteger:
      return std::make_unique<TIntegerField>();
    case TFieldType::ftLargeint:
      return std::make_unique<TLargeintField>();
    case TFieldType::ftFloat:
      return std::make_unique<TFloatField>();
    case TFieldType::ftCurrency:
      return std::make_unique<TCurrencyField>();
    case TFieldType::ftBCD: {
      auto f = std::make_unique<TBCDField>();
      if (size > 0) f->SetSize(size);
      return f;
    }
    case TFieldType::ftFMTBcd: {
      auto f = std::make_unique<TFMTBCDField>();
      if (size > 0) f->SetSize(size);
      return f;
    }
    case TFieldType::ftDate:
      return std::make_unique<TDateField>();
    case TFieldType::ftTime:
      return std::make_unique<TTimeField>();
    case TFieldType::ftDateTime:
      return std::make_unique<TDateTimeField>();
    case TFieldType::ftBoolean:
      return std::make_unique<TBooleanField>();
    case TFieldType::ftDataSet:
      return std::make_unique<TDataSetField>();
    case TFieldType::ftAggregate:
      return std::make_unique<TAggregateField>();
    default:
      throw EDatabaseError("Unsupported field type " + FieldTypeName(t));
  }
}

}  // namespace

// ---------------------------------------------------------------- TFields

TField* TFields::FindField(const std::string& name) const {
  // Compares without case and gives the first match, or null. FieldByName is the form that throws
  // instead.
  for (TField* f : items_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField& TFields::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + name + "' not found");
  return *f;
}

// Looks for this very object, not for an equal name; -1 when it is not in the list.
int TFields::IndexOf(const TField* f) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == f) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- construction and fields

TDataSet::TDataSet() : aggregates_(this) {}

TDataSet::~TDataSet() {
  // Comes first, so that observers drop their references while the fields still exist.
  NotifyDestroying();
  // detach from lookup and nested links without firing events
  for (TField* f : fields_.items_)
    if (f->DataType() == TFieldType::ftDataSet) {
      auto* df = static_cast<TDataSetField*>(f);
      // Both ends of the link are cleared, as the nested dataset may outlive this field and would
      // keep a pointer to it.
      if (df->nested_) {
        df->nested_->dataSetField_ = nullptr;
        df->nested_ = nullptr;
      }
    }
}

TField& TDataSet::AddField(TFieldType type, const std::string& name, int size, TFieldKind kind) {
  auto f = MakeField(type, size);
  // Name and kind are set before AdoptField, which checks both. The reference taken below outlives
  // the move because the field object itself stays where it is.
  f->SetFieldName(name);
  if (kind != TFieldKind::fkData) f->SetFieldKind(kind);
  if (size > 0) f->SetSize(size);
  TField& ref = *f;
  AdoptField(std::move(f));
  return ref;
}

// Takes ownership while the dataset is closed. Several fields may have an empty name; other names
// must be unique without regard to case.
void TDataSet::AdoptField(std::unique_ptr<TField> f) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  if (!f->FieldName().empty() && FindField(f->FieldName()))
    throw EDatabaseError("Duplicate field name '" + f->FieldName() + "'");
  // The test works both ways: an aggregate kind needs the aggregate type, and the aggregate type
  // needs that kind. The cast below depends on it.
  if ((f->FieldKind() == TFieldKind::fkAggregate) != (f->DataType() == TFieldType::ftAggregate))
    throw EDatabaseError("Field '" + f->FieldName() + "': aggregates need a TAggregateField");
  f->dataSet_ = this;
  if (f->FieldKind() == TFieldKind::fkAggregate) {
    auto* af = static_cast<TAggregateField*>(f.get());
    af->aggregate_->dataSet_ = this;
  }
  fields_.items_.push_back(f.get());
  ownedFields_.push_back(std::move(f));
  // From now on the fields count as persistent, so DropStore keeps them when the dataset closes.
  defaultFields_ = false;
  ++layoutVersion_;
  Notify(TDataEvent::deLayoutChange);
}

std::unique_ptr<TField> TDataSet::ReleaseField(TField& f) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  auto it = std::find_if(ownedFields_.begin(), ownedFields_.end(), [&](auto& p) { return p.get() == &f; });
  if (it == ownedFields_.end()) throw EDatabaseError("Field '" + f.FieldName() + "' not found");
  // The pointer is moved out before its slot is erased, or the erase would destroy the field. The
  // caller becomes the owner.
  std::unique_ptr<TField> out = std::move(*it);
  ownedFields_.erase(it);
  fields_.items_.erase(std::find(fields_.items_.begin(), fields_.items_.end(), &f));
  // A released field must not point back to this dataset or keep a column or slot number from it.
  out->dataSet_ = nullptr;
  out->column_ = -1;
  out->calcSlot_ = -1;
  if (out->DataType() == TFieldType::ftAggregate)
    static_cast<TAggregateField*>(out.get())->aggregate_->dataSet_ = nullptr;
  sortKeys_.clear();  // made again on open
  ++layoutVersion_;
  Notify(TDataEvent::deLayoutChange);
  return out;
}

void TDataSet::ClearFields() {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  // The plain pointers go before their owners, so the list never holds freed fields.
  fields_.items_.clear();
  ownedFields_.clear();
  defaultFields_ = false;
  sortKeys_.clear();
  ++layoutVersion_;
  Notify(TDataEvent::deLayoutChange);
}

// Fills the lists directly instead of through AdoptField, without duplicate checks or a
// notification; OpenStore sends one once it has finished. The flag set at the end tells DropStore
// to delete these fields on closing.
void TDataSet::CreateDefaultFields() {
  ++layoutVersion_;
  for (const TFieldDef& d : store_->defs) {
    auto f = MakeField(d.DataType(), d.Size());
    f->SetFieldName(d.Name());
    f->SetRequired(d.Required());
    f->SetProviderFlags(d.ProviderFlags());
    f->dataSet_ = this;
    fields_.items_.push_back(f.get());
    ownedFields_.push_back(std::move(f));
  }
  defaultFields_ = true;
}

void TDataSet::BuildFieldDefsFromFields() {
  fieldDefs_.Clear();
  for (TField* f : fields_.items_) {
    // Calculated, lookup and aggregate fields have no column in the store, so they get no
    // definition.
    if (f->FieldKind() != TFieldKind::fkData && f->FieldKind() != TFieldKind::fkInternalCalc) continue;
    TFieldDef& d = fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    d.SetProviderFlags(f->ProviderFlags());
    if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftFMTBcd)
      d.SetPrecision(static_cast<TBCDField*>(f)->Precision());
    if (f->DataType() == TFieldType::ftDataSet) {
      TClientDataSet* nested = static_cast<TDataSetField*>(f)->nested_;
      if (nested) {
        // A nested dataset with persistent fields has its definitions rebuilt from them, level by
        // level. Otherwise the definitions it already has are taken.
        if (!nested->fields_.items_.empty() && !nested->defaultFields_) nested->BuildFieldDefsFromFields();
        d.ChildDefs() = nested->fieldDefs_;
      }
    }
  }
}

// Gives each field the place its value is read from: a store column for data and internally
// calculated fields, a slot in calcBuf_ for calculated ones. Lookup and aggregate fields keep -1
// for both. Needs store_ to be set, and throws on a missing column or a type from another group.
void TDataSet::BindFields() {
  calcSlots_ = 0;
  hasInternalCalc_ = false;
  // Each column found by name once, however many fields the packet has.
  std::unordered_map<std::string, int> columnOf;
  columnOf.reserve(static_cast<size_t>(store_->defs.Count()));
  // emplace keeps the first column when names repeat. Upper-casing both sides makes the match
  // ignore case.
  for (int c = 0; c < store_->defs.Count(); ++c) columnOf.emplace(UpperCase(store_->defs[c].Name()), c);
  for (TField* f : fields_.items_) {
    f->column_ = -1;
    f->calcSlot_ = -1;
    switch (f->FieldKind()) {
      case TFieldKind::fkData:
      case TFieldKind::fkInternalCalc: {
        const auto column = columnOf.find(UpperCase(f->FieldName()));
        const int c = column == columnOf.end() ? -1 : column->second;
        if (c < 0) throw EDatabaseError("Field '" + f->FieldName() + "' not found");
        const TFieldDef& d = store_->defs[c];
        if (!SameTypeGroup(d.DataType(), f->DataType()))
          throw EDatabaseError("Type mismatch for field '" + f->FieldName() + "', expecting: " +
                               FieldTypeName(f->DataType()) + " actual: " + FieldTypeName(d.DataType()));
        f->column_ = c;
        // A string field that was given no size takes over the size of its column.
        if (IsStringType(f->DataType()) && f->size_ <= 0) f->size_ = d.Size();
        if (f->FieldKind() == TFieldKind::fkInternalCalc) hasInternalCalc_ = true;
        break;
      }
      case TFieldKind::fkCalculated:
        f->calcSlot_ = calcSlots_++;
        break;
      default:
        break;
    }
  }
  // Columns and slots may have moved, so cached calculated values and the compiled filter no
  // longer apply.
  calcValid_ = false;
  filterCompiled_ = false;
}

void TDataSet::UnbindFields() {
  for (TField* f : fields_.items_) {
    f->column_ = -1;
    f->calcSlot_ = -1;
  }
}

// ---------------------------------------------------------------- open / close

void TDataSet::OpenData() { throw EDatabaseError("Missing data provider or data packet"); }

// Does nothing when already open. An exception from BeforeOpen stops the opening before any data
// is touched.
void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  OpenData();
}

void TDataSet::CreateEmptyStore() {
  // Explicit definitions win; the fields are asked when there are none.
  if (fieldDefs_.Count() == 0) BuildFieldDefsFromFields();
  if (fieldDefs_.Count() == 0) throw EDatabaseError("No fields defined. Cannot create dataset");
  OpenStore(std::make_shared<TDataStore>(fieldDefs_));
}

// Either opens completely or leaves the dataset closed. Fields have to exist before they are
// bound, and they are bound before the index, filter and view are built on them.
void TDataSet::OpenStore(std::shared_ptr<TDataStore> store) {
  if (Active()) Close();
  store_ = std::move(store);
  // Remembers whether the fields are made here, so that a failure removes those and spares
  // persistent ones.
  const bool made = fields_.items_.empty();
  try {
    if (made) CreateDefaultFields();
    BindFields();
    fieldDefs_ = store_->defs;
    state_ = TDataSetState::dsBrowse;
    viewDirty_ = true;
    currentId_ = 0;
    pos_ = -1;
    PrepareIndex();
    if (filtered_) CompileFilter();
    RebuildView();
  } catch (...) {
    // The state goes back first because ClearFields refuses to work on an open dataset.
    state_ = TDataSetState::dsInactive;
    store_.reset();
    view_.clear();
    UnbindFields();
    if (made) ClearFields();
    throw;
  }
  pos_ = view_.empty() ? -1 : 0;
  currentId_ = view_.empty() ? 0 : view_[0]->id;
  bof_ = true;
  // With records the cursor stands on the first one with Bof set; without any, Bof and Eof are
  // both set.
  eof_ = view_.empty();
  modified_ = false;
  // Details are bound before AfterOpen runs, so its handler finds them on the first record.
  CurrentRecordChanged();
  if (AfterOpen) AfterOpen(*this);
  Notify(TDataEvent::deLayoutChange);
  if (!view_.empty() && AfterScroll) AfterScroll(*this);
}

void TDataSet::CloseDetails() {
  for (TField* f : fields_.items_)
    if (f->DataType() == TFieldType::ftDataSet) {
      TClientDataSet* n = static_cast<TDataSetField*>(f)->nested_;
      if (n && n->Active()) n->Close();
    }
}

void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  // A pending edit is thrown away here, not posted. Callers who want to keep it must post before
  // closing.
  if (editActive_) {
    editActive_ = false;
    editBuf_.clear();
    editNested_.clear();
    editRow_ = nullptr;
  }
  // Details are closed while this dataset still has its records, as DropStore may cut the links
  // needed to find them.
  CloseDetails();
  DropStore();
  if (AfterClose) AfterClose(*this);
  Notify(TDataEvent::deLayoutChange);
}

void TDataSet::DropStore() {
  state_ = TDataSetState::dsInactive;
  store_.reset();
  view_.clear();
  pos_ = -1;
  currentId_ = 0;
  calcValid_ = false;
  calcBuf_.clear();
  UnbindFields();
  // Fields made by CreateDefaultFields go with the store. Their nested datasets are unlinked
  // first, since they point back to the fields about to be deleted.
  if (defaultFields_) {
    for (TField* f : fields_.items_)
      if (f->DataType() == TFieldType::ftDataSet) {
        auto* df = static_cast<TDataSetField*>(f);
        if (df->nested_) df->nested_->dataSetField_ = nullptr;
        df->nested_ = nullptr;
      }
    fields_.items_.clear();
    ownedFields_.clear();
    defaultFields_ = false;
    sortKeys_.clear();
    ++layoutVersion_;
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const { CheckActive(); }

bool TDataSet::IsEmpty() const {
  if (!Active()) return true;
  SyncView();
  // A record being inserted is not in view_ yet, but the dataset no longer counts as empty.
  return view_.empty() && state_ != TDataSetState::dsInsert;
}

// ---------------------------------------------------------------- field values

TRow* TDataSet::CurrentRow() const {
  // Null when closed or when the view has no current row. During an insert it still gives the row
  // the cursor stood on before, since Insert leaves pos_ alone.
  if (!store_) return nullptr;
  SyncView();
  if (pos_ < 0 || pos_ >= static_cast<int>(view_.size())) return nullptr;
  return view_[static_cast<size_t>(pos_)];
}

const TRow* TDataSet::ContextRow() const { return ctxActive_ ? ctxRow_ : CurrentRow(); }

// The order decides whose value is seen: a row set by a RowContext comes first, then the edit
// buffer, then the current record. Code working on another row is thus not misled by an edit in
// progress.
TVariant TDataSet::GetFieldValue(const TField& f) const {
  if (!Active()) return TVariant();
  if (ctxActive_) return ReadField(f, ctxRow_, false);
  if (editActive_) return ReadField(f, nullptr, true);
  return ReadField(f, CurrentRow(), false);
}

TVariant TDataSet::GetFieldValueInRow(const TField& f, const TRow* row) const {
  if (!Active()) return TVariant();
  return ReadField(f, row, false);
}

// With useEdit the values come from editBuf_ and row is ignored. Without it a null row gives null
// for data and calculated fields.
TVariant TDataSet::ReadField(const TField& f, const TRow* row, bool useEdit) const {
  switch (f.FieldKind()) {
    case TFieldKind::fkData:
    case TFieldKind::fkInternalCalc: {
      if (f.column_ < 0) return TVariant();
      if (useEdit) return editBuf_[static_cast<size_t>(f.column_)];
      return row ? row->v[static_cast<size_t>(f.column_)] : TVariant();
    }
    case TFieldKind::fkCalculated: {
      if (f.calcSlot_ < 0) return TVariant();
      const TRow* key = useEdit ? EditKey(this) : row;
      if (!key) return TVariant();
      // Calculated values are cached for one record at a time. Another record, a changed store or
      // a changed edit buffer makes them be computed again.
      if (!calcValid_ || calcRow_ != key || calcVersion_ != store_->version || calcSerial_ != editSerial_) {
        // OnCalcFields may read a calculated field of the record it is working on. Computing again
        // would call the handler from within itself.
        if (state_ == TDataSetState::dsCalcFields && calcRow_ == key) {
          // being calculated: answer what is set so far
        } else {
          ComputeCalcFields(key);
        }
      }
      return calcBuf_[static_cast<size_t>(f.calcSlot_)];
    }
    case TFieldKind::fkLookup:
      return ComputeLookup(f, useEdit ? nullptr : row);
    case TFieldKind::fkAggregate:
      if (f.DataType() != TFieldType::ftAggregate) return TVariant();
      return static_cast<const TAggregateField&>(f).aggregate_->Value();
  }
  return TVariant();
}

// Computes all calculated fields of one record at once. Every slot starts as null, so a field the
// handler does not set stays null rather than showing the previous record's value.
void TDataSet::ComputeCalcFields(const TRow* key) const {
  calcBuf_.assign(static_cast<size_t>(calcSlots_), TVariant());
  // The cache is marked valid before the handler runs, so that reads from inside it find the slots
  // and do not start another round.
  calcRow_ = key;
  calcVersion_ = store_->version;
  calcSerial_ = editSerial_;
  calcValid_ = true;
  if (!OnCalcFields) return;
  auto* self = const_cast<TDataSet*>(this);
  const bool editKey = key == EditKey(this);
  // The state dsCalcFields makes SetFieldValue write to calcBuf_. For the edit buffer no row is
  // handed over, because the key is then just a marker and not a real record.
  RowContext context(*this, !editKey, editKey ? nullptr : key, TDataSetState::dsCalcFields);
  self->OnCalcFields(*self);
}

// A null row means the key values come from the edit buffer. A closed or missing lookup dataset
// gives null, while a key field that does not exist throws.
TVariant TDataSet::ComputeLookup(const TField& f, const TRow* row) const {
  TDataSet* src = f.LookupDataSet();
  if (!src || !src->Active()) return TVariant();
  const std::vector<std::string> keys = SplitFieldNames(f.KeyFields());
  TVariantArray values;
  for (const std::string& k : keys) {
    const TField& kf = FieldByName(k);
    TVariant v = row ? ReadField(kf, row, false) : (editActive_ ? ReadField(kf, nullptr, true) : TVariant());
    // One null key is enough for a null result; the other dataset is not searched.
    if (v.IsNull()) return TVariant();
    values.push_back(std::move(v));
  }
  if (values.empty()) return TVariant();
  return src->Lookup(f.LookupKeyFields(), values, f.LookupResultField());
}

// While editing, this is the value from before Edit. A record being inserted has no old values,
// and in browse state old and current are the same.
TVariant TDataSet::GetOldFieldValue(const TField& f) const {
  if (!Active()) return TVariant();
  if (state_ == TDataSetState::dsEdit && editActive_ &&
      (f.FieldKind() == TFieldKind::fkData || f.FieldKind() == TFieldKind::fkInternalCalc) && f.column_ >= 0)
    return editOld_[static_cast<size_t>(f.column_)];
  if (state_ == TDataSetState::dsInsert) return TVariant();
  return ReadField(f, CurrentRow(), false);
}

void TDataSet::SetFieldValue(TField& f, const TVariant& v) {
  CheckActive();
  const TFieldKind kind = f.FieldKind();
  if (kind == TFieldKind::fkAggregate)
    throw EDatabaseError("Field '" + f.DisplayName() + "' cannot be modified");
  // Inside OnCalcFields nothing but calculated fields may be set. The value goes straight to
  // calcBuf_, with no events and without marking the record as modified.
  if (state_ == TDataSetState::dsCalcFields) {
    if (kind != TFieldKind::fkCalculated)
      throw EDatabaseError("Field '" + f.DisplayName() + "' cannot be modified");
    calcBuf_[static_cast<size_t>(f.calcSlot_)] = f.ConvertValue(v);
    return;
  }
  // The run of OnCalcFields that Post makes: internally calculated values go into the edit buffer
  // to be stored with the record, calculated ones into calcBuf_.
  if (state_ == TDataSetState::dsInternalCalc) {
    if (kind == TFieldKind::fkInternalCalc)
      editBuf_[static_cast<size_t>(f.column_)] = f.ConvertValue(v);
    else if (kind == TFieldKind::fkCalculated)
      calcBuf_[static_cast<size_t>(f.calcSlot_)] = f.ConvertValue(v);
    else
      throw EDatabaseError("Field '" + f.DisplayName() + "' cannot be modified");
    return;
  }
  if (!editActive_) throw EDatabaseError("Dataset not in edit or insert mode");
  if (kind == TFieldKind::fkCalculated || kind == TFieldKind::fkLookup || f.ReadOnly() ||
      f.DataType() == TFieldType::ftDataSet)
    throw EDatabaseError("Field '" + f.DisplayName() + "' cannot be modified");
  // Converted before the buffer is touched, so a value that cannot be converted leaves the old one
  // in place.
  TVariant nv = f.ConvertValue(v);
  auto& slot = editBuf_[static_cast<size_t>(f.column_)];
  TVariant old = std::move(slot);
  // OnValidate reads the new value through the field, so it has to be in the buffer by then. The
  // old one is put back if the handler throws.
  slot = std::move(nv);
  if (f.OnValidate) {
    try {
      f.OnValidate(f);
    } catch (...) {
      editBuf_[static_cast<size_t>(f.column_)] = std::move(old);
      throw;
    }
  }
  modified_ = true;
  // Makes ReadField compute the calculated values again on the next read.
  ++editSerial_;
  if (f.OnChange) f.OnChange(f);
  Notify(TDataEvent::deFieldChange, &f);
}

// ---------------------------------------------------------------- navigation

void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(*this);
}

void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}

// An index outside the view is brought to the nearest record. Bof and Eof are cleared when there
// are records, so First and Last have to set theirs after this call.
void TDataSet::MoveTo(int index, bool fireEvents) {
  SyncView();
  if (fireEvents) DoBeforeScroll();
  if (view_.empty()) {
    pos_ = -1;
    currentId_ = 0;
    bof_ = eof_ = true;
  } else {
    pos_ = std::clamp(index, 0, static_cast<int>(view_.size()) - 1);
    currentId_ = view_[static_cast<size_t>(pos_)]->id;
    bof_ = eof_ = false;
  }
  // Runs before AfterScroll, so the handler sees the detail records of the new position.
  CurrentRecordChanged();
  if (fireEvents) DoAfterScroll();
  Notify(TDataEvent::deDataSetScroll);
}

void TDataSet::First() {
  CheckActive();
  // Leaves edit mode first, which may post the pending record and so may throw or change the view.
  CheckBrowseMode();
  MoveTo(0);
  bof_ = true;
  eof_ = view_.empty();
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  // The size is read before MoveTo does its own sync, so the view must be current here.
  SyncView();
  MoveTo(static_cast<int>(view_.size()) - 1);
  eof_ = true;
  bof_ = view_.empty();
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// Returns how far the cursor really moved. On the second of three records, MoveBy(5) aims at index
// 6, stops at index 2, sets Eof and returns 1.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  SyncView();
  if (distance == 0) return 0;
  const int n = static_cast<int>(view_.size());
  if (n == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  DoBeforeScroll();
  int target = pos_ + distance;
  if (distance > 0) {
    bof_ = false;
    // Eof is set by trying to go past the last record, not by reaching it. Next on the last record
    // keeps the position, sets Eof and returns 0, which lets a loop handle that record before it
    // ends.
    eof_ = target >= n;
    if (eof_) target = n - 1;
  } else {
    eof_ = false;
    bof_ = target < 0;
    if (bof_) target = 0;
  }
  const int moved = target - pos_;
  // The details are rebound just when the record changes, while the scroll events fire either way.
  if (target != pos_) {
    pos_ = target;
    currentId_ = view_[static_cast<size_t>(pos_)]->id;
    CurrentRecordChanged();
  }
  DoAfterScroll();
  Notify(TDataEvent::deDataSetScroll);
  return moved;
}

bool TDataSet::Eof() const {
  // A closed or empty dataset is at its end, so a loop that runs until Eof stops at once.
  if (!Active()) return true;
  SyncView();
  return view_.empty() || eof_;
}

bool TDataSet::Bof() const {
  if (!Active()) return true;
  SyncView();
  return view_.empty() || bof_;
}

// Counts the records in the view, not in the store; a record being inserted is not included.
int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  SyncView();
  return static_cast<int>(view_.size());
}

// Counted from 1. Gives -1 when closed, when there is no current record and during an insert.
int TDataSet::RecNo() const {
  if (!Active()) return -1;
  SyncView();
  if (state_ == TDataSetState::dsInsert) return -1;
  return pos_ < 0 ? -1 : pos_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  // MoveTo limits the number, so 0 goes to the first record and one too large to the last.
  MoveTo(recNo - 1);
}

// Moves without events. If no record in the view has this id, the position stays as it was.
void TDataSet::SetCurrentById(uint64_t id) {
  SyncView();
  for (size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->id == id) {
      pos_ = static_cast<int>(i);
      currentId_ = id;
      bof_ = eof_ = false;
      return;
    }
}

// ---------------------------------------------------------------- editing

void TDataSet::StartEdit(TDataSetState st) {
  state_ = st;
  editActive_ = true;
  modified_ = false;
  // The key for the edit buffer is the same in every edit, so the serial number is what tells the
  // calculated values of one edit from those of the next.
  ++editSerial_;
  calcValid_ = false;
}

void TDataSet::EndEdit() {
  state_ = TDataSetState::dsBrowse;
  editActive_ = false;
  editRow_ = nullptr;
  editBuf_.clear();
  editOld_.clear();
  editNested_.clear();
  ++editSerial_;
  calcValid_ = false;
}

// Does nothing when already editing, and turns into an insert when there is no record to edit.
void TDataSet::Edit() {
  CheckActive();
  if (editActive_) return;
  SyncView();
  if (view_.empty()) {
    Insert();
    return;
  }
  if (readOnly_) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(*this);
  editRow_ = CurrentRow();
  // The row pointer may go stale if another cursor changes the store, so Post compares the version
  // and finds the row again by its id.
  editRowId_ = editRow_->id;
  editVersion_ = store_->version;
  editBuf_ = editRow_->v;
  editOld_ = editRow_->v;
  StartEdit(TDataSetState::dsEdit);
  if (AfterEdit) AfterEdit(*this);
  Notify(TDataEvent::deUpdateState);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  if (readOnly_) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(*this);
  DoBeforeScroll();
  SyncView();
  appending_ = false;
  // The new record goes in front of this one in the store. On an empty view the id is 0, which
  // Post takes as the end.
  insertAnchor_ = currentId_;
  editRow_ = nullptr;
  editBuf_.assign(static_cast<size_t>(store_->ColumnCount()), TVariant());
  editNested_.assign(store_->HasNested() ? static_cast<size_t>(store_->ColumnCount()) : 0, nullptr);
  StartEdit(TDataSetState::dsInsert);
  // Details are bound to the new record before OnNewRecord, so the handler can already fill them.
  CurrentRecordChanged();
  if (OnNewRecord) OnNewRecord(*this);
  // Defaults set by OnNewRecord do not count as changes made by the user.
  modified_ = false;
  if (AfterInsert) AfterInsert(*this);
  DoAfterScroll();
  Notify(TDataEvent::deUpdateState);
}

void TDataSet::Append() {
  Insert();
  // Must follow Insert, which resets both fields to an insert before the current record.
  appending_ = true;
  insertAnchor_ = 0;
}

// Nothing reaches the store until the handlers and the check for required fields are through. An
// exception up to that point leaves the dataset in edit or insert mode with the buffer intact.
void TDataSet::Post() {
  CheckActive();
  if (!editActive_) return;
  if (BeforePost) BeforePost(*this);
  if (hasInternalCalc_ && OnCalcFields) {
    const TDataSetState saved = state_;
    // Lets the handler set internally calculated fields through SetFieldValue. The previous state
    // is restored even when it throws.
    state_ = TDataSetState::dsInternalCalc;
    calcBuf_.assign(static_cast<size_t>(calcSlots_), TVariant());
    try {
      OnCalcFields(*this);
    } catch (...) {
      state_ = saved;
      throw;
    }
    state_ = saved;
    calcValid_ = false;
  }
  // Checked after BeforePost and OnCalcFields, which still have the chance to fill in a value.
  for (TField* f : fields_.items_)
    if (f->Required() && f->FieldKind() == TFieldKind::fkData && f->column_ >= 0 &&
        editBuf_[static_cast<size_t>(f->column_)].IsNull())
      throw EDatabaseError("Field '" + f->DisplayName() + "' must have a value");

  // Must be read before Touch below. If the view matched the store, fitting in this one row is
  // enough and no rebuild is needed.
  const bool inSync = !viewDirty_ && viewVersion_ == store_->version;
  TRow* row = nullptr;
  size_t storeIndex = 0;
  const bool inserting = state_ == TDataSetState::dsInsert;
  if (inserting) {
    std::unique_ptr<TRow> r = store_->NewRow();
    r->v = std::move(editBuf_);
    if (store_->HasNested())
      for (size_t i = 0; i < editNested_.size() && i < r->nested.size(); ++i) r->nested[i] = editNested_[i];
    r->status = store_->logChanges ? TUpdateStatus::usInserted : TUpdateStatus::usUnmodified;
    row = r.get();
    // The end of the store is the default, and it also applies when the anchor record has gone in
    // the meantime.
    size_t at = store_->rows.size();
    if (!appending_ && insertAnchor_ != 0) {
      for (size_t i = 0; i < store_->rows.size(); ++i)
        if (store_->rows[i]->id == insertAnchor_) {
          at = i;
          break;
        }
    }
    // Copied now, because r is empty after the insert below.
    const uint64_t id = r->id;
    store_->rows.insert(store_->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
    storeIndex = at;
    if (store_->logChanges) {
      TUndoEntry e;
      e.kind = TUndoEntry::Kind::Insert;
      e.index = at;
      e.id = id;
      store_->Journal(std::move(e));
    }
  } else {
    if (editVersion_ != store_->version) {
      // another cursor changed the records meanwhile: the row may be gone
      editRow_ = nullptr;
      for (auto& r : store_->rows)
        if (r->id == editRowId_) editRow_ = r.get();
      if (!editRow_) {
        // Edit mode ends before the throw, as the record can no longer be posted.
        EndEdit();
        throw EDatabaseError("Record not found or changed by another user");
      }
    }
    row = editRow_;
    if (store_->logChanges) {
      TUndoEntry e;
      e.kind = TUndoEntry::Kind::Modify;
      e.id = row->id;
      e.status = row->status;
      // The row's position and old values are gathered just while the store is journaling, to
      // spare the search and the copy otherwise.
      if (store_->Journaling()) {
        e.index = static_cast<size_t>(std::max(store_->IndexOfRow(row), 0));
        e.v = row->v;
      }
      store_->Journal(std::move(e));
    }
    // The original values are kept at the first logged change alone, so they stay those from
    // before all changes. An inserted row stays inserted however often it is edited.
    if (store_->logChanges && row->status == TUpdateStatus::usUnmodified) {
      row->original = std::make_unique<std::vector<TVariant>>(row->v);
      row->status = TUpdateStatus::usModified;
    }
    row->v = std::move(editBuf_);
  }
  store_->Touch();
  EndEdit();
  int found = -1;
  if (inSync) {
    found = inserting ? PlaceRowInView(row, storeIndex) : UpdateRowInView(row);
    // Marks the view as up to date with the change just made, so the next SyncView has no reason
    // to rebuild it.
    viewVersion_ = store_->version;
    ++viewGeneration_;
  } else {
    viewDirty_ = true;
    currentId_ = row->id;
    SyncView();
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i] == row) found = static_cast<int>(i);
  }
  if (found >= 0) {
    pos_ = found;
    currentId_ = row->id;
  } else {
    // The posted record is not in the view. The cursor keeps its index, limited to the last
    // record: index 4 with three records left becomes 2.
    pos_ = view_.empty() ? -1 : std::min(std::max(pos_, 0), static_cast<int>(view_.size()) - 1);
    currentId_ = pos_ < 0 ? 0 : view_[static_cast<size_t>(pos_)]->id;
  }
  bof_ = eof_ = view_.empty();
  modified_ = false;
  CurrentRecordChanged();
  if (AfterPost) AfterPost(*this);
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Cancel() {
  if (!Active() || !editActive_) return;
  if (BeforeCancel) BeforeCancel(*this);
  // Read now, since EndEdit puts the state back to browse.
  const bool inserting = state_ == TDataSetState::dsInsert;
  EndEdit();
  modified_ = false;
  if (inserting) SetCurrentById(currentId_);
  // Details were bound to the nested stores of the discarded record and have to return to the
  // current one.
  CurrentRecordChanged();
  if (AfterCancel) AfterCancel(*this);
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (editActive_) {
    // An insert is posted even when nothing was typed, whereas an edit without changes is
    // cancelled and leaves no trace in the change log.
    if (modified_ || state_ == TDataSetState::dsInsert)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Delete() {
  CheckActive();
  // A record being inserted is not in the store yet, so deleting it means dropping the buffer.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  SyncView();
  if (view_.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (readOnly_) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeDelete) BeforeDelete(*this);
  DoBeforeScroll();
  if (editActive_) EndEdit();
  SyncView();
  TRow* row = view_[static_cast<size_t>(pos_)];
  const bool inSync = !viewDirty_ && viewVersion_ == store_->version;
  const int si = store_->IndexOfRow(row);
  // The row is taken over before its slot is erased, as it may live on in the deleted list or the
  // undo entry.
  std::unique_ptr<TRow> owned = std::move(store_->rows[static_cast<size_t>(si)]);
  store_->rows.erase(store_->rows.begin() + si);
  TUndoEntry undo;
  undo.kind = TUndoEntry::Kind::Delete;
  undo.index = static_cast<size_t>(si);
  undo.id = owned->id;
  undo.status = owned->status;
  const bool journaling = store_->Journaling();
  // A logged insert that is deleted again leaves the change log altogether. Other rows move to the
  // deleted list.
  if (store_->logChanges && owned->status != TUpdateStatus::usInserted) {
    // A deleted row is logged with its original values. The edited ones go into the undo entry
    // first, as the next line overwrites them.
    if (owned->status == TUpdateStatus::usModified && owned->original) {
      if (journaling) undo.v = owned->v;
      owned->v = std::move(*owned->original);
      owned->original.reset();
    }
    owned->status = TUpdateStatus::usDeleted;
    store_->deleted.push_back(std::move(owned));
  } else if (journaling) {
    // No deleted list holds this row, so the undo entry becomes its owner.
    undo.row = std::move(owned);
  }
  if (store_->logChanges) store_->Journal(std::move(undo));
  store_->Touch();
  if (inSync) {
    view_.erase(view_.begin() + pos_);
    viewVersion_ = store_->version;
    ++viewGeneration_;
  } else {
    viewDirty_ = true;
    currentId_ = 0;
    SyncView();
  }
  if (view_.empty()) {
    pos_ = -1;
    currentId_ = 0;
  } else {
    // The record after the deleted one moves up to its index. After deleting the last record, the
    // cursor goes to the one before it.
    pos_ = std::min(pos_, static_cast<int>(view_.size()) - 1);
    currentId_ = view_[static_cast<size_t>(pos_)]->id;
  }
  bof_ = eof_ = view_.empty();
  CurrentRecordChanged();
  if (AfterDelete) AfterDelete(*this);
  DoAfterScroll();
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::AppendRecord(const std::vector<TVariant>& values) {
  Append();
  // Values are matched to fields by position. A field that is not a data field still uses up its
  // value, which is ignored, and surplus values are dropped.
  for (size_t i = 0; i < values.size() && i < fields_.items_.size(); ++i) {
    TField* f = fields_.items_[i];
    if (f->FieldKind() == TFieldKind::fkData) f->SetValue(values[i]);
  }
  Post();
}

void TDataSet::InsertRecord(const std::vector<TVariant>& values) {
  Insert();
  for (size_t i = 0; i < values.size() && i < fields_.items_.size(); ++i) {
    TField* f = fields_.items_[i];
    if (f->FieldKind() == TFieldKind::fkData) f->SetValue(values[i]);
  }
  Post();
}

// Removes the records without logging deletes, and discards the deleted list and the journal with
// them. A pending edit is cancelled first.
void TDataSet::EmptyDataSet() {
  CheckActive();
  if (editActive_) Cancel();
  store_->rows.clear();
  store_->deleted.clear();
  store_->ForgetJournal();
  store_->Touch();
  viewDirty_ = true;
  SyncView();
  pos_ = -1;
  currentId_ = 0;
  bof_ = eof_ = true;
  CurrentRecordChanged();
  Notify(TDataEvent::deDataSetChange);
}

TUpdateStatus TDataSet::UpdateStatus() const {
  if (!Active()) return TUpdateStatus::usUnmodified;
  if (state_ == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  const TRow* r = CurrentRow();
  return r ? r->status : TUpdateStatus::usUnmodified;
}

// ---------------------------------------------------------------- nested details

std::shared_ptr<TDataStore> TDataSet::NestedStoreForCurrent(int column) {
  if (!store_ || column < 0) return nullptr;
  const TFieldDefs& child = store_->defs[column].ChildDefs();
  // A new record has no row yet, so its nested stores wait in editNested_ until Post hands them
  // over. In other states the current row's own store is used. Either is created on first request
  // and then kept, so later calls share it.
  if (editActive_ && state_ == TDataSetState::dsInsert) {
    auto& slot = editNested_[static_cast<size_t>(column)];
    if (!slot) slot = std::make_shared<TDataStore>(child);
    return slot;
  }
  TRow* row = CurrentRow();
  if (!row) return nullptr;
  auto& slot = row->nested[static_cast<size_t>(column)];
  if (!slot) slot = std::make_shared<TDataStore>(child);
  return slot;
}

void TDataSet::CurrentRecordChanged() {
  for (TField* f : fields_.items_)
    if (f->DataType() == TFieldType::ftDataSet) {
      TClientDataSet* n = static_cast<TDataSetField*>(f)->nested_;
      if (n) n->BindToMaster();
    }
}

// ---------------------------------------------------------------- bound views

void TDataSet::DisableControls() { ++disableCount_; }

// Calls are counted, so observers hear again after the last matching call. That call sends one
// change event in place of all those held back; a surplus call does nothing.
void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0) {
    pendingChange_ = false;
    Notify(TDataEvent::deDataSetChange);
  }
}

int TDataSet::AddObserver(TDataObserver observer) {
  const int id = nextObserverId_++;
  observers_[id] = std::move(observer);
  return id;
}

void TDataSet::RemoveObserver(int id) { observers_.erase(id); }

void TDataSet::Notify(TDataEvent e, const TField* f) {
  // views hold field pointers: a layout change reaches them at once
  if (disableCount_ > 0 && e != TDataEvent::deLayoutChange) {
    pendingChange_ = true;
    return;
  }
  if (observers_.empty()) return;
  std::vector<int> ids;
  // The ids are copied first because an observer may add or remove observers while it is called,
  // which could invalidate an iterator over the map.
  for (auto& [id, o] : observers_) ids.push_back(id);
  for (int id : ids) {
    auto it = observers_.find(id);
    if (it != observers_.end()) {
      // The copy keeps the function alive even if the observer removes itself during the call.
      TDataObserver o = it->second;
      o(*this, e, f);
    }
  }
}

// Runs once, however often it is called, and reaches observers even while controls are disabled.
void TDataSet::NotifyDestroying() {
  if (destroying_) return;
  destroying_ = true;
  std::vector<int> ids;
  for (auto& [id, o] : observers_) ids.push_back(id);
  for (int id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    TDataObserver o = it->second;
    try {
      o(*this, TDataEvent::deDestroying, nullptr);
    } catch (...) {
      // nothing may leave a destructor
    }
  }
  observers_.clear();
}

// recIndex counts from 0, and one out of range gives null. For the record being edited the buffer
// is shown, so views display what has been typed before it is posted.
TVariant TDataSet::FieldValueAt(int recIndex, const TField& f) const {
  if (!Active()) return TVariant();
  SyncView();
  if (recIndex < 0 || recIndex >= static_cast<int>(view_.size())) return TVariant();
  if (editActive_ && recIndex == pos_ && state_ == TDataSetState::dsEdit) return GetFieldValue(f);
  return ReadField(f, view_[static_cast<size_t>(recIndex)], false);
}

std::string TDataSet::FieldTextAt(int recIndex, const TField& f, bool displayText) const {
  if (!Active()) return std::string();
  SyncView();
  if (recIndex < 0 || recIndex >= static_cast<int>(view_.size())) return std::string();
  if (editActive_ && recIndex == pos_ && state_ == TDataSetState::dsEdit)
    return displayText ? f.DisplayText() : f.Text();
  // The field's text functions read through GetFieldValue, so the requested row is made the
  // context for the duration of the call; the cursor does not move.
  RowContext context(*this, true, view_[static_cast<size_t>(recIndex)]);
  return displayText ? f.DisplayText() : f.Text();
}

// ---------------------------------------------------------------- TDataSetRef

void TDataSetRef::Reset(TDataSet* ds) {
  if (ds == dataSet_) return;
  // The callback registered below holds a pointer to this reference, so it must be taken off the
  // old dataset before a new one is set.
  if (dataSet_ && observer_ != 0) dataSet_->RemoveObserver(observer_);
  dataSet_ = ds;
  observer_ = 0;
  if (!ds) return;
  observer_ = ds->AddObserver([this](TDataSet&, TDataEvent e, const TField*) {
    if (e != TDataEvent::deDestroying) return;
    dataSet_ = nullptr;  // the dataset forgets its observers itself
    observer_ = 0;
  });
}
