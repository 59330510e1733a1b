#pragma once
// The in-memory byte stream that a ByteStream value owns.

#include <cstdint>
#include <string>
#include <utility>

class TRmtMemoryStream {
 public:
  TRmtMemoryStream() = default;
  explicit TRmtMemoryStream(std::string data) : data_(std::move(data)) {}

  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const { return position_; }
  void SetPosition(int64_t p) { position_ = p < 0 ? 0 : p; }

  // Reads up to count bytes from the position; answers the bytes read.
  int64_t Read(void* buffer, int64_t count);
  // Writes at the position, growing the stream as needed.
  void Write(const void* buffer, int64_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), static_cast<int64_t>(bytes.size())); }
  void SetSize(int64_t size);
  void Clear();

  // The whole content, whatever the position.
  const std::string& DataString() const { return data_; }

 private:
  std::string data_;
  int64_t position_ = 0;
};
