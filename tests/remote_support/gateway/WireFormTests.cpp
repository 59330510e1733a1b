/*
 * Records what a client module sends to a test gateway and compares it, byte for byte, with
 * requests assembled by hand. The connection dials the Tap, which keeps the client's bytes and
 * forwards traffic both ways. FixedRandom makes the client's random bytes predictable and the
 * gateway runs with fixed test keys, so each encrypted body can be rebuilt here. The requests must
 * appear in one order: HELLO, START, Login and then the User.Get call.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

#include "../RmtGatewayTestSupport.h"
#include "RmtFixedRandom.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/gateway/TRmtClientModule.h"
#include "remote_support/gateway/TRmtHttpConnection.h"

namespace {

// Passes bytes between the host and the gateway and keeps what the host sent.
class Tap {
 public:
  explicit Tap(const std::string& gatewayPort) : gatewayPort_(static_cast<quint16>(std::stoi(gatewayPort))) {
    // Port 0 lets the system pick a free port, which Port() reports afterwards.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* in = server_.nextPendingConnection()) {
        // The outgoing socket is a child of the incoming one, so Qt deletes it together with its
        // parent.
        auto* out = new QTcpSocket(in);
        QObject::connect(in, &QTcpSocket::readyRead, [this, in, out] {
          const QByteArray b = in->readAll();
          sent_ += b.toStdString();
          out->write(b);
        });
        QObject::connect(out, &QTcpSocket::readyRead, [in, out] { in->write(out->readAll()); });
        QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
        out->connectToHost(QHostAddress::LocalHost, gatewayPort_);
        // Blocks for up to 3 s so that the gateway side is connected before the event loop
        // delivers the host's first bytes to the handler above.
        out->waitForConnected(3000);
      }
    });
  }
  std::string Port() const { return std::to_string(server_.serverPort()); }
  const std::string& Sent() const { return sent_; }

 private:
  quint16 gatewayPort_;
  QTcpServer server_;
  std::string sent_;
};

// The length is counted in bytes, and an encrypted body may hold zero bytes. HOST carries the
// address without a port, although the connection goes to the tap's own port.
std::string Request(const std::string& uri, const std::string& body) {
  return "POST " + uri + " HTTP/1.1\r\nHOST: 127.0.0.1\r\nCONTENT-LENGTH: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace

TEST(RmtWireForm, HandshakeAndFirstCallsByteForByte) {
  TestGateway gateway({"--test-keys", "--secure-key", "K", "--user", "u:p"});
  ASSERT_FALSE(gateway.Port().empty()) << "the test gateway did not start";
  Tap tap(gateway.Port());
  // Installed before the connection and the module exist, since one earlier draw would shift the
  // keys and digits that follow.
  FixedRandom fixed(0);

  TRmtHttpConnection conn;
  conn.ServerAddr = "127.0.0.1";
  conn.ServerPort = tap.Port();
  TRmtClientModule m;
  m.SetConnection(&conn);
  m.SetModuleFileName("$rdgate");
  m.SetModuleHost("127.0.0.1");
  m.SetEncryptionKey(4);
  m.SetSecureKey("K");
  m.SetAutoLogin(true);
  m.OnLogin = [](TRmtHttpConnectionBase*, TRmtValue& data) {
    TRmtFunctionInfo* f = data.NewFunction("Login");
    f->SetAsString("user", "u");
    f->SetAsString("pwd", "p");
  };
  std::string result;
  TRmtResult handler;
  handler.OnReturn = [&](TRmtHttpConnectionBase*, TRmtValueObject*, TRmtValue* r) {
    result = r->toCodeText();
  };
  m.Data().NewFunction("User.Get");
  m.Call(&handler);
  ASSERT_TRUE(RunUntil([&] { return !result.empty(); })) << "no result";
  EXPECT_EQ(result, "RE=3;RestrictAccess:B=;AllowUsers:RE=0;SuperUsers:RE=0;");

  // Random bytes 0,1,2,...: ClientHello 00..03; control code from count
  // byte 04 (9 digits, bytes 05..0D); ClientKey 0E..11; count byte 12 (8
  // digits, 13..1A); login code: count 1B (7 digits, 1C..22); call code:
  // count 23 (5 digits, 24..28). The gateway's fixed keys: ServerHello
  // 40..43, ServerKey 60..63, session TESTSESSION0001.
  const std::string clientHello("\x00\x01\x02\x03", 4);
  const std::string clientKey("\x0E\x0F\x10\x11", 4);
  const std::string serverHello("\x40\x41\x42\x43", 4);
  const std::string serverKey("\x60\x61\x62\x63", 4);

  // After its first four digits each code continues with random bytes modulo 10: bytes 05..0D give
  // 567890123, and 13..1A, decimal 19 to 26, give 90123456.
  const std::string hello =
      Request("/$rdgate?ACTION=HELLO", CryptString(clientHello + "\r2801567890123", "K"));
  const std::string start = Request("/$rdgate?ACTION=START&ID=TESTSESSION0001",
                                    CryptString(clientKey + "\r980290123456", serverHello));
  // Crypt overwrites its argument, so login and call hold encrypted bodies afterwards. One object
  // handles both, in the order they are sent.
  TRmtCrypt write(serverKey + clientHello);
  std::string login = "FC=Login;RE=2;user:S=1\"u\";pwd:S=1\"p\";\r35038901234";
  write.Crypt(login);
  std::string call = "FC=User.Get;RE=0;\r150467890";
  write.Crypt(call);

  const std::vector<std::string> expected = {hello, start, Request("/$rdgate?ID=TESTSESSION0001", login),
                                             Request("/$rdgate?ID=TESTSESSION0001", call)};
  std::size_t at = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tap.Sent().substr(at, expected[i].size()), expected[i]) << "request " << i;
    at += expected[i].size();
  }
  // Nothing may follow the fourth request; the loop alone would not notice extra bytes.
  EXPECT_EQ(tap.Sent().size(), at);
}
