/*
 * Gives the remote support code its view of an X11 desktop: pixels, cursor, changed areas,
 * monitors, clipboard, and injected mouse and key input. Open connects and records which
 * extensions the server has, and the other methods choose their path by those flags or do nothing
 * without them. Captures go through shared memory images cached by size, with plain XGetImage as
 * the fallback, and Convert brings both to 0x00RRGGBB. X errors arrive asynchronously and are only
 * counted, so code that must know whether a request worked wraps it in an ErrorTrap. Cursor and
 * TakeChanges keep state between calls.
 */
#include "remote_support/screen/x11/TRmtX11Desktop.h"

#include "remote_support/screen/x11/TRmtX11Clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace {

// X errors of our requests (a grab outside the screen, a lost segment, a
// clipboard requestor that went away) are counted, never fatal. Only our
// connections use Xlib, so the handler is installed once for the process.
std::atomic<int> gXErrors{0};
int NoteXError(Display*, XErrorEvent*) {
  ++gXErrors;
  return 0;
}

// Tells whether an X error came in since its construction. The counter is shared by the whole
// process, so an error on another connection in that time also counts as a failure here.
struct ErrorTrap {
  Display* dpy;
  int before;
  explicit ErrorTrap(Display* d) : dpy(d), before(gXErrors.load()) {}
  bool Failed() {
    // Errors arrive later than the requests that caused them; the round trip brings them in before
    // the counts are compared.
    XSync(dpy, False);
    return gXErrors.load() != before;
  }
};

struct CursorName {
  const char* name;
  int number;
};

// X cursor names and the toolkit's cursor numbers; where two numbers share a
// shape, the search from -22 upward finds the lower one (arrow -2, size-all -22).
const CursorName kCursorNames[] = {
    {"left_ptr", -2},
    {"default", -2},
    {"arrow", -2},
    {"top_left_arrow", -2},
    {"crosshair", -3},
    {"cross", -3},
    {"tcross", -3},
    {"xterm", -4},
    {"text", -4},
    {"ibeam", -4},
    {"fleur", -22},
    {"move", -22},
    {"all-scroll", -22},
    {"size_all", -22},
    {"size_bdiag", -6},
    {"nesw-resize", -6},
    {"bottom_left_corner", -6},
    {"top_right_corner", -6},
    {"sb_v_double_arrow", -7},
    {"ns-resize", -7},
    {"size_ver", -7},
    {"v_double_arrow", -7},
    {"size_fdiag", -8},
    {"nwse-resize", -8},
    {"top_left_corner", -8},
    {"bottom_right_corner", -8},
    {"sb_h_double_arrow", -9},
    {"ew-resize", -9},
    {"size_hor", -9},
    {"h_double_arrow", -9},
    {"sb_up_arrow", -10},
    {"up-arrow", -10},
    {"up_arrow", -10},
    {"watch", -11},
    {"wait", -11},
    {"dnd-move", -12},
    {"dnd-none", -13},
    {"no-drop", -13},
    {"split_h", -14},
    {"col-resize", -14},
    {"split_v", -15},
    {"row-resize", -15},
    {"crossed_circle", -18},
    {"not-allowed", -18},
    {"forbidden", -18},
    {"left_ptr_watch", -19},
    {"progress", -19},
    {"half-busy", -19},
    {"question_arrow", -20},
    {"help", -20},
    {"whats_this", -20},
    {"hand2", -21},
    {"hand1", -21},
    {"pointer", -21},
    {"pointing_hand", -21},
};

// Returns 1 for a cursor without a name or with an unlisted one; the numbers in the table are
// negative, so the two cannot be confused.
int StandardCursor(const char* name) {
  if (!name) return 1;
  for (const CursorName& c : kCursorNames)
    if (std::strcmp(c.name, name) == 0) return c.number;
  return 1;
}

// Maps Windows virtual-key codes to keysyms. The ranges work because digits, letters, keypad
// digits and function keys each have consecutive keysyms: 113 gives XK_F1 + 1, which is F2.
KeySym VirtualKeySym(uint32_t vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  // Letters map to the lower-case keysym, as the code names a key and not a character; a capital
  // comes from Shift being pressed as a key of its own.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= 96 && vk <= 105) return XK_KP_0 + (vk - 96);
  if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);
  switch (vk) {
    case 8:
      return XK_BackSpace;
    case 9:
      return XK_Tab;
    case 12:
      return XK_Clear;
    case 13:
      return XK_Return;
    // The codes that do not tell left from right are sent as the left key.
    case 16:
    case 160:
      return XK_Shift_L;
    case 161:
      return XK_Shift_R;
    case 17:
    case 162:
      return XK_Control_L;
    case 163:
      return XK_Control_R;
    case 18:
    case 164:
      return XK_Alt_L;
    case 165:
      return XK_Alt_R;
    case 19:
      return XK_Pause;
    case 20:
      return XK_Caps_Lock;
    case 27:
      return XK_Escape;
    case 32:
      return XK_space;
    case 33:
      return XK_Prior;
    case 34:
      return XK_Next;
    case 35:
      return XK_End;
    case 36:
      return XK_Home;
    case 37:
      return XK_Left;
    case 38:
      return XK_Up;
    case 39:
      return XK_Right;
    case 40:
      return XK_Down;
    case 41:
      return XK_Select;
    case 42:
    case 44:
      return XK_Print;
    case 43:
      return XK_Execute;
    case 45:
      return XK_Insert;
    case 46:
      return XK_Delete;
    case 47:
      return XK_Help;
    case 91:
      return XK_Super_L;
    case 92:
      return XK_Super_R;
    case 93:
      return XK_Menu;
    case 106:
      return XK_KP_Multiply;
    case 107:
      return XK_KP_Add;
    case 108:
      return XK_KP_Separator;
    case 109:
      return XK_KP_Subtract;
    case 110:
      return XK_KP_Decimal;
    case 111:
      return XK_KP_Divide;
    case 144:
      return XK_Num_Lock;
    case 145:
      return XK_Scroll_Lock;
    // The punctuation codes follow the US layout; Key then looks for whichever key carries that
    // symbol in the current one.
    case 186:
      return XK_semicolon;
    case 187:
      return XK_equal;
    case 188:
      return XK_comma;
    case 189:
      return XK_minus;
    case 190:
      return XK_period;
    case 191:
      return XK_slash;
    case 192:
      return XK_grave;
    case 219:
      return XK_bracketleft;
    case 220:
      return XK_backslash;
    case 221:
      return XK_bracketright;
    case 222:
      return XK_apostrophe;
    case 226:
      return XK_less;
    // Key sends nothing for a code without a keysym.
    default:
      return NoSymbol;
  }
}

// Scales a colour channel under `mask` to 8 bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  // Mask 0xF800 gives shift 11 and 5 bits. A zero mask has to leave early, since the first loop
  // would never find a set bit; Get then returns 0.
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  uint32_t Get(unsigned long pixel) const {
    if (bits == 0) return 0;
    uint32_t v = uint32_t(pixel >> shift) & ((1u << bits) - 1);
    // Repeats the top bits in the gap below so that full intensity stays full: 5-bit 0x1F becomes
    // 0xF8 | 0x07 = 0xFF. A channel of 10 bits loses its lowest two.
    return bits >= 8 ? v >> (bits - 8) : (v << (8 - bits)) | (v >> (2 * bits > 8 ? 2 * bits - 8 : 0));
  }
};

}  // namespace

struct TRmtX11Desktop::Impl {
  Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  // Storage size of a pixel, which can exceed the depth: a depth-24 screen commonly uses 32.
  int bitsPerPixel = 0;
  bool shm = false;
  bool xtest = false;
  bool fixes = false;
  int fixesMajor = 0;
  bool damageExt = false;
  int damageEvent = 0;
  Damage damage = 0;
  bool randr = false;
  unsigned numLockMask = 0;
  // Filled by Cursor and handed out by CursorPicture.
  TRmtCursorShape shape;
  std::string displayName;
  std::unique_ptr<TRmtX11Clipboard> clipboard;  // made on first use

  struct ShmImage {
    XImage* image = nullptr;
    XShmSegmentInfo info{};
  };
  // Keyed by width and height. Map entries do not move when others are added, so the pointers to
  // their segment info stay valid.
  std::map<std::pair<int, int>, ShmImage> shmImages;

  // Detaching segments and destroying the damage object need the connection, so it is closed last.
  ~Impl() {
    if (!dpy) return;
    DropShmImages();
    if (damage) XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
  }

  void DropShmImages() {
    for (auto& [size, s] : shmImages) {
      XShmDetach(dpy, &s.info);
      // Lets the server finish its detach before our own side of the segment goes.
      XSync(dpy, False);
      s.image->data = nullptr;  // the segment is not the image's to free
      XDestroyImage(s.image);
      shmdt(s.info.shmaddr);
    }
    shmImages.clear();
  }

  // Returns the cached image of this size or makes one; null sends Capture to XGetImage. A
  // returned image may be gone after the next call, because a new size that finds four cached
  // drops them all.
  XImage* ShmImageOf(int w, int h) {
    auto it = shmImages.find({w, h});
    if (it != shmImages.end()) return it->second.image;
    if (shmImages.size() >= 4)  // blocks, the last block and a few line bands
      DropShmImages();
    // The image keeps a pointer to its segment info: it lives in the map.
    ShmImage s;
    s.image =
        XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &s.info, unsigned(w), unsigned(h));
    if (!s.image) return nullptr;
    s.info.shmid =
        shmget(IPC_PRIVATE, std::size_t(s.image->bytes_per_line) * std::size_t(h), IPC_CREAT | 0600);
    void* addr = s.info.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(s.info.shmid, nullptr, 0);
    // The mark comes before the server attaches, which Linux permits while our own attachment
    // keeps the segment alive. It also means a crash leaves no segment behind.
    if (s.info.shmid >= 0) shmctl(s.info.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (addr == reinterpret_cast<void*>(-1)) {
      XDestroyImage(s.image);
      return nullptr;
    }
    ShmImage& kept = shmImages[{w, h}];
    kept = s;
    kept.info.shmaddr = kept.image->data = static_cast<char*>(addr);
    kept.info.readOnly = False;
    // XShmCreateImage was given the address of the local copy's info. XShmGetImage reads the
    // segment through this pointer, so it must point to the entry that stays in the map.
    kept.image->obdata = reinterpret_cast<char*>(&kept.info);
    ErrorTrap trap(dpy);
    XShmAttach(dpy, &kept.info);
    if (trap.Failed()) {
      // Cleared so that XDestroyImage does not try to free shared memory; shmdt releases it.
      kept.image->data = nullptr;
      XDestroyImage(kept.image);
      shmdt(addr);
      shmImages.erase({w, h});
      shm = false;  // the server cannot reach our memory (another host)
      return nullptr;
    }
    return kept.image;
  }

  void Convert(XImage* img, int width, int height, uint32_t* pixels, int stride) const {
    // Pixels that already lie as 0x00RRGGBB are copied by row; other layouts take the slower path
    // pixel by pixel.
    const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
                        img->red_mask == 0xFF0000 && img->green_mask == 0x00FF00 &&
                        img->blue_mask == 0x0000FF;
    if (direct) {
      for (int y = 0; y < height; ++y) {
        const auto* src =
            reinterpret_cast<const uint8_t*>(img->data) + std::ptrdiff_t(y) * img->bytes_per_line;
        // The stride counts pixels while bytes_per_line counts bytes, so the two pointers advance
        // differently.
        uint32_t* dst = pixels + std::ptrdiff_t(y) * stride;
        std::memcpy(dst, src, std::size_t(width) * 4);
        // The top byte is padding on a depth-24 screen and its content is not defined, but callers
        // expect 0.
        for (int x = 0; x < width; ++x) dst[x] &= 0x00FFFFFF;
      }
      return;
    }
    const Channel r(img->red_mask), g(img->green_mask), b(img->blue_mask);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        pixels[std::ptrdiff_t(y) * stride + x] = r.Get(p) << 16 | g.Get(p) << 8 | b.Get(p);
      }
  }

  // Input reaches the server before the call returns.
  void Flush() { XSync(dpy, False); }
};

TRmtX11Desktop::TRmtX11Desktop(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
TRmtX11Desktop::~TRmtX11Desktop() = default;

// Returns null and fills in the problem when the display cannot be opened. Missing extensions do
// not fail the call; they only switch off what depends on them.
std::unique_ptr<TRmtX11Desktop> TRmtX11Desktop::Open(const std::string& displayName, std::string& problem) {
  static std::once_flag handlerSet;
  // Has to precede the first request, because Xlib's default handler ends the process on an error.
  std::call_once(handlerSet, [] { XSetErrorHandler(NoteXError); });
  auto d = std::make_unique<Impl>();
  d->dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!d->dpy) {
    const char* env = std::getenv("DISPLAY");
    const std::string name = !displayName.empty() ? displayName : env ? env : "";
    problem = "Desktop sharing needs an X11 session: the X display \"" + name + "\" cannot be opened.";
    return nullptr;
  }
  // The resolved name, so that the clipboard's own connections reach the same display even when
  // the caller passed an empty name.
  d->displayName = DisplayString(d->dpy);
  d->screen = DefaultScreen(d->dpy);
  d->root = RootWindow(d->dpy, d->screen);
  d->visual = DefaultVisual(d->dpy, d->screen);
  d->depth = DefaultDepth(d->dpy, d->screen);
  int n = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d->dpy, &n)) {
    for (int i = 0; i < n; ++i)
      if (formats[i].depth == d->depth) d->bitsPerPixel = formats[i].bits_per_pixel;
    XFree(formats);
  }
  if (d->bitsPerPixel == 0) d->bitsPerPixel = d->depth;
  int a = 0, b = 0, c = 0, e = 0;
  d->shm = XShmQueryExtension(d->dpy);
  d->xtest = XTestQueryExtension(d->dpy, &a, &b, &c, &e);
  d->fixes = XFixesQueryExtension(d->dpy, &a, &b);
  if (d->fixes) {
    int minor = 0;
    // The XFixes protocol wants the version settled before its other requests; Cursor also needs
    // it to know whether cursor names are available.
    XFixesQueryVersion(d->dpy, &d->fixesMajor, &minor);
  }
  // Damage counts only together with XFixes, because TakeChanges fetches the changed region
  // through it.
  d->damageExt = d->fixes && XDamageQueryExtension(d->dpy, &d->damageEvent, &a);
  d->randr = XRRQueryExtension(d->dpy, &a, &b);
  // Num Lock has no fixed modifier bit, so it is looked up; 0 means no modifier carries it.
  d->numLockMask = XkbKeysymToModifiers(d->dpy, XK_Num_Lock);
  return std::unique_ptr<TRmtX11Desktop>(new TRmtX11Desktop(std::move(d)));
}

bool TRmtX11Desktop::UsesSharedMemory() const { return d_->shm; }

// Switching off also frees the cached segments. Switching on asks the server again, and ShmImageOf
// may still clear the flag if attaching fails.
void TRmtX11Desktop::SetUseSharedMemory(bool v) {
  if (!v) d_->DropShmImages();
  d_->shm = v && XShmQueryExtension(d_->dpy);
}
bool TRmtX11Desktop::CanInject() const { return d_->xtest; }

// Asks the server on each call, so a changed screen size is noticed.
std::optional<TRmtScreenInfo> TRmtX11Desktop::ScreenInfo() {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(d_->dpy, d_->root, &attr)) return std::nullopt;
  return TRmtScreenInfo{d_->bitsPerPixel, attr.width, attr.height};
}

bool TRmtX11Desktop::Capture(int left, int top, int width, int height, uint32_t* pixels, int stride) {
  // An empty area counts as grabbed and leaves the pixels untouched.
  if (width <= 0 || height <= 0) return true;
  if (d_->shm) {
    if (XImage* img = d_->ShmImageOf(width, height)) {
      ErrorTrap trap(d_->dpy);
      const bool ok = XShmGetImage(d_->dpy, d_->root, img, left, top, AllPlanes);
      if (ok && !trap.Failed()) {
        d_->Convert(img, width, height, pixels, stride);
        return true;
      }
      // XGetImage below is for the case that no shared image could be made. A grab that fails with
      // one, such as an area outside the screen, is reported at once.
      return false;
    }
  }
  ErrorTrap trap(d_->dpy);
  XImage* img =
      XGetImage(d_->dpy, d_->root, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img || trap.Failed()) {
    if (img) XDestroyImage(img);
    return false;
  }
  d_->Convert(img, width, height, pixels, stride);
  XDestroyImage(img);
  return true;
}

// With XFixes this also renews the stored shape, and the serial tells callers when the picture has
// changed. Without it only the position is known, and the shape is given as the standard arrow
// with no picture.
std::optional<TRmtCursorInfo> TRmtX11Desktop::Cursor() {
  TRmtCursorInfo info;
  if (d_->fixes) {
    if (XFixesCursorImage* img = XFixesGetCursorImage(d_->dpy)) {
      info.Visible = true;
      info.X = img->x;
      info.Y = img->y;
      info.Shape = img->cursor_serial;
      TRmtCursorShape& s = d_->shape;
      // XFixes supplies cursor names from version 2 on; before that the shape counts as not
      // standard.
      s.Standard = d_->fixesMajor >= 2 ? StandardCursor(img->name) : 1;
      s.HotX = img->xhot;
      s.HotY = img->yhot;
      s.Width = img->width;
      s.Height = img->height;
      s.Argb.resize(std::size_t(img->width) * std::size_t(img->height));
      // XFixes hands out each pixel in an unsigned long, which may be 8 bytes, so the values are
      // narrowed one by one.
      for (std::size_t i = 0; i < s.Argb.size(); ++i) s.Argb[i] = static_cast<uint32_t>(img->pixels[i]);
      XFree(img);
      return info;
    }
  }
  Window rootReturn, child;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d_->dpy, d_->root, &rootReturn, &child, &x, &y, &wx, &wy, &mask))
    return TRmtCursorInfo{};  // on another screen: not visible here
  info.Visible = true;
  info.X = x;
  info.Y = y;
  d_->shape = TRmtCursorShape{};
  d_->shape.Standard = -2;
  return info;
}

// Goes with the latest Cursor call, so that one has to come first.
TRmtCursorShape TRmtX11Desktop::CursorPicture() { return d_->shape; }

void TRmtX11Desktop::MoveMouse(int x, int y) {
  if (!d_->xtest) return;
  XTestFakeMotionEvent(d_->dpy, d_->screen, x, y, CurrentTime);
  d_->Flush();
}

void TRmtX11Desktop::MouseButton(int button, bool down) {
  // Indexed by left, right, middle, whereas X numbers the middle button 2 and the right one 3.
  static const unsigned kButtons[] = {Button1, Button3, Button2};
  if (!d_->xtest || button < 0 || button > 2) return;
  XTestFakeButtonEvent(d_->dpy, kButtons[button], down, CurrentTime);
  d_->Flush();
}

void TRmtX11Desktop::MouseWheel(int delta) {
  if (!d_->xtest || delta == 0) return;
  // One notch is 120; buttons 4 and 5 turn the wheel away and towards the user.
  const unsigned button = delta > 0 ? Button4 : Button5;
  // A delta of 240 gives two clicks and -300 also two, on button 5; anything smaller than 120
  // still gives one, so that fine scrolling is not lost.
  const int notches = std::max(1, std::abs(delta) / 120);
  for (int i = 0; i < notches; ++i) {
    XTestFakeButtonEvent(d_->dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(d_->dpy, button, False, CurrentTime);
  }
  d_->Flush();
}

// Takes either a virtual-key code or, with RmtRawKey set, an X keycode in the low byte, which is
// the form KeyScan returns.
void TRmtX11Desktop::Key(uint32_t key, bool down) {
  if (!d_->xtest) return;
  KeyCode code = 0;
  if (key & RmtRawKey)
    code = static_cast<KeyCode>(key & 0xFF);
  else if (const KeySym sym = VirtualKeySym(key); sym != NoSymbol)
    code = XKeysymToKeycode(d_->dpy, sym);
  // X keycodes start at 8, so 0 stands for a key the layout lacks.
  if (code == 0) return;
  XTestFakeKeyEvent(d_->dpy, code, down, CurrentTime);
  d_->Flush();
}

// Finds the key that types a character and whether Shift is needed. The result depends on the
// keyboard's first layout group, the one looked up below.
std::optional<TRmtKeyScan> TRmtX11Desktop::KeyScan(char32_t ch) {
  KeySym sym;
  switch (ch) {
    case 8:
      sym = XK_BackSpace;
      break;
    case 9:
      sym = XK_Tab;
      break;
    case 10:
    case 13:
      sym = XK_Return;
      break;
    case 27:
      sym = XK_Escape;
      break;
    default:
      // Control characters other than those above have no key to stand for them.
      if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return std::nullopt;
      // Latin-1 characters are their own keysyms, so 0xE9 stays 0xE9; others have 0x01000000
      // added, so U+1E9E becomes 0x01001E9E.
      sym = ch < 0x100 ? KeySym(ch) : KeySym(0x01000000 | ch);
  }
  const KeyCode code = XKeysymToKeycode(d_->dpy, sym);
  if (code == 0) return std::nullopt;
  TRmtKeyScan scan;
  scan.Key = RmtRawKey | code;
  // The keycode alone does not say which level holds the symbol. For "a" it is level 0, for "A"
  // level 1, which needs Shift.
  if (XkbKeycodeToKeysym(d_->dpy, code, 0, 0) == sym) return scan;
  if (XkbKeycodeToKeysym(d_->dpy, code, 0, 1) == sym) {
    scan.Shift = true;
    return scan;
  }
  return std::nullopt;  // a third level (AltGr) has no Windows shift state
}

// Looks at the locked modifiers, so what counts is the lock and not whether the key is held down.
bool TRmtX11Desktop::CapsLockOn() {
  XkbStateRec state;
  return XkbGetState(d_->dpy, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
}

bool TRmtX11Desktop::NumLockOn() {
  XkbStateRec state;
  return d_->numLockMask != 0 && XkbGetState(d_->dpy, XkbUseCoreKbd, &state) == Success &&
         (state.locked_mods & d_->numLockMask);
}

bool TRmtX11Desktop::TracksChanges() { return d_->damageExt; }

// Returns the areas changed since the previous call, or nothing when the server cannot track them.
// The first call only starts the tracking and gives an empty list, so a caller makes one call in
// advance, as TVideoDriver::Map does.
std::optional<std::vector<TRmtRect>> TRmtX11Desktop::TakeChanges() {
  if (!d_->damageExt) return std::nullopt;
  std::vector<TRmtRect> rects;
  if (!d_->damage) {
    d_->damage = XDamageCreate(d_->dpy, d_->root, XDamageReportNonEmpty);
    XSync(d_->dpy, False);
    return rects;  // tracking starts now
  }
  XSync(d_->dpy, False);
  // The notices are thrown away, since the region fetched below holds the changes; reading them
  // keeps Xlib's queue from growing.
  while (XPending(d_->dpy) > 0) {  // only damage notices arrive on this connection
    XEvent ev;
    XNextEvent(d_->dpy, &ev);
  }
  XserverRegion region = XFixesCreateRegion(d_->dpy, nullptr, 0);
  // Moves the whole damage into the region and clears it in one request, so a change made after
  // this is kept for the next call.
  XDamageSubtract(d_->dpy, d_->damage, None, region);
  int n = 0;
  if (XRectangle* r = XFixesFetchRegion(d_->dpy, region, &n)) {
    // Right and bottom lie just past the area: x 10 with width 5 gives right 15.
    for (int i = 0; i < n; ++i) rects.push_back({r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
    XFree(r);
  }
  XFixesDestroyRegion(d_->dpy, region);
  return rects;
}

std::vector<TRmtClipFormat> TRmtX11Desktop::ClipboardFormats() {
  // Kept once made, because its owner thread has to go on serving the selection after SetClipboard
  // returns.
  if (!d_->clipboard) d_->clipboard = std::make_unique<TRmtX11Clipboard>(d_->displayName);
  return d_->clipboard->Formats();
}

void TRmtX11Desktop::SetClipboard(const std::vector<TRmtClipFormat>& formats) {
  if (!d_->clipboard) d_->clipboard = std::make_unique<TRmtX11Clipboard>(d_->displayName);
  d_->clipboard->Set(formats);
}

std::vector<TRmtRect> TRmtX11Desktop::Monitors() {
  std::vector<TRmtRect> out;
  if (d_->randr) {
    int n = 0;
    // True asks for active monitors only. If none are reported, or RandR is missing, the whole
    // screen stands in as a single monitor.
    if (XRRMonitorInfo* m = XRRGetMonitors(d_->dpy, d_->root, True, &n)) {
      for (int i = 0; i < n; ++i) out.push_back({m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height});
      XRRFreeMonitors(m);
    }
  }
  if (out.empty())
    if (const auto info = ScreenInfo()) out.push_back({0, 0, info->Width, info->Height});
  return out;
}

// Tries out the display named by DISPLAY and closes it again; an empty result means it can be
// opened. The session type is not looked at here.
std::string RmtX11DisplayProblem() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "Desktop sharing needs an X11 session: no X display is set.";
  Display* dpy = XOpenDisplay(display);
  if (!dpy)
    return "Desktop sharing needs an X11 session: the X display \"" + std::string(display) +
           "\" cannot be opened.";
  XCloseDisplay(dpy);
  return {};
}

std::unique_ptr<TRmtDesktop> RmtOpenLocalDesktop(std::string& problem) {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An explicit session type of x11 outweighs a set WAYLAND_DISPLAY, while with no session type
  // that variable alone decides for Wayland. DISPLAY does not settle it, as a Wayland session
  // usually offers an X display too, one that shows only X programs.
  const bool isWayland = (session && std::strcmp(session, "wayland") == 0) ||
                         (wayland && *wayland && !(session && std::strcmp(session, "x11") == 0));
  if (isWayland) {
    problem = "Desktop sharing needs an X11 session: this is a Wayland session.";
    return nullptr;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    problem = "Desktop sharing needs an X11 session: no X display is set.";
    return nullptr;
  }
  return TRmtX11Desktop::Open(display, problem);
}
