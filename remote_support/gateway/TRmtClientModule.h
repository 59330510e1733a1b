#pragma once
// Turns function-call values into POST requests to one gateway path, runs
// the gateway's encryption handshake (HELLO, then START) per session,
// enciphers requests and deciphers responses, logs in before the first call
// of each session, reposts failed requests and hands every result to its
// call's result handler.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote_support/TRmtValue.h"
#include "remote_support/gateway/TRmtHttpConnectionBase.h"
#include "remote_support/gateway/TRmtResult.h"

class TRmtCryptClient;

enum class TRmtCompressLevel { cNone, cFast, cDefault, cMax };
enum class TRmtDataFormat { fmt_RMT, fmt_XMLRPC };

using TRmtConnEvent = std::function<void(TRmtHttpConnectionBase* sender)>;
using TRmtStatusEvent = std::function<void(TRmtHttpConnectionBase* sender, int statusCode)>;
using TRmtLoginEvent = std::function<void(TRmtHttpConnectionBase* sender, TRmtValue& data)>;

// The calls of one request, each with the handler of its result.
class TRmtClientModuleCallsArray : public TRmtObject {
 public:
  struct Entry {
    std::unique_ptr<TRmtValueObject> Call;
    const TRmtResult* Handler = nullptr;
  };
  std::vector<Entry> Calls;
};

// The functions a client module could answer itself; this program never sets one.
class TRmtFunctionGroup;

// The call data of one thread: the data value being built, the calls
// gathered for the next request and the number of open StartCalls.
struct TRmtClientModuleData {
  TRmtValue Data;
  std::unique_ptr<TRmtClientModuleCallsArray> Calls;
  int OpenStartCalls = 0;
};

class TRmtClientModule {
 public:
  TRmtClientModule();
  TRmtClientModule(const TRmtClientModule&) = delete;
  TRmtClientModule& operator=(const TRmtClientModule&) = delete;
  ~TRmtClientModule();

  // The connection that Post uses when no sender is given.
  TRmtHttpConnectionBase* Connection() const { return connection_; }
  void SetConnection(TRmtHttpConnectionBase* c) { connection_ = c; }

  TRmtCompressLevel Compression() const { return compression_; }
  void SetCompression(TRmtCompressLevel v) { compression_ = v; }
  TRmtDataFormat DataFormat() const { return dataFormat_; }
  void SetDataFormat(TRmtDataFormat v) { dataFormat_ = v; }
  bool HyperThreading() const { return hyperThreading_; }
  void SetHyperThreading(bool v) { hyperThreading_ = v; }

  int EncryptionKey() const { return encryptionKey_; }
  // Negative: ERmtError "Negative values not allowed for EncryptionKey.";
  // 0 turns ForceEncryption off, above 0 turns AutoSessions on.
  void SetEncryptionKey(int v);
  // With ForceEncryption, a HELLO is never sent without a secure key.
  const std::string& SecureKey() const { return secureKey_; }
  void SetSecureKey(const std::string& v) { secureKey_ = v; }
  bool ForceEncryption() const { return forceEncryption_; }
  // On turns AutoSessions on and EncryptionKey to 16 when it was 0.
  void SetForceEncryption(bool v);
  bool AutoSessions() const { return autoSessions_; }
  // Off turns EncryptionKey to 0 and AutoLogin and ForceEncryption off.
  void SetAutoSessions(bool v);
  int AutoRepost() const { return autoRepost_; }
  void SetAutoRepost(int v) { autoRepost_ = v; }
  bool AutoLogin() const { return autoLogin_; }
  // On turns AutoSessions on.
  void SetAutoLogin(bool v);
  const std::string& ModuleHost() const { return moduleHost_; }
  void SetModuleHost(const std::string& v);  // stored upper-cased
  const std::string& ModuleFileName() const { return moduleFileName_; }
  void SetModuleFileName(const std::string& v);  // a leading "/" added when missing
  TRmtFunctionGroup* FunctionGroup() const { return functionGroup_; }
  // Largest inflated result accepted.
  int64_t MaxResultSize = 64 * 1024 * 1024;

  TRmtConnEvent OnEncryptWrongKey, OnEncryptNotSupported, OnEncryptRequired, OnSessionExpired, OnBeginRequest,
      OnResponseDone, OnRepostCheck, OnResponseAbort, OnResponseReject, OnSessionOpen, OnSessionClose,
      OnConnectLost;
  TRmtStatusEvent OnResponseError;
  TRmtLoginEvent OnLogin;
  TRmtResultEvent OnLoginResult, OnLoginAborted;

  // The current thread's call value, created empty when missing.
  TRmtValue& Data();
  // ERmtError "No data defined. Use the Data property before "Call"." when
  // Data is null; queues Data with its handler and posts unless StartCalls
  // is open.
  void Call(const TRmtResult* handler, TRmtHttpConnectionBase* sender = nullptr);
  void StartCalls();
  void Post(TRmtHttpConnectionBase* sender = nullptr);

  // The session is closed before the next request.
  void MarkCloseSession() { closeSessionMark_ = true; }
  void RemoveEncryptionState(TRmtHttpConnectionBase& conn);
  // The session's state, nothing when there is none.
  TRmtCryptClient* EncryptionState(TRmtHttpConnectionBase& conn) const;

  // Called by the connection.
  enum class WriteOutcome { Send, Deferred, Drop };
  WriteOutcome WriteRequest(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void ReadResponse(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                    const std::string& body);
  // The connection broke while the request was on its way.
  void ConnectionLost(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  // The response could not be read (malformed, too large).
  void ResponseRejected(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  // The request could not be written: it is given up.
  void WriteFailed(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);

 private:
  TRmtClientModuleData& ThreadData();
  void DropThreadData();
  std::string StateName() const;
  TRmtCryptClient& NewState(TRmtHttpConnectionBase& conn);
  std::unique_ptr<TRmtHttpJob> NewJob() const;
  void InsertHandshake(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, const char* action);
  void SetSessionQuery(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void WriteHello(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void WriteStart(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtCryptClient& state);
  void InsertLogin(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void WriteCalls(TRmtHttpJob& job, TRmtCryptClient* state);

  void ReadHello(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                 const std::string& body);
  void ReadStart(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, const std::string& body);
  void ReadCalls(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtResponse& response,
                 const std::string& body);
  void EmptyHandshakeReply(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtCryptClient& state);
  // Answers false (after taking the wrong-key path) when the tail differs.
  bool CheckHandshakeBody(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, TRmtCryptClient& state,
                          std::string& plain);

  void WrongKey(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void NotSupported(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  void ResponseError(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, int statusCode);
  void RepostCheck(TRmtHttpConnectionBase& conn, TRmtHttpJob& job);
  // Gives up a request: its events, its handlers, and the request it was inserted for.
  void GiveUp(TRmtHttpConnectionBase& conn, TRmtHttpJob& job, bool raiseAbort, bool includeSelf);
  void Raise(const TRmtConnEvent& e, TRmtHttpConnectionBase& conn) const {
    if (e) e(&conn);
  }

  TRmtHttpConnectionBase* connection_ = nullptr;
  TRmtCompressLevel compression_ = TRmtCompressLevel::cNone;
  TRmtDataFormat dataFormat_ = TRmtDataFormat::fmt_RMT;
  bool hyperThreading_ = false;
  int encryptionKey_ = 0;
  std::string secureKey_;
  bool forceEncryption_ = false;
  bool autoSessions_ = false;
  int autoRepost_ = 0;
  bool autoLogin_ = false;
  std::string moduleHost_;
  std::string moduleFileName_;
  bool closeSessionMark_ = false;

  std::mutex dataLock_;
  std::thread::id guiThread_;
  std::map<std::thread::id, TRmtClientModuleData> callData_;
  TRmtFunctionGroup* functionGroup_ = nullptr;  // not owned; never set by this program
  TRmtResult loginResult_;
};
