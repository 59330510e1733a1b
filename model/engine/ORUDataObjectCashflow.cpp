/*
 * Keeps the dated records of cost, tenancy, ground-rent and loan periods and turns them into plain
 * and discounted figures. A tenancy combines its own rents and adjustments with the figures of its
 * child periods, which it subtracts. Discounted figures are reached in two ways: as sums, with or
 * without a given rate, or as terms gathered in TORUDiscountTerms, where a sign passed down the
 * tree does the subtracting. Both ways must apply the same switches, IgnoreCapEx for costs and
 * IncludeLoansInDCF for loans, or they would describe different cash flows.
 */
#include "model/engine/ORUDataObjectCashflow.h"

#include <cassert>

#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUObject.h"

namespace {

// Adds in list order starting from 0, so an empty list gives 0. The order can affect the last
// digits of a floating-point sum.
template <class Records, class F>
double SumOver(const Records& iRecords, F&& f) {
  double sum = 0;
  for (const auto& r : iRecords) sum += f(*r);
  return sum;
}

// An index below 0 or past the last record gives nullptr, so callers must test the result before
// using it.
template <class T, uint32_t kFirst>
T* RecordAt(const TORUAtDateList<T, kFirst>& iRecords, int iIndex) {
  if (iIndex < 0 || iIndex >= iRecords.size()) return nullptr;
  return iRecords[iIndex];
}

}  // namespace

// ---- cost period --------------------------------------------------------------------------

TORUCostAtDate* TORUCostCashflowPeriod::AddCostAtDate(TORUPeriodArena* iArena) {
  // The caller passes the arena in, but it has to be the period's own; the check runs only in
  // builds with assertions on.
  assert(iArena == Arena());
  TORUCostAtDate* record = FCosts.Add(iArena);
  record->SetGlobalSettings(GlobalSettings());
  return record;
}

TORUCostAtDate* TORUCostCashflowPeriod::CostAtDate(int iIndex) const { return RecordAt(FCosts, iIndex); }

// An object that has the cost interface but answers false to CostItself() counts as no cost and
// gives nullptr, as does a null object.
IORUCashflowCost* ORUCostClassOf(TORUObject* iObject) {
  auto* cost = dynamic_cast<IORUCashflowCost*>(iObject);
  return cost && cost->CostItself() ? cost : nullptr;
}

const IORUCashflowCost* TORUCostCashflowPeriod::CostKind() const {
  return ORUKindCrossCast<IORUCashflowCost>(ORUObject());
}

// A period whose object yields no cost interface is not capital expenditure, so its costs land in
// GetMiscCosts.
bool TORUCostCashflowPeriod::IsCapEx() const {
  const IORUCashflowCost* cost = CostKind();
  return cost != nullptr && cost->IsCapitalExpenditure();
}

namespace {
// An advanced cost that is capital expenditure: what the switch leaves out.
// Out of line, so that the switch's test stays in its callers.
[[gnu::noinline]] bool IsAdvancedCapEx(const TORUObject* iObject) {
  const auto* cost = ORUKindCrossCast<IORUCashflowCost>(iObject);
  return cost != nullptr && cost->IsAdvancedCost() && cost->IsCapitalExpenditure();
}
}  // namespace

// The switch is tested first, so the kind test is skipped while it is off. Only an advanced cost
// can be ignored: capital expenditure that is not an advanced cost still counts in full.
bool TORUCostCashflowPeriod::IsIgnoredCapEx() const { return IgnoreCapEx() && LeftOutWhenIgnoringCapEx(); }

bool TORUCostCashflowPeriod::LeftOutWhenIgnoringCapEx() const { return IsAdvancedCapEx(ORUObject()); }

// The figure keeps the sign the records give it; the tenancy above does the subtracting.
double TORUCostCashflowPeriod::GetDiscountedNetIncomeWithoutLoans() const {
  if (IsIgnoredCapEx()) return 0;
  return SumOver(FCosts, [](const TORUCostAtDate& r) { return r.GetDiscountedCostIncome(); });
}

double TORUCostCashflowPeriod::GetDiscountedNetIncomeWithoutLoans(double iRate) const {
  if (IsIgnoredCapEx()) return 0;
  return SumOver(FCosts, [iRate](const TORUCostAtDate& r) { return r.GetDiscountedCostIncome(iRate); });
}

// Uses the same test as the discounted sums above, so that an ignored cost is missing from both
// the terms and the sums.
void TORUCostCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  if (IsIgnoredCapEx()) return;
  for (const auto& r : FCosts) r->AddWholeTerms(ioTerms, iSign);
}

// A cost is no loan, so both sets take the same amounts, and an ignored cost stays out of both.
void TORUCostCashflowPeriod::AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms,
                                                       TORUDiscountTerms& ioWithLoans, double iSign) const {
  if (IsIgnoredCapEx()) return;
  // Each record read once, into each terms in the order of a walk of their own.
  for (const auto& r : FCosts) {
    r->AddWholeTerms(ioTerms, iSign);
    r->AddWholeTerms(ioWithLoans, iSign);
  }
}

// ioTerms follows the switch as it is set, while ioWithoutCapEx is filled as if the switch were
// on. An advanced capital expenditure therefore goes into ioTerms alone with the switch off and
// into neither with it on; any other cost goes into both.
void TORUCostCashflowPeriod::AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms,
                                                          TORUDiscountTerms& ioWithoutCapEx,
                                                          double iSign) const {
  const bool capEx = LeftOutWhenIgnoringCapEx();
  // Noted once for the period, whatever the switch says and even if the period has no records.
  if (capEx) ioWithoutCapEx.NoteLeftOut();
  const bool intoTerms = !(capEx && IgnoreCapEx());
  // Each record read once, into each terms in the order of a walk of their own.
  for (const auto& r : FCosts) {
    if (intoTerms) r->AddWholeTerms(ioTerms, iSign);
    if (!capEx) r->AddWholeTerms(ioWithoutCapEx, iSign);
  }
}

// The switch has no say here: an ignored cost drops out of the discounted net income but stays in
// the plain costs.
double TORUCostCashflowPeriod::GetCosts() const {
  return SumOver(FCosts, [](const TORUCostAtDate& r) { return r.GetCostIncome(); });
}

// These two split GetCosts without overlap. Costs of 100 appear as 100 in one and 0 in the other,
// so the two together always give GetCosts.
double TORUCostCashflowPeriod::GetMiscCosts() const { return IsCapEx() ? 0 : GetCosts(); }
double TORUCostCashflowPeriod::GetCapitalExpenditureCosts() const { return IsCapEx() ? GetCosts() : 0; }

// Looks at the kind of cost only, not at the switch, so it still reports an expenditure that the
// discounted net income leaves out.
double TORUCostCashflowPeriod::GetCapitalExpenditureCostsDiscounted() const {
  if (!IsCapEx()) return 0;
  return SumOver(FCosts, [](const TORUCostAtDate& r) { return r.GetDiscountedCostIncome(); });
}

void TORUCostCashflowPeriod::GetRowFigures(TRowFigures& oFigures) const {
  // Resets the whole struct first, so figures left in it from another period do not survive; a
  // cost period then fills in just this one field.
  oFigures = {};
  oFigures.CapitalExpenditureCosts = GetCapitalExpenditureCosts();
}

// Overwrites the rate in each record without keeping the old one, so a caller that needs the
// earlier rates has to save them first.
void TORUCostCashflowPeriod::SetEquivalentRates(double iRate) {
  for (auto* r : FCosts) r->HardCoreRate = iRate;
}

// ---- tenancy period -----------------------------------------------------------------------

TORURentAtDate* TORUTenancyCashflowPeriod::AddRentAtDate() {
  // A rent record also carries the period number and the extra-period flag, which a cost record is
  // not given.
  TORURentAtDate* record = FRents.Add(Arena());
  record->SetGlobalSettings(GlobalSettings());
  record->SetPeriodNumber(PeriodNumber());
  record->SetExtraPeriod(ExtraPeriod());
  return record;
}

// The common path of the seven adjustment makers below. The record is created as T but kept in one
// list with the other kinds, so the sums by kind have to test each record's kind later.
template <class T>
T* TORUTenancyCashflowPeriod::AddAdjustment() {
  ListHeap();  // an adjustment's description may lie on the heap
  NoteAdjustmentInTree();
  T* record = FAdjustments.Add<T>(Arena());
  record->SetGlobalSettings(GlobalSettings());
  record->SetPeriodNumber(PeriodNumber());
  record->SetExtraPeriod(ExtraPeriod());
  return record;
}

TORURevenueAdjustmentAtDate* TORUTenancyCashflowPeriod::AddRevenueAdjustment() {
  return AddAdjustment<TORURevenueAdjustmentAtDate>();
}
TORURevenueAdjustmentOther* TORUTenancyCashflowPeriod::AddRevenueAdjustmentOther() {
  return AddAdjustment<TORURevenueAdjustmentOther>();
}
TORURevenueAdjustmentRentReview* TORUTenancyCashflowPeriod::AddRevenueAdjustmentRentReview() {
  return AddAdjustment<TORURevenueAdjustmentRentReview>();
}
TORURevenueAdjustmentFixedUplift* TORUTenancyCashflowPeriod::AddRevenueAdjustmentFixedUplift() {
  return AddAdjustment<TORURevenueAdjustmentFixedUplift>();
}
TORURevenueAdjustmentNewLetting* TORUTenancyCashflowPeriod::AddRevenueAdjustmentNewLetting() {
  return AddAdjustment<TORURevenueAdjustmentNewLetting>();
}
TORURevenueAdjustmentLeaseExpiry* TORUTenancyCashflowPeriod::AddRevenueAdjustmentLeaseExpiry() {
  return AddAdjustment<TORURevenueAdjustmentLeaseExpiry>();
}
TORURevenueAdjustmentBreakClause* TORUTenancyCashflowPeriod::AddRevenueAdjustmentBreakClause() {
  return AddAdjustment<TORURevenueAdjustmentBreakClause>();
}

// The new period is made in the arena passed in. The cast relies on AddChildIn handing back the
// period it was given.
TORUCostCashflowPeriod* TORUTenancyCashflowPeriod::AddCostCFPeriod(TORUObject* iCost,
                                                                   TORUPeriodArena* iArena) {
  return static_cast<TORUCostCashflowPeriod*>(
      AddChildIn(iArena, NewPeriod<TORUCostCashflowPeriod>(iArena), iCost));
}

TORURevenueAdjustmentCashflowPeriod* TORUTenancyCashflowPeriod::AddRevAdjCFPeriod(TORUObject* iCost) {
  return static_cast<TORURevenueAdjustmentCashflowPeriod*>(
      AddChild(NewPeriod<TORURevenueAdjustmentCashflowPeriod>(Arena()), iCost));
}

void TORUTenancyCashflowPeriod::ClearRevAdjustments() { FAdjustments.Clear(); }

// Appends without clearing, so the adjustments of several periods can be gathered in one vector.
// The entries point at this period's own records, not at copies.
void TORUTenancyCashflowPeriod::GetListOfAllAdjustments(
    std::vector<const TORURevenueAdjustmentAtDate*>& oAdjustments) const {
  for (const auto& a : FAdjustments) oAdjustments.push_back(a);
}

TORURentAtDate* TORUTenancyCashflowPeriod::RentAtDate(int iIndex) const { return RecordAt(FRents, iIndex); }

double TORUTenancyCashflowPeriod::GetNetIncome() const {
  // The sale counts for vtIRR only. SaleCosts is a fraction of the price: 0.02 on a price of
  // 1,000,000 leaves 980,000.
  const double sale = ValuationType() == vtIRR ? (1 - SaleCosts()) * SalePrice() : 0;
  double grossRent = 0;
  double balancingPayments = 0;
  double groundRent = 0;
  for (const auto& r : FRents) {
    grossRent += r->GetRent();
    balancingPayments += r->BalancingPayment;
    groundRent += r->GroundRent;
  }
  // Revenue adjustments, costs and ground rent are held as positive deductions, so a negative
  // adjustment raises the income.
  return grossRent + balancingPayments - GetRevenueAdjustment() + sale - GetCosts() - groundRent;
}

// The discounted rents and balancing payments less ground rents and adjustments, without any child
// period. A null iRate selects the overloads that take no rate; otherwise each amount is
// discounted at *iRate. The sale that GetNetIncome counts is not part of this sum.
double TORUTenancyCashflowPeriod::OwnPart(const double* iRate) const {
  double sum = SumOver(FRents, [iRate](const TORURentAtDate& r) {
    return iRate ? r.GetDiscountedRent(*iRate) + r.GetDiscountedBalancingPayment(*iRate) -
                       r.GetDiscountedGroundRent(*iRate)
                 : r.GetDiscountedRent() + r.GetDiscountedBalancingPayment() - r.GetDiscountedGroundRent();
  });
  sum -= SumOver(FAdjustments, [iRate](const TORURevenueAdjustmentAtDate& a) {
    return iRate ? a.GetDiscountedRevenueAdjustment(*iRate) : a.GetDiscountedRevenueAdjustment();
  });
  return sum;
}

// Children are deductions from the tenancy's side: an own part of 100 with children giving 30 and
// 20 leaves 50. iRate means the same as in OwnPart.
double TORUTenancyCashflowPeriod::LessChildren(double iOwnPart, const double* iRate) const {
  double sum = iOwnPart;
  sum -= SumOverChildren([iRate](const TORUBaseCashflowPeriod& c) {
    return iRate ? c.GetDiscountedNetIncomeWithoutLoans(*iRate) : c.GetDiscountedNetIncomeWithoutLoans();
  });
  return sum;
}

// As LessChildren sums, each child once: with IgnoreCapEx on, a child left
// out gives 0 and any other its figure as it stands.
double TORUTenancyCashflowPeriod::DiscountedNetIncomesFromOwnPart(
    double iOwnPart, std::optional<double>& oIgnoringCapEx) const {
  // Two sums in one pass. Take an own part of 100, an ordinary cost of 30 and an advanced capital
  // expenditure of 20. With the switch off, the result is 50 and oIgnoringCapEx is 70; with it on,
  // the second child already gives 0 and both are 70.
  double children = 0;
  double ignoring = 0;
  bool known = true;
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (const TORUBaseCashflowPeriod* child = Child(i)) {
      const double value = child->GetDiscountedNetIncomeWithoutLoans();
      children += value;
      const auto* cost = ORUKindCast<const TORUCostCashflowPeriod>(child);
      // Only a cost period can say whether it would be left out. One child of another kind makes
      // the second answer unknown for the whole tenancy, though the child still counts in the
      // returned sum.
      known = known && cost;
      if (cost) ignoring += cost->LeftOutWhenIgnoringCapEx() ? 0.0 : value;
    }
  double sum = iOwnPart;
  sum -= children;
  if (known) {
    // Subtracts the children's total in one step, as the returned sum does, so that both round
    // alike when no child is left out.
    double without = iOwnPart;
    without -= ignoring;
    oIgnoringCapEx = without;
  } else {
    // Clears any value from an earlier call, so the caller can tell that this figure has to be
    // worked out another way.
    oIgnoringCapEx.reset();
  }
  return sum;
}

// The counterpart of OwnPart in terms. ioAlso may be null when one set is wanted. Ground rents and
// adjustments enter with the sign turned because they are deductions: with iSign 1, a ground rent
// of 50 is added as -50.
void TORUTenancyCashflowPeriod::AddOwnDiscountTerms(TORUDiscountTerms& ioTerms, TORUDiscountTerms* ioAlso,
                                                    double iSign) const {
  // Each record read once: both terms take its amounts in the same order as a walk of their own.
  for (const auto& r : FRents) {
    r->AddWholeTerms(ioTerms, iSign);
    if (ioAlso) r->AddWholeTerms(*ioAlso, iSign);
    const double balancing = iSign * r->BalancingPayment;
    const double groundRent = -iSign * r->GroundRent;
    ioTerms.Add(*r, balancing);
    ioTerms.Add(*r, groundRent);
    if (ioAlso) {
      ioAlso->Add(*r, balancing);
      ioAlso->Add(*r, groundRent);
    }
  }
  for (const auto& a : FAdjustments) {
    const double adjustment = -iSign * a->RevenueAdjustment;
    ioTerms.Add(*a, adjustment);
    if (ioAlso) ioAlso->Add(*a, adjustment);
  }
}

// The turned sign for the children does the work of the subtraction in LessChildren: a tenancy
// called with 1 hands -1 to its costs.
void TORUTenancyCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  AddOwnDiscountTerms(ioTerms, nullptr, iSign);
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (const TORUBaseCashflowPeriod* child = Child(i)) child->AddDiscountTerms(ioTerms, -iSign);
}

// One walk for both kinds of paired terms; the template argument names the member to call on each
// child. When that member is virtual, the call through the pointer still reaches the child's own
// override.
template <void (TORUBaseCashflowPeriod::*kAddPair)(TORUDiscountTerms&, TORUDiscountTerms&, double) const>
void TORUTenancyCashflowPeriod::AddDiscountTermsPair(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioAlso,
                                                     double iSign) const {
  AddOwnDiscountTerms(ioTerms, &ioAlso, iSign);
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (const TORUBaseCashflowPeriod* child = Child(i)) (child->*kAddPair)(ioTerms, ioAlso, -iSign);
}

// The tenancy's own amounts go into both sets alike, so a difference between the sets can come
// only from the children. The same holds for the version with loans below.
void TORUTenancyCashflowPeriod::AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms,
                                                             TORUDiscountTerms& ioWithoutCapEx,
                                                             double iSign) const {
  AddDiscountTermsPair<&TORUBaseCashflowPeriod::AddDiscountTermsWithoutCapEx>(ioTerms, ioWithoutCapEx, iSign);
}

void TORUTenancyCashflowPeriod::AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms,
                                                          TORUDiscountTerms& ioWithLoans,
                                                          double iSign) const {
  AddDiscountTermsPair<&TORUBaseCashflowPeriod::AddDiscountTermsWithLoans>(ioTerms, ioWithLoans, iSign);
}

double TORUTenancyCashflowPeriod::GetDiscountedNetIncomeWithoutLoans() const { return Discounted(nullptr); }
double TORUTenancyCashflowPeriod::GetDiscountedNetIncomeWithoutLoans(double iRate) const {
  // The pointer refers to this function's own parameter, so it is valid only until the call
  // returns.
  return Discounted(&iRate);
}

// Costs come from the children alone. The ground rent in the rent records is not among them, which
// is why GetNetIncome takes it off separately.
double TORUTenancyCashflowPeriod::GetCosts() const {
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.GetCosts(); });
}

double TORUTenancyCashflowPeriod::GetMiscCosts() const {
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.GetMiscCosts(); });
}

double TORUTenancyCashflowPeriod::GetCapitalExpenditureCosts() const {
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) {
    // A revenue-adjustment child is held at 0 whatever it would answer itself, although GetCosts
    // and GetMiscCosts still ask it.
    return ORUKindIs<TORURevenueAdjustmentCashflowPeriod>(&c) ? 0 : c.GetCapitalExpenditureCosts();
  });
}

// An adjustment that matches none of the named kinds is counted in GetRevenueAdjustment only, so
// the sums by kind need not add up to that total.
template <class T>
double TORUTenancyCashflowPeriod::SumOfAdjustmentsOfKind() const {
  return SumOver(FAdjustments, [](const TORURevenueAdjustmentAtDate& a) {
    return ORUKindIs<T>(&a) ? a.RevenueAdjustment : 0;
  });
}

double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsOther() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentOther>();
}
double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsRentReview() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentRentReview>();
}
double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsFixedUplift() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentFixedUplift>();
}
double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsNewLetting() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentNewLetting>();
}
double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsLeaseExpiry() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentLeaseExpiry>();
}
double TORUTenancyCashflowPeriod::GetRevenueAdjustmentsBreakClause() const {
  return SumOfAdjustmentsOfKind<TORURevenueAdjustmentBreakClause>();
}

double TORUTenancyCashflowPeriod::GetGrossRent() const {
  return SumOver(FRents, [](const TORURentAtDate& r) { return r.GetRent(); });
}

double TORUTenancyCashflowPeriod::GetBalancingPayments() const {
  return SumOver(FRents, [](const TORURentAtDate& r) { return r.BalancingPayment; });
}

double TORUTenancyCashflowPeriod::GetRevenueAdjustment() const {
  return SumOver(FAdjustments, [](const TORURevenueAdjustmentAtDate& a) { return a.RevenueAdjustment; });
}

double TORUTenancyCashflowPeriod::GetGroundRent() const {
  return SumOver(FRents, [](const TORURentAtDate& r) { return r.GroundRent; });
}

// Collects in one pass over each list what the single getters find with a walk each. The two must
// agree, so a change to how a getter sums has to be repeated here.
void TORUTenancyCashflowPeriod::GetRowFigures(TRowFigures& oFigures) const {
  TRowFigures f;
  for (const auto& r : FRents) {
    f.GrossRent += r->GetRent();
    f.BalancingPayments += r->BalancingPayment;
    f.GroundRent += r->GroundRent;
  }
  for (const auto& a : FAdjustments) {
    const double amount = a->RevenueAdjustment;
    f.RevenueAdjustment += amount;
    f.RevenueAdjustmentsOther += ORUKindIs<TORURevenueAdjustmentOther>(a) ? amount : 0;
    f.RevenueAdjustmentsRentReview += ORUKindIs<TORURevenueAdjustmentRentReview>(a) ? amount : 0;
    f.RevenueAdjustmentsFixedUplift += ORUKindIs<TORURevenueAdjustmentFixedUplift>(a) ? amount : 0;
    f.RevenueAdjustmentsNewLetting += ORUKindIs<TORURevenueAdjustmentNewLetting>(a) ? amount : 0;
    f.RevenueAdjustmentsLeaseExpiry += ORUKindIs<TORURevenueAdjustmentLeaseExpiry>(a) ? amount : 0;
    f.RevenueAdjustmentsBreakClause += ORUKindIs<TORURevenueAdjustmentBreakClause>(a) ? amount : 0;
  }
  f.CapitalExpenditureCosts = GetCapitalExpenditureCosts();
  // Replaces the caller's struct as a whole, so nothing it held before remains.
  oFigures = f;
}

// SetOwnRates covers only the tenancy's own records, so the base class version has to run as well.
void TORUTenancyCashflowPeriod::SetEquivalentRates(double iRate) {
  SetOwnRates(iRate);
  TORUBaseCashflowPeriod::SetEquivalentRates(iRate);
}

// A rent has two rates and an adjustment one; all of them get the same value, after which the
// overloads without a rate can no longer tell the parts of a rent apart by rate.
void TORUTenancyCashflowPeriod::SetOwnRates(double iRate) {
  for (auto* r : FRents) r->HardCoreRate = r->TopsliceRate = iRate;
  for (auto* a : FAdjustments) a->DiscountRate = iRate;
}

// ---- ground-rent period -------------------------------------------------------------------

TORUGroundRentAtDate* TORUGroundRentCashflowPeriod::AddGRAtDate() {
  // Unlike a rent record, this one is not told whether it belongs to the extra period.
  TORUGroundRentAtDate* record = FGroundRents.Add(Arena());
  record->SetGlobalSettings(GlobalSettings());
  record->SetPeriodNumber(PeriodNumber());
  return record;
}

// No switch applies to ground rent, so the records count in full, here and in the terms below.
double TORUGroundRentCashflowPeriod::GetDiscountedNetIncomeWithoutLoans() const {
  return SumOver(FGroundRents, [](const TORUGroundRentAtDate& r) { return r.GetGRDiscountedIncome(); });
}

double TORUGroundRentCashflowPeriod::GetDiscountedNetIncomeWithoutLoans(double iRate) const {
  return SumOver(FGroundRents,
                 [iRate](const TORUGroundRentAtDate& r) { return r.GetGRDiscountedIncome(iRate); });
}

void TORUGroundRentCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  for (const auto& r : FGroundRents) r->AddWholeTerms(ioTerms, iSign);
}

// Ground rent is no capital expenditure, so both sets get the same terms. Two separate walks keep
// the record order the same in each.
void TORUGroundRentCashflowPeriod::AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms,
                                                                TORUDiscountTerms& ioWithoutCapEx,
                                                                double iSign) const {
  AddDiscountTerms(ioTerms, iSign);
  AddDiscountTerms(ioWithoutCapEx, iSign);
}

double TORUGroundRentCashflowPeriod::GetGR() const {
  return SumOver(FGroundRents, [](const TORUGroundRentAtDate& r) { return r.GetGRIncome(); });
}

// Both rates of a record are overwritten with the one value, as for rents.
void TORUGroundRentCashflowPeriod::SetEquivalentRates(double iRate) {
  for (auto* r : FGroundRents) r->HardCoreRate = r->TopsliceRate = iRate;
}

// ---- loan period --------------------------------------------------------------------------

TORULoanAtDate* TORULoanCashflowPeriod::AddLoanAtDate() {
  TORULoanAtDate* record = FLoans.Add(Arena());
  record->SetGlobalSettings(GlobalSettings());
  record->SetPeriodNumber(PeriodNumber());
  return record;
}

TORULoanAtDate* TORULoanCashflowPeriod::LoanAtDate(int iIndex) const { return RecordAt(FLoans, iIndex); }

// The switch decides what this holds: with IncludeLoansInDCF on, the discounted loans; with it
// off, 0. The overload with a rate and AddDiscountTerms follow the same rule.
double TORULoanCashflowPeriod::GetDiscountedNetIncomeWithoutLoans() const {
  if (!IncludeLoansInDCF()) return 0;
  return SumOver(FLoans, [](const TORULoanAtDate& r) { return r.GetDiscountedNetIncome(); });
}

double TORULoanCashflowPeriod::GetDiscountedNetIncomeWithoutLoans(double iRate) const {
  if (!IncludeLoansInDCF()) return 0;
  return SumOver(FLoans, [iRate](const TORULoanAtDate& r) { return r.GetDiscountedNetIncome(iRate); });
}

// Does not look at the switch: both answers are wanted at once, and without its loans a loan
// period has nothing left, hence 0.
void TORULoanCashflowPeriod::GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith,
                                                                       double& oWithout) const {
  oWith = SumOver(FLoans, [](const TORULoanAtDate& r) { return r.GetDiscountedNetIncome(); });
  oWithout = 0;
}

void TORULoanCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  if (!IncludeLoansInDCF()) return;
  AddLoanTerms(ioTerms, iSign);
}

// The switch governs ioTerms only. With it off, the loans go into ioWithLoans alone; with it on,
// both sets receive them.
void TORULoanCashflowPeriod::AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms,
                                                       TORUDiscountTerms& ioWithLoans, double iSign) const {
  AddDiscountTerms(ioTerms, iSign);
  AddLoanTerms(ioWithLoans, iSign);
}

// Payments and principal enter as two terms of opposite sign. Payments of 70 and a principal of
// 1,000 add 70 and -1,000 with iSign 1, and -70 and 1,000 with iSign -1. The switch is left to the
// callers.
void TORULoanCashflowPeriod::AddLoanTerms(TORUDiscountTerms& ioTerms, double iSign) const {
  for (const auto& r : FLoans) {
    ioTerms.Add(*r, iSign * r->GetLoanPayments());
    ioTerms.Add(*r, -iSign * r->Principal);
  }
}

double TORULoanCashflowPeriod::GetLoanPrin() const {
  return SumOver(FLoans, [](const TORULoanAtDate& r) { return r.Principal; });
}

double TORULoanCashflowPeriod::GetLoanPayments() const {
  return SumOver(FLoans, [](const TORULoanAtDate& r) { return r.GetLoanPayments(); });
}

void TORULoanCashflowPeriod::GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const {
  // Runs first, so that the three assignments after it have the last word on their fields.
  SumLoanPurchaseAndSale(oSums, false);
  oSums.LoanPayments = GetLoanPayments();
  oSums.LoanPrin = GetLoanPrin();
  oSums.LoanPrincipalRemaining = GetLoanPrincipalRemaining();
}

// A loan record has a single rate to overwrite, and it is set whether or not the loans are
// included in the discounted figures.
void TORULoanCashflowPeriod::SetEquivalentRates(double iRate) {
  for (auto* r : FLoans) r->LoanRate = iRate;
}
