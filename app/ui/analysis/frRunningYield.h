#pragma once
// TRunningYieldFrame: the yield profile of a valued holding object (its
// lease events from the valuation date to the valuation end date with the
// running yield at each) as a list and as a stepped chart. A yield typed
// against an event becomes the target property value of the valuation
// panel. The valuation pages drop it down from their yield boxes, the
// dashboard shows its chart alone, TRunningYieldForm shows it in a window.
// The frame refers to its object; Initialise again (or with null) before the
// object goes.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ui/TORUrzEdit.h"
#include "model/tree/ORUNotify.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/modules/RunningYieldProfile.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TDataSetItemModel;
class TORUCashFlowObject;
class TORUHoldingObject;
class TORUcxPopUpEdit;

class TRunningYieldFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TRunningYieldFrame(QWidget* AOwner = nullptr);
  ~TRunningYieldFrame() override;

  void Initialise(TORUCashFlowObject* AObject);
  bool ThreeD() const { return FThreeD; }
  void SetThreeD(bool AValue);
  bool StartAtZero() const { return FStartAtZero; }
  void SetStartAtZero(bool AValue);
  // The chart alone (the dashboard's view): the list panel and footer hidden.
  void ShowChartOnly();

  TORUCashFlowObject* CurrentObject() const { return FCurrentObject; }
  double ValueForRunningYield() const { return FValue; }
  const TYieldProfileSeries& Series() const { return FSeries; }
  TClientDataSet& Events() { return cdEvents; }
  // The commentary of the point of "Yield Profile" at the index.
  void ShowPointCommentary(int AIndex);

  QComboBox* edObject = nullptr;
  QPushButton* btnLargerWindow = nullptr;
  QPushButton* btnExport = nullptr;
  QTableView* grYield = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblValue = nullptr;
  QChartView* Chart1 = nullptr;
  QLabel* lblCommentary = nullptr;
  QWidget* pnGrid = nullptr;
  QWidget* pnFooter = nullptr;
  QPushButton* btnOK = nullptr;

 signals:
  void OkClicked();

 private:
  void BuildProfile();
  void DrawChart(const QString& ATitle);
  void YieldPosted();
  void ExportList();
  void ShowChartMenu(const QPoint& APos);
  void UpdateButtons();

  TORUCashFlowObject* FCurrentObject = nullptr;  // not owned
  std::vector<std::pair<std::string, TORUHoldingObject*>> FObjects;
  double FValue = 0;
  bool FInitialising = false;
  bool FThreeD = true;
  bool FStartAtZero = false;
  TClientDataSet cdEvents;
  TYieldProfileSeries FSeries;
  std::unique_ptr<TDataSetItemModel> FGridModel;
  TORUSubscription FNewFile;
};

// "Running Yield": one frame in a modal window.
class TRunningYieldForm {
 public:
  static void ShowRunningYieldForm(TORUCashFlowObject* AObject, QWidget* AParent = nullptr);
};

// A typed edit whose drop-down is a running-yield frame, initialised (with
// the hourglass shown) for the object AObject answers each time it opens.
TORUcxPopUpEdit* NewRunningYieldEdit(QWidget* AParent, const char* AName, TDataType AType, int ADecimals,
                                     std::function<TORUCashFlowObject*()> AObject);
