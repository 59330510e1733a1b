#pragma once
// TORULoan: a loan on a property or portfolio. It is received on a date,
// pays interest only or interest and capital (amortised) every few months,
// and is repaid at its end date or at the end of the hold period. It keeps
// its dated rate changes (owned, in date order) and pending early
// repayments (owned, in the order added), and books one loan period of a
// valuation run per cash-flow period.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/engine/ORUDataObjectCashflow.h"
#include "model/holdings/ORUDataObject.h"
#include "model/tree/ORUEnumInfo.h"

class TORUBaseCashflowPeriod;
class TORUExplicitPaymentDates;
class TORULoanAtDate;

enum TLoanType : int { ltAmortised, ltInterestOnly };
const TORUEnumInfo& EnumInfoOf(TLoanType);
// The display texts, in value order.
const std::vector<std::string>& LoanTypeTexts();

// A change of the loan's annual rate from a date; the loan is its parent.
class TORULoanRateDate : public TORUSaveableObject {
 public:
  explicit TORULoanRateDate(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  TDateTime Date = 0;
  double Rate = 0;  // a fraction
  bool Triggered = false;
};

// An early repayment waiting to be applied by the run.
struct TORULoanReCalc {
  TDateTime ReCalcDate = 0;
  double PrincipalPayedOff = 0;
};

class TORULoan : public TORUDataObject, public IORUCashflowLoan {
 public:
  explicit TORULoan(TORUObject* AParent = nullptr);
  ~TORULoan() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  // The amount received plus the arrangement fees; writing stores LoanReceived.
  double Principal() const;
  void SetPrincipal(double AValue) { FLoanReceived = AValue; }
  double PrincipalRemaining() const override { return FPrincipalRemaining; }
  void SetPrincipalRemaining(double AValue) { FPrincipalRemaining = AValue; }
  // A fraction. Above 1 the user is asked whether a percentage was meant.
  double AnnualInterestRate() const { return FAnnualInterestRate; }
  void SetAnnualInterestRate(double AValue);
  // The file's form: stores without asking.
  void SetAnnualInterestRateFromFile(double AValue) { FAnnualInterestRate = AValue; }
  TLoanType LoanType() const { return FLoanType; }
  void SetLoanType(TLoanType AValue) { FLoanType = AValue; }
  TDateTime LoanRecievedDate() const { return FLoanRecievedDate; }
  void SetLoanRecievedDate(TDateTime AValue) { FLoanRecievedDate = AValue; }
  TDateTime FirstPaymentDate() const { return FFirstPaymentDate; }
  void SetFirstPaymentDate(TDateTime AValue) { FFirstPaymentDate = AValue; }
  int MonthsBetweenRepayments() const { return FMonthsBetweenRepayments; }
  void SetMonthsBetweenRepayments(int AValue) { FMonthsBetweenRepayments = AValue; }
  // Repaid over the hold period: first takes the valuation end date as the end date.
  TDateTime LoanEndDate();
  void SetLoanEndDate(TDateTime AValue) { FLoanEndDate = AValue; }
  std::string NameOfLender;
  std::string Description;
  bool RePayOverHoldPeriod = true;
  double AmortisationExitAmount = 0;
  double DiscountRate = 0;
  double PurchasePriceRatio = 0;
  bool TrackPurchasePrice = false;
  double Gearing() const { return FGearing; }
  void SetGearing(double AValue);  // with TrackPurchasePrice also sets the principal
  double ArrangementFeePercentage = 0;
  double ArrangementFeeFixedAmount = 0;
  double LoanReceived() const { return FLoanReceived; }
  void SetLoanReceived(double AValue) { FLoanReceived = AValue; }

  // ---- names
  std::string ShortName() const override;
  TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped) override;

  // ---- rate changes
  TORULoanRateDate* AddLoanRateDate(TDateTime iDate, double iRate);
  int NumberOfRateDates() const { return static_cast<int>(FstrlLoanRates.size()); }
  TORULoanRateDate* GetRateDate(int iIndex) const;  // null past the end
  void ClearLoanRateList();
  // The last rate change on or before the date; null when none.
  TORULoanRateDate* LoanRateObjectForDate(TDateTime iDate) const;
  double LoanRateForDate(TDateTime iDate) const;
  void ResetLoanRateTriggeredProperties();
  std::string GetLoanRatesAsText() const;

  // ---- loading
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void PostLoadingInitialisation() override;

  // ---- early repayments
  // Queues an early repayment; the run applies it at the first payment after its date.
  void AddLoanReCalc(double iAmountPayedOff, TDateTime iDate) override;
  int NumberOfReCalcs() const { return static_cast<int>(FstrlReCalcs.size()); }
  const TORULoanReCalc* GetNextReCalc() const;  // null when none
  TDateTime GetNextReCalcDate() const;          // 0 when none
  double GetNextReCalcAmountPaidOff() const;    // -1 when none
  void RemoveNextReCalc();
  void Test();

  // ---- gearing
  double SetPrincipalFromGearing();
  double SetGearingFromGivenPrincipal(double iPrin);
  void SetNewPrincipalFromGearing(double iPrin);

  // ---- valuation
  bool PrepareForValuation() override;
  // Fills a loan period: iAddRecord makes a new record in the period.
  // Answers the principal outstanding at the period's end.
  using TAddLoanRecord = std::function<TORULoanAtDate*()>;
  // A loan period of the run: nothing once the principal is repaid.
  void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) override;
  double SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome, const TAddLoanRecord& iAddRecord);
  double SetUpNewCashflowForPeriodWithReCalc(TORUBaseCashflowPeriod& iIncome,
                                             const TAddLoanRecord& iAddRecord, TDateTime iDateOfReCalc,
                                             double iPrincipalRepaid);
  double SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome, const TAddLoanRecord& iAddRecord);
  // Restarts the schedule after an early repayment of iPrincipalRepaid on iDateFrom.
  void ReCalculateLoanPayments(TDateTime iDateFrom, double iPrincipalRepaid);
  const TORUExplicitPaymentDates& PaymentDates() const { return *FExplicitPaymentDates; }
  TDateTime ReCalcDate() const { return FReCalcDate; }
  double ReCalcPrincipalRepayed() const { return FReCalcPrincipalRepayed; }

 private:
  void AddLoanPaymentsForPeriod(TORUBaseCashflowPeriod& iIncome, const TAddLoanRecord& iAddRecord);
  void BookPayment(TDateTime iDate, const TAddLoanRecord& iAddRecord);
  TORULoanAtDate* NewRecord(const TAddLoanRecord& iAddRecord, TDateTime iDate);
  void PrepareDates(TDateTime iPeriodStart, TDateTime iPaymentsStart);
  int PaymentsInHold();
  TDateTime ValuationDate();
  TDateTime ValuationEndDate();

  double FPrincipalRemaining = 0;
  double FAnnualInterestRate = 0;
  TLoanType FLoanType = ltInterestOnly;
  TDateTime FLoanRecievedDate = 0;
  TDateTime FFirstPaymentDate = 0;
  int FMonthsBetweenRepayments = 1;
  TDateTime FLoanEndDate = 0;
  double FGearing = 0;
  double FLoanReceived = 0;

  double FPrincipalToUse = 0;
  int FNumberOfPaymentsInHold = 0;
  int FCurrentPaymentNumber = 0;
  std::unique_ptr<TORUExplicitPaymentDates> FExplicitPaymentDates;
  std::vector<TORULoanReCalc> FstrlReCalcs;
  std::vector<std::unique_ptr<TORULoanRateDate>> FstrlLoanRates;
  TDateTime FReCalcDate = 0;
  double FReCalcPrincipalRepayed = 0;
};
