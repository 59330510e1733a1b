/*
 * Stands in for a real desktop by passing screen queries to a FakeScreen and writing mouse and key
 * input as short text lines into a State owned by the test. Cursor, clipboard, lock keys and
 * changed rectangles come from that same State, so a test sets them beforehand and reads the
 * effects afterwards. The desktop object itself keeps nothing but references to the two.
 */
#pragma once
// A desktop that records the input it is given, for the capture object's tests.

#include <string>
#include <vector>

#include "remote_support/screen/TRmtDesktop.h"
#include "tests/remote_support/screen/FakeScreen.h"

class FakeDesktop : public TRmtDesktop {
 public:
  // The log and state stay readable after the capture object freed the desktop.
  struct State {
    std::vector<std::string> events;
    bool caps = false;
    bool numLock = false;
    TRmtCursorInfo cursor{true, 10, 20, 1};
    TRmtCursorShape shape{-4, 0, 0, 0, 0, {}};
    // When false, TakeChanges returns nullopt, which differs from the empty list that means
    // nothing has changed.
    bool tracks = true;
    std::vector<TRmtRect> changes;
    std::vector<TRmtClipFormat> clipboard;
  };

  FakeDesktop(FakeScreen& screen, State& state) : screen_(screen), s_(state) {}

  std::optional<TRmtScreenInfo> ScreenInfo() override { return screen_.ScreenInfo(); }
  bool Capture(int left, int top, int width, int height, uint32_t* pixels, int stride) override {
    return screen_.Capture(left, top, width, height, pixels, stride);
  }
  std::optional<TRmtCursorInfo> Cursor() override { return s_.cursor; }
  TRmtCursorShape CursorPicture() override { return s_.shape; }
  void MoveMouse(int x, int y) override { Log("move " + std::to_string(x) + "," + std::to_string(y)); }
  void MouseButton(int button, bool down) override {
    Log("button " + std::to_string(button) + (down ? " down" : " up"));
  }
  void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
  void Key(uint32_t key, bool down) override {
    // The lock flips on the press alone, as on a keyboard. If the release flipped it too, a full
    // keystroke would leave it where it was.
    if (key == 20 && down) s_.caps = !s_.caps;
    if (key == 144 && down) s_.numLock = !s_.numLock;
    Log(KeyName(key) + (down ? " down" : " up"));
  }
  // Letters and digits; capitals with Shift.
  std::optional<TRmtKeyScan> KeyScan(char32_t ch) override {
    // A lower-case letter maps to the key code of its capital without Shift: 'a' gives 65. 'A'
    // gives 65 with the first flag set, and digits stay below 'A' and so need no Shift. Other
    // characters have no key here.
    if (ch >= 'a' && ch <= 'z') return TRmtKeyScan{uint32_t(ch - 'a' + 'A'), false, false, false};
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
      return TRmtKeyScan{uint32_t(ch), ch >= 'A', false, false};
    return std::nullopt;
  }
  bool CapsLockOn() override { return s_.caps; }
  bool NumLockOn() override { return s_.numLock; }
  bool TracksChanges() override { return s_.tracks; }
  std::optional<std::vector<TRmtRect>> TakeChanges() override {
    if (!s_.tracks) return std::nullopt;
    auto out = std::move(s_.changes);
    // A moved-from vector has no guaranteed content, so clearing it makes sure the next call does
    // not report the same rectangles again.
    s_.changes.clear();
    return out;
  }
  std::vector<TRmtClipFormat> ClipboardFormats() override { return s_.clipboard; }
  void SetClipboard(const std::vector<TRmtClipFormat>& formats) override { s_.clipboard = formats; }
  std::vector<TRmtRect> Monitors() override { return {{0, 0, screen_.Width(), screen_.Height()}}; }

  static std::string KeyName(uint32_t key) {
    switch (key) {
      case 9:
        return "Tab";
      case 16:
        return "Shift";
      case 17:
        return "Ctrl";
      case 18:
        return "Alt";
      case 20:
        return "Caps";
      case 27:
        return "Esc";
      case 91:
        return "LWin";
      case 92:
        return "RWin";
      case 144:
        return "NumLock";
      default:
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
        // Keys without a name are logged by number, so that they still show up in a test's
        // comparison: 13 gives "key13".
        return "key" + std::to_string(key);
    }
  }

 private:
  void Log(const std::string& e) { s_.events.push_back(e); }
  // Both references are borrowed, so the screen and the state must outlive the desktop.
  FakeScreen& screen_;
  State& s_;
};
