// Used-field lists, captions, custom field names, source-column links and the
// mapping-file guess.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/SysUtils.h"

#include <charconv>

namespace {

// The position in this list is the number GetAccommTypeFromField returns, so "Accomm - Ground
// Floor" is 0 and "Accomm - Offices" is 3. Reordering the entries changes the numbers callers get,
// and the loop there has a fixed bound of 4 that must match the length.
constexpr const char* kAccommodationColumns[] = {"Accomm - Ground Floor", "Accomm - Ancillary",
                                                 "Accomm - Other", "Accomm - Offices"};

// The schedule fields a custom field name can stand for.
bool IsCustomFieldName(const std::string& name) {
  // Only the prefix is tested, not the number, so "DateCustomField99" passes.
  // DoesScheduleContainCustomFields therefore also checks that the schedule has the field.
  return StartsText("NumericCustomField", name) || StartsText("DateCustomField", name);
}

// A field holds data when one row has a value that counts for its type.
bool HoldsData(const TField& f) {
  // Zero counts as no data for numbers and dates, just like null. A Boolean field counts whatever
  // it holds, because False cannot be told apart from "not filled in". Types not named here never
  // count.
  const TFieldType t = f.DataType();
  if (IsStringType(t)) return !f.AsString().empty();
  if (IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
      t == TFieldType::ftDate || t == TFieldType::ftDateTime)
    return !f.IsNull() && f.AsFloat() != 0;
  return t == TFieldType::ftBoolean;
}

}  // namespace

// Turns the number at the end of a custom name into the spelling the schedule uses:
// "NumericCustomField9" gives "NumericCustomField09", and "DateCustomField02" gives
// "DateCustomField2". A name that has another form or a number out of range comes back unchanged,
// so ordinary field names can be passed through.
std::string TdmdPropertyDataset::ScheduleFieldForCustomName(const std::string& name) {
  for (const char* prefix : {"NumericCustomField", "DateCustomField"}) {
    const std::string p = prefix;
    if (!StartsText(p, name) || name.size() == p.size()) continue;
    int number = 0;
    const char* first = name.data() + p.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // The digits must run to the end of the name. "NumericCustomField5a" stops at the "a" and is
    // refused, as is a number too large for an int.
    if (ec != std::errc() || end != last) continue;
    if (p == "DateCustomField" && number >= 1 && number <= 4) return p + std::to_string(number);
    // Number 9 alone is padded with a zero; 8 stays "NumericCustomField8" and 10 stays
    // "NumericCustomField10".
    if (p == "NumericCustomField" && number >= 1 && number <= 20)
      return p + (number == 9 ? std::string("09") : std::to_string(number));
  }
  return name;
}

// ---- used-field lists ---------------------------------------------------------------------------

bool TdmdPropertyDataset::IsFieldUsed(const std::string& fieldName) const {
  return FUsedStringFields.IndexOf(fieldName) >= 0 || FUsedFloatFields.IndexOf(fieldName) >= 0 ||
         FUsedDateFields.IndexOf(fieldName) >= 0 || FUsedBooleanFields.IndexOf(fieldName) >= 0;
}

// Rebuilds the four lists from the rows themselves. The rows are walked on a clone so the cursor
// of cdSchedule stays where it is, and each field's walk ends at the first row that holds data. A
// closed schedule leaves all the lists empty. The Boolean argument is ignored.
void TdmdPropertyDataset::RefreshUsedFieldsLists(bool) {
  TStringList names;
  if (cdSchedule.Active()) {
    TClientDataSet walker;
    walker.CloneCursor(cdSchedule, true);
    for (const TField* f : cdSchedule.Fields()) {
      if (f->FieldKind() != TFieldKind::fkData) continue;
      const TField& mine = walker.FieldByName(f->FieldName());
      for (walker.First(); !walker.Eof(); walker.Next())
        if (HoldsData(mine)) {
          names.Add(f->FieldName());
          break;
        }
    }
  }
  // These names are taken out before the lists are filled, so a refresh never reports them as used
  // even when rows hold values in them.
  for (const char* dropped : {"Latitude", "Longitude", "DataQuality", "ID"})
    if (const int i = names.IndexOf(dropped); i >= 0) names.Delete(i);
  // The old lists are cleared only once the scan is complete, so an exception while reading rows
  // leaves them as they were.
  ClearUsedFieldLists();
  AddToUsedFieldLists(names);
}

void TdmdPropertyDataset::AddToUsedFieldLists(const TStringList& names) {
  for (int i = 0; i < names.Count(); ++i) AddToUsedFieldLists(names[i]);
}

// The declared type of the field picks the list, not its content. Integers, floats and currency
// share the float list, and dates with or without a time share the date list. An empty name is
// ignored.
void TdmdPropertyDataset::AddToUsedFieldLists(const std::string& name) {
  if (name.empty()) return;
  const TField& f = ScheduleField(name);
  const TFieldType t = f.DataType();
  if (IsStringType(t))
    NoteUsedField(FUsedStringFields, name);
  else if (IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency)
    NoteUsedField(FUsedFloatFields, name);
  else if (t == TFieldType::ftBoolean)
    NoteUsedField(FUsedBooleanFields, name);
  else if (t == TFieldType::ftDate || t == TFieldType::ftDateTime)
    NoteUsedField(FUsedDateFields, name);
}

// The comparison is exact, including case. A field outside the list gives a variant without a
// value, which callers must tell apart from type 0.
TVariant TdmdPropertyDataset::GetAccommTypeFromField(const std::string& fieldName) const {
  for (int i = 0; i < 4; ++i)
    if (fieldName == kAccommodationColumns[i]) return TVariant(i);
  return TVariant();
}

// ---- captions and labels --------------------------------------------------------------------------

void TdmdPropertyDataset::CaptionSetter(std::string& store, const char* fieldName, const std::string& text) {
  // Empty text is stored as the caption, but the field keeps the label it already had.
  store = text;
  if (!text.empty()) ScheduleField(fieldName).SetDisplayLabel(text);
}

void TdmdPropertyDataset::SetGroup1Caption(const std::string& text) {
  CaptionSetter(FGroup1Caption, "Group1", text);
}
void TdmdPropertyDataset::SetGroup2Caption(const std::string& text) {
  CaptionSetter(FGroup2Caption, "Group2", text);
}
void TdmdPropertyDataset::SetGroup3Caption(const std::string& text) {
  CaptionSetter(FGroup3Caption, "Group3", text);
}
void TdmdPropertyDataset::SetClientIDCaption(const std::string& text) {
  CaptionSetter(FClientIDCaption, "ClientID", text);
}
void TdmdPropertyDataset::SetUnitRefCaption(const std::string& text) {
  CaptionSetter(FUnitRefCaption, "UnitExternalReference", text);
}

// Carries the user's names and formats over to the schedule fields. Blank entries leave the
// field's present label or format alone, so running it again after rows are added is harmless to
// the others.
void TdmdPropertyDataset::SetScheduleFieldNames() {
  if (!cdCustomFieldNames.Active()) return;
  TClientDataSet walker;
  walker.CloneCursor(cdCustomFieldNames, true);
  for (walker.First(); !walker.Eof(); walker.Next()) {
    const std::string name = walker.FieldByName("FieldName").AsString();
    if (name.empty()) continue;
    // The stored name is converted first, since a row may say "NumericCustomField9" where the
    // schedule field ends in "09".
    TField& f = ScheduleField(ScheduleFieldForCustomName(name));
    const std::string userName = walker.FieldByName("UserName").AsString();
    const std::string format = walker.FieldByName("Format").AsString();
    if (!userName.empty()) f.SetDisplayLabel(userName);
    const TFieldType t = f.DataType();
    // A format is applied to these four types alone; for a string, integer or Boolean field it is
    // passed over.
    if (!format.empty() && (t == TFieldType::ftFloat || t == TFieldType::ftCurrency ||
                            t == TFieldType::ftDateTime || t == TFieldType::ftDate))
      f.SetDisplayFormat(format);
  }
}

// The list holds name=label pairs. FindField is used so that a listed name with no field in the
// schedule is skipped.
void TdmdPropertyDataset::ResetScheduleDisplayNames() {
  for (int i = 0; i < FstrlScheduleDisplayNames.Count(); ++i)
    if (TField* f = cdSchedule.FindField(FstrlScheduleDisplayNames.Names(i)))
      f->SetDisplayLabel(FstrlScheduleDisplayNames.ValueFromIndex(i));
}

void TdmdPropertyDataset::ResetDisplayLabel(const std::string& fieldName) {
  TField& f = ScheduleField(ScheduleFieldForCustomName(fieldName));
  // The lookup uses the field's own name, not the argument, so a custom name written without its
  // padding still finds its default label.
  const int i = FstrlScheduleDisplayNames.IndexOfName(f.FieldName());
  if (i >= 0) f.SetDisplayLabel(FstrlScheduleDisplayNames.ValueFromIndex(i));
}

// The new row is left in insert state for the caller to fill in and post.
void TdmdPropertyDataset::NewCustomFieldName() {
  if (cdCustomFieldNames.Active()) cdCustomFieldNames.Append();
}

void TdmdPropertyDataset::DeleteCustomFieldName() {
  if (!cdCustomFieldNames.Active() || cdCustomFieldNames.IsEmpty()) return;
  const std::string name = cdCustomFieldNames.FieldByName("FieldName").AsString();
  // The label has to be restored before the delete, because the name comes from the current row
  // and that row is gone afterwards.
  if (!name.empty()) ResetDisplayLabel(name);
  cdCustomFieldNames.Delete();
}

void TdmdPropertyDataset::ClearAllCustomFieldNames() {
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdCustomFieldNames);
}

// True as soon as one stored name, once converted, has a custom prefix and matches a schedule
// field. Walking a clone keeps the user's place in cdCustomFieldNames.
bool TdmdPropertyDataset::DoesScheduleContainCustomFields() {
  if (!cdCustomFieldNames.Active()) return false;
  TClientDataSet walker;
  walker.CloneCursor(cdCustomFieldNames, true);
  for (walker.First(); !walker.Eof(); walker.Next()) {
    const std::string name = walker.FieldByName("FieldName").AsString();
    const std::string field = ScheduleFieldForCustomName(name);
    if (IsCustomFieldName(field) && cdSchedule.FindField(field)) return true;
  }
  return false;
}

// Fills blank display names from the real names and leaves those already set alone. It consults
// the used-field lists for landlords, so these must be up to date before the call.
void TdmdPropertyDataset::CheckForMissingDisplayNames() {
  if (!cdSchedule.Active()) return;
  // ForEachRow moves the cursor, so the starting row is remembered here and restored at the end if
  // the bookmark still holds.
  const TBookmark here = cdSchedule.GetBookmark();
  ControlsSuspended suspend(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    if (ScheduleField("TenantDisplayName").AsString().empty()) {
      cdSchedule.Edit();
      SetTextCut(ScheduleField("TenantDisplayName"), ScheduleField("TenantName").AsString());
      cdSchedule.Post();
      NoteUsedField(FUsedStringFields, "TenantDisplayName");
    }
    if (ScheduleField("LandlordDisplayName").AsString().empty()) {
      cdSchedule.Edit();
      if (IsFieldUsed("UnitLandlordName"))
        SetTextCut(ScheduleField("LandlordDisplayName"), ScheduleField("UnitLandlordName").AsString());
      // This runs after the UnitLandlordName step and overwrites its result, so LandlordName takes
      // precedence when both fields are in use.
      if (IsFieldUsed("LandlordName"))
        SetTextCut(ScheduleField("LandlordDisplayName"), ScheduleField("LandlordName").AsString());
      cdSchedule.Post();
      NoteUsedField(FUsedStringFields, "LandlordDisplayName");
    }
  });
  if (cdSchedule.BookmarkValid(here)) cdSchedule.GotoBookmark(here);
}

// ---- source-column links ------------------------------------------------------------------------

void TdmdPropertyDataset::AddOriginalDataLink(const std::string& scheduleFieldName,
                                              const std::string& sourceFieldName,
                                              const std::string& sourceLabel) {
  if (FastBuildDatasets) return;
  if (!cdOriginalDataLinks.Active()) cdOriginalDataLinks.CreateDataSet();
  // The first link for a source column stays. A later call with the same column, in any case, is
  // ignored even if it names another schedule field; several columns may still share one schedule
  // field.
  if (cdOriginalDataLinks.Locate("OriginalFieldName", sourceFieldName, {TLocateOption::loCaseInsensitive}))
    return;
  cdOriginalDataLinks.Append();
  SetTextCut(cdOriginalDataLinks.FieldByName("OriginalFieldName"), sourceFieldName);
  SetTextCut(cdOriginalDataLinks.FieldByName("ScheduleFieldName"), scheduleFieldName);
  SetTextCut(cdOriginalDataLinks.FieldByName("DisplayLabel"), sourceLabel);
  cdOriginalDataLinks.Post();
}

// A record with empty strings means that no link was found. The comparison ignores case, and a
// successful search moves the cursor of cdOriginalDataLinks.
TOriginalFieldNameLinkRec TdmdPropertyDataset::FindOriginalFieldLink(const char* fieldName,
                                                                     const std::string& text) {
  TOriginalFieldNameLinkRec result;
  if (!cdOriginalDataLinks.Active() ||
      !cdOriginalDataLinks.Locate(fieldName, text, {TLocateOption::loCaseInsensitive}))
    return result;
  result.OriginalFieldName = cdOriginalDataLinks.FieldByName("OriginalFieldName").AsString();
  result.ScheduleFieldName = cdOriginalDataLinks.FieldByName("ScheduleFieldName").AsString();
  result.DisplayLabel = cdOriginalDataLinks.FieldByName("DisplayLabel").AsString();
  return result;
}

TOriginalFieldNameLinkRec TdmdPropertyDataset::GetOriginalFieldLinkForDisplayLabel(const std::string& text) {
  return FindOriginalFieldLink("DisplayLabel", text);
}
TOriginalFieldNameLinkRec TdmdPropertyDataset::GetOriginalFieldLinkForOriginalField(const std::string& text) {
  return FindOriginalFieldLink("OriginalFieldName", text);
}
TOriginalFieldNameLinkRec TdmdPropertyDataset::GetOriginalFieldLinkForScheduleField(const std::string& text) {
  return FindOriginalFieldLink("ScheduleFieldName", text);
}

// The file is read again on each call and its name=value lines are tried from the top, so the
// first match wins and specific entries must stand above broad ones. No match gives an empty
// string.
std::string TdmdPropertyDataset::GuessFieldMappingName(const std::string& fieldName,
                                                       const std::string& folder) const {
  TStringList lines;
  lines.LoadFromFile(IncludeTrailingPathDelimiter(folder) + "CommonFieldsMappings.txt");
  const std::string wanted = AnsiUpperCase(Trim(fieldName));
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string name = lines.Names(i);
    if (name.empty()) continue;
    // A plain name must equal the whole field name, ignoring case and outer spaces. A name
    // starting with % need only occur somewhere in it: "%rent" matches "Passing Rent pa". A lone %
    // matches everything, because an empty text is found in any string.
    const bool match =
        AnsiUpperCase(name) == wanted ||
        (name[0] == '%' && AnsiUpperCase(fieldName).find(AnsiUpperCase(name.substr(1))) != std::string::npos);
    if (match) return lines.ValueFromIndex(i);
  }
  return "";
}
