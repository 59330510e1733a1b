#pragma once
// IORUMail: the mail web service of the program's makers, as its client
// declares it. One SOAP operation, SendMail, sends a message; the service's
// SOAP namespace is "urn:ORUMailIntf-IORUMail" and the action of SendMail is
// that namespace followed by "#SendMail".
//
// This unit holds what the call looks like on the wire (the request
// envelope, the reading of the reply, the endpoint named by the service's
// WSDL) and the rule for service addresses; the HTTP transport lives with
// the Qt code in common/ui.

#include <string>

struct TORUSendMailRequest {
  std::string PW;  // the service password: never logged or shown
  std::string EmailFromAddress;
  std::string EmailFromName;
  std::string EmailTo;
  std::string CC;
  std::string BCC;
  std::string EmailSubject;
  std::string EmailMessageHTML;
  std::string EmailMessagePlain;
  bool IsHtml = false;
};

class IORUMail {
 public:
  virtual ~IORUMail() = default;
  // Throws Exception with a readable message when the message was not accepted.
  virtual void SendMail(const TORUSendMailRequest& ARequest) = 0;
};

const std::string& ORUMailNamespace();   // "urn:ORUMailIntf-IORUMail"
const std::string& ORUMailSoapAction();  // "urn:ORUMailIntf-IORUMail#SendMail"

// The SOAP 1.1 request (rpc, SOAP encoding) of SendMail, parameters in the
// interface's order. Text is made valid UTF-8 and escaped for XML; carriage
// returns are kept as character references.
std::string BuildSendMailEnvelope(const TORUSendMailRequest& ARequest);

// Checks the service's reply: throws Exception naming the SOAP fault, or the
// HTTP status, when the call did not succeed.
void CheckSendMailResponse(int AHttpStatus, const std::string& ABody);

// The endpoint (soap:address location) that a WSDL document names; empty when none.
std::string SoapEndpointFromWSDL(const std::string& AWSDL);

// Throws Exception unless the address is https, or http while AAllowHttp.
void CheckMailServiceAddress(const std::string& AURL, bool AAllowHttp);
