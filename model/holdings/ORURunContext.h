#pragma once
// TORURunContext: what a valuation file keeps for its runs, seen from the
// holdings: the one cash flow every run reuses and the scenario manager,
// which keeps every scenario of the file. Both are defined by the layers
// above; model/runs makes the context (TORUFileRunContext) through the maker
// it registers here.
//
// Ownership: the portfolio manager makes its context with itself and owns it
// until it is freed, after its tree; the context owns the cash flow and the
// scenario manager. Pointers handed out stay valid while the manager lives.

#include <memory>
#include <unordered_set>

class TORUCashflow;
class TORUObject;
class TORUPortfolioManager;
class TORUReportingScenario;
class TORUScenarioManager;

class TORURunContext {
 public:
  virtual ~TORURunContext() = default;

  virtual TORUCashflow* Cashflow() = 0;
  virtual TORUScenarioManager* Scenarios() = 0;
  // The cash flow reset for a new run, with the file's valuation types.
  virtual TORUCashflow* NewCashflow() = 0;
  virtual TORUReportingScenario* ReportingScenarioFrom(TORUCashflow* ACashflow) = 0;
  // The scenarios and the cash flow forget these objects, which are being freed.
  virtual void ObjectsLeaving(const std::unordered_set<const TORUObject*>& AGoing) = 0;
  // Makes the cash flow forget its last run when that run refers to AObject;
  // true when it did.
  virtual bool ForgetRunReferringTo(const TORUObject* AObject) = 0;

  using TMaker = std::unique_ptr<TORURunContext> (*)(TORUPortfolioManager& AManager);
  // Set once, by model/runs, while the program starts.
  static void SetMaker(TMaker AMaker);
  // A new context for the manager; raises when no maker is set.
  static std::unique_ptr<TORURunContext> Make(TORUPortfolioManager& AManager);
};
