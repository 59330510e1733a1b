/*
 * Puts a test in the gateway's place on both sides of a module. What the module sends becomes text
 * in log, and function records sent to a user or group are also kept whole in calls, so a test can
 * compare the one and deliver the other to a second client. What the module receives is raised by
 * the test, through helpers that fire the base class's events with a null sender. A sending turn
 * happens when a test calls SendCycle.
 */
#pragma once
// A portal client without a gateway: what modules send is written down as
// lines ("group desk: FC=desk;...", "add ann to desk", "param NoViewDesktop=T").

#include <memory>
#include <string>
#include <vector>

#include "remote_support/TRmtRecord.h"
#include "remote_support/portal/TAbsPortalClient.h"

class FakePortalClient : public TAbsPortalClient {
 public:
  // Grows until the test clears it; the client itself only appends.
  std::vector<std::string> log;
  // Owns the sent records until a test moves them out or clears the list.
  std::vector<std::unique_ptr<TRmtFunctionInfo>> calls;  // in the order sent
  bool slotFree = true;
  int flushes = 0;

  bool Active() const override { return true; }
  void SetActive(bool) override {}
  bool UserVisible() const override { return true; }
  void SetUserVisible(bool) override {}
  bool UserNotify() const override { return false; }
  void SetUserNotify(bool) override {}
  std::string LoginUserName() const override { return "host"; }
  void SetLoginUserName(const std::string&) override {}
  bool GParamsLoaded() const override { return true; }
  void SetGParamsLoaded(bool) override {}

  // The first claim gets true and later ones false, until a test sets slotFree again; nothing in
  // this class frees the slot.
  bool ClaimSendSlot() override {
    const bool was = slotFree;
    slotFree = false;
    return was;
  }
  // The value is read at once and not kept, so it must not be null here.
  void SetUserParam(Sender, const std::string& name, const TRmtValueObject* value) override {
    log.push_back("param " + name + "=" + value->toCodeText());
  }
  void AddUserParam(Sender, const std::string&, const TRmtValueObject*) override {}
  void DelUserParam(Sender, const std::string&, const TRmtValueObject*) override {}
  void BeginReceive() override {}
  void EndReceive(Sender) override {}
  void FlushSend(Sender) override { ++flushes; }
  void SendToUser(Sender, const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) override {
    // Describe has to read the record before the next line moves it into calls and leaves the
    // pointer empty.
    log.push_back("to " + user + ": " + Describe(*call));
    calls.push_back(std::move(call));
  }
  void SendToGroup(Sender, const std::string& group, std::unique_ptr<TRmtFunctionInfo> call) override {
    log.push_back("group " + group + ": " + Describe(*call));
    calls.push_back(std::move(call));
  }
  void AddUserToGroup(Sender, const std::string& user, const std::string& group) override {
    log.push_back("add " + user + " to " + group);
  }
  void RemoveUserFromGroup(Sender, const std::string& user, const std::string& group) override {
    log.push_back("remove " + user + " from " + group);
  }
  void RemoveGroup(Sender, const std::string& group) override { log.push_back("drop group " + group); }
  void LeaveUserGroup(Sender, const std::string& user, const std::string& group) override {
    log.push_back("leave " + group + " of " + user);
  }

  // Runs a batch of received calls as the "Get" loop does.
  template <class F>
  void Batch(F&& body) {
    FireBeginReceived(nullptr);
    body();
    FireEndReceived(nullptr);
  }
  void Joined(const std::string& group, const std::string& user) {
    FireGroupEvent(nullptr, GroupEvent::UserJoinedMyGroup, group, user);
  }
  void Left(const std::string& group, const std::string& user) {
    FireGroupEvent(nullptr, GroupEvent::UserLeftMyGroup, group, user);
  }
  void FireJoinedUsersGroup(const std::string& group, const std::string& user) {
    FireGroupEvent(nullptr, GroupEvent::JoinedUsersGroup, group, user);
  }
  // The caller keeps the record, so a test can deliver the same one twice.
  void Received(const std::string& user, TRmtFunctionInfo& call) { FireDataReceived(nullptr, user, call); }
  void LoggedIn(const std::string& user, bool in) { FireUserLoggedIn(nullptr, user, in); }
  void Start() { FireStart(nullptr, nullptr); }
  // One send cycle of the "Put" loop.
  void SendCycle(TRmtPModule& m) {
    // The order matters: a module that has nothing to send is neither prepared nor executed.
    if (m.WantsToSend(nullptr)) {
      m.PrepareSend(nullptr);
      m.ExecuteSend(nullptr);
    }
  }

  // A call's name and the names of its fields, in order.
  static std::string Describe(const TRmtFunctionInfo& call) {
    std::string s = call.FunctionName();
    // An offer gives "putfile path,size,id", a call without fields just its name; values are left
    // out.
    for (int i = 0; i < call.Count(); ++i) s += (i ? "," : " ") + call.FieldName(i);
    return s;
  }
};
