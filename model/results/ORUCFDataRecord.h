#pragma once
// Result records: what one valuation run found for each valued object, as a
// tree that mirrors the valued part of the object tree. A record holds one
// period result per cash-flow period of the run, its child records, its
// values and yields and, for holding objects, the purchase and sale data of
// the IRR method. Scenarios build and fill the tree once per run and own its
// root; everything else only reads it. Records live in memory only: they are
// never written to the valuation file and carry no ORUID.
//
// Ownership: a record owns its period results (those made in a row store
// belong to the store), its stamp-duty band list and, unless
// DontDestroyChildren is set, its child records; it never owns the valued
// object. A period result owns its revenue-adjustment summaries; a
// loan record owns its principal-remaining entries.

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings/ORUBandedCosts.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUObject;
class TORUCFPeriodData;
class TORUResidual;
class TORUTraditionalValueBase;

// One revenue adjustment of a tenancy period.
class TORURevAdjSummary : public TORUSaveableObject {
 public:
  explicit TORURevAdjSummary(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  TDateTime Date = 0;
  double Amount = 0;
  std::string Description;
};

// The result of one cash-flow period of one object. A run makes one row per
// period of every record, so a row holds in itself only the figures most rows
// have; the others (loans, purchase and sale, revenue-adjustment kinds,
// balancing payments, head-lease rent, descriptions) live in a block made the
// first time one of them takes a value other than 0, and read 0 without one.
class TORUCFPeriodData : public TORUSaveableObject {
 public:
  TORUCFPeriodData();
  ~TORUCFPeriodData() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published, held in every row
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;
  int PeriodNumber = 0;
  TValuationPeriod CashflowPeriods = vpMONTHLY;
  TValType ValuationType = vtIRR;
  bool ExtraPeriod = false;  // the exit period after the last ordinary period
  bool CashflowPeriodsDifferFromValuation = false;
  bool IncludeLoansInDCF = false;
  double GrossRent = 0;  // with balancing payments
  double ERVAtStart = 0;
  double ERVAtEnd = 0;
  double GroundRent = 0;  // allocated to the tenancies' units
  double CapitalExpenditureCosts = 0;
  double TotalCapitalExpenditureCostsBeforePeriod = 0;
  double NetIncomeWithoutLoans = 0;
  double NetIncomeWithLoans = 0;
  double DiscountedNetIncome = 0;  // loans included
  double DiscountedNetIncomeWithoutLoans = 0;

  // ---- published, figures few rows have (GR: payable under the object's head leases)
  double BalancingPayment() const { return FRare ? FRare->BalancingPayment : 0; }
  void SetBalancingPayment(double AValue) {
    if (KeepsRare(AValue)) Rare().BalancingPayment = AValue;
  }
  double RevenueAdjustment() const { return FRare ? FRare->RevenueAdjustment : 0; }
  void SetRevenueAdjustment(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustment = AValue;
  }
  double GR() const { return FRare ? FRare->GR : 0; }
  void SetGR(double AValue) {
    if (KeepsRare(AValue)) Rare().GR = AValue;
  }
  double MiscCosts() const { return FRare ? FRare->MiscCosts : 0; }
  void SetMiscCosts(double AValue) {
    if (KeepsRare(AValue)) Rare().MiscCosts = AValue;
  }
  double RevenueAdjustmentsOther() const { return FRare ? FRare->RevenueAdjustmentsOther : 0; }
  void SetRevenueAdjustmentsOther(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsOther = AValue;
  }
  double RevenueAdjustmentsRentReview() const { return FRare ? FRare->RevenueAdjustmentsRentReview : 0; }
  void SetRevenueAdjustmentsRentReview(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsRentReview = AValue;
  }
  double RevenueAdjustmentsFixedUplift() const { return FRare ? FRare->RevenueAdjustmentsFixedUplift : 0; }
  void SetRevenueAdjustmentsFixedUplift(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsFixedUplift = AValue;
  }
  double RevenueAdjustmentsNewLetting() const { return FRare ? FRare->RevenueAdjustmentsNewLetting : 0; }
  void SetRevenueAdjustmentsNewLetting(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsNewLetting = AValue;
  }
  double RevenueAdjustmentsLeaseExpiry() const { return FRare ? FRare->RevenueAdjustmentsLeaseExpiry : 0; }
  void SetRevenueAdjustmentsLeaseExpiry(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsLeaseExpiry = AValue;
  }
  double RevenueAdjustmentsBreakClause() const { return FRare ? FRare->RevenueAdjustmentsBreakClause : 0; }
  void SetRevenueAdjustmentsBreakClause(double AValue) {
    if (KeepsRare(AValue)) Rare().RevenueAdjustmentsBreakClause = AValue;
  }
  double PurchasePrice() const { return FRare ? FRare->PurchasePrice : 0; }
  void SetPurchasePrice(double AValue) {
    if (KeepsRare(AValue)) Rare().PurchasePrice = AValue;
  }
  double SalePrice() const { return FRare ? FRare->SalePrice : 0; }
  void SetSalePrice(double AValue) {
    if (KeepsRare(AValue)) Rare().SalePrice = AValue;
  }
  double PurchaseCosts() const { return FRare ? FRare->PurchaseCosts : 0; }
  void SetPurchaseCosts(double AValue) {
    if (KeepsRare(AValue)) Rare().PurchaseCosts = AValue;
  }
  double SaleCosts() const { return FRare ? FRare->SaleCosts : 0; }
  void SetSaleCosts(double AValue) {
    if (KeepsRare(AValue)) Rare().SaleCosts = AValue;
  }
  double LoanPayments() const { return FRare ? FRare->LoanPayments : 0; }
  void SetLoanPayments(double AValue) {
    if (KeepsRare(AValue)) Rare().LoanPayments = AValue;
  }
  double LoanPrin() const { return FRare ? FRare->LoanPrin : 0; }
  void SetLoanPrin(double AValue) {
    if (KeepsRare(AValue)) Rare().LoanPrin = AValue;
  }
  double LoanPrincipalRemaining() const { return FRare ? FRare->LoanPrincipalRemaining : 0; }
  void SetLoanPrincipalRemaining(double AValue) {
    if (KeepsRare(AValue)) Rare().LoanPrincipalRemaining = AValue;
  }
  double HardCoreValue() const { return FRare ? FRare->HardCoreValue : 0; }
  void SetHardCoreValue(double AValue) {
    if (KeepsRare(AValue)) Rare().HardCoreValue = AValue;
  }
  double TopSliceValue() const { return FRare ? FRare->TopSliceValue : 0; }
  void SetTopSliceValue(double AValue) {
    if (KeepsRare(AValue)) Rare().TopSliceValue = AValue;
  }

  // ---- description lines of the period
  void AddDescription(std::string_view iDesc);
  const std::string& Description(int iIndex) const;
  int NumberOfDescriptions() const { return FRare ? static_cast<int>(FRare->DescriptionCount) : 0; }
  // The lines joined by "; "; empty for the extra period of a DCF record.
  std::string Commentary() const;
  // "dd-mmm-yy to dd-mmm-yy".
  std::string StartAndEndDatesAsText() const;

  // ---- derived figures
  double NetRent() const { return GrossRent - RevenueAdjustment() - GroundRent; }
  double PurchaseAndSaleCosts() const { return PurchaseCosts() + SaleCosts(); }
  double TotalRevenueAdjustments() const;
  double AllCosts() const {
    return PurchaseAndSaleCosts() + TotalRevenueAdjustments() + CapitalExpenditureCosts;
  }
  double NetReceipts() const { return GrossRent - TotalRevenueAdjustments() - LoanPayments(); }
  double TotalCapitalExpenditureCostsToDate() const {
    return TotalCapitalExpenditureCostsBeforePeriod + CapitalExpenditureCosts;
  }
  // With loans for IRR runs and for DCF runs that include loans.
  double NetIncome() const;
  // Annual yields of the period's rent on a basis; 0 for report periods and a zero basis.
  double RunningYieldOnNetRent(double iBasis) const;
  double RunningYieldOnGrossRent(double iBasis) const;

  // ---- revenue-adjustment summaries (owned)
  TORURevAdjSummary* AddRevAdjustmentSummary();
  TORURevAdjSummary* RevenueAdjustmentSummary(int iIndex) const;
  int NumberOfRevenueAdjustments() const {
    return FRare ? static_cast<int>(FRare->RevAdjSummaries.size()) : 0;
  }

 private:
  struct TRareFigures {
    double BalancingPayment = 0;
    double RevenueAdjustment = 0;
    double GR = 0;
    double MiscCosts = 0;
    double RevenueAdjustmentsOther = 0;
    double RevenueAdjustmentsRentReview = 0;
    double RevenueAdjustmentsFixedUplift = 0;
    double RevenueAdjustmentsNewLetting = 0;
    double RevenueAdjustmentsLeaseExpiry = 0;
    double RevenueAdjustmentsBreakClause = 0;
    double PurchasePrice = 0;
    double SalePrice = 0;
    double PurchaseCosts = 0;
    double SaleCosts = 0;
    double LoanPayments = 0;
    double LoanPrin = 0;
    double LoanPrincipalRemaining = 0;
    double HardCoreValue = 0;
    double TopSliceValue = 0;
    // The row's lines are the first DescriptionCount; those after are room
    // an earlier fill left, taken again line by line.
    std::vector<std::string> Descriptions;
    size_t DescriptionCount = 0;
    std::vector<std::unique_ptr<TORURevAdjSummary>> RevAdjSummaries;
  };
  // A value is kept when the block exists or the value is not +0 (which
  // reads the same without one; -0 is kept).
  bool KeepsRare(double AValue) const { return FRare || std::bit_cast<std::uint64_t>(AValue) != 0; }
  TRareFigures& Rare();  // made on first use
  // As a row newly made; a record takes a store's row again so. A block of
  // rare figures is kept, every figure 0 and no line, with its lines' room:
  // a row taken again is mostly filled as before.
  void MakeBlank();
  friend class TORUCFDataRecord;

  double RunningYield(double iPeriodIncome, double iBasis) const;

  std::unique_ptr<TRareFigures> FRare;
};

// The rows of many records, used again build after build. A record takes
// a run of rows; the rows stay the store's, and a row taken again may still
// hold an earlier build's figures: the record makes each blank as it hands it
// out (no free and remake, and no sweep over the block before it is filled).
// The owner keeps the store for as long as any record that took rows from it
// lives, and frees every such record before Recycle.
class TORUCFRowStore {
 public:
  TORUCFRowStore() = default;
  ~TORUCFRowStore();
  TORUCFRowStore(const TORUCFRowStore&) = delete;
  TORUCFRowStore& operator=(const TORUCFRowStore&) = delete;

  // That many rows in a row, each made (blank, or as an earlier build left it).
  TORUCFPeriodData* Take(size_t iCount);
  // Every row free to be taken again; chunks no row was taken from since
  // the last Recycle are given back (all are kept when none was taken).
  void Recycle();

 private:
  struct TChunk {
    TORUCFPeriodData* Room = nullptr;
    size_t Size = 0;
    size_t Made = 0;  // rows made in it so far (a prefix); they live until the chunk goes
  };
  static void Free(TChunk& ioChunk);

  std::vector<TChunk> FChunks;
  size_t FChunk = 0;  // the chunk taken from last
  size_t FTaken = 0;  // rows of it taken
  bool FTakenSinceRecycle = false;
};

class TORUCFDataRecord : public TORUSaveableObject {
 public:
  ORU_NODE_POOL_OPERATORS
  TORUCFDataRecord();
  ~TORUCFDataRecord() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published, plain stores
  double EquivalentYieldWithoutPurchaseCostsWithoutLoans = 0;
  double EquivalentYieldWithoutPurchaseCostsWithLoans = 0;
  double TrueEquivalentYieldWithoutLoans = 0;
  double TrueEquivalentYieldWithLoans = 0;
  double ResidualValueNoDiscount = 0;  // exit value at the end of the cash flow
  double ResidualValueDiscounted = 0;  // the same discounted to the valuation date
  double ResidualValueNoDiscountWithoutPurchaseCosts = 0;
  double ResidualValueDiscountedWithoutPurchaseCosts = 0;
  double ResidualValueNoDiscountWithPurchaseCosts = 0;
  double ResidualValueDiscountedWithPurchaseCosts = 0;
  double InitContractedRent = 0;
  double InitInitialRent = 0;
  TInitialYieldMethod InitYieldMethod = iymContractedRent;
  double ExitLastRentRecieved = 0;
  double ExitLastPassingRent = 0;
  double ExitERVAtValuationEndDate = 0;
  TExitYieldMethod ExitYieldMethod = eyOnLastRentReceived;
  double RevYieldRent = 0;
  double PurchaseCosts = 0;  // rate of the owning holding object's settings set
  bool DontDestroyChildren = false;
  std::string DisplayName;
  TTradOrDCFCalculationType TradOrDCFCalculationType = dcfValueFromYield;
  TValuationPeriod CashflowPeriods = vpMONTHLY;
  bool CashflowPeriodsDifferFromValuation = false;

  // ---- published, with effects
  TStampDutyType StampDutyType() const { return FStampDutyType; }
  void SetStampDutyType(TStampDutyType AValue);  // loads the band list (sdtNone leaves it)
  TValType ValuationType() const { return FValuationType; }
  void SetValuationType(TValType AValue);  // also into every period result
  bool IncludeLoansInDCF() const { return FIncludeLoansInDCF; }
  void SetIncludeLoansInDCF(bool AValue);  // also into every period result

  // ---- references (not owned)
  TORUObject* ORUObject() const { return FORUObject; }
  void SetORUObject(TORUObject* AValue) { FORUObject = AValue; }
  TORUCFDataRecord* Parent() const { return FParent; }
  void SetParent(TORUCFDataRecord* AValue) { FParent = AValue; }

  // The traditional valuation of the object (not owned).
  TORUTraditionalValueBase* TradValuationObject() const { return FTradValuationObject; }
  void SetTradValuationObject(TORUTraditionalValueBase* AValue) { FTradValuationObject = AValue; }
  // The record's own copy of the object's exit calculation (owned).
  TORUResidual* ResidualObject() const { return FResidualObject.get(); }
  void SetResidualObject(std::unique_ptr<TORUResidual> AValue);
  // Gives the rate to the record's exit copy and to every child record, recursively.
  void SetResidualRates(double iRate);

  const TORUBandedCostEntryList& BandList() const { return FBandList; }

  // ---- period results
  // A new period result carrying the record's period type, flags and
  // valuation type, and the capital expenditure of the periods before it.
  TORUCFPeriodData* AddCFPeriodData();
  // Room for that many period results in one block (a record's rows are
  // added once, in order, one per period of the run), taken from the store
  // when one is given (it must outlive the record), else made on the heap.
  void ReserveCFPeriods(int iCount, TORUCFRowStore* iStore = nullptr);
  TORUCFPeriodData* CFPeriodData(int iPeriod) const {  // raises for an index out of range
    if (iPeriod >= 0 && static_cast<size_t>(iPeriod) < FRows.Count) return FRows.Rows + iPeriod;
    return LaterCFPeriodData(iPeriod);
  }
  int NumberOfCFPeriods() const { return static_cast<int>(FRowCount); }

  // ---- child records
  // Appends the child, copying the record's period type into it; owned
  // unless DontDestroyChildren is set.
  virtual void AddChild(TORUCFDataRecord* iChild);
  TORUCFDataRecord* Child(int iIndex) const;  // raises for an index out of range
  int NumberOfChildren() const { return static_cast<int>(FChildren.size()); }
  virtual void DestroyChildren();  // frees every child (when owned) and empties the list

  // The record of the object: this one, else the first depth first over the
  // children in order; null when none (or when the object is null).
  virtual TORUCFDataRecord* GetCFDataRecordForObject(const TORUObject* iORUObject);
  // The record to report at the period type: this one when its periods are
  // of that type, else the record of the same object from a report run (of
  // the portfolio's last valued object, or of the object itself). That record
  // belongs to the file's reporting scenario and goes with the next report run.
  TORUCFDataRecord* GetCFDataRecordForReport(TValuationPeriod iCFPeriodType);

  // ---- values
  double NetIncome(int iPeriod) const;
  double DiscountedNetIncome(int iPeriod) const;
  double DiscountedNetIncomeWithoutLoans(int iPeriod) const;
  double DiscountedNetIncome() const;  // over all periods
  double DiscountedNetIncomeWithoutLoans() const;
  double DCFValueWithoutPurchaseCosts() const;
  virtual double DCFValueWithPurchaseCosts() const;
  // The total of the traditional valuation; 0 without one.
  virtual double GetTraditionalValueWithoutPurchaseCosts() const;
  virtual double GetTraditionalValueWithPurchaseCosts() const;
  virtual double GetPurchaseCostsForSale() const { return PurchaseCosts; }
  double HardCoreValue(int) const { return 0; }
  double TopSliceValue(int) const { return 0; }

  // ---- yields (0 whenever the value divided by is 0)
  double InitYieldRent() const;
  double ExitYieldRent() const;
  double InitYieldValueWithoutPurchaseCostsForMethod(TInitialYieldMethod iInitYieldMethod) const;
  double InitYieldValueWithoutPurchaseCosts() const;
  double InitYieldValueWithPurchaseCosts() const;
  double RevYieldValueWithoutPurchaseCosts() const;
  double RevYieldValueWithPurchaseCosts() const;
  double EquivalentYieldWithoutPurchaseCosts() const;

 protected:
  // The net price within a gross that includes purchase (or, for a sale,
  // sale) costs; banded when a stamp-duty table is in force.
  double NetOfPurchaseCosts(bool iForSale, double iTotal) const;
  // The price grossed up by those costs.
  double GrossUpForPurchaseCosts(bool iForSale, double iPrice) const;
  double InitRentForMethod(TInitialYieldMethod iMethod) const;
  double ExitRentForMethod(TExitYieldMethod iMethod) const;

 private:
  // The value the yields without (or with) purchase costs are taken on.
  double YieldBasisWithoutPurchaseCosts() const;
  double YieldBasisWithPurchaseCosts() const;

  TStampDutyType FStampDutyType = sdtNone;
  TValType FValuationType = vtIRR;
  bool FIncludeLoansInDCF = false;
  TORUObject* FORUObject = nullptr;
  TORUCFDataRecord* FParent = nullptr;
  TORUTraditionalValueBase* FTradValuationObject = nullptr;
  // A block of blank period results, handed out in order.
  struct TRowBlock {
    TORUCFPeriodData* Rows = nullptr;
    size_t Room = 0;      // rows in it
    size_t Count = 0;     // of them handed out
    bool OnHeap = false;  // owned; else a row store's
  };
  TORUCFPeriodData* LaterCFPeriodData(int iPeriod) const;
  TRowBlock& LastRowBlock() { return FMoreRows.empty() ? FRows : FMoreRows.back(); }
  template <class F>
  void ForEachRow(F&& f) const;

  // The period results, in order: the first block's (all of them when
  // ReserveCFPeriods was told the number), then those of the later blocks.
  TRowBlock FRows;
  std::vector<TRowBlock> FMoreRows;
  size_t FRowCount = 0;
  std::unique_ptr<TORUResidual> FResidualObject;
  // From the node pool, as the records themselves.
  std::vector<TORUCFDataRecord*, TORUNodePoolAllocator<TORUCFDataRecord*>> FChildren;
  TORUBandedCostEntryList FBandList;
};

// A record of a cost.
class TORUCostCFDataRecord : public TORUCFDataRecord {
 public:
  TORUCostCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();
};

// A record of a tenancy; its children are cost records.
class TORUTenancyCFDataRecord : public TORUCFDataRecord {
 public:
  TORUTenancyCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();

  TORUCostCFDataRecord* AddCost();
  // The child at the index; raises "Invalid class typecast" when it is not a cost record.
  TORUCostCFDataRecord* Cost(int iIndex) const;
  int NumberOfCosts() const { return NumberOfChildren(); }
};

// A record of a ground rent (head lease).
class TORUGroundRentCFDataRecord : public TORUCFDataRecord {
 public:
  TORUGroundRentCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();
};

// One dated entry of a loan record.
struct TLoanPrincipalRemainingObject {
  double PrincipalRemaining = 0;
  double Payment = 0;
  TDateTime Date = 0;
};

// A record of a loan, with one principal-remaining entry per day.
class TORULoanCFDataRecord : public TORUCFDataRecord {
 public:
  TORULoanCFDataRecord();
  ~TORULoanCFDataRecord() override;
  ORU_DECLARE_CLASS_INFO();

  // The entry of the same whole day (made with payment 0 when missing) takes
  // the principal remaining (the last call of a day wins), adds the payment
  // (payments of a day accumulate) and takes the date.
  void AddPrincipalRemaining(TDateTime iDate, double iPayment, double iPrincipalRemaining);
  // Of the entries not after the whole day of the date, the latest one's
  // figure; 0 when none.
  double GetPrincipalRemainingForDate(TDateTime iDate) const;
  double GetPaymentsForDate(TDateTime iDate) const;

  int NumberOfPrincipalRemainingEntries() const { return static_cast<int>(FEntries.size()); }
  const TLoanPrincipalRemainingObject& PrincipalRemainingEntry(int iIndex) const;

 private:
  const TLoanPrincipalRemainingObject* EntryForDate(TDateTime iDate) const;

  std::vector<std::unique_ptr<TLoanPrincipalRemainingObject>> FEntries;
  std::map<long long, size_t> FEntryOfDay;  // whole day -> its entry
};

class TORUEstateCFDataRecord;

// A record of a holding object: child records of every kind, purchase and sale data.
class TORUHoldingObjectCFDataRecord : public TORUCFDataRecord {
 public:
  TORUHoldingObjectCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();

  // ---- published (copied from the holding object by an IRR scenario)
  double PurchasePrice = 0;
  double SalePrice = 0;
  TDateTime PurchaseDate = 0;
  TDateTime SaleDate = 0;
  bool DifferentCostsForIRRExit = false;
  double IRRExitPurchaseCosts = 0;

  void AddChild(TORUCFDataRecord* iChild) override;
  void DestroyChildren() override;

  TORUTenancyCFDataRecord* AddTenancy();
  TORUCostCFDataRecord* AddCost();
  TORUGroundRentCFDataRecord* AddGroundRent();
  TORULoanCFDataRecord* AddLoan();
  virtual TORUEstateCFDataRecord* AddEstate();

  // The i-th child record of the kind (counting from 0); null when there are
  // fewer, except GroundRent, which raises.
  TORUTenancyCFDataRecord* Tenancy(int i) const;
  TORUCostCFDataRecord* Cost(int i) const;
  TORUGroundRentCFDataRecord* GroundRent(int i) const;
  TORULoanCFDataRecord* Loan(int i) const;
  virtual TORUEstateCFDataRecord* Estate(int i) const;
  int NumberOfTenancies() const { return static_cast<int>(FTenancies.size()); }
  int NumberOfCosts() const { return static_cast<int>(FCosts.size()); }
  int NumberOfGroundRents() const { return static_cast<int>(FGroundRents.size()); }
  int NumberOfLoans() const { return static_cast<int>(FLoans.size()); }
  int NumberOfEstates() const { return static_cast<int>(FEstates.size()); }

  double GetPurchaseCostsForSale() const override;

  // ---- purchase and sale yields and prices
  double GetPurchInitYieldFromPrice(double iPurch) const;
  double GetPurchInitYieldFromPriceForMethod(TInitialYieldMethod iInitYieldMethod, double iPurch) const;
  double GetPurchPriceFromInitialYield(double iInitialYield) const;  // the yield must not be 0
  double GetSaleInitYieldFromPrice(double iSale) const;
  double GetSaleInitYieldFromPriceForMethod(TExitYieldMethod iMethod, double iSale) const;
  double GetSalePriceFromInitYield(double iInitYield) const;  // the yield must not be 0

  double GetTotalOfTenancyDCFValuations() const;
  double GetTotalOfTenancyTradValuations() const;
  double GetPurchaseCostsValueDCF() const;
  double GetPurchaseCostsValueTrad() const;

  // ---- loans
  // The record's own principal remaining in the period plus that of the
  // loans held one level up (its parent's loan records).
  double GetTotalLoanRemainingPrincipalForPeriod(int iPeriod) const;
  // Over the record's loans and, recursively, its holding-object children.
  double GetLoanRemainingPrincipalForDate(TDateTime iDate) const;
  double GetLoanPaymentsForDate(TDateTime iDate) const;

 private:
  std::vector<TORUTenancyCFDataRecord*> FTenancies;
  std::vector<TORUCostCFDataRecord*> FCosts;
  std::vector<TORUGroundRentCFDataRecord*> FGroundRents;
  std::vector<TORULoanCFDataRecord*> FLoans;
  std::vector<TORUEstateCFDataRecord*> FEstates;
  std::vector<TORUHoldingObjectCFDataRecord*> FHoldings;
};

class TORUEstateCFDataRecord : public TORUHoldingObjectCFDataRecord {
 public:
  TORUEstateCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();
};

class TORUPortfolioCFDataRecord : public TORUHoldingObjectCFDataRecord {
 public:
  TORUPortfolioCFDataRecord() = default;
  ORU_DECLARE_CLASS_INFO();

  // Set on the main record of a portfolio aggregate scenario.
  bool IsAggregateScenario = false;

  // The sum over the children for an aggregate scenario.
  double DCFValueWithPurchaseCosts() const override;
};
