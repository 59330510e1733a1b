// A supporter on neither access list waits for the local user's answer
// while everybody else goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakePortalClient.h"

namespace {

// Writes down what reaches a module, with the batches around it.
struct Recorder : TRmtPModule {
  std::vector<std::string> seen;
  void BeginReceived(Sender) override { seen.push_back("["); }
  void EndReceived(Sender) override { seen.push_back("]"); }
  // Asks the client at the moment of delivery, so the text shows whether the answer was already in
  // force when the module heard of the join.
  void UserJoinedMyGroup(Sender, const std::string& g, const std::string& u) override {
    seen.push_back(u + " joined " + g + (Client()->IsUserAllowed(u) ? " (allowed)" : " (refused)"));
  }
  void UserLoggedIn(Sender, const std::string& u) override { seen.push_back(u + " logged in"); }
  void UserLoggedOut(Sender, const std::string& u) override { seen.push_back(u + " logged out"); }
  void DataReceived(Sender, const std::string& u, TRmtFunctionInfo& call) override {
    seen.push_back(u + " sent " + call.FunctionName());
  }
};

std::unique_ptr<TRmtFunctionInfo> Call(const char* name) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(name);
  return f;
}

struct ConnectQuestion : ::testing::Test {
  ConnectQuestion() {
    client.SetGUsers({"staff"});
    // Just notes the question, which stays open until the test calls AnswerUser.
    client.OnAskUser = [this](TAbsPortalClient*, const std::string& u) { asked.push_back(u); };
    recorder.SetClient(&client);
  }
  // Runs before the members are destroyed, so the module lets go of a client that still exists.
  ~ConnectQuestion() override { recorder.SetClient(nullptr); }
  FakePortalClient client;
  Recorder recorder;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(ConnectQuestion, TheStrangerWaitsWhileTheListedSupporterGoesOn) {
  // The join raises the question and both of eve's messages are held back, while staff's message
  // in the same batch passes.
  client.Batch([&] {
    client.Joined("idesk", "eve");
    client.Received("eve", *Call("chat"));
    client.Received("staff", *Call("mouse"));
  });
  // Names are compared without regard to case: EVE falls under the question already open for eve,
  // and her message joins the queue. The batch itself still reaches the module, empty.
  client.Batch([&] { client.Received("EVE", *Call("key")); });
  EXPECT_EQ(asked, std::vector<std::string>{"eve"}) << "one question per name";
  EXPECT_TRUE(client.IsAsking("Eve"));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "staff sent mouse", "]", "[", "]"}));

  recorder.seen.clear();
  // Given outside a batch, the answer brings its own opening and closing around the released
  // messages.
  client.AnswerUser("eve", true);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "eve joined idesk (allowed)", "eve sent chat",
                                                     "EVE sent key", "]"}))
      << "the waiting messages, in order, as one batch";
  EXPECT_FALSE(client.IsAsking("eve"));
  client.Batch([&] { client.Received("eve", *Call("mouse")); });
  EXPECT_EQ(asked.size(), 1u) << "answered once per session";
}

TEST_F(ConnectQuestion, LoggingInToTheGatewayAsksNothingButKeepsItsPlace) {
  client.Batch([&] { client.LoggedIn("eve", true); });
  EXPECT_TRUE(asked.empty()) << "every user of the gateway is announced; only what they send asks";
  client.Batch([&] {
    client.Joined("idesk", "eve");
    // The logout has to queue behind the held join; passed on at once, it would reach the module
    // before eve had joined.
    client.LoggedIn("eve", false);
  });
  client.AnswerUser("eve", true);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "eve logged in", "]", "[", "]", "[",
                                                     "eve joined idesk (allowed)", "eve logged out", "]"}));
}

TEST_F(ConnectQuestion, NoOrNoAnswerRefuses) {
  client.Batch([&] { client.Joined("idesk", "eve"); });
  recorder.seen.clear();
  // A refusal releases the held join as well, so the module hears of eve and can see for itself
  // that she may not come in.
  client.AnswerUser("eve", false);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "eve joined idesk (refused)", "]"}));
  EXPECT_FALSE(client.IsUserAllowed("eve"));
  client.AnswerUser("eve", true);
  EXPECT_FALSE(client.IsUserAllowed("eve")) << "a late answer changes nothing";
}

TEST_F(ConnectQuestion, AnAnswerInsideABatchJoinsIt) {
  // Answers before the callback returns, while the batch is still open, so the held join is
  // delivered inside it and no second pair of brackets appears.
  client.OnAskUser = [this](TAbsPortalClient* c, const std::string& u) { c->AnswerUser(u, true); };
  client.Batch([&] { client.Joined("idesk", "eve"); });
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "eve joined idesk (allowed)", "]"}));
}

TEST_F(ConnectQuestion, NobodyIsAskedWhenAccessIsRestrictedOrTheUserIsListed) {
  client.SetGSuperUsers({"boss"});
  client.Batch([&] {
    client.Joined("idesk", "boss");
    // The name "host" is on neither list, yet it raises no question and its call is delivered.
    client.Received("host", *Call("desk"));
  });
  client.SetGRestrictAccess(true);
  // Restricted access decides at once: the join is delivered as refused in its own batch instead
  // of being held.
  client.Batch([&] { client.Joined("idesk", "eve"); });
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"[", "boss joined idesk (allowed)", "host sent desk",
                                                     "]", "[", "eve joined idesk (refused)", "]"}));
}
