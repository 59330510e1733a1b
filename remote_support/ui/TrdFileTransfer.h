#pragma once
// One window per transfer partner: what is sent and received, with
// progress, speed and time left; files dropped on it are sent to the partner.
// Closing it ends the partnership and cancels its jobs.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <string>

#include "remote_support/transfer/TRmtPFileTransferUI.h"

class TRmtPFileTransfer;

class TrdFileTransfer : public QWidget {
  Q_OBJECT
 public:
  TrdFileTransfer(TRmtPFileTransfer* module, const std::string& user, QWidget* parent = nullptr);

  TRmtPFileTransferUI myUI;

  // Reports of the module for this partner.
  void Init();
  void Open();
  void Close();
  void SendStart(const std::string& job, int64_t size);
  void Send(const std::string& job, int64_t n);
  void SendUpdate();
  void SendStop(const std::string& job, int64_t n);
  void RecvStart(const std::string& job, int64_t size);
  void Recv(const std::string& job, int64_t n);
  void RecvStop(const std::string& job, int64_t n);
  void SendFiles(const QStringList& paths);

  QLabel* cTitleBar = nullptr;
  QLabel* cUserName = nullptr;
  QTabWidget* Pages = nullptr;
  QLabel *lSendFileName, *lSendCurrent, *lSendTotal, *lSendCompleted, *lSendSpeed, *lSendTime;
  QProgressBar *gSendCurrent, *gSendTotal, *gSendCompleted;
  QLabel *lRecvFileName, *lRecvCurrent, *lRecvTotal, *lRecvSpeed, *lRecvTime;
  QProgressBar *gRecvCurrent, *gRecvTotal;
  QPushButton* btnInbox = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void Prepare(const QString& prefix);
  void ShowState(const QString& text);
  void ShowSend();
  void ShowRecv();

  TRmtPFileTransfer* module_;
  std::string user_;
  bool prepared_ = false;
};
