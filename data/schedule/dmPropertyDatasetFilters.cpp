// Schedule filters, the selection flag, unit counts, costs, grid layouts,
// named settings, the landlord-or-tenant view and the change notifications.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

namespace {

// Replaces whatever filter the dataset had; conditions are not combined. Filtering is off while
// the text changes, so the rows are selected anew once, with the complete text.
void ApplyFilter(TDataSet& ds, const std::string& filter) {
  ds.SetFiltered(false);
  ds.SetFilter(filter);
  ds.SetFiltered(true);
}

std::string QuotedDay(TDateTime date) { return QuotedStr(FormatDateTime("dd-mmm-yyyy", date)); }

// Both ends are inclusive and written as whole days, so the time in Now() has no effect and a date
// falling today is kept.
std::string DateWindowFilter(const char* field, int months) {
  const std::string name = field;
  return name + " >= " + QuotedDay(Date()) + " AND " + name +
         " <= " + QuotedDay(AddPeriodsToDate(months, 1, Now()));
}

}  // namespace

// Besides filtering, this records the filter state in FFilterType and can rebuild the events.
// Empty text simply leaves filtering off. The other filter methods below go straight to
// ApplyFilter and do neither.
void TdmdPropertyDataset::SetcdScheduleFilter(const std::string& filterText, bool rebuild,
                                              bool buildDisplayEvents) {
  cdSchedule.SetFiltered(false);
  FBuildDisplayEvents = buildDisplayEvents;
  try {
    if (!filterText.empty()) {
      cdSchedule.SetFilter(filterText);
      cdSchedule.SetFiltered(true);
      FFilterType = sftChangedFiltered;
    } else {
      FFilterType = sftChangedNoFilter;
    }
    // The filter, FFilterType and FBuildDisplayEvents are all set by now, so the rebuild runs with
    // the new state.
    if (rebuild) BuildEventsFromCDSchedule();
  } catch (...) {
    // The display flag applies to this one call. It goes back to true on failure as well, or later
    // rebuilds would keep the caller's setting.
    FBuildDisplayEvents = true;
    throw;
  }
  FBuildDisplayEvents = true;
}

void TdmdPropertyDataset::FilterScheduleForUnitsExcludedFromDashboards() {
  // The rows kept are those whose flag is not True; units marked as excluded drop out of view.
  ApplyFilter(cdSchedule, "ExcludeFromDashboards <> True");
}

void TdmdPropertyDataset::FilterScheduleForVacantUnits() { ApplyFilter(cdSchedule, "Vacant = True"); }

void TdmdPropertyDataset::FilterScheduleForExpiriesAndBreaks(int months) {
  ApplyFilter(cdSchedule, DateWindowFilter("EarliestOfBreakAndExpiry", months));
}

void TdmdPropertyDataset::FilterScheduleForReviews(int months) {
  ApplyFilter(cdSchedule, DateWindowFilter("NextReview", months));
}

// ---- selection -------------------------------------------------------------------------------

void TdmdPropertyDataset::SetSelectedFromGroupDataset(const std::string& scheduleIDField,
                                                      const std::string& groupIDField,
                                                      TDataSet& groupDataset) {
  if (!cdSchedule.Active()) return;
  // The reference belongs to the field, not to a row, so it gives the current row's value at each
  // step of the loop.
  TField& key = ScheduleField(scheduleIDField);
  ControlsSuspended suspend(cdSchedule);
  ForEachRow(cdSchedule, [&] {
    // The flag is written both ways: a row whose key is not found in the group is deselected, even
    // if it was selected before. The search also moves the cursor of groupDataset.
    const bool inGroup =
        groupDataset.Locate(groupIDField, key.AsString(), {TLocateOption::loCaseInsensitive});
    cdSchedule.Edit();
    ScheduleField("Selected").SetAsBoolean(inGroup);
    cdSchedule.Post();
  });
}

void TdmdPropertyDataset::SetCDScheduleFilterForSelected() {
  ApplyFilter(cdSchedule, "Selected=" + QuotedStr("True"));
}

void TdmdPropertyDataset::SetCurrentRecordSelectedField(bool value) {
  // Works on the row the cursor is on, so the caller must have positioned it first.
  cdSchedule.Edit();
  ScheduleField("Selected").SetAsBoolean(value);
  cdSchedule.Post();
}

// The filter goes on a clone, so the filter and cursor of cdSchedule are not disturbed. Latitude
// alone decides the answer.
bool TdmdPropertyDataset::GeocodeIsThereAnyData() {
  if (!cdSchedule.Active()) return false;
  TClientDataSet clone;
  clone.CloneCursor(cdSchedule, true);
  ApplyFilter(clone, "Latitude<>0 and Latitude<>null");
  return !clone.IsEmpty();
}

// ---- unit counts and deletion ----------------------------------------------------------------------

int TdmdPropertyDataset::GetUnitCountForProperty(const std::string& propertyName) {
  if (!cdSchedule.Active()) return 0;
  MakeLookupClone();
  // The same name as start and end limits the clone to the rows of one property, so its record
  // count is the number of units.
  cdScheduleUtils.SetRange({propertyName}, {propertyName});
  const int count = cdScheduleUtils.RecordCount();
  // Other lookups use the same clone, and a range left in place would hide the remaining
  // properties from them.
  cdScheduleUtils.CancelRange();
  return count;
}

int TdmdPropertyDataset::GetUnitCountForProperty(int propertyIndex) {
  return GetUnitCountForProperty(GetPropertyName(propertyIndex));
}

bool TdmdPropertyDataset::IsUnitPartOfBiggerProperty(const std::string& unitName) {
  // A property with a single unit gives 1 and so false; two or more give true.
  return GetUnitCountForProperty(GetPropertyNameForUnit(unitName)) > 1;
}

void TdmdPropertyDataset::DeletePropertyFromCDSchedule(const std::string& propertyLevelID) {
  if (!cdSchedule.Active()) return;
  try {
    ApplyFilter(cdSchedule, "PropertyLevelID = " + QuotedStr(propertyLevelID));
    // Each deletion shrinks the filtered set, so the loop goes back to the last row until nothing
    // is left instead of stepping with Next.
    for (cdSchedule.Last(); !cdSchedule.IsEmpty(); cdSchedule.Last()) cdSchedule.Delete();
  } catch (...) {
    // Filtering is switched off on both ways out, otherwise the schedule would go on showing just
    // this property. A filter active before the call is not brought back.
    cdSchedule.SetFiltered(false);
    throw;
  }
  cdSchedule.SetFiltered(false);
}

// ---- costs -------------------------------------------------------------------------------------------

void TdmdPropertyDataset::GetCostsForProperty(const std::string& propertyID, bool withRevenueAdjustments,
                                              bool withCapitalExpenditure) {
  // With both flags true, only the ID is tested. Each false flag adds one exclusion: for ID P7
  // without revenue adjustments the text is PropertyID='P7' AND CostType<>'1'.
  std::string filter = "PropertyID=" + QuotedStr(propertyID);
  if (!withRevenueAdjustments) filter += " AND CostType<>" + QuotedStr("1");
  if (!withCapitalExpenditure) filter += " AND CostType<>" + QuotedStr("0");
  ApplyFilter(cdCosts, filter);
}

void TdmdPropertyDataset::GetCostsForTenancy(const std::string& tenancyCode, bool withRevenueAdjustments,
                                             bool withCapitalExpenditure) {
  std::string filter = "LeaseOwnerID=" + QuotedStr(tenancyCode);
  if (!withRevenueAdjustments) filter += " AND CostType<>" + QuotedStr("1");
  if (!withCapitalExpenditure) filter += " AND CostType<>" + QuotedStr("2");
  ApplyFilter(cdCosts, filter);
}

// ---- grid layouts and settings ------------------------------------------------------------------

void TdmdPropertyDataset::SetGridViews(TDataSet& layouts, const TStringList& viewCodes) {
  // The list is emptied first and then refilled in the order of viewCodes. Codes that layouts does
  // not have are skipped.
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdViews);
  for (int i = 0; i < viewCodes.Count(); ++i) {
    if (!layouts.Locate("ViewCode", viewCodes[i], {TLocateOption::loCaseInsensitive})) continue;
    cdViews.Append();
    for (const char* name : {"ViewCode", "GroupName", "EntryName", "Default", "GridIniFile"})
      cdViews.FieldByName(name).AssignValue(layouts.FieldByName(name));
    cdViews.Post();
  }
}

// Reading a missing setting also stores it with the default. If the first call passes "5" and a
// later one "9" for the same name, both return "5".
std::string TdmdPropertyDataset::ReadSetting(const std::string& name, const std::string& defaultValue) {
  if (!cdSettings.Active()) cdSettings.CreateDataSet();
  if (!cdSettings.Locate("Name", name, {TLocateOption::loCaseInsensitive})) {
    cdSettings.Append();
    cdSettings.FieldByName("Name").SetAsString(name);
    cdSettings.FieldByName("Value").SetAsString(defaultValue);
    cdSettings.Post();
  }
  // After either a hit or an insert the cursor is on the setting's row, so one read serves both
  // cases.
  return cdSettings.FieldByName("Value").AsString();
}

void TdmdPropertyDataset::WriteSetting(const std::string& name, const std::string& value) {
  if (!cdSettings.Active()) cdSettings.CreateDataSet();
  // Names match without regard to case, so an existing row is updated and keeps its original
  // spelling.
  if (cdSettings.Locate("Name", name, {TLocateOption::loCaseInsensitive})) {
    cdSettings.Edit();
  } else {
    cdSettings.Append();
    cdSettings.FieldByName("Name").SetAsString(name);
  }
  cdSettings.FieldByName("Value").SetAsString(value);
  cdSettings.Post();
}

bool TdmdPropertyDataset::GetIncludePropertyLevelData() {
  // Only an exact "T" is true; a missing setting is created as "F".
  return ReadSetting("PropertyLevelData", "F") == "T";
}

void TdmdPropertyDataset::SetIncludePropertyLevelData(bool value) {
  WriteSetting("PropertyLevelData", value ? "T" : "F");
}

void TdmdPropertyDataset::SetLandlordOrTenantView(TLandlordOrTenantView view) {
  // Setting the present view again sends no message. For a real change the field is updated first,
  // so listeners read the new view.
  if (view == FLandlordOrTenantView) return;
  FLandlordOrTenantView = view;
  ntfLTViewChange.SendAfterChangeMessage();
}

// ---- notifications ---------------------------------------------------------------------------------

void TdmdPropertyDataset::SendDataHasChangedMessage() {
  // The flag is raised before the message goes out, so a listener that asks for the copy data
  // already finds it marked for rebuilding.
  FRebuildCopyData = true;
  ntfDataHasChanged.SendAfterChangeMessage();
}

void TdmdPropertyDataset::SendNewFileLoadedMessage() {
  FRebuildCopyData = true;
  ntfNewFileLoaded.SendAfterChangeMessage();
}

void TdmdPropertyDataset::SendRedrawMapsMessage() { ntfRedrawMaps.SendAfterChangeMessage(); }

void TdmdPropertyDataset::cdScheduleAfterOpen(TDataSet&) {
  SendNewFileLoadedMessage();
  // Cleared after the message, so a change flagged by a listener while the file loads does not
  // count as an edit.
  FDataHasChangedAfterLoading = false;
}
