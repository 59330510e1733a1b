/*
 * Moves records between datasets and lists how they differ, matching fields by name so that the
 * two sides need not share a structure. A stored packet from a file, XML text or blob field passes
 * through one load routine, which reads it in a temporary dataset first. The copy routines share a
 * single loop that converts values by field type. The comparisons write rows into cdDiff, which is
 * recreated at the start of a run, and return its content as XML.
 */
#include "data/dmCDSUtils.h"

#include "data/DataSetScopes.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/DataSetInternal.h"

#include <sstream>

namespace {

// Cuts a value to the width of OriginalValue and NewValue. Comparisons use the full text, so two
// values that differ only past the cut give a row marked as changed whose texts look alike.
std::string First200(const std::string& s) { return Utf8Left(s, 200); }

}  // namespace

TdmdCDSUtils::TdmdCDSUtils() {
  cdDiff.Name = "cdDiff";
  cdDiff.AddField<TIntegerField>("Index");
  cdDiff.AddField<TStringField>("FieldName", 100).SetDisplayLabel("Field Name");
  cdDiff.AddField<TStringField>("OriginalValue", 200).SetDisplayLabel("Original Value");
  cdDiff.AddField<TStringField>("NewValue", 200).SetDisplayLabel("New Value");
  cdDiff.AddField<TBooleanField>("Changed");
  cdDiff.AddField<TStringField>("DisplayName", 100).SetDisplayLabel("Field");
  cdDiff.AddField<TStringField>("ChangeType", 30);
  cdDiff.AddField<TStringField>("ID1", 50);
  cdDiff.AddField<TStringField>("ID2", 50);
  // Only set here, not switched on, in step with hideCodeFieldsInDiff_ starting as false. It drops
  // rows whose FieldName ends in Code, such as PostCode.
  cdDiff.SetFilter("NOT(FieldName LIKE '%Code')");
}

void TdmdCDSUtils::SetHideCodeFieldsInDiff(bool hide) {
  hideCodeFieldsInDiff_ = hide;
  if (hide) {
    cdDiff.SetFiltered(false);
    cdDiff.SetFilter("NOT(FieldName LIKE " + QuotedStr("%Code") + ")");
    cdDiff.SetFiltered(true);
  } else {
    cdDiff.SetFiltered(false);
  }
}

// ---------------------------------------------------------------- safe load

void TdmdCDSUtils::SafeLoadCDS(TClientDataSet& dataset, const std::string& fileName, std::istream* stream) {
  // Kept outside the inner block so that reading is finished before the target is touched. An
  // exception while reading leaves the routine before LoadDataByFieldName, which is what keeps the
  // target as it was.
  TDataPacket stored;
  {
    TClientDataSet temp;
    // A given stream wins over the file name, so callers with the data in memory pass an empty
    // name.
    if (stream)
      temp.LoadFromStream(*stream);
    else
      temp.LoadFromFile(fileName);
    // Folds logged edits into the records, so that the target receives final rows and not a log of
    // pending changes.
    temp.MergeChangeLog();
    stored = temp.Data();
  }
  dataset.LoadDataByFieldName(stored);
}

void TdmdCDSUtils::cp_SafeLoadCDS(TClientDataSet& dataset, const std::string& fileName) {
  TdmdCDSUtils u;
  u.SafeLoadCDS(dataset, fileName);
}

void TdmdCDSUtils::SafeSetCDSXMLData(TClientDataSet& dataset, const std::string& xml) {
  std::istringstream in(xml);
  SafeLoadCDS(dataset, std::string(), &in);
}

void TdmdCDSUtils::cp_SafeSetCDSXMLData(TClientDataSet& dataset, const std::string& xml) {
  TdmdCDSUtils u;
  u.SafeSetCDSXMLData(dataset, xml);
}

void TdmdCDSUtils::SafeSetCDSBinaryData(TClientDataSet& dataset, TDataSet& source,
                                        const std::string& blobFieldName) {
  // Reads the source's current record, so the caller has to position the source first.
  std::istringstream in(source.FieldByName(blobFieldName).AsString());
  SafeLoadCDS(dataset, std::string(), &in);
}

void TdmdCDSUtils::cp_SafeSetCDSBinaryData(TClientDataSet& dataset, TDataSet& source,
                                           const std::string& blobFieldName) {
  TdmdCDSUtils u;
  u.SafeSetCDSBinaryData(dataset, source, blobFieldName);
}

// ---------------------------------------------------------------- copying

void TdmdCDSUtils::CopyDataFromCDS(TDataSet& source, TDataSet& destination, bool justCurrentRecord,
                                   bool updateCurrent,
                                   const std::function<void(const std::string&)>& progress) {
  ControlsSuspended a(source);
  ControlsSuspended b(destination);
  // A single-record copy stays where the caller left the source. If the source is empty or already
  // past its end, nothing is copied.
  if (!justCurrentRecord) source.First();
  int copied = 0;
  while (!source.Eof()) {
    // Nothing in the loop moves the destination, so updateCurrent belongs with justCurrentRecord:
    // over a longer source each record would be written on top of the one before.
    if (updateCurrent)
      destination.Edit();
    else
      destination.Append();
    for (TField* f : source.Fields()) {
      if (destination.FieldDefs().IndexOf(f->FieldName()) < 0) continue;
      TField* d = destination.FindField(f->FieldName());
      if (!d) continue;
      switch (f->DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
          // Empty text means no value and clears the target; AsFloat alone could not tell a null
          // from a real 0.
          if (f->AsString().empty())
            d->Clear();
          else
            d->SetAsFloat(f->AsFloat());
          break;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
          // Zero or less counts as no date. A TDateTime of 0 is 30 December 1899, so that day and
          // earlier ones are cleared, as is a time of exactly midnight, while noon, 0.5, is
          // copied.
          if (f->AsFloat() <= 0)
            d->Clear();
          else
            d->SetAsDateTime(f->AsFloat());
          break;
        case TFieldType::ftString:
        case TFieldType::ftWideString:
          d->SetAsString(f->AsString());
          break;
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
          d->AssignValue(*f);
          break;
        default:
          break;  // booleans, large integers, FMT BCD and the rest are not copied
      }
    }
    destination.Post();
    ++copied;
    // The callback gets the destination's total, not the number copied: appending to 50 records
    // reports 51 first. Messages are processed after every hundredth copy, and only when a
    // callback was given.
    if (progress) {
      progress(std::to_string(destination.RecordCount()));
      if (copied % 100 == 0) UserInteraction().ProcessMessages();
    }
    if (justCurrentRecord) break;
    source.Next();
  }
}

void TdmdCDSUtils::cp_CopyDataFromCDS(TDataSet& source, TDataSet& destination, bool justCurrentRecord,
                                      bool updateCurrent) {
  TdmdCDSUtils u;
  u.CopyDataFromCDS(source, destination, justCurrentRecord, updateCurrent);
}

void TdmdCDSUtils::CopyFieldsFromDataSet(TDataSet& source, TClientDataSet& destination, bool copyData) {
  destination.Close();
  destination.FieldDefs() = source.FieldDefs();
  destination.CreateDataSet();
  // The structure is taken over whole but the copy skips some types: a boolean column exists in
  // the result and stays empty.
  if (copyData) CopyDataFromCDS(source, destination, false, false);
}

// ---------------------------------------------------------------- differences

void TdmdCDSUtils::RecreateDiff() { cp_CloseAndCreateDataset(cdDiff); }

void TdmdCDSUtils::AppendDiff(const std::string& fieldName, const std::string& displayName,
                              const std::string& original, const std::string& value, bool changed,
                              const std::string& id1, const std::string& id2, const std::string& changeType) {
  // Counted before Append so that the new row cannot affect it; an empty list gives Index 1.
  const int index = cdDiff.RecordCount() + 1;
  cdDiff.Append();
  cdDiff.FieldByName("Index").SetAsInteger(index);
  // Rows about a whole missing or added record come with an empty field name and leave these four
  // columns unset.
  if (!fieldName.empty()) {
    cdDiff.FieldByName("FieldName").SetAsString(fieldName);
    cdDiff.FieldByName("DisplayName").SetAsString(displayName);
    cdDiff.FieldByName("OriginalValue").SetAsString(First200(original));
    cdDiff.FieldByName("NewValue").SetAsString(First200(value));
  }
  cdDiff.FieldByName("Changed").SetAsBoolean(changed);
  if (!changeType.empty()) {
    cdDiff.FieldByName("ID1").SetAsString(id1);
    cdDiff.FieldByName("ID2").SetAsString(id2);
    cdDiff.FieldByName("ChangeType").SetAsString(changeType);
  }
  cdDiff.Post();
}

std::string TdmdCDSUtils::DiffDataSets(TDataSet& first, TDataSet& second, bool justChanges) {
  TdmdCDSUtils u;
  u.RecreateDiff();
  // Compares the current records of both datasets. Fields that exist only in the second are not
  // listed.
  for (TField* f : first.Fields()) {
    if (second.FieldDefs().IndexOf(f->FieldName()) < 0) continue;
    TField* g = second.FindField(f->FieldName());
    const std::string a = f->AsString();
    const std::string b = g ? g->AsString() : std::string();
    if (justChanges && a == b) continue;
    u.AppendDiff(f->FieldName(), f->DisplayLabel(), a, b, a != b, "", "", "");
  }
  return u.cdDiff.XMLData();
}

std::string TdmdCDSUtils::DiffDatasetsComplete(TDataSet& first, TDataSet& second,
                                               const std::string& keyFieldName,
                                               const std::string& secondKeyFieldName) {
  // Without a key, rows cannot be paired. The result is then empty text, unlike the packet of an
  // empty list that is returned when nothing differs.
  if (keyFieldName.empty()) {
    cdDiff.Close();
    return std::string();
  }
  RecreateDiff();
  ControlsSuspended a(first);
  ControlsSuspended b(second);
  const bool two = !secondKeyFieldName.empty();
  const std::string keys = two ? keyFieldName + ";" + secondKeyFieldName : keyFieldName;
  // Builds the key for Locate and also sets k1 and k2, which the difference rows carry as ID1 and
  // ID2. The number of values has to match the number of names in keys.
  auto keyValues = [&](TDataSet& ds, std::string& k1, std::string& k2) {
    k1 = ds.FieldByName(keyFieldName).AsString();
    k2 = two ? ds.FieldByName(secondKeyFieldName).AsString() : std::string();
    return two ? TVariantArray{k1, k2} : TVariantArray{k1};
  };
  const TLocateOptions ci{TLocateOption::loCaseInsensitive};
  std::string k1, k2;
  for (first.First(); !first.Eof(); first.Next()) {
    const TVariantArray key = keyValues(first, k1, k2);
    // Keys are matched without regard to case but values are compared exactly, so AB1 and ab1 pair
    // up and the key field itself is then listed as a data change.
    if (second.Locate(keys, key, ci)) {
      for (TField* f : first.Fields()) {
        if (second.FieldDefs().IndexOf(f->FieldName()) < 0) continue;
        TField* g = second.FindField(f->FieldName());
        const std::string x = f->AsString();
        const std::string y = g ? g->AsString() : std::string();
        if (x != y) AppendDiff(f->FieldName(), f->DisplayLabel(), x, y, true, k1, k2, "Data change");
      }
    } else {
      AppendDiff("", "", "", "", true, k1, k2, "Row missing");
    }
  }
  // Pairs were already compared in the first pass, so this one only looks for new records. With
  // keys 1 and 2 in the first dataset and 2 and 3 in the second, 1 is listed as missing and 3 as
  // added.
  for (second.First(); !second.Eof(); second.Next()) {
    const TVariantArray key = keyValues(second, k1, k2);
    if (!first.Locate(keys, key, ci)) AppendDiff("", "", "", "", true, k1, k2, "Row added");
  }
  return cdDiff.XMLData();
}

std::string TdmdCDSUtils::cp_DiffDatasetsComplete(TDataSet& first, TDataSet& second,
                                                  const std::string& keyFieldName,
                                                  const std::string& secondKeyFieldName) {
  TdmdCDSUtils u;
  return u.DiffDatasetsComplete(first, second, keyFieldName, secondKeyFieldName);
}

// ---------------------------------------------------------------- housekeeping

void TdmdCDSUtils::SetSensibleColumnWidths(TDataSet& dataset) {
  for (TField* f : dataset.Fields()) {
    switch (f->DataType()) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
      case TFieldType::ftBCD:
        f->SetDisplayWidth(40);
        break;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
      case TFieldType::ftString:
      case TFieldType::ftWideString:
        f->SetDisplayWidth(50);
        break;
      case TFieldType::ftBlob:
      case TFieldType::ftMemo:
      case TFieldType::ftGraphic:
        f->SetDisplayWidth(100);
        break;
      default:
        break;
    }
  }
}

TField& TdmdCDSUtils::ConvertFieldFromIntegerToFloat(TDataSet& dataset, TField& field) {
  // All properties are read before RemoveField, which frees the old field; the caller must go on
  // with the returned reference.
  const std::string name = field.FieldName();
  const std::string label = field.DisplayLabel() == name ? std::string() : field.DisplayLabel();
  const TProviderFlags flags = field.ProviderFlags();
  const std::string format = field.DisplayFormat();
  dataset.RemoveField(field);
  if (TFieldDef* d = dataset.FieldDefs().Find(name)) d->SetDataType(TFieldType::ftFloat);
  auto& f = dataset.AddField<TFloatField>(name);
  if (!label.empty()) f.SetDisplayLabel(label);
  f.SetProviderFlags(flags);
  f.SetDisplayFormat(format);
  return f;
}

void TdmdCDSUtils::cp_SaveDataset(TClientDataSet& dataset) {
  if (!dataset.Active()) return;
  // An open edit is posted first, so that it is part of the change count tested next.
  if (dataset.State() == TDataSetState::dsEdit || dataset.State() == TDataSetState::dsInsert) dataset.Post();
  if (dataset.ChangeCount() > 0) dataset.ApplyUpdates(0);
}

void TdmdCDSUtils::cp_CutDatasetDownToSize(TDataSet& dataset, int recordLimit) {
  ControlsSuspended off(dataset);
  // Deleting from the end keeps the earliest records: 5 records with a limit of 3 lose the last
  // two. The test against zero stops a negative limit at an empty dataset.
  dataset.Last();
  while (dataset.RecordCount() > recordLimit && dataset.RecordCount() > 0) dataset.Delete();
}

void TdmdCDSUtils::cp_CloseAndCreateDataset(TClientDataSet& dataset) {
  dataset.Close();
  // With the old definitions gone, the structure comes from the field objects, as RecreateDiff
  // needs for the fields added in the constructor.
  dataset.FieldDefs().Clear();
  dataset.CreateDataSet();
}

void TdmdCDSUtils::cp_RefreshCDSFromAnotherCDSUsingCloneCursor(TDataSet& source, TClientDataSet& destination,
                                                               const std::string& keyFieldName,
                                                               const TVariant& keyValue) {
  if (!source.Active() || !destination.Active()) return;
  TClientDataSet clone;
  // The clone shares the destination's records but has its own cursor, so the edit reaches the
  // destination without moving its current record.
  clone.CloneCursor(destination, true);
  // The source's current record is written over the one found. If no record has the key, nothing
  // is changed or added.
  if (clone.Locate(keyFieldName, keyValue, {TLocateOption::loCaseInsensitive}))
    cp_CopyDataFromCDS(source, clone, true, true);
}
