#pragma once
// The sensitivity analysis window: how a valuation result moves when one or
// two inputs are varied in equal steps either side of their values. Each
// frame owns a TSensitivityDM, which works on a deep copy of the file, so
// nothing the analysis changes reaches the open file. Results show as a
// table (one row, or a square grid) and as a chart (a line, or a surface).

#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

#include "model/tree/ORUValuationsLib.h"

class QCheckBox;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTableView;
class TDataSetItemModel;
class TORUHoldingObject;
class TORUPortfolioManager;
class TSensitivityDM;
class TSensitivityGridModel;
class TSensitivitySurfaceView;
class TClientDataSet;

// At most this many results either side: (2n + 1)^2 valuations with two inputs.
constexpr int kMaxResultsEitherSide = 10;

class TSensitivityAnalysisFrame : public QWidget {
  Q_OBJECT
 public:
  // ATraditional: vary the capitalisation rates instead of the DCF inputs.
  TSensitivityAnalysisFrame(QWidget* AOwner, TORUHoldingObject* AHoldingObject,
                            TORUPortfolioManager* AManager, bool ATraditional);
  ~TSensitivityAnalysisFrame() override;

  QPushButton* btnBuildAnalysis = nullptr;
  QSpinBox* spNumResultsEitherSide = nullptr;
  QComboBox* cmbResultType = nullptr;
  QComboBox* cmbFields1 = nullptr;
  QLineEdit* edIncrements = nullptr;
  QCheckBox* cbIncludeSecondField = nullptr;
  QComboBox* cmbFields2 = nullptr;
  QLineEdit* edIncrement2 = nullptr;
  QTableView* grSensitivity = nullptr;
  QLabel* lblXAxis = nullptr;
  QLabel* lblYAxis = nullptr;
  QLabel* lblInvalidResult = nullptr;
  QChartView* chSensitivity = nullptr;
  TSensitivitySurfaceView* Surface = nullptr;
  QSlider* tbRotate = nullptr;
  QSlider* tbElevation = nullptr;

  TSensitivityDM& DataModule() { return *FDM; }
  TClientDataSet& Display();
  bool Traditional() const { return FTraditional; }
  // Ticks "Include second value" (when enabled) and builds.
  void TestFrame();
  void BuildAnalysis();
  // The cell colour: yellow for the base case, red for an invalid result, none otherwise.
  QColor CellColor(int ARow, int AResultColumn) const;

 private:
  void FillLists();
  void Fields1Changed();
  void Fields2Changed();
  void SecondFieldToggled();
  void ShowResults();
  bool HaveResults();

  bool FTraditional;
  TORUHoldingObject* FHoldingObject;  // of the open file; not owned
  std::unique_ptr<TSensitivityDM> FDM;
  TTradSensitivityType FTradType = tstNone;
  bool FTwoFields = false;
  bool FInvalid = false;
  bool FFilling = false;
  std::vector<std::vector<bool>> FValid;  // [row][result column]
  std::unique_ptr<TDataSetItemModel> FDisplayModel;
  std::unique_ptr<TSensitivityGridModel> FGridModel;
  QStackedWidget* FCharts = nullptr;
};

class TSensitivityAnalysisForm : public QDialog {
  Q_OBJECT
 public:
  TSensitivityAnalysisForm(QWidget* AParent, TORUHoldingObject* AHoldingObject,
                           TORUPortfolioManager* AManager, bool ATraditional);
  TSensitivityAnalysisFrame* Frame() const { return FFrame; }

  static void ShowDCFSensitivityAnalysis(TORUPortfolioManager* AManager, TORUHoldingObject* AHoldingObject,
                                         QWidget* AParent = nullptr);
  static void ShowTradSensitivityAnalysis(TORUPortfolioManager* AManager, TORUHoldingObject* AHoldingObject,
                                          QWidget* AParent = nullptr);

 private:
  TSensitivityAnalysisFrame* FFrame = nullptr;
};
