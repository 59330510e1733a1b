#pragma once
// The portal client bound to the gateway over HTTP: two keep-alive
// connections to the same gateway, one per client module, so that a "Get"
// held by the gateway never blocks outgoing data.

#include <functional>
#include <memory>
#include <string>

#include "remote_support/gateway/TRmtHttpConnection.h"
#include "remote_support/portal/TRmtPortalCli.h"

class TRmtHttpPortalClient : public TRmtPortalCli {
 public:
  TRmtHttpPortalClient();
  ~TRmtHttpPortalClient() override;

  // Either connection is connected. Setting true connects both; false disconnects.
  bool Connected() const;
  void SetConnected(bool v);
  // Kept for the settings; the connections always run on the client's
  // thread, driven by its event loop.
  bool MultiThreaded = false;

  const std::string& GateAddr() const { return gateAddr_; }
  void SetGateAddr(const std::string& v);
  const std::string& GatePort() const { return gatePort_; }
  void SetGatePort(const std::string& v);
  const std::string& Gate_ISAPI() const { return gateIsapi_; }
  void SetGate_ISAPI(const std::string& v);  // stored trimmed
  int Gate_Timeout() const { return gateTimeout_; }
  void SetGate_Timeout(int seconds);
  // Both connect through the system's proxy settings.
  bool Gate_Proxy() const { return gateProxy_; }
  void SetGate_Proxy(bool v);
  // HTTPS, with the gateway's certificate and host name checked.
  bool Gate_SSL() const { return gateSsl_; }
  void SetGate_SSL(bool v);
  // The system's proxy settings too (the other HTTP stack of the platform).
  bool Gate_WinHttp() const { return gateWinHttp_; }
  void SetGate_WinHttp(bool v);

  std::function<void(TRmtHttpPortalClient*, TRmtPHttpConnStatus)> OnStatusGet, OnStatusPut;

  // Drops the pending requests on both connections and closes them.
  void Disconnect();
  // Only when connected: closes both, waiting (events running) up to 10 s.
  void DisconnectAndWait();

  TRmtHttpConnection& ReceivingConnection() { return *receivingConn_; }
  TRmtHttpConnection& SendingConnection() { return *sendingConn_; }

 protected:
  bool WaitForModule(TRmtClientModule& module, int milliseconds) override;

 private:
  void ApplyTransport();
  void ApplyPath();
  // Runs events until done() or the time is up; answers done().
  static bool WaitUntil(const std::function<bool()>& done, int milliseconds);

  std::unique_ptr<TRmtHttpConnection> receivingConn_, sendingConn_;
  std::string gateAddr_, gatePort_, gateIsapi_;
  int gateTimeout_ = 30;
  bool gateProxy_ = false;
  bool gateSsl_ = false;
  bool gateWinHttp_ = false;
};
