/*
 * Grabs the local screen, shows it as a still picture covering the desktop and returns the
 * rectangle the user drags on it. SelectRegion copies the grab into a QImage and runs the dialog
 * modally; the mouse handlers move from_ and to_, paintEvent draws from them, and releasing the
 * button accepts the dialog.
 */
#include "remote_support/ui/TdmSelectRegion.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <string>

#include "remote_support/screen/TRmtScreenCapture.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"

TdmSelectRegion::TdmSelectRegion(const QImage& screen, QWidget* parent) : QDialog(parent), screen_(screen) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setCursor(Qt::CrossCursor);
  // Without tracking, moves would arrive only while a button is held, and the cross lines could
  // not follow the pointer before the press.
  setMouseTracking(true);
  setGeometry(0, 0, screen.width(), screen.height());
}

QRect TdmSelectRegion::Region() const {
  const int left = std::min(from_.x(), to_.x()), right = std::max(from_.x(), to_.x());
  const int top = std::min(from_.y(), to_.y()), bottom = std::max(from_.y(), to_.y());
  // QRect takes its last pixel inclusively, hence the -1: press at (10,20), release at (14,22)
  // gives to_ (15,23) and a 5 by 3 rectangle.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TdmSelectRegion::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, screen_);
  // XOR with white inverts what lies beneath, so the lines show on dark and light areas.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(Qt::white);
  if (pressed_) {
    p.drawRect(Region().adjusted(0, 0, -1, -1));
  } else {
    p.drawLine(0, pointer_.y(), width(), pointer_.y());
    p.drawLine(pointer_.x(), 0, pointer_.x(), height());
  }
}

void TdmSelectRegion::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  from_ = e->position().toPoint();
  to_ = from_ + QPoint(1, 1);
  update();
}

void TdmSelectRegion::mouseMoveEvent(QMouseEvent* e) {
  pointer_ = e->position().toPoint();
  if (pressed_) to_ = pointer_ + QPoint(1, 1);
  update();
}

void TdmSelectRegion::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  to_ = e->position().toPoint() + QPoint(1, 1);
  accept();
}

QRect SelectRegion() {
  std::string problem;
  std::unique_ptr<TRmtDesktop> desktop = RmtOpenLocalDesktop(problem);
  if (!desktop) return {};
  QImage image;
  try {
    const TRmtScreenImage shot = CaptureFullScreen(*desktop);
    image = QImage(shot.Width, shot.Height, QImage::Format_RGB32);
    for (int y = 0; y < shot.Height; ++y)
      std::copy_n(shot.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.Width),
                  shot.Width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
  } catch (const std::exception&) {
    return {};
  }
  TdmSelectRegion picker(image);
  picker.raise();
  return picker.exec() == QDialog::Accepted ? picker.Region() : QRect();
}
