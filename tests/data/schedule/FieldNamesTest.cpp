/*
 * Checks the records kept about schedule fields: which of them hold data, which source column each
 * came from, the captions given to them and the guess that maps a heading to a field. Names given
 * by the user are first recorded in cdCustomFieldNames and reach the field labels through
 * SetScheduleFieldNames. Lookups by heading or field name mostly ignore case, and an unknown field
 * name raises an exception.
 */
#include "ScheduleFixture.h"

#include "platform/TextFile.h"

#include <string>

namespace {

using FieldNames = ScheduleTest;

// Before-post handling is off, so the lists are filled by the refresh. A value in one row is
// enough, as with the ERV. Latitude and Notes hold data here and are still left out, while Vacant
// is listed although no row sets it.
TEST_F(FieldNames, RefreshedListsHoldOnlyFieldsWithData) {
  pd->SetDontDoBeforePostCdSchedule(true);
  AddRow([](TDataSet& r) {
    r.FieldByName("PropertyName").SetAsString("Mill");
    r.FieldByName("TenantName").SetAsString("Tenant");
    r.FieldByName("CurrentRent").SetAsFloat(1000);
    r.FieldByName("Latitude").SetAsFloat(51);
    r.FieldByName("Notes").SetAsString("a memo");
    r.FieldByName("LeaseEnd").SetAsDateTime(EncodeDate(2030, 1, 1));
  });
  AddRow([](TDataSet& r) { r.FieldByName("ERV").SetAsFloat(900); });
  pd->RefreshUsedFieldsLists();
  EXPECT_GE(pd->UsedStringFields().IndexOf("PropertyName"), 0);
  EXPECT_GE(pd->UsedStringFields().IndexOf("TenantName"), 0);
  EXPECT_GE(pd->UsedFloatFields().IndexOf("CurrentRent"), 0);
  EXPECT_GE(pd->UsedFloatFields().IndexOf("ERV"), 0);
  EXPECT_GE(pd->UsedDateFields().IndexOf("LeaseEnd"), 0);
  EXPECT_GE(pd->UsedBooleanFields().IndexOf("Vacant"), 0);
  for (const char* never : {"Latitude", "Longitude", "DataQuality", "ID", "Notes", "Town"})
    EXPECT_FALSE(pd->IsFieldUsed(never)) << never;

  TClientDataSet list;
  list.AddField<TStringField>("FieldName", 100);
  list.AddField<TStringField>("DisplayName", 100);
  list.CreateDataSet();
  pd->GetListOfUsedFields(list, false, false, false, false, false);
  EXPECT_EQ(list.RecordCount(), 0);
  // TenantName is in use as well, but with these switches only the property name is returned.
  pd->GetListOfUsedFields(list, false, true, false, false, true);
  ASSERT_EQ(list.RecordCount(), 1);
  EXPECT_EQ(list.FieldByName("DisplayName").AsString(), "Property Name");
  EXPECT_THROW(pd->AddToUsedFieldLists("NoSuchField"), std::exception);
}

// In this mode neither adding rows nor linking a source column leaves a trace: the lists stay
// empty and the link dataset is not even opened.
TEST_F(FieldNames, FastBuildingRecordsNothing) {
  pd->FastBuildDatasets = true;
  AddRow([](TDataSet& r) { r.FieldByName("AreaSqM").SetAsFloat(10); });
  pd->AddOriginalDataLink("CurrentRent", "Rent pa", "Rent p.a.");
  EXPECT_EQ(pd->UsedStringFields().Count() + pd->UsedFloatFields().Count() + pd->UsedDateFields().Count(), 0);
  EXPECT_FALSE(pd->cdOriginalDataLinks.Active());
}

// The second call names the same source column in capitals, so it is ignored and CurrentRent keeps
// the link. A lookup that finds nothing returns a record with empty names.
TEST_F(FieldNames, SourceLinksKeepTheFirstField) {
  pd->AddOriginalDataLink("CurrentRent", "Rent pa", "Rent p.a.");
  pd->AddOriginalDataLink("ERV", "RENT PA", "other");
  EXPECT_EQ(pd->cdOriginalDataLinks.RecordCount(), 1);
  EXPECT_EQ(pd->GetOriginalFieldLinkForDisplayLabel("rent p.a.").ScheduleFieldName, "CurrentRent");
  EXPECT_EQ(pd->GetOriginalFieldLinkForScheduleField("currentrent").OriginalFieldName, "Rent pa");
  EXPECT_EQ(pd->GetOriginalFieldLinkForOriginalField("nothing").ScheduleFieldName, "");
}

TEST_F(FieldNames, CaptionsAndCustomNames) {
  pd->SetGroup2Caption("Region");
  EXPECT_EQ(F("Group2").DisplayLabel(), "Region");
  // An empty caption is ignored and does not reset the label.
  pd->SetGroup2Caption("");
  EXPECT_EQ(F("Group2").DisplayLabel(), "Region");
  pd->SetUnitRefCaption("Lease No");
  EXPECT_EQ(F("UnitExternalReference").DisplayLabel(), "Lease No");

  pd->AddCustomFieldName("NumericCustomField3", "Footfall", "#,##0");
  // This is the same field in another case; the name recorded first wins, so the label below is
  // Footfall.
  pd->AddCustomFieldName("numericcustomfield3", "Visitors", "");
  pd->AddCustomFieldName("AreaSqFt", "Area SqFt", "");  // same as the label: not recorded
  EXPECT_EQ(pd->cdCustomFieldNames.RecordCount(), 1);
  pd->SetScheduleFieldNames();
  EXPECT_EQ(F("NumericCustomField3").DisplayLabel(), "Footfall");
  EXPECT_EQ(F("NumericCustomField3").DisplayFormat(), "#,##0");
  EXPECT_TRUE(pd->DoesScheduleContainCustomFields());

  // The deletion works on the current row, so the cursor is placed first. The label then returns
  // to its default, which is written with a zero although the field name has none.
  pd->cdCustomFieldNames.First();
  pd->DeleteCustomFieldName();
  EXPECT_EQ(F("NumericCustomField3").DisplayLabel(), "NumericCustomField03");
  EXPECT_FALSE(pd->DoesScheduleContainCustomFields());
  EXPECT_THROW(pd->AddCustomFieldName("NoSuchField", "x", ""), std::exception);
}

// The fields themselves are not named alike: some have a zero before a single digit, as
// NumericCustomField09 does, others do not, as with NumericCustomField2. Both spellings must lead
// to the real field, so neither adding nor stripping the zero throughout would work.
TEST_F(FieldNames, CustomNamesInTheirOlderSpellingsNameTheirFields) {
  struct Case {
    const char* stored;
    const char* field;
  } cases[] = {{"DateCustomField01", "DateCustomField1"},
               {"DateCustomField4", "DateCustomField4"},
               {"NumericCustomField09", "NumericCustomField09"},
               {"NumericCustomField9", "NumericCustomField09"},
               {"NumericCustomField02", "NumericCustomField2"},
               {"NumericCustomField21", "NumericCustomField21"},
               {"Town", "Town"}};
  for (const Case& c : cases) EXPECT_EQ(TdmdPropertyDataset::ScheduleFieldForCustomName(c.stored), c.field);

  TStringList captions, names;
  // Captions and names are paired by position. The quotes keep "Review Due" together, since comma
  // text also splits at spaces.
  captions.SetCommaText("\"Review Due\",\"Score\"");
  names.SetCommaText("DateCustomField02,NumericCustomField09");
  pd->BuildCustomFieldNames(captions, names, true);
  pd->SetScheduleFieldNames();
  EXPECT_EQ(F("DateCustomField2").DisplayLabel(), "Review Due");
  EXPECT_EQ(F("NumericCustomField09").DisplayLabel(), "Score");
  EXPECT_TRUE(pd->DoesScheduleContainCustomFields());
  pd->ClearAllCustomFieldNames();
  EXPECT_FALSE(pd->DoesScheduleContainCustomFields());
  EXPECT_EQ(F("DateCustomField2").DisplayLabel(), "DateCustomField2");
}

TEST_F(FieldNames, MappingGuessFromTheMappingFile) {
  // The order of the lines matters. A key with a percent sign matches inside a heading, so
  // "Passing Rent pa" already stops at %rent and gives CurrentRent, although an exact entry
  // follows.
  WriteTextFile((folder_.Path() / "CommonFieldsMappings.txt").string(),
                "Tenant=TenantName\n%rent=CurrentRent\nPassing Rent pa=GrossRent\n");
  EXPECT_EQ(pd->GuessFieldMappingName("  tenant ", folder_.Str()), "TenantName");
  EXPECT_EQ(pd->GuessFieldMappingName("Passing Rent pa", folder_.Str()), "CurrentRent");
  // No match gives an empty text, whereas a missing mapping file is an error.
  EXPECT_EQ(pd->GuessFieldMappingName("Area", folder_.Str()), "");
  EXPECT_THROW(pd->GuessFieldMappingName("Area", folder_.Str() + "/missing"), std::exception);
}

// The rows are stored with the handling off, so their display names are still empty. The later
// check copies them from the plain names.
TEST_F(FieldNames, DisplayNamesFilledLater) {
  pd->SetDontDoBeforePostCdSchedule(true);
  AddRow([](TDataSet& r) {
    r.FieldByName("TenantName").SetAsString("Tenant");
    r.FieldByName("LandlordName").SetAsString("Owner");
  });
  pd->SetDontDoBeforePostCdSchedule(false);
  pd->AddToUsedFieldLists("LandlordName");
  pd->CheckForMissingDisplayNames();
  EXPECT_EQ(F("TenantDisplayName").AsString(), "Tenant");
  EXPECT_EQ(F("LandlordDisplayName").AsString(), "Owner");
  EXPECT_EQ(pd->GetAccommTypeFromField("Accomm - Other").AsInteger(), 2);
  // Unlike the field lookups, this one is sensitive to case and answers null when nothing matches.
  EXPECT_TRUE(pd->GetAccommTypeFromField("accomm - other").IsNull());
}

}  // namespace
