// The portfolio tree's drop and command rules, without a window.
#include <gtest/gtest.h>

#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUTreeRules.h"
#include "tests/model/holdings/FileFixture.h"

namespace {

// Portfolio P: estate E1 with units a1 (with its own cost c1) and a2 and the
// estate's cost k1; estate E2 with unit b1.
struct TreeFile : kestro_test::FileFixture {
  // These initialisers run in the order of declaration: the portfolio must exist before Estate
  // adds to it, and E1 is made before E2 so that it comes first in the layout.
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* e1 = Estate("E1", {"a1", "a2"});
  TORUEstate* e2 = Estate("E2", {"b1"});

  // The body runs once both estates and their units are there. The cost k1 is added after the
  // units and so stands behind a2.
  TreeFile() {
    auto* a1 = static_cast<TORUTenancy*>(Named("a1"));
    a1->AddAdvancedCost()->SetDescription("c1");
    static_cast<TORUAdvancedCost*>(e1->AddAdvancedCost())->SetDescription("k1");
  }
  TORUEstate* Estate(const char* AName, std::initializer_list<const char*> AUnits) {
    TORUEstate* estate = portfolio->AddEstate();
    estate->EstateName = AName;
    for (const char* unit : AUnits) estate->AddBlankTenancy()->UnitAddressName = unit;
    return estate;
  }
  // The types are tried in turn, and whatever is not an estate, tenancy or cost is called P, which
  // in this tree is the portfolio. Names are unique here, so one name means one node.
  static std::string NameOf(const TORUObject* AObject) {
    if (auto* e = dynamic_cast<const TORUEstate*>(AObject)) return e->EstateName;
    if (auto* t = dynamic_cast<const TORUTenancy*>(AObject)) return t->UnitAddressName;
    if (auto* c = dynamic_cast<const TORUCost*>(AObject)) return c->Description();
    return "P";
  }
  // The estates, their children and the units' children, in order.
  std::string Layout() const {
    // Estates are parted by blanks and their children by commas, with a child's own children in
    // square brackets, as in E1(a1[c1],a2,k1). Comparing this one text checks parent and order
    // together.
    std::string text;
    for (int i = 0; i < portfolio->NumberOfChildren(); ++i) {
      const TORUObject* estate = portfolio->Child(i);
      text += (i ? " " : "") + NameOf(estate) + "(";
      for (int j = 0; j < estate->NumberOfChildren(); ++j) {
        const TORUObject* child = estate->Child(j);
        text += (j ? "," : "") + NameOf(child);
        // A child without children gets no brackets: a2, not a2[].
        if (child->NumberOfChildren() == 0) continue;
        text += "[";
        for (int k = 0; k < child->NumberOfChildren(); ++k) text += (k ? "," : "") + NameOf(child->Child(k));
        text += "]";
      }
      text += ")";
    }
    return text;
  }
  // The portfolio is answered first because the walk starts below it. The walk goes as deep as
  // Layout does and gives null for an unknown name, which the tests assert against before using
  // the node.
  TORUObject* Named(const std::string& AName) const {
    if (AName == "P") return portfolio;
    for (int i = 0; i < portfolio->NumberOfChildren(); ++i) {
      TORUObject* estate = portfolio->Child(i);
      if (NameOf(estate) == AName) return estate;
      for (int j = 0; j < estate->NumberOfChildren(); ++j) {
        TORUObject* child = estate->Child(j);
        if (NameOf(child) == AName) return child;
        for (int k = 0; k < child->NumberOfChildren(); ++k)
          if (NameOf(child->Child(k)) == AName) return child->Child(k);
      }
    }
    return nullptr;
  }
};

// The layout of a fresh TreeFile, and also the result expected where a drop changes nothing.
constexpr char kBefore[] = "E1(a1[c1],a2,k1) E2(b1)";

// Accepted and Layout are separate because an accepted drop need not change the tree: a1 dropped
// on its own estate E1 returns true and leaves everything in place.
struct TDropCase {
  const char* Name;
  const char* Dragged;
  const char* Target;
  bool Accepted;
  const char* Layout;  // after the drop
};

class TreeDrop : public ::testing::TestWithParam<TDropCase> {};

// Each case builds its own tree, so no drop affects the next. The rule is asked before the drop,
// while the node is still in its old place, and the drop must then return the same answer; for a
// refused drop the layout shows that nothing moved.
TEST_P(TreeDrop, FollowsTheTreeRules) {
  const TDropCase& c = GetParam();
  TreeFile file;
  ASSERT_EQ(file.Layout(), kBefore);
  TORUObject* dragged = file.Named(c.Dragged);
  TORUObject* target = file.Named(c.Target);
  ASSERT_TRUE(dragged && target);
  EXPECT_EQ(ORUCanDropOn(dragged, target), c.Accepted) << c.Dragged << " onto " << c.Target;
  EXPECT_EQ(ORUDropOn(dragged, target), c.Accepted) << c.Dragged << " onto " << c.Target;
  EXPECT_EQ(file.Layout(), c.Layout) << c.Dragged << " onto " << c.Target;
}

// A moved node takes its children along: a1 dropped on a2 gives a2,a1[c1]. A unit dropped on
// another estate lands behind the units there, as a2 does behind b1. The function at the end turns
// Name into the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, TreeDrop,
    ::testing::Values(
        TDropCase{"UnitOntoPortfolioIsRefused", "a1", "P", false, kBefore},
        TDropCase{"UnitOntoAnotherEstateMovesThere", "a2", "E2", true, "E1(a1[c1],k1) E2(b1,a2)"},
        TDropCase{"UnitOntoItsOwnEstateStays", "a1", "E1", true, kBefore},
        TDropCase{"UnitOntoAUnitOfAnotherEstateJoinsIt", "a2", "b1", true, "E1(a1[c1],k1) E2(b1,a2)"},
        TDropCase{"UnitOntoALaterSiblingLandsAfterIt", "a1", "a2", true, "E1(a2,a1[c1],k1) E2(b1)"},
        TDropCase{"UnitIntoItsOwnCostIsRefused", "a1", "c1", false, kBefore},
        // A tenancy takes no child by a drop, so the cost goes back where it was.
        TDropCase{"EstateCostOntoAUnitIsGivenBack", "k1", "b1", true, kBefore},
        // An estate puts a node after its last child of the same class, first when it has none.
        TDropCase{"UnitCostOntoAnEstateMovesThere", "c1", "E2", true, "E1(a1,a2,k1) E2(c1,b1)"},
        TDropCase{"EstateOntoAnEstateLandsAfterIt", "E1", "E2", true, "E2(b1) E1(a1[c1],a2,k1)"},
        TDropCase{"EstateOntoAUnitIsRefused", "E1", "b1", false, kBefore},
        TDropCase{"PortfolioIsNeverDragged", "P", "E1", false, kBefore},
        TDropCase{"NodeOntoItselfIsRefused", "a2", "a2", false, kBefore}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An empty Node, not a null pointer, stands for no selection, since the test reads its first
// character.
struct TCommandCase {
  const char* Name;
  TORUTreeCommand Command;
  const char* Node;  // "" for nothing selected
  bool Applies;
};

class TreeCommand : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(TreeCommand, AppliesToTheRightNodes) {
  const TCommandCase& c = GetParam();
  TreeFile file;
  // The empty name becomes a null node for the command rule. The assertion after it stops a
  // misspelt name from passing as nothing selected.
  const TORUObject* node = *c.Node ? file.Named(c.Node) : nullptr;
  ASSERT_TRUE(node || !*c.Node);
  EXPECT_EQ(ORUCommandApplies(c.Command, node), c.Applies) << "node " << c.Node;
}

using enum TORUTreeCommand;
// Adding a unit is allowed at an estate and also further down, at the cost c1 of unit a1, but not
// at the portfolio above. Adding a property is allowed at the portfolio or an estate, but not at a
// unit. Copying and deleting are both refused for the portfolio.
INSTANTIATE_TEST_SUITE_P(
    Rules, TreeCommand,
    ::testing::Values(TCommandCase{"AddPropertyToAPortfolio", tcAddProperty, "P", true},
                      TCommandCase{"AddPropertyBesideAnEstate", tcAddProperty, "E1", true},
                      TCommandCase{"NoPropertyAddedAtAUnit", tcAddProperty, "a1", false},
                      TCommandCase{"NothingSelectedTakesNoCommand", tcAddProperty, "", false},
                      TCommandCase{"AddUnitAtAnEstate", tcAddTenancy, "E1", true},
                      TCommandCase{"AddUnitBelowAUnitsCost", tcAddTenancy, "c1", true},
                      TCommandCase{"NoUnitAddedAtAPortfolio", tcAddTenancy, "P", false},
                      TCommandCase{"HeadLeaseAtAUnit", tcAddHeadLease, "b1", true},
                      TCommandCase{"PortfolioIsNotCopied", tcCopy, "P", false},
                      TCommandCase{"UnitIsCopied", tcCopy, "a1", true},
                      TCommandCase{"PortfolioIsNotDeleted", tcDelete, "P", false},
                      TCommandCase{"EstateIsDeleted", tcDelete, "E2", true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
