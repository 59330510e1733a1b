// A unit's traditional summary reads the per-unit costs from the tree of a
// traditional run, which the run's records hold: these forms find that tree
// and are defined with the runs, so the engine needs nothing of the results
// or the scenarios.
#include <exception>

#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"

std::string TORUTraditionalValueForTenancy::SummaryText() const {
  auto* tenancy = dynamic_cast<TORUTenancy*>(ORUObject());
  auto* estate = tenancy ? dynamic_cast<TORUEstate*>(tenancy->Parent()) : nullptr;
  TORUScenario* scenario = estate ? estate->LastTradScenario() : nullptr;
  return SummaryText(scenario ? scenario->MainCFDataRecord() : nullptr);
}

std::string TORUTraditionalValueForTenancy::SummaryText(TORUCFDataRecord* iEstateTradRecord) const {
  TORUTraditionalValueBase* tree = nullptr;
  try {
    auto* tenancy = dynamic_cast<TORUTenancy*>(ORUObject());
    auto* estate = tenancy ? dynamic_cast<TORUEstate*>(tenancy->Parent()) : nullptr;
    TORUCFDataRecord* record = iEstateTradRecord;
    // A portfolio's record holds the estate's.
    if (estate && dynamic_cast<TORUPortfolioCFDataRecord*>(record))
      record = record->GetCFDataRecordForObject(estate);
    if (record) tree = record->TradValuationObject();
  } catch (const std::exception&) {
    return "";
  }
  return SummaryTextWithEstateTree(tree);
}
