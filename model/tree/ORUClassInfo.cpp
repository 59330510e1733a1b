/*
 * Holds the run-time descriptions of persisted classes and translates between them and the class
 * keys in section headers. A description starts as a copy of its base class's properties and then
 * gains or replaces its own. Reading goes from key to table row to registered description, whose
 * factory makes the object; writing goes from the object's class back to a key. A class must be
 * registered before its key can be resolved.
 */
#include "model/tree/ORUClassInfo.h"

#include <map>

#include "model/tree/ORUSaveableObject.h"
#include "platform/Exceptions.h"

TORUClassInfo::TORUClassInfo(std::string className, const TORUClassInfo* parent, std::type_index type,
                             std::size_t instanceSize, TFactory factory)
    : className_(std::move(className)),
      parent_(parent),
      type_(type),
      instanceSize_(instanceSize),
      factory_(factory) {
  // These are copies, so the parent's table must be complete by now; properties added to the
  // parent later do not reach this class. The copied index stays valid because the inherited
  // properties keep their positions.
  if (parent_) {
    props_ = parent_->props_;
    index_ = parent_->index_;
  }
}

bool TORUClassInfo::InheritsFrom(const TORUClassInfo& other) const {
  for (const TORUClassInfo* c = this; c; c = c->parent_) {
    // Compares addresses, which relies on a single description object per class, as the static in
    // StaticClassInfo provides.
    if (c == &other) return true;
  }
  return false;
}

bool TORUClassInfo::InheritsFrom(std::string_view className) const {
  for (const TORUClassInfo* c = this; c; c = c->parent_) {
    if (c->className_ == className) return true;
  }
  return false;
}

// The factory is null for abstract classes and for those that cannot be constructed from a null
// parent. The new object has no parent, so the caller must take charge of it.
TORUSaveableObject* TORUClassInfo::CreateInstance() const {
  if (!factory_) throw Exception("Class " + className_ + " cannot be created");
  return factory_();
}

namespace {
// Folds ASCII letters only, independent of the locale; bytes of accented letters pass unchanged
// and so stay case-sensitive.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
}  // namespace

// Must fold case exactly as TNameEqual does: "Town" and "TOWN" are equal there and so need the
// same hash, or lookups would miss.
std::size_t TORUClassInfo::TNameHash::operator()(std::string_view s) const noexcept {
  std::size_t h = 1469598103934665603ull;  // FNV-1a over the upper-case bytes
  for (char c : s) {
    // The cast to unsigned char stops a negative char from being sign-extended into the upper
    // bits.
    h ^= static_cast<unsigned char>(Upper(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool TORUClassInfo::TNameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

const TORUPropInfo* TORUClassInfo::FindProperty(std::string_view name) const {
  auto it = index_.find(name);
  // The pointer leads into the vector, so a later AddProperty that makes it grow invalidates it.
  return it == index_.end() ? nullptr : &props_[it->second];
}

void TORUClassInfo::AddProperty(TORUPropInfo prop) {
  auto it = index_.find(std::string_view(prop.Name));
  if (it != index_.end()) {
    // The name may differ in letter case from the old one. The index keeps its old spelling, which
    // does no harm because lookups ignore case.
    props_[it->second] = std::move(prop);
  } else {
    // The size before the append is the new property's position: with three properties present it
    // gets 3. The name is copied here before prop is moved from.
    index_.emplace(prop.Name, props_.size());
    props_.push_back(std::move(prop));
  }
}

// ---- class-key table ----------------------------------------------------------------
namespace {
std::vector<TORUClassKeyRow>& KeyRows() {
  // Row order matters, since reading takes the first row with a key and writing the last row with
  // a class. The key "TORUCost" thus reads as TORUAdvancedCost, while that class is written under
  // its own, later row.
  static std::vector<TORUClassKeyRow> rows{
      {"TORUEstate", "TORUEstate"},
      {"TORUTenancy", "TORUTenancy"},
      {"TORUPortfolio", "TORUPortfolio"},
      {"TORUPortfolioManager", "TORUPortfolioManager"},
      {"TORUEvent", "TORUEvent"},
      {"TORUEventList", "TORUEventList"},
      {"TORUGrowth", "TORUGrowth"},
      {"TORUAccommodation", "TORUAccommodation"},
      {"TORUAccommodationList", "TORUAccommodationList"},
      {"TORUERV", "TORUERV"},
      {"TORUCost", "TORUAdvancedCost"},
      {"TORULoan", "TORULoan"},
      {"TORUAmountDate", "TORUAmountDate"},
      {"TORURentStartEvent", "TORURentStartEvent"},
      {"TORURentReviewEvent", "TORURentReviewEvent"},
      {"TORUFixedUpliftEvent", "TORUFixedUpliftEvent"},
      {"TORUBreakClauseEvent", "TORUBreakClauseEvent"},
      {"TORULeaseEndEvent", "TORULeaseEndEvent"},
      {"TORULeaseStartEvent", "TORULeaseStartEvent"},
      {"TORUUnitSaleEvent", "TORUUnitSaleEvent"},
      {"TORUGroundRent", "TORUGroundRent"},
      {"TORUGroundRentStartEvent", "TORUGroundRentStartEvent"},
      {"TORUGroundRentReviewEvent", "TORUGroundRentReviewEvent"},
      {"TORUGroundRentEndEvent", "TORUGroundRentEndEvent"},
      {"TORUZonedAccommodation", "TORUZonedAccommodation"},
      {"TORUAddress", "TORUAddress"},
      {"TORUGlobalValuationSettings", "TORUGlobalValuationSettings"},
      {"TORUValuationSettingsManager", "TORUValuationSettingsManager"},
      {"TORUTenancyValuationSettings", "TORUTenancyValuationSettings"},
      {"TORUTenancyValuationSettingsList", "TORUTenancyValuationSettingsList"},
      {"TORUHOValuationSettings", "TORUHOValuationSettings"},
      {"TORUHOValuationSettingsList", "TORUHOValuationSettingsList"},
      {"TORUCostValuationSettings", "TORUCostValuationSettings"},
      {"TORUCostValuationSettingsList", "TORUCostValuationSettingsList"},
      {"TORUGlobalValuationSettings", "TORUGlobalValuationSettings"},
      {"TORUGroundRentFixedUpliftEvent", "TORUGroundRentFixedUpliftEvent"},
      {"TORUAccAdjustment", "TORUAccAdjustment"},
      {"TORUAncillaryAccommodation", "TORUAncillaryAccommodation"},
      {"TORURentReviewAdjustment", "TORURentReviewAdjustment"},
      {"TORUNewLettingAdjustment", "TORUNewLettingAdjustment"},
      {"TORULeaseEndAdjustment", "TORULeaseEndAdjustment"},
      {"TORUBreakClauseList", "TORUBreakClauseList"},
      {"TORUAdvancedCost", "TORUAdvancedCost"},
      {"TORUFixedUpliftAdjustment", "TORUFixedUpliftAdjustment"},
      {"TORUPurchaseCostEntryList", "TORUPurchaseCostEntryList"},
      {"TORUPurchaseCostEntry", "TORUPurchaseCostEntry"},
      {"TORULoanRateDate", "TORULoanRateDate"},
      {"TORUPreviousValuations", "TORUPreviousValuations"},
      {"TORUPreviousValuationEntry", "TORUPreviousValuationEntry"},
      {"TORUOtherAccommodation", "TORUOtherAccommodation"},
      {"TORUBasicAccommodation", "TORUBasicAccommodation"},
      {"TORUAccSpecification", "TORUAccSpecification"},
      {"TORUAccTransaction", "TORUAccTransaction"},
      {"TORUAccTransactionManager", "TORUAccTransactionManager"},
      {"TORUFixedUpliftList", "TORUFixedUpliftList"},
  };
  return rows;
}
}  // namespace

const std::vector<TORUClassKeyRow>& ORUClassKeyTable() { return KeyRows(); }

// An added row wins over the built-in ones when its class is written, but loses when its key
// already exists and is read.
void AddORUClassKeyRow(const char* key, const char* className) { KeyRows().push_back({key, className}); }

namespace {
std::map<std::string, const TORUClassInfo*>& Registry() {
  // A function-level static exists from its first use, so registrations during static
  // initialisation work in whatever order the source files are initialised.
  static std::map<std::string, const TORUClassInfo*> registry;
  return registry;
}
}  // namespace

bool RegisterORUClass(const TORUClassInfo& info) {
  // Only the address is kept, so the description must outlive the registry. Registering the same
  // name again replaces the earlier entry.
  Registry()[info.ClassName()] = &info;
  // The result lets ORU_REGISTER_CLASS run the registration as the initialiser of a static
  // constant.
  return true;
}

const TORUClassInfo* FindRegisteredORUClass(const std::string& className) {
  auto it = Registry().find(className);
  return it == Registry().end() ? nullptr : it->second;
}

const TORUClassInfo& ClassInfoForKey(const std::string& key) {
  for (const TORUClassKeyRow& row : ORUClassKeyTable()) {
    if (key == row.Key) {
      const TORUClassInfo* info = FindRegisteredORUClass(row.ClassName);
      // A class that cannot be created is refused here too, so a returned description can be
      // passed straight to CreateInstance. Later rows with the same key are not tried.
      if (!info || !info->CanCreate()) {
        throw Exception(std::string("Class ") + row.ClassName + " for key \"" + key + "\" is not built yet");
      }
      return *info;
    }
  }
  throw Exception("Unknown class key \"" + key + "\"");
}

std::string ClassKeyFor(const TORUClassInfo& info) {
  const auto& rows = ORUClassKeyTable();
  // The class itself is tried against the whole table before its base, so an exact row beats a
  // base row wherever they stand. A subclass without a row is written under its base's key and is
  // therefore read back as the class of that key.
  for (const TORUClassInfo* c = &info; c; c = c->Parent()) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (c->ClassName() == it->ClassName) return it->Key;
    }
  }
  throw Exception("Class " + info.ClassName() + " has no class key");
}
