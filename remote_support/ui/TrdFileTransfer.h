#pragma once
// One window per transfer partner: what is sent and received, with
// progress, speed and time left; files dropped on it are sent to the partner.
// It shows what its partner object (myUI) reports and acts through it; the
// host window links myUI to the file-transfer module under the partner's
// name. Closing it ends the partnership and cancels its jobs.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <string>

#include "remote_support/transfer/TRmtPFileTransferUI.h"

class TrdFileTransfer : public QWidget {
  Q_OBJECT
 public:
  explicit TrdFileTransfer(QWidget* parent = nullptr);

  TRmtPFileTransferUI myUI;

  void SendFiles(const QStringList& paths);

  QLabel* cTitleBar = nullptr;
  QLabel* cUserName = nullptr;
  QTabWidget* Pages = nullptr;
  QLabel *lSendFileName, *lSendCurrent, *lSendTotal, *lSendCompleted, *lSendSpeed, *lSendTime;
  QProgressBar *gSendCurrent, *gSendTotal, *gSendCompleted;
  QLabel *lRecvFileName, *lRecvCurrent, *lRecvTotal, *lRecvSpeed, *lRecvTime;
  QProgressBar *gRecvCurrent, *gRecvTotal;
  QPushButton* btnInbox = nullptr;
  QPushButton* btnSendFile = nullptr;
  QLabel* lInbox = nullptr;  // where INBOX is, when no file manager opens it
  // The files the local user picks to send (default: a file dialog).
  std::function<QStringList(QWidget* parent)> ChooseFiles;
  // Opens a folder in the file manager; false when none answered.
  std::function<bool(const QString& folder)> OpenFolder;
  void OpenInbox();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void Prepare(const QString& prefix);
  void ShowState(const QString& text);
  // The figures' labels when nothing moves: the empty state in words.
  void ShowIdle();
  void ShowSend();
  void ShowRecv();
  // The figures of one direction; false when nothing is shown.
  void ShowSide(const TRmtTransferSide& t, bool sending);

  bool prepared_ = false;
};
