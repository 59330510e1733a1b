/*
 * Turns the program's commands into Qt actions and places them in the menus, the toolbar, the
 * navigation bar and two other frames. The actions sit in one map, FActions, keyed by name. The
 * data module's action list supplies the first batch, whose triggers go to ModuleHandler;
 * CreateOwnActions adds others with handlers of their own. Enabled, visible and ticked states flow
 * one way, from the module's list through SyncFromList. The constructor makes the actions, so the
 * Build, Fill and Adopt methods can look them up by name afterwards. Handlers run inside Run,
 * which turns an exception into an error message.
 */
#include "app/ui/shell/KestroCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QSet>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <stdexcept>

#include "app/dmKestro.h"
#include "reports/ui/fmReportExportForm.h"
#include "app/ui/fmORUKestroSplash.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/shell/KestroMainWindow.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "app/ui/shell/PendingWindows.h"
#include "app/ui/common/fmEditLookUpList.h"
#include "app/ui/common/fmRecommend.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/ORUVisualLib.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/FormatSettings.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "reports/ui/fmExcelTemplates.h"
#include "reports/ui/fmHTMLReportManager.h"

namespace fs = std::filesystem;

namespace {

// The valuation-group commands as the Options menu and the groups grid list them ("-": a separator).
constexpr const char* kGroupCommands[] = {"anAddValGroupForEveryPropertyInPortfolio",
                                          "anAddValGroupForEveryUnitInProperty",
                                          "anAddValuationGroupsForOverrented",
                                          "anAddValuationGroupsForCovenantTypesInProperty",
                                          "anAddValGroupForTenancy",
                                          "-",
                                          "anClearValGroupsForHoldingObject",
                                          "anRemoveAllValGroupsInPortfolio",
                                          "anRemoveUnusedGroups"};

// Throws instead of returning null, so a command used without the module ends as an error message
// through Run. Code that has to cope without the module, such as the destructor, calls KestroDM()
// and tests the result.
TKestroDM& DM() {
  TKestroDM* dm = KestroDM();
  if (!dm) throw std::logic_error("The main data module does not exist");
  return *dm;
}

// Icons from the desktop's theme, with Qt's own as the fallback.
QIcon ThemeIcon(const QString& AName, QStyle::StandardPixmap AFallback) {
  return QIcon::fromTheme(AName, QApplication::style()->standardIcon(AFallback));
}

// The notifier each insert command sends.
TORUNotify* InsertNotifier(TKestroDM& ADM, const QString& AName) {
  // Holds pointers to the module's own notifiers, so a result is good only as long as the module
  // lives.
  const std::pair<const char*, TORUNotify*> table[] = {
      {"anAddNewProperty", &ADM.NotifyAddNewProperty},
      {"anAddNewTenancy", &ADM.NotifyAddNewTenancy},
      {"anAddNewHeadLease", &ADM.NotifyAddNewHeadLease},
      {"anAddNewLoan", &ADM.NotifyAddNewLoan},
      {"anAddNewLoanForPortfolio", &ADM.NotifyAddNewLoanForPortfolio},
      {"anAddNewCostForProperty", &ADM.NotifyAddNewCostForProperty},
      {"anAddNewCostForPortfolio", &ADM.NotifyAddNewCostForPortfolio},
      {"anAddNewCostForTenancy", &ADM.NotifyAddNewCostForTenancy},
      {"actAddNewVacantUnitCostForProperty", &ADM.NotifyAddNewVacantUnitCostForProperty},
      {"actAddNewVacantUnitCostForTenancy", &ADM.NotifyAddNewVacantUnitCostForTenancy},
      {"actAddNewLetUnitCostForProperty", &ADM.NotifyAddNewLetUnitCostForProperty},
      {"actAddNewLetUnitCostForTenancy", &ADM.NotifyAddNewLetUnitCostForTenancy},
      {"actAddNewFromDateCostForProperty", &ADM.NotifyAddNewFromDateCostForProperty},
      {"actAddNewFromDateCostForTenancy", &ADM.NotifyAddNewFromDateCostForTenancy},
  };
  for (const auto& [name, notify] : table)
    if (AName == name) return notify;
  // Null tells ModuleHandler that this is not an insert command and that it should go on to its
  // list of names.
  return nullptr;
}

// Commands of the list that do nothing by design (parent items of
// sub-menus, developer entries, links to programs this system lacks).
bool HasEmptyHandler(const QString& AName) {
  static const QStringList names{"actNewPropertyCostMain",  "actNewTenancyCostMain",
                                 "actDatabaseMenu",         "anSaveAsPisces2FileFull",
                                 "anSendToCodeSite",        "anImportFromMarlune",
                                 "anExportToMarlune",       "anSelectMarluneTemplate",
                                 "anDesignMarluneTemplate", "anMarluneExitSensitivityTest"};
  return names.contains(AName);
}

}  // namespace

// The main form is the QObject parent and therefore owns this object. The callback is set once the
// actions exist, and because it reports later changes only, the state the list has now is copied
// by the direct call at the end.
TKestroCommands::TKestroCommands(TKestroMainWindow* AMainForm) : QObject(AMainForm), FMainForm(AMainForm) {
  CreateModuleActions();
  CreateOwnActions();
  DM().ActionList1.OnChange = [this] { SyncFromList(); };
  SyncFromList();
}

// The callback in the module's list holds this pointer, so it has to be cleared before the object
// goes. The module may already be gone by then, hence the test in place of DM(), which would
// throw.
TKestroCommands::~TKestroCommands() {
  if (TKestroDM* dm = KestroDM()) dm->ActionList1.OnChange = nullptr;
}

// Reads the address from the ini file at each call, so a changed setting takes effect without a
// restart. All trailing slashes are cut because callers append paths that begin with one.
QString TKestroCommands::WebSite() {
  TMemIniFile ini(DM().IniFileName());
  QString site = ToQ(ini.ReadString("Internet", "WebSite", "https://www.oru.co.uk"));
  while (site.endsWith('/')) site.chop(1);
  return site;
}

// Runs a command and shows any std::exception as an error message. Qt does not support exceptions
// passing from a slot into its event loop, so new signal handlers that can throw should go through
// here as well.
void TKestroCommands::Run(const std::function<void()>& AHandler) {
  try {
    AHandler();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

// Makes an action, connects it and files it under its name. This object owns the action, and the
// map only points to it. A second call with the same name would replace the map entry but leave
// the first action alive. The shortcut comes into force once the action is added to a widget,
// which BuildMenus does for the whole map.
QAction* TKestroCommands::Add(const QString& AName, const QString& ACaption, const QString& AShortCut,
                              std::function<void()> AHandler) {
  auto* action = new QAction(ACaption, this);
  action->setObjectName(AName);
  if (!AShortCut.isEmpty()) action->setShortcut(QKeySequence(AShortCut));
  action->setShortcutContext(Qt::ApplicationShortcut);
  // The signal is triggered, which setChecked does not send, so SyncFromList can copy ticks
  // without running any command. The handler is captured by value, as the parameter is gone when
  // the action fires.
  connect(action, &QAction::triggered, this, [this, AHandler] { Run(AHandler); });
  FActions.insert(AName, action);
  return action;
}

// Makes one action for each entry of the module's list. They share ModuleHandler and differ only
// in the captured name, so a new entry in the list also needs a branch there or it will do
// nothing.
void TKestroCommands::CreateModuleActions() {
  for (const TKestroAction& a : DM().ActionList1.Actions()) {
    const QString name = ToQ(a.Name);
    QAction* action = Add(name, ToQ(a.Caption), ToQ(a.ShortCut), [this, name] { ModuleHandler(name); });
    action->setCheckable(a.Checkable);
  }
  const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
      {"anLoadFile", QStyle::SP_DialogOpenButton},
      {"anSaveFile", QStyle::SP_DialogSaveButton},
      {"anSaveAs", QStyle::SP_DialogSaveButton},
      {"anNewValuation", QStyle::SP_FileIcon},
      {"anDoValuation", QStyle::SP_MediaPlay},
      {"anViewReports", QStyle::SP_FileDialogDetailedView},
      {"anShowFindForm", QStyle::SP_FileDialogContentsView}};
  const std::pair<const char*, const char*> themes[] = {{"anLoadFile", "document-open"},
                                                        {"anSaveFile", "document-save"},
                                                        {"anSaveAs", "document-save-as"},
                                                        {"anNewValuation", "document-new"},
                                                        {"anDoValuation", "media-playback-start"},
                                                        {"anViewReports", "x-office-document"},
                                                        {"anShowFindForm", "edit-find"}};
  // The two tables are paired by position: entry 0 is anLoadFile in both, with "document-open"
  // from the theme and SP_DialogOpenButton as the fallback. An addition has to go to the same
  // place in each, and its name must be in the module's list, because value() gives null for an
  // unknown name.
  for (size_t i = 0; i < std::size(icons); ++i)
    FActions.value(icons[i].first)->setIcon(ThemeIcon(themes[i].second, icons[i].second));
  // No fallback here: if the theme has no such icon, the command is shown without one.
  FActions.value("anEmailAsORUKestroFile")->setIcon(QIcon::fromTheme("mail-send"));
}

// Copies the state of the module's list to the Qt actions. The list is the master: a state set
// directly on one of these actions lasts only until the next run, so code that wants to grey a
// command has to change the list.
void TKestroCommands::SyncFromList() {
  for (const TKestroAction& a : DM().ActionList1.Actions()) {
    QAction* action = FActions.value(ToQ(a.Name));
    if (!action) continue;
    action->setEnabled(a.Enabled);
    action->setVisible(a.Visible);
    action->setStatusTip(ToQ(a.Hint));
    // Without a hint the tooltip is the caption minus its mnemonic mark, so "&Copy" would read
    // "Copy". text() returns a copy, and the caption itself stays as it is.
    action->setToolTip(a.Hint.empty() ? action->text().remove('&') : ToQ(a.Hint));
    if (a.Checkable) action->setChecked(a.Checked);
  }
  // The menu is missing until BuildMenus has run, so the first call, from the constructor, skips
  // this part.
  if (QMenu* db = FMenus.value("Database"))
    db->menuAction()->setVisible(DM().ActionList1.Action("actDatabaseMenu").Visible);
}

// Values the portfolio first, so that the reports are built on current figures, and then checks
// that the valuation left an object to report on. With no portfolio, or nothing valued, the user
// gets the message instead.
void TKestroCommands::ViewReports() {
  TKestroDM& dm = DM();
  dm.anDoValuationExecute();
  TORUPortfolioManager* manager = dm.PortfolioManager();
  if (manager && manager->GetLastValuedObject())
    THTMLReportViewerForm::ShowReports(manager);
  else
    UserInteraction().ShowMessage("The reports are only available following a valuation or IRR calculation");
}

// Carries out a command of the module's list by name. Names that do nothing are dropped first,
// then insert commands send their notifier, and the rest go down a chain in which the first match
// wins. A name that matches nowhere has no effect. It is called from within Run, so the branches
// can let exceptions pass.
void TKestroCommands::ModuleHandler(const QString& AName) {
  TKestroDM& dm = DM();
  QWidget* parent = FMainForm;
  if (HasEmptyHandler(AName)) return;
  if (TORUNotify* notify = InsertNotifier(dm, AName)) {
    notify->SendAfterChangeMessage();
    return;
  }
  const std::string name = ToStd(AName);
  if (name == "anLoadFile") {
    // With database storage the browser is opened. With files, the user is first asked about
    // unsaved changes, and a false answer from that prompt leaves the present file open.
    if (dm.SavingMethod() == smToDB)
      dm.notifyShowDBBrowser.SendAfterChangeMessage();
    else if (dm.PromptToSaveIfDataChanged(false))
      dm.LoadORUKestroFile("");
  } else if (name == "anSaveFile") {
    // Three cases: database storage opens its own dialog, a file without a path yet is treated as
    // Save As, and otherwise the file is saved where it is. "Saved OK" appears only when the save
    // reports success.
    if (dm.SavingMethod() == smToDB)
      ShowSaveToDatabaseDialog(parent);
    else if (dm.CurrentFilePath().empty())
      ModuleHandler("anSaveAs");
    else if (dm.SaveCurrentFile())
      UserInteraction().FlashMessage("Saved OK", 1);
  } else if (name == "anSaveAs") {
    std::string chosen;
    dm.SaveAsORUKestroFile(chosen, true);
  } else if (name == "anNewValuation") {
    if (dm.PromptToSaveIfDataChanged(false)) dm.CreateNewFile(true);
  } else if (name == "anEmailAsORUKestroFile") {
    dm.EmailAsORUKestroFile();
  } else if (name == "anImportTolvarFile") {
    dm.LoadTolvarFile("", false);
  } else if (name == "anExportTolvarFile") {
    dm.SaveAsTolvarFile();
  } else if (name == "anEmailTolvarFile") {
    dm.EmailAsTolvarFile();
  } else if (name == "actSaveAsVarnelFile") {
    SaveAsVarnelFile(parent);
  } else if (name == "actEmailAsVarnelFile") {
    EmailAsVarnelFile(parent);
  } else if (name == "anImportFromExcel") {
    ShowExcelImportWizard(parent);
  } else if (name == "anDoValuation") {
    dm.anDoValuationExecute();
  } else if (name == "anRefreshAllValuations") {
    dm.RefreshAllValuations();
  } else if (name == "anNextItem") {
    dm.MoveToNextItem();
  } else if (name == "anPreviousItem") {
    dm.MoveToPreviousItem();
  } else if (name == "anShowFindForm") {
    dm.NotifyShowFindForm.SendAfterChangeMessage();
  } else if (name == "anCopySelectedObject") {
    if (TUnitManagerFrame* tree = FMainForm->UnitManagerFrame()) tree->CopySelectedObject();
  } else if (name == "anScheduleEditor") {
    if (dm.CurrentEstate()) ShowScheduleEditor(parent);
    // Sent whether or not there was an estate to edit.
    dm.SendRefreshMessage();
  } else if (name == "anShowTraditionalValuationSlicesInChart") {
    // Qt has already flipped the tick when triggered arrives, so isChecked() gives the new state.
    // It is written back to the list because the next SyncFromList would otherwise restore the old
    // tick.
    const bool checked = FActions.value(AName)->isChecked();
    dm.ActionList1.SetChecked(name, checked);
    dm.SetShowTradSlicesChart(checked);
  } else if (dm.ActionList1.Action(name).Category == "Val Groups") {
    // Chosen by category, not by name, so a further command in "Val Groups" arrives here without a
    // new branch; RunValuationGroupCommand then has to know its name.
    RunValuationGroupCommand(name);
  } else if (name == "anViewReports") {
    ViewReports();
  } else if (name == "actShowAnalysis") {
    // The valuation runs before the window opens, so the analysis starts from current figures. The
    // Excel report exports below do the same.
    dm.anDoValuationExecute();
    ShowAnalysisWindow(parent);
  } else if (name == "anExportReportToExcel") {
    // The first test matters when nothing is open: both pointers would then be null and equal, and
    // the portfolio message would be wrong. The check stands before the valuation, so a refused
    // export does not wait for one.
    if (dm.CurrentHoldingObject() && dm.CurrentHoldingObject() == dm.CurrentPortfolio()) {
      UserInteraction().ShowMessage(
          "Sorry, portfolio level Excel reporting is not yet implemented. You can only export property level "
          "reports.");
      return;
    }
    dm.anDoValuationExecute();
    ExportReportToExcel(parent);
  } else if (name == "anExportToChosenTemplate") {
    dm.anDoValuationExecute();
    ExportToChosenTemplate(parent);
  } else if (name == "anManageExcelTemplates") {
    TExcelTemplatesForm::ShowTemplateManager();
  } else if (name == "anExportCashflowToExcel") {
    ExportCashflowToExcel(parent);
  } else if (name == "anExportScheduleToExcel") {
    ExportScheduleToExcel(parent);
  } else if (name == "anExportReportDataSets") {
    ExportReportDataSets(parent);
  } else if (name == "anDatabaseBrowser") {
    dm.notifyShowDBBrowser.SendAfterChangeMessage();
  } else if (name == "actShowDBAnalysisGroups") {
    ShowAnalysisGroupsWindow(parent);
  } else if (name == "actSaveToDatabase") {
    ShowSaveToDatabaseDialog(parent);
  } else if (name == "actLoadFromDB") {
    LoadFromDatabase(parent);
  } else if (name == "anAddValuationToDB") {
    AddValuationToDatabase(parent);
  } else if (name == "anAddRevisionToValuation") {
    AddRevisionToValuation(parent);
  } else if (name == "actORURemoteSupport") {
    StartRemoteSupport();
  } else if (name == "anScreenshotAndSend") {
    SendScreenshot();
  } else if (name == "anEditCovenantList") {
    TEditLookUpListForm::EditList(dm.cdCovenants(), "Covenants List", parent);
  }
}

// Adds the commands that bring their own handlers. The lambdas may hold the main form's pointer,
// because the form owns this object and so outlives the actions.
void TKestroCommands::CreateOwnActions() {
  TKestroMainWindow* form = FMainForm;
  Add("anShowValuationScreen", "Valuation Screen", "F2", [form] {
    form->ShowValuationScreen();
  })->setIcon(ThemeIcon("go-home", QStyle::SP_DesktopIcon));
  Add("anValuationLibrary", "Valuation Files", "F4", [form] {
    form->ShowValuationLibrary();
  })->setIcon(ThemeIcon("folder", QStyle::SP_DirIcon));
  FActions.value("anValuationLibrary")->setToolTip("View the files held locally on your hard drive");
  Add("anGettingStarted", "Video Tutorials", "",
      [this] { OpenUrl(WebSite() + "/orukestro/tutorials/ORUKestroTutorials.html"); });
  Add("anSupportWebSite", "Support Web Site", "", [this] {
    OpenUrl(WebSite() + "/orukestro/supportforum.html");
  })->setVisible(false);
  Add("anDeleteItem", "Delete Item", "Ctrl+D", [form] {
    if (TUnitManagerFrame* tree = form->UnitManagerFrame()) tree->DeleteItem();
  });
  const char* switches[] = {"anSwitchToTraditional", "anSwitchToDCF", "anSwitchToIRR"};
  const char* switchCaptions[] = {"Switch to Traditional", "Switch to DCF", "Switch to IRR"};
  // One index gives both the key and the valuation type: 0 is Ctrl+F1 and Traditional, 1 is
  // Ctrl+F2 and DCF, 2 is Ctrl+F3 and IRR. The order of the captions therefore has to follow the
  // numbers ChangeValuationType expects.
  for (int i = 0; i < 3; ++i)
    Add(switches[i], switchCaptions[i], QString("Ctrl+F%1").arg(i + 1), [form, i] {
      // The valuation screen is brought up first, so the user sees the change of type take place.
      form->ShowValuationScreen();
      form->ValuationMainFrame()->ChangeValuationType(i);
    });
  Add("anEmailReportsAsPDF", "Email reports as a PDF file", "Ctrl+Alt+P", [] {
    // The PDF goes through the program's own mail path, which says when no
    // mail program takes it.
    auto mail = [](const std::string& ASubject, const std::string& ABody,
                   const std::vector<std::string>& AFiles) { DM().MailFiles(ASubject, ABody, AFiles); };
    // SetMailClient hands back the client it replaces. This guard keeps it and puts it back when
    // the handler ends, also after an exception, so other exports are not left with the client set
    // here.
    struct TRestore {
      TReportExportForm::TMailClient Previous;
      ~TRestore() { TReportExportForm::SetMailClient(std::move(Previous)); }
    } restore{TReportExportForm::SetMailClient(mail)};
    try {
      THTMLReportViewerForm::CreateReportsAndEmailAsPDF(DM().PortfolioManager());
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });
  Add("anShowHelpFile", "Show Help File...", "", [] {
    const fs::path help = fs::path(ToStd(QApplication::applicationDirPath())) / "ORUKestro.html";
    ShellOpenFile(help.string());
  })->setIcon(ThemeIcon("help-contents", QStyle::SP_DialogHelpButton));
  Add("anShowScriptingForm", "Show Script Editor...", "", [] {});
  const std::tuple<const char*, const char*, QKeySequence::StandardKey, const char*> edits[] = {
      {"EditCut", "Cu&t", QKeySequence::Cut, "cut"},
      {"EditCopy", "&Copy", QKeySequence::Copy, "copy"},
      {"EditPaste", "&Paste", QKeySequence::Paste, "paste"},
      {"EditSelectAll", "Select &All", QKeySequence::SelectAll, "selectAll"}};
  // These commands act on whichever widget has the focus, by calling its slot by name. A widget
  // without such a slot leaves the command without effect, as does having no focus at all.
  for (const auto& [name, caption, key, slot] : edits) {
    // A plain copy for the lambda to capture, since structured bindings could not be captured
    // before C++20. The pointer stays valid because it points to a string literal.
    const char* method = slot;
    QAction* action = Add(name, caption, "", [method] {
      if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, method);
    });
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);  // the focused edit keeps its own keys
  }
}

// Makes an action for one menu only. The menu owns it and it is not filed in FActions, so
// SyncFromList and lookups by name do not reach it. The action is returned so that the caller can
// add an icon, a name or a tick.
QAction* TKestroCommands::AddItem(QMenu* AMenu, const QString& ACaption, std::function<void()> AHandler,
                                  const QString& AShortCut) {
  QAction* action = AMenu->addAction(ACaption);
  if (!AShortCut.isEmpty()) {
    action->setShortcut(QKeySequence(AShortCut));
    action->setShortcutContext(Qt::ApplicationShortcut);
  }
  connect(action, &QAction::triggered, this, [this, AHandler] { Run(AHandler); });
  return action;
}

// Builds the menu bar from the actions made earlier and from menu-only items. The names listed
// here have to exist in FActions, because an unknown one gives a null action.
void TKestroCommands::BuildMenus(QMenuBar* ABar) {
  // Files the menu under a short key as well as adding it to the bar; SyncFromList finds the
  // "Database" menu by that key.
  auto menu = [this, ABar](const QString& ATitle, const QString& AKey) {
    QMenu* m = ABar->addMenu(ATitle);
    m->setObjectName("mnu" + AKey);
    FMenus.insert(AKey, m);
    return m;
  };
  auto add = [this](QMenu* AMenu, std::initializer_list<const char*> ANames) {
    for (const char* n : ANames) {
      // An entry that starts with a hyphen stands for a separator; the other entries are looked up
      // by name.
      if (*n == '-')
        AMenu->addSeparator();
      else
        AMenu->addAction(FActions.value(n));
    }
  };
  TKestroMainWindow* form = FMainForm;

  QMenu* file = menu("&File", "File");
  add(file,
      {"anNewValuation", "-", "anLoadFile", "-", "anImportTolvarFile", "anImportFromExcel", "-", "anSaveFile",
       "anSaveAs", "anExportTolvarFile", "actSaveAsVarnelFile", "-", "actSaveToDatabase", "-"});
  // Goes through the window's normal close event, so whatever the form does on closing still
  // happens.
  AddItem(file, "Close", [form] { form->close(); })->setObjectName("mnuClose");
  // The open menu offers Save only while the file has changed; once it shuts,
  // Save (its key and the toolbar's button) works again, so no later change
  // of the file finds it greyed.
  connect(file, &QMenu::aboutToShow, this, [this] {
    // Set in the module's list and not on the QAction, because SyncFromList copies from the list
    // and would overwrite it. With database storage neither this handler nor the next touches
    // Save.
    if (DM().SavingMethod() == smToFile)
      DM().ActionList1.SetEnabled("anSaveFile", DM().HasFileBeenModified());
  });
  connect(file, &QMenu::aboutToHide, this, [this] {
    if (DM().SavingMethod() == smToFile) DM().ActionList1.SetEnabled("anSaveFile", true);
  });

  add(menu("&Edit", "Edit"),
      {"EditCut", "EditCopy", "EditPaste", "-", "anCopySelectedObject", "-", "EditSelectAll"});

  QMenu* nav = menu("&Navigation", "Navigation");
  add(nav, {"anDoValuation",
            "-",
            "anShowValuationScreen",
            "anViewReports",
            "anValuationLibrary",
            "-",
            "anShowFindForm",
            "-",
            "anEmailAsORUKestroFile",
            "anEmailReportsAsPDF",
            "anEmailTolvarFile",
            "actEmailAsVarnelFile",
            "-",
            "anAddNewProperty",
            "anAddNewTenancy",
            "anAddNewCostForProperty",
            "anAddNewLoan",
            "anAddNewHeadLease",
            "anDeleteItem",
            "-",
            "anScheduleEditor"});
  AddItem(
      nav, "Valuation Tables...", [form] { ShowValuationTablesWindow(form); }, "F10");
  add(nav,
      {"-", "anSwitchToTraditional", "anSwitchToDCF", "anSwitchToIRR", "-", "anNextItem", "anPreviousItem"});

  QMenu* options = menu("&Options", "Options");
  AddItem(
      options, "Settings && Preferences...", [form] { form->ShowGeneralSettings(); }, "Ctrl+Shift+O")
      ->setIcon(ThemeIcon("preferences-system", QStyle::SP_FileDialogInfoView));
  QMenu* groups = options->addMenu("Valuation Groups Management");
  for (const char* name : kGroupCommands) add(groups, {name});
  add(options, {"anEditCovenantList", "anShowTraditionalValuationSlicesInChart"});
  AddItem(options, "Select Valuation Groups File...", [form] {
    const QString chosen =
        QFileDialog::getOpenFileName(form, "Open", QString(), "Text Files (*.txt);;Any File (*)");
    // A cancelled dialog returns an empty string, and the stored file name then stays as it is.
    if (chosen.isEmpty()) return;
    TMemIniFile ini(DM().SettingsDirectory() + "vantel.ini");
    ini.WriteString("Vantel", "ValuationGroupsFile", ToStd(chosen));
    ini.UpdateFile();
    UserInteraction().ShowMessage("Set OK. Restart the program for it to be applied");
  });
  options->addSeparator();
  // The handler reads the tick through the member, which is assigned when AddItem returns. That is
  // early enough, since the handler runs only on a click, after Qt has flipped the tick.
  FCheckForUpdates = AddItem(options, "Check for updates automatically", [this] {
    TMemIniFile ini(DM().IniFileName());
    ini.WriteBool("AutoUpdate", "Enabled", FCheckForUpdates->isChecked());
    ini.UpdateFile();
  });
  FCheckForUpdates->setCheckable(true);
  // With no entry in the ini file the option counts as on. Setting the tick here does not write
  // the file, because only a click sends triggered.
  FCheckForUpdates->setChecked(TMemIniFile(DM().IniFileName()).ReadBool("AutoUpdate", "Enabled", true));
  options->addSeparator();
  AddItem(options, "Use ORU Kestro as default program for TVX Files",
          [] { DM().SetTolvarFileAssociation(); });
  options->addSeparator();
  AddItem(options, "Configure Database Connection...", [form] { ConfigureDatabaseConnection(form); });
  options->addSeparator();
  const std::pair<const char*, TCurrencyDisplay> currencies[] = {
      {"Switch Display to US Dollars", TCurrencyDisplay::UsDollars},
      {"Switch Display to Euros", TCurrencyDisplay::Euros},
      {"Switch Display to UK Sterling", TCurrencyDisplay::UkSterling},
      {"Switch Display to AED", TCurrencyDisplay::Aed},
      {"Switch Display to No Currency Symbol", TCurrencyDisplay::NoSymbol}};
  for (const auto& [caption, which] : currencies) {
    // Copied so that the lambda can capture it by value; the loop variable is a structured
    // binding.
    const TCurrencyDisplay w = which;
    AddItem(options, caption, [w] { SwitchCurrencyDisplay(w); });
  }

  QMenu* db = menu("&Database", "Database");
  add(db, {"anDatabaseBrowser"});
  AddItem(db, "Locate UDL File...", [form] { ShowLocateUDLFile(form); });
  db->addSeparator();
  add(db, {"actShowDBAnalysisGroups"});
  AddItem(db, "Manage Valuation Groups", [form] { ShowDBValuationGroupsWindow(form); });
  add(db, {"-", "anAddValuationToDB", "anAddRevisionToValuation"});
  AddItem(db, "Open Revision...", [form] { OpenRevisionFromStore(form); });

  QMenu* tools = menu("&Tools", "Tools");
  AddItem(tools, "Macro Script Editor...", [] {});
  add(tools, {"-", "anExportReportDataSets", "-"});
  tools->menuAction()->setVisible(false);

  QMenu* help = menu("&Help", "Help");
  add(help, {"anShowHelpFile", "-"});
  AddItem(help, "Show Ini File...", [] { ShellOpenFile(DM().IniFileName()); });
  AddItem(help, "Show DB Config Ini File...", [] { ShellOpenFile(DM().SettingsDirectory() + "DB.ini"); });
  add(help, {"-", "anGettingStarted", "anSupportWebSite", "actORURemoteSupport", "anScreenshotAndSend", "-"});
  AddItem(help, "Get Latest Version from Web Site...",
          [this] { OpenUrl(WebSite() + "/orukestro/download.html"); });
  help->addSeparator();
  AddItem(help, "About...", [form] {
    TSplashForm::ShowAsAboutBox(form);
  })->setIcon(ThemeIcon("help-about", QStyle::SP_MessageBoxInformation));

  QMenu* oru = menu("ORU", "ORU");
  AddItem(
      oru, "Valuation Tests...", [form] { ShowValuationTestsRunner(form); }, "Ctrl+Shift+F10");
  add(oru, {"anSendToCodeSite"});
  AddItem(
      oru, "Generate Sample Tenancies", [form] { GenerateSampleTenancies(form, 0); }, "Ctrl+Y");
  AddItem(
      oru, "Banded Costs Test", [form] { ShowBandedCostsTest(form); }, "Ctrl+Shift+F8");
  AddItem(oru, "Sample Tenancies x 250", [form] { GenerateSampleTenancies(form, 250); });
  AddItem(oru, "Sample Tenancies x 500", [form] { GenerateSampleTenancies(form, 500); });
  AddItem(oru, "Tutorial Test", [form] { RunTutorialTest(form); });
  oru->addSeparator();
  AddItem(oru, "Memory Usage Stats...", [] {});
  oru->addSeparator();
  AddItem(
      oru, "Bug and Feature List...", [] {}, "Ctrl+Alt+B");
  AddItem(oru, "Developer Notes (Wiki)", [] {});
  oru->addSeparator();
  // These are outer window sizes, frame included.
  const std::tuple<const char*, int, int> sizes[] = {
      {"800 x 600", 808, 580}, {"1024 x 768", 1032, 748}, {"1280 x 1024", 1288, 1004}};
  for (const auto& [caption, w, h] : sizes) {
    const QSize outer(w, h);
    AddItem(oru, caption, [form, outer] {
      // Brings a maximised or minimised window back to normal first, so that the new size applies.
      form->showNormal();
      // resize() sets the size without the frame, so the frame's share is taken off. If the frame
      // adds 16 by 39 pixels, for example, 1032 by 748 becomes 1016 by 709.
      form->resize(outer - (form->frameGeometry().size() - form->size()));
    });
  }
  oru->addSeparator();
  AddItem(oru, "Edit my Ini File...", [] { ShellOpenFile(DM().IniFileName()); });
  oru->addSeparator();
  AddItem(oru, "Check Perp", [] { UserInteraction().ShowMessage(FormatFloat("0.00", Now() + 368902.5)); });
  oru->addSeparator();
  AddItem(oru, "Update Property Name from Unit 1", [form] { UpdatePropertyNamesFromUnits(form); });
  AddItem(oru, "Move all units to own property", [form] { MoveAllUnitsToOwnProperty(form); });
  AddItem(oru, "Test Accomm", [] {})->setVisible(false);
  oru->menuAction()->setVisible(false);

  // Every action's key works while its menu is hidden.
  for (QAction* action : std::as_const(FActions)) FMainForm->addAction(action);
  // Needed a second time because the Database menu now exists and its visibility has not been set
  // yet.
  SyncFromList();
}

// Uses the same action objects as the menus, so a command greyed in one is greyed in the other.
// The bar belongs to the main form, but placing it in the window is left to the caller.
QToolBar* TKestroCommands::BuildToolBar() {
  auto* bar = new QToolBar("Toolbar", FMainForm);
  bar->setObjectName("tbMain");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setMovable(false);
  for (const char* name :
       {"anNewValuation", "anLoadFile", "anSaveFile", "-", "anDoValuation", "anViewReports", "anShowFindForm",
        "-", "anShowValuationScreen", "anValuationLibrary"}) {
    if (*name == '-')
      bar->addSeparator();
    else
      bar->addAction(FActions.value(name));
  }
  return bar;
}

// Puts flat text buttons for a choice of commands into three boxes. Each box must already have a
// layout, because the buttons are added to it without a test.
void TKestroCommands::FillNavigationBar(QGroupBox* AValuations, QGroupBox* AFiles, QGroupBox* AHelp) {
  auto fill = [this](QGroupBox* ABox, std::initializer_list<QAction*> AActions) {
    for (QAction* action : AActions) {
      auto* button = new QToolButton(ABox);
      // The button takes its text, tooltip and enabled state from the action and follows later
      // changes, so nothing has to be kept in step by hand.
      button->setDefaultAction(action);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setAutoRaise(true);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      button->setObjectName("nav" + action->objectName());
      ABox->layout()->addWidget(button);
    }
  };
  // Makes an action that exists for this bar and files it in FActions. An empty handler gives a
  // greyed entry with nothing connected, as for the PISCES import below.
  auto own = [this](const QString& AName, const QString& ACaption, const QString& AHint,
                    std::function<void()> AHandler) {
    auto* action = new QAction(ACaption, this);
    action->setObjectName(AName);
    action->setToolTip(AHint);
    if (AHandler)
      connect(action, &QAction::triggered, this, [this, AHandler] { Run(AHandler); });
    else
      action->setEnabled(false);
    FActions.insert(AName, action);
    return action;
  };
  fill(AValuations, {FActions.value("anShowValuationScreen"), FActions.value("anViewReports"),
                     FActions.value("actShowAnalysis"), FActions.value("anValuationLibrary"),
                     FActions.value("anDatabaseBrowser")});
  fill(AFiles, {FActions.value("anLoadFile"), FActions.value("anImportTolvarFile"),
                own("actImportPISCES", "Import PISCES File...", "Import Pisces 1.6.1 file", nullptr)});
  // The home directory is asked for at the click, so a folder changed since start-up is picked up.
  QAction* recommend = own("actRecommend", "Recommend", "",
                           [this] { TRecommendForm::DisplayRecommendForm(DM().HomeDirectory(), FMainForm); });
  QAction* news = own("actSupportNews", "Support && News", "", [this] { OpenUrl(WebSite()); });
  news->setVisible(false);
  fill(AHelp, {FActions.value("anGettingStarted"), FActions.value("anShowHelpFile"),
               FActions.value("actORURemoteSupport"), recommend, news});
}

// Settles key clashes between the tree and the commands, and gives the tree its Excel entries.
// When two active actions share a key, Qt reports it as ambiguous and runs neither, so the tree's
// own action gives up the key. BuildMenus does not have to run first, as shortcuts are read from
// the actions themselves.
void TKestroCommands::AdoptTree(QWidget* ATreeFrame, QWidget* ATreeView) {
  QSet<QKeySequence> owned;
  for (QAction* action : std::as_const(FActions))
    if (!action->shortcut().isEmpty()) owned.insert(action->shortcut());
  // The search covers all levels below the frame. The second test spares the commands themselves,
  // should one of them be found among the frame's children.
  for (QAction* action : ATreeFrame->findChildren<QAction*>())
    if (owned.contains(action->shortcut()) && !FActions.values().contains(action))
      action->setShortcut(QKeySequence());
  ATreeView->installEventFilter(this);
  // Any other kind of frame gets the key handling only.
  if (auto* tree = qobject_cast<TUnitManagerFrame*>(ATreeFrame)) {
    QList<QAction*> excel;
    // A hyphen becomes a null pointer in the list, which is how the receiver is told where a
    // separator goes.
    for (const char* name : {"anExportScheduleToExcel", "anExportCashflowToExcel", "anExportReportToExcel",
                             "-", "anManageExcelTemplates", "-", "anImportFromExcel"})
      excel << (*name == '-' ? nullptr : FActions.value(name));
    tree->AdoptExcelCommands(excel);
  }
}

// Hands over the same group commands, in the same order, as the Options menu shows, with null for
// a separator. Both come from kGroupCommands, so a change there reaches both places.
void TKestroCommands::AdoptValuationPanel(TValuationPanelWithAdjustments& APanel) {
  QList<QAction*> commands;
  for (const char* name : kGroupCommands) commands << (*name == '-' ? nullptr : FActions.value(name));
  APanel.AdoptGroupCommands(commands, FActions.value("anShowTraditionalValuationSlicesInChart"));
}

// Before trying shortcuts, Qt offers the key to the focused widget as a ShortcutOverride event.
// Accepting it makes F2 arrive at the tree as an ordinary key press; otherwise the
// application-wide F2 would switch to the valuation screen. F2 with a modifier, and all other
// keys, take the normal way.
bool TKestroCommands::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
      AEvent->accept();  // the tree's rename key
      return true;
    }
  }
  return QObject::eventFilter(AWatched, AEvent);
}

// Changes the program-wide format settings, so it affects all amounts formatted from them, and
// then tells the listeners. The stored values are not converted; only the symbol and its placing
// change.
void TKestroCommands::SwitchCurrencyDisplay(TCurrencyDisplay AWhich) {
  TFormatSettings& fs = FormatSettings();
  // Both formats are reset before the switch because only the AED case sets its own. Without this,
  // going from AED to dollars would keep the AED placing.
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  switch (AWhich) {
    case TCurrencyDisplay::UsDollars:
      fs.CurrencyString = "$";
      break;
    case TCurrencyDisplay::Euros:
      // Written as UTF-8 bytes, so the result does not depend on the encoding the compiler assumes
      // for the source; the pound sign below is done the same way.
      fs.CurrencyString = "\xE2\x82\xAC";
      break;
    case TCurrencyDisplay::UkSterling:
      fs.CurrencyString = "\xC2\xA3";
      break;
    case TCurrencyDisplay::NoSymbol:
      fs.CurrencyString.clear();
      break;
    case TCurrencyDisplay::Aed:
      fs.CurrencyString = "AED";
      fs.CurrencyFormat = 3;
      fs.NegCurrFormat = 4;
      break;
  }
  // Uses the message for a newly loaded file, so whatever listens to that is notified of the new
  // display too.
  DM().NotifyNewFileLoaded.SendAfterChangeMessage();
}

void TKestroCommands::OpenUrl(const QString& AUrl) { ShellOpenFile(ToStd(AUrl)); }

// Starts the support program only after the user has pressed OK; any other answer ends here with
// nothing started.
void TKestroCommands::StartRemoteSupport() {
  if (UserInteraction().MessageDlg(
          "This will allow ORU Support Staff to access your PC and view your desktop. You should close any "
          "sensitive documents. To enable Remote Support, please press OK below. Otherwise press CANCEL.",
          TMsgDlgType::mtWarning, mbOKCancel) != TModalResult::mrOk)
    return;
  const QString program = QDir(QApplication::applicationDirPath()).filePath("ORURemoteSupport");
  // The address goes through the environment, never the command line that
  // every user of the machine can read.
  QProcess process;
  // Starts from a copy of the present environment, because setProcessEnvironment replaces the
  // whole set. With an empty one the new program would lose its search path and display settings.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORU_SUPPORT_USER", ToQ(DM().UserEmail));
  process.setProcessEnvironment(env);
  process.setProgram(program);
  // A detached program keeps running after this QProcess object and even this program have ended.
  // The result only says whether it could be started.
  if (!process.startDetached())
    UserInteraction().ShowError("Sorry, remote support could not be started: " + ToStd(program));
}

// The picture is written before the mail is made, since the mail is given the file's path. The
// folder and the name are joined directly, so TempDirectory() has to end with a separator.
void TKestroCommands::SendScreenshot() {
  const std::string file = DM().TempDirectory() + "Screenshot.jpg";
  SaveScreenshotAsJPEG(file);
  DM().EmailScreenshot(file);
}

// Starts the request and returns at once; the lambda deals with the answer when it arrives, and
// the label shows the progress. With this object as context, the lambda is not called once the
// object is gone.
void TKestroCommands::CheckForUpdate() {
  QLabel* status = FMainForm->lbUpdateStatus;
  status->setText("Checking for Update...");
  auto* network = new QNetworkAccessManager(this);
  QNetworkReply* reply = network->get(QNetworkRequest(QUrl(WebSite() + "/orukestro/orukestroupdate.htm")));
  connect(reply, &QNetworkReply::finished, this, [this, reply, network, status] {
    // Deletion is put off to the event loop, because the reply is still sending the signal that
    // runs this code. Doing it first covers all the returns below.
    reply->deleteLater();
    network->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
      // The cause goes to the log only; the user just sees "Offline", whatever the error was.
      qInfo("Update check: %s", qUtf8Printable(reply->errorString()));
      status->setText("Offline");
      return;
    }
    // <meta name="mxVersion" content="1.990">
    static const QRegularExpression version(
        R"re(<meta\s+name\s*=\s*"mxVersion"\s+content\s*=\s*"([0-9.]+)")re",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = version.match(QString::fromUtf8(reply->readAll()));
    // Versions are decimal numbers ("1.982"); QString::toDouble ignores the locale.
    const double offered = m.hasMatch() ? m.captured(1).toDouble() : 0;
    // A page with "1.990" is compared as 1.99, so a program at 1.982 is offered the update. As
    // these are decimals and not parts, "1.10" means 1.1 and is lower than "1.9".
    if (offered <= TSplashForm::VersionNo().toDouble()) {
      status->setText("No update required");
      return;
    }
    status->setText("Update available");
    // Only Yes opens the page. That goes through Run because this lambda is connected directly and
    // has no wrapper from Add.
    if (UserInteraction().MessageDlg(
            "Version " + ToStd(m.captured(1)) + " of ORU Kestro is available. Open the download page?",
            TMsgDlgType::mtInformation, mbYesNo) == TModalResult::mrYes)
      Run([this] { OpenUrl(WebSite() + "/orukestro/download.html"); });
  });
}

// Replaces the open portfolio with a generated one and shows it. The menu passes 0 for the plain
// command and 250 or 500 for the larger sets.
void GenerateSampleTenancies(QWidget* AMainWindow, int AHowMany) {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // The larger sets take a while: the hourglass until the end, whatever happens.
  struct TWait {
    // Override cursors stack in Qt, so each one set has to be taken off exactly once. The flag
    // makes sure that nothing is taken off when none was set.
    bool On;
    explicit TWait(bool AOn) : On(AOn) {
      if (On) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Runs on each way out: the return when the user keeps the file, the normal end and an
    // exception.
    ~TWait() {
      if (On) QApplication::restoreOverrideCursor();
    }
  } wait(AHowMany > 0);
  if (!dm->PromptToSaveIfDataChanged(false)) return;
  dm->GenerateRandomPortfolio(AHowMany);
  // If the window passed in is not the main form, the portfolio is still generated and only the
  // screen update is left out.
  if (auto* form = dynamic_cast<TKestroMainWindow*>(AMainWindow))
    if (TValuationMainFrame* screen = form->ValuationMainFrame())
      screen->InitialiseWithPortfolio(dm->PortfolioManager());
}

// Plays a short demonstration on the unit name box: tint it, wait, type a name, wait, and restore
// the colours. It needs the tenancy details to be the frame shown in the tree; otherwise it does
// nothing.
void RunTutorialTest(QWidget* AMainWindow) {
  auto* form = dynamic_cast<TKestroMainWindow*>(AMainWindow);
  TUnitManagerFrame* tree = form ? form->UnitManagerFrame() : nullptr;
  auto* frame = tree ? dynamic_cast<TTenancyDetailsFrame*>(tree->CurrentDetailsFrame()) : nullptr;
  if (!frame) return;
  // The pauses let the user go on working, so the box can be destroyed in the middle. QPointer
  // turns null when that happens, and so the pointer is tested after each pause.
  QPointer<QLineEdit> edit = frame->eUnitName;
  // Waits three seconds in a nested event loop, so the window keeps painting and answering. With
  // two pauses the whole demonstration takes about six seconds.
  auto pause = [] {
    QApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
  };
  // A copy, not a reference, so the original colours are still at hand once the box has its new
  // palette.
  const QPalette usual = edit->palette();
  QPalette aqua = usual;
  aqua.setColor(QPalette::Base, Qt::cyan);
  edit->setPalette(aqua);
  pause();
  if (!edit) return;  // the window went meanwhile
  edit->setText("My Unit");
  pause();
  if (edit) edit->setPalette(usual);
}
