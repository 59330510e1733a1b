/*
 * Drives the host's chat window with key and mouse events and compares what it sends and shows.
 * The Chat fixture links a fake client, the room object and the form: keys go from form to room to
 * client, where Sent reads them back, and incoming texts go the other way. A single character
 * counts as a key press, a return ends the line, character 1 says that someone is typing, and a
 * longer text is a whole line. Some tests call Message on the form directly and so bypass the
 * room.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QTest>

#include <set>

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
    // This name marks the window's own messages: a text from "host" is ignored as an echo.
    form.myUI.SetUserName("host");
    form.myUI.SetModule(&chat);
    form.show();
    form.Open();
    form.setFocus();
  }
  // Members end in reverse order, form first; the link is cut here while all three still exist.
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
  // Two typed keys give one notice, character 1, and the return then sends the text without a "\r"
  // of its own.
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
  // The return moves the line from the box to the history: the box is empty and "hi" appears under
  // the name, indented by three blanks.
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
  // The pasted break must not go out as a return of its own: the one message is "x ", two
  // characters long, since a lone "x" would read as a key press.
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
    // Goes in through the client, so the room has to unpack the call and hand the text to the
    // form.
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

TEST(ChatForm, KeysTypedWhileTheHistoryHasFocusGoToTheTypingBox) {
  Chat room;
  room.form.History->setPlainText("earlier\nlines");
  // The keys below are aimed at the history, so each must be passed on to the typing box, the
  // return included.
  room.form.History->setFocus();
  QTest::keyClicks(room.form.History, " de");
  QTest::keyClick(room.form.History, Qt::Key_Return);
  EXPECT_EQ(room.Sent(), (std::vector<std::string>{" ", "d", "e", "\r"})) << "the blank is not a page step";
}

TEST(ChatForm, EveryControlIsReachedByTabAndCtrlTabOrEscLeavesTheTypingBox) {
  Chat room;
  room.form.activateWindow();
  // focusWidget gives null while no window of the application is active, so activation must come
  // before the focus checks.
  QApplication::setActiveWindow(&room.form);
  QTest::keyClick(&room.form, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &room.form) << "the typing box keeps Tab";

  for (auto leave :
       {std::pair{Qt::Key_Tab, Qt::ControlModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
    // Set again for each key, as the previous one moved the focus away.
    room.form.setFocus();
    QTest::keyClick(&room.form, leave.first, leave.second);
    EXPECT_NE(QApplication::focusWidget(), &room.form) << "key " << leave.first << " leaves the box";
  }
  std::set<QWidget*> reached;
  // Tab does not leave the form itself, so the walk stays there once it arrives; the other eight
  // widgets must come before it. Twelve steps cover the nine expected, and the set absorbs
  // repeats.
  for (int i = 0; i < 12; ++i) {
    reached.insert(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           room.form.History, room.form.btnLock, room.form.btnHideHistory, room.form.btnClearHistory,
           room.form.btnTyping, room.form.btnToTop, room.form.btnMinimise, room.form.btnClose, &room.form})
    EXPECT_TRUE(reached.count(w)) << w->metaObject()->className() << " " << w->objectName().toStdString();

  // The commands' keys work from the typing box.
  room.form.setFocus();
  QTest::keyClick(&room.form, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(room.form.btnTyping->text(), "Show my Typing");
  QTest::keyClick(&room.form, Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(room.form.btnHideHistory->text(), "Show History");
  EXPECT_TRUE(room.Sent().empty()) << "no command key is typed";
}

TEST(ChatForm, KeysTypedBeforeTheRoomSaysItIsOpenStayInTheOwnLine) {
  Chat chat;
  QTest::keyClick(&chat.form, 'a');
  // The fixture has already opened the form once; a second Open must not clear the "a" typed
  // since, or the history would end in "bc".
  chat.form.Open();  // the room's open report comes after the first key
  QTest::keyClicks(&chat.form, "bc");
  QTest::keyClick(&chat.form, Qt::Key_Return);
  EXPECT_EQ(chat.Sent(), (std::vector<std::string>{"a", "b", "c", "\r"}));
  EXPECT_TRUE(chat.form.History->toPlainText().endsWith("   abc"))
      << chat.form.History->toPlainText().toStdString();
}
