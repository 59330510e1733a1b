#pragma once
// TValIRRFrame: the IRR page of the valuation panel. Of purchase price, sale
// price and IRR the user solves for one and gives the other two (prices as a
// price, an initial yield or an equivalent yield); the page writes the inputs
// into the holding object, runs its IRR completion and shows every figure.
// Mode and entry kinds live on the holding object and are saved with it.

#include "app/ui/valuation/frValuationBase.h"
#include "model/tree/ORUValuationsLib.h"

class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;
class TORUHoldingObject;
class TORUrzEdit;

class TValIRRFrame : public TValuationBaseFrame {
  Q_OBJECT
 public:
  explicit TValIRRFrame(QWidget* AOwner = nullptr);
  ~TValIRRFrame() override;

  void SetCurrentCFObject(TORUCashFlowObject* AValue) override;
  bool CheckConditionsForValuation() override;
  // The holding valued: the object itself, or the holding above a unit, cost or loan.
  TORUHoldingObject* IRRHoldingObject() const;
  void ShowOptimiser();
  void btnDoCalcIRRClick();
  void TargetValue();
  void TestFrame();
  // Presets 1 to 6 of the menu: set the mode and the entry kinds, no run.
  void ApplyPreset(int ANumber);
  void UseDCFValue();
  void UseTraditionalValue();

  QRadioButton* rbPurchase;
  QRadioButton* rbSale;
  QRadioButton* rbIRR;
  QToolButton* sbtnBuyFor;
  QToolButton* sbtnInitYieldPurch;
  QToolButton* sbtnEqYieldPurch;
  QToolButton* sbtnSellAt;
  QToolButton* sbtnInitYieldSale;
  QToolButton* sbtnEqYieldSale;
  TORUrzEdit* edPurchasePrice;
  TORUrzEdit* edSalePrice;
  TORUrzEdit* edPurchInitYield;
  TORUrzEdit* edSaleInitYield;
  TORUrzEdit* edPurchEqYield;
  TORUrzEdit* edSaleEqYield;
  TORUrzEdit* edIRR;
  QLabel* lbIRR;
  QLabel* lbUngearedIRR;
  QLabel* lbRunError;
  QToolButton* btnIRROptimiser;
  QToolButton* btnDoCalcIRR;
  QMenu* pmnuBuyFor;
  QAction* mnuSameAsValuationBasis;
  QAction* mnu12MonthlyInArrears;
  QAction* mnu3MonthlyInAdvance;
  QAction* mnuMonthlyInAdvance;

 private:
  void BuildControls();
  void CheckIRRGreying();
  void RestyleIRRInputs();
  void StoreIRRInputs();
  void LoadIRRInputs();
  void ShowIRRResults(TORUHoldingObject& AHolding);
  void PutPurchaseInput(TORUHoldingObject& AHolding);
  void PutSaleInput(TORUHoldingObject& AHolding);
  void ShowExitYieldBasis();
  void SetExitYieldBasis(bool ADifferent, TValuationAdvanceOrArrears ATiming, TValuationPeriod APeriod);
  void PriceLeft(bool APurchase);
  void ClearSolvedFigure(const std::string& AMessage);

  bool FSettingIRRSettings = false;
  int FCount = 0;
};
