/*
 * Turns the local screen and mouse cursor into records given out as code text, and replays remote
 * mouse and keyboard input on the same desktop object. GrabScreen picks the path: with a mirror
 * image it takes changed areas through the driver, otherwise it uses an encoder built on demand
 * from the stored settings. A changed size, depth or mask drops encoder and driver, so the next
 * grab builds them afresh. A grab has to come first; the Get methods then turn the state it left
 * into text. The input methods share three flags for the modifiers held down, so a chord can
 * change those keys and put them back.
 */
#include "remote_support/screen/TRmtScreenCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/RmtMemoryStream.h"
#include "remote_support/screen/RmtScreenPixels.h"
#include "remote_support/screen/TGridUpdRegion.h"
#include "remote_support/screen/TVideoDriver.h"

namespace {

// Windows virtual-key codes; KeyDown and KeyUp treat VK_PRIOR to VK_DELETE, 33 to 46, as one
// range.
enum : uint32_t {
  VK_TAB = 9,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,
  VK_CAPITAL = 20,
  VK_ESCAPE = 27,
  VK_PRIOR = 33,
  VK_DELETE = 46,
  VK_C = 67,
  VK_LWIN = 91,
  VK_RWIN = 92,
  VK_NUMLOCK = 144,
};

// Text that is not valid UTF-8 is converted from Windows-1252 first, so the loop can take the
// sequence length from the lead byte alone. The bytes E2 82 AC give n = 3 and start as 0x02;
// shifting in 0x02 and 0x2C yields U+20AC.
std::u32string CodePoints(const std::string& text) {
  const std::string utf8 = IsValidUtf8(text) ? text : Windows1252ToUtf8(text);
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += std::size_t(n);
  }
  return out;
}

// Writes the low byte first whatever the host's byte order, as BMP headers require.
void PutU16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8 & 0xFF));
}

void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// A BMP file image of w x h pixels at 4, 8, 16 (5-5-5) or 32 bits; 4 and 8
// bits take the nearest entries of the standard palettes.
std::string BmpFile(int w, int h, int bits, const std::vector<uint32_t>& rgb) {
  const int colours = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // BMP rows fill whole 32-bit words: 5 pixels at 16 bits are 80 bits, (80 + 31) / 32 gives 3
  // words, so 12 bytes.
  const int rowBytes = ((w * bits + 31) / 32) * 4;
  // Pixels follow the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry: offset 118 for 16 colours, 1078 for 256 and 54 without a palette.
  const uint32_t offset = 14 + 40 + 4 * uint32_t(colours);
  const uint32_t imageSize = uint32_t(rowBytes) * uint32_t(h);
  std::string s = "BM";
  PutU32(s, offset + imageSize);
  PutU32(s, 0);
  PutU32(s, offset);
  PutU32(s, 40);
  PutU32(s, uint32_t(w));
  // A positive height declares the rows bottom-up, which is why the pixel loop runs from h - 1
  // down to 0.
  PutU32(s, uint32_t(h));
  PutU16(s, 1);
  PutU16(s, uint32_t(bits));
  PutU32(s, 0);
  PutU32(s, imageSize);
  PutU32(s, 0);
  PutU32(s, 0);
  PutU32(s, uint32_t(colours));
  PutU32(s, 0);
  for (int i = 0; i < colours; ++i) {
    const uint32_t c = colours == 16 ? RmtPalette16()[std::size_t(i)] : RmtPalette256()[std::size_t(i)];
    PutU32(s, c & 0x00FFFFFF);  // blue, green, red, 0
  }
  // The extra element stays 0 and serves the 4-bit case, where an odd width is rounded up because
  // two pixels share a byte.
  std::vector<uint32_t> row(std::size_t(w) + 1, 0);
  std::string line(std::size_t(rowBytes), '\0');
  for (int y = h - 1; y >= 0; --y) {
    std::copy_n(rgb.begin() + std::ptrdiff_t(y) * w, w, row.begin());
    std::fill(line.begin(), line.end(), '\0');
    auto* out = reinterpret_cast<uint8_t*>(line.data());
    if (bits == 4)
      RmtPackRow(row.data(), w + (w % 2), 0, out);
    else if (bits == 8)
      RmtPackRow(row.data(), w, 1, out);
    else if (bits == 32)
      RmtPackRow(row.data(), w, 4, out);
    else
      for (int x = 0; x < w; ++x) {
        const uint16_t v = RmtRgb555(row[std::size_t(x)]);
        std::memcpy(out + 2 * x, &v, 2);
      }
    s += line;
  }
  return s;
}

void SetByteStream(TRmtRecord& rec, const std::string& name, const std::string& bytes) {
  rec.NewByteStream(name)->Write(bytes.data(), int64_t(bytes.size()));
}

}  // namespace

TRmtScreenCapture::TRmtScreenCapture(std::unique_ptr<TRmtDesktop> desktop) : desktop_(std::move(desktop)) {}

// Held modifiers go up while desktop_ still exists; a key left down would stay pressed on the
// local machine. The destructor is defined here because the header merely forward-declares the
// types that driver_, mirror_ and lastMirrorFrame_ own.
TRmtScreenCapture::~TRmtScreenCapture() {
  ReleaseAllKeys();
  MirrorOff();
}

void TRmtScreenCapture::FreeEncoder() { encoder_.reset(); }

// Leaves mirror_ in place: GrabScreen takes a mirror image without a driver as the sign to make
// the driver again.
void TRmtScreenCapture::FreeDriver() {
  driver_.reset();
  lastMirrorFrame_.reset();
}

// An encoder gets its settings when GrabScreen creates it, so one that was kept would go on
// working with the old values.
void TRmtScreenCapture::Changed(bool changed) {
  if (!changed) return;
  FreeEncoder();
  FreeDriver();
}

// The comparison has to come before the assignment. Setting the same value again keeps the encoder
// with its stored blocks, so no full frame is forced.
template <class T>
void TRmtScreenCapture::Setting(T& field, T v) {
  Changed(v != field);
  field = v;
}

void TRmtScreenCapture::SetBPPLimit(int v) { Setting(bppLimit_, v); }
void TRmtScreenCapture::SetMaxBlockSize(int v) { Setting(maxBlockSize_, v); }
void TRmtScreenCapture::SetMaxFrameSize(int v) { Setting(maxFrameSize_, v); }
void TRmtScreenCapture::SetFullScreen(bool v) { Setting(fullScreen_, v); }
void TRmtScreenCapture::SetMask16(uint32_t v) { Setting(mask16_, v); }
void TRmtScreenCapture::SetMask32(uint32_t v) { Setting(mask32_, v); }
void TRmtScreenCapture::SetScreenRect(const TRmtRect& r) {
  // Counts as a change even when the rectangle is the same.
  Changed(true);
  fullScreen_ = false;
  screenRect_ = r;
  // The result lies between 0 and 3. A width of 10 lacks 2 columns: with Left at 5 the rectangle
  // starts at 3 instead, with Left at 1 there is no room and Right grows by 2.
  if (const int missing = ((4 - r.Width() % 4) % 4 + 4) % 4; missing > 0) {
    if (r.Left - missing >= 0)
      screenRect_.Left -= missing;
    else
      screenRect_.Right += missing;
  }
}

// Touches the RmtCAPTUREBLT bit alone. Nothing is freed here, so the value reaches the encoder
// when GrabScreen next creates one.
void TRmtScreenCapture::SetCaptureLayeredWindows(bool v) {
  rasterOp_ = v ? (rasterOp_ | RmtCAPTUREBLT) : (rasterOp_ & ~RmtCAPTUREBLT);
}

void TRmtScreenCapture::GrabScreen() {
  if (mirror_ && driver_) {
    GrabMirror();
    return;
  }
  if (mirror_) {  // a setting freed the driver: make it again
    MirrorOn();
    if (driver_) {
      GrabMirror();
      return;
    }
  }
  if (!encoder_) {
    encoder_ = std::make_unique<TRmtScreenEncoder>(*desktop_);
    // All of this must be set before the first encoder_->GrabScreen, which lays out its blocks
    // from the rectangle and the limits.
    encoder_->Mask16 = mask16_;
    encoder_->Mask32 = mask32_;
    encoder_->FullScreen = fullScreen_;
    encoder_->ScreenRect = screenRect_;
    encoder_->RasterOp = rasterOp_;
    encoder_->Setup(bppLimit_, maxBlockSize_, maxFrameSize_);
    // Kept so that MouseAt can clamp positions without asking the desktop each time.
    if (const auto info = desktop_->ScreenInfo()) {
      screenWidth_ = info->Width;
      screenHeight_ = info->Height;
    }
  }
  encoder_->GrabScreen(0, false);
}

std::string TRmtScreenCapture::GetScreenData() {
  if (mirror_) return lastMirrorFrame_ ? lastMirrorFrame_->toCodeText() : std::string();
  if (!encoder_ || encoder_->LastFrame().GetKind() != TRmtValueKind::Record) return {};
  return encoder_->LastFrame().toCodeText();
}

// In encoder mode the picture is rebuilt from the blocks already stored, not captured, so
// GrabScreen has to run first; until then the result is empty.
std::string TRmtScreenCapture::GetInitialScreenData() {
  if (mirror_) {
    if (!driver_) return {};
    TGridUpdRegion region;
    region.SetBounds(screenRect_);
    region.MarkAll();
    auto frame = region.InitialFrame(*driver_, *mirror_);
    if (!frame) return {};
    // The decoder refuses lines until it knows the picture size, so a frame for a new viewer has
    // to carry it.
    TRmtRecord* res = frame->NewRecord("res");
    res->SetAsInteger("Width", mirror_->Width);
    res->SetAsInteger("Height", mirror_->Height);
    res->SetAsInteger("Bits", driver_->BitsPerPixel());
    res->SetAsInteger("Bytes", driver_->BytesPerPixel());
    return frame->toCodeText();
  }
  if (!encoder_) return {};
  const TRmtValue& initial = encoder_->InitialFrame();
  return initial.GetKind() == TRmtValueKind::Record ? initial.toCodeText() : std::string();
}

// ---- mirror mode

void TRmtScreenCapture::SetUseMirrorDriver(bool v) {
  // Acts when the wish and the presence of mirror_ disagree, so a repeated call does not detach
  // twice. useMirror_ keeps the wish even when MirrorOn fails and leaves no image.
  useMirror_ = v;
  if (v && !mirror_)
    MirrorOn();
  else if (!v && mirror_)
    MirrorOff();
}

// Runs for the first switch to mirror mode and again from GrabScreen after a setting freed the
// driver. Failure shows as an empty driver_, which GrabScreen tests afterwards.
void TRmtScreenCapture::MirrorOn() {
  if (!driver_) driver_ = std::make_unique<TVideoDriver>(*desktop_);
  if (!driver_->Exists() || !driver_->Attach()) {
    driver_.reset();
    return;
  }
  driver_->Map();
  // A new driver starts over: the next GrabMirror sends the whole rectangle, and GrabMouse treats
  // the cursor as not yet seen.
  sendFull_ = true;
  firstCursor_ = true;
  const auto info = desktop_->ScreenInfo();
  if (!info) {
    driver_.reset();
    return;
  }
  screenWidth_ = info->Width;
  screenHeight_ = info->Height;
  if (fullScreen_) screenRect_ = {0, 0, info->Width, info->Height};
  driver_->Mask16 = mask16_;
  driver_->Mask32 = mask32_;
  // Made after the driver and the screen size are known, because the presence of mirror_ is what
  // switches GrabScreen and the screen getters to mirror mode.
  if (!mirror_) mirror_ = std::make_unique<TRmtMirrorImage>();
  mirror_->Make(screenRect_.Width(), screenRect_.Height(), driver_->BitsPerPixel());
  driver_->SetRegion(screenRect_);
}

// Unmaps and detaches before the driver is destroyed; dropping mirror_ then puts GrabScreen back
// on the encoder path.
void TRmtScreenCapture::MirrorOff() {
  if (driver_) {
    driver_->Unmap();
    driver_->Detach();
  }
  FreeDriver();
  mirror_.reset();
}

// Needs both driver_ and mirror_. A normal grab frames the areas reported as changed; after
// MirrorOn or Clear, sendFull_ makes one grab cover the whole rectangle and add the picture size,
// which starts a new image in the decoder.
void TRmtScreenCapture::GrabMirror() {
  lastMirrorFrame_.reset();
  TGridUpdRegion region;
  region.SetBounds(screenRect_);
  if (!sendFull_) {
    driver_->ReadChanges(region);
    lastMirrorFrame_ = region.ChangedFrame(*driver_, *mirror_);
    return;
  }
  sendFull_ = false;
  driver_->ReadChanges(region);
  region.MarkAll();
  lastMirrorFrame_ = region.FullFrame(*driver_, *mirror_);
  if (lastMirrorFrame_) {
    TRmtRecord* res = lastMirrorFrame_->NewRecord("res");
    res->SetAsInteger("Width", mirror_->Width);
    res->SetAsInteger("Height", mirror_->Height);
    res->SetAsInteger("Bits", driver_->BitsPerPixel());
    res->SetAsInteger("Bytes", driver_->BytesPerPixel());
  }
}

// ---- cursor

void TRmtScreenCapture::GrabMouse() {
  const auto c = desktop_->Cursor();
  if (!c || !c->Visible) {
    cursorVisible_ = false;
    return;
  }
  cursorVisible_ = true;
  if (firstCursor_ || c->X != cursorX_ || c->Y != cursorY_) {
    positionChanged_ = true;
    cursorX_ = c->X;
    cursorY_ = c->Y;
    // The move is credited to a remote user when the cursor stands exactly where MouseAt last
    // noted that user's pointer. At any other place the name is cleared.
    const bool remote = !lastRemoteUser_.empty() && c->X == lastRemoteX_ && c->Y == lastRemoteY_;
    cursorUser_ = remote ? lastRemoteUser_ : std::string();
  }
  // Comparing the handle avoids fetching and converting the picture on each grab.
  if (firstCursor_ || c->Shape != cursorHandle_) {
    shapeChanged_ = true;
    cursorHandle_ = c->Shape;
    cursorImage_.clear();
    cursorMask_.clear();
    const TRmtCursorShape shape = desktop_->CursorPicture();
    standardCursor_ = shape.Standard;
    // 1 marks a cursor whose picture must be sent; GetMouseDelta sends other values as a number
    // without a picture.
    if (standardCursor_ == 1) {
      hotX_ = shape.HotX;
      hotY_ = shape.HotY;
      // Negative sizes count as 0. With no pixels, or fewer than width times height, both images
      // stay empty and GetMouseDelta leaves them out.
      const std::size_t n = std::size_t(std::max(shape.Width, 0)) * std::size_t(std::max(shape.Height, 0));
      if (n > 0 && shape.Argb.size() >= n) {
        // Mask white where the screen shows through, colour black there.
        std::vector<uint32_t> colour(n), mask(n);
        for (std::size_t i = 0; i < n; ++i) {
          // The mask knows no half transparency, so alpha is cut at 0x80: 0xFFFF0000 gives colour
          // 0x00FF0000 and mask 0, while 0x7FFF0000 gives colour 0 and a white mask.
          const bool opaque = (shape.Argb[i] >> 24) >= 0x80;
          colour[i] = opaque ? shape.Argb[i] & 0x00FFFFFF : 0;
          mask[i] = opaque ? 0 : 0x00FFFFFF;
        }
        // The picture follows the depth limit: 0, 1 and 2 give 4, 8 and 16 bits and other values
        // 32, so the default of 4 gives 32. The mask needs just black and white and stays at 4
        // bits.
        const int bits = bppLimit_ == 0 ? 4 : bppLimit_ == 1 ? 8 : bppLimit_ == 2 ? 16 : 32;
        cursorImage_ = BmpFile(shape.Width, shape.Height, bits, colour);
        cursorMask_ = BmpFile(shape.Width, shape.Height, 4, mask);
      }
    }
  }
  firstCursor_ = false;
}

std::string TRmtScreenCapture::GetMouseDelta() {
  if (!positionChanged_ && !shapeChanged_) return {};
  TRmtRecord rec;
  rec.SetAsBoolean("v", cursorVisible_);
  if (cursorVisible_ && positionChanged_) {
    // Sent relative to the shared rectangle: a cursor at 500 with Left at 200 goes out as 300.
    rec.SetAsInteger("X", cursorX_ - screenRect_.Left);
    rec.SetAsInteger("Y", cursorY_ - screenRect_.Top);
    if (!cursorUser_.empty()) rec.SetAsString("U", cursorUser_);
  }
  if (cursorVisible_ && shapeChanged_) {
    if (standardCursor_ != 1) {
      rec.SetAsInteger("C", -standardCursor_);
    } else {
      rec.SetAsInteger("HX", hotX_);
      rec.SetAsInteger("HY", hotY_);
      if (!cursorImage_.empty()) SetByteStream(rec, "I", cursorImage_);
      if (!cursorMask_.empty()) SetByteStream(rec, "M", cursorMask_);
    }
  }
  return rec.toCodeText();
}

// Repeats what GrabMouse last recorded by raising both flags; the desktop is not asked again.
std::string TRmtScreenCapture::GetMouseFull() {
  positionChanged_ = true;
  shapeChanged_ = true;
  return GetMouseDelta();
}

void TRmtScreenCapture::Clear() {
  // Mirror mode keeps its driver and image and just requests a full send. Otherwise the encoder
  // goes together with its stored blocks, so the next one has to begin with a full frame.
  if (mirror_)
    sendFull_ = true;
  else
    FreeEncoder();
  firstCursor_ = true;
  ReleaseAllKeys();
}

// ---- mouse

void TRmtScreenCapture::MouseAt(const std::string& user, int x, int y) {
  // Turns positions within the shared rectangle into screen positions: with Left at 100, x = 20
  // becomes 120.
  if (!fullScreen_) {
    x += screenRect_.Left;
    y += screenRect_.Top;
  }
  lastRemoteUser_ = user;
  lastRemoteX_ = x;
  lastRemoteY_ = y;
  int w = screenWidth_, h = screenHeight_;
  // No grab may have stored the size yet, so it is asked for here and used for this call alone.
  if (w <= 0 || h <= 0)
    if (const auto info = desktop_->ScreenInfo()) {
      w = info->Width;
      h = info->Height;
    }
  // The last column is w - 1, so on a screen 1920 wide x = 2000 becomes 1919. The test also keeps
  // the upper bound of std::clamp from falling below 0; without a known size the position passes
  // unchanged.
  if (w > 0 && h > 0) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  }
  desktop_->MoveMouse(x, y);
}

void TRmtScreenCapture::MouseDown(const std::string& user, int x, int y, int button) {
  // The pointer moves first so that the button acts at the given place.
  MouseAt(user, x, y);
  desktop_->MouseButton(button, true);
}

void TRmtScreenCapture::MouseUp(const std::string& user, int x, int y, int button) {
  MouseAt(user, x, y);
  desktop_->MouseButton(button, false);
}

void TRmtScreenCapture::MouseMove(const std::string& user, int x, int y) { MouseAt(user, x, y); }

void TRmtScreenCapture::MouseWheel(int delta) { desktop_->MouseWheel(delta); }

// ---- keyboard

void TRmtScreenCapture::Tap(uint32_t key) {
  desktop_->Key(key, true);
  desktop_->Key(key, false);
}

void TRmtScreenCapture::KeyDown(int key) {
  const auto k = static_cast<uint32_t>(key);
  bool* mark = k == VK_SHIFT     ? &shiftDown_
               : k == VK_CONTROL ? &ctrlDown_
               : k == VK_MENU    ? &altDown_
                                 : nullptr;
  // A modifier already held is not pressed again, so key repeat from the viewer ends here and a
  // single KeyUp releases it.
  if (mark) {
    if (*mark) return;
    *mark = true;
  }
  if (k >= VK_PRIOR && k <= VK_DELETE && desktop_->NumLockOn()) {
    desktop_->Key(VK_NUMLOCK, false);
    desktop_->Key(VK_NUMLOCK, true);
    desktop_->Key(k, true);
    desktop_->Key(VK_NUMLOCK, false);
    desktop_->Key(VK_NUMLOCK, true);
    return;
  }
  desktop_->Key(k, true);
}

void TRmtScreenCapture::KeyUp(int key) {
  const auto k = static_cast<uint32_t>(key);
  bool* mark = k == VK_SHIFT     ? &shiftDown_
               : k == VK_CONTROL ? &ctrlDown_
               : k == VK_MENU    ? &altDown_
                                 : nullptr;
  // A release without a recorded press is dropped, for instance when ReleaseAllKeys has already
  // let the key go.
  if (mark) {
    if (!*mark) return;
    *mark = false;
  }
  if (k >= VK_PRIOR && k <= VK_DELETE && desktop_->NumLockOn()) {
    Tap(VK_NUMLOCK);
    desktop_->Key(k, false);
    Tap(VK_NUMLOCK);
    return;
  }
  desktop_->Key(k, false);
}

// Sends just the modifiers that differ from the held ones and leaves the flags alone, since
// RestoreModifiers needs them to undo this. With Shift held and Ctrl+C wanted, Shift goes up and
// Ctrl goes down.
void TRmtScreenCapture::BringModifiers(bool shift, bool ctrl, bool alt) {
  if (shift != shiftDown_) desktop_->Key(VK_SHIFT, shift);
  if (ctrl != ctrlDown_) desktop_->Key(VK_CONTROL, ctrl);
  if (alt != altDown_) desktop_->Key(VK_MENU, alt);
}

// Has to get the same arguments as BringModifiers, so that it finds the same differences; it
// undoes them in reverse order, Alt first.
void TRmtScreenCapture::RestoreModifiers(bool shift, bool ctrl, bool alt) {
  if (alt != altDown_) desktop_->Key(VK_MENU, altDown_);
  if (ctrl != ctrlDown_) desktop_->Key(VK_CONTROL, ctrlDown_);
  if (shift != shiftDown_) desktop_->Key(VK_SHIFT, shiftDown_);
}

void TRmtScreenCapture::Chord(uint32_t key, bool shift, bool ctrl, bool alt) {
  // Read once, because the tap below changes the state it reports. Caps Lock is off during the
  // chord, as it would turn the case of letters around, and comes back last.
  const bool caps = desktop_->CapsLockOn();
  if (caps) Tap(VK_CAPITAL);
  BringModifiers(shift, ctrl, alt);
  Tap(key);
  RestoreModifiers(shift, ctrl, alt);
  if (caps) Tap(VK_CAPITAL);
}

// Types by character: KeyScan names the key and modifiers for each one, and Chord sets them
// whatever is held. Empty text types nothing, even with a key given.
void TRmtScreenCapture::KeyPress(const std::string& text, int key) {
  const auto k = static_cast<uint32_t>(key);
  for (char32_t ch : CodePoints(text)) {
    const auto scan = desktop_->KeyScan(ch);
    if (!scan) {
      // Modifier and lock keys are left out here, because tapping them would change the keyboard
      // state instead of typing something.
      if (k != VK_SHIFT && k != VK_CONTROL && k != VK_MENU && k != VK_CAPITAL && k != VK_NUMLOCK) Tap(k);
      continue;
    }
    Chord(scan->Key, scan->Shift, scan->Ctrl, scan->Alt);
  }
}

// Held modifiers are lifted first, so that Windows+E does not become Windows+Shift+E, and are
// pressed again afterwards. The flags stay unchanged throughout and tell which keys to bring back.
void TRmtScreenCapture::WinKey(uint32_t winKey, int key) {
  if (shiftDown_) desktop_->Key(VK_SHIFT, false);
  if (ctrlDown_) desktop_->Key(VK_CONTROL, false);
  if (altDown_) desktop_->Key(VK_MENU, false);
  desktop_->Key(winKey, true);
  Tap(static_cast<uint32_t>(key));
  desktop_->Key(winKey, false);
  if (altDown_) desktop_->Key(VK_MENU, true);
  if (ctrlDown_) desktop_->Key(VK_CONTROL, true);
  if (shiftDown_) desktop_->Key(VK_SHIFT, true);
}

void TRmtScreenCapture::LWinKey(int key) { WinKey(VK_LWIN, key); }

void TRmtScreenCapture::RWinKey(int key) { WinKey(VK_RWIN, key); }

// The flags passed to Chord stand for Shift, Ctrl and Alt in that order, so "CAT" is Ctrl+Alt+Tab.
// A name not listed does nothing.
void TRmtScreenCapture::SpecialKey(const std::string& name) {
  // There is no secure attention sequence to send on X11: "CAD" always
  // asks for the task manager with Ctrl+Shift+Esc. Wallpaper hiding
  // ("HDESK", "SDESK") has no counterpart either.
  if (name == "CAD")
    Chord(VK_ESCAPE, true, true, false);
  else if (name == "COPY")
    Chord(VK_C, false, true, false);
  else if (name == "AT")
    Chord(VK_TAB, false, false, true);
  else if (name == "SAT")
    Chord(VK_TAB, true, false, true);
  else if (name == "CAT")
    Chord(VK_TAB, false, true, true);
  else if (name == "SCAT")
    Chord(VK_TAB, true, true, true);
  else if (name == "WIN")
    Tap(VK_LWIN);
  else if (name == "RWIN")
    Tap(VK_RWIN);
}

// Goes through KeyUp so that each flag is cleared along with its key. Other keys are not tracked
// and stay as they are.
void TRmtScreenCapture::ReleaseAllKeys() {
  if (shiftDown_) KeyUp(VK_SHIFT);
  if (altDown_) KeyUp(VK_MENU);
  if (ctrlDown_) KeyUp(VK_CONTROL);
}

TRmtScreenImage CaptureFullScreen(TRmtDesktop& desktop) {
  const auto info = desktop.ScreenInfo();
  // The size is tested before the resize, where a negative value would turn into a huge unsigned
  // count.
  if (!info || info->Width <= 0 || info->Height <= 0) throw Exception("Can not lock on to Desktop Canvas");
  TRmtScreenImage img;
  img.Width = info->Width;
  img.Height = info->Height;
  img.Pixels.resize(std::size_t(img.Width) * std::size_t(img.Height));
  if (!desktop.Capture(0, 0, img.Width, img.Height, img.Pixels.data(), img.Width))
    throw Exception("Error capturing screen contents");
  // Reduced to the 256 colours of an 8-bit bitmap.
  std::vector<uint8_t> row(std::size_t(img.Width));
  const auto& pal = RmtPalette256();
  // Each row is packed to palette indexes and looked up again in place, so the pixels stay 32 bits
  // wide but hold palette colours alone.
  for (int y = 0; y < img.Height; ++y) {
    uint32_t* px = img.Pixels.data() + std::size_t(y) * std::size_t(img.Width);
    RmtPackRow(px, img.Width, 1, row.data());
    for (int x = 0; x < img.Width; ++x) px[x] = pal[row[std::size_t(x)]];
  }
  return img;
}
