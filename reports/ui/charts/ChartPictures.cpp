/*
 * Draws charts into images and writes them to files. A report picture first gets a unique name in
 * a private temporary folder and then takes the general saving path, which sizes the chart, lays
 * it out, tidies it and paints it. The chart's geometry is restored afterwards, so one shown on
 * screen can be saved too.
 */
#include "reports/ui/charts/ChartPictures.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>

#include "model/sensitivity/ORUPrivateTempFolder.h"
#include "model/settings/ORUFolders.h"
#include "reports/ui/charts/ChartAxes.h"

// Red is in the lowest byte and blue in the third: 0x800000 is a dark blue.
QColor ToQColor(TChartColor AColor) {
  return QColor(static_cast<int>(AColor & 0xFF), static_cast<int>((AColor >> 8) & 0xFF),
                static_cast<int>((AColor >> 16) & 0xFF));
}

const std::string& ChartPictureFolder() {
  static std::unique_ptr<TORUPrivateTempFolder> folder;
  // made again when the temporary folder it lived in went away
  if (!folder || !std::filesystem::is_directory(folder->Path())) {
    // Replacing the folder ends the life of the path answered earlier, so callers should not hold
    // on to the reference.
    folder.reset();
    folder = std::make_unique<TORUPrivateTempFolder>(TORUFolders::TempDirectory(), "Charts");
  }
  return folder->Path();
}

bool SaveChartPicture(QChart& AChart, int AWidth, int AHeight, const std::string& AFileName,
                      TChartFormat AFormat) {
  QImage image(AWidth, AHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // Drawn where it lives (a chart view's scene) or in a scene of its own
    // for the drawing, at the picture's size; its geometry is put back.
    QGraphicsScene own;
    QGraphicsScene* scene = AChart.scene();
    if (!scene) {
      scene = &own;
      own.addItem(&AChart);
    }
    const QRectF geometry = AChart.geometry();
    AChart.setGeometry(0, 0, AWidth, AHeight);
    QCoreApplication::sendPostedEvents();  // the chart lays itself out for the size
    if (AChart.layout()) AChart.layout()->activate();
    TidyChart(AChart);
    // Tidying can change labels and fonts, so the layout is settled a second time before painting.
    QCoreApplication::sendPostedEvents();
    if (AChart.layout()) AChart.layout()->activate();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene->render(&painter, QRectF(0, 0, AWidth, AHeight), AChart.mapRectToScene(AChart.boundingRect()));
    painter.end();
    AChart.setGeometry(geometry);
    // A scene deletes the items it still holds, and this chart belongs to the caller.
    if (scene == &own) own.removeItem(&AChart);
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
  // "Rent 1/2" becomes "Rent_1_2", so the name cannot add a folder level. The cast is needed
  // because isalnum is undefined for negative characters.
  for (char c : ABaseName) base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  // The counter runs on across all names, so equal base names still get different files.
  const std::string path = ChartPictureFolder() + base + "_" + std::to_string(++counter) + ".png";
  if (!SaveChartPicture(AChart, AWidth, AHeight, path, cfPng)) return {};
  return path;
}
