#include "reports/ui/charts/ChartPictures.h"

#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cctype>
#include <memory>

#include "model/sensitivity/ORUPrivateTempFolder.h"
#include "model/settings/ORUFolders.h"

QColor ToQColor(TChartColor AColor) {
  return QColor(static_cast<int>(AColor & 0xFF), static_cast<int>((AColor >> 8) & 0xFF),
                static_cast<int>((AColor >> 16) & 0xFF));
}

const std::string& ChartPictureFolder() {
  static const std::unique_ptr<TORUPrivateTempFolder> folder =
      std::make_unique<TORUPrivateTempFolder>(TORUFolders::TempDirectory(), "Charts");
  return folder->Path();
}

bool SaveChartPicture(QChart& AChart, int AWidth, int AHeight, const std::string& AFileName,
                      TChartFormat AFormat) {
  QImage image(AWidth, AHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The chart is lent to a scene for the drawing and handed back after.
    QGraphicsScene scene;
    QGraphicsItem* oldParent = AChart.parentItem();
    QGraphicsScene* oldScene = AChart.scene();
    if (oldScene) oldScene->removeItem(&AChart);
    scene.addItem(&AChart);
    AChart.setGeometry(0, 0, AWidth, AHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, AWidth, AHeight), QRectF(0, 0, AWidth, AHeight));
    painter.end();
    scene.removeItem(&AChart);
    if (oldScene) oldScene->addItem(&AChart);
    if (oldParent) AChart.setParentItem(oldParent);
  }
  const QString name = QString::fromStdString(AFileName);
  switch (AFormat) {
    case cfPng:
      return image.save(name, "PNG", 0);
    case cfJpeg:
      return image.save(name, "JPG", 60);
    case cfBitmap:
      break;
  }
  return image.save(name, "BMP");
}

std::string SaveChartPictureForReport(QChart& AChart, int AWidth, int AHeight, const std::string& ABaseName) {
  static std::atomic<int> counter{0};
  std::string base;
  for (char c : ABaseName) base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  const std::string path = ChartPictureFolder() + base + "_" + std::to_string(++counter) + ".png";
  if (!SaveChartPicture(AChart, AWidth, AHeight, path, cfPng)) return {};
  return path;
}
