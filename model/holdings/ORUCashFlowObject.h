#pragma once
// TORUCashFlowObject: the base of every object that can be valued. It keeps
// the figures of the object's last valuation (stored in its file section),
// reaches the file-wide services by asking its parent up to the portfolio
// manager (which overrides the upward calls), and runs the recursions a
// valuation needs down the tree in child order.
//
// Upward calls answer null, false or nothing when the chain ends without a
// manager; DefaultSettings then makes and keeps the object's own copy.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUValuationsLib.h"

class TORUDefaultSettings;
class TORUGlobalValuationSettings;
class TORUValuationSettingsManager;
class TORUIncomeChanges;
class TORUScenario;
class TORUTradScenario;
class TORUIRRScenario;
class TORUScenarioManager;
class TORUReportingScenario;
class TORUCashflow;
class TORUCFDataRecord;
class TStringList;

class TORUCashFlowObject : public TORUObject {
 public:
  explicit TORUCashFlowObject(TORUObject* AParent = nullptr);
  ~TORUCashFlowObject() override;
  ORU_DECLARE_CLASS_INFO();

  // While one lives (on its thread), an object made without a parent takes
  // its valuation type (a cost or loan its rate too) from the defaults read
  // once when it began, instead of reading the defaults file in its
  // constructor; it reads its own defaults when first asked for them. For
  // many copies made in a row that each get a parent at once. Scopes nest;
  // the innermost serves.
  class TSharedDefaults {
   public:
    TSharedDefaults();
    ~TSharedDefaults();
    TSharedDefaults(const TSharedDefaults&) = delete;
    TSharedDefaults& operator=(const TSharedDefaults&) = delete;

   private:
    friend class TORUCashFlowObject;
    std::unique_ptr<TORUDefaultSettings> FDefaults;
    TSharedDefaults* FOuter;
  };

  // ---- published
  const std::string& DatabaseID() const { return FDatabaseID; }
  void SetDatabaseID(const std::string& AValue) { FDatabaseID = AValue; }
  TValType ValuationType() const { return FValuationType; }
  virtual void SetValuationType(TValType AValue);  // stores, then down
  TTradOrDCFCalculationType TradOrDCFCalculationType() const { return FTradOrDCFCalculationType; }
  virtual void SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue);
  double LastDCFValue = 0;
  double LastEqYieldValue = 0;
  double LastInitYieldValue = 0;
  double LastRevYieldValue = 0;
  double LastDCFValueNoCapEx = 0;
  double LastEqYieldValueNoCapEx = 0;
  double LastInitYieldValueNoCapEx = 0;
  double LastRevYieldValueNoCapEx = 0;
  double LastTradValue = 0;
  double LastTradEqYieldValue = 0;
  double LastTradInitYieldValue = 0;
  double LastTradRevYieldValue = 0;
  double LastTradValueNoCapEx = 0;
  double LastTradEqYieldValueNoCapEx = 0;
  double LastTradInitYieldValueNoCapEx = 0;
  double LastTradRevYieldValueNoCapEx = 0;
  bool IgnoreEarlySales() const { return FIgnoreEarlySales; }
  void SetIgnoreEarlySales(bool AValue);  // stores, then down
  std::string ImportedReference;
  std::string ImportedReferenceOrigin;
  bool IRRDoubleSignChangeWarning = false;
  double UserEnteredDCFValue = 0;
  double UserEnteredDCFInitYield = 0;
  TTradOrDCFCalculationType UserEnteredDCFCalculationType = dcfValueFromYield;
  double UserEnteredTradValue = 0;
  double UserEnteredTradInitYield = 0;
  TTradOrDCFCalculationType UserEnteredTradCalculationType = dcfValueFromYield;
  bool ValuationIsZero() const { return FValuationIsZero; }
  void SetValuationIsZero(bool AValue);  // stores, then down

  // ---- public, not stored
  // True only when the flag is set and the last self-validation found no fault.
  bool IncludeInValuation() const;
  void SetIncludeInValuation(bool AValue) { FIncludeInValuation = AValue; }
  bool LastValuedObject() const { return FLastValuedObject; }
  void SetLastValuedObject(bool AValue) { FLastValuedObject = AValue; }
  void ClearLastValuedObject();                // the whole subtree
  TORUCashFlowObject* FindLastValuedObject();  // depth first, self first
  bool ObjectBeingValued() const { return FObjectBeingValued; }
  void SetObjectBeingValued(bool AValue) { FObjectBeingValued = AValue; }
  TORUCashFlowObject* GetObjectBeingValued();  // self or the nearest flagged ancestor

  // Scenarios are owned by the scenario manager; writing one sets it down the tree.
  TORUScenario* LastDCFScenario() const { return FLastDCFScenario; }
  void SetLastDCFScenario(TORUScenario* AValue);
  TORUScenario* LastTradScenario() const { return FLastTradScenario; }
  void SetLastTradScenario(TORUScenario* AValue);
  // The object's own last scenario of the kind (DCF or traditional), its subtree's left as they are.
  void SetOwnLastScenario(TValType AKind, TORUScenario* AValue) {
    (AKind == vtDCF ? FLastDCFScenario : FLastTradScenario) = AValue;
  }
  TORUIRRScenario* LastIRRScenario() const { return FLastIRRScenario; }
  void SetLastIRRScenario(TORUIRRScenario* AValue);
  // The last scenario of the kind named by ValuationType.
  TORUScenario* LastScenario() const;

  // The object's own scenario of each kind, taken from the scenario manager
  // on first use and refilled by every run of that kind. The manager owns
  // them and keeps them until the file closes; null when not taken yet.
  TORUScenario* PersonalDCFScenario() const { return FPersonalDCFScenario; }
  TORUTradScenario* PersonalTradScenario() const { return FPersonalTradScenario; }
  TORUScenario* GetPersonalDCFScenario();
  TORUTradScenario* GetPersonalTradScenario();
  // Drops every scenario pointer (last and personal) of the object and its
  // subtree; used when the subtree leaves the file whose manager owns them.
  virtual void ForgetScenarios();

  // Zeroes the last values of the object and its subtree, as BeginValuation does.
  void ForgetLastValues();
  // Zeroed by BeginValuation; reading one while it is 0 first runs FillLastValues.
  double LastValueWithPurchaseCosts();
  void SetLastValueWithPurchaseCosts(double AValue) { FLastValueWithPurchaseCosts = AValue; }
  double LastValueWithoutPurchaseCosts();
  void SetLastValueWithoutPurchaseCosts(double AValue) { FLastValueWithoutPurchaseCosts = AValue; }

  // The object's income-change list; null for objects without one.
  virtual TORUIncomeChanges* IncomeChanges() const { return nullptr; }
  bool HaveBuiltIncomeChanges() const { return FHaveBuiltIncomeChanges; }
  bool HaveDonePrepareForValuation() const { return FHaveDonePrepareForValuation; }

  // What the object's last successful preparation was made from. Run is 0
  // when there is none that can be kept; Serial orders preparations, so a
  // preparation can tell whether the objects it read were prepared before it.
  struct TPreparation {
    unsigned long long Run = 0;
    unsigned long long Serial = 0;
    const TORUObject* Parent = nullptr;  // compared only, never followed
    TDateTime ValuationDate = 0;
    TDateTime EndDate = 0;
    TDateTime Today = 0;
  };
  const TPreparation& Preparation() const { return FPreparation; }

  // What every preparation of an open run may keep to: the run, the tree and
  // today. While it is unchanged, an object prepared in the run prepares no
  // differently; null while no run is open.
  struct TRunToken {
    unsigned long long Run = 0;
    unsigned long long TreeRevision = 0;
    TDateTime Today = 0;
    bool operator==(const TRunToken&) const = default;
  };
  static std::optional<TRunToken> OpenRunToken();
  // The cash-flow set-up open on this thread (numbers unique across threads), 0 when none.
  static unsigned long long OpenSetUp();

  double GetInitYieldRent();
  double GetExitYieldRent();

  // The parent as a cash-flow object (null when there is none or it is not one).
  TORUCashFlowObject* CashFlowParent() const;

  // ---- virtual operations: upward chains
  virtual TORUScenarioManager* ScenarioManager();
  // The scenario manager; raises when the object is not part of a valuation file.
  TORUScenarioManager& ScenarioManagerOrRaise();
  // The file's single cash flow, reset, carrying this object's valuation types.
  virtual TORUCashflow* GetNewCashflowList();
  void CopyValuationTypesToCashflow(TORUCashflow& ACashflow);
  virtual TORUReportingScenario* GetReportingScenarioFromCashflow(TORUCashflow* ACashflow);
  virtual void ClearLastDCFScenarios();
  virtual void ClearLastTradScenarios();
  virtual void ClearLastIRRScenarios();
  virtual void ResetBeforeValuation();
  virtual void ClearUnitsNotValuedList();
  virtual bool SetUpUnitsNotIncludedInValuationList();
  virtual void ReportValuationError(const std::string& AActualMessage, const std::string& AUserMessage,
                                    TORUCashFlowObject* AObject);
  virtual void AddToUnitsNotValuedList(const std::string& AText);
  virtual TORUValuationSettingsManager* ValuationSettingsManager();
  virtual TORUGlobalValuationSettings* GlobalValuationSettings();
  virtual TORUDefaultSettings* DefaultSettings();
  virtual void GetListOfParentsRevenueAdjustments(std::vector<TORUObject*>& AList);
  virtual void AddToListOfGuessedChanges(const std::string& AText);
  virtual void AddToListOfGRGuessedChanges(const std::string& AText);

  // ---- virtual operations: the object itself and downward recursions
  virtual void BeginValuation();
  virtual void EndValuation();
  virtual void FillLastValues(TORUCashFlowObject* AObject);
  virtual double GetLastRentReceived();
  virtual double GetLastPassingRent();
  // Adds each object's exit value under its ORUID.
  virtual void GetResidualObjectsInList(TStringList& AList);
  virtual double GetRevYieldRent();
  virtual double GetInitYieldForContracted();
  virtual double GetInitYieldForInitialRent();
  virtual bool PrepareForValuation();
  virtual double GetERVAtDate(TDateTime ADate);
  virtual double GetRentAtDate(TDateTime ADate);
  virtual double GetNetRentAtDate(TDateTime ADate, bool AIncludeRevAdj, bool AIncludeGroundRent);
  virtual bool ValidateTradSettings();
  virtual bool ValidateDCFSettings();
  virtual bool ValidateListOfChildren();
  virtual void SetUpListOfIncomeChanges(TORUScenario* AScenario);
  virtual void CheckEvents();
  virtual double GetDCFEquivalentYieldStartingGuess();
  virtual double GetTradEquivalentYieldStartingGuess();
  virtual void GetIncomeChanges();
  virtual bool HasCapitalExpenditure();
  virtual void SetForSensitivityNoWarnings();
  virtual void PrepareForDCFSensitivity();
  virtual void ResetAfterDCFSensitivity();
  virtual void ChangeToDCFSensitivityValue(TDCFSensitivityField AField, double AIncrement);
  virtual double GetValueOfDCFSensitivityField(TDCFSensitivityField AField, double AIncrement);
  virtual void PrepareForTradSensitivity();
  virtual void ResetAfterTradSensitivity();
  virtual void ChangeToTradSensitivityValue(TTradSensitivityField AField, double AIncrement);
  virtual TTradSensitivityType GetTradSensitivityType();
  virtual double GetValueOfTradSensitivityField(TTradSensitivityField AField, double AIncrement);
  virtual void BuildIncomeChangesAndCache();
  virtual void CacheIncomeChanges();
  virtual void ClearIncomeChangesCache();

  void ResetScenario() override;

  // ---- scenario entry points: each runs one valuation of the object
  // (TORUValuationRun, model/runs, where they are defined) and answers its
  // scenario, or null when the settings check failed and nothing ran. The
  // end of the valuation runs on the subtree also when a run raises.
  virtual TORUScenario* GetDCFScenarioFromObjectsYields();
  virtual TORUScenario* GetDCFScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario = true,
                                                   double AGrossValue = -1);
  virtual TORUScenario* GetDCFScenarioFromInitYield(double AInitYield);
  virtual TORUTradScenario* GetTradScenarioFromObjectsYields();
  virtual TORUTradScenario* GetTradScenarioFromDCFValue(double ADCFValue, bool ASetChildrensScenario = true,
                                                        double AGrossValue = -1);
  virtual TORUTradScenario* GetTradScenarioFromInitYield(double AInitYield);
  // Repeat the entry point named by the user-entered calculation type with the user-entered figures.
  TORUScenario* RefreshDCFScenario();
  TORUScenario* RefreshTradScenario();
  // A projection in the given period length without a solve; the record
  // belongs to the file's reporting scenario and is replaced by the next one.
  TORUCFDataRecord* GetCFDataRecordForReport(TValuationPeriod ACFPeriodType, TValType AValuationType);

  // Asks the cache for the units among the children one to three places
  // after child iAt (TORUTenancy::PrefetchUnitsAhead, without the dates): a
  // large holding's units were last read a walk of the whole file before.
  void PrefetchChildUnitsAhead(int iAt) const;

 protected:
  // What a constructor reads its defaults from: the shared defaults while a
  // TSharedDefaults lives and the object has no parent, else DefaultSettings().
  TORUDefaultSettings* DefaultsWhileMade();

  // Each child that is a cash-flow object, in order.
  template <class F>
  void ForEachCashFlowChild(F&& f) const {
    for (int i = 0; i < NumberOfChildren(); ++i) {
      if (auto* child = ORUKindCast<TORUCashFlowObject>(Child(i))) f(child);
    }
  }

  // True when a BeginValuation above has prepared the subtree as the tree now stands.
  static bool SubtreeIsPrepared();
  // Objects were added to a prepared subtree and prepared themselves: the
  // subtree counts as prepared as the tree now stands.
  static void SubtreePreparedWithAdditions();

  // A run lasts from the BeginValuation that prepares a subtree to the next
  // EndValuation. Inside a TORUReusePreparation scope an object may keep the
  // preparation it made earlier in the same run when the tree, the valuation
  // type, the early-sale switch, its parent, the dates and today are as they
  // were; anything else prepares afresh.
  bool PreparationReusable(TDateTime AValuationDate, TDateTime AEndDate) const;
  // Around a full preparation: the first forgets the last one and numbers
  // this one, the second records it once it has succeeded.
  void StartPreparation();
  void PreparationSucceeded(TDateTime AValuationDate, TDateTime AEndDate);
  // Something every preparation may read has changed: nothing prepared so far is kept.
  static void PreparationInputsChanged();
  // A preparation in the run that a set-up does not keep as it stands (a
  // loan's, a ground rent's, a holding's below the object that opened the
  // run, a cost's made before its units'): the set-up walks the subtree.
  static void PreparationNotKeptWhole();
  // Whether this object's BeginValuation opened the present run.
  bool OpenedTheRun() const;
  // The run is over: nothing prepared in it is kept.
  static void RunEnded();

  bool FHaveDonePrepareForValuation = false;
  bool FHaveBuiltIncomeChanges = false;

 private:
  std::string FDatabaseID;
  TValType FValuationType = vtIRR;
  TTradOrDCFCalculationType FTradOrDCFCalculationType = dcfValueFromYield;
  bool FIgnoreEarlySales = false;
  TPreparation FPreparation;
  unsigned long long FPreparationStartedInRun = 0;
  bool FValuationIsZero = false;
  bool FIncludeInValuation = true;
  bool FLastValuedObject = false;
  bool FObjectBeingValued = false;
  TORUScenario* FLastDCFScenario = nullptr;
  TORUScenario* FLastTradScenario = nullptr;
  TORUIRRScenario* FLastIRRScenario = nullptr;
  TORUScenario* FPersonalDCFScenario = nullptr;       // owned by the scenario manager
  TORUTradScenario* FPersonalTradScenario = nullptr;  // owned by the scenario manager
  double FLastValueWithPurchaseCosts = 0;
  double FLastValueWithoutPurchaseCosts = 0;
  std::unique_ptr<TORUDefaultSettings> FTempDefaultSettings;
};

// While alive, the object's valuations from its own yields (the cells of a
// sensitivity table) share one run: the first prepares the subtree and
// leaves the run open, and each later one keeps the preparation while the
// run stands, setting the cash flow up afresh. Only inputs no preparation
// reads may change between them: valuation rates. When the object's DCF
// set-up is kept too, each later DCF run keeps the periods and lays down
// only the discount and exit rates again, which are then the only inputs
// that may change. A run that finds the run gone ends it and runs whole.
// The open run ends with the scope. Scopes do not nest; the object must
// outlive the scope.
class TORUStandingRun {
 public:
  enum TKeep { kPreparation, kDCFSetUp };
  TORUStandingRun(TORUCashFlowObject& AObject, TKeep AKeep);
  ~TORUStandingRun();
  TORUStandingRun(const TORUStandingRun&) = delete;
  TORUStandingRun& operator=(const TORUStandingRun&) = delete;

  // The scope standing for AObject's runs, or null.
  static TORUStandingRun* For(const TORUCashFlowObject* AObject);
  bool KeepsDCFSetUp() const { return FKeep == kDCFSetUp; }
  // Whether a run of the object was left open and still stands as it was left.
  bool RunStands() const;
  // The cash flow the open run set up (the file's, not owned); null when none is open.
  TORUCashflow* Cashflow() const { return FCashflow; }
  // A run has ended leaving the run open, its set-up in ACashflow; null when it closed the run.
  void RunLeftOpen(TORUCashflow* ACashflow);
  // Ends the open run, if any.
  void EndRun();

 private:
  TORUCashFlowObject& FObject;
  TKeep FKeep;
  TORUCashflow* FCashflow = nullptr;
  std::optional<TORUCashFlowObject::TRunToken> FRun;
};

// While alive, a cash-flow set-up is open under a number of its own; one
// nested in it leaves the outer set-up a fresh number.
class TORUSetUpScope {
 public:
  TORUSetUpScope();
  ~TORUSetUpScope();
  TORUSetUpScope(const TORUSetUpScope&) = delete;
  TORUSetUpScope& operator=(const TORUSetUpScope&) = delete;

 private:
  unsigned long long FSaved;
};

// While alive, objects asked to prepare may keep what they prepared earlier
// in the same run (see TORUCashFlowObject::PreparationReusable). Scopes nest.
class TORUReusePreparation {
 public:
  TORUReusePreparation();
  ~TORUReusePreparation();
  TORUReusePreparation(const TORUReusePreparation&) = delete;
  TORUReusePreparation& operator=(const TORUReusePreparation&) = delete;

 private:
  bool FSaved;
};
