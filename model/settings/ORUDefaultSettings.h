/*
 * Carries one value per default assumption, each behind an inline getter and setter pair that
 * checks nothing. CreateDefaultSettingsObject hands back a loaded object owned by the caller; the
 * setters then change memory alone, and SaveDefaultSettings has to be called for a change to reach
 * the file. TORUGlobalValuationSettings reads a group of these getters when its SetDefaultSettings
 * is called and copies what it finds, so a later setter call here does not alter valuation
 * settings already filled.
 */
#pragma once
// The user's own default assumptions, kept in "ORUDefaultSettings2020.ini"
// in the Settings folder: the values that new settings sets, tenancies,
// costs, loans and the valuation-wide settings of a new file start from.
// An instance is a snapshot of the file taken when it was loaded. Loads of
// an unchanged file (same path, inode, size and times, not written in the
// last seconds) share one parse; SaveDefaultSettings drops it. The
// Settings folder is made by the main data module at start; nothing here
// creates a folder.

#include <memory>
#include <string>

#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

// TORUGlobalValuationSettings keeps a raw pointer to the instance it was given and passes that
// pointer on in CopyValuesFrom, so the owner has to keep the object alive while such settings may
// still hand it out. A copy of an instance is independent of it: the members are plain values and
// one string.
class TORUDefaultSettings {
 public:
  // Only fixes the file name; every property stays zero, false or empty.
  TORUDefaultSettings();
  // Constructs and loads from the file (a missing file gives every default).
  static std::unique_ptr<TORUDefaultSettings> CreateDefaultSettingsObject();

  // Writes every key into the file, keeping whatever else it holds.
  // Throws EInOutError when the file cannot be written.
  void SaveDefaultSettings() const;

  // The reference points into this object and lasts no longer than it does; copy the string to
  // keep it past the life of the unique_ptr.
  const std::string& DefaultSettingsFileName() const { return FDefaultSettingsFileName; }

  // Costs and rates pass through as plain doubles, with no range check and no rounding, so a
  // caller that needs limits applies them before the setter.
  double PurchaseCosts() const { return FPurchaseCosts; }
  void SetPurchaseCosts(double AValue) { FPurchaseCosts = AValue; }
  double SaleCosts() const { return FSaleCosts; }
  void SetSaleCosts(double AValue) { FSaleCosts = AValue; }
  int IRRVoidExtension() const { return FIRRVoidExtension; }
  void SetIRRVoidExtension(int AValue) { FIRRVoidExtension = AValue; }
  // Becomes the valuation date, where the time of day is cut off: 45000.75 ends up as 45000. Zero
  // or less counts there as no date, and setting the hold period then leaves the end date alone.
  TDateTime HoldPeriodStartDate() const { return FHoldPeriodStartDate; }
  void SetHoldPeriodStartDate(TDateTime AValue) { FHoldPeriodStartDate = AValue; }
  TInitialYieldMethod InitYieldMethod() const { return FInitYieldMethod; }
  void SetInitYieldMethod(TInitialYieldMethod AValue) { FInitYieldMethod = AValue; }
  TExitYieldMethod ExitYieldMethod() const { return FExitYieldMethod; }
  void SetExitYieldMethod(TExitYieldMethod AValue) { FExitYieldMethod = AValue; }
  TTenancyPaymentsMade RentReceived() const { return FRentReceived; }
  void SetRentReceived(TTenancyPaymentsMade AValue) { FRentReceived = AValue; }
  int LettingVoids() const { return FLettingVoids; }
  void SetLettingVoids(int AValue) { FLettingVoids = AValue; }
  bool RenewLeasesOnExpiry() const { return FRenewLeasesOnExpiry; }
  void SetRenewLeasesOnExpiry(bool AValue) { FRenewLeasesOnExpiry = AValue; }
  bool UpwardOnlyRentReviews() const { return FUpwardOnlyRentReviews; }
  void SetUpwardOnlyRentReviews(bool AValue) { FUpwardOnlyRentReviews = AValue; }
  bool ShowToolBar() const { return FShowToolBar; }
  void SetShowToolBar(bool AValue) { FShowToolBar = AValue; }
  bool ShowPortfolioLevel() const { return FShowPortfolioLevel; }
  void SetShowPortfolioLevel(bool AValue) { FShowPortfolioLevel = AValue; }
  bool IncludeLoansInDCF() const { return FIncludeLoansInDCF; }
  void SetIncludeLoansInDCF(bool AValue) { FIncludeLoansInDCF = AValue; }
  bool BalancingPayments() const { return FBalancingPayments; }
  void SetBalancingPayments(bool AValue) { FBalancingPayments = AValue; }
  double IRRGuess() const { return FIRRGuess; }
  void SetIRRGuess(double AValue) { FIRRGuess = AValue; }
  bool AllocateGroundRentToUnits() const { return FAllocateGroundRentToUnits; }
  void SetAllocateGroundRentToUnits(bool AValue) { FAllocateGroundRentToUnits = AValue; }
  // This period, the advance or arrears choice and the flag that follows them are copied to the
  // valuation settings one by one, so the first two arrive there even while the flag is false.
  TValuationPeriod IRRExitBasis() const { return FIRRExitBasis; }
  void SetIRRExitBasis(TValuationPeriod AValue) { FIRRExitBasis = AValue; }
  TValuationAdvanceOrArrears IRRExitAdvanceArrears() const { return FIRRExitAdvanceArrears; }
  void SetIRRExitAdvanceArrears(TValuationAdvanceOrArrears AValue) { FIRRExitAdvanceArrears = AValue; }
  bool IRRExitBasisDiffersFromCashflow() const { return FIRRExitBasisDiffersFromCashflow; }
  void SetIRRExitBasisDiffersFromCashflow(bool AValue) { FIRRExitBasisDiffersFromCashflow = AValue; }
  TIRRPurchaseCalcMethod IRRPurchaseCalcMethod() const { return FIRRPurchaseCalcMethod; }
  void SetIRRPurchaseCalcMethod(TIRRPurchaseCalcMethod AValue) { FIRRPurchaseCalcMethod = AValue; }
  int LeaseLength() const { return FLeaseLength; }
  void SetLeaseLength(int AValue) { FLeaseLength = AValue; }
  int RentReviews() const { return FRentReviews; }
  void SetRentReviews(int AValue) { FRentReviews = AValue; }
  double HardcoreRate() const { return FHardcoreRate; }
  void SetHardcoreRate(double AValue) { FHardcoreRate = AValue; }
  double TopsliceRate() const { return FTopsliceRate; }
  void SetTopsliceRate(double AValue) { FTopsliceRate = AValue; }
  double DiscountRate() const { return FDiscountRate; }
  void SetDiscountRate(double AValue) { FDiscountRate = AValue; }
  double ExitCapRate() const { return FExitCapRate; }
  void SetExitCapRate(double AValue) { FExitCapRate = AValue; }
  double InitialGrowth() const { return FInitialGrowth; }
  void SetInitialGrowth(double AValue) { FInitialGrowth = AValue; }
  bool NewLeaseSameAsOld() const { return FNewLeaseSameAsOld; }
  void SetNewLeaseSameAsOld(bool AValue) { FNewLeaseSameAsOld = AValue; }
  int NewReviewPeriods() const { return FNewReviewPeriods; }
  void SetNewReviewPeriods(int AValue) { FNewReviewPeriods = AValue; }
  int NewLeaseLength() const { return FNewLeaseLength; }
  void SetNewLeaseLength(int AValue) { FNewLeaseLength = AValue; }
  bool UseDualRates() const { return FUseDualRates; }
  void SetUseDualRates(bool AValue) { FUseDualRates = AValue; }
  bool OperateBreakClauses() const { return FOperateBreakClauses; }
  void SetOperateBreakClauses(bool AValue) { FOperateBreakClauses = AValue; }
  // Counted in months and taken with HoldPeriodStartDate to find the end date: a start of 1
  // January 2020 and 60 months give 31 December 2024. Zero months with a start date give the day
  // before the start.
  int HoldPeriod() const { return FHoldPeriod; }
  void SetHoldPeriod(int AValue) { FHoldPeriod = AValue; }
  // Fills CashflowPeriods of the valuation settings. The exit basis is a separate value, and
  // changing this one does not move it.
  TValuationPeriod CashflowBasis() const { return FCashflowBasis; }
  void SetCashflowBasis(TValuationPeriod AValue) { FCashflowBasis = AValue; }
  TValType CalcType() const { return FCalcType; }
  void SetCalcType(TValType AValue) { FCalcType = AValue; }
  double CostRate() const { return FCostRate; }
  void SetCostRate(double AValue) { FCostRate = AValue; }
  int RentFreePeriodOnReLet() const { return FRentFreePeriodOnReLet; }
  void SetRentFreePeriodOnReLet(int AValue) { FRentFreePeriodOnReLet = AValue; }
  TSavingMethod SavingMethod() const { return FSavingMethod; }
  void SetSavingMethod(TSavingMethod AValue) { FSavingMethod = AValue; }
  bool SearchForCurrentPropertyOnDBFormShow() const { return FSearchForCurrentPropertyOnDBFormShow; }
  void SetSearchForCurrentPropertyOnDBFormShow(bool AValue) {
    FSearchForCurrentPropertyOnDBFormShow = AValue;
  }

 private:
  // Private, so outside code gets a loaded object through CreateDefaultSettingsObject; one made
  // with the bare constructor holds just the initial values below.
  void LoadDefaultSettings();

  // Has no setter, so a caller cannot point an existing object at another file.
  std::string FDefaultSettingsFileName;
  // The initialisers from here on are the state before a load. Built-in types get no value of
  // their own, so a number, flag or enum added without one would be indeterminate unless the
  // constructor set it.
  double FPurchaseCosts = 0;
  double FSaleCosts = 0;
  int FIRRVoidExtension = 0;
  TDateTime FHoldPeriodStartDate = 0;
  // TORUGlobalValuationSettings starts its own two yield methods from the same enumerators, so
  // bare objects of both classes agree until defaults are applied.
  TInitialYieldMethod FInitYieldMethod = iymContractedRent;
  TExitYieldMethod FExitYieldMethod = eyOnLastRentReceived;
  TTenancyPaymentsMade FRentReceived = pmMonthly;
  int FLettingVoids = 0;
  bool FRenewLeasesOnExpiry = false;
  bool FUpwardOnlyRentReviews = false;
  bool FShowToolBar = false;
  bool FShowPortfolioLevel = false;
  bool FIncludeLoansInDCF = false;
  bool FBalancingPayments = false;
  double FIRRGuess = 0;
  bool FAllocateGroundRentToUnits = false;
  TValuationPeriod FIRRExitBasis = vpMONTHLY;
  TValuationAdvanceOrArrears FIRRExitAdvanceArrears = valInArrears;
  bool FIRRExitBasisDiffersFromCashflow = false;
  TIRRPurchaseCalcMethod FIRRPurchaseCalcMethod = IRRPurchTrad;
  int FLeaseLength = 0;
  int FRentReviews = 0;
  double FHardcoreRate = 0;
  double FTopsliceRate = 0;
  double FDiscountRate = 0;
  double FExitCapRate = 0;
  double FInitialGrowth = 0;
  bool FNewLeaseSameAsOld = false;
  int FNewReviewPeriods = 0;
  int FNewLeaseLength = 0;
  bool FUseDualRates = false;
  bool FOperateBreakClauses = false;
  int FHoldPeriod = 0;
  TValuationPeriod FCashflowBasis = vpMONTHLY;
  TValType FCalcType = vtIRR;
  double FCostRate = 0;
  int FRentFreePeriodOnReLet = 0;
  TSavingMethod FSavingMethod = smToFile;
  bool FSearchForCurrentPropertyOnDBFormShow = false;
};
