/*
 * Puts the program's questions and messages to the user in Qt windows, converting between the
 * platform's button and result types and Qt's. Message boxes and text prompts wait for an answer,
 * while the progress window stays open between calls, from ProgressBegin through ProgressStep to
 * ProgressEnd. The caller's work keeps the event loop from running, so the progress methods run
 * events themselves, and a cancel handler can be called in the middle of a step.
 */
#include "common/ui/TQtUserInteraction.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <algorithm>

#include "common/ui/ORUVisualLib.h"

namespace {

// The least time between two drawings of plain steps, which allows about 25 a second.
constexpr qint64 kProgressRedrawMs = 40;

QMessageBox::StandardButton ButtonOf(TMsgDlgBtn b) {
  switch (b) {
    case TMsgDlgBtn::mbYes:
      return QMessageBox::Yes;
    case TMsgDlgBtn::mbNo:
      return QMessageBox::No;
    case TMsgDlgBtn::mbOK:
      return QMessageBox::Ok;
    case TMsgDlgBtn::mbCancel:
      return QMessageBox::Cancel;
    case TMsgDlgBtn::mbAbort:
      return QMessageBox::Abort;
    case TMsgDlgBtn::mbRetry:
      return QMessageBox::Retry;
    case TMsgDlgBtn::mbIgnore:
      return QMessageBox::Ignore;
    // QMessageBox has no All button, so YesToAll is shown for it, and ResultOf turns that back
    // into mrAll.
    case TMsgDlgBtn::mbAll:
      return QMessageBox::YesToAll;
  }
  return QMessageBox::Ok;
}

TModalResult ResultOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return TModalResult::mrYes;
    case QMessageBox::No:
      return TModalResult::mrNo;
    case QMessageBox::Ok:
      return TModalResult::mrOk;
    case QMessageBox::Cancel:
      return TModalResult::mrCancel;
    case QMessageBox::Abort:
      return TModalResult::mrAbort;
    case QMessageBox::Retry:
      return TModalResult::mrRetry;
    case QMessageBox::Ignore:
      return TModalResult::mrIgnore;
    case QMessageBox::YesToAll:
      return TModalResult::mrAll;
    // NoButton lands here, so a box that ends without a known button counts as cancelled.
    default:
      return TModalResult::mrCancel;
  }
}

QString CaptionOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QObject::tr("Warning");
    case TMsgDlgType::mtError:
      return QObject::tr("Error");
    case TMsgDlgType::mtInformation:
      return QObject::tr("Information");
    case TMsgDlgType::mtConfirmation:
      return QObject::tr("Confirm");
    case TMsgDlgType::mtCustom:
      break;
  }
  return QApplication::applicationName();
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

TQtUserInteraction::TQtUserInteraction() = default;

// The main window may own the dialog and delete it first; the QPointer is then null, and deleting
// null does nothing.
TQtUserInteraction::~TQtUserInteraction() { delete progress_.data(); }

TModalResult TQtUserInteraction::MessageDlg(const std::string& text, TMsgDlgType type,
                                            const TMsgDlgButtons& buttons, const std::string& caption) {
  QMessageBox box(IconOf(type), caption.empty() ? CaptionOf(type) : QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::NoButton, MainWindow());
  QMessageBox::StandardButtons standard;
  for (TMsgDlgBtn b : buttons) standard |= ButtonOf(b);
  if (!standard) standard = QMessageBox::Ok;
  box.setStandardButtons(standard);
  // The first button in the caller's list answers Enter, so its order matters.
  if (!buttons.empty()) box.setDefaultButton(ButtonOf(buttons.front()));
  // Esc means Cancel where there is one, else No: with Yes and No it gives mrNo. Without either,
  // Qt chooses, and a lone OK button gives mrOk.
  if (standard & QMessageBox::Cancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (standard & QMessageBox::No)
    box.setEscapeButton(QMessageBox::No);
  box.exec();
  return ResultOf(box.standardButton(box.clickedButton()));
}

void TQtUserInteraction::ShowMessage(const std::string& text) {
  QMessageBox::information(MainWindow(), QApplication::applicationName(), QString::fromStdString(text));
}

void TQtUserInteraction::ShowError(const std::string& text) {
  QMessageBox::critical(MainWindow(), QObject::tr("Error"), QString::fromStdString(text));
}

void TQtUserInteraction::FlashMessage(const std::string& text, double seconds) {
  ShowFlashMessage(QString::fromStdString(text), seconds);
}

void TQtUserInteraction::ProgressBegin(const std::string& caption, int max) {
  if (!progress_) {
    progress_ = new TProgressBarForm(MainWindow());
    progress_->setCancelButton(nullptr);
    progress_->setMinimumDuration(0);
    progress_->setWindowModality(Qt::ApplicationModal);
    // By default the dialog would reset and hide itself on reaching its maximum; with both
    // settings off it stays until ProgressEnd.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumWidth(360);
    QObject::connect(progress_.data(), &QProgressDialog::canceled, progress_.data(), [this] {
      if (cancelHandler_) {
        // The handler may replace or clear cancelHandler_ while it runs; the copy keeps the
        // running function alive.
        const auto handler = cancelHandler_;
        handler();
      }
    });
  }
  ApplyCancelButton();
  progress_->setWindowTitle(QString::fromStdString(caption));
  progress_->setLabelText(QString::fromStdString(caption));
  // A range of 0 to 0 makes Qt show a busy bar, for work of unknown length; ProgressStep then sets
  // no value.
  progress_->setRange(0, max > 0 ? max : 0);
  progress_->setValue(0);
  progress_->show();
  QCoreApplication::processEvents();
  progressDrawn_.start();
}

void TQtUserInteraction::ProgressStep(int position, const std::string& text) {
  if (!progress_) return;
  // A loop over a file's objects steps thousands of times: the window is drawn,
  // and events run, every few hundredths of a second, for a new caption and
  // for the last step.
  const bool last = progress_->maximum() > 0 && position >= progress_->maximum();
  // With a maximum of 1000, step 500 coming without text 10 ms after the last drawing is dropped,
  // while step 1000 is drawn whatever the time.
  if (text.empty() && !last && progressDrawn_.isValid() && progressDrawn_.elapsed() < kProgressRedrawMs)
    return;
  progressDrawn_.start();
  if (!text.empty()) progress_->setLabelText(QString::fromStdString(text));
  if (progress_->maximum() > 0) progress_->setValue(std::min(position, progress_->maximum()));
  QCoreApplication::processEvents();
}

void TQtUserInteraction::SetProgressCancelHandler(std::function<void()> handler) {
  // The handler is kept apart from the window: it may be set before ProgressBegin and holds for
  // later windows until an empty function replaces it.
  cancelHandler_ = std::move(handler);
  ApplyCancelButton();
}

void TQtUserInteraction::ApplyCancelButton() {
  if (!progress_) return;
  if (cancelHandler_)
    progress_->setCancelButtonText(QStringLiteral("Cancel"));
  else
    progress_->setCancelButton(nullptr);
}

// Deleting the window sets the QPointer to null, so later steps do nothing and the next
// ProgressBegin builds a new window.
void TQtUserInteraction::ProgressEnd() { delete progress_.data(); }

void TQtUserInteraction::ProcessMessages() { QCoreApplication::processEvents(); }

std::string TQtUserInteraction::AskForText(const std::string& caption, const std::string& prompt,
                                           const std::string& def) {
  // The leading :: is needed because the member's name hides the shared function, which takes the
  // default text before the prompt.
  return ::AskForText(QString::fromStdString(caption), QString::fromStdString(def),
                      QString::fromStdString(prompt), false)
      .toStdString();
}
