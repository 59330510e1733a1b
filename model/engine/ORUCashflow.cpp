/*
 * Builds and values a run: a tree of periods for one portfolio, estate or data object, and the
 * exit valuations at its end. A fresh run starts with Reset, then makes its own settings, dates,
 * periods, object-to-period table and exit-value holders, in that order, and then serves value,
 * yield and IRR questions. Yield solves read amounts added up once by period number, plus exit
 * values gathered into terms. A set-up is kept with the basis it was made on, and a later run
 * takes it over only when that basis is unchanged; changed rates or booked prices give it up.
 */
#include "model/engine/ORUCashflow.h"

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUExitValueTerms.h"
#include "model/engine/ORUResidual.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "model/engine/ORUCashflowDates.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUEstateCashflow.h"
#include "model/engine/ORUPortfolioCashflow.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUDataObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

void TORUResidualHolder::SetForTrueEquivalentYieldCalc() {
  if (ResidualObject) ResidualObject->SetForTrueEquivalentYieldCalc();
}

// Only a cost that is both advanced and capital expenditure is left out, and only while the switch
// is on; a holder whose object is no cost stays in the sum whatever the switch says.
bool ResidualIsIgnoredCapEx(const TORUResidualHolder& iHolder, bool iIgnoreCapEx) {
  if (!iIgnoreCapEx) return false;
  const auto* cost = ORUKindCrossCast<IORUCashflowCost>(iHolder.DataObject);
  return cost != nullptr && cost->IsAdvancedCost() && cost->IsCapitalExpenditure();
}

// The sum is taken from the children each time it is asked for, so turning IgnoreCapEx takes
// effect without building the holders again.
double TORUHOResidualHolder::ResidualValueDiscountedWithoutPurchaseCosts() const {
  double sum = 0;
  for (const TORUResidualHolder* child : FChildren)
    if (!ResidualIsIgnoredCapEx(*child, IgnoreCapEx))
      sum += child->ResidualValueDiscountedWithoutPurchaseCosts();
  return sum;
}

double TORUHOResidualHolder::ResidualValueNoDiscountWithoutPurchaseCosts() const {
  double sum = 0;
  for (const TORUResidualHolder* child : FChildren)
    if (!ResidualIsIgnoredCapEx(*child, IgnoreCapEx))
      sum += child->ResidualValueNoDiscountWithoutPurchaseCosts();
  return sum;
}

// ---- the cash flow -----------------------------------------------------------

namespace {

TORUHoldingObject* AsHolding(TORUCashFlowObject* iObj) { return dynamic_cast<TORUHoldingObject*>(iObj); }

}  // namespace

// The run works on settings of its own, filled by CopyGlobalSettings: a true-equivalent run can
// turn them quarterly without touching those of the object valued.
TORUCashflow::TORUCashflow()
    : FPaymentPeriods(std::make_unique<TORUSetOfPaymentPeriods>()),
      FSettings(std::make_unique<TORUGlobalValuationSettings>(nullptr)) {}

// The periods lie in the arena and refer to each other, so they are taken down through Reset,
// which keeps the order they need, and not left to the order of the fields.
TORUCashflow::~TORUCashflow() { Reset(); }

// The switch is held here for periods still to be made, which get it in SetUpCashflowDates, and
// written into those that stand already.
void TORUCashflow::SetIncludeLoansInDCF(bool AValue) {
  FIncludeLoansInDCF = AValue;
  SetPeriodsIncludeLoansInDCF(AValue);
}

namespace {
// Sets a switch on every period by a walk, left out while every period still
// holds the value the last walk set (no setter of the switch called with the
// other value since).
template <typename TPeriods, typename TSwitch>
void SetOnEveryPeriod(TPeriods& iPeriods, TSwitch& ioSwitch, bool AValue, std::uint64_t (*iWrites)(bool),
                      void (TORUBaseCashflowPeriod::*iSet)(bool)) {
  // iWrites counts the calls that set the switch to a value, so the count for the opposite value
  // tells whether a period may have turned. If true was last walked with the false count at 7 and
  // it is still 7, the walk is left out; at 8 it is made again. The count is not kept by cash
  // flow, so another run's writes can cost a walk, but nothing more.
  if (ioSwitch.Value == AValue && ioSwitch.Writes == iWrites(!AValue)) return;
  for (auto& period : iPeriods) (*period.*iSet)(AValue);
  ioSwitch.Value = AValue;
  ioSwitch.Writes = iWrites(!AValue);
}
}  // namespace

void TORUCashflow::SetPeriodsIncludeLoansInDCF(bool AValue) {
  SetOnEveryPeriod(FPeriods, FPeriodsLoans, AValue, &TORUBaseCashflowPeriod::IncludeLoansInDCFWrites,
                   &TORUBaseCashflowPeriod::SetIncludeLoansInDCF);
}

// False means not known to be off rather than on: a switch not walked yet, or one written true
// anywhere since, gives false too.
bool TORUCashflow::PeriodsLoansKnownOff() const {
  return FPeriodsLoans.Value.has_value() && !*FPeriodsLoans.Value &&
         FPeriodsLoans.Writes == TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true);
}

// The own flags are walked off only after one was set on since they were known off.
void TORUCashflow::SetPeriodsIgnoreCapEx(bool AValue) {
  // The periods' own flags are put off whatever AValue is; the value itself goes into the one run
  // switch they read by pointer, so turning it needs no walk. The set count tells TakeOfferedTerms
  // that terms offered before are out of date.
  SetOnEveryPeriod(FPeriods, FPeriodsIgnoreCapEx, false, &TORUBaseCashflowPeriod::IgnoreCapExWrites,
                   &TORUBaseCashflowPeriod::SetIgnoreCapEx);
  FPeriodsRunIgnoreCapEx = AValue;
  ++FRunIgnoreCapExSets;
}

// While this guard lives, the periods leave capital expenditure out. It acts only when the run
// switch is off and the own flags are known off, as only then does turning the one switch off
// again put everything back; otherwise FSwitch stays unset and the destructor does nothing.
TORUCashflow::TPeriodsLeaveCapExOut::TPeriodsLeaveCapExOut(TORUCashflow& ioCashflow) {
  const TPeriodsSwitch& own = ioCashflow.FPeriodsIgnoreCapEx;
  if (ioCashflow.FPeriodsRunIgnoreCapEx || own.Value != false ||
      own.Writes != TORUBaseCashflowPeriod::IgnoreCapExWrites(true))
    return;
  FSwitch = &ioCashflow.FPeriodsRunIgnoreCapEx;
  *FSwitch = true;
}

TORUCashflow::TPeriodsLeaveCapExOut::~TPeriodsLeaveCapExOut() {
  if (FSwitch) *FSwitch = false;
}

void TORUCashflow::SetIncludeLoansInDCFForObject(const TORUObject* iObj, bool AValue) {
  // Read before the loop below, whose own writes would move the count this rests on.
  const bool othersOff = AValue && PeriodsLoansKnownOff();
  // No flag set on since this object's: set off, every period's is off again.
  const bool allOffAgain = !AValue && iObj && FLoansOnFor.Object == iObj && FPeriodsLoans.Value == false &&
                           FLoansOnFor.Writes == TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true);
  FIncludeLoansInDCF = AValue;
  for (TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
    if (period) period->SetIncludeLoansInDCF(AValue);
  // Turning one object's periods on from a state where all were off is remembered with the count
  // of writes to true. When the same object is turned off and the count has not moved, no other
  // period can be on, so the known-off state is taken up again and the next walk over every period
  // is saved.
  const std::uint64_t on = TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true);
  if (othersOff) FLoansOnFor = {iObj, on};
  if (allOffAgain) FPeriodsLoans.Writes = on;
}

namespace {

// Loan periods are made as children of holding periods only
// (TORUHoldingObjectCashflowPeriod::AddLoanCFPeriod): below a tenancy, cost
// or ground-rent period there is none, so the walk goes down holding periods
// alone.
bool HasLoanPeriod(const TORUBaseCashflowPeriod& iPeriod) {
  if (ORUKindIs<TORULoanCashflowPeriod>(&iPeriod)) return true;
  if (!ORUKindIs<TORUHoldingObjectCashflowPeriod>(&iPeriod)) return false;
  // A stack in place of recursion; the order does not matter, since one loan period is enough for
  // the answer.
  std::vector<const TORUBaseCashflowPeriod*> open{&iPeriod};
  while (!open.empty()) {
    const TORUBaseCashflowPeriod* period = open.back();
    open.pop_back();
    if (!period->MayHoldLoanPeriods()) continue;  // its children are not read
    for (int i = 0; i < period->NumberOfChildren(); ++i)
      if (const TORUBaseCashflowPeriod* child = period->Child(i)) {
        if (ORUKindIs<TORULoanCashflowPeriod>(child)) return true;
        if (ORUKindIs<TORUHoldingObjectCashflowPeriod>(child)) open.push_back(child);
      }
  }
  return false;
}

}  // namespace

// Tries the cheap answers first: no loan period made since Reset, then the whole cash flow's
// answer when the object's periods span it, and only then a walk of the object's own periods, kept
// by object until Reset.
bool TORUCashflow::ObjectHasLoanPeriods(const TORUObject* iObj) const {
  if (NoLoanPeriodMade()) return false;
  // Periods that are the run's top periods, or each its top period's only
  // child (the main object's, as a rule), have the cash flow's own answer.
  const auto periods = PeriodsOf(iObj);
  if (!periods.empty() && periods.size() == FPeriods.size() &&
      std::equal(periods.begin(), periods.end(), FPeriods.begin(), [](const auto* a, const auto& top) {
        return a == top.get() || (a && top->NumberOfChildren() == 1 && top->Child(0) == a);
      }))
    return HasLoanPeriods();
  // Entered as false before the walk, so an object without periods or loans is also answered from
  // the map next time.
  auto [found, isNew] = FObjectHasLoanPeriods.try_emplace(iObj, false);
  if (isNew)
    for (const TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
      if (period && HasLoanPeriod(*period)) {
        found->second = true;
        break;
      }
  return found->second;
}

// The count is shared by all cash flows: an equal count proves that no loan period was made here,
// while a different one only means that it has to be looked for.
bool TORUCashflow::NoLoanPeriodMade() const {
  return FLoanPeriodsMadeAtReset == TORUHoldingObjectCashflowPeriod::LoanPeriodsMade();
}

// The answer is kept from the first asking until Reset, so it is to be asked for once the periods
// stand.
bool TORUCashflow::HasLoanPeriods() const {
  if (!FHasLoanPeriods) {
    FHasLoanPeriods = false;
    if (NoLoanPeriodMade()) return false;
    for (const auto& period : FPeriods)
      if (HasLoanPeriod(*period)) {
        FHasLoanPeriods = true;
        break;
      }
  }
  return *FHasLoanPeriods;
}

// The periods, the holding holders and the solves each read a switch of their own, so all are set
// together: setting only some would make the income and the exit values of one figure disagree
// about capital expenditure. FRunIgnoreCapEx is what holders built later start with; FIgnoreCapEx
// outlives Reset, so SetUpMainObjectAgain can put the setting back.
void TORUCashflow::SetIgnoreCapEx(bool AValue) {
  FIgnoreCapEx = AValue;
  FRunIgnoreCapEx = AValue;
  SetPeriodsIgnoreCapEx(AValue);
  for (TORUHOResidualHolder* holder : FHoldingHolders) holder->IgnoreCapEx = AValue;
}

// Leaves the cash flow as if no run had been made, but keeps FMainObject, FIgnoreCapEx,
// FIncludeLoansInDCF and the room of the slot table. What a caller wants to carry over, such as
// DCFValue or FOverridePeriodType, has to be saved before or set after.
void TORUCashflow::Reset() {
  FPeriodsLoans = {};
  FPeriodsIgnoreCapEx = {};
  FPeriodsRunIgnoreCapEx = false;
  // Holders refer to residuals and periods to objects: holders go first.
  FTempHolders.clear();
  FTempHolderCosts.clear();
  FHoldingHolders.clear();
  FHolders.clear();
  FHolderIndex.clear();
  ForgetTempResidualSlices();
  FTempResidualsByKey.clear();
  FNextResidualOfKey.clear();
  FTempResiduals.clear();
  FTempResidualsMade = false;
  FreeResiduals();
  FResidualsForTrueEquivalent = false;
  FResidualsOnTrueEquivalentBasis = false;
  FCopiesOfPlainAsTheyWere = false;
  FPlainCopiesMade = false;
  FPlainResiduals.clear();
  FUnitExits.SetUp = 0;
  FUnitExits.Exits.clear();
  FUnitExits.Units.clear();
  FUnitExits.Figures.clear();
  FUnitExits.Trees.clear();
  FUnitExits.Failure = nullptr;
  FTakenExitFigures.clear();
  FTakenExitTrees.clear();
  FSolveTerms = nullptr;
  FPeriodRows.Clear();
  FPeriodSlots = nullptr;
  FPeriodSlotRows = 0;
  FPeriodRowLength = 0;
  FIndexedChildren.clear();
  ForgetKindedChildren();
  FCurrentPeriod = nullptr;
  // Each period is taken out of its tree before the arena is rewound further down; the rewind
  // gives the memory to the next run's periods, so nothing may read a period after that.
  for (auto& period : FPeriods) TORUBaseCashflowPeriod::LeaveTree(std::move(period));
  FPeriods.clear();
  FDroppedFirst = FDroppedLast = nullptr;  // in the arena
  FDroppedIndexed = nullptr;
  FDroppedIndexedCount = 0;
  FStandIns.clear();
  FTopOfStandIn.clear();
  FHasLoanPeriods.reset();
  FObjectHasLoanPeriods.clear();
  // From this count on, NoLoanPeriodMade can tell whether a loan period may have been made for the
  // run.
  FLoanPeriodsMadeAtReset = TORUHoldingObjectCashflowPeriod::LoanPeriodsMade();
  FArena.Rewind();
  FPaymentPeriods->Clear();
  FEquivalentYield = 0;
  DCFValue = 0;
  FOverridePeriodType = false;
  FIsTrueEquivalentYieldCalc = false;
  FTrueEquivalentInPlace = false;
  FRunIgnoreCapEx = false;
  FSaleBooked = false;
  FReusableSetUp.reset();
  ForgetTermsWithLoans();
  FTermsWithoutCapEx.clear();
}

// A large run's exit valuations were made a whole set-up ago and are out of
// the cache: each is asked for in steps a few ahead of its freeing.
void TORUCashflow::FreeResiduals() {
  // An exit valuation is asked for three steps before its turn, and the two stages of its tree two
  // steps and one step before, each stage needing what the one before brought in. Places past the
  // end give null and are left out.
  const size_t count = FResiduals.size();
  auto residualAt = [&](size_t iAt) { return iAt < count ? FResiduals[iAt].second.get() : nullptr; };
  for (size_t i = 0; i < count; ++i) {
    if (const TORUResidual* residual = residualAt(i + 3)) __builtin_prefetch(residual);
    if (const TORUResidual* residual = residualAt(i + 2)) residual->PrefetchTree(true);
    if (const TORUResidual* residual = residualAt(i + 1)) residual->PrefetchTree(false);
    FResiduals[i].second.reset();
  }
  FResiduals.clear();
}

// One object going that the run refers to is enough to forget the whole run, because the period
// rows and the residual slices are keyed by address, and a later object could be given the same
// one.
void TORUCashflow::ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing) {
  if (std::any_of(iGoing.begin(), iGoing.end(), [this](const TORUObject* o) { return RefersTo(o); }))
    ForgetRun();
}

bool TORUCashflow::RefersTo(const TORUObject* iObj) const {
  return (FMainObject && iObj == FMainObject) || FPeriodRows.Contains(iObj) ||
         FTempResidualSliceOf.Contains(iObj);
}

// Goes further than Reset: the main object and the loans are dropped too, so neither is left
// pointing at an object that is being freed.
void TORUCashflow::ForgetRun() {
  Reset();
  FMainObject = nullptr;
  FLoansByID.clear();
  FLoansIndexed = false;
}

TORUCashflowPeriod* TORUCashflow::CashflowPeriod(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfCashflowPeriods()) return nullptr;
  return FPeriods[static_cast<size_t>(iIndex)].get();
}

// The table has a row for each object and a slot for each top period: with 21 periods, row 2 is
// slots 42 to 62. An object without a row gives an empty span, and a slot is null where the object
// has no period in that top period, so both have to be allowed for.
std::span<TORUBaseCashflowPeriod* const> TORUCashflow::PeriodsOf(const TORUObject* iObj) const {
  const int row = FPeriodRows.Find(iObj);
  if (row < 0) return {};
  return {FPeriodSlots + static_cast<size_t>(row) * FPeriodRowLength, FPeriodRowLength};
}

// Null covers a bad index, an object that is not in the run and a top period without the object
// alike.
TORUBaseCashflowPeriod* TORUCashflow::PeriodForObject(int iIndex, const TORUObject* iObj) const {
  const std::span<TORUBaseCashflowPeriod* const> periods = PeriodsOf(iObj);
  if (iIndex < 0 || static_cast<size_t>(iIndex) >= periods.size()) return nullptr;
  return periods[static_cast<size_t>(iIndex)];
}

TORUBaseCashflowPeriod* TORUCashflow::MainPeriod(int iIndex) const {
  return PeriodForObject(iIndex, FMainObject);
}

// ---- set-up -------------------------------------------------------------------

void TORUCashflow::CopyGlobalSettings(const TORUGlobalValuationSettings& iGlobalSettings) {
  TORUGlobalValuationSettings& own = *FSettings;
  own.SetValuationDate(iGlobalSettings.ValuationDate());
  own.SetEndDate(iGlobalSettings.EndDate());
  // The run keeps whole months: its end is the day before the hold period's
  // last month ends, whatever day of that month the end date names.
  own.SetHoldPeriod(own.HoldPeriod());
  // A true-equivalent run is quarterly in advance whatever the object's settings, or a period type
  // given to DoCashflow, say. The mode and the override therefore have to be set before this is
  // called.
  if (FIsTrueEquivalentYieldCalc) {
    own.SetCashflowPeriods(vpTHREEMONTHLY);
    own.SetValuationInAdvanceOrArrears(valInAdvance);
  } else {
    own.SetCashflowPeriods(FOverridePeriodType ? FInputPeriodType : iGlobalSettings.CashflowPeriods());
    own.SetValuationInAdvanceOrArrears(iGlobalSettings.ValuationInAdvanceOrArrears());
  }
  own.SetIncludeLoansInDCF(iGlobalSettings.IncludeLoansInDCF());
  own.SetInitYieldMethod(iGlobalSettings.InitYieldMethod());
  own.SetExitYieldMethod(iGlobalSettings.ExitYieldMethod());
  own.SetIRRGuess(iGlobalSettings.IRRGuess());
  own.SetIRRExitYieldBasisDifferentFromValuation(iGlobalSettings.IRRExitYieldBasisDifferentFromValuation());
  own.SetIRRExitYieldBasisPeriod(iGlobalSettings.IRRExitYieldBasisPeriod());
  own.SetIRRExitYieldAdvanceOrArrears(iGlobalSettings.IRRExitYieldAdvanceOrArrears());
  own.SetIRRPurchaseCalcMethod(iGlobalSettings.IRRPurchaseCalcMethod());
}

void TORUCashflow::SetUpCashflowDates() {
  const TORUGlobalValuationSettings& own = *FSettings;
  // Called after CopyGlobalSettings, whose dates and period type cut the run into its payment
  // periods.
  TORUCashflowDates::SetUpCashflowPeriods(own.ValuationDate(), own.EndDate(), own.CashflowPeriods(),
                                          *FPaymentPeriods);
  // Periods are made here and below, each with both switches off or its
  // parent's: a switch off here holds off on every period until some period
  // is switched on.
  const bool fresh = FPeriods.empty();
  // Periods made from here read the run's switch: one set on is first
  // written into the periods there are, and new ones start with it off.
  if (FPeriodsRunIgnoreCapEx) {
    for (auto& period : FPeriods) period->SetIgnoreCapEx(true);
    FPeriodsRunIgnoreCapEx = false;
  }
  FPeriodsLoans = {};
  FPeriodsIgnoreCapEx = {};
  if (fresh) {
    // Known off without a walk, because the periods are about to be made with it off. The loan
    // switch is known off only when FIncludeLoansInDCF is off, as the periods are made with its
    // value.
    FPeriodsIgnoreCapEx = {false, TORUBaseCashflowPeriod::IgnoreCapExWrites(true)};
    if (!FIncludeLoansInDCF) FPeriodsLoans = {false, TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true)};
  }
  const int count = FPaymentPeriods->NumberOfPaymentPeriods();
  auto add = [this](int iNumber, TDateTime iStart, TDateTime iEnd, bool iExtra) {
    auto period = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(&FArena);
    period->SetGlobalSettings(FSettings.get());
    // The pointer lets one assignment to FPeriodsRunIgnoreCapEx reach the periods at once; the
    // field has to outlive them.
    period->SetRunIgnoreCapEx(&FPeriodsRunIgnoreCapEx);
    period->SetPeriodNumber(iNumber);
    period->SetStartDate(iStart);
    period->SetEndDate(iEnd);
    period->SetIncludeLoansInDCF(FIncludeLoansInDCF);
    period->SetExtraPeriod(iExtra);
    period->SetValuationType(ValuationType);
    FPeriods.push_back(std::move(period));
  };
  for (int i = 0; i < count; ++i) add(i, FPaymentPeriods->StartDate(i), FPaymentPeriods->EndDate(i), false);
  // The extra period follows the numbered ones, starts the day after the run ends and is
  // open-ended, so that it can carry the sale. With 20 payment periods these are numbered 0 to 19,
  // the extra one is 20, and a fresh run's FPeriods holds 21.
  add(count, own.EndDate() + 1, EncodeDate(9999, 1, 1), true);
}

// Makes the periods of a run from nothing. Callers Reset first and only then set what is read
// here, such as FOverridePeriodType or FIsTrueEquivalentYieldCalc, since Reset clears those.
// iGatherExitTerms has an estate's exit values gathered into terms on the way, for a yield solve
// that follows.
void TORUCashflow::SetUpCashflow(TORUCashFlowObject* iMainObject, bool iGatherExitTerms) {
  if (!iMainObject) throw EArgumentError("A cash flow needs an object to value");
  TORUSetUpScope setUp;
  FMainObject = iMainObject;
  {
    // The valuation type is set after BeginValuation: what it changed is prepared again.
    TORUReusePreparation reuse;
    iMainObject->PrepareForValuation();
  }
  TORUGlobalValuationSettings* global = iMainObject->GlobalValuationSettings();
  if (!global) throw EArgumentError("The object to value has no valuation settings");
  CopyGlobalSettings(*global);
  SetUpCashflowDates();
  // Left by the run before: properties sold in it would otherwise be missing from this one from
  // its first period on.
  FSoldProperties.clear();
  FLoansByID.clear();
  FLoansIndexed = false;
  ForgetKindedChildren();
  auto* mainPortfolio = dynamic_cast<TORUPortfolio*>(iMainObject);
  auto* mainEstate = mainPortfolio ? nullptr : dynamic_cast<TORUEstate*>(iMainObject);
  // These set-ups index each block of children's periods as they make them:
  // the table starts with room for the last run's rows and grows as needed.
  constexpr size_t kFirstRows = 256;
  // A portfolio is set up estate by estate unless sales are booked in the run: a sale takes the
  // estate out of later periods and repays loans, so then the periods have to be built one after
  // another.
  if (mainPortfolio && (!BooksEarlySalesInRun() || !SellsAnythingEarly(*mainPortfolio))) {
    OpenPeriodIndex(std::max(FPeriodRowCount, kFirstRows));
    SetUpPortfolioEstateByEstate(mainPortfolio);
  } else if (mainEstate) {
    OpenPeriodIndex(std::max(FPeriodRowCount, kFirstRows));
    // Comes before the children are set up, as each block's exit valuations are taken right after
    // its periods.
    StartUnitExits(*mainEstate, iGatherExitTerms);
    SetUpEstateChildByChild(nullptr, mainEstate);
  } else {
    // Period by period in date order, so that a sale booked in one period is known when the next
    // is built.
    for (auto& period : FPeriods) {
      FCurrentPeriod = period.get();
      if (mainPortfolio)
        SetUpPortfolioCFPeriod(mainPortfolio);
      else if (auto* estate = dynamic_cast<TORUEstate*>(iMainObject))
        SetUpEstateCFPeriod(nullptr, estate);
      else if (auto* data = dynamic_cast<TORUDataObject*>(iMainObject))
        SetUpDataObjectCFPeriod(nullptr, data);
    }
  }
  FCurrentPeriod = nullptr;
  ForgetKindedChildren();
  BuildPeriodIndex();
  // Exit valuations taken along with the periods are used here, as long as the tree has not
  // changed since; if it has, they are dropped and a walk takes them afresh.
  SetUpResidualHolders();
  // Sales booked in an IRR run change the loans: such a run is never reused.
  if (!FSaleBooked) FReusableSetUp = BasisNow();
}

// What a set-up depends on, as one value to compare; the run token stands for the objects
// themselves. Without an open run there is no token to tell whether they are as they were, so
// there is no basis and the set-up is not reused.
std::optional<TORUCashflow::TSetUpBasis> TORUCashflow::BasisNow() const {
  const std::optional<TORUCashFlowObject::TRunToken> run = TORUCashFlowObject::OpenRunToken();
  if (!run || !FMainObject) return std::nullopt;
  const TORUGlobalValuationSettings& own = *FSettings;
  const TORUHoldingObject* holding = AsHolding(FMainObject);
  return TSetUpBasis{FMainObject,
                     ValuationType,
                     *run,
                     own.ValuationDate(),
                     own.EndDate(),
                     own.HoldPeriod(),
                     own.CashflowPeriods(),
                     own.ValuationInAdvanceOrArrears(),
                     own.IncludeLoansInDCF(),
                     own.InitYieldMethod(),
                     own.ExitYieldMethod(),
                     own.IRRGuess(),
                     own.IRRExitYieldBasisDifferentFromValuation(),
                     own.IRRExitYieldBasisPeriod(),
                     own.IRRExitYieldAdvanceOrArrears(),
                     own.IRRPurchaseCalcMethod(),
                     IgnoreEarlySales,
                     holding ? holding->PurchasePrice() : 0,
                     holding ? holding->SalePrice : 0};
}

// Reset clears the period-type override, so it is read before and put back after. The mode is set
// then as well, ahead of the set-up whose settings depend on both.
void TORUCashflow::SetUpMainObjectAgain(bool iTrueEquivalent, bool iKeepExitValuations) {
  if (!ReuseStandingSetUp(iTrueEquivalent, iKeepExitValuations, FIgnoreCapEx)) {
    TORUCashFlowObject* main = FMainObject;
    const bool overridden = FOverridePeriodType;
    Reset();
    FOverridePeriodType = overridden;
    FIsTrueEquivalentYieldCalc = iTrueEquivalent;
    SetUpCashflow(main);
  }
  // The set-up starts with capital expenditure in: periods and holders take the cash flow's setting again.
  if (FIgnoreCapEx) SetIgnoreCapEx(true);
}

// Takes over the standing periods instead of making them again, and says false when they will not
// do. On false the caller has to make a full set-up, since the mode, the settings and the standing
// basis may have been changed by then.
bool TORUCashflow::ReuseStandingSetUp(bool iTrueEquivalent, bool iKeepExitValuations,
                                      bool iPeriodsIgnoreCapEx) {
  // A fresh set-up starts every switch off while the cash flow's loan switch is off.
  if (!FReusableSetUp || FIncludeLoansInDCF || !FMainObject) return false;
  // The solves read copies of the exit valuations: a fresh set-up would make
  // the same again, unless a record shares one (it may be changed for the record).
  const bool keepExitValuations = iKeepExitValuations && iTrueEquivalent && FResidualsForTrueEquivalent &&
                                  std::none_of(FResiduals.begin(), FResiduals.end(),
                                               [](const auto& r) { return r.second->HasBeenCloned(); });
  TORUGlobalValuationSettings* global = FMainObject->GlobalValuationSettings();
  if (!global) return false;
  // Taken out at once, so that a false return further down leaves no reusable set-up behind; it is
  // put back only at the end.
  const std::optional<TSetUpBasis> standing = std::exchange(FReusableSetUp, std::nullopt);
  const bool wasTrueEquivalent = std::exchange(FIsTrueEquivalentYieldCalc, iTrueEquivalent);
  const bool inPlace = std::exchange(FTrueEquivalentInPlace, false);
  // The mode is changed before the copy, because the copy reads it. A monthly run asked for as
  // true-equivalent comes out quarterly here, so its basis differs from the standing one and a
  // full set-up follows.
  CopyGlobalSettings(*global);
  if (BasisNow() != standing) return false;
  // The run is quarterly in advance: its exit valuations serve the
  // true-equivalent mode as they are when the switch would leave each as it
  // is, and serve the run again while the objects are as they were.
  const bool exitValuationsServe =
      (inPlace ? iKeepExitValuations
               : iTrueEquivalent && !wasTrueEquivalent && FEquivalentYield == 0 &&
                     ResidualsOnTrueEquivalentBasis()) &&
      ExitValuationsAtObjectsRates();
  // From here on the set-up is taken over: figures and switches go back to what a fresh set-up
  // would leave, while the periods stay.
  FEquivalentYield = 0;
  DCFValue = 0;
  FRunIgnoreCapEx = false;
  SetPeriodsIncludeLoansInDCF(false);
  SetPeriodsIgnoreCapEx(iPeriodsIgnoreCapEx);
  FSoldProperties.clear();
  FLoansByID.clear();
  FLoansIndexed = false;
  // Only the solves' copies go and the holders' switch is put back; the exit valuations and the
  // figures in their holders stay. FTrueEquivalentInPlace tells the next reuse that these are
  // still the plain run's.
  if (exitValuationsServe) {
    ForgetSolveCopies();
    for (auto& holder : FHolders)
      if (auto* ho = dynamic_cast<TORUHOResidualHolder*>(holder.get())) ho->IgnoreCapEx = FRunIgnoreCapEx;
    FTrueEquivalentInPlace = iTrueEquivalent;
  } else {
    SetUpResidualHolders(keepExitValuations, true);
  }
  FReusableSetUp = standing;
  return true;
}

// The kinds are bits, so one object can have several, and SetUpDataObjectCFPeriodOfKind decides
// which comes first. Zero means that it is no data object at all.
unsigned char TORUCashflow::KindOf(const TORUObject* iObj) {
  if (!ORUKindIs<TORUDataObject>(iObj)) return 0;
  unsigned char kind = ckDataObject;
  if (ORUIsGroundRent(iObj)) kind |= ckGroundRent;
  if (ORUIsTenancyKind(iObj)) kind |= ckTenancyKind;
  if (ORUIsCapitalExpenditure(iObj)) kind |= ckCapitalExpenditure;
  if (ORUIsLoan(iObj)) kind |= ckLoan;
  return kind;
}

// Unchanged revisions, the parent's own and the tree's, mean the same
// children: the tree's also moves when an object is freed, so no other
// object can have taken the parent's address since.
const std::vector<TORUCashflow::TKindedChild>& TORUCashflow::KindedChildrenOf(const TORUObject& iParent) {
  int at = FKindedIndex.Find(&iParent);
  if (at < 0) {
    // An entry left from an earlier use is taken again before a new one is made, which keeps its
    // room; its old children are cleared so that they are not taken for this parent's.
    at = static_cast<int>(FKindedUsed++);
    if (FKindedUsed > FKindedEntries.size()) FKindedEntries.emplace_back();
    FKindedEntries[static_cast<size_t>(at)].Read = false;
    FKindedEntries[static_cast<size_t>(at)].Children.clear();
    FKindedIndex.Insert(&iParent, at);
  }
  TKindedChildren& entry = FKindedEntries[static_cast<size_t>(at)];
  std::vector<TKindedChild>& children = entry.Children;
  if (entry.Read && entry.Revision == iParent.OwnChildrenRevision() &&
      entry.Tree == TORUObject::ChildrenRevision())
    return children;
  const int count = iParent.NumberOfChildren();
  // A moved revision may have nothing to do with this parent. When the children are still the same
  // objects in the same order, their kinds are kept and only the revisions are taken up.
  bool same = static_cast<int>(children.size()) == count;
  for (int i = 0; same && i < count; ++i) same = children[static_cast<size_t>(i)].Object == iParent.Child(i);
  if (!same) {
    children.clear();
    for (int i = 0; i < count; ++i) children.push_back({iParent.Child(i), KindOf(iParent.Child(i))});
  }
  entry.Read = true;
  entry.Revision = iParent.OwnChildrenRevision();
  entry.Tree = TORUObject::ChildrenRevision();
  return children;
}

template <class F>
void TORUCashflow::ForEachKindedChild(const TORUObject& iParent, F&& iVisit) {
  // A visit may change the tree, so the revisions are compared before each child. A list that has
  // changed is read again and the walk goes on at the same place: after place 3, whatever now
  // stands at place 4 comes next, or the walk ends if nothing does.
  const std::vector<TKindedChild>* children = &KindedChildrenOf(iParent);
  std::uint32_t revision = iParent.OwnChildrenRevision();
  unsigned long long tree = TORUObject::ChildrenRevision();
  for (size_t i = 0; i < children->size(); ++i) {
    // A visit that changed the children: they are met afresh.
    const bool unchanged =
        iParent.OwnChildrenRevision() == revision && TORUObject::ChildrenRevision() == tree;
    if (!unchanged && (static_cast<int>(children->size()) != iParent.NumberOfChildren() ||
                       (*children)[i].Object != iParent.Child(static_cast<int>(i)))) {
      children = &KindedChildrenOf(iParent);
      revision = iParent.OwnChildrenRevision();
      tree = TORUObject::ChildrenRevision();
      if (i >= children->size()) break;
    }
    // Copied out, as the visit may have this list read again while it runs.
    const TKindedChild entry = (*children)[i];
    iVisit(entry.Object, entry.Kind);
  }
}

namespace {
// A depth-first walk of a period tree that can stop and go on where it
// stopped: each period before its children, the children in order.
class TPeriodWalk {
 public:
  using TSkipped = std::unordered_map<const TORUBaseCashflowPeriod*, int>;
  // A period found in iSkipped has its first children (as many as given) left out.
  explicit TPeriodWalk(TORUBaseCashflowPeriod* iTop, const TSkipped* iSkipped = nullptr)
      : FNext(iTop), FSkipped(iSkipped && !iSkipped->empty() ? iSkipped : nullptr) {}
  // Starts again at iTop, keeping its room.
  void Restart(TORUBaseCashflowPeriod* iTop) {
    FNext = iTop;
    FOpen.clear();
  }
  // The period the walk is at; null past the last.
  TORUBaseCashflowPeriod* Next() const { return FNext; }
  // Moves to the first child, else to the next sibling, else to the next sibling of the nearest
  // period above that has one. For A with children B and C, and D below B, the order is A, B, D,
  // C. It must not be called once Next gives null.
  void Advance() {
    // Children the set-up has indexed already are passed over by starting at their number; the
    // period itself is still met.
    if (FNext->NumberOfChildren() > 0) FOpen.push_back({FNext, FirstChild(FNext)});
    FNext = nullptr;
    while (!FOpen.empty() && !FNext) {
      TFrame& frame = FOpen.back();
      if (frame.NextChild < frame.Period->NumberOfChildren()) {
        // Siblings lie apart in the arena, among their records: one a few
        // ahead is asked for now.
        if (const TORUBaseCashflowPeriod* ahead = frame.Period->Child(frame.NextChild + kAhead))
          __builtin_prefetch(ahead);
        // The child is not opened yet: the next Advance does that, so frame is not used after the
        // stack has grown.
        FNext = frame.Period->Child(frame.NextChild++);
      } else {
        FOpen.pop_back();
      }
    }
  }

 private:
  // Without a table of skipped children, or for a period that is not in it, the walk starts at
  // child 0.
  int FirstChild(const TORUBaseCashflowPeriod* iPeriod) const {
    if (!FSkipped) return 0;
    const auto found = FSkipped->find(iPeriod);
    return found == FSkipped->end() ? 0 : found->second;
  }

  struct TFrame {
    TORUBaseCashflowPeriod* Period;
    int NextChild;
  };
  static constexpr int kAhead = 4;
  TORUBaseCashflowPeriod* FNext;
  const TSkipped* FSkipped;
  std::vector<TFrame> FOpen;
};
}  // namespace

// Opens an empty table whose row length is the number of top periods, so FPeriods has to be
// complete first. The store only grows, and what an earlier run left in it is wiped row by row as
// PeriodRowOf gives rows out. At least one slot is made, so that FPeriodSlots is not null, which
// is how the set-up and BuildPeriodIndex see that the table is open.
void TORUCashflow::OpenPeriodIndex(size_t iRows) {
  FPeriodRows.Clear();
  FPeriodRows.Reserve(iRows);
  FPeriodRowLength = FPeriods.size();
  FPeriodRowCount = 0;
  FPeriodSlotRows = iRows;
  // Made before a set-up as after it, the table takes no place among the run's periods.
  if (FPeriodSlotStore.size() < std::max<size_t>(1, iRows * FPeriodRowLength))
    FPeriodSlotStore.resize(std::max<size_t>(1, iRows * FPeriodRowLength));
  FPeriodSlots = FPeriodSlotStore.data();
}

// Finishes the table after a set-up, or makes it where the set-up opened none. Blocks of children
// indexed on the way are passed over through FIndexedChildren, so the walks then meet only the
// periods above and beside them.
void TORUCashflow::BuildPeriodIndex() {
  const size_t count = FPeriods.size();
  if (!FPeriodSlots) {
    // Room for the last run's number of objects, or at least those of the
    // first top period: a first run's index is made at its size, not grown.
    size_t rows = FPeriodRowCount;
    // Counts the objects of the first top period, those of dropped cost periods included, since
    // they need rows as well. When the estimate is too small, PeriodRowOf makes more room.
    if (count > 0) {
      size_t first = 0;
      for (const TStandIn& standIn : FStandIns)
        if (standIn.Top == FPeriods.front().get()) first += standIn.Dropped;
      for (TPeriodWalk walk(FPeriods.front().get()); walk.Next(); walk.Advance())
        if (walk.Next()->ORUObject()) ++first;
      rows = std::max(rows, first);
    }
    OpenPeriodIndex(rows);
  }
  // Each top period's slot of an object is its first depth-first match there:
  // the set-up indexed whole blocks of children in their order already.
  auto place = [this, count](size_t iRow, size_t iTop, TORUBaseCashflowPeriod* iPeriod) {
    // The address is worked out at each write, because PeriodRowOf may have moved the table since
    // the last. A slot already filled is left alone, which keeps the first match.
    TORUBaseCashflowPeriod*& slot = FPeriodSlots[iRow * count + iTop];
    if (!slot) slot = iPeriod;
  };
  if (count > 0) {
    // The first top period's objects take rows in the order they are met.
    for (TPeriodWalk walk(FPeriods.front().get(), &FIndexedChildren); walk.Next(); walk.Advance())
      if (const TORUObject* object = walk.Next()->ORUObject()) place(PeriodRowOf(object), 0, walk.Next());
    // The other walks take turns, each stopping at an object of a row past
    // the turn's reach: the rows written, and the periods (laid a block of
    // objects at a time, every top period's side by side), stay in cache.
    constexpr size_t kRowsPerTurn = 128;
    // Objects with rows below this number were met in the first top period or indexed by the
    // set-up; the turns are kept in step by these alone.
    const size_t known = FPeriodRowCount;
    std::vector<TPeriodWalk> walks;
    walks.reserve(count - 1);
    for (size_t p = 1; p < count; ++p) walks.emplace_back(FPeriods[p].get(), &FIndexedChildren);
    // The turns reach rows 128, 256, 384 and so on. A walk that meets a known object of row 130 in
    // the first turn stops there without placing it, and goes on from it in the second. An object
    // that is new gets a row from known on and is placed at once.
    for (size_t reach = kRowsPerTurn, open = walks.size(); open > 0; reach += kRowsPerTurn) {
      open = 0;
      for (size_t w = 0; w < walks.size(); ++w) {
        TPeriodWalk& walk = walks[w];
        for (; TORUBaseCashflowPeriod* period = walk.Next(); walk.Advance()) {
          const TORUObject* object = period->ORUObject();
          if (!object) continue;
          const size_t row = PeriodRowOf(object);
          if (row >= reach && row < known) break;
          place(row, w + 1, period);
        }
        if (walk.Next()) ++open;
      }
    }
  }
  IndexDroppedPeriods();
}

// A dropped cost period's object has no other period in its top period.
void TORUCashflow::IndexDroppedPeriods() {
  const size_t count = FPeriodRowLength;
  while (FTopOfStandIn.size() < FStandIns.size()) {
    size_t top = 0;
    for (size_t p = 0; p < FPeriods.size(); ++p)
      if (FPeriods[p].get() == FStandIns[FTopOfStandIn.size()].Top) top = p;
    FTopOfStandIn.push_back(top);
  }
  // Goes on at the chunk and the item where the last call stopped, as this is called after each
  // block of children. Until a chunk has been read, the walk begins at the first one.
  uint32_t from = FDroppedIndexed ? FDroppedIndexedCount : 0;
  for (TDroppedChunk* chunk = FDroppedIndexed ? FDroppedIndexed : FDroppedFirst; chunk;
       chunk = chunk->Next, from = 0) {
    for (const TDroppedPeriod& dropped : std::span(chunk->Items + from, chunk->Count - from)) {
      const size_t row = PeriodRowOf(dropped.Cost);  // may move the table
      TORUBaseCashflowPeriod*& slot = FPeriodSlots[row * count + FTopOfStandIn[dropped.StandIn]];
      if (!slot) slot = FStandIns[dropped.StandIn].Period.get();
    }
    FDroppedIndexed = chunk;
    FDroppedIndexedCount = chunk->Count;
  }
}

// Gives the object's row, and a new one when it has none; callers must not hold a slot's address
// across this call.
size_t TORUCashflow::PeriodRowOf(const TORUObject* iObject) {
  if (const int row = FPeriodRows.Find(iObject); row >= 0) return static_cast<size_t>(row);
  const size_t count = FPeriodRowLength;
  if (FPeriodRowCount == FPeriodSlotRows) {
    // Past the room foreseen: a table twice the size.
    const size_t rows = std::max<size_t>(16, 2 * FPeriodSlotRows);
    if (FPeriodSlotStore.size() < rows * count) FPeriodSlotStore.resize(rows * count);
    FPeriodSlots = FPeriodSlotStore.data();
    FPeriodSlotRows = rows;
  }
  const size_t row = FPeriodRowCount++;
  FPeriodRows.Insert(iObject, static_cast<int>(row));
  // The store may still hold an earlier run's pointers, so the new row is emptied before anything
  // reads it.
  std::fill_n(FPeriodSlots + row * count, count, nullptr);
  return row;
}

// Indexes the periods that a block of children has added to one estate period, from iFirst on. The
// walk is kept by thread for its room. The number of children then goes into FIndexedChildren,
// which lets BuildPeriodIndex pass over them.
void TORUCashflow::IndexNewChildren(TORUEstateCashflowPeriod& iEstatePeriod, size_t iTop, int iFirst) {
  const size_t count = FPeriodRowLength;
  thread_local TPeriodWalk walk(nullptr);
  for (int i = iFirst; i < iEstatePeriod.NumberOfChildren(); ++i)
    for (walk.Restart(iEstatePeriod.Child(i)); walk.Next(); walk.Advance())
      if (const TORUObject* object = walk.Next()->ORUObject()) {
        const size_t row = PeriodRowOf(object);
        TORUBaseCashflowPeriod*& slot = FPeriodSlots[row * count + iTop];
        if (!slot) slot = walk.Next();
      }
  FIndexedChildren[&iEstatePeriod] = iEstatePeriod.NumberOfChildren();
  IndexDroppedPeriods();
}

TORUPortfolioCashflowPeriod* TORUCashflow::AddPortfolioPeriod(TORUPortfolio* iPort) {
  TORUPortfolioCashflowPeriod* pp = FCurrentPeriod->AddPortfolioCFPeriod(iPort);
  if (TORUHOValuationSettings* sets = iPort->HoldingObjectValSets()) {
    pp->SetPurchaseCosts(sets->PurchaseCosts());
    pp->SetStampDutyType(sets->StampDutyType());
    pp->SetSaleCosts(sets->SaleCosts());
  }
  // The price paid falls in period 0 and the sale in the extra period; the periods between carry
  // neither.
  if (pp->PeriodNumber() == 0) pp->SetPurchasePrice(iPort->PurchasePrice());
  if (pp->ExtraPeriod()) pp->SetSalePrice(iPort->SalePrice);
  return pp;
}

// The estates come first, then the portfolio's own loans and costs. SetUpPortfolioEstateByEstate
// keeps the same order within each period, so both ways give the same tree.
TORUPortfolioCashflowPeriod* TORUCashflow::SetUpPortfolioCFPeriod(TORUPortfolio* iPort) {
  TORUPortfolioCashflowPeriod* pp = AddPortfolioPeriod(iPort);
  TStringList properties;
  iPort->GetListOfAllPropertiesInPortfolio(properties);
  for (int i = 0; i < properties.Count(); ++i)
    SetUpEstateCFPeriod(pp, static_cast<TORUEstate*>(properties.Objects(i)));
  SetUpPortfolioLoansAndCosts(pp, iPort);
  return pp;
}

// Without early sales no estate's periods depend on another estate's: each
// estate is set up for every period in turn while its objects are in cache.
// Every period's tree comes out as the period-by-period set-up builds it.
void TORUCashflow::SetUpPortfolioEstateByEstate(TORUPortfolio* iPort) {
  std::vector<TORUPortfolioCashflowPeriod*> pps;
  pps.reserve(FPeriods.size());
  for (auto& period : FPeriods) {
    // AddPortfolioPeriod adds below the top period named here, which it reads from the field and
    // not from a parameter.
    FCurrentPeriod = period.get();
    pps.push_back(AddPortfolioPeriod(iPort));
  }
  TStringList properties;
  iPort->GetListOfAllPropertiesInPortfolio(properties);
  for (int i = 0; i < properties.Count(); ++i)
    SetUpEstateChildByChild(&pps, static_cast<TORUEstate*>(properties.Objects(i)));
  for (size_t p = 0; p < FPeriods.size(); ++p) {
    FCurrentPeriod = FPeriods[p].get();
    SetUpPortfolioLoansAndCosts(pps[p], iPort);
  }
}

// Walks every estate of the portfolio for each period: the type tests are the kept ones.
void TORUCashflow::SetUpPortfolioLoansAndCosts(TORUPortfolioCashflowPeriod* pp, TORUPortfolio* iPort) {
  // Two passes, so that a period's loans stand before its costs whatever the order of the
  // children.
  for (int i = 0; i < iPort->NumberOfChildren(); ++i) {
    auto* child = ORUKindCast<TORUDataObject>(iPort->Child(i));
    if (child && ORUIsLoan(child)) child->SetUpNewCashflowForPeriod(*pp->AddLoanCFPeriod(child));
  }
  for (int i = 0; i < iPort->NumberOfChildren(); ++i) {
    auto* child = ORUKindCast<TORUDataObject>(iPort->Child(i));
    if (child && ORUIsCost(child)) child->SetUpNewCashflowForPeriod(*pp->AddCostCFPeriod(child));
  }
}

// Null when the estate was sold in an earlier period, which leaves it out of this one.
TORUEstateCashflowPeriod* TORUCashflow::SetUpEstateCFPeriod(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                                            TORUEstate* iEstate) {
  TORUEstateCashflowPeriod* ep = AddEstatePeriod(iPortCFPeriod, iEstate);
  if (!ep) return nullptr;
  const TChildRun run = ChildRunOf(iPortCFPeriod, *iEstate);
  ForEachKindedChild(*iEstate, [&](TORUObject* iChild, unsigned char iKind) {
    if (!run.Takes(iKind)) return;
    auto* child = static_cast<TORUDataObject*>(iChild);
    // Read again by TakeResidualObjectsBelow, which gives no exit value to a data object sold
    // before the run ends.
    child->SetPropertySaleDate(iEstate->SaleDate());
    child->SetUsePropertySaleDate(run.UseSaleDate);
    SetUpDataObjectCFPeriodOfKind(ep, child, iKind);
  });
  return ep;
}

// No child's periods depend on another child's while no sale is booked: the
// children are set up a block at a time, each child for every period in turn
// while its objects are in cache, so that a child's periods lie together in
// the arena as the records read them; then the block is indexed period by
// period. Every period's tree comes out as the period-by-period set-up builds it.
void TORUCashflow::SetUpEstateChildByChild(const std::vector<TORUPortfolioCashflowPeriod*>* iPortPeriods,
                                           TORUEstate* iEstate) {
  // With iPortPeriods the estate's periods go below the portfolio's, one for each top period in
  // the same order. Null means that the estate is itself being valued, and only then are exit
  // valuations taken with each block.
  constexpr size_t kChildBlock = 32;
  const size_t count = FPeriods.size();
  std::vector<TORUEstateCashflowPeriod*> eps(count, nullptr);
  for (size_t p = 0; p < count; ++p) {
    FCurrentPeriod = FPeriods[p].get();
    // The place stays null where the estate has no period, and the loops below leave it out.
    eps[p] = AddEstatePeriod(iPortPeriods ? (*iPortPeriods)[p] : nullptr, iEstate);
  }
  if (std::none_of(eps.begin(), eps.end(), [](const TORUEstateCashflowPeriod* ep) { return ep != nullptr; }))
    return;
  const TChildRun run = ChildRunOf(iPortPeriods && count > 0 ? iPortPeriods->front() : nullptr, *iEstate);
  // A copy, so that the list stays as it is while the set-ups have other objects' children read.
  std::vector<TKindedChild> children = KindedChildrenOf(*iEstate);
  std::uint32_t childrenRevision = iEstate->OwnChildrenRevision();
  unsigned long long treeRevision = TORUObject::ChildrenRevision();
  std::vector<int> before(count, 0);
  for (size_t first = 0; first < children.size(); first += kChildBlock) {
    // A set-up that changed the children: the rest are met afresh.
    if (iEstate->OwnChildrenRevision() != childrenRevision && !SameChildrenFrom(*iEstate, children, first)) {
      children = KindedChildrenOf(*iEstate);
      childrenRevision = iEstate->OwnChildrenRevision();
      treeRevision = TORUObject::ChildrenRevision();
      if (first >= children.size()) break;
    }
    const size_t last = std::min(children.size(), first + kChildBlock);
    // The same sale date for every period: each child (and its subtree) takes it once.
    for (size_t i = first; i < last; ++i) {
      if (!run.Takes(children[i].Kind)) continue;
      auto* child = static_cast<TORUDataObject*>(children[i].Object);
      child->SetPropertySaleDate(iEstate->SaleDate());
      child->SetUsePropertySaleDate(run.UseSaleDate);
    }
    // The number of children before the block, so that only those it adds are indexed after it.
    for (size_t p = 0; p < count; ++p) before[p] = eps[p] ? eps[p]->NumberOfChildren() : 0;
    for (size_t i = first; i < last; ++i) {
      // Units prepared when the run opened are out of the cache by now in a
      // large estate: the next ones are asked for in steps, each step's lines
      // leading to the next's, while no children list has changed since the
      // children were read (the units and their children are as read).
      if (TORUObject::ChildrenRevision() == treeRevision) PrefetchUnitsAhead(children, i);
      if (!run.Takes(children[i].Kind)) continue;
      for (size_t p = 0; p < count; ++p) {
        if (!eps[p]) continue;
        FCurrentPeriod = FPeriods[p].get();
        SetUpDataObjectCFPeriodOfKind(eps[p], static_cast<TORUDataObject*>(children[i].Object),
                                      children[i].Kind);
      }
    }
    for (size_t p = 0; p < count; ++p)
      if (eps[p] && FPeriodSlots && p < FPeriodRowLength) IndexNewChildren(*eps[p], p, before[p]);
    if (!iPortPeriods) TakeUnitExits(children, first, last);
  }
}

void TORUCashflow::PrefetchUnitsAhead(const std::vector<TKindedChild>& iChildren, size_t iAt) {
  // Places past the end and children of other kinds give null, as the cast below holds only for
  // the tenancy kind.
  TORUTenancy::PrefetchUnitsAhead(true, [&](size_t iAhead) -> const TORUTenancy* {
    const size_t at = iAt + iAhead;
    if (at >= iChildren.size() || !(iChildren[at].Kind & ckTenancyKind)) return nullptr;
    return static_cast<const TORUTenancy*>(iChildren[at].Object);
  });
}

// Begins the gathering for one set-up of one estate. The open set-up and the children revision are
// noted as its condition: when either has changed, what was gathered is not used and
// TakeResidualObjectsBelow walks the whole estate.
void TORUCashflow::StartUnitExits(TORUEstate& iEstate, bool iGatherTerms) {
  FUnitExits.Exits.clear();
  FUnitExits.Units.clear();
  FUnitExits.Figures.clear();
  FUnitExits.Trees.clear();
  if (FUnitExits.Terms) FUnitExits.Terms->Clear();
  FUnitExits.OnTrueEquivalentBasis = true;
  FUnitExits.GatherTerms = iGatherTerms;
  FUnitExits.Failure = nullptr;
  FUnitExits.SetUp = TORUCashFlowObject::OpenSetUp();
  FUnitExits.Tree = TORUObject::ChildrenRevision();
  FUnitExits.Estate = &iEstate;
}

void TORUCashflow::TakeUnitExits(const std::vector<TKindedChild>& iChildren, size_t iFirst, size_t iLast) {
  TUnitExits& exits = FUnitExits;
  // Nothing more is taken once a unit has failed, as a plain walk would have stopped there too.
  if (exits.SetUp == 0 || exits.Failure) return;
  if (exits.SetUp != TORUCashFlowObject::OpenSetUp() || exits.Tree != TORUObject::ChildrenRevision()) {
    exits.SetUp = 0;  // the tree changed: the walk takes every exit valuation itself
    return;
  }
  for (size_t i = iFirst; i < iLast; ++i) {
    const unsigned char kind = iChildren[i].Kind;
    // Ground rents and the other kinds are left to TakeResidualsWithUnitExits, which takes them in
    // their places between the units.
    if (!(kind & ckTenancyKind) || (kind & ckGroundRent)) continue;
    const size_t from = exits.Exits.size();
    try {
      TakeResidualObjectsBelow(*static_cast<TORUDataObject*>(iChildren[i].Object), exits.Exits);
    } catch (...) {
      // Kept and not raised here, so that it comes out where a set-up without the gathering would
      // raise it, once the periods are complete. The lists are still brought to size for what was
      // taken before it.
      exits.Failure = std::current_exception();
    }
    // The end of the unit's share, not its start: units that give 2, 0 and 1 exit valuations are
    // entered with 2, 2 and 3.
    exits.Units.emplace_back(iChildren[i].Object, exits.Exits.size());
    exits.Figures.resize(exits.Exits.size());
    exits.Trees.resize(exits.Exits.size(), TSolveExit::kWholeTree);
    if (exits.Failure) return;
    // Valued and gathered now, while the trees are in cache, as the holders'
    // walk would value them and a solve gather them; the true-equivalent
    // switch changes them before either.
    if (FIsTrueEquivalentYieldCalc) continue;
    if (exits.GatherTerms && !exits.Terms) exits.Terms = std::make_unique<TORUExitValueTerms>();
    for (size_t e = from; e < exits.Exits.size(); ++e) {
      TORUResidual& residual = *exits.Exits[e].second;
      try {
        const double value = residual.GetValueNoDiscount();
        exits.Figures[e] = {value, residual.Discounted(value), true};
      } catch (...) {
        // Left without figures; RebuildResidualHolders then values the residual itself, and an
        // error that still stands is raised there.
        exits.Figures[e] = {};
      }
      if (!exits.GatherTerms) continue;
      if (const std::optional<size_t> tree = exits.Terms->Add(*residual.TradValuationObject()))
        exits.Trees[e] = static_cast<std::uint32_t>(*tree);
      if (!residual.OnTrueEquivalentBasis()) exits.OnTrueEquivalentBasis = false;
    }
  }
}

// Moves the exit valuations gathered by unit into FResiduals, in the order a plain walk of the
// estate gives, and says false when they no longer fit the tree. SetUp is cleared either way, so
// they are taken once at most.
bool TORUCashflow::TakeResidualsWithUnitExits() {
  TUnitExits& exits = FUnitExits;
  const bool stand = exits.SetUp != 0 && exits.SetUp == TORUCashFlowObject::OpenSetUp() &&
                     exits.Estate == FMainObject && exits.Tree == TORUObject::ChildrenRevision();
  exits.SetUp = 0;
  if (!stand) return false;
  // As TakeResidualObjectsBelow(*FMainObject): the estate has no exit
  // valuation of its own, each child's subtree gives its own in order.
  TORUEstate& estate = *exits.Estate;
  size_t unit = 0;
  size_t from = 0;
  FTakenExitFigures.clear();
  // The other children's trees join the units' terms as they are made.
  const bool gathered = !FIsTrueEquivalentYieldCalc && exits.GatherTerms && exits.Terms;
  std::vector<std::uint32_t> trees;
  for (int i = 0; i < estate.NumberOfChildren(); ++i) {
    TORUObject* child = estate.Child(i);
    // The units were entered in the order of the children, so one place kept beside the loop is
    // enough. A child that is not the next unit has its subtree walked now.
    if (unit < exits.Units.size() && exits.Units[unit].first == child) {
      const size_t to = exits.Units[unit++].second;
      for (; from < to; ++from) {
        FResiduals.push_back(std::move(exits.Exits[from]));
        FTakenExitFigures.push_back(exits.Figures[from]);
        trees.push_back(exits.Trees[from]);
      }
      // The failed unit is the last one entered, and a plain walk would have gone no further.
      if (unit == exits.Units.size() && exits.Failure) break;
    } else if (auto* object = ORUKindCast<TORUCashFlowObject>(child)) {
      TakeResidualObjectsBelow(*object, FResiduals);
      FTakenExitFigures.resize(FResiduals.size());
      // The trees are brought to the length of FResiduals, so trees.size() names the next exit
      // valuation without one. A tree the terms cannot take is marked to be valued whole.
      while (gathered && trees.size() < FResiduals.size()) {
        const TORUResidual& residual = *FResiduals[trees.size()].second;
        const std::optional<size_t> tree = exits.Terms->Add(*residual.TradValuationObject());
        trees.push_back(tree ? static_cast<std::uint32_t>(*tree) : TSolveExit::kWholeTree);
        if (!residual.OnTrueEquivalentBasis()) exits.OnTrueEquivalentBasis = false;
      }
    }
  }
  exits.Exits.clear();
  exits.Units.clear();
  exits.Figures.clear();
  exits.Trees.clear();
  // Raised only once the gathered lists are empty, and taken out of the field, so that a later
  // set-up does not meet it again.
  if (exits.Failure) {
    FTakenExitFigures.clear();
    std::rethrow_exception(std::exchange(exits.Failure, nullptr));
  }
  // A tree is found by the place of its exit valuation, so the trees are taken only when there is
  // one for each.
  if (gathered && trees.size() == FResiduals.size()) {
    FTakenExitTerms.swap(exits.Terms);  // the other's room is taken again by the next set-up
    FTakenExitTrees = std::move(trees);
    FTakenOnTrueEquivalentBasis = exits.OnTrueEquivalentBasis;
  }
  return true;
}

// Children before iFirst are not compared, as their periods are made already; a different number
// of children is a change wherever it lies.
bool TORUCashflow::SameChildrenFrom(const TORUObject& iParent, const std::vector<TKindedChild>& iChildren,
                                    size_t iFirst) {
  if (static_cast<int>(iChildren.size()) != iParent.NumberOfChildren()) return false;
  for (size_t i = iFirst; i < iChildren.size(); ++i)
    if (iChildren[i].Object != iParent.Child(static_cast<int>(i))) return false;
  return true;
}

// What holds for all children of the estate during a run, worked out once. The property's sale
// date is used only for an estate sold early within a portfolio's IRR run.
TORUCashflow::TChildRun TORUCashflow::ChildRunOf(const TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                                 TORUEstate& iEstate) const {
  const TORUGlobalValuationSettings* estateGlobal = iEstate.GlobalValuationSettings();
  TChildRun run;
  run.AllocateGR = estateGlobal && estateGlobal->AllocateGroundRentToUnits();
  run.UseSaleDate = ValuationType == vtIRR && iPortCFPeriod && !IgnoreEarlySales &&
                    dynamic_cast<TORUPortfolio*>(FMainObject) != nullptr && iEstate.SellPropertyEarly;
  return run;
}

// Makes the estate's period below the portfolio's or the top one and books what falls in it. The
// estate's prices are laid on it only when the estate is itself being valued; within a portfolio
// only an early sale puts a sale price there.
TORUEstateCashflowPeriod* TORUCashflow::AddEstatePeriod(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                                        TORUEstate* iEstate) {
  if (PropertySold(iEstate->ORUID())) return nullptr;
  TORUEstateCashflowPeriod* ep = nullptr;
  if (iPortCFPeriod) {
    ep = iPortCFPeriod->AddEstateCFPeriod(iEstate);
    ep->SetObjectBeingValued(false);
  } else {
    ep = FCurrentPeriod->AddEstateCFPeriod(iEstate);
    ep->SetObjectBeingValued(true);
  }
  if (TORUHOValuationSettings* sets = iEstate->HoldingObjectValSets()) {
    ep->SetPurchaseCosts(sets->PurchaseCosts());
    ep->SetStampDutyType(sets->StampDutyType());
    ep->SetSaleCosts(sets->SaleCosts());
  }
  ep->SetPercentageOwned(iEstate->PercentageOwned);
  if (!iPortCFPeriod && ep->PeriodNumber() == 0) ep->SetPurchasePrice(iEstate->PurchasePrice());
  if (iPortCFPeriod && BooksEarlySales(*ep)) {
    // The first period whose end reaches the sale date books the sale, and the estate then counts
    // as sold, so later periods get none. In quarterly periods a sale in the fifth month is booked
    // in the second period, and a date before the run in the first.
    if (iEstate->SellPropertyEarly && iEstate->SaleDate() <= ep->EndDate()) {
      RecordEarlyPropertySale(iPortCFPeriod, ep);
      iPortCFPeriod->AddDescription("Property: " + iEstate->EstateName + " Sold");
      FSoldProperties.insert(iEstate->ORUID());
    }
    for (int i = 0; i < iEstate->NumberOfChildren(); ++i) {
      auto* t = dynamic_cast<TORUTenancy*>(iEstate->Child(i));
      // Tested against both ends of the period, because a tenancy is not entered as sold: by the
      // end alone it would be sold again in each later period.
      if (t && ORUIsTenancy(t) && t->SellTenancyEarly && t->TenancySaleDate >= ep->StartDate() &&
          t->TenancySaleDate <= ep->EndDate())
        RecordEarlyTenancySale(iPortCFPeriod, ep, t);
    }
  }
  if (!iPortCFPeriod && ep->ExtraPeriod()) ep->SetSalePrice(iEstate->SalePrice);
  return ep;
}

// Early sales count only in an IRR run of a portfolio, and only while they are not ignored; an
// estate valued alone books none.
bool TORUCashflow::BooksEarlySalesInRun() const {
  return ValuationType == vtIRR && !IgnoreEarlySales && dynamic_cast<TORUPortfolio*>(FMainObject) != nullptr;
}

// Looks through every estate and its tenancies before the set-up, since only the answer no lets
// the estates be set up one after another.
bool TORUCashflow::SellsAnythingEarly(TORUPortfolio& iPort) {
  TStringList properties;
  iPort.GetListOfAllPropertiesInPortfolio(properties);
  for (int i = 0; i < properties.Count(); ++i) {
    auto* estate = static_cast<TORUEstate*>(properties.Objects(i));
    if (estate->SellPropertyEarly) return true;
    for (int c = 0; c < estate->NumberOfChildren(); ++c) {
      auto* t = dynamic_cast<TORUTenancy*>(estate->Child(c));
      if (t && ORUIsTenancy(t) && t->SellTenancyEarly) return true;
    }
  }
  return false;
}

// The extra period lies after the run's end and takes the final sale price, not early sales.
bool TORUCashflow::BooksEarlySales(const TORUBaseCashflowPeriod& iPeriod) const {
  return !iPeriod.ExtraPeriod() && BooksEarlySalesInRun();
}

namespace {

IORUCashflowLoan* AsLoan(TORUObject* iObj) { return dynamic_cast<IORUCashflowLoan*>(iObj); }

// An object that is no loan owes nothing.
double PrincipalRemainingOf(TORUObject* iLoan) {
  const IORUCashflowLoan* loan = AsLoan(iLoan);
  return loan ? loan->PrincipalRemaining() : 0;
}

void AddRepayment(TORULoanCashflowPeriod& iPeriod, TDateTime iDate, double iAmount) {
  TORULoanAtDate* repayment = iPeriod.AddLoanAtDate();
  repayment->SetDate(iDate);
  repayment->Principal = -iAmount;
}

}  // namespace

// The estate's own loans are repaid in full, and what is left of the net sale price goes to the
// loan the estate names. Net proceeds of 900,000 with 300,000 and 200,000 outstanding leave
// 400,000 for RepayLoanFromSale; if nothing is left, no further loan is repaid.
void TORUCashflow::RecordEarlyPropertySale(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                           TORUEstateCashflowPeriod* iEstateCFPeriod) {
  auto* estate = dynamic_cast<TORUEstate*>(iEstateCFPeriod->ORUObject());
  if (!estate) return;
  // Keeps SetUpCashflow from marking this run as one to be reused.
  FSaleBooked = true;
  iEstateCFPeriod->SetSalePrice(estate->SalePrice);
  double net = estate->SalePriceNet();
  for (int i = 0; i < estate->GetNumberOfLoans(); ++i) {
    TORUObject* loan = estate->GetLoan(i);
    const double remaining = PrincipalRemainingOf(loan);
    AddRepayment(*iEstateCFPeriod->AddLoanCFPeriod(loan), estate->SaleDate(), remaining);
    net -= remaining;
  }
  if (iPortCFPeriod) RepayLoanFromSale(*iPortCFPeriod, estate->RepayFromSaleLoanID, net, estate->SaleDate());
}

// The tenancy's whole net price goes to the loan it names; no loan of the estate is repaid first.
void TORUCashflow::RecordEarlyTenancySale(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                          TORUEstateCashflowPeriod*, TORUTenancy* iTenancy) {
  FSaleBooked = true;
  if (iPortCFPeriod && iTenancy)
    RepayLoanFromSale(*iPortCFPeriod, iTenancy->RepayFromSaleLoanID, iTenancy->SalePriceNet(),
                      iTenancy->TenancySaleDate);
}

void TORUCashflow::RepayLoanFromSale(TORUPortfolioCashflowPeriod& iPortCFPeriod, const std::string& iLoanID,
                                     double iNet, TDateTime iDate) {
  if (iNet <= 0) return;
  auto* portfolio = dynamic_cast<TORUHoldingObject*>(iPortCFPeriod.ORUObject());
  if (!portfolio) return;
  // Read at the first sale that needs it and kept for the set-up's later sales; SetUpCashflow
  // drops it before the next run.
  if (!FLoansIndexed) {
    for (int i = 0; i < portfolio->GetNumberOfLoans(); ++i)
      FLoansByID.emplace(portfolio->GetLoan(i)->ORUID(), portfolio->GetLoan(i));  // the first of an id wins
    FLoansIndexed = true;
  }
  auto found = FLoansByID.find(iLoanID);
  if (found == FLoansByID.end()) return;
  TORUObject* loan = found->second;
  // A loan of an estate is repaid in that estate's period, so that it counts in the estate's
  // figures; a loan with another kind of parent is booked on the portfolio's own.
  auto* owner = dynamic_cast<TORUEstate*>(loan->Parent());
  TORULoanCashflowPeriod* period = owner ? iPortCFPeriod.AddEstateCFPeriod(owner)->AddLoanCFPeriod(loan)
                                         : iPortCFPeriod.AddLoanCFPeriod(loan);
  // No more is repaid than is owed: of 400,000 against 250,000 outstanding, only 250,000 is
  // booked.
  const double repaid = std::min(iNet, PrincipalRemainingOf(loan));
  AddRepayment(*period, iDate, repaid);
  // The loan itself is told too, which changes it for the periods still to be set up; this is why
  // such a run is built in date order.
  if (IORUCashflowLoan* l = AsLoan(loan)) l->AddLoanReCalc(repaid, iDate);
}

TORUBaseCashflowPeriod* TORUCashflow::SetUpDataObjectCFPeriod(TORUEstateCashflowPeriod* iEstateCFPeriod,
                                                              TORUDataObject* iDataObject) {
  return SetUpDataObjectCFPeriodOfKind(iEstateCFPeriod, iDataObject, KindOf(iDataObject));
}

TORUBaseCashflowPeriod* TORUCashflow::SetUpDataObjectCFPeriodOfKind(TORUEstateCashflowPeriod* iEstateCFPeriod,
                                                                    TORUDataObject* iDataObject,
                                                                    unsigned char iKind) {
  // The first kind that fits decides the period, ground rent before tenancy, as an object may have
  // both bits. A kind with no period below an estate gives null, and nothing is filled. Without an
  // estate period the object is the one being valued, and it gets a tenancy period straight below
  // the top one whatever its kind.
  TORUBaseCashflowPeriod* period = nullptr;
  if (iEstateCFPeriod) {
    if (iKind & ckGroundRent)
      period = iEstateCFPeriod->AddGRCFPeriod(iDataObject);
    else if (iKind & ckTenancyKind)
      period = iEstateCFPeriod->AddTenancyCFPeriod(iDataObject);
    else if (iKind & ckCapitalExpenditure)
      period = iEstateCFPeriod->AddCostCFPeriod(iDataObject);
    else if (iKind & ckLoan)
      period = iEstateCFPeriod->AddLoanCFPeriod(iDataObject);
    if (period) {
      period->SetPurchaseCosts(iEstateCFPeriod->PurchaseCosts());
      period->SetStampDutyType(iEstateCFPeriod->StampDutyType());
    }
  } else {
    period = FCurrentPeriod->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(&FArena),
                                      iDataObject);
  }
  if (!period) return nullptr;
  // The object fills its own period before the costs below it are looked at, since
  // CostPeriodsOfTenancy holds each cost against this period.
  iDataObject->SetUpNewCashflowForPeriod(*period);
  if (iKind & ckTenancyKind) CostPeriodsOfTenancy(*period, *iDataObject);
  return period;
}

void TORUCashflow::CostPeriodsOfTenancy(TORUBaseCashflowPeriod& iTenancyPeriod, TORUDataObject& iTenancy) {
  auto* tenancyPeriod = ORUKindCast<TORUTenancyCashflowPeriod>(&iTenancyPeriod);
  if (!tenancyPeriod) return;
  TORUPeriodArena* arena = tenancyPeriod->Arena();
  ForEachKindedChild(iTenancy, [&](TORUObject* iChild, unsigned char iKind) {
    if (!(iKind & ckDataObject) || !(iKind & ckCapitalExpenditure)) return;
    auto* cost = static_cast<TORUDataObject*>(iChild);
    // A period the cost would leave bare is not made.
    if (cost->FillsNothingLike(*tenancyPeriod) && tenancyPeriod->LendsFrameToChild(arena)) {
      // Null says that no period was made, so there is none to take out of the tree.
      DropEmptyCostPeriod(*tenancyPeriod, nullptr, cost);
      return;
    }
    TORUCostCashflowPeriod* period = tenancyPeriod->AddCostCFPeriod(cost, arena);
    cost->SetUpNewCashflowForPeriod(*period);
    // What was not foreseen above is seen now: a period that came out empty is taken away again
    // while it is still the last child.
    if (period->HoldsNothing()) DropEmptyCostPeriod(*tenancyPeriod, period, cost);
  });
}

void TORUCashflow::DropEmptyCostPeriod(TORUBaseCashflowPeriod& iParent, TORUCostCashflowPeriod* iPeriod,
                                       const TORUObject* iCost) {
  const TORUBaseCashflowPeriod* top = &iParent;
  while (top->Parent()) top = top->Parent();
  // A bare child reads its parent's frame.
  const TORUBaseCashflowPeriod& like = iPeriod ? *iPeriod : iParent;
  // Stand-ins are few (one per top period, as a rule), one at most for a top
  // period and frame: the last one used fits most, else the one after it (a
  // child's periods are set up one top period after another), else the last made.
  const auto fits = [&](size_t i) {
    return i < FStandIns.size() && FStandIns[i].Top == top && FStandIns[i].Period->SharesFrameWith(like);
  };
  size_t s = FStandIns.size();
  if (fits(FLastStandIn)) {
    s = FLastStandIn;
  } else if (fits(FLastStandIn + 1)) {
    s = FLastStandIn + 1;
  } else {
    for (size_t i = FStandIns.size(); i-- > 0;)
      if (fits(i)) {
        s = i;
        break;
      }
  }
  if (s == FStandIns.size())
    FStandIns.push_back({top, TORUBaseCashflowPeriod::NewStandIn<TORUCostCashflowPeriod>(like)});
  FLastStandIn = s;
  // A period that cannot be taken out stays in the tree, where the index walks find it, so nothing
  // is recorded for it.
  if (iPeriod && !iParent.RemoveLastChild(iPeriod)) return;
  if (!FDroppedLast || FDroppedLast->Count == TDroppedChunk::kSize) {
    // Chunks lie in the arena and Reset only forgets them, so they must need no destructor.
    static_assert(std::is_trivially_destructible_v<TDroppedChunk>);
    auto* chunk = new (FArena.Allocate(sizeof(TDroppedChunk))) TDroppedChunk;
    (FDroppedLast ? FDroppedLast->Next : FDroppedFirst) = chunk;
    FDroppedLast = chunk;
  }
  FDroppedLast->Items[FDroppedLast->Count++] = {iCost, static_cast<uint32_t>(s)};
  ++FStandIns[s].Dropped;
}

// Adds the adjustments in the order of the periods. Slots without a tenancy period add nothing,
// and a ground rent is turned away at once.
void TORUCashflow::GetListOfAllAdjustmentsForTenancy(
    const TORUObject* iTenancy, std::vector<const TORURevenueAdjustmentAtDate*>& oAdjustments) const {
  if (ORUIsGroundRent(iTenancy)) return;
  const std::span<TORUBaseCashflowPeriod* const> periods = PeriodsOf(iTenancy);
  const size_t count = std::min(periods.size(), FPeriods.size());
  for (size_t i = 0; i < count; ++i) {
    // Slot i lies in top period i's tree: a tree where no adjustment was laid is not read.
    if (!FPeriods[i]->AdjustmentsMayLieInTree()) continue;
    if (auto* period = dynamic_cast<const TORUTenancyCashflowPeriod*>(periods[i]))
      period->GetListOfAllAdjustments(oAdjustments);
  }
}

// ---- runs ---------------------------------------------------------------------

void TORUCashflow::DoDCFFromObjectsYields(TORUCashFlowObject* iMainObject, bool iYieldSolvesFollow) {
  // Sets the run up at the yields the objects hold; nothing is solved here, so the value is read
  // from the periods and holders afterwards.
  Reset();
  TradOrDCFCalculationType = dcfValueFromYield;
  SetUpCashflow(iMainObject, iYieldSolvesFollow);
}

// Asks whether nothing but rates can have changed since the standing set-up. The current settings
// are copied in for the comparison, so after a false answer the run's own settings may no longer
// fit the standing periods, and the caller sets up afresh.
bool TORUCashflow::DCFSetUpStandsFor(TORUCashFlowObject* iMainObject) {
  if (!FReusableSetUp || !iMainObject || iMainObject != FMainObject || ValuationType != vtDCF ||
      TradOrDCFCalculationType != dcfValueFromYield || FIsTrueEquivalentYieldCalc || FOverridePeriodType)
    return false;
  TORUGlobalValuationSettings* global = iMainObject->GlobalValuationSettings();
  if (!global || global->IncludeLoansInDCF()) return false;
  CopyGlobalSettings(*global);
  return BasisNow() == FReusableSetUp;
}

// Keeps the periods and lays new rates on them when the set-up stands, else makes a full run. The
// rates come last, as the reuse leaves the records at those of the run before.
void TORUCashflow::DoDCFFromObjectsYieldsForNewRates(TORUCashFlowObject* iMainObject) {
  if (!DCFSetUpStandsFor(iMainObject) || !ReuseStandingSetUp(false)) {
    DoDCFFromObjectsYields(iMainObject, true);
    return;
  }
  TradOrDCFCalculationType = dcfValueFromYield;
  LayDownDiscountRates();
}

// As the set-up lays them down: a tenancy's rents and adjustments (its
// costs' adjustments included) at its discount rate, a ground rent's
// payments at its own; costs and loans keep rates of their own.
void TORUCashflow::LayDownDiscountRates() {
  std::vector<TORUBaseCashflowPeriod*> stack;
  for (auto& top : FPeriods) {
    stack.assign(1, top.get());
    while (!stack.empty()) {
      TORUBaseCashflowPeriod* period = stack.back();
      stack.pop_back();
      // Children are pushed before the object is tested, so the periods below one without a
      // tenancy's settings are still reached.
      for (int i = 0; i < period->NumberOfChildren(); ++i)
        if (TORUBaseCashflowPeriod* child = period->Child(i)) stack.push_back(child);
      auto* tenancy = ORUKindCast<TORUTenancy>(period->ORUObject());
      TORUTenancyValuationSettings* set = tenancy ? tenancy->TenValSets() : nullptr;
      if (!set) continue;
      // A ground rent is a tenancy object as well, so it is the kind of period that decides how
      // the rate is laid down.
      if (auto* rents = ORUKindCast<TORUTenancyCashflowPeriod>(period))
        rents->SetOwnRates(set->DiscountRate());
      else if (auto* groundRents = ORUKindCast<TORUGroundRentCashflowPeriod>(period))
        groundRents->SetEquivalentRates(set->DiscountRate());
    }
  }
}

// The value is put in after Reset, which sets it to zero.
void TORUCashflow::DoDCFForEquivYieldFromValue(TORUCashFlowObject* iMainObject, double iDCFValue) {
  Reset();
  TradOrDCFCalculationType = dcfYieldFromValue;
  DCFValue = iDCFValue;
  SetUpAndSolveForDCFValue(iMainObject);
}

void TORUCashflow::SetUpAndSolveForDCFValue(TORUCashFlowObject* iMainObject) {
  SetUpCashflow(iMainObject);
  // Worked out before SetEquivalentYield, which puts the solved yield in place of the rates the
  // set-up laid down.
  DCFValueNoCapEx = DCFValue + GetDCFValueForCapitalExpenditures();
  SetEquivalentYield(EquivalentYieldWithoutPurchaseCostsForValueForObj(DCFValue, iMainObject));
}

// The value is the initial-yield rent over the yield, and the equivalent yield is then solved for
// that value: a rent of 50,000 at 0.05 gives 1,000,000. A yield of zero and a quotient that is not
// finite raise errors, after Reset has already dropped the run before.
void TORUCashflow::DoDCFForValueFromInitYield(TORUCashFlowObject* iMainObject, double iInitYield) {
  Reset();
  TradOrDCFCalculationType = dcfValueFromInitYield;
  InitYield = iInitYield;
  if (!iMainObject) throw EArgumentError("A cash flow needs an object to value");
  if (iInitYield == 0) throw EZeroDivide("Floating point division by zero");
  const double value = iMainObject->GetInitYieldRent() / iInitYield;
  if (!std::isfinite(value)) throw EOverflow("Floating point overflow");
  DCFValue = value;
  SetUpAndSolveForDCFValue(iMainObject);
}

// Tries to take over the standing set-up before making a new one. The run type and the early-sales
// switch are set first, as both are part of the basis that is compared.
void TORUCashflow::DoIRRCashflow(TORUCashFlowObject* iMainObject) {
  ValuationType = vtIRR;
  if (iMainObject) IgnoreEarlySales = iMainObject->IgnoreEarlySales();
  if (iMainObject && iMainObject == FMainObject) {
    // As Reset would leave it; the standing set-up is kept when a fresh one would build it the same.
    FOverridePeriodType = false;
    if (ReuseStandingSetUp(false)) return;
  }
  Reset();
  SetUpCashflow(iMainObject);
}

// The period type is set after Reset, which clears the override, and before the set-up, which
// reads it.
void TORUCashflow::DoCashflow(TORUCashFlowObject* iMainObject, TValuationPeriod iCFPeriodType) {
  Reset();
  FOverridePeriodType = true;
  FInputPeriodType = iCFPeriodType;
  SetUpCashflow(iMainObject);
}

// Turns the run quarterly in advance and keeps its yield and value aside for
// ResetAfterTrueEquivalentYieldCalc. Both are read before the set-up, which sets them to zero. The
// value is put back at once, while the yield stays zero until one is set.
void TORUCashflow::SetForTrueEquivalentYieldCalc() {
  const double yield = FEquivalentYield;
  const double value = DCFValue;
  FSavedEquivalentYield = yield;
  FSavedDCFValue = value;
  SetUpMainObjectAgain(true);
  DCFValue = value;
}

// When the mode is on already, the saved figures are left alone and the value is taken from them,
// so those of the plain run are not overwritten by a true-equivalent one.
void TORUCashflow::SetAgainForTrueEquivalentYieldCalc() {
  if (!FIsTrueEquivalentYieldCalc) {
    SetForTrueEquivalentYieldCalc();
    return;
  }
  // What ResetAfterTrueEquivalentYieldCalc then SetForTrueEquivalentYieldCalc
  // would leave, without setting the previous run up in between.
  SetUpMainObjectAgain(true, true);
  DCFValue = FSavedDCFValue;
}

// Does nothing outside the mode. The value and the yield are put back after the set-up, which
// clears them; a yield other than zero is laid on the periods and the exit valuations again.
void TORUCashflow::ResetAfterTrueEquivalentYieldCalc() {
  if (!FIsTrueEquivalentYieldCalc) return;
  SetUpMainObjectAgain(false, true);
  DCFValue = FSavedDCFValue;
  SetEquivalentYield(FSavedEquivalentYield);
}

// ---- values and solvers -------------------------------------------------------

double TORUCashflow::GetDCFValueForRateForObjectWithoutPurchaseCosts(double iRate, TORUCashFlowObject* iObj) {
  // The income of the object's periods plus its exit values, both at iRate and without loans. A
  // solve calls this at each trial only when the amounts cannot be added up into terms.
  double value = 0;
  for (const TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
    if (period) value += period->GetDiscountedNetIncomeWithoutLoans(iRate);
  value += GetResidualValueDiscountedWithoutPurchForRateForObject(iObj, iRate);
  // A trial rate can drive the figure to infinity or to no number at all; raising keeps such a
  // figure out of the search.
  if (!std::isfinite(value)) throw EOverflow("Floating point overflow");
  return value;
}

// The counterpart of the walk above: the same amounts added up by period number and not yet
// discounted, so that they do for any rate.
void TORUCashflow::AddDiscountTermsForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms) const {
  for (const TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
    if (period) period->AddDiscountTerms(ioTerms, 1);
}

// One walk fills both terms, so that the solve with loans that follows needs none of its own.
void TORUCashflow::AddDiscountTermsWithLoansForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms,
                                                      TORUDiscountTerms& ioWithLoans) const {
  for (const TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
    if (period) period->AddDiscountTermsWithLoans(ioTerms, ioWithLoans, 1);
}

void TORUCashflow::AddDiscountTermsWithoutCapExForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms,
                                                         TORUDiscountTerms& ioWithoutCapEx) const {
  for (const TORUBaseCashflowPeriod* period : PeriodsOf(iObj))
    if (period) period->AddDiscountTermsWithoutCapEx(ioTerms, ioWithoutCapEx, 1);
}

// While this is on, a solve with capital expenditure in may also leave terms without it for a
// later solve of the same object.
void TORUCashflow::KeepTermsWithoutCapEx(bool iKeep) {
  FKeepTermsWithoutCapEx = iKeep;
  if (!iKeep) FTermsWithoutCapEx.clear();
}

// These terms hold only while the run switch has the periods leave capital expenditure out. They
// are moved out and erased, so each is used once.
bool TORUCashflow::TakeTermsWithoutCapEx(const TORUObject* iObj, TORUDiscountTerms& oTerms) {
  if (FTermsWithoutCapEx.empty()) return false;
  if (!FPeriodsRunIgnoreCapEx) return false;  // else every period ignores it
  auto found = FTermsWithoutCapEx.find(iObj);
  if (found == FTermsWithoutCapEx.end()) return false;
  oTerms = std::move(found->second);
  FTermsWithoutCapEx.erase(found);
  return true;
}

// Puts terms that are gathered already at hand for the next solve. The counts of writes to the
// switches go with them, so that TakeOfferedTerms can see whether one has been set since. A new
// offer takes the place of the last.
void TORUCashflow::OfferTerms(const TORUObject* iObj, TORUDiscountTerms&& iTerms,
                              TORUDiscountTerms&& iWithoutCapEx) {
  TOfferedTerms offered{
      iObj,
      {TORUBaseCashflowPeriod::IgnoreCapExWrites(false), TORUBaseCashflowPeriod::IgnoreCapExWrites(true)},
      FRunIgnoreCapExSets,
      std::move(iTerms),
      std::move(iWithoutCapEx)};
  FOfferedTerms = std::move(offered);
}

// The place for terms without capital expenditure holds those with loans here; WithLoans tells
// which of the two it is.
void TORUCashflow::OfferTermsWithLoans(const TORUObject* iObj,
                                       const std::array<std::uint64_t, 2>& iLoansWrites,
                                       TORUDiscountTerms&& iTerms, TORUDiscountTerms&& iWithLoans) {
  OfferTerms(iObj, std::move(iTerms), std::move(iWithLoans));
  FOfferedTerms->WithLoans = true;
  FOfferedTerms->LoansWrites = iLoansWrites;
}

bool TORUCashflow::TakeOfferedTerms(const TORUObject* iObj, TORUDiscountTerms& oTerms,
                                    TORUDiscountTerms& oOther, bool iWithLoans) {
  if (!FOfferedTerms) return false;
  // Taken out before it is tested, so an offer that does not fit this solve is dropped and not
  // tried on a later one.
  TOfferedTerms offered = std::move(*FOfferedTerms);
  FOfferedTerms.reset();
  if (offered.Object != iObj || offered.CapExWrites[0] != TORUBaseCashflowPeriod::IgnoreCapExWrites(false) ||
      offered.CapExWrites[1] != TORUBaseCashflowPeriod::IgnoreCapExWrites(true) ||
      offered.RunCapExSets != FRunIgnoreCapExSets || offered.WithLoans != iWithLoans)
    return false;
  if (iWithLoans && (offered.LoansWrites[0] != TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(false) ||
                     offered.LoansWrites[1] != TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true)))
    return false;
  oTerms = std::move(offered.Terms);
  oOther = std::move(offered.WithoutCapEx);
  return true;
}

double TORUCashflow::GetDCFValueForRateForObjectWithPurchaseCosts(double iRate, TORUCashFlowObject* iObj) {
  return ReduceByPurchaseCosts(iObj, GetDCFValueForRateForObjectWithoutPurchaseCosts(iRate, iObj), false);
}

// Turns a value before purchase costs into the price that leaves room for them. Without stamp
// duty, 1,050,000 at costs of 0.05 gives 1,050,000 / 1.05 = 1,000,000. An object that is no
// holding, or a holding without settings, bears no costs and keeps the value.
double TORUCashflow::ReduceByPurchaseCosts(TORUCashFlowObject* iObj, double iValue,
                                           bool iExitValuation) const {
  TORUHoldingObject* holding = AsHolding(iObj);
  if (!holding) return iValue;
  TORUHOValuationSettings* sets = holding->HoldingObjectValSets();
  if (!sets) return iValue;
  const double rate = iExitValuation && sets->DifferentCostsForIRRExit() ? sets->IRRExitPurchaseCosts()
                                                                         : sets->PurchaseCosts();
  // Stamp duty is charged in bands, so one division does not give the price and the band table
  // works it out. With no first period to carry a table, the plain rate is used.
  if (sets->StampDutyType() != sdtNone) {
    // The band table of the object's first period carries its stamp duty.
    if (const TORUBaseCashflowPeriod* first = PeriodForObject(0, iObj))
      return first->BandTable().GetOriginalCostIncludingPurchaseCosts(false, rate, iValue);
  }
  if (1 + rate == 0) throw EZeroDivide("Floating point division by zero");
  return iValue / (1 + rate);
}

void TORUCashflow::ReportMiss(const std::string& iWhat) const {
  if (FMainObject) FMainObject->ReportValuationError(iWhat, iWhat, FMainObject);
}

// Solves for the rate at which the method gives iValue. For the two DCF methods the periods are
// walked once into terms, which each trial then reads; another method, or amounts that cannot be
// added up into terms, are valued in full at each trial.
double TORUCashflow::DoBinaryIterationForDCFValue(double iValue, TORUCashFlowObject* iObj,
                                                  TORUDCFValuationMethod iValMethod) {
  if (!iObj) throw EArgumentError("A yield search needs an object to value");
  // A trial values the object by the method, or from its terms once they are
  // added up. The solve's function reads it through one pointer, which it
  // holds in place rather than on the heap.
  struct TTrial {
    TORUCashflow& Cashflow;
    TORUCashFlowObject* Object;
    TORUDCFValuationMethod Method;
    const TORUDiscountTerms* Terms = nullptr;
    bool WithCosts = false;
    double operator()(double iRate) const {
      if (!Terms) return (Cashflow.*Method)(iRate, Object);
      // The same sum as the method makes: the income, then the exit values, then the purchase
      // costs where the method takes them off. A figure that is not finite raises here as it does
      // there.
      double value = Terms->ValueAt(iRate) +
                     Cashflow.GetResidualValueDiscountedWithoutPurchForRateForObject(Object, iRate);
      if (!std::isfinite(value)) throw EOverflow("Floating point overflow");
      return WithCosts ? Cashflow.ReduceByPurchaseCosts(Object, value, false) : value;
    }
  } trialInputs{*this, iObj, iValMethod};
  const std::function<double(double)> trial = [inputs = &trialInputs](double iRate) {
    return (*inputs)(iRate);
  };
  // A DCF value's periods are added up once into terms, so that each trial
  // works out only the discount factors and the exit values.
  const bool withCosts = iValMethod == &TORUCashflow::GetDCFValueForRateForObjectWithPurchaseCosts;
  // The records of the run are numbered by their top periods, 0 on.
  const int periodNumbers = NumberOfCashflowPeriods();
  TORUDiscountTerms terms(periodNumbers);
  if (withCosts || iValMethod == &TORUCashflow::GetDCFValueForRateForObjectWithoutPurchaseCosts) {
    // The first solve of the object that KeepTermsWithLoansOf names adds up terms without and with
    // loans together; the second, announced by FReadTermsWithLoans, takes the kept ones in place
    // of a walk. A solve with purchase costs has no part in this.
    const bool kept = !withCosts && iObj == FTermsWithLoansObject;
    if (kept && FReadTermsWithLoans) {
      if (!FTermsWithLoans) throw EArgumentError("No terms with loans are kept");
      terms = std::move(*FTermsWithLoans);
      FTermsWithLoans.reset();
    } else if (kept && !FTermsWithLoans) {
      TORUDiscountTerms withLoans(periodNumbers);
      if (!TakeOfferedTerms(iObj, terms, withLoans, true))
        AddDiscountTermsWithLoansForObject(iObj, terms, withLoans);
      // Kept only when both came out usable; otherwise HasTermsWithLoansOf says no, and the solve
      // with loans cannot be made from them.
      if (terms.Usable() && withLoans.Usable())
        FTermsWithLoans = std::make_unique<TORUDiscountTerms>(std::move(withLoans));
    } else if (FIgnoreCapEx && TakeTermsWithoutCapEx(iObj, terms)) {
      // As the walk below would add them.
    } else if (FKeepTermsWithoutCapEx && !FIgnoreCapEx && (!AsHolding(iObj) || !ObjectHasLoanPeriods(iObj))) {
      // A holding with loan periods does not come here; it goes to the plain branch below.
      TORUDiscountTerms withoutCapEx(periodNumbers);
      if (!TakeOfferedTerms(iObj, terms, withoutCapEx))
        AddDiscountTermsWithoutCapExForObject(iObj, terms, withoutCapEx);
      // When no capital expenditure was left out, the two terms say the same, so the second is not
      // kept.
      if (terms.Usable() && withoutCapEx.Usable() && withoutCapEx.LeftOut())
        FTermsWithoutCapEx.insert_or_assign(iObj, std::move(withoutCapEx));
    } else if (TORUDiscountTerms unused; !TakeOfferedTerms(iObj, terms, unused)) {
      AddDiscountTermsForObject(iObj, terms);
    }
    if (terms.Usable()) {
      // Set only for usable terms: while Terms is null, the trial calls the method.
      trialInputs.Terms = &terms;
      trialInputs.WithCosts = withCosts;
    }
  }
  // Each residual's exit years are counted on the solve's first trial and
  // kept for the rest, and its exit value gathered into terms.
  FExitTermsObject = nullptr;
  // Puts the flag back and forgets the terms' object even when a trial raises, so that neither the
  // years nor the exit terms are read by a later solve.
  struct TKeepYears {
    bool& Keep;
    bool Was;
    const TORUCashFlowObject*& TermsObject;
    ~TKeepYears() {
      Keep = Was;
      TermsObject = nullptr;
    }
  } keep{FKeepTempHolderYears, std::exchange(FKeepTempHolderYears, true), FExitTermsObject};
  const double result = SolveDCFEquivalentYield(iValue, iObj->GetDCFEquivalentYieldStartingGuess(), trial);
  // Zero is taken to mean that no rate was found; the miss is reported on the main object and zero
  // is still returned.
  if (result == 0) ReportMiss("Cannot calculate an accurate enough DCF Equivalent Yield");
  return result;
}

// Called before the first solve of the pair. What was kept for an earlier object is dropped, so
// terms are kept for one object at a time.
void TORUCashflow::KeepTermsWithLoansOf(const TORUCashFlowObject* iObj) {
  ForgetTermsWithLoans();
  FTermsWithLoansObject = iObj;
}

bool TORUCashflow::HasTermsWithLoansOf(const TORUCashFlowObject* iObj) const {
  return iObj && iObj == FTermsWithLoansObject && FTermsWithLoans;
}

double TORUCashflow::EquivalentYieldWithLoansFromKeptTerms(double iValue, TORUCashFlowObject* iObj) {
  if (!HasTermsWithLoansOf(iObj)) throw EArgumentError("No terms with loans are kept for the object");
  // The solve moves the kept terms out, so they do for one solve only; the guard clears what is
  // left, the flag included, when it ends or raises.
  FReadTermsWithLoans = true;
  struct TRead {
    TORUCashflow& Cashflow;
    ~TRead() { Cashflow.ForgetTermsWithLoans(); }
  } read{*this};
  return EquivalentYieldWithoutPurchaseCostsForValueForObj(iValue, iObj);
}

void TORUCashflow::ForgetTermsWithLoans() {
  FTermsWithLoansObject = nullptr;
  FTermsWithLoans.reset();
  FReadTermsWithLoans = false;
}

double TORUCashflow::EquivalentYieldWithoutPurchaseCostsForValueForObj(double iValue,
                                                                       TORUCashFlowObject* iObj) {
  return DoBinaryIterationForDCFValue(iValue, iObj,
                                      &TORUCashflow::GetDCFValueForRateForObjectWithoutPurchaseCosts);
}

double TORUCashflow::EquivalentYieldWithPurchaseCostsForValueForObj(double iValue, TORUCashFlowObject* iObj) {
  return DoBinaryIterationForDCFValue(iValue, iObj,
                                      &TORUCashflow::GetDCFValueForRateForObjectWithPurchaseCosts);
}

// The target is the exit value before discounting and after purchase costs. The income of the
// periods plays no part, so no terms are added up for it.
double TORUCashflow::ExitEqYieldWithSaleCostsForValueForObj(double iValue, TORUCashFlowObject* iObj) {
  return DoBinaryIterationForDCFValue(iValue, iObj, &TORUCashflow::ExitValueWithPurchaseCostsForRate);
}

double TORUCashflow::ExitValueWithPurchaseCostsForRate(double iRate, TORUCashFlowObject* iObj) {
  return GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(iRate, iObj);
}

void TORUCashflow::SetEquivalentYield(double iRate) {
  FEquivalentYield = iRate;
  // Zero is what a failed solve gives: it is kept as the yield, but the rates stay as they were.
  if (iRate == 0) return;
  FReusableSetUp.reset();  // the records' own rates are gone
  // Both halves of the DCF value are put at the one yield, the income here and the exit values
  // below.
  for (auto& period : FPeriods) period->SetEquivalentRates(iRate);
  SetEquivalentRatesForResiduals();
}

// The capital expenditure in the run at the rates held now, which SetUpAndSolveForDCFValue adds
// back to the value.
double TORUCashflow::GetDCFValueForCapitalExpenditures() {
  double value = 0;
  for (auto& period : FPeriods) value += period->GetCapitalExpenditureCostsDiscounted();
  for (auto& holder : FHolders) {
    // The holders of holdings have no ResidualObject and are passed over, since what they sum has
    // holders of its own and would count twice.
    if (holder->ResidualObject && ResidualIsIgnoredCapEx(*holder, true))
      value += holder->ResidualValueDiscountedWithoutPurchaseCosts();
  }
  return value;
}

// ---- IRR ----------------------------------------------------------------------

void TORUCashflow::GetArrayOfIRRCashflow(TArrayOfDouble& ioCashflowArray) const {
  // One amount for each top period in order, the extra period last, so the sale price comes in the
  // last element.
  ioCashflowArray.assign(FPeriods.size(), 0.0);
  for (size_t i = 0; i < FPeriods.size(); ++i) ioCashflowArray[i] = FPeriods[i]->GetNetIncome();
}

void TORUCashflow::GetArrayOfIRRCashflowWithoutLoans(TArrayOfDouble& ioCashflowArray) const {
  ioCashflowArray.assign(FPeriods.size(), 0.0);
  for (size_t i = 0; i < FPeriods.size(); ++i) ioCashflowArray[i] = FPeriods[i]->GetNetIncomeWithoutLoan();
}

// Each period's pair summed over its children in order, as the period's own
// GetNetIncomeAndWithoutLoan() sums them; the portfolio periods at one place
// are summed together, estate by estate, each estate's periods read while in cache.
void TORUCashflow::GetArraysOfIRRCashflow(TArrayOfDouble& ioCashflowArray,
                                          TArrayOfDouble& ioWithoutLoans) const {
  const size_t count = FPeriods.size();
  ioCashflowArray.assign(count, 0.0);
  ioWithoutLoans.assign(count, 0.0);
  int children = 0;
  // Top periods may differ in their number of children, so the columns go up to the widest, and a
  // top period without the i-th child is passed over.
  for (const auto& period : FPeriods) children = std::max(children, period->NumberOfChildren());
  std::vector<const TORUBaseCashflowPeriod*> column(count);
  std::vector<const TORUPortfolioCashflowPeriod*> portfolios(count);
  TArrayOfDouble net(count);
  TArrayOfDouble without(count);
  for (int i = 0; i < children; ++i) {
    bool allPortfolios = true;
    for (size_t r = 0; r < count; ++r) {
      column[r] = FPeriods[r]->Child(i);
      portfolios[r] = ORUKindCast<const TORUPortfolioCashflowPeriod>(column[r]);
      // A missing child does not speak against the shared way; a child of another kind does, and
      // the column is then worked out period by period.
      if (column[r] && !portfolios[r]) allPortfolios = false;
    }
    if (allPortfolios)
      TORUPortfolioCashflowPeriod::GetNetIncomesAndWithoutLoanAcross(portfolios.data(), count, net.data(),
                                                                     without.data());
    // Added column by column, so each top period gets its children's figures in their order; with
    // doubles another order could change the last bit.
    for (size_t r = 0; r < count; ++r) {
      if (!column[r]) continue;
      if (!allPortfolios) column[r]->GetNetIncomeAndWithoutLoan(net[r], without[r]);
      ioCashflowArray[r] += net[r];
      ioWithoutLoans[r] += without[r];
    }
  }
}

// Lays the given prices on the main object's first period and on its last, the extra one; a price
// left out keeps what the set-up booked. The periods then differ from what a set-up makes, so it
// is not reused.
void TORUCashflow::BookPrices(std::optional<double> iPurch, std::optional<double> iSale) {
  if (FPeriods.empty()) throw EArgumentError("The cash flow has not been set up");
  FReusableSetUp.reset();
  if (iPurch) {
    if (TORUBaseCashflowPeriod* first = MainPeriod(0)) first->SetPurchasePrice(*iPurch);
  }
  if (iSale) {
    if (TORUBaseCashflowPeriod* last = MainPeriod(NumberOfCashflowPeriods() - 1)) last->SetSalePrice(*iSale);
  }
}

double TORUCashflow::CalculateIRRValueFromPrices(double iPurch, double iSale) {
  BookPrices(iPurch, iSale);
  TArrayOfDouble amounts;
  GetArrayOfIRRCashflow(amounts);
  const double irr = AnnualIRR(FSettings->IRRGuess(), amounts, FSettings->CashflowPeriods());
  // Amounts that change sign more than once can have more than one rate of return, so the object
  // carries a warning beside the figure.
  if (FMainObject) FMainObject->IRRDoubleSignChangeWarning = CheckIRRArrayForDoubleSignChange(amounts);
  return irr;
}

double TORUCashflow::CalculateIRRValuesFromPrices(double iPurch, double iSale, double& oWithoutLoans) {
  BookPrices(iPurch, iSale);
  TArrayOfDouble amounts;
  TArrayOfDouble withoutLoans;
  // One booking and one walk serve both rates. The warning below is set from the amounts with
  // loans only.
  GetArraysOfIRRCashflow(amounts, withoutLoans);
  const double irr = AnnualIRR(FSettings->IRRGuess(), amounts, FSettings->CashflowPeriods());
  if (FMainObject) FMainObject->IRRDoubleSignChangeWarning = CheckIRRArrayForDoubleSignChange(amounts);
  oWithoutLoans = AnnualIRR(FSettings->IRRGuess(), withoutLoans, FSettings->CashflowPeriods());
  return irr;
}

// Leaves the object's sign-change warning as the last run with loans set it.
double TORUCashflow::CalculateIRRValueWithoutLoansFromPrices(double iPurch, double iSale) {
  BookPrices(iPurch, iSale);
  TArrayOfDouble amounts;
  GetArrayOfIRRCashflowWithoutLoans(amounts);
  return AnnualIRR(FSettings->IRRGuess(), amounts, FSettings->CashflowPeriods());
}

double TORUCashflow::CalculatePurchasePriceFromIRRAndSale(double iIRR, double iSale) {
  BookPrices(std::nullopt, iSale);
  const double periodic = PeriodicRateFromAnnual(FSettings->CashflowPeriods(), iIRR);
  TORUHoldingObject* holding = AsHolding(FMainObject);
  // Loans that follow the purchase price change the amounts as the price changes, so the price
  // cannot be worked out in one step and is searched for.
  if (holding && holding->AreTherePurchasePriceTrackingLoans())
    return DoBinaryItterationForPurchasePrice(iIRR, iSale);
  TArrayOfDouble amounts;
  GetArrayOfIRRCashflow(amounts);
  return ReduceByPurchaseCosts(FMainObject, PresentValueInFirstPeriod(amounts, periodic), false);
}

double TORUCashflow::DoBinaryItterationForPurchasePrice(double iScaledIRR, double iSale) {
  TORUHoldingObject* holding = AsHolding(FMainObject);
  if (!holding) throw EArgumentError("A purchase price search needs a holding object");
  // The value at 10 per cent a year, after purchase costs, gives the search a price to start from.
  const double startMax = GetDCFValueForRateForObjectWithPurchaseCosts(0.1, holding);
  const double result = SolvePurchasePriceForIRR(iScaledIRR, startMax, [&](double iPrice) {
    // The price goes on the object and the run is made again at each trial, because the loans that
    // follow it are set up from it. The object is left with the price of the last trial.
    holding->SetPurchasePrice(iPrice);
    DoIRRCashflow(holding);
    return CalculateIRRValueFromPrices(iPrice, iSale);
  });
  if (result == 0) ReportMiss("Cannot calculate an accurate enough purchase price");
  return result;
}

double TORUCashflow::CalculateSalePriceFromIRRAndPurchase(double iIRR, double iPurch) {
  // Only the purchase is booked; the sale is what the balancing amount in the last period is
  // worked out for.
  BookPrices(iPurch, std::nullopt);
  const double periodic = PeriodicRateFromAnnual(FSettings->CashflowPeriods(), iIRR);
  TArrayOfDouble amounts;
  GetArrayOfIRRCashflow(amounts);
  const double net = BalancingAmountInLastPeriod(amounts, periodic);
  TORUHoldingObject* holding = AsHolding(FMainObject);
  TORUHOValuationSettings* sets = holding ? holding->HoldingObjectValSets() : nullptr;
  const double saleCosts = sets ? sets->SaleCosts() : 0;
  // The balancing amount is what is left after sale costs, so the price is that amount over one
  // less the cost rate: 980,000 at 0.02 gives 1,000,000.
  if (1 - saleCosts == 0) throw EZeroDivide("Floating point division by zero");
  return net / (1 - saleCosts);
}

// ---- exit values --------------------------------------------------------------

TORUResidualHolder* TORUCashflow::AddResidualHolder() {
  FHolders.push_back(std::make_unique<TORUResidualHolder>());
  return FHolders.back().get();
}

TORUResidualHolder* TORUCashflow::AddTempResidualHolder() {
  FTempHolders.push_back(std::make_unique<TORUResidualHolder>());
  return FTempHolders.back().get();
}

// Goes by the object's id and not its address, so objects with the same id share a holder.
TORUResidualHolder* TORUCashflow::GetResidualHolderForObj(const TORUObject* iObj) const {
  return iObj ? FHolderIndex.Find(iObj->ORUID()) : nullptr;
}

// Walks iRoot and everything below it in order, taking a data object's exit valuation before those
// of its children. The stack takes the place of recursion.
void TORUCashflow::TakeResidualObjectsBelow(TORUCashFlowObject& iRoot, TResidualList& ioResiduals) {
  std::vector<std::pair<TORUCashFlowObject*, int>> open{{&iRoot, -1}};
  while (!open.empty()) {
    TORUCashFlowObject* node = open.back().first;
    // Place -1 stands for the object itself and 0 on for its children. The step is counted here,
    // before a push can move the stack.
    const int at = open.back().second++;
    if (at < 0) {
      if (auto* data = ORUKindCast<TORUDataObject>(node)) {
        const TORUGlobalValuationSettings* global = data->GlobalValuationSettings();
        // A property sold before the run ends has nothing left to value at the exit.
        const bool soldBeforeTheEnd =
            data->UsePropertySaleDate() && global && global->EndDate() > data->PropertySaleDate();
        if (!soldBeforeTheEnd)
          if (std::unique_ptr<TORUResidual> residual = data->GetResidualObject())
            ioResiduals.emplace_back(data->ORUID(), std::move(residual));
      }
    } else if (at == node->NumberOfChildren()) {
      open.pop_back();
    } else {
      // A holding's units were last read a whole walk ago: asked for ahead.
      if (ORUKindIs<TORUHoldingObject>(node)) node->PrefetchChildUnitsAhead(at);
      if (auto* child = ORUKindCast<TORUCashFlowObject>(node->Child(at))) open.emplace_back(child, -1);
    }
  }
}

// The solves' copies, lists and trees name residuals by their place in FResiduals, so they have to
// go whenever that list is changed.
void TORUCashflow::ForgetSolveCopies() {
  FTakenExitTrees.clear();
  FTempHolders.clear();  // they name the residuals
  FTempHolderCosts.clear();
  FSolveExits.clear();
  ForgetTempResidualSlices();
  FTempResidualsByKey.clear();
  FNextResidualOfKey.clear();
  FTempResiduals.clear();
  FTempResidualsMade = false;
}

// FPlainResiduals keeps a plain set-up's exit valuations as patterns, which a reused run copies in
// place of asking every object again. FResiduals is what the holders are built on: the patterns'
// copies or the objects' own. iKeepExitValuations leaves the residuals as they are; iStandingSetUp
// says that the periods were reused, without which the patterns belong to another run.
void TORUCashflow::SetUpResidualHolders(bool iKeepExitValuations, bool iStandingSetUp) {
  ForgetSolveCopies();
  FTakenExitFigures.clear();  // only this call's residual walk takes any
  if (!iKeepExitValuations) {
    // A fresh set-up drops the patterns. At the first reuse the run's own exit valuations become
    // them, unless they were switched; later plain runs first try to keep the copies there are,
    // which saves building the holders too.
    if (!iStandingSetUp)
      FPlainResiduals.clear();
    else if (FPlainResiduals.empty() && !FResidualsOnTrueEquivalentBasis)
      FPlainResiduals = std::move(FResiduals);
    else if (!FIsTrueEquivalentYieldCalc && (KeepQuarterlyCopiesAsPlain() || KeepPlainCopies()))
      return;
    FPlainCopiesMade = false;
    FResiduals.clear();
    FResidualsForTrueEquivalent = false;
    FResidualsOnTrueEquivalentBasis = false;
    if (!FMainObject) return;
    FCopiesOfPlainAsTheyWere = false;
    // Without patterns the exit valuations taken along with the periods are used while they fit,
    // else the objects are asked.
    if (FPlainResiduals.empty()) {
      if (!TakeResidualsWithUnitExits()) TakeResidualObjectsBelow(*FMainObject, FResiduals);
    } else {
      const bool allCopies = CopyPlainResiduals();
      FCopiesOfPlainAsTheyWere = allCopies && FIsTrueEquivalentYieldCalc;
      FPlainCopiesMade = allCopies && !FIsTrueEquivalentYieldCalc;
    }
    // Whether a copy is on the basis already is read before it is switched: only if the switch has
    // nothing to change can the copies serve a plain run later.
    if (FIsTrueEquivalentYieldCalc)
      for (auto& entry : FResiduals) {
        if (!entry.second->OnTrueEquivalentBasis()) FCopiesOfPlainAsTheyWere = false;
        entry.second->SetForTrueEquivalentYieldCalc();
      }
    FResidualsForTrueEquivalent = FIsTrueEquivalentYieldCalc;
    FResidualsOnTrueEquivalentBasis = FIsTrueEquivalentYieldCalc;
    if (FIsTrueEquivalentYieldCalc) FTakenExitFigures.clear();
  } else if (!FHolders.empty()) {
    // The holders were built from these residuals, which nothing has changed
    // since (a change of rate stops them being kept): only the main holding's
    // switch, on the holder built last, is put back.
    if (auto* ho = dynamic_cast<TORUHOResidualHolder*>(FHolders.back().get()))
      ho->IgnoreCapEx = FRunIgnoreCapEx;
    return;
  }
  RebuildResidualHolders(true);
}

namespace {
// The rate a fresh exit valuation of iObject starts at, when it is known here.
std::optional<double> ExitValuationRate(TORUCashFlowObject* iObject) {
  // No rate is given for a tenancy without settings or for a kind that is neither tenancy nor
  // cost; the callers then treat the exit valuation as one that has moved.
  if (auto* tenancy = ORUKindCast<TORUTenancy>(iObject)) {
    if (const TORUTenancyValuationSettings* set = tenancy->TenValSets()) return set->ExitCapRate();
  } else if (const auto* cost = ORUKindCrossCast<IORUCashflowCost>(iObject)) {
    return cost->CashflowCostRate();
  }
  return std::nullopt;
}
}  // namespace

bool TORUCashflow::ResidualsOnTrueEquivalentBasis() const {
  // Only rates have changed the gathered trees since.
  if (TakenExitTreesStand()) return FTakenOnTrueEquivalentBasis;
  return std::all_of(FResiduals.begin(), FResiduals.end(),
                     [](const auto& r) { return r.second->OnTrueEquivalentBasis(); });
}

// True only when each exit valuation still has the rate its object gives now; one that differs, or
// one not known, is enough for false.
bool TORUCashflow::ExitValuationsAtObjectsRates() const {
  return std::all_of(FResiduals.begin(), FResiduals.end(), [](const auto& r) {
    const std::optional<double> rate = ExitValuationRate(r.second->ORUDataObject());
    return rate && *rate == r.second->ExitCapRate();
  });
}

// Fills FResiduals from the patterns in their order. A pattern is copied only while its rate is
// still its object's; otherwise the object is asked anew. The answer is true only when every one
// was a copy, and only then may the list be kept whole later.
bool TORUCashflow::CopyPlainResiduals() {
  FResiduals.reserve(FPlainResiduals.size());
  bool allCopies = true;
  for (auto& [key, kept] : FPlainResiduals) {
    TORUCashFlowObject* object = kept->ORUDataObject();
    const std::optional<double> rate = ExitValuationRate(object);
    std::unique_ptr<TORUResidual> residual;
    if (rate && *rate == kept->ExitCapRate()) {
      residual = kept->CopyResidualObject();
      residual->SetRates(*rate);  // a record sharing the tree may have moved it
    } else if (auto* data = ORUKindCast<TORUDataObject>(object)) {
      residual = data->GetResidualObject();  // its rate moved since: made afresh
      allCopies = false;
    }
    if (residual)
      FResiduals.emplace_back(key, std::move(residual));
    else
      allCopies = false;
  }
  return allCopies;
}

namespace {
// Each copy is unshared and at its object's exit rate, as is the entry it copies.
bool CopiesStandAsKept(const TORUCashflow::TResidualList& iCopies, const TORUCashflow::TResidualList& iKept) {
  // The lists are matched by place, so both callers compare their lengths first.
  for (size_t i = 0; i < iCopies.size(); ++i) {
    const TORUResidual& kept = *iKept[i].second;
    const TORUResidual& copy = *iCopies[i].second;
    const std::optional<double> rate = ExitValuationRate(kept.ORUDataObject());
    if (copy.HasBeenCloned() || !rate || *rate != kept.ExitCapRate() || copy.ExitCapRate() != *rate)
      return false;
  }
  return true;
}
}  // namespace

// After a true-equivalent run whose switch had nothing to change, the copies are what a plain
// set-up would make, so they are kept with their holders. Their rates are set again, though equal,
// because a record sharing a tree may have moved it.
bool TORUCashflow::KeepQuarterlyCopiesAsPlain() {
  if (!FCopiesOfPlainAsTheyWere || !FResidualsForTrueEquivalent || FHolders.empty() ||
      FResiduals.size() != FPlainResiduals.size())
    return false;
  if (!CopiesStandAsKept(FResiduals, FPlainResiduals)) return false;
  // Copies CopyPlainResiduals would make again, and the holders built from them.
  for (auto& entry : FResiduals) entry.second->SetRates(entry.second->ExitCapRate());
  FCopiesOfPlainAsTheyWere = false;
  FResidualsForTrueEquivalent = false;
  FResidualsOnTrueEquivalentBasis = false;
  if (auto* ho = dynamic_cast<TORUHOResidualHolder*>(FHolders.back().get()))
    ho->IgnoreCapEx = FRunIgnoreCapEx;
  return true;
}

// The same for a plain run that follows another plain one. Every holding's switch is put back
// here, since SetIgnoreCapEx sets them all.
bool TORUCashflow::KeepPlainCopies() {
  if (!FPlainCopiesMade || FResidualsForTrueEquivalent || FHolders.empty() ||
      FResiduals.size() != FPlainResiduals.size())
    return false;
  if (!CopiesStandAsKept(FResiduals, FPlainResiduals)) return false;
  // As CopyPlainResiduals would copy them, and the holders as built from them.
  for (auto& entry : FResiduals) entry.second->SetRates(entry.second->ExitCapRate());
  for (auto& holder : FHolders)
    if (auto* ho = dynamic_cast<TORUHOResidualHolder*>(holder.get())) ho->IgnoreCapEx = FRunIgnoreCapEx;
  return true;
}

// Makes all copies at once, for a change that has to reach each of them; a solve has them made one
// by one as they are needed.
void TORUCashflow::MakeTempResiduals() {
  if (FTempResidualsMade) return;
  FTempResidualsMade = true;
  for (size_t i = 0; i < FResiduals.size(); ++i) TempResidual(i);
}

// Trial rates and exit bases are laid on this copy and not on the run's own residual, which the
// holders show. It is made at the first asking and kept until ForgetSolveCopies.
TORUResidual& TORUCashflow::TempResidual(size_t iIndex) {
  if (FTempResiduals.size() < FResiduals.size()) FTempResiduals.resize(FResiduals.size());
  std::unique_ptr<TORUResidual>& copy = FTempResiduals[iIndex];
  if (!copy) copy = FResiduals[iIndex].second->CopyResidualObject();
  return *copy;
}

// Makes the holders anew from FResiduals, one for each in order. Figures taken during the set-up
// are matched by place, so they are used only when asked for and when there is one for each
// residual, and they are cleared after one use.
void TORUCashflow::RebuildResidualHolders(bool iTakenFigures) {
  FHolderIndex.clear();
  FHoldingHolders.clear();
  FHolders.clear();
  FHolders.reserve(FResiduals.size());
  FHolderIndex.reserve(FResiduals.size());
  const bool taken = iTakenFigures && FTakenExitFigures.size() == FResiduals.size();
  for (size_t i = 0; i < FResiduals.size(); ++i) {
    const auto& [key, residual] = FResiduals[i];
    TORUResidualHolder* holder = AddResidualHolder();
    holder->DataObjectID = key;
    holder->ResidualObject = residual.get();
    holder->DataObject = residual->ORUDataObject();
    if (taken && FTakenExitFigures[i].Valued) {
      holder->SetResidualValueDiscountedWithoutPurchaseCosts(FTakenExitFigures[i].Discounted);
      holder->SetResidualValueNoDiscountWithoutPurchaseCosts(FTakenExitFigures[i].NoDiscount);
    } else {
      // One valuation gives both figures, as the discounted one is worked out from the other.
      const double value = residual->GetValueNoDiscount();
      holder->SetResidualValueDiscountedWithoutPurchaseCosts(residual->Discounted(value));
      holder->SetResidualValueNoDiscountWithoutPurchaseCosts(value);
    }
    FHolderIndex.emplace(key, holder);
  }
  FTakenExitFigures.clear();
  // Comes last, because a holding's holder is put together from those found in the index just
  // filled.
  if (TORUHoldingObject* holding = AsHolding(FMainObject)) SetUpResidualHolderForHoldingObj(holding);
}

namespace {
struct TNoHoldingSteps {
  void operator()(const TORUObject*, bool) const {}
};

// iVisit(object) for each data object below iHolding and each child of one,
// in the order of the holding's list of all data objects, without the list;
// iHoldingStep(holding, true) before the visits below each holding within
// and iHoldingStep(holding, false) after them.
template <class F, class G = TNoHoldingSteps>
void ForEachDataObjectBelow(const TORUHoldingObject& iHolding, F&& iVisit, G&& iHoldingStep = {}) {
  // Each entry holds a holding and the next child to visit; at the number of children the holding
  // is left. A data object is visited with its own children but no deeper.
  std::vector<std::pair<const TORUObject*, int>> open{{&iHolding, 0}};
  while (!open.empty()) {
    const TORUObject* node = open.back().first;
    const int at = open.back().second++;
    if (at == node->NumberOfChildren()) {
      open.pop_back();
      // The outermost holding is not reported, on entering or on leaving, as the caller started
      // with it.
      if (!open.empty()) iHoldingStep(node, false);
      continue;
    }
    TORUObject* child = node->Child(at);
    if (ORUKindIs<TORUDataObject>(child)) {
      iVisit(child);
      for (int j = 0; j < child->NumberOfChildren(); ++j) iVisit(child->Child(j));
    } else if (ORUKindIs<TORUHoldingObject>(child)) {
      iHoldingStep(child, true);
      open.emplace_back(child, 0);
    }
  }
}
}  // namespace

void TORUCashflow::SetUpResidualHolderForHoldingObj(TORUHoldingObject* iObj) {
  // One walk below iObj finds each data object's holder once: the data
  // objects below a holding within are a run of the walk's. A holding's
  // holder, added to the index later, only answers an id that had none.
  struct THoldingRun {
    const TORUObject* Holding;
    size_t First;
    size_t End;
  };
  // Runs are kept as places in objects: with five visits, of which the third and fourth lie in an
  // inner holding, the outer run is 0 to 5 and the inner one 2 to 4, the end not included.
  std::vector<THoldingRun> holdings{{iObj, 0, 0}};  // each before those within it
  // The holdings within that the walk is in, by their places in holdings.
  std::vector<size_t> open;
  std::vector<const TORUObject*> objects;
  std::vector<const TORUResidualHolder*> found;
  ForEachDataObjectBelow(
      *iObj,
      [&](const TORUObject* iDataObject) {
        objects.push_back(iDataObject);
        found.push_back(GetResidualHolderForObj(iDataObject));
      },
      [&](const TORUObject* iHolding, bool iEntering) {
        if (iEntering) {
          open.push_back(holdings.size());
          holdings.push_back({iHolding, objects.size(), 0});
        } else {
          holdings[open.back()].End = objects.size();
          open.pop_back();
        }
      });
  holdings.front().End = objects.size();
  for (size_t h = 0; h < holdings.size(); ++h) {
    auto holder = std::make_unique<TORUHOResidualHolder>();
    holder->DataObjectID = holdings[h].Holding->ORUID();
    holder->IgnoreCapEx = FRunIgnoreCapEx;
    for (size_t i = holdings[h].First; i < holdings[h].End; ++i) {
      // An id that had no holder during the walk may have got one since, from a holding added in
      // an earlier turn, so it is looked up again; in the first turn none has been added.
      const TORUResidualHolder* child = found[i] || h == 0 ? found[i] : GetResidualHolderForObj(objects[i]);
      if (child) holder->AddChildResidualHolder(child);
    }
    FHolderIndex.emplace(holder->DataObjectID, holder.get());
    FHoldingHolders.push_back(holder.get());
    FHolders.push_back(std::move(holder));
  }
}

// Drops the trial holders and exits but keeps the copies of the residuals, which ForgetSolveCopies
// drops.
void TORUCashflow::ResetTempResiduals() {
  FTempHolders.clear();
  FTempHolderCosts.clear();
  FSolveExits.clear();
}

void TORUCashflow::ForgetTempResidualSlices() {
  FTempResidualSliceOf.Clear();
  FTempResidualSlices.clear();
  FTempResidualPlaces.clear();
}

// Gives the places in FResiduals that count for iObj, as a slice of one shared list, remembered by
// the object's address. The span points into that list, so it is good only until another object's
// slice is made.
std::span<const size_t> TORUCashflow::TempResidualsOf(TORUCashFlowObject* iObj) {
  const auto sliceAt = [this](int iSlice) {
    const auto [first, count] = FTempResidualSlices[static_cast<size_t>(iSlice)];
    return std::span<const size_t>(FTempResidualPlaces.data() + first, count);
  };
  // Keyed by the object's address as a TORUObject, whatever the pointer's type.
  const TORUObject* object = iObj;
  if (const int found = FTempResidualSliceOf.Find(object); found >= 0) return sliceAt(found);
  if (!object) return {};
  // Built once per run: the residuals of the object's data objects, in order.
  const size_t count = FResiduals.size();
  // Residuals with the same id are chained by place: ids A, B, A give 0 for A, 1 for B and a link
  // from 0 to 2, and count ends a chain. Filled from the back, so that each chain runs upwards.
  if (FTempResidualsByKey.empty()) {
    FTempResidualsByKey.reserve(count);
    FNextResidualOfKey.assign(count, count);
    FTempResidualSliceOf.Reserve(count);
    for (size_t i = count; i-- > 0;) {
      const auto [first, added] = FTempResidualsByKey.try_emplace(FResiduals[i].first, i);
      if (!added) FNextResidualOfKey[i] = std::exchange(*first, i);
    }
  }
  std::vector<size_t>& places = FTempResidualPlaces;
  // The list of an object met below a holding is a slice of the holding's:
  // a data object's is what its own key takes, a holding's what the visits
  // within it take, in the same order as its own walk would.
  const auto keepSlice = [&](const TORUObject* iObject, size_t iFirst) {
    // The slice is added only when the object is newly entered, so slice numbers stay in step with
    // the keys and the first slice of an object stays.
    if (FTempResidualSliceOf.Insert(iObject, static_cast<int>(FTempResidualSlices.size())))
      FTempResidualSlices.emplace_back(iFirst, places.size() - iFirst);
  };
  const auto take = [&](const TORUObject* iObject) {
    const size_t first = places.size();
    if (const size_t* firstOfKey = FTempResidualsByKey.find(iObject->ORUID()))
      for (size_t i = *firstOfKey; i < count; i = FNextResidualOfKey[i]) places.push_back(i);
    // An object of another kind adds to the list around it but is given no slice here.
    if (ORUKindIs<TORUDataObject>(iObject)) keepSlice(iObject, first);
  };
  const size_t first = places.size();
  if (TORUHoldingObject* holding = AsHolding(iObj)) {
    std::vector<size_t> holdingsFirst;
    ForEachDataObjectBelow(*holding, take, [&](const TORUObject* iHolding, bool iEntering) {
      if (iEntering) {
        // A holding's slice starts before its first visit and ends after its last; inner holdings
        // close first, hence the stack.
        holdingsFirst.push_back(places.size());
      } else {
        keepSlice(iHolding, holdingsFirst.back());
        holdingsFirst.pop_back();
      }
    });
  } else {
    take(iObj);
  }
  keepSlice(object, first);
  return sliceAt(FTempResidualSliceOf.Find(object));
}

// Values each of iObj's exit valuations at iRate into the trial holders. The values come from the
// copies, so the run's own residuals keep their rates; the exit years are read from the originals.
void TORUCashflow::SetUpTempResidualHoldersForObj(TORUCashFlowObject* iObj, double iRate) {
  const std::span<const size_t> residuals = TempResidualsOf(iObj);
  // Holders are kept while they name the same residuals, and given the new figures.
  if (FTempHolders.size() > residuals.size()) FTempHolders.resize(residuals.size());
  FTempHolderCosts.resize(residuals.size());
  for (size_t i = 0; i < residuals.size(); ++i) {
    TORUResidual* residual = FResiduals[residuals[i]].second.get();
    if (i == FTempHolders.size()) AddTempResidualHolder();
    TORUResidualHolder* holder = FTempHolders[i].get();
    if (holder->ResidualObject != residual) {
      holder->DataObject = residual->ORUDataObject();
      holder->DataObjectID = holder->DataObject ? holder->DataObject->ORUID() : std::string();
      holder->ResidualObject = residual;
      // Found when the holder gets its residual, so that SumOfTempHolders makes no cast at each
      // rate.
      FTempHolderCosts[i] = dynamic_cast<const IORUCashflowCost*>(holder->DataObject);
    }
    const double years = residual->ExitYears();
    // One traditional valuation gives both figures.
    const double value = TempResidual(residuals[i]).GetValueNoDiscountAtRate(iRate);
    holder->SetResidualValueDiscountedWithoutPurchaseCosts(
        TORUResidual::DiscountedAtRate(value, iRate, years));
    holder->SetResidualValueNoDiscountWithoutPurchaseCosts(value);
  }
}

// Adds each exit valuation of the run to shared terms once, with the tree numbers kept by place.
// One the terms cannot take is marked and then valued in full at each rate.
void TORUCashflow::GatherRunExitTrees() {
  if (FResiduals.empty()) return;
  if (!FTakenExitTerms) FTakenExitTerms = std::make_unique<TORUExitValueTerms>();
  FTakenExitTerms->Clear();
  std::vector<std::uint32_t> trees;
  trees.reserve(FResiduals.size());
  bool onTrueEquivalentBasis = true;
  for (const auto& entry : FResiduals) {
    const TORUResidual& residual = *entry.second;
    const std::optional<size_t> tree = FTakenExitTerms->Add(*residual.TradValuationObject());
    trees.push_back(tree ? static_cast<std::uint32_t>(*tree) : TSolveExit::kWholeTree);
    if (!residual.OnTrueEquivalentBasis()) onTrueEquivalentBasis = false;
  }
  FTakenExitTrees = std::move(trees);
  FTakenOnTrueEquivalentBasis = onTrueEquivalentBasis;
}

// Makes ready FSolveExits, the object's exits in order with the number of each one's tree, and
// FSolveTerms, which holds those trees. FExitTermsObject is set at the end, to tell SolveExitSum
// that both are there.
void TORUCashflow::GatherSolveExits(TORUCashFlowObject* iObj) {
  if (iObj == FMainObject && !TakenExitTreesStand()) GatherRunExitTrees();
  const std::span<const size_t> residuals = TempResidualsOf(iObj);
  FSolveExits.clear();
  FSolveExits.reserve(residuals.size());
  // A residual not yet copied is as its copy would be but for its rates,
  // which the terms do not read: it is copied only to be valued in full. Its
  // tree's terms are those the set-up gathered, while they stand.
  const auto copied = [this](size_t iIndex) {
    return iIndex < FTempResiduals.size() && FTempResiduals[iIndex];
  };
  // The run's trees do for an exit that has no copy. A copy may have been put on another basis by
  // SetForIRRExitCalc, so its own tree is read instead.
  const bool taken = TakenExitTreesStand();
  // The main object's exits are all the set-up's: its solves read those terms themselves.
  if (taken && iObj == FMainObject && std::none_of(residuals.begin(), residuals.end(), copied)) {
    for (size_t index : residuals) {
      TSolveExit& exit = FSolveExits.emplace_back();
      exit.Residual = static_cast<std::uint32_t>(index);
      exit.Tree = FTakenExitTrees[index];
    }
    FSolveTerms = FTakenExitTerms.get();
    FExitTermsObject = iObj;
    return;
  }
  if (!FExitTerms) FExitTerms = std::make_unique<TORUExitValueTerms>();
  FExitTerms->Clear();
  FSolveTerms = FExitTerms.get();
  for (size_t index : residuals) {
    TSolveExit& exit = FSolveExits.emplace_back();
    exit.Residual = static_cast<std::uint32_t>(index);
    if (taken && !copied(index)) {
      // Taken over from the run's terms in place of adding the valuation again. Where the run has
      // no tree for it, the exit keeps its starting mark and is valued in full.
      if (const std::uint32_t tree = FTakenExitTrees[index]; tree != TSolveExit::kWholeTree)
        exit.Tree = static_cast<std::uint32_t>(FExitTerms->AddTree(*FTakenExitTerms, tree));
      continue;
    }
    const TORUResidual& source = copied(index) ? *FTempResiduals[index] : *FResiduals[index].second;
    if (const std::optional<size_t> tree = FExitTerms->Add(*source.TradValuationObject()))
      exit.Tree = static_cast<std::uint32_t>(*tree);
  }
  FExitTermsObject = iObj;
}

// Sums the object's exit values at iRate, discounted or not, taking the exits in the same order as
// SumOfTempHolders. The terms are gathered at the first call for the object and read again while
// FExitTermsObject names it.
double TORUCashflow::SolveExitSum(TORUCashFlowObject* iObj, double iRate, bool iDiscounted) {
  if (FExitTermsObject != iObj) GatherSolveExits(iObj);
  FSolveTerms->SetRate(iRate);
  double sum = 0;
  // The discount factor of the last exit's years, which the exits mostly share.
  std::optional<std::uint64_t> factorYears;
  double factor = 0;
  // The years of the last settings met: the exits' years depend on their settings' dates alone.
  const TORUGlobalValuationSettings* yearsSettings = nullptr;
  double settingsYears = 0;
  for (TSolveExit& exit : FSolveExits) {
    // The years are not a number until the first trial has counted them; later trials find them
    // filled. Neighbouring exits with the same settings share one count, and an exit without
    // settings is counted by itself.
    if (std::isnan(exit.Years)) {
      const TORUResidual& residual = *FResiduals[exit.Residual].second;
      const TORUGlobalValuationSettings* settings = residual.GlobalSettings();
      if (!settings || settings != yearsSettings) {
        settingsYears = residual.ExitYears();
        yearsSettings = settings;
      }
      exit.Years = settingsYears;
    }
    // From the solve's terms, else the residual's own valuation at the rate.
    std::optional<double> value;
    if (exit.Tree != TSolveExit::kWholeTree) value = FSolveTerms->Value(exit.Tree);
    // Reached for a tree outside the terms, and for one whose terms give no value at this rate.
    if (!value) value = TempResidual(exit.Residual).GetValueNoDiscountAtRate(iRate);
    // Tested after the valuation, as the trial holders also value each exit before one is left
    // out. The answer is kept in CapEx, which is below zero until it is known.
    if (FIgnoreCapEx) {
      if (exit.CapEx < 0) {
        const auto* cost =
            ORUKindCrossCast<IORUCashflowCost>(FResiduals[exit.Residual].second->ORUDataObject());
        exit.CapEx = cost && cost->IsAdvancedCost() && cost->IsCapitalExpenditure();
      }
      if (exit.CapEx) continue;
    }
    if (!iDiscounted) {
      sum += *value;
      continue;
    }
    // Compared by their bits, so that the last factor is used again only for exactly the same
    // years.
    if (factorYears != std::bit_cast<std::uint64_t>(exit.Years)) {
      factor = TORUResidual::DiscountFactorAtRate(iRate, exit.Years);
      factorYears = std::bit_cast<std::uint64_t>(exit.Years);
    }
    sum += *value * factor;  // as TORUResidual::DiscountedAtRate
  }
  return sum;
}

double TORUCashflow::SumOfTempHolders(bool iDiscounted) const {
  double sum = 0;
  for (size_t i = 0; i < FTempHolders.size(); ++i) {
    const TORUResidualHolder* holder = FTempHolders[i].get();
    if (FIgnoreCapEx) {
      // As ResidualIsIgnoredCapEx, with the holder's cost found when it was given its residual.
      if (i >= FTempHolderCosts.size()) {
        if (ResidualIsIgnoredCapEx(*holder, true)) continue;
      } else if (const IORUCashflowCost* cost = FTempHolderCosts[i];
                 cost && cost->IsAdvancedCost() && cost->IsCapitalExpenditure()) {
        continue;
      }
    }
    sum += iDiscounted ? holder->ResidualValueDiscountedWithoutPurchaseCosts()
                       : holder->ResidualValueNoDiscountWithoutPurchaseCosts();
  }
  return sum;
}

// A single figure for the main object takes the same route as a solve, which copies only those
// residuals the terms cannot value. The guard clears the object also when a valuation raises.
double TORUCashflow::MainExitSumOutsideSolve(double iRate, bool iDiscounted) {
  // Gathered afresh and forgotten after: the dates the years are counted for may move before the next.
  struct TForget {
    const TORUCashFlowObject*& Object;
    ~TForget() { Object = nullptr; }
  } forget{FExitTermsObject};
  FExitTermsObject = nullptr;
  return SolveExitSum(FMainObject, iRate, iDiscounted);
}

double TORUCashflow::GetResidualValueDiscountedWithoutPurchForRateForObject(TORUCashFlowObject* iObj,
                                                                            double iRate) {
  // Three routes to one figure: within a solve from its terms, for the main object from terms
  // gathered for this call, and for another object through the trial holders. The flag is the one
  // DoBinaryIterationForDCFValue sets.
  if (FKeepTempHolderYears) return SolveExitSum(iObj, iRate, true);
  if (iObj && iObj == FMainObject) return MainExitSumOutsideSolve(iRate, true);
  SetUpTempResidualHoldersForObj(iObj, iRate);
  return SumOfTempHolders(true);
}

double TORUCashflow::GetResidualValueNoDiscountWithoutPurchForRateForObject(TORUCashFlowObject* iObj,
                                                                            double iRate) {
  // The same three routes, with the exit values left undiscounted.
  if (FKeepTempHolderYears) return SolveExitSum(iObj, iRate, false);
  if (iObj && iObj == FMainObject) return MainExitSumOutsideSolve(iRate, false);
  SetUpTempResidualHoldersForObj(iObj, iRate);
  return SumOfTempHolders(false);
}

double TORUCashflow::GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(double iRate,
                                                                                 TORUCashFlowObject* iObj) {
  // FExitCalc lets the purchase costs of the IRR exit count where the holding's settings have
  // different ones.
  return ReduceByPurchaseCosts(iObj, GetResidualValueNoDiscountWithoutPurchForRateForObject(iObj, iRate),
                               FExitCalc);
}

void TORUCashflow::SetEquivalentRatesForResiduals() {
  // The run's own residuals go to the yield, not copies of them, so the figures in the holders are
  // worked out anew afterwards.
  for (auto& entry : FResiduals) entry.second->SetRates(FEquivalentYield);
  FResidualsForTrueEquivalent = false;  // no longer what a set-up makes
  RebuildResidualHolders();
}

// Puts the solves' copies on the basis set for the IRR exit. All copies are made first, since one
// made later would come from its residual on the run's own basis. ResetAfterIRRExitCalc has to
// follow, or later solves would go on with the exit basis.
void TORUCashflow::SetForIRRExitCalc() {
  FExitCalc = true;
  if (!FSettings->IRRExitYieldBasisDifferentFromValuation()) return;
  MakeTempResiduals();
  for (auto& residual : FTempResiduals)
    residual->SetBasisAndAdvanceArrears(FSettings->IRRExitYieldBasisPeriod(),
                                        FSettings->IRRExitYieldAdvanceOrArrears());
}

// The settings' switch has to be the same as at SetForIRRExitCalc, as it decides in both whether
// the copies are moved. The copies stay, now on the run's own period type and payment timing.
void TORUCashflow::ResetAfterIRRExitCalc() {
  FExitCalc = false;
  if (!FSettings->IRRExitYieldBasisDifferentFromValuation()) return;
  MakeTempResiduals();
  for (auto& residual : FTempResiduals)
    residual->SetBasisAndAdvanceArrears(FSettings->CashflowPeriods(),
                                        FSettings->ValuationInAdvanceOrArrears());
}
