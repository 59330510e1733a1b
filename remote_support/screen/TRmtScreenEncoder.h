#pragma once
// Cuts the screen (or a rectangle of it) into horizontal blocks held at a
// reduced colour depth and makes frame records of the blocks that changed:
// {"res", "pal", "scr": [{"at", "img"}, ...]}. Block memory is bottom-up
// (scan line 0 is the block's lowest line), lines are not padded, and the
// whole image is the blocks' memory put together with the last block first.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "remote_support/TRmtValue.h"
#include "remote_support/screen/TRmtScreenSource.h"

constexpr uint32_t RmtSRCCOPY = 0x00CC0020;
constexpr uint32_t RmtCAPTUREBLT = 0x40000000;

class TRmtScreenEncoder {
 public:
  // The source is the caller's and outlives the encoder.
  explicit TRmtScreenEncoder(TRmtScreenSource& source);
  TRmtScreenEncoder(const TRmtScreenEncoder&) = delete;
  TRmtScreenEncoder& operator=(const TRmtScreenEncoder&) = delete;

  // Highest pixel code, largest block in bytes (0: one block), bytes of
  // block data after which an incremental grab stops (0: no limit). The
  // next grab sets up afresh.
  void Setup(int BPPLimit, int BlockSize, int FrameBudget);

  // Makes the next frame into LastFrame (null when nothing changed).
  void GrabScreen(int PauseMs, bool ForceInit);
  const TRmtValue& LastFrame() const { return lastFrame_; }
  // Every stored block run-compressed; cached until the next grab. Null
  // before the first set-up.
  const TRmtValue& InitialFrame();

  uint32_t Mask16 = 0;
  uint32_t Mask32 = 0;
  bool FullScreen = true;
  TRmtRect ScreenRect;
  uint32_t RasterOp = RmtSRCCOPY;  // kept for the owner; X11 grabs have a single mode

  // The geometry of the last set-up.
  int PixelCode() const { return pixelCode_; }
  int BlockCount() const { return blockCount_; }
  int BlockHeight() const { return blockHeight_; }
  int LastBlockHeight() const { return lastBlockHeight_; }
  TRmtRect CaptureRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  // Byte offset of block i in the whole image.
  int BlockOffset(int i) const;

 private:
  using Bitmap = std::vector<uint8_t>;

  bool SetUp(const TRmtScreenInfo& info);
  bool CaptureBlock(int index, Bitmap& into);
  int BlockBytesOf(int index) const { return index == blockCount_ - 1 ? lastBlockBytes_ : blockBytes_; }
  void AddRes(TRmtRecord& frame) const;

  TRmtScreenSource& source_;
  std::mutex lock_;
  std::vector<Bitmap> stored_;
  Bitmap spare_, spareLast_;
  std::vector<uint8_t> output_;
  std::vector<uint32_t> rows_;  // captured pixels of one block
  std::vector<bool> dirty_;

  bool setUp_ = false;
  int totalBytes_ = 0, blockBytes_ = 0, lastBlockBytes_ = 0, blockCount_ = 0;
  int width_ = 0, height_ = 0, blockHeight_ = 0, lastBlockHeight_ = 0;
  int left_ = 0, top_ = 0;
  int screenWidth_ = 0, screenHeight_ = 0, screenBits_ = 0;
  int pixelCode_ = 0, lineBytes_ = 0;
  int bppLimit_ = 4, blockSize_ = 0, frameBudget_ = 0;
  bool paletteChanged_ = false;
  std::string palette_;
  bool fullFrame_ = false;
  bool resumePending_ = false;
  int resumeBlock_ = 0;
  TRmtValue lastFrame_;
  TRmtValue initialFrame_;
};
