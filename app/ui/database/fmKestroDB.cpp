/*
 * Browses, filters, exports and maintains the stored valuations through one shared database
 * module. The constructor builds the tabs and their signals without data; Initialise then supplies
 * the module, opens its datasets and binds the grid models. Searches requery the module and finish
 * in ApplyFieldLayout, which rebuilds the group lists, hides the internal columns and refreshes
 * the grids. A grid's current row is pushed into its dataset, so notes, loading and locking all
 * work on the dataset's current record. Opening a file and finding the current one go through
 * callbacks set from outside.
 */
#include "app/ui/database/fmKestroDB.h"

#include "app/ui/analysis/frLeaseAnalysis.h"
#include "app/ui/database/frDBAnalysisPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTreeWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/ORUVisualLib.h"
#include "data/database/PasswordDigest.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/Clock.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/comparison/dmObjectCompare.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

const char* kSearchHint = "Use '%' for wildcard searches, eg. search for 201% for 2010, 2011, 2012 etc";
// Statements of "Apply Patches"; a failing one is skipped.
const char* kPatches[] = {"CREATE TABLE ValuationGroups (ValuationGroupName VARCHAR(50))",
                          "ALTER TABLE PropertyValuations ADD PreviousValuation FLOAT",
                          "ALTER TABLE PropertyValuations ADD PreviousValuationDate DATETIME"};

// The grid selects whole rows and cannot be edited, which leaves the double click free for loading
// a file.
QTableView* NewGrid(QWidget* AParent, TDataSetItemModel* AModel) {
  auto* g = new QTableView(AParent);
  g->setModel(AModel);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->setDefaultSectionSize(22);
  g->horizontalHeader()->setStretchLastSection(false);
  return g;
}

QLineEdit* LabelledEdit(QHBoxLayout* ARow, const QString& ACaption) {
  ARow->addWidget(new QLabel(ACaption));
  auto* e = new QLineEdit;
  e->setObjectName(ACaption);
  ARow->addWidget(e);
  return e;
}

// A4 landscape, the margins of the database window's printouts.
void SetUpPrinter(QPrinter& APrinter) {
  APrinter.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(14.56, 12.7, 14.56, 12.7), QPageLayout::Millimeter));
}

// The rows of a grid (or the expanded rows of a tree) as an HTML table.
QString TableHtml(const QAbstractItemModel& AModel, const QTreeWidget* ATree = nullptr) {
  QString html = "<table border=1 cellspacing=0 cellpadding=2 style='border-collapse:collapse'><tr>";
  for (int c = 0; c < AModel.columnCount(); ++c)
    html +=
        "<th bgcolor='#d8d8d8'>" + AModel.headerData(c, Qt::Horizontal).toString().toHtmlEscaped() + "</th>";
  html += "</tr>";
  // The rows are walked depth first with a stack instead of recursion; each entry holds a row and
  // its depth in the tree.
  std::vector<std::pair<QModelIndex, int>> todo;
  // Pushed last to first, because the stack hands them back in reverse and the table must read
  // from the top down.
  for (int r = AModel.rowCount() - 1; r >= 0; --r) todo.emplace_back(AModel.index(r, 0), 0);
  while (!todo.empty()) {
    auto [index, depth] = todo.back();
    todo.pop_back();
    html += "<tr>";
    for (int c = 0; c < AModel.columnCount(); ++c) {
      QString text = AModel.data(index.siblingAtColumn(c)).toString().toHtmlEscaped();
      // Each level is indented by four non-breaking spaces, so depth 2 gets eight. HTML would
      // collapse ordinary spaces.
      if (c == 0) text = QString(depth * 4, QChar(0xA0)) + text;
      html += "<td>" + text + "</td>";
    }
    html += "</tr>";
    // Without a tree every child row is printed; with one, the children of a collapsed row are
    // left out, as on the screen.
    const bool open = !ATree || ATree->isExpanded(index);
    // For A, expanded with children a1 and a2, followed by B, the stack holds B, a2, a1 once A is
    // written, which gives the order A, a1, a2, B.
    for (int r = AModel.rowCount(index) - 1; open && r >= 0; --r)
      todo.emplace_back(AModel.index(r, 0, index), depth + 1);
  }
  return html + "</table>";
}

// Either previews the table or goes straight to the print dialog, where nothing is printed unless
// it is accepted.
void PrintTable(QWidget* AParent, const QString& AHtml, bool APreview) {
  QPrinter printer;
  SetUpPrinter(printer);
  QTextDocument doc;
  doc.setHtml(AHtml);
  if (APreview) {
    QPrintPreviewDialog preview(&printer, AParent);
    // The preview can ask for painting again, for example after a change of page setup, so the
    // document is printed from the signal. It is captured by reference, which holds because exec
    // returns before doc goes out of scope.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc](QPrinter* APrinter) { doc.print(APrinter); });
    preview.exec();
  } else {
    QPrintDialog dialog(&printer, AParent);
    if (dialog.exec() == QDialog::Accepted) doc.print(&printer);
  }
}

// The selected rows of a grid, tab-separated, headings first.
void CopyRows(QTableView* AGrid) {
  const QAbstractItemModel* m = AGrid->model();
  QStringList lines;
  QStringList headings;
  for (int c = 0; c < m->columnCount(); ++c) headings << m->headerData(c, Qt::Horizontal).toString();
  lines << headings.join('\t');
  QModelIndexList rows = AGrid->selectionModel()->selectedRows();
  // The selection model does not promise rows in grid order, so they are sorted to paste in the
  // order shown.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
  for (const QModelIndex& r : rows) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->data(r.siblingAtColumn(c)).toString();
    lines << cells.join('\t');
  }
  // With no row selected the clipboard still receives the line of headings.
  QApplication::clipboard()->setText(lines.join('\n'));
}

void AddGridMenu(QTableView* AGrid, QMenu* AMenu) {
  AMenu->addAction("Copy to Clipboard", AGrid, [AGrid] { CopyRows(AGrid); });
  AMenu->addAction("Select All", AGrid, [AGrid] { AGrid->selectAll(); });
  AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
  // the grid, whose headers would shift it.
  QObject::connect(AGrid, &QWidget::customContextMenuRequested, AMenu, [AGrid, AMenu](const QPoint& APos) {
    AMenu->popup(AGrid->viewport()->mapToGlobal(APos));
  });
}

// Hidden columns of the grids.
void HideFields(TDataSet& ADataSet, std::initializer_list<const char*> ANames) {
  // A name that the dataset does not have is skipped, so one list can serve results with differing
  // fields.
  for (const char* n : ANames)
    if (TField* f = ADataSet.FindField(n)) f->SetVisible(false);
}

}  // namespace

// Builds the whole window before there is any data. FDB is set later by Initialise, so the
// handlers that need it test it first. Qt::Window keeps this a separate window even when it has a
// parent.
TKestroDBForm::TKestroDBForm(QWidget* AParent) : QWidget(AParent, Qt::Window) {
  setWindowTitle("Valuation Summaries");
  // Held as a replaceable function, so the prompt can be answered without showing a dialog.
  AskPassword = [](const std::string& APrompt) { return ToStd(AskForPassword("", ToQ(APrompt))); };
  resize(1111, 733);
  // The models are created before the grids that show them. Later changes of dataset go through
  // the model, so each grid keeps the same model throughout.
  FFilesModel = new TDataSetItemModel(this);
  FPropertiesModel = new TDataSetItemModel(this);
  FUnitsModel = new TDataSetItemModel(this);
  FCustomModel = new TDataSetItemModel(this);

  auto* main = new QVBoxLayout(this);
  auto* heading = new QLabel("Valuation Summaries");
  heading->setStyleSheet("font-size: 16pt; font-weight: bold;");
  main->addWidget(heading);

  // ---- header: the server search
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel("Valuation Group"));
  cbValuationGroup = new QComboBox;
  cbValuationGroup->setEditable(true);
  cbValuationGroup->setMinimumWidth(160);
  header->addWidget(cbValuationGroup);
  header->addWidget(new QLabel("Report Group"));
  cbReportGroup = new QComboBox;
  cbReportGroup->setEditable(true);
  cbReportGroup->setMinimumWidth(160);
  header->addWidget(cbReportGroup);
  edPropertyRef = LabelledEdit(header, "Property Ref");
  edPropertyRef->setMinimumWidth(120);
  for (QWidget* w : {static_cast<QWidget*>(cbValuationGroup), static_cast<QWidget*>(cbReportGroup),
                     static_cast<QWidget*>(edPropertyRef)})
    w->setToolTip(kSearchHint);
  btnSearch = new QPushButton("Search");
  auto* searchMenu = new QMenu(btnSearch);
  searchMenu->addAction("Get all records", this, [this] { GetAllRecords(); });
  searchMenu->addSeparator();
  searchMenu->addAction("Clear", this, [this] { ClearSearch(); });
  auto* searchDrop = new QToolButton;
  searchDrop->setMenu(searchMenu);
  searchDrop->setPopupMode(QToolButton::InstantPopup);
  header->addWidget(btnSearch);
  header->addWidget(searchDrop);
  // While this is ticked, showing the window searches for the reference of the open file; see
  // CurrentFileSearch.
  cbSearchCurrent = new QCheckBox("Always search for current file reference");
  cbSearchCurrent->setChecked(true);
  header->addWidget(cbSearchCurrent);
  header->addStretch();
  auto* btnClose = new QPushButton("Close");
  header->addWidget(btnClose);
  main->addLayout(header);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
  connect(edPropertyRef, &QLineEdit::returnPressed, this, [this] { Search(); });
  // The line edit exists only because the combo box was made editable above; otherwise this
  // pointer would be null.
  connect(cbValuationGroup->lineEdit(), &QLineEdit::returnPressed, this, [this] { Search(); });
  connect(cbReportGroup->lineEdit(), &QLineEdit::returnPressed, this, [this] { Search(); });

  pcMain = new QTabWidget;
  main->addWidget(pcMain, 1);

  // ---- "User Files"
  auto* files = new QWidget;
  auto* filesLayout = new QVBoxLayout(files);
  auto* filesBar = new QHBoxLayout;
  edFileUser = LabelledEdit(filesBar, "Show Files for User:");
  edFileRef = LabelledEdit(filesBar, "Property Ref:");
  edFileName = LabelledEdit(filesBar, "File Name");
  btnDBUtilities = new QToolButton;
  btnDBUtilities->setText("DB Utilities");
  btnDBUtilities->setPopupMode(QToolButton::InstantPopup);
  auto* utilities = new QMenu(btnDBUtilities);
  // The flag chooses what is deleted: false for the files, true for the valuations.
  utilities->addAction("Delete all Kestro Files in DB...", this, [this] { DeleteAll(false); });
  utilities->addAction("Delete all Valuations in DB...", this, [this] { DeleteAll(true); });
  btnDBUtilities->setMenu(utilities);
  filesBar->addWidget(btnDBUtilities);
  filesLayout->addLayout(filesBar);
  grFiles = NewGrid(files, FFilesModel);
  filesLayout->addWidget(grFiles);
  using TFilter = std::function<void(TdmdKestroDB&, const std::string&)>;
  // Makes Enter in one edit apply its filter. The other two edits are cleared first, so the text
  // on screen matches the one filter in force. Clearing does not send returnPressed, so it
  // triggers no further filter.
  auto fileFilter = [this](QLineEdit* AEdit, TFilter AFilter) {
    connect(AEdit, &QLineEdit::returnPressed, this, [this, AEdit, AFilter] {
      for (QLineEdit* e : {edFileUser, edFileRef, edFileName})
        if (e != AEdit) e->clear();
      if (FDB) AFilter(*FDB, ToStd(AEdit->text()));
    });
  };
  fileFilter(edFileUser, [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterOnUserName(AText); });
  fileFilter(edFileRef, [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterOnPropertyRef(AText); });
  fileFilter(edFileName, [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterOnFileName(AText); });

  // ---- "Valuation Summary Browser"
  auto* summary = new QWidget;
  auto* summaryLayout = new QVBoxLayout(summary);
  auto* bar = new QHBoxLayout;
  btnExcel = new QPushButton("Excel");
  btnPrint = new QPushButton("Print");
  btnLoad = new QPushButton("Load from database");
  btnLock = new QPushButton("Lock/Unlock record");
  cbShowAllUnits = new QCheckBox("Show All Units");
  bar->addWidget(btnExcel);
  bar->addWidget(btnPrint);
  bar->addWidget(btnLoad);
  bar->addWidget(btnLock);
  bar->addWidget(cbShowAllUnits);
  bar->addWidget(new QLabel("Filter results: "));
  edFilterName = LabelledEdit(bar, "Property Name");
  edFilterRef = LabelledEdit(bar, "Property Ref");
  edFilterGroup = LabelledEdit(bar, "Report Group");
  bar->addStretch();
  summaryLayout->addLayout(bar);
  auto* split = new QSplitter(Qt::Vertical);
  pcLevels = new QTabWidget;
  pcLevels->setTabPosition(QTabWidget::North);
  grProperties = NewGrid(pcLevels, FPropertiesModel);
  grUnits = NewGrid(pcLevels, FUnitsModel);
  grProperties->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The first list offers the fields to group by and the second the values to chart, each as a
  // caption and a field name.
  chProperties = new TDBChartPage(
      {{"Report Group", "ReportGroupID"},
       {"Analysis Group 1", "AnalysisGroup1"},
       {"Analysis Group 2", "AnalysisGroup2"},
       {"Analysis Group 3", "AnalysisGroup3"},
       {"Analysis Group 4", "AnalysisGroup4"},
       {"Property", "PropertyName"}},
      {{"Net Value", "NetValue"}, {"Gross Value", "GrossValue"}, {"Rent", "Rent"}, {"ERV", "ERV"}}, 25);
  chUnits = new TDBChartPage(
      {{"Report Group", "ReportGroupID"},
       {"Use Type", "UseType"},
       {"Property", "PropertyName"},
       {"Tenant", "TenantName"},
       {"Valuation Method", "ValuationMethod"}},
      {{"GrossValue", "GrossValue"}, {"NetValue", "NetValue"}, {"Rent", "Rent"}, {"ERV", "ERV"}}, 30);
  // The order of these tabs is fixed by use: LevelChanged and LoadCurrent test the indexes 0
  // properties, 1 units, 2 property chart and 3 unit chart.
  pcLevels->addTab(grProperties, "Property Valuations");
  pcLevels->addTab(grUnits, "Unit Valuations");
  pcLevels->addTab(chProperties, "Chart Analysis - Properties");
  pcLevels->addTab(chUnits, "Chart Analysis - Units");
  split->addWidget(pcLevels);
  mmNotes = new QPlainTextEdit;
  mmNotes->setReadOnly(true);
  split->addWidget(mmNotes);
  // Extra height is shared four to one between the grids and the notes.
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  summaryLayout->addWidget(split, 1);
  connect(btnLoad, &QPushButton::clicked, this, [this] { LoadCurrent(); });
  connect(grProperties, &QTableView::doubleClicked, this, [this] { LoadCurrent(); });
  connect(grUnits, &QTableView::doubleClicked, this, [this] { LoadCurrent(); });
  connect(btnLock, &QPushButton::clicked, this, [this] { ToggleLock(); });
  connect(btnExcel, &QPushButton::clicked, this, [this] { ExportPropertiesToExcel(); });
  // Prints the property grid whichever level is showing, and without a preview, unlike the pivot
  // and custom query printouts.
  connect(btnPrint, &QPushButton::clicked, this,
          [this] { PrintTable(this, TableHtml(*grProperties->model()), false); });
  auto* propertyMenu = new QMenu(grProperties);
  // Called first so that the copy actions stand at the top and the compare actions are appended to
  // the same menu.
  AddGridMenu(grProperties, propertyMenu);
  actCompareCurrent = propertyMenu->addAction("Compare with Current Valuation", this,
                                              [this] { CompareWithCurrentValuation(); });
  actCompareFiles = propertyMenu->addAction("Compare Files", this, [this] { CompareFiles(); });
  // Nothing is selected yet; SelectionChanged enables this once exactly two rows are.
  actCompareFiles->setEnabled(false);
  AddGridMenu(grUnits, new QMenu(grUnits));
  connect(cbShowAllUnits, &QCheckBox::toggled, this, [this] { ShowAllUnitsChanged(); });
  connect(pcLevels, &QTabWidget::currentChanged, this, [this] { LevelChanged(); });
  // Works like the filter edits of the files tab, but on the property valuations: one filter at a
  // time, applied on Enter.
  auto propFilter = [this](QLineEdit* AEdit, TFilter AFilter) {
    connect(AEdit, &QLineEdit::returnPressed, this, [this, AEdit, AFilter] {
      for (QLineEdit* e : {edFilterName, edFilterRef, edFilterGroup})
        if (e != AEdit) e->clear();
      if (FDB) AFilter(*FDB, ToStd(AEdit->text()));
    });
  };
  propFilter(edFilterName,
             [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterPropValOnPropName(AText); });
  propFilter(edFilterRef,
             [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterPropValOnPropRef(AText); });
  propFilter(edFilterGroup,
             [](TdmdKestroDB& ADB, const std::string& AText) { ADB.FilterPropValOnReportGroup(AText); });
  // The grid's current row is the dataset's current row.
  connect(grProperties->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& AIndex) {
            // Grid rows count from 0 and records from 1, so row 0 moves the dataset to record 1.
            if (FDB && AIndex.isValid() && FDB->cdPropertyValuations.Active())
              FDB->cdPropertyValuations.SetRecNo(AIndex.row() + 1);
            LevelChanged();
          });
  // These connections belong to the selection model made when the grid got its model. Giving the
  // grid another model would replace it and silently drop them.
  connect(grProperties->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });
  connect(grUnits->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& AIndex) {
            // Asked of the model each time, because the grid shows either the units of one
            // property or all units, depending on cbShowAllUnits.
            auto* ds = FUnitsModel->DataSet();
            if (ds && AIndex.isValid() && ds->Active()) ds->SetRecNo(AIndex.row() + 1);
            LevelChanged();
          });

  // ---- "Custom Queries"
  auto* custom = new QWidget;
  auto* customLayout = new QVBoxLayout(custom);
  auto* sqlRow = new QHBoxLayout;
  mmSQL = new QPlainTextEdit("/* Enter SQL Statements here */");
  sqlRow->addWidget(mmSQL, 1);
  auto* sqlSide = new QVBoxLayout;
  sqlSide->addWidget(new QLabel("Enter Password:"));
  edSQLPassword = new QLineEdit;
  edSQLPassword->setEchoMode(QLineEdit::Password);
  sqlSide->addWidget(edSQLPassword);
  btnRunSQL = new QPushButton("Run SQL and return data");
  btnExecSQL = new QPushButton("Execute SQL Only");
  btnPatches = new QPushButton("Apply Patches");
  // Disabled until PasswordChanged accepts the typed password. RunSQL and ApplyPatches test this
  // state again, so it acts as the permission itself.
  for (QPushButton* b : {btnRunSQL, btnExecSQL, btnPatches}) {
    b->setEnabled(false);
    sqlSide->addWidget(b);
  }
  sqlSide->addStretch();
  sqlRow->addLayout(sqlSide);
  customLayout->addLayout(sqlRow);
  auto* customBar = new QHBoxLayout;
  btnCustomExcel = new QPushButton("Excel");
  btnCustomPrint = new QPushButton("Print");
  customBar->addWidget(btnCustomExcel);
  customBar->addWidget(btnCustomPrint);
  customBar->addStretch();
  customLayout->addLayout(customBar);
  grCustom = NewGrid(custom, FCustomModel);
  customLayout->addWidget(grCustom, 1);
  connect(btnCustomExcel, &QPushButton::clicked, this, [this] { ExportCustomToExcel(); });
  connect(btnCustomPrint, &QPushButton::clicked, this,
          [this] { PrintTable(this, TableHtml(*grCustom->model()), true); });
  connect(edSQLPassword, &QLineEdit::textChanged, this, [this] { PasswordChanged(); });
  connect(btnRunSQL, &QPushButton::clicked, this, [this] { RunSQL(true); });
  connect(btnExecSQL, &QPushButton::clicked, this, [this] { RunSQL(false); });
  connect(btnPatches, &QPushButton::clicked, this, [this] { ApplyPatches(); });

  pvProperties = new TDBPivotPage;
  connect(pvProperties->btnExcel, &QPushButton::clicked, this, [this] { ExportPivotToExcel(); });
  // The tree is passed along with its model so that collapsed branches are left out of the
  // printout.
  connect(pvProperties->btnPrint, &QPushButton::clicked, this, [this] {
    PrintTable(this, TableHtml(*pvProperties->tvPivot->model(), pvProperties->tvPivot), true);
  });
  frDashboard = new TLeaseAnalysisFrame;

  pcMain->addTab(files, "User Files");
  pcMain->addTab(summary, "Valuation Summary Browser");
  pcMain->addTab(pvProperties, "Pivot Analysis");
  pcMain->addTab(frDashboard, "Dashboard");
  pcMain->addTab(custom, "Custom Queries");
  // The dashboard gets its data only when all units are shown, so its tab stays hidden until
  // ShowAllUnitsChanged reveals it.
  pcMain->setTabVisible(pcMain->indexOf(frDashboard), false);
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int AIndex) {
    // Bound on each visit to the tab, not at start-up, so the pivot is given the dataset as it
    // stands at that moment.
    if (FDB && pcMain->widget(AIndex) == pvProperties) pvProperties->SetDataSet(&FDB->cdPropertyValuations);
  });
  // The files tab is addressed by index 0 here and in the menu below, so it must remain the first
  // tab added.
  pcMain->setTabVisible(0, false);
  pcMain->setCurrentIndex(1);
  pcMain->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pcMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    QMenu menu;
    QAction* a = menu.addAction("Show Kestro Files Tab");
    a->setCheckable(true);
    a->setChecked(pcMain->isTabVisible(0));
    // Choosing the entry has already flipped its check mark, so isChecked is the new state.
    // Dismissing the menu returns null and changes nothing.
    if (menu.exec(pcMain->mapToGlobal(APos)) == a) pcMain->setTabVisible(0, a->isChecked());
  });
}

TKestroDBForm::~TKestroDBForm() = default;

// ADBModule must not be null, and it must stay alive while the window uses it, since the pointer
// is kept. The database is prepared and its datasets opened before the models are bound; the
// layout and the first search need both.
void TKestroDBForm::Initialise(TdmdKestroDB* ADBModule) {
  FDB = ADBModule;
  FDB->PrepareDatabase();
  FDB->OpenAllDataSets();
  FFilesModel->SetDataSet(&FDB->cdKestroFiles);
  FPropertiesModel->SetDataSet(&FDB->cdPropertyValuations);
  FUnitsModel->SetDataSet(&FDB->cdUnitValuations);
  FCustomModel->SetDataSet(&FDB->cdCustom);
  ApplyFieldLayout();
  CurrentFileSearch();
}

// Brings the window back in line with the datasets, and is called after each operation here that
// changes their rows. It rebuilds the group lists, hides the internal columns, refreshes the
// models and finally updates the notes through LevelChanged.
void TKestroDBForm::ApplyFieldLayout() {
  if (!FDB) return;
  cbValuationGroup->clear();
  // The blank first entry lets a search be made without a group.
  cbValuationGroup->addItem("");
  TClientDataSet& vg = FDB->cdValuationGroups;
  if (vg.Active())
    for (vg.First(); !vg.Eof(); vg.Next())
      cbValuationGroup->addItem(ToQ(vg.FieldByName("ValuationGroupName").AsString()));
  cbReportGroup->clear();
  cbReportGroup->addItem("");
  TClientDataSet& rg = FDB->cdReportGroups;
  if (rg.Active())
    for (rg.First(); !rg.Eof(); rg.Next())
      cbReportGroup->addItem(ToQ(rg.FieldByName("GroupName").AsString()));
  // Hidden fields are still read by name: the notes appear in the pane under the grids, and
  // PropertyValuationID identifies the rows to compare, lock or load.
  HideFields(FDB->cdPropertyValuations,
             {"PropertyValuationID", "DiscountedTotalOfPropCosts", "DiscountedTotalOfUnitCosts", "Notes",
              "FileID", "SortIndex", "Tags"});
  // Both unit datasets are treated, because the units grid can switch between them.
  for (TClientDataSet* units : {&FDB->cdUnitValuations, &FDB->cdAllUnitValuations})
    HideFields(*units,
               {"UnitValuationID", "PropertyValuationID", "FileID", "IsHeadLease", "DiscountedCostValue"});
  HideFields(FDB->cdKestroFiles, {"FileID", "KestroFile"});
  // The refresh comes after the fields are hidden and before the columns are sized, so the widths
  // are fitted to the columns that remain.
  for (TDataSetItemModel* m : {FFilesModel, FPropertiesModel, FUnitsModel}) m->Refresh();
  grProperties->resizeColumnsToContents();
  grUnits->resizeColumnsToContents();
  grFiles->resizeColumnsToContents();
  LevelChanged();
}

void TKestroDBForm::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // Runs on each showing, so a window reopened after another file was loaded follows the new
  // reference. FDB is still null when the window is shown before Initialise.
  if (FDB) CurrentFileSearch();
}

// Needs FDB, which both callers make sure of. Without a tick, a callback or a reference it returns
// early and leaves the current rows as they are.
void TKestroDBForm::CurrentFileSearch() {
  if (!cbSearchCurrent->isChecked() || !CurrentFileReference) return;
  std::string ref = CurrentFileReference();
  if (ref.empty()) return;
  FDB->SearchForRecords("", "", ref);
  ApplyFieldLayout();
}

void TKestroDBForm::Search() {
  if (!FDB) return;
  // The texts are passed on before ApplyFieldLayout rebuilds the two lists, which also resets what
  // was typed in them.
  FDB->SearchForRecords(ToStd(cbValuationGroup->currentText()), ToStd(cbReportGroup->currentText()),
                        ToStd(edPropertyRef->text()));
  ApplyFieldLayout();
}

void TKestroDBForm::GetAllRecords() {
  if (!FDB) return;
  FDB->RetrieveAllRecords();
  ApplyFieldLayout();
}

// Only empties the search fields; the rows on screen stay until the next search.
void TKestroDBForm::ClearSearch() {
  cbValuationGroup->setCurrentText("");
  cbReportGroup->setCurrentText("");
  edPropertyRef->clear();
}

// Switches the units grid between the units of the current property and those of all properties,
// and shows the dashboard only in the second case.
void TKestroDBForm::ShowAllUnitsChanged() {
  if (!FDB) return;
  const bool all = cbShowAllUnits->isChecked();
  if (all) {
    // Closed and reopened so that the rows are fetched again on each switch, even if the dataset
    // was already open.
    FDB->cdAllUnitValuations.Close();
    FDB->cdAllUnitValuations.Open();
    FUnitsModel->SetDataSet(&FDB->cdAllUnitValuations);
    grProperties->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frDashboard->InitialiseWithData(FDB->cdAllUnitValuations, "Rent", "LeaseEnd", "TenantName", "UnitName",
                                    "ERV", "", "PropertyName", "UseType", "ValuationGroup", "", "",
                                    "NextReview");
  } else {
    FUnitsModel->SetDataSet(&FDB->cdUnitValuations);
    grProperties->setSelectionMode(QAbstractItemView::SingleSelection);
  }
  pcMain->setTabVisible(pcMain->indexOf(frDashboard), all);
  ApplyFieldLayout();
}

// Adapts the window to the active level tab and the current record. It runs on a change of tab, on
// a change of row in either grid and at the end of ApplyFieldLayout, so it must cope with closed
// or empty datasets.
void TKestroDBForm::LevelChanged() {
  const int level = pcLevels->currentIndex();
  const bool unitLevel = level == 1;
  // The charts have no notes of their own; for them this falls to the property dataset, and the
  // level test below keeps the pane empty.
  TDataSet* ds = unitLevel ? FUnitsModel->DataSet() : (FDB ? &FDB->cdPropertyValuations : nullptr);
  mmNotes->setVisible(level <= 1);
  // Each condition guards the read that follows: a closed or empty dataset, or one without a Notes
  // field, gives an empty pane.
  mmNotes->setPlainText(level <= 1 && ds && ds->Active() && !ds->IsEmpty() && ds->FindField("Notes")
                            ? ToQ(ds->FieldByName("Notes").AsString())
                            : QString());
  // The filters act on the property valuations, so they are off when all units are shown and
  // another level is in front. With the box ticked, level 0 keeps them on and level 1 turns them
  // off; unticked, they are on at each level.
  bool filtersOn = !(cbShowAllUnits->isChecked() && level != 0);
  for (QLineEdit* e : {edFilterName, edFilterRef, edFilterGroup}) e->setEnabled(filtersOn);
  // A chart receives its dataset only when its tab is in front, so hidden charts cost nothing
  // while rows change.
  if (FDB && level == 2) chProperties->SetDataSet(&FDB->cdPropertyValuations);
  if (FDB && level == 3)
    chUnits->SetDataSet(cbShowAllUnits->isChecked() ? &FDB->cdAllUnitValuations : &FDB->cdUnitValuations);
}

void TKestroDBForm::SelectionChanged() {
  const auto rows = grProperties->selectionModel()->selectedRows().size();
  // One row can be compared with the open file, two rows with each other; any other number
  // disables both actions.
  actCompareCurrent->setEnabled(rows == 1);
  actCompareFiles->setEnabled(rows == 2);
}

// Returns the ids of the selected rows from the top of the grid down, or an empty list when no
// dataset is open.
std::vector<std::string> TKestroDBForm::SelectedPropertyValuationIDs() const {
  std::vector<std::string> ids;
  if (!FDB || !FDB->cdPropertyValuations.Active()) return ids;
  // A cursor of its own, so the window's current row and unit detail stay.
  TClientDataSet rows;
  rows.CloneCursor(FDB->cdPropertyValuations, false, false);
  QModelIndexList selected = grProperties->selectionModel()->selectedRows();
  // Sorted by row, so the order in which the user clicked does not decide which file counts as the
  // first in a comparison.
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
  for (const QModelIndex& index : selected) {
    rows.SetRecNo(index.row() + 1);
    ids.push_back(rows.FieldByName("PropertyValuationID").AsString());
  }
  return ids;
}

void TKestroDBForm::CompareWithCurrentValuation() {
  const std::vector<std::string> ids = SelectedPropertyValuationIDs();
  TORUPortfolioManager* open = CurrentFile ? CurrentFile() : nullptr;
  // An id can only come from a module that is set, so passing this test also means that FDB is not
  // null below.
  if (ids.size() != 1 || !open || !open->GetPortfolio(0)) return;
  // The stored file is loaded into a manager of its own, which is released on return and leaves
  // the open file in place.
  std::unique_ptr<TORUPortfolioManager> stored =
      FDB->LoadOKFFileFromPropertyValuationID(ids[0], TempDirectory);
  if (stored && stored->GetPortfolio(0))
    TObjectCompareDM::DoComparisonOfPortfolios(*open->GetPortfolio(0), *stored->GetPortfolio(0), "", true);
}

void TKestroDBForm::CompareFiles() {
  const std::vector<std::string> ids = SelectedPropertyValuationIDs();
  // Repeats the rule of SelectionChanged, so a call that does not come from the menu is held to
  // two rows as well.
  if (ids.size() != 2) return;
  std::unique_ptr<TORUPortfolioManager> first =
      FDB->LoadOKFFileFromPropertyValuationID(ids[0], TempDirectory);
  std::unique_ptr<TORUPortfolioManager> second =
      FDB->LoadOKFFileFromPropertyValuationID(ids[1], TempDirectory);
  if (first && second && first->GetPortfolio(0) && second->GetPortfolio(0))
    TObjectCompareDM::DoComparisonOfPortfolios(*first->GetPortfolio(0), *second->GetPortfolio(0), "", true);
}

// Returns the name of the workbook as the exporter reports it, or an empty string when the dataset
// is closed.
std::string TKestroDBForm::ExportDataSet(TDataSet& ADataSet, const std::string& APrefix) {
  if (!ADataSet.Active()) return "";
  TORUDataSetToExcel excel;
  excel.SetDataSet(&ADataSet);
  // The time in the name keeps exports made in different seconds apart. In this format nn is
  // minutes, so 14:07:09 ends the name in 140709.
  const std::string path =
      TdmdKestroDB::ExportDirectory() + APrefix + FormatDateTime("yyyymmdd hhnnss", Now()) + ".xlsx";
  excel.ExecuteAs(path);
  return excel.LastFileName();
}

std::string TKestroDBForm::ExportPropertiesToExcel() {
  return FDB ? ExportDataSet(FDB->cdPropertyValuations, "ValuationExport_") : std::string();
}

std::string TKestroDBForm::ExportCustomToExcel() {
  return FDB ? ExportDataSet(FDB->cdCustom, "CustomExport_") : std::string();
}

std::string TKestroDBForm::ExportPivotToExcel() {
  // The pivot is not a dataset itself, so its cells are first copied into a temporary one that
  // lasts for the export only.
  TClientDataSet pivot;
  pvProperties->FillExportDataSet(pivot);
  return ExportDataSet(pivot, "PivotGridExport_");
}

// Loading works from the current property record. When all units are shown, the chosen unit may
// belong to another property, so the property dataset is first moved to the unit's own record.
void TKestroDBForm::LoadCurrent() {
  if (!FDB) return;
  if (pcLevels->currentIndex() == 1 && cbShowAllUnits->isChecked()) {
    TDataSet& units = FDB->cdAllUnitValuations;
    if (!units.Active() || units.IsEmpty()) return;
    TVariant id = units.FieldByName("PropertyValuationID").Value();
    if (!FDB->cdPropertyValuations.Locate("PropertyValuationID", id)) {
      // The property may be missing only because a filter hides it or the last search left it out,
      // so the filter is lifted and the search repeated before giving up.
      FDB->cdPropertyValuations.SetFiltered(false);
      Search();
      if (!FDB->cdPropertyValuations.Locate("PropertyValuationID", id)) {
        UserInteraction().ShowError("Could not find associated file");
        return;
      }
    }
  }
  std::unique_ptr<TORUPortfolioManager> loaded = FDB->LoadOKFFileFromCurrentPropValRecord(TempDirectory);
  // Ownership of the loaded file passes to the handler. With no handler set, the file is released
  // on return.
  if (loaded && OnLoadFile) OnLoadFile(std::move(loaded));
}

// Checks typed text against the digest stored under AKey in the Admin section of DB.ini. The file
// is read on each call, so a changed setting takes effect without a restart.
bool TKestroDBForm::CheckSetting(const char* AKey, const std::string& ATyped) const {
  if (!FDB) return false;
  TMemIniFile ini(FDB->SettingsDirectory + "DB.ini");
  return VerifyPasswordDigest(ATyped, ini.ReadString("Admin", AKey, ""));
}

void TKestroDBForm::ToggleLock() {
  if (!FDB || !FDB->cdPropertyValuations.Active() || FDB->cdPropertyValuations.IsEmpty()) return;
  std::string typed = AskPassword ? AskPassword("Password") : std::string();
  // A password that does not match ends the action without a message.
  if (!CheckSetting("AdminPassword", typed)) return;
  TDataSet& p = FDB->cdPropertyValuations;
  // The new state is the opposite of the stored one: "T" is unlocked, and any other value, an
  // empty one included, is locked.
  FDB->SetRecordLocked(p.FieldByName("PropertyValuationID").AsString(),
                       p.FieldByName("Locked").AsString() != "T");
  ApplyFieldLayout();
}

// Two steps stand before the deletion: the delete password, which is a setting separate from the
// admin one, and then a Yes to the question.
void TKestroDBForm::DeleteAll(bool AValuations) {
  if (!FDB) return;
  std::string typed = AskPassword ? AskPassword("Enter password") : std::string();
  if (!CheckSetting("DeletePassword", typed)) return;
  if (UserInteraction().MessageDlg("Are you sure?", TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
      TModalResult::mrYes)
    return;
  if (AValuations)
    FDB->DeleteAllValuationsInDB();
  else
    FDB->DeleteAllKestroFilesInDB();
  ApplyFieldLayout();
  UserInteraction().ShowMessage("Done");
}

// Runs on each change of the text, so the buttons turn on when the whole password matches and off
// again with the next keystroke.
void TKestroDBForm::PasswordChanged() {
  bool ok = CheckSetting("AdminPassword", ToStd(edSQLPassword->text()));
  for (QPushButton* b : {btnRunSQL, btnExecSQL, btnPatches}) b->setEnabled(ok);
}

// With AReturnData the statement is opened as a query and its rows fill the grid; without it the
// statement is only executed and the grid keeps its earlier rows. A failure in either case is
// shown as a message.
void TKestroDBForm::RunSQL(bool AReturnData) {
  if (!FDB || !btnRunSQL->isEnabled()) return;
  std::string sql = ToStd(mmSQL->toPlainText());
  try {
    if (AReturnData) {
      FDB->SetCustomSQL(sql);
      FDB->cdCustom.Open();
      // Follows Open, because the fields depend on the statement just run. The columns are then
      // sized after the refresh.
      for (const auto& f : FDB->cdCustom.Fields()) f->SetDisplayWidth(100);
      FCustomModel->Refresh();
      grCustom->resizeColumnsToContents();
    } else {
      FDB->ExecuteSQL(sql);
    }
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

void TKestroDBForm::ApplyPatches() {
  if (!FDB || !btnPatches->isEnabled()) return;
  // Each statement has its own try, so one failure does not stop the rest: if ValuationGroups
  // already exists, the two new columns are still attempted.
  for (const char* statement : kPatches) {
    try {
      FDB->ExecuteSQL(statement);
    } catch (const std::exception&) {
      // An applied patch fails again: skipped.
    }
  }
  UserInteraction().FlashMessage("Database Updated", 1);
}
