#pragma once
// TORUScenario: turns one solved run of the file's cash flow into the tree of
// result records that reports, screens and exports read: one record for the
// valued object and one below it for every tenancy, capital-expenditure
// cost, ground rent and loan it contains, each with one row per cash-flow
// period. This class is the DCF scenario and the base of the others.
//
// Ownership: the scenario owns its main record (and with it the record tree)
// and its companion scenario valued without capital expenditure. It never
// owns the cash flow (the file's single cash flow) or the valued object.
// Scenarios are made and freed by the scenario manager only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUHoldingObjectCashflow.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/tree/ORUPointerIndex.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationsLib.h"

class TORUBaseCashflowPeriod;
class TORUCashflow;
class TORUCashFlowObject;
class TORUCFDataRecord;
class TORUCFPeriodData;
class TORUCFRowStore;
class TORUGlobalValuationSettings;
class TORUHoldingObject;
class TORUHoldingObjectCFDataRecord;
class TORUObject;
class TORUScenarioManager;

class TORUScenario : public TORUSaveableObject {
 public:
  explicit TORUScenario(TORUSaveableObject* AParent = nullptr);
  ~TORUScenario() override;

  // The cash flow the records were built from; not owned.
  TORUCashflow* Cashflow = nullptr;
  TValType ValuationType = vtDCF;
  TTradOrDCFCalculationType TradOrDCFCalculationType = dcfValueFromYield;
  // Set by the entry points: some unit of the file failed its self-validation.
  bool ErrorInValuingAllUnits = false;
  // This scenario is the companion valued without capital expenditure.
  bool ScenarioInNoCapExMode = false;
  // Builds the main record alone: no records of the object's parts, no
  // companion without capital expenditure and no true equivalent yields.
  // The main record's figures are those of a whole build (what a
  // sensitivity table reads, run after run); a DCF run's rows carry the
  // discounted incomes alone.
  bool MainFiguresOnly = false;

  // Root of the result tree (owned); null before the first build.
  TORUCFDataRecord* MainCFDataRecord() const { return FMainCFDataRecord.get(); }
  // The main record when it is a portfolio or estate record, else null.
  TORUHoldingObjectCFDataRecord* MainHoldingCFRecord() const { return FMainHoldingCFRecord; }
  // The valued object (the cash flow's main object at build time); not owned.
  TORUCashFlowObject* MainObject() const { return FMainObject; }
  // The companion valued without capital expenditure, or null.
  TORUScenario* GetScenarioWithNoCapEx() const { return FScenarioWithNoCapEx.get(); }

  // Rebuild the records from Cashflow / from the given cash flow.
  void CreateDataRecord();
  void CreateDataRecord(TORUCashflow* iCashflow);
  // Nothing here; the IRR scenario keeps the second cash flow and builds from the first.
  virtual void CreateDataRecord(TORUCashflow* iCashflow, TORUCashflow* iCashflowNoEarlySales);

  // The record of the object in the tree; null when it has none.
  TORUCFDataRecord* GetCFDataRecordForObject(const TORUObject* iORUObject) const;
  void SetResidualRates(double iRate);
  double GetTotalOfTenancyDCFValuations() const;

  // Frees the main record and clears both record pointers.
  virtual void Reset();
  // When the scenario (or its companion) names any of the objects, which
  // are about to be freed: Reset and forget the valued object.
  virtual void ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing);

 protected:
  virtual void FillDataRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject);
  virtual void SetEquivalentYieldsForRecord(TORUCFDataRecord* ioRecord, TORUObject* iObject);
  void BuildMainRecordOnly();
  bool SameSolveWithLoans(bool iObjectHasLoanPeriods, double iValue, double iValueWithLoans,
                          double iYieldWithoutLoans) const;
  virtual void SetPeriodLoanPurchaseAndSale(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod);
  virtual void AddLoanPrincipalsToRecord(TORUCFDataRecord* ioRecord, TORUBaseCashflowPeriod* iPeriod);
  virtual void DataRecordCreated(TORUCFDataRecord* ioRecord);
  virtual void DataRecordFilled(TORUCFDataRecord* ioRecord, TORUObject* iObject);
  virtual void SetDiscountedNetIncome(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod);
  virtual void SetTrueEquivalentYields(TORUObject* iObject);
  virtual void DoTrueEquivalentYieldPass();
  virtual void AddRevenueAdjustmentSummaries(TORUCFPeriodData* ioRow, TORUBaseCashflowPeriod* iPeriod);
  virtual std::unique_ptr<TORUScenario> CreateScenarioWithNoCapEx();
  // The class whose fill this scenario's rows follow, its records leaving the
  // periods' loans switches as that class's do: a companion of that class
  // takes this scenario's rows whole.
  virtual const std::type_info& RowsFilledAs() const { return typeid(*this); }
  virtual double GetNoCapExEquivalentYield();
  // True when the valued object or any record's object is among them.
  virtual bool RefersToAny(const std::unordered_set<const TORUObject*>& iObjects) const;

  // The rebuild behind every CreateDataRecord.
  void BuildRecords();
  void BuildScenarioWithNoCapEx();
  // The companion, made when there is none yet.
  TORUScenario& Companion();
  void RestoreAfterCompanionsSetUp();
  // Takes a set-up the companion left for this scenario's pass, so that the
  // build does not undo it: for a caller that sets the cash flow up afresh next.
  bool TakeCompanionsSetUp();
  // The file's global settings as the main object reaches them, else the cash flow's copy.
  TORUGlobalValuationSettings& Global() const;
  // The holding's record through an index of the tree's holdings' records
  // built for the true-equivalent pass (so the pass over a portfolio stays linear).
  TORUCFDataRecord* RecordForPass(const TORUObject* iObject) const;

  TORUCashFlowObject* FMainObject = nullptr;
  std::unique_ptr<TORUScenario> FScenarioWithNoCapEx;
  // The manager that made the scenario (it outlives it); told when the records go.
  TORUScenarioManager* FManager = nullptr;
  friend class TORUScenarioManager;

 private:
  // Makes the record of the kind, links it under iParent (or makes it the
  // main record), fills it for the object and returns it.
  template <class TRecord>
  TRecord* NewRecord(TORUCFDataRecord* iParent, TORUObject* iObject);
  // The companion without capital expenditure keeps its main record and the
  // records of holdings, loans and ground rents: no report or screen reads
  // its units' or costs'. False for such a record below its main record.
  bool KeepsRecord(const TORUCFDataRecord* iParent, const TORUObject* iObject) const;
  // NewRecord for a record the scenario keeps; else null, and the owner's
  // twin of it (with the records below that) is passed over.
  template <class TRecord>
  TRecord* NewPartRecord(TORUCFDataRecord* iParent, TORUObject* iObject);
  template <class TRecord>
  void PassOverTwin(TORUObject* iObject);
  // A build's start (the earlier records go) and the scenario's state it
  // leaves at its end; FinishRecords follows the last record (and the companion's).
  void BeginRecords();
  void EndRecords();
  void FinishRecords();
  // Lists the objects of the build's steps into FStepObjects; returns how many steps there are.
  size_t ListSteps();
  void BuildStep(size_t iStep);
  // The companion to build alongside this scenario, step by step, or null.
  TORUScenario* CompanionAlongside();
  void BuildStepsAlongside(size_t iSteps, TORUScenario& ioCompanion);
  void BuildEstateBranch(TORUCFDataRecord* iParent, TORUHoldingObject* iEstate);
  // The estate's costs, ground rents and loans (below its record).
  void BuildEstateCostsAndLoans(TORUCFDataRecord* iRecord, TORUHoldingObject* iEstate);
  void BuildTenancyBranch(TORUCFDataRecord* iParent, TORUObject* iTenancy);
  // iTwin, when given, is the owner's row of the same period: its figures
  // that capital expenditure leaves alone are copied, not worked out again.
  void AddPeriodRow(TORUCFDataRecord* ioRecord, TORUObject* iObject, TORUBaseCashflowPeriod* iPeriod,
                    const TORUCFPeriodData* iTwin);
  // The object's rental values at the start and end of each of its rows (two
  // a row; an extra period's are not worked out), or null when not at hand.
  const double* RowERVs(TORUObject* iObject, int iPeriods);
  void ForgetRowERVs();
  // The holding's rents: kept from the walk of a holding around it in this
  // build, or read now, keeping those of the holdings within.
  TORUHoldingObject::TRents HoldingRents(TORUHoldingObject& iHolding);
  // The holding's children's discounted incomes the holding record's row
  // summed, kept for the children's own records; the one of iPeriod in the
  // row being filled, or null.
  void KeepChildIncomes();
  const double* KeptChildIncome(const TORUBaseCashflowPeriod* iPeriod) const;
  void ForgetChildIncomes();
  // The owner's record made in the same place of the same tree, or null.
  const TORUCFDataRecord* TakeTwin(const TORUCFDataRecord& iRecord);
  void AdoptMainRecord(std::unique_ptr<TORUCFDataRecord> iRecord);

  void IndexRecords(TORUCFDataRecord* iRecord);

  // The room of the tree's rows, kept from build to build; declared before
  // the tree, which goes first.
  std::unique_ptr<TORUCFRowStore> FRowStore;
  std::unique_ptr<TORUCFDataRecord> FMainCFDataRecord;
  TORUHoldingObjectCFDataRecord* FMainHoldingCFRecord = nullptr;
  std::unordered_map<const TORUObject*, TORUCFDataRecord*> FPassIndex;  // filled during the pass only
  // The companion's pass leaves its quarterly set-up for this scenario's
  // pass, which follows with nothing read in between.
  bool FLeaveTrueEquivalentYieldSetUp = false;
  // A companion's build only: the owner's records in the order they were
  // made, for the same tree over the same run (not owned; cleared when the
  // build ends), and the next to take.
  std::vector<const TORUCFDataRecord*> FTwins;
  size_t FNextTwin = 0;
  // A twin was not of the record's kind or object: no more are taken or handed.
  bool FTwinsEnded = false;
  // While records are built: the estates of the valued portfolio or the units
  // of the valued estate, one step of the build each (not owned; cleared when
  // the build ends).
  std::vector<TORUObject*> FStepObjects;
  // A twin's row gives every figure but the discounted ones (the companion is
  // of the owner's kind, so it would fill them alike).
  bool FTwinRowsWhole = false;
  // While a record's rows are filled: capital expenditure is nowhere below its
  // object, so its twin's discounted figures are its own too.
  bool FFiguresFromTwin = false;
  // While a record's yields are solved: the twin whose solves they would repeat, or null.
  const TORUCFDataRecord* FYieldsTwin = nullptr;
  // While records are built: every period's loans switch is off (the cash
  // flow knew it at the start, or the main record's rows and each record
  // since leave it so).
  bool FPeriodsLoansOff = false;
  // A companion's next build only: its owner's records left every period's loans switch off.
  bool FPeriodsLoansOffAtStart = false;
  // While a record's rows are filled: no period of its object holds a loan period.
  bool FLoanFreeRecord = false;
  // While a record's rows are filled: the cost whose periods the run leaves out
  // as capital expenditure (found at the first row), or null.
  const TORUObject* FCapExLeftOut = nullptr;
  bool FTrueEquivalentYieldSetUpLeft = false;
  // While a record's rows are filled: their rental values, or null.
  const double* FRecordERVs = nullptr;
  // The last holding's rental values at its row dates, and each of its
  // children's (from its offset in FChildERVValues) at the same dates.
  std::vector<double> FHoldingERVs;
  std::vector<TDateTime> FChildERVDates;
  std::vector<bool> FChildERVExtra;
  std::vector<double> FChildERVValues;
  // Each child's number among those whose values are kept there.
  TORUPointerIndex FChildERVs;
  // That holding: only its own children are looked up.
  const TORUObject* FChildERVsOf = nullptr;
  // The last holding record's children's discounted incomes without loans:
  // child k of its first row at k * FKeptRows + row, with the period summed
  // (a child's record takes the figure only for the very same period).
  std::vector<std::pair<const TORUBaseCashflowPeriod*, double>> FChildIncomes;
  TORUPointerIndex FChildIncomeOf;
  const TORUObject* FChildIncomesOf = nullptr;  // that holding: only its own children are looked up
  // While records are built: the rents of the holdings within a holding
  // whose record read its rents, by the walk that read them (its place in
  // FHoldingRents by holding).
  std::vector<TORUHoldingObject::THoldingRents> FHoldingRents;
  TORUPointerIndex FHoldingRentsOf;
  size_t FKeptRows = 0;
  std::vector<std::pair<const TORUBaseCashflowPeriod*, double>> FRowChildIncomes;
  // While a loan-free holding record's rows are filled: the sums of each row
  // (of its period there, or null), taken in one walk across the rows before
  // the first, and whether they hold the row figures and loan, purchase and
  // sale sums as well as the discounted incomes.
  std::vector<const TORUHoldingObjectCashflowPeriod*> FRowSumPeriods;
  std::vector<TORUHoldingObjectCashflowPeriod::TRowSums> FRowSums;
  bool FRowSumsWhole = false;
  // The units' own parts of their discounted incomes that those walks read,
  // kept for the companion's walks over the same periods at the same rates
  // (leaving out capital expenditure changes only the rest); null while
  // nothing keeps or takes them.
  TORUHoldingObjectCashflowPeriod::TOwnParts FOwnParts;
  TORUHoldingObjectCashflowPeriod::TOwnParts* FOwnPartsUsed = nullptr;
  // The row's sums taken so for iPeriod, or null.
  TORUHoldingObjectCashflowPeriod::TRowSums* RowSums(const TORUBaseCashflowPeriod* iPeriod);
  // While a record's rows are filled: the row, whether the record keeps its
  // children's figures, and where its own kept ones start (or npos).
  size_t FRowIndex = 0;
  bool FKeepChildIncomes = false;
  size_t FKeptIncomesAt = static_cast<size_t>(-1);
  // While a geared holding record's rows are filled: its terms and terms
  // with loans, each row's added once the row's discounted incomes are set
  // (its loans switched off, as its solve reads them), for that solve, with
  // the loans switches' writes when the rows began.
  struct TRowTermsWithLoans {
    explicit TRowTermsWithLoans(int iPeriods) : Terms(iPeriods), WithLoans(iPeriods) {}
    TORUDiscountTerms Terms;
    TORUDiscountTerms WithLoans;
    std::array<std::uint64_t, 2> LoansWrites = {TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(false),
                                                TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true)};
    int Rows = 0;
  };
  std::optional<TRowTermsWithLoans> FRowTerms;
  // What the rows of a companion's main record work out with capital
  // expenditure left out (each row's discounted incomes with and without
  // loans and its children's, the rows' terms and terms with loans), worked
  // out by the owner's main record right after each of its own rows, while
  // the row's periods are in cache, and handed to the companion built
  // alongside with its first step. Its main record takes them only for the
  // same object's very same periods, row for row; else it works them out.
  struct TRowsWithoutCapEx {
    struct TRow {
      const TORUBaseCashflowPeriod* Period = nullptr;
      double With = 0;
      double Without = 0;
      TORUHoldingObjectCashflowPeriod::TChildIncomes Children;
    };
    const TORUObject* Object = nullptr;
    std::vector<TRow> Rows;
    TORUDiscountTerms Terms;
    TORUDiscountTerms WithLoans;
  };
  TRowsWithoutCapEx FRowsWithoutCapEx;
  // The owner: its step's main record works them out for the companion.
  bool FHandRowsWithoutCapEx = false;
  // The companion: while its main record's rows take them.
  bool FTakeRowsWithoutCapEx = false;
  // The owner's row just added, worked out again with capital expenditure left out.
  void AddRowWithoutCapEx(TORUBaseCashflowPeriod* iPeriod);
  // Before a geared portfolio's row is added: its sums from one walk of its
  // children, and with iHand the companion's row worked out in the same walk.
  bool AddGearedRowSums(size_t iRow, TORUBaseCashflowPeriod* iPeriod, bool iHand);
  bool RowsWithoutCapExFit(const TORUObject* iObject, std::span<TORUBaseCashflowPeriod* const> iPeriods,
                           int iRows) const;
};

// The records of the scenarios a caller reads many objects' figures from, by
// object: the record the scenario's GetCFDataRecordForObject finds (the first
// depth first), each scenario's records walked once. It points into the
// records: keep it only for a pass in which no run replaces them.
class TORUScenarioRecords {
 public:
  const TORUCFDataRecord* Find(const TORUScenario& iScenario, const TORUObject* iObject);

 private:
  std::unordered_map<const TORUScenario*, std::unordered_map<const TORUObject*, const TORUCFDataRecord*>>
      FRecords;
};

// True when the object gets a record of its own: anything but an advanced
// cost that is not capital expenditure.
bool ORUObjectGetsCFDataRecord(const TORUObject* iObject);
