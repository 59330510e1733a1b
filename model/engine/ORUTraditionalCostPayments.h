#pragma once
// The payment streams a traditional valuation takes off for a cost, and the
// revenue adjustments it reports beside a tenancy's slices: each is
// discounted from its start at the rate it is given, on its own basis.

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUTenancy;

class TORUTraditionalCostPaymentBase {
 public:
  TORUTraditionalCostPaymentBase() = default;
  virtual ~TORUTraditionalCostPaymentBase() = default;
  TORUTraditionalCostPaymentBase& operator=(const TORUTraditionalCostPaymentBase&) = delete;

  // A copy of the same kind, in the same state.
  virtual std::unique_ptr<TORUTraditionalCostPaymentBase> Clone() const = 0;

  // The periods the present-value multiplier runs over: the stored count,
  // one fewer in advance.
  virtual double PeriodsTillStart() const;
  void SetPeriodsTillStart(double AValue) { FPeriodsTillStart = AValue; }
  // The unit a per-unit payment belongs to; null otherwise. Not owned.
  TORUTenancy* Tenancy = nullptr;
  TValuationPeriod CashflowPeriods = vpMONTHLY;
  TValuationAdvanceOrArrears InAdvanceOrArrears = valInArrears;
  // The multiplier of the last GetValue.
  double PresentValueMultiplier() const { return FPresentValueMultiplier; }

  // The present value at the annual rate iRate.
  virtual double GetValue(double iRate) = 0;

 protected:
  TORUTraditionalCostPaymentBase(const TORUTraditionalCostPaymentBase&) = default;
  // Stores and answers the multiplier at the periodic rate i.
  double MultiplierAt(double i);

 private:
  double FPeriodsTillStart = 0;
  double FPresentValueMultiplier = 0;
};

// A cost paid every period from its start to the head lease's end.
class TORUTraditionalCostPaymentContinuous : public TORUTraditionalCostPaymentBase {
 public:
  double CostPerYear = 0;
  double PeriodsTillGroundRentEnd = 0;
  double CostPerPeriod() const;
  double GetValue(double iRate) override;
  std::unique_ptr<TORUTraditionalCostPaymentBase> Clone() const override;
};

// One payment.
class TORUTraditionalCostPaymentFinite : public TORUTraditionalCostPaymentBase {
 public:
  double CostPerPeriod = 0;
  double GetValue(double iRate) override;
  std::unique_ptr<TORUTraditionalCostPaymentBase> Clone() const override;
};

class TORUTraditionalRevenueAdjustment : public TORUTraditionalCostPaymentFinite {
 public:
  double DiscountRate = 0;
  std::string Description;
  TDateTime Date = 0;
  double GetAdjustment() { return GetValue(DiscountRate); }
  std::unique_ptr<TORUTraditionalCostPaymentBase> Clone() const override;
};

// The payments of a cost node, owned, in order.
class TORUTraditionalCostPaymentList {
 public:
  TORUTraditionalCostPaymentList() = default;
  // Copies every payment, in order.
  TORUTraditionalCostPaymentList(const TORUTraditionalCostPaymentList& iOther);
  TORUTraditionalCostPaymentList& operator=(const TORUTraditionalCostPaymentList& iOther);
  TORUTraditionalCostPaymentList(TORUTraditionalCostPaymentList&&) = default;
  TORUTraditionalCostPaymentList& operator=(TORUTraditionalCostPaymentList&&) = default;
  TORUTraditionalCostPaymentContinuous* AddContinuousPaymentObject();
  TORUTraditionalCostPaymentFinite* AddFinitePaymentObject();
  int Count() const { return static_cast<int>(FPayments.size()); }
  TORUTraditionalCostPaymentBase* Payment(int iIndex) const;  // null when out of range
  // The sum of the payments' values at iRate.
  double GetValue(double iRate);
  void SetBasisAndAdvanceArrears(TValuationPeriod iBasis, TValuationAdvanceOrArrears iAdvanceArrears);
  void SetForTrueEquivalentYieldCalc();
  // True when SetForTrueEquivalentYieldCalc would change no payment.
  bool OnTrueEquivalentBasis() const;

 private:
  std::vector<std::unique_ptr<TORUTraditionalCostPaymentBase>> FPayments;
};
