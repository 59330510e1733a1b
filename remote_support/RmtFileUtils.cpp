#include "remote_support/RmtFileUtils.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks kept as open-file-description byte-range locks far past any data:
// a read lock on the deny-write byte for each opener that denies writing,
// a write lock on one slot byte for each opener that writes.
constexpr off_t kSlotCount = 4096;
constexpr off_t kDenyWriteByte = std::numeric_limits<off_t>::max() - 2 * kSlotCount;
constexpr off_t kFirstWriterSlot = kDenyWriteByte + 1;

bool RangeLock(int fd, short type, off_t start, off_t length) {
  if (length <= 0) return true;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  // Only another opener's lock counts against; a file system without
  // such locks keeps the sharing of the whole-file lock alone.
  return errno != EAGAIN && errno != EACCES;
}

}  // namespace

bool RmtLockedFile::Open(const std::string& name, int flags, FileShareMode mode) {
  Close();
  fd_ = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode) || !TakeLocks((flags & O_ACCMODE) != O_RDONLY, mode)) {
    Close();
    return false;
  }
  return true;
}

// Each opener takes its own marks before it looks for the others', so two
// openers that race cannot both pass.
bool RmtLockedFile::TakeLocks(bool writes, FileShareMode mode) {
  if (::flock(fd_, (mode == ShareExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
  const bool deniesWrite = mode == ShareDenyWrite;
  off_t slot = -1;
  if (writes) {
    for (off_t i = 0; i < kSlotCount && slot < 0; ++i)
      if (RangeLock(fd_, F_WRLCK, kFirstWriterSlot + i, 1)) slot = i;
    if (slot < 0) return false;
  }
  if (deniesWrite && !RangeLock(fd_, F_RDLCK, kDenyWriteByte, 1)) return false;
  if (writes) {
    // Nobody else may deny writing: a write lock on the byte only fits
    // when no other opener holds it.
    if (!RangeLock(fd_, F_WRLCK, kDenyWriteByte, 1)) return false;
    RangeLock(fd_, deniesWrite ? F_RDLCK : F_UNLCK, kDenyWriteByte, 1);
  }
  if (deniesWrite) {
    // Nobody else may write: a read lock over the other slots only fits
    // when none of them is taken.
    const off_t own = slot < 0 ? kSlotCount : slot;
    const off_t after = slot < 0 ? 0 : kSlotCount - slot - 1;
    const bool free = RangeLock(fd_, F_RDLCK, kFirstWriterSlot, own) &&
                      RangeLock(fd_, F_RDLCK, kFirstWriterSlot + own + 1, after);
    RangeLock(fd_, F_UNLCK, kFirstWriterSlot, own);
    RangeLock(fd_, F_UNLCK, kFirstWriterSlot + own + 1, after);
    if (!free) return false;
  }
  return true;
}

int64_t RmtLockedFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void RmtLockedFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // releases the locks too
  fd_ = -1;
}

namespace {

// Windows-1252 0x80..0x9F; undefined positions keep their own code.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t AnsiCharToWide(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh1252[c - 0x80];
  return c;
}

bool WideCharToAnsi(char16_t w, char& out) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
    out = static_cast<char>(w);
    return true;
  }
  for (std::size_t i = 0; i < kHigh1252.size(); ++i) {
    if (kHigh1252[i] == w) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ReadFileRange(const std::string& fileName, FileShareMode mode, int64_t size, int64_t offset) {
  RmtLockedFile f;
  if (!f.Open(fileName, O_RDONLY, mode)) return {};
  if (offset < 0) offset = 0;
  int64_t fileSize = f.Size();
  if (fileSize < 0) return {};
  if (size < 0) size = fileSize - offset;
  if (::lseek(f.Fd(), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return {};
  // The read cannot return more than the file holds past the offset.
  int64_t available = fileSize > offset ? fileSize - offset : 0;
  if (size > available) size = available;
  if (size <= 0) return {};
  std::string buf(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(f.Fd(), buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  buf.resize(got);
  return buf;
}

std::string ReadWholeFile(const std::string& fileName, FileShareMode mode) {
  return ReadFileRange(fileName, mode, -1, 0);
}

bool WriteFileAt(const std::string& fileName, const std::string& data, FileShareMode mode, int64_t offset) {
  RmtLockedFile f;
  if (!f.Open(fileName, O_RDWR, mode)) {
    // Only a missing file is created: one that exists but may not be
    // opened (rights, another holder's sharing) is left alone.
    if (::access(fileName.c_str(), F_OK) == 0) return false;
    if (!f.Open(fileName, O_RDWR | O_CREAT | O_EXCL, mode)) return false;
  }
  if (data.empty()) return false;
  off_t pos;
  if (offset < 0)
    pos = ::lseek(f.Fd(), 0, SEEK_END);
  else
    pos = ::lseek(f.Fd(), static_cast<off_t>(offset), SEEK_SET);
  if (pos < 0 || (offset >= 0 && pos != static_cast<off_t>(offset))) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(f.Fd(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteWholeFile(const std::string& fileName, const std::string& data, FileShareMode mode) {
  {
    // A file that someone else holds open is not deleted.
    RmtLockedFile f;
    if (f.Open(fileName, O_RDONLY, ShareExclusive)) ::unlink(fileName.c_str());
  }
  return WriteFileAt(fileName, data, mode, 0);
}

int64_t FileSizeOf(const std::string& fileName) {
  RmtLockedFile f;
  if (!f.Open(fileName, O_RDONLY, ShareAll)) return -1;
  return f.Size();
}

bool FileIsReadable(const std::string& fileName) {
  RmtLockedFile f;
  return f.Open(fileName, O_RDONLY, ShareAll);
}

bool DeleteFileIfReadable(const std::string& fileName) {
  if (!FileIsReadable(fileName)) return false;
  return ::unlink(fileName.c_str()) == 0;
}

std::string TempFolder() {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string NewTempFile() {
  std::string templ = TempFolder() + "RMTXXXXXX";
  int fd = ::mkstemp(templ.data());
  if (fd < 0) return {};
  ::close(fd);
  return templ;
}

std::string WideToUtf8(const std::u16string& s) {
  std::string out(s.size() * 3, '\0');
  std::size_t n = 0;
  for (char16_t c : s) {
    unsigned v = c;
    if (v < 0x80) {
      out[n++] = static_cast<char>(v);
    } else if (v < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (v >> 6));
      out[n++] = static_cast<char>(0x80 | (v & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xE0 | (v >> 12));
      out[n++] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (v & 0x3F));
    }
  }
  out.resize(n);
  return out;
}

std::u16string Utf8ToWide(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  auto cont = [&](unsigned& bits) {
    if (i >= s.size()) return false;
    unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80 || b > 0xBF) return false;
    bits = b & 0x3F;
    return true;
  };
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) {
      out.push_back(b);
      continue;
    }
    unsigned c1 = 0, c2 = 0;
    if (b & 0x20) {
      if (!cont(c1) || !cont(c2)) return {};
      out.push_back(static_cast<char16_t>(((b & 0x0F) << 12) | (c1 << 6) | c2));
    } else {
      if (!cont(c1)) return {};
      out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | c1));
    }
  }
  return out;
}

std::u16string AnsiToWide(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (char c : s) out.push_back(AnsiCharToWide(static_cast<unsigned char>(c)));
  return out;
}

std::string WideToAnsi(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t w : s) {
    char c;
    out.push_back(WideCharToAnsi(w, c) ? c : '?');
  }
  return out;
}

std::string AnsiToUtf8Text(const std::string& s) { return WideToUtf8(AnsiToWide(s)); }

std::string Utf8TextToAnsi(const std::string& s) { return WideToAnsi(Utf8ToWide(s)); }

const std::string& ProgramPath() {
  static const std::string path = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
  }();
  return path;
}
