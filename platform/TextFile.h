#pragma once
// Text file reading and writing. Reading detects the encoding by byte-order
// mark (UTF-8, UTF-16 LE/BE), else UTF-8 when the bytes are valid UTF-8, else
// Windows-1252; the result is always valid UTF-8 (after a UTF-8 mark, a byte
// that is not part of a valid sequence reads as its Windows-1252 character).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class TTextEncoding { Utf8Bom, Utf8, Windows1252 };

// Throws EInOutError when the file cannot be read.
std::string ReadTextFile(const std::string& path);
// The same, also telling how the file was stored: Utf8Bom for any BOM
// (UTF-16 included), Utf8 for valid UTF-8 without BOM, else Windows1252.
std::string ReadTextFile(const std::string& path, TTextEncoding& found);
std::string DecodeText(const std::string& bytes);
std::string DecodeText(const std::string& bytes, TTextEncoding& found);

// Throws EInOutError when the file cannot be written.
void WriteTextFile(const std::string& path, const std::string& utf8,
                   TTextEncoding enc = TTextEncoding::Utf8Bom);
std::string EncodeText(const std::string& utf8, TTextEncoding enc);

// Writes a UTF-8 file piece by piece, as WriteTextFile does at once: into a
// file beside the target that Commit renames over it. Without Commit (an
// error on the way) the target is left as it was and the piece is removed.
// Throws EInOutError when the file cannot be created or written.
class TTextFileWriter {
 public:
  TTextFileWriter(const std::string& path, bool withBom);
  ~TTextFileWriter();
  TTextFileWriter(const TTextFileWriter&) = delete;
  TTextFileWriter& operator=(const TTextFileWriter&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  void Fail(const char* what);
  std::string path_;
  std::string temp_;
  std::FILE* out_ = nullptr;
  bool done_ = false;
};

std::string Utf8ToWindows1252(const std::string& utf8, char replacement = '?');
std::string Windows1252ToUtf8(const std::string& bytes);
bool IsValidUtf8(std::string_view s);
// The text with each byte that is not part of a valid UTF-8 sequence read as
// its Windows-1252 character; valid text comes back unchanged.
std::string ToValidUtf8(std::string_view s);
// Appends one code point as 1 to 4 bytes of UTF-8; the value is not checked.
void AppendUtf8(std::string& out, uint32_t cp);
// Number of characters (UTF-8 code points), and a prefix of at most that
// many characters (never cut inside one).
size_t Utf8Length(const std::string& s);
std::string Utf8Left(const std::string& s, size_t chars);

// Every CR, LF and CRLF becomes CRLF.
std::string ToCRLF(const std::string& s);
// Splits at CR, LF and CRLF; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& s);
