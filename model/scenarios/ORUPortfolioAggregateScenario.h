#pragma once
// TORUPortfolioAggregateScenario: a short-lived builder that values a
// portfolio as the sum of its properties' own scenarios. The scenario it
// returns is the portfolio's personal scenario of the kind; its main record
// lists the properties' records as children without owning them.
//
// A property without a scenario of the kind (never valued) adds nothing.

#include <vector>

#include "model/tree/ORUValuationsLib.h"

class TORUCFDataRecord;
class TORUPortfolio;
class TORUScenario;
class TORUTradScenario;

class TORUPortfolioAggregateScenario {
 public:
  TORUPortfolioAggregateScenario(TORUPortfolio* iPortfolio, TValType iValType);

  static TORUScenario* CreateAggregateDCFScenario(TORUPortfolio* iPortfolio);
  static TORUTradScenario* CreateAggregateTradScenario(TORUPortfolio* iPortfolio);

  TORUScenario* CreateScenario();

  TORUPortfolio* ParentPortfolio = nullptr;
  double TotalValue = 0;  // sum of the properties' values net of purchase costs
  TValType ValType = vtDCF;

 private:
  double FTotalGrossValue = 0;                             // sum of their values before purchase costs
  std::vector<TORUCFDataRecord*> FlstEstateCFDataRecords;  // not owned
  TORUScenario* FPortfolioScenario = nullptr;
};
