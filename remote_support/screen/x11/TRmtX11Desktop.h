#pragma once
// The desktop of an X11 session: pixels with XShm (XGetImage where shared
// memory is missing), the cursor with XFixes, changed areas with XDamage,
// input with XTest and monitors with RandR. Calls must not overlap: the
// capture object's owner serialises them.

#include <memory>
#include <string>

#include "remote_support/screen/TRmtDesktop.h"

class TRmtX11Desktop : public TRmtDesktop {
 public:
  // Nothing, with the reason in `problem`, when the display cannot be
  // opened. displayName empty: $DISPLAY.
  static std::unique_ptr<TRmtX11Desktop> Open(const std::string& displayName, std::string& problem);
  ~TRmtX11Desktop() override;

  std::optional<TRmtScreenInfo> ScreenInfo() override;
  bool Capture(int left, int top, int width, int height, uint32_t* pixels, int stride) override;
  std::optional<TRmtCursorInfo> Cursor() override;
  TRmtCursorShape CursorPicture() override;
  void MoveMouse(int x, int y) override;
  void MouseButton(int button, bool down) override;
  void MouseWheel(int delta) override;
  void Key(uint32_t key, bool down) override;
  std::optional<TRmtKeyScan> KeyScan(char32_t ch) override;
  bool CapsLockOn() override;
  bool NumLockOn() override;
  bool TracksChanges() override;
  std::optional<std::vector<TRmtRect>> TakeChanges() override;
  std::vector<TRmtClipFormat> ClipboardFormats() override;
  void SetClipboard(const std::vector<TRmtClipFormat>& formats) override;
  std::vector<TRmtRect> Monitors() override;

  // Shared memory is used for grabs (false: XGetImage).
  bool UsesSharedMemory() const;
  void SetUseSharedMemory(bool v);
  // Input can be injected (the XTest extension is present).
  bool CanInject() const;

 private:
  struct Impl;
  explicit TRmtX11Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

// Why no X display can be opened where DISPLAY points; empty when one can.
std::string RmtX11DisplayProblem();
// The local desktop, or nothing with a plain reason (Wayland, no X display)
// in `problem`: desktop sharing needs an X11 session.
std::unique_ptr<TRmtDesktop> RmtOpenLocalDesktop(std::string& problem);
