#pragma once
// TORUDataObject: the base of every object that carries its own cash flow
// (tenancy, ground rent, cost, loan). It adds the owning property's sale date.

#include <memory>

#include "model/holdings/ORUCashFlowObject.h"

class TORUBaseCashflowPeriod;
class TORUResidual;

class TORUDataObject : public TORUCashFlowObject {
 public:
  explicit TORUDataObject(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  // Setting either also sets it on every child data object.
  TDateTime PropertySaleDate() const { return FPropertySaleDate; }
  void SetPropertySaleDate(TDateTime AValue);
  bool UsePropertySaleDate() const { return FUsePropertySaleDate; }
  void SetUsePropertySaleDate(bool AValue);

  // Fills the object's period of one cash-flow period of a run (nothing here).
  virtual void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome);
  // Whether that fill surely leaves as it was a bare period of the object's
  // kind that reads iLike's settings, dates and number; false when unsure.
  virtual bool FillsNothingLike(const TORUBaseCashflowPeriod& iLike);

  // The object's exit value (none here) and traditional value at a date and rate (0 here).
  virtual std::unique_ptr<TORUResidual> GetResidualObject();
  // The object's exit value under its ORUID (the list owns it from then on,
  // and whoever empties the list frees it), unless the property is sold by
  // the end date; then the children's.
  void GetResidualObjectsInList(TStringList& AList) override;
  virtual double GetTradValueForDateForRate(TDateTime ADate, double ARate);

 private:
  TDateTime FPropertySaleDate = 0;
  bool FUsePropertySaleDate = false;
};
