/*
 * Turns a level yearly rent between two dates into a capital value and a line of text.
 * CashflowPeriods settles the basis first, and the rate and period counts follow from it. GetValue
 * and LevelIncome share the counts kept by Counted, while YP and PV count afresh at each call.
 * Label copies the figures, so its Text can be written after the slice has changed.
 */
#include "model/engine/ORUValuationSlice.h"

#include "model/maths/ORUCashflowMaths.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/SysUtils.h"

// With no object, or one that is not a tenancy, the cast gives null and the basis stays as set.
TValuationPeriod TORUValuationSlice::CashflowPeriods() const {
  const auto* tenancy = dynamic_cast<const TORUTenancy*>(ORUObject);
  if (FCashflowPeriods == vpMONTHLY && tenancy && tenancy->PaymentsMade == pmQuarterly) return vpTHREEMONTHLY;
  return FCashflowPeriods;
}

double TORUValuationSlice::InterestRate() const {
  return PeriodicRateFromAnnual(CashflowPeriods(), FAnnualRate);
}

double TORUValuationSlice::GetAnnualisedRate() const {
  return AnnualRateFromPeriodic(CashflowPeriods(), InterestRate());
}

double TORUValuationSlice::YP() const {
  // The end date is itself a day of the block, so the count runs to the day after it.
  const double n = ValuationPeriodsBetween(CashflowPeriods(), StartDate, EndDate + 1);
  return UseSinkingFund ? YearsPurchaseDualRate(InterestRate(), SinkingFund, TaxRate, n)
                        : YearsPurchaseSingleRate(InterestRate(), n);
}

double TORUValuationSlice::PV() const {
  double m = ValuationPeriodsBetween(CashflowPeriods(), ValuationDate, StartDate);
  if (ValuationInAdvanceOrArrears == valInAdvance) m -= 1;
  return PresentValueOfOne(InterestRate(), m);
}

// Rate and amount are not part of the key, as neither alters a count. The reference is to the one
// stored set, which a later call on another basis overwrites.
const TORUValuationSlice::TCountedPeriods& TORUValuationSlice::Counted(TValuationPeriod iBasis) const {
  TCountedPeriods& c = FCounted;
  if (!c.Counted || c.Basis != iBasis || c.StartDate != StartDate || c.EndDate != EndDate ||
      c.ValuationDate != ValuationDate) {
    c.Periods = ValuationPeriodsBetween(iBasis, StartDate, EndDate + 1);
    c.PeriodsToStart = ValuationPeriodsBetween(iBasis, ValuationDate, StartDate);
    c.Basis = iBasis;
    c.StartDate = StartDate;
    c.EndDate = EndDate;
    c.ValuationDate = ValuationDate;
    c.Counted = true;
  }
  return c;
}

double TORUValuationSlice::GetValue() const {
  std::optional<TORUSinkingFund> fund;
  if (UseSinkingFund) fund = TORUSinkingFund{SinkingFund, TaxRate};
  const TValuationPeriod basis = CashflowPeriods();
  const TCountedPeriods& c = Counted(basis);
  return CapitalValueOfLevelIncomeOverPeriods(Amount, c.Periods, c.PeriodsToStart, FAnnualRate, basis,
                                              ValuationInAdvanceOrArrears, fund);
}

TORUValuationSlice::TLevelIncome TORUValuationSlice::LevelIncome() const {
  TLevelIncome income;
  income.Basis = CashflowPeriods();
  const TCountedPeriods& c = Counted(income.Basis);
  // On a three-monthly basis 12,000 a year is 3,000 a period. In advance, 8 periods to the start
  // become 7, on the copy only: GetValue passes the stored count unshifted, together with the
  // advance setting.
  income.AmountPerPeriod = Amount / PeriodsPerYear(income.Basis);
  income.Periods = c.Periods;
  income.PeriodsToStart = c.PeriodsToStart;
  if (ValuationInAdvanceOrArrears == valInAdvance) income.PeriodsToStart -= 1;
  if (UseSinkingFund) income.SinkingFund = TORUSinkingFund{SinkingFund, TaxRate};
  return income;
}

namespace {
constexpr TDateTime kOpenEndDate = 407966;  // 20 December 3016
std::string Money(double iValue) { return FloatToStrF(iValue, TFloatFormat::ffCurrency, 15, 0); }
}  // namespace

TORUValuationSlice::TLabel TORUValuationSlice::Label() const {
  return {StartDate, EndDate, Amount, InterestRate(), GetValue()};
}

std::string TORUValuationSlice::TLabel::Text() const {
  std::string text = FormatDateTime("yyyy-mm-dd", StartDate) + " to ";
  text += EndDate >= kOpenEndDate ? std::string(" Perp") : FormatDateTime("yyyy-mm-dd", EndDate);
  text += " " + Money(Amount);
  text += " @ " + FloatToStrF(InterestRate * 100, TFloatFormat::ffFixed, 15, 3) + "%";
  text += " = " + Money(Value);
  return text;
}
