#pragma once
// The rent charts of one cash-flow object, embedded in the detail frames.
//
// TTenancyAnalysisFrame: rent, ERV and adjusted rent every 3 months from the
// valuation date, redrawn 250 ms after the last change request; it forgets
// its object when a new file is about to load. Its pop-up menu prints or
// copies the chart (on white, titled with the object's name) and shows the
// rent marks on every bar or on every fifth.
// TTenancyRentChartFrame: the traditional valuation slices of a tenancy
// (term and reversion, or layers) as blocks.
// Both refer to their object; the tree that owns it gives them another (or
// none) before freeing it.

#include <QWidget>
#include <memory>
#include <string>

#include "model/tree/ORUNotify.h"
#include "reports/charts/CashflowChartData.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/CashflowCharts.h"

class QAction;
class QChartView;
class QMenu;
class QPrinter;
class QTimer;
class TORUCashFlowObject;
class TORUTenancy;

class TTenancyAnalysisFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TTenancyAnalysisFrame(QWidget* AOwner = nullptr);
  ~TTenancyAnalysisFrame() override;

  TORUCashFlowObject* CashflowObject() const { return FObject; }
  void SetCashflowObject(TORUCashFlowObject* AValue);
  void ScheduleRedraw();
  void DrawChart();
  QChartView* Chart1() const { return FChartView; }
  const TRentProfile& Profile() const { return FProfile; }
  // The hosting frame's colours and legend side; a tenancy's bars keep their own colour.
  TRentProfileLook Look;

  // Draws the chart of the object at the size and saves it (bitmap, PNG or
  // JPEG at quality 60); false when the file could not be written.
  static bool CreateChart(TORUCashFlowObject* ACashflowObject, const std::string& AFileName, int AHeight,
                          int AWidth, TChartFormat AFormat);

  // The pop-up menu's work: print (on the printer given, else one asked
  // for) and copy; marks on every bar (1) or every fifth (5).
  void Print(QPrinter* APrinter = nullptr);
  void CopyToClipboard();
  int MarkEvery() const { return FMarkEvery; }
  void SetMarkEvery(int AEvery);

  QMenu* PopupMenu = nullptr;
  QAction *actPrint = nullptr, *actCopy = nullptr, *actEveryMark = nullptr, *actEveryFifthMark = nullptr;

 private:
  void ShowMarks();
  void TitleForOutput();

  TORUCashFlowObject* FObject = nullptr;  // not owned
  QChartView* FChartView = nullptr;
  int FMarkEvery = 1;
  QTimer* Timer1 = nullptr;
  TRentProfile FProfile;
  TORUSubscription FNewFile, FValSettings;
};

class TTenancyRentChartFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TTenancyRentChartFrame(QWidget* AOwner = nullptr);

  void SetTenancy(TORUTenancy* ATenancy);
  QChartView* ValSliceChart() const { return FChartView; }
  TCashflowAnalyserVisual& Visual() { return FVisual; }

  static bool GetTraditionalValuationChartForTenancy(TORUTenancy* ATenancy, const std::string& AFileName,
                                                     int AHeight, int AWidth,
                                                     TChartFormat AFormat = cfBitmap);

 private:
  QChartView* FChartView = nullptr;
  TCashflowAnalyserVisual FVisual;
};
