#pragma once
// The tree of a traditional valuation: one node per valued object, each
// owning its child nodes in order. A node's total is the sum of its
// children's; the kinds for tenancies and costs add their own slices and
// payments. Nodes are run-time objects, never saved.

#include <memory>
#include <string>
#include <vector>

#include "model/engine/ORUValuationSlice.h"

#include "model/tree/ORUValuationsLib.h"

class TORUObject;

class TORUTraditionalValueBase {
 public:
  TORUTraditionalValueBase() = default;
  virtual ~TORUTraditionalValueBase() = default;
  TORUTraditionalValueBase(const TORUTraditionalValueBase&) = delete;
  TORUTraditionalValueBase& operator=(const TORUTraditionalValueBase&) = delete;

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
  virtual void SetForTrueEquivalentYieldCalc();
  virtual void SetBasisAndAdvanceArrears(TValuationPeriod iBasis, TValuationAdvanceOrArrears iAdvanceArrears);

  TORUTraditionalValueBase* AddChild(std::unique_ptr<TORUTraditionalValueBase> iChild);
  TORUTraditionalValueBase* Child(int iIndex) const;  // null when out of range
  int NumberOfChildren() const { return static_cast<int>(FChildren.size()); }
  void ClearChildren() { FChildren.clear(); }
  // This node when it values iObject, else the first match depth first; null when none.
  TORUTraditionalValueBase* GetValuationForObject(const TORUObject* iObject);

 protected:
  // True for the node of a cost that is capital expenditure.
  virtual bool IsCapitalExpenditureCost() const { return false; }

 private:
  std::vector<std::unique_ptr<TORUTraditionalValueBase>> FChildren;
  TORUObject* FORUObject = nullptr;
  bool FIgnoreCapEx = false;
  double FEquivalentRate = 0;
};

// The node of a tenancy or ground rent: its slices under their labels, in
// order, and its capital-expenditure costs as children.
class TORUTraditionalValueForTenancy : public TORUTraditionalValueBase {
 public:
  // The child costs' totals plus every slice's value; a slice that cannot be
  // valued ends the sum with the total so far.
  double GetTotalValue() override;
  void SetRate(double iRate) override;
  void SetForTrueEquivalentYieldCalc() override;
  void SetBasisAndAdvanceArrears(TValuationPeriod iBasis, TValuationAdvanceOrArrears iAdvanceArrears) override;

  TORUValuationSlice* AddSlice(const std::string& iLabel, std::unique_ptr<TORUValuationSlice> iSlice);
  TORUValuationSlice* GetSlice(int iIndex) const;  // null when out of range
  const std::string& SliceLabel(int iIndex) const;
  int NumberOfSlices() const { return static_cast<int>(FSlices.size()); }
  // The slice table of the summary, as the HTML viewer shows it.
  std::string SummaryText_UnitsOnly() const;

 private:
  struct TLabelledSlice {
    std::string Label;
    std::unique_ptr<TORUValuationSlice> Slice;
  };
  std::vector<TLabelledSlice> FSlices;
};

class TORUTraditionalValueForEstate : public TORUTraditionalValueBase {};
class TORUTraditionalValueForPortfolio : public TORUTraditionalValueBase {};
