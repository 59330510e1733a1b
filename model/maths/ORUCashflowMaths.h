#pragma once
// The cash-flow arithmetic of the engine, once, as free functions: the
// conventions of a valuation run (money rounding, solver limits), the
// discounting of an amount by its period number, the capital value of a
// level income, and the arithmetic of arrays of period net incomes (net
// present value, internal rate of return, purchase and sale prices).
// Every valuation method calls these rather than repeating the loops.
// No function lets an infinite or NaN result through: each raises instead.

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/Exceptions.h"
#include "platform/TDateTime.h"

class TORUBinarySearch;

// No internal rate of return was found for an array of amounts.
class EIRRNotFound : public Exception {
 public:
  using Exception::Exception;
};

// ---- conventions ---------------------------------------------------------

// Money computed in floating point, to the nearest ten-thousandth with ties
// to the even neighbour (the four-decimal money type).
double RoundToMoney(double iValue);
// Whole periods and days: ties to the even neighbour.
double RoundWholeHalfEven(double iValue);

// Limits shared by the engine's searches.
inline constexpr int SolverMaxTrials = 100;
// A trial whose miss is at most this fraction of the target ends a search.
inline constexpr double SolverConvergedMiss = 0.00001;
// A result is accepted only when its last miss is below this fraction.
inline constexpr double SolverAcceptedMiss = 0.005;

// The miss (iValue - iTarget) / iScale, the scale being the target itself
// except where a search says otherwise; raises EZeroDivide for a scale of 0.
double SolverMiss(double iValue, double iTarget, double iScale);
bool SolverAccepts(double iMiss);

struct TORUSolverOutcome {
  // The input of the converged trial, else the next input the search
  // proposed after the last trial.
  double Input = 0;
  double LastMiss = std::numeric_limits<double>::quiet_NaN();  // NaN before any trial
  bool Converged = false;
  int Trials = 0;
};

// The trial loop of every engine search: takes the search's next input,
// values it with iTrial, records the trial (with its miss when
// iRecordMiss, else with the miss left unset) and stops when the miss is
// within SolverConvergedMiss or after SolverMaxTrials trials. The miss is
// SolverMiss against iTarget on iMissScale. A next
// input that is not finite, whose magnitude exceeds iMaxInputMagnitude or
// that is below iMinInput ends the loop unconverged, untried.
TORUSolverOutcome RunSolverTrials(TORUBinarySearch& ioSearch, double iTarget, double iMissScale,
                                  bool iRecordMiss, const std::function<double(double)>& iTrial,
                                  double iMaxInputMagnitude = std::numeric_limits<double>::infinity(),
                                  double iMinInput = -std::numeric_limits<double>::infinity());

// ---- discounting -----------------------------------------------------------

// PresentValueOfOne(iRate, n) for n = 0, 1, 2 ... in turn, each the very value
// it gives, from running products of its base (1 + the rate as it reads it)
// held to about 2^-100 of themselves. A power whose double lies within 0.45 of
// a step of the product (0.485 within 2^-64..2^64) is the double pow gives,
// pow erring by less than 0.55 of a step (0.511 there; glibc); any other
// power, a power of two, the powers outside 2^-600..2^600 and every power of
// a base outside 2^-16..2^16 come from pow.
class TPresentValueSteps {
 public:
  // Powers n, n + 4, n + 8 ... go in one chain, so that the chains' products overlap.
  static constexpr int Chains = 4;

  explicit TPresentValueSteps(double iRate);
  // The next iCount values into oValues.
  void Next(size_t iCount, double* oValues);

 private:
  double FRate;
  double FBase;  // 1 + the rate PresentValueOfOne takes
  bool FInRange;
  // The chains' last powers, and FBase^Chains, each as an unevaluated sum.
  double FHigh[Chains] = {}, FLow[Chains] = {};
  double FStepHigh = 0, FStepLow = 0;
  int FPower = 0;
};

// The factor of an amount in cash-flow period iPeriodNumber (the first is
// 0): 1 / (1 + i)^n with i the periodic rate of iAnnualRate for the period
// type and n the period number, plus one in arrears. The date of the amount
// inside its period plays no part.
double DiscountFactorForPeriod(double iAnnualRate, int iPeriodNumber, TValuationPeriod iPeriodType,
                               TValuationAdvanceOrArrears iAdvanceOrArrears);
// The sum over n of iAmounts[n] times the factor above for period number n,
// the zero amounts left out, added in order.
double DiscountedSumByPeriod(std::span<const double> iAmounts, double iAnnualRate,
                             TValuationPeriod iPeriodType, TValuationAdvanceOrArrears iAdvanceOrArrears);

// The factor of an exit value: 1 / (1 + r)^Y at the exit's own annual rate,
// Y being the calendar months from the valuation date to the day after the
// end date (days of the month ignored) over 12.
double ExitDiscountFactor(double iExitRate, TDateTime iValuationDate, TDateTime iEndDate);
// Y above, and the factor over a Y worked out before.
double ExitDiscountYears(TDateTime iValuationDate, TDateTime iEndDate);
double ExitDiscountFactorOverYears(double iExitRate, double iYears);

// ---- level incomes -------------------------------------------------------

struct TORUSinkingFund {
  double Rate = 0;
  double TaxRate = 0;
};

// The capital value at iValuationDate of a level income of iAmountPerYear
// from iStartDate to iEndDate (inclusive): the years' purchase of the
// periods it runs (single rate, or dual rate with a sinking fund) deferred
// by the periods from the valuation date to its start (one fewer in
// advance), on the basis of iPeriodType.
double CapitalValueOfLevelIncome(double iAmountPerYear, TDateTime iStartDate, TDateTime iEndDate,
                                 TDateTime iValuationDate, double iAnnualRate, TValuationPeriod iPeriodType,
                                 TValuationAdvanceOrArrears iAdvanceOrArrears,
                                 const std::optional<TORUSinkingFund>& iSinkingFund = std::nullopt);
// The same with the periods counted before: iPeriods it runs (start to the
// day after its end) and iPeriodsToStart from the valuation date to its
// start (before the step back of an income in advance).
double CapitalValueOfLevelIncomeOverPeriods(
    double iAmountPerYear, double iPeriods, double iPeriodsToStart, double iAnnualRate,
    TValuationPeriod iPeriodType, TValuationAdvanceOrArrears iAdvanceOrArrears,
    const std::optional<TORUSinkingFund>& iSinkingFund = std::nullopt);

// The value of a level income of iAmountPerPeriod a period, given its years'
// purchase and the present value of one at its start, in that order of working.
inline double LevelIncomeValue(double iAmountPerPeriod, double iYearsPurchase, double iPresentValue) {
  return iAmountPerPeriod * iYearsPurchase * iPresentValue;
}

// ---- purchase costs ------------------------------------------------------

// The banded stamp duty within a value's purchase costs: what the costs take
// (the value without them less the value with them) beyond the flat
// purchase-cost rate on the value with them.
double BandedStampDuty(double iValueWithoutCosts, double iValueWithCosts, double iPurchaseCostRate);

// ---- arrays of period net incomes -----------------------------------------

// Σ A[j] / (1 + p)^j: the first element undiscounted.
double NetPresentValue(const TArrayOfDouble& iAmounts, double iPeriodicRate);

// The periodic rate at which NetPresentValue is 0, searched from iGuess.
// Raises EArgumentError for a guess of -1 or less or an amount that is not
// finite, and EIRRNotFound when there is no such rate.
double InternalRateOfReturn(double iGuess, const TArrayOfDouble& iAmounts);

// The annual IRR of period amounts for the period type (0 when the
// periodic rate is -1 or above 2).
double AnnualIRR(double iGuess, const TArrayOfDouble& iAmounts, TValuationPeriod iPeriodType);

// True when the adjacent pairs change sign more than once; a zero element
// breaks a change across it.
bool CheckIRRArrayForDoubleSignChange(const TArrayOfDouble& iAmounts);

// The value in period 0 of the amounts: each element j discounted over j + 1
// periods at iPeriodicRate, summed, and taken forward one period.
double PresentValueInFirstPeriod(const TArrayOfDouble& iAmounts, double iPeriodicRate);

// The amount in the last period that balances the others: the magnitude of
// the amounts discounted over j + 1 periods, taken forward over as many
// periods as there are elements.
double BalancingAmountInLastPeriod(const TArrayOfDouble& iAmounts, double iPeriodicRate);

// ---- the cash flow's searches ----------------------------------------------

// The annual rate (a fraction) at which iValuation(rate) comes to iTarget,
// searched in per cent from iStartingGuess (a fraction; a guess below 2%
// starts at 20%) and 2%, then, when that misses by more than 0.5%, afresh
// from 2% and -2%. The miss for a target of 0 is taken on a scale of
// 100,000. 0 when the last trial misses by 0.5% or more.
double SolveDCFEquivalentYield(double iTarget, double iStartingGuess,
                               const std::function<double(double)>& iValuation);

// The purchase price at which iIRRAtPrice(price) comes to iTargetIRR,
// searched from iStartMax (the value at 10%) and iStartMax - 100,000 (not
// below 0); 0 when the last trial misses by 0.5% or more.
double SolvePurchasePriceForIRR(double iTargetIRR, double iStartMax,
                                const std::function<double(double)>& iIRRAtPrice);
