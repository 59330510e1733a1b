// The host window from the keyboard and in this desktop's words: Return in
// the login fields starts, START's focus is drawn, the title and the status
// follow the session, and the Files window labels its figures, sends chosen
// files and says where INBOX is when no file manager opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../RmtGatewayTestSupport.h"
#include "../host/FakePortalClient.h"
#include "platform/UserInteraction.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/ui/TSupportHostMainForm.h"
#include "remote_support/ui/TrdFileTransfer.h"

namespace fs = std::filesystem;

namespace {

// A host window whose saved gateway is a local server that accepts and never
// answers: a login started stays under way.
struct SilentHost {
  // The process id in the folder name keeps test processes running at the same time apart.
  SilentHost() : dir(fs::temp_directory_path() / ("rmt_keys_" + std::to_string(::getpid()))) {
    SetUserInteraction(std::make_shared<TScriptedUserInteraction>());
    fs::create_directories(dir);
    // Port 0 lets the system pick a free port. Listening has to come before the settings are
    // saved, because serverPort is only known afterwards.
    silent.listen(QHostAddress::LocalHost, 0);
    {
      TRmtHttpPortalClient c;
      c.SetGateAddr("127.0.0.1");
      c.SetGatePort(std::to_string(silent.serverPort()));
      c.SetDataSecureKey("sk");
      c.SetLoginUserName("host");
      RmtSaveHostSettings((dir / "host.inf").string(), *RmtHostSettingsRecord(c, false, false));
    }
    TSupportHostMainForm::Options options;
    options.SettingsFile = (dir / "host.inf").string();
    options.PositionFile = (dir / "host.ini").string();
    options.InboxPath = (dir / "INBOX").string();
    // Built last: the form takes the gateway from the settings file, and uses the scripted user
    // interaction in place of real dialogs.
    form = std::make_unique<TSupportHostMainForm>(options);
    form->show();
  }
  ~SilentHost() {
    // The form goes first, while the folder and the user interaction it was built with still
    // exist.
    form.reset();
    SetUserInteraction(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
  QTcpServer silent;
  std::unique_ptr<TSupportHostMainForm> form;
};

}  // namespace

// Qt reports the main Return and the keypad Enter as different keys, so handling one does not
// cover the other.
TEST(HostKeys, ReturnOrKeypadEnterInTheLoginFieldsStarts) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
               {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& c : cases) {
    SilentHost host;
    // Both fields are tried in the same window. Logout ends the pending login and must enable
    // START again, which the assertion at the top of the next turn relies on.
    for (QLineEdit* field : {host.form->eUserName, host.form->ePassword}) {
      ASSERT_TRUE(host.form->btnLogin->isEnabled());
      // The password goes into ePassword in both turns. Only the starting key goes to the field
      // under test.
      QTest::keyClicks(host.form->ePassword, "pw");
      QTest::keyClick(field, c.key, c.modifiers);
      EXPECT_FALSE(host.form->btnLogin->isEnabled()) << c.name << ": the login is under way";
      EXPECT_EQ(host.form->lblStatus->text(), "Logging on to the Gateway ...") << c.name;
      host.form->Logout();
    }
  }
}

TEST(HostKeys, StartsFocusIsDrawn) {
  SilentHost host;
  // A widget has keyboard focus only inside the active window, so without this the hasFocus check
  // could fail.
  QApplication::setActiveWindow(host.form.get());
  host.form->eUserName->setFocus();
  // Taken while the name field has the focus, so that the focus is what differs between the two
  // pictures of the button.
  const QImage plain = host.form->btnLogin->grab().toImage();
  host.form->btnLogin->setFocus();
  ASSERT_TRUE(host.form->btnLogin->hasFocus());
  EXPECT_NE(host.form->btnLogin->grab().toImage(), plain) << "the focused START looks different";
}

// Ticking the box may change the status text. Clearing it during a login must bring back the login
// text, not the text of an idle window.
TEST(HostKeys, StatusFollowsStartWhenChangeSettingsIsClearedDuringALogin) {
  SilentHost host;
  host.form->btnLogin->click();
  ASSERT_FALSE(host.form->btnLogin->isEnabled());
  host.form->xAdvanced->click();  // ticked: the settings are asked for
  host.form->xAdvanced->click();  // cleared while START is still grey
  EXPECT_FALSE(host.form->btnLogin->isEnabled());
  EXPECT_EQ(host.form->lblStatus->text(), "Logging on to the Gateway ...");
}

TEST(HostKeys, TitleShowsTheSessionsEndOnlyWhileItRuns) {
  SilentHost host;
  host.form->btnLogin->click();
  // A short interval lets several ticks pass within the 60 ms below, so a tick that wrote a
  // session end without a login would show in the title.
  host.form->TimerCount->setInterval(10);
  RunFor(60);
  EXPECT_EQ(host.form->cTitleBar->text(), "ORU Remote Support") << "not logged in: no session to end";
  // The gateway goes away before the logout, and the title must still be the plain one.
  host.silent.close();
  host.form->Logout();
  EXPECT_EQ(host.form->cTitleBar->text(), "ORU Remote Support");
}

// No network is used: the fake client records what the transfer module sends, and the window's two
// function hooks take the place of the file picker and the file manager.
TEST(FilesWindow, LabelsItsFiguresSendsChosenFilesAndSaysWhereInboxIs) {
  const fs::path dir = fs::temp_directory_path() / ("rmt_files_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "report.txt") << "figures";
  FakePortalClient client;
  TRmtPFileTransfer files;
  files.BeTheHost = true;
  files.FileInboxPath = (dir / "INBOX").string();
  files.AccessControl = false;
  files.SetClient(&client);
  {
    // The window holds a pointer to files, so it ends with this block, before the module is
    // detached.
    TrdFileTransfer window;
    window.myUI.SetUserName("staff");
    window.myUI.SetModule(&files);
    window.show();
    EXPECT_EQ(window.lSendFileName->text(), "Nothing sent yet");
    EXPECT_EQ(window.lRecvFileName->text(), "Nothing received yet");
    for (QLabel* l : {window.lSendCurrent, window.lSendTotal, window.lRecvTotal})
      EXPECT_EQ(l->text(), "none");

    window.ChooseFiles = [&](QWidget*) {
      return QStringList{QString::fromStdString((dir / "report.txt").string())};
    };
    // Puts staff into the file module as the partner. The log is cleared afterwards, so only what
    // the click sends is compared.
    client.Joined("file", "staff");
    client.log.clear();
    window.btnSendFile->click();
    // The whole log is compared, so one chosen file must give exactly one offer, addressed to
    // staff.
    EXPECT_EQ(client.log, std::vector<std::string>{"to staff: putfile path,size,id"})
        << "the chosen file is offered to the partner";

    ASSERT_NE(window.myUI.Module(), nullptr);
    // False plays a desktop where nothing opens the folder. The window must then show the place in
    // its label.
    window.OpenFolder = [](const QString&) { return false; };
    window.btnInbox->click();
    EXPECT_FALSE(window.lInbox->isHidden());
    EXPECT_TRUE(window.lInbox->text().startsWith("No file manager") &&
                window.lInbox->text().endsWith("INBOX"))
        << window.lInbox->text().toStdString();
    // The label's text need only end with INBOX, while the tooltip must end with the full path.
    EXPECT_TRUE(window.lInbox->toolTip().endsWith(QString::fromStdString((dir / "INBOX").string())))
        << "the whole place, when the label is cut";
    // A later success must also clear the message left by the failed try.
    window.OpenFolder = [](const QString&) { return true; };
    window.btnInbox->click();
    EXPECT_TRUE(window.lInbox->isHidden());
  }
  // Detached while the client and the module both still exist.
  files.SetClient(nullptr);
  fs::remove_all(dir);
}
