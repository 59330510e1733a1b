#pragma once
// The "Host Settings" window: who may use the host and what they may do,
// and how the desktop is captured.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

class TRmtHttpPortalClient;
class TRmtPDesktopHost;
class TRmtPChat;
class TRmtPFileTransfer;

class TrdHostSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TrdHostSettings(QWidget* parent = nullptr);
  // Fills the controls from the components (any may be null) and shows the window.
  void ShowFor(TRmtHttpPortalClient* client, TRmtPDesktopHost* desktop, TRmtPChat* chat,
               TRmtPFileTransfer* files);

  struct Rights {
    QCheckBox *View, *Control, *Download, *Upload, *Browse, *Chat;
  };
  QCheckBox* xAllowUsersList = nullptr;
  QListWidget* eUsers = nullptr;
  QPushButton* btnAddUser = nullptr;
  QPushButton* btnRemoveUser = nullptr;
  Rights users{}, superUsers{};
  QListWidget* eSuperUsers = nullptr;
  QPushButton* btnAddSuperUser = nullptr;
  QPushButton* btnRemoveSuperUser = nullptr;
  QCheckBox* xFullFrames = nullptr;
  QCheckBox* xLayered = nullptr;
  QCheckBox* xMirror = nullptr;
  QComboBox* cbColorLimit = nullptr;
  QComboBox* cbFrameRate = nullptr;
  QCheckBox* xFullScreen = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  bool DesktopChanged = false;
  bool RegionKnown = true;

  void accept() override;

 private:
  QWidget* UsersPage(bool super);
  void RestrictChanged();

  TRmtHttpPortalClient* client_ = nullptr;
  TRmtPDesktopHost* desktop_ = nullptr;
  TRmtPChat* chat_ = nullptr;
  TRmtPFileTransfer* files_ = nullptr;
};
