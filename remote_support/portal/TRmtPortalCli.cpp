/*
 * Runs the session with the gateway over two client modules: receiving_ carries the start calls
 * and a repeating Get, sending_ carries Put, the user calls and the logout. A Get result is
 * dispatched to the events, and the next Get follows while the client is logged in. Outgoing calls
 * gather as rows in putBatch_; sending_flag_ admits one Put cycle at a time, and a cycle does not
 * begin while received data is being dispatched. lock_ guards the state these paths share and is
 * released before events fire or requests go out.
 */
#include "remote_support/portal/TRmtPortalCli.h"

#include <typeinfo>

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/gateway/RmtRandom.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/gateway/RmtZlib.h"

namespace {

// Texts from the gateway are 8-bit; ours are UTF-8.
std::string FromWire(const std::string& s) { return AnsiToUtf8Text(s); }

std::string ToWire(const std::string& utf8) {
  // An empty conversion result falls back to the UTF-8 text, so the field is not sent blank.
  const std::string ansi = Utf8TextToAnsi(utf8);
  return ansi.empty() ? utf8 : ansi;
}

bool IsException(const TRmtValue* v) { return v && v->GetKind() == TRmtValueKind::Exception; }

std::string ExceptionText(const TRmtValue* v) { return FromWire(v->AsException()); }

// The first match wins, so a derived class has to be tested before its base. The typeid name is
// the last resort, since its form depends on the compiler.
std::string ClassOf(const std::exception& e) {
  if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
  if (dynamic_cast<const ERmtError*>(&e)) return "ERmtError";
  if (dynamic_cast<const Exception*>(&e)) return "Exception";
  return typeid(e).name();
}

int ZlibLevel(TrmtpCompressLevel level) {
  switch (level) {
    case TrmtpCompressLevel::rmtpCompMax:
      return 9;
    case TrmtpCompressLevel::rmtpCompFast:
      return 1;
    case TrmtpCompressLevel::rmtpCompOff:
      return 0;
    case TrmtpCompressLevel::rmtpCompNormal:
      break;
  }
  // -1 asks zlib for its default level.
  return -1;
}

}  // namespace

// Sets up both modules and the result handlers that chain the calls: Control leads to Host, Host
// to the first Get, and each Put result to the next Put cycle. The handlers capture this and are
// members, so they last as long as the client.
TRmtPortalCli::TRmtPortalCli() {
  for (TRmtClientModule* m : {&receiving_, &sending_}) {
    m->SetAutoSessions(true);
    m->SetHyperThreading(true);
  }
  BindModule(receiving_, true);
  BindModule(sending_, false);

  logoutResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    ClearStartState();
    SetLoggedIn(false);
    if (IsException(result))
      FireFatalError(s, ExceptionText(result));
    else
      FireLoggedOut(s);
  };
  putResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    if (IsException(result)) {
      {
        std::lock_guard<std::mutex> lock(lock_);
        // A failed Put ends the cycle. With the flag left set, MaybeSend and EndReceive would not
        // start another one.
        sending_flag_ = false;
      }
      FireError(s, ExceptionText(result));
      return;
    }
    bool again = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (!loggedIn_ || receiveNesting_ > 0)
        sending_flag_ = false;  // a Get being dispatched resumes it in EndReceive
      else
        again = true;
    }
    // sending_flag_ is still true here, so this continues the same cycle; SendPut lowers the flag
    // itself once it finds no batch.
    if (again) SendPut(s);
  };
  putResult_.RequestAborted = [this](Sender, TRmtValueObject*, TRmtValue*) {
    std::lock_guard<std::mutex> lock(lock_);
    sending_flag_ = false;
  };
  controlResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    if (IsException(result)) return FailWith(s, ExceptionText(result), false, true);
    if (Active())
      Issue(receiving_, "Host", hostResult_, [](TRmtFunctionInfo& f) { f.SetAsBoolean("on", true); });
  };
  hostResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    if (IsException(result)) return FailWith(s, ExceptionText(result), false, true);
    FireStart(s, result);
    if (Active()) IssueGet();
  };
  getResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) { HandleGetResult(s, result); };
  userSetResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    if (IsException(result)) FireError(s, ExceptionText(result));
  };
  userGetResult_.OnReturn = [this](Sender s, TRmtValueObject*, TRmtValue* result) {
    // Failed parameters cancel a pending start, but loggedIn_ stays as it is.
    if (IsException(result)) return FailWith(s, ExceptionText(result), false, false);
    if (!result || result->GetKind() != TRmtValueKind::Record) return;
    bool wasPending = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      gParamsLoaded_ = true;
      // The pending mark is taken and cleared in one step, so a User.Get that only refreshes the
      // parameters does not start receiving a second time.
      wasPending = startPending_;
      startPending_ = false;
    }
    FireParams(s, result->AsRecord());
    if (!wasPending) return;
    // With both settings on, Control goes first and its handler issues Host. With one on, a single
    // call is made, Host for visible or Control for notify, and hostResult_ goes on to Get. With
    // neither, Get starts directly.
    if (userVisible_ && userNotify_)
      IssueStartCall(controlResult_, true);
    else if (userVisible_ || userNotify_)
      IssueStartCall(hostResult_, !userVisible_);
    else
      IssueGet();
  };
  sessionGuid_ = RmtNewSessionGuid();
}

// The loop runs over a copy because SetClient(nullptr) removes each module from the client's own
// list.
TRmtPortalCli::~TRmtPortalCli() {
  // The modules detach first, while the client is still whole.
  for (TRmtPModule* m : std::vector<TRmtPModule*>(Modules().Items())) m->SetClient(nullptr);
}

// Slot 0 of errorCode_ belongs to receiving and slot 1 to sending. The events only note a code;
// OnResponseAbort later turns the last one noted into a message. As each request begins at -1, an
// abort without any other report reads as a failed connection.
void TRmtPortalCli::BindModule(TRmtClientModule& m, bool receiving) {
  const int which = receiving ? 0 : 1;
  auto code = [this, which](int c) {
    std::lock_guard<std::mutex> lock(lock_);
    errorCode_[which] = c;
  };
  m.OnBeginRequest = [code](Sender) { code(-1); };
  m.OnConnectLost = [code](Sender) { code(-1); };
  m.OnEncryptNotSupported = [code](Sender) { code(-2); };
  m.OnEncryptRequired = [code](Sender) { code(-3); };
  m.OnEncryptWrongKey = [code](Sender) { code(-4); };
  m.OnResponseReject = [code](Sender) { code(-5); };
  m.OnResponseError = [code](Sender, int status) { code(status); };
  m.OnResponseAbort = [this, which, receiving](Sender s) {
    int c;
    {
      std::lock_guard<std::mutex> lock(lock_);
      c = errorCode_[which];
    }
    std::string message = ErrorMessage(c);
    if (s) {
      // A refused TLS connection says why.
      const std::string tls = c == -1 ? s->TlsProblem() : std::string();
      if (!tls.empty()) {
        RmtTransportLog("TLS > " + tls);
        message += "\n" + tls;
      }
      s->CloseSession();
    }
    // Only a failure on the receiving side clears loggedIn_; one on the sending side is reported
    // and the login stands.
    FailWith(s, message, false, receiving);
  };
  m.OnLogin = [this](Sender, TRmtValue& data) {
    // The name depends on the state at the time of the call: while logged in, a new connection's
    // login goes out as ReLogin.
    TRmtFunctionInfo* f = data.NewFunction(Active() ? "ReLogin" : "Login");
    f->SetAsString("user", ToWire(loginUserName_));
    f->SetAsString("pwd", ToWire(loginPassword_));
    f->SetAsString("id", SessionGuid());
  };
  m.OnLoginResult = [this, receiving](Sender s, TRmtValueObject*, TRmtValue* result) {
    if (IsException(result)) {
      const std::string text = ExceptionText(result);
      // "LOGGED OUT", compared without case, is reported as an ordinary error; any other login
      // refusal is fatal.
      const bool loggedOut = RmtUpperCase(text) == "LOGGED OUT";
      return FailWith(s, text, !loggedOut, receiving);
    }
    // A login on the sending side only switches its repost limit; the logged-in state follows the
    // receiving side.
    if (!receiving) {
      sending_.SetAutoRepost(RetryOtherCalls);
      return;
    }
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Test and set share one lock, so a later re-login finds loggedIn_ true and does not report
      // the login again.
      first = !loggedIn_;
      loggedIn_ = true;
    }
    if (first) {
      receiving_.SetAutoRepost(RetryOtherCalls);
      FireLoggedIn(s);
    }
  };
}

std::string TRmtPortalCli::ErrorMessage(int code) {
  switch (code) {
    case -1:
      return "Unable to connect to the Gateway.";
    case -2:
      return "Gateway does NOT support Encryption.";
    case -3:
      return "Gateway requires Encryption.";
    case -4:
      return "Invalid Encryption/Secure Key.";
    case -5:
      return "Response from the Gateway was rejected.";
    default:
      // Positive codes are the status given to OnResponseError, so 404 reads "Invalid response
      // from the Gateway (code 404)."
      return "Invalid response from the Gateway (code " + std::to_string(code) + ").";
  }
}

// ---- properties ----

bool TRmtPortalCli::Active() const {
  std::lock_guard<std::mutex> lock(lock_);
  return loggedIn_;
}

void TRmtPortalCli::SetActive(bool v) {
  if (v && !Active())
    DoStart();
  else if (!v && Active())
    DoLogout();
}

void TRmtPortalCli::SetUserVisible(bool v) {
  if (v == userVisible_) return;
  if (Active()) DoLogout();
  userVisible_ = v;
}

void TRmtPortalCli::SetUserNotify(bool v) {
  if (v == userNotify_) return;
  if (Active()) DoLogout();
  userNotify_ = v;
}

void TRmtPortalCli::SetLoginUserName(const std::string& v) {
  if (RmtTrim(v) == loginUserName_) return;
  // The logout has to come before the change, because its call carries the old user name and
  // password.
  if (Active()) DoLogout();
  loginUserName_ = RmtTrim(v);
  ResetPortalSession();
}

void TRmtPortalCli::SetLoginPassword(const std::string& v) {
  if (RmtTrim(v) == loginPassword_) return;
  if (Active()) DoLogout();
  loginPassword_ = RmtTrim(v);
  ResetPortalSession();
}

bool TRmtPortalCli::GParamsLoaded() const {
  std::lock_guard<std::mutex> lock(lock_);
  return gParamsLoaded_;
}

void TRmtPortalCli::SetGParamsLoaded(bool v) {
  if (v) {
    // Setting true only requests the parameters; gParamsLoaded_ turns true when a record comes
    // back.
    Issue(sending_, "User.Get", userGetResult_);
  } else {
    std::lock_guard<std::mutex> lock(lock_);
    gParamsLoaded_ = false;
  }
}

void TRmtPortalCli::SetDataEncrypt(int v) {
  receiving_.SetEncryptionKey(v);
  sending_.SetEncryptionKey(v);
}

void TRmtPortalCli::SetDataForceEncrypt(bool v) {
  receiving_.SetForceEncryption(v);
  sending_.SetForceEncryption(v);
}

void TRmtPortalCli::SetDataSecureKey(const std::string& v) {
  receiving_.SetSecureKey(v);
  sending_.SetSecureKey(v);
}

std::string TRmtPortalCli::SessionGuid() const {
  std::lock_guard<std::mutex> lock(lock_);
  return sessionGuid_;
}

int TRmtPortalCli::CallNumber() const {
  std::lock_guard<std::mutex> lock(lock_);
  return callNumber_;
}

int TRmtPortalCli::LastErrorCode(bool receiving) const {
  std::lock_guard<std::mutex> lock(lock_);
  return errorCode_[receiving ? 0 : 1];
}

// The caller holds lock_. Numbers run from 1 to 99 and wrap: 98 gives 99, 99 gives 1, and the 0
// left by a reset gives 1. Get and Put draw from the same counter.
int TRmtPortalCli::NextCallNumber() {
  callNumber_ = callNumber_ >= 99 ? 1 : callNumber_ + 1;
  return callNumber_;
}

void TRmtPortalCli::SetLoggedIn(bool v) {
  std::lock_guard<std::mutex> lock(lock_);
  loggedIn_ = v;
}

void TRmtPortalCli::ClearStartState() {
  std::lock_guard<std::mutex> lock(lock_);
  startPending_ = false;
  gParamsLoaded_ = false;
}

void TRmtPortalCli::FailWith(Sender s, const std::string& msg, bool fatal, bool logOut) {
  // The state changes before the event fires, so a handler that asks Active or GParamsLoaded sees
  // the outcome of the failure.
  ClearStartState();
  if (logOut) SetLoggedIn(false);
  if (fatal)
    FireFatalError(s, msg);
  else
    FireError(s, msg);
}

// ---- session ----

void TRmtPortalCli::ResetPortalSession(bool keepQueued) {
  std::string guid = RmtNewSessionGuid();
  {
    std::lock_guard<std::mutex> lock(lock_);
    sessionGuid_ = std::move(guid);
    callNumber_ = 0;
    receiveNesting_ = 0;
    sending_flag_ = false;
    sendClaimed_ = false;
    // The open-row fields describe the last row of putBatch_, so they are kept or dropped together
    // with it.
    if (!keepQueued) {
      putBatch_.reset();
      openRow_ = false;
      openTarget_.clear();
    }
    errorCode_[0] = errorCode_[1] = -1;
    loggedIn_ = false;
  }
  ForgetConfirmedUsers();
  for (TRmtClientModule* m : {&receiving_, &sending_}) {
    m->MarkCloseSession();
    m->SetAutoLogin(true);
    // The first-login limit holds until OnLoginResult replaces it with RetryOtherCalls.
    m->SetAutoRepost(RetryFirstLogin);
  }
}

// Writes the call into the module's own request data and posts it. fill runs before Issue returns,
// so its lambda may capture locals by reference; the handler is passed by address and therefore
// must outlive the request.
void TRmtPortalCli::Issue(TRmtClientModule& m, const char* function, const TRmtResult& handler,
                          const std::function<void(TRmtFunctionInfo&)>& fill) {
  TRmtFunctionInfo* f = m.Data().NewFunction(function);
  if (fill) fill(*f);
  m.Call(&handler);
}

void TRmtPortalCli::IssueStartCall(const TRmtResult& handler, bool viaControl) {
  Issue(receiving_, viaControl ? "Control" : "Host", handler,
        [](TRmtFunctionInfo& f) { f.SetAsBoolean("on", true); });
}

void TRmtPortalCli::IssueGet() {
  int x;
  {
    std::lock_guard<std::mutex> lock(lock_);
    x = NextCallNumber();
  }
  Issue(receiving_, "Get", getResult_, [x](TRmtFunctionInfo& f) { f.SetAsInteger("x", x); });
}

void TRmtPortalCli::DoStart() {
  // Without stored parameters, or with them already loaded, the start call goes out at once.
  // Otherwise User.Get goes first and userGetResult_ continues the start.
  const bool params = !GwStoreParams || GParamsLoaded();
  // What was queued while logged out goes once logged in again.
  ResetPortalSession(true);
  if (params) {
    if (userVisible_ && userNotify_)
      IssueStartCall(controlResult_, true);
    else
      IssueStartCall(hostResult_, !userVisible_);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Set before the request is issued, so that even a quick answer finds the mark.
    startPending_ = true;
  }
  Issue(sending_, "User.Get", userGetResult_);
}

bool TRmtPortalCli::WaitForModule(TRmtClientModule&, int) { return true; }

void TRmtPortalCli::DoLogout() {
  if (!Active()) return;
  // Clearing the flag first makes a Get result that arrives during the logout be ignored and keeps
  // new Put cycles from starting.
  SetLoggedIn(false);
  // Automatic login is off so that the Logout call does not itself bring about a new login;
  // ResetPortalSession turns it on again.
  receiving_.SetAutoLogin(false);
  sending_.SetAutoLogin(false);
  Issue(sending_, "Logout", logoutResult_, [this](TRmtFunctionInfo& f) {
    f.SetAsString("user", ToWire(loginUserName_));
    f.SetAsString("pwd", ToWire(loginPassword_));
  });
  if (WaitForModule(sending_, 10000)) WaitForModule(receiving_, 10000);
  ResetPortalSession();
}

// ---- receiving ----

void TRmtPortalCli::HandleGetResult(Sender s, TRmtValue* result) {
  if (!Active()) return;  // arrived after logout
  if (IsException(result)) return FailWith(s, ExceptionText(result), false, true);
  if (result && result->GetKind() == TRmtValueKind::Record) {
    // While the nesting count is above zero, calls sent from the events are only queued;
    // EndReceive then starts one Put cycle for them.
    BeginReceive();
    // FireEndReceived runs only when the whole dispatch succeeded; after an exception
    // AbandonReceived takes its place. Exceptions are logged and stop here, so EndReceive still
    // runs and the next Get still goes out.
    bool dispatched = false;
    try {
      FireBeginReceived(s);
      DispatchMessages(s, *result->AsRecord());
      dispatched = true;
    } catch (const std::exception& e) {
      RmtTransportLog("GET > " + ClassOf(e) + ": " + e.what());
    }
    if (dispatched) {
      try {
        FireEndReceived(s);
      } catch (const std::exception& e) {
        RmtTransportLog("GET > " + ClassOf(e) + ": " + e.what());
      }
    } else {
      AbandonReceived();
    }
    EndReceive(s);
  }
  // Asked again because an event may have logged out. A result that is not a record, null
  // included, comes straight here and polls again.
  if (Active()) IssueGet();
}

// Each field is named after a user and holds an array of items, told apart by kind: a boolean is a
// login or logout, a record a group change, a string packed calls. Other fields and kinds are
// skipped.
void TRmtPortalCli::DispatchMessages(Sender s, TRmtRecord& messages) {
  for (int i = 0; i < messages.Count(); ++i) {
    auto* list = dynamic_cast<TRmtArray*>(messages.FieldObject(i));
    if (!list) continue;
    const std::string user = FromWire(messages.FieldName(i));
    for (int k = 0; k < list->Count(); ++k) {
      TRmtValueObject* item = list->GetObject(k);
      if (!item) continue;
      switch (item->GetKind()) {
        case TRmtValueKind::Boolean:
          FireUserLoggedIn(s, user, list->AsBoolean(k));
          break;
        case TRmtValueKind::Record: {
          TRmtRecord* r = list->AsRecord(k);
          const std::string group = FromWire(r->AsString("fn"));
          const std::string who = FromWire(r->AsString("user"));
          // The field name decides whose group changed. If the login name is u1, a record with fn
          // "g", user "u2" and on set, under field u1, means u2 joined my group g; under another
          // field it reports JoinedUsersGroup.
          const bool mine = RmtSameName(user, loginUserName_);
          if (r->AsBoolean("on"))
            FireGroupEvent(s, mine ? GroupEvent::UserJoinedMyGroup : GroupEvent::JoinedUsersGroup, group,
                           who);
          else if (r->AsBoolean("off"))
            FireGroupEvent(s, mine ? GroupEvent::UserLeftMyGroup : GroupEvent::LeftUsersGroup, group, who);
          break;
        }
        case TRmtValueKind::String: {
          const std::string text = RmtZInflate(list->AsString(k), receiving_.MaxResultSize);
          // The text holds one call or an array of calls, the two forms SendToUser builds. value
          // owns the calls, so the reference given to FireDataReceived lasts only until this case
          // ends.
          auto value = TRmtValue::CreateFromCode(text);
          if (TRmtArray* calls = value->GetKind() == TRmtValueKind::Array ? value->AsArray() : nullptr) {
            for (int c = 0; c < calls->Count(); ++c)
              if (auto* call = dynamic_cast<TRmtFunctionInfo*>(calls->GetObject(c)))
                FireDataReceived(s, user, *call);
          } else if (value->GetKind() == TRmtValueKind::FunctionCall) {
            FireDataReceived(s, user, *value->AsFunction());
          }
          break;
        }
        default:
          break;
      }
    }
  }
}

void TRmtPortalCli::BeginReceive() {
  std::lock_guard<std::mutex> lock(lock_);
  ++receiveNesting_;
}

void TRmtPortalCli::EndReceive(Sender s) {
  bool go = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The count may already be 0, because a logout from within an event resets it; the test keeps
    // it from going negative.
    if (receiveNesting_ > 0) --receiveNesting_;
    // Checking and raising the flag under one lock lets only one thread start the cycle.
    if (receiveNesting_ == 0 && !sending_flag_ && loggedIn_) go = sending_flag_ = true;
  }
  if (go) SendPut(s);
}

// ---- sending ----

bool TRmtPortalCli::ClaimSendSlot() {
  // The slot stays taken until SendPut has moved the batch out or found none; a second entry in
  // the meantime skips the modules' prepare and execute steps.
  std::lock_guard<std::mutex> lock(lock_);
  if (sendClaimed_) return false;
  sendClaimed_ = true;
  return true;
}

void TRmtPortalCli::IssueUserCall(const char* function, const std::string& name,
                                  const TRmtValueObject* value) {
  Issue(sending_, function, userSetResult_, [&](TRmtFunctionInfo& f) { f.SetObjectCopy(name, value); });
}

void TRmtPortalCli::SetUserParam(Sender, const std::string& name, const TRmtValueObject* value) {
  IssueUserCall("User.Set", name, value);
}

void TRmtPortalCli::AddUserParam(Sender, const std::string& name, const TRmtValueObject* value) {
  IssueUserCall("User.Add", name, value);
}

void TRmtPortalCli::DelUserParam(Sender, const std::string& name, const TRmtValueObject* value) {
  IssueUserCall("User.Del", name, value);
}

// The caller holds lock_. A batch that exists, even without rows, is enough for SendPut to send a
// Put.
TRmtDataSet& TRmtPortalCli::Batch() {
  if (!putBatch_) putBatch_ = std::make_unique<TRmtDataSet>();
  return *putBatch_;
}

// The caller holds lock_. The newest data row keeps its calls as objects so that more can join it;
// it is turned into compressed text when another row begins or the batch leaves. Clearing openRow_
// ensures it is packed once.
void TRmtPortalCli::PackPendingRow() {
  if (!openRow_ || !putBatch_) return;
  openRow_ = false;
  TRmtDataSet& b = *putBatch_;
  b.Last();
  if (TRmtValueObject* d = b.GetObject("d")) {
    // The text is built before "d" is cleared, since d points to the object held in that field.
    std::string packed = RmtZCompress(d->toCodeText(), ZlibLevel(DataCompress));
    b.SetIsNull("d", true);
    b.SetAsString("d", packed);
  }
}

// When a condition fails, the row simply stays queued: a running Put picks it up in putResult_,
// and a Get being dispatched does so in EndReceive.
void TRmtPortalCli::MaybeSend(Sender s) {
  bool go = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!sending_flag_ && receiveNesting_ == 0 && loggedIn_) go = sending_flag_ = true;
  }
  if (go) SendPut(s);
}

void TRmtPortalCli::FlushSend(Sender s) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Creating the batch makes a Put go out even when no row is queued.
    Batch();
  }
  MaybeSend(s);
}

void TRmtPortalCli::SendToUser(Sender s, const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    TRmtDataSet& b = Batch();
    // Calls in a row to one user share a row. A, B and C for u1 make "d" first A, then [A, B],
    // then [A, B, C]; D for u2 packs that row and opens a new one.
    if (openRow_ && !openIsGroup_ && RmtSameName(openTarget_, user)) {
      b.Last();
      if (!openHoldsArray_) {
        // The first call is taken out of the field before the field is cleared, so it moves into
        // the array intact.
        auto first = b.DetachObject("d");
        auto both = std::make_unique<TRmtArray>();
        both->SetObject(0, std::move(first));
        both->SetObject(1, std::move(call));
        b.SetIsNull("d", true);
        b.SetObject("d", std::move(both));
        openHoldsArray_ = true;
      } else {
        TRmtArray* calls = b.AsArray("d");
        calls->SetObject(calls->Count(), std::move(call));
      }
    } else {
      // Packing comes before Append because PackPendingRow works on the last row, which must still
      // be the open one.
      PackPendingRow();
      b.Append();
      b.SetAsString("to", ToWire(user));
      b.SetObject("d", std::move(call));
      openRow_ = true;
      openTarget_ = user;
      openIsGroup_ = false;
      openHoldsArray_ = false;
    }
  }
  MaybeSend(s);
}

void TRmtPortalCli::SendToGroup(Sender s, const std::string& group, std::unique_ptr<TRmtFunctionInfo> call) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    PackPendingRow();
    TRmtDataSet& b = Batch();
    b.Append();
    b.SetAsString("fn", ToWire(group));
    b.SetObject("d", std::move(call));
    openRow_ = true;
    openTarget_ = group;
    // Marks the row so that a user with the same name as the group does not have calls added to
    // it; calls to a group are not merged and take a row each.
    openIsGroup_ = true;
    openHoldsArray_ = false;
  }
  MaybeSend(s);
}

// Closes the open data row first, so later calls start a row after this one and the gateway gets
// group changes and data in the order they were queued. fill runs under lock_ and must not call
// anything that takes it.
void TRmtPortalCli::QueueRow(const std::function<void(TRmtDataSet&)>& fill) {
  std::lock_guard<std::mutex> lock(lock_);
  PackPendingRow();
  TRmtDataSet& b = Batch();
  b.Append();
  fill(b);
}

void TRmtPortalCli::AddUserToGroup(Sender s, const std::string& user, const std::string& group) {
  QueueRow([&](TRmtDataSet& b) {
    b.SetAsString("s", ToWire(group));
    b.SetAsString("user", ToWire(user));
  });
  MaybeSend(s);
}

void TRmtPortalCli::RemoveUserFromGroup(Sender s, const std::string& user, const std::string& group) {
  QueueRow([&](TRmtDataSet& b) {
    b.SetAsString("u", ToWire(group));
    b.SetAsString("user", ToWire(user));
  });
  MaybeSend(s);
}

void TRmtPortalCli::RemoveGroup(Sender s, const std::string& group) {
  QueueRow([&](TRmtDataSet& b) { b.SetAsString("uf", ToWire(group)); });
  MaybeSend(s);
}

void TRmtPortalCli::LeaveUserGroup(Sender s, const std::string& user, const std::string& group) {
  QueueRow([&](TRmtDataSet& b) {
    b.SetAsString("t", ToWire(group));
    b.SetAsString("user", ToWire(user));
  });
  MaybeSend(s);
}

// Runs with sending_flag_ already raised by the caller. Calls the modules make from here are
// therefore only queued, and the batch taken below includes them.
void TRmtPortalCli::SendPut(Sender s) {
  // A copy, so that a module attached or detached during the steps does not disturb the loop.
  const std::vector<TRmtPModule*> modules = Modules().Items();
  if (!modules.empty()) {
    std::vector<TRmtPModule*> wanting;
    for (TRmtPModule* m : modules)
      if (m->WantsToSend(s)) wanting.push_back(m);
    if (!wanting.empty() && ClaimSendSlot()) {
      try {
        // All modules prepare before the first one executes. An exception ends the remaining
        // prepare steps, yet the execute steps still run.
        for (TRmtPModule* m : wanting) m->PrepareSend(s);
      } catch (const std::exception& e) {
        RmtTransportLog("SEND Prepare > " + ClassOf(e) + ": " + e.what());
      }
      try {
        for (TRmtPModule* m : wanting) m->ExecuteSend(s);
      } catch (const std::exception& e) {
        RmtTransportLog("SEND Execute > " + ClassOf(e) + ": " + e.what());
      }
    }
  }
  std::unique_ptr<TRmtDataSet> batch;
  int x = 0;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!putBatch_) {
      // Nothing was queued: the next cycle may claim the slot again.
      sendClaimed_ = false;
      // Lowered under the same lock that found no batch, so a row queued a moment later sees the
      // flag down and starts a new cycle.
      sending_flag_ = false;
      return;
    }
    PackPendingRow();
    // Moving the batch out lets other threads fill a new one while this Put is under way;
    // sending_flag_ stays up until putResult_ decides how to go on.
    batch = std::move(putBatch_);
    x = NextCallNumber();
    sendClaimed_ = false;
  }
  TRmtFunctionInfo* f = sending_.Data().NewFunction("Put");
  f->SetAsInteger("x", x);
  f->SetObject("p", std::move(batch));
  sending_.Call(&putResult_);
}
