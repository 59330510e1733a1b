/*
 * Builds the in-memory datasets of a property schedule and gives the operations that name, total,
 * test and fill their fields. The rows live in cdSchedule; cdScheduleCopy and cdStatsSchedule draw
 * them from it through providers, so each can have its own order, filter and totals. Construction
 * defines fields, indexes, totals and handlers first, and only then indexes the schedule's fields
 * by name, because ScheduleField and the methods built on it depend on that map. Handlers set on
 * the datasets call back into the module, so the destructor detaches them before the members go.
 * Methods that scan rows move the cursor of the dataset they read.
 */
#include "data/schedule/dmPropertyDataset.h"

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleFieldTable.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "platform/SysUtils.h"

#include <algorithm>

using namespace ScheduleFormats;
using enum TFieldLayoutKind;

namespace {

// Fields of the schedule copy and of the statistics copy that they leave out.
constexpr std::initializer_list<const char*> kZonedFields = {
    "ZoneA",          "ZoneB",         "ZoneC",    "ZoneD",    "Remainder",           "ITZA", "FFAnc",
    "SecondFloorAnc", "ThirdFloorAnc", "Basement", "OtherAnc", "LastTransactionType", "GFAnc"};

// Registers one maintained total on the dataset. Grouping level 0 totals all rows; level n gives a
// separate total for each run of rows that agree in the first n fields of the named index, so that
// index must be defined with at least that grouping level.
void AddAggregate(TDataSet& ds, const char* name, const char* expression, int groupingLevel = 0,
                  const char* indexName = "") {
  TAggregate& a = ds.Aggregates().Add();
  a.SetAggregateName(name);
  a.SetExpression(expression);
  a.SetGroupingLevel(groupingLevel);
  a.SetIndexName(indexName);
  // Activated last, when the expression, level and index are all in place, so the total is not
  // evaluated from a half-described definition.
  a.SetActive(true);
}

// Shared by cdSchedule and cdScheduleCopy so that both sort and total alike, with the flag
// choosing the differences: the copy gets PropertyIdx in place of LatitudeDescIdx and goes without
// the turnover per category and the gross rent and carrying cost totals.
void DefineScheduleIndexesAndTotals(TDataSet& ds, bool copy) {
  // The final 1 is the grouping level. The Category aggregates below name this index and group at
  // level 1, so lowering it or renaming the index would break them.
  ds.AddIndex("UseCategoryIdx", "UseCategory", {}, "", "", 1);
  ds.AddIndex("TenantIdx", "TenantName");
  ds.AddIndex("LandlordIdx", "LandlordName");
  ds.AddIndex("ObjectConverterIdx", "PropertyIndex;PropertyName;UnitIndex;UnitName;TenantName");
  ds.AddIndex("TurnoverIdx", "Turnover");
  ds.AddIndex("TurnoverpsfIdx", "Turnoverpsf");
  // LatitudeDescIdx sorts Latitude descending, as the last argument names it as the descending
  // field, so properties run from north to south. Property name, unit index and unit name then
  // order rows of equal latitude, ascending.
  if (copy)
    ds.AddIndex("PropertyIdx", "PropertyName");
  else
    ds.AddIndex("LatitudeDescIdx", "Latitude;PropertyName;UnitIndex;UnitName", {}, "Latitude");
  if (!copy) AddAggregate(ds, "CategoryTotalTurnover", "Sum(Turnover)", 1, "UseCategoryIdx");
  AddAggregate(ds, "CategoryUnitCount", "Count(ID)", 1, "UseCategoryIdx");
  AddAggregate(ds, "TotalRent", "Sum(CurrentRent)");
  AddAggregate(ds, "TotalArea", "Sum(AreaSqFt)");
  AddAggregate(ds, "TotalERV", "Sum(ERV)");
  AddAggregate(ds, "TotalTurnover", "Sum(Turnover)");
  if (!copy) {
    AddAggregate(ds, "TotalGrossRent", "Sum(GrossRent)");
    AddAggregate(ds, "TotalCarryingCosts", "Sum(CarryingCosts)");
  }
}

// One column layout serves cdEvents, cdEventsDisplay and cdEventsCopy, which keeps their fields in
// step. Only the format of the two area columns and the presence of indexes and totals vary.
void DefineEvents(TDataSet& ds, const char* areaFormat, bool withIndexes) {
  AddFieldsFromLayouts(ds, {{"ID", fsString, 15, "", nullptr, "", 0},
                            {"EventType", fsString, 50, "Type", nullptr, "", 0},
                            {"EventDate", fsDateTime, 0, "Date", kD, "", 0},
                            {"UnitID", fsString, 15, "", nullptr, "", 0},
                            {"UnitName", fsString, 50, "Unit", nullptr, "", 0},
                            {"TenantName", fsString, 100, "Tenant", nullptr, "", 0},
                            {"LandlordName", fsString, 100, "Landlord", nullptr, "", 0},
                            {"Quarter", fsString, 20, "", nullptr, "", 0},
                            {"Rent", fsFloat, 0, "", "###,###,###", "", 0},
                            {"ERV", fsFloat, 0, "", "###,###,###", "", 0},
                            {"Area", fsFloat, 0, "", areaFormat, "", 0},
                            {"AreaSqM", fsFloat, 0, "", areaFormat, "", 0},
                            {"PropertyName", fsString, 100, "Property Name", nullptr, "", 0},
                            {"Latitude", fsFloat, 0, "", nullptr, "", 0},
                            {"Longitude", fsFloat, 0, "", nullptr, "", 0},
                            {"PrimaryUse", fsString, 30, "Primary Use", nullptr, "", 0},
                            {"Town", fsString, 50, "", nullptr, "", 0},
                            {"Country", fsString, 50, "", nullptr, "", 0}});
  // cdEventsDisplay stops here: it has the columns but none of the indexes or totals, so code must
  // not look up QuarterIdx or a Sum aggregate on it.
  if (!withIndexes) return;
  // Grouping level 2 covers both Quarter and EventType, which the level 2 totals below need. With
  // two event types in a quarter, renting 100 and 50, the level 2 sums are 100 and 50 and the
  // level 1 sum for that quarter is 150.
  ds.AddIndex("QuarterIdx", "Quarter; EventType", {}, "", "", 2);
  ds.AddIndex("EventDateIdx", "EventDate");
  AddAggregate(ds, "SumRentPerQuarterPerEventType", "Sum(Rent)", 2, "QuarterIdx");
  AddAggregate(ds, "SumRentPerQuarter", "Sum(Rent)", 1, "QuarterIdx");
  AddAggregate(ds, "SumRent", "Sum(Rent)", 0, "QuarterIdx");
  AddAggregate(ds, "SumAreaPerQuarterPerEventType", "Sum(Area)", 2, "QuarterIdx");
}

// The order of these entries matters: cdPLCopy takes the first 13, PropertyID to LoanType. A field
// inserted before LoanType would enter that copy and push LoanType out, so new fields belong after
// it, or the count in DefineDatasets must change too.
constexpr TFieldLayout kPropertyLevelFields[] = {
    {"PropertyID", fsString, 15, "", nullptr, "", 0},
    {"Name", fsString, 100, "", nullptr, "", 0},
    {"Sector", fsString, 50, "", nullptr, "", 0},
    {"PercentageOwned", fsFloat, 0, "", nullptr, "", 0},
    {"ValuationDate", fsDateTime, 0, "", nullptr, "", 0},
    {"NetValue", fsFloat, 0, "", kM, "", 0},
    {"GrossValue", fsFloat, 0, "", kM, "", 0},
    {"LenderName", fsString, 75, "", nullptr, "", 0},
    {"LoanAmount", fsFloat, 0, "", kM, "", 0},
    {"LoanInterestRate", fsFloat, 0, "", nullptr, "", 0},
    {"LoanStartDate", fsDateTime, 0, "", nullptr, "", 0},
    {"LoanEndDate", fsDateTime, 0, "", nullptr, "", 0},
    {"LoanType", fsString, 50, "", nullptr, "", 0},
    {"Address1", fsString, 50, "", nullptr, "", 0},
    {"Address2", fsString, 50, "", nullptr, "", 0},
    {"Address3", fsString, 50, "", nullptr, "", 0},
    {"Town", fsString, 50, "", nullptr, "", 0},
    {"PostCode", fsString, 10, "", nullptr, "", 0},
    {"Country", fsString, 30, "", nullptr, "", 0},
    {"TotalRent", fsFloat, 0, "Net Rent", kM, "", 0},
    {"TotalERV", fsFloat, 0, "", kM, "", 0},
    {"TotalAreaSqFt", fsFloat, 0, "", kA1, "", 0},
    {"TotalAreaSqM", fsFloat, 0, "", kA1, "", 0},
    {"CarryingCosts", fsFloat, 0, "", kM, "", 0},
    {"UnitCount", fsInteger, 0, "", nullptr, "", 0},
    {"InitYield", fsFloat, 0, "", nullptr, "", 0},
    {"EquivYield", fsFloat, 0, "", nullptr, "", 0},
    {"RevYield", fsFloat, 0, "", nullptr, "", 0},
    {"AverageUnexpiredTermExpiry", fsFloat, 0, "", "###,###,##0.00;(###,###,###);-", "", 0},
    {"AverageUnexpiredTermBreak", fsFloat, 0, "", "###,###,##0.00;(###,###,###);-", "", 0},
    {"NetValuePSF", fsFloat, 0, "", kR2, "", 0},
    {"NetValuePSM", fsFloat, 0, "", kR2, "", 0},
    {"RentPercentOfTurnover", fsFloat, 0, "", kR2, "", 0},
    {"VacantAreaSqFt", fsFloat, 0, "", nullptr, "", 0},
    {"VacantUnits", fsInteger, 0, "", nullptr, "", 0},
    {"Latitude", fsFloat, 0, "", nullptr, "", 0},
    {"Longitude", fsFloat, 0, "", nullptr, "", 0},
    {"PrimaryUse", fsString, 50, "", nullptr, "", 0},
    {"Tenure", fsString, 20, "", nullptr, "", 0},
    {"TotalGrossRent", fsFloat, 0, "", kM, "", 0},
    {"TotalContractedRent", fsFloat, 0, "", kM, "", 0},
    {"WeightedRent", fsFloat, 0, "", kM, "", 0},
    {"WeightedERV", fsFloat, 0, "", kM, "", 0},
    {"WeightedReversion", fsFloat, 0, "", kM, "", 0},
    {"WeightedContractedRent", fsFloat, 0, "", kM, "", 0},
    {"WeightedAreaSqM", fsFloat, 0, "", kA1, "", 0},
    {"WeightedAreaSqFt", fsFloat, 0, "", kA1, "", 0},
    {"WeightedGrossRent", fsFloat, 0, "", kM, "", 0},
    {"WeightedCarryingCosts", fsFloat, 0, "", kM, "", 0},
    {"WeightedHeadRent", fsFloat, 0, "", kM, "", 0},
    {"LandlordName", fsString, 50, "", nullptr, "", 0},
    {"HeadRent", fsFloat, 0, "", kM, "", 0},
    {"HeadLeaseCount", fsInteger, 0, "", nullptr, "", 0},
    {"TenantName", fsString, 100, "", nullptr, "", 0},
};

// The rent and expiry variants differ in the name of the ID field and in the number format and
// edit mask, which only rent bands have. The captions show the rule for a band: the start value is
// included and the end value is not, so bands 0 to 100 and 100 to 200 do not both claim 100.
void DefineBands(TDataSet& ds, bool rent) {
  const char* fmt = "###,###,###;(###,###,###);0";
  AddFieldsFromLayouts(
      ds, {{rent ? "RentBandID" : "ExpiryBandID", fsString, 15, "", nullptr, "", 0},
           {"GroupID", fsString, 15, "", nullptr, "", 0},
           {"StartValue", fsFloat, 0, "Start Value >=", rent ? fmt : nullptr, rent ? "##########" : "", 0},
           {"EndValue", fsFloat, 0, rent ? "End Value < " : "End Value <", rent ? fmt : nullptr,
            rent ? "##########" : "", 0},
           {"Description", fsString, 50, "", nullptr, "", 0},
           {"NoEndValue", fsBoolean, 0, "No End Value", nullptr, "", 0}});
}

// Groups are tied to bands by GroupID, which has the same type and length in both layouts. Expiry
// groups have one more column, ExpiryEventToUse, so code shared by both kinds of group must not
// assume that it exists.
void DefineBandGroups(TDataSet& ds, bool expiry) {
  AddFieldsFromLayouts(ds, {{"GroupID", fsString, 15, "", nullptr, "", 0},
                            {"GroupName", fsString, 50, "Group Name", nullptr, "", 0}});
  if (expiry) AddFieldsFromLayouts(ds, {{"ExpiryEventToUse", fsInteger, 0, "", nullptr, "", 0}});
}

// Used for both cdSaveBands and cdLoadSaveBands, so a blob column found in one has a column of the
// same name and type in the other.
void DefineSaveBands(TDataSet& ds) {
  AddFieldsFromLayouts(ds, {{"RentBandGroups", fsBlob, 0, "", nullptr, "", 0},
                            {"RentBands", fsBlob, 0, "", nullptr, "", 0},
                            {"ExpiryBandGroups", fsBlob, 0, "", nullptr, "", 0},
                            {"ExpiryBands", fsBlob, 0, "", nullptr, "", 0}});
}

}  // namespace

// DefineDatasets has to run first: FillDisplayNames walks the fields it creates and stores
// pointers to them. The band datasets must likewise have their columns before LoadBandsLocally is
// called.
TdmdPropertyDataset::TdmdPropertyDataset() {
  DefineDatasets();
  FDontBuildEvents = false;
  FFilterType = sftChangedNoFilter;
  FillDisplayNames();
  LoadBandsLocally();
  FBuildDisplayEvents = true;
}

// Members are destroyed only after this body has run, so a handler that fired while a dataset was
// being torn down could reach module state that is already gone. A dataset that is given a handler
// capturing this must therefore be in the list below.
TdmdPropertyDataset::~TdmdPropertyDataset() {
  // Handlers refer to this module: drop them before the datasets go.
  for (TClientDataSet* ds : {&cdSchedule, &cdPropertyLevelData, &cdRentBands, &cdExpiryBands,
                             &cdRentBandGroups, &cdExpiryBandGroups, &cdHeadLeases, &cdCustomFieldNames}) {
    // All six events are cleared on every listed dataset, whether set or not, so a handler of one
    // of these kinds can be added to a listed dataset without touching the destructor. An event of
    // another kind needs its own line here.
    ds->BeforePost = nullptr;
    ds->AfterPost = nullptr;
    ds->OnNewRecord = nullptr;
    ds->AfterOpen = nullptr;
    ds->AfterScroll = nullptr;
    ds->OnCalcFields = nullptr;
  }
}

// Runs once, from the constructor. The sequence matters in places: fields come before the indexes
// and totals that name them, cdSchedule comes before the datasets that refer to its fields, and
// its ActionFlag handler is set before it is copied to cdStatsSchedule.
void TdmdPropertyDataset::DefineDatasets() {
  cdSchedule.Name = "cdSchedule";
  AddFieldsFromLayouts(cdSchedule, ScheduleFieldLayouts());
  // Filter text on the schedule ignores letter case when it compares strings; cdStatsSchedule is
  // given the same option further down, so one filter text picks the same rows in both.
  cdSchedule.SetFilterOptions({TFilterOption::foCaseInsensitive});
  DefineScheduleIndexesAndTotals(cdSchedule, false);
  cdSchedule.SetAggregatesActive(true);
  // The shown text depends on the row's Tenure as well as on the stored flag. The handler reaches
  // Tenure through the field's own dataset, not through cdSchedule, which is what lets
  // cdStatsSchedule share it and still read its own current row. FindField gives null when there
  // is no Tenure field, and an empty tenure is then passed on.
  cdSchedule.FieldByName("ActionFlag").OnGetText = [](TField& f, std::string& text, bool) {
    const TField* tenure = f.DataSet()->FindField("Tenure");
    text = ActionFlagDisplayText(tenure ? tenure->AsString() : "", f.AsString());
  };
  cdSchedule.BeforePost = [this](TDataSet& ds) { cdScheduleBeforePost(ds); };
  cdSchedule.AfterPost = [this](TDataSet& ds) { cdScheduleAfterPost(ds); };
  cdSchedule.OnNewRecord = [this](TDataSet& ds) { cdScheduleNewRecord(ds); };
  cdSchedule.AfterOpen = [this](TDataSet& ds) { cdScheduleAfterOpen(ds); };

  cdAccommodation.Name = "cdAccommodation";
  AddFieldsFromLayouts(cdAccommodation, {{"AccommID", fsString, 15, "", nullptr, "", 0},
                                         {"Description", fsString, 30, "", nullptr, "", 0},
                                         {"AreaSqft", fsFloat, 0, "", nullptr, "", 0},
                                         {"AreaSqm", fsFloat, 0, "", nullptr, "", 0},
                                         {"Type", fsInteger, 0, "", nullptr, "", 0},
                                         {"MetricOrImperial", fsString, 1, "", nullptr, "", 0},
                                         {"TenancyID", fsString, 15, "", nullptr, "", 0}});
  // Makes cdAccommodation the detail of the current schedule row: it shows the rows nested in that
  // row's cdsAccommodation field. The static_cast makes no check at run time, so the layout of
  // cdsAccommodation must stay a dataset field.
  cdAccommodation.SetDataSetField(static_cast<TDataSetField*>(&cdSchedule.FieldByName("cdsAccommodation")));
  cdAccommodation.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("AccommID").SetAsString(MakeUniqueID(4)); };

  cdScheduleCopy.Name = "cdScheduleCopy";
  // The names in the second list are left out of the copy. An index or aggregate added for the
  // copy must not use one of them; those defined by DefineScheduleIndexesAndTotals do not.
  AddFieldsFromLayouts(cdScheduleCopy, ScheduleFieldLayouts(),
                       {"Inside1954Act", "Selected", "DataQuality", "ExcludeFromDashboards", "ZoneA", "ZoneB",
                        "ZoneC", "ZoneD", "Remainder", "ITZA", "FFAnc", "SecondFloorAnc", "ThirdFloorAnc",
                        "Basement", "OtherAnc", "LastTransactionType", "GFAnc", "cdsAccommodation"});
  DefineScheduleIndexesAndTotals(cdScheduleCopy, true);
  cdScheduleCopy.SetAggregatesActive(true);
  prScheduleCopy.SetDataSet(&cdSchedule);
  // The copy reads its rows from cdSchedule through this provider and has a cursor of its own, so
  // scanning or sorting it leaves the schedule's current row and order alone.
  cdScheduleCopy.SetProvider(&prScheduleCopy);

  cdStatsSchedule.Name = "cdStatsSchedule";
  // Leaves out a different set of fields from cdScheduleCopy. Inside1954Act and Selected, for
  // example, are kept here but not there, while EPCGrading is kept there but not here, so code
  // cannot swap one dataset for the other without checking the fields it uses.
  AddFieldsFromLayouts(cdStatsSchedule, ScheduleFieldLayouts(),
                       {"PotentialVoidDate",
                        "LastTenantContact",
                        "HeadLeaseIndex",
                        "HeadLeaseType",
                        "MoreSpaceNeeded",
                        "ExtendLease",
                        "ValuationYield",
                        "VoidInMonths",
                        "LastTenantContactBy",
                        "LettingsManager",
                        "PropertyManager",
                        "FacilitiesManager",
                        "InvestmentManager",
                        "ZoneA",
                        "ZoneB",
                        "ZoneC",
                        "ZoneD",
                        "Remainder",
                        "ITZA",
                        "FFAnc",
                        "SecondFloorAnc",
                        "ThirdFloorAnc",
                        "Basement",
                        "OtherAnc",
                        "LastTransactionType",
                        "GFAnc",
                        "cdsAccommodation",
                        "EPCGrading",
                        "OpenDilaps",
                        "LastTenantContactImageIndex"});
  // Each word yields one aggregate over the Weighted field of that name: "Rent" gives
  // TotalWeightedRent with the expression Sum(WeightedRent). A word added here therefore needs a
  // matching Weighted field in the schedule layout.
  for (const char* w : {"Rent", "ERV", "AreaSqM", "AreaSqFT", "ContractedRent", "Reversion", "CarryingCosts",
                        "GrossRent", "HeadRent"}) {
    const std::string total = std::string("TotalWeighted") + w;
    const std::string expr = std::string("Sum(Weighted") + w + ")";
    AddAggregate(cdStatsSchedule, total.c_str(), expr.c_str());
  }
  AddAggregate(cdStatsSchedule, "TotalArrears", "Sum(TenantArrears)");
  // The schedule's own whole totals, which the summary reads from the copy.
  AddAggregate(cdStatsSchedule, "TotalRent", "Sum(CurrentRent)");
  AddAggregate(cdStatsSchedule, "TotalArea", "Sum(AreaSqFt)");
  AddAggregate(cdStatsSchedule, "TotalERV", "Sum(ERV)");
  AddAggregate(cdStatsSchedule, "TotalGrossRent", "Sum(GrossRent)");
  AddAggregate(cdStatsSchedule, "TotalCarryingCosts", "Sum(CarryingCosts)");
  cdStatsSchedule.SetAggregatesActive(true);
  cdStatsSchedule.SetFilterOptions({TFilterOption::foCaseInsensitive});
  // Takes the handler as it stands at this moment, so this line must stay after the one that sets
  // it on cdSchedule, and a later change there would not reach this dataset.
  cdStatsSchedule.FieldByName("ActionFlag").OnGetText = cdSchedule.FieldByName("ActionFlag").OnGetText;
  prStatsSchedule.SetDataSet(&cdSchedule);
  cdStatsSchedule.SetProvider(&prStatsSchedule);

  cdEvents.Name = "cdEvents";
  DefineEvents(cdEvents, "###,###0.00", true);
  cdEventsDisplay.Name = "cdEventsDisplay";
  DefineEvents(cdEventsDisplay, kA1, false);
  cdEventsCopy.Name = "cdEventsCopy";
  DefineEvents(cdEventsCopy, "###,###0.00", true);
  // These three totals exist only on cdEventsCopy. They group at level 2 on QuarterIdx, so they
  // can be added only after DefineEvents has created that index.
  AddAggregate(cdEventsCopy, "SumAreaSqMPerQtrPerEType", "Sum(AreaSqM)", 2, "QuarterIdx");
  // Count(*) counts rows, unlike the Count(ID) of the schedule totals, which counts the rows where
  // ID is not null.
  AddAggregate(cdEventsCopy, "SumLeasesPerQuarterPerEvent", "Count(*)", 2, "QuarterIdx");
  AddAggregate(cdEventsCopy, "SumERVPerQuarterPerEType", "Sum(ERV)", 2, "QuarterIdx");
  prEventsCopy.SetDataSet(&cdEvents);

  cdPropertyLevelData.Name = "cdPropertyLevelData";
  AddFieldsFromLayouts(cdPropertyLevelData, kPropertyLevelFields);
  cdPropertyLevelData.AfterScroll = [this](TDataSet& ds) { cdPropertyLevelDataAfterScroll(ds); };
  cdPLCopy.Name = "cdPLCopy";
  // The span keeps the first 13 entries, PropertyID to LoanType, and GrossValue is then dropped,
  // which leaves 12 columns. The aggregates and indexes below use NetValue, LoanAmount, Name,
  // LenderName and Sector, so these must stay within that range.
  AddFieldsFromLayouts(cdPLCopy, std::span<const TFieldLayout>(kPropertyLevelFields, 13), {"GrossValue"});
  AddAggregate(cdPLCopy, "TotalNetValue", "Sum(NetValue)");
  AddAggregate(cdPLCopy, "TotalLoanAmount", "Sum(LoanAmount)");
  cdPLCopy.AddIndex("PropertyNameIdx", "Name");
  cdPLCopy.AddIndex("LenderNameIdx", "LenderName");
  cdPLCopy.AddIndex("SectorIdx", "Sector");
  prPLCopy.SetDataSet(&cdPropertyLevelData);

  cdHeadLeases.Name = "cdHeadLeases";
  AddFieldsFromLayouts(cdHeadLeases, {{"PropertyID", fsString, 15, "", nullptr, "", 0},
                                      {"HeadLeaseIndex", fsInteger, 0, "", nullptr, "", 0},
                                      {"HeadLeaseType", fsString, 1, "", nullptr, "", 0},
                                      {"HeadRent", fsFloat, 0, "", nullptr, "", 0},
                                      {"Units", fsInteger, 0, "", nullptr, "", 0}});
  // A calculated field holds no stored data; its value comes from the handler below whenever the
  // row is calculated, so it follows HeadLeaseType and is not to be filled by loading code.
  cdHeadLeases.AddField<TStringField>("TenureDescription", 20).SetFieldKind(TFieldKind::fkCalculated);
  // Type "F" reads Freehold and "L" reads Leasehold. Anything else, including a null or a
  // lower-case letter, gives an empty description, not an error.
  cdHeadLeases.OnCalcFields = [](TDataSet& ds) {
    const std::string type = ds.FieldByName("HeadLeaseType").AsString();
    ds.FieldByName("TenureDescription")
        .SetAsString(type == "F"   ? "Freehold"
                     : type == "L" ? "Leasehold"
                                   : "");
  };

  cdRentBands.Name = "cdRentBands";
  cdRentBandGroups.Name = "cdRentBandGroups";
  cdExpiryBands.Name = "cdExpiryBands";
  cdExpiryBandGroups.Name = "cdExpiryBandGroups";
  // Each live dataset and its cdLoad partner are built by the same call with the same flag, so
  // their columns match and rows can be carried across by field name. Only the live ones receive
  // the OnNewRecord handlers below, so a row appended to a cdLoad dataset does not get an ID from
  // them.
  DefineBands(cdRentBands, true);
  DefineBands(cdLoadRentBands, true);
  DefineBands(cdExpiryBands, false);
  DefineBands(cdLoadExpiryBands, false);
  DefineBandGroups(cdRentBandGroups, false);
  DefineBandGroups(cdLoadRentBandGroups, false);
  DefineBandGroups(cdExpiryBandGroups, true);
  DefineBandGroups(cdLoadExpiryBandGroups, true);
  DefineSaveBands(cdSaveBands);
  DefineSaveBands(cdLoadSaveBands);
  cdRentBandGroups.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("GroupID").SetAsString(MakeUniqueID(4)); };
  cdExpiryBandGroups.OnNewRecord = [](TDataSet& ds) {
    ds.FieldByName("GroupID").SetAsString(MakeUniqueID(4));
    // Gives a new expiry group a usable choice of event from the start, so code that reads the
    // field does not meet a null on a freshly added group.
    ds.FieldByName("ExpiryEventToUse").SetAsInteger(ledtEarliestOfLEandBreak);
  };
  // FSelectedRentGroup is read when the row is inserted, not when the handler is set, so a new
  // band joins whichever group is selected at that time. The selection has to be made before the
  // band is appended; with none, the band gets the member's current value as its GroupID.
  cdRentBands.OnNewRecord = [this](TDataSet& ds) {
    ds.FieldByName("RentBandID").SetAsString(MakeUniqueID(4));
    ds.FieldByName("GroupID").SetAsString(FSelectedRentGroup);
  };
  // The expiry counterpart follows FSelectedExpiryGroup, which is separate from the rent
  // selection, so choosing a rent group does not change where new expiry bands go.
  cdExpiryBands.OnNewRecord = [this](TDataSet& ds) {
    ds.FieldByName("ExpiryBandID").SetAsString(MakeUniqueID(4));
    ds.FieldByName("GroupID").SetAsString(FSelectedExpiryGroup);
  };

  cdCustomFieldNames.Name = "cdCustomFieldNames";
  AddFieldsFromLayouts(cdCustomFieldNames, {{"FieldName", fsString, 100, "Field Name", nullptr, "", 0},
                                            {"UserName", fsString, 100, "User Name", nullptr, "", 0},
                                            {"Format", fsString, 50, "", nullptr, "", 0}});
  // Opening the custom names triggers a reset of the schedule's display names, so labels are
  // refreshed without the opener having to ask. Rows posted after the opening do not fire this
  // event.
  cdCustomFieldNames.AfterOpen = [this](TDataSet&) { ResetScheduleDisplayNames(); };
  AddFieldsFromLayouts(cdOriginalDataLinks, {{"OriginalFieldName", fsString, 100, "", nullptr, "", 0},
                                             {"ScheduleFieldName", fsString, 100, "", nullptr, "", 0},
                                             {"DisplayLabel", fsString, 100, "", nullptr, "", 0}});
  AddFieldsFromLayouts(
      cdSettings, {{"Name", fsString, 50, "", nullptr, "", 0}, {"Value", fsMemo, 0, "", nullptr, "", 0}});
  AddFieldsFromLayouts(cdViews, {{"ViewCode", fsString, 15, "", nullptr, "", 0},
                                 {"GroupName", fsString, 50, "", nullptr, "", 0},
                                 {"EntryName", fsString, 50, "Layout", nullptr, "", 0},
                                 {"Default", fsBoolean, 0, "", nullptr, "", 0},
                                 {"GridIniFile", fsMemo, 0, "", nullptr, "", 0}});
  const char* money = "###,###,###";
  const char* yield = "0.000%;(0.000%);-";
  // Columns appear in the order of the definitions, so the weighted fields added by the loop below
  // and the three after it end up behind these. ID carries kHidden because it only identifies the
  // row.
  AddFieldsFromLayouts(cdScheduleSummary,
                       {{"EntityName", fsString, 50, "Name", nullptr, "", 0},
                        {"ID", fsString, 15, "", nullptr, "", kHidden},
                        {"PropertyCount", fsInteger, 0, "", nullptr, "", 0},
                        {"UnitCount", fsInteger, 0, "", nullptr, "", 0},
                        {"TotalRent", fsFloat, 0, "", nullptr, "", 0},
                        {"TotalGrossRent", fsFloat, 0, "", nullptr, "", 0},
                        {"TotalERV", fsFloat, 0, "", nullptr, "", 0},
                        {"PotentialReversion", fsFloat, 0, "", nullptr, "", 0},
                        {"TotalArea", fsFloat, 0, "Total Area SqFt", nullptr, "", 0},
                        {"VacantArea", fsFloat, 0, "", nullptr, "", 0},
                        {"VacantUnits", fsInteger, 0, "", nullptr, "", 0},
                        {"BrkExpIn12Months", fsInteger, 0, "", nullptr, "", 0},
                        {"ExpiringIn12Months", fsInteger, 0, "Expiry/Break In 12 Months", nullptr, "", 0},
                        {"ReviewIn12Months", fsInteger, 0, "", nullptr, "", 0},
                        {"BreakIn12Months", fsInteger, 0, "", nullptr, "", 0},
                        {"BrkExpIn12MonthsRent", fsFloat, 0, "", nullptr, "", 0},
                        {"ExpiringIn12MonthsRent", fsFloat, 0, "Rent Expiring in 12 Months", nullptr, "", 0},
                        {"ReviewIn12MonthsRent", fsFloat, 0, "Rent For Review in 12 Months", nullptr, "", 0},
                        {"BreakIn12MonthsRent", fsFloat, 0, "", nullptr, "", 0},
                        {"TimeTaken", fsString, 10, "", nullptr, "", 0},
                        {"NetValue", fsFloat, 0, "", money, "", 0},
                        {"GrossValue", fsFloat, 0, "", money, "", 0},
                        {"InitialYield", fsFloat, 0, "", yield, "", 0},
                        {"EquivalentYield", fsFloat, 0, "", yield, "", 0},
                        {"ReversionaryYield", fsFloat, 0, "", yield, "", 0},
                        {"ValuationDate", fsDateTime, 0, "", nullptr, "", 0},
                        {"TotalCarryingCosts", fsFloat, 0, "", nullptr, "", 0},
                        {"AverageUnexpiredTermExpiry", fsFloat, 0, "", nullptr, "", 0},
                        {"AverageUnexpiredTermBreak", fsFloat, 0, "", nullptr, "", 0},
                        {"TotalAreaSqM", fsFloat, 0, "", nullptr, "", 0},
                        {"VacantAreaSqm", fsFloat, 0, "", nullptr, "", 0}});
  // The display format is picked from the name: one that contains "Area", such as WeightedAreaSqM,
  // gets the area format kA1, and the others, such as WeightedRent, get kM. The test is
  // case-sensitive, so a new area field must spell "Area" that way.
  for (const char* w :
       {"WeightedRent", "WeightedERV", "WeightedReversion", "WeightedContractedRent", "WeightedAreaSqM",
        "WeightedAreaSqFt", "WeightedGrossRent", "WeightedCarryingCosts", "WeightedHeadRent"})
    cdScheduleSummary.AddField<TFloatField>(w).SetDisplayFormat(
        std::string(w).find("Area") != std::string::npos ? kA1 : kM);
  AddFieldsFromLayouts(cdScheduleSummary, {{"HeadRent", fsFloat, 0, "", nullptr, "", 0},
                                           {"ArrearsPercOfRent", fsFloat, 0, "", nullptr, "", 0},
                                           {"WeightedContractedReversion", fsFloat, 0, "", nullptr, "", 0}});
  cdScheduleSummary.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("ID").SetAsString(MakeUniqueID(4)); };
  // The exporter is bound to the summary and configured once, here. An option or dataset changed
  // later for a single export stays changed for the next one unless the caller sets it back.
  QuickExcelExport.SetDataSet(&cdScheduleSummary);
  QuickExcelExport.SpreadsheetPosition = TSpreadsheetPosition::spInsertNewWorkbook;
  QuickExcelExport.IncludeDataLabels = true;
  QuickExcelExport.GridLines = TORUGridLines::grNone;
  QuickExcelExport.StartRow = 1;
  QuickExcelExport.StartCol = 1;
  QuickExcelExport.GapAfterTitles = 0;
  QuickExcelExport.ShowExcel = TShowExcel::seAtStart;
  QuickExcelExport.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  QuickExcelExport.PrintToSinglePage = false;
  QuickExcelExport.TotalTagValue = 1;
  QuickExcelExport.NewInstanceOfExcel = false;
  QuickExcelExport.HideFieldsWithCodeInName = false;
  QuickExcelExport.CarriageReturnCharacter = '/';
  AddFieldsFromLayouts(cdCosts, {{"CostID", fsString, 50, "", nullptr, "", 0},
                                 {"LeaseOwnerID", fsString, 50, "", nullptr, "", 0},
                                 {"PropertyID", fsString, 50, "", nullptr, "", 0},
                                 {"CostType", fsString, 1, "", nullptr, "", 0},
                                 {"PercentageOfERV", fsFloat, 0, "", nullptr, "", 0},
                                 {"PercentageOfRent", fsFloat, 0, "", nullptr, "", 0},
                                 {"FixedAmount", fsFloat, 0, "", nullptr, "", 0},
                                 {"DelayInMonths", fsFloat, 0, "", nullptr, "", 0},
                                 {"UntilMonths", fsFloat, 0, "", nullptr, "", 0},
                                 {"CostStartOption", fsString, 20, "", nullptr, "", 0},
                                 {"Revenue", fsString, 1, "", nullptr, "", 0},
                                 {"UntilCode", fsString, 2, "", nullptr, "", 0},
                                 {"DescribedAnnually", fsString, 1, "", nullptr, "", 0},
                                 {"RepeatEveryInMonths", fsFloat, 0, "", nullptr, "", 0},
                                 {"Label", fsString, 50, "", nullptr, "", 0},
                                 {"Notes", fsMemo, 0, "", nullptr, "", 0},
                                 {"AmountPerArea", fsFloat, 0, "", nullptr, "", 0},
                                 {"TotalDeduction", fsFloat, 0, "", nullptr, "", 0},
                                 {"CostStartDate", fsDate, 0, "", nullptr, "", 0},
                                 {"Inflation", fsString, 1, "", nullptr, "", 0},
                                 {"CostCategory", fsString, 50, "", nullptr, "", 0},
                                 {"SortIndex", fsInteger, 0, "", nullptr, "", 0},
                                 {"CostTypeDescription", fsString, 50, "", nullptr, "", 0},
                                 {"TenantName", fsString, 50, "", nullptr, "", 0},
                                 {"UnitName", fsString, 50, "", nullptr, "", 0},
                                 {"ERV", fsFloat, 0, "", nullptr, "", 0},
                                 {"Rent", fsFloat, 0, "", nullptr, "", 0},
                                 {"UnitAreaSqM", fsFloat, 0, "", nullptr, "", 0},
                                 {"CalculationDescription", fsString, 50, "", nullptr, "", 0},
                                 {"EndDate", fsDate, 0, "", nullptr, "", 0},
                                 {"CostStartText", fsString, 20, "", nullptr, "", 0},
                                 {"UntilText", fsString, 20, "", nullptr, "", 0},
                                 {"PropertyLevel", fsString, 1, "", nullptr, "", 0}});
  DefinePacketDatasets();
}

// Rebuilds both lookups from the schedule's current fields, so it can be called again. The map
// holds plain pointers to fields that cdSchedule owns, and must be refilled if those fields are
// ever recreated.
void TdmdPropertyDataset::FillDisplayNames() {
  FScheduleFields.clear();
  // Keys are upper-cased so that lookups ignore case: CurrentRent is stored as CURRENTRENT, and
  // ScheduleField finds it for "currentrent" too.
  for (TField* f : cdSchedule.Fields()) FScheduleFields.emplace(UpperCase(f->FieldName()), f);
  FstrlScheduleDisplayNames.Clear();
  // Stores "name=label" pairs as a snapshot. A label changed after this call shows up in
  // GetDisplayNameForField, which asks the field itself, but not in this list until it is
  // refilled.
  for (const TField* f : cdSchedule.Fields())
    FstrlScheduleDisplayNames.Add(f->FieldName() + "=" + f->DisplayLabel());
}

// The quick way to a schedule field by name in any letter case. A name that is not in the map goes
// to FieldByName, which finds fields added since the last FillDisplayNames and raises an error for
// an unknown name, so callers always get a real field.
TField& TdmdPropertyDataset::ScheduleField(const std::string& name) const {
  const auto it = FScheduleFields.find(UpperCase(name));
  return it != FScheduleFields.end() ? *it->second : cdSchedule.FieldByName(name);
}

// ---- used-field lists ----------------------------------------------------------------------

void TdmdPropertyDataset::ClearUsedFieldLists() {
  FUsedStringFields.Clear();
  FUsedFloatFields.Clear();
  FUsedDateFields.Clear();
  FUsedBooleanFields.Clear();
}

// Records a field name at most once, in order of first use. While FastBuildDatasets is set nothing
// is recorded, so after such a build the lists still show whatever they held before it.
void TdmdPropertyDataset::NoteUsedField(TStringList& list, const std::string& name) {
  if (FastBuildDatasets) return;
  if (list.IndexOf(name) < 0) list.Add(name);
}

// Replaces the recorded names, where AddToUsedFieldLists alone would add to those already there.
void TdmdPropertyDataset::SetUsedFieldLists(const TStringList& names) {
  ClearUsedFieldLists();
  AddToUsedFieldLists(names);
}

// Appends one row per used field to the target, in the order numbers, strings, dates, booleans.
// The target must be open and have FieldName and DisplayName fields. It is not emptied first, so a
// second call on the same target adds the rows again.
void TdmdPropertyDataset::GetListOfUsedFields(TDataSet& target, bool includeNumbers, bool includeStrings,
                                              bool includeDates, bool includeBooleans,
                                              bool keepOnlyEssentialStrings) {
  auto add = [&](const std::string& name) {
    // The label is looked up before Append, so a name that is not a schedule field raises its
    // error without leaving a half-filled row open in the target.
    const std::string label = ScheduleField(name).DisplayLabel();
    target.Append();
    target.FieldByName("FieldName").SetAsString(name);
    target.FieldByName("DisplayName").SetAsString(label);
    target.Post();
  };
  static const char* const kEssential[] = {"Town", "Country", "PropertyName", "LandlordDisplayName",
                                           "TenantDisplayName"};
  if (includeNumbers)
    for (const auto& item : FUsedFloatFields) add(item);
  if (includeStrings) {
    for (const auto& item : FUsedStringFields) {
      // Only strings are thinned out; numbers, dates and booleans are not affected by the flag.
      // With it set, Town is kept while a used string field outside the short list, such as
      // LandlordName, is passed over.
      if (keepOnlyEssentialStrings && std::none_of(std::begin(kEssential), std::end(kEssential),
                                                   [&](const char* e) { return item == e; }))
        continue;
      add(item);
    }
  }
  if (includeDates)
    for (const auto& item : FUsedDateFields) add(item);
  if (includeBooleans)
    for (const auto& item : FUsedBooleanFields) add(item);
}

// ---- custom field names ----------------------------------------------------------------------

void TdmdPropertyDataset::AddCustomFieldName(const std::string& fieldName, const std::string& userName,
                                             const std::string& format) {
  // Resolved first, so an unknown name raises an error before the dataset is created or changed.
  // The field found also serves as the yardstick for the duplicate test below.
  TField& field = ScheduleField(ScheduleFieldForCustomName(fieldName));
  if (!cdCustomFieldNames.Active()) cdCustomFieldNames.CreateDataSet();
  TClientDataSet finder;
  // The search runs on a cloned cursor over the same rows, which leaves the current row of
  // cdCustomFieldNames where the user or caller had it.
  finder.CloneCursor(cdCustomFieldNames, true);
  bool found = false;
  for (finder.First(); !finder.Eof() && !found; finder.Next())
    found =
        SameText(ScheduleFieldForCustomName(finder.FieldByName("FieldName").AsString()), field.FieldName());
  // The first name given to a field wins: a later call for the same field changes nothing and
  // reports nothing. Stored names are mapped to schedule fields before they are compared, so two
  // spellings of one field count as duplicates. A user name equal to the present label is also
  // skipped, as it would rename nothing.
  if (found || userName == field.DisplayLabel()) return;
  cdCustomFieldNames.Append();
  // Keeps the name as the caller gave it, not the schedule field it maps to, so readers of this
  // dataset must apply ScheduleFieldForCustomName again, as the search above does.
  cdCustomFieldNames.FieldByName("FieldName").SetAsString(fieldName);
  cdCustomFieldNames.FieldByName("UserName").SetAsString(userName);
  cdCustomFieldNames.FieldByName("Format").SetAsString(format);
  cdCustomFieldNames.Post();
}

// Pairs the two lists by position, so captions[i] names fieldNames[i]. With reset the custom names
// start afresh; without it the new ones join those present, and fields that already have a custom
// name keep it.
void TdmdPropertyDataset::BuildCustomFieldNames(const TStringList& captions, const TStringList& fieldNames,
                                                bool reset) {
  // Checked before anything is touched, so a bad call leaves the existing names as they were.
  // Extra captions are allowed and ignored: three captions for two fields use the first two.
  if (captions.Count() < fieldNames.Count())
    throw EDatabaseError("The list of captions is shorter than the list of field names");
  cdCustomFieldNames.DisableControls();
  try {
    if (reset || !cdCustomFieldNames.Active()) TdmdCDSUtils::cp_CloseAndCreateDataset(cdCustomFieldNames);
    for (int i = 0; i < fieldNames.Count(); ++i) AddCustomFieldName(fieldNames[i], captions[i], "");
  } catch (...) {
    // DisableControls is counted, so each call needs its EnableControls. The error path must
    // release it as well, or bound controls would stay frozen after one bad field name. Names
    // added before the failure remain.
    cdCustomFieldNames.EnableControls();
    throw;
  }
  cdCustomFieldNames.EnableControls();
}

// ---- the schedule ------------------------------------------------------------------------------

void TdmdPropertyDataset::cdScheduleNewRecord(TDataSet& ds) {
  ds.FieldByName("ID").SetAsString(MakeUniqueID(4));
}

void TdmdPropertyDataset::ResetCDSchedule() {
  if (cdSchedule.Active()) cdSchedule.Close();
  // Clears the chosen index while the dataset is closed, so the recreated schedule does not come
  // up in the order that was last selected.
  cdSchedule.SetIndexName("");
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdSchedule);
}

// Closes the listed datasets if they are open but leaves their fields, indexes and handlers
// defined, so they can be opened again. ResetCDSchedule, in contrast, leaves the schedule open and
// ready for rows.
void TdmdPropertyDataset::ClearSchedule() {
  for (TClientDataSet* ds : {&cdSchedule, &cdEvents, &cdEventsDisplay, &cdCustomFieldNames, &cdSettings,
                             &cdScheduleSummary, &cdViews})
    if (ds->Active()) ds->Close();
}

// An unknown field returns its own name instead of raising an error as ScheduleField does, so the
// result can always be shown as a caption.
std::string TdmdPropertyDataset::GetDisplayNameForField(const std::string& fieldName) const {
  const TField* f = cdSchedule.FindField(fieldName);
  return f ? f->DisplayLabel() : fieldName;
}

namespace {

// Adds up the rows the dataset currently shows, so an active filter narrows the total. A null
// counts as 0: rows of 100, null and 50 give 150. The scan leaves the cursor at the end, and
// callers that care about the current row must deal with that.
double TotalOf(TDataSet& ds, const std::string& fieldName) {
  double total = 0;
  // A closed dataset totals 0, and this returns before the field is looked up, so a misspelt field
  // name goes unnoticed until the dataset is open.
  if (!ds.Active()) return 0;
  TField& f = ds.FieldByName(fieldName);
  for (ds.First(); !ds.Eof(); ds.Next()) total += f.AsFloat();
  return total;
}

}  // namespace

double TdmdPropertyDataset::GetTotalForFloatField(const std::string& fieldName) {
  // Bound controls would otherwise follow the cursor through every row of the scan.
  ControlsSuspended suspend(cdSchedule);
  return TotalOf(cdSchedule, fieldName);
}

double TdmdPropertyDataset::GetTotalForFloatFieldForCopy(const std::string& fieldName) {
  return TotalOf(cdScheduleCopy, fieldName);
}

// Sorts the copy by a semicolon-separated field list, without a predefined index. This takes the
// place of any named index selected on the copy, so code that relied on PropertyIdx or
// UseCategoryIdx must select it again.
void TdmdPropertyDataset::SetCopyTempIndex(const std::string& fieldList) {
  cdScheduleCopy.SetIndexFieldNames(fieldList);
}

// Tells whether a field is filled in all, some or none of the rows. The name is resolved before
// the open check, so an unknown field raises an error even when the schedule is closed.
TFieldHasData TdmdPropertyDataset::HasStringFieldAnyData(const std::string& fieldName) {
  TField& f = ScheduleField(fieldName);
  if (!cdSchedule.Active()) return fhdEmpty;
  ControlsSuspended suspend(cdSchedule);
  bool someFilled = false;
  bool someEmpty = false;
  for (cdSchedule.First(); !cdSchedule.Eof(); cdSchedule.Next()) {
    (f.AsString().empty() ? someEmpty : someFilled) = true;
    // One filled and one empty row settle the answer, so the scan stops there: values "A", "" end
    // at the second row as fhdPartial.
    if (someFilled && someEmpty) return fhdPartial;
  }
  // Reached only when the rows were all alike. With no rows at all neither flag is set and the
  // answer is fhdEmpty, the same as for a closed schedule.
  return someFilled ? fhdFull : fhdEmpty;
}

void TdmdPropertyDataset::SetStringFieldToValue(const std::string& fieldName, const std::string& text) {
  TField& f = ScheduleField(fieldName);
  if (!cdSchedule.Active()) return;
  // Each row is edited and posted separately, so the BeforePost and AfterPost handlers of the
  // schedule run once per row. On a large schedule their work is the main cost to keep in mind
  // when changing them.
  ForEachRow(cdSchedule, [&] {
    cdSchedule.Edit();
    SetTextCut(f, text);
    cdSchedule.Post();
  });
}
