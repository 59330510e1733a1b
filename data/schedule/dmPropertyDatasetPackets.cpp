// The property dataset as one packet, the scrambled schedule file and the
// transfer record.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleFieldTable.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <map>

using enum TFieldLayoutKind;

namespace {

// Blobs of the packet and the datasets they hold, in the order they are written.
constexpr const char* kScheduleBlob = "cdScheduleData";

// Layout of the single row that carries the whole property dataset. Each blob field holds another
// dataset as XML text, the memos hold comma-separated field name lists, and the rest are plain
// values. SaveDataToCDS and LoadDataFromCDS find these fields by name, so a renamed entry here
// must be renamed in both.
const TFieldLayout kSaveFields[] = {
    {"cdScheduleData", fsBlob, 0, "", nullptr, "", 0},
    {"UsedStringFields", fsMemo, 0, "", nullptr, "", 0},
    {"UsedFloatFields", fsMemo, 0, "", nullptr, "", 0},
    {"UsedBooleanFields", fsMemo, 0, "", nullptr, "", 0},
    {"UsedDateFields", fsMemo, 0, "", nullptr, "", 0},
    {"Title", fsString, 100, "", nullptr, "", 0},
    {"Group3Caption", fsString, 50, "", nullptr, "", 0},
    {"Group2Caption", fsString, 50, "", nullptr, "", 0},
    {"Group1Caption", fsString, 50, "", nullptr, "", 0},
    {"LandlordOrTenantView", fsInteger, 0, "", nullptr, "", 0},
    {"ClientIDCaption", fsString, 50, "", nullptr, "", 0},
    {"UnitRefCaption", fsString, 50, "", nullptr, "", 0},
    {"cdSettingsData", fsBlob, 0, "", nullptr, "", 0},
    {"cdGridViews", fsBlob, 0, "", nullptr, "", 0},
    {"cdCustomNames", fsBlob, 0, "", nullptr, "", 0},
    {"cdBandDatasets", fsBlob, 0, "", nullptr, "", 0},
    {"CurrentRentBand", fsString, 15, "", nullptr, "", 0},
    {"CurrentExpiryBand", fsString, 15, "", nullptr, "", 0},
    {"cdSummaryStats", fsBlob, 0, "", nullptr, "", 0},
    {"SingleProperty", fsBoolean, 0, "", nullptr, "", 0},
    {"cdCostsData", fsBlob, 0, "", nullptr, "", 0},
};

// Layout of the schedule file. It carries the schedule, the used-field lists and the title, but no
// settings, bands, costs or captions. The schedule is a memo here because it is stored as
// scrambled text. The same layout is used for writing and for the scratch dataset that checks a
// file being read.
const TFieldLayout kSaveOldFields[] = {
    {"cdScheduleData", fsMemo, 0, "", nullptr, "", 0},  {"UsedStringFields", fsMemo, 0, "", nullptr, "", 0},
    {"UsedFloatFields", fsMemo, 0, "", nullptr, "", 0}, {"UsedBooleanFields", fsMemo, 0, "", nullptr, "", 0},
    {"UsedDateFields", fsMemo, 0, "", nullptr, "", 0},  {"Title", fsString, 100, "", nullptr, "", 0},
};

// A closed dataset leaves its field unset. On loading, ReadBlobs then finds no text for that name,
// and LoadDataFromCDS treats the part as absent instead of as an empty dataset.
void WriteBlob(TDataSet& holder, const char* name, const TClientDataSet& ds) {
  if (ds.Active()) holder.FieldByName(name).SetAsString(ds.XMLData());
}

// The packets of a record's blobs, read before anything is changed, so that
// a record that does not hold packets is refused whole.
std::map<std::string, TDataPacket> ReadBlobs(TDataSet& holder, std::initializer_list<const char*> names) {
  std::map<std::string, TDataPacket> out;
  for (const char* name : names) {
    // FindField accepts a packet without this field, so a missing field and an empty one end the
    // same way: the name is left out of the map. Callers test for presence by key.
    const TField* f = holder.FindField(name);
    const std::string text = f ? f->AsString() : std::string();
    if (text.empty()) continue;
    try {
      out[name] = TDataPacket::FromXML(text);
    } catch (const std::exception& e) {
      throw EDatabaseError(std::string("The part \"") + name + "\" is damaged: " + e.what());
    }
  }
  return out;
}

// Text of the Windows-1252 repertoire stays as it is; every other character
// becomes a character reference, which the XML reader turns back.
std::string EscapeOutside1252(const std::string& xml) {
  // The characters that Windows-1252 places at bytes 0x80 to 0x9F, in UTF-8. Their code points lie
  // far from those byte values, so the range test below can't recognise them and they are looked
  // up here.
  static const std::string kHigh =
      Windows1252ToUtf8(std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                                    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
                                    32));
  std::string out;
  out.reserve(xml.size());
  size_t i = 0;
  while (i < xml.size()) {
    const auto c = static_cast<unsigned char>(xml[i]);
    // The lead byte gives the length of the UTF-8 sequence. A sequence cut short by the end of the
    // text is clipped to the bytes that remain, so substr and the loop below stay within the
    // string.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > xml.size()) len = xml.size() - i;
    const std::string ch = xml.substr(i, len);
    i += len;
    if (len == 1) {
      out += ch;
      continue;
    }
    // The code point is the payload of the lead byte followed by six bits from each later byte.
    // The Greek capital omega, bytes CE A9, gives 0x0E, then 0x3A9, which is 937 and is written as
    // "&#937;". The euro sign gives 0x20AC, which is outside A0 to FF but is found in kHigh, so it
    // stays.
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    // From A0 to FF the code point and the Windows-1252 byte are the same number, so these
    // characters need no lookup.
    if (cp >= 0xA0 && cp <= 0xFF)
      out += ch;
    else if (kHigh.find(ch) != std::string::npos)
      out += ch;
    else
      out += "&#" + std::to_string(cp) + ";";
  }
  return out;
}

}  // namespace

// Only defines the fields of the two holders. They are opened by cp_CloseAndCreateDataset at the
// start of each save, or filled from a packet on loading.
void TdmdPropertyDataset::DefinePacketDatasets() {
  cdSave.Name = "cdSave";
  AddFieldsFromLayouts(cdSave, kSaveFields);
  cdSaveOLD.Name = "cdSaveOLD";
  AddFieldsFromLayouts(cdSaveOLD, kSaveOldFields);
}

// ---- the packet ----------------------------------------------------------------------------------

void TdmdPropertyDataset::SaveDataToCDS(TDataSet& target) {
  ControlsSuspended views(cdSchedule);
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdSave);
  cdSave.Append();
  WriteBlob(cdSave, "cdScheduleData", cdSchedule);
  WriteBlob(cdSave, "cdCostsData", cdCosts);
  WriteBlob(cdSave, "cdSettingsData", cdSettings);
  WriteBlob(cdSave, "cdGridViews", cdViews);
  WriteBlob(cdSave, "cdCustomNames", cdCustomFieldNames);
  WriteBlob(cdSave, "cdSummaryStats", cdScheduleSummary);
  // Must come before the next line, which reads cdSaveBands. The band part is written without the
  // check for an open dataset that WriteBlob makes for the others.
  SaveBandDatasets(false);
  cdSave.FieldByName("cdBandDatasets").SetAsString(cdSaveBands.XMLData());
  cdSave.FieldByName("UsedStringFields").SetAsString(FUsedStringFields.CommaText());
  cdSave.FieldByName("UsedFloatFields").SetAsString(FUsedFloatFields.CommaText());
  cdSave.FieldByName("UsedBooleanFields").SetAsString(FUsedBooleanFields.CommaText());
  cdSave.FieldByName("UsedDateFields").SetAsString(FUsedDateFields.CommaText());
  SetTextCut(cdSave.FieldByName("Title"), Title);
  SetTextCut(cdSave.FieldByName("CurrentRentBand"), CurrentRentBandGroup);
  SetTextCut(cdSave.FieldByName("CurrentExpiryBand"), CurrentExpiryBandGroup);
  SetTextCut(cdSave.FieldByName("Group3Caption"), FGroup3Caption);
  SetTextCut(cdSave.FieldByName("Group2Caption"), FGroup2Caption);
  SetTextCut(cdSave.FieldByName("Group1Caption"), FGroup1Caption);
  // Stored as the number of the enum value. The loader reads 0 as the landlord view and 1 as the
  // tenant view, so the order of the enum is part of the stored format.
  cdSave.FieldByName("LandlordOrTenantView").SetAsInteger(static_cast<int>(FLandlordOrTenantView));
  SetTextCut(cdSave.FieldByName("ClientIDCaption"), FClientIDCaption);
  SetTextCut(cdSave.FieldByName("UnitRefCaption"), FUnitRefCaption);
  cdSave.FieldByName("SingleProperty").SetAsBoolean(SingleProperty);
  // The row is posted before XMLData is read below, so that the packet holds the finished row and
  // not a pending edit.
  cdSave.Post();

  // A caller may already have begun an edit or an insert on the target. That state is kept, and
  // the Post below then also stores whatever else the caller has set in the record.
  if (target.State() != TDataSetState::dsEdit && target.State() != TDataSetState::dsInsert) target.Edit();
  target.FieldByName("cdPropertyData").SetAsString(cdSave.XMLData());
  target.Post();
}

// SafeLoad is only raised here. LoadDataFromCDS clears it at the start, so after a load it tells
// whether LoadPacketKeepingFields returned true for at least one part.
void TdmdPropertyDataset::LoadPacketPart(TClientDataSet& target, TDataSet& holder, const char* blobName) {
  if (LoadPacketKeepingFields(target, TDataPacket::FromXML(holder.FieldByName(blobName).AsString())))
    SafeLoad = true;
}

void TdmdPropertyDataset::LoadDataFromCDS(TDataSet& source) {
  // Everything that could refuse the packet is read first: a packet that is
  // not one changes nothing.
  const std::string text = source.FieldByName("cdPropertyData").AsString();
  TClientDataSet incoming;
  TDataPacket packet;
  std::map<std::string, TDataPacket> parts;
  // An empty field is not an error. The checks are skipped, and the method stops further down once
  // the old datasets are closed.
  if (!text.empty()) {
    try {
      packet = TDataPacket::FromXML(text);
    } catch (const std::exception& e) {
      throw EDatabaseError(std::string("Sorry, the property data could not be read: ") + e.what());
    }
    // Well-formed XML is not enough: the packet must have the schedule field and at least one row,
    // because everything below reads the first row of cdSave.
    if (!packet.Table()->Fields.Contains(kScheduleBlob) || packet.Table()->Rows.empty())
      throw EDatabaseError("Sorry, the property data is not a property dataset packet.");
    incoming.SetData(packet);
    try {
      // Reads all seven parts from a scratch dataset, so one damaged part stops the load while the
      // module still holds its old data. Below, the map serves to tell which parts exist;
      // LoadPacketPart reads the text again from cdSave.
      parts = ReadBlobs(incoming, {"cdScheduleData", "cdSettingsData", "cdGridViews", "cdCustomNames",
                                   "cdBandDatasets", "cdSummaryStats", "cdCostsData"});
    } catch (const std::exception& e) {
      throw EDatabaseError(std::string("Sorry, the property data could not be read. ") + e.what());
    }
  }

  SafeLoad = false;
  // While this flag is set, cdScheduleAfterPost does not start BuildAdditionalData from single
  // posts. The figures are built once, at the end of the load.
  FlagScope loading(LoadingData, true);
  ControlsSuspended views(cdSchedule);
  for (TClientDataSet* ds :
       {&cdSave, &cdSchedule, &cdSettings, &cdViews, &cdCustomFieldNames, &cdScheduleSummary}) {
    ds->Close();
    ds->FieldDefs().Clear();
  }
  // With no packet the datasets listed above stay closed and no events or derived figures are
  // built.
  if (text.empty()) return;

  if (LoadPacketKeepingFields(cdSave, packet)) SafeLoad = true;
  cdSave.First();
  auto has = [&](const char* name) { return parts.count(name) != 0; };

  // The group names are read first because the two calls after the band import select the bands by
  // them. The import has to be finished before that selection, or it would look among the previous
  // bands.
  CurrentRentBandGroup = cdSave.FieldByName("CurrentRentBand").AsString();
  CurrentExpiryBandGroup = cdSave.FieldByName("CurrentExpiryBand").AsString();
  if (has("cdBandDatasets")) {
    LoadPacketPart(cdLoadSaveBands, cdSave, "cdBandDatasets");
    LoadBandsFromLoadSaveCDS();
    ImportBandsAfterLoad();
  }
  GetRentBandsForGroup(CurrentRentBandGroup);
  GetExpiryBandsForGroup(CurrentExpiryBandGroup);

  if (has("cdScheduleData")) {
    // Text that is not a packet was already refused by ReadBlobs. What fails here is the loading
    // into cdSchedule, after the old datasets were closed, so it gets a message of its own.
    try {
      LoadPacketPart(cdSchedule, cdSave, "cdScheduleData");
    } catch (const std::exception& e) {
      throw EDatabaseError(std::string("Safe Load fail: ") + e.what());
    }
  }
  if (has("cdCostsData")) LoadPacketPart(cdCosts, cdSave, "cdCostsData");
  // Settings, like the summary below, are created empty when the packet has none, so they are open
  // either way. The grid views are only opened when the packet brings them.
  if (has("cdSettingsData"))
    LoadPacketPart(cdSettings, cdSave, "cdSettingsData");
  else
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdSettings);
  if (has("cdSummaryStats"))
    LoadPacketPart(cdScheduleSummary, cdSave, "cdSummaryStats");
  else
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdScheduleSummary);
  if (has("cdGridViews")) LoadPacketPart(cdViews, cdSave, "cdGridViews");

  auto text_of = [&](const char* name) { return cdSave.FieldByName(name).AsString(); };
  // Stored custom names take precedence. Without them, each caption that is not empty is turned
  // into a custom name: a Group1Caption of "Region" names the field Group1 "Region", and
  // UnitRefCaption names UnitExternalReference.
  if (has("cdCustomNames")) {
    LoadPacketPart(cdCustomFieldNames, cdSave, "cdCustomNames");
    SetScheduleFieldNames();
  } else {
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdCustomFieldNames);
    const std::pair<const char*, const char*> kCaptions[] = {{"Group1Caption", "Group1"},
                                                             {"Group2Caption", "Group2"},
                                                             {"Group3Caption", "Group3"},
                                                             {"ClientIDCaption", "ClientID"},
                                                             {"UnitRefCaption", "UnitExternalReference"}};
    for (const auto& [caption, field] : kCaptions)
      if (!text_of(caption).empty()) AddCustomFieldName(field, text_of(caption), "");
  }

  // The lists are replaced before BuildAdditionalData runs, because that method adds
  // RentPercentageOfPortfolio to the float list and the entry would be lost the other way round.
  auto listFrom = [&](TStringList& list, const char* name) { list.SetCommaText(text_of(name)); };
  listFrom(FUsedStringFields, "UsedStringFields");
  listFrom(FUsedFloatFields, "UsedFloatFields");
  listFrom(FUsedBooleanFields, "UsedBooleanFields");
  listFrom(FUsedDateFields, "UsedDateFields");
  Title = text_of("Title");
  SetGroup1Caption(text_of("Group1Caption"));
  SetGroup2Caption(text_of("Group2Caption"));
  SetGroup3Caption(text_of("Group3Caption"));
  SetClientIDCaption(text_of("ClientIDCaption"));
  SetUnitRefCaption(text_of("UnitRefCaption"));
  SingleProperty = cdSave.FieldByName("SingleProperty").AsBoolean();
  const TField& view = cdSave.FieldByName("LandlordOrTenantView");
  // A packet without a stored view leaves the current one in place. A number other than 0 or 1,
  // such as 2, becomes ltvNotSet.
  if (!view.IsNull()) {
    const int v = view.AsInteger();
    SetLandlordOrTenantView(v == 0 ? ltvLandlord : v == 1 ? ltvTenant : ltvNotSet);
  }

  BuildEventsFromCDSchedule();
  BuildAdditionalData();
  SetPropertyLevelIDs();
  // Cleared last, so that a dataset just loaded counts as unchanged whatever the steps above did
  // to the flag.
  FDataHasChangedAfterLoading = false;
}

// ---- the schedule file ----------------------------------------------------------------------------

void TdmdPropertyDataset::SaveScheduleToXMLFile(const std::string& fileName) {
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdSaveOLD);
  cdSaveOLD.Append();
  // The order matters: characters are escaped first, then the bytes are inverted. Loading inverts
  // the bytes back and leaves the references to the XML reader.
  cdSaveOLD.FieldByName("cdScheduleData")
      .SetAsString(InvertStringBytes(EscapeOutside1252(cdSchedule.XMLData())));
  cdSaveOLD.FieldByName("UsedStringFields").SetAsString(FUsedStringFields.CommaText());
  cdSaveOLD.FieldByName("UsedFloatFields").SetAsString(FUsedFloatFields.CommaText());
  cdSaveOLD.FieldByName("UsedBooleanFields").SetAsString(FUsedBooleanFields.CommaText());
  cdSaveOLD.FieldByName("UsedDateFields").SetAsString(FUsedDateFields.CommaText());
  SetTextCut(cdSaveOLD.FieldByName("Title"), Title);
  cdSaveOLD.Post();
  WriteTextFile(fileName, cdSaveOLD.XMLData(), TTextEncoding::Utf8);
}

void TdmdPropertyDataset::LoadScheduleFromXMLFile(const std::string& fileName) {
  // Read and checked whole before the module is touched.
  TClientDataSet file;
  TDataPacket schedule;
  try {
    TDataPacket stored;
    {
      TClientDataSet raw;
      raw.LoadFromFile(fileName);
      // Folds the change log into the rows, so that the packet taken next holds the current data
      // without pending changes.
      raw.MergeChangeLog();
      stored = raw.Data();
    }
    if (!stored.Table()->Fields.Contains(kScheduleBlob) || stored.Table()->Rows.empty())
      throw EDatabaseError("it holds no schedule");
    // The scratch dataset gets the known layout first and the stored rows are matched to it by
    // name, so the lookups below find their fields even when the file has fewer.
    AddFieldsFromLayouts(file, kSaveOldFields);
    file.LoadDataByFieldName(stored);
    file.First();
    const std::string scrambled = file.FieldByName(kScheduleBlob).AsString();
    if (scrambled.empty()) throw EDatabaseError("it holds no schedule");
    // The same function scrambles on saving and restores here, so it has to remain its own inverse
    // for files to be readable.
    schedule = TDataPacket::FromXML(InvertStringBytes(scrambled));
  } catch (const std::exception& e) {
    throw EDatabaseError("Sorry, \"" + ExtractFileName(fileName) +
                         "\" is not a schedule file that can be read (" + e.what() + ").");
  }

  // Settings belong to the schedule being replaced. They are closed here and created empty below,
  // since the file brings none.
  if (cdSettings.Active()) cdSettings.Close();
  ControlsSuspended views(cdSchedule);
  cdSchedule.Close();
  cdSchedule.FieldDefs().Clear();
  cdSaveOLD.Close();
  cdSaveOLD.FieldDefs().Clear();
  // From here on the checked copy is used, and the file is not read a second time.
  cdSaveOLD.SetData(file.Data());
  cdSaveOLD.First();
  cdSchedule.LoadDataByFieldName(schedule);
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdSettings);
  FUsedStringFields.SetCommaText(cdSaveOLD.FieldByName("UsedStringFields").AsString());
  FUsedFloatFields.SetCommaText(cdSaveOLD.FieldByName("UsedFloatFields").AsString());
  FUsedBooleanFields.SetCommaText(cdSaveOLD.FieldByName("UsedBooleanFields").AsString());
  FUsedDateFields.SetCommaText(cdSaveOLD.FieldByName("UsedDateFields").AsString());
  Title = cdSaveOLD.FieldByName("Title").AsString();
  BuildEventsFromCDSchedule();
  cdSchedule.First();
}

// ---- the transfer record ----------------------------------------------------------------------------

void TdmdPropertyDataset::GetPropertyDatasetData(TPDDataTransferRecord& rec) {
  if (cdSchedule.Active()) rec.cdScheduleData = TVariant(cdSchedule.XMLData());
  TStringList all;
  for (const TStringList* list :
       {&FUsedFloatFields, &FUsedStringFields, &FUsedBooleanFields, &FUsedDateFields})
    all.AddStrings(*list);
  rec.UsedFields = all.CommaText();
}

void TdmdPropertyDataset::SetPropertyDatasetData(const TPDDataTransferRecord& rec) {
  // Read before anything is closed, so a record without a valid packet throws while the current
  // schedule is still open.
  const TDataPacket schedule = TDataPacket::FromXML(rec.cdScheduleData.AsString());
  FlagScope loading(LoadingData, true);
  ControlsSuspended scheduleViews(cdSchedule);
  ControlsSuspended eventViews(cdEvents);
  cdSchedule.Close();
  cdEvents.Close();
  cdPropertyLevelData.Close();
  LoadPacketKeepingFields(cdSchedule, schedule);
  BuildEventsFromCDSchedule();
  // An empty list keeps the used fields as they are; it does not clear them.
  if (!rec.UsedFields.empty()) {
    TStringList names;
    names.SetCommaText(rec.UsedFields);
    SetUsedFieldLists(names);
  }
  // Both lists are needed, because field names and captions are passed on as a pair. If either is
  // empty, the current custom names stay.
  if (!rec.ExcelFields.empty() && !rec.ExcelFieldsCustomNames.empty()) {
    TStringList fields, captions;
    fields.SetCommaText(rec.ExcelFields);
    captions.SetCommaText(rec.ExcelFieldsCustomNames);
    BuildCustomFieldNames(captions, fields, true);
    SetScheduleFieldNames();
  }
  // Runs after the used-field lists are replaced, since it adds a name of its own to the float
  // list.
  BuildAdditionalData();
}
