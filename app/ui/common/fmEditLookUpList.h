#pragma once
// TEditLookUpListForm: the modal editor of one lookup list of the main data
// module (regions, uses, covenants). Edits go straight into the list.

#include <QDialog>
#include <QString>

class QLabel;
class QTableView;
class QToolButton;
class TClientDataSet;
class TDataSetItemModel;

class TEditLookUpListForm : public QDialog {
  Q_OBJECT
 public:
  TEditLookUpListForm(TClientDataSet& ADataSet, const QString& AFormCaption, QWidget* AParent = nullptr);
  ~TEditLookUpListForm() override;

  // Shows the editor on the list, modally.
  static void EditList(TClientDataSet& ADataSet, const QString& AFormCaption, QWidget* AParent = nullptr);

  QLabel* lbTitle = nullptr;
  QTableView* grdList = nullptr;
  QToolButton* btnInsert = nullptr;
  QToolButton* btnDelete = nullptr;

  // Appends a row; a list whose first field is a whole number numbers it next.
  void InsertRow();
  // Asks, then deletes the current row.
  void DeleteRow();
  // Posts a pending edit (an empty new row is dropped) and closes.
  void OkClick();

 private:
  void DropEmptyNewRow();
  TClientDataSet& FDataSet;
  TDataSetItemModel* FModel = nullptr;
};
