/*
 * Keeps a byte string and one position that Read and Write share, so each continues where the
 * other stopped.
 */
#include "remote_support/RmtMemoryStream.h"

#include <algorithm>
#include <cstring>

int64_t TRmtMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

void TRmtMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  // The position may lie past the end; resize then fills the gap with zero bytes. Size 3, position
  // 5 and 2 bytes give size 7.
  if (position_ + count > Size()) data_.resize(static_cast<std::size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
}

void TRmtMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
  if (position_ > Size()) position_ = Size();
}

void TRmtMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}
