#pragma once
// What a scenario's companion without capital expenditure keeps.

#include <vector>

#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"

namespace scenario_test {

// The unit and cost records below the scenario's main record.
inline int UnitAndCostRecords(const TORUScenario& iScenario) {
  int count = 0;
  std::vector<const TORUCFDataRecord*> open;
  if (iScenario.MainCFDataRecord()) open.push_back(iScenario.MainCFDataRecord());
  while (!open.empty()) {
    const TORUCFDataRecord* record = open.back();
    open.pop_back();
    for (int i = 0; i < record->NumberOfChildren(); ++i) {
      const TORUCFDataRecord* child = record->Child(i);
      count += dynamic_cast<const TORUTenancyCFDataRecord*>(child) ||
               dynamic_cast<const TORUCostCFDataRecord*>(child);
      open.push_back(child);
    }
  }
  return count;
}

}  // namespace scenario_test
