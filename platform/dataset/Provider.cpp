/*
 * Moves data between a source and a client: GetPacket copies the source's columns and rows into a
 * packet table, and ApplyUpdates writes a list of changes back. The source is either a query
 * object or a dataset, and setting one drops the other. For a dataset, each change is replayed as
 * an append, edit or delete after the row is located by its old values. WhereFields and
 * UpdateFields decide from provider flags which columns identify a row and which are written.
 */
#include "platform/dataset/Provider.h"

#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetInternal.h"

// ---------------------------------------------------------------- params

TParam& TParams::Add(const std::string& name, const TVariant& value, TFieldType type) {
  // Names are not checked for duplicates; FindParam answers the first match. The returned
  // reference may dangle after the next Add, since the vector can move its items.
  items_.push_back(TParam{name, value, type});
  return items_.back();
}

TParam* TParams::FindParam(const std::string& name) {
  for (auto& p : items_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TParam* TParams::FindParam(const std::string& name) const {
  for (const auto& p : items_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
  return *p;
}

// ---------------------------------------------------------------- update rows

std::vector<int> TUpdateRow::WhereFields() const {
  std::vector<int> out;
  const size_t n = Fields.size();
  for (size_t i = 0; i < n; ++i) {
    const TProviderFlags f = Fields[i].Flags;
    bool use = false;
    switch (Mode) {
      case TUpdateMode::upWhereKeyOnly:
        use = f.Contains(TProviderFlag::pfInKey);
        break;
      case TUpdateMode::upWhereAll:
        use = f.Contains(TProviderFlag::pfInWhere) || f.Contains(TProviderFlag::pfInKey);
        break;
      case TUpdateMode::upWhereChanged:
        // With ID flagged pfInKey, NAME and CITY flagged pfInWhere, and only NAME changed, this
        // picks ID and NAME. A field beyond the end of Changed counts as unchanged.
        use = f.Contains(TProviderFlag::pfInKey) ||
              (f.Contains(TProviderFlag::pfInWhere) && i < Changed.size() && Changed[i]);
        break;
    }
    // Blobs and nested datasets are never compared, whatever their flags say.
    if (use && Fields[i].DataType != TFieldType::ftDataSet && !IsBlobType(Fields[i].DataType))
      out.push_back(static_cast<int>(i));
  }
  // Without a usable key column the search would have no condition at all, so it falls back to
  // comparing all the pfInWhere fields. The copy has another mode, so this recurses only once.
  if (out.empty() && Mode == TUpdateMode::upWhereKeyOnly) {
    TUpdateRow all = *this;
    all.Mode = TUpdateMode::upWhereAll;
    return all.WhereFields();
  }
  return out;
}

std::vector<int> TUpdateRow::UpdateFields() const {
  std::vector<int> out;
  for (size_t i = 0; i < Fields.size(); ++i) {
    if (!Fields[i].Flags.Contains(TProviderFlag::pfInUpdate) || Fields[i].DataType == TFieldType::ftDataSet)
      continue;
    // Only a modify is narrowed to changed fields; an insert writes every pfInUpdate field. Blobs
    // stay in, unlike in WhereFields.
    if (Kind == TUpdateKind::ukModify && !(i < Changed.size() && Changed[i])) continue;
    out.push_back(static_cast<int>(i));
  }
  return out;
}

// ---------------------------------------------------------------- provider

TDataPacket TDataSetProvider::GetPacket(const TParams& params) {
  if (query_) {
    std::vector<TQueryField> fields;
    std::vector<std::vector<TVariant>> rows;
    query_->Fetch(params, fields, rows);
    auto t = std::make_shared<TPacketTable>();
    for (const TQueryField& q : fields) {
      TFieldDef& d = t->Fields.Add(q.Name, q.DataType, q.Size, q.Required);
      d.SetProviderFlags(q.Flags);
    }
    t->Rows.reserve(rows.size());
    for (auto& r : rows) {
      TPacketRow pr;
      pr.Values.resize(fields.size());
      // A row shorter than the column list keeps default values in its remaining columns, and
      // surplus values are ignored.
      for (size_t i = 0; i < fields.size() && i < r.size(); ++i)
        pr.Values[i] = ConvertForFieldType(r[i], fields[i].DataType, fields[i].Size, fields[i].Name);
      t->Rows.push_back(std::move(pr));
    }
    return TDataPacket(t);
  }
  if (!dataSet_.Get()) throw EDatabaseError("Missing data provider or data packet");
  TDataSet& src = *dataSet_.Get();
  if (!src.Active()) src.Open();
  auto t = std::make_shared<TPacketTable>();
  std::vector<TField*> fields;
  bool anyNested = false;
  for (TField* f : src.Fields()) {
    // Aggregates get no column in the packet. Because fields is filled in the same loop, fields[i]
    // stays matched to packet column i.
    if (f->FieldKind() == TFieldKind::fkAggregate) continue;
    TFieldDef& d = t->Fields.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    d.SetProviderFlags(f->ProviderFlags());
    if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftFMTBcd)
      d.SetPrecision(static_cast<TBCDField*>(f)->Precision());
    if (f->DataType() == TFieldType::ftDataSet) {
      anyNested = true;
      // column_ is the field's position in the source's own store, which can differ from its
      // position in the packet; a negative one has no stored column to take child definitions
      // from.
      if (f->column_ >= 0) d.ChildDefs() = src.store_->defs[f->column_].ChildDefs();
    }
    fields.push_back(f);
  }
  const std::vector<TRow*> rows = src.ViewRows();
  t->Rows.reserve(rows.size());
  for (const TRow* r : rows) {
    TPacketRow pr;
    pr.Values.resize(fields.size());
    if (anyNested) pr.Nested.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      TField* f = fields[i];
      if (f->DataType() == TFieldType::ftDataSet) {
        if (f->column_ >= 0 && !r->nested.empty() && r->nested[static_cast<size_t>(f->column_)])
          pr.Nested[i] = StoreToTable(*r->nested[static_cast<size_t>(f->column_)]);
        continue;
      }
      pr.Values[i] = src.GetFieldValueInRow(*f, r);
    }
    t->Rows.push_back(std::move(pr));
  }
  return TDataPacket(t);
}

void TDataSetProvider::ApplyToDataSet(const TUpdateRow& change) {
  TDataSet& ds = *dataSet_.Get();
  auto setValues = [&]() {
    for (int i : change.UpdateFields()) {
      TField* f = ds.FindField(change.Fields[static_cast<size_t>(i)].Name);
      // Columns that the dataset lacks, that are not plain data or that are read-only are skipped
      // without an error.
      if (f && f->FieldKind() == TFieldKind::fkData && !f->ReadOnly())
        f->SetValue(change.NewValues[static_cast<size_t>(i)]);
    }
  };
  if (change.Kind == TUpdateKind::ukInsert) {
    ds.Append();
    setValues();
    ds.Post();
    return;
  }
  std::string names;
  TVariantArray values;
  for (int i : change.WhereFields()) {
    const std::string& n = change.Fields[static_cast<size_t>(i)].Name;
    const TField* f = ds.FindField(n);
    // names and values must stay parallel, so a field that cannot be searched is left out of both.
    if (!f || f->FieldKind() != TFieldKind::fkData) continue;
    if (!names.empty()) names += ";";
    names += n;
    values.push_back(change.OldValues[static_cast<size_t>(i)]);
  }
  // Locate also makes the found row current, which the Delete or Edit below relies on. With no
  // searchable field left, the change is refused rather than applied to whatever row is current.
  if (names.empty() || !ds.Locate(names, values))
    throw EDatabaseError("Record not found or changed by another user");
  if (change.Kind == TUpdateKind::ukDelete) {
    ds.Delete();
  } else {
    ds.Edit();
    setValues();
    ds.Post();
  }
}

int TDataSetProvider::ApplyUpdates(const std::vector<TUpdateRow>& changes, int maxErrors,
                                   std::vector<bool>& applied) {
  applied.assign(changes.size(), false);
  if (!query_ && !dataSet_.Get()) throw EDatabaseError("Missing data provider or data packet");
  int errors = 0;
  if (query_) query_->StartTransaction();
  try {
    for (size_t i = 0; i < changes.size(); ++i) {
      const TUpdateRow& c = changes[i];
      try {
        bool done = false;
        if (BeforeUpdateRecord) BeforeUpdateRecord(c, done);
        // A handler that sets done has dealt with the change itself, so it counts as applied
        // without touching the source.
        if (!done) {
          if (query_) {
            if (query_->ApplyUpdate(c) == 0)
              throw EDatabaseError("Record not found or changed by another user");
          } else {
            ApplyToDataSet(c);
          }
        }
        applied[i] = true;
      } catch (const Exception& e) {
        ++errors;
        if (OnUpdateError) OnUpdateError(c, e.Message());
        // With maxErrors 0 the first failure stops the batch; with 2 the third does. Only a query
        // can be rolled back, so for a dataset the changes already posted stay and keep their
        // applied flags.
        if (maxErrors >= 0 && errors > maxErrors) {
          if (query_) {
            query_->Rollback();
            applied.assign(changes.size(), false);
          }
          return errors;
        }
      }
    }
  } catch (...) {
    // Reached when OnUpdateError throws, or for an exception not derived from Exception: the batch
    // is undone for a query and the exception passed on to the caller.
    if (query_) {
      query_->Rollback();
      applied.assign(changes.size(), false);
    }
    throw;
  }
  if (query_) query_->Commit();
  return errors;
}

TDataSetProvider::~TDataSetProvider() {
  SetDataSet(nullptr);
  // Clients hold a plain pointer to this provider, which would dangle if it were not cleared here.
  for (TClientDataSet* c : clients_) c->provider_ = nullptr;
}

void TDataSetProvider::SetDataSet(TDataSet* ds) {
  // Keeps the two sources exclusive. SetQuerySource must therefore call this before it stores its
  // new query, or the query would be lost.
  query_.reset();
  dataSet_.Reset(ds);
}
