/*
 * Edits one tenancy's accommodation as three in-memory tables: zones, ancillary areas and
 * percentage adjustments. ConvertToCDS fills the tables from the tenancy's accommodation list and
 * then takes a save point on each; ConvertFromCDS rebuilds that list from the rows. In between,
 * the calculation handlers work out each row's figures, aggregates sum them, and the rent methods
 * apply the adjustment percentages to the sums. Those percentages are held in members that
 * RefreshAdjustmentTotals fills, so it has to run after adjustment rows change and before an
 * adjusted rent is read. CancelAllDataSets goes back to the save points.
 */
#include "data/schedule/dmKestroAccommodation.h"

#include <cmath>

#include "common/ORULib.h"
#include "data/DataSetScopes.h"
#include "data/schedule/DataSetTotals.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"

namespace {

const char* const kAreaFormat = FigureFormat::Area;
const char* const kTotalFormat = FigureFormat::Money;

// Adds a field and sets its kind, label and format in one call. The reference returned lets the
// caller set more on it, as BuildZones does to hide RecalcField. ASize matters to string fields
// alone.
template <class F>
F& Add(TDataSet& ADataSet, const std::string& AName, const std::string& ALabel = "",
       const std::string& AFormat = "", TFieldKind AKind = TFieldKind::fkData, int ASize = 0) {
  F* field = nullptr;
  // if constexpr drops the branch that does not apply, so a numeric field type need not accept a
  // size.
  if constexpr (std::is_base_of_v<TStringField, F>)
    field = &ADataSet.AddField<F>(AName, ASize);
  else
    field = &ADataSet.AddField<F>(AName);
  field->SetFieldKind(AKind);
  if (!ALabel.empty()) field->SetDisplayLabel(ALabel);
  field->SetDisplayFormat(AFormat);
  return *field;
}

// Deletes row by row, so a save point taken before still holds.
void DeleteAll(TDataSet& ADataSet) {
  // Settles a row still being edited before the cursor moves.
  ADataSet.CheckBrowseMode();
  // There is no Next here: each Delete leaves the cursor on a remaining row, and the loop ends
  // when none is left.
  for (ADataSet.First(); !ADataSet.IsEmpty();) ADataSet.Delete();
}

// Closing discards the rows; CreateDataSet then makes an empty table from the fields already
// defined.
void Recreate(TClientDataSet& ADataSet) {
  ADataSet.Close();
  ADataSet.CreateDataSet();
}

}  // namespace

TAccommodationDM::TAccommodationDM() {
  BuildZones();
  BuildAncillary();
  BuildAdjustments();
}

// ITZA, ZoneTotal and the weighting text are internally calculated fields, which are stored with
// the row, so the aggregates can sum them. An ordinary calculated field such as TenancyID could
// not be summed.
void TAccommodationDM::BuildZones() {
  TClientDataSet& ds = cdAccZones;
  ds.Name = "cdAccZones";
  Add<TStringField>(ds, "PKField", "", "", TFieldKind::fkData, 15);
  Add<TIntegerField>(ds, "ZoneIndex", "Index");
  Add<TStringField>(ds, "ZoneName", "Zone", "", TFieldKind::fkData, 30);
  Add<TFloatField>(ds, "ZoneArea", "Area", kAreaFormat);
  Add<TCurrencyField>(ds, "ZoneTotal", "Total", kTotalFormat, TFieldKind::fkInternalCalc);
  Add<TFloatField>(ds, "ZoneDenominator", "Denominator", "0.####");
  Add<TStringField>(ds, "ZoneWeightingDisplay", "Weighting", "", TFieldKind::fkInternalCalc, 4);
  Add<TFloatField>(ds, "ITZA", "", "###,##0.##", TFieldKind::fkInternalCalc);
  // Holds no information. RecalculateZones flips it to give a row a real change, which makes its
  // stored figures be worked out again.
  Add<TBooleanField>(ds, "RecalcField").SetVisible(false);
  Add<TStringField>(ds, "TenancyID", "", "", TFieldKind::fkCalculated, 15);
  AddSumAggregate(ds, "TotalITZA", "Sum(ITZA)");
  AddSumAggregate(ds, "TotalArea", "Sum(ZoneArea)");
  AddSumAggregate(ds, "TotalRent", "Sum(ZoneTotal)");
  ds.SetAggregatesActive(true);
  ds.AddIndex("ZoneIndexIdx", "ZoneIndex");
  // Gives a new row a key and a position after the existing ones. ConvertToCDS overwrites both
  // with the model's own values.
  ds.OnNewRecord = [](TDataSet& d) {
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    d.FieldByName("ZoneIndex").SetAsInteger(d.RecordCount() + 1);
  };
  // Called in two states: dsCalcFields for TenancyID, dsInternalCalc for the stored figures. Each
  // pass writes just the fields of its own kind.
  ds.OnCalcFields = [this](TDataSet& d) {
    if (d.State() == TDataSetState::dsCalcFields) {
      if (FTenancy) d.FieldByName("TenancyID").SetAsString(FTenancy->ORUID());
      return;
    }
    if (d.State() != TDataSetState::dsInternalCalc) return;
    // An area of 300 with denominator 2 shows as "A/2" and gives an ITZA of 150; at a Zone A rate
    // of 50 its total is 7,500.
    const double denominator = d.FieldByName("ZoneDenominator").AsFloat();
    if (!SameText(d.FieldByName("ZoneName").AsString(), "TOTAL"))
      d.FieldByName("ZoneWeightingDisplay").SetAsString("A/" + FormatFloat("0", denominator));
    // A row without a positive denominator, such as the TOTAL row, gets no ITZA here, which also
    // avoids dividing by zero.
    if (denominator > 0)
      d.FieldByName("ITZA").SetAsFloat(d.FieldByName("ZoneArea").AsFloat() * (1 / denominator));
    d.FieldByName("ZoneTotal").SetAsFloat(d.FieldByName("ITZA").AsFloat() * FZoneARate.ToDouble());
  };
  ds.CreateDataSet();
  // Keeps the rows in ZoneIndex order, which is also the order in which ConvertFromCDS writes them
  // back.
  ds.SetIndexName("ZoneIndexIdx");
}

void TAccommodationDM::BuildAncillary() {
  TClientDataSet& ds = cdAccAncillary;
  ds.Name = "cdAccAncillary";
  Add<TStringField>(ds, "PKField", "", "", TFieldKind::fkData, 15);
  Add<TStringField>(ds, "AncillaryName", "Name", "", TFieldKind::fkData, 30);
  Add<TFloatField>(ds, "AncillaryArea", "Area", kAreaFormat);
  Add<TCurrencyField>(ds, "AncillaryRate", "Rate psft");
  Add<TIntegerField>(ds, "AncillaryIndex", "Index");
  Add<TCurrencyField>(ds, "AncillaryTotal", "Total", kTotalFormat, TFieldKind::fkInternalCalc);
  // Leaves the row's area out of TotalArea through AreaForCalc, while its rent still counts in
  // TotalRent.
  Add<TBooleanField>(ds, "ExcludeArea");
  Add<TFloatField>(ds, "AreaForCalc", "", "", TFieldKind::fkInternalCalc);
  Add<TStringField>(ds, "TenancyID", "", "", TFieldKind::fkData, 15);
  Add<TFloatField>(ds, "ERVWeighting", "", "0.0%");
  AddSumAggregate(ds, "TotalArea", "Sum(AreaForCalc)");
  AddSumAggregate(ds, "TotalRent", "Sum(AncillaryTotal)");
  ds.SetAggregatesActive(true);
  ds.OnNewRecord = [](TDataSet& d) {
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    d.FieldByName("AncillaryIndex").SetAsInteger(d.RecordCount() + 1);
    // Weightings are held as percentages, so a new row starts at its full rate. Left blank, it
    // would read as 0 and the row's total would be nil.
    d.FieldByName("ERVWeighting").SetAsFloat(100);
  };
  ds.OnCalcFields = [](TDataSet& d) {
    if (d.State() != TDataSetState::dsInternalCalc) return;
    // An area of 200 at a rate of 10 with a weighting of 50 gives 200 * 10 * 50 / 100 = 1,000.
    const double area = d.FieldByName("AncillaryArea").AsFloat();
    d.FieldByName("AncillaryTotal")
        .SetAsFloat(area * d.FieldByName("AncillaryRate").AsFloat() *
                    d.FieldByName("ERVWeighting").AsFloat() / 100);
    d.FieldByName("AreaForCalc").SetAsFloat(d.FieldByName("ExcludeArea").AsBoolean() ? 0 : area);
  };
  ds.CreateDataSet();
}

void TAccommodationDM::BuildAdjustments() {
  TClientDataSet& ds = cdAdjustments;
  ds.Name = "cdAdjustments";
  Add<TStringField>(ds, "PKField", "", "", TFieldKind::fkData, 15);
  // Holds the percentage itself, 5 for 5%, where the model holds 0.05. The format's three sections
  // serve positive, negative and zero values, so zero shows as a dash.
  Add<TFloatField>(ds, "Adjustment", "", "+0.000%;-0.000%;-");
  // One letter: G for ground floor, A for ancillary, O for overall. It may be empty, and such a
  // row counts in no total.
  Add<TStringField>(ds, "AppliesTo", "", "", TFieldKind::fkData, 1);
  Add<TStringField>(ds, "Description", "", "", TFieldKind::fkData, 100);
  ds.OnNewRecord = [](TDataSet& d) { d.FieldByName("PKField").SetAsString(MakeUniqueID(4)); };
  ds.CreateDataSet();
}

const char* TAccommodationDM::ActionCaption(TAccommodationAction AAction) {
  switch (AAction) {
    case TAccommodationAction::anInsertStandardZones:
      return "Insert Standard Zones (A-D + Remainder)";
    case TAccommodationAction::anDeleteAllZones:
      return "Delete All Zones";
    case TAccommodationAction::anAddZone:
      return "Add New Zone";
    case TAccommodationAction::anDeleteZone:
      return "Delete Current Zone";
  }
  return "";
}

// The deleting actions go through DeleteAll or Delete and not EmptyDataSet, so that
// CancelAllDataSets can still bring the rows back.
void TAccommodationDM::Execute(TAccommodationAction AAction) {
  switch (AAction) {
    case TAccommodationAction::anInsertStandardZones: {
      // The standard set replaces whatever zones are there; it is not added to them.
      DeleteAll(cdAccZones);
      const std::pair<const char*, double> zones[] = {
          {"Zone A", 1}, {"Zone B", 2}, {"Zone C", 4}, {"Zone D", 8}, {"Remainder", 16}};
      for (const auto& [name, denominator] : zones) {
        cdAccZones.Append();
        cdAccZones.FieldByName("ZoneName").SetAsString(name);
        cdAccZones.FieldByName("ZoneDenominator").SetAsFloat(denominator);
        cdAccZones.Post();
      }
      break;
    }
    case TAccommodationAction::anDeleteAllZones:
      DeleteAll(cdAccZones);
      break;
    case TAccommodationAction::anAddZone:
      // The row is left in insert state for its name, area and denominator to be filled in.
      // PostAllDataSets posts it, CancelAllDataSets drops it.
      cdAccZones.Append();
      break;
    case TAccommodationAction::anDeleteZone:
      if (!cdAccZones.IsEmpty()) cdAccZones.Delete();
      break;
  }
}

void TAccommodationDM::Initialise() {
  Recreate(cdAdjustments);
  Recreate(cdAccZones);
  Recreate(cdAccAncillary);
}

void TAccommodationDM::SetZoneARate(Currency AValue) {
  FZoneARate = AValue;
  RecalculateZones();
}

// The zone totals are stored values, so a change of rate does not reach them by itself. Each row
// is edited and posted to make the calculation handler run again with the current FZoneARate.
void TAccommodationDM::RecalculateZones() {
  if (!cdAccZones.Active()) return;
  cdAccZones.CheckBrowseMode();
  const TBookmark mark = cdAccZones.GetBookmark();
  // Stays in force until the method returns, so it also covers the move back to the bookmark
  // below.
  ControlsSuspended suspended(cdAccZones);
  for (cdAccZones.First(); !cdAccZones.Eof(); cdAccZones.Next()) {
    cdAccZones.Edit();
    TField& flag = cdAccZones.FieldByName("RecalcField");
    flag.SetAsBoolean(!flag.AsBoolean());
    cdAccZones.Post();
  }
  if (!mark.IsEmpty() && cdAccZones.BookmarkValid(mark)) cdAccZones.GotoBookmark(mark);
}

// Changes the flag and the column label; the areas and rates already in the rows are not
// converted.
void TAccommodationDM::SetDimensionsAreMetric(bool AValue) {
  FDimensionsAreMetric = AValue;
  cdAccAncillary.FieldByName("AncillaryRate").SetDisplayLabel(AValue ? "Rate psm" : "Rate psft");
}

// Adjustments of the same kind are added together, not compounded: +5 and -2 give 3. The sums
// restart from zero on each call, so repeated calls do no harm.
void TAccommodationDM::RefreshAdjustmentTotals() {
  FGroundFloorAdjustments = FAncillaryAdjustments = FOverallAdjustments = 0;
  if (!cdAdjustments.Active()) return;
  cdAdjustments.CheckBrowseMode();
  const TBookmark mark = cdAdjustments.GetBookmark();
  for (cdAdjustments.First(); !cdAdjustments.Eof(); cdAdjustments.Next()) {
    const std::string appliesTo = cdAdjustments.FieldByName("AppliesTo").AsString();
    if (appliesTo.empty()) continue;
    const double amount = cdAdjustments.FieldByName("Adjustment").AsFloat();
    if (appliesTo[0] == 'A') FAncillaryAdjustments += amount;
    if (appliesTo[0] == 'G') FGroundFloorAdjustments += amount;
    if (appliesTo[0] == 'O') FOverallAdjustments += amount;
  }
  if (!mark.IsEmpty() && cdAdjustments.BookmarkValid(mark)) cdAdjustments.GotoBookmark(mark);
}

double TAccommodationDM::GroundFloorTotalITZA() const { return AggregateValue(cdAccZones, "TotalITZA"); }
double TAccommodationDM::GroundFloorTotalUnadjustedArea() const {
  return AggregateValue(cdAccZones, "TotalArea");
}
double TAccommodationDM::GroundFloorUnadjustedRent() const { return AggregateValue(cdAccZones, "TotalRent"); }
// The adjustment is a percentage: an unadjusted rent of 10,000 with adjustments of 5 gives 10,500.
double TAccommodationDM::GroundFloorAdjustedRent() const {
  return GroundFloorUnadjustedRent() * (1 + FGroundFloorAdjustments / 100);
}
double TAccommodationDM::AncillaryTotalArea() const { return AggregateValue(cdAccAncillary, "TotalArea"); }
double TAccommodationDM::AncillaryUnadjustedRent() const {
  return AggregateValue(cdAccAncillary, "TotalRent");
}
double TAccommodationDM::AncillaryAdjustedRent() const {
  return AncillaryUnadjustedRent() * (1 + FAncillaryAdjustments / 100);
}
// Already includes the ground floor and ancillary adjustments; only the overall one is left out.
double TAccommodationDM::TotalUnadjustedRent() const {
  return GroundFloorAdjustedRent() + AncillaryAdjustedRent();
}
// The overall percentage applies on top of the other two: 10,500 plus 2,000 with an overall -10
// gives 11,250.
double TAccommodationDM::TotalAdjustedRent() const {
  return (GroundFloorAdjustedRent() + AncillaryAdjustedRent()) * (1 + FOverallAdjustments / 100);
}

void TAccommodationDM::PostAllDataSets() {
  for (TClientDataSet* ds : {&cdAdjustments, &cdAccZones, &cdAccAncillary}) {
    // Post is valid only while a row is being edited or inserted, so tables that are merely
    // browsing are passed over.
    const TDataSetState state = ds->State();
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) ds->Post();
  }
}

// Drops the row being edited, then undoes the posted changes made since ConvertToCDS took the save
// points. A negative point is skipped.
void TAccommodationDM::CancelAllDataSets() {
  const std::pair<TClientDataSet*, int> points[] = {{&cdAccZones, FZonesSavePoint},
                                                    {&cdAccAncillary, FAncillarySavePoint},
                                                    {&cdAdjustments, FAdjustmentsSavePoint}};
  for (const auto& [ds, point] : points) {
    if (!ds->Active()) continue;
    ds->Cancel();
    if (point >= 0) ds->SetSavePoint(point);
  }
}

// Leaves the new row unposted, so that AppliesTo and a description can still be chosen.
void TAccommodationDM::AddAdjustment(double AAmount) {
  cdAdjustments.Append();
  cdAdjustments.FieldByName("Adjustment").SetAsFloat(AAmount);
}

// The tables are emptied before the tenancy is checked, so a null tenancy leaves them blank, and
// ConvertFromCDS then does nothing.
void TAccommodationDM::ConvertToCDS(TORUTenancy* ATenancy) {
  if (cdAccAncillary.Active())
    cdAccAncillary.EmptyDataSet();
  else
    Initialise();
  cdAccZones.EmptyDataSet();
  cdAdjustments.EmptyDataSet();

  FTenancy = ATenancy;
  if (!ATenancy) return;
  const TORUAccommodationList& list = *ATenancy->AccomList();
  SetDimensionsAreMetric(list.DimensionsAreMetric());
  FAccommodationType = list.AccommodationType();
  Notes = list.Notes();

  // Turns the model's fraction into the percentage shown: 0.05 becomes 5. ConvertFromCDS divides
  // by 100 again.
  auto addAdjustment = [this](const TORUAccAdjustment& AAdj, const std::string& AAppliesTo) {
    cdAdjustments.Append();
    cdAdjustments.FieldByName("PKField").SetAsString(AAdj.ORUID());
    cdAdjustments.FieldByName("AppliesTo").SetAsString(AAppliesTo);
    cdAdjustments.FieldByName("Adjustment").SetAsFloat(AAdj.PercentageAdjustment() * 100);
    cdAdjustments.FieldByName("Description").SetAsString(AAdj.Description());
    cdAdjustments.Post();
  };
  for (int i = 0; i < list.NumberOfGFAdjustments(); ++i) addAdjustment(*list.GFAdjustment(i), "G");
  for (int i = 0; i < list.NumberOfAncillaryAdjustments(); ++i) {
    const TORUAccAdjustment& adj = *list.AncillaryAdjustment(i);
    // The model's ancillary list also carries the overall adjustments. One that is neither kind
    // keeps an empty letter, so its row survives without affecting a total.
    addAdjustment(adj, adj.AppliesTo() == atAncillary ? "A" : adj.AppliesTo() == atOverall ? "O" : "");
  }

  for (int i = 0; i < list.NumberOfGFAccommodations(); ++i) {
    const TORUZonedAccommodation& zone = *list.GFAccommodation(i);
    cdAccZones.Append();
    cdAccZones.FieldByName("PKField").SetAsString(zone.ORUID());
    cdAccZones.FieldByName("ZoneIndex").SetAsInteger(zone.SortIndex());
    cdAccZones.FieldByName("ZoneArea").SetAsFloat(zone.Area());
    cdAccZones.FieldByName("ZoneName").SetAsString(zone.AccUnitName());
    cdAccZones.FieldByName("ZoneDenominator").SetAsFloat(zone.Denominator());
    cdAccZones.Post();
  }
  for (int i = 0; i < list.NumberOfAncillaryAccommodations(); ++i) {
    const TORUAncillaryAccommodation& area = *list.AncillaryAccommodation(i);
    cdAccAncillary.Append();
    cdAccAncillary.FieldByName("TenancyID").SetAsString(ATenancy->ORUID());
    cdAccAncillary.FieldByName("PKField").SetAsString(area.ORUID());
    cdAccAncillary.FieldByName("AncillaryIndex").SetAsInteger(area.SortIndex());
    cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(RoundToDecimals(area.Area(), 3));
    // An area has either its own rate or the ERV rate; the table shows whichever is in use in a
    // single column.
    const double rate = area.UseOtherRate() ? area.OtherRate() : area.ERVPerSqUnit();
    cdAccAncillary.FieldByName("AncillaryRate").SetAsFloat(RoundToDecimals(rate, 3));
    cdAccAncillary.FieldByName("AncillaryName").SetAsString(area.AccUnitName());
    cdAccAncillary.FieldByName("ExcludeArea").SetAsBoolean(area.ExcludeAreaFromTotal());
    cdAccAncillary.FieldByName("ERVWeighting").SetAsFloat(area.ERVWeighting() * 100);
    cdAccAncillary.Post();
  }
  // The zones' own figures follow the rate; totals are read after it is set.
  FZoneARate = Currency::FromDouble(RoundToDecimals(list.ZoneARate(), 4));
  RecalculateZones();

  if (FIncludeTotals) {
    // A single row is its own total, so a TOTAL row is added only from two rows up.
    if (cdAccZones.RecordCount() > 1) {
      // The sums are read before the Append, since the new row would itself become part of them.
      const double itza = GroundFloorTotalITZA(), area = GroundFloorTotalUnadjustedArea(),
                   rent = GroundFloorUnadjustedRent();
      cdAccZones.Append();
      cdAccZones.FieldByName("ZoneIndex").SetAsInteger(cdAccZones.RecordCount() + 1);
      cdAccZones.FieldByName("ITZA").SetAsFloat(itza);
      cdAccZones.FieldByName("ZoneName").SetAsString("TOTAL");
      cdAccZones.FieldByName("ZoneArea").SetAsFloat(area);
      cdAccZones.FieldByName("ZoneTotal").SetAsFloat(rent);
      cdAccZones.Post();
    }
    if (cdAccAncillary.RecordCount() > 1) {
      const double area = AncillaryTotalArea(), rent = AncillaryUnadjustedRent();
      cdAccAncillary.Append();
      cdAccAncillary.FieldByName("TenancyID").SetAsString(ATenancy->ORUID());
      cdAccAncillary.FieldByName("AncillaryIndex").SetAsInteger(cdAccAncillary.RecordCount() + 1);
      cdAccAncillary.FieldByName("AncillaryArea").SetAsFloat(area);
      // The average rate makes the row's own calculation return the summed rent: 4,500 over an
      // area of 300 gives 15, and 300 * 15 at the default weighting of 100 is 4,500 again.
      if (area > 0) cdAccAncillary.FieldByName("AncillaryRate").SetAsFloat(rent / area);
      cdAccAncillary.FieldByName("AncillaryName").SetAsString("TOTAL");
      cdAccAncillary.Post();
    }
  }
  for (TClientDataSet* ds : {&cdAccZones, &cdAccAncillary, &cdAdjustments}) ds->First();
  // Taken last, so that cancelling returns to the rows as loaded and not to empty tables.
  FZonesSavePoint = cdAccZones.SavePoint();
  FAncillarySavePoint = cdAccAncillary.SavePoint();
  FAdjustmentsSavePoint = cdAdjustments.SavePoint();
}

// Replaces the list's contents with new objects built from the rows. Row keys and calculated
// figures are not carried back.
void TAccommodationDM::ConvertFromCDS() {
  if (!FTenancy) return;
  // Has to come before the loops, so that a row still being edited is written with its latest
  // values.
  PostAllDataSets();
  TORUAccommodationList& list = *FTenancy->AccomList();
  list.ClearAllAccommodations();
  list.ClearAllAdjustments();

  for (cdAdjustments.First(); !cdAdjustments.Eof(); cdAdjustments.Next()) {
    const std::string appliesTo = cdAdjustments.FieldByName("AppliesTo").AsString();
    TORUAccAdjustment* adj = nullptr;
    if (appliesTo == "G") {
      adj = list.AddGFAdjustment();
      adj->SetAppliesTo(atGroundFloor);
    } else {
      // Every row that is not G goes into the ancillary list, overall ones included, which matches
      // how ConvertToCDS reads them. An empty letter leaves the new object's AppliesTo as it was
      // created.
      adj = list.AddAncillaryAdjustment();
      if (appliesTo == "A") adj->SetAppliesTo(atAncillary);
      if (appliesTo == "O") adj->SetAppliesTo(atOverall);
    }
    adj->SetPercentageAdjustment(cdAdjustments.FieldByName("Adjustment").AsFloat() / 100);
    adj->SetDescription(cdAdjustments.FieldByName("Description").AsString());
  }
  for (cdAccZones.First(); !cdAccZones.Eof(); cdAccZones.Next()) {
    TORUZonedAccommodation* zone = list.AddGFAccommodation();
    zone->SetAccUnitName(cdAccZones.FieldByName("ZoneName").AsString());
    zone->SetArea(cdAccZones.FieldByName("ZoneArea").AsFloat());
    zone->SetDenominator(cdAccZones.FieldByName("ZoneDenominator").AsFloat());
    zone->SetSortIndex(cdAccZones.FieldByName("ZoneIndex").AsInteger());
  }
  for (cdAccAncillary.First(); !cdAccAncillary.Eof(); cdAccAncillary.Next()) {
    TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
    area->SetAccUnitName(cdAccAncillary.FieldByName("AncillaryName").AsString());
    area->SetArea(cdAccAncillary.FieldByName("AncillaryArea").AsFloat());
    const Currency rate = cdAccAncillary.FieldByName("AncillaryRate").AsCurrency();
    // A rate equal to the Zone A rate is stored as the ERV rate, a different one as the area's
    // own. With Zone A at 50, a row at 50 clears UseOtherRate and a row at 20 sets it.
    if (rate != FZoneARate) {
      area->SetUseOtherRate(true);
      area->SetOtherRate(rate.ToDouble());
    } else {
      area->SetUseOtherRate(false);
      area->SetERVPerSqUnit(rate.ToDouble());
    }
    area->SetSortIndex(cdAccAncillary.FieldByName("AncillaryIndex").AsInteger());
    area->SetExcludeAreaFromTotal(cdAccAncillary.FieldByName("ExcludeArea").AsBoolean());
    area->SetERVWeighting(cdAccAncillary.FieldByName("ERVWeighting").AsFloat() / 100);
  }
  list.SetZoneARate(FZoneARate.ToDouble());
  list.SetDimensionsAreMetric(FDimensionsAreMetric);
  list.SetAccommodationType(FAccommodationType);
  list.SetNotes(Notes);
}
