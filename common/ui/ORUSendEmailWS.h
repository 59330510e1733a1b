#pragma once
// TORUSendEmailWS: sends a message through the makers' mail web service
// (IORUMail.SendMail). Only the first recipient of each list is sent. The
// sender and the service's WSDL address can be kept in the settings file
// ORUMailPrefs.ini ([EmailWS]); the service password and whether a plain
// http address is allowed are settings of the installation in that file
// (keys Password and AllowHttp) and are never written back, logged or shown.

#include <memory>
#include <string>

#include "platform/StringList.h"

class TORUMailSoapClient;

enum TORUMailFormat : int { mfPlain, mfHTML };

class TORUSendEmailWS {
 public:
  TORUSendEmailWS();
  // Writes the sender and the WSDL address back when SaveToIniFile is set.
  ~TORUSendEmailWS();
  TORUSendEmailWS(const TORUSendEmailWS&) = delete;
  TORUSendEmailWS& operator=(const TORUSendEmailWS&) = delete;

  std::string EmailFromName;
  std::string EmailFromAddress;
  std::string EmailSubject;
  TORUMailFormat EmailFormat = mfPlain;
  bool SaveToIniFile = false;

  // The five lists; setting one copies the given lines.
  const TStringList& EmailTo() const { return FEmailTo; }
  void SetEmailTo(const TStringList& AValue) { FEmailTo.Assign(AValue); }
  const TStringList& EmailCC() const { return FEmailCC; }
  void SetEmailCC(const TStringList& AValue) { FEmailCC.Assign(AValue); }
  const TStringList& EmailBCC() const { return FEmailBCC; }
  void SetEmailBCC(const TStringList& AValue) { FEmailBCC.Assign(AValue); }
  const TStringList& EmailMessageHTML() const { return FEmailMessageHTML; }
  void SetEmailMessageHTML(const TStringList& AValue) { FEmailMessageHTML.Assign(AValue); }
  const TStringList& EmailMessagePlain() const { return FEmailMessagePlain; }
  void SetEmailMessagePlain(const TStringList& AValue) { FEmailMessagePlain.Assign(AValue); }

  const std::string& WebServiceWSDL() const { return FWebServiceWSDL; }
  void SetWebServiceWSDL(const std::string& AValue);
  // How long each request may take, in milliseconds.
  int Timeout() const;
  void SetTimeout(int AMilliseconds);

  // Reads the sender and the WSDL address when SaveToIniFile is set.
  void LoadFromIniFile();
  // Empties the recipients and the bodies.
  void Clear();
  static std::string PlainTextToHTML(const std::string& SomePlainText);

  // Sends the message. On failure shows "Error sending email: <reason>" and
  // answers false (LastError holds the reason); nothing is retried.
  bool SendEmail(bool ShowConfirmation);
  const std::string& LastError() const { return FLastError; }

  // The settings file: the Settings folder of the home folder.
  static std::string SettingsFileName();

 private:
  TStringList FEmailTo, FEmailCC, FEmailBCC, FEmailMessageHTML, FEmailMessagePlain;
  std::string FWebServiceWSDL;
  std::string FLastError;
  std::unique_ptr<TORUMailSoapClient> FClient;
};
