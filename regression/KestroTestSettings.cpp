/*
 * Fixes the surroundings of a regression run so that results do not depend on the machine or user.
 * The folder functions read environment variables and fall back to defaults; TSuiteEnvironment
 * holds guards for clock, random seed and formats, and points the home folder into the work folder
 * until it is destroyed.
 */
#include "regression/KestroTestSettings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// An unset variable and one set to nothing both come back empty, and the callers treat either as
// no override.
std::string FromEnvironment(const char* AName) {
  const char* v = std::getenv(AName);
  return v ? std::string(v) : std::string();
}

std::string DefaultSuiteFolder() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return WithSlash((tmp / "kestro-tests").string());
}

constexpr uint32_t kSuiteSeed = 20240614;

}  // namespace

std::string WorkFolder() {
  std::string folder = FromEnvironment("KESTRO_TEST_WORK_FOLDER");
  folder = folder.empty() ? DefaultSuiteFolder() : WithSlash(folder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string TestFileFolder() {
  const std::string folder = FromEnvironment("KESTRO_TEST_FILE_FOLDER");
  return folder.empty() ? std::string(KESTRO_VALUATION_FILES) : WithSlash(folder);
}

TDateTime SuiteNow() { return EncodeDateTime(2024, 6, 14, 9, 0, 0, 0); }

struct TSuiteEnvironment::TState {
  ClockGuard Clock{SuiteNow()};
  RandomSeedGuard Seed{kSuiteSeed};
  FormatSettingsGuard Formats;
  // Read while TState is being built, before the constructor body replaces the override, so the
  // destructor can restore it.
  std::string PreviousHome = TORUFolders::HomeDirectoryOverride();
  std::string Home;
};

TSuiteEnvironment::TSuiteEnvironment() : FState(std::make_unique<TState>()) {
  // Assigned only after FState exists, so that FormatSettingsGuard is already in place when the
  // formats change.
  FormatSettings() = TFormatSettings{};
  FState->Home = WorkFolder() + "suite-home/";
  std::error_code ec;
  fs::create_directories(FState->Home, ec);
  // Has to precede the removal below, so that the defaults file name is asked for with the suite's
  // home in force and not the user's.
  TORUFolders::SetHomeDirectoryOverride(FState->Home);
  // A defaults file left by an earlier run would change the engine's defaults.
  fs::remove(TORUDefaultSettings().DefaultSettingsFileName(), ec);
}

// The body runs before FState is freed, so the home folder is restored first and the guards go
// afterwards, in reverse order of declaration.
TSuiteEnvironment::~TSuiteEnvironment() { TORUFolders::SetHomeDirectoryOverride(FState->PreviousHome); }

const std::string& TSuiteEnvironment::HomeFolder() const { return FState->Home; }
