#pragma once
// TORUAdvancedCost: the cost users add to an estate, a portfolio or a
// tenancy: capital expenditure or a revenue adjustment, paid from a date,
// while a unit is vacant or while it is let. Its amount is a formula over
// the rent, rental value and area of the unit and of the property,
// evaluated for each payment.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "model/costs/ORUCost.h"
#include "model/tree/ORUEnumInfo.h"
#include "model/tree/ORUNodePool.h"
#include "platform/StringList.h"

class TExpressionEvaluator;
class TORURepeatedCopy;
class TORUSetOfDates;
class TORURevenueAdjustmentOther;
class TORUTraditionalCostPaymentList;

// A dated payment of a cost, and a step of a yearly total.
struct TORUCostPayment {
  TDateTime Date = 0;
  double Amount = 0;
  bool Continuous = false;
  bool operator==(const TORUCostPayment&) const = default;
};

// Payments (in date order) grouped into twelve-month windows from the first
// one: each window's total at its start; only the last may be continuous.
std::vector<TORUCostPayment> GroupCostPaymentsByYear(const std::vector<TORUCostPayment>& APayments,
                                                     bool ALastContinuous);

enum TORUAdvCostType : int { actFromDate, actUnitVacant, actUnitLet };
enum TORUCostPaymentType : int { cptPerPeriod, cptYearly };
enum TVacantCostPaymentInterval : int { vpiSingle, vpiMonthly, vpi3Monthly, vpiCustom };
enum TLetCostPaymentInterval : int { lpiMonthly, lpi3Monthly, lpiCustom, lpiSingle };
enum TFromDateCostPaymentInterval : int { dpiMonthly, dpi3Monthly, dpiCustom };
enum TFromDateCostPaymentsEnd : int { dpeContinuous, dpeSetDate, dpeNumberOfPayments };
enum TCostFormulaType : int { cftAmount, cftRentPerc, cftERVPerc, cftFormula };
const TORUEnumInfo& EnumInfoOf(TORUAdvCostType);
const TORUEnumInfo& EnumInfoOf(TORUCostPaymentType);
const TORUEnumInfo& EnumInfoOf(TVacantCostPaymentInterval);
const TORUEnumInfo& EnumInfoOf(TLetCostPaymentInterval);
const TORUEnumInfo& EnumInfoOf(TFromDateCostPaymentInterval);
const TORUEnumInfo& EnumInfoOf(TFromDateCostPaymentsEnd);
const TORUEnumInfo& EnumInfoOf(TCostFormulaType);

class TORUAdvancedCost : public TORUCost {
 public:
  explicit TORUAdvancedCost(TORUObject* AParent = nullptr);
  ~TORUAdvancedCost() override;
  ORU_DECLARE_CLASS_INFO();
  ORU_NODE_POOL_OPERATORS

  // ---- published
  TORUAdvCostType AdvancedCostType() const { return FAdvancedCostType; }
  void SetAdvancedCostType(TORUAdvCostType AValue);  // vacant and let costs apply per unit
  void ChangeCostType(TORUAdvCostType AValue);
  bool Enabled = false;
  TORUCostPaymentType CostPaymentType = cptPerPeriod;
  // A revenue cost always applies per unit.
  bool AppliedPerUnit();
  bool CostAppliedPerUnit() override { return AppliedPerUnit(); }
  std::string CostFormula() const override { return Formula(); }
  IORUCashflowCost* CostValuedTraditionally() override {
    return TempAllocatedCost && OrriginalCost ? OrriginalCost : this;
  }
  void AddPaymentsForTrad(TORUTraditionalCostPaymentList& ioList, TDateTime iStartDate) override {
    GetPaymentsForTrad(ioList, iStartDate);
  }
  void SetAppliedPerUnit(bool AValue) { FAppliedPerUnit = AValue; }
  int DeferCostInMonths = 0;
  bool TempAllocatedCost = false;
  bool VoidCostAllocatedOverPeriod = false;
  bool VoidCostRepeatedForEachPeriod = true;
  bool IsReceipt = false;
  // Read wrapped as -(...) for a receipt; written cleaned up.
  std::string Formula() const;
  void SetFormula(const std::string& AValue);
  const std::string& FormulaForDisplay() const { return FFormula; }
  void SetFormulaForDisplay(const std::string& AValue) {
    FFormula = AValue;
    ++FFormulaRevision;
  }
  bool IncludeInInitialYieldRent = true;
  TVacantCostPaymentInterval VacantCostPaymentInterval() const { return FVacantCostPaymentInterval; }
  void SetVacantCostPaymentInterval(TVacantCostPaymentInterval AValue);
  TLetCostPaymentInterval LetCostPaymentInterval() const { return FLetCostPaymentInterval; }
  void SetLetCostPaymentInterval(TLetCostPaymentInterval AValue);
  TFromDateCostPaymentInterval FromDateCostPaymentInterval() const { return FFromDateCostPaymentInterval; }
  void SetFromDateCostPaymentInterval(TFromDateCostPaymentInterval AValue);
  TFromDateCostPaymentsEnd FromDateCostPaymentsEnd() const { return FFromDateCostPaymentsEnd; }
  void SetFromDateCostPaymentsEnd(TFromDateCostPaymentsEnd AValue);
  TCostFormulaType CostFormulaType = cftAmount;
  double InputAmount = 0;
  double InputRentPercentage = 0;
  double InputERVPercentage = 0;
  std::string InputCustomFormula;

  // ---- overrides of the plain cost
  bool IsAdvancedCost() const override { return true; }
  Currency CostPerPeriod() override;
  void SetCostPerPeriod(Currency AValue) override;
  bool Continuous() override;
  int NumberOfPayments() override;
  TDateTime CostStartDate() override;
  TDateTime CostEndDate() override;

  // ---- public, not stored
  TORUAdvancedCost* OrriginalCost = nullptr;  // the estate's cost a temporary copy copies
  // Set on an estate's per-unit cost while its temporary copies on the units
  // are in place: the copies book its payments, so it books none itself.
  bool AllocatedToUnits = false;
  int OldValueOfMonthsBetweenPayments = 1;
  const std::vector<std::string>& GuessesOnLoading() const { return FstrlGuessesOnLoading; }
  // Drops the units' payment dates kept for the units' temporary copies.
  void ForgetUnitDates();
  // A unit's temporary copy kept for another run: the payment its last run
  // worked out and the scenarios that run set on it go, as a new copy has none.
  void ForgetLastRunOfUnitCopy();
  // The lines of ACopier (of a per-unit cost) that its copies, once
  // prepared, hold as their preparation works them out from their other
  // lines: copies that took other values of these alone are alike once
  // prepared. The formula, its text for display and the amount per period
  // (which writes the formula where no text does) while the copies' input
  // details make the formula; the number of payments of a let or vacant
  // cost, which a copy counts in its own dates.
  static std::vector<std::string_view> LinesCopiesWorkOut(const TORURepeatedCopy& ACopier);

  // ---- formula
  virtual double RentBaseFor(TORUObject* AObject);
  virtual double ERVBaseFor(TORUObject* AObject);
  virtual double AreaBaseFor(TORUObject* AObject);
  void SetFormulaFromInputDetails();
  bool IsFormulaLinked() const;
  std::string IsFormulaUsingExplicitVariables() const;
  // The formula's value at the current payment date; 0 when it fails.
  double FormulaValue();
  double GetAnnualisedCostAmount() { return FormulaValue(); }
  double CostPerYearAtDate(TDateTime ADate);
  double GetCostForPaymentIndex(int AIndex);
  double GetTotalOfCostPaymentsInHoldPeriod();
  Currency GetTotalCost();
  std::string FormulaForReports() const;
  void CheckFormula();
  // The number of evaluations made (cache misses), for checking the cache.
  int EvaluationCount() const { return FEvaluationCount; }

  // ---- revenue adjustments of a tenancy (the cost is prepared for it first)
  // Books the payments within the period through iAddRecord (a new record of
  // the tenancy's period), at the tenancy's discount rate.
  using TAddRevenueAdjustment = std::function<TORURevenueAdjustmentOther*()>;
  void GetPaymentsForRevenueAdjustmentForTenancy(TORUTenancy& ATenancy, TDateTime APeriodStart,
                                                 TDateTime APeriodEnd,
                                                 const TAddRevenueAdjustment& iAddRecord);
  // Adds the payments, a step a year, to the tenancy's income changes.
  void GetPaymentsForRevenueAdjustmentForIncomeChanges(TORUTenancy& ATenancy);

  // ---- payments of a traditional valuation from AStartDate, bounded by the head lease's end
  // Per unit through the unit the cost belongs to (an estate's per-unit cost
  // reaches the valuation through its temporary copies on the units).
  void GetPaymentsForTrad(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate);
  void GetPaymentsForTradPerUnit(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate);
  void GetPaymentsForTradForProperty(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate);
  // The payments for ATenancy alone, with the tenancy as the cost's parent meanwhile.
  void GetPaymentsForTradForSingleUnit(TORUTenancy& ATenancy, TORUTraditionalCostPaymentList& AList,
                                       TDateTime AStartDate);

  // ---- names and tree
  std::string ShortName() const override;
  void PostDragDropActions() override;
  void PostLoadingInitialisation() override;
  bool PrepareForValuation() override;
  void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) override;
  bool FillsNothingLike(const TORUBaseCashflowPeriod& iLike) override;
  std::unique_ptr<TORUResidual> GetResidualObject() override;

 private:
  // With every input nil and a formula, the inputs a file's loading takes
  // from it: a linked formula is the custom formula, other text an amount.
  void TakeInputsFromFormula();
  void CheckForOldFromDateCost();
  void CheckForOldVacantCost();
  void CheckForOldLetCost();
  // The input names a formula text uses, each with its input's number (0 to
  // 5: unit rent, ERV, area; property rent, ERV, area), read once per text
  // and shared, read only, by the costs that hold the text (the units' copies).
  struct TFormulaNames {
    std::string Text;
    std::vector<std::pair<int, const char*>> Names;
    bool Linked = false;  // the text reads a unit's or property's figures
  };
  const std::vector<std::pair<int, const char*>>& NamesInFormula(const std::string& AFormula) {
    if (!FNames || !IsOwnFormulaAt(AFormula, FNamesOwnRevision)) ReadNamesInFormula(AFormula);
    return FNames->Names;
  }
  // Takes them unless they are taken for the same text.
  void ReadNamesInFormula(const std::string& AFormula);
  std::array<double, 6> FormulaInputs(const std::string& AFormula);
  // A unit's rent and rental value as the bases read them at the payment date.
  double UnitRentBase(TORUTenancy& AUnit) const;
  double UnitERVBase(TORUTenancy& AUnit) const;
  // Whether a parent is a unit, an estate or neither, kept by its dynamic type.
  enum class TParentKind : unsigned char { Other, Unit, Estate };
  TParentKind KindOfParent(const TORUObject* AParent);
  double FormulaValueOf(const std::string& AFormula);
  // The value for inputs that are not the last evaluation's with this text at its revision.
  double FormulaValueFor(const std::string& AFormula, const std::array<double, 6>& AInputs);
  // The property's inputs the formula names.
  void AddPropertyInputs(TORUObject& AProperty, std::array<double, 6>& ioInputs);
  // AFormula is FFormula itself (not a copy) at the revision iRevision.
  bool IsOwnFormulaAt(const std::string& AFormula, const std::optional<uint64_t>& iRevision) const {
    return iRevision && &AFormula == &FFormula && *iRevision == FFormulaRevision;
  }
  std::optional<uint64_t> OwnFormulaRevision(const std::string& AFormula) const {
    return &AFormula == &FFormula ? std::optional<uint64_t>(FFormulaRevision) : std::nullopt;
  }
  // The payments of the prepared schedule; with ATenancy, only those of no unit or of that unit.
  void AddPaymentsForTrad(TORUTraditionalCostPaymentList& AList, TDateTime AStartDate, TORUTenancy* ATenancy);
  // Prepares unless the preparation made earlier in the run still stands.
  void PrepareForRun() {
    TORUReusePreparation reuse;
    PrepareForValuation();
  }
  bool UnitsPreparedBeforeThis() const;

  // What a unit's payment dates of a vacant or let cost are worked out
  // from, besides the unit's own events.
  struct TUnitDateInputs {
    TORUAdvCostType Type = actFromDate;
    int Months = 0;
    int Deferral = 0;
    TLetCostPaymentInterval LetInterval = lpiMonthly;
    bool VoidAllocated = false;
    bool VoidRepeated = false;
    TDateTime ValuationDate = 0;
    TDateTime EndDate = 0;
    bool operator==(const TUnitDateInputs&) const = default;
  };
  TUnitDateInputs UnitDateInputs(TDateTime AValuationDate, TDateTime AEndDate) const;
  // AUnit's payment dates as this cost's last preparation worked them out,
  // in the form a copy on AUnit holds them; null unless a copy would work
  // out the same: its inputs equal, the preparation of this run, and the
  // unit's last preparation made before it.
  std::shared_ptr<const TORUSetOfDates> PreparedDatesOfUnit(const TORUTenancy& AUnit,
                                                            const TUnitDateInputs& AInputs) const;
  // A unit's copy that worked out its own dates (in its preparation ASerial),
  // one entry a day, offers them to the cost it copies, whose next
  // preparation takes them while they are the ones it would work out
  // (OfferedDatesOfUnit).
  struct TOfferedUnitDates;
  void OfferUnitDates(const TORUTenancy& AUnit, const TUnitDateInputs& AInputs, unsigned long long ASerial,
                      std::shared_ptr<const TORUSetOfDates> ADates);
  std::shared_ptr<const TORUSetOfDates> OfferedDatesOfUnit(const TORUTenancy& AUnit,
                                                           const TUnitDateInputs& AInputs);

  TORUAdvCostType FAdvancedCostType = actFromDate;
  bool FAppliedPerUnit = false;
  std::string FFormula = "0";
  // Bumped at every change of FFormula: what was worked out from FFormula at
  // a revision still stands for it while the revision is the same.
  uint64_t FFormulaRevision = 0;
  TVacantCostPaymentInterval FVacantCostPaymentInterval = vpiSingle;
  TLetCostPaymentInterval FLetCostPaymentInterval = lpiMonthly;
  TFromDateCostPaymentInterval FFromDateCostPaymentInterval = dpiMonthly;
  TFromDateCostPaymentsEnd FFromDateCostPaymentsEnd = dpeNumberOfPayments;

  std::unique_ptr<TExpressionEvaluator> FEvaluator;  // made at the first evaluation
  TStringList FUnits;  // the units of the last preparation; the payment dates read it
  std::vector<std::string> FstrlGuessesOnLoading;
  // The last evaluation, keyed on its six inputs and its formula.
  bool FHaveLast = false;
  std::array<double, 6> FLastInputs{};
  std::string FLastExpression;
  std::optional<uint64_t> FLastOwnRevision;  // FLastExpression was FFormula at this revision
  double FLastResult = 0;
  // The last amount per period, keyed on the bits of the formula's value and
  // of the yearly factor, and the number of payments a void cost is split over.
  struct TLastCost {
    std::uint64_t Formula = 0;
    std::uint64_t Factor = 0;
    int Split = 0;
    bool operator==(const TLastCost&) const = default;
  };
  std::optional<std::pair<TLastCost, Currency>> FLastCost;
  int FEvaluationCount = 0;
  const std::type_info* FParentType = nullptr;  // the dynamic type FParentKind was told for
  TParentKind FParentKind = TParentKind::Other;
  std::shared_ptr<const TFormulaNames> FNames;  // null until first read
  std::optional<uint64_t> FNamesOwnRevision;    // FNames->Text was FFormula at this revision
  bool FNamesForLinked = false;                 // FNames->Text reads a unit's or property's figures
  std::array<bool, 6> FNamedInputs{};           // by input, whether FNames names it (in the bools' word)
  // An estate's vacant or let cost keeps each unit's payment dates for the
  // units' temporary copies, which share them (read only) instead of working
  // them out again; kept from its preparation until the next one or the end
  // of the run (ForgetUnitDates).
  struct TKeptUnitDates;
  std::unique_ptr<TKeptUnitDates> FKeptUnitDates;
  std::vector<TOfferedUnitDates> FOfferedUnitDates;  // until the next preparation or the run's end
  size_t FNextOffer = 0;
};

// Inserts the prefix before each whole name of AName (any case) that stands
// at the start or after a blank, "*", "+", "-" or "/"; the formula comes back
// upper-cased apart from the prefixes inserted. Answers the insertions made.
int InsertVariablePrefix(std::string& AFormula, const std::string& AName, const std::string& APrefix);
