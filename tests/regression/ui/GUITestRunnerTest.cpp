// The window that runs the suite from the program: the tree holds each
// suite path once, with its case classes in registration order, however
// often the window is opened; a run of one ticked case marks it and counts
// it. The developer menu of the main window opens it, and the interface
// cases then drive that window. With KESTRO_SCREENSHOT_DIR set the windows
// after their runs are saved there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "app/dmKestro.h"
#include "app/ui/fmORUKestro.h"
#include "regression/KestroInterfaceHost.h"
#include "regression/KestroTestSettings.h"
#include "regression/KestroTestFramework.h"
#include "regression/fmGUITestRunner.h"

namespace {

// Lists column 0 of the direct children in tree order, without going deeper, so comparing the list
// checks order and duplicates as well as presence. AItem must not be null.
QStringList Children(QTreeWidgetItem* AItem) {
  QStringList names;
  for (int i = 0; i < AItem->childCount(); ++i) names << AItem->child(i)->text(0);
  return names;
}

// Looks at direct children and returns the first whose column 0 text matches exactly, or null. A
// case class is therefore reached in two steps, first its suite and then the class.
QTreeWidgetItem* Find(QTreeWidgetItem* AItem, const QString& AName) {
  for (int i = 0; i < AItem->childCount(); ++i)
    if (AItem->child(i)->text(0) == AName) return AItem->child(i);
  return nullptr;
}

TEST(GUITestRunner, ShowsEachSuitePathOnceWithItsClassesInOrder) {
  // The second pass builds a new window over the same registry root, so names that the first
  // window had added to the registry would show up here as duplicates.
  for (int opened = 0; opened < 2; ++opened) {
    TGUITestRunner runner(RegisteredTests().Root(), nullptr);
    QTreeWidgetItem* root = runner.tvTests->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Children(root), (QStringList{"Kestro Tests 1", "Kestro Tests 2"}));
    EXPECT_EQ(Children(Find(root, "Kestro Tests 1")),
              (QStringList{"TORUBasicObjectTestsScenarioApproach", "TORULongTests",
                           "TORUPortfolioTestsScenarioApproach", "TORUMiscObjectMethodsScenarioApproach"}));
    EXPECT_EQ(Children(Find(root, "Kestro Tests 2")),
              (QStringList{"TORUFileTestsScenarioApproach", "TORUInterfaceTests"}));
  }
}

TEST(GUITestRunner, RunsOnlyTheTickedCasesAndMarksThem) {
  TGUITestRunner runner(RegisteredTests().Root(), nullptr);
  runner.resize(900, 700);
  runner.show();
  QTreeWidgetItem* root = runner.tvTests->topLevelItem(0);
  // The check state has to pass from parent to children here: the later count of 1 holds only if
  // clearing the root has unticked the other cases.
  root->setCheckState(0, Qt::Unchecked);  // clears everything below
  QTreeWidgetItem* files = Find(Find(root, "Kestro Tests 2"), "TORUFileTestsScenarioApproach");
  ASSERT_NE(files, nullptr);
  QTreeWidgetItem* first = files->child(0);
  QTreeWidgetItem* second = files->child(1);
  first->setCheckState(0, Qt::Checked);
  runner.btnRun->click();
  ReleaseInterfaceHost();

  EXPECT_EQ(first->text(1), "passed");
  // The unticked neighbour keeps an empty result column, which tells a case that was not run from
  // one that passed or failed.
  EXPECT_EQ(second->text(1), "");
  EXPECT_EQ(runner.lbFailures->count(), 0);
  EXPECT_TRUE(runner.lbCounts->text().contains("Run: 1   Passed: 1   Failed: 0"))
      << runner.lbCounts->text().toStdString();
  const QString folder = qEnvironmentVariable("KESTRO_SCREENSHOT_DIR");
  if (!folder.isEmpty()) runner.grab().save(folder + "/valuation-tests-runner.png");
}

TEST(GUITestRunner, TheDeveloperMenuRunsTheInterfaceCasesOnTheProgramsWindow) {
  TSuiteEnvironment environment;
  TKestroDM dm;
  TORUKestroMainForm form;
  form.resize(1280, 900);
  form.show();
  // Stopped before the menu item is triggered, so the timer cannot fire inside the event loop that
  // runs while the test window is open.
  form.SplashTimer->stop();
  QAction* item = nullptr;
  for (QAction* action : form.findChildren<QAction*>())
    if (action->text() == "Valuation Tests...") item = action;
  ASSERT_NE(item, nullptr);

  QString counts, failures;
  // Queued before the trigger because the trigger does not return until the modal window closes;
  // the timer then fires inside that window's own event loop. Capturing by reference works because
  // the locals outlive that loop.
  QTimer::singleShot(0, [&] {
    auto* runner = dynamic_cast<TGUITestRunner*>(QApplication::activeModalWidget());
    if (!runner) return;
    runner->setProperty("heldByTest", true);
    QTreeWidgetItem* root = runner->tvTests->topLevelItem(0);
    root->setCheckState(0, Qt::Unchecked);
    Find(Find(root, "Kestro Tests 2"), "TORUInterfaceTests")->setCheckState(0, Qt::Checked);
    runner->btnRun->click();
    // The texts are copied out while the window is still open, since it may be gone when the
    // trigger returns.
    counts = runner->lbCounts->text();
    for (int i = 0; i < runner->lbFailures->count(); ++i)
      failures += runner->lbFailures->item(i)->text() + "\n";
    const QString folder = qEnvironmentVariable("KESTRO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) runner->grab().save(folder + "/valuation-tests-from-menu.png");
    // Closing the window ends its modal loop and lets the trigger return to the checks below.
    runner->btnClose->click();
  });
  item->trigger();
  EXPECT_TRUE(counts.contains("Run: 6   Passed: 6   Failed: 0"))
      << counts.toStdString() << failures.toStdString();
  // After the interface cases have run, the data module created above must still be the current
  // one, and testing mode must be off again.
  EXPECT_EQ(KestroDM(), &dm);
  EXPECT_FALSE(dm.TestingMode());
}

}  // namespace
