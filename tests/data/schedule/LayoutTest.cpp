/*
 * Pins down the structure of the schedule and of the datasets derived from it: field positions,
 * types, sizes, labels and formats, the fields that copies drop, and the values that new rows
 * receive. Positions are checked as well as names, so inserting or moving a schedule field shows
 * up here. The last test turns to behaviour and follows identifiers, totals and fill states while
 * rows are added, edited and reset.
 */
#include "ScheduleFixture.h"

#include "data/schedule/ScheduleFieldTable.h"

#include <set>
#include <string>

namespace {

using Layout = ScheduleTest;

TEST_F(Layout, ScheduleFieldsInOrderWithTypesSizesLabelsAndFormats) {
  // A sample from the first position to the last, 322. A field inserted in the middle shifts the
  // later entries, so their positions must move with it.
  struct Case {
    int position;
    const char* name;
    TFieldType type;
    int size;
    const char* label;
    const char* format;
  } cases[] = {
      {0, "ID", TFieldType::ftString, 30, "ID", ""},
      {1, "PropertyName", TFieldType::ftString, 75, "Property Name", ""},
      {11, "PrimaryUse", TFieldType::ftString, 50, "Primary Use", ""},
      {12, "TenancyCode", TFieldType::ftWideString, 20, "Tenancy Code", ""},
      {13, "UnitName", TFieldType::ftString, 100, "Unit Name", ""},
      {23, "LeaseEnd", TFieldType::ftDateTime, 0, "Lease End", "dd-mmm-yyyy"},
      {31, "LiabilityDiscountRate", TFieldType::ftFloat, 0, "Liability Discount Rate", "0.000%"},
      {38, "ReviewPatternYears", TFieldType::ftFloat, 0, "Review Pattern", "# yearly;-;-"},
      {45, "CurrentRent", TFieldType::ftFloat, 0, "Rent", "###,###;(###,###); -"},
      {52, "UpliftAmount3", TFieldType::ftCurrency, 0, "Uplift Amount 3", "###,###;(###,###); -"},
      {53, "Uplift3", TFieldType::ftDate, 0, "Uplift 3", ""},
      {59, "AreaSqM", TFieldType::ftFloat, 0, "Area SqM", "0.0;(0.0);-"},
      {61, "RentPSF", TFieldType::ftCurrency, 0, "Rent PSF", ""},
      {65, "EarliestOfBreakAndExpiry", TFieldType::ftDateTime, 0, "Break/Expiry", "dd-mmm-yyyy"},
      {74, "EstateID", TFieldType::ftString, 15, "Property External Reference", ""},
      {100, "Notes", TFieldType::ftMemo, 0, "Notes", ""},
      {131, "MonthsUntilReview", TFieldType::ftInteger, 0, "Reviews", "#;(-);-"},
      {133, "RentPercentageOfPortfolio", TFieldType::ftFloat, 0, "Rent Percentage Of Portfolio",
       "0.000%;(0.000%);-"},
      {153, "NumericCustomField1", TFieldType::ftFloat, 0, "NumericCustomField01",
       "###,###,##0.00;(###,###,##0.00);-"},
      {161, "NumericCustomField09", TFieldType::ftFloat, 0, "NumericCustomField09",
       "###,###,##0.00;(###,###,##0.00);-"},
      {173, "DateCustomField1", TFieldType::ftDateTime, 0, "DateCustomField1", ""},
      {177, "YearsToNextBreak", TFieldType::ftFloat, 0, "Years To Next Break", "0.00"},
      {233, "ActionFlag", TFieldType::ftString, 30, "Action Flag", ""},
      {282, "RentPercentOfTurnover", TFieldType::ftFloat, 0, "Rent % of Turnover", "0.00;(0.00);-"},
      {319, "cdsAccommodation", TFieldType::ftDataSet, 0, "cdsAccommodation", ""},
      {322, "LastTenantContactImageIndex", TFieldType::ftInteger, 0, "LastTenantContactImageIndex", ""},
  };
  TClientDataSet& s = pd->cdSchedule;
  // Stops the test on a wrong count, since the loop indexes fields by position and would otherwise
  // run past the end of a shorter list.
  ASSERT_EQ(s.FieldCount(), 323);
  for (const Case& c : cases) {
    const TField& f = s.Fields()[c.position];
    EXPECT_EQ(f.FieldName(), c.name) << "position " << c.position;
    EXPECT_EQ(f.DataType(), c.type) << c.name;
    // A size of 0 in the table means that the size is not compared.
    if (c.size) {
      EXPECT_EQ(f.Size(), c.size) << c.name;
    }
    EXPECT_EQ(f.DisplayLabel(), c.label) << c.name;
    EXPECT_EQ(f.DisplayFormat(), c.format) << c.name;
  }
  // The two kinds of date field differ here: the date-time LeaseEnd is aligned right, the plain
  // date Uplift3 left.
  EXPECT_EQ(s.FieldByName("LeaseEnd").Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(s.FieldByName("Uplift3").Alignment(), TAlignment::taLeftJustify);
  EXPECT_FALSE(s.FieldByName("TenValSetsID").Visible());
  EXPECT_FALSE(s.FieldByName("EstateID").Visible());
  EXPECT_TRUE(s.FieldByName("TenancyCode").ProviderFlags().Contains(TProviderFlag::pfInKey));
  EXPECT_EQ(s.FieldByName("LeaseLength").EditFormat(), "0.00");

  std::set<std::string> names;
  // insert reports false for a name already in the set, so a duplicate field name fails and is
  // printed.
  for (const TField* f : s.Fields()) EXPECT_TRUE(names.insert(f->FieldName()).second) << f->FieldName();
}

TEST_F(Layout, CopiesLeaveOutTheirFieldsAndKeepTheRest) {
  pd->CreateScheduleCopy();
  // Written as a difference so that the number of omitted fields stays visible: 305 fields remain
  // here and 293 in the statistics schedule below. A new schedule field changes these sums unless
  // the copies omit it too.
  EXPECT_EQ(pd->cdScheduleCopy.FieldCount(), 323 - 18);
  EXPECT_EQ(pd->cdScheduleCopy.FindField("Selected"), nullptr);
  EXPECT_NE(pd->cdScheduleCopy.FindField("ActionFlag"), nullptr);
  EXPECT_EQ(pd->cdStatsSchedule.FieldCount(), 323 - 30);
  EXPECT_EQ(pd->cdPLCopy.FieldCount(), 12);
  EXPECT_EQ(pd->cdEvents.FieldCount(), 18);
  EXPECT_EQ(pd->cdPropertyLevelData.FieldByName("TotalRent").DisplayLabel(), "Net Rent");
}

TEST_F(Layout, NewRowsGetIdsAndTheTotalsFollowTheRows) {
  AddRow([](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(100); });
  AddRow([](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(250.5); });
  EXPECT_EQ(F("ID").AsString().size(), 15u);
  // 100 + 250.5, both exact in binary, so plain equality is enough. The aggregate and the method
  // that adds up a named field must agree.
  EXPECT_EQ(pd->cdSchedule.Aggregates().Find("TotalRent")->Value().AsFloat(), 350.5);
  EXPECT_EQ(pd->GetTotalForFloatField("CurrentRent"), 350.5);
  EXPECT_EQ(pd->GetDisplayNameForField("CurrentRent"), "Rent");
  // An unknown field name comes back unchanged instead of raising an error.
  EXPECT_EQ(pd->GetDisplayNameForField("Nothing"), "Nothing");
  // The state moves from empty through partial to full: no row has a unit name, then one of the
  // two, then both after SetStringFieldToValue.
  EXPECT_EQ(pd->HasStringFieldAnyData("UnitName"), fhdEmpty);
  pd->cdSchedule.First();
  pd->cdSchedule.Edit();
  F("UnitName").SetAsString("U1");
  pd->cdSchedule.Post();
  EXPECT_EQ(pd->HasStringFieldAnyData("UnitName"), fhdPartial);
  pd->SetStringFieldToValue("UnitName", "All");
  EXPECT_EQ(pd->HasStringFieldAnyData("UnitName"), fhdFull);

  pd->cdAccommodation.Append();
  pd->cdAccommodation.FieldByName("AreaSqft").SetAsFloat(500);
  pd->cdAccommodation.Post();
  // Accommodation lines receive a 15-character identifier of their own, as schedule rows do,
  // without the caller setting it.
  EXPECT_EQ(pd->cdAccommodation.FieldByName("AccommID").AsString().size(), 15u);

  pd->ResetCDSchedule();
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 0);
  // With no rows left the total is 0.
  EXPECT_EQ(pd->GetTotalForFloatField("CurrentRent"), 0);
}

}  // namespace
