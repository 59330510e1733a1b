#pragma once
// The period of a holding object (estate, portfolio, or the top period of a
// grid period): it adds up its child periods. Discounted figures take the
// sign of each child's kind: holdings and tenancies add, costs, ground rents
// and loans subtract. A child period is found by its object through a scan
// while there are few children or few lookups, else through a map, so
// building a run's periods stays linear in the number of objects.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/tree/ORUObject.h"

class TORUCostCashflowPeriod;
class TORULoanCashflowPeriod;
class TORURevenueAdjustmentCashflowPeriod;

class TORUHoldingObjectCashflowPeriod : public TORUBaseCashflowPeriod {
 public:
  using TORUBaseCashflowPeriod::TORUBaseCashflowPeriod;

  double GetNetIncome() const override;
  void GetNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const override;
  double GetNetIncomeWithoutLoan() const override;
  void GetNetIncomeAndWithoutLoan(double& oNet, double& oWithoutLoan) const override;
  double GetDiscountedNetIncomeWithoutLoans() const override;
  double GetDiscountedNetIncomeWithoutLoans(double iRate) const override;
  void GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const override;
  // Each child period with its own discounted net income without loans, as
  // the sums below take it (before an outgoing child's sign), in order.
  using TChildIncomes = std::vector<std::pair<const TORUBaseCashflowPeriod*, double>>;
  // GetDiscountedNetIncomeWithoutLoans(), adding the children's figures to oChildren.
  double DiscountedNetIncomeWithoutLoansByChild(TChildIncomes& oChildren) const;
  // GetDiscountedNetIncomeWithAndWithoutLoans, adding the children's figures without loans to oChildren.
  void DiscountedNetIncomesByChild(double& oWith, double& oWithout, TChildIncomes& oChildren) const;
  // The same, and AddDiscountTermsWithLoans at sign 1, in one walk: each
  // child's terms right after its figures, while its periods are in cache.
  void DiscountedNetIncomesAndTermsByChild(double& oWith, double& oWithout, TChildIncomes& oChildren,
                                           TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans) const;
  // The sums of those two walks, a child at a time: Add takes the children
  // in order, with an outgoing child's figures taken off.
  struct TDiscountedByChild {
    double With = 0;
    double Without = 0;
    TChildIncomes* Children = nullptr;
    // When given, each child's terms, right after its figures.
    TORUDiscountTerms* Terms = nullptr;
    TORUDiscountTerms* WithLoans = nullptr;
    void Add(const TORUBaseCashflowPeriod& iChild);
    // Add for each of iPeriod's children, asking for them ahead.
    void AddChildrenOf(const TORUHoldingObjectCashflowPeriod& iPeriod);
  };
  void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const override;
  void AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans,
                                 double iSign) const final;
  void AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithoutCapEx,
                                    double iSign) const override;
  double GetCosts() const override;
  double GetMiscCosts() const override;
  double GetCapitalExpenditureCosts() const override;
  double GetRevenueAdjustmentsOther() const override;
  double GetRevenueAdjustmentsRentReview() const override;
  double GetRevenueAdjustmentsFixedUplift() const override;
  double GetRevenueAdjustmentsNewLetting() const override;
  double GetRevenueAdjustmentsLeaseExpiry() const override;
  double GetRevenueAdjustmentsBreakClause() const override;
  double GetGrossRent() const override;
  double GetBalancingPayments() const override;
  double GetRevenueAdjustment() const override;
  double GetGroundRent() const override;
  double GetGR() const override;
  double GetLoanPrin() const override;
  double GetLoanPayments() const override;
  double GetLoanPrincipalRemaining() const override;
  void GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const override;
  // Each figure summed over the children in order, as its function above sums it.
  void GetRowFigures(TRowFigures& oFigures) const override;
  // Its own descriptions, then the whole subtree's, depth first.
  void FillListWithDescriptions(TStringList& istrlDesc) const override;

  // The children's net incomes by kind and their ground rents (GetGR()),
  // each summed over the children in order: what an estate nets.
  struct TNetIncomeParts {
    double Tenancies = 0;
    double Costs = 0;
    double GroundRents = 0;
    double Loans = 0;
  };
  static void AddNetIncomeParts(const TORUBaseCashflowPeriod& iChild, TNetIncomeParts& ioParts);
  // What a result row of the period reads: GetRowFigures(),
  // DiscountedNetIncomeWithoutLoansByChild(), GetLoanPurchaseAndSale(),
  // the parts of its net income and the lines of FillListWithDescriptions().
  struct TRowSums {
    TRowFigures Figures;
    TLoanPurchaseAndSale LoanPurchaseAndSale;
    TNetIncomeParts NetIncomeParts;
    double DiscountedNetIncomeWithoutLoans = 0;
    TChildIncomes Children;
    std::vector<std::string> Descriptions;
    // A row whose loans count (TORUPortfolioCashflowPeriod::GetGearedRowSums):
    // GetNetIncomeWithAndWithoutLoans() and the discounted net income with loans.
    double NetIncomeWithLoans = 0;
    double NetIncomeWithoutLoans = 0;
    double DiscountedNetIncome = 0;
  };
  // Those of several periods (null ones left at 0), each summed over its own
  // children in order as those functions sum them, but walked child by child
  // across the periods: the periods of one object in each row are read one
  // after another while they are in cache. iFigures false: the discounted
  // incomes alone.
  // ioOwnParts, when given: the tenancy children's own parts
  // (TORUTenancyCashflowPeriod::DiscountedOwnPart) in the order such a walk
  // reads them. A walk that keeps them appends each, with the child's
  // figure as it would be with capital expenditure ignored below it; one
  // that takes them reads each in turn while the one kept is of the very
  // child (that figure whole when the child ignores capital expenditure),
  // else works it out and takes no more.
  struct TOwnPart {
    const TORUBaseCashflowPeriod* Period = nullptr;
    double Part = 0;
    std::optional<double> IgnoringCapEx;
  };
  struct TOwnParts {
    std::vector<TOwnPart> Parts;
    size_t Next = 0;
    bool Take = false;
  };
  // ioTerms, when given: what each of its periods' AddDiscountTermsWithoutCapEx
  // at sign 1 adds (null periods skipped), child by child in the same walk.
  // Each amount goes to its own period's number, which no other period's
  // amounts take, so each number takes its amounts in the order of a walk
  // period by period.
  struct TTermsAcross {
    std::vector<const TORUHoldingObjectCashflowPeriod*> Periods;
    TORUDiscountTerms* Terms = nullptr;
    TORUDiscountTerms* WithoutCapEx = nullptr;
  };
  static void GetRowSumsAcross(const std::vector<const TORUHoldingObjectCashflowPeriod*>& iPeriods,
                               bool iFigures, std::vector<TRowSums>& oSums, TOwnParts* ioOwnParts = nullptr,
                               const TTermsAcross* ioTerms = nullptr);

  // The existing child period of iLoan, else a new one.
  TORULoanCashflowPeriod* AddLoanCFPeriod(TORUObject* iLoan);
  // The new loan periods AddLoanCFPeriod has made, on every thread: a tree
  // all of whose periods were made since the count stood at a figure holds
  // no loan period while it still stands there.
  static std::uint64_t LoanPeriodsMade() { return sLoanPeriodsMade.load(std::memory_order_relaxed); }
  // Always a new child period.
  TORUCostCashflowPeriod* AddCostCFPeriod(TORUObject* iCost);
  TORURevenueAdjustmentCashflowPeriod* AddRevAdjCFPeriod(TORUObject* iCost);
  int NumberOfLoans() const;
  // The iIndex-th loan child (from 0); null when there are fewer.
  TORULoanCashflowPeriod* GetLoanCFPeriod(int iIndex) const;

  // The direct child period added for iObject (the first, when several); null when none.
  TORUBaseCashflowPeriod* ChildPeriodForObject(const TORUObject* iObject) const;

  // Asks the cache for the child a walk of the children meets a few places
  // after child iAt: the lines from its node on, where the set-up put what a
  // walk of the child reads (a unit's period, then its records and cost
  // periods). The units' periods of one grid period lie a unit's whole run
  // of periods apart, so nothing else leads the cache from one to the next.
  void PrefetchChildrenAhead(int iAt) const;

 protected:
  bool LoanOrHoldingKind() const override { return true; }
  // The lines FillListWithDescriptions adds for iChild, added to ioLines.
  static void AddDescriptionsOf(const TORUBaseCashflowPeriod& iChild, std::vector<std::string>& ioLines);
  // The sum of f(child) over the child periods, in order, asking for the children ahead.
  template <class F>
  double SumOverChildren(F&& f) const {
    double sum = 0;
    for (int i = 0; i < NumberOfChildren(); ++i) {
      PrefetchChildrenAhead(i);
      if (const TORUBaseCashflowPeriod* child = Child(i)) sum += f(*child);
    }
    return sum;
  }
  // Adds iChild for iObject with this period's loan flag and kind of valuation
  // (and, when iWithIgnoreCapEx, its capital-expenditure flag).
  template <class T>
  T* AddChildPeriod(TORUObject* iObject, bool iWithIgnoreCapEx) {
    auto child = NewPeriod<T>(Arena());
    child->SetIncludeLoansInDCF(IncludeLoansInDCF());
    if (iWithIgnoreCapEx) child->SetIgnoreCapEx(IgnoreCapEx());
    T* added = static_cast<T*>(AddChild(std::move(child), iObject));
    NoteFindableChild(added);
    return added;
  }
  // The existing child period of iObject when it is a T, else a new T.
  template <class T>
  T* ExistingOrNewChildPeriod(TORUObject* iObject, bool iWithIgnoreCapEx) {
    if (auto* existing = dynamic_cast<T*>(ChildPeriodForObject(iObject))) return existing;
    return AddChildPeriod<T>(iObject, iWithIgnoreCapEx);
  }
  double DiscountedSum(const double* iRate, TChildIncomes* oChildren = nullptr) const;
  // iPeriod; when it is new, with room for a period per child of its estate.
  template <class T>
  static T* NewEstatePeriodWithRoom(T* iPeriod) {
    if (iPeriod->NumberOfChildren() == 0 && iPeriod->ORUObject())
      iPeriod->ReserveChildren(iPeriod->ORUObject()->NumberOfChildren());
    return iPeriod;
  }

 private:
  // Each child's kAddPair into both terms, with the child's sign: a walk of
  // AddDiscountTermsWithLoans or AddDiscountTermsWithoutCapEx.
  template <void (TORUBaseCashflowPeriod::*kAddPair)(TORUDiscountTerms&, TORUDiscountTerms&, double) const>
  void AddDiscountTermsPair(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioAlso, double iSign) const;

  // Children up to this many are always scanned; past it the map is made once
  // the scans have visited more than kScansPerMap times the children.
  static constexpr int kScanLimit = 8;
  static constexpr int kScansPerMap = 4;
  mutable long long FScanned = 0;
  // How far ahead a walk asks for a child, and how much of it: six lines
  // hold a unit's period with its rent records and a cost period as a rule.
  static constexpr int kChildrenAhead = 3;
  static constexpr std::size_t kChildBytes = 384;
  void NoteFindableChild(TORUBaseCashflowPeriod* iChild);

  static inline std::atomic<std::uint64_t> sLoanPeriodsMade{0};

  // Not owned: the children are owned as tree nodes and live as long as this period.
  // Null until the scans have cost more than making it.
  mutable std::unique_ptr<std::unordered_map<const TORUObject*, TORUBaseCashflowPeriod*>> FChildForObject;
};
