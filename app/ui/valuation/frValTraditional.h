/*
 * Declares the Traditional page as a thin subclass whose overrides choose the object's entry
 * points.
 */
#pragma once
// TTraditionalValuationFrame: the Traditional page of the valuation panel.

#include "app/ui/valuation/frValTradDCFBase.h"

class TTraditionalValuationFrame : public TTradDCFValuationFrame {
  Q_OBJECT
 public:
  explicit TTraditionalValuationFrame(QWidget* AOwner = nullptr);

  // A direct call for the panel: RunCalculation uses it to start the run and reads the object's
  // last scenario once it returns, so the run has to finish inside this call.
  void btnDoCalcTradClick() { DoCalculation(); }

 protected:
  TORUScenario* FromObjectsYields(TORUCashFlowObject& AObject) override;
  TORUScenario* FromValue(TORUCashFlowObject& AObject, double AValue) override;
  TORUScenario* FromInitYield(TORUCashFlowObject& AObject, double AInitYield) override;
  TORUScenario* Aggregate(TORUPortfolio& APortfolio) override;
  TORUScenario* LastScenario(const TORUCashFlowObject& AObject) const override;
  TTradOrDCFCalculationType RestoringCalcType(const TORUCashFlowObject& AObject) const override;
  bool PortfolioFlag(const TORUPortfolio& APortfolio) const override;
  void SetPortfolioFlag(TORUPortfolio& APortfolio, bool AValue) override;
};
