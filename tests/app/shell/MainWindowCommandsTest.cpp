// The main window's commands driven through its real menus: every entry a
// user can reach does something a user can see (a window, a message, a
// change of the file, the display or a setting), and the commands' enabling
// follows the selection in the tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/dmKestro.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/shell/KestroCommands.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "common/ORULib.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/Currency.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Entries that do nothing by design (developer notes and tools this system lacks).
const QStringList kInertByDesign{"Show Script Editor...",
                                 "Macro Script Editor...",
                                 "Memory Usage Stats...",
                                 "Bug and Feature List...",
                                 "Developer Notes (Wiki)",
                                 "Send to Code Site",
                                 "Test Accomm"};

// Labels of the window that show an '&' as typed: one before a letter or digit
// (not inside a word) in a plain-text label without a buddy to make it a mnemonic.
QStringList LiteralAmpersands(QWidget& AWindow) {
  QStringList found;
  for (QLabel* label : AWindow.findChildren<QLabel*>()) {
    const QString text = label->text();
    if (label->buddy() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
      continue;
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 1))
      if (text[i + 1].isLetterOrNumber() && (i == 0 || !text[i - 1].isLetterOrNumber())) {
        found << AWindow.windowTitle() + ": " + text;
        break;
      }
  }
  return found;
}

class MainWindowCommandsTest : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    savedFormat_ = FormatSettings();
    dm->OnSendMail = [this](const std::string&, const std::string&, const std::vector<std::string>&) {
      ++outside_;
      return true;
    };
  }
  void TearDown() override {
    FormatSettings() = savedFormat_;
    KestroTestHome::TearDown();
  }

  // Every file dialog of the program answers "cancelled" and is counted.
  void CancelFileDialogs() {
    dm->OnAskOpenFileName = [this](const std::string&) {
      ++outside_;
      return std::string();
    };
    dm->OnAskSaveFileName = [this](const std::string&, const std::string&) {
      ++outside_;
      return std::string();
    };
    TTolvarImportDM::OnAskOpenFileName = [this] {
      ++outside_;
      return std::string();
    };
    TTolvarImportDM::OnAskSaveFileName = TTolvarImportDM::OnAskOpenFileName;
  }

  // Closes whatever modal window a command opened, and any new top-level window.
  void StartWindowCloser() {
    closer_.setInterval(30);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        for (const QString& label : LiteralAmpersands(*modal)) ampersands_.insert(label);
        ++outside_;
        modal->close();
      }
    });
    closer_.start();
  }

  // What a user could notice: records of the message service, windows,
  // programs and mail started, the window's look, settings and the file.
  QByteArray World(TORUKestroMainForm& AForm, QLineEdit& AEdit) {
    std::ostringstream out;
    const auto& ui = Ui();
    out << ui.Dialogs().size() << ' ' << ui.Messages().size() << ' ' << ui.Errors().size() << ' '
        << ui.Flashes().size() << ' ' << ui.Prompts().size() << ' ' << outside_ << ' ' << notified_ << '\n';
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QMenu*>(w)) ++windows;
    out << windows << ' ' << AForm.width() << 'x' << AForm.height() << ' ' << FormatSettings().CurrencyString
        << '\n';
    for (QWidget* w : AForm.pnDisplay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      out << w->isVisible();
    for (QAction* a : AForm.findChildren<QAction*>()) out << a->isChecked();
    for (QLineEdit* e : AForm.pnDisplay->findChildren<QLineEdit*>())
      if (e->isVisible()) out << ToStd(e->text()) << '|';
    out << '\n'
        << ToStd(AEdit.text()) << '|' << ToStd(AEdit.selectedText()) << '|'
        << ToStd(QApplication::clipboard()->text()) << '\n';
    if (TUnitManagerFrame* tree = AForm.UnitManagerFrame()) {
      std::function<int(const QModelIndex&)> count = [&](const QModelIndex& parent) {
        int n = tree->Model()->rowCount(parent);
        for (int r = 0, rows = n; r < rows; ++r) n += count(tree->Model()->index(r, 0, parent));
        return n;
      };
      out << count(QModelIndex()) << ' ' << tree->tvPortfolio->currentIndex().row() << ' '
          << tree->CurrentObject();
    }
    std::ifstream ini(dm->IniFileName());
    out << ini.rdbuf();
    return QByteArray::fromStdString(out.str());
  }

  void CountNotifiers() {
    for (TORUNotify* n :
         {&dm->NotifyNewFileLoaded, &dm->NotifyNewCalculation, &dm->NotifyCurrentlyDisplayedObjectChange,
          &dm->NotifyShowFindForm, &dm->NotifyAddNewProperty, &dm->NotifyAddNewTenancy,
          &dm->NotifyAddNewHeadLease, &dm->NotifyAddNewLoan, &dm->NotifyAddNewCostForProperty,
          &dm->nfyValuationModeChanged, &dm->notifyShowDBBrowser, &dm->NotifyMoveToNextItem,
          &dm->NotifyMoveToPreviousItem, &dm->NotifyEstateDetailsChanged, &dm->NotifyValSettingsChanged})
      tickets_.push_back(n->Subscribe(
          "test", [this](TORUNotify*) { ++notified_; }, [this](TORUNotify*) { ++notified_; }));
  }

  // Opens the menu as a user would, highlights the entry and presses Return.
  static void TriggerThroughMenu(QMenu& AMenu, QAction& AAction) {
    AMenu.popup(QPoint(10, 10));
    QTest::qWait(10);
    AMenu.setActiveAction(&AAction);
    QTest::keyClick(&AMenu, Qt::Key_Return);
    QTest::qWait(20);
    if (AMenu.isVisible()) AMenu.hide();
  }

  TFormatSettings savedFormat_;
  std::set<QString> ampersands_;  // labels of the windows met that show a literal '&'
  int outside_ = 0;
  int notified_ = 0;
  QTimer closer_;
  std::vector<TORUSubscription> tickets_;
};

TEST_F(MainWindowCommandsTest, EveryMenuEntryDoesSomethingAUserCanSee) {
  std::vector<std::string> launched;
  ShellLauncherGuard launcher([&](const std::string& target, const std::string&, const std::string&) {
    launched.push_back(target);
    ++outside_;
    return true;
  });
  dm->SetDBEnabled(true);  // the Database menu shows
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  CancelFileDialogs();
  CountNotifiers();
  StartWindowCloser();
  auto* edit = new QLineEdit("abc", form.pnLeft);  // the focused edit of the Edit menu
  edit->show();

  // The hidden developer and Tools menus are reached too.
  for (QMenu* menu : form.menuBar()->findChildren<QMenu*>()) menu->menuAction()->setVisible(true);
  // A command that would find nothing to change is given something first.
  const std::map<QString, std::function<void()>> prepare{
      {"Valuation Screen", [&] { form.ShowFrameInDisplay(new QLabel("other", form.pnDisplay)); }},
      {"Switch to Traditional", [&] { form.ValuationMainFrame()->ChangeValuationType(2); }},
      {"Cu&t",
       [&] {
         edit->setText("abc");
         edit->selectAll();
       }},
      {"&Copy",
       [&] {
         edit->setText("copied");
         edit->selectAll();
       }},
      {"&Paste", [&] { QApplication::clipboard()->setText("pasted"); }},
      {"Tutorial Test",  // it works on a unit's frame only
       [&] {
         form.UnitManagerFrame()->SelectNodeByObject(
             dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->GetTenancy(0));
       }},
      {"Save", [&] { dm->PortfolioManager()->GetPortfolio(0)->PortfolioName = "Changed"; }},
      {"Update Property Name from Unit 1",
       [&] { dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->EstateName.clear(); }},
  };

  std::vector<std::pair<QMenu*, QAction*>> entries;
  std::vector<QMenu*> menus;
  for (QAction* top : form.menuBar()->actions())
    if (top->menu()) menus.push_back(top->menu());
  for (size_t i = 0; i < menus.size(); ++i)
    for (QAction* a : menus[i]->actions()) {
      if (a->menu())
        menus.push_back(a->menu());
      else if (!a->isSeparator() && a->isVisible() && a->text() != "Close")
        entries.emplace_back(menus[i], a);
    }
  ASSERT_GT(entries.size(), 80u);

  int triggered = 0;
  for (auto [menu, action] : entries) {
    if (!action->isEnabled()) continue;  // checked by the enabling tests
    SCOPED_TRACE(ToStd(menu->title() + " > " + action->text()));
    if (auto p = prepare.find(action->text()); p != prepare.end()) p->second();
    QApplication::processEvents();
    QApplication::setActiveWindow(&form);  // a window of the previous command may have taken the focus
    edit->setFocus();
    const QByteArray before = World(form, *edit);
    TriggerThroughMenu(*menu, *action);
    QTest::qWait(60);  // the window closer's turn
    const bool changed = World(form, *edit) != before;
    if (kInertByDesign.contains(action->text().remove('&')))
      EXPECT_FALSE(changed);
    else
      EXPECT_TRUE(changed) << "silently inert";
    ++triggered;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QMenu*>(w))
        for (const QString& label : LiteralAmpersands(*w)) ampersands_.insert(label);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &form && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
  }
  EXPECT_GT(triggered, 70);
  EXPECT_TRUE(ampersands_.empty()) << ToStd(QStringList(ampersands_.begin(), ampersands_.end()).join("; "));
  EXPECT_FALSE(launched.empty());

  // Close, answering No to the save question, closes the window.
  Ui().SetDefaultAnswer(TModalResult::mrNo);
  QMenu* file = form.Commands()->Menu("File");
  QAction* close = nullptr;
  for (QAction* a : file->actions())
    if (a->text() == "Close") close = a;
  ASSERT_NE(close, nullptr);
  TriggerThroughMenu(*file, *close);
  EXPECT_FALSE(form.isVisible());
}

// Opening the File menu of an unchanged file greys Save while the menu is
// open only: a change made afterwards is saved by Ctrl+S.
TEST_F(MainWindowCommandsTest, SaveFollowsAChangeMadeAfterTheFileMenuWasOpened) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QMenu* file = form.Commands()->Menu("File");
  file->popup(QPoint(10, 10));
  QTest::qWait(10);
  EXPECT_FALSE(form.Commands()->Action("anSaveFile")->isEnabled()) << "nothing to save yet";
  file->hide();
  QApplication::processEvents();
  dm->PortfolioManager()->GetPortfolio(0)->PortfolioName = "Changed";
  // The new file asks where to go: the question is the sign that Ctrl+S saves.
  QStringList asked;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      asked << modal->windowTitle();
      modal->close();
    }
  });
  closer.start(20);
  QApplication::setActiveWindow(&form);
  QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
  QTest::qWait(100);
  EXPECT_EQ(asked, QStringList{"Save As"}) << "Ctrl+S saves the changed file";
}

// The unit's row in the tree follows each edit of the unit's frame.
TEST_F(MainWindowCommandsTest, TheTreeRowFollowsEachEditOfTheUnit) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TORUTenancy* unit = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0)->AddBlankTenancy();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  tree->RefreshTreeView(nullptr);
  tree->SelectNodeByObject(unit);
  QApplication::processEvents();
  auto* frame = form.findChild<TTenancyDetailsFrame*>();
  ASSERT_NE(frame, nullptr);
  const QModelIndex row = tree->Model()->IndexOf(unit);
  ASSERT_TRUE(row.isValid());
  int repainted = 0;
  QObject::connect(tree->Model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& AFrom, const QModelIndex& ATo) {
                     if (AFrom.row() <= row.row() && row.row() <= ATo.row() && AFrom.parent() == row.parent())
                       ++repainted;
                   });
  frame->eTenant->setFocus();
  QTest::keyClicks(frame->eTenant, "Acme");
  QApplication::processEvents();
  EXPECT_GT(repainted, 0) << "the row is told of the new tenant";
  EXPECT_TRUE(row.data(Qt::DisplayRole).toString().contains("Acme")) << ToStd(row.data().toString());
}

// Every frame beside the tree, for each kind of object, shows its labels'
// mnemonics as mnemonics.
TEST_F(MainWindowCommandsTest, NoFrameLabelShowsALiteralAmpersand) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
  TORUEstate* estate = portfolio->GetEstate(0);
  ASSERT_NE(estate, nullptr);
  TORUTenancy* unit = estate->AddBlankTenancy();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  tree->RefreshTreeView(nullptr);
  std::set<QString> found;
  for (TORUObject* object : std::initializer_list<TORUObject*>{portfolio, estate, unit}) {
    tree->SelectNodeByObject(object);
    QApplication::processEvents();
    for (const QString& label : LiteralAmpersands(form)) found.insert(label);
  }
  EXPECT_TRUE(found.empty()) << ToStd(QStringList(found.begin(), found.end()).join("; "));
}

TEST_F(MainWindowCommandsTest, EnablingFollowsTheSelection) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TKestroCommands& commands = *form.Commands();
  auto enabled = [&](const char* name) { return commands.Action(name)->isEnabled(); };

  // An unchanged new file: Save is offered only once the file changed.
  QMenu* file = commands.Menu("File");
  emit file->aboutToShow();
  EXPECT_FALSE(enabled("anSaveFile"));
  EXPECT_FALSE(enabled("anExportReportDataSets")) << "no valuation yet";
  EXPECT_FALSE(commands.Menu("Database")->menuAction()->isVisible());
  EXPECT_FALSE(commands.Action("anDatabaseBrowser")->isVisible());

  TORUPortfolio* portfolio = dm->PortfolioManager()->GetPortfolio(0);
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* name;
    TORUObject* object;
    bool unitCommands, propertyCommands, copy;
  };
  const Case cases[] = {
      {"portfolio", portfolio, false, false, false},
      {"property", portfolio->GetEstate(0), false, true, true},
      {"unit", portfolio->GetEstate(0)->AddBlankTenancy(), true, true, true},
  };
  tree->RefreshTreeView(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->SelectNodeByObject(c.object);
    QApplication::processEvents();
    EXPECT_EQ(enabled("anAddValGroupForTenancy"), c.unitCommands);
    EXPECT_EQ(enabled("anAddNewTenancy"), c.propertyCommands);
    EXPECT_EQ(enabled("anAddNewCostForProperty"), c.propertyCommands);
    EXPECT_EQ(enabled("anExportScheduleToExcel"), c.propertyCommands);
    EXPECT_EQ(enabled("anCopySelectedObject"), c.copy);
    EXPECT_TRUE(enabled("anAddNewProperty"));
  }

  dm->SetDBEnabled(true);
  EXPECT_TRUE(commands.Menu("Database")->menuAction()->isVisible());
  EXPECT_TRUE(enabled("anDatabaseBrowser"));
  // The keys reach their commands while the menus are shut.
  EXPECT_EQ(commands.Action("anAddNewProperty")->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_TRUE(commands.Action("anAddRevisionToValuation")->shortcut().isEmpty());
  EXPECT_EQ(commands.Action("anScheduleEditor")->shortcut(), QKeySequence("F9"));
  EXPECT_TRUE(commands.Action("anSendToCodeSite")->shortcut().isEmpty());
  // The revisions store is reached from the Database menu: add to it and open from it.
  QStringList database;
  for (QAction* a : commands.Menu("Database")->actions())
    if (!a->isSeparator()) database << a->text();
  for (const char* entry :
       {"Create new valuation record in database", "Add revision to your valuation", "Open Revision..."})
    EXPECT_TRUE(database.contains(entry)) << entry;
}

TEST_F(MainWindowCommandsTest, ValuationGroupCommandsFromTheGroupsGridAndTheOptionsMenu) {
  TORUKestroMainForm form({"NoSplash"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TKestroCommands& commands = *form.Commands();
  TValuationPanelWithAdjustments* panel = form.ValuationMainFrame()->ValuationPanel1();
  ASSERT_NE(panel, nullptr);
  TORUEstate* estate = dm->PortfolioManager()->GetPortfolio(0)->GetEstate(0);
  estate->AddBlankTenancy();
  estate->AddBlankTenancy();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  tree->RefreshTreeView(nullptr);
  tree->SelectNodeByObject(estate);
  QApplication::processEvents();
  auto groupNames = [&] {
    QStringList names;
    for (int r = 0; r < panel->sgTenValGroups->rowCount(); ++r)
      if (QTableWidgetItem* item = panel->sgTenValGroups->item(r, 0)) names << item->text();
    return names;
  };
  ASSERT_EQ(groupNames(), QStringList{"Standard"});

  // The grid's pop-up menu holds the commands, in the Options menu's order.
  QList<QAction*> offered = panel->pmnuGroups->actions();
  ASSERT_EQ(offered.size(), 9);
  EXPECT_EQ(offered[1], commands.Action("anAddValGroupForEveryUnitInProperty"));
  EXPECT_TRUE(offered[5]->isSeparator());
  TriggerThroughMenu(*panel->pmnuGroups, *offered[1]);
  const QStringList perUnit = groupNames();
  ASSERT_EQ(perUnit.size(), 4) << ToStd(perUnit.join(", "));
  EXPECT_TRUE(perUnit[1].startsWith("1 ")) << ToStd(perUnit[1]);
  EXPECT_TRUE(perUnit[3].startsWith("3 ")) << ToStd(perUnit[3]);
  EXPECT_EQ(ToQ(estate->GetTenancy(2)->TenValSets()->Description()), perUnit[3]);

  // Clearing the property's groups from the Options menu takes the units back to the default.
  QMenu* groups = nullptr;
  for (QAction* a : commands.Menu("Options")->actions())
    if (a->menu() && a->text() == "Valuation Groups Management") groups = a->menu();
  ASSERT_NE(groups, nullptr);
  TriggerThroughMenu(*groups, *commands.Action("anClearValGroupsForHoldingObject"));
  EXPECT_EQ(groupNames(), QStringList{"Standard"});
  EXPECT_EQ(estate->GetTenancy(0)->TenValSets()->Description(), "Standard");

  // The slices chart is offered at the end of the traditional options menu.
  EXPECT_EQ(panel->btnTradOptions->menu()->actions().last(),
            commands.Action("anShowTraditionalValuationSlicesInChart"));
}

TEST_F(MainWindowCommandsTest, CurrencyDisplaysAndTheirAmounts) {
  struct Case {
    const char* name;
    TKestroCommands::TCurrencyDisplay which;
    const char* positive;
    const char* negative;
  };
  const Case cases[] = {
      {"US dollars", TKestroCommands::TCurrencyDisplay::UsDollars, "$1,234", "($1,234)"},
      {"AED after the amount", TKestroCommands::TCurrencyDisplay::Aed, "1,234 AED", "(1,234AED)"},
      {"no symbol", TKestroCommands::TCurrencyDisplay::NoSymbol, "1,234", "(1,234)"},
  };
  int redraws = 0;
  TORUSubscription ticket =
      dm->NotifyNewFileLoaded.Subscribe("test", nullptr, [&](TORUNotify*) { ++redraws; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKestroCommands::SwitchCurrencyDisplay(c.which);
    EXPECT_EQ(CurrToStrF(Currency::FromDouble(1234), TFloatFormat::ffCurrency, 0), c.positive);
    EXPECT_EQ(CurrToStrF(Currency::FromDouble(-1234), TFloatFormat::ffCurrency, 0), c.negative);
  }
  EXPECT_EQ(redraws, 3);
}

}  // namespace
