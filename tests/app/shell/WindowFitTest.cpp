// Every window of the program fits the screen it opens on: the window lies
// inside the screen's available area, each visible widget inside its parent
// (unless it scrolls), labels, buttons and value boxes are wide enough for
// their text, and drop-downs open inside the screen. The windows are checked
// on every page of their tabs. KESTRO_FIT_SCREEN names the screen's size
// (the test is run once per size, with the offscreen screen of that size);
// with KESTRO_SCREENSHOT_DIR set, a picture of each window is kept there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <set>

#include "app/dmKestro.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/analysis/fmIRROptimisation.h"
#include "app/ui/analysis/fmSensitivityAnalysis.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frRunningYield.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/database/fmKestroDB.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "app/ui/settings/fmGeneralSettings.h"
#include "app/ui/shell/PendingWindows.h"
#include "common/ui/ORUCustomEdit.h"
#include "common/ui/ScreenFit.h"
#include "data/database/dmKestroDB.h"
#include "data/ui/frScheduleEditor.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/IniFile.h"
#include "reports/ui/charts/ChartAxes.h"
#include "reports/ui/fmHTMLReportManager.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Opens the program's windows and walks their visible widgets, turning each misfit into a test
// failure that names the case and the widget. A test shows a window and hands it to CheckWindow,
// which brings up its tab pages one after another. For each page CheckNow compares the geometry of
// the widget tree and CheckDropDowns opens the pop-ups. TextFault and its helpers judge one
// widget's text and answer with an empty string when it fits. The checks share the Screen
// rectangle that SetUp fills, and they report through Fault, which does not end the test, so one
// run lists the misfits together.
QString Describe(const QWidget* AWidget) {
  QString name = AWidget->metaObject()->className();
  if (!AWidget->objectName().isEmpty()) name += " " + AWidget->objectName();
  if (auto* label = qobject_cast<const QLabel*>(AWidget)) name += " \"" + label->text().left(40) + "\"";
  if (auto* button = qobject_cast<const QAbstractButton*>(AWidget)) name += " \"" + button->text() + "\"";
  if (auto* edit = qobject_cast<const QLineEdit*>(AWidget)) name += " \"" + edit->text() + "\"";
  return name;
}

// Gives the text as drawn, without the mnemonic marks. Doubled ampersands are parked as a control
// character first, so that removing the single ones leaves them alone: "R&&D &Now" becomes "R&D
// Now".
QString Plain(QString AText) { return AText.replace("&&", "\x01").remove('&').replace('\x01', '&'); }

// Text with line breaks is as wide as its longest line, so the lines are measured one by one in
// the widget's own font. An empty text gives 0.
int TextWidth(const QWidget* AWidget, const QString& AText) {
  int widest = 0;
  for (const QString& line : AText.split('\n'))
    widest = std::max(widest, AWidget->fontMetrics().horizontalAdvance(line));
  return widest;
}

// The first name in the tree's first column, among the rows its expanded
// branches show, that does not fit the tree's width without scrolling sideways.
QString TreeTextFault(QTreeView& ATree) {
  const QAbstractItemModel* model = ATree.model();
  if (!model || !ATree.isHeaderHidden()) return {};  // a tree with columns: its header sizes them
  const int room = ATree.viewport()->width();
  // visualRect answers in viewport coordinates, which move left as the tree scrolls. Adding the
  // scroll offset back gives the unscrolled place: with the bar at 30, a row that starts at 20 is
  // reported at -10, and -10 + 30 is 20 again.
  const int offset = ATree.horizontalScrollBar()->value();
  std::vector<QModelIndex> todo;
  // Rows are pushed last to first, so that the first row is popped first and the fault reported is
  // the topmost one.
  for (int row = model->rowCount(ATree.rootIndex()) - 1; row >= 0; --row)
    todo.push_back(model->index(row, 0, ATree.rootIndex()));
  while (!todo.empty()) {
    const QModelIndex at = todo.back();
    todo.pop_back();
    // Leaving the loop here also leaves out the row's children, because they are pushed only
    // further down.
    if (ATree.isRowHidden(at.row(), at.parent())) continue;
    QStyleOptionViewItem option;  // the delegate adds the row's font, check box and icon
    option.initFrom(&ATree);
    // The row's left edge already holds the indentation of its level, so a deep row needs more
    // room than a top one with the same name.
    const int need =
        ATree.visualRect(at).x() + offset + ATree.itemDelegateForIndex(at)->sizeHint(option, at).width();
    if (need > room)
      return QString("\"%1\" is cut (it needs %2 px, the tree is %3 px wide)")
          .arg(at.data().toString())
          .arg(need)
          .arg(room);
    // The children of a collapsed branch are not on view and are not measured.
    if (ATree.isExpanded(at))
      for (int row = model->rowCount(at) - 1; row >= 0; --row) todo.push_back(model->index(row, 0, at));
  }
  return {};
}

// Why the widget's text does not fit it, or an empty string.
QString TextFault(QWidget* AWidget) {
  // The branches below go by widget type, and each one returns, so a widget is judged by the first
  // type that matches.
  if (auto* label = qobject_cast<QLabel*>(AWidget)) {
    // Rich text is passed over, since measuring the raw string would count its tags as letters.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
      return {};
    // QLabel treats an ampersand as a mnemonic only when it has a buddy. Without one the ampersand
    // is drawn and has to be counted.
    const QString text = label->buddy() ? Plain(label->text()) : label->text();
    // Wrapped text has no fixed width, so its height at the present width is compared instead,
    // with one pixel of tolerance.
    if (label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height() + 1)
        return "wrapped text is cut at its foot";
      return {};
    }
    // QLabel's indent is -1 unless it is set, and the max keeps that from adding room. A contents
    // width of 100 with margin 2 and indent -1 leaves 96.
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (TextWidth(label, text) > room) return "text is cut";
    return {};
  }
  if (auto* button = qobject_cast<QPushButton*>(AWidget)) {
    if (button->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    // The style says how much of the button is left for its contents, so the check follows the
    // style in use and not a fixed border.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    int need = TextWidth(button, Plain(button->text()));
    // An icon takes its width plus 4 px from the text's room; the menu arrow's width is added in
    // the same way below.
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    if (button->menu()) need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    if (need > contents.width()) return "text is cut";
    return {};
  }
  if (qobject_cast<QCheckBox*>(AWidget) || qobject_cast<QRadioButton*>(AWidget)) {
    // The cast holds because check boxes and radio buttons both derive from QAbstractButton.
    auto* button = static_cast<QAbstractButton*>(AWidget);
    // The size hint already counts the indicator and its gap, so it is compared with the widget's
    // full width.
    if (!button->text().isEmpty() && button->sizeHint().width() > button->width()) return "text is cut";
    return {};
  }
  if (auto* tool = qobject_cast<QToolButton*>(AWidget)) {
    // Buttons that sit directly in a toolbar or a tab bar are left out, as the bar sizes them and
    // can fold or scroll them away.
    if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty() &&
        !qobject_cast<QToolBar*>(tool->parentWidget()) && !qobject_cast<QTabBar*>(tool->parentWidget()) &&
        tool->sizeHint().width() > tool->width())
      return "text is cut";
    return {};
  }
  if (auto* box = qobject_cast<QGroupBox*>(AWidget)) {
    // The title is given 16 px beyond its text: a title 90 px wide needs a box of at least 106.
    if (!box->title().isEmpty() && TextWidth(box, Plain(box->title())) + 16 > box->width())
      return "title is cut";
    return {};
  }
  if (auto* edit = qobject_cast<TORUCustomEdit*>(AWidget)) {
    // A box with the focus is not judged, so a value in the middle of being typed is no fault.
    if (edit->hasFocus() || edit->text().isEmpty()) return {};
    const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QMargins margins = edit->textMargins();
    // Takes the frame on both sides, 4 px more and the text margins off the width. A box of 120 by
    // 24 with a 1 px frame, no margins and one visible action has 120 - 2 - 4 - 24 = 90 px for its
    // value.
    int room = edit->width() - frame - 4 - margins.left() - margins.right();
    // Each visible action draws an icon inside the box, counted here as a square of the box's
    // height.
    for (QAction* action : edit->actions())
      if (action->isVisible()) room -= edit->height();
    if (TextWidth(edit, edit->text()) > room) return "value does not fit its box";
    return {};
  }
  // The main window's tree shortens long names with "..." beside the details frame.
  if (auto* tree = qobject_cast<QTreeView*>(AWidget); tree && tree->objectName() != "tvPortfolio")
    return TreeTextFault(*tree);
  // A tab must hold its text plus the padding the style puts around it. Hidden tabs are skipped
  // because they have no rectangle to compare.
  if (auto* bar = qobject_cast<QTabBar*>(AWidget)) {
    for (int i = 0; i < bar->count(); ++i)
      if (bar->isTabVisible(i) &&
          bar->tabRect(i).width() < TextWidth(bar, Plain(bar->tabText(i))) +
                                        bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar))
        return "tab \"" + bar->tabText(i) + "\" is cut";
    return {};
  }
  return {};
}

// A child that may lie outside its parent: what scrolls, and the parts Qt
// lays out and clips itself.
bool MayLieOutside(const QWidget* AParent) {
  // AParent counts as scrolling only when it is the viewport itself. Other children of the scroll
  // area, such as its scroll bars, are still held to its bounds.
  if (auto* area = qobject_cast<const QAbstractScrollArea*>(AParent->parentWidget()))
    if (area->viewport() == AParent) return true;
  return qobject_cast<const QToolBar*>(AParent) || qobject_cast<const QTabBar*>(AParent);
}

// Qt's own corner button of a table, sized by the headers even when they are hidden.
bool QtsOwnPart(const QWidget* AWidget) {
  // The class is private to Qt and cannot be named in a cast, so it is recognised by its class
  // name.
  return QLatin1String(AWidget->metaObject()->className()) == QLatin1String("QTableCornerButton");
}

// The fixture holds the checks and the screen area they compare with. A test loads its file, shows
// a window and passes it to CheckWindow or CheckWindowsOpenedBy.
class WindowFitTest : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so an ordinary run without a named size
    // passes over these tests.
    if (qEnvironmentVariable("KESTRO_FIT_SCREEN").isEmpty()) GTEST_SKIP() << "KESTRO_FIT_SCREEN not set";
    KestroTestHome::SetUp();
    InstallScreenFitting();  // as the program does at start
    InstallChartTidying();
    // The available area can be smaller than the screen, for instance by a task bar. Windows are
    // held to this area, while the name check below uses the full size.
    Screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Stops a run whose named size and real screen differ: "1366x768" on a 1024x768 screen would
    // otherwise report results under the wrong size.
    ASSERT_EQ(qEnvironmentVariable("KESTRO_FIT_SCREEN"),
              QString("%1x%2")
                  .arg(QGuiApplication::primaryScreen()->size().width())
                  .arg(QGuiApplication::primaryScreen()->size().height()))
        << "run with the offscreen screen of that size";
  }

  // Checks the window as it shows now.
  void CheckNow(QWidget& AWindow, const QString& ACase) {
    // Layouts settle over a few rounds of events (a page shown for the first time grows its boxes).
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    // The frame geometry includes the title bar and borders, so a window whose contents fit can
    // still fail by its frame.
    if (!Screen.contains(AWindow.frameGeometry()))
      Fault(ACase, QString("the window at (%1, %2) %3x%4 lies outside the screen")
                       .arg(AWindow.frameGeometry().x())
                       .arg(AWindow.frameGeometry().y())
                       .arg(AWindow.frameGeometry().width())
                       .arg(AWindow.frameGeometry().height()));
    // Depth-first walk from the window down, with an explicit stack in place of recursion.
    std::vector<QWidget*> todo{&AWindow};
    while (!todo.empty()) {
      QWidget* widget = todo.back();
      todo.pop_back();
      if (QString why = TextFault(widget); !why.isEmpty()) Fault(ACase, Describe(widget) + ": " + why);
      for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Child windows have their geometry in screen coordinates and are no part of this layout.
        // An invisible child is dropped with everything below it.
        if (!child || child->isWindow() || !child->isVisible()) continue;
        // A child's geometry is relative to its parent, so it is compared with the parent's rect,
        // which starts at (0, 0).
        if (!MayLieOutside(widget) && !QtsOwnPart(child) && !widget->rect().contains(child->geometry()))
          Fault(ACase, QString("%1 at (%2, %3) %4x%5 lies outside %6 of %7x%8")
                           .arg(Describe(child))
                           .arg(child->x())
                           .arg(child->y())
                           .arg(child->width())
                           .arg(child->height())
                           .arg(Describe(widget))
                           .arg(widget->width())
                           .arg(widget->height()));
        // A child that lies outside is still followed, so faults inside it are reported as well.
        todo.push_back(child);
      }
    }
  }

  // Checks the window on every page of its tabs, and each drop-down it shows.
  void CheckWindow(QWidget& AWindow, const QString& ACase) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AWindow)) << ACase.toStdString();
    QApplication::processEvents();
    CheckNow(AWindow, ACase);
    CheckDropDowns(AWindow, ACase);
    Picture(AWindow, ACase);
    // A page shown may rebuild the frames that hold other tabs.
    std::vector<QPointer<QTabWidget>> all;
    // The list is taken before any page changes. The QPointers turn null when a rebuilt page
    // deletes its tabs, where plain pointers would dangle.
    for (QTabWidget* tabs : AWindow.findChildren<QTabWidget*>()) all.emplace_back(tabs);
    for (const QPointer<QTabWidget>& tabs : all) {
      if (!tabs) continue;
      // Inner tabs may sit on a page that is not in front. Reveal runs events, which can delete
      // the tabs, so they are tested again afterwards.
      Reveal(tabs);
      if (!tabs || !tabs->isVisible()) continue;
      const int shown = tabs->currentIndex();
      // The pointer is tested on each pass, because the checks in the body run events as well.
      for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        // The page's name joins the case and the tab's text: "preferences" and a tab "&Cash Flow"
        // give "preferences-Cash_Flow".
        const QString page = ACase + "-" + Plain(tabs->tabText(i)).simplified().replace(' ', '_');
        CheckNow(AWindow, page);
        CheckDropDowns(AWindow, page);
        Picture(AWindow, page);
      }
      // Puts the first page back in front, so the next set of tabs does not start from the last
      // page visited here.
      if (tabs) tabs->setCurrentIndex(shown);
    }
  }

  // Shows the pages that hold AWidget.
  static void Reveal(QWidget* AWidget) {
    // Climbs from the widget to its window. A widget whose parent is a stack is one of that
    // stack's pages and is brought to the front on the way up.
    for (QWidget* page = AWidget; page && !page->isWindow(); page = page->parentWidget()) {
      auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
      if (!stack) continue;
      // QTabWidget keeps its pages in a stack of its own. The page is changed through the tab
      // widget, so that the tab bar follows.
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
        tabs->setCurrentWidget(page);
      else
        stack->setCurrentWidget(page);
    }
    QApplication::processEvents();
  }

  // Pop-ups are windows of their own, which CheckNow leaves out, so each visible and enabled edit
  // is dropped down here and its pop-up measured on the screen.
  void CheckDropDowns(QWidget& AWindow, const QString& ACase) {
    for (TORUcxPopUpEdit* edit : AWindow.findChildren<TORUcxPopUpEdit*>()) {
      if (!edit->isVisible() || !edit->PopupControl() || !edit->isEnabled()) continue;
      edit->DroppedDown();
      if (!edit->IsDroppedDown()) continue;
      QApplication::processEvents();
      QWidget* popup = edit->PopupWindow();
      if (!Screen.contains(popup->frameGeometry()))
        Fault(ACase, QString("the drop-down of %1 at (%2, %3) %4x%5 lies outside the screen")
                         .arg(Describe(edit))
                         .arg(popup->frameGeometry().x())
                         .arg(popup->frameGeometry().y())
                         .arg(popup->frameGeometry().width())
                         .arg(popup->frameGeometry().height()));
      // Closed before the next edit is opened, so that one drop-down at a time is up.
      edit->ClosePopup();
    }
  }

  void Picture(QWidget& AWindow, const QString& AName) {
    const QString folder = qEnvironmentVariable("KESTRO_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QString name = AName;
    // Anything but letters, digits, "_" and "-" becomes "_", as tab texts may hold characters a
    // file name cannot. On a 1024x768 screen the case "main-window" is kept as
    // "1024x768-main-window.png".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    AWindow.grab().save(folder + "/" + qEnvironmentVariable("KESTRO_FIT_SCREEN") + "-" + name + ".png");
  }

  // Runs AOpen and checks each window it shows, modal or not, then closes it.
  void CheckWindowsOpenedBy(const QString& ACase, const std::function<void()>& AOpen) {
    // Windows already on view are remembered, so that the main form is not taken for the one AOpen
    // shows.
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    int seen = 0;
    QTimer poll;
    poll.setInterval(50);
    // AOpen may not return until its window closes, if the window is modal. The timer still fires
    // inside that window's event loop and can check and close it from there.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || before.count(w) || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
          continue;
        // Stopped before the check, because CheckWindow runs events and the timer would otherwise
        // call this handler again from within itself.
        poll.stop();
        ++seen;
        CheckWindow(*w, ACase);
        // Closing the window lets a modal AOpen return.
        w->close();
        return;
      }
    });
    poll.start();
    AOpen();
    // For an AOpen that returns at once, waits up to 100 times 50 ms, which is 5 seconds, for the
    // window to be found.
    for (int i = 0; i < 100 && seen == 0; ++i) QTest::qWait(50);
    poll.stop();
    EXPECT_GT(seen, 0) << ACase.toStdString() << ": no window opened";
  }

  void Fault(const QString& ACase, const QString& AWhat) {
    // ADD_FAILURE records the fault and carries on, where an ASSERT would leave the function at
    // the first one.
    ADD_FAILURE() << qEnvironmentVariable("KESTRO_FIT_SCREEN").toStdString() << " " << ACase.toStdString()
                  << ": " << AWhat.toStdString();
  }

  void LoadStandardFile() {
    dm->LoadORUKestroFile(KESTRO_FIXTURES "/data/valuation/TestFileWith8UpliftsAnd8GRUplifts.okf");
    ASSERT_NE(dm->PortfolioManager()->GetEstate(0), nullptr);
  }

  // In global coordinates, like the frame geometries it is compared with.
  QRect Screen;
};

TEST_F(WindowFitTest, MainWindowAndEveryDetailsFrame) {
  LoadStandardFile();
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  CheckWindow(form, "main-window");
  dm->anDoValuationExecute();
  CheckNow(form, "main-window-valued");
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  ASSERT_NE(tree, nullptr);
  // One node of each kind of details frame.
  std::set<QString> kinds;
  // The walk starts from the invalid index, which stands for the model's root. The root has rows
  // but no details frame, so it is skipped once its rows are pushed.
  std::vector<QModelIndex> todo{QModelIndex()};
  while (!todo.empty()) {
    const QModelIndex at = todo.back();
    todo.pop_back();
    for (int row = tree->Model()->rowCount(at) - 1; row >= 0; --row)
      todo.push_back(tree->Model()->index(row, 0, at));
    if (!at.isValid()) continue;
    // Selecting the node is what changes the details frame, and the events run before the frame is
    // read.
    tree->tvPortfolio->setCurrentIndex(at);
    QApplication::processEvents();
    TBaseFrame* frame = tree->CurrentDetailsFrame();
    // insert reports false for a class already seen, so a kind of frame is checked at the first
    // node that shows it and not at every unit.
    if (!frame || !kinds.insert(frame->metaObject()->className()).second) continue;
    CheckWindow(form, QString("details-") + frame->metaObject()->className());
  }
  // Guards against a walk that meets few nodes and would pass without checking much.
  EXPECT_GE(kinds.size(), 3u);
}

TEST_F(WindowFitTest, TheMainWindowFillsTheScreenAtFirstStartAndComesBackInsideIt) {
  {
    TORUKestroMainForm form({"NoSplash"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The frame's size is only guessed before the window is first shown.
    EXPECT_TRUE(Screen.contains(form.frameGeometry()));
    // The frame may fall short of the available area by up to 20 px in width and 40 px in height
    // and still count as filling it.
    EXPECT_GE(form.frameGeometry().width(), Screen.width() - 20) << "first start";
    EXPECT_GE(form.frameGeometry().height(), Screen.height() - 40) << "first start";
    form.close();
  }
  // A place saved on a larger screen, partly off this one.
  TMemIniFile ini(dm->IniFileName());
  // The saved rectangle leaves the screen on several sides. On an area 768 px high, Top is 568 and
  // a height of 1400 would end at 1968.
  ini.WriteInteger("MainForm", "Left", -30);
  ini.WriteInteger("MainForm", "Top", Screen.height() - 200);
  ini.WriteInteger("MainForm", "Width", 2400);
  ini.WriteInteger("MainForm", "Height", 1400);
  ini.WriteBool("MainForm", "Maximized", false);
  // The values must be written before the second form is made, as that form is to open at this
  // place.
  ini.UpdateFile();
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(Screen.contains(form.frameGeometry()))
      << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.frameGeometry().width()
      << "x" << form.frameGeometry().height();
}

TEST_F(WindowFitTest, WindowsOfTheProgram) {
  LoadStandardFile();
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  // The form has to be on view before the loop below, since CheckWindowsOpenedBy takes any window
  // that appears later for the one it opened.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  dm->anDoValuationExecute();
  TORUPortfolioManager* manager = dm->PortfolioManager();
  TORUEstate* estate = manager->GetEstate(0);
  // The openers capture the form, manager and estate by reference and run within this test, while
  // all three exist.
  const std::vector<std::pair<QString, std::function<void()>>> windows = {
      {"preferences", [&] { form.ShowGeneralSettings(); }},
      {"schedule-editor", [&] { ShowScheduleEditor(&form, estate); }},
      {"report-viewer", [&] { THTMLReportViewerForm::ShowReports(manager); }},
      {"analysis", [&] { TPortfolioAnalysisForm::ShowAnalysisForm(estate, &form); }},
      {"running-yield", [&] { TRunningYieldForm::ShowRunningYieldForm(estate, &form); }},
      {"dcf-sensitivity",
       [&] { TSensitivityAnalysisForm::ShowDCFSensitivityAnalysis(manager, estate, &form); }},
      {"irr-optimisation", [&] { TIRROptimisationForm::ShowOptimisationForm(manager, estate, &form); }},
      {"valuation-tables", [&] { ShowValuationTablesWindow(&form); }},
  };
  for (const auto& [name, open] : windows) CheckWindowsOpenedBy(name, open);
}

TEST_F(WindowFitTest, DatabaseBrowser) {
  // Declared before the browser, so it is destroyed after the browser that was given its address.
  TdmdKestroDB database;
  database.SettingsDirectory = root.Str() + "/";
  database.Connect({TDBBackend::dbSQLite, "db=\"" + root.Str() + "/kestro.db\""});
  TKestroDBForm browser;
  browser.Initialise(&database);
  browser.show();
  CheckWindow(browser, "database-browser");
}

// The tree's toolbar shows its Excel button (not folded away into the
// toolbar's overflow) and the button's drop-down opens on the screen.
TEST_F(WindowFitTest, TheTreeToolbarsExcelDropDownFits) {
  LoadStandardFile();
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::processEvents();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  ASSERT_NE(tree, nullptr);
  QToolButton* excel = tree->btnExcel;
  ASSERT_NE(excel, nullptr);
  EXPECT_TRUE(excel->isVisible()) << "folded into the toolbar's overflow";
  // Maps the button's corner into the form's coordinates, so that the whole button can be compared
  // with the form's rect.
  const QRect onWindow(excel->mapTo(&form, QPoint(0, 0)), excel->size());
  EXPECT_TRUE(form.rect().contains(onWindow));
  QRect dropped;
  // Queued before the click, because a menu opened by the click keeps its own event loop and
  // mouseClick would not return until it closes. The timer runs in that loop, notes the place and
  // closes the menu.
  QTimer::singleShot(0, [&dropped] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      dropped = popup->frameGeometry();
      popup->close();
    }
  });
  QTest::mouseClick(excel, Qt::LeftButton);
  // The rectangle stays empty when no pop-up was active as the timer ran.
  ASSERT_FALSE(dropped.isEmpty()) << "no drop-down opened";
  EXPECT_TRUE(Screen.contains(dropped))
      << dropped.x() << "," << dropped.y() << " " << dropped.width() << "x" << dropped.height();
  Picture(form, "tree-toolbar");
}

// On the main window, after a run, each valuation page shows its Do Valuation
// button and its figures without scrolling: inside the window and inside
// every parent, scroll areas' viewports included.
TEST_F(WindowFitTest, ValuationPagesShowTheirFiguresAfterARun) {
  LoadStandardFile();
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TValuationPanelWithAdjustments* panel = form.ValuationMainFrame()->ValuationPanel1();
  const std::vector<std::pair<int, QString>> pages = {
      {TValuationPanelWithAdjustments::pgTraditional, "Traditional"},
      {TValuationPanelWithAdjustments::pgDCF, "DCF"},
      {TValuationPanelWithAdjustments::pgIRR, "IRR"}};
  for (const auto& [index, name] : pages) {
    // The page is chosen first and then covered by the last tab if there are more than three, so
    // the visibility check after the run shows that the run itself brought it back.
    panel->SelectPage(index);
    // A settings tab of a narrow panel in front: the run brings the page back.
    if (panel->pcValuation->count() > 3) panel->pcValuation->setCurrentIndex(panel->pcValuation->count() - 1);
    dm->anDoValuationExecute();
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    QWidget* page = panel->pcValuation->widget(index);
    ASSERT_TRUE(page->isVisible()) << name.toStdString();
    std::vector<QWidget*> shown;
    // findChildren also returns hidden buttons, so a button that was hidden would still be listed
    // and then measured below.
    for (QToolButton* button : page->findChildren<QToolButton*>())
      if (button->text() == "Do Valuation") shown.push_back(button);
    EXPECT_EQ(shown.size(), 1u) << name.toStdString();
    for (TORUCustomEdit* edit : page->findChildren<TORUCustomEdit*>())
      if (edit->isVisible()) shown.push_back(edit);
    // One button and at least four visible boxes, so an empty page cannot pass.
    EXPECT_GE(shown.size(), 5u) << name.toStdString();
    for (QWidget* widget : shown) {
      const QRect at(widget->mapTo(&form, QPoint(0, 0)), widget->size());
      // Starts with the whole form and is cut down by each parent's rectangle, leaving the part of
      // the form where the widget can be seen. If a viewport ends at y 200, a box at y 190 that is
      // 24 high ends at 214 and is reported.
      QRect seen = form.rect();
      for (QWidget* parent = widget->parentWidget(); parent && parent != &form;
           parent = parent->parentWidget())
        seen &= QRect(parent->mapTo(&form, QPoint(0, 0)), parent->size());
      if (!seen.contains(at))
        Fault("main-window-valued-" + name, QString("%1 at (%2, %3) %4x%5 is not all in sight (%6, %7) %8x%9")
                                                .arg(Describe(widget))
                                                .arg(at.x())
                                                .arg(at.y())
                                                .arg(at.width())
                                                .arg(at.height())
                                                .arg(seen.x())
                                                .arg(seen.y())
                                                .arg(seen.width())
                                                .arg(seen.height()));
    }
    Picture(form, "main-window-valued-" + name);
  }
}

}  // namespace
