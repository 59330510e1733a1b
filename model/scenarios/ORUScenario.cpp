#include "model/scenarios/ORUScenario.h"

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUEstateCashflow.h"
#include "model/engine/ORUHoldingObjectCashflow.h"
#include "model/engine/ORUPortfolioCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "model/scenarios/ORUScenarioManager.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

bool ORUObjectGetsCFDataRecord(const TORUObject* iObject) {
  return !(ORUIsAdvancedCost(iObject) && !ORUIsCapitalExpenditure(iObject));
}

namespace {

// Switches the cash flow's IncludeLoansInDCF for one object's solves and off
// again when it goes out of scope. The main object's periods hold the whole
// run, so its switch is the whole cash flow's; any other object switches only
// its own periods (switching the whole cash flow per record made the record
// build quadratic in the number of objects). Periods with no loan period
// below them give the same figures either way: there the switch only leaves
// the periods off at the end.
// Loan periods are made under holding objects' periods only: the periods of
// a tenancy, cost or ground rent hold none, and a loan's are loan periods.
bool HasLoanPeriods(const TORUCashflow& iCashflow, const TORUObject* iObject) {
  if (!ORUKindIs<TORUHoldingObject>(iObject) && !ORUIsLoan(iObject)) return false;
  return iCashflow.ObjectHasLoanPeriods(iObject);
}

class TObjectLoansSwitch {
 public:
  // iPeriodsOff: every period is known to be switched off already (the cash
  // flow's own switch too, or it is not taken as known): nothing is switched
  // off again until something was switched on.
  TObjectLoansSwitch(TORUCashflow& iCashflow, const TORUObject* iObject, bool iPeriodsOff = false)
      : FCashflow(iCashflow), FObject(iObject == iCashflow.MainObject() ? nullptr : iObject) {
    FSwitchedHaveLoans = FObject ? HasLoanPeriods(iCashflow, FObject) : iCashflow.HasLoanPeriods();
    FObjectHasLoans = FSwitchedHaveLoans && (FObject || HasLoanPeriods(iCashflow, iObject));
    FOff = iPeriodsOff && !iCashflow.IncludeLoansInDCF();
  }
  ~TObjectLoansSwitch() {
    if (!FOff) SetAll(false);
  }
  TObjectLoansSwitch(const TObjectLoansSwitch&) = delete;
  TObjectLoansSwitch& operator=(const TObjectLoansSwitch&) = delete;
  void Set(bool AValue) {
    if (!FSwitchedHaveLoans || (FOff && !AValue)) return;
    SetAll(AValue);
    FOff = !AValue;
  }
  // Whether the object's own periods hold a loan period.
  bool ObjectHasLoans() const { return FObjectHasLoans; }

 private:
  void SetAll(bool AValue) {
    if (FObject)
      FCashflow.SetIncludeLoansInDCFForObject(FObject, AValue);
    else
      FCashflow.SetIncludeLoansInDCF(AValue);
  }

  TORUCashflow& FCashflow;
  const TORUObject* FObject;
  bool FSwitchedHaveLoans = true;
  bool FObjectHasLoans = true;
  bool FOff = false;
};

// An object's solve without loans keeps the terms it would have with them,
// so that its solve with loans needs neither the loans switched on nor a
// walk of its periods; they are forgotten when this goes.
class TTermsWithLoansKept {
 public:
  TTermsWithLoansKept(TORUCashflow& iCashflow, const TORUCashFlowObject* iObject, bool iObjectHasLoans)
      : FCashflow(iCashflow), FObject(iObjectHasLoans ? iObject : nullptr) {
    if (FObject) FCashflow.KeepTermsWithLoansOf(FObject);
  }
  ~TTermsWithLoansKept() {
    if (FObject) FCashflow.ForgetTermsWithLoans();
  }
  TTermsWithLoansKept(const TTermsWithLoansKept&) = delete;
  TTermsWithLoansKept& operator=(const TTermsWithLoansKept&) = delete;
  bool Kept() const { return FObject && FCashflow.HasTermsWithLoansOf(FObject); }

 private:
  TORUCashflow& FCashflow;
  const TORUCashFlowObject* FObject;
};

// The object a record of iObject names: a run's temporary copy of a per-unit
// cost goes when the run ends, so its record names the cost it copies.
TORUObject* RecordObjectOf(TORUObject* iObject) {
  auto* copy = ORUKindCast<TORUAdvancedCost>(iObject);
  return copy && copy->TempAllocatedCost && copy->OrriginalCost ? copy->OrriginalCost : iObject;
}

TORUHoldingObject* NearestHolding(TORUObject* iObject) {
  for (TORUObject* o = iObject; o; o = o->Parent())
    if (auto* holding = ORUKindCast<TORUHoldingObject>(o)) return holding;
  return nullptr;
}

// A row's figures that leaving out capital expenditure does not change (it
// changes discounted figures and exit values only).
// iERVs, when given, are the object's rental values at the period's start and end.
// iSums, when given, are the period's row sums (it is a holding's period).
void FillFiguresCapExLeavesAlone(TORUCFPeriodData& oRow, TORUObject* iObject, TORUBaseCashflowPeriod& iPeriod,
                                 bool iLoanFree, const double* iERVs,
                                 const TORUHoldingObjectCashflowPeriod::TRowSums* iSums) {
  // A holding's lines are its children's too; any other period's are its own.
  if (iSums) {
    for (const std::string& description : iSums->Descriptions) oRow.AddDescription(description);
  } else if (ORUKindIs<TORUHoldingObjectCashflowPeriod>(&iPeriod)) {
    TStringList descriptions;
    iPeriod.FillListWithDescriptions(descriptions);
    for (int i = 0; i < descriptions.Count(); ++i) oRow.AddDescription(descriptions[i]);
  } else {
    for (std::string_view description : iPeriod.Descriptions()) oRow.AddDescription(description);
  }

  if (iLoanFree) {
    const auto* estate = iSums ? ORUKindCast<TORUEstateCashflowPeriod>(&iPeriod) : nullptr;
    oRow.NetIncomeWithoutLoans =
        estate ? estate->NetIncomeFromParts(iSums->NetIncomeParts) : iPeriod.GetNetIncome();
    oRow.NetIncomeWithLoans = oRow.NetIncomeWithoutLoans;
  } else if (iSums) {
    oRow.NetIncomeWithLoans = iSums->NetIncomeWithLoans;
    oRow.NetIncomeWithoutLoans = iSums->NetIncomeWithoutLoans;
  } else {
    // The switches below are left to SetDiscountedNetIncome, which follows.
    iPeriod.GetNetIncomeWithAndWithoutLoans(oRow.NetIncomeWithLoans, oRow.NetIncomeWithoutLoans);
  }

  if (iPeriod.ExtraPeriod()) {
    oRow.SetBalancingPayment(iPeriod.GetBalancingPayments());
    return;
  }
  TORUBaseCashflowPeriod::TRowFigures figures;  // a holding's from one walk of its children
  if (iSums)
    figures = iSums->Figures;
  else
    iPeriod.GetRowFigures(figures);
  oRow.GrossRent = figures.GrossRent + figures.BalancingPayments;
  oRow.SetRevenueAdjustment(figures.RevenueAdjustment);
  if (iERVs) {
    oRow.ERVAtStart = iERVs[0];
    oRow.ERVAtEnd = iERVs[1];
  } else if (auto* object = ORUKindCast<TORUCashFlowObject>(iObject)) {
    oRow.ERVAtStart = object->GetERVAtDate(iPeriod.StartDate());
    oRow.ERVAtEnd = object->GetERVAtDate(iPeriod.EndDate());
  }
  oRow.CapitalExpenditureCosts = figures.CapitalExpenditureCosts;
  oRow.SetRevenueAdjustmentsOther(figures.RevenueAdjustmentsOther);
  oRow.SetRevenueAdjustmentsRentReview(figures.RevenueAdjustmentsRentReview);
  oRow.SetRevenueAdjustmentsFixedUplift(figures.RevenueAdjustmentsFixedUplift);
  oRow.SetRevenueAdjustmentsNewLetting(figures.RevenueAdjustmentsNewLetting);
  oRow.SetRevenueAdjustmentsLeaseExpiry(figures.RevenueAdjustmentsLeaseExpiry);
  oRow.SetRevenueAdjustmentsBreakClause(figures.RevenueAdjustmentsBreakClause);
  oRow.SetGR(figures.GR);
  oRow.GroundRent = figures.GroundRent;
  oRow.SetBalancingPayment(figures.BalancingPayments);
}

// The same figures from the row of the same period built before.
void CopyFiguresCapExLeavesAlone(const TORUCFPeriodData& iTwin, TORUCFPeriodData& oRow) {
  for (int i = 0; i < iTwin.NumberOfDescriptions(); ++i) oRow.AddDescription(iTwin.Description(i));
  oRow.NetIncomeWithLoans = iTwin.NetIncomeWithLoans;
  oRow.NetIncomeWithoutLoans = iTwin.NetIncomeWithoutLoans;
  oRow.GrossRent = iTwin.GrossRent;
  oRow.SetRevenueAdjustment(iTwin.RevenueAdjustment());
  oRow.ERVAtStart = iTwin.ERVAtStart;
  oRow.ERVAtEnd = iTwin.ERVAtEnd;
  oRow.CapitalExpenditureCosts = iTwin.CapitalExpenditureCosts;
  oRow.SetRevenueAdjustmentsOther(iTwin.RevenueAdjustmentsOther());
  oRow.SetRevenueAdjustmentsRentReview(iTwin.RevenueAdjustmentsRentReview());
  oRow.SetRevenueAdjustmentsFixedUplift(iTwin.RevenueAdjustmentsFixedUplift());
  oRow.SetRevenueAdjustmentsNewLetting(iTwin.RevenueAdjustmentsNewLetting());
  oRow.SetRevenueAdjustmentsLeaseExpiry(iTwin.RevenueAdjustmentsLeaseExpiry());
  oRow.SetRevenueAdjustmentsBreakClause(iTwin.RevenueAdjustmentsBreakClause());
  oRow.SetGR(iTwin.GR());
  oRow.GroundRent = iTwin.GroundRent;
  oRow.SetBalancingPayment(iTwin.BalancingPayment());
}

// The loan, purchase and sale figures and revenue-adjustment summaries of
// the row of the same period built before: capital expenditure leaves them alone too.
void CopyLoanPurchaseSaleAndSummaries(const TORUCFPeriodData& iTwin, TORUCFPeriodData& oRow) {
  oRow.SetLoanPayments(iTwin.LoanPayments());
  oRow.SetLoanPrin(iTwin.LoanPrin());
  oRow.SetLoanPrincipalRemaining(iTwin.LoanPrincipalRemaining());
  oRow.SetPurchasePrice(iTwin.PurchasePrice());
  oRow.SetPurchaseCosts(iTwin.PurchaseCosts());
  oRow.SetSalePrice(iTwin.SalePrice());
  oRow.SetSaleCosts(iTwin.SaleCosts());
  for (int i = 0; i < iTwin.NumberOfRevenueAdjustments(); ++i) {
    const TORURevAdjSummary* from = iTwin.RevenueAdjustmentSummary(i);
    TORURevAdjSummary* summary = oRow.AddRevAdjustmentSummary();
    summary->Date = from->Date;
    summary->Amount = from->Amount;
    summary->Description = from->Description;
  }
}

// Nothing capital expenditure is at or below a unit, ground rent or cost:
// leaving it out changes none of its periods, exit values or yield solves.
bool CapExLeavesAlone(const TORUObject* iObject) {
  if (!ORUIsTenancyKind(iObject) && !ORUIsCost(iObject)) return false;
  // Asked of every record a build makes: the list keeps its room between calls.
  thread_local std::vector<const TORUObject*> open;
  open.assign(1, iObject);
  while (!open.empty()) {
    const TORUObject* object = open.back();
    open.pop_back();
    if (ORUIsCapitalExpenditure(object)) return false;
    for (int i = 0; i < object->NumberOfChildren(); ++i)
      if (const TORUObject* child = object->Child(i)) open.push_back(child);
  }
  return true;
}

// A solve's walk of the periods as holding periods' (null ones skipped); false when one is of another kind.
template <class TPeriods>
bool TermsPeriods(const TPeriods& iPeriods, std::vector<const TORUHoldingObjectCashflowPeriod*>& oPeriods) {
  for (const TORUBaseCashflowPeriod* period : iPeriods) {
    const auto* holding = ORUKindCast<const TORUHoldingObjectCashflowPeriod>(period);
    if (period && !holding) return false;
    oPeriods.push_back(holding);
  }
  return true;
}

// The records of the tree in the order a build makes them (depth first), added to ioOrder.
void AddRecordsInBuildOrder(const TORUCFDataRecord* iRoot, std::vector<const TORUCFDataRecord*>& ioOrder) {
  // Called for each step of a build: the list keeps its room between calls.
  thread_local std::vector<const TORUCFDataRecord*> stack;
  stack.clear();
  if (iRoot) stack.push_back(iRoot);
  while (!stack.empty()) {
    const TORUCFDataRecord* record = stack.back();
    stack.pop_back();
    ioOrder.push_back(record);
    for (int i = record->NumberOfChildren(); i-- > 0;) stack.push_back(record->Child(i));
  }
}

}  // namespace

TORUScenario::TORUScenario(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

TORUScenario::~TORUScenario() {
  if (FManager) FManager->ScenarioRecordsGoing(this);
}

// ---- building ----------------------------------------------------------------------------------
void TORUScenario::CreateDataRecord() { BuildRecords(); }

void TORUScenario::CreateDataRecord(TORUCashflow* iCashflow) {
  Cashflow = iCashflow;
  BuildRecords();
}

void TORUScenario::CreateDataRecord(TORUCashflow*, TORUCashflow*) {}

void TORUScenario::Reset() {
  if (FManager) FManager->ScenarioRecordsGoing(this);
  FMainHoldingCFRecord = nullptr;
  FMainCFDataRecord.reset();
  if (FRowStore) FRowStore->Recycle();  // no record holds rows in it now
}

TORUGlobalValuationSettings& TORUScenario::Global() const {
  if (FMainObject)
    if (TORUGlobalValuationSettings* global = FMainObject->GlobalValuationSettings()) return *global;
  if (!Cashflow) throw EArgumentError("The scenario has no cash flow");
  return Cashflow->GlobalValuationSettings();
}

void TORUScenario::AdoptMainRecord(std::unique_ptr<TORUCFDataRecord> iRecord) {
  FMainCFDataRecord = std::move(iRecord);
  FMainHoldingCFRecord = dynamic_cast<TORUHoldingObjectCFDataRecord*>(FMainCFDataRecord.get());
  FMainCFDataRecord->CashflowPeriods = Global().CashflowPeriods();
  DataRecordCreated(FMainCFDataRecord.get());
}

template <class TRecord>
TRecord* TORUScenario::NewRecord(TORUCFDataRecord* iParent, TORUObject* iObject) {
  auto owned = std::make_unique<TRecord>();
  TRecord* record = owned.get();
  if (iParent) {
    record->SetParent(iParent);
    iParent->AddChild(owned.release());
  } else {
    AdoptMainRecord(std::move(owned));
  }
  FillDataRecord(record, iObject);
  return record;
}

void TORUScenario::BeginRecords() {
  const bool periodsLoansOff = std::exchange(FPeriodsLoansOffAtStart, false);
  Reset();
  ForgetRowERVs();  // values of an earlier run may have changed since
  ForgetChildIncomes();
  if (!Cashflow) throw EArgumentError("The scenario has no cash flow");
  FMainObject = Cashflow->MainObject();
  ValuationType = Cashflow->ValuationType;
  TradOrDCFCalculationType = Cashflow->TradOrDCFCalculationType;
  if (!FMainObject) throw EArgumentError("The cash flow has not been run for an object");
  FPeriodsLoansOff = periodsLoansOff || Cashflow->PeriodsLoansKnownOff();
  FOwnParts.Next = 0;
}

void TORUScenario::EndRecords() {
  FHoldingRents.clear();
  FHoldingRentsOf.Clear();
  FPeriodsLoansOff = false;
  FOwnPartsUsed = nullptr;
  FOwnParts.Take = false;
  FOwnParts.Parts.clear();  // the room stays
  FStepObjects.clear();
}

TORUHoldingObject::TRents TORUScenario::HoldingRents(TORUHoldingObject& iHolding) {
  if (const int at = FHoldingRentsOf.Find(&iHolding); at >= 0)
    return FHoldingRents[static_cast<size_t>(at)].Rents;
  const size_t first = FHoldingRents.size();
  const TORUHoldingObject::TRents rents = iHolding.GetRents(TORUHoldingObject::rentAll, &FHoldingRents);
  for (size_t i = first; i < FHoldingRents.size(); ++i)
    FHoldingRentsOf.Insert(FHoldingRents[i].Holding, static_cast<int>(i));
  return rents;
}

void TORUScenario::BuildRecords() {
  BeginRecords();
  struct TRecordsBuilt {
    TORUScenario& Scenario;
    ~TRecordsBuilt() { Scenario.EndRecords(); }
  } recordsBuilt{*this};
  // The owner's own parts, handed for this build only.
  const bool takeOwnParts = FOwnParts.Take;

  if (MainFiguresOnly) {
    BuildMainRecordOnly();
    return;
  }
  // The companion solves the same objects with capital expenditure left out:
  // the records' solves keep those terms from their own walks until it is built.
  struct TTermsWithoutCapExKept {
    TORUCashflow& Cashflow;
    bool Kept;
    ~TTermsWithoutCapExKept() {
      if (Kept) Cashflow.KeepTermsWithoutCapEx(false);
    }
  } termsKept{*Cashflow, !ScenarioInNoCapExMode && FMainObject->HasCapitalExpenditure()};
  if (termsKept.Kept) Cashflow->KeepTermsWithoutCapEx(true);
  // So do the holdings' rows keep their units' own parts, when the companion
  // values the run as it stands.
  if (takeOwnParts) {
    FOwnPartsUsed = &FOwnParts;
  } else if (termsKept.Kept && TradOrDCFCalculationType == dcfValueFromYield) {
    FOwnParts.Parts.clear();
    FOwnPartsUsed = &FOwnParts;
  }
  const size_t steps = ListSteps();
  if (TORUScenario* companion = CompanionAlongside()) {
    BuildStepsAlongside(steps, *companion);
  } else {
    for (size_t step = 0; step < steps; ++step) BuildStep(step);
    ForgetRowERVs();
    ForgetChildIncomes();
    FOwnPartsUsed = nullptr;
    if (!ScenarioInNoCapExMode) BuildScenarioWithNoCapEx();
  }
  if (std::exchange(termsKept.Kept, false)) Cashflow->KeepTermsWithoutCapEx(false);
  FinishRecords();
}

// The records are all built (and the companion's): the true equivalent yields follow.
void TORUScenario::FinishRecords() {
  FPeriodsLoansOff = false;  // the pass switches as it needs
  if (FMainCFDataRecord) IndexRecords(FMainCFDataRecord.get());
  try {
    DoTrueEquivalentYieldPass();
  } catch (...) {
    FPassIndex.clear();
    RestoreAfterCompanionsSetUp();
    throw;
  }
  FPassIndex.clear();
  RestoreAfterCompanionsSetUp();
  if (FMainCFDataRecord) FMainCFDataRecord->SetIncludeLoansInDCF(Global().IncludeLoansInDCF());
}

// A build in steps: the main record; each estate's branch (of a portfolio)
// or each unit's (of an estate); then the main object's own costs, ground
// rents and loans. Any other object's records are all the first step.
size_t TORUScenario::ListSteps() {
  FStepObjects.clear();
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(FMainObject)) {
    TStringList properties;
    portfolio->GetListOfAllPropertiesInPortfolio(properties);
    for (int i = 0; i < properties.Count(); ++i)
      FStepObjects.push_back(static_cast<TORUEstate*>(properties.Objects(i)));
    return FStepObjects.size() + 2;
  }
  if (auto* estate = dynamic_cast<TORUEstate*>(FMainObject)) {
    for (TORUTenancy* tenancy : estate->AllTenancyKinds())
      if (ORUIsTenancy(tenancy)) FStepObjects.push_back(tenancy);
    return FStepObjects.size() + 2;
  }
  return 1;
}

namespace {
// A unit's record first reads its events and costs, last read a whole walk
// ago: the units after iUnits[iAt] are asked for ahead. iUnits are units.
template <class TUnit>
void PrefetchUnitsAheadOf(const std::vector<TUnit*>& iUnits, size_t iAt) {
  TORUTenancy::PrefetchUnitsAhead(false, [&](int iAhead) -> const TORUTenancy* {
    const size_t at = iAt + static_cast<size_t>(iAhead);
    return at < iUnits.size() ? static_cast<const TORUTenancy*>(iUnits[at]) : nullptr;
  });
}
}  // namespace

void TORUScenario::BuildStep(size_t iStep) {
  TORUCFDataRecord* main = FMainCFDataRecord.get();
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(FMainObject)) {
    if (iStep == 0) {
      NewRecord<TORUPortfolioCFDataRecord>(nullptr, portfolio);
    } else if (iStep <= FStepObjects.size()) {
      BuildEstateBranch(main, static_cast<TORUEstate*>(FStepObjects[iStep - 1]));
    } else {
      for (int i = 0; i < portfolio->NumberOfChildren(); ++i)
        if (ORUIsLoan(portfolio->Child(i))) NewRecord<TORULoanCFDataRecord>(main, portfolio->Child(i));
      for (int i = 0; i < portfolio->NumberOfChildren(); ++i) {
        TORUObject* child = portfolio->Child(i);
        if (ORUIsAdvancedCost(child) && ORUObjectGetsCFDataRecord(child))
          NewPartRecord<TORUCostCFDataRecord>(main, child);
      }
    }
  } else if (auto* estate = dynamic_cast<TORUEstate*>(FMainObject)) {
    if (iStep == 0) {
      NewRecord<TORUEstateCFDataRecord>(nullptr, estate);
    } else if (iStep <= FStepObjects.size()) {
      if (KeepsRecord(main, FStepObjects[iStep - 1]))
        PrefetchUnitsAheadOf(FStepObjects, iStep - 1);  // the estate's units, one a step
      BuildTenancyBranch(main, FStepObjects[iStep - 1]);
    } else {
      BuildEstateCostsAndLoans(main, estate);
    }
  } else if (ORUIsGroundRent(FMainObject)) {
    NewRecord<TORUGroundRentCFDataRecord>(nullptr, FMainObject);
  } else if (ORUIsTenancy(FMainObject)) {
    BuildTenancyBranch(nullptr, FMainObject);
  } else if (ORUIsCost(FMainObject)) {
    if (ORUObjectGetsCFDataRecord(FMainObject)) NewRecord<TORUCostCFDataRecord>(nullptr, FMainObject);
  } else if (ORUIsLoan(FMainObject)) {
    NewRecord<TORULoanCFDataRecord>(nullptr, FMainObject);
  }
}

// The record a whole build makes first, of the same kind, filled alike.
void TORUScenario::BuildMainRecordOnly() {
  if (dynamic_cast<TORUPortfolio*>(FMainObject))
    NewRecord<TORUPortfolioCFDataRecord>(nullptr, FMainObject);
  else if (dynamic_cast<TORUEstate*>(FMainObject))
    NewRecord<TORUEstateCFDataRecord>(nullptr, FMainObject);
  else if (ORUIsGroundRent(FMainObject))
    NewRecord<TORUGroundRentCFDataRecord>(nullptr, FMainObject);
  else if (ORUIsTenancy(FMainObject))
    NewRecord<TORUTenancyCFDataRecord>(nullptr, FMainObject);
  else if (ORUIsCost(FMainObject)) {
    if (ORUObjectGetsCFDataRecord(FMainObject)) NewRecord<TORUCostCFDataRecord>(nullptr, FMainObject);
  } else if (ORUIsLoan(FMainObject))
    NewRecord<TORULoanCFDataRecord>(nullptr, FMainObject);
  FScenarioWithNoCapEx.reset();
  if (FMainCFDataRecord) FMainCFDataRecord->SetIncludeLoansInDCF(Global().IncludeLoansInDCF());
}

void TORUScenario::BuildEstateBranch(TORUCFDataRecord* iParent, TORUHoldingObject* iEstate) {
  auto* record = NewRecord<TORUEstateCFDataRecord>(iParent, iEstate);
  const std::vector<TORUTenancy*>& units = iEstate->AllTenancyKinds();
  const bool unitRecords = !ScenarioInNoCapExMode;
  for (size_t u = 0; u < units.size(); ++u) {
    if (unitRecords) PrefetchUnitsAheadOf(units, u);
    if (ORUIsTenancy(units[u])) BuildTenancyBranch(record, units[u]);
  }
  BuildEstateCostsAndLoans(record, iEstate);
}

void TORUScenario::BuildEstateCostsAndLoans(TORUCFDataRecord* iRecord, TORUHoldingObject* iEstate) {
  for (int i = 0; i < iEstate->NumberOfChildren(); ++i) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(iEstate->Child(i));
    if (cost && !cost->AppliedPerUnit() && ORUObjectGetsCFDataRecord(cost))
      NewPartRecord<TORUCostCFDataRecord>(iRecord, cost);
  }
  if (!Global().AllocateGroundRentToUnits())
    for (TORUTenancy* groundRent : iEstate->AllTenancyKinds())
      if (ORUIsGroundRent(groundRent)) NewRecord<TORUGroundRentCFDataRecord>(iRecord, groundRent);
  for (int i = 0; i < iEstate->GetNumberOfLoans(); ++i)
    NewRecord<TORULoanCFDataRecord>(iRecord, iEstate->GetLoan(i));
}

void TORUScenario::BuildTenancyBranch(TORUCFDataRecord* iParent, TORUObject* iTenancy) {
  auto* record = NewPartRecord<TORUTenancyCFDataRecord>(iParent, iTenancy);
  if (!record) return;
  for (int i = 0; i < iTenancy->NumberOfChildren(); ++i) {
    TORUObject* child = iTenancy->Child(i);
    if (ORUIsCost(child) && ORUObjectGetsCFDataRecord(child))
      NewPartRecord<TORUCostCFDataRecord>(record, child);
  }
}

bool TORUScenario::KeepsRecord(const TORUCFDataRecord* iParent, const TORUObject* iObject) const {
  return !ScenarioInNoCapExMode || !iParent || !(ORUIsTenancy(iObject) || ORUIsCost(iObject));
}

template <class TRecord>
TRecord* TORUScenario::NewPartRecord(TORUCFDataRecord* iParent, TORUObject* iObject) {
  if (KeepsRecord(iParent, iObject)) return NewRecord<TRecord>(iParent, iObject);
  PassOverTwin<TRecord>(iObject);
  return nullptr;
}

// The owner's records of the object, next in build order, are not taken:
// its record and the records below it.
template <class TRecord>
void TORUScenario::PassOverTwin(TORUObject* iObject) {
  if (FNextTwin >= FTwins.size()) return;
  const TORUCFDataRecord* twin = FTwins[FNextTwin];
  if (typeid(*twin) != typeid(TRecord) || twin->ORUObject() != RecordObjectOf(iObject)) return;
  size_t records = 0;
  thread_local std::vector<const TORUCFDataRecord*> open;
  open.assign(1, twin);
  while (!open.empty()) {
    const TORUCFDataRecord* record = open.back();
    open.pop_back();
    ++records;
    for (int i = 0; i < record->NumberOfChildren(); ++i) open.push_back(record->Child(i));
  }
  FNextTwin = std::min(FTwins.size(), FNextTwin + records);
}

// ---- filling a record ------------------------------------------------------------------------------
void TORUScenario::FillDataRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  ioRecord->SetORUObject(RecordObjectOf(iObject));
  ioRecord->DisplayName = iObject->DisplayName();
  ioRecord->SetValuationType(ValuationType);
  ioRecord->TradOrDCFCalculationType = TradOrDCFCalculationType;

  const TORUCFDataRecord* twin = TakeTwin(*ioRecord);
  const int periods = Cashflow->NumberOfCashflowPeriods();
  struct TRowsFilled {
    TORUScenario& Scenario;
    ~TRowsFilled() {
      Scenario.FLoanFreeRecord = false;
      Scenario.FRecordERVs = nullptr;
      Scenario.FFiguresFromTwin = false;
      Scenario.FYieldsTwin = nullptr;
      Scenario.FKeepChildIncomes = false;
      Scenario.FKeptIncomesAt = static_cast<size_t>(-1);
      Scenario.FRowSumPeriods.clear();
      Scenario.FRowSums.clear();
      Scenario.FRowTerms.reset();
      Scenario.FTakeRowsWithoutCapEx = false;
      Scenario.Cashflow->ForgetOfferedTerms();
    }
  } rowsFilled{*this};
  // Without a loan period below the object's periods, its figures with loans
  // are those without: each is worked out once.
  FLoanFreeRecord = periods > 0 && !HasLoanPeriods(*Cashflow, iObject);
  FRecordERVs = twin || MainFiguresOnly ? nullptr : RowERVs(iObject, periods);
  // A holding's rows keep the discounted incomes they sum child by child; a
  // unit, cost or ground rent below it takes its own from there.
  FKeepChildIncomes = !MainFiguresOnly && periods > 0 && ORUKindIs<TORUHoldingObject>(iObject);
  if (FKeepChildIncomes) {
    ForgetChildIncomes();
    FKeptRows = static_cast<size_t>(periods);
    FChildIncomesOf = iObject;
  } else if (FLoanFreeRecord && !ORUIsLoan(iObject) && iObject->Parent() == FChildIncomesOf) {
    if (const int place = FChildIncomeOf.Find(iObject); place >= 0)
      FKeptIncomesAt = static_cast<size_t>(place) * FKeptRows;
  }
  // Only this class's own fill is known to give the twin's figures.
  FFiguresFromTwin =
      twin && FTwinRowsWhole && typeid(*this) == typeid(TORUScenario) && CapExLeavesAlone(iObject);
  int rowsFromTwin = 0;
  const auto objectPeriods = Cashflow->PeriodsOf(iObject);  // nothing sets the run up while rows are added
  // A loan-free holding's rows: its children's periods of every row read
  // one after another (those of one child are mostly one object's).
  if (FKeepChildIncomes && FLoanFreeRecord) {
    for (size_t i = 0; i < std::min(static_cast<size_t>(periods), objectPeriods.size()); ++i) {
      auto* period = ORUKindCast<TORUHoldingObjectCashflowPeriod>(objectPeriods[i]);
      FRowSumPeriods.push_back(period && !period->ExtraPeriod() ? period : nullptr);
    }
    FRowSumsWhole = !twin;
    // The holding's solve below takes its terms from this walk rather than
    // walking its periods again; only this class's records solve.
    TORUHoldingObjectCashflowPeriod::TTermsAcross terms;
    const bool withTerms = FRowSumsWhole && !Cashflow->IgnoreCapEx() &&
                           typeid(*this) == typeid(TORUScenario) &&
                           TermsPeriods(objectPeriods, terms.Periods);
    TORUDiscountTerms withCapEx(withTerms ? periods : 0);
    TORUDiscountTerms withoutCapEx(withTerms ? periods : 0);
    terms.Terms = &withCapEx;
    terms.WithoutCapEx = &withoutCapEx;
    TORUHoldingObjectCashflowPeriod::GetRowSumsAcross(FRowSumPeriods, FRowSumsWhole, FRowSums, FOwnPartsUsed,
                                                      withTerms ? &terms : nullptr);
    if (withTerms) Cashflow->OfferTerms(iObject, std::move(withCapEx), std::move(withoutCapEx));
  }
  // A geared holding's rows, a row for each of its periods, that switch no loans (known off).
  const bool gearedRowsLoansOff = FKeepChildIncomes && !FLoanFreeRecord && FPeriodsLoansOff &&
                                  objectPeriods.size() == static_cast<size_t>(periods);
  // Its solve below takes its terms from the rows rather than walking its
  // periods again; only this class's rows and records do so.
  if (gearedRowsLoansOff && typeid(*this) == typeid(TORUScenario)) FRowTerms.emplace(periods);
  // A geared holding's main record: the companion's rows are worked out
  // alongside its own, and taken by the companion's same record.
  const bool handRows =
      gearedRowsLoansOff && FHandRowsWithoutCapEx && ioRecord == FMainCFDataRecord.get() && !twin;
  if (handRows) {
    FRowsWithoutCapEx.Object = iObject;
    FRowsWithoutCapEx.Terms = TORUDiscountTerms(periods);
    FRowsWithoutCapEx.WithLoans = TORUDiscountTerms(periods);
  }
  // A geared portfolio's own rows (not a twin's) take their sums as a
  // loan-free holding's do, each row's from one walk of its children made
  // right before the row.
  const bool gearedSums = gearedRowsLoansOff && !twin && !objectPeriods.empty() &&
                          ORUKindIs<TORUPortfolioCashflowPeriod>(objectPeriods.front());
  if (gearedSums) {
    FRowSumPeriods.assign(static_cast<size_t>(periods), nullptr);
    FRowSums.resize(static_cast<size_t>(periods));
    FRowSumsWhole = true;
  }
  FTakeRowsWithoutCapEx = ScenarioInNoCapExMode && ioRecord == FMainCFDataRecord.get() && FKeepChildIncomes &&
                          !FLoanFreeRecord && RowsWithoutCapExFit(iObject, objectPeriods, periods);
  for (int i = 0; i < periods; ++i) {
    TORUBaseCashflowPeriod* period =
        static_cast<size_t>(i) < objectPeriods.size() ? objectPeriods[i] : nullptr;
    if (!period) return;
    if (i == 0) {
      if (!FRowStore) FRowStore = std::make_unique<TORUCFRowStore>();
      ioRecord->ReserveCFPeriods(periods, FRowStore.get());
    }
    const TORUCFPeriodData* twinRow = twin && i < twin->NumberOfCFPeriods() ? twin->CFPeriodData(i) : nullptr;
    if (twinRow &&
        (twinRow->StartDate != period->StartDate() || twinRow->EndDate != period->EndDate() ||
         twinRow->PeriodNumber != period->PeriodNumber() || twinRow->ExtraPeriod != period->ExtraPeriod()))
      twinRow = nullptr;
    const bool rowHanded = gearedSums && AddGearedRowSums(static_cast<size_t>(i), period, handRows);
    AddPeriodRow(ioRecord, iObject, period, twinRow);
    if (twinRow) ++rowsFromTwin;
    if (handRows && !rowHanded) AddRowWithoutCapEx(period);
  }
  if (FTakeRowsWithoutCapEx && FRowTerms) {
    FRowTerms->Terms = std::move(FRowsWithoutCapEx.Terms);
    FRowTerms->WithLoans = std::move(FRowsWithoutCapEx.WithLoans);
  }
  if (FTakeRowsWithoutCapEx) FRowsWithoutCapEx = {};
  FTakeRowsWithoutCapEx = false;
  if (FRowTerms && FRowTerms->Rows == periods)
    Cashflow->OfferTermsWithLoans(iObject, FRowTerms->LoansWrites, std::move(FRowTerms->Terms),
                                  std::move(FRowTerms->WithLoans));
  FRowTerms.reset();
  FLoanFreeRecord = false;
  FRecordERVs = nullptr;  // they may move with the next holding's record
  FKeepChildIncomes = false;
  FKeptIncomesAt = static_cast<size_t>(-1);
  FRowSumPeriods.clear();
  FRowSums.clear();
  // The main record's rows leave the loans switched off on every period (its
  // periods hold the whole run), and each record after it leaves them so.
  if (ioRecord == FMainCFDataRecord.get() && periods > 0 && !MainFiguresOnly) FPeriodsLoansOff = true;

  if (TORUHoldingObject* holding = NearestHolding(iObject))
    if (TORUHOValuationSettings* sets = holding->HoldingObjectValSets()) {
      ioRecord->PurchaseCosts = sets->PurchaseCosts();
      ioRecord->SetStampDutyType(sets->StampDutyType());
    }

  const bool isLoan = ORUKindIs<TORULoanCFDataRecord>(ioRecord);
  if (!isLoan)
    if (const TORUResidualHolder* holder = Cashflow->GetResidualHolderForObj(iObject)) {
      ioRecord->ResidualValueDiscounted = holder->ResidualValueDiscountedWithoutPurchaseCosts();
      ioRecord->ResidualValueNoDiscount = holder->ResidualValueNoDiscountWithoutPurchaseCosts();
      if (holder->ResidualObject) ioRecord->SetResidualObject(holder->ResidualObject->CloneResidualObject());
    }
  // Every figure a solve reads is the twin's: its yields are this record's.
  if (FFiguresFromTwin && rowsFromTwin == twin->NumberOfCFPeriods() &&
      ioRecord->ResidualValueDiscounted == twin->ResidualValueDiscounted)
    FYieldsTwin = twin;
  FFiguresFromTwin = false;

  const bool tenancyOrHolding =
      ORUKindIs<TORUTenancyCFDataRecord>(ioRecord) || ORUKindIs<TORUHoldingObjectCFDataRecord>(ioRecord);
  if (tenancyOrHolding)
    if (auto* object = ORUKindCast<TORUCashFlowObject>(iObject)) {
      TORUGlobalValuationSettings& global = Global();
      // The object's rents, which no switch of the run changes: the twin's
      // record of the same object read them in this build.
      if (twin) {
        ioRecord->InitContractedRent = twin->InitContractedRent;
        ioRecord->InitInitialRent = twin->InitInitialRent;
        ioRecord->ExitLastRentRecieved = twin->ExitLastRentRecieved;
        ioRecord->ExitLastPassingRent = twin->ExitLastPassingRent;
        ioRecord->ExitERVAtValuationEndDate = twin->ExitERVAtValuationEndDate;
        ioRecord->RevYieldRent = twin->RevYieldRent;
      } else if (auto* holding = ORUKindCast<TORUHoldingObject>(object)) {
        // One walk of the units for every rent, which a holding around it
        // may have made already.
        const TORUHoldingObject::TRents rents = HoldingRents(*holding);
        ioRecord->InitContractedRent = rents.Contracted;
        ioRecord->InitInitialRent = rents.Initial.ToDouble();
        ioRecord->ExitLastRentRecieved = rents.LastReceived;
        ioRecord->ExitLastPassingRent = rents.LastPassing;
        ioRecord->ExitERVAtValuationEndDate = rents.ExitERV;
        ioRecord->RevYieldRent = rents.ExitERV;
      } else {
        ioRecord->InitContractedRent = object->GetInitYieldForContracted();
        ioRecord->InitInitialRent = object->GetInitYieldForInitialRent();
        ioRecord->ExitLastRentRecieved = object->GetLastRentReceived();
        ioRecord->ExitLastPassingRent = object->GetLastPassingRent();
        const double revYieldRent = object->GetRevYieldRent();
        ioRecord->ExitERVAtValuationEndDate = revYieldRent;
        ioRecord->RevYieldRent = revYieldRent;
      }
      ioRecord->InitYieldMethod = global.InitYieldMethod();
      ioRecord->ExitYieldMethod = global.ExitYieldMethod();
      SetEquivalentYieldsForRecord(ioRecord, iObject);
    }
  DataRecordFilled(ioRecord, iObject);
}

// A holding's rental value at a date is the sum of its cash-flow children's,
// child by child in order (TORUHoldingObject::GetERVAtDate): summed here for
// every row date at once, each child's values are kept for the child's own
// record, which reads them when its rows fall on the same dates.
const double* TORUScenario::RowERVs(TORUObject* iObject, int iPeriods) {
  auto* holding = ORUKindCast<TORUHoldingObject>(iObject);
  if (!holding) {
    // A holding's child's own, while its rows fall on the same dates.
    if (iObject->Parent() != FChildERVsOf) return nullptr;
    const int child = FChildERVs.Find(iObject);
    if (child < 0) return nullptr;
    const auto periods = Cashflow->PeriodsOf(iObject);
    size_t rows = 0;
    for (; rows < std::min(static_cast<size_t>(std::max(iPeriods, 0)), periods.size()); ++rows) {
      TORUBaseCashflowPeriod* period = periods[rows];
      if (!period) break;
      if (rows >= FChildERVExtra.size() || FChildERVDates[2 * rows] != period->StartDate() ||
          FChildERVDates[2 * rows + 1] != period->EndDate() || FChildERVExtra[rows] != period->ExtraPeriod())
        return nullptr;
    }
    return rows == FChildERVExtra.size()
               ? FChildERVValues.data() + static_cast<size_t>(child) * FChildERVDates.size()
               : nullptr;
  }
  // Each row's start and end, and whether the row is an extra period's (which takes no rental value).
  std::vector<TDateTime> dates;
  std::vector<bool> extra;
  const auto periods = Cashflow->PeriodsOf(iObject);
  for (size_t i = 0; i < std::min(static_cast<size_t>(std::max(iPeriods, 0)), periods.size()); ++i) {
    TORUBaseCashflowPeriod* period = periods[i];
    if (!period) break;
    dates.push_back(period->StartDate());
    dates.push_back(period->EndDate());
    extra.push_back(period->ExtraPeriod());
  }
  ForgetRowERVs();
  FChildERVsOf = holding;
  FChildERVDates = dates;
  FChildERVExtra = extra;
  std::vector<double> values(dates.size());
  FHoldingERVs.assign(dates.size(), 0);
  FChildERVs.Reserve(static_cast<size_t>(holding->NumberOfChildren()));
  int kept = 0;
  for (int c = 0; c < holding->NumberOfChildren(); ++c) {
    auto* child = ORUKindCast<TORUCashFlowObject>(holding->Child(c));
    if (!child) continue;
    for (size_t d = 0; d < dates.size(); ++d) {
      values[d] = extra[d / 2] ? 0 : child->GetERVAtDate(dates[d]);
      FHoldingERVs[d] += values[d];
    }
    if (!ORUKindIs<TORUHoldingObject>(child) && FChildERVs.Insert(child, kept)) {
      ++kept;
      FChildERVValues.insert(FChildERVValues.end(), values.begin(), values.end());
    }
  }
  return FHoldingERVs.data();
}

void TORUScenario::ForgetRowERVs() {
  FChildERVsOf = nullptr;
  FChildERVs.Clear();
  FChildERVValues.clear();
  FChildERVDates.clear();
  FChildERVExtra.clear();
}

void TORUScenario::AddPeriodRow(TORUCFDataRecord* ioRecord, TORUObject* iObject,
                                TORUBaseCashflowPeriod* iPeriod, const TORUCFPeriodData* iTwin) {
  const auto rowIndex = static_cast<size_t>(ioRecord->NumberOfCFPeriods());
  FRowIndex = rowIndex;
  TORUCFPeriodData* row = ioRecord->AddCFPeriodData();
  row->StartDate = iPeriod->StartDate();
  row->EndDate = iPeriod->EndDate();
  row->PeriodNumber = iPeriod->PeriodNumber();
  row->ExtraPeriod = iPeriod->ExtraPeriod();
  // A DCF table reads the main record's value and yields: of a row, the discounted incomes alone.
  if (MainFiguresOnly && ValuationType == vtDCF) {
    SetDiscountedNetIncome(row, iPeriod);
    return;
  }
  // Left off, as the switching below leaves it when there are loans.
  if (FLoanFreeRecord && !FPeriodsLoansOff) iPeriod->SetIncludeLoansInDCF(false);
  const TORUHoldingObjectCashflowPeriod::TRowSums* sums = FRowSumsWhole ? RowSums(iPeriod) : nullptr;
  if (iTwin)
    CopyFiguresCapExLeavesAlone(*iTwin, *row);
  else
    FillFiguresCapExLeavesAlone(*row, iObject, *iPeriod, FLoanFreeRecord,
                                FRecordERVs ? FRecordERVs + 2 * rowIndex : nullptr, sums);
  // Read at a record's first row, and at later rows while a cost is left out.
  const auto* cost = rowIndex == 0 || FCapExLeftOut ? ORUKindCast<TORUCostCashflowPeriod>(iPeriod) : nullptr;
  if (rowIndex == 0) FCapExLeftOut = cost && cost->IsIgnoredCapEx() ? cost->ORUObject() : nullptr;
  if (iTwin && FFiguresFromTwin) {
    row->DiscountedNetIncome = iTwin->DiscountedNetIncome;
    row->DiscountedNetIncomeWithoutLoans = iTwin->DiscountedNetIncomeWithoutLoans;
  } else if (FLoanFreeRecord && cost && FCapExLeftOut && cost->ORUObject() == FCapExLeftOut &&
             cost->IgnoreCapEx() && typeid(*this) == typeid(TORUScenario)) {
    // What such a period gives, without asking its cost again.
    row->DiscountedNetIncomeWithoutLoans = 0;
    row->DiscountedNetIncome = 0;
  } else {
    SetDiscountedNetIncome(row, iPeriod);
    if (FRowTerms) {
      // A geared row's sums took its terms in their walk.
      if (!FTakeRowsWithoutCapEx && !sums)
        iPeriod->AddDiscountTermsWithLoans(FRowTerms->Terms, FRowTerms->WithLoans, 1);
      ++FRowTerms->Rows;
    }
  }
  if (iTwin && FTwinRowsWhole) {
    CopyLoanPurchaseSaleAndSummaries(*iTwin, *row);
  } else {
    if (!iPeriod->ExtraPeriod()) AddRevenueAdjustmentSummaries(row, iPeriod);
    SetPeriodLoanPurchaseAndSale(row, iPeriod);
  }
  if (ORUKindIs<TORULoanCFDataRecord>(ioRecord)) {
    AddLoanPrincipalsToRecord(ioRecord, iPeriod);
    if (iPeriod->ExtraPeriod()) SetDiscountedNetIncome(row, iPeriod);
  }
}

// As the companion's SetDiscountedNetIncome and terms walk the row's period;
// the periods' switches are as then: every loans switch off (known off since
// the main record began), capital expenditure left out. Nothing more is
// worked out once a row cannot be; a walk that fails is left to the
// companion, which fails where it did before.
void TORUScenario::AddRowWithoutCapEx(TORUBaseCashflowPeriod* iPeriod) {
  TRowsWithoutCapEx& rows = FRowsWithoutCapEx;
  const auto* holding = ORUKindCast<TORUHoldingObjectCashflowPeriod>(iPeriod);
  if (!rows.Object || !holding || rows.Rows.size() != FRowIndex) {
    rows = {};
    return;
  }
  TORUCashflow::TPeriodsLeaveCapExOut capExOut(*Cashflow);
  if (!capExOut.Active()) {
    rows = {};
    return;
  }
  try {
    TRowsWithoutCapEx::TRow& row = rows.Rows.emplace_back();
    row.Period = iPeriod;
    holding->DiscountedNetIncomesAndTermsByChild(row.With, row.Without, row.Children, rows.Terms,
                                                 rows.WithLoans);
  } catch (...) {
    rows = {};
  }
}

// A geared portfolio's row iRow: the sums its figures take, from one walk of
// the period's children, and with iHand the companion's row alongside (each
// child's figures with capital expenditure left out right after its own, as
// AddRowWithoutCapEx works them out). True when the companion's row is
// settled so (worked out, or the rows dropped where AddRowWithoutCapEx
// would drop them). A walk that fails leaves no sums, no terms and no
// companion's rows: the walks of each figure follow and fail where they did.
bool TORUScenario::AddGearedRowSums(size_t iRow, TORUBaseCashflowPeriod* iPeriod, bool iHand) {
  const auto* portfolio =
      iPeriod->ExtraPeriod() ? nullptr : ORUKindCast<const TORUPortfolioCashflowPeriod>(iPeriod);
  if (!portfolio || iRow >= FRowSumPeriods.size()) return false;
  TRowsWithoutCapEx& rows = FRowsWithoutCapEx;
  if (iHand && (!rows.Object || rows.Rows.size() != iRow)) rows = {};
  const bool hand = iHand && rows.Object;
  TORUHoldingObjectCashflowPeriod::TDiscountedByChild withoutCapEx;
  if (hand) {
    TRowsWithoutCapEx::TRow& row = rows.Rows.emplace_back();
    row.Period = iPeriod;
    withoutCapEx = {.Children = &row.Children, .Terms = &rows.Terms, .WithLoans = &rows.WithLoans};
  }
  // Capital expenditure is left out for each child's walk alone, when the
  // periods let a walk of the whole row leave it out.
  bool handed = hand && TORUCashflow::TPeriodsLeaveCapExOut(*Cashflow).Active();
  auto alsoWithoutCapEx = [&](const TORUBaseCashflowPeriod& iChild) {
    if (!handed) return;
    try {
      TORUCashflow::TPeriodsLeaveCapExOut capExOut(*Cashflow);
      handed = capExOut.Active();
      if (handed) withoutCapEx.Add(iChild);
    } catch (...) {
      handed = false;
    }
  };
  const bool terms = FRowTerms && !FTakeRowsWithoutCapEx;
  try {
    portfolio->GetGearedRowSums(
        FRowSums[iRow], terms ? &FRowTerms->Terms : nullptr, terms ? &FRowTerms->WithLoans : nullptr,
        hand ? std::function<void(const TORUBaseCashflowPeriod&)>(alsoWithoutCapEx) : nullptr);
  } catch (...) {
    FRowTerms.reset();
    if (iHand) rows = {};
    return false;
  }
  FRowSumPeriods[iRow] = portfolio;
  if (handed) {
    rows.Rows.back().With = withoutCapEx.With;
    rows.Rows.back().Without = withoutCapEx.Without;
  } else if (iHand) {
    rows = {};
  }
  return true;
}

bool TORUScenario::RowsWithoutCapExFit(const TORUObject* iObject,
                                       std::span<TORUBaseCashflowPeriod* const> iPeriods, int iRows) const {
  const auto& rows = FRowsWithoutCapEx.Rows;
  if (FRowsWithoutCapEx.Object != iObject || !Cashflow->IgnoreCapEx() || iRows <= 0 ||
      rows.size() != static_cast<size_t>(iRows) || iPeriods.size() < rows.size())
    return false;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Period != iPeriods[i]) return false;
  return true;
}

const TORUCFDataRecord* TORUScenario::TakeTwin(const TORUCFDataRecord& iRecord) {
  if (FNextTwin >= FTwins.size()) return nullptr;
  const TORUCFDataRecord* twin = FTwins[FNextTwin++];
  // A tree that differs from the owner's anywhere takes no more twins.
  if (typeid(*twin) != typeid(iRecord) || twin->ORUObject() != iRecord.ORUObject()) {
    FTwins.clear();
    FTwinsEnded = true;
    return nullptr;
  }
  return twin;
}

void TORUScenario::SetPeriodLoanPurchaseAndSale(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod) {
  TORUBaseCashflowPeriod::TLoanPurchaseAndSale sums;
  if (const auto* rowSums = FRowSumsWhole ? RowSums(iPeriod) : nullptr)
    sums = rowSums->LoanPurchaseAndSale;
  else
    iPeriod->GetLoanPurchaseAndSale(sums);
  ioRow->SetLoanPayments(sums.LoanPayments);
  ioRow->SetLoanPrin(sums.LoanPrin);
  ioRow->SetLoanPrincipalRemaining(sums.LoanPrincipalRemaining);
  ioRow->SetPurchasePrice(sums.PurchasePrice);
  ioRow->SetPurchaseCosts(iPeriod->GetPurchaseCostsForPrice(ioRow->PurchasePrice()));
  ioRow->SetSalePrice(sums.SalePrice);
  ioRow->SetSaleCosts(sums.SaleCostAmount);
}

void TORUScenario::AddLoanPrincipalsToRecord(TORUCFDataRecord* ioRecord, TORUBaseCashflowPeriod* iPeriod) {
  auto* record = ORUKindCast<TORULoanCFDataRecord>(ioRecord);
  auto* period = ORUKindCast<TORULoanCashflowPeriod>(iPeriod);
  if (!record || !period) return;
  for (int i = 0; i < period->NumberOfLoanAtDates(); ++i) {
    const TORULoanAtDate* loan = period->LoanAtDate(i);
    record->AddPrincipalRemaining(loan->Date(), loan->LoanAnnualPayment(), loan->LoanPrincipalRemaining);
  }
}

// With loans and without, from one walk; the switches below end off.
void TORUScenario::SetDiscountedNetIncome(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod) {
  auto* holding = FKeepChildIncomes ? ORUKindCast<TORUHoldingObjectCashflowPeriod>(iPeriod) : nullptr;
  if (holding) FRowChildIncomes.clear();
  if (FLoanFreeRecord) {
    if (const double* kept = KeptChildIncome(iPeriod)) {
      ioRow->DiscountedNetIncomeWithoutLoans = *kept;
    } else if (auto* sums = holding ? RowSums(iPeriod) : nullptr) {
      ioRow->DiscountedNetIncomeWithoutLoans = sums->DiscountedNetIncomeWithoutLoans;
      FRowChildIncomes.swap(sums->Children);
    } else {
      ioRow->DiscountedNetIncomeWithoutLoans =
          holding ? holding->DiscountedNetIncomeWithoutLoansByChild(FRowChildIncomes)
                  : iPeriod->GetDiscountedNetIncomeWithoutLoans();
    }
    ioRow->DiscountedNetIncome = ioRow->DiscountedNetIncomeWithoutLoans;
  } else {
    if (holding && FTakeRowsWithoutCapEx) {
      TRowsWithoutCapEx::TRow& taken = FRowsWithoutCapEx.Rows[FRowIndex];
      ioRow->DiscountedNetIncome = taken.With;
      ioRow->DiscountedNetIncomeWithoutLoans = taken.Without;
      FRowChildIncomes.swap(taken.Children);
    } else if (auto* sums = holding && FRowSumsWhole ? RowSums(iPeriod) : nullptr) {
      ioRow->DiscountedNetIncome = sums->DiscountedNetIncome;
      ioRow->DiscountedNetIncomeWithoutLoans = sums->DiscountedNetIncomeWithoutLoans;
      FRowChildIncomes.swap(sums->Children);
    } else if (holding)
      holding->DiscountedNetIncomesByChild(ioRow->DiscountedNetIncome, ioRow->DiscountedNetIncomeWithoutLoans,
                                           FRowChildIncomes);
    else
      iPeriod->GetDiscountedNetIncomeWithAndWithoutLoans(ioRow->DiscountedNetIncome,
                                                         ioRow->DiscountedNetIncomeWithoutLoans);
    if (!FPeriodsLoansOff) iPeriod->SetIncludeLoansInDCF(false);
  }
  if (holding) KeepChildIncomes();
}

// A child period's figure without loans is what its own record's row takes
// (a unit's, cost's or ground rent's periods hold no loan period): kept by
// the child's place in the first row, with the period it is of.
void TORUScenario::KeepChildIncomes() {
  if (FRowIndex >= FKeptRows) return;
  if (FRowIndex == 0) {
    FChildIncomes.assign(FRowChildIncomes.size() * FKeptRows, {nullptr, 0.0});
    FChildIncomeOf.Clear();
    FChildIncomeOf.Reserve(FRowChildIncomes.size());
    for (size_t k = 0; k < FRowChildIncomes.size(); ++k)
      if (const TORUObject* object = FRowChildIncomes[k].first->ORUObject())
        FChildIncomeOf.Insert(object, static_cast<int>(k));
  }
  const size_t children = std::min(FChildIncomes.size() / FKeptRows, FRowChildIncomes.size());
  for (size_t k = 0; k < children; ++k) FChildIncomes[k * FKeptRows + FRowIndex] = FRowChildIncomes[k];
}

TORUHoldingObjectCashflowPeriod::TRowSums* TORUScenario::RowSums(const TORUBaseCashflowPeriod* iPeriod) {
  if (FRowIndex >= FRowSumPeriods.size() || FRowSumPeriods[FRowIndex] != iPeriod || !iPeriod) return nullptr;
  return &FRowSums[FRowIndex];
}

const double* TORUScenario::KeptChildIncome(const TORUBaseCashflowPeriod* iPeriod) const {
  if (FKeptIncomesAt == static_cast<size_t>(-1) || FRowIndex >= FKeptRows) return nullptr;
  const auto& kept = FChildIncomes[FKeptIncomesAt + FRowIndex];
  return kept.first == iPeriod ? &kept.second : nullptr;
}

void TORUScenario::ForgetChildIncomes() {
  FChildIncomesOf = nullptr;
  FChildIncomes.clear();
  FChildIncomeOf.Clear();
  FKeptRows = 0;
}

void TORUScenario::AddRevenueAdjustmentSummaries(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod) {
  auto* period = ORUKindCast<TORUTenancyCashflowPeriod>(iPeriod);
  if (!period || period->NumberOfRevenueAdjustments() == 0) return;
  std::vector<const TORURevenueAdjustmentAtDate*> adjustments;
  period->GetListOfAllAdjustments(adjustments);
  for (const TORURevenueAdjustmentAtDate* adjustment : adjustments) {
    TORURevAdjSummary* summary = ioRow->AddRevAdjustmentSummary();
    summary->Date = adjustment->Date();
    summary->Amount = adjustment->RevenueAdjustment;
    summary->Description = adjustment->Description();
  }
}

void TORUScenario::SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject) {
  auto* object = ORUKindCast<TORUCashFlowObject>(iObject);
  if (!object) return;
  TObjectLoansSwitch loans(*Cashflow, object, FPeriodsLoansOff);
  TTermsWithLoansKept kept(*Cashflow, object, loans.ObjectHasLoans());
  // The twin's yield for the same target; a failed solve is repeated, since each failure is reported.
  auto solve = [&](double iValue, double TORUCFDataRecord::*iYield) {
    if (FYieldsTwin && FYieldsTwin->*iYield != 0) return FYieldsTwin->*iYield;
    if (kept.Kept()) return Cashflow->EquivalentYieldWithLoansFromKeptTerms(iValue, object);
    return Cashflow->EquivalentYieldWithoutPurchaseCostsForValueForObj(iValue, object);
  };
  loans.Set(false);
  ioRecord->SetIncludeLoansInDCF(false);
  const double value = ioRecord->DCFValueWithoutPurchaseCosts();
  if (value > 0)
    ioRecord->EquivalentYieldWithoutPurchaseCostsWithoutLoans =
        solve(value, &TORUCFDataRecord::EquivalentYieldWithoutPurchaseCostsWithoutLoans);
  if (!kept.Kept()) loans.Set(true);
  ioRecord->SetIncludeLoansInDCF(true);
  const double withLoans = ioRecord->DCFValueWithoutPurchaseCosts();
  if (withLoans > 0)
    ioRecord->EquivalentYieldWithoutPurchaseCostsWithLoans =
        SameSolveWithLoans(loans.ObjectHasLoans(), value, withLoans,
                           ioRecord->EquivalentYieldWithoutPurchaseCostsWithoutLoans)
            ? ioRecord->EquivalentYieldWithoutPurchaseCostsWithoutLoans
            : solve(withLoans, &TORUCFDataRecord::EquivalentYieldWithoutPurchaseCostsWithLoans);
}

// A solve with loans that would repeat the one without, trial for trial: the
// same target, and no loan period for the loans switch to change. A failed
// solve is repeated, since each failure is reported.
bool TORUScenario::SameSolveWithLoans(bool iObjectHasLoanPeriods, double iValue, double iValueWithLoans,
                                      double iYieldWithoutLoans) const {
  return iValue > 0 && iValue == iValueWithLoans && iYieldWithoutLoans != 0 && !iObjectHasLoanPeriods;
}

void TORUScenario::DataRecordCreated(TORUCFDataRecord*) {}
void TORUScenario::DataRecordFilled(TORUCFDataRecord*, TORUObject*) {}

// The pass reads holdings' records only, which a build makes below holdings' records only.
void TORUScenario::IndexRecords(TORUCFDataRecord* iRecord) {
  if (!ORUKindIs<TORUHoldingObject>(iRecord->ORUObject())) return;
  FPassIndex.emplace(iRecord->ORUObject(), iRecord);  // the first depth first wins
  for (int i = 0; i < iRecord->NumberOfChildren(); ++i) IndexRecords(iRecord->Child(i));
}

TORUCFDataRecord* TORUScenario::RecordForPass(const TORUObject* iObject) const {
  auto found = FPassIndex.find(iObject);
  return found == FPassIndex.end() ? nullptr : found->second;
}

// ---- true equivalent yields ---------------------------------------------------------------------------
void TORUScenario::DoTrueEquivalentYieldPass() {
  if (!FMainObject || !FMainHoldingCFRecord) return;
  if (std::exchange(FTrueEquivalentYieldSetUpLeft, false))
    Cashflow->SetAgainForTrueEquivalentYieldCalc();
  else
    Cashflow->SetForTrueEquivalentYieldCalc();
  try {
    SetTrueEquivalentYields(FMainObject);
  } catch (...) {
    Cashflow->ResetAfterTrueEquivalentYieldCalc();
    throw;
  }
  if (!FLeaveTrueEquivalentYieldSetUp) Cashflow->ResetAfterTrueEquivalentYieldCalc();
}

// A set-up the companion left that no pass of this scenario took up.
void TORUScenario::RestoreAfterCompanionsSetUp() {
  if (std::exchange(FTrueEquivalentYieldSetUpLeft, false)) Cashflow->ResetAfterTrueEquivalentYieldCalc();
}

bool TORUScenario::TakeCompanionsSetUp() { return std::exchange(FTrueEquivalentYieldSetUpLeft, false); }

void TORUScenario::SetTrueEquivalentYields(TORUObject* iObject) {
  auto* holding = ORUKindCast<TORUHoldingObject>(iObject);
  if (holding)
    if (TORUCFDataRecord* record = RecordForPass(holding)) {
      // Periods known off are not switched off again unless a solve switched them on.
      TObjectLoansSwitch loans(*Cashflow, holding, Cashflow->PeriodsLoansKnownOff());
      TTermsWithLoansKept kept(*Cashflow, holding, loans.ObjectHasLoans());
      // The set-up values the holding as the run the record was built from,
      // capital expenditure in or out alike: a solve for the target of one of
      // the record's own solves (this class's) repeats it, trial for trial. A
      // companion's records were solved with capital expenditure out, on the
      // run as it stood, only when it is valued from the objects' yields (else
      // the run was moved to the companion's yield first). A failed solve is
      // repeated, since each failure is reported.
      const bool asRecord = typeid(*this) == typeid(TORUScenario) &&
                            Cashflow->IgnoreCapEx() == ScenarioInNoCapExMode &&
                            (!ScenarioInNoCapExMode || TradOrDCFCalculationType == dcfValueFromYield) &&
                            Cashflow->TrueEquivalentSetUpValuesAsRun();
      auto solve = [&](double iValue, double iRecordsYield) {
        if (asRecord && iRecordsYield != 0) return iRecordsYield;
        return Cashflow->EquivalentYieldWithoutPurchaseCostsForValueForObj(iValue, holding);
      };
      // Each solve aims at the record's value on its own side of the loans
      // switch, the targets of the record's own solves.
      const double value = record->DiscountedNetIncomeWithoutLoans() + record->ResidualValueDiscounted;
      if (value > 0)
        record->TrueEquivalentYieldWithoutLoans =
            solve(value, record->EquivalentYieldWithoutPurchaseCostsWithoutLoans);
      // The loans are switched on only for a solve that walks the periods.
      const double withLoans = record->DiscountedNetIncome() + record->ResidualValueDiscounted;
      const double recordsWithLoans = record->EquivalentYieldWithoutPurchaseCostsWithLoans;
      if (withLoans > 0) {
        double& yield = record->TrueEquivalentYieldWithLoans;
        if (SameSolveWithLoans(loans.ObjectHasLoans(), value, withLoans,
                               record->TrueEquivalentYieldWithoutLoans)) {
          yield = record->TrueEquivalentYieldWithoutLoans;
        } else if (kept.Kept()) {
          yield = Cashflow->EquivalentYieldWithLoansFromKeptTerms(withLoans, holding);
        } else if (asRecord && recordsWithLoans != 0) {
          yield = recordsWithLoans;
        } else {
          loans.Set(true);
          yield = Cashflow->EquivalentYieldWithoutPurchaseCostsForValueForObj(withLoans, holding);
        }
      }
    }
  for (int i = 0; i < iObject->NumberOfChildren(); ++i) SetTrueEquivalentYields(iObject->Child(i));
}

// ---- the companion without capital expenditure ------------------------------------------------------------
std::unique_ptr<TORUScenario> TORUScenario::CreateScenarioWithNoCapEx() {
  return std::make_unique<TORUScenario>(this);
}

double TORUScenario::GetNoCapExEquivalentYield() {
  return Cashflow->EquivalentYieldWithoutPurchaseCostsForValueForObj(Cashflow->DCFValueNoCapEx, FMainObject);
}

TORUScenario& TORUScenario::Companion() {
  if (!FScenarioWithNoCapEx) {
    FScenarioWithNoCapEx = CreateScenarioWithNoCapEx();
    FScenarioWithNoCapEx->FManager = FManager;
    FScenarioWithNoCapEx->ScenarioInNoCapExMode = true;
  }
  return *FScenarioWithNoCapEx;
}

// The companion built step by step after this scenario's same step, while
// that step's periods and rows are in cache: the run stands as it is (its
// rates are the companion's) and both fill alike.
TORUScenario* TORUScenario::CompanionAlongside() {
  if (ScenarioInNoCapExMode || !FMainObject->HasCapitalExpenditure() ||
      TradOrDCFCalculationType != dcfValueFromYield || RowsFilledAs() != typeid(TORUScenario))
    return nullptr;
  TORUScenario& companion = Companion();
  if (typeid(companion) != typeid(TORUScenario) || companion.MainFiguresOnly) return nullptr;
  return &companion;
}

// Each step of this scenario's records, then the companion's same step with
// capital expenditure left out; its twins and the units' own parts are those
// of the step just built. Each scenario's records are made in the order of
// its own build, and each leaves every period's loans switch off.
void TORUScenario::BuildStepsAlongside(size_t iSteps, TORUScenario& ioCompanion) {
  bool begun = false;
  struct TCapExLeftOut {
    TORUCashflow& Cashflow;
    bool On = false;
    void Set(bool AValue) {
      Cashflow.SetIgnoreCapEx(AValue);
      On = AValue;
    }
    ~TCapExLeftOut() {
      if (On) Cashflow.SetIgnoreCapEx(false);
    }
  } capEx{*Cashflow};
  try {
    for (size_t step = 0; step < iSteps; ++step) {
      TORUCFDataRecord* main = FMainCFDataRecord.get();
      const int from = main ? main->NumberOfChildren() : 0;
      FHandRowsWithoutCapEx = step == 0;
      BuildStep(step);
      FHandRowsWithoutCapEx = false;
      capEx.Set(true);
      if (step == 0) {
        ioCompanion.Cashflow = Cashflow;
        // The companion leaves its quarterly set-up: this scenario's pass
        // follows without the previous run set up in between.
        ioCompanion.FLeaveTrueEquivalentYieldSetUp = true;
        ioCompanion.FTwins.clear();
        ioCompanion.FNextTwin = 0;
        ioCompanion.FTwinsEnded = false;
        ioCompanion.FTwinRowsWhole = true;
        // Nothing since this scenario's main record switched a period's loans on.
        ioCompanion.FPeriodsLoansOffAtStart = FPeriodsLoansOff;
        begun = true;
        ioCompanion.BeginRecords();
        ioCompanion.FOwnParts.Take = true;
        ioCompanion.FOwnPartsUsed = &ioCompanion.FOwnParts;
        ioCompanion.FStepObjects = FStepObjects;
      }
      if (!ioCompanion.FTwinsEnded) {
        if (main)
          for (int i = from; i < main->NumberOfChildren(); ++i)
            AddRecordsInBuildOrder(main->Child(i), ioCompanion.FTwins);
        else
          AddRecordsInBuildOrder(FMainCFDataRecord.get(), ioCompanion.FTwins);
      }
      ioCompanion.FOwnParts.Parts.swap(FOwnParts.Parts);
      ioCompanion.FOwnParts.Next = 0;
      FOwnParts.Parts.clear();
      ioCompanion.FRowsWithoutCapEx = std::exchange(FRowsWithoutCapEx, {});
      ioCompanion.BuildStep(step);
      ioCompanion.FRowsWithoutCapEx = {};
      capEx.Set(false);
    }
    ForgetRowERVs();
    ForgetChildIncomes();
    FOwnPartsUsed = nullptr;
    capEx.Set(true);
    ioCompanion.ForgetRowERVs();
    ioCompanion.ForgetChildIncomes();
    ioCompanion.FOwnPartsUsed = nullptr;
    ioCompanion.FinishRecords();
  } catch (...) {
    FHandRowsWithoutCapEx = false;
    FRowsWithoutCapEx = {};
    ioCompanion.FRowsWithoutCapEx = {};
    if (begun) {
      ioCompanion.EndRecords();
      ioCompanion.FTwins.clear();
      ioCompanion.FLeaveTrueEquivalentYieldSetUp = false;
      Cashflow->ResetAfterTrueEquivalentYieldCalc();
    }
    throw;
  }
  ioCompanion.EndRecords();
  ioCompanion.FTwins.clear();
  ioCompanion.FLeaveTrueEquivalentYieldSetUp = false;
  FTrueEquivalentYieldSetUpLeft = Cashflow->IsTrueEquivalentYieldCalc();
  capEx.Set(false);
}

void TORUScenario::BuildScenarioWithNoCapEx() {
  if (!FMainObject || !FMainObject->HasCapitalExpenditure()) {
    FScenarioWithNoCapEx.reset();
    return;
  }
  Companion();
  Cashflow->SetIgnoreCapEx(true);
  // The companion leaves its quarterly set-up: this scenario's pass follows
  // without the previous run set up in between.
  FScenarioWithNoCapEx->FLeaveTrueEquivalentYieldSetUp = true;
  try {
    if (TradOrDCFCalculationType != dcfValueFromYield) {
      Cashflow->SetEquivalentYield(GetNoCapExEquivalentYield());
    } else {
      FScenarioWithNoCapEx->FTwins.clear();
      AddRecordsInBuildOrder(FMainCFDataRecord.get(), FScenarioWithNoCapEx->FTwins);
      // The run's rates stand: the units' own parts are the same figures.
      FScenarioWithNoCapEx->FOwnParts.Parts.swap(FOwnParts.Parts);
      FScenarioWithNoCapEx->FOwnParts.Take = true;
    }
    // A companion of another kind might fill loan, purchase and sale figures its own way.
    FScenarioWithNoCapEx->FTwinRowsWhole = typeid(*FScenarioWithNoCapEx) == RowsFilledAs();
    // Nothing since this scenario's records switched a period's loans on.
    FScenarioWithNoCapEx->FPeriodsLoansOffAtStart =
        FPeriodsLoansOff && RowsFilledAs() == typeid(TORUScenario) && FScenarioWithNoCapEx->FTwinRowsWhole;
    FScenarioWithNoCapEx->FNextTwin = 0;
    FScenarioWithNoCapEx->FTwinsEnded = false;
    FScenarioWithNoCapEx->CreateDataRecord(Cashflow);
    FScenarioWithNoCapEx->FTwins.clear();
  } catch (...) {
    FScenarioWithNoCapEx->FTwins.clear();
    FScenarioWithNoCapEx->FOwnParts.Take = false;
    FScenarioWithNoCapEx->FOwnParts.Parts.clear();
    FScenarioWithNoCapEx->FLeaveTrueEquivalentYieldSetUp = false;
    Cashflow->ResetAfterTrueEquivalentYieldCalc();
    Cashflow->SetIgnoreCapEx(false);
    throw;
  }
  FScenarioWithNoCapEx->FLeaveTrueEquivalentYieldSetUp = false;
  FTrueEquivalentYieldSetUpLeft = Cashflow->IsTrueEquivalentYieldCalc();
  Cashflow->SetIgnoreCapEx(false);
}

// ---- objects leaving the file -----------------------------------------------------------------------------
namespace {
bool RecordsReferToAny(const TORUCFDataRecord* iRecord,
                       const std::unordered_set<const TORUObject*>& iObjects) {
  if (iObjects.count(iRecord->ORUObject())) return true;
  for (int i = 0; i < iRecord->NumberOfChildren(); ++i)
    if (RecordsReferToAny(iRecord->Child(i), iObjects)) return true;
  return false;
}
}  // namespace

bool TORUScenario::RefersToAny(const std::unordered_set<const TORUObject*>& iObjects) const {
  if (FMainObject && iObjects.count(FMainObject)) return true;
  return FMainCFDataRecord && RecordsReferToAny(FMainCFDataRecord.get(), iObjects);
}

void TORUScenario::ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing) {
  if (FScenarioWithNoCapEx) FScenarioWithNoCapEx->ForgetObjects(iGoing);
  if (RefersToAny(iGoing)) {
    Reset();
    FMainObject = nullptr;
  }
  // The companion was built from the run of this scenario's records, though
  // its own name fewer objects: it does not outlive them.
  if (FScenarioWithNoCapEx && !FMainCFDataRecord) {
    FScenarioWithNoCapEx->Reset();
    FScenarioWithNoCapEx->FMainObject = nullptr;
  }
}

// ---- reading ----------------------------------------------------------------------------------------------
TORUCFDataRecord* TORUScenario::GetCFDataRecordForObject(const TORUObject* iORUObject) const {
  return FMainCFDataRecord ? FMainCFDataRecord->GetCFDataRecordForObject(iORUObject) : nullptr;
}

const TORUCFDataRecord* TORUScenarioRecords::Find(const TORUScenario& iScenario, const TORUObject* iObject) {
  if (!iObject) return nullptr;
  auto [records, added] = FRecords.try_emplace(&iScenario);
  if (added) {
    std::vector<const TORUCFDataRecord*> order;
    AddRecordsInBuildOrder(iScenario.MainCFDataRecord(), order);
    for (const TORUCFDataRecord* record : order) records->second.try_emplace(record->ORUObject(), record);
  }
  const auto found = records->second.find(iObject);
  return found == records->second.end() ? nullptr : found->second;
}

void TORUScenario::SetResidualRates(double iRate) {
  if (FMainCFDataRecord) FMainCFDataRecord->SetResidualRates(iRate);
}

double TORUScenario::GetTotalOfTenancyDCFValuations() const {
  return FMainHoldingCFRecord ? FMainHoldingCFRecord->GetTotalOfTenancyDCFValuations() : 0;
}
