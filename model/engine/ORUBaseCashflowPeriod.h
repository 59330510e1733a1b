#pragma once
// TORUBaseCashflowPeriod: one model object's flows in one period of a
// valuation run's grid. Periods form a tree of their own that mirrors the
// valued part of the object tree; each period owns its child periods, its
// descriptions and its stamp-duty band table. Periods live for one run and
// are never saved, so they are no tree objects: a period is a lean node
// with a parent link and a table of children. A period made in a run's
// arena (NewPeriod) makes its child periods, their table and its records
// there too, and its prices and descriptions; the arena's owner keeps it
// until the tree is destroyed or left to the arena (LeaveTree).
//
// The base answers 0 for every figure except the prices (own price, else
// the children's sum) and the discounted capital expenditure (children's
// sum); the kinds of period override what concerns them. Net income and
// discounted net income are abstract.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <typeinfo>
#include <string>
#include <string_view>

#include "model/engine/ORUPeriodArena.h"
#include "model/settings/ORUBandedCosts.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUDiscountTerms;
class TORUObject;
class TORUGlobalValuationSettings;
class TStringList;

class TORUBaseCashflowPeriod {
 public:
  TORUBaseCashflowPeriod() = default;
  virtual ~TORUBaseCashflowPeriod();  // frees the child periods and a frame of its own on the heap
  TORUBaseCashflowPeriod(const TORUBaseCashflowPeriod&) = delete;
  TORUBaseCashflowPeriod& operator=(const TORUBaseCashflowPeriod&) = delete;

  // A period of kind T in iArena (on the heap when null); its children and records follow it.
  template <class T>
  static std::unique_ptr<T> NewPeriod(TORUPeriodArena* iArena) {
    static_assert(alignof(T) <= TORUPeriodArena::kAlignment);
    // Every member has its initialiser: no zeroing of the whole node first.
    std::unique_ptr<T> period(new (iArena) T);
    period->FOwnArena = iArena;
    period->FNodeInArena = iArena != nullptr;
    return period;
  }
  static void* operator new(std::size_t iSize) { return ::operator new(iSize); }
  static void* operator new(std::size_t iSize, TORUPeriodArena* iArena) {
    return iArena ? iArena->Allocate(iSize) : ::operator new(iSize);
  }
  // These two only give back the memory of a construction that failed; an
  // arena keeps its piece until its rewind.
  static void operator delete(void* iPtr) noexcept { ::operator delete(iPtr); }
  static void operator delete(void* iPtr, TORUPeriodArena* iArena) noexcept {
    if (!iArena) ::operator delete(iPtr);
  }
  // A node knows where it lives, so it carries no mark in front of it: a
  // node from the heap is freed, one from an arena only destroyed.
  static void operator delete(TORUBaseCashflowPeriod* iPeriod, std::destroying_delete_t);
  // The arena of the period's children and records; null for the heap. A
  // period added to a parent takes the arena of the top period above it.
  TORUPeriodArena* Arena() const { return Top().FOwnArena; }

  // ---- properties
  bool IncludeLoansInDCF() const { return FIncludeLoansInDCF; }
  void SetIncludeLoansInDCF(bool AValue);  // also on every child period, recursively
  // The period's own flag, or the run's switch its frame reads when the period is a run's.
  bool IgnoreCapEx() const { return FIgnoreCapEx || (FFrame->RunIgnoreCapEx && *FFrame->RunIgnoreCapEx); }
  void SetIgnoreCapEx(bool AValue);  // the own flag, also on every child period, recursively
  // The run's switch, read by this period and the periods added under it; not owned.
  void SetRunIgnoreCapEx(const bool* AValue) { OwnFrame().RunIgnoreCapEx = AValue; }
  // Calls of the two setters above on this thread, counted by the value set: a
  // caller that set a whole tree to a value and sees no call with the other
  // value since knows the tree still holds what it set.
  static std::uint64_t IncludeLoansInDCFWrites(bool iValue) { return tLoansWrites[iValue]; }
  static std::uint64_t IgnoreCapExWrites(bool iValue) { return tIgnoreCapExWrites[iValue]; }
  TStampDutyType StampDutyType() const { return FStampDutyType; }
  void SetStampDutyType(TStampDutyType AValue);  // fills the band table
  TValType ValuationType() const { return FFrame->ValuationType; }
  void SetValuationType(TValType AValue) { OwnFrame().ValuationType = AValue; }
  bool ObjectBeingValued() const { return FObjectBeingValued; }
  void SetObjectBeingValued(bool AValue) { FObjectBeingValued = AValue; }
  // The run's own settings; not owned.
  const TORUGlobalValuationSettings* GlobalSettings() const { return FFrame->GlobalSettings; }
  void SetGlobalSettings(const TORUGlobalValuationSettings* AValue) { OwnFrame().GlobalSettings = AValue; }
  int PeriodNumber() const { return FFrame->PeriodNumber; }
  void SetPeriodNumber(int AValue) { OwnFrame().PeriodNumber = AValue; }
  // The model object whose flows the period holds; not owned, null on a top period.
  TORUObject* ORUObject() const { return FORUObject; }
  void SetORUObject(TORUObject* AValue) { FORUObject = AValue; }
  TDateTime StartDate() const { return FFrame->StartDate; }
  void SetStartDate(TDateTime AValue) { OwnFrame().StartDate = AValue; }
  TDateTime EndDate() const { return FFrame->EndDate; }
  void SetEndDate(TDateTime AValue) { OwnFrame().EndDate = AValue; }
  double SaleCosts() const { return FPrices ? FPrices->SaleCosts : 0; }
  void SetSaleCosts(double AValue) {
    if (TPrices* prices = PricesFor(AValue)) prices->SaleCosts = AValue;
  }
  double PurchaseCosts() const { return FBlock ? FBlock->PurchaseCosts : 0; }
  virtual void SetPurchaseCosts(double AValue);
  double PercentageOwned() const { return FPrices ? FPrices->PercentageOwned : 0; }
  void SetPercentageOwned(double AValue) {
    if (TPrices* prices = PricesFor(AValue)) prices->PercentageOwned = AValue;
  }
  bool ExtraPeriod() const { return FFrame->ExtraPeriod; }
  void SetExtraPeriod(bool AValue) { OwnFrame().ExtraPeriod = AValue; }
  // Whether a holding parent finds this period by its object (set when the parent adds it so).
  bool FindableByObject() const { return FFindableByObject; }
  void SetFindableByObject(bool AValue) { FFindableByObject = AValue; }
  // The own price when not 0, else the sum of the children's.
  virtual double PurchasePrice() const;
  void SetPurchasePrice(double AValue) {
    if (TPrices* prices = PricesFor(AValue)) prices->PurchasePrice = AValue;
  }
  virtual double SalePrice() const;
  virtual void SetSalePrice(double AValue);
  double OwnPurchasePrice() const { return FPrices ? FPrices->PurchasePrice : 0; }
  double OwnSalePrice() const { return FPrices ? FPrices->SalePrice : 0; }
  // A period's description lines, in the order added; they live as long as the period.
  class TDescriptions {
    struct TLine {
      TLine* Next = nullptr;
      size_t Size = 0;
      const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    };

   public:
    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = std::string_view;
      const_iterator() = default;
      std::string_view operator*() const { return {FLine->Text(), FLine->Size}; }
      const_iterator& operator++() {
        FLine = FLine->Next;
        return *this;
      }
      const_iterator operator++(int) {
        const const_iterator old = *this;
        FLine = FLine->Next;
        return old;
      }
      bool operator==(const const_iterator&) const = default;

     private:
      friend class TDescriptions;
      explicit const_iterator(const TLine* iLine) : FLine(iLine) {}
      const TLine* FLine = nullptr;
    };
    const_iterator begin() const { return const_iterator(FFirst); }
    const_iterator end() const { return const_iterator(); }
    bool empty() const { return FFirst == nullptr; }
    size_t size() const { return FCount; }
    std::string_view at(size_t iIndex) const;  // raises std::out_of_range past the last

   private:
    friend class TORUBaseCashflowPeriod;
    TLine* FFirst = nullptr;
    TLine* FLast = nullptr;
    size_t FCount = 0;
  };
  const TDescriptions& Descriptions() const;
  // Empty until a stamp-duty type other than none is set.
  const TORUBandedCostEntryList& BandTable() const;

  // ---- figures of the period as a whole
  virtual double GetNetIncome() const = 0;
  // GetNetIncome() with the loans switched on and off on this period and
  // every one below, in one walk; no switch is changed.
  virtual void GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const;
  virtual double GetNetIncomeWithoutLoan() const;
  // GetNetIncome() and GetNetIncomeWithoutLoan() in one walk.
  virtual void GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const;
  // At each amount's own rate, or at one annual rate.
  virtual double GetDiscountedNetIncomeWithoutLoans() const = 0;
  virtual double GetDiscountedNetIncomeWithoutLoans(double iRate) const = 0;
  // GetDiscountedNetIncomeWithoutLoans() with the loans switched on and off
  // on this period and every one below, in one walk; no switch is changed.
  virtual void GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const;
  // Adds iSign × every amount that GetDiscountedNetIncomeWithoutLoans(rate)
  // discounts, with the same signs, so the terms at a rate give its figure.
  // A kind of period that does not say makes the terms unusable.
  virtual void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const;
  // AddDiscountTerms into ioTerms, and into ioWithLoans as it adds them with
  // every loan period below switched on, in one walk. As two walks here: a
  // period with no loan period below.
  virtual void AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans,
                                         double iSign) const;
  // AddDiscountTerms into ioTerms, and into ioWithoutCapEx as it adds them
  // with capital expenditure ignored on this period and every one below, in
  // one walk. A kind of period that does not say makes ioWithoutCapEx unusable.
  virtual void AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithoutCapEx,
                                            double iSign) const;
  virtual double GetCosts() const;
  virtual double GetMiscCosts() const;
  virtual double GetCapitalExpenditureCosts() const;
  virtual double GetCapitalExpenditureCostsDiscounted() const;
  virtual double GetRevenueAdjustmentsOther() const;
  virtual double GetRevenueAdjustmentsRentReview() const;
  virtual double GetRevenueAdjustmentsFixedUplift() const;
  virtual double GetRevenueAdjustmentsNewLetting() const;
  virtual double GetRevenueAdjustmentsLeaseExpiry() const;
  virtual double GetRevenueAdjustmentsBreakClause() const;
  virtual double GetGrossRent() const;
  virtual double GetBalancingPayments() const;
  virtual double GetRevenueAdjustment() const;
  virtual double GetGroundRent() const;  // paid by a tenancy out of its rent
  virtual double GetGR() const;          // payments of a ground-rent object
  virtual double GetLoanPrin() const;
  virtual double GetLoanPayments() const;
  virtual double GetLoanPrincipalRemaining() const;
  struct TLoanPurchaseAndSale {
    double LoanPayments = 0;
    double LoanPrin = 0;
    double LoanPrincipalRemaining = 0;
    double PurchasePrice = 0;
    double SalePrice = 0;
    double SaleCostAmount = 0;
  };
  // The loan figures, PurchasePrice(), SalePrice() and GetSaleCostAmount(),
  // each summed as its own function sums it, in one walk.
  virtual void GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const;
  // Adds a child's figures to a parent's running sums, figure by figure.
  static void AddLoanPurchaseAndSale(TLoanPurchaseAndSale& ioSums, const TLoanPurchaseAndSale& iChild) {
    ioSums.LoanPayments += iChild.LoanPayments;
    ioSums.LoanPrin += iChild.LoanPrin;
    ioSums.LoanPrincipalRemaining += iChild.LoanPrincipalRemaining;
    ioSums.PurchasePrice += iChild.PurchasePrice;
    ioSums.SalePrice += iChild.SalePrice;
    ioSums.SaleCostAmount += iChild.SaleCostAmount;
  }
  struct TRowFigures {
    double GrossRent = 0;
    double BalancingPayments = 0;
    double RevenueAdjustment = 0;
    double RevenueAdjustmentsOther = 0;
    double RevenueAdjustmentsRentReview = 0;
    double RevenueAdjustmentsFixedUplift = 0;
    double RevenueAdjustmentsNewLetting = 0;
    double RevenueAdjustmentsLeaseExpiry = 0;
    double RevenueAdjustmentsBreakClause = 0;
    double GR = 0;
    double GroundRent = 0;
    double CapitalExpenditureCosts = 0;
  };
  // The figures of those functions, each as its own function gives it; a
  // holding period sums them over its children in one walk.
  virtual void GetRowFigures(TRowFigures& oFigures) const;
  static void AddRowFigures(TRowFigures& ioSums, const TRowFigures& iChild) {
    ioSums.GrossRent += iChild.GrossRent;
    ioSums.BalancingPayments += iChild.BalancingPayments;
    ioSums.RevenueAdjustment += iChild.RevenueAdjustment;
    ioSums.RevenueAdjustmentsOther += iChild.RevenueAdjustmentsOther;
    ioSums.RevenueAdjustmentsRentReview += iChild.RevenueAdjustmentsRentReview;
    ioSums.RevenueAdjustmentsFixedUplift += iChild.RevenueAdjustmentsFixedUplift;
    ioSums.RevenueAdjustmentsNewLetting += iChild.RevenueAdjustmentsNewLetting;
    ioSums.RevenueAdjustmentsLeaseExpiry += iChild.RevenueAdjustmentsLeaseExpiry;
    ioSums.RevenueAdjustmentsBreakClause += iChild.RevenueAdjustmentsBreakClause;
    ioSums.GR += iChild.GR;
    ioSums.GroundRent += iChild.GroundRent;
    ioSums.CapitalExpenditureCosts += iChild.CapitalExpenditureCosts;
  }
  // This period when it holds iObject, else the first match among the
  // children (depth first, in order); null when none holds it.
  virtual TORUBaseCashflowPeriod* GetCashflowPeriodForObject(const TORUObject* iObject);
  virtual void SetEquivalentRates(double iRate);
  virtual void FillListWithDescriptions(TStringList& istrlDesc) const;

  // ---- structure
  // Takes iChild, sets its object and gives it this period's arena, settings,
  // kind of valuation, dates, number and extra-period flag (a child in the
  // same arena shares them; setting one on either period later makes that
  // period its own copy, so the other keeps what it had). A child made in
  // an arena is refused unless this period uses the same one.
  TORUBaseCashflowPeriod* AddChild(std::unique_ptr<TORUBaseCashflowPeriod> iChild, TORUObject* iObject) {
    return AddChildIn(Arena(), std::move(iChild), iObject);
  }
  // AddChild, with iArena this period's Arena() as the caller read it: one
  // adding many children reads it once, while the period stays in its tree.
  TORUBaseCashflowPeriod* AddChildIn(TORUPeriodArena* iArena, std::unique_ptr<TORUBaseCashflowPeriod> iChild,
                                     TORUObject* iObject);
  // The child period at iIndex; null when out of range.
  TORUBaseCashflowPeriod* Child(int iIndex) const {
    return iIndex >= 0 && static_cast<uint32_t>(iIndex) < ChildCount() ? FBlock->Items()[iIndex] : nullptr;
  }
  int NumberOfChildren() const { return static_cast<int>(ChildCount()); }
  // Room for iCount children in all, so that adding up to that many moves nothing.
  void ReserveChildren(int iCount);
  // The period this one was added to; null for a top period.
  TORUBaseCashflowPeriod* Parent() const { return FHasParent ? FParent : nullptr; }
  // False when no loan or holding period was ever added as a child: then no
  // loan period is below this one.
  bool MayHoldLoanPeriods() const { return FLoanOrHoldingChild; }
  // False while no revenue adjustment was ever added to a period of this
  // period's tree, nor to a tree added into it: then no period of the tree holds one.
  bool AdjustmentsMayLieInTree() const { return Top().FAdjustmentsInTree; }
  // Ends the tree of the top period iTop. A tree made in an arena is left to
  // it: its nodes that own heap memory were listed with the arena and go at
  // its rewind, the others are not visited. A tree on the heap goes now.
  template <class T>
  static void LeaveTree(std::unique_ptr<T> iTop) {
    if (iTop && iTop->FNodeInArena && !iTop->FHasParent) (void)iTop.release();
  }
  // Destroys iChild when it is the last child, of kind T exactly; the piece
  // of a node in an arena is handed out again for the arena's next node of
  // its size. False (nothing done) otherwise.
  template <class T>
  bool RemoveLastChild(T* iChild) {
    if (!iChild || ChildCount() == 0 || FBlock->Items()[FBlock->Count - 1] != iChild ||
        typeid(*iChild) != typeid(T))
      return false;
    TORUPeriodArena* arena = iChild->FNodeInArena ? Arena() : nullptr;
    --FBlock->Count;
    delete iChild;
    if (arena) arena->GiveBack(iChild, sizeof(T));
    return true;
  }
  // Whether the period holds nothing but its object and what it reads from
  // its parent: no children, purchase costs, prices, descriptions,
  // stamp-duty type or settings, dates and number of its own.
  bool IsBare() const {
    return !FBlock && !FPrices && FStampDutyType == sdtNone && !FFrameWritable && !FFrameOnHeap;
  }
  // Whether the two periods read the same settings, dates and number.
  bool SharesFrameWith(const TORUBaseCashflowPeriod& iOther) const { return FFrame == iOther.FFrame; }
  // Whether a child added now in iArena (this period's Arena()) would read
  // this period's settings, dates and number, not a copy; if so they are
  // kept from writes from now on, as adding the child keeps them, and a
  // stand-in made from this period reads what that child would read.
  bool LendsFrameToChild(const TORUPeriodArena* iArena) {
    if (FFrame != &kNoFrame && (FFrameOnHeap || !iArena)) return false;
    FFrameWritable = false;
    return true;
  }
  // A period of kind T, in iLike's arena (on the heap when none), with no
  // parent or object, that reads iLike's settings, dates and number: those
  // of a bare period, which never change (a period that would write them
  // makes a copy of its own first). It must go before iLike's arena rewinds.
  template <class T>
  static std::unique_ptr<T> NewStandIn(const TORUBaseCashflowPeriod& iLike) {
    std::unique_ptr<T> period = NewPeriod<T>(iLike.Arena());
    if (iLike.FFrameWritable || iLike.FFrameOnHeap)
      period->OwnFrame() = *iLike.FFrame;
    else
      period->FFrame = iLike.FFrame;
    return period;
  }
  // Whether a holding period takes this period's discounted income away
  // (costs, ground rents, loans) rather than adding it.
  virtual bool IsOutgoing() const { return false; }
  void AddDescription(std::string_view iDesc);  // an empty text is not added

  // ---- purchase and sale costs
  bool UseStampDutyBands() const { return FStampDutyType != sdtNone; }
  double StampDutyForPrice(double iPrice) const;
  double GetPurchaseCostsForPrice(double iPrice) const;
  // A net value grossed up by the purchase costs and the stamp duty on it.
  double IncreaseByPurchaseCosts(double iValue, bool iExitValuation) const;
  // The price that, with its purchase costs and stamp duty, comes to iValue.
  double ReduceByPurchaseCosts(double iValue) const;
  // Own sale price × sale costs when there is one, else the children's sum.
  double GetSaleCostAmount() const;

 protected:
  // Marks this period's tree as one where revenue adjustments may lie, for good.
  void NoteAdjustmentInTree() { const_cast<TORUBaseCashflowPeriod&>(Top()).FAdjustmentsInTree = true; }
  // True for loan periods and holding periods, the kinds a loan period may be or be below.
  virtual bool LoanOrHoldingKind() const { return false; }
  // A node in an arena that comes to own heap memory lists itself with the
  // arena, once, so that a tree left to the arena still frees it.
  void ListHeap() {
    if (FNodeInArena && !FHeapListed) {
      Arena()->List(this, &DestroyLeft);
      FHeapListed = true;
    }
  }
  // GetLoanPurchaseAndSale(), the loans summed over the children or 0, as
  // this class's loan functions give; a kind with loans of its own sets them.
  void SumLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums, bool iLoansOfChildren) const;
  // The children's sums made this period's: loans left out unless
  // iLoansOfChildren, its own prices and sale costs taken where it has them.
  void FinishLoanPurchaseAndSale(TLoanPurchaseAndSale& ioSums, bool iLoansOfChildren) const;
  // The sum of f(child) over the child periods, in order.
  template <class F>
  double SumOverChildren(F&& f) const {
    double sum = 0;
    for (int i = 0; i < NumberOfChildren(); ++i)
      if (const TORUBaseCashflowPeriod* child = Child(i)) sum += f(*child);
    return sum;
  }

 private:
  // The children (owned) and the purchase costs, in one block made at the
  // first of them: the leaf periods, most of a run's, have neither. The
  // children's table follows the block's head. The block lives in the arena
  // when FBlockInArena, else on the heap.
  struct TChildBlock {
    double PurchaseCosts = 0;  // copied to the periods of an estate's data objects
    uint32_t Count = 0;
    uint32_t Capacity = 0;
    TORUBaseCashflowPeriod** Items() { return reinterpret_cast<TORUBaseCashflowPeriod**>(this + 1); }
    TORUBaseCashflowPeriod* const* Items() const {
      return reinterpret_cast<TORUBaseCashflowPeriod* const*>(this + 1);
    }
  };
  // The top period of this period's tree.
  const TORUBaseCashflowPeriod& Top() const {
    const TORUBaseCashflowPeriod* top = this;
    while (top->FHasParent) top = top->FParent;
    return *top;
  }
  uint32_t ChildCount() const { return FBlock ? FBlock->Count : 0; }
  uint32_t ChildCapacity() const { return FBlock ? FBlock->Capacity : 0; }
  // A block with room for iCapacity children, keeping what the old one held.
  void GrowBlock(uint32_t iCapacity) { GrowBlockIn(Arena(), iCapacity); }
  void GrowBlockIn(TORUPeriodArena* iArena, uint32_t iCapacity);  // iArena: Arena()
  void FreeBlock() noexcept;                                      // and the children with it
  // A listed node of a tree left to its arena, alone: its children and
  // their table are the arena's, and the listed among them go by themselves.
  static void DestroyLeft(void* iNode) noexcept;

  // What a period and the periods added under it have alike: a grid period's
  // own settings, run switch, dates, number and kind. Shared read-only by the
  // periods of one arena; a period writes only a frame of its own that no child reads.
  struct TFrame {
    const TORUGlobalValuationSettings* GlobalSettings = nullptr;
    const bool* RunIgnoreCapEx = nullptr;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    int PeriodNumber = 0;
    TValType ValuationType = vtIRR;
    bool ExtraPeriod = false;
  };
  static const TFrame kNoFrame;
  // The frame to write: the period's own, made (in its arena, else on the heap) from the one it reads.
  TFrame& OwnFrame() {
    if (!FFrameWritable) MakeOwnFrame();
    return *const_cast<TFrame*>(FFrame);
  }
  void MakeOwnFrame();
  void FreeHeapFrame() noexcept;

  // What only holding periods, sold objects and periods with a stamp-duty
  // type or a description carry: one block made at the first of them, in
  // the period's arena (on the heap when none), its description lines
  // with it. Only a band table lies on the heap whatever the period's place.
  struct TPrices {
    double SaleCosts = 0;
    double PercentageOwned = 0;
    double PurchasePrice = 0;
    double SalePrice = 0;
    std::unique_ptr<TORUBandedCostEntryList> BandTable;
    TDescriptions Descriptions;
  };
  // The block to write into; null (nothing made) when iValue is 0 and there is no block yet.
  TPrices* PricesFor(double iValue) {
    if (!FPrices && iValue != 0) MakePrices();
    return FPrices;
  }
  TPrices& Prices() {
    if (!FPrices) MakePrices();
    return *FPrices;
  }
  void MakePrices();
  // Destroys the block, and frees it and its lines when they are on the heap.
  void FreePrices() noexcept;

  // Widest first, so the node has no holes: a run makes hundreds of thousands.
  // A period added to a parent needs no arena of its own: it uses its parent's.
  union {
    TORUPeriodArena* FOwnArena = nullptr;  // while FHasParent is off
    TORUBaseCashflowPeriod* FParent;       // once it is on
  };
  TChildBlock* FBlock = nullptr;
  const TFrame* FFrame = &kNoFrame;
  TORUObject* FORUObject = nullptr;
  TPrices* FPrices = nullptr;  // owned; in the arena unless FPricesOnHeap
  TStampDutyType FStampDutyType = sdtNone;
  static inline thread_local std::uint64_t tLoansWrites[2] = {};
  static inline thread_local std::uint64_t tIgnoreCapExWrites[2] = {};
  // Thirteen flags in two bytes, so that the node ends on the stamp-duty type's word.
  bool FIncludeLoansInDCF : 1 = false;
  bool FIgnoreCapEx : 1 = false;
  bool FObjectBeingValued : 1 = false;
  bool FFindableByObject : 1 = false;
  bool FBlockInArena : 1 = false;
  bool FHasParent : 1 = false;
  bool FNodeInArena : 1 = false;         // the node itself came from an arena (NewPeriod)
  bool FFrameWritable : 1 = false;       // FFrame is this period's own and no child reads it
  bool FFrameOnHeap : 1 = false;         // FFrame is this period's own, on the heap
  bool FHeapListed : 1 = false;          // listed with the arena (ListHeap)
  bool FLoanOrHoldingChild : 1 = false;  // set for good when such a child is added
  bool FPricesOnHeap : 1 = false;        // FPrices and its description lines are on the heap
  bool FAdjustmentsInTree : 1 = false;   // on a top period: see AdjustmentsMayLieInTree
};
