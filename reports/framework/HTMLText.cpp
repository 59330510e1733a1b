/*
 * Makes plain text ready for report HTML, either by escaping markup characters or by turning
 * carriage returns into break tags; the two functions do not call each other.
 */
#include "reports/framework/HTMLText.h"

#include "platform/TextFile.h"

std::string HTMLEscape(const std::string& AText) {
  const std::string text = IsValidUtf8(AText) ? AText : Windows1252ToUtf8(AText);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ConvertLineBreaksToHTML(const std::string& AText) {
  if (AText.empty()) return "";
  if (AText.size() == 1) return AText;
  std::string out(1, AText.front());
  // Both end characters stay out of the loop, so the neighbours read below exist.
  for (size_t i = 1; i + 1 < AText.size(); ++i) {
    const char c = AText[i];
    if (c != '\r') {
      out += c;
      continue;
    }
    // The first CR of a pair writes nothing and the second writes the tag: "a\r\rb" gives "a<P>b",
    // "a\rb" gives "a<BR>b".
    if (AText[i - 1] == '\r')
      out += "<P>";
    else if (AText[i + 1] != '\r')
      out += "<BR>";
  }
  out += AText.back();
  return out;
}
