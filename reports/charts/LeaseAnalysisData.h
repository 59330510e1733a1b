#pragma once
// The figures of the lease analysis dashboard over any table of lettings:
// the largest leases, the rent still contracted year by year, and the rent by
// expiry group. Rows whose tenant begins with "Vacant" are left out.

#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "reports/charts/AnalysisChartData.h"

struct TLeaseRow {
  std::string Property, Tenant, Unit;
  double Rent = 0;
  TDateTime Expiry = 0;
};

bool IsVacantLetting(const std::string& ATenant);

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
