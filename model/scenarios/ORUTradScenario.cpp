/*
 * Ties a traditional valuation tree to the cash-flow records: the tree is made when the main
 * record is created, and each record filled after that takes its node and yield from it. With
 * dcfValueFromYield the tree is built from the cash flow and yields are solved back from the
 * nodes' totals; otherwise the tree is solved for the run's value and its nodes already carry the
 * yields. A companion without capital expenditure then receives its tree from
 * GetNoCapExEquivalentYield, which must run before the companion builds.
 */
#include "model/scenarios/ORUTradScenario.h"

#include <cmath>

#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/tree/ORUKindTest.h"

TORUTradScenario::TORUTradScenario(TORUSaveableObject* AParent) : TORUScenario(AParent) {}

TORUTradScenario::~TORUTradScenario() {
  // The records go first: they point into the tree.
  TORUScenario::Reset();
}

void TORUTradScenario::Reset() {
  // The main record is still alive when the tree is freed on the next line, so its pointer to the
  // tree is cleared first.
  if (MainCFDataRecord()) MainCFDataRecord()->SetTradValuationObject(nullptr);
  SetMainTree(nullptr);
  TORUScenario::Reset();
}

namespace {
bool TreeRefersToAny(const TORUTraditionalValueBase* iNode,
                     const std::unordered_set<const TORUObject*>& iObjects) {
  if (!iNode) return false;
  if (iObjects.count(iNode->ORUObject())) return true;
  for (int i = 0; i < iNode->NumberOfChildren(); ++i)
    if (TreeRefersToAny(iNode->Child(i), iObjects)) return true;
  return false;
}
}  // namespace

bool TORUTradScenario::RefersToAny(const std::unordered_set<const TORUObject*>& iObjects) const {
  return TORUScenario::RefersToAny(iObjects) || TreeRefersToAny(FMainTree.get(), iObjects) ||
         TreeRefersToAny(FScenarioNoCapExMainValObj.get(), iObjects);
}

double TORUTradScenario::GetTotalOfTenancyTradValuations() const {
  return MainHoldingCFRecord() ? MainHoldingCFRecord()->GetTotalOfTenancyTradValuations() : 0;
}

// Does nothing here: these records get their yields from the tree in DataRecordFilled.
void TORUTradScenario::SetEquivalentYieldsForRecord(TORUCFDataRecord*, TORUObject*) {}

double TORUTradScenario::NetRunValue() const {
  // The run's value is a holding's value before purchase costs; the solve
  // compares the tree's value net of them.
  auto* holding = dynamic_cast<TORUHoldingObject*>(FMainObject);
  return holding ? holding->ReduceByPurchaseCosts(Cashflow->DCFValue, false) : Cashflow->DCFValue;
}

void TORUTradScenario::SetMainTree(std::unique_ptr<TORUTraditionalValueBase> iTree) {
  // The index is emptied before the assignment frees the nodes it was built from, then rebuilt for
  // the new tree.
  FMainTreeNodes.Clear();
  FMainTree = std::move(iTree);
  FMainTreeNodes.Build(FMainTree.get());
}

void TORUTradScenario::DataRecordCreated(TORUCFDataRecord* ioRecord) {
  // The yield case is tested first, so a companion also builds its own tree then. In the other
  // cases the companion moves its solved tree out, so each further build needs a new solve
  // beforehand.
  if (TradOrDCFCalculationType == dcfValueFromYield)
    SetMainTree(BuildTraditionalValue(*FMainObject, Cashflow));
  else if (ScenarioInNoCapExMode)
    SetMainTree(std::move(FScenarioNoCapExMainValObj));
  else
    SetMainTree(
        SolveTraditionalEquivalentYieldNetOfPurchaseCosts(*FMainObject, false, Cashflow, NetRunValue()));
  ioRecord->SetTradValuationObject(FMainTree.get());
}

void TORUTradScenario::DataRecordFilled(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  // The main record already has its node from DataRecordCreated; any other record is matched by
  // its object and stays without a node when the tree has none.
  TORUTraditionalValueBase* node = ioRecord->TradValuationObject();
  if (!node) {
    node = FMainTreeNodes.Find(iObject);
    if (!node || ORUIsCost(node->ORUObject())) return;  // cost nodes keep no yield
    ioRecord->SetTradValuationObject(node);
  }
  const double total = node->GetTotalValue();
  // A node worth nothing leaves the record's yield untouched, as there is no value to solve for.
  if (total == 0) return;
  if (TradOrDCFCalculationType != dcfValueFromYield) {
    ioRecord->EquivalentYieldWithoutPurchaseCostsWithoutLoans = node->EquivalentRate();
    return;
  }
  // Here the yields were inputs, so the single rate that reproduces the node's total is solved
  // for.
  auto* object = dynamic_cast<TORUCashFlowObject*>(iObject);
  if (!object) return;
  if (std::unique_ptr<TORUTraditionalValueBase> solved =
          SolveTraditionalEquivalentYield(*object, false, Cashflow, total))
    ioRecord->EquivalentYieldWithoutPurchaseCostsWithoutLoans = solved->EquivalentRate();
}

void TORUTradScenario::DoTrueEquivalentYieldPass() {
  if (FMainObject) SetTrueEquivalentYields(FMainObject);
}

void TORUTradScenario::SetTrueEquivalentYields(TORUObject* iObject) {
  if (auto* holding = ORUKindCast<TORUHoldingObject>(iObject))
    if (TORUCFDataRecord* record = RecordForPass(holding)) {
      // The target is the value already in the holding's record, so this pass must follow the
      // filling of the records; a zero or negative value is not solved.
      const double value = record->GetTraditionalValueWithoutPurchaseCosts();
      if (value > 0)
        if (std::unique_ptr<TORUTraditionalValueBase> solved =
                SolveTraditionalEquivalentYield(*holding, true, Cashflow, value))
          record->TrueEquivalentYieldWithoutLoans = solved->EquivalentRate();
    }
  // The walk goes on below holdings without a record or value, so those further down still get
  // their yield.
  for (int i = 0; i < iObject->NumberOfChildren(); ++i) SetTrueEquivalentYields(iObject->Child(i));
}

std::unique_ptr<TORUScenario> TORUTradScenario::CreateScenarioWithNoCapEx() {
  return std::make_unique<TORUTradScenario>(this);
}

double TORUTradScenario::GetNoCapExEquivalentYield() {
  std::unique_ptr<TORUTraditionalValueBase> tree = BuildTraditionalValue(*FMainObject, Cashflow);
  // The size of the expenditure is added back whatever its sign: a total of -200 with a run value
  // of 1000 gives 1200 to solve for. Without a tree the run value is used as it is.
  const double capEx = tree ? std::fabs(tree->GetTotalValueOfCapitalExpenditures()) : 0;
  Cashflow->TradValueNoCapEx = capEx + Cashflow->DCFValue;
  // The cast holds because CreateScenarioWithNoCapEx makes this class; the companion must exist by
  // now.
  auto* companion = static_cast<TORUTradScenario*>(FScenarioWithNoCapEx.get());
  companion->FScenarioNoCapExMainValObj =
      SolveTraditionalEquivalentYield(*FMainObject, false, Cashflow, Cashflow->TradValueNoCapEx);
  return companion->FScenarioNoCapExMainValObj ? companion->FScenarioNoCapExMainValObj->EquivalentRate() : 0;
}
