// A long burst of typing in the host's chat window, at machine speed, reaches
// a supporter on the test gateway whole and in order, over a quick and over a
// slow line.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../RmtGatewayTestSupport.h"
#include "SupporterClient.h"
#include "platform/UserInteraction.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TSupportHostMainForm.h"

namespace fs = std::filesystem;

namespace {

struct BurstCase {
  const char* name;
  int delayMs;  // each request waits this long at the gateway
};

class ChatBurst : public ::testing::TestWithParam<BurstCase> {};

}  // namespace

// One end is the real host form worked by clicks and keys, the other a plain client with a chat
// object that collects what it hears. The steps must go in order: stored settings, host login,
// supporter start, chat open, and then the typing.
TEST_P(ChatBurst, ThousandTypedCharactersArriveWholeAndInOrder) {
  SetUserInteraction(std::make_shared<TScriptedUserInteraction>());
  const fs::path dir = fs::temp_directory_path() / ("rmt_burst_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TestGateway gateway({"--user", "host:hostpw", "--user", "staff:staffpw", "--secure-key", "sk", "--hold-ms",
                       "300", "--delay-ms", QString::number(GetParam().delayMs)});
  ASSERT_FALSE(gateway.Port().empty());
  {
    // A short-lived client serves just to build the settings file, which must exist before the
    // form logs in with it.
    TRmtHttpPortalClient c;
    c.SetGateAddr("127.0.0.1");
    c.SetGatePort(gateway.Port());
    c.SetDataSecureKey("sk");
    c.SetLoginUserName("host");
    c.SetLoginPassword("hostpw");
    ASSERT_TRUE(RmtSaveHostSettings((dir / "host.inf").string(), *RmtHostSettingsRecord(c, true, false)));
  }
  TSupportHostMainForm::Options options;
  options.SettingsFile = (dir / "host.inf").string();
  options.PositionFile = (dir / "host.ini").string();
  options.InboxPath = (dir / "INBOX").string();
  auto form = std::make_unique<TSupportHostMainForm>(options);
  form->PDesktopHost().OpenDesktop = [](std::string& problem) {
    problem = "no desktop in this test";
    return std::unique_ptr<TRmtDesktop>();
  };
  form->show();
  form->btnLogin->click();
  ASSERT_TRUE(RunUntil([&] { return form->Pages->currentWidget() == form->tsHosting; }, 15000))
      << form->lblStatus->text().toStdString();
  // Each side names the other: the host lists staff here, and the supporter lists host below.
  form->PClient().AddGUser("staff");

  TRmtHttpPortalClient staff;
  SetUpSupporter(staff, gateway.Port());
  staff.GwStoreParams = false;
  staff.SetGUsers({"host"});
  TRmtPChat chat;
  chat.SetClient(&staff);
  std::string heard;
  int messages = 0;
  chat.On_ChatMessage = [&](TRmtPChat*, const std::string&, const std::string&, const std::string& m) {
    heard += m;
    ++messages;
  };
  bool started = false;
  // Set before SetActive, so the start cannot slip past the wait.
  staff.OnStart = [&](TAbsPortalClient*, TRmtValueObject*) { started = true; };
  staff.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return started; }, 15000));
  chat.Open("host");
  // Typing needs both the host's window and the supporter's subscription; either may come first.
  ASSERT_TRUE(RunUntil([&] { return form->ChatForm() && chat.IsSubscribed("host"); }, 15000));

  std::string typed;
  // The pattern has 24 characters: 1000 = 41 * 24 + 16, so the text ends in "01234567" and
  // contains no carriage return.
  for (int i = 0; i < 1000; ++i) typed += "abc def 0123456789 XYZ.,"[i % 24];
  // Keys at machine speed, with the events that arrive between them handled
  // as they come: sends and receipts interleave with the typing.
  for (char c : typed) {
    QTest::keyClick(form->ChatForm(), c);
    QCoreApplication::processEvents();
  }
  QTest::keyClick(form->ChatForm(), Qt::Key_Return);
  // The return appears nowhere in the typed text, so hearing it last marks the end. In the slow
  // case 1001 requests in a row would wait about 60 s (1001 * 60 ms), twice this limit.
  ASSERT_TRUE(RunUntil([&] { return !heard.empty() && heard.back() == '\r'; }, 30000))
      << heard.size() << " characters heard";
  EXPECT_EQ(heard, typed + "\r") << "every key, once, in order";
  EXPECT_EQ(messages, 1001) << "one message per key, none run together";
  EXPECT_TRUE(form->ChatForm()->History->toPlainText().contains(QString::fromStdString(typed)))
      << form->ChatForm()->History->toPlainText().toStdString();

  // The callbacks refer to locals declared after staff, which end before it, so the link is cut
  // while they still exist. The form goes before the user interaction and the folder it was given.
  chat.SetClient(nullptr);
  staff.Disconnect();
  form.reset();
  SetUserInteraction(nullptr);
  fs::remove_all(dir);
}

// gtest builds the test names from these labels, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ChatBurst, ::testing::Values(BurstCase{"quick", 0}, BurstCase{"slow", 60}),
                         [](const auto& info) { return std::string(info.param.name); });
