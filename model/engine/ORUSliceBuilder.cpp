/*
 * Cuts a tenancy's rent over time into slices, gives each a yield rate and builds the valuation
 * node that holds them. AddSlicesForTenancy first collects rates and dates from the settings, then
 * feeds the start rent and the income changes to a layering analyser and turns its output blocks
 * into slices. GetSlicesForTenancy stops there; BuildTraditionalValueForTenancyFromDate also
 * settles the end date and adds revenue adjustments and capital costs. The analyser is kept per
 * thread and reused, so a build has to reset it before feeding it.
 */
#include "model/engine/ORUSliceBuilder.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "model/engine/CashflowAnalyser.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Exceptions.h"

namespace {

struct TSliceRates {
  TTradValuationMethod Method = tvmdHARDCORE;
  double Hardcore = 0, Topslice = 0, Term = 0, Reversion = 0, Froth = 0;
  double Erv = 0, PassingRent = 0, HighestSecureRent = 0;
  bool Overrented = false, OperateBreakClauses = false;
  TDateTime NextReview = 0, LeaseEnd = 0, NextBreak = 0;
};

// Picks the rate by date under term and reversion, and by the slice's height otherwise. With
// passing and highest secure rent at 100 and an ERV of 150, the layer from 0 to 100 takes Hardcore
// and that from 100 to 150 Topslice. Over-rented at a rent of 100 and an ERV of 80, the layer from
// 80 up takes Froth under both methods.
double SplitYieldRate(const TSliceRates& r, const TORUValuationSlice& s) {
  // A review on the very day the slice starts makes it reversionary, except for an over-rented
  // tenancy, where the review has to lie before that day. A lease end or an operated break on the
  // start day counts in both cases. For reviews and breaks a date of 0 means there is none.
  const bool reversion = [&](bool iStrictReview) {
    const bool review =
        r.NextReview > 0 && (iStrictReview ? r.NextReview < s.StartDate : r.NextReview <= s.StartDate);
    return review || r.LeaseEnd <= s.StartDate ||
           (r.OperateBreakClauses && r.NextBreak > 0 && r.NextBreak <= s.StartDate);
  }(r.Overrented);
  if (r.Method == tvmdTERMANDREVERSION) {
    if (r.Overrented && s.LowerAmount >= r.Erv) return r.Froth;
    return reversion ? r.Reversion : r.Term;
  }
  if (r.Overrented) {
    if (s.LowerAmount >= r.Erv) return r.Froth;
    return r.PassingRent >= s.LowerAmount ? r.Hardcore : r.Topslice;
  }
  if (s.HigherAmount <= r.HighestSecureRent) return r.Hardcore;
  return r.PassingRent > s.LowerAmount ? r.Hardcore : r.Topslice;
}

// The first ground rent of the tenancy's holding: its head lease; null when freehold.
TORUTenancy* HeadLeaseOf(const TORUTenancy& iTenancy) {
  auto* holding = dynamic_cast<TORUHoldingObject*>(iTenancy.Parent());
  return holding ? holding->GetFirstGroundRent() : nullptr;
}

// The slicer of this thread, kept from build to build for its lists' room;
// a build begun while it is lent out (none is today) takes a slicer of its own.
class TLentAnalyser {
 public:
  TLentAnalyser() {
    if (!tKept.Lent) {
      tKept.Lent = true;
      FAnalyser = &tKept.Analyser;
    } else {
      FOwn = std::make_unique<TCashflowAnalyser>();
      FAnalyser = FOwn.get();
    }
  }
  // An own analyser means the kept one belongs to an outer build, whose loan must not be ended
  // here. The flag is per thread, so the object has to end on the thread that made it.
  ~TLentAnalyser() {
    if (!FOwn) tKept.Lent = false;
  }
  TLentAnalyser(const TLentAnalyser&) = delete;
  TLentAnalyser& operator=(const TLentAnalyser&) = delete;
  TCashflowAnalyser& operator*() const { return *FAnalyser; }

 private:
  struct TKept {
    TCashflowAnalyser Analyser;
    bool Lent = false;
  };
  static thread_local TKept tKept;
  std::unique_ptr<TCashflowAnalyser> FOwn;
  TCashflowAnalyser* FAnalyser = nullptr;
};
thread_local TLentAnalyser::TKept TLentAnalyser::tKept;

// The slices of the tenancy, whose holding's head lease is iHeadLease.
void AddSlicesForTenancy(TORUTenancy& iTenancy, TORUTraditionalValueForTenancy& ioNode, TDateTime iDateFrom,
                         TDateTime iEndDate, TORUTenancy* iHeadLease) {
  TORUTenancyValuationSettings* set = iTenancy.TenValSets();
  TORUGlobalValuationSettings* global = iTenancy.GlobalValuationSettings();
  if (!set || !global) throw EArgumentError("A tenancy is valued only with its valuation settings");

  TSliceRates rates;
  rates.Method = set->TraditionalValuationMethod();
  rates.Hardcore = set->HardcoreRate();
  rates.Topslice = set->TopsliceRate();
  rates.Term = set->TermRate();
  rates.Reversion = set->ReversionRate();
  rates.Froth = set->FrothRate();
  rates.Erv = iTenancy.ERV()->Amount().ToDouble();
  rates.HighestSecureRent = iTenancy.EventList()->GetHighestSecureRent();
  rates.Overrented = iTenancy.IsOverrented();
  rates.OperateBreakClauses = set->OperateBreakClauses();
  rates.NextReview = iTenancy.NextReview();
  rates.LeaseEnd = iTenancy.LeaseEnd();
  rates.NextBreak = iTenancy.NextBreakClause();

  // A leasehold property's units are valued at dual rates when its head lease asks for a sinking fund.
  std::optional<TORUSinkingFund> sinkingFund;
  // A freehold passes a null head lease, for which dynamic_cast gives null, so the slices then
  // carry no sinking fund.
  if (auto* groundRent = dynamic_cast<TORUGroundRentSource*>(iHeadLease)) {
    if (const std::optional<TORUGroundRentSinkingFund> fund = groundRent->GroundRentSinkingFund())
      sinkingFund = TORUSinkingFund{fund->Rate, fund->TaxRate};
  }

  TLentAnalyser lent;
  TCashflowAnalyser& analyser = *lent;
  // The kept analyser may still hold the previous tenancy's input; without the reset its steps
  // would mix with this one's.
  analyser.Reset();
  analyser.SetStartDate(iDateFrom);
  analyser.SetEndDate(iEndDate);
  analyser.SetErv(iTenancy.ERV()->Amount());
  analyser.SetStartRent(iTenancy.CurrentRentPA());
  analyser.SetValuationMethod(rates.Method == tvmdTERMANDREVERSION ? tvmTermAndReversion : tvmLayer);
  // Read back before the steps go in, and needed by SplitYieldRate once the slices are made.
  rates.PassingRent = analyser.StartRent().ToDouble();

  TORUIncomeChanges* steps = iTenancy.IncomeChanges();
  analyser.BeginUpdate();
  // A tenancy without income changes adds no steps and is sliced from its start rent alone.
  for (int i = 0; steps && i < steps->NumberOfIncomeChanges(); ++i) {
    const TORUIncomeChange* step = steps->IncomeChange(i);
    analyser.AddInput(Currency(step->GetIncome(true, true)), step->Date);
  }
  analyser.EndUpdate();

  // The number of outputs is an upper bound, as the loop may skip some.
  ioNode.ReserveSlices(analyser.NumberOfOutputs());
  for (int i = 0; i < analyser.NumberOfOutputs(); ++i) {
    const TCashflowOutput& block = *analyser.GetOutput(i);
    // Drops blocks of half a currency unit or less on either side of zero: 0.5 goes, 0.6 stays,
    // and so does -20.
    if (std::fabs(block.Amount()) <= 0.5) continue;
    auto slice = std::make_unique<TORUValuationSlice>();
    slice->ORUObject = &iTenancy;
    slice->ValuationDate = iDateFrom;
    slice->StartDate = block.StartDate;
    slice->EndDate = block.EndDate;
    slice->Amount = block.Amount();
    slice->HigherAmount = block.HighAmount;
    slice->LowerAmount = block.LowAmount;
    slice->UseSinkingFund = sinkingFund.has_value();
    if (sinkingFund) {
      slice->SinkingFund = sinkingFund->Rate;
      slice->TaxRate = sinkingFund->TaxRate;
    }
    slice->ValuationInAdvanceOrArrears = global->ValuationInAdvanceOrArrears();
    slice->SetCashflowPeriods(global->CashflowPeriods());
    // Comes after the dates and amounts because SplitYieldRate reads StartDate, LowerAmount and
    // HigherAmount from the slice. Without dual rates the whole tenancy is valued at the hardcore
    // rate.
    slice->SetInterestRate(set->UseDualRates() ? SplitYieldRate(rates, *slice) : rates.Hardcore);
    ioNode.AddSlice(std::move(slice));
  }
}

}  // namespace

// Takes iEndDate as given, even for a leasehold; only the full build below replaces it by the head
// lease's end.
void TSliceBuilder::GetSlicesForTenancy(TORUTenancy& iTenancy, TORUTraditionalValueForTenancy& ioNode,
                                        TDateTime iDateFrom, TDateTime iEndDate) {
  AddSlicesForTenancy(iTenancy, ioNode, iDateFrom, iEndDate, HeadLeaseOf(iTenancy));
}

std::unique_ptr<TORUTraditionalValueForTenancy> BuildTraditionalValueForTenancyFromDate(
    TORUTenancy& iTenancy, TORUCashflow* iCashflow, bool iWithoutCosts, TDateTime iDateFrom,
    TDateTime iEndDate) {
  TORUTenancy* headLease = HeadLeaseOf(iTenancy);
  // A unit directly under a leasehold estate is valued no further than the head lease runs,
  // whatever end the caller gave. This has to precede the slicing, which uses the date.
  if (headLease && dynamic_cast<TORUEstate*>(iTenancy.Parent())) iEndDate = headLease->LeaseEnd();
  auto node = std::make_unique<TORUTraditionalValueForTenancy>();
  node->SetORUObject(&iTenancy);
  AddSlicesForTenancy(iTenancy, *node, iDateFrom, iEndDate, headLease);
  TORUGlobalValuationSettings* global = iTenancy.GlobalValuationSettings();
  if (iCashflow && global) {
    std::vector<const TORURevenueAdjustmentAtDate*> adjustments;
    iCashflow->GetListOfAllAdjustmentsForTenancy(&iTenancy, adjustments);
    TORUTenancyValuationSettings* set = iTenancy.TenValSets();
    for (const TORURevenueAdjustmentAtDate* a : adjustments) {
      TORUTraditionalRevenueAdjustment& adjustment = *node->AddNewAdjustment();
      adjustment.Date = a->Date();
      adjustment.CostPerPeriod = a->RevenueAdjustment;
      adjustment.Description = a->Description();
      // Counted from the valuation's start date in the settings' cashflow periods, the same
      // periods the adjustment is given below.
      adjustment.SetPeriodsTillStart(
          ValuationPeriodsBetween(global->CashflowPeriods(), iDateFrom, a->Date()));
      // Adjustments are discounted at the hardcore rate even where the slices use split yields.
      adjustment.DiscountRate = set ? set->HardcoreRate() : 0;
      adjustment.CashflowPeriods = global->CashflowPeriods();
      adjustment.InAdvanceOrArrears = global->ValuationInAdvanceOrArrears();
    }
  }
  if (!iWithoutCosts) {
    for (int i = 0; i < iTenancy.NumberOfChildren(); ++i) {
      // Null for a child that is not a cost; of the costs, only capital expenditure gets a node
      // under the tenancy's.
      auto* cost = ORUCostClassOf(iTenancy.Child(i));
      if (cost && cost->IsCapitalExpenditure()) node->AddChild(BuildTraditionalValueForCost(*cost));
    }
  }
  return node;
}
