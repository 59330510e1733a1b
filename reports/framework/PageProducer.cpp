/*
 * Expands "<#...>" tags in a template in one pass from left to right. ContentFromString copies the
 * text before each tag, reads the tag's name and parameters with ReadToken, and hands them to
 * OnHTMLTag, whose text takes the tag's place. The methods are const and keep no state between
 * calls, so one producer can expand several templates.
 */
#include "reports/framework/PageProducer.h"

#include "platform/SysUtils.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a name or a value from s at i: a quoted text (quotes removed, any
// character inside) or a run up to a blank, '=' or '>'.
std::string ReadToken(const std::string& s, size_t& i, bool stopAtEquals) {
  std::string out;
  if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
    const char quote = s[i++];
    while (i < s.size() && s[i] != quote) out += s[i++];
    // Steps over the closing quote. A quote that is never closed runs to the end of the text, and
    // ContentFromString then finds the tag unclosed.
    if (i < s.size()) ++i;
    return out;
  }
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '>' && !(stopAtEquals && s[i] == '=')) out += s[i++];
  return out;
}

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

}  // namespace

// When a name occurs twice in a tag, the first one counts.
std::string TTagParams::Value(const std::string& AName) const {
  for (const auto& [name, value] : Items)
    if (SameText(name, AName)) return value;
  return "";
}

// Tells a parameter written without a value from an absent one; Value answers "" for both.
bool TTagParams::Has(const std::string& AName) const {
  for (const auto& item : Items)
    if (SameText(item.first, AName)) return true;
  return false;
}

std::string TPageProducer::Content() const { return ContentFromString(HTMLDoc); }

std::string TPageProducer::ContentFromString(const std::string& ATemplate) const {
  std::string out;
  out.reserve(ATemplate.size());
  size_t pos = 0;
  while (pos < ATemplate.size()) {
    const size_t start = ATemplate.find("<#", pos);
    if (start == std::string::npos) {
      out.append(ATemplate, pos, std::string::npos);
      break;
    }
    out.append(ATemplate, pos, start - pos);
    size_t i = start + 2;
    const std::string tag = ReadToken(ATemplate, i, false);
    TTagParams params;
    for (;;) {
      SkipBlanks(ATemplate, i);
      if (i >= ATemplate.size() || ATemplate[i] == '>') break;
      // A name stops at '=' but an unquoted value does not, so Link=a=b gives "Link" the value
      // "a=b".
      std::string name = ReadToken(ATemplate, i, true);
      std::string value;
      SkipBlanks(ATemplate, i);
      if (i < ATemplate.size() && ATemplate[i] == '=') {
        ++i;
        SkipBlanks(ATemplate, i);
        value = ReadToken(ATemplate, i, false);
      }
      if (name.empty() && value.empty()) {
        if (i < ATemplate.size() && ATemplate[i] != '>') ++i;  // a stray character
        continue;
      }
      params.Items.emplace_back(std::move(name), std::move(value));
    }
    if (i >= ATemplate.size()) {  // an unclosed tag is text
      out.append(ATemplate, start, std::string::npos);
      break;
    }
    std::string replacement;
    // With no handler installed, tags simply vanish from the output.
    if (OnHTMLTag) OnHTMLTag(tag, params, replacement);
    out += replacement;
    // Scanning resumes in the template after the '>', so a tag inside the replacement text is not
    // expanded.
    pos = i + 1;
  }
  return out;
}
