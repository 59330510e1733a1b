#include "data/database/DBRowID.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/Exceptions.h"

namespace {

// One byte of the operating system's random source, drawn in batches.
class TRandomBytes {
 public:
  unsigned char Next() {
    if (FUsed == sizeof(FBuffer)) {
      size_t filled = 0;
      while (filled < sizeof(FBuffer)) {
        const ssize_t n = ::getrandom(FBuffer + filled, sizeof(FBuffer) - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Exception("The system's random source could not be read");
        filled += static_cast<size_t>(n);
      }
      FUsed = 0;
    }
    return FBuffer[FUsed++];
  }
  // A value below AMax, without the bias of a plain remainder.
  char Pick(unsigned AMax) {
    const unsigned limit = 256 - 256 % AMax;
    for (;;) {
      const unsigned b = Next();
      if (b < limit) return static_cast<char>(b % AMax);
    }
  }

 private:
  unsigned char FBuffer[64];
  size_t FUsed = sizeof(FBuffer);
};

}  // namespace

std::string MakeRowID() {
  thread_local TRandomBytes random;
  std::string id;
  id.reserve(15);
  for (int i = 0; i < 11; ++i) id += static_cast<char>('0' + random.Pick(10));
  for (int i = 0; i < 4; ++i) id += static_cast<char>('A' + random.Pick(26));
  return id;
}
