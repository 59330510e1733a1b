/*
 * Handles batches of portal messages and a repeated send cycle around one shared screen capture. A
 * batch runs from BeginReceived through joins, leaves and viewer calls to EndReceived, which sends
 * first images and moves new viewers to the update group. The send cycle goes through WantsToSend,
 * PrepareSend and ExecuteSend; screen data is gathered under the capture lock and sent after its
 * release. captureLock_ guards the capture, clipLock_ the remembered clipboards and the last mouse
 * user; where both are held, clipLock_ comes first. Changed options reach the capture only when
 * MakeCapture builds a new one.
 */
#include "remote_support/host/TRmtPDesktopHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "remote_support/RmtConvert.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/portal/TAbsPortalClient.h"
#include "remote_support/screen/RmtClipboard.h"
#include "remote_support/screen/TRmtScreenCapture.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"

namespace {

bool IsText(TRmtValueKind k) {
  return k == TRmtValueKind::String || k == TRmtValueKind::Text || k == TRmtValueKind::WideString;
}

// The handlers test a field's kind before reading it, so a call with a missing or differently
// typed field falls through to the next case.
bool HasInt(const TRmtFunctionInfo& c, const char* name) { return c.IsType(name) == TRmtValueKind::Integer; }
bool HasText(const TRmtFunctionInfo& c, const char* name) { return IsText(c.IsType(name)); }

// Keeps the first entry of a name, so a user who asks twice in one batch is served once.
void AddOnce(std::vector<std::string>& list, const std::string& user) {
  for (const auto& u : list)
    if (RmtSameName(u, user)) return;
  list.push_back(user);
}

// The steady clock does not jump when the system time is set, which keeps the grab interval
// reliable.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// In the 32-bit masks the set bits per colour byte add up to the depth: 0xE0 has three, so
// 0x00E0E0E0 gives 3 * 3 = 9 bits, and 0x00FCFCFC gives 6 * 3 = 18. MakeCapture passes on a
// BPPLimit only when it is not 4.
TRmtColorSettings RmtColorSettings(TrdColorLimit limit) {
  switch (limit) {
    case TrdColorLimit::rdColor8bit:
      return {1, 0xCF38CF38, 0x00E0E0E0};
    case TrdColorLimit::rdColor16bit:
      return {2, 0, 0x80F8F8F8};
    case TrdColorLimit::rdColor4bit:
      return {0, 0x8E308E30, 0x00C0C0C0};
    case TrdColorLimit::rdColor6bit:
      return {4, 0x8E308E30, 0x00C0C0C0};
    case TrdColorLimit::rdColor9bit:
      return {4, 0xCF38CF38, 0x00E0E0E0};
    case TrdColorLimit::rdColor12bit:
      return {4, 0xEFBCEFBC, 0x00F0F0F0};
    case TrdColorLimit::rdColor15bit:
      return {4, 0xFFF0FFF0, 0x00F8F8F8};
    case TrdColorLimit::rdColor18bit:
      return {4, 0, 0x00FCFCFC};
    case TrdColorLimit::rdColor21bit:
      return {4, 0, 0x00FEFEFE};
    case TrdColorLimit::rdColor32bit:
      return {4, 0, 0};
  }
  return {4, 0, 0};
}

// The table is indexed by the enumerator, so both must keep the same order: rdFrames25 has index 3
// and gives 1000 / 25 = 40 ms. A value beyond the table gives 0, which means no waiting.
int RmtFrameInterval(TrdFrameRate rate) {
  static constexpr int ms[] = {0, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};
  const auto i = static_cast<std::size_t>(rate);
  return i < std::size(ms) ? ms[i] : 0;
}

TRmtPDesktopHost::TRmtPDesktopHost()
    : OpenDesktop([](std::string& problem) { return RmtOpenLocalDesktop(problem); }), Now(SteadyMs) {}

// Unlinks from the file-transfer module first, so that it is not left linked to a destroyed host.
TRmtPDesktopHost::~TRmtPDesktopHost() {
  SetFileTransfer(nullptr);
  std::lock_guard<std::mutex> lock(captureLock_);
  FreeCapture();
}

// ---- options

void TRmtPDesktopHost::StoreBool(bool& field, bool v, const char* param, bool negate) {
  // An unchanged value causes no message to the gateway.
  if (field == v) return;
  if (GwStoreParams && Client()) {
    // The "No..." parameters hold the opposite of the field: SetGAllowView(false) stores
    // NoViewDesktop as true. ModuleParams reverses this when it reads them.
    const TRmtBooleanValue value(negate ? !v : v);
    Client()->SetUserParam(nullptr, param, &value);
  }
  field = v;
}

void TRmtPDesktopHost::StoreInt(int& field, int v, const char* param) {
  if (field == v) return;
  if (GwStoreParams && Client()) {
    const TRmtIntegerValue value(v);
    Client()->SetUserParam(nullptr, param, &value);
  }
  field = v;
}

void TRmtPDesktopHost::SetGAllowView(bool v) { StoreBool(allowView_, v, "NoViewDesktop", true); }
void TRmtPDesktopHost::SetGAllowControl(bool v) { StoreBool(allowControl_, v, "NoControlDesktop", true); }
void TRmtPDesktopHost::SetGAllowView_Super(bool v) {
  StoreBool(allowViewSuper_, v, "NoSuperViewDesktop", true);
}
void TRmtPDesktopHost::SetGAllowControl_Super(bool v) {
  StoreBool(allowControlSuper_, v, "NoSuperControlDesktop", true);
}
void TRmtPDesktopHost::SetGFullScreen(bool v) { StoreBool(fullScreen_, v, "ScreenRegion", true); }
void TRmtPDesktopHost::SetGSendImageInBlocks(bool v) { StoreBool(imageInBlocks_, v, "ImageInBlocks", false); }
void TRmtPDesktopHost::SetGUseMirrorDriver(bool v) { StoreBool(mirrorDriver_, v, "MirrorDriver", false); }
void TRmtPDesktopHost::SetGCaptureLayeredWindows(bool v) {
  StoreBool(layeredWindows_, v, "LayeredWindows", false);
}

// StoreInt works on an int copy, so the enum field has to be assigned separately afterwards. A
// running capture keeps its old masks until it is rebuilt.
void TRmtPDesktopHost::SetGColorLimit(TrdColorLimit v) {
  int n = static_cast<int>(colorLimit_);
  StoreInt(n, static_cast<int>(v), "ColorLimit");
  colorLimit_ = v;
}

void TRmtPDesktopHost::SetGFrameRate(TrdFrameRate v) {
  int n = static_cast<int>(frameRate_);
  StoreInt(n, static_cast<int>(v), "FrameRate");
  frameRate_ = v;
}

// The old module is unlinked while the pointer still refers to it, and setting the same module
// again does nothing, so links are not doubled.
void TRmtPDesktopHost::SetFileTransfer(TRmtPFileTransfer* m) {
  if (m == fileTransfer_) return;
  if (fileTransfer_) fileTransfer_->UnlinkModule(this);
  fileTransfer_ = m;
  if (fileTransfer_) fileTransfer_->LinkModule(this);
}

// Drops the pointer when the linked module goes away, because Key would otherwise call into it
// after a copy.
void TRmtPDesktopHost::ReleaseLink(Sender s, TRmtPModule* module) {
  if (module && module == fileTransfer_) SetFileTransfer(nullptr);
  TRmtPModule::ReleaseLink(s, module);
}

std::string TRmtPDesktopHost::LastMouseUser() {
  std::lock_guard<std::mutex> lock(clipLock_);
  return lastMouseUser_;
}

// ---- rights

bool TRmtPDesktopHost::MayView(const std::string& user) {
  // The ordinary and the super rights are independent: with allowView_ off, a super user still
  // passes through allowViewSuper_. With AccessControl off or without a client there is no check
  // and every user passes.
  TAbsPortalClient* c = Client();
  if (!AccessControl || !c) return true;
  return (allowView_ && c->IsUserAllowed(user)) || (allowViewSuper_ && c->IsSuperUser(user));
}

bool TRmtPDesktopHost::MayControl(const std::string& user) {
  TAbsPortalClient* c = Client();
  if (!AccessControl || !c) return true;
  return (allowControl_ && c->IsUserAllowed(user)) || (allowControlSuper_ && c->IsSuperUser(user));
}

// ---- capture

void TRmtPDesktopHost::MakeCapture() {
  // Does nothing when a capture exists, so a rebuild needs FreeCapture first. With all four rights
  // switched off no desktop is opened at all.
  if (capture_ || !(allowView_ || allowViewSuper_ || allowControl_ || allowControlSuper_)) return;
  std::string problem;
  std::unique_ptr<TRmtDesktop> desktop = OpenDesktop ? OpenDesktop(problem) : nullptr;
  // A success wipes the reason of an earlier failure.
  desktopProblem_ = desktop ? std::string() : problem;
  if (!desktop) return;
  // Zero marks that nothing was grabbed yet and makes the next PrepareSend grab without waiting.
  lastGrab_ = 0;
  // The interval is read only here, so a new frame rate also waits for a rebuild.
  grabInterval_ = RmtFrameInterval(frameRate_);
  auto c = std::make_unique<TRmtScreenCapture>(std::move(desktop));
  const TRmtColorSettings colors = RmtColorSettings(colorLimit_);
  if (colors.BPPLimit != 4) c->SetBPPLimit(colors.BPPLimit);
  c->SetMask16(colors.Mask16);
  c->SetMask32(colors.Mask32);
  c->SetCaptureLayeredWindows(layeredWindows_);
  if (imageInBlocks_) {
    c->SetMaxBlockSize(65536);
    c->SetMaxFrameSize(8192);
  }
  if (fullScreen_)
    c->SetFullScreen(true);
  else
    c->SetScreenRect(ScreenRect);
  if (mirrorDriver_) c->SetUseMirrorDriver(true);
  // Assigned last, so that an exception while setting the options leaves no half-configured
  // capture behind.
  capture_ = std::move(c);
}

std::string TRmtPDesktopHost::DesktopProblem() {
  std::lock_guard<std::mutex> lock(captureLock_);
  return desktopProblem_;
}

void TRmtPDesktopHost::FreeCapture() { capture_.reset(); }

// Needs a capture and the lock. Recording the time lets PrepareSend count its interval from this
// grab too.
void TRmtPDesktopHost::Grab() {
  lastGrab_ = Now();
  capture_->GrabScreen();
  capture_->GrabMouse();
}

void TRmtPDesktopHost::RestartCapture() {
  std::lock_guard<std::mutex> lock(captureLock_);
  // With viewers connected the rebuild is only noted: PrepareSend takes the note over and
  // ExecuteSend rebuilds once the frame gathered from the old capture is out.
  if (SubscriberCount() > 0) {
    restartPending_ = true;
  } else {
    FreeCapture();
    MakeCapture();
  }
}

void TRmtPDesktopHost::ModuleStart(Sender, TRmtValueObject*) {
  std::lock_guard<std::mutex> lock(captureLock_);
  MakeCapture();
}

void TRmtPDesktopHost::ResetSubscriptions(Sender s) {
  {
    // The lock ends with this block, before the base class runs.
    std::lock_guard<std::mutex> lock(captureLock_);
    FreeCapture();
  }
  TRmtPModule::ResetSubscriptions(s);
}

void TRmtPDesktopHost::ModuleParams(Sender, TRmtRecord* params) {
  {
    std::lock_guard<std::mutex> lock(clipLock_);
    restartPending_ = false;
    lastMouseUser_.clear();
    lastClipboards_.Clear();
  }
  if (!GwStoreParams || !params) return;
  // A null parameter counts as false or 0, so an empty record gives all rights, the full screen,
  // rdColor8bit and rdFramesMax. The fields are set directly, because the setters would send the
  // values just received back to the gateway.
  auto flag = [&](const char* name) { return params->IsNull(name) ? false : params->AsBoolean(name); };
  auto number = [&](const char* name) { return params->IsNull(name) ? 0 : params->AsInteger(name); };
  allowView_ = !flag("NoViewDesktop");
  allowControl_ = !flag("NoControlDesktop");
  allowViewSuper_ = !flag("NoSuperViewDesktop");
  allowControlSuper_ = !flag("NoSuperControlDesktop");
  fullScreen_ = !flag("ScreenRegion");
  imageInBlocks_ = flag("ImageInBlocks");
  mirrorDriver_ = flag("MirrorDriver");
  layeredWindows_ = flag("LayeredWindows");
  const int colors = number("ColorLimit");
  // The range check comes before the cast: rdColor32bit is 9, so a stored 10 falls back to
  // rdColor8bit.
  colorLimit_ = colors >= 0 && colors <= static_cast<int>(TrdColorLimit::rdColor32bit)
                    ? static_cast<TrdColorLimit>(colors)
                    : TrdColorLimit::rdColor8bit;
  const int rate = number("FrameRate");
  frameRate_ = rate >= 0 && rate <= static_cast<int>(TrdFrameRate::rdFrames1)
                   ? static_cast<TrdFrameRate>(rate)
                   : TrdFrameRate::rdFramesMax;
}

// ---- viewers joining and leaving

void TRmtPDesktopHost::UserJoinedMyGroup(Sender, const std::string& group, const std::string& user) {
  if (RmtSameName(group, "idesk")) {
    // Only queued here; EndReceived sends one first image for all the viewers of the batch.
    if (MayView(user)) AddOnce(pendingViewers_, user);
    // A subscribed viewer returns to "idesk" when asking for a refresh, and that is not reported
    // as a new arrival.
    if (!IsSubscribed(user))
      CallModuleEvent([&] {
        if (OnUserJoined) OnUserJoined(this, user);
      });
  } else if (RmtSameName(group, "desk")) {
    if (MayView(user)) SetSubscribed(user, true);
  }
}

void TRmtPDesktopHost::UserLeftMyGroup(Sender, const std::string& group, const std::string& user) {
  if (RmtSameName(group, "idesk")) {
    // EndReceived takes a served viewer out of "idesk" as well. A viewer already subscribed
    // through "desk" has merely moved on, so no departure is reported.
    if (!IsSubscribed(user))
      CallModuleEvent([&] {
        if (OnUserLeft) OnUserLeft(this, user);
      });
  } else if (RmtSameName(group, "desk")) {
    // The event depends on the result of SetSubscribed, and the capture lock is released before
    // the handler is called.
    if (SetSubscribed(user, false)) {
      if (SubscriberCount() == 0) {
        std::lock_guard<std::mutex> lock(captureLock_);
        if (capture_) capture_->Clear();
      }
      CallModuleEvent([&] {
        if (OnUserLeft) OnUserLeft(this, user);
      });
    }
  }
}

// ---- calls from viewers

void TRmtPDesktopHost::BeginReceived(Sender) {
  // Both lists belong to a single batch; EndReceived empties them again.
  pendingViewers_.clear();
  refreshRequests_.clear();
}

void TRmtPDesktopHost::DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  const std::string name = RmtUpperCase(call.FunctionName());
  if (name == "DESK") {
    // A "desk" call without parameters asks for a fresh full image. It needs the right to view but
    // no subscription.
    if (call.Count() == 0 && MayView(user)) AddOnce(refreshRequests_, user);
    return;
  }
  if (name != "MOUSE" && name != "KEY" && name != "CBRD" && name != "GCBRD") return;
  // Input and clipboard calls need both the subscription and the right to control. Both are tested
  // at each call, so a withdrawn right takes effect at once.
  if (!IsSubscribed(user) || !MayControl(user)) return;
  if (name == "MOUSE")
    Mouse(user, call);
  else if (name == "KEY")
    Key(s, user, call);
  else if (name == "CBRD")
    PutClipboard(user, call);
  else
    SendClipboard(s, user);
}

void TRmtPDesktopHost::Mouse(const std::string& user, TRmtFunctionInfo& call) {
  // Wire buttons 1 left, 2 right, 3 middle; the desktop counts from 0.
  auto button = [](int b) { return b >= 1 && b <= 3 ? b - 1 : -1; };
  const bool down = HasInt(call, "d");
  // A call carrying both "d" and "u" counts as a press.
  const bool up = !down && HasInt(call, "u");
  if (down || up) {
    const int b = button(call.AsInteger(down ? "d" : "u"));
    const int x = call.IsNull("x") ? 0 : call.AsInteger("x");
    const int y = call.IsNull("y") ? 0 : call.AsInteger("y");
    {
      // The inner block releases clipLock_ before captureLock_ is taken. The user is remembered
      // even when there is no capture.
      std::lock_guard<std::mutex> lock(clipLock_);
      lastMouseUser_ = user;
    }
    std::lock_guard<std::mutex> lock(captureLock_);
    if (!capture_) return;
    // A button outside 1 to 3, such as 5, has become -1 and only moves the pointer.
    if (b < 0)
      capture_->MouseMove(user, x, y);
    else if (down)
      capture_->MouseDown(user, x, y, b);
    else
      capture_->MouseUp(user, x, y, b);
    return;
  }
  std::lock_guard<std::mutex> lock(captureLock_);
  if (!capture_) return;
  // A wheel call ignores coordinates, and a plain move needs both of them.
  if (HasInt(call, "w"))
    capture_->MouseWheel(call.AsInteger("w"));
  else if (!call.IsNull("x") && !call.IsNull("y"))
    capture_->MouseMove(user, call.AsInteger("x"), call.AsInteger("y"));
}

void TRmtPDesktopHost::Key(Sender, const std::string& user, TRmtFunctionInfo& call) {
  bool copied = false;
  {
    std::lock_guard<std::mutex> lock(captureLock_);
    if (!capture_) return;
    // Only the first matching form is played, so a call with both "d" and "u" is a key press down.
    if (HasInt(call, "d")) {
      capture_->KeyDown(call.AsInteger("d"));
    } else if (HasInt(call, "u")) {
      capture_->KeyUp(call.AsInteger("u"));
    } else if (HasText(call, "p") && HasInt(call, "k")) {
      capture_->KeyPress(call.AsString("p"), call.AsInteger("k"));
    } else if (HasInt(call, "lw")) {
      capture_->LWinKey(call.AsInteger("lw"));
    } else if (HasInt(call, "rw")) {
      capture_->RWinKey(call.AsInteger("rw"));
    } else if (HasText(call, "s")) {
      const std::string name = call.AsString("s");
      capture_->SpecialKey(name);
      // Only the exact name "COPY" starts the file transfer further down.
      copied = name == "COPY";
    }
  }
  // The capture lock is already released here, so the wait holds up this thread but not the work
  // of others on the capture.
  if (!copied || !fileTransfer_) return;
  // The copying program needs a moment to fill the clipboard.
  std::this_thread::sleep_for(std::chrono::milliseconds(CopyWaitMs));
  std::optional<std::vector<std::string>> files;
  {
    std::lock_guard<std::mutex> lock(captureLock_);
    // The capture may have been freed or rebuilt during the wait, hence the second check.
    if (capture_) files = GetClipboardFileNames(capture_->Desktop());
  }
  if (files)
    for (const std::string& f : *files) fileTransfer_->Send(user, f);
}

void TRmtPDesktopHost::PutClipboard(const std::string& user, TRmtFunctionInfo& call) {
  if (!HasText(call, "s")) return;
  const std::string text = call.AsString("s");
  std::lock_guard<std::mutex> clip(clipLock_);
  // Remembered before the write, so that a later SendClipboard does not return the same text to
  // the user who supplied it. This holds even without a capture.
  lastClipboards_.SetAsString(user, text);
  std::lock_guard<std::mutex> lock(captureLock_);
  if (!capture_) return;
  try {
    WriteClipboard(capture_->Desktop(), text);
  } catch (const std::exception&) {
    // A clipboard that does not read as a dataset is dropped.
  }
}

void TRmtPDesktopHost::SendClipboard(Sender s, const std::string& user) {
  std::unique_ptr<TRmtFunctionInfo> reply;
  {
    // The same lock order as in PutClipboard; taking them the other way round in one of the two
    // could deadlock.
    std::lock_guard<std::mutex> clip(clipLock_);
    std::lock_guard<std::mutex> lock(captureLock_);
    if (!capture_) return;
    TRmtDesktop& desk = capture_->Desktop();
    std::string now = ReadClipboard(desk);
    // A user without an entry gets an answer in any case, while a known user gets one only after a
    // change.
    const bool known = !lastClipboards_.IsNull(user);
    const std::string last = known ? lastClipboards_.AsString(user) : std::string();
    if (!known || now != last) {
      // Only formats that survive a round trip count.
      try {
        WriteClipboard(desk, now);
      } catch (const std::exception&) {
      }
      // Compares again after the rewrite: if the last text was A, the clipboard first reads B and
      // then A, nothing is sent.
      now = ReadClipboard(desk);
    }
    if (known && now == last) return;
    lastClipboards_.SetAsString(user, now);
    reply = std::make_unique<TRmtFunctionInfo>();
    reply->SetFunctionName("cbrd");
    // An empty clipboard is reported as a call without "s".
    if (!now.empty()) reply->SetAsString("s", now);
  }
  if (Client()) Client()->SendToUser(s, user, std::move(reply));
}

// ---- frames

void TRmtPDesktopHost::SendFrame(Sender s, const char* group, const char* field, const std::string& screen,
                                 const std::string& cursor) {
  // No call goes out when both parts are empty, and otherwise an empty part is left out of the
  // call.
  if ((screen.empty() && cursor.empty()) || !Client()) return;
  auto call = std::make_unique<TRmtFunctionInfo>();
  call->SetFunctionName("desk");
  if (!screen.empty()) call->SetAsString(field, screen);
  if (!cursor.empty()) call->SetAsString("cur", cursor);
  Client()->SendToGroup(s, group, std::move(call));
}

void TRmtPDesktopHost::EndReceived(Sender s) {
  std::vector<std::string> viewers = std::move(pendingViewers_);
  std::vector<std::string> refresh = std::move(refreshRequests_);
  // A moved-from vector has no guaranteed content, so both lists are cleared explicitly.
  pendingViewers_.clear();
  refreshRequests_.clear();
  TAbsPortalClient* c = Client();
  if (!c) return;
  if (!viewers.empty()) {
    std::string nextScreen, nextCursor, initScreen, initCursor;
    {
      std::lock_guard<std::mutex> lock(captureLock_);
      bool grabbed = false;
      // Current viewers first get the changes up to this grab. The first image for the new viewers
      // comes from the same grab, so both groups continue from the same state.
      if (capture_ && SubscriberCount() > 0 && c->ClaimSendSlot()) {
        Grab();
        grabbed = true;
        nextScreen = capture_->GetScreenData();
        nextCursor = capture_->GetMouseDelta();
      }
      if (capture_) {
        // Without subscribers, or without a send slot, the grab has not happened yet.
        if (!grabbed) Grab();
        initScreen = capture_->GetInitialScreenData();
        initCursor = capture_->GetMouseFull();
      }
    }
    SendFrame(s, "desk", "next", nextScreen, nextCursor);
    SendFrame(s, "idesk", "init", initScreen, initCursor);
    // The viewers move only after both frames are sent, so they have the first image before later
    // changes reach them. Joining "desk" before leaving "idesk" leaves no moment without a group.
    for (const std::string& u : viewers) {
      c->AddUserToGroup(s, u, "desk");
      c->RemoveUserFromGroup(s, u, "idesk");
    }
  }
  // Once this join is reported, UserJoinedMyGroup queues the user, and the end of that batch sends
  // the full image.
  for (const std::string& u : refresh) c->AddUserToGroup(s, u, "idesk");
}

bool TRmtPDesktopHost::WantsToSend(Sender) {
  // Drops what an unfinished cycle left behind, so ExecuteSend acts only after a PrepareSend that
  // found something to do.
  prepared_ = false;
  restartNow_ = false;
  std::lock_guard<std::mutex> lock(captureLock_);
  return capture_ && SubscriberCount() > 0;
}

void TRmtPDesktopHost::PrepareSend(Sender) {
  std::lock_guard<std::mutex> lock(captureLock_);
  if (!capture_ || SubscriberCount() == 0) return;
  prepared_ = true;
  screenData_.clear();
  cursorData_.clear();
  // Takes the note over into this cycle; a RestartCapture that comes after this stays pending for
  // the next one.
  restartNow_ = restartPending_;
  restartPending_ = false;
  const int64_t now = Now();
  // With rdFrames10 the interval is 100 ms: after a grab at 5000 a cycle at 5060 skips the screen,
  // and one at 5100 grabs it. The pointer below is read in each prepared cycle, so it stays fluent
  // at low frame rates.
  if (lastGrab_ == 0 || now - lastGrab_ >= grabInterval_) {
    lastGrab_ = now;
    capture_->GrabScreen();
    screenData_ = capture_->GetScreenData();
  }
  capture_->GrabMouse();
  cursorData_ = capture_->GetMouseDelta();
}

void TRmtPDesktopHost::ExecuteSend(Sender s) {
  if (!prepared_) return;
  prepared_ = false;
  // A cycle without changes still calls FlushSend on the client instead of sending an empty frame.
  if (!screenData_.empty() || !cursorData_.empty())
    SendFrame(s, "desk", "next", screenData_, cursorData_);
  else if (Client())
    Client()->FlushSend(s);
  screenData_.clear();
  cursorData_.clear();
  // Rebuilt only after the frame is sent. If no desktop can be opened now, capture_ stays null and
  // WantsToSend answers false.
  if (restartNow_) {
    restartNow_ = false;
    std::lock_guard<std::mutex> lock(captureLock_);
    FreeCapture();
    MakeCapture();
  }
}
