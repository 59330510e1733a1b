#pragma once
// The analysis pages of the valuation database window: a bar chart of
// summary rows totalled by a chosen grouping, a page of categories at a
// time, and a pivot of the property rows with totals per group. Both show
// the rows of the dataset they are given (its filter applied) and are
// redrawn by Refresh.

#include <QWidget>
#include <string>

#include "data/database/ValuationAnalysis.h"
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TClientDataSet;
class QChartView;

// (caption, column) pairs.
using TDBColumnList = std::vector<std::pair<const char*, const char*>>;

class TDBChartPage : public QWidget {
  Q_OBJECT
 public:
  TDBChartPage(TDBColumnList AGroupings, TDBColumnList ASeries, int APerPage, QWidget* AParent = nullptr);
  void SetDataSet(TClientDataSet* ADataSet);  // not owned
  void Refresh();

  QComboBox* cbGroupBy;
  QComboBox* cbDiagram;  // "Column", "Bar", "Line"
  std::vector<QCheckBox*> cbSeries;
  QPushButton *btnPrevious, *btnNext;
  QLabel* lbPage;
  QChartView* cvChart;

  int PageCount() const;
  int Page() const { return FPage; }
  // The categories of the current page.
  QStringList Categories() const;

 private:
  void Draw();

  TDBColumnList FGroupings, FSeries;
  int FPerPage;
  int FPage = 0;
  TClientDataSet* FDataSet = nullptr;
  std::vector<std::pair<std::string, std::vector<double>>> FTotals;
};

class TDBPivotPage : public QWidget {
  Q_OBJECT
 public:
  explicit TDBPivotPage(QWidget* AParent = nullptr);
  void SetDataSet(TClientDataSet* ADataSet);  // not owned
  void Refresh();

  QTreeWidget* tvPivot;
  QPushButton* btnPrint;
  QPushButton* btnExcel;
  // The row fields and data fields, in order.
  static const TDBColumnList kRowFields;
  static const TDBColumnList kDataFields;

  // The pivot's rows as a dataset, one row per group at every level, for the workbook.
  void FillExportDataSet(TClientDataSet& ADataSet) const;

 private:
  TClientDataSet* FDataSet = nullptr;
  TPivotNode FRoot;
};
