/*
 * Holds the running program's central state: the open valuation, the displayed object and settings
 * group, the valuation mode, the lookup lists, the recent files and the ini settings. Opening,
 * creating, importing or merging a valuation builds a new manager and swaps it in through
 * ReplaceManager, directly or by way of SetPortfolioManager, with NotifyNewFileLoaded messages
 * sent before and after. The displayed object and group are plain pointers into the manager's
 * tree, so they are cleared whenever the manager changes hands. Saving, backups and mail share
 * SaveAsORUKestroFile or the Tolvar export, and changes to valuation groups mostly run through
 * ChangeValuationGroups. Create must finish before other members are used, and the destructor
 * writes the lists back and tidies the Temp and backup folders.
 */
#include "app/dmKestro.h"

#include <netdb.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "common/ORULib.h"
#include "model/costs/ORUAdvancedCost.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/holdings/ORUDataObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/holdings/ORUValuationGroups.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace fs = std::filesystem;

namespace {

// Set by the default constructor only and cleared by the destructor of the module it points at. A
// module made with TSecondModule leaves it alone.
TKestroDM* gKestroDM = nullptr;

constexpr int kMaxRecentFiles = 10;
constexpr int kBackupDays = 28;
// Applies to each address that a host name yields, so a host with two silent addresses can take
// about 6000 ms. The name lookup itself comes on top of that.
constexpr int kConnectTimeoutMs = 3000;
// Above this many tenancies HasFileBeenModified answers true without comparing anything.
constexpr int kCompareTenancyLimit = 100;

// The path is returned even when the folder could not be made. The error is dropped here, so a
// caller meets the failure only when it uses a file in the folder.
std::string EnsureFolder(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) fs::create_directories(path, ec);
  return path;
}

// Callers append file names directly to folder strings, so a folder has to end in exactly one
// added slash: "a" becomes "a/" and "a/" stays as it is.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool LowerEqual(const std::string& a, const std::string& b) { return AnsiSameText(a, b); }

// Both lookup lists of names share one layout: an index and a name.
void MakeNamedList(TClientDataSet& ds, const char* indexField, const char* indexLabel, const char* nameField,
                   const char* nameLabel) {
  // The fields are defined before CreateDataSet, which leaves an open, empty data set.
  // LoadLookupLists can then fill it from a file or row by row from the defaults.
  ds.FieldDefs().Add(indexField, TFieldType::ftInteger);
  ds.FieldDefs().Add(nameField, TFieldType::ftString, 50);
  ds.CreateDataSet();
  ds.FieldByName(indexField).SetDisplayLabel(indexLabel);
  // A null label leaves the field with the label it has by itself, as for the region names.
  if (nameLabel) ds.FieldByName(nameField).SetDisplayLabel(nameLabel);
}

void AddNamed(TClientDataSet& ds, const char* indexField, const char* nameField, const std::string& name) {
  // Indexes follow the order of adding and start at 1, because the count is read before the new
  // row exists: the first default use, Retail, gets 1 and Offices gets 2.
  const int index = ds.RecordCount() + 1;
  ds.Append();
  ds.FieldByName(indexField).SetAsInteger(index);
  ds.FieldByName(nameField).SetAsString(name);
  ds.Post();
}

// An unreadable list is kept under another name and made again from the
// defaults, and the user is told; it is never overwritten.
bool LoadList(TClientDataSet& ds, const std::string& file) {
  std::error_code ec;
  // False is returned for an absent file as well as an unreadable one, and in both cases the
  // caller fills in the defaults. Only the unreadable one brings a message.
  if (!fs::is_regular_file(file, ec)) return false;
  try {
    ds.LoadFromFile(file);
    return true;
  } catch (const std::exception&) {
  }
  std::string kept = file + ".unreadable";
  // Looks for a name not yet taken: ".unreadable", then ".unreadable1", ".unreadable2" and so on.
  // A rename would otherwise replace a list kept on an earlier occasion.
  for (int n = 1; fs::exists(kept, ec); ++n) kept = file + ".unreadable" + std::to_string(n);
  // ec now holds the outcome of the rename alone, and the message below chooses its last sentence
  // by it.
  fs::rename(file, kept, ec);
  UserInteraction().MessageDlg("The settings list " + file +
                                   " could not be read, so the list has been made again from the defaults. " +
                                   (ec ? std::string("The file could not be kept under another name.")
                                       : "The file has been kept as " + kept + "."),
                               TMsgDlgType::mtWarning, mbOKOnly);
  return false;
}

// Walks the data set with its own cursor, which is left at the end. A caller that depends on the
// current row has to position it again.
void NamesOf(TClientDataSet& ds, const char* nameField, TStringList& AList) {
  AList.Clear();
  ds.First();
  while (!ds.Eof()) {
    AList.Add(ds.FieldByName(nameField).AsString());
    ds.Next();
  }
}

// Compares without regard to case and returns the index stored in the first matching row, not the
// row's position. No match gives -1, which cannot be mistaken for a default entry because those
// start at 1.
int IndexOfName(TClientDataSet& ds, const char* indexField, const char* nameField, const std::string& name) {
  ds.First();
  while (!ds.Eof()) {
    if (LowerEqual(ds.FieldByName(nameField).AsString(), name)) return ds.FieldByName(indexField).AsInteger();
    ds.Next();
  }
  return -1;
}

// Copies the old tree into the new one without following symbolic links
// and without overwriting what the new one holds already.
void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  // ec belongs to the walk and ends it on failure, while e2 below belongs to one entry. A file
  // that cannot be copied is therefore passed over and the rest of the tree is still copied.
  for (fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), from, ec);
    if (ec) break;
    std::error_code e2;
    // Links must be sorted out first, since the directory and regular file tests look at what a
    // link points to and would accept it.
    if (it->is_symlink(e2)) continue;
    if (it->is_directory(e2))
      fs::create_directories(to / rel, e2);
    else if (it->is_regular_file(e2))
      fs::copy_file(it->path(), to / rel, fs::copy_options::skip_existing, e2);
  }
}

// The two flags ask for every occurrence to be replaced and for case to be ignored.
std::string ReplaceTextNoCase(const std::string& text, const std::string& from, const std::string& to) {
  return StringReplace(text, from, to, true, true);
}

// Tries the addresses of the host one after the other until one accepts a connection. Nothing is
// sent over it; the socket is closed at once and only the outcome is kept.
bool TcpReachable(const std::string& host, const std::string& port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // AF_UNSPEC asks for IPv4 and IPv6 addresses alike. The lookup blocks for as long as the
  // resolver takes, because timeoutMs reaches only the poll below.
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    // A non-blocking socket makes connect return at once, so that the waiting can be limited by
    // poll. With a blocking socket the system's own, far longer, timeout would rule.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      // A connection in progress reports its end by becoming writable. A poll result of 0 means
      // that the time ran out, and the address counts as not reached.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, timeoutMs) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        // Writable does not yet mean connected: a refused connection wakes the poll too. SO_ERROR
        // tells them apart, being 0 only when the connection was made.
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

}  // namespace

// Null until the main module has begun its construction, and null again once that module is
// destroyed.
TKestroDM* KestroDM() { return gKestroDM; }

TKestroDM::TKestroDM() {
  if (gKestroDM) throw std::logic_error("The main data module exists already");
  // The pointer is set before Create runs, so code reached from there can already find the module
  // through KestroDM().
  gKestroDM = this;
  try {
    Create();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the pointer has to be
    // taken back here. Otherwise it would point at a dead object and a further attempt would be
    // refused.
    gKestroDM = nullptr;
    throw;
  }
}

// Goes through the same set-up as the main module but is not registered. The flag makes the
// destructor leave the lists on disk, the Temp folder and the old backups to the main module.
TKestroDM::TKestroDM(TSecondModule) : fSecondModule(true) { Create(); }

void TKestroDM::Create() {
  // Migration: older settings are taken over on the first start.
  {
    std::error_code ec;
    // The absence of a Settings folder is the sign of a first start. The migration has to come
    // before the lists and recent files are loaded below, so that they are read from the files it
    // brought over.
    if (!fs::exists(TORUFolders::HomeDirectory() + "Settings", ec)) MoveFilesFromOldDirectoryToNew();
  }
  SettingsDirectory();
  LoadLookupLists();
  // Leaves the module with a manager from the start, which members such as HasFileBeenModified
  // rely on when they use fPortfolioManager without a test.
  CreateNewFile(true);
  LoadRecentFiles();
  fSaveBackups = ReadIniBool("Backups", "DoBackups", true);
  UserEmail = ReadIni("User", "Email", "");
  UserName = ReadIni("User", "Name", "");
  LastPurchasePrice = 0;
  SetCurrentValuationMode(vtTrad);
}

TKestroDM::~TKestroDM() {
  // Only the regions, the uses and the recent files are written here. The covenants were saved
  // when their defaults were made, and the ini settings are written as each one is changed.
  if (!fSecondModule) {
    try {
      SaveRecentFiles();
      if (FRegionList.Active()) FRegionList.SaveToFile(SettingsDirectory() + "Region_List.xml");
      if (FUseList.Active()) FUseList.SaveToFile(SettingsDirectory() + "Primary_Use_List.xml");
    } catch (const std::exception&) {
      // a settings folder that cannot be written loses the lists, not the shut-down
    }
    EmptyTempFolder();
    DeleteOldBackups();
  }
  // The displayed object lies in the tree that the manager owns, so the pointer goes first and
  // cannot be seen dangling while the tree is taken down.
  fCurrentlyDisplayedObject = nullptr;
  fPortfolioManager.reset();
  if (gKestroDM == this) gKestroDM = nullptr;
}

// ---- folders

std::string TKestroDM::HomeDirectory() const { return TORUFolders::HomeDirectory(); }
std::string TKestroDM::SettingsDirectory() const { return TORUFolders::SettingsDirectory(); }
std::string TKestroDM::TempDirectory() const { return TORUFolders::TempDirectory(); }
std::string TKestroDM::TemplatesDirectory() const {
  return EnsureFolder(HomeDirectory() + "ExcelTemplates/");
}
std::string TKestroDM::MacroDirectory() const { return EnsureFolder(HomeDirectory() + "Macros/"); }
std::string TKestroDM::ScriptsDirectory() const { return EnsureFolder(HomeDirectory() + "Scripts/"); }
std::string TKestroDM::DataDirectory() const {
  // Falls back to the home directory while no folder has been chosen. Unlike the folders made by
  // EnsureFolder, this one is not created here.
  return WithSlash(ReadIni("Files", "UserFiles", HomeDirectory()));
}
void TKestroDM::SetDataDirectory(const std::string& NewPath) {
  WriteIni("Files", "UserFiles", WithSlash(NewPath));
}
std::string TKestroDM::BackupDirectory() const { return EnsureFolder(DataDirectory() + "Backups/"); }
std::string TKestroDM::IniFileName() const { return HomeDirectory() + "orukestro.ini"; }
std::string TKestroDM::IniFileName2() const { return HomeDirectory() + "orukestro2.ini"; }

std::string TKestroDM::ReadIni(const std::string& ASection, const std::string& AKey,
                               const std::string& ADefault) const {
  // The ini file is opened afresh for each read, so a value written through WriteIni is seen by
  // the next read without any cached copy to keep in step.
  TMemIniFile ini(IniFileName());
  return ini.ReadString(ASection, AKey, ADefault);
}

bool TKestroDM::ReadIniBool(const std::string& ASection, const std::string& AKey, bool ADefault) const {
  TMemIniFile ini(IniFileName());
  return ini.ReadBool(ASection, AKey, ADefault);
}

void TKestroDM::WriteIni(const std::string& ASection, const std::string& AKey,
                         const std::string& AValue) const {
  TMemIniFile ini(IniFileName());
  ini.WriteString(ASection, AKey, AValue);
  // WriteString changes only the copy in memory; UpdateFile is the step that puts it on disk.
  ini.UpdateFile();
}

// ---- settings

std::string TKestroDM::GetLogoForReport() const { return ReadIni("Reports", "CompanyLogo", ""); }
void TKestroDM::SetLogoForReport(const std::string& LogoPath) {
  WriteIni("Reports", "CompanyLogo", LogoPath);
}

void TKestroDM::SetSaveBackups(bool Value) {
  fSaveBackups = Value;
  // Written as "1" or "0", the form that ReadIniBool takes back in Create on the next start.
  WriteIni("Backups", "DoBackups", Value ? "1" : "0");
}

void TKestroDM::SetDBEnabled(bool Value) {
  fDBEnabled = Value;
  ActionList1.ApplyDBEnabled(Value);
  WriteIni("DB", "Enabled", Value ? "1" : "0");
}

bool TKestroDM::IsVantelUser() const {
  const std::string domain = ReadIni("User", "VantelDomain", "");
  // The test for an empty domain is needed because searching for an empty string succeeds at
  // position 0, which would make every user match. The domain may stand anywhere in the address,
  // and case counts.
  return !domain.empty() && UserEmail.find(domain) != std::string::npos;
}

void TKestroDM::GetValuationGroupNamesListForVantel(TStringList& AList) const {
  static const char* const kDefaults[] = {
      "OFF-A",   "OFF-B",   "OFF-C",   "MED-A",   "MED-B",    "MED-C",    "RETL-P", "RETL-S",
      "RETL-R",  "EDUC-AB", "EDUC-BC", "GGE",     "AST",      "REG",      "PUB",    "HOT",
      "MED-L",   "SUB",     "TEL",     "FGR",     "SGR",      "RGR",      "GGR",    "RPI",
      "REV-HSE", "REV-FLT", "REV-OFF", "REV-MED", "REV-RETL", "REV-EDUC", "REV-GGE"};
  // Both the ini file and the list are ordinary text files. The path of the list can be set in the
  // ini file, with a file in the settings folder as the fallback.
  TMemIniFile vantel(SettingsDirectory() + "vantel.ini");
  const std::string file =
      vantel.ReadString("Vantel", "ValuationGroupsFile", SettingsDirectory() + "VantelValGroups.txt");
  std::error_code ec;
  // The built-in codes are written out only when the file does not exist. The answer is then read
  // from the file in either case, so codes edited there take the place of the built-in ones.
  if (!fs::exists(file, ec)) {
    TStringList defaults;
    for (const char* code : kDefaults) defaults.Add(code);
    defaults.SaveToFile(file);
  }
  AList.LoadFromFile(file);
}

// ---- lookup lists

void TKestroDM::LoadLookupLists() {
  const std::string settings = SettingsDirectory();
  std::error_code ec;
  // The settings path ends in a slash, and parent_path then strips just that slash: "/x/Settings/"
  // gives "/x/Settings". Without it the test below would look at a path that cannot name a plain
  // file.
  const fs::path folder = fs::path(settings).parent_path();
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
    UserInteraction().MessageDlg("The settings folder " + folder.string() +
                                     " is a file, so no setting can be saved. Move or rename that file, "
                                     "then start ORU Kestro again.",
                                 TMsgDlgType::mtWarning, mbOKOnly);
  MakeNamedList(FUseList, "UseIndex", "Index", "PrimaryUse", "Use");
  // The layout must exist before this call, because on false the loop adds rows to the empty data
  // set made above.
  if (!LoadList(FUseList, settings + "Primary_Use_List.xml")) {
    for (const char* use : {"Retail", "Offices", "Industrial", "Leisure", "Other"})
      AddNamed(FUseList, "UseIndex", "PrimaryUse", use);
  }
  MakeNamedList(FRegionList, "RegionIndex", "Index", "Region", nullptr);
  if (!LoadList(FRegionList, settings + "Region_List.xml")) {
    for (const char* region : {"South East", "South West", "London", "Midlands", "North East", "North West",
                               "East Anglia", "Scotland", "Northern Ireland", "Wales"})
      AddNamed(FRegionList, "RegionIndex", "Region", region);
  }
  FCovenants.FieldDefs().Add("Weight", TFieldType::ftInteger);
  FCovenants.FieldDefs().Add("Description", TFieldType::ftString, 50);
  FCovenants.CreateDataSet();
  if (!LoadList(FCovenants, settings + "Covenant_List.xml")) {
    // The weights rise in the order of the list: Not Set 0, Vacant 1, Tertiary 2, Secondary 3,
    // Prime 4. A covenant put in the middle would move the weights of those after it.
    int weight = 0;
    for (const char* covenant : {"Not Set", "Vacant", "Tertiary", "Secondary", "Prime"}) {
      FCovenants.Append();
      FCovenants.FieldByName("Weight").SetAsInteger(weight++);
      FCovenants.FieldByName("Description").SetAsString(covenant);
      FCovenants.Post();
    }
    // Saved straight away, since the destructor writes only the other two lists. This happens just
    // when the defaults were used.
    try {
      FCovenants.SaveToFile(settings + "Covenant_List.xml");
    } catch (const std::exception&) {
      // kept in memory; made again on the next start
    }
  }
}

void TKestroDM::GetUsesAsStringList(TStringList& AList) { NamesOf(FUseList, "PrimaryUse", AList); }
void TKestroDM::GetRegionsAsStringList(TStringList& AList) { NamesOf(FRegionList, "Region", AList); }
void TKestroDM::GetUsesAsDataSet(TClientDataSet& ADataSet) const { ADataSet.SetData(FUseList.Data()); }
void TKestroDM::GetRegionsAsDataSet(TClientDataSet& ADataSet) const { ADataSet.SetData(FRegionList.Data()); }
// Gives -1 for a use that is not in the list, and moves the cursor of FUseList while searching.
int TKestroDM::GetUseIndexForUse(const std::string& AUse) {
  return IndexOfName(FUseList, "UseIndex", "PrimaryUse", AUse);
}
int TKestroDM::GetRegionIndexForRegion(const std::string& ARegion) {
  return IndexOfName(FRegionList, "RegionIndex", "Region", ARegion);
}

// ---- recent files

void TKestroDM::AddEntryToRecentFiles(const std::string& AFileName) {
  // The newest file stands first and a path is held once, compared without regard to case. With a,
  // b, c in the list, adding B removes b and gives B, a, c, so the latest spelling is the one
  // kept.
  auto it = std::find_if(fRecentfiles.begin(), fRecentfiles.end(),
                         [&](const std::string& s) { return LowerEqual(s, AFileName); });
  if (it != fRecentfiles.end()) fRecentfiles.erase(it);
  fRecentfiles.insert(fRecentfiles.begin(), AFileName);
  // Removing the duplicate first means that reopening a listed file drops nothing. Only a new path
  // added to a full list of ten pushes out the oldest.
  if (static_cast<int>(fRecentfiles.size()) > kMaxRecentFiles) fRecentfiles.resize(kMaxRecentFiles);
}

// Gives bare file names in the order of fRecentfiles, so a position in this list can be passed to
// GetFullPathForRecentFile. That holds until the next file is added or removed, as both shift the
// positions.
void TKestroDM::GetRecentFileList(std::vector<std::string>& AList) const {
  AList.clear();
  for (const std::string& path : fRecentfiles) AList.push_back(ExtractFileName(path));
}

std::string TKestroDM::GetFullPathForRecentFile(int Index) const {
  // An index out of range gives an empty string, which LoadFileFromRecentFileList takes to mean
  // that there is nothing to open.
  if (Index < 0 || Index >= static_cast<int>(fRecentfiles.size())) return "";
  return fRecentfiles[static_cast<size_t>(Index)];
}

void TKestroDM::RemoveEntryFromRecentFiles(int Index) {
  if (Index < 0 || Index >= static_cast<int>(fRecentfiles.size())) return;
  fRecentfiles.erase(fRecentfiles.begin() + Index);
}

void TKestroDM::LoadRecentFiles() {
  fRecentfiles.clear();
  const std::string file = SettingsDirectory() + "RecentFiles.txt";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  TStringList list;
  list.LoadFromFile(file);
  // The limit counts the entries taken and not the lines read, so blank lines do not use up
  // places. The order on disk is kept, newest first.
  for (int i = 0; i < list.Count() && static_cast<int>(fRecentfiles.size()) < kMaxRecentFiles; ++i)
    if (!list[i].empty()) fRecentfiles.push_back(list[i]);
}

void TKestroDM::SaveRecentFiles() const {
  TStringList list;
  for (const std::string& path : fRecentfiles) list.Add(path);
  list.SaveToFile(SettingsDirectory() + "RecentFiles.txt");
}

// ---- backups and the Temp folder

std::string TKestroDM::BackupFileNameFor(double ANow) {
  // In this format "mm" is the month and "nn" the minutes. With the year in front, names sort in
  // order of time, and the underscores keep colons out of the file name. The finest step is a
  // second, so two backups within the same second share a name.
  return FormatDateTime("yyyy mm dd hh_nn_ss", ANow) + ".okf";
}

std::string TKestroDM::BackupFileName() const { return BackupDirectory() + BackupFileNameFor(Now()); }

void TKestroDM::DeleteOldBackups() const {
  // The path is put together here instead of taken from BackupDirectory(), which would create the
  // folder just to find it empty.
  const fs::path folder = DataDirectory() + "Backups/";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  // 28 days make 672 hours. Age goes by the time of the last write and not by the name, and the
  // extension is not looked at, so another old file placed in this folder is removed as well.
  const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * kBackupDays);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
    const auto stamp = it->last_write_time(e2);
    // A failed time query returns the earliest possible time, which would look older than any
    // limit. Checking e2 first keeps a file whose age could not be read.
    if (!e2 && stamp < limit) fs::remove(it->path(), e2);
  }
}

// Removes the folder itself and not just its contents. The files written for mailing stand there,
// so they last at most until the main module is destroyed.
void TKestroDM::EmptyTempFolder() const {
  // remove_all removes a symbolic link itself, never what it points at.
  std::error_code ec;
  fs::remove_all(fs::path(TORUFolders::HomePath()) / "Temp", ec);
}

// Copies and does not move: the old tree stays where it was. Without a HOME variable or an old
// folder it does nothing, and Create carries on with an empty set-up.
void TKestroDM::MoveFilesFromOldDirectoryToNew() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return;
  const fs::path old = fs::path(home) / "ORU" / "ORU Kestro";
  std::error_code ec;
  if (!fs::is_directory(old, ec)) return;
  UserInteraction().FlashMessage("ORU Kestro is updating your file locations - one moment", 1);
  const std::string newHome = HomeDirectory();
  CopyTree(old, newHome);
  const std::string oldRecent = newHome + "RecentFiles.txt";
  // The copied list still holds paths into the old folder and lies beside the Settings folder. Its
  // paths are redirected, so that a file x.okf under the old folder is listed as x.okf under the
  // new home, and the result goes where LoadRecentFiles looks for it.
  if (fs::is_regular_file(oldRecent, ec)) {
    TStringList list;
    list.LoadFromFile(oldRecent);
    list.SetText(ReplaceTextNoCase(list.Text(), WithSlash(old.string()), newHome));
    list.SaveToFile(SettingsDirectory() + "RecentFiles.txt");
  }
}

// ---- reachability

bool TKestroDM::CheckForInternetConnection() {
  // Waits for the attempt to end, so the caller is held up meanwhile. An exception while reading
  // the settings counts as no connection, and the result is kept in fInternetConnection as well as
  // returned.
  try {
    fInternetConnection = TcpReachable(ReadIni("Internet", "TestHost", "www.google.com"),
                                       ReadIni("Internet", "TestPort", "80"), kConnectTimeoutMs);
  } catch (const std::exception&) {
    fInternetConnection = false;
  }
  return fInternetConnection;
}

// ---- current object and modes

void TKestroDM::SetCurrentlyDisplayedObjectForEditing(TORUCashFlowObject* AObject) {
  // The object is not owned. Null is accepted and means that nothing is displayed: the actions
  // then keep their state, but listeners are still told.
  fCurrentlyDisplayedObject = AObject;
  if (AObject) ActionList1.ApplyDisplayedObject(*AObject);
  NotifyCurrentlyDisplayedObjectChange.SendAfterChangeMessage();
}

void TKestroDM::SetCurrentlyDisplayedValuationSettingGroup(TORUTenancyValuationSettings* AGroup) {
  // Null is ignored here, unlike in the setter for the displayed object. The group is cleared only
  // where the manager or its groups change.
  if (!AGroup) return;
  fDisplayedSettings = AGroup;
  NotifyDisplayValSettingsChanged.SendAfterChangeMessage();
}

void TKestroDM::SetCurrentValuationMode(TValType AValue) {
  // The mode is stored before the message goes out, so a listener that asks for it gets the new
  // one. The actions are adjusted after the listeners have run.
  fCurrentValuationMode = AValue;
  nfyValuationModeChanged.SendAfterChangeMessage();
  ActionList1.ApplyValuationMode(AValue);
}

void TKestroDM::SetSavingMethod(TSavingMethod AValue) {
  FSavingMethod = AValue;
  ActionList1.ApplySavingMethod(AValue);
}

void TKestroDM::anDoValuationExecute() {
  {
    // A guard object ends the run in its destructor, so the flag and the prepared object are reset
    // even if a listener throws. Its block closes before the actions are updated, by which time
    // the run is over.
    struct TNotice {
      TKestroDM& dm;
      ~TNotice() {
        dm.fSendingNewCalculation = false;
        dm.fRunPrepared = nullptr;
      }
    } notice{*this};
    fRunPrepared = nullptr;
    fSendingNewCalculation = true;
    NotifyNewCalculation.SendAfterChangeMessage();
  }
  // The displayed holding's own valuation type decides which actions apply. The current mode
  // stands in when there is no such holding.
  const TORUHoldingObject* holding = CurrentHoldingObject();
  ActionList1.ApplyValuationDone(holding ? holding->ValuationType() : fCurrentValuationMode);
}

void TKestroDM::RunPrepared(const TORUCashFlowObject* AObject) {
  // Accepted only while the message of anDoValuationExecute is being sent, so it is meant for
  // listeners of that message. At other times the call changes nothing.
  if (!fSendingNewCalculation) return;
  fRunPrepared = AObject;
  // The revision is noted together with the object, so that a later change to the tree can be
  // recognised and the note no longer trusted.
  fRunPreparedTree = TORUObject::ChildrenRevision();
}

bool TKestroDM::PreparedByTheRunJustEnded(const TORUCashFlowObject* AObject) const {
  // The note counts only during the same message and while the tree revision is unchanged: noted
  // at 7 and asked at 8, the answer is false. This comes before the walk, so fRunPrepared is not
  // relied on after the tree has changed.
  if (!fSendingNewCalculation || !fRunPrepared || fRunPreparedTree != TORUObject::ChildrenRevision())
    return false;
  // Preparing an object covers everything below it, so the search climbs from AObject to the root.
  // A match at the object itself also counts.
  for (const TORUObject* o = AObject; o; o = o->Parent())
    if (o == fRunPrepared) return true;
  return false;
}

void TKestroDM::SetShowTradSlicesChart(bool AValue) {
  FShowTradSlicesChart = AValue;
  nfyValuationModeChanged.SendAfterChangeMessage();
}

void TKestroDM::SetTargetPropertyValue(double AValue) {
  fTargetPropertyValue = AValue;
  notifyPropertyValueTargetRequest.SendAfterChangeMessage();
}

void TKestroDM::SetSixNotifiersDisabled(bool AValue) {
  // The mode, target value, save and edited-elsewhere notifiers are not in this list and keep
  // sending while these six are disabled.
  for (TORUNotify* n :
       {&NotifyNewFileLoaded, &NotifyNewCalculation, &NotifyDisplayValSettingsChanged,
        &NotifyValSettingsChanged, &NotifyCurrentlyDisplayedObjectChange, &NotifyEstateDetailsChanged})
    n->SetDisabled(AValue);
}

// ---- the current valuation file

void TKestroDM::SetPortfolioManager(std::unique_ptr<TORUPortfolioManager> AManager) {
  // Null is ignored, so this cannot be used to empty the module; ReplaceManager(nullptr) does
  // that. The saving method is taken from the new manager before it is handed over, since AManager
  // is empty after the move.
  if (!AManager) return;
  if (TORUDefaultSettings* defaults = AManager->DefaultSettings()) SetSavingMethod(defaults->SavingMethod());
  ReplaceManager(std::move(AManager));
}

// Ownership passes to the caller and the module is left without a manager. The displayed object
// and group go with that tree, so they are cleared before it leaves. A new manager has to be set
// before saving or asking whether the file was modified.
std::unique_ptr<TORUPortfolioManager> TKestroDM::TakePortfolioManager() {
  fCurrentlyDisplayedObject = nullptr;
  fDisplayedSettings = nullptr;
  return std::move(fPortfolioManager);
}

void TKestroDM::ReplaceManager(std::unique_ptr<TORUPortfolioManager> AManager) {
  // The displayed object and group belong to the old file.
  fCurrentlyDisplayedObject = nullptr;
  fDisplayedSettings = nullptr;
  fPortfolioManager = std::move(AManager);
}

// Gives the text form of the whole tree without touching the disk. Taken twice, it shows whether
// an unsaved valuation has changed.
std::string TKestroDM::FileText(TORUPortfolioManager& AManager) const {
  TORUObjectSaver saver;
  TStringList lines;
  saver.CreateStringListForObject(&AManager, lines);
  return lines.Text();
}

void TKestroDM::CreateNewFile(bool AddSamples) {
  // Sent before anything is altered, so listeners can still reach the old valuation and its path.
  NotifyNewFileLoaded.SendBeforeChangeMessage();
  FCurrentFilePath.clear();
  auto manager = std::make_unique<TORUPortfolioManager>();
  TORUPortfolio* portfolio = manager->AddPortfolio();
  if (AddSamples && portfolio) {
    TORUEstate* estate = portfolio->AddEstate();
    if (TORUTenancy* tenancy = estate ? estate->AddBlankTenancy() : nullptr) {
      tenancy->TenantName = "New Tenant";
      tenancy->UnitAddressName = "Unit 1";
      tenancy->SetLeaseStart(Date());
      tenancy->SetLeaseLengthInMonths(tenancy->LeaseLengthInMonths());  // the lease end follows the new start
      tenancy->SetCurrentRentPA(Currency());
      tenancy->ERV()->SetAmount(Currency());
    }
  }
  // Taken after the sample tenancy is filled in. Taken earlier, the untouched sample would count
  // as a change and the user would be asked to save it.
  FNewFileText = FileText(*manager);
  SetPortfolioManager(std::move(manager));
  NotifyNewFileLoaded.SendAfterChangeMessage();
}

void TKestroDM::GenerateRandomPortfolio(int iNumOfTenancies) {
  NotifyNewFileLoaded.SendBeforeChangeMessage();
  // The old valuation is released before the new one is built, so the two trees do not exist side
  // by side.
  ReplaceManager(nullptr);
  FCurrentFilePath.clear();
  FNewFileText.clear();  // sample data counts as a change
  SetPortfolioManager(std::make_unique<TORUPortfolioManager>());
  TORUEstate* estate = fPortfolioManager->AddPortfolio()->AddEstate();
  estate->CreateRandomTenancies(iNumOfTenancies, false);
  static const char* const kFirst[] = {"ORU ", "Mega ", "Supa ", "Hyper "};
  static const char* const kSecond[] = {"Towers", "Park", "Centre"};
  // The name joins one of four first parts and one of three second parts, twelve in all. The
  // bounds given to Random must match the lengths of the two arrays.
  estate->EstateName = kFirst[Random(4)];
  estate->EstateName += kSecond[Random(3)];
  NotifyNewFileLoaded.SendAfterChangeMessage();
}

void TKestroDM::ShowGuessedFormulae(TORUPortfolioManager& AManager, bool AWithGroundRents) const {
  struct List {
    TStringList& lines;
    const char* one;
    const char* many;
  };
  const List lists[] = {
      {AManager.CostsGuessedList,
       "Formula for following Cost has been updated using more explicit variables:",
       "Formulae for following Costs have been updated using more explicit variables:"},
      {AManager.GRGuessedList, "Formula for following Headlease has been updated:",
       "Formulae for following Headleases have been updated:"},
  };
  for (const List& list : lists) {
    // The lists are told apart by address, which works because List holds references to the
    // manager's own members and not copies.
    if (list.lines.Count() == 0 || (!AWithGroundRents && &list.lines == &AManager.GRGuessedList)) continue;
    list.lines.Insert(0, "");
    // The blank line is already in place, so a count of 2 means a single entry. One cost gives 1 +
    // 1 = 2 and the singular heading; three give 4 and the plural. The heading stays in the
    // manager's list, so showing it again without clearing would put a second heading on top.
    list.lines.Insert(0, list.lines.Count() == 2 ? list.one : list.many);
    UserInteraction().ShowMessage(list.lines.Text());
  }
}

void TKestroDM::LoadORUKestroFile(const std::string& AFileName) {
  NotifyNewFileLoaded.SendBeforeChangeMessage();
  // Sends the closing message on every way out, whether the user cancels, the file is gone, the
  // load throws or all goes well. Each message from above is so matched by one at the end.
  struct AfterChange {
    TORUNotify& n;
    ~AfterChange() { n.SendAfterChangeMessage(); }
  } after{NotifyNewFileLoaded};

  std::string name = AFileName;
  if (name.empty()) {
    // With no handler installed, or a cancelled dialog, the name stays empty and the current
    // valuation is left as it was.
    name = OnAskOpenFileName ? OnAskOpenFileName(DataDirectory()) : std::string();
    if (name.empty()) return;
  }
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) {
    UserInteraction().ShowMessage("This file not found - it may have been moved\n" + name);
    return;
  }
  // The file is read into a local manager. Until that has succeeded, the current valuation, its
  // path and the recent files are untouched, so a bad file costs the user nothing that was open.
  std::unique_ptr<TORUPortfolioManager> manager;
  try {
    TORUObjectLoader loader;
    manager.reset(ORULoadManager<TORUPortfolioManager>(loader, name));
    if (!manager) throw Exception("The file holds no valuation");
  } catch (const std::exception& e) {
    // The text of the first error is kept and the file name added, as the caller that reports it
    // may not know which file was chosen in the dialog.
    throw Exception(std::string(e.what()) + "\n\nSorry, there was a problem loading this file: " + name);
  }
  ShowGuessedFormulae(*manager);
  FCurrentFilePath = name;
  AddEntryToRecentFiles(name);
  // An opened file is compared with its copy on disk, so the text kept for a new file no longer
  // applies.
  FNewFileText.clear();
  ReplaceManager(std::move(manager));
  // Needs the manager in place, and runs before the closing message, which goes out as the method
  // returns. Listeners thus meet a tree that is already prepared.
  fPortfolioManager->PrepareForValuation();
}

bool TKestroDM::SaveAsORUKestroFile(std::string& AFileName, bool AddToRecentFiles) {
  // AFileName works both ways: an empty one is filled with the user's choice, so the caller learns
  // where the file went. A cancelled dialog returns false and writes nothing.
  if (AFileName.empty()) {
    const std::string chosen = OnAskSaveFileName ? OnAskSaveFileName(DataDirectory(), FCurrentFilePath) : "";
    if (chosen.empty()) return false;
    AFileName = chosen;
  }
  // A valuation opened from a browser's cache folder would otherwise be saved back there. Only the
  // file name is kept, and the folder becomes the data directory.
  if (AFileName.find("Temporary Internet") != std::string::npos)
    AFileName = DataDirectory() + fs::path(AFileName).filename().string();
  try {
    fPortfolioManager->VersionNumber = VersionNo;
    fPortfolioManager->UserEmail = UserEmail;
    TORUObjectSaver saver;
    saver.SaveORUObjects(fPortfolioManager.get(), AFileName);
  } catch (const std::exception& e) {
    UserInteraction().ShowError(
        "Sorry, there was a problem saving your file. Try saving it to a different directory.\n" +
        std::string(e.what()));
    return false;
  }
  // Backups pass false, and files under Temp are left out by their path. In both cases the current
  // path and the recent files stay as they were, so a later save still goes to the user's own
  // file.
  if (AddToRecentFiles && AFileName.find(TORUFolders::HomePath() + "Temp/") == std::string::npos) {
    FCurrentFilePath = AFileName;
    AddEntryToRecentFiles(AFileName);
  }
  return true;
}

bool TKestroDM::SaveCurrentFile() {
  // Works on a copy, because SaveAsORUKestroFile may change the name it is given. If the save
  // fails or is cancelled, FCurrentFilePath keeps its value; if it succeeds, that method sets it.
  std::string name = FCurrentFilePath;
  return SaveAsORUKestroFile(name, true);
}

bool TKestroDM::HasFileBeenModified() {
  // At 100 tenancies the comparison is still made, at 101 it is not. Writing out a large tree just
  // to compare it takes time, so the user is asked to save instead.
  if (fPortfolioManager->GetNumberOfTenancies() > kCompareTenancyLimit) return true;
  if (!FCurrentFilePath.empty())
    return TORUObjectSaver::HasObjectBeenModifiedFromFile(fPortfolioManager.get(), FCurrentFilePath);
  // A new file counts as untouched only while its text is what it was made with.
  return FNewFileText.empty() || FileText(*fPortfolioManager) != FNewFileText;
}

// True tells the caller that the current valuation may be replaced: it is unchanged, it was saved,
// or the user chose not to save it. Cancelling, or a save that fails, gives false, and callers
// such as MergeFilesIntoOnePortfolio then stop.
bool TKestroDM::PromptToSaveIfDataChanged(bool SuppressPrompt) {
  if (SuppressPrompt) return false;
  if (fTestingMode) return true;
  // Goes out before the comparison, so that whatever listeners still write into the valuation is
  // part of what is compared and saved.
  NotifySaveCurrentData.SendBeforeChangeMessage();
  if (!HasFileBeenModified()) return true;
  switch (UserInteraction().MessageDlg("Save changes to your current valuation?", TMsgDlgType::mtConfirmation,
                                       mbYesNoCancel)) {
    case TModalResult::mrYes:
      return SaveCurrentFile();  // cancelling the save dialog keeps the caller from going on
    case TModalResult::mrNo:
      return true;
    default:
      return false;
  }
}

void TKestroDM::DoBackUpFile() {
  if (!fSaveBackups || fTestingMode) return;
  // A local variable is needed because the save takes the name by reference. Passing false keeps
  // the backup from becoming the current file.
  std::string name = BackupFileName();
  SaveAsORUKestroFile(name, false);
}

void TKestroDM::LoadFileFromRecentFileList(int Index) {
  const std::string path = GetFullPathForRecentFile(Index);
  if (path.empty()) return;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    // A successful load also moves the path to the front of the list, so the index is out of date
    // after this call.
    LoadORUKestroFile(path);
  } else {
    UserInteraction().ShowMessage("This file not found - it may have been moved");
    RemoveEntryFromRecentFiles(Index);
  }
}

void TKestroDM::LoadTolvarFile(const std::string& FileName, bool LoadWithoutPromptingToSave) {
  NotifyNewFileLoaded.SendBeforeChangeMessage();
  // Declared before the guard that enables notifications, and therefore destroyed after it. The
  // closing message goes out only once notifications are on again; with the two swapped it would
  // be sent while they are still off.
  struct AfterChange {
    TORUNotify& n;
    ~AfterChange() { n.SendAfterChangeMessage(); }
  } after{NotifyNewFileLoaded};
  if (!LoadWithoutPromptingToSave && !PromptToSaveIfDataChanged(false)) return;
  FCurrentFilePath.clear();
  DisableNotificationMessages();
  struct Enable {
    TKestroDM& dm;
    ~Enable() { dm.EnableNotificationMessages(); }
  } enable{*this};
  TTolvarImportDM module;
  std::unique_ptr<TORUPortfolioManager> manager = module.ReadTolvarFile(FileName, 0);
  if (!manager) return;
  // With no path and no starting text, HasFileBeenModified reports an imported valuation as
  // changed, so the user is offered the chance to save it in this program's own format.
  FNewFileText.clear();
  SetPortfolioManager(std::move(manager));
  // Works on fPortfolioManager, so it has to follow the swap above.
  ClearUnusedGroups();
}

void TKestroDM::SaveAsTolvarFile() {
  if (fPortfolioManager) TTolvarImportDM::SaveAsTolvarFile(*fPortfolioManager, "", true, Tolvar204);
}

std::string TKestroDM::SuggestedFileName(const std::string& AExtension) const {
  // An open file keeps its folder and name and changes only its extension: "a/b.okf" with ".tvx"
  // gives "a/b.tvx".
  if (!FCurrentFilePath.empty()) return fs::path(FCurrentFilePath).replace_extension(AExtension).string();
  auto stripped = [](const std::string& AText) {
    std::string kept;
    // Keeping only letters, digits and spaces means that a slash or dot in a name cannot alter the
    // path: "Unit 4/5 (North)" becomes "Unit 45 North". The character is held unsigned because
    // isalnum is not defined for negative values.
    for (unsigned char c : AText)
      if (std::isalnum(c) || c == ' ') kept += static_cast<char>(c);
    return kept;
  };
  std::string name;
  if (TORUPortfolio* portfolio = fPortfolioManager ? fPortfolioManager->GetPortfolio(0) : nullptr)
    name = stripped(portfolio->PortfolioName);
  // The first estate's name is used when the portfolio's is empty, also when stripping has emptied
  // it. After that a name with the date is made up, so the result has a usable file name in each
  // case.
  if (name.empty() && fPortfolioManager && fPortfolioManager->GetEstate(0))
    name = stripped(fPortfolioManager->GetEstate(0)->EstateName);
  if (name.empty()) name = FormatDateTime("yyyy mm dd ", Now()) + " ORU Kestro File";
  return TempDirectory() + name + AExtension;
}

std::string TKestroDM::MailFileName(const std::string& AExtension) const {
  // Only the file name is taken from the suggestion and the folder is always Temp. An export for
  // mailing therefore does not land beside the user's own file or replace one there.
  return TempDirectory() + fs::path(SuggestedFileName(AExtension)).filename().string();
}

bool TKestroDM::MailFiles(const std::string& ASubject, const std::string& ABody,
                          const std::vector<std::string>& AAttachments) {
  if (SendMail(ASubject, ABody, AAttachments)) return true;
  // The files are named in the message because they have already been written and the user is
  // asked to attach them by hand.
  std::string files;
  for (const std::string& file : AAttachments) files += "\n" + file;
  UserInteraction().ShowError(
      "No mail program took the message, so nothing was sent. Set up a mail program for this "
      "computer, or attach the file to a message yourself:" +
      files);
  return false;
}

void TKestroDM::EmailAsTolvarFile() {
  if (!fPortfolioManager) return;
  const std::string name = MailFileName(".tvx");
  // The export has to be complete before MailFiles runs, since that passes on only the path.
  TTolvarImportDM::SaveAsTolvarFile(*fPortfolioManager, name, true, Tolvar204);
  MailFiles("Valuation File (TVX Format)", "", {name});
}

namespace {
constexpr const char* kMailBody = "Please find attached the valuation file from ORU Kestro.";

// Runs a program found on the PATH with an argument list (no shell) and waits;
// true when it ran and ended with 0.
bool RunProgram(std::vector<std::string> AArgs) {
  // The pointers refer into the strings of AArgs, which is taken by value and so lives until the
  // program has ended. AArgs must hold at least the program's name, and the closing null marks the
  // end of the list.
  std::vector<char*> argv;
  for (std::string& a : AArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Reports failure through its return value, with no process to wait for.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Waiting also collects the ended process, which would otherwise remain as a zombie. A program
  // stopped by a signal counts as failed, since it has no exit status to read.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

void TKestroDM::MergeFilesIntoOnePortfolio(const std::vector<std::string>& iFileNames) {
  if (!PromptToSaveIfDataChanged(false)) return;
  NotifyNewFileLoaded.SendBeforeChangeMessage();
  try {
    TStringList names;
    for (const std::string& name : iFileNames) names.Add(name);
    std::unique_ptr<TORUPortfolioManager> merged(
        TORUObjectLoader::LoadAndMergePortfolioManagersIntoOnePortfolio<TORUPortfolioManager>(names));
    // The current valuation is replaced only when a merged one came back. Its path is cleared
    // then, so that saving asks for a name and does not write the merged valuation over the file
    // that was open before.
    if (merged) {
      SetPortfolioManager(std::move(merged));
      FCurrentFilePath.clear();
    }
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
  NotifyNewFileLoaded.SendAfterChangeMessage();
}

void TKestroDM::EmailAsORUKestroFile() {
  if (!fPortfolioManager) return;
  // The valuation is saved first so that the mail carries its present state. With a file open this
  // is that file's name with the extension .okf; without one it lies in Temp, and the current path
  // stays empty.
  std::string name = SuggestedFileName(".okf");
  if (!SaveAsORUKestroFile(name, true)) return;
  MailFiles("Valuation File (ORU Kestro Format)", kMailBody, {name});
}

void TKestroDM::EmailMultipleAttachments(const std::vector<std::string>& Attachments) {
  MailFiles("Valuation Files from ORU Kestro", kMailBody, Attachments);
}

void TKestroDM::EmailScreenshot(const std::string& AFileName) {
  MailFiles("Screenshot from ORU Kestro", "Please find attached screenshot from ORU Kestro", {AFileName});
}

void TKestroDM::SetTolvarFileAssociation() {
  // A failure to register is not worth a message.
  RunProgram({"xdg-mime", "default", "orukestro.desktop", "application/x-tolvar-tvx"});
  UserInteraction().FlashMessage("TVX Files will now automatically be opened with ORU Kestro", 1);
}

bool TKestroDM::SendMail(const std::string& ASubject, const std::string& ABody,
                         const std::vector<std::string>& AAttachments) {
  // An installed handler takes over completely, and its answer is returned as it stands without
  // trying xdg-email afterwards.
  if (OnSendMail) return OnSendMail(ASubject, ABody, AAttachments);
  // xdg-email with an argument list; no shell sees the file names.
  std::vector<std::string> args{"xdg-email", "--subject", ASubject};
  if (!ABody.empty()) args.insert(args.end(), {"--body", ABody});
  // Each file gets its own option and its own argument, so spaces or quotes in a name need no
  // escaping.
  for (const std::string& a : AAttachments) args.insert(args.end(), {"--attach", a});
  return RunProgram(std::move(args));
}

void TKestroDM::ChangeValuationGroups(const std::function<void()>& AOperation) {
  // The operation may delete or rebuild the group that is displayed, so its identifier is noted
  // while the pointer is still valid. Afterwards the pointer is dropped and the group looked up
  // again by that identifier. If group G2 was shown and has been removed, nothing matches and no
  // group is displayed.
  const std::string shown = fDisplayedSettings ? fDisplayedSettings->ORUID() : std::string();
  AOperation();
  fDisplayedSettings = nullptr;
  TORUValuationSettingsManager* settings =
      fPortfolioManager ? fPortfolioManager->ValuationSettingsManager() : nullptr;
  if (TORUTenancyValuationSettingsList* groups =
          settings ? settings->TenancyValuationSettingsList() : nullptr)
    for (int i = 0; i < groups->NumberOfTenValSets() && !shown.empty(); ++i)
      if (groups->GetTenValSet(i)->ORUID() == shown) fDisplayedSettings = groups->GetTenValSet(i);
  // Sent last, when fDisplayedSettings is either a group in the present list or null, so listeners
  // can use it.
  NotifyValSettingsChanged.SendAfterChangeMessage();
}

void TKestroDM::SetUpValuationGroupsBasedOnCovenants() {
  // CurrentEstate falls back on the first estate, so this also acts when no estate is displayed.
  if (TORUEstate* estate = CurrentEstate())
    ChangeValuationGroups([estate] { AddCovenantValuationGroups(*estate); });
}

void TKestroDM::SetUpValuationGroupForCovenant(const std::string& CovenantName, TORUEstate* AnEstate) {
  if (AnEstate) AddCovenantValuationGroup(*AnEstate, CovenantName);
}

void TKestroDM::SetUpValuationGroupForOverRented() {
  if (TORUEstate* estate = CurrentEstate())
    ChangeValuationGroups([estate] { AddOverrentedValuationGroup(*estate); });
}

void TKestroDM::AddValuationGroupForEveryUnitInHoldingObject(TORUHoldingObject* AHoldingObject) {
  // The cast also settles the null case: anything that is not an estate is ignored, and no message
  // is sent.
  if (auto* estate = dynamic_cast<TORUEstate*>(AHoldingObject))
    ChangeValuationGroups([estate] { AddValuationGroupPerUnit(*estate); });
}

void TKestroDM::AddValuationGroupForEveryPropertyInPortfolio(TORUPortfolio* iPort) {
  if (iPort) ChangeValuationGroups([iPort] { AddValuationGroupPerProperty(*iPort); });
}

void TKestroDM::AddValuationGroupForTenancy(TORUCashFlowObject* iTenancy) {
  // The check has to come first, because the static_cast inside relies on it and tests nothing
  // itself.
  if (ORUIsTenancyKind(iTenancy))
    ChangeValuationGroups([iTenancy] { AddValuationGroupForUnit(*static_cast<TORUTenancy*>(iTenancy)); });
}

void TKestroDM::ResetValuationGroupsForHoldingObject(TORUHoldingObject* AHoldingObject) {
  if (auto* estate = dynamic_cast<TORUEstate*>(AHoldingObject))
    ChangeValuationGroups([estate] { ResetValuationGroups(*estate); });
}

void TKestroDM::ResetAllValuationGroupsInPortfolio(TORUPortfolio* APortfolio) {
  if (APortfolio) ChangeValuationGroups([APortfolio] { ResetValuationGroups(*APortfolio); });
}

void TKestroDM::ClearUnusedGroups() {
  if (TORUPortfolioManager* manager = fPortfolioManager.get())
    ChangeValuationGroups([manager] { RemoveUnusedValuationGroups(*manager); });
}

void TKestroDM::MoveUnitsToOwnProperty() {
  TORUPortfolio* portfolio = fPortfolioManager ? fPortfolioManager->GetPortfolio(0) : nullptr;
  TORUEstate* first = portfolio ? portfolio->GetEstate(0) : nullptr;
  if (!first) return;
  // The unit at index 0 stays and the one at index 1 is taken each time, since removing it moves
  // the next one up. With A, B and C, first B goes to an estate of its own, then C, which by then
  // stands at index 1. An estate with one unit or none is left alone.
  while (first->GetNumberOfTenancies() > 1) {
    TORUTenancy* unit = first->GetTenancy(1);
    // The unit is unlinked from its old estate before it is added to the new one. Going on after a
    // refusal would repeat for ever, because the count would not fall.
    if (!first->RemoveReferenceToChild(unit, false)) return;  // not a unit of the estate itself
    portfolio->AddEstate()->AddChildNotUsingShortName(unit, -1);
  }
}

// ---- the current object

namespace {

// Calls AVisit for ARoot and every node below it, parents first, without recursion.
template <class F>
void VisitSubtree(TORUObject* ARoot, F AVisit) {
  // The nodes still to be visited are held on a stack of their own, so a deep tree does not use up
  // the call stack. A null root leaves it empty and nothing is visited.
  std::vector<TORUObject*> pending;
  if (ARoot) pending.push_back(ARoot);
  while (!pending.empty()) {
    TORUObject* node = pending.back();
    pending.pop_back();
    AVisit(node);
    // Children go on in reverse because the last one pushed comes off first: with children A and B
    // the order is the root, A with all below it, then B. They are read after AVisit has run, so
    // the visitor must leave the node itself alive.
    for (int i = node->NumberOfChildren() - 1; i >= 0; --i) pending.push_back(node->Child(i));
  }
}

}  // namespace

void TKestroDM::CheckCostFormulas() {
  if (!fPortfolioManager) return;
  // Entries and the heading left from an earlier showing have to go first, or they would be
  // reported again.
  fPortfolioManager->ClearCostGuessedList();
  VisitSubtree(fPortfolioManager.get(), [](TORUObject* AObject) {
    if (auto* cost = dynamic_cast<TORUAdvancedCost*>(AObject)) cost->CheckFormula();
  });
  if (fPortfolioManager->CostsGuessedList.Count() == 0) return;
  // Ground rents are left out because only the cost formulas were checked here; that list may
  // still hold what was shown when the file was loaded.
  ShowGuessedFormulae(*fPortfolioManager, false);
  NotifyCurrentObjectHasBeenEditedElsewhere.SendAfterChangeMessage();
}

void TKestroDM::ApplyCommonRateToAllCosts(double ARate) {
  // Covers the displayed holding and everything below it, and does nothing when there is none. The
  // new rates show in the values only after another valuation.
  VisitSubtree(CurrentHoldingObject(), [ARate](TORUObject* AObject) {
    if (auto* cost = dynamic_cast<TORUCost*>(AObject)) cost->CostRate = ARate;
  });
}

// Describes a tenancy from the results of the last valuation and calculates nothing new. An empty
// string means that there is no hint, which is the answer whenever a link in the chain from valued
// object to scenario to record is absent.
std::string TKestroDM::CreateHTMLHintForTenancy(TORUTenancy* ATenancy) {
  try {
    TORUCashFlowObject* valued = fPortfolioManager ? fPortfolioManager->GetLastValuedObject() : nullptr;
    if (!valued || !ATenancy) return "";
    std::string hint;
    // The tenancy's own valuation type picks the scenario and the layout, not the module's current
    // mode. Types other than these two have no hint.
    if (ATenancy->ValuationType() == vtTrad) {
      TORUScenario* scenario = valued->LastTradScenario();
      TORUCFDataRecord* record = scenario ? scenario->GetCFDataRecordForObject(ATenancy) : nullptr;
      auto* trad =
          record ? dynamic_cast<TORUTraditionalValueForTenancy*>(record->TradValuationObject()) : nullptr;
      if (!trad) return "";
      hint = trad->SummaryText();
    } else if (ATenancy->ValuationType() == vtDCF) {
      TORUScenario* scenario = valued->LastDCFScenario();
      TORUCFDataRecord* record = scenario ? scenario->GetCFDataRecordForObject(ATenancy) : nullptr;
      if (!record) return "";
      auto money = [](double AValue) { return FloatToStrF(AValue, TFloatFormat::ffCurrency, 12, 0); };
      TORUTenancyValuationSettings* group = ATenancy->TenValSets();
      hint = "<b>" + record->DisplayName +
             "</b><hr><br>Valuation Group: " + (group ? group->DisplayName() : "") + "<BR><BR>" +
             "<IND x=\"0\">NPV of cashflow:<IND x=\"150\">" +
             money(record->DiscountedNetIncomeWithoutLoans()) + "<BR>" +
             "<IND x=\"0\">Residual Value:<IND x=\"150\">" + money(record->ResidualValueDiscounted) + "<BR>" +
             "<IND x=\"0\"><b>TOTAL:</b><IND x=\"150\">" + money(record->DCFValueWithoutPurchaseCosts());
    } else {
      return "";
    }
    // Reached only when a hint was built, so an empty answer leaves the earlier pause in force.
    HintHidePause = 25000;
    return hint;
  } catch (const std::exception&) {
    // A hint is only an extra, so a failure while gathering the figures leads to no hint and not
    // to an error message.
    return "";
  }
}

TORUHoldingObject* TKestroDM::CurrentHoldingObject() const {
  // Climbs from the displayed object past data objects of any depth. The first node that is not a
  // data object decides: if it is no holding, the result is null and the search does not go
  // higher.
  for (TORUObject* o = fCurrentlyDisplayedObject; o; o = o->Parent())
    if (!dynamic_cast<TORUDataObject*>(o)) return dynamic_cast<TORUHoldingObject*>(o);
  return nullptr;
}

TORUEstate* TKestroDM::CurrentEstate() const {
  try {
    // A displayed estate, or one that owns the displayed data object, comes first. With a
    // portfolio or nothing displayed, the first estate of the first portfolio is used, so a result
    // does not mean that this estate is on screen.
    if (auto* estate = dynamic_cast<TORUEstate*>(CurrentHoldingObject())) return estate;
    TORUPortfolio* first = fPortfolioManager ? fPortfolioManager->GetPortfolio(0) : nullptr;
    return first && first->NumberOfProperties() > 0 ? first->GetEstate(0) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TORUPortfolio* TKestroDM::CurrentPortfolio() const {
  // Starts at the holding and takes the nearest portfolio above it or the holding itself. The
  // manager, which stands at the top of the tree, is ruled out by address, so it is not returned
  // as an ordinary portfolio.
  for (TORUObject* o = CurrentHoldingObject(); o; o = o->Parent())
    if (auto* portfolio = dynamic_cast<TORUPortfolio*>(o); portfolio && portfolio != fPortfolioManager.get())
      return portfolio;
  return nullptr;
}

TORUHoldingObject* TKestroDM::CurrentValuationObject() const {
  if (!fCurrentlyDisplayedObject) return nullptr;
  if (auto* holding = dynamic_cast<TORUHoldingObject*>(fCurrentlyDisplayedObject)) return holding;
  // Looks one level up and accepts only an estate there, where CurrentHoldingObject climbs past
  // any number of data objects.
  return dynamic_cast<TORUEstate*>(fCurrentlyDisplayedObject->Parent());
}

// Goes by position in the tree alone, first child of first child, and so does not depend on what
// is displayed as CurrentEstate does.
TORUEstate* TKestroDM::TopLevelEstate() const {
  TORUObject* portfolio = fPortfolioManager ? fPortfolioManager->Child(0) : nullptr;
  return portfolio ? dynamic_cast<TORUEstate*>(portfolio->Child(0)) : nullptr;
}

void TKestroDM::RefreshAllValuations(
    const std::function<void(int AStep, const std::string& AName)>& AProgress) {
  // ProcessMessages below can let the user start another refresh while this one is running. That
  // second call returns here, and the guard object lowers the flag even if a valuation throws.
  if (fRefreshing) return;
  fRefreshing = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{fRefreshing};
  // Remembers the nodes already met, so that a tree that goes round without passing a portfolio
  // still ends the pass.
  std::unordered_set<const TORUObject*> seen;
  int step = 0;
  MoveToNextItem();
  // From the last node the tree comes round to the first portfolio: the pass starts there.
  if (dynamic_cast<TORUPortfolio*>(fCurrentlyDisplayedObject)) {
    seen.insert(fCurrentlyDisplayedObject);
    MoveToNextItem();
  }
  for (;;) {
    // Read anew in each round because MoveToNextItem reports its result only through the displayed
    // object. The insert below fails for a node met before, which covers a step that did not move.
    TORUCashFlowObject* shown = fCurrentlyDisplayedObject;
    // The tree did not move, or went round without reaching a portfolio.
    if (!shown || dynamic_cast<TORUPortfolio*>(shown) || !seen.insert(shown).second) return;
    if (auto* estate = dynamic_cast<TORUEstate*>(shown)) {
      if (OnDoValuation) OnDoValuation();
      // The step counts estates, starting at 1, and is reported after the estate has been valued.
      // Other nodes are passed without being counted.
      if (AProgress) AProgress(++step, estate->ShortName());
      // Keeps the window responding during a long pass. Handled messages may change what is
      // displayed, so the next step goes on from whatever is displayed then, and shown is not used
      // again.
      UserInteraction().ProcessMessages();
    }
    MoveToNextItem();
  }
}
