#pragma once
// The "Portfolio Valuation View": every property of one portfolio with its
// size, rents, yields and values from the last valuation, as a table or as a
// bar chart, and a refresh that revalues every property.

#include <QDialog>
#include <memory>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"

class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TDataSetItemModel;
class TORUPortfolio;

class TPortfolioKestroForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPortfolioKestroForm(QWidget* AParent = nullptr);
  ~TPortfolioKestroForm() override;

  // Takes the portfolio's own valuation type and rebuilds the table.
  void SetPortfolio(TORUPortfolio* AValue);
  TValType ValType = vtDCF;
  void RefreshAllValuations();
  void ShowTable();
  void ShowChart();

  TClientDataSet cdPortfolioSummary;
  QTableView* grPortfolioList = nullptr;
  QChartView* chartView = nullptr;
  QPushButton* btnRefresh = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* lblCurrent = nullptr;

  static void DisplayForPortfolio(TORUPortfolio* APortfolio, TValType AValType, QWidget* AParent = nullptr);
  // Every property without a name and with one tenancy takes the unit's name.
  static void UpdatePropertyNamesFromUnits(TORUPortfolio& APortfolio);

 private:
  void FillChart();
  TORUPortfolio* FPortfolio = nullptr;  // not owned
  std::unique_ptr<TDataSetItemModel> FModel;
  QStackedWidget* FViews = nullptr;
};
