#pragma once
// Reads one HTTP/1.1 response from the bytes of a connection. The peer is
// not trusted: the header block, every length and the body are bounded, and
// memory grows only with the bytes that actually arrive.

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote_support/TRmtHttpHeader.h"

struct TRmtHttpLimits {
  std::size_t MaxHeader = 16 * 1024;   // status line and header lines
  int64_t MaxBody = 64 * 1024 * 1024;  // body, and inflated data
};

class TRmtHttpResponseReader {
 public:
  explicit TRmtHttpResponseReader(TRmtHttpLimits limits = {}) : limits_(limits) {}

  // Ready for a new response.
  void Reset();
  void SetLimits(TRmtHttpLimits limits) { limits_ = limits; }

  // Takes bytes; answers how many belong to this response (the rest belong
  // to the next one). Stops taking once the response is done or failed.
  std::size_t Feed(const char* data, std::size_t size);
  // The peer closed: ends a body that runs to the close, else fails.
  void FeedEnd();

  bool Started() const { return started_; }
  bool Done() const { return state_ == State::Done; }
  bool Failed() const { return state_ == State::Failed; }
  const std::string& Error() const { return error_; }

  TRmtResponse& Response() { return response_; }
  std::string TakeBody() { return std::move(body_); }
  // The peer asked to close the connection after this response.
  bool CloseAfter() const { return closeAfter_; }

 private:
  enum class State { Header, Body, ToClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

  void Fail(const std::string& message);
  void HeaderDone();
  bool TakeLine(const char* data, std::size_t size, std::size_t& used, std::string& line);
  void AddBody(const char* data, std::size_t n);
  // Takes up to the remaining count of body bytes; then moves on to next.
  std::size_t TakeCounted(const char* data, std::size_t size, State next);

  TRmtHttpLimits limits_;
  State state_ = State::Header;
  bool started_ = false;
  std::string header_;
  std::string line_;
  std::string body_;
  std::string error_;
  int64_t remaining_ = 0;
  std::size_t trailerBytes_ = 0;
  bool closeAfter_ = false;
  TRmtResponse response_;
};
