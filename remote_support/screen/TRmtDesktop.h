#pragma once
// The local desktop as the screen capture object sees it: pixels, the mouse
// cursor, changed areas and input injection. The X11 session provides one;
// tests provide their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote_support/screen/TRmtScreenSource.h"

// Key codes are Windows virtual-key codes; a code with RmtRawKey set is a
// key of the local keyboard as KeyScan found it.
constexpr uint32_t RmtRawKey = 0x10000;

struct TRmtKeyScan {
  uint32_t Key = 0;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

struct TRmtCursorInfo {
  bool Visible = false;
  int X = 0;
  int Y = 0;
  uint64_t Shape = 0;  // changes whenever the cursor's shape changes
};

struct TRmtCursorShape {
  int Standard = 1;  // the toolkit's cursor number (0 to -22), 1 for none of them
  int HotX = 0;
  int HotY = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Argb;  // top row first; alpha 0 is transparent
};

// One clipboard format holding data: a registered format by its name, or a
// predefined one by its number (Name empty).
struct TRmtClipFormat {
  std::string Name;
  int Number = 0;
  std::string Data;
  bool operator==(const TRmtClipFormat&) const = default;
};

class TRmtDesktop : public TRmtScreenSource {
 public:
  // Nothing when the pointer cannot be read.
  virtual std::optional<TRmtCursorInfo> Cursor() = 0;
  // The shape of the cursor Cursor() last reported.
  virtual TRmtCursorShape CursorPicture() = 0;

  // Screen coordinates; buttons 0 left, 1 right, 2 middle.
  virtual void MoveMouse(int x, int y) = 0;
  virtual void MouseButton(int button, bool down) = 0;
  virtual void MouseWheel(int delta) = 0;
  virtual void Key(uint32_t key, bool down) = 0;
  // The key and shift state that type the character; nothing when no key does.
  virtual std::optional<TRmtKeyScan> KeyScan(char32_t ch) = 0;
  virtual bool CapsLockOn() = 0;
  virtual bool NumLockOn() = 0;

  // Changed areas are tracked (X11: the damage extension is present).
  virtual bool TracksChanges() = 0;
  // Areas changed since the last call, or nothing when changes are not tracked.
  virtual std::optional<std::vector<TRmtRect>> TakeChanges() = 0;
  // The clipboard's formats; setting an empty list empties it.
  virtual std::vector<TRmtClipFormat> ClipboardFormats() = 0;
  virtual void SetClipboard(const std::vector<TRmtClipFormat>& formats) = 0;

  // The monitors of the screen, as the display server reports them.
  virtual std::vector<TRmtRect> Monitors() = 0;
};
