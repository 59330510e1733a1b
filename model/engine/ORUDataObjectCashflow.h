#pragma once
// The periods of the data objects: one tenancy, cost, ground rent or loan in
// one cash-flow period. Each owns its payment records, in the order added,
// and sums them into the period's figures. Cost, ground-rent and loan periods
// give their amounts as positive outgoings (the holding periods subtract
// them); a tenancy period's figures are income, its own costs being its child
// cost periods. Records are freed before the child periods.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/engine/ORUAtDateList.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"

class TORUCost;
class TORUDataObject;
class TORUObject;
class TORUTraditionalCostPaymentList;

// What the engine reads of a cost: its period's kind, its rate and, for the
// traditional method, its payments. The cost classes implement it; an
// object that does not counts as a plain cost that is not capital
// expenditure.
class IORUCashflowCost {
 public:
  virtual ~IORUCashflowCost() = default;
  virtual bool IsCapitalExpenditure() const = 0;
  // True for an advanced cost, whose capital expenditure a no-capex run leaves out.
  virtual bool IsAdvancedCost() const = 0;

  // The rest is read of the cost classes (TORUCost and below) alone; an
  // object that is none answers as here.
  // The cost itself, as the tree and the cost classes know it; null for another object.
  virtual TORUDataObject* CostObject() { return nullptr; }
  virtual TORUCost* CostItself() { return nullptr; }
  // The rate its payments are discounted at, and its exit value is worked out at.
  virtual std::optional<double> CashflowCostRate() const { return std::nullopt; }
  // An advanced cost charged to each unit of its property.
  virtual bool CostAppliedPerUnit() { return false; }
  virtual bool CostContinuous() { return false; }
  // The formula of an advanced cost; empty for another.
  virtual std::string CostFormula() const { return {}; }
  // The cost a traditional valuation values: the estate's cost a run's
  // temporary copy on a unit stands for, else the cost itself.
  virtual IORUCashflowCost* CostValuedTraditionally() { return this; }
  // Adds the cost's payments from iStartDate to a traditional node's list (none for a plain cost).
  virtual void AddPaymentsForTrad(TORUTraditionalCostPaymentList&, TDateTime) {}
};

// The object as one of the cost classes; null for any other.
IORUCashflowCost* ORUCostClassOf(TORUObject* iObject);

// What the cash flow needs of a loan when a sale repays it. The loan class
// implements it; an object that does not has nothing outstanding.
class IORUCashflowLoan {
 public:
  virtual ~IORUCashflowLoan() = default;
  virtual double PrincipalRemaining() const = 0;
  // Tells the loan of an early repayment.
  virtual void AddLoanReCalc(double iAmountPaidOff, TDateTime iDate) = 0;
};

class TORUDataObjectCashflowPeriod : public TORUBaseCashflowPeriod {
 public:
  using TORUBaseCashflowPeriod::TORUBaseCashflowPeriod;
};

class TORUCostCashflowPeriod : public TORUDataObjectCashflowPeriod {
 public:
  using TORUDataObjectCashflowPeriod::TORUDataObjectCashflowPeriod;

  // A new record with the period's settings; the cost writes its period number.
  TORUCostAtDate* AddCostAtDate() { return AddCostAtDate(Arena()); }
  // The same, with iArena this period's Arena() as a caller adding many read it.
  TORUCostAtDate* AddCostAtDate(TORUPeriodArena* iArena);
  int NumberOfCostAtDates() const { return FCosts.size(); }
  // No payment, and bare: every figure of it is +0 whatever its cost.
  bool HoldsNothing() const { return FCosts.empty() && IsBare(); }
  TORUCostAtDate* CostAtDate(int iIndex) const;

  // The period's object is a cost that is capital expenditure.
  bool IsCapEx() const;
  // ... and an advanced cost, left out of discounted figures while IgnoreCapEx is on.
  bool IsIgnoredCapEx() const;
  // Whether IgnoreCapEx on would leave the period out so: an advanced cost that is capital expenditure.
  bool LeftOutWhenIgnoringCapEx() const;
  bool IsOutgoing() const override { return true; }

  double GetNetIncome() const override { return GetCosts(); }
  double GetDiscountedNetIncomeWithoutLoans() const override;
  double GetDiscountedNetIncomeWithoutLoans(double iRate) const override;
  void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const override;
  void AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithoutCapEx,
                                    double iSign) const override;
  void AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans,
                                 double iSign) const override;
  double GetCosts() const override;
  double GetMiscCosts() const override;
  double GetCapitalExpenditureCosts() const override;
  double GetCapitalExpenditureCostsDiscounted() const override;
  // Its capital expenditure: the only row figure a cost period has.
  void GetRowFigures(TRowFigures& oFigures) const override;
  void SetEquivalentRates(double iRate) override;

 private:
  // The period's object as a cost; null when it is none.
  const IORUCashflowCost* CostKind() const;

  // A cost paid monthly has three payments in a quarter, the usual grid period.
  TORUAtDateList<TORUCostAtDate, 3> FCosts;
};

// The period of a revenue-adjustment cost: not counted as capital expenditure
// by its tenancy period.
class TORURevenueAdjustmentCashflowPeriod : public TORUCostCashflowPeriod {
 public:
  using TORUCostCashflowPeriod::TORUCostCashflowPeriod;
};

class TORUTenancyCashflowPeriod : public TORUDataObjectCashflowPeriod {
 public:
  using TORUDataObjectCashflowPeriod::TORUDataObjectCashflowPeriod;

  // New records with the period's settings, number and extra-period flag.
  TORURentAtDate* AddRentAtDate();
  TORURevenueAdjustmentAtDate* AddRevenueAdjustment();
  TORURevenueAdjustmentOther* AddRevenueAdjustmentOther();
  TORURevenueAdjustmentRentReview* AddRevenueAdjustmentRentReview();
  TORURevenueAdjustmentFixedUplift* AddRevenueAdjustmentFixedUplift();
  TORURevenueAdjustmentNewLetting* AddRevenueAdjustmentNewLetting();
  TORURevenueAdjustmentLeaseExpiry* AddRevenueAdjustmentLeaseExpiry();
  TORURevenueAdjustmentBreakClause* AddRevenueAdjustmentBreakClause();

  // New child periods for a cost of the tenancy.
  TORUCostCashflowPeriod* AddCostCFPeriod(TORUObject* iCost) { return AddCostCFPeriod(iCost, Arena()); }
  // The same, with iArena this period's Arena() as a caller adding many read it.
  TORUCostCashflowPeriod* AddCostCFPeriod(TORUObject* iCost, TORUPeriodArena* iArena);
  TORURevenueAdjustmentCashflowPeriod* AddRevAdjCFPeriod(TORUObject* iCost);
  void ClearRevAdjustments();
  // Appends every revenue-adjustment record, in order; the period keeps them.
  void GetListOfAllAdjustments(std::vector<const TORURevenueAdjustmentAtDate*>& oAdjustments) const;

  int NumberOfRentAtDates() const { return FRents.size(); }
  TORURentAtDate* RentAtDate(int iIndex) const;
  int NumberOfRevenueAdjustments() const { return FAdjustments.size(); }

  double GetNetIncome() const override;
  double GetDiscountedNetIncomeWithoutLoans() const override;
  double GetDiscountedNetIncomeWithoutLoans(double iRate) const override;
  // GetDiscountedNetIncomeWithoutLoans() in its two steps: the discounted
  // figure of the period's own rents and adjustments, then that figure less
  // the child periods' (the only step that capital expenditure left out changes).
  double DiscountedOwnPart() const { return OwnPart(nullptr); }
  double DiscountedNetIncomeFromOwnPart(double iOwnPart) const { return LessChildren(iOwnPart, nullptr); }
  // The same, and in oIgnoringCapEx the figure with IgnoreCapEx on for every
  // child period, from one walk of the children; left empty when a child is not a cost's.
  double DiscountedNetIncomesFromOwnPart(double iOwnPart, std::optional<double>& oIgnoringCapEx) const;
  void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const override;
  void AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithoutCapEx,
                                    double iSign) const override;
  void AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans,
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
  // One walk of the rents and one of the adjustments, each figure summed as its function sums it.
  void GetRowFigures(TRowFigures& oFigures) const override;
  void SetEquivalentRates(double iRate) override;
  // The rate of the period's own rents and adjustments (the cost periods below keep theirs).
  void SetOwnRates(double iRate);

 private:
  template <class T>
  T* AddAdjustment();
  template <class T>
  double SumOfAdjustmentsOfKind() const;
  // At own rates when iRate is empty.
  double Discounted(const double* iRate) const { return LessChildren(OwnPart(iRate), iRate); }
  double OwnPart(const double* iRate) const;
  double LessChildren(double iOwnPart, const double* iRate) const;
  // The amounts of the period's own rents and adjustments into ioTerms, and
  // into ioAlso alike when given.
  void AddOwnDiscountTerms(TORUDiscountTerms& ioTerms, TORUDiscountTerms* ioAlso, double iSign) const;
  // The own amounts into both terms, then each child's kAddPair into both: a
  // walk of AddDiscountTermsWithoutCapEx or AddDiscountTermsWithLoans.
  template <void (TORUBaseCashflowPeriod::*kAddPair)(TORUDiscountTerms&, TORUDiscountTerms&, double) const>
  void AddDiscountTermsPair(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioAlso, double iSign) const;

  TORUAtDateList<TORURentAtDate> FRents;
  TORUAtDateList<TORURevenueAdjustmentAtDate> FAdjustments;
};

class TORUGroundRentCashflowPeriod : public TORUDataObjectCashflowPeriod {
 public:
  using TORUDataObjectCashflowPeriod::TORUDataObjectCashflowPeriod;

  TORUGroundRentAtDate* AddGRAtDate();
  int NumberOfGRAtDates() const { return FGroundRents.size(); }

  double GetNetIncome() const override { return GetGR(); }
  bool IsOutgoing() const override { return true; }
  double GetDiscountedNetIncomeWithoutLoans() const override;
  double GetDiscountedNetIncomeWithoutLoans(double iRate) const override;
  void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const override;
  void AddDiscountTermsWithoutCapEx(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithoutCapEx,
                                    double iSign) const override;
  double GetGR() const override;
  void SetEquivalentRates(double iRate) override;

 private:
  TORUAtDateList<TORUGroundRentAtDate> FGroundRents;
};

class TORULoanCashflowPeriod : public TORUDataObjectCashflowPeriod {
 public:
  using TORUDataObjectCashflowPeriod::TORUDataObjectCashflowPeriod;

  TORULoanAtDate* AddLoanAtDate();
  TORULoanAtDate* LoanAtDate(int iIndex) const;
  int NumberOfLoanAtDates() const { return FLoans.size(); }
  // The loan's principal outstanding, written by the loan.
  double LoanPrincipalRemaining = 0;

  // Payments out less principal received.
  double GetNetIncome() const override { return GetLoanPayments() - GetLoanPrin(); }
  bool IsOutgoing() const override { return true; }
  // 0 unless loans are included in the DCF.
  double GetDiscountedNetIncomeWithoutLoans() const override;
  double GetDiscountedNetIncomeWithoutLoans(double iRate) const override;
  void GetDiscountedNetIncomeWithAndWithoutLoans(double& oWith, double& oWithout) const override;
  void AddDiscountTerms(TORUDiscountTerms& ioTerms, double iSign) const override;
  // Switched off, its amounts go to ioWithLoans alone.
  void AddDiscountTermsWithLoans(TORUDiscountTerms& ioTerms, TORUDiscountTerms& ioWithLoans,
                                 double iSign) const override;
  double GetLoanPrin() const override;
  double GetLoanPayments() const override;
  double GetLoanPrincipalRemaining() const override { return LoanPrincipalRemaining; }
  void GetLoanPurchaseAndSale(TLoanPurchaseAndSale& oSums) const override;
  void SetEquivalentRates(double iRate) override;

 protected:
  bool LoanOrHoldingKind() const override { return true; }

 private:
  void AddLoanTerms(TORUDiscountTerms& ioTerms, double iSign) const;
  TORUAtDateList<TORULoanAtDate> FLoans;
};
