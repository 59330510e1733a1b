#pragma once
// The receiver of one remote call's result. Results may arrive after the
// object that made the call has gone, so a handler only fires while alive:
// every live handler is in a process-wide registry.

#include <functional>

class TRmtHttpConnectionBase;
class TRmtValueObject;
class TRmtValue;

// Sender, the call as sent, the value returned (empty for an abort).
using TRmtResultEvent =
    std::function<void(TRmtHttpConnectionBase* sender, TRmtValueObject* data, TRmtValue* result)>;

class TRmtResult {
 public:
  TRmtResult();
  TRmtResult(const TRmtResult&) = delete;
  TRmtResult& operator=(const TRmtResult&) = delete;
  ~TRmtResult();

  TRmtResultEvent OnReturn;
  TRmtResultEvent RequestAborted;

  static bool IsAlive(const TRmtResult* handler);
  // Call the event when the handler is alive and the event is assigned.
  static void DeliverResult(const TRmtResult* handler, TRmtHttpConnectionBase* sender, TRmtValueObject* data,
                            TRmtValue* result);
  static void DeliverAbort(const TRmtResult* handler, TRmtHttpConnectionBase* sender, TRmtValueObject* data,
                           TRmtValue* result);
};
