#pragma once
// The HTTP SOAP client of the mail web service: reads the service's WSDL for
// its endpoint and posts SendMail there, waiting (with a time limit) while
// the program's events run. Addresses must be https unless AllowHttp is set.
// Needs a running QCoreApplication.

#include <string>

#include "common/ORUMailIntf.h"

class TORUMailSoapClient : public IORUMail {
 public:
  std::string WSDLLocation;
  bool AllowHttp = false;
  int TimeoutMs = 30000;  // for each of the two requests

  // Throws Exception when the message was not accepted: a bad address, no
  // connection, no answer in time, an HTTP error or a SOAP fault.
  void SendMail(const TORUSendMailRequest& ARequest) override;
};
