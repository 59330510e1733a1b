/*
 * Checks the frames that the screen encoder makes from an in-memory screen, by reading their
 * record fields or by decoding them and comparing pixels. An encoder test draws on a FakeScreen,
 * calls Setup with a pixel limit, a block size in bytes and a frame budget, then GrabScreen, and
 * reads the result from LastFrame. LastFrame describes the latest grab and is null when nothing
 * changed, while InitialFrame holds the whole current picture for a decoder that starts late.
 * Offsets in the frames count from the bottom line of the picture, so the topmost block has the
 * highest one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/RmtScreenPixels.h"
#include "remote_support/screen/TRmtScreenDecoder.h"
#include "remote_support/screen/TRmtScreenEncoder.h"
#include "tests/remote_support/screen/FakeScreen.h"

namespace {

// Turns a null last frame into nullptr, so that a test can assert on it before reading fields. The
// tests call this again after each grab instead of keeping the pointer.
TRmtRecord* Frame(const TRmtScreenEncoder& enc) {
  return enc.LastFrame().IsNull() ? nullptr : enc.LastFrame().AsRecord();
}

// Keeps the order of the scr array, so comparing the result with a list checks which blocks were
// sent and also their sequence. The frame must have a scr array.
std::vector<int> Offsets(const TRmtRecord& frame) {
  std::vector<int> at;
  const TRmtArray* scr = frame.AsArray("scr");
  for (int i = 0; i < scr->Count(); ++i) at.push_back(scr->AsRecord(i)->AsInteger("at"));
  return at;
}

// A picture of palette colours that every pixel code keeps exactly.
void DrawPicture(FakeScreen& s) {
  // The order matters because later boxes cover earlier ones: blue overwrites the corner of red
  // from (3, 2), and the two black lines at the bottom go over blue where the screen is low
  // enough.
  s.Fill({0, 0, s.Width(), s.Height()}, 0xFFFFFF);
  s.Fill({1, 1, 5, 4}, 0xFF0000);
  s.Fill({3, 2, 8, 9}, 0x0000FF);
  s.Fill({0, s.Height() - 2, s.Width(), s.Height()}, 0x000000);
}

// The size is compared first so that no pixel is read outside either picture. The screen's width
// must be a multiple of four, since the encoder pads other widths and the decoded width would then
// differ.
void ExpectSamePixels(FakeScreen& s, const TRmtScreenDecoder& dec, const char* what) {
  ASSERT_EQ(dec.Width(), s.Width()) << what;
  ASSERT_EQ(dec.Height(), s.Height()) << what;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      ASSERT_EQ(dec.Pixel(x, y), s.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

TEST(ScreenEncoder, BlocksOfAFixedHeightWithAShorterLast) {
  struct {
    const char* name;
    int blockSize;  // bytes; 8 pixels of 4 bytes make 32 bytes a line
    int count, height, lastHeight;
    std::vector<int> at;  // bottom-up: last block at 0
  } cases[] = {
      {"10 lines in blocks of 4", 4 * 32, 3, 4, 2, {192, 64, 0}},
      {"10 lines in blocks of 5", 5 * 32, 2, 5, 5, {160, 0}},
      {"no block size: one block", 0, 1, 10, 10, {0}},
      {"block size under 2 lines: 2 lines", 10, 5, 2, 2, {256, 192, 128, 64, 0}},
      {"block size over the screen: one block", 100000, 1, 10, 10, {0}},
  };
  // For 10 lines in blocks of 4 the image has 10 * 32 = 320 bytes. Block 0 starts at 320 - 128 =
  // 192, block 1 at 320 - 256 = 64, and the last block keeps the remaining 2 lines at offset 0.
  for (const auto& c : cases) {
    FakeScreen screen(8, 10);
    TRmtScreenEncoder enc(screen);
    enc.Setup(4, c.blockSize, 0);
    enc.GrabScreen(0, false);
    EXPECT_EQ(enc.BlockCount(), c.count) << c.name;
    EXPECT_EQ(enc.BlockHeight(), c.height) << c.name;
    EXPECT_EQ(enc.LastBlockHeight(), c.lastHeight) << c.name;
    ASSERT_NE(Frame(enc), nullptr) << c.name;
    EXPECT_EQ(Offsets(*Frame(enc)), c.at) << c.name;
  }
}

TEST(ScreenEncoder, UnchangedScreenGivesNoFrame) {
  FakeScreen screen(16, 8);
  DrawPicture(screen);
  TRmtScreenEncoder enc(screen);
  enc.Setup(1, 0, 0);
  enc.GrabScreen(0, false);
  ASSERT_NE(Frame(enc), nullptr);
  // Nothing is drawn between the two grabs, so the second one finds every block equal to what was
  // already sent.
  enc.GrabScreen(0, false);
  EXPECT_TRUE(enc.LastFrame().IsNull());
  EXPECT_FALSE(enc.InitialFrame().IsNull()) << "the initial frame still holds every block";
}

TEST(ScreenEncoder, ResRecordCarriesDisplayBitsAndPixelCode) {
  struct {
    const char* name;
    int bits, limit, bytes;
    bool palette;
  } cases[] = {
      {"24-bit display sent as 16-bit pixels", 24, 4, 2, false},
      {"32-bit display", 32, 4, 4, false},
      {"32-bit display limited to 8 bits", 32, 1, 1, true},
      {"32-bit display limited to 4 bits", 32, 0, 0, true},
      {"16-bit display", 16, 4, 2, false},
      {"15-bit display", 15, 4, 2, false},
      {"8-bit display", 8, 4, 1, true},
      {"24-bit display limited to 3: still 16-bit", 24, 3, 2, false},
      {"odd depth 30 taken as 24-bit", 30, 4, 2, false},
  };
  // Bits reports the display's own depth and Bytes the size of a pixel as sent, so a 24-bit
  // display gives Bits 24 with Bytes 2. Bytes 0 stands for the 4-bit code, whose pixels are
  // smaller than a byte. A palette goes along just for Bytes 0 and 1.
  for (const auto& c : cases) {
    FakeScreen screen(8, 4, c.bits);
    TRmtScreenEncoder enc(screen);
    enc.Setup(c.limit, 0, 0);
    enc.GrabScreen(0, false);
    const TRmtRecord* frame = Frame(enc);
    ASSERT_NE(frame, nullptr) << c.name;
    const TRmtRecord* res = frame->AsRecord("res");
    EXPECT_EQ(res->AsInteger("Bits"), c.bits) << c.name;
    EXPECT_EQ(res->AsInteger("Bytes"), c.bytes) << c.name;
    EXPECT_EQ(res->AsInteger("Width"), 8) << c.name;
    EXPECT_EQ(res->AsInteger("Height"), 4) << c.name;
    EXPECT_EQ(!frame->IsNull("pal"), c.palette) << c.name;
  }
}

TEST(ScreenEncoder, EveryPixelCodeRoundTripsThroughTheDecoder) {
  for (int limit : {0, 1, 2, 4}) {
    FakeScreen screen(12, 9);
    DrawPicture(screen);
    TRmtScreenEncoder enc(screen);
    // At limit 4 a line takes 48 bytes, so these 36 bytes fall under the minimum and the blocks
    // get two lines. With 9 lines the last block is then shorter than the others.
    enc.Setup(limit, 3 * 12, 0);
    enc.GrabScreen(0, false);
    TRmtScreenDecoder dec;
    dec.ApplyCode(enc.LastFrame().toCodeText());
    ExpectSamePixels(screen, dec, "full frame");

    // The same decoder goes on, because a delta frame carries changed blocks but no res record.
    // The decoder has to remember size and pixel code from the full frame.
    screen.Fill({2, 5, 10, 7}, 0x00FF00);
    enc.GrabScreen(0, false);
    ASSERT_NE(Frame(enc), nullptr);
    EXPECT_TRUE(Frame(enc)->IsNull("res"));
    dec.ApplyCode(enc.LastFrame().toCodeText());
    ExpectSamePixels(screen, dec, "after a delta frame");

    // This decoder has seen neither earlier frame, so it shows the green box only if the encoder
    // also merged the delta into its initial frame.
    TRmtScreenDecoder fresh;
    fresh.ApplyCode(enc.InitialFrame().toCodeText());
    ExpectSamePixels(screen, fresh, "initial frame");
  }
}

TEST(ScreenEncoder, ChangedRectangleSendsOnlyItsBlocks) {
  FakeScreen screen(16, 20);
  TRmtScreenEncoder enc(screen);
  enc.Setup(4, 4 * 64, 0);  // blocks of 4 lines
  enc.GrabScreen(0, false);
  screen.Fill({3, 5, 9, 11}, 0x123456);  // lines 5 to 10: blocks 1 and 2
  enc.GrabScreen(0, false);
  ASSERT_NE(Frame(enc), nullptr);
  EXPECT_EQ(Offsets(*Frame(enc)), (std::vector<int>{enc.BlockOffset(1), enc.BlockOffset(2)}));
  EXPECT_EQ(enc.BlockOffset(4), 0);
  EXPECT_EQ(enc.BlockOffset(1), 20 * 64 - 2 * 4 * 64);
}

TEST(ScreenEncoder, FrameBudgetResumesAtTheNextBlock) {
  FakeScreen screen(8, 16);
  TRmtScreenEncoder enc(screen);
  enc.Setup(4, 4 * 32, 1);  // 4 blocks, any change passes the budget
  enc.GrabScreen(0, false);
  ASSERT_EQ(Offsets(*Frame(enc)).size(), 4u) << "a full frame ignores the budget";
  // All four blocks change at once, but with the budget passed after one block each grab sends a
  // single one and the next grab carries on below it.
  screen.Fill({0, 0, 8, 16}, 0x808080);
  enc.GrabScreen(0, false);
  EXPECT_EQ(Offsets(*Frame(enc)), std::vector<int>{enc.BlockOffset(0)});
  enc.GrabScreen(0, false);
  EXPECT_EQ(Offsets(*Frame(enc)), std::vector<int>{enc.BlockOffset(1)});
  // Block 0 is dirty again while blocks 2 and 3 still wait. The encoder must finish those first,
  // or a busy area at the top would keep the lower lines from ever being sent.
  screen.Fill({0, 0, 8, 4}, 0x101010);  // block 0 changes again
  enc.GrabScreen(0, false);
  EXPECT_EQ(Offsets(*Frame(enc)), std::vector<int>{enc.BlockOffset(2)});
  enc.GrabScreen(0, false);
  EXPECT_EQ(Offsets(*Frame(enc)), std::vector<int>{enc.BlockOffset(3)});
  enc.GrabScreen(0, false);
  EXPECT_EQ(Offsets(*Frame(enc)), std::vector<int>{enc.BlockOffset(0)}) << "wraps to block 0";
  enc.GrabScreen(0, false);
  EXPECT_TRUE(enc.LastFrame().IsNull());
}

TEST(ScreenEncoder, PaletteOnlyInFullFramesAndAfterAChange) {
  FakeScreen screen(8, 4);
  TRmtScreenEncoder enc(screen);
  enc.Setup(1, 0, 0);
  enc.GrabScreen(0, false);
  const std::string pal = Frame(enc)->AsString("pal");
  EXPECT_EQ(pal, RmtPaletteRecord(256));
  screen.Fill({0, 0, 4, 4}, 0xFF0000);
  enc.GrabScreen(0, false);
  EXPECT_TRUE(Frame(enc)->IsNull("pal"));
  // The delta left the palette out, yet the initial frame must keep it, since a new decoder cannot
  // turn 8-bit pixels into colours without it.
  EXPECT_EQ(enc.InitialFrame().AsRecord()->AsString("pal"), pal);
  screen.Resize(12, 4, 32);  // a new display size sets up again
  // Setup is not called again here: the grab itself notices the new size and starts over with a
  // full frame.
  enc.GrabScreen(0, false);
  EXPECT_FALSE(Frame(enc)->IsNull("res"));
  EXPECT_FALSE(Frame(enc)->IsNull("pal"));
}

TEST(ScreenEncoder, PaletteRecords) {
  const std::string p256 = RmtPaletteRecord(256), p16 = RmtPaletteRecord(16);
  // A 4-byte header and 256 entries of 4 bytes make 1028, and the 16-colour record has the same
  // length.
  ASSERT_EQ(p256.size(), 1028u);
  ASSERT_EQ(p16.size(), 1028u);
  // The cast to uint8_t is needed where char is signed, as a value like 249 would otherwise print
  // as a negative number.
  auto entry = [](const std::string& p, int i) {
    return std::to_string(uint8_t(p[std::size_t(4 + 4 * i)])) + "," +
           std::to_string(uint8_t(p[std::size_t(5 + 4 * i)])) + "," +
           std::to_string(uint8_t(p[std::size_t(6 + 4 * i)])) + "," +
           std::to_string(uint8_t(p[std::size_t(7 + 4 * i)]));
  };
  // The length is given explicitly because the literal begins with a zero byte, at which a plain C
  // string would end.
  EXPECT_EQ(p256.substr(0, 4), std::string("\x00\x03\x00\x01", 4));
  EXPECT_EQ(p16.substr(0, 4), std::string("\x00\x03\x10\x00", 4));
  const struct {
    const char* name;
    int index;
    std::string rgbf;
  } cases[] = {
      {"first fixed entry", 0, "0,0,128,0"},
      {"last fixed entry", 5, "128,0,128,0"},
      {"cube start", 6, "0,0,0,0"},
      {"g = 1: 42.5 rounds to even 42", 7, "0,42,0,0"},
      {"g = 3: 127.5 rounds to even 128", 9, "0,128,0,0"},
      {"g = 5: 212.5 rounds to even 212", 11, "0,212,0,0"},
      {"r = 1, g = 0", 13, "51,0,0,0"},
      {"b = 1: 63.75 gives 64", 6 + 42, "0,0,64,0"},
      {"cube end", 215, "255,255,255,0"},
      {"first grey 255 / 41", 216, "6,6,6,0"},
      {"last grey 40 * 255 / 41", 255, "249,249,249,0"},
  };
  // The cube index is 6 + 42 * b + 7 * r + g, with 5 steps of blue, 6 of red and 7 of green. The
  // end is 6 + 168 + 35 + 6 = 215, and 40 greys fill the rest up to 255.
  for (const auto& c : cases) EXPECT_EQ(entry(p256, c.index), c.rgbf) << c.name;
  EXPECT_EQ(entry(p16, 7), "192,192,192,0") << "light grey of the system palette";
  EXPECT_EQ(entry(p16, 16), "0,0,0,0") << "entries past the count are zero";
}

TEST(ScreenEncoder, ScreenRectIsCutToTheScreenAndWholeGroupsOfFour) {
  const struct {
    const char* name;
    TRmtRect rect;
    TRmtRect capture;
  } cases[] = {
      {"inside the screen", {4, 2, 12, 6}, {4, 2, 12, 6}},
      {"negative corner becomes 0", {-3, -1, 8, 4}, {0, 0, 8, 4}},
      {"past the right edge: cut, then widened to the left", {10, 0, 40, 4}, {8, 0, 20, 4}},
      {"width 6 at the left edge: 2 black columns past the edge", {0, 0, 6, 3}, {0, 0, 8, 3}},
  };
  // The rectangle from 10 to 40 is cut to 20, which leaves 10 columns. Twelve are needed, so the
  // left edge moves to 8. A rectangle that starts at 0 has no room on the left and grows to the
  // right instead.
  for (const auto& c : cases) {
    FakeScreen screen(20, 10);
    TRmtScreenEncoder enc(screen);
    enc.FullScreen = false;
    enc.ScreenRect = c.rect;
    enc.Setup(4, 0, 0);
    enc.GrabScreen(0, false);
    EXPECT_EQ(enc.CaptureRect(), c.capture) << c.name;
  }
}

TEST(ScreenEncoder, FullScreenWidthPaddedWithBlackColumns) {
  FakeScreen screen(6, 3);
  screen.Fill({0, 0, 6, 3}, 0xFFFFFF);
  TRmtScreenEncoder enc(screen);
  enc.Setup(1, 0, 0);
  enc.GrabScreen(0, false);
  TRmtScreenDecoder dec;
  dec.Apply(*Frame(enc));
  ASSERT_EQ(dec.Width(), 8);
  // The whole screen is white, so column 5 is the last real one and black in columns 6 and 7 can
  // come only from the padding.
  EXPECT_EQ(dec.Pixel(5, 2), 0xFFFFFFu);
  EXPECT_EQ(dec.Pixel(6, 2), 0u);
  EXPECT_EQ(dec.Pixel(7, 0), 0u);
}

TEST(ScreenEncoder, MasksDropLowColourBits) {
  FakeScreen screen(4, 2);
  screen.Fill({0, 0, 4, 2}, 0x00FFFFFF);
  TRmtScreenEncoder enc(screen);
  enc.Mask32 = 0x00E0E0E0;
  enc.Setup(4, 0, 0);
  enc.GrabScreen(0, false);
  TRmtScreenDecoder dec;
  dec.Apply(*Frame(enc));
  EXPECT_EQ(dec.Pixel(0, 0), 0xE0E0E0u);

  TRmtScreenEncoder enc16(screen);
  enc16.Mask16 = 0xCF38CF38;
  enc16.Setup(2, 0, 0);
  enc16.GrabScreen(0, false);
  TRmtScreenDecoder dec16;
  dec16.Apply(*Frame(enc16));
  // White has all 16 bits set, so the masked pixel equals the mask's half, 0xCF38, and is stored
  // with the low byte first.
  EXPECT_EQ(dec16.Image()[0], 0x38);
  EXPECT_EQ(dec16.Image()[1], 0xCF);
}

TEST(ScreenEncoder, NoScreenOrFailedGrabGivesNoFrame) {
  FakeScreen screen(8, 4);
  TRmtScreenEncoder enc(screen);
  screen.available = false;
  enc.GrabScreen(0, false);
  EXPECT_TRUE(enc.LastFrame().IsNull());
  EXPECT_TRUE(enc.InitialFrame().IsNull());
  screen.available = true;
  // ScreenInfo answers again now, so the encoder gets as far as copying pixels and it is the copy
  // that fails.
  screen.failCapture = true;
  enc.GrabScreen(0, false);
  EXPECT_TRUE(enc.LastFrame().IsNull());
}

TEST(ScreenDecoder, RejectsFramesThatDoNotFit) {
  TRmtScreenDecoder dec;
  auto frame = std::make_unique<TRmtRecord>();
  TRmtRecord* block = frame->NewArray("scr")->NewRecord(0);
  block->SetAsInteger("at", 0);
  block->SetAsString("img", std::string("\x05", 1));
  EXPECT_THROW(dec.Apply(*frame), ERmtError) << "no picture size yet";
  TRmtRecord* res = frame->NewRecord("res");
  res->SetAsInteger("Width", 4);
  res->SetAsInteger("Height", 1);
  res->SetAsInteger("Bytes", 4);
  // The picture is 4 pixels of 4 bytes, 16 bytes in all. The size is known by now, so what remains
  // wrong is the skip that runs over the end.
  EXPECT_THROW(dec.Apply(*frame), ERmtError) << "skip of 5 dwords in 4";
  // The block still belongs to the frame and is edited in place. The shorter skip would fit, which
  // leaves offset 20 in a 16-byte image as the reason to throw.
  block->SetAsInteger("at", 20);
  block->SetAsString("img", std::string("\x01", 1));
  EXPECT_THROW(dec.Apply(*frame), ERmtError) << "offset past the image";
}

}  // namespace
