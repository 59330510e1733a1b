/*
 * Extracts the text from RTF in a single forward scan, or just normalizes line breaks when the
 * input is not RTF. Run splits the source into braces, control sequences and literal characters;
 * ControlWord and ControlSymbol interpret what follows a backslash, and text reaches the output
 * through Emit or EmitText. Settings that end with a group travel in GroupState, saved at "{" and
 * restored at "}". The read position, a waiting high surrogate and the count of fallback
 * characters still to drop are members shared by these methods.
 */
#include "platform/rtf/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/TextFile.h"

namespace {

// Code points of Windows-1252 bytes 0x80 to 0x9F; the rest equal their byte.
constexpr char32_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252ToCodePoint(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char32_t(b);
}

// Lone surrogates and values past the last code point become U+FFFD.
void AppendChar(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  AppendUtf8(out, cp);
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is not a hex digit, which ControlSymbol uses to detect a broken
// escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Destinations whose content is never shown as text.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl",
                                                  "colortbl",
                                                  "stylesheet",
                                                  "info",
                                                  "pict",
                                                  "object",
                                                  "objdata",
                                                  "fldinst",
                                                  "header",
                                                  "headerl",
                                                  "headerr",
                                                  "headerf",
                                                  "footer",
                                                  "footerl",
                                                  "footerr",
                                                  "footerf",
                                                  "footnote",
                                                  "listtable",
                                                  "listoverridetable",
                                                  "revtbl",
                                                  "rsidtbl",
                                                  "generator",
                                                  "xmlnstbl",
                                                  "themedata",
                                                  "colorschememapping",
                                                  "datastore",
                                                  "latentstyles",
                                                  "pntext",
                                                  "filetbl",
                                                  "private",
                                                  "nonshppict",
                                                  "bkmkstart",
                                                  "bkmkend"};
  // Whole words are compared, so a longer control word that merely begins with a listed one is not
  // skipped.
  for (std::string_view s : kSkipped)
    if (word == s) return true;
  return false;
}

// Copied on "{" so that a nested group inherits both values, and changes made inside it vanish at
// its "}".
struct GroupState {
  bool skip = false;  // inside an ignorable destination
  int ucSkip = 1;     // characters after \uN that stand in for it
};

// Good for one Run, since position and output are not reset. It holds a view, so the source string
// must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view src) : src_(src) {}

  std::string Run() {
    std::vector<GroupState> stack;
    GroupState state;
    while (pos_ < src_.size()) {
      const char c = src_[pos_++];
      if (c == '{') {
        stack.push_back(state);
        groupStart_ = true;
        continue;
      }
      if (c == '}') {
        // A surrogate pair may not span the end of a group, so a waiting half is written as
        // U+FFFD.
        FlushSurrogate();
        // An unmatched "}" is tolerated and leaves the current state as it is.
        if (!stack.empty()) {
          state = stack.back();
          stack.pop_back();
        }
        pendingSkip_ = 0;
        groupStart_ = false;
        continue;
      }
      // True just for the first token after "{". The flag is cleared before the token is handled,
      // so a destination word later in the group does not hide it.
      const bool atGroupStart = groupStart_;
      groupStart_ = false;
      if (c == '\\') {
        ControlWord(state, atGroupStart);
        continue;
      }
      // Raw line breaks in RTF source are layout, not text, and do not count as fallback
      // characters either.
      if (c == '\r' || c == '\n') continue;
      if (pendingSkip_ > 0) {
        --pendingSkip_;
        continue;
      }
      // A literal byte is read as Windows-1252, so 0x80 becomes U+20AC.
      if (!state.skip) Emit(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    }
    FlushSurrogate();
    // Removes one final break only: "a\par\par" ends as "a" plus one CR LF.
    if (out_.size() >= 2 && out_.compare(out_.size() - 2, 2, "\r\n") == 0) out_.resize(out_.size() - 2);
    return out_;
  }

 private:
  void Emit(char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      FlushSurrogate();
      highSurrogate_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate_ != 0) {
      // For example D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendChar(out_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00));
      highSurrogate_ = 0;
      return;
    }
    FlushSurrogate();
    AppendChar(out_, cp);
  }

  // For fixed UTF-8 strings. The flush keeps a waiting surrogate in its place before this text.
  void EmitText(const GroupState& state, std::string_view text) {
    if (state.skip) return;
    FlushSurrogate();
    out_ += text;
  }

  void FlushSurrogate() {
    if (highSurrogate_ != 0) {
      AppendChar(out_, 0xFFFD);
      highSurrogate_ = 0;
    }
  }

  // Consumes one of the characters standing in for a \uN; true when consumed.
  bool TakePendingSkip() {
    if (pendingSkip_ <= 0) return false;
    --pendingSkip_;
    return true;
  }

  // Reads letters, an optional signed number and one delimiting space, then acts on the word. At
  // entry pos_ is just after the backslash; a non-letter there goes to ControlSymbol.
  void ControlWord(GroupState& state, bool atGroupStart) {
    if (pos_ >= src_.size()) return;
    const char c = src_[pos_];
    if (!IsAlpha(c)) {
      ++pos_;
      ControlSymbol(state, c, atGroupStart);
      return;
    }
    const size_t start = pos_;
    while (pos_ < src_.size() && IsAlpha(src_[pos_])) ++pos_;
    const std::string_view word = src_.substr(start, pos_ - start);
    bool hasParam = false;
    long param = 0;
    bool negative = false;
    if (pos_ < src_.size() && src_[pos_] == '-' && pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < src_.size() && IsDigit(src_[pos_])) {
      hasParam = true;
      // Stops growing below one billion, which fits a 32-bit long; further digits are still
      // consumed so they do not show up as text.
      if (param < 100000000) param = param * 10 + (src_[pos_] - '0');
      ++pos_;
    }
    if (negative) param = -param;
    // This one space ends the control word and is not text; a second space would be.
    if (pos_ < src_.size() && src_[pos_] == ' ') ++pos_;

    // Handled even in skipped groups, because the raw bytes may contain braces or backslashes that
    // would upset the group nesting.
    if (word == "bin") {
      // Binary data of the given length follows and is never text.
      const size_t n = hasParam && param > 0 ? size_t(param) : 0;
      pos_ = std::min(src_.size(), pos_ + n);
      return;
    }
    if (word == "u" && hasParam) {
      if (TakePendingSkip()) return;
      char32_t cp = char32_t(param < 0 ? param + 65536 : param) & 0xFFFF;
      if (!state.skip) Emit(cp);
      pendingSkip_ = state.ucSkip;
      return;
    }
    if (word == "uc") {
      state.ucSkip = hasParam && param >= 0 ? int(param) : 1;
      return;
    }
    // Any other control word counts as one fallback character and loses its effect.
    if (TakePendingSkip()) return;
    if (atGroupStart && IsSkippedDestination(word)) {
      state.skip = true;
      return;
    }
    if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page")
      EmitText(state, "\r\n");
    else if (word == "tab" || word == "cell")
      EmitText(state, "\t");
    else if (word == "emdash")
      EmitText(state, "\xE2\x80\x94");
    else if (word == "endash")
      EmitText(state, "\xE2\x80\x93");
    else if (word == "bullet")
      EmitText(state, "\xE2\x80\xA2");
    else if (word == "lquote")
      EmitText(state, "\xE2\x80\x98");
    else if (word == "rquote")
      EmitText(state, "\xE2\x80\x99");
    else if (word == "ldblquote")
      EmitText(state, "\xE2\x80\x9C");
    else if (word == "rdblquote")
      EmitText(state, "\xE2\x80\x9D");
    else if (word == "emspace" || word == "enspace" || word == "qmspace")
      EmitText(state, " ");
    // Every other control word is formatting and gives no text.
  }

  void ControlSymbol(GroupState& state, char c, bool atGroupStart) {
    if (c == '*') {
      // "{\*\dest ...}": a destination a reader may ignore.
      if (atGroupStart) state.skip = true;
      return;
    }
    if (c == '\'') {
      int hi = pos_ < src_.size() ? HexValue(src_[pos_]) : -1;
      int lo = pos_ + 1 < src_.size() ? HexValue(src_[pos_ + 1]) : -1;
      // With a bad digit nothing more is consumed, and the characters after the quote are read as
      // ordinary text.
      if (hi < 0 || lo < 0) return;
      pos_ += 2;
      // The whole \'hh escape counts as a single fallback character, so its digits are consumed
      // first.
      if (TakePendingSkip()) return;
      if (!state.skip) Emit(Cp1252ToCodePoint(static_cast<unsigned char>(hi * 16 + lo)));
      return;
    }
    if (TakePendingSkip()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        if (!state.skip) Emit(char32_t(c));
        break;
      case '~':
        EmitText(state, "\xC2\xA0");
        break;
      case '_':
        EmitText(state, "-");
        break;
      // A backslash at the end of a source line is a paragraph break. For CR LF the CR gives the
      // break here and Run then ignores the LF.
      case '\r':
      case '\n':
        EmitText(state, "\r\n");
        break;
      case '\t':
        EmitText(state, "\t");
        break;
      default:
        // \- (optional hyphen), \: and \| give no text.
        break;
    }
  }

  std::string_view src_;
  size_t pos_ = 0;
  std::string out_;
  int pendingSkip_ = 0;
  bool groupStart_ = false;
  char32_t highSurrogate_ = 0;
};

// CR LF counts as one break and a final one is removed, as in Run: "a\nb\r\n" becomes "a\r\nb".
std::string PlainTextLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

}  // namespace

std::string RtfToPlainText(const std::string& rtf) {
  size_t i = 0;
  while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\r' || rtf[i] == '\n' || rtf[i] == '\t')) ++i;
  // Leading blanks are passed over only for this test; plain text keeps them.
  if (rtf.compare(i, 5, "{\\rtf") != 0) return PlainTextLines(rtf);
  return Reader(std::string_view(rtf).substr(i)).Run();
}
