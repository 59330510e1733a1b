/*
 * Checks the tenancy analysis from the property model to the finished chart figures. The first
 * half builds rows from a standard portfolio into a client data set and reads them back with
 * ReadRows, to check rent shares, remaining years and values. The second half skips the model and
 * feeds handmade rows to BuildRentCoverTable and BuildAnalysisChart. The model has to be prepared
 * or valued before the analysis is built from it.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <utility>

#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "reports/charts/AnalysisChartData.h"
#include "reports/charts/dmAnalysis.h"
#include "tests/model/engine/StandardPortfolio.h"

namespace {

// A property of three units on the standard terms, let at 30,000 and 10,000, the third vacant.
struct ThreeUnits : ::testing::Test {
  // Must stay the first member: the tenancy pointers below are initialised from it, in order of
  // declaration.
  kestro_test::StandardPortfolio file{vpTWELVEMONTHLY, valInArrears};
  TORUTenancy* let1 = file.tenancy;
  TORUTenancy* let2 = kestro_test::AddStandardUnit(*file.estate, "Unit 2", pdInAdvance);
  TORUTenancy* vacant = kestro_test::AddStandardUnit(*file.estate, "Unit 3", pdInAdvance);
  TdmdKestroAnalysis analysis;
  TClientDataSet rows;

  void SetUp() override {
    let1->SetCurrentRentPA(Currency(30000.0));
    let2->SetCurrentRentPA(Currency(10000.0));
    vacant->SetCurrentRentPA(Currency());
    vacant->SetCurrentlyVacant(true);
  }
  // Rows are added to what the data set already holds, so a second call in the same test returns
  // the rows of both runs, 3 and then 6.
  std::vector<TAnalysisRow> Build() {
    file.estate->PrepareForValuation();  // the units' lease events, as a loaded file has them
    analysis.BuildTenancyAnalysisForProperty(*file.estate, rows, 0);
    return TdmdKestroAnalysis::ReadRows(rows);
  }
};

TEST_F(ThreeUnits, RentSharesOfTheLetUnitsAndNoRentForTheVacantOne) {
  const auto r = Build();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[0].RentPercentage, 75);
  EXPECT_DOUBLE_EQ(r[1].RentPercentage, 25);
  EXPECT_TRUE(r[2].Vacant) << "the vacant unit's Rent stays empty";
  EXPECT_EQ(r[2].Tenant, "VACANT");
  // Moves to the vacant unit, the third row. Its share must be null in the data set, which the
  // plain number in TAnalysisRow could not tell from 0.
  rows.Last();
  EXPECT_TRUE(rows.FieldByName("RentPercentage").IsNull());
  EXPECT_NEAR(r[0].ERVPercentage + r[1].ERVPercentage + r[2].ERVPercentage, 100, 1e-3) << "4 decimals each";
  EXPECT_EQ(r[0].PropertyIndex, 1);
  EXPECT_DOUBLE_EQ(r[0].WeightedLeaseRemainder, 0.75 * r[0].YearsRemaining)
      << "years weighted by the rent share";
  for (const TAnalysisRow& row : r) EXPECT_EQ(row.NextReview, 0) << "the schedule carries no next review";
}

TEST_F(ThreeUnits, RowsAreAppendedToRowsAlreadyThere) {
  Build();
  const auto twice = Build();
  EXPECT_EQ(twice.size(), 6u);
}

// The standard lease ends on 31 Aug 2031; the valuation date moves, and the
// years count from it whatever day today is.
struct TMonthsCase {
  const char* Name;
  int Year, Month, Day;  // the valuation date
  double Expected;
};
class YearsRemaining : public ThreeUnits, public ::testing::WithParamInterface<TMonthsCase> {};

TEST_P(YearsRemaining, WholeCalendarMonthsOverTwelve) {
  const TMonthsCase& c = GetParam();
  // Puts today far from the valuation dates, so that years counted from the clock would give a
  // different result.
  ClockGuard today{EncodeDate(2040, 1, 1)};
  file.Global().SetValuationDate(EncodeDate(c.Year, c.Month, c.Day));
  EXPECT_DOUBLE_EQ(Build()[0].YearsRemaining, c.Expected) << c.Name;
}

// Only year and month count. February 2029 to August 2031 is 30 months, so both the 1st and the
// 28th give 30 / 12 = 2.5; August 2032 is 12 months past the end and gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, YearsRemaining,
                         ::testing::Values(TMonthsCase{"FirstOfMonth", 2029, 2, 1, 2.5},
                                           TMonthsCase{"LastOfMonth", 2029, 2, 28, 2.5},
                                           TMonthsCase{"ExpiryMonth", 2031, 8, 31, 0.0},
                                           TMonthsCase{"Passed", 2032, 8, 1, -1.0}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(PortfolioAnalysis, IndexesRunPerPropertyAndSharesAddUpAcrossThePortfolio) {
  kestro_test::StandardPortfolio file{vpTWELVEMONTHLY, valInArrears};
  TORUEstate* second = file.portfolio->AddEstate();
  // The shares are taken over both properties together: 30,000 is 75 percent of the total, which
  // leaves 10,000, or 25 percent, for the standard unit.
  kestro_test::AddStandardUnit(*second, "Other", pdInAdvance)->SetCurrentRentPA(Currency(30000.0));
  file.portfolio->PrepareForValuation();
  TdmdKestroAnalysis analysis;
  TClientDataSet rows;
  analysis.BuildTenancyAnalysisForPortfolio(*file.portfolio, rows);
  const auto r = TdmdKestroAnalysis::ReadRows(rows);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].PropertyIndex, 1);
  EXPECT_EQ(r[1].PropertyIndex, 2);
  EXPECT_NEAR(r[0].RentPercentage, 25, 1e-9);
  EXPECT_NEAR(r[1].RentPercentage, 75, 1e-9);
  EXPECT_NEAR(r[0].ERVPercentage + r[1].ERVPercentage, 100, 1e-9);
}

// Each unit's value is its record's in the portfolio's last run, for the
// units of every property.
TEST(PortfolioAnalysis, EachUnitsValueIsItsRecordsInThePortfoliosLastRun) {
  kestro_test::StandardPortfolio file{vpTWELVEMONTHLY, valInArrears};
  TORUEstate* second = file.portfolio->AddEstate();
  TORUTenancy* other = kestro_test::AddStandardUnit(*second, "Other", pdInAdvance);
  other->SetCurrentRentPA(Currency(30000.0));
  // The valuation has to run before the analysis is built, because LastValue is taken from its
  // records. The same run is asked for each unit's record below.
  TORUScenario* run = file.portfolio->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(run, nullptr);
  TdmdKestroAnalysis analysis;
  TClientDataSet rows;
  analysis.BuildTenancyAnalysisForPortfolio(*file.portfolio, rows);
  const auto r = TdmdKestroAnalysis::ReadRows(rows);
  ASSERT_EQ(r.size(), 2u);
  const std::pair<const TAnalysisRow*, TORUTenancy*> units[] = {{&r[0], file.tenancy}, {&r[1], other}};
  for (const auto& [row, unit] : units) {
    const TORUCFDataRecord* record = run->GetCFDataRecordForObject(unit);
    ASSERT_NE(record, nullptr);
    EXPECT_GT(row->LastValue, 0) << unit->UnitAddressName;
    EXPECT_NEAR(row->LastValue, record->DCFValueWithoutPurchaseCosts(), 1e-4) << unit->UnitAddressName;
  }
}

// ---- chart figures ----------------------------------------------------------------------
TAnalysisRow Row(const char* ATenant, double ARent, double AYears, int AWeight = 4,
                 const char* ACovenant = "Prime") {
  // Fields not set here keep their defaults. The default weight 4 is the one the rent cover tests
  // look up as column 4.
  TAnalysisRow row;
  row.Tenant = ATenant;
  row.Rent = ARent;
  row.YearsRemaining = AYears;
  row.CovenantWeight = AWeight;
  row.Covenant = ACovenant;
  return row;
}

TEST(RentCover, ALeaseCountsInTheYearsBeforeItsEnd) {
  // The first index is the year, the second the covenant weight, with column 5 as the total. A
  // lease of 3.5 years counts in years 0 to 3 and no longer in year 4. Had B or C been counted,
  // the total of year 0 would exceed 100.
  const TRentCoverTable table = BuildRentCoverTable({Row("A", 100, 3.5), Row("B", 50, 0), Row("C", 20, -1)});
  for (int year = 0; year <= 3; ++year) EXPECT_EQ(table[year][4], 100) << "year " << year;
  EXPECT_EQ(table[4][4], 0);
  EXPECT_EQ(table[0][5], 100) << "0 or fewer years count nowhere";
}

TEST(RentCover, VacantWeightIsNotDrawnButCountsInAllAndHighWeightsShareTheLastColumn) {
  const auto rows = std::vector{Row("A", 100, 10, 1, "Vacant"), Row("B", 100, 10, 9, "Odd")};
  const TRentCoverTable table = BuildRentCoverTable(rows);
  EXPECT_EQ(table[0][4], 100) << "weight 9 clamped to the last column";
  // 200 is the total rent the percentages refer to. Both leases together give 200 / 200 = 100
  // percent; without the vacant one, All would show 50.
  const TAnalysisChart chart = BuildAnalysisChart(TAnalysisType::atRentCoverPercent, rows, 200);
  const TChartSeriesData* all = chart.Find("All");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Points[0].Value, 100);
  EXPECT_EQ(all->Points[5].Value, 100) << "vacant weight counted in All";
  const TAnalysisChart bars = BuildAnalysisChart(TAnalysisType::atRentCover, rows, 200);
  // Sums up the active series alone. One rent of 100 over ten years makes 1000; drawing the vacant
  // weight too would make it 2000.
  double drawn = 0;
  for (const TChartSeriesData& s : bars.Series)
    if (s.Active)
      for (const TChartPoint& p : s.Points) drawn += p.Value;
  EXPECT_EQ(drawn, 100 * 10) << "only weight 4 drawn, years 0 to 9";
}

TEST(CovenantChart, SameWeightSharesABarLabelledByTheLastRowAndHighWeightsAreClamped) {
  // A and B share weight 3 and add up to 10 + 5 = 15 under the label of B, the later row. Weight
  // 25 is clamped yet keeps its own label, and weights without rows get no bar.
  const auto chart = BuildAnalysisChart(
      TAnalysisType::atCovenantRent,
      {Row("A", 10, 1, 3, "Good"), Row("B", 5, 1, 3, "Fair"), Row("C", 7, 1, 25, "Off scale")}, 0);
  ASSERT_EQ(chart.Series[0].Points.size(), 2u);
  EXPECT_EQ(chart.Series[0].Points[0].Label, "Fair");
  EXPECT_EQ(chart.Series[0].Points[0].Value, 15);
  EXPECT_EQ(chart.Series[0].Points[1].Label, "Off scale");
}

TEST(TenantCharts, DescendingTenPerPage) {
  std::vector<TAnalysisRow> rows;
  // Rents run from 0 to 24 in rising order, so 24 in front proves the sorting. Paging limits the
  // view, not the data: the 25 points are kept.
  for (int i = 0; i < 25; ++i) rows.push_back(Row("T", i, 1));
  const auto chart = BuildAnalysisChart(TAnalysisType::atTenantRent, rows, 0);
  EXPECT_EQ(chart.PointsPerPage, 10);
  ASSERT_EQ(chart.Series[0].Points.size(), 25u);
  EXPECT_EQ(chart.Series[0].Points.front().Value, 24);
}

TEST(TopUnits, AllOfFourUnitsTheHighestAddedLast) {
  std::vector<TAnalysisRow> rows;
  // The figures are deliberately unsorted; the chart has to put them in rising order, from 1 at
  // the front to 9 at the back.
  for (double psu : {3.0, 9.0, 1.0, 5.0}) {
    rows.push_back(Row("T", 0, 1));
    rows.back().Rentpsu = psu;
  }
  const auto chart = BuildAnalysisChart(TAnalysisType::atUnitsByRentpsu, rows, 0);
  const TChartSeriesData* rent = chart.Find("Rent psu");
  ASSERT_EQ(rent->Points.size(), 4u);
  EXPECT_EQ(rent->Points.back().Value, 9);
  EXPECT_EQ(rent->Points.front().Value, 1);
}

TEST(LeaseExpiries, BandsInOrderWithTheirShares) {
  // The total passed in is 0, so the share in the mark comes from the rows themselves: 300 of 400
  // is 75 percent. C has 22 years left but no rent, so its band counts as empty.
  const auto chart = BuildAnalysisChart(TAnalysisType::atLeaseExpiries,
                                        {Row("A", 300, 2), Row("B", 100, 12), Row("C", 0, 22)}, 0);
  const TChartSeriesData* bars = chart.Find("Rent Expiries");
  ASSERT_EQ(bars->Points.size(), 2u) << "empty bands draw nothing";
  EXPECT_EQ(bars->Points[0].Label, "1-5 years");
  EXPECT_EQ(bars->Points[0].Mark, "300 (75.00%)");
  EXPECT_EQ(bars->Points[1].Label, "11-15 years");
}

}  // namespace
