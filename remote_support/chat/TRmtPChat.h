#pragma once
// The portal module for text chat. A room belongs to one user and is that
// user's gateway group "chat"; the host owns a room, admits the support
// users who may join and relays every member's message to all members.

#include <functional>
#include <set>
#include <string>

#include "remote_support/portal/TRmtPModule.h"

class TRmtPChat : public TRmtPModule {
 public:
  using RoomEvent = std::function<void(TRmtPChat* sender, const std::string& room)>;
  using RoomUserEvent =
      std::function<void(TRmtPChat* sender, const std::string& room, const std::string& user)>;
  using MessageEvent = std::function<void(TRmtPChat* sender, const std::string& room, const std::string& user,
                                          const std::string& msg)>;

  bool BeTheHost = false;
  bool GwStoreParams = false;
  bool AccessControl = true;

  bool GAllowJoin() const { return allowJoin_; }
  void SetGAllowJoin(bool v);
  bool GAllowJoin_Super() const { return allowJoinSuper_; }
  void SetGAllowJoin_Super(bool v);

  RoomEvent OnNewUI, On_ChatInit, On_ChatOpen, On_ChatClose;
  std::function<void(TRmtPChat*sender, const std::string&user)> OnUserJoined, OnUserLeft;
  RoomUserEvent On_ChatUserJoined, On_ChatUserLeft;
  MessageEvent On_ChatMessage;

  void Open(const std::string& room);
  void Close(const std::string& room);
  void SendText(const std::string& room, const std::string& text);

  bool MayJoin(const std::string& user);
  int MemberCount() const { return memberCount_; }

  void ResetSubscriptions(Sender s) override;
  void ModuleParams(Sender s, TRmtRecord* params) override;
  void UserJoinedMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void UserLeftMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void JoinedUsersGroup(Sender s, const std::string& group, const std::string& user) override;
  void LeftUsersGroup(Sender s, const std::string& group, const std::string& user) override;
  void DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) override;

 private:
  bool IsMyRoom(const std::string& room) const;
  std::string MyRoom() const;
  bool IsMember(const std::string& user) const;
  void Step(const RoomEvent& e, const std::string& room);
  // Init and open: the room's window is asked for first when it has none.
  void RoomStep(const RoomEvent& e, const std::string& room);
  void Send(Sender s, const std::string& to, bool group, const char* field, const std::string& value,
            const std::string& user = {});

  bool allowJoin_ = true, allowJoinSuper_ = true;
  TRmtRecord members_;
  int memberCount_ = 0;
  std::set<std::string> roomsWithUI_;  // names in capitals
};
