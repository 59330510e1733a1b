#pragma once
// The per-unit capital-expenditure costs charged against one tenancy in a
// traditional valuation, one entry per cost, in the order the valuation
// tree meets them.

#include <memory>
#include <string>
#include <vector>

class TORUCost;
class TORUTenancy;

class TORUTenancyTradCostEntry {
 public:
  std::string CostName;
  bool Continuous = false;
  bool PropertyLevelCost = false;  // the cost belongs to the estate
  std::string Formula;
  double DiscountRate = 0;     // annual fraction
  double DiscountedValue = 0;  // present value of the tenancy's payments; positive for a cost
  TORUCost* Cost = nullptr;    // not owned
};

class TORUTenancyTradCostReport {
 public:
  explicit TORUTenancyTradCostReport(TORUTenancy* iTenancy) : FTenancy(iTenancy) {}

  TORUTenancy* Tenancy() const { return FTenancy; }  // not owned
  TORUTenancyTradCostEntry* AddEntry();
  TORUTenancyTradCostEntry* Entry(int iIndex) const;  // null when out of range
  int NumberOfEntries() const { return static_cast<int>(FEntries.size()); }

 private:
  TORUTenancy* FTenancy = nullptr;
  std::vector<std::unique_ptr<TORUTenancyTradCostEntry>> FEntries;
};
