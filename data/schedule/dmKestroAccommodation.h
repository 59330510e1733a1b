#pragma once
// TAccommodationDM: one tenancy's rent analysis as three editable datasets
// (ground-floor zones, ancillary areas, adjustments) with the zone
// weighting (ITZA), the rent of each line from the zone A rate and the
// adjusted and unadjusted rent totals. ConvertToCDS fills the datasets from
// a tenancy's accommodation list and ConvertFromCDS writes them back into
// the same tenancy, which must outlive the module or the next ConvertToCDS.

#include <string>

#include "model/holdings/ORUAccommodation.h"
#include "platform/Currency.h"
#include "platform/dataset/ClientDataSet.h"

class TORUTenancy;

enum class TAccommodationAction { anInsertStandardZones, anDeleteAllZones, anAddZone, anDeleteZone };

class TAccommodationDM {
 public:
  TAccommodationDM();
  TAccommodationDM(const TAccommodationDM&) = delete;
  TAccommodationDM& operator=(const TAccommodationDM&) = delete;

  TClientDataSet cdAccZones;
  TClientDataSet cdAccAncillary;
  TClientDataSet cdAdjustments;

  // The module's actions: their captions and what they do.
  static const char* ActionCaption(TAccommodationAction AAction);
  void Execute(TAccommodationAction AAction);

  void Initialise();
  void ConvertToCDS(TORUTenancy* ATenancy);
  void ConvertFromCDS();
  TORUTenancy* Tenancy() const { return FTenancy; }

  Currency ZoneARate() const { return FZoneARate; }
  void SetZoneARate(Currency AValue);
  bool DimensionsAreMetric() const { return FDimensionsAreMetric; }
  void SetDimensionsAreMetric(bool AValue);
  TORUAccommodationType AccommodationType() const { return FAccommodationType; }
  void SetAccommodationType(TORUAccommodationType AValue) { FAccommodationType = AValue; }
  bool IncludeTotals() const { return FIncludeTotals; }
  void SetIncludeTotals(bool AValue) { FIncludeTotals = AValue; }
  std::string Notes;

  // Percent totals of the adjustment rows, as of the last refresh.
  double GroundFloorAdjustments() const { return FGroundFloorAdjustments; }
  double AncillaryAdjustments() const { return FAncillaryAdjustments; }
  double OverallAdjustments() const { return FOverallAdjustments; }
  void RefreshAdjustmentTotals();

  double GroundFloorTotalITZA() const;
  double GroundFloorTotalUnadjustedArea() const;
  double GroundFloorUnadjustedRent() const;
  double GroundFloorAdjustedRent() const;
  double AncillaryTotalArea() const;
  double AncillaryUnadjustedRent() const;
  double AncillaryAdjustedRent() const;
  double TotalUnadjustedRent() const;
  double TotalAdjustedRent() const;

  void PostAllDataSets();
  // Back to the content right after the last ConvertToCDS.
  void CancelAllDataSets();
  // Appends an adjustment row of the given percent and leaves it open.
  void AddAdjustment(double AAmount);

 private:
  void BuildZones();
  void BuildAncillary();
  void BuildAdjustments();
  void RecalculateZones();

  TORUTenancy* FTenancy = nullptr;  // not owned
  Currency FZoneARate;
  bool FDimensionsAreMetric = false;
  TORUAccommodationType FAccommodationType = accZoned;
  bool FIncludeTotals = false;
  double FGroundFloorAdjustments = 0;
  double FAncillaryAdjustments = 0;
  double FOverallAdjustments = 0;
  int FZonesSavePoint = -1;
  int FAncillarySavePoint = -1;
  int FAdjustmentsSavePoint = -1;
};
