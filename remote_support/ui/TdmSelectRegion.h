#pragma once
// A full-screen picker on a still image of the screen: the user draws the
// rectangle that remote users may see.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

class TdmSelectRegion : public QDialog {
  Q_OBJECT
 public:
  explicit TdmSelectRegion(const QImage& screen, QWidget* parent = nullptr);
  // The rectangle drawn, left <= right and top <= bottom (right and bottom
  // one past the last pixel).
  QRect Region() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QImage screen_;
  bool pressed_ = false;
  QPoint pointer_, from_, to_;
};

// Shows the picker over a grab of the whole screen; an empty rectangle when
// the screen cannot be grabbed or the picker is closed without a drag.
QRect SelectRegion();
