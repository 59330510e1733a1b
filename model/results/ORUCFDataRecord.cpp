/*
 * Holds the results of a cash-flow valuation as a tree of records, each with a row per period, and
 * derives values, prices and yields from them. Rows lie in blocks taken from the heap or from a
 * row store that successive builds reuse, and a block does not move once made. Rows and children
 * copy settings from their record when added, so a record is set up first, then attached, then
 * filled in period order. Values flow from the rows' discounted incomes to a total, then net of
 * purchase costs, then into yields. Holding records add lists by kind over the children they own.
 */
#include "model/results/ORUCFDataRecord.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>

#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

// Being noreturn, it lets a function that returns a value end with this call.
[[noreturn]] void IndexOutOfBounds(int iIndex) {
  throw Exception("List index out of bounds (" + std::to_string(iIndex) + ")");
}

// Drops the time of day, so that two moments on one day share a key in the loan entries.
long long WholeDay(TDateTime iDate) { return static_cast<long long>(std::trunc(iDate)); }

// A value of 0 gives a ratio of 0, so a yield on nothing comes out as 0 and not as infinity or
// NaN.
double Ratio(double iRent, double iValue) { return iValue == 0 ? 0 : iRent / iValue; }

}  // namespace

// ---- TORURevAdjSummary ---------------------------------------------------------------
// Result nodes take no ORUID: a run makes hundreds of thousands of them.
TORURevAdjSummary::TORURevAdjSummary(TORUSaveableObject* AParent) : TORUSaveableObject(TRunTimeNode{}) {
  if (AParent) SetParentID(AParent->ORUID());
}

const TORUClassInfo& TORURevAdjSummary::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORURevAdjSummary::StaticClassInfo() {
  // A local static is built on the first call and initialised once even when threads race for it;
  // later calls return the same object.
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORURevAdjSummary, TORUSaveableObject>("TORURevAdjSummary");
  return info;
}

// ---- TORUCFPeriodData ----------------------------------------------------------------------
TORUCFPeriodData::TORUCFPeriodData() : TORUSaveableObject(TRunTimeNode{}) {}
TORUCFPeriodData::~TORUCFPeriodData() = default;
// A figure that few rows need belongs in TRareFigures, which hangs off the row by a pointer, so
// that the row itself keeps within this limit.
static_assert(sizeof(TORUCFPeriodData) <= 144,
              "a result row stays small: a run makes one per period of every record");

const TORUClassInfo& TORUCFPeriodData::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUCFPeriodData::StaticClassInfo() {
  using P = TORUCFPeriodData;
  static const TORUClassInfo info =
      TORUClassInfo::Make<P, TORUSaveableObject>("TORUCFPeriodData", [](TORUPropertyTable<P>& p) {
        p.Date("StartDate", &P::StartDate);
        p.Date("EndDate", &P::EndDate);
        p.Integer("PeriodNumber", &P::PeriodNumber);
        p.Boolean("ExtraPeriod", &P::ExtraPeriod);
        p.Enum("CashflowPeriods", &P::CashflowPeriods);
        p.Boolean("CashflowPeriodsDifferFromValuation", &P::CashflowPeriodsDifferFromValuation);
        p.Double("GrossRent", &P::GrossRent);
        p.Double("BalancingPayment", &P::BalancingPayment, &P::SetBalancingPayment);
        p.Double("RevenueAdjustment", &P::RevenueAdjustment, &P::SetRevenueAdjustment);
        p.Double("ERVAtStart", &P::ERVAtStart);
        p.Double("ERVAtEnd", &P::ERVAtEnd);
        p.Double("GroundRent", &P::GroundRent);
        p.Double("GR", &P::GR, &P::SetGR);
        p.Double("MiscCosts", &P::MiscCosts, &P::SetMiscCosts);
        // The six adjustments from here on are held in TRareFigures, which a row may lack, so they
        // are registered by getter and setter instead of by a pointer to a member of the row.
        p.Double("RevenueAdjustmentsOther", &P::RevenueAdjustmentsOther, &P::SetRevenueAdjustmentsOther);
        p.Double("RevenueAdjustmentsRentReview", &P::RevenueAdjustmentsRentReview,
                 &P::SetRevenueAdjustmentsRentReview);
        p.Double("RevenueAdjustmentsFixedUplift", &P::RevenueAdjustmentsFixedUplift,
                 &P::SetRevenueAdjustmentsFixedUplift);
        p.Double("RevenueAdjustmentsNewLetting", &P::RevenueAdjustmentsNewLetting,
                 &P::SetRevenueAdjustmentsNewLetting);
        p.Double("RevenueAdjustmentsLeaseExpiry", &P::RevenueAdjustmentsLeaseExpiry,
                 &P::SetRevenueAdjustmentsLeaseExpiry);
        p.Double("RevenueAdjustmentsBreakClause", &P::RevenueAdjustmentsBreakClause,
                 &P::SetRevenueAdjustmentsBreakClause);
        p.Double("CapitalExpenditureCosts", &P::CapitalExpenditureCosts);
        p.Double("TotalCapitalExpenditureCostsBeforePeriod", &P::TotalCapitalExpenditureCostsBeforePeriod);
        p.Double("PurchasePrice", &P::PurchasePrice, &P::SetPurchasePrice);
        p.Double("SalePrice", &P::SalePrice, &P::SetSalePrice);
        p.Double("PurchaseCosts", &P::PurchaseCosts, &P::SetPurchaseCosts);
        p.Double("SaleCosts", &P::SaleCosts, &P::SetSaleCosts);
        p.Double("LoanPayments", &P::LoanPayments, &P::SetLoanPayments);
        p.Double("LoanPrin", &P::LoanPrin, &P::SetLoanPrin);
        p.Double("LoanPrincipalRemaining", &P::LoanPrincipalRemaining, &P::SetLoanPrincipalRemaining);
        p.Double("NetIncomeWithoutLoans", &P::NetIncomeWithoutLoans);
        p.Double("NetIncomeWithLoans", &P::NetIncomeWithLoans);
        p.Double("HardCoreValue", &P::HardCoreValue, &P::SetHardCoreValue);
        p.Double("TopSliceValue", &P::TopSliceValue, &P::SetTopSliceValue);
        p.Double("DiscountedNetIncome", &P::DiscountedNetIncome);
        p.Double("DiscountedNetIncomeWithoutLoans", &P::DiscountedNetIncomeWithoutLoans);
        p.Enum("ValuationType", &P::ValuationType);
        p.Boolean("IncludeLoansInDCF", &P::IncludeLoansInDCF);
      });
  return info;
}

// Every field set back in place; a row given a name or id is made anew.
void TORUCFPeriodData::MakeBlank() {
  // Rebuilding at the same address keeps the block's pointer to the row good. The early return is
  // enough because the new row starts blank; its descriptions and their memory go with the old
  // one.
  if (HasIdentity()) {
    this->~TORUCFPeriodData();
    new (this) TORUCFPeriodData();
    return;
  }
  // The list has to cover the fields held in the row itself: one left out would carry an earlier
  // build's figure into the next when a store's row is used again.
  FTag = 0;
  StartDate = 0;
  EndDate = 0;
  PeriodNumber = 0;
  // AddCFPeriodData overwrites this, the valuation type and the two flags on periods and loans
  // with the record's own settings straight after blanking.
  CashflowPeriods = vpMONTHLY;
  ValuationType = vtIRR;
  ExtraPeriod = false;
  CashflowPeriodsDifferFromValuation = false;
  IncludeLoansInDCF = false;
  GrossRent = 0;
  ERVAtStart = 0;
  ERVAtEnd = 0;
  GroundRent = 0;
  CapitalExpenditureCosts = 0;
  TotalCapitalExpenditureCostsBeforePeriod = 0;
  NetIncomeWithoutLoans = 0;
  NetIncomeWithLoans = 0;
  DiscountedNetIncome = 0;
  DiscountedNetIncomeWithoutLoans = 0;
  if (FRare) {
    TRareFigures& rare = *FRare;
    // The texts are moved aside and put back so that AddDescription can write into strings that
    // already have memory. The adjustment summaries are not kept: they are destroyed here, and
    // pointers to them from AddRevAdjustmentSummary end with them.
    std::vector<std::string> lines = std::move(rare.Descriptions);
    rare = TRareFigures();
    rare.Descriptions = std::move(lines);
  }
}

// The rare figures are allocated on first use. Readers such as TotalRevenueAdjustments test FRare
// instead of calling this, so that reading a plain row allocates nothing.
TORUCFPeriodData::TRareFigures& TORUCFPeriodData::Rare() {
  if (!FRare) FRare = std::make_unique<TRareFigures>();
  return *FRare;
}

// DescriptionCount, not the size of the vector, says how many texts are current, as MakeBlank
// leaves old strings in place. With three strings kept and a count of 0, the first call overwrites
// the first string and makes the count 1; the other two stay out of sight.
void TORUCFPeriodData::AddDescription(std::string_view iDesc) {
  TRareFigures& rare = Rare();
  if (rare.DescriptionCount < rare.Descriptions.size())
    rare.Descriptions[rare.DescriptionCount].assign(iDesc);
  else
    rare.Descriptions.emplace_back(iDesc);
  ++rare.DescriptionCount;
}

const std::string& TORUCFPeriodData::Description(int iIndex) const {
  // The check has to come first, because the line after it uses FRare without a null test of its
  // own.
  if (iIndex < 0 || iIndex >= NumberOfDescriptions()) IndexOutOfBounds(iIndex);
  return FRare->Descriptions[static_cast<size_t>(iIndex)];
}

// Joins the current descriptions with "; ", so "Void" and "Review" give "Void; Review". An extra
// period of a DCF valuation gives an empty text even when it has descriptions.
std::string TORUCFPeriodData::Commentary() const {
  if (ExtraPeriod && ValuationType == vtDCF) return {};
  std::string text;
  if (!FRare) return text;
  // Runs to DescriptionCount and not to the end of the vector, where texts of an earlier build may
  // remain.
  for (size_t i = 0; i < FRare->DescriptionCount; ++i) {
    const std::string& d = FRare->Descriptions[i];
    text = text.empty() ? d : text + "; " + d;
  }
  return text;
}

std::string TORUCFPeriodData::StartAndEndDatesAsText() const {
  return FormatDateTime("dd-mmm-yy", StartDate) + " to " + FormatDateTime("dd-mmm-yy", EndDate);
}

// Adds the six adjustments by cause; the separate RevenueAdjustment figure is not part of the sum.
// A row without rare figures has none of them and gives 0.
double TORUCFPeriodData::TotalRevenueAdjustments() const {
  if (!FRare) return 0;
  const TRareFigures& r = *FRare;
  return r.RevenueAdjustmentsOther + r.RevenueAdjustmentsFixedUplift + r.RevenueAdjustmentsNewLetting +
         r.RevenueAdjustmentsRentReview + r.RevenueAdjustmentsLeaseExpiry + r.RevenueAdjustmentsBreakClause;
}

// An IRR valuation takes the income after loans whatever the loan flag says, a DCF valuation
// follows the flag, and other types leave loans out. The type and flag are the row's own copies,
// which the record's setters keep in step.
double TORUCFPeriodData::NetIncome() const {
  const bool withLoans = ValuationType == vtIRR || (ValuationType == vtDCF && IncludeLoansInDCF);
  return withLoans ? NetIncomeWithLoans : NetIncomeWithoutLoans;
}

// Divides the period's income by the basis and turns that periodic rate into an annual one: an
// income of 25 on a basis of 1,000 goes in as 0.025. The result is 0 for a basis of 0, and also
// when the cash-flow periods differ from the valuation's.
double TORUCFPeriodData::RunningYield(double iPeriodIncome, double iBasis) const {
  if (CashflowPeriodsDifferFromValuation || iBasis == 0) return 0;
  return AnnualRateFromPeriodic(CashflowPeriods, iPeriodIncome / iBasis);
}

double TORUCFPeriodData::RunningYieldOnNetRent(double iBasis) const {
  // Loan payments come off here but not in the yield on gross rent.
  return RunningYield(NetRent() - GR() - LoanPayments(), iBasis);
}

double TORUCFPeriodData::RunningYieldOnGrossRent(double iBasis) const {
  return RunningYield(GrossRent - GR(), iBasis);
}

// Each summary has its own allocation, so the pointer returned stays good while further summaries
// are added. The row owns it, and it lasts until the row is blanked or destroyed.
TORURevAdjSummary* TORUCFPeriodData::AddRevAdjustmentSummary() {
  auto& summaries = Rare().RevAdjSummaries;
  summaries.push_back(std::make_unique<TORURevAdjSummary>(this));
  return summaries.back().get();
}

TORURevAdjSummary* TORUCFPeriodData::RevenueAdjustmentSummary(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfRevenueAdjustments()) IndexOutOfBounds(iIndex);
  return FRare->RevAdjSummaries[static_cast<size_t>(iIndex)].get();
}

// ---- TORUCFRowStore ------------------------------------------------------------------------
namespace {

// Gives raw memory without running a constructor; rows have to be made in it by placement new
// before use.
TORUCFPeriodData* NewRoom(size_t iRows) { return std::allocator<TORUCFPeriodData>().allocate(iRows); }
// Needs the rows destroyed beforehand and the same count that NewRoom was given, as the standard
// allocator requires.
void FreeRoom(TORUCFPeriodData* iRoom, size_t iRows) {
  std::allocator<TORUCFPeriodData>().deallocate(iRoom, iRows);
}

}  // namespace

// Ends the rows of each record that took its blocks here, so the store must outlast any reading of
// those rows. A record's destructor leaves such blocks alone and can run later.
TORUCFRowStore::~TORUCFRowStore() {
  for (TChunk& c : FChunks) Free(c);
}

void TORUCFRowStore::Free(TChunk& ioChunk) {
  // Rows from Made up to Size are still raw memory and have no object to destroy.
  for (size_t i = 0; i < ioChunk.Made; ++i) ioChunk.Room[i].TORUCFPeriodData::~TORUCFPeriodData();
  FreeRoom(ioChunk.Room, ioChunk.Size);
  ioChunk = {};
}

// Hands out iCount rows that lie side by side in one chunk. Where the current chunk has too little
// left, its tail is passed over until the next Recycle: with 50 of 64 rows taken, a request for 20
// moves on to the next chunk.
TORUCFPeriodData* TORUCFRowStore::Take(size_t iCount) {
  FTakenSinceRecycle = true;
  while (FChunk < FChunks.size() && FChunks[FChunk].Size - FTaken < iCount) {
    ++FChunk;
    FTaken = 0;
  }
  if (FChunk == FChunks.size()) {
    // Each new chunk as large as all before it: few chunks, whatever the build.
    size_t size = 64;
    // Adding the earlier sizes to the starting 64 gives chunks of 64, 128 and 256 rows while
    // requests are small. A larger request sets the size itself, so a first request for 500 makes
    // a chunk of 500.
    for (const TChunk& c : FChunks) size += c.Size;
    size = std::max(size, iCount);
    FChunks.push_back({NewRoom(size), size, 0});
  }
  // The reference is taken after the push_back above, which may move the chunks' descriptions.
  TChunk& chunk = FChunks[FChunk];
  TORUCFPeriodData* rows = chunk.Room + FTaken;
  FTaken += iCount;
  // Rows never made are made now; those of an earlier build are left as they
  // are, for the taker to blank one by one as it hands them out.
  for (TORUCFPeriodData* row = chunk.Room + std::max(chunk.Made, FTaken - iCount); row < chunk.Room + FTaken;
       ++row)
    new (row) TORUCFPeriodData();
  // Made marks how far rows were ever constructed and does not go back when a build takes fewer.
  // With 40 made and 30 taken, a request for 20 constructs rows 40 to 49, leaves 30 to 39 as they
  // were and raises Made to 50.
  chunk.Made = std::max(chunk.Made, FTaken);
  return rows;
}

// Starts handing out from the first row again, so records of the last build must be done with
// their rows. The rows in the chunks kept stay constructed, along with the memory of their texts.
void TORUCFRowStore::Recycle() {
  // Chunks beyond the last one used go back to the heap. The flag guards a second Recycle in a
  // row: FChunk is then 0, and the loop would free each chunk but the first although no build had
  // shown them to be unneeded.
  if (FTakenSinceRecycle) {
    while (FChunks.size() > FChunk + 1) {
      Free(FChunks.back());
      FChunks.pop_back();
    }
  }
  FChunk = 0;
  FTaken = 0;
  FTakenSinceRecycle = false;
}

// ---- TORUCFDataRecord ----------------------------------------------------------------------
TORUCFDataRecord::TORUCFDataRecord() : TORUSaveableObject(TRunTimeNode{}) {}

TORUCFDataRecord::~TORUCFDataRecord() {
  auto free = [](TRowBlock& b) {
    // Rows taken from a store belong to the store and are neither destroyed nor freed here.
    if (!b.OnHeap) return;
    // Runs over Room and not Count, since ReserveCFPeriods constructs a heap block's rows all at
    // once, filled or not.
    for (size_t i = 0; i < b.Room; ++i) b.Rows[i].TORUCFPeriodData::~TORUCFPeriodData();
    FreeRoom(b.Rows, b.Room);
  };
  free(FRows);
  for (TRowBlock& b : FMoreRows) free(b);
  FResidualObject.reset();
  // Deleting a child deletes its own children in turn. With the flag set, the children are left
  // alive and whoever else holds them must delete them.
  if (!DontDestroyChildren) {
    for (TORUCFDataRecord* child : FChildren) delete child;
  }
  FChildren.clear();
}

const TORUClassInfo& TORUCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUCFDataRecord::StaticClassInfo() {
  using R = TORUCFDataRecord;
  static const TORUClassInfo info =
      TORUClassInfo::Make<R, TORUSaveableObject>("TORUCFDataRecord", [](TORUPropertyTable<R>& p) {
        p.Double("EquivalentYieldWithoutPurchaseCostsWithoutLoans",
                 &R::EquivalentYieldWithoutPurchaseCostsWithoutLoans);
        p.Double("EquivalentYieldWithoutPurchaseCostsWithLoans",
                 &R::EquivalentYieldWithoutPurchaseCostsWithLoans);
        p.Double("TrueEquivalentYieldWithoutLoans", &R::TrueEquivalentYieldWithoutLoans);
        p.Double("TrueEquivalentYieldWithLoans", &R::TrueEquivalentYieldWithLoans);
        p.Double("ResidualValueNoDiscount", &R::ResidualValueNoDiscount);
        p.Double("ResidualValueDiscounted", &R::ResidualValueDiscounted);
        p.Double("ResidualValueNoDiscountWithoutPurchaseCosts",
                 &R::ResidualValueNoDiscountWithoutPurchaseCosts);
        p.Double("ResidualValueDiscountedWithoutPurchaseCosts",
                 &R::ResidualValueDiscountedWithoutPurchaseCosts);
        p.Double("ResidualValueNoDiscountWithPurchaseCosts", &R::ResidualValueNoDiscountWithPurchaseCosts);
        p.Double("ResidualValueDiscountedWithPurchaseCosts", &R::ResidualValueDiscountedWithPurchaseCosts);
        p.Double("InitContractedRent", &R::InitContractedRent);
        p.Double("InitInitialRent", &R::InitInitialRent);
        p.Enum("InitYieldMethod", &R::InitYieldMethod);
        p.Double("ExitLastRentRecieved", &R::ExitLastRentRecieved);
        p.Double("ExitLastPassingRent", &R::ExitLastPassingRent);
        p.Double("ExitERVAtValuationEndDate", &R::ExitERVAtValuationEndDate);
        p.Enum("ExitYieldMethod", &R::ExitYieldMethod);
        p.Double("RevYieldRent", &R::RevYieldRent);
        p.Double("PurchaseCosts", &R::PurchaseCosts);
        // Goes through the setter so that the bands are filled to match the type. ValuationType
        // and IncludeLoansInDCF below do the same because the rows hold copies of them.
        p.Enum("StampDutyType", &R::StampDutyType, &R::SetStampDutyType);
        p.Boolean("DontDestroyChildren", &R::DontDestroyChildren);
        p.String("DisplayName", &R::DisplayName);
        p.Enum("ValuationType", &R::ValuationType, &R::SetValuationType);
        p.Enum("TradOrDCFCalculationType", &R::TradOrDCFCalculationType);
        p.Enum("CashflowPeriods", &R::CashflowPeriods);
        p.Boolean("CashflowPeriodsDifferFromValuation", &R::CashflowPeriodsDifferFromValuation);
        p.Boolean("IncludeLoansInDCF", &R::IncludeLoansInDCF, &R::SetIncludeLoansInDCF);
      });
  return info;
}

// Choosing a type replaces the bands with that type's defaults. For sdtNone the old bands stay in
// the list, which has no effect on prices: NetOfPurchaseCosts and GrossUpForPurchaseCosts test the
// type before they turn to the bands.
void TORUCFDataRecord::SetStampDutyType(TStampDutyType AValue) {
  FStampDutyType = AValue;
  switch (AValue) {
    case sdtNone:
      break;
    case sdtEngResi:
      FBandList.SetUpUKDefaults(true, false);
      break;
    case sdtEngCom:
      FBandList.SetUpUKDefaults(false, false);
      break;
    case sdtScotResi:
      FBandList.SetUpScottishDefaults(true);
      break;
    case sdtScotCom:
      FBandList.SetUpScottishDefaults(false);
      break;
    case sdtEngCom2016:
      FBandList.SetUpUKDefaults2016();
      break;
  }
}

// Visits the filled rows in period order, the first block and then the later ones, and passes over
// reserved rows not yet handed out. It is const but gives access to change the rows, which the
// setters below rely on.
template <class F>
void TORUCFDataRecord::ForEachRow(F&& f) const {
  for (size_t i = 0; i < FRows.Count; ++i) f(FRows.Rows[i]);
  for (const TRowBlock& b : FMoreRows)
    for (size_t i = 0; i < b.Count; ++i) f(b.Rows[i]);
}

// Passes the type on to the rows already added, because each row picks its net income by its own
// copy. Child records are not touched and need their own call.
void TORUCFDataRecord::SetValuationType(TValType AValue) {
  FValuationType = AValue;
  ForEachRow([AValue](TORUCFPeriodData& p) { p.ValuationType = AValue; });
}

void TORUCFDataRecord::SetIncludeLoansInDCF(bool AValue) {
  FIncludeLoansInDCF = AValue;
  ForEachRow([AValue](TORUCFPeriodData& p) { p.IncludeLoansInDCF = AValue; });
}

// Hands out the next row, blank but for the settings and the running total. Finish a period's
// capital expenditure before adding the next period: the total is read from the last row at this
// moment and is not worked out again later.
TORUCFPeriodData* TORUCFDataRecord::AddCFPeriodData() {
  // Periods are filled in order, so the last one's running total carries all earlier ones.
  double capExBefore = 0;
  if (FRowCount > 0) {
    const TORUCFPeriodData& last = *CFPeriodData(static_cast<int>(FRowCount - 1));
    // A last row with 100 before it and 50 of its own starts the new row at 150.
    capExBefore = last.TotalCapitalExpenditureCostsBeforePeriod + last.CapitalExpenditureCosts;
  }
  // Without a reservation the blocks hold 4, 4, 8 and 16 rows, doubling the total each time, which
  // keeps the walk in LaterCFPeriodData short.
  if (LastRowBlock().Count == LastRowBlock().Room) ReserveCFPeriods(std::max<int>(4, NumberOfCFPeriods()));
  // Fetched again after the reservation, which may have added a new last block.
  TRowBlock& block = LastRowBlock();
  TORUCFPeriodData* period = block.Rows + block.Count++;
  ++FRowCount;
  // A store's row may hold an earlier build's figures: made blank here, where
  // the row is about to be filled, not in a sweep of the whole block before.
  if (!block.OnHeap) period->MakeBlank();
  // CashflowPeriods and the flag after it are plain fields, so a later change on the record does
  // not reach rows already added; set them before the first row.
  period->CashflowPeriods = CashflowPeriods;
  period->CashflowPeriodsDifferFromValuation = CashflowPeriodsDifferFromValuation;
  period->IncludeLoansInDCF = FIncludeLoansInDCF;
  period->ValuationType = FValuationType;
  period->TotalCapitalExpenditureCostsBeforePeriod = capExBefore;
  return period;
}

// Makes room for iCount more rows, in a block of their own when the last one has too few left.
// Existing rows are not moved, so pointers from AddCFPeriodData stay good; spare rows in the
// earlier block are then no longer filled. A count of 0 or less does nothing.
void TORUCFDataRecord::ReserveCFPeriods(int iCount, TORUCFRowStore* iStore) {
  const TRowBlock& last = LastRowBlock();
  if (iCount <= 0 || static_cast<size_t>(iCount) <= last.Room - last.Count) return;
  const auto count = static_cast<size_t>(iCount);
  // Room in the list is secured before the rows are allocated, so that the push_back below cannot
  // fail and lose a block nobody else points to.
  if (FRows.Room != 0) FMoreRows.reserve(FMoreRows.size() + 1);
  // A store's rows come constructed but perhaps with old figures, which AddCFPeriodData blanks; a
  // heap block comes raw and is constructed below.
  TRowBlock block{iStore ? iStore->Take(count) : NewRoom(count), count, 0, !iStore};
  // Made all at once: one sweep over the block's memory.
  if (!iStore)
    for (size_t i = 0; i < count; ++i) new (block.Rows + i) TORUCFPeriodData();
  if (FRows.Room == 0)
    FRows = block;
  else
    FMoreRows.push_back(block);
}

// Finds a row beyond the first block and must not be asked for one inside it, as the unsigned
// subtraction would wrap round. With blocks of 4, 4 and 8 filled rows, period 9 becomes index 5
// after the first block and 1 after the second, the second row of the third block.
TORUCFPeriodData* TORUCFDataRecord::LaterCFPeriodData(int iPeriod) const {
  if (iPeriod < 0 || iPeriod >= NumberOfCFPeriods()) IndexOutOfBounds(iPeriod);
  auto index = static_cast<size_t>(iPeriod) - FRows.Count;
  for (const TRowBlock& b : FMoreRows) {
    if (index < b.Count) return b.Rows + index;
    index -= b.Count;
  }
  IndexOutOfBounds(iPeriod);
}

// Takes ownership of the child, unless DontDestroyChildren is set when this record dies. The child
// gets the period settings as they are now, so attach it before adding its rows; the valuation
// type and loan flag are not passed on. A null child is ignored.
void TORUCFDataRecord::AddChild(TORUCFDataRecord* iChild) {
  if (!iChild) return;
  iChild->CashflowPeriods = CashflowPeriods;
  iChild->CashflowPeriodsDifferFromValuation = CashflowPeriodsDifferFromValuation;
  FChildren.push_back(iChild);
}

TORUCFDataRecord* TORUCFDataRecord::Child(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfChildren()) IndexOutOfBounds(iIndex);
  return FChildren[static_cast<size_t>(iIndex)];
}

// Deletes the children at once, without consulting DontDestroyChildren; pointers to them or to
// their rows are dead afterwards.
void TORUCFDataRecord::DestroyChildren() {
  for (TORUCFDataRecord* child : FChildren) delete child;
  FChildren.clear();
}

// Searches this record, then each child's whole subtree in order, comparing object pointers and
// not ids or names. The first match wins, and null means that no record here belongs to the
// object.
TORUCFDataRecord* TORUCFDataRecord::GetCFDataRecordForObject(const TORUObject* iORUObject) {
  if (!iORUObject) return nullptr;
  if (FORUObject == iORUObject) return this;
  for (TORUCFDataRecord* child : FChildren) {
    if (TORUCFDataRecord* found = child->GetCFDataRecordForObject(iORUObject)) return found;
  }
  return nullptr;
}

double TORUCFDataRecord::NetIncome(int iPeriod) const { return CFPeriodData(iPeriod)->NetIncome(); }

double TORUCFDataRecord::DiscountedNetIncome(int iPeriod) const {
  return CFPeriodData(iPeriod)->DiscountedNetIncome;
}

double TORUCFDataRecord::DiscountedNetIncomeWithoutLoans(int iPeriod) const {
  return CFPeriodData(iPeriod)->DiscountedNetIncomeWithoutLoans;
}

// Adds this record's own rows; children are not included.
double TORUCFDataRecord::DiscountedNetIncome() const {
  double total = 0;
  ForEachRow([&total](const TORUCFPeriodData& p) { total += p.DiscountedNetIncome; });
  return total;
}

double TORUCFDataRecord::DiscountedNetIncomeWithoutLoans() const {
  double total = 0;
  ForEachRow([&total](const TORUCFPeriodData& p) { total += p.DiscountedNetIncomeWithoutLoans; });
  return total;
}

// Adds the discounted residual to the discounted incomes: incomes of 900,000 and a residual of
// 600,000 give 1,500,000. The loan flag decides which column of discounted income counts.
double TORUCFDataRecord::DCFValueWithoutPurchaseCosts() const {
  return (FIncludeLoansInDCF ? DiscountedNetIncome() : DiscountedNetIncomeWithoutLoans()) +
         ResidualValueDiscounted;
}

double TORUCFDataRecord::DCFValueWithPurchaseCosts() const {
  return NetOfPurchaseCosts(false, DCFValueWithoutPurchaseCosts());
}

double TORUCFDataRecord::GetTraditionalValueWithoutPurchaseCosts() const {
  // A record without a traditional valuation counts as worth 0, and the yields on it then come out
  // as 0 through Ratio.
  return FTradValuationObject ? FTradValuationObject->GetTotalValue() : 0;
}

void TORUCFDataRecord::SetResidualObject(std::unique_ptr<TORUResidual> AValue) {
  FResidualObject = std::move(AValue);
}

// Sets the rate throughout the subtree. A record without a residual object is passed over, but its
// children are still visited.
void TORUCFDataRecord::SetResidualRates(double iRate) {
  if (FResidualObject) FResidualObject->SetRates(iRate);
  for (TORUCFDataRecord* child : FChildren) child->SetResidualRates(iRate);
}

double TORUCFDataRecord::GetTraditionalValueWithPurchaseCosts() const {
  return NetOfPurchaseCosts(false, GetTraditionalValueWithoutPurchaseCosts());
}

// Finds the price that, with purchase costs added, comes to iTotal. At a flat rate of 5%,
// 1,050,000 gives 1,050,000 / 1.05 = 1,000,000. With stamp duty the costs depend on the price
// being sought, so the band list works it out.
double TORUCFDataRecord::NetOfPurchaseCosts(bool iForSale, double iTotal) const {
  const double rate = iForSale ? GetPurchaseCostsForSale() : PurchaseCosts;
  if (FStampDutyType != sdtNone) return FBandList.GetOriginalCostIncludingPurchaseCosts(false, rate, iTotal);
  return iTotal / (1 + rate);
}

// Goes the other way from NetOfPurchaseCosts: the price plus its costs, 1,000,000 at 5% giving
// 1,050,000. The banded duty on the bare price is added on top of the flat rate.
double TORUCFDataRecord::GrossUpForPurchaseCosts(bool iForSale, double iPrice) const {
  const double rate = iForSale ? GetPurchaseCostsForSale() : PurchaseCosts;
  double gross = iPrice * (1 + rate);
  if (FStampDutyType != sdtNone) gross += FBandList.TotalCosts(false, iPrice);
  return gross;
}

double TORUCFDataRecord::InitRentForMethod(TInitialYieldMethod iMethod) const {
  // Any method other than iymInitialRent falls to the contracted rent.
  return iMethod == iymInitialRent ? InitInitialRent : InitContractedRent;
}

// A method outside the three listed gives a rent of 0 and so a yield of 0. There is no default
// label, so a compiler can warn when a new method is not handled.
double TORUCFDataRecord::ExitRentForMethod(TExitYieldMethod iMethod) const {
  switch (iMethod) {
    case eyOnLastRentReceived:
      return ExitLastRentRecieved;
    case eyOnLastRentPassing:
      return ExitLastPassingRent;
    case eyOnERVAtValuationEndDate:
      return ExitERVAtValuationEndDate;
  }
  return 0;
}

double TORUCFDataRecord::InitYieldRent() const { return InitRentForMethod(InitYieldMethod); }

double TORUCFDataRecord::ExitYieldRent() const { return ExitRentForMethod(ExitYieldMethod); }

// Traditional valuations divide by the traditional value; both IRR and DCF valuations divide by
// the DCF value.
double TORUCFDataRecord::YieldBasisWithoutPurchaseCosts() const {
  return FValuationType == vtTrad ? GetTraditionalValueWithoutPurchaseCosts()
                                  : DCFValueWithoutPurchaseCosts();
}

double TORUCFDataRecord::YieldBasisWithPurchaseCosts() const {
  return FValuationType == vtTrad ? GetTraditionalValueWithPurchaseCosts() : DCFValueWithPurchaseCosts();
}

// A yield is a fraction and not a percentage: a rent of 60,000 on a value of 1,000,000 gives 0.06.
double TORUCFDataRecord::InitYieldValueWithoutPurchaseCostsForMethod(
    TInitialYieldMethod iInitYieldMethod) const {
  return Ratio(InitRentForMethod(iInitYieldMethod), YieldBasisWithoutPurchaseCosts());
}

double TORUCFDataRecord::InitYieldValueWithoutPurchaseCosts() const {
  return InitYieldValueWithoutPurchaseCostsForMethod(InitYieldMethod);
}

double TORUCFDataRecord::InitYieldValueWithPurchaseCosts() const {
  return Ratio(InitYieldRent(), YieldBasisWithPurchaseCosts());
}

// Sets the rent that ExitYieldMethod picks against the value of the whole record, not against a
// sale price.
double TORUCFDataRecord::RevYieldValueWithoutPurchaseCosts() const {
  return Ratio(ExitYieldRent(), YieldBasisWithoutPurchaseCosts());
}

double TORUCFDataRecord::RevYieldValueWithPurchaseCosts() const {
  return Ratio(ExitYieldRent(), YieldBasisWithPurchaseCosts());
}

// The yield with loans applies to a DCF valuation that includes them; an IRR valuation gets the
// one without loans, whatever the flag.
double TORUCFDataRecord::EquivalentYieldWithoutPurchaseCosts() const {
  if (FValuationType == vtDCF && FIncludeLoansInDCF) return EquivalentYieldWithoutPurchaseCostsWithLoans;
  return EquivalentYieldWithoutPurchaseCostsWithoutLoans;
}

// ---- kinds -------------------------------------------------------------------------------------
const TORUClassInfo& TORUCostCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUCostCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUCostCFDataRecord, TORUCFDataRecord>("TORUCostCFDataRecord");
  return info;
}

const TORUClassInfo& TORUTenancyCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUTenancyCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUTenancyCFDataRecord, TORUCFDataRecord>("TORUTenancyCFDataRecord");
  return info;
}

// The new record belongs to this one through AddChild; the caller fills it but does not delete it.
TORUCostCFDataRecord* TORUTenancyCFDataRecord::AddCost() {
  auto* record = new TORUCostCFDataRecord();
  AddChild(record);
  return record;
}

// The index counts children of every kind, not costs alone. An index out of range raises from
// Child, and a child of another kind raises here, whereas the holding record's Cost gives null for
// a bad index.
TORUCostCFDataRecord* TORUTenancyCFDataRecord::Cost(int iIndex) const {
  auto* cost = dynamic_cast<TORUCostCFDataRecord*>(Child(iIndex));
  if (!cost) throw Exception("Invalid class typecast");
  return cost;
}

const TORUClassInfo& TORUGroundRentCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUGroundRentCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUGroundRentCFDataRecord, TORUCFDataRecord>("TORUGroundRentCFDataRecord");
  return info;
}

// ---- TORULoanCFDataRecord ------------------------------------------------------------------------
TORULoanCFDataRecord::TORULoanCFDataRecord() = default;
TORULoanCFDataRecord::~TORULoanCFDataRecord() = default;

const TORUClassInfo& TORULoanCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORULoanCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORULoanCFDataRecord, TORUCFDataRecord>("TORULoanCFDataRecord");
  return info;
}

// Keeps one entry a day: payments on a day add up, while the principal and date are those of the
// last call. Payments of 500 and 300 leaving 99,500 and then 99,200 make one entry with 800 paid
// and 99,200 remaining, so calls for one day must come in order.
void TORULoanCFDataRecord::AddPrincipalRemaining(TDateTime iDate, double iPayment,
                                                 double iPrincipalRemaining) {
  const long long day = WholeDay(iDate);
  auto it = FEntryOfDay.find(day);
  if (it == FEntryOfDay.end()) {
    FEntries.push_back(std::make_unique<TLoanPrincipalRemainingObject>());
    // The map holds positions in FEntries, so entries must not be removed or reordered while it is
    // in use.
    it = FEntryOfDay.emplace(day, FEntries.size() - 1).first;
  }
  TLoanPrincipalRemainingObject& entry = *FEntries[it->second];
  entry.PrincipalRemaining = iPrincipalRemaining;
  entry.Payment += iPayment;
  entry.Date = iDate;
}

// With entries on days 10 and 20, day 15 finds the entry of day 10 and day 20.7 that of day 20. A
// date before the first entry gives null, which the two getters below turn into 0.
const TLoanPrincipalRemainingObject* TORULoanCFDataRecord::EntryForDate(TDateTime iDate) const {
  // One entry per whole day: the latest day not after the date's.
  auto it = FEntryOfDay.upper_bound(WholeDay(iDate));
  if (it == FEntryOfDay.begin()) return nullptr;
  return FEntries[std::prev(it)->second].get();
}

double TORULoanCFDataRecord::GetPrincipalRemainingForDate(TDateTime iDate) const {
  const TLoanPrincipalRemainingObject* e = EntryForDate(iDate);
  return e ? e->PrincipalRemaining : 0;
}

double TORULoanCFDataRecord::GetPaymentsForDate(TDateTime iDate) const {
  const TLoanPrincipalRemainingObject* e = EntryForDate(iDate);
  return e ? e->Payment : 0;
}

// Entries are numbered in the order in which their days were first reported, which need not be the
// order of the dates.
const TLoanPrincipalRemainingObject& TORULoanCFDataRecord::PrincipalRemainingEntry(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfPrincipalRemainingEntries()) IndexOutOfBounds(iIndex);
  return *FEntries[static_cast<size_t>(iIndex)];
}

// ---- TORUHoldingObjectCFDataRecord ----------------------------------------------------------------
const TORUClassInfo& TORUHoldingObjectCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUHoldingObjectCFDataRecord::StaticClassInfo() {
  using H = TORUHoldingObjectCFDataRecord;
  static const TORUClassInfo info =
      TORUClassInfo::Make<H, TORUCFDataRecord>("TORUHoldingObjectCFDataRecord", [](TORUPropertyTable<H>& p) {
        p.Double("PurchasePrice", &H::PurchasePrice);
        p.Double("SalePrice", &H::SalePrice);
        p.Date("PurchaseDate", &H::PurchaseDate);
        p.Date("SaleDate", &H::SaleDate);
        p.Boolean("DifferentCostsForIRRExit", &H::DifferentCostsForIRRExit);
        p.Double("IRRExitPurchaseCosts", &H::IRRExitPurchaseCosts);
      });
  return info;
}

// Files the child by kind as well as in the base's list. The lists by kind do not own it; they let
// the totals below run over one kind without testing each child. A new kind of record needs its
// own list and line here.
void TORUHoldingObjectCFDataRecord::AddChild(TORUCFDataRecord* iChild) {
  // Tested here too, although the base ignores null, because the casts below would still be
  // reached.
  if (!iChild) return;
  TORUCFDataRecord::AddChild(iChild);
  if (auto* t = ORUKindCast<TORUTenancyCFDataRecord>(iChild)) FTenancies.push_back(t);
  if (auto* c = ORUKindCast<TORUCostCFDataRecord>(iChild)) FCosts.push_back(c);
  if (auto* g = ORUKindCast<TORUGroundRentCFDataRecord>(iChild)) FGroundRents.push_back(g);
  if (auto* l = ORUKindCast<TORULoanCFDataRecord>(iChild)) FLoans.push_back(l);
  if (auto* e = ORUKindCast<TORUEstateCFDataRecord>(iChild)) FEstates.push_back(e);
  if (auto* h = ORUKindCast<TORUHoldingObjectCFDataRecord>(iChild)) FHoldings.push_back(h);
}

// The lists by kind are emptied first, so that they do not point to deleted records once the base
// has deleted the children.
void TORUHoldingObjectCFDataRecord::DestroyChildren() {
  FTenancies.clear();
  FCosts.clear();
  FGroundRents.clear();
  FLoans.clear();
  FEstates.clear();
  FHoldings.clear();
  TORUCFDataRecord::DestroyChildren();
}

namespace {

// Going through AddChild gives the new record its period settings, its owner and its place in the
// list of its kind.
template <class R>
R* AddRecord(TORUHoldingObjectCFDataRecord& AOwner) {
  auto* record = new R();
  AOwner.AddChild(record);
  return record;
}

// Gives null for an index out of range, where Child raises; callers have to test the result.
template <class R>
R* NthOrNull(const std::vector<R*>& AList, int i) {
  return i >= 0 && i < static_cast<int>(AList.size()) ? AList[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

TORUTenancyCFDataRecord* TORUHoldingObjectCFDataRecord::AddTenancy() {
  return AddRecord<TORUTenancyCFDataRecord>(*this);
}
TORUCostCFDataRecord* TORUHoldingObjectCFDataRecord::AddCost() {
  return AddRecord<TORUCostCFDataRecord>(*this);
}
TORUGroundRentCFDataRecord* TORUHoldingObjectCFDataRecord::AddGroundRent() {
  return AddRecord<TORUGroundRentCFDataRecord>(*this);
}
TORULoanCFDataRecord* TORUHoldingObjectCFDataRecord::AddLoan() {
  return AddRecord<TORULoanCFDataRecord>(*this);
}
TORUEstateCFDataRecord* TORUHoldingObjectCFDataRecord::AddEstate() {
  return AddRecord<TORUEstateCFDataRecord>(*this);
}

TORUTenancyCFDataRecord* TORUHoldingObjectCFDataRecord::Tenancy(int i) const {
  return NthOrNull(FTenancies, i);
}
TORUCostCFDataRecord* TORUHoldingObjectCFDataRecord::Cost(int i) const { return NthOrNull(FCosts, i); }
TORULoanCFDataRecord* TORUHoldingObjectCFDataRecord::Loan(int i) const { return NthOrNull(FLoans, i); }
TORUEstateCFDataRecord* TORUHoldingObjectCFDataRecord::Estate(int i) const { return NthOrNull(FEstates, i); }

TORUGroundRentCFDataRecord* TORUHoldingObjectCFDataRecord::GroundRent(int i) const {
  if (TORUGroundRentCFDataRecord* g = NthOrNull(FGroundRents, i)) return g;
  // Unlike the other lookups by kind, a missing ground rent record raises, so callers need no null
  // test.
  throw Exception("There was no Data Record created for this Head Lease");
}

// Used by the base's two cost calculations when they are asked for a sale. It changes the flat
// rate; the stamp duty bands are the same for purchase and sale.
double TORUHoldingObjectCFDataRecord::GetPurchaseCostsForSale() const {
  return DifferentCostsForIRRExit ? IRRExitPurchaseCosts : PurchaseCosts;
}

// The yield is on the price plus its costs. Without stamp duty, a rent of 63,000 and a price of
// 1,000,000 at 5% costs give 63,000 / 1,050,000 = 0.06.
double TORUHoldingObjectCFDataRecord::GetPurchInitYieldFromPrice(double iPurch) const {
  return Ratio(InitYieldRent(), GrossUpForPurchaseCosts(false, iPurch));
}

double TORUHoldingObjectCFDataRecord::GetPurchInitYieldFromPriceForMethod(
    TInitialYieldMethod iInitYieldMethod, double iPurch) const {
  return Ratio(InitRentForMethod(iInitYieldMethod), GrossUpForPurchaseCosts(false, iPurch));
}

// Reverses GetPurchInitYieldFromPrice: a rent of 63,000 at 0.06 is worth 1,050,000, which at 5%
// costs leaves a price of 1,000,000. The yield must not be 0, as it is divided by without a test.
double TORUHoldingObjectCFDataRecord::GetPurchPriceFromInitialYield(double iInitialYield) const {
  return NetOfPurchaseCosts(false, InitYieldRent() / iInitialYield);
}

double TORUHoldingObjectCFDataRecord::GetSaleInitYieldFromPrice(double iSale) const {
  // No sale price means no yield; returning here also keeps a price of 0 away from the band list.
  if (iSale == 0) return 0;
  return Ratio(ExitYieldRent(), GrossUpForPurchaseCosts(true, iSale));
}

double TORUHoldingObjectCFDataRecord::GetSaleInitYieldFromPriceForMethod(TExitYieldMethod iMethod,
                                                                         double iSale) const {
  if (iSale == 0) return 0;
  return Ratio(ExitRentForMethod(iMethod), GrossUpForPurchaseCosts(true, iSale));
}

// The sale counterpart of GetPurchPriceFromInitialYield, using the exit rent and the sale's cost
// rate. It needs a yield other than 0 in the same way.
double TORUHoldingObjectCFDataRecord::GetSalePriceFromInitYield(double iInitYield) const {
  return NetOfPurchaseCosts(true, ExitYieldRent() / iInitYield);
}

// Covers the tenancies attached directly to this record; those under child estates or holdings are
// not reached.
double TORUHoldingObjectCFDataRecord::GetTotalOfTenancyDCFValuations() const {
  double total = 0;
  for (const auto* t : FTenancies) total += t->DCFValueWithoutPurchaseCosts();
  return total;
}

double TORUHoldingObjectCFDataRecord::GetTotalOfTenancyTradValuations() const {
  double total = 0;
  for (const auto* t : FTenancies) total += t->GetTraditionalValueWithoutPurchaseCosts();
  return total;
}

// The costs are what the value loses when they are taken off: 1,050,000 without them and 1,000,000
// with them give 50,000.
double TORUHoldingObjectCFDataRecord::GetPurchaseCostsValueDCF() const {
  return DCFValueWithoutPurchaseCosts() - DCFValueWithPurchaseCosts();
}

double TORUHoldingObjectCFDataRecord::GetPurchaseCostsValueTrad() const {
  return GetTraditionalValueWithoutPurchaseCosts() - GetTraditionalValueWithPurchaseCosts();
}

// Adds the principal in this record's own row to that of the loans under its parent, not the loans
// under itself. One period index serves them all, so the loan records must have rows for the same
// periods.
double TORUHoldingObjectCFDataRecord::GetTotalLoanRemainingPrincipalForPeriod(int iPeriod) const {
  double total = CFPeriodData(iPeriod)->LoanPrincipalRemaining();
  const TORUCFDataRecord* parent = Parent();
  if (!parent) return total;
  // A holding parent already has its loans in a list; any other parent has its children tested one
  // by one.
  if (const auto* holding = dynamic_cast<const TORUHoldingObjectCFDataRecord*>(parent)) {
    for (const auto* loan : holding->FLoans) total += loan->CFPeriodData(iPeriod)->LoanPrincipalRemaining();
    return total;
  }
  for (int i = 0; i < parent->NumberOfChildren(); ++i) {
    if (const auto* loan = dynamic_cast<const TORULoanCFDataRecord*>(parent->Child(i)))
      total += loan->CFPeriodData(iPeriod)->LoanPrincipalRemaining();
  }
  return total;
}

// Works by date instead of by period and goes downwards: the loans attached here, then those of
// each child holding, whose own call goes on to the level below.
double TORUHoldingObjectCFDataRecord::GetLoanRemainingPrincipalForDate(TDateTime iDate) const {
  double total = 0;
  for (const auto* loan : FLoans) total += loan->GetPrincipalRemainingForDate(iDate);
  for (const auto* holding : FHoldings) total += holding->GetLoanRemainingPrincipalForDate(iDate);
  return total;
}

double TORUHoldingObjectCFDataRecord::GetLoanPaymentsForDate(TDateTime iDate) const {
  double total = 0;
  for (const auto* loan : FLoans) total += loan->GetPaymentsForDate(iDate);
  for (const auto* holding : FHoldings) total += holding->GetLoanPaymentsForDate(iDate);
  return total;
}

// ---- estate and portfolio --------------------------------------------------------------------------
const TORUClassInfo& TORUEstateCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUEstateCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUEstateCFDataRecord, TORUHoldingObjectCFDataRecord>("TORUEstateCFDataRecord");
  return info;
}

const TORUClassInfo& TORUPortfolioCFDataRecord::ClassInfo() const { return StaticClassInfo(); }
const TORUClassInfo& TORUPortfolioCFDataRecord::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUPortfolioCFDataRecord, TORUHoldingObjectCFDataRecord>(
          "TORUPortfolioCFDataRecord");
  return info;
}

// For an aggregate, each child takes its costs off its own value and the results are added. Taking
// costs off the combined value could differ, because stamp duty in bands on one total need not
// equal the duties on its parts.
double TORUPortfolioCFDataRecord::DCFValueWithPurchaseCosts() const {
  if (!IsAggregateScenario) return TORUHoldingObjectCFDataRecord::DCFValueWithPurchaseCosts();
  double total = 0;
  for (int i = 0; i < NumberOfChildren(); ++i) total += Child(i)->DCFValueWithPurchaseCosts();
  return total;
}

TORUCFDataRecord* TORUCFDataRecord::GetCFDataRecordForReport(TValuationPeriod iCFPeriodType) {
  // Rows for the wanted period type exist already, so nothing is run again.
  if (CashflowPeriods == iCFPeriodType) return this;
  // Read before the run: the run rebuilds the reporting scenario, which may own this record.
  TORUObject* object = ORUObject();
  const TValType valuationType = ValuationType();
  // The cast gives null both for a missing object and for one that cannot be valued; either
  // raises.
  auto* valued = dynamic_cast<TORUCashFlowObject*>(object);
  if (!valued) throw Exception("The record has no object to report on");
  TORUObject* above = object;
  while (above && !dynamic_cast<TORUPortfolio*>(above)) above = above->Parent();
  auto* portfolio = dynamic_cast<TORUPortfolio*>(above);
  // Where the portfolio has a last valued object, the report is made from that object and the
  // record wanted is then looked up in its tree. The result is null when no report comes back or
  // the tree has no record for the object.
  if (TORUCashFlowObject* last = portfolio ? portfolio->FindLastValuedObject() : nullptr) {
    // This record may be gone once the call returns, so the code after it uses locals and no
    // members.
    TORUCFDataRecord* main = last->GetCFDataRecordForReport(iCFPeriodType, valuationType);
    return main ? main->GetCFDataRecordForObject(object) : nullptr;
  }
  // Without a portfolio above, or with nothing valued in it yet, the object makes the report for
  // itself.
  return valued->GetCFDataRecordForReport(iCFPeriodType, valuationType);
}
