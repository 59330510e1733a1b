/*
 * Keeps one user-interaction service for the whole process and implements the scripted one, which
 * answers from queues and records what it is shown. A mutex covers reading and replacing the slot,
 * while calls on the service itself run outside it. A guard remembers the installed service,
 * installs another and puts the first back when it ends, so nested guards must end in reverse
 * order.
 */
#include "platform/UserInteraction.h"

#include <mutex>

namespace {

std::mutex& UiMutex() {
  static std::mutex m;
  return m;
}

// Created on first use, so it works even during static initialisation. Callers must hold UiMutex.
std::shared_ptr<IUserInteraction>& UiSlot() {
  static std::shared_ptr<IUserInteraction> ui = std::make_shared<TScriptedUserInteraction>();
  return ui;
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes:
      return TModalResult::mrYes;
    case TMsgDlgBtn::mbNo:
      return TModalResult::mrNo;
    case TMsgDlgBtn::mbOK:
      return TModalResult::mrOk;
    case TMsgDlgBtn::mbCancel:
      return TModalResult::mrCancel;
    case TMsgDlgBtn::mbAbort:
      return TModalResult::mrAbort;
    case TMsgDlgBtn::mbRetry:
      return TModalResult::mrRetry;
    case TMsgDlgBtn::mbIgnore:
      return TModalResult::mrIgnore;
    case TMsgDlgBtn::mbAll:
      return TModalResult::mrAll;
  }
  return TModalResult::mrNone;
}

IUserInteraction::~IUserInteraction() = default;

// The returned copy keeps the service alive even if another one is installed meanwhile; the plain
// reference from UserInteraction does not.
std::shared_ptr<IUserInteraction> CurrentUserInteraction() {
  std::lock_guard<std::mutex> lock(UiMutex());
  return UiSlot();
}

IUserInteraction& UserInteraction() {
  std::lock_guard<std::mutex> lock(UiMutex());
  return *UiSlot();
}

// A null argument is replaced here so that the slot is never empty, since UserInteraction
// dereferences it unchecked.
void SetUserInteraction(std::shared_ptr<IUserInteraction> ui) {
  std::lock_guard<std::mutex> lock(UiMutex());
  UiSlot() = ui ? std::move(ui) : std::make_shared<TScriptedUserInteraction>();
}

// With only mrNo queued and the default left alone, two calls return mrNo, then mrYes. The answer
// is recorded with the dialog.
TModalResult TScriptedUserInteraction::MessageDlg(const std::string& text, TMsgDlgType type,
                                                  const TMsgDlgButtons& buttons, const std::string& caption) {
  TModalResult answer = defaultAnswer_;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  dialogs_.push_back(Shown{text, type, buttons, caption, answer});
  return answer;
}

void TScriptedUserInteraction::ShowMessage(const std::string& text) { messages_.push_back(text); }
void TScriptedUserInteraction::ShowError(const std::string& text) { errors_.push_back(text); }
void TScriptedUserInteraction::FlashMessage(const std::string& text, double) { flashes_.push_back(text); }

void TScriptedUserInteraction::ProgressBegin(const std::string& caption, int max) {
  progressActive_ = true;
  progress_.push_back("begin " + caption + " " + std::to_string(max));
}

void TScriptedUserInteraction::ProgressStep(int position, const std::string& text) {
  progress_.push_back("step " + std::to_string(position) + (text.empty() ? "" : " " + text));
}

void TScriptedUserInteraction::ProgressEnd() {
  progressActive_ = false;
  progress_.push_back("end");
}

bool TScriptedUserInteraction::PressProgressCancel() {
  if (!cancelHandler_) return false;
  // The handler is run from a copy because it may itself set or remove the cancel handler, which
  // would destroy the function while it runs.
  const auto handler = cancelHandler_;
  handler();
  return true;
}

void TScriptedUserInteraction::ProcessMessages() { ++processMessages_; }

std::string TScriptedUserInteraction::AskForText(const std::string&, const std::string& prompt,
                                                 const std::string& def) {
  prompts_.push_back(prompt);
  // Queued text wins even when questions are set to be cancelled.
  if (!texts_.empty()) {
    std::string s = texts_.front();
    texts_.pop_front();
    return s;
  }
  return cancelText_ ? std::string() : def;
}

// Queued answers and texts, the defaults, the cancel handler and the progress-active flag all
// stay.
void TScriptedUserInteraction::ClearRecords() {
  dialogs_.clear();
  messages_.clear();
  errors_.clear();
  flashes_.clear();
  prompts_.clear();
  progress_.clear();
  processMessages_ = 0;
}

UserInteractionGuard::UserInteractionGuard()
    : previous_(CurrentUserInteraction()), scripted_(std::make_shared<TScriptedUserInteraction>()) {
  SetUserInteraction(scripted_);
}

UserInteractionGuard::UserInteractionGuard(std::shared_ptr<IUserInteraction> ui)
    : previous_(CurrentUserInteraction()) {
  // The cast must come before the move empties ui. Scripted() stays null when ui is of another
  // kind.
  scripted_ = std::dynamic_pointer_cast<TScriptedUserInteraction>(ui);
  SetUserInteraction(std::move(ui));
}

UserInteractionGuard::~UserInteractionGuard() { SetUserInteraction(previous_); }
