#include "remote_support/chat/TRmtPChat.h"

#include <memory>

#include "remote_support/RmtConvert.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/portal/TAbsPortalClient.h"

namespace {

bool IsText(TRmtValueKind k) {
  return k == TRmtValueKind::String || k == TRmtValueKind::Text || k == TRmtValueKind::WideString;
}

}  // namespace

void TRmtPChat::SetGAllowJoin(bool v) {
  if (allowJoin_ == v) return;
  if (GwStoreParams && Client()) {
    const TRmtBooleanValue value(!v);
    Client()->SetUserParam(nullptr, "NoChat", &value);
  }
  allowJoin_ = v;
}

void TRmtPChat::SetGAllowJoin_Super(bool v) {
  if (allowJoinSuper_ == v) return;
  if (GwStoreParams && Client()) {
    const TRmtBooleanValue value(!v);
    Client()->SetUserParam(nullptr, "NoSuperChat", &value);
  }
  allowJoinSuper_ = v;
}

bool TRmtPChat::MayJoin(const std::string& user) {
  TAbsPortalClient* c = Client();
  if (!AccessControl) return true;
  if (!c) return false;
  return (allowJoin_ && c->IsUserAllowed(user)) || (allowJoinSuper_ && c->IsSuperUser(user));
}

std::string TRmtPChat::MyRoom() const { return Client() ? Client()->LoginUserName() : std::string(); }

bool TRmtPChat::IsMyRoom(const std::string& room) const { return Client() && RmtSameName(room, MyRoom()); }

bool TRmtPChat::IsMember(const std::string& user) const {
  return !members_.IsNull(user) && members_.AsBoolean(user);
}

void TRmtPChat::Step(const RoomEvent& e, const std::string& room) {
  CallModuleEvent([&] {
    if (e) e(this, room);
  });
}

void TRmtPChat::RoomStep(const RoomEvent& e, const std::string& room) {
  if (OnNewUI && roomsWithUI_.insert(RmtUpperCase(room)).second) Step(OnNewUI, room);
  Step(e, room);
}

void TRmtPChat::Send(Sender s, const std::string& to, bool group, const char* field, const std::string& value,
                     const std::string& user) {
  if (!Client()) return;
  auto call = std::make_unique<TRmtFunctionInfo>();
  call->SetFunctionName(std::string(field) == "s" ? "msg" : "chat");
  call->SetAsString(field, value);
  if (!user.empty()) call->SetAsString("user", user);
  if (group)
    Client()->SendToGroup(s, to, std::move(call));
  else
    Client()->SendToUser(s, to, std::move(call));
}

void TRmtPChat::Open(const std::string& room) {
  if (!Client()) return;
  if (BeTheHost) {
    Client()->AddUserToGroup(nullptr, room, "chat");
  } else {
    auto call = std::make_unique<TRmtFunctionInfo>();
    call->SetFunctionName("chat");
    Client()->SendToUser(nullptr, room, std::move(call));
  }
}

void TRmtPChat::Close(const std::string& room) {
  if (!Client()) return;
  if (IsMyRoom(room)) {
    Client()->RemoveGroup(nullptr, "chat");
    members_.Clear();
    memberCount_ = 0;
  } else if (IsMember(room)) {
    Client()->RemoveUserFromGroup(nullptr, room, "chat");
  } else {
    Client()->LeaveUserGroup(nullptr, room, "chat");
  }
}

void TRmtPChat::SendText(const std::string& room, const std::string& text) {
  if (IsMyRoom(room)) {
    Send(nullptr, "chat", true, "s", text);
    return;
  }
  if (!IsSubscribed(room)) Open(room);
  Send(nullptr, room, false, "s", text);
}

void TRmtPChat::ResetSubscriptions(Sender s) {
  TRmtPModule::ResetSubscriptions(s);
  members_.Clear();
  memberCount_ = 0;
}

void TRmtPChat::ModuleParams(Sender, TRmtRecord* params) {
  if (!GwStoreParams || !params) return;
  allowJoin_ = !(params->IsNull("NoChat") ? false : params->AsBoolean("NoChat"));
  allowJoinSuper_ = !(params->IsNull("NoSuperChat") ? false : params->AsBoolean("NoSuperChat"));
}

void TRmtPChat::UserJoinedMyGroup(Sender s, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, true)) return;
  members_.SetAsBoolean(user, true);
  ++memberCount_;
  CallModuleEvent([&] {
    if (OnUserJoined) OnUserJoined(this, user);
  });
  const std::string room = MyRoom();
  if (memberCount_ == 1) RoomStep(On_ChatOpen, room);
  CallModuleEvent([&] {
    if (On_ChatUserJoined) On_ChatUserJoined(this, room, user);
  });
  Send(s, "chat", true, "add", user);
}

void TRmtPChat::UserLeftMyGroup(Sender s, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, false)) return;
  if (IsMember(user)) {
    members_.SetIsNull(user, true);
    if (memberCount_ > 0) --memberCount_;
  }
  const std::string room = MyRoom();
  CallModuleEvent([&] {
    if (On_ChatUserLeft) On_ChatUserLeft(this, room, user);
  });
  if (memberCount_ == 0) Step(On_ChatClose, room);
  Send(s, "chat", true, "rem", user);
  CallModuleEvent([&] {
    if (OnUserLeft) OnUserLeft(this, user);
  });
}

void TRmtPChat::JoinedUsersGroup(Sender, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !MayJoin(user) || !SetSubscribed(user, true)) return;
  CallModuleEvent([&] {
    if (OnUserJoined) OnUserJoined(this, user);
  });
  RoomStep(On_ChatOpen, user);
}

void TRmtPChat::LeftUsersGroup(Sender, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, false)) return;
  Step(On_ChatClose, user);
  CallModuleEvent([&] {
    if (OnUserLeft) OnUserLeft(this, user);
  });
}

void TRmtPChat::DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  const std::string name = RmtUpperCase(call.FunctionName());
  const bool subscribed = IsSubscribed(user);
  const bool member = subscribed && IsMember(user);  // in my room
  const bool owner = subscribed && !member;          // of a room I am in
  auto text = [&](const char* f) { return IsText(call.IsType(f)) ? call.AsString(f) : std::string(); };
  auto userEvent = [&](const RoomUserEvent& e, const std::string& room, const std::string& who) {
    CallModuleEvent([&] {
      if (e) e(this, room, who);
    });
  };
  if (name == "CHAT") {
    if (!subscribed) {
      if (BeTheHost && call.Count() == 0 && MayJoin(user)) {
        RoomStep(On_ChatInit, MyRoom());
        if (Client()) Client()->AddUserToGroup(s, user, "chat");
      }
    } else if (owner) {
      if (IsText(call.IsType("add")))
        userEvent(On_ChatUserJoined, user, text("add"));
      else if (IsText(call.IsType("rem")))
        userEvent(On_ChatUserLeft, user, text("rem"));
      else if (call.Count() == 0)
        userEvent(On_ChatUserJoined, user, user);
    }
    return;
  }
  if (name != "MSG" || !IsText(call.IsType("s"))) return;
  const std::string msg = call.AsString("s");
  auto message = [&](const std::string& room, const std::string& from) {
    CallModuleEvent([&] {
      if (On_ChatMessage) On_ChatMessage(this, room, from, msg);
    });
  };
  if (member) {
    message(MyRoom(), user);
    Send(s, "chat", true, "s", msg, user);
  } else if (owner) {
    message(user, IsText(call.IsType("user")) ? call.AsString("user") : user);
  }
}
