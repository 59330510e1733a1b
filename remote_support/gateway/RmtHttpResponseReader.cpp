/*
 * Parses one HTTP response from pieces of any size. Feed drives a state machine that collects the
 * header, lets HeaderDone choose how the body is delimited, and then gathers the body by length,
 * by chunks or until the connection closes. Partial headers, lines and counts stay in members
 * between calls, so a piece may end anywhere. Done and Failed stop the parsing until Reset, and
 * the caller reports the end of the connection through FeedEnd.
 */
#include "remote_support/gateway/RmtHttpResponseReader.h"

#include <algorithm>

#include "remote_support/RmtConvert.h"

namespace {

// The token must be given in upper case, since only the value is converted; it may stand anywhere
// in a list.
bool ContainsToken(const std::string& value, const char* token) {
  return RmtUpperCase(value).find(token) != std::string::npos;
}

// Decimal digits only, no sign; false when not a number or above max.
bool ParseLength(const std::string& text, int64_t max, int64_t& out) {
  const std::string t = RmtTrim(text);
  // Eighteen digits always fit in int64_t, so the sum below can not overflow.
  if (t.empty() || t.size() > 18) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Written even when above max, so that HeaderDone can tell a body that is too large from text
  // that is no number, which leaves its n at 0.
  out = v;
  return v <= max;
}

}  // namespace

void TRmtHttpResponseReader::Reset() {
  state_ = State::Header;
  started_ = false;
  header_.clear();
  line_.clear();
  body_.clear();
  error_.clear();
  remaining_ = 0;
  trailerBytes_ = 0;
  closeAfter_ = false;
  response_.Clear();
  response_.SetStatusCode(0);
  response_.SetStatusText("");
}

void TRmtHttpResponseReader::Fail(const std::string& message) {
  state_ = State::Failed;
  error_ = message;
  body_.clear();
}

void TRmtHttpResponseReader::AddBody(const char* data, std::size_t n) {
  // Checked before appending, so the body never grows past the limit.
  if (static_cast<int64_t>(body_.size() + n) > limits_.MaxBody) return Fail("Response body too large.");
  body_.append(data, n);
}

bool TRmtHttpResponseReader::TakeLine(const char* data, std::size_t size, std::size_t& used,
                                      std::string& line) {
  while (used < size) {
    const char c = data[used++];
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      line = std::move(line_);
      line_.clear();
      return true;
    }
    // An unfinished line stays in line_ for the next call; false therefore means either more input
    // is needed or the line was too long, and state_ tells which.
    line_.push_back(c);
    if (line_.size() > 1024) {
      Fail("Response line too long.");
      return false;
    }
  }
  return false;
}

std::size_t TRmtHttpResponseReader::TakeCounted(const char* data, std::size_t size, State next) {
  const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(size)));
  AddBody(data, n);
  remaining_ -= static_cast<int64_t>(n);
  // AddBody may have failed, and moving on to the next state would hide that.
  if (state_ != State::Failed && remaining_ == 0) state_ = next;
  return n;
}

void TRmtHttpResponseReader::HeaderDone() {
  response_.Clear();
  response_.SetHeaderText(header_);
  const int code = response_.StatusCode();
  if (code < 100 || code > 599 || header_.compare(0, 5, "HTTP/") != 0)
    return Fail("Malformed status line in the response.");
  if (code < 200) {  // an interim response; the real one follows
    // The state stays Header, so after a 100 the next bytes are collected as a new header block.
    header_.clear();
    response_.SetStatusCode(0);
    return;
  }
  closeAfter_ =
      ContainsToken(response_.Value("CONNECTION"), "CLOSE") || header_.compare(0, 8, "HTTP/1.0") == 0;
  const std::string encoding = response_.Value("TRANSFER-ENCODING");
  const std::string length = response_.Value("CONTENT-LENGTH");
  // The order matters: a transfer encoding overrides Content-Length, and 204 and 304 end here
  // whatever length they state.
  if (!encoding.empty()) {
    if (!ContainsToken(encoding, "CHUNKED")) return Fail("Unsupported transfer encoding in the response.");
    state_ = State::ChunkSize;
  } else if (code == 204 || code == 304) {
    state_ = State::Done;
  } else if (!length.empty()) {
    int64_t n = 0;
    if (!ParseLength(length, limits_.MaxBody, n))
      return Fail(n > limits_.MaxBody ? "Response body too large."
                                      : "Invalid Content-Length in the response.");
    remaining_ = n;
    state_ = n == 0 ? State::Done : State::Body;
  } else {
    // With neither length nor chunks, only the closing of the connection marks the end of the
    // body.
    closeAfter_ = true;
    state_ = State::ToClose;
  }
}

std::size_t TRmtHttpResponseReader::Feed(const char* data, std::size_t size) {
  std::size_t used = 0;
  if (size > 0) started_ = true;
  while (used < size && state_ != State::Done && state_ != State::Failed) {
    switch (state_) {
      case State::Header: {
        // Up to the blank line that ends the header block.
        const char c = data[used++];
        // Taken byte by byte, so that nothing after the blank line is swallowed before the body's
        // framing is known.
        header_.push_back(c);
        const std::size_t n = header_.size();
        if ((n >= 4 && header_.compare(n - 4, 4, "\r\n\r\n") == 0) ||
            (n >= 2 && header_.compare(n - 2, 2, "\n\n") == 0))
          HeaderDone();
        else if (n > limits_.MaxHeader)
          Fail("Response header too long.");
        break;
      }
      case State::Body:
        used += TakeCounted(data + used, size - used, State::Done);
        break;
      case State::ToClose:
        AddBody(data + used, size - used);
        used = size;
        break;
      case State::ChunkSize: {
        std::string line;
        if (!TakeLine(data, size, used, line)) break;
        // A chunk extension after ';' is dropped: "1A;x=y" leaves "1A", which is 1 x 16 + 10 = 26
        // bytes.
        const std::string hex = RmtTrim(line.substr(0, line.find(';')));
        if (hex.empty()) return Fail("Invalid chunk size in the response."), used;
        int64_t n = 0;
        for (char c : hex) {
          int digit = -1;
          if (c >= '0' && c <= '9')
            digit = c - '0';
          else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
          else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
          if (digit < 0) return Fail("Invalid chunk size in the response."), used;
          n = n * 16 + digit;
          // Tested after each digit, so a long run of digits fails at the limit before n can
          // overflow.
          if (static_cast<int64_t>(body_.size()) + n > limits_.MaxBody)
            return Fail("Response body too large."), used;
        }
        remaining_ = n;
        state_ = n == 0 ? State::Trailer : State::ChunkData;
        break;
      }
      case State::ChunkData:
        used += TakeCounted(data + used, size - used, State::ChunkEnd);
        break;
      case State::ChunkEnd: {
        std::string line;
        if (TakeLine(data, size, used, line)) {
          // The line break after a chunk's data reads as an empty line; anything else means the
          // size did not match the data.
          if (!line.empty()) return Fail("Chunk not closed in the response."), used;
          state_ = State::ChunkSize;
        }
        break;
      }
      case State::Trailer: {
        std::string line;
        const std::size_t before = used;
        if (TakeLine(data, size, used, line)) {
          if (line.empty()) state_ = State::Done;
        }
        // Trailer lines are discarded, but their bytes count across calls so that they can not go
        // on without end.
        trailerBytes_ += used - before;
        if (state_ == State::Trailer && trailerBytes_ > limits_.MaxHeader) Fail("Response header too long.");
        break;
      }
      case State::Done:
      case State::Failed:
        break;
    }
  }
  // May be less than size: bytes behind a finished response are left to the caller.
  return used;
}

void TRmtHttpResponseReader::FeedEnd() {
  // Closing completes a response only in ToClose; in any other unfinished state, the trailer
  // included, it is an error.
  if (state_ == State::ToClose)
    state_ = State::Done;
  else if (state_ != State::Done && state_ != State::Failed)
    Fail(started_ ? "Connection closed before the response was complete."
                  : "Connection closed without a response.");
}
