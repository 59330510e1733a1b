// The main data module: folders, settings files, lookup lists, recent files,
// backups, the Temp folder, the first-run copy of older settings, notifiers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/dmKestro.h"
#include "model/settings/ORUFolders.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/TDateTime.h"
#include "platform/UserInteraction.h"
#include "tests/app/KestroTestHome.h"

namespace fs = std::filesystem;
using kestro_test::TempFolder;

namespace {

// Exercises start-up and shut-down of the data module, so the fixture is told not to make one and
// each test builds its own. Leaving an inner block destroys the module, and the checks after it
// look at what shut-down wrote or removed. Some tests then start a second module in the same home
// folder to see what was read back. Files that must exist before start-up are put in place first,
// and changes to the ini file made from outside must be flushed before the module is asked again.
class KestroDMTest : public kestro_test::KestroTestHome {
 protected:
  KestroDMTest() : KestroTestHome(false) {}
  // Creates the parent folders as needed and replaces existing content, so a test can lay out a
  // folder tree in any order.
  static void Touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // Moves the modification time back by whole days of 24 hours, which lets the backup tests go
  // without waiting.
  static void Age(const fs::path& p, int days) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
  }
};

TEST_F(KestroDMTest, FirstStartMakesTheDefaultListsAndSavesUsesAndRegionsAtShutDown) {
  {
    // This local hides the fixture's member of the same name, which stays null in this test.
    TKestroDM dm;
    EXPECT_EQ(KestroDM(), &dm);
    EXPECT_TRUE(fs::is_directory(Home() + "Settings"));
    EXPECT_TRUE(fs::exists(Home() + "Settings/Covenant_List.xml"));
    // The use and region lists exist only in memory at first; their files are written when the
    // module goes away, unlike the covenant list, which is there at once.
    EXPECT_FALSE(fs::exists(Home() + "Settings/Primary_Use_List.xml"));
    EXPECT_FALSE(fs::exists(Home() + "Settings/Region_List.xml"));

    TStringList uses, regions;
    dm.GetUsesAsStringList(uses);
    dm.GetRegionsAsStringList(regions);
    EXPECT_EQ(uses.CommaText(), "Retail,Offices,Industrial,Leisure,Other");
    EXPECT_EQ(regions.Count(), 10);
    EXPECT_EQ(dm.cdCovenants().RecordCount(), 5);

    struct Case {
      const char* name;
      const char* text;
      int expected;
    };
    // Positions count from 1 and an absent name gives -1. In
    // "Retail,Offices,Industrial,Leisure,Other" the text "retail" gives 1 and "Other" gives 5.
    const Case cases[] = {
        {"use found without case", "retail", 1},
        {"last default use", "Other", 5},
        {"use absent", "Castle", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dm.GetUseIndexForUse(c.text), c.expected) << c.name;
    EXPECT_EQ(dm.GetRegionIndexForRegion("WALES"), 10);
    EXPECT_EQ(dm.GetRegionIndexForRegion("Atlantis"), -1);
    EXPECT_EQ(dm.CurrentValuationMode(), vtTrad);
  }
  // Destruction clears the global pointer, which is also what allows another module to be made
  // further down.
  EXPECT_EQ(KestroDM(), nullptr);
  EXPECT_TRUE(fs::exists(Home() + "Settings/Primary_Use_List.xml"));
  EXPECT_TRUE(fs::exists(Home() + "Settings/Region_List.xml"));

  // The saved lists are read back on the next start.
  TKestroDM again;
  EXPECT_EQ(again.GetUseIndexForUse("Leisure"), 4);
}

// A damaged list must not stop the start: the module works with the ten default regions, sets the
// user's file aside under a new name and says so in a single dialog.
TEST_F(KestroDMTest, AnUnreadableListIsKeptAndTheUserIsTold) {
  // Hides the fixture's guard, so the dialogs are read through this one.
  UserInteractionGuard ui;
  Touch(Home() + "Settings/Region_List.xml", "my own regions, damaged");
  {
    TKestroDM dm;
    TStringList regions;
    dm.GetRegionsAsStringList(regions);
    EXPECT_EQ(regions.Count(), 10);
  }
  ASSERT_EQ(ui.Scripted()->Dialogs().size(), 1u);
  const std::string kept = Home() + "Settings/Region_List.xml.unreadable";
  EXPECT_NE(ui.Scripted()->Dialogs()[0].text.find("kept as " + kept), std::string::npos)
      << ui.Scripted()->Dialogs()[0].text;
  // The kept copy is read after shut-down, the point at which the region list is saved, to prove
  // that saving did not overwrite the user's text.
  std::ifstream in(kept);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "my own regions, damaged");
}

TEST_F(KestroDMTest, ASettingsFolderThatIsAFileIsReported) {
  UserInteractionGuard ui;
  // A plain file takes the name the module needs for its folder. Construction must still complete,
  // and the first dialog must name the cause; further dialogs are allowed.
  Touch(Home() + "Settings", "not a folder");
  { TKestroDM dm; }
  ASSERT_GE(ui.Scripted()->Dialogs().size(), 1u);
  EXPECT_NE(ui.Scripted()->Dialogs()[0].text.find("Settings is a file"), std::string::npos)
      << ui.Scripted()->Dialogs()[0].text;
}

TEST_F(KestroDMTest, OnlyOneModuleAtATime) {
  TKestroDM dm;
  // The failed construction must also leave the global pointer on the first module.
  EXPECT_THROW(TKestroDM second, std::logic_error);
  EXPECT_EQ(KestroDM(), &dm);
}

TEST_F(KestroDMTest, RecentFilesKeepTenNewestFirstWithoutDuplicates) {
  {
    TKestroDM dm;
    // Eleven entries go in and the list holds ten, so file1 drops out: index 0 is file11 and index
    // 9 is file2.
    for (int i = 1; i <= 11; ++i) dm.AddEntryToRecentFiles("/data/file" + std::to_string(i) + ".okf");
    ASSERT_EQ(dm.RecentFiles().size(), 10u);
    EXPECT_EQ(dm.GetFullPathForRecentFile(0), "/data/file11.okf");
    EXPECT_EQ(dm.GetFullPathForRecentFile(9), "/data/file2.okf") << "the eleventh pushes the oldest out";

    // The match with file5 replaces that entry, so the size stays at ten and the new spelling
    // moves to the front, with file11 now second.
    dm.AddEntryToRecentFiles("/DATA/FILE5.okf");  // compared without case
    EXPECT_EQ(dm.RecentFiles().size(), 10u);
    EXPECT_EQ(dm.GetFullPathForRecentFile(0), "/DATA/FILE5.okf");

    std::vector<std::string> names;
    dm.GetRecentFileList(names);
    EXPECT_EQ(names[0], "FILE5.okf");
    EXPECT_EQ(names[1], "file11.okf");

    // Removing the front entry leaves nine and puts file11 first again. That same list is what the
    // next module must read back.
    dm.RemoveEntryFromRecentFiles(0);
    dm.RemoveEntryFromRecentFiles(42);  // out of range: ignored
    EXPECT_EQ(dm.GetFullPathForRecentFile(0), "/data/file11.okf");
    EXPECT_EQ(dm.GetFullPathForRecentFile(42), "");
  }
  TKestroDM next;
  ASSERT_EQ(next.RecentFiles().size(), 9u);
  EXPECT_EQ(next.GetFullPathForRecentFile(0), "/data/file11.okf");
}

TEST_F(KestroDMTest, BackupNameIsTheDateAndTime) {
  const TDateTime when = EncodeDate(2014, 3, 5) + EncodeTime(17, 42, 9, 0);
  // Each part is padded with zeros, so March 5 becomes "03 05" and the names sort by time.
  EXPECT_EQ(TKestroDM::BackupFileNameFor(when), "2014 03 05 17_42_09.okf");
  TKestroDM dm;
  const std::string name = dm.BackupFileName();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(name.rfind(dm.DataDirectory() + "Backups/", 0), 0u) << name;
  EXPECT_TRUE(fs::is_directory(dm.DataDirectory() + "Backups"));
}

// The ages of 29 and 27 days sit on either side of the limit for backups, so one file goes and the
// other stays. Temp is removed as a whole, including its subfolder.
TEST_F(KestroDMTest, ShutDownEmptiesTempWithoutFollowingLinksAndDropsOldBackups) {
  TempFolder outside("kestro_outside");
  Touch(outside.Path() / "keep.txt");
  std::string backups;
  {
    TKestroDM dm;
    const std::string temp = dm.TempDirectory();
    Touch(temp + "SensitivityTemp.okf");
    Touch(temp + "sub/inner.txt");
    // If the clean-up followed this link, it would delete files outside the program's own folder.
    fs::create_directory_symlink(outside.Path(), temp + "link");
    backups = dm.BackupDirectory();
    Touch(backups + "old.okf");
    Age(backups + "old.okf", 29);
    Touch(backups + "recent.okf");
    Age(backups + "recent.okf", 27);
    // Old enough to be dropped at 60 days, but inside a subfolder, which the clean-up does not
    // enter.
    Touch(backups + "folder/old.okf");
    Age(backups + "folder/old.okf", 60);
  }
  EXPECT_FALSE(fs::exists(Home() + "Temp"));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt")) << "the link's target must survive";
  EXPECT_FALSE(fs::exists(backups + "old.okf"));
  EXPECT_TRUE(fs::exists(backups + "recent.okf"));
  EXPECT_TRUE(fs::exists(backups + "folder/old.okf")) << "subfolders are left alone";
}

TEST_F(KestroDMTest, FirstStartCopiesOlderSettingsAndRewritesRecentFiles) {
  const fs::path old = root.Path() / "ORU" / "ORU Kestro";
  Touch(old / "Settings" / "Defaults.ini", "[A]\nB=1\n");
  // One entry lies under the old folder and one elsewhere. Only the first is moved to the new
  // home, giving Jobs/a.okf below it. Neither file is ever created, so the rewriting works on the
  // path text alone.
  Touch(old / "RecentFiles.txt", old.string() + "/Jobs/a.okf\n" + "/elsewhere/b.okf\n");
  TKestroDM dm;
  EXPECT_TRUE(fs::exists(Home() + "Settings/Defaults.ini"));
  ASSERT_EQ(dm.RecentFiles().size(), 2u);
  EXPECT_EQ(dm.GetFullPathForRecentFile(0), Home() + "Jobs/a.okf");
  EXPECT_EQ(dm.GetFullPathForRecentFile(1), "/elsewhere/b.okf");
  auto* scripted = &Ui();
  ASSERT_EQ(scripted->Flashes().size(), 1u);
  EXPECT_EQ(scripted->Flashes()[0], "ORU Kestro is updating your file locations - one moment");
}

TEST_F(KestroDMTest, NoCopyOnceTheSettingsFolderExists) {
  // An empty Settings folder is enough to count as an earlier start, so neither the copy nor its
  // message may appear.
  fs::create_directories(Home() + "Settings");
  Touch(root.Path() / "ORU" / "ORU Kestro" / "Settings" / "Defaults.ini");
  TKestroDM dm;
  EXPECT_FALSE(fs::exists(Home() + "Settings/Defaults.ini"));
  EXPECT_TRUE(Ui().Flashes().empty());
}

TEST_F(KestroDMTest, SettingsKeysAndFolders) {
  TKestroDM dm;
  EXPECT_EQ(dm.DataDirectory(), dm.HomeDirectory());
  EXPECT_TRUE(dm.SaveBackups());
  dm.SetSaveBackups(false);
  // Given without a closing slash, the folder is returned with one, which callers rely on when
  // they append a file name directly.
  dm.SetDataDirectory(root.Str() + "/Jobs");
  dm.SetLogoForReport("/pictures/logo.png");
  EXPECT_EQ(dm.DataDirectory(), root.Str() + "/Jobs/");
  EXPECT_EQ(dm.GetLogoForReport(), "/pictures/logo.png");
  for (const std::string& folder : {dm.TemplatesDirectory(), dm.MacroDirectory(), dm.ScriptsDirectory()})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_EQ(dm.IniFileName(), Home() + "orukestro.ini");
  EXPECT_EQ(dm.IniFileName2(), Home() + "orukestro2.ini");

  // A separate reader opened now sees only what is on disk. The default passed below is true, so a
  // false proves that the setter has already written the file.
  TMemIniFile ini(dm.IniFileName());
  EXPECT_FALSE(ini.ReadBool("Backups", "DoBackups", true));

  dm.UserEmail = "surveyor@vantel.example.com";
  EXPECT_FALSE(dm.IsVantelUser()) << "no domain set";
  ini.WriteString("User", "VantelDomain", "@vantel.");
  // TMemIniFile holds changes in memory until this call. The module then finds the new domain
  // without a restart.
  ini.UpdateFile();
  EXPECT_TRUE(dm.IsVantelUser());
}

TEST_F(KestroDMTest, VantelListIsWrittenWithTheDefaultsWhenMissing) {
  TKestroDM dm;
  TStringList list;
  dm.GetValuationGroupNamesListForVantel(list);
  ASSERT_EQ(list.Count(), 31);
  EXPECT_EQ(list[0], "OFF-A");
  EXPECT_EQ(list[30], "REV-GGE");
  EXPECT_TRUE(fs::exists(dm.SettingsDirectory() + "VantelValGroups.txt"));
}

TEST_F(KestroDMTest, DisablingSwitchesOffExactlySixNotifiers) {
  TKestroDM dm;
  // The six notifiers below must all go quiet, while saving the current data and the change of
  // valuation mode are checked to stay live.
  dm.DisableNotificationMessages();
  for (TORUNotify* n : {&dm.NotifyNewFileLoaded, &dm.NotifyNewCalculation,
                        &dm.NotifyDisplayValSettingsChanged, &dm.NotifyValSettingsChanged,
                        &dm.NotifyCurrentlyDisplayedObjectChange, &dm.NotifyEstateDetailsChanged})
    EXPECT_TRUE(n->Disabled()) << n->Name();
  EXPECT_FALSE(dm.NotifySaveCurrentData.Disabled());
  EXPECT_FALSE(dm.nfyValuationModeChanged.Disabled());
  dm.EnableNotificationMessages();
  EXPECT_FALSE(dm.NotifyNewFileLoaded.Disabled());
}

TEST_F(KestroDMTest, ModeAndTargetSettersAnnounceThemselves) {
  TKestroDM dm;
  int mode = 0, target = 0, group = 0;
  TORUNotifyTicket* t1 = dm.nfyValuationModeChanged.GetNotificationTicket("test");
  t1->AfterChangeEvent = [&](TORUNotify*) { ++mode; };
  TORUNotifyTicket* t2 = dm.notifyPropertyValueTargetRequest.GetNotificationTicket("test");
  t2->AfterChangeEvent = [&](TORUNotify*) { ++target; };
  TORUNotifyTicket* t3 = dm.NotifyDisplayValSettingsChanged.GetNotificationTicket("test");
  t3->AfterChangeEvent = [&](TORUNotify*) { ++group; };
  dm.SetCurrentValuationMode(vtDCF);
  // This setter reports through the same notifier as the valuation mode, which is why the mode
  // count ends at 2.
  dm.SetShowTradSlicesChart(true);
  dm.SetTargetPropertyValue(1.5e6);
  dm.SetCurrentlyDisplayedValuationSettingGroup(nullptr);  // ignored
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(group, 0);
  EXPECT_EQ(dm.TargetPropertyValue(), 1.5e6);
  // The callbacks hold references to the local counters, which go out of scope before the module
  // does, so the tickets are removed while the counters still exist.
  for (TORUNotifyTicket* t : {t1, t2, t3}) t->DeleteAndTidy();
}

TEST_F(KestroDMTest, ReachabilityIsATcpConnection) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  // The port is left at 0, so the system picks a free one on bind and getsockname reads it back.
  // This avoids clashes with ports already in use.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening is enough: the system completes a connection from the backlog without an accept
  // call.
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  TKestroDM dm;
  TMemIniFile ini(dm.IniFileName());
  ini.WriteString("Internet", "TestHost", "127.0.0.1");
  ini.WriteString("Internet", "TestPort", std::to_string(port));
  ini.UpdateFile();
  EXPECT_TRUE(dm.CheckForInternetConnection());

  ::close(listener);  // nobody listens there now
  EXPECT_FALSE(dm.CheckForInternetConnection());
  // The .invalid ending is reserved and never resolves, so this covers a failed name lookup,
  // whereas the check before covers a refused connection.
  ini.WriteString("Internet", "TestHost", "no-such-host.invalid");
  ini.UpdateFile();
  EXPECT_FALSE(dm.CheckForInternetConnection());
}

}  // namespace
