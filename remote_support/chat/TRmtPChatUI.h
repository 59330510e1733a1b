#pragma once
// The room objects of the chat module: one per room (named after its
// owner), linked to the module under the room name and told of everything
// that happens in the room; TRmtPChatUI turns the reports into events for
// a window.

#include <functional>
#include <string>

#include "remote_support/portal/TRmtPartner.h"

class TRmtPChat;

class TRmtAbsPChatUI : public TRmtPartner {
 public:
  TRmtPChat* Module() const;
  // Links under UserName (the room), which must be set first ("Set
  // "UserName" before linking to RmtPChat"); nullptr unlinks.
  void SetModule(TRmtPChat* module);

  // Reports of the module, with the connection that delivers them.
  virtual void DoInit(Sender) {}
  virtual void DoOpen(Sender) {}
  virtual void DoClose(Sender) {}
  virtual void DoUserJoined(Sender, const std::string& /*user*/) {}
  virtual void DoUserLeft(Sender, const std::string& /*user*/) {}
  virtual void DoMessage(Sender, const std::string& /*user*/, const std::string& /*msg*/) {}

  // The local user's text for this room; nothing without a module.
  void Send(const std::string& text);
};

class TRmtPChatUI : public TRmtAbsPChatUI {
 public:
  using TRmtPChatUIEvent = std::function<void(TRmtPChatUI* sender)>;

  // Open count above 0; true requests open, false ends it and requests close.
  bool Active() const { return openCount_ > 0; }
  void SetActive(bool v);
  // The user and text of the last report.
  const std::string& Recv_User() const { return recvUser_; }
  const std::string& Recv_Message() const { return recvMessage_; }

  TRmtPChatUIEvent OnInit, OnOpen, OnClose, OnError, OnLogOut, OnUserJoined, OnUserLeft, OnMessage;

  void DoLogOut(Sender s) override;
  void DoError(Sender s) override;
  void DoInit(Sender s) override;
  void DoOpen(Sender s) override;
  void DoClose(Sender s) override;
  void DoUserJoined(Sender s, const std::string& user) override;
  void DoUserLeft(Sender s, const std::string& user) override;
  void DoMessage(Sender s, const std::string& user, const std::string& msg) override;

 private:
  void Raise(const TRmtPChatUIEvent& e);

  int openCount_ = 0;
  std::string recvUser_, recvMessage_;
};
