#pragma once
// Stamp-duty bands: a price turned into a tax by bands (or by slab), and the
// inverse, the net price from a gross that includes costs and banded tax.
// Plain classes; owners keep a list for the table their settings choose.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TORUBandedCostEntry {
 public:
  const std::string& EntryDescription() const { return FEntryDescription; }
  void SetEntryDescription(const std::string& v) { FEntryDescription = v; }
  double LowerLimit() const { return FLowerLimit; }
  void SetLowerLimit(double v) { FLowerLimit = v; }
  int EntryIndex() const { return FEntryIndex; }
  void SetEntryIndex(int v) { FEntryIndex = v; }
  double UpperLimit() const { return FUpperLimit; }
  void SetUpperLimit(double v) { FUpperLimit = v; }
  // A fraction of the price; a value above 100 is taken as a percentage.
  double PercentagePayable() const { return FPercentagePayable; }
  void SetPercentagePayable(double v);

  // Tax this band takes from a price: by slab the whole price when it lies
  // in the band, else the part of the price inside the band.
  double GetPayment(bool isSlab, double price) const;

 private:
  std::string FEntryDescription;
  double FLowerLimit = 0;
  int FEntryIndex = 0;
  double FUpperLimit = 0;
  double FPercentagePayable = 0;
};

class TORUBandedCostEntryList {
 public:
  TORUBandedCostEntryList() = default;
  TORUBandedCostEntryList(const TORUBandedCostEntryList&) = delete;
  TORUBandedCostEntryList& operator=(const TORUBandedCostEntryList&) = delete;
  TORUBandedCostEntryList(TORUBandedCostEntryList&&) = default;
  TORUBandedCostEntryList& operator=(TORUBandedCostEntryList&&) = default;

  bool IsSaleCost = false;

  // Adds a band under the two-digit key of its index; a repeated index is dropped.
  void AddAnEntry(const std::string& description, int index, double rate, double upperLimit,
                  double lowerLimit);
  void ClearEntries();
  TORUBandedCostEntry* GetEntry(int index) const;
  int NumberOfEntries() const { return static_cast<int>(FEntries.size()); }

  void SetUpScottishDefaults(bool residential);
  void SetUpUKDefaults(bool residential, bool secondProperty);
  void SetUpUKDefaults2016();
  void SetUpWelshDefaults2018();

  double TotalCosts(bool isSlab, double price) const;
  double GetOriginalCostIncludingPurchaseCosts(bool isSlab, double purchaseCostRate, double total) const;
  double GetOriginalCost(bool isSlab, double total) const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TORUBandedCostEntry>>> FEntries;
};
