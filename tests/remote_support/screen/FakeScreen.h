/*
 * Keeps a screen as one row-major vector of pixels and hands out copies of parts of it through the
 * screen source interface. Tests paint with Fill or At between grabs, and use the public switches
 * to make the screen disappear or a copy fail.
 */
#pragma once
// An in-memory screen for the encoder's tests and benchmark.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "remote_support/screen/TRmtScreenSource.h"

inline void PrintTo(const TRmtRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

class FakeScreen : public TRmtScreenSource {
 public:
  FakeScreen(int width, int height, int bits = 32)
      : width_(width), height_(height), bits_(bits), pixels_(std::size_t(width) * std::size_t(height), 0) {}

  std::optional<TRmtScreenInfo> ScreenInfo() override {
    if (!available) return std::nullopt;
    return TRmtScreenInfo{bits_, width_, height_};
  }

  bool Capture(int left, int top, int width, int height, uint32_t* pixels, int stride) override {
    ++captures;
    // A rectangle that leaves the screen is refused, not clipped, so the caller has to cut it
    // first. The stride counts pixels, not bytes, and refused calls are counted in captures too.
    if (failCapture || left < 0 || top < 0 || left + width > width_ || top + height > height_) return false;
    for (int y = 0; y < height; ++y)
      std::copy_n(&At(left, top + y), width, pixels + std::ptrdiff_t(y) * stride);
    return true;
  }

  // Clipped to the screen.
  void Fill(const TRmtRect& r, uint32_t colour) {
    const int left = std::max(r.Left, 0), right = std::min(r.Right, width_);
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, height_) && left < right; ++y)
      std::fill_n(&At(left, y), right - left, colour);
  }
  uint32_t& At(int x, int y) { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
  void Resize(int width, int height, int bits) {
    width_ = width;
    height_ = height;
    bits_ = bits;
    // The old picture is dropped, and the resized screen starts out all zero.
    pixels_.assign(std::size_t(width) * std::size_t(height), 0);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

  bool available = true;
  bool failCapture = false;
  int captures = 0;

 private:
  int width_, height_, bits_;
  std::vector<uint32_t> pixels_;
};
