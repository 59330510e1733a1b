/*
 * Passes the local user's text to the chat module and turns the module's reports into window
 * events. TRmtPChatUI counts opens against closes and raises OnOpen and OnClose only when the
 * count leaves or reaches 0.
 */
#include "remote_support/chat/TRmtPChatUI.h"

#include "remote_support/chat/TRmtPChat.h"

TRmtPChat* TRmtAbsPChatUI::Module() const { return static_cast<TRmtPChat*>(Linked()); }

void TRmtAbsPChatUI::SetModule(TRmtPChat* module) { Link(module); }

void TRmtAbsPChatUI::Send(const std::string& text) {
  if (Module() && !UserName().empty()) Module()->SendText(UserName(), text);
}

void TRmtPChatUI::Raise(const TRmtPChatUIEvent& e) {
  if (e) Notify([&] { e(this); });
}

void TRmtPChatUI::SetActive(bool v) {
  if (v) {
    Open();
  } else {
    // Cleared before Close, so a DoClose that follows finds 0 and raises no OnClose.
    openCount_ = 0;
    Close();
  }
}

void TRmtPChatUI::DoInit(Sender) { Raise(OnInit); }

void TRmtPChatUI::DoOpen(Sender) {
  if (openCount_++ == 0) Raise(OnOpen);
}

void TRmtPChatUI::DoClose(Sender) {
  if (openCount_ <= 0) return;
  if (--openCount_ == 0) Raise(OnClose);
}

void TRmtPChatUI::DoError(Sender) {
  openCount_ = 0;
  Raise(OnError);
}

void TRmtPChatUI::DoLogOut(Sender) {
  openCount_ = 0;
  Raise(OnLogOut);
}

void TRmtPChatUI::DoUserJoined(Sender, const std::string& user) {
  // Stored before the event, whose handler gets only the sender and reads the name through
  // Recv_User.
  recvUser_ = user;
  Raise(OnUserJoined);
}

void TRmtPChatUI::DoUserLeft(Sender, const std::string& user) {
  recvUser_ = user;
  Raise(OnUserLeft);
}

void TRmtPChatUI::DoMessage(Sender, const std::string& user, const std::string& msg) {
  recvUser_ = user;
  recvMessage_ = msg;
  Raise(OnMessage);
}
