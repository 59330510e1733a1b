#pragma once

// A window that shows lines of text and prints them.

#include <QDialog>

class QPlainTextEdit;
class QPrinter;
class QPushButton;
class TStringList;

class TAReportForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAReportForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QPushButton* CloseButton;
  QPushButton* PrintButton;

  // Shows the lines; they are written back into the same list when the window closes.
  void DisplayReport(TStringList* lines);
  // Prints every line of the memo in the memo's font.
  void PrintLines(QPrinter& printer);

 protected:
  void done(int result) override;

 private:
  void PrintClick();
  TStringList* lines_ = nullptr;
};
