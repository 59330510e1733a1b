/*
 * Runs the screen capture against a fake desktop and checks both directions: input sent to the
 * desktop, and screen or cursor records taken from it. The tests set up the shared state and
 * screen, call the capture, then read the state's event list or decode the returned record. For
 * output the order is a grab followed by a get: GrabScreen or GrabMouse takes the picture, and the
 * matching getter returns what has to be sent, with an empty string for nothing. Mirror mode is
 * tested with hand-written change lists, and the line marking of the update region is tested on
 * its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remote_support/RmtMemoryStream.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/TGridUpdRegion.h"
#include "remote_support/screen/TRmtScreenCapture.h"
#include "remote_support/screen/TRmtScreenDecoder.h"
#include "tests/remote_support/RmtTestSupport.h"
#include "tests/remote_support/screen/FakeDesktop.h"

namespace {

// An empty list gives an empty string, which is how the tests state that no event occurred.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
  return s;
}

struct CaptureFixture : ::testing::Test {
  // The fake desktop works on this screen and state, so both are declared before the capture and
  // outlive it. Destroying the capture can still add key events to the state.
  FakeScreen screen{16, 8};
  FakeDesktop::State state;
  std::unique_ptr<TRmtScreenCapture> capture =
      std::make_unique<TRmtScreenCapture>(std::make_unique<FakeDesktop>(screen, state));

  // Reading also empties the list, so a comparison sees just what happened since the previous
  // call. Tests call it without using the result to drop events from their preparation.
  std::string Events() {
    std::string s = Join(state.events);
    state.events.clear();
    return s;
  }
  std::unique_ptr<TRmtRecord> Record(const std::string& code) { return TRmtRecord::CreateFromCode(code); }
};

// The width is rounded up to a multiple of four, taking the missing columns from the left and,
// where the left edge is at 0, from the right. For (5, 0, 10, 4) the width 5 needs 3 more, so the
// left edge goes from 5 to 2. The left edge itself need not be a multiple of four, as the case
// starting at 3 shows.
TEST_F(CaptureFixture, ScreenRectWidensToWholeGroupsOfFour) {
  const struct {
    const char* name;
    TRmtRect given, kept;
  } cases[] = {
      {"(1, 0, 8, 10): left edge moves left", {1, 0, 8, 10}, {0, 0, 8, 10}},
      {"(0, 0, 7, 10): no room on the left, right edge moves", {0, 0, 7, 10}, {0, 0, 8, 10}},
      {"width 5 at 5: left moves 3", {5, 0, 10, 4}, {2, 0, 10, 4}},
      {"width 8 stays", {3, 1, 11, 5}, {3, 1, 11, 5}},
  };
  for (const auto& c : cases) {
    // Full screen is switched on again for each case, so that the last check proves SetScreenRect
    // turns it off.
    capture->SetFullScreen(true);
    capture->SetScreenRect(c.given);
    EXPECT_EQ(capture->ScreenRect(), c.kept) << c.name;
    EXPECT_FALSE(capture->FullScreen()) << c.name;
  }
}

// A pressed character must come out right whatever Caps Lock and Shift are doing, and both must be
// left as they were. Caps Lock is tapped off and on again around the key; Shift is pressed or
// lifted only if its present state does not suit the character.
TEST_F(CaptureFixture, KeyPressSequences) {
  const struct {
    const char* name;
    bool caps, shiftHeld;
    const char* text;
    int key;
    const char* events;
  } cases[] = {
      {"\"A\" with Caps Lock on", true, false, "A", 65,
       "Caps down, Caps up, Shift down, A down, A up, Shift up, Caps down, Caps up"},
      {"\"a\" while the remote user holds Shift", false, true, "a", 65, "Shift up, A down, A up, Shift down"},
      {"\"A\" while Shift is held: no Shift events", false, true, "A", 65, "A down, A up"},
      {"no key types the character: the given key", false, false, "\xE2\x82\xAC", 69, "E down, E up"},
      {"no key types it and the given key is Caps Lock: nothing", false, false, "\xE2\x82\xAC", 20, ""},
      {"Windows-1252 text is read as such", false, false, "\x80", 144, ""},
      {"two characters", false, false, "b1", 0, "B down, B up, 1 down, 1 up"},
  };
  for (const auto& c : cases) {
    state.caps = c.caps;
    // The Shift down this may cause, and the releases from the previous case, are dropped by the
    // Events call below.
    if (c.shiftHeld) capture->KeyDown(16);
    Events();
    capture->KeyPress(c.text, c.key);
    EXPECT_EQ(Events(), c.events) << c.name;
    EXPECT_EQ(state.caps, c.caps) << c.name << ": Caps Lock as before";
    // The capture is shared by the cases, so a Shift held here would change the events of the next
    // one.
    capture->ReleaseAllKeys();
  }
}

TEST_F(CaptureFixture, KeyDownAndUp) {
  capture->KeyDown(16);
  capture->KeyDown(16);
  EXPECT_EQ(Events(), "Shift down") << "a held modifier is pressed once";
  capture->KeyUp(17);
  EXPECT_EQ(Events(), "") << "a modifier not held is not released";
  state.numLock = true;
  // With NumLock on, a navigation key is enclosed by two NumLock taps, so the lock is off while
  // the key goes down and on again afterwards. A tap is up then down around a key press, but down
  // then up around a key release.
  capture->KeyDown(37);
  EXPECT_EQ(Events(), "NumLock up, NumLock down, key37 down, NumLock up, NumLock down");
  capture->KeyUp(37);
  EXPECT_EQ(Events(), "NumLock down, NumLock up, key37 up, NumLock down, NumLock up");
  // Key 47 gets no taps although NumLock is still on.
  capture->KeyDown(47);
  EXPECT_EQ(Events(), "key47 down") << "past the navigation keys";
  state.numLock = false;
  capture->KeyDown(37);
  EXPECT_EQ(Events(), "key37 down");
}

// A named combination presses its modifiers first and lifts them in reverse order. Unknown names,
// and the two names ending in DESK, send no keys.
TEST_F(CaptureFixture, SpecialKeysAndWindowsKeys) {
  const struct {
    const char* name;
    const char* events;
  } cases[] = {
      {"CAD", "Shift down, Ctrl down, Esc down, Esc up, Ctrl up, Shift up"},
      {"COPY", "Ctrl down, C down, C up, Ctrl up"},
      {"AT", "Alt down, Tab down, Tab up, Alt up"},
      {"SAT", "Shift down, Alt down, Tab down, Tab up, Alt up, Shift up"},
      {"CAT", "Ctrl down, Alt down, Tab down, Tab up, Alt up, Ctrl up"},
      {"SCAT", "Shift down, Ctrl down, Alt down, Tab down, Tab up, Alt up, Ctrl up, Shift up"},
      {"WIN", "LWin down, LWin up"},
      {"RWIN", "RWin down, RWin up"},
      {"HDESK", ""},
      {"SDESK", ""},
      {"other", ""},
  };
  for (const auto& c : cases) {
    capture->SpecialKey(c.name);
    EXPECT_EQ(Events(), c.events) << c.name;
  }
  state.caps = true;
  capture->SpecialKey("COPY");
  // Caps Lock is tapped off before the combination and on again after it, as for single
  // characters.
  EXPECT_EQ(Events(), "Caps down, Caps up, Ctrl down, C down, C up, Ctrl up, Caps down, Caps up");
  state.caps = false;

  capture->KeyDown(17);
  Events();
  capture->LWinKey(68);
  // A held Ctrl would turn the Windows key combination into another one, so it is lifted for the
  // duration and pressed again at the end.
  EXPECT_EQ(Events(), "Ctrl up, LWin down, D down, D up, LWin up, Ctrl down");
  capture->SpecialKey("COPY");
  EXPECT_EQ(Events(), "C down, C up") << "Ctrl is held already";
}

TEST_F(CaptureFixture, HeldModifiersAreReleasedInOrder) {
  capture->KeyDown(17);
  capture->KeyDown(18);
  capture->KeyDown(16);
  Events();
  capture->ReleaseAllKeys();
  EXPECT_EQ(Events(), "Shift up, Alt up, Ctrl up");
  capture->KeyDown(16);
  Events();
  // The state belongs to the fixture, so the event written during destruction can still be read.
  capture.reset();
  EXPECT_EQ(Join(state.events), "Shift up") << "freeing the capture releases held keys";
}

TEST_F(CaptureFixture, MousePositionsAndButtons) {
  // A button event is preceded by a move, so the click lands at the position given with it even if
  // no MouseMove came before.
  capture->MouseDown("ann", 3, 4, 0);
  capture->MouseUp("ann", 3, 4, 0);
  capture->MouseWheel(-240);
  EXPECT_EQ(Events(), "move 3,4, button 0 down, move 3,4, button 0 up, wheel -240");
  // The screen is 16 by 8, so x is limited to 15 and y = -5 becomes 0.
  capture->MouseMove("ann", 99, -5);
  EXPECT_EQ(Events(), "move 15,0") << "kept on the screen";
  capture->SetScreenRect({4, 2, 12, 6});
  // The rectangle starts at (4, 2), so (1, 1) becomes (5, 3) on the desktop.
  capture->MouseDown("bob", 1, 1, 1);
  EXPECT_EQ(Events(), "move 5,3, button 1 down") << "relative to the screen rectangle";
}

// Follows one capture through a series of cursor states; each step builds on the marks left by the
// earlier ones, so the order matters.
TEST_F(CaptureFixture, CursorRecords) {
  EXPECT_EQ(capture->GetMouseDelta(), "") << "before the first grab";
  state.cursor = {false, 0, 0, 1};
  capture->GrabMouse();
  EXPECT_EQ(capture->GetMouseDelta(), "") << "a hidden cursor sets no mark";

  state.cursor = {true, 10, 20, 1};
  capture->GrabMouse();
  auto rec = Record(capture->GetMouseDelta());
  EXPECT_TRUE(rec->AsBoolean("v"));
  EXPECT_EQ(rec->AsInteger("X"), 10);
  EXPECT_EQ(rec->AsInteger("Y"), 20);
  EXPECT_EQ(rec->AsInteger("C"), 4) << "I-beam";
  EXPECT_TRUE(rec->IsNull("U"));

  // The cursor has not changed since the last grab, yet position and shape are sent again.
  capture->GrabMouse();
  rec = Record(capture->GetMouseDelta());
  EXPECT_FALSE(rec->IsNull("X")) << "the marks stay set";
  EXPECT_FALSE(rec->IsNull("C"));

  state.cursor = {false, 10, 20, 1};
  capture->GrabMouse();
  rec = Record(capture->GetMouseDelta());
  EXPECT_FALSE(rec->AsBoolean("v"));
  EXPECT_EQ(rec->Count(), 1) << "a hidden cursor gives v alone";

  // A remote move to where the cursor then is names the user.
  capture->MouseMove("ann", 7, 5);
  state.cursor = {true, 7, 5, 2};
  state.shape = {1, 3, 4, 2, 2, {0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFFFFFFFF}};
  capture->GrabMouse();
  rec = Record(capture->GetMouseDelta());
  EXPECT_EQ(rec->AsString("U"), "ann");
  // This cursor goes out as two bitmaps with its hot spot, and the shape number is left out.
  EXPECT_TRUE(rec->IsNull("C"));
  EXPECT_EQ(rec->AsInteger("HX"), 3);
  EXPECT_EQ(rec->AsInteger("HY"), 4);
  ASSERT_EQ(rec->IsType("I"), TRmtValueKind::ByteStream);
  ASSERT_EQ(rec->IsType("M"), TRmtValueKind::ByteStream);
  // File header 14 and info header 40 bytes, then 2 rows of 2 pixels at 4 bytes: 70 in total.
  EXPECT_EQ(rec->AsByteStream("I")->Size(), 14 + 40 + 2 * 8) << "32-bit BMP of 2 x 2";
  // A 4-bit bitmap adds a palette of 16 entries at 4 bytes. Two pixels fill one byte, but rows are
  // padded to 4 bytes, which gives 126 in total.
  EXPECT_EQ(rec->AsByteStream("M")->Size(), 14 + 40 + 16 * 4 + 2 * 4) << "4-bit BMP of 2 x 2";

  capture->SetScreenRect({4, 4, 12, 8});
  state.cursor = {true, 8, 6, 2};
  capture->GrabMouse();
  rec = Record(capture->GetMouseDelta());
  EXPECT_EQ(rec->AsInteger("X"), 4) << "relative to the screen rectangle";
  // The rectangle starts at (4, 4), so the cursor at (8, 6) is reported as (4, 2).
  EXPECT_EQ(rec->AsInteger("Y"), 2);
  EXPECT_TRUE(rec->IsNull("U")) << "the cursor moved away from the remote position";
}

TEST_F(CaptureFixture, CursorColourDepthFollowsTheLimit) {
  state.shape = {1, 0, 0, 4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0}};
  const struct {
    int limit;
    int bits;
  } cases[] = {{0, 4}, {1, 8}, {2, 16}, {4, 32}};
  for (const auto& c : cases) {
    // A new capture per limit keeps the cursor marks of one case out of the next.
    capture = std::make_unique<TRmtScreenCapture>(std::make_unique<FakeDesktop>(screen, state));
    capture->SetBPPLimit(c.limit);
    capture->GrabMouse();
    const auto rec = Record(capture->GetMouseFull());
    std::string bmp(std::size_t(rec->AsByteStream("I")->Size()), '\0');
    // The position is set to the start so that the read covers the whole bitmap.
    rec->AsByteStream("I")->SetPosition(0);
    rec->AsByteStream("I")->Read(bmp.data(), int64_t(bmp.size()));
    // Byte 28 is the low byte of the bit count in a BMP: 14 bytes of file header plus offset 14 in
    // the info header.
    EXPECT_EQ(uint8_t(bmp[28]), c.bits) << "limit " << c.limit;
  }
}

// A frame with "res" starts the picture anew. The first grab, a changed mask and Clear each lead
// to one; setting the mask to the value it already has does not.
TEST_F(CaptureFixture, SettingsAndClearStartAFullFrame) {
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("res"));
  capture->GrabScreen();
  EXPECT_EQ(capture->GetScreenData(), "") << "nothing changed";
  capture->SetMask32(0);
  capture->GrabScreen();
  EXPECT_EQ(capture->GetScreenData(), "") << "an unchanged setting keeps the encoder";
  capture->SetMask32(0x00F0F0F0);
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("res"));
  capture->Clear();
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("res"));
  TRmtScreenDecoder dec;
  // The initial data alone must be enough for a decoder that has seen no earlier frame.
  dec.ApplyCode(capture->GetInitialScreenData());
  EXPECT_EQ(dec.Width(), 16);
}

TEST_F(CaptureFixture, CaptureLayeredWindowsSetsTheRasterOp) {
  EXPECT_EQ(capture->RasterOp(), 0x00CC0020u);
  capture->SetCaptureLayeredWindows(true);
  // The two values differ in the single bit 0x40000000, which switching the option off clears
  // again.
  EXPECT_EQ(capture->RasterOp(), 0x40CC0020u);
  capture->SetCaptureLayeredWindows(false);
  EXPECT_EQ(capture->RasterOp(), 0x00CC0020u);
}

TEST_F(CaptureFixture, CaptureFullScreenMessages) {
  // The two failures have separate messages: one for a desktop that cannot be opened, one for a
  // copy that fails afterwards.
  screen.available = false;
  EXPECT_EQ(ErrorOf<Exception>([&] { CaptureFullScreen(capture->Desktop()); }),
            "Can not lock on to Desktop Canvas");
  screen.available = true;
  screen.failCapture = true;
  EXPECT_EQ(ErrorOf<Exception>([&] { CaptureFullScreen(capture->Desktop()); }),
            "Error capturing screen contents");
  screen.failCapture = false;
  screen.Fill({0, 0, 16, 8}, 0xFF0000);
  const TRmtScreenImage img = CaptureFullScreen(capture->Desktop());
  EXPECT_EQ(img.Width, 16);
  EXPECT_EQ(img.Pixels[0], 0xFF0000u);
}

// ---- mirror mode

std::vector<int> Ints(const TRmtArray* a) {
  std::vector<int> v;
  for (int i = 0; i < a->Count(); ++i) v.push_back(std::stoi(a->AsString(i)));
  return v;
}

TEST_F(CaptureFixture, MirrorModeSendsChangedLines) {
  screen.Fill({0, 0, 16, 8}, 0x404040);
  capture->SetUseMirrorDriver(true);
  EXPECT_EQ(capture->ScreenRect(), (TRmtRect{0, 0, 16, 8})) << "full screen becomes the rectangle";
  capture->GrabScreen();
  auto full = Record(capture->GetScreenData());
  ASSERT_FALSE(full->IsNull("put"));
  EXPECT_EQ(full->AsArray("put")->Count(), 8);
  EXPECT_EQ(Ints(full->AsArray("at")), (std::vector<int>{0, -64, -128, -192, -256, -320, -384, -448}));
  EXPECT_EQ(full->AsRecord("res")->AsInteger("Width"), 16);
  EXPECT_EQ(full->AsRecord("res")->AsInteger("Height"), 8);
  EXPECT_EQ(full->AsRecord("res")->AsInteger("Bits"), 32);
  EXPECT_EQ(full->AsRecord("res")->AsInteger("Bytes"), 4);
  TRmtScreenDecoder dec;
  dec.Apply(*full);

  capture->GrabScreen();
  EXPECT_EQ(capture->GetScreenData(), "") << "no change reported";

  screen.Fill({2, 3, 6, 5}, 0xFF0000);
  // The fake reports changes only from this list, so it is written to match the fill above.
  state.changes = {{2, 3, 6, 5}, {0, 6, 16, 7}};  // line 6 reported but not changed
  capture->GrabScreen();
  auto diff = Record(capture->GetScreenData());
  ASSERT_FALSE(diff->IsNull("diff"));
  EXPECT_EQ(Ints(diff->AsArray("at")), (std::vector<int>{-192, -256}));
  dec.Apply(*diff);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(dec.Pixel(x, y), screen.At(x, y)) << x << "," << y;

  TRmtScreenDecoder fresh;
  fresh.ApplyCode(capture->GetInitialScreenData());
  EXPECT_EQ(fresh.Pixel(3, 4), 0xFF0000u);
  capture->Clear();
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("put")) << "Clear sends everything";
  capture->SetUseMirrorDriver(false);
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("scr")) << "back on the block encoder";
}

// The fill colour 0x050505 masked with 0x00F0F0F0 is 0, so the line compares equal. Because a
// change was reported there is still a record, but its arrays are empty; with no report at all the
// result would be an empty string.
TEST_F(CaptureFixture, MirrorModeMaskedEqualLinesAreNotSent) {
  capture->SetMask32(0x00F0F0F0);
  capture->SetUseMirrorDriver(true);
  capture->GrabScreen();
  screen.Fill({0, 2, 16, 3}, 0x050505);  // below the mask
  state.changes = {{0, 2, 16, 3}};
  capture->GrabScreen();
  const auto frame = Record(capture->GetScreenData());
  EXPECT_EQ(frame->AsArray("diff")->Count(), 0);
  EXPECT_EQ(frame->AsArray("at")->Count(), 0) << "the line's offset is left out";
}

TEST_F(CaptureFixture, MirrorModeNeedsChangeTracking) {
  // Without change tracking the request for mirror mode has no effect, and the frame has the block
  // encoder's form.
  state.tracks = false;
  capture->SetUseMirrorDriver(true);
  capture->GrabScreen();
  EXPECT_FALSE(Record(capture->GetScreenData())->IsNull("scr")) << "stays on the block encoder";
}

TEST(GridUpdRegion, MarksLinesOfRectanglesThatMeetTheRegion) {
  const struct {
    const char* name;
    TRmtRect rect;
    std::vector<int> lines;
  } cases[] = {
      {"starts above, ends inside: first line to bottom - 1", {12, 5, 14, 13}, {0, 1, 2}},
      {"inside", {11, 14, 12, 16}, {4, 5}},
      {"wholly left", {0, 12, 9, 20}, {}},
      {"wholly right", {31, 12, 40, 20}, {}},
      {"across the left edge", {0, 19, 15, 30}, {9}},
      {"below", {12, 20, 14, 25}, {}},
  };
  for (const auto& c : cases) {
    // Each case takes a new region, so marks from earlier rectangles cannot count.
    TGridUpdRegion region;
    region.SetBounds({10, 10, 30, 20});
    region.AddRect(c.rect);
    std::vector<int> marked;
    for (int i = 0; i < 10; ++i)
      if (region.Marked(i)) marked.push_back(i);
    EXPECT_EQ(marked, c.lines) << c.name;
    EXPECT_EQ(region.AnyMarked(), !c.lines.empty()) << c.name;
  }
}

}  // namespace
