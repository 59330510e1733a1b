#pragma once
// Purchase-cost and sale-cost lines of a holding-object settings set: flat
// percentage costs (stamp duty at a flat rate, agent, legal, VAT on fees)
// whose total the user carries into the set's cost rates.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/tree/ORUSaveableObject.h"

class TORUPurchaseCostEntry : public TORUSaveableObject {
 public:
  explicit TORUPurchaseCostEntry(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  const std::string& EntryDescription() const { return FEntryDescription; }
  void SetEntryDescription(const std::string& AValue) { FEntryDescription = AValue; }
  // A fraction of the price (0.01 is one per cent).
  double EntryAmount() const { return FEntryAmount; }
  void SetEntryAmount(double AValue) { FEntryAmount = AValue; }
  int EntryIndex() const { return FEntryIndex; }
  void SetEntryIndex(int AValue) { FEntryIndex = AValue; }

 private:
  std::string FEntryDescription;
  double FEntryAmount = 0;
  int FEntryIndex = 0;
};

// Owns its lines, kept in EntryIndex order; a repeated index is not taken.
class TORUPurchaseCostEntryList : public TORUSaveableObject {
 public:
  explicit TORUPurchaseCostEntryList(TORUSaveableObject* AParent = nullptr);
  ~TORUPurchaseCostEntryList() override;
  ORU_DECLARE_CLASS_INFO();

  bool IsSaleCost() const { return FIsSaleCost; }
  void SetIsSaleCost(bool AValue) { FIsSaleCost = AValue; }

  void AddAnEntry(const std::string& ADescription, int AIndex, double AAmount);
  void ClearEntries();
  int Count() const { return static_cast<int>(FEntries.size()); }
  int NumberOfEntries() const { return Count(); }
  TORUPurchaseCostEntry* GetEntry(int AIndex) const;  // null when out of range

  void SetUpDefaultPurchaseCosts1();
  void SetUpDefaultSaleCosts1();
  double TotalCosts() const;

  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void LinkChild(TORUSaveableObject* AChild) override;

 private:
  // False (and the entry not taken) when its index is already present.
  bool InsertEntry(std::unique_ptr<TORUPurchaseCostEntry>& AEntry);

  bool FIsSaleCost = false;
  std::vector<std::pair<std::string, std::unique_ptr<TORUPurchaseCostEntry>>> FEntries;
};
