/*
 * Serves the lines of one screen region as compressed strings and keeps a bottom-up image of what
 * was last sent in step with them. Attach picks the pixel format, Map then starts change tracking
 * (and needs Attach first), and SetRegion names the area. After that ReadChanges reports what
 * changed, LoadLines fetches a band of lines in one capture, and the line readers convert, mask
 * and compress single lines. The readers share two buffers, so their calls must not overlap.
 */
#include "remote_support/screen/TVideoDriver.h"

#include <algorithm>
#include <cstring>

#include "remote_support/screen/RmtScreenCompress.h"
#include "remote_support/screen/RmtScreenPixels.h"
#include "remote_support/screen/TGridUpdRegion.h"
#include "remote_support/screen/TRmtDesktop.h"

int RmtMirrorLineBytes(int width, int bits) {
  switch (bits) {
    case 1:
      return width / 8;
    case 4:
      return width / 2;
    case 8:
      return width;
    case 15:
    case 16:
      return 2 * width;
    case 24:
      return 3 * width;
    default:
      return 4 * width;
  }
}

// Zeroed bytes make a new image black, so the first delta of a line is taken against black.
void TRmtMirrorImage::Make(int width, int height, int bits) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Bits = bits;
  LineBytes = RmtMirrorLineBytes(Width, bits);
  Bytes.assign(std::size_t(LineBytes) * std::size_t(Height), 0);
}

// One line of 32768 bytes, such as 8192 pixels of 4 bytes, is the longest the buffers take; the
// output buffer is sized for compressing it, which is why the readers turn longer lines away.
TVideoDriver::TVideoDriver(TRmtDesktop& desktop)
    : desktop_(desktop), lineBuffer_(LineBufferSize), outputBuffer_(RmtCompressBound(LineBufferSize)) {}

TVideoDriver::~TVideoDriver() {
  Unmap();
  if (attached_) Detach();
}

bool TVideoDriver::Exists() { return desktop_.TracksChanges(); }

bool TVideoDriver::Attach() {
  const auto info = desktop_.ScreenInfo();
  if (!info || !Exists()) return false;
  // Other depths, 8 bits among them, are delivered as 32, since SourceLine builds its lines from
  // 0x00RRGGBB pixels whatever the screen has.
  bitsPerPixel_ = info->Bits == 15 || info->Bits == 16 || info->Bits == 24 ? info->Bits : 32;
  bytesPerPixel_ = bitsPerPixel_ == 15 ? 2 : bitsPerPixel_ / 8;
  stride_ = bytesPerPixel_ * info->Width;
  attached_ = true;
  return true;
}

bool TVideoDriver::Detach() {
  attached_ = false;
  bytesPerPixel_ = 0;
  stride_ = 0;
  return true;
}

void TVideoDriver::Map() {
  // Changes from before mapping are not wanted.
  mapped_ = attached_ && desktop_.TakeChanges().has_value();
}

void TVideoDriver::Unmap() { mapped_ = false; }

void TVideoDriver::SetRegion(const TRmtRect& r) { region_ = r; }

bool TVideoDriver::ReadChanges(TGridUpdRegion& region) {
  if (!mapped_) return false;
  const auto changes = desktop_.TakeChanges();
  if (!changes) return false;
  for (const TRmtRect& r : *changes) region.AddRect(r);
  return true;
}

void TVideoDriver::LoadLines(int first, int count) {
  loadedFirst_ = first;
  // The count stays 0 until the capture succeeds, so a failed grab leaves no old pixels to be
  // taken for these lines.
  loadedCount_ = 0;
  const int width = region_.Width();
  if (!mapped_ || width <= 0 || count <= 0) return;
  loaded_.resize(std::size_t(width) * std::size_t(count));
  if (desktop_.Capture(region_.Left, region_.Top + first, width, count, loaded_.data(), width))
    loadedCount_ = count;
}

bool TVideoDriver::SourceLine(int i) {
  const int width = region_.Width();
  const int bytes = width * bytesPerPixel_;
  if (!mapped_ || bytes <= 0 || bytes > LineBufferSize) return false;
  // A line outside the loaded band replaces the band with just itself; a line inside it comes from
  // the pixels already read, however old.
  if (i < loadedFirst_ || i >= loadedFirst_ + loadedCount_) LoadLines(i, 1);
  if (i < loadedFirst_ || i >= loadedFirst_ + loadedCount_) return false;
  const uint32_t* px = loaded_.data() + std::size_t(i - loadedFirst_) * std::size_t(width);
  uint8_t* out = lineBuffer_.data();
  for (int x = 0; x < width; ++x) {
    const uint32_t c = px[x];
    switch (bitsPerPixel_) {
      case 16: {
        const uint16_t v = RmtRgb565(c);
        std::memcpy(out + 2 * x, &v, 2);
        break;
      }
      case 15: {
        const uint16_t v = RmtRgb555(c);
        std::memcpy(out + 2 * x, &v, 2);
        break;
      }
      case 24:
        out[3 * x] = uint8_t(c);
        out[3 * x + 1] = uint8_t(c >> 8);
        out[3 * x + 2] = uint8_t(c >> 16);
        break;
      default: {
        const uint32_t v = c & 0x00FFFFFFu;
        std::memcpy(out + 4 * x, &v, 4);
      }
    }
  }
  if (bytesPerPixel_ == 2 && Mask16 != 0) MaskDWords(out, uint32_t(bytes), Mask16);
  if (bytesPerPixel_ == 4 && Mask32 != 0) MaskDWords(out, uint32_t(bytes), Mask32);
  return true;
}

std::string TVideoDriver::ChangedLine(int i, TRmtMirrorImage& image, int& offset) {
  offset = -i * image.LineBytes;
  if (i >= image.Height || !SourceLine(i) || image.LineBytes != region_.Width() * bytesPerPixel_) return {};
  const auto bytes = uint32_t(image.LineBytes);
  const uint32_t n = CompressDelta16(image.Line(i), lineBuffer_.data(), outputBuffer_.data(), bytes);
  if (n == 0) return {};
  std::memcpy(image.Line(i), lineBuffer_.data(), bytes);
  return std::string(reinterpret_cast<const char*>(outputBuffer_.data()), n);
}

// Packs the line without reference to the old one, then stores it so that later deltas start from
// it.
std::string TVideoDriver::FullLine(int i, TRmtMirrorImage& image, int& offset) {
  offset = -i * image.LineBytes;
  if (i >= image.Height || !SourceLine(i) || image.LineBytes != region_.Width() * bytesPerPixel_) return {};
  const auto bytes = uint32_t(image.LineBytes);
  const uint32_t n = CompressRuns16(lineBuffer_.data(), outputBuffer_.data(), bytes);
  std::memcpy(image.Line(i), lineBuffer_.data(), bytes);
  return std::string(reinterpret_cast<const char*>(outputBuffer_.data()), n);
}

// Compresses the stored line, not the screen's, so that a following ChangedLine delta fits what
// was sent here.
std::string TVideoDriver::InitialLine(int i, TRmtMirrorImage& image, int& offset) {
  offset = -i * image.LineBytes;
  if (!mapped_ || i >= image.Height || image.LineBytes > LineBufferSize) return {};
  const uint32_t n = CompressRuns16(image.Line(i), outputBuffer_.data(), uint32_t(image.LineBytes));
  return std::string(reinterpret_cast<const char*>(outputBuffer_.data()), n);
}
