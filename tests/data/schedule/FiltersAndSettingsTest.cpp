/*
 * Exercises a property dataset through its filters, cost queries, grid views, settings and change
 * notifications. The tests add rows through the fixture's AddRow, call one method on pd, then read
 * record counts, which cover just the rows the current filter lets through. Filters stay in force
 * between calls, so the order of the calls within a test matters.
 */
#include "ScheduleFixture.h"

#include "platform/SysUtils.h"

#include <string>
#include <vector>

namespace {

using Filters = ScheduleTest;

// The four rows sit on both edges of the window and one day outside each, so an exclusive
// comparison or a slip of one day changes the list.
TEST_F(Filters, ReviewWindowIncludesTodayAndTheLastDay) {
  struct Row {
    const char* name;
    double review;
    bool shown;
  } rows[] = {{"today", Today(), true},
              {"six months ahead", MonthsAhead(6), true},
              {"yesterday", Today() - 1, false},
              {"six months and a day", MonthsAhead(6) + 1, false}};
  for (const Row& r : rows)
    AddRow([&](TDataSet& ds) {
      ds.FieldByName("UnitName").SetAsString(r.name);
      ds.FieldByName("NextReview").SetAsDateTime(r.review);
    });
  pd->FilterScheduleForReviews(6);
  // This literal holds only while today is 15 January 2025; MonthsAhead(6) then gives 15 July
  // 2025, the inclusive upper end.
  EXPECT_EQ(pd->cdSchedule.Filter(), "NextReview >= '15-Jan-2025' AND NextReview <= '15-Jul-2025'");
  std::vector<std::string> shown;
  for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next())
    shown.push_back(F("UnitName").AsString());
  EXPECT_EQ(shown, (std::vector<std::string>{"today", "six months ahead"}));
}

TEST_F(Filters, PredefinedFiltersAndTheSelection) {
  // Rows 0 and 3 are vacant, row 5 carries the dashboard flag, and the lease ends fall 0, 6, 12,
  // 18, 24 and 30 months ahead.
  for (int i = 0; i < 6; ++i)
    AddRow([&](TDataSet& ds) {
      ds.FieldByName("TenancyCode").SetAsString("T" + std::to_string(i));
      ds.FieldByName("Vacant").SetAsBoolean(i % 3 == 0);
      ds.FieldByName("ExcludeFromDashboards").SetAsBoolean(i == 5);
      ds.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(i * 6));
    });
  pd->FilterScheduleForVacantUnits();
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 2);
  pd->FilterScheduleForUnitsExcludedFromDashboards();
  // The five rows without the flag are shown. Row 1 is among them though it is not vacant, so this
  // filter replaces the previous one instead of narrowing it.
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 5);
  pd->FilterScheduleForExpiriesAndBreaks(12);
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 3);  // today, 6 and 12 months

  // T4 ends 24 months ahead and is hidden by the 12-month filter, so the filter comes off before
  // rows are marked.
  pd->cdSchedule.SetFiltered(false);
  TClientDataSet group;
  group.AddField<TStringField>("Code", 10);
  group.CreateDataSet();
  // Lower case on purpose: the count of 2 below needs codes to match whatever their case.
  group.AppendRecord({"t1"});
  group.AppendRecord({"T4"});
  pd->SetSelectedFromGroupDataset("TenancyCode", "Code", group);
  pd->SetCDScheduleFilterForSelected();
  ASSERT_EQ(pd->cdSchedule.RecordCount(), 2);
  // Unmarking the current row makes it fail the active filter at once, so the count drops from 2
  // to 1.
  pd->SetCurrentRecordSelectedField(false);
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 1);
}

TEST_F(Filters, ScheduleFilterSetsTheFilterTypeAndCanRebuildEvents) {
  AddRow([&](TDataSet& ds) { ds.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(3)); });
  AddRow([&](TDataSet& ds) { ds.FieldByName("Vacant").SetAsBoolean(true); });
  pd->SetcdScheduleFilter("Vacant = False", true, false);
  EXPECT_EQ(pd->ScheduleFilterType(), sftChangedFiltered);
  EXPECT_EQ(pd->cdEvents.RecordCount(), 2);
  // The events exist by now but the display set stays empty until BuildDisplayEvents runs.
  EXPECT_EQ(pd->cdEventsDisplay.RecordCount(), 0);
  EXPECT_TRUE(pd->BuildDisplayEvents());
  pd->SetcdScheduleFilter("", false, true);
  EXPECT_EQ(pd->ScheduleFilterType(), sftChangedNoFilter);
  EXPECT_FALSE(pd->cdSchedule.Filtered());
  EXPECT_THROW(pd->SetcdScheduleFilter("Vacant = = 1", false, true), std::exception);
}

TEST_F(Filters, CostsOfAPropertyOrTenancy) {
  TClientDataSet& costs = pd->cdCosts;
  costs.CreateDataSet();
  auto cost = [&](const char* property, const char* tenancy, const char* type, double deduction) {
    costs.Append();
    costs.FieldByName("PropertyID").SetAsString(property);
    costs.FieldByName("LeaseOwnerID").SetAsString(tenancy);
    costs.FieldByName("CostType").SetAsString(type);
    costs.FieldByName("TotalDeduction").SetAsFloat(deduction);
    costs.Post();
  };
  cost("O'Neil House", "T1", "1", 100);
  cost("O'Neil House", "T1", "0", 1000);
  cost("O'Neil House", "T2", "2", 50);
  cost("Other", "T9", "1", 7);
  // The apostrophe must survive being put into a filter expression.
  pd->GetCostsForProperty("O'Neil House", true, true);
  EXPECT_EQ(costs.RecordCount(), 3);
  pd->GetCostsForProperty("O'Neil House", false, true);
  EXPECT_EQ(costs.RecordCount(), 2);
  pd->GetCostsForTenancy("T1", true, false);
  EXPECT_EQ(costs.RecordCount(), 2);
  pd->GetCostsForTenancy("T2", true, false);
  EXPECT_EQ(costs.RecordCount(), 0);
  // 100 + 50 = 150: the type "0" cost of 1000 is left out. The filter set just before shows no
  // row, so the total does not depend on it.
  EXPECT_EQ(pd->GetTotalRevAdjustmentsForProperty("O'Neil House"), 150);
}

TEST_F(Filters, GridViewsInTheChosenOrder) {
  TClientDataSet layouts;
  layouts.AddField<TStringField>("ViewCode", 15);
  layouts.AddField<TStringField>("GroupName", 50);
  layouts.AddField<TStringField>("EntryName", 50);
  layouts.AddField<TBooleanField>("Default");
  layouts.AddField<TMemoField>("GridIniFile");
  layouts.CreateDataSet();
  layouts.AppendRecord({"A", "g", "first", false, "[Grid]\nA=1"});
  layouts.AppendRecord({"B", "g", "second", true, "[Grid]\nB=1"});
  TStringList chosen;
  // The list decides the order, matches codes in any case and skips unknown ones, so B comes
  // before A and two views result.
  chosen.SetCommaText("b,Missing,A");
  pd->SetGridViews(layouts, chosen);
  ASSERT_EQ(pd->cdViews.RecordCount(), 2);
  pd->cdViews.First();
  EXPECT_EQ(pd->cdViews.FieldByName("EntryName").AsString(), "second");
  EXPECT_EQ(pd->cdViews.FieldByName("GridIniFile").AsString(), "[Grid]\nB=1");
  chosen.Clear();
  // An empty choice has to clear the views of the earlier call.
  pd->SetGridViews(layouts, chosen);
  EXPECT_TRUE(pd->cdViews.IsEmpty());
}

TEST_F(Filters, SettingsAndTheLandlordOrTenantView) {
  EXPECT_EQ(pd->ReadSetting("Colour", "Blue"), "Blue");
  pd->WriteSetting("colour", "Red");
  EXPECT_EQ(pd->ReadSetting("COLOUR", "Blue"), "Red");
  EXPECT_EQ(pd->cdSettings.RecordCount(), 1);

  int changes = 0;
  TORUNotifyTicket* ticket = pd->ntfLTViewChange.GetNotificationTicket("test");
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++changes; };
  pd->SetLandlordOrTenantView(ltvTenant);
  // Setting the same view again must not notify, hence one change for two calls.
  pd->SetLandlordOrTenantView(ltvTenant);
  // The handler refers to a local variable, so the ticket is removed before that variable goes out
  // of scope.
  ticket->DeleteAndTidy();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pd->LandlordOrTenantView(), ltvTenant);
}

TEST_F(Filters, OpeningTheScheduleAnnouncesANewFile) {
  int loaded = 0;
  TORUNotifyTicket* ticket = pd->ntfNewFileLoaded.GetNotificationTicket("test");
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++loaded; };
  // Raised first so that the last check proves the reset lowers it.
  pd->SetDataHasChangedAfterLoading(true);
  pd->ResetCDSchedule();
  ticket->DeleteAndTidy();
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(pd->RebuildCopyData());
  EXPECT_FALSE(pd->DataHasChangedAfterLoading());
}

}  // namespace
