#pragma once
// The body of a call response: deciphered and checked against the control
// code of its request, inflated when it is a zlib stream, then read as one
// code-text value per call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TRmtCryptClient;
class TRmtValue;

enum class RmtBodyVerdict {
  Ok,
  WrongKey,      // the tail is not the request's control code
  NotSupported,  // plain body while encryption is forced
  Damaged        // a zlib stream that does not inflate (or too large)
};

// Turns the raw body into the code text of the results. `state` may be
// nothing (no encryption). The reason of a Damaged verdict goes to `error`.
RmtBodyVerdict RmtDecodeCallBody(const std::string& body, TRmtCryptClient* state, bool forceEncryption,
                                 int64_t maxInflated, std::string& text, std::string& error);

// One value per call, read one after another up to the end of the text.
// Raises ERmtError "No data received.", "Response missing a result." or
// "More Results received than Calls sent.", or the reader's own error.
std::vector<std::unique_ptr<TRmtValue>> RmtReadResults(const std::string& text, std::size_t callCount);
