/*
 * Reduces a table of lettings to the series, groups, totals and event lists of the lease
 * dashboard. Nearly every function over the rows first passes them through LetRows, then filters
 * further by expiry, rate or tenant name. Those that count years to expiry share WholeYears, so
 * they round alike. The functions keep no state and take the current date as an argument;
 * TimelineEvents narrows a list such as FutureLeaseEvents returns, and the HighCharts functions
 * turn a finished series into text.
 */
#include "reports/charts/LeaseAnalysisData.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

#include "common/ORULib.h"
#include "platform/SysUtils.h"
#include "reports/framework/ReportFigures.h"

namespace {

// Text of nothing but blanks gives an empty string; without that early return, substr would be
// called with npos and throw.
std::string Trimmed(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(" \t\r\n") - first + 1);
}

// The pointers refer to the caller's rows, so they hold only while ARows lives and is not resized.
std::vector<const TLeaseRow*> LetRows(const std::vector<TLeaseRow>& ARows) {
  std::vector<const TLeaseRow*> rows;
  for (const TLeaseRow& row : ARows)
    if (!IsVacantLetting(row.Tenant)) rows.push_back(&row);
  return rows;
}

// Rounds to the nearest year rather than down: 180 days give 0 and 200 days give 1. Callers
// therefore have to deal with a 0 for a lease that has not yet expired.
int WholeYears(TDateTime AFrom, TDateTime ATo) {
  return static_cast<int>(std::nearbyint((ATo - AFrom) / 365.25));
}

}  // namespace

// Compares only the first six letters, in any case, so "VACANT" and "Vacant - Unit 3" both match.
bool IsVacantLetting(const std::string& ATenant) {
  static const std::string vacant = "vacant";
  if (ATenant.size() < vacant.size()) return false;
  for (size_t i = 0; i < vacant.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATenant[i])) != vacant[i]) return false;
  return true;
}

// Case matters here, unlike in IsVacantLetting: "Unit 2 (Vacant)" matches and "Unit 2 (vacant)"
// does not.
bool HoldsVacant(const std::string& ATenant) { return ATenant.find("Vacant") != std::string::npos; }

TChartSeriesData MajorLeases(const std::vector<TLeaseRow>& ARows, bool ALabelByProperty, bool AInvert) {
  std::vector<const TLeaseRow*> rows = LetRows(ARows);
  // A stable sort, so equal rents stay in row order and the cut at 50 gives the same result each
  // time.
  std::stable_sort(rows.begin(), rows.end(), [AInvert](const TLeaseRow* a, const TLeaseRow* b) {
    return AInvert ? a->Rent < b->Rent : a->Rent > b->Rent;
  });
  TChartSeriesData series{"Major Leases", {}, true};
  for (size_t i = 0; i < rows.size() && i < 50; ++i) {
    std::string label = Trimmed(ALabelByProperty ? rows[i]->Property : rows[i]->Tenant);
    if (label.size() > 25) label = label.substr(0, 23) + "...";
    series.Points.push_back({label, rows[i]->Rent, {}});
  }
  return series;
}

TRentCoverBars LeaseRentCover(const std::vector<TLeaseRow>& ARows, TDateTime ANow) {
  int furthest = 1;
  double total = 0;
  std::array<double, 20> sums{};  // sums[y] for 0 < y < 20
  for (const TLeaseRow* row : LetRows(ARows)) {
    if (row->Rent == 0 || !(row->Expiry > ANow)) continue;
    total += row->Rent;
    const int years = WholeYears(ANow, row->Expiry);
    furthest = std::max(furthest, years);
    // Years of 20 and more need no slot: the last bar, 20, takes off only what expires in year 19,
    // so those rents stay in every bar.
    if (years > 0 && years < 20) sums[static_cast<size_t>(years)] += row->Rent;
  }
  TRentCoverBars bars;
  double remaining = total, percent = 100;
  // Bar s takes off the rent that expired in year s - 1. With 100 expiring in 2 years and 300 in
  // 5, bars 1 and 2 show 400 (100%) and bars 3 to 5 show 300 (75%). When no row counts, furthest
  // is still 1, and the zero total is kept out of the division.
  for (int s = 1; s <= 20 && s <= furthest; ++s) {
    remaining -= sums[static_cast<size_t>(s - 1)];
    if (total != 0) percent -= sums[static_cast<size_t>(s - 1)] / total * 100;
    bars.Values.Points.push_back({std::to_string(s), remaining, {}});
    bars.Percentages.Points.push_back({std::to_string(s), percent, {}});
  }
  return bars;
}

TChartSeriesData ExpiryGroups(const std::vector<TLeaseRow>& ARows, TDateTime ANow) {
  const std::array<const char*, 5> names{"Up to 2 years", "3-5 years", "6-10 years", "11-20 years",
                                         "20 years +"};
  std::array<double, 5> sums{};
  for (const TLeaseRow* row : LetRows(ARows)) {
    if (HoldsVacant(row->Tenant) || !(row->Expiry > ANow)) continue;
    const int n = WholeYears(ANow, row->Expiry);
    if (n <= 0) continue;
    // The limits apply to rounded years: a lease with 2.4 years left is in the first group and one
    // with 2.6 in the second. All five groups are returned, empty ones as 0.
    const size_t group = n <= 2 ? 0 : n <= 5 ? 1 : n <= 10 ? 2 : n <= 20 ? 3 : 4;
    sums[group] += row->Rent;
  }
  TChartSeriesData series{"Expiry Groups", {}, true};
  for (size_t i = 0; i < names.size(); ++i) series.Points.push_back({names[i], std::nearbyint(sums[i]), {}});
  return series;
}

// Uses the same filters and limits as ExpiryGroups, so the two must change together. Vacant,
// expired and under-half-a-year lettings keep the struct's defaults. Remaining is not capped at
// 20.
TExpiryPlacement PlaceByExpiry(const TLeaseRow& ARow, TDateTime ANow) {
  TExpiryPlacement placement;
  if (IsVacantLetting(ARow.Tenant) || HoldsVacant(ARow.Tenant) || !(ARow.Expiry > ANow)) return placement;
  const int n = WholeYears(ANow, ARow.Expiry);
  if (n <= 0) return placement;
  placement.Remaining = n;
  placement.ExpiryGroup = n < 3     ? "1. 0-2 years"
                          : n <= 5  ? "2. 3-5 years"
                          : n <= 10 ? "3. 6-10 years"
                          : n <= 20 ? "4. 11-20 years"
                                    : "5. 20+ years";
  return placement;
}

std::vector<TCategorySums> SumByCategory(const std::vector<TCategorySums>& AItems, bool ALargestRentFirst) {
  std::vector<TCategorySums> sums;
  std::map<std::string, size_t> position;
  for (const TCategorySums& item : AItems) {
    // The map holds each category's index in sums, and emplace leaves an existing entry alone.
    // Items A, B, A thus give two sums, with the third item added to index 0.
    auto [it, added] = position.emplace(item.Category, sums.size());
    if (added) sums.push_back({item.Category, 0, 0});
    sums[it->second].Rent += item.Rent;
    sums[it->second].ERV += item.ERV;
  }
  if (ALargestRentFirst)
    std::stable_sort(sums.begin(), sums.end(),
                     [](const TCategorySums& a, const TCategorySums& b) { return a.Rent > b.Rent; });
  return sums;
}

std::vector<TRatePoint> RatePoints(const std::vector<TLeaseRow>& ARows, bool AZoneA) {
  std::vector<TRatePoint> points;
  for (const TLeaseRow* row : LetRows(ARows)) {
    const double rate = AZoneA ? row->ZoneARate : row->RatePSF;
    if (rate > 0) points.push_back({row->Tenant, row->Area, rate});
  }
  return points;
}

std::string RentCoverHint(int APosition, double AValue, bool APercent) {
  return "Year " + std::to_string(APosition) + ": " +
         (APercent ? ReportFigures::Fixed(AValue, 2) + "%" : ReportFigures::Money(AValue));
}

// Leases are joined only when the tenant names are identical. The map yields the names in order
// and the sort is stable, so tenants with equal rent come out by name.
std::vector<TMajorTenant> MajorTenants(const std::vector<TLeaseRow>& ARows) {
  std::map<std::string, TMajorTenant> byName;
  for (const TLeaseRow* row : LetRows(ARows)) {
    if (row->Tenant.empty()) continue;
    TMajorTenant& tenant = byName[row->Tenant];
    tenant.Tenant = row->Tenant;
    tenant.Rent += row->Rent;
    tenant.ERV += row->ERV;
    tenant.Area += row->Area;
    ++tenant.Leases;
  }
  std::vector<TMajorTenant> tenants;
  for (auto& [name, tenant] : byName) tenants.push_back(std::move(tenant));
  std::stable_sort(tenants.begin(), tenants.end(),
                   [](const TMajorTenant& a, const TMajorTenant& b) { return a.Rent > b.Rent; });
  return tenants;
}

// One lease can give two events, its expiry and its review. On the same date they keep row order,
// with the expiry first.
std::vector<TLeaseEvent> FutureLeaseEvents(const std::vector<TLeaseRow>& ARows, TDateTime ANow) {
  std::vector<TLeaseEvent> events;
  for (const TLeaseRow* row : LetRows(ARows)) {
    if (row->Tenant.empty()) continue;
    const auto add = [&](const char* AType, TDateTime ADate) {
      events.push_back({row->Property, row->Unit, row->Tenant, AType, QuarterLabel(false, ADate), ADate,
                        row->Rent, row->ERV});
    };
    if (row->Expiry > ANow) add("Expiry/Break", row->Expiry);
    if (row->NextReview > ANow) add("Review", row->NextReview);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TLeaseEvent& a, const TLeaseEvent& b) { return a.Date < b.Date; });
  return events;
}

std::vector<TLeaseEvent> TimelineEvents(const std::vector<TLeaseEvent>& AEvents, TDateTime ANow, int AYears) {
  // Whole days are compared, so the time of day in ANow does not matter: 46000.6 with one year
  // runs from day 46000 to day 46365.
  const double first = std::floor(ANow), last = std::floor(ANow + AYears * 365.25);
  std::vector<TLeaseEvent> timeline;
  for (const TLeaseEvent& event : AEvents)
    if (std::floor(event.Date) >= first && std::floor(event.Date) <= last) timeline.push_back(event);
  return timeline;
}

std::string HighChartsSeries(const std::string& AName, const TChartSeriesData& ASeries, int ACount) {
  std::string data;
  // The point count is cast to int so that a negative ACount gives an empty list instead of
  // becoming a huge unsigned number. The "0" format writes no thousands separator, as a comma
  // would split the value in two.
  for (int i = 0; i < std::min<int>(ACount, static_cast<int>(ASeries.Points.size())); ++i)
    data += (i ? "," : "") + FormatFloat("0", ASeries.Points[static_cast<size_t>(i)].Value);
  return "series: [{name:\"" + AName + "\", data: [" + data + "]}]";
}

// Takes points in the same order and up to the same limit as HighChartsSeries, so equal counts
// keep labels and values in step.
std::string HighChartsLabels(const TChartSeriesData& ASeries, int ACount) {
  std::string labels;
  for (int i = 0; i < std::min<int>(ACount, static_cast<int>(ASeries.Points.size())); ++i)
    labels += (i ? ",\"" : "\"") + ASeries.Points[static_cast<size_t>(i)].Label + "\"";
  return "[" + labels + "]";
}
