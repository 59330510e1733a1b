/*
 * Works out the home folder and the folders below it. HomePath picks the override or the user's
 * folder, and the other lookups build on it. The Directory calls create what is absent, while the
 * Path calls only put text together.
 */
#include "model/settings/ORUFolders.h"

#include "common/ORULib.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A static inside the function is built on first use, so other static initialisers can call this
// early. Empty means no override.
std::string& OverrideFolder() {
  static std::string folder;
  return folder;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  fs::create_directories(path, ec);
  // Looks again instead of using the result of create_directories, which is false when the folder
  // already exists, for instance because another process has just made it.
  return fs::is_directory(path, ec);
}

std::string SubFolder(const char* name) {
  std::string path = TORUFolders::HomeDirectory() + name + "/";
  EnsureFolder(path);
  return path;
}

}  // namespace

std::string TORUFolders::HomePath() {
  if (!OverrideFolder().empty()) return WithSlash(OverrideFolder());
  return KestroHomeFolder();
}

std::string TORUFolders::SettingsPath() {
  std::string home = HomePath();
  return (home.empty() ? ProgramFolder() : home) + "Settings/";
}

std::string TORUFolders::HomeDirectory() {
  std::string home = HomePath();
  // An empty home path or a folder that cannot be made both lead to the program folder.
  return !home.empty() && EnsureFolder(home) ? home : ProgramFolder();
}

std::string TORUFolders::SettingsDirectory() { return SubFolder("Settings"); }

std::string TORUFolders::TempDirectory() { return SubFolder("Temp"); }

void TORUFolders::SetHomeDirectoryOverride(const std::string& folder) { OverrideFolder() = folder; }

std::string TORUFolders::HomeDirectoryOverride() { return OverrideFolder(); }
