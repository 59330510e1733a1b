/*
 * Runs the report window: a tree of reports for the last valued estate or portfolio, an HTML
 * viewer, and commands to print, export or copy what is shown. SetPortfolioManager builds the
 * tree, whose rows carry a report code and a model pointer; that pair decides which HTML is built
 * and which Excel export applies. Selecting a row goes through ShowSelectedReport to ShowHTML,
 * which keeps the page in fLastHTML. Ticked rows are joined by BuildAllSelectedReports into
 * fAllPagesHTML, which AllPages hands to the exporters. Ticks can be stored as a list of codes and
 * are applied again at the next build.
 */
#include "reports/ui/frHTMLReportManager.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/ORULib.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "reports/export/dmExcelExport.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpSchedule.h"
#include "reports/modules/dmrpValuationSummary.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/modules/dmrpTitlePage.h"
#include "reports/ui/fmExcelTemplates.h"
#include "reports/ui/fmReportCustomiser.h"

namespace {

// Item data roles from Qt::UserRole upwards are free for the application, so these two cannot
// clash with Qt's own text, font or check state roles.
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr const char* kNoReport =
    "<h4>No report currently selected - click on a report name to view it.</h4>";
// Goes between two joined reports: it closes the open paragraph, marks a page break and opens a
// new paragraph. BuildAllSelectedReports also searches for this exact text, doubled, so both uses
// must share the constant.
constexpr const char* kSeparator = "\r\n </p> <page> <p> ";

// Only a first filling: LoadSettingsFiles replaces it with the saved text or, when no file exists,
// with the user's name and email.
const QStringList kDefaultDetails{QStringLiteral("My Name"),   QStringLiteral("My Company"),
                                  QStringLiteral("Address 1"), QStringLiteral("Address 2"),
                                  QStringLiteral("Town Name"), QStringLiteral("Post Code")};
// Stays in the memo when no Disclaimer.txt exists, unlike the details text, which has a second
// fallback.
const char* const kDefaultDisclaimer =
    "<b>Please Note</b>\nThe figures are presented on the basis that they \nare for discussion purposes "
    "only, do not "
    "form part \nof any formal valuation, and no responsibility is \ngiven to or accepted by any third "
    "party.\n\n"
    "They are not to be disclosed to any third party \nwithout our prior written consent. ";

// Joins the two parts as they are, with no separator added, so SettingsDirectory has to end in
// one.
std::string SettingsFile(const char* AName) { return ReportEnvironment::SettingsDirectory() + AName; }

// A memo's text as the report takes it: lines ended by CR LF.
std::string MemoText(const QPlainTextEdit* AMemo) {
  // toPlainText ends its lines with a bare LF, so the replacement cannot double a CR. LoadMemo
  // does the reverse when the text is read back.
  return AMemo->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

// Returns false only when the file does not exist, and the memo then keeps its text. An existing
// but empty file counts as loaded and empties the memo, so a user who cleared the text does not
// get the default back.
bool LoadMemo(QPlainTextEdit* AMemo, const std::string& AFile) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as "not there" instead of throwing out of the
  // constructor.
  if (!std::filesystem::exists(AFile, ec)) return false;
  std::string text = ReadTextFile(AFile);
  AMemo->setPlainText(QString::fromStdString(StringReplace(text, "\r\n", "\n", true, false)));
  return true;
}

// A missing record counts as IRR, so AddEstateBranch then takes its IRR branches.
TValType ValTypeOf(const TORUCFDataRecord* ARecord) { return ARecord ? ARecord->ValuationType() : vtIRR; }

// The position in this list is also the index in the combo box, which is filled from it in order.
// Inserting or moving an entry changes what setCurrentIndex(3) in the constructor selects; index 3
// is "12 Monthly", the same basis that is given to the report manager there.
const std::vector<std::pair<const char*, TValuationPeriod>> kCashflowFormats{
    {"Monthly", vpMONTHLY},
    {"3 Monthly", vpTHREEMONTHLY},
    {"Calendar Quarterly", vpQUARTERLY},
    {"12 Monthly", vpTWELVEMONTHLY},
    {"Annually", vpYEARLY}};

// The codes whose columns the user may customise, with the editor of each.
bool CodeHasCustomiser(int ACode) { return ACode >= 90 && ACode <= 92; }

// A command the user started: its failure is shown, never passed on.
void RunCommand(const std::function<void()>& ACommand) {
  // Qt does not support exceptions that leave a slot, so menu commands which may throw are run
  // through here. Only types derived from std::exception are caught.
  try {
    ACommand();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

}  // namespace

// Builds the widgets first, then the menus, then loads the saved settings, and connects the
// signals last. BuildMenus hangs actions on the tree and the viewer, so both must exist by then.
// Widgets and layouts belong to their Qt parents and need no delete.
THTMLReportManagerFrame::THTMLReportManagerFrame(QWidget* AParent)
    : QWidget(AParent), fHTMLReportManager(std::make_unique<THTMLReportManagerDM>()) {
  TReportCustomiserForm::InstallColumnsEditor();
  TExcelTemplatesForm::InstallTemplateDialog();

  // toolbar
  btnPrinting = new QToolButton(this);
  btnPrinting->setText(QStringLiteral("Printing..."));
  btnWord = new QToolButton(this);
  btnWord->setText(QStringLiteral("Word"));
  btnPDF = new QToolButton(this);
  btnPDF->setText(QStringLiteral("PDF"));
  btnExcel = new QToolButton(this);
  btnExcel->setText(QStringLiteral("Excel"));
  cbIncludeCharts = new QCheckBox(QStringLiteral("Include charts with cashflows"), this);
  cbIncludeCharts->setChecked(true);
  btnCustomise = new QPushButton(QStringLiteral("Customise report..."), this);
  btnCustomise->setToolTip(QStringLiteral("Change which information is displayed"));
  btnCustomise->setEnabled(false);
  btnFonts = new QToolButton(this);
  btnFonts->setText(QStringLiteral("Fonts..."));
  lblCashflowFormat = new QLabel(QStringLiteral("Cashflow format:"), this);
  cbCashflowFormat = new QComboBox(this);
  for (const auto& [caption, period] : kCashflowFormats)
    cbCashflowFormat->addItem(QString::fromUtf8(caption));
  cbCashflowFormat->setCurrentIndex(3);
  auto* toolbar = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnPrinting, btnWord, btnPDF, btnExcel, cbIncludeCharts, btnCustomise,
                                       btnFonts, lblCashflowFormat, cbCashflowFormat})
    toolbar->addWidget(w);
  toolbar->addStretch();

  // the tree
  auto* left = new QWidget(this);
  ctReportSelector = new QTreeWidget(left);
  ctReportSelector->setHeaderHidden(true);
  ctReportSelector->setRootIsDecorated(false);
  ctReportSelector->setStyleSheet(QStringLiteral("QTreeWidget { background: #FFFBF0; }"));
  ctReportSelector->setFont(QFont(QStringLiteral("Tahoma"), 8));
  // With this policy the actions added to the tree itself become its context menu, in the order in
  // which BuildMenus adds them. The viewer below works the same way.
  ctReportSelector->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Long names scroll sideways rather than lose their ends.
  ctReportSelector->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // A stretched last section would be held to the width of the view, and this tree has only one
  // column, so no sideways scrolling could arise.
  ctReportSelector->header()->setStretchLastSection(false);
  lblProgress = new QLabel(left);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(ctReportSelector);
  leftLayout->addWidget(lblProgress);

  // the viewer
  pcReports = new QTabWidget(this);
  HTMLReporter = new QTextBrowser(pcReports);
  // A click on a link must not make the browser load another document in place of the report.
  HTMLReporter->setOpenLinks(false);
  HTMLReporter->setWordWrapMode(QTextOption::WordWrap);  // a narrow table scrolls rather than split words
  HTMLReporter->setContextMenuPolicy(Qt::ActionsContextMenu);
  pcReports->addTab(HTMLReporter, QStringLiteral("Reports"));

  // the title-page details
  pnlDetails = new QWidget(this);
  memDetails = new QPlainTextEdit(pnlDetails);
  memDetails->setPlainText(kDefaultDetails.join(QLatin1Char('\n')));
  btnSelectLogo = new QPushButton(QStringLiteral("Select logo for title page..."), pnlDetails);
  memDisclaimer = new QPlainTextEdit(pnlDetails);
  memDisclaimer->setPlainText(QString::fromUtf8(kDefaultDisclaimer));
  cbTrackDPI = new QCheckBox(QStringLiteral("Track DPI"), pnlDetails);
  cbTrackDPI->setChecked(true);
  lblDPI = new QLabel(pnlDetails);
  auto* details = new QVBoxLayout(pnlDetails);
  details->addWidget(new QLabel(QStringLiteral("Your details for title page"), pnlDetails));
  details->addWidget(memDetails);
  details->addWidget(btnSelectLogo);
  details->addWidget(new QLabel(QStringLiteral("Disclaimer for title page"), pnlDetails));
  details->addWidget(memDisclaimer);
  details->addWidget(cbTrackDPI);
  details->addWidget(lblDPI);

  fSplitter = new QSplitter(this);
  fSplitter->addWidget(left);
  fSplitter->addWidget(pcReports);
  fSplitter->addWidget(pnlDetails);
  fSplitter->setSizes({206, 550, 228});
  // Index 1 is the viewer: it takes the extra width when the window grows, while the tree and the
  // details panel, with a factor of 0, keep theirs.
  fSplitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(toolbar);
  layout->addWidget(fSplitter, 1);

  BuildMenus();
  // These three start hidden; ShowSelectedReport shows the format choice for cashflow codes and
  // the details panel for the title page.
  lblCashflowFormat->setVisible(false);
  cbCashflowFormat->setVisible(false);
  pnlDetails->setVisible(false);
  fHTMLReportManager->IncludeChartsWithCashflows = cbIncludeCharts->isChecked();
  // Must agree with the combo box index set above, since the signal that copies the choice to the
  // report manager is not connected yet.
  fHTMLReportManager->CashflowBasis = vpTWELVEMONTHLY;
  // Has to run before the memos' textChanged signals are connected. Otherwise loading the details
  // would call SaveMemos, which writes both files, and the default disclaimer would overwrite
  // Disclaimer.txt before it was read.
  LoadSettingsFiles();
  lblDPI->setText(QStringLiteral("Screen Size DPI: %1").arg(ScreenDPI()));

  connect(ctReportSelector, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedReport(); });
  connect(cbIncludeCharts, &QCheckBox::toggled, this, [this](bool on) {
    fHTMLReportManager->IncludeChartsWithCashflows = on;
    RefreshCurrentReport();
  });
  connect(cbCashflowFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the combo box has no current entry; cast to size_t it would reach far
    // outside the list.
    if (index < 0) return;
    fHTMLReportManager->CashflowBasis = kCashflowFormats[static_cast<size_t>(index)].second;
    RefreshCurrentReport();
  });
  connect(btnCustomise, &QPushButton::clicked, this, &THTMLReportManagerFrame::CustomiseClick);
  connect(btnSelectLogo, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // Cancelling the file dialog gives an empty name, and the logo in use is then kept.
    if (!file.isEmpty()) ReportEnvironment::SetLogoForReport(file.toStdString());
    RefreshCurrentReport();
  });
  // An edit in either memo writes both files at once, so there is no separate save step and
  // nothing to store when the window closes.
  connect(memDetails, &QPlainTextEdit::textChanged, this, [this] { SaveMemos(); });
  connect(memDisclaimer, &QPlainTextEdit::textChanged, this, [this] { SaveMemos(); });
}

// Defined here, where THTMLReportManagerDM is a complete type, because the unique_ptr that holds
// it needs that to delete it.
THTMLReportManagerFrame::~THTMLReportManagerFrame() = default;

int THTMLReportManagerFrame::ScreenDPI() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Falls back to 96 when there is no primary screen. Fractions are cut off, so 100.8 becomes 100,
  // which the exports still treat as the lower setting.
  return screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
}

void THTMLReportManagerFrame::LoadSettingsFiles() {
  std::error_code ec;
  const std::string favourites = SettingsFile("FavouriteReports.txt");
  if (std::filesystem::exists(favourites, ec)) {
    std::ifstream in(favourites);
    for (std::string line; std::getline(in, line);) {
      int code = 0;
      // Trim removes the CR that getline may leave from the CR LF line ends. Lines that are not a
      // whole number are skipped, so a damaged line costs only its own entry.
      if (TryStrToInt(Trim(line), code)) fFavouriteReports.push_back(code);
    }
  }
  if (!LoadMemo(memDetails, SettingsFile("ReportText.txt")))
    memDetails->setPlainText(
        QString::fromStdString(ReportEnvironment::UserName() + "\n" + ReportEnvironment::UserEmail()));
  LoadMemo(memDisclaimer, SettingsFile("Disclaimer.txt"));
}

void THTMLReportManagerFrame::SaveMemos() const {
  WriteTextFile(SettingsFile("ReportText.txt"), MemoText(memDetails));
  WriteTextFile(SettingsFile("Disclaimer.txt"), MemoText(memDisclaimer));
}

// Creates the toolbar menus and the context menus of the tree and the viewer. It also sets the
// action pointers that ShowSelectedReport enables and disables, so it must run before any report
// is shown.
void THTMLReportManagerFrame::BuildMenus() {
  auto* printMenu = new QMenu(this);
  QAction* printAll = printMenu->addAction(QStringLiteral("Print All Selected Reports..."));
  printAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  QAction* printCurrent = printMenu->addAction(QStringLiteral("Print Currently Displayed Report..."));
  printMenu->addSeparator();
  QAction* printerSetup = printMenu->addAction(QStringLiteral("Printer Setup..."));
  btnPrinting->setMenu(printMenu);
  btnPrinting->setPopupMode(QToolButton::InstantPopup);
  connect(printAll, &QAction::triggered, this, [this] {
    RunCommand([this] { BuildAllSelectedReports(); });
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    PaintReportPages(fAllPagesHTML, AllPages().Footer, printer);
  });
  connect(printCurrent, &QAction::triggered, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PaintReportPages(fLastHTML, FooterText(), printer);
  });
  connect(printerSetup, &QAction::triggered, this, [this] {
    QPrinter printer;
    QPageSetupDialog(&printer, this).exec();
  });

  // Builds the "all" and "current" pair for one export button. AExport is a pointer to a member
  // function taking the all-selected flag; it is captured by value because the connected lambdas
  // outlive this call. The returned file name is dropped here.
  auto addExportMenu = [this](QToolButton* AButton, const char* AAllCaption, auto AExport) {
    auto* menu = new QMenu(this);
    QAction* all = menu->addAction(QString::fromUtf8(AAllCaption));
    QAction* current = menu->addAction(QStringLiteral("Export current report only..."));
    connect(all, &QAction::triggered, this, [this, AExport] { RunCommand([&] { (this->*AExport)(true); }); });
    connect(current, &QAction::triggered, this,
            [this, AExport] { RunCommand([&] { (this->*AExport)(false); }); });
    AButton->setMenu(menu);
    AButton->setPopupMode(QToolButton::InstantPopup);
    return menu;
  };
  addExportMenu(btnWord, "Export all selected reports to Word...", &THTMLReportManagerFrame::ExportWord);
  addExportMenu(btnPDF, "Export all selected reports to PDF...", &THTMLReportManagerFrame::ExportPDF);
  QMenu* excelMenu = addExportMenu(btnExcel, "Export all selected reports to Excel...",
                                   &THTMLReportManagerFrame::ExportExcel);
  // Hides the two general entries just made by addExportMenu. The loop has to stand before the
  // next actions are added, or it would hide those as well.
  for (QAction* action : excelMenu->actions()) action->setVisible(false);
  excelMenu->addSeparator()->setVisible(false);
  actExportCurrentPageOnly = excelMenu->addAction(QStringLiteral("Export current page only"));
  actExportCurrentPageOnly->setEnabled(false);
  connect(actExportCurrentPageOnly, &QAction::triggered, this,
          [this] { RunCommand([this] { ExportCurrentPageOnly(); }); });
  actFullReport = excelMenu->addAction(QStringLiteral("Full Report"));
  connect(actFullReport, &QAction::triggered, this, [this] { RunCommand([this] { ExportFullReport(); }); });
  excelMenu->addSeparator();
  actExportAllSchedules = excelMenu->addAction(QStringLiteral("Export all tenancy schedules..."));
  connect(actExportAllSchedules, &QAction::triggered, this,
          [this] { RunCommand([this] { ExportAllTenancySchedules(); }); });
  excelMenu->addSeparator();
  actTemplateManager = excelMenu->addAction(QStringLiteral("Manage and Design Excel Reports..."));
  connect(actTemplateManager, &QAction::triggered, this, [] { TExcelTemplatesForm::ShowTemplateManager(); });

  auto* fontsMenu = new QMenu(this);
  QAction* mainFont = fontsMenu->addAction(QStringLiteral("Main font for reports..."));
  QAction* headerFont = fontsMenu->addAction(QStringLiteral("Header font for reports..."));
  btnFonts->setMenu(fontsMenu);
  btnFonts->setPopupMode(QToolButton::InstantPopup);
  // Serves both font commands: AHeader picks which name and size seed the dialog and which setter
  // gets the result. It captures only this, so the copies held by the two connections stay valid
  // after BuildMenus returns.
  auto chooseFont = [this](bool AHeader) {
    THTMLReportManagerDM& m = *fHTMLReportManager;
    bool ok = false;
    const QFont initial(QString::fromStdString(AHeader ? m.HeaderFontName() : m.FontName()),
                        AHeader ? m.FontSizeHeader() : m.FontSizeBody());
    const QFont font = QFontDialog::getFont(&ok, initial, this);
    // On cancel the returned font is only the initial one, so nothing is stored and the report is
    // not rebuilt.
    if (!ok) return;
    if (AHeader)
      m.SetHeaderFont(font.family().toStdString(), font.pointSize());
    else
      m.SetBodyFont(font.family().toStdString(), font.pointSize());
    RefreshCurrentReport();
  };
  connect(mainFont, &QAction::triggered, this, [chooseFont] { chooseFont(false); });
  connect(headerFont, &QAction::triggered, this, [chooseFont] { chooseFont(true); });

  auto treeAction = [this](const char* ACaption, auto AHandler) {
    auto* action = new QAction(QString::fromUtf8(ACaption), ctReportSelector);
    connect(action, &QAction::triggered, this, AHandler);
    ctReportSelector->addAction(action);
  };
  auto separator = [this] {
    auto* action = new QAction(ctReportSelector);
    action->setSeparator(true);
    ctReportSelector->addAction(action);
  };
  treeAction("Tick all", [this] { TickAll(true); });
  treeAction("Untick all", [this] { TickAll(false); });
  separator();
  treeAction("Just summaries - no unit breakdowns", [this] { JustSummaries(); });
  treeAction("Just Tenancy Schedules", [this] { JustCode(ReportCode::TenancySchedule); });
  treeAction("Just Area Schedules", [this] { JustCode(ReportCode::AreasSchedule); });
  separator();
  treeAction("Make Current Selection My Default Selection", [this] { MakeCurrentSelectionDefault(); });
  separator();
  treeAction("Full Expand", [this] { ctReportSelector->expandAll(); });
  treeAction("Full Collapse", [this] { ctReportSelector->collapseAll(); });
  treeAction("Show Top Level Only", [this] {
    // Collapsing first closes branches at every depth; expanding alone would leave deeper ones as
    // the user had them.
    ctReportSelector->collapseAll();
    ctReportSelector->expandToDepth(0);
  });
  treeAction("Show Properties Only", [this] {
    ctReportSelector->collapseAll();
    if (QTreeWidgetItem* root = ctReportSelector->topLevelItem(0)) root->setExpanded(true);
  });

  auto* saveHTML = new QAction(QStringLiteral("Save HTML to file..."), HTMLReporter);
  auto* viewerSeparator = new QAction(HTMLReporter);
  viewerSeparator->setSeparator(true);
  auto* copy = new QAction(QStringLiteral("Copy to Clipboard"), HTMLReporter);
  HTMLReporter->addActions({saveHTML, viewerSeparator, copy});
  connect(saveHTML, &QAction::triggered, this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Enter a file name"), QString(),
                                                      QStringLiteral("HTML (*.html)"));
    if (file.isEmpty()) return;
    // Saves the HTML as the report code produced it, not the form that ShowHTML converts for the
    // viewer.
    WriteTextFile(file.toStdString(), fLastHTML.toStdString(), TTextEncoding::Utf8);
    UserInteraction().FlashMessage("Saved OK", 1);
  });
  connect(copy, &QAction::triggered, this, [this] {
    // Copies the whole page, so a selection the user made in the viewer is replaced.
    HTMLReporter->selectAll();
    HTMLReporter->copy();
    UserInteraction().FlashMessage("Copied to clipboard", 1);
  });
}

int THTMLReportManagerFrame::CodeOf(const QTreeWidgetItem* AItem) {
  return AItem ? AItem->data(0, kCodeRole).toInt() : ReportCode::Folder;
}

TORUSaveableObject* THTMLReportManagerFrame::DataOf(const QTreeWidgetItem* AItem) {
  // The pointer was stored as void* from a TORUSaveableObject*, so it has to come back as exactly
  // that type. Callers then use dynamic_cast to reach the estate, portfolio or record they need.
  return AItem ? static_cast<TORUSaveableObject*>(AItem->data(0, kDataRole).value<void*>()) : nullptr;
}

// Takes a snapshot in display order, each parent before its children. That order is also the page
// order of the joined reports. Working from a copy lets callers change ticks and the current row
// while they loop.
std::vector<QTreeWidgetItem*> THTMLReportManagerFrame::AllNodes() const {
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(ctReportSelector); *it; ++it) nodes.push_back(*it);
  return nodes;
}

void THTMLReportManagerFrame::SetChecked(QTreeWidgetItem* AItem, bool AChecked) {
  AItem->setCheckState(0, AChecked ? Qt::Checked : Qt::Unchecked);
}

bool THTMLReportManagerFrame::IsChecked(const QTreeWidgetItem* AItem) const {
  // A row whose check box was taken away by JustSummaries has no check state and counts as not
  // ticked.
  return AItem->data(0, Qt::CheckStateRole).isValid() && AItem->checkState(0) == Qt::Checked;
}

// Adds one unticked row; a null AParent makes it a top-level row. AData may be null, as for
// folders, and the row then shows no report and adds no page to an export. The tree stores the
// bare pointer and does not own the object.
QTreeWidgetItem* THTMLReportManagerFrame::AddNode(QTreeWidgetItem* AParent, const QString& ACaption,
                                                  int ACode, TORUSaveableObject* AData) {
  auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(ctReportSelector);
  item->setText(0, ACaption);
  item->setData(0, kCodeRole, ACode);
  item->setData(0, kDataRole, QVariant::fromValue(static_cast<void*>(AData)));
  item->setCheckState(0, Qt::Unchecked);
  return item;
}

// Gives the frame its model and rebuilds everything that depends on it. Rows keep bare pointers
// into that model, so the tree has to be rebuilt before those objects are destroyed. A null Value
// is accepted and leaves a tree with just the title page.
void THTMLReportManagerFrame::SetPortfolioManager(TORUPortfolioManager* Value) {
  fPortfolioManager = Value;
  for (QWidget* w : std::initializer_list<QWidget*>{btnPrinting, btnWord, btnPDF, btnExcel, btnFonts})
    w->setEnabled(true);
  BuildTree();
}

void THTMLReportManagerFrame::BuildTree() {
  // Without the blocker, clearing the tree and moving the current row would run ShowSelectedReport
  // on a half-built tree. This is why it is called directly near the end.
  const QSignalBlocker block(ctReportSelector);
  ctReportSelector->clear();
  fTopLevelScenario = nullptr;
  // The object valued last decides the whole tree: its valuation type picks the scenario, and
  // whether it is an estate or a portfolio picks the branches. With none, the scenario stays null
  // and HasReports refuses the exports.
  TORUCashFlowObject* last = fPortfolioManager ? fPortfolioManager->GetLastValuedObject() : nullptr;
  if (last) {
    switch (last->ValuationType()) {
      case vtDCF:
        fTopLevelScenario = last->LastDCFScenario();
        break;
      case vtIRR:
        fTopLevelScenario = last->LastIRRScenario();
        break;
      case vtTrad:
        fTopLevelScenario = last->LastTradScenario();
        break;
    }
  }
  fHTMLReportManager->MainScenario = fTopLevelScenario;
  QTreeWidgetItem* root = AddNode(nullptr, QStringLiteral("Reports"), ReportCode::Folder, nullptr);
  TORUCFDataRecord* mainRecord = fTopLevelScenario ? fTopLevelScenario->MainCFDataRecord() : nullptr;
  AddNode(root, QStringLiteral("Title Page"), ReportCode::TitlePage, mainRecord);

  if (auto* estate = dynamic_cast<TORUEstate*>(last)) {
    // The scenario is passed only when the estate was valued by itself. Estates inside a portfolio
    // get null further down, so an IRR portfolio has no "Valuation Summary Layout 1" under each
    // estate.
    AddEstateBranch(root, estate, mainRecord, fTopLevelScenario);
  } else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(last)) {
    auto* record = dynamic_cast<TORUHoldingObjectCFDataRecord*>(mainRecord);
    const TValType type = portfolio->ValuationType();
    if (type == vtIRR)
      AddNode(root, QStringLiteral("IRR Summary"), ReportCode::IRRSummary, fTopLevelScenario);
    if (type != vtIRR)
      AddNode(root, QStringLiteral("Portfolio Valuation Summary"),
              type == vtDCF ? ReportCode::PortfolioSummaryDCF : ReportCode::PortfolioSummaryTrad, record);
    if (type != vtTrad) {
      AddNode(root, QStringLiteral("Portfolio Cashflow"), type == vtDCF ? 82 : 85, record);
      AddNode(root, QStringLiteral("Detailed Cashflow"), type == vtDCF ? 88 : 89, record);
    }
    // 120, 121 and 122 stand for the Trad, DCF and IRR forms of this report, here and in
    // AddEstateBranch. ShowSelectedReport and ExportCurrentPageOnly test for the same range.
    AddNode(root, QStringLiteral("Running Yield - Summary"),
            type == vtTrad ? 120 : (type == vtDCF ? 121 : 122), portfolio);
    AddNode(root, QStringLiteral("Running Yield - By Date"), ReportCode::RunningYieldByDate, portfolio);
    if (type == vtIRR && portfolio->GetNumberOfLoans() > 0)
      AddNode(root, QStringLiteral("Loans Schedule"), ReportCode::Loans, portfolio);
    if (record)
      for (int i = 0; i < record->NumberOfEstates(); ++i) {
        TORUEstateCFDataRecord* estateRecord = record->Estate(i);
        // A record whose object is not an estate is passed over and adds no branch.
        if (auto* estate = dynamic_cast<TORUEstate*>(estateRecord->ORUObject()))
          AddEstateBranch(root, estate, estateRecord, nullptr);
      }
  }
  ctReportSelector->expandAll();
  // Stored choices win over the built-in one. An empty list means that nothing was stored, so a
  // saved selection with no ticks also leads to JustSummaries.
  if (fFavouriteReports.empty())
    JustSummaries();
  else
    ApplyFavourites();
  QTreeWidgetItem* select = root->child(0);
  // For a single estate the second child is the estate's heading, which is selected instead of the
  // title page. In the other cases the title page, always the first child, is selected.
  if (dynamic_cast<TORUEstate*>(last) && root->childCount() > 1) select = root->child(1);
  ctReportSelector->setCurrentItem(select);
  ShowSelectedReport();
  // A new tree may hold longer names, so the width is worked out again. If the window is still
  // hidden, FitTreePane returns early and showEvent calls it later.
  fTreePaneFitted = false;
  FitTreePane();
}

// Widens the tree pane once per build so that the longest name fits, up to half the splitter. It
// never narrows the pane, and once it has run it leaves any width the user drags alone.
void THTMLReportManagerFrame::FitTreePane() {
  const int room = fSplitter->width() / 2;
  if (fTreePaneFitted || room <= 0 || !isVisible()) return;
  // Every row, collapsed branches too: a name shown later fits as well.
  const QAbstractItemModel& model = *ctReportSelector->model();
  QStyleOptionViewItem option;
  option.initFrom(ctReportSelector);
  int widest = 0;
  // Walks the model with its own stack. The invisible root is invalid and starts at depth -1, so
  // top-level rows get depth 0 and no indentation. With an indentation of 20, a row at depth 2
  // needs 40 pixels plus the width its delegate asks for.
  std::vector<std::pair<QModelIndex, int>> todo{{QModelIndex(), -1}};
  while (!todo.empty()) {
    const auto [at, depth] = todo.back();
    todo.pop_back();
    if (at.isValid())
      widest = std::max(widest, depth * ctReportSelector->indentation() +
                                    ctReportSelector->itemDelegateForIndex(at)->sizeHint(option, at).width());
    for (int row = 0; row < model.rowCount(at); ++row) todo.emplace_back(model.index(row, 0, at), depth + 1);
  }
  // Adds the frame on both sides and room for a vertical scroll bar, which would otherwise cover
  // the end of the longest name.
  const int need =
      widest + 2 * ctReportSelector->frameWidth() +
      ctReportSelector->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ctReportSelector);
  QList<int> sizes = fSplitter->sizes();
  const int tree = std::min(need, room);
  if (tree > sizes[0]) {
    // The viewer gives up what the tree gains. With panes of 206 and 550, a need of 300 and room
    // for 492, the tree becomes 300 and the viewer 550 - 94 = 456. The details panel keeps its
    // size.
    sizes[1] = std::max(0, sizes[1] - (tree - sizes[0]));
    sizes[0] = tree;
    fSplitter->setSizes(sizes);
  }
  fTreePaneFitted = true;
}

void THTMLReportManagerFrame::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  FitTreePane();
}

// Adds a bold heading for one estate and hangs its reports below it. Two types steer the choice:
// that of ARecord for the valuation summary and the cashflows, and the estate's own for analysis,
// settings, running yield and loans. In a portfolio the two are read from different objects, so
// they must not be swapped.
void THTMLReportManagerFrame::AddEstateBranch(QTreeWidgetItem* AParent, TORUEstate* AEstate,
                                              TORUCFDataRecord* ARecord, TORUScenario* AScenario) {
  QTreeWidgetItem* heading = AddNode(AParent, QString::fromStdString(AnsiUpperCase(AEstate->DisplayName())),
                                     ReportCode::EstateHeading, AEstate);
  QFont bold = heading->font(0);
  bold.setBold(true);
  heading->setFont(0, bold);
  AParent = heading;                 // the estate's reports hang below its heading
  if (AEstate->ValuationIsZero()) {  // valued at nil
    AddNode(AParent, QStringLiteral("Tenancy Schedule"), ReportCode::TenancySchedule, AEstate);
    // An estate valued at nil gets only its heading and the tenancy schedule; none of the
    // cashflow, chart or unit rows are made.
    return;
  }
  const TValType recordType = ValTypeOf(ARecord);
  const TValType estateType = AEstate->ValuationType();
  if (recordType != vtIRR)
    AddNode(AParent, QStringLiteral("Valuation Summary"), ReportCode::ValuationSummary, ARecord);
  else if (AScenario)
    AddNode(AParent, QStringLiteral("Valuation Summary Layout 1"), ReportCode::ValuationSummaryLayout1,
            AScenario);
  if (estateType != vtIRR)
    AddNode(AParent, QStringLiteral("Valuation Analysis"),
            estateType == vtDCF ? ReportCode::ValuationAnalysisDCF : ReportCode::ValuationAnalysisTrad,
            ARecord);
  AddNode(AParent, QStringLiteral("Valuation Settings"),
          estateType == vtIRR ? ReportCode::SettingsIRR
                              : (estateType == vtDCF ? ReportCode::SettingsDCF : ReportCode::SettingsTrad),
          AEstate);
  AddNode(AParent, QStringLiteral("Tenancy Schedule"), ReportCode::TenancySchedule, AEstate);
  AddNode(AParent, QStringLiteral("Areas Schedule"), ReportCode::AreasSchedule, AEstate);
  AddNode(AParent, QStringLiteral("Income Analysis 1 (Data)"), ReportCode::IncomeAnalysis1, ARecord);
  AddNode(AParent, QStringLiteral("Income Analysis 2 (Charts)"), ReportCode::IncomeAnalysis2, ARecord);
  if (recordType != vtTrad) {
    // Even-looking codes differ by level as well as type: 80 and 83 are the estate summaries for
    // DCF and IRR, 81 and 84 the units, 82 and 85 the portfolio. Detailed cashflows use 86 and 87
    // for an estate, 88 and 89 for a portfolio.
    AddNode(AParent, QStringLiteral("Cashflow Summary"), recordType == vtIRR ? 83 : 80, ARecord);
    AddNode(AParent, QStringLiteral("Detailed Cashflow"), recordType == vtIRR ? 87 : 86, ARecord);
    AddNode(AParent, QStringLiteral("Exit Valuation"),
            recordType == vtDCF ? ReportCode::ExitValuationDCF : ReportCode::ExitValuationIRR, ARecord);
  }
  AddNode(AParent, QStringLiteral("Running Yield - Summary"),
          estateType == vtTrad ? 120 : (estateType == vtDCF ? 121 : 122), AEstate);
  AddNode(AParent, QStringLiteral("Running Yield - By Date"), ReportCode::RunningYieldByDate, AEstate);
  const auto* sets = AEstate->ValuationSettingsManager();
  // Either the settings manager or its list may be null, which counts as no adjustments. An estate
  // without costs still gets the row below when one of its tenancy settings has adjustments
  // enabled.
  const bool revenueAdjustments =
      sets && sets->TenancyValuationSettingsList() &&
      sets->TenancyValuationSettingsList()->RevenueAdjustmentsEnabledForAnyTenValSet();
  if (AEstate->GetNumberOfAllCosts() > 0 || revenueAdjustments)
    AddNode(AParent, QStringLiteral("Costs & Rev Adjustments"), ReportCode::Costs, AEstate);
  if (estateType == vtIRR && AEstate->GetNumberOfLoans() > 0)
    AddNode(AParent, QStringLiteral("Loans Schedule"), ReportCode::Loans, AEstate);
  if (recordType != vtTrad) {
    QTreeWidgetItem* folder = AddNode(AParent, QStringLiteral("Unit Cashflows"), ReportCode::Folder, nullptr);
    for (int i = 0; i < AEstate->GetNumberOfTenancies(); ++i) {
      TORUTenancy* tenancy = AEstate->GetTenancy(i);
      TORUCFDataRecord* record = ARecord ? ARecord->GetCFDataRecordForObject(tenancy) : nullptr;
      // Every tenancy must have its own cashflow record once the estate's valuation is not Trad. A
      // missing one ends the whole tree build with this exception, and so does a null ARecord if
      // the estate has tenancies.
      if (!record) throw Exception("Data is nil");
      AddNode(folder, QString::fromStdString(tenancy->DisplayName()), recordType == vtIRR ? 84 : 81, record);
    }
  }
  QTreeWidgetItem* units = AddNode(AParent, QStringLiteral("Unit Summaries"), ReportCode::Folder, nullptr);
  for (int i = 0; i < AEstate->GetNumberOfTenancies(); ++i)
    AddNode(units, QString::fromStdString(AEstate->GetTenancy(i)->DisplayName()), ReportCode::UnitSummary,
            AEstate->GetTenancy(i));
  QTreeWidgetItem* charts = AddNode(AParent, QStringLiteral("Analysis Charts"), ReportCode::Folder, nullptr);
  // Listed in the order shown to the user, which is not the order of the codes.
  const std::pair<const char*, int> chartNodes[] = {{"Tenant Rent", 140},
                                                    {"Tenant ERV", 141},
                                                    {"Tenant Area", 147},
                                                    {"Top Units by Rent psu", 148},
                                                    {"Top Units by ERV psu", 149},
                                                    {"Covenant Rent", 142},
                                                    {"Covenant ERV", 143},
                                                    {"Lease Expiries over time", 144},
                                                    {"Lease Expires as percentage", 145},
                                                    {"Lease Expiries Grouped by Years Remaining", 146}};
  for (const auto& [caption, code] : chartNodes) AddNode(charts, QString::fromUtf8(caption), code, AEstate);
}

// Builds the title page from the scenario's main record. It works without a scenario, portfolio
// manager or address: the parts that cannot be found are passed as empty strings.
QString THTMLReportManagerFrame::TitlePageHTML() const {
  TORUCFDataRecord* record = fTopLevelScenario ? fTopLevelScenario->MainCFDataRecord() : nullptr;
  TORUObject* object = record ? record->ORUObject() : nullptr;
  std::string address;
  if (auto* estate = dynamic_cast<TORUEstate*>(object);
      estate && estate->BS7666Address() && estate->BS7666Address()->IsPopulated()) {
    TStringList lines;
    estate->BS7666Address()->GetAsStrings(lines);
    // CR LF goes between lines only, so two lines "1 High Street" and "Townsville" become "1 High
    // Street\r\nTownsville" with no trailing break.
    for (int i = 0; i < lines.Count(); ++i) address += (i ? "\r\n" : "") + lines[i];
  }
  std::string surveyor;
  if (fPortfolioManager && fPortfolioManager->GetPortfolio(0))
    surveyor = fPortfolioManager->GetPortfolio(0)->SurveyorName;
  const std::string title = "<h3><u>Valuation Report</u></h3><h3>" +
                            HTMLEscape(object ? object->DisplayName() : std::string()) + "</h3>";
  return QString::fromStdString(
      fHTMLReportManager->StandardHeader() +
      TTitlePageDM::GetTitlePage(title, address, MemoText(memDetails), ReportEnvironment::LogoForReport(),
                                 fPortfolioManager ? fPortfolioManager->ClientName : std::string(),
                                 MemoText(memDisclaimer), surveyor));
}

void THTMLReportManagerFrame::ShowHTML(const QString& AHTML) {
  // Printing, saving and exporting the current report read this copy, because the viewer is given
  // a converted version.
  fLastHTML = AHTML;
  HTMLReporter->setHtml(ReportHTMLForPages(AHTML));
}

// Needed after a change of settings: the current row stays the same then, so the tree sends no
// signal that would rebuild the page.
void THTMLReportManagerFrame::RefreshCurrentReport() { ShowSelectedReport(); }

// Builds the page for the current row and brings the controls that depend on it into line. The
// title page needs no data, other reports need both a positive code and data, and anything else
// shows the "no report" text.
void THTMLReportManagerFrame::ShowSelectedReport() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    QTreeWidgetItem* item = ctReportSelector->currentItem();
    const int code = CodeOf(item);
    TORUSaveableObject* data = DataOf(item);
    const bool cashflow = code >= ReportCode::CashflowFirst && code <= ReportCode::CashflowLast;
    lblCashflowFormat->setVisible(cashflow);
    cbCashflowFormat->setVisible(cashflow);
    fTitlePageShown = code == ReportCode::TitlePage;
    pnlDetails->setVisible(fTitlePageShown);
    if (fTitlePageShown) {
      ShowHTML(TitlePageHTML());
    } else if (code > 0 && data) {
      ShowHTML(QString::fromStdString(fHTMLReportManager->GetHTMLReport(data, code, true)));
    } else {
      ShowHTML(QString::fromStdString(fHTMLReportManager->StandardHeader() + kNoReport));
    }
    // Has to cover the codes that ExportCurrentPageOnly can handle; a code accepted here but not
    // there ends in its "no Excel export" message.
    const bool pageExport =
        code == 5 || code == 10 || code == 70 || cashflow || (code >= 120 && code <= 122) || code == 125;
    actExportCurrentPageOnly->setEnabled(pageExport && data);
    TORUCashFlowObject* last = fPortfolioManager ? fPortfolioManager->GetLastValuedObject() : nullptr;
    // The full report is offered for a single estate but not when a portfolio was valued last.
    actFullReport->setEnabled(!dynamic_cast<TORUPortfolio*>(last));
    UpdateCustomiseButton(data ? code : ReportCode::Folder);
  } catch (const std::exception& e) {
    // Override cursors form a stack, so each exit must pop exactly one. It is done before
    // ShowError, so that the message does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    UserInteraction().ShowError(e.what());
    return;
  }
  QApplication::restoreOverrideCursor();
}

void THTMLReportManagerFrame::UpdateCustomiseButton(int ACode) {
  btnCustomise->setEnabled(CodeHasCustomiser(ACode));
}

void THTMLReportManagerFrame::CustomiseClick() {
  const int code = CodeOf(ctReportSelector->currentItem());
  if (code >= 90 && code <= 92) TValuationSettingsDM::DisplayCustomiser(code);
  // Redraws whatever happened in the customiser, since nothing is returned here to tell a change
  // from a cancel.
  RefreshCurrentReport();
}

QString THTMLReportManagerFrame::FooterText() const {
  // The title page carries no footer. This follows the page shown last, so the result depends on
  // the selection at the time of the call, as does the time printed in the text.
  if (fTitlePageShown) return QString();
  return QString::fromStdString("Report created by " + ReportEnvironment::UserName() + " (" +
                                ReportEnvironment::UserEmail() + ") at " +
                                FormatDateTime("hh:mm dd-mmm-yyyy", Now()));
}

THTMLViewerContent THTMLReportManagerFrame::DisplayedReport() const { return {fLastHTML, FooterText()}; }
THTMLViewerContent THTMLReportManagerFrame::AllPages() const { return {fAllPagesHTML, FooterText()}; }

// Joins the HTML of the ticked rows, in tree order, into fAllPagesHTML. Callers run it before
// AllPages, which only returns what the last run left there.
void THTMLReportManagerFrame::BuildAllSelectedReports() {
  UserInteraction().FlashMessage("Building Reports...please wait", 0);
  QTreeWidgetItem* root = ctReportSelector->topLevelItem(0);
  // Moves to the title page, which is always the root's first child. That sets fTitlePageShown, so
  // FooterText gives an empty footer for the joined pages.
  if (root && root->childCount() > 0) ctReportSelector->setCurrentItem(root->child(0));
  UserInteraction().ProcessMessages();
  std::vector<QTreeWidgetItem*> ticked;
  // The rows are collected before any report is built. Ticked rows without data, such as folders,
  // are left out, and so is the title page when there is no main record.
  for (QTreeWidgetItem* item : AllNodes())
    if (IsChecked(item) && DataOf(item)) ticked.push_back(item);
  std::string pages;
  for (size_t i = 0; i < ticked.size(); ++i) {
    const int code = CodeOf(ticked[i]);
    if (code == ReportCode::TitlePage) {
      pages += TitlePageHTML().toStdString();
    } else {
      if (auto* object = dynamic_cast<TORUObject*>(DataOf(ticked[i])))
        lblProgress->setText(QString::fromStdString(object->DisplayName()));
      pages += fHTMLReportManager->GetHTMLReport(DataOf(ticked[i]), code, false);
    }
    if (i + 1 < ticked.size()) pages += kSeparator;
  }
  lblProgress->clear();
  std::string html = fHTMLReportManager->StandardHeader() + pages;
  const std::string doubled = std::string(kSeparator) + kSeparator;
  // A report that gives empty HTML leaves two separators side by side, which would print a blank
  // page. With pages A, empty and C the text is A, separator, separator, C, and becomes A,
  // separator, C.
  html = StringReplace(html, doubled, kSeparator, true, false);
  fAllPagesHTML = QString::fromStdString(html);
  fLastHTML = fAllPagesHTML;
}

// Proposes a file name of the form "name - report" plus extension. AReport wins when given;
// otherwise it is "Reports" for all selected or when no row is current, and the row's caption for
// a single one. Exporting the page "Areas Schedule" of "Mill House" as PDF gives "Mill House -
// Areas Schedule.pdf".
std::string THTMLReportManagerFrame::ExportName(bool AAllSelected, const std::string& AExtension,
                                                const std::string& AReport) const {
  TORUCashFlowObject* valued = fPortfolioManager ? fPortfolioManager->GetLastValuedObject() : nullptr;
  std::string name = valued ? valued->DisplayName() : std::string("ORU Kestro");
  const QTreeWidgetItem* item = ctReportSelector->currentItem();
  name += " - " + (!AReport.empty()        ? AReport
                   : AAllSelected || !item ? std::string("Reports")
                                           : item->text(0).toStdString());
  return name + AExtension;
}

std::string THTMLReportManagerFrame::ExportPDF(bool AAllSelected) {
  if (!HasReports()) return "";
  // Asked before the reports are built, so cancelling costs no waiting. It also has to precede
  // BuildAllSelectedReports because that moves the current row, from which ExportName may take the
  // caption.
  const std::string fileName =
      TReportExportForm::AskExportFileName(ExportName(AAllSelected, ".pdf"), "PDF File (*.pdf)");
  if (fileName.empty()) return "";
  const int dpi = ScreenDPI();
  // Two settings cover all screens: 96 gives dpi96 and 120 gives dpi128, with exactly 100 still in
  // the lower group. The "Track DPI" box is consulted only when all selected reports are exported.
  TDPISettingsForPDF setting = dpi > 100 ? TDPISettingsForPDF::dpi128 : TDPISettingsForPDF::dpi96;
  if (AAllSelected) {
    BuildAllSelectedReports();
    if (!cbTrackDPI->isChecked()) setting = TDPISettingsForPDF::dpiDontTrack;
  }
  return TReportExportForm::ExportHTMLViewerToPDF(AAllSelected ? AllPages() : DisplayedReport(), setting,
                                                  ReportEnvironment::UserEmail(), fileName, true, true);
}

// Follows the same steps as ExportPDF without the DPI setting; an empty result means that nothing
// was valued or the user cancelled.
std::string THTMLReportManagerFrame::ExportWord(bool AAllSelected) {
  if (!HasReports()) return "";
  const std::string fileName =
      TReportExportForm::AskExportFileName(ExportName(AAllSelected, ".rtf"), "Rich Text Format (*.rtf)");
  if (fileName.empty()) return "";
  if (AAllSelected) BuildAllSelectedReports();
  return TReportExportForm::ExportHTMLViewerToWord(AAllSelected ? AllPages() : DisplayedReport(),
                                                   ReportEnvironment::UserEmail(), fileName);
}

std::string THTMLReportManagerFrame::ExportExcel(bool AAllSelected) {
  if (!HasReports()) return "";
  const std::string fileName =
      TReportExportForm::AskExportFileName(ExportName(AAllSelected, ".xlsx"), "Excel Workbook (*.xlsx)");
  if (fileName.empty()) return "";
  if (AAllSelected) BuildAllSelectedReports();
  return TReportExportForm::ExportHTMLViewerToExcel(AAllSelected ? AllPages() : DisplayedReport(),
                                                    ReportEnvironment::UserEmail(), fileName);
}

std::string THTMLReportManagerFrame::ExportFullReport() {
  if (!HasReports()) return "";
  const std::string fileName = TReportExportForm::AskExportFileName(ExportName(false, ".xlsx", "Full Report"),
                                                                    "Excel Workbook (*.xlsx)");
  if (fileName.empty()) return "";
  // Works from the scenario and an Excel template, not from the HTML in the viewer, so ticks and
  // the current row play no part. HasReports has already ensured that the scenario is not null.
  const std::string written = TExcelExportDM::ExportToSpecifiedTemplateAndPath(
      *fTopLevelScenario, TExcelExportDM::TemplatePathFor(*fTopLevelScenario), fileName, false);
  if (!written.empty()) TReportExportForm::ShowExported(written);
  return written;
}

void THTMLReportManagerFrame::ExportCurrentPageOnly() {
  const QTreeWidgetItem* item = ctReportSelector->currentItem();
  const int code = CodeOf(item);
  TORUSaveableObject* data = DataOf(item);
  if (!data) return;
  auto* record = dynamic_cast<TORUCFDataRecord*>(data);
  TORUCFDataRecord* reported =
      record ? record->GetCFDataRecordForReport(fHTMLReportManager->CashflowBasis) : nullptr;
  // Uses the record for the chosen cashflow basis when there is one and otherwise falls back to
  // the row's own record, so reported is null only for rows that hold no cashflow record.
  if (record && !reported) reported = record;
  auto* holding = dynamic_cast<TORUHoldingObject*>(data);
  // The type is tested along with the code because each exporter takes a reference; a row with the
  // right code but another kind of data falls through to the message at the end.
  if ((code == 5 || code == 10) && dynamic_cast<TORUPortfolioCFDataRecord*>(data)) {
    TValuationSummaryReportDM::ExportPortfolioValuationSummaryToExcel(
        *dynamic_cast<TORUPortfolioCFDataRecord*>(data));
  } else if (code >= 80 && code <= 82 && reported) {
    TCashflowReportDM::ExportDCFCashflowToExcel(*reported, clVerticalOverall);
  } else if (code >= 83 && code <= 85 && reported) {
    TCashflowReportDM::ExportIRRCashflowToExcel(*reported, clVerticalOverall);
  } else if ((code == 86 || code == 88) && reported) {
    // Detailed cashflows differ from the summaries above only in the layout: horizontal with a
    // breakdown instead of one vertical total.
    TCashflowReportDM::ExportDCFCashflowToExcel(*reported, clHorizontalWithBreakdown);
  } else if ((code == 87 || code == 89) && reported) {
    TCashflowReportDM::ExportIRRCashflowToExcel(*reported, clHorizontalWithBreakdown);
  } else if (code >= 120 && code <= 122 && holding) {
    TEventsListDM::ExportRunningYieldReportToExcel(*holding, false);
  } else if (code == 125 && holding) {
    TEventsListDM::ExportDetailedRunningYieldReportToExcel(*holding);
  } else if (code == ReportCode::TenancySchedule && dynamic_cast<TORUEstate*>(data)) {
    TScheduleReportDM::ExportScheduleToExcel(*dynamic_cast<TORUEstate*>(data), !fExportingAllSchedules);
  } else {
    UserInteraction().ShowMessage(
        "This page has no Excel export: choose a valuation summary, tenancy schedule, "
        "cash flow or running yield page.");
  }
}

void THTMLReportManagerFrame::ExportAllTenancySchedules() {
  fExportingAllSchedules = true;
  // The destructor clears the flag on every way out. If an export throws, a later export of a
  // single schedule would otherwise still be treated as part of this run.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{fExportingAllSchedules};
  for (QTreeWidgetItem* item : AllNodes()) {
    // ExportCurrentPageOnly works on the current row, so each row has to be selected before it is
    // called. Selecting also builds that row's report for the viewer, whatever its code.
    ctReportSelector->setCurrentItem(item);
    UserInteraction().ProcessMessages();
    if (CodeOf(item) == ReportCode::TenancySchedule) ExportCurrentPageOnly();
  }
}

// Guards every export and tells the user why nothing happens. It is not a silent test, so call it
// once per command.
bool THTMLReportManagerFrame::HasReports() const {
  if (fTopLevelScenario) return true;
  UserInteraction().ShowMessage(
      "There is nothing to report: this file has not been valued. Value it first, then make the reports.");
  return false;
}

// Sends the ticked reports without asking for a file name. Nothing is caught here, so an exception
// from building the reports reaches the caller.
bool THTMLReportManagerFrame::EmailAllReportsAsPDF() {
  if (!HasReports()) return false;
  BuildAllSelectedReports();
  return TReportExportForm::ExportToPDFAndEmail(
      AllPages(), ScreenDPI() > 100 ? TDPISettingsForPDF::dpi128 : TDPISettingsForPDF::dpi96, true,
      ReportEnvironment::UserEmail(), "Valuation Report", "", "");
}

void THTMLReportManagerFrame::RunThroughAllReportsForTesting() {
  for (QTreeWidgetItem* item : AllNodes()) {
    // Selecting a row is enough to build its report. ShowSelectedReport catches and shows standard
    // exceptions itself, so one failing report does not stop the run.
    ctReportSelector->setCurrentItem(item);
    UserInteraction().ProcessMessages();
  }
}

void THTMLReportManagerFrame::TickAll(bool ATick) {
  // Setting a check state also gives a check box back to rows from which JustSummaries removed it.
  for (QTreeWidgetItem* item : AllNodes()) SetChecked(item, ATick);
}

void THTMLReportManagerFrame::JustSummaries() {
  TickAll(true);
  for (QTreeWidgetItem* item : AllNodes()) {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    // The root is level 0, an estate heading 1, its reports 2, and units and charts 3. "Cashflow
    // Summary" therefore stays ticked, while "Tenant Rent" under "Analysis Charts" is cleared.
    if (level > 2 || CodeOf(item) == ReportCode::AreasSchedule) SetChecked(item, false);
    // An invalid check state removes the box altogether, so folders cannot be ticked. It must
    // follow TickAll, which would bring the box back.
    if (!DataOf(item)) item->setData(0, Qt::CheckStateRole, QVariant());
  }
  ctReportSelector->setCurrentItem(ctReportSelector->topLevelItem(0));
}

// Ticks every row with the code, so in a portfolio the schedule of each estate is chosen, not just
// that of the current one.
void THTMLReportManagerFrame::JustCode(int ACode) {
  TickAll(false);
  for (QTreeWidgetItem* item : AllNodes())
    if (CodeOf(item) == ACode) SetChecked(item, true);
  ctReportSelector->setCurrentItem(ctReportSelector->topLevelItem(0));
}

void THTMLReportManagerFrame::MakeCurrentSelectionDefault() {
  fFavouriteReports.clear();
  std::string text;
  for (QTreeWidgetItem* item : AllNodes())
    if (IsChecked(item)) {
      fFavouriteReports.push_back(CodeOf(item));
      // Stores the report code, not the row, once for each ticked row. A report ticked under one
      // estate will therefore be ticked under all estates when the list is applied, and repeated
      // codes do no harm.
      text += std::to_string(CodeOf(item)) + "\r\n";
    }
  WriteTextFile(SettingsFile("FavouriteReports.txt"), text);
  UserInteraction().FlashMessage("Saved as preference", 1);
}

// Replaces all ticks with those whose code is in the stored list. Codes that have no row in this
// tree are ignored but stay in the list for other valuations.
void THTMLReportManagerFrame::ApplyFavourites() {
  TickAll(false);
  for (QTreeWidgetItem* item : AllNodes())
    if (std::find(fFavouriteReports.begin(), fFavouriteReports.end(), CodeOf(item)) !=
        fFavouriteReports.end())
      SetChecked(item, true);
  ctReportSelector->setCurrentItem(ctReportSelector->topLevelItem(0));
}
