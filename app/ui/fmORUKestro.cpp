/*
 * Builds the main window, carries out start-up in stages and saves the window's state on closing.
 * The constructor makes the widgets, reads the two ini files and installs the file and password
 * dialogs; the first showEvent makes the valuation screen, subscribes to the data module's
 * notifications and starts SplashTimer; SplashTimerTimer then loads a command-line file and does
 * the remaining steps. Screens are made on first use and swapped by ShowFrameInDisplay. Nearly all
 * of it goes through DM(), which throws if the data module does not exist.
 */
#include "app/ui/fmORUKestro.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <QFileDialog>
#include <algorithm>
#include <filesystem>

#include "app/dmKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/library/frValuationLibrary.h"
#include "app/ui/settings/fmGeneralSettings.h"
#include "app/ui/shell/KestroCommands.h"
#include "app/ui/shell/PendingWindows.h"
#include "common/ui/ORUVisualLib.h"
#include "data/exchange/dmTolvarImport.h"
#include "data/schedule/dmVarnel.h"
#include "data/ui/fmTolvarImportFilter.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/fmORUKestroSplash.h"
#include "common/ORULib.h"
#include "reports/ui/comparison/fmComparisonSummary.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/ScreenFit.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/UserInteraction.h"

namespace {

// The least width of the column; the constructor widens it when the commands need more.
constexpr int kLeftColumnWidth = 143;
constexpr int kClientWidth = 1084;
constexpr int kClientHeight = 722;
constexpr int kFilesGroupMinHeight = 700;

TKestroDM& DM() {
  // Throws rather than hand back null, so callers can use the result unchecked. The destructor
  // calls KestroDM() itself because it must also work when the module has gone.
  TKestroDM* dm = KestroDM();
  if (!dm) throw std::logic_error("The main data module does not exist");
  return *dm;
}

}  // namespace

// The saved TipNo is a position in this list, so inserting or moving a tip changes which one a
// user sees next.
QStringList TORUKestroMainForm::TipsOfTheDay() {
  return {
      "Hints on the program will appear here - double click to view the next one.",
      "F1 carries out the valuation of the selected property; F3 shows its reports.",
      "F11 moves to the next item in the portfolio tree, F12 to the previous one.",
      "F2 brings back the valuation screen and F4 shows your valuation files.",
      "Amounts can be typed with k or m: 25k is 25,000 and 1.5m is 1,500,000.",
      "Dates can be typed freely: 1/4/25, 1 Apr 2025 and 01042025 are all understood.",
      "Quick Add adds several units, costs and loans to a property in one step.",
      "Valuation groups let units share the same yields and assumptions.",
      "Drag a unit in the tree onto another property to move it there, or onto another unit to reorder.",
      "The schedule editor shows every unit of the file in one grid for quick editing.",
      "Need help? Remote support lets our staff see your screen while you talk to them.",
  };
}

TORUKestroMainForm::TORUKestroMainForm(const QStringList& AArguments, QWidget* AParent)
    : TKestroMainWindow(AParent), fArguments(AArguments) {
  TComparisonListForm::Install();  // comparisons show their differences in its window
  setWindowTitle("ORU Kestro");
  setFont(QFont("Tahoma", 8));
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnLeft = new QWidget(central);
  pnLeft->setObjectName("pnLeft");
  pnLeft->setFixedWidth(kLeftColumnWidth);
  pnDisplay = new QWidget(central);
  pnDisplay->setObjectName("pnDisplay");
  // ShowFrameInDisplay adds the screens to this layout, so it has to exist before the first one is
  // shown.
  pnDisplay->setLayout(new QVBoxLayout);
  pnDisplay->layout()->setContentsMargins(0, 0, 0, 0);
  // The column scrolls rather than hold the window's height up.
  auto* leftScroll = new QScrollArea(central);
  leftScroll->setFrameShape(QFrame::NoFrame);
  leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  leftScroll->setWidgetResizable(true);
  leftScroll->setFixedWidth(kLeftColumnWidth);
  leftScroll->setWidget(pnLeft);
  layout->addWidget(leftScroll);
  layout->addWidget(pnDisplay, 1);
  setCentralWidget(central);
  // Makes the three group boxes that FillNavigationBar is given below, so it must run before that
  // call.
  BuildLeftColumn();
  fCommands = new TKestroCommands(this);
  fCommands->BuildMenus(menuBar());
  addToolBar(fCommands->BuildToolBar());
  fCommands->FillNavigationBar(grpValuations, grpFiles, grpHelp);
  // The column is as wide as its widest command, with room for its scroll bar.
  pnLeft->setFixedWidth(std::max(kLeftColumnWidth, pnLeft->minimumSizeHint().width()));
  leftScroll->setFixedWidth(pnLeft->width() + leftScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  resize(kClientWidth, kClientHeight);
  // Comes after the default resize so that a saved size replaces it.
  ReadFormState();

  // A file named on the command line opens as soon as the window is up,
  // with the splash drawn over it until it has loaded: no fixed wait.
  const bool fileGiven = !fArguments.isEmpty() && fArguments.first() != "NoSplash";
  SplashTimer = new QTimer(this);
  // An interval of 0 fires as soon as the event loop is reached. With no argument, or with
  // "NoSplash" first, the wait is 1500 ms. The timer is started in showEvent, not here.
  SplashTimer->setInterval(fileGiven ? 0 : 1500);
  SplashTimer->setSingleShot(true);
  connect(SplashTimer, &QTimer::timeout, this, &TORUKestroMainForm::SplashTimerTimer);

  // Sets fFirstTime from the file; this must happen before SplashTimerTimer uses it and writes the
  // stored value as false.
  ReadIni2Settings();
  InstallFileDialogs();
}

TORUKestroMainForm::~TORUKestroMainForm() {
  // The handlers set by InstallFileDialogs capture this window, so they are taken out before it
  // goes. The static ones below are cleared whether or not the data module still exists.
  if (TKestroDM* dm = KestroDM()) {
    dm->OnAskOpenFileName = nullptr;
    dm->OnAskSaveFileName = nullptr;
  }
  TTolvarImportDM::OnAskOpenFileName = nullptr;
  TTolvarImportDM::OnAskSaveFileName = nullptr;
  TTolvarImportDM::OnGetFilter = nullptr;
  TdmdVarnel::OnAskPassword = nullptr;
}

void TORUKestroMainForm::InstallFileDialogs() {
  DM().OnAskOpenFileName = [this](const std::string& AFolder) {
    return ToStd(QFileDialog::getOpenFileName(this, "Open", ToQ(AFolder), "ORU Kestro Files (*.okf)"));
  };
  DM().OnAskSaveFileName = [this](const std::string& AFolder, const std::string& AFileName) {
    // A given file name is the starting point and the folder is then not used; the folder counts
    // only when the name is empty.
    const QString start = AFileName.empty() ? ToQ(AFolder) : ToQ(AFileName);
    QFileDialog dialog(this, "Save As", start, "ORU Kestro Files (*.okf);;All Files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("okf");  // a name typed without an extension gets ".okf"
    // An empty string tells the caller that no name was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    // Desktop dialogs may leave the suffix to the program.
    std::string chosen = ToStd(dialog.selectedFiles().constFirst());
    // "Smith" becomes "Smith.okf", while "Smith.old" stays as it is because it already has an
    // extension.
    if (!chosen.empty() && std::filesystem::path(chosen).extension().empty()) chosen += ".okf";
    return chosen;
  };
  TdmdVarnel::OnAskPassword = [](const std::string& APrompt) {
    return ToStd(AskForPassword("", ToQ(APrompt)));
  };
  TTolvarImportDM::OnAskOpenFileName = [this] {
    return ToStd(QFileDialog::getOpenFileName(this, "Select Brindex File", ToQ(DM().DataDirectory()),
                                              "Tolvar Brindex Files (*.tvx)"));
  };
  TTolvarImportDM::OnAskSaveFileName = [this] {
    QFileDialog dialog(this, "Save as Tolvar TVX File", ToQ(DM().DataDirectory()),
                       "Tolvar Brindex Files (*.tvx)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("tvx");  // asks before overwriting
    // value(0) gives an empty string when nothing is selected, the same answer as a cancelled
    // dialog.
    return dialog.exec() == QDialog::Accepted ? ToStd(dialog.selectedFiles().value(0)) : std::string();
  };
  TTolvarImportDM::OnGetFilter = &TTolvarFilterForm::GetFilter;
}

void TORUKestroMainForm::ShowValuationScreen() {
  // The member is set before the tree is adopted because UnitManagerFrame() reads it and returns
  // null until then. Adoption happens once, when the frame is made; OnMainProgramShow runs at
  // every showing.
  if (!fValuationMainFrame) {
    fValuationMainFrame = new TValuationMainFrame(pnDisplay);
    if (TUnitManagerFrame* tree = UnitManagerFrame()) fCommands->AdoptTree(tree, tree->tvPortfolio);
    if (TValuationPanelWithAdjustments* panel = fValuationMainFrame->ValuationPanel1())
      fCommands->AdoptValuationPanel(*panel);
  }
  ShowFrameInDisplay(fValuationMainFrame);
  fValuationMainFrame->OnMainProgramShow();
}

void TORUKestroMainForm::ShowValuationLibrary() {
  if (!fValuationLibrary) fValuationLibrary = new TValuationLibraryFrame(pnDisplay);
  // Set at every showing, not just when the frame is made, so the library follows the data folder
  // as it is now.
  fValuationLibrary->SetHomePath(ToQ(DM().DataDirectory()));
  ShowFrameInDisplay(fValuationLibrary);
}

void TORUKestroMainForm::ShowGeneralSettings() {
  {
    // The inner block destroys the dialog before the valuation screen is redrawn. The result of
    // exec is not looked at, so the redraw also follows a cancel.
    TGeneralSettings dialog(this);
    dialog.exec();
  }
  if (fValuationMainFrame) fValuationMainFrame->RefreshDisplay();
}

TUnitManagerFrame* TORUKestroMainForm::UnitManagerFrame() const {
  // The cast is unchecked: the valuation frame has to return a TUnitManagerFrame or null.
  return fValuationMainFrame ? static_cast<TUnitManagerFrame*>(fValuationMainFrame->UnitManagerFrame())
                             : nullptr;
}

void TORUKestroMainForm::BuildLeftColumn() {
  auto* column = new QVBoxLayout(pnLeft);
  column->setContentsMargins(4, 4, 4, 4);
  auto group = [this, column](const char* caption, const char* name) {
    auto* box = new QGroupBox(caption, pnLeft);
    box->setObjectName(name);
    box->setLayout(new QVBoxLayout);
    column->addWidget(box);
    return box;
  };
  grpValuations = group("Valuations", "grpValuations");
  grpFiles = group("Files", "grpFiles");
  // A doubled ampersand shows as one; a single one would be taken as a shortcut mark.
  grpHelp = group("Help && Support", "grpHelp");

  column->addWidget(new QLabel("Recent files", pnLeft));
  lbRecentFiles = new QListWidget(pnLeft);
  lbRecentFiles->setObjectName("lbRecentFiles");
  lbRecentFiles->setToolTip("Double-click to open");
  lbRecentFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(lbRecentFiles, 1);
  connect(lbRecentFiles, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when no item is current, and there is then no path to ask for.
    lbRecentFiles->setToolTip(row < 0 ? QString() : ToQ(DM().GetFullPathForRecentFile(row)));
  });
  connect(lbRecentFiles, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { RecentFileDoubleClicked(lbRecentFiles->row(item)); });
  connect(lbRecentFiles, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* remove = menu.addAction("Delete entry");
    // exec returns null when the menu is dismissed, which differs from remove and so ends here
    // too.
    if (menu.exec(lbRecentFiles->viewport()->mapToGlobal(at)) != remove) return;
    DM().RemoveEntryFromRecentFiles(lbRecentFiles->currentRow());
    RefillRecentFiles();
  });

  lbHint = new QLabel("Hints on using the program will appear here.", pnLeft);
  lbHint->setObjectName("lbHint");
  lbHint->setWordWrap(true);
  // QLabel has no double-click signal, so eventFilter catches the event and moves to the next tip.
  lbHint->installEventFilter(this);
  column->addWidget(lbHint);
  cbShowHints = new QCheckBox("Don't show tips", pnLeft);
  cbShowHints->setObjectName("cbShowHints");
  // Checked means hidden, the reverse of what the field's name suggests. The label's text still
  // changes while it is hidden.
  connect(cbShowHints, &QCheckBox::toggled, this, [this](bool hide) { lbHint->setVisible(!hide); });
  column->addWidget(cbShowHints);
  ProgressBar1 = new QProgressBar(pnLeft);
  ProgressBar1->hide();
  column->addWidget(ProgressBar1);
  lbUpdateStatus = new QLabel("Update Status", pnLeft);
  lbUpdateStatus->setObjectName("lbUpdateStatus");
  column->addWidget(lbUpdateStatus);
  btnExit = new QPushButton("Exit ORU Kestro", pnLeft);
  btnExit->setObjectName("btnExit");
  connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
  column->addWidget(btnExit);
}

bool TORUKestroMainForm::SplashShown() const {
  // Only the first argument counts; a file name there still means the splash is shown.
  return fArguments.isEmpty() || fArguments.first() != "NoSplash";
}

void TORUKestroMainForm::showEvent(QShowEvent* AEvent) {
  QMainWindow::showEvent(AEvent);
  // Qt sends a show event each time the window is shown again, so this keeps the screen, the timer
  // and the subscriptions to the first one.
  if (fShown) return;
  fShown = true;
  ShowValuationScreen();
  // Even with an interval of 0 the timer cannot fire before control is back in the event loop, so
  // the subscriptions below are in place when a command-line file is loaded.
  SplashTimer->start();
  RefillRecentFiles();
  fNewFileLoaded =
      DM().NotifyNewFileLoaded.Subscribe("MainForm", nullptr, [this](TORUNotify*) { HandleNewFileLoaded(); });
  fShowDBBrowser =
      DM().notifyShowDBBrowser.Subscribe("MainForm", nullptr, [this](TORUNotify*) { ShowDatabaseBrowser(); });
}

void TORUKestroMainForm::SplashTimerTimer() {
  // Stops a pending timeout when the method is called directly.
  SplashTimer->stop();
  if (fStartUpDone) return;  // the start-up steps run once, by the timer or by a direct call
  fStartUpDone = true;
  // Worked out before the flag is cleared on the next line. A run started with "NoSplash" does not
  // count as a first run here.
  const bool firstRun = fFirstTime && SplashShown();
  fFirstTime = false;
  if (!fArguments.isEmpty()) {
    // Loading holds up the event loop, so the splash is painted at once instead of waiting for a
    // paint event.
    if (fSplash) fSplash->repaint();
    OpenCommandLineFile(fArguments.first());
    // Reaches HandleNewFileLoaded through the subscription made in showEvent. It is sent for any
    // first argument, even when nothing was loaded.
    DM().NotifyNewFileLoaded.SendAfterChangeMessage();
  }
  if (fSplash) fSplash->close();
  {
    TMemIniFile ini(DM().IniFileName());
    DM().SetDBEnabled(ini.ReadBool("DB", "Enabled", false));
  }
  // Lets waiting paint events through, such as those after the splash closes, before the update
  // check starts.
  QApplication::processEvents();
  if (TMemIniFile(DM().IniFileName()).ReadBool("AutoUpdate", "Enabled", true)) {
    lbUpdateStatus->setText("Checking for Update...");
    if (DM().CheckForInternetConnection())
      fCommands->CheckForUpdate();
    else
      lbUpdateStatus->setText("Offline");
  }
  if (firstRun) {
    showMaximized();
    UserInteraction().MessageDlg(
        "As this is the first time you've used ORU Kestro, we recommend you have a look at our \"Getting "
        "Started\" videos. OK?",
        TMsgDlgType::mtInformation, mbYesNo);
  }
  TMemIniFile ini2(DM().IniFileName2());
  // Written at the end of every start-up, so the welcome message is tied to the first completed
  // one, even if "NoSplash" held it back.
  ini2.WriteBool("Video", "FirstTime", false);
  ini2.UpdateFile();
  ShowNextTip();
}

void TORUKestroMainForm::OpenCommandLineFile(const QString& AFileName) {
  const QString suffix = QFileInfo(AFileName).suffix();
  // A file that cannot be read is reported and the program starts as usual.
  try {
    // The suffix decides the loader and its case does not matter: "Smith.OKF" loads as okf. A name
    // with any other suffix, or none such as "NoSplash", is passed over without a message.
    if (suffix.compare("okf", Qt::CaseInsensitive) == 0)
      DM().LoadORUKestroFile(ToStd(AFileName));
    else if (suffix.compare("tvx", Qt::CaseInsensitive) == 0)
      DM().LoadTolvarFile(ToStd(AFileName), true);
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

void TORUKestroMainForm::ReadIni2Settings() {
  TMemIniFile ini(DM().IniFileName2());
  fFirstTime = ini.ReadBool("Video", "FirstTime", true);
  // A negative number is raised to 0 here; one past the end of the list is dealt with in
  // ShowNextTip.
  fLastTip = std::max(0, ini.ReadInteger("Tips", "TipNo", 0));
  // The current string is the default, so a missing entry leaves the currency unchanged.
  FormatSettings().CurrencyString =
      ini.ReadString("Currency", "CurrencyString", FormatSettings().CurrencyString);
}

void TORUKestroMainForm::WriteIni2Settings() const {
  TMemIniFile ini(DM().IniFileName2());
  ini.WriteInteger("Tips", "TipNo", fLastTip);
  ini.WriteString("Currency", "CurrencyString", FormatSettings().CurrencyString);
  // The ini object holds its changes in memory; without this call nothing reaches the disk.
  ini.UpdateFile();
}

// The window keeps its place and size between runs, inside the screen it
// opens on; at first start it fills the screen.
void TORUKestroMainForm::ReadFormState() {
  TMemIniFile ini(DM().IniFileName());
  const int width = ini.ReadInteger("MainForm", "Width", 0);
  const int height = ini.ReadInteger("MainForm", "Height", 0);
  // Missing entries read as 0, so a first start and an unusable saved size both take this path.
  if (width <= 0 || height <= 0) {
    FillAvailableArea(this);
    return;
  }
  resize(width, height);
  // A missing Left or Top keeps the present position. The fit to the screen follows both calls
  // because it needs the final size and place.
  move(ini.ReadInteger("MainForm", "Left", x()), ini.ReadInteger("MainForm", "Top", y()));
  FitWindowToScreen(this);
  // Applied last, over the normal size and place, so that leaving the maximised state returns to
  // them.
  if (ini.ReadBool("MainForm", "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
}

void TORUKestroMainForm::WriteFormState() const {
  TMemIniFile ini(DM().IniFileName());
  // A maximised window saves its normal rectangle, not the full-screen one, so the next run can
  // restore it.
  const QRect place = isMaximized() ? normalGeometry() : geometry();
  // Left and Top are where the frame starts, as the window is moved by it.
  const QPoint frame = place.topLeft() - (geometry().topLeft() - pos());
  // Example: a client area at (108, 131) in a window whose pos() is (100, 100) has a frame offset
  // of (8, 31), so 100 and 100 are stored. Storing 108 and 131 would shift the window at each run,
  // as move() places the frame.
  ini.WriteInteger("MainForm", "Left", frame.x());
  ini.WriteInteger("MainForm", "Top", frame.y());
  ini.WriteInteger("MainForm", "Width", place.width());
  ini.WriteInteger("MainForm", "Height", place.height());
  ini.WriteBool("MainForm", "Maximized", isMaximized());
  ini.UpdateFile();
}

void TORUKestroMainForm::ShowNextTip() {
  const QStringList tips = TipsOfTheDay();
  // fLastTip is the tip to show next, not the one shown last. A stored number can be too high:
  // with 11 tips, 40 starts again at 0.
  if (fLastTip >= tips.size()) fLastTip = 0;
  lbHint->setText("TODAY'S TIP\n" + tips[fLastTip]);
  ++fLastTip;
  // After the tip at position 10 the counter reaches 11 and goes back to 0, so the value saved on
  // closing is in range.
  if (fLastTip >= tips.size()) fLastTip = 0;
}

void TORUKestroMainForm::RefillRecentFiles() {
  std::vector<std::string> names;
  DM().GetRecentFileList(names);
  // The rows must stay in the order the data module gave, since a row number is passed back to it
  // as the entry to open, look up or remove.
  lbRecentFiles->clear();
  for (const std::string& name : names) lbRecentFiles->addItem(ToQ(name));
}

void TORUKestroMainForm::RecentFileDoubleClicked(int ARow) {
  // An entry without a path is left alone before the user is asked about saving.
  if (DM().GetFullPathForRecentFile(ARow).empty()) return;
  // A false answer skips the load and keeps the current data.
  if (DM().PromptToSaveIfDataChanged(false)) {
    try {
      DM().LoadFileFromRecentFileList(ARow);
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  }
  // Also runs when the load was refused or failed, so the list again matches the data module's.
  RefillRecentFiles();
}

void TORUKestroMainForm::ShowFrameInDisplay(QWidget* AFrame) {
  if (!AFrame) return;
  // A frame joins the layout once; later showings only switch visibility.
  if (pnDisplay->layout()->indexOf(AFrame) < 0) pnDisplay->layout()->addWidget(AFrame);
  // Direct children only: a deeper search would also hide the widgets inside the frame being
  // shown.
  for (QWidget* other : pnDisplay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (other != AFrame) other->hide();
  AFrame->show();
  AFrame->raise();
}

void TORUKestroMainForm::HandleNewFileLoaded() {
  // Makes the valuation screen if need be and brings it to the front, whatever screen was showing
  // when the file was loaded.
  ShowValuationScreen();
  RefillRecentFiles();
}

void TORUKestroMainForm::ShowDatabaseBrowser() { ShowDatabaseBrowserWindow(this); }

void TORUKestroMainForm::closeEvent(QCloseEvent* AEvent) {
  // A false answer keeps the window open, and neither the settings nor the subscriptions are
  // touched.
  if (!DM().PromptToSaveIfDataChanged(false)) {
    AEvent->ignore();
    return;
  }
  WriteIni2Settings();
  WriteFormState();
  // Ends the subscriptions so that a later notification does not call into the closed window.
  fNewFileLoaded.Reset();
  fShowDBBrowser.Reset();
  AEvent->accept();
}

void TORUKestroMainForm::resizeEvent(QResizeEvent* AEvent) {
  QMainWindow::resizeEvent(AEvent);
  // Gives the space to the rest of the column in a low window. The limit itself hides the group:
  // 700 hides it, 701 and the default 722 show it.
  grpFiles->setVisible(height() > kFilesGroupMinHeight);
}

bool TORUKestroMainForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == lbHint && AEvent->type() == QEvent::MouseButtonDblClick) {
    ShowNextTip();
    // True ends the handling of this double click; all other events go on to the base class.
    return true;
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}
