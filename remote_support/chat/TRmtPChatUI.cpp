#include "remote_support/chat/TRmtPChatUI.h"

#include "remote_support/RmtErrors.h"
#include "remote_support/chat/TRmtPChat.h"

TRmtAbsPChatUI::~TRmtAbsPChatUI() {
  if (module_) module_->UnregisterUI(this);
}

void TRmtAbsPChatUI::SetModule(TRmtPChat* module) {
  if (module == module_) return;
  if (module && userName_.empty()) throw ERmtError("Set \"UserName\" before linking to RmtPChat");
  if (module_) module_->UnregisterUI(this);
  module_ = module;
  if (module_) module_->RegisterUI(this);
}

void TRmtAbsPChatUI::SetUserName(const std::string& name) {
  if (name == userName_) return;
  if (name.empty() && module_) throw ERmtError("Can not clear \"UserName\" while linked to RmtPChat");
  TRmtPChat* linked = module_;
  if (linked) linked->UnregisterUI(this);
  userName_ = name;
  if (linked) linked->RegisterUI(this);
}

void TRmtAbsPChatUI::Open() {
  if (module_ && !userName_.empty()) module_->Open(userName_);
}

void TRmtAbsPChatUI::Close() {
  if (module_ && !userName_.empty()) module_->Close(userName_);
}

void TRmtAbsPChatUI::Send(const std::string& text) {
  if (module_ && !userName_.empty()) module_->SendText(userName_, text);
}

void TRmtPChatUI::Raise(const TRmtPChatUIEvent& e) {
  if (!e) return;
  if (TRmtPChat* m = Module())
    m->CallModuleNotifyEvent([&] { e(this); });
  else
    e(this);
}

void TRmtPChatUI::SetActive(bool v) {
  if (v) {
    Open();
  } else {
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
