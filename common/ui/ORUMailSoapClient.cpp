/*
 * Sends one mail message over HTTP in two requests: it fetches the service description, takes the
 * endpoint address from it and posts the SOAP envelope there. Both requests go through Await,
 * which turns Qt's asynchronous reply into a blocking call by running a local event loop. The
 * configured address and the endpoint found in the description both pass CheckedUrl before they
 * are used. Failures leave as exceptions, so a normal return means the answer got through
 * CheckSendMailResponse.
 */
#include "common/ui/ORUMailSoapClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

struct THttpAnswer {
  int status = 0;
  std::string body;
};

// Waits for the reply; throws when it times out or fails without an HTTP answer.
THttpAnswer Await(QNetworkReply* AReply, int ATimeoutMs, const std::string& AWhat) {
  std::unique_ptr<QNetworkReply> reply(AReply);
  bool timedOut = false;
  // A reply that has already finished will not emit finished again, so waiting for it would last
  // until the timer fires.
  if (!reply->isFinished()) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      // abort() also ends the reply with an error, so this flag is what tells a timeout from a
      // failed connection.
      timedOut = true;
      reply->abort();
      loop.quit();
    });
    timer.start(ATimeoutMs);
    loop.exec();
  }
  if (timedOut) {
    throw Exception("The mail service did not answer in time (" + AWhat + ")");
  }
  THttpAnswer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll().toStdString();
  // An HTTP error such as 500 also sets error(), but its status is not 0, so it is returned with
  // its body for SendMail to judge.
  if (reply->error() != QNetworkReply::NoError && answer.status == 0) {
    throw Exception("Could not reach the mail service (" + AWhat +
                    "): " + reply->errorString().toStdString());
  }
  return answer;
}

QUrl CheckedUrl(const std::string& AURL, bool AAllowHttp) {
  CheckMailServiceAddress(AURL, AAllowHttp);
  const QUrl url(QString::fromStdString(AURL), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty())
    throw Exception("The mail service address is not valid: " + AURL);
  return url;
}

}  // namespace

void TORUMailSoapClient::SendMail(const TORUSendMailRequest& ARequest) {
  if (!QCoreApplication::instance()) throw Exception("The mail service needs the program's event loop");
  const QUrl wsdlUrl = CheckedUrl(WSDLLocation, AllowHttp);
  QNetworkAccessManager manager;

  QNetworkRequest wsdlRequest(wsdlUrl);
  const THttpAnswer wsdl = Await(manager.get(wsdlRequest), TimeoutMs, "service description");
  if (wsdl.status < 200 || wsdl.status >= 300) {
    throw Exception("The mail service description could not be read: HTTP status " + IntToStr(wsdl.status));
  }
  const std::string endpoint = SoapEndpointFromWSDL(wsdl.body);
  if (endpoint.empty()) throw Exception("The mail service description names no service address");
  const QUrl endpointUrl = CheckedUrl(endpoint, AllowHttp);

  QNetworkRequest post(endpointUrl);
  post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=utf-8"));
  post.setRawHeader("SOAPAction", QByteArray::fromStdString("\"" + ORUMailSoapAction() + "\""));
  const QByteArray envelope = QByteArray::fromStdString(BuildSendMailEnvelope(ARequest));
  const THttpAnswer answer = Await(manager.post(post, envelope), TimeoutMs, "SendMail");
  CheckSendMailResponse(answer.status, answer.body);
}
