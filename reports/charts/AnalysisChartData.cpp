/*
 * Turns analysis rows into chart descriptions: titles, series, points and display flags, without
 * drawing anything. BuildAnalysisChart picks a builder by type, and each builder gathers or sorts
 * the rows and moves its finished series into the chart. Rent cover goes through a table of years
 * and covenant weights, which BuildRentCoverTable also offers on its own. Running yields come from
 * separate period points, so BuildRunningYieldChart has to be called directly to get a filled
 * chart.
 */
#include "reports/charts/AnalysisChartData.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace {

constexpr const char* kMainSeries = "Main";

// Takes the rows by value, so the caller's order is untouched. The member pointer chooses the
// field to sort by, and the stable sort keeps rows with equal values in their original order.
std::vector<TAnalysisRow> SortedDescending(std::vector<TAnalysisRow> ARows, double TAnalysisRow::*AField) {
  std::stable_sort(ARows.begin(), ARows.end(),
                   [AField](const TAnalysisRow& a, const TAnalysisRow& b) { return a.*AField > b.*AField; });
  return ARows;
}

// Makes one point per row, highest first. Rows are not merged, so a tenant with two rows appears
// twice. All rows are included, whatever the page size of 10.
TAnalysisChart Tenants(const std::vector<TAnalysisRow>& ARows, double TAnalysisRow::*AField,
                       const char* ASuffix) {
  TAnalysisChart chart;
  chart.TitleSuffix = ASuffix;
  chart.MarksAsPercent = true;
  chart.PointsPerPage = 10;
  TChartSeriesData main{kMainSeries, {}, true};
  for (const TAnalysisRow& row : SortedDescending(ARows, AField))
    main.Points.push_back({row.Tenant, row.*AField, {}});
  chart.Series.push_back(std::move(main));
  return chart;
}

TAnalysisChart Covenants(const std::vector<TAnalysisRow>& ARows, bool ARent) {
  TAnalysisChart chart;
  chart.TitleSuffix = ARent ? " - Covenant Rent Analysis" : " - Covenant ERV Analysis";
  chart.MarksAsPercent = true;
  // One slot per covenant weight, holding a label and a running sum; the braces start the sums at
  // zero.
  std::array<std::pair<std::string, double>, kLastCovenantSlot + 1> slots{};
  for (const TAnalysisRow& row : ARows) {
    // weights beyond the last slot share it
    auto& slot = slots[static_cast<size_t>(std::clamp(row.CovenantWeight, 0, kLastCovenantSlot))];
    // The last row in a slot gives the label, while the sum covers all its rows: rents of 100 and
    // 250 with the same weight make 350. Negative weights are clamped into slot 0.
    slot.first = row.Covenant;
    slot.second += ARent ? row.Rent : row.ERV;
  }
  TChartSeriesData main{kMainSeries, {}, true};
  // Slots without a label are left out. The points follow the weight, not the size of the sum.
  for (const auto& [label, sum] : slots)
    if (!label.empty()) main.Points.push_back({label, sum, {}});
  chart.Series.push_back(std::move(main));
  return chart;
}

TAnalysisChart RentCover(const std::vector<TAnalysisRow>& ARows, double ATotalRent, bool APercent) {
  const TRentCoverTable table = BuildRentCoverTable(ARows);
  TAnalysisChart chart;
  chart.Kind = TAnalysisSeriesKind::askStackedBars;
  chart.BottomAxisTitle = "Year";
  chart.ShowLegend = true;
  const std::array<std::pair<int, const char*>, 4> categories{
      {{4, "Primary"}, {3, "Secondary"}, {2, "Tertiary"}, {0, "Not Set"}}};
  // The number is the table's column and the order is that of the stacked series. Years with no
  // rent in a category get no point.
  for (const auto& [weight, title] : categories) {
    // This flag is the reverse of the one on "All": the categories are on in the plain chart and
    // the single total is on in the percent chart. All the series are built either way.
    TChartSeriesData series{title, {}, !APercent};
    for (int year = 0; year <= 25; ++year)
      if (table[year][weight] > 0) series.Points.push_back({std::to_string(year), table[year][weight], {}});
    chart.Series.push_back(std::move(series));
  }
  // Year 0 is fixed at 100 percent, so the loop below starts at year 1. Without a positive total
  // rent this is the only point, which avoids a division by zero.
  TChartSeriesData all{"All", {{"0", 100, {}}}, APercent};
  if (ATotalRent > 0)
    for (int year = 1; year <= 25; ++year)
      all.Points.push_back({std::to_string(year), std::min(100.0, table[year][5] / ATotalRent * 100), {}});
  chart.Series.push_back(std::move(all));
  chart.TitleSuffix = APercent ? " - Rent Cover %" : " - Rent Cover";
  // The percent chart shows a single series, so plain bars replace the stacked ones.
  if (APercent) chart.Kind = TAnalysisSeriesKind::askBars;
  return chart;
}

TAnalysisChart LeaseExpiries(const std::vector<TAnalysisRow>& ARows) {
  const std::array<const char*, 5> names{"1-5 years", "6-10 years", "11-15 years", "15-20 years",
                                         "20+ years"};
  std::array<double, 5> bands{};
  for (const TAnalysisRow& row : ARows) {
    // The upper limits are exclusive: 4 years falls in the first band, exactly 5 in the second and
    // exactly 20 in the last. Leases already past their end also land in the first band.
    const int band = row.YearsRemaining < 5    ? 0
                     : row.YearsRemaining < 10 ? 1
                     : row.YearsRemaining < 15 ? 2
                     : row.YearsRemaining < 20 ? 3
                                               : 4;
    bands[band] += row.Rent;
  }
  TAnalysisChart chart;
  chart.TitleSuffix = " - Lease Expiries by Total Rent";
  TChartSeriesData series{"Rent Expiries", {}, true};
  double sum = 0;
  for (size_t i = 0; i < bands.size(); ++i)
    if (bands[i] > 0) {
      series.Points.push_back({names[i], bands[i], {}});
      sum += bands[i];
    }
  // The marks need a second pass because each share depends on the full sum. Bands of 30000 and
  // 10000 add up to 40000 and get shares of 75 and 25 percent.
  for (TChartPoint& point : series.Points) {
    point.Mark = FormatFloat("#,##0", point.Value);
    if (sum != 0) point.Mark += " (" + FormatFloat("0.00", point.Value / sum * 100) + "%)";
  }
  chart.Series.push_back(std::move(series));
  return chart;
}

TAnalysisChart TopUnits(const std::vector<TAnalysisRow>& ARows, bool ARent) {
  TAnalysisChart chart;
  chart.TitleSuffix = ARent ? " - Top units by Rent psu" : " - Top units by ERV psu";
  chart.ShowLegend = true;
  // Only the chosen field decides the ranking, although both figures are charted for each unit.
  const auto sorted = SortedDescending(ARows, ARent ? &TAnalysisRow::Rentpsu : &TAnalysisRow::ERVpsu);
  TChartSeriesData rent{"Rent psu", {}, true}, erv{"ERV psu", {}, true};
  // The index of the last row to show: 12 rows give 9, so ten are taken, and no rows give -1, so
  // the loop does not run.
  const int last = std::min<int>(10, static_cast<int>(sorted.size())) - 1;
  // Both series are filled in the same pass, which keeps a unit's rent and ERV at the same
  // position.
  for (int i = last; i >= 0; --i) {  // the highest is added last
    rent.Points.push_back({sorted[i].Tenant, sorted[i].Rentpsu, {}});
    erv.Points.push_back({sorted[i].Tenant, sorted[i].ERVpsu, {}});
  }
  chart.Series.push_back(std::move(rent));
  chart.Series.push_back(std::move(erv));
  return chart;
}

}  // namespace

// The twelve names stand in the same order as the cases in BuildAnalysisChart;
// atWeightedRemainders has none. The static list is built once, so the returned reference stays
// valid.
const std::vector<std::string>& AnalysisTypeNames() {
  static const std::vector<std::string> names{
      "Tenant Rent",       "Tenant ERV",       "Tenant Total Area",      "Covenant Rent",
      "Covenant ERV",      "Rent Cover",       "Rent Cover %",           "Lease Expiries",
      "Units by Rent psu", "Units by ERV psu", "Running Yield (Simple)", "Running Yield (With Equity Adj)"};
  return names;
}

// Compares titles exactly and returns the first match, or null. The pointer leads into Series, so
// adding or removing series can make it invalid.
const TChartSeriesData* TAnalysisChart::Find(const std::string& ATitle) const {
  for (const TChartSeriesData& series : Series)
    if (series.Title == ATitle) return &series;
  return nullptr;
}

// Sums, for each year from now, the rent of the leases still running then.
TRentCoverTable BuildRentCoverTable(const std::vector<TAnalysisRow>& ARows) {
  TRentCoverTable table{};
  for (const TAnalysisRow& row : ARows) {
    // weights beyond the last column share it
    const auto column = static_cast<size_t>(std::clamp(row.CovenantWeight, 0, kLastRentCoverWeight));
    // A lease counts while the year is below its remaining years: with 3 left it adds its rent to
    // years 0, 1 and 2. One with 40 left fills all 26 rows, and one with none adds nothing.
    for (int year = 0; year <= 25 && year < row.YearsRemaining; ++year) {
      table[year][column] += row.Rent;
      // Column 5 collects the rent of all weights, which RentCover uses for its "All" series.
      table[year][5] += row.Rent;
    }
  }
  return table;
}

// ATotalRent matters to the two rent cover types only.
TAnalysisChart BuildAnalysisChart(TAnalysisType AType, const std::vector<TAnalysisRow>& ARows,
                                  double ATotalRent) {
  switch (AType) {
    case TAnalysisType::atTenantRent:
      return Tenants(ARows, &TAnalysisRow::Rent, " - Major Tenants by Rent");
    case TAnalysisType::atTenantERV:
      return Tenants(ARows, &TAnalysisRow::ERV, " - Major Tenants by ERV");
    case TAnalysisType::atTenantArea:
      return Tenants(ARows, &TAnalysisRow::Area, " - Major Tenants by Area");
    case TAnalysisType::atCovenantRent:
      return Covenants(ARows, true);
    case TAnalysisType::atCovenantERV:
      return Covenants(ARows, false);
    case TAnalysisType::atRentCover:
      return RentCover(ARows, ATotalRent, false);
    case TAnalysisType::atRentCoverPercent:
      return RentCover(ARows, ATotalRent, true);
    case TAnalysisType::atLeaseExpiries:
      return LeaseExpiries(ARows);
    case TAnalysisType::atUnitsByRentpsu:
      return TopUnits(ARows, true);
    case TAnalysisType::atUnitsByERVpsu:
      return TopUnits(ARows, false);
    // The rows hold no yield periods, so both running yield types return the titles and series
    // without points.
    case TAnalysisType::atRunningYieldSimple:
      return BuildRunningYieldChart(false, {});
    case TAnalysisType::atRunningYieldWithEquity:
      return BuildRunningYieldChart(true, {});
    // Has no chart here and leaves the switch for the empty chart below.
    case TAnalysisType::atWeightedRemainders:
      break;
  }
  return {};
}

TAnalysisChart BuildRunningYieldChart(bool AWithEquity, const std::vector<TRunningYieldPoint>& APoints) {
  TAnalysisChart chart;
  chart.Kind = TAnalysisSeriesKind::askSteppedLines;
  chart.TitleSuffix = " - Running Yield";
  chart.ShowLegend = true;
  TChartSeriesData ungearedRent{"Ungeared Yield on Net Rent", {}, true};
  TChartSeriesData gearedRent{"Geared Yield on Net Rent", {}, AWithEquity};
  TChartSeriesData ungearedIncome{"Ungeared Yield on Net Income", {}, false};
  TChartSeriesData gearedIncome{"Geared Yield on Net Income", {}, false};
  // Once a period differs, its flag stays set. The comparison is exact, so even a tiny difference
  // between net rent and net income counts. With no points both stay false and the income series
  // are inactive.
  bool ungearedDiffer = false, gearedDiffer = false;
  for (const TRunningYieldPoint& p : APoints) {
    ungearedRent.Points.push_back({p.Period, p.UngearedOnNetRent, {}});
    ungearedIncome.Points.push_back({p.Period, p.UngearedOnNetIncome, {}});
    gearedRent.Points.push_back({p.Period, p.GearedOnNetRent, {}});
    gearedIncome.Points.push_back({p.Period, p.GearedOnNetIncome, {}});
    ungearedDiffer = ungearedDiffer || p.UngearedOnNetRent != p.UngearedOnNetIncome;
    gearedDiffer = gearedDiffer || p.GearedOnNetRent != p.GearedOnNetIncome;
  }
  ungearedIncome.Active = AWithEquity ? gearedDiffer : ungearedDiffer;
  gearedIncome.Active = AWithEquity && gearedDiffer;
  chart.Series.push_back(std::move(ungearedRent));
  // The geared series are filled in any case but join the chart only with equity, giving four
  // series instead of two. Each net rent series comes before the net income ones.
  if (AWithEquity) chart.Series.push_back(std::move(gearedRent));
  chart.Series.push_back(std::move(ungearedIncome));
  if (AWithEquity) chart.Series.push_back(std::move(gearedIncome));
  return chart;
}
