/*
 * Builds the SOAP request that sends one mail, reads the reply and picks the endpoint out of a
 * WSDL, all as text handling without any network access. BuildSendMailEnvelope writes its text
 * parameters through Param and XmlText; CheckSendMailResponse and SoapEndpointFromWSDL search the
 * received text with FindElement and undo its escapes with XmlUnescape. The XML is scanned rather
 * than parsed, so elements match by local name whatever their prefix. Failures are reported by
 * throwing Exception.
 */
#include "common/ORUMailIntf.h"

#include <cctype>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace {

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are 0x80 or above, so
// they reach the default branch and pass unchanged. The unsigned cast there keeps them from
// comparing as negative.
std::string XmlText(const std::string& AValue) {
  const std::string text = IsValidUtf8(AValue) ? AValue : Windows1252ToUtf8(AValue);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // An XML parser turns a bare carriage return into a line feed; written as a reference it
      // survives.
      case '\r':
        out += "&#13;";
        break;
      default:
        // XML 1.0 allows no other control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

std::string XmlUnescape(const std::string& AValue) {
  std::string out = StringReplace(AValue, "&lt;", "<", true, false);
  out = StringReplace(out, "&gt;", ">", true, false);
  out = StringReplace(out, "&quot;", "\"", true, false);
  out = StringReplace(out, "&apos;", "'", true, false);
  out = StringReplace(out, "&#13;", "\r", true, false);
  // The ampersand must come last: replaced first, "&amp;lt;" would turn into "&lt;" and then into
  // "<", though it stands for the text "&lt;".
  return StringReplace(out, "&amp;", "&", true, false);
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The position just after "<name" or "<prefix:name" of the first such start
// tag at or after AFrom; npos when there is none.
size_t FindElement(const std::string& AXml, const std::string& ALocalName, size_t AFrom = 0) {
  for (size_t lt = AXml.find('<', AFrom); lt != std::string::npos; lt = AXml.find('<', lt + 1)) {
    // In an end tag the name stops at the '/', so it is empty and does not match.
    size_t end = lt + 1;
    while (end < AXml.size() && IsNameChar(AXml[end])) ++end;
    if (end >= AXml.size()) return std::string::npos;
    const std::string qname = AXml.substr(lt + 1, end - lt - 1);
    const size_t colon = qname.rfind(':');
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    const char next = AXml[end];
    if (local == ALocalName &&
        (std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/')) {
      return end;
    }
  }
  return std::string::npos;
}

// The value of an attribute within a start tag's attribute text; false when absent.
bool AttributeValue(const std::string& AAttributes, const std::string& AName, std::string& AValue) {
  for (size_t at = AAttributes.find(AName); at != std::string::npos; at = AAttributes.find(AName, at + 1)) {
    // A hit at the tail of a longer name is passed over: looking for "location" skips
    // "schemaLocation" by its capital and "my-location" by this test.
    if (at > 0 && IsNameChar(AAttributes[at - 1])) continue;
    size_t p = at + AName.size();
    while (p < AAttributes.size() && std::isspace(static_cast<unsigned char>(AAttributes[p]))) ++p;
    if (p >= AAttributes.size() || AAttributes[p] != '=') continue;
    ++p;
    while (p < AAttributes.size() && std::isspace(static_cast<unsigned char>(AAttributes[p]))) ++p;
    if (p >= AAttributes.size() || (AAttributes[p] != '"' && AAttributes[p] != '\'')) continue;
    const size_t close = AAttributes.find(AAttributes[p], p + 1);
    if (close == std::string::npos) return false;
    AValue = AAttributes.substr(p + 1, close - p - 1);
    return true;
  }
  return false;
}

std::string Param(const char* AName, const std::string& AValue) {
  return std::string("<") + AName + " xsi:type=\"xsd:string\">" + XmlText(AValue) + "</" + AName + ">";
}

}  // namespace

const std::string& ORUMailNamespace() {
  static const std::string ns = "urn:ORUMailIntf-IORUMail";
  return ns;
}

const std::string& ORUMailSoapAction() {
  static const std::string action = ORUMailNamespace() + "#SendMail";
  return action;
}

std::string BuildSendMailEnvelope(const TORUSendMailRequest& ARequest) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
  xml += "<NS1:SendMail xmlns:NS1=\"" + ORUMailNamespace() + "\">";
  // The password stands readable in the returned text, so the envelope falls under the same rule
  // as the PW field: not to be logged or shown.
  xml += Param("PW", ARequest.PW);
  xml += Param("EmailFromAddress", ARequest.EmailFromAddress);
  xml += Param("EmailFromName", ARequest.EmailFromName);
  xml += Param("EmailTo", ARequest.EmailTo);
  xml += Param("CC", ARequest.CC);
  xml += Param("BCC", ARequest.BCC);
  xml += Param("EmailSubject", ARequest.EmailSubject);
  xml += Param("EmailMessageHTML", ARequest.EmailMessageHTML);
  xml += Param("EmailMessagePlain", ARequest.EmailMessagePlain);
  xml +=
      std::string("<IsHtml xsi:type=\"xsd:boolean\">") + (ARequest.IsHtml ? "true" : "false") + "</IsHtml>";
  xml += "</NS1:SendMail></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return xml;
}

void CheckSendMailResponse(int AHttpStatus, const std::string& ABody) {
  // A fault counts as failure even under a 2xx status, and a status outside 2xx fails even without
  // a fault.
  const bool isFault = FindElement(ABody, "Fault") != std::string::npos;
  if (AHttpStatus >= 200 && AHttpStatus < 300 && !isFault) return;
  const size_t start = FindElement(ABody, "faultstring");
  // A failed search passes npos down the chain, so one test of end covers a missing element, an
  // unfinished tag and a missing end tag; the HTTP status is then reported instead.
  const size_t gt = start == std::string::npos ? start : ABody.find('>', start);
  const size_t end = gt == std::string::npos ? gt : ABody.find("</", gt);
  if (end != std::string::npos) {
    const std::string text = XmlUnescape(ABody.substr(gt + 1, end - gt - 1));
    throw Exception(IsValidUtf8(text) ? text : Windows1252ToUtf8(text));
  }
  throw Exception("The mail service answered with HTTP status " + IntToStr(AHttpStatus));
}

std::string SoapEndpointFromWSDL(const std::string& AWSDL) {
  // Address elements without a location attribute are skipped; the search resumes just after the
  // last name found, so it moves forward each time.
  for (size_t at = FindElement(AWSDL, "address"); at != std::string::npos;
       at = FindElement(AWSDL, "address", at)) {
    const size_t gt = AWSDL.find('>', at);
    if (gt == std::string::npos) break;
    std::string location;
    if (AttributeValue(AWSDL.substr(at, gt - at), "location", location)) return XmlUnescape(location);
  }
  return "";
}

void CheckMailServiceAddress(const std::string& AURL, bool AAllowHttp) {
  const std::string lower = LowerCase(AURL);
  if (lower.rfind("https://", 0) == 0) return;
  if (AAllowHttp && lower.rfind("http://", 0) == 0) return;
  throw Exception("The mail service address must begin with https:// (" + AURL + ")");
}
