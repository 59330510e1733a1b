/*
 * Prices a cost whose amount is a formula over rent, ERV and area, and works out when it is paid:
 * from a set date, or while a unit is let or vacant. Input details become a formula text,
 * preparation fills a payment schedule, and each payment takes its date, object and split from
 * that schedule before the formula is evaluated. An estate's cost and the units' copies of it
 * exchange payment dates already worked out, guarded by run and serial numbers. Parsed names and
 * results are cached against the formula's revision, so a change of the text must raise it.
 * Payments can also become a tenancy's revenue adjustments.
 */
#include "model/costs/ORUAdvancedCost.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/engine/ORUResidual.h"
#include "model/eval/ExpressionEvaluator.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/eval/orusetofdates.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {
// The class is tested by name, and a null object gives false, so a parent can be passed in without
// a check of its own.
bool IsHolding(const TORUObject* AObject) {
  return AObject && AObject->ClassInfo().InheritsFrom("TORUHoldingObject");
}
bool IsEstate(const TORUObject* AObject) {
  return AObject && AObject->ClassInfo().InheritsFrom("TORUEstate");
}
bool IsPortfolio(const TORUObject* AObject) {
  return AObject && AObject->ClassInfo().InheritsFrom("TORUPortfolio");
}

// Every unit below a holding object (ground rents left out), depth first.
template <class F>
void ForEachUnit(const TORUObject* AObject, F&& f) {
  for (int i = 0; i < AObject->NumberOfChildren(); ++i) {
    TORUObject* child = AObject->Child(i);
    // Tested before the tenancy cast, so that a ground rent is left out even if it would pass that
    // cast as well.
    if (ORUKindIs<TORUGroundRentSource>(child)) continue;
    if (auto* tenancy = ORUKindCast<TORUTenancy>(child)) {
      // A unit ends the descent: it is handed to the caller and its own children are not walked.
      f(*tenancy);
    } else if (IsHolding(child)) {
      ForEachUnit(child, f);
    }
  }
}

// The sets as a merge of each set alone enters them for its object: a day's
// entries turn round. Sets with one entry a day are taken as they are.
std::vector<TORUSetOfDates> AsUnitCopiesHoldThem(std::vector<TORUSetOfDates> ASets,
                                                 const std::vector<void*>& AObjects) {
  // The merge takes a list of sets with a matching list of objects, so a list of one is reused
  // here to merge each set by itself. ASets and AObjects must therefore run in the same order.
  std::vector<TORUSetOfDates> one(1);
  for (size_t i = 0; i < ASets.size(); ++i) {
    if (ASets[i].OneEntryADay()) continue;
    one[0] = std::move(ASets[i]);
    // The set was just moved out of this place, and a moved-from object's content cannot be relied
    // on; an empty set is put there before the merge adds to it.
    ASets[i] = TORUSetOfDates();
    ASets[i].AddDatesInOrder(one, {AObjects[i]});
  }
  return ASets;
}

// A formula with a name, a bracket or an operator in it: not a plain amount.
bool IsLinkedText(const std::string& AFormula) {
  // "1200.50" is a plain amount, while "0.1*UnitRent" is linked. A sign counts as an operator, so
  // "-5" is linked too, and so is "1E3" because of its letter.
  for (char c : AFormula) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '*' || c == '+' ||
        c == '-' || c == '/' || c == '\\')
      return true;
  }
  return false;
}

// The default formats (a full stop for the decimal point), made once.
const TFormatSettings& PlainFormats() {
  static const TFormatSettings formats;
  return formats;
}

// A number in plain decimal notation with a full stop, whatever the locale.
std::string PlainNumber(double v) { return FloatToStr(v, PlainFormats()); }

// Six tables of accepted spellings, one for each input of a formula. ReadNamesInFormula numbers
// them 0 to 5: unit rent, unit ERV, unit area, then the same three for the property. FormulaInputs
// and AddPropertyInputs use those numbers as indexes.
const char* const kUnitRent[] = {"UnitRent",    "UnitR",   "URent", "UR",       "Unit_Rent", "U_Rent",
                                 "TenancyRent", "TenRent", "TRent", "TenancyR", "TenR",      "TR"};
const char* const kUnitERV[] = {"UnitERV",    "UnitE",  "UERV", "UE",       "Unit_ERV", "U_ERV",
                                "TenancyERV", "TenERV", "TERV", "TenancyE", "TenE",     "TE"};
const char* const kUnitArea[] = {"UnitArea",    "UnitA",   "UArea", "UA",       "Unit_Area", "U_Area",
                                 "TenancyArea", "TenArea", "TArea", "TenancyA", "TenA",      "TA"};
const char* const kPropRent[] = {"PropertyRent", "PropertyR", "Property_Rent", "PropRent",
                                 "PropR",        "Prop_Rent", "PRent",         "PR"};
const char* const kPropERV[] = {"PropertyERV", "PropertyE", "Property_ERV", "PropERV",
                                "PropE",       "Prop_ERV",  "PERV",         "PE"};
const char* const kPropArea[] = {"PropertyArea", "PropertyA", "Property_Area", "PropArea",
                                 "PropA",        "Prop_Area", "PArea",         "PA"};

bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A name is read as the evaluator reads one: from a letter, letters and
// digits. Every place a name may start is tried, so that no name the
// evaluator meets is missed.
template <class F>
void ForEachNameIn(const std::string& AFormula, F&& f) {
  // Plain range tests rather than isalpha and isdigit, so the C locale has no say in what counts
  // as a name.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t at = 0; at < AFormula.size(); ++at) {
    // A start is a letter with no letter before it, but a digit before it is allowed. "X1PA"
    // therefore yields both "X1PA" and "PA", while the "A" at its end is not tried by itself.
    if (!letter(AFormula[at]) || (at > 0 && letter(AFormula[at - 1]))) continue;
    size_t end = at;
    while (end < AFormula.size() && (letter(AFormula[end]) || digit(AFormula[end]))) ++end;
    // The view points into the formula text, so the callback may read it but must not keep it
    // beyond the life of that text.
    f(std::string_view(AFormula.data() + at, end - at));
  }
}
// The characters after which a bare variable name may begin, besides the start of the text.
// InsertVariablePrefix and IsFormulaUsingExplicitVariables share this rule.
bool IsVariableLead(char c) { return c == ' ' || c == '*' || c == '+' || c == '-' || c == '/'; }
}  // namespace

// Makes the function that gives an enum's names. The names carry no numbers, so their order has to
// follow the enumerators; note that "Single" comes first for vacant costs but last for let costs.
#define ORU_COST_ENUM(T, ...)                          \
  const TORUEnumInfo& EnumInfoOf(T) {                  \
    static const TORUEnumInfo info{#T, {__VA_ARGS__}}; \
    return info;                                       \
  }
ORU_COST_ENUM(TORUAdvCostType, "actFromDate", "actUnitVacant", "actUnitLet")
ORU_COST_ENUM(TORUCostPaymentType, "cptPerPeriod", "cptYearly")
ORU_COST_ENUM(TVacantCostPaymentInterval, "vpiSingle", "vpiMonthly", "vpi3Monthly", "vpiCustom")
ORU_COST_ENUM(TLetCostPaymentInterval, "lpiMonthly", "lpi3Monthly", "lpiCustom", "lpiSingle")
ORU_COST_ENUM(TFromDateCostPaymentInterval, "dpiMonthly", "dpi3Monthly", "dpiCustom")
ORU_COST_ENUM(TFromDateCostPaymentsEnd, "dpeContinuous", "dpeSetDate", "dpeNumberOfPayments")
ORU_COST_ENUM(TCostFormulaType, "cftAmount", "cftRentPerc", "cftERVPerc", "cftFormula")
#undef ORU_COST_ENUM

int InsertVariablePrefix(std::string& AFormula, const std::string& AName, const std::string& APrefix) {
  // Matching is done on a capitalised copy, and the result is built from that copy, so the whole
  // formula comes back in capitals even when no name is found. Only the prefix keeps the case it
  // was passed in.
  const std::string upper = UpperCase(AFormula);
  const std::string name = UpperCase(AName);
  std::string out;
  out.reserve(upper.size() + 8);
  int inserted = 0;
  for (size_t i = 0; i < upper.size();) {
    // Looking at the character before the name stops a second prefix: in "UNITRENT" the "RENT"
    // follows a "T", so it is left alone when the formula is run through again.
    const bool lead = i == 0 || IsVariableLead(upper[i - 1]);
    const size_t after = i + name.size();
    // A whole name only: "R" is not the start of ROUND( nor of RENT.
    if (lead && upper.compare(i, name.size(), name) == 0 &&
        (after >= upper.size() || !IsNamePart(upper[after])) &&
        (after >= upper.size() || upper[after] != '(')) {
      // With the name "Rent" and the prefix "Unit", "0.1*Rent + Rent" becomes "0.1*UnitRENT +
      // UnitRENT" and 2 is returned. The scan goes on behind the name, so inserted text is never
      // searched.
      out += APrefix + name;
      i = after;
      ++inserted;
      continue;
    }
    out += upper[i];
    ++i;
  }
  AFormula = out;
  return inserted;
}

ORU_REGISTER_CLASS(TORUAdvancedCost);
const TORUClassInfo& TORUAdvancedCost::StaticClassInfo() {
  using C = TORUAdvancedCost;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUCost>("TORUAdvancedCost", [](TORUPropertyTable<C>& p) {
        // The three interval setters compare against the type held at the moment they are called.
        // An interval assigned before its type therefore leaves the months between payments as
        // they were.
        p.Enum("AdvancedCostType", &C::AdvancedCostType, &C::SetAdvancedCostType);
        p.Boolean("Enabled", &C::Enabled);
        p.Enum("CostPaymentType", &C::CostPaymentType);
        p.Boolean("AppliedPerUnit", &C::AppliedPerUnit, &C::SetAppliedPerUnit);
        p.Integer("DeferCostInMonths", &C::DeferCostInMonths);
        p.Boolean("TempAllocatedCost", &C::TempAllocatedCost);
        p.Boolean("VoidCostAllocatedOverPeriod", &C::VoidCostAllocatedOverPeriod);
        p.Boolean("VoidCostRepeatedForEachPeriod", &C::VoidCostRepeatedForEachPeriod);
        p.Boolean("IsReceipt", &C::IsReceipt);
        // Written through the setter, so a loaded text is cleaned up and raises the formula
        // revision like one set in code.
        p.String("Formula", &C::Formula, &C::SetFormula);
        p.String("FormulaForDisplay", &C::FormulaForDisplay, &C::SetFormulaForDisplay);
        p.Boolean("IncludeInInitialYieldRent", &C::IncludeInInitialYieldRent);
        p.Enum("VacantCostPaymentInterval", &C::VacantCostPaymentInterval, &C::SetVacantCostPaymentInterval);
        p.Enum("LetCostPaymentInterval", &C::LetCostPaymentInterval, &C::SetLetCostPaymentInterval);
        p.Enum("FromDateCostPaymentInterval", &C::FromDateCostPaymentInterval,
               &C::SetFromDateCostPaymentInterval);
        p.Enum("FromDateCostPaymentsEnd", &C::FromDateCostPaymentsEnd, &C::SetFromDateCostPaymentsEnd);
        // Written straight to the field: the switch from a rent to an ERV percentage in
        // ChangeCostType does not happen on this path.
        p.Enum("CostFormulaType", &C::CostFormulaType);
        p.Double("InputAmount", &C::InputAmount);
        p.Double("InputRentPercentage", &C::InputRentPercentage);
        p.Double("InputERVPercentage", &C::InputERVPercentage);
        p.String("InputCustomFormula", &C::InputCustomFormula);
      });
  return info;
}

// What an estate's cost keeps for the units' copies of it after a preparation. Units and Dates are
// parallel lists, and the entries count only while Serial is still the cost's own latest
// preparation and Inputs match those of the copy that asks.
struct TORUAdvancedCost::TKeptUnitDates {
  std::vector<const TORUObject*> Units;                      // compared only, never followed
  std::vector<std::shared_ptr<const TORUSetOfDates>> Dates;  // each unit's, in the order of Units
  TUnitDateInputs Inputs;
  unsigned long long Serial = 0;  // the preparation that worked them out
  mutable size_t Next = 0;        // where the next copy's unit is looked for first
};

// The opposite direction: dates that a unit's copy worked out and handed to the cost it copies.
// The two serials and the vacancy record the state of the unit at that time, so that
// OfferedDatesOfUnit can tell whether it has changed since.
struct TORUAdvancedCost::TOfferedUnitDates {
  const TORUObject* Unit = nullptr;  // compared only, never followed
  std::shared_ptr<const TORUSetOfDates> Dates;
  TUnitDateInputs Inputs;
  unsigned long long Serial = 0;      // the copy's preparation that worked them out
  unsigned long long UnitSerial = 0;  // the unit's last preparation then
  bool UnitVacant = false;
};

TORUAdvancedCost::TORUAdvancedCost(TORUObject* AParent) : TORUCost(AParent) {
  // Decided by the parent at construction only; moving the cost later goes through
  // PostDragDropActions, which sets it afresh.
  FAppliedPerUnit = dynamic_cast<TORUTenancy*>(AParent) != nullptr;
  SetIsCapitalExpenditure(true);
}

// Defined here rather than in the class because the kept and offered dates are nested types
// completed in this source, and destroying their owners needs the complete types.
TORUAdvancedCost::~TORUAdvancedCost() = default;

// ---- setters -------------------------------------------------------------------------------------
void TORUAdvancedCost::SetAdvancedCostType(TORUAdvCostType AValue) {
  FAdvancedCostType = AValue;
  // Let and vacant costs follow single units, so they are always switched to per unit. Going back
  // to a from-date cost does not switch it off again.
  if (AValue == actUnitVacant || AValue == actUnitLet) FAppliedPerUnit = true;
}

void TORUAdvancedCost::ChangeCostType(TORUAdvCostType AValue) {
  // A percentage of rent is not carried over to a vacant cost; it becomes a percentage of ERV.
  // Only the kind changes: the number then comes from InputERVPercentage, and InputRentPercentage
  // is not copied into it.
  if (AValue == actUnitVacant && CostFormulaType == cftRentPerc) CostFormulaType = cftERVPerc;
  SetAdvancedCostType(AValue);
}

bool TORUAdvancedCost::AppliedPerUnit() {
  // The getter writes the field: a revenue adjustment is per unit whatever was set before, and it
  // stays so if the cost is later made capital expenditure again.
  if (!IsCapitalExpenditure()) FAppliedPerUnit = true;
  return FAppliedPerUnit;
}

// The brackets negate the formula as a whole: "100+50" gives "-(100+50)", which is -150, where a
// bare minus sign would give -50.
std::string TORUAdvancedCost::Formula() const { return IsReceipt ? "-(" + FFormula + ")" : FFormula; }

namespace {
// The last few texts cleaned up on this thread, with the format settings the
// clean-up read: each unit's copy of a cost sets the same texts again.
struct TFormulaCleaned {
  std::string Text;
  char DecimalSeparator = 0;
  char ThousandSeparator = 0;
  std::string CurrencyString;
  std::string Cleaned;
};
struct TFormulasCleaned {
  std::array<std::optional<TFormulaCleaned>, 4> Cleaned;
  size_t Next = 0;
};

const std::string& CleanedFormula(const std::string& AText) {
  // One cache for each thread, so no lock is needed. The separators and the currency text are part
  // of the match because the clean-up depends on them: the same raw text may clean up differently
  // after a change of settings.
  thread_local TFormulasCleaned kept;
  const TFormatSettings& settings = FormatSettings();
  for (const std::optional<TFormulaCleaned>& c : kept.Cleaned)
    if (c && c->Text == AText && c->DecimalSeparator == settings.DecimalSeparator &&
        c->ThousandSeparator == settings.ThousandSeparator && c->CurrencyString == settings.CurrencyString)
      return c->Cleaned;
  TFormulaCleaned made{AText, settings.DecimalSeparator, settings.ThousandSeparator, settings.CurrencyString,
                       AText};
  // Works in place on Cleaned; Text keeps the raw input, since that is what later calls are
  // compared with.
  CleanUpFormula(made.Cleaned);
  // The four slots are refilled in turn. The returned reference points into a slot and holds only
  // until the fourth new text after this one, so the caller has to copy it at once, as SetFormula
  // does.
  std::optional<TFormulaCleaned>& slot = kept.Cleaned[kept.Next];
  kept.Next = (kept.Next + 1) % kept.Cleaned.size();
  slot = std::move(made);
  return slot->Cleaned;
}
}  // namespace

void TORUAdvancedCost::SetFormula(const std::string& AValue) {
  FFormula = CleanedFormula(AValue);
  // Cached names and results are tied to this number. Each place that writes FFormula has to raise
  // it, or a payment could be priced with the previous formula's result.
  ++FFormulaRevision;
}

// Each interval sets the months between payments of its own kind of cost
// only: a file holds all three, after the months, and each would undo them.
void TORUAdvancedCost::SetVacantCostPaymentInterval(TVacantCostPaymentInterval AValue) {
  FVacantCostPaymentInterval = AValue;
  // Set for every type of cost, before the type is looked at: anything but a single payment
  // spreads the void cost over the period.
  VoidCostAllocatedOverPeriod = AValue != vpiSingle;
  if (FAdvancedCostType != actUnitVacant) return;
  // A custom interval falls through both tests and leaves the months as they are.
  if (AValue == vpiMonthly) SetMonthsBetweenPayments(1);
  if (AValue == vpi3Monthly) SetMonthsBetweenPayments(3);
}

void TORUAdvancedCost::SetLetCostPaymentInterval(TLetCostPaymentInterval AValue) {
  FLetCostPaymentInterval = AValue;
  // The months are remembered before this setter may overwrite them. CheckForOldLetCost needs the
  // earlier value to recognise an interval that was held only as a number of months.
  OldValueOfMonthsBetweenPayments = MonthsBetweenPayments();
  if (FAdvancedCostType != actUnitLet) return;
  if (AValue == lpiMonthly) SetMonthsBetweenPayments(1);
  if (AValue == lpi3Monthly) SetMonthsBetweenPayments(3);
}

void TORUAdvancedCost::SetFromDateCostPaymentInterval(TFromDateCostPaymentInterval AValue) {
  FFromDateCostPaymentInterval = AValue;
  if (FAdvancedCostType != actFromDate) return;
  if (AValue == dpiMonthly) SetMonthsBetweenPayments(1);
  if (AValue == dpi3Monthly) SetMonthsBetweenPayments(3);
}

void TORUAdvancedCost::SetFromDateCostPaymentsEnd(TFromDateCostPaymentsEnd AValue) {
  FFromDateCostPaymentsEnd = AValue;
  // Continuous() is asked again afterwards instead of testing AValue, because for a let cost the
  // answer comes from its interval and not from the value just stored.
  SetContinuous(AValue == dpeContinuous);
  // UseEndDate is left alone while the cost is continuous, so an earlier choice of end survives a
  // switch to continuous.
  if (!Continuous()) UseEndDate = AValue == dpeSetDate;
}

// ---- overrides of the plain cost -------------------------------------------------------------------
bool TORUAdvancedCost::Continuous() {
  // Only a from-date cost uses the stored flag. A let cost is continuous unless it is a single
  // payment, and a vacant cost never is.
  switch (FAdvancedCostType) {
    case actFromDate:
      return FContinuous;
    case actUnitLet:
      return FLetCostPaymentInterval != lpiSingle;
    case actUnitVacant:
      return false;
  }
  return false;
}

int TORUAdvancedCost::NumberOfPayments() {
  // Let and vacant costs have no count of their own: it is the number of dates the units gave the
  // schedule.
  if (FAdvancedCostType == actFromDate) return TORUCost::NumberOfPayments();
  return PaymentsInSchedule();
}

TDateTime TORUAdvancedCost::CostStartDate() {
  // Let and vacant costs have no start or end date of their own, since their payments follow the
  // units; 0 stands for no date here and in CostEndDate.
  return FAdvancedCostType == actFromDate ? TORUCost::CostStartDate() : 0;
}

TDateTime TORUAdvancedCost::CostEndDate() {
  return FAdvancedCostType == actFromDate ? TORUCost::CostEndDate() : 0;
}

void TORUAdvancedCost::SetCostPerPeriod(Currency AValue) {
  // Written with the plain formats, so the decimal point is a full stop, as TakeInputsFromFormula
  // and ShortName expect when they read the formula back as a number.
  SetFormula(CurrToStrF(AValue, TFloatFormat::ffGeneral, 4, PlainFormats()));
  SetAdvancedCostType(actFromDate);
  CostPaymentType = cptPerPeriod;
}

Currency TORUAdvancedCost::CostPerPeriod() {
  // Depends on state set beforehand: the formula reads FCostPaymentDate, and the split below reads
  // FNumPaymentsInVoidPeriod. GetCostForPaymentIndex sets both for its payment.
  const double formula = FormulaValue();
  // A yearly formula is cut down to one payment: 12000 a year with 3 months between payments is
  // 12000 * 3 / 12 = 3000. A cost per period is taken whole.
  const double factor = CostPaymentType == cptYearly ? MonthsBetweenPayments() / 12.0 : 1.0;
  // Only a vacant cost per period is shared out over its void: 3000 over a void with 3 payments is
  // 1000 each. A yearly cost already has its share from the factor, and 0 means no split.
  const int split = FAdvancedCostType == actUnitVacant && VoidCostAllocatedOverPeriod &&
                            CostPaymentType == cptPerPeriod && FNumPaymentsInVoidPeriod > 0
                        ? FNumPaymentsInVoidPeriod
                        : 0;
  // Payments mostly repeat the last one's figures: its amount stands.
  const TLastCost key{std::bit_cast<std::uint64_t>(formula), std::bit_cast<std::uint64_t>(factor), split};
  if (FLastCost && FLastCost->first == key) return FLastCost->second;
  // The formula's value is rounded before the factor is applied and again after it, and once more
  // after a split. The order can decide the last penny, so it has to stay.
  double amount = RoundToMoney(RoundToMoney(formula) * factor);
  if (split > 0) amount = RoundToMoney(amount / split);
  // NaN, infinity and amounts of 9.2e14 or more in either direction give a default Currency
  // instead of being converted. GetTotalCost applies the same limit.
  const Currency result =
      !std::isfinite(amount) || std::fabs(amount) >= 9.2e14 ? Currency() : Currency::FromDouble(amount);
  FLastCost.emplace(key, result);
  return result;
}

// ---- formula -----------------------------------------------------------------------------------------
double TORUAdvancedCost::UnitRentBase(TORUTenancy& AUnit) const {
  // A vacant cost reads the last received rent at the payment date, the other types the passing
  // rent. The date must have been set by GetCostForPaymentIndex or CostPerYearAtDate before.
  return FAdvancedCostType == actUnitVacant ? AUnit.GetLastReceivedPassingRentForDate(FCostPaymentDate)
                                            : AUnit.GetPassingRentForDate(FCostPaymentDate);
}

double TORUAdvancedCost::UnitERVBase(TORUTenancy& AUnit) const {
  return AUnit.GetERVAtDate(FCostPaymentDate);
}

double TORUAdvancedCost::RentBaseFor(TORUObject* AObject) {
  // Answers for a single unit directly, for a holding object by adding up its units, and for
  // anything else, null included, with 0. The ERV and area bases follow the same three cases.
  if (auto* tenancy = ORUKindCast<TORUTenancy>(AObject)) return UnitRentBase(*tenancy);
  if (!IsHolding(AObject)) return 0;
  double sum = 0;
  ForEachUnit(AObject, [&](TORUTenancy& t) { sum += RentBaseFor(&t); });
  return sum;
}

double TORUAdvancedCost::ERVBaseFor(TORUObject* AObject) {
  if (auto* tenancy = ORUKindCast<TORUTenancy>(AObject)) return UnitERVBase(*tenancy);
  if (!IsHolding(AObject)) return 0;
  double sum = 0;
  ForEachUnit(AObject, [&](TORUTenancy& t) { sum += UnitERVBase(t); });
  return sum;
}

double TORUAdvancedCost::AreaBaseFor(TORUObject* AObject) {
  if (auto* tenancy = ORUKindCast<TORUTenancy>(AObject)) return tenancy->AccommodationTotalArea();
  if (!IsHolding(AObject)) return 0;
  double sum = 0;
  ForEachUnit(AObject, [&](TORUTenancy& t) { sum += t.AccommodationTotalArea(); });
  return sum;
}

void TORUAdvancedCost::ReadNamesInFormula(const std::string& AFormula) {
  // Two ways to know the text again: the cheap one by its revision, and failing that a comparison
  // of the text itself, after which the revision is renewed so that the next call takes the cheap
  // way.
  if (FNames && (IsOwnFormulaAt(AFormula, FNamesOwnRevision) || AFormula == FNames->Text)) {
    // The same text: the names stand for the formula at its revision now.
    if (const std::optional<uint64_t> revision = OwnFormulaRevision(AFormula)) FNamesOwnRevision = revision;
    return;
  }
  // The last few texts read on this thread: each unit's copy of a cost holds the same text.
  struct TKept {
    std::array<std::shared_ptr<const TFormulaNames>, 4> Names;
    size_t Next = 0;
  };
  thread_local TKept kept;
  std::shared_ptr<const TFormulaNames> names;
  for (const std::shared_ptr<const TFormulaNames>& k : kept.Names)
    if (k && k->Text == AFormula) names = k;
  if (!names) {
    // The position in this list is the number of the input. Changing the order here means changing
    // every index into FNamedInputs and the inputs array.
    static const std::array<std::span<const char* const>, 6> inputs = {
        std::span(kUnitRent), std::span(kUnitERV), std::span(kUnitArea),
        std::span(kPropRent), std::span(kPropERV), std::span(kPropArea)};
    auto made = std::make_shared<TFormulaNames>();
    made->Text = AFormula;
    // The table's spelling is stored, not the word found, because the word is only a view into the
    // formula. A name used twice is entered twice.
    ForEachNameIn(AFormula, [&made](std::string_view word) {
      for (size_t g = 0; g < inputs.size(); ++g)
        for (const char* name : inputs[g])
          if (SameNameIgnoringCase(word, name)) made->Names.emplace_back(static_cast<int>(g), name);
    });
    made->Linked = IsLinkedText(AFormula);
    names = std::move(made);
    // The entry is shared between the cache and the costs that use it, so overwriting a slot later
    // does not take the names away from a cost still holding them.
    kept.Names[kept.Next] = names;
    kept.Next = (kept.Next + 1) % kept.Names.size();
  }
  // Reset first: without that, an input named by the previous formula would still count as named
  // and be summed for nothing.
  FNamedInputs = {};
  for (const auto& [input, name] : names->Names) FNamedInputs[static_cast<size_t>(input)] = true;
  FNamesOwnRevision = OwnFormulaRevision(AFormula);
  FNamesForLinked = names->Linked;
  FNames = std::move(names);
}

TORUAdvancedCost::TParentKind TORUAdvancedCost::KindOfParent(const TORUObject* AParent) {
  if (!AParent) return TParentKind::Other;
  // The answer depends only on the parent's class, so it is remembered by class and not by object.
  // A cost moved from unit to unit while it is priced then needs the class tests only once.
  const std::type_info* type = &typeid(*AParent);
  if (FParentType != type) {
    FParentKind = ORUKindIs<TORUTenancy>(AParent) ? TParentKind::Unit
                  : IsEstate(AParent)             ? TParentKind::Estate
                                                  : TParentKind::Other;
    FParentType = type;
  }
  return FParentKind;
}

// Only the inputs the formula names are summed; the others stay 0.
std::array<double, 6> TORUAdvancedCost::FormulaInputs(const std::string& AFormula) {
  std::array<double, 6> v{};
  // Has to come first: it fills FNamesForLinked and FNamedInputs, on which the rest of this method
  // and AddPropertyInputs rely.
  NamesInFormula(AFormula);
  if (!FNamesForLinked) return v;
  const std::array<bool, 6>& named = FNamedInputs;
  TORUObject* parent = Parent();
  const TParentKind kind = KindOfParent(parent);
  if (kind != TParentKind::Unit) {
    // Directly under an estate there is no single unit, so the unit inputs stay 0 and only the
    // property's are summed. Under any other kind of parent all six stay 0.
    if (kind == TParentKind::Estate) AddPropertyInputs(*parent, v);
    return v;
  }
  if (named[0] || named[1] || named[2]) {
    // The bases of a unit read directly unless a subclass has bases of its own.
    auto& unit = static_cast<TORUTenancy&>(*parent);
    const bool own = typeid(*this) == typeid(TORUAdvancedCost);
    if (named[0]) v[0] = own ? UnitRentBase(unit) : RentBaseFor(parent);
    if (named[1]) v[1] = own ? UnitERVBase(unit) : ERVBaseFor(parent);
    if (named[2]) v[2] = own ? unit.AccommodationTotalArea() : AreaBaseFor(parent);
  }
  // For a unit, the property is the parent's parent. The sums walk all its units, so they are
  // skipped when no property name occurs in the formula.
  if (TORUObject* property = parent->Parent(); property && (named[3] || named[4] || named[5]))
    AddPropertyInputs(*property, v);
  return v;
}

void TORUAdvancedCost::AddPropertyInputs(TORUObject& AProperty, std::array<double, 6>& ioInputs) {
  const std::array<bool, 6>& named = FNamedInputs;
  if (named[3]) ioInputs[3] = RentBaseFor(&AProperty);
  if (named[4]) ioInputs[4] = ERVBaseFor(&AProperty);
  if (named[5]) ioInputs[5] = AreaBaseFor(&AProperty);
}

double TORUAdvancedCost::FormulaValue() {
  // The plain case passes the member itself and so avoids building a new text for every payment; a
  // receipt needs the negated text.
  return IsReceipt ? FormulaValueOf(Formula()) : FormulaValueOf(FFormula);
}

double TORUAdvancedCost::FormulaValueOf(const std::string& AFormula) {
  const std::array<double, 6> inputs = FormulaInputs(AFormula);
  // The inputs are compared as well as the revision, since rents and ERV change from one payment
  // date to the next while the formula stays the same.
  if (FHaveLast && inputs == FLastInputs && IsOwnFormulaAt(AFormula, FLastOwnRevision)) return FLastResult;
  return FormulaValueFor(AFormula, inputs);
}

double TORUAdvancedCost::FormulaValueFor(const std::string& AFormula, const std::array<double, 6>& AInputs) {
  // Second chance for the cached result: the revision did not match, but the text and inputs are
  // the same, as after setting the same formula again.
  if (FHaveLast && AInputs == FLastInputs && AFormula == FLastExpression) {
    // The same text: the value stands for the formula at its revision now.
    if (const std::optional<uint64_t> revision = OwnFormulaRevision(AFormula)) FLastOwnRevision = revision;
    return FLastResult;
  }
  double result = 0;
  // Counts real evaluations only; results taken from the cache do not raise it.
  ++FEvaluationCount;
  try {
    if (!FEvaluator) FEvaluator = std::make_unique<TExpressionEvaluator>();
    // The evaluator is kept between calls, so its named values are cleared below before the new
    // ones go in; otherwise a name from an earlier formula would still be known.
    FEvaluator->SetExpression(AFormula);
    TNamedValues& values = FEvaluator->NamedValues();
    values.Clear();
    // Only the names the formula uses: the evaluator looks names up by
    // scanning, and the others cannot change the result.
    const auto& names = NamesInFormula(AFormula);
    if (FNamesForLinked)
      for (const auto& [input, name] : names) values.Add(name, AInputs[static_cast<size_t>(input)]);
    result = static_cast<double>(FEvaluator->Value());
    if (!std::isfinite(result)) result = 0;
  } catch (const std::exception&) {
    // A formula that cannot be evaluated costs nothing, as does one with a result that is not
    // finite. This 0 is stored below like any other result, so the failure is not repeated for
    // every payment.
    result = 0;
  }
  FHaveLast = true;
  FLastInputs = AInputs;
  FLastExpression = AFormula;
  FLastOwnRevision = OwnFormulaRevision(AFormula);
  FLastResult = result;
  return result;
}

double TORUAdvancedCost::CostPerYearAtDate(TDateTime ADate) {
  // Leaves the date behind as the cost's current payment date, which later formula evaluations
  // will read until it is set again.
  FCostPaymentDate = ADate;
  const int months = MonthsBetweenPayments() > 0 ? MonthsBetweenPayments() : 1;
  // 500 per period every 3 months is 500 * 12 / 3 = 2000 a year; a yearly formula is already in
  // that form. Zero or negative months count as 1, which avoids dividing by zero. No rounding and
  // no split over a void takes place here.
  return FormulaValue() * (CostPaymentType == cptPerPeriod ? 12.0 / months : 1.0);
}

namespace {
// A formula text made from a cost's input details, as SetFormula cleans it
// up. The clean-up reads the format settings: they are part of the key.
struct TFormulaMade {
  TCostFormulaType Type = cftAmount;
  bool Unit = false;
  std::uint64_t Input = 0;  // the bits of the amount or percentage read
  std::string Custom;       // the custom formula read
  char DecimalSeparator = 0;
  char ThousandSeparator = 0;
  std::string CurrencyString;
  std::string Formula;
  // Everything that can influence the made text takes part; Formula is the outcome and does not. A
  // new input to SetFormulaFromInputDetails has to be added here too, or a stale text could be
  // reused.
  bool SameKey(const TFormulaMade& AOther) const {
    return Type == AOther.Type && Unit == AOther.Unit && Input == AOther.Input && Custom == AOther.Custom &&
           DecimalSeparator == AOther.DecimalSeparator && ThousandSeparator == AOther.ThousandSeparator &&
           CurrencyString == AOther.CurrencyString;
  }
};

// The last few formulas made on this thread: the units' copies of a cost
// make the same ones, one copy after another.
struct TFormulasMade {
  std::array<std::optional<TFormulaMade>, 4> Made;
  size_t Next = 0;
};
TFormulasMade& FormulasMade() {
  thread_local TFormulasMade made;
  return made;
}
}  // namespace

void TORUAdvancedCost::SetFormulaFromInputDetails() {
  // AppliedPerUnit() is asked first and may itself switch the field on for a revenue adjustment. A
  // cost placed under a unit counts as per unit whatever the field says.
  const bool unit = AppliedPerUnit() || dynamic_cast<TORUTenancy*>(Parent()) != nullptr;
  if (CostFormulaType < cftAmount || CostFormulaType > cftFormula) return;  // nothing to make
  const TFormatSettings& settings = FormatSettings();
  // Only the input the chosen kind uses goes into the key, so a difference in the unused ones does
  // not prevent a match.
  const double input = CostFormulaType == cftAmount     ? InputAmount
                       : CostFormulaType == cftRentPerc ? InputRentPercentage
                       : CostFormulaType == cftERVPerc  ? InputERVPercentage
                                                        : 0;
  TFormulaMade key{CostFormulaType,
                   unit,
                   std::bit_cast<std::uint64_t>(input),
                   CostFormulaType == cftFormula ? InputCustomFormula : std::string(),
                   settings.DecimalSeparator,
                   settings.ThousandSeparator,
                   settings.CurrencyString,
                   {}};
  TFormulasMade& made = FormulasMade();
  for (const std::optional<TFormulaMade>& m : made.Made) {
    if (m && m->SameKey(key)) {
      // The kept text has been cleaned up already, so SetFormula is bypassed; the revision must
      // then be raised here by hand.
      FFormula = m->Formula;
      ++FFormulaRevision;
      return;
    }
  }
  switch (CostFormulaType) {
    case cftAmount:
      SetFormula(PlainNumber(InputAmount));
      break;
    case cftRentPerc:
      // A percentage of 0.1 on a unit gives "0.1*UnitRent", and on a property "0.1*PropertyRent",
      // before the clean-up. The number is used as a factor as it stands, with no division by 100.
      SetFormula(PlainNumber(InputRentPercentage) + "*" + (unit ? "UnitRent" : "PropertyRent"));
      break;
    case cftERVPerc:
      SetFormula(PlainNumber(InputERVPercentage) + "*" + (unit ? "UnitERV" : "PropertyERV"));
      break;
    case cftFormula:
      SetFormula(InputCustomFormula);
      break;
  }
  // Taken from the member after SetFormula, so the cache holds the cleaned text and not the raw
  // one.
  key.Formula = FFormula;
  made.Made[made.Next] = std::move(key);
  made.Next = (made.Next + 1) % made.Made.size();
}

bool TORUAdvancedCost::IsFormulaLinked() const {
  return IsReceipt || IsLinkedText(FFormula);  // a receipt's "-(...)" has brackets
}

std::string TORUAdvancedCost::IsFormulaUsingExplicitVariables() const {
  const std::string upper = UpperCase(Formula());
  // Longer names come before their first letters, so "0.1*RENT" is reported as "Rent" and not as
  // "R". In "0.1*UNITRENT" none follows an operator, so the result is empty.
  for (const char* name : {"Rent", "R", "ERV", "E", "Area", "A"}) {
    const size_t at = upper.find(UpperCase(name));
    if (at == std::string::npos) continue;
    if (at == 0 || IsVariableLead(upper[at - 1])) return name;
  }
  return "";
}

double TORUAdvancedCost::GetCostForPaymentIndex(int AIndex) {
  // These three fields are the context of the payment: the formula's bases read the date,
  // CostPerPeriod the number of payments in the void, and the code below the object the payment
  // belongs to.
  FCostPaymentDate = Schedule().GetPayment(AIndex);
  FNumPaymentsInVoidPeriod = Schedule().GetNumberOfPaymentsSpreadOver(AIndex);
  FCostPaymentObject = static_cast<TORUObject*>(Schedule().GetObjectForPayment(AIndex));
  TORUObject* parent = Parent();
  // A cost that is not per unit, or that already sits under a unit, is priced where it stands.
  if (!AppliedPerUnit() || dynamic_cast<TORUTenancy*>(parent)) return CostPerPeriod().ToDouble();
  // A per-unit cost is spread over units only from an estate; under any other parent that is not a
  // unit its payments come to 0.
  if (!IsEstate(parent)) return 0;
  if (auto* unit = dynamic_cast<TORUTenancy*>(FCostPaymentObject)) {
    // While asUnit lives, the cost stands under the unit, so FormulaInputs takes the unit's own
    // rent, ERV and area instead of finding an estate as parent.
    TORUTemporaryParent asUnit(*this, unit);
    return CostPerPeriod().ToDouble();
  }
  double sum = 0;
  // The payment names no unit, so it falls on every unit of the estate: each is priced by its own
  // figures and rounded by itself, and the rounded amounts are added.
  ForEachUnit(parent, [&](TORUTenancy& t) {
    TORUTemporaryParent asUnit(*this, &t);
    sum += CostPerPeriod().ToDouble();
  });
  return sum;
}

double TORUAdvancedCost::GetTotalOfCostPaymentsInHoldPeriod() {
  // The schedule must be prepared before it is counted or read.
  PrepareForRun();
  double total = 0;
  const int count = Schedule().GetNumberOfPaymentsInHoldPeriod();
  for (int i = 0; i < count; ++i) total += GetCostForPaymentIndex(i);
  return total;
}

Currency TORUAdvancedCost::GetTotalCost() {
  // Only a from-date cost has a total that can be had by multiplying, for instance 4 payments of
  // 250 giving 1000. Let and vacant payments can differ from unit to unit, so no total is given
  // for them.
  if (FAdvancedCostType != actFromDate) return Currency();
  const double total = RoundToMoney(NumberOfPayments() * CostPerPeriod().ToDouble());
  return std::isfinite(total) && std::fabs(total) < 9.2e14 ? Currency::FromDouble(total) : Currency();
}

std::string TORUAdvancedCost::FormulaForReports() const {
  std::string text = FFormula;
  // The order matters. "UnitRent" contains "TRent" when case is ignored, so the short names come
  // last; the space inside "Unit Rent " then keeps them from matching in text already replaced.
  const std::pair<const char*, const char*> replacements[] = {
      {"PropArea", "Property Area "}, {"PropRent", "Property Rent "}, {"PropERV", "Property ERV "},
      {"PArea", "Property Area "},    {"PRent", "Property Rent "},    {"PERV", "Property ERV "},
      {"UnitArea", "Unit Area "},     {"UnitRent", "Unit Rent "},     {"UnitERV", "Unit ERV "},
      {"TRent", "Unit Rent "},        {"TArea", "Unit Area "},        {"TERV", "Unit ERV "}};
  for (const auto& [from, to] : replacements) text = StringReplace(text, from, to, true, true);
  return text;
}

void TORUAdvancedCost::CheckFormula() {
  FstrlGuessesOnLoading.clear();
  TORUObject* parent = Parent();
  std::string prefix;
  // The prefix depends on where the cost sits: under a data object a bare name means the unit, and
  // under a holding object it means the property for a from-date cost and the unit for a let or
  // vacant one.
  if (dynamic_cast<TORUDataObject*>(parent)) {
    prefix = "Unit";
  } else if (IsHolding(parent)) {
    prefix = FAdvancedCostType == actFromDate ? "Prop" : "Unit";
  }
  // One pass for each name, and each pass capitalises the text again. Under a holding object a
  // from-date "0.1*Rent" becomes "0.1*PropRENT" in the first pass and "0.1*PROPRENT" in the next.
  for (const char* name : {"Rent", "R", "ERV", "E", "Area", "A"}) {
    const int inserted = prefix.empty() ? 0 : InsertVariablePrefix(FFormula, name, prefix);
    if (prefix.empty()) FFormula = UpperCase(FFormula);
    ++FFormulaRevision;
    // One message for each place changed, so a name used twice is reported twice.
    for (int i = 0; i < inserted; ++i)
      FstrlGuessesOnLoading.push_back(std::string("The variable: ") + name +
                                      " has been changed to: " + prefix + name);
  }
  for (const std::string& message : FstrlGuessesOnLoading)
    AddToListOfGuessedChanges(ShortName() + " - " + message);
}

// ---- names and tree -------------------------------------------------------------------------------
std::string TORUAdvancedCost::ShortName() const {
  auto* self = const_cast<TORUAdvancedCost*>(this);
  std::string description = Description();  // not const: handed back by a move when the user wrote it
  // An empty description is built afresh, and so is one holding any of the phrases below, as it
  // was put together from the cost's figures and may be out of date. The phrases must go on
  // matching the wording produced further down, or a built text would pass for the user's own.
  bool built = description.empty();
  for (const char* word : {"Payments whilst", "Payments of ", "Payment of ", "Linked Cost", "Receipts whilst",
                           "Receipts of ", "Receipt of ", "Linked Receipt"}) {
    if (description.find(word) != std::string::npos) built = true;
  }
  if (!built) return description;

  const bool receipt = IsReceipt;
  std::string text = !IsCapitalExpenditure() ? "Rev Adj: " : (receipt ? "Cap Receipt: " : "Cap Ex: ");
  const std::string noun = receipt ? "Receipt" : "Cost";
  const std::string payment = receipt ? "Receipt" : "Payment";
  std::string amount;
  if (IsFormulaLinked()) {
    text += " Linked " + noun + " ";
  } else {
    std::string digits;
    // Only digits and full stops are kept for reading the number. That is enough here, since a
    // formula with a sign, a letter or a bracket took the linked branch.
    for (char c : FFormula)
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') digits += c;
    double number = 0;
    TryStrToFloat(digits, number, PlainFormats());
    amount = " of " + CurrToStrF(Currency::FromDouble(RoundToMoney(number)), TFloatFormat::ffCurrency, 0) +
             " " +
             (CostPaymentType == cptYearly         ? "pa"
              : FAdvancedCostType == actUnitVacant ? "per void period"
                                                   : "per payment");
  }
  switch (FAdvancedCostType) {
    case actUnitLet:
      return text + payment + "s whilst let" + amount;
    case actUnitVacant:
      return text + payment + "s whilst vacant" + amount;
    case actFromDate:
      break;
  }
  // Typical results are "Cap Ex: Continuous Payments of ... per payment" and "Cap Ex: 4 Payments
  // of ... per payment". The end date is looked at only for a cost that is not continuous, and the
  // count only when there is no end date.
  if (self->Continuous()) return text + "Continuous " + payment + "s" + amount;
  if (UseEndDate) return text + payment + "s" + amount + " until " + DateToStr(self->CostEndDate());
  const int count = self->NumberOfPayments();
  return text + IntToStr(count) + " " + payment + (count > 1 ? "s" : "") + amount;
}

void TORUAdvancedCost::PostDragDropActions() {
  TORUCost::PostDragDropActions();
  // Replaces whatever was set before: dropped on a holding object the cost is for the whole,
  // anywhere else it is per unit.
  FAppliedPerUnit = !IsHolding(Parent());
}

void TORUAdvancedCost::PostLoadingInitialisation() {
  // Zero months are raised to 1 before the checks below turn the number of months into an
  // interval.
  if (MonthsBetweenPayments() == 0) SetMonthsBetweenPayments(1);
  // Comes before TakeInputsFromFormula, so a formula copied into InputCustomFormula already has
  // its prefixed names. The other way round, the bare names would return when the formula is made
  // again from the inputs.
  CheckFormula();
  TakeInputsFromFormula();
  switch (FAdvancedCostType) {
    case actFromDate:
      CheckForOldFromDateCost();
      break;
    case actUnitVacant:
      CheckForOldVacantCost();
      break;
    case actUnitLet:
      CheckForOldLetCost();
      break;
  }
}

void TORUAdvancedCost::TakeInputsFromFormula() {
  // A single input that is set is enough to leave all of them alone; the formula is a source only
  // for a cost with no input details.
  if (InputAmount != 0 || InputRentPercentage != 0 || InputERVPercentage != 0 ||
      !InputCustomFormula.empty() || FFormula.empty())
    return;
  if (IsFormulaLinked()) {
    CostFormulaType = cftFormula;
    InputCustomFormula = FFormula;
  } else {
    CostFormulaType = cftAmount;
    // A text that cannot be read as a number gives 0.
    InputAmount = StrToFloatDef(FFormula, 0, PlainFormats());
  }
}

void TORUAdvancedCost::CheckForOldFromDateCost() {
  const int months = MonthsBetweenPayments();
  // 1 gives monthly, 3 gives three-monthly, and anything else, such as 6, gives custom. The fields
  // are written directly because the setters would in turn change the months and UseEndDate, from
  // which the values are being derived.
  FFromDateCostPaymentInterval = months == 1 ? dpiMonthly : months == 3 ? dpi3Monthly : dpiCustom;
  FFromDateCostPaymentsEnd = Continuous() ? dpeContinuous : UseEndDate ? dpeSetDate : dpeNumberOfPayments;
}

void TORUAdvancedCost::CheckForOldVacantCost() {
  const int months = MonthsBetweenPayments();
  FVacantCostPaymentInterval = !VoidCostAllocatedOverPeriod ? vpiSingle
                               : months == 1                ? vpiMonthly
                               : months == 3                ? vpi3Monthly
                                                            : vpiCustom;
  FAppliedPerUnit = true;
}

void TORUAdvancedCost::CheckForOldLetCost() {
  // Only an interval that says monthly is questioned, against the months remembered by
  // SetLetCostPaymentInterval: 3 makes it three-monthly and any other number but 1 makes it
  // custom.
  if (FLetCostPaymentInterval == lpiMonthly && OldValueOfMonthsBetweenPayments != 1)
    FLetCostPaymentInterval = OldValueOfMonthsBetweenPayments == 3 ? lpi3Monthly : lpiCustom;
  FAppliedPerUnit = true;
}

void TORUAdvancedCost::ForgetLastRunOfUnitCopy() {
  FCostPaymentDate = 0;
  FCostPaymentObject = nullptr;
  // One payment in a void leaves the amount whole: CostPerPeriod divides by 1.
  FNumPaymentsInVoidPeriod = 1;
  FScheduleReadFrom = 0;
  ForgetScenarios();
}

std::vector<std::string_view> TORUAdvancedCost::LinesCopiesWorkOut(const TORURepeatedCopy& ACopier) {
  // What a copy's setters get; without a line a copy keeps its default.
  const auto enumValue = [&ACopier](std::string_view AName, int32_t ADefault) {
    const TORUPropValue* value = ACopier.LineValue(AName);
    const int32_t* number = value ? std::get_if<int32_t>(value) : nullptr;
    // A line holding something other than a number gives -1, which matches no kind or type below,
    // so nothing is left for the copy to work out on the strength of it.
    return value ? (number ? *number : -1) : ADefault;
  };
  const auto zero = [&ACopier](std::string_view AName) {
    const TORUPropValue* value = ACopier.LineValue(AName);
    const double* number = value ? std::get_if<double>(value) : nullptr;
    // A missing line and one of another type both count as nil, which leans towards keeping the
    // formula lines.
    return !value || !number || *number == 0;
  };
  const TORUPropValue* custom = ACopier.LineValue("InputCustomFormula");
  const std::string* customText = custom ? std::get_if<std::string>(custom) : nullptr;
  std::vector<std::string_view> lines;
  // The preparation makes the formula of every kind the inputs name; with
  // every input nil, a copy's loading takes its inputs from the formula.
  const int32_t kind = enumValue("CostFormulaType", cftAmount);
  const bool allNil = zero("InputAmount") && zero("InputRentPercentage") && zero("InputERVPercentage") &&
                      (!customText || customText->empty());
  // With a known kind and at least one input set, the copy makes its own formula text, so the
  // formula and the amount derived from it need not come from the lines. With all inputs nil the
  // formula is the only source and is not listed.
  if (kind >= cftAmount && kind <= cftFormula && !allNil)
    lines.insert(lines.end(), {"CostPerPeriod", "Formula", "FormulaForDisplay"});
  // A let or vacant copy's number of payments is its schedule's.
  const int32_t type = enumValue("AdvancedCostType", actFromDate);
  if (type == actUnitLet || type == actUnitVacant) lines.push_back("NumberOfPayments");
  return lines;
}

bool TORUAdvancedCost::PrepareForValuation() {
  TORUObject* parent = Parent();
  if (IsPortfolio(parent)) {
    // A date far in the future, so that no ordinary payment date falls after the sale.
    SetPropertySaleDate(EncodeDate(9999, 9, 9));
    PreparationNotKeptWhole();
  }
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  const TDateTime endDate = global ? global->EndDate() : 0;
  // The unit check here still reads FUnits as the last preparation left it; the list is cleared
  // and gathered again only after this early return.
  if (PreparationReusable(valuationDate, endDate) && UnitsPreparedBeforeThis()) {
    FHaveDonePrepareForValuation = true;
    return true;
  }
  StartPreparation();
  FKeptUnitDates.reset();
  TakeInputsFromFormula();  // as the file saved and reopened holds them
  SetFormulaFromInputDetails();
  TStringList& units = FUnits;
  units.Clear();
  GetListOfTenanciesThatFollowCost(units, false);  // the dates read the objects alone
  const bool perUnitDates = FAdvancedCostType == actUnitLet || FAdvancedCostType == actUnitVacant;
  // Taken once and used three times: to ask the copied cost for dates, to test offers from copies,
  // and to label the dates kept or offered by this preparation.
  const TUnitDateInputs inputs = UnitDateInputs(valuationDate, endDate);
  auto* ownUnit = ORUKindCast<TORUTenancy>(parent);
  std::shared_ptr<const TORUSetOfDates> original;
  // Dates are taken over only if the cost follows exactly its own unit, because the dates kept by
  // the copied cost are stored unit by unit.
  if (perUnitDates && ownUnit && OrriginalCost && units.Count() == 1 && units.Objects(0) == ownUnit)
    original = OrriginalCost->PreparedDatesOfUnit(*ownUnit, inputs);
  if (original) {
    // A unit's copy of an estate's cost: the estate's cost has its dates.
    ScheduleToFill().ShareDates(std::move(original));
  } else if (perUnitDates) {
    // Every unit's dates first, then one merge: merging unit by unit grows
    // with the square of the units.
    std::vector<std::shared_ptr<const TORUSetOfDates>> sets;
    std::vector<void*> tenancies;
    sets.reserve(static_cast<size_t>(units.Count()));
    tenancies.reserve(static_cast<size_t>(units.Count()));
    bool oneADay = true;
    for (int i = 0; i < units.Count(); ++i) {
      auto* tenancy = ORUKindCast<TORUTenancy>(static_cast<TORUObject*>(units.Objects(i)));
      if (!tenancy) continue;
      // Dates a copy has already worked out are preferred; null means there are none or they no
      // longer stand, and they are worked out below.
      std::shared_ptr<const TORUSetOfDates> set = OfferedDatesOfUnit(*tenancy, inputs);
      // An offered set holds one entry a day: its entries are not read again.
      const bool offered = set != nullptr;
      if (!set) {
        // Entered for the unit: the merge and the unit's copy enter them for it.
        TORUSetOfDates unitDates;
        if (FAdvancedCostType == actUnitLet) {
          tenancy->GetUnitLetPaymentDatesForPeriod(valuationDate, endDate, MonthsBetweenPayments(),
                                                   DeferCostInMonths, *this, unitDates, tenancy);
        } else {
          // For a unit that is vacant now the period begins a day early: with a valuation date of
          // 10 March it runs from 9 March.
          const TDateTime from = tenancy->CurrentlyVacant() ? valuationDate - 1 : valuationDate;
          tenancy->GetVoidPaymentDatesForPeriod(from, endDate, *this, unitDates, tenancy);
        }
        set = std::make_shared<const TORUSetOfDates>(std::move(unitDates));
      }
      oneADay = oneADay && (offered || set->OneEntryADay());
      sets.push_back(std::move(set));
      tenancies.push_back(tenancy);
    }
    // Offers serve one preparation only. The sets taken from them are held by shared pointers, so
    // clearing the list does not release dates in use.
    FOfferedUnitDates.clear();
    const bool copy = ownUnit && OrriginalCost && tenancies.size() == 1 && tenancies[0] == ownUnit;
    auto eagerly = [&] {
      std::vector<TORUSetOfDates> dates;
      dates.reserve(sets.size());
      for (const auto& set : sets) dates.push_back(*set);
      // Merges the sets into the schedule at once. The copies are returned because the caller may
      // still need the single sets afterwards, one for each entry of tenancies.
      ScheduleToFill().PrepareForValuation(dates, tenancies);
      return dates;
    };
    if (copy && oneADay) {
      // Merged alone, a set of one entry a day is itself: the copy reads it
      // and offers it to the cost it copies.
      ScheduleToFill().ShareDates(sets[0]);
      // The offer carries this copy's serial, which must be later than the unit's own for the
      // dates to be accepted.
      OrriginalCost->OfferUnitDates(*ownUnit, inputs, Preparation().Serial, sets[0]);
    } else if (IsEstate(parent)) {
      // Each unit's dates as its copy would hold them, for the units' copies.
      auto kept = std::make_unique<TKeptUnitDates>();
      // The pointer is cast back to the very type it was stored from before it widens to the base
      // class; going straight from void to the base would not be sound in general.
      for (void* tenancy : tenancies) kept->Units.push_back(static_cast<TORUTenancy*>(tenancy));
      if (oneADay) {
        // The copies book the payments: the cost's own schedule is merged
        // from the same sets only when something reads it.
        int payments = 0;
        for (const auto& set : sets) payments += set->Count();
        // The lambda holds its own copies of both lists, since it may run long after this method
        // has ended. It has to be built before sets is moved into kept below.
        FillScheduleOnFirstRead(
            [sets, tenancies](TORUExplicitPaymentDates& oSchedule) {
              std::vector<TORUSetOfDates> dates;
              dates.reserve(sets.size());
              for (const auto& set : sets) dates.push_back(*set);
              oSchedule.PrepareForValuation(dates, tenancies);
            },
            payments);
        kept->Dates = std::move(sets);
      } else {
        // A day with several entries depends on how the sets are merged, so the schedule is filled
        // now and each unit's set is put into the order its own copy would have.
        for (TORUSetOfDates& set : AsUnitCopiesHoldThem(eagerly(), tenancies))
          kept->Dates.push_back(std::make_shared<const TORUSetOfDates>(std::move(set)));
      }
      kept->Inputs = inputs;
      kept->Serial = Preparation().Serial;
      FKeptUnitDates = std::move(kept);
    } else {
      eagerly();
    }
  } else {
    const TDateTime end = CostEndDate();
    // A from-date cost needs no dates from the units: the schedule is laid from start to end date
    // by the months between payments, and the units are only passed along.
    ScheduleToFill().PrepareForValuation(valuationDate, end, CostStartDate(), end, MonthsBetweenPayments(),
                                         &units, AppliedPerUnit());
  }
  PreparationSucceeded(valuationDate, endDate);
  // Asked again because the units have been gathered anew: if one of them has not been prepared
  // earlier in this run, this preparation must not be reused as it stands.
  if (!UnitsPreparedBeforeThis()) PreparationNotKeptWhole();
  FHaveDonePrepareForValuation = true;
  return true;
}

// The payment dates read the units that follow the cost: they stand only
// while each unit's last preparation is of this run and came before the cost's.
bool TORUAdvancedCost::UnitsPreparedBeforeThis() const {
  // With no units the answer is true, as there is nothing the dates could have missed.
  for (int i = 0; i < FUnits.Count(); ++i) {
    auto* unit = ORUKindCast<const TORUCashFlowObject>(static_cast<const TORUObject*>(FUnits.Objects(i)));
    if (!unit) return false;
    const TPreparation& prepared = unit->Preparation();
    if (prepared.Run != Preparation().Run || prepared.Serial > Preparation().Serial) return false;
  }
  return true;
}

TORUAdvancedCost::TUnitDateInputs TORUAdvancedCost::UnitDateInputs(TDateTime AValuationDate,
                                                                   TDateTime AEndDate) const {
  // Filled by position, so the order must be that of the struct's fields. Any further setting that
  // affects a unit's dates belongs in here, or dates worked out under another value would be
  // shared.
  return {
      FAdvancedCostType,           MonthsBetweenPayments(),       DeferCostInMonths, FLetCostPaymentInterval,
      VoidCostAllocatedOverPeriod, VoidCostRepeatedForEachPeriod, AValuationDate,    AEndDate};
}

// A unit's dates are worked out from its events (laid by its preparation),
// the inputs and nothing else: they are the same while the unit has not been
// prepared again since they were worked out.
std::shared_ptr<const TORUSetOfDates> TORUAdvancedCost::PreparedDatesOfUnit(
    const TORUTenancy& AUnit, const TUnitDateInputs& AInputs) const {
  const TKeptUnitDates* kept = FKeptUnitDates.get();
  const TPreparation& own = Preparation();
  // Dates are handed out only by a cost that has been prepared, has not started a newer
  // preparation since, and had the same settings and period as the copy.
  if (!kept || own.Run == 0 || own.Serial != kept->Serial || !(AInputs == kept->Inputs)) return nullptr;
  const TPreparation& unit = AUnit.Preparation();
  if (unit.Run != own.Run || unit.Serial > own.Serial) return nullptr;
  const TORUObject* wanted = &AUnit;
  const size_t count = kept->Units.size();
  // Copies are prepared in the units' order: the next unit is looked at first.
  for (size_t n = 0; n < count; ++n) {
    // The search wraps round: with 3 units and Next at 3 after the last one, the next search
    // begins at index 0. With no units the loop does not run, so there is no remainder by zero.
    const size_t i = (kept->Next + n) % count;
    if (kept->Units[i] != wanted) continue;
    kept->Next = i + 1;
    return kept->Dates[i];
  }
  return nullptr;
}

void TORUAdvancedCost::OfferUnitDates(const TORUTenancy& AUnit, const TUnitDateInputs& AInputs,
                                      unsigned long long ASerial,
                                      std::shared_ptr<const TORUSetOfDates> ADates) {
  const TORUObject* unit = &AUnit;
  // Called by a unit's copy on the cost it was copied from. The unit's serial and vacancy are read
  // now, as the state to compare with later.
  FOfferedUnitDates.push_back(
      {unit, std::move(ADates), AInputs, ASerial, AUnit.Preparation().Serial, AUnit.CurrentlyVacant()});
}

// The dates a copy worked out stand while its unit has not been prepared
// again, nor its vacancy changed, since the copy's preparation: the unit's
// events are those they were worked out from.
std::shared_ptr<const TORUSetOfDates> TORUAdvancedCost::OfferedDatesOfUnit(const TORUTenancy& AUnit,
                                                                           const TUnitDateInputs& AInputs) {
  const TORUObject* wanted = &AUnit;
  const size_t count = FOfferedUnitDates.size();
  // Copies are prepared in the units' order: the next offer is looked at first.
  for (size_t n = 0; n < count; ++n) {
    const size_t i = (FNextOffer + n) % count;
    const TOfferedUnitDates& offer = FOfferedUnitDates[i];
    if (offer.Unit != wanted) continue;
    FNextOffer = i + 1;
    // A mismatch gives null even though the unit was found, and the caller then works the dates
    // out itself. The unit must have been prepared before the copy, otherwise the copy read events
    // from before that preparation.
    const bool stands = offer.Inputs == AInputs && offer.UnitSerial == AUnit.Preparation().Serial &&
                        offer.UnitSerial < offer.Serial && offer.UnitVacant == AUnit.CurrentlyVacant();
    return stands ? offer.Dates : nullptr;
  }
  return nullptr;
}

void TORUAdvancedCost::ForgetUnitDates() {
  FKeptUnitDates.reset();
  FOfferedUnitDates.clear();
}

void TORUAdvancedCost::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) {
  // The units' copies enter the payments of an allocated cost; entering them here too would count
  // them twice. FillsNothingLike has to give the same answer for such a cost.
  if (AllocatedToUnits) return;
  TORUCost::SetUpNewCashflowForPeriod(iIncome);
}

bool TORUAdvancedCost::FillsNothingLike(const TORUBaseCashflowPeriod& iLike) {
  return AllocatedToUnits || TORUCost::FillsNothingLike(iLike);
}

std::unique_ptr<TORUResidual> TORUAdvancedCost::GetResidualObject() {
  // Revenue adjustments and vacant costs have no residual, so callers must be ready for null.
  if (IsCapitalExpenditure() && FAdvancedCostType != actUnitVacant) return TORUCost::GetResidualObject();
  return nullptr;
}

// ---- revenue adjustments ------------------------------------------------------------------------------
std::vector<TORUCostPayment> GroupCostPaymentsByYear(const std::vector<TORUCostPayment>& APayments,
                                                     bool ALastContinuous) {
  std::vector<TORUCostPayment> steps;
  if (APayments.empty()) return steps;
  // The years run from the first payment and not from January, and the payments must come in date
  // order. With 100 on 1 January 2020, 100 on 1 July 2020 and 50 on 1 January 2021, the steps are
  // 200 from 1 January 2020 and 50 from 1 January 2021.
  TDateTime start = APayments.front().Date;
  TDateTime end = IncMonth(start, 12);
  double total = 0;
  for (const TORUCostPayment& p : APayments) {
    if (p.Date < end) {
      total += p.Amount;
      continue;
    }
    // Only the last step can be continuous, so every step closed inside the loop is marked false.
    steps.push_back({start, total, false});
    start = end;
    end = IncMonth(start, 12);
    total = p.Amount;
  }
  steps.push_back({start, total, ALastContinuous});
  return steps;
}

void TORUAdvancedCost::GetPaymentsForRevenueAdjustmentForTenancy(TORUTenancy& ATenancy,
                                                                 TDateTime APeriodStart, TDateTime APeriodEnd,
                                                                 const TAddRevenueAdjustment& iAddRecord) {
  // Comes before PrepareForRun, so that the schedule is laid and the amounts are worked out with
  // the cost standing under this tenancy.
  TORUTemporaryParent asUnit(*this, &ATenancy);
  PrepareForRun();
  TORUTenancyValuationSettings* set = ATenancy.TenValSets();
  const int count = Schedule().GetNumberOfPaymentsInHoldPeriod();
  for (int i = 0; i < count; ++i) {
    const TDateTime d = Schedule().GetPayment(i);
    // Both ends of the period are included. The schedule covers the whole hold period, so dates
    // outside are passed over without ending the loop.
    if (d < APeriodStart || d > APeriodEnd) continue;
    // Stopping here relies on the payments being in date order. A payment on the day of the sale
    // itself still counts.
    if (UsePropertySaleDate() && d > PropertySaleDate()) break;
    TORURevenueAdjustmentOther* record = iAddRecord();
    record->SetDate(d);
    // A tenancy without valuation settings gives a discount rate of 0.
    record->DiscountRate = set ? set->DiscountRate() : 0;
    record->RevenueAdjustment = GetCostForPaymentIndex(i);
  }
}

void TORUAdvancedCost::GetPaymentsForRevenueAdjustmentForIncomeChanges(TORUTenancy& ATenancy) {
  std::vector<TORUCostPayment> payments;
  {
    // The inner block puts an end to the temporary parent before the adjustments are added, so
    // Continuous() and ShortName() below are asked with the cost back in its own place.
    TORUTemporaryParent asUnit(*this, &ATenancy);
    PrepareForRun();
    const int count = Schedule().GetNumberOfPaymentsInHoldPeriod();
    for (int i = 0; i < count; ++i) {
      const TDateTime d = Schedule().GetPayment(i);
      if (UsePropertySaleDate() && d > PropertySaleDate()) break;
      payments.push_back({d, GetCostForPaymentIndex(i), false});
    }
  }
  TORUIncomeChanges* changes = ATenancy.IncomeChanges();
  // Nothing is recorded for a tenancy without income changes, though the cost has by then been
  // prepared for it.
  if (!changes) return;
  for (const TORUCostPayment& step : GroupCostPaymentsByYear(payments, Continuous()))
    changes->AddRevAdj(step.Date, step.Amount, step.Continuous, ShortName());
}
