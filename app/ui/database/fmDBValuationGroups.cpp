/*
 * Edits the list of valuation groups directly in the module's dataset, through a grid model bound
 * to it. ShowForm is the full sequence: bind the module, run the dialog, drop the blank rows and
 * save. The buttons do nothing until SetDBModule has supplied a module. The dialog's result is not
 * consulted, so there is no way to leave without saving.
 */
#include "app/ui/database/fmDBValuationGroups.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/database/dmKestroDB.h"
#include "platform/SysUtils.h"
#include "platform/ui/DataSetItemModel.h"

TDBValuationGroupsForm::TDBValuationGroupsForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("Valuation Groups");
  setFixedSize(260, 248);
  FModel = new TDataSetItemModel(this);
  auto* layout = new QVBoxLayout(this);
  grGroups = new QTableView;
  grGroups->setModel(FModel);
  grGroups->setItemDelegate(new TDataSetGridDelegate(grGroups));
  grGroups->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grGroups->verticalHeader()->setDefaultSectionSize(22);
  layout->addWidget(grGroups);
  auto* buttons = new QHBoxLayout;
  btnAdd = new QPushButton("Add");
  btnDelete = new QPushButton("Delete");
  btnOK = new QPushButton("OK");
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnAdd, &QPushButton::clicked, this, [this] {
    if (!FDB) return;
    FDB->cdValuationGroups.CheckBrowseMode();
    FDB->cdValuationGroups.Append();
    FDB->cdValuationGroups.Post();  // shown at once, named by typing
    // The appended record is taken to be the last row of the model, and its cell is opened for
    // typing.
    QModelIndex cell = FModel->index(FModel->rowCount() - 1, 0);
    grGroups->setCurrentIndex(cell);
    grGroups->edit(cell);
  });
  connect(btnDelete, &QPushButton::clicked, this, [this] {
    if (!FDB || !FDB->cdValuationGroups.Active() || FDB->cdValuationGroups.IsEmpty()) return;
    QModelIndex cell = grGroups->currentIndex();
    // Grid rows count from 0 and records from 1, so row 2 is record 3.
    if (cell.isValid()) FDB->cdValuationGroups.SetRecNo(cell.row() + 1);
    FDB->cdValuationGroups.Delete();
  });
}

// ADBModule must not be null. The database is prepared before the dataset is opened, and the grid
// is bound last.
void TDBValuationGroupsForm::SetDBModule(TdmdKestroDB* ADBModule) {
  FDB = ADBModule;
  FDB->PrepareDatabase();
  if (!FDB->cdValuationGroups.Active()) FDB->cdValuationGroups.Open();
  FModel->SetDataSet(&FDB->cdValuationGroups);
}

void TDBValuationGroupsForm::ShowForm(TdmdKestroDB& ADBModule, QWidget* AParent) {
  TDBValuationGroupsForm form(AParent);
  form.SetDBModule(&ADBModule);
  form.exec();
  // Rows added and left blank are dropped rather than saved without a name.
  TClientDataSet& groups = ADBModule.cdValuationGroups;
  // Ends an edit still in progress before the scan starts moving through the records.
  groups.CheckBrowseMode();
  groups.First();
  // Delete brings the next record into the current place, so Next is called only for rows that are
  // kept. Calling it after a delete would skip the second of two adjacent blank rows.
  while (!groups.Eof()) {
    if (Trim(groups.FieldByName("ValuationGroupName").AsString()).empty())
      groups.Delete();
    else
      groups.Next();
  }
  ADBModule.SaveValuationGroupsCDS();
}
