/*
 * Declares the one-line dialog; callers use its public widgets directly, and done() is overridden
 * to drop text not accepted.
 */
#pragma once

// Prompt for one line of text.

#include <QDialog>

class QLabel;
class QPushButton;
class TORUdit;

class TGetDateForm : public QDialog {
  Q_OBJECT

 public:
  explicit TGetDateForm(QWidget* parent = nullptr);

  QLabel* Label1;
  TORUdit* ORUdit1;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
};
