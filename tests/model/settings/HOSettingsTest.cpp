/*
 * Checks the purchase and sale cost settings of holding objects and the list that finds a set by
 * its id or by its estate. A settings object carries plain cost rates and, separately, two lists
 * of cost lines. The list tests add, rename, destroy and merge sets, and compare every lookup with
 * a plain walk of the list, since a lookup must follow changes made directly on a set. Merging
 * moves sets from one list to another, so which list frees a set matters as well.
 */
#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUPurchaseCosts.h"

#include <array>
#include <memory>
#include <random>
#include <string>

TEST(HOSettings, CostLinesAndDefaults) {
  TORUHOValuationSettings s;
  EXPECT_EQ(s.StampDutyType(), sdtNone);
  EXPECT_EQ(s.PurchaseCosts(), 0);
  EXPECT_FALSE(s.PurchaseCostList()->IsSaleCost());
  EXPECT_TRUE(s.SaleCostList()->IsSaleCost());
  // The default cost lines do not feed the plain rates: the lines add up to 6.8% while
  // PurchaseCosts is still 0.
  EXPECT_NEAR(s.PurchaseCostList()->TotalCosts(), 0.068, 1e-15);
  EXPECT_NEAR(s.SaleCostList()->TotalCosts(), 0.018, 1e-15);

  TORUDefaultSettings d;
  d.SetPurchaseCosts(0.068);
  d.SetSaleCosts(0.018);
  d.SetIRRVoidExtension(4);
  s.SetDefaultSettings(&d);
  EXPECT_EQ(s.PurchaseCosts(), 0.068);
  EXPECT_EQ(s.SaleCosts(), 0.018);
  EXPECT_EQ(s.IRRVoidExtension(), 4);
  // The default now differs from the rate in the set, so the check would fail if the call without
  // a reset copied it.
  d.SetPurchaseCosts(0.1);
  s.SetDefaultSettingsObjectNoResetValues(&d);
  EXPECT_EQ(s.PurchaseCosts(), 0.068);
}

TEST(HOSettings, RoundTripReplacesCostLists) {
  TORUHOValuationSettings s;
  s.SetStampDutyType(sdtScotCom);
  s.SetCorrespondingEstateID("EST1");
  s.SetDifferentCostsForIRRExit(true);
  s.SetIRRExitPurchaseCosts(0.05);
  // A new settings object fills both lists with default lines. Clearing them here shows that a
  // load replaces the lines: the copy must have the one stored line, not that line added to the
  // defaults.
  s.PurchaseCostList()->ClearEntries();
  s.PurchaseCostList()->AddAnEntry("Legal", 3, 0.004);
  // Index 5 is not used by the three default sale lines, so this becomes a fourth one, and the
  // total goes from 0.018 to 0.02.
  s.SaleCostList()->AddAnEntry("Marketing", 5, 0.002);
  auto copy = ExpectRoundTrip<TORUHOValuationSettings>(&s);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StampDutyType(), sdtScotCom);
  EXPECT_EQ(copy->CorrespondingEstateID(), "EST1");
  EXPECT_TRUE(copy->DifferentCostsForIRRExit());
  EXPECT_EQ(copy->IRRExitPurchaseCosts(), 0.05);
  ASSERT_EQ(copy->PurchaseCostList()->Count(), 1);
  EXPECT_EQ(copy->PurchaseCostList()->ORUID(), s.PurchaseCostList()->ORUID());
  EXPECT_EQ(copy->SaleCostList()->Count(), 4);
  EXPECT_NEAR(copy->SaleCostList()->TotalCosts(), 0.02, 1e-15);
}

TEST(HOSettingsList, EstateSetsLookupsAndMerge) {
  TORUHOValuationSettingsList l;
  ASSERT_EQ(l.NumberOfHOValSets(), 1);
  // A new list already holds one set, the portfolio-wide one, which has no estate.
  TORUHOValuationSettings* portfolio = l.GetHOValSet(0);
  EXPECT_EQ(portfolio->CorrespondingEstateID(), "");
  EXPECT_EQ(l.GetHOValSet(std::string("stale")), nullptr);
  EXPECT_EQ(l.GetHOValSet(portfolio->ORUID()), portfolio);
  TORUHOValuationSettings* estate = l.AddNewHOValSet();
  estate->SetCorrespondingEstateID("E1");
  EXPECT_EQ(l.GetHOValSetForEstate("E1"), estate);
  // Estate ids are compared with case, so "e1" does not find "E1".
  EXPECT_EQ(l.GetHOValSetForEstate("e1"), nullptr);
  // This frees the set, so the estate pointer must not be used afterwards. Destroying the same
  // estate again finds nothing and changes nothing.
  l.DestroySettingForEstate("E1");
  EXPECT_EQ(l.NumberOfHOValSets(), 1);
  l.DestroySettingForEstate("E1");
  EXPECT_EQ(l.NumberOfHOValSets(), 1);

  auto* other = new TORUHOValuationSettingsList();
  other->AddNewHOValSet()->SetCorrespondingEstateID("E2");
  other->AddNewHOValSet()->SetCorrespondingEstateID("E3");
  other->AddNewHOValSet();  // no estate: stays behind like the portfolio-wide set
  l.MergeHOValSetsIntoList(other);
  // The other list had four sets. The two with an estate move behind the one already here, in
  // their order and with this list as their new parent, and the two without an estate stay where
  // they are.
  ASSERT_EQ(l.NumberOfHOValSets(), 3);
  EXPECT_EQ(l.GetHOValSet(1)->CorrespondingEstateID(), "E2");
  EXPECT_EQ(l.GetHOValSet(1)->Parent(), &l);
  EXPECT_TRUE(other->MergedIntoOtherList);
  EXPECT_EQ(other->NumberOfHOValSets(), 2);
  // The receiver may free a moved set before the merged list goes: the
  // merged list then frees only what stayed with it (no leak, no double free).
  l.DestroySettingForEstate("E3");
  delete other;
  EXPECT_EQ(l.GetHOValSetForEstate("E2"), l.GetHOValSet(1));
}

namespace {
// The first set of the list under the text, found by walking it.
TORUHOValuationSettings* FirstByWalk(const TORUHOValuationSettingsList& l, const std::string& text,
                                     bool estate) {
  // Walking by index makes the lowest position win when several sets share a text. The lookups are
  // held to this same rule.
  for (int i = 0; i < l.NumberOfHOValSets(); ++i) {
    TORUHOValuationSettings* set = l.GetHOValSet(i);
    if ((estate ? set->CorrespondingEstateID() : set->ORUID()) == text) return set;
  }
  return nullptr;
}

::testing::AssertionResult LookupsMatchWalk(const TORUHOValuationSettingsList& l,
                                            const std::vector<std::string>& texts) {
  // Each text is tried both as an id and as an estate id, so a text known to only one of the two
  // lookups must give null in the other.
  for (const std::string& text : texts) {
    if (l.GetHOValSet(text) != FirstByWalk(l, text, false))
      return ::testing::AssertionFailure() << "set with id \"" << text << "\"";
    if (l.GetHOValSetForEstate(text) != FirstByWalk(l, text, true))
      return ::testing::AssertionFailure() << "set for estate \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}
}  // namespace

// Sets share ids and estate ids, change them in place, go and come by merges:
// a lookup gives the first set in list order, as a walk of the list does.
TEST(HOSettingsList, LookupsFollowEveryChangeToTheSets) {
  TORUHOValuationSettingsList l;
  const std::array<std::string, 4> estates{"", "E1", "E2", "E3"};
  const std::array<std::string, 3> ids{"A", "B", "C"};
  // The fixed seed repeats the same sequence of changes on every run with the same library, so the
  // step number in a failure message can be reproduced.
  std::mt19937 random(7);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto anySet = [&] { return l.GetHOValSet(pick(l.NumberOfHOValSets())); };
  for (int step = 0; step < 800; ++step) {
    // Destroying by estate can take the last set away, and picking from zero sets would give the
    // distribution an invalid range.
    if (l.NumberOfHOValSets() == 0) l.AddNewHOValSet();
    switch (pick(6)) {
      case 0:
        l.AddNewHOValSet()->SetCorrespondingEstateID(estates[static_cast<size_t>(pick(4))]);
        break;
      case 1:
        anySet()->SetCorrespondingEstateID(estates[static_cast<size_t>(pick(4))]);
        break;
      case 2:
        // With only three ids to share, several sets soon have the same one, and the first in list
        // order must be found.
        anySet()->SetORUID(ids[static_cast<size_t>(pick(3))]);
        break;
      case 3:
        l.DestroySettingForEstate(estates[static_cast<size_t>(pick(4))]);
        break;
      case 4: {
        auto other = std::make_unique<TORUHOValuationSettingsList>();
        // Adding 1 skips the empty estate, so this set always moves in the merge. The set added
        // next has no estate and stays behind with the list's own first set, which is why two are
        // left to check.
        other->AddNewHOValSet()->SetCorrespondingEstateID(estates[static_cast<size_t>(1 + pick(3))]);
        other->AddNewHOValSet()->SetORUID(ids[static_cast<size_t>(pick(3))]);
        l.MergeHOValSetsIntoList(other.get());
        std::vector<std::string> theirs{other->GetHOValSet(0)->ORUID(), other->GetHOValSet(1)->ORUID()};
        // The list that gave a set away is checked as well, because its lookups must still match
        // the sets it kept.
        ASSERT_TRUE(LookupsMatchWalk(*other, theirs)) << "merged list, step " << step;
        break;
      }
      default:  // a set's own unique id back
        anySet()->SetORUID(TORUSaveableObject::GetORUID());
    }
    std::vector<std::string> texts(estates.begin(), estates.end());
    texts.insert(texts.end(), ids.begin(), ids.end());
    // Ids change from step to step, so the current ones are collected each time.
    for (int i = 0; i < l.NumberOfHOValSets(); ++i) texts.push_back(l.GetHOValSet(i)->ORUID());
    ASSERT_TRUE(LookupsMatchWalk(l, texts)) << "step " << step;
  }
}

TEST(HOSettingsList, RoundTripAndDefaults) {
  TORUHOValuationSettingsList l;
  l.AddNewHOValSet()->SetCorrespondingEstateID("E9");
  auto copy = ExpectRoundTrip<TORUHOValuationSettingsList>(&l);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->NumberOfHOValSets(), 2);
  EXPECT_EQ(copy->GetHOValSet(0)->ORUID(), l.GetHOValSet(0)->ORUID());
  EXPECT_EQ(copy->GetHOValSetForEstate("E9")->ORUID(), l.GetHOValSet(1)->ORUID());

  TORUDefaultSettings d;
  d.SetSaleCosts(0.02);
  copy->SetDefaultSettings(&d);
  EXPECT_EQ(copy->GetHOValSet(1)->SaleCosts(), 0.02);
  // The list also gives the defaults to sets that are added later, not just to those it held when
  // they were applied.
  EXPECT_EQ(copy->AddNewHOValSet()->SaleCosts(), 0.02);
}

TEST(CostSettingsList, KeepsOnlyCostGroups) {
  TORUCostValuationSettingsList l;
  EXPECT_EQ(l.NumberOfCostValSets(), 0);
  auto* group = new TORUCostValuationSettings(&l);
  group->SetDescription("Service charge");
  l.Test(group);
  // An object of another type is offered in the same way as the group, and the list must ignore
  // it.
  TORUHOValuationSettings stranger;
  l.Test(&stranger);
  ASSERT_EQ(l.NumberOfCostValSets(), 1);
  auto copy = ExpectRoundTrip<TORUCostValuationSettingsList>(&l);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->NumberOfCostValSets(), 1);
  EXPECT_EQ(copy->GetCostValSet(0)->Description(), "Service charge");
}
