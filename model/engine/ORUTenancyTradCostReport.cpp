/*
 * Grows and reads a tenancy's list of cost entries; each entry keeps its address as the list
 * grows.
 */
#include "model/engine/ORUTenancyTradCostReport.h"

TORUTenancyTradCostEntry* TORUTenancyTradCostReport::AddEntry() {
  FEntries.push_back(std::make_unique<TORUTenancyTradCostEntry>());
  return FEntries.back().get();
}

TORUTenancyTradCostEntry* TORUTenancyTradCostReport::Entry(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfEntries()) return nullptr;
  return FEntries[static_cast<size_t>(iIndex)].get();
}
