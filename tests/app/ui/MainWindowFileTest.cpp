// The program started with a file on its command line: the tree shows the
// file, a unit is renamed and dragged to another property, the file is saved
// and reads back with the change; closing with changes can be cancelled.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/dmKestro.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUFolders.h"
#include "platform/UserInteraction.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Gives the tests a small saved file to start from and a way to look up nodes by name. The tests
// work on dm and on the main window's tree together, and compare the two.
class MainWindowFileTest : public kestro_test::KestroTestHome {
 protected:
  // Two properties: "Castle Park" with Units A and B, "Mill Yard" with Unit C.
  std::string WriteSample() {
    dm->CreateNewFile(false);
    TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
    portfolio->PortfolioName = "North";
    // Adds one property with its units to the portfolio. All units get the same tenant, so they
    // are told apart by UnitAddressName.
    auto addEstate = [&](const char* name, std::initializer_list<const char*> units) {
      TORUEstate* estate = portfolio->AddEstate();
      estate->EstateName = name;
      for (const char* unit : units) {
        TORUTenancy* tenancy = estate->AddBlankTenancy();
        tenancy->TenantName = "Tenant";
        tenancy->UnitAddressName = unit;
      }
    };
    addEstate("Castle Park", {"Unit A", "Unit B"});
    addEstate("Mill Yard", {"Unit C"});
    std::string name = root.Str() + "/sample.okf";
    EXPECT_TRUE(dm->SaveAsORUKestroFile(name, false));
    // Puts an empty file in place of the sample, so that what a test later sees in the tree was
    // read from disk.
    dm->CreateNewFile(true);
    return name;
  }

  // Searches depth first, a node before its children, and answers the first whose edit text starts
  // with prefix. Where several match, the upper one wins: "Unit A" finds the unit itself and not
  // "Unit A (Copy)" below it. The index is invalid when nothing matches, and it should be looked
  // up again after the tree changes.
  QModelIndex Find(TPortfolioTreeModel* model, const QString& prefix, const QModelIndex& parent = {}) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      if (index.data(Qt::EditRole).toString().startsWith(prefix)) return index;
      const QModelIndex inner = Find(model, prefix, index);
      if (inner.isValid()) return inner;
    }
    return {};
  }
};

TEST_F(MainWindowFileTest, RenameDragSaveAndReload) {
  const std::string file = WriteSample();
  TORUKestroMainForm form({QString::fromStdString(file)});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Runs the start-up step by hand instead of waiting for the splash timer. The file named on the
  // command line is open once it returns.
  form.SplashTimerTimer();
  QApplication::processEvents();  // the window lays itself out
  ASSERT_TRUE(Ui().Errors().empty());
  EXPECT_EQ(dm->CurrentFilePath(), file);

  TUnitManagerFrame* frame = form.UnitManagerFrame();
  ASSERT_NE(frame, nullptr);
  QTreeView* tree = frame->tvPortfolio;
  TPortfolioTreeModel* model = frame->Model();
  // Checks the model's consistency at each change it signals and aborts the run at the first
  // breach, so the rename and the move below are tested for correct signals too.
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const char* name : {"North", "Castle Park", "Mill Yard", "Unit A", "Unit B", "Unit C"})
    EXPECT_TRUE(Find(model, name).isValid()) << name;
  // The display text carries the tenant after the unit's name, while the edit text that Find
  // compares begins with the name.
  EXPECT_EQ(Find(model, "Unit C").data().toString().left(8), "Unit C: ");
  EXPECT_EQ(tree->currentIndex(), Find(model, "Unit C")) << "the last node is selected after opening";

  // Rename Unit B by typing over its name.
  tree->setCurrentIndex(Find(model, "Unit B"));
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_F2);
  // F2 opens the in-place editor as a descendant of the tree, which is how it can be found here.
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Shop 7");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  // The new name is looked up in the model, so the editor's text must have been committed by
  // Return.
  ASSERT_TRUE(Find(model, "Shop 7").isValid());

  // Drag it onto Mill Yard.
  const QModelIndex dragged = Find(model, "Shop 7");
  tree->setCurrentIndex(dragged);
  // mimeData hands over a new object that the caller must free. The three events below only borrow
  // it, so it has to live until the drop is done.
  std::unique_ptr<QMimeData> data(model->mimeData({dragged}));
  // A point in viewport coordinates, which is why the events go to the viewport and not to the
  // tree.
  const QPoint at = tree->visualRect(Find(model, "Mill Yard")).center();
  // The events are sent directly, as a real drag would block in its own loop. They keep the order
  // of a real one: enter, then move, then drop.
  QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &enter);
  QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &move);
  ASSERT_TRUE(move.isAccepted()) << "Mill Yard takes the unit";
  QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &drop);
  // Both indexes are looked up afresh, because the move has changed the rows that older ones stood
  // for.
  EXPECT_EQ(Find(model, "Shop 7").parent(), Find(model, "Mill Yard"));
  EXPECT_EQ(tree->currentIndex(), Find(model, "Shop 7")) << "the moved unit stays selected";

  // Save through the tree's toolbar.
  auto* toolbar = frame->findChild<QToolBar*>("tbUnitManager");
  ASSERT_NE(toolbar, nullptr);
  for (QAction* action : toolbar->actions())
    if (action->text() == "Save") action->trigger();
  // Also fails if the toolbar has no action called Save, since the rename and the drag would still
  // count as changes.
  EXPECT_FALSE(dm->HasFileBeenModified());
  form.close();

  // The file in memory already has the changes, so it is replaced before loading; what follows can
  // come from the saved file alone.
  dm->CreateNewFile(true);
  dm->LoadORUKestroFile(file);
  TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
  TORUEstate* castle = portfolio->GetEstateByName("Castle Park");
  TORUEstate* mill = portfolio->GetEstateByName("Mill Yard");
  ASSERT_TRUE(castle && mill);
  ASSERT_EQ(castle->GetNumberOfTenancies(), 1);
  EXPECT_EQ(castle->GetTenancy(0)->UnitAddressName, "Unit A");
  ASSERT_EQ(mill->GetNumberOfTenancies(), 2);
  // A dropped unit goes after those already there: Unit C keeps index 0 and Shop 7 gets 1.
  EXPECT_EQ(mill->GetTenancy(1)->UnitAddressName, "Shop 7");
}

TEST_F(MainWindowFileTest, CancelInTheSaveDialogKeepsTheProgramOpenWithTheChanges) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SplashTimerTimer();
  // The unit's own frame is on screen; the change is to its property, which no frame shows.
  dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->EstateName = "Changed";
  // An empty name is what a cancelled file dialog gives.
  dm->OnAskSaveFileName = [](const std::string&, const std::string&) { return std::string(); };
  // Answers Yes to the question whether to save. The dialog is then cancelled, so nothing was
  // saved and the window must refuse to close.
  Ui().QueueAnswer(TModalResult::mrYes);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->EstateName, "Changed");

  // No gives up the changes, so the same window now closes without asking for a name.
  Ui().QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(form.close());
}

TEST_F(MainWindowFileTest, SaveAsAddsTheExtensionWhenTheUserTypedNone) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SplashTimerTimer();
  // An extension is added only where the typed name has none: "plain" becomes "plain.okf", while
  // "other.v2" keeps its own.
  const struct {
    const char* typed;
    const char* saved;
  } rows[] = {{"plain", "plain.okf"}, {"typed.okf", "typed.okf"}, {"other.v2", "other.v2"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    // Types the name into the dialog once it is up, and presses Return.
    bool typed = false;
    QTimer poll;
    // SaveAsORUKestroFile does not return until its dialog closes, so the typing has to come from
    // a timer that runs inside the dialog's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
      // The first ticks may come before the dialog is up; they do nothing and the next one tries
      // again.
      if (!edit || typed) return;
      typed = true;
      edit->clear();
      QTest::keyClicks(edit, r.typed);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start(20);
    std::string name;  // none yet: the dialog asks
    ASSERT_TRUE(dm->SaveAsORUKestroFile(name, false));
    // Shows that the name came through the dialog and was not made up without asking.
    EXPECT_TRUE(typed);
    // The chosen path comes back through name, which was passed in empty.
    EXPECT_EQ(std::filesystem::path(name).filename().string(), r.saved);
    EXPECT_TRUE(std::filesystem::exists(name));
  }
}

TEST_F(MainWindowFileTest, KeysAddAndDeleteUnitsWithConfirmation) {
  const std::string file = WriteSample();
  TORUKestroMainForm form({QString::fromStdString(file)});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SplashTimerTimer();
  QApplication::processEvents();
  TUnitManagerFrame* frame = form.UnitManagerFrame();
  QTreeView* tree = frame->tvPortfolio;
  TPortfolioTreeModel* model = frame->Model();
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Taken after the file is loaded, since loading replaces the objects. The counts below are read
  // from this property and not from the tree.
  TORUEstate* castle = dm->PortfolioManager()->GetPortfolio(0)->GetEstateByName("Castle Park");

  tree->setCurrentIndex(Find(model, "North"));
  EXPECT_FALSE(frame->anDeleteCurrentObject->isEnabled()) << "a portfolio is never deleted";
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  // The sample has a single portfolio, so a copy would make this 2.
  EXPECT_EQ(dm->PortfolioManager()->NumberOfChildren(), 1) << "a portfolio is not copied";

  tree->setCurrentIndex(Find(model, "Unit A"));
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_T, Qt::ControlModifier);
  // Units A and B plus the new one, which is added at the end and so has index 2.
  ASSERT_EQ(castle->GetNumberOfTenancies(), 3);
  EXPECT_EQ(model->ObjectOf(tree->currentIndex()), castle->GetTenancy(2)) << "the new unit is selected";
  EXPECT_EQ(dm->CurrentlyDisplayedObjectForEditing(), castle->GetTenancy(2));

  tree->setCurrentIndex(Find(model, "Unit A"));
  QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(castle->GetNumberOfTenancies(), 4);
  // Index 1 lies directly after Unit A, so Unit B and the new unit have each moved down by one.
  EXPECT_EQ(castle->GetTenancy(1)->UnitAddressName, "Unit A (Copy)") << "the copy follows the copied unit";
  EXPECT_EQ(model->ObjectOf(tree->currentIndex()), castle->GetTenancy(1));
  tree->setCurrentIndex(model->IndexOf(castle->GetTenancy(1)));
  // The answer is queued before the key press, because the confirmation is asked while the key is
  // being handled.
  Ui().QueueAnswer(TModalResult::mrYes);
  QTest::keyClick(tree, Qt::Key_D, Qt::ControlModifier);
  ASSERT_EQ(castle->GetNumberOfTenancies(), 3);

  tree->setCurrentIndex(Find(model, "Unit A"));
  // Counted beforehand, as the earlier deletion has already left a dialog in the list.
  const size_t asked = Ui().Dialogs().size();
  Ui().QueueAnswer(TModalResult::mrNo);
  QTest::keyClick(tree, Qt::Key_D, Qt::ControlModifier);
  ASSERT_EQ(Ui().Dialogs().size(), asked + 1);
  // The question names the unit as the tree shows it, with its tenant, and the property it would
  // leave.
  EXPECT_EQ(Ui().Dialogs().back().text, "Remove Unit A: Tenant from Castle Park?");
  EXPECT_EQ(castle->GetNumberOfTenancies(), 3);

  tree->setCurrentIndex(Find(model, "Unit A"));
  Ui().QueueAnswer(TModalResult::mrYes);
  QTest::keyClick(tree, Qt::Key_D, Qt::ControlModifier);
  // Four units less the copy and Unit A leave Unit B and the blank one.
  EXPECT_EQ(castle->GetNumberOfTenancies(), 2);
  EXPECT_FALSE(Find(model, "Unit A").isValid());
  EXPECT_TRUE(tree->currentIndex().isValid()) << "the last node is selected again";
}

TEST_F(MainWindowFileTest, RefreshingAllValuationsVisitsEachPropertyOnce) {
  const std::string file = WriteSample();
  TORUKestroMainForm form({QString::fromStdString(file)});
  form.show();
  form.SplashTimerTimer();
  std::vector<std::string> valued;
  // Stands in for the valuation and records which property is current at each call.
  dm->OnDoValuation = [&] {
    valued.push_back(dm->CurrentEstate()->EstateName);
    // A nested pass must return at once. If it ran, valued would hold more than the two names
    // expected below, or the calls would not end.
    dm->RefreshAllValuations();  // never re-enters
  };
  std::vector<std::string> progress;
  dm->RefreshAllValuations(
      [&](int AStep, const std::string& AName) { progress.push_back(std::to_string(AStep) + " " + AName); });
  EXPECT_EQ(valued, (std::vector<std::string>{"Castle Park", "Mill Yard"}));
  // Steps count from 1 across the properties, in the order they are valued.
  EXPECT_EQ(progress, (std::vector<std::string>{"1 Castle Park", "2 Mill Yard"}));
  EXPECT_EQ(dm->CurrentPortfolio(), dm->PortfolioManager()->GetPortfolio(0))
      << "the pass ends on the portfolio";
  // The hook refers to the local vector valued, so it is removed before that goes out of scope.
  dm->OnDoValuation = nullptr;
}

// Counts how often the tree measures a row.
class TCountingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Mutable because sizeHint is const.
  mutable int Measured = 0;
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    ++Measured;
    return QStyledItemDelegate::sizeHint(AOption, AIndex);
  }
};

// Opening a file selects its last node: finding where that row is on the
// screen does not measure every row of a large property.
TEST_F(MainWindowFileTest, OpeningALargeFileShowsItsLastUnitWithoutMeasuringEveryRow) {
  // Far above the limit checked at the end, so measuring each row even once would fail the test.
  constexpr int kUnits = 3000;
  dm->CreateNewFile(false);
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->AddEstate();
  for (int i = 0; i < kUnits; ++i)
    estate->AddBlankTenancy()->UnitAddressName = "Unit " + std::to_string(i + 1);
  std::string file = root.Str() + "/large.okf";
  ASSERT_TRUE(dm->SaveAsORUKestroFile(file, false));
  dm->CreateNewFile(true);

  TORUKestroMainForm form({QString::fromStdString(file)});
  form.show();
  TUnitManagerFrame* frame = form.UnitManagerFrame();
  ASSERT_NE(frame, nullptr);
  // Owned by the tree as its parent; setItemDelegate does not take ownership.
  auto* counting = new TCountingDelegate(frame->tvPortfolio);
  // Installed before the start-up step, so the measuring done while the file opens is counted.
  frame->tvPortfolio->setItemDelegate(counting);
  form.SplashTimerTimer();
  QApplication::processEvents();
  ASSERT_TRUE(Ui().Errors().empty());
  const QModelIndex current = frame->tvPortfolio->currentIndex();
  EXPECT_EQ(current.data(Qt::EditRole).toString(), QString("Unit %1").arg(kUnits));
  // Without this check a low count could also come from a tree that did not scroll to the unit at
  // all.
  EXPECT_TRUE(frame->tvPortfolio->viewport()->rect().intersects(frame->tvPortfolio->visualRect(current)))
      << "the selected unit is scrolled into view";
  // Leaves room for the rows on screen and a few repeats, but not for work that grows with the
  // 3000 units.
  EXPECT_LT(counting->Measured, 200);
}

// Start-up sends a second notice of the file it opened: the tree and the
// details frame built for the first stay; a change to the tree is shown.
TEST_F(MainWindowFileTest, ASecondNoticeOfTheSameLoadKeepsTheTreeUntilTheTreeChanges) {
  const std::string file = WriteSample();
  TORUKestroMainForm form({QString::fromStdString(file)});
  form.show();
  form.SplashTimerTimer();
  QApplication::processEvents();
  TUnitManagerFrame* frame = form.UnitManagerFrame();
  // Turns null if the frame is deleted, so a new frame that happens to get the same address cannot
  // pass for the old one.
  const QPointer<TBaseFrame> details = frame->CurrentDetailsFrame();
  ASSERT_FALSE(details.isNull());
  const QString selected = frame->tvPortfolio->currentIndex().data(Qt::EditRole).toString();

  // Nothing has changed since the load, so this notice must leave both the selection and the
  // details frame as they are.
  dm->NotifyNewFileLoaded.SendAfterChangeMessage();
  QApplication::processEvents();
  EXPECT_FALSE(details.isNull()) << "the details frame is kept";
  EXPECT_EQ(frame->CurrentDetailsFrame(), details.data());
  EXPECT_EQ(frame->tvPortfolio->currentIndex().data(Qt::EditRole).toString(), selected);

  // Added straight to the second property, Mill Yard, without passing through the tree. The notice
  // below is what has to make the unit appear.
  TORUTenancy* added = dm->PortfolioManager()->GetEstate(1)->AddBlankTenancy();
  added->UnitAddressName = "Unit D";
  dm->NotifyNewFileLoaded.SendAfterChangeMessage();
  QApplication::processEvents();
  EXPECT_TRUE(Find(frame->Model(), "Unit D").isValid());
  // Unit D is the last unit of the last property, so it takes over the selection from Unit C.
  EXPECT_EQ(frame->CurrentObject(), added) << "the last node is selected, as after any load";
}

TEST_F(MainWindowFileTest, ABadFileOnTheCommandLineIsReportedAndStartUpGoesOn) {
  const std::string bad = root.Str() + "/bad.okf";
  { std::ofstream(bad) << "not a valuation"; }
  TORUKestroMainForm form({QString::fromStdString(bad)});
  form.show();
  form.SplashTimerTimer();
  // Exactly one error: the failed load is neither silent nor reported twice.
  ASSERT_EQ(Ui().Errors().size(), 1u);
  EXPECT_NE(Ui().Errors()[0].find("Sorry, there was a problem loading this file: " + bad), std::string::npos);
  EXPECT_TRUE(form.lbHint->text().startsWith("TODAY'S TIP")) << "start-up went on";
  // The path of a file that failed to load is not kept as the current one.
  EXPECT_EQ(dm->CurrentFilePath(), "");
}

}  // namespace
