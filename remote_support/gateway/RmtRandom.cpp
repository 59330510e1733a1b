/*
 * Delivers random bytes from getrandom, or from a process-wide source when one is installed. The
 * string form, the range draw and the session id all go through the pointer version, so a replaced
 * source reaches each of them. The source slot is read and swapped only under its lock.
 */
#include "remote_support/gateway/RmtRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "remote_support/RmtErrors.h"

namespace {

std::mutex& SourceLock() {
  static std::mutex m;
  return m;
}

TRmtRandomSource& Source() {
  static TRmtRandomSource s;
  return s;
}

void SystemBytes(unsigned char* out, std::size_t count) {
  while (count > 0) {
    const ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ERmtError("No random bytes from the operating system.");
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace

void RmtRandomBytes(unsigned char* out, std::size_t count) {
  // Works on a copy, so the lock is free again before the source runs: a slow source holds up no
  // other thread, and one that calls back here does not deadlock.
  TRmtRandomSource source;
  {
    std::lock_guard<std::mutex> lock(SourceLock());
    source = Source();
  }
  if (source)
    source(out, count);
  else
    SystemBytes(out, count);
}

std::string RmtRandomBytes(std::size_t count) {
  std::string s(count, '\0');
  RmtRandomBytes(reinterpret_cast<unsigned char*>(s.data()), count);
  return s;
}

int RmtRandomBelow(int range) {
  if (range <= 1) return 0;
  // Rejects the top of the byte range so every value is equally likely.
  const int limit = 256 - 256 % range;
  // For range 10 the limit is 250: a byte of 253 is drawn again, 247 gives 7.
  for (;;) {
    unsigned char b = 0;
    RmtRandomBytes(&b, 1);
    if (b < limit) return b % range;
  }
}

TRmtRandomSource SetRmtRandomSource(TRmtRandomSource source) {
  std::lock_guard<std::mutex> lock(SourceLock());
  return std::exchange(Source(), std::move(source));
}

std::string RmtNewSessionGuid() {
  static const char digits[] = "0123456789ABCDEF";
  unsigned char bytes[16];
  RmtRandomBytes(bytes, sizeof bytes);
  std::string s;
  s.reserve(32);
  for (unsigned char b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}
