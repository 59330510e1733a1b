/*
 * Turns a loan's terms into dated cash-flow records for a valuation run. PrepareForValuation must
 * come first: it resets the running balance and builds the payment schedule, and each period then
 * books the receipt, the payments and finally the repayment. FPrincipalToUse is the balance the
 * current schedule started from, while FPrincipalRemaining falls as capital is paid. A rate change
 * on an amortised loan or an early repayment restarts the schedule from the balance then left. The
 * rest keeps the rate list in date order, queues early repayments and ties the amount received to
 * the parent's purchase price.
 */
#include "model/costs/ORULoan.h"

#include <algorithm>
#include <cmath>

#include "model/costs/ORUCost.h"
#include "model/costs/ORULoanMaths.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {
double Day(TDateTime d) { return std::trunc(d); }

std::string Fixed2(double v) { return FloatToStrF(v, TFloatFormat::ffFixed, 15, 2); }

// Payments a year for the repayment interval: the whole part of 12 / months
// up to 12 months, the fraction beyond (so a longer interval still pays
// interest for its share of a year); 0 without an interval.
double PaymentsPerYear(int iMonths) {
  if (iMonths <= 0) return 0;
  // The integer division drops any remainder: 5 months gives 2 payments a year, not 2.4, while 24
  // months falls to the line below and gives 0.5.
  if (iMonths <= 12) return static_cast<double>(12 / iMonths);
  return 12.0 / iMonths;
}

// The parent's purchase price when it is a holding object; 0 otherwise.
double ParentPurchasePrice(const TORUObject* AParent) {
  if (!AParent || !AParent->ClassInfo().InheritsFrom("TORUHoldingObject")) return 0;
  // The price is looked up by its published name, so renaming that property would turn every
  // geared principal into 0 without a build error.
  const TORUPropInfo* price = AParent->ClassInfo().FindProperty("PurchasePrice");
  if (!price) return 0;
  const TORUPropValue v = price->Get(*AParent);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0;
}

}  // namespace

// ---- enumerations ------------------------------------------------------------------------------
const TORUEnumInfo& EnumInfoOf(TLoanType) {
  // The names stand in the order of the TLoanType values, so a new loan type needs its name at the
  // same position.
  static const TORUEnumInfo info{"TLoanType", {"ltAmortised", "ltInterestOnly"}};
  return info;
}

const std::vector<std::string>& LoanTypeTexts() {
  static const std::vector<std::string> texts{"Amortised", "Interest Only"};
  return texts;
}

// ---- rate dates ----------------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORULoanRateDate);
const TORUClassInfo& TORULoanRateDate::StaticClassInfo() {
  using C = TORULoanRateDate;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUSaveableObject>("TORULoanRateDate", [](TORUPropertyTable<C>& p) {
        p.Date("Date", &C::Date);
        p.Double("Rate", &C::Rate);
        p.Boolean("Triggered", &C::Triggered);
      });
  return info;
}

TORULoanRateDate::TORULoanRateDate(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

// ---- loan ------------------------------------------------------------------------------------------
ORU_REGISTER_CLASS(TORULoan);
const TORUClassInfo& TORULoan::StaticClassInfo() {
  using C = TORULoan;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUDataObject>("TORULoan", [](TORUPropertyTable<C>& p) {
        p.Double("Principal", &C::Principal, &C::SetPrincipal);
        p.Double("PrincipalRemaining", &C::PrincipalRemaining, &C::SetPrincipalRemaining);
        // Reading a file goes through the setter that does not ask, so a stored rate above 1
        // raises no question during loading.
        p.Double("AnnualInterestRate", &C::AnnualInterestRate, &C::SetAnnualInterestRateFromFile);
        p.Enum("LoanType", &C::LoanType, &C::SetLoanType);
        p.Date("LoanRecievedDate", &C::LoanRecievedDate, &C::SetLoanRecievedDate);
        p.Date("FirstPaymentDate", &C::FirstPaymentDate, &C::SetFirstPaymentDate);
        p.Integer("MonthsBetweenRepayments", &C::MonthsBetweenRepayments, &C::SetMonthsBetweenRepayments);
        p.Date("LoanEndDate", &C::LoanEndDate, &C::SetLoanEndDate);
        p.String("NameOfLender", &C::NameOfLender);
        p.String("Description", &C::Description);
        p.Boolean("RePayOverHoldPeriod", &C::RePayOverHoldPeriod);
        p.Double("AmortisationExitAmount", &C::AmortisationExitAmount);
        p.Double("DiscountRate", &C::DiscountRate);
        p.Double("PurchasePriceRatio", &C::PurchasePriceRatio);
        p.Boolean("TrackPurchasePrice", &C::TrackPurchasePrice);
        p.Double("Gearing", &C::Gearing, &C::SetGearing);
        p.Double("ArrangementFeePercentage", &C::ArrangementFeePercentage);
        p.Double("ArrangementFeeFixedAmount", &C::ArrangementFeeFixedAmount);
        // Principal and LoanReceived write the same field, but Principal reads back with the fees
        // included. With 100000 received and a 1% fee it reads 101000, so if both are written,
        // LoanReceived has to come last or the fee is counted again.
        p.Double("LoanReceived", &C::LoanReceived, &C::SetLoanReceived);
      });
  return info;
}

TORULoan::TORULoan(TORUObject* AParent)
    : TORUDataObject(AParent), FExplicitPaymentDates(std::make_unique<TORUExplicitPaymentDates>()) {
  FLoanRecievedDate = Date();
  // The first payment defaults to one month after today, with any time of day cut off.
  FFirstPaymentDate = Day(IncMonth(Date(), 1));
  if (TORUDefaultSettings* defaults = DefaultsWhileMade()) DiscountRate = defaults->DiscountRate();
}

TORULoan::~TORULoan() = default;

double TORULoan::Principal() const {
  // The percentage applies to the amount received, not to the total: 100000 at 1% plus a fixed 500
  // gives 101500. The run starts from this figure, so interest is charged on the fees too.
  return FLoanReceived + FLoanReceived * ArrangementFeePercentage + ArrangementFeeFixedAmount;
}

void TORULoan::SetAnnualInterestRate(double AValue) {
  // Rates are fractions, so 5 is read as 500% and the user is asked whether 5% was meant. Yes
  // stores 0.05; any other answer keeps 5. Exactly 1 is stored without a question.
  if (AValue > 1) {
    const TModalResult answer = UserInteraction().MessageDlg(
        "You've entered " + Fixed2(AValue * 100) + "%. Do you really mean " + Fixed2(AValue) + "% ?",
        TMsgDlgType::mtConfirmation, mbYesNo);
    FAnnualInterestRate = answer == TModalResult::mrYes ? AValue / 100 : AValue;
    return;
  }
  FAnnualInterestRate = AValue;
}

TDateTime TORULoan::LoanEndDate() {
  if (RePayOverHoldPeriod) {
    // Reading the date overwrites the stored one while the loan is repaid over the hold period.
    // Without global settings the last stored date is returned.
    if (TORUGlobalValuationSettings* global = GlobalValuationSettings()) FLoanEndDate = global->EndDate();
  }
  return FLoanEndDate;
}

void TORULoan::SetGearing(double AValue) {
  FGearing = AValue;
  // Setting the gearing of a tracking loan replaces the amount received as well, so a caller with
  // an exact amount must store it afterwards.
  if (TrackPurchasePrice) SetPrincipalFromGearing();
}

std::string TORULoan::ShortName() const {
  if (!Description.empty()) return Description;
  return "Loan: " + CurrToStrF(Currency::FromDouble(Principal()), TFloatFormat::ffCurrency, 0) + " at " +
         Fixed2(FAnnualInterestRate * 100) + "%";
}

TORUObject* TORULoan::GetObjectToAddSiblingTo(TORUObject* ADropped) {
  return CostOrLoanSiblingTarget(*this, ADropped);
}

// ---- rate changes --------------------------------------------------------------------------------
TORULoanRateDate* TORULoan::AddLoanRateDate(TDateTime iDate, double iRate) {
  auto rate = std::make_unique<TORULoanRateDate>(this);
  // The date has to be set before LinkChild, which uses it to find the place in the list.
  rate->Date = iDate;
  rate->Rate = iRate;
  TORULoanRateDate* added = rate.get();
  // Ownership passes to the list here; the returned pointer is only a view and dies with
  // ClearLoanRateList.
  LinkChild(rate.release());
  return added;
}

TORULoanRateDate* TORULoan::GetRateDate(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfRateDates()) return nullptr;
  return FstrlLoanRates[static_cast<size_t>(iIndex)].get();
}

void TORULoan::ClearLoanRateList() { FstrlLoanRates.clear(); }

TORULoanRateDate* TORULoan::LoanRateObjectForDate(TDateTime iDate) const {
  TORULoanRateDate* found = nullptr;
  for (const auto& rate : FstrlLoanRates) {
    // Stopping at the first later date relies on the list being in date order. Among changes on
    // the same date the one added last wins.
    if (rate->Date > iDate) break;
    found = rate.get();
  }
  return found;
}

double TORULoan::LoanRateForDate(TDateTime iDate) const {
  const TORULoanRateDate* rate = LoanRateObjectForDate(iDate);
  // Before the first change the loan's initial rate applies.
  return rate ? rate->Rate : FAnnualInterestRate;
}

void TORULoan::ResetLoanRateTriggeredProperties() {
  for (auto& rate : FstrlLoanRates) rate->Triggered = false;
}

std::string TORULoan::GetLoanRatesAsText() const {
  std::string text = "Initial: " + Fixed2(FAnnualInterestRate * 100) + "%";
  for (const auto& rate : FstrlLoanRates)
    text += "; From " + FormatDateTime("mmm-yyyy", rate->Date) + ": " + Fixed2(rate->Rate * 100) + "%";
  return text;
}

// ---- loading -------------------------------------------------------------------------------------
void TORULoan::LinkChild(TORUSaveableObject* AChild) {
  auto* rate = dynamic_cast<TORULoanRateDate*>(AChild);
  // Ownership is taken only of a TORULoanRateDate; an object of another type is ignored.
  if (!rate) return;
  // Kept in date order; a date already present goes after its equals.
  auto at =
      std::upper_bound(FstrlLoanRates.begin(), FstrlLoanRates.end(), rate->Date,
                       [](TDateTime d, const std::unique_ptr<TORULoanRateDate>& r) { return d < r->Date; });
  FstrlLoanRates.insert(at, std::unique_ptr<TORULoanRateDate>(rate));
}

void TORULoan::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.clear();
  // The list receives plain pointers; the loan goes on owning the rate dates.
  for (const auto& rate : FstrlLoanRates) AList.push_back(rate.get());
}

void TORULoan::PostLoadingInitialisation() { TORUSaveableObject::PostLoadingInitialisation(); }

// ---- early repayments ----------------------------------------------------------------------------
void TORULoan::AddLoanReCalc(double iAmountPayedOff, TDateTime iDate) {
  // Entries are not sorted, and the run looks only at the front one. Add them in date order, since
  // an entry with a later date holds back those behind it.
  FstrlReCalcs.push_back(TORULoanReCalc{iDate, iAmountPayedOff});
}

const TORULoanReCalc* TORULoan::GetNextReCalc() const {
  // The pointer leads into the queue itself and must not be kept past the next addition or
  // removal.
  return FstrlReCalcs.empty() ? nullptr : &FstrlReCalcs.front();
}

TDateTime TORULoan::GetNextReCalcDate() const {
  return FstrlReCalcs.empty() ? 0 : FstrlReCalcs.front().ReCalcDate;
}

double TORULoan::GetNextReCalcAmountPaidOff() const {
  // The -1 tells an empty queue from a queued repayment of 0.
  return FstrlReCalcs.empty() ? -1 : FstrlReCalcs.front().PrincipalPayedOff;
}

void TORULoan::RemoveNextReCalc() {
  if (!FstrlReCalcs.empty()) FstrlReCalcs.erase(FstrlReCalcs.begin());
}

void TORULoan::Test() {
  AddLoanReCalc(20000, EncodeDate(2011, 1, 1));
  FstrlReCalcs.clear();
}

// ---- gearing -------------------------------------------------------------------------------------
double TORULoan::SetPrincipalFromGearing() {
  if (!Parent()) return 0;
  // A price of 200000 at a gearing of 0.6 gives 120000. A parent without a readable price sets the
  // amount to 0, whereas having no parent leaves it unchanged.
  FLoanReceived = ParentPurchasePrice(Parent()) * FGearing;
  return FLoanReceived;
}

double TORULoan::SetGearingFromGivenPrincipal(double iPrin) {
  const double price = ParentPurchasePrice(Parent());
  // Without a positive price there is nothing to divide by, so both the gearing and the amount
  // received stay as they were.
  if (!Parent() || !(price > 0)) return FGearing;
  SetGearing(iPrin / price);
  // SetGearing may just have recomputed the amount as price times gearing, which can differ by
  // rounding; storing iPrin last keeps the exact figure.
  FLoanReceived = iPrin;
  return FGearing;
}

void TORULoan::SetNewPrincipalFromGearing(double iPrin) {
  // The argument is multiplied by the gearing, so it acts as the price and not as the finished
  // principal: 300000 at 0.5 stores 150000.
  if (TrackPurchasePrice && FGearing > 0) FLoanReceived = FGearing * iPrin;
}

// ---- valuation -----------------------------------------------------------------------------------
TDateTime TORULoan::ValuationDate() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  return global ? global->ValuationDate() : 0;
}

TDateTime TORULoan::ValuationEndDate() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  return global ? global->EndDate() : 0;
}

// The schedule runs to the end date; a loan repaid over the hold period
// pays once more after it, in the run's exit period.
void TORULoan::PrepareDates(TDateTime iPeriodStart, TDateTime iPaymentsStart) {
  FExplicitPaymentDates->PrepareForValuation(iPeriodStart, ValuationEndDate(), iPaymentsStart, LoanEndDate(),
                                             FMonthsBetweenRepayments, 1);
}

int TORULoan::PaymentsInHold() {
  // Zero means not counted yet. Whatever rebuilds the schedule must set the count back to 0, or
  // amortised payments would be spread over the old number of payments.
  if (FNumberOfPaymentsInHold == 0)
    FNumberOfPaymentsInHold = FExplicitPaymentDates->GetNumberOfPaymentsInHoldPeriod();
  return FNumberOfPaymentsInHold;
}

bool TORULoan::PrepareForValuation() {
  PreparationNotKeptWhole();
  FCurrentPaymentNumber = 0;
  FNumberOfPaymentsInHold = 0;
  FPrincipalRemaining = Principal();
  // Both balances start equal, fees included; they part only as amortised payments reduce the
  // remaining one.
  FPrincipalToUse = FPrincipalRemaining;
  FExplicitPaymentDates->SetLoanRepayedOverHoldPeriod(RePayOverHoldPeriod);
  PrepareDates(ValuationDate(), FFirstPaymentDate);
  // Without this reset a second run would find the rate changes already triggered and would not
  // restart the amortised schedule at them.
  ResetLoanRateTriggeredProperties();
  FHaveDonePrepareForValuation = true;
  return true;
}

void TORULoan::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) {
  auto* period = dynamic_cast<TORULoanCashflowPeriod*>(&iIncome);
  // A repaid loan leaves the period untouched, so its LoanPrincipalRemaining is not written
  // either.
  if (!period || !(FPrincipalRemaining > 0)) return;
  period->LoanPrincipalRemaining =
      SetUpNewCashflowUsingAtDates(*period, [period] { return period->AddLoanAtDate(); });
}

double TORULoan::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome,
                                           const TAddLoanRecord& iAddRecord) {
  if (!(FPrincipalRemaining > 0)) return FPrincipalRemaining;
  return SetUpNewCashflowUsingAtDates(iIncome, iAddRecord);
}

double TORULoan::SetUpNewCashflowForPeriodWithReCalc(TORUBaseCashflowPeriod& iIncome,
                                                     const TAddLoanRecord& iAddRecord,
                                                     TDateTime iDateOfReCalc, double iPrincipalRepaid) {
  FReCalcDate = iDateOfReCalc;
  FReCalcPrincipalRepayed = iPrincipalRepaid;
  return SetUpNewCashflowUsingAtDates(iIncome, iAddRecord);
}

TORULoanAtDate* TORULoan::NewRecord(const TAddLoanRecord& iAddRecord, TDateTime iDate) {
  TORULoanAtDate* record = iAddRecord();
  record->SetDate(iDate);
  // The record's LoanRate carries the discount rate; the interest rate charged shows only in the
  // amounts booked.
  record->LoanRate = DiscountRate;
  record->LoanPaymentFrequencyInMonths = FMonthsBetweenRepayments;
  return record;
}

double TORULoan::SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome,
                                              const TAddLoanRecord& iAddRecord) {
  const TDateTime start = iIncome.StartDate();
  const TDateTime end = iIncome.EndDate();
  // Both ends of the period count, so a loan received on its first or last day is booked in it.
  if (FLoanRecievedDate >= start && FLoanRecievedDate <= end) {
    TORULoanAtDate* record = NewRecord(iAddRecord, FLoanRecievedDate);
    record->Principal = FPrincipalToUse;
    record->LoanPrincipalRemaining = FPrincipalToUse;
    iIncome.AddDescription("Principal Received " + ShortName());
  }
  // Payments are booked before the repayment, because repaying sets the remaining balance to 0 and
  // the last payment still has to be worked out on the live balance.
  AddLoanPaymentsForPeriod(iIncome, iAddRecord);

  auto repay = [&](TDateTime iInterestOnlyDate) {
    if (FLoanType == ltInterestOnly) {
      // The receipt is booked as a positive principal and the repayment as a negative one.
      NewRecord(iAddRecord, iInterestOnlyDate)->Principal = -FPrincipalToUse;
      iIncome.AddDescription("Principal Repaid " + ShortName());
    } else if (AmortisationExitAmount != 0) {
      // An amortised loan has paid its capital through the payments, so only the agreed exit
      // amount is left. It is dated at the period's start, whichever date was passed in.
      NewRecord(iAddRecord, start)->Principal = -AmortisationExitAmount;
      iIncome.AddDescription("Amortisation Exit Amount Repaid " + ShortName());
    }
    // A zero balance is what makes the later calls of SetUpNewCashflowForPeriod book nothing.
    FPrincipalRemaining = 0;
  };
  // A loan with its own end date is repaid in the period holding that date; one repaid over the
  // hold period waits for the extra period.
  if (!RePayOverHoldPeriod) {
    const TDateTime endDate = LoanEndDate();
    if (endDate >= start && endDate <= end) repay(endDate);
  } else if (iIncome.ExtraPeriod()) {
    repay(start);
  }
  return FPrincipalRemaining;
}

void TORULoan::AddLoanPaymentsForPeriod(TORUBaseCashflowPeriod& iIncome, const TAddLoanRecord& iAddRecord) {
  const TDateTime end = iIncome.EndDate();
  TORUSetOfDates dates;
  FExplicitPaymentDates->GetPaymentDatesForPeriod(iIncome.StartDate(), end, dates);
  for (int i = 0; i < dates.Count(); ++i) {
    const TDateTime d = dates.GetDate(i);
    // The test is strict, so a payment falling on the repayment date itself is still booked on the
    // old balance.
    if (!FstrlReCalcs.empty() && d > FstrlReCalcs.front().ReCalcDate) {
      // The entry is copied because removing it from the queue destroys the original.
      const TORULoanReCalc recalc = FstrlReCalcs.front();
      RemoveNextReCalc();
      ReCalculateLoanPayments(recalc.ReCalcDate, recalc.PrincipalPayedOff);
      FExplicitPaymentDates->GetPaymentDatesForPeriod(recalc.ReCalcDate, end, dates);
      // The loop's increment brings this back to 0, so the refreshed dates are walked from their
      // start. Each restart uses up one queue entry, which keeps the restarts finite.
      i = -1;
      continue;
    }
    BookPayment(d, iAddRecord);
    // The exit period carries the one payment after the hold period.
    if (iIncome.ExtraPeriod()) break;
  }
}

void TORULoan::BookPayment(TDateTime iDate, const TAddLoanRecord& iAddRecord) {
  double rate = FAnnualInterestRate;
  if (TORULoanRateDate* change = LoanRateObjectForDate(iDate)) {
    rate = change->Rate;
    // An amortised loan restarts its schedule once per rate change, at the first payment the
    // change governs, spreading the balance left over the remaining payments. An interest-only
    // loan has no capital to spread and simply uses the new rate.
    if (FLoanType == ltAmortised && !change->Triggered) {
      FNumberOfPaymentsInHold = 0;
      FPrincipalToUse = FPrincipalRemaining;
      PrepareDates(change->Date, iDate);
      change->Triggered = true;
    }
  }
  // The number has to be read after a possible restart above, since it counts within the schedule
  // now in force.
  FCurrentPaymentNumber = FExplicitPaymentDates->GetPaymentNumber(iDate);
  TORULoanAtDate* record = NewRecord(iAddRecord, iDate);
  // Past its own end date the loan charges nothing; the record only carries the balance.
  if (!RePayOverHoldPeriod && LoanEndDate() < iDate) {
    record->LoanPrincipalRemaining = FPrincipalRemaining;
    return;
  }
  const double perYear = PaymentsPerYear(FMonthsBetweenRepayments);
  // Without a repayment interval there is no rate per payment to work out, so no interest or
  // capital is booked.
  if (perYear > 0) {
    if (FLoanType == ltInterestOnly) {
      // For example, 100000 at 0.06 paid every 3 months gives 100000 * 0.06 / 4 = 1500.
      record->LoanInterest = FPrincipalToUse * rate / perYear;
    } else {
      const double r = rate / perYear;
      const int n = PaymentsInHold();
      // The annuity functions answer negative payments for a positive balance, so the sign is
      // turned. The exit amount goes in as a negative final value, which makes the balance run
      // down to it: 1000 over 10 payments at no interest with an exit amount of 200 repays 80 each
      // time.
      record->LoanCapital =
          -AnnuityCapitalPart(r, FCurrentPaymentNumber, n, FPrincipalToUse, -AmortisationExitAmount);
      record->LoanInterest =
          -AnnuityInterestPart(r, FCurrentPaymentNumber, n, FPrincipalToUse, -AmortisationExitAmount);
      // Only the capital part lowers the balance; FPrincipalToUse stays at the schedule's opening
      // figure, which the annuity formula needs for every payment.
      FPrincipalRemaining -= record->LoanCapital;
    }
  }
  record->LoanPrincipalRemaining = FPrincipalRemaining;
}

void TORULoan::ReCalculateLoanPayments(TDateTime iDateFrom, double iPrincipalRepaid) {
  FPrincipalRemaining -= iPrincipalRepaid;
  // From here on interest is worked out on the reduced balance: 100000 less 20000 repaid leaves
  // 80000.
  FPrincipalToUse = FPrincipalRemaining;
  if (!(FPrincipalRemaining > 0)) return;
  FNumberOfPaymentsInHold = 0;
  // The next date is taken from the old schedule, so it must be read before PrepareDates replaces
  // that schedule.
  const TDateTime next = FExplicitPaymentDates->GetNextPaymentAfterDate(iDateFrom);
  // No payment left after the repayment: the schedule has nothing to restart.
  if (next <= 0) return;
  PrepareDates(iDateFrom, next);
}
