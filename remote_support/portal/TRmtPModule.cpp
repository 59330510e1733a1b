/*
 * Ties portal modules to their client and to one another, and keeps the users subscribed to each.
 * SetClient moves a module between the clients' lists, so client_ and the list membership change
 * together. Subscriptions are read and changed under lock_, whereas the links and the client
 * pointer are used without it.
 */
#include "remote_support/portal/TRmtPModule.h"

#include <algorithm>

#include "remote_support/RmtErrors.h"
#include "remote_support/portal/TAbsPortalClient.h"

void TRmtPModuleList::Add(TRmtPModule* m) {
  // Removing first keeps a pointer from being listed twice: adding A to [A, B] gives [B, A].
  Remove(m);
  items_.push_back(m);
}

void TRmtPModuleList::Remove(TRmtPModule* m) {
  items_.erase(std::remove(items_.begin(), items_.end(), m), items_.end());
}

TRmtPModule* TRmtPModuleList::Get(int index) const {
  if (index < 0 || index >= Count()) throw ERmtError("TRmtPModuleList.Get returned NIL");
  return items_[static_cast<std::size_t>(index)];
}

bool TRmtPModuleList::Contains(const TRmtPModule* m) const {
  return std::find(items_.begin(), items_.end(), m) != items_.end();
}

TRmtPModule::~TRmtPModule() {
  // Get(0) is read afresh on each pass because ReleaseLink may already have shortened the list;
  // the Remove after it makes sure the loop ends.
  while (linked_.Count() > 0) {
    TRmtPModule* first = linked_.Get(0);
    first->ReleaseLink(nullptr, this);
    linked_.Remove(first);  // in case the module did not unlink itself
  }
  SetClient(nullptr);
}

void TRmtPModule::SetClient(TAbsPortalClient* client) {
  if (client == client_) return;
  if (client_) client_->Modules().Remove(this);
  client_ = client;
  if (client_) client_->Modules().Add(this);
}

bool TRmtPModule::IsSubscribed(const std::string& user) {
  std::lock_guard<std::mutex> lock(lock_);
  return subscribers_.AsBoolean(user);
}

bool TRmtPModule::SetSubscribed(const std::string& user, bool on) {
  std::lock_guard<std::mutex> lock(lock_);
  // An unchanged state returns before the count moves, so subscribing the same user twice counts
  // once.
  if (subscribers_.AsBoolean(user) == on) return false;
  if (on) {
    subscribers_.SetAsBoolean(user, true);
    ++subscriberCount_;
  } else {
    subscribers_.SetAsBoolean(user, false);
    // The test sees the count before the decrement: when it was 1, the last subscriber has left
    // and the entries set to false are dropped with the record.
    if (subscriberCount_-- == 1) subscribers_.Clear();
  }
  return true;
}

int TRmtPModule::SubscriberCount() {
  std::lock_guard<std::mutex> lock(lock_);
  return subscriberCount_;
}

void TRmtPModule::LinkModule(TRmtPModule* m) {
  if (m && !linked_.Contains(m)) linked_.Add(m);
}

void TRmtPModule::UnlinkModule(TRmtPModule* m) { linked_.Remove(m); }

void TRmtPModule::ResetSubscriptions(Sender) {
  std::lock_guard<std::mutex> lock(lock_);
  subscribers_.Clear();
  subscriberCount_ = 0;
}

void TRmtPModule::ReleaseLink(Sender, TRmtPModule*) {}

void TRmtPModule::CallModuleEvent(const std::function<void()>& event) const {
  if (client_ && event) client_->CallModuleEvent(event);
}
