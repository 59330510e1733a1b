/*
 * Drives the chat module through a fake portal client, first as the owner of a room and then as a
 * visitor in somebody else's. Tests feed in calls and group reports, and compare two records: the
 * client's log of what the module sent, and the events the module raised. The module asks for a
 * window through OnNewUI; the fixture answers with a TRmtPChatUI, which keeps its own list of what
 * it heard. Logs are cleared between stages, so each check covers just the latest step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakePortalClient.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/chat/TRmtPChatUI.h"

namespace {

std::unique_ptr<TRmtFunctionInfo> Call(const std::string& name, const char* field = nullptr,
                                       const std::string& v = {}) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(name);
  if (field) f->SetAsString(field, v);
  return f;
}

// The host's room; "ann" and "eve" may join, everybody else is refused.
struct Room : ::testing::Test {
  Room() {
    client.SetGUsers({"ann", "eve"});
    // Restricted access settles an unlisted name without a question, so bob is turned away at
    // once.
    client.SetGRestrictAccess(true);
    chat.BeTheHost = true;
    chat.SetClient(&client);
    // The room object a window would own, which then hears the room's reports.
    chat.OnNewUI = [this](TRmtPChat* m, const std::string& r) {
      events.push_back("window " + r);
      ui = std::make_unique<TRmtPChatUI>();
      ui->SetUserName(r);
      ui->SetModule(m);
      ui->OnMessage = [this](TRmtPChatUI* u) { heard.push_back(u->Recv_User() + ": " + u->Recv_Message()); };
      ui->OnUserJoined = [this](TRmtPChatUI* u) { heard.push_back(u->Recv_User() + " joined"); };
    };
    chat.On_ChatInit = [this](TRmtPChat*, const std::string& r) { events.push_back("init " + r); };
    chat.On_ChatOpen = [this](TRmtPChat*, const std::string& r) { events.push_back("open " + r); };
    chat.On_ChatClose = [this](TRmtPChat*, const std::string& r) { events.push_back("close " + r); };
    chat.On_ChatMessage = [this](TRmtPChat*, const std::string& r, const std::string& u,
                                 const std::string& m) { events.push_back(r + " " + u + ": " + m); };
  }
  // Detaches while the client, the window object and the event lists are still alive, because
  // members are destroyed after this body has run.
  ~Room() override { chat.SetClient(nullptr); }
  void Send(const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) {
    client.Batch([&] { client.Received(user, *call); });
  }

  FakePortalClient client;
  TRmtPChat chat;
  std::unique_ptr<TRmtPChatUI> ui;
  std::vector<std::string> events, heard;
};

}  // namespace

TEST_F(Room, FirstVisitorOpensTheRoomAndMessagesAreRelayed) {
  Send("ann", Call("chat"));
  Send("bob", Call("chat"));  // may not join
  EXPECT_EQ(events, (std::vector<std::string>{"window host", "init host"}));
  EXPECT_EQ(client.log, std::vector<std::string>{"add ann to chat"});

  client.log.clear();
  // Asking to chat does not open the room yet: ann is first added to the group, and "open" follows
  // once the gateway reports her in it.
  client.Joined("chat", "ann");
  Send("eve", Call("chat"));
  client.Joined("chat", "eve");
  EXPECT_EQ(events, (std::vector<std::string>{"window host", "init host", "open host", "init host"}))
      << "one window; the second visitor only adds a member";
  EXPECT_EQ(chat.MemberCount(), 2);

  client.log.clear();
  events.clear();
  // The relayed copy gets a "user" field naming the member who wrote it. The host's own text goes
  // out without that field and is not reported back as an event.
  Send("ann", Call("msg", "s", "hello <b>"));
  chat.SendText("host", "hi");
  Send("bob", Call("msg", "s", "not a member"));
  EXPECT_EQ(events, std::vector<std::string>{"host ann: hello <b>"});
  EXPECT_EQ(heard, (std::vector<std::string>{"ann joined", "eve joined", "ann: hello <b>"}))
      << "the room object hears what the room's window shows";
  EXPECT_TRUE(ui->Active());
  EXPECT_EQ(client.log, (std::vector<std::string>{"group chat: msg s,user", "group chat: msg s"}));
  // Second to last, because the host's own text was sent after the relay of ann's.
  EXPECT_EQ(client.calls[client.calls.size() - 2]->AsString("user"), "ann");

  client.log.clear();
  client.Left("chat", "ann");
  client.Left("chat", "eve");
  EXPECT_EQ(events.back(), "close host");
  EXPECT_EQ(client.log, (std::vector<std::string>{"group chat: chat rem", "group chat: chat rem"}))
      << "the last \"rem\" still goes to the empty group";
}

TEST_F(Room, ClosingMyRoomRemovesEverybody) {
  client.Joined("chat", "ann");
  client.Joined("chat", "eve");
  client.log.clear();
  // One command drops the whole group, so no separate "rem" goes out for ann or eve.
  chat.Close("host");
  EXPECT_EQ(client.log, std::vector<std::string>{"drop group chat"});
  EXPECT_EQ(chat.MemberCount(), 0);
}

TEST_F(Room, MemberSideShowsTheOwnersRoom) {
  chat.BeTheHost = false;
  client.FireJoinedUsersGroup("chat", "ann");  // I entered ann's room
  Send("ann", Call("chat", "add", "eve"));
  Send("ann", Call("msg", "s", "from ann"));
  // The room is named after the sender, ann, while the speaker comes from the "user" field.
  // Without that field the sender is the speaker too, which gives "ann ann: from ann" for the
  // message before this one.
  auto relayed = Call("msg", "s", "from eve");
  relayed->SetAsString("user", "eve");
  Send("ann", std::move(relayed));
  EXPECT_EQ(events,
            (std::vector<std::string>{"window ann", "open ann", "ann ann: from ann", "ann eve: from eve"}));
}
