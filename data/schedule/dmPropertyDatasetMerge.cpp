// Merging another property dataset's schedule into this one.

#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/SysUtils.h"

namespace {

// Keeps the existing order and adds new names at the end; names already present are not repeated.
void MergeList(TStringList& into, const TStringList& from) {
  for (int i = 0; i < from.Count(); ++i)
    if (into.IndexOf(from[i]) < 0) into.Add(from[i]);
}

// Appends every row of the source schedule, with its accommodation lines,
// field by field by name (Booleans included); the rules run on each post.
void AppendRows(TClientDataSet& source, TClientDataSet& sourceLines, TClientDataSet& target,
                TClientDataSet& targetLines) {
  auto copyFields = [](TDataSet& from, TDataSet& to) {
    for (TField* f : from.Fields()) {
      // Only stored fields are copied. Nested datasets are left out here because their lines are
      // copied row by row below.
      if (f->FieldKind() != TFieldKind::fkData || f->DataType() == TFieldType::ftDataSet) continue;
      // Fields are paired by name, so the two schedules may differ in layout; a field the target
      // lacks is dropped.
      TField* d = to.FindField(f->FieldName());
      if (d && d->FieldKind() == TFieldKind::fkData) d->AssignValue(*f);
    }
  };
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    copyFields(source, target);
    // The row is posted before its lines are added, so they have a finished parent row to belong
    // to.
    target.Post();
    if (!sourceLines.Active() || !targetLines.Active()) continue;
    // This relies on sourceLines showing just the lines of the current source row. Were it to show
    // all of them, every target row would receive the full set.
    for (sourceLines.First(); !sourceLines.Eof(); sourceLines.Next()) {
      targetLines.Append();
      copyFields(sourceLines, targetLines);
      targetLines.Post();
    }
  }
}

}  // namespace

void TdmdPropertyDataset::GetListOfUsedFields(TStringList& list, bool numeric, bool strings, bool dates,
                                              bool booleans) const {
  // The caller's list is replaced, not extended. Groups follow in the order floats, strings,
  // dates, Booleans.
  list.Clear();
  if (numeric) list.AddStrings(FUsedFloatFields);
  if (strings) list.AddStrings(FUsedStringFields);
  if (dates) list.AddStrings(FUsedDateFields);
  if (booleans) list.AddStrings(FUsedBooleanFields);
}

void TdmdPropertyDataset::MergeStringUsedFields(const TStringList& list) {
  MergeList(FUsedStringFields, list);
}
void TdmdPropertyDataset::MergeFloatUsedFields(const TStringList& list) { MergeList(FUsedFloatFields, list); }
void TdmdPropertyDataset::MergeDateUsedFields(const TStringList& list) { MergeList(FUsedDateFields, list); }
void TdmdPropertyDataset::MergeBooleanUsedFields(const TStringList& list) {
  MergeList(FUsedBooleanFields, list);
}

// Overwrites the name in every visited row, whatever it held. An index of -1 means the present
// DataSetIndex is kept.
void TdmdPropertyDataset::SetDatasetGroupDetailsForSelection(const std::string& name, int index) {
  if (!cdSchedule.Active()) return;
  ControlsSuspended views(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    cdSchedule.Edit();
    SetTextCut(ScheduleField("DataSetName"), name);
    if (index != -1) ScheduleField("DataSetIndex").SetAsInteger(index);
    cdSchedule.Post();
  });
  AddToUsedFieldLists("DataSetName");
}

void TdmdPropertyDataset::SetDataSetNameIfNotAlreadySet(const std::string& name) {
  if (!cdSchedule.Active()) return;
  cdSchedule.First();
  // The first row speaks for the whole schedule: if it has a name, nothing is written, even when
  // later rows are blank.
  if (cdSchedule.Eof() || !ScheduleField("DataSetName").AsString().empty()) return;
  SetDatasetGroupDetailsForSelection(name, -1);
}

void TdmdPropertyDataset::SetDatasetInfoForAllRecordsIfNotSet(const std::string& name, int index) {
  if (!cdSchedule.Active()) return;
  ControlsSuspended views(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    // This leaves the lambda only, so the loop goes on with the next row. Unlike
    // SetDataSetNameIfNotAlreadySet, each row is judged by itself.
    if (!ScheduleField("DataSetName").AsString().empty()) return;
    cdSchedule.Edit();
    SetTextCut(ScheduleField("DataSetName"), name);
    if (index != -1) ScheduleField("DataSetIndex").SetAsInteger(index);
    cdSchedule.Post();
  });
  cdSchedule.First();
}

void TdmdPropertyDataset::MergeCustomFieldNames(TDataSet& customNames) {
  if (customNames.Active()) {
    TClientDataSet finder;
    // The dataset must exist before it can be cloned.
    if (!cdCustomFieldNames.Active()) cdCustomFieldNames.CreateDataSet();
    finder.CloneCursor(cdCustomFieldNames, true);
    for (customNames.First(); !customNames.Eof(); customNames.Next()) {
      const std::string name = customNames.FieldByName("FieldName").AsString();
      // A name already here keeps its own user name and format, and the incoming ones are ignored.
      if (finder.Locate("FieldName", name, {TLocateOption::loCaseInsensitive})) continue;
      AddCustomFieldName(name, customNames.FieldByName("UserName").AsString(),
                         customNames.FieldByName("Format").AsString());
    }
  }
  // Runs even when nothing was merged, so the schedule's labels and formats are brought in line
  // either way.
  SetScheduleFieldNames();
}

// The order matters: name the source rows, append them, merge the lists, bands and custom names,
// then rebuild what depends on them. Suspended controls and the loading flag last until the method
// returns, early exits included.
void TdmdPropertyDataset::MergeData(TdmdPropertyDataset& source, const std::string& dataSetName) {
  ControlsSuspended mine(cdSchedule);
  ControlsSuspended theirs(source.cdSchedule);
  FlagScope loading(LoadingData, true);
  if (!source.cdSchedule.Active()) return;
  // An empty schedule is set up first so there is something to append to.
  if (!cdSchedule.Active()) ResetCDSchedule();

  // This writes to the source itself. It must come before the copy so the new rows carry the
  // dataset name, and before the lists are merged because it adds "DataSetName" to the source's
  // used fields.
  source.SetDataSetNameIfNotAlreadySet(dataSetName);
  AppendRows(source.cdSchedule, source.cdAccommodation, cdSchedule, cdAccommodation);
  cdSchedule.First();

  MergeFloatUsedFields(source.FUsedFloatFields);
  MergeStringUsedFields(source.FUsedStringFields);
  MergeDateUsedFields(source.FUsedDateFields);
  MergeBooleanUsedFields(source.FUsedBooleanFields);
  MergeBandDatasets(source.cdRentBandGroups, source.cdRentBands, source.cdExpiryBandGroups,
                    source.cdExpiryBands);
  MergeCustomFieldNames(source.cdCustomFieldNames);

  // Events are rebuilt only now, when the rows and bands of both datasets are in place.
  BuildEventsFromCDSchedule();
  BuildAdditionalData();
  // Cleared last, so the merge itself does not count as an edit after loading.
  FDataHasChangedAfterLoading = false;
}
