/*
 * Runs the SOAP mail client end to end against a small HTTP server in the same process, and checks
 * the envelope, WSDL and address helpers on their own. The fixture points the documents folder at
 * a temporary one, writes the settings there and scripts the user interface, so a test can compare
 * the bytes sent, the messages shown and the file left behind. A send takes two requests: a GET
 * for the WSDL, whose soap:address names the endpoint, then a POST to that endpoint. The server
 * lives on the test's own thread, so it answers only while SendEmail lets that thread's events
 * run.
 */
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ORUMailIntf.h"
#include "common/ui/ORUSendEmailWS.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

// Goes into the settings file and is later searched for in the error texts. The expected envelope
// spells the digits out again, so both must change together.
const char* const kPassword = "48151623";

// A stand-in for the mail service on 127.0.0.1: serves a WSDL at /wsdl that
// names /soap as the endpoint, and answers SendMail there as told.
class TStandInService {
 public:
  // The mode governs only what is not a WSDL fetch; the GET for /wsdl is answered in all three.
  // Silent therefore still records the POST and leaves the client to time out.
  enum TMode { Accept, Fault, Silent };

  // Without a port argument the system picks a free one, so runs do not collide. The number is
  // known only after listen, which is why Base() builds the address on demand.
  explicit TStandInService(TMode AMode) : mode_(AMode) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Read(socket); });
      }
    });
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  std::string WSDL() const { return Base() + "/wsdl"; }
  // Requests in the order they were completed, each with header and body together: in a full send,
  // index 0 is the WSDL fetch and index 1 the POST.
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
  // TCP may deliver a request in pieces, so bytes gather per socket and the method returns early
  // until the header and the whole announced body have arrived.
  void Read(QTcpSocket* ASocket) {
    QByteArray& buffer = buffers_[ASocket];
    buffer += ASocket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    int length = 0;
    for (const QByteArray& line : buffer.left(headerEnd).split('\n')) {
      // The name with its colon is 15 characters long. Splitting at '\n' leaves a '\r' at the end
      // of the line, which trimmed() drops before the conversion. A GET without this header keeps
      // length 0 and ends at the blank line.
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
    }
    // The 4 is the blank line "\r\n\r\n": with headerEnd at 100 and a length of 50, the request is
    // complete at 154 bytes.
    if (buffer.size() < headerEnd + 4 + length) return;
    const QByteArray request = buffer.left(headerEnd + 4 + length);
    buffer.remove(0, request.size());
    // Recorded before any answer is chosen, so a request that gets none still counts.
    requests_.append(request);
    if (request.startsWith("GET /wsdl")) {
      Answer(ASocket, "200 OK",
             "<?xml version=\"1.0\"?><definitions xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
             "<service name=\"IORUMailservice\"><port name=\"IORUMailPort\"><soap:address location=\"" +
                 Base() + "/soap\"/></port></service></definitions>");
    } else if (mode_ == Accept) {
      Answer(ASocket, "200 OK",
             "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
             "<SOAP-ENV:Body><NS1:SendMailResponse xmlns:NS1=\"urn:ORUMailIntf-IORUMail\"/></SOAP-ENV:Body>"
             "</SOAP-ENV:Envelope>");
    } else if (mode_ == Fault) {
      // The fault text is escaped here, and the failure test looks for a plain "&", so the client
      // has to decode it before reporting it.
      Answer(ASocket, "500 Internal Server Error",
             "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
             "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
             "<faultstring>Mail relay refused &amp; closed</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
             "</SOAP-ENV:Envelope>");
    }
  }

  // The length is counted in bytes of the body. disconnectFromHost lets the written data drain
  // before it closes, so the reply is not cut short.
  static void Answer(QTcpSocket* ASocket, const char* AStatus, const std::string& ABody) {
    const std::string reply =
        std::string("HTTP/1.1 ") + AStatus +
        "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(ABody.size()) +
        "\r\nConnection: close\r\n\r\n" + ABody;
    ASocket->write(reply.data(), static_cast<qint64>(reply.size()));
    ASocket->disconnectFromHost();
  }

  TMode mode_;
  QTcpServer server_;
  // Keyed by socket, so that halves of requests on different connections never mix.
  std::map<QTcpSocket*, QByteArray> buffers_;
  QList<QByteArray> requests_;
};

// A home folder of its own whose settings file holds the given [EmailWS] lines.
class MailClient : public ::testing::Test {
 protected:
  // The folder must exist before the file can be written, and its path has to match the one
  // SettingsFileName() derives from the documents folder set by the fixture.
  void WriteSettings(const std::string& ALines) {
    ForceDirectories(home_.Str() + "/ORU Kestro/Settings");
    WriteTextFile(TORUSendEmailWS::SettingsFileName(), "[EmailWS]\r\n" + ALines);
  }

  // One recipient of each kind and two lines of each body.
  static void FillMessage(TORUSendEmailWS& AMail, const std::string& AWSDL) {
    TStringList to, cc, bcc, html, plain;
    to.Add("friend@example.org");
    // The expected envelope and flash message name only the first To address. This second one
    // makes the count of 2 that must survive a failed send.
    to.Add("second@example.org");
    cc.Add("copy@example.org");
    bcc.Add("blind@example.org");
    html.Add("<b>Try it</b>");
    html.Add("Regards");
    plain.Add("Try it");
    // The ampersand here and the tags in the HTML body force the envelope to escape its text.
    plain.Add("Regards & thanks");
    AMail.EmailFromName = "Anna Surveyor";
    AMail.EmailFromAddress = "anna@example.org";
    AMail.EmailSubject = "ORU Kestro";
    AMail.EmailFormat = mfHTML;
    AMail.SetEmailTo(to);
    AMail.SetEmailCC(cc);
    AMail.SetEmailBCC(bcc);
    AMail.SetEmailMessageHTML(html);
    AMail.SetEmailMessagePlain(plain);
    AMail.SetWebServiceWSDL(AWSDL);
  }

  // Declared before the guard because the guard's initialiser reads its path. Members are
  // destroyed in reverse, so the guard ends while the folder still exists.
  kestro_test::TempFolder home_;
  kestro_test::EnvGuard documents_{"XDG_DOCUMENTS_DIR", home_.Str()};
  UserInteractionGuard ui_;
};

}  // namespace

TEST_F(MailClient, SendsTheSoapCallToTheEndpointOfTheWSDL) {
  WriteSettings(std::string("Password=") + kPassword + "\r\nAllowHttp=1\r\n");
  TStandInService service(TStandInService::Accept);
  TORUSendEmailWS mail;
  FillMessage(mail, service.WSDL());
  ASSERT_TRUE(mail.SendEmail(true)) << mail.LastError();

  // An assertion, not an expectation, since the lines below index both entries.
  ASSERT_EQ(service.Requests().size(), 2);
  EXPECT_TRUE(service.Requests()[0].startsWith("GET /wsdl HTTP/1.1\r\n"));
  const std::string post = service.Requests()[1].toStdString();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(post.rfind("POST /soap HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(post.find("SOAPAction: \"urn:ORUMailIntf-IORUMail#SendMail\"\r\n"), std::string::npos) << post;
  EXPECT_NE(post.find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << post;
  const std::string body = post.substr(post.find("\r\n\r\n") + 4);
  // The comparison is exact to the byte and so fixes parameter order, types and spacing. Each body
  // line ends in CR LF, the last one too. The CR is written as &#13; because an XML parser would
  // turn a raw CR LF into a single LF.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<NS1:SendMail xmlns:NS1=\"urn:ORUMailIntf-IORUMail\">"
      "<PW xsi:type=\"xsd:string\">48151623</PW>"
      "<EmailFromAddress xsi:type=\"xsd:string\">anna@example.org</EmailFromAddress>"
      "<EmailFromName xsi:type=\"xsd:string\">Anna Surveyor</EmailFromName>"
      "<EmailTo xsi:type=\"xsd:string\">friend@example.org</EmailTo>"
      "<CC xsi:type=\"xsd:string\">copy@example.org</CC>"
      "<BCC xsi:type=\"xsd:string\">blind@example.org</BCC>"
      "<EmailSubject xsi:type=\"xsd:string\">ORU Kestro</EmailSubject>"
      "<EmailMessageHTML xsi:type=\"xsd:string\">&lt;b&gt;Try "
      "it&lt;/b&gt;&#13;\nRegards&#13;\n</EmailMessageHTML>"
      "<EmailMessagePlain xsi:type=\"xsd:string\">Try it&#13;\nRegards &amp; "
      "thanks&#13;\n</EmailMessagePlain>"
      "<IsHtml xsi:type=\"xsd:boolean\">true</IsHtml>"
      "</NS1:SendMail></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  EXPECT_EQ(body, expected);
  ASSERT_EQ(ui_.Scripted()->Flashes().size(), 1u);
  EXPECT_EQ(ui_.Scripted()->Flashes()[0], "Sent OK to friend@example.org");
  EXPECT_TRUE(ui_.Scripted()->Messages().empty());
}

TEST_F(MailClient, FailuresAreReportedToTheCaller) {
  std::string refusedWSDL;
  {
    QTcpServer closed;  // a port that was free a moment ago: nothing listens there now
    closed.listen(QHostAddress::LocalHost);
    refusedWSDL = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/wsdl";
  }
  struct Case {
    const char* name;
    std::string settings;
    TStandInService::TMode mode;
    bool useRefused;
    bool useHttps;
    const char* reason;    // part of the error shown and kept
    int requestsExpected;  // reaching the stand-in
  };
  const std::string allowed = std::string("Password=") + kPassword + "\r\nAllowHttp=1\r\n";
  // The request count shows how far a send got. Missing password, forbidden http and a malformed
  // address stop it before any traffic, giving 0; silence and fault come after the WSDL was
  // fetched, giving 2.
  const Case cases[] = {
      {"connection refused", allowed, TStandInService::Accept, true, false,
       "Could not reach the mail service", 0},
      {"no answer in time", allowed, TStandInService::Silent, false, false, "did not answer in time", 2},
      {"SOAP fault", allowed, TStandInService::Fault, false, false, "Mail relay refused & closed", 2},
      {"http without the setting", std::string("Password=") + kPassword + "\r\n", TStandInService::Accept,
       false, false, "must begin with https://", 0},
      {"no password", "AllowHttp=1\r\n", TStandInService::Accept, false, false, "password is not set", 0},
      {"bad https address", allowed, TStandInService::Accept, false, true, "not valid", 0},
  };
  for (const Case& c : cases) {
    WriteSettings(c.settings);
    // The scripted interface outlives the loop's cases, so old records must go before exactly one
    // message can be expected.
    ui_.Scripted()->ClearRecords();
    TStandInService service(c.mode);
    TORUSendEmailWS mail;
    mail.SetTimeout(1500);
    FillMessage(mail, c.useRefused ? refusedWSDL : c.useHttps ? "https://" : service.WSDL());
    EXPECT_FALSE(mail.SendEmail(true)) << c.name;
    EXPECT_NE(mail.LastError().find(c.reason), std::string::npos) << c.name << ": " << mail.LastError();
    ASSERT_EQ(ui_.Scripted()->Messages().size(), 1u) << c.name;
    EXPECT_EQ(ui_.Scripted()->Messages()[0], "Error sending email: " + mail.LastError()) << c.name;
    EXPECT_EQ(ui_.Scripted()->Messages()[0].find(kPassword), std::string::npos) << c.name;
    EXPECT_TRUE(ui_.Scripted()->Flashes().empty()) << c.name;
    EXPECT_EQ(service.Requests().size(), c.requestsExpected) << c.name;
    EXPECT_EQ(mail.EmailTo().Count(), 2) << c.name;  // kept for another try
  }
}

TEST_F(MailClient, SettingsFileKeepsSenderAndAddressButNeverThePassword) {
  {
    // There is no explicit save call: the values must have reached the file by the time this
    // object is gone.
    TORUSendEmailWS mail;
    mail.SaveToIniFile = true;
    mail.LoadFromIniFile();  // no file yet: the defaults
    EXPECT_EQ(mail.EmailFromName, "Your name here");
    EXPECT_EQ(mail.WebServiceWSDL().rfind("https://", 0), 0u);
    EXPECT_NE(mail.WebServiceWSDL().find("/cgi-bin/ORUMail.exe/wsdl/IORUMail"), std::string::npos);
    mail.EmailFromName = "Anna Surveyor";
    mail.EmailFromAddress = "anna@example.org";
    mail.SetWebServiceWSDL("https://mail.example.org/cgi-bin/ORUMail.exe/wsdl/IORUMail");
  }
  // Plants a password beside the saved keys, as the mail object is not expected to write one.
  // UpdateFile moves the change from memory to disk before the next object reads it.
  TMemIniFile ini(TORUSendEmailWS::SettingsFileName());
  ini.WriteString("EmailWS", "Password", kPassword);
  ini.UpdateFile();
  {
    TORUSendEmailWS mail;
    mail.LoadFromIniFile();  // not asked to use the file: nothing read
    EXPECT_EQ(mail.EmailFromName, "");
    mail.SaveToIniFile = true;
    mail.LoadFromIniFile();
    EXPECT_EQ(mail.EmailFromName, "Anna Surveyor");
    EXPECT_EQ(mail.EmailFromAddress, "anna@example.org");
    EXPECT_EQ(mail.WebServiceWSDL(), "https://mail.example.org/cgi-bin/ORUMail.exe/wsdl/IORUMail");
  }
  // Opened only after the second object is gone, so a rewrite at its end would show up here.
  const TMemIniFile after(TORUSendEmailWS::SettingsFileName());
  EXPECT_EQ(after.ReadString("EmailWS", "Password", ""), kPassword);  // left as the installation wrote it
}

TEST_F(MailClient, ClearAndPlainTextToHTML) {
  TORUSendEmailWS mail;
  FillMessage(mail, "https://mail.example.org/wsdl");
  mail.Clear();
  // Counts cannot be negative, so a sum of 0 proves all five lists empty. Sender and subject stay.
  EXPECT_EQ(mail.EmailTo().Count() + mail.EmailCC().Count() + mail.EmailBCC().Count() +
                mail.EmailMessageHTML().Count() + mail.EmailMessagePlain().Count(),
            0);
  EXPECT_EQ(mail.EmailFromName, "Anna Surveyor");
  EXPECT_EQ(mail.EmailSubject, "ORU Kestro");
  // Only CR LF becomes a <BR> followed by LF; the lone LF passes through unchanged.
  EXPECT_EQ(TORUSendEmailWS::PlainTextToHTML("Hello\r\nthere\nfriend"),
            "<HTML><BODY><p>Hello<BR>\nthere\nfriend</p></BODY></HTML>");
}

TEST(MailEnvelope, TextIsValidXml) {
  TORUSendMailRequest request;
  // Byte E9 must come out as the UTF-8 pair C3 A9. The control character, not allowed in XML 1.0,
  // is dropped, which leaves the two spaces that stood around it.
  request.EmailSubject = std::string("Caf\xE9 \x01 <Offer>");  // Windows-1252 and a control character
  const std::string xml = BuildSendMailEnvelope(request);
  EXPECT_NE(xml.find("<EmailSubject xsi:type=\"xsd:string\">Caf\xC3\xA9  &lt;Offer&gt;</EmailSubject>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<IsHtml xsi:type=\"xsd:boolean\">false</IsHtml>"), std::string::npos);
  // Single quotes are accepted around the address, and &amp; is decoded. A WSDL without an address
  // gives an empty string, not an exception.
  EXPECT_EQ(
      SoapEndpointFromWSDL("<port><soap:address location='https://a.example/soap?x=1&amp;y=2'/></port>"),
      "https://a.example/soap?x=1&y=2");
  EXPECT_EQ(SoapEndpointFromWSDL("<definitions/>"), "");
  // The scheme is matched without regard to case. The second argument admits http in addition, but
  // no other scheme: ftp fails even with it set.
  EXPECT_NO_THROW(CheckMailServiceAddress("HTTPS://mail.example.org/wsdl", false));
  EXPECT_THROW(CheckMailServiceAddress("http://mail.example.org/wsdl", false), std::exception);
  EXPECT_THROW(CheckMailServiceAddress("ftp://mail.example.org/wsdl", true), std::exception);
}
