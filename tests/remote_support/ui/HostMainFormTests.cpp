// The host window, offscreen, against the test gateway and an Xvfb desktop:
// log in, a supporter watches, sends a file and chats, and the session ends
// after 30 minutes on a fixed clock.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../RmtGatewayTestSupport.h"
#include "SupporterClient.h"
#include "platform/Clock.h"
#include "platform/UserInteraction.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/host/RmtStartup.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/ui/TSupportHostMainForm.h"
#include "tests/remote_support/RmtXvfb.h"

namespace fs = std::filesystem;

namespace {

// Counts the frames a supporter receives.
struct Frames : TRmtPModule {
  int inits = 0;
  void DataReceived(Sender, const std::string&, TRmtFunctionInfo& call) override {
    // Counts only "desk" calls with an "init" part. Later "next" parts are left out, so a value
    // above zero means the picture has started to arrive.
    if (call.FunctionName() == "desk" && !call.IsNull("init")) ++inits;
  }
};

// Removes the folder in its destructor, so it also goes when a failed ASSERT leaves the test
// early.
struct Folder {
  Folder() : dir(fs::temp_directory_path() / ("rmt_form_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~Folder() { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

// One long session in which each step builds on the one before. Locals are destroyed in reverse
// order, so the form goes before the gateway, the display and the folder it uses.
TEST(SupportHostMainForm, ScriptedSupportSession) {
  // The clock stands at 9:00 until the test advances it, so the 30-minute end is exactly 9:30
  // however slowly the test runs.
  ClockGuard clock(EncodeDateTime(2026, 3, 2, 9, 0, 0, 0));
  auto ui = std::make_shared<TScriptedUserInteraction>();
  SetUserInteraction(ui);
  Folder folder;
  Xvfb server("64x40x24");
  ASSERT_FALSE(server.Name().empty());
  // The gateway's account for the address has the address form as its password.
  TestGateway gateway(
      {"--user", "ab_c.d:ab_c.d", "--user", "staff:staffpw", "--secure-key", "sk", "--hold-ms", "300"});
  ASSERT_FALSE(gateway.Port().empty());

  // Stored settings: the gateway, a user name, no password.
  const std::string settings = (folder.dir / "host.inf").string();
  {
    TRmtHttpPortalClient c;
    c.SetGateAddr("127.0.0.1");
    c.SetGatePort(gateway.Port());
    c.SetDataSecureKey("sk");
    // Differs from the start-up address, so the check of eUserName shows that the address wins
    // over the stored name.
    c.SetLoginUserName("earlier");
    ASSERT_TRUE(RmtSaveHostSettings(settings, *RmtHostSettingsRecord(c, false, false)));
  }
  TSupportHostMainForm::Options options;
  options.UserName = RmtParseStartup({"a b@c.d"}).UserName;
  options.SettingsFile = settings;
  options.PositionFile = (folder.dir / "host.ini").string();
  options.InboxPath = (folder.dir / "INBOX").string();
  TSupportHostMainForm form(options);
  // The frames come from the Xvfb server, not from the offscreen window system the form itself
  // runs on.
  form.PDesktopHost().OpenDesktop = [&](std::string& problem) {
    return std::unique_ptr<TRmtDesktop>(TRmtX11Desktop::Open(server.Name(), problem));
  };
  EXPECT_EQ(form.btnGateway->text().toStdString(), "127.0.0.1:" + gateway.Port());

  // Started with the address and no saved password: it logs in at once.
  form.show();
  EXPECT_EQ(form.eUserName->text(), "ab_c.d");
  EXPECT_EQ(form.PClient().LoginPassword(), "ab_c.d") << "the address form is the default password";
  ASSERT_TRUE(RunUntil([&] { return form.Pages->currentWidget() == form.tsHosting; }))
      << form.lblStatus->text().toStdString();
  EXPECT_EQ(form.lblStatus->text(), "Connected as Host \"ab_c.d\".");
  // Login happens at the fixed 9:00, and 30 minutes give 9:30.
  EXPECT_EQ(form.SessionEnd(), EncodeDateTime(2026, 3, 2, 9, 30, 0, 0));
  // Read back from disk: the login password was filled in by default, and it must not end up in
  // the file.
  auto saved = RmtLoadHostSettings(settings);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->IsNull("Password")) << "Save is not ticked";
  // Puts staff on the access list, so the join below needs no question to be answered.
  form.PClient().AddGUser("staff");

  // A supporter logs in, watches, sends a file and chats.
  TRmtHttpPortalClient staff;
  SetUpSupporter(staff, gateway.Port());
  Frames frames;
  TRmtPFileTransfer files;
  TRmtPChat chat;
  // The three modules share one client and are attached before it goes active, so no early call
  // finds its module missing.
  frames.SetClient(&staff);
  files.SetClient(&staff);
  chat.SetClient(&staff);
  staff.GwStoreParams = false;
  staff.SetGUsers({"ab_c.d"});
  bool started = false;
  staff.OnStart = [&](TAbsPortalClient*, TRmtValueObject*) { started = true; };
  staff.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return started; }));

  gateway.Command("join ab_c.d idesk staff");
  ASSERT_TRUE(RunUntil([&] { return frames.inits > 0; })) << "one frame arrives";
  EXPECT_EQ(form.ConnectedDesktopUsers(), 1);
  EXPECT_TRUE(form.pSendFiles->isVisible());

  // Both callbacks below append to this list, so the sizes stand in order of arrival whichever
  // callback reports the last piece.
  std::vector<int64_t> chunks;
  form.PFileTrans().On_FileRecv = [&](TRmtPFileTransfer*, const std::string&, const std::string&, int64_t n) {
    chunks.push_back(n);
  };
  form.PFileTrans().On_FileRecvStop = [&](TRmtPFileTransfer*, const std::string&, const std::string&,
                                          int64_t n) { chunks.push_back(n); };
  const fs::path big = folder.dir / "big.bin";
  {
    std::ofstream out(big, std::ios::binary);
    // 250000 bytes is not a multiple of the chunk size, so the transfer has to end with a short
    // piece.
    for (int i = 0; i < 250000; ++i) out.put(static_cast<char>(i % 251));
  }
  files.Send("ab_c.d", big.string());
  ASSERT_TRUE(RunUntil([&] { return chunks.size() >= 3; }, 20000)) << testing::PrintToString(chunks);
  // Two full pieces of 102400 bytes make 204800, and the remaining 45200 complete the 250000.
  EXPECT_EQ(chunks, (std::vector<int64_t>{102400, 102400, 45200}));
  EXPECT_EQ(fs::file_size(folder.dir / "INBOX" / "big.bin"), 250000u);
  ASSERT_NE(form.FileForm("staff"), nullptr) << "the supporter's file window";
  EXPECT_EQ(form.FileForm("staff")->lRecvTime->text(), "DONE");
  // The figures are in units of 1024 bytes: 250000 / 1024 is about 244.1, shown as 244.
  EXPECT_EQ(form.FileForm("staff")->lRecvTotal->text(), "244 / 244 KB");

  // A colon is a plain character; a hard link planted in the inbox is not
  // written through, and both sides see the file fail.
  std::vector<std::string> failed;
  files.On_FileSendFail = [&](TRmtPFileTransfer*, const std::string&, const std::string& job,
                              const std::string& why) { failed.push_back(job + ": " + why); };
  const fs::path colon = folder.dir / "notes 10:30.txt";
  std::ofstream(colon) << "at half past ten";
  files.Send("ab_c.d", colon.string());
  // The name must arrive unchanged, colon included, because the test looks for exactly this file
  // name.
  ASSERT_TRUE(RunUntil([&] { return fs::exists(folder.dir / "INBOX" / "notes 10:30.txt"); }, 20000));
  ASSERT_TRUE(RunUntil([&] { return form.FileForm("staff")->lRecvTime->text() == "DONE"; }));
  const fs::path outside = folder.dir / "outside.txt";
  std::ofstream(outside) << "keep";
  // Both names now stand for the same file on disk, so writing to planted.txt in INBOX would
  // overwrite outside.txt.
  fs::create_hard_link(outside, folder.dir / "INBOX" / "planted.txt");
  // The file to send needs the same name as the planted one, so it lives in a folder of its own.
  const fs::path planted = folder.dir / "send" / "planted.txt";
  fs::create_directories(planted.parent_path());
  std::ofstream(planted) << "overwrite";
  files.Send("ab_c.d", planted.string());
  ASSERT_TRUE(RunUntil([&] { return !failed.empty(); }, 20000)) << "the supporter hears of it";
  EXPECT_EQ(failed[0],
            "planted.txt: \"planted.txt\": The file in INBOX has other links; it is not written "
            "through.");
  EXPECT_EQ(form.FileForm("staff")->lRecvTime->text(), "FAILED") << "never shown as done";
  // "planted.txt: " is 13 characters, 11 for the name and 2 for the colon and space. Cutting them
  // off leaves the reason alone, which must be the same text on both sides.
  EXPECT_EQ(form.FileForm("staff")->lRecvSpeed->toolTip().toStdString(), failed[0].substr(13))
      << "the reason, cut to the window in the label";
  // The content is compared as well: the linked file must still hold "keep", so a failure reported
  // after a partial write would not pass.
  std::ifstream kept(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

  std::vector<std::string> said;
  form.PChat().On_ChatMessage = [&](TRmtPChat*, const std::string&, const std::string& u,
                                    const std::string& m) { said.push_back(u + ": " + m); };
  // The first message brings up the chat entry in the list of connections. The second is sent once
  // the entry is there and must reach the chat that is now open.
  chat.SendText("ab_c.d", "hello");
  ASSERT_TRUE(
      RunUntil([&] { return !form.eConnected->findItems("staff - Chat", Qt::MatchExactly).isEmpty(); }));
  chat.SendText("ab_c.d", "can you see it?");
  // "hello" may reach the chat too, before or after the window shows.
  ASSERT_TRUE(RunUntil([&] { return !said.empty() && said.back() == "staff: can you see it?"; }))
      << (said.empty() ? std::string("nothing said") : said.back());

  // Ticks before the end show it; the first tick after it logs out.
  form.TimerCount->setInterval(20);
  // Advance counts in days, so 29.0 / 24 / 60 is 29 minutes: the clock shows 9:29, one minute
  // before the end.
  clock.Fixed()->Advance(29.0 / 24 / 60);
  ASSERT_TRUE(RunUntil([&] { return form.cTitleBar->text() == "Session ends: 09:30:00"; }));
  EXPECT_EQ(form.Pages->currentWidget(), form.tsHosting);
  // Two more minutes make it 9:31, past the 9:30 end, so the next tick has to log out.
  clock.Fixed()->Advance(2.0 / 24 / 60);
  ASSERT_TRUE(RunUntil([&] { return form.Pages->currentWidget() == form.tsSetup; }));
  EXPECT_EQ(form.cTitleBar->text(), "ORU Remote Support");
  // The countdown has to stop with the session, or it would go on ticking over the setup page.
  EXPECT_FALSE(form.TimerCount->isActive());

  // The modules are taken off the client before it disconnects, while all of them still exist.
  frames.SetClient(nullptr);
  files.SetClient(nullptr);
  chat.SetClient(nullptr);
  staff.Disconnect();
  SetUserInteraction(nullptr);
}
