/*
 * Reads text files in several encodings into UTF-8 and writes text back so that the target is
 * replaced only as a whole. On reading, the bytes are loaded at once and DecodeOwned picks the
 * encoding: byte order marks first, then valid UTF-8, then Windows-1252 as the fallback. On
 * writing, TTextFileWriter gathers the Write calls in a temporary file beside the target, and
 * Commit renames it into place; without Commit the destructor discards it. Failures to open, read
 * or write throw EInOutError. The line helpers work on strings in memory.
 */
#include "platform/TextFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exceptions.h"

namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 code point of the same value.
const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at i; returns false on a malformed one.
bool NextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
  // The caller must make sure that i is inside s. i moves only on success, so after a failure the
  // caller still stands on the bad byte and decides how to go on.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  int len;
  uint32_t minimum;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
    minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
    minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
    minimum = 0x10000;
  } else {
    return false;
  }
  if (i + len > s.size()) return false;
  for (int k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and
  // values above 0x10FFFF are no characters either.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
  std::string out;
  const auto unit = [&](size_t k) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[k]);
    const auto b = static_cast<unsigned char>(bytes[k + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = start;
  // Takes whole units only, so an odd byte at the end is dropped.
  while (i + 1 < bytes.size()) {
    uint32_t u = unit(i);
    i += 2;
    // The second unit is consumed only if it completes the pair; otherwise it is read again as a
    // unit of its own, and the lone surrogate becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
      const uint32_t lo = unit(i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        i += 2;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix, size_t n) {
  return s.size() >= n && s.compare(0, n, prefix, n) == 0;
}

}  // namespace

// Picks the shortest form by size: 0x20AC takes three bytes, E2 82 AC. Surrogates and values above
// 0x10FFFF are not checked here, so callers must keep them out.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Utf8Left(const std::string& s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts where the next character starts, so a sequence is not split. A string with no more
      // than chars characters is returned whole.
      if (n == chars) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  uint32_t cp;
  while (i < s.size())
    if (!NextCodePoint(s, i, cp)) return false;
  return true;
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  size_t i = 0;
  while (i < s.size()) {
    const size_t from = i;
    uint32_t cp;
    if (NextCodePoint(s, i, cp)) {
      out.append(s.substr(from, i - from));
      continue;
    }
    // Only the one bad byte is read as Windows-1252, then decoding resumes at the next: a stray E9
    // becomes U+00E9. NextCodePoint accepts each byte below 0x80, so c is at least 0x80 here and
    // the table index cannot go negative.
    const auto c = static_cast<unsigned char>(s[i++]);
    AppendUtf8(out, c < 0xA0 ? kCp1252High[c - 0x80] : c);
  }
  return out;
}

std::string Windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xA0)
      AppendUtf8(out, kCp1252High[c - 0x80]);
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToWindows1252(const std::string& utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    if (!NextCodePoint(utf8, i, cp)) {
      out += replacement;
      ++i;
      continue;
    }
    // These code points equal their Windows-1252 byte. 0x80 to 0x9F must go through the table
    // instead, where U+20AC is found at index 0 and becomes byte 0x80.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // Zero can mean "not found", because the table yields only bytes 0x80 to 0x9F.
    char mapped = 0;
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped ? mapped : replacement;
  }
  return out;
}

namespace {
// Takes the bytes over, so a large file is not copied again when it is UTF-8.
std::string DecodeOwned(std::string&& bytes, TTextEncoding& found) {
  // Set before the mark tests, so UTF-16 input is reported as Utf8Bom too; passing that value on
  // to WriteTextFile saves the text as UTF-8 with a mark.
  found = TTextEncoding::Utf8Bom;
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
    bytes.erase(0, 3);
    return IsValidUtf8(bytes) ? std::move(bytes) : ToValidUtf8(bytes);
  }
  if (StartsWith(bytes, "\xFF\xFE", 2)) return Utf16ToUtf8(bytes, 2, false);
  if (StartsWith(bytes, "\xFE\xFF", 2)) return Utf16ToUtf8(bytes, 2, true);
  // Must come before Windows-1252, which accepts any bytes and so would never let UTF-8 be found.
  // Plain ASCII ends up here as Utf8.
  if (IsValidUtf8(bytes)) {
    found = TTextEncoding::Utf8;
    return std::move(bytes);
  }
  found = TTextEncoding::Windows1252;
  return Windows1252ToUtf8(bytes);
}
}  // namespace

std::string DecodeText(const std::string& bytes, TTextEncoding& found) {
  return DecodeOwned(std::string(bytes), found);
}

std::string DecodeText(const std::string& bytes) {
  TTextEncoding found;
  return DecodeText(bytes, found);
}

std::string ReadTextFile(const std::string& path, TTextEncoding& found) {
  std::error_code ec;
  // On POSIX systems a directory can be opened for reading and fails only at the read, so it is
  // refused up front.
  if (std::filesystem::is_directory(path, ec)) throw EInOutError("Cannot open file \"" + path + "\"");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw EInOutError("Cannot open file \"" + path + "\"");
  std::string bytes;
  const std::streamoff size = in.tellg();
  if (size > 0) {
    // Read in one piece into a buffer of the file's size.
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) throw EInOutError("Cannot read file \"" + path + "\"");
  } else {
    // A size of 0 does not prove the file empty: entries under /proc on Linux report 0 and still
    // have content, so the stream is read to its end.
    in.seekg(0);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw EInOutError("Cannot read file \"" + path + "\"");
    bytes = ss.str();
  }
  return DecodeOwned(std::move(bytes), found);
}

std::string ReadTextFile(const std::string& path) {
  TTextEncoding found;
  return ReadTextFile(path, found);
}

std::string EncodeText(const std::string& utf8, TTextEncoding enc) {
  switch (enc) {
    case TTextEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + utf8;
    case TTextEncoding::Utf8:
      return utf8;
    case TTextEncoding::Windows1252:
      return Utf8ToWindows1252(utf8);
  }
  return utf8;
}

TTextFileWriter::TTextFileWriter(const std::string& path, bool withBom) : path_(path), temp_(path + ".tmp~") {
  // A read-only file stays as it is: the rename below would replace it.
  struct stat target {};
  const bool exists = ::stat(path_.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  // For root, access() grants writing whatever the mode says, so the write bits are tested as
  // well.
  if (exists && (::access(path_.c_str(), W_OK) != 0 || (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
    throw EInOutError("Cannot write file \"" + path_ + "\": the file is read-only");
  // A temporary left by a save that was cut short goes first; the new one is
  // made afresh (never through a link left in its place), with the mode of
  // the file it replaces.
  ::unlink(temp_.c_str());
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw EInOutError("Cannot create file \"" + path_ + "\"");
  // The umask has cut down the mode given to open(); fchmod is not subject to it and sets the old
  // file's mode exactly.
  if (exists) ::fchmod(fd, target.st_mode & 07777);
  out_ = ::fdopen(fd, "wb");
  // The destructor does not run when a constructor throws, so the descriptor and the temporary are
  // released here.
  if (!out_) {
    ::close(fd);
    ::unlink(temp_.c_str());
    throw EInOutError("Cannot create file \"" + path_ + "\"");
  }
  if (withBom) Write("\xEF\xBB\xBF");
}

TTextFileWriter::~TTextFileWriter() {
  // done_ is set after a commit and after a failure; in both cases the stream is already closed
  // and the temporary gone.
  if (done_) return;
  std::fclose(out_);
  std::remove(temp_.c_str());
}

void TTextFileWriter::Fail(const char* what) {
  // Commit may have closed the stream already, hence the test. done_ is set before the throw so
  // that the destructor does not close the stream a second time.
  if (out_) std::fclose(out_);
  out_ = nullptr;
  std::remove(temp_.c_str());
  done_ = true;
  throw EInOutError(std::string(what) + " \"" + path_ + "\"");
}

void TTextFileWriter::Write(std::string_view bytes) {
  if (done_) throw EInOutError("Cannot write file \"" + path_ + "\"");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    Fail("Cannot write file");
}

void TTextFileWriter::Commit() {
  if (done_) throw EInOutError("Cannot write file \"" + path_ + "\"");
  // On the disk before it takes the file's name, so a crash leaves the old file or the new one whole.
  const bool flushed = std::fflush(out_) == 0 && ::fsync(::fileno(out_)) == 0;
  // fclose stands first so that the stream is closed even when the flush failed; with the operands
  // swapped, && would skip it.
  const bool written = std::fclose(out_) == 0 && flushed;
  out_ = nullptr;
  if (!written) Fail("Cannot write file");
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) Fail("Cannot create file");
  done_ = true;
  // The rename itself, as far as the folder allows it.
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  // The new file is already in place, so failing to open or sync the folder is not reported as an
  // error.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteTextFile(const std::string& path, const std::string& utf8, TTextEncoding enc) {
  // Written beside the target and renamed over it, so a failed write never
  // leaves a half-written file in place of the old one.
  // UTF-8 goes out as it is, after its mark: a large file is not copied first.
  const std::string bytes = enc == TTextEncoding::Windows1252 ? Utf8ToWindows1252(utf8) : std::string();
  TTextFileWriter file(path, enc == TTextEncoding::Utf8Bom);
  file.Write(enc == TTextEncoding::Windows1252 ? bytes : utf8);
  file.Commit();
}

std::string ToCRLF(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += "\r\n";
      // Skips the LF of an existing pair, so CRLF stays one break: "a\r\nb\nc" becomes
      // "a\r\nb\r\nc".
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
    ++i;
  }
  // A break at the end adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a",
  // "" and "b". Empty input gives no lines.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}
