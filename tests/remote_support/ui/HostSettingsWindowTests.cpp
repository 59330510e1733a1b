/*
 * Drives the host's settings window with mouse clicks and checks that OK writes each choice to the
 * object that owns it: the allowed users to the client, the desktop rights and full screen to the
 * desktop module, and the chat right to the chat module. ShowFor hands the window these objects
 * and has to come first, since the controls take their state from them.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/host/TRmtPDesktopHost.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/ui/TrdHostSettings.h"

namespace {

// Clicks 5 pixels from the left edge at half height, where a check box has its indicator. The
// middle of a wide box may lie beyond its text, where a click does nothing.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }

}  // namespace

TEST(HostSettingsWindow, RightsAndFullScreenAreStoredOnOk) {
  TRmtHttpPortalClient client;
  TRmtPDesktopHost desktop;
  TRmtPChat chat;
  TRmtPFileTransfer files;
  desktop.SetGFullScreen(false);
  TrdHostSettings window;
  window.ShowFor(&client, &desktop, &chat, &files);
  EXPECT_TRUE(window.xAllowUsersList->isEnabled()) << "not hosting: the allowed users can change";
  EXPECT_FALSE(window.eUsers->isEnabled());

  Click(window.xAllowUsersList);
  EXPECT_TRUE(window.eUsers->isEnabled());
  window.eUsers->addItem("ann");
  Click(window.users.Control);    // off
  Click(window.superUsers.Chat);  // off
  Click(window.xFullScreen);      // on
  Click(window.btnOK);

  EXPECT_TRUE(client.GRestrictAccess());
  EXPECT_EQ(client.GUsers(), std::vector<std::string>{"ann"});
  EXPECT_FALSE(desktop.GAllowControl());
  // The view right was not touched and must come through OK unchanged.
  EXPECT_TRUE(desktop.GAllowView());
  EXPECT_FALSE(chat.GAllowJoin_Super());
  EXPECT_TRUE(desktop.GFullScreen());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(desktop.ScreenRect, (TRmtRect{0, 0, screen.width(), screen.height()}))
      << "the whole screen, unasked";
}
