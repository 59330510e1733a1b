#pragma once
// The remote-support host's one window: log in to the gateway as a host,
// show who is connected, let allowed supporters view and control the
// desktop, exchange files and chat, and end the session after 30 minutes.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/gateway/TRmtHttpConnection.h"
#include "remote_support/host/TRmtPDesktopHost.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/ui/TrdChatForm.h"
#include "remote_support/ui/TrdFileTransfer.h"
#include "remote_support/ui/TrdHostSettings.h"

class TSupportHostMainForm : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::string UserName;  // from the start-up address; empty without one
    bool Unattended = false;
    std::string SettingsFile, PositionFile, InboxPath;
  };
  explicit TSupportHostMainForm(const Options& options, QWidget* parent = nullptr);
  ~TSupportHostMainForm() override;

  TRmtHttpPortalClient& PClient() { return client_; }
  TRmtPDesktopHost& PDesktopHost() { return desktop_; }
  TRmtPFileTransfer& PFileTrans() { return files_; }
  TRmtPChat& PChat() { return chat_; }
  TDateTime SessionEnd() const { return sessionEnd_; }
  int ConnectedDesktopUsers() const { return desktopUsers_; }

  QLabel* cTitleBar = nullptr;
  QLabel* lblStatus = nullptr;
  QStackedWidget* Pages = nullptr;
  QWidget* tsSetup = nullptr;
  QWidget* tsHosting = nullptr;
  QPushButton* btnGateway = nullptr;
  QLineEdit* eUserName = nullptr;
  QLineEdit* ePassword = nullptr;
  QCheckBox* xSavePassword = nullptr;
  QCheckBox* xAdvanced = nullptr;
  QCheckBox* xAutoConnect = nullptr;
  QPushButton* btnLogin = nullptr;
  QLabel* sStatus1 = nullptr;
  QLabel* sStatus2 = nullptr;
  QListWidget* eConnected = nullptr;
  QComboBox* cPriority = nullptr;
  QLabel* pSendFiles = nullptr;
  QPushButton* btnSendFile = nullptr;  // beside the drop panel
  // The files the local user picks to send (default: a file dialog).
  std::function<QStringList(QWidget* parent)> ChooseFiles;
  QPushButton* btnLogout = nullptr;
  QPushButton* btnSettings = nullptr;
  QPushButton* btnMinimize = nullptr;
  QPushButton* btnClose = nullptr;
  QTimer* TimerCount = nullptr;

  // START with a sender (a click); false: the start-up path.
  void Login(bool withSender);
  void Logout();
  void SaveHostSettings();
  void LoadHostSettings();
  // Files dropped on the window go to the viewer who last used the mouse.
  void SendDroppedFiles(const QStringList& paths);
  void HideToTray();
  void RestoreFromTray();
  bool InTray() const { return inTray_; }
  // The host settings window, made on first use and kept.
  TrdHostSettings* ShowHostSettings();
  // The newest chat window still open.
  TrdChatForm* ChatForm() const;
  // How long a connect question waits for the local user; no answer is no.
  int ConfirmTimeoutMs = 60000;
  // The wait before trying again after a failed or dropped connection.
  int RetryDelayMs = 2000;
  bool RetryPending() const { return retry_->isActive(); }
  // The open question about a supporter, nothing when none is open.
  QMessageBox* Question(const std::string& user) const;
  TrdFileTransfer* FileForm(const std::string& user) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void BuildWindow();
  void BindEvents();
  void ShowPage(QWidget* page);
  void Status(const QString& text);
  void Light(QLabel* light, TRmtPHttpConnStatus status, bool receiving);
  void UserJoined(const std::string& user, const char* kind);
  void UserLeft(const std::string& user, const char* kind);
  void Failed(const std::string& message, bool fatal);
  void TimerTick();
  void UpdateGatewayCaption();
  void SavePosition();
  void CloseSettings();
  void AskUser(const std::string& user);
  void CloseOtherWindows();
  void DropQuestions();
  // The status of the Setup page: what START does now, or the login under way.
  void IdleStatus();
  void TryAgain();

  Options options_;
  TRmtHttpPortalClient client_;
  TRmtPFileTransfer files_;
  TRmtPChat chat_;
  TRmtPDesktopHost desktop_;
  QSystemTrayIcon* tray_ = nullptr;
  bool inTray_ = false;
  bool autoMinimise_ = false;
  bool shownOnce_ = false;
  TDateTime sessionEnd_ = 0;
  int desktopUsers_ = 0;
  int putStep_ = 0, getStep_ = 0;
  QPoint dragFrom_;
  QTimer* retry_ = nullptr;
  // Told to connect by the start-up (AUTORUN or the user's address): the
  // host keeps trying until it is logged out by hand.
  bool keepTrying_ = false;
  bool loginPending_ = false;  // from a login attempt until it is logged in or failed
  QPointer<TrdHostSettings> settings_;
  std::vector<QPointer<TrdChatForm>> chatForms_;
  std::map<std::string, QPointer<TrdFileTransfer>> fileForms_;  // by name in capitals
  std::map<std::string, QPointer<QMessageBox>> questions_;      // by name in capitals
  // Settings of the file only: the password that goes with a start-up
  // address (unset: the address form itself) and the largest file accepted.
  std::optional<std::string> startPassword_;
  std::optional<int64_t> maxFileSize_;
};
