/*
 * Translates between numbered or named clipboard formats and the targets of the X11 CLIPBOARD
 * selection. Set turns the formats into bytes by target name and hands them to an Owner, whose
 * thread takes the selection and answers requests until another program takes it over. Formats
 * goes the other way on a short-lived connection of its own: it asks the current owner for its
 * target list, then fetches text and file names. Since the Owner answers on its own thread,
 * Formats can also read back what Set stored.
 */
#include "remote_support/screen/x11/TRmtX11Clipboard.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "platform/TextFile.h"
#include "remote_support/screen/RmtClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int CF_TEXT = 1;
constexpr int CF_UNICODETEXT = 13;
constexpr int kWaitMs = 1000;

// Reads little-endian units up to the first zero unit or the end; an odd last byte is ignored.
std::string Utf16ToUtf8(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t c = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t lo = uint8_t(bytes[i + 2]) | uint32_t(uint8_t(bytes[i + 3])) << 8;
      if (lo >= 0xDC00 && lo < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
        // its partner is passed on unpaired.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Takes the sequence length from the lead byte alone, so the input must be valid UTF-8; Formats
// sees to that with ValidUtf8 or a conversion from Windows-1252.
std::string Utf8ToUtf16(const std::string& utf8) {
  std::string out;
  auto put = [&out](uint32_t u) {
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + std::size_t(k) < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(n);
    if (cp >= 0x10000) {
      // Reverses the pairing: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
      // lower ten bits 0x200 give DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  put(0);
  return out;
}

// Bytes that are not valid UTF-8 are taken as Windows-1252 instead of being dropped.
std::string ValidUtf8(const std::string& s) { return IsValidUtf8(s) ? s : Windows1252ToUtf8(s); }

std::string WithoutTrailingZeros(std::string s) {
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

}  // namespace

// Holds the selection and answers requests for it on its own thread.
struct TRmtX11Clipboard::Owner {
  // One thread at a time uses this connection: the constructor, then Run's thread, then the
  // destructor after the join. Set therefore leaves it alone and only passes data over.
  Display* dpy = nullptr;
  Window win = 0;
  Atom clipboard = 0, targetsAtom = 0;
  // A byte written to this pipe ends the poll in Run, which otherwise sleeps without a timeout.
  int wake[2] = {-1, -1};
  std::thread thread;
  std::mutex m;
  std::condition_variable cv;
  std::map<std::string, std::string> pending;  // target name -> bytes
  bool havePending = false;
  bool stop = false;
  // Set calls made, and the count reached when the thread last took over new targets; both are
  // guarded by m.
  uint64_t served = 0, asked = 0;
  std::map<Atom, std::string> targets;  // thread only

  explicit Owner(const std::string& name) {
    dpy = XOpenDisplay(name.c_str());
    if (!dpy || pipe(wake) != 0) return;
    win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    targetsAtom = XInternAtom(dpy, "TARGETS", False);
    XFlush(dpy);
    thread = std::thread([this] { Run(); });
  }

  // The thread must have ended before the pipe and the connection it uses are closed. Closing the
  // connection also destroys the window and so gives up the selection.
  ~Owner() {
    if (thread.joinable()) {
      {
        std::lock_guard g(m);
        stop = true;
      }
      (void)!write(wake[1], "x", 1);
      thread.join();
    }
    if (wake[0] >= 0) {
      close(wake[0]);
      close(wake[1]);
    }
    if (dpy) XCloseDisplay(dpy);
  }

  // The thread starts only when both the connection and the pipe were made, so a joinable thread
  // stands for a complete set-up.
  bool Ok() const { return thread.joinable(); }

  // Returns once the thread holds the selection with the new targets.
  void Set(std::map<std::string, std::string> byName) {
    std::unique_lock g(m);
    pending = std::move(byName);
    havePending = true;
    const uint64_t ticket = ++asked;
    (void)!write(wake[1], "x", 1);
    // Waiting releases the mutex, which Run needs to take the targets. If two calls are pending,
    // one round sets served to 2 and releases both. After a second the call returns even without
    // confirmation.
    cv.wait_for(g, std::chrono::milliseconds(kWaitMs), [&] { return served >= ticket; });
  }

  void Run() {
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      {
        std::lock_guard g(m);
        if (stop) return;
        if (havePending) {
          targets.clear();
          for (const auto& [name, bytes] : pending) targets[XInternAtom(dpy, name.c_str(), False)] = bytes;
          XSetSelectionOwner(dpy, clipboard, win, CurrentTime);
          // The server has to know the new owner before Set's caller is released.
          XSync(dpy, False);
          havePending = false;
          served = asked;
          cv.notify_all();
        }
      }
      // XSync above may already have moved events from the socket into Xlib's queue, where poll
      // cannot see them, so the queue is emptied before sleeping.
      while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == SelectionClear)
          targets.clear();
        else if (ev.type == SelectionRequest)
          Answer(ev.xselectionrequest);
      }
      poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        // Wake bytes beyond 16 stay in the pipe and merely make the next poll return at once.
        char buf[16];
        (void)!read(wake[0], buf, sizeof buf);
      }
    }
  }

  void Answer(const XSelectionRequestEvent& req) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = req.display;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    // Old clients may send no property; the convention is then to use the target's name as the
    // property.
    reply.property = req.property != None ? req.property : req.target;
    // Request sizes count 4-byte units, and 1024 bytes are left for the request itself: 65535
    // units allow 261116 bytes. The extended size is 0 when the server lacks big requests.
    const long maxBytes = XExtendedMaxRequestSize(dpy) > 0 ? XExtendedMaxRequestSize(dpy) * 4 - 1024
                                                           : XMaxRequestSize(dpy) * 4 - 1024;
    if (req.target == targetsAtom) {
      // Xlib takes 32-bit property items as an array of long, which is the size of Atom, so the
      // list can be passed as it is.
      std::vector<Atom> list{targetsAtom};
      for (const auto& t : targets) list.push_back(t.first);
      XChangeProperty(dpy, req.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
    } else if (auto it = targets.find(req.target);
               it != targets.end() && long(it->second.size()) <= maxBytes) {
      XChangeProperty(dpy, req.requestor, reply.property, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(it->second.data()), int(it->second.size()));
    } else {
      reply.property = None;  // not held, or too large for one property
    }
    XSendEvent(dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
  }
};

TRmtX11Clipboard::TRmtX11Clipboard(std::string displayName) : displayName_(std::move(displayName)) {}
TRmtX11Clipboard::~TRmtX11Clipboard() = default;

// Unicode text wins over 8-bit text whichever comes first, and the 8-bit text is used only when no
// text has been found before it. Named formats are offered under their own names.
void TRmtX11Clipboard::Set(const std::vector<TRmtClipFormat>& formats) {
  std::map<std::string, std::string> byName;
  std::string text;
  bool haveText = false;
  for (const TRmtClipFormat& f : formats) {
    if (!f.Name.empty()) {
      byName[f.Name] = f.Data;
    } else if (f.Number == CF_UNICODETEXT) {
      text = Utf16ToUtf8(f.Data);
      haveText = true;
    } else if (f.Number == CF_TEXT && !haveText) {
      text = Windows1252ToUtf8(WithoutTrailingZeros(f.Data));
      haveText = true;
    }
  }
  if (haveText) {
    byName["UTF8_STRING"] = text;
    byName["text/plain;charset=utf-8"] = text;
    byName["STRING"] = Utf8ToWindows1252(text);
  }
  if (!owner_) {
    owner_ = std::make_unique<Owner>(displayName_);
    if (!owner_->Ok()) {
      // Dropping a failed owner lets the next Set try again.
      owner_.reset();
      return;
    }
  }
  owner_->Set(std::move(byName));
}

std::vector<TRmtClipFormat> TRmtX11Clipboard::Formats() {
  std::vector<TRmtClipFormat> out;
  Display* dpy = XOpenDisplay(displayName_.c_str());
  if (!dpy) return out;
  const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom prop = XInternAtom(dpy, "KESTRO_CLIPBOARD", False);
  const Atom incr = XInternAtom(dpy, "INCR", False);

  // The target's bytes, or nothing when the owner refuses or is too slow.
  auto convert = [&](Atom target, std::string& bytes, Atom* type = nullptr) {
    XConvertSelection(dpy, clipboard, target, prop, win, CurrentTime);
    XFlush(dpy);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    XEvent ev;
    for (;;) {
      // The queue is checked before each poll, because a reply Xlib has already read would not
      // wake it.
      if (XCheckTypedWindowEvent(dpy, win, SelectionNotify, &ev)) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, int(left.count()));
    }
    if (ev.xselection.property == None) return false;
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for the whole property in one read and deletes it, so the next conversion can use the
    // same property again.
    if (XGetWindowProperty(dpy, win, prop, 0, LONG_MAX / 4, True, AnyPropertyType, &actual, &format, &items,
                           &after, &data) != Success)
      return false;
    const bool ok = actual != incr && data;  // incremental transfers are not read
    // Xlib returns 32-bit items as longs, so with 8-byte longs three atoms make 24 bytes; the size
    // calculation follows that.
    if (ok)
      bytes.assign(reinterpret_cast<const char*>(data),
                   items * std::size_t(format == 32 ? sizeof(long) : format / 8));
    if (data) XFree(data);
    if (type) *type = actual;
    return ok;
  };

  std::string list;
  Atom listType = None;
  // The list is read as atoms only when its type says so; other data would be misread as atom
  // numbers.
  if (XGetSelectionOwner(dpy, clipboard) != None &&
      convert(XInternAtom(dpy, "TARGETS", False), list, &listType) && listType == XA_ATOM) {
    std::map<std::string, Atom> offered;
    const auto* atoms = reinterpret_cast<const Atom*>(list.data());
    for (std::size_t i = 0; i < list.size() / sizeof(Atom); ++i)
      if (char* name = XGetAtomName(dpy, atoms[i])) {
        offered[name] = atoms[i];
        XFree(name);
      }
    std::string bytes;
    // The first target that converts supplies both text formats, each with a closing zero:
    // Utf8ToUtf16 adds its own, the 8-bit one is added here.
    for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
      if (offered.count(t) && convert(offered[t], bytes)) {
        const std::string text = std::string(t) == "STRING" ? Windows1252ToUtf8(bytes) : ValidUtf8(bytes);
        out.push_back({"", CF_UNICODETEXT, Utf8ToUtf16(text)});
        out.push_back({"", CF_TEXT, Utf8ToWindows1252(text) + '\0'});
        break;
      }
    }
    // Each file of a URI list becomes a FileName format of its own. FileName data is the fallback,
    // also when the URI list is offered but cannot be fetched.
    if (offered.count("text/uri-list") && convert(offered["text/uri-list"], bytes))
      for (const std::string& name : RmtFileNamesFromUriList(bytes))
        out.push_back({"FileName", 0, name + '\0'});
    else if (offered.count("FileName") && convert(offered["FileName"], bytes))
      out.push_back({"FileName", 0, bytes});
  }
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
  return out;
}
