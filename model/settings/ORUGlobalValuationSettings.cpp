/*
 * Holds the settings of a valuation run and ties the valuation date, hold period and end date
 * together. Changing the date or the period moves the end date, while changing the end date
 * recounts the period, so the last setter called decides. SetDefaultSettings fills an object
 * through these setters; CopyValuesFrom bypasses them to take another object's state exactly.
 */
#include "model/settings/ORUGlobalValuationSettings.h"

#include <cmath>

#include "model/settings/ORUDefaultSettings.h"

ORU_REGISTER_CLASS(TORUGlobalValuationSettings);
const TORUClassInfo& TORUGlobalValuationSettings::StaticClassInfo() {
  using T = TORUGlobalValuationSettings;
  static const TORUClassInfo info =
      TORUClassInfo::Make<T, TORUSaveableObject>("TORUGlobalValuationSettings", [](TORUPropertyTable<T>& p) {
        p.Enum("ExitYieldMethod", &T::ExitYieldMethod, &T::SetExitYieldMethod);
        p.Enum("InitYieldMethod", &T::InitYieldMethod, &T::SetInitYieldMethod);
        p.Enum("CashflowPeriods", &T::CashflowPeriods, &T::SetCashflowPeriods);
        // Setters applied in the order listed here, valuation date, hold period, end date, give
        // the end date the last word on the hold period.
        p.Date("ValuationDate", &T::ValuationDate, &T::SetValuationDate);
        p.Integer("HoldPeriod", &T::HoldPeriod, &T::SetHoldPeriod);
        p.Date("EndDate", &T::EndDate, &T::SetEndDate);
        p.Enum("ValuationInAdvanceOrArrears", &T::ValuationInAdvanceOrArrears,
               &T::SetValuationInAdvanceOrArrears);
        p.Boolean("IncludeLoansInDCF", &T::IncludeLoansInDCF, &T::SetIncludeLoansInDCF);
        p.Boolean("BalancingPayments", &T::BalancingPayments, &T::SetBalancingPayments);
        p.Double("IRRGuess", &T::IRRGuess, &T::SetIRRGuess);
        p.Boolean("AllocateGroundRentToUnits", &T::AllocateGroundRentToUnits,
                  &T::SetAllocateGroundRentToUnits);
        p.Boolean("IRRExitYieldBasisDifferentFromValuation", &T::IRRExitYieldBasisDifferentFromValuation,
                  &T::SetIRRExitYieldBasisDifferentFromValuation);
        p.Enum("IRRExitYieldBasisPeriod", &T::IRRExitYieldBasisPeriod, &T::SetIRRExitYieldBasisPeriod);
        p.Enum("IRRExitYieldAdvanceOrArrears", &T::IRRExitYieldAdvanceOrArrears,
               &T::SetIRRExitYieldAdvanceOrArrears);
        p.Enum("IRRPurchaseCalcMethod", &T::IRRPurchaseCalcMethod, &T::SetIRRPurchaseCalcMethod);
      });
  return info;
}

TORUGlobalValuationSettings::TORUGlobalValuationSettings(TORUSaveableObject* AParent)
    : TORUSaveableObject(AParent) {}

void TORUGlobalValuationSettings::SetValuationDate(TDateTime AValue) {
  FValuationDate = std::trunc(AValue);
  // The end date is the last day held, hence the minus 1: 15 March 2020 and 60 months give 14
  // March 2025. Without a positive period an end date already set is kept.
  if (FHoldPeriod > 0) FEndDate = IncMonth(FValuationDate, FHoldPeriod) - 1;
}

void TORUGlobalValuationSettings::SetHoldPeriod(int AValue) {
  FHoldPeriod = AValue;
  // Zero months are accepted here and put the end date on the day before the valuation date.
  if (FValuationDate > 0) FEndDate = IncMonth(FValuationDate, FHoldPeriod) - 1;
}

void TORUGlobalValuationSettings::SetEndDate(TDateTime AValue) {
  FEndDate = AValue;
  if (FValuationDate > 0 && FEndDate > 0) {
    const TDateTime dayAfter = FEndDate + 1;
    // Counts calendar months up to the day after the end date, ignoring days, and the check below
    // takes one off if that is too many. From 15 March 2020, an end of 14 March 2025 gives 60; an
    // end of 10 March 2025 also counts 60 at first, but 60 months would run to 14 March, so 59
    // remain.
    FHoldPeriod =
        (YearOf(dayAfter) - YearOf(FValuationDate)) * 12 + (MonthOf(dayAfter) - MonthOf(FValuationDate));
    // A month whose last day lies after the end date is not held (31 Jan to 31 Jan
    // six years on is 72 months: the 73rd would end on 27 Feb).
    if (IncMonth(FValuationDate, FHoldPeriod) - 1 > FEndDate) --FHoldPeriod;
  }
}

TDateTime TORUGlobalValuationSettings::HoldPeriodEndDate() const {
  if (FValuationDate <= 0 || FEndDate <= 0) return FEndDate;
  // Can lie before FEndDate, which SetEndDate keeps as given: from 15 March 2020 with an end date
  // of 10 March 2025, the 59 whole months finish on 14 February 2025.
  return IncMonth(FValuationDate, FHoldPeriod) - 1;
}

void TORUGlobalValuationSettings::SetDefaultSettings(TORUDefaultSettings* AValue) {
  FDefaultSettings = AValue;
  // A null pointer just unlinks the defaults; the values applied earlier stay.
  if (!FDefaultSettings) return;
  const TORUDefaultSettings& d = *FDefaultSettings;
  SetExitYieldMethod(d.ExitYieldMethod());
  SetInitYieldMethod(d.InitYieldMethod());
  // Goes before SetHoldPeriod, which then works out the end date from the new date and the new
  // period. Here the end date may still be based on the old period.
  SetValuationDate(d.HoldPeriodStartDate());
  SetCashflowPeriods(d.CashflowBasis());
  SetHoldPeriod(d.HoldPeriod());
  SetValuationInAdvanceOrArrears(valInArrears);
  SetIncludeLoansInDCF(d.IncludeLoansInDCF());
  SetBalancingPayments(d.BalancingPayments());
  SetIRRGuess(d.IRRGuess());
  SetIRRExitYieldBasisDifferentFromValuation(d.IRRExitBasisDiffersFromCashflow());
  SetIRRExitYieldBasisPeriod(d.IRRExitBasis());
  SetIRRExitYieldAdvanceOrArrears(d.IRRExitAdvanceArrears());
  SetIRRPurchaseCalcMethod(d.IRRPurchaseCalcMethod());
  SetAllocateGroundRentToUnits(false);
}

TDateTime TORUGlobalValuationSettings::HalfWayThroughHoldPeriod() const {
  // 30.4375 is the average month, 365.25 / 12. From 1 January 2020 to 31 December 2024 is 1826
  // days, or 59.99 months, cut to 59; half of that in whole numbers is 29, which gives 1 June
  // 2022.
  const int months = static_cast<int>(std::trunc(std::fabs(FEndDate - FValuationDate) / 30.4375));
  return IncMonth(FValuationDate, months / 2);
}

// Assigns the fields directly because the setters would rework the dates: SetHoldPeriod would move
// an end date that falls inside a month. A field added to the class needs a line here too.
void TORUGlobalValuationSettings::CopyValuesFrom(const TORUGlobalValuationSettings& AOther) {
  FExitYieldMethod = AOther.FExitYieldMethod;
  FInitYieldMethod = AOther.FInitYieldMethod;
  FCashflowPeriods = AOther.FCashflowPeriods;
  FValuationDate = AOther.FValuationDate;
  FHoldPeriod = AOther.FHoldPeriod;
  FEndDate = AOther.FEndDate;
  FValuationInAdvanceOrArrears = AOther.FValuationInAdvanceOrArrears;
  FIncludeLoansInDCF = AOther.FIncludeLoansInDCF;
  FBalancingPayments = AOther.FBalancingPayments;
  FIRRGuess = AOther.FIRRGuess;
  FAllocateGroundRentToUnits = AOther.FAllocateGroundRentToUnits;
  FIRRExitYieldBasisDifferentFromValuation = AOther.FIRRExitYieldBasisDifferentFromValuation;
  FIRRExitYieldBasisPeriod = AOther.FIRRExitYieldBasisPeriod;
  FIRRExitYieldAdvanceOrArrears = AOther.FIRRExitYieldAdvanceOrArrears;
  FIRRPurchaseCalcMethod = AOther.FIRRPurchaseCalcMethod;
  FDefaultSettings = AOther.FDefaultSettings;
}
