/*
 * Checks how closing the host's main window treats connected users and the other windows. The
 * question depends on the form's list of connected users, and a refused close leaves the form
 * usable for another try. Each form lives in an inner scope, so it is gone before its folder is
 * removed.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "platform/UserInteraction.h"
#include "remote_support/ui/TSupportHostMainForm.h"

TEST(SupportHostMainForm, ClosingWithUsersConnectedAsksFirst) {
  auto ui = std::make_shared<TScriptedUserInteraction>();
  SetUserInteraction(ui);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rmt_close_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    TSupportHostMainForm::Options o;
    o.SettingsFile = (dir / "host.inf").string();
    o.PositionFile = (dir / "host.ini").string();
    o.InboxPath = (dir / "INBOX").string();
    TSupportHostMainForm form(o);
    form.show();
    form.Pages->setCurrentWidget(form.tsHosting);
    // A list entry is enough to count as a connected user; no gateway or login takes part.
    form.eConnected->addItem("staff - Desktop");

    // Queued beforehand, because the question is asked and answered inside close().
    ui->QueueAnswer(TModalResult::mrNo);
    EXPECT_FALSE(form.close()) << "No keeps the session";
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    EXPECT_EQ(ui->Dialogs()[0].text,
              "Are you sure you want to close the Host?\r\nThere are users connected to this "
              "Host.\r\nClosing the Host will disconnect them all.");
    EXPECT_TRUE(std::filesystem::exists(dir / "host.ini")) << "the position is saved either way";

    form.eConnected->clear();
    EXPECT_TRUE(form.close()) << "nobody listed: no question";
    // Still one: the count covers both closes, so the second added no dialog.
    EXPECT_EQ(ui->Dialogs().size(), 1u);
  }
  std::filesystem::remove_all(dir);
  SetUserInteraction(nullptr);
}

TEST(SupportHostMainForm, ClosingTheMainWindowClosesTheOthers) {
  UserInteractionGuard ui;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rmt_close_all_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    TSupportHostMainForm::Options o;
    o.SettingsFile = (dir / "host.inf").string();
    o.PositionFile = (dir / "host.ini").string();
    o.InboxPath = (dir / "INBOX").string();
    TSupportHostMainForm form(o);
    form.show();
    // The test raises these events itself, so both windows open without a session.
    form.PFileTrans().OnNewUI(&form.PFileTrans(), "staff");
    form.PChat().OnNewUI(&form.PChat(), "host");
    ASSERT_NE(form.FileForm("staff"), nullptr);
    ASSERT_NE(form.ChatForm(), nullptr);
    EXPECT_EQ(form.PFileTrans().UI("staff"), &form.FileForm("staff")->myUI)
        << "the window goes through its object";
    EXPECT_EQ(form.PChat().UI("host"), &form.ChatForm()->myUI);
    EXPECT_TRUE(form.close());
    // Deletions posted with deleteLater wait for an event loop, and none runs here, so they are
    // carried out now, before the lookups.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.FileForm("staff"), nullptr);
    EXPECT_EQ(form.ChatForm(), nullptr);
    // The transfer object must have dropped its link too, or it would point to a deleted window.
    EXPECT_EQ(form.PFileTrans().UI("staff"), nullptr);
  }
  std::filesystem::remove_all(dir);
}
