// The connect question about a supporter on neither access list, asked by
// the host window against the test gateway: the session goes on while it is
// open, and no answer in time refuses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "../RmtGatewayTestSupport.h"
#include "platform/UserInteraction.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "remote_support/ui/TSupportHostMainForm.h"
#include "tests/remote_support/RmtXvfb.h"

#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// A supporter watching the host's desktop: counts the frames it receives.
struct Watcher : TRmtPModule {
  // Logs in under the given name with the password the gateway command line gives it, for example
  // "eve" with "evepw". OnStart and the module are set before SetActive, so the start event and
  // the first calls cannot be missed.
  explicit Watcher(const std::string& port, const std::string& user) {
    client.SetGateAddr("127.0.0.1");
    client.SetGatePort(port);
    client.SetDataEncrypt(16);
    client.SetDataForceEncrypt(true);
    client.SetDataSecureKey("sk");
    client.SetLoginUserName(user);
    client.SetLoginPassword(user + "pw");
    client.OnStart = [this](TAbsPortalClient*, TRmtValueObject*) { started = true; };
    SetClient(&client);
    client.SetActive(true);
  }
  // Takes the module off the client before disconnecting, while the counters and the client both
  // still exist.
  ~Watcher() override {
    SetClient(nullptr);
    client.Disconnect();
  }
  void DataReceived(Sender, const std::string&, TRmtFunctionInfo& call) override {
    if (call.FunctionName() != "desk") return;
    // IsNull is false when the part is present, so each line adds 1 or 0. A call that carries both
    // parts counts in both.
    inits += !call.IsNull("init");
    nexts += !call.IsNull("next");
  }
  TRmtHttpPortalClient client;
  bool started = false;
  int inits = 0, nexts = 0;
};

// Fills the whole 64x40 root window with one colour, so the host has a changed screen to send.
void Paint(Display* dpy, unsigned long rgb) {
  GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, nullptr);
  XSetForeground(dpy, gc, rgb);
  XFillRectangle(dpy, DefaultRootWindow(dpy), gc, 0, 0, 64, 40);
  XFreeGC(dpy, gc);
  // Xlib buffers requests. Without this wait the fill might still be unsent when the test starts
  // counting frames.
  XSync(dpy, False);
}

}  // namespace

// Three supporters play the three outcomes: staff is admitted beforehand and must keep receiving,
// eve gets no answer and must receive nothing, and ann is answered with Yes.
TEST(SupportHostMainForm, AStrangersQuestionDoesNotStopTheAdmittedSupporter) {
  UserInteractionGuard ui;
  const fs::path dir = fs::temp_directory_path() / ("rmt_ask_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Xvfb server("64x40x24");
  ASSERT_FALSE(server.Name().empty());
  Display* dpy = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(dpy, nullptr);
  // The host's password equals its user name. The test sets only UserName and leaves the password
  // to the form, which falls back to the name.
  TestGateway gateway({"--user", "host:host", "--user", "staff:staffpw", "--user", "eve:evepw", "--user",
                       "ann:annpw", "--secure-key", "sk", "--hold-ms", "300"});
  ASSERT_FALSE(gateway.Port().empty());
  {
    TRmtHttpPortalClient c;
    c.SetGateAddr("127.0.0.1");
    c.SetGatePort(gateway.Port());
    c.SetDataSecureKey("sk");
    ASSERT_TRUE(RmtSaveHostSettings((dir / "host.inf").string(), *RmtHostSettingsRecord(c, false, false)));
  }
  TSupportHostMainForm::Options options;
  options.UserName = "host";
  options.SettingsFile = (dir / "host.inf").string();
  options.PositionFile = (dir / "host.ini").string();
  options.InboxPath = (dir / "INBOX").string();
  {
    // The form and the watchers live in this block, so they are gone before the display is closed
    // and the folder with the form's files is removed.
    TSupportHostMainForm form(options);
    form.ConfirmTimeoutMs = 2000;  // a minute in the program
    // Points the desktop module at the Xvfb server, so the frames show what Paint draws there. It
    // is set before show, ahead of any supporter joining.
    form.PDesktopHost().OpenDesktop = [&](std::string& problem) {
      return std::unique_ptr<TRmtDesktop>(TRmtX11Desktop::Open(server.Name(), problem));
    };
    form.show();
    ASSERT_TRUE(RunUntil([&] { return form.Pages->currentWidget() == form.tsHosting; }))
        << form.lblStatus->text().toStdString();
    // Only staff goes on the list. Eve and ann stay off it, and that is what makes their joins
    // ask.
    form.PClient().AddGUser("staff");

    Watcher staff(gateway.Port(), "staff"), eve(gateway.Port(), "eve"), ann(gateway.Port(), "ann");
    ASSERT_TRUE(RunUntil([&] { return staff.started && eve.started && ann.started; }));
    gateway.Command("join host idesk staff");
    ASSERT_TRUE(RunUntil([&] { return staff.inits > 0; }));

    // A stranger joins: the question opens, No is the default, and the
    // admitted supporter's frames keep coming while it is open.
    gateway.Command("join host idesk eve");
    // Eve now asks for two things, the desktop and a chat. Both must share one question, which the
    // later comparison with box checks.
    auto chat = std::make_unique<TRmtFunctionInfo>();
    chat->SetFunctionName("chat");
    eve.client.SendToUser(nullptr, "host", std::move(chat));
    ASSERT_TRUE(RunUntil([&] { return form.Question("eve") != nullptr; }));
    QMessageBox* box = form.Question("eve");
    EXPECT_EQ(box->text(), "Allow \"eve\" to connect to this computer?");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // Taken once the question is open, so frames sent earlier do not count.
    const int before = staff.nexts;
    // Each colour differs from the one before, so every fill changes the picture. Four fills need
    // only three new frames, which leaves room for two fills to fall into one.
    for (unsigned long colour : {0xFF0000ul, 0x00FF00ul, 0x0000FFul, 0xFFFFFFul}) {
      Paint(dpy, colour);
      RunFor(150);
    }
    EXPECT_TRUE(RunUntil([&] { return staff.nexts >= before + 3; }, 1500))
        << "frames stopped while the question was open: " << staff.nexts - before;
    EXPECT_EQ(form.Question("eve"), box) << "still open, and only one for eve";

    // No answer in time refuses: eve sees nothing and gets no chat room.
    ASSERT_TRUE(RunUntil([&] { return form.Question("eve") == nullptr; }, 5000));
    // A frame that must not come cannot be waited for, so the test lets time pass for a late one
    // to show up before it checks.
    RunFor(800);
    EXPECT_EQ(eve.inits, 0);
    EXPECT_EQ(form.ChatForm(), nullptr);

    // Yes admits.
    gateway.Command("join host idesk ann");
    // By now eve's question has closed, so this also shows that an earlier refusal does not block
    // the next stranger's question.
    ASSERT_TRUE(RunUntil([&] { return form.Question("ann") != nullptr; }));
    form.Question("ann")->button(QMessageBox::Yes)->click();
    EXPECT_TRUE(RunUntil([&] { return ann.inits > 0; }));
    form.PClient().Disconnect();
  }
  XCloseDisplay(dpy);
  fs::remove_all(dir);
}
