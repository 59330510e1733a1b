#pragma once
// One keep-alive HTTP/1.1 client connection to the support gateway, on a
// QTcpSocket (QSslSocket for TLS, with the peer's certificate and host name
// checked). Requests go out one at a time from a queue; everything runs on
// the thread that owns the connection, driven by Qt's event loop.

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "remote_support/gateway/RmtHttpResponseReader.h"
#include "remote_support/gateway/TRmtHttpConnectionBase.h"

class QTcpSocket;
class QTimer;

enum class TRmtPHttpConnStatus { rmtcClosed, rmtcOpen, rmtcSending, rmtcReceiving, rmtcError };

class TRmtHttpConnection : public QObject, public TRmtHttpConnectionBase {
 public:
  explicit TRmtHttpConnection(QObject* parent = nullptr);
  ~TRmtHttpConnection() override;

  std::string ServerAddr;
  std::string ServerPort;
  bool UseSsl = false;
  bool UseSystemProxy = false;
  int TimeoutSeconds = 30;         // waiting for each response
  int ConnectTimeoutSeconds = 10;  // connecting (never longer than TimeoutSeconds)
  int ReconnectDelayMs = 1000;     // before connecting again after a failed attempt
  bool AutoConnect = true;         // connect when a request is waiting
  TRmtHttpLimits Limits;

  std::function<void(TRmtHttpConnection* sender, TRmtPHttpConnStatus status)> OnStatus;

  // Connects now (when not connected or connecting).
  void Connect();
  // Drops the pending requests and closes the connection.
  void Disconnect();

  bool IsConnected() const override;
  bool IsConnecting() const;
  bool HasPending() const override { return !queue_.empty(); }
  // Why the last request or connection failed.
  const std::string& LastError() const { return lastError_; }
  std::string TlsProblem() const override { return tlsProblem_; }

  void Post(std::unique_ptr<TRmtHttpJob> job) override;
  void InsertBefore(std::unique_ptr<TRmtHttpJob> job) override;
  TRmtHttpJob* FindQueued(uint64_t id) override;
  std::unique_ptr<TRmtHttpJob> TakeQueued(uint64_t id) override;

  // The bytes that a request goes out as.
  static std::string RequestBytes(TRmtHttpJob& job, const std::string& fallbackHost);

 private:
  void SchedulePump(int delayMs = 0);
  void Pump();
  void OpenSocket();
  void CloseSocket();
  void SendFront();
  void OnConnected();
  void OnReadyRead();
  void OnSocketGone(bool error);
  void OnTimeout();
  void FinishResponse();
  void LoseCurrent(bool rejected);
  void HandOver(std::unique_ptr<TRmtHttpJob> job, const std::function<void(TRmtHttpJob&)>& handle);
  void Status(TRmtPHttpConnStatus s);

  QTcpSocket* socket_ = nullptr;
  QTimer* timer_ = nullptr;
  std::deque<std::unique_ptr<TRmtHttpJob>> queue_;  // the front is on its way while inFlight_
  bool inFlight_ = false;
  bool receiving_ = false;
  bool pumping_ = false;
  bool pumpScheduled_ = false;
  bool lastConnectFailed_ = false;
  bool opened_ = false;  // the socket reported connected (and encrypted)
  uint64_t nextId_ = 1;
  uint64_t generation_ = 0;  // advances with every Disconnect
  TRmtHttpResponseReader reader_;
  std::string lastError_;
  std::string tlsProblem_;
};
