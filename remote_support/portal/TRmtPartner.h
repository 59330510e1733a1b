#pragma once
// Partner objects of a portal module: at most one per user or room name
// (compared without case), linked to the module under that name and told of
// what happens there; the chat and the file transfer build on these.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "remote_support/portal/TRmtPModule.h"

class TRmtPartnerModule;

class TRmtPartner {
 public:
  using Sender = TRmtHttpConnectionBase*;

  TRmtPartner(const TRmtPartner&) = delete;
  TRmtPartner& operator=(const TRmtPartner&) = delete;
  // Unlinks from the module.
  virtual ~TRmtPartner();

  const std::string& UserName() const { return userName_; }
  // A linked object cannot lose its name ("Can not clear "UserName" while
  // linked to <module>"); a new name links it under that name.
  void SetUserName(const std::string& name);

  // Reports every module makes, with the connection that delivers them.
  virtual void DoLogOut(Sender) {}
  virtual void DoError(Sender) {}

  // Requests of the local user for this name; nothing without a module.
  void Open();
  void Close();

 protected:
  TRmtPartner() = default;
  TRmtPartnerModule* Linked() const { return module_; }
  // Links under UserName, which must be set first ("Set "UserName" before
  // linking to <module>"); nullptr unlinks.
  void Link(TRmtPartnerModule* module);
  // Runs an event where the module runs its events; at once without one.
  void Notify(const std::function<void()>& event) const;

 private:
  friend class TRmtPartnerModule;
  void Unlinked() { module_ = nullptr; }  // by the module, which has let go already

  TRmtPartnerModule* module_ = nullptr;
  std::string userName_;
};

class TRmtPartnerModule : public TRmtPModule {
 public:
  // Unlinks every partner object.
  ~TRmtPartnerModule() override;

  // Called by the objects; registering a second one for a name unlinks the first.
  void RegisterUI(TRmtPartner* ui);
  void UnregisterUI(TRmtPartner* ui);

  virtual void Open(const std::string& name) = 0;
  virtual void Close(const std::string& name) = 0;

  // Every partner object hears of a log-out or an error.
  void ModuleLoggedOut(Sender s) override;
  void ModuleError(Sender s, const std::string& message) override;
  void ModuleFatalError(Sender s, const std::string& message) override;

 protected:
  // name: how messages call the module ("RmtPChat").
  explicit TRmtPartnerModule(const char* name) : name_(name) {}
  TRmtPartner* Partner(const std::string& name);
  // A step may unlink its object (an error does).
  void ToEveryPartner(const std::function<void(TRmtPartner&)>& step);

 private:
  friend class TRmtPartner;
  const char* name_;
  std::mutex uiLock_;
  std::map<std::string, TRmtPartner*> uis_;  // by name in capitals; not owned
};
