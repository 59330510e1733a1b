// The data-link file: where it is kept, what it holds, who may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "data/database/DBLinkFile.h"
#include "data/database/PasswordDigest.h"
#include "data/database/dmKestroDB.h"
#include "model/settings/ORUFolders.h"
#include "platform/IniFile.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Checks the file that tells the program which database to open, and the passwords kept beside it.
// The fixture tests turn the home directory to a temporary folder, write or create link files
// there, read them back and look at the permission bits on disk. The digest test works in memory
// alone. The tool test runs the password program as a child process and judges it by its exit
// status and by the DB.ini it leaves.
class DBLinkFile : public ::testing::Test {
 protected:
  // The old override is saved before it is replaced, because TearDown puts it back. Otherwise
  // later tests would point at a folder that is removed with this fixture.
  void SetUp() override {
    FSaved = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride(FFolder.Str() + "/Home/");
  }
  void TearDown() override { TORUFolders::SetHomeDirectoryOverride(FSaved); }
  kestro_test::TempFolder FFolder{"kestro_udl"};
  std::string FSaved;
};

TEST_F(DBLinkFile, AFirstUseWritesDBIniAndAPrivateLinkToTheEmbeddedDatabase) {
  TdmdKestroDB db;
  db.SettingsDirectory = FFolder.Str() + "/Settings/";
  // This call does the first-use work: the DB.ini entry and the link file checked below exist only
  // after it, so it comes first.
  std::string path = db.DBUDLPathName();
  EXPECT_EQ(db.SettingsDirectory + "ORUKestroDatabase.udl", path);
  EXPECT_EQ(path, TMemIniFile(db.SettingsDirectory + "DB.ini").ReadString("DB", "UDLPath", ""));
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  // The mask 0777 drops the file type bits that stat also returns, leaving read and write for the
  // owner alone.
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  TDBLink link = ReadDBLinkFile(path);
  EXPECT_EQ(TDBBackend::dbSQLite, link.Backend);
  db.PrepareDatabase();
  EXPECT_TRUE(db.KestroConnection().TableExists("PropertyValuations"));
  EXPECT_TRUE(db.KestroConnection().TableExists("ValuationGroups"));
}

TEST_F(DBLinkFile, ALinkOthersMayReadThatHoldsAPasswordIsMadePrivateWithOneWarning) {
  UserInteractionGuard ui;
  const std::string path = FFolder.Str() + "/shared.udl";
  WriteDBLinkFile(path, {TDBBackend::dbPostgreSQL, "host=db user=me password=secret"});
  // chmod sets the mode whatever the write or the umask gave the file, so the read below surely
  // meets a link that others may read.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  EXPECT_EQ("host=db user=me password=secret", ReadDBLinkFile(path).ConnectionString);
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  // The second read finds the mode already 0600, so the number of dialogs stays at one.
  ReadDBLinkFile(path);
  ASSERT_EQ(1u, ui.Scripted()->Dialogs().size());
  EXPECT_NE(std::string::npos, ui.Scripted()->Dialogs()[0].text.find("now readable by you only"));
  // without a password the file is left as it is
  WriteDBLinkFile(path, {TDBBackend::dbPostgreSQL, "host=db user=me"});
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  ReadDBLinkFile(path);
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777u);
  // The count runs over the whole test: the one dialog is still that of the first part, so this
  // read added none.
  EXPECT_EQ(1u, ui.Scripted()->Dialogs().size());
}

TEST_F(DBLinkFile, ALinkNamedInDBIniIsKeptAndRoundTrips) {
  std::string link = FFolder.Str() + "/team.udl";
  WriteDBLinkFile(link, {TDBBackend::dbPostgreSQL, "host=db.example dbname=valuations user=surveyor"});
  TIniFile(FFolder.Str() + "/DB.ini").WriteString("DB", "UDLPath", link);
  // The second path is only the fallback for a DB.ini without an entry, so it must not come back
  // here.
  EXPECT_EQ(link, DBLinkPathFromIni(FFolder.Str() + "/DB.ini", FFolder.Str() + "/other.udl"));
  TDBLink read = ReadDBLinkFile(link);
  EXPECT_EQ(TDBBackend::dbPostgreSQL, read.Backend);
  EXPECT_EQ("host=db.example dbname=valuations user=surveyor", read.ConnectionString);
  // A line break in the connection string would put a line of its own, here a bracketed one, into
  // the link file, so the write throws.
  EXPECT_THROW(WriteDBLinkFile(link, {TDBBackend::dbODBC, "DSN=x\n[Link]"}), Exception);
}

TEST(PasswordDigest, VerifiesOnlyTheSamePasswordAndHoldsNoClearText) {
  std::string digest = MakePasswordDigest("Sesame-42");
  EXPECT_EQ(std::string::npos, digest.find("Sesame"));
  EXPECT_NE(digest, MakePasswordDigest("Sesame-42")) << "salted";
  EXPECT_TRUE(VerifyPasswordDigest("Sesame-42", digest));
  for (const char* wrong : {"sesame-42", ""}) EXPECT_FALSE(VerifyPasswordDigest(wrong, digest)) << wrong;
  // Malformed digests must fail the check instead of throwing: an empty one, clear text, one with
  // the number 0, and one with "zz", which is not hexadecimal.
  for (const char* bad : {"", "Sesame-42", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$1000$zz$00"})
    EXPECT_FALSE(VerifyPasswordDigest("Sesame-42", bad)) << bad;
}

}  // namespace

namespace {

// Runs the password tool on AFolder with ALines as its standard input.
int SetPassword(const std::string& AFolder, const std::string& AWhich, const std::string& ALines) {
  // The quotes keep a folder name with spaces as one argument. The tool's error output is dropped
  // to keep the test log readable.
  const std::string command =
      std::string(KESTRO_DB_PASSWORDS) + " --settings '" + AFolder + "' " + AWhich + " 2>/dev/null";
  FILE* tool = ::popen(command.c_str(), "w");
  if (!tool) return -1;
  std::fputs(ALines.c_str(), tool);
  // pclose waits for the tool to end, so DB.ini is complete when this returns.
  return WEXITSTATUS(::pclose(tool));
}

TEST(DBPasswordsTool, WritesOnlyADigestOfAPasswordGivenTwice) {
  kestro_test::TempFolder folder("kestro_dbpw");
  const std::string ini = folder.Str() + "/DB.ini";
  TIniFile(ini).WriteString("DB", "UDLPath", "/somewhere/team.udl");
  EXPECT_NE(0, SetPassword(folder.Str(), "admin", "Open-Sesame\nOpen-Sesamy\n")) << "entries differ";
  EXPECT_NE(0, SetPassword(folder.Str(), "admin", "\n\n")) << "empty";
  // Neither refused try may leave an entry behind, so the default comes back.
  EXPECT_EQ("", TMemIniFile(ini).ReadString("Admin", "AdminPassword", ""));

  ASSERT_EQ(0, SetPassword(folder.Str(), "admin", "Open-Sesame\nOpen-Sesame\n"));
  ASSERT_EQ(0, SetPassword(folder.Str(), "delete", "Clear-All\nClear-All\n"));
  // Read only after both runs, since the object must see the entries of the two of them.
  TMemIniFile read(ini);
  const std::string admin = read.ReadString("Admin", "AdminPassword", "");
  EXPECT_EQ(std::string::npos, admin.find("Sesame"));
  EXPECT_TRUE(VerifyPasswordDigest("Open-Sesame", admin));
  EXPECT_FALSE(VerifyPasswordDigest("OPEN-SESAME", admin));
  EXPECT_TRUE(VerifyPasswordDigest("Clear-All", read.ReadString("Admin", "DeletePassword", "")));
  EXPECT_EQ("/somewhere/team.udl", read.ReadString("DB", "UDLPath", "")) << "the rest of DB.ini stays";
}

}  // namespace
