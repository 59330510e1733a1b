#pragma once
// The desktop host's window onto the local machine: grabs the screen through
// the block encoder (or, in mirror mode, line by line from the changed areas
// the desktop reports), tracks the mouse cursor and replays the mouse and
// keyboard input of remote users. Not thread-safe: the desktop host calls it
// under its capture lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remote_support/screen/TRmtDesktop.h"
#include "remote_support/screen/TRmtScreenEncoder.h"

class TRmtRecord;
class TVideoDriver;
struct TRmtMirrorImage;

class TRmtScreenCapture {
 public:
  explicit TRmtScreenCapture(std::unique_ptr<TRmtDesktop> desktop);
  TRmtScreenCapture(const TRmtScreenCapture&) = delete;
  TRmtScreenCapture& operator=(const TRmtScreenCapture&) = delete;
  // Releases held modifier keys.
  ~TRmtScreenCapture();

  // Settings; a change frees the encoder (and the driver) so that the next
  // grab starts afresh with a full frame.
  int BPPLimit() const { return bppLimit_; }
  void SetBPPLimit(int v);
  int MaxBlockSize() const { return maxBlockSize_; }
  void SetMaxBlockSize(int v);
  int MaxFrameSize() const { return maxFrameSize_; }
  void SetMaxFrameSize(int v);
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool v);
  uint32_t Mask16() const { return mask16_; }
  void SetMask16(uint32_t v);
  uint32_t Mask32() const { return mask32_; }
  void SetMask32(uint32_t v);
  // Also clears FullScreen; the width grows to whole groups of 4 pixels,
  // to the left where there is room, else to the right.
  const TRmtRect& ScreenRect() const { return screenRect_; }
  void SetScreenRect(const TRmtRect& r);
  uint32_t RasterOp() const { return rasterOp_; }
  void SetCaptureLayeredWindows(bool v);
  // Mirror mode: lines read from the areas the desktop reports as changed.
  bool UseMirrorDriver() const { return useMirror_; }
  void SetUseMirrorDriver(bool v);

  void GrabScreen();
  // The last frame as code text; empty when nothing changed.
  std::string GetScreenData();
  std::string GetInitialScreenData();

  void GrabMouse();
  // The cursor record as code text; empty before the cursor was first seen.
  std::string GetMouseDelta();
  std::string GetMouseFull();

  // The next grab sends everything; held modifier keys are released.
  void Clear();

  void MouseDown(const std::string& user, int x, int y, int button);
  void MouseUp(const std::string& user, int x, int y, int button);
  void MouseMove(const std::string& user, int x, int y);
  void MouseWheel(int delta);
  void KeyDown(int key);
  void KeyUp(int key);
  // Text in UTF-8 (else Windows-1252); key is typed when no key types a character.
  void KeyPress(const std::string& text, int key);
  void LWinKey(int key);
  void RWinKey(int key);
  void SpecialKey(const std::string& name);
  void ReleaseAllKeys();

  TRmtDesktop& Desktop() { return *desktop_; }

 private:
  void FreeEncoder();
  void FreeDriver();
  void Changed(bool changed);
  template <class T>
  void Setting(T& field, T v);
  void MouseAt(const std::string& user, int x, int y);
  void Tap(uint32_t key);
  void NumLockTap(bool downFirst);
  void BringModifiers(bool shift, bool ctrl, bool alt);
  void RestoreModifiers(bool shift, bool ctrl, bool alt);
  void Chord(uint32_t key, bool shift, bool ctrl, bool alt);
  void WinKey(uint32_t winKey, int key);
  void GrabMirror();
  void MirrorOn();
  void MirrorOff();

  std::unique_ptr<TRmtDesktop> desktop_;
  std::unique_ptr<TRmtScreenEncoder> encoder_;

  int bppLimit_ = 4;
  int maxBlockSize_ = 0;
  int maxFrameSize_ = 0;
  bool fullScreen_ = true;
  TRmtRect screenRect_;
  uint32_t rasterOp_ = RmtSRCCOPY;
  uint32_t mask16_ = 0;
  uint32_t mask32_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;

  bool shiftDown_ = false, ctrlDown_ = false, altDown_ = false;

  bool cursorVisible_ = false;
  int cursorX_ = -1, cursorY_ = -1;
  uint64_t cursorHandle_ = 0;
  int standardCursor_ = 1;
  int hotX_ = 0, hotY_ = 0;
  std::string cursorImage_, cursorMask_;  // BMP file images
  bool positionChanged_ = false, shapeChanged_ = false;
  bool firstCursor_ = true;
  std::string cursorUser_;
  std::string lastRemoteUser_;
  int lastRemoteX_ = -1, lastRemoteY_ = -1;

  bool useMirror_ = false;
  std::unique_ptr<TVideoDriver> driver_;
  std::unique_ptr<TRmtMirrorImage> mirror_;
  bool sendFull_ = false;
  std::unique_ptr<TRmtRecord> lastMirrorFrame_;
};

// The whole screen as 0x00RRGGBB pixels, top row first, for the region
// picker. Raises "Can not lock on to Desktop Canvas" without a screen and
// "Error capturing screen contents" when the grab fails.
struct TRmtScreenImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};
TRmtScreenImage CaptureFullScreen(TRmtDesktop& desktop);
