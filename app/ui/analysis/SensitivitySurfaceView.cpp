/*
 * Shows a grid of results either as a Qt 3-D surface or as flat coloured cells. The constructor
 * decides once, and a non-null FSurface marks the 3-D mode from then on. SetPoints stores the
 * points for both modes but builds a surface series just in 3-D; otherwise the update it requests
 * leads to paintEvent, which draws the cells from the stored points.
 */
#include "app/ui/analysis/SensitivitySurfaceView.h"

#include <Q3DCamera>
#include <Q3DScene>
#include <Q3DSurface>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurface3DSeries>
#include <QVBoxLayout>
#include <QValue3DAxis>
#include <algorithm>
#include <map>

namespace {

bool OpenGLAvailable() {
  // These platforms are ruled out by name before a context is tried; elsewhere the test is whether
  // one can really be created.
  if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
      QGuiApplication::platformName() == QLatin1String("minimal"))
    return false;
  QOpenGLContext context;
  return context.create();
}

}  // namespace

TSensitivitySurfaceView::TSensitivitySurfaceView(QWidget* AParent) : QWidget(AParent) {
  setMinimumSize(200, 150);
  if (OpenGLAvailable()) {
    FSurface = new Q3DSurface;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The container takes ownership of the surface window, so FSurface must not be deleted here.
    layout->addWidget(QWidget::createWindowContainer(FSurface, this));
  }
}

void TSensitivitySurfaceView::SetPoints(const std::vector<TSurfacePoint>& APoints, const QString& AXTitle,
                                        const QString& AYTitle, const QString& AZTitle) {
  FPoints = APoints;
  FXTitle = AXTitle;
  FYTitle = AYTitle;
  FZTitle = AZTitle;
  if (FSurface) {
    // The maps sort rows and columns into the ascending order the surface needs, whatever order
    // the points come in. For a repeated X and Y the last Z wins.
    std::map<double, std::map<double, double>> rows;  // by Y, then X
    for (const TSurfacePoint& p : FPoints) rows[p.Y][p.X] = p.Z;
    auto* data = new QSurfaceDataArray;
    for (const auto& [y, columns] : rows) {
      auto* row = new QSurfaceDataRow;
      // Qt's vertical axis is Y, so the result goes there and the table's Y becomes depth; the
      // axis titles below are crossed over in the same way.
      for (const auto& [x, z] : columns) *row << QSurfaceDataItem(QVector3D(float(x), float(z), float(y)));
      *data << row;
    }
    for (QSurface3DSeries* old : FSurface->seriesList()) {
      // Removing a series gives its ownership back, hence the delete. The loop runs over a copy of
      // the list, so removal does not disturb it.
      FSurface->removeSeries(old);
      delete old;
    }
    auto* series = new QSurface3DSeries;
    series->dataProxy()->resetArray(data);
    FSurface->addSeries(series);
    FSurface->axisX()->setTitle(AXTitle);
    FSurface->axisX()->setTitleVisible(true);
    FSurface->axisZ()->setTitle(AYTitle);
    FSurface->axisZ()->setTitleVisible(true);
    FSurface->axisY()->setTitle(AZTitle);
    FSurface->axisY()->setTitleVisible(true);
  }
  update();
}

void TSensitivitySurfaceView::SetView(int AElevation, int ARotation) {
  // The camera takes the horizontal rotation first, the reverse of this method's parameters.
  if (FSurface) FSurface->scene()->activeCamera()->setCameraPosition(float(ARotation), float(AElevation));
}

void TSensitivitySurfaceView::paintEvent(QPaintEvent*) {
  if (FSurface) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (FPoints.empty()) return;
  std::vector<double> xs, ys;
  double zMin = FPoints.front().Z, zMax = zMin;
  for (const TSurfacePoint& p : FPoints) {
    xs.push_back(p.X);
    ys.push_back(p.Y);
    zMin = std::min(zMin, p.Z);
    zMax = std::max(zMax, p.Z);
  }
  // Sorted distinct values become the columns and rows: X values 6, 5, 5 give two columns, 5 and
  // 6. The early return above keeps both counts from being zero in the divisions below.
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  const QRect plot = rect().adjusted(90, 30, -20, -50);
  const double cellW = double(plot.width()) / xs.size(), cellH = double(plot.height()) / ys.size();
  for (const TSurfacePoint& p : FPoints) {
    const auto ix = std::lower_bound(xs.begin(), xs.end(), p.X) - xs.begin();
    const auto iy = std::lower_bound(ys.begin(), ys.end(), p.Y) - ys.begin();
    // Scales the result to 0..1 and then from blue (lowest) to red (highest): 15 between 10 and 30
    // gives 0.25 and hue 0.495. When all results are equal, 0.5 avoids dividing by zero.
    const double t = zMax > zMin ? (p.Z - zMin) / (zMax - zMin) : 0.5;
    const QColor color = QColor::fromHsvF(0.66 * (1 - t), 0.8, 0.95);
    // higher Y drawn at the top
    painter.fillRect(QRectF(plot.left() + ix * cellW, plot.bottom() - (iy + 1) * cellH, cellW, cellH), color);
  }
  painter.setPen(Qt::black);
  painter.drawRect(plot);
  painter.drawText(QRect(plot.left(), plot.bottom() + 5, plot.width(), 20), Qt::AlignCenter, FXTitle);
  painter.drawText(QRect(0, 5, width(), 20), Qt::AlignCenter, FZTitle);
  painter.save();
  painter.translate(15, plot.center().y());
  painter.rotate(-90);
  // The painter is turned, so the text rectangle's width is the plot's height, centred on the new
  // origin.
  painter.drawText(QRect(-plot.height() / 2, -10, plot.height(), 20), Qt::AlignCenter, FYTitle);
  painter.restore();
  painter.drawText(QRect(plot.left(), plot.bottom() + 25, plot.width(), 20), Qt::AlignLeft,
                   QString::number(xs.front(), 'f', 2));
  painter.drawText(QRect(plot.left(), plot.bottom() + 25, plot.width(), 20), Qt::AlignRight,
                   QString::number(xs.back(), 'f', 2));
  painter.drawText(QRect(20, plot.bottom() - 20, 65, 20), Qt::AlignRight,
                   QString::number(ys.front(), 'f', 2));
  painter.drawText(QRect(20, plot.top(), 65, 20), Qt::AlignRight, QString::number(ys.back(), 'f', 2));
}
