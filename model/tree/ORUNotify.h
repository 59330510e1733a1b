#pragma once
// TORUNotify: publish and subscribe for one kind of event. A subscriber calls
// Subscribe and keeps the TORUSubscription it returns as a member: the
// subscription ends when that member is destroyed, so a window that is gone
// is never called again.
//
//   FNewFile = DM().NotifyNewFileLoaded.Subscribe("MainForm", nullptr,
//                                                 [this](TORUNotify*) { HandleNewFileLoaded(); });
//
// (The older form: ask for a ticket, set its handlers and end it with
// DeleteAndTidy.) The sender calls SendBeforeChangeMessage, makes the change,
// then SendAfterChangeMessage. A before-change handler's exception stops the
// loop and reaches the sender; after-change exceptions are swallowed one by
// one. Handlers run in subscription order. A ticket ended while a message is
// being sent is not called afterwards; tickets added meanwhile wait for the
// next message.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TORUNotify;

using TORUNotifyEvent = std::function<void(TORUNotify* ASender)>;

class TORUNotifyTicket {
 public:
  TORUNotifyEvent BeforeChangeEvent;
  TORUNotifyEvent AfterChangeEvent;
  // The notifier that issued the ticket; null once it has let go of it.
  TORUNotify* ParentNotifyComponent = nullptr;

  // Ends the subscription and frees the ticket; never raises.
  void DeleteAndTidy();

 private:
  friend class TORUNotify;
  explicit TORUNotifyTicket(TORUNotify* AParent) : ParentNotifyComponent(AParent) {}
  ~TORUNotifyTicket() = default;
  TORUNotifyTicket(const TORUNotifyTicket&) = delete;
  TORUNotifyTicket& operator=(const TORUNotifyTicket&) = delete;
};

// One subscription to a notifier; move-only. Destroying or resetting it ends
// the subscription (safe also after the notifier is gone, and while the
// notifier is sending: a subscription ended then is not called afterwards).
class TORUSubscription {
 public:
  TORUSubscription() = default;
  TORUSubscription(TORUSubscription&& AOther) noexcept;
  TORUSubscription& operator=(TORUSubscription&& AOther) noexcept;
  TORUSubscription(const TORUSubscription&) = delete;
  TORUSubscription& operator=(const TORUSubscription&) = delete;
  ~TORUSubscription() { Reset(); }

  // Ends the subscription now; never raises.
  void Reset() noexcept;
  bool Active() const { return FTicket != nullptr; }

 private:
  friend class TORUNotify;
  explicit TORUSubscription(TORUNotifyTicket* ATicket) : FTicket(ATicket) {}
  TORUNotifyTicket* FTicket = nullptr;
};

class TORUNotify {
 public:
  explicit TORUNotify(const std::string& AName = "");
  ~TORUNotify();  // lets go of every ticket (ClearAllEvents) without freeing them
  TORUNotify(const TORUNotify&) = delete;
  TORUNotify& operator=(const TORUNotify&) = delete;

  const std::string& Name() const { return FName; }
  bool Disabled() const { return FDisabled; }
  void SetDisabled(bool AValue) { FDisabled = AValue; }

  // Subscribes the handlers (either may be empty) under the subscriber's name.
  [[nodiscard]] TORUSubscription Subscribe(const std::string& ASubscriberName, TORUNotifyEvent ABefore,
                                           TORUNotifyEvent AAfter = {});
  // An empty name is replaced by the ticket's 1-based position.
  TORUNotifyTicket* GetNotificationTicket(const std::string& ASubscriberName);
  void SendBeforeChangeMessage();
  void SendAfterChangeMessage();
  std::string GetListOfSubscribers() const;  // comma text
  // Lets go of every ticket (they are not freed; their subscribers end them).
  void ClearAllEvents();

 private:
  friend class TORUNotifyTicket;
  bool RemoveTicket(TORUNotifyTicket* ATicket);  // false when the list does not hold it
  void Send(bool ABefore);
  void Compact();

  std::string FName;
  bool FDisabled = false;
  std::vector<std::pair<std::string, TORUNotifyTicket*>> FTickets;  // null: removed while sending
  int FSending = 0;
};
