#pragma once
// The figures of the lease analysis dashboard over any table of lettings:
// the largest leases, the rent still contracted year by year, and the rent by
// expiry group, the full data table and the rates by area. Rows whose
// tenant begins with "Vacant" are left out.

#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "reports/charts/AnalysisChartData.h"

struct TLeaseRow {
  std::string Property, Tenant, Unit;
  double Rent = 0;
  TDateTime Expiry = 0;
  double ERV = 0, Area = 0;
  TDateTime NextReview = 0;
  std::string Category1, Category2;
  double RatePSF = 0, ZoneARate = 0;
};

bool IsVacantLetting(const std::string& ATenant);
// The expiry groups and the full table also pass over a tenant that holds
// "Vacant" anywhere in its name.
bool HoldsVacant(const std::string& ATenant);

// At most 50 rents, largest first (smallest first when inverted), labelled by
// tenant or property (trimmed; past 25 characters the first 23 and "...").
TChartSeriesData MajorLeases(const std::vector<TLeaseRow>& ARows, bool ALabelByProperty, bool AInvert);

// Bars 1, 2, ... up to the furthest whole year of expiry (at most 20): the
// rent still contracted and its percentage of the total.
struct TRentCoverBars {
  TChartSeriesData Values{"Rent", {}, true};
  TChartSeriesData Percentages{"%", {}, false};
};
TRentCoverBars LeaseRentCover(const std::vector<TLeaseRow>& ARows, TDateTime ANow);

// "Up to 2 years", "3-5 years", "6-10 years", "11-20 years", "20 years +",
// the rent rounded to whole units.
TChartSeriesData ExpiryGroups(const std::vector<TLeaseRow>& ARows, TDateTime ANow);

// Where a letting falls in the full data table: its whole years to expiry
// (0: none) and its expiry group; the rent goes into column "Y" + Remaining
// when that is 1 to 20.
struct TExpiryPlacement {
  int Remaining = 0;
  std::string ExpiryGroup = "Holding over/n.a";
};
TExpiryPlacement PlaceByExpiry(const TLeaseRow& ARow, TDateTime ANow);

// Rent and ERV summed by category, in first-seen order, or largest rent first.
struct TCategorySums {
  std::string Category;
  double Rent = 0, ERV = 0;
};
std::vector<TCategorySums> SumByCategory(const std::vector<TCategorySums>& AItems, bool ALargestRentFirst);

// The let rows with a rate above 0 (rate psf, or the zone A rate) at their area.
struct TRatePoint {
  std::string Tenant;
  double Area = 0, Rate = 0;
};
std::vector<TRatePoint> RatePoints(const std::vector<TLeaseRow>& ARows, bool AZoneA);

// "Year 3: £12,000" or "Year 3: 45.50%": the rent cover bar's read-out.
std::string RentCoverHint(int APosition, double AValue, bool APercent);

// One row per let tenant: rent, ERV and area summed over its leases, largest
// rent first.
struct TMajorTenant {
  std::string Tenant;
  double Rent = 0, ERV = 0, Area = 0;
  int Leases = 0;
};
std::vector<TMajorTenant> MajorTenants(const std::vector<TLeaseRow>& ARows);

// The expiries (or breaks) and reviews of the let rows after ANow, in date
// order, each with its quarter ("2026 - Q3").
struct TLeaseEvent {
  std::string Property, Unit, Tenant, EventType, Quarter;
  TDateTime Date = 0;
  double Rent = 0, ERV = 0;
};
std::vector<TLeaseEvent> FutureLeaseEvents(const std::vector<TLeaseRow>& ARows, TDateTime ANow);
// The events from ANow to AYears x 365.25 days on, both days included.
std::vector<TLeaseEvent> TimelineEvents(const std::vector<TLeaseEvent>& AEvents, TDateTime ANow, int AYears);

// A chart's figures as text for an HTML chart: 'series: [{name:"Name",
// data: [1,2]}]' and '["a","b"]', at most ACount points, values without
// decimals.
std::string HighChartsSeries(const std::string& AName, const TChartSeriesData& ASeries, int ACount);
std::string HighChartsLabels(const TChartSeriesData& ASeries, int ACount);
