/*
 * Runs portal clients against a test gateway on the loopback address and compares what both sides
 * saw. A test starts a TestGateway, builds Party objects on its port, sets them active and waits
 * with RunUntil for a condition. Callbacks append to a party's events, its recorder module notes
 * what other users did, and the gateway's log is counted for calls and status lines. The gateway
 * is declared before the parties, so they disconnect while it still exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../RmtGatewayTestSupport.h"
#include <QDir>

#include "remote_support/RmtFileUtils.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

namespace {

// Writes down what reaches a module.
struct Recorder : TRmtPModule {
  std::vector<std::string> seen;
  void UserLoggedIn(Sender, const std::string& u) override { seen.push_back("in " + u); }
  void UserLoggedOut(Sender, const std::string& u) override { seen.push_back("out " + u); }
  void DataReceived(Sender, const std::string& u, TRmtFunctionInfo& call) override {
    // Reads n, the one field that Call() fills, so a line looks like "staff sent Ping 1".
    seen.push_back(u + " sent " + call.FunctionName() + " " + call.AsString("n"));
  }
};

// A portal client set up as the host program sets it, with its events written down.
struct Party {
  Party(const std::string& port, const std::string& user, const std::string& pwd, bool host,
        const std::string& secureKey = "sk") {
    client.SetGateAddr("127.0.0.1");
    client.SetGatePort(port);
    // The host is visible to users and keeps its parameters on the gateway; a staff party does
    // neither.
    client.SetUserVisible(host);
    client.GwStoreParams = host;
    client.SetDataEncrypt(16);
    client.SetDataForceEncrypt(true);
    client.SetDataSecureKey(secureKey);
    client.RetryOtherCalls = 5;
    client.SetLoginUserName(user);
    client.SetLoginPassword(pwd);
    // Short delays, so that a lost connection is tried again well within the tests' waits.
    client.ReceivingConnection().ReconnectDelayMs = 50;
    client.SendingConnection().ReconnectDelayMs = 50;
    // The callbacks hold this, so a Party must stay where it was built and not be copied or moved.
    client.OnLogIn = [this](TAbsPortalClient*) { events.push_back("login"); };
    client.OnLogOut = [this](TAbsPortalClient*) { events.push_back("logout"); };
    client.OnParams = [this](TAbsPortalClient*, TRmtValueObject*) { events.push_back("params"); };
    client.OnStart = [this](TAbsPortalClient*, TRmtValueObject*) { events.push_back("start"); };
    client.OnError = [this](TAbsPortalClient*, const std::string& m) { events.push_back("error: " + m); };
    client.OnFatalError = [this](TAbsPortalClient*, const std::string& m) {
      events.push_back("fatal: " + m);
    };
    client.OnStatusGet = [this](TRmtHttpPortalClient*, TRmtPHttpConnStatus s) { getStatus.push_back(s); };
    recorder.SetClient(&client);
  }
  ~Party() {
    // The event vectors are declared after the client and so are destroyed before it.
    // Disconnecting here, in the body, lets a late callback still write to vectors that exist.
    recorder.SetClient(nullptr);
    client.Disconnect();
  }
  bool Saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  // Searches the whole history, so it stays true after the session has ended. A test that logs in
  // a second time has to wait for something else.
  bool Started() const { return Saw("start"); }
  bool Start() {
    client.SetActive(true);
    return RunUntil([this] { return Started(); });
  }
  // Matches a whole line at any position; it says nothing about order.
  bool Heard(const std::string& line) const {
    return std::find(recorder.seen.begin(), recorder.seen.end(), line) != recorder.seen.end();
  }

  TRmtHttpPortalClient client;
  Recorder recorder;
  std::vector<std::string> events;
  std::vector<TRmtPHttpConnStatus> getStatus;
};

// Builds a call with the single text field n, the one the Recorder writes down.
std::unique_ptr<TRmtFunctionInfo> Call(const std::string& name, const std::string& n) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(name);
  f->SetAsString("n", n);
  return f;
}

// The names, passwords and key must match what the Party objects are given: host with hpw, staff
// with spw, and the default key sk.
const QStringList Users = {"--user",       "host:hpw", "--user",    "staff:spw",
                           "--secure-key", "sk",       "--hold-ms", "300"};

}  // namespace

TEST(RmtGatewaySession, HostAndStaffExchangeMessagesThenLogOut) {
  TestGateway gateway(Users);
  ASSERT_FALSE(gateway.Port().empty()) << "the test gateway did not start";
  Party host(gateway.Port(), "host", "hpw", true);
  host.client.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return host.Started(); })) << testing::PrintToString(host.events);
  EXPECT_EQ(host.events, (std::vector<std::string>{"params", "login", "start"}));
  // The start event can come before the first Get is in the gateway's log, and the comparison
  // below needs that Get as its last entry.
  ASSERT_TRUE(RunUntil([&] { return gateway.Count("CALL Get") > 0; }));
  ASSERT_GE(gateway.Requests().size(), 17u) << testing::PrintToString(gateway.Requests());
  // The 17 entries are eight for HELLO, START, Login and User.Get with their statuses, eight for a
  // second HELLO, START, Login and Host with theirs, and then the Get, whose status lies beyond
  // the part compared.
  const std::vector<std::string> first(gateway.Requests().begin(), gateway.Requests().begin() + 17);
  EXPECT_EQ(first, (std::vector<std::string>{"HELLO", "STATUS 200", "START", "STATUS 200", "CALL Login",
                                             "STATUS 200", "CALL User.Get", "STATUS 200", "HELLO",
                                             "STATUS 200", "START", "STATUS 200", "CALL Login", "STATUS 200",
                                             "CALL Host", "STATUS 200", "CALL Get"}));

  Party staff(gateway.Port(), "staff", "spw", false);
  staff.client.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return staff.Started(); })) << testing::PrintToString(staff.events);
  // The staff's login is the host's first line, so the messages are expected from index 1 on.
  ASSERT_TRUE(RunUntil([&] { return !host.recorder.seen.empty(); }));
  EXPECT_EQ(host.recorder.seen[0], "in staff");

  staff.client.SendToUser(nullptr, "host", Call("Ping", "1"));
  staff.client.SendToUser(nullptr, "host", Call("Ping", "2"));
  host.client.SendToUser(nullptr, "staff", Call("Pong", "3"));
  // Three lines for the host are the login and two Pings. Checking them by index also shows that
  // calls sent back to back keep their order.
  ASSERT_TRUE(RunUntil([&] { return host.recorder.seen.size() >= 3 && !staff.recorder.seen.empty(); }));
  EXPECT_EQ(host.recorder.seen[1], "staff sent Ping 1");
  EXPECT_EQ(host.recorder.seen[2], "staff sent Ping 2");
  EXPECT_EQ(staff.recorder.seen.back(), "host sent Pong 3");

  host.client.SetActive(false);  // waits for the gateway with events running
  EXPECT_TRUE(RunUntil([&] { return host.Saw("logout"); }));
  EXPECT_FALSE(host.client.Active());
  EXPECT_EQ(gateway.Count("CALL Logout"), 1);
  // The Pong line is in the list already, so back() has an element to read while waiting.
  ASSERT_TRUE(RunUntil([&] { return staff.recorder.seen.back() == "out host"; }));
  for (const std::string& e : host.events) EXPECT_EQ(e.find("error"), std::string::npos) << e;
}

TEST(RmtGatewaySession, FailuresAreReportedWithTheirTexts) {
  struct Case {
    const char* name;
    QStringList gatewayOptions;
    std::string secureKey;
    int encrypt;  // -1: leave the forced encryption
    // The one event expected, with the prefix that Party's callbacks put before the message.
    const char* event;
  };
  // The first four cases fail before any login call. In the last the keys agree but the gateway
  // knows another password for host, so it gets as far as the login and is reported as fatal.
  const Case cases[] = {
      {"wrong secure key", {"--secure-key", "other"}, "sk", -1, "error: Invalid Encryption/Secure Key."},
      {"gateway without encryption", {"--plain"}, "sk", -1, "error: Gateway does NOT support Encryption."},
      {"forced encryption without a secure key", {}, "", -1, "error: Gateway does NOT support Encryption."},
      {"gateway that requires encryption",
       {"--require-encryption"},
       "",
       0,
       "error: Gateway requires Encryption."},
      {"wrong password",
       {"--secure-key", "sk", "--user", "host:other"},
       "sk",
       -1,
       "fatal: Invalid user name or password."},
  };
  for (const Case& c : cases) {
    TestGateway gateway(c.gatewayOptions);
    ASSERT_FALSE(gateway.Port().empty()) << c.name;
    Party host(gateway.Port(), "host", "hpw", true, c.secureKey);
    // Takes back what the Party constructor has set; this has to happen before the client becomes
    // active.
    if (c.encrypt == 0) {
      host.client.SetDataForceEncrypt(false);
      host.client.SetDataEncrypt(0);
    }
    host.client.SetActive(true);
    // Waits for any event rather than the expected one, so a wrong text shows up in the comparison
    // and not just as a timeout.
    EXPECT_TRUE(RunUntil([&] { return !host.events.empty(); })) << c.name;
    EXPECT_EQ(host.events, std::vector<std::string>{c.event}) << c.name;
    EXPECT_FALSE(host.client.Active()) << c.name;
    // A second attempt would need time to show: 100 ms is twice the reconnect delay that Party
    // sets.
    RunFor(100);
    EXPECT_EQ(host.events.size(), 1u) << c.name << ": the failure is not retried behind the user's back";
    if (std::string(c.name) != "wrong password") {
      EXPECT_EQ(gateway.Count("CALL Login") + gateway.Count("CALL User.Get"), 0)
          << c.name << ": no call went out";
    }
    // Holds only for forced encryption without a key, where the client gives up by itself. The
    // case with encryption switched off has no key either, but there the refusal is the gateway's,
    // so requests are expected in its log.
    if (c.secureKey.empty() && c.encrypt != 0) {
      EXPECT_TRUE(gateway.Requests().empty()) << c.name << ": not even a HELLO";
    }
  }
}

TEST(RmtGatewaySession, ExpiredSessionTakesOneNewHandshake) {
  TestGateway gateway(Users);
  ASSERT_FALSE(gateway.Port().empty());
  Party host(gateway.Port(), "host", "hpw", true);
  host.client.RetryOtherCalls = 0;  // the resend after 410 does not count as a repost
  host.client.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return host.Started(); }));
  // A normal login takes two handshakes; this is the base for the count of three below.
  EXPECT_EQ(gateway.Count("HELLO"), 2);

  gateway.Command("expire");
  ASSERT_TRUE(RunUntil([&] { return gateway.Count("STATUS 410") >= 1; }));
  // Counted only after the 410 was seen. Waiting for two more Gets shows that the session goes on
  // after the first one has been answered.
  const int gets = gateway.Count("CALL Get");
  ASSERT_TRUE(RunUntil([&] { return gateway.Count("CALL Get") >= gets + 2; }));
  EXPECT_EQ(gateway.Count("STATUS 410"), 1);
  EXPECT_EQ(gateway.Count("HELLO"), 3) << "one new handshake";
  EXPECT_EQ(gateway.Count("CALL ReLogin"), 1) << "the new session logs in again";
  EXPECT_TRUE(host.client.Active());
  // No second login or start appears: the host program is not told about the renewal.
  EXPECT_EQ(host.events, (std::vector<std::string>{"params", "login", "start"}));
}

TEST(RmtGatewaySession, DroppedConnectionIsReportedAndReestablished) {
  TestGateway gateway({"--user", "host:hpw", "--secure-key", "sk", "--hold-ms", "2000"});
  ASSERT_FALSE(gateway.Port().empty());
  Party host(gateway.Port(), "host", "hpw", true);
  host.client.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return host.Started(); }));
  RunFor(100);
  // Forgets the states noted while logging in. An open state left from then would satisfy the
  // check below without any reconnection.
  host.getStatus.clear();
  const int gets = gateway.Count("CALL Get");
  gateway.Command("drop");
  ASSERT_TRUE(RunUntil([&] { return gateway.Count("CALL Get") > gets; })) << "the Get is sent again";
  // Both states must have come since the clear; their order is not checked.
  EXPECT_NE(std::find(host.getStatus.begin(), host.getStatus.end(), TRmtPHttpConnStatus::rmtcError),
            host.getStatus.end())
      << "the loss shows on the receiving light";
  EXPECT_NE(std::find(host.getStatus.begin(), host.getStatus.end(), TRmtPHttpConnStatus::rmtcOpen),
            host.getStatus.end());
  EXPECT_TRUE(host.client.Active());

  // Without retries the loss ends the session with the connection message.
  host.client.RetryOtherCalls = 0;
  // The receiving module has a repost setting of its own, so it is cleared along with the client's
  // retry count.
  host.client.ReceivingModule().SetAutoRepost(0);
  RunFor(100);
  gateway.Command("drop");
  ASSERT_TRUE(RunUntil([&] { return host.Saw("error: Unable to connect to the Gateway."); }))
      << testing::PrintToString(host.events);
  EXPECT_FALSE(host.client.Active());
}

TEST(RmtGatewaySession, ChangingThePortClosesBothConnections) {
  TestGateway gateway(Users);
  ASSERT_FALSE(gateway.Port().empty());
  Party host(gateway.Port(), "host", "hpw", true);
  host.client.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return host.Started(); }));
  // The start event alone does not show that the sending connection is up. Both must be open here,
  // or the check after the port change would prove little.
  ASSERT_TRUE(RunUntil([&] { return host.client.SendingConnection().IsConnected(); }));
  EXPECT_TRUE(host.client.ReceivingConnection().IsConnected());
  host.client.SetGatePort("1");
  // No events are run in between, so the closing must be complete when SetGatePort returns.
  EXPECT_FALSE(host.client.Connected());
  EXPECT_FALSE(host.client.ReceivingConnection().HasPending()) << "the pending Get is dropped";
}

TEST(RmtGatewaySession, RefusedTlsConnectionsSayWhy) {
  const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
  if (openssl.isEmpty()) GTEST_SKIP() << "openssl is not installed";
  // The process id keeps test runs at the same time from writing each other's keys.
  const QString dir = QString::fromStdString(TempFolder()) +
                      QStringLiteral("rmt_tls_%1").arg(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  auto certificate = [&](const QString& name, const QString& host) {
    QProcess make;
    // Makes a self-signed certificate for the given host name, valid for one day. Its key is
    // stored without a passphrase, so nothing has to be typed to load it.
    make.start(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=" + host,
                "-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".pem"});
    // False as well when openssl could not be started or ran longer than 30 seconds.
    return make.waitForFinished(30000) && make.exitCode() == 0;
  };
  // The first names the address the client connects to, so it fails on trust alone. The second
  // also has the wrong name, which adds the second half of its message.
  ASSERT_TRUE(certificate("own", "127.0.0.1") && certificate("other", "gateway.example"))
      << "no test certificate";
  const struct {
    const char* name;
    QStringList options;
    // The second line of the expected message, after the general one about connecting.
    std::string why;
  } cases[] = {
      {"untrusted",
       {"--tls-cert", dir + "/own.pem", "--tls-key", dir + "/own.key"},
       "The gateway's certificate is not trusted."},
      {"another host's",
       {"--tls-cert", dir + "/other.pem", "--tls-key", dir + "/other.key"},
       "The gateway's certificate is not trusted; its certificate is for another host name."},
      {"plain HTTP", {}, "The gateway does not answer with TLS (plain HTTP is refused)."},
  };
  for (const auto& c : cases) {
    TestGateway gateway(Users + c.options);
    ASSERT_FALSE(gateway.Port().empty());
    Party host(gateway.Port(), "host", "hpw", true);
    // The client asks for TLS in every case, also where the gateway was given no certificate and
    // speaks plain HTTP.
    host.client.SetGate_SSL(true);
    host.client.SetActive(true);
    EXPECT_TRUE(RunUntil([&] { return !host.events.empty(); })) << c.name;
    EXPECT_EQ(host.events, std::vector<std::string>{"error: Unable to connect to the Gateway.\n" + c.why})
        << c.name << ": the certificate is checked by default";
    EXPECT_TRUE(gateway.Requests().empty()) << c.name << ": nothing went over the refused connection";
  }
  QDir(dir).removeRecursively();
}

TEST(RmtGatewaySession, MessagesQueuedWhileLoggingInAgainAreSentOnceLoggedIn) {
  TestGateway gateway(Users);
  ASSERT_FALSE(gateway.Port().empty());
  Party host(gateway.Port(), "host", "hpw", true);
  ASSERT_TRUE(host.Start());
  Party staff(gateway.Port(), "staff", "spw", false);
  ASSERT_TRUE(staff.Start());

  // The host's session ends on a lost connection.
  host.client.RetryOtherCalls = 0;
  host.client.ReceivingModule().SetAutoRepost(0);
  RunFor(100);
  gateway.Command("drop");
  ASSERT_TRUE(RunUntil([&] { return host.Saw("error: Unable to connect to the Gateway."); }))
      << testing::PrintToString(host.events);
  // The staff must be connected before the host goes on, since the messages are checked by what
  // the staff receives.
  ASSERT_TRUE(RunUntil([&] { return staff.client.Active() && staff.client.Connected(); }));
  // Queued with no session open. It has to outlast both the Disconnect and the new login that
  // follow.
  host.client.SendToUser(nullptr, "staff", Call("Pong", "while out"));
  // It logs in again, as the host program does after a failure.
  host.client.Disconnect();
  host.client.SetActive(true);
  host.client.SendToUser(nullptr, "staff", Call("Pong", "while logging in"));
  EXPECT_TRUE(RunUntil([&] {
    return staff.Heard("host sent Pong while out") && staff.Heard("host sent Pong while logging in");
  })) << testing::PrintToString(staff.recorder.seen);
  const auto first =
      std::find(staff.recorder.seen.begin(), staff.recorder.seen.end(), "host sent Pong while out");
  // The two tests against end() come first: the line may be missing or be the last one, and &&
  // then stops before reading past the vector.
  EXPECT_TRUE(first != staff.recorder.seen.end() && std::next(first) != staff.recorder.seen.end() &&
              *std::next(first) == "host sent Pong while logging in")
      << "in the order queued";
}

namespace {

// Wants to send on every cycle, and has something only on its third.
struct LateSender : TRmtPModule {
  int cycles = 0;
  bool WantsToSend(Sender) override { return true; }
  void ExecuteSend(Sender s) override {
    // Cycles 1 and 2 queue nothing. If such a cycle kept the sending side marked as busy, the
    // count would never reach 3 and no Frame would arrive.
    if (++cycles == 3) Client()->SendToUser(s, "staff", Call("Frame", "third"));
  }
};

}  // namespace

TEST(RmtGatewaySession, ACycleThatQueuedNothingLeavesTheNextFreeToSend) {
  TestGateway gateway(Users);
  ASSERT_FALSE(gateway.Port().empty());
  Party staff(gateway.Port(), "staff", "spw", false);
  // The staff is logged in before the host starts, so the receiver is there when the third cycle
  // sends.
  ASSERT_TRUE(staff.Start());
  Party host(gateway.Port(), "host", "hpw", true);
  LateSender module;
  module.SetClient(&host.client);
  ASSERT_TRUE(host.Start());
  EXPECT_TRUE(RunUntil([&] { return staff.Heard("host sent Frame third"); }))
      << "send cycles run: " << module.cycles;
  // Detaches the module while both it and the host's client still exist.
  module.SetClient(nullptr);
}
