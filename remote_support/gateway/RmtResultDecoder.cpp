/*
 * Turns a received call body into result values in two steps. RmtDecodeCallBody deciphers, checks
 * the control code at the tail and inflates; RmtReadResults then parses the text. The first
 * reports what it refuses as a verdict, the second raises.
 */
#include "remote_support/gateway/RmtResultDecoder.h"

#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/gateway/RmtZlib.h"
#include "remote_support/gateway/TRmtCryptClient.h"

namespace {

// A text ending in a zero byte is a zlib stream; false when it does not inflate.
bool InflateMarked(std::string& plain, int64_t maxInflated, std::string& error) {
  if (plain.empty() || plain.back() != '\0') return true;
  // The zero byte stands behind the stream and is not part of it.
  plain.pop_back();
  try {
    plain = RmtZInflate(plain, maxInflated);
    return true;
  } catch (const ERmtError& e) {
    error = e.Message();
    return false;
  }
}

}  // namespace

RmtBodyVerdict RmtDecodeCallBody(const std::string& body, TRmtCryptClient* state, bool forceEncryption,
                                 int64_t maxInflated, std::string& text, std::string& error) {
  text.clear();
  std::string plain = body;
  if (state && state->ReadCipher) {
    if (!plain.empty()) {
      const std::string& key = state->ControlKey;
      // Something must precede the code, so a body no longer than the code is refused before the
      // subtraction below could wrap. An empty body skips the check and stays empty text, which
      // RmtReadResults refuses.
      if (plain.size() <= key.size()) return RmtBodyVerdict::WrongKey;
      state->ReadCipher->DeCrypt(plain);
      if (plain.compare(plain.size() - key.size(), key.size(), key) != 0) return RmtBodyVerdict::WrongKey;
      plain.resize(plain.size() - key.size());
    }
  } else if (forceEncryption) {
    return RmtBodyVerdict::NotSupported;
  }
  if (!InflateMarked(plain, maxInflated, error)) return RmtBodyVerdict::Damaged;
  text = std::move(plain);
  return RmtBodyVerdict::Ok;
}

std::vector<std::unique_ptr<TRmtValue>> RmtReadResults(const std::string& text, std::size_t callCount) {
  if (text.empty()) throw ERmtError("No data received.");
  std::vector<std::unique_ptr<TRmtValue>> results;
  int64_t pos = 0;
  // CreateFromCode moves pos past each value. With two calls, a third value raises before it is
  // parsed.
  while (static_cast<std::size_t>(pos) < text.size()) {
    if (results.size() >= callCount) throw ERmtError("More Results received than Calls sent.");
    results.push_back(TRmtValue::CreateFromCode(text, pos));
  }
  if (results.size() < callCount) throw ERmtError("Response missing a result.");
  return results;
}
