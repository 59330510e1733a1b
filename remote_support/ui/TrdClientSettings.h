#pragma once
// The "Connection Settings" dialog: where the gateway is and how to reach it.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TRmtHttpPortalClient;

// The address proposed when nothing is stored yet.
extern const char* const RmtDefaultGatewayAddress;

class TrdClientSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TrdClientSettings(TRmtHttpPortalClient& client, QWidget* parent = nullptr);
  // True when closed with OK; the client then holds the entries.
  static bool Execute(TRmtHttpPortalClient& client, QWidget* parent = nullptr);

  QLineEdit* eAddress = nullptr;
  QCheckBox* xSSL = nullptr;
  QCheckBox* xProxy = nullptr;
  QCheckBox* xWinHTTP = nullptr;
  QLineEdit* ePort = nullptr;
  QLineEdit* eSecureKey = nullptr;
  QCheckBox* xISAPI = nullptr;
  QLineEdit* eISAPI = nullptr;
  QComboBox* cbCompress = nullptr;
  // Shown where no desktop keyring runs: the saved password stays in the file.
  QLabel* lblPasswordPlace = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void accept() override;

 private:
  TRmtHttpPortalClient& client_;
};
