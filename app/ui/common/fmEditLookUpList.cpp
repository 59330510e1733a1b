/*
 * Lets the user edit a lookup list through a table bound straight to the caller's dataset, so
 * there is no copy to apply or throw away at the end. Inserting, deleting and typing change the
 * dataset's state, and the code branches on that state to decide whether a row is posted,
 * cancelled or deleted. Each way of closing the window settles a row that is still being edited.
 */
#include "app/ui/common/fmEditLookUpList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetItemModel.h"
#include "platform/UserInteraction.h"

TEditLookUpListForm::TEditLookUpListForm(TClientDataSet& ADataSet, const QString& AFormCaption,
                                         QWidget* AParent)
    : QDialog(AParent), FDataSet(ADataSet) {
  setWindowTitle("Edit List");
  auto* layout = new QVBoxLayout(this);
  lbTitle = new QLabel(AFormCaption, this);
  lbTitle->setObjectName("lbTitle");
  QFont big = lbTitle->font();
  big.setBold(true);
  lbTitle->setFont(big);
  layout->addWidget(lbTitle);
  FModel = new TDataSetItemModel(&FDataSet, this);
  grdList = new QTableView(this);
  grdList->setObjectName("grdList");
  grdList->setModel(FModel);
  grdList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grdList->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grdList, 1);
  auto* buttons = new QHBoxLayout;
  btnInsert = new QToolButton(this);
  btnInsert->setText("+");
  btnInsert->setToolTip("Insert record");
  btnDelete = new QToolButton(this);
  btnDelete->setText("-");
  btnDelete->setToolTip("Delete record");
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  buttons->addWidget(btnInsert);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(btnInsert, &QToolButton::clicked, this, &TEditLookUpListForm::InsertRow);
  connect(btnDelete, &QToolButton::clicked, this, &TEditLookUpListForm::DeleteRow);
  connect(ok, &QPushButton::clicked, this, &TEditLookUpListForm::OkClick);
  resize(360, 420);
}

// Closing by Escape or the window's own button bypasses OkClick, so the pending row is settled
// here. After OK the dataset is back in browse state and the second call does nothing.
TEditLookUpListForm::~TEditLookUpListForm() { DropEmptyNewRow(); }

void TEditLookUpListForm::EditList(TClientDataSet& ADataSet, const QString& AFormCaption, QWidget* AParent) {
  TEditLookUpListForm form(ADataSet, AFormCaption, AParent);
  form.exec();
}

void TEditLookUpListForm::InsertRow() {
  if (!FDataSet.Active()) return;
  // The numbering scan moves the cursor, so a row still being edited is posted first.
  if (FDataSet.State() != TDataSetState::dsBrowse) FDataSet.Post();
  int next = 1;
  const bool numbered = FDataSet.FieldCount() > 0 && FDataSet.Fields()[0].DataType() == TFieldType::ftInteger;
  if (numbered) {
    FDataSet.First();
    while (!FDataSet.Eof()) {
      // One above the highest number: 1, 2, 5 gives 6, so gaps are not refilled, and an empty list
      // starts at 1.
      next = std::max(next, FDataSet.Fields()[0].AsInteger() + 1);
      FDataSet.Next();
    }
  }
  FDataSet.Append();
  if (numbered) FDataSet.Fields()[0].SetAsInteger(next);
  // RecNo counts from 1 and model rows from 0. In a numbered list the cursor skips the number and
  // lands in column 1, ready for typing.
  grdList->setCurrentIndex(
      FModel->index(FDataSet.RecNo() - 1, numbered && FModel->columnCount() > 1 ? 1 : 0));
}

void TEditLookUpListForm::DeleteRow() {
  if (!FDataSet.Active() || FDataSet.IsEmpty()) return;
  if (UserInteraction().MessageDlg("Delete record?", TMsgDlgType::mtConfirmation, mbOKCancel) !=
      TModalResult::mrOk)
    return;
  // A row still being inserted is not yet in the list, so cancelling the insert is what removes
  // it.
  if (FDataSet.State() == TDataSetState::dsInsert)
    FDataSet.Cancel();
  else
    FDataSet.Delete();
}

void TEditLookUpListForm::DropEmptyNewRow() {
  if (!FDataSet.Active() || FDataSet.State() == TDataSetState::dsBrowse) return;
  bool empty = FDataSet.State() == TDataSetState::dsInsert;
  // The scan starts at field 1 because InsertRow may have filled field 0 with a number. Changes to
  // an existing row are not in insert state and so are posted.
  for (int i = 1; empty && i < FDataSet.FieldCount(); ++i) empty = FDataSet.Fields()[i].AsString().empty();
  if (empty)
    FDataSet.Cancel();
  else
    FDataSet.Post();
}

void TEditLookUpListForm::OkClick() {
  DropEmptyNewRow();
  accept();
}
