/*
 * Exercises a schedule of floor areas and the rent worked out from it. The list holds ground floor
 * zones, ancillary areas, basic lines, other income, specifications and adjustments; a Zone A rate
 * set on the list is handed to the zones and ancillary areas, whose weighted areas turn it into
 * rent. Changes travel the other way, from an item up to its list, which raises its own notice and
 * modified flag. Most tests build a small list in code and check its totals, while later ones
 * convert its units, save and reload it, and look up its classes by key. Tests that depend on the
 * time or on number formats hold those fixed with a guard.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/holdings/ORUAccommodation.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "tests/model/settings/RoundTrip.h"

namespace {

// A zoned schedule with the given number of zones of 20 sq ft each.
std::unique_ptr<TORUAccommodationList> ZonedShop(int AZones) {
  auto list = std::make_unique<TORUAccommodationList>();
  list->SetAccommodationType(accZoned);
  // Only the area is set here. Names, sort indexes and denominators come from the order in which
  // the zones are added, so the zones of one shop differ although their areas are equal.
  for (int i = 0; i < AZones; ++i) list->AddGFAccommodation()->SetArea(20);
  return list;
}

}  // namespace

TEST(Accommodation, NewListDefaults) {
  // The guard must stand before the list, which takes its dates from the clock as it is built. A
  // time of 10:30 shows the difference between the two dates: the analysis date keeps the time of
  // day, the transaction date drops it.
  ClockGuard clock(EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
  TORUAccommodationList list;
  EXPECT_EQ(list.Description(), "New Analysis");
  EXPECT_EQ(list.AccommodationType(), accGeneric);
  EXPECT_EQ(list.AmortisationPeriodInMonths(), 60);
  EXPECT_DOUBLE_EQ(list.AnalysisDate(), EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
  EXPECT_DOUBLE_EQ(list.TransactionDate(), EncodeDate(2024, 3, 15));
  EXPECT_EQ(list.FloorType(), aftNetInt);
  EXPECT_EQ(list.ReviewClause(), arcShell);
  // A new list already counts as modified, so tests that watch this flag have to clear it first.
  EXPECT_TRUE(list.Modified());
  EXPECT_EQ(list.NumberOfGFAccommodations(), 0);
  // An index outside the list gives null, not an error.
  EXPECT_EQ(list.GFAccommodation(0), nullptr);
}

TEST(Accommodation, FiveZonesHalvingBackWithRemainderAtATwelfth) {
  auto list = ZonedShop(5);
  list->SetZoneARate(100);
  struct Row {
    const char* name;
    double denominator;
    double erv;  // area 20 x 100 / denominator
  };
  const Row rows[] = {{"Zone A", 1, 2000},
                      {"Zone B", 2, 1000},
                      {"Zone C", 4, 500},
                      {"Zone D", 8, 250},
                      {"Remainder", 12, 2000.0 / 12}};
  // The loop below follows the pointers it gets by index, so a wrong count has to stop the test
  // here.
  ASSERT_EQ(list->NumberOfGFAccommodations(), 5);
  for (int i = 0; i < 5; ++i) {
    const TORUZonedAccommodation* zone = list->GFAccommodation(i);
    EXPECT_EQ(zone->AccUnitName(), rows[i].name);
    EXPECT_EQ(zone->Denominator(), rows[i].denominator) << rows[i].name;
    EXPECT_EQ(zone->SortIndex(), i + 1) << rows[i].name;
    EXPECT_EQ(zone->Use(), "Retail (Zone A)");
    EXPECT_NEAR(zone->TotalERV(), rows[i].erv, 1e-9) << rows[i].name;
  }
  // The weighted areas add up to 39.1667, which at a rate of 100 gives the 3916.6667 expected
  // below; the remainder contributes 20 / 12 x 100 = 166.67 of it.
  EXPECT_NEAR(list->GFAccommodation(4)->TotalERV(), 166.67, 0.005);
  EXPECT_NEAR(list->GetGFWeightedArea(), 20 + 10 + 5 + 2.5 + 20.0 / 12, 1e-12);
  EXPECT_NEAR(list->GetGFERV(), 3916.6667, 1e-4);
  // The five names are used up, so a sixth zone gets a general name and denominator 1. It
  // therefore counts at the full Zone A rate until a denominator is set.
  EXPECT_EQ(list->GetNextZoneName(), "New Zone");
  TORUZonedAccommodation* sixth = list->AddGFAccommodation();
  EXPECT_EQ(sixth->AccUnitName(), "New Zone");
  EXPECT_EQ(sixth->Denominator(), 1);
  EXPECT_EQ(sixth->ERVWeighting(), 1);
}

TEST(Accommodation, ZoneARateIsPassedDownRoundedToFourDecimals) {
  auto list = ZonedShop(2);
  TORUAncillaryAccommodation* basement = list->AddAncillaryAccommodation();
  TORUBasicAccommodation* basic = list->AddBasicAccommodation();
  // The rate has five decimals on purpose. The list keeps it as given, while the items receive it
  // as a Currency with four, so the two no longer match exactly.
  list->SetZoneARate(12.34567);
  EXPECT_EQ(list->ZoneARate(), 12.34567);
  for (int i = 0; i < 2; ++i) {
    // Currency counts in ten-thousandths, so the raw value 123457 is 12.3457.
    EXPECT_EQ(list->GFAccommodation(i)->ParentZoneARate(), Currency::FromRaw(123457));
    EXPECT_EQ(list->GFAccommodation(i)->ERVPerSqUnit(), 12.3457);
  }
  EXPECT_EQ(basement->ERVPerSqUnit(), 12.3457);
  EXPECT_EQ(basic->ParentZoneARate(), Currency());  // basic lines keep their own rate

  // A rate of 0 leaves the items' rates as they were.
  list->SetZoneARate(10);
  basement->SetArea(100);
  // The list takes the 0, so the ground floor rent falls to 0, but the basement keeps the 10 it
  // was given before and still earns 100. The two totals can therefore rest on different rates
  // after this call.
  list->SetZoneARate(0);
  EXPECT_EQ(basement->ERVPerSqUnit(), 10);
  EXPECT_EQ(list->GetGFERV(), 0);
  EXPECT_DOUBLE_EQ(basement->TotalERV(), 100 * 10 / 10.0);  // zoned ancillary at a tenth
}

TEST(Accommodation, ZoneARateChangeSendsOneDataChangedNotice) {
  auto list = ZonedShop(3);
  int data = 0, display = 0;
  // The handlers are attached after the zones were added, so the counts start at 0 and leave out
  // any notices from the setup.
  list->OnDataChanged = [&data](TORUObject*) { ++data; };
  list->OnAnlysisDisplayChanged = [&display](TORUObject*) { ++display; };
  // Building the list leaves the flag set; without this reset the check for Modified below would
  // pass whatever the rate change did.
  list->SetModified(false);
  list->SetZoneARate(50);
  // The rate goes to three zones, yet listeners hear of it once, not once per zone.
  EXPECT_EQ(data, 1);
  EXPECT_EQ(display, 1);
  EXPECT_TRUE(list->Modified());
  list->SetZoneARate(50);  // unchanged
  EXPECT_EQ(data, 1);
  list->GFAccommodation(1)->SetArea(30);  // an item's notice reaches the list
  EXPECT_EQ(data, 2);
}

TEST(Accommodation, ManualITZAReplacesTheZones) {
  auto list = ZonedShop(3);
  list->SetZoneARate(100);
  // The figure is entered first and takes effect when the manual mode is switched on. From then on
  // it stands in for the zones' own weighted total of 20 + 10 + 5 = 35.
  list->SetManualITZAFigure(85.5);
  list->SetManualITZA(true);
  EXPECT_EQ(list->GetGFWeightedArea(), 85.5);
  EXPECT_EQ(list->GetTotalWeightedGroundFloorArea(false), 85.5);
  // With true the method gives the plain area, 3 x 20 = 60, which the manual figure does not
  // touch.
  EXPECT_EQ(list->GetTotalWeightedGroundFloorArea(true), 60);
  // The rent follows the manual figure: 85.5 x 100 = 8550.
  EXPECT_EQ(list->GetGFERV(), 8550);
  // Each zone reports 0 in this mode, so the ground floor's rent is carried by the manual figure
  // alone.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->GFAccommodation(i)->TotalERV(), 0);
    EXPECT_EQ(list->GFAccommodation(i)->WeightedArea(), 0);
  }
  TStringList zones;
  list->GetListOfGroundFloorZones(zones, true);
  ASSERT_EQ(zones.Count(), 1);
  EXPECT_EQ(zones[0], "All Ground Floor");
  EXPECT_TRUE(list->AddGFAccommodation()->ManualITZA());  // new zones follow the list
}

TEST(Accommodation, RoundingAndExclusionOfTheGroundFloor) {
  struct Case {
    const char* name;
    bool round;
    bool excludeSecond;
    double gfArea, gfWeighted, totalWeighted;
  };
  // Two zones of 10.4 at the full rate.
  const Case cases[] = {
      {"plain", false, false, 20.8, 20.8, 20.8},
      {"rounded: once (21) vs after each zone (10, 20.4 -> 20)", true, false, 20.8, 21, 20},
      {"excluded zone still in the total weighted area", false, true, 10.4, 10.4, 20.8},
  };
  // A fresh list for each case keeps the rounding and exclusion flags of one case out of the next.
  for (const Case& c : cases) {
    TORUAccommodationList list;
    list.SetAccommodationType(accZoned);
    for (int i = 0; i < 2; ++i) {
      TORUZonedAccommodation* zone = list.AddGFAccommodation();
      // Without this the second zone would be a Zone B at half weight, and the expected totals
      // would not be plain sums of 10.4.
      zone->SetDenominator(1);
      zone->SetArea(10.4);
    }
    list.SetRoundITZAValue(c.round);
    list.GFAccommodation(1)->SetExcludeAreaFromTotal(c.excludeSecond);
    EXPECT_NEAR(list.GetGFArea(), c.gfArea, 1e-12) << c.name;
    EXPECT_NEAR(list.GetGFWeightedArea(), c.gfWeighted, 1e-12) << c.name;
    EXPECT_NEAR(list.GetTotalWeightedGroundFloorArea(false), c.totalWeighted, 1e-12) << c.name;
  }
}

TEST(Accommodation, AncillaryWeightingsAndOwnRates) {
  TORUAccommodationList list;  // generic
  TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
  area->SetArea(1000);
  area->SetERVPerSqUnit(10);
  area->SetPercentageWeighting(50);
  EXPECT_EQ(area->WeightedArea(), 500);
  EXPECT_EQ(area->TotalERV(), 5000);
  EXPECT_EQ(list.GetAncillaryWeightedArea(), 500);
  // An own rate is charged on the full area and passes over the 50 % weighting: 1000 x 7 = 7000,
  // not 3500.
  area->SetUseOtherRate(true);
  area->SetOtherRate(7);
  EXPECT_EQ(area->TotalERV(), 7000);
  // The area has moved from one total to the other. It is counted in exactly one of them, so their
  // sum does not include it twice.
  EXPECT_EQ(list.GetTotalWeightedAncillaryAreaLinkedToRate(), 0);
  EXPECT_EQ(list.GetTotalOfAncillaryRentNotLinkedToRate(), 7000);
  EXPECT_EQ(list.GetTotalArea(), 1000);
  EXPECT_EQ(list.GetTotalERV(), 7000);
  // An area with its own rate keeps its weighting when given a denominator.
  area->SetDenominator(4);
  EXPECT_EQ(area->Denominator(), 0);
  EXPECT_EQ(area->ERVWeighting(), 1);
}

TEST(Accommodation, OfficesScheduleCountsBasicLinesInTheRentOnly) {
  TORUAccommodationList list;
  list.SetAccommodationType(accOffices);
  TORUBasicAccommodation* line = list.AddBasicAccommodation();
  EXPECT_EQ(line->AccUnitName(), "New Accommodation");
  // A basic line starts with its own rate switched on, so setting OtherRate below is enough to
  // give it a rent.
  EXPECT_TRUE(line->UseOtherRate());
  line->SetArea(2500);
  line->SetOtherRate(22.5);
  list.AddOtherIncome()->SetRent(1200);
  // The basic line's area is left out of the general total and has a total of its own, but its
  // rent is included: 2500 x 22.5 = 56,250, plus 1,200 of other income.
  EXPECT_EQ(list.GetTotalArea(), 0);
  EXPECT_EQ(list.GetBasicAccommodationTotalArea(), 2500);
  EXPECT_EQ(list.GetTotalERV(), 2500 * 22.5 + 1200);
}

TEST(Accommodation, NewLinesNamesUsesAndSortIndexes) {
  struct Case {
    const char* name;
    TORUAccommodationType type;
    // Expected names in the order of adding. The zoned kind starts with a basement, so its floor
    // names last for five areas and those of the other kinds for four; after that each area is a
    // "New Area".
    const char* names[6];
    // The use expected of the area at index 1, the second one added; index 0 is checked separately
    // because a zoned shop has its basement there.
    const char* firstUse;
    double denominator;
  };
  const Case cases[] = {
      {"zoned",
       accZoned,
       {"Basement", "Ground Floor", "First Floor", "Second Floor", "Third Floor", "New Area"},
       "Ancillary",
       10},
      {"generic",
       accGeneric,
       {"Ground Floor", "First Floor", "Second Floor", "Third Floor", "New Area", "New Area"},
       "Sales",
       0},
      {"A3",
       accA3,
       {"Ground Floor", "First Floor", "Second Floor", "Third Floor", "New Area", "New Area"},
       "Ancillary",
       0},
  };
  for (const Case& c : cases) {
    TORUAccommodationList list;
    list.SetAccommodationType(c.type);
    for (int i = 0; i < 6; ++i) {
      TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
      EXPECT_EQ(area->AccUnitName(), c.names[i]) << c.name << " " << i;
      EXPECT_EQ(area->SortIndex(), i + 1) << c.name;
      EXPECT_EQ(area->AccommodationType(), c.type) << c.name;
      EXPECT_EQ(area->Denominator(), c.denominator) << c.name;
      EXPECT_EQ(area->PercentageWeighting(), 100) << c.name;
    }
    // The basement of a zoned shop is "Ancillary"; the others take the kind's use.
    EXPECT_EQ(list.AncillaryAccommodation(1)->Use(), c.firstUse) << c.name;
    EXPECT_EQ(list.AncillaryAccommodation(0)->Use(), c.type == accGeneric ? "Sales" : "Ancillary") << c.name;
  }
  TORUAccommodationList list;
  // Other incomes and specifications start their sort indexes at 2, zones and ancillary areas at
  // 1. Each kind counts for itself, so two incomes do not push the specification beyond 2.
  EXPECT_EQ(list.AddOtherIncome()->SortIndex(), 2);
  EXPECT_EQ(list.AddOtherIncome()->SortIndex(), 3);
  EXPECT_EQ(list.AddSpecification()->SortIndex(), 2);
  EXPECT_TRUE(list.Specification(0)->IsBlank());
  EXPECT_EQ(list.AddGFAccommodation()->SortIndex(), 1);
  // Given an area and a rate, the line is named "Overall" instead of taking the next floor name,
  // and its rent is 1500 x 12.5 = 18,750.
  TORUAncillaryAccommodation* overall = list.AddAncillaryAccommodation(1500, 12.5);
  EXPECT_EQ(overall->AccUnitName(), "Overall");
  EXPECT_EQ(overall->TotalERV(), 1500 * 12.5);
}

TEST(Accommodation, TypeChangeReachesAncillaryAreas) {
  TORUAccommodationList list;
  TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
  int changes = 0;
  list.OnAccommodationTypeChanged = [&changes](TORUObject*) { ++changes; };
  list.SetModified(false);
  list.SetAccommodationType(accA3);
  EXPECT_EQ(area->AccommodationType(), accA3);
  EXPECT_EQ(changes, 1);
  // The change of type reaches the areas and raises its own event, but does not mark the list as
  // modified. Code that relies on the flag to notice changes will not see this one.
  EXPECT_FALSE(list.Modified());
}

TEST(Accommodation, ListMaintenance) {
  TORUAccommodationList list;
  TORUOtherAccommodation* a = list.AddOtherIncome();
  TORUOtherAccommodation* b = list.AddOtherIncome();
  TORUOtherAccommodation* c = list.AddOtherIncome();
  b->SetExternalReference("EXT-B");
  EXPECT_EQ(list.GetOtherIncomeForID("EXT-B"), b);
  EXPECT_EQ(list.GetOtherIncomeForID("ext-b"), nullptr);  // exact match only
  // The same lookup also finds an item by its own ORUID, so a search key may be either kind of
  // identifier.
  EXPECT_EQ(list.GetOtherIncomeForID(a->ORUID()), a);
  // The moved item takes the place of the second argument, which shifts down: a, b, c becomes c,
  // a, b.
  list.MoveOtherAccom(c, a);
  EXPECT_EQ(list.OtherIncome(0), c);
  EXPECT_EQ(list.OtherIncome(1), a);
  TORUOtherAccommodation stranger;
  list.MoveOtherAccom(&stranger, a);  // not in the list: nothing
  list.DeleteOtherIncome(&stranger);
  // There are three items, so index 7 is out of range and the call changes nothing. The null item
  // below is turned away too, which is why the count is still 3.
  list.DeleteOtherIncome(7);
  EXPECT_EQ(list.AddOtherIncome(nullptr), nullptr);
  EXPECT_EQ(list.NumberOfOtherIncomes(), 3);
  list.DeleteOtherIncome(b);
  EXPECT_EQ(list.NumberOfOtherIncomes(), 2);
  EXPECT_EQ(list.OtherIncome(2), nullptr);
  // Moves and deletions have changed the positions; this call brings each item's stored index into
  // line, so the item at position 1 holds 1.
  list.SortOutIndexes();
  EXPECT_EQ(list.OtherIncome(1)->AccommodationIndex(), 1);

  list.SetAccommodationType(accZoned);
  list.AddGFAccommodation()->SetUse("Retail");
  list.AddAncillaryAccommodation()->SetUse("Storage");
  // Differs from the zone's use only in case. Uses are compared without regard to case and the
  // first spelling is kept, so "Retail" appears once.
  list.AddAncillaryAccommodation()->SetUse("retail");
  TStringList uses;
  list.GetListOfDifferentUses(uses, true);
  EXPECT_EQ(uses.CommaText(), "Retail,Storage");
  list.ResetAccommodationList();
  EXPECT_EQ(list.NumberOfOtherIncomes(), 0);
  EXPECT_EQ(list.NumberOfGFAccommodations(), 0);
  EXPECT_EQ(list.AmortisationPeriodInMonths(), 60);
}

TEST(Accommodation, FormattedAreaAndMemorySize) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();  // UK
  TORUAccommodationList list;
  // The size of the empty list is the base line, so the checks below depend on what each added
  // item contributes and not on an absolute number of bytes.
  const int own = list.GetMemorySize();
  list.AddBasicAccommodation();
  list.AddSpecification();
  EXPECT_EQ(list.GetMemorySize(), own);  // basic lines and specifications are not counted
  TORUZonedAccommodation* zone = list.AddGFAccommodation();
  zone->SetArea(1234.56);
  // The UK settings above supply the comma, and the area is rounded to one decimal: 1234.56 is
  // shown as 1,234.6.
  EXPECT_EQ(zone->AreaAsFormattedString(), "1,234.6");
  EXPECT_EQ(list.GetMemorySize(), own + zone->GetMemorySize());
}

TEST(Accommodation, MetricConversionAndBack) {
  auto list = ZonedShop(2);
  TORUAncillaryAccommodation* area = list->AddAncillaryAccommodation();
  area->SetArea(300);
  list->SetZoneARate(55);
  TORUOtherAccommodation* income = list->AddOtherIncome();
  income->SetRent(900);
  // Areas are multiplied by 0.0929 and rates divided by it, so rent stays the same: a zone of 20
  // becomes 1.858 and the rate of 55 about 592.03. The total remains (20 + 10 + 30) x 55 + 900 =
  // 4,200, where 30 is the ancillary area of 300 at a tenth.
  list->ConvertFromImperialToMetric();
  EXPECT_TRUE(list->DimensionsAreMetric());
  EXPECT_NEAR(list->GFAccommodation(0)->Area(), 20 * 0.0929, 1e-12);
  EXPECT_NEAR(list->ZoneARate(), 55 / 0.0929, 1e-9);
  EXPECT_NEAR(list->GetTotalERV(), (20 + 10 + 30) * 55 + 900, 0.05);  // rents survive (rate rounded to 4 dp)
  list->ConvertFromMetricToImperial();
  EXPECT_FALSE(list->DimensionsAreMetric());
  EXPECT_NEAR(list->GFAccommodation(1)->Area(), 20, 1e-12);
  EXPECT_NEAR(area->Area(), 300, 1e-12);
  EXPECT_NEAR(list->ZoneARate(), 55, 1e-12);
  EXPECT_NEAR(area->ERVPerSqUnit(), 55, 1e-12);
  // Other income is a plain amount with no area behind it, so neither conversion changes it.
  EXPECT_EQ(income->Rent(), 900);
}

TEST(Accommodation, RoundTripsThroughTheValuationFile) {
  // A new list stamps its analysis date from the clock; holding the time still keeps the run
  // repeatable.
  ClockGuard clock(EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
  auto list = ZonedShop(3);
  list->SetDescription("Unit 4 letting");
  list->SetZoneARate(87.5);
  list->SetRentFreePeriodInMonths(6);
  list->SetTargetRentForDeductions(Currency::FromDouble(3000.25));
  list->SetFloorType(aftGrossInt);
  list->SetNotes("Front\r\nand back");
  list->GFAccommodation(2)->SetExcludeAreaFromTotal(true);
  TORUAncillaryAccommodation* own = list->AddAncillaryAccommodation();
  own->SetArea(400);
  own->SetUseOtherRate(true);
  own->SetOtherRate(4.25);
  list->AddAncillaryAccommodation()->SetArea(250);
  list->AddOtherIncome()->SetRent(500);
  list->AddBasicAccommodation()->SetArea(75);
  list->AddSpecification()->SetSpecification("Air conditioning");
  TORUAccAdjustment* gf = list->AddGFAdjustment();
  gf->SetPercentageAdjustment(-0.1);
  TORUAccAdjustment* overall = list->AddAncillaryAdjustment();
  overall->SetAdjustmentModel(amAmount);
  overall->SetAmountAdjustment(250);
  TORUAccAdjustment* zoneAdj = list->AddGFAdjustment();
  zoneAdj->SetAppliesTo(atParticularZone);
  // The adjustment names its zone by external reference, not by pointer, so the link can be
  // written to the file as text.
  zoneAdj->SetParticularAccID(list->GFAccommodation(1)->ExternalReference());
  // Cleared so that the reloaded copy can be expected to come back unmodified, which the check
  // near the end builds on.
  list->SetModified(false);

  auto copy = ExpectRoundTrip<TORUAccommodationList>(list.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->NumberOfGFAccommodations(), 3);
  EXPECT_EQ(copy->NumberOfAncillaryAccommodations(), 2);
  EXPECT_EQ(copy->NumberOfOtherIncomes(), 1);
  EXPECT_EQ(copy->NumberOfBasicAccommodations(), 1);
  EXPECT_EQ(copy->NumberOfSpecifications(), 1);
  EXPECT_EQ(copy->NumberOfGFAdjustments(), 2);
  EXPECT_EQ(copy->NumberOfAncillaryAdjustments(), 1);
  EXPECT_EQ(copy->GFAdjustment(1)->AppliesTo(), atParticularZone);
  EXPECT_EQ(copy->Notes(), "Front\r\nand back");
  EXPECT_FALSE(copy->Modified());
  EXPECT_EQ(copy->GetTotalArea(), list->GetTotalArea());
  EXPECT_EQ(copy->GetTotalERV(), list->GetTotalERV());
  EXPECT_EQ(copy->GFAdjustment(0)->GetValue(), list->GFAdjustment(0)->GetValue());
  // The items must point at the copy and carry its id; a pointer left on the original list would
  // send their notices to the wrong owner.
  EXPECT_EQ(copy->GFAccommodation(0)->Parent(), copy.get());
  EXPECT_EQ(copy->GFAccommodation(0)->ParentID(), copy->ORUID());
  // The reloaded items are wired to the reloaded list.
  copy->AncillaryAccommodation(1)->SetArea(260);
  // The copy was unmodified a few checks earlier, so only the area's notice passing up to it can
  // have set the flag.
  EXPECT_TRUE(copy->Modified());

  // Adjustments are sorted by what they apply to when loaded.
  list->AddAncillaryAdjustment()->SetAppliesTo(atGFUserSpecifiedText);
  auto sorted = Reloaded<TORUAccommodationList>(list.get());
  ASSERT_TRUE(sorted);
  // The new adjustment was added on the ancillary side but applies to the ground floor, so loading
  // moves it over: two on each side before saving become three and one.
  EXPECT_EQ(sorted->NumberOfGFAdjustments(), 3);
  EXPECT_EQ(sorted->GFAdjustment(2)->AppliesTo(), atGFUserSpecifiedText);
  EXPECT_EQ(sorted->NumberOfAncillaryAdjustments(), 1);
}

TEST(Accommodation, AllClassesHaveTheirKeys) {
  const TORUClassInfo* infos[] = {
      &TORUAccommodationList::StaticClassInfo(),  &TORUAccommodation::StaticClassInfo(),
      &TORUZonedAccommodation::StaticClassInfo(), &TORUAncillaryAccommodation::StaticClassInfo(),
      &TORUBasicAccommodation::StaticClassInfo(), &TORUOtherAccommodation::StaticClassInfo(),
      &TORUAccSpecification::StaticClassInfo(),   &TORUAccAdjustment::StaticClassInfo(),
  };
  // The lookup has to work both ways: the class gives its name as key, and the key gives back the
  // very same class info, compared by address and not by content.
  for (const TORUClassInfo* info : infos) {
    EXPECT_EQ(ClassKeyFor(*info), info->ClassName());
    EXPECT_EQ(&ClassInfoForKey(info->ClassName()), info);
  }
  // 39 published properties of its own after the 9 inherited (Notes keeps its place).
  EXPECT_EQ(TORUAccommodationList::StaticClassInfo().Properties().size(), 9u + 38u);
  EXPECT_EQ(TORUAccommodation::StaticClassInfo().Properties().size(), 9u + 12u);
}
