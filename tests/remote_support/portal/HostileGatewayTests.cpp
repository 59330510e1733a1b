/*
 * Gives a portal client malformed, oversized or missing answers and checks that each ends in one
 * reported failure. A local TCP server sends the same fixed bytes whatever it is asked. The
 * client's error callbacks collect the message meant for the user, and LastError of the receiving
 * connection holds the closer reason.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

#include "../RmtGatewayTestSupport.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

namespace {

// Answers every request with the same bytes (none: stays silent).
class ScriptedGateway {
 public:
  explicit ScriptedGateway(std::string reply) : reply_(std::move(reply)) {
    // Port 0 lets the system choose a free port, which Port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // Several connections can be waiting at one signal, so they are taken until none is left.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
          // The request is thrown away unread. Answers and the count go by arrivals of data, so a
          // request that came in two pieces would be answered twice.
          s->readAll();
          ++requests;
          if (!reply_.empty()) s->write(reply_.data(), static_cast<qint64>(reply_.size()));
        });
      }
    });
  }
  std::string Port() const { return std::to_string(server_.serverPort()); }
  int requests = 0;

 private:
  std::string reply_;
  QTcpServer server_;
};

}  // namespace

TEST(RmtHostileGateway, BadRepliesAndSilenceAreFailures) {
  struct Case {
    const char* name;
    std::string reply;
    const char* event;
    const char* detail;  // why the connection gave up
  };
  // The endless header has no closing blank line, so the client can only stop by its own limit.
  // The huge length is refused although no body follows.
  const Case cases[] = {
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
       "Response from the Gateway was rejected.", "Invalid Content-Length in the response."},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\n",
       "Response from the Gateway was rejected.", "Response body too large."},
      {"endless header", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'x'),
       "Response from the Gateway was rejected.", "Response header too long."},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "Response from the Gateway was rejected.",
       "Malformed status line in the response."},
      {"session id that would break the request line",
       "HTTP/1.1 200 OK\r\nSet-Cookie: ID=a b&c\r\nContent-Length: 0\r\n\r\n",
       "Response from the Gateway was rejected.", ""},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n",
       "Invalid response from the Gateway (code 500).", ""},
      {"silence", "", "Unable to connect to the Gateway.", "The gateway did not answer in time."},
  };
  for (const Case& c : cases) {
    ScriptedGateway gateway(c.reply);
    TRmtHttpPortalClient host;
    host.SetGateAddr("127.0.0.1");
    host.SetGatePort(gateway.Port());
    // A timeout of 1 in place of the default 30 lets the silent case fail inside the 5000 ms wait
    // below.
    host.SetGate_Timeout(1);
    host.SetUserVisible(true);
    host.SetDataEncrypt(16);
    host.SetDataForceEncrypt(true);
    host.SetDataSecureKey("sk");
    host.SetLoginUserName("host");
    std::vector<std::string> events;
    host.OnError = [&](TAbsPortalClient*, const std::string& m) { events.push_back(m); };
    // Fatal errors go to the same list with a prefix, so one that comes instead of an ordinary
    // error, or besides it, fails the comparison.
    host.OnFatalError = [&](TAbsPortalClient*, const std::string& m) { events.push_back("fatal: " + m); };
    host.SetActive(true);
    EXPECT_TRUE(RunUntil([&] { return !events.empty(); }, 5000)) << c.name;
    EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.name;
    EXPECT_EQ(host.ReceivingConnection().LastError(), c.detail) << c.name;
  }
}
