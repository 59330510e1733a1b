#pragma once
// The portal module for text chat. A room belongs to one user and is that
// user's gateway group "chat"; the host owns a room, admits the support
// users who may join and relays every member's message to all members.
// Each room can have one room object (TRmtAbsPChatUI), which the module
// keeps informed.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "remote_support/portal/TRmtPartner.h"

class TRmtPChat;
class TRmtAbsPChatUI;

using TRmtPChatRoomEvent = std::function<void(TRmtPChat* sender, const std::string& user)>;
using TRmtPChatRoomUserEvent =
    std::function<void(TRmtPChat* sender, const std::string& chatroom, const std::string& user)>;
using TRmtPChatRoomUserMsgEvent = std::function<void(TRmtPChat* sender, const std::string& chatroom,
                                                     const std::string& user, const std::string& msg)>;

class TRmtPChat : public TRmtPartnerModule {
 public:
  using RoomEvent = TRmtPChatRoomEvent;
  using RoomUserEvent = TRmtPChatRoomUserEvent;
  using MessageEvent = TRmtPChatRoomUserMsgEvent;

  TRmtPChat() : TRmtPartnerModule("RmtPChat") {}

  bool BeTheHost = false;
  bool GwStoreParams = false;
  bool AccessControl = true;

  bool GAllowJoin() const { return allowJoin_; }
  void SetGAllowJoin(bool v);
  bool GAllowJoin_Super() const { return allowJoinSuper_; }
  void SetGAllowJoin_Super(bool v);

  RoomEvent OnNewUI, On_ChatInit, On_ChatOpen, On_ChatClose;
  TRmtPModuleUserEvent OnUserJoined, OnUserLeft;
  RoomUserEvent On_ChatUserJoined, On_ChatUserLeft;
  MessageEvent On_ChatMessage;

  void Open(const std::string& room) override;
  void Close(const std::string& room) override;
  void SendText(const std::string& room, const std::string& text);

  bool MayJoin(const std::string& user);
  int MemberCount() const { return memberCount_; }

  // The room's object, nothing when there is none.
  TRmtAbsPChatUI* UI(const std::string& room);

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
  using UIStep = std::function<void(TRmtAbsPChatUI&)>;
  void Step(const RoomEvent& e, const std::string& room);
  // Init and open: the room object is asked for first when there is none.
  void RoomStep(const RoomEvent& e, const std::string& room, const UIStep& step);
  // Fires the event, then tells the room object.
  void Report(const RoomUserEvent& e, const std::string& room, const std::string& user, const UIStep& step);
  void ToUI(const std::string& room, const UIStep& step);
  void Send(Sender s, const std::string& to, bool group, const char* field, const std::string& value,
            const std::string& user = {});

  bool allowJoin_ = true, allowJoinSuper_ = true;
  TRmtRecord members_;
  int memberCount_ = 0;
};
