#pragma once
// TORUCost: the abstract base of a series of payments (an outgoing or
// capital expenditure) of a portfolio, a property or a tenancy. It holds the
// schedule (start, number of payments, months between them, end date or
// continuous), the cost's discount rate and its explicit payment dates, and
// books one cost record per payment date into a cost period. The amount of
// each payment is the subclass's.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/holdings/ORUDataObject.h"
#include "platform/Currency.h"

class TORUBaseCashflowPeriod;
class TORUCostAtDate;
class TORUExplicitPaymentDates;
class TORUTenancy;
class TStringList;

class TORUCost : public TORUDataObject, public IORUCashflowCost {
 public:
  explicit TORUCost(TORUObject* AParent = nullptr);
  ~TORUCost() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  virtual Currency CostPerPeriod() = 0;
  virtual void SetCostPerPeriod(Currency AValue) = 0;
  virtual bool Continuous() = 0;
  void SetContinuous(bool AValue) { FContinuous = AValue; }
  virtual int NumberOfPayments() { return FNumberOfPayments; }
  void SetNumberOfPayments(int AValue) { FNumberOfPayments = AValue; }
  int MonthsBetweenPayments() const { return FMonthsBetweenPayments; }
  void SetMonthsBetweenPayments(int AValue) { FMonthsBetweenPayments = AValue; }
  std::string Description() const;  // trimmed
  void SetDescription(const std::string& AValue) { FDescription = AValue; }
  virtual TDateTime CostStartDate() { return FCostStartDate; }
  void SetCostStartDate(TDateTime AValue) { FCostStartDate = AValue; }
  virtual TDateTime CostEndDate();
  void SetCostEndDate(TDateTime AValue) { FCostEndDate = AValue; }
  bool UseEndDate = false;
  std::string CostValuationSettingsID;
  double CostRate = 0;
  bool IsCapitalExpenditure() const override { return FIsCapitalExpenditure; }
  void SetIsCapitalExpenditure(bool AValue) { FIsCapitalExpenditure = AValue; }

  // ---- schedule
  TORUExplicitPaymentDates& GetExpPayDatesList() { return Schedule(); }
  // Asks the cache for the schedule's dates as they stand, none filled for them.
  void PrefetchSchedule() const;
  TDateTime GetFirstPaymentDate() const;
  TDateTime GetLastPaymentDate() const;
  double GetContractedIncomeForDate(TDateTime) { return 0; }
  // The head lease's end of the cost's property; 0 when none or on a portfolio.
  virtual TDateTime GetGroundRentEndDate();
  // The holding object's tenancies when the parent is one; else the parent.
  // Without AWithNames each is listed by its object alone, with empty text.
  void GetListOfTenanciesThatFollowCost(TStringList& AList, bool AWithNames = true) const;
  int GetNumberOfTenanciesThatFollowCost() const;
  // The latest whole day of a listed tenancy's last event; 0 when none has events.
  static TDateTime GetLatestLastEventDate(const TStringList& AList);
  TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped) override;

  // ---- valuation
  // Books the cost's payments of the period through iAddRecord (a new
  // record of the period). Nothing in the extra period.
  using TAddCostRecord = std::function<TORUCostAtDate*()>;
  // A cost period of the run: its records are made by the period.
  void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) override;
  bool FillsNothingLike(const TORUBaseCashflowPeriod& iLike) override;
  bool IsAdvancedCost() const override { return false; }
  TORUDataObject* CostObject() override { return this; }
  TORUCost* CostItself() override { return this; }
  std::optional<double> CashflowCostRate() const override { return CostRate; }
  bool CostAppliedPerUnit() override { return false; }
  bool CostContinuous() override { return Continuous(); }
  std::string CostFormula() const override { return {}; }
  IORUCashflowCost* CostValuedTraditionally() override { return this; }
  void AddPaymentsForTrad(TORUTraditionalCostPaymentList&, TDateTime) override {}
  virtual void SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome,
                                            const TAddCostRecord& iAddRecord);
  // The exit value: the traditional value from the valuation end date at CostRate.
  std::unique_ptr<TORUResidual> GetResidualObject() override;
  // The traditional value (negative for a cost) from ADate at ARate.
  double GetTradValueForDateForRate(TDateTime ADate, double ARate) override;

  // The payment being worked out (read by the subclass's per-period cost).
  TDateTime CostPaymentDate() const { return FCostPaymentDate; }
  TORUObject* CostPaymentObject() const { return FCostPaymentObject; }
  int NumPaymentsInVoidPeriod() const { return FNumPaymentsInVoidPeriod; }

 protected:
  // The holding object of the cost's property: the parent, or the tenancy's parent.
  TORUObject* PropertyOfCost() const;

  // The payment schedule to read: the work its preparation left for the
  // first read is done first.
  TORUExplicitPaymentDates& Schedule() const;
  // The payment schedule to fill: work left for the first read is dropped.
  TORUExplicitPaymentDates& ScheduleToFill();
  // Leaves AFill to the schedule's first read; the schedule then holds APayments.
  void FillScheduleOnFirstRead(std::function<void(TORUExplicitPaymentDates&)> AFill, int APayments);
  // The payments the schedule holds, counted without filling it.
  int PaymentsInSchedule() const;

  TDateTime FCostPaymentDate = 0;
  TORUObject* FCostPaymentObject = nullptr;
  int FNumPaymentsInVoidPeriod = 1;
  // Where the schedule's read for the last period set up stopped: the next period's payments start there.
  size_t FScheduleReadFrom = 0;
  bool FContinuous = false;
  bool FIsCapitalExpenditure = true;

 private:
  std::unique_ptr<TORUExplicitPaymentDates> FExplicitPaymentDates;
  mutable std::function<void(TORUExplicitPaymentDates&)> FScheduleOnFirstRead;
  int FPaymentsOnFirstRead = 0;
  int FNumberOfPayments = 1;
  int FMonthsBetweenPayments = 1;
  std::string FDescription =
      "0 Payments of \xC2\xA3"
      "0";
  TDateTime FCostStartDate = 0;
  TDateTime FCostEndDate = 0;
};

// Where a dropped object goes when dropped on a cost or loan: a tenancy of
// the same estate gives the target, a cost or loan moves under the target's
// parent and gives the target; anything else gives null.
TORUObject* CostOrLoanSiblingTarget(TORUObject& ATarget, TORUObject* ADropped);

// Gives an object a temporary parent and always gives it its own back.
class TORUTemporaryParent {
 public:
  TORUTemporaryParent(TORUObject& AObject, TORUObject* ATemporary);
  ~TORUTemporaryParent();
  TORUTemporaryParent(const TORUTemporaryParent&) = delete;
  TORUTemporaryParent& operator=(const TORUTemporaryParent&) = delete;

 private:
  TORUObject& FObject;
  TORUObject* FOwn;
  std::string FOwnParentID;
};
