/*
 * Turns the content of a field into plain text by running it through RtfToPlainText and, on
 * request, narrows the result to a fixed set of characters. GetAsText reads the field and hands
 * its string to GetTextOf, which calls RemoveControlCodes when asked. The methods are static and
 * share no state.
 */
#include "platform/excel/ORUGetRichEditText.h"

#include "platform/dataset/Field.h"
#include "platform/rtf/RtfReader.h"

namespace {

bool IsKept(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '\r':
    case ' ':
    case '!':
    case '"':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Replacement runs before the filter, so LineBreakReplacement is filtered too: a tab or LF in it
// is lost. LF is not a kept character, so with "; " as replacement "a\r\nb" becomes "a; b".
std::string TORUGetRichEditText::RemoveControlCodes(const std::string& text,
                                                    const std::string& LineBreakReplacement) {
  std::string replaced;
  replaced.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      replaced += LineBreakReplacement;
    else
      replaced += c;
  }
  std::string out;
  out.reserve(replaced.size());
  for (size_t i = 0; i < replaced.size(); ++i) {
    const char c = replaced[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (IsKept(c)) out += c;
    } else if (replaced.compare(i, 2, "\xC2\xA3") == 0) {
      out += "\xC2\xA3";  // the pound sign
      ++i;
    }
    // Other characters (and the continuation bytes of UTF-8 ones) are dropped.
  }
  return out;
}

std::string TORUGetRichEditText::GetTextOf(const std::string& content,
                                           const std::string& LineBreakReplacement,
                                           bool iRemoveControlCodes) {
  const std::string text = RtfToPlainText(content);
  // Without iRemoveControlCodes, LineBreakReplacement has no effect and the CR LF pairs stay.
  return iRemoveControlCodes ? RemoveControlCodes(text, LineBreakReplacement) : text;
}

std::string TORUGetRichEditText::GetAsText(const TField* AField, const std::string& LineBreakReplacement,
                                           bool iRemoveControlCodes, bool /*iApplyFormatting*/) {
  if (!AField) return {};
  return GetTextOf(AField->AsString(), LineBreakReplacement, iRemoveControlCodes);
}
