/*
 * Checks the running-yield reports: the quarterly table, the list by date, the trimming of events
 * at both ends of the valuation period and the error for a holding without a DCF valuation. The
 * fixture values the estate first, because these reports read the results of that valuation. Pages
 * are checked as text, while dates and amounts are read from the module's data sets.
 */
#include <gtest/gtest.h>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/dataset/Field.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpEvents.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

class RunningYield : public ::testing::Test {
 protected:
  void SetUp() override {
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    Estate->GetTenancy(3)->TenantName = "<b>&\"";
    Estate->SetValuationType(vtDCF);
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr);
  }
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
};

TEST_F(RunningYield, QuarterlyPeriodsAreLabelledQAndTheSummaryShowsTheDCFTable) {
  TClientDataSet rows;
  TEventsListDM::GetRunningYieldReportForDataSet(*Estate, rows);
  ASSERT_GT(rows.RecordCount(), 4);
  rows.First();
  EXPECT_EQ(rows.FieldByName("Period").AsString(), "Q1");
  EXPECT_GT(rows.FieldByName("UnadjustedYieldOnNetRent").AsFloat(), 0);
  // Without loans nothing is taken off the value, so the original and the adjusted equity must
  // agree.
  EXPECT_DOUBLE_EQ(rows.FieldByName("OriginalEquity").AsFloat(), rows.FieldByName("AdjustedEquity").AsFloat())
      << "no loans: the equity is the value";
  const std::string html = THTMLReportManagerDM().GetHTMLReport(Estate, ReportCode::RunningYieldDCF, false);
  EXPECT_EQ(html.rfind("<h4>Running Yield - Summary</h4>", 0), 0u);
  EXPECT_NE(html.find(">Ungeared Yield - Net Rent</th>"), std::string::npos);
  // This holds only with the default columns, which is why SetUp deletes the settings files.
  EXPECT_EQ(html.find(">Start</th>"), std::string::npos) << "hidden by default";
}

TEST_F(RunningYield, ByDateKeepsTheInitialYieldAndEventsFromTheValuationDate) {
  const std::string html = TEventsListDM::GetDetailedRunningYieldReport(*Estate);
  EXPECT_EQ(html.rfind("<h4>Running Yield - By Date</h4>", 0), 0u);
  EXPECT_NE(html.find(">Initial Yield<"), std::string::npos);
  EXPECT_EQ(html.find("<b>&\""), std::string::npos);
  // The page shows dates as text, so a module of its own gives the raw ones. It gets the estate
  // first and is trimmed afterwards.
  TEventsListDM module;
  module.SetHoldingObject(*Estate);
  module.DeleteEventsBeforeValuationDate();
  const TDateTime valuationDate = Estate->GlobalValuationSettings()->ValuationDate();
  auto& events = module.cdEvents;
  ASSERT_GT(events.RecordCount(), 1);
  events.First();
  EXPECT_EQ(events.FieldByName("EventType").AsString(), "Initial Yield") << "in date order, first";
  // The initial yield is itself dated no earlier than the valuation date, so the loop includes it.
  for (; !events.Eof(); events.Next()) EXPECT_GE(events.FieldByName("EventDate").AsFloat(), valuationDate);
}

TEST_F(RunningYield, EventsFrom720DaysAfterTheEndAreRemoved) {
  TEventsListDM module;
  module.SetHoldingObject(*Estate);
  const TDateTime end = Estate->GlobalValuationSettings()->EndDate();
  auto& events = module.cdEvents;
  // The two rows sit on either side of the limit: 719 days after the end stays and 720 goes, so
  // the limit day itself is removed.
  for (const auto& [key, days] : {std::pair{"KEEP", 719}, std::pair{"GONE", 720}}) {
    events.Append();
    events.FieldByName("PKField").SetAsString(key);
    // A TDateTime counts in days, so adding a whole number moves the date by that many days.
    events.FieldByName("EventDate").SetAsDateTime(end + days);
    events.Post();
  }
  module.DeleteEventsBeyondValuationEndDate();
  EXPECT_TRUE(events.Locate("PKField", TVariant(std::string("KEEP"))));
  EXPECT_FALSE(events.Locate("PKField", TVariant(std::string("GONE"))));
}

TEST(RunningYieldError, AHoldingNotValuedStopsWithTheError) {
  kestro_test::TGeneratedWorld world;
  auto manager = kestro_test::GenerateEstate(5);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  // The estate is traditional and no scenario has been worked out, which is the state the report
  // must refuse.
  estate->SetValuationType(vtTrad);
  const std::string html = TEventsListDM::GetRunningYieldReport(*estate, false);
  EXPECT_NE(html.find("Error in Events Report"), std::string::npos) << html;
  EXPECT_EQ(html.find("<table"), std::string::npos) << "no partial tables";
  ASSERT_NE(world.UI.Scripted(), nullptr);
  // The user is told once. The error also stands in the page, in place of tables.
  EXPECT_EQ(world.UI.Scripted()->Messages().size(), 1u);
}

}  // namespace
