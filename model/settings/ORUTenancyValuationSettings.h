/*
 * Declares a set of valuation assumptions and the list that owns such sets. Most members of a set
 * are plain stored values; the behaviour lies in the dual-rate getters and in the runs that change
 * rates for a while and restore them. Each kind of run has its own remembered values inside the
 * set, so a set can serve one run of a kind at a time. The list repeats the store and reset steps
 * over its sets and links them to the same user defaults.
 */
#pragma once
// Tenancy valuation settings sets: yields for the traditional method,
// discount and exit rates for DCF, voids and renewal assumptions, ERV growth
// and four revenue adjustments; and the list of sets of a file.
//
// Rate reading rule: TopsliceRate and FrothRate read the hardcore rate while
// UseDualRates is false (the file writer reads through the same rule).

#include <string>
#include <vector>

#include "model/settings/ORUBaseValuationSettings.h"
#include "model/settings/ORUTenValSetFollowers.h"

// Only pointers and references to these types are used here, so declarations are enough. Code that
// calls into a part must include its header.
class TORUDefaultSettings;
class TORUGrowth;
class TORURentReviewAdjustment;
class TORUNewLettingAdjustment;
class TORUFixedUpliftAdjustment;
class TORULeaseEndAdjustment;
class TStringList;

// Owns its growth and adjustment parts through raw pointers and frees them in its destructor, so a
// set must be passed by pointer and not copied.
class TORUTenancyValuationSettings : public TORUBaseValuationSettings {
 public:
  explicit TORUTenancyValuationSettings(TORUObject* AParent = nullptr);
  ~TORUTenancyValuationSettings() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  int LettingVoidInMonths() const { return FLettingVoidInMonths; }
  void SetLettingVoidInMonths(int AValue) { FLettingVoidInMonths = AValue; }
  double HardcoreRate() const { return FHardcoreRate; }
  void SetHardcoreRate(double AValue) { FHardcoreRate = AValue; }
  double TopsliceRate() const { return FUseDualRates ? FTopsliceRate : FHardcoreRate; }
  // The value is kept even while UseDualRates is false, and shows through the getter once that is
  // turned on.
  void SetTopsliceRate(double AValue) { FTopsliceRate = AValue; }
  double FrothRate() const { return FUseDualRates ? FFrothRate : FHardcoreRate; }
  void SetFrothRate(double AValue) { FFrothRate = AValue; }
  // Unlike the topslice and froth rates, the term and reversion rates do not depend on
  // UseDualRates.
  double TermRate() const { return FTermRate; }
  void SetTermRate(double AValue) { FTermRate = AValue; }
  double ReversionRate() const { return FReversionRate; }
  void SetReversionRate(double AValue) { FReversionRate = AValue; }
  double DiscountRate() const { return FDiscountRate; }
  void SetDiscountRate(double AValue) { FDiscountRate = AValue; }
  double ExitCapRate() const { return FExitCapRate; }
  void SetExitCapRate(double AValue) { FExitCapRate = AValue; }
  TValType ValuationType() const { return FValuationType; }
  void SetValuationType(TValType AValue) { FValuationType = AValue; }
  TTradValuationMethod TraditionalValuationMethod() const { return FTraditionalValuationMethod; }
  void SetTraditionalValuationMethod(TTradValuationMethod AValue) { FTraditionalValuationMethod = AValue; }
  TTradOrDCFCalculationType TradOrDCFCalculationType() const { return FTradOrDCFCalculationType; }
  void SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue) { FTradOrDCFCalculationType = AValue; }
  bool OperateBreakClauses() const { return FOperateBreakClauses; }
  void SetOperateBreakClauses(bool AValue) { FOperateBreakClauses = AValue; }
  bool RenewLease() const { return FRenewLease; }
  void SetRenewLease(bool AValue) { FRenewLease = AValue; }
  int NewLeaseLength() const { return FNewLeaseLength; }
  void SetNewLeaseLength(int AValue) { FNewLeaseLength = AValue; }
  int NewReviewPeriods() const { return FNewReviewPeriods; }
  void SetNewReviewPeriods(int AValue) { FNewReviewPeriods = AValue; }
  bool NewLeaseLengthSameAsOld() const { return FNewLeaseLengthSameAsOld; }
  void SetNewLeaseLengthSameAsOld(bool AValue) { FNewLeaseLengthSameAsOld = AValue; }
  bool NoRentIncreasesAtAll() const { return FNoRentIncreasesAtAll; }
  void SetNoRentIncreasesAtAll(bool AValue) { FNoRentIncreasesAtAll = AValue; }
  bool NoRentReviewIncreases() const { return FNoRentReviewIncreases; }
  void SetNoRentReviewIncreases(bool AValue) { FNoRentReviewIncreases = AValue; }
  bool DefaultSetting() const { return FDefaultSetting; }
  // Changes this set alone. Use the list's SetDefault to move the flag from one set to another.
  void SetDefaultSetting(bool AValue) { FDefaultSetting = AValue; }
  bool UseDualRates() const { return FUseDualRates; }
  // Changes what two getters return without touching the stored rates. With hardcore 0.06 and
  // topslice 0.08, TopsliceRate gives 0.06 when this is false and 0.08 when true.
  void SetUseDualRates(bool AValue) { FUseDualRates = AValue; }
  double ERVPercentage() const { return FERVPercentage; }
  void SetERVPercentage(double AValue) { FERVPercentage = AValue; }
  int RentFreePeriodOnReLet() const { return FRentFreePeriodOnReLet; }
  void SetRentFreePeriodOnReLet(int AValue) { FRentFreePeriodOnReLet = AValue; }
  // Raised by a DCF sensitivity step that writes a rate of 0 or less; cleared by the next
  // PrepareForDCFSensitivity.
  bool ErrorDCFSensitivityField() const { return FErrorDCFSensitivityField; }
  void SetErrorDCFSensitivityField(bool AValue) { FErrorDCFSensitivityField = AValue; }
  bool ErrorTradSensitivityField() const { return FErrorTradSensitivityField; }
  void SetErrorTradSensitivityField(bool AValue) { FErrorTradSensitivityField = AValue; }
  bool VacantAssumedStartToTrackVoidPeriods() const { return FVacantAssumedStartToTrackVoidPeriods; }
  void SetVacantAssumedStartToTrackVoidPeriods(bool AValue) {
    FVacantAssumedStartToTrackVoidPeriods = AValue;
  }

  // ---- owned parts
  TORUGrowth* Growth() const { return FGrowth; }
  // The set keeps ownership of the parts. LinkChild can replace and free one, so do not hold on to
  // these pointers across loading.
  TORURentReviewAdjustment* RentReviewAdjustment() const { return FRentReviewAdjustment; }
  TORUNewLettingAdjustment* NewLettingAdjustment() const { return FNewLettingAdjustment; }
  TORUFixedUpliftAdjustment* FixedUpliftAdjustment() const { return FFixedUpliftAdjustment; }
  TORULeaseEndAdjustment* LeaseEndAdjustment() const { return FLeaseEndAdjustment; }

  // ---- the user's defaults (not owned)
  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  void SetDefaultSettings(TORUDefaultSettings* AValue);  // links, then ResetValues
  // For sets that already have their own values, as after loading or a merge.
  void SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) { FDefaultSettings = AValue; }
  void ResetValues();

  // ---- equivalent-yield runs
  void StoreRates();
  // Restores the hardcore and topslice rates only; call StoreRates before it.
  void ResetRates();

  // The two checks refuse a rate of exactly 0, the value the rates start with.
  bool ValidateTradSettings() const;
  bool ValidateDCFSettings() const;
  bool AdjustmentsAreActive() const;
  // A plain average of the rates in use, from which a search for the equivalent yield can begin.
  double GetTradEquivalentYieldStartingGuess() const;
  double GetDCFdEquivalentYieldStartingGuess() const;

  // ---- sensitivity
  void PrepareForDCFSensitivity();
  // The increment is counted from the prepared value, so an increment of 0 brings that field back
  // to its base.
  void ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement);
  void ResetAfterDCFSensitivity();
  double GetDCFSensitivityFieldValue(TDCFSensitivityField AField) const;
  void PrepareForTradSensitivity();
  void ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement);
  void ResetAfterTradSensitivity();
  // Gives the stored rate for one field, and 0 for trad_sen_AllRates.
  double GetTradSensitivityFieldValue(TTradSensitivityField AField) const;
  TTradSensitivityType GetTradSensitivityType() const;

  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  // Takes ownership of a growth or adjustment part and frees the one it replaces.
  void LinkChild(TORUSaveableObject* AChild) override;
  void PostLoadingInitialisation() override;

 private:
  int FLettingVoidInMonths = 0;
  double FHardcoreRate = 0;
  double FTopsliceRate = 0;
  double FFrothRate = 0;
  double FTermRate = 0;
  double FReversionRate = 0;
  double FDiscountRate = 0;
  double FExitCapRate = 0;
  TValType FValuationType = vtIRR;
  TTradValuationMethod FTraditionalValuationMethod = tvmdHARDCORE;
  TTradOrDCFCalculationType FTradOrDCFCalculationType = dcfValueFromYield;
  bool FOperateBreakClauses = false;
  bool FRenewLease = false;
  int FNewLeaseLength = 0;
  int FNewReviewPeriods = 0;
  bool FNewLeaseLengthSameAsOld = false;
  bool FNoRentIncreasesAtAll = false;
  bool FNoRentReviewIncreases = false;
  bool FDefaultSetting = false;
  bool FUseDualRates = false;
  // Starts at 1, not 0, and ResetValues leaves it alone.
  double FERVPercentage = 1;
  int FRentFreePeriodOnReLet = 0;
  bool FErrorDCFSensitivityField = false;
  bool FErrorTradSensitivityField = false;
  bool FVacantAssumedStartToTrackVoidPeriods = false;

  // These five are set in the constructor and stay non-null for the life of the set; methods use
  // them without a check.
  TORUGrowth* FGrowth = nullptr;
  TORURentReviewAdjustment* FRentReviewAdjustment = nullptr;
  TORUNewLettingAdjustment* FNewLettingAdjustment = nullptr;
  TORUFixedUpliftAdjustment* FFixedUpliftAdjustment = nullptr;
  TORULeaseEndAdjustment* FLeaseEndAdjustment = nullptr;
  // Null until linked; ResetValues then does nothing. The object must outlive its use here.
  TORUDefaultSettings* FDefaultSettings = nullptr;

  // Remembered between StoreRates and ResetRates.
  double FStoredHardcoreRate = 0;
  // Holds what the getter gave, which is the hardcore rate when dual rates are off.
  double FStoredTopsliceRate = 0;
  // Sensitivity base values, between a prepare and its reset.
  double FSenDiscountRate = 0;
  double FSenExitCapRate = 0;
  // The growth taken as Rate(0) and given back through SetInitialRate.
  double FSenGrowth = 0;
  double FSenHardcoreRate = 0;
  double FSenTopsliceRate = 0;
  double FSenTermRate = 0;
  double FSenReversionRate = 0;
  double FSenFrothRate = 0;
};

// Owns its sets unless a merge has handed them on. Positions are those in the order of adding, and
// they shift when a set is deleted.
class TORUTenancyValuationSettingsList : public TORUBaseValuationSettingsList {
 public:
  // Made with one set, "Standard", flagged as the default.
  explicit TORUTenancyValuationSettingsList(TORUObject* AParent = nullptr);
  ~TORUTenancyValuationSettingsList() override;
  ORU_DECLARE_CLASS_INFO();

  // Set by a merge: the sets now belong to another list.
  bool MergedIntoOtherList = false;

  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  void SetDefaultSettings(TORUDefaultSettings* AValue);  // every set is reset
  // Links the sets and leaves their values alone, unlike the call above.
  void SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue);

  // The returned set is owned by the list and sits at its end.
  TORUTenancyValuationSettings* AddNewTenValSet();
  // The list becomes the owner and parent of the set.
  void AddTenValSet(TORUTenancyValuationSettings* ASet);
  // Frees the set, so anything still following it must be moved to another set first.
  void DeleteTenValSet(TORUTenancyValuationSettings* ASet);
  // Null when the position is out of range, unlike the lookup by ID.
  TORUTenancyValuationSettings* GetTenValSet(int AIndex) const;
  // The first set of that ORUID (exact); the default set when none has it.
  TORUTenancyValuationSettings* GetTenValSet(const std::string& AID) const;
  // Null only when the list is empty.
  TORUTenancyValuationSettings* GetDefaultTenValSet() const;
  TORUTenancyValuationSettings* GetTenValSetByName(const std::string& AName) const;
  // Compares pointers, and gives -1 when the set is not here.
  int IndexOfTenValSet(const TORUTenancyValuationSettings* ASet) const;
  int NumberOfTenValSets() const { return static_cast<int>(FSets.size()); }
  void SetDefault(TORUTenancyValuationSettings* ASet);
  void FillListOfTenValSets(TStringList& AStrings) const;
  // The sets the estate's tenancies (and its first ground rent) follow, each
  // once, with the sets no tenancy of the file follows when asked; keyed by
  // the set's position in this list ("00000") and sorted by it. The unfollowed
  // sets need the list to sit in a portfolio manager's settings manager:
  // "TenancyValuationSettingsList has no Parent" otherwise.
  void FillListOfTenValSetsForEstate(const TORUTenValSetFollowers* AEstate, TStringList& AList,
                                     bool AIncludeUnfollowed) const;
  bool RevenueAdjustmentsEnabledForAnyTenValSet() const;

  void StoreRates();
  void ResetRatesIfStorred();
  // Changes the hardcore and topslice rates of the sets, and no others.
  void SetAllRates(double ARate);

  // Moves the other list's sets to the end of this one, with their values kept and their default
  // flags cleared.
  void MergeTenValSets(TORUTenancyValuationSettingsList* AOther);

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void SetChildren(const TORULoadedObjectList& AList) override;
  void PostLoadingInitialisation() override;

 private:
  // Pairs of a key and a set. The key is the ORUID at the time of adding, or empty for a new set,
  // so searches use the set's own ORUID.
  TSetList<TORUTenancyValuationSettings> FSets;
  TORUDefaultSettings* FDefaultSettings = nullptr;
  // True between StoreRates and ResetRatesIfStorred; it keeps the first stored rates from being
  // overwritten.
  bool FRatesStored = false;
};
