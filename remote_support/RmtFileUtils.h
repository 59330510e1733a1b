#pragma once
// File, text-encoding and path routines of the remote-support host.
// Files are handled as byte strings; failures are reported through the
// results (empty text, false, -1), never raised.

#include <cstdint>
#include <string>

// Ordinals are fixed: callers pass the numbers.
enum FileShareMode : int {
  ShareAll = 0,        // others may read and write while the file is open
  ShareDenyWrite = 1,  // others may only read
  ShareExclusive = 2   // others may not open it
};

// An open file holding the advisory locks that stand for its sharing mode
// towards every other opener through these routines: an exclusive opener
// shuts out all others; an opener that denies writing shuts out writers
// and is refused while another opener writes.
class RmtLockedFile {
 public:
  RmtLockedFile() = default;
  RmtLockedFile(const RmtLockedFile&) = delete;
  RmtLockedFile& operator=(const RmtLockedFile&) = delete;
  ~RmtLockedFile() { Close(); }

  // flags as for open(2); writing is any access mode but O_RDONLY.
  bool Open(const std::string& name, int flags, FileShareMode mode);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  int64_t Size() const;
  void Close();

 private:
  bool TakeLocks(bool writes, FileShareMode mode);

  int fd_ = -1;
};

// Bytes from offset (negative: 0), at most size bytes (negative: to the end).
std::string ReadFileRange(const std::string& fileName, FileShareMode mode, int64_t size, int64_t offset);
std::string ReadWholeFile(const std::string& fileName, FileShareMode mode);

// Writes data at offset (negative: appends). Creates the file when it cannot
// be opened. Empty data writes nothing and answers false.
bool WriteFileAt(const std::string& fileName, const std::string& data, FileShareMode mode, int64_t offset);
// Deletes the file when allowed, then writes data at offset 0.
bool WriteWholeFile(const std::string& fileName, const std::string& data, FileShareMode mode);

int64_t FileSizeOf(const std::string& fileName);  // -1 when not readable
bool FileIsReadable(const std::string& fileName);
bool DeleteFileIfReadable(const std::string& fileName);

std::string TempFolder();   // with a trailing '/'
std::string NewTempFile();  // new empty "RMT..." file in TempFolder(); "" on failure

// UTF-16 <-> UTF-8 by code unit (surrogate halves encoded on their own);
// Utf8ToWide answers an empty text for malformed input.
std::string WideToUtf8(const std::u16string& s);
std::u16string Utf8ToWide(const std::string& s);

// 8-bit text is Windows-1252.
std::string AnsiToUtf8Text(const std::string& s);
std::string Utf8TextToAnsi(const std::string& s);  // "" when not valid UTF-8
std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);  // missing characters become '?'

// Full path of the running program file.
const std::string& ProgramPath();
