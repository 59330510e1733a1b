// GoogleTest entry point for widget tests: one QApplication for the program.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

// A modal window nobody answers would hold the run until CI's time-out: after
// half a minute it fails the test that opened it and is closed. A test that
// drives a modal window itself marks it with the property "heldByTest".
void WatchForForgottenModalWindows(QApplication& AApp) {
  static QPointer<QWidget> watched;
  static QElapsedTimer since;
  auto* timer = new QTimer(&AApp);
  QObject::connect(timer, &QTimer::timeout, &AApp, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != watched) {
      watched = modal;
      since.start();
      return;
    }
    if (!modal || since.elapsed() < 30000 || modal->property("heldByTest").toBool()) return;
    ADD_FAILURE() << "A modal window was left open: " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\"";
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    watched = nullptr;
  });
  timer->start(1000);
}

}  // namespace

int main(int argc, char** argv) {
  // What Qt and the desktop tools keep in the user's configuration (the file
  // dialogs' state, a default program set through xdg-mime) goes to a folder
  // of the program's own, removed when it ends.
  kestro_test::TempFolder config("kestro_config");
  kestro_test::EnvGuard configHome("XDG_CONFIG_HOME");
  if (!config.Path().empty()) configHome.Set(config.Str());
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  WatchForForgottenModalWindows(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
