#pragma once
// The viewer's side of screen frames: keeps the whole image and applies the
// frame records of the block encoder ("scr") or of mirror mode ("put",
// "diff") to it.

#include <cstdint>
#include <string>
#include <vector>

class TRmtRecord;

class TRmtScreenDecoder {
 public:
  // Applies one frame record; "res" starts a new image. Raises ERmtError
  // for a frame that does not fit the image.
  void Apply(const TRmtRecord& frame);
  // The same for the frame's code text.
  void ApplyCode(const std::string& codeText);

  bool HasImage() const { return width_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bits() const { return bits_; }
  int PixelCode() const { return pixelCode_; }
  const std::string& Palette() const { return palette_; }
  // Colour 0x00RRGGBB of the pixel at (x, y), y counted from the top.
  uint32_t Pixel(int x, int y) const;
  const std::vector<uint8_t>& Image() const { return image_; }

 private:
  void ApplyLines(const TRmtRecord& frame);

  int width_ = 0, height_ = 0, bits_ = 0, pixelCode_ = 0, lineBytes_ = 0;
  std::string palette_;
  std::vector<uint8_t> image_;  // bottom-up scan lines
};
