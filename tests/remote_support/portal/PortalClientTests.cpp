/*
 * Drives a portal client from login to logout by hand: two fake connections hold the requests it
 * makes, and the tests take them out and answer them. Login, Host and Get travel on the receiving
 * connection; Put, User.Get and Logout travel on the sending one. Because a request stays open
 * until a test answers it, a test can see what the client queues meanwhile. The callbacks append
 * to one shared list of strings, so the order of events is compared as a whole. The last test
 * leaves the connections out and checks a client module's call data across two threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../RmtTestSupport.h"
#include "FakeConnection.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/gateway/RmtZlib.h"
#include "remote_support/portal/TRmtPortalCli.h"

namespace {

// A plain portal client on fake connections, with its events written down.
class PortalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    client.ReceivingModule().SetConnection(&recv);
    client.SendingModule().SetConnection(&send);
    client.ReceivingModule().SetModuleFileName("/$rdgate");
    client.SendingModule().SetModuleFileName("/$rdgate");
    client.ReceivingModule().SetModuleFileName("/$rdgate");
    client.SendingModule().SetModuleFileName("/$rdgate");
    client.SetUserVisible(true);
    client.SetLoginUserName("host");
    client.SetLoginPassword("pw");
    client.OnLogIn = [this](TAbsPortalClient*) { events.push_back("login"); };
    client.OnLogOut = [this](TAbsPortalClient*) { events.push_back("logout"); };
    client.OnStart = [this](TAbsPortalClient*, TRmtValueObject*) { events.push_back("start"); };
    // The prefixes "error: " and "fatal: " let a test tell from the string alone which of the two
    // callbacks ran.
    client.OnError = [this](TAbsPortalClient*, const std::string& m) { events.push_back("error: " + m); };
    client.OnFatalError = [this](TAbsPortalClient*, const std::string& m) {
      events.push_back("fatal: " + m);
    };
  }

  // Start, answer the receiving module's login and "Host".
  void LogInAndHost() {
    // A failed ASSERT in this helper returns from the helper, not from the test that called it, so
    // the caller still runs on.
    client.SetActive(true);
    auto host = recv.TakeFront();
    ASSERT_EQ(FakeConnection::CallOf(*host)->FunctionName(), "Host");
    // Host cannot be written before the login. WriteRequest defers it and a Login appears on the
    // same connection, while the Host request stays with this helper to be answered later.
    ASSERT_EQ(client.ReceivingModule().WriteRequest(recv, *host), TRmtClientModule::WriteOutcome::Deferred);
    auto login = recv.TakeFront();
    ASSERT_EQ(FakeConnection::CallOf(*login)->FunctionName(), "Login");
    // The answer to Login alone makes the client active; Host is still open at this point.
    recv.Answer(*login, "B=T;");
    ASSERT_TRUE(client.Active());
    // The answer to Host brings the start event and puts the first Get on the receiving
    // connection, where the tests pick it up.
    recv.Answer(*host, "RE=0;");
  }

  std::unique_ptr<TRmtFunctionInfo> NewCall(const std::string& name) {
    auto f = std::make_unique<TRmtFunctionInfo>();
    f->SetFunctionName(name);
    return f;
  }

  // Members are destroyed in reverse order, so the client goes before the two connections whose
  // addresses it was given in SetUp.
  FakeConnection recv, send;
  TRmtPortalCli client;
  std::vector<std::string> events;
};

// Rows carry their calls compressed. The limit of 1 << 20 is far above the few dozen bytes these
// tests inflate.
std::string Inflated(const std::string& s) { return RmtZInflate(s, 1 << 20); }

}  // namespace

TEST_F(PortalFixture, LoginThenStartThenGetLoop) {
  LogInAndHost();
  EXPECT_EQ(events, (std::vector<std::string>{"login", "start"}));
  auto get = recv.TakeFront();
  ASSERT_TRUE(get);
  // The first numbered call after a login carries 1. Login and Host take no number from this
  // count.
  EXPECT_EQ(FakeConnection::CallOf(*get)->toCodeText(), "FC=Get;RE=1;x:I=1;");
}

TEST_F(PortalFixture, CallNumberWrapsFrom99To1) {
  LogInAndHost();
  std::vector<int> numbers;
  // Each empty answer makes the client issue the next Get, so 100 rounds give 100 consecutive
  // numbers. Index 98 holds the 99th, which is 99, and the next one is 1 rather than 0 or 100.
  for (int i = 0; i < 100; ++i) {
    auto get = recv.TakeFront();
    ASSERT_TRUE(get) << "no Get " << i;
    numbers.push_back(FakeConnection::CallOf(*get)->AsInteger("x"));
    recv.Answer(*get, "RE=0;");
  }
  EXPECT_EQ(numbers[98], 99);
  EXPECT_EQ(numbers[99], 1) << "the 100th call number";
}

TEST_F(PortalFixture, GetAfterLogoutStartsNoFurtherGet) {
  LogInAndHost();
  // This Get is kept open across the logout, as a waiting Get would be when the user stops the
  // client.
  auto get = recv.TakeFront();
  client.SetActive(false);
  auto logout = send.TakeFront();
  ASSERT_TRUE(logout);
  // The number after S= is the length of the string that follows: 4 for host, 2 for pw.
  EXPECT_EQ(FakeConnection::CallOf(*logout)->toCodeText(), "FC=Logout;RE=2;user:S=4\"host\";pwd:S=2\"pw\";");
  send.Answer(*logout, "B=T;");
  // The late answer to the old Get must not start the loop again, although during a session the
  // same answer brings another Get.
  recv.Answer(*get, "RE=0;");
  EXPECT_TRUE(recv.queue.empty());
  EXPECT_EQ(events.back(), "logout");
}

// The refusal text decides which callback runs. "Logged out" in upper or mixed case goes to
// OnError, and the other refusal tried here goes to OnFatalError.
TEST_F(PortalFixture, LoginRefusalsAndTheirEvents) {
  struct Case {
    const char* name;
    const char* answer;
    const char* event;
  };
  const Case cases[] = {
      {"LOGGED OUT in capitals", "E=10\"LOGGED OUT\";", "error: LOGGED OUT"},
      {"Logged Out in mixed case", "E=10\"Logged Out\";", "error: Logged Out"},
      {"any other refusal", "E=17\"Invalid password.\";", "fatal: Invalid password."},
  };
  for (const Case& c : cases) {
    events.clear();
    // The same client serves the three cases: a refusal leaves it inactive, so activating it again
    // begins with a new Host. Only the event list has to be cleared by hand.
    client.SetActive(true);
    auto host = recv.TakeFront();
    client.ReceivingModule().WriteRequest(recv, *host);
    auto login = recv.TakeFront();
    recv.Answer(*login, c.answer);
    EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.name;
    EXPECT_FALSE(client.Active()) << c.name;
    EXPECT_TRUE(recv.queue.empty()) << c.name << ": the call the login was for is given up";
  }
}

TEST_F(PortalFixture, OutputIsBatchedIntoRows) {
  LogInAndHost();
  // No Put is open yet, so this call leaves at once in a Put of its own.
  client.SendToUser(nullptr, "bob", NewCall("c0"));
  auto put1 = send.TakeFront();
  ASSERT_TRUE(put1);
  EXPECT_EQ(FakeConnection::CallOf(*put1)->AsInteger("x"), 2) << "the Get took 1";

  // While the first Put is on its way, everything queues for the next one.
  client.SendToUser(nullptr, "bob", NewCall("c1"));
  // User names are matched without regard to case, so c2 joins the row that c1 opened. The row
  // keeps the first spelling, "bob".
  client.SendToUser(nullptr, "BOB", NewCall("c2"));
  client.SendToGroup(nullptr, "desk", NewCall("c3"));
  // A call joins the last row only. The group row for c3 now lies between, so c4 gets a new row
  // although bob already has one; merging it into the first row would deliver c4 ahead of c3.
  client.SendToUser(nullptr, "bob", NewCall("c4"));
  client.AddUserToGroup(nullptr, "ann", "desk");
  EXPECT_TRUE(send.queue.empty());
  send.Answer(*put1, "B=T;");
  auto put2 = send.TakeFront();
  ASSERT_TRUE(put2);
  TRmtFunctionInfo* call = FakeConnection::CallOf(*put2);
  EXPECT_EQ(call->AsInteger("x"), 3);
  TRmtDataSet* rows = call->AsDataSet("p");
  // Five requests become four rows: c1 with c2, c3, c4, and the group change.
  ASSERT_EQ(rows->RowCount(), 4);
  rows->First();
  EXPECT_EQ(rows->AsString("to"), "bob");
  // Two calls in a row are wrapped as an array, AR=2. A row with a single call, like the next one,
  // holds the call without the wrapper.
  EXPECT_EQ(Inflated(rows->AsString("d")), "AR=2;FC=c1;RE=0;FC=c2;RE=0;");
  rows->Next();
  EXPECT_EQ(rows->AsString("fn"), "desk");
  EXPECT_EQ(Inflated(rows->AsString("d")), "FC=c3;RE=0;");
  rows->Next();
  EXPECT_EQ(rows->AsString("to"), "bob");
  EXPECT_EQ(Inflated(rows->AsString("d")), "FC=c4;RE=0;");
  rows->Next();
  EXPECT_EQ(rows->AsString("s"), "desk");
  EXPECT_EQ(rows->AsString("user"), "ann");
  EXPECT_TRUE(rows->IsNull("d"));

  send.Answer(*put2, "B=T;");
  EXPECT_TRUE(send.queue.empty()) << "nothing left to send";
}

TEST_F(PortalFixture, FailedPutReportsButStaysLoggedIn) {
  LogInAndHost();
  client.SendToUser(nullptr, "bob", NewCall("c0"));
  auto put = send.TakeFront();
  // The failure is reported through OnError and the session goes on, unlike a refused login, which
  // leaves the client inactive. The failed Put must also stop counting as open, or the next call
  // would wait for its answer forever.
  send.Answer(*put, "E=9\"Put fails\";");
  EXPECT_EQ(events.back(), "error: Put fails");
  EXPECT_TRUE(client.Active());
  client.SendToUser(nullptr, "bob", NewCall("c1"));
  EXPECT_TRUE(send.TakeFront()) << "sending starts again after the failure";
}

TEST_F(PortalFixture, ReceivedMessagesReachTheModules) {
  // Writes each callback down as one line, so that a single comparison covers both which callbacks
  // ran and their order.
  struct Recorder : TRmtPModule {
    std::vector<std::string> seen;
    void UserLoggedIn(Sender, const std::string& u) override { seen.push_back("in " + u); }
    void UserLoggedOut(Sender, const std::string& u) override { seen.push_back("out " + u); }
    void JoinedUsersGroup(Sender, const std::string& g, const std::string& u) override {
      seen.push_back("joined " + g + " of " + u);
    }
    void UserLeftMyGroup(Sender, const std::string& g, const std::string& u) override {
      seen.push_back("left my " + g + ": " + u);
    }
    void DataReceived(Sender, const std::string& u, TRmtFunctionInfo& call) override {
      seen.push_back(u + " sent " + call.FunctionName());
    }
    void BeginReceived(Sender) override { seen.push_back("begin"); }
    void EndReceived(Sender) override { seen.push_back("end"); }
  } recorder;
  recorder.SetClient(&client);
  LogInAndHost();
  auto get = recv.TakeFront();

  // A compressed string may hold quotes or semicolons. The messages below therefore state its
  // length in bytes, and the reader does not have to search for the closing quote.
  const std::string one = RmtZCompress("FC=Ping;RE=0;", -1);
  // The array holds two calls with the number 5 between them. The number yields no callback, so
  // only A and B are seen.
  const std::string two = RmtZCompress("AR=3;FC=A;RE=0;I=5;FC=B;RE=0;", -1);
  // The record has one array per sender, read from front to back. For staff, B=T gives the login,
  // the record with "on" gives the joined group, and the two strings give three calls; I=7 gives
  // nothing. For host, the record with "off" gives the left group and the last item gives the
  // logout. One begin and one end enclose the whole answer.
  std::string messages =
      "RE=2;staff:AR=5;B=T;RE=3;user:S=3\"ann\";fn:S=4\"desk\";on:B=T;S=" + std::to_string(one.size()) +
      "\"" + one + "\";S=" + std::to_string(two.size()) + "\"" + two +
      "\";I=7;host:AR=2;RE=3;user:S=3\"ann\";fn:S=4\"desk\";off:B=T;B=;";
  recv.Answer(*get, messages);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"begin", "in staff", "joined desk of ann",
                                                     "staff sent Ping", "staff sent A", "staff sent B",
                                                     "left my desk: ann", "out host", "end"}));
  EXPECT_TRUE(recv.TakeFront()) << "the next Get";
  // The recorder is a local and dies before the fixture's client, so it is detached first.
  recorder.SetClient(nullptr);
}

TEST_F(PortalFixture, StoredParametersLoadBeforeHostingAndAgainAfterAnError) {
  client.GwStoreParams = true;
  // The second round repeats the first on the same client to show that the error at the end of a
  // round discards the loaded parameters.
  for (int round = 0; round < 2; ++round) {
    client.SetActive(true);
    EXPECT_TRUE(recv.queue.empty()) << "round " << round << ": nothing before the parameters";
    auto userGet = send.TakeFront();
    ASSERT_TRUE(userGet) << "round " << round;
    EXPECT_EQ(FakeConnection::CallOf(*userGet)->FunctionName(), "User.Get");
    // The answer to User.Get releases Host; until then the receiving connection stays empty.
    send.Answer(*userGet, "RE=1;RestrictAccess:B=T;");
    EXPECT_TRUE(client.GParamsLoaded());
    EXPECT_TRUE(client.GRestrictAccess());
    auto host = recv.TakeFront();
    ASSERT_TRUE(host) << "round " << round;
    EXPECT_EQ(FakeConnection::CallOf(*host)->FunctionName(), "Host");
    client.ReceivingModule().WriteRequest(recv, *host);
    auto login = recv.TakeFront();
    recv.Answer(*login, "B=T;");
    recv.Answer(*host, "E=6\"failed\";");
    EXPECT_EQ(events.back(), "error: failed");
    EXPECT_FALSE(client.GParamsLoaded()) << "an error makes the next start reload them";
    EXPECT_FALSE(client.Active());
  }
}

TEST_F(PortalFixture, NewUserNameLogsOutFirst) {
  LogInAndHost();
  const std::string guid = client.SessionGuid();
  EXPECT_EQ(guid.size(), 32u);
  // The name is trimmed before it is stored. Changing it ends the session and replaces the session
  // identifier, so the old one was copied beforehand for comparison.
  client.SetLoginUserName("  other ");
  EXPECT_FALSE(client.Active());
  EXPECT_EQ(client.LoginUserName(), "other");
  EXPECT_NE(client.SessionGuid(), guid);
  auto logout = send.TakeFront();
  ASSERT_TRUE(logout);
  // The logout must still carry the old name, since that is the user who was logged in.
  EXPECT_EQ(FakeConnection::CallOf(*logout)->AsString("user"), "host");
  EXPECT_EQ(ErrorOf([&] { client.SetDataEncrypt(-1); }), "Negative values not allowed for EncryptionKey.");
}

TEST_F(PortalFixture, ModulesAddTheirOutputBeforeEachPut) {
  // Inside this struct the plain name Sender means the struct itself, so the parameter type of the
  // base class has to be written as TRmtPModule::Sender.
  struct Sender : TRmtPModule {
    std::vector<std::string> steps;
    int frames = 1;
    bool WantsToSend(TRmtPModule::Sender) override { return frames > 0; }
    void PrepareSend(TRmtPModule::Sender) override { steps.push_back("prepare"); }
    void ExecuteSend(TRmtPModule::Sender s) override {
      steps.push_back("execute");
      auto f = std::make_unique<TRmtFunctionInfo>();
      f->SetFunctionName("Frame");
      Client()->SendToUser(s, "bob", std::move(f));
      // One frame is offered. Once it is used up WantsToSend returns false, so answering the Put
      // does not bring another.
      --frames;
    }
  } module;
  module.SetClient(&client);
  LogInAndHost();
  client.FlushSend(nullptr);
  auto put = send.TakeFront();
  ASSERT_TRUE(put);
  EXPECT_EQ(module.steps, (std::vector<std::string>{"prepare", "execute"}));
  TRmtDataSet* rows = FakeConnection::CallOf(*put)->AsDataSet("p");
  ASSERT_EQ(rows->RowCount(), 1);
  rows->First();
  EXPECT_EQ(Inflated(rows->AsString("d")), "FC=Frame;RE=0;");
  send.Answer(*put, "B=T;");
  EXPECT_TRUE(send.queue.empty()) << "nothing more wanted to go";
  module.SetClient(nullptr);
}

TEST(RmtClientModuleThreads, EachThreadBuildsItsOwnCall) {
  TRmtClientModule m;
  // With this setting Data() gives each thread its own value. The second thread finds it empty,
  // and the call it builds does not replace "Main".
  m.SetHyperThreading(true);
  m.Data().NewFunction("Main");
  std::string seenThere;
  std::thread other([&] {
    seenThere = m.Data().IsNull() ? "empty" : "shared";
    m.Data().NewFunction("Other");
  });
  // Joining first makes it safe to read seenThere, which the other thread writes without a lock.
  other.join();
  EXPECT_EQ(seenThere, "empty");
  EXPECT_EQ(m.Data().AsFunction()->FunctionName(), "Main");
}
