#pragma once
// The screen copy of mirror mode. Where a mirror display driver kept its own
// copy of the pixels and a ring of change records, this reads the changed
// areas the desktop reports (X11: the damage extension) and the pixels of
// the changed lines from the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "remote_support/screen/TRmtScreenSource.h"

class TRmtDesktop;
class TGridUpdRegion;

// The lines as last sent, bottom-up; line i of the region (from the top)
// lies at (height - 1 - i) * LineBytes.
struct TRmtMirrorImage {
  int Width = 0;
  int Height = 0;
  int Bits = 32;
  int LineBytes = 0;
  std::vector<uint8_t> Bytes;

  void Make(int width, int height, int bits);
  uint8_t* Line(int i) { return Bytes.data() + std::size_t(Height - 1 - i) * std::size_t(LineBytes); }
};

// Line bytes of a mirror line: 1 bit w/8, 4 bits w/2, 8 bits w, 15 or 16
// bits 2w, 24 bits 3w, otherwise 4w.
int RmtMirrorLineBytes(int width, int bits);

class TVideoDriver {
 public:
  static constexpr int LineBufferSize = 32768;

  // The desktop is the caller's and outlives the driver.
  explicit TVideoDriver(TRmtDesktop& desktop);
  ~TVideoDriver();
  TVideoDriver(const TVideoDriver&) = delete;
  TVideoDriver& operator=(const TVideoDriver&) = delete;

  // Changes can be tracked.
  bool Exists();
  bool IsAttached() const { return attached_; }
  bool Attach();
  bool Detach();
  void Map();
  void Unmap();
  bool Mapped() const { return mapped_; }

  // Marks the lines of the areas changed since the last call.
  bool ReadChanges(TGridUpdRegion& region);
  void SetRegion(const TRmtRect& r);

  int BitsPerPixel() const { return bitsPerPixel_; }
  int BytesPerPixel() const { return bytesPerPixel_; }
  uint32_t Mask16 = 0;
  uint32_t Mask32 = 0;

  // Reads `count` region lines from `first` from the screen for the readers.
  void LoadLines(int first, int count);
  // The three line readers: the compressed line (empty when not sent) and
  // its offset, -i * line bytes.
  std::string ChangedLine(int i, TRmtMirrorImage& image, int& offset);
  std::string FullLine(int i, TRmtMirrorImage& image, int& offset);
  std::string InitialLine(int i, TRmtMirrorImage& image, int& offset);

 private:
  bool SourceLine(int i);

  TRmtDesktop& desktop_;
  bool attached_ = false;
  bool mapped_ = false;
  int bitsPerPixel_ = 0;
  int bytesPerPixel_ = 0;
  int stride_ = 0;
  TRmtRect region_;
  int loadedFirst_ = 0, loadedCount_ = 0;
  std::vector<uint32_t> loaded_;  // screen pixels of the loaded lines
  std::vector<uint8_t> lineBuffer_, outputBuffer_;
};
