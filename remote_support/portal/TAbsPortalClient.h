#pragma once
// The portal client's base: the attached modules, the published events and
// the access lists (who may use the host, who is a super user), kept in step
// with the parameters stored on the gateway.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "remote_support/TRmtRecord.h"
#include "remote_support/portal/TRmtPModule.h"
#include "remote_support/portal/TRmtPortalComponent.h"

class TRmtHttpConnectionBase;

class TAbsPortalClient : public TRmtPortalComponent {
 public:
  using Sender = TRmtHttpConnectionBase*;
  TAbsPortalClient() = default;
  TAbsPortalClient(const TAbsPortalClient&) = delete;
  TAbsPortalClient& operator=(const TAbsPortalClient&) = delete;
  // Detaches every module, first to last.
  ~TAbsPortalClient() override;

  TRmtPModuleList& Modules() { return modules_; }

  // The access parameters are stored on the gateway.
  bool GwStoreParams = false;

  bool GRestrictAccess() const { return restrictAccess_; }
  // A change is stored on the gateway ("RestrictAccess") when GwStoreParams is on.
  void SetGRestrictAccess(bool v);
  // Sorted, names compared without case.
  const std::vector<std::string>& GUsers() const { return users_; }
  const std::vector<std::string>& GSuperUsers() const { return superUsers_; }
  // Replace the whole list as one change; the gateway gets one "User.Add"
  // per new name and one "User.Del" per name gone.
  void SetGUsers(const std::vector<std::string>& names);
  void SetGSuperUsers(const std::vector<std::string>& names);
  void AddGUser(const std::string& name);
  void DeleteGUser(const std::string& name);
  void AddGSuperUser(const std::string& name);
  void DeleteGSuperUser(const std::string& name);

  // Whether a gateway user may use the host: a user in GUsers may; with
  // GRestrictAccess on nobody else may; otherwise a super user may, and
  // anybody else once the local user has said yes in this session.
  bool IsUserAllowed(const std::string& user);
  bool IsSuperUser(const std::string& user) const;
  // Asks the local user, without waiting, whether a supporter on neither
  // list may connect (unless GRestrictAccess is on). Until AnswerUser
  // comes, everything about that supporter waits; everybody else goes on.
  // One question per name at a time; without a handler nobody is asked and
  // such supporters are refused.
  std::function<void(TAbsPortalClient* sender, const std::string& user)> OnAskUser;
  // The local user's answer (no answer in time counts as no): the
  // supporter's waiting messages are then handled, in order. Ignored when
  // no question is open for the name.
  void AnswerUser(const std::string& user, bool yes);
  bool IsAsking(const std::string& user);

  // Fills the access lists from a "User.Get" record without calling the gateway.
  void LoadAccessLists(TRmtRecord& params);

  // Published events (on the thread that runs the client).
  std::function<void(TAbsPortalClient*)> OnLogIn, OnLogOut;
  std::function<void(TAbsPortalClient*, TRmtValueObject*data)> OnParams, OnStart;
  std::function<void(TAbsPortalClient*, const std::string&msg)> OnError, OnFatalError;
  std::function<void(TAbsPortalClient*, const std::string&user)> OnUserLoggedIn, OnUserLoggedOut;
  std::function<void(TAbsPortalClient*, const std::string&group, const std::string&user)>
      On_UserJoinedMyGroup, On_UserLeftMyGroup, On_JoinedUsersGroup, On_LeftUsersGroup;

  virtual bool Active() const = 0;
  virtual void SetActive(bool v) = 0;
  virtual bool UserVisible() const = 0;
  virtual void SetUserVisible(bool v) = 0;
  virtual bool UserNotify() const = 0;
  virtual void SetUserNotify(bool v) = 0;
  virtual std::string LoginUserName() const = 0;
  virtual void SetLoginUserName(const std::string& v) = 0;
  virtual bool GParamsLoaded() const = 0;
  virtual void SetGParamsLoaded(bool v) = 0;

  // Services for the modules.
  virtual bool ClaimSendSlot() = 0;
  virtual void SetUserParam(Sender s, const std::string& name, const TRmtValueObject* value) = 0;
  virtual void AddUserParam(Sender s, const std::string& name, const TRmtValueObject* value) = 0;
  virtual void DelUserParam(Sender s, const std::string& name, const TRmtValueObject* value) = 0;
  virtual void BeginReceive() = 0;
  virtual void EndReceive(Sender s) = 0;
  virtual void FlushSend(Sender s) = 0;
  virtual void SendToUser(Sender s, const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) = 0;
  virtual void SendToGroup(Sender s, const std::string& group, std::unique_ptr<TRmtFunctionInfo> call) = 0;
  virtual void AddUserToGroup(Sender s, const std::string& user, const std::string& group) = 0;
  virtual void RemoveUserFromGroup(Sender s, const std::string& user, const std::string& group) = 0;
  virtual void RemoveGroup(Sender s, const std::string& group) = 0;
  virtual void LeaveUserGroup(Sender s, const std::string& user, const std::string& group) = 0;

  // Runs an event handler; events already run on the client's thread.
  void CallModuleEvent(const std::function<void()>& event) const {
    if (event) event();
  }

 protected:
  // Event fan-out: the modules' operations first, in module order, then the published event.
  void FireLoggedIn(Sender s);
  void FireLoggedOut(Sender s);
  void FireError(Sender s, const std::string& msg);
  void FireFatalError(Sender s, const std::string& msg);
  void FireStart(Sender s, TRmtValueObject* data);
  void FireParams(Sender s, TRmtRecord* params);
  void FireUserLoggedIn(Sender s, const std::string& user, bool in);
  enum class GroupEvent { UserJoinedMyGroup, UserLeftMyGroup, JoinedUsersGroup, LeftUsersGroup };
  void FireGroupEvent(Sender s, GroupEvent e, const std::string& group, const std::string& user);
  void FireBeginReceived(Sender s);
  void FireEndReceived(Sender s);
  void FireDataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call);

  // Forget the local user's answers and the open questions with what waits for them.
  void ForgetConfirmedUsers();
  // A received batch that ended without its EndReceived.
  void AbandonReceived() { inBatch_ = false; }

 private:
  std::vector<TRmtPModule*> ModulesNow() const { return modules_.Items(); }
  void SyncList(std::vector<std::string>& list, std::vector<std::string>& stored, const char* param);
  // Whether a message about the user must wait for the local user's answer.
  bool NeedsAnswer(const std::string& user);
  // Keeps the message and asks the question when it is not open yet.
  void HoldForAnswer(const std::string& user, std::function<void(Sender)> deliver);

  TRmtPModuleList modules_;
  bool restrictAccess_ = false;
  std::vector<std::string> users_, superUsers_;
  std::vector<std::string> storedUsers_, storedSuperUsers_;
  std::mutex confirmLock_;
  std::set<std::string> confirmed_, refused_;                             // names in capitals
  std::map<std::string, std::vector<std::function<void(Sender)>>> held_;  // open questions
  bool inBatch_ = false;  // between BeginReceived and EndReceived
};
