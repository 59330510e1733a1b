/*
 * Turns a received name into a file below the inbox, and writes, dates or measures there. The name
 * is first split into plain parts; the folders are then walked one descriptor at a time, each part
 * opened relative to the one before, so the full path of the file is not looked up as a whole. The
 * file is examined through its own descriptor before it is changed. No state is kept between
 * calls: each piece opens the file afresh, and its offset says where it belongs.
 */
#include "remote_support/transfer/RmtInbox.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "remote_support/host/RmtPrivateFile.h"

namespace {

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  // The old descriptor is closed before the new one is taken; OpenFolder relies on this to let go
  // of each parent as it steps down.
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// One plain part opened beneath dir, never through a symbolic link.
Fd OpenBeneath(int dir, const std::string& part, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
  // openat2 answers EINVAL to a mode without O_CREAT, where openat ignores it.
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, part.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return Fd(static_cast<int>(fd));
  // Kernels without openat2: the part has no separator, so O_NOFOLLOW alone
  // keeps the open in this folder.
  return Fd(::openat(dir, part.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode));
}

// The folder that holds the file, made where missing.
Fd OpenFolder(const std::string& inbox, const std::vector<std::string>& parts) {
  std::error_code ec;
  // The error is not looked at because the open below fails, and is reported, when the folder is
  // not there.
  std::filesystem::create_directories(inbox, ec);
  Fd dir(::open(inbox.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Stops before the last part, which is the file itself: for "a/b/c.txt" only a and b are opened.
  // A part that can be neither opened nor made leaves dir invalid and ends the loop.
  for (std::size_t i = 0; dir.ok() && i + 1 < parts.size(); ++i) {
    Fd next = OpenBeneath(dir.get(), parts[i], O_PATH | O_DIRECTORY, 0);
    if (!next.ok() && errno == ENOENT && ::mkdirat(dir.get(), parts[i].c_str(), 0700) == 0)
      next = OpenBeneath(dir.get(), parts[i], O_PATH | O_DIRECTORY, 0);
    dir = std::move(next);
  }
  return dir;
}

bool Fail(std::string* problem, const std::string& why) {
  if (problem) *problem = why;
  return false;
}

// Reads errno, so it must be called straight after the call that failed.
std::string SystemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno) + "."; }

// Only a plain file of its own: a hard link planted in the inbox would let a
// write reach the file it shares with a place outside.
bool PlainOwnFile(int fd, std::string* problem) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(problem, SystemReason("The file cannot be examined"));
  if (!S_ISREG(st.st_mode)) return Fail(problem, "The name in INBOX is not a plain file.");
  if (st.st_nlink > 1) return Fail(problem, "The file in INBOX has other links; it is not written through.");
  return true;
}

}  // namespace

bool RmtSplitReceivedName(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) return false;
  std::string part;
  // Runs one step past the end with a made-up separator, so the last part is checked like the
  // others. "docs\a.txt" gives docs and a.txt; "docs/" and "a//b" are refused for an empty part.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '/';
    if (c == '/' || c == '\\') {
      if (part.empty() || part == "." || part == "..") return false;
      parts.push_back(part);
      part.clear();
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return false;  // NUL and control characters
    } else {
      part.push_back(c);
    }
  }
  return !parts.empty();
}

bool RmtWriteInboxFile(const std::string& inbox, const std::string& name, int64_t offset,
                       const std::string& data, std::string* problem) {
  std::vector<std::string> parts;
  if (inbox.empty() || offset < 0) return Fail(problem, "There is no INBOX folder to write to.");
  if (!RmtSplitReceivedName(name, parts)) return Fail(problem, "The file name is refused.");
  Fd dir = OpenFolder(inbox, parts);
  if (!dir.ok()) return Fail(problem, SystemReason("The folder in INBOX cannot be opened"));
  // Non-blocking, so that a FIFO planted in the inbox cannot hold the connection;
  // emptied only once the file is known to be plain and of its own.
  Fd f = OpenBeneath(dir.get(), parts.back(), O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
  if (!f.ok()) return Fail(problem, SystemReason("The file in INBOX cannot be opened"));
  if (!PlainOwnFile(f.get(), problem)) return false;
  struct stat st {};
  // An existing file loses its execute bits too: 0755 becomes 0644. Only offset 0 empties the
  // file, so later pieces leave the earlier ones in place.
  if (::fstat(f.get(), &st) != 0 || ((st.st_mode & 0111) != 0 && ::fchmod(f.get(), st.st_mode & 0666) != 0) ||
      (offset == 0 && ::ftruncate(f.get(), 0) != 0))
    return Fail(problem, SystemReason("The file in INBOX cannot be prepared"));
  if (!RmtWriteAllAt(f.get(), data, offset)) return Fail(problem, SystemReason("The file cannot be written"));
  return true;
}

bool RmtSetInboxFileTime(const std::string& inbox, const std::string& name, int64_t unixSeconds) {
  std::vector<std::string> parts;
  if (!RmtSplitReceivedName(name, parts)) return false;
  Fd dir = OpenFolder(inbox, parts);
  if (!dir.ok()) return false;
  // Without O_CREAT a missing file gives false instead of an empty new one.
  Fd f = OpenBeneath(dir.get(), parts.back(), O_WRONLY | O_NONBLOCK, 0);
  if (!f.ok() || !PlainOwnFile(f.get(), nullptr)) return false;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixSeconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return ::futimens(f.get(), times) == 0;
}

std::optional<int64_t> RmtInboxFreeSpace(const std::string& inbox) {
  std::error_code ec;
  std::filesystem::path at = inbox.empty() ? std::filesystem::path(".") : std::filesystem::path(inbox);
  // Climbs until something exists; the root is its own parent, which ends the climb.
  while (!std::filesystem::exists(at, ec) && at.has_parent_path() && at.parent_path() != at)
    at = at.parent_path();
  struct statvfs fs {};
  if (::statvfs(at.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail leaves out the blocks kept for the superuser and counts in units of f_frsize: 1000
  // blocks of 4096 are 4096000 bytes.
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}
