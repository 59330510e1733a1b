/*
 * Edits the module's analysis groups in a grid inside a modal dialog. DisplayAnalysisGroupsForm
 * prepares the database, opens the data set when needed, hands it to the grid, runs the dialog and
 * saves at the end. The add and remove buttons act directly on that same shared data set, not on a
 * copy, so there is no way to cancel the changes as a whole.
 */
#include "app/ui/database/fmManageAnalysisGroups.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/database/dmKestroDB.h"
#include "platform/ui/DataSetItemModel.h"

TAnalysisGroupsForm::TAnalysisGroupsForm(TdmdKestroDB& ADBModule, QWidget* AParent)
    : QDialog(AParent), FDB(ADBModule) {
  setWindowTitle("Manage Analysis Groups");
  resize(480, 360);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Manage Analysis Groups");
  heading->setStyleSheet("font-size: 14pt; font-weight: bold;");
  layout->addWidget(heading);
  FModel = new TDataSetItemModel(this);
  grGroups = new QTableView;
  grGroups->setModel(FModel);
  grGroups->setItemDelegate(new TDataSetGridDelegate(grGroups));
  grGroups->setShowGrid(true);
  grGroups->verticalHeader()->setDefaultSectionSize(22);
  grGroups->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(grGroups, 1);
  auto* nav = new QHBoxLayout;
  auto* append = new QPushButton("+");
  auto* remove = new QPushButton("-");
  nav->addWidget(append);
  nav->addWidget(remove);
  nav->addStretch();
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok);
  nav->addWidget(ok);
  layout->addLayout(nav);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(append, &QPushButton::clicked, this, [this] {
    // Ends an edit still in progress on another row before the new one begins.
    FDB.cdAnalysisGroups.CheckBrowseMode();
    FDB.cdAnalysisGroups.Append();
    // The appended record is taken to be the model's last row, and typing starts in its first
    // column.
    QModelIndex cell = FModel->index(FModel->rowCount() - 1, 0);
    grGroups->setCurrentIndex(cell);
    grGroups->edit(cell);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    TClientDataSet& ds = FDB.cdAnalysisGroups;
    if (!ds.Active() || ds.IsEmpty()) return;
    // Grid rows count from 0 and records from 1, so grid row 2 is record 3. With no current cell,
    // the data set's own current record is deleted.
    if (grGroups->currentIndex().isValid()) ds.SetRecNo(grGroups->currentIndex().row() + 1);
    ds.Delete();
    FDB.SaveData();
  });
}

void TAnalysisGroupsForm::DisplayAnalysisGroupsForm(TdmdKestroDB& ADBModule, QWidget* AParent) {
  TAnalysisGroupsForm form(ADBModule, AParent);
  ADBModule.PrepareDatabase();
  if (!ADBModule.cdAnalysisGroups.Active()) ADBModule.cdAnalysisGroups.Open();
  // Group Index, Group Name, Sort Order; the id hidden.
  if (TField* id = ADBModule.cdAnalysisGroups.FindField("AnalysisID")) id->SetVisible(false);
  form.FModel->SetDataSet(&ADBModule.cdAnalysisGroups);
  form.exec();
  // The dialog result is ignored, so closing the window in any way also saves. A row still being
  // edited is settled first.
  ADBModule.cdAnalysisGroups.CheckBrowseMode();
  ADBModule.SaveData();
}
