/*
 * Checks how cash-flow objects work together as a tree. Questions about settings and reported
 * errors travel up through the parents to the root, while valuation types, scenarios and cache
 * flags set on an object are passed down to its descendants. FakeManager is the root, answering
 * with settings it owns and recording errors; Node is a simple branch or leaf that joins its
 * parent as it is built. Tests act on one end of a small tree and look at the other. Objects
 * without a parent are covered as well: they answer with null, zero or default settings they make
 * themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUFolders.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUValuationSettingsManager.h"

namespace {

// The root of a file answers the upward calls, as the portfolio manager does.
class FakeManager : public TORUCashFlowObject {
 public:
  // The base class is built before the Defaults member exists, so it cannot take its starting type
  // from there. The type is therefore set twice, in the defaults that children ask for and on the
  // root itself.
  FakeManager() : TORUCashFlowObject(nullptr) {
    Defaults.SetCalcType(vtDCF);
    SetValuationType(vtDCF);
  }
  TORUDefaultSettings* DefaultSettings() override { return &Defaults; }
  TORUValuationSettingsManager* ValuationSettingsManager() override { return &Manager; }
  TORUGlobalValuationSettings* GlobalValuationSettings() override {
    return Manager.GlobalValuationSettings();
  }
  void ReportValuationError(const std::string& AActual, const std::string& AUser,
                            TORUCashFlowObject* AObject) override {
    Errors.push_back(AActual + "|" + AUser);
    ErrorObjects.push_back(AObject);
  }
  // Clearing is done by setting null at the root: the setter hands the value down, so the whole
  // tree loses its scenario in one call.
  void ClearLastDCFScenarios() override { SetLastDCFScenario(nullptr); }
  void ClearLastTradScenarios() override { SetLastTradScenario(nullptr); }
  void ClearLastIRRScenarios() override { SetLastIRRScenario(nullptr); }

  TORUDefaultSettings Defaults;
  TORUValuationSettingsManager Manager;
  // Errors and ErrorObjects are filled in the same call, so entries with the same index belong
  // together.
  std::vector<std::string> Errors;
  std::vector<TORUCashFlowObject*> ErrorObjects;
};

class Node : public TORUCashFlowObject {
 public:
  // A node with a parent adds itself to that parent's children, so the tests create it with new
  // and do not delete it themselves. Nodes with a null parent stand alone and can live on the
  // stack.
  explicit Node(TORUObject* AParent, TTradSensitivityType AType = tstNone)
      : TORUCashFlowObject(AParent), FType(AType) {
    if (AParent) AParent->AddChild(this, -1);
  }
  // A leaf answers with the type it was given. A node with children leaves the answer to the base
  // class, which is the code under test.
  TTradSensitivityType GetTradSensitivityType() override {
    return NumberOfChildren() > 0 ? TORUCashFlowObject::GetTradSensitivityType() : FType;
  }

 private:
  TTradSensitivityType FType;
};

// Stand-ins for scenarios: only their addresses are stored.
int gScenarioA = 0;
// The pointer leads to an int, so it may be stored and compared but must not be followed.
TORUScenario* ScenarioA() { return reinterpret_cast<TORUScenario*>(&gScenarioA); }

}  // namespace

TEST(CashFlowObject, UpwardCallsReachTheRoot) {
  FakeManager root;
  Node* estate = new Node(&root);
  // The unit sits two levels below the root, so each answer has to pass through the estate.
  Node* unit = new Node(estate);
  EXPECT_EQ(unit->ValuationType(), vtDCF) << "a new object starts from the defaults' calculation type";
  EXPECT_EQ(unit->DefaultSettings(), &root.Defaults);
  EXPECT_EQ(unit->ValuationSettingsManager(), &root.Manager);
  EXPECT_EQ(unit->GlobalValuationSettings(), root.Manager.GlobalValuationSettings());
  unit->ReportValuationError("boom", "Please check", unit);
  ASSERT_EQ(root.Errors.size(), 1u);
  EXPECT_EQ(root.Errors[0], "boom|Please check");
  EXPECT_EQ(root.ErrorObjects[0], unit);
}

// The parent as a cash-flow object, asked after each move to a parent of
// another class, is the class table's own answer.
TEST(CashFlowObject, CashFlowParentFollowsTheParentsClass) {
  FakeManager root;
  TORUGrowth growth;
  TORUTenancy tenancy(nullptr);
  Node node(nullptr);
  Node unit(nullptr);
  // Neighbouring entries differ in class, and some parents come back after others, with a null in
  // between. An answer kept from an earlier parent would therefore show up as a mismatch.
  TORUObject* const parents[] = {&root, &growth, &tenancy, nullptr, &node, &growth, &root, &tenancy, &growth};
  for (TORUObject* parent : parents) {
    unit.SetParent(parent);
    const bool is = parent && parent->ClassInfo().InheritsFrom(TORUCashFlowObject::StaticClassInfo());
    EXPECT_EQ(unit.CashFlowParent(), is ? static_cast<TORUCashFlowObject*>(parent) : nullptr)
        << (parent ? parent->ClassInfo().ClassName() : "no parent");
  }
  // Detached while the last parent still exists, before the locals are destroyed.
  unit.SetParent(nullptr);
}

TEST(CashFlowObject, WithoutARootUpwardCallsAnswerNothing) {
  Node lone(nullptr);
  EXPECT_EQ(lone.ValuationSettingsManager(), nullptr);
  EXPECT_EQ(lone.GlobalValuationSettings(), nullptr);
  EXPECT_EQ(lone.ScenarioManager(), nullptr);
  EXPECT_FALSE(lone.SetUpUnitsNotIncludedInValuationList());
  lone.ReportValuationError("x", "y", &lone);  // nowhere to go: nothing happens
  lone.ClearLastDCFScenarios();
  TORUDefaultSettings* own = lone.DefaultSettings();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(lone.DefaultSettings(), own) << "the object keeps the defaults it made";
}

// Orphans made while defaults are shared start from the shared read; each
// still reads its own when asked, and objects with a parent ask it.
TEST(CashFlowObject, OrphansMadeWhileDefaultsAreSharedStartFromThem) {
  TORUFolders::SettingsDirectory();
  auto saveCalcType = [](TValType AType) {
    auto file = TORUDefaultSettings::CreateDefaultSettingsObject();
    file->SetCalcType(AType);
    file->SaveDefaultSettings();
  };
  saveCalcType(vtDCF);
  {
    // The scope reads the saved defaults now, while they say vtDCF. The vtIRR saved on the next
    // line no longer affects the type an orphan starts with, only the settings it reads for
    // itself.
    TORUCashFlowObject::TSharedDefaults shared;
    saveCalcType(vtIRR);  // after the shared read
    Node orphan(nullptr);
    EXPECT_EQ(orphan.ValuationType(), vtDCF) << "from the shared read";
    ASSERT_NE(orphan.DefaultSettings(), nullptr);
    EXPECT_EQ(orphan.DefaultSettings()->CalcType(), vtIRR) << "its own, read when first asked";
    FakeManager root;
    root.Defaults.SetCalcType(vtTrad);
    Node* child = new Node(&root);
    EXPECT_EQ(child->ValuationType(), vtTrad) << "an object with a parent asks the parent";
    {
      // A nested scope makes a read of its own and so finds vtIRR; when it ends, the outer scope's
      // vtDCF applies again.
      TORUCashFlowObject::TSharedDefaults inner;
      EXPECT_EQ(Node(nullptr).ValuationType(), vtIRR) << "the innermost scope serves";
    }
    EXPECT_EQ(Node(nullptr).ValuationType(), vtDCF) << "the outer scope again";
  }
  EXPECT_EQ(Node(nullptr).ValuationType(), vtIRR) << "no scope: read in the constructor";
  // The file still holds vtIRR; left in place, it would become the starting type of orphans in
  // later tests.
  std::filesystem::remove(TORUDefaultSettings().DefaultSettingsFileName());
}

TEST(CashFlowObject, WritersPushDownTheTree) {
  FakeManager root;
  Node* estate = new Node(&root);
  Node* unit = new Node(estate);
  // Setters are called on the root alone, once the tree is complete; the unit shows what was
  // handed down.
  root.SetValuationType(vtTrad);
  root.SetIgnoreEarlySales(true);
  root.SetValuationIsZero(true);
  root.SetTradOrDCFCalculationType(dcfYieldFromValue);
  EXPECT_EQ(unit->ValuationType(), vtTrad);
  EXPECT_TRUE(unit->IgnoreEarlySales());
  EXPECT_TRUE(unit->ValuationIsZero());
  EXPECT_EQ(unit->TradOrDCFCalculationType(), dcfValueFromYield)
      << "the calculation type stays on the object";
  root.SetLastDCFScenario(ScenarioA());
  EXPECT_EQ(unit->LastDCFScenario(), ScenarioA());
  root.SetForSensitivityNoWarnings();
  EXPECT_TRUE(unit->NoValuationWarnings());
}

TEST(CashFlowObject, RemovingAChildClearsEveryScenarioOfTheFile) {
  FakeManager root;
  Node* estate = new Node(&root);
  Node* unit = new Node(estate);
  new Node(estate);
  root.SetLastDCFScenario(ScenarioA());
  root.SetLastTradScenario(ScenarioA());
  // Index 1 is the unnamed second node, so the unit at index 0 stays valid for the checks below.
  // The root is checked too: the removal happens under the estate, but the scenarios are cleared
  // from the top.
  ASSERT_TRUE(estate->DestroyChild(1, false));
  EXPECT_EQ(root.LastDCFScenario(), nullptr);
  EXPECT_EQ(unit->LastDCFScenario(), nullptr);
  EXPECT_EQ(unit->LastTradScenario(), nullptr);
}

TEST(CashFlowObject, LastValuesWithNoFlaggedAncestorStayZero) {
  FakeManager root;
  Node* estate = new Node(&root);
  Node* unit = new Node(estate);
  // Nothing in this tree has been valued or flagged; the answer is then 0, and the same holds for
  // an object with no parent.
  EXPECT_EQ(unit->LastValueWithPurchaseCosts(), 0);
  EXPECT_EQ(unit->LastValueWithoutPurchaseCosts(), 0);
  Node lone(nullptr);
  EXPECT_EQ(lone.LastValueWithPurchaseCosts(), 0);
}

TEST(CashFlowObject, LastValuedAndBeingValuedObjects) {
  FakeManager root;
  Node* estate = new Node(&root);
  Node* first = new Node(estate);
  Node* second = new Node(estate);
  // The second node is flagged before the first, so finding the first shows that position in the
  // tree decides, not the order of flagging.
  second->SetLastValuedObject(true);
  first->SetLastValuedObject(true);
  EXPECT_EQ(root.FindLastValuedObject(), first) << "depth first, in child order";
  root.ClearLastValuedObject();
  EXPECT_EQ(root.FindLastValuedObject(), nullptr);
  EXPECT_EQ(second->GetObjectBeingValued(), nullptr);
  estate->SetObjectBeingValued(true);
  // This search goes upwards: the flag is on the estate, and the node below it finds it there.
  EXPECT_EQ(second->GetObjectBeingValued(), estate);
}

TEST(CashFlowObject, IncludedOnlyAfterAPassingSelfCheck) {
  Node lone(nullptr);
  EXPECT_FALSE(lone.IncludeInValuation()) << "not yet validated";
  lone.ValidateSelf();
  EXPECT_TRUE(lone.IncludeInValuation());
  // Excluding an object by hand takes effect even though its self check has passed.
  lone.SetIncludeInValuation(false);
  EXPECT_FALSE(lone.IncludeInValuation());
}

TEST(CashFlowObject, TradSensitivityTypeOverChildren) {
  struct Case {
    const char* name;
    std::vector<TTradSensitivityType> children;
    TTradSensitivityType expected;
  };
  const Case cases[] = {
      {"cap and none give cap", {tstCap, tstNone}, tstCap},
      {"cap and hardcore give all rates", {tstCap, tstHardcore}, tstAllRates},
      {"none and none give none", {tstNone, tstNone}, tstNone},
      {"no tenancies give none", {}, tstNone},
  };
  for (const Case& c : cases) {
    FakeManager root;
    Node* estate = new Node(&root);
    // Each child reports a fixed type and the estate combines them: "none" adds nothing to a cap,
    // while two different rates widen the result to all rates.
    for (TTradSensitivityType t : c.children) new Node(estate, t);
    EXPECT_EQ(estate->GetTradSensitivityType(), c.expected) << c.name;
  }
}

TEST(CashFlowObject, IncomeCacheFlagsCoverTheSubtree) {
  FakeManager root;
  Node* estate = new Node(&root);
  Node* unit = new Node(estate);
  root.BuildIncomeChangesAndCache();
  EXPECT_TRUE(unit->HaveBuiltIncomeChanges());
  // Clearing reaches only downwards: the unit below the estate loses its flag, the root above
  // keeps it.
  estate->ClearIncomeChangesCache();
  EXPECT_FALSE(unit->HaveBuiltIncomeChanges());
  EXPECT_TRUE(root.HaveBuiltIncomeChanges());
  EXPECT_EQ(unit->GetNetRentAtDate(45000, true, true), 0) << "no income-change list";
}

TEST(CashFlowObject, BeginValuationPreparesTheSubtree) {
  FakeManager root;
  // The node in the middle has no name here; the unit is reached through it, which shows that
  // preparation goes deeper than the root's direct children.
  Node* unit = new Node(new Node(&root));
  root.BeginValuation();
  EXPECT_TRUE(unit->HaveDonePrepareForValuation());
}
