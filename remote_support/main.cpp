/*
 * Starts the support host: checks for a usable X display, allows one instance per session,
 * collects the start options and runs the main window until the event loop ends. The display check
 * has to come before the QApplication, and the instance lock before the window. Objects are torn
 * down in reverse, with the window going before the user-interaction object and the application.
 */
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/TQtUserInteraction.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/host/RmtStartup.h"
#include "remote_support/host/RmtWindowPosition.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "remote_support/ui/TSupportHostMainForm.h"

namespace {

// Without an X display Qt's X11 platform would abort; the user hears why
// instead, on standard error and, in a Wayland session, in a message box.
int NoX11Session(int argc, char* argv[], const std::string& problem) {
  std::fprintf(stderr, "ORU Remote Support: %s\n", problem.c_str());
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  // The message box needs both a named Wayland display and an installed platform plugin; otherwise
  // standard error has to do.
  if (wayland && *wayland && !plugins.entryList({"*wayland*"}).isEmpty()) {
    // Qt reads this variable while the QApplication is constructed, so it must be set before.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, "ORU Remote Support", QString::fromStdString(problem));
  }
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string display = RmtX11DisplayProblem();
  if (!display.empty()) return NoX11Session(argc, argv, display);

  QApplication app(argc, argv);
  QApplication::setApplicationName("ORU Remote Support");
  Randomize();

  // One host per user session.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QLockFile lock(QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath("ORURemoteSupport.lock"));
  // A timeout of 0 gives up at once instead of waiting. The lock object lives until main returns
  // and so covers the whole run.
  if (!lock.tryLock(0)) {
    const std::string why = "another ORU Remote Support host already runs in this session (" +
                            lock.fileName().toStdString() + "); this one ends.";
    std::fprintf(stderr, "ORU Remote Support: %s\n", why.c_str());
    RmtTransportLog("HOST > Not started: " + why);
    return 0;
  }

  SetUserInteraction(std::make_shared<TQtUserInteraction>());
  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  const TRmtStartup startup = RmtParseStartup(args);

  TSupportHostMainForm::Options options;
  // A name from the command line wins; the environment is consulted only when this is empty.
  options.UserName = startup.UserName;
  // ORU Kestro passes the user's address in the environment, out of sight of other users.
  if (const char* user = std::getenv("ORU_SUPPORT_USER"); options.UserName.empty() && user && *user)
    options.UserName = RmtGatewayUserName(user);
  options.Unattended = startup.Unattended;
  options.SettingsFile = RmtHostSettingsFileName();
  options.PositionFile = RmtWindowPositionFileName();
  options.InboxPath = (std::filesystem::path(ProgramPath()).parent_path() / "INBOX").string();
  int result = 0;
  {
    // The block destroys the form while the user interaction is still set, in case closing needs
    // it.
    TSupportHostMainForm form(options);
    form.show();
    result = QApplication::exec();
  }
  SetUserInteraction(nullptr);
  return result;
}
