#pragma once
// The IRR optimiser: the rolling IRR of a holding object bought at its
// purchase price and sold after N months, for N from a start month to an end
// month in steps of an interval. It works on the open file's own objects and
// puts back every input it changed when a build ends (also on failure or
// cancel); the holding's IRR results are those of the last hold period built.

#include <QDialog>
#include <QWidget>
#include <memory>

#include "platform/dataset/ClientDataSet.h"

class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TDataSetItemModel;
class TORUHoldingObject;
class TORUPortfolioManager;

class TIRROptimisationFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TIRROptimisationFrame(QWidget* AParent = nullptr);
  ~TIRROptimisationFrame() override;

  void SetPortfolioManager(TORUPortfolioManager* AValue) { FManager = AValue; }
  void SetHoldingObject(TORUHoldingObject* AValue);
  void Build();
  void Cancel() { FCancelled = true; }

  TClientDataSet cdIRRs;
  QLineEdit* edStart = nullptr;
  QLineEdit* edEnd = nullptr;
  QLineEdit* edInterval = nullptr;
  QPushButton* btnBuild = nullptr;
  QPushButton* btnCancel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QChartView* Chart1 = nullptr;
  QTableView* grResults = nullptr;
  QLabel* lbTime = nullptr;

 private:
  void SaveSettings();
  TORUPortfolioManager* FManager = nullptr;     // not owned
  TORUHoldingObject* FHoldingObject = nullptr;  // not owned
  bool FCancelled = false;
  std::unique_ptr<TDataSetItemModel> FModel;
};

class TIRROptimisationForm : public QDialog {
  Q_OBJECT
 public:
  explicit TIRROptimisationForm(QWidget* AParent = nullptr);
  TIRROptimisationFrame* Frame() const { return FFrame; }
  void SetPortfolioManager(TORUPortfolioManager* AValue);
  void SetHoldingObject(TORUHoldingObject* AValue);

  static void ShowOptimisationForm(TORUPortfolioManager* AManager, TORUHoldingObject* AHoldingObject,
                                   QWidget* AParent = nullptr);

 private:
  TIRROptimisationFrame* FFrame = nullptr;
};
