/*
 * Starts the desktop program: it prepares the heap, Qt and the program-wide services, then runs
 * the event loop while the hub and the main window live in an inner scope, and returns the loop's
 * result.
 */
#include <QApplication>
#include <memory>

#include "app/dmKestro.h"
#include "app/ui/analysis/ReportChartFramesPainter.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/fmORUKestroSplash.h"
#include "app/ui/shell/ApplicationIcon.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TQtUserInteraction.h"
#include "platform/HeapSettings.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "reports/ui/charts/ChartAxes.h"

int main(int argc, char* argv[]) {
  SetUpHeapForValuations();  // before the heap grows
  QApplication app(argc, argv);
  QApplication::setWindowIcon(ApplicationIcon());  // every window of the program
  QGuiApplication::setDesktopFileName("orukestro");
  InstallScreenFitting();
  InstallChartTidying();
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();

  // Declared outside the inner scope because the window is handed a bare pointer to it; that
  // pointer is null when the first argument is NoSplash.
  std::unique_ptr<TSplashForm> splash;
  if (arguments.isEmpty() || arguments.first() != "NoSplash") {
    splash = std::make_unique<TSplashForm>();
    splash->show();
    splash->repaint();
  }
  QApplication::processEvents();

  QApplication::setApplicationName("ORU Kestro");
  QApplication::setApplicationDisplayName("ORU Kestro");
  Randomize();
  SetUserInteraction(std::make_shared<TQtUserInteraction>());
  SetReportChartPainter(std::make_shared<TReportChartFramesPainter>());

  int result = 0;
  {
    // Built before the window and so destroyed after it; both are gone before the painter and the
    // user-interaction service are withdrawn.
    TKestroDM dm;
    dm.VersionNo = TSplashForm::VersionNo().toStdString();
    TORUKestroMainForm window(arguments);
    window.SetSplash(splash.get());
    window.show();
    result = QApplication::exec();
  }
  SetReportChartPainter(nullptr);
  SetUserInteraction(nullptr);
  return result;
}
