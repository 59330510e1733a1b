#pragma once
// Random bytes 0, 1, 2, ... from a fixed start for the gateway tests; the
// operating system's generator comes back when it goes.

#include <cstddef>

#include "remote_support/gateway/RmtRandom.h"

class FixedRandom {
 public:
  explicit FixedRandom(unsigned char start = 0) : next_(start) {
    saved_ = SetRmtRandomSource([this](unsigned char* out, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) out[i] = next_++;
    });
  }
  ~FixedRandom() { SetRmtRandomSource(saved_); }
  FixedRandom(const FixedRandom&) = delete;
  FixedRandom& operator=(const FixedRandom&) = delete;

 private:
  unsigned char next_;
  TRmtRandomSource saved_;
};
