// Folders of the regression suite and the environment its runs use.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "regression/KestroTestSettings.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable and puts it back.
class EnvGuard {
 public:
  // Keeps only the pointer to the name, so the name must outlive the guard; the callers here pass
  // literals. The old value is copied before the change, since setenv may invalidate what getenv
  // returned. A null value clears the variable.
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    // The flag separates a variable that was unset from one that was set to an empty string.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The tests here share this path within a process, so each one clears it at both ends.
fs::path ScratchFolder() {
  return fs::temp_directory_path() / ("kestro-settings-test-" + std::to_string(::getpid()));
}

TEST(KestroTestSettings, FoldersDefaultToTheTemporaryFolderAndTheFixturesAndFollowTheEnvironment) {
  // Worked out before TMPDIR is changed below, because the temporary folder it is built from
  // follows that variable.
  const fs::path scratch = ScratchFolder();
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  {
    // The default folder is made in the temporary folder: here the scratch folder.
    EnvGuard t("TMPDIR", scratch.string().c_str());
    EnvGuard w("KESTRO_TEST_WORK_FOLDER", nullptr);
    EnvGuard f("KESTRO_TEST_FILE_FOLDER", nullptr);
    const std::string tmp = (scratch / "kestro-tests").string() + "/";
    EXPECT_EQ(WorkFolder(), tmp);
    EXPECT_TRUE(fs::is_directory(tmp));
    EXPECT_EQ(TestFileFolder(), std::string(KESTRO_FIXTURES) + "/data/valuation/");
  }
  const std::string work = (scratch / "a" / "b").string();  // no trailing slash, missing parents
  // The guards in the block above have ended by now, so these start from the variables' original
  // state.
  EnvGuard w("KESTRO_TEST_WORK_FOLDER", work.c_str());
  EnvGuard f("KESTRO_TEST_FILE_FOLDER", "/srv/stored files");
  EXPECT_EQ(WorkFolder(), work + "/");
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(TestFileFolder(), "/srv/stored files/");
  EXPECT_FALSE(fs::exists("/srv/stored files"));  // read only: never created
  fs::remove_all(scratch);
}

TEST(KestroTestSettings, SuiteEnvironmentFixesClockSeedFormatsAndHomeThenRestoresThem) {
  const fs::path scratch = ScratchFolder();
  fs::remove_all(scratch);
  EnvGuard w("KESTRO_TEST_WORK_FOLDER", scratch.string().c_str());
  // Each value set before the block differs from the one the suite uses, so both the change and
  // the later restoration can be seen.
  TORUFolders::SetHomeDirectoryOverride("/previous/home/");
  FormatSettings().ShortDateFormat = "mm/dd/yyyy";
  SetRandSeed(7);
  const auto clockBefore = CurrentClock();
  {
    TSuiteEnvironment env;
    EXPECT_EQ(Now(), EncodeDateTime(2024, 6, 14, 9, 0, 0, 0));
    EXPECT_EQ(RandSeed(), 20240614u);
    EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(env.HomeFolder(), (scratch / "suite-home").string() + "/");
    EXPECT_EQ(TORUFolders::HomeDirectoryOverride(), env.HomeFolder());
  }
  // Leaving the block destroyed the environment, which must bring back the very clock that was
  // current before.
  EXPECT_EQ(CurrentClock(), clockBefore);
  EXPECT_EQ(RandSeed(), 7u);
  EXPECT_EQ(FormatSettings().ShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(TORUFolders::HomeDirectoryOverride(), "/previous/home/");
  // The environment restored this test's own values, so the test itself must reset these
  // process-wide settings for those that follow.
  TORUFolders::SetHomeDirectoryOverride("");
  FormatSettings() = TFormatSettings{};
  fs::remove_all(scratch);
}

TEST(KestroTestSettings, ADefaultsFileLeftInTheSuiteHomeIsRemovedSoTheEngineDefaultsApply) {
  const fs::path scratch = ScratchFolder();
  fs::remove_all(scratch);
  EnvGuard w("KESTRO_TEST_WORK_FOLDER", scratch.string().c_str());
  std::string file;
  {
    TSuiteEnvironment env;
    auto defaults = TORUDefaultSettings::CreateDefaultSettingsObject();
    EXPECT_DOUBLE_EQ(defaults->PurchaseCosts(), 0.068);
    // The settings folder is made first so that the save has somewhere to write.
    fs::create_directories(TORUFolders::SettingsPath());
    // Far from the default 0.068, so a file that was still being read would show at once.
    defaults->SetPurchaseCosts(0.5);
    defaults->SaveDefaultSettings();
    file = defaults->DefaultSettingsFileName();
    // Proves the file was really written; otherwise its absence in the next block would prove
    // nothing.
    ASSERT_TRUE(fs::exists(file));
  }
  {
    // Building a new environment over the same home is what must delete the file, before any
    // defaults object is created.
    TSuiteEnvironment env;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_DOUBLE_EQ(TORUDefaultSettings::CreateDefaultSettingsObject()->PurchaseCosts(), 0.068);
  }
  fs::remove_all(scratch);
}

}  // namespace
