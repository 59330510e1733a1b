/*
 * Checks what is built out of the schedule: events, one row per property, head leases, and the
 * copies that follow the schedule filter. BuildEventsFromCDSchedule fills the events and, when the
 * setting asks for it, the property rows too, while BuildPropertyLevelDataFull adds totals, terms
 * and head leases. Tests add rows first, then build, then walk the resulting datasets. Both suite
 * names stand for the same fixture.
 */
#include "ScheduleFixture.h"

#include <set>
#include <string>

namespace {

using Events = ScheduleTest;
using Properties = ScheduleTest;

// The lease end is stored once under its own type and once as the earliest of lease end and break;
// the display dataset keeps just the first. 10 May 2027 falls in the second quarter, and the row
// without dates adds no event.
TEST_F(Events, ALeaseEndGivesTwoEventsOfWhichOneIsShown) {
  AddRow([&](TDataSet& r) {
    r.FieldByName("PropertyName").SetAsString("Mill");
    r.FieldByName("UnitName").SetAsString("Unit 1");
    r.FieldByName("CurrentRent").SetAsFloat(5000);
    r.FieldByName("LeaseEnd").SetAsDateTime(EncodeDate(2027, 5, 10));
  });
  AddRow([](TDataSet& r) { r.FieldByName("PropertyName").SetAsString("No dates"); });
  pd->BuildEventsFromCDSchedule();
  ASSERT_EQ(pd->cdEvents.RecordCount(), 2);
  std::set<std::string> types;
  for (pd->cdEvents.First(); !pd->cdEvents.Eof(); pd->cdEvents.Next()) {
    types.insert(pd->cdEvents.FieldByName("EventType").AsString());
    EXPECT_EQ(pd->cdEvents.FieldByName("Quarter").AsString(), "2027 - Q2");
    EXPECT_EQ(pd->cdEvents.FieldByName("Rent").AsFloat(), 5000);
    EXPECT_EQ(pd->cdEvents.FieldByName("PropertyName").AsString(), "Mill");
  }
  EXPECT_EQ(types, (std::set<std::string>{"Lease End", "Earliest of LE and Break"}));
  ASSERT_EQ(pd->cdEventsDisplay.RecordCount(), 1);
  EXPECT_EQ(pd->cdEventsDisplay.FieldByName("EventType").AsString(), "Lease End");
}

// Each row yields a break, a review and an earliest-date event, so 30 rows make 90. The set drops
// duplicates, which is why equal counts prove that no id repeats.
TEST_F(Events, EventIdsFitTheirFieldAndDoNotRepeat) {
  for (int i = 0; i < 30; ++i)
    AddRow([&](TDataSet& r) {
      r.FieldByName("NextBreak").SetAsDateTime(MonthsAhead(i + 1));
      r.FieldByName("NextReview").SetAsDateTime(MonthsAhead(i + 2));
    });
  pd->BuildEventsFromCDSchedule();
  std::set<std::string> ids;
  for (pd->cdEvents.First(); !pd->cdEvents.Eof(); pd->cdEvents.Next()) {
    const std::string id = pd->cdEvents.FieldByName("ID").AsString();
    EXPECT_EQ(id.size(), 15u) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(pd->cdEvents.RecordCount()));
  EXPECT_EQ(pd->cdEvents.RecordCount(), 90);
}

// For 25 rows the after event comes at row 10, at row 20 and once at the end, which makes three;
// the before event comes once for the whole run.
TEST_F(Events, ProgressEveryTenRowsAndAtTheEnd) {
  for (int i = 0; i < 25; ++i) AddRow([](TDataSet&) {});
  int before = 0;
  int after = 0;
  TORUNotifyTicket* ticket = pd->ntfEventsBuiltForScheduleRecord.GetNotificationTicket("test");
  ticket->BeforeChangeEvent = [&](TORUNotify*) { ++before; };
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++after; };
  pd->BuildEventsFromCDSchedule();
  // The handlers hold references to the local counters, so the ticket is removed before those go
  // out of scope.
  ticket->DeleteAndTidy();
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 3);
}

TEST_F(Events, SwitchedOffTheEventsKeepTheirContent) {
  AddRow([&](TDataSet& r) { r.FieldByName("LeaseStart").SetAsDateTime(Today() - 100); });
  pd->BuildEventsFromCDSchedule();
  ASSERT_EQ(pd->cdEvents.RecordCount(), 1);
  // This row would add a second event if building were still on; the count of one shows that the
  // old content is neither extended nor cleared.
  AddRow([&](TDataSet& r) { r.FieldByName("LeaseStart").SetAsDateTime(Today() - 50); });
  pd->SetDontBuildEvents(true);
  pd->BuildEventsFromCDSchedule();
  EXPECT_EQ(pd->cdEvents.RecordCount(), 1);
}

// The setting is stored as the letter T and must read back as true. The two rows of E1 share a
// property row and the blank estate gets its own, so four schedule rows give three.
TEST_F(Events, PropertyRowsOnlyWhenAskedForAndTrueMeansTrue) {
  EXPECT_FALSE(pd->GetIncludePropertyLevelData());
  pd->SetIncludePropertyLevelData(true);
  EXPECT_EQ(pd->ReadSetting("PropertyLevelData", "F"), "T");
  EXPECT_TRUE(pd->GetIncludePropertyLevelData());
  for (const char* estate : {"E1", "E1", "", "E2"})
    AddRow([&](TDataSet& r) {
      r.FieldByName("EstateID").SetAsString(estate);
      r.FieldByName("PropertyName").SetAsString(std::string("P") + estate);
      r.FieldByName("Property_LoanAmount").SetAsFloat(1000);
    });
  pd->BuildEventsFromCDSchedule();
  ASSERT_EQ(pd->cdPropertyLevelData.RecordCount(), 3);
  pd->cdPropertyLevelData.First();
  EXPECT_EQ(pd->cdPropertyLevelData.FieldByName("PropertyID").AsString(), "E1");
  EXPECT_TRUE(pd->cdPropertyLevelData.FieldByName("ValuationDate").IsNull());
  EXPECT_EQ(pd->cdPropertyLevelData.FieldByName("PercentageOwned").AsFloat(), 100);
  pd->cdPropertyLevelData.Next();
  // A blank estate id is passed on as null, not as an empty text.
  EXPECT_TRUE(pd->cdPropertyLevelData.FieldByName("PropertyID").IsNull());
}

// The filter drops the one vacant row of four. Three rows remain, with two events each for their
// lease ends, hence six events and three property rows in the copies.
TEST_F(Events, TheCopiesFollowFilterChanges) {
  pd->SetIncludePropertyLevelData(true);
  for (int i = 0; i < 4; ++i)
    AddRow([&](TDataSet& r) {
      r.FieldByName("EstateID").SetAsString("E" + std::to_string(i));
      r.FieldByName("Vacant").SetAsBoolean(i == 0);
      r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(24 + i));
    });
  pd->SetcdScheduleFilter("Vacant = False", false, true);
  pd->CreateScheduleCopy();
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), 3);
  EXPECT_EQ(pd->cdEventsCopy.RecordCount(), 6);
  EXPECT_EQ(pd->cdPLCopy.RecordCount(), 3);
  EXPECT_EQ(pd->ScheduleFilterType(), sftNoChange);

  // Once the filter is lifted, all three copies must grow back to the full size of their sources,
  // not just the schedule copy that is closed here.
  pd->SetcdScheduleFilter("", false, true);
  pd->cdScheduleCopy.Close();
  pd->CreateScheduleCopy();
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), 4);
  EXPECT_EQ(pd->cdEventsCopy.RecordCount(), pd->cdEvents.RecordCount());
  EXPECT_EQ(pd->cdPLCopy.RecordCount(), pd->cdPropertyLevelData.RecordCount());
}

TEST_F(Properties, FullBuildTotalsTenantsAndTerms) {
  pd->SetIncludePropertyLevelData(false);
  // A date of 0 leaves the field unset, so the unit has no such date instead of a very early one.
  auto unit = [&](const char* property, const char* tenant, double rent, double leaseEnd, double nextBreak) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString(property);
      r.FieldByName("TenantName").SetAsString(tenant);
      r.FieldByName("CurrentRent").SetAsFloat(rent);
      r.FieldByName("AreaSqFt").SetAsFloat(1000);
      if (leaseEnd) r.FieldByName("LeaseEnd").SetAsDateTime(leaseEnd);
      if (nextBreak) r.FieldByName("NextBreak").SetAsDateTime(nextBreak);
    });
  };
  const double fourYears = NowValue() + 4 * 365.25;
  const double twoYears = NowValue() + 2 * 365.25;
  unit("Alpha", "Same Co", 50000, fourYears, 0);
  unit("Alpha", "Same Co", 50000, twoYears, NowValue() + 365.25);
  // Both leases have already ended. Their unexpired terms count as zero and not as negative years,
  // which the averages for Beta show below.
  unit("Beta", "One", 1000, Today() - 10, 0);
  unit("Beta", "Two", 1000, Today() - 20, 0);
  pd->SetPropertyLevelIDs();
  pd->BuildPropertyLevelDataFull();
  TClientDataSet& pl = pd->cdPropertyLevelData;
  ASSERT_EQ(pl.RecordCount(), 2);
  pl.First();
  EXPECT_EQ(pl.FieldByName("Name").AsString(), "Alpha");
  EXPECT_EQ(pl.FieldByName("TenantName").AsString(), "Same Co");
  EXPECT_EQ(pl.FieldByName("TotalRent").AsFloat(), 100000);
  EXPECT_EQ(pl.FieldByName("UnitCount").AsInteger(), 2);
  EXPECT_EQ(pl.FieldByName("TotalAreaSqFt").AsFloat(), 2000);
  // Lease ends are taken on whole days: half a day short of 4 and 2 years.
  EXPECT_NEAR(pl.FieldByName("AverageUnexpiredTermExpiry").AsFloat(), 3.0, 1.0 / 365.25);
  // A unit without a break runs to its lease end, so the first counts 4 years and the second 1,
  // giving 2.5.
  EXPECT_NEAR(pl.FieldByName("AverageUnexpiredTermBreak").AsFloat(), (4 + 1) / 2.0, 1.0 / 365.25);
  pl.Next();
  EXPECT_EQ(pl.FieldByName("TenantName").AsString(), "Multiple Tenants");
  EXPECT_EQ(pl.FieldByName("AverageUnexpiredTermExpiry").AsFloat(), 0);
  EXPECT_EQ(pl.FieldByName("AverageUnexpiredTermBreak").AsFloat(), 0);
  // Each property gets a head lease row even though none of the units names a head lease.
  EXPECT_EQ(pd->cdHeadLeases.RecordCount(), 2);
}

// The units are numbered by the rows already present, which gives U-Beta0, U-Alpha1, U-Beta2 and
// U-Gamma3. Lookups by property or unit name ignore case.
TEST_F(Properties, IdsAndLookups) {
  for (const char* p : {"Beta", "Alpha", "Beta", "Gamma"})
    AddRow([&](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString(p);
      r.FieldByName("UnitName")
          .SetAsString(std::string("U-") + p + std::to_string(pd->cdSchedule.RecordCount()));
    });
  pd->SetPropertyLevelIDs();
  EXPECT_TRUE(pd->IsFieldUsed("PropertyLevelID"));
  const std::string beta = pd->GetPropertyIDFromPropName("beta");
  const std::string alpha = pd->GetPropertyIDFromPropName("Alpha");
  EXPECT_EQ(beta.size(), 15u);
  EXPECT_NE(beta, alpha);
  pd->cdSchedule.First();
  pd->cdSchedule.Next();
  pd->cdSchedule.Next();
  // The third row is the second Beta unit and has to carry the same id as the first.
  EXPECT_EQ(F("PropertyLevelID").AsString(), beta);
  EXPECT_EQ(pd->GetPropNameFromPropertyID(alpha), "Alpha");
  EXPECT_EQ(pd->GetPropertyCount(), 3);
  // Positions count from zero in alphabetical order, not in schedule order, and a position past
  // the end gives an empty name.
  EXPECT_EQ(pd->GetPropertyName(0), "Alpha");
  EXPECT_EQ(pd->GetPropertyName(2), "Gamma");
  EXPECT_EQ(pd->GetPropertyName(3), "");
  EXPECT_EQ(pd->GetUnitCountForProperty("Beta"), 2);
  // Given a number, the count is for the property at that position, here Gamma with its single
  // unit.
  EXPECT_EQ(pd->GetUnitCountForProperty(2), 1);
  EXPECT_EQ(pd->GetUnitCountForProperty("Delta"), 0);
  EXPECT_EQ(pd->GetPropertyNameForUnit("u-alpha1"), "Alpha");
  EXPECT_TRUE(pd->IsUnitPartOfBiggerProperty("U-Beta0"));
  EXPECT_FALSE(pd->IsUnitPartOfBiggerProperty("U-Gamma3"));

  // Ids are set once: a second call leaves them alone.
  pd->SetPropertyLevelIDs();
  EXPECT_EQ(pd->GetPropertyIDFromPropName("Beta"), beta);

  // The coordinates arrive as text and are stored as numbers. Both values are exact in binary, so
  // they can be compared without a tolerance.
  pd->UpdateLatAndLongForProperty("Beta", "51.5", "-0.25");
  pd->cdSchedule.First();
  EXPECT_EQ(F("Latitude").AsFloat(), 51.5);
  EXPECT_EQ(F("Longitude").AsFloat(), -0.25);
  EXPECT_TRUE(pd->GeocodeIsThereAnyData());

  // Removes both Beta rows and leaves the other two. The schedule must end up unfiltered, also
  // when the id matches nothing, or later steps would see only part of the rows.
  pd->DeletePropertyFromCDSchedule(beta);
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 2);
  EXPECT_FALSE(pd->cdSchedule.Filtered());
  pd->DeletePropertyFromCDSchedule("nothing");
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 2);
  EXPECT_FALSE(pd->cdSchedule.Filtered());
}

TEST_F(Properties, LinkingTheCopyToThePropertyRow) {
  for (const char* p : {"A", "A", "B"})
    AddRow([&](TDataSet& r) { r.FieldByName("PropertyName").SetAsString(p); });
  pd->SetPropertyLevelIDs();
  pd->CreateScheduleCopy();
  pd->BuildPropertyLevelDataFull();
  // While linked, the copy shows just the units of the current property row: two for A, then one
  // for B after Next. Unlinking brings all three back.
  pd->SetLinkScheduleCopyToPropertyDataset(true);
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), 2);
  pd->cdPropertyLevelData.Next();
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), 1);
  pd->SetLinkScheduleCopyToPropertyDataset(false);
  EXPECT_EQ(pd->cdScheduleCopy.RecordCount(), 3);
}

// Both units of A carry the head rent of 500, yet the property shows 500 and one head lease, so
// the amount is taken once per property and not added up per unit.
TEST_F(Properties, HeadLeasesOfTheFirstPropertyCountToo) {
  for (const char* p : {"A", "A", "B"})
    AddRow([&](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString(p);
      r.FieldByName("CurrentRent").SetAsFloat(1000);
      r.FieldByName("HeadLeaseType").SetAsString("L");
      // The comparison goes through std::string because comparing the two char pointers would test
      // addresses, not text.
      r.FieldByName("Property_HeadRent").SetAsFloat(std::string(p) == "A" ? 500 : 300);
    });
  pd->BuildPropertyLevelDataFull();
  TClientDataSet& pl = pd->cdPropertyLevelData;
  ASSERT_EQ(pl.RecordCount(), 2);
  pl.First();
  EXPECT_EQ(pl.FieldByName("HeadRent").AsFloat(), 500);
  EXPECT_EQ(pl.FieldByName("HeadLeaseCount").AsInteger(), 1);
  EXPECT_EQ(pl.FieldByName("WeightedRent").AsFloat(), 2500);
  pl.Next();
  EXPECT_EQ(pl.FieldByName("HeadRent").AsFloat(), 300);
  TClientDataSet& leases = pd->cdHeadLeases;
  ASSERT_EQ(leases.RecordCount(), 2);
  leases.First();
  EXPECT_EQ(leases.FieldByName("Units").AsInteger(), 2);
  EXPECT_EQ(leases.FieldByName("TenureDescription").AsString(), "Leasehold");
}

}  // namespace
