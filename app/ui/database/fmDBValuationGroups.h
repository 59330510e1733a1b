#pragma once
// TDBValuationGroupsForm: edits the valuation-group names kept in the
// valuation database. Closing it, by OK or otherwise, saves the changes.

#include <QDialog>

class QPushButton;
class QTableView;
class TDataSetItemModel;
class TdmdKestroDB;

class TDBValuationGroupsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDBValuationGroupsForm(QWidget* AParent = nullptr);
  // Binds the grid to the module's valuation groups (opened when closed).
  void SetDBModule(TdmdKestroDB* ADBModule);
  // Shows the form modally over the module, then saves the groups.
  static void ShowForm(TdmdKestroDB& ADBModule, QWidget* AParent = nullptr);

  QTableView* grGroups;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QPushButton* btnOK;

 private:
  TdmdKestroDB* FDB = nullptr;
  TDataSetItemModel* FModel;
};
