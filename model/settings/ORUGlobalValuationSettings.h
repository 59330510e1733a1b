#pragma once
// What applies to a whole valuation run: the valuation date, the hold period
// and its end date (kept in step by the setters), the cash-flow period type,
// advance or arrears, the yield methods, loans in the DCF and the IRR settings.

#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationsLib.h"

class TORUDefaultSettings;

class TORUGlobalValuationSettings : public TORUSaveableObject {
 public:
  explicit TORUGlobalValuationSettings(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  TExitYieldMethod ExitYieldMethod() const { return FExitYieldMethod; }
  void SetExitYieldMethod(TExitYieldMethod AValue) { FExitYieldMethod = AValue; }
  TInitialYieldMethod InitYieldMethod() const { return FInitYieldMethod; }
  void SetInitYieldMethod(TInitialYieldMethod AValue) { FInitYieldMethod = AValue; }
  TValuationPeriod CashflowPeriods() const { return FCashflowPeriods; }
  void SetCashflowPeriods(TValuationPeriod AValue) { FCashflowPeriods = AValue; }
  // The date only; with a hold period above 0 the end date follows.
  TDateTime ValuationDate() const { return FValuationDate; }
  void SetValuationDate(TDateTime AValue);
  // Months; with a valuation date the end date follows.
  int HoldPeriod() const { return FHoldPeriod; }
  void SetHoldPeriod(int AValue);
  // The file's end date. With a valuation date the hold period follows: the
  // whole months from the valuation date that end on or before it.
  TDateTime EndDate() const { return FEndDate; }
  void SetEndDate(TDateTime AValue);
  // The last day of the hold period's whole months: where every part of a
  // run ends (the end date itself without a valuation date).
  TDateTime HoldPeriodEndDate() const;
  TValuationAdvanceOrArrears ValuationInAdvanceOrArrears() const { return FValuationInAdvanceOrArrears; }
  void SetValuationInAdvanceOrArrears(TValuationAdvanceOrArrears AValue) {
    FValuationInAdvanceOrArrears = AValue;
  }
  bool IncludeLoansInDCF() const { return FIncludeLoansInDCF; }
  void SetIncludeLoansInDCF(bool AValue) { FIncludeLoansInDCF = AValue; }
  bool BalancingPayments() const { return FBalancingPayments; }
  void SetBalancingPayments(bool AValue) { FBalancingPayments = AValue; }
  double IRRGuess() const { return FIRRGuess; }
  void SetIRRGuess(double AValue) { FIRRGuess = AValue; }
  bool AllocateGroundRentToUnits() const { return FAllocateGroundRentToUnits; }
  void SetAllocateGroundRentToUnits(bool AValue) { FAllocateGroundRentToUnits = AValue; }
  bool IRRExitYieldBasisDifferentFromValuation() const { return FIRRExitYieldBasisDifferentFromValuation; }
  void SetIRRExitYieldBasisDifferentFromValuation(bool AValue) {
    FIRRExitYieldBasisDifferentFromValuation = AValue;
  }
  TValuationPeriod IRRExitYieldBasisPeriod() const { return FIRRExitYieldBasisPeriod; }
  void SetIRRExitYieldBasisPeriod(TValuationPeriod AValue) { FIRRExitYieldBasisPeriod = AValue; }
  TValuationAdvanceOrArrears IRRExitYieldAdvanceOrArrears() const { return FIRRExitYieldAdvanceOrArrears; }
  void SetIRRExitYieldAdvanceOrArrears(TValuationAdvanceOrArrears AValue) {
    FIRRExitYieldAdvanceOrArrears = AValue;
  }
  TIRRPurchaseCalcMethod IRRPurchaseCalcMethod() const { return FIRRPurchaseCalcMethod; }
  void SetIRRPurchaseCalcMethod(TIRRPurchaseCalcMethod AValue) { FIRRPurchaseCalcMethod = AValue; }

  // The user's defaults (not owned); writing them applies them.
  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  void SetDefaultSettings(TORUDefaultSettings* AValue);

  TDateTime HalfWayThroughHoldPeriod() const;

  // Takes every value of AOther, the defaults pointer included.
  void CopyValuesFrom(const TORUGlobalValuationSettings& AOther);

 private:
  TExitYieldMethod FExitYieldMethod = eyOnLastRentReceived;
  TInitialYieldMethod FInitYieldMethod = iymContractedRent;
  TValuationPeriod FCashflowPeriods = vpMONTHLY;
  TDateTime FValuationDate = 0;
  int FHoldPeriod = 0;
  TDateTime FEndDate = 0;
  TValuationAdvanceOrArrears FValuationInAdvanceOrArrears = valInArrears;
  bool FIncludeLoansInDCF = false;
  bool FBalancingPayments = false;
  double FIRRGuess = 0;
  bool FAllocateGroundRentToUnits = false;
  bool FIRRExitYieldBasisDifferentFromValuation = false;
  TValuationPeriod FIRRExitYieldBasisPeriod = vpMONTHLY;
  TValuationAdvanceOrArrears FIRRExitYieldAdvanceOrArrears = valInArrears;
  TIRRPurchaseCalcMethod FIRRPurchaseCalcMethod = IRRPurchTrad;
  TORUDefaultSettings* FDefaultSettings = nullptr;
};
