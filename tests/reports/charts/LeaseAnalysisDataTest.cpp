#include <gtest/gtest.h>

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

}  // namespace
