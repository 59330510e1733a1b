#pragma once
// TORUHoldingObject: the common base of estates and portfolios (and through
// the portfolio, the portfolio manager). It holds tenancies, ground rents,
// costs, loans and further holdings, adds the purchase and sale data of an
// IRR valuation, the link to its holding-object settings set and its
// stamp-duty band table, and answers the ordered queries and totals over
// everything below it.
//
// Depth-first order: for each direct child, the child itself; then, for a
// holding, everything below it; for a tenancy, its own children. Indexed
// queries read a list of descendants that is built once and kept until any
// children list of the tree changes, so a loop over GetTenancy(i) is linear.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/holdings/ORUCashFlowObject.h"
#include "model/settings/ORUTenValSetFollowers.h"
#include "platform/Currency.h"

class TORUBandedCostEntryList;
class TORUCashflow;
class TORUHOValuationSettings;
class TORUHoldingObjectIncomeChanges;
class TORUSetOfDates;
class TORUTenancy;
class TORUTenancyValuationSettings;

enum TIRRDataEntered : int { IRRdePrice, IRRdeSimpleYield, IRRdeEqYield };
enum TIRRCalcType : int { IRRctPurchase, IRRctSale, IRRctValue };
const TORUEnumInfo& EnumInfoOf(TIRRDataEntered);
const TORUEnumInfo& EnumInfoOf(TIRRCalcType);

struct THORentSummaryRec {
  double ContractedGrossRent = 0;
  double ContractedGroundRent = 0;
  double ContractedRevAdj = 0;
  double ContractedTotal = 0;
  double PassingGrossRent = 0;
  double PassingGroundRent = 0;
  double PassingRevAdj = 0;
  double PassingTotal = 0;
};

enum TMovementSummaryDataTypes : int {
  msNumUnits,
  msArea,
  msNumVacant,
  msVacantArea,
  msRent,
  msERV,
  msCarry
};
using TMovementSummaryDataArray = std::array<double, 7>;

// Kinds of objects below a holding, told apart by class (the cost and loan
// classes are known by name, so this layer does not depend on them).
bool ORUIsGroundRent(const TORUObject* AObject);
bool ORUIsTenancy(const TORUObject* AObject);      // a tenancy that is not a ground rent
bool ORUIsTenancyKind(const TORUObject* AObject);  // tenancy or ground rent
bool ORUIsLoan(const TORUObject* AObject);
bool ORUIsCost(const TORUObject* AObject);  // any cost class
bool ORUIsAdvancedCost(const TORUObject* AObject);
bool ORUIsCapitalExpenditure(const TORUObject* AObject);  // a cost flagged as capital expenditure

class TORUHoldingObject : public TORUCashFlowObject, public TORUTenValSetFollowers {
 public:
  explicit TORUHoldingObject(TORUObject* AParent = nullptr);
  ~TORUHoldingObject() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  TDateTime PurchaseDate = 0;
  double PurchasePrice() const { return FPurchasePrice; }
  void SetPurchasePrice(double AValue);
  double IRRValue = 0;
  double IRRValueUngeared = 0;
  TDateTime SaleDate() const { return FSaleDate; }
  virtual void SetSaleDate(TDateTime AValue);
  double SalePrice = 0;
  bool UpwardOnlyRentReviews() const { return FUpwardOnlyRentReviews; }
  void SetUpwardOnlyRentReviews(bool AValue);  // stores, then every tenancy and holding below
  const std::string& HOValuationSettingsID() const { return FHOValuationSettingsID; }
  void SetHOValuationSettingsID(const std::string& AValue) { FHOValuationSettingsID = AValue; }
  TIRRDataEntered IRRPurchaseData = IRRdePrice;
  TIRRDataEntered IRRSaleData = IRRdeEqYield;
  TIRRCalcType IRRCalcType = IRRctValue;
  double PurchaseSimpleYield = 0;
  double PurchaseEqYield = 0;
  double SaleSimpleYield = 0;
  double SaleEqYield = 0;

  // ---- settings
  // The set whose ORUID is HOValuationSettingsID, bound on first read; the
  // first set when the id is empty or matches no set; null without a
  // settings manager.
  TORUHOValuationSettings* HoldingObjectValSets();
  void LookUpHoldingObjectValSets();
  TORUBandedCostEntryList& BandedCosts() { return *FBandedCosts; }
  TORUIncomeChanges* IncomeChanges() const override;

  // ---- virtual operations added
  virtual void SetAllChildrenToValue(bool AToValue);
  virtual bool UseIndividualHOValSets();

  // ---- construction and tree
  using TORUObject::AddChild;
  bool AddChild(TORUObject* AObject) override;  // after the last child of the same class
  void LinkChild(TORUSaveableObject* AChild) override;
  void PostLoadingInitialisation() override;
  int GetIndexOfLastChildOfType(const std::string& AClassName) const;
  int GetIndexOfLastChildOfType(const std::string& AClassName, const std::string& ANotOfClass) const;
  int GetIndexOfLastChildOfType(const TORUObject* AObject) const;
  // A new object of the registered class, placed before the last child of
  // its class (at the end when none); null when the class is not available.
  TORUObject* AddALoan();
  TORUObject* AddAdvancedCost();
  // An advanced cost of the vacant-unit, let-unit or from-date kind (the
  // from-date cost is left out of the initial-yield rent).
  TORUObject* AddVacantUnitCost();
  TORUObject* AddLetUnitCost();
  TORUObject* AddFromDateCost();

  // ---- counting and indexed access (depth-first)
  void GetListOfAllChildren(TStringList& AList) const;
  // Tenancies and ground rents below, depth-first (kept until the tree changes).
  const std::vector<TORUTenancy*>& AllTenancyKinds() const { return Descendants().TenancyKinds; }
  int GetNumberOfTenancies() const;
  TORUTenancy* GetTenancy(int AIndex) const;
  int GetNumberOfGroundRents() const;
  TORUTenancy* GetGroundRent(int AIndex) const;
  int GetNumberOfLoans() const;
  int NumberOfLoans() const { return GetNumberOfLoans(); }
  TORUObject* GetLoan(int AIndex) const;
  int GetNumberOfOwnLoans() const;
  int NumberOfCosts() const;
  int GetNumberOfOwnCosts() const;
  TORUObject* GetCostOwn(int AIndex) const;
  int GetNumberOfChildrensCosts() const;
  TORUObject* GetCostChildrens(int AIndex) const;
  int GetNumberOfAllCosts() const;
  TORUObject* GetCostAll(int AIndex) const;
  int GetNumberOfChildOfType(const std::string& AClassName) const;
  int GetNumberOfOwnChildOfType(const std::string& AClassName) const;
  int NumberOfVacantUnits() const;
  TORUTenancy* GetFirstGroundRent() const;
  // The sets GetTenancy(0..) follow, then GetFirstGroundRent()'s when asked.
  void ForEachTenValSetFollowed(bool AWithGroundRent, const TVisit& AVisit) const override;
  bool IsLeasehold() const;
  std::string GetGroundRentLandLord() const;
  double GetGroundRentPA() const;
  TDateTime GetGroundRentDateIfExists(const std::string& AGroundRentID) const;
  TDateTime GetGroundRentDateIfExists() const;
  bool AreTherePurchasePriceTrackingLoans() const;

  // ---- lists
  void GetListOfAllTenancies(TStringList& AList, bool AIncludeGroundRent) const;
  void GetListOfAllNonArchivedTenancies(TStringList& AList) const;
  void GetListOfAllDataObjects(TStringList& AList) const;
  void GetListOfAllOwnRevenueAdjustments(std::vector<TORUObject*>& AList) const;
  void GetListOfParentsRevenueAdjustments(std::vector<TORUObject*>& AList) override;
  void GetDatesOfEventsOfTypeInPeriodInclusive(TDateTime AStart, TDateTime AEnd,
                                               const TORUClassInfo& AEventClass,
                                               TORUSetOfDates& ADates) const;
  void GetListOfRelativeCosts(TStringList& AList) const;

  // ---- totals (money summed as Currency)
  Currency GetTotalCurrentContractedRent(bool ADeductGroundRent);
  std::string GetTotalCurrentContractedRentAsString();
  Currency GetTotalCurrentGroundRent();
  Currency GetTotalContractedRentForDate(TDateTime ADate);
  Currency GetTotalPassingRentForDate(TDateTime ADate);
  double GetTotalLastReceivedPassingRentForDate(TDateTime ADate);
  Currency GetTotalERV() const;
  std::string GetTotalERVAsString() const;
  Currency GetTotalERVForDate(TDateTime ADate);
  double GetTotalExitERV();
  Currency GetTotalMaintRent() const;
  Currency GetTotalRentDeposit() const;
  Currency GetTotalCarryCosts() const;
  std::string GetTotalCarryCostsAsString() const;
  double GetTotalArea() const;
  double GetTotalVacantArea() const;
  Currency GetTotalPrincipalOfLoans() const;
  std::string GetTotalPrincipalOfLoansAsString() const;
  // The total cost of each direct advanced cost (from-date costs only count).
  Currency GetTotalOfCosts() const;
  std::string GetTotalOfCostsAsString() const;
  // The total cost of every capital-expenditure cost below.
  double GetTotalCapitalExpenditureOfCosts() const;

  THORentSummaryRec GetInitialRentSummaryRec();

  // ---- movement summaries
  void GetMSDataAtDate(TMovementSummaryDataArray& AData, TDateTime ADate);
  void GetMSPurchaseData(TMovementSummaryDataArray& AData, TDateTime AStart, TDateTime AEnd);
  void GetMSSaleData(TMovementSummaryDataArray& AData, TDateTime AStart, TDateTime AEnd);
  void GetMSLettingsData(TMovementSummaryDataArray& AData, TDateTime AStart, TDateTime AEnd);
  void GetMSLeaseExpiresData(TMovementSummaryDataArray& AData, TDateTime AStart, TDateTime AEnd);
  // Only the new-data array is zeroed and filled; the old-data one is left as it is.
  void GetMSRentReviewData(TMovementSummaryDataArray& AOldData, TMovementSummaryDataArray& ANewData,
                           TDateTime AStart, TDateTime AEnd);
  void GetMSFixedUpliftData(TMovementSummaryDataArray& AOldData, TMovementSummaryDataArray& ANewData,
                            TDateTime AStart, TDateTime AEnd);

  // ---- repeat the last valuation from the stored figures
  void DoLastCalculation();

  // ---- purchase and sale costs (rates of the holding-object settings set)
  // Sets the band table up from the settings; true when a stamp-duty table is in force.
  bool UseStampDutyBands();
  double StampDutyForPrice(double AValue);  // banded, not slab; 0 without bands
  double GetPurchaseCostsForPrice(double AValue);
  // The gross value of a net value: grossed up by the purchase costs and the stamp duty on it.
  double IncreaseByPurchaseCosts(double AValue);
  // The net value of a gross value; AIsExitCalc takes the exit rate when the settings have one.
  double ReduceByPurchaseCosts(double AValue, bool AIsExitCalc);
  double ReduceBySaleCosts(double AValue);    // value / (1 + sale costs)
  double IncreaseBySaleCosts(double AValue);  // value * (1 + sale costs)
  double RemoveSaleCosts(double AValue);      // value / (1 - sale costs)

  // ---- scenarios
  // The holding's own IRR scenario (owned by the scenario manager), taken on first use.
  TORUIRRScenario* GetPersonalIRRScenario();
  TORUIRRScenario* PersonalIRRScenario() const { return FPersonalIRRScenario; }
  void ForgetScenarios() override;
  // Solve from the value before purchase costs (AGrossValue, or the value
  // grossed up when it is -1) and store the value given as the last value.
  TORUScenario* GetDCFScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario = true,
                                           double AGrossValue = -1) override;
  TORUTradScenario* GetTradScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario = true,
                                                double AGrossValue = -1) override;

  // ---- IRR valuation (a figure of exactly 0 is one not given)
  // Solves the one of purchase, sale and IRR left at 0 from the others and
  // writes the figures back; the holding's personal IRR scenario holds the
  // records. Null (and IRRValue 0) when the holding is valued at nil. A run
  // that fails raises, and the figures the caller wrote stay as they were.
  TORUIRRScenario* CompleteIRRValues();
  // True when IRRValue is given, or else at least one purchase figure.
  bool CanCalculateIRR() const;
  // Clears the purchase, sale and IRR figures; tracking loans keep their principal.
  void ResetIRR();
  // The holding's own second cash flow of an IRR run, valued with early sales ignored.
  TORUCashflow& IRRPurchaseCashflow();

  // The rents a holding's record reads, each summed as its own getter sums
  // it: the last rents and contracted rents holding by holding, the initial
  // rent and the exit rental value unit by unit across the whole subtree.
  struct TRents {
    double Contracted = 0;    // GetInitYieldForContracted
    Currency Initial;         // GetInitYieldForInitialRent
    double LastReceived = 0;  // GetLastRentReceived
    double LastPassing = 0;   // GetLastPassingRent
    double ExitERV = 0;       // GetTotalExitERV
  };
  enum : unsigned {
    rentContracted = 1,
    rentInitial = 2,
    rentLastReceived = 4,
    rentLastPassing = 8,
    rentExitERV = 16,
    rentAll = 31
  };
  // A holding within, with the rents its own GetRents gives.
  struct THoldingRents {
    const TORUHoldingObject* Holding;
    TRents Rents;
  };
  // One walk below the holding, without recursion, reading each unit once
  // for the figures asked for (the others stay 0). With oWithin, the same
  // walk adds the holdings within whose own walks would read the same.
  TRents GetRents(unsigned AWanted = rentAll, std::vector<THoldingRents>* oWithin = nullptr);

  // ---- cash-flow object overrides
  double GetLastRentReceived() override;
  double GetLastPassingRent() override;
  double GetRevYieldRent() override;
  double GetInitYieldForContracted() override;
  double GetInitYieldForInitialRent() override;
  bool PrepareForValuation() override;
  double GetERVAtDate(TDateTime ADate) override;
  double GetRentAtDate(TDateTime ADate) override;
  double GetDCFEquivalentYieldStartingGuess() override;
  double GetTradEquivalentYieldStartingGuess() override;
  void GetIncomeChanges() override;
  bool HasCapitalExpenditure() override;

  // ---- sensitivity
  void GetListOfTenancyValSets(std::vector<TORUTenancyValuationSettings*>& AList) const;
  void PrepareForDCFSensitivity() override;
  void ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement) override;
  void ResetAfterDCFSensitivity() override;
  double GetValueOfDCFSensitivityField(TDCFSensitivityField AField, double AIncrement) override;
  void PrepareForTradSensitivity() override;
  void ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement) override;
  void ResetAfterTradSensitivity() override;
  double GetValueOfTradSensitivityField(TTradSensitivityField AField, double AIncrement) override;
  bool IsDCFSensitivityValid() const;
  bool IsTradSensitivityValid() const;
  void ResetDCFSensitivityErrorChecking() const;
  void ResetTradSensitivityErrorChecking() const;

 protected:
  // Adds AUnit, a unit made without children of its own, at AIndex (past the
  // end: last). Lists of descendants and the first ground rent that were
  // current stay so, the unit in its place: units added one by one, as an
  // import adds them, cost no walk of the holding each.
  void AddChildlessUnit(TORUTenancy* AUnit, int AIndex);
  // The holding's own IRR purchase cash flow; the engine fills this slot.
  using TCashflowSlot = std::unique_ptr<TORUCashflow, void (*)(TORUCashflow*)>;
  TCashflowSlot FIRRPurchaseCashflow{nullptr, nullptr};
  TORUHOValuationSettings* FHoldingObjectValSets = nullptr;
  bool FResettingIRR = false;                       // while set, writing PurchasePrice leaves the loans alone
  TORUIRRScenario* FPersonalIRRScenario = nullptr;  // owned by the scenario manager
  // Sold early, before the end of the analysis: the holding takes no last rents.
  virtual bool SoldBeforeTheEnd() { return false; }

 private:
  struct TDescendants {
    unsigned long long Revision = ~0ull;
    std::vector<TORUObject*> All;
    std::vector<TORUTenancy*> Tenancies;
    std::vector<TORUTenancy*> GroundRents;
    std::vector<TORUTenancy*> TenancyKinds;  // tenancies and ground rents
    std::vector<TORUObject*> Loans;
    std::vector<TORUObject*> AllCosts;        // advanced costs in depth-first order
    std::vector<TORUObject*> ChildrensCosts;  // costs of direct tenancies, then of child holdings
  };
  const TDescendants& Descendants() const;
  // True when the IRR purchase cash flow would be set up as the file's cash
  // flow (given the file's switches) is for the purchase side: nothing below
  // is sold early, the loan switch is off and the purchase side is solved
  // before any price is booked.
  bool IRRPurchaseCashflowRepeatsFileCashflow(const TORUCashflow& iFileCashflow) const;
  // The value every tenancy's set holds; the increment when they differ; 0 without tenancies.
  double SharedSettingValue(double AIncrement,
                            const std::function<double(const TORUTenancyValuationSettings&)>& AValueOf) const;
  // The descendants of the children from AFromChild on, appended in order.
  void CollectInto(TDescendants& AOut, int AFromChild = 0) const;
  // AUnit (a unit without children) just added at AIndex joins current lists
  // in its place; false when the lists are not as that needs.
  bool PlaceNewUnitInDescendants(TORUTenancy* AUnit, int AIndex);
  // Loads the band table for the settings' stamp-duty type (sdtNone leaves it); the type.
  TStampDutyType SetUpBandTable();
  void GetListOfTenanciesWhere(std::vector<TORUTenancy*>& AList,
                               bool (*AKeep)(TORUTenancy*, TDateTime, TDateTime), TDateTime AStart,
                               TDateTime AEnd) const;

  double FPurchasePrice = 0;
  TDateTime FSaleDate = 0;
  bool FUpwardOnlyRentReviews = false;
  std::string FHOValuationSettingsID;
  std::unique_ptr<TORUBandedCostEntryList> FBandedCosts;
  std::unique_ptr<TORUHoldingObjectIncomeChanges> FIncomeChanges;
  mutable TDescendants FDescendants;
  // The first ground rent among the direct children, kept until that list changes.
  mutable TORUTenancy* FFirstGroundRent = nullptr;
  mutable std::uint32_t FFirstGroundRentRevision = 0;
  mutable bool FFirstGroundRentKnown = false;
  // The advanced costs among the direct children, in order, kept until that list changes.
  mutable std::vector<TORUObject*> FOwnAdvancedCosts;
  mutable std::uint32_t FOwnAdvancedCostsRevision = 0;
  mutable bool FOwnAdvancedCostsKnown = false;
  const std::vector<TORUObject*>& OwnAdvancedCosts() const;
};
