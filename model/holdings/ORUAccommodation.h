#pragma once
// The accommodation schedule of a lettable unit: its floor areas, their
// weightings and rents, and the analysis of the unit's rent. A schedule is
// one of five kinds: a zoned shop (ground-floor zones halving back from the
// front, ancillary floors weighted against the zone A rate), a generic or A3
// schedule of areas with percentage weightings, and offices or industrial
// schedules of basic accommodation at rates of their own. Other income and
// free-text lines describing the unit's fit-out complete it.
//
// The list owns every item and adjustment it holds; items point back to the
// list only through their parent link and their change handler, both of
// which the list sets when it takes them.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/tree/ORUObject.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TStringList;

enum TORUAccommodationType : int { accZoned, accGeneric, accA3, accOffices, accIndustrial };
enum TORUAccFloorType : int { aftNetInt, aftGrossInt, aftGrossExt };
enum TORUAccReviewClause : int { arcShell, arcFitted, arcUnknown };
enum TORUAccAdjustmentType : int {
  atGroundFloor,
  atAncillary,
  atOverall,
  atParticularZone,
  atParticularAncillary,
  atOtherIncome,
  atParticularOther,
  atBasicIncome,
  atParticularBasic,
  atOverallAndGFAdj,
  atUserSpecifiedText,
  atGFUserSpecifiedText
};
enum TORUAccAdjustmentModel : int { amPercentage, amAmount };

const TORUEnumInfo& EnumInfoOf(TORUAccommodationType);
const TORUEnumInfo& EnumInfoOf(TORUAccFloorType);
const TORUEnumInfo& EnumInfoOf(TORUAccReviewClause);
const TORUEnumInfo& EnumInfoOf(TORUAccAdjustmentType);
const TORUEnumInfo& EnumInfoOf(TORUAccAdjustmentModel);

// A change notice; the sender is the object that changed.
using TORUObjectNotifyEvent = std::function<void(TORUObject* ASender)>;
// The rent an adjustment applies to, by the line it names and its kind.
using TORUGetLinkedRentEvent =
    std::function<double(const std::string& iLinkedAccomID, TORUAccAdjustmentType iAdjType)>;

// ---- items ------------------------------------------------------------------

// One line of accommodation: an area with its rent per unit of area and a
// weighting (1 / Denominator when a denominator is set).
class TORUAccommodation : public TORUObject {
 public:
  explicit TORUAccommodation(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  const std::string& AccUnitName() const { return FAccUnitName; }
  void SetAccUnitName(const std::string& AValue);
  double Area() const { return FArea; }
  void SetArea(double AValue);
  double ERVPerSqUnit() const { return FERVPerSqUnit; }
  void SetERVPerSqUnit(double AValue);
  const std::string& Use() const { return FUse; }
  void SetUse(const std::string& AValue) { FUse = AValue; }
  int SortIndex() const { return FSortIndex; }
  void SetSortIndex(int AValue) { FSortIndex = AValue; }
  bool ExcludeAreaFromTotal() const { return FExcludeAreaFromTotal; }
  void SetExcludeAreaFromTotal(bool AValue);
  double ERVWeighting() const { return FERVWeighting; }
  void SetERVWeighting(double AValue);
  double Denominator() const { return FDenominator; }
  virtual void SetDenominator(double AValue);
  Currency ParentZoneARate() const { return FParentZoneARate; }
  // A changed rate is stored; above 0 it also becomes ERVPerSqUnit.
  virtual void SetParentZoneARate(Currency AValue);
  const std::string& ZelmoraID() const { return FZelmoraID; }
  void SetZelmoraID(const std::string& AValue) { FZelmoraID = AValue; }
  bool ManualITZA() const { return FManualITZA; }
  void SetManualITZA(bool AValue) { FManualITZA = AValue; }
  int AccommodationIndex() const { return FAccommodationIndex; }
  void SetAccommodationIndex(int AValue) { FAccommodationIndex = AValue; }

  virtual double WeightedArea() const;
  virtual double TotalERV() const;  // rent a year
  virtual bool IsBlank() const;
  // 1 / Denominator, or 0 when Denominator is not above 0.
  double Weighting() const;
  std::string AreaAsFormattedString() const;

  TORUObjectNotifyEvent OnDataChanged;

 protected:
  void DataChanged();

  std::string FAccUnitName;
  double FArea = 0;
  double FERVPerSqUnit = 0;
  std::string FUse;
  int FSortIndex = 0;
  bool FExcludeAreaFromTotal = false;
  double FERVWeighting = 1;
  double FDenominator = 0;
  Currency FParentZoneARate;
  std::string FZelmoraID;
  bool FManualITZA = false;
  int FAccommodationIndex = 0;
};

// A ground-floor zone of a zoned shop; counts nothing while the list's
// ground-floor weighted area is entered by hand.
class TORUZonedAccommodation : public TORUAccommodation {
 public:
  explicit TORUZonedAccommodation(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  double WeightedArea() const override;
};

// An ancillary area of a zoned schedule, or an area of a generic or A3
// schedule; valued against the zone A rate unless it has a rate of its own.
class TORUAncillaryAccommodation : public TORUAccommodation {
 public:
  explicit TORUAncillaryAccommodation(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  virtual bool UseOtherRate() const { return FUseOtherRate; }
  void SetUseOtherRate(bool AValue);
  double OtherRate() const { return FOtherRate; }
  void SetOtherRate(double AValue);
  double PercentageWeighting() const { return FPercentageWeighting; }
  void SetPercentageWeighting(double AValue);
  TORUAccommodationType AccommodationType() const { return FAccommodationType; }
  void SetAccommodationType(TORUAccommodationType AValue) { FAccommodationType = AValue; }

  bool LinkedToZoneA() const { return !UseOtherRate(); }

  // Does nothing while the area has its own rate.
  void SetDenominator(double AValue) override;
  double WeightedArea() const override;
  double TotalERV() const override;

 protected:
  bool FUseOtherRate = false;
  double FOtherRate = 0;
  double FPercentageWeighting = 100;
  TORUAccommodationType FAccommodationType = accZoned;
};

// Basic accommodation of an offices or industrial schedule: always at its own rate.
class TORUBasicAccommodation : public TORUAncillaryAccommodation {
 public:
  explicit TORUBasicAccommodation(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  bool UseOtherRate() const override { return true; }
};

// Other income: a fixed rent a year.
class TORUOtherAccommodation : public TORUAccommodation {
 public:
  explicit TORUOtherAccommodation(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  double Rent() const { return FRent; }
  void SetRent(double AValue);

  double TotalERV() const override;
  bool IsBlank() const override;

 private:
  double FRent = 0;
};

// A free-text line describing the unit's fit-out.
class TORUAccSpecification : public TORUAccommodation {
 public:
  explicit TORUAccSpecification(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  const std::string& Specification() const { return FSpecification; }
  void SetSpecification(const std::string& AValue) { FSpecification = AValue; }

  bool IsBlank() const override;

 private:
  std::string FSpecification;
};

// An adjustment of the analysis: a percentage of, or a fixed amount on, part
// of the accommodation or the whole.
class TORUAccAdjustment : public TORUObject {
 public:
  explicit TORUAccAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  // A fraction: -0.1 takes off ten per cent.
  double PercentageAdjustment() const { return FPercentageAdjustment; }
  void SetPercentageAdjustment(double AValue);
  double AmountAdjustment() const { return FAmountAdjustment; }
  void SetAmountAdjustment(double AValue);
  TORUAccAdjustmentModel AdjustmentModel() const { return FAdjustmentModel; }
  void SetAdjustmentModel(TORUAccAdjustmentModel AValue);
  TORUAccAdjustmentType AppliesTo() const { return FAppliesTo; }
  void SetAppliesTo(TORUAccAdjustmentType AValue);
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue) { FDescription = AValue; }
  const std::string& AppliesToDisplayLabel() const { return FAppliesToDisplayLabel; }
  void SetAppliesToDisplayLabel(const std::string& AValue) { FAppliesToDisplayLabel = AValue; }
  // The ExternalReference of the line a particular adjustment applies to.
  const std::string& ParticularAccID() const { return FParticularAccID; }
  void SetParticularAccID(const std::string& AValue);
  int AdjustmentIndex() const { return FAdjustmentIndex; }
  void SetAdjustmentIndex(int AValue) { FAdjustmentIndex = AValue; }

  // The amount, or the linked rent times the percentage (0 without a handler).
  double GetValue() const;
  double GetAdjustmentPercentageOrAmount() const;
  bool IsBlank() const;
  // The one-letter adjustment code of the exchange format.
  std::string GetZelmoraAdjustmentType() const;

  TORUGetLinkedRentEvent OnGetLinkedRentEvent;
  TORUObjectNotifyEvent OnDataChanged;

 private:
  void DataChanged();

  double FPercentageAdjustment = 0;
  double FAmountAdjustment = 0;
  TORUAccAdjustmentModel FAdjustmentModel = amPercentage;
  TORUAccAdjustmentType FAppliesTo = atGroundFloor;
  std::string FDescription;
  std::string FAppliesToDisplayLabel;
  std::string FParticularAccID;
  int FAdjustmentIndex = 0;
};

namespace oru_detail {
// An ordered list of owned objects.
template <class T>
class TORUOwnedItems {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Null when the index is out of range.
  T* At(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? items_[static_cast<size_t>(AIndex)].get() : nullptr;
  }
  int IndexOf(const TORUObject* AItem) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].get() == AItem) return static_cast<int>(i);
    }
    return -1;
  }
  // Null for a null item (nothing added).
  T* Append(std::unique_ptr<T> AItem) {
    if (!AItem) return nullptr;
    items_.push_back(std::move(AItem));
    return items_.back().get();
  }
  // Removes the item, then frees it.
  void Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return;
    std::unique_ptr<T> item = std::move(items_[static_cast<size_t>(AIndex)]);
    items_.erase(items_.begin() + AIndex);
  }
  void Clear() {
    std::vector<std::unique_ptr<T>> items;
    items.swap(items_);
  }
  // Moves ASource to the position ADest holds; nothing unless both are here.
  void Move(const TORUObject* ASource, const TORUObject* ADest) {
    const int from = IndexOf(ASource);
    const int to = IndexOf(ADest);
    if (from < 0 || to < 0) return;
    std::unique_ptr<T> item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
  }
  // The first item whose ExternalReference equals the id exactly.
  T* FindByExternalReference(const std::string& AID) const {
    for (const auto& item : items_) {
      if (item->ExternalReference() == AID) return item.get();
    }
    return nullptr;
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};
}  // namespace oru_detail

// ---- the schedule --------------------------------------------------------------

// The zone A rates a rent analysis arrives at.
struct TZoneACalcRec {
  double ZoneAWithDeductions = 0;     // after incentives
  double ZoneAWithoutDeductions = 0;  // before incentives
  bool AreDeductions = false;         // incentives were taken into account
};

class TORUAccommodationList : public TORUObject {
 public:
  explicit TORUAccommodationList(TORUObject* AParent = nullptr);
  ~TORUAccommodationList() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published properties
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue);
  bool IsMasterAnalysis() const { return FIsMasterAnalysis; }
  void SetIsMasterAnalysis(bool AValue);
  TDateTime AnalysisDate() const { return FAnalysisDate; }
  void SetAnalysisDate(TDateTime AValue);
  const std::string& SurveyorName() const { return FSurveyorName; }
  void SetSurveyorName(const std::string& AValue);
  const std::string& SurveyorCode() const { return FSurveyorCode; }
  void SetSurveyorCode(const std::string& AValue);
  double PreviousRent() const { return FPreviousRent; }
  void SetPreviousRent(double AValue);
  double ShopDepthFeet() const { return FShopDepthFeet; }
  void SetShopDepthFeet(double AValue);
  double ShopDepthInches() const { return FShopDepthInches; }
  void SetShopDepthInches(double AValue);
  double ShopIntWidthFeet() const { return FShopIntWidthFeet; }
  void SetShopIntWidthFeet(double AValue);
  double ShopIntWidthInches() const { return FShopIntWidthInches; }
  void SetShopIntWidthInches(double AValue);
  bool AreasAgreed() const { return FAreasAgreed; }
  void SetAreasAgreed(bool AValue);
  bool AnalysisAgreed() const { return FAnalysisAgreed; }
  void SetAnalysisAgreed(bool AValue);
  bool AreasLocked() const { return FAreasLocked; }
  void SetAreasLocked(bool AValue);
  double ERVSay() const { return FERVSay; }
  void SetERVSay(double AValue);
  int AmortisationPeriodInMonths() const { return FAmortisationPeriodInMonths; }
  void SetAmortisationPeriodInMonths(int AValue);
  double RentFreePeriodInMonths() const { return FRentFreePeriodInMonths; }
  void SetRentFreePeriodInMonths(double AValue);
  double FitOutPeriodInMonths() const { return FFitOutPeriodInMonths; }
  void SetFitOutPeriodInMonths(double AValue);
  bool FitOutPeriodExplicit() const { return FFitOutPeriodExplicit; }
  void SetFitOutPeriodExplicit(bool AValue);
  double CapitalContributionCurrency() const { return FCapitalContributionCurrency; }
  void SetCapitalContributionCurrency(double AValue);
  double FitOutAllowanceCurrency() const { return FFitOutAllowanceCurrency; }
  void SetFitOutAllowanceCurrency(double AValue);
  Currency TargetRentForDeductions() const { return FTargetRentForDeductions; }
  void SetTargetRentForDeductions(Currency AValue);
  // Rent per unit of area of zone A; every zone and ancillary area takes it
  // rounded to four decimals.
  double ZoneARate() const { return FZoneARate; }
  void SetZoneARate(double AValue);
  double ZoneARateNoIncentives() const { return FZoneARateNoIncentives; }
  void SetZoneARateNoIncentives(double AValue) { FZoneARateNoIncentives = AValue; }
  bool DimensionsAreMetric() const { return FDimensionsAreMetric; }
  void SetDimensionsAreMetric(bool AValue) { FDimensionsAreMetric = AValue; }
  TORUAccommodationType AccommodationType() const { return FAccommodationType; }
  void SetAccommodationType(TORUAccommodationType AValue);
  bool ManualITZA() const { return FManualITZA; }
  void SetManualITZA(bool AValue);
  double ManualITZAFigure() const { return FManualITZAFigure; }
  void SetManualITZAFigure(double AValue);
  bool RoundITZAValue() const { return FRoundITZAValue; }
  void SetRoundITZAValue(bool AValue);
  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& AValue);
  const std::string& Town() const { return FTown; }
  void SetTown(const std::string& AValue);
  TDateTime TransactionDate() const { return FTransactionDate; }
  void SetTransactionDate(TDateTime AValue);
  const std::string& Transaction() const { return FTransaction; }
  void SetTransaction(const std::string& AValue);
  int ParkingSpaces() const { return FParkingSpaces; }
  void SetParkingSpaces(int AValue);
  const std::string& ParkingNotes() const { return FParkingNotes; }
  void SetParkingNotes(const std::string& AValue);
  TORUAccFloorType FloorType() const { return FFloorType; }
  void SetFloorType(TORUAccFloorType AValue);
  TORUAccReviewClause ReviewClause() const { return FReviewClause; }
  void SetReviewClause(TORUAccReviewClause AValue);
  const std::string& TemplateCode() const { return FTemplateCode; }
  void SetTemplateCode(const std::string& AValue);
  bool Modified() const { return FModified; }
  void SetModified(bool AValue) { FModified = AValue; }

  // ---- events (the screens subscribe; nothing in the model does)
  TORUObjectNotifyEvent OnDataChanged;
  TORUObjectNotifyEvent OnAnlysisDisplayChanged;
  TORUObjectNotifyEvent OnMakeMasterAnalysis;
  TORUObjectNotifyEvent OnAccommodationTypeChanged;

  // ---- ground-floor zones
  int NumberOfGFAccommodations() const { return FZones.Count(); }
  TORUZonedAccommodation* GFAccommodation(int AIndex) const { return FZones.At(AIndex); }
  TORUZonedAccommodation* AddGFAccommodation();
  TORUZonedAccommodation* AddGFAccommodation(double iArea, double iRate);
  TORUZonedAccommodation* AddGFAccommodation(std::unique_ptr<TORUZonedAccommodation> iAccommodation);
  void DeleteGFAccommodation(int AIndex) { FZones.Delete(AIndex); }
  void DeleteGFAccommodation(const TORUAccommodation* AItem) { FZones.Delete(FZones.IndexOf(AItem)); }
  void ClearGFAccomodations() { FZones.Clear(); }
  void MoveGFAccom(const TORUAccommodation* iSource, const TORUAccommodation* iDest) {
    FZones.Move(iSource, iDest);
  }
  TORUZonedAccommodation* GetGFAccomForID(const std::string& iID) const {
    return FZones.FindByExternalReference(iID);
  }

  // ---- ancillary areas
  int NumberOfAncillaryAccommodations() const { return FAncillary.Count(); }
  TORUAncillaryAccommodation* AncillaryAccommodation(int AIndex) const { return FAncillary.At(AIndex); }
  TORUAncillaryAccommodation* AddAncillaryAccommodation();
  // An area named "Overall" holding a unit's whole area and its rent per unit.
  TORUAncillaryAccommodation* AddAncillaryAccommodation(double AnArea, double ARate);
  TORUAncillaryAccommodation* AddAncillaryAccommodation(
      std::unique_ptr<TORUAncillaryAccommodation> iAccommodation);
  void DeleteAncillaryAccommodation(int AIndex) { FAncillary.Delete(AIndex); }
  void DeleteAncillaryAccommodation(const TORUAccommodation* AItem) {
    FAncillary.Delete(FAncillary.IndexOf(AItem));
  }
  void ClearAncillaryAccomodations() { FAncillary.Clear(); }
  void MoveAncillaryAccom(const TORUAccommodation* iSource, const TORUAccommodation* iDest) {
    FAncillary.Move(iSource, iDest);
  }
  TORUAncillaryAccommodation* GetAncillaryAccomForID(const std::string& iID) const {
    return FAncillary.FindByExternalReference(iID);
  }

  // ---- other incomes
  int NumberOfOtherIncomes() const { return FOtherIncomes.Count(); }
  TORUOtherAccommodation* OtherIncome(int AIndex) const { return FOtherIncomes.At(AIndex); }
  TORUOtherAccommodation* AddOtherIncome();
  TORUOtherAccommodation* AddOtherIncome(std::unique_ptr<TORUOtherAccommodation> iAccommodation);
  void DeleteOtherIncome(int AIndex) { FOtherIncomes.Delete(AIndex); }
  void DeleteOtherIncome(const TORUAccommodation* AItem) {
    FOtherIncomes.Delete(FOtherIncomes.IndexOf(AItem));
  }
  void ClearOtherIncomes() { FOtherIncomes.Clear(); }
  void MoveOtherAccom(const TORUAccommodation* iSource, const TORUAccommodation* iDest) {
    FOtherIncomes.Move(iSource, iDest);
  }
  TORUOtherAccommodation* GetOtherIncomeForID(const std::string& iID) const {
    return FOtherIncomes.FindByExternalReference(iID);
  }

  // ---- basic accommodation
  int NumberOfBasicAccommodations() const { return FBasic.Count(); }
  TORUBasicAccommodation* BasicAcommodation(int AIndex) const { return FBasic.At(AIndex); }
  TORUBasicAccommodation* AddBasicAccommodation();
  TORUBasicAccommodation* AddBasicAccomodation(std::unique_ptr<TORUBasicAccommodation> iAccommodation);
  void DeleteBasicAccommodation(int AIndex) { FBasic.Delete(AIndex); }
  void DeleteBasicAccommodation(const TORUAccommodation* AItem) { FBasic.Delete(FBasic.IndexOf(AItem)); }
  void ClearBasicAccommodation() { FBasic.Clear(); }
  void MoveBasicAccom(const TORUAccommodation* iSource, const TORUAccommodation* iDest) {
    FBasic.Move(iSource, iDest);
  }
  TORUBasicAccommodation* GetBasicAccommodationForID(const std::string& iID) const {
    return FBasic.FindByExternalReference(iID);
  }

  // ---- specifications
  int NumberOfSpecifications() const { return FSpecifications.Count(); }
  TORUAccSpecification* Specification(int AIndex) const { return FSpecifications.At(AIndex); }
  TORUAccSpecification* AddSpecification();
  TORUAccSpecification* AddSpecification(std::unique_ptr<TORUAccSpecification> iSpec);
  void DeleteSpecification(int AIndex) { FSpecifications.Delete(AIndex); }
  void DeleteSpecification(const TORUAccommodation* AItem) {
    FSpecifications.Delete(FSpecifications.IndexOf(AItem));
  }
  void ClearSpecifications() { FSpecifications.Clear(); }
  void MoveSpecification(const TORUAccommodation* iSource, const TORUAccommodation* iDest) {
    FSpecifications.Move(iSource, iDest);
  }

  // ---- adjustments: ground floor, and other (everything else)
  int NumberOfGFAdjustments() const { return FGFAdjustments.Count(); }
  TORUAccAdjustment* GFAdjustment(int iIndex) const { return FGFAdjustments.At(iIndex); }
  TORUAccAdjustment* AddGFAdjustment();
  TORUAccAdjustment* AddGFAdjustment(std::unique_ptr<TORUAccAdjustment> iAdj);
  void DeleteGFAdjustment(int AIndex) { FGFAdjustments.Delete(AIndex); }
  void DeleteGFAdjustment(const TORUAccAdjustment* AAdj) {
    FGFAdjustments.Delete(FGFAdjustments.IndexOf(AAdj));
  }
  void ClearGFAdjustments() { FGFAdjustments.Clear(); }
  void MoveGFAdj(const TORUAccAdjustment* iSource, const TORUAccAdjustment* iDest) {
    FGFAdjustments.Move(iSource, iDest);
  }
  int NumberOfAncillaryAdjustments() const { return FOtherAdjustments.Count(); }
  TORUAccAdjustment* AncillaryAdjustment(int iIndex) const { return FOtherAdjustments.At(iIndex); }
  TORUAccAdjustment* AddAncillaryAdjustment();
  TORUAccAdjustment* AddAncillaryAdjustment(std::unique_ptr<TORUAccAdjustment> iAdj);
  void DeleteAncillaryAdjustment(int AIndex) { FOtherAdjustments.Delete(AIndex); }
  void DeleteAncillaryAdjustment(const TORUAccAdjustment* AAdj) {
    FOtherAdjustments.Delete(FOtherAdjustments.IndexOf(AAdj));
  }
  void ClearAncillaryAdjustments() { FOtherAdjustments.Clear(); }
  void MoveAncillaryAdj(const TORUAccAdjustment* iSource, const TORUAccAdjustment* iDest) {
    FOtherAdjustments.Move(iSource, iDest);
  }
  void ClearAllAdjustments();

  void ClearAllAccommodations();
  void ClearAll();
  void ResetAccommodationList();

  // ---- areas and rents
  double GetGFArea() const;
  double GetGFWeightedArea() const;
  double GetGFERV() const;
  double GetTotalWeightedGroundFloorArea(bool GetUnweighted) const;
  double GetAncillaryArea() const;
  double GetTotalUnweightedAncillaryArea() const;
  double GetAncillaryWeightedArea() const;
  double GetTotalWeightedAncillaryAreaLinkedToRate() const;
  double GetAncillaryERV() const;
  double GetTotalOfAncillaryRentNotLinkedToRate() const;
  double GetBasicAccommodationTotalArea() const;
  double GetBasicAccommodationTotalERV() const;
  double GetOtherIncomeTotal() const;
  // Ancillary areas, plus the ground floor of a zoned schedule.
  double GetTotalArea() const;
  double GetTotalERV() const;

  std::string GetNextZoneName() const;
  double GetNextZoneDenominator() const;
  std::string GetNextAncillaryName() const;

  // ---- lists for screens: (name, item) pairs
  void GetListOfGroundFloorZones(TStringList& AList, bool AddOverallEntry) const;
  void GetListOfAncillaryAreas(TStringList& AList, bool AddOverallEntry) const;
  void GetListOfDifferentUses(TStringList& AList, bool Reset) const;

  // ---- rent analysis: adjustments, incentives and the zone A rate of a rent
  // (defined in model/analysis/ORURentAnalysis.cpp)
  double GetGFAdjustmentsTotal() const;
  double GetAncillaryAdjustmentsTotal() const;
  // Other adjustments, plus the ground-floor ones of a zoned schedule.
  double GetTotalAdjustments() const;
  double GetTotalFixedAmountOfOtherAdj() const;
  double GetTotalERVAndAdjustments() const;
  double GetTotalERVAndDeductions() const;
  double GetTotalERVDeductionsAndAdjustments() const;

  // Incentives spread over AmortisationPeriodInMonths, as rent a year.
  double GetValueOfRentFreeDeductionFromRent(double TargetRent) const;
  double GetValueOfFitOutRentFreeDeductionFromRent(double TargetRent) const;
  double GetValueOfCapitalContribution() const;
  double GetValueOfFitOutAllowance() const;
  double GetTotalOfDeductions(double iTargetRent) const;
  bool AreThereIncentives() const;

  // The parts of the analysis valued at their own rates, and the weighted
  // areas that take the zone A rate, as adjusted.
  double GetTotalAncillaryRentOfOtherAdjNotLinkedToRate() const;
  double GetTotalOtherIncomeRentOfOtherAdjNotLinkedToRate() const;
  double GetTotalRentOfGFAdjNotLinkedToRate() const;
  double GetTotalWeightedAncillaryAreaOfOtherAdjLinkedToRate() const;
  double GetTotalWeightedAreaOfGFAdjLinkedToRate() const;
  double GetTotalWeightedGFAreaOfOtherAdjLinkedToRate() const;

  // The zone A rate that a rent implies; records the rent in
  // TargetRentForDeductions, and the rate before incentives in
  // ZoneARateNoIncentives. Offices and industrial schedules give zeros.
  TZoneACalcRec CalculateZoneARateFromTargetRent(double iTargetRent, bool iSetZoneARate);
  // The same for ERVSay; ZoneARate is left as it is.
  void CalculateZoneARateFromERVSay();

  // Points particular adjustments at their lines' ORUIDs.
  void SetAdjustmentParticularIDsToORUIDsFromExtRef();
  // The above, then every external reference back to its object's ORUID.
  void ClearExternalReferences();

  void GetListOfOtherAdjustments(TStringList& AList, bool iAddOverallEntry, bool iAddAllAncillary,
                                 bool iAddAllOtherIncome) const;

  // Schedule kinds in the exchange format of the product family's other system.
  static TORUAccommodationType GetAccTypeFromZelmoraCode(const std::string& iCode);
  static std::string GetZelmoraCodeFromAccType(TORUAccommodationType iType);

  void ConvertFromImperialToMetric();
  void ConvertFromMetricToImperial();
  void SortOutIndexes();
  void RunTests() {}

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  int GetMemorySize() const override;

 private:
  // Raises OnDataChanged unless held back, then marks the list modified.
  void DataChanged();
  void MarkModified() { FModified = true; }
  void RaiseEvent(const TORUObjectNotifyEvent& AEvent) {
    if (AEvent) AEvent(this);
  }
  void TakeItem(TORUAccommodation* AItem);
  void TakeAdjustment(TORUAccAdjustment* AAdj, bool AGroundFloor);
  double GFLinkedRent(const std::string& iLinkedAccomID) const;
  double OtherLinkedRent(const std::string& iLinkedAccomID, TORUAccAdjustmentType iAdjType) const;
  void ConvertUnits(double AAreaFactor);

  std::string FDescription;
  bool FIsMasterAnalysis = false;
  TDateTime FAnalysisDate = 0;
  std::string FSurveyorName;
  std::string FSurveyorCode;
  double FPreviousRent = 0;
  double FShopDepthFeet = 0;
  double FShopDepthInches = 0;
  double FShopIntWidthFeet = 0;
  double FShopIntWidthInches = 0;
  bool FAreasAgreed = false;
  bool FAnalysisAgreed = false;
  bool FAreasLocked = false;
  double FERVSay = 0;
  int FAmortisationPeriodInMonths = 0;
  double FRentFreePeriodInMonths = 0;
  double FFitOutPeriodInMonths = 0;
  bool FFitOutPeriodExplicit = false;
  double FCapitalContributionCurrency = 0;
  double FFitOutAllowanceCurrency = 0;
  Currency FTargetRentForDeductions;
  double FZoneARate = 0;
  double FZoneARateNoIncentives = 0;
  bool FDimensionsAreMetric = false;
  TORUAccommodationType FAccommodationType = accZoned;
  bool FManualITZA = false;
  double FManualITZAFigure = 0;
  bool FRoundITZAValue = false;
  std::string FAddress;
  std::string FTown;
  TDateTime FTransactionDate = 0;
  std::string FTransaction;
  int FParkingSpaces = 0;
  std::string FParkingNotes;
  TORUAccFloorType FFloorType = aftNetInt;
  TORUAccReviewClause FReviewClause = arcShell;
  std::string FTemplateCode;
  bool FModified = false;

  bool FHoldDataChanged = false;

  oru_detail::TORUOwnedItems<TORUZonedAccommodation> FZones;
  oru_detail::TORUOwnedItems<TORUAccAdjustment> FGFAdjustments;
  oru_detail::TORUOwnedItems<TORUAncillaryAccommodation> FAncillary;
  oru_detail::TORUOwnedItems<TORUAccAdjustment> FOtherAdjustments;
  oru_detail::TORUOwnedItems<TORUOtherAccommodation> FOtherIncomes;
  oru_detail::TORUOwnedItems<TORUBasicAccommodation> FBasic;
  oru_detail::TORUOwnedItems<TORUAccSpecification> FSpecifications;
};
