/*
 * Sends queued requests one at a time over a single socket and hands the outcome to the request's
 * module. Pump connects when needed, lets the module write the front request and sends it; the
 * socket's signals then feed the response reader until FinishResponse or LoseCurrent takes the
 * request off the queue. HandOver calls the module, puts the request back in front if a repost was
 * asked for, and schedules the next pump. One single-shot timer serves both connecting and waiting
 * for a response, and inFlight_ tells which of the two ran out.
 */
#include "remote_support/gateway/TRmtHttpConnection.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/Exceptions.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/gateway/TRmtClientModule.h"

namespace {

// The whole trimmed text must be a number from 1 to 65535: "443" gives 443, while "443x" leaves an
// unread x and "70000" is out of range, so both answer false and leave port untouched.
bool ParsePort(const std::string& text, quint16& port) {
  const std::string t = RmtTrim(text);
  unsigned v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v == 0 || v > 65535) return false;
  port = static_cast<quint16>(v);
  return true;
}

}  // namespace

TRmtHttpConnection::TRmtHttpConnection(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimeout(); });
}

TRmtHttpConnection::~TRmtHttpConnection() {
  if (socket_) {
    // Signals are cut first, because abort can emit disconnected and would call back into an
    // object being destroyed.
    socket_->disconnect(this);
    socket_->abort();
  }
}

void TRmtHttpConnection::Status(TRmtPHttpConnStatus s) {
  if (OnStatus) OnStatus(this, s);
}

bool TRmtHttpConnection::IsConnected() const {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return false;
  auto* ssl = qobject_cast<QSslSocket*>(socket_);
  // A TLS socket reaches ConnectedState as soon as TCP is up, so it counts as connected only once
  // it is encrypted too.
  return !ssl || ssl->isEncrypted();
}

bool TRmtHttpConnection::IsConnecting() const { return socket_ && !IsConnected(); }

void TRmtHttpConnection::Connect() {
  if (!socket_) OpenSocket();
}

void TRmtHttpConnection::Disconnect() {
  // A HandOver still running further up the stack compares this number and then does not put its
  // request back into the emptied queue.
  ++generation_;
  queue_.clear();
  inFlight_ = false;
  receiving_ = false;
  timer_->stop();
  const bool wasOpen = socket_ != nullptr;
  CloseSocket();
  if (wasOpen) Status(TRmtPHttpConnStatus::rmtcClosed);
}

void TRmtHttpConnection::Post(std::unique_ptr<TRmtHttpJob> job) {
  job->Id = nextId_++;
  queue_.push_back(std::move(job));
  // The pump runs from the event loop, so the caller returns before anything is written.
  SchedulePump();
}

// A module that calls this from WriteRequest and answers Deferred gets the inserted request
// written first, since Pump loops again and finds it at the front.
void TRmtHttpConnection::InsertBefore(std::unique_ptr<TRmtHttpJob> job) {
  job->Id = nextId_++;
  // Before the request being written, which is the front one while nothing is on its way.
  queue_.insert(inFlight_ && !queue_.empty() ? queue_.begin() + 1 : queue_.begin(), std::move(job));
  SchedulePump();
}

// Ids start at 1, so looking up a ForId of 0 finds nothing.
TRmtHttpJob* TRmtHttpConnection::FindQueued(uint64_t id) {
  for (std::size_t i = inFlight_ ? 1 : 0; i < queue_.size(); ++i)
    if (queue_[i]->Id == id) return queue_[i].get();
  return nullptr;
}

// Ownership passes to the caller; the request will not be sent unless it is queued again.
std::unique_ptr<TRmtHttpJob> TRmtHttpConnection::TakeQueued(uint64_t id) {
  for (std::size_t i = inFlight_ ? 1 : 0; i < queue_.size(); ++i) {
    if (queue_[i]->Id == id) {
      auto job = std::move(queue_[i]);
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
      return job;
    }
  }
  return nullptr;
}

void TRmtHttpConnection::SchedulePump(int delayMs) {
  // Calls merge into the pump already scheduled, whose delay stands: a Post during a 1000 ms
  // reconnect wait does not shorten it.
  if (pumpScheduled_) return;
  pumpScheduled_ = true;
  QTimer::singleShot(delayMs, this, [this] {
    pumpScheduled_ = false;
    Pump();
  });
}

void TRmtHttpConnection::Pump() {
  // Status handlers and modules can lead back here during a pass or a handover; the running loop,
  // or the pump that HandOver schedules, carries on instead.
  if (pumping_) return;
  pumping_ = true;
  while (!inFlight_ && !queue_.empty()) {
    if (!IsConnected()) {
      if (!socket_ && AutoConnect) {
        // After a failed attempt this pass only clears the flag and waits; the pass that follows
        // ReconnectDelayMs later finds it cleared and opens the socket.
        if (lastConnectFailed_) {
          lastConnectFailed_ = false;
          SchedulePump(ReconnectDelayMs);
        } else {
          OpenSocket();
        }
      }
      break;
    }
    TRmtHttpJob& job = *queue_.front();
    // A flag left over from an earlier round would send the request again even after a success.
    job.RepostNow = false;
    TRmtClientModule::WriteOutcome outcome = TRmtClientModule::WriteOutcome::Send;
    try {
      if (job.Module) outcome = job.Module->WriteRequest(*this, job);
    } catch (const Exception& e) {
      lastError_ = e.Message();
      RmtTransportLog("Request not written > " + e.Message());
      auto failed = std::move(queue_.front());
      queue_.pop_front();
      if (failed->Module) failed->Module->WriteFailed(*this, *failed);
      continue;
    }
    // The request stays queued and the loop asks again at once, so a module answering Deferred
    // must have put another request in front or be ready to answer differently.
    if (outcome == TRmtClientModule::WriteOutcome::Deferred) continue;
    if (outcome == TRmtClientModule::WriteOutcome::Drop) {
      queue_.pop_front();
      continue;
    }
    SendFront();
  }
  pumping_ = false;
}

std::string TRmtHttpConnection::RequestBytes(TRmtHttpJob& job, const std::string& fallbackHost) {
  TRmtRequest& r = job.Request;
  if (r.Host().empty()) r.SetHost(RmtUpperCase(fallbackHost));
  // Taken from the final Body, so the length matches the bytes appended below even when a repost
  // has rewritten them.
  r.SetContentLength(static_cast<int64_t>(job.Body.size()));
  return r.Method() + " " + r.URI() + " HTTP/1.1\r\n" + r.HeaderText() + "\r\n" + job.Body;
}

void TRmtHttpConnection::SendFront() {
  const std::string bytes = RequestBytes(*queue_.front(), ServerAddr);
  // The front request stays in the queue while on its way; lookups and inserts skip it until its
  // response or loss removes it.
  inFlight_ = true;
  receiving_ = false;
  reader_.SetLimits(Limits);
  reader_.Reset();
  Status(TRmtPHttpConnStatus::rmtcSending);
  // The lower bound keeps a zero or negative setting from expiring at once: 0 waits 1000 ms, 30
  // waits 30000 ms.
  timer_->start(std::max(1, TimeoutSeconds) * 1000);
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

namespace {

// The reasons a TLS connection to the gateway was refused, in words.
std::string TlsReason(const QSslSocket& s) {
  bool untrusted = false, mismatch = false, dated = false;
  std::string other;
  // Errors of the same kind fold into one phrase, and of the unclassified ones only the first is
  // kept, so a long certificate chain still gives a short text.
  for (const QSslError& e : s.sslHandshakeErrors()) {
    switch (e.error()) {
      case QSslError::HostNameMismatch:
        mismatch = true;
        break;
      case QSslError::CertificateExpired:
      case QSslError::CertificateNotYetValid:
        dated = true;
        break;
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::CertificateUntrusted:
      case QSslError::CertificateRejected:
      case QSslError::CertificateSignatureFailed:
      case QSslError::InvalidCaCertificate:
        untrusted = true;
        break;
      default:
        if (other.empty()) other = e.errorString().toStdString();
    }
  }
  std::vector<std::string> parts;
  if (untrusted) parts.push_back("the gateway's certificate is not trusted");
  if (mismatch) parts.push_back("its certificate is for another host name");
  if (dated) parts.push_back("its certificate has expired or is not valid yet");
  if (!other.empty()) parts.push_back(other);
  if (parts.empty()) {
    // Without certificate errors only a failed handshake is a TLS problem; a refused or
    // unreachable TCP connection gives an empty text.
    if (s.error() != QAbstractSocket::SslHandshakeFailedError) return {};
    const QString why = s.errorString();
    if (why.contains("wrong version number", Qt::CaseInsensitive) ||
        why.contains("http request", Qt::CaseInsensitive) ||
        why.contains("packet length too long", Qt::CaseInsensitive))
      parts.push_back("the gateway does not answer with TLS (plain HTTP is refused)");
    else
      parts.push_back("the TLS handshake with the gateway failed: " + why.toStdString());
  }
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
  // There is at least one part here, so the first character exists. Untrusted and mismatch
  // together read "The gateway's certificate is not trusted; its certificate is for another host
  // name."
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

}  // namespace

void TRmtHttpConnection::OpenSocket() {
  tlsProblem_.clear();
  quint16 port = 0;
  if (!ParsePort(ServerPort, port) || RmtTrim(ServerAddr).empty()) {
    lastError_ = "No gateway address or port.";
    lastConnectFailed_ = true;
    Status(TRmtPHttpConnStatus::rmtcError);
    // No attempt is possible, but the front request is still handed over as lost, so its module
    // can decide whether to send it again.
    if (!queue_.empty()) HandOver(nullptr, {});
    return;
  }
  QTcpSocket* s = UseSsl ? new QSslSocket(this) : new QTcpSocket(this);
  socket_ = s;
  opened_ = false;
  const QString host = QString::fromStdString(RmtTrim(ServerAddr));
  if (UseSystemProxy) {
    const auto proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(host, port, UseSsl ? QStringLiteral("https") : QStringLiteral("http")));
    s->setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());
  } else {
    // Set explicitly, since a socket left at its default follows the application-wide proxy.
    s->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  }
  connect(s, &QAbstractSocket::readyRead, this, [this] { OnReadyRead(); });
  connect(s, &QAbstractSocket::disconnected, this, [this] { OnSocketGone(false); });
  // One failure can emit both errorOccurred and disconnected; whichever comes first closes the
  // socket and cuts the signals, so it is handled once.
  connect(s, &QAbstractSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError) { OnSocketGone(true); });
  // With the defaults of 30 and 10 seconds the limit is 10000 ms; a TimeoutSeconds of 5 would
  // lower it to 5000 ms.
  timer_->start(std::max(1, std::min(TimeoutSeconds, ConnectTimeoutSeconds)) * 1000);
  if (auto* ssl = qobject_cast<QSslSocket*>(s)) {
    // TLS waits for encrypted rather than connected, so no request can go out before the handshake
    // is finished.
    connect(ssl, &QSslSocket::encrypted, this, [this] { OnConnected(); });
    ssl->connectToHostEncrypted(host, port);
  } else {
    connect(s, &QAbstractSocket::connected, this, [this] { OnConnected(); });
    s->connectToHost(host, port);
  }
}

void TRmtHttpConnection::CloseSocket() {
  if (!socket_) return;
  QTcpSocket* s = socket_;
  // Clearing the pointer and cutting the signals before the abort keeps closing from re-entering
  // OnSocketGone.
  socket_ = nullptr;
  s->disconnect(this);
  s->abort();
  // Deletion is postponed because this can run inside one of the socket's own signals.
  s->deleteLater();
}

void TRmtHttpConnection::OnConnected() {
  opened_ = true;
  timer_->stop();
  lastConnectFailed_ = false;
  Status(TRmtPHttpConnStatus::rmtcOpen);
  Pump();
}

void TRmtHttpConnection::OnReadyRead() {
  if (!socket_) return;
  const QByteArray data = socket_->readAll();
  if (!inFlight_) {  // bytes nobody asked for: the stream cannot be trusted
    lastError_ = "Unexpected data from the gateway.";
    CloseSocket();
    Status(TRmtPHttpConnStatus::rmtcClosed);
    return;
  }
  if (!receiving_ && !data.isEmpty()) {
    receiving_ = true;
    Status(TRmtPHttpConnStatus::rmtcReceiving);
  }
  const std::size_t used = reader_.Feed(data.constData(), static_cast<std::size_t>(data.size()));
  if (reader_.Failed()) return LoseCurrent(true);
  if (reader_.Done()) {
    // Only one request is out at a time, so nothing valid can follow its response in the same
    // data.
    if (used < static_cast<std::size_t>(data.size()))
      reader_.Response().SetValue("CONNECTION", "close");  // stray bytes after the response
    FinishResponse();
  }
}

void TRmtHttpConnection::OnSocketGone(bool error) {
  if (!socket_) return;
  if (error) lastError_ = socket_->errorString().toStdString();
  if (inFlight_) {
    if (socket_->bytesAvailable() > 0) {
      const QByteArray rest = socket_->readAll();
      reader_.Feed(rest.constData(), static_cast<std::size_t>(rest.size()));
    }
    // A body sent without a length is ended by the close itself, so a vanished connection can
    // still mean a complete response.
    reader_.FeedEnd();
    if (reader_.Done()) {
      CloseSocket();
      FinishResponse();
      return;
    }
    CloseSocket();
    return LoseCurrent(false);
  }
  const bool connecting = !opened_;  // TCP may be up while TLS failed
  // The reason is read before CloseSocket, which gives up the socket holding the errors.
  if (auto* ssl = qobject_cast<QSslSocket*>(socket_); ssl && connecting) tlsProblem_ = TlsReason(*ssl);
  CloseSocket();
  timer_->stop();
  if (connecting) {
    lastConnectFailed_ = true;
    Status(TRmtPHttpConnStatus::rmtcError);
    if (!queue_.empty()) HandOver(nullptr, {});
  } else {
    Status(TRmtPHttpConnStatus::rmtcClosed);
    // An idle connection may simply have been closed by the gateway; the pump reconnects only if
    // requests are waiting.
    SchedulePump();
  }
}

void TRmtHttpConnection::OnTimeout() {
  lastError_ = "The gateway did not answer in time.";
  if (inFlight_) {
    // The socket goes along with the request, otherwise a late answer would be taken for the
    // response to the next one.
    CloseSocket();
    return LoseCurrent(false);
  }
  if (socket_) {  // still connecting
    CloseSocket();
    lastConnectFailed_ = true;
    Status(TRmtPHttpConnStatus::rmtcError);
    if (!queue_.empty()) HandOver(nullptr, {});
  }
}

// Hands the front request to its module (or the given one), then puts it
// back when it is to be sent again, unless the queue was dropped meanwhile.
void TRmtHttpConnection::HandOver(std::unique_ptr<TRmtHttpJob> job,
                                  const std::function<void(TRmtHttpJob&)>& handle) {
  if (!job) {  // connecting failed: the waiting request counts as lost
    job = std::move(queue_.front());
    queue_.pop_front();
  }
  const uint64_t generation = generation_;
  const bool wasPumping = pumping_;
  // Holds off sending while the module runs, so its posts only queue up. The old value is restored
  // afterwards because OpenSocket can get here from inside Pump.
  pumping_ = true;
  try {
    if (handle)
      handle(*job);
    else if (job->Module)
      job->Module->ConnectionLost(*this, *job);
  } catch (const Exception& e) {
    RmtTransportLog("Response not handled > " + e.Message());
  }
  pumping_ = wasPumping;
  if (job->RepostNow && generation == generation_) queue_.push_front(std::move(job));
  SchedulePump();
}

void TRmtHttpConnection::FinishResponse() {
  timer_->stop();
  auto job = std::move(queue_.front());
  queue_.pop_front();
  inFlight_ = false;
  receiving_ = false;
  Status(TRmtPHttpConnStatus::rmtcOpen);
  const bool closeAfter = reader_.CloseAfter();
  std::string body = reader_.TakeBody();
  // This refers into reader_, which SendFront resets; the pumping_ guard in HandOver keeps that
  // from happening while the module reads it.
  TRmtResponse& response = reader_.Response();
  // Closed before the handover, so a repost or follow-up request goes out on a new connection.
  if (closeAfter) {
    CloseSocket();
    Status(TRmtPHttpConnStatus::rmtcClosed);
  }
  HandOver(std::move(job), [&](TRmtHttpJob& j) {
    if (j.Module) j.Module->ReadResponse(*this, j, response, body);
  });
}

void TRmtHttpConnection::LoseCurrent(bool rejected) {
  timer_->stop();
  // A rejected response brings the reader's reason; for other losses lastError_ stays as the
  // caller left it.
  if (rejected) lastError_ = reader_.Error();
  auto job = std::move(queue_.front());
  queue_.pop_front();
  inFlight_ = false;
  receiving_ = false;
  if (socket_) CloseSocket();  // the stream cannot be trusted after a bad response
  Status(TRmtPHttpConnStatus::rmtcError);
  HandOver(std::move(job), [this, rejected](TRmtHttpJob& j) {
    if (!j.Module) return;
    if (rejected)
      j.Module->ResponseRejected(*this, j);
    else
      j.Module->ConnectionLost(*this, j);
  });
}
