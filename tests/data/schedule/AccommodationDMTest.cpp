// The accommodation datasets: zone weighting, ancillary rents, adjustments,
// the round trip into the tenancy's accommodation list and cancelling.

#include <gtest/gtest.h>

#include "data/schedule/dmKestroAccommodation.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Random.h"

namespace {

// Each test gets a new tenancy and new datasets. The usual path is to fill the tenancy's list,
// load it with ConvertToCDS, change the datasets and check the totals or what ConvertFromCDS
// writes back.
class AccommodationDM : public ::testing::Test {
 protected:
  // AWeighting is a percentage: 100 counts the full rent, 50 half of it.
  void AddAncillary(double AArea, double ARate, double AWeighting, bool AExclude = false) {
    dm.cdAccAncillary.Append();
    dm.cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(AArea);
    dm.cdAccAncillary.FieldByName("AncillaryRate").SetAsFloat(ARate);
    dm.cdAccAncillary.FieldByName("ERVWeighting").SetAsFloat(AWeighting);
    dm.cdAccAncillary.FieldByName("ExcludeArea").SetAsBoolean(AExclude);
    dm.cdAccAncillary.Post();
  }
  void AddAdjustment(double APercent, const char* AAppliesTo) {
    // Leaves the new record open, so the kind can still be set before Post. AAppliesTo is "G" for
    // ground floor, "A" for ancillary, "O" for overall, or empty.
    dm.AddAdjustment(APercent);
    dm.cdAdjustments.FieldByName("AppliesTo").SetAsString(AAppliesTo);
    dm.cdAdjustments.Post();
  }

  // Members are built in the order declared, so the seed is fixed before the tenancy and the
  // datasets exist, and the guard is the last to go.
  RandomSeedGuard seed_{46};
  TORUTenancy tenancy;
  TAccommodationDM dm;
};

TEST_F(AccommodationDM, StandardZonesHalveBackFromZoneA) {
  // Worked example: rate 100, 20 units of area in each zone.
  dm.ConvertToCDS(&tenancy);
  dm.Execute(TAccommodationAction::anInsertStandardZones);
  for (dm.cdAccZones.First(); !dm.cdAccZones.Eof(); dm.cdAccZones.Next()) {
    dm.cdAccZones.Edit();
    dm.cdAccZones.FieldByName("ZoneArea").SetAsFloat(20);
    dm.cdAccZones.Post();
  }
  // Set after the zones were posted on purpose: the totals checked below can only be right if a
  // new rate reaches rows that are already stored.
  dm.SetZoneARate(Currency::FromInt(100));
  const struct {
    const char* name;
    const char* weighting;
    // Area divided by the denominator, then times the rate: zone D has 20 / 8 = 2.5 and 2.5 x 100
    // = 250.
    double itza, total;
  } expected[] = {{"Zone A", "A/1", 20, 2000},
                  {"Zone B", "A/2", 10, 1000},
                  {"Zone C", "A/4", 5, 500},
                  {"Zone D", "A/8", 2.5, 250},
                  {"Remainder", "A/16", 1.25, 125}};
  ASSERT_EQ(dm.cdAccZones.RecordCount(), 5);
  dm.cdAccZones.First();
  for (const auto& row : expected) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dm.cdAccZones.FieldByName("ZoneName").AsString(), row.name);
    EXPECT_EQ(dm.cdAccZones.FieldByName("ZoneWeightingDisplay").AsString(), row.weighting);
    EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ITZA").AsFloat(), row.itza);
    EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ZoneTotal").AsFloat(), row.total);
    dm.cdAccZones.Next();
  }
  // 20 + 10 + 5 + 2.5 + 1.25 = 38.75, which at 100 gives 3875; the plain area is 5 x 20 = 100.
  EXPECT_DOUBLE_EQ(dm.GroundFloorTotalITZA(), 38.75);
  EXPECT_DOUBLE_EQ(dm.GroundFloorUnadjustedRent(), 3875);
  EXPECT_DOUBLE_EQ(dm.GroundFloorTotalUnadjustedArea(), 100);
}

TEST_F(AccommodationDM, AncillaryWeightingAndExcludedArea) {
  dm.ConvertToCDS(&tenancy);
  AddAncillary(500, 10, 50);  // 500 x 10 x 50% = 2,500
  EXPECT_DOUBLE_EQ(dm.cdAccAncillary.FieldByName("AncillaryTotal").AsFloat(), 2500);
  // Adds 100 x 20 x 100% = 2,000 of rent with its area marked as excluded.
  AddAncillary(100, 20, 100, true);
  EXPECT_DOUBLE_EQ(dm.AncillaryTotalArea(), 500);        // the excluded area counts 0
  EXPECT_DOUBLE_EQ(dm.AncillaryUnadjustedRent(), 4500);  // its rent still counts
}

TEST_F(AccommodationDM, AdjustmentsByWhatTheyApplyTo) {
  dm.ConvertToCDS(&tenancy);
  // The new zone is left open for editing, so its fields can be set at once and then posted.
  dm.Execute(TAccommodationAction::anAddZone);
  dm.cdAccZones.FieldByName("ZoneArea").SetAsFloat(10);
  dm.cdAccZones.FieldByName("ZoneDenominator").SetAsFloat(1);
  dm.cdAccZones.Post();
  dm.SetZoneARate(Currency::FromInt(100));
  // Both parts start at 1000: the zone with 10 / 1 x 100, the ancillary area with 100 x 10 x 100%.
  AddAncillary(100, 10, 100);
  AddAdjustment(-5, "G");
  // Percentages of one kind are added, not compounded: -5 + 2 = -3 gives 970, where 0.95 x 1.02
  // would give 969.
  AddAdjustment(2, "G");
  AddAdjustment(10, "A");
  // The overall adjustment works on the parts after their own adjustments: 970 + 1100 = 2070,
  // halved to 1035. TotalUnadjustedRent is therefore the sum before this last step only.
  AddAdjustment(-50, "O");
  AddAdjustment(99, "");  // no kind: counted nowhere
  dm.RefreshAdjustmentTotals();
  EXPECT_DOUBLE_EQ(dm.GroundFloorAdjustments(), -3);
  EXPECT_NEAR(dm.GroundFloorAdjustedRent(), 0.97 * 1000, 1e-9);
  EXPECT_NEAR(dm.AncillaryAdjustedRent(), 1100, 1e-9);
  EXPECT_NEAR(dm.TotalUnadjustedRent(), 2070, 1e-9);
  EXPECT_NEAR(dm.TotalAdjustedRent(), 1035, 1e-9);
}

TEST_F(AccommodationDM, WritesBackAndReadsAgain) {
  // A reference to the tenancy's own list, so the checks after ConvertFromCDS see what was written
  // back. They fetch the items again instead of using the pointers from before.
  TORUAccommodationList& list = *tenancy.AccomList();
  list.SetZoneARate(50);
  list.SetDimensionsAreMetric(true);
  TORUZonedAccommodation* zone = list.AddGFAccommodation();
  zone->SetAccUnitName("Zone A");
  zone->SetArea(30);
  zone->SetDenominator(1);
  TORUAncillaryAccommodation* own = list.AddAncillaryAccommodation();
  own->SetAccUnitName("First floor");
  own->SetArea(200);
  // With this flag the area has its own rate of 7.5; without it the area follows the zone A rate
  // of 50.
  own->SetUseOtherRate(true);
  own->SetOtherRate(7.5);
  TORUAccAdjustment* adj = list.AddGFAdjustment();
  // The list holds a fraction and the dataset a percentage, so -0.05 shows as -5 below and must
  // come back as -0.05.
  adj->SetPercentageAdjustment(-0.05);
  adj->SetDescription("Return frontage");

  dm.ConvertToCDS(&tenancy);
  EXPECT_EQ(dm.cdAccAncillary.FieldByName("AncillaryRate").DisplayLabel(), "Rate psm");
  EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ZoneTotal").AsFloat(), 1500);
  EXPECT_DOUBLE_EQ(dm.cdAdjustments.FieldByName("Adjustment").AsFloat(), -5);
  // A second area at the zone A rate is written back linked to it.
  dm.cdAccAncillary.Append();
  dm.cdAccAncillary.FieldByName("AncillaryName").SetAsString("Basement");
  dm.cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(40);
  dm.cdAccAncillary.FieldByName("AncillaryRate").SetAsFloat(50);
  dm.cdAccAncillary.Post();
  dm.ConvertFromCDS();

  ASSERT_EQ(list.NumberOfGFAccommodations(), 1);
  EXPECT_DOUBLE_EQ(list.GFAccommodation(0)->Area(), 30);
  ASSERT_EQ(list.NumberOfAncillaryAccommodations(), 2);
  EXPECT_TRUE(list.AncillaryAccommodation(0)->UseOtherRate());
  EXPECT_DOUBLE_EQ(list.AncillaryAccommodation(0)->OtherRate(), 7.5);
  EXPECT_FALSE(list.AncillaryAccommodation(1)->UseOtherRate());
  EXPECT_DOUBLE_EQ(list.AncillaryAccommodation(1)->ERVPerSqUnit(), 50);
  ASSERT_EQ(list.NumberOfGFAdjustments(), 1);
  EXPECT_DOUBLE_EQ(list.GFAdjustment(0)->PercentageAdjustment(), -0.05);
  EXPECT_EQ(list.GFAdjustment(0)->Description(), "Return frontage");
  EXPECT_DOUBLE_EQ(list.ZoneARate(), 50);
  EXPECT_TRUE(list.DimensionsAreMetric());
}

TEST_F(AccommodationDM, TotalRowsOnlyForMoreThanOneLine) {
  TORUAccommodationList& list = *tenancy.AccomList();
  list.SetZoneARate(10);
  for (double area : {20.0, 40.0}) {
    TORUZonedAccommodation* zone = list.AddGFAccommodation();
    zone->SetArea(area);
    // The first zone counts in full and the second by half: 20 + 40 / 2 = 40 ITZA, which at a rate
    // of 10 makes 400.
    zone->SetDenominator(area == 20 ? 1 : 2);
  }
  TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
  area->SetArea(100);
  area->SetUseOtherRate(true);
  area->SetOtherRate(3);

  dm.SetIncludeTotals(true);
  dm.ConvertToCDS(&tenancy);
  // A single ancillary line gets no total row, even with totals switched on.
  EXPECT_EQ(dm.cdAccAncillary.RecordCount(), 1);
  // Two zones and the total row, which stands last.
  ASSERT_EQ(dm.cdAccZones.RecordCount(), 3);
  dm.cdAccZones.Last();
  EXPECT_EQ(dm.cdAccZones.FieldByName("ZoneName").AsString(), "TOTAL");
  EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ITZA").AsFloat(), 40);
  EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ZoneArea").AsFloat(), 60);
  EXPECT_DOUBLE_EQ(dm.cdAccZones.FieldByName("ZoneTotal").AsFloat(), 400);

  dm.SetIncludeTotals(false);
  // Loading again replaces the rows, old total included; otherwise more than 2 would be counted.
  dm.ConvertToCDS(&tenancy);
  EXPECT_EQ(dm.cdAccZones.RecordCount(), 2);
}

TEST_F(AccommodationDM, CancelRestoresEveryDataSet) {
  TORUAncillaryAccommodation* area = tenancy.AccomList()->AddAncillaryAccommodation();
  area->SetArea(100);
  dm.ConvertToCDS(&tenancy);
  dm.Execute(TAccommodationAction::anInsertStandardZones);
  dm.cdAccAncillary.Edit();
  dm.cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(999);
  dm.cdAccAncillary.Post();
  dm.AddAdjustment(5);  // left open
  // Goes back to what ConvertToCDS loaded. It undoes posted changes, such as the area of 999 and
  // the inserted zones, as well as the adjustment still open.
  dm.CancelAllDataSets();
  EXPECT_EQ(dm.cdAccZones.RecordCount(), 0);
  EXPECT_EQ(dm.cdAdjustments.RecordCount(), 0);
  dm.cdAccAncillary.First();
  EXPECT_DOUBLE_EQ(dm.cdAccAncillary.FieldByName("AncillaryArea").AsFloat(), 100);
}

}  // namespace
