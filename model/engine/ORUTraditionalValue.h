#pragma once
// The tree of a traditional valuation: one node per valued object, each
// owning its child nodes in order. A node's total is the sum of its
// children's; the kinds for tenancies and costs add their own slices and
// payments. Nodes are run-time objects, never saved.

#include <memory>
#include <vector>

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
  void SetIgnoreCapEx(bool AValue) { FIgnoreCapEx = AValue; }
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

class TORUTraditionalValueForEstate : public TORUTraditionalValueBase {};
class TORUTraditionalValueForPortfolio : public TORUTraditionalValueBase {};
