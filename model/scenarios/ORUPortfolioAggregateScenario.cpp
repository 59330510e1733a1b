/*
 * Adds up the values the properties already have, runs the portfolio from that total, and then
 * hangs the properties' records under the portfolio's main record. The properties themselves are
 * not valued again. The static methods keep the builder for one call only; the scenario outlives
 * it.
 */
#include "model/scenarios/ORUPortfolioAggregateScenario.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenarioManager.h"
#include "model/scenarios/ORUTradScenario.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

TORUPortfolioAggregateScenario::TORUPortfolioAggregateScenario(TORUPortfolio* iPortfolio, TValType iValType)
    : ParentPortfolio(iPortfolio), ValType(iValType) {
  if (!iPortfolio) throw EArgumentError("An aggregate scenario needs a portfolio");
}

TORUScenario* TORUPortfolioAggregateScenario::CreateAggregateDCFScenario(TORUPortfolio* iPortfolio) {
  TORUPortfolioAggregateScenario builder(iPortfolio, vtDCF);
  return builder.CreateScenario();
}

TORUTradScenario* TORUPortfolioAggregateScenario::CreateAggregateTradScenario(TORUPortfolio* iPortfolio) {
  TORUPortfolioAggregateScenario builder(iPortfolio, vtTrad);
  return static_cast<TORUTradScenario*>(builder.CreateScenario());
}

// Good for one call per builder, since totals and records pile up: properties at 300,000 and
// 200,000 give 500,000, and a second call would start from there.
TORUScenario* TORUPortfolioAggregateScenario::CreateScenario() {
  const bool dcf = ValType != vtTrad;
  TStringList properties;
  ParentPortfolio->GetListOfAllPropertiesInPortfolio(properties);
  for (int i = 0; i < properties.Count(); ++i) {
    auto* estate = static_cast<TORUEstate*>(properties.Objects(i));
    TORUScenario* own = dcf ? estate->PersonalDCFScenario() : estate->PersonalTradScenario();
    TORUCFDataRecord* record = own ? own->GetCFDataRecordForObject(estate) : nullptr;
    if (!record) continue;
    FlstEstateCFDataRecords.push_back(record);
    TotalValue += dcf ? record->DCFValueWithPurchaseCosts() : record->GetTraditionalValueWithPurchaseCosts();
    FTotalGrossValue +=
        dcf ? record->DCFValueWithoutPurchaseCosts() : record->GetTraditionalValueWithoutPurchaseCosts();
  }

  // Runs before the children are changed, since the main record used below is read from the
  // scenario this answers. Without a scenario there is nothing to aggregate into.
  FPortfolioScenario =
      dcf ? ParentPortfolio->GetDCFScenarioFromDCFValue(TotalValue, false, FTotalGrossValue)
          : ParentPortfolio->GetTradScenarioFromDCFValue(TotalValue, false, FTotalGrossValue);
  if (!FPortfolioScenario) return nullptr;
  TORUCFDataRecord* main = FPortfolioScenario->MainCFDataRecord();
  auto* portfolioRecord = dynamic_cast<TORUPortfolioCFDataRecord*>(main);
  if (!portfolioRecord) throw Exception("The portfolio's scenario has no portfolio record");
  // The order matters: the record's own children are destroyed first, and the flag is set before
  // the borrowed records go in, because those belong to the properties' scenarios.
  portfolioRecord->DestroyChildren();
  portfolioRecord->DontDestroyChildren = true;
  for (TORUCFDataRecord* record : FlstEstateCFDataRecords) portfolioRecord->AddChild(record);
  portfolioRecord->IsAggregateScenario = true;
  if (TORUScenarioManager* manager = ParentPortfolio->ScenarioManager())
    manager->AddAggregateScenario(FPortfolioScenario);
  return FPortfolioScenario;
}
