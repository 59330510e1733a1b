/*
 * Checks what the settings dialog proposes, how the SSL box changes the port, and what reaches the
 * client. The dialog takes its fields from the client when it is built and writes them back on OK,
 * so each case builds a new dialog and the stored values are read after it closes.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "remote_support/ui/TrdClientSettings.h"

TEST(ClientSettingsDialog, ProposesDefaultsWhenNothingIsStored) {
  TRmtHttpPortalClient client;
  TrdClientSettings dialog(client);
  EXPECT_EQ(dialog.ePort->text(), "80");
  EXPECT_TRUE(dialog.xProxy->isChecked());
  EXPECT_TRUE(dialog.xISAPI->isChecked());
  EXPECT_EQ(dialog.eISAPI->text(), "/cgi-bin/rmtgateway_isapi.dll");
  EXPECT_EQ(dialog.eAddress->text(), RmtDefaultGatewayAddress);
}

TEST(ClientSettingsDialog, SslSwitchesOnlyTheStandardPorts) {
  struct Case {
    const char* port;
    const char* withSsl;
    const char* afterUntick;
  };
  // 80 becomes 443 with SSL and goes back to 80; 8080 is a port of the user's own and stays in
  // both steps.
  const Case cases[] = {{"80", "443", "80"}, {"8080", "8080", "8080"}};
  for (const Case& c : cases) {
    TRmtHttpPortalClient client;
    client.SetGatePort(c.port);
    TrdClientSettings dialog(client);
    dialog.show();
    // Aimed near the left edge, where the box is; the default centre can miss the clickable part
    // of a wide check box.
    QTest::mouseClick(dialog.xSSL, Qt::LeftButton, {}, QPoint(5, dialog.xSSL->height() / 2));
    EXPECT_EQ(dialog.ePort->text(), c.withSsl) << c.port;
    QTest::mouseClick(dialog.xSSL, Qt::LeftButton, {}, QPoint(5, dialog.xSSL->height() / 2));
    EXPECT_EQ(dialog.ePort->text(), c.afterUntick) << c.port;
  }
}

TEST(ClientSettingsDialog, OkStoresTrimmedEntriesCancelNothing) {
  TRmtHttpPortalClient client;
  // Once a port is stored the dialog no longer ticks ISAPI by itself, so the box starts clear here
  // although a new client shows it ticked.
  client.SetGatePort("80");
  {
    TrdClientSettings dialog(client);
    dialog.show();
    dialog.eAddress->clear();
    QTest::keyClicks(dialog.eAddress, " gw.example.com ");
    QTest::mouseClick(dialog.xISAPI, Qt::LeftButton, {}, QPoint(5, dialog.xISAPI->height() / 2));
    ASSERT_TRUE(dialog.eISAPI->isEnabled()) << "nothing stored: the box was clear, the click ticks it";
    QTest::keyClicks(dialog.eISAPI, " /gw/gate.dll ");
    QTest::keyClicks(dialog.eSecureKey, "k1 ");
    dialog.cbCompress->setCurrentIndex(2);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(client.GateAddr(), "gw.example.com");
  EXPECT_EQ(client.Gate_ISAPI(), "/gw/gate.dll");
  EXPECT_EQ(client.DataSecureKey(), "k1");
  EXPECT_EQ(client.DataCompress, TrmtpCompressLevel::rmtpCompFast);
  {
    TrdClientSettings dialog(client);
    dialog.show();
    QTest::keyClicks(dialog.eAddress, "more");
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  }
  EXPECT_EQ(client.GateAddr(), "gw.example.com");
}
