#pragma once
// TValuationMainFrame: the valuation screen, the frame the main window shows
// by default. It stacks the portfolio tree above the valuation panel and
// wires them: the object selected in the tree is the one the panel values,
// and a change of the valuation groups in the panel reaches the tree. It
// sizes the panel from its own height and forwards the main window's page
// switches and test hooks.

#include <QFrame>

#include "app/ui/valuation/ValuationUi.h"
#include "model/tree/ORUNotify.h"

class TORUPortfolioManager;
class TORUTenancy;
class TUnitManagerBaseFrame;
class TValuationPanelWithAdjustments;

class TValuationMainFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TValuationMainFrame(QWidget* AOwner = nullptr);
  ~TValuationMainFrame() override;

  TUnitManagerBaseFrame* UnitManagerFrame() const { return FUnitManagerFrame; }
  TValuationPanelWithAdjustments* ValuationPanel1() const { return fValuationPanel; }

  void ConnectValuationPanel();
  void InitialiseWithPortfolio(TORUPortfolioManager* APortfolioManager);
  void RefreshDisplay();
  void OnMainProgramShow();
  // 0 "Traditional", 1 "DCF", 2 "IRR".
  void ChangeValuationType(int AIndex);
  void AdjustValuationPanelHeight();

  int GetTestDCFValue();
  int GetTestTradValue();
  double GetTestIRRValue(double ASaleEquivalentYield, double APurchasePrice);
  TORUTenancy* TestAdvancedTenancyDetails();
  void TestFrame();

  QWidget* pnUnitManager;
  QWidget* pnDivider;

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  TUnitManagerBaseFrame* FUnitManagerFrame;
  TValuationPanelWithAdjustments* fValuationPanel;
  TORUSubscription fNewFileLoaded;
};
