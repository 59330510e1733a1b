/*
 * A holding is a node in a tree of units, ground rents, loans, costs and further holdings, and
 * this code answers for what lies beneath it. Many totals and look-ups read flat lists that
 * Descendants() fills in tree order and keeps until the children revision moves on. The yield
 * rents come instead from GetRents(), one walk that gathers several figures together. Purchase and
 * sale costs come from the valuation settings found for the holding and from a band table that has
 * to be set up before it is read. The scenario methods pass a gross value to the base class and
 * remember the net one, which DoLastCalculation() later feeds back in.
 */
#include "model/holdings/ORUHoldingObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "model/costs/ORUAdvancedCost.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUHoldingObjectIncomeChanges.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUBandedCosts.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

// The info is a function-local static, built on the first call and returned by reference, so a
// caller may hold on to it.
const TORUEnumInfo& EnumInfoOf(TIRRDataEntered) {
  static const TORUEnumInfo info{"TIRRDataEntered", {"IRRdePrice", "IRRdeSimpleYield", "IRRdeEqYield"}};
  return info;
}

const TORUEnumInfo& EnumInfoOf(TIRRCalcType) {
  static const TORUEnumInfo info{"TIRRCalcType", {"IRRctPurchase", "IRRctSale", "IRRctValue"}};
  return info;
}

// ---- kinds of objects -----------------------------------------------------------------------
namespace {
// Reads a published property by its name, so the caller needs no declaration of the object's
// class. The fallback covers both a class without such a property and one whose value is of
// another type.
template <class T>
T PropertyOr(const TORUObject* AObject, const char* AName, T AFallback) {
  const TORUPropInfo* prop = AObject->ClassInfo().FindProperty(AName);
  if (!prop) return AFallback;
  const TORUPropValue value = prop->Get(*AObject);
  // The stored type has to be exactly T, as nothing is converted: a property that holds an int32_t
  // but is asked for as double gives the fallback, not the number.
  if (const T* typed = std::get_if<T>(&value)) return *typed;
  return AFallback;
}

Currency Money(double AValue) { return Currency(AValue); }
}  // namespace

bool ORUIsGroundRent(const TORUObject* AObject) { return ORUKindIs<TORUGroundRentSource>(AObject); }
bool ORUIsTenancyKind(const TORUObject* AObject) { return ORUKindIs<TORUTenancy>(AObject); }
// A ground rent source is itself a kind of tenancy, so the tenancy test alone would let it
// through; the ordinary units are what is left once it is taken out.
bool ORUIsTenancy(const TORUObject* AObject) {
  return ORUIsTenancyKind(AObject) && !ORUIsGroundRent(AObject);
}
namespace {
// Whether a class descends from the class of the name, by its class info:
// the answer is kept per class info (they live as long as the program), in a
// small per-thread table, as the kinds are asked per object and period of
// every run.
template <const char* kName>
bool ClassInheritsFrom(const TORUClassInfo& AClass) {
  static const std::string name = kName;
  struct TSlot {
    const TORUClassInfo* Class = nullptr;
    bool Is = false;
  };
  thread_local std::array<TSlot, 16> slots{};
  // The slot comes from the address of the class info: 0x1000 and 0x1100 both land in slot 0,
  // 0x1010 in slot 1. Two classes that share a slot push each other out, which costs a fresh
  // look-up but gives no wrong answer, because the stored pointer is compared before the flag is
  // used. As the table belongs to the thread, no lock is needed.
  TSlot& slot = slots[(reinterpret_cast<std::uintptr_t>(&AClass) >> 4) % slots.size()];
  if (slot.Class != &AClass) slot = TSlot{&AClass, AClass.InheritsFrom(name)};
  return slot.Is;
}
// These are named arrays because a string literal cannot be a template argument. Each name makes
// its own instance of ClassInheritsFrom, with its own table of slots.
constexpr char kLoanClass[] = "TORULoan";
constexpr char kCostClass[] = "TORUCost";
constexpr char kAdvancedCostClass[] = "TORUAdvancedCost";
}  // namespace

// A real cost is asked its capital-expenditure flag directly.
bool ORUIsLoan(const TORUObject* AObject) {
  return AObject && ClassInheritsFrom<kLoanClass>(AObject->ClassInfo());
}
bool ORUIsCost(const TORUObject* AObject) {
  // Both names are tested, so an advanced cost counts as a cost whatever ancestors its class info
  // gives. A null object is no cost.
  return AObject && (ClassInheritsFrom<kCostClass>(AObject->ClassInfo()) || ORUIsAdvancedCost(AObject));
}
bool ORUIsAdvancedCost(const TORUObject* AObject) {
  return AObject && ClassInheritsFrom<kAdvancedCostClass>(AObject->ClassInfo());
}
bool ORUIsCapitalExpenditure(const TORUObject* AObject) {
  if (!ORUIsCost(AObject)) return false;
  // The class info has to confirm the class before the static_cast, which checks nothing itself. A
  // cost that is not a TORUCost is asked through its published property, and one without that
  // property counts as revenue.
  if (AObject->ClassInfo().InheritsFrom(TORUCost::StaticClassInfo()))
    return static_cast<const TORUCost*>(AObject)->IsCapitalExpenditure();
  return PropertyOr<bool>(AObject, "IsCapitalExpenditure", false);
}

// ---- class info -------------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORUHoldingObject);
const TORUClassInfo& TORUHoldingObject::StaticClassInfo() {
  using C = TORUHoldingObject;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUCashFlowObject>("TORUHoldingObject", [](TORUPropertyTable<C>& p) {
        p.Date("PurchaseDate", &C::PurchaseDate);
        // A property listed with a second pointer is written through that method. Writing
        // PurchasePrice by name therefore makes the tracking loans follow, and writing
        // UpwardOnlyRentReviews reaches down the tree, just as a direct call would.
        p.Double("PurchasePrice", &C::PurchasePrice, &C::SetPurchasePrice);
        p.Double("IRRValue", &C::IRRValue);
        p.Double("IRRValueUngeared", &C::IRRValueUngeared);
        p.Date("SaleDate", &C::SaleDate, &C::SetSaleDate);
        p.Double("SalePrice", &C::SalePrice);
        p.Boolean("UpwardOnlyRentReviews", &C::UpwardOnlyRentReviews, &C::SetUpwardOnlyRentReviews);
        p.String("HOValuationSettingsID", &C::HOValuationSettingsID, &C::SetHOValuationSettingsID);
        p.Enum("IRRPurchaseData", &C::IRRPurchaseData);
        p.Enum("IRRSaleData", &C::IRRSaleData);
        p.Enum("IRRCalcType", &C::IRRCalcType);
        p.Double("PurchaseSimpleYield", &C::PurchaseSimpleYield);
        p.Double("PurchaseEqYield", &C::PurchaseEqYield);
        p.Double("SaleSimpleYield", &C::SaleSimpleYield);
        p.Double("SaleEqYield", &C::SaleEqYield);
      });
  return info;
}

TORUHoldingObject::TORUHoldingObject(TORUObject* AParent)
    : TORUCashFlowObject(AParent),
      FBandedCosts(std::make_unique<TORUBandedCostEntryList>()),
      FIncomeChanges(std::make_unique<TORUHoldingObjectIncomeChanges>()) {
  // The income changes keep a pointer back to the holding that owns them; GetIncomeChanges() sets
  // it again before each use.
  FIncomeChanges->SetHoldingObject(this);
}

// Defined here, where the types behind the unique_ptr members are complete, as their deletion
// requires.
TORUHoldingObject::~TORUHoldingObject() = default;

// The holding keeps ownership; the caller borrows the pointer for as long as the holding lives.
TORUIncomeChanges* TORUHoldingObject::IncomeChanges() const { return FIncomeChanges.get(); }

// ---- published writers --------------------------------------------------------------------------
void TORUHoldingObject::SetPurchasePrice(double AValue) {
  // The price is stored before the loans are touched, so a loan that reads it back while its
  // gearing is being written finds the new figure.
  FPurchasePrice = AValue;
  // While the IRR figures are being reset the price changes alone, and the loans keep the
  // principal they had.
  if (FResettingIRR) return;
  // A loan that tracks the price derives its principal from its gearing when
  // its gearing is written; only this holding's own loans follow.
  for (TORUObject* loan : Descendants().Loans) {
    // The list also holds loans of units and of holdings further down, hence the test of the
    // parent.
    if (loan->Parent() != this || !PropertyOr<bool>(loan, "TrackPurchasePrice", false)) continue;
    const TORUPropInfo* gearing = loan->ClassInfo().FindProperty("Gearing");
    if (!gearing) continue;
    const TORUPropValue value = gearing->Get(*loan);
    // The gearing is written back unchanged: the write itself is what makes the loan work out its
    // principal, so this is not a redundant assignment. A gearing of zero or less is left alone,
    // and such a loan keeps its principal.
    if (const double* g = std::get_if<double>(&value); g && *g > 0) gearing->Set(*loan, value);
  }
}

void TORUHoldingObject::SetSaleDate(TDateTime AValue) { FSaleDate = AValue; }

void TORUHoldingObject::SetUpwardOnlyRentReviews(bool AValue) {
  // The flag overwrites what the tenancies and holdings below had, at every level of holdings. A
  // unit that should differ has to be set again afterwards.
  FUpwardOnlyRentReviews = AValue;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (auto* tenancy = dynamic_cast<TORUTenancy*>(child)) {
      tenancy->UpwardOnlyRentReviews = AValue;
    } else if (auto* holding = dynamic_cast<TORUHoldingObject*>(child)) {
      holding->SetUpwardOnlyRentReviews(AValue);
    }
  }
}

// ---- settings ----------------------------------------------------------------------------------
void TORUHoldingObject::LookUpHoldingObjectValSets() {
  // The pointer is cleared first, so that without a manager or a list it ends as null and not as a
  // set found earlier.
  FHoldingObjectValSets = nullptr;
  TORUValuationSettingsManager* manager = ValuationSettingsManager();
  TORUHOValuationSettingsList* sets = manager ? manager->HoldingObjectValuationSettingsList() : nullptr;
  if (!sets) return;
  if (!FHOValuationSettingsID.empty()) FHoldingObjectValSets = sets->GetHOValSet(FHOValuationSettingsID);
  // An empty or stale id follows the portfolio-wide set.
  if (!FHoldingObjectValSets) FHoldingObjectValSets = sets->GetHOValSet(0);
}

TORUHOValuationSettings* TORUHoldingObject::HoldingObjectValSets() {
  // Once found, the set is returned without another look-up, so a changed id takes effect only
  // when LookUpHoldingObjectValSets() runs again. A null result is not kept: the next call tries
  // again, and callers have to cope with null.
  if (!FHoldingObjectValSets) LookUpHoldingObjectValSets();
  return FHoldingObjectValSets;
}

// ---- virtual operations added ---------------------------------------------------------------------
void TORUHoldingObject::SetAllChildrenToValue(bool AToValue) {
  // The holding stores nothing of the flag itself; it passes it on to the holdings among its
  // children.
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* holding = dynamic_cast<TORUHoldingObject*>(Child(i))) holding->SetAllChildrenToValue(AToValue);
  }
}

bool TORUHoldingObject::UseIndividualHOValSets() {
  // The question climbs from holding to holding. The topmost one, whose parent is no holding,
  // answers false unless its class overrides this method.
  auto* parent = dynamic_cast<TORUHoldingObject*>(Parent());
  return parent ? parent->UseIndividualHOValSets() : false;
}

// ---- construction and tree ------------------------------------------------------------------------
bool TORUHoldingObject::AddChild(TORUObject* AObject) {
  // Children of the same class stay together: the new one goes right after the last of its class.
  // With children unit, unit, loan, a new unit finds last = 1 and goes in at 2, before the loan.
  // The first of its class goes to the front, at 0.
  const int last = GetIndexOfLastChildOfType(AObject);
  TORUObject::AddChild(AObject, last < 0 ? 0 : last + 1);
  return true;
}

void TORUHoldingObject::LinkChild(TORUSaveableObject* AChild) {
  // The parent is set before the base class links the child, so the link is made with the parent
  // already known. A child that is no TORUObject goes straight to the base class.
  if (auto* node = dynamic_cast<TORUObject*>(AChild)) node->SetParent(this);
  TORUCashFlowObject::LinkChild(AChild);
}

void TORUHoldingObject::PostLoadingInitialisation() {
  // After loading, the entered figures start from those last used in a calculation. The children
  // follow, so one call at the top reaches the whole tree as far as the overrides below pass it
  // on.
  UserEnteredDCFInitYield = LastInitYieldValue;
  UserEnteredDCFValue = LastDCFValue;
  UserEnteredTradInitYield = LastTradInitYieldValue;
  UserEnteredTradValue = LastTradValue;
  for (int i = 0; i < NumberOfChildren(); ++i) Child(i)->PostLoadingInitialisation();
}

int TORUHoldingObject::GetIndexOfLastChildOfType(const std::string& AClassName) const {
  // The search runs from the end, so the first match is the last child. Descendants of the named
  // class count as well, and -1 means that there is none.
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    if (Child(i)->ClassInfo().InheritsFrom(AClassName)) return i;
  }
  return -1;
}

int TORUHoldingObject::GetIndexOfLastChildOfType(const std::string& AClassName,
                                                 const std::string& ANotOfClass) const {
  // As above, but a child that also descends from ANotOfClass is passed over, which leaves out one
  // branch of a class family.
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    const TORUClassInfo& info = Child(i)->ClassInfo();
    if (info.InheritsFrom(AClassName) && !info.InheritsFrom(ANotOfClass)) return i;
  }
  return -1;
}

int TORUHoldingObject::GetIndexOfLastChildOfType(const TORUObject* AObject) const {
  for (int i = NumberOfChildren() - 1; i >= 0; --i) {
    // Here the class names have to be equal, so a child of a derived class does not count.
    // AddChild() relies on this to keep each exact class in its own group.
    if (Child(i)->ClassName() == AObject->ClassName()) return i;
  }
  return -1;
}

namespace {
TORUObject* CreateRegistered(const char* AClassName) {
  // Null comes back when the class is not registered or its info cannot create an instance, so
  // callers have to test the result.
  const TORUClassInfo* info = FindRegisteredORUClass(AClassName);
  if (!info || !info->CanCreate()) return nullptr;
  return dynamic_cast<TORUObject*>(info->CreateInstance());
}
}  // namespace

// The loan and cost classes register themselves by name; the new object is
// linked to this holding before it is placed, as if made with it as parent.
static TORUObject* AddRegisteredBeforeLast(TORUHoldingObject& AHolding, const char* AClassName) {
  // The position is that of the last child of the class, so the new object goes in just before it:
  // with loans A and B at 0 and 1 the result is A, new, B. AddChild() would have put it after B.
  // With no such child yet, -1 is passed on as the position.
  TORUObject* object = CreateRegistered(AClassName);
  if (!object) return nullptr;
  object->SetParent(&AHolding);
  const int last = AHolding.GetIndexOfLastChildOfType(std::string(AClassName));
  AHolding.TORUObject::AddChild(object, last);
  return object;
}

TORUObject* TORUHoldingObject::AddALoan() { return AddRegisteredBeforeLast(*this, "TORULoan"); }
TORUObject* TORUHoldingObject::AddAdvancedCost() {
  return AddRegisteredBeforeLast(*this, "TORUAdvancedCost");
}

namespace {
// The cost kinds in the order of their enumeration: from date, unit vacant, unit let.
TORUObject* WithCostType(TORUObject* ACost, int32_t AType) {
  // A null from a class that could not be created passes straight through, so the callers can
  // chain the calls without a test in between.
  if (!ACost) return nullptr;
  if (const TORUPropInfo* type = ACost->ClassInfo().FindProperty("AdvancedCostType"))
    type->Set(*ACost, AType);
  return ACost;
}
}  // namespace

TORUObject* TORUHoldingObject::AddVacantUnitCost() { return WithCostType(AddAdvancedCost(), 1); }
TORUObject* TORUHoldingObject::AddLetUnitCost() { return WithCostType(AddAdvancedCost(), 2); }

TORUObject* TORUHoldingObject::AddFromDateCost() {
  TORUObject* cost = WithCostType(AddAdvancedCost(), 0);
  if (cost) {
    // A cost from a date starts out excluded from the rent of the initial yield. The property is
    // found by name, and a class without it is left as it is.
    if (const TORUPropInfo* include = cost->ClassInfo().FindProperty("IncludeInInitialYieldRent"))
      include->Set(*cost, false);
  }
  return cost;
}

// ---- descendants ------------------------------------------------------------------------------------
void TORUHoldingObject::CollectInto(TDescendants& AOut, int AFromChild) const {
  // The order is depth first: a holding is listed, then its contents, then the next child. For a
  // holding H with unit U and cost c in it, followed by loan L, All becomes H, U, c, L.
  // PlaceNewUnitInDescendants() depends on this order. A negative start counts as the first child.
  for (int i = std::max(AFromChild, 0); i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    AOut.All.push_back(child);
    if (auto* holding = ORUKindCast<const TORUHoldingObject>(child)) {
      holding->CollectInto(AOut);
      continue;
    }
    if (auto* tenancy = ORUKindCast<TORUTenancy>(child)) {
      // A tenancy goes into TenancyKinds and into exactly one of GroundRents and Tenancies, so
      // TenancyKinds keeps both sorts in tree order.
      AOut.TenancyKinds.push_back(tenancy);
      (ORUIsGroundRent(tenancy) ? AOut.GroundRents : AOut.Tenancies).push_back(tenancy);
      // A unit's own children are taken one level deep, and what they might hold is not listed.
      for (int j = 0; j < tenancy->NumberOfChildren(); ++j) {
        TORUObject* own = tenancy->Child(j);
        AOut.All.push_back(own);
        if (ORUIsAdvancedCost(own)) AOut.AllCosts.push_back(own);
        if (ORUIsLoan(own)) AOut.Loans.push_back(own);
      }
      continue;
    }
    if (ORUIsLoan(child)) AOut.Loans.push_back(child);
    if (ORUIsAdvancedCost(child)) AOut.AllCosts.push_back(child);
  }
}

const TORUHoldingObject::TDescendants& TORUHoldingObject::Descendants() const {
  // The lists stay good while the revision they were filled at equals the present one. The
  // returned reference is to the kept lists themselves: after a change to the tree the next call
  // refills them in place, so iterators into them must not be held across such a change.
  if (FDescendants.Revision != ChildrenRevision()) {
    // Filled again in place: the lists keep their room from the last fill.
    TDescendants& fresh = FDescendants;
    // The mark makes the lists count as out of date during the fill. If an exception cuts it
    // short, the mark remains and the next call starts again instead of using half-filled lists.
    fresh.Revision = ~0ull;
    for (auto* list : {&fresh.All, &fresh.Loans, &fresh.AllCosts, &fresh.ChildrensCosts}) list->clear();
    for (auto* list : {&fresh.Tenancies, &fresh.GroundRents, &fresh.TenancyKinds}) list->clear();
    CollectInto(fresh);
    // ChildrensCosts needs a pass of its own, as it leaves out the costs directly under this
    // holding. With own cost c0, a unit holding c1 and a holding with c2 and a unit holding c3,
    // the list is c1, c2, c3.
    for (int i = 0; i < NumberOfChildren(); ++i) {
      TORUObject* child = Child(i);
      if (auto* tenancy = ORUKindCast<TORUTenancy>(child)) {
        for (int j = 0; j < tenancy->NumberOfChildren(); ++j) {
          if (ORUIsCost(tenancy->Child(j))) fresh.ChildrensCosts.push_back(tenancy->Child(j));
        }
      } else if (auto* holding = ORUKindCast<const TORUHoldingObject>(child)) {
        // The nested holding's own lists are used, and filled if need be, so they are ready when
        // it is asked itself. Its All already covers the levels below, which is why one loop is
        // enough.
        const TDescendants& below = holding->Descendants();
        for (TORUObject* o : below.All) {
          if (ORUIsCost(o)) fresh.ChildrensCosts.push_back(o);
        }
      }
    }
    // The stamp comes last, once all the lists are complete.
    fresh.Revision = ChildrenRevision();
  }
  return FDescendants;
}

void TORUHoldingObject::AddChildlessUnit(TORUTenancy* AUnit, int AIndex) {
  // Adds one unit and corrects the kept lists in place, which spares a full refill when many units
  // are added in turn. The unit has to be without children and no ground rent; otherwise it is
  // still added, but the lists are left to be filled again.
  const int count = NumberOfChildren();
  // An index below zero or past the end means that the unit is appended.
  const int at = AIndex < 0 || AIndex > count ? count : AIndex;
  // Whether the lists are current has to be read before the child is added, since adding moves the
  // revisions on and everything would look out of date.
  const bool listsCurrent = FDescendants.Revision == ChildrenRevision();
  const bool firstGroundRentCurrent =
      FFirstGroundRentKnown && FFirstGroundRentRevision == OwnChildrenRevision();
  // Both counters must rise by exactly one. A larger step means that something else changed along
  // with the unit, and then a correction for the unit alone would mark wrong lists as current.
  const auto revision = ChildrenRevision();
  const auto ownRevision = OwnChildrenRevision();
  AddChildNotUsingShortName(AUnit, at);
  // Nothing else changed, and the unit is what it must be.
  if (ChildrenRevision() != revision + 1 || OwnChildrenRevision() != ownRevision + 1 || Child(at) != AUnit ||
      AUnit->NumberOfChildren() != 0 || ORUIsGroundRent(AUnit))
    return;
  // An ordinary unit cannot change which ground rent comes first, so the kept answer needs a new
  // stamp and no new search.
  if (firstGroundRentCurrent)
    FFirstGroundRentRevision = OwnChildrenRevision();  // not the first: no ground rent
  // The lists get the new stamp only if the unit found its place. Otherwise the old stamp stays
  // behind, and Descendants() fills them again when next asked.
  if (listsCurrent && PlaceNewUnitInDescendants(AUnit, at)) FDescendants.Revision = ChildrenRevision();
}

bool TORUHoldingObject::PlaceNewUnitInDescendants(TORUTenancy* AUnit, int AIndex) {
  // What the children after the unit add, which the lists end with.
  TDescendants after;
  // In depth-first order, what follows the unit forms the tail of each list, so the unit goes in
  // that many places from the end. If All was U1, H, U2, L and the unit becomes child 1, the tail
  // is H, U2, L: 4 - 3 = 1, giving U1, new, H, U2, L.
  CollectInto(after, AIndex + 1);
  TDescendants& lists = FDescendants;
  // The sizes are compared first, as a tail longer than the list would put the start of the
  // comparison before its beginning.
  auto endsWith = [](const auto& iList, const auto& iTail) {
    return iTail.size() <= iList.size() && std::equal(iTail.begin(), iTail.end(), iList.end() - iTail.size());
  };
  // The three tails are checked before anything is inserted, so a refusal leaves the lists as they
  // were.
  if (!endsWith(lists.All, after.All) || !endsWith(lists.TenancyKinds, after.TenancyKinds) ||
      !endsWith(lists.Tenancies, after.Tenancies))
    return false;
  // As CollectInto takes a unit without children; the ground rents, loans and costs stay.
  lists.All.insert(lists.All.end() - static_cast<std::ptrdiff_t>(after.All.size()), AUnit);
  lists.TenancyKinds.insert(lists.TenancyKinds.end() - static_cast<std::ptrdiff_t>(after.TenancyKinds.size()),
                            AUnit);
  lists.Tenancies.insert(lists.Tenancies.end() - static_cast<std::ptrdiff_t>(after.Tenancies.size()), AUnit);
  return true;
}

namespace {
template <class T>
T* At(const std::vector<T*>& AList, int AIndex) {
  // An index outside the list gives null instead of an error, and the getters below pass that on
  // to their callers.
  if (AIndex < 0 || AIndex >= static_cast<int>(AList.size())) return nullptr;
  return AList[static_cast<size_t>(AIndex)];
}
}  // namespace

void TORUHoldingObject::GetListOfAllChildren(TStringList& AList) const {
  for (TORUObject* o : Descendants().All) AList.AddObject(o->ShortName(), o);
}

int TORUHoldingObject::GetNumberOfTenancies() const {
  return static_cast<int>(Descendants().Tenancies.size());
}
TORUTenancy* TORUHoldingObject::GetTenancy(int AIndex) const { return At(Descendants().Tenancies, AIndex); }
int TORUHoldingObject::GetNumberOfGroundRents() const {
  return static_cast<int>(Descendants().GroundRents.size());
}
TORUTenancy* TORUHoldingObject::GetGroundRent(int AIndex) const {
  return At(Descendants().GroundRents, AIndex);
}
int TORUHoldingObject::GetNumberOfLoans() const { return static_cast<int>(Descendants().Loans.size()); }
TORUObject* TORUHoldingObject::GetLoan(int AIndex) const { return At(Descendants().Loans, AIndex); }

int TORUHoldingObject::GetNumberOfOwnLoans() const {
  // Counts the loans directly under this holding, while GetNumberOfLoans() also takes those of
  // units and of holdings below.
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) count += ORUIsLoan(Child(i)) ? 1 : 0;
  return count;
}

int TORUHoldingObject::NumberOfCosts() const {
  // Costs directly under this holding and under the holdings within it are counted. Costs that
  // belong to a unit are not, as tenancies are not entered.
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (auto* holding = dynamic_cast<const TORUHoldingObject*>(child)) {
      count += holding->NumberOfCosts();
    } else if (ORUIsCost(child)) {
      ++count;
    }
  }
  return count;
}

int TORUHoldingObject::GetNumberOfOwnCosts() const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) count += ORUIsCost(Child(i)) ? 1 : 0;
  return count;
}

TORUObject* TORUHoldingObject::GetCostOwn(int AIndex) const {
  int seen = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // The index counts advanced costs alone, and other children in between do not use up a number.
    // With loan, cost A, unit, cost B, index 1 gives cost B.
    if (!ORUIsAdvancedCost(Child(i))) continue;
    if (seen++ == AIndex) return Child(i);
  }
  return nullptr;
}

int TORUHoldingObject::GetNumberOfChildrensCosts() const {
  return static_cast<int>(Descendants().ChildrensCosts.size());
}
TORUObject* TORUHoldingObject::GetCostChildrens(int AIndex) const {
  return At(Descendants().ChildrensCosts, AIndex);
}
int TORUHoldingObject::GetNumberOfAllCosts() const {
  // The two counts do not overlap, because ChildrensCosts leaves out the costs directly under this
  // holding.
  return GetNumberOfOwnCosts() + GetNumberOfChildrensCosts();
}
TORUObject* TORUHoldingObject::GetCostAll(int AIndex) const { return At(Descendants().AllCosts, AIndex); }

int TORUHoldingObject::GetNumberOfChildOfType(const std::string& AClassName) const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    // A child that matches is counted and not entered. Asked for holdings, a holding with another
    // inside it therefore counts as one; only holdings that do not match are searched further.
    if (child->ClassInfo().InheritsFrom(AClassName)) {
      ++count;
    } else if (auto* holding = dynamic_cast<const TORUHoldingObject*>(child)) {
      count += holding->GetNumberOfChildOfType(AClassName);
    }
  }
  return count;
}

int TORUHoldingObject::GetNumberOfOwnChildOfType(const std::string& AClassName) const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i)
    count += Child(i)->ClassInfo().InheritsFrom(AClassName) ? 1 : 0;
  return count;
}

int TORUHoldingObject::NumberOfVacantUnits() const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (auto* tenancy = dynamic_cast<TORUTenancy*>(child)) {
      count += tenancy->CurrentlyVacant() ? 1 : 0;
    } else if (auto* holding = dynamic_cast<const TORUHoldingObject*>(child)) {
      count += holding->NumberOfVacantUnits();
    }
  }
  return count;
}

TORUTenancy* TORUHoldingObject::GetFirstGroundRent() const {
  // The answer depends on direct children alone, so it is tied to their own revision and survives
  // changes deeper in the tree. "No ground rent" is an answer worth keeping too, and as it is a
  // null pointer it needs the separate flag to tell it from "not yet searched".
  if (FFirstGroundRentKnown && FFirstGroundRentRevision == OwnChildrenRevision()) return FFirstGroundRent;
  FFirstGroundRent = nullptr;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (ORUIsGroundRent(Child(i))) {
      FFirstGroundRent = static_cast<TORUTenancy*>(Child(i));
      break;
    }
  }
  FFirstGroundRentRevision = OwnChildrenRevision();
  FFirstGroundRentKnown = true;
  return FFirstGroundRent;
}

void TORUHoldingObject::ForEachTenValSetFollowed(bool AWithGroundRent, const TVisit& AVisit) const {
  // The visit is made per tenancy, so a set shared by several units is visited several times, with
  // the id each of them holds. GetListOfTenancyValSets() is the one that lists a set once. A
  // tenancy without a set is passed over.
  auto visit = [&AVisit](TORUTenancy* ATenancy) {
    if (TORUTenancyValuationSettings* set = ATenancy->TenValSets())
      AVisit(ATenancy->TenancyValuationSettingsID(), set);
  };
  for (int i = 0; i < GetNumberOfTenancies(); ++i) visit(GetTenancy(i));
  if (!AWithGroundRent) return;
  // Only the first ground rent directly under this holding is visited, not those of holdings
  // below.
  if (TORUTenancy* groundRent = GetFirstGroundRent()) visit(groundRent);
}

bool TORUHoldingObject::IsLeasehold() const { return GetFirstGroundRent() != nullptr; }

std::string TORUHoldingObject::GetGroundRentLandLord() const {
  TORUTenancy* groundRent = GetFirstGroundRent();
  return groundRent ? groundRent->TenantName : std::string();
}

double TORUHoldingObject::GetGroundRentPA() const {
  TORUTenancy* groundRent = GetFirstGroundRent();
  if (!groundRent) return 0;
  // The rent is the one set at the actual lease start. Without a ground rent or such an event the
  // result is 0.
  TORUEvent* start = groundRent->EventList()->GetActualLeaseStart();
  return start ? start->NewRent().ToDouble() : 0;
}

TDateTime TORUHoldingObject::GetGroundRentDateIfExists(const std::string& AGroundRentID) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* tenancy = dynamic_cast<TORUTenancy*>(Child(i));
    // The id is compared without regard to case, and the first match decides, whatever kind of
    // tenancy it is. A result of 0 means that no such tenancy is directly under this holding.
    if (tenancy && SameText(tenancy->ORUID(), AGroundRentID)) return tenancy->LeaseEnd();
  }
  return 0;
}

TDateTime TORUHoldingObject::GetGroundRentDateIfExists() const {
  TORUTenancy* groundRent = GetFirstGroundRent();
  return groundRent ? groundRent->LeaseEnd() : 0;
}

bool TORUHoldingObject::AreTherePurchasePriceTrackingLoans() const {
  for (TORUObject* loan : Descendants().Loans) {
    if (PropertyOr<bool>(loan, "TrackPurchasePrice", false)) return true;
  }
  return false;
}

// ---- lists ----------------------------------------------------------------------------------------
void TORUHoldingObject::GetListOfAllTenancies(TStringList& AList, bool AIncludeGroundRent) const {
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    if (AIncludeGroundRent || !ORUIsGroundRent(t)) AList.AddObject(t->ShortName(), t);
  }
}

void TORUHoldingObject::GetListOfAllNonArchivedTenancies(TStringList& AList) const {
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    if (!t->Archived) AList.AddObject(t->ShortName(), t);
  }
}

void TORUHoldingObject::GetListOfAllDataObjects(TStringList& AList) const {
  // A data object is entered together with its direct children, which follow right behind it, and
  // the entries carry their ids where the tenancy lists carry short names.
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (dynamic_cast<TORUDataObject*>(child)) {
      AList.AddObject(child->ORUID(), child);
      for (int j = 0; j < child->NumberOfChildren(); ++j)
        AList.AddObject(child->Child(j)->ORUID(), child->Child(j));
    } else if (auto* holding = dynamic_cast<const TORUHoldingObject*>(child)) {
      holding->GetListOfAllDataObjects(AList);
    }
  }
}

const std::vector<TORUObject*>& TORUHoldingObject::OwnAdvancedCosts() const {
  // The costs are kept by the revision of the direct children, since nothing deeper can change
  // them. The reference is to the kept list, which the next refill overwrites.
  if (!FOwnAdvancedCostsKnown || FOwnAdvancedCostsRevision != OwnChildrenRevision()) {
    FOwnAdvancedCosts.clear();
    for (int i = 0; i < NumberOfChildren(); ++i)
      if (ORUIsAdvancedCost(Child(i))) FOwnAdvancedCosts.push_back(Child(i));
    FOwnAdvancedCostsRevision = OwnChildrenRevision();
    FOwnAdvancedCostsKnown = true;
  }
  return FOwnAdvancedCosts;
}

// The capital-expenditure flag is a cost's own setting, so it is asked each time.
void TORUHoldingObject::GetListOfAllOwnRevenueAdjustments(std::vector<TORUObject*>& AList) const {
  // This method starts from an empty list, whereas GetListOfParentsRevenueAdjustments() adds to
  // what the caller already has.
  AList.clear();
  for (TORUObject* cost : OwnAdvancedCosts())
    if (!ORUIsCapitalExpenditure(cost)) AList.push_back(cost);
}

// Each unit asks its estate for these: the estate's own costs are kept, not
// found again among all its units.
void TORUHoldingObject::GetListOfParentsRevenueAdjustments(std::vector<TORUObject*>& AList) {
  // The list is built up from several sources, this holding's costs first and then what the base
  // class adds. Clearing it here would lose what was gathered before.
  for (TORUObject* cost : OwnAdvancedCosts())
    if (!ORUIsCapitalExpenditure(cost)) AList.push_back(cost);
  TORUCashFlowObject::GetListOfParentsRevenueAdjustments(AList);
}

void TORUHoldingObject::GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd,
                                                                const TORUClassInfo& AEventClass,
                                                                TORUSetOfDates& ADates) const {
  // Ground rents are left out here, because the list used holds the ordinary units alone.
  for (TORUTenancy* t : Descendants().Tenancies)
    t->GetDatesOfEventsOfTypeInPeriodInclusive(AStart, AEnd, AEventClass, ADates);
}

// Nothing fills the relative-cost lists; there is nothing to add.
void TORUHoldingObject::GetListOfRelativeCosts(TStringList&) const {}

// ---- totals ------------------------------------------------------------------------------------------
Currency TORUHoldingObject::GetTotalCurrentContractedRent(bool ADeductGroundRent) {
  // Each rent is turned into currency before it is added. With units at 100,000 and 50,000 and a
  // ground rent of 10,000 the total is 140,000 with the deduction and 150,000 without.
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    if (!ORUIsGroundRent(t)) {
      total += Money(t->GetContractedRent());
    } else if (ADeductGroundRent) {
      total -= Money(t->GetContractedRent());
    }
  }
  return total;
}

std::string TORUHoldingObject::GetTotalCurrentContractedRentAsString() {
  return CurrToStrF(GetTotalCurrentContractedRent(true), TFloatFormat::ffCurrency, 0);
}

Currency TORUHoldingObject::GetTotalCurrentGroundRent() {
  Currency total;
  for (TORUTenancy* t : Descendants().GroundRents) total += Money(t->GetContractedRent());
  // The total comes back with its sign turned, as money going out: a ground rent of 10,000 gives
  // -10,000. A caller therefore adds it to the rents and must not subtract it.
  return -total;
}

Currency TORUHoldingObject::GetTotalContractedRentForDate(TDateTime ADate) {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    const Currency rent = Money(t->GetContractedRentForDate(ADate));
    // A ground rent is paid and not received, so it lowers the total; the totals of passing rent
    // below use the same sign.
    total += ORUIsGroundRent(t) ? -rent : rent;
  }
  return total;
}

Currency TORUHoldingObject::GetTotalPassingRentForDate(TDateTime ADate) {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    const Currency rent = Money(t->GetPassingRentForDate(ADate));
    total += ORUIsGroundRent(t) ? -rent : rent;
  }
  return total;
}

double TORUHoldingObject::GetTotalLastReceivedPassingRentForDate(TDateTime ADate) {
  // This total stays in double throughout and is not rounded to currency on the way.
  double total = 0;
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    const double rent = t->GetLastReceivedPassingRentForDate(ADate);
    total += ORUIsGroundRent(t) ? -rent : rent;
  }
  return total;
}

Currency TORUHoldingObject::GetTotalERV() const {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += t->ERV()->Amount();
  return total;
}

std::string TORUHoldingObject::GetTotalERVAsString() const {
  return CurrToStrF(GetTotalERV(), TFloatFormat::ffCurrency, 0);
}

Currency TORUHoldingObject::GetTotalERVForDate(TDateTime ADate) {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += Money(t->GetERVAtDate(ADate));
  return total;
}

// The exit rental value comes from the walk in GetRents(), not from the flat lists that serve the
// other totals here.
double TORUHoldingObject::GetTotalExitERV() { return GetRents(rentExitERV).ExitERV; }

Currency TORUHoldingObject::GetTotalMaintRent() const {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += Money(t->MaintRent);
  return total;
}

Currency TORUHoldingObject::GetTotalRentDeposit() const {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += Money(t->RentDeposit);
  return total;
}

Currency TORUHoldingObject::GetTotalCarryCosts() const {
  Currency total;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += t->CarryCosts;
  return total;
}

std::string TORUHoldingObject::GetTotalCarryCostsAsString() const {
  return CurrToStrF(GetTotalCarryCosts(), TFloatFormat::ffCurrency, 0);
}

double TORUHoldingObject::GetTotalArea() const {
  double total = 0;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += t->AccommodationTotalArea();
  return total;
}

double TORUHoldingObject::GetTotalVacantArea() const {
  double total = 0;
  for (TORUTenancy* t : Descendants().TenancyKinds) total += t->GetVacantArea();
  return total;
}

Currency TORUHoldingObject::GetTotalPrincipalOfLoans() const {
  Currency total;
  // Only loans directly under this holding count. The principal is read by name, and a loan class
  // without that property adds 0.
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (ORUIsLoan(Child(i))) total += Money(PropertyOr<double>(Child(i), "Principal", 0));
  }
  return total;
}

std::string TORUHoldingObject::GetTotalPrincipalOfLoansAsString() const {
  return CurrToStrF(GetTotalPrincipalOfLoans(), TFloatFormat::ffCurrency, 0);
}

Currency TORUHoldingObject::GetTotalOfCosts() const {
  Currency total;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* cost = dynamic_cast<TORUAdvancedCost*>(Child(i))) total += cost->GetTotalCost();
  }
  return total;
}

std::string TORUHoldingObject::GetTotalOfCostsAsString() const {
  return CurrToStrF(GetTotalOfCosts(), TFloatFormat::ffCurrency, 0);
}

double TORUHoldingObject::GetTotalCapitalExpenditureOfCosts() const {
  double total = 0;
  for (int i = 0; i < GetNumberOfAllCosts(); ++i) {
    // The cast fails for a null from GetCostAll() as well as for a cost of another class, and the
    // test below passes over both.
    auto* cost = dynamic_cast<TORUAdvancedCost*>(GetCostAll(i));
    if (cost && cost->IsCapitalExpenditure()) total += cost->GetTotalCost().ToDouble();
  }
  return total;
}

// ---- rent summary ---------------------------------------------------------------------------------------
THORentSummaryRec TORUHoldingObject::GetInitialRentSummaryRec() {
  THORentSummaryRec rec;
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  std::vector<TORUObject*> ownRevenueCosts;
  // The holding's own revenue costs are gathered once, before the loop, because they are applied
  // to each of its direct units in turn. Capital expenditure is already left out of this list.
  GetListOfAllOwnRevenueAdjustments(ownRevenueCosts);
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (auto* tenancy = dynamic_cast<TORUTenancy*>(child)) {
      if (ORUIsGroundRent(tenancy)) {
        // The ground rent is gathered as a positive figure and taken off once, in the totals at
        // the end.
        rec.ContractedGroundRent += tenancy->GetContractedRentForDate(valuationDate);
      } else {
        rec.ContractedGrossRent += tenancy->GetContractedRentForDate(valuationDate);
        rec.ContractedRevAdj += tenancy->GetInitialAnnualisedTotalOfRevenueAdjustments();
        rec.PassingGrossRent += tenancy->GetPassingRentForDate(valuationDate);
        for (TORUObject* object : ownRevenueCosts) {
          auto* cost = dynamic_cast<TORUAdvancedCost*>(object);
          if (!cost) continue;
          // The cost belongs to the holding but is valued once per unit, with the unit standing in
          // as its parent for a single turn of the loop.
          TORUTemporaryParent asUnit(*cost, tenancy);
          rec.ContractedRevAdj += tenancy->GetInitialAnnualisedValueOfRevenueAdjustment(cost);
        }
      }
    } else if (auto* holding = dynamic_cast<TORUHoldingObject*>(child)) {
      // Only the four gathered figures are taken from below. The remaining fields are worked out
      // from the sums at the end, so nothing is deducted twice.
      const THORentSummaryRec below = holding->GetInitialRentSummaryRec();
      rec.ContractedGrossRent += below.ContractedGrossRent;
      rec.ContractedGroundRent += below.ContractedGroundRent;
      rec.ContractedRevAdj += below.ContractedRevAdj;
      rec.PassingGrossRent += below.PassingGrossRent;
    }
  }
  // Ground rent and adjustments are both held as positive deductions: 100 gross with 10 of ground
  // rent and 5 of adjustments leaves 85.
  rec.ContractedTotal = rec.ContractedGrossRent - rec.ContractedGroundRent - rec.ContractedRevAdj;
  // The passing side takes over the contracted ground rent and adjustments, so the two totals can
  // differ only by their gross rents.
  rec.PassingGroundRent = rec.ContractedGroundRent;
  rec.PassingRevAdj = rec.ContractedRevAdj;
  rec.PassingTotal = rec.PassingGrossRent - rec.PassingGroundRent - rec.PassingRevAdj;
  return rec;
}

// ---- movement summaries ------------------------------------------------------------------------------------
void TORUHoldingObject::GetListOfTenanciesWhere(std::vector<TORUTenancy*>& AList,
                                                bool (*AKeep)(TORUTenancy*, TDateTime, TDateTime),
                                                TDateTime AStart, TDateTime AEnd) const {
  // The test is a plain function pointer, so the lambdas passed to it can capture nothing; the two
  // dates reach them as arguments. Matches are added to the list without clearing it.
  for (TORUTenancy* t : Descendants().TenancyKinds) {
    if (AKeep(t, AStart, AEnd)) AList.push_back(t);
  }
}

namespace {
void AddFigures(TMovementSummaryDataArray& AData, TORUTenancy* ATenancy, TDateTime ADate) {
  // The figures are added to what the array holds, so the callers fill it with zeros before the
  // first unit. A vacant unit's area counts both in the whole area and in the vacant area.
  AData[msNumUnits] += 1;
  AData[msCarry] += ATenancy->CarryCosts.ToDouble();
  AData[msRent] += ATenancy->GetRentAtDate(ADate);
  AData[msERV] += ATenancy->ERV()->Amount().ToDouble();
  const double area = ATenancy->AccommodationTotalArea();
  AData[msArea] += area;
  if (ATenancy->CurrentlyVacantAtDate(ADate)) {
    AData[msNumVacant] += 1;
    AData[msVacantArea] += area;
  }
}
}  // namespace

void TORUHoldingObject::GetMSDataAtDate(TMovementSummaryDataArray& AData, TDateTime ADate) {
  AData.fill(0);
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list,
      [](TORUTenancy* t, TDateTime d, TDateTime) {
        // A date of 0 stands for one that is not set. A unit without a purchase date is therefore
        // left out, and one archived after the date asked for still counts. The date is passed
        // twice only to fit the test's signature.
        return t->PurchaseDate != 0 && !(t->PurchaseDate > d) && t->SaleDate() == 0 &&
               (!t->Archived || t->ArchivedDate > d);
      },
      ADate, ADate);
  for (TORUTenancy* t : list) AddFigures(AData, t, ADate);
}

void TORUHoldingObject::GetMSPurchaseData(TMovementSummaryDataArray& AData, TDateTime AStart,
                                          TDateTime AEnd) {
  AData.fill(0);
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list,
      [](TORUTenancy* t, TDateTime s, TDateTime e) { return t->PurchaseDate >= s && t->PurchaseDate <= e; },
      AStart, AEnd);
  // Dates count in days, so the figures are those of the day after the purchase.
  for (TORUTenancy* t : list) AddFigures(AData, t, t->PurchaseDate + 1);
}

void TORUHoldingObject::GetMSSaleData(TMovementSummaryDataArray& AData, TDateTime AStart, TDateTime AEnd) {
  AData.fill(0);
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list,
      [](TORUTenancy* t, TDateTime s, TDateTime e) {
        const TDateTime sale = t->SaleDate();
        // The test for 0 is needed because an unsold unit would otherwise count whenever the range
        // starts at 0.
        return sale != 0 && sale >= s && sale <= e;
      },
      AStart, AEnd);
  // The figures are taken a day before the sale, and so show the unit as it stood until then.
  for (TORUTenancy* t : list) AddFigures(AData, t, t->SaleDate() - 1);
}

void TORUHoldingObject::GetMSLettingsData(TMovementSummaryDataArray& AData, TDateTime AStart,
                                          TDateTime AEnd) {
  AData.fill(0);
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list,
      [](TORUTenancy* t, TDateTime s, TDateTime e) {
        return t->PurchasePrice == 0 && t->LetDuringPeriod(s, e);
      },
      AStart, AEnd);
  for (TORUTenancy* t : list) {
    // Lettings are entered under the vacant units and vacant area; the number of units and the
    // whole area stay at zero.
    AData[msNumVacant] += 1;
    AData[msVacantArea] += t->AccommodationTotalArea();
    if (TORUEvent* e = t->EventList()->GetEventAfterDate(AStart)) AData[msRent] += e->NewRent().ToDouble();
  }
}

void TORUHoldingObject::GetMSLeaseExpiresData(TMovementSummaryDataArray& AData, TDateTime AStart,
                                              TDateTime AEnd) {
  AData.fill(0);
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list,
      [](TORUTenancy* t, TDateTime s, TDateTime e) {
        return t->PurchasePrice == 0 && t->LeaseExpiresDuringPeriod(s, e);
      },
      AStart, AEnd);
  for (TORUTenancy* t : list) {
    AData[msNumUnits] += 1;
    AData[msCarry] += t->CarryCosts.ToDouble();
    TORUEvent* end = t->EventList()->GetNextLeaseEndAfterDate(AStart);
    // The unit and its carry costs have been counted by now; without a lease end there is no
    // vacancy or rent to add.
    if (!end) continue;
    TORUEvent* renewal = t->EventList()->GetNextLeaseStartAfterDate(end->EventDate());
    // A lease that starts the day after the old one ends leaves no gap. An end on 31 March with a
    // start on 1 April differs by 1 and is not vacant, while a start on 2 April differs by 2 and
    // is.
    if (!renewal || renewal->EventDate() - end->EventDate() > 1) {
      AData[msNumVacant] += 1;
      AData[msVacantArea] += t->AccommodationTotalArea();
    }
    // The rent is that of the event before the lease end, which was running until then.
    if (TORUEvent* before = end->PreviousEvent()) AData[msRent] += before->NewRent().ToDouble();
  }
}

namespace {
// Units, area and the rise at each event of the kind within the range.
void AddRises(TMovementSummaryDataArray& AData, const std::vector<TORUTenancy*>& AList, TDateTime AStart,
              TDateTime AEnd, bool AUplifts) {
  AData.fill(0);
  for (TORUTenancy* t : AList) {
    AData[msNumUnits] += 1;
    AData[msArea] += t->AccommodationTotalArea();
    TORUEventList* events = t->EventList();
    TORUEvent* e = AUplifts ? events->GetNextFixedUpliftAfterDate(AStart) : events->GetNextRentReview(AStart);
    // The search finds the first event of the kind, and the loop then steps through all that
    // follow, so other kinds in between have to be passed over. The range includes AEnd itself.
    for (; e && e->EventDate() <= AEnd; e = e->NextEvent()) {
      const bool kind = AUplifts ? dynamic_cast<TORUFixedUpliftEvent*>(e) != nullptr
                                 : dynamic_cast<TORURentReviewEvent*>(e) != nullptr;
      if (!kind) continue;
      // The rise is measured against the event directly before, of whatever kind: from 10,000 to
      // 12,000 adds 2,000. An event with none before it counts with its full rent.
      const double previous = e->PreviousEvent() ? e->PreviousEvent()->NewRent().ToDouble() : 0;
      AData[msRent] += e->NewRent().ToDouble() - previous;
    }
  }
}
}  // namespace

void TORUHoldingObject::GetMSRentReviewData(TMovementSummaryDataArray&, TMovementSummaryDataArray& ANewData,
                                            TDateTime AStart, TDateTime AEnd) {
  // The first array is left untouched. Only ANewData is filled, and AddRises() sets it to zero
  // first.
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list, [](TORUTenancy* t, TDateTime s, TDateTime e) { return t->RentReviewInPeriod(s, e); }, AStart,
      AEnd);
  AddRises(ANewData, list, AStart, AEnd, false);
}

void TORUHoldingObject::GetMSFixedUpliftData(TMovementSummaryDataArray&, TMovementSummaryDataArray& ANewData,
                                             TDateTime AStart, TDateTime AEnd) {
  std::vector<TORUTenancy*> list;
  GetListOfTenanciesWhere(
      list, [](TORUTenancy* t, TDateTime s, TDateTime e) { return t->FixedUpliftInPeriod(s, e); }, AStart,
      AEnd);
  AddRises(ANewData, list, AStart, AEnd, true);
}

// ---- last calculation --------------------------------------------------------------------------------------
void TORUHoldingObject::DoLastCalculation() {
  // The way of calculating decides which remembered figure goes back in. The remembered values are
  // net of purchase costs, and the -1 tells the scenario method to add those costs itself. Under
  // another valuation type nothing happens.
  if (ValuationType() == vtTrad) {
    switch (TradOrDCFCalculationType()) {
      case dcfValueFromYield:
        GetTradScenarioFromObjectsYields();
        break;
      case dcfYieldFromValue:
        GetTradScenarioFromDCFValue(LastTradValue, true, -1);
        break;
      case dcfValueFromInitYield:
        GetTradScenarioFromInitYield(LastTradInitYieldValue);
        break;
    }
  } else if (ValuationType() == vtDCF) {
    switch (TradOrDCFCalculationType()) {
      case dcfValueFromYield:
        GetDCFScenarioFromObjectsYields();
        break;
      case dcfYieldFromValue:
        GetDCFScenarioFromDCFValue(LastDCFValue, true, -1);
        break;
      case dcfValueFromInitYield:
        GetDCFScenarioFromInitYield(LastInitYieldValue);
        break;
    }
  }
}

// ---- cash-flow object overrides --------------------------------------------------------------------------
TORUHoldingObject::TRents TORUHoldingObject::GetRents(unsigned AWanted, std::vector<THoldingRents>* oWithin) {
  // The bits in AWanted choose the figures, so one walk can serve several of them; those not asked
  // for stay at zero. An explicit stack of frames takes the place of recursion.
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  const bool lastRents = (AWanted & (rentLastReceived | rentLastPassing)) != 0;
  // A holding's own sums are added to its parent's when its children are done;
  // the initial rent and exit rental value go to the walk's own, unit by unit,
  // and, for the holdings within that are given back, to each one's own too.
  struct TFrame {
    TORUHoldingObject* Holding;
    bool LastRentsOut;  // sold early, or within one sold early
    bool GivenBack;     // read as its own walk reads it, for oWithin
    int Next = 0;
    TRents Rents;
  };
  std::vector<TFrame> frames;
  // The first frame is this holding. It is not marked as given back because its figures are the
  // return value, and for that reason the loops over the frames below begin at 1.
  frames.push_back({this, lastRents && SoldBeforeTheEnd(), false, 0, {}});
  TRents walk;
  for (;;) {
    TFrame& frame = frames.back();
    if (frame.Next == frame.Holding->NumberOfChildren()) {
      // The sums are copied out before pop_back() destroys the frame they are in.
      const TRents done = frame.Rents;
      // A holding is added when its children are done, so inner holdings come before the ones that
      // contain them.
      if (frame.GivenBack) oWithin->push_back({frame.Holding, done});
      frames.pop_back();
      if (frames.empty()) {
        // The initial rent and the exit rental value are in the walk already, so only the three
        // figures that were summed frame by frame are copied.
        walk.Contracted = done.Contracted;
        walk.LastReceived = done.LastReceived;
        walk.LastPassing = done.LastPassing;
        return walk;
      }
      TRents& up = frames.back().Rents;
      up.Contracted += done.Contracted;
      up.LastReceived += done.LastReceived;
      up.LastPassing += done.LastPassing;
      continue;
    }
    // The position is advanced before a holding can be pushed, since push_back() may move the
    // frames and leave the reference dangling. That is also why the branch for a holding goes
    // straight on to the next turn.
    const int at = frame.Next++;
    // Each unit reads its events: the next units' are asked for ahead.
    frame.Holding->PrefetchChildUnitsAhead(at);
    auto* c = ORUKindCast<TORUCashFlowObject>(frame.Holding->Child(at));
    if (!c) continue;
    if (auto* holding = ORUKindCast<TORUHoldingObject>(c)) {
      const bool ownOut = lastRents && holding->SoldBeforeTheEnd();
      // Last rents are dropped for a holding sold early and for everything within it. If the
      // exclusion comes from outside alone, the holding's own walk would have counted those rents,
      // so out differs from ownOut and its figures are not given back.
      const bool out = frame.LastRentsOut || ownOut;
      frames.push_back({holding, out, oWithin && out == ownOut, 0, {}});
      continue;
    }
    const bool groundRent = ORUIsGroundRent(c);
    // Costs and loans have no part in the contracted rent. The last rents below make no such
    // exception and ask every cash-flow child that is no holding.
    if ((AWanted & rentContracted) && !ORUIsCost(c) && !ORUIsLoan(c)) {
      const double rent = c->GetInitYieldForContracted();
      frame.Rents.Contracted += groundRent ? -rent : rent;
    }
    if ((AWanted & rentLastReceived) && !frame.LastRentsOut) {
      const double rent = c->GetLastRentReceived();
      frame.Rents.LastReceived += groundRent ? -rent : rent;
    }
    if ((AWanted & rentLastPassing) && !frame.LastRentsOut) {
      const double rent = c->GetLastPassingRent();
      frame.Rents.LastPassing += groundRent ? -rent : rent;
    }
    auto* t = ORUKindCast<TORUTenancy>(c);
    if (!t) continue;
    if (AWanted & rentInitial) {
      const Currency rent =
          Money(groundRent ? t->GetInitYieldForInitialRent() : t->GetInitialRentForDate(valuationDate));
      const Currency added = groundRent ? -rent : rent;
      walk.Initial += added;
      // These two figures are not passed up when a frame ends, so each holding on the way down to
      // the unit gets them here. For a unit in B within A, both A and B are added to, besides the
      // walk itself.
      for (size_t f = 1; f < frames.size(); ++f)
        if (frames[f].GivenBack) frames[f].Rents.Initial += added;
    }
    if (AWanted & rentExitERV) {
      const double erv = t->GetRevYieldExitERV();
      walk.ExitERV += erv;
      for (size_t f = 1; f < frames.size(); ++f)
        if (frames[f].GivenBack) frames[f].Rents.ExitERV += erv;
    }
  }
}

double TORUHoldingObject::GetLastRentReceived() { return GetRents(rentLastReceived).LastReceived; }

double TORUHoldingObject::GetLastPassingRent() { return GetRents(rentLastPassing).LastPassing; }

double TORUHoldingObject::GetRevYieldRent() { return GetTotalExitERV(); }

double TORUHoldingObject::GetInitYieldForContracted() { return GetRents(rentContracted).Contracted; }

double TORUHoldingObject::GetInitYieldForInitialRent() { return GetRents(rentInitial).Initial.ToDouble(); }

bool TORUHoldingObject::PrepareForValuation() {
  if (!OpenedTheRun()) PreparationNotKeptWhole();
  // The band table is set up anew at each preparation, so a change of the stamp duty type in the
  // settings is picked up. The result is that of the base class alone.
  const bool result = TORUCashFlowObject::PrepareForValuation();
  SetUpBandTable();
  return result;
}

TStampDutyType TORUHoldingObject::SetUpBandTable() {
  // A holding without settings counts as having no stamp duty. In that case the table is not
  // cleared and still holds whatever was set up before, so callers have to look at the returned
  // type before they read totals from it.
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  const TStampDutyType type = sets ? sets->StampDutyType() : sdtNone;
  switch (type) {
    case sdtEngResi:
      FBandedCosts->SetUpUKDefaults(true, false);
      break;
    case sdtEngCom:
      FBandedCosts->SetUpUKDefaults(false, false);
      break;
    case sdtScotResi:
      FBandedCosts->SetUpScottishDefaults(true);
      break;
    case sdtScotCom:
      FBandedCosts->SetUpScottishDefaults(false);
      break;
    case sdtEngCom2016:
      FBandedCosts->SetUpUKDefaults2016();
      break;
    case sdtNone:
      break;
  }
  return type;
}

// ---- purchase and sale costs --------------------------------------------------------------
// Only the band table is set up: the subtree's own preparation plays no part in the costs.
bool TORUHoldingObject::UseStampDutyBands() { return SetUpBandTable() != sdtNone; }

double TORUHoldingObject::StampDutyForPrice(double AValue) {
  return UseStampDutyBands() ? FBandedCosts->TotalCosts(false, AValue) : 0;
}

double TORUHoldingObject::GetPurchaseCostsForPrice(double AValue) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  // The rate is a fraction of the price and the duty comes on top: a price of 1,000,000 at 0.018
  // with a duty of 40,000 costs 58,000.
  return StampDutyForPrice(AValue) + AValue * (sets ? sets->PurchaseCosts() : 0);
}

double TORUHoldingObject::IncreaseByPurchaseCosts(double AValue) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  // The duty is worked out on the net value, not on the one already raised by the rate. At
  // 1,000,000, 0.018 and a duty of 40,000 the result is 1,018,000 + 40,000 = 1,058,000.
  const double gross = AValue * (1 + (sets ? sets->PurchaseCosts() : 0));
  return gross + (UseStampDutyBands() ? FBandedCosts->TotalCosts(false, AValue) : 0);
}

double TORUHoldingObject::ReduceByPurchaseCosts(double AValue, bool AIsExitCalc) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  double rate = 0;
  if (sets)
    rate = AIsExitCalc && sets->DifferentCostsForIRRExit() ? sets->IRRExitPurchaseCosts()
                                                           : sets->PurchaseCosts();
  // Without bands one division undoes the costs. With bands the duty depends on the very price
  // being sought, so the table has to find it.
  if (UseStampDutyBands()) return FBandedCosts->GetOriginalCostIncludingPurchaseCosts(false, rate, AValue);
  // A rate of -1 is caught because a floating-point division by zero would otherwise yield an
  // infinity and let the calculation run on.
  if (1 + rate == 0) throw EZeroDivide("Floating point division by zero");
  return AValue / (1 + rate);
}

double TORUHoldingObject::ReduceBySaleCosts(double AValue) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  const double rate = sets ? sets->SaleCosts() : 0;
  if (1 + rate == 0) throw EZeroDivide("Floating point division by zero");
  // This undoes IncreaseBySaleCosts(): at a rate of 0.02, 102 becomes 100 and 100 becomes 102
  // again.
  return AValue / (1 + rate);
}

double TORUHoldingObject::IncreaseBySaleCosts(double AValue) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  return AValue * (1 + (sets ? sets->SaleCosts() : 0));
}

double TORUHoldingObject::RemoveSaleCosts(double AValue) {
  TORUHOValuationSettings* sets = HoldingObjectValSets();
  const double rate = sets ? sets->SaleCosts() : 0;
  if (1 - rate == 0) throw EZeroDivide("Floating point division by zero");
  // Here the costs are a share of the result: at 0.02, 98 becomes 100, because 2 percent off 100
  // leaves 98. IncreaseBySaleCosts() would give 99.96, so the two are not interchangeable.
  return AValue / (1 - rate);
}

// ---- scenarios -------------------------------------------------------------------------------
void TORUHoldingObject::ForgetScenarios() {
  // The pointer is cleared before the base class forgets its scenarios, so it is not left pointing
  // at one that may be gone.
  FPersonalIRRScenario = nullptr;
  TORUCashFlowObject::ForgetScenarios();
}

TORUScenario* TORUHoldingObject::GetDCFScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario,
                                                            double AGrossValue) {
  // A gross value of -1 means that none was given, and the purchase costs are added here. The base
  // class receives the gross figure as its value, with -1 in the last place.
  const double gross = AGrossValue == -1 ? IncreaseByPurchaseCosts(ADCFValue) : AGrossValue;
  TORUScenario* scenario = TORUCashFlowObject::GetDCFScenarioFromDCFValue(gross, ASetChildrensScenario, -1);
  // The net figure is remembered only after a run that gave a scenario and a valuation other than
  // zero. A failed run leaves the earlier figures for DoLastCalculation().
  if (scenario && !ValuationIsZero()) {
    LastDCFValue = ADCFValue;
    UserEnteredDCFValue = ADCFValue;
  }
  return scenario;
}

TORUTradScenario* TORUHoldingObject::GetTradScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario,
                                                                 double AGrossValue) {
  // The same steps as for the DCF value, with the traditional figures remembered in their own
  // fields.
  const double gross = AGrossValue == -1 ? IncreaseByPurchaseCosts(ADCFValue) : AGrossValue;
  TORUTradScenario* scenario =
      TORUCashFlowObject::GetTradScenarioFromDCFValue(gross, ASetChildrensScenario, -1);
  if (scenario && !ValuationIsZero()) {
    LastTradValue = ADCFValue;
    UserEnteredTradValue = ADCFValue;
  }
  return scenario;
}

double TORUHoldingObject::GetERVAtDate(TDateTime ADate) {
  double total = 0;
  ForEachCashFlowChild([&](TORUCashFlowObject* c) { total += c->GetERVAtDate(ADate); });
  return total;
}

double TORUHoldingObject::GetRentAtDate(TDateTime ADate) {
  double total = 0;
  ForEachCashFlowChild([&](TORUCashFlowObject* c) {
    // Ground rents are left out of the rent, while GetERVAtDate() above asks all cash-flow
    // children alike.
    if (!ORUIsGroundRent(c)) total += c->GetRentAtDate(ADate);
  });
  return total;
}

namespace {
template <class F>
double AverageOver(const std::vector<TORUTenancy*>& ATenancies, F&& AGuess) {
  // Without units the guess is 0, which also avoids a division by zero. The mean is not weighted
  // by size: guesses of 0.05 and 0.07 give 0.06, however large the units.
  if (ATenancies.empty()) return 0;
  double sum = 0;
  for (TORUTenancy* t : ATenancies) sum += AGuess(*t);
  return sum / static_cast<double>(ATenancies.size());
}
}  // namespace

double TORUHoldingObject::GetDCFEquivalentYieldStartingGuess() {
  return AverageOver(Descendants().Tenancies,
                     [](TORUTenancy& t) { return t.GetDCFEquivalentYieldStartingGuess(); });
}

double TORUHoldingObject::GetTradEquivalentYieldStartingGuess() {
  return AverageOver(Descendants().Tenancies,
                     [](TORUTenancy& t) { return t.GetTradEquivalentYieldStartingGuess(); });
}

void TORUHoldingObject::GetIncomeChanges() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const bool allocate = global && global->AllocateGroundRentToUnits();
  // Children go first, so that what the holding's own changes read from them is up to date. When
  // the ground rent is allocated to the units, its own changes are not worked out here.
  ForEachCashFlowChild([allocate](TORUCashFlowObject* c) {
    if (!ORUIsGroundRent(c) || !allocate) c->GetIncomeChanges();
  });
  FIncomeChanges->SetHoldingObject(this);
  FIncomeChanges->GetIncomeChanges();
}

bool TORUHoldingObject::HasCapitalExpenditure() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    // The first capital expenditure found ends the search. A holding's own cost is asked directly,
    // and units and nested holdings are asked to search what they contain.
    if (ORUIsAdvancedCost(child) && ORUIsCapitalExpenditure(child)) return true;
    if (dynamic_cast<TORUHoldingObject*>(child) || dynamic_cast<TORUTenancy*>(child)) {
      if (static_cast<TORUCashFlowObject*>(child)->HasCapitalExpenditure()) return true;
    }
  }
  return false;
}

// ---- sensitivity -----------------------------------------------------------------------------------------
void TORUHoldingObject::GetListOfTenancyValSets(std::vector<TORUTenancyValuationSettings*>& AList) const {
  // A set can be shared by several units, so it is listed once, at the place of the first unit
  // that uses it. The sensitivity calls therefore reach it once and not once per unit. Sets used
  // by ground rents alone are not included.
  std::unordered_set<TORUTenancyValuationSettings*> seen;
  for (TORUTenancy* t : Descendants().Tenancies) {
    TORUTenancyValuationSettings* set = t->TenValSets();
    if (set && seen.insert(set).second) AList.push_back(set);
  }
}

namespace {
template <class F>
void ForEachSet(const TORUHoldingObject& AHolding, F&& f) {
  std::vector<TORUTenancyValuationSettings*> sets;
  AHolding.GetListOfTenancyValSets(sets);
  for (TORUTenancyValuationSettings* set : sets) f(set);
}
}  // namespace

double TORUHoldingObject::SharedSettingValue(
    double AIncrement, const std::function<double(const TORUTenancyValuationSettings&)>& AValueOf) const {
  // Gives the value that the units have in common, or the increment if they have none in common.
  // Two units at 0.05 give 0.05; units at 0.05 and 0.06, or one without a set, give AIncrement.
  // Without units the result is 0. The comparison is exact, with no tolerance.
  const auto& tenancies = Descendants().Tenancies;
  if (tenancies.empty()) return 0;
  TORUTenancyValuationSettings* first = tenancies.front()->TenValSets();
  if (!first) return AIncrement;
  const double value = AValueOf(*first);
  for (TORUTenancy* t : tenancies) {
    TORUTenancyValuationSettings* set = t->TenValSets();
    if (!set || AValueOf(*set) != value) return AIncrement;
  }
  return value;
}

void TORUHoldingObject::PrepareForDCFSensitivity() {
  TORUCashFlowObject::PrepareForDCFSensitivity();
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->PrepareForDCFSensitivity(); });
}

void TORUHoldingObject::ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement) {
  ForEachSet(*this,
             [&](TORUTenancyValuationSettings* s) { s->ChangeToDCFSensitivityValue(AField, AIncrement); });
}

void TORUHoldingObject::ResetAfterDCFSensitivity() {
  TORUCashFlowObject::ResetAfterDCFSensitivity();
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->ResetAfterDCFSensitivity(); });
  // The scenario is calculated again last, after the sets have been reset, so that it rests on the
  // settings as they then stand.
  GetDCFScenarioFromObjectsYields();
}

double TORUHoldingObject::GetValueOfDCFSensitivityField(TDCFSensitivityField AField, double AIncrement) {
  return SharedSettingValue(AIncrement, [AField](const TORUTenancyValuationSettings& s) {
    return s.GetDCFSensitivityFieldValue(AField);
  });
}

void TORUHoldingObject::PrepareForTradSensitivity() {
  TORUCashFlowObject::PrepareForTradSensitivity();
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->PrepareForTradSensitivity(); });
}

void TORUHoldingObject::ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement) {
  ForEachSet(*this,
             [&](TORUTenancyValuationSettings* s) { s->ChangeToTradSensitivityValue(AField, AIncrement); });
}

void TORUHoldingObject::ResetAfterTradSensitivity() {
  TORUCashFlowObject::ResetAfterTradSensitivity();
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->ResetAfterTradSensitivity(); });
  GetTradScenarioFromObjectsYields();
}

double TORUHoldingObject::GetValueOfTradSensitivityField(TTradSensitivityField AField, double AIncrement) {
  // With all rates changed together there is no single setting to read, so the increment itself is
  // the answer. A holding without units goes on to the shared value and gets 0.
  if (AField == trad_sen_AllRates && GetNumberOfTenancies() > 0) return AIncrement;
  return SharedSettingValue(AIncrement, [AField](const TORUTenancyValuationSettings& s) {
    return s.GetTradSensitivityFieldValue(AField);
  });
}

bool TORUHoldingObject::IsDCFSensitivityValid() const {
  // One set marked with an error is enough to make the answer false, and a holding without sets
  // counts as valid. The mark stays until ResetDCFSensitivityErrorChecking() clears it.
  bool valid = true;
  ForEachSet(*this,
             [&](TORUTenancyValuationSettings* s) { valid = valid && !s->ErrorDCFSensitivityField(); });
  return valid;
}

bool TORUHoldingObject::IsTradSensitivityValid() const {
  bool valid = true;
  ForEachSet(*this,
             [&](TORUTenancyValuationSettings* s) { valid = valid && !s->ErrorTradSensitivityField(); });
  return valid;
}

void TORUHoldingObject::ResetDCFSensitivityErrorChecking() const {
  // The method can be const although it writes, because the marks live in the settings and not in
  // the holding. Clearing one clears it for every unit that uses the same set.
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->SetErrorDCFSensitivityField(false); });
}

void TORUHoldingObject::ResetTradSensitivityErrorChecking() const {
  ForEachSet(*this, [](TORUTenancyValuationSettings* s) { s->SetErrorTradSensitivityField(false); });
}
