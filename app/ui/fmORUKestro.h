#pragma once
// TORUKestroMainForm: the main window. A fixed left column holds the
// navigation bar, the recent-files list, the tip of the day, the update
// status and the exit button; the display panel to its right shows one
// full-size screen at a time. The main data module must exist before the
// window is made and outlive it.

#include <QPointer>
#include <QStringList>

#include "app/ui/fmORUKestroSplash.h"
#include "app/ui/shell/KestroMainWindow.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TKestroCommands;
class TUnitManagerFrame;
class TValuationLibraryFrame;
class TValuationMainFrame;

class TORUKestroMainForm : public TKestroMainWindow {
  Q_OBJECT
 public:
  // AArguments: the command-line arguments after the program name.
  explicit TORUKestroMainForm(const QStringList& AArguments = {}, QWidget* AParent = nullptr);
  ~TORUKestroMainForm() override;

  // The splash window to hide when start-up ends; its owner frees it.
  void SetSplash(TSplashForm* ASplash) { fSplash = ASplash; }

  void ShowFrameInDisplay(QWidget* AFrame);
  // Shows the valuation screen (the tree above the valuation panel), made on first use.
  void ShowValuationScreen() override;
  TValuationMainFrame* ValuationMainFrame() const override { return fValuationMainFrame; }
  // "Valuation Files": the library frame (made once) on the data folder.
  void ShowValuationLibrary() override;
  // "Settings && Preferences...": the dialog, then the valuation screen redrawn.
  void ShowGeneralSettings() override;
  TKestroCommands* Commands() const { return fCommands; }
  TUnitManagerFrame* UnitManagerFrame() const override;
  void ShowNextTip();
  void RefillRecentFiles();
  void ReadIni2Settings();
  void WriteIni2Settings() const;
  // The rest of start-up (runs once, 1500 ms after the first show).
  void SplashTimerTimer();

  static QStringList TipsOfTheDay();

  QWidget* pnDisplay = nullptr;
  QWidget* pnLeft = nullptr;
  QGroupBox* grpValuations = nullptr;
  QGroupBox* grpFiles = nullptr;
  QGroupBox* grpHelp = nullptr;
  QListWidget* lbRecentFiles = nullptr;
  QLabel* lbHint = nullptr;
  QCheckBox* cbShowHints = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnExit = nullptr;
  QTimer* SplashTimer = nullptr;

  bool FirstTime() const { return fFirstTime; }
  int LastTip() const { return fLastTip; }

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void BuildLeftColumn();
  void RecentFileDoubleClicked(int ARow);
  void HandleNewFileLoaded();
  void ShowDatabaseBrowser();
  void OpenCommandLineFile(const QString& AFileName);
  bool SplashShown() const;

  void InstallFileDialogs();
  void ReadFormState();
  void WriteFormState() const;

  QStringList fArguments;
  TKestroCommands* fCommands = nullptr;
  TValuationLibraryFrame* fValuationLibrary = nullptr;
  TValuationMainFrame* fValuationMainFrame = nullptr;
  QPointer<TSplashForm> fSplash;
  bool fShown = false;
  bool fStartUpDone = false;
  bool fFirstTime = true;
  int fLastTip = 0;
  TORUSubscription fNewFileLoaded;
  TORUSubscription fShowDBBrowser;
};
