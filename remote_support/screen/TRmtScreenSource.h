#pragma once
// What the screen encoder needs of the local display: its depth and size,
// and the pixels of an area.

#include <cstdint>
#include <optional>

struct TRmtRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRmtRect&) const = default;
};

struct TRmtScreenInfo {
  int Bits = 0;  // bits per pixel of the display's images (32 for a depth-24 X screen)
  int Width = 0;
  int Height = 0;
};

class TRmtScreenSource {
 public:
  virtual ~TRmtScreenSource() = default;
  // Nothing when no screen can be had.
  virtual std::optional<TRmtScreenInfo> ScreenInfo() = 0;
  // The area (inside the screen) as pixels 0x00RRGGBB, top row first,
  // `stride` pixels from one row to the next. False when the grab failed.
  virtual bool Capture(int left, int top, int width, int height, uint32_t* pixels, int stride) = 0;
};
