#pragma once
// Portal modules: the desktop host, the file transfer and the chat build on
// TRmtPModule. The portal client calls the virtual operations on every
// attached module; a module keeps the users subscribed to it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "remote_support/TRmtRecord.h"
#include "remote_support/portal/TRmtPortalComponent.h"

class TAbsPortalClient;
class TRmtHttpConnectionBase;
class TRmtPModule;

// A module's report about one user (joined, left).
using TRmtPModuleUserEvent = std::function<void(TRmtPModule* sender, const std::string& user)>;

// An ordered list of modules; it refers to them, it does not own them.
class TRmtPModuleList {
 public:
  // A module already listed moves to the end.
  void Add(TRmtPModule* m);
  // An unlisted module is ignored.
  void Remove(TRmtPModule* m);
  // ERmtError "TRmtPModuleList.Get returned NIL" outside the list.
  TRmtPModule* Get(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  bool Contains(const TRmtPModule* m) const;
  const std::vector<TRmtPModule*>& Items() const { return items_; }

 private:
  std::vector<TRmtPModule*> items_;
};

class TRmtPModule : public TRmtPortalComponent {
 public:
  using Sender = TRmtHttpConnectionBase*;

  TRmtPModule() = default;
  TRmtPModule(const TRmtPModule&) = delete;
  TRmtPModule& operator=(const TRmtPModule&) = delete;
  // Releases the modules linked here, then detaches from the client.
  ~TRmtPModule() override;

  TAbsPortalClient* Client() const { return client_; }
  // Detaches from the old client's list and appends to the new one's.
  void SetClient(TAbsPortalClient* client);

  bool IsSubscribed(const std::string& user);
  // True when the subscription changed.
  bool SetSubscribed(const std::string& user, bool on);
  int SubscriberCount();

  void LinkModule(TRmtPModule* m);
  void UnlinkModule(TRmtPModule* m);
  int LinkedCount() const { return linked_.Count(); }

  // Operations the portal client calls, in this order of slots.
  virtual void ResetSubscriptions(Sender sender);
  // Asked by a module that links here and is going: remove the link.
  virtual void ReleaseLink(Sender sender, TRmtPModule* module);
  virtual bool WantsToSend(Sender) { return false; }
  virtual void PrepareSend(Sender) {}
  virtual void ExecuteSend(Sender) {}
  virtual void ModuleLoggedIn(Sender) {}
  virtual void ModuleLoggedOut(Sender) {}
  virtual void ModuleError(Sender, const std::string& /*message*/) {}
  virtual void ModuleFatalError(Sender, const std::string& /*message*/) {}
  virtual void ModuleStart(Sender, TRmtValueObject* /*data*/) {}
  virtual void ModuleParams(Sender, TRmtRecord* /*params*/) {}
  virtual void BeginReceived(Sender) {}
  virtual void UserLoggedIn(Sender, const std::string& /*user*/) {}
  virtual void UserLoggedOut(Sender, const std::string& /*user*/) {}
  virtual void UserJoinedMyGroup(Sender, const std::string& /*group*/, const std::string& /*user*/) {}
  virtual void UserLeftMyGroup(Sender, const std::string& /*group*/, const std::string& /*user*/) {}
  virtual void JoinedUsersGroup(Sender, const std::string& /*group*/, const std::string& /*user*/) {}
  virtual void LeftUsersGroup(Sender, const std::string& /*group*/, const std::string& /*user*/) {}
  virtual void DataReceived(Sender, const std::string& /*user*/, TRmtFunctionInfo& /*call*/) {}
  virtual void EndReceived(Sender) {}

  // Runs an event of the module's partner objects where the module's own
  // events run; nothing happens without a client.
  void CallModuleNotifyEvent(const std::function<void()>& event) const { CallModuleEvent(event); }

 protected:
  // Runs one of the module's own events; nothing happens without a client.
  void CallModuleEvent(const std::function<void()>& event) const;

  std::mutex lock_;  // guards the subscriber record

 private:
  TAbsPortalClient* client_ = nullptr;
  TRmtPModuleList linked_;
  TRmtRecord subscribers_;
  int subscriberCount_ = 0;
};
