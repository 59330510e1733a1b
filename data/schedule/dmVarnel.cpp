/*
 * Reads and writes Varnel files through cdSave, a dataset whose row wraps the property dataset's
 * packet. Loading picks the reader by extension, and for the wrapped kind checks the packet, then
 * the password, and only then hands the row to the property dataset. Saving rebuilds cdSave and
 * has the property dataset fill its row before the XML is written.
 */
#include "data/schedule/dmVarnel.h"

#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleFieldTable.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

using enum TFieldLayoutKind;

namespace {

constexpr const char* kPasswordPrompt = "Please enter the password for this file";

// The file's packet, read once more after 1500 ms when the first read fails.
TDataPacket ReadPacketFile(const std::string& fileName) {
  auto read = [&] {
    TClientDataSet raw;
    raw.LoadFromFile(fileName);
    return raw.Data();
  };
  try {
    return read();
  } catch (const std::exception&) {
    Sleep(1500);
  }
  // A second failure is left to the caller; LoadData turns it into a message naming the file.
  return read();
}

}  // namespace

std::function<std::string(const std::string&)> TdmdVarnel::OnAskPassword;

TdmdVarnel::TdmdVarnel() : propertyDataset_(std::make_unique<TdmdPropertyDataset>()) {
  cdSave.Name = "cdSave";
  AddFieldsFromLayouts(cdSave, {{"cdPropertyData", fsBlob, 0, "", nullptr, "", 0},
                                {"cdJobData", fsBlob, 0, "", nullptr, "", 0},
                                {"ExpiryDate", fsDate, 0, "", nullptr, "", 0},
                                {"Password", fsString, 30, "", nullptr, "", 0}});
}

void TdmdVarnel::RecreateSave() {
  cdSave.Close();
  // Drops definitions left by an earlier packet, so that CreateDataSet builds the structure from
  // the fields added in the constructor.
  cdSave.FieldDefs().Clear();
  cdSave.CreateDataSet();
}

void TdmdVarnel::SetProductName(const std::string& name) {
  productName_ = name;
  propertyDataset_->ProductName = name;
}

void TdmdVarnel::SaveData(const std::string& fileName) {
  RecreateSave();
  cdSave.Append();
  propertyDataset_->SaveDataToCDS(cdSave);
  WriteTextFile(fileName, cdSave.XMLData(), TTextEncoding::Utf8);
}

TVarnelFileLoadedRecord TdmdVarnel::LoadData(const std::string& fileName) {
  TVarnelFileLoadedRecord result;
  safeLoad_ = false;
  password_.clear();
  const std::string ext = ExtractFileExt(fileName);
  if (SameText(ext, ".vpf")) {
    propertyDataset_->LoadScheduleFromXMLFile(fileName);
  } else if (SameText(ext, ".orupf")) {
    TDataPacket packet;
    try {
      packet = ReadPacketFile(fileName);
    } catch (const std::exception& e) {
      throw EDatabaseError("Sorry, \"" + ExtractFileName(fileName) + "\" is not an ORU Varnel file (" +
                           e.what() + ").");
    }
    const TPacketTable& t = *packet.Table();
    // Checked before cdSave is rebuilt, so a refused packet leaves its contents alone.
    if (!t.Fields.Contains("cdPropertyData") || t.Rows.empty())
      throw EDatabaseError("Sorry, \"" + ExtractFileName(fileName) +
                           "\" is not an ORU Varnel file (it holds no property data).");
    RecreateSave();
    safeLoad_ = LoadPacketKeepingFields(cdSave, packet);
    cdSave.First();
    const std::string stored = cdSave.FieldByName("Password").AsString();
    if (!stored.empty()) {
      const std::string typed = OnAskPassword ? OnAskPassword(kPasswordPrompt)
                                              : UserInteraction().AskForText("", kPasswordPrompt, "");
      // Case is ignored, so "abc" matches a stored "ABC". A mismatch returns before
      // LoadDataFromCDS, which keeps the property dataset's earlier data; cdSave already holds the
      // new file's.
      if (UpperCase(typed) != UpperCase(stored)) {
        result.IncorrectPassword = true;
        return result;
      }
      password_ = stored;
    }
    propertyDataset_->LoadDataFromCDS(cdSave);
    result.PropertyGridViewsToImport = propertyDataset_->cdViews.Active();
  } else {
    return result;
  }
  result.Successful = true;
  // Filling the dataset is not a user's change, so the flag is cleared last.
  propertyDataset_->SetDataHasChangedAfterLoading(false);
  return result;
}

// The file goes into a second module, so this one's cdSave, password and file name stay untouched.
// Its name reaches the merge without folder or extension: "Leeds.orupf" arrives as "Leeds".
void TdmdVarnel::MergeData(const std::string& fileName) {
  TdmdVarnel other;
  other.LoadData(fileName);
  propertyDataset_->MergeData(other.PropertyDataset(), ChangeFileExt(ExtractFileName(fileName), ""));
}

void TdmdVarnel::ResetAll() {
  propertyDataset_->ClearSchedule();
  password_.clear();
  CurrentFileName.clear();
  propertyDataset_->SetDataHasChangedAfterLoading(false);
}

void TdmdVarnel::SetGridViews(const TGridViewTransferRec& rec) {
  if (!rec.PropertyViews || !rec.ChosenPropertyViews) return;
  propertyDataset_->SetGridViews(*rec.PropertyViews, *rec.ChosenPropertyViews);
}
