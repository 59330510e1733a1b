/*
 * Turns a price into a tax by summing what each band takes from it, and walks the same bands
 * upwards to recover the net price from a gross. The set-up methods replace the whole table with a
 * built-in set of rates. The inverse needs the bands in rising price order with each lower limit
 * just above the previous upper limit, as the built-in tables have them.
 */
#include "model/settings/ORUBandedCosts.h"

#include <algorithm>
#include <cmath>

#include "model/settings/ORUIndexedEntries.h"

void TORUBandedCostEntry::SetPercentagePayable(double v) { FPercentagePayable = v > 100 ? v / 100 : v; }

double TORUBandedCostEntry::GetPayment(bool isSlab, double price) const {
  // This return also keeps the banded part below from going negative for a price under the band.
  if (price < FLowerLimit) return 0;
  // A price on the upper limit still belongs to this band, and a price above it gives 0, so by
  // slab a single band of a built-in table pays: 200000 in the non-residential UK table gives
  // 200000 x 0.01 = 2000.
  if (isSlab) return price <= FUpperLimit ? price * FPercentagePayable : 0;
  return FPercentagePayable * (std::min(price, FUpperLimit) - FLowerLimit);
}

void TORUBandedCostEntryList::AddAnEntry(const std::string& description, int index, double rate,
                                         double upperLimit, double lowerLimit) {
  auto band = std::make_unique<TORUBandedCostEntry>();
  band->SetEntryDescription(description);
  band->SetEntryIndex(index);
  band->SetPercentagePayable(rate);
  band->SetUpperLimit(upperLimit);
  band->SetLowerLimit(lowerLimit);
  ORUInsertIndexedEntry(FEntries, index, band);  // a repeated index: the new band is dropped
}

void TORUBandedCostEntryList::ClearEntries() { FEntries.clear(); }

TORUBandedCostEntry* TORUBandedCostEntryList::GetEntry(int index) const {
  // The index is a position in the list, not the entry index given to AddAnEntry: in the Scottish
  // residential table position 2 holds the band with entry index 5.
  if (index < 0 || index >= NumberOfEntries()) return nullptr;
  return FEntries[static_cast<size_t>(index)].second.get();
}

void TORUBandedCostEntryList::SetUpScottishDefaults(bool residential) {
  // The table must be emptied first, since a band whose index is already present is dropped and
  // the old one would stay.
  ClearEntries();
  if (residential) {
    AddAnEntry("Zero Band", 0, 0, 145000, 0);
    AddAnEntry("145k to 250k", 2, 0.02, 250000, 145001);
    AddAnEntry("250k to 325k", 5, 0.05, 325000, 250001);
    AddAnEntry("325k to 750km", 10, 0.10, 750000, 325001);
    AddAnEntry("750k plus", 12, 0.12, 1000000000, 750001);
  } else {
    AddAnEntry("Zero Band", 0, 0, 150000, 0);
    AddAnEntry("150k to 350k", 1, 0.03, 350000, 150001);
    AddAnEntry("350k plus", 3, 0.045, 1000000000, 350001);
  }
}

void TORUBandedCostEntryList::SetUpUKDefaults(bool residential, bool secondProperty) {
  ClearEntries();
  if (residential) {
    // The surcharge is added to the zero band too, so a second property at 100000 pays 3000.
    const double extra = secondProperty ? 0.03 : 0;
    AddAnEntry("Zero Band", 0, 0 + extra, 125000, 0);
    AddAnEntry("125k to 250k", 1, 0.02 + extra, 250000, 125001);
    AddAnEntry("250k to 925k", 2, 0.05 + extra, 925000, 250001);
    AddAnEntry("925k to 1.5m", 3, 0.10 + extra, 1500000, 925001);
    AddAnEntry("1.5m plus", 4, 0.12 + extra, 1000000000, 1500001);
  } else {
    AddAnEntry("Zero Band", 0, 0, 150000, 0);
    AddAnEntry("150k to 250k", 1, 0.01, 250000, 150001);
    AddAnEntry("250k to 500k", 2, 0.03, 500000, 250001);
    AddAnEntry("500k plus", 3, 0.04, 1000000000, 500001);
  }
}

void TORUBandedCostEntryList::SetUpUKDefaults2016() {
  ClearEntries();
  AddAnEntry("Zero Band", 0, 0, 150000, 0);
  AddAnEntry("150k to 250k", 1, 0.02, 250000, 150001);
  AddAnEntry("250k+", 2, 0.05, 1000000000, 250001);
}

void TORUBandedCostEntryList::SetUpWelshDefaults2018() {
  ClearEntries();
  AddAnEntry("Zero Band", 0, 0, 150000, 0);
  AddAnEntry("150k to 250k", 1, 0.01, 250000, 150001);
  AddAnEntry("250k to 1m", 2, 0.05, 1000000, 250001);
  AddAnEntry("1m+", 3, 0.06, 100000000, 1000001);
}

double TORUBandedCostEntryList::TotalCosts(bool isSlab, double price) const {
  double total = 0;
  for (const auto& e : FEntries) total += e.second->GetPayment(isSlab, price);
  return total;
}

double TORUBandedCostEntryList::GetOriginalCostIncludingPurchaseCosts(bool /*isSlab*/,
                                                                      double purchaseCostRate,
                                                                      double total) const {
  if (FEntries.empty()) return 0;
  double runningSum = 0;
  const TORUBandedCostEntry* band = nullptr;
  for (const auto& e : FEntries) {
    band = e.second.get();
    const double upper = band->UpperLimit();
    // The gross that a net price exactly on the upper limit would produce; a total up to this
    // figure has its net price in this band.
    const double grossAtUpper = TotalCosts(false, upper) + upper + upper * purchaseCostRate;
    if (total >= band->LowerLimit() && total <= grossAtUpper) break;
    runningSum += std::nearbyint((upper - band->LowerLimit()) * band->PercentagePayable());
  }
  const double rate = band->PercentagePayable();
  // Solves total = net + runningSum + rate x (net - lower) + net x purchaseCostRate for the net
  // price. In the residential UK table with no purchase costs, 305000 stops at the third band with
  // runningSum 2500: (305000 - 2500 + 12500.05) / 1.05 rounds to 300000.
  return std::nearbyint((total - runningSum + band->LowerLimit() * rate) / (1 + rate + purchaseCostRate));
}

double TORUBandedCostEntryList::GetOriginalCost(bool isSlab, double total) const {
  return GetOriginalCostIncludingPurchaseCosts(isSlab, 0, total);
}
