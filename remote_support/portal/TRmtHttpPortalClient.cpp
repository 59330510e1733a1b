/*
 * Ties the two client modules to one HTTP connection each and keeps both connections set up alike.
 * Setters for the address, port, path, proxy and SSL ignore an unchanged value; otherwise they
 * disconnect, store the value and copy it to both sides through ApplyTransport or ApplyPath.
 * Waiting is done by running a local Qt event loop, so the connections go on working meanwhile.
 */
#include "remote_support/portal/TRmtHttpPortalClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "remote_support/RmtConvert.h"

TRmtHttpPortalClient::TRmtHttpPortalClient()
    : receivingConn_(std::make_unique<TRmtHttpConnection>()),
      sendingConn_(std::make_unique<TRmtHttpConnection>()) {
  ReceivingModule().SetConnection(receivingConn_.get());
  SendingModule().SetConnection(sendingConn_.get());
  // OnStatusGet is looked up at each status change, so it may be set or replaced after
  // construction.
  receivingConn_->OnStatus = [this](TRmtHttpConnection*, TRmtPHttpConnStatus s) {
    if (OnStatusGet) OnStatusGet(this, s);
  };
  sendingConn_->OnStatus = [this](TRmtHttpConnection*, TRmtPHttpConnStatus s) {
    if (OnStatusPut) OnStatusPut(this, s);
  };
  ApplyPath();
  ApplyTransport();
}

TRmtHttpPortalClient::~TRmtHttpPortalClient() {
  receivingConn_->Disconnect();
  sendingConn_->Disconnect();
  // The connections are members of this class and are destroyed before the base class, so the
  // modules must let go of their pointers here.
  ReceivingModule().SetConnection(nullptr);
  SendingModule().SetConnection(nullptr);
  receivingConn_->OnStatus = nullptr;
  sendingConn_->OnStatus = nullptr;
}

bool TRmtHttpPortalClient::Connected() const {
  return receivingConn_->IsConnected() || sendingConn_->IsConnected();
}

void TRmtHttpPortalClient::SetConnected(bool v) {
  if (v) {
    receivingConn_->Connect();
    sendingConn_->Connect();
  } else {
    Disconnect();
  }
}

void TRmtHttpPortalClient::ApplyTransport() {
  for (TRmtHttpConnection* c : {receivingConn_.get(), sendingConn_.get()}) {
    c->ServerAddr = gateAddr_;
    c->ServerPort = gatePort_;
    c->UseSsl = gateSsl_;
    // Any of the three flags turns the system proxy on, so with SSL set it is used even when
    // Gate_Proxy is false.
    c->UseSystemProxy = gateProxy_ || gateSsl_ || gateWinHttp_;
    c->TimeoutSeconds = gateTimeout_;
  }
  ReceivingModule().SetModuleHost(gateAddr_);
  SendingModule().SetModuleHost(gateAddr_);
}

void TRmtHttpPortalClient::ApplyPath() {
  // With "/app" the path becomes "/app/gate"; with nothing set it is "/$rdgate".
  const std::string path = gateIsapi_.empty() ? "/$rdgate" : gateIsapi_ + "/gate";
  ReceivingModule().SetModuleFileName(path);
  SendingModule().SetModuleFileName(path);
}

void TRmtHttpPortalClient::SetGateAddr(const std::string& v) {
  if (v == gateAddr_) return;
  Disconnect();
  gateAddr_ = v;
  ApplyTransport();
}

void TRmtHttpPortalClient::SetGatePort(const std::string& v) {
  if (v == gatePort_) return;
  Disconnect();
  gatePort_ = v;
  ApplyTransport();
}

void TRmtHttpPortalClient::SetGate_ISAPI(const std::string& v) {
  // Trimming comes before the comparison, so a value that differs only in outer blanks does not
  // break the connection.
  const std::string t = RmtTrim(v);
  if (t == gateIsapi_) return;
  Disconnect();
  gateIsapi_ = t;
  ApplyPath();
}

// Unlike the other setters, this one leaves open connections alone.
void TRmtHttpPortalClient::SetGate_Timeout(int seconds) {
  gateTimeout_ = seconds;
  ApplyTransport();
}

void TRmtHttpPortalClient::SetGate_Proxy(bool v) {
  if (v == gateProxy_) return;
  Disconnect();
  gateProxy_ = v;
  ApplyTransport();
}

void TRmtHttpPortalClient::SetGate_SSL(bool v) {
  if (v == gateSsl_) return;
  Disconnect();
  gateSsl_ = v;
  ApplyTransport();
}

void TRmtHttpPortalClient::SetGate_WinHttp(bool v) {
  if (v == gateWinHttp_) return;
  Disconnect();
  gateWinHttp_ = v;
  ApplyTransport();
}

void TRmtHttpPortalClient::Disconnect() {
  receivingConn_->Disconnect();
  sendingConn_->Disconnect();
}

// Checks done() about every 10 ms while other events run, so handlers may change this client
// before it returns. The last call of done() counts a condition that came true right at the
// deadline.
bool TRmtHttpPortalClient::WaitUntil(const std::function<bool()>& done, int milliseconds) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() >= milliseconds) loop.quit();
  });
  check.start(10);
  loop.exec();
  return done();
}

bool TRmtHttpPortalClient::WaitForModule(TRmtClientModule& module, int milliseconds) {
  TRmtHttpConnectionBase* conn = module.Connection();
  // Without a connection nothing can be pending, so the wait counts as fulfilled; false means the
  // time ran out.
  if (!conn) return true;
  return WaitUntil([conn] { return !conn->HasPending(); }, milliseconds);
}

void TRmtHttpPortalClient::DisconnectAndWait() {
  if (!Connected() && !receivingConn_->IsConnecting() && !sendingConn_->IsConnecting()) return;
  // AutoConnect is off during the wait so that the connections are not reopened meanwhile. The
  // second Disconnect covers a wait that timed out, and both connections end with AutoConnect on,
  // whatever it was before.
  receivingConn_->AutoConnect = false;
  sendingConn_->AutoConnect = false;
  Disconnect();
  WaitUntil([this] { return !Connected(); }, 10000);
  Disconnect();
  receivingConn_->AutoConnect = true;
  sendingConn_->AutoConnect = true;
}
