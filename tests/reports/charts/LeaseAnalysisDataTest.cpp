/*
 * Runs short lists of made-up leases through the lease analysis functions and checks the bars,
 * groups, rankings, events and text that come out. The rows come from one helper that sets the
 * expiry a number of years from a fixed date, and the same date is passed on as the present, so
 * the results do not depend on the clock. Vacant, unnamed, expired and nearly expired leases are
 * mixed in, because leaving them out at the right place matters as much as the sums.
 */
#include <gtest/gtest.h>

#include "common/ORULib.h"
#include "reports/charts/LeaseAnalysisData.h"

namespace {

const TDateTime kNow = 46000;

// AYears may be a fraction, or negative for a lease that has already expired. With 365.25 days to
// the year, 2 years is 730.5 days, so an expiry may fall at midday.
TLeaseRow Lease(const char* ATenant, double ARent, double AYears) {
  TLeaseRow row;
  row.Property = "Property";
  row.Tenant = ATenant;
  row.Unit = "Unit";
  row.Rent = ARent;
  row.Expiry = kNow + AYears * 365.25;
  return row;
}

TEST(LeaseRentCover, ALeaseCountsUntilTheBarOfItsYear) {
  // The terms come to 1, 3 and 0 whole years. Bar 1 is 100 + 300 + 50 = 450, bar 2 loses the 100
  // of A and is 350, and bar 3 still holds B, which runs out in that year.
  const TRentCoverBars bars =
      LeaseRentCover({Lease("A", 100, 1.2), Lease("B", 300, 3), Lease("C", 50, 0.4)}, kNow);
  ASSERT_EQ(bars.Values.Points.size(), 3u) << "up to the furthest whole year";
  EXPECT_EQ(bars.Values.Points[0].Value, 450) << "bar 1 holds every lease, the half-year one too";
  EXPECT_EQ(bars.Values.Points[1].Value, 350) << "the 1.2-year lease is gone from bar 2";
  EXPECT_EQ(bars.Values.Points[2].Value, 350) << "the half-year lease is never subtracted";
  EXPECT_NEAR(bars.Percentages.Points[1].Value, 350.0 / 450 * 100, 1e-9);
}

TEST(ExpiryGroups, WholeYearsIntoFiveGroupsAndTheFirstHalfYearInNone) {
  // A comes to 0 whole years and falls in no group, B goes to the first, C to the second and D to
  // the fifth. The vacant row shares the term of C, so a wrong 129 in the second group would show
  // it had been counted.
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
  // Rents run from 0 to 59, so the fifty largest are 59 down to 10. The vacant row of 1000 added
  // below would come first if it were not left out.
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
  // Neither lease of Acme need beat Bolt alone: 100 + 200 = 300 puts Acme ahead of 250. The ERV
  // adds up the same way, 110 + 190 = 300.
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
  // By date the events are Bolt's review on day 30, Acme's review on day 100 and Acme's expiry
  // after 730.5 days. A lease whose expiry has passed can still give a review event.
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
  // The limit of 2 drops the third point, and 1234.6 is written as the whole number 1235. A limit
  // above the number of points, as with the labels below, takes them all.
  EXPECT_EQ(HighChartsSeries("Expiry Groups", groups, 2),
            "series: [{name:\"Expiry Groups\", data: [1235,10]}]");
  EXPECT_EQ(HighChartsLabels(groups, 10), "[\"Up to 2 years\",\"3-5 years\",\"x\"]");
}

struct TPlacementCase {
  const char* Name;
  const char* Tenant;
  double Years;
  int Remaining;
  const char* Group;
};

class FullDataPlacement : public ::testing::TestWithParam<TPlacementCase> {};

TEST_P(FullDataPlacement, WholeYearsToExpiryGiveTheYearColumnAndGroup) {
  const TPlacementCase& c = GetParam();
  const TExpiryPlacement placement = PlaceByExpiry(Lease(c.Tenant, 1000, c.Years), kNow);
  EXPECT_EQ(placement.Remaining, c.Remaining);
  EXPECT_EQ(placement.ExpiryGroup, c.Group);
}

// Years are rounded to the nearest whole year before the group is chosen, so 2.6 becomes 3 and
// moves to the second group. Name becomes the end of the test's name, where GoogleTest accepts no
// spaces or punctuation and no duplicates.
INSTANTIATE_TEST_SUITE_P(
    LeaseAnalysis, FullDataPlacement,
    ::testing::Values(TPlacementCase{"Past", "Acme", -1, 0, "Holding over/n.a"},
                      TPlacementCase{"WithinHalfAYear", "Acme", 0.4, 0, "Holding over/n.a"},
                      TPlacementCase{"TwoYears", "Acme", 2, 2, "1. 0-2 years"},
                      TPlacementCase{"TwoAndAHalfRoundsToThree", "Acme", 2.6, 3, "2. 3-5 years"},
                      TPlacementCase{"SixYears", "Acme", 6, 6, "3. 6-10 years"},
                      TPlacementCase{"TwentyYearsIsTheLastYearColumn", "Acme", 20, 20, "4. 11-20 years"},
                      TPlacementCase{"TwentyFiveYears", "Acme", 25, 25, "5. 20+ years"},
                      TPlacementCase{"VacantInsideTheName", "Unit 4 (Vacant)", 4, 0, "Holding over/n.a"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(LeaseAnalysisCategories, SumsByCategoryLargestRentFirstOrAsFirstSeen) {
  // Retail sums to 100 + 250 = 350 and so ranks above Office with 300, though its first row alone
  // is smaller.
  const std::vector<TCategorySums> items{{"Retail", 100, 90}, {"Office", 300, 320}, {"Retail", 250, 260}};
  const std::vector<TCategorySums> ranked = SumByCategory(items, true);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].Category, "Retail");
  EXPECT_EQ(ranked[0].Rent, 350);
  EXPECT_EQ(ranked[0].ERV, 350);
  EXPECT_EQ(SumByCategory(items, false)[1].Category, "Office");
}

TEST(LeaseAnalysisCategories, RatePointsOfLetRowsWithARate) {
  std::vector<TLeaseRow> rows{Lease("Acme", 100, 2), Lease("Bolt", 250, 3), Lease("Vacant", 0, 1)};
  // Each row has one kind of rate: Acme a rate per area, Bolt a Zone A rate, and the vacant row a
  // rate that must be ignored.
  rows[0].Area = 500;
  rows[0].RatePSF = 12.5;
  rows[1].ZoneARate = 40;
  rows[2].RatePSF = 9;
  const std::vector<TRatePoint> psf = RatePoints(rows, false);
  ASSERT_EQ(psf.size(), 1u) << "no rate, or a vacant row: no point";
  EXPECT_EQ(psf[0].Tenant, "Acme");
  EXPECT_EQ(psf[0].Area, 500);
  EXPECT_EQ(psf[0].Rate, 12.5);
  EXPECT_EQ(RatePoints(rows, true).at(0).Tenant, "Bolt");
}

TEST(LeaseRentCover, ReadOutOfABarInMoneyOrPercent) {
  // The expected text is split after the pound sign because a hex escape takes in every hex digit
  // that follows, so "\xA312" would be read as one oversized character.
  EXPECT_EQ(RentCoverHint(3, 12345.6, false),
            "Year 3: \xC2\xA3"
            "12,346");
  EXPECT_EQ(RentCoverHint(1, 45.5, true), "Year 1: 45.50%");
}

}  // namespace
