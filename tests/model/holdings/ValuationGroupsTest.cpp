/*
 * Checks the free functions that create, assign, reset and prune the valuation groups which
 * tenancies follow. The groups sit in one list held by the file's settings manager, so units of
 * different properties can share one. Each test builds estates and units on a fresh fixture, calls
 * the functions, then compares the list's descriptions in order and the group pointer each unit
 * resolves to. Index 0 starts out as the default group, "Standard", so added groups are looked up
 * from index 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUValuationGroups.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "tests/model/holdings/FileFixture.h"

namespace {

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::LetUnit;

struct GroupsFile : FileFixture {
  // Initialisers run in declaration order after the base class, so manager exists before the
  // portfolio, and the portfolio before its estate. Reordering these members would break that.
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();
  TORUTenancyValuationSettingsList& Groups() {
    return *manager->ValuationSettingsManager()->TenancyValuationSettingsList();
  }
  // Gives the descriptions in list order, so a comparison with it catches a missing, extra or
  // misplaced group at once.
  std::vector<std::string> Descriptions() {
    std::vector<std::string> names;
    for (int i = 0; i < Groups().NumberOfTenValSets(); ++i)
      names.push_back(Groups().GetTenValSet(i)->Description());
    return names;
  }
  TORUTenancy* Unit(TORUEstate& AEstate, const std::string& AName, double ARent = 10000) {
    TORUTenancy* t = LetUnit(AEstate, D(2014, 1, 1), ARent);
    t->UnitAddressName = AName;
    return t;
  }
  // Looks up whichever group is the default at the time of the call, not the one described as
  // "Standard". Once the default flag is cleared or moved it no longer stands for the same group.
  TORUTenancyValuationSettings* Standard() { return Groups().GetDefaultTenValSet(); }
};

}  // namespace

TEST(ValuationGroups, CovenantGroupsTakeTheDefaultRatesAndTheirUnits) {
  GroupsFile f;
  TORUDefaultSettings& defaults = *f.Groups().DefaultSettings();
  defaults.SetHardcoreRate(0.07);
  defaults.SetDiscountRate(0.09);
  TORUTenancy* prime = f.Unit(*f.estate, "A");
  prime->CovenantStrengthDescription = "prime";
  TORUTenancy* tertiary = f.Unit(*f.estate, "B");
  tertiary->CovenantStrengthDescription = "Tertiary";
  TORUTenancy* unset = f.Unit(*f.estate, "C");

  AddCovenantValuationGroups(*f.estate);

  // All three covenant groups are made, even Secondary, which no unit here has.
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", "Prime", "Secondary", "Tertiary"}));
  TORUTenancyValuationSettings* primeGroup = f.Groups().GetTenValSet(1);
  EXPECT_EQ(prime->TenValSets(), primeGroup) << "covenants compare without case";
  EXPECT_EQ(tertiary->TenValSets(), f.Groups().GetTenValSet(3));
  EXPECT_EQ(unset->TenValSets(), f.Standard());
  EXPECT_EQ(primeGroup->HardcoreRate(), 0.07);
  EXPECT_EQ(primeGroup->DiscountRate(), 0.09);
  EXPECT_EQ(primeGroup->LettingVoidInMonths(), 6);
  EXPECT_TRUE(primeGroup->OperateBreakClauses());
}

TEST(ValuationGroups, OverrentedGroupIsMadeOnceAndReused) {
  GroupsFile f;
  TORUTenancy* over = f.Unit(*f.estate, "Over", 120000);
  // The rent of 120,000 exceeds this ERV of 100,000, so the unit belongs in the group; the 90,000
  // rent below does not.
  over->ERV()->SetAmountUnweighted(Currency(100000.0));
  over->ERV()->SetUseGrowth(false);
  TORUTenancy* fair = f.Unit(*f.estate, "Fair", 90000);
  fair->ERV()->SetAmountUnweighted(Currency(100000.0));
  fair->ERV()->SetUseGrowth(false);

  TORUTenancyValuationSettings* group = AddOverrentedValuationGroup(*f.estate);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(AddOverrentedValuationGroup(*f.estate), group) << "run twice";
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", "Over Rented"}));
  EXPECT_EQ(over->TenValSets(), group);
  EXPECT_EQ(fair->TenValSets(), f.Standard());
  EXPECT_EQ(group->HardcoreRate(), 0.1);
  EXPECT_EQ(group->TopsliceRate(), 0.1);
  EXPECT_FALSE(group->UseDualRates());
  EXPECT_EQ(group->LettingVoidInMonths(), 6);
}

TEST(ValuationGroups, PerUnitNumbersTheGroundRentTwoAfterTheLastUnit) {
  GroupsFile f;
  std::vector<TORUTenancy*> units;
  for (const char* name : {"A", "B", "C"}) units.push_back(f.Unit(*f.estate, name));
  TORUTenancy* groundRent = f.estate->AddGroundRent();
  ASSERT_NE(groundRent, nullptr);

  AddValuationGroupPerUnit(*f.estate);

  // Standard, three units and one ground rent make five.
  ASSERT_EQ(f.Groups().NumberOfTenValSets(), 5);
  for (int i = 0; i < 3; ++i) {
    TORUTenancyValuationSettings* group = f.Groups().GetTenValSet(i + 1);
    EXPECT_EQ(group->Description(),
              std::to_string(i + 1) + " " + units[static_cast<size_t>(i)]->DisplayName());
    EXPECT_EQ(units[static_cast<size_t>(i)]->TenValSets(), group);
  }
  // The number in the description parts from the list index here: the units take 1 to 3, 4 is
  // skipped, and the ground rent at index 4 is called "5".
  EXPECT_EQ(f.Groups().GetTenValSet(4)->Description(), "5 " + groundRent->DisplayName());
  EXPECT_EQ(groundRent->TenValSets(), f.Groups().GetTenValSet(4));
}

TEST(ValuationGroups, PerPropertyAndPerUnitGroups) {
  GroupsFile f;
  TORUTenancy* a = f.Unit(*f.estate, "A");
  TORUTenancy* b = f.Unit(*f.estate, "B");
  TORUEstate* second = f.portfolio->AddEstate();
  TORUTenancy* c = f.Unit(*second, "C");

  AddValuationGroupPerProperty(*f.portfolio);
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", "1 " + f.estate->DisplayName(),
                                                        "2 " + second->DisplayName()}));
  EXPECT_EQ(a->TenValSets(), f.Groups().GetTenValSet(1));
  EXPECT_EQ(b->TenValSets(), f.Groups().GetTenValSet(1));
  EXPECT_EQ(c->TenValSets(), f.Groups().GetTenValSet(2));

  // Moves only this unit out of the property's group, and the description carries no leading
  // number, unlike those made in bulk.
  TORUTenancyValuationSettings* own = AddValuationGroupForUnit(*b);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Description(), b->DisplayName());
  EXPECT_EQ(b->TenValSets(), own);
  EXPECT_EQ(a->TenValSets(), f.Groups().GetTenValSet(1));
}

TEST(ValuationGroups, ResetFollowsTheDefaultAndKeepsGroupsOthersFollow) {
  GroupsFile f;
  TORUTenancy* a = f.Unit(*f.estate, "A");
  TORUTenancy* b = f.Unit(*f.estate, "B");
  TORUEstate* second = f.portfolio->AddEstate();
  TORUTenancy* c = f.Unit(*second, "C");
  AddValuationGroupForUnit(*a);
  TORUTenancyValuationSettings* shared = AddValuationGroupForUnit(*b);
  // Units are tied to groups by ID, so setting it is enough to make a unit of the second property
  // follow b's group.
  c->SetTenancyValuationSettingsID(shared->ORUID());
  AddValuationGroupForUnit(*c);  // then followed by nobody
  c->SetTenancyValuationSettingsID(shared->ORUID());

  ResetValuationGroups(*f.portfolio->GetEstate(0));
  EXPECT_EQ(a->TenValSets(), f.Standard());
  EXPECT_EQ(b->TenValSets(), f.Standard());
  EXPECT_EQ(c->TenValSets(), shared) << "another property's unit keeps its group";
  // Before the reset the list was Standard, a's, b's and c's groups. A group goes only if a reset
  // unit followed it and nobody still does: a's qualifies, b's is held by c, and c's own was never
  // followed by a reset unit.
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", b->DisplayName(), c->DisplayName()}))
      << "the group only this property followed goes; the one nobody followed stays";

  // Now c leaves the shared group too, so its last follower is gone and it is removed.
  ResetValuationGroups(*f.portfolio);
  EXPECT_EQ(c->TenValSets(), f.Standard());
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", c->DisplayName()}));
}

TEST(ValuationGroups, ResetWithoutADefaultMakesOneFromThePropertyName) {
  GroupsFile f;
  TORUTenancy* a = f.Unit(*f.estate, "A");
  // The unit still follows this group; only its standing as default is taken away, which forces
  // the reset to make another.
  f.Standard()->SetDefaultSetting(false);
  ResetValuationGroups(*f.estate);
  TORUTenancyValuationSettings* made = f.Groups().GetDefaultTenValSet();
  EXPECT_TRUE(made->DefaultSetting());
  EXPECT_EQ(made->Description(), f.estate->ShortName());
  EXPECT_EQ(a->TenValSets(), made);
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{f.estate->ShortName()}))
      << "the group the unit followed was no longer a default";
}

TEST(ValuationGroups, RemoveUnusedKeepsTheDefaultAndGroundRentGroups) {
  GroupsFile f;
  TORUTenancy* a = f.Unit(*f.estate, "A");
  TORUTenancy* groundRent = f.estate->AddGroundRent();
  ASSERT_NE(groundRent, nullptr);
  TORUTenancyValuationSettings* leased = AddValuationGroupForUnit(*groundRent);
  f.Groups().AddNewTenValSet()->SetDescription("Nobody");
  AddValuationGroupForUnit(*a);
  // Sends the unit back to the default, leaving its own group without a follower, like "Nobody".
  a->SetTenancyValuationSettingsID(f.Standard()->ORUID());

  // Works on the whole file and drops groups that never had a follower, which a reset leaves in
  // place.
  RemoveUnusedValuationGroups(*f.manager);
  EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Standard", groundRent->DisplayName()}));
  EXPECT_EQ(groundRent->TenValSets(), leased);
}
