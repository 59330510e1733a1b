#pragma once
// TAnalysisGroupsForm: "Manage Analysis Groups", a grid over the analysis
// categories; every posted row is saved at once.

#include <QDialog>

class QTableView;
class TDataSetItemModel;
class TdmdKestroDB;

class TAnalysisGroupsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAnalysisGroupsForm(TdmdKestroDB& ADBModule, QWidget* AParent = nullptr);
  static void DisplayAnalysisGroupsForm(TdmdKestroDB& ADBModule, QWidget* AParent = nullptr);

  QTableView* grGroups;

 private:
  TdmdKestroDB& FDB;
  TDataSetItemModel* FModel;
};
