// Rent and expiry bands: groups, defaults, the band of a row, the local band file.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

// Start belongs to the band and End does not. With NoEnd set, End is a filler that is never
// stored.
struct TDefaultBand {
  double Start;
  double End;
  const char* Description;
  bool NoEnd;
};

// Each End equals the next Start, so there is neither gap nor overlap from 0 upwards. A rent of
// exactly 25000 belongs to "25k - 50k". Keep the limits joined when changing one.
constexpr TDefaultBand kDefaultRentBands[] = {
    {0, 25000, "0 - 25k", false},          {25000, 50000, "25k - 50k", false},
    {50000, 100000, "50k - 100k", false},  {100000, 250000, "100k - 250k", false},
    {250000, 1000000, "250k - 1m", false}, {1000000, 0, "1m +", true}};

// Limits are whole years. AssignExpiryBand cuts off fractions, so a limit of 0.5 would act as 0.
constexpr TDefaultBand kDefaultExpiryBands[] = {
    {0, 1, "0 - 12 months", false}, {1, 2, "1 - 2 years", false},   {2, 3, "2 - 3 years", false},
    {3, 5, "3 - 5 years", false},   {5, 10, "5 - 10 years", false}, {10, 20, "10 - 20 years", false},
    {20, 0, "20 + years", true}};

// Also the name by which ImportBandGroups recognises default groups and passes over them. With
// another name here, "Standard" groups from earlier saved data would be imported beside the new
// default.
constexpr const char* kStandardGroup = "Standard";

void OpenEmpty(TClientDataSet& ds) { TdmdCDSUtils::cp_CloseAndCreateDataset(ds); }

// Writes no GroupID, so the group has to be selected before the call. An open-ended band leaves
// EndValue null, which reads as 0, so readers must look at NoEndValue first.
void AppendBand(TClientDataSet& bands, double start, double end, const std::string& description, bool noEnd) {
  bands.Append();
  bands.FieldByName("StartValue").SetAsFloat(start);
  if (!noEnd) bands.FieldByName("EndValue").SetAsFloat(end);
  bands.FieldByName("Description").SetAsString(description);
  bands.FieldByName("NoEndValue").SetAsBoolean(noEnd);
  bands.Post();
}

}  // namespace

// ---- groups and bands ------------------------------------------------------------------------

void TdmdPropertyDataset::SelectBandGroup(TClientDataSet& groups, TClientDataSet& bands,
                                          const std::string& groupID, std::string& selected) {
  // The result is ignored on purpose of the next line: when the ID is not found the cursor stays
  // where it was, and that group is taken instead.
  groups.Locate("GroupID", groupID);
  // With no groups at all the given ID is kept, and the filter below then shows only bands that
  // carry it.
  selected = groups.IsEmpty() ? groupID : groups.FieldByName("GroupID").AsString();
  bands.SetFiltered(false);
  // QuotedStr doubles any quote inside the ID, so the filter expression stays valid whatever
  // characters the ID contains.
  bands.SetFilter("GroupID=" + QuotedStr(selected));
  bands.SetFiltered(true);
}

void TdmdPropertyDataset::GetRentBandsForGroup(const std::string& groupID) {
  SelectBandGroup(cdRentBandGroups, cdRentBands, groupID, FSelectedRentGroup);
}

void TdmdPropertyDataset::GetExpiryBandsForGroup(const std::string& groupID) {
  SelectBandGroup(cdExpiryBandGroups, cdExpiryBands, groupID, FSelectedExpiryGroup);
}

std::string TdmdPropertyDataset::AddNewRentBandGroup(const std::string& groupName) {
  cdRentBandGroups.Append();
  cdRentBandGroups.FieldByName("GroupName").SetAsString(groupName);
  cdRentBandGroups.Post();
  // The ID is not set in this method, so it is read back from the posted row, on which the cursor
  // still stands.
  const std::string id = cdRentBandGroups.FieldByName("GroupID").AsString();
  GetRentBandsForGroup(id);
  return id;
}

std::string TdmdPropertyDataset::AddNewExpiryBandGroup(const std::string& groupName) {
  cdExpiryBandGroups.Append();
  cdExpiryBandGroups.FieldByName("GroupName").SetAsString(groupName);
  cdExpiryBandGroups.Post();
  const std::string id = cdExpiryBandGroups.FieldByName("GroupID").AsString();
  GetExpiryBandsForGroup(id);
  return id;
}

void TdmdPropertyDataset::CreateDefaultRentBandGroup() {
  // The group must come first: adding it also selects it, and the bands that follow rely on that
  // selection.
  AddNewRentBandGroup(kStandardGroup);
  for (const TDefaultBand& b : kDefaultRentBands) AddRentBand(b.Start, b.End, b.Description, b.NoEnd);
}

void TdmdPropertyDataset::CreateDefaultExpiryBandGroup() {
  AddNewExpiryBandGroup(kStandardGroup);
  for (const TDefaultBand& b : kDefaultExpiryBands) AddExpiryBand(b.Start, b.End, b.Description, b.NoEnd);
}

void TdmdPropertyDataset::AddRentBand(double startValue, double endValue, const std::string& description,
                                      bool noEndValue) {
  AppendBand(cdRentBands, startValue, endValue, description, noEndValue);
}

void TdmdPropertyDataset::AddExpiryBand(double startValue, double endValue, const std::string& description,
                                        bool noEndValue) {
  AppendBand(cdExpiryBands, startValue, endValue, description, noEndValue);
}

namespace {

// The caller must have filtered bands to the group beforehand, because the loop removes every row
// in view. Without that filter the bands of all groups would go.
void DeleteGroup(TClientDataSet& groups, TClientDataSet& bands) {
  groups.Delete();
  // No Next is needed: Delete moves the cursor to a neighbouring row, and the loop ends when none
  // is left.
  for (bands.First(); !bands.IsEmpty();) bands.Delete();
}

}  // namespace

void TdmdPropertyDataset::DeleteRentBandGroup(const std::string& groupID) {
  // This test has to stay ahead of the selection. For an unknown ID the selection falls back to
  // the current group, and that one would be deleted instead.
  if (!cdRentBandGroups.Locate("GroupID", groupID)) return;
  GetRentBandsForGroup(groupID);
  DeleteGroup(cdRentBandGroups, cdRentBands);
}

void TdmdPropertyDataset::DeleteExpiryBandGroup(const std::string& groupID) {
  if (!cdExpiryBandGroups.Locate("GroupID", groupID)) return;
  GetExpiryBandsForGroup(groupID);
  DeleteGroup(cdExpiryBandGroups, cdExpiryBands);
}

// Not posted here, so the user can still fill in or cancel the row.
void TdmdPropertyDataset::AddNewRentBand() { cdRentBands.Append(); }
void TdmdPropertyDataset::AddNewExpiryBand() { cdExpiryBands.Append(); }
void TdmdPropertyDataset::DeleteRentBand() {
  if (!cdRentBands.IsEmpty()) cdRentBands.Delete();
}
void TdmdPropertyDataset::DeleteExpiryBand() {
  if (!cdExpiryBands.IsEmpty()) cdExpiryBands.Delete();
}

void TdmdPropertyDataset::SetExpiryBandEventType(const std::string& groupID, TLeaseEndDataType event) {
  if (!cdExpiryBandGroups.Locate("GroupID", groupID)) return;
  cdExpiryBandGroups.Edit();
  cdExpiryBandGroups.FieldByName("ExpiryEventToUse").SetAsInteger(event);
  cdExpiryBandGroups.Post();
}

// ---- the band of a row -----------------------------------------------------------------------

void TdmdPropertyDataset::AssignRentBand() {
  // With no bands open the row keeps the band text it has.
  if (!cdRentBands.Active()) return;
  const double rent = ScheduleField("CurrentRent").AsFloat();
  TField& start = cdRentBands.FieldByName("StartValue");
  TField& end = cdRentBands.FieldByName("EndValue");
  TField& noEnd = cdRentBands.FieldByName("NoEndValue");
  // Bands are read by index instead of with First and Next, so the cursor the user sees in the
  // band grid does not move while rows are posted.
  for (int i = 0; i < cdRentBands.RecordCount(); ++i) {
    const double from = cdRentBands.FieldValueAt(i, start).AsFloat();
    const bool open = cdRentBands.FieldValueAt(i, noEnd).AsBoolean();
    // Rent 50000 fails "25k - 50k", since 50000 < 50000 is false, and matches "50k - 100k". The
    // open flag is tested before EndValue because an open band has no end and would compare
    // against 0.
    if (from <= rent && (open || rent < cdRentBands.FieldValueAt(i, end).AsFloat())) {
      SetTextCut(ScheduleField("RentBand"),
                 cdRentBands.FieldValueAt(i, cdRentBands.FieldByName("Description")).AsString());
      // The first match wins. This matters when the bands of several groups are in view and
      // overlap.
      break;
    }
  }
  // Marks the field as used only once a row really has a band, so an empty column is not listed on
  // account of this call.
  if (!ScheduleField("RentBand").AsString().empty()) NoteUsedField(FUsedStringFields, "RentBand");
}

void TdmdPropertyDataset::AssignExpiryBand() {
  if (!cdExpiryBands.Active()) return;
  // The lease end is used only if the current group says so. The null test is needed because a
  // null reads as 0, which is the value of ledtLeaseEnd. With no group or no setting, the earlier
  // of break and expiry counts.
  const bool byLeaseEnd = cdExpiryBandGroups.Active() && !cdExpiryBandGroups.IsEmpty() &&
                          !cdExpiryBandGroups.FieldByName("ExpiryEventToUse").IsNull() &&
                          cdExpiryBandGroups.FieldByName("ExpiryEventToUse").AsInteger() == ledtLeaseEnd;
  // Drops the time of day, so that a date stored with a time is compared as a whole day with
  // limits counted from today.
  const double date =
      std::trunc(DateValue(ScheduleField(byLeaseEnd ? "LeaseEnd" : "EarliestOfBreakAndExpiry")));
  const double today = Date();
  TField& start = cdExpiryBands.FieldByName("StartValue");
  TField& end = cdExpiryBands.FieldByName("EndValue");
  TField& noEnd = cdExpiryBands.FieldByName("NoEndValue");
  for (int i = 0; i < cdExpiryBands.RecordCount(); ++i) {
    // Turns the years of the band into a calendar date. For "1 - 2 years" the lower limit is this
    // day next year, so a lease ending exactly then belongs here, and one ending a day sooner to
    // "0 - 12 months".
    const double lower = AddPeriodsToDate(
        static_cast<int>(std::trunc(cdExpiryBands.FieldValueAt(i, start).AsFloat())), 0, today);
    const bool open = cdExpiryBands.FieldValueAt(i, noEnd).AsBoolean();
    bool match = date >= lower;
    // An open band skips the upper limit. Its null EndValue would give today as the limit and shut
    // out later dates.
    if (match && !open) {
      const double upper = AddPeriodsToDate(
          static_cast<int>(std::trunc(cdExpiryBands.FieldValueAt(i, end).AsFloat())), 0, today);
      match = date < upper;
    }
    if (match) {
      SetTextCut(ScheduleField("ExpiryBand"),
                 cdExpiryBands.FieldValueAt(i, cdExpiryBands.FieldByName("Description")).AsString());
      break;
    }
  }
  if (!ScheduleField("ExpiryBand").AsString().empty()) NoteUsedField(FUsedStringFields, "ExpiryBand");
}

void TdmdPropertyDataset::BuildAllBands(bool rent, const std::string& groupID) {
  // Leaves before the current group is recorded, so that value keeps naming the group the rows
  // were really banded by.
  if (!cdSchedule.Active()) return;
  {
    // The inner block ends the suspension before the group is recorded. Without it the bound
    // controls would follow the cursor through the whole pass.
    ControlsSuspended suspend(cdSchedule);
    if (rent)
      GetRentBandsForGroup(groupID);
    else
      GetExpiryBandsForGroup(groupID);
    ForEachRow(cdSchedule, [&] {
      // The Assign methods write into the row and need it in edit state, so Edit comes before them
      // and Post after.
      cdSchedule.Edit();
      if (rent)
        AssignRentBand();
      else
        AssignExpiryBand();
      cdSchedule.Post();
    });
  }
  (rent ? CurrentRentBandGroup : CurrentExpiryBandGroup) = groupID;
}

void TdmdPropertyDataset::BuildAllRentBands(const std::string& groupID) { BuildAllBands(true, groupID); }
void TdmdPropertyDataset::BuildAllExpiryBands(const std::string& groupID) { BuildAllBands(false, groupID); }

void TdmdPropertyDataset::GetRentBandGroupsCDS(TClientDataSet& target) {
  // Fills the live datasets and not only target, so the caller and later rows work with the same
  // default group.
  if (cdRentBandGroups.IsEmpty()) CreateDefaultRentBandGroup();
  target.SetData(cdRentBandGroups.Data());
}

void TdmdPropertyDataset::GetExpiryBandGroupsCDS(TClientDataSet& target) {
  if (cdExpiryBandGroups.IsEmpty()) CreateDefaultExpiryBandGroup();
  target.SetData(cdExpiryBandGroups.Data());
}

void TdmdPropertyDataset::GetRentBandsCDS(TClientDataSet& target) { target.SetData(cdRentBands.Data()); }
void TdmdPropertyDataset::GetExpiryBandsCDS(TClientDataSet& target) { target.SetData(cdExpiryBands.Data()); }

// ---- storage -------------------------------------------------------------------------------------

std::string TdmdPropertyDataset::LocalBandFileName() const {
  std::string folder = KestroHomeFolder();
  // A ProductName of "Abc" gives ORU/Abc/Settings/ under the home folder, and "ORU/Abc" gives the
  // same, because the prefix is not added twice. An empty name gives General/Settings/.
  folder += ProductName.empty() ? std::string("General")
                                : (StartsText("ORU/", ProductName) ? "" : "ORU/") + ProductName;
  folder = IncludeTrailingPathDelimiter(folder) + "Settings/";
  // Asking for the name already creates the folder, so a save can write the file without further
  // preparation.
  ForceDirectories(folder);
  return folder + "ORUVarnelDashboardBands02";
}

void TdmdPropertyDataset::SaveBandDatasets(bool saveLocally) {
  // A band still being typed in has to be posted first, or it would not be among the stored rows
  // that are packed below.
  for (TClientDataSet* ds : {&cdRentBands, &cdExpiryBands})
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) ds->Post();
  OpenEmpty(cdSaveBands);
  cdSaveBands.Append();
  // Bands are taken to be open whenever their groups are. A closed pair leaves its blobs empty,
  // which LoadBandPair later reads as nothing saved.
  if (cdRentBandGroups.Active()) {
    cdSaveBands.FieldByName("RentBandGroups").SetAsString(cdRentBandGroups.XMLData());
    cdSaveBands.FieldByName("RentBands").SetAsString(cdRentBands.XMLData());
  }
  if (cdExpiryBandGroups.Active()) {
    cdSaveBands.FieldByName("ExpiryBandGroups").SetAsString(cdExpiryBandGroups.XMLData());
    cdSaveBands.FieldByName("ExpiryBands").SetAsString(cdExpiryBands.XMLData());
  }
  cdSaveBands.Post();
  if (saveLocally) cdSaveBands.SaveToFile(LocalBandFileName());
}

namespace {

// A band dataset from its blob in the holder's current row; the safe load
// when the packet no longer fits the dataset's fields.
void LoadFromBlob(TClientDataSet& target, TClientDataSet& holder, const char* blobName) {
  try {
    target.SetXMLData(holder.FieldByName(blobName).AsString());
  } catch (const std::exception&) {
    TdmdCDSUtils::cp_SafeSetCDSBinaryData(target, holder, blobName);
  }
}

}  // namespace

void TdmdPropertyDataset::LoadBandPair(TClientDataSet& holder, TClientDataSet& groups, const char* groupsBlob,
                                       TClientDataSet& bands, const char* bandsBlob, bool defaultsWhenEmpty,
                                       bool rent) {
  const bool haveRow = holder.Active() && !holder.IsEmpty();
  // The groups blob alone decides. If it has content both datasets come from the packet, and no
  // defaults are mixed in.
  if (haveRow && !holder.FieldByName(groupsBlob).AsString().empty()) {
    LoadFromBlob(groups, holder, groupsBlob);
    LoadFromBlob(bands, holder, bandsBlob);
    return;
  }
  // Both must be open before the defaults are created, because those are appended to them. Without
  // defaults they stay open and empty, ready for an import that then finds nothing.
  OpenEmpty(groups);
  OpenEmpty(bands);
  if (defaultsWhenEmpty) {
    if (rent)
      CreateDefaultRentBandGroup();
    else
      CreateDefaultExpiryBandGroup();
  }
}

void TdmdPropertyDataset::LoadBandsLocally() {
  // The old filters have to go as well: they name groups that the loaded data may not have, and
  // would hide the new bands.
  for (TClientDataSet* ds :
       {&cdSaveBands, &cdRentBandGroups, &cdRentBands, &cdExpiryBandGroups, &cdExpiryBands}) {
    ds->Close();
    ds->FieldDefs().Clear();
    ds->SetFiltered(false);
  }
  FSelectedRentGroup.clear();
  FSelectedExpiryGroup.clear();
  const std::string file = LocalBandFileName();
  if (FileExists(file)) {
    try {
      cdSaveBands.LoadFromFile(file);
    } catch (const std::exception&) {
      try {
        // Second try with the tolerant loader, for a file that the normal load refuses.
        TdmdCDSUtils::cp_SafeLoadCDS(cdSaveBands, file);
      } catch (const std::exception&) {
        // An unreadable band file must not stop the module: the defaults stand in.
        cdSaveBands.Close();
      }
    }
    // After two failed loads the dataset is closed, and LoadBandPair then takes the same path as
    // for a missing file.
    if (cdSaveBands.Active()) cdSaveBands.First();
  }
  LoadBandPair(cdSaveBands, cdRentBandGroups, "RentBandGroups", cdRentBands, "RentBands", true, true);
  LoadBandPair(cdSaveBands, cdExpiryBandGroups, "ExpiryBandGroups", cdExpiryBands, "ExpiryBands", true,
               false);
  // Until a group is chosen, rows are banded against the bands of all groups.
  cdRentBands.SetFiltered(false);
  // Clearing the filters before the load is not enough, because creating default bands selects
  // their group and turns the filter on again.
  cdExpiryBands.SetFiltered(false);
}

void TdmdPropertyDataset::LoadBandsFromLoadSaveCDS() {
  if (cdLoadSaveBands.Active()) cdLoadSaveBands.First();
  LoadBandPair(cdLoadSaveBands, cdLoadRentBandGroups, "RentBandGroups", cdLoadRentBands, "RentBands", false,
               true);
  LoadBandPair(cdLoadSaveBands, cdLoadExpiryBandGroups, "ExpiryBandGroups", cdLoadExpiryBands, "ExpiryBands",
               false, false);
}

void TdmdPropertyDataset::ImportBandGroups(bool rent) {
  TClientDataSet& loadGroups = rent ? cdLoadRentBandGroups : cdLoadExpiryBandGroups;
  TClientDataSet& loadBands = rent ? cdLoadRentBands : cdLoadExpiryBands;
  TClientDataSet& groups = rent ? cdRentBandGroups : cdExpiryBandGroups;
  TClientDataSet& bands = rent ? cdRentBands : cdExpiryBands;
  // Does nothing for this kind unless both staging datasets are open, so rent bands can be
  // imported without expiry bands and the reverse.
  if (!loadGroups.Active() || !loadBands.Active()) return;
  for (loadGroups.First(); !loadGroups.Eof(); loadGroups.Next()) {
    const std::string id = loadGroups.FieldByName("GroupID").AsString();
    // Default groups are not brought in, whatever their ID, since the module creates its own.
    if (loadGroups.FieldByName("GroupName").AsString() == kStandardGroup) continue;
    TClientDataSet finder;
    // Searching in a clone leaves the cursor of groups alone, and the true argument starts the
    // clone without the filter of its source. A known ID is skipped, so bands already here win
    // over imported ones.
    finder.CloneCursor(groups, true);
    if (finder.Locate("GroupID", id)) continue;
    groups.Append();
    // Keeps the ID from the source. Its bands are found by that ID below, and a later import
    // recognises the group by it.
    groups.FieldByName("GroupID").SetAsString(id);
    groups.FieldByName("GroupName").AssignValue(loadGroups.FieldByName("GroupName"));
    if (!rent) groups.FieldByName("ExpiryEventToUse").AssignValue(loadGroups.FieldByName("ExpiryEventToUse"));
    groups.Post();
    // Selects the new group before any band is appended, because AppendBand does not say which
    // group a band belongs to.
    if (rent)
      GetRentBandsForGroup(id);
    else
      GetExpiryBandsForGroup(id);
    loadBands.SetFiltered(false);
    loadBands.SetFilter("GroupID=" + QuotedStr(id));
    loadBands.SetFiltered(true);
    // For an open-ended band EndValue is null and is passed on as 0, but AppendBand leaves it out,
    // so the copy is open-ended too.
    for (loadBands.First(); !loadBands.Eof(); loadBands.Next())
      AppendBand(bands, loadBands.FieldByName("StartValue").AsFloat(),
                 loadBands.FieldByName("EndValue").AsFloat(), loadBands.FieldByName("Description").AsString(),
                 loadBands.FieldByName("NoEndValue").AsBoolean());
    loadBands.SetFiltered(false);
    if (bands.State() == TDataSetState::dsInsert) bands.Post();
  }
}

void TdmdPropertyDataset::ImportBandsAfterLoad() {
  ImportBandGroups(true);
  ImportBandGroups(false);
}

void TdmdPropertyDataset::MergeBandDatasets(TClientDataSet& rentGroups, TClientDataSet& rentBands,
                                            TClientDataSet& expiryGroups, TClientDataSet& expiryBands) {
  const std::pair<TClientDataSet*, TClientDataSet*> pairs[] = {{&cdLoadRentBandGroups, &rentGroups},
                                                               {&cdLoadRentBands, &rentBands},
                                                               {&cdLoadExpiryBandGroups, &expiryGroups},
                                                               {&cdLoadExpiryBands, &expiryBands}};
  for (const auto& [target, source] : pairs) {
    target->Close();
    target->FieldDefs().Clear();
    target->SetFiltered(false);
    // A closed source leaves its staging dataset closed, and the import then passes over that kind
    // of band instead of using rows from an earlier merge.
    if (source->Active()) target->SetData(source->Data());
  }
  ImportBandsAfterLoad();
}
