/*
 * Keeps a schedule of floor areas, other incomes, specification texts and rent adjustments, and
 * turns it into total areas and rents. Each line works out its own rent; TORUAccommodationList
 * owns the lines, pushes its zone rate down to the zones and ancillary areas, and adds up the
 * results. Changes travel the other way: a line's setters report a changed value through
 * DataChanged, and the handler the list attaches when it takes the line passes that on to the
 * list's own event. Percentage adjustments ask the list, through a second handler, for the rent
 * they apply to.
 */
#include "model/holdings/ORUAccommodation.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// Makes one EnumInfoOfImpl overload per enum type. The parameter has no name because only its type
// matters: it picks the overload, #T turns the type into its name text, and the static table is
// built on the first call.
#define ORU_ACC_ENUM_INFO(T, ...)                      \
  const TORUEnumInfo& EnumInfoOfImpl(T) {              \
    static const TORUEnumInfo info{#T, {__VA_ARGS__}}; \
    return info;                                       \
  }

ORU_ACC_ENUM_INFO(TORUAccommodationType, "accZoned", "accGeneric", "accA3", "accOffices", "accIndustrial")
ORU_ACC_ENUM_INFO(TORUAccFloorType, "aftNetInt", "aftGrossInt", "aftGrossExt")
ORU_ACC_ENUM_INFO(TORUAccReviewClause, "arcShell", "arcFitted", "arcUnknown")
ORU_ACC_ENUM_INFO(TORUAccAdjustmentType, "atGroundFloor", "atAncillary", "atOverall", "atParticularZone",
                  "atParticularAncillary", "atOtherIncome", "atParticularOther", "atBasicIncome",
                  "atParticularBasic", "atOverallAndGFAdj", "atUserSpecifiedText", "atGFUserSpecifiedText")
ORU_ACC_ENUM_INFO(TORUAccAdjustmentModel, "amPercentage", "amAmount")
#undef ORU_ACC_ENUM_INFO

// Stores a different value; true when it changed.
template <class V>
bool Store(V& AField, const V& AValue) {
  // An exact comparison, for doubles too: a value off by the last bit counts as a change, and NaN,
  // which is unequal even to itself, counts as one every time.
  if (AField == AValue) return false;
  AField = AValue;
  return true;
}

// Square feet per square metre, as the schedules have always converted.
constexpr double kSqMetresPerSqFoot = 0.0929;

}  // namespace

const TORUEnumInfo& EnumInfoOf(TORUAccommodationType v) { return EnumInfoOfImpl(v); }
const TORUEnumInfo& EnumInfoOf(TORUAccFloorType v) { return EnumInfoOfImpl(v); }
const TORUEnumInfo& EnumInfoOf(TORUAccReviewClause v) { return EnumInfoOfImpl(v); }
const TORUEnumInfo& EnumInfoOf(TORUAccAdjustmentType v) { return EnumInfoOfImpl(v); }
const TORUEnumInfo& EnumInfoOf(TORUAccAdjustmentModel v) { return EnumInfoOfImpl(v); }

// ---- TORUAccommodation ----------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccommodation);
const TORUClassInfo& TORUAccommodation::StaticClassInfo() {
  using A = TORUAccommodation;
  // A function-local static is built once, on the first call, so other code can ask for it during
  // start-up whatever order the source files are initialised in.
  static const TORUClassInfo info =
      TORUClassInfo::Make<A, TORUObject>("TORUAccommodation", [](TORUPropertyTable<A>& p) {
        p.String("AccUnitName", &A::AccUnitName, &A::SetAccUnitName);
        p.Double("Area", &A::Area, &A::SetArea);
        p.Double("ERVPerSqUnit", &A::ERVPerSqUnit, &A::SetERVPerSqUnit);
        p.String("Use", &A::FUse);
        p.Integer("SortIndex", &A::FSortIndex);
        p.Boolean("ExcludeAreaFromTotal", &A::ExcludeAreaFromTotal, &A::SetExcludeAreaFromTotal);
        p.Double("ERVWeighting", &A::ERVWeighting, &A::SetERVWeighting);
        p.Double("Denominator", &A::Denominator, &A::SetDenominator);
        p.Currency("ParentZoneARate", &A::ParentZoneARate, &A::SetParentZoneARate);
        p.String("ZelmoraID", &A::FZelmoraID);
        p.Boolean("ManualITZA", &A::FManualITZA);
        p.Integer("AccommodationIndex", &A::FAccommodationIndex);
      });
  return info;
}

TORUAccommodation::TORUAccommodation(TORUObject* AParent) : TORUObject(AParent) {}

void TORUAccommodation::DataChanged() {
  if (OnDataChanged) OnDataChanged(this);
}

void TORUAccommodation::SetAccUnitName(const std::string& AValue) {
  if (Store(FAccUnitName, AValue)) DataChanged();
}
void TORUAccommodation::SetArea(double AValue) {
  if (Store(FArea, AValue)) DataChanged();
}
void TORUAccommodation::SetERVPerSqUnit(double AValue) {
  if (Store(FERVPerSqUnit, AValue)) DataChanged();
}
void TORUAccommodation::SetExcludeAreaFromTotal(bool AValue) {
  if (Store(FExcludeAreaFromTotal, AValue)) DataChanged();
}
void TORUAccommodation::SetERVWeighting(double AValue) {
  if (Store(FERVWeighting, AValue)) DataChanged();
}

// Turns a denominator into a weighting: 4 gives 0.25, and zero or a negative gives 1, the full
// rate. SetERVWeighting does the notifying, so listeners hear of one change, and of none when the
// weighting comes out the same.
void TORUAccommodation::SetDenominator(double AValue) {
  if (!Store(FDenominator, AValue)) return;
  SetERVWeighting(AValue > 0 ? 1 / AValue : 1);
}

void TORUAccommodation::SetParentZoneARate(Currency AValue) {
  if (!Store(FParentZoneARate, AValue)) return;
  // The field is written directly, so the parent rate and ERVPerSqUnit together raise one change.
  // A rate of zero or less leaves ERVPerSqUnit as it was, and the early return above means that a
  // repeated rate does not wipe out an ERVPerSqUnit set since.
  if (AValue > Currency()) FERVPerSqUnit = AValue.ToDouble();
  DataChanged();
}

double TORUAccommodation::WeightedArea() const { return FArea * FERVWeighting; }

// Rent is area times rate times weighting: 20 at 100 with a weighting of 0.5 gives 1000. With
// ManualITZA on the line gives 0, because the list then works out the ground floor rent in
// GetGFERV from one figure entered for the whole floor.
double TORUAccommodation::TotalERV() const {
  if (FERVWeighting <= 0 || FManualITZA) return 0;
  return FArea * FERVPerSqUnit * FERVWeighting;
}

bool TORUAccommodation::IsBlank() const { return FArea == 0; }

double TORUAccommodation::Weighting() const { return FDenominator > 0 ? 1 / FDenominator : 0; }

std::string TORUAccommodation::AreaAsFormattedString() const {
  return FloatToStrF(FArea, TFloatFormat::ffNumber, 12, 1);
}

// ---- TORUZonedAccommodation --------------------------------------------------

ORU_REGISTER_CLASS(TORUZonedAccommodation);
const TORUClassInfo& TORUZonedAccommodation::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUZonedAccommodation, TORUAccommodation>("TORUZonedAccommodation");
  return info;
}

TORUZonedAccommodation::TORUZonedAccommodation(TORUObject* AParent) : TORUAccommodation(AParent) {
  FUse = "Retail (Zone A)";
}

double TORUZonedAccommodation::WeightedArea() const {
  return FManualITZA ? 0 : TORUAccommodation::WeightedArea();
}

// ---- TORUAncillaryAccommodation ----------------------------------------------

ORU_REGISTER_CLASS(TORUAncillaryAccommodation);
const TORUClassInfo& TORUAncillaryAccommodation::StaticClassInfo() {
  using A = TORUAncillaryAccommodation;
  static const TORUClassInfo info =
      TORUClassInfo::Make<A, TORUAccommodation>("TORUAncillaryAccommodation", [](TORUPropertyTable<A>& p) {
        p.Boolean("UseOtherRate", &A::UseOtherRate, &A::SetUseOtherRate);
        p.Double("OtherRate", &A::OtherRate, &A::SetOtherRate);
        p.Double("PercentageWeighting", &A::PercentageWeighting, &A::SetPercentageWeighting);
        p.Enum("AccommodationType", &A::AccommodationType, &A::SetAccommodationType);
      });
  return info;
}

TORUAncillaryAccommodation::TORUAncillaryAccommodation(TORUObject* AParent) : TORUAccommodation(AParent) {}

void TORUAncillaryAccommodation::SetUseOtherRate(bool AValue) {
  if (Store(FUseOtherRate, AValue)) DataChanged();
}
void TORUAncillaryAccommodation::SetOtherRate(double AValue) {
  if (Store(FOtherRate, AValue)) DataChanged();
}
void TORUAncillaryAccommodation::SetPercentageWeighting(double AValue) {
  if (Store(FPercentageWeighting, AValue)) DataChanged();
}

// An area charged at its own rate has no use for a denominator, so the call is dropped and the
// stored one stays. UseOtherRate must therefore be off before a denominator is set.
void TORUAncillaryAccommodation::SetDenominator(double AValue) {
  if (UseOtherRate()) return;
  TORUAccommodation::SetDenominator(AValue);
}

// Two ways of weighting share the class: generic and A3 areas take a percentage, where 80 means
// 80%, so an area of 50 counts as 40; the other types take the base class's ERVWeighting fraction,
// where a denominator of 10 makes 50 count as 5.
double TORUAncillaryAccommodation::WeightedArea() const {
  if (FAccommodationType == accGeneric || FAccommodationType == accA3)
    return FArea * FPercentageWeighting / 100;
  return TORUAccommodation::WeightedArea();
}

// The area's own rate wins over everything: area times OtherRate, with no weighting. Otherwise a
// zoned area is weighted by its fraction, 50 x 100 x 0.1 = 500, and the remaining types by their
// percentage, 50 x 20 x 80 / 100 = 800. ManualITZA is not looked at, unlike in the base class, so
// these rents stay when the ground floor is entered as one figure.
double TORUAncillaryAccommodation::TotalERV() const {
  if (UseOtherRate()) return FArea * FOtherRate;
  if (FAccommodationType == accZoned) return FArea * FERVPerSqUnit * FERVWeighting;
  return FArea * FERVPerSqUnit * FPercentageWeighting / 100;
}

// ---- TORUBasicAccommodation ----------------------------------------------------

ORU_REGISTER_CLASS(TORUBasicAccommodation);
const TORUClassInfo& TORUBasicAccommodation::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUBasicAccommodation, TORUAncillaryAccommodation>("TORUBasicAccommodation");
  return info;
}

TORUBasicAccommodation::TORUBasicAccommodation(TORUObject* AParent) : TORUAncillaryAccommodation(AParent) {
  // Starts at its own rate, so TotalERV is area times OtherRate and SetDenominator has no effect.
  // The field is set directly, as there is nobody to notify yet.
  FUseOtherRate = true;
}

// ---- TORUOtherAccommodation ----------------------------------------------------

ORU_REGISTER_CLASS(TORUOtherAccommodation);
const TORUClassInfo& TORUOtherAccommodation::StaticClassInfo() {
  using A = TORUOtherAccommodation;
  static const TORUClassInfo info = TORUClassInfo::Make<A, TORUAccommodation>(
      "TORUOtherAccommodation", [](TORUPropertyTable<A>& p) { p.Double("Rent", &A::Rent, &A::SetRent); });
  return info;
}

TORUOtherAccommodation::TORUOtherAccommodation(TORUObject* AParent) : TORUAccommodation(AParent) {}

void TORUOtherAccommodation::SetRent(double AValue) {
  if (Store(FRent, AValue)) DataChanged();
}

// The rent is entered as it stands; the area, rate and weighting inherited from the base class
// play no part in it.
double TORUOtherAccommodation::TotalERV() const { return FRent; }
bool TORUOtherAccommodation::IsBlank() const { return FRent == 0; }

// ---- TORUAccSpecification --------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccSpecification);
const TORUClassInfo& TORUAccSpecification::StaticClassInfo() {
  using A = TORUAccSpecification;
  static const TORUClassInfo info = TORUClassInfo::Make<A, TORUAccommodation>(
      "TORUAccSpecification", [](TORUPropertyTable<A>& p) { p.String("Specification", &A::FSpecification); });
  return info;
}

TORUAccSpecification::TORUAccSpecification(TORUObject* AParent) : TORUAccommodation(AParent) {}

// The default name that AddSpecification gives counts as no name, so an untouched new line is
// blank. The two literals have to stay the same.
bool TORUAccSpecification::IsBlank() const {
  return FSpecification.empty() && (FAccUnitName.empty() || FAccUnitName == "New Specification");
}

// ---- TORUAccAdjustment -------------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccAdjustment);
const TORUClassInfo& TORUAccAdjustment::StaticClassInfo() {
  using A = TORUAccAdjustment;
  static const TORUClassInfo info =
      TORUClassInfo::Make<A, TORUObject>("TORUAccAdjustment", [](TORUPropertyTable<A>& p) {
        p.Double("PercentageAdjustment", &A::PercentageAdjustment, &A::SetPercentageAdjustment);
        p.Double("AmountAdjustment", &A::AmountAdjustment, &A::SetAmountAdjustment);
        p.Enum("AdjustmentModel", &A::AdjustmentModel, &A::SetAdjustmentModel);
        p.Enum("AppliesTo", &A::AppliesTo, &A::SetAppliesTo);
        p.String("Description", &A::FDescription);
        p.String("AppliesToDisplayLabel", &A::FAppliesToDisplayLabel);
        p.String("ParticularAccID", &A::ParticularAccID, &A::SetParticularAccID);
        p.Integer("AdjustmentIndex", &A::FAdjustmentIndex);
      });
  return info;
}

TORUAccAdjustment::TORUAccAdjustment(TORUObject* AParent) : TORUObject(AParent) {}

void TORUAccAdjustment::DataChanged() {
  if (OnDataChanged) OnDataChanged(this);
}

void TORUAccAdjustment::SetPercentageAdjustment(double AValue) {
  if (Store(FPercentageAdjustment, AValue)) DataChanged();
}
void TORUAccAdjustment::SetAmountAdjustment(double AValue) {
  if (Store(FAmountAdjustment, AValue)) DataChanged();
}
void TORUAccAdjustment::SetAdjustmentModel(TORUAccAdjustmentModel AValue) {
  if (Store(FAdjustmentModel, AValue)) DataChanged();
}
void TORUAccAdjustment::SetAppliesTo(TORUAccAdjustmentType AValue) {
  if (Store(FAppliesTo, AValue)) DataChanged();
}
void TORUAccAdjustment::SetParticularAccID(const std::string& AValue) {
  if (Store(FParticularAccID, AValue)) DataChanged();
}

// A fixed amount is returned as it is. Otherwise the rent the adjustment is linked to is
// multiplied by the percentage, which is held as a fraction: a linked rent of 5000 and -0.1 give
// -500. An adjustment that no list has taken has no handler, so its linked rent is 0.
double TORUAccAdjustment::GetValue() const {
  if (FAdjustmentModel == amAmount) return FAmountAdjustment;
  const double linked = OnGetLinkedRentEvent ? OnGetLinkedRentEvent(FParticularAccID, FAppliesTo) : 0;
  return linked * FPercentageAdjustment;
}

double TORUAccAdjustment::GetAdjustmentPercentageOrAmount() const {
  return FAdjustmentModel == amAmount ? FAmountAdjustment : FPercentageAdjustment;
}

bool TORUAccAdjustment::IsBlank() const { return FAmountAdjustment + FPercentageAdjustment == 0; }

std::string TORUAccAdjustment::GetZelmoraAdjustmentType() const {
  // The sign comes from whichever figure the model uses, so a leftover value in the other field
  // has no influence. Zero counts as not negative and gets the second letter.
  const bool negative = GetAdjustmentPercentageOrAmount() < 0;
  auto pick = [negative](const char* ANegative, const char* AOther) {
    return std::string(negative ? ANegative : AOther);
  };
  switch (FAppliesTo) {
    case atGroundFloor:
      return pick("A", "B");
    case atAncillary:
    case atBasicIncome:
      return pick("C", "D");
    case atOverall:
      return pick("E", "F");
    case atParticularZone:
      return pick("G", "H");
    case atParticularAncillary:
    case atParticularBasic:
      return pick("I", "J");
    case atOtherIncome:
      return pick("K", "L");
    case atParticularOther:
      return pick("M", "N");
    case atOverallAndGFAdj:
      return "O";
    case atUserSpecifiedText:
      return "Q";
    case atGFUserSpecifiedText:
      return "P";
  }
  return "";
}

// ---- TORUAccommodationList ----------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccommodationList);
const TORUClassInfo& TORUAccommodationList::StaticClassInfo() {
  using L = TORUAccommodationList;
  static const TORUClassInfo info =
      TORUClassInfo::Make<L, TORUObject>("TORUAccommodationList", [](TORUPropertyTable<L>& p) {
        p.String("Description", &L::Description, &L::SetDescription);
        p.Boolean("IsMasterAnalysis", &L::IsMasterAnalysis, &L::SetIsMasterAnalysis);
        p.Date("AnalysisDate", &L::AnalysisDate, &L::SetAnalysisDate);
        p.String("SurveyorName", &L::SurveyorName, &L::SetSurveyorName);
        p.String("SurveyorCode", &L::SurveyorCode, &L::SetSurveyorCode);
        p.Double("PreviousRent", &L::PreviousRent, &L::SetPreviousRent);
        p.Double("ShopDepthFeet", &L::ShopDepthFeet, &L::SetShopDepthFeet);
        p.Double("ShopDepthInches", &L::ShopDepthInches, &L::SetShopDepthInches);
        p.Double("ShopIntWidthFeet", &L::ShopIntWidthFeet, &L::SetShopIntWidthFeet);
        p.Double("ShopIntWidthInches", &L::ShopIntWidthInches, &L::SetShopIntWidthInches);
        p.Boolean("AreasAgreed", &L::AreasAgreed, &L::SetAreasAgreed);
        p.Boolean("AnalysisAgreed", &L::AnalysisAgreed, &L::SetAnalysisAgreed);
        p.Boolean("AreasLocked", &L::AreasLocked, &L::SetAreasLocked);
        p.Double("ERVSay", &L::ERVSay, &L::SetERVSay);
        p.Integer("AmortisationPeriodInMonths", &L::AmortisationPeriodInMonths,
                  &L::SetAmortisationPeriodInMonths);
        p.Double("RentFreePeriodInMonths", &L::RentFreePeriodInMonths, &L::SetRentFreePeriodInMonths);
        p.Double("FitOutPeriodInMonths", &L::FitOutPeriodInMonths, &L::SetFitOutPeriodInMonths);
        p.Boolean("FitOutPeriodExplicit", &L::FitOutPeriodExplicit, &L::SetFitOutPeriodExplicit);
        p.Double("CapitalContributionCurrency", &L::CapitalContributionCurrency,
                 &L::SetCapitalContributionCurrency);
        p.Double("FitOutAllowanceCurrency", &L::FitOutAllowanceCurrency, &L::SetFitOutAllowanceCurrency);
        p.Currency("TargetRentForDeductions", &L::TargetRentForDeductions, &L::SetTargetRentForDeductions);
        p.Double("ZoneARate", &L::ZoneARate, &L::SetZoneARate);
        p.Double("ZoneARateNoIncentives", &L::FZoneARateNoIncentives);
        // Bound to the field, so setting it only says which unit the figures are in; the scaling
        // is done by the two Convert methods.
        p.Boolean("DimensionsAreMetric", &L::FDimensionsAreMetric);
        p.Enum("AccommodationType", &L::AccommodationType, &L::SetAccommodationType);
        p.String("Notes", &L::Notes, &L::SetNotes);  // keeps the inherited position
        p.Boolean("ManualITZA", &L::ManualITZA, &L::SetManualITZA);
        p.Double("ManualITZAFigure", &L::ManualITZAFigure, &L::SetManualITZAFigure);
        p.Boolean("RoundITZAValue", &L::RoundITZAValue, &L::SetRoundITZAValue);
        p.String("Address", &L::Address, &L::SetAddress);
        p.String("Town", &L::Town, &L::SetTown);
        p.Date("TransactionDate", &L::TransactionDate, &L::SetTransactionDate);
        p.String("Transaction", &L::Transaction, &L::SetTransaction);
        p.Integer("ParkingSpaces", &L::ParkingSpaces, &L::SetParkingSpaces);
        p.String("ParkingNotes", &L::ParkingNotes, &L::SetParkingNotes);
        p.Enum("FloorType", &L::FloorType, &L::SetFloorType);
        p.Enum("ReviewClause", &L::ReviewClause, &L::SetReviewClause);
        p.String("TemplateCode", &L::TemplateCode, &L::SetTemplateCode);
        p.Boolean("Modified", &L::FModified);
      });
  return info;
}

// The setters run while the lists are still empty, so the accommodation type reaches no area here;
// areas get it when they are added. ResetAccommodationList goes back to the same 60 months.
TORUAccommodationList::TORUAccommodationList(TORUObject* AParent) : TORUObject(AParent) {
  SetDescription("New Analysis");
  SetAccommodationType(accGeneric);
  SetAmortisationPeriodInMonths(60);
  SetAnalysisDate(Now());
  SetTransactionDate(Date());
}

TORUAccommodationList::~TORUAccommodationList() {
  ClearAllAdjustments();
  ClearAllAccommodations();
}

// FHoldDataChanged silences the event but not the modified mark, so a change made during a hold
// still marks the list.
void TORUAccommodationList::DataChanged() {
  if (!FHoldDataChanged) RaiseEvent(OnDataChanged);
  MarkModified();
}

// ---- setters

void TORUAccommodationList::SetDescription(const std::string& AValue) {
  if (!Store(FDescription, AValue)) return;
  MarkModified();
  RaiseEvent(OnAnlysisDisplayChanged);
}

void TORUAccommodationList::SetIsMasterAnalysis(bool AValue) {
  if (!Store(FIsMasterAnalysis, AValue)) return;
  MarkModified();
  // The request to become master is raised only when the flag goes on, and after it is stored, so
  // the handler already reads the new value. The display event follows either way.
  if (AValue) RaiseEvent(OnMakeMasterAnalysis);
  RaiseEvent(OnAnlysisDisplayChanged);
}

void TORUAccommodationList::SetAnalysisDate(TDateTime AValue) {
  if (Store(FAnalysisDate, AValue)) MarkModified();
}
void TORUAccommodationList::SetSurveyorName(const std::string& AValue) {
  if (Store(FSurveyorName, AValue)) MarkModified();
}
void TORUAccommodationList::SetSurveyorCode(const std::string& AValue) {
  if (Store(FSurveyorCode, AValue)) MarkModified();
}
void TORUAccommodationList::SetPreviousRent(double AValue) {
  if (Store(FPreviousRent, AValue)) MarkModified();
}
void TORUAccommodationList::SetShopDepthFeet(double AValue) {
  if (Store(FShopDepthFeet, AValue)) MarkModified();
}
void TORUAccommodationList::SetShopDepthInches(double AValue) {
  if (Store(FShopDepthInches, AValue)) MarkModified();
}
void TORUAccommodationList::SetShopIntWidthFeet(double AValue) {
  if (Store(FShopIntWidthFeet, AValue)) MarkModified();
}
void TORUAccommodationList::SetShopIntWidthInches(double AValue) {
  if (Store(FShopIntWidthInches, AValue)) MarkModified();
}
void TORUAccommodationList::SetAreasAgreed(bool AValue) {
  if (Store(FAreasAgreed, AValue)) MarkModified();
}
void TORUAccommodationList::SetAnalysisAgreed(bool AValue) {
  if (Store(FAnalysisAgreed, AValue)) MarkModified();
}
void TORUAccommodationList::SetAreasLocked(bool AValue) {
  if (Store(FAreasLocked, AValue)) DataChanged();
}

void TORUAccommodationList::SetERVSay(double AValue) {
  if (!Store(FERVSay, AValue)) return;
  DataChanged();
  RaiseEvent(OnAnlysisDisplayChanged);
}

void TORUAccommodationList::SetAmortisationPeriodInMonths(int AValue) {
  if (Store(FAmortisationPeriodInMonths, AValue)) DataChanged();
}
void TORUAccommodationList::SetRentFreePeriodInMonths(double AValue) {
  if (Store(FRentFreePeriodInMonths, AValue)) DataChanged();
}
void TORUAccommodationList::SetFitOutPeriodInMonths(double AValue) {
  if (Store(FFitOutPeriodInMonths, AValue)) DataChanged();
}
void TORUAccommodationList::SetFitOutPeriodExplicit(bool AValue) {
  if (Store(FFitOutPeriodExplicit, AValue)) DataChanged();
}
void TORUAccommodationList::SetCapitalContributionCurrency(double AValue) {
  if (Store(FCapitalContributionCurrency, AValue)) DataChanged();
}
void TORUAccommodationList::SetFitOutAllowanceCurrency(double AValue) {
  if (Store(FFitOutAllowanceCurrency, AValue)) DataChanged();
}
void TORUAccommodationList::SetTargetRentForDeductions(Currency AValue) {
  if (Store(FTargetRentForDeductions, AValue)) MarkModified();
}

void TORUAccommodationList::SetZoneARate(double AValue) {
  const Currency rate = Currency::FromDouble(AValue);  // EOverflow before anything changes
  const bool changed = Store(FZoneARate, AValue);
  // Only a changed rate holds back the event. Each line would otherwise raise OnDataChanged as it
  // takes the rate, with the lines after it still on the old one; held back, listeners get a
  // single event once all of them have it.
  if (changed) {
    RaiseEvent(OnAnlysisDisplayChanged);
    FHoldDataChanged = true;
  }
  // The destructor lifts the hold on every way out, so an exception from a line can't leave the
  // list silent for good.
  struct Release {
    bool& hold;
    ~Release() { hold = false; }
  } release{FHoldDataChanged};
  // Runs for an unchanged rate as well, which brings a line with a differing parent rate back into
  // step. Basic lines are not passed the rate here; they start on a rate of their own.
  for (const auto& zone : FZones) zone->SetParentZoneARate(rate);
  for (const auto& area : FAncillary) area->SetParentZoneARate(rate);
  if (changed) {
    // The hold has to end before DataChanged is called, or no event would be raised; the guard
    // itself runs only at the closing brace.
    FHoldDataChanged = false;
    DataChanged();
  }
}

// The areas get the type even when the list's own is unchanged, and before the event, so a handler
// finds list and areas on the same type.
void TORUAccommodationList::SetAccommodationType(TORUAccommodationType AValue) {
  for (const auto& area : FAncillary) area->SetAccommodationType(AValue);
  if (Store(FAccommodationType, AValue)) RaiseEvent(OnAccommodationTypeChanged);
}

void TORUAccommodationList::SetManualITZA(bool AValue) {
  if (FManualITZA == AValue) return;
  FManualITZA = AValue;
  for (const auto& zone : FZones) zone->SetManualITZA(AValue);
  DataChanged();
}

void TORUAccommodationList::SetManualITZAFigure(double AValue) {
  if (Store(FManualITZAFigure, AValue)) DataChanged();
}
void TORUAccommodationList::SetRoundITZAValue(bool AValue) {
  if (Store(FRoundITZAValue, AValue)) DataChanged();
}
void TORUAccommodationList::SetAddress(const std::string& AValue) {
  if (Store(FAddress, AValue)) MarkModified();
}
void TORUAccommodationList::SetTown(const std::string& AValue) {
  if (Store(FTown, AValue)) MarkModified();
}
void TORUAccommodationList::SetTransactionDate(TDateTime AValue) {
  if (Store(FTransactionDate, AValue)) MarkModified();
}
void TORUAccommodationList::SetTransaction(const std::string& AValue) {
  if (Store(FTransaction, AValue)) MarkModified();
}
void TORUAccommodationList::SetParkingSpaces(int AValue) {
  if (Store(FParkingSpaces, AValue)) MarkModified();
}
void TORUAccommodationList::SetParkingNotes(const std::string& AValue) {
  if (Store(FParkingNotes, AValue)) MarkModified();
}
void TORUAccommodationList::SetFloorType(TORUAccFloorType AValue) {
  if (Store(FFloorType, AValue)) MarkModified();
}
void TORUAccommodationList::SetReviewClause(TORUAccReviewClause AValue) {
  if (Store(FReviewClause, AValue)) MarkModified();
}
void TORUAccommodationList::SetTemplateCode(const std::string& AValue) {
  if (Store(FTemplateCode, AValue)) MarkModified();
}

// ---- taking items

void TORUAccommodationList::TakeItem(TORUAccommodation* AItem) {
  if (!AItem) return;
  AItem->SetParent(this);
  AItem->SetParentID(ORUID());
  // A positive rate that is new to the item replaces its ERVPerSqUnit. It is given before the
  // handler is attached, so a fresh item's first rate does not raise the list's event.
  AItem->SetParentZoneARate(Currency::FromDouble(FZoneARate));
  // The handler keeps a bare pointer to the list: a line that outlives its list must have it
  // replaced or cleared first.
  AItem->OnDataChanged = [this](TORUObject*) { DataChanged(); };
  AItem->SetManualITZA(FManualITZA);
}

void TORUAccommodationList::TakeAdjustment(TORUAccAdjustment* AAdj, bool AGroundFloor) {
  if (!AAdj) return;
  AAdj->SetParent(this);
  AAdj->SetParentID(ORUID());
  // The two kinds differ only in where the linked rent comes from: a ground floor adjustment is
  // looked up by ID alone, with the type ignored, the others by type first and by ID for the
  // particular ones. The rent is fetched at each GetValue and not stored, so it follows later
  // changes.
  if (AGroundFloor) {
    AAdj->OnGetLinkedRentEvent = [this](const std::string& id, TORUAccAdjustmentType) {
      return GFLinkedRent(id);
    };
  } else {
    AAdj->OnGetLinkedRentEvent = [this](const std::string& id, TORUAccAdjustmentType type) {
      return OtherLinkedRent(id, type);
    };
  }
  AAdj->OnDataChanged = [this](TORUObject*) { DataChanged(); };
}

// Name, denominator and sort index all depend on how many zones there are, so they are worked out
// before the new one is appended. With two zones present the third becomes Zone C with denominator
// 4, a weighting of 0.25, and sort index 3.
TORUZonedAccommodation* TORUAccommodationList::AddGFAccommodation() {
  auto zone = std::make_unique<TORUZonedAccommodation>(this);
  zone->SetAccUnitName(GetNextZoneName());
  zone->SetDenominator(GetNextZoneDenominator());
  zone->SetSortIndex(NumberOfGFAccommodations() + 1);
  return AddGFAccommodation(std::move(zone));
}

TORUZonedAccommodation* TORUAccommodationList::AddGFAccommodation(double iArea, double iRate) {
  TORUZonedAccommodation* zone = AddGFAccommodation();
  zone->SetArea(iArea);
  // Set after the zone has been taken, because taking it can put the list's rate in ERVPerSqUnit;
  // set earlier, iRate could be overwritten.
  zone->SetERVPerSqUnit(iRate);
  return zone;
}

TORUZonedAccommodation* TORUAccommodationList::AddGFAccommodation(
    std::unique_ptr<TORUZonedAccommodation> iAccommodation) {
  TORUZonedAccommodation* zone = FZones.Append(std::move(iAccommodation));
  TakeItem(zone);
  return zone;
}

TORUAncillaryAccommodation* TORUAccommodationList::AddAncillaryAccommodation() {
  auto area = std::make_unique<TORUAncillaryAccommodation>(this);
  const std::string name = GetNextAncillaryName();
  area->SetAccUnitName(name);
  area->SetSortIndex(NumberOfAncillaryAccommodations() + 1);
  const bool basement = UpperCase(name).rfind("BASEMENT", 0) == 0;
  area->SetUse(FAccommodationType == accGeneric && !basement ? "Sales" : "Ancillary");
  // A zoned area starts at a tenth of the zone rate: 50 at a rate of 100 gives 500. Other types
  // are weighted by percentage in TotalERV and need no denominator.
  if (FAccommodationType == accZoned) area->SetDenominator(10);
  return AddAncillaryAccommodation(std::move(area));
}

TORUAncillaryAccommodation* TORUAccommodationList::AddAncillaryAccommodation(double AnArea, double ARate) {
  auto area = std::make_unique<TORUAncillaryAccommodation>(this);
  area->SetAccUnitName("Overall");
  area->SetArea(AnArea);
  area->SetERVPerSqUnit(ARate);
  return AddAncillaryAccommodation(std::move(area));
}

TORUAncillaryAccommodation* TORUAccommodationList::AddAncillaryAccommodation(
    std::unique_ptr<TORUAncillaryAccommodation> iAccommodation) {
  TORUAncillaryAccommodation* area = FAncillary.Append(std::move(iAccommodation));
  if (!area) return nullptr;
  // The type goes in before TakeItem attaches the handler, so giving it to a fresh area does not
  // raise the list's event.
  area->SetAccommodationType(FAccommodationType);
  TakeItem(area);
  return area;
}

TORUOtherAccommodation* TORUAccommodationList::AddOtherIncome() {
  auto income = std::make_unique<TORUOtherAccommodation>(this);
  income->SetAccUnitName("New Income");
  return AddOtherIncome(std::move(income));
}

TORUOtherAccommodation* TORUAccommodationList::AddOtherIncome(
    std::unique_ptr<TORUOtherAccommodation> iAccommodation) {
  TORUOtherAccommodation* income = FOtherIncomes.Append(std::move(iAccommodation));
  if (!income) return nullptr;
  income->SetSortIndex(NumberOfOtherIncomes() + 1);
  TakeItem(income);
  return income;
}

TORUBasicAccommodation* TORUAccommodationList::AddBasicAccommodation() {
  auto line = std::make_unique<TORUBasicAccommodation>(this);
  line->SetAccUnitName("New Accommodation");
  return AddBasicAccomodation(std::move(line));
}

TORUBasicAccommodation* TORUAccommodationList::AddBasicAccomodation(
    std::unique_ptr<TORUBasicAccommodation> iAccommodation) {
  TORUBasicAccommodation* line = FBasic.Append(std::move(iAccommodation));
  TakeItem(line);
  return line;
}

TORUAccSpecification* TORUAccommodationList::AddSpecification() {
  auto spec = std::make_unique<TORUAccSpecification>(this);
  spec->SetAccUnitName("New Specification");
  return AddSpecification(std::move(spec));
}

TORUAccSpecification* TORUAccommodationList::AddSpecification(std::unique_ptr<TORUAccSpecification> iSpec) {
  TORUAccSpecification* spec = FSpecifications.Append(std::move(iSpec));
  if (!spec) return nullptr;
  spec->SetSortIndex(NumberOfSpecifications() + 1);
  TakeItem(spec);
  return spec;
}

TORUAccAdjustment* TORUAccommodationList::AddGFAdjustment() {
  auto adj = std::make_unique<TORUAccAdjustment>(this);
  adj->SetDescription("New Adjustment");
  adj->SetAppliesTo(atGroundFloor);
  return AddGFAdjustment(std::move(adj));
}

TORUAccAdjustment* TORUAccommodationList::AddGFAdjustment(std::unique_ptr<TORUAccAdjustment> iAdj) {
  TORUAccAdjustment* adj = FGFAdjustments.Append(std::move(iAdj));
  TakeAdjustment(adj, true);
  return adj;
}

TORUAccAdjustment* TORUAccommodationList::AddAncillaryAdjustment() {
  auto adj = std::make_unique<TORUAccAdjustment>(this);
  adj->SetDescription("New Adjustment");
  adj->SetAppliesTo(atOverallAndGFAdj);
  return AddAncillaryAdjustment(std::move(adj));
}

TORUAccAdjustment* TORUAccommodationList::AddAncillaryAdjustment(std::unique_ptr<TORUAccAdjustment> iAdj) {
  TORUAccAdjustment* adj = FOtherAdjustments.Append(std::move(iAdj));
  TakeAdjustment(adj, false);
  return adj;
}

void TORUAccommodationList::ClearAllAdjustments() {
  ClearGFAdjustments();
  ClearAncillaryAdjustments();
}

void TORUAccommodationList::ClearAllAccommodations() {
  ClearGFAccomodations();
  ClearAncillaryAccomodations();
  ClearOtherIncomes();
  ClearBasicAccommodation();
  ClearSpecifications();
}

void TORUAccommodationList::ClearAll() {
  ClearAllAccommodations();
  ClearAllAdjustments();
}

// Goes through the setters, so each value that really changes raises its own events; nothing is
// held back for the reset as a whole. The lines go first, which leaves no zones or areas for the
// manual flag and the rate to be passed to. Description, dates, address and accommodation type are
// kept.
void TORUAccommodationList::ResetAccommodationList() {
  ClearAll();
  SetManualITZA(false);
  SetManualITZAFigure(0);
  SetZoneARate(0);
  SetCapitalContributionCurrency(0);
  SetFitOutAllowanceCurrency(0);
  SetRentFreePeriodInMonths(0);
  SetFitOutPeriodInMonths(0);
  SetAmortisationPeriodInMonths(60);
  SetTargetRentForDeductions(Currency());
  SetERVSay(0);
  SetTemplateCode("");
}

// ---- linked rents of adjustments

double TORUAccommodationList::GFLinkedRent(const std::string& iLinkedAccomID) const {
  // An empty ID means the whole ground floor. An ID that matches no zone gives 0, so a percentage
  // linked to a zone that is gone adds nothing.
  if (iLinkedAccomID.empty()) return GetGFERV();
  const TORUZonedAccommodation* zone = GetGFAccomForID(iLinkedAccomID);
  return zone ? zone->TotalERV() : 0;
}

double TORUAccommodationList::OtherLinkedRent(const std::string& iLinkedAccomID,
                                              TORUAccAdjustmentType iAdjType) const {
  // GetTotalERV contains no adjustments, so a percentage on the overall rent does not feed on
  // itself. atOverallAndGFAdj adds the ground floor adjustments on top: a total of 3700 with
  // adjustments of -300 makes 3400 the base.
  switch (iAdjType) {
    case atOverall:
      return GetTotalERV();
    case atOverallAndGFAdj:
      return GetTotalERV() + GetGFAdjustmentsTotal();
    case atAncillary:
      return GetAncillaryERV();
    case atOtherIncome:
      return GetOtherIncomeTotal();
    case atBasicIncome:
      return GetBasicAccommodationTotalERV();
    case atParticularAncillary: {
      const TORUAncillaryAccommodation* area = GetAncillaryAccomForID(iLinkedAccomID);
      return area ? area->TotalERV() : 0;
    }
    case atParticularOther: {
      const TORUOtherAccommodation* income = GetOtherIncomeForID(iLinkedAccomID);
      return income ? income->Rent() : 0;
    }
    case atParticularBasic: {
      const TORUBasicAccommodation* line = GetBasicAccommodationForID(iLinkedAccomID);
      return line ? line->TotalERV() : 0;
    }
    // atUserSpecifiedText and the ground floor types end here; with a linked rent of 0 only an
    // adjustment by amount has any effect.
    default:
      return 0;
  }
}

// ---- totals

double TORUAccommodationList::GetGFArea() const {
  double total = 0;
  for (const auto& zone : FZones) {
    if (!zone->ExcludeAreaFromTotal()) total += zone->Area();
  }
  return total;
}

// A manual figure is returned as entered, without rounding. Otherwise excluded zones are skipped
// and the sum is rounded once at the end; nearbyint in its default mode takes halves to the even
// neighbour, so 30.5 gives 30 and 31.5 gives 32.
double TORUAccommodationList::GetGFWeightedArea() const {
  if (FManualITZA) return FManualITZAFigure;
  double total = 0;
  for (const auto& zone : FZones) {
    if (!zone->ExcludeAreaFromTotal()) total += zone->WeightedArea();
  }
  return FRoundITZAValue ? std::nearbyint(total) : total;
}

// Differs from GetGFWeightedArea in counting excluded zones and in rounding the running total
// after each zone: two zones of 10.4 go to 10, then 20.4 to 20, where one rounding at the end
// would give 21. Asked for the unweighted area, it passes over the manual figure.
double TORUAccommodationList::GetTotalWeightedGroundFloorArea(bool GetUnweighted) const {
  double total = 0;
  for (const auto& zone : FZones) {
    total += GetUnweighted ? zone->Area() : zone->WeightedArea();
    if (FRoundITZAValue) total = std::nearbyint(total);
  }
  if (FManualITZA && !GetUnweighted) return FManualITZAFigure;
  return total;
}

// Uses the list's one zone rate, not the lines' ERVPerSqUnit, so the result can differ from the
// sum of the zones' TotalERV. Zone A of 20 and Zone B of 20 at half weight make 30; at 100 that is
// 3000. Unless the figure is manual, a zone left out of the area total brings in no rent here
// either.
double TORUAccommodationList::GetGFERV() const {
  return (FManualITZA ? FManualITZAFigure : GetGFWeightedArea()) * FZoneARate;
}

double TORUAccommodationList::GetAncillaryArea() const {
  double total = 0;
  for (const auto& area : FAncillary) {
    if (!area->ExcludeAreaFromTotal()) total += area->Area();
  }
  return total;
}

double TORUAccommodationList::GetTotalUnweightedAncillaryArea() const {
  double total = 0;
  for (const auto& area : FAncillary) total += area->Area();
  return total;
}

double TORUAccommodationList::GetAncillaryWeightedArea() const {
  double total = 0;
  for (const auto& area : FAncillary) {
    if (area->LinkedToZoneA()) total += area->WeightedArea();
  }
  return total;
}

double TORUAccommodationList::GetTotalWeightedAncillaryAreaLinkedToRate() const {
  return GetAncillaryWeightedArea();
}

double TORUAccommodationList::GetAncillaryERV() const {
  double total = 0;
  // ExcludeAreaFromTotal keeps an area out of GetAncillaryArea but not out of the rent.
  for (const auto& area : FAncillary) total += area->TotalERV();
  return total;
}

double TORUAccommodationList::GetTotalOfAncillaryRentNotLinkedToRate() const {
  double total = 0;
  for (const auto& area : FAncillary) {
    if (area->UseOtherRate()) total += area->TotalERV();
  }
  return total;
}

double TORUAccommodationList::GetBasicAccommodationTotalArea() const {
  double total = 0;
  for (const auto& line : FBasic) {
    if (!line->ExcludeAreaFromTotal()) total += line->Area();
  }
  return total;
}

double TORUAccommodationList::GetBasicAccommodationTotalERV() const {
  double total = 0;
  for (const auto& line : FBasic) total += line->TotalERV();
  return total;
}

double TORUAccommodationList::GetOtherIncomeTotal() const {
  double total = 0;
  for (const auto& income : FOtherIncomes) total += income->Rent();
  return total;
}

double TORUAccommodationList::GetTotalArea() const {
  double total = GetAncillaryArea();
  if (FAccommodationType == accZoned) total += GetGFArea();
  return total;
}

// Offices and industrial take the basic lines in place of the ancillary areas; other incomes count
// for every type, zones for the zoned type alone: 500 ancillary, 200 other and 3000 ground floor
// make 3700. Lines of a kind the type does not use stay in their lists without counting.
// Adjustments and ERVSay are not included.
double TORUAccommodationList::GetTotalERV() const {
  const bool basic = FAccommodationType == accOffices || FAccommodationType == accIndustrial;
  double total = basic ? GetBasicAccommodationTotalERV() : GetAncillaryERV();
  total += GetOtherIncomeTotal();
  if (FAccommodationType == accZoned) total += GetGFERV();
  return total;
}

// ---- names of new lines

std::string TORUAccommodationList::GetNextZoneName() const {
  // Indexed by the number of zones present, in step with the table in GetNextZoneDenominator; a
  // change to one needs the same in the other. Since only the count matters, taking Zone A away
  // from three makes the next new zone a second Zone C.
  static const char* const names[] = {"Zone A", "Zone B", "Zone C", "Zone D", "Remainder"};
  const int n = NumberOfGFAccommodations();
  return n < 5 ? names[n] : "New Zone";
}

double TORUAccommodationList::GetNextZoneDenominator() const {
  static const double denominators[] = {1, 2, 4, 8, 12};
  const int n = NumberOfGFAccommodations();
  return n < 5 ? denominators[n] : 1;
}

std::string TORUAccommodationList::GetNextAncillaryName() const {
  static const char* const zoned[] = {"Basement", "Ground Floor", "First Floor", "Second Floor",
                                      "Third Floor"};
  static const char* const other[] = {"Ground Floor", "First Floor", "Second Floor", "Third Floor"};
  // Only the zoned names begin with a basement, so its floors run one place behind: the second
  // area is Ground Floor there and First Floor for the other types.
  const int n = NumberOfAncillaryAccommodations();
  if (FAccommodationType == accZoned) return n < 5 ? zoned[n] : "New Area";
  return n < 4 ? other[n] : "New Area";
}

// ---- lists for screens

void TORUAccommodationList::GetListOfGroundFloorZones(TStringList& AList, bool AddOverallEntry) const {
  AList.Clear();
  if (AddOverallEntry) AList.Add("All Ground Floor");
  // A manual figure covers the whole floor, so there are no single zones to choose from and just
  // the overall entry, if asked for, is left.
  if (FManualITZA) return;
  // The entries point at zones that this list still owns, so they are good only until the zone is
  // removed.
  for (const auto& zone : FZones) AList.AddObject(zone->AccUnitName(), zone.get());
}

void TORUAccommodationList::GetListOfAncillaryAreas(TStringList& AList, bool AddOverallEntry) const {
  AList.Clear();
  if (AddOverallEntry) AList.Add("All Ancillary");
  for (const auto& area : FAncillary) AList.AddObject(area->AccUnitName(), area.get());
}

void TORUAccommodationList::GetListOfDifferentUses(TStringList& AList, bool Reset) const {
  // Without Reset the uses of several schedules can be gathered in one AList, as the check below
  // keeps out a use that is already there.
  if (Reset) AList.Clear();
  auto add = [&AList](const TORUAccommodation& AItem) {
    if (!AItem.Use().empty() && AList.IndexOf(AItem.Use()) < 0) AList.Add(AItem.Use());
  };
  for (const auto& zone : FZones) add(*zone);
  for (const auto& area : FAncillary) add(*area);
}

// ---- units

void TORUAccommodationList::ConvertUnits(double AAreaFactor) {
  auto convert = [AAreaFactor](TORUAccommodation& AItem) {
    // Area is multiplied and rate divided by the same factor, so area times rate stays the same:
    // 100 square feet at 50 become 9.29 square metres at about 538.21, still 5000.
    AItem.SetArea(AItem.Area() * AAreaFactor);
    AItem.SetERVPerSqUnit(AItem.ERVPerSqUnit() / AAreaFactor);
  };
  for (const auto& zone : FZones) convert(*zone);
  for (const auto& area : FAncillary) convert(*area);
  // Has to come last. It writes a positive converted zone rate into the lines as their
  // ERVPerSqUnit, and converting the lines after that would divide the rate a second time.
  SetZoneARate(FZoneARate / AAreaFactor);
}

void TORUAccommodationList::ConvertFromImperialToMetric() {
  // The flag is turned before the figures because the setters in ConvertUnits raise events on the
  // way. Neither Convert method looks at the flag's old value, so call it only when the figures
  // are in the other unit; a second call would scale them again.
  FDimensionsAreMetric = true;
  ConvertUnits(kSqMetresPerSqFoot);
}

void TORUAccommodationList::ConvertFromMetricToImperial() {
  FDimensionsAreMetric = false;
  ConvertUnits(1 / kSqMetresPerSqFoot);
}

void TORUAccommodationList::SortOutIndexes() {
  // Numbers each list from 0 in its present order, so an index identifies a line only within its
  // own list. The two adjustment lists are counted separately as well.
  auto number = [](const auto& AItems) {
    int i = 0;
    for (const auto& item : AItems) item->SetAccommodationIndex(i++);
  };
  number(FZones);
  number(FAncillary);
  number(FOtherIncomes);
  number(FBasic);
  number(FSpecifications);
  int i = 0;
  for (const auto& adj : FGFAdjustments) adj->SetAdjustmentIndex(i++);
  i = 0;
  for (const auto& adj : FOtherAdjustments) adj->SetAdjustmentIndex(i++);
}

// ---- the tree

void TORUAccommodationList::LinkChild(TORUSaveableObject* AChild) {
  // The list becomes the owner of the raw pointer as soon as one of the casts below succeeds. A
  // child of none of these classes is not taken and stays with the caller.
  if (auto* zone = dynamic_cast<TORUZonedAccommodation*>(AChild)) {
    TakeItem(FZones.Append(std::unique_ptr<TORUZonedAccommodation>(zone)));
  } else if (auto* basic = dynamic_cast<TORUBasicAccommodation*>(AChild)) {
    // Tested before the ancillary class, from which it derives; the other way round each basic
    // line would pass as an ancillary area.
    TakeItem(FBasic.Append(std::unique_ptr<TORUBasicAccommodation>(basic)));
  } else if (auto* area = dynamic_cast<TORUAncillaryAccommodation*>(AChild)) {
    AddAncillaryAccommodation(std::unique_ptr<TORUAncillaryAccommodation>(area));
  } else if (auto* income = dynamic_cast<TORUOtherAccommodation*>(AChild)) {
    // Appended directly, because AddOtherIncome would overwrite the SortIndex the child brings
    // with it; the same goes for specifications below.
    TakeItem(FOtherIncomes.Append(std::unique_ptr<TORUOtherAccommodation>(income)));
  } else if (auto* spec = dynamic_cast<TORUAccSpecification*>(AChild)) {
    TakeItem(FSpecifications.Append(std::unique_ptr<TORUAccSpecification>(spec)));
  } else if (auto* adj = dynamic_cast<TORUAccAdjustment*>(AChild)) {
    // The type must be set by now, since it alone decides which list the adjustment joins, and
    // with that where its linked rent is looked up. atUserSpecifiedText goes with the other
    // adjustments, atGFUserSpecifiedText with the ground floor.
    const TORUAccAdjustmentType type = adj->AppliesTo();
    if (type == atGroundFloor || type == atParticularZone || type == atGFUserSpecifiedText) {
      AddGFAdjustment(std::unique_ptr<TORUAccAdjustment>(adj));
    } else {
      AddAncillaryAdjustment(std::unique_ptr<TORUAccAdjustment>(adj));
    }
  }
}

void TORUAccommodationList::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  // Hands out plain pointers while the lists keep ownership. The order is fixed, zones first and
  // specifications last, with each list in its own order.
  auto add = [&AList](const auto& AItems) {
    for (const auto& item : AItems) AList.push_back(item.get());
  };
  add(FZones);
  add(FGFAdjustments);
  add(FAncillary);
  add(FOtherAdjustments);
  add(FOtherIncomes);
  add(FBasic);
  add(FSpecifications);
}

int TORUAccommodationList::GetMemorySize() const {
  int size = static_cast<int>(ClassInfo().InstanceSize());
  auto add = [&size](const auto& AItems) {
    for (const auto& item : AItems) size += item->GetMemorySize();
  };
  add(FZones);
  add(FGFAdjustments);
  add(FAncillary);
  add(FOtherAdjustments);
  add(FOtherIncomes);
  return size;
}
