/*
 * Values a tree of nodes at a rate: a holding node adds up its children, a tenancy node adds its
 * slices to that sum, and a cost node answers the negated present value of its payments. The rate
 * is kept in the nodes, so GetTotalValue answers for the rates last set, while ValueAtRate sets
 * and adds in one walk. Similar recursion moves the tree to the true equivalent basis, copies it,
 * and collects the per-unit costs charged to one tenancy, which the summary text takes off the
 * slices' total.
 */
#include "model/engine/ORUTraditionalValue.h"

#include <exception>
#include <typeinfo>

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

// iTotal plus the slices' values in order; a slice that cannot be valued
// ends the sum.
template <class TSlices>
double AddSliceValues(double iTotal, const TSlices& iSlices) {
  for (const auto& s : iSlices) {
    // With slices of 100 and 30 and a failing one between them, 100 is added: the failing slice
    // and those after it add nothing, and the caller sees no error.
    try {
      iTotal += s.Slice->GetValue();
    } catch (const std::exception&) {
      break;
    }
  }
  return iTotal;
}

std::string Money(double iValue) { return FloatToStrF(iValue, TFloatFormat::ffCurrency, 15, 0); }
std::string Fixed(double iValue, int iDigits) {
  return FloatToStrF(iValue, TFloatFormat::ffFixed, 15, iDigits);
}
}  // namespace

double TORUTraditionalValueBase::GetTotalValue() {
  double total = 0;
  for (auto& child : FChildren) {
    // Skips this node's direct cost children; deeper ones are skipped by their own parents, which
    // is why SetIgnoreCapEx marks the whole subtree.
    if (FIgnoreCapEx && child->IsCapitalExpenditureCost()) continue;
    total += child->GetTotalValue();
  }
  return total;
}

// A capital cost counts with its whole total and ends the descent; another child is asked for the
// costs beneath it. Cost nodes answer negated values, so outlays make the sum negative.
// FIgnoreCapEx is not read, so the costs can still be shown when the value leaves them out.
double TORUTraditionalValueBase::GetTotalValueOfCapitalExpenditures() {
  double total = 0;
  for (auto& child : FChildren)
    total += child->IsCapitalExpenditureCost() ? child->GetTotalValue()
                                               : child->GetTotalValueOfCapitalExpenditures();
  return total;
}

void TORUTraditionalValueBase::SetRate(double iRate) {
  FEquivalentRate = iRate;
  for (auto& child : FChildren) child->SetRate(iRate);
}

// A node's total reads only its own subtree: each child is set and valued in turn.
double TORUTraditionalValueBase::ValueAtRate(double iRate) {
  // Gives the total that SetRate followed by GetTotalValue gives, in one walk instead of two.
  FEquivalentRate = iRate;
  double total = 0;
  for (auto& child : FChildren) {
    if (FIgnoreCapEx && child->IsCapitalExpenditureCost()) {
      // An ignored cost still takes the rate, so the tree ends in the state SetRate would leave.
      child->SetRate(iRate);
      continue;
    }
    total += child->ValueAtRate(iRate);
  }
  return total;
}

void TORUTraditionalValueBase::SetForTrueEquivalentYieldCalc() {
  for (auto& child : FChildren) child->SetForTrueEquivalentYieldCalc();
}

// A node without children is on the basis, as it has nothing to change.
bool TORUTraditionalValueBase::OnTrueEquivalentBasis() const {
  for (const auto& child : FChildren)
    if (!child->OnTrueEquivalentBasis()) return false;
  return true;
}

// Does nothing on a plain node, not even for its children; tenancy and cost nodes set their own
// slices or payments.
void TORUTraditionalValueBase::SetBasisAndAdvanceArrears(TValuationPeriod, TValuationAdvanceOrArrears) {}

std::unique_ptr<TORUTenancyTradCostReport> TORUTraditionalValueBase::GetTradCostReportForTenancy(
    TORUTenancy* iTenancy) {
  auto report = std::make_unique<TORUTenancyTradCostReport>(iTenancy);
  GetEntriesForTenancyTradCostReport(*report);
  return report;
}

void TORUTraditionalValueBase::GetEntriesForTenancyTradCostReport(TORUTenancyTradCostReport& iTradReport) {
  for (auto& child : FChildren) child->GetEntriesForTenancyTradCostReport(iTradReport);
}

std::unique_ptr<TORUTraditionalValueBase> TORUTraditionalValueBase::Clone() const {
  // A derived kind without its own Clone would otherwise be cut down to a base node here and lose
  // its fields; the check turns that into an error.
  if (typeid(*this) != typeid(TORUTraditionalValueBase))
    throw EArgumentError("This kind of traditional valuation node cannot be copied");
  auto copy = std::make_unique<TORUTraditionalValueBase>();
  CopyNodeInto(*copy);
  return copy;
}

// The children are cloned in depth, while the object pointer is shared. oCopy should be new, since
// the clones are appended to whatever children it holds.
void TORUTraditionalValueBase::CopyNodeInto(TORUTraditionalValueBase& oCopy) const {
  oCopy.FORUObject = FORUObject;
  oCopy.FIgnoreCapEx = FIgnoreCapEx;
  oCopy.FEquivalentRate = FEquivalentRate;
  oCopy.FChildren.reserve(FChildren.size());
  for (const auto& child : FChildren) oCopy.FChildren.push_back(child->Clone());
}

std::unique_ptr<TORUTraditionalValueBase> TORUTraditionalValueForEstate::Clone() const {
  auto copy = std::make_unique<TORUTraditionalValueForEstate>();
  CopyNodeInto(*copy);
  return copy;
}

std::unique_ptr<TORUTraditionalValueBase> TORUTraditionalValueForPortfolio::Clone() const {
  auto copy = std::make_unique<TORUTraditionalValueForPortfolio>();
  CopyNodeInto(*copy);
  return copy;
}

TORUTraditionalValueBase* TORUTraditionalValueBase::AddChild(
    std::unique_ptr<TORUTraditionalValueBase> iChild) {
  // Refused here because the walks over the children dereference them unchecked.
  if (!iChild) throw EArgumentError("No traditional valuation node to add");
  FChildren.push_back(std::move(iChild));
  return FChildren.back().get();
}

TORUTraditionalValueBase* TORUTraditionalValueBase::Child(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfChildren()) return nullptr;
  return FChildren[static_cast<size_t>(iIndex)].get();
}

// Asks the processor to load the children's memory ahead of a walk. It changes no state and no
// result.
void TORUTraditionalValueBase::PrefetchParts() const {
  for (const auto& child : FChildren) __builtin_prefetch(child.get());
}

void TORUTraditionalValueForTenancy::PrefetchParts() const {
  TORUTraditionalValueBase::PrefetchParts();
  for (const TLabelledSlice& s : FSlices) __builtin_prefetch(s.Slice.get());
  for (const auto& adjustment : FAdjustments) __builtin_prefetch(adjustment.get());
}

namespace {
// Each node of the subtree in turn, depth first, a node before its children,
// until iVisit returns true; the node it stopped at, else null.
template <class F>
TORUTraditionalValueBase* VisitDepthFirst(TORUTraditionalValueBase* iRoot, F&& iVisit) {
  std::vector<TORUTraditionalValueBase*> open{iRoot};
  while (!open.empty()) {
    TORUTraditionalValueBase* node = open.back();
    open.pop_back();
    if (iVisit(*node)) return node;
    // Pushed last to first, so that the first child lies on top and comes out next: a root with
    // children A and B, where A has a child A1, is visited as root, A, A1, B.
    for (int i = node->NumberOfChildren(); i-- > 0;) open.push_back(node->Child(i));
  }
  return nullptr;
}
}  // namespace

// Where several nodes stand for one object, the first in depth-first order is the answer, so a
// parent wins over its descendants.
TORUTraditionalValueBase* TORUTraditionalValueBase::GetValuationForObject(const TORUObject* iObject) {
  return VisitDepthFirst(this,
                         [iObject](const TORUTraditionalValueBase& n) { return n.ORUObject() == iObject; });
}

// Keeps the first node for each object, so Find agrees with GetValuationForObject on the tree as
// it was. The index holds plain pointers and does not follow the tree: build it again after nodes
// are added or freed. A null root leaves it empty.
void TORUTraditionalValueIndex::Build(TORUTraditionalValueBase* iRoot) {
  FNodes.clear();
  if (!iRoot) return;
  VisitDepthFirst(iRoot, [this](TORUTraditionalValueBase& n) {
    FNodes.try_emplace(n.ORUObject(), &n);  // the first depth first stays
    return false;
  });
}

TORUTraditionalValueBase* TORUTraditionalValueIndex::Find(const TORUObject* iObject) const {
  const auto found = FNodes.find(iObject);
  return found == FNodes.end() ? nullptr : found->second;
}

void TORUTraditionalValueBase::SetIgnoreCapEx(bool AValue) {
  FIgnoreCapEx = AValue;
  for (auto& child : FChildren) child->SetIgnoreCapEx(AValue);
}

// ---- tenancy node ----------------------------------------------------------------------

std::unique_ptr<TORUTraditionalValueBase> TORUTraditionalValueForTenancy::Clone() const {
  // Slices and adjustments become new objects, because rates and bases are written into them and
  // the copy must not change this node's.
  auto copy = std::make_unique<TORUTraditionalValueForTenancy>();
  CopyNodeInto(*copy);
  copy->FSlices.reserve(FSlices.size());
  for (const TLabelledSlice& s : FSlices)
    copy->FSlices.push_back({s.Label, std::make_unique<TORUValuationSlice>(*s.Slice)});
  copy->FAdjustments.reserve(FAdjustments.size());
  for (const auto& a : FAdjustments)
    copy->FAdjustments.push_back(std::make_unique<TORUTraditionalRevenueAdjustment>(*a));
  return copy;
}

double TORUTraditionalValueForTenancy::GetTotalValue() {
  return AddSliceValues(TORUTraditionalValueBase::GetTotalValue(), FSlices);
}

void TORUTraditionalValueForTenancy::SetRate(double iRate) {
  TORUTraditionalValueBase::SetRate(iRate);
  for (TLabelledSlice& s : FSlices) s.Slice->SetInterestRate(iRate);
  // The adjustment needs the rate for its own GetAdjustment; the node's total does not include it.
  for (auto& a : FAdjustments) a->DiscountRate = iRate;
}

double TORUTraditionalValueForTenancy::ValueAtRate(double iRate) {
  for (TLabelledSlice& s : FSlices) s.Slice->SetInterestRate(iRate);
  for (auto& a : FAdjustments) a->DiscountRate = iRate;
  // The slices already hold the rate by now. The children's total starts the sum, as in
  // GetTotalValue, since another order of additions could change the last bits of the result.
  return AddSliceValues(TORUTraditionalValueBase::ValueAtRate(iRate), FSlices);
}

void TORUTraditionalValueForTenancy::SetForTrueEquivalentYieldCalc() {
  for (TLabelledSlice& s : FSlices) {
    s.Slice->SetCashflowPeriods(vpTHREEMONTHLY);
    s.Slice->ValuationInAdvanceOrArrears = valInAdvance;
  }
  for (auto& a : FAdjustments) {
    a->CashflowPeriods = vpTHREEMONTHLY;
    a->InAdvanceOrArrears = valInAdvance;
  }
  TORUTraditionalValueBase::SetForTrueEquivalentYieldCalc();
}

// Has to mirror SetForTrueEquivalentYieldCalc: what that sets on slices, adjustments and children
// is tested here, so a setting added to one belongs in both.
bool TORUTraditionalValueForTenancy::OnTrueEquivalentBasis() const {
  for (const TLabelledSlice& s : FSlices)
    if (s.Slice->OwnCashflowPeriods() != vpTHREEMONTHLY ||
        s.Slice->ValuationInAdvanceOrArrears != valInAdvance)
      return false;
  for (const auto& a : FAdjustments)
    if (a->CashflowPeriods != vpTHREEMONTHLY || a->InAdvanceOrArrears != valInAdvance) return false;
  return TORUTraditionalValueBase::OnTrueEquivalentBasis();
}

void TORUTraditionalValueForTenancy::GetEntriesForTenancyTradCostReport(
    TORUTenancyTradCostReport& iTradReport) {
  // Another tenancy's node stops the walk here, which keeps its costs out of the report. Cost
  // nodes directly under a holding are reached without this test and pick out payments by tenancy
  // themselves.
  if (ORUObject() == iTradReport.Tenancy())
    TORUTraditionalValueBase::GetEntriesForTenancyTradCostReport(iTradReport);
}

TORUTraditionalRevenueAdjustment* TORUTraditionalValueForTenancy::AddNewAdjustment() {
  FAdjustments.push_back(std::make_unique<TORUTraditionalRevenueAdjustment>());
  return FAdjustments.back().get();
}

TORUTraditionalRevenueAdjustment* TORUTraditionalValueForTenancy::GetAdjustment(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfAdjustments()) return nullptr;
  return FAdjustments[static_cast<size_t>(iIndex)].get();
}

void TORUTraditionalValueForTenancy::SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                                               TValuationAdvanceOrArrears iAdvanceArrears) {
  // Covers the slices alone: adjustments and child costs keep their basis, unlike in
  // SetForTrueEquivalentYieldCalc.
  for (TLabelledSlice& s : FSlices) {
    s.Slice->SetCashflowPeriods(iBasis);
    s.Slice->ValuationInAdvanceOrArrears = iAdvanceArrears;
  }
}

TORUValuationSlice* TORUTraditionalValueForTenancy::AddSlice(std::unique_ptr<TORUValuationSlice> iSlice) {
  if (!iSlice) throw EArgumentError("No valuation slice to add");
  // Raises where writing the text now would.
  TORUValuationSlice::TLabel label = iSlice->Label();
  // The label was read beforehand because iSlice is empty after the move.
  FSlices.push_back({label, std::move(iSlice)});
  return FSlices.back().Slice.get();
}

TORUValuationSlice* TORUTraditionalValueForTenancy::GetSlice(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfSlices()) return nullptr;
  return FSlices[static_cast<size_t>(iIndex)].Slice.get();
}

std::string TORUTraditionalValueForTenancy::SliceLabel(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfSlices()) return std::string();
  return FSlices[static_cast<size_t>(iIndex)].Label.Text();
}

std::string TORUTraditionalValueForTenancy::SummaryText_UnitsOnly() const {
  auto money = [](double v) { return Money(v); };
  auto fixed2 = [](double v) { return Fixed(v, 2); };
  std::string text =
      "<br><U><IND x=\"15\">Dates<IND x=\"110\">Amount<IND x=\"170\">Rate<IND x=\"220\">YP<IND x=\"260\">PV"
      "<IND x=\"300\">Total</U><br>";
  // The total of the slices alone; the node's child costs are not in it.
  double total = 0;
  for (int i = 0; i < NumberOfSlices(); ++i) {
    const TORUValuationSlice& s = *FSlices[static_cast<size_t>(i)].Slice;
    // A slice that cannot be valued raises here, where GetTotalValue would stop at it and still
    // answer. SummaryTextWithEstateTree catches the error and gives an empty text.
    const double value = s.GetValue();
    total += value;
    text += std::to_string(i + 1) + ".<IND x=\"15\">" + FormatDateTime("mmm-yy", s.StartDate) + " to ";
    // 407966 is the open end date that trees are built to, 20 December 3016, so a slice reaching
    // it is shown as perpetual. The number has to stay equal to kOpenEndDate in the engine's other
    // sources.
    text += s.EndDate == 407966 ? std::string("Perp") : FormatDateTime("mmm-yy", s.EndDate);
    text += "<IND x=\"110\">" + money(s.Amount);
    text += "<IND x=\"170\">" + fixed2(s.InterestRate() * 100) + "%";
    text += "<IND x=\"220\">" + fixed2(s.YP());
    text += "<IND x=\"260\">" + fixed2(s.PV());
    text += "<IND x=\"300\">" + money(value) + "<br>";
  }
  text += "<br><IND x=\"260\"><b>Total<IND x=\"300\">" + money(total) + "</b>";
  return text;
}

std::string TORUTraditionalValueForTenancy::SummaryTextWithEstateTree(
    TORUTraditionalValueBase* iEstateTree) const {
  auto* tenancy = dynamic_cast<TORUTenancy*>(ORUObject());
  if (!tenancy) return "";
  // The text is local to this block, so a failure anywhere in it gives an empty string and never a
  // half-written summary.
  try {
    auto rate = [](double v) { return Fixed(v * 100, 3); };
    std::string text = "<b>" + tenancy->DisplayName() + "</b><hr><br>";
    TORUTenancyValuationSettings* set = tenancy->TenValSets();
    if (!set) throw EArgumentError("The tenancy has no valuation settings");
    text += "Valuation Group: " + set->DisplayName() + "<br>";
    // Without dual rates one rate is shown for the whole tenancy, and it is read from
    // HardcoreRate.
    if (!set->UseDualRates()) {
      text += "Cap Rate: " + rate(set->HardcoreRate()) + "%";
    } else if (set->TraditionalValuationMethod() == tvmdTERMANDREVERSION) {
      text += "(Method = Term and Reversion)<br>";
      text += "Term Rate: " + rate(set->TermRate()) + "%; ";
      text += "Reversion Rate: " + rate(set->ReversionRate()) + "%; ";
      text += "Froth Rate: " + rate(set->FrothRate()) + "%";
    } else {
      text += "(Method = Layer / Hardcore & Topslice)<br>";
      text += "Hardcore Rate: " + rate(set->HardcoreRate()) + "%; ";
      text += "Topslice Rate: " + rate(set->TopsliceRate()) + "%; ";
      text += "Froth Rate: " + rate(set->FrothRate()) + "%";
    }
    // Shown when it differs from 100%: a setting of 0.95 appears as 95%.
    if (set->ERVPercentage() != 1) text += "  ERV Adjustment: " + Fixed(set->ERVPercentage() * 100, 0) + "%";
    text += "<BR>";
    text += SummaryText_UnitsOnly();
    double sliceTotal = 0;
    // Added up again because SummaryText_UnitsOnly hands back its text and not its total.
    for (const TLabelledSlice& s : FSlices) sliceTotal += s.Slice->GetValue();

    // The tenancy must lie directly under an estate and the estate's tree must be given; otherwise
    // the text written so far is dropped by the catch below.
    if (!dynamic_cast<TORUEstate*>(tenancy->Parent()) || !iEstateTree)
      throw EArgumentError("The estate has no traditional valuation");
    std::unique_ptr<TORUTenancyTradCostReport> report = iEstateTree->GetTradCostReportForTenancy(tenancy);
    double costs = 0;
    if (report->NumberOfEntries() > 0) {
      text += "<br><br><u>Costs/Receipts x " + std::to_string(report->NumberOfEntries()) + "</u>";
      for (int i = 0; i < report->NumberOfEntries(); ++i) {
        const TORUTenancyTradCostEntry& entry = *report->Entry(i);
        if (entry.DiscountedValue == 0) continue;
        // An entry holds a cost of 5,000 as 5,000 and it is shown as -5,000, its effect on the
        // value; a receipt comes out positive.
        text += "<br>" + entry.CostName + "<IND x=\"170\">" + Fixed(entry.DiscountRate * 100, 2) +
                "%<IND x=\"300\">" + Money(-entry.DiscountedValue);
        costs += entry.DiscountedValue;
      }
    }
    // Slices of 100,000 and costs of 5,000 give 95,000. When the costs come to 0 the line is left
    // out, as it would repeat the slices' total.
    if (costs != 0)
      text += "<br><br><ind x=\"220\">Overall Total<IND x=\"300\"><b>" + Money(sliceTotal - costs) + "</b>";
    return text;
  } catch (const std::exception&) {
    return "";
  }
}

// ---- cost node -------------------------------------------------------------------------

std::unique_ptr<TORUTraditionalValueBase> TORUTraditionalValueForCost::Clone() const {
  auto copy = std::make_unique<TORUTraditionalValueForCost>();
  CopyNodeInto(*copy);
  copy->FCost = FCost;
  copy->FCostRate = FCostRate;
  copy->FLastTotal = FLastTotal;
  // The list's assignment clones the payments, so the copy refers to the same cost but can be
  // revalued or put on another basis by itself.
  copy->FPayments = FPayments;
  return copy;
}

double TORUTraditionalValueForCost::GetTotalValue() {
  // The payments' value is kept as it is and answered negated, so payments worth 5,000 take 5,000
  // off the parent's sum.
  FLastTotal = FPayments.GetValue(FCostRate);
  return -FLastTotal;
}

// Goes to FCostRate alone; FEquivalentRate is left as it was.
void TORUTraditionalValueForCost::SetRate(double iRate) { FCostRate = iRate; }

double TORUTraditionalValueForCost::ValueAtRate(double iRate) {
  SetRate(iRate);
  return GetTotalValue();
}

void TORUTraditionalValueForCost::SetForTrueEquivalentYieldCalc() {
  FPayments.SetForTrueEquivalentYieldCalc();
}

bool TORUTraditionalValueForCost::OnTrueEquivalentBasis() const {
  return FPayments.OnTrueEquivalentBasis() && TORUTraditionalValueBase::OnTrueEquivalentBasis();
}

void TORUTraditionalValueForCost::SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                                            TValuationAdvanceOrArrears iAdvanceArrears) {
  FPayments.SetBasisAndAdvanceArrears(iBasis, iAdvanceArrears);
}

TORUCost* TORUTraditionalValueForCost::Cost() const { return FCost ? FCost->CostItself() : nullptr; }

bool TORUTraditionalValueForCost::IsCapEx() const { return FCost && FCost->IsCapitalExpenditure(); }

void TORUTraditionalValueForCost::SetCost(IORUCashflowCost& iCost, TDateTime iDateFrom) {
  // The node refers to the cost that CostValuedTraditionally answers, while the rate and the
  // payments are asked of iCost. It must be set first, as the next line reads it. A cost with no
  // rate starts at 0 until SetRate gives it one.
  FCost = iCost.CostValuedTraditionally();
  SetORUObject(FCost->CostObject());
  FCostRate = iCost.CashflowCostRate().value_or(0);
  iCost.AddPaymentsForTrad(FPayments, iDateFrom);
}

void TORUTraditionalValueForCost::GetEntriesForTenancyTradCostReport(TORUTenancyTradCostReport& iTradReport) {
  // A cost not applied per unit is not charged to a single tenancy, so it makes no entry.
  if (!FCost || !FCost->CostAppliedPerUnit()) return;
  // The cost's own rate, not FCostRate, which SetRate and the yield searches overwrite.
  const double rate = FCost->CashflowCostRate().value_or(0);
  double sum = 0;
  for (int i = 0; i < FPayments.Count(); ++i) {
    TORUTraditionalCostPaymentBase* payment = FPayments.Payment(i);
    // One node can hold payments of several units: with 3,000 for one and 2,000 for another, a
    // report on the first gets 3,000. GetValue also leaves the payment's stored multiplier at this
    // rate until it is next valued.
    if (payment->Tenancy == iTradReport.Tenancy()) sum += payment->GetValue(rate);
  }
  // No entry is made for a tenancy without payments here, or when they cancel out.
  if (sum == 0) return;
  TORUTenancyTradCostEntry& entry = *iTradReport.AddEntry();
  TORUDataObject* cost = FCost->CostObject();
  entry.Cost = FCost->CostItself();
  entry.CostName = cost->ShortName();
  entry.Continuous = FCost->CostContinuous();
  entry.PropertyLevelCost = dynamic_cast<TORUEstate*>(cost->Parent()) != nullptr;
  entry.Formula = FCost->CostFormula();
  entry.DiscountRate = rate;
  // Not negated, unlike the node's total.
  entry.DiscountedValue = sum;
}
