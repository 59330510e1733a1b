#pragma once
// TORUNotify: publish and subscribe for one kind of event. A subscriber asks
// for a ticket, sets the handlers it wants and ends the subscription with
// DeleteAndTidy. The sender calls SendBeforeChangeMessage, makes the change,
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

class TORUNotify {
 public:
  explicit TORUNotify(const std::string& AName = "");
  ~TORUNotify();  // lets go of every ticket (ClearAllEvents) without freeing them
  TORUNotify(const TORUNotify&) = delete;
  TORUNotify& operator=(const TORUNotify&) = delete;

  const std::string& Name() const { return FName; }
  bool Disabled() const { return FDisabled; }
  void SetDisabled(bool AValue) { FDisabled = AValue; }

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
