/*
 * Takes a named range of an Excel workbook through a stack of pages into valuation files. The
 * chosen file fills the list of ranges, the chosen range opens FRange, its column names are
 * matched in FMatches, and BuildPreview turns both into rows of FSchedule's cdTenancyData, which
 * the user can edit before Finish converts them. The two table models point at datasets they do
 * not own, so they are detached before such a dataset is closed or replaced.
 */
#include "data/ui/fmExcelImportWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <set>

#include "common/ui/ORUQtText.h"
#include "model/settings/ORUFolders.h"
#include "platform/FigureFormat.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

const char* const kFooterFormat = FigureFormat::Money;

// The user-files folder the program keeps in its settings.
std::string UserFilesFolder() {
  const std::string home = TORUFolders::HomeDirectory();
  TMemIniFile ini(home + "orukestro.ini");
  return IncludeTrailingPathDelimiter(ini.ReadString("Files", "UserFiles", home));
}

// Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives it
// on early returns and exceptions too, and copying is barred because a copy would restore a second
// time.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// The preview, with each cell that did not read as its field's kind (and is
// still empty) shown with its text on a red ground.
class TMarkedScheduleModel : public TDataSetItemModel {
 public:
  using TDataSetItemModel::TDataSetItemModel;
  // Rows in here count from 1, while model rows count from 0. The list belongs to one filling of
  // the dataset and goes stale when rows are deleted.
  std::vector<TImportProblem> Problems;

  const TImportProblem* MarkAt(const QModelIndex& AIndex) const {
    const TField* f = FieldAt(AIndex.column());
    if (!f || !DataSet() || AIndex.row() >= DataSet()->RecordCount()) return nullptr;
    // The first problem for this row and field decides, so a problem with Row 3 is met at model
    // row 2. Once the user has typed a value the cell is no longer null and the mark goes, though
    // the entry stays in the list.
    for (const TImportProblem& p : Problems)
      if (p.Row == AIndex.row() + 1 && p.Field == f->FieldName())
        return DataSet()->FieldValueAt(AIndex.row(), *f).IsNull() ? &p : nullptr;
    return nullptr;
  }

  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    // Only these roles are replaced; the others, the edit role among them, go to the base class,
    // so an editor is not handed the refused text from here.
    if (ARole == Qt::DisplayRole || ARole == Qt::BackgroundRole || ARole == Qt::ToolTipRole)
      if (const TImportProblem* p = MarkAt(AIndex)) {
        if (ARole == Qt::DisplayRole) return ToQ(p->Text);
        if (ARole == Qt::BackgroundRole) return QColor(255, 190, 190);
        return ToQ(ProblemText(*p));
      }
    return TDataSetItemModel::data(AIndex, ARole);
  }

  // Gives, for instance, row 4, Rent: "n/a" is not a number. The tooltip and the question in
  // Finish share it.
  static std::string ProblemText(const TImportProblem& AProblem) {
    return "row " + std::to_string(AProblem.Row) + ", " + AProblem.Column + ": \"" + AProblem.Text +
           "\" is not a " + (AProblem.Date ? "date" : "number");
  }
};

// The pages are added in the order of their numbers, and the GoTo methods and SelectFile switch by
// those numbers, so a page put in between would shift the later ones. Page 4 is filled but no step
// leads to it.
TExcelImportForm::TExcelImportForm(QWidget* AParent)
    : QDialog(AParent), FSchedule(std::make_unique<TCDStoObjectsDM>()) {
  setWindowTitle("Excel Import");
  setObjectName("ExcelImportForm");
  resize(887, 641);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel("Excel Import Wizard");
  header->setStyleSheet(
      "font-size: 16pt; font-weight: bold; color: white; padding: 8px;"
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3c88, stop:1 #7aa5e6);");
  layout->addWidget(header);
  FProgress = new QProgressBar;
  FProgress->setTextVisible(false);
  FProgress->setMaximumHeight(8);
  FProgress->hide();
  layout->addWidget(FProgress);
  FPages = new QStackedWidget;
  layout->addWidget(FPages, 1);

  // 0. Getting started
  QWidget* start =
      MakePage("1. Getting Started",
               "This wizard imports a tenancy schedule kept in an Excel workbook into ORU Kestro.\n\n"
               "Before you start, mark the schedule in the workbook as a named range (see the section on "
               "importing from "
               "Excel in the help file).\n\nPress Next to begin.\n\nPlease note: trailing spaces in the "
               "column headings "
               "will make the import fail.");
  auto* next0 = new QPushButton("Next");
  start->layout()->addWidget(next0);
  // QWidget::layout() gives a plain QLayout, which has no addStretch; the cast holds because
  // MakePage gives every page a QVBoxLayout.
  static_cast<QVBoxLayout*>(start->layout())->addStretch();
  connect(next0, &QPushButton::clicked, this, &TExcelImportForm::GoToFilePage);

  // 1. Select Excel file
  QWidget* file =
      MakePage("2. Select Excel File",
               "Pick the workbook from the list of files Excel opened recently, or choose it from "
               "disc with the button below.");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("File for import:"));
  FSelectedFile = new QLabel("(No file currently selected)");
  fileRow->addWidget(FSelectedFile, 1);
  static_cast<QVBoxLayout*>(file->layout())->addLayout(fileRow);
  FRecentFiles = new QListWidget;
  file->layout()->addWidget(FRecentFiles);
  auto* fromDisc = new QPushButton("Select Excel File from disc instead...");
  auto* useSelected = new QPushButton("The file I want is selected above");
  file->layout()->addWidget(fromDisc);
  file->layout()->addWidget(useSelected);
  connect(FRecentFiles, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* AItem) { FSelectedFile->setText(AItem->text()); });
  connect(FRecentFiles, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* AItem) { SelectFile(AItem->text()); });
  connect(fromDisc, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(this, "Select Excel File to be opened", QString(),
                                                        "Excel Files (*.xls *.xlsx);;All Files (*)");
    if (!chosen.isEmpty()) SelectFile(chosen);
  });
  connect(useSelected, &QPushButton::clicked, this, [this] {
    if (FRecentFiles->currentItem()) SelectFile(FRecentFiles->currentItem()->text());
  });

  // 2. Select range
  QWidget* range =
      MakePage("3. Select Range",
               "Click the range that holds the tenancy data, check its preview below and press Next.");
  FRanges = new QListWidget;
  FRanges->setMaximumHeight(140);
  range->layout()->addWidget(FRanges);
  FRangeModel = new TDataSetItemModel(this);
  FRangePreview = new QTableView;
  FRangePreview->setModel(FRangeModel);
  FRangePreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FRangePreview->hide();
  range->layout()->addWidget(FRangePreview);
  auto* next2 = new QPushButton("Next");
  range->layout()->addWidget(next2);
  connect(FRanges, &QListWidget::currentRowChanged, this, [this](int ARow) {
    // Clearing the list, as SelectFile does, can report row -1, which is no choice.
    if (ARow >= 0) ChooseRange(ARow);
  });
  connect(next2, &QPushButton::clicked, this, &TExcelImportForm::GoToMatchPage);

  // 3. Match columns
  QWidget* match =
      MakePage("4. Match Columns",
               "The program has guessed which worksheet column holds which item from the column names. "
               "Please check the matches, add any that are missing and press Next to scan the data "
               "for review.");
  FMatchGrid = new QTableWidget(0, 3);
  FMatchGrid->setHorizontalHeaderLabels({"Excel Name", "ORU Kestro Name", "Include"});
  FMatchGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  match->layout()->addWidget(FMatchGrid);
  auto* next3 = new QPushButton("Next");
  match->layout()->addWidget(next3);
  connect(next3, &QPushButton::clicked, this, &TExcelImportForm::GoToReviewPage);

  // 4. The column-matching table (never shown)
  QWidget* data = MakePage("Data (Hidden)", "");
  for (int list = 0; list < 3; ++list) {
    auto* names = new QListWidget;
    for (const TColumnMatchEntry& e : ColumnMatchTable())
      names->addItem(ToQ(list == 0 ? e.DisplayName : list == 1 ? e.FieldName : e.SearchTerm));
    data->layout()->addWidget(names);
  }

  // 5. Review
  QWidget* review =
      MakePage("5. Review data",
               "Please check the preview below, change it where needed and press Finish to create the "
               "valuation file or files.");
  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel("Import Estates into:"));
  auto* separate = new QRadioButton("Separate Portfolios");
  separate->setChecked(true);
  FOnePortfolio = new QRadioButton("One Portfolio");
  options->addWidget(separate);
  options->addWidget(FOnePortfolio);
  options->addSpacing(20);
  options->addWidget(new QLabel("Assume Vacant Leases Start After"));
  FVacantYears = new QSpinBox;
  FVacantYears->setRange(0, 99);
  FVacantYears->setValue(1);
  FVacantYears->setSuffix(" Year(s)");
  options->addWidget(FVacantYears);
  options->addStretch();
  static_cast<QVBoxLayout*>(review->layout())->addLayout(options);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("Save in Directory:"));
  FSaveFolder = new QLineEdit(ToQ(UserFilesFolder()));
  folderRow->addWidget(FSaveFolder, 1);
  auto* browse = new QPushButton("...");
  folderRow->addWidget(browse);
  auto* exportPreview = new QPushButton("Export Preview to Excel...");
  folderRow->addWidget(exportPreview);
  static_cast<QVBoxLayout*>(review->layout())->addLayout(folderRow);
  FScheduleModel = new TMarkedScheduleModel(this);
  FSchedulePreview = new QTableView;
  FSchedulePreview->setModel(FScheduleModel);
  FSchedulePreview->setItemDelegate(new TDataSetGridDelegate(FSchedulePreview));
  review->layout()->addWidget(FSchedulePreview);
  FNotes = new QLabel;
  FNotes->setWordWrap(true);
  review->layout()->addWidget(FNotes);
  FFooter = new QLabel;
  review->layout()->addWidget(FFooter);
  auto* finish = new QPushButton("Finish");
  review->layout()->addWidget(finish);
  connect(browse, &QPushButton::clicked, this, &TExcelImportForm::BrowseFolder);
  connect(exportPreview, &QPushButton::clicked, this, &TExcelImportForm::ExportPreview);
  connect(finish, &QPushButton::clicked, this, [this] {
    // Qt does not support exceptions leaving a slot, so they are shown here. Finish calls accept
    // last, so after a failure the wizard is still open.
    try {
      Finish();
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  auto* cancel = new QPushButton("Cancel");
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FPages->setCurrentIndex(0);
}

// The models are children of the dialog and are destroyed by the base class, after members such as
// FRange and FSchedule are gone. Detaching them first keeps them from reaching into a dataset that
// no longer exists.
TExcelImportForm::~TExcelImportForm() {
  FRangeModel->SetDataSet(nullptr);
  FScheduleModel->SetDataSet(nullptr);
}

// Adds the page to FPages at once, so the order of calls fixes the page numbers. The caller
// appends its own controls below the caption and instructions.
QWidget* TExcelImportForm::MakePage(const QString& ACaption, const QString& AInstructions) {
  auto* page = new QWidget;
  page->setObjectName(ACaption);
  auto* layout = new QVBoxLayout(page);
  auto* caption = new QLabel(ACaption);
  caption->setStyleSheet("font-size: 12pt; font-weight: bold;");
  layout->addWidget(caption);
  if (!AInstructions.isEmpty()) {
    auto* memo = new QPlainTextEdit(AInstructions);
    memo->setReadOnly(true);
    memo->setMaximumHeight(110);
    layout->addWidget(memo);
  }
  FPages->addWidget(page);
  return page;
}

void TExcelImportForm::GoToFilePage() {
  UserInteraction().FlashMessage("Getting list of recent files from Excel", 1);
  FRecentFiles->clear();  // no spreadsheet program to ask here: the list stays empty
  FPages->setCurrentIndex(1);
}

void TExcelImportForm::SelectFile(const QString& AFileName) {
  FFileName = AFileName;
  FSelectedFile->setText(AFileName);
  FPages->setCurrentIndex(2);
  // The preview lets go of FRange before it is closed, and both lists are emptied together because
  // a row of FRanges is used as an index into FRangeNames.
  FRangeModel->SetDataSet(nullptr);
  FRange.Close();
  FRangePreview->hide();
  FRanges->clear();
  FRangeNames.clear();
  try {
    const TExcelWorkbook workbook(ToStd(AFileName));
    for (const TExcelRangeName& range : workbook.RangeNames()) {
      // The bare name is kept beside the shown one: the list reads "2/Tenants" for sheet number 2,
      // but ChooseRange needs "Tenants".
      FRangeNames << ToQ(range.Name);
      FRanges->addItem(QString("%1/%2").arg(range.SheetNumber).arg(ToQ(range.Name)));
    }
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

bool TExcelImportForm::ChooseRange(int AIndex) {
  if (AIndex < 0 || AIndex >= FRangeNames.size()) return false;
  TWaitCursor wait;
  FRangeModel->SetDataSet(nullptr);
  FRange.Close();
  FRange.SetExcelFileName(ToStd(FFileName));
  FRange.SetExcelRangeName(ToStd(FRangeNames[AIndex]));
  try {
    FRange.Open();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(std::string("Error loading this range. The error message is ") + e.what());
    return false;
  }
  FRangeModel->SetDataSet(&FRange);
  for (int c = 0; c < FRangeModel->columnCount(); ++c) FRangePreview->setColumnWidth(c, 20 * 7);
  FRangePreview->show();
  return true;
}

void TExcelImportForm::GoToMatchPage() {
  if (!FRange.Active()) return;
  std::vector<std::string> columns;
  for (const TField* f : FRange.Fields()) columns.push_back(f->FieldName());
  MatchColumns(columns, FMatches);
  FillMatchGrid();
  FPages->setCurrentIndex(3);
}

// Builds one grid row per record of FMatches. The grid is only a view: the combo and the check box
// write each change straight back, so BuildPreview can be given FMatches without consulting the
// grid.
void TExcelImportForm::FillMatchGrid() {
  QStringList names;
  for (const std::string& name : ColumnMatchDisplayNames()) names << ToQ(name);
  names.sort();
  // The empty entry lets a column be matched to no field. It is also what a combo keeps when the
  // stored name is not among the entries.
  names.prepend(QString());
  FMatchGrid->setRowCount(0);
  int row = 0;
  for (FMatches.First(); !FMatches.Eof(); FMatches.Next(), ++row) {
    const std::string id = FMatches.FieldByName("PKField").AsString();
    FMatchGrid->insertRow(row);
    auto* excel = new QTableWidgetItem(ToQ(FMatches.FieldByName("ExcelName").AsString()));
    excel->setFlags(excel->flags() & ~Qt::ItemIsEditable);
    FMatchGrid->setItem(row, 0, excel);
    auto* combo = new QComboBox;
    combo->addItems(names);
    combo->setMaxVisibleItems(7);
    combo->setCurrentText(ToQ(FMatches.FieldByName("ORUName").AsString()));
    FMatchGrid->setCellWidget(row, 1, combo);
    auto* include = new QCheckBox;
    include->setChecked(FMatches.FieldByName("Include").AsBoolean());
    FMatchGrid->setCellWidget(row, 2, include);
    // Edits are posted at once.
    auto post = [this, id](const char* AField, const TVariant& AValue) {
      // The record is found by its key, copied into the lambda, because by the time of an edit the
      // cursor stands elsewhere.
      if (!FMatches.Locate("PKField", id)) return;
      FMatches.Edit();
      FMatches.FieldByName(AField).SetValue(AValue);
      FMatches.Post();
    };
    // Connected after the starting values are set, so filling the grid posts nothing.
    connect(combo, &QComboBox::currentTextChanged, this,
            [post](const QString& AText) { post("ORUName", ToStd(AText)); });
    connect(include, &QCheckBox::toggled, this, [post](bool AOn) { post("Include", AOn); });
  }
  FMatches.First();
}

void TExcelImportForm::GoToReviewPage() {
  TWaitCursor wait;
  // The model must let go before the next line destroys the schedule it points at.
  FScheduleModel->SetDataSet(nullptr);
  FSchedule = std::make_unique<TCDStoObjectsDM>();
  FSchedule->SetImportMode(true);
  // At least 1, because a QProgressBar with the range 0 to 0 shows a busy indicator instead of a
  // position.
  FProgress->setRange(0, std::max(1, FRange.RecordCount()));
  FProgress->setValue(0);
  FProgress->show();
  // Locked while BuildPreview works with FMatches, since an edit in the grid would move that
  // dataset's cursor.
  FMatchGrid->setEnabled(false);
  FScheduleModel->Problems.clear();
  try {
    FPreview =
        BuildPreview(FRange, FMatches, *FSchedule, [this](int ADone, int) { FProgress->setValue(ADone); });
  } catch (...) {
    // Puts the page back in working order and passes the error on; the wizard stays on the match
    // page.
    FMatchGrid->setEnabled(true);
    FProgress->hide();
    throw;
  }
  FMatchGrid->setEnabled(true);
  FProgress->hide();
  // The marks are in place before the dataset is attached, so the first painting already shows
  // them.
  FScheduleModel->Problems = FPreview.Problems;
  FScheduleModel->SetDataSet(&FSchedule->cdTenancyData);
  QStringList notes, leftOut;
  for (const std::string& column : FPreview.ColumnsLeftOut) leftOut << ToQ(column);
  if (!FPreview.Problems.empty())
    notes << QString("%1 cell(s) marked in red do not read as their field's kind and are left empty.")
                 .arg(FPreview.Problems.size());
  if (!leftOut.isEmpty())
    notes << "Columns not imported (matched to no field or not included): " + leftOut.join(", ") + ".";
  FNotes->setText(notes.join("\n"));
  FNotes->setVisible(!notes.isEmpty());
  // Edits in the preview and rows deleted by Finish update the totals through this observer. The
  // destroying event is left out because the totals would be read from a dataset on its way out.
  FSchedule->cdTenancyData.AddObserver([this](TDataSet&, TDataEvent AEvent, const TField*) {
    if (AEvent != TDataEvent::deDestroying) RefreshFooter();
  });
  RefreshFooter();
  FPages->setCurrentIndex(5);
}

// Units counts the rows with a unit name: five rows with one name empty give "Units: x 4". Rows
// are read by number, so the user's place in the preview is not moved.
void TExcelImportForm::RefreshFooter() {
  if (!FSchedule) return;
  const TDataSet& d = FSchedule->cdTenancyData;
  int units = 0;
  if (const TField* unit = d.FindField("UnitName"))
    for (int i = 0; i < d.RecordCount(); ++i)
      if (!d.FieldValueAt(i, *unit).IsNull()) ++units;
  FFooter->setText(ToQ("Rent: " + FormatFloat(kFooterFormat, FSchedule->GetTotalRent()) +
                       "    Area: " + FormatFloat(kFooterFormat, FSchedule->GetTotalArea()) +
                       "    ERV: " + FormatFloat(kFooterFormat, FSchedule->GetTotalERV()) + "    Units: x " +
                       IntToStr(units)));
}

void TExcelImportForm::ExportPreview() {
  if (!FSchedule) return;
  TORUDataSetToExcel exporter;
  exporter.SetDataSet(&FSchedule->cdTenancyData);
  const std::string file = TORUFolders::HomeDirectory() + "PreviewExport.xlsx";
  exporter.ExecuteSaveAndClose(file);
  QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(file)));
}

void TExcelImportForm::BrowseFolder() {
  // A typed folder that does not exist gives an empty start, and the dialog then opens at its own
  // default.
  const QString start = QDir(FSaveFolder->text()).exists() ? FSaveFolder->text() : QString();
  const QString chosen = QFileDialog::getExistingDirectory(this, "Save in Directory", start);
  // Qt returns the folder without a closing slash; one is added to match the form UserFilesFolder
  // gives.
  if (!chosen.isEmpty()) FSaveFolder->setText(chosen + "/");
}

// Returns copies of the problems whose cells are still empty, judged by MarkAt, so a cell the user
// has filled drops out. Being copies, they outlive the clearing of the model's list in Finish.
std::vector<TImportProblem> TExcelImportForm::OpenProblems() const {
  std::vector<TImportProblem> open;
  for (const TImportProblem& p : FScheduleModel->Problems) {
    const QModelIndex at = FScheduleModel->index(
        p.Row - 1, FScheduleModel->ColumnOf(FSchedule->cdTenancyData.FindField(p.Field)));
    if (FScheduleModel->MarkAt(at)) open.push_back(p);
  }
  return open;
}

// Settles the open problems first, then hands the settings to the schedule and runs the
// conversion. Cancelling the question leaves the dialog open with the preview as it was; only the
// last line closes it.
void TExcelImportForm::Finish() {
  if (!FSchedule) return;
  const std::vector<TImportProblem> problems = OpenProblems();
  if (!problems.empty()) {
    constexpr size_t kListed = 25;
    std::string text = "These cells do not read as their field's kind:\n";
    bool leaseStart = false;
    for (size_t i = 0; i < problems.size(); ++i) {
      if (i < kListed) text += TMarkedScheduleModel::ProblemText(problems[i]) + "\n";
      // Looks at all problems, not just the listed ones, so the note on start dates appears even
      // when such a cell is the thirtieth. With 30 problems, 25 are listed and the text says "and
      // 5 more".
      leaseStart = leaseStart || problems[i].Field == "LeaseStart";
    }
    if (problems.size() > kListed) text += "and " + std::to_string(problems.size() - kListed) + " more\n";
    text +=
        "\nYes: import these rows without those values"
        "\nNo: leave these rows out"
        "\nCancel: go back to the preview to put them right";
    if (leaseStart) text += "\n\nA lease without a start date is taken to start today, as for an empty cell.";
    const TModalResult answer = UserInteraction().MessageDlg(
        text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
        "Excel Import");
    if (answer != TModalResult::mrYes && answer != TModalResult::mrNo) return;
    if (answer == TModalResult::mrNo) {
      // A set, because a row with two bad cells must be deleted once.
      std::set<int> rows;
      for (const TImportProblem& p : problems) rows.insert(p.Row);
      TDataSet& d = FSchedule->cdTenancyData;
      // Deleted from the highest row down, since each deletion renumbers the rows below it: with
      // rows 3 and 7, removing 3 first would make the old 7 number 6.
      for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        d.SetRecNo(*r);
        d.Delete();
      }
      // The kept row numbers no longer fit the shortened dataset, and the rows with open problems
      // are gone, so no mark is lost.
      FScheduleModel->Problems.clear();
    }
  }
  TWaitCursor wait;
  FSchedule->CDStoObjectsMode =
      FOnePortfolio->isChecked() ? ctomAddAllToOnePortfolio : ctomAddToSeperatePortfolios;
  FSchedule->SaveDirectory = ToStd(FSaveFolder->text());
  FSchedule->MainFileName = FRange.ExcelRangeName();
  FSchedule->VacantLeaseStartAfterYears = FVacantYears->value();
  // The position is capped at the maximum because QProgressBar ignores a value outside its range.
  // The callback holds this dialog and is removed after the run.
  FSchedule->ProgressBar = [this](int APosition, int AMax, bool AVisible) {
    FProgress->setRange(0, std::max(1, AMax));
    FProgress->setValue(std::min(APosition, std::max(1, AMax)));
    FProgress->setVisible(AVisible);
  };
  FSchedule->CDSToEstateMultiple();
  FSchedule->ProgressBar = nullptr;
  if (OpenFile && !FSchedule->FileToLoadAfterImport.empty()) OpenFile(FSchedule->FileToLoadAfterImport);
  if (ShowFolderAfterImport) QDesktopServices::openUrl(QUrl::fromLocalFile(FSaveFolder->text()));
  accept();
}

void TExcelImportForm::ShowImportExcelWizard(QWidget* AParent,
                                             const std::function<void(const std::string&)>& AOpenFile) {
  TExcelImportForm form(AParent);
  form.OpenFile = AOpenFile;
  form.exec();
}

// Shows the form for about a second without a modal loop, so processEvents is called by hand to
// let it paint.
void TExcelImportForm::TestForm() {
  TExcelImportForm form;
  form.show();
  QApplication::processEvents();
  QThread::msleep(1000);
  QApplication::processEvents();
}

void ShowExcelImport(QWidget* AParent, const std::function<void(const std::string&)>& AOpenFile) {
  TExcelImportForm::ShowImportExcelWizard(AParent, AOpenFile);
}
