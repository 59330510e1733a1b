#pragma once
// The tree of a traditional valuation: one node per valued object, each
// owning its child nodes in order. A node's total is the sum of its
// children's; the kinds for tenancies and costs add their own slices and
// payments. Nodes are run-time objects, never saved.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/engine/ORUTenancyTradCostReport.h"
#include "model/engine/ORUTraditionalCostPayments.h"
#include "model/engine/ORUValuationSlice.h"

#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUValuationsLib.h"

class TORUCFDataRecord;
class IORUCashflowCost;
class TORUCost;
class TORUObject;
class TORUTenancy;

class TORUTraditionalValueBase {
 public:
  ORU_NODE_POOL_OPERATORS
  TORUTraditionalValueBase() = default;
  virtual ~TORUTraditionalValueBase() = default;
  TORUTraditionalValueBase(const TORUTraditionalValueBase&) = delete;
  TORUTraditionalValueBase& operator=(const TORUTraditionalValueBase&) = delete;

  // A deep copy of the subtree in its present state (rates, basis, totals
  // and labels included). Every kind of node overrides it; a kind that does
  // not raises EArgumentError.
  virtual std::unique_ptr<TORUTraditionalValueBase> Clone() const;

  // The valued object; not owned.
  TORUObject* ORUObject() const { return FORUObject; }
  void SetORUObject(TORUObject* AValue) { FORUObject = AValue; }
  bool IgnoreCapEx() const { return FIgnoreCapEx; }
  void SetIgnoreCapEx(bool AValue);  // on the whole subtree
  // The last rate given to SetRate.
  double EquivalentRate() const { return FEquivalentRate; }

  // The children's totals; a capital-expenditure cost child counts 0 while
  // IgnoreCapEx is set.
  virtual double GetTotalValue();
  virtual double GetTotalValueOfCapitalExpenditures();
  virtual void SetRate(double iRate);  // stored, then passed to every child
  // SetRate then GetTotalValue, in one walk of the subtree.
  virtual double ValueAtRate(double iRate);
  virtual void SetForTrueEquivalentYieldCalc();
  // True when SetForTrueEquivalentYieldCalc would change nothing in the subtree.
  virtual bool OnTrueEquivalentBasis() const;
  virtual void SetBasisAndAdvanceArrears(TValuationPeriod iBasis, TValuationAdvanceOrArrears iAdvanceArrears);
  // The per-unit costs this subtree charges against iTenancy; the caller owns the report.
  std::unique_ptr<TORUTenancyTradCostReport> GetTradCostReportForTenancy(TORUTenancy* iTenancy);
  virtual void GetEntriesForTenancyTradCostReport(TORUTenancyTradCostReport& iTradReport);

  TORUTraditionalValueBase* AddChild(std::unique_ptr<TORUTraditionalValueBase> iChild);
  TORUTraditionalValueBase* Child(int iIndex) const;  // null when out of range
  int NumberOfChildren() const { return static_cast<int>(FChildren.size()); }
  // Whether GetTotalValue adds child iIndex's total (a capital-expenditure
  // cost's is left out while IgnoreCapEx is set).
  bool CountsChild(int iIndex) const {
    return !(FIgnoreCapEx && FChildren[static_cast<size_t>(iIndex)]->IsCapitalExpenditureCost());
  }
  void ClearChildren() { FChildren.clear(); }
  // This node when it values iObject, else the first match depth first; null when none.
  TORUTraditionalValueBase* GetValuationForObject(const TORUObject* iObject);
  // Asks the cache for the node's children and slices, a step ahead of a
  // walk that reads or frees the node.
  virtual void PrefetchParts() const;

 protected:
  // True for the node of a cost that is capital expenditure.
  virtual bool IsCapitalExpenditureCost() const { return false; }
  // Gives oCopy this node's object, flags, rate and copies of its children.
  void CopyNodeInto(TORUTraditionalValueBase& oCopy) const;

 private:
  std::vector<std::unique_ptr<TORUTraditionalValueBase>> FChildren;
  TORUObject* FORUObject = nullptr;
  bool FIgnoreCapEx = false;
  double FEquivalentRate = 0;
};

// The node of each valued object in a tree, as the root's
// GetValuationForObject finds it, for a lookup per record of a run. It
// points into the tree: its holder builds it again, or clears it, whenever
// the tree is replaced or goes.
class TORUTraditionalValueIndex {
 public:
  void Build(TORUTraditionalValueBase* iRoot);
  void Clear() { FNodes.clear(); }
  TORUTraditionalValueBase* Find(const TORUObject* iObject) const;

 private:
  std::unordered_map<const TORUObject*, TORUTraditionalValueBase*> FNodes;
};

// The node of a tenancy or ground rent: its slices under their labels, in
// order, its revenue adjustments (shown, not counted in the total) and its
// capital-expenditure costs as children. A slice's label is its descriptive
// text as it stood when the slice was added; it is written when read.
class TORUTraditionalValueForTenancy : public TORUTraditionalValueBase {
 public:
  std::unique_ptr<TORUTraditionalValueBase> Clone() const override;
  // The child costs' totals plus every slice's value; a slice that cannot be
  // valued ends the sum with the total so far.
  double GetTotalValue() override;
  void SetRate(double iRate) override;
  double ValueAtRate(double iRate) override;
  void SetForTrueEquivalentYieldCalc() override;
  bool OnTrueEquivalentBasis() const override;
  void SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                 TValuationAdvanceOrArrears iAdvanceArrears) override;
  // Only a report for this node's tenancy is passed to the children.
  void GetEntriesForTenancyTradCostReport(TORUTenancyTradCostReport& iTradReport) override;
  void PrefetchParts() const override;

  // Adds the slice under its descriptive text as it stands now.
  TORUValuationSlice* AddSlice(std::unique_ptr<TORUValuationSlice> iSlice);
  // Room for iMore slices to be added without the list moving.
  void ReserveSlices(int iMore) {
    if (iMore > 0) FSlices.reserve(FSlices.size() + static_cast<size_t>(iMore));
  }
  TORUValuationSlice* GetSlice(int iIndex) const;  // null when out of range
  std::string SliceLabel(int iIndex) const;        // empty when out of range
  int NumberOfSlices() const { return static_cast<int>(FSlices.size()); }
  TORUTraditionalRevenueAdjustment* AddNewAdjustment();
  TORUTraditionalRevenueAdjustment* GetAdjustment(int iIndex) const;  // null when out of range
  int NumberOfAdjustments() const { return static_cast<int>(FAdjustments.size()); }

  // The slice table of the summary, as the HTML viewer shows it.
  std::string SummaryText_UnitsOnly() const;
  // The HTML summary of the tenancy's valuation: its settings, the slice
  // table and the per-unit costs charged against it by the tree of its
  // estate's last traditional run. Empty on any error (an estate not yet
  // valued traditionally among them) and for a node without a tenancy.
  // (Both SummaryText forms read a run's record and are defined with the runs.)
  std::string SummaryText() const;
  // The same with the costs from iEstateTradRecord's tree (the main record
  // of a traditional run of the estate or of its portfolio).
  std::string SummaryText(TORUCFDataRecord* iEstateTradRecord) const;
  // The same with the costs from iEstateTree, the tree of a traditional run of the estate.
  std::string SummaryTextWithEstateTree(TORUTraditionalValueBase* iEstateTree) const;

 private:
  struct TLabelledSlice {
    TORUValuationSlice::TLabel Label;  // of the slice as added
    std::unique_ptr<TORUValuationSlice> Slice;
  };
  std::vector<TLabelledSlice> FSlices;
  std::vector<std::unique_ptr<TORUTraditionalRevenueAdjustment>> FAdjustments;
};

// The node of a cost: the discounted payments of the cost, taken off the
// value at the node's cost rate.
class TORUTraditionalValueForCost : public TORUTraditionalValueBase {
 public:
  std::unique_ptr<TORUTraditionalValueBase> Clone() const override;
  // The payment list's value at the cost rate, stored; answered negated.
  double GetTotalValue() override;
  void SetRate(double iRate) override;  // the cost rate only
  double ValueAtRate(double iRate) override;
  void SetForTrueEquivalentYieldCalc() override;
  bool OnTrueEquivalentBasis() const override;
  void SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                 TValuationAdvanceOrArrears iAdvanceArrears) override;
  // An entry for a per-unit cost whose payments for the tenancy are worth something.
  void GetEntriesForTenancyTradCostReport(TORUTenancyTradCostReport& iTradReport) override;

  // The valued cost is iCost, or the estate's cost a temporary copy was
  // made from; the payments are iCost's own from iDateFrom.
  void SetCost(IORUCashflowCost& iCost, TDateTime iDateFrom);
  TORUCost* Cost() const;  // not owned
  double CostRate() const { return FCostRate; }
  double LastTotal() const { return FLastTotal; }
  TORUTraditionalCostPaymentList& Payments() { return FPayments; }
  const TORUTraditionalCostPaymentList& Payments() const { return FPayments; }
  bool IsCapEx() const;

 protected:
  bool IsCapitalExpenditureCost() const override { return IsCapEx(); }

 private:
  IORUCashflowCost* FCost = nullptr;  // the tree's object, not owned
  double FCostRate = 0;
  double FLastTotal = 0;
  TORUTraditionalCostPaymentList FPayments;
};

class TORUTraditionalValueForEstate : public TORUTraditionalValueBase {
 public:
  std::unique_ptr<TORUTraditionalValueBase> Clone() const override;
};
class TORUTraditionalValueForPortfolio : public TORUTraditionalValueBase {
 public:
  std::unique_ptr<TORUTraditionalValueBase> Clone() const override;
};
