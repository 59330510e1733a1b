#pragma once
// TKestroCommands: the main window's commands. It shows every command of the
// main data module's list as a QAction (caption, shortcut, hint, enabled,
// visible and checked state follow the list), adds the main window's own
// commands, runs their handlers, and builds the main menu, the toolbar and
// the navigation bar from them. Errors a handler raises are shown in a
// message box. The main data module must outlive it.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class TKestroMainWindow;
class TValuationPanelWithAdjustments;

class TKestroCommands : public QObject {
  Q_OBJECT
 public:
  explicit TKestroCommands(TKestroMainWindow* AMainForm);
  ~TKestroCommands() override;

  // The action of a command by name (KestroDM's or the main window's), null when unknown.
  QAction* Action(const QString& AName) const { return FActions.value(AName); }
  QMenu* Menu(const QString& ATitle) const { return FMenus.value(ATitle); }

  void BuildMenus(QMenuBar* ABar);
  QToolBar* BuildToolBar();
  // Fills the left column's three groups with their buttons.
  void FillNavigationBar(QGroupBox* AValuations, QGroupBox* AFiles, QGroupBox* AHelp);

  // The five currency displays of the Options menu.
  enum class TCurrencyDisplay { UsDollars, Euros, UkSterling, Aed, NoSymbol };
  static void SwitchCurrencyDisplay(TCurrencyDisplay AWhich);

  // The tree beside the valuation screen: its own copies of the commands'
  // keys go (a key bound twice would fire neither), and F2 still renames
  // inside it (the valuation screen shows already).
  void AdoptTree(QWidget* ATreeFrame, QWidget* ATreeView);
  // The valuation panel offers the valuation-group commands in its groups grid.
  void AdoptValuationPanel(TValuationPanelWithAdjustments& APanel);

  // The check for a newer version: reads the update page and says in the
  // status label whether one exists; it never downloads anything.
  void CheckForUpdate();
  // The web site of the program's maker (a setting), without a trailing "/".
  static QString WebSite();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void CreateModuleActions();
  void CreateOwnActions();
  void SyncFromList();
  QAction* Add(const QString& AName, const QString& ACaption, const QString& AShortCut,
               std::function<void()> AHandler);
  QAction* AddItem(QMenu* AMenu, const QString& ACaption, std::function<void()> AHandler,
                   const QString& AShortCut = {});
  void Run(const std::function<void()>& AHandler);
  void ModuleHandler(const QString& AName);
  void OpenUrl(const QString& AUrl);
  void OpenLocalFile(const std::string& APath);
  void StartRemoteSupport();
  void SendScreenshot();
  void ViewReports();

  TKestroMainWindow* FMainForm;
  QHash<QString, QAction*> FActions;
  QHash<QString, QMenu*> FMenus;
  QAction* FCheckForUpdates = nullptr;
};

// Commands of the developer menu that act on the main window AMainWindow.
// Generates a sample file (0: the default number of tenancies) and shows it
// on the valuation screen.
void GenerateSampleTenancies(QWidget* AMainWindow, int AHowMany);
// "Tutorial Test": types into the shown unit's name box, slowly.
void RunTutorialTest(QWidget* AMainWindow);
