/*
 * Declares the dialog with its label, edit box and buttons public, since callers set and read the
 * text through them directly.
 */
#pragma once

// Prompt for several lines of text.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TGetDateMultiLineForm : public QDialog {
  Q_OBJECT

 public:
  explicit TGetDateMultiLineForm(QWidget* parent = nullptr);

  QLabel* Label1;
  QPlainTextEdit* ORUdit1;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
};
