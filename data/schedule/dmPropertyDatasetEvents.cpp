// Lease events of the schedule, property rows and the copies kept for browsing.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/SysUtils.h"

#include <functional>

namespace {

// Turns the dates of schedule rows into event rows, derives property rows from the same pass, and
// keeps browsing copies of both. AddEventsForRow reads one row and sends each usable date through
// AddEventRow or AddEventCopyRow to AddEvent, which writes the record. RefreshCopies decides by
// FFilterType whether the copies are rebuilt from the filtered schedule copy or taken over from
// the main datasets through providers. The last methods restrict the schedule copy to the current
// property while the link flag is on. This constant is shared by the date table and the test in
// AddEventRow, so both must use it.
constexpr const char* kEarliestEvent = "Earliest of LE and Break";

// The event dates of a row, in the order they are added.
constexpr std::pair<const char*, const char*> kEventDates[] = {{"NextBreak", "Break Clause"},
                                                               {"NextReview", "Rent Review"},
                                                               {"LeaseEnd", "Lease End"},
                                                               {"LeaseStart", "Lease Start"},
                                                               {"EarliestOfBreakAndExpiry", kEarliestEvent}};

}  // namespace

// Writes one complete record to an open dataset. Longitude comes before latitude and square metres
// before square feet; all are doubles, so swapped arguments would compile without a warning.
void TdmdPropertyDataset::AddEvent(TClientDataSet& target, const std::string& recordID,
                                   const std::string& eventType, const std::string& country,
                                   const std::string& town, const std::string& primaryUse, double longitude,
                                   double latitude, const std::string& propertyName, double areaSqM,
                                   double areaSqFt, double erv, double rent, TDateTime date,
                                   const std::string& unitName, const std::string& landlordName,
                                   const std::string& tenantName) {
  target.Append();
  auto text = [&](const char* name, const std::string& value) {
    SetTextCut(target.FieldByName(name), value);
  };
  // Four letters keep the id within its 15 characters; ids are never issued twice.
  text("ID", MakeUniqueID(4));
  target.FieldByName("EventDate").SetAsDateTime(date);
  text("Quarter", QuarterLabel(false, date));
  text("EventType", eventType);
  text("LandlordName", landlordName);
  text("TenantName", tenantName);
  target.FieldByName("Rent").SetAsFloat(rent);
  text("UnitName", unitName);
  // UnitID points back to the schedule row, while ID belongs to the event alone. One row can thus
  // have several events with the same UnitID.
  text("UnitID", recordID);
  target.FieldByName("ERV").SetAsFloat(erv);
  target.FieldByName("Area").SetAsFloat(areaSqFt);
  target.FieldByName("AreaSqM").SetAsFloat(areaSqM);
  text("PropertyName", propertyName);
  target.FieldByName("Latitude").SetAsFloat(latitude);
  target.FieldByName("Longitude").SetAsFloat(longitude);
  text("Town", town);
  text("PrimaryUse", primaryUse);
  text("Country", country);
  target.Post();
}

// Stores the event in cdEvents and, if display events are wanted, a second record in
// cdEventsDisplay. The two records get different IDs because AddEvent makes a new one on each
// call.
void TdmdPropertyDataset::AddEventRow(const std::string& recordID, const std::string& eventType,
                                      const std::string& country, const std::string& town,
                                      const std::string& primaryUse, double longitude, double latitude,
                                      const std::string& propertyName, double areaSqM, double areaSqFt,
                                      double erv, double rent, TDateTime date, const std::string& unitName,
                                      const std::string& landlordName, const std::string& tenantName) {
  AddEvent(cdEvents, recordID, eventType, country, town, primaryUse, longitude, latitude, propertyName,
           areaSqM, areaSqFt, erv, rent, date, unitName, landlordName, tenantName);
  // The earliest-of date is derived from the break and the lease end, so showing it would repeat
  // an event already on display.
  if (FBuildDisplayEvents && eventType != kEarliestEvent)
    AddEvent(cdEventsDisplay, recordID, eventType, country, town, primaryUse, longitude, latitude,
             propertyName, areaSqM, areaSqFt, erv, rent, date, unitName, landlordName, tenantName);
}

// Fills the browsing copy only. The parameter list must stay identical to that of AddEventRow,
// because AddEventsForRow picks one of the two through a member pointer.
void TdmdPropertyDataset::AddEventCopyRow(const std::string& recordID, const std::string& eventType,
                                          const std::string& country, const std::string& town,
                                          const std::string& primaryUse, double longitude, double latitude,
                                          const std::string& propertyName, double areaSqM, double areaSqFt,
                                          double erv, double rent, TDateTime date,
                                          const std::string& unitName, const std::string& landlordName,
                                          const std::string& tenantName) {
  AddEvent(cdEventsCopy, recordID, eventType, country, town, primaryUse, longitude, latitude, propertyName,
           areaSqM, areaSqFt, erv, rent, date, unitName, landlordName, tenantName);
}

// Adds up to five events per row. With NextBreak, LeaseEnd and the earliest date set and the
// others empty, cdEvents gets three records and cdEventsDisplay at most two.
void TdmdPropertyDataset::AddEventsForRow(TDataSet& row, bool toCopy) {
  auto text = [&](const char* name) { return row.FieldByName(name).AsString(); };
  auto num = [&](const char* name) { return row.FieldByName(name).AsFloat(); };
  for (const auto& [dateField, eventType] : kEventDates) {
    const double date = DateValue(row.FieldByName(dateField));
    // Zero or below stands for no date.
    if (date <= 0) continue;
    std::invoke(toCopy ? &TdmdPropertyDataset::AddEventCopyRow : &TdmdPropertyDataset::AddEventRow, this,
                text("ID"), eventType, text("Country"), text("Town"), text("PrimaryUse"), num("Longitude"),
                num("Latitude"), text("PropertyName"), num("AreaSqM"), num("AreaSqFt"), num("ERV"),
                num("CurrentRent"), date, text("UnitName"), text("LandlordName"), text("TenantName"));
  }
}

// Rebuilds events and property rows together in one pass, and does nothing if the schedule is
// closed or event building is turned off.
void TdmdPropertyDataset::BuildEventsFromCDSchedule() {
  if (!cdSchedule.Active() || FDontBuildEvents) return;
  ControlsSuspended s1(cdSchedule), s2(cdEvents), s3(cdEventsDisplay), s4(cdPropertyLevelData);
  try {
    for (TClientDataSet* ds : {&cdEvents, &cdEventsDisplay, &cdPropertyLevelData})
      TdmdCDSUtils::cp_CloseAndCreateDataset(*ds);
    ntfEventsBuiltForScheduleRecord.SendBeforeChangeMessage();
    const bool propertyRows = GetIncludePropertyLevelData();
    std::string previousEstate;
    int recordNumber = 0;
    for (cdSchedule.First(); !cdSchedule.Eof();) {
      AddEventsForRow(cdSchedule, false);
      const std::string estate = cdSchedule.FieldByName("EstateID").AsString();
      // Compares with the previous row only, so rows of one estate must be adjacent: A, A, B, A
      // gives three property rows. The record number is tested because an empty EstateID on the
      // first row would equal the initial empty string.
      if (propertyRows && (recordNumber == 0 || estate != previousEstate))
        AddPropertyLevelRow(cdPropertyLevelData, PropertyLevelRecFromRow(cdSchedule));
      previousEstate = estate;
      // Moves on before the test below, so that Eof is already known for the last row. With 23
      // rows the message goes out after 10, 20 and 23; with 20 rows it goes out after 10 and 20.
      cdSchedule.Next();
      ++recordNumber;
      if (recordNumber % 10 == 0 || cdSchedule.Eof())
        ntfEventsBuiltForScheduleRecord.SendAfterChangeMessage();
    }
  } catch (...) {
    // The schedule returns to its first row on failure too, before the error is passed on.
    cdSchedule.First();
    throw;
  }
  cdSchedule.First();
}

// Counterpart for the filtered copy: same grouping by adjacent estates, but without progress
// messages and display events.
void TdmdPropertyDataset::BuildEventsFromCDScheduleCopy() {
  if (!cdScheduleCopy.Active()) return;
  ControlsSuspended s1(cdScheduleCopy), s2(cdEventsCopy), s3(cdPLCopy);
  for (TClientDataSet* ds : {&cdEventsCopy, &cdPLCopy}) {
    ds->Close();
    // RefreshCopies may have attached a provider earlier. It is detached because these datasets
    // are now filled row by row.
    ds->SetProvider(nullptr);
    TdmdCDSUtils::cp_CloseAndCreateDataset(*ds);
  }
  const bool propertyRows = GetIncludePropertyLevelData();
  std::string previousEstate;
  bool first = true;
  for (cdScheduleCopy.First(); !cdScheduleCopy.Eof(); cdScheduleCopy.Next()) {
    AddEventsForRow(cdScheduleCopy, true);
    const std::string estate = cdScheduleCopy.FieldByName("EstateID").AsString();
    if (propertyRows && (first || estate != previousEstate))
      AddPropertyLevelRow(cdPLCopy, PropertyLevelRecFromRow(cdScheduleCopy));
    previousEstate = estate;
    first = false;
  }
}

// ---- property rows ---------------------------------------------------------------------------

void TdmdPropertyDataset::AddPropertyLevelRow(TClientDataSet& target, const TPropertyLevelDataRecOld& rec) {
  auto text = [&](const char* name, const std::string& value) {
    SetTextCut(target.FieldByName(name), value);
  };
  auto date = [&](const char* name, double value) {
    // A zero date is left unset; written out, it would show as 30 December 1899, day zero of
    // TDateTime.
    if (value != 0) target.FieldByName(name).SetAsDateTime(value);
  };
  target.Append();
  if (!rec.ID.empty()) text("PropertyID", rec.ID);
  text("Name", rec.Name);
  text("Sector", rec.Sector);
  text("LenderName", rec.LenderName);
  target.FieldByName("LoanAmount").SetAsFloat(rec.LoanAmount);
  date("LoanEndDate", rec.LoanEndDate);
  date("LoanStartDate", rec.LoanStartDate);
  date("ValuationDate", rec.ValuationDate);
  target.FieldByName("LoanInterestRate").SetAsFloat(rec.LoanInterestRate);
  text("LoanType", rec.LoanType);
  target.FieldByName("NetValue").SetAsFloat(rec.NetValue);
  target.FieldByName("PercentageOwned").SetAsFloat(rec.PercentageOwned);
  target.Post();
}

// Property values are repeated on schedule rows, and the callers pass the first row of each run of
// equal estates. Differing values on later rows of that run are not seen.
TPropertyLevelDataRecOld TdmdPropertyDataset::PropertyLevelRecFromRow(const TDataSet& row) {
  auto text = [&](const char* name) { return row.FieldByName(name).AsString(); };
  auto num = [&](const char* name) { return row.FieldByName(name).AsFloat(); };
  TPropertyLevelDataRecOld rec;
  // The estate id becomes the PropertyID of the property row.
  rec.ID = text("EstateID");
  rec.Name = text("PropertyName");
  rec.LenderName = text("Property_LenderName");
  rec.LoanAmount = num("Property_LoanAmount");
  // Dates travel as plain numbers here, so that AddPropertyLevelRow can recognise zero as no date.
  rec.LoanEndDate = num("Property_LoanEndDate");
  rec.LoanInterestRate = num("Property_LoanInterestRate");
  rec.LoanStartDate = num("Property_LoanStartDate");
  rec.LoanType = text("Property_LoanType");
  rec.NetValue = num("Property_NetValue");
  rec.PercentageOwned = num("Property_PercentageOwned");
  rec.Sector = text("Property_Sector");
  rec.ValuationDate = num("Property_ValuationDate");
  return rec;
}

// ---- copies -----------------------------------------------------------------------------------

void TdmdPropertyDataset::RefreshCopies() {
  ControlsSuspended s1(cdEvents), s2(cdPropertyLevelData);
  // The copies below depend on the events, so these are built first if there are none yet.
  if (!cdEvents.Active() || cdEvents.IsEmpty()) BuildEventsFromCDSchedule();
  // A forced rebuild without a pending change is treated as an unfiltered change; a pending
  // filtered change keeps its own path.
  if (FFilterType == sftNoChange && FRebuildCopyData) FFilterType = sftChangedNoFilter;
  if (FFilterType == sftChangedFiltered) {
    BuildEventsFromCDScheduleCopy();
  } else if (FFilterType == sftChangedNoFilter) {
    if (cdEvents.Active()) cdEvents.First();
    cdEventsCopy.Close();
    // The old field definitions go first, so that the structure comes from the provider when the
    // copy is opened.
    cdEventsCopy.FieldDefs().Clear();
    cdEventsCopy.SetProvider(&prEventsCopy);
    if (cdEvents.Active()) cdEventsCopy.Open();
    CreatePropertyLevelCopy();
  }
  // Reset at the end, so a refresh that throws leaves its change pending for the next call.
  FFilterType = sftNoChange;
}

void TdmdPropertyDataset::CreatePropertyLevelCopy() {
  if (!cdPropertyLevelData.Active()) return;
  ControlsSuspended s1(cdPropertyLevelData), s2(cdPLCopy);
  // Copying starts from the first row, so the user's position is saved and restored afterwards if
  // it is still valid.
  const TBookmark here = cdPropertyLevelData.GetBookmark();
  cdPropertyLevelData.First();
  cdPLCopy.Close();
  cdPLCopy.SetIndexName("");
  cdPLCopy.FieldDefs().Clear();
  cdPLCopy.SetProvider(&prPLCopy);
  cdPLCopy.Open();
  if (cdPropertyLevelData.BookmarkValid(here)) cdPropertyLevelData.GotoBookmark(here);
}

void TdmdPropertyDataset::LinkScheduleCopyToCurrentProperty() {
  if (!cdScheduleCopy.Active() || !cdPropertyLevelData.Active()) return;
  const std::string id = cdPropertyLevelData.FieldByName("PropertyID").AsString();
  // Filtering is off while the expression changes, then switched on again with the new one.
  cdScheduleCopy.SetFiltered(false);
  // QuotedStr doubles quotes inside the id, so O'Neil becomes 'O''Neil' and the expression stays
  // well formed.
  cdScheduleCopy.SetFilter("PropertyLevelID=" + QuotedStr(id));
  cdScheduleCopy.SetFiltered(true);
  cdScheduleCopy.SetIndexFieldNames("UnitIndex");
  cdScheduleCopy.First();
}

void TdmdPropertyDataset::cdPropertyLevelDataAfterScroll(TDataSet&) {
  if (FLinkScheduleCopyToPropertyDataset) LinkScheduleCopyToCurrentProperty();
}

// The schedule copy is created if needed, whichever way the link is switched. Switching on filters
// at once, without waiting for the next scroll.
void TdmdPropertyDataset::SetLinkScheduleCopyToPropertyDataset(bool value) {
  if (!cdScheduleCopy.Active()) CreateScheduleCopy();
  FLinkScheduleCopyToPropertyDataset = value;
  if (value) {
    LinkScheduleCopyToCurrentProperty();
  } else {
    // Switching off lifts the filter from the property rows as well as from the schedule copy.
    cdPropertyLevelData.SetFiltered(false);
    cdScheduleCopy.SetFiltered(false);
  }
}
