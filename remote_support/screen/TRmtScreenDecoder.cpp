/*
 * Rebuilds the viewer's picture from frame records, expanding their data straight into one
 * bottom-up buffer. Apply handles a record in a fixed order: picture size, palette, then either
 * blocks or single lines. The size has to arrive before the first picture data, and later records
 * change parts of what earlier ones left.
 */
#include "remote_support/screen/TRmtScreenDecoder.h"

#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/RmtValueAccess.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/RmtScreenCompress.h"
#include "remote_support/screen/RmtScreenPixels.h"

void TRmtScreenDecoder::Apply(const TRmtRecord& frame) {
  if (TRmtRecord* res = frame.IsNull("res") ? nullptr : frame.AsRecord("res")) {
    const int w = res->AsInteger("Width"), h = res->AsInteger("Height"), code = res->AsInteger("Bytes");
    // Tested before any member changes, so a refused size leaves the old picture intact.
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || code < 0 || code > 4)
      throw ERmtError("Screen frame has a wrong picture size.");
    width_ = w;
    height_ = h;
    bits_ = res->AsInteger("Bits");
    pixelCode_ = code;
    lineBytes_ = RmtLineBytes(w, code);
    image_.assign(std::size_t(lineBytes_) * std::size_t(h), 0);
  }
  // Stays in force until another arrives, as later frames may leave it out.
  if (!frame.IsNull("pal")) palette_ = frame.AsString("pal");
  const bool lines = !frame.IsNull("put") || !frame.IsNull("diff");
  if (frame.IsNull("scr") && !lines) return;
  if (!HasImage()) throw ERmtError("Screen frame arrived before the picture size.");
  if (lines) {
    ApplyLines(frame);
    return;
  }
  const TRmtArray* blocks = frame.AsArray("scr");
  for (int i = 0; i < blocks->Count(); ++i) {
    const TRmtRecord* block = blocks->AsRecord(i);
    const int64_t at = block->AsInteger("at");
    if (at < 0 || std::size_t(at) > image_.size()) throw ERmtError("Screen data is corrupt.");
    const std::string img = block->AsString("img");
    ExpandScreenData(img.data(), img.size(), image_.data() + at, image_.size() - std::size_t(at));
  }
}

void TRmtScreenDecoder::ApplyLines(const TRmtRecord& frame) {
  // Line offsets count down from the top line of the bottom-up image.
  const TRmtArray* lines = frame.AsArray(frame.IsNull("put") ? "diff" : "put");
  const TRmtArray* at = frame.AsArray("at");
  // The top line lies last in the buffer: at 3 lines of 8 bytes top is 16, and an offset of -8
  // reaches the second line at 8. The sums are 64 bits wide so that large values cannot overflow
  // before the range test.
  const int64_t top = int64_t(height_ - 1) * lineBytes_;
  for (int i = 0; i < lines->Count(); ++i) {
    const TRmtValueObject* offset = at->GetObject(i);
    if (!offset) throw ERmtError("Screen data is corrupt.");
    const int64_t pos = top + RmtAccess::AsInteger(offset, "Can not convert ");
    if (pos < 0 || pos + lineBytes_ > int64_t(image_.size())) throw ERmtError("Screen data is corrupt.");
    const std::string line = lines->AsString(i);
    ExpandScreenData(line.data(), line.size(), image_.data() + pos, std::size_t(lineBytes_));
  }
}

void TRmtScreenDecoder::ApplyCode(const std::string& codeText) {
  Apply(*TRmtRecord::CreateFromCode(codeText));
}

// Flips y, so in a picture 3 lines high y = 0 reads buffer row 2. Both coordinates must lie inside
// the picture.
uint32_t TRmtScreenDecoder::Pixel(int x, int y) const {
  const uint8_t* row = image_.data() + std::size_t(height_ - 1 - y) * std::size_t(lineBytes_);
  return RmtPixelColour(row, x, pixelCode_, palette_);
}
