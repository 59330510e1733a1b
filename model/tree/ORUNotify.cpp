/*
 * Keeps a list of named tickets and calls their handlers by position when a message is sent.
 * FSending ties the parts together: while it is above zero, a removed ticket only leaves a null
 * entry, and the end of the outermost send erases those entries. The ticket belongs to the
 * subscriber and the notifier holds a plain pointer, so each side must cut the link before it
 * goes.
 */
#include "model/tree/ORUNotify.h"

#include <algorithm>
#include <utility>

#include "platform/StringList.h"

void TORUNotifyTicket::DeleteAndTidy() {
  try {
    // A null parent means the notifier has already let go, so only the ticket itself is left to
    // free.
    if (ParentNotifyComponent) ParentNotifyComponent->RemoveTicket(this);
  } catch (...) {
  }
  delete this;
}

TORUSubscription::TORUSubscription(TORUSubscription&& AOther) noexcept
    : FTicket(std::exchange(AOther.FTicket, nullptr)) {}

TORUSubscription& TORUSubscription::operator=(TORUSubscription&& AOther) noexcept {
  if (this != &AOther) {
    // The subscription held so far ends before the other's ticket is taken over.
    Reset();
    FTicket = std::exchange(AOther.FTicket, nullptr);
  }
  return *this;
}

void TORUSubscription::Reset() noexcept {
  // FTicket is null before the ticket is ended, so a second Reset finds nothing to free.
  if (FTicket) std::exchange(FTicket, nullptr)->DeleteAndTidy();
}

TORUNotify::TORUNotify(const std::string& AName) : FName(AName) {}

TORUNotify::~TORUNotify() { ClearAllEvents(); }

TORUNotifyTicket* TORUNotify::GetNotificationTicket(const std::string& ASubscriberName) {
  auto* ticket = new TORUNotifyTicket(this);
  const std::string name = ASubscriberName.empty() ? std::to_string(FTickets.size() + 1) : ASubscriberName;
  FTickets.emplace_back(name, ticket);
  return ticket;
}

TORUSubscription TORUNotify::Subscribe(const std::string& ASubscriberName, TORUNotifyEvent ABefore,
                                       TORUNotifyEvent AAfter) {
  TORUNotifyTicket* ticket = GetNotificationTicket(ASubscriberName);
  ticket->BeforeChangeEvent = std::move(ABefore);
  ticket->AfterChangeEvent = std::move(AAfter);
  return TORUSubscription(ticket);
}

bool TORUNotify::RemoveTicket(TORUNotifyTicket* ATicket) {
  auto it =
      std::find_if(FTickets.begin(), FTickets.end(), [&](const auto& e) { return e.second == ATicket; });
  if (it == FTickets.end()) return false;
  if (FSending > 0) {
    it->second = nullptr;  // keeps the positions of a send in progress
  } else {
    FTickets.erase(it);
  }
  return true;
}

void TORUNotify::Compact() {
  FTickets.erase(
      std::remove_if(FTickets.begin(), FTickets.end(), [](const auto& e) { return e.second == nullptr; }),
      FTickets.end());
}

void TORUNotify::Send(bool ABefore) {
  if (FDisabled) return;
  // Handlers may send again, which nests the count. Only the outermost scope compacts, as erasing
  // entries earlier would shift the positions an outer loop still uses. The destructor also does
  // this when a before-change handler throws.
  struct SendingScope {
    TORUNotify& n;
    explicit SendingScope(TORUNotify& notify) : n(notify) { ++n.FSending; }
    ~SendingScope() {
      if (--n.FSending == 0) n.Compact();
    }
  } scope(*this);
  // The count is fixed here, so tickets appended by handlers are not reached. Entries are read by
  // index because appending may move the vector's storage.
  const size_t count = FTickets.size();
  for (size_t i = 0; i < count; ++i) {
    TORUNotifyTicket* ticket = FTickets[i].second;
    if (!ticket) continue;
    const TORUNotifyEvent& handler = ABefore ? ticket->BeforeChangeEvent : ticket->AfterChangeEvent;
    if (!handler) continue;
    // A copy: the handler may end its own ticket while it runs.
    const TORUNotifyEvent call = handler;
    if (ABefore) {
      call(this);
    } else {
      try {
        call(this);
      } catch (...) {
      }
    }
  }
}

void TORUNotify::SendBeforeChangeMessage() { Send(true); }

void TORUNotify::SendAfterChangeMessage() { Send(false); }

std::string TORUNotify::GetListOfSubscribers() const {
  TStringList names;
  for (const auto& e : FTickets) {
    if (e.second) names.Add(e.first);
  }
  return names.CommaText();
}

void TORUNotify::ClearAllEvents() {
  // The tickets now belong to their subscribers alone; the list lets go of
  // them so that a ticket freed later is never reached from here.
  for (auto& e : FTickets) {
    if (e.second) e.second->ParentNotifyComponent = nullptr;
    e.second = nullptr;
  }
  // During a send the null entries stay, so the loop's index remains valid, and Compact drops them
  // later.
  if (FSending == 0) FTickets.clear();
}
