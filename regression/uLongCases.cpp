// Long cases: an estate of about eighty random tenancies valued by DCF, and
// an estate with thirty-six advanced costs of every kind that values the
// same after a save and a reload.

#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

// The name is text kept apart from the method pointer, so renaming a case means changing both.
void TORULongTests::Cases(TTestCaseList<TORULongTests>& c) {
  using T = TORULongTests;
  c.Add("ValueLargeProperty", &T::ValueLargeProperty);
  c.Add("MultipleCostsSaveAndLoad", &T::MultipleCostsSaveAndLoad);
}

// No figure is compared because the tenancies are random: the case is over once the DCF run on the
// eighty tenancies has returned.
void TORULongTests::ValueLargeProperty() {
  SetUpStandardPortfolio();
  FEstate->CreateRandomTenancies(80, false);
  FScenario = FEstate->GetDCFScenarioFromObjectsYields();
}
namespace {

// One row of the tables below, turned into a cost by SetUpCost. Every field is plain data, so a
// new kind of cost needs only a new row.
struct TCostRow {
  const char* Formula;
  TORUAdvCostType Kind;
  bool Dated;  // from 1/1/2008, 10 payments 3 months apart, per period
  bool AppliedPerUnit;
};

// The five estate costs and the four tenancy costs of one block; each list is added twice.
const TCostRow kEstateCosts[] = {
    {"0.05*PR", actUnitLet, false, false}, {"0.05*PA", actUnitVacant, false, false},
    {"0.05*PE", actUnitLet, false, false}, {"1000", actFromDate, true, false},
    {"1000", actFromDate, true, true},
};
const TCostRow kTenancyCosts[] = {
    {"0.05*UR", actUnitLet, false, false},
    {"0.05*UA", actUnitVacant, false, false},
    {"0.05*UE", actUnitLet, false, false},
    {"1000", actFromDate, true, false},
};

// Takes the base class because AddAdvancedCost returns it. Null or an object of another class is
// left untouched. The same row serves as income or as outgoing, depending on AIsReceipt.
void SetUpCost(TORUObject* AObject, const TCostRow& ARow, bool AIsReceipt) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(AObject);
  if (!cost) return;
  cost->SetIsCapitalExpenditure(false);
  cost->IsReceipt = AIsReceipt;
  cost->SetFormula(ARow.Formula);
  cost->SetAdvancedCostType(ARow.Kind);
  if (ARow.Dated) {
    cost->CostPaymentType = cptPerPeriod;
    cost->SetCostStartDate(FlexibleStrToDate("1/1/2008"));
    cost->SetNumberOfPayments(10);
    cost->SetMonthsBetweenPayments(3);
  } else {
    // Undated rows set no start date and no number of payments, so both stay as the new cost had
    // them.
    cost->CostPaymentType = cptYearly;
    cost->SetMonthsBetweenPayments(1);
  }
  // Set only when true; the other rows keep the new cost's own setting.
  if (ARow.AppliedPerUnit) cost->SetAppliedPerUnit(true);
}

}  // namespace

// Values the estate, saves the whole tree, loads it into a second tree and values that in the same
// way. Both trees are alive during the comparison, so figures and formulas can be matched
// directly.
void TORULongTests::MultipleCostsSaveAndLoad() {
  SetUpStandardPortfolio();
  FEstate->CreateRandomTenancies(10, false);
  TORUTenancy* costTenancy = FEstate->GetTenancy(0);
  // The pointer is used below without another test, so the case relies on a failed Check ending
  // it. The same holds for the checks further down.
  Check(costTenancy != nullptr, "The estate has no tenancy");
  // Receipts come first, then costs. Each pass adds 2 x 5 estate costs and 2 x 4 tenancy costs,
  // which is 18, so two passes give 36.
  for (const bool receipt : {true, false}) {
    for (int round = 0; round < 2; ++round)
      for (const TCostRow& row : kEstateCosts) {
        TORUObject* cost = FEstate->AddAdvancedCost();
        Check(cost != nullptr, std::string("No estate cost for ") + row.Formula);
        SetUpCost(cost, row, receipt);
      }
    for (int round = 0; round < 2; ++round)
      for (const TCostRow& row : kTenancyCosts) {
        TORUObject* cost = costTenancy->AddAdvancedCost();
        Check(cost != nullptr, std::string("No tenancy cost for ") + row.Formula);
        SetUpCost(cost, row, receipt);
      }
  }

  // Traditional then DCF value with purchase costs, each truncated.
  auto values = [this](TORUEstate& AEstate) {
    FScenario = AEstate.GetTradScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
          "The traditional run gave no record");
    // Read into a local before the next run replaces FScenario. Truncating compares whole units:
    // 1000.2 and 1000.9 both count as 1000.
    const long long trad = Truncated(FScenario->MainCFDataRecord()->GetTraditionalValueWithPurchaseCosts());
    FScenario = AEstate.GetDCFScenarioFromObjectsYields();
    Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr, "The DCF run gave no record");
    const long long dcf = Truncated(FScenario->MainCFDataRecord()->DCFValueWithPurchaseCosts());
    return std::make_pair(trad, dcf);
  };
  const auto before = values(*FEstate);
  const std::string path = WorkFolder() + "MegaCostsTest.OKF";
  // The manager is saved, not just the estate, so the file's root is what the cast after loading
  // expects.
  TORUObjectSaver::SaveObject(PM.get(), path);

  // root owns the reloaded tree; reloaded, estate and each loaded cost only point into it and must
  // not outlive it.
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(path));
  auto* reloaded = dynamic_cast<TORUPortfolioManager*>(root.get());
  Check(reloaded != nullptr, "MegaCostsTest.OKF did not load as a portfolio manager");
  TORUEstate* estate = reloaded->GetEstate(0);
  Check(estate != nullptr, "The reloaded file has no estate");
  const auto after = values(*estate);
  // FScenario still refers to the run on the reloaded estate, whose tree goes when root leaves
  // scope, so the fixture must not keep it.
  FScenario = nullptr;
  Check(after.first == before.first,
        "Reloaded Trad value <> " + Text(before.first) + ", = " + Text(after.first));
  Check(after.second == before.second,
        "Reloaded DCF value <> " + Text(before.second) + ", = " + Text(after.second));
  // Costs are paired by index, so the reload has to keep their order as well as their formulas.
  for (int i = 0; i < FEstate->GetNumberOfAllCosts(); ++i) {
    auto* saved = dynamic_cast<TORUAdvancedCost*>(FEstate->GetCostAll(i));
    auto* loaded = dynamic_cast<TORUAdvancedCost*>(estate->GetCostAll(i));
    Check(saved != nullptr && loaded != nullptr, "Cost " + Text(i) + " is missing after the reload");
    Check(saved->FormulaForDisplay() == loaded->FormulaForDisplay(),
          saved->Formula() + " <> " + loaded->Formula());
  }
}
