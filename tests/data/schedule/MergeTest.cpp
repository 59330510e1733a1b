// Merging the schedule of another property dataset into this one.

#include "ScheduleFixture.h"

namespace {

// Gives the tests a second dataset, other, as the source of a merge into pd. Its contents are
// chosen so that some names clash with the target's and others are new.
class ScheduleMerge : public ScheduleTest {
 protected:
  ScheduleMerge() {
    // Opens an empty schedule, which the appends below need.
    other.ResetCDSchedule();
    AddTo(other, "Delta House", "Acme", 1000, false);
    AddTo(other, "Delta House", "Vacant unit", 0, true);
    // The vacant unit is the current row at this point, so the line belongs to it and not to Acme.
    // The first test relies on this.
    other.cdAccommodation.Append();
    other.cdAccommodation.FieldByName("Description").SetAsString("Store");
    other.cdAccommodation.Post();
    // Starts from empty lists, so that exactly the names added here are listed later.
    other.ClearUsedFieldLists();
    other.UsedStringFields().Add("TenantName");
    other.UsedFloatFields().Add("Turnover");
    other.AddCustomFieldName("Group1", "Their region", "");
    other.AddCustomFieldName("Group2", "Their fund", "");
  }

  static void AddTo(TdmdPropertyDataset& ds, const char* property, const char* tenant, double rent,
                    bool vacant) {
    ds.cdSchedule.Append();
    ds.cdSchedule.FieldByName("PropertyName").SetAsString(property);
    ds.cdSchedule.FieldByName("TenantName").SetAsString(tenant);
    ds.cdSchedule.FieldByName("CurrentRent").SetAsFloat(rent);
    ds.cdSchedule.FieldByName("Vacant").SetAsBoolean(vacant);
    ds.cdSchedule.Post();
  }

  // Walks pd's schedule to its end, so callers must position the cursor again before reading a
  // field.
  int RowsNamed(const char* dataSetName) {
    int n = 0;
    for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next())
      n += F("DataSetName").AsString() == dataSetName;
    return n;
  }

  TdmdPropertyDataset other;
};

TEST_F(ScheduleMerge, RowsAreAppendedAndLabelledWithTheirDataSet) {
  // One row of its own plus two merged ones gives 3. This row must not take the label "second",
  // hence the count of 2.
  AddTo(*pd, "Echo Park", "Mine", 500, false);
  pd->AddCustomFieldName("Group1", "My region", "");
  pd->UsedStringFields().Add("PropertyName");
  pd->MergeData(other, "second");
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 3);
  EXPECT_EQ(RowsNamed("second"), 2);
  ASSERT_TRUE(pd->cdSchedule.Locate("TenantName", TVariant("Vacant unit")));
  EXPECT_TRUE(F("Vacant").AsBoolean()) << "Booleans are merged too";
  ASSERT_EQ(pd->cdAccommodation.RecordCount(), 1) << "accommodation lines come with their unit";
  EXPECT_EQ(pd->cdAccommodation.FieldByName("Description").AsString(), "Store");
  // Moving to another unit switches the visible accommodation lines; Acme has none, so the line
  // was not attached to both merged rows.
  ASSERT_TRUE(pd->cdSchedule.Locate("TenantName", TVariant("Acme")));
  EXPECT_EQ(pd->cdAccommodation.RecordCount(), 0);
  EXPECT_EQ(pd->UsedStringFields().IndexOf("TenantName") >= 0, true);
  EXPECT_EQ(pd->UsedFloatFields().IndexOf("Turnover") >= 0, true);
  ASSERT_TRUE(pd->cdCustomFieldNames.Locate("FieldName", TVariant("Group1")));
  EXPECT_EQ(pd->cdCustomFieldNames.FieldByName("UserName").AsString(), "My region") << "ours is kept";
  // Group2 had no name in the target, so the source's name is taken over and also reaches the
  // field's label.
  EXPECT_EQ(F("Group2").DisplayLabel(), "Their fund");
  EXPECT_FALSE(pd->LoadingData);
}

TEST_F(ScheduleMerge, ExistingNamesStayAndMergingTwiceDoublesRowsOnly) {
  // Rows that already carry a dataset name and index keep them; the name passed to MergeData
  // serves rows without one.
  other.SetDatasetGroupDetailsForSelection("original", 4);
  // Merging must open a closed schedule by itself.
  pd->cdSchedule.Close();
  pd->MergeData(other, "second");
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 2) << "a closed schedule gets exactly the source's rows";
  EXPECT_EQ(RowsNamed("original"), 2);
  pd->cdSchedule.First();
  EXPECT_EQ(F("DataSetIndex").AsInteger(), 4);
  const int names = pd->cdCustomFieldNames.RecordCount();
  const int groups = pd->cdRentBandGroups.RecordCount();
  // The second merge adds two more rows, while custom names and rent band groups already present
  // are not added again.
  pd->MergeData(other, "second");
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 4);
  EXPECT_EQ(pd->cdCustomFieldNames.RecordCount(), names);
  EXPECT_EQ(pd->cdRentBandGroups.RecordCount(), groups);
}

TEST_F(ScheduleMerge, UsedFieldListsAndDatasetInfo) {
  other.UsedDateFields().Add("LeaseEnd");
  TStringList list;
  other.GetListOfUsedFields(list, true, true, true, false);
  // Float fields come first, then strings, then dates, whatever order they were added in.
  EXPECT_EQ(list.CommaText(), "Turnover,TenantName,LeaseEnd");
  other.GetListOfUsedFields(list, false, false, false, false);
  // The list still held three names, so the call replaces its contents and does not append.
  EXPECT_EQ(list.Count(), 0);
  other.cdSchedule.First();
  other.cdSchedule.Edit();
  // Names one of the two rows, so that the call below has one to leave alone and one to fill.
  other.cdSchedule.FieldByName("DataSetName").SetAsString("kept");
  other.cdSchedule.Post();
  other.SetDatasetInfoForAllRecordsIfNotSet("filled", 2);
  other.cdSchedule.First();
  EXPECT_EQ(other.cdSchedule.FieldByName("DataSetName").AsString(), "kept");
  other.cdSchedule.Next();
  EXPECT_EQ(other.cdSchedule.FieldByName("DataSetName").AsString(), "filled");
  EXPECT_EQ(other.cdSchedule.FieldByName("DataSetIndex").AsInteger(), 2);
}

}  // namespace
