#pragma once
// The payments inside a cash-flow period: rents, revenue adjustments,
// ground-rent payments, cost payments and loan movements. Each record holds
// its amounts and annual rates and discounts them by the number of its
// period (see DiscountFactorForPeriod); its date inside the period plays no
// part. Signs are not held here: the periods add and subtract.

#include <algorithm>
#include <string>
#include <vector>

#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUGlobalValuationSettings;

class TORUBaseAtDate {
 public:
  TORUBaseAtDate() = default;
  virtual ~TORUBaseAtDate() = default;
  TORUBaseAtDate(const TORUBaseAtDate&) = delete;
  TORUBaseAtDate& operator=(const TORUBaseAtDate&) = delete;

  TDateTime Date() const { return FDate; }
  virtual void SetDate(TDateTime AValue) { FDate = AValue; }
  // The run's own settings (not owned); discounting needs them.
  const TORUGlobalValuationSettings* GlobalSettings() const { return FGlobalSettings; }
  void SetGlobalSettings(const TORUGlobalValuationSettings* AValue) { FGlobalSettings = AValue; }
  int PeriodNumber() const { return FPeriodNumber; }
  void SetPeriodNumber(int AValue) { FPeriodNumber = AValue; }
  bool ExtraPeriod() const { return FExtraPeriod; }
  void SetExtraPeriod(bool AValue) { FExtraPeriod = AValue; }

  // iAmount discounted at annual rate iRate over the record's period number,
  // plus one in arrears, at the periodic rate of the settings' period type.
  // Raises EArgumentError when the record has no settings.
  double DiscountAmount(double iAmount, double iRate) const { return iAmount * DiscountFactor(iRate); }
  // The factor DiscountAmount multiplies by.
  double DiscountFactor(double iRate) const;

 private:
  TDateTime FDate = 0;
  const TORUGlobalValuationSettings* FGlobalSettings = nullptr;
  int FPeriodNumber = 0;
  bool FExtraPeriod = false;
};

// The amounts a run's discounted figure is made of, added up by the number
// of periods each is discounted over, so that the figure can be worked out
// at many rates without walking the periods again (an equivalent-yield
// solve). At one rate it comes to the walk's figure up to the rounding of
// the last bit. Usable only while every amount came from records with the
// same settings and a period number from 0 to MaxPeriods.
class TORUDiscountTerms {
 public:
  static constexpr int MaxPeriods = 4096;
  TORUDiscountTerms() = default;
  // With room for period numbers 0 to iPeriods - 1 from the start, each at
  // zero (which adds nothing to the figure), so that adding does not grow it.
  explicit TORUDiscountTerms(int iPeriods) {
    if (iPeriods > 0) FAmounts.assign(static_cast<size_t>(std::min(iPeriods, MaxPeriods)), 0.0);
  }
  void Add(const TORUBaseAtDate& iRecord, double iAmount) {
    // Most records fall in a period number with room, with the settings of the first.
    const int n = iRecord.PeriodNumber();
    if (FUsable && FSettings && iRecord.GlobalSettings() == FSettings && n >= 0 &&
        static_cast<size_t>(n) < FAmounts.size())
      FAmounts[static_cast<size_t>(n)] += iAmount;
    else
      AddChecked(iRecord, iAmount);
  }
  bool Usable() const { return FUsable; }
  // Whether an amount was left out that a walk with capital expenditure in would add.
  bool LeftOut() const { return FLeftOut; }
  void NoteLeftOut() { FLeftOut = true; }
  void MarkUnusable() {
    FUsable = false;
    FAmounts.clear();
  }
  // The figure at annual rate iRate.
  double ValueAt(double iRate) const;

 private:
  // Add with every check: a first amount of its period number, or one that
  // makes the terms unusable.
  void AddChecked(const TORUBaseAtDate& iRecord, double iAmount);

  // By number of periods discounted over; a solve makes and drops several
  // terms a record, so their room comes from the node pool.
  std::vector<double, TORUNodePoolAllocator<double>> FAmounts;
  const TORUGlobalValuationSettings* FSettings = nullptr;
  bool FUsable = true;
  bool FLeftOut = false;
};

// An amount split into a hard core and a top slice, each discounted at its
// own rate (the kinds name the two parts after what they hold).
class TORUHardAndTopSliceAtDate : public TORUBaseAtDate {
 public:
  double TopsliceRate = 0;
  double HardCoreRate = 0;

  double PresentDayHard() const { return DiscountAmount(FHardCore, HardCoreRate); }
  double PresentDayHard(double iRate) const { return DiscountAmount(FHardCore, iRate); }
  double PresentDayTop() const { return DiscountAmount(FTopSlice, TopsliceRate); }
  double PresentDayTop(double iRate) const { return DiscountAmount(FTopSlice, iRate); }
  void AddWholeTerms(TORUDiscountTerms& ioTerms, double iSign) const {
    ioTerms.Add(*this, iSign * FHardCore);
    ioTerms.Add(*this, iSign * FTopSlice);
  }

 protected:
  double Whole() const { return FHardCore + FTopSlice; }
  double DiscountedWhole() const { return PresentDayHard() + PresentDayTop(); }
  double DiscountedWhole(double iRate) const { return PresentDayHard(iRate) + PresentDayTop(iRate); }

  double FHardCore = 0;
  double FTopSlice = 0;
};

// A rent payment, split at the tenancy's base rent.
class TORURentAtDate : public TORUHardAndTopSliceAtDate {
 public:
  double RentHardCore() const { return FHardCore; }
  void SetRentHardCore(double AValue) { FHardCore = AValue; }
  double RentTopSlice() const { return FTopSlice; }
  void SetRentTopSlice(double AValue) { FTopSlice = AValue; }
  double AgreedRent = 0;
  double KnownRent = 0;
  double ProjectedRent = 0;
  double BalancingPayment = 0;
  double GroundRent = 0;  // paid by the tenancy out of this payment

  double GetRent() const { return Whole(); }
  double GetDiscountedRent() const { return DiscountedWhole(); }
  double GetDiscountedRent(double iRate) const { return DiscountedWhole(iRate); }
  double GetDiscountedBalancingPayment() const { return DiscountAmount(BalancingPayment, HardCoreRate); }
  double GetDiscountedBalancingPayment(double iRate) const { return DiscountAmount(BalancingPayment, iRate); }
  double GetDiscountedGroundRent() const { return DiscountAmount(GroundRent, HardCoreRate); }
  double GetDiscountedGroundRent(double iRate) const { return DiscountAmount(GroundRent, iRate); }
};

// Only adjustments carry a description: the other records are many and never have one.
class TORURevenueAdjustmentAtDate : public TORUBaseAtDate {
 public:
  double RevenueAdjustment = 0;
  double DiscountRate = 0;
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue) { FDescription = AValue; }

  double GetRevenueAdjustment() const { return RevenueAdjustment; }
  double PresentDayRevenueAdjustment() const { return DiscountAmount(RevenueAdjustment, DiscountRate); }
  double PresentDayRevenueAdjustment(double iRate) const { return DiscountAmount(RevenueAdjustment, iRate); }
  double GetDiscountedRevenueAdjustment() const { return PresentDayRevenueAdjustment(); }
  double GetDiscountedRevenueAdjustment(double iRate) const { return PresentDayRevenueAdjustment(iRate); }

 private:
  std::string FDescription;
};

// The kind tells which figure of the tenancy period the adjustment counts in.
class TORURevenueAdjustmentOther : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentRentReview : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentFixedUplift : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentNewLetting : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentLeaseExpiry : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentBreakClause : public TORURevenueAdjustmentAtDate {};

class TORUGroundRentAtDate : public TORUHardAndTopSliceAtDate {
 public:
  double GRHardCore() const { return FHardCore; }
  void SetGRHardCore(double AValue) { FHardCore = AValue; }
  double GRTopSlice() const { return FTopSlice; }
  void SetGRTopSlice(double AValue) { FTopSlice = AValue; }

  double GetGRIncome() const { return Whole(); }
  double GetGRDiscountedIncome() const { return DiscountedWhole(); }
  double GetGRDiscountedIncome(double iRate) const { return DiscountedWhole(iRate); }
};

// A cost payment: one amount at one rate. Its figures are worked out as those
// of an amount with a top slice of +0 at the same rate, to the bit.
class TORUCostAtDate : public TORUBaseAtDate {
 public:
  double HardCoreRate = 0;

  double CostHardCore() const { return FHardCore; }
  void SetCostHardCore(double AValue) { FHardCore = AValue; }

  double GetCostIncome() const { return FHardCore + 0.0; }
  double GetDiscountedCostIncome() const { return GetDiscountedCostIncome(HardCoreRate); }
  double GetDiscountedCostIncome(double iRate) const {
    const double factor = DiscountFactor(iRate);
    return FHardCore * factor + 0.0 * factor;
  }
  void AddWholeTerms(TORUDiscountTerms& ioTerms, double iSign) const {
    ioTerms.Add(*this, iSign * FHardCore);
    ioTerms.Add(*this, iSign * 0.0);
  }

 private:
  double FHardCore = 0;
};

class TORULoanAtDate : public TORUBaseAtDate {
 public:
  double Principal = 0;  // positive when received, negative when repaid
  double LoanCapital = 0;
  double LoanInterest = 0;
  double LoanRate = 0;
  double LoanPrincipalRemaining = 0;
  int LoanPaymentFrequencyInMonths = 0;

  double GetLoanPayments() const { return LoanCapital + LoanInterest; }
  double PresentDayLoanPayments(double iRate) const { return DiscountAmount(GetLoanPayments(), iRate); }
  double PresentDayPrincipal(double iRate) const { return DiscountAmount(Principal, iRate); }
  double GetDiscountedNetIncome() const { return GetDiscountedNetIncome(LoanRate); }
  double GetDiscountedNetIncome(double iRate) const {
    return PresentDayLoanPayments(iRate) - PresentDayPrincipal(iRate);
  }
  // The payment a year: monthly × 12, three-monthly × 4, four-monthly × 3,
  // any other frequency taken as yearly.
  double LoanAnnualPayment() const;
};
