#pragma once
// TORUTenancy: one lettable unit and its lease. It owns its event list, its
// accommodation schedule, its rental value, its rent payment dates and its
// income changes; its children are its own costs. Rent queries read the
// event chain; settings come from the tenancy valuation settings set it is
// linked to through the file's settings manager.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/events/ORUTenancySource.h"
#include "model/holdings/ORUDataObject.h"
#include "platform/Currency.h"
#include "platform/StringList.h"

class TORUAccommodationList;
class TORUAdvancedCost;
class TORUBaseAdjustment;
class TORUERV;
class TORUEvent;
class TORUEventList;
class TORUIncomeChanges;
class TORUPortfolio;
class TORUPortfolioManager;
class TORUSetOfDates;
class TORUTenancyPaymentDates;
class TORUTenancyValuationSettings;
class TORURentAtDate;
class TORUTenancyCashflowPeriod;

class TORUTenancy : public TORUDataObject, public TORUTenancySource {
 public:
  explicit TORUTenancy(TORUObject* AParent = nullptr);
  ~TORUTenancy() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  virtual Currency CurrentRentPA();
  virtual void SetCurrentRentPA(Currency AValue);
  TDateTime LeaseStart() const { return FLeaseStart; }
  virtual void SetLeaseStart(TDateTime AValue);
  // 0 with an immediate rent start; else the actual rent start's date; else
  // the stored rent start, the lease start being stored when there is none.
  TDateTime RentStart();
  void SetRentStart(TDateTime AValue) { FRentStart = AValue; }
  int LeaseLengthInMonths() const { return FLeaseLengthInMonths; }
  void SetLeaseLengthInMonths(int AValue);  // lease end follows; events rebuilt
  TDateTime LeaseEnd() const { return FLeaseEnd; }
  virtual void SetLeaseEnd(TDateTime AValue);
  virtual TDateTime NextReview();
  void SetNextReview(TDateTime AValue);
  int ReviewPatternInMonths() const { return FReviewPatternInMonths; }
  void SetReviewPatternInMonths(int AValue);
  int ReviewPatternInYears() const { return FReviewPatternInMonths / 12; }
  void SetReviewPatternInYears(int AValue);
  std::string TenantName;
  std::string UnitAddressName;
  TDateTime DateAtWhichDataIsValid = 0;
  bool CurrentlyVacant() const { return FCurrentlyVacant; }
  void SetCurrentlyVacant(bool AValue) { FCurrentlyVacant = AValue; }
  std::string RepairTerms;
  Currency CarryCosts;
  bool ImmediateRentStart = true;
  std::string GroundRentID;
  bool PrintComments = false;
  bool IsLeaseHold = false;
  bool Archived = false;
  TDateTime ArchivedDate = 0;
  TDateTime PurchaseDate = 0;
  double PurchasePrice = 0;
  double Premium = 0;
  TAdvanceOrArrears RentInAdvanceOrArrears = pdInAdvance;
  std::string PiscesActivityCode = "593";
  bool UpwardOnlyRentReviews = false;
  std::string CovenantStrengthDescription = "Not Set";
  int CovenantStrengthWeight = 0;
  std::string PreviousTenancyCode;
  TDateTime SaleDateTerrier = 0;
  double MaintRent = 0;
  double RentDeposit = 0;
  std::string TenantUsage;
  TTenancyPaymentsMade PaymentsMade = pmQuarterly;
  const std::string& TenancyValuationSettingsID() const { return FTenancyValuationSettingsID; }
  void SetTenancyValuationSettingsID(const std::string& AValue);  // stores and links the set
  bool UserDefinedEvents = false;
  bool SellTenancyEarly = false;
  TDateTime TenancySaleDate = 0;
  TDateTime TenancySalePrice = 0;  // a price held in a date-typed property
  double TenancySaleCosts = 0;
  bool IndexedReviews() const { return FIndexedReviews; }
  void SetIndexedReviews(bool AValue);
  double IndexPercentage = 0;
  double IndexAllocation = 1;
  int IndexedReviewType = 0;
  TDateTime EffectiveDate = 0;
  std::string RepayFromSaleLoanID;
  std::string UnitRef;
  std::string TenantRef;
  std::string NumberOfFutureUnits = "1";
  bool RentReviewOutstanding() const { return FRentReviewOutstanding; }
  void SetRentReviewOutstanding(bool AValue);

  // ---- public, not stored
  int LeaseLengthInYears() const { return FLeaseLengthInMonths / 12; }
  void SetLeaseLengthInYears(int AValue) { SetLeaseLengthInMonths(AValue * 12); }
  int RentFreeInMonths();
  void SetRentFreeInMonths(int AValue);
  bool EventsNeedUpdating() const { return FEventsNeedUpdating; }
  void SetEventsNeedUpdating(bool AValue) { FEventsNeedUpdating = AValue; }
  TORUEventList* EventList() const { return FEventList.get(); }
  TORUAccommodationList* AccomList() const { return FAccomList.get(); }
  TORUERV* ERV() const { return FERV.get(); }
  TORUTenancyPaymentDates* PaymentDates() const { return FPaymentDates.get(); }
  TORUIncomeChanges* IncomeChanges() const override { return FIncomeChanges.get(); }
  TStringList& AssociatedCosts() { return FAssociatedCosts; }
  // Asks the cache for what a set-up of the unit reads first, a unit or two
  // ahead of it: with AOwnParts the unit, its lists and its children; with
  // AOwnParts false its events and, with ADates, the payment dates of the
  // unit and of its costs, which the first call's lines lead to. A
  // preparation rebuilds the dates: it asks for the rest.
  void PrefetchForSetUp(bool AOwnParts, bool ADates = true) const;
  // Asks the cache, in steps, for the units a walk of a parent's children
  // meets one to three places on (AUnitAt(k): the unit k places on, or null):
  // the unit three on, then PrefetchForSetUp of the units two and one on,
  // each step's lines leading to the next.
  template <class F>
  static void PrefetchUnitsAhead(bool ADates, F&& AUnitAt) {
    if (const TORUTenancy* unit = AUnitAt(3)) __builtin_prefetch(unit);
    if (const TORUTenancy* unit = AUnitAt(2)) unit->PrefetchForSetUp(true);
    if (const TORUTenancy* unit = AUnitAt(1)) unit->PrefetchForSetUp(false, ADates);
  }
  // The linked settings set, linking it first when none is linked yet.
  TORUTenancyValuationSettings* TenValSets();
  int NumberOfFixedUplifts() const;
  int NumberOfBreakClauses() const;
  double AccommodationTotalArea() const;
  TDateTime StoredNextReviewDate() const { return FNextReviewDate; }
  TDateTime StoredNextReviewDateNoBreakClause() const { return FNextReviewDateNoBreakClause; }
  double HardCoreRent = 0;
  double TopSliceRent = 0;
  // Import fields (filled by the importers).
  std::string TolvarValuationID, PiscesCapGroupName, ExcelImportID, ExcelValuationGroup;
  double ExcelTermRate = 0, ExcelReversionRate = 0, ExcelCapRate = 0, ExcelPurchaseCosts = 0;
  TDateTime ExcelValuationDate = 0;

  // ---- construction and links
  virtual void SetEventListOwner(TORUEventList* AList);
  virtual void PrepareIfManaged();
  void SetUpTenancyValuationSettings();
  void GetListOfTenValSets(TStringList& AList);
  void ReBuildEvents();
  void ResetRentReviewsFromLeaseStart();
  bool EventsHaveBeenBuilt() const;
  bool CreateEventsFromInput() { return true; }
  void TESTShowEvents() {}
  void ReCalculateLeaseLength();
  TORUPortfolioManager* GetPortfolioManager() const;
  TORUPortfolio* GetParentPortfolio() const;

  // ---- names
  std::string ShortName() const override;
  std::string DisplayName() const override;
  std::string VeryShortDisplayName() const override;
  int LeaseRemainingInMonthsUntilExpiry() const;
  int LeaseRemainingInMonthsUntilNextBreak() const;
  std::string LeaseRemainingAsText() const;
  // "<unit> Let", "Rev", "Upl", "Brk taken", "Brk Not taken", "Sold", "End"; empty for others.
  std::string GetIncomeDescriptionFromEvent(const TORUEvent* AEvent) const;

  // ---- rent and date queries
  double GetRentAtDate(TDateTime ADate) override;
  double GetContractedIncomeForDate(TDateTime ADate);
  double GetContractedRent();
  double GetPassingRent();
  double GetContractedRentForDate(TDateTime ADate);
  double GetPassingRentForDate(TDateTime ADate);
  double GetLastReceivedPassingRentForDate(TDateTime ADate);
  virtual double GetRentStartBaseRent();
  virtual double GetInitialRent();
  virtual double GetInitialRentForDate(TDateTime ADate);
  double GetInitYieldForContracted() override;
  double GetInitYieldForInitialRent() override;
  double GetLastRentReceived() override;
  double GetLastPassingRent() override;
  double GetERVAtDate(TDateTime ADate) override;
  virtual double GetExitERV();
  virtual double GetRevYieldExitERV();
  double GetRevYieldRent() override;
  double GetERVForEventAfterDate(TDateTime ADate);
  TDateTime GetDateOfEventAfterGivenDate(TDateTime ADate);
  double GetVacantArea() const;
  double GetRentPSF();
  double GetERVPSF() const;
  double GetMaintRentPSF() const;
  TDateTime NextBreakClause() const;
  TDateTime NextFixedUplift() const;
  bool IsOverrented() const;
  void CheckEvents() override;
  bool CurrentlyVacantAtDate(TDateTime ADate) const;
  bool LetDuringPeriod(TDateTime AStart, TDateTime AEnd) const;
  bool LeaseExpiresDuringPeriod(TDateTime AStart, TDateTime AEnd) const;
  bool RentReviewInPeriod(TDateTime AStart, TDateTime AEnd) const;
  bool FixedUpliftInPeriod(TDateTime AStart, TDateTime AEnd) const;
  TDateTime SaleDate() const;
  double SalePriceNet() const { return (1 - TenancySaleCosts) * TenancySalePrice; }
  bool IsNextReviewOutOfSequence();
  TDateTime GuessEffectiveDate();
  void GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd, const TORUClassInfo& AClass,
                                               TORUSetOfDates& ADates) const;
  // Revenue adjustments of the tenancy's own costs counted in the initial yield.
  virtual double GetInitialAnnualisedTotalOfRevenueAdjustments();
  // A revenue cost's annualised amount when it counts in the initial yield:
  // a from-date cost always, a vacant-unit cost while the unit is vacant, a
  // let-unit cost while it is let; 0 otherwise.
  double GetInitialAnnualisedValueOfRevenueAdjustment(TORUAdvancedCost* ACost);
  double GetAnnualisedTotalOfRevenueAdjustmentsForVacantTrigger();
  // The amount AAdjustment gives for AEvent of this unit: its formula over
  // the rent it sees of the event, the unit's ERV at the event's date and the
  // unit's total area; 0 for an empty formula.
  double RevenueAdjustmentForEvent(TORUBaseAdjustment& AAdjustment, TORUEvent* AEvent);

  // ---- costs (the tenancy's children)
  TORUAdvancedCost* AddAdvancedCost();  // a new cost as the last child
  TORUAdvancedCost* AddVacantUnitCost();
  TORUAdvancedCost* AddLetUnitCost();
  TORUAdvancedCost* AddFromDateCost();  // not counted in the initial-yield rent
  int GetNumberOfCosts() const { return NumberOfChildren(); }
  TORUAdvancedCost* GetCost(int AIndex) const;  // null when child AIndex is not an advanced cost
  bool HasCapitalExpenditure() override;
  bool HasRevenueAdjustment() const;
  // The dates a cost is paid while the unit is vacant, from iPeriodStart to
  // the valuation end date, added to ioDates for iObject; nothing without events.
  void GetVoidPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd,
                                    const TORUAdvancedCost& iCost, TORUSetOfDates& ioDates,
                                    void* iObject = nullptr);
  // The dates a cost is paid while the unit is let, added to ioDates for
  // iObject. An iPeriodEnd of 0 means the last event's day; it never passes
  // the valuation end date.
  void GetUnitLetPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd,
                                       int iMonthsBetweenPayments, int iMonthsDeferral,
                                       const TORUAdvancedCost& iCost, TORUSetOfDates& ioDates,
                                       void* iObject = nullptr);

  // ---- validation, settings and sensitivity
  bool ValidateSelf() override;
  void SetValuationType(TValType AValue) override;
  bool ValidateTradSettings() override;
  bool ValidateDCFSettings() override;
  double GetDCFEquivalentYieldStartingGuess() override;
  double GetTradEquivalentYieldStartingGuess() override;
  TTradSensitivityType GetTradSensitivityType() override;
  void PrepareForDCFSensitivity() override;
  void ResetAfterDCFSensitivity() override;
  void ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement) override;
  void PrepareForTradSensitivity() override;
  void ResetAfterTradSensitivity() override;
  void ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement) override;

  // ---- valuation run
  // Links the settings, builds the events and works out the payment dates for
  // the run; failures go to the error list and the preparation goes on. True
  // when the lease data fail validation, else the children's answer.
  bool PrepareForValuation() override;
  void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) override;
  // Books the period's rents, balancing payments, sale and revenue
  // adjustments; the period type is not used by a tenancy.
  virtual void SetUpNewCashflowUsingAtDates(TORUTenancyCashflowPeriod& iIncome, TValuationPeriod iPeriodType);
  // iBaseRent is GetRentStartBaseRent(), read once for a period's payments.
  void AddRentForPaymentDate(TORURentAtDate& ioRecord, TTenancyPaymentsMade iPaymentsMade, TORUEvent* iEvent,
                             TDateTime iDate, double iBaseRent, const TORUGlobalValuationSettings& iGlobal);
  // The fraction of a year paid at a payment date.
  double RentFractionForPayment(const TORUEvent* iEvent, TDateTime iDate, TTenancyPaymentsMade iPaymentsMade,
                                const TORUGlobalValuationSettings& iGlobal);
  // GlobalValuationSettings(), climbed once per cash-flow set-up.
  TORUGlobalValuationSettings* GlobalSettingsForSetUp();
  double GetPurchaseBalancingPayment();
  double GetSaleBalancingPayment();
  double GetBalancingPaymentForInAdvance(TDateTime iTransactionDate);
  double GetBalancingPaymentForInArrears(TDateTime iTransactionDate);
  virtual void AddRevenueAdjustmentsForEvent(TORUEvent* iEvent, TORUTenancyCashflowPeriod& iPeriod);
  virtual void AddIncomeChangeAdjustmentsForEvent(TORUEvent* iEvent);
  void GetIncomeChanges() override;
  void GetIncomeChangesDuringCashflowSetUp();
  // The exit value: a traditional valuation from the day after the end date
  // at the exit capitalisation rate; none when not valued or sold early.
  std::unique_ptr<TORUResidual> GetResidualObject() override;
  double GetTradValueForDateForRate(TDateTime ADate, double ARate) override;

  // ---- what its events ask of it (TORUTenancySource)
  TORUTenancy* TenancyItself() override { return this; }
  TDateTime TenancyLeaseEnd() override { return LeaseEnd(); }
  Currency TenancyCurrentRentPA() override { return CurrentRentPA(); }
  bool TenancyCurrentlyVacant() override { return CurrentlyVacant(); }
  double TenancyRentAtDate(TDateTime ADate) override { return GetRentAtDate(ADate); }
  double TenancyERVAtDate(TDateTime ADate) override { return GetERVAtDate(ADate); }
  double TenancyTotalArea() override { return AccommodationTotalArea(); }
  TORUTenancyValuationSettings* TenancyValSets() override { return TenValSets(); }
  TORUEventList* TenancyEventList() override { return EventList(); }
  TORUGlobalValuationSettings* TenancyGlobalSettings() override { return GlobalValuationSettings(); }
  TORUTenancySource* TenancyGroundRentBeside() override;
  std::string TenancyIncomeDescription(const TORUEvent* AEvent) override {
    return GetIncomeDescriptionFromEvent(AEvent);
  }

  // ---- tree and file
  using TORUObject::AddChild;
  void SetVacantUnitDefaults(int AToLetIn, int ALeaseLength) override;
  TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped) override;
  int GetMemorySize() const override;
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void PostLoadingInitialisation() override;

 protected:
  // The file's form of the years pattern: a months pattern of the same
  // whole years is kept, so 18 months survive a save and load.
  void SetReviewPatternInYearsFromFile(int AValue);
  TORUEvent* EventInForceAt(TDateTime ADate) const;
  // The income changes of the events and revenue costs (with the parents'
  // own revenue costs when asked), then built.
  void BuildIncomeChanges(bool AWithParentsCosts);
  TDateTime GlobalEndDate();
  TDateTime GlobalValuationDate();

  Currency fCurrentRent;

 private:
  // Declared in the reverse of the order they are freed in.
  std::unique_ptr<TORUERV> FERV;
  std::unique_ptr<TORUAccommodationList> FAccomList;
  std::unique_ptr<TORUEventList> FEventList;
  bool FEventListFromFile = false;
  bool FAccomListFromFile = false;
  bool FERVFromFile = false;
  std::unique_ptr<TORUTenancyPaymentDates> FPaymentDates;
  // Where the payment dates' read for the last period set up stopped: the next period's payments start there.
  size_t FPaymentDatesReadFrom = 0;
  // The settings the climb found in a set-up, from a parent.
  struct TSetUpGlobal {
    unsigned long long SetUp = 0;
    const TORUObject* Parent = nullptr;  // compared only, never followed
    TORUGlobalValuationSettings* Global = nullptr;
  };
  TSetUpGlobal FSetUpGlobal;
  std::unique_ptr<TORUIncomeChanges> FIncomeChanges;
  // What the events held when the last preparation succeeded: reading a
  // rent writes it into its event, and a run keeps the preparation only
  // while nothing has.
  std::vector<std::int64_t> FPreparedEvents;
  void StateOfEvents(std::vector<std::int64_t>& oState) const;
  bool EventsAsPrepared() const;
  TStringList FAssociatedCosts;
  bool FEventsNeedUpdating = true;
  TORUTenancyValuationSettings* FTenValSets = nullptr;
  TDateTime FNextReviewDate = 0;
  TDateTime FNextReviewDateNoBreakClause = 0;
  TDateTime FLeaseStart = 0;
  TDateTime FRentStart = 0;
  int FLeaseLengthInMonths = 0;
  TDateTime FLeaseEnd = 0;
  int FReviewPatternInMonths = 0;
  bool FCurrentlyVacant = false;
  std::string FTenancyValuationSettingsID;
  bool FIndexedReviews = false;
  bool FRentReviewOutstanding = false;
};
