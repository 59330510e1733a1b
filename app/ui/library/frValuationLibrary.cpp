/*
 * Browses a folder of valuation files and opens, previews, compares, copies, emails or merges
 * them. The list's root index decides which folder is shown; the path box drives it, and the
 * navigation buttons and a double click on a folder keep the two together. The file chores share
 * one panel laid over the list: ShowPanel sets it up for a chore, the user ticks files, and
 * PanelAction acts on the ticked paths according to FPanel. Previews and comparisons load their
 * own portfolio managers, separate from the file open in the program.
 */
#include "app/ui/library/frValuationLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/dmKestro.h"
#include "app/ui/shell/PendingWindows.h"
#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "platform/UserInteraction.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace fs = std::filesystem;

namespace {

// ShowPanel picks these texts by position, together with the button captions.
constexpr const char* kMoveText =
    "Untick any files you don't want to move, then press the button marked \"Move Files\"";
constexpr const char* kEmailText =
    "Tick the files you want to send, and then press the button marked \"Email Files\"";
constexpr const char* kMergeText =
    "Tick the files you want to merge, and then press the button marked \"Merge Files\"";

// The suffix is lowered first, so "A.OKF" counts as well as "a.okf".
bool IsOkf(const QString& APath) { return QFileInfo(APath).suffix().toLower() == "okf"; }

// The file as a portfolio manager, or null when it is not one (the loader said why).
std::unique_ptr<TORUPortfolioManager> LoadManager(const QString& APath) {
  // A load that throws is shown to the user and then gives null like any other failure, so callers
  // need just one test.
  try {
    std::unique_ptr<TORUSaveableObject> object(TORUObjectLoader::LoadObject(ToStd(APath)));
    // The cast comes before the release: an object of another type stays with the first pointer
    // and is deleted on the way out.
    if (auto* manager = dynamic_cast<TORUPortfolioManager*>(object.get())) {
      object.release();
      return std::unique_ptr<TORUPortfolioManager>(manager);
    }
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
  return nullptr;
}

// Ties the wait cursor to a scope, so it is restored on an early return or an exception too. Qt
// stacks override cursors, which means that each set needs exactly one restore.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TValuationLibraryFrame::TValuationLibraryFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("ValuationLibraryFrame");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Your directory for storing ORU Kestro files is:", this));
  auto* pathRow = new QHBoxLayout;
  edPath = new QLineEdit(this);
  edPath->setObjectName("edPath");
  auto* browse = new QToolButton(this);
  browse->setText("...");
  // A cancelled dialog returns an empty string, and the path then stays as it was.
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Locate your directory", edPath->text());
    if (!folder.isEmpty()) edPath->setText(folder);
  });
  pathRow->addWidget(edPath, 1);
  pathRow->addWidget(browse);
  layout->addLayout(pathRow);

  auto* buttons = new QHBoxLayout;
  RzMenuButton1 = new QToolButton(this);
  RzMenuButton1->setText("&Copy or email files");
  RzMenuButton1->setPopupMode(QToolButton::InstantPopup);
  auto* chores = new QMenu(RzMenuButton1);
  // These actions just open the panel; no file is touched until its button is pressed.
  chores->addAction("Select and copy files to another location...", this,
                    [this] { ShowPanel(TPanel::Move); });
  chores->addAction("Select and email files...", this, [this] { ShowPanel(TPanel::Email); });
  chores->addSeparator();
  chores->addAction("Merge files together...", this, [this] { ShowPanel(TPanel::Merge); });
  RzMenuButton1->setMenu(chores);
  btnUpOneLevel = new QPushButton("&Up one level", this);
  btnMakeDefaultDir = new QPushButton("Make this my &default directory", this);
  btnHomeDirectory = new QPushButton("Home Dir", this);
  for (QWidget* w :
       std::initializer_list<QWidget*>{RzMenuButton1, btnUpOneLevel, btnMakeDefaultDir, btnHomeDirectory})
    buttons->addWidget(w);
  buttons->addStretch();
  layout->addLayout(buttons);
  cbPreview = new QCheckBox("Show &preview of files", this);
  cbSaveBackups = new QCheckBox("Save a &backup copy whenever I do a valuation (recommended)", this);
  cbSaveBackups->setToolTip("Backup copies are stored in your backups folder for 28 days.");
  layout->addWidget(cbPreview);
  layout->addWidget(cbSaveBackups);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  auto* listArea = new QWidget(splitter);
  auto* listLayout = new QGridLayout(listArea);
  listLayout->setContentsMargins(0, 0, 0, 0);
  FModel = new QFileSystemModel(this);
  FModel->setNameFilters({"*.okf", "*.pie", "*.xml", "*.vad"});
  // Files that match none of the patterns are hidden instead of greyed out.
  FModel->setNameFilterDisables(false);
  FModel->setReadOnly(true);
  // AllDirs lists folders whatever their names, so the file patterns do not block the way into
  // subfolders.
  FModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  edShellList = new QListView(listArea);
  edShellList->setObjectName("edShellList");
  edShellList->setModel(FModel);
  edShellList->setSelectionMode(QAbstractItemView::SingleSelection);
  edShellList->setDragDropMode(QAbstractItemView::NoDragDrop);
  edShellList->setAcceptDrops(false);
  edShellList->setContextMenuPolicy(Qt::CustomContextMenu);
  listLayout->addWidget(edShellList, 0, 0);

  pnMoveOrEmail = new QWidget(listArea);
  pnMoveOrEmail->setObjectName("pnMoveOrEmail");
  // The panel shares grid cell 0,0 with the file list, so it needs a filled background to keep the
  // list from showing through.
  pnMoveOrEmail->setAutoFillBackground(true);
  auto* panel = new QVBoxLayout(pnMoveOrEmail);
  lbPanelText = new QLabel(pnMoveOrEmail);
  lbPanelText->setWordWrap(true);
  panel->addWidget(lbPanelText);
  clbFileList = new QListWidget(pnMoveOrEmail);
  clbFileList->setObjectName("clbFileList");
  clbFileList->setFlow(QListView::TopToBottom);
  clbFileList->setWrapping(true);
  clbFileList->setResizeMode(QListView::Adjust);
  panel->addWidget(clbFileList, 1);
  auto* panelButtons = new QHBoxLayout;
  btnPanelAction = new QPushButton(pnMoveOrEmail);
  auto* cancel = new QPushButton("C&ancel", pnMoveOrEmail);
  panelButtons->addWidget(btnPanelAction);
  panelButtons->addWidget(cancel);
  panelButtons->addStretch();
  panel->addLayout(panelButtons);
  listLayout->addWidget(pnMoveOrEmail, 0, 0);
  pnMoveOrEmail->hide();
  // One button serves the three chores; PanelAction reads FPanel to tell which one is meant.
  connect(btnPanelAction, &QPushButton::clicked, this, &TValuationLibraryFrame::PanelAction);
  connect(cancel, &QPushButton::clicked, this, [this] { ShowPanel(TPanel::Hidden); });

  HTMLViewer1 = new QTextBrowser(splitter);
  HTMLViewer1->setObjectName("HTMLViewer1");
  HTMLViewer1->hide();
  layout->addWidget(splitter, 1);
  lbFirstComparisonFile = new QLabel(this);
  lbSecondComparisonFile = new QLabel(this);
  for (QLabel* label : {lbFirstComparisonFile, lbSecondComparisonFile}) {
    label->setStyleSheet("color: grey;");
    layout->addWidget(label);
  }

  mnuFileList = new QMenu(this);
  mnuFileList->addAction("Select as first file for comparison", this,
                         [this] { SelectForComparison(0, FocusedName()); });
  mnuFileList->addAction("Select as second file for comparison", this,
                         [this] { SelectForComparison(1, FocusedName()); });
  mnuFileList->addSeparator();
  // The result of ComparisonReady is tested again on the click, although the action is also
  // enabled from it, because both slots are used directly.
  actDoComparison = mnuFileList->addAction("Do comparison", this, [this] {
    if (ComparisonReady()) ComparePortfolios(this, FSlots[0]->GetPortfolio(0), FSlots[1]->GetPortfolio(0));
  });
  actDoComparison->setEnabled(false);

  connect(edShellList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& AAt) { mnuFileList->exec(edShellList->viewport()->mapToGlobal(AAt)); });
  // Text that is not yet a folder leaves the list where it was, so typing a path moves the list
  // just at the points where the text names a real folder.
  connect(edPath, &QLineEdit::textChanged, this, [this](const QString& APath) {
    if (QFileInfo(APath).isDir()) edShellList->setRootIndex(FModel->setRootPath(APath));
  });
  connect(btnUpOneLevel, &QPushButton::clicked, this, &TValuationLibraryFrame::UpOneLevel);
  connect(btnMakeDefaultDir, &QPushButton::clicked, this, &TValuationLibraryFrame::MakeDefaultDirectory);
  connect(btnHomeDirectory, &QPushButton::clicked, this, [this] {
    if (TKestroDM* dm = KestroDM()) SetHomePath(ToQ(dm->HomeDirectory()));
  });
  connect(edShellList, &QListView::doubleClicked, this,
          [this](const QModelIndex& AIndex) { OpenItem(FModel->fileName(AIndex)); });
  // setModel gives the view a new selection model, so this connection has to come after it and
  // would be lost if the model were set again.
  connect(edShellList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& AIndex) { PreviewItem(FModel->fileName(AIndex)); });
  connect(cbPreview, &QCheckBox::toggled, this, [this, splitter](bool AOn) {
    HTMLViewer1->setVisible(AOn);
    // The list gets 200 pixels and the preview the rest, but at least 100: a splitter 500 high
    // gives 200 and 300, one 250 high gives 200 and 100. Qt then scales the sizes to fit the real
    // height.
    if (AOn) splitter->setSizes({200, std::max(100, splitter->height() - 200)});
  });
  // clicked does not fire for setChecked, so loading the stored setting below does not write it
  // back.
  connect(cbSaveBackups, &QCheckBox::clicked, this, [](bool AOn) {
    if (TKestroDM* dm = KestroDM()) dm->SetSaveBackups(AOn);
  });
  if (TKestroDM* dm = KestroDM()) cbSaveBackups->setChecked(dm->SaveBackups());
}

TValuationLibraryFrame::~TValuationLibraryFrame() = default;

QString TValuationLibraryFrame::HomePath() const { return edPath->text(); }

void TValuationLibraryFrame::SetHomePath(const QString& AValue) {
  QString path = AValue;
  // Turns each doubled backslash into a single one, so "C:\\Data" with two becomes "C:\Data".
  path.replace("\\\\", "\\");
  // Setting the text is enough to move the list, through the textChanged handler.
  edPath->setText(path);
}

// Reads the folder really on show, which can differ from the path box while a path is half typed.
QString TValuationLibraryFrame::ListFolder() const { return FModel->filePath(edShellList->rootIndex()); }

// Goes by the current item, not by the place where the context menu was opened.
QString TValuationLibraryFrame::FocusedName() const { return FModel->fileName(edShellList->currentIndex()); }

void TValuationLibraryFrame::UpOneLevel() {
  QDir folder(ListFolder());
  // cdUp fails at the top of a drive or file system, and the list then stays put.
  if (!folder.cdUp()) return;
  edShellList->setRootIndex(FModel->setRootPath(folder.path()));
  edPath->setText(folder.path());
}

void TValuationLibraryFrame::MakeDefaultDirectory() {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // Takes the text of the path box, not the folder shown in the list.
  dm->SetDataDirectory(ToStd(edPath->text()));
  UserInteraction().FlashMessage("New data directory set OK!", 1);
}

void TValuationLibraryFrame::OpenItem(const QString& AName) {
  const QString path = QDir(ListFolder()).filePath(AName);
  TKestroDM* dm = KestroDM();
  if (dm && IsOkf(path) && QFileInfo(path).isFile()) {
    try {
      // The user is asked about unsaved changes first, and the new file is loaded only if that
      // call returns true.
      if (dm->PromptToSaveIfDataChanged(false)) dm->LoadORUKestroFile(ToStd(path));
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  }
  // A folder goes through here instead: the list moves into it and the path box follows.
  if (QFileInfo(path).isDir()) {
    edPath->setText(path);
    edShellList->setRootIndex(FModel->setRootPath(path));
  }
}

void TValuationLibraryFrame::PreviewItem(const QString& AName) {
  const QString path = QDir(ListFolder()).filePath(AName);
  // Tested before the load, so that moving through the list costs nothing while the preview is
  // off. A file that is skipped leaves the previous preview in place.
  if (AName.isEmpty() || !IsOkf(path) || !cbPreview->isChecked()) return;
  TWaitCursor wait;
  std::unique_ptr<TORUPortfolioManager> manager = LoadManager(path);
  if (!manager) return;
  // The HTML is finished text, so the manager can be freed at the end of this method while the
  // preview stays on screen.
  HTMLViewer1->setHtml(ToQ(THTMLReportManagerDM::GetStandardHeader() + TenancySchedulePreview(*manager)));
}

void TValuationLibraryFrame::SelectForComparison(int ASlot, const QString& AName) {
  const QString path = QDir(ListFolder()).filePath(AName);
  // The loaded manager is kept in its slot until another is assigned, because the comparison needs
  // both at once. A file that fails to load leaves the slot null.
  if (IsOkf(path)) FSlots[ASlot] = LoadManager(path);
  (ASlot == 0 ? lbFirstComparisonFile : lbSecondComparisonFile)->setText(path);
  // Each choice can complete or break the pair, so the action's state is worked out again here.
  actDoComparison->setEnabled(ComparisonReady());
}

void TValuationLibraryFrame::ShowPanel(TPanel APanel) {
  FPanel = APanel;
  pnMoveOrEmail->setVisible(APanel != TPanel::Hidden);
  // Hiding stops here, because Hidden has no entry in the arrays below.
  if (APanel == TPanel::Hidden) return;
  const char* texts[] = {kMoveText, kEmailText, kMergeText};
  const char* buttons[] = {"&Move Files...", "&Email Files...", "&Merge Files..."};
  // The arrays skip Hidden, so an enum value of 2 reads index 1, the email texts. A new panel kind
  // needs an entry in both arrays, at the matching place.
  const int i = static_cast<int>(APanel) - 1;
  lbPanelText->setText(texts[i]);
  btnPanelAction->setText(buttons[i]);
  FillSelectionList();
  // Copying starts with every file ticked, emailing and merging with none. The list has just been
  // rebuilt, so ticks from an earlier opening are gone.
  for (int row = 0; row < clbFileList->count(); ++row)
    clbFileList->item(row)->setCheckState(APanel == TPanel::Move ? Qt::Checked : Qt::Unchecked);
  // Brings the panel above the list that shares its grid cell.
  pnMoveOrEmail->raise();
}

void TValuationLibraryFrame::FillSelectionList() {
  clbFileList->clear();
  const QModelIndex root = edShellList->rootIndex();
  // Reads the rows from the list's own model, so the panel offers files under the same name
  // patterns.
  for (int row = 0; row < FModel->rowCount(root); ++row) {
    const QString name = FModel->fileName(FModel->index(row, 0, root));
    // Leaves out the folders, which the model lists among the files.
    if (!QFileInfo(QDir(edPath->text()).filePath(name)).isFile()) continue;
    auto* item = new QListWidgetItem(name, clbFileList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

// Gives full paths in list order, and an empty vector when nothing is ticked.
std::vector<std::string> TValuationLibraryFrame::TickedPaths() const {
  std::vector<std::string> paths;
  for (int row = 0; row < clbFileList->count(); ++row)
    if (clbFileList->item(row)->checkState() == Qt::Checked)
      paths.push_back(ToStd(QDir(ListFolder()).filePath(clbFileList->item(row)->text())));
  return paths;
}

// Byte for byte: the files keep their encoding and line ends.
void TValuationLibraryFrame::CopyTickedFilesTo(const QString& AFolder) {
  // The files are copied and the sources stay where they are, although the messages speak of
  // moving.
  for (const std::string& source : TickedPaths()) {
    const fs::path from(source);
    std::error_code ec;
    // A file of the same name in the target folder is replaced without asking. The error code form
    // does not throw for a file error, so one failure is reported and the loop goes on to the next
    // file.
    fs::copy_file(from, fs::path(ToStd(AFolder)) / from.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec)
      UserInteraction().ShowMessage("Could not move \"" + from.filename().string() +
                                    "\"\rReason: " + ec.message());
  }
  UserInteraction().ShowMessage("File moving complete!");
  ShowPanel(TPanel::Hidden);
}

void TValuationLibraryFrame::PanelAction() {
  TKestroDM* dm = KestroDM();
  switch (FPanel) {
    case TPanel::Move: {
      const QString folder = QFileDialog::getExistingDirectory(
          this, "Select the location you want to move the files to", QDir::rootPath());
      // Cancelling the folder dialog leaves the panel open with its ticks; CopyTickedFilesTo hides
      // it after a run.
      if (!folder.isEmpty()) CopyTickedFilesTo(folder);
      break;
    }
    case TPanel::Email: {
      // The paths are copied out before the panel is hidden, so the call below does not depend on
      // the list any more.
      const std::vector<std::string> paths = TickedPaths();
      ShowPanel(TPanel::Hidden);
      if (dm) dm->EmailMultipleAttachments(paths);
      break;
    }
    case TPanel::Merge: {
      // Same order as for emailing: collect, hide, then hand over. Without a data module the panel
      // closes and nothing is merged.
      const std::vector<std::string> paths = TickedPaths();
      ShowPanel(TPanel::Hidden);
      if (dm) dm->MergeFilesIntoOnePortfolio(paths);
      break;
    }
    case TPanel::Hidden:
      break;
  }
}
