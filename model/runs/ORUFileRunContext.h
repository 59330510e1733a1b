#pragma once
// TORUFileRunContext: the run context of one valuation file (see
// holdings/ORURunContext.h). It owns the file's one cash flow and its
// scenario manager; the portfolio manager owns the context. The scenario
// manager goes first, then the cash flow.

#include <memory>

#include "model/holdings/ORURunContext.h"

class TORUFileRunContext : public TORURunContext {
 public:
  explicit TORUFileRunContext(TORUPortfolioManager& AManager);
  ~TORUFileRunContext() override;
  TORUFileRunContext(const TORUFileRunContext&) = delete;
  TORUFileRunContext& operator=(const TORUFileRunContext&) = delete;

  TORUCashflow* Cashflow() override { return FCashflow.get(); }
  TORUScenarioManager* Scenarios() override { return FScenarios.get(); }
  TORUCashflow* NewCashflow() override;
  TORUReportingScenario* ReportingScenarioFrom(TORUCashflow* ACashflow) override;
  void ObjectsLeaving(const std::unordered_set<const TORUObject*>& AGoing) override;
  bool ForgetRunReferringTo(const TORUObject* AObject) override;

 private:
  TORUPortfolioManager& FManager;  // owns this context
  std::unique_ptr<TORUCashflow> FCashflow;
  std::unique_ptr<TORUScenarioManager> FScenarios;
};
