/*
 * Stands in for an HTTP connection by keeping the jobs in a deque it owns. Jobs enter at the back
 * through Post or at the front through InsertBefore, and leave together with their ownership
 * through TakeFront or TakeQueued. A test reads a taken job's call with CallOf and can hand its
 * module a response with Answer.
 */
#pragma once
// A connection that only queues: tests take the requests and answer them
// through the module, without a network.

#include <deque>
#include <memory>
#include <string>

#include "remote_support/TRmtDataSet.h"
#include "remote_support/gateway/TRmtClientModule.h"
#include "remote_support/gateway/TRmtHttpConnectionBase.h"

class FakeConnection : public TRmtHttpConnectionBase {
 public:
  void Post(std::unique_ptr<TRmtHttpJob> job) override {
    // Both ways in share one counter from 1 up, so an id tells the order of arrival, not the place
    // in the queue.
    job->Id = next_++;
    queue.push_back(std::move(job));
  }
  void InsertBefore(std::unique_ptr<TRmtHttpJob> job) override {
    job->Id = next_++;
    queue.push_front(std::move(job));
  }
  // The queue keeps ownership; the pointer is good only while the job exists.
  TRmtHttpJob* FindQueued(uint64_t id) override {
    for (auto& j : queue)
      if (j->Id == id) return j.get();
    return nullptr;
  }
  std::unique_ptr<TRmtHttpJob> TakeQueued(uint64_t id) override {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if ((*it)->Id == id) {
        // The job is moved out first, because erase destroys the slot and invalidates the
        // iterator.
        auto j = std::move(*it);
        queue.erase(it);
        return j;
      }
    }
    return nullptr;
  }
  bool IsConnected() const override { return true; }
  bool HasPending() const override { return !queue.empty(); }

  std::unique_ptr<TRmtHttpJob> TakeFront() {
    if (queue.empty()) return nullptr;
    auto j = std::move(queue.front());
    queue.pop_front();
    return j;
  }

  // The first call of a request.
  static TRmtFunctionInfo* CallOf(TRmtHttpJob& job) {
    // A missing array, an empty one and a first entry of another type all end in null.
    auto* calls = dynamic_cast<TRmtClientModuleCallsArray*>(
        static_cast<TRmtObject*>(job.Request.Info().NamedObject("ClientModule.Call$")));
    return calls && !calls->Calls.empty() ? dynamic_cast<TRmtFunctionInfo*>(calls->Calls[0].Call.get())
                                          : nullptr;
  }
  // The module reads a 200 response with this (plain) body.
  void Answer(TRmtHttpJob& job, const std::string& body, int status = 200) {
    TRmtResponse r;
    r.SetStatusCode(status);
    job.Module->ReadResponse(*this, job, r, body);
  }

  std::deque<std::unique_ptr<TRmtHttpJob>> queue;

 private:
  uint64_t next_ = 1;
};
