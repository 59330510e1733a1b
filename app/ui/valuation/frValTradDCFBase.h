#pragma once
// TTradDCFValuationFrame: what the Traditional and the DCF pages share. The
// page values its object (an estate or a portfolio) from its own rates, from
// a value or from an initial yield through the object's scenario entry
// points, and shows the yields and values the run stored on the object. The
// two pages differ only in the entry points and fields they use (Kind).

#include <QString>
#include <string>

#include "app/ui/valuation/frValuationBase.h"
#include "model/tree/ORUValuationsLib.h"

class QLabel;
class QMenu;
class QAction;
class QRadioButton;
class QToolButton;
class TORUPortfolio;
class TORUScenario;
class TORUrzEdit;

class TTradDCFValuationFrame : public TValuationBaseFrame {
  Q_OBJECT
 public:
  // What a page reads and writes of the object, and how it values it.
  struct TKind {
    bool Traditional;
    double TORUCashFlowObject::*LastValue;
    double TORUCashFlowObject::*LastEqYield;
    double TORUCashFlowObject::*LastInitYield;
    double TORUCashFlowObject::*LastRevYield;
    double TORUCashFlowObject::*LastValueNoCapEx;
    double TORUCashFlowObject::*LastEqYieldNoCapEx;
    double TORUCashFlowObject::*LastInitYieldNoCapEx;
    double TORUCashFlowObject::*LastRevYieldNoCapEx;
    double TORUCashFlowObject::*UserValue;
    double TORUCashFlowObject::*UserInitYield;
    TTradOrDCFCalculationType TORUCashFlowObject::*UserCalcType;
    const char* Radio1;
    const char* Radio1Hint;
    const char* Radio2Hint;
    const char* Radio3;
    const char* Radio3Hint;
    const char* ValueChangedHint;
  };

  TTradDCFValuationFrame(const TKind& AKind, QWidget* AOwner);
  ~TTradDCFValuationFrame() override;

  void SetCurrentCFObject(TORUCashFlowObject* AValue) override;
  void InitialiseFrame() override;
  bool NeedRateEditsEnabled() const;
  void TargetValue();
  // The calculation the panel runs on a new-calculation message.
  void DoCalculation();
  bool UsePortfolioAggregateMethod() const { return FUsePortfolioAggregateMethod; }
  void ShowValuationResults();
  void ShowNetGrossColumns();
  void ShowSensitivityAnalysis();

  QRadioButton* rbValueFromYields;
  QRadioButton* rbYeildFromValue;
  QRadioButton* rbValueFromInitYield;
  TORUrzEdit* edDCFEqYield;
  TORUrzEdit* edDCFInitYield;
  TORUrzEdit* edDCFRevYield;
  TORUrzEdit* edNetEqYield;
  TORUrzEdit* edNetInitialYield;
  TORUrzEdit* edNetRevYield;
  TORUrzEdit* edDCFValue;
  TORUrzEdit* edGrossValue;
  QLabel* lbEqYield;
  QLabel* lbValue;
  QLabel* lbNetNet;
  QLabel* lbNetYield;
  QLabel* lbValueNet;
  QLabel* lbValueGross;
  // The message of the last run that gave no figures; empty after a good run.
  QLabel* lbRunError;
  QToolButton* btnDoCalc;
  QMenu* mnuNonPortfolioMode;
  QMenu* mnuPortfolioValuationMode;
  QAction* moptionSumOfIndividual;
  QAction* mOptionRecalculate;

 protected:
  virtual TORUScenario* FromObjectsYields(TORUCashFlowObject& AObject) = 0;
  virtual TORUScenario* FromValue(TORUCashFlowObject& AObject, double AValue) = 0;
  virtual TORUScenario* FromInitYield(TORUCashFlowObject& AObject, double AInitYield) = 0;
  virtual TORUScenario* Aggregate(TORUPortfolio& APortfolio) = 0;
  virtual TORUScenario* LastScenario(const TORUCashFlowObject& AObject) const = 0;
  // The calculation type the radio buttons are restored from.
  virtual TTradOrDCFCalculationType RestoringCalcType(const TORUCashFlowObject& AObject) const = 0;
  virtual bool PortfolioFlag(const TORUPortfolio& APortfolio) const = 0;
  virtual void SetPortfolioFlag(TORUPortfolio& APortfolio, bool AValue) = 0;

  const TKind& Kind() const { return FKind; }

 private:
  void BuildControls();
  void SetValuationTargetLabel();
  void SelectMethodFromObject();
  void MethodClicked(TTradOrDCFCalculationType AType);
  void SumOfIndividualClicked();
  void RecalculateClicked();
  void ClearFigures(const std::string& AMessage);

  const TKind& FKind;
  bool FUsePortfolioAggregateMethod = false;
  TORUSubscription FDisplayedObjectChange;
};
