/*
 * Stores and loads the link that tells the program which database to open, and finds the path of
 * that link file through a setting in another INI file. DBLinkPathFromIni is the entry that
 * prepares a first run: it records a path if none is set, then has WriteDBLinkFile put
 * DefaultDBLink there if the file is missing. ReadDBLinkFile reads back what WriteDBLinkFile
 * wrote, so both must agree on the section and key names and on the words of BackendName.
 */
#include "data/database/DBLinkFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/settings/ORUFolders.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace fs = std::filesystem;

std::string BackendName(TDBBackend ABackend) {
  switch (ABackend) {
    case TDBBackend::dbSQLite:
      return "sqlite";
    case TDBBackend::dbPostgreSQL:
      return "postgresql";
    case TDBBackend::dbODBC:
      return "odbc";
  }
  return "sqlite";
}

// Compares against BackendName, so the written and the accepted words can't drift apart; a new
// back end must be added to this list as well as to the switch. Case and surrounding blanks don't
// matter.
TDBBackend BackendFromName(const std::string& AName) {
  for (TDBBackend b : {TDBBackend::dbSQLite, TDBBackend::dbPostgreSQL, TDBBackend::dbODBC})
    if (SameText(Trim(AName), BackendName(b))) return b;
  throw Exception("Unknown database back end: " + AName);
}

TDBLink ReadDBLinkFile(const std::string& APath) {
  if (!fs::exists(APath)) throw EInOutError("Cannot open file \"" + APath + "\"");
  TMemIniFile ini(APath);
  TDBLink link;
  // A missing Backend key means SQLite, while an unknown word throws.
  link.Backend = BackendFromName(ini.ReadString("Link", "Backend", "sqlite"));
  link.ConnectionString = ini.ReadString("Link", "ConnectionString", "");
  if (Trim(link.ConnectionString).empty())
    throw Exception("The data-link file " + APath + " names no database");
  // A file others may read is made private once it is seen to hold a password.
  struct stat st {};
  // Lower case lets one search find both "Password=" and "PWD=".
  const std::string lower = LowerCase(link.ConnectionString);
  const bool password = lower.find("password") != std::string::npos || lower.find("pwd") != std::string::npos;
  // Mode 0644 leaves 044 under the group and other bits and triggers the change, while 0600 leaves
  // 0 and passes silently. A failing stat or chmod doesn't stop the link from being returned.
  if (password && ::stat(APath.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    const bool privateNow = ::chmod(APath.c_str(), S_IRUSR | S_IWUSR) == 0;
    UserInteraction().MessageDlg(
        "The data-link file " + APath + " holds a database password and could be read by other users. " +
            (privateNow ? "It is now readable by you only."
                        : "It could not be made private: set it readable by you only (chmod 600)."),
        TMsgDlgType::mtWarning, mbOKOnly);
  }
  return link;
}

void WriteDBLinkFile(const std::string& APath, const TDBLink& ALink) {
  // A line break would end the value early and let the rest be read as further INI lines.
  if (ALink.ConnectionString.find_first_of("\r\n") != std::string::npos)
    throw EArgumentError("A connection string is one line");
  fs::path path(APath);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::string text =
      "[Link]\nBackend=" + BackendName(ALink.Backend) + "\nConnectionString=" + ALink.ConnectionString + "\n";
  // Private from the moment it exists: the connection string may hold a password.
  int fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  // The mode given to open counts only for a new file, so fchmod also narrows one that was already
  // there.
  if (fd < 0) throw EInOutError("Cannot create file \"" + APath + "\"");
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Close comes first in the expression so that the descriptor is released even after a failed or
  // short write.
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw EInOutError("Cannot write file \"" + APath + "\"");
}

TDBLink DefaultDBLink() {
  // HomeDirectory must end in a separator, since the file name is appended directly.
  return {TDBBackend::dbSQLite, "db=\"" + TORUFolders::HomeDirectory() + "ORUKestro.db\""};
}

std::string DBLinkPathSetting(const std::string& AIniFile, const std::string& ADefaultLinkPath) {
  if (!fs::exists(AIniFile)) return ADefaultLinkPath;
  return TMemIniFile(AIniFile).ReadString("DB", "UDLPath", ADefaultLinkPath);
}

std::string DBLinkPathFromIni(const std::string& AIniFile, const std::string& ADefaultLinkPath) {
  TIniFile ini(AIniFile);
  // The default is written out, not just returned, so that later runs and DBLinkPathSetting find
  // the same path.
  if (!fs::exists(AIniFile) || !ini.ValueExists("DB", "UDLPath")) {
    if (fs::path(AIniFile).has_parent_path()) fs::create_directories(fs::path(AIniFile).parent_path());
    ini.WriteString("DB", "UDLPath", ADefaultLinkPath);
  }
  std::string path = ini.ReadString("DB", "UDLPath", ADefaultLinkPath);
  if (!fs::exists(path)) {
    WriteDBLinkFile(path, DefaultDBLink());
    ini.WriteString("DB", "UDLPath", path);
  }
  return path;
}
