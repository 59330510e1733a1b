/*
 * Draws a chart view on white for printing or copying. TWhiteChart keeps the chart's background
 * brush, sets white and puts the brush back in its destructor, so the early return in PrintChart
 * restores it too. PrintChartAsking hands an accepted printer on to PrintChart, while the
 * clipboard path grabs the view as it stands on screen.
 */
#include "app/ui/analysis/ChartMenu.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// The chart on white while it lives; its own background back afterwards.
class TWhiteChart {
 public:
  explicit TWhiteChart(QChart& AChart) : FChart(AChart), FBrush(AChart.backgroundBrush()) {
    FChart.setBackgroundBrush(Qt::white);
  }
  ~TWhiteChart() { FChart.setBackgroundBrush(FBrush); }
  TWhiteChart(const TWhiteChart&) = delete;
  TWhiteChart& operator=(const TWhiteChart&) = delete;

 private:
  QChart& FChart;
  QBrush FBrush;
};

}  // namespace

void PrintChart(QChartView& AView, QPrinter& APrinter) {
  TWhiteChart white(*AView.chart());
  QPainter painter;
  if (!painter.begin(&APrinter)) return;
  const QRectF page = APrinter.pageLayout().paintRectPixels(APrinter.resolution());
  QSizeF size = AView.size();
  // Fits the view into the printable pixels: an 800 by 400 view on a 4000 by 6000 area becomes
  // 4000 by 2000.
  size.scale(page.size(), Qt::KeepAspectRatio);
  AView.render(&painter, QRectF(QPointF(0, 0), size));
  painter.end();
}

void PrintChartAsking(QChartView& AView, QWidget* AParent) {
  QPrinter printer;
  QPrintDialog dialog(&printer, AParent);
  if (dialog.exec() == QDialog::Accepted) PrintChart(AView, printer);
}

void CopyChartToClipboard(QChartView& AView) {
  TWhiteChart white(*AView.chart());
  QApplication::clipboard()->setPixmap(AView.grab());
}
