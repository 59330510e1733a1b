/*
 * Tests what the host takes in at its start and what it keeps on disk between runs: start
 * arguments, the settings file, private files and window positions. The file tests share a fixture
 * that gives them a real folder. They save through the program's own functions, load the result
 * back, and check on disk what loading cannot show, such as the file mode or a leftover file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "remote_support/RmtFileUtils.h"
#include "remote_support/host/RmtPrivateFile.h"
#include "remote_support/host/RmtStartup.h"
#include "remote_support/host/RmtWindowPosition.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own, removed afterwards.
struct Folder : ::testing::Test {
  Folder() : dir(fs::temp_directory_path() / ("rmt_host_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~Folder() override { fs::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }
  // Counts the folder's direct entries, so a temporary file left beside the settings would make it
  // 2.
  int Entries() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  fs::path dir;
};

// Gives 0 for a missing file, which no expected mode here equals.
unsigned ModeOf(const std::string& f) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(RmtStartup, AddressBecomesTheUserNameAndTheSwitchMustStandAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string user;
    bool unattended;
  };
  const Case cases[] = {
      {"blanks and an at sign (pinned)", {"a b@c.d"}, "ab_c.d", false},
      {"no argument", {}, "", false},
      {"switch after the address", {"you@example.com", "autorun"}, "you_example.com", true},
      {"switch first", {"AUTORUN", "you@example.com"}, "you_example.com", true},
      {"the word inside the address", {"autorun@example.com"}, "autorun_example.com", false},
      {"the word inside another argument", {"x@y", "--noautorun"}, "x_y", false},
  };
  for (const Case& c : cases) {
    const TRmtStartup s = RmtParseStartup(c.args);
    EXPECT_EQ(s.UserName, c.user) << c.name;
    EXPECT_EQ(s.Unattended, c.unattended) << c.name;
  }
}

TEST_F(Folder, SettingsFileIsPrivateAndHoldsThePasswordOnlyWhenSaved) {
  const std::string file = File("host.inf");
  TRmtHttpPortalClient c;
  c.SetGateAddr("gw.example.com");
  c.SetGatePort("80");
  c.SetLoginUserName("ab_c.d");
  c.SetLoginPassword("Secret-Pw");
  // An older file that others may read shows that saving narrows the mode instead of keeping it.
  ASSERT_TRUE(WriteWholeFile(file, "old", ShareExclusive));
  ::chmod(file.c_str(), 0644);

  for (bool save : {false, true}) {
    ASSERT_TRUE(RmtSaveHostSettings(file, *RmtHostSettingsRecord(c, save, false))) << save;
    EXPECT_EQ(ModeOf(file), 0600u) << "only the user reads it";
    EXPECT_EQ(Entries(), 1) << "no temporary file is left";
    auto back = RmtLoadHostSettings(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->AsString("UserName"), "ab_c.d");
    EXPECT_EQ(back->IsNull("Password"), !save) << save;
    // Searches the whole text, so a password stored under some other field would be found too.
    EXPECT_EQ(back->toCodeText().find("Secret-Pw") != std::string::npos, save) << save;
  }
}

TEST_F(Folder, FailedWriteLeavesTheOldFile) {
  // The folder "gone" is not created, so there is no place to write.
  const std::string missing = (dir / "gone" / "host.inf").string();
  EXPECT_FALSE(RmtWritePrivateFile(missing, "x"));
  const std::string file = File("keep.inf");
  ASSERT_TRUE(RmtWritePrivateFile(file, "first"));
  ::chmod(dir.c_str(), 0500);  // the folder takes no new file
  // The result is kept and the folder's mode put back before checking; otherwise the fixture could
  // not delete the folder's files.
  const bool wrote = RmtWritePrivateFile(file, "second");
  ::chmod(dir.c_str(), 0700);
  // Root may write regardless of the mode bits, so the outcome says nothing there.
  if (::geteuid() != 0) {
    EXPECT_FALSE(wrote);
    EXPECT_EQ(ReadWholeFile(file, ShareDenyWrite), "first");
  }
}

TEST_F(Folder, WindowPositionsKeepOtherWindows) {
  const std::string file = File("host.ini");
  EXPECT_FALSE(RmtLoadWindowPosition(file, "MainForm", false)) << "no file";
  ASSERT_TRUE(RmtSaveWindowPosition(file, "ChatForm", {5, 6, 300, 200}, true));
  // The braces hold top, left, width and height. With false as the last argument the size is not
  // stored, so the 999s must not come back.
  ASSERT_TRUE(RmtSaveWindowPosition(file, "MainForm", {10, 20, 999, 999}, false));

  const auto main = RmtLoadWindowPosition(file, "MainForm", true);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Top, 10);
  EXPECT_EQ(main->Left, 20);
  EXPECT_FALSE(main->Width) << "stored without size";
  const auto chat = RmtLoadWindowPosition(file, "ChatForm", true);
  ASSERT_TRUE(chat) << "the other window's record is kept";
  EXPECT_EQ(chat->Width, 300);
  EXPECT_EQ(chat->Height, 200);
  EXPECT_FALSE(RmtLoadWindowPosition(file, "Other", false));

  // Loading then yields nothing, while saving replaces the damaged content instead of failing on
  // it.
  ASSERT_TRUE(WriteWholeFile(file, "not code text", ShareExclusive));
  EXPECT_FALSE(RmtLoadWindowPosition(file, "MainForm", false));
  ASSERT_TRUE(RmtSaveWindowPosition(file, "MainForm", {1, 2, {}, {}}, false))
      << "an unreadable file starts afresh";
  EXPECT_EQ(RmtLoadWindowPosition(file, "MainForm", false)->Left, 2);
}
