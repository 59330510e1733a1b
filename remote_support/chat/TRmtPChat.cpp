/*
 * Turns gateway group changes and incoming calls into room events, and room actions into gateway
 * calls. A subscribed user with an entry in members_ is a member of the local room; a subscribed
 * user without one is taken as the owner of a room joined elsewhere, and DataReceived picks its
 * branch by that. memberCount_ follows members_, and its step from 0 to 1 opens the local room
 * while a return to 0 closes it. Reports go to the event handler first and then to the linked room
 * object.
 */
#include "remote_support/chat/TRmtPChat.h"

#include <memory>

#include "remote_support/RmtConvert.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/chat/TRmtPChatUI.h"
#include "remote_support/portal/TAbsPortalClient.h"

namespace {

bool IsText(TRmtValueKind k) {
  return k == TRmtValueKind::String || k == TRmtValueKind::Text || k == TRmtValueKind::WideString;
}

}  // namespace

// The cast holds only while the partners linked to this module are TRmtAbsPChatUI objects.
TRmtAbsPChatUI* TRmtPChat::UI(const std::string& room) { return static_cast<TRmtAbsPChatUI*>(Partner(room)); }

void TRmtPChat::ToUI(const std::string& room, const UIStep& step) {
  if (TRmtAbsPChatUI* ui = UI(room)) step(*ui);
}

void TRmtPChat::SetGAllowJoin(bool v) {
  if (allowJoin_ == v) return;
  if (GwStoreParams && Client()) {
    // The gateway parameter is the inverse of the flag: allowing chat stores NoChat as false.
    // ModuleParams turns it back, and a missing parameter there means allowed.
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
  // With access control off everyone may join, even without a client; with it on, a missing client
  // refuses. Either permission is enough, so a super user can still join when allowJoin_ is false.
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

void TRmtPChat::RoomStep(const RoomEvent& e, const std::string& room, const UIStep& step) {
  // The handler of OnNewUI gets the chance to link a room object here; ToUI looks it up again
  // afterwards, so a new object receives this very step.
  if (!UI(room) && OnNewUI) Step(OnNewUI, room);
  Step(e, room);
  ToUI(room, step);
}

void TRmtPChat::Report(const RoomUserEvent& e, const std::string& room, const std::string& user,
                       const UIStep& step) {
  CallModuleEvent([&] {
    if (e) e(this, room, user);
  });
  ToUI(room, step);
}

void TRmtPChat::Send(Sender s, const std::string& to, bool group, const char* field, const std::string& value,
                     const std::string& user) {
  if (!Client()) return;
  auto call = std::make_unique<TRmtFunctionInfo>();
  // The field decides the call: "s" travels as "msg", while "add" and "rem" travel as "chat".
  // DataReceived tells them apart by these names.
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
  // In both branches room is the other user's name. A host puts that user into its own group at
  // once; otherwise a "chat" call without parameters goes out, which a host's DataReceived takes
  // as a request to join.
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
  // The three cases are ending the own room for everybody, removing one member from it, and
  // leaving a room that belongs to someone else.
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
  // Text for the own room goes straight to the group without a "user" field, so receivers show the
  // owner as its author. Text for another room goes to its owner, who relays it.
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
  // Goes on only when SetSubscribed answers true, so a join it turns down changes neither the
  // member list nor the count.
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, true)) return;
  // The list and the count are updated before any handler runs, so MemberCount already includes
  // the new user there.
  members_.SetAsBoolean(user, true);
  ++memberCount_;
  CallModuleEvent([&] {
    if (OnUserJoined) OnUserJoined(this, user);
  });
  const std::string room = MyRoom();
  // Only the first member opens the room: with A and then B joining, the count goes 1, 2 and
  // On_ChatOpen fires for A alone, while both are reported as joined.
  if (memberCount_ == 1) RoomStep(On_ChatOpen, room, [s](TRmtAbsPChatUI& ui) { ui.DoOpen(s); });
  Report(On_ChatUserJoined, room, user, [&](TRmtAbsPChatUI& ui) { ui.DoUserJoined(s, user); });
  Send(s, "chat", true, "add", user);
}

void TRmtPChat::UserLeftMyGroup(Sender s, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, false)) return;
  // The count drops only for a user who has an entry, which keeps it in step with members_ after
  // Close or ResetSubscriptions has emptied both.
  if (IsMember(user)) {
    members_.SetIsNull(user, true);
    if (memberCount_ > 0) --memberCount_;
  }
  const std::string room = MyRoom();
  Report(On_ChatUserLeft, room, user, [&](TRmtAbsPChatUI& ui) { ui.DoUserLeft(s, user); });
  // The departure is reported before the close, so the room object hears of the last user while
  // the room is still open.
  if (memberCount_ == 0) {
    Step(On_ChatClose, room);
    ToUI(room, [s](TRmtAbsPChatUI& ui) { ui.DoClose(s); });
  }
  Send(s, "chat", true, "rem", user);
  CallModuleEvent([&] {
    if (OnUserLeft) OnUserLeft(this, user);
  });
}

void TRmtPChat::JoinedUsersGroup(Sender s, const std::string& group, const std::string& user) {
  // Here user is the owner of the joined room, and the room goes by that name. No entry is made in
  // members_, which is what marks this user as an owner in DataReceived.
  if (!RmtSameName(group, "chat") || !MayJoin(user) || !SetSubscribed(user, true)) return;
  CallModuleEvent([&] {
    if (OnUserJoined) OnUserJoined(this, user);
  });
  RoomStep(On_ChatOpen, user, [s](TRmtAbsPChatUI& ui) { ui.DoOpen(s); });
}

void TRmtPChat::LeftUsersGroup(Sender s, const std::string& group, const std::string& user) {
  if (!RmtSameName(group, "chat") || !SetSubscribed(user, false)) return;
  Step(On_ChatClose, user);
  ToUI(user, [s](TRmtAbsPChatUI& ui) { ui.DoClose(s); });
  CallModuleEvent([&] {
    if (OnUserLeft) OnUserLeft(this, user);
  });
}

void TRmtPChat::DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  const std::string name = RmtUpperCase(call.FunctionName());
  const bool subscribed = IsSubscribed(user);
  // Membership is tested first, so a subscribed user is never both; an unsubscribed one is
  // neither, and its messages are dropped.
  const bool member = subscribed && IsMember(user);  // in my room
  const bool owner = subscribed && !member;          // of a room I am in
  auto text = [&](const char* f) { return IsText(call.IsType(f)) ? call.AsString(f) : std::string(); };
  auto joined = [&](const std::string& room, const std::string& who) {
    Report(On_ChatUserJoined, room, who, [&](TRmtAbsPChatUI& ui) { ui.DoUserJoined(s, who); });
  };
  auto left = [&](const std::string& room, const std::string& who) {
    Report(On_ChatUserLeft, room, who, [&](TRmtAbsPChatUI& ui) { ui.DoUserLeft(s, who); });
  };
  if (name == "CHAT") {
    if (!subscribed) {
      // A bare "chat" call from a stranger asks to be let in. The room is announced with
      // On_ChatInit before the user is added; the opening itself follows in UserJoinedMyGroup.
      if (BeTheHost && call.Count() == 0 && MayJoin(user)) {
        RoomStep(On_ChatInit, MyRoom(), [s](TRmtAbsPChatUI& ui) { ui.DoInit(s); });
        if (Client()) Client()->AddUserToGroup(s, user, "chat");
      }
    } else if (owner) {
      // Only a room's owner may report its comings and goings. A bare "chat" call from the owner
      // reports the owner as joined, and a member's "chat" call is ignored.
      if (IsText(call.IsType("add")))
        joined(user, text("add"));
      else if (IsText(call.IsType("rem")))
        left(user, text("rem"));
      else if (call.Count() == 0)
        joined(user, user);
    }
    return;
  }
  if (name != "MSG" || !IsText(call.IsType("s"))) return;
  const std::string msg = call.AsString("s");
  auto message = [&](const std::string& room, const std::string& from) {
    CallModuleEvent([&] {
      if (On_ChatMessage) On_ChatMessage(this, room, from, msg);
    });
    ToUI(room, [&](TRmtAbsPChatUI& ui) { ui.DoMessage(s, from, msg); });
  };
  if (member) {
    // The author is the user who delivered the call; a "user" field sent by a member is not read.
    // The relay then adds that name, so the other members see who wrote it and not the owner.
    message(MyRoom(), user);
    Send(s, "chat", true, "s", msg, user);
  } else if (owner) {
    // A relayed message carries its author in "user"; without that field the owner wrote it.
    message(user, IsText(call.IsType("user")) ? call.AsString("user") : user);
  }
}
