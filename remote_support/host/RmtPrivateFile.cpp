/*
 * Fills a temporary file beside the target and renames it over the target only after each step has
 * succeeded.
 */
#include "remote_support/host/RmtPrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RmtWriteAllAt(int fd, const std::string& data, int64_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    // A short write of 3 out of 10 bytes continues at offset + 3.
    const off_t at = static_cast<off_t>(offset) + static_cast<off_t>(done);
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RmtWritePrivateFile(const std::string& fileName, const std::string& data) {
  const std::filesystem::path target(fileName);
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  // The data reaches the disk before the rename, so a crash cannot leave the name on unwritten
  // content.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && RmtWriteAllAt(fd, data, 0) && ::fsync(fd) == 0;
  // Closes even after a failure.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), fileName.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
