/*
 * Keeps the cost lines of a purchase or a sale and adds up their amounts. Each list owns its
 * entries and sorts them by the text of their index, with one entry per index, whether they come
 * from the built-in defaults, from AddAnEntry or from loading through LinkChild. An entry's index
 * must be set before it is inserted, because its place is worked out at that moment.
 */
#include "model/settings/ORUPurchaseCosts.h"

#include "model/settings/ORUIndexedEntries.h"

ORU_REGISTER_CLASS(TORUPurchaseCostEntry);
const TORUClassInfo& TORUPurchaseCostEntry::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TORUPurchaseCostEntry, TORUSaveableObject>(
      "TORUPurchaseCostEntry", [](TORUPropertyTable<TORUPurchaseCostEntry>& p) {
        p.String("EntryDescription", &TORUPurchaseCostEntry::EntryDescription,
                 &TORUPurchaseCostEntry::SetEntryDescription);
        p.Double("EntryAmount", &TORUPurchaseCostEntry::EntryAmount, &TORUPurchaseCostEntry::SetEntryAmount);
        p.Integer("EntryIndex", &TORUPurchaseCostEntry::EntryIndex, &TORUPurchaseCostEntry::SetEntryIndex);
      });
  return info;
}

TORUPurchaseCostEntry::TORUPurchaseCostEntry(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

ORU_REGISTER_CLASS(TORUPurchaseCostEntryList);
const TORUClassInfo& TORUPurchaseCostEntryList::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TORUPurchaseCostEntryList, TORUSaveableObject>(
      "TORUPurchaseCostEntryList", [](TORUPropertyTable<TORUPurchaseCostEntryList>& p) {
        // TORUHOValuationSettings::LinkChild reads this flag to tell a loaded sale list from a
        // purchase list.
        p.Boolean("IsSaleCost", &TORUPurchaseCostEntryList::IsSaleCost,
                  &TORUPurchaseCostEntryList::SetIsSaleCost);
      });
  return info;
}

TORUPurchaseCostEntryList::TORUPurchaseCostEntryList(TORUSaveableObject* AParent)
    : TORUSaveableObject(AParent) {}

TORUPurchaseCostEntryList::~TORUPurchaseCostEntryList() = default;

bool TORUPurchaseCostEntryList::InsertEntry(std::unique_ptr<TORUPurchaseCostEntry>& AEntry) {
  // The entry is passed by reference and is moved from only on success. The order is that of text:
  // 2 is kept as 02 and comes before 10, but 100 comes before 11.
  return ORUInsertIndexedEntry(FEntries, AEntry->EntryIndex(), AEntry);
}

void TORUPurchaseCostEntryList::AddAnEntry(const std::string& ADescription, int AIndex, double AAmount) {
  auto entry = std::make_unique<TORUPurchaseCostEntry>(this);
  entry->SetEntryDescription(ADescription);
  entry->SetEntryIndex(AIndex);
  entry->SetEntryAmount(AAmount);
  InsertEntry(entry);  // a repeated index: the new entry is dropped with `entry`
}

// Frees the entries, so pointers got from GetEntry are no longer valid.
void TORUPurchaseCostEntryList::ClearEntries() { FEntries.clear(); }

TORUPurchaseCostEntry* TORUPurchaseCostEntryList::GetEntry(int AIndex) const {
  // AIndex is a position in the list, not an EntryIndex: with the default sale costs, position 0
  // is the agent's line, whose index is 2.
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FEntries[static_cast<size_t>(AIndex)].second.get();
}

void TORUPurchaseCostEntryList::SetUpDefaultPurchaseCosts1() {
  // Without clearing first, entries already at these indexes would win and the defaults would be
  // dropped.
  ClearEntries();
  // Amounts are fractions; the four lines add up to 0.068.
  AddAnEntry("Stamp Duty", 1, 0.05);
  AddAnEntry("Agent", 2, 0.01);
  AddAnEntry("Legal", 3, 0.005);
  AddAnEntry("VAT on Fees", 4, 0.003);
}

void TORUPurchaseCostEntryList::SetUpDefaultSaleCosts1() {
  ClearEntries();
  // Starts at 2, so these lines have the same indexes as in the purchase defaults; they add up to
  // 0.018.
  AddAnEntry("Agent", 2, 0.01);
  AddAnEntry("Legal", 3, 0.005);
  AddAnEntry("VAT on Fees", 4, 0.003);
}

double TORUPurchaseCostEntryList::TotalCosts() const {
  // An empty list gives 0.
  double total = 0;
  for (const auto& e : FEntries) total += e.second->EntryAmount();
  return total;
}

void TORUPurchaseCostEntryList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  for (const auto& e : FEntries) AList.push_back(e.second.get());
}

void TORUPurchaseCostEntryList::LinkChild(TORUSaveableObject* AChild) {
  if (auto* entry = dynamic_cast<TORUPurchaseCostEntry*>(AChild)) {
    // Holds the entry just for the insertion, which needs a unique_ptr.
    std::unique_ptr<TORUPurchaseCostEntry> owned(entry);
    // Without the release, the entry would be deleted at the end of this block while the loader
    // still has it.
    if (!InsertEntry(owned)) owned.release();  // a repeated index stays with the loader
    return;
  }
  TORUSaveableObject::LinkChild(AChild);
}
