/*
 * Gets a holding period's figures by walking its direct child periods in order and adding up what
 * each one returns; a child that is itself a holding does the same, so a figure climbs the tree by
 * recursion. Undiscounted sums add children as they stand, while discounted sums and discount
 * terms turn the sign of an outgoing child. The walk across several periods gathers a whole result
 * row per period in one pass, and can keep tenancy parts for a later walk to take. Children are
 * added through calls that mark them findable, and a lookup by object scans them until a map
 * becomes worth making.
 */
#include "model/engine/ORUHoldingObjectCashflow.h"

#include <algorithm>

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUPrefetch.h"
#include "platform/StringList.h"

namespace {
// Two sums over a period's children at once, in order: f(child, with, without)
// gives a child's pair; an outgoing child's is taken off when iSigned.
template <class F>
void SumPairOverChildren(const TORUHoldingObjectCashflowPeriod& iPeriod, bool iSigned, F&& f, double& oWith,
                         double& oWithout) {
  // Summed in locals and handed over only at the end, so whatever the caller's variables held
  // before is replaced, and a period without children gives 0 for both.
  double with = 0;
  double without = 0;
  for (int i = 0; i < iPeriod.NumberOfChildren(); ++i) {
    iPeriod.PrefetchChildrenAhead(i);
    if (const TORUBaseCashflowPeriod* child = iPeriod.Child(i)) {
      double childWith = 0;
      double childWithout = 0;
      f(*child, childWith, childWithout);
      // The child's pair is unsigned; its sign is put on here, once. With iSigned, a child of
      // (100, 90) and an outgoing one of (30, 30) give 70 and 60.
      const bool off = iSigned && child->IsOutgoing();
      with += off ? -childWith : childWith;
      without += off ? -childWithout : childWithout;
    }
  }
  oWith = with;
  oWithout = without;
}
}  // namespace

double TORUHoldingObjectCashflowPeriod::GetNetIncome() const {
  // No sign is turned here: an outgoing child's net income is added as the child gives it, unlike
  // in the discounted sums below.
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.GetNetIncome(); });
}

void TORUHoldingObjectCashflowPeriod::GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const {
  SumPairOverChildren(
      *this, false,
      [](const TORUBaseCashflowPeriod& c, double& w, double& wo) {
        c.GetNetIncomeWithAndWithoutLoans(w, wo);
      },
      oWith, oWithout);
}

double TORUHoldingObjectCashflowPeriod::GetNetIncomeWithoutLoan() const {
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.GetNetIncomeWithoutLoan(); });
}

void TORUHoldingObjectCashflowPeriod::GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const {
  SumPairOverChildren(
      *this, false,
      [](const TORUBaseCashflowPeriod& c, double& n, double& wo) { c.GetNetIncomeAndWithoutLoan(n, wo); },
      oNet, oWithoutLoan);
}

// Shared by the discounted figures without loans: a null iRate asks the children for the figure
// that takes no rate, else *iRate is passed down. oChildren may be null; otherwise it is appended
// to, not cleared.
double TORUHoldingObjectCashflowPeriod::DiscountedSum(const double* iRate, TChildIncomes* oChildren) const {
  return SumOverChildren([iRate, oChildren](const TORUBaseCashflowPeriod& c) {
    const double value =
        iRate ? c.GetDiscountedNetIncomeWithoutLoans(*iRate) : c.GetDiscountedNetIncomeWithoutLoans();
    // Recorded before the sign is applied, so the list does not add up to the result when a child
    // is outgoing: 100 and an outgoing 30 are listed as 100 and 30, while the sum is 70.
    if (oChildren) oChildren->emplace_back(&c, value);
    return c.IsOutgoing() ? -value : value;
  });
}

double TORUHoldingObjectCashflowPeriod::DiscountedNetIncomeWithoutLoansByChild(
    TChildIncomes& oChildren) const {
  return DiscountedSum(nullptr, &oChildren);
}

double TORUHoldingObjectCashflowPeriod::GetDiscountedNetIncomeWithoutLoans() const {
  return DiscountedSum(nullptr);
}
double TORUHoldingObjectCashflowPeriod::GetDiscountedNetIncomeWithoutLoans(double iRate) const {
  return DiscountedSum(&iRate);
}

// Both sums as DiscountedSum adds them, child by child.
void TORUHoldingObjectCashflowPeriod::GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith,
                                                                                double& oWithout) const {
  SumPairOverChildren(
      *this, true,
      [](const TORUBaseCashflowPeriod& c, double& w, double& wo) {
        c.GetDiscountedNetIncomeWithAndWithoutLoans(w, wo);
      },
      oWith, oWithout);
}

// Terms and WithLoans go together: when Terms is set, WithLoans is dereferenced too, so it must
// not be null. The list takes the child's figure without loans, before its sign. For an outgoing
// child giving (30, 25), 25 is listed, its terms go in at sign -1, and the running sums fall by 30
// and 25.
void TORUHoldingObjectCashflowPeriod::TDiscountedByChild::Add(const TORUBaseCashflowPeriod& iChild) {
  double with = 0;
  double without = 0;
  iChild.GetDiscountedNetIncomeWithAndWithoutLoans(with, without);
  if (Children) Children->emplace_back(&iChild, without);
  const bool off = iChild.IsOutgoing();
  if (Terms) iChild.AddDiscountTermsWithLoans(*Terms, *WithLoans, off ? -1.0 : 1.0);
  With += off ? -with : with;
  Without += off ? -without : without;
}

void TORUHoldingObjectCashflowPeriod::TDiscountedByChild::AddChildrenOf(
    const TORUHoldingObjectCashflowPeriod& iPeriod) {
  for (int i = 0; i < iPeriod.NumberOfChildren(); ++i) {
    iPeriod.PrefetchChildrenAhead(i);
    if (const TORUBaseCashflowPeriod* child = iPeriod.Child(i)) Add(*child);
  }
}

void TORUHoldingObjectCashflowPeriod::DiscountedNetIncomesByChild(double& oWith, double& oWithout,
                                                                  TChildIncomes& oChildren) const {
  // Terms and WithLoans stay null, so Add gathers the figures and the list and touches no discount
  // terms.
  TDiscountedByChild sums{.Children = &oChildren};
  sums.AddChildrenOf(*this);
  oWith = sums.With;
  oWithout = sums.Without;
}

void TORUHoldingObjectCashflowPeriod::DiscountedNetIncomesAndTermsByChild(
    double& oWith, double& oWithout, TChildIncomes& oChildren, TORUDiscountTerms& ioTerms,
    TORUDiscountTerms& ioWithLoans) const {
  TDiscountedByChild sums{.Children = &oChildren, .Terms = &ioTerms, .WithLoans = &ioWithLoans};
  sums.AddChildrenOf(*this);
  oWith = sums.With;
  oWithout = sums.Without;
}

// The sign compounds on the way down: an outgoing child reached at -1 is handed +1. Each level
// must therefore pass on iSign turned or unturned, not a fresh 1 or -1.
void TORUHoldingObjectCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    PrefetchChildrenAhead(i);
    if (const TORUBaseCashflowPeriod* child = Child(i))
      child->AddDiscountTerms(ioTerms, child->IsOutgoing() ? -iSign : iSign);
  }
}

// Which pair is added is chosen at compile time, but the call through the member pointer still
// dispatches virtually, so each child runs its own override. The sign compounds as in
// AddDiscountTerms.
template <void (TORUBaseCashflowPeriod::*kAddPair)(TORUDiscountTerms&, TORUDiscountTerms&, double) const>
void TORUHoldingObjectCashflowPeriod::AddDiscountTermsPair(TORUDiscountTerms& ioTerms,
                                                           TORUDiscountTerms& ioAlso, double iSign) const {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    PrefetchChildrenAhead(i);
    if (const TORUBaseCashflowPeriod* child = Child(i))
      (child->*kAddPair)(ioTerms, ioAlso, child->IsOutgoing() ? -iSign : iSign);
  }
}

void TORUHoldingObjectCashflowPeriod::AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms,
                                                                TORUDiscountTerms& ioWithLoans,
                                                                double iSign) const {
  AddDiscountTermsPair<&TORUBaseCashflowPeriod::AddDiscountTermsWithLoans>(ioTerms, ioWithLoans, iSign);
}

void TORUHoldingObjectCashflowPeriod::AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms,
                                                                   TORUDiscountTerms& ioWithoutCapEx,
                                                                   double iSign) const {
  AddDiscountTermsPair<&TORUBaseCashflowPeriod::AddDiscountTermsWithoutCapEx>(ioTerms, ioWithoutCapEx, iSign);
}

// Each function made here asks the children for the same figure by the same name and adds the
// answers without regard to IsOutgoing. A figure that needs a sign turned can't be added to this
// list.
#define ORU_SUM_OF_CHILDREN(Name)                                                     \
  double TORUHoldingObjectCashflowPeriod::Name() const {                              \
    return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.Name(); }); \
  }
ORU_SUM_OF_CHILDREN(GetCosts)
ORU_SUM_OF_CHILDREN(GetMiscCosts)
ORU_SUM_OF_CHILDREN(GetCapitalExpenditureCosts)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsOther)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsRentReview)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsFixedUplift)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsNewLetting)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsLeaseExpiry)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustmentsBreakClause)
ORU_SUM_OF_CHILDREN(GetGrossRent)
ORU_SUM_OF_CHILDREN(GetBalancingPayments)
ORU_SUM_OF_CHILDREN(GetRevenueAdjustment)
ORU_SUM_OF_CHILDREN(GetGroundRent)
ORU_SUM_OF_CHILDREN(GetGR)
ORU_SUM_OF_CHILDREN(GetLoanPrin)
ORU_SUM_OF_CHILDREN(GetLoanPayments)
ORU_SUM_OF_CHILDREN(GetLoanPrincipalRemaining)
#undef ORU_SUM_OF_CHILDREN

void TORUHoldingObjectCashflowPeriod::GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const {
  SumLoanPurchaseAndSale(oSums, true);
}

void TORUHoldingObjectCashflowPeriod::GetRowFigures(TRowFigures& oFigures) const {
  // Each child fills a fresh set of figures, which is then added in; oFigures is written last, so
  // its earlier contents don't count.
  TRowFigures sums;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    PrefetchChildrenAhead(i);
    if (const TORUBaseCashflowPeriod* child = Child(i)) {
      TRowFigures c;
      child->GetRowFigures(c);
      AddRowFigures(sums, c);
    }
  }
  oFigures = sums;
}

// The kinds are tested one by one, and a child of none of them still adds its ground rents through
// GetGR. Nothing is reset, so the caller starts ioParts at zero and passes each child once.
void TORUHoldingObjectCashflowPeriod::AddNetIncomeParts(const TORUBaseCashflowPeriod& iChild,
                                                        TNetIncomeParts& ioParts) {
  if (ORUKindIs<TORUTenancyCashflowPeriod>(&iChild)) ioParts.Tenancies += iChild.GetNetIncome();
  if (ORUKindIs<TORUCostCashflowPeriod>(&iChild)) ioParts.Costs += iChild.GetNetIncome();
  if (ORUKindIs<TORULoanCashflowPeriod>(&iChild)) ioParts.Loans += iChild.GetNetIncome();
  ioParts.GroundRents += iChild.GetGR();
}

namespace {
// The lines FillListWithDescriptions adds for iChild, inline in the walks that read them.
[[gnu::always_inline]] inline void AddDescriptions(const TORUBaseCashflowPeriod& iChild,
                                                   std::vector<std::string>& ioLines) {
  // A child that is not a holding has its own lines read directly. A holding child's lines include
  // its whole subtree's, so they are gathered through its own function first.
  if (!ORUKindIs<TORUHoldingObjectCashflowPeriod>(&iChild)) {
    for (std::string_view line : iChild.Descriptions()) ioLines.emplace_back(line);
    return;
  }
  TStringList lines;
  iChild.FillListWithDescriptions(lines);
  for (int i = 0; i < lines.Count(); ++i) ioLines.push_back(lines[i]);
}

// A child's discounted net income without loans, a tenancy's from its own
// part kept or kept now.
double DiscountedWithOwnPart(const TORUBaseCashflowPeriod& iChild,
                             TORUHoldingObjectCashflowPeriod::TOwnParts* ioOwnParts) {
  // Stays null when no parts are asked for or the child is not a tenancy; both cases take the
  // plain figure and leave the list and its place alone.
  const auto* tenancy = ioOwnParts ? ORUKindCast<const TORUTenancyCashflowPeriod>(&iChild) : nullptr;
  if (!tenancy) return iChild.GetDiscountedNetIncomeWithoutLoans();
  auto& parts = ioOwnParts->Parts;
  // Keeping: one record is appended per tenancy met, so the order of the list is the order of the
  // walk, which a taking walk depends on.
  if (!ioOwnParts->Take) {
    auto& part = parts.emplace_back();
    part.Period = tenancy;
    part.Part = tenancy->DiscountedOwnPart();
    return tenancy->DiscountedNetIncomesFromOwnPart(part.Part, part.IgnoringCapEx);
  }
  // Taking: the next record serves only if it was kept for this very period, and is then used up.
  // The whole figure kept is used only when it is there and the tenancy ignores capital
  // expenditure; otherwise the figure is worked out from the part.
  if (ioOwnParts->Next < parts.size() && parts[ioOwnParts->Next].Period == tenancy) {
    const auto& part = parts[ioOwnParts->Next++];
    if (part.IgnoringCapEx && tenancy->IgnoreCapEx()) return *part.IgnoringCapEx;
    return tenancy->DiscountedNetIncomeFromOwnPart(part.Part);
  }
  // A mismatch means the two walks have parted, so the place moves to the end and later tenancies
  // are worked out in full. With A, B and C kept and a walk meeting A, D, B, only A is taken.
  ioOwnParts->Next = parts.size();
  return tenancy->GetDiscountedNetIncomeWithoutLoans();
}
}  // namespace

void TORUHoldingObjectCashflowPeriod::AddDescriptionsOf(const TORUBaseCashflowPeriod& iChild,
                                                        std::vector<std::string>& ioLines) {
  AddDescriptions(iChild, ioLines);
}

void TORUHoldingObjectCashflowPeriod::GetRowSumsAcross(
    const std::vector<const TORUHoldingObjectCashflowPeriod*>& iPeriods, bool iFigures,
    std::vector<TRowSums>& oSums, TOwnParts* ioOwnParts, const TTermsAcross* ioTerms) {
  // oSums may come from an earlier call: its rows are reused, so the sums this walk adds to are
  // put back to zero and the lists emptied first.
  oSums.resize(iPeriods.size());
  int children = 0;
  for (size_t r = 0; r < iPeriods.size(); ++r) {
    TRowSums& sums = oSums[r];
    sums.Figures = {};
    sums.LoanPurchaseAndSale = {};
    sums.NetIncomeParts = {};
    sums.DiscountedNetIncomeWithoutLoans = 0;
    sums.Children.clear();
    sums.Descriptions.clear();
    // A null period keeps its row, zeroed and empty, so that row r of oSums still belongs to
    // iPeriods[r].
    if (!iPeriods[r]) continue;
    sums.Children.reserve(static_cast<size_t>(iPeriods[r]->NumberOfChildren()));
    // The period's own lines go in before its children's, the order FillListWithDescriptions
    // gives.
    if (iFigures)
      for (std::string_view line : iPeriods[r]->Descriptions()) sums.Descriptions.emplace_back(line);
    children = std::max(children, iPeriods[r]->NumberOfChildren());
  }
  const size_t termsRows = ioTerms ? ioTerms->Periods.size() : 0;
  for (size_t r = 0; r < termsRows; ++r)
    if (ioTerms->Periods[r]) children = std::max(children, ioTerms->Periods[r]->NumberOfChildren());
  // The two lists of periods may differ in length. With 2 periods and 3 terms periods, row 2 adds
  // terms alone and has no entry in oSums, which is why each list's bound is tested before it is
  // read.
  const size_t rows = std::max(iPeriods.size(), termsRows);
  // Each period's sums take its children in order, as its own functions do.
  for (int i = 0; i < children; ++i)
    for (size_t r = 0; r < rows; ++r) {
      // Done before the row's own child is looked at, since a row may have a terms period and no
      // result period, and the continue below would skip it.
      if (r < termsRows && ioTerms->Periods[r])
        if (const TORUBaseCashflowPeriod* child = ioTerms->Periods[r]->Child(i))
          child->AddDiscountTermsWithoutCapEx(*ioTerms->Terms, *ioTerms->WithoutCapEx,
                                              child->IsOutgoing() ? -1.0 : 1.0);
      // The outer loop runs to the largest number of children, so a shorter period is asked for
      // places past its end and relies on Child giving null there.
      const TORUBaseCashflowPeriod* child =
          r < iPeriods.size() && iPeriods[r] ? iPeriods[r]->Child(i) : nullptr;
      if (!child) continue;
      TRowSums& sums = oSums[r];
      // Tenancy parts are kept or taken in this order, row by row within each child place, so a
      // keeping walk and a taking walk must be given their periods in the same order.
      const double value = DiscountedWithOwnPart(*child, ioOwnParts);
      sums.Children.emplace_back(child, value);
      sums.DiscountedNetIncomeWithoutLoans += child->IsOutgoing() ? -value : value;
      if (!iFigures) continue;
      TRowFigures figures;
      child->GetRowFigures(figures);
      AddRowFigures(sums.Figures, figures);
      TLoanPurchaseAndSale loans;
      child->GetLoanPurchaseAndSale(loans);
      AddLoanPurchaseAndSale(sums.LoanPurchaseAndSale, loans);
      AddNetIncomeParts(*child, sums.NetIncomeParts);
      AddDescriptions(*child, sums.Descriptions);
    }
  // Runs once per period, after all its children's loan sums are in; it works on the finished
  // total, so it can't move into the walk above.
  if (iFigures)
    for (size_t r = 0; r < iPeriods.size(); ++r)
      if (iPeriods[r]) iPeriods[r]->FinishLoanPurchaseAndSale(oSums[r].LoanPurchaseAndSale, true);
}

void TORUHoldingObjectCashflowPeriod::FillListWithDescriptions(TStringList& istrlDesc) const {
  // The base call comes first so the period's own lines precede its children's; holdings below
  // recurse through this same function.
  TORUBaseCashflowPeriod::FillListWithDescriptions(istrlDesc);
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (const TORUBaseCashflowPeriod* child = Child(i)) child->FillListWithDescriptions(istrlDesc);
}

void TORUHoldingObjectCashflowPeriod::PrefetchChildrenAhead(int iAt) const {
  // A walk at child 0 asks for child 3, so the first three are read without being asked for. Near
  // the end this too relies on Child giving null past the last child.
  if (const TORUBaseCashflowPeriod* child = Child(iAt + kChildrenAhead)) ORUPrefetch(child, kChildBytes);
}

TORULoanCashflowPeriod* TORUHoldingObjectCashflowPeriod::AddLoanCFPeriod(TORUObject* iLoan) {
  // If the first child found for iLoan is of another kind, the cast gives null and a new loan
  // period is made.
  if (auto* existing = dynamic_cast<TORULoanCashflowPeriod*>(ChildPeriodForObject(iLoan))) return existing;
  // Counted before the period is made, so the count has already moved by the time the period is in
  // the tree. Loan periods made by another route would break what LoanPeriodsMade promises.
  sLoanPeriodsMade.fetch_add(1, std::memory_order_relaxed);
  return AddChildPeriod<TORULoanCashflowPeriod>(iLoan, false);
}

TORUCostCashflowPeriod* TORUHoldingObjectCashflowPeriod::AddCostCFPeriod(TORUObject* iCost) {
  // No lookup is made, so a second call with the same iCost gives a second period; the false
  // leaves the capital expenditure flag uncopied.
  return AddChildPeriod<TORUCostCashflowPeriod>(iCost, false);
}

TORURevenueAdjustmentCashflowPeriod* TORUHoldingObjectCashflowPeriod::AddRevAdjCFPeriod(TORUObject* iCost) {
  return AddChildPeriod<TORURevenueAdjustmentCashflowPeriod>(iCost, false);
}

// Counts direct children alone; loans held by a child holding are not included.
int TORUHoldingObjectCashflowPeriod::NumberOfLoans() const {
  int count = 0;
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (dynamic_cast<const TORULoanCashflowPeriod*>(Child(i))) ++count;
  return count;
}

TORULoanCashflowPeriod* TORUHoldingObjectCashflowPeriod::GetLoanCFPeriod(int iIndex) const {
  if (iIndex < 0) return nullptr;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* loan = dynamic_cast<TORULoanCashflowPeriod*>(Child(i))) {
      if (iIndex == 0) return loan;
      // Reached at each loan passed over. With children cost, loan A, loan B and iIndex 1, the
      // cost is ignored, A brings the index to 0 and B is returned.
      --iIndex;
    }
  }
  return nullptr;
}

void TORUHoldingObjectCashflowPeriod::NoteFindableChild(TORUBaseCashflowPeriod* iChild) {
  // The flag is what both the scan and the making of the map go by; a child without it is never
  // found. If the map exists it is kept up to date here, and emplace leaves an earlier child of
  // the same object in place.
  iChild->SetFindableByObject(true);
  if (FChildForObject) FChildForObject->emplace(iChild->ORUObject(), iChild);
}

TORUBaseCashflowPeriod* TORUHoldingObjectCashflowPeriod::ChildPeriodForObject(
    const TORUObject* iObject) const {
  // Though const, a lookup writes FScanned and may make the map, so two threads must not look up
  // in one period at once. With 10 children each lookup charges 10, whether or not the scan stops
  // early; the fourth reaches 40, which is not over 4 * 10, and the fifth makes the map. Up to 8
  // children nothing is charged.
  const int count = NumberOfChildren();
  // Scans while they have cost less than a few times what the map costs to make.
  if (!FChildForObject && count > kScanLimit && (FScanned += count) > kScansPerMap * count) {
    const_cast<TORUHoldingObjectCashflowPeriod*>(this)->ListHeap();  // the map is the node's own
    FChildForObject = std::make_unique<std::unordered_map<const TORUObject*, TORUBaseCashflowPeriod*>>();
    FChildForObject->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      if (TORUBaseCashflowPeriod* child = Child(i); child && child->FindableByObject())
        FChildForObject->emplace(child->ORUObject(), child);  // the first of an object wins
  }
  // Once made, the map alone answers, misses included, so a findable child must be added through
  // NoteFindableChild.
  if (FChildForObject) {
    const auto found = FChildForObject->find(iObject);
    return found == FChildForObject->end() ? nullptr : found->second;
  }
  // Goes in child order and stops at the first match, so it gives the same child as the map when
  // an object has several.
  for (int i = 0; i < count; ++i)
    if (TORUBaseCashflowPeriod* child = Child(i);
        child && child->FindableByObject() && child->ORUObject() == iObject)
      return child;
  return nullptr;
}
