#pragma once
// TComparisonListForm ("Comparison Summary"): the differences an object
// comparison found, in a grid, with export to Excel, a printed list and a
// per-row tick set from the pop-up menu.

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class TDataSetItemModel;
class TObjectCompareDM;

class TComparisonListForm : public QDialog {
  Q_OBJECT
 public:
  // Binds the grid to the module's differences (the module outlives the window).
  TComparisonListForm(TObjectCompareDM& ACompareDM, QWidget* AParent = nullptr);
  ~TComparisonListForm() override;

  // Shows the window modally over the module's differences.
  static void ShowForm(TObjectCompareDM& ACompareDM);
  // The comparison module shows its differences through ShowForm.
  static void Install();
  // Shows the window without data for one second.
  static void TestForm();

  QLabel* lblDifferences = nullptr;
  QTableView* Grid = nullptr;
  QPushButton* btnExcel = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnClose = nullptr;

  // The differences as an HTML table (what "Print List..." prints).
  QString ListAsHTML() const;

 private:
  void PrintList();

  TObjectCompareDM& fCompareDM;
  TDataSetItemModel* fModel = nullptr;
};
