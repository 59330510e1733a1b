#pragma once
// TAnalysisByRentChartFrame: one analysis of a holding object (an estate or
// a portfolio) as a chart or as a grid: major tenants, covenant strength,
// rent cover, lease expiries, top units by rent or ERV per square unit. The
// estate and portfolio frames, the dashboard and the "Portfolio & Property
// Analysis" window embed it; reports make charts with GetChart. The frame
// refers to the holding object; the caller keeps it alive while it is set.

#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reports/charts/AnalysisChartData.h"
#include "reports/charts/dmAnalysis.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class TDataSetItemModel;
class TORUHoldingObject;

enum TChartFormat1 { cf1Bitmap, cf1Png, cf1Jpeg };

class TAnalysisByRentChartFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TAnalysisByRentChartFrame(QWidget* AOwner = nullptr);
  ~TAnalysisByRentChartFrame() override;

  TORUHoldingObject* HoldingObject() const { return FHoldingObject; }
  void SetHoldingObject(TORUHoldingObject* AValue);
  bool FullScreenMode() const { return FFullScreenMode; }
  void SetFullScreenMode(bool AValue);
  bool ShowGridFirst() const { return FShowGridFirst; }
  void SetShowGridFirst(bool AValue);
  bool OptimiseForReporting = false;
  bool UsedInReports = false;
  bool StartAtZero = false;

  void SetAnalysisType(TAnalysisType AType);
  TAnalysisType AnalysisType() const;
  void BuildChart();
  // Selects every analysis type with every analysis object in turn.
  void TestFrame();

  // The figures and the chart of the last build.
  const TAnalysisChart& ChartData() const { return FChartData; }
  QChart* Chart() const;
  TClientDataSet& AnalysisRows() { return FRows; }

  QComboBox* cmbAnalysisType = nullptr;
  QComboBox* cmbObject = nullptr;
  QPushButton* btnChart = nullptr;
  QPushButton* btnGrid = nullptr;
  QPushButton* btnFullScreen = nullptr;
  QPushButton* btnExcel = nullptr;
  QTableView* grStats = nullptr;
  QChartView* chartView = nullptr;
  QLabel* lblCommentary = nullptr;

  // Builds the chart of a type for the object off screen and saves it
  // (bitmap, or PNG of the size; cf1Jpeg writes no file); copies the
  // analysis rows into AStatsDataSet when given. False when the file could
  // not be written.
  static bool GetChart(TORUHoldingObject& AHoldingObject, TAnalysisType AChartType,
                       const std::string& AFileName, int AHeight, int AWidth, TClientDataSet* AStatsDataSet,
                       TChartFormat1 AFormat);
  // The values of the main series (tenants by rent), of "All" (rent cover
  // percent) or of "Rent Expiries" (lease expiries).
  static TChartSeriesData GetSeries(TORUHoldingObject& AHoldingObject, TAnalysisType AChartType);

 private:
  void ShowChartPage();
  void ShowGridPage();
  void ShowChartMenu(const QPoint& APos);
  TORUHoldingObject* ReportingObject() const;
  void ApplyGridFormats();

  TORUHoldingObject* FHoldingObject = nullptr;  // not owned
  bool FFullScreenMode = false;
  bool FShowGridFirst = false;
  bool FBuilding = false;
  bool FExtraType = false;  // the type outside the list is shown
  std::vector<std::pair<std::string, TORUHoldingObject*>> FObjects;
  TClientDataSet FRows;
  TAnalysisChart FChartData;
  QStackedWidget* FPages = nullptr;
  std::unique_ptr<TDataSetItemModel> FGridModel;
};

// "Portfolio & Property Analysis": one analysis frame in a modal window.
class TPortfolioAnalysisForm {
 public:
  static void ShowAnalysisForm(TORUHoldingObject* AHoldingObject, QWidget* AParent = nullptr);
  static void ShowAnalysisFormWithGridDisplay(TORUHoldingObject* AHoldingObject, QWidget* AParent = nullptr);
};
