#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/TQtUserInteraction.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/host/RmtStartup.h"
#include "remote_support/host/RmtWindowPosition.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TSupportHostMainForm.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ORU Remote Support");
  Randomize();

  // One host per user session.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QLockFile lock(QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath("ORURemoteSupport.lock"));
  if (!lock.tryLock(0)) return 0;

  SetUserInteraction(std::make_shared<TQtUserInteraction>());
  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  const TRmtStartup startup = RmtParseStartup(args);

  TSupportHostMainForm::Options options;
  options.UserName = startup.UserName;
  options.Unattended = startup.Unattended;
  options.SettingsFile = RmtHostSettingsFileName();
  options.PositionFile = RmtWindowPositionFileName();
  options.InboxPath = (std::filesystem::path(ProgramPath()).parent_path() / "INBOX").string();
  int result = 0;
  {
    TSupportHostMainForm form(options);
    form.show();
    result = QApplication::exec();
  }
  SetUserInteraction(nullptr);
  return result;
}
