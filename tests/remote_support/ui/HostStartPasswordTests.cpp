// The password that goes with the start-up address: the address form by
// default, another one when the settings name it, and a saved one before both.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/UserInteraction.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TSupportHostMainForm.h"

namespace fs = std::filesystem;

namespace {

// One way of filling the password box: what the settings file holds, and the password the form
// must then use.
struct StartCase {
  const char* name;
  bool savePassword;
  const char* startPassword;  // the setting; nullptr: not in the file
  std::string expected;
};

class HostStartPassword : public ::testing::TestWithParam<StartCase> {};

}  // namespace

TEST_P(HostStartPassword, FillsThePasswordBox) {
  const StartCase& c = GetParam();
  UserInteractionGuard ui;
  // The case name in the folder keeps the parameterised cases apart even within one process.
  const fs::path dir = fs::temp_directory_path() / ("rmt_start_" + std::to_string(::getpid()) + c.name);
  fs::create_directories(dir);
  {
    TRmtHttpPortalClient stored;
    stored.SetGateAddr("127.0.0.1");
    stored.SetGatePort("9");  // nothing answers there
    stored.SetLoginUserName("earlier");
    stored.SetLoginPassword("saved");
    auto record = RmtHostSettingsRecord(stored, c.savePassword, false);
    // With nullptr the setting is left out altogether, which is not the same as storing an empty
    // one.
    if (c.startPassword) record->SetAsString("StartPassword", c.startPassword);
    ASSERT_TRUE(RmtSaveHostSettings((dir / "host.inf").string(), *record));
  }
  {
    TSupportHostMainForm::Options o;
    o.UserName = "ab_c.d";
    o.SettingsFile = (dir / "host.inf").string();
    o.PositionFile = (dir / "host.ini").string();
    o.InboxPath = (dir / "INBOX").string();
    TSupportHostMainForm form(o);
    form.show();
    EXPECT_EQ(form.eUserName->text(), "ab_c.d");
    EXPECT_EQ(form.PClient().LoginPassword(), c.expected);
    // Ends the login attempt that show started before the settings are written again.
    form.PClient().Disconnect();
    // Saving writes the file anew. A StartPassword in it must survive, and one that was not there
    // must not appear.
    form.SaveHostSettings();
    auto saved = RmtLoadHostSettings(o.SettingsFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->IsNull("StartPassword"), c.startPassword == nullptr) << "the setting is kept";
  }
  fs::remove_all(dir);
}

// Without saving, the stored "saved" does not reach the file, so the first case falls back to the
// address form "ab_c.d" and the second to "other". In the third case the file holds both "saved"
// and "other", and "saved" wins.
INSTANTIATE_TEST_SUITE_P(Start, HostStartPassword,
                         ::testing::Values(StartCase{"AddressForm", false, nullptr, "ab_c.d"},
                                           StartCase{"FromTheSettings", false, "other", "other"},
                                           StartCase{"SavedComesFirst", true, "other", "saved"}),
                         [](const auto& info) { return std::string(info.param.name); });
