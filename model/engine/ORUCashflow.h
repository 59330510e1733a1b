#pragma once
// The cash flow of a valuation run and its solvers, and the exit values of a
// run as the cash flow keeps them for reading: one
// holder per data object with its exit value discounted and undiscounted,
// and one per portfolio or estate summing its data objects' holders.

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUPeriodArena.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/eval/orusetofdates.h"
#include "model/tree/ORUKeyIndex.h"
#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUPointerIndex.h"
#include "model/tree/ORUValuationsLib.h"

class IORUCashflowCost;
class TORUCashFlowObject;
class TORUExitValueTerms;
class TORUResidual;

class TORUResidualHolder {
 public:
  ORU_NODE_POOL_OPERATORS
  TORUResidualHolder() = default;
  virtual ~TORUResidualHolder() = default;
  TORUResidualHolder(const TORUResidualHolder&) = delete;
  TORUResidualHolder& operator=(const TORUResidualHolder&) = delete;

  virtual double ResidualValueDiscountedWithoutPurchaseCosts() const { return FDiscounted; }
  virtual double ResidualValueNoDiscountWithoutPurchaseCosts() const { return FNoDiscount; }
  void SetResidualValueDiscountedWithoutPurchaseCosts(double AValue) { FDiscounted = AValue; }
  void SetResidualValueNoDiscountWithoutPurchaseCosts(double AValue) { FNoDiscount = AValue; }
  void SetForTrueEquivalentYieldCalc();

  // The data object (not owned; not set on holding-object holders).
  TORUCashFlowObject* DataObject = nullptr;
  // The ORUID of the data object or of the holding object.
  std::string DataObjectID;
  // The residual the values came from (not owned): for a solve's holder, the
  // run's residual valued through its copy; null on holding-object holders.
  TORUResidual* ResidualObject = nullptr;

 private:
  double FDiscounted = 0;
  double FNoDiscount = 0;
};

// Sums its child holders; a capital-expenditure advanced cost counts 0 while
// IgnoreCapEx is on.
class TORUHOResidualHolder : public TORUResidualHolder {
 public:
  // iResHold is not owned and must outlive this holder.
  void AddChildResidualHolder(const TORUResidualHolder* iResHold) { FChildren.push_back(iResHold); }
  int NumberOfChildHolders() const { return static_cast<int>(FChildren.size()); }
  double ResidualValueDiscountedWithoutPurchaseCosts() const override;
  double ResidualValueNoDiscountWithoutPurchaseCosts() const override;

  bool IgnoreCapEx = false;

 private:
  std::vector<const TORUResidualHolder*> FChildren;
};

// True when the holder's exit value is left out of sums while capital
// expenditure is ignored: its object is an advanced cost that is capital expenditure.
bool ResidualIsIgnoredCapEx(const TORUResidualHolder& iHolder, bool iIgnoreCapEx);

// Residual holders by the id of their object. The first holder given an id
// keeps it. The holders are not owned.
class TORUHolderIndex : public TORUKeyIndex<std::string, TORUResidualHolder*> {
 public:
  // Nothing changes when the id has a holder already.
  void emplace(const std::string& iKey, TORUResidualHolder* iHolder) { try_emplace(iKey, iHolder); }
  TORUResidualHolder* Find(const std::string& iKey) const {
    TORUResidualHolder* const* holder = find(iKey);
    return holder ? *holder : nullptr;
  }
};

// ---- the cash flow -----------------------------------------------------------

class TORUCashflowPeriod;
class TORUCostCashflowPeriod;
class TORUDataObject;
class TORUEstate;
class TORUEstateCashflowPeriod;
class TORUGlobalValuationSettings;
class TORUHoldingObject;
class TORUObject;
class TORUPortfolio;
class TORUPortfolioCashflowPeriod;
class TORUBaseCashflowPeriod;
class TORUDiscountTerms;
class TORUTenancy;
class TORURevenueAdjustmentAtDate;

// TORUCashflow: one valuation run's grid of periods from the valuation date
// to the end date, plus the extra exit period, each a top period holding the
// periods of the main object's subtree; the run's exit values; and the DCF
// and IRR solvers over them. A run replaces what the previous run built.
// Periods are found by object through an index built once per set-up, so a
// solver trial never walks the object tree.
class TORUCashflow {
 public:
  TORUCashflow();
  ~TORUCashflow();
  TORUCashflow(const TORUCashflow&) = delete;
  TORUCashflow& operator=(const TORUCashflow&) = delete;

  // ---- fields kept across runs until written
  TValType ValuationType = vtDCF;
  TTradOrDCFCalculationType TradOrDCFCalculationType = dcfValueFromYield;
  bool IgnoreEarlySales = false;
  double DCFValue = 0;
  double InitYield = 0;
  double DCFValueNoCapEx = 0;
  double TradValueNoCapEx = 0;

  bool IncludeLoansInDCF() const { return FIncludeLoansInDCF; }
  void SetIncludeLoansInDCF(bool AValue);  // also on every top period
  // The flag, on the object's own periods only: all that its value reads.
  void SetIncludeLoansInDCFForObject(const TORUObject* iObj, bool AValue);
  // Every period's flag is known to be off: a walk or a fresh set-up left it
  // off on every period, and no period was set on since but an object's
  // periods set on and off again.
  bool PeriodsLoansKnownOff() const;
  // Whether iObj's periods hold any loan period: without one, its discounted
  // values are the same with loans as without.
  bool ObjectHasLoanPeriods(const TORUObject* iObj) const;
  // Whether any period of the run holds a loan period.
  bool HasLoanPeriods() const;
  bool IgnoreCapEx() const { return FIgnoreCapEx; }
  void SetIgnoreCapEx(bool AValue);  // also on every period and holding-object holder
  // While one lives, every period values as SetIgnoreCapEx(true) leaves it
  // (its own flag off, the run's switch on) and nothing else is changed, so
  // that a walk gives a companion's figures without capital expenditure; it
  // changes nothing unless the periods' own flags are known off and the run's
  // switch is off. The switch is off again when it goes.
  class TPeriodsLeaveCapExOut {
   public:
    explicit TPeriodsLeaveCapExOut(TORUCashflow& ioCashflow);
    ~TPeriodsLeaveCapExOut();
    TPeriodsLeaveCapExOut(const TPeriodsLeaveCapExOut&) = delete;
    TPeriodsLeaveCapExOut& operator=(const TPeriodsLeaveCapExOut&) = delete;
    // Whether the periods leave capital expenditure out.
    bool Active() const { return FSwitch != nullptr; }

   private:
    bool* FSwitch = nullptr;
  };
  bool IsTrueEquivalentYieldCalc() const { return FIsTrueEquivalentYieldCalc; }
  // While set up by SetForTrueEquivalentYieldCalc: the set-up kept the run's
  // periods and copied its exit valuations, which the switch left as they
  // were (the run was quarterly in advance already), so every object values
  // as in the run, the loans and capital-expenditure switches aside.
  bool TrueEquivalentSetUpValuesAsRun() const {
    return FIsTrueEquivalentYieldCalc && (FCopiesOfPlainAsTheyWere || FTrueEquivalentInPlace);
  }
  bool ExitCalculation() const { return FExitCalc; }
  double EquivalentYield() const { return FEquivalentYield; }
  TORUCashFlowObject* MainObject() const { return FMainObject; }

  // ---- structure
  // Frees everything the last run built and zeroes the equivalent yield and
  // DCFValue; the other fields above keep their values.
  void Reset();
  // When the last run's objects include any of them (about to be freed):
  // Reset and forget the main object.
  void ForgetObjects(const std::unordered_set<const TORUObject*>& iGoing);
  // Whether the last run's objects include iObj.
  bool RefersTo(const TORUObject* iObj) const;
  // Reset and forget the main object.
  void ForgetRun();
  int NumberOfCashflowPeriods() const { return static_cast<int>(FPeriods.size()); }
  // The top period at iIndex; null out of range.
  TORUCashflowPeriod* CashflowPeriod(int iIndex) const;
  TORUGlobalValuationSettings& GlobalValuationSettings() { return *FSettings; }
  // iObj's period in top period iIndex; null when it has none there.
  TORUBaseCashflowPeriod* PeriodForObject(int iIndex, const TORUObject* iObj) const;
  // iObj's periods, a slot per top period (null where it has none); empty
  // when it has none at all. Valid until the run is set up again.
  std::span<TORUBaseCashflowPeriod* const> PeriodsOf(const TORUObject* iObj) const;

  // ---- set-up
  void CopyGlobalSettings(const TORUGlobalValuationSettings& iGlobalSettings);
  void SetUpCashflowDates();
  // iGatherExitTerms: as DoDCFFromObjectsYields' iYieldSolvesFollow.
  void SetUpCashflow(TORUCashFlowObject* iMainObject, bool iGatherExitTerms = true);
  TORUPortfolioCashflowPeriod* SetUpPortfolioCFPeriod(TORUPortfolio* iPort);
  TORUPortfolioCashflowPeriod* AddPortfolioPeriod(TORUPortfolio* iPort);
  void SetUpPortfolioEstateByEstate(TORUPortfolio* iPort);
  void SetUpPortfolioLoansAndCosts(TORUPortfolioCashflowPeriod* pp, TORUPortfolio* iPort);
  TORUEstateCashflowPeriod* SetUpEstateCFPeriod(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                                                TORUEstate* iEstate);
  // The estate's period for every period (under the portfolio's, when given),
  // then its children a block at a time for every period: only while no sale
  // is booked.
  void SetUpEstateChildByChild(const std::vector<TORUPortfolioCashflowPeriod*>* iPortPeriods,
                               TORUEstate* iEstate);
  // The estate's own period with its prices and costs, no children; null once sold.
  TORUEstateCashflowPeriod* AddEstatePeriod(TORUPortfolioCashflowPeriod* iPortCFPeriod, TORUEstate* iEstate);
  TORUBaseCashflowPeriod* SetUpDataObjectCFPeriod(TORUEstateCashflowPeriod* iEstateCFPeriod,
                                                  TORUDataObject* iDataObject);
  // Books a sale within the hold period of an IRR run of a portfolio, and
  // the loan repayments it pays for.
  void RecordEarlyPropertySale(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                               TORUEstateCashflowPeriod* iEstateCFPeriod);
  void RecordEarlyTenancySale(TORUPortfolioCashflowPeriod* iPortCFPeriod,
                              TORUEstateCashflowPeriod* iEstateCFPeriod, TORUTenancy* iTenancy);
  // True once the property is sold in this run.
  bool PropertySold(const std::string& iORUID) const { return FSoldProperties.count(iORUID) != 0; }

  // Appends, period by period, every revenue adjustment of the tenancy's
  // periods (the periods keep them); nothing for a ground rent.
  void GetListOfAllAdjustmentsForTenancy(const TORUObject* iTenancy,
                                         std::vector<const TORURevenueAdjustmentAtDate*>& oAdjustments) const;

  // ---- runs (each starts afresh)
  // iYieldSolvesFollow: the caller solves yields on the run (its records do),
  // so the set-up gathers the exit valuations' terms for those solves while
  // it takes the trees; without it a solve gathers them itself. The figures
  // are the same either way.
  void DoDCFFromObjectsYields(TORUCashFlowObject* iMainObject, bool iYieldSolvesFollow = false);
  // Whether the last run was a DCF set-up of iMainObject from its yields that
  // still stands: made in the run open now, from the same settings, without
  // loans in the DCF. Copies the object's global settings in to compare.
  bool DCFSetUpStandsFor(TORUCashFlowObject* iMainObject);
  // DoDCFFromObjectsYields on the standing set-up, when the only inputs
  // changed since are the tenancies' and ground rents' discount and exit
  // rates: the periods are kept with those rates laid down again, and the
  // exit values made afresh. Sets up afresh when nothing stands, for yield
  // solves to follow.
  void DoDCFFromObjectsYieldsForNewRates(TORUCashFlowObject* iMainObject);
  void DoDCFForEquivYieldFromValue(TORUCashFlowObject* iMainObject, double iDCFValue);
  // Raises EZeroDivide for an initial yield of 0, before anything is set up.
  void DoDCFForValueFromInitYield(TORUCashFlowObject* iMainObject, double iInitYield);
  void DoIRRCashflow(TORUCashFlowObject* iMainObject);
  void DoCashflow(TORUCashFlowObject* iMainObject, TValuationPeriod iCFPeriodType);
  // Sets the same main object up again quarterly in advance; undo with
  // ResetAfterTrueEquivalentYieldCalc before anything else reads the cash flow.
  void SetForTrueEquivalentYieldCalc();
  // Sets the previous run up again on its own basis with its equivalent yield.
  void ResetAfterTrueEquivalentYieldCalc();
  // While set up by SetForTrueEquivalentYieldCalc: sets it up afresh, as
  // ResetAfterTrueEquivalentYieldCalc then SetForTrueEquivalentYieldCalc would,
  // without setting the previous run up in between. Otherwise as SetForTrueEquivalentYieldCalc.
  // For a caller that changed no object since that set-up (its switches aside).
  void SetAgainForTrueEquivalentYieldCalc();

  // ---- values and solvers
  double GetDCFValueForRateForObjectWithoutPurchaseCosts(double iRate, TORUCashFlowObject* iObj);
  double GetDCFValueForRateForObjectWithPurchaseCosts(double iRate, TORUCashFlowObject* iObj);
  // The amounts of iObj's periods that the two above discount (exit values aside).
  void AddDiscountTermsForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms) const;
  // The same, and into ioWithLoans as they are with every loan period switched on, in one walk.
  void AddDiscountTermsWithLoansForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms,
                                          TORUDiscountTerms& ioWithLoans) const;
  // The same, and into ioWithoutCapEx as they are with capital expenditure ignored, in one walk.
  void AddDiscountTermsWithoutCapExForObject(const TORUObject* iObj, TORUDiscountTerms& ioTerms,
                                             TORUDiscountTerms& ioWithoutCapEx) const;
  // While on (until the set-up goes): a DCF solve of an object with no loan
  // period, capital expenditure in, keeps from its walk of the periods the
  // object's terms with capital expenditure ignored, where they differ; a
  // solve of the object with it ignored on every period then reads them.
  void KeepTermsWithoutCapEx(bool iKeep);
  bool HasTermsWithoutCapExOf(const TORUObject* iObj) const { return FTermsWithoutCapEx.count(iObj) != 0; }
  // Until ForgetOfferedTerms: iObj's terms as AddDiscountTermsWithoutCapExForObject
  // adds them, from a walk of the caller's; the next DCF solve of iObj takes
  // them in place of its walk of the periods while neither the run's
  // capital-expenditure switch nor a period's was set since.
  void OfferTerms(const TORUObject* iObj, TORUDiscountTerms&& iTerms, TORUDiscountTerms&& iWithoutCapEx);
  // The same for iObj's terms as AddDiscountTermsWithLoansForObject adds
  // them, from a walk that began when IncludeLoansInDCFWrites(false) and
  // (true) stood at iLoansWrites: the solve that keeps iObj's terms with
  // loans takes them while no period's loans switch was set since then.
  void OfferTermsWithLoans(const TORUObject* iObj, const std::array<std::uint64_t, 2>& iLoansWrites,
                           TORUDiscountTerms&& iTerms, TORUDiscountTerms&& iWithLoans);
  void ForgetOfferedTerms() { FOfferedTerms.reset(); }
  // Each 0 when no rate is found; the miss then reaches the error list.
  double EquivalentYieldWithoutPurchaseCostsForValueForObj(double iValue, TORUCashFlowObject* iObj);
  double EquivalentYieldWithPurchaseCostsForValueForObj(double iValue, TORUCashFlowObject* iObj);
  double ExitEqYieldWithSaleCostsForValueForObj(double iValue, TORUCashFlowObject* iObj);
  using TORUDCFValuationMethod = double (TORUCashflow::*)(double, TORUCashFlowObject*);
  double DoBinaryIterationForDCFValue(double iValue, TORUCashFlowObject* iObj,
                                      TORUDCFValuationMethod iValMethod);
  // Until ForgetTermsWithLoans: the first solve of iObj without purchase costs
  // keeps, from its one walk of the periods, iObj's terms as they are with
  // every loan period switched on, for its solve with loans.
  void KeepTermsWithLoansOf(const TORUCashFlowObject* iObj);
  // Whether usable terms with loans of iObj are kept.
  bool HasTermsWithLoansOf(const TORUCashFlowObject* iObj) const;
  // As EquivalentYieldWithoutPurchaseCostsForValueForObj with every loan
  // period of iObj switched on, from the kept terms, with no switch changed.
  // For a caller that changed no period since they were kept.
  double EquivalentYieldWithLoansFromKeptTerms(double iValue, TORUCashFlowObject* iObj);
  void ForgetTermsWithLoans();
  void SetEquivalentYield(double iRate);
  double GetDCFValueForCapitalExpenditures();

  // ---- IRR
  void GetArrayOfIRRCashflow(TArrayOfDouble& ioCashflowArray) const;
  void GetArrayOfIRRCashflowWithoutLoans(TArrayOfDouble& ioCashflowArray) const;
  // Both arrays above from one walk of the periods.
  void GetArraysOfIRRCashflow(TArrayOfDouble& ioCashflowArray, TArrayOfDouble& ioWithoutLoans) const;
  double CalculateIRRValueFromPrices(double iPurch, double iSale);
  double CalculateIRRValueWithoutLoansFromPrices(double iPurch, double iSale);
  // CalculateIRRValueFromPrices, with oWithoutLoans the IRR without loans of
  // the same prices, from one walk of the periods.
  double CalculateIRRValuesFromPrices(double iPurch, double iSale, double& oWithoutLoans);
  double CalculatePurchasePriceFromIRRAndSale(double iIRR, double iSale);
  double DoBinaryItterationForPurchasePrice(double iScaledIRR, double iSale);
  double CalculateSalePriceFromIRRAndPurchase(double iIRR, double iPurch);

  // ---- exit values
  TORUResidualHolder* AddResidualHolder();
  TORUResidualHolder* AddTempResidualHolder();
  // The first holder of iObj; null when none.
  TORUResidualHolder* GetResidualHolderForObj(const TORUObject* iObj) const;
  int NumberOfResidualHolders() const { return static_cast<int>(FHolders.size()); }
  // iKeepExitValuations keeps the exit valuations made for the set-up before
  // (for a caller that knows a fresh set-up would make them the same).
  // iStandingSetUp: the objects are as they were at the standing set-up (but
  // for their exit and cost rates), whose plain exit valuations may be copied.
  void SetUpResidualHolders(bool iKeepExitValuations = false, bool iStandingSetUp = false);
  using TResidualList = std::vector<std::pair<std::string, std::unique_ptr<TORUResidual>>>;
  // Appends the exit valuation of iRoot and of each cash-flow object below it,
  // in the tree's order, under its ORUID: a data object's unless the property
  // is sold by the end date.
  static void TakeResidualObjectsBelow(TORUCashFlowObject& iRoot, TResidualList& ioResiduals);
  void SetUpResidualHolderForHoldingObj(TORUHoldingObject* iObj);
  void ResetTempResiduals();
  void SetUpTempResidualHoldersForObj(TORUCashFlowObject* iObj, double iRate);
  double GetResidualValueDiscountedWithoutPurchForRateForObject(TORUCashFlowObject* iObj, double iRate);
  double GetResidualValueNoDiscountWithoutPurchForRateForObject(TORUCashFlowObject* iObj, double iRate);
  double GetResidualValueNoDiscountWithPurchaseCostsForRateForObject(double iRate, TORUCashFlowObject* iObj);
  void SetEquivalentRatesForResiduals();
  void SetForIRRExitCalc();
  void ResetAfterIRRExitCalc();

 private:
  // iTakenFigures: each residual's figures are those taken with the units'
  // exit valuations in this set-up, where they were worked out.
  void RebuildResidualHolders(bool iTakenFigures = false);
  // Forgets the temporary holders and residuals and what solves gathered from them.
  void ForgetSolveCopies();
  // The temporary residuals are copies of the run's residuals as they were
  // built, each made when first needed: solves set their rates and basis.
  // MakeTempResiduals makes every one.
  void MakeTempResiduals();
  TORUResidual& TempResidual(size_t iIndex);
  // Sets the run up, then solves the yield for DCFValue and writes it.
  void SetUpAndSolveForDCFValue(TORUCashFlowObject* iMainObject);
  void BuildPeriodIndex();
  // Makes the index's table empty, with room for iRows rows.
  void OpenPeriodIndex(size_t iRows);
  // Indexes, in top period iTop, the periods set up below the estate period
  // from its child iFirst on, while they are in cache.
  void IndexNewChildren(TORUEstateCashflowPeriod& iEstatePeriod, size_t iTop, int iFirst);
  // Gives the cost periods dropped since the last call their stand-ins in the index.
  void IndexDroppedPeriods();
  // What a set-up of the main object is made from. Two set-ups from the same
  // basis, in one open run with nothing prepared afresh, build the same periods.
  struct TSetUpBasis {
    const TORUCashFlowObject* MainObject = nullptr;
    TValType ValuationType = vtDCF;
    TORUCashFlowObject::TRunToken Run;
    TDateTime ValuationDate = 0;
    TDateTime EndDate = 0;
    int HoldPeriod = 0;
    TValuationPeriod CashflowPeriods = vpYEARLY;
    TValuationAdvanceOrArrears AdvanceOrArrears = valInAdvance;
    bool IncludeLoansInDCF = false;
    TInitialYieldMethod InitYieldMethod = iymContractedRent;
    TExitYieldMethod ExitYieldMethod = eyOnLastRentReceived;
    double IRRGuess = 0;
    bool IRRExitYieldBasisDifferent = false;
    TValuationPeriod IRRExitYieldBasisPeriod = vpYEARLY;
    TValuationAdvanceOrArrears IRRExitYieldAdvanceOrArrears = valInAdvance;
    TIRRPurchaseCalcMethod IRRPurchaseCalcMethod = IRRPurchTrad;
    // What an IRR set-up reads besides: the early-sale switch and the prices it books.
    bool IgnoreEarlySales = false;
    double PurchasePrice = 0;
    double SalePrice = 0;
    bool operator==(const TSetUpBasis&) const = default;
  };
  // The basis of a set-up made now from the run's own settings; null outside an open run.
  std::optional<TSetUpBasis> BasisNow() const;
  // Sets the main object up again in the true-equivalent mode or out of it
  // (with the override of the period type kept), as Reset and SetUpCashflow
  // would: the standing periods are kept, their switches put back, when a
  // fresh set-up would build them the same. Capital expenditure left out of
  // the cash flow is left out of the new set-up's periods and holders too.
  // iKeepExitValuations: the objects are as they were at the standing set-up,
  // whose true-equivalent exit valuations (or, out of the mode, the ones the
  // mode took as they were) may be kept.
  void SetUpMainObjectAgain(bool iTrueEquivalent, bool iKeepExitValuations = false);
  // iPeriodsIgnoreCapEx: the periods' capital-expenditure switch the caller sets next, set at once.
  bool ReuseStandingSetUp(bool iTrueEquivalent, bool iKeepExitValuations = false,
                          bool iPeriodsIgnoreCapEx = false);
  // A switch on every period of the tree, set by a walk only where a period may not hold it.
  void SetPeriodsIncludeLoansInDCF(bool AValue);
  // The periods' capital-expenditure switch, which every period reads: no walk.
  void SetPeriodsIgnoreCapEx(bool AValue);
  // Every DCF rent, adjustment and ground-rent payment at its object's discount rate now.
  void LayDownDiscountRates();
  // What a child of an estate or a tenancy is to the set-up, asked once per set-up.
  enum TChildKind : unsigned char {
    ckDataObject = 1,
    ckGroundRent = 2,
    ckTenancyKind = 4,
    ckCapitalExpenditure = 8,
    ckLoan = 16,
  };
  struct TKindedChild {
    TORUObject* Object;
    unsigned char Kind;
  };
  static unsigned char KindOf(const TORUObject* iObj);
  // iParent's children with their kinds, remade when the children are not those met before.
  const std::vector<TKindedChild>& KindedChildrenOf(const TORUObject& iParent);
  // iVisit(child, kind) for each child of iParent, in order, as a walk by
  // index over its live list of children.
  template <class F>
  void ForEachKindedChild(const TORUObject& iParent, F&& iVisit);
  // Which children of an estate a run sets up, and whether they stop at the estate's sale.
  struct TChildRun {
    bool AllocateGR = false;
    bool UseSaleDate = false;
    bool Takes(unsigned char iKind) const {
      return (iKind & ckDataObject) && !(AllocateGR && (iKind & ckGroundRent));
    }
  };
  // True while iParent's children from iFirst on are those of iChildren.
  static bool SameChildrenFrom(const TORUObject& iParent, const std::vector<TKindedChild>& iChildren,
                               size_t iFirst);
  TChildRun ChildRunOf(const TORUPortfolioCashflowPeriod* iPortCFPeriod, TORUEstate& iEstate) const;
  TORUBaseCashflowPeriod* SetUpDataObjectCFPeriodOfKind(TORUEstateCashflowPeriod* iEstateCFPeriod,
                                                        TORUDataObject* iDataObject, unsigned char iKind);
  void CostPeriodsOfTenancy(TORUBaseCashflowPeriod& iTenancyPeriod, TORUDataObject& iTenancy);
  // Takes iPeriod, iParent's last child, out of the tree, or with iPeriod
  // null lists a bare period not made that would read iParent's dates; the
  // index gives a stand-in period in its place.
  void DropEmptyCostPeriod(TORUBaseCashflowPeriod& iParent, TORUCostCashflowPeriod* iPeriod,
                           const TORUObject* iCost);
  TORUBaseCashflowPeriod* MainPeriod(int iIndex) const;
  // The net value a buyer pays for the gross iValue of a holding object; a data object's value is unchanged.
  double ReduceByPurchaseCosts(TORUCashFlowObject* iObj, double iValue, bool iExitValuation) const;
  double SumOfTempHolders(bool iDiscounted) const;
  void ReportMiss(const std::string& iWhat) const;
  double ExitValueWithPurchaseCostsForRate(double iRate, TORUCashFlowObject* iObj);
  // Books the prices in the main object's first and extra periods.
  void BookPrices(std::optional<double> iPurch, std::optional<double> iSale);
  // The places in FResiduals of the residuals iObj's exit sums take, in order.
  // Valid until the next call.
  std::span<const size_t> TempResidualsOf(TORUCashFlowObject* iObj);
  // Repays the loan named by iLoanID (when the portfolio has one) from the net proceeds iNet at iDate.
  void RepayLoanFromSale(TORUPortfolioCashflowPeriod& iPortCFPeriod, const std::string& iLoanID, double iNet,
                         TDateTime iDate);
  // True when a sale in the period is booked: an IRR run of a portfolio honouring early sales, not the exit.
  bool BooksEarlySales(const TORUBaseCashflowPeriod& iPeriod) const;
  bool BooksEarlySalesInRun() const;
  // Whether a property of the portfolio, or a unit of one, is to be sold early:
  // without one, a run that books early sales books none.
  static bool SellsAnythingEarly(TORUPortfolio& iPort);
  double FSavedEquivalentYield = 0;
  double FSavedDCFValue = 0;

  double FEquivalentYield = 0;
  TORUCashflowPeriod* FCurrentPeriod = nullptr;
  std::unique_ptr<TORUSetOfPaymentPeriods> FPaymentPeriods;
  TORUCashFlowObject* FMainObject = nullptr;
  // The memory of the periods and their records: rewound by Reset once they are gone.
  TORUPeriodArena FArena;
  std::vector<std::unique_ptr<TORUCashflowPeriod>> FPeriods;
  std::vector<std::unique_ptr<TORUResidualHolder>> FHolders;
  // Those of FHolders that are holdings' (not owned; cleared with FHolders).
  std::vector<TORUHOResidualHolder*> FHoldingHolders;
  std::vector<std::unique_ptr<TORUResidualHolder>> FTempHolders;
  // Per temporary holder, its data object as a cost (null for any other),
  // found when the holder was given its residual.
  std::vector<const IORUCashflowCost*> FTempHolderCosts;
  // True within one yield solve.
  bool FKeepTempHolderYears = false;
  // Within one yield solve: the solve's exit values gathered into terms at
  // its first trial, and per residual of the object, in order, what its exit
  // sums take. Nothing but the rate changes the temporary residuals within a
  // solve, nor the settings' dates the exit years are counted for.
  struct TSolveExit {
    // Counted at the solve's first trial.
    double Years = std::numeric_limits<double>::quiet_NaN();
    std::uint32_t Residual = 0;  // its place in FResiduals
    // Its tree's number in FExitTerms; kWholeTree for a tree valued in full.
    std::uint32_t Tree = kWholeTree;
    // A capital-expenditure advanced cost (1) or not (0): found out at the
    // first trial that ignores them, -1 before.
    signed char CapEx = -1;
    static constexpr std::uint32_t kWholeTree = ~std::uint32_t{0};
  };
  std::unique_ptr<TORUExitValueTerms> FExitTerms;
  std::vector<TSolveExit> FSolveExits;
  const TORUCashFlowObject* FExitTermsObject = nullptr;
  // The object whose terms with loans a solve keeps, the terms once kept,
  // and whether the next solve reads them.
  const TORUCashFlowObject* FTermsWithLoansObject = nullptr;
  std::unique_ptr<TORUDiscountTerms> FTermsWithLoans;
  bool FReadTermsWithLoans = false;
  // Per object, its terms with capital expenditure ignored, kept while KeepTermsWithoutCapEx is on.
  bool FKeepTermsWithoutCapEx = false;
  std::unordered_map<const TORUObject*, TORUDiscountTerms> FTermsWithoutCapEx;
  // The kept terms of iObj into oTerms, when capital expenditure is ignored on every period.
  bool TakeTermsWithoutCapEx(const TORUObject* iObj, TORUDiscountTerms& oTerms);
  struct TOfferedTerms {
    const TORUObject* Object = nullptr;
    std::uint64_t CapExWrites[2] = {};  // IgnoreCapExWrites(false) and (true) when offered
    std::uint64_t RunCapExSets = 0;     // FRunIgnoreCapExSets when offered
    TORUDiscountTerms Terms;
    TORUDiscountTerms WithoutCapEx;  // or, with loans, the terms with loans
    bool WithLoans = false;
    std::array<std::uint64_t, 2> LoansWrites = {};  // with loans: IncludeLoansInDCFWrites(false) and (true)
  };
  std::optional<TOfferedTerms> FOfferedTerms;
  // The offered terms of iObj into the two, when they stand and are of the kind iWithLoans asks for.
  bool TakeOfferedTerms(const TORUObject* iObj, TORUDiscountTerms& oTerms, TORUDiscountTerms& oOther,
                        bool iWithLoans = false);
  // The main object's first solve of a set-up reads every exit valuation:
  // each residual's tree is gathered then, in order, into FTakenExitTerms as
  // the set-up of a main estate gathers them, and the solves that follow
  // take theirs from there.
  void GatherRunExitTrees();
  void GatherSolveExits(TORUCashFlowObject* iObj);
  // Within a solve: the exit sum of iObj at iRate, as the temporary holders
  // would give it, discounted or not.
  double SolveExitSum(TORUCashFlowObject* iObj, double iRate, bool iDiscounted);
  // Outside a solve: the main object's exit sum at iRate as a solve's trial
  // reads it, from the run's gathered terms, with no residual copied to be
  // valued in full but those a trial would value so.
  double MainExitSumOutsideSolve(double iRate, bool iDiscounted);
  TResidualList FResiduals;
  // The exit valuations of the units below a main estate, each unit's taken
  // as its block of children is set up (while their objects are in cache),
  // for the set-up's residual walk to read in the tree's order.
  struct TUnitExits {
    unsigned long long SetUp = 0;  // the set-up that took them; 0: none
    unsigned long long Tree = 0;   // the tree's children revision then
    TORUEstate* Estate = nullptr;
    TResidualList Exits;
    // Per unit, in order: the unit and the end of its exits in Exits.
    std::vector<std::pair<const TORUObject*, size_t>> Units;
    // A unit's exit valuation failed: the walk stops there and throws it.
    std::exception_ptr Failure;
    // Per exit in Exits: its value at its rate and discounted, worked out as
    // it was taken; not Valued where that raised (the holders' walk raises it again).
    struct TFigures {
      double NoDiscount = 0;
      double Discounted = 0;
      bool Valued = false;
    };
    std::vector<TFigures> Figures;
    // Per exit in Exits, its tree's number in Terms, where the trees were
    // gathered as they were taken (TSolveExit::kWholeTree: not taken).
    std::vector<std::uint32_t> Trees;
    std::unique_ptr<TORUExitValueTerms> Terms;
    // The set-up gathers the trees into Terms (yield solves follow it).
    bool GatherTerms = false;
    // Every tree gathered into Terms was on the true-equivalent basis then.
    bool OnTrueEquivalentBasis = true;
  };
  TUnitExits FUnitExits;
  // The run's exit valuations gathered into terms, by the set-up of a main
  // estate as it takes them or else by the main object's first solve, and
  // per place in FResiduals its tree's number there: while the list is not
  // empty (until the solves' copies are forgotten), a solve takes its trees'
  // terms from them rather than reading each tree again, the main object's
  // solve the terms themselves. Nothing but rates, which the terms do not
  // read, changes the trees meanwhile; a residual copied for a solve is
  // gathered from its copy.
  std::unique_ptr<TORUExitValueTerms> FTakenExitTerms;
  std::vector<std::uint32_t> FTakenExitTrees;
  // FTakenExitTrees stands for the residuals there are now.
  bool TakenExitTreesStand() const {
    return !FTakenExitTrees.empty() && FTakenExitTrees.size() == FResiduals.size();
  }
  // Every one of those trees was on the true-equivalent basis when gathered.
  bool FTakenOnTrueEquivalentBasis = false;
  // Each of FResiduals is on the true-equivalent basis.
  bool ResidualsOnTrueEquivalentBasis() const;
  // The terms the solve under way reads: FExitTerms or FTakenExitTerms (not owned).
  TORUExitValueTerms* FSolveTerms = nullptr;
  // Per place in FResiduals, the figures taken with the units' exit
  // valuations, from the residual walk to the holders' walk that follows it.
  std::vector<TUnitExits::TFigures> FTakenExitFigures;
  // Frees the residuals in order, asking the cache for each a few ahead.
  void FreeResiduals();
  // Asks the cache for the units a few children past iAt, ahead of their set-ups.
  static void PrefetchUnitsAhead(const std::vector<TKindedChild>& iChildren, size_t iAt);
  void StartUnitExits(TORUEstate& iEstate, bool iGatherTerms);
  void TakeUnitExits(const std::vector<TKindedChild>& iChildren, size_t iFirst, size_t iLast);
  // The residual walk from the main estate with the units' exit valuations
  // taken in the set-up; false when they do not stand for this set-up.
  bool TakeResidualsWithUnitExits();
  // FResiduals were made for the true-equivalent calculation.
  bool FResidualsForTrueEquivalent = false;
  // FResiduals are on the true-equivalent basis (whatever rates were set on them since).
  bool FResidualsOnTrueEquivalentBasis = false;
  // The exit valuations the standing set-up made without the true-equivalent
  // switch, kept while it stands: a set-up made again from it copies each one
  // whose rate is still its object's, as a fresh set-up would make it. They
  // may share their trees with records; they are only read.
  TResidualList FPlainResiduals;
  // Appends a copy of each of FPlainResiduals to FResiduals (one made afresh
  // where its rate moved); false when not every one is a copy.
  bool CopyPlainResiduals();
  // Each of FResiduals is at the rate its object's exit valuation made now would take.
  bool ExitValuationsAtObjectsRates() const;
  // FResiduals are copies of FPlainResiduals, one for one, that the
  // true-equivalent switch left as they were (their trees already on its basis).
  bool FCopiesOfPlainAsTheyWere = false;
  // Putting the run back: keeps such copies, and the holders built from them,
  // when nothing has changed them and CopyPlainResiduals would copy each again.
  bool KeepQuarterlyCopiesAsPlain();
  // FResiduals are copies CopyPlainResiduals made, one for one, out of the true-equivalent mode.
  bool FPlainCopiesMade = false;
  // Setting the run up again: keeps such copies, and the holders built from
  // them, when nothing has changed them and CopyPlainResiduals would copy each again.
  bool KeepPlainCopies();
  // The copy of the entry of FResiduals at the same place, once made (null before).
  std::vector<std::unique_ptr<TORUResidual>> FTempResiduals;
  bool FTempResidualsMade = false;
  std::unique_ptr<TORUGlobalValuationSettings> FSettings;
  TValuationPeriod FInputPeriodType = vpYEARLY;
  bool FOverridePeriodType = false;
  bool FIncludeLoansInDCF = false;
  bool FIsTrueEquivalentYieldCalc = false;
  // In the true-equivalent mode on the run's own exit valuations and holders,
  // which the switch left as they were: the mode is left with them as they are.
  bool FTrueEquivalentInPlace = false;
  bool FExitCalc = false;
  bool FIgnoreCapEx = false;
  // Written since the last reset: a run's periods and holders start without it.
  bool FRunIgnoreCapEx = false;
  // A sale booked by this set-up (it changed the loans): the set-up is never reused.
  bool FSaleBooked = false;
  // The basis of the standing set-up while its periods are as it built them
  // but for the loan and capital-expenditure switches; null otherwise.
  std::optional<TSetUpBasis> FReusableSetUp;
  // A switch every period holds since the walk that set it, while the periods'
  // count of that switch's setter calls with the other value is still the one
  // the walk left.
  struct TPeriodsSwitch {
    std::optional<bool> Value;
    std::uint64_t Writes = 0;
  };
  // FPeriodsIgnoreCapEx is of the periods' own flags, which the run leaves off.
  TPeriodsSwitch FPeriodsLoans, FPeriodsIgnoreCapEx;
  // The periods' capital-expenditure switch: every period of the run reads it
  // through its frame, so setting it walks no period.
  bool FPeriodsRunIgnoreCapEx = false;
  // How often SetPeriodsIgnoreCapEx set it: offered terms stand only while this stays.
  std::uint64_t FRunIgnoreCapExSets = 0;
  // The object whose periods alone were set on last while every other
  // period's loans flag was known off, and the count of flags set on then.
  struct TLoansOnFor {
    const TORUObject* Object = nullptr;
    std::uint64_t Writes = 0;
  } FLoansOnFor;
  // Per object, its period in each top period (null where it has none): the
  // object's row number, and the rows one after another, a slot per top period.
  TORUPointerIndex FPeriodRows;
  // In FPeriodSlotStore, kept from run to run: room for FPeriodSlotRows rows.
  TORUBaseCashflowPeriod** FPeriodSlots = nullptr;
  std::vector<TORUBaseCashflowPeriod*> FPeriodSlotStore;
  size_t FPeriodSlotRows = 0;
  size_t FPeriodRowLength = 0;
  size_t FPeriodRowCount = 0;
  // Periods whose first children the set-up indexed, with how many: the
  // index's walks go down only their other children.
  std::unordered_map<const TORUBaseCashflowPeriod*, int> FIndexedChildren;
  // The row of iObject's periods, a new one (no period yet) when it has none.
  size_t PeriodRowOf(const TORUObject* iObject);
  // A tenancy's cost period with no payment is not kept in the tree: most
  // are of costs paid only while a unit is vacant. The index gives such a
  // cost, in that top period, a stand-in with the same dates and number,
  // whose figures are all +0 as the dropped period's were.
  struct TStandIn {
    const TORUBaseCashflowPeriod* Top;
    std::unique_ptr<TORUCostCashflowPeriod> Period;
    size_t Dropped = 0;  // periods it stands in for
  };
  struct TDroppedPeriod {
    const TORUObject* Cost;
    uint32_t StandIn;  // in FStandIns
  };
  // The dropped periods, in pieces of the run's arena: no list grows and moves.
  struct TDroppedChunk {
    static constexpr uint32_t kSize = 255;
    TDroppedChunk* Next = nullptr;
    uint32_t Count = 0;
    TDroppedPeriod Items[kSize];
  };
  std::vector<TStandIn> FStandIns;
  // The stand-in last used: the drops of one top period come in runs.
  size_t FLastStandIn = 0;
  TDroppedChunk* FDroppedFirst = nullptr;
  TDroppedChunk* FDroppedLast = nullptr;
  // The dropped periods indexed so far: those of FDroppedIndexed's first
  // FDroppedIndexedCount and of the chunks before it.
  TDroppedChunk* FDroppedIndexed = nullptr;
  uint32_t FDroppedIndexedCount = 0;
  // Each stand-in's top period, as a place in FPeriods.
  std::vector<size_t> FTopOfStandIn;
  TORUHolderIndex FHolderIndex;
  std::unordered_set<std::string> FSoldProperties;
  // The portfolio's loans by ORUID, built at the first sale of a set-up.
  std::unordered_map<std::string, TORUObject*> FLoansByID;
  bool FLoansIndexed = false;
  // Per object met by TempResidualsOf, its slice (first, count) of
  // FTempResidualPlaces: the places in FResiduals of the residuals its exit
  // sums take. Forgotten with the solves' copies.
  TORUPointerIndex FTempResidualSliceOf;
  std::vector<std::pair<size_t, size_t>> FTempResidualSlices;
  std::vector<size_t> FTempResidualPlaces;
  void ForgetTempResidualSlices();
  // The first place in FResiduals of each data-object key (views of the keys
  // of FResiduals, cleared with it), and per place the next place of the same
  // key (FResiduals.size() after the last); built at the first use of a set-up.
  TORUKeyIndex<std::string_view, size_t> FTempResidualsByKey;
  std::vector<size_t> FNextResidualOfKey;
  // Per estate or tenancy met in the current set-up, its children and their
  // kinds, with the revisions (its own and the tree's) they were read at.
  struct TKindedChildren {
    std::vector<TKindedChild> Children;
    bool Read = false;
    std::uint32_t Revision = 0;
    unsigned long long Tree = 0;
  };
  // The entries by their parents' places in FKindedEntries, which never
  // moves an entry; the entries past FKindedUsed, left from an earlier
  // set-up, are taken again for the room their lists have.
  TORUPointerIndex FKindedIndex;
  std::deque<TKindedChildren> FKindedEntries;
  size_t FKindedUsed = 0;
  void ForgetKindedChildren() {
    if (FKindedUsed == 0) return;  // every entry made counts
    FKindedIndex.Clear();
    FKindedIndex.Reserve(FKindedUsed);
    FKindedUsed = 0;
  }
  // Whether the run, and each object asked about, holds a loan period: the
  // periods are only added while a set-up builds them, so each answer stands
  // until the next Reset.
  mutable std::optional<bool> FHasLoanPeriods;
  mutable std::unordered_map<const TORUObject*, bool> FObjectHasLoanPeriods;
  // TORUHoldingObjectCashflowPeriod::LoanPeriodsMade() when the periods were last cleared.
  std::optional<std::uint64_t> FLoanPeriodsMadeAtReset;
  // No loan period was made since: the run holds none.
  bool NoLoanPeriodMade() const;
};
