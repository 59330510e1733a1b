// The main window's left column and start-up, the splash and About box,
// the find window and the detail frame base, driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "app/dmKestro.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/fmFindInTreeView.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/fmORUKestroSplash.h"
#include "model/settings/ORUFolders.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "tests/app/KestroTestHome.h"

namespace fs = std::filesystem;

namespace {

// Drives the real windows with simulated mouse and key input, then checks what they show and what
// the data module dm and the recorded dialogs and messages hold. The fixture base supplies dm, a
// root folder for test files, and Ui(), which collects the questions and messages. Tests of
// remembered state build a second form within the same test, so whatever carries over must have
// been stored outside the first form. Where exact positions or focus matter, the test first waits
// until the window is exposed or active.
class AppShellTest : public kestro_test::KestroTestHome {};

TEST_F(AppShellTest, MainWindowShowsTheLeftColumnAtItsDesignSize) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "ORU Kestro");
  // At first start the window fills the screen; the column is at least its
  // design width and as wide as its widest command.
  const QRect area = form.screen()->availableGeometry();
  // frameGeometry includes the title bar and borders, so the whole window must fit on the screen,
  // not just its contents.
  EXPECT_TRUE(area.contains(form.frameGeometry()));
  EXPECT_GE(form.width(), area.width() - 20);
  EXPECT_GE(form.pnLeft->width(), 143);
  // sizeHint is the width a button needs for its caption, so a caption too long for the column
  // fails here and is named in the output.
  for (QToolButton* button : form.pnLeft->findChildren<QToolButton*>())
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
  EXPECT_EQ(form.grpValuations->title(), "Valuations");
  // The doubled ampersand is Qt's escape for one visible "&"; a single one would mark a keyboard
  // shortcut instead.
  EXPECT_EQ(form.grpHelp->title(), "Help && Support");
  EXPECT_EQ(form.lbHint->text(), "Hints on using the program will appear here.");
  EXPECT_EQ(form.lbUpdateStatus->text(), "Update Status");
  EXPECT_EQ(form.btnExit->text(), "Exit ORU Kestro");
  EXPECT_EQ(form.lbRecentFiles->toolTip(), "Double-click to open");

  struct Case {
    const char* name;
    int height;
    bool filesVisible;
  };
  // The two heights sit on either side of the limit: 700 is the last that hides the group and 701
  // the first that shows it.
  const Case cases[] = {{"700 pixels hides Files", 700, false}, {"701 pixels shows Files", 701, true}};
  for (const Case& c : cases) {
    form.resize(1084, c.height);
    // Pending layout and resize events must run before isVisible is read, or the result could
    // belong to the previous height.
    QApplication::processEvents();
    EXPECT_EQ(form.grpFiles->isVisible(), c.filesVisible) << c.name;
  }
}

TEST_F(AppShellTest, WindowKeepsItsSizeBetweenRuns) {
  {
    TORUKestroMainForm form({"NoSplash"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(780, 650);  // inside the test's 800 x 800 screen
    QApplication::processEvents();
    EXPECT_TRUE(form.close());
  }
  TORUKestroMainForm next({"NoSplash"});
  // The second form is never shown, so the saved size must already be applied by its constructor.
  EXPECT_EQ(next.size(), QSize(780, 650));
}

TEST_F(AppShellTest, StartUpWithoutSplashAsksNothingAndAnnouncesOnce) {
  int loads = 0;
  // The ticket is taken before the form exists, so a notification sent during construction would
  // be counted too.
  TORUNotifyTicket* ticket = dm->NotifyNewFileLoaded.GetNotificationTicket("test");
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++loads; };
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  // Calling the timer handler directly runs the delayed part of start-up at once, without waiting
  // for the timer.
  form.SplashTimerTimer();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(Ui().Dialogs().empty());
  EXPECT_TRUE(form.lbHint->text().startsWith("TODAY'S TIP\n"));
  EXPECT_FALSE(form.isMaximized());
  // The callback holds a reference to loads, so the ticket is removed while that variable is still
  // alive.
  ticket->DeleteAndTidy();
}

TEST_F(AppShellTest, FirstStartWithSplashAsksForTheVideosOnce) {
  for (int run = 0; run < 2; ++run) {
    // The form is handed a pointer to the splash, so the splash is declared first and destroyed
    // last.
    TSplashForm splash;
    splash.show();
    TORUKestroMainForm form;
    form.SetSplash(&splash);
    form.show();
    form.SplashTimerTimer();
    EXPECT_FALSE(splash.isVisible()) << "run " << run;
    // The recorded dialogs add up over both passes: the first start asks once and the second adds
    // nothing, so the count is 1 each time.
    EXPECT_EQ(Ui().Dialogs().size(), 1u) << "run " << run;
  }
  EXPECT_NE(Ui().Dialogs()[0].text.find("\"Getting Started\" videos"), std::string::npos);
  TMemIniFile ini2(dm->IniFileName2());
  // The default passed is true, so false can only come from a value that was written to the file.
  EXPECT_FALSE(ini2.ReadBool("Video", "FirstTime", true));
}

TEST_F(AppShellTest, TipsCycleOnDoubleClickAndContinueInTheNextRun) {
  const int count = TORUKestroMainForm::TipsOfTheDay().size();
  {
    TORUKestroMainForm form({"NoSplash"});
    form.show();
    form.ShowNextTip();
    EXPECT_EQ(form.lbHint->text(), "TODAY'S TIP\n" + TORUKestroMainForm::TipsOfTheDay()[0]);
    // The first tip is already showing, so count - 1 double-clicks reach the last. With five tips,
    // four clicks go from index 0 to index 4, and the fifth below returns to 0.
    for (int i = 1; i < count; ++i) QTest::mouseDClick(form.lbHint, Qt::LeftButton);
    EXPECT_EQ(form.lbHint->text(), "TODAY'S TIP\n" + TORUKestroMainForm::TipsOfTheDay()[count - 1]);
    QTest::mouseDClick(form.lbHint, Qt::LeftButton);
    EXPECT_EQ(form.lbHint->text(), "TODAY'S TIP\n" + TORUKestroMainForm::TipsOfTheDay()[0])
        << "the last tip is followed by the first";

    QTest::mouseClick(form.cbShowHints, Qt::LeftButton);
    EXPECT_FALSE(form.lbHint->isVisible());
    QTest::mouseClick(form.cbShowHints, Qt::LeftButton);
    EXPECT_TRUE(form.lbHint->isVisible());
    form.close();
  }
  TORUKestroMainForm next({"NoSplash"});
  // The first run ended on the tip at index 0 and the stored number is 1, so it is one more than
  // the index of the tip last shown.
  EXPECT_EQ(next.LastTip(), 1);
}

TEST_F(AppShellTest, RecentFilesShowNamesAndDropAMissingFile) {
  const std::string present = root.Str() + "/present.okf";
  std::ofstream(present) << "x";
  // The newest entry is listed first, so adding the missing file before the present one puts it in
  // row 1.
  dm->AddEntryToRecentFiles(root.Str() + "/gone.okf");
  dm->AddEntryToRecentFiles(present);
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(form.lbRecentFiles->count(), 2);
  EXPECT_EQ(form.lbRecentFiles->item(0)->text(), "present.okf");

  QListWidget* list = form.lbRecentFiles;
  // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and not
  // to the list itself.
  const QRect second = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(list->toolTip().toStdString(), root.Str() + "/gone.okf");
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_EQ(Ui().Messages()[0], "This file not found - it may have been moved");
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(dm->RecentFiles().size(), 1u);
}

TEST_F(AppShellTest, DeleteEntryOnThePopUpMenuRemovesTheRecentFile) {
  dm->AddEntryToRecentFiles("/jobs/first.okf");
  dm->AddEntryToRecentFiles("/jobs/second.okf");
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QListWidget* list = form.lbRecentFiles;
  const QRect first = list->visualItemRect(list->item(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
  // The callback is queued before the menu is requested, so it can run while the open menu is
  // processing events and choose the entry by keyboard.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Delete entry");
    menu->setActiveAction(menu->actions()[0]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  emit list->customContextMenuRequested(first.center());
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "first.okf");
  // The list and the data module must drop the same entry; otherwise row 0 would show one file and
  // stand for the path of another.
  EXPECT_EQ(dm->GetFullPathForRecentFile(0), "/jobs/first.okf");
}

TEST_F(AppShellTest, AboutBoxClosesOnAClickButTheSplashDoesNot) {
  TSplashForm splash;
  splash.show();
  EXPECT_EQ(splash.size(), QSize(614, 409));
  EXPECT_EQ(splash.VersionLabel()->text(), "v1.982");
  QTest::mouseClick(splash.Picture(), Qt::LeftButton);
  EXPECT_TRUE(splash.isVisible());

  // The second constructor argument makes the difference: with it, a click on the picture closes
  // the box as accepted.
  TSplashForm about(nullptr, true);
  about.show();
  QTest::mouseClick(about.Picture(), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The owner frees the model, because a view does not take ownership of the model it is given. Read
// from top to bottom, the tree is Portfolio, Castle Park, Unit 1 Cafe, C.A Stores, Arcade.
QStandardItemModel* SampleTree(QObject* owner) {
  auto* model = new QStandardItemModel(owner);
  auto* portfolio = new QStandardItem("Portfolio");
  auto* estate = new QStandardItem("Castle Park");
  estate->appendRow(new QStandardItem("Unit 1 Cafe"));
  estate->appendRow(new QStandardItem("C.A Stores"));
  portfolio->appendRow(estate);
  portfolio->appendRow(new QStandardItem("Arcade"));
  model->appendRow(portfolio);
  return model;
}

TEST_F(AppShellTest, FindWindowListsMatchesInTreeOrderAndSelectsTheClickedOne) {
  QTreeView tree;
  tree.setModel(SampleTree(&tree));
  TFindInTreeViewForm find;
  find.ShowSearchForm(&tree);
  EXPECT_EQ(find.windowTitle(), "Find Item");

  QTest::keyClicks(find.edSearchText, "c");
  QTest::keyClick(find.edSearchText, Qt::Key_Return);
  ASSERT_EQ(Ui().Messages().size(), 1u);
  EXPECT_EQ(Ui().Messages()[0], "Please enter at least two characters of the search name, eg. \"Ca\"");

  // The refused search must leave its "c" in the box, so that this key extends it. Case is ignored
  // and the match may fall inside a word, as in "Arcade".
  QTest::keyClicks(find.edSearchText, "A");  // "cA"
  QTest::keyClick(find.edSearchText, Qt::Key_Return);
  QStringList found;
  for (int i = 0; i < find.lbSearchResults->count(); ++i) found << find.lbSearchResults->item(i)->text();
  EXPECT_EQ(found, QStringList({"Castle Park", "Unit 1 Cafe", "Arcade"})) << "\"C.A\" does not match";

  const QRect cafe = find.lbSearchResults->visualItemRect(find.lbSearchResults->item(1));
  QTest::mouseClick(find.lbSearchResults->viewport(), Qt::LeftButton, {}, cafe.center());
  EXPECT_EQ(tree.currentIndex().data().toString(), "Unit 1 Cafe");

  QTest::keyClick(&find, Qt::Key_Escape);
  EXPECT_FALSE(find.isVisible());
  EXPECT_EQ(find.lbSearchResults->count(), 3) << "the last results stay";
}

// Counts the calls to UpdateMultiSelectObject and leaves the object passed in untouched.
class CountingFrame : public TBaseFrame {
 public:
  using TBaseFrame::TBaseFrame;
  void UpdateMultiSelectObject(TORUSaveableObject*) override { ++multiUpdates; }
  int multiUpdates = 0;
};

TEST_F(AppShellTest, LeavingADetailFrameCommitsIt) {
  QWidget window;
  auto* frame = new CountingFrame(&window);
  auto* edit = new QLineEdit(frame);
  auto* outside = new QLineEdit(&window);
  // Moves the second edit down, clear of the frame at the top left, so that the click lands on it.
  outside->move(0, 40);
  int updates = 0;
  frame->OnUpdatedObject = [&](TBaseFrame*) { ++updates; };
  window.show();
  // Being exposed is not enough here: Qt delivers focus changes only within an active window, and
  // leaving the frame is a focus change.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  QTest::keyClicks(edit, "New name");
  EXPECT_EQ(updates, 0);
  QTest::mouseClick(outside, Qt::LeftButton);
  // Focus is set explicitly in case the click did not move it; if it did, this changes nothing and
  // the count must still be 1.
  outside->setFocus();
  EXPECT_EQ(updates, 1);

  auto one = std::make_unique<TStringList>();
  one->AddObject("a", nullptr);
  // The frame takes over the list. The null objects are enough, since the outcome differs only
  // with the number of entries: one gives false, two give true.
  frame->SetMultiSelectList(std::move(one));
  EXPECT_FALSE(frame->MultiSelect()) << "one object is not a multi-selection";
  auto two = std::make_unique<TStringList>();
  two->AddObject("a", nullptr);
  two->AddObject("b", nullptr);
  frame->SetMultiSelectList(std::move(two));
  EXPECT_TRUE(frame->MultiSelect());
}

}  // namespace
