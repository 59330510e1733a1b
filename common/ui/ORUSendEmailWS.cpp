/*
 * Holds a message and its sender, turns them into one request for the SOAP client, and keeps the
 * sender and service address in a settings file. The constructor loads nothing: SaveToIniFile has
 * to be set before LoadFromIniFile is called, and the destructor then writes back whatever the
 * fields hold. SendEmail reads the password and AllowHttp from the file itself, whatever
 * SaveToIniFile says.
 */
#include "common/ui/ORUSendEmailWS.h"

#include "common/ORULib.h"
#include "common/ui/ORUMailSoapClient.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

const char* const kSection = "EmailWS";
const char* const kDefaultFromName = "Your name here";
const char* const kDefaultFromAddress = "your.address@example.com";
// The installation names the real server in the settings file.
const char* const kDefaultWSDL = "https://services.orukestro.example/cgi-bin/ORUMail.exe/wsdl/IORUMail";

std::string FirstLine(const TStringList& AList) { return AList.Count() > 0 ? AList[0] : std::string(); }

// The last line gets its line end too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string LinesWithCRLF(const TStringList& AList) {
  std::string text;
  for (int i = 0; i < AList.Count(); ++i) text += AList[i] + "\r\n";
  return text;
}

}  // namespace

TORUSendEmailWS::TORUSendEmailWS() : FClient(std::make_unique<TORUMailSoapClient>()) {}

// Defined here, where TORUMailSoapClient is a complete type, because unique_ptr needs that to
// delete the client.
TORUSendEmailWS::~TORUSendEmailWS() {
  if (!SaveToIniFile) return;
  // An exception that left a destructor would end the program.
  try {
    const std::string fileName = SettingsFileName();
    ForceDirectories(ExtractFilePath(fileName));
    TMemIniFile ini(fileName);
    ini.WriteString(kSection, "FromName", EmailFromName);
    ini.WriteString(kSection, "FromAddress", EmailFromAddress);
    ini.WriteString(kSection, "WSDL", FWebServiceWSDL);
    ini.UpdateFile();
  } catch (...) {
    // Settings that cannot be written are not worth failing the program over.
  }
}

std::string TORUSendEmailWS::SettingsFileName() { return KestroHomeFolder() + "Settings/ORUMailPrefs.ini"; }

// The address is held twice, here for saving and in the client for sending, so both copies must
// change together.
void TORUSendEmailWS::SetWebServiceWSDL(const std::string& AValue) {
  FWebServiceWSDL = AValue;
  FClient->WSDLLocation = AValue;
}

int TORUSendEmailWS::Timeout() const { return FClient->TimeoutMs; }
void TORUSendEmailWS::SetTimeout(int AMilliseconds) { FClient->TimeoutMs = AMilliseconds; }

void TORUSendEmailWS::LoadFromIniFile() {
  if (!SaveToIniFile) return;
  TMemIniFile ini(SettingsFileName());
  EmailFromName = ini.ReadString(kSection, "FromName", kDefaultFromName);
  EmailFromAddress = ini.ReadString(kSection, "FromAddress", kDefaultFromAddress);
  SetWebServiceWSDL(ini.ReadString(kSection, "WSDL", kDefaultWSDL));
}

void TORUSendEmailWS::Clear() {
  FEmailTo.Clear();
  FEmailCC.Clear();
  FEmailBCC.Clear();
  FEmailMessageHTML.Clear();
  FEmailMessagePlain.Clear();
}

// The break replaces the carriage return and a line feed stays as it is: "a\r\nb" becomes
// "a<BR>\nb" between the tags.
std::string TORUSendEmailWS::PlainTextToHTML(const std::string& SomePlainText) {
  return "<HTML><BODY><p>" + StringReplace(SomePlainText, "\r", "<BR>") + "</p></BODY></HTML>";
}

bool TORUSendEmailWS::SendEmail(bool ShowConfirmation) {
  // Cleared first, so that after a successful send LastError does not still hold an earlier
  // failure.
  FLastError.clear();
  try {
    // Read again for each message, so a changed password or AllowHttp counts from the next send.
    const TMemIniFile settings(SettingsFileName());
    FClient->AllowHttp = settings.ReadBool(kSection, "AllowHttp", false);
    TORUSendMailRequest request;
    request.PW = settings.ReadString(kSection, "Password", "");
    // Without a password no request goes out.
    if (request.PW.empty()) throw Exception("The mail service password is not set in " + SettingsFileName());
    request.EmailFromAddress = EmailFromAddress;
    request.EmailFromName = EmailFromName;
    request.EmailTo = FirstLine(FEmailTo);
    request.CC = FirstLine(FEmailCC);
    request.BCC = FirstLine(FEmailBCC);
    request.EmailSubject = EmailSubject;
    // Both bodies go into the request whatever the format; EmailFormat decides only the IsHtml
    // flag.
    request.EmailMessageHTML = LinesWithCRLF(FEmailMessageHTML);
    request.EmailMessagePlain = LinesWithCRLF(FEmailMessagePlain);
    request.IsHtml = EmailFormat == mfHTML;
    FClient->SendMail(request);
  } catch (const std::exception& e) {
    FLastError = e.what();
    UserInteraction().ShowMessage("Error sending email: " + FLastError);
    return false;
  }
  if (ShowConfirmation) UserInteraction().FlashMessage("Sent OK to " + FirstLine(FEmailTo), 1);
  return true;
}
