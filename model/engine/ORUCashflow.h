#pragma once
// The exit values of a run as the cash flow keeps them for reading: one
// holder per data object with its exit value discounted and undiscounted,
// and one per portfolio or estate summing its data objects' holders.

#include <string>
#include <vector>

class TORUCashFlowObject;
class TORUResidual;

class TORUResidualHolder {
 public:
  TORUResidualHolder() = default;
  virtual ~TORUResidualHolder() = default;
  TORUResidualHolder(const TORUResidualHolder&) = delete;
  TORUResidualHolder& operator=(const TORUResidualHolder&) = delete;

  virtual double ResidualValueDiscountedWithoutPurchaseCosts() const { return FDiscounted; }
  virtual double ResidualValueNoDiscountWithoutPurchaseCosts() const { return FNoDiscount; }
  void SetResidualValueDiscountedWithoutPurchaseCosts(double AValue) { FDiscounted = AValue; }
  void SetResidualValueNoDiscountWithoutPurchaseCosts(double AValue) { FNoDiscount = AValue; }
  void SetForTrueEquivalentYieldCalc();

  // The data object (not owned; not set on holding-object holders).
  TORUCashFlowObject* DataObject = nullptr;
  // The ORUID of the data object or of the holding object.
  std::string DataObjectID;
  // The residual the values came from (not owned); null on holding-object holders.
  TORUResidual* ResidualObject = nullptr;

 private:
  double FDiscounted = 0;
  double FNoDiscount = 0;
};

// Sums its child holders; a capital-expenditure advanced cost counts 0 while
// IgnoreCapEx is on.
class TORUHOResidualHolder : public TORUResidualHolder {
 public:
  // iResHold is not owned and must outlive this holder.
  void AddChildResidualHolder(const TORUResidualHolder* iResHold) { FChildren.push_back(iResHold); }
  int NumberOfChildHolders() const { return static_cast<int>(FChildren.size()); }
  double ResidualValueDiscountedWithoutPurchaseCosts() const override;
  double ResidualValueNoDiscountWithoutPurchaseCosts() const override;

  bool IgnoreCapEx = false;

 private:
  std::vector<const TORUResidualHolder*> FChildren;
};

// True when the holder's exit value is left out of sums while capital
// expenditure is ignored: its object is an advanced cost that is capital expenditure.
bool ResidualIsIgnoredCapEx(const TORUResidualHolder& iHolder, bool iIgnoreCapEx);
