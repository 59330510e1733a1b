#pragma once
// The portal module that shares the local desktop: viewers join the group
// "idesk" for a first complete image, then receive changed blocks in the
// group "desk"; the mouse, keyboard and clipboard calls of a viewer are
// played back only while that viewer may control the desktop.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "remote_support/TRmtRecord.h"
#include "remote_support/portal/TRmtPModule.h"
#include "remote_support/screen/TRmtDesktop.h"

class TRmtPFileTransfer;
class TRmtScreenCapture;

enum class TrdColorLimit {
  rdColor8bit,
  rdColor16bit,
  rdColor4bit,
  rdColor6bit,
  rdColor9bit,
  rdColor12bit,
  rdColor15bit,
  rdColor18bit,
  rdColor21bit,
  rdColor32bit
};

enum class TrdFrameRate {
  rdFramesMax,
  rdFrames50,
  rdFrames40,
  rdFrames25,
  rdFrames20,
  rdFrames10,
  rdFrames8,
  rdFrames5,
  rdFrames4,
  rdFrames2,
  rdFrames1
};

// Capture settings a colour limit selects; a mask of 0 means none.
struct TRmtColorSettings {
  int BPPLimit;
  uint32_t Mask16;
  uint32_t Mask32;
};
TRmtColorSettings RmtColorSettings(TrdColorLimit limit);
// Least time between two screen grabs, in ms.
int RmtFrameInterval(TrdFrameRate rate);

class TRmtPDesktopHost : public TRmtPModule {
 public:
  // Opens the desktop the capture works on; nothing, with the reason in
  // problem, when there is none.
  using DesktopFactory = std::function<std::unique_ptr<TRmtDesktop>(std::string& problem)>;
  // Monotonic milliseconds.
  using Clock = std::function<int64_t()>;

  TRmtPDesktopHost();
  ~TRmtPDesktopHost() override;

  bool GwStoreParams = false;
  bool AccessControl = true;

  bool GAllowView() const { return allowView_; }
  void SetGAllowView(bool v);
  bool GAllowView_Super() const { return allowViewSuper_; }
  void SetGAllowView_Super(bool v);
  bool GAllowControl() const { return allowControl_; }
  void SetGAllowControl(bool v);
  bool GAllowControl_Super() const { return allowControlSuper_; }
  void SetGAllowControl_Super(bool v);
  bool GSendImageInBlocks() const { return imageInBlocks_; }
  void SetGSendImageInBlocks(bool v);
  bool GUseMirrorDriver() const { return mirrorDriver_; }
  void SetGUseMirrorDriver(bool v);
  bool GCaptureLayeredWindows() const { return layeredWindows_; }
  void SetGCaptureLayeredWindows(bool v);
  TrdColorLimit GColorLimit() const { return colorLimit_; }
  void SetGColorLimit(TrdColorLimit v);
  TrdFrameRate GFrameRate() const { return frameRate_; }
  void SetGFrameRate(TrdFrameRate v);
  bool GFullScreen() const { return fullScreen_; }
  void SetGFullScreen(bool v);

  // Used when GFullScreen is off.
  TRmtRect ScreenRect;
  std::string LastMouseUser();

  // The file-transfer module that sends the files a viewer copies.
  TRmtPFileTransfer* FileTransfer() const { return fileTransfer_; }
  void SetFileTransfer(TRmtPFileTransfer* m);

  TRmtPModuleUserEvent OnUserJoined, OnUserLeft;

  // Apply changed options: now when nobody watches, else at the next send.
  void RestartCapture();

  bool MayView(const std::string& user);
  bool MayControl(const std::string& user);

  // The desktop the capture opens (default: the local X11 session).
  DesktopFactory OpenDesktop;
  // Why the last attempt found no desktop to share; empty when it did.
  std::string DesktopProblem();
  Clock Now;
  // The wait for the clipboard after a viewer's copy, in ms.
  int CopyWaitMs = 250;

  void ResetSubscriptions(Sender s) override;
  void ReleaseLink(Sender s, TRmtPModule* module) override;
  bool WantsToSend(Sender s) override;
  void PrepareSend(Sender s) override;
  void ExecuteSend(Sender s) override;
  void ModuleStart(Sender s, TRmtValueObject* data) override;
  void ModuleParams(Sender s, TRmtRecord* params) override;
  void BeginReceived(Sender s) override;
  void UserJoinedMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void UserLeftMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) override;
  void EndReceived(Sender s) override;

 private:
  void StoreBool(bool& field, bool v, const char* param, bool negate);
  void StoreInt(int& field, int v, const char* param);
  void MakeCapture();  // under the capture lock
  void FreeCapture();  // under the capture lock
  void Grab();         // under the capture lock
  void SendFrame(Sender s, const char* group, const char* field, const std::string& screen,
                 const std::string& cursor);
  void Mouse(const std::string& user, TRmtFunctionInfo& call);
  void Key(Sender s, const std::string& user, TRmtFunctionInfo& call);
  void PutClipboard(const std::string& user, TRmtFunctionInfo& call);
  void SendClipboard(Sender s, const std::string& user);

  bool allowView_ = true, allowViewSuper_ = true, allowControl_ = true, allowControlSuper_ = true;
  bool imageInBlocks_ = false, mirrorDriver_ = false, layeredWindows_ = false, fullScreen_ = true;
  TrdColorLimit colorLimit_ = TrdColorLimit::rdColor8bit;
  TrdFrameRate frameRate_ = TrdFrameRate::rdFramesMax;
  TRmtPFileTransfer* fileTransfer_ = nullptr;

  std::mutex captureLock_;
  std::unique_ptr<TRmtScreenCapture> capture_;
  bool restartPending_ = false;
  std::string desktopProblem_;
  int64_t lastGrab_ = 0;
  int grabInterval_ = 0;

  std::mutex clipLock_;
  TRmtRecord lastClipboards_;
  std::string lastMouseUser_;

  // State of the current send cycle and receiving batch.
  bool prepared_ = false, restartNow_ = false;
  std::string screenData_, cursorData_;
  std::vector<std::string> pendingViewers_;
  std::vector<std::string> refreshRequests_;
};
