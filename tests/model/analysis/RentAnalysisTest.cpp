/*
 * Checks the rent arithmetic of an accommodation list against figures worked by hand. A target
 * rent is turned into a zone A rate by taking off rent that does not depend on that rate, then the
 * yearly value of any incentives, and dividing by the weighted area. Adjustments enter either as a
 * percentage, which scales the area or rent they are linked to, or as an amount. The remaining
 * tests cover the values of those incentives and adjustments, their exchange codes, and the
 * references and names by which adjustments find their targets.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/holdings/ORUAccommodation.h"
#include "platform/StringList.h"

namespace {

// Zones A and B of 20 sq ft each: a weighted area of 20 + 10 = 30.
std::unique_ptr<TORUAccommodationList> ShopAB() {
  auto list = std::make_unique<TORUAccommodationList>();
  list->SetAccommodationType(accZoned);
  list->AddGFAccommodation()->SetArea(20);
  list->AddGFAccommodation()->SetArea(20);
  return list;
}

// AP is a fraction, so 0.1 means 10% and a negative value is a reduction. The same adjustment is
// handed back so that a caller can go on to set the particular item it points at.
TORUAccAdjustment* Percentage(TORUAccAdjustment* AAdj, TORUAccAdjustmentType AType, double AP) {
  AAdj->SetAppliesTo(AType);
  AAdj->SetPercentageAdjustment(AP);
  return AAdj;
}

}  // namespace

// Incentives lower only the rate with deductions, while own-rate areas, other income and
// adjustments move both rates alike. That is why the deductions flag is true just in the rows
// where the two rates differ.
TEST(RentAnalysis, ZoneARateFromATargetRentOf3000) {
  struct Case {
    const char* name;  // the schedule's worked examples, or a hand calculation
    std::function<void(TORUAccommodationList&)> setUp;
    double withDeductions, withoutDeductions;
    bool areDeductions;
  };
  // The amortisation period is not set in these rows, and the expected figures rest on its default
  // of 60 months. Changing that default would change each of the incentive rows.
  const Case cases[] = {
      {"zones A and B: 3000 / 30", [](TORUAccommodationList&) {}, 100, 100, false},
      {"6 of 60 months rent free: (3000 - 300) / 30",
       [](TORUAccommodationList& l) { l.SetRentFreePeriodInMonths(6); }, 90, 100, true},
      {"3 months explicit fit-out within it: (3000 - 150) / 30",
       [](TORUAccommodationList& l) {
         // Explicit fit-out months come out of the rent-free period before it is valued: 6 - 3 = 3
         // months, and 3 / 60 of 3000 is 150.
         l.SetRentFreePeriodInMonths(6);
         l.SetFitOutPeriodInMonths(3);
         l.SetFitOutPeriodExplicit(true);
       },
       95, 100, true},
      {"fit-out period without the flag: still 300 off",
       [](TORUAccommodationList& l) {
         l.SetRentFreePeriodInMonths(6);
         l.SetFitOutPeriodInMonths(3);
       },
       90, 100, true},
      {"capital contribution 10000 over 60 months: 2000 a year off",
       [](TORUAccommodationList& l) { l.SetCapitalContributionCurrency(10000); }, 1000.0 / 30, 100, true},
      {"own-rate area 100 at 5 and other income 500: 2000 / 30",
       [](TORUAccommodationList& l) {
         // The area brings 100 x 5 = 500 whatever the zone A rate is, so with the other income
         // 1000 comes off the rent and the weighted area stays at 30.
         TORUAncillaryAccommodation* a = l.AddAncillaryAccommodation();
         a->SetArea(100);
         a->SetUseOtherRate(true);
         a->SetOtherRate(5);
         l.AddOtherIncome()->SetRent(500);
       },
       2000.0 / 30, 2000.0 / 30, false},
      {"-10% on an own-rate area of 500: (3000 - 500 + 50) / 30",
       [](TORUAccommodationList& l) {
         // A percentage on an own-rate area changes the money and not the weighting: 10% of 500
         // gives 50 back, so 2550 / 30 is 85.
         TORUAncillaryAccommodation* a = l.AddAncillaryAccommodation();
         a->SetArea(100);
         a->SetUseOtherRate(true);
         a->SetOtherRate(5);
         Percentage(l.AddAncillaryAdjustment(), atParticularAncillary, -0.1)->SetParticularAccID(a->ORUID());
       },
       85, 85, false},
      {"+10% on a basement of 100 at a tenth: 3000 / (30 + 10 + 1)",
       [](TORUAccommodationList& l) {
         // With no rate of its own the area is weighted at a tenth, 100 giving 10, and the 10%
         // then adds 1 to the divisor instead of changing the rent.
         TORUAncillaryAccommodation* a = l.AddAncillaryAccommodation();
         a->SetArea(100);
         Percentage(l.AddAncillaryAdjustment(), atParticularAncillary, 0.1)->SetParticularAccID(a->ORUID());
       },
       3000.0 / 41, 3000.0 / 41, false},
      {"-10% on the whole ground floor: 3000 / 27",
       [](TORUAccommodationList& l) { Percentage(l.AddGFAdjustment(), atGroundFloor, -0.1); }, 3000.0 / 27,
       3000.0 / 27, false},
      {"ground-floor user text adds nothing beside +10% overall and GF: 3000 / 33",
       [](TORUAccommodationList& l) {
         // The text entry carries a percentage on purpose, to show that it is ignored. If it
         // counted, the divisor would fall below 33.
         Percentage(l.AddGFAdjustment(), atGFUserSpecifiedText, -0.1);
         Percentage(l.AddAncillaryAdjustment(), atOverallAndGFAdj, 0.1);
       },
       3000.0 / 33, 3000.0 / 33, false},
      {"GF amount 500 with +10% overall and GF: (3000 - 550) / 33",
       [](TORUAccommodationList& l) {
         // The overall percentage also acts on the fixed ground-floor amount, so 500 becomes 550
         // off the rent, while the area of 30 becomes 33.
         TORUAccAdjustment* gf = l.AddGFAdjustment();
         gf->SetAdjustmentModel(amAmount);
         gf->SetAmountAdjustment(500);
         Percentage(l.AddAncillaryAdjustment(), atOverallAndGFAdj, 0.1);
       },
       2450.0 / 33, 2450.0 / 33, false},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh shop, since the set-up and the calculation both change the list.
    auto list = ShopAB();
    c.setUp(*list);
    const TZoneACalcRec r = list->CalculateZoneARateFromTargetRent(3000, true);
    EXPECT_NEAR(r.ZoneAWithDeductions, c.withDeductions, 1e-9) << c.name;
    EXPECT_NEAR(r.ZoneAWithoutDeductions, c.withoutDeductions, 1e-9) << c.name;
    EXPECT_EQ(r.AreDeductions, c.areDeductions) << c.name;
    // The stored rates are compared exactly because they must be the very values returned. Only
    // the hand-worked figures above need a tolerance.
    EXPECT_EQ(list->ZoneARate(), r.ZoneAWithDeductions) << c.name;
    EXPECT_EQ(list->ZoneARateNoIncentives(), r.ZoneAWithoutDeductions) << c.name;
    EXPECT_EQ(list->TargetRentForDeductions(), Currency::FromInt(3000)) << c.name;
  }
}

// Each incentive is turned into a yearly sum over the 60 months: 6 / 60 of 3000 is 300, 10000 over
// five years is 2000 and 5000 is 1000, together 3300. An amortisation period of zero gives no
// deduction instead of a division by zero.
TEST(RentAnalysis, IncentiveValues) {
  auto list = ShopAB();
  list->SetRentFreePeriodInMonths(6);
  list->SetCapitalContributionCurrency(10000);
  list->SetFitOutAllowanceCurrency(5000);
  EXPECT_TRUE(list->AreThereIncentives());
  EXPECT_EQ(list->GetValueOfRentFreeDeductionFromRent(3000), 300);
  EXPECT_EQ(list->GetValueOfCapitalContribution(), 2000);
  EXPECT_EQ(list->GetValueOfFitOutAllowance(), 1000);
  EXPECT_EQ(list->GetTotalOfDeductions(3000), 3300);
  list->SetAmortisationPeriodInMonths(0);  // nothing to spread over
  EXPECT_EQ(list->GetTotalOfDeductions(3000), 0);

  TORUAccommodationList plain;
  EXPECT_FALSE(plain.AreThereIncentives());
  // Fit-out months alone are not an incentive. They count once the explicit flag is set, the same
  // rule the zone A calculation follows.
  plain.SetFitOutPeriodInMonths(3);
  EXPECT_FALSE(plain.AreThereIncentives());
  plain.SetFitOutPeriodExplicit(true);
  EXPECT_TRUE(plain.AreThereIncentives());
}

TEST(RentAnalysis, OfficesGiveNoZoneARateAndERVSayLeavesTheRate) {
  TORUAccommodationList offices;
  offices.SetAccommodationType(accOffices);
  offices.AddBasicAccommodation()->SetArea(1000);
  // A rate is put in beforehand so that the test can tell "left alone" from "set to 0". Offices
  // return zero rates and keep the 7, yet the target rent is still recorded.
  offices.SetZoneARateNoIncentives(7);
  const TZoneACalcRec r = offices.CalculateZoneARateFromTargetRent(3000, true);
  EXPECT_EQ(r.ZoneAWithDeductions, 0);
  EXPECT_EQ(r.ZoneAWithoutDeductions, 0);
  EXPECT_FALSE(r.AreDeductions);
  EXPECT_EQ(offices.ZoneARateNoIncentives(), 7);
  EXPECT_EQ(offices.TargetRentForDeductions(), Currency::FromInt(3000));

  auto shop = ShopAB();
  shop->SetZoneARate(42);
  shop->SetERVSay(1500);
  // The rent comes from ERVSay here, and 1500 / 30 = 50 goes only to the rate without incentives.
  // The 42 entered as the zone A rate must survive.
  shop->CalculateZoneARateFromERVSay();
  EXPECT_EQ(shop->ZoneARate(), 42);
  EXPECT_EQ(shop->ZoneARateNoIncentives(), 50);
  EXPECT_EQ(shop->TargetRentForDeductions(), Currency::FromInt(1500));

  TORUAccommodationList empty;  // no weighted area: both rates stay 0
  EXPECT_EQ(empty.CalculateZoneARateFromTargetRent(3000, false).ZoneAWithoutDeductions, 0);
}

TEST(RentAnalysis, AdjustmentValuesFollowTheirLinkedRents) {
  auto list = ShopAB();
  // Zone A gives 20 x 100 = 2000 and zone B, at half the rate, 1000. With the 5000 and 400 added
  // below the whole list comes to 8400, which is where the 840 for "overall" comes from.
  list->SetZoneARate(100);  // ground floor ERV 3000
  TORUAncillaryAccommodation* upper = list->AddAncillaryAccommodation();
  upper->SetArea(500);  // zoned: a tenth of 100 -> 5000
  list->AddOtherIncome()->SetRent(400);
  struct Case {
    const char* name;
    bool groundFloor;
    TORUAccAdjustmentType type;
    std::string particular;
    double expected;  // 10% of the linked rent
  };
  const Case cases[] = {
      {"whole ground floor", true, atGroundFloor, "", 300},
      {"zone B", true, atParticularZone, list->GFAccommodation(1)->ExternalReference(), 100},
      {"missing zone", true, atParticularZone, "nowhere", 0},
      {"overall", false, atOverall, "", 840},
      {"ancillary", false, atAncillary, "", 500},
      {"particular ancillary", false, atParticularAncillary, upper->ExternalReference(), 500},
      {"other income", false, atOtherIncome, "", 40},
      {"user text", false, atUserSpecifiedText, "", 0},
  };
  for (const Case& c : cases) {
    TORUAccAdjustment* adj = c.groundFloor ? list->AddGFAdjustment() : list->AddAncillaryAdjustment();
    Percentage(adj, c.type, 0.1)->SetParticularAccID(c.particular);
    EXPECT_NEAR(adj->GetValue(), c.expected, 1e-9) << c.name;
    // The adjustment is removed from the list it was added to before the next row. Left in place,
    // it would be counted in the totals checked after the loop.
    if (c.groundFloor) {
      list->DeleteGFAdjustment(adj);
    } else {
      list->DeleteAncillaryAdjustment(adj);
    }
  }
  TORUAccAdjustment* gf = Percentage(list->AddGFAdjustment(), atGroundFloor, -0.1);  // -300
  // This type works on the rents after the ground-floor adjustments, not on the bare 8400. The
  // order matters: 8400 - 300 = 8100, and 10% of that is 810.
  TORUAccAdjustment* both = Percentage(list->AddAncillaryAdjustment(), atOverallAndGFAdj, 0.1);
  EXPECT_NEAR(both->GetValue(), (8400 - 300) * 0.1, 1e-9);
  EXPECT_NEAR(list->GetTotalAdjustments(), -300 + 810, 1e-9);
  // The net adjustment is -300 + 810 = 510, so the total is 8910.
  EXPECT_NEAR(list->GetTotalERVAndAdjustments(), 8400 + 510, 1e-9);
  list->DeleteGFAdjustment(gf);
  TORUAccAdjustment loose;  // no handler: a percentage counts nothing
  loose.SetPercentageAdjustment(0.5);
  EXPECT_EQ(loose.GetValue(), 0);
}

// The letter depends on what the adjustment applies to and, for some types, on its sign. Zero is
// not treated as a reduction: the ground floor gives B at 0 and A at -0.05, and the overall type
// gives E below zero and F above it.
TEST(RentAnalysis, ExchangeLetters) {
  struct Case {
    TORUAccAdjustmentType type;
    double value;
    const char* code;
  };
  const Case cases[] = {
      {atGroundFloor, 0, "B"},
      {atGroundFloor, -0.05, "A"},
      {atAncillary, -1, "C"},
      {atBasicIncome, 1, "D"},
      {atOverall, -1, "E"},
      {atOverall, 1, "F"},
      {atParticularZone, 0, "H"},
      {atParticularBasic, -1, "I"},
      {atParticularAncillary, 1, "J"},
      {atOtherIncome, -1, "K"},
      {atParticularOther, 1, "N"},
      {atOverallAndGFAdj, -1, "O"},
      {atUserSpecifiedText, 1, "Q"},
      {atGFUserSpecifiedText, 1, "P"},
  };
  for (const Case& c : cases) {
    TORUAccAdjustment adj;
    adj.SetAppliesTo(c.type);
    adj.SetPercentageAdjustment(c.value);
    EXPECT_EQ(adj.GetZelmoraAdjustmentType(), c.code) << EnumInfoOf(c.type).NameOf(c.type) << " " << c.value;
  }
  // The two values have opposite signs so that the letter shows which one was read. The -250 gives
  // the reduction letter A, even though the unused percentage is positive.
  TORUAccAdjustment amount;  // the amount counts when the model is amAmount
  amount.SetAdjustmentModel(amAmount);
  amount.SetPercentageAdjustment(0.5);
  amount.SetAmountAdjustment(-250);
  EXPECT_EQ(amount.GetZelmoraAdjustmentType(), "A");

  // Reading is wider than writing: lower case is accepted, and both "S" and "o" mean generic.
  // Writing gives one letter for each type, so a generic list read from "o" is written back as
  // "S".
  const struct {
    const char* code;
    TORUAccommodationType type;
  } kinds[] = {{"S", accGeneric},    {"o", accGeneric}, {"a", accA3},  {"F", accOffices},
               {"I", accIndustrial}, {"Z", accZoned},   {"", accZoned}};
  for (const auto& k : kinds)
    EXPECT_EQ(TORUAccommodationList::GetAccTypeFromZelmoraCode(k.code), k.type) << k.code;
  // The two arrays are matched by position and the loop bound is a plain 5, so a new type needs an
  // entry in both and a new bound.
  const TORUAccommodationType all[] = {accZoned, accGeneric, accA3, accOffices, accIndustrial};
  const char* codes[] = {"Z", "S", "A", "F", "I"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TORUAccommodationList::GetZelmoraCodeFromAccType(all[i]), codes[i]);
}

// Clearing sets each external reference to the object's own id. Adjustments that point at an old
// reference must be moved in the same step, or they would find no target and their value would
// drop to 0.
TEST(RentAnalysis, ClearingExternalReferencesKeepsParticularAdjustmentsPointing) {
  auto list = ShopAB();
  list->SetZoneARate(100);
  TORUZonedAccommodation* zoneB = list->GFAccommodation(1);
  zoneB->SetExternalReference("IMPORT-ZB");
  list->SetExternalReference("IMPORT-LIST");
  TORUAccAdjustment* adj = Percentage(list->AddGFAdjustment(), atParticularZone, 0.1);
  adj->SetParticularAccID("IMPORT-ZB");
  // This reference matches nothing in the list, so there is no id to move it to and it is kept as
  // it stands.
  TORUAccAdjustment* missing = Percentage(list->AddAncillaryAdjustment(), atParticularOther, 0.1);
  missing->SetParticularAccID("IMPORT-NONE");
  list->ClearExternalReferences();
  EXPECT_EQ(adj->ParticularAccID(), zoneB->ORUID());
  EXPECT_EQ(zoneB->ExternalReference(), zoneB->ORUID());
  EXPECT_EQ(list->ExternalReference(), list->ORUID());
  EXPECT_EQ(missing->ParticularAccID(), "IMPORT-NONE");
  EXPECT_NEAR(adj->GetValue(), 100, 1e-9);  // zone B's 1000 x 10%
}

// Each kind gets the same three items, but the names offered differ. A zoned list shows its
// ancillary area and leaves out the basic one, while the other kinds here do the reverse and offer
// "All Areas".
TEST(RentAnalysis, ListOfOtherAdjustmentsByKind) {
  struct Case {
    TORUAccommodationType type;
    const char* expected;
  };
  const Case cases[] = {
      {accZoned,
       "\"Overall excl. GF Adj\",Overall,\"All Ancillary\",\"All Other Income\",Basement,\"New Income\""},
      {accGeneric,
       "\"Overall excl. GF Adj\",\"All Areas\",\"All Other Income\",\"Ground Floor\",\"New Income\""},
      {accOffices,
       "\"Overall excl. GF Adj\",\"All Areas\",\"All Other Income\",\"New Accommodation\",\"New Income\""},
  };
  for (const Case& c : cases) {
    TORUAccommodationList list;
    list.SetAccommodationType(c.type);
    list.AddAncillaryAccommodation();
    list.AddBasicAccommodation();
    list.AddOtherIncome();
    TStringList names;
    // The entry put in first is absent from the expected text, so the call must clear the caller's
    // list and not add to it.
    names.Add("stale");
    list.GetListOfOtherAdjustments(names, true, true, true);
    // CommaText puts quotes round names that contain spaces, which is why Overall and Basement
    // appear without them. The comparison also fixes the order of the names.
    EXPECT_EQ(names.CommaText(), c.expected) << EnumInfoOf(c.type).NameOf(c.type);
  }
}
