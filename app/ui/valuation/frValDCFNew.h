#pragma once
// TValDCFFrame: the DCF page of the valuation panel.

#include "app/ui/valuation/frValTradDCFBase.h"

class TValDCFFrame : public TTradDCFValuationFrame {
  Q_OBJECT
 public:
  explicit TValDCFFrame(QWidget* AOwner = nullptr);

  void InitialiseFrame() override;
  void btnDoCalcDCFClick() { DoCalculation(); }
  // Values by the first method, then by the second (the page's self-test).
  void TestFrame();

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
