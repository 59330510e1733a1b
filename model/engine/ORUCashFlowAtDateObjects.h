#pragma once
// The payments inside a cash-flow period: rents, revenue adjustments,
// ground-rent payments, cost payments and loan movements. Each record holds
// its amounts and annual rates and discounts them by the number of its
// period (see DiscountFactorForPeriod); its date inside the period plays no
// part. Signs are not held here: the periods add and subtract.

#include <string>

#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUGlobalValuationSettings;
class TORUObject;

class TORUBaseAtDate {
 public:
  TORUBaseAtDate() = default;
  virtual ~TORUBaseAtDate() = default;
  TORUBaseAtDate(const TORUBaseAtDate&) = delete;
  TORUBaseAtDate& operator=(const TORUBaseAtDate&) = delete;

  TDateTime Date() const { return FDate; }
  virtual void SetDate(TDateTime AValue) { FDate = AValue; }
  TORUObject* DataObject() const { return FDataObject; }
  void SetDataObject(TORUObject* AValue) { FDataObject = AValue; }
  // The run's own settings (not owned); discounting needs them.
  const TORUGlobalValuationSettings* GlobalSettings() const { return FGlobalSettings; }
  void SetGlobalSettings(const TORUGlobalValuationSettings* AValue) { FGlobalSettings = AValue; }
  int PeriodNumber() const { return FPeriodNumber; }
  void SetPeriodNumber(int AValue) { FPeriodNumber = AValue; }
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue) { FDescription = AValue; }
  bool ExtraPeriod() const { return FExtraPeriod; }
  void SetExtraPeriod(bool AValue) { FExtraPeriod = AValue; }

  // iAmount discounted at annual rate iRate over the record's period number,
  // plus one in arrears, at the periodic rate of the settings' period type.
  // Raises EArgumentError when the record has no settings.
  double DiscountAmount(double iAmount, double iRate) const;

 private:
  TDateTime FDate = 0;
  TORUObject* FDataObject = nullptr;
  const TORUGlobalValuationSettings* FGlobalSettings = nullptr;
  int FPeriodNumber = 0;
  std::string FDescription;
  bool FExtraPeriod = false;
};

class TORURentAtDate : public TORUBaseAtDate {
 public:
  double RentHardCore = 0;
  double RentTopSlice = 0;
  double AgreedRent = 0;
  double KnownRent = 0;
  double ProjectedRent = 0;
  double TopsliceRate = 0;
  double HardCoreRate = 0;
  double BalancingPayment = 0;
  double GroundRent = 0;  // paid by the tenancy out of this payment

  double GetRent() const { return RentHardCore + RentTopSlice; }
  double PresentDayHard() const { return DiscountAmount(RentHardCore, HardCoreRate); }
  double PresentDayHard(double iRate) const { return DiscountAmount(RentHardCore, iRate); }
  double PresentDayTop() const { return DiscountAmount(RentTopSlice, TopsliceRate); }
  double PresentDayTop(double iRate) const { return DiscountAmount(RentTopSlice, iRate); }
  double GetDiscountedRent() const { return PresentDayHard() + PresentDayTop(); }
  double GetDiscountedRent(double iRate) const { return PresentDayHard(iRate) + PresentDayTop(iRate); }
  double GetDiscountedBalancingPayment() const { return DiscountAmount(BalancingPayment, HardCoreRate); }
  double GetDiscountedBalancingPayment(double iRate) const { return DiscountAmount(BalancingPayment, iRate); }
  double GetDiscountedGroundRent() const { return DiscountAmount(GroundRent, HardCoreRate); }
  double GetDiscountedGroundRent(double iRate) const { return DiscountAmount(GroundRent, iRate); }
};

class TORURevenueAdjustmentAtDate : public TORUBaseAtDate {
 public:
  double RevenueAdjustment = 0;
  double DiscountRate = 0;

  double GetRevenueAdjustment() const { return RevenueAdjustment; }
  double PresentDayRevenueAdjustment() const { return DiscountAmount(RevenueAdjustment, DiscountRate); }
  double PresentDayRevenueAdjustment(double iRate) const { return DiscountAmount(RevenueAdjustment, iRate); }
  double GetDiscountedRevenueAdjustment() const { return PresentDayRevenueAdjustment(); }
  double GetDiscountedRevenueAdjustment(double iRate) const { return PresentDayRevenueAdjustment(iRate); }
};

// The kind tells which figure of the tenancy period the adjustment counts in.
class TORURevenueAdjustmentOther : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentRentReview : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentFixedUplift : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentNewLetting : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentLeaseExpiry : public TORURevenueAdjustmentAtDate {};
class TORURevenueAdjustmentBreakClause : public TORURevenueAdjustmentAtDate {};

class TORUGroundRentAtDate : public TORUBaseAtDate {
 public:
  double GRHardCore = 0;
  double GRTopSlice = 0;
  double TopsliceRate = 0;
  double HardCoreRate = 0;

  double GetGRIncome() const { return GRHardCore + GRTopSlice; }
  double PresentDayHard() const { return DiscountAmount(GRHardCore, HardCoreRate); }
  double PresentDayHard(double iRate) const { return DiscountAmount(GRHardCore, iRate); }
  double PresentDayTop() const { return DiscountAmount(GRTopSlice, TopsliceRate); }
  double PresentDayTop(double iRate) const { return DiscountAmount(GRTopSlice, iRate); }
  double GetGRDiscountedIncome() const { return PresentDayHard() + PresentDayTop(); }
  double GetGRDiscountedIncome(double iRate) const { return PresentDayHard(iRate) + PresentDayTop(iRate); }
};

class TORUCostAtDate : public TORUBaseAtDate {
 public:
  double CostHardCore = 0;
  double CostTopSlice = 0;
  double TopsliceRate = 0;
  double HardCoreRate = 0;

  double GetCostIncome() const { return CostHardCore + CostTopSlice; }
  double PresentDayHard() const { return DiscountAmount(CostHardCore, HardCoreRate); }
  double PresentDayHard(double iRate) const { return DiscountAmount(CostHardCore, iRate); }
  double PresentDayTop() const { return DiscountAmount(CostTopSlice, TopsliceRate); }
  double PresentDayTop(double iRate) const { return DiscountAmount(CostTopSlice, iRate); }
  double GetDiscountedCostIncome() const { return PresentDayHard() + PresentDayTop(); }
  double GetDiscountedCostIncome(double iRate) const { return PresentDayHard(iRate) + PresentDayTop(iRate); }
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
