/*
 * Cuts the shared rectangle into horizontal blocks, compares each with its stored copy and packs
 * the changed ones into a frame record. Setup just keeps the limits; the next GrabScreen lays out
 * the blocks through SetUp and sends a full frame, and later grabs send differences. A byte budget
 * can end such a grab early, and the next one continues behind the last block handled.
 * InitialFrame makes a complete picture from the stored blocks without capturing.
 */
#include "remote_support/screen/TRmtScreenEncoder.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/RmtScreenCompress.h"
#include "remote_support/screen/RmtScreenPixels.h"

TRmtScreenEncoder::TRmtScreenEncoder(TRmtScreenSource& source) : source_(source) {}

void TRmtScreenEncoder::Setup(int BPPLimit, int BlockSize, int FrameBudget) {
  std::lock_guard guard(lock_);
  bppLimit_ = BPPLimit;
  blockSize_ = BlockSize;
  frameBudget_ = FrameBudget;
  left_ = top_ = width_ = height_ = 0;
  setUp_ = false;
}

// Block 0 is the top of the screen but lies highest in the bottom-up buffer. Blocks of 100, 100
// and 40 bytes, 240 in all, get the offsets 140, 40 and 0.
int TRmtScreenEncoder::BlockOffset(int i) const {
  return i == blockCount_ - 1 ? 0 : totalBytes_ - (i + 1) * blockBytes_;
}

bool TRmtScreenEncoder::SetUp(const TRmtScreenInfo& info) {
  std::lock_guard guard(lock_);
  setUp_ = true;
  screenBits_ = info.Bits;
  screenWidth_ = info.Width;
  screenHeight_ = info.Height;
  pixelCode_ = RmtPixelCode(info.Bits, bppLimit_);

  if (FullScreen) {
    left_ = top_ = 0;
    width_ = screenWidth_;
    height_ = screenHeight_;
  } else {
    left_ = std::max(0, ScreenRect.Left);
    top_ = std::max(0, ScreenRect.Top);
    // Measured from the clipped left edge, so a rectangle from -10 to 50 is 50 wide.
    width_ = std::min(ScreenRect.Right - left_, screenWidth_ - left_);
    height_ = std::min(ScreenRect.Bottom - top_, screenHeight_ - top_);
  }
  stored_.clear();
  dirty_.clear();
  palette_.clear();
  blockCount_ = 0;
  totalBytes_ = blockBytes_ = lastBlockBytes_ = 0;
  // blockCount_ is already 0 here, which makes GrabScreen and InitialFrame stop early.
  if (width_ <= 0 || height_ <= 0) return false;
  // Whole 4-pixel groups: take columns from the left where there are
  // some, else black ones past the screen's right edge.
  if (const int missing = (4 - width_ % 4) % 4; missing > 0) {
    if (left_ >= missing) left_ -= missing;
    width_ += missing;
  }

  lineBytes_ = RmtLineBytes(width_, pixelCode_);
  blockHeight_ = height_;
  // A block has at least two lines unless the picture is lower: at 1600 bytes a line, both 4000
  // and 1000 give 2. A block size of 0 makes the whole picture one block.
  if (blockSize_ > 0) blockHeight_ = std::min(std::max(blockSize_ / lineBytes_, 2), height_);
  blockCount_ = height_ / blockHeight_;
  lastBlockHeight_ = blockHeight_;
  // A height of 100 in blocks of 30 gives three whole blocks and a fourth of 10 lines.
  if (const int rest = height_ % blockHeight_; rest != 0) {
    ++blockCount_;
    lastBlockHeight_ = rest;
  }
  blockBytes_ = blockHeight_ * lineBytes_;
  lastBlockBytes_ = lastBlockHeight_ * lineBytes_;
  totalBytes_ = (blockCount_ - 1) * blockBytes_ + lastBlockBytes_;

  if (pixelCode_ <= 1) {
    palette_ = RmtPaletteRecord(pixelCode_ == 0 ? 16 : 256);
    paletteChanged_ = true;
  }
  fullFrame_ = true;
  resumePending_ = false;
  for (int i = 0; i < blockCount_; ++i) stored_.emplace_back(std::size_t(BlockBytesOf(i)), uint8_t(0));
  dirty_.assign(std::size_t(blockCount_), true);
  // GrabScreen swaps these buffers with stored blocks, so each must match its block in size; the
  // last block may be lower and has its own.
  spare_.assign(blockCount_ > 1 ? std::size_t(blockBytes_) : 0, 0);
  spareLast_.assign(std::size_t(lastBlockBytes_), 0);
  output_.resize(RmtCompressBound(std::size_t(blockBytes_)));
  rows_.assign(std::size_t(width_) * std::size_t(blockHeight_), 0);
  return true;
}

bool TRmtScreenEncoder::CaptureBlock(int index, Bitmap& into) {
  {
    std::lock_guard guard(lock_);
    dirty_[std::size_t(index)] = false;
  }
  const int h = index == blockCount_ - 1 ? lastBlockHeight_ : blockHeight_;
  const int top = top_ + index * blockHeight_;
  const int visible = std::min(width_, screenWidth_ - left_);
  if (!source_.Capture(left_, top, visible, h, rows_.data(), width_)) return false;
  // rows_ is reused from block to block, so the columns past the screen's edge would otherwise
  // show old pixels.
  if (visible < width_)
    for (int y = 0; y < h; ++y)
      std::fill_n(rows_.begin() + std::ptrdiff_t(y) * width_ + visible, width_ - visible, 0u);
  for (int y = 0; y < h; ++y)
    RmtPackRow(rows_.data() + std::size_t(y) * std::size_t(width_), width_, pixelCode_,
               into.data() + std::size_t(h - 1 - y) * std::size_t(lineBytes_));
  const auto bytes = static_cast<uint32_t>(into.size());
  // Masking comes before the comparison in GrabScreen, so both sides of it are in masked form.
  if (pixelCode_ == 2 && Mask16 != 0) MaskDWords(into.data(), bytes, Mask16);
  if (pixelCode_ == 4 && Mask32 != 0) MaskDWords(into.data(), bytes, Mask32);
  return true;
}

void TRmtScreenEncoder::AddRes(TRmtRecord& frame) const {
  TRmtRecord* res = frame.NewRecord("res");
  res->SetAsInteger("Width", width_);
  res->SetAsInteger("Height", height_);
  res->SetAsInteger("Bits", screenBits_);
  res->SetAsInteger("Bytes", pixelCode_);
}

void TRmtScreenEncoder::GrabScreen(int PauseMs, bool ForceInit) {
  // Cleared first, so a grab that finds no change leaves no old frame behind, and InitialFrame is
  // built anew from the current blocks.
  lastFrame_.Clear();
  initialFrame_.Clear();
  const auto info = source_.ScreenInfo();
  if (!info) return;
  if (ForceInit || !setUp_ || info->Bits != screenBits_ || info->Width != screenWidth_ ||
      info->Height != screenHeight_) {
    SetUp(*info);
  } else {
    fullFrame_ = false;
  }
  if (blockCount_ == 0) return;

  int start = 0;
  if (resumePending_) {
    // With 5 blocks and a stop at block 2 the order is 3, 4, 0, 1, 2, so the lower blocks get
    // their turn even when the upper ones keep changing.
    start = (resumeBlock_ + 1) % blockCount_;
    resumePending_ = false;
  }
  auto blocks = std::make_unique<TRmtArray>();
  int64_t sum = 0;
  for (int k = 0; k < blockCount_; ++k) {
    const int index = (start + k) % blockCount_;
    Bitmap& spare = index == blockCount_ - 1 ? spareLast_ : spare_;
    Bitmap& stored = stored_[std::size_t(index)];
    if (!CaptureBlock(index, spare)) break;
    const auto bytes = static_cast<uint32_t>(spare.size());
    const uint32_t n = fullFrame_ ? CompressRuns(spare.data(), output_.data(), bytes)
                                  : CompressDelta(stored.data(), spare.data(), output_.data(), bytes);
    if (n > 0) {
      TRmtRecord* block = blocks->NewRecord(blocks->Count());
      block->SetAsInteger("at", BlockOffset(index));
      block->SetAsString("img", std::string(reinterpret_cast<const char*>(output_.data()), n));
      // The stored copy changes just when the block is sent, so it keeps matching the viewer's
      // picture. Swapping saves a copy and turns the old block into scratch space.
      spare.swap(stored);
      sum += n;
    }
    // A full frame ignores the budget, since the viewer needs every block once. The test follows
    // the adding, so a frame can exceed the budget by its last block.
    if (!fullFrame_ && frameBudget_ > 0 && k + 1 < blockCount_ && sum > frameBudget_) {
      resumeBlock_ = index;
      resumePending_ = true;
      break;
    }
    if (PauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
  }
  // Leaves paletteChanged_ set, so the palette goes out with the next frame that has blocks.
  if (blocks->Count() == 0) return;
  auto frame = std::make_unique<TRmtRecord>();
  if ((fullFrame_ || paletteChanged_) && !palette_.empty()) frame->SetAsString("pal", palette_);
  if (fullFrame_) AddRes(*frame);
  paletteChanged_ = false;
  frame->SetObject("scr", std::move(blocks));
  lastFrame_.SetObject(std::move(frame));
}

// The result is kept until the next GrabScreen, so repeated requests cost one build. It shares
// output_ with GrabScreen, so the two must not run at the same time.
const TRmtValue& TRmtScreenEncoder::InitialFrame() {
  if (!initialFrame_.IsNull() || blockCount_ == 0) return initialFrame_;
  auto frame = std::make_unique<TRmtRecord>();
  AddRes(*frame);
  if (!palette_.empty()) frame->SetAsString("pal", palette_);
  TRmtArray* blocks = frame->NewArray("scr");
  for (int i = 0; i < blockCount_; ++i) {
    const Bitmap& stored = stored_[std::size_t(i)];
    const uint32_t n = CompressRuns(stored.data(), output_.data(), static_cast<uint32_t>(stored.size()));
    TRmtRecord* block = blocks->NewRecord(blocks->Count());
    block->SetAsInteger("at", BlockOffset(i));
    block->SetAsString("img", std::string(reinterpret_cast<const char*>(output_.data()), n));
  }
  initialFrame_.SetObject(std::move(frame));
  return initialFrame_;
}
