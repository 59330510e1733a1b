#pragma once
// The user-interaction service: questions, message boxes, flash messages,
// progress and "let pending messages run". The program installs the Qt
// implementation; tests and headless runs use TScriptedUserInteraction,
// which is installed by default.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll };
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;
enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrAll };

inline const TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline const TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline const TMsgDlgButtons mbOKOnly{TMsgDlgBtn::mbOK};

// The result a button gives (mbOK -> mrOk, ...).
TModalResult ModalResultOf(TMsgDlgBtn button);

class IUserInteraction {
 public:
  virtual ~IUserInteraction();
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                                  const std::string& caption = "") = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // A message that closes itself after the given time.
  virtual void FlashMessage(const std::string& text, double seconds) = 0;
  virtual void ProgressBegin(const std::string& caption, int max) = 0;
  virtual void ProgressStep(int position, const std::string& text = "") = 0;
  virtual void ProgressEnd() = 0;
  // The progress window offers Cancel while a handler is set; nullptr removes it.
  virtual void SetProgressCancelHandler(std::function<void()> handler) { (void)handler; }
  virtual void ProcessMessages() = 0;
  // The text entered, "" when cancelled.
  virtual std::string AskForText(const std::string& caption, const std::string& prompt,
                                 const std::string& def) = 0;
};

IUserInteraction& UserInteraction();
void SetUserInteraction(std::shared_ptr<IUserInteraction> ui);  // nullptr = a new scripted one
std::shared_ptr<IUserInteraction> CurrentUserInteraction();

// Answers from queues (then the default answer) and records everything shown.
// A queued answer the dialog does not offer is still returned as queued.
class TScriptedUserInteraction : public IUserInteraction {
 public:
  struct Shown {
    std::string text;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    TMsgDlgButtons buttons;
    std::string caption;
    TModalResult answer = TModalResult::mrNone;
  };

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          const std::string& caption = "") override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void FlashMessage(const std::string& text, double seconds) override;
  void ProgressBegin(const std::string& caption, int max) override;
  void ProgressStep(int position, const std::string& text = "") override;
  void ProgressEnd() override;
  void SetProgressCancelHandler(std::function<void()> handler) override {
    cancelHandler_ = std::move(handler);
  }
  // Presses the progress window's Cancel button; false when it offers none.
  bool PressProgressCancel();
  void ProcessMessages() override;
  std::string AskForText(const std::string& caption, const std::string& prompt,
                         const std::string& def) override;

  void QueueAnswer(TModalResult r) { answers_.push_back(r); }
  void QueueText(const std::string& s) { texts_.push_back(s); }
  void SetDefaultAnswer(TModalResult r) { defaultAnswer_ = r; }  // mrYes unless set
  TModalResult DefaultAnswer() const { return defaultAnswer_; }
  // With no queued text AskForText returns its default unless this is set.
  void SetCancelTextQuestions(bool v) { cancelText_ = v; }

  const std::vector<Shown>& Dialogs() const { return dialogs_; }          // MessageDlg calls
  const std::vector<std::string>& Messages() const { return messages_; }  // ShowMessage
  const std::vector<std::string>& Errors() const { return errors_; }      // ShowError
  const std::vector<std::string>& Flashes() const { return flashes_; }
  const std::vector<std::string>& Prompts() const { return prompts_; }  // AskForText prompts
  const std::vector<std::string>& ProgressLog() const { return progress_; }
  int ProcessMessagesCount() const { return processMessages_; }
  bool ProgressActive() const { return progressActive_; }
  bool ProgressCancellable() const { return static_cast<bool>(cancelHandler_); }
  void ClearRecords();

 private:
  std::deque<TModalResult> answers_;
  std::deque<std::string> texts_;
  TModalResult defaultAnswer_ = TModalResult::mrYes;
  bool cancelText_ = false;
  std::vector<Shown> dialogs_;
  std::vector<std::string> messages_, errors_, flashes_, prompts_, progress_;
  int processMessages_ = 0;
  bool progressActive_ = false;
  std::function<void()> cancelHandler_;
};

// Installs a service (a new scripted one by default) and restores the previous one.
class UserInteractionGuard {
 public:
  UserInteractionGuard();
  explicit UserInteractionGuard(std::shared_ptr<IUserInteraction> ui);
  ~UserInteractionGuard();
  UserInteractionGuard(const UserInteractionGuard&) = delete;
  UserInteractionGuard& operator=(const UserInteractionGuard&) = delete;
  // The scripted service installed by the default constructor (else null).
  TScriptedUserInteraction* Scripted() const { return scripted_.get(); }

 private:
  std::shared_ptr<IUserInteraction> previous_;
  std::shared_ptr<TScriptedUserInteraction> scripted_;
};
