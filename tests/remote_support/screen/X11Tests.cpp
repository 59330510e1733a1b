// The X11 desktop under an Xvfb server that the tests start themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/RmtClipboard.h"
#include "remote_support/screen/TGridUpdRegion.h"
#include "remote_support/screen/TRmtScreenCapture.h"
#include "remote_support/screen/TRmtScreenDecoder.h"
#include "remote_support/screen/TRmtScreenEncoder.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "tests/remote_support/RmtXvfb.h"
#include "tests/remote_support/screen/FakeScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
// Xlib's event-type macros hide the capture object's methods.
constexpr int kXKeyPress = KeyPress, kXKeyRelease = KeyRelease;
#undef KeyPress
#undef KeyRelease

namespace {

// A window of the test's own connection covering the screen's top-left corner.
class TestWindow {
 public:
  // Opens a connection separate from the desktop under test, so drawing and input have to pass
  // through the server. If the display cannot be opened the object stays empty, and Ok must be
  // checked before any other use.
  TestWindow(const std::string& display, int w, int h) : w_(w), h_(h) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    XSetWindowAttributes attr{};
    // With override_redirect no window manager may move or frame the window, so its coordinates
    // equal those of the screen.
    attr.override_redirect = True;
    attr.event_mask =
        StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
    win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, unsigned(w), unsigned(h), 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attr);
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
    XMapRaised(dpy_, win_);
    // X refuses to give the focus to a window that is not viewable yet, so the map event is
    // awaited before XSetInputFocus.
    XEvent ev;
    do XNextEvent(dpy_, &ev);
    while (ev.type != MapNotify);
    XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
    XSync(dpy_, False);
  }
  ~TestWindow() {
    if (!dpy_) return;
    XFreeGC(dpy_, gc_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  bool Ok() const { return dpy_ != nullptr; }
  Display* Dpy() const { return dpy_; }

  void Fill(int x, int y, int w, int h, uint32_t rgb) {
    XSetForeground(dpy_, gc_, Pixel(rgb));
    XFillRectangle(dpy_, win_, gc_, x, y, unsigned(w), unsigned(h));
    // Drawing requests are buffered on this connection. Without the sync the desktop's own
    // connection could capture the screen before the fill has been carried out.
    XSync(dpy_, False);
  }
  // Fits each 8-bit colour part into the visual's mask by dropping low bits. For the mask 0xF800
  // the shift is 11 and the width 5, so 0xFF becomes 0x1F and then 0xF800. The masks must be
  // nonzero and at most 8 bits wide.
  unsigned long Pixel(uint32_t rgb) const {
    Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
    auto scale = [](uint32_t c, unsigned long mask) {
      int shift = 0, bits = 0;
      while (!((mask >> shift) & 1)) ++shift;
      while ((mask >> (shift + bits)) & 1) ++bits;
      return (static_cast<unsigned long>(c) >> (8 - bits)) << shift;
    };
    return scale(rgb >> 16 & 0xFF, v->red_mask) | scale(rgb >> 8 & 0xFF, v->green_mask) |
           scale(rgb & 0xFF, v->blue_mask);
  }

  // Key and button events that reached the window, as "press Caps_Lock",
  // "button 1 press at 50,60"; typed text gathered in `typed`.
  std::vector<std::string> Events(std::string& typed) {
    // The sync makes the server deliver what it has already queued for this connection, so that
    // XPending sees it. Each call empties the queue, and tests also use it to throw away earlier
    // events.
    XSync(dpy_, False);
    std::vector<std::string> out;
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == kXKeyPress || ev.type == kXKeyRelease) {
        // Group 0 and level 0 give the key's unshifted symbol, so a capital A is listed as Shift_L
        // and a.
        const KeySym sym = XkbKeycodeToKeysym(dpy_, KeyCode(ev.xkey.keycode), 0, 0);
        out.push_back(std::string(ev.type == kXKeyPress ? "press " : "release ") + XKeysymToString(sym));
        char buf[8];
        KeySym ignored;
        // XLookupString applies the Shift and Caps Lock state stored in the event, so this is the
        // text a program would receive. A release yields no text, and as the text is appended, the
        // caller clears it between steps.
        const int n = ev.type == kXKeyPress ? XLookupString(&ev.xkey, buf, sizeof buf, &ignored, nullptr) : 0;
        typed.append(buf, std::size_t(std::max(n, 0)));
      } else if (ev.type == ButtonPress || ev.type == ButtonRelease) {
        out.push_back("button " + std::to_string(ev.xbutton.button) +
                      (ev.type == ButtonPress ? " press" : " release") + " at " +
                      std::to_string(ev.xbutton.x) + "," + std::to_string(ev.xbutton.y));
      }
    }
    return out;
  }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
  GC gc_ = nullptr;
  int w_, h_;
};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
  return s;
}

// The width is a multiple of four, so the encoder adds no black columns and decoded pictures have
// exactly this size.
constexpr int kW = 64, kH = 40;

// Starting a server is done once for the suite, while each test gets its own desktop and window.
// Lock keys, monitors and clipboard live in the shared server, so a test that changes them can
// affect the next one. Some tests move desktop_ into a capture object and must reach it through
// that object from then on.
class X11Desktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new Xvfb(std::to_string(kW) + "x" + std::to_string(kH) + "x24"); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the desktop
    // and the window unchecked.
    ASSERT_FALSE(server_->Name().empty()) << "Xvfb did not start";
    std::string problem;
    desktop_ = TRmtX11Desktop::Open(server_->Name(), problem);
    ASSERT_TRUE(desktop_) << problem;
    window_ = std::make_unique<TestWindow>(server_->Name(), kW, kH);
    ASSERT_TRUE(window_->Ok());
  }

  // A known picture: bands and boxes in colours every depth keeps.
  void DrawPicture() {
    window_->Fill(0, 0, kW, kH, 0xFFFFFF);
    window_->Fill(3, 2, 20, 9, 0xFF0000);
    window_->Fill(30, 5, 17, 30, 0x0000FF);
    window_->Fill(0, 33, kW, 7, 0x000000);
    window_->Fill(50, 10, 5, 5, 0x00FF00);
  }

  void ExpectPicture(const TRmtScreenDecoder& dec, const char* what) {
    ASSERT_EQ(dec.Width(), kW) << what;
    ASSERT_EQ(dec.Height(), kH) << what;
    // Boxes are tested from the last one drawn to the first, so that the topmost wins: (31, 34)
    // lies in blue and in black and must give black.
    auto expected = [](int x, int y) -> uint32_t {
      if (x >= 50 && x < 55 && y >= 10 && y < 15) return 0x00FF00;
      if (y >= 33) return 0x000000;
      if (x >= 30 && x < 47 && y >= 5 && y < 35) return 0x0000FF;
      if (x >= 3 && x < 23 && y >= 2 && y < 11) return 0xFF0000;
      return 0xFFFFFF;
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(dec.Pixel(x, y), expected(x, y)) << what << " at (" << x << ", " << y << ")";
  }

  static Xvfb* server_;
  std::unique_ptr<TRmtX11Desktop> desktop_;
  std::unique_ptr<TestWindow> window_;
};

Xvfb* X11Desktop::server_ = nullptr;

TEST_F(X11Desktop, ReportsTheImagesRealBitsPerPixel) {
  const auto info = desktop_->ScreenInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Bits, 32) << "a depth-24 screen stores 32 bits a pixel";
  EXPECT_EQ(info->Width, kW);
  EXPECT_EQ(info->Height, kH);
}

TEST_F(X11Desktop, CapturedPictureSurvivesEncodingWithAndWithoutSharedMemory) {
  DrawPicture();
  for (bool shm : {true, false}) {
    desktop_->SetUseSharedMemory(shm);
    // Checks that shared memory is really in use when asked for. Otherwise a fall-back would make
    // both rounds test the same path.
    EXPECT_EQ(desktop_->UsesSharedMemory(), shm);
    for (int limit : {1, 2, 4}) {
      // A new encoder for each limit makes its first grab a full frame, which an empty decoder can
      // read on its own.
      TRmtScreenEncoder enc(*desktop_);
      enc.Setup(limit, 10 * kW * 4, 0);
      enc.GrabScreen(0, false);
      ASSERT_FALSE(enc.LastFrame().IsNull());
      EXPECT_EQ(enc.LastFrame().AsRecord()->AsRecord("res")->AsInteger("Bits"), 32);
      TRmtScreenDecoder dec;
      dec.ApplyCode(enc.LastFrame().toCodeText());
      ExpectPicture(dec, shm ? "shared memory" : "XGetImage");
    }
  }
}

TEST_F(X11Desktop, ChangedRectangleSendsOnlyItsBlocks) {
  DrawPicture();
  TRmtScreenEncoder enc(*desktop_);
  enc.Setup(4, 8 * kW * 4, 0);  // blocks of 8 lines
  enc.GrabScreen(0, false);
  ASSERT_EQ(enc.BlockCount(), 5);
  TRmtScreenDecoder dec;
  dec.Apply(*enc.LastFrame().AsRecord());
  (void)desktop_->TakeChanges();  // damage tracking starts

  window_->Fill(10, 18, 6, 4, 0x123456);  // lines 18 to 21: block 2
  enc.GrabScreen(0, false);
  ASSERT_FALSE(enc.LastFrame().IsNull());
  const TRmtArray* scr = enc.LastFrame().AsRecord()->AsArray("scr");
  ASSERT_EQ(scr->Count(), 1);
  EXPECT_EQ(scr->AsRecord(0)->AsInteger("at"), enc.BlockOffset(2));
  dec.Apply(*enc.LastFrame().AsRecord());
  EXPECT_EQ(dec.Pixel(12, 19), 0x123456u);
  EXPECT_EQ(dec.Pixel(12, 17), 0xFFFFFFu);

  const auto changes = desktop_->TakeChanges();
  ASSERT_TRUE(changes);
  bool covered = false;
  for (const TRmtRect& r : *changes)
    covered = covered || (r.Left <= 10 && r.Top <= 18 && r.Right >= 16 && r.Bottom >= 22);
  EXPECT_TRUE(covered) << "damage reports the filled rectangle";
  enc.GrabScreen(0, false);
  EXPECT_TRUE(enc.LastFrame().IsNull()) << "no further change";
}

TEST_F(X11Desktop, MirrorModeSendsTheDamagedLines) {
  DrawPicture();
  TRmtScreenCapture capture(std::move(desktop_));
  capture.SetUseMirrorDriver(true);
  capture.GrabScreen();
  TRmtScreenDecoder dec;
  dec.ApplyCode(capture.GetScreenData());
  ExpectPicture(dec, "full mirror frame");

  window_->Fill(50, 10, 5, 5, 0xFFFFFF);
  window_->Fill(50, 12, 5, 1, 0x00FF00);  // lines 10 to 14 damaged, 4 of them now white
  capture.GrabScreen();
  const auto frame = TRmtRecord::CreateFromCode(capture.GetScreenData());
  ASSERT_FALSE(frame->IsNull("diff"));
  EXPECT_EQ(frame->AsArray("at")->Count(), 4) << "line 12 is as it was";
  dec.Apply(*frame);
  EXPECT_EQ(dec.Pixel(52, 11), 0xFFFFFFu);
  EXPECT_EQ(dec.Pixel(52, 12), 0x00FF00u);
}

TEST_F(X11Desktop, InjectedClicksAndKeysReachAWindow) {
  TRmtScreenCapture capture(std::move(desktop_));
  std::string typed;
  window_->Events(typed);

  // The capture object counts buttons from 0 and X from 1 with the middle button as 2, so button 1
  // here arrives as button 3. One wheel step of 120 becomes a click of button 4, at the place the
  // pointer was left.
  capture.MouseDown("ann", 50, 20, 0);
  capture.MouseUp("ann", 50, 20, 0);
  capture.MouseDown("ann", 7, 8, 1);
  capture.MouseUp("ann", 7, 8, 1);
  capture.MouseWheel(120);
  EXPECT_EQ(
      Join(window_->Events(typed)),
      "button 1 press at 50,20, button 1 release at 50,20, button 3 press at 7,8, button 3 release at 7,8, "
      "button 4 press at 7,8, button 4 release at 7,8");

  ASSERT_FALSE(capture.Desktop().CapsLockOn());
  capture.Desktop().Key(20, true);
  capture.Desktop().Key(20, false);
  ASSERT_TRUE(capture.Desktop().CapsLockOn());
  // Discards the Caps Lock events just made, so that the next list shows only what KeyPress itself
  // injects.
  window_->Events(typed);
  typed.clear();
  // With Caps Lock on, Shift and a would type a small letter. KeyPress therefore switches the lock
  // off, types, and switches it on again.
  capture.KeyPress("A", 65);
  EXPECT_EQ(Join(window_->Events(typed)),
            "press Caps_Lock, release Caps_Lock, press Shift_L, press a, release a, release Shift_L, "
            "press Caps_Lock, release Caps_Lock");
  EXPECT_EQ(typed, "A");
  EXPECT_TRUE(capture.Desktop().CapsLockOn()) << "Caps Lock is on again";
  // Switches Caps Lock off again, since the server and its keyboard state are shared with the
  // following tests.
  capture.Desktop().Key(20, true);
  capture.Desktop().Key(20, false);

  typed.clear();
  // Here the text alone says what to type, and both characters go out in one call. Key 13 then
  // arrives as a carriage return.
  capture.KeyPress("b2", 0);
  capture.KeyDown(13);
  capture.KeyUp(13);
  window_->Events(typed);
  EXPECT_EQ(typed, "b2\r");
}

TEST_F(X11Desktop, CursorPositionAndShape) {
  TRmtScreenCapture capture(std::move(desktop_));
  capture.MouseMove("ann", 30, 25);
  // The position is taken by GrabMouse, so it has to come before GetMouseDelta. The name in U is
  // the one passed to MouseMove.
  capture.GrabMouse();
  const auto rec = TRmtRecord::CreateFromCode(capture.GetMouseDelta());
  EXPECT_TRUE(rec->AsBoolean("v"));
  EXPECT_EQ(rec->AsInteger("X"), 30);
  EXPECT_EQ(rec->AsInteger("Y"), 25);
  EXPECT_EQ(rec->AsString("U"), "ann");
  // The server's own cursor has no name: it travels as bitmaps.
  EXPECT_TRUE(rec->IsNull("C"));
  EXPECT_FALSE(rec->IsNull("HX"));
  EXPECT_EQ(rec->IsType("I"), TRmtValueKind::ByteStream);
  EXPECT_EQ(rec->IsType("M"), TRmtValueKind::ByteStream);
}

TEST_F(X11Desktop, MonitorsAsTheServerReportsThem) {
  EXPECT_EQ(desktop_->Monitors(), (std::vector<TRmtRect>{{0, 0, kW, kH}}));
  Display* dpy = window_->Dpy();
  const Window root = DefaultRootWindow(dpy);
  XRRMonitorInfo* left = XRRAllocateMonitor(dpy, 0);
  left->name = XInternAtom(dpy, "LEFT", False);
  left->x = 0;
  left->y = 0;
  left->width = kW / 2;
  left->height = kH;
  // The copy shares the pointers inside the first structure, so only the allocated one is freed
  // later.
  XRRMonitorInfo right = *left;
  right.name = XInternAtom(dpy, "RIGHT", False);
  right.x = kW / 2;
  XRRSetMonitor(dpy, root, left);
  XRRSetMonitor(dpy, root, &right);
  XSync(dpy, False);
  const auto monitors = desktop_->Monitors();
  // The monitors are removed before the comparison, so that the shared server is restored whatever
  // the result.
  XRRDeleteMonitor(dpy, root, left->name);
  XRRDeleteMonitor(dpy, root, right.name);
  XFree(left);
  XSync(dpy, False);
  // The two set here, and the monitor of the server's one output.
  EXPECT_EQ(monitors, (std::vector<TRmtRect>{{0, 0, kW / 2, kH}, {kW / 2, 0, kW, kH}, {0, 0, kW, kH}}));
}

TEST_F(X11Desktop, ClipboardBetweenTwoConnections) {
  std::string problem;
  auto other = TRmtX11Desktop::Open(server_->Name(), problem);
  ASSERT_TRUE(other) << problem;
  // The length is explicit because the text contains zero bytes. In UTF-16 it takes 2 bytes for h,
  // 2 for the accented letter, 4 for the surrogate pair and 2 for the end, which makes 10.
  const std::string unicode("h\0\xE9\0\x3D\xD8\x00\xDE\0\0", 10);  // "hé" and U+1F600
  desktop_->SetClipboard(
      {{"", 13, unicode}, {"FileName", 0, std::string("/tmp/a b.txt\0", 13)}, {"", 2, "bitmap"}});
  const std::vector<TRmtClipFormat> read = other->ClipboardFormats();
  // The 8-bit text is derived from the Unicode one. The accented letter fits into a byte as E9,
  // while U+1F600 does not and becomes a question mark.
  EXPECT_EQ(read, (std::vector<TRmtClipFormat>{{"", 13, unicode},
                                               {"", 1, std::string("h\xE9?\0", 4)},
                                               {"FileName", 0, std::string("/tmp/a b.txt\0", 13)}}))
      << "text as both text formats, the file name as it was, the bitmap left out";
  EXPECT_EQ(GetClipboardFileNames(*other), std::vector<std::string>{"/tmp/a b.txt"});

  // The 8-bit text format alone, through the code text routines.
  other->SetClipboard({{"", 1, std::string("caf\xE9\0", 5)}});
  const auto again = desktop_->ClipboardFormats();
  ASSERT_EQ(again.size(), 2u);
  // Going the other way, each 8-bit character is widened to two bytes and the terminator as well:
  // 5 bytes become 10.
  EXPECT_EQ(again[0].Data, std::string("c\0a\0f\0\xE9\0\0\0", 10));
  const std::string text = ReadClipboard(*desktop_);
  // Writing makes desktop_ the source of the clipboard, so the other connection now reads what was
  // rebuilt from the text.
  WriteClipboard(*desktop_, text);
  EXPECT_EQ(ReadClipboard(*other), text) << "a round trip keeps every format";

  WriteClipboard(*other, "");
  EXPECT_TRUE(desktop_->ClipboardFormats().empty());
}

// Needs a server of another depth and so does not use the fixture. The suite has its own name
// because gtest does not allow TEST and TEST_F in one suite. The server is declared first and thus
// stops last, after both connections are closed.
TEST(X11Desktop16, SixteenBitScreen) {
  Xvfb server("32x8x16");
  ASSERT_FALSE(server.Name().empty());
  std::string problem;
  auto desktop = TRmtX11Desktop::Open(server.Name(), problem);
  ASSERT_TRUE(desktop) << problem;
  TestWindow window(server.Name(), 32, 8);
  window.Fill(0, 0, 32, 8, 0xFF0000);
  window.Fill(8, 2, 8, 4, 0x0000FF);
  TRmtScreenEncoder enc(*desktop);
  enc.Setup(4, 0, 0);
  enc.GrabScreen(0, false);
  const TRmtRecord* res = enc.LastFrame().AsRecord()->AsRecord("res");
  EXPECT_EQ(res->AsInteger("Bits"), 16);
  EXPECT_EQ(res->AsInteger("Bytes"), 2);
  TRmtScreenDecoder dec;
  dec.Apply(*enc.LastFrame().AsRecord());
  // Red fills its 5 bits completely, and the decoder must widen 31 to 255 and not merely shift it
  // to 248.
  EXPECT_EQ(dec.Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(dec.Pixel(9, 3), 0x0000FFu);
}

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // A null value removes the variable for the scope. The old value is copied, because the pointer
  // from getenv may become invalid once the variable is changed. The name is kept as a pointer and
  // must outlive the object, as the literals used here do.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    // The optional tells a variable that was not set from one that was set but empty, so each is
    // put back as it was.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LocalDesktop, SaysPlainlyThatSharingNeedsAnX11Session) {
  const struct {
    const char* name;
    const char* session;
    const char* wayland;
    const char* display;
    const char* problem;
  } cases[] = {
      {"Wayland session", "wayland", "wayland-0", ":0",
       "Desktop sharing needs an X11 session: this is a Wayland session."},
      {"Wayland display without a session type", nullptr, "wayland-0", ":0",
       "Desktop sharing needs an X11 session: this is a Wayland session."},
      {"no X display", "x11", nullptr, nullptr, "Desktop sharing needs an X11 session: no X display is set."},
      {"X display that cannot be opened", "x11", nullptr, ":4999",
       "Desktop sharing needs an X11 session: the X display \":4999\" cannot be opened."},
  };
  for (const auto& c : cases) {
    // All three variables are set or removed for each case, so the session in which the tests run
    // has no influence. The first two cases do have a display, which shows that the Wayland check
    // comes before the display is tried.
    EnvVar session("XDG_SESSION_TYPE", c.session), wayland("WAYLAND_DISPLAY", c.wayland),
        display("DISPLAY", c.display);
    std::string problem;
    EXPECT_EQ(RmtOpenLocalDesktop(problem), nullptr) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(LocalDesktop, TheProgramChecksForAnXDisplayBeforeItStarts) {
  {
    // Each block puts DISPLAY back at its end, so the next step does not depend on this one.
    EnvVar display("DISPLAY", nullptr);
    EXPECT_EQ(RmtX11DisplayProblem(), "Desktop sharing needs an X11 session: no X display is set.");
  }
  {
    EnvVar display("DISPLAY", ":4999");
    EXPECT_EQ(RmtX11DisplayProblem(),
              "Desktop sharing needs an X11 session: the X display \":4999\" cannot be opened.");
  }
  Xvfb server("16x16x24");
  ASSERT_FALSE(server.Name().empty());
  // Declared after the server, so DISPLAY is restored before the server it names is stopped.
  EnvVar display("DISPLAY", server.Name().c_str());
  EXPECT_EQ(RmtX11DisplayProblem(), "");
}

}  // namespace
