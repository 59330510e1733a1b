#pragma once

// A small borderless notice that closes itself when its timer ticks.

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

class TORUFlashMessage : public QDialog {
  Q_OBJECT

 public:
  explicit TORUFlashMessage(QWidget* parent = nullptr);

  QLabel* Label1;
  QTimer* Timer1;

  void SetColor(const QColor& c);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Tick();
  QFrame* panel_;
};
