// libFuzzer target: the gateway's replies. The response reader takes the
// bytes in pieces; a complete body goes through the result decoder (cipher,
// control code, zlib) and the result reader. Nothing may crash, leak or
// grow past the limits, whatever the peer claims.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Exceptions.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/gateway/RmtHttpResponseReader.h"
#include "remote_support/gateway/RmtResultDecoder.h"
#include "remote_support/gateway/TRmtCryptClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const std::size_t piece = 1 + data[1] % 64;
  data += 2;
  size -= 2;

  TRmtHttpLimits limits;
  limits.MaxHeader = 2048;
  limits.MaxBody = 16384;
  TRmtHttpResponseReader reader(limits);
  reader.Reset();
  std::size_t at = 0;
  while (at < size && !reader.Done() && !reader.Failed()) {
    const std::size_t n = size - at < piece ? size - at : piece;
    const std::size_t used = reader.Feed(reinterpret_cast<const char*>(data) + at, n);
    if (used > n) std::abort();
    at += used;
    if (used < n && !reader.Done() && !reader.Failed()) std::abort();  // stopped early without a reason
  }
  if (flags & 1) reader.FeedEnd();
  if (reader.Failed() && reader.Error().empty()) std::abort();
  if (!reader.Done()) return 0;
  const std::string body = reader.TakeBody();
  if (static_cast<int64_t>(body.size()) > limits.MaxBody) std::abort();

  TRmtCryptClient state;
  state.ControlKey = "900112345";
  if (flags & 2) state.ReadCipher = std::make_unique<TRmtCrypt>("fuzz key");
  std::string text, error;
  const RmtBodyVerdict verdict =
      RmtDecodeCallBody(body, (flags & 4) ? &state : nullptr, (flags & 8) != 0, limits.MaxBody, text, error);
  if (verdict != RmtBodyVerdict::Ok) return 0;
  if (static_cast<int64_t>(text.size()) > limits.MaxBody) std::abort();
  try {
    auto results = RmtReadResults(text, 1 + (flags >> 4) % 3);
    for (auto& r : results) (void)r->toCodeText();
  } catch (const Exception&) {
  }
  return 0;
}
