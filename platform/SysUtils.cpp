// Strings, integers and file names. Floats are in SysUtilsFloat.cpp, dates
// in SysUtilsDate.cpp.
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/TextFile.h"

namespace fs = std::filesystem;

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Decodes one UTF-8 code point; malformed bytes come back as themselves (len 1, cp = byte | 0x110000).
uint32_t DecodeAt(const std::string& s, size_t i, size_t& len) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  // The lead byte gives the sequence length. A stray continuation byte or an impossible lead gives
  // 0 and, like a sequence cut off by the end of the text, is returned as one malformed byte.
  int n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0x110000 | c;
  // Keeps the payload bits of the lead byte; for n = 2 the mask is 0x1F. C3 A9 gives 3, then 3 <<
  // 6 | 0x29 = 0xE9.
  uint32_t cp = c & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0x110000 | c;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  len = static_cast<size_t>(n);
  return cp;
}

// Case mapping for ASCII, Latin-1 and Latin Extended-A.
uint32_t ToUpperCp(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  // In Latin-1 the capitals lie 32 below the small letters. 0xF7 is the division sign and has no
  // case; 0xDF falls outside the range and stays as it is.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
  if (cp == 0xFF) return 0x178;
  // The excluded code points do not form a capital and small pair with a neighbour.
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F) {
    // Pairs are neighbours, with the capital on the even code: 0x101 gives 0x100. In these two
    // ranges the capital is the odd one: 0x13A gives 0x139.
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (oddUpper) return (cp % 2 == 0) ? cp - 1 : cp;
    return (cp % 2 == 1) ? cp - 1 : cp;
  }
  return cp;
}

uint32_t ToLowerCp(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  // Must come before the block test below, whose even-to-odd rule would turn 0x178 into 0x179.
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F) {
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (oddUpper) return (cp % 2 == 1) ? cp + 1 : cp;
    return (cp % 2 == 0) ? cp + 1 : cp;
  }
  return cp;
}

template <typename F>
std::string MapCase(const std::string& s, F f) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (const auto c = static_cast<unsigned char>(s[i]); c < 0x80) {  // ASCII: no decoding
      if (const uint32_t mapped = f(c); mapped < 0x80) {
        out += static_cast<char>(mapped);
        ++i;
        continue;
      }
    }
    size_t len;
    const uint32_t cp = DecodeAt(s, i, len);
    if (cp > 0x10FFFF)
      out += s[i];
    else
      AppendUtf8(out, f(cp));
    i += len;
  }
  return out;
}

bool IsDelim(char c) { return c == '/' || c == '\\'; }

size_t LastDelim(const std::string& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (IsDelim(s[i - 1])) return i - 1;
  return std::string::npos;
}

size_t ExtDot(const std::string& s) {
  const size_t d = LastDelim(s);
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos || (d != std::string::npos && dot < d)) return std::string::npos;
  return dot;
}

// Val-style integer: leading blanks, sign, decimal or hex digits, nothing after.
bool ParseInt64(const std::string& s, int64_t& out) {
  // The sign comes before the hex prefix, so -$10 is -16. Only spaces are skipped in front, and
  // out is written only on success.
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  }
  // Rejects empty text and a sign or prefix without digits, such as - or 0x.
  if (i >= n) return false;
  // 128 bits leave room for one digit beyond the 64-bit limit, so the check after each step sees
  // the true value and not a wrapped one.
  unsigned __int128 v = 0;
  for (; i < n; ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    if (v > static_cast<unsigned __int128>(std::numeric_limits<uint64_t>::max())) return false;
  }
  if (base == 16 && v <= std::numeric_limits<uint64_t>::max() && !neg) {
    // Hex takes the full 64-bit pattern, as the platform did.
    out = static_cast<int64_t>(static_cast<uint64_t>(v));
    return true;
  }
  if (neg) {
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted; negating in 128 bits avoids an overflow at that value.
    if (v > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1) return false;
    out = static_cast<int64_t>(-static_cast<__int128>(v));
  } else {
    if (v > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(v);
  }
  return true;
}

}  // namespace

// ---- integers ----------------------------------------------------------------

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(int64_t v, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  // Unsigned, so the shift brings in zeros and the loop ends; -1 comes out as sixteen F digits.
  // The do loop still writes one digit for 0, and digits is only a minimum width: 10 with 4 digits
  // gives 000A.
  uint64_t u = static_cast<uint64_t>(v);
  std::string s;
  do {
    s.insert(s.begin(), hex[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

bool TryStrToInt64(const std::string& s, int64_t& out) { return ParseInt64(s, out); }

bool TryStrToInt(const std::string& s, int& out) {
  int64_t v;
  if (!ParseInt64(s, v)) return false;
  // After a successful parse these characters can only be the prefix. A hex value within 32 bits
  // is taken as the bit pattern of an int, so $FFFFFFFF gives -1, while decimal 4294967295 fails
  // the range check.
  const bool hex = s.find_first_of("$xX") != std::string::npos;
  if (hex && v >= 0 && v <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

int StrToInt(const std::string& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

// Numbers that do not fit an int yield def, just like malformed text.
int StrToIntDef(const std::string& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const std::string& s) {
  int64_t v;
  if (!ParseInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
  int64_t v;
  return ParseInt64(s, v) ? v : def;
}

std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  // TryStrToBool reads -1 back as true, since it counts any nonzero number as true.
  return b ? "-1" : "0";
}

bool TryStrToBool(const std::string& s, bool& out) {
  if (SameText(s, "True")) {
    out = true;
    return true;
  }
  if (SameText(s, "False")) {
    out = false;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    out = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(const std::string& s) {
  bool b;
  if (!TryStrToBool(s, b)) throw EConvertError("'" + s + "' is not a valid boolean value");
  return b;
}

// ---- strings -------------------------------------------------------------------

std::string Trim(const std::string& s) {
  // Control characters count as blanks too. The unsigned comparison keeps UTF-8 bytes of 0x80 and
  // above, which would be negative, and so trimmed, where char is signed.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters are 0x80 or higher and pass
// through. AnsiUpperCase also maps accented letters.
std::string UpperCase(const std::string& s) {
  std::string r = s;
  std::transform(r.begin(), r.end(), r.begin(), AsciiUpper);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r = s;
  std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
  return r;
}

std::string AnsiUpperCase(const std::string& s) { return MapCase(s, ToUpperCp); }
std::string AnsiLowerCase(const std::string& s) { return MapCase(s, ToLowerCp); }

// Folds to upper case, so _ (0x5F) sorts after the letters, whereas AnsiCompareText folds to lower
// case and puts it before them.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int AnsiCompareText(const std::string& a, const std::string& b) {
  // Code point by code point on the lower-case forms; malformed bytes sort by value.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    uint32_t x = DecodeAt(a, i, la), y = DecodeAt(b, j, lb);
    x = x > 0x10FFFF ? (x & 0xFF) : ToLowerCp(x);
    y = y > 0x10FFFF ? (y & 0xFF) : ToLowerCp(y);
    if (x != y) return x < y ? -1 : 1;
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

bool AnsiSameText(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) == 0; }

int AnsiCompareStr(const std::string& a, const std::string& b) {
  // Letters first without case; between texts equal but for case, the
  // first letter that differs decides, lower case before upper case.
  const int primary = AnsiCompareText(a, b);
  // Gives apple < Apple < banana, because case is consulted only when primary is 0.
  if (primary != 0) return primary;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    const uint32_t x = DecodeAt(a, i, la), y = DecodeAt(b, j, lb);
    if (x != y) {
      const bool xLower = x <= 0x10FFFF && ToLowerCp(x) == x;
      const bool yLower = y <= 0x10FFFF && ToLowerCp(y) == y;
      if (xLower != yLower) return xLower ? -1 : 1;
      return x < y ? -1 : 1;
    }
    i += la;
    j += lb;
  }
  return CompareStr(a, b);
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to, bool all,
                          bool ignoreCase) {
  // find would match an empty needle without advancing pos, and the loop would not end when all is
  // set.
  if (from.empty()) return s;
  // The case mapping keeps byte lengths, so positions in the folded text
  // are positions in s.
  const std::string hay = ignoreCase ? AnsiUpperCase(s) : s;
  const std::string needle = ignoreCase ? AnsiUpperCase(from) : from;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t f = hay.find(needle, pos);
    if (f == std::string::npos) break;
    // Unmatched text comes from s and not from hay, so it keeps its case. pos then jumps past the
    // match, so the inserted text is not searched again and matches do not overlap: replacing ana
    // by x in banana gives bxna.
    out.append(s, pos, f - pos);
    out += to;
    pos = f + from.size();
    if (!all) break;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// Byte positions start at 1, which leaves 0 to mean not found; an empty sub also gives 0.
int Pos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  const size_t p = s.find(sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// The result still counts from the start of s, not from offset: looking for a in banana from 3
// gives 4.
int PosEx(const std::string& sub, const std::string& s, int offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
  const size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(const std::string& s, int index1, int count) {
  // A start before 1 is moved to 1 without shortening count; substr clips a count that runs past
  // the end.
  if (index1 < 1) index1 = 1;
  if (count <= 0 || index1 > static_cast<int>(s.size())) return "";
  return s.substr(static_cast<size_t>(index1 - 1), static_cast<size_t>(count));
}

std::string LeftStr(const std::string& s, int count) {
  return count <= 0 ? "" : s.substr(0, static_cast<size_t>(count));
}

std::string RightStr(const std::string& s, int count) {
  if (count <= 0) return "";
  const size_t c = static_cast<size_t>(count);
  return c >= s.size() ? s : s.substr(s.size() - c);
}

std::string StringOfChar(char c, int count) {
  return count <= 0 ? "" : std::string(static_cast<size_t>(count), c);
}

std::string AnsiQuotedStr(const std::string& s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

std::string QuotedStr(const std::string& s) { return AnsiQuotedStr(s, '\''); }

// Undoes AnsiQuotedStr. Text that does not begin with the quote is returned whole; otherwise
// reading stops at the first undoubled quote, dropping what follows, and a missing closing quote
// is tolerated.
std::string AnsiDequotedStr(const std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return s;
  std::string r;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        ++i;
      } else {
        break;
      }
    } else {
      r += s[i];
    }
  }
  return r;
}

// Cuts s at the byte length of sub, which works because the case pairs mapped here take equally
// many bytes in UTF-8.
bool StartsText(const std::string& sub, const std::string& s) {
  return sub.size() <= s.size() && AnsiSameText(s.substr(0, sub.size()), sub);
}

bool EndsText(const std::string& sub, const std::string& s) {
  return sub.size() <= s.size() && AnsiSameText(s.substr(s.size() - sub.size()), sub);
}

// An empty sub is found in any text, whereas Pos gives 0 for it.
bool ContainsText(const std::string& s, const std::string& sub) {
  return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != std::string::npos;
}

bool StartsStr(const std::string& sub, const std::string& s) {
  return s.compare(0, sub.size(), sub) == 0 && sub.size() <= s.size();
}

bool EndsStr(const std::string& sub, const std::string& s) {
  return sub.size() <= s.size() && s.compare(s.size() - sub.size(), sub.size(), sub) == 0;
}

bool ContainsStr(const std::string& s, const std::string& sub) { return s.find(sub) != std::string::npos; }

// ---- files ---------------------------------------------------------------------

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsDelim(path.back())) return path;
  return path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsDelim(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string ExtractFilePath(const std::string& fileName) {
  const size_t d = LastDelim(fileName);
  return d == std::string::npos ? "" : fileName.substr(0, d + 1);
}

std::string ExtractFileDir(const std::string& fileName) {
  const size_t d = LastDelim(fileName);
  if (d == std::string::npos) return "";
  // A delimiter at the very start is kept, so /etc gives / and not an empty string.
  return d == 0 ? fileName.substr(0, 1) : fileName.substr(0, d);
}

std::string ExtractFileName(const std::string& fileName) {
  const size_t d = LastDelim(fileName);
  return d == std::string::npos ? fileName : fileName.substr(d + 1);
}

std::string ExtractFileExt(const std::string& fileName) {
  const size_t dot = ExtDot(fileName);
  return dot == std::string::npos ? "" : fileName.substr(dot);
}

// ext is appended as it stands and must bring its own dot; an empty ext strips the extension.
std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  const size_t dot = ExtDot(fileName);
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ext;
}

// The file need not exist, and links are not resolved, because .. is removed from the path text
// alone. If no absolute path can be formed, the name comes back unchanged.
std::string ExpandFileName(const std::string& fileName) {
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(fileName), ec);
  if (ec) return fileName;
  return p.lexically_normal().string();
}

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return !fileName.empty() && fs::is_regular_file(fs::path(fileName), ec);
}

bool DirectoryExists(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_directory(fs::path(dir), ec);
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(ExcludeTrailingPathDelimiter(dir)), ec);
  // The outcome is judged by the directory itself, so one that already existed counts as success.
  return DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
  // fs::remove would also delete an empty directory, so anything but a regular file is refused
  // first.
  if (!FileExists(fileName)) return false;
  std::error_code ec;
  return fs::remove(fs::path(fileName), ec) && !ec;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::error_code ec;
  // fs::rename can replace an existing target, so a name already taken is refused here.
  if (fs::exists(fs::path(newName), ec)) return false;
  fs::rename(fs::path(oldName), fs::path(newName), ec);
  return !ec;
}

std::string GetCurrentDir() {
  std::error_code ec;
  // On failure current_path returns an empty path, so the result is an empty string.
  return fs::current_path(ec).string();
}
