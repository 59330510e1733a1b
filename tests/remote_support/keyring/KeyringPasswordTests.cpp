// The saved password where a desktop keyring runs: a Secret Service of the
// test's own, started once for the program and stopped at its end.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/UserInteraction.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/host/RmtKeyring.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TSupportHostMainForm.h"
#include "remote_support/ui/TrdClientSettings.h"
#include "tests/remote_support/keyring/PrivateSecretService.h"
#include "tests/remote_support/ui/HostFiles.h"

namespace fs = std::filesystem;

namespace {

// Null before the first test and again after the last; the tests reach the service through it.
PrivateSecretService* service = nullptr;

// Registered while static objects are set up, before the tests run. GoogleTest takes ownership of
// the registered object, so nothing here deletes it.
class SecretServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { service = new PrivateSecretService; }
  void TearDown() override {
    delete service;
    service = nullptr;
  }
};
::testing::Environment* const secretService =
    ::testing::AddGlobalTestEnvironment(new SecretServiceEnvironment);

// Typed through the keyboard: blanks and quotes, no letters beyond ASCII.
const std::string Password = "Pa ss \"word\" 1";

struct KeyringHost : ::testing::Test {
  // The folder's name holds the process id and is thus the same for the tests of one run, one
  // after another.
  KeyringHost()
      : dir(fs::temp_directory_path() / ("rmt_keyring_host_" + std::to_string(::getpid()))),
        options(HostFilesIn(dir)) {
    fs::create_directories(dir);
    SetRmtTransportLogFolder(dir.string());
  }
  ~KeyringHost() override {
    // The service outlives the single test and the next test uses the same settings path, so an
    // entry left here would be found there.
    RmtKeyringClear(options.SettingsFile);
    // Logging is turned away from the folder before the folder is deleted.
    SetRmtTransportLogFolder("");
    fs::remove_all(dir);
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test's body.
    ASSERT_TRUE(service && service->Running()) << "the private Secret Service did not start";
  }
  // Reads the file anew at each call, so it shows what is on disk and not what a form holds.
  std::unique_ptr<TRmtRecord> Stored() const { return RmtLoadHostSettings(options.SettingsFile); }
  // Everything the program logged; the password is never in it.
  std::string Log() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.path().extension() == ".log") {
        std::ifstream in(e.path(), std::ios::binary);
        all += std::string(std::istreambuf_iterator<char>(in), {});
      }
    return all;
  }

  UserInteractionGuard ui;
  fs::path dir;
  // Must stay below dir: members are set up in the order of their declaration, and the options are
  // built from it.
  TSupportHostMainForm::Options options;
};

}  // namespace

TEST_F(KeyringHost, EachSettingsFileKeepsOnePasswordForItsUser) {
  const std::string a = (dir / "a.inf").string(), b = (dir / "b.inf").string();
  // Letters beyond ASCII are tried here, where the text goes straight to the keyring; the tests
  // with a form keep to ASCII.
  const std::string password = "Pä ss \"wörd\" 1";
  ASSERT_TRUE(RmtKeyringStore(a, "u", password));
  EXPECT_EQ(RmtKeyringLookup(a, "u"), password);
  EXPECT_EQ(RmtKeyringLookup(a, "other"), std::nullopt);
  // The same user under another settings file has no password, so both file and user have to
  // match.
  EXPECT_EQ(RmtKeyringLookup(b, "u"), std::nullopt);
  // Another user of the same file replaces the first.
  ASSERT_TRUE(RmtKeyringStore(a, "v", "second"));
  EXPECT_EQ(RmtKeyringLookup(a, "u"), std::nullopt);
  EXPECT_EQ(RmtKeyringLookup(a, "v"), "second");
  // Also needed as cleanup, since the fixture clears just the entry of its own settings file.
  EXPECT_TRUE(RmtKeyringClear(a));
  EXPECT_EQ(RmtKeyringLookup(a, "v"), std::nullopt);
}

TEST_F(KeyringHost, ASavedPasswordGoesToTheKeyringAndNeverIntoTheFile) {
  {
    // The first form is gone before the second is made, so the second can get the password just
    // from what was stored.
    TSupportHostMainForm form(options);
    form.show();
    QTest::keyClicks(form.eUserName, "ab_c.d");
    QTest::keyClicks(form.ePassword, QString::fromStdString(Password));
    // Aims at the left edge, where the box is drawn, because Qt ignores clicks beside the box and
    // its text.
    QTest::mouseClick(form.xSavePassword, Qt::LeftButton, {}, QPoint(5, form.xSavePassword->height() / 2));
    ASSERT_TRUE(form.xSavePassword->isChecked());
    form.SaveHostSettings();
    auto stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->AsBoolean("SavePassword"));
    // The two checks belong together: the file remembers that a password was saved, the keyring
    // holds the password itself.
    EXPECT_TRUE(stored->IsNull("Password")) << "the file keeps no password beside a keyring";
    EXPECT_EQ(RmtKeyringLookup(options.SettingsFile, "ab_c.d"), Password);
  }
  {
    TSupportHostMainForm form(options);
    // Filled by the constructor, before the form is shown.
    EXPECT_EQ(form.ePassword->text().toStdString(), Password) << "read back from the keyring";
    EXPECT_TRUE(form.xSavePassword->isChecked());
    // Save unticked: the keyring forgets it.
    form.show();
    // The box was loaded ticked, so this click unticks it. Saving then has to delete the entry and
    // not merely stop updating it.
    QTest::mouseClick(form.xSavePassword, Qt::LeftButton, {}, QPoint(5, form.xSavePassword->height() / 2));
    form.SaveHostSettings();
    EXPECT_EQ(RmtKeyringLookup(options.SettingsFile, "ab_c.d"), std::nullopt);
    EXPECT_FALSE(Stored()->AsBoolean("SavePassword"));
  }
  EXPECT_EQ(Log().find(Password), std::string::npos);
}

TEST_F(KeyringHost, APasswordSavedInTheFileMovesToTheKeyring) {
  {
    // Writes the file without a form, so the password really is in it; true asks for that.
    TRmtHttpPortalClient c;
    c.SetGateAddr("127.0.0.1");
    c.SetGatePort("9");
    c.SetLoginUserName("earlier");
    c.SetLoginPassword(Password);
    ASSERT_TRUE(RmtSaveHostSettings(options.SettingsFile, *RmtHostSettingsRecord(c, true, false)));
    // Checks the starting point, without which finding no password later would prove nothing.
    ASSERT_EQ(Stored()->AsString("Password"), Password);
  }
  // Building the form is enough for the move; the test does not save. The field is filled all the
  // same, and the entry is filed under the user named in the file.
  TSupportHostMainForm form(options);
  EXPECT_EQ(form.ePassword->text().toStdString(), Password);
  EXPECT_EQ(RmtKeyringLookup(options.SettingsFile, "earlier"), Password);
  auto stored = Stored();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->IsNull("Password")) << "moved out of the file";
  EXPECT_TRUE(stored->AsBoolean("SavePassword"));
  EXPECT_EQ(stored->AsString("Address"), "127.0.0.1") << "the other settings stay";
  EXPECT_EQ(Log().find(Password), std::string::npos);
}

TEST_F(KeyringHost, TheSettingsDialogSaysNothingAboutTheFile) {
  TRmtHttpPortalClient client;
  TrdClientSettings dialog(client);
  // A label in a hidden window counts as not visible, so without show the check would pass
  // whatever the label's state.
  dialog.show();
  EXPECT_FALSE(dialog.lblPasswordPlace->isVisible());
}
