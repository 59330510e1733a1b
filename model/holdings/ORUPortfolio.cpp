/*
 * Manages a tree of estates, sub-portfolios and loans and answers questions about it by walking
 * the estates. Queries over estates go through AllProperties, which reads a cached depth-first
 * list; Estates rebuilds that list when ChildrenRevision differs from the revision it was built
 * at. Queries for tenancies, costs or loans go one level further, into the direct children of the
 * listed estates. Aggregate scenarios are held only as pointers, which ForgetScenarios drops.
 */
#include "model/holdings/ORUPortfolio.h"

#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

ORU_REGISTER_CLASS(TORUPortfolio);
const TORUClassInfo& TORUPortfolio::StaticClassInfo() {
  using C = TORUPortfolio;
  // Built on the first call and shared from then on. The aggregate scenario pointers are left out
  // of the table because they are not stored.
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUHoldingObject>("TORUPortfolio", [](TORUPropertyTable<C>& p) {
        p.String("PortfolioName", &C::PortfolioName);
        p.String("SurveyorName", &C::SurveyorName);
        p.String("Currency", &C::Currency);
        p.Boolean("DimensionsAreMetric", &C::DimensionsAreMetric);
        // Uses a getter and a setter instead of a plain field, so setting it through the table
        // also switches the estates present at that moment.
        p.Boolean("ChildrenUseIndividualValuationSettings", &C::ChildrenUseIndividualValuationSettings,
                  &C::SetChildrenUseIndividualValuationSettings);
        p.Boolean("UseAggregateDCF", &C::UseAggregateDCF);
        p.Boolean("UseAggregateTrad", &C::UseAggregateTrad);
      });
  return info;
}

TORUPortfolio::TORUPortfolio(TORUObject* AParent) : TORUHoldingObject(AParent) {}
TORUPortfolio::~TORUPortfolio() = default;

// Works on the full list, so estates inside sub-portfolios switch too, while the flag of those
// sub-portfolios is not set here.
void TORUPortfolio::SetChildrenUseIndividualValuationSettings(bool AValue) {
  FChildrenUseIndividualValuationSettings = AValue;
  for (TORUEstate* estate : Estates().All) {
    if (AValue) {
      estate->UseOwnValSet();
    } else {
      estate->UseDefaultValSet();
    }
  }
}

// ---- estate lists ---------------------------------------------------------------------------
void TORUPortfolio::CollectProperties(std::vector<TORUEstate*>& AList) const {
  // A sub-portfolio appends its estates at its own position: with children E1, P(E2, E3), E4 the
  // list is E1, E2, E3, E4. Other children, such as loans, are passed over.
  for (int i = 0; i < NumberOfChildren(); ++i) {
    TORUObject* child = Child(i);
    if (auto* estate = dynamic_cast<TORUEstate*>(child)) {
      AList.push_back(estate);
    } else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(child)) {
      portfolio->CollectProperties(AList);
    }
  }
}

// Returns the cache itself. A reference or iterator into its vectors must not be kept across a
// change to the tree, because the next call then replaces them.
const TORUPortfolio::TEstateCache& TORUPortfolio::Estates() const {
  // The initial all-ones revision stands for a cache not yet built. The full list also holds
  // estates from sub-portfolios, so ChildrenRevision has to change for edits deeper down as well.
  if (FEstates.Revision != ChildrenRevision()) {
    TEstateCache fresh;
    for (int i = 0; i < NumberOfChildren(); ++i) {
      if (auto* estate = dynamic_cast<TORUEstate*>(Child(i))) fresh.Own.push_back(estate);
    }
    CollectProperties(fresh.All);
    fresh.Revision = ChildrenRevision();
    // Stored only once complete, so an exception while collecting leaves the earlier lists and
    // revision in place.
    FEstates = std::move(fresh);
  }
  return FEstates;
}

const std::vector<TORUEstate*>& TORUPortfolio::AllProperties() const { return Estates().All; }

// ---- children ------------------------------------------------------------------------------------
TORUEstate* TORUPortfolio::AddEstate() {
  auto* estate = new TORUEstate(this);
  AddChildNotUsingShortName(estate, -1);
  return estate;
}

TORUEstate* TORUPortfolio::InsertEstate(int AIndex) {
  auto* estate = new TORUEstate(this);
  AddChildNotUsingShortName(estate, AIndex);
  return estate;
}

TORUPortfolio* TORUPortfolio::AddANewPortfolio() {
  auto* portfolio = new TORUPortfolio(this);
  AddChildNotUsingShortName(portfolio, -1);
  return portfolio;
}

// Counts direct estates alone: with children P, E1, E2, where P is a portfolio, index 1 is E2. An
// index out of range gives null, which the refresh loops use as their end mark.
TORUEstate* TORUPortfolio::GetEstate(int AIndex) const {
  const auto& own = Estates().Own;
  if (AIndex < 0 || AIndex >= static_cast<int>(own.size())) return nullptr;
  return own[static_cast<size_t>(AIndex)];
}

bool TORUPortfolio::DeleteEstate(TORUEstate* AEstate) {
  if (IndexOfChild(AEstate) < 0) return false;
  // The settings go first because the estate's ORUID is needed to find them, and the estate is
  // gone after DestroyChild. The child check above leaves the settings of an estate held elsewhere
  // untouched.
  if (TORUValuationSettingsManager* manager = ValuationSettingsManager()) {
    if (TORUHOValuationSettingsList* sets = manager->HoldingObjectValuationSettingsList()) {
      sets->DestroySettingForEstate(AEstate->ORUID());
    }
  }
  return DestroyChild(AEstate, false);
}

// ---- lists ----------------------------------------------------------------------------------------------
void TORUPortfolio::GetListOfAllPropertiesInPortfolio(TStringList& AList) const {
  for (TORUEstate* estate : AllProperties()) AList.AddObject(estate->ShortName(), estate);
}

void TORUPortfolio::GetListOfAllNonArchivedPropsInPort(TStringList& AList) const {
  for (TORUEstate* estate : AllProperties()) {
    if (!estate->Archived) AList.AddObject(estate->ShortName(), estate);
  }
}

void TORUPortfolio::GetListOfAllPortfoliosInPortfolio(TStringList& AList) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // Each portfolio is listed before its own sub-portfolios, and the portfolio asked is not in
    // its own list.
    if (auto* portfolio = dynamic_cast<TORUPortfolio*>(Child(i))) {
      AList.AddObject(portfolio->ShortName(), portfolio);
      portfolio->GetListOfAllPortfoliosInPortfolio(AList);
    }
  }
}

int TORUPortfolio::NumberOfProperties() const { return static_cast<int>(AllProperties().size()); }

int TORUPortfolio::NumberOfPortfolios() const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // Adds the sub-portfolio and those below it: if A holds B and B holds C, B returns 1 and A
    // returns 2.
    if (auto* portfolio = dynamic_cast<TORUPortfolio*>(Child(i)))
      count += 1 + portfolio->NumberOfPortfolios();
  }
  return count;
}

void TORUPortfolio::GetListOfAllDataObjectTypeInPortfolio(TStringList& AList,
                                                          const std::string& AClassName) const {
  for (TORUEstate* estate : AllProperties()) {
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      TORUObject* child = estate->Child(i);
      // InheritsFrom also accepts derived classes, so naming a base class gathers its descendants
      // too.
      if (child->ClassInfo().InheritsFrom(AClassName)) AList.AddObject(child->ShortName(), child);
    }
  }
}

void TORUPortfolio::GetListOfAllTenanciesInPortfolio(TStringList& AList) const {
  GetListOfAllDataObjectTypeInPortfolio(AList, "TORUTenancy");
}

void TORUPortfolio::GetListOfAllCostsInPortfolio(TStringList& AList) const {
  for (TORUEstate* estate : AllProperties()) {
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      if (ORUIsCost(estate->Child(i))) AList.AddObject(estate->Child(i)->ShortName(), estate->Child(i));
    }
  }
}

void TORUPortfolio::GetListOfAllLoansInPortfolio(TStringList& AList) const {
  GetListOfAllDataObjectTypeInPortfolio(AList, "TORULoan");
}

void TORUPortfolio::GetListOfAllDataObjectsInPortfolio(TStringList& AList) const {
  for (TORUEstate* estate : AllProperties()) {
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      TORUObject* child = estate->Child(i);
      if (ORUIsTenancyKind(child) || ORUIsCost(child) || ORUIsLoan(child))
        AList.AddObject(child->ShortName(), child);
    }
  }
}

void TORUPortfolio::GetListOfPropertiesPurchasedInRange(TStringList& AList, TDateTime AStart,
                                                        TDateTime AEnd) const {
  for (TORUEstate* estate : AllProperties()) {
    // Both end dates count as inside the range. The text is left empty, so callers must identify
    // the entry by its object.
    if (estate->PurchaseDate >= AStart && estate->PurchaseDate <= AEnd) AList.AddObject("", estate);
  }
}

void TORUPortfolio::GetListOfPropertiesSoldInRange(TStringList& AList, TDateTime AStart,
                                                   TDateTime AEnd) const {
  for (TORUEstate* estate : AllProperties()) {
    if (estate->SaleDate() >= AStart && estate->SaleDate() <= AEnd) AList.AddObject("", estate);
  }
}

// Every property below counts, sub-portfolios included.
TORUEstate* TORUPortfolio::GetEstateByName(const std::string& AName) const {
  for (TORUEstate* estate : AllProperties()) {
    if (estate->EstateName == AName) return estate;
  }
  return nullptr;
}

std::string TORUPortfolio::TenureSummary() const {
  int leasehold = 0, freehold = 0;
  for (TORUEstate* estate : AllProperties()) (estate->IsLeasehold() ? leasehold : freehold) += 1;
  std::string text;
  // Two leaseholds and three freeholds give "Leasehold x 2; Freehold x 3". The separator appears
  // only when both kinds exist, and a portfolio with no estates gives empty text.
  if (leasehold > 0) text = "Leasehold x " + IntToStr(leasehold);
  if (freehold > 0) text += (text.empty() ? "" : "; ") + std::string("Freehold x ") + IntToStr(freehold);
  return text;
}

// Reaches tenancies directly under an estate and converts their accommodation lists;
// DimensionsAreMetric is not changed here.
void TORUPortfolio::ConvertAllAreasToImperial() {
  for (TORUEstate* estate : AllProperties()) {
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      if (auto* t = dynamic_cast<TORUTenancy*>(estate->Child(i)))
        t->AccomList()->ConvertFromMetricToImperial();
    }
  }
}

void TORUPortfolio::ConvertAllAreasToMetric() {
  for (TORUEstate* estate : AllProperties()) {
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      if (auto* t = dynamic_cast<TORUTenancy*>(estate->Child(i)))
        t->AccomList()->ConvertFromImperialToMetric();
    }
  }
}

// ---- overrides ------------------------------------------------------------------------------------------
std::string TORUPortfolio::ShortName() const {
  if (!PortfolioName.empty()) return PortfolioName;
  // The count includes estates in sub-portfolios, so the fallback name changes as estates come and
  // go.
  return "Portfolio: Properties x " + IntToStr(NumberOfProperties());
}

void TORUPortfolio::LinkChild(TORUSaveableObject* AChild) {
  auto* node = dynamic_cast<TORUObject*>(AChild);
  // Holding objects and loans are added here; anything else, null included, goes to the base
  // class.
  if (node && (dynamic_cast<TORUHoldingObject*>(node) || ORUIsLoan(node))) {
    AddChildNotUsingShortName(node, -1);
    return;
  }
  TORUHoldingObject::LinkChild(AChild);
}

// The move itself happens here: a dropped estate leaves its old parent before joining this
// portfolio, so it is not listed under two parents. Child(0) exists at the end because the estate
// was just added. Other kinds of object give null and are not moved.
TORUObject* TORUPortfolio::GetObjectToAddSiblingTo(TORUObject* ADropped) {
  if (!dynamic_cast<TORUEstate*>(ADropped)) return nullptr;
  if (TORUObject* oldParent = ADropped->Parent()) oldParent->RemoveReferenceToChild(ADropped, false);
  AddChildNotUsingShortName(ADropped, -1);
  return Child(0);
}

bool TORUPortfolio::ValidateListOfChildren() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    // Children that are not cash flow objects are skipped, and the first failure ends the walk.
    // With no children the result is true.
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (child && !child->ValidateListOfChildren()) return false;
  }
  return true;
}

bool TORUPortfolio::UseIndividualHOValSets() { return FChildrenUseIndividualValuationSettings; }

// ---- valued as the sum of its properties ------------------------------------------------------
void TORUPortfolio::RefreshChildDCFScenarios() {
  // GetEstate is virtual, so a derived class decides which estates are reached and in what order;
  // the first null ends the loop.
  for (int i = 0; TORUEstate* estate = GetEstate(i); ++i) estate->RefreshDCFScenario();
}

void TORUPortfolio::RefreshChildTradScenarios() {
  for (int i = 0; TORUEstate* estate = GetEstate(i); ++i) estate->RefreshTradScenario();
}

bool TORUPortfolio::CanDoAggregateDCFScenario() const {
  // Without this check the loop below would find nothing missing and report true for an empty
  // portfolio.
  if (NumberOfProperties() == 0) return false;
  for (TORUEstate* estate : AllProperties())
    if (!estate->PersonalDCFScenario()) return false;
  return true;
}

bool TORUPortfolio::CanDoAggregateTradScenario() const {
  if (NumberOfProperties() == 0) return false;
  for (TORUEstate* estate : AllProperties())
    if (!estate->PersonalTradScenario()) return false;
  return true;
}

void TORUPortfolio::ForgetScenarios() {
  AggregateDCFScenario = nullptr;
  AggregateTradScenario = nullptr;
  TORUHoldingObject::ForgetScenarios();
}
