#pragma once

// The user-interaction service shown with the program's windows: message
// boxes, flash messages, a progress window and text prompts.

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/UserInteraction.h"

class QProgressDialog;
// The progress window the service shows.
using TProgressBarForm = QProgressDialog;

class TQtUserInteraction : public IUserInteraction {
 public:
  TQtUserInteraction();
  ~TQtUserInteraction() override;

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          const std::string& caption = "") override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void FlashMessage(const std::string& text, double seconds) override;
  void ProgressBegin(const std::string& caption, int max) override;
  void ProgressStep(int position, const std::string& text = "") override;
  void ProgressEnd() override;
  void SetProgressCancelHandler(std::function<void()> handler) override;
  void ProcessMessages() override;
  std::string AskForText(const std::string& caption, const std::string& prompt,
                         const std::string& def) override;

 private:
  void ApplyCancelButton();

  QPointer<TProgressBarForm> progress_;
  QElapsedTimer progressDrawn_;  // since the window last showed a step
  std::function<void()> cancelHandler_;
};
