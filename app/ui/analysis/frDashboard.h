#pragma once
// TDashboardFrame: small charts of the current holding object under the
// valuation panel: rent cover by year, lease expiries and rent by tenant,
// taken from a hidden analysis frame, and the running yield chart. It
// computes nothing itself. The panel gives it the object (HoldingObject) and
// calls UpdateDashboard after each valuation; the object is not owned.

#include <QWidget>

class QChartView;
class QLabel;
class TAnalysisByRentChartFrame;
class TRunningYieldFrame;
class TORUHoldingObject;

class TDashboardFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TDashboardFrame(QWidget* AParent = nullptr);

  TORUHoldingObject* HoldingObject = nullptr;  // used when there is no main data module
  void UpdateDashboard();
  bool HideRunningYield() const { return FHideRunningYield; }
  void SetHideRunningYield(bool AValue);

  QChartView* ChartRentCover = nullptr;
  QChartView* chartLeaseExpiries = nullptr;
  QChartView* ChartTenantRent = nullptr;
  QWidget* pnDashboard3 = nullptr;                   // the running yield's place
  TRunningYieldFrame* fRunningYieldFrame = nullptr;  // chart only, flat
  QLabel* lblTimeTaken = nullptr;

  // The rent-cover chart's title for the bar under the mouse (-1: none).
  static QString RentCoverTitle(int ABarIndex, double AValue);

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  TAnalysisByRentChartFrame* FCalculator = nullptr;  // hidden, owned as a child
  bool FHideRunningYield = false;
};
