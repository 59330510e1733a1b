#pragma once
// TORUTradScenario: the traditional scenario. Its main record carries the
// traditional valuation tree of the valued object (owned here, not by the
// record); every other record reads its node of that tree.

#include <memory>

#include "model/engine/ORUTraditionalValue.h"
#include "model/scenarios/ORUScenario.h"

class TORUTradScenario : public TORUScenario {
 public:
  explicit TORUTradScenario(TORUSaveableObject* AParent = nullptr);
  ~TORUTradScenario() override;

  // The main holding record's total of its tenancies' traditional values.
  double GetTotalOfTenancyTradValuations() const;

  // Frees the main record's traditional tree, then the records.
  void Reset() override;

 protected:
  void SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) override;
  void DataRecordCreated(TORUCFDataRecord* ioRecord) override;
  void DataRecordFilled(TORUCFDataRecord* ioRecord, TORUObject* iObject) override;
  void SetTrueEquivalentYields(TORUObject* iObject) override;
  void DoTrueEquivalentYieldPass() override;
  std::unique_ptr<TORUScenario> CreateScenarioWithNoCapEx() override;
  double GetNoCapExEquivalentYield() override;
  bool RefersToAny(const std::unordered_set<const TORUObject*>& iObjects) const override;

 private:
  // The value the run was solved for, net of a holding's purchase costs.
  double NetRunValue() const;
  void SetMainTree(std::unique_ptr<TORUTraditionalValueBase> iTree);
  std::unique_ptr<TORUTraditionalValueBase> FMainTree;
  TORUTraditionalValueIndex FMainTreeNodes;  // kept with FMainTree
  // The solved tree of the no-capex companion, handed to its main record when it builds.
  std::unique_ptr<TORUTraditionalValueBase> FScenarioNoCapExMainValObj;
};
