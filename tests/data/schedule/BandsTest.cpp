/*
 * Checks how schedule rows are put into rent and expiry bands, and how band groups are created,
 * chosen, deleted, merged and stored. The banding tests post a row through AddRow and read its
 * band from the current record with F. Bands are added to the group created just before, and a
 * Build call then bands the existing rows by that group and makes it the current one. A band
 * includes its start and excludes its end, and the last band of a group is open.
 */
#include "ScheduleFixture.h"

#include "platform/SysUtils.h"

#include <fstream>
#include <string>

namespace {

using Bands = ScheduleTest;

TEST_F(Bands, OnFirstStartBothStandardGroupsExist) {
  ASSERT_EQ(pd->cdRentBandGroups.RecordCount(), 1);
  EXPECT_EQ(pd->cdRentBandGroups.FieldByName("GroupName").AsString(), "Standard");
  EXPECT_EQ(pd->cdRentBands.RecordCount(), 6);
  ASSERT_EQ(pd->cdExpiryBandGroups.RecordCount(), 1);
  // The standard group goes by the lease end or the break, whichever comes first.
  EXPECT_EQ(pd->cdExpiryBandGroups.FieldByName("ExpiryEventToUse").AsInteger(), ledtEarliestOfLEandBreak);
  EXPECT_EQ(pd->cdExpiryBands.RecordCount(), 7);
  pd->cdRentBands.Last();
  EXPECT_EQ(pd->cdRentBands.FieldByName("Description").AsString(), "1m +");
  // An open band has no end value at all, not a zero.
  EXPECT_TRUE(pd->cdRentBands.FieldByName("EndValue").IsNull());
  EXPECT_EQ(pd->cdRentBands.FieldByName("GroupID").AsString(),
            pd->cdRentBandGroups.FieldByName("GroupID").AsString());
  EXPECT_EQ(pd->cdRentBands.FieldByName("GroupID").AsString().size(), 15u);
}

TEST_F(Bands, RentBandOfARow) {
  struct Case {
    double rent;
    // The pairs sit on either side of a limit: 24999.99 is still in the first band, while 25000
    // already belongs to the next.
    const char* band;
  } cases[] = {{0, "0 - 25k"},           {24999.99, "0 - 25k"}, {25000, "25k - 50k"}, {249999, "100k - 250k"},
               {999999.99, "250k - 1m"}, {1000000, "1m +"},     {75000000, "1m +"}};
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(c.rent); });
    EXPECT_EQ(F("RentBand").AsString(), c.band) << "rent " << c.rent;
  }
  EXPECT_GE(pd->UsedStringFields().IndexOf("RentBand"), 0);
}

// No band starts below 0, so the edit finds no match and leaves the band that 30000 had given.
TEST_F(Bands, ANegativeRentKeepsItsPreviousBand) {
  AddRow([](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(30000); });
  pd->cdSchedule.Edit();
  F("CurrentRent").SetAsFloat(-5000);
  pd->cdSchedule.Post();
  EXPECT_EQ(F("RentBand").AsString(), "25k - 50k");
}

TEST_F(Bands, ExpiryBandOfARow) {
  struct Case {
    const char* name;
    double leaseEnd;
    double nextBreak;
    const char* band;
  } cases[] = {{"break in 11 months", MonthsAhead(60), MonthsAhead(11), "0 - 12 months"},
               {"expiry in 12 months", MonthsAhead(12), 0, "1 - 2 years"},
               {"expiry in 4 years", MonthsAhead(48), 0, "3 - 5 years"},
               {"expiry in 25 years", MonthsAhead(300), 0, "20 + years"},
               {"expiry today", Today(), 0, "0 - 12 months"},
               {"ended yesterday", Today() - 1, 0, ""}};
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("LeaseEnd").SetAsDateTime(c.leaseEnd);
      // 0 stands for no break and leaves the field null.
      if (c.nextBreak) r.FieldByName("NextBreak").SetAsDateTime(c.nextBreak);
    });
    EXPECT_EQ(F("ExpiryBand").AsString(), c.band) << c.name;
  }
}

TEST_F(Bands, ANewExpiryGroupBandsByTheEarlierDateUntilToldOtherwise) {
  const std::string id = pd->AddNewExpiryBandGroup("Lease ends");
  // The limits are in years: the break 6 months ahead is under 2, the lease end 60 months ahead is
  // not.
  pd->AddExpiryBand(0, 2, "short", false);
  pd->AddExpiryBand(2, 0, "long", true);
  EXPECT_EQ(pd->cdExpiryBands.RecordCount(), 2);
  AddRow([&](TDataSet& r) {
    r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(60));
    r.FieldByName("NextBreak").SetAsDateTime(MonthsAhead(6));
  });
  pd->BuildAllExpiryBands(id);
  EXPECT_EQ(F("ExpiryBand").AsString(), "short");
  EXPECT_EQ(pd->CurrentExpiryBandGroup, id);
  pd->SetExpiryBandEventType(id, ledtLeaseEnd);
  // The rows are banded again after the change of date, and the result moves from the break to the
  // lease end.
  pd->BuildAllExpiryBands(id);
  EXPECT_EQ(F("ExpiryBand").AsString(), "long");
}

TEST_F(Bands, AChosenRentGroupBandsEveryRow) {
  // These rows are posted before the new group exists, so only the rebuild below can give them its
  // bands.
  for (double rent : {100.0, 900.0})
    AddRow([&](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(rent); });
  const std::string id = pd->AddNewRentBandGroup("Small");
  pd->AddRentBand(0, 500, "under 500", false);
  pd->AddRentBand(500, 0, "500 and more", true);
  pd->BuildAllRentBands(id);
  pd->cdSchedule.First();
  EXPECT_EQ(F("RentBand").AsString(), "under 500");
  pd->cdSchedule.Next();
  EXPECT_EQ(F("RentBand").AsString(), "500 and more");
  EXPECT_EQ(pd->CurrentRentBandGroup, id);

  pd->cdSchedule.Close();
  // Neither banded nor remembered: the current group must stay the one chosen while the schedule
  // was open.
  pd->BuildAllRentBands("other");
  EXPECT_EQ(pd->CurrentRentBandGroup, id) << "a closed schedule changes nothing";
}

TEST_F(Bands, DeletingAGroupRemovesOnlyItsBands) {
  const std::string id = pd->AddNewRentBandGroup("Mine");
  pd->AddRentBand(0, 1, "a", false);
  pd->AddRentBand(1, 0, "b", true);
  pd->DeleteRentBandGroup("no such group");
  EXPECT_EQ(pd->cdRentBandGroups.RecordCount(), 2) << "an unknown id deletes nothing";
  pd->DeleteRentBandGroup(id);
  // The bands can be filtered to one group. Without lifting that, the count could not show that
  // the 6 standard bands are still there and the 2 others gone.
  pd->cdRentBands.SetFiltered(false);
  EXPECT_EQ(pd->cdRentBandGroups.RecordCount(), 1);
  EXPECT_EQ(pd->cdRentBands.RecordCount(), 6);
}

TEST_F(Bands, ImportAddsOnlyUnknownGroupsThatAreNotStandard) {
  TdmdPropertyDataset other;
  const std::string id = other.AddNewRentBandGroup("Imported");
  other.AddRentBand(0, 10, "tiny", false);
  other.AddRentBand(10, 0, "more", true);
  // Lifted so that the bands are handed over from the unfiltered dataset.
  other.cdRentBands.SetFiltered(false);
  TClientDataSet groups, bands, expiryGroups, expiryBands;
  other.GetRentBandGroupsCDS(groups);
  other.GetRentBandsCDS(bands);
  other.GetExpiryBandGroupsCDS(expiryGroups);
  other.GetExpiryBandsCDS(expiryBands);
  // The second round merges the same data again: the group is known by its ID by then, so the
  // counts stay at 2 and 1.
  for (int round = 0; round < 2; ++round) {
    pd->MergeBandDatasets(groups, bands, expiryGroups, expiryBands);
    EXPECT_EQ(pd->cdRentBandGroups.RecordCount(), 2) << "round " << round;
    EXPECT_EQ(pd->cdExpiryBandGroups.RecordCount(), 1) << "round " << round;
  }
  // Narrows the bands to the imported group, which shows that its bands came with it.
  pd->GetRentBandsForGroup(id);
  ASSERT_EQ(pd->cdRentBands.RecordCount(), 2);
  pd->cdRentBands.Last();
  EXPECT_EQ(pd->cdRentBands.FieldByName("Description").AsString(), "more");
  EXPECT_TRUE(pd->cdRentBands.FieldByName("NoEndValue").AsBoolean());
}

TEST_F(Bands, TheLocalBandFileKeepsTheUsersGroups) {
  const std::string id = pd->AddNewRentBandGroup("Kept");
  pd->AddRentBand(0, 0, "everything", true);
  pd->SaveBandDatasets(true);
  ASSERT_TRUE(FileExists(pd->LocalBandFileName()));
  // A new instance loads the file while it is constructed, so it stands for the next start of the
  // program.
  TdmdPropertyDataset next;
  EXPECT_EQ(next.cdRentBandGroups.RecordCount(), 2);
  EXPECT_TRUE(next.cdRentBandGroups.Locate("GroupID", id));
  // 6 standard bands and the one added here.
  EXPECT_EQ(next.cdRentBands.RecordCount(), 7);
  EXPECT_EQ(next.cdExpiryBands.RecordCount(), 7);
  EXPECT_EQ(next.cdRentBands.FieldByName("StartValue").DisplayLabel(), "Start Value >=");
}

TEST_F(Bands, ADamagedLocalBandFileFallsBackToTheDefaults) {
  pd->SaveBandDatasets(true);
  {
    std::ofstream out(pd->LocalBandFileName(), std::ios::trunc);
    out << "<not a packet";
  }
  // The unreadable file must not stop the start: the standard groups are set up as on a first
  // start.
  TdmdPropertyDataset next;
  EXPECT_EQ(next.cdRentBandGroups.RecordCount(), 1);
  EXPECT_EQ(next.cdExpiryBands.RecordCount(), 7);
}

}  // namespace
