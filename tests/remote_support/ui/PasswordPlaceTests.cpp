// The saved password where no desktop keyring runs: the settings file (only
// the user reads it) keeps it, and the connection dialog says so.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/UserInteraction.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TSupportHostMainForm.h"
#include "remote_support/ui/TrdClientSettings.h"
#include "tests/remote_support/ui/HostFiles.h"

namespace fs = std::filesystem;

namespace {

// The session bus points nowhere while the object lives.
struct NoSessionBus {
  // Keeps the old address, then points the variable at a socket path inside the test's folder
  // where nothing listens.
  explicit NoSessionBus(const fs::path& dir) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) before = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
  }
  // Puts the environment back for the tests that follow in the same process.
  ~NoSessionBus() {
    if (before)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", before->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Empty means the variable was not set at all. The destructor then removes it instead of setting
  // it to an empty text.
  std::optional<std::string> before;
};

}  // namespace

TEST(PasswordPlace, WithoutAKeyringTheFileKeepsItAndTheDialogSaysSoOnce) {
  UserInteractionGuard ui;
  const fs::path dir = fs::temp_directory_path() / ("rmt_password_place_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Has to come before the first form, so that any search for a keyring already finds no bus.
  NoSessionBus noBus(dir);
  const TSupportHostMainForm::Options o = HostFilesIn(dir);
  {
    TSupportHostMainForm form(o);
    form.show();
    QTest::keyClicks(form.eUserName, "ab_c.d");
    QTest::keyClicks(form.ePassword, "Secret-Pw");
    // The click lands on the box's indicator at the left edge. Without the tick the password would
    // not be saved.
    QTest::mouseClick(form.xSavePassword, Qt::LeftButton, {}, QPoint(5, form.xSavePassword->height() / 2));
    form.SaveHostSettings();
  }
  // Read once the first form is gone, so the password can only come from the file.
  auto stored = RmtLoadHostSettings(o.SettingsFile);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AsString("Password"), "Secret-Pw");
  struct stat st {};
  ASSERT_EQ(::stat(o.SettingsFile.c_str(), &st), 0);
  // The mask keeps the special bits as well as the permissions, so the file must have exactly read
  // and write for its owner and nothing else.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  {
    // A new form on the same files must fill in the password without anyone typing it.
    TSupportHostMainForm form(o);
    EXPECT_EQ(form.ePassword->text(), "Secret-Pw");
  }

  TRmtHttpPortalClient client;
  TrdClientSettings dialog(client);
  dialog.show();
  // Sizes and visibility are only meaningful once the window is really shown, so the checks below
  // wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_TRUE(dialog.lblPasswordPlace->isVisible());
  EXPECT_EQ(dialog.lblPasswordPlace->text().toStdString(),
            "No desktop keyring is running: a saved password is kept in this program's settings file, "
            "which only you can read.");
  // Counts every visible label that mentions the keyring, so a second one elsewhere in the dialog
  // would fail the test.
  int saying = 0;
  for (const QLabel* l : dialog.findChildren<QLabel*>())
    saying += l->isVisible() && l->text().contains("keyring");
  EXPECT_EQ(saying, 1) << "said once";
  // Painted whole inside the dialog, which fits a 1024x768 screen.
  const QRect place(dialog.lblPasswordPlace->mapTo(&dialog, QPoint(0, 0)), dialog.lblPasswordPlace->size());
  EXPECT_TRUE(dialog.rect().contains(place));
  EXPECT_LE(dialog.frameGeometry().width(), 1024);
  EXPECT_LE(dialog.frameGeometry().height(), 768);
  // heightForWidth gives the height the wrapped text needs at this width. A lower label would cut
  // off its last lines.
  EXPECT_GE(dialog.lblPasswordPlace->height(), dialog.lblPasswordPlace->heightForWidth(place.width()));
  const QImage shown = dialog.grab().toImage();
  const QImage label = shown.copy(place);
  // An empty label is one even colour, so the search looks for a pixel that differs from the top
  // left one and stops at the first.
  bool painted = false;
  for (int y = 0; y < label.height() && !painted; ++y)
    for (int x = 0; x < label.width() && !painted; ++x) painted = label.pixel(x, y) != label.pixel(0, 0);
  EXPECT_TRUE(painted) << "the message is on the screen";
  // The picture is saved only when this variable names a folder. The checks do not depend on it.
  if (const char* shots = std::getenv("KESTRO_SCREENSHOT_DIR"))
    shown.save(QString::fromStdString((fs::path(shots) / "connection_settings_no_keyring.png").string()));
  fs::remove_all(dir);
}
