/*
 * Builds, reads and frees the nodes of a cashflow tree whose memory comes from a run's arena or
 * from the heap. A node starts as bare pointers and makes its parts at the first write: a frame of
 * dates and settings, a child block, a prices block. The arena is found by climbing parent links
 * to the top node, so a node must be linked to its parent before its parts are made there. Figures
 * flow upward: a price set on a node wins, otherwise its children are summed. Frames flow downward
 * when a child is added, shared within an arena and copied otherwise.
 */
#include "model/engine/ORUBaseCashflowPeriod.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

// Its address also serves as the mark for "no frame yet": AddChildIn compares against it. Nobody
// writes it, because a period reading it has FFrameWritable off and OwnFrame copies first.
const TORUBaseCashflowPeriod::TFrame TORUBaseCashflowPeriod::kNoFrame{};

// A run makes hundreds of thousands of nodes: six pointers, then the
// stamp-duty type and two bytes of flags.
static_assert(sizeof(TORUBaseCashflowPeriod) <= 6 * sizeof(void*) + 2 * sizeof(uint32_t));
// The table of child pointers follows the block's head in the same piece of arena memory, so the
// arena must align at least as strictly as a pointer needs.
static_assert(sizeof(TORUBaseCashflowPeriod*) <= TORUPeriodArena::kAlignment);

TORUBaseCashflowPeriod::~TORUBaseCashflowPeriod() {
  // Arena() climbs the parent links, so this must run while the parent still stands. It does: a
  // parent deletes its children from FreeBlock, with its own members still intact.
  if (FHeapListed) Arena()->Unlist(this);
  FreeBlock();
  FreeHeapFrame();
  FreePrices();
}

// Ends one listed node for its arena. Clearing FHeapListed keeps the destructor from climbing to
// parents that may already be gone, and dropping the block keeps it from deleting children that
// the arena deals with itself.
void TORUBaseCashflowPeriod::DestroyLeft(void* iNode) noexcept {
  auto* node = static_cast<TORUBaseCashflowPeriod*>(iNode);
  node->FHeapListed = false;
  if (node->FBlockInArena) node->FBlock = nullptr;
  node->~TORUBaseCashflowPeriod();
}

// Copy on write, reached through OwnFrame. For example, a parent has lent its frame to a child and
// then gets a new start date: the parent moves to a fresh copy and the child goes on reading the
// old one.
void TORUBaseCashflowPeriod::MakeOwnFrame() {
  // An arena frame is never destroyed, only left for the rewind.
  static_assert(std::is_trivially_destructible_v<TFrame>);
  const TFrame* old = FFrame;
  const bool oldOnHeap = FFrameOnHeap;
  TORUPeriodArena* arena = Arena();
  FFrame = arena ? new (arena->Allocate(sizeof(TFrame))) TFrame(*old) : new TFrame(*old);
  FFrameOnHeap = arena == nullptr;
  FFrameWritable = true;
  if (oldOnHeap) delete old;
}

// Leaves the period on kNoFrame rather than on null, so the getters still work afterwards.
// AddChildIn uses this to drop a child's own frame before lending it another.
void TORUBaseCashflowPeriod::FreeHeapFrame() noexcept {
  if (FFrameOnHeap) delete FFrame;
  FFrame = &kNoFrame;
  FFrameOnHeap = FFrameWritable = false;
}

void TORUBaseCashflowPeriod::operator delete(TORUBaseCashflowPeriod* iPeriod, std::destroying_delete_t) {
  // Read before the destructor runs, since the node's members may not be read after it. A
  // destroying delete receives a live object and must call the destructor itself.
  const bool inArena = iPeriod->FNodeInArena;
  iPeriod->~TORUBaseCashflowPeriod();
  // Every kind of period has this class as its first and only base: the node starts here.
  if (!inArena) ::operator delete(static_cast<void*>(iPeriod));
}

// FPricesOnHeap records where the block was made, because Arena() may answer differently later: a
// heap period can join a tree that has an arena. AddDescription and FreePrices go by the flag, not
// by the arena.
void TORUBaseCashflowPeriod::MakePrices() {
  TORUPeriodArena* arena = Arena();
  FPrices = arena ? new (arena->Allocate(sizeof(TPrices))) TPrices : new TPrices;
  FPricesOnHeap = arena == nullptr;
}

void TORUBaseCashflowPeriod::FreePrices() noexcept {
  if (!FPrices) return;
  if (FPricesOnHeap) {
    for (TDescriptions::TLine* line = FPrices->Descriptions.FFirst; line;) {
      // The link lies inside the line about to be freed, so it is read first.
      TDescriptions::TLine* next = line->Next;
      ::operator delete(line);
      line = next;
    }
    delete FPrices;
  } else {
    FPrices->~TPrices();  // its band table; the block and its lines stay the arena's
  }
  FPrices = nullptr;
  FPricesOnHeap = false;
}

void TORUBaseCashflowPeriod::FreeBlock() noexcept {
  if (!FBlock) return;
  // Each child's own flag decides whether its memory is freed or only destroyed, whatever the
  // place of this block. A heap child may sit in an arena's table.
  for (uint32_t i = 0; i < FBlock->Count; ++i) delete FBlock->Items()[i];
  static_assert(std::is_trivially_destructible_v<TChildBlock>);
  if (!FBlockInArena) ::operator delete(FBlock);
  FBlock = nullptr;
}

// iCapacity must be at least the present count, as the copy does not check it. Children point to
// their parent and not to the block, so moving the table leaves them valid.
void TORUBaseCashflowPeriod::GrowBlockIn(TORUPeriodArena* iArena, uint32_t iCapacity) {
  assert(iArena == Arena());
  // Head and table in one piece: with 8-byte pointers, room for 3 children takes 16 + 3 × 8 = 40
  // bytes.
  const size_t bytes = sizeof(TChildBlock) + size_t{iCapacity} * sizeof(TORUBaseCashflowPeriod*);
  TORUPeriodArena* arena = iArena;
  auto* block = new (arena ? arena->Allocate(bytes) : ::operator new(bytes)) TChildBlock;
  block->Capacity = iCapacity;
  if (FBlock) {
    block->PurchaseCosts = FBlock->PurchaseCosts;
    block->Count = FBlock->Count;
    std::copy_n(FBlock->Items(), FBlock->Count, block->Items());
    if (!FBlockInArena) ::operator delete(FBlock);
  }
  FBlock = block;
  FBlockInArena = arena != nullptr;
}

// Reserves exactly iCount and never shrinks. Adding beyond it doubles: after reserving 5, the
// sixth child makes room for 10.
void TORUBaseCashflowPeriod::ReserveChildren(int iCount) {
  if (iCount <= 0 || static_cast<uint32_t>(iCount) <= ChildCapacity()) return;
  GrowBlock(static_cast<uint32_t>(iCount));
}

void TORUBaseCashflowPeriod::SetIncludeLoansInDCF(bool AValue) {
  FIncludeLoansInDCF = AValue;
  // The recursion comes through here for every period, so setting a tree of three periods to true
  // adds 3 to the count for true.
  ++tLoansWrites[AValue];
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (TORUBaseCashflowPeriod* child = Child(i)) child->SetIncludeLoansInDCF(AValue);
}

// Switching the own flag off does not make IgnoreCapEx() false while the run's switch is on.
void TORUBaseCashflowPeriod::SetIgnoreCapEx(bool AValue) {
  FIgnoreCapEx = AValue;
  ++tIgnoreCapExWrites[AValue];
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (TORUBaseCashflowPeriod* child = Child(i)) child->SetIgnoreCapEx(AValue);
}

// The table is made at the first type other than none and filled again at later ones. Going back
// to sdtNone keeps it, but UseStampDutyBands() then stops it from being used for duty.
void TORUBaseCashflowPeriod::SetStampDutyType(TStampDutyType AValue) {
  FStampDutyType = AValue;
  TORUBandedCostEntryList* table = nullptr;
  if (AValue != sdtNone) {
    TPrices& prices = Prices();
    if (!prices.BandTable) {
      // The band table is on the heap even for a node in an arena. Listing the node first means
      // the arena already knows of it when the table comes into being.
      ListHeap();
      prices.BandTable = std::make_unique<TORUBandedCostEntryList>();
    }
    table = prices.BandTable.get();
  }
  switch (AValue) {
    case sdtNone:
      break;
    case sdtEngResi:
      table->SetUpUKDefaults(true, false);
      break;
    case sdtEngCom:
      table->SetUpUKDefaults(false, false);
      break;
    case sdtScotResi:
      table->SetUpScottishDefaults(true);
      break;
    case sdtScotCom:
      table->SetUpScottishDefaults(false);
      break;
    case sdtEngCom2016:
      table->SetUpUKDefaults2016();
      break;
  }
}

void TORUBaseCashflowPeriod::SetPurchaseCosts(double AValue) {
  if (!FBlock) {
    // Negative zero compares equal to 0 but has its sign bit set, so it is stored rather than
    // lost.
    if (AValue == 0 && !std::signbit(AValue)) return;  // what a period without a block reads
    GrowBlock(2);  // the periods given purchase costs are mostly those of tenancies, with two costs below
  }
  FBlock->PurchaseCosts = AValue;
}

// A price of 0 counts as no price. With children at 100 and 250, an own price of 0 gives 350,
// while an own price of 300 gives 300 and the children are not asked.
double TORUBaseCashflowPeriod::PurchasePrice() const {
  if (const double own = OwnPurchasePrice(); own != 0) return own;
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.PurchasePrice(); });
}

double TORUBaseCashflowPeriod::SalePrice() const {
  if (const double own = OwnSalePrice(); own != 0) return own;
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.SalePrice(); });
}

// Setting 0 makes no block, but clears a price set earlier, after which SalePrice() returns to the
// children's sum.
void TORUBaseCashflowPeriod::SetSalePrice(double AValue) {
  if (TPrices* prices = PricesFor(AValue)) prices->SalePrice = AValue;
}

double TORUBaseCashflowPeriod::GetNetIncomeWithoutLoan() const { return 0; }

void TORUBaseCashflowPeriod::GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const {
  // Both go through the virtual getters, so a kind that overrides only those still gets matching
  // figures here.
  oNet = GetNetIncome();
  oWithoutLoan = GetNetIncomeWithoutLoan();
}
double TORUBaseCashflowPeriod::GetCosts() const { return 0; }
double TORUBaseCashflowPeriod::GetMiscCosts() const { return 0; }
double TORUBaseCashflowPeriod::GetCapitalExpenditureCosts() const { return 0; }

double TORUBaseCashflowPeriod::GetCapitalExpenditureCostsDiscounted() const {
  return SumOverChildren(
      [](const TORUBaseCashflowPeriod& c) { return c.GetCapitalExpenditureCostsDiscounted(); });
}

double TORUBaseCashflowPeriod::GetRevenueAdjustmentsOther() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustmentsRentReview() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustmentsFixedUplift() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustmentsNewLetting() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustmentsLeaseExpiry() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustmentsBreakClause() const { return 0; }
double TORUBaseCashflowPeriod::GetGrossRent() const { return 0; }
double TORUBaseCashflowPeriod::GetBalancingPayments() const { return 0; }
double TORUBaseCashflowPeriod::GetRevenueAdjustment() const { return 0; }
double TORUBaseCashflowPeriod::GetGroundRent() const { return 0; }
double TORUBaseCashflowPeriod::GetGR() const { return 0; }
double TORUBaseCashflowPeriod::GetLoanPrin() const { return 0; }
double TORUBaseCashflowPeriod::GetLoanPayments() const { return 0; }
double TORUBaseCashflowPeriod::GetLoanPrincipalRemaining() const { return 0; }

void TORUBaseCashflowPeriod::GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const {
  SumLoanPurchaseAndSale(oSums, false);
}

void TORUBaseCashflowPeriod::SumLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums,
                                                    bool iLoansOfChildren) const {
  TLoanPurchaseAndSale sums;
  // With no loans wanted and both own prices set, FinishLoanPurchaseAndSale replaces every sum, so
  // the walk over the children is skipped.
  if (iLoansOfChildren || OwnPurchasePrice() == 0 || OwnSalePrice() == 0)
    for (int i = 0; i < NumberOfChildren(); ++i)
      if (const TORUBaseCashflowPeriod* child = Child(i)) {
        // Without loans, a child with no price and no children adds +0 to each sum.
        if (!iLoansOfChildren && child->NumberOfChildren() == 0 && child->OwnPurchasePrice() == 0 &&
            child->OwnSalePrice() == 0)
          continue;
        TLoanPurchaseAndSale c;
        // A virtual call, so a child of a kind with loans of its own contributes them.
        child->GetLoanPurchaseAndSale(c);
        AddLoanPurchaseAndSale(sums, c);
      }
  FinishLoanPurchaseAndSale(sums, iLoansOfChildren);
  oSums = sums;
}

void TORUBaseCashflowPeriod::FinishLoanPurchaseAndSale(TLoanPurchaseAndSale& ioSums,
                                                       bool iLoansOfChildren) const {
  const double ownPurchase = OwnPurchasePrice();
  const double ownSale = OwnSalePrice();
  if (!iLoansOfChildren) ioSums.LoanPayments = ioSums.LoanPrin = ioSums.LoanPrincipalRemaining = 0;
  if (ownPurchase != 0) ioSums.PurchasePrice = ownPurchase;
  // Sale price and sale cost are replaced together, as GetSaleCostAmount does: an own price of
  // 1000 with sale costs of 0.02 gives 20, whatever the children summed to.
  if (ownSale != 0) {
    ioSums.SalePrice = ownSale;
    ioSums.SaleCostAmount = ownSale * SaleCosts();
  }
}

void TORUBaseCashflowPeriod::GetRowFigures(TRowFigures& oFigures) const {
  oFigures.GrossRent = GetGrossRent();
  oFigures.BalancingPayments = GetBalancingPayments();
  oFigures.RevenueAdjustment = GetRevenueAdjustment();
  oFigures.RevenueAdjustmentsOther = GetRevenueAdjustmentsOther();
  oFigures.RevenueAdjustmentsRentReview = GetRevenueAdjustmentsRentReview();
  oFigures.RevenueAdjustmentsFixedUplift = GetRevenueAdjustmentsFixedUplift();
  oFigures.RevenueAdjustmentsNewLetting = GetRevenueAdjustmentsNewLetting();
  oFigures.RevenueAdjustmentsLeaseExpiry = GetRevenueAdjustmentsLeaseExpiry();
  oFigures.RevenueAdjustmentsBreakClause = GetRevenueAdjustmentsBreakClause();
  oFigures.GR = GetGR();
  oFigures.GroundRent = GetGroundRent();
  oFigures.CapitalExpenditureCosts = GetCapitalExpenditureCosts();
}

TORUBaseCashflowPeriod* TORUBaseCashflowPeriod::GetCashflowPeriodForObject(const TORUObject* iObject) {
  // A null iObject matches the first period that has no object, which may be this one.
  if (FORUObject == iObject) return this;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (TORUBaseCashflowPeriod* child = Child(i))
      if (TORUBaseCashflowPeriod* found = child->GetCashflowPeriodForObject(iObject)) return found;
  }
  return nullptr;
}

void TORUBaseCashflowPeriod::SetEquivalentRates(double iRate) {
  for (int i = 0; i < NumberOfChildren(); ++i)
    if (TORUBaseCashflowPeriod* child = Child(i)) child->SetEquivalentRates(iRate);
}

// Appends to the list without clearing it, and gives this period's own lines only, not the
// children's.
void TORUBaseCashflowPeriod::FillListWithDescriptions(TStringList& istrlDesc) const {
  if (FPrices)
    for (std::string_view d : FPrices->Descriptions) istrlDesc.Add(std::string(d));
}

TORUBaseCashflowPeriod* TORUBaseCashflowPeriod::AddChildIn(TORUPeriodArena* iArena,
                                                           std::unique_ptr<TORUBaseCashflowPeriod> iChild,
                                                           TORUObject* iObject) {
  if (!iChild) throw EArgumentError("No child period to add");
  assert(iArena == Arena());
  TORUPeriodArena* arena = iArena;
  // Records and children of the child go to this period's arena from now on.
  TORUPeriodArena* childArena = iChild->FHasParent ? nullptr : iChild->FOwnArena;
  // Such a child would lose its memory at the other arena's rewind. A child from the heap passes,
  // whether or not this period has an arena.
  if (childArena && childArena != arena) throw EArgumentError("The child period was made in another arena");
  // Room is made while iChild still owns the child, so a failed allocation leaves no period
  // without an owner. Capacities run 2, 4, 8 unless reserved otherwise.
  if (const uint32_t capacity = ChildCapacity(); ChildCount() == capacity)
    GrowBlockIn(arena, capacity == 0 ? 2 : 2 * capacity);
  TORUBaseCashflowPeriod* child = iChild.release();  // owned by this period now
  FBlock->Items()[FBlock->Count++] = child;
  // FParent shares its storage with FOwnArena, so the child's arena had to be read above.
  // FHasParent must follow at once, since it tells Top() which of the two is held.
  child->FParent = this;
  child->FHasParent = true;
  if (!FLoanOrHoldingChild && child->LoanOrHoldingKind()) FLoanOrHoldingChild = true;
  // AdjustmentsMayLieInTree() asks only the top period, so the child's mark has to be carried up
  // to the new top.
  if (child->FAdjustmentsInTree) NoteAdjustmentInTree();  // the child was the top of its tree
  child->SetORUObject(iObject);
  // A frame not on the heap lives until this period's arena rewinds: a child
  // of the same arena may read it. Neither writes it again (see OwnFrame).
  if (FFrame == &kNoFrame || (!FFrameOnHeap && arena)) {
    child->FreeHeapFrame();
    child->FFrame = FFrame;
    // From now on a write to this period makes a copy first, and the child's view stays as it was.
    FFrameWritable = false;
  } else {
    // A heap frame goes with its owner and cannot be lent, so the values are copied. The child is
    // already linked, so its own frame is made in this tree's arena, if there is one.
    child->OwnFrame() = *FFrame;
  }
  return child;
}

// A period with no loan period below it gives the same either way.
void TORUBaseCashflowPeriod::GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const {
  oWith = oWithout = GetNetIncome();
}

void TORUBaseCashflowPeriod::GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith,
                                                                       double& oWithout) const {
  oWith = oWithout = GetDiscountedNetIncomeWithoutLoans();
}

void TORUBaseCashflowPeriod::AddDiscountTerms(TORUDiscountTerms& ioTerms, double) const {
  ioTerms.MarkUnusable();
}

void TORUBaseCashflowPeriod::AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms,
                                                       TORUDiscountTerms& ioWithLoans, double iSign) const {
  AddDiscountTerms(ioTerms, iSign);
  AddDiscountTerms(ioWithLoans, iSign);
}

void TORUBaseCashflowPeriod::AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms,
                                                          TORUDiscountTerms& ioWithoutCapEx,
                                                          double iSign) const {
  AddDiscountTerms(ioTerms, iSign);
  // The base cannot tell which amounts are capital expenditure. Only this second set is marked
  // here; ioTerms gets whatever AddDiscountTerms gives.
  ioWithoutCapEx.MarkUnusable();
}

const TORUBandedCostEntryList& TORUBaseCashflowPeriod::BandTable() const {
  static const TORUBandedCostEntryList kEmpty;
  return FPrices && FPrices->BandTable ? *FPrices->BandTable : kEmpty;
}

void TORUBaseCashflowPeriod::AddDescription(std::string_view iDesc) {
  if (iDesc.empty()) return;
  // Must come before the allocation below: making the block sets FPricesOnHeap, which decides
  // where the line goes.
  TPrices& prices = Prices();
  using TLine = TDescriptions::TLine;
  // The text follows the line's head in one piece and has no closing zero, so readers must go by
  // Size.
  const size_t bytes = sizeof(TLine) + iDesc.size();
  static_assert(alignof(TLine) <= TORUPeriodArena::kAlignment && std::is_trivially_destructible_v<TLine>);
  auto* line = new (FPricesOnHeap ? ::operator new(bytes) : Arena()->Allocate(bytes)) TLine;
  line->Size = iDesc.size();
  std::memcpy(const_cast<char*>(line->Text()), iDesc.data(), iDesc.size());
  TDescriptions& lines = prices.Descriptions;
  (lines.FLast ? lines.FLast->Next : lines.FFirst) = line;
  lines.FLast = line;
  ++lines.FCount;
}

const TORUBaseCashflowPeriod::TDescriptions& TORUBaseCashflowPeriod::Descriptions() const {
  static const TDescriptions kNone;
  return FPrices ? FPrices->Descriptions : kNone;
}

std::string_view TORUBaseCashflowPeriod::TDescriptions::at(size_t iIndex) const {
  // The check also keeps the walk below from running off the end. Each call walks from the first
  // line, so iterate to read them all.
  if (iIndex >= FCount) throw std::out_of_range("No description line " + std::to_string(iIndex));
  const TLine* line = FFirst;
  for (; iIndex > 0; --iIndex) line = line->Next;
  return {line->Text(), line->Size};
}

double TORUBaseCashflowPeriod::StampDutyForPrice(double iPrice) const {
  return UseStampDutyBands() ? BandTable().TotalCosts(false, iPrice) : 0;
}

double TORUBaseCashflowPeriod::GetPurchaseCostsForPrice(double iPrice) const {
  return StampDutyForPrice(iPrice) + iPrice * PurchaseCosts();
}

// With costs of 0.05 and no stamp duty, 200 becomes 210, and ReduceByPurchaseCosts turns 210 back
// into 200.
double TORUBaseCashflowPeriod::IncreaseByPurchaseCosts(double iValue, bool /*iExitValuation*/) const {
  return iValue * (1 + PurchaseCosts()) + StampDutyForPrice(iValue);
}

double TORUBaseCashflowPeriod::ReduceByPurchaseCosts(double iValue) const {
  const double purchaseCosts = PurchaseCosts();
  // Banded duty depends on the very price being sought, so one division is not enough and the band
  // table works it out.
  if (UseStampDutyBands())
    return BandTable().GetOriginalCostIncludingPurchaseCosts(false, purchaseCosts, iValue);
  // Purchase costs of -1 would make the divisor 0; raising here keeps an infinity or NaN out of
  // the figures.
  if (1 + purchaseCosts == 0) throw EZeroDivide("Floating point division by zero");
  return iValue / (1 + purchaseCosts);
}

double TORUBaseCashflowPeriod::GetSaleCostAmount() const {
  if (const double own = OwnSalePrice(); own != 0) return own * SaleCosts();
  return SumOverChildren([](const TORUBaseCashflowPeriod& c) { return c.GetSaleCostAmount(); });
}
