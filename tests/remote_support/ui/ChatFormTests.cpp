#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../host/FakePortalClient.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/ui/TrdChatForm.h"

namespace {

// The host's chat window linked to its room; what it sends is written down.
struct Chat {
  Chat() {
    chat.BeTheHost = true;
    chat.SetClient(&client);
    form.myUI.SetUserName("host");
    form.myUI.SetModule(&chat);
    form.show();
    form.Open();
    form.setFocus();
  }
  ~Chat() { chat.SetClient(nullptr); }
  // The texts the room sent to its members.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& c : client.calls)
      if (c->FunctionName() == "msg") out.push_back(c->AsString("s"));
    return out;
  }
  FakePortalClient client;
  TRmtPChat chat;
  TrdChatForm form;
};

}  // namespace

TEST(ChatForm, TypingShownSendsEveryKeyHiddenSendsTheLine) {
  Chat shown;
  QTest::keyClicks(&shown.form, "hi");
  QTest::keyClick(&shown.form, Qt::Key_Return);
  EXPECT_EQ(shown.Sent(), (std::vector<std::string>{"h", "i", "\r"}));
  EXPECT_TRUE(shown.form.History->toPlainText().contains("   hi"));

  Chat hidden;
  QTest::mouseClick(hidden.form.btnTyping, Qt::LeftButton);
  EXPECT_EQ(hidden.form.btnTyping->text(), "Show my Typing");
  QTest::keyClicks(&hidden.form, "hi");
  QTest::keyClick(&hidden.form, Qt::Key_Return);
  EXPECT_EQ(hidden.Sent(), (std::vector<std::string>{std::string(1, '\1'), "hi"}));
}

TEST(ChatForm, ReceivedKeysAndLinesFillTheSendersBox) {
  Chat chat;
  chat.form.Message("ann", "h");
  ASSERT_NE(chat.form.Box("ann"), nullptr) << "a message from a stranger makes the box first";
  EXPECT_TRUE(chat.form.History->toPlainText().contains("ann has JOINED the Chat."));
  chat.form.Message("ann", "i");
  EXPECT_EQ(chat.form.Box("ann")->Text(), "hi");
  chat.form.Message("ann", "\r");
  EXPECT_EQ(chat.form.Box("ann")->Text(), "");
  EXPECT_TRUE(chat.form.History->toPlainText().endsWith("ann:\n   hi"));

  chat.form.Message("ann", std::string(1, '\1'));
  EXPECT_EQ(chat.form.Box("ann")->Suffix(), "Typing ...");
  const std::string longLine(3000, 'x');
  chat.form.Message("ann", longLine);
  EXPECT_TRUE(chat.form.History->toPlainText().endsWith(QString::fromStdString("   " + longLine)))
      << "the history has the whole line";
  chat.form.Message("host", "my own echo");
  EXPECT_FALSE(chat.form.History->toPlainText().contains("my own echo"));

  // History written as HTML and read back.
  const QString file = QDir::tempPath() + "/rmt_chat_test.hst";
  chat.form.SaveHistory(file);
  QTest::mouseClick(chat.form.btnClearHistory, Qt::LeftButton);
  EXPECT_TRUE(chat.form.History->toPlainText().isEmpty());
  chat.form.LoadHistory(file);
  EXPECT_TRUE(chat.form.History->toPlainText().contains("ann has JOINED the Chat."));
  QFile::remove(file);
}

TEST(ChatForm, PastingOneCharacterSendsItAsALine) {
  Chat chat;
  QGuiApplication::clipboard()->setText("x\r\n");
  QTest::keyClick(&chat.form, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(chat.Sent(), std::vector<std::string>{"x "}) << "a blank makes the receiver treat it as a line";
}

TEST(ChatForm, TheWindowShowsWhatItsRoomHears) {
  Chat chat;
  auto msg = [&](const std::string& text) {
    auto f = std::make_unique<TRmtFunctionInfo>();
    f->SetFunctionName("msg");
    f->SetAsString("s", text);
    chat.client.Batch([&] { chat.client.Received("ann", *f); });
  };
  chat.client.Batch([&] { chat.client.Joined("chat", "ann"); });
  ASSERT_NE(chat.form.Box("ann"), nullptr);
  msg("hello there");
  EXPECT_TRUE(chat.form.History->toPlainText().endsWith("ann:\n   hello there"));
  chat.client.Batch([&] { chat.client.Left("chat", "ann"); });
  EXPECT_EQ(chat.form.Box("ann"), nullptr);
  EXPECT_TRUE(chat.form.windowTitle().startsWith("(Closed) ")) << "the last member left";
}
