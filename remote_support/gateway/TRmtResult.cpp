/*
 * Keeps the addresses of live result handlers in one mutex-guarded set, so a result for a
 * destroyed handler is dropped. Construction adds the address and destruction removes it; delivery
 * looks it up, copies the event under the lock and runs the copy after releasing it.
 */
#include "remote_support/gateway/TRmtResult.h"

#include <mutex>
#include <set>

namespace {

// Built on first use, so handlers constructed during static initialization find it ready.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}

std::set<const TRmtResult*>& Registry() {
  static std::set<const TRmtResult*> r;
  return r;
}

// The event to run, copied under the lock; empty when the handler is gone.
TRmtResultEvent Pick(const TRmtResult* handler, TRmtResultEvent TRmtResult::*event) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  // A null handler is not in the set either, so it gets an empty event.
  if (Registry().count(handler) == 0) return {};
  return handler->*event;
}

}  // namespace

TRmtResult::TRmtResult() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().insert(this);
}

TRmtResult::~TRmtResult() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase(this);
}

bool TRmtResult::IsAlive(const TRmtResult* handler) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return Registry().count(handler) != 0;
}

void TRmtResult::DeliverResult(const TRmtResult* handler, TRmtHttpConnectionBase* sender,
                               TRmtValueObject* data, TRmtValue* result) {
  if (auto event = Pick(handler, &TRmtResult::OnReturn)) event(sender, data, result);
}

void TRmtResult::DeliverAbort(const TRmtResult* handler, TRmtHttpConnectionBase* sender,
                              TRmtValueObject* data, TRmtValue* result) {
  if (auto event = Pick(handler, &TRmtResult::RequestAborted)) event(sender, data, result);
}
