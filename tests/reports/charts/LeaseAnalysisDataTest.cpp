#include <gtest/gtest.h>

#include "common/ORULib.h"
#include "reports/charts/LeaseAnalysisData.h"

namespace {

const TDateTime kNow = 46000;

TLeaseRow Lease(const char* ATenant, double ARent, double AYears) {
  return TLeaseRow{"Property", ATenant, "Unit", ARent, kNow + AYears * 365.25};
}

TEST(LeaseRentCover, ALeaseCountsUntilTheBarOfItsYear) {
  const TRentCoverBars bars =
      LeaseRentCover({Lease("A", 100, 1.2), Lease("B", 300, 3), Lease("C", 50, 0.4)}, kNow);
  ASSERT_EQ(bars.Values.Points.size(), 3u) << "up to the furthest whole year";
  EXPECT_EQ(bars.Values.Points[0].Value, 450) << "bar 1 holds every lease, the half-year one too";
  EXPECT_EQ(bars.Values.Points[1].Value, 350) << "the 1.2-year lease is gone from bar 2";
  EXPECT_EQ(bars.Values.Points[2].Value, 350) << "the half-year lease is never subtracted";
  EXPECT_NEAR(bars.Percentages.Points[1].Value, 350.0 / 450 * 100, 1e-9);
}

TEST(ExpiryGroups, WholeYearsIntoFiveGroupsAndTheFirstHalfYearInNone) {
  const auto groups = ExpiryGroups({Lease("A", 10, 0.4), Lease("B", 20, 2), Lease("C", 30, 4),
                                    Lease("D", 40, 25), Lease("Vacant 1", 99, 4)},
                                   kNow);
  ASSERT_EQ(groups.Points.size(), 5u);
  EXPECT_EQ(groups.Points[0].Value, 20);
  EXPECT_EQ(groups.Points[1].Value, 30) << "vacant rows left out";
  EXPECT_EQ(groups.Points[4].Value, 40);
  EXPECT_EQ(groups.Points[0].Value + groups.Points[1].Value + groups.Points[2].Value +
                groups.Points[3].Value + groups.Points[4].Value,
            90)
      << "the half-year lease is in no group";
}

TEST(MajorLeases, FiftyLargestWithLongNamesCut) {
  std::vector<TLeaseRow> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(Lease("Tenant", i, 5));
  rows[59].Tenant = "  A tenant name of thirty chars  ";
  rows.push_back(Lease("VACANT", 1000, 5));
  const auto largest = MajorLeases(rows, false, false);
  ASSERT_EQ(largest.Points.size(), 50u);
  EXPECT_EQ(largest.Points[0].Value, 59);
  EXPECT_EQ(largest.Points[0].Label, "A tenant name of thirty...");
  EXPECT_EQ(largest.Points[49].Value, 10);
  EXPECT_EQ(MajorLeases(rows, false, true).Points[0].Value, 0) << "inverted: smallest first";
}

TEST(LeaseAnalysisTenants, TenantsSumTheirLeasesAndRankByRent) {
  std::vector<TLeaseRow> rows{Lease("Acme", 100, 2), Lease("Bolt", 250, 3), Lease("Acme", 200, 5),
                              Lease("Vacant 2", 500, 1), Lease("", 50, 1)};
  rows[0].ERV = 110;
  rows[2].ERV = 190;
  rows[0].Area = 1000;
  const std::vector<TMajorTenant> tenants = MajorTenants(rows);
  ASSERT_EQ(tenants.size(), 2u) << "vacant and unnamed rows left out";
  EXPECT_EQ(tenants[0].Tenant, "Acme");
  EXPECT_EQ(tenants[0].Rent, 300);
  EXPECT_EQ(tenants[0].ERV, 300);
  EXPECT_EQ(tenants[0].Area, 1000);
  EXPECT_EQ(tenants[0].Leases, 2);
  EXPECT_EQ(tenants[1].Tenant, "Bolt");
}

TEST(LeaseAnalysisTenants, FutureExpiriesAndReviewsByDateWithTheirQuarter) {
  std::vector<TLeaseRow> rows{Lease("Acme", 100, 2), Lease("Bolt", 250, -1)};
  rows[0].NextReview = kNow + 100;
  rows[1].NextReview = kNow + 30;
  const std::vector<TLeaseEvent> events = FutureLeaseEvents(rows, kNow);
  ASSERT_EQ(events.size(), 3u) << "an expiry in the past gives no event";
  EXPECT_EQ(events[0].Tenant, "Bolt");
  EXPECT_EQ(events[0].EventType, "Review");
  EXPECT_EQ(events[2].EventType, "Expiry/Break");
  EXPECT_EQ(events[0].Quarter, QuarterLabel(false, kNow + 30));
  EXPECT_EQ(TimelineEvents(events, kNow, 1).size(), 2u)
      << "the expiry two years on is past a year's timeline";
}

TEST(LeaseAnalysisTenants, ChartFiguresAsTextForAnHTMLChart) {
  const TChartSeriesData groups{
      "Expiry Groups", {{"Up to 2 years", 1234.6, {}}, {"3-5 years", 10, {}}, {"x", 1, {}}}, true};
  EXPECT_EQ(HighChartsSeries("Expiry Groups", groups, 2),
            "series: [{name:\"Expiry Groups\", data: [1235,10]}]");
  EXPECT_EQ(HighChartsLabels(groups, 10), "[\"Up to 2 years\",\"3-5 years\",\"x\"]");
}

}  // namespace
