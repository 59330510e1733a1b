/*
 * Paints the same drawing at seven pixel sizes and gathers the pictures in one QIcon, from which
 * Qt picks a fitting one.
 */
#include "app/ui/shell/ApplicationIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(int ASize) {
  QPixmap picture(ASize, ASize);
  // A new pixmap holds undefined pixels; clearing it also leaves the corners outside the rounded
  // tile see-through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(ASize / 64.0, ASize / 64.0);  // drawn on a 64 x 64 grid
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(12, 36, 10, 16));
  painter.drawRect(QRectF(27, 28, 10, 24));
  painter.drawRect(QRectF(42, 18, 10, 34));
  QPen line(QColor(0xf2, 0xb1, 0x34), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(line);
  // Otherwise the open path would be filled with the white of the blocks.
  painter.setBrush(Qt::NoBrush);
  QPainterPath climb(QPointF(10, 30));
  climb.lineTo(25, 22);
  climb.lineTo(38, 24);
  climb.lineTo(54, 10);
  painter.drawPath(climb);
  return picture;
}

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Draw(size));
  return icon;
}
