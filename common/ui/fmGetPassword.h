#pragma once

// Prompt for a password; typed characters show as '*'.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TGetPasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TGetPasswordForm(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* ORUdit1;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
};
