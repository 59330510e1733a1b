#pragma once
// What the remote-call client module needs of an HTTP/1.1 client
// connection: a request queue that can insert before the current request,
// a session with an id and stored values, and reposting.

#include <cstdint>
#include <memory>
#include <string>

#include "remote_support/TRmtHttpHeader.h"
#include "remote_support/TRmtRecord.h"

class TRmtClientModule;

// One request in a connection's queue.
struct TRmtHttpJob {
  uint64_t Id = 0;     // set by the connection when queued
  uint64_t ForId = 0;  // the request this one was inserted for (0: none)
  TRmtRequest Request;
  std::string Body;
  TRmtClientModule* Module = nullptr;
  int Reposts = 0;             // times sent again after a failure
  bool ResentExpired = false;  // sent again once after a 410
  bool Skipped = false;
  bool Aborted = false;
  bool RepostNow = false;  // put back at the front after its response
};

class TRmtHttpConnectionBase {
 public:
  TRmtHttpConnectionBase() = default;
  TRmtHttpConnectionBase(const TRmtHttpConnectionBase&) = delete;
  TRmtHttpConnectionBase& operator=(const TRmtHttpConnectionBase&) = delete;
  virtual ~TRmtHttpConnectionBase() = default;

  TRmtSession& Session() { return session_; }
  // Opening clears the session's stored values and takes the id.
  void OpenSession(const std::string& id) {
    session_.Clear();
    session_.SetSessionID(id);
  }
  void CloseSession() { OpenSession(""); }

  // Appends to the queue.
  virtual void Post(std::unique_ptr<TRmtHttpJob> job) = 0;
  // Puts a request before the one being written.
  virtual void InsertBefore(std::unique_ptr<TRmtHttpJob> job) = 0;
  // A queued request (not the one on its way), nothing when not queued.
  virtual TRmtHttpJob* FindQueued(uint64_t id) = 0;
  virtual std::unique_ptr<TRmtHttpJob> TakeQueued(uint64_t id) = 0;

  // Sends the request again after its response has been handled.
  void Repost(TRmtHttpJob& job) {
    ++job.Reposts;
    job.RepostNow = true;
  }

  // Why the last connection could not be made secure (certificate not
  // trusted, host name mismatch, plain HTTP); empty when it was or TLS was
  // not asked for.
  virtual std::string TlsProblem() const { return {}; }

  virtual bool IsConnected() const = 0;
  // Requests queued or on their way.
  virtual bool HasPending() const = 0;

 private:
  TRmtSession session_;
};
