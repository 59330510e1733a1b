/*
 * Gathers calls, posts them as one job, and writes the request and reads the response of each job
 * for the connection. WriteRequest either fills the body or puts a HELLO, START or login job ahead
 * and defers; ReadResponse completes the handshake or delivers results to the handlers. Cipher
 * state lives in the connection's session under the module's host and file name, so removing it
 * makes the next write shake hands again. Failed responses go to RepostCheck, which repeats the
 * request or hands it to GiveUp.
 */
#include "remote_support/gateway/TRmtClientModule.h"

#include <utility>

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/gateway/RmtRandom.h"
#include "remote_support/gateway/RmtResultDecoder.h"
#include "remote_support/gateway/TRmtCryptClient.h"

namespace {

// CallsName holds a job's calls in its request info. LoginName marks a login job there, and in a
// session it marks that the login succeeded.
const char* const CallsName = "ClientModule.Call$";
const char* const LoginName = "ClientModule.Login$";

// The calls are stored as TRmtObject*, so they come back through that same type before the
// dynamic_cast. Answers null for a job without calls, such as a handshake.
TRmtClientModuleCallsArray* CallsOf(TRmtHttpJob& job) {
  auto* obj = static_cast<TRmtObject*>(job.Request.Info().NamedObject(CallsName));
  return dynamic_cast<TRmtClientModuleCallsArray*>(obj);
}

// A session id goes into the request line, so only plain characters are taken.
bool SafeSessionId(const std::string& id) {
  // An empty id passes, as a response need not open a session.
  if (id.size() > 128) return false;
  for (char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (!plain) return false;
  }
  return true;
}

bool IsAction(TRmtHttpJob& job, const char* action) {
  return RmtSameName(job.Request.Query().Value("ACTION"), action);
}

}  // namespace

TRmtClientModule::TRmtClientModule() : guiThread_(std::this_thread::get_id()) {
  // Marks the session before OnLoginResult runs, and only for a result that is not an exception;
  // WriteRequest relies on this mark to stop inserting logins. Both lambdas capture this, so the
  // module must outlive each job that can still deliver to them.
  loginResult_.OnReturn = [this](TRmtHttpConnectionBase* sender, TRmtValueObject* data, TRmtValue* result) {
    if (sender && result && result->GetKind() != TRmtValueKind::Exception)
      sender->Session().SetAsBoolean(LoginName, true);
    if (OnLoginResult) OnLoginResult(sender, data, result);
  };
  loginResult_.RequestAborted = [this](TRmtHttpConnectionBase* sender, TRmtValueObject* data,
                                       TRmtValue* result) {
    if (OnLoginAborted) OnLoginAborted(sender, data, result);
  };
}

TRmtClientModule::~TRmtClientModule() = default;

// The value is the number of random bytes in the client's hello and key. A positive one also turns
// sessions on, because the cipher state is kept in the session; 0 also ends forcing.
void TRmtClientModule::SetEncryptionKey(int v) {
  if (v < 0) throw ERmtError("Negative values not allowed for EncryptionKey.");
  encryptionKey_ = v;
  if (v == 0)
    forceEncryption_ = false;
  else
    autoSessions_ = true;
}

void TRmtClientModule::SetForceEncryption(bool v) {
  forceEncryption_ = v;
  if (v) {
    autoSessions_ = true;
    // Forcing needs a length, so 0 becomes 16; a length already set stays.
    if (encryptionKey_ == 0) encryptionKey_ = 16;
  }
}

void TRmtClientModule::SetAutoSessions(bool v) {
  autoSessions_ = v;
  // Encryption and login rest on a session, so they go off with it.
  if (!v) {
    encryptionKey_ = 0;
    autoLogin_ = false;
    forceEncryption_ = false;
  }
}

void TRmtClientModule::SetAutoLogin(bool v) {
  autoLogin_ = v;
  if (v) autoSessions_ = true;
}

void TRmtClientModule::SetModuleHost(const std::string& v) { moduleHost_ = RmtUpperCase(v); }

void TRmtClientModule::SetModuleFileName(const std::string& v) {
  // "calls" becomes "/calls"; an empty name stays empty so that Post can refuse it.
  moduleFileName_ = !v.empty() && v[0] != '/' ? "/" + v : v;
}

// ---- building calls ----

TRmtClientModuleData& TRmtClientModule::ThreadData() {
  // With hyperThreading_ each thread gathers its own calls; otherwise all share the entry of the
  // constructing thread. The lock covers the lookup, not the use of the entry, and a missing entry
  // is created.
  const std::thread::id key = hyperThreading_ ? std::this_thread::get_id() : guiThread_;
  std::lock_guard<std::mutex> lock(dataLock_);
  return callData_[key];
}

// Removes the calling thread's own entry, so threads that come and go leave nothing in the map.
// References obtained from ThreadData on this thread end here.
void TRmtClientModule::DropThreadData() {
  const std::thread::id self = std::this_thread::get_id();
  if (!hyperThreading_ || self == guiThread_) return;
  std::lock_guard<std::mutex> lock(dataLock_);
  callData_.erase(self);
}

TRmtValue& TRmtClientModule::Data() { return ThreadData().Data; }

// Counts nesting, and only the Post matching the outermost StartCalls sends. Two StartCalls, three
// Calls and two Posts make one request with three calls.
void TRmtClientModule::StartCalls() { ++ThreadData().OpenStartCalls; }

void TRmtClientModule::Call(const TRmtResult* handler, TRmtHttpConnectionBase* sender) {
  TRmtClientModuleData& d = ThreadData();
  if (d.Data.IsNull()) throw ERmtError("No data defined. Use the Data property before \"Call\".");
  if (!d.Calls) d.Calls = std::make_unique<TRmtClientModuleCallsArray>();
  d.Calls->Calls.push_back({d.Data.DetachObject(), handler});
  // Outside StartCalls a call is a request of its own: the count goes to 1 so that Post brings it
  // back to 0 and sends.
  if (d.OpenStartCalls == 0) {
    ++d.OpenStartCalls;
    Post(sender);
  }
}

void TRmtClientModule::Post(TRmtHttpConnectionBase* sender) {
  TRmtClientModuleData& d = ThreadData();
  if (d.OpenStartCalls <= 0)
    throw ERmtError("Have to use \"StartCalls\" before \"Post\",\r\nto post multiple calls in one request.");
  // An inner Post ends here, as does one with nothing gathered. When a check below raises, the
  // calls stay gathered for a later Post.
  if (--d.OpenStartCalls > 0 || !d.Calls || d.Calls->Calls.empty()) return;
  if (moduleFileName_.empty()) throw ERmtError("Module FileName is undefined. Can not Post the request.");
  TRmtHttpConnectionBase* conn = sender ? sender : connection_;
  if (!conn) throw ERmtError("No connection for the client module.");
  auto job = NewJob();
  job->Request.Info().SetNamedObject(CallsName, static_cast<TRmtObject*>(d.Calls.release()));
  // May erase the entry d refers to, so d must not be used from here on.
  DropThreadData();
  conn->Post(std::move(job));
}

// Common start of call, handshake and login jobs, so that all of them reach the same module.
std::unique_ptr<TRmtHttpJob> TRmtClientModule::NewJob() const {
  auto job = std::make_unique<TRmtHttpJob>();
  job->Module = const_cast<TRmtClientModule*>(this);
  job->Request.SetMethod("POST");
  job->Request.SetFileName(moduleFileName_);
  if (!moduleHost_.empty()) job->Request.SetHost(moduleHost_);
  return job;
}

// ---- encryption state ----

std::string TRmtClientModule::StateName() const { return moduleHost_ + moduleFileName_ + ":$Crypt$"; }

// Null when the session holds no state under this name. Modules with different file names on one
// connection therefore keep separate keys.
TRmtCryptClient* TRmtClientModule::EncryptionState(TRmtHttpConnectionBase& conn) const {
  return dynamic_cast<TRmtCryptClient*>(static_cast<TRmtObject*>(conn.Session().NamedObject(StateName())));
}

// The session lets go of the state before it is disposed. Any state pointer or reference fetched
// earlier is invalid afterwards, which matters to callers that go on after a failure.
void TRmtClientModule::RemoveEncryptionState(TRmtHttpConnectionBase& conn) {
  TRmtCryptClient* state = EncryptionState(conn);
  conn.Session().SetNamedObject(StateName(), nullptr);
  if (state) state->Dispose();
}

TRmtCryptClient& TRmtClientModule::NewState(TRmtHttpConnectionBase& conn) {
  RemoveEncryptionState(conn);
  auto* state = new TRmtCryptClient;
  conn.Session().SetNamedObject(StateName(), static_cast<TRmtObject*>(state));
  return *state;
}

// ---- writing a request ----

void TRmtClientModule::InsertHandshake(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, const char* action) {
  // ForId ties the handshake to the waiting job; RepostCheck and GiveUp follow it back when the
  // handshake fails.
  auto hs = NewJob();
  hs->Request.Query().SetValue("ACTION", action);
  hs->ForId = job.Id;
  conn.InsertBefore(std::move(hs));
}

void TRmtClientModule::SetSessionQuery(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  const std::string& id = conn.Session().SessionID();
  // A known id wins. Without one, "NEW" asks for a session, and ReadCalls looks for exactly this
  // word before it opens one from the cookie.
  job.Request.Query().SetValue("ID", !id.empty() ? id : autoSessions_ ? "NEW" : "");
}

// Sends the client hello, a carriage return and a new control code, under the secure key when
// there is one. Hello and code stay in the state, because ReadHello deciphers the reply with the
// first and expects the second at its tail.
void TRmtClientModule::WriteHello(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  job.Request.Query().SetValue("ID", conn.Session().SessionID());
  TRmtCryptClient* state = EncryptionState(conn);
  if (state)
    state->Reset();
  else
    state = &NewState(conn);
  state->ClientHello = RmtRandomBytes(static_cast<std::size_t>(encryptionKey_));
  std::string body = state->ClientHello + "\r" + state->NewControlKey();
  if (!secureKey_.empty()) TRmtCrypt(secureKey_).Crypt(body);
  job.Body = std::move(body);
}

// Like WriteHello, but under the cipher ReadHello made from the server's hello. ClientKey is kept
// as one half of the key ReadStart builds.
void TRmtClientModule::WriteStart(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtCryptClient& state) {
  job.Request.Query().SetValue("ID", conn.Session().SessionID());
  state.ClientKey = RmtRandomBytes(static_cast<std::size_t>(encryptionKey_));
  std::string body = state.ClientKey + "\r" + state.NewControlKey();
  if (state.WriteCipher) state.WriteCipher->Crypt(body);
  job.Body = std::move(body);
}

// Asks OnLogin for the login data and puts a login request ahead of the job. It travels as an
// ordinary call, so its answer comes through ReadCalls to loginResult_.
void TRmtClientModule::InsertLogin(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  if (!OnLogin)
    throw ERmtError("OnLogin event missing for ClientModule \"" + moduleFileName_ +
                    "\", but AutoLogin is TRUE.");
  TRmtValue data;
  OnLogin(&conn, data);
  auto calls = std::make_unique<TRmtClientModuleCallsArray>();
  calls->Calls.push_back({data.DetachObject(), &loginResult_});
  auto login = NewJob();
  login->Request.Info().SetAsBoolean(LoginName, true);
  login->Request.Info().SetNamedObject(CallsName, static_cast<TRmtObject*>(calls.release()));
  login->ForId = job.Id;
  conn.InsertBefore(std::move(login));
}

// Writes the calls in list order, which is the order ReadCalls pairs them with results. Under a
// cipher a new control code is added before encrypting, so a repeated request gets a new one too
// and the response must end in the latest.
void TRmtClientModule::WriteCalls(TRmtHttpJob& job, TRmtCryptClient* state) {
  TRmtClientModuleCallsArray* calls = CallsOf(job);
  if (!calls) throw ERmtError("Internal error! ClientModule objects undefined!");
  TRmtTextBuilder b;
  for (const auto& entry : calls->Calls) RmtWriteObject(b, entry.Call.get());
  std::string text = b.TakeText();
  if (state && state->WriteCipher) {
    text += '\r';
    text += state->NewControlKey();
    state->WriteCipher->Crypt(text);
  }
  job.Body = std::move(text);
}

TRmtClientModule::WriteOutcome TRmtClientModule::WriteRequest(TRmtHttpConnectionBase& conn,
                                                              TRmtHttpJob& job) {
  // Comes first, so that the cipher state and session id used below belong to the session after
  // the close. Clearing the mark makes it happen once.
  if (closeSessionMark_) {
    closeSessionMark_ = false;
    conn.CloseSession();
    Raise(OnSessionClose, conn);
  }
  // Stays null without encryption, and WriteCalls then writes plain text. Each Deferred below puts
  // one job ahead, and the checks start from the top when this job is written again: with
  // encryption and AutoLogin the first call is preceded by HELLO, START and a login.
  TRmtCryptClient* state = nullptr;
  if (encryptionKey_ > 0 && dataFormat_ == TRmtDataFormat::fmt_RMT) {
    if (IsAction(job, "HELLO")) {
      if (forceEncryption_ && secureKey_.empty()) {
        // Without the shared key the session keys would travel in the clear.
        Raise(OnEncryptNotSupported, conn);
        throw ERmtError("Encryption is forced but no secure key is set.");
      }
      WriteHello(conn, job);
      return WriteOutcome::Send;
    }
    state = EncryptionState(conn);
    if (!state || !state->HaveHello) {
      // After a second repost the session is given up too, so the new HELLO does not continue the
      // old one.
      if (job.Reposts > 1 && !conn.Session().SessionID().empty()) conn.CloseSession();
      InsertHandshake(conn, job, "HELLO");
      return WriteOutcome::Deferred;
    }
    // A START job must pass the HaveStart test, or it would keep inserting another START before
    // itself.
    const bool isStart = IsAction(job, "START");
    if (!isStart && !state->HaveStart) {
      InsertHandshake(conn, job, "START");
      return WriteOutcome::Deferred;
    }
    if (isStart) {
      WriteStart(conn, job, *state);
      return WriteOutcome::Send;
    }
  }
  SetSessionQuery(conn, job);
  // The job's own mark lets the login request through; without it a login would wait for a further
  // login without end.
  if (autoLogin_ && !conn.Session().AsBoolean(LoginName) && !job.Request.Info().AsBoolean(LoginName)) {
    InsertLogin(conn, job);
    return WriteOutcome::Deferred;
  }
  if (job.Skipped || job.Aborted) return WriteOutcome::Drop;
  Raise(OnBeginRequest, conn);
  WriteCalls(job, state);
  return WriteOutcome::Send;
}

// ---- reading a response ----

void TRmtClientModule::ReadResponse(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                                    const std::string& body) {
  Raise(OnResponseDone, conn);
  const int code = response.StatusCode();
  if (code == 410) {
    RemoveEncryptionState(conn);
    Raise(OnSessionExpired, conn);
    conn.CloseSession();
    job.Request.Query().SetValue("ID", "");
    if (job.Skipped || job.Aborted) return;
    // The first expiry repeats the job at once without using up a repost. A further 410, or a job
    // already reposted, is subject to the limit in RepostCheck.
    if (job.Reposts == 0 && !job.ResentExpired) {
      job.ResentExpired = true;
      job.RepostNow = true;
    } else {
      RepostCheck(conn, job);
    }
    return;
  }
  if (code == 412) {
    RemoveEncryptionState(conn);
    Raise(OnEncryptRequired, conn);
    return RepostCheck(conn, job);
  }
  if (code == 409) return WrongKey(conn, job);
  if (code != 200) return ResponseError(conn, job, code);
  // Stands before the dispatch because both ReadHello and ReadCalls may open a session under this
  // id.
  if (!SafeSessionId(response.Cookie().Value("ID"))) {
    RemoveEncryptionState(conn);
    Raise(OnResponseReject, conn);
    return RepostCheck(conn, job);
  }
  if (encryptionKey_ > 0 && dataFormat_ == TRmtDataFormat::fmt_RMT) {
    if (IsAction(job, "HELLO")) return ReadHello(conn, job, response, body);
    if (IsAction(job, "START")) return ReadStart(conn, job, body);
  }
  ReadCalls(conn, job, response, body);
}

// The gateway works unencrypted: refused when encryption is forced.
void TRmtClientModule::EmptyHandshakeReply(TRmtHttpConnectionBase& conn, TRmtHttpJob& job,
                                           TRmtCryptClient& state) {
  if (forceEncryption_) {
    RemoveEncryptionState(conn);
    Raise(OnEncryptNotSupported, conn);
    return RepostCheck(conn, job);
  }
  // With both flags set WriteRequest inserts no more handshakes, and the calls go out plain as
  // long as the state has no WriteCipher.
  state.Reset();
  state.HaveHello = true;
  state.HaveStart = true;
}

// Deciphers the reply in place and cuts off the control code: with a code of 8 bytes, 24 bytes
// leave 16, and 8 or fewer are refused. On false, WrongKey has already removed the state and dealt
// with the job, so the caller must return without touching either.
bool TRmtClientModule::CheckHandshakeBody(TRmtHttpConnectionBase& conn, TRmtHttpJob& job,
                                          TRmtCryptClient& state, std::string& plain) {
  const std::string& key = state.ControlKey;
  if (plain.size() <= key.size()) {
    WrongKey(conn, job);
    return false;
  }
  state.ReadCipher->DeCrypt(plain);
  if (plain.compare(plain.size() - key.size(), key.size(), key) != 0) {
    WrongKey(conn, job);
    return false;
  }
  plain.resize(plain.size() - key.size());
  return true;
}

void TRmtClientModule::ReadHello(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                                 const std::string& body) {
  const std::string cookieId = response.Cookie().Value("ID");
  TRmtCryptClient* state = EncryptionState(conn);
  const std::string sessionId = conn.Session().SessionID();
  // The reply must still be checked against the hello and control code that were sent, so they are
  // copied out before OpenSession and put into a state in the new session.
  auto reopen = [&] {
    std::string hello = state ? state->ClientHello : std::string();
    std::string key = state ? state->ControlKey : std::string();
    const int counter = state ? state->ControlCounter : 0;
    conn.OpenSession(cookieId);  // frees the old state with the stored values
    Raise(OnSessionOpen, conn);
    state = &NewState(conn);
    state->ClientHello = std::move(hello);
    state->ControlKey = std::move(key);
    state->ControlCounter = counter;
  };
  // Without an id on either side there is no session to hold on to, which forced encryption
  // refuses. A new id in the cookie opens that session; an empty or unchanged one keeps the
  // present session.
  if (sessionId.empty() && cookieId.empty()) {
    if (forceEncryption_) return ResponseError(conn, job, response.StatusCode());
    if (!state) state = &NewState(conn);
  } else if (!cookieId.empty() && cookieId != sessionId) {
    reopen();
  } else if (!state) {
    state = &NewState(conn);
  }
  state->HaveHello = true;
  if (body.empty()) return EmptyHandshakeReply(conn, job, *state);
  std::string plain = body;
  // The reply is enciphered with the hello this side sent. What remains after the check is the
  // server's hello, which keys the START request.
  state->ReadCipher = std::make_unique<TRmtCrypt>(state->ClientHello);
  if (!CheckHandshakeBody(conn, job, *state, plain)) return;
  state->ServerHello = std::move(plain);
  state->WriteCipher = std::make_unique<TRmtCrypt>(state->ServerHello);
}

void TRmtClientModule::ReadStart(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, const std::string& body) {
  TRmtCryptClient* state = EncryptionState(conn);
  if (!state) return WrongKey(conn, job);
  // Set before the check without harm to a retry: a failed check removes the whole state, flag
  // included.
  state->HaveStart = true;
  if (body.empty()) return EmptyHandshakeReply(conn, job, *state);
  std::string plain = body;
  // Each direction mixes both handshake steps and both sides: responses use ClientKey +
  // ServerHello, requests ServerKey + ClientHello. The second can only be built once the reply has
  // yielded ServerKey.
  state->ReadCipher = std::make_unique<TRmtCrypt>(state->ClientKey + state->ServerHello);
  if (!CheckHandshakeBody(conn, job, *state, plain)) return;
  state->ServerKey = std::move(plain);
  state->WriteCipher = std::make_unique<TRmtCrypt>(state->ServerKey + state->ClientHello);
}

void TRmtClientModule::ReadCalls(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                                 const std::string& body) {
  // The session must be open before results are delivered, since the login handler sets its mark
  // on the current session. The encryption state is fetched afterwards for the same reason.
  if (job.Request.Query().Value("ID") == "NEW") {
    const std::string cookieId = response.Cookie().Value("ID");
    if (!cookieId.empty()) {
      conn.OpenSession(cookieId);
      Raise(OnSessionOpen, conn);
    }
  }
  TRmtClientModuleCallsArray* calls = CallsOf(job);
  if (!calls) throw ERmtError("Internal error! ClientModule objects undefined!");
  TRmtCryptClient* state = encryptionKey_ > 0 ? EncryptionState(conn) : nullptr;
  std::string text, reason;
  switch (
      RmtDecodeCallBody(body, state, forceEncryption_ && encryptionKey_ > 0, MaxResultSize, text, reason)) {
    case RmtBodyVerdict::WrongKey:
      return WrongKey(conn, job);
    case RmtBodyVerdict::NotSupported:
      RemoveEncryptionState(conn);
      Raise(OnEncryptNotSupported, conn);
      return RepostCheck(conn, job);
    case RmtBodyVerdict::Damaged:
      response.SetStatusText(reason);
      return ResponseError(conn, job, response.StatusCode());
    case RmtBodyVerdict::Ok:
      break;
  }
  bool loginFailed = false;
  try {
    // All results are read before the first is delivered, so a text with a missing, extra or
    // unreadable value reaches no handler.
    auto results = RmtReadResults(text, calls->Calls.size());
    const bool isLogin = job.Request.Info().AsBoolean(LoginName);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (isLogin && results[i]->GetKind() == TRmtValueKind::Exception) loginFailed = true;
      TRmtResult::DeliverResult(calls->Calls[i].Handler, &conn, calls->Calls[i].Call.get(), results[i].get());
    }
  } catch (const Exception& e) {
    // Status 0 tells a failure in reading or delivering the results from one the gateway reported.
    response.SetStatusCode(0);
    response.SetStatusText(e.Message());
    return ResponseError(conn, job, 0);
  }
  // A refused login gives up the request it was made for; the login
  // result has already told the caller why.
  if (loginFailed) GiveUp(conn, job, false, false);
}

// ---- failures ----

void TRmtClientModule::WrongKey(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  // With the state gone, a repeated request starts again at HELLO.
  RemoveEncryptionState(conn);
  Raise(OnEncryptWrongKey, conn);
  RepostCheck(conn, job);
}

// Drops the keys like WrongKey, whatever the status code; code 0 comes from ReadCalls.
void TRmtClientModule::ResponseError(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, int statusCode) {
  RemoveEncryptionState(conn);
  if (OnResponseError) OnResponseError(&conn, statusCode);
  RepostCheck(conn, job);
}

// Leaves the encryption state in place, so a repeated request does not need a new handshake on
// account of this call.
void TRmtClientModule::ConnectionLost(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  Raise(OnConnectLost, conn);
  RepostCheck(conn, job);
}

void TRmtClientModule::ResponseRejected(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  Raise(OnResponseReject, conn);
  RepostCheck(conn, job);
}

// A request that could not be written skips RepostCheck and is given up together with the jobs
// waiting for it.
void TRmtClientModule::WriteFailed(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  GiveUp(conn, job, true, true);
}

void TRmtClientModule::RepostCheck(TRmtHttpConnectionBase& conn, TRmtHttpJob& job) {
  if (job.Skipped || job.Aborted) return;
  // A handshake or login request stands for the request it was inserted for.
  std::vector<uint64_t> between;
  // Climbs the ForId links to the request at the root. If a HELLO fails that was inserted for a
  // login of a call job, target ends at the call job and between holds the login.
  TRmtHttpJob* target = &job;
  while (target->ForId != 0) {
    TRmtHttpJob* parent = conn.FindQueued(target->ForId);
    if (!parent) break;
    if (target != &job) between.push_back(target->Id);
    target = parent;
  }
  // A negative limit repeats without end, 0 never repeats, and 2 repeats while the count is 0 or
  // 1.
  const bool repost = autoRepost_ < 0 || target->Reposts < autoRepost_;
  if (repost) {
    if (target == &job) {
      conn.Repost(job);
    } else {
      // The root request is still queued, so only its count rises; the failed handshake or login
      // itself is not queued again.
      ++target->Reposts;
      for (uint64_t id : between) conn.TakeQueued(id);  // written again for the request when it is sent
    }
  }
  Raise(OnRepostCheck, conn);
  if (!repost) GiveUp(conn, job, true, true);
}

// Ends a job and the jobs that wait for it. A refused login passes false twice: its own handler
// already has the result, so only the waiting jobs get an abort.
void TRmtClientModule::GiveUp(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, bool raiseAbort,
                              bool includeSelf) {
  // Keeps the jobs taken from the queue alive until their abort handlers have run.
  std::vector<std::unique_ptr<TRmtHttpJob>> chain;
  for (uint64_t id = job.ForId; id != 0;) {
    auto parent = conn.TakeQueued(id);
    if (!parent) break;
    id = parent->ForId;
    chain.push_back(std::move(parent));
  }
  std::vector<TRmtHttpJob*> given;
  if (includeSelf) given.push_back(&job);
  for (auto& p : chain) given.push_back(p.get());
  // Handshakes carry no calls, so OnResponseAbort is raised only if some call is really lost, and
  // once for the whole chain before the single handlers.
  bool carriesCalls = false;
  for (TRmtHttpJob* j : given)
    if (TRmtClientModuleCallsArray* calls = CallsOf(*j); calls && !calls->Calls.empty()) carriesCalls = true;
  if (raiseAbort && carriesCalls) Raise(OnResponseAbort, conn);
  for (TRmtHttpJob* j : given) {
    if (TRmtClientModuleCallsArray* calls = CallsOf(*j)) {
      for (auto& entry : calls->Calls) {
        TRmtValue none;
        TRmtResult::DeliverAbort(entry.Handler, &conn, entry.Call.get(), &none);
      }
    }
  }
}
