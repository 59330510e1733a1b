// Building the schedule from a source dataset through a field mapping, and
// the prepared mappings for known sources.

#include "common/ORULib.h"
#include "data/dmCDSUtils.h"
#include "data/schedule/ScheduleRowAccess.h"
#include "data/schedule/dmPropertyDataset.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <optional>

namespace {

// Fills the schedule row by row from a source dataset, using a mapping that names the source
// column for each schedule field. A build call sets the loading flag and enters
// BuildScheduleFromSource, which stores source and mapping in members, then appends one row per
// source record and lets FillRowFromSource walk the table of mapping members. The readers work on
// those stored members and share a column cache, so the source has to be set before they run. The
// GetScheduleConfig methods prepare mappings for known sources, and two of the build calls use
// them directly.
constexpr double kSquareFeetPerSquareMetre = 10.763910416709722;
// Reciprocal of the factor above, so the two must change together. 1000 square feet become
// 92.90304 square metres, and multiplying by the other factor gives 1000 again.
constexpr double kSquareMetresPerSquareFoot = 0.09290304;

// Integer fields that take a number truncated toward zero; the others round half to even.
constexpr const char* kTruncatedIntegers[] = {
    "GeoAccuracy",     "DataSetIndex",          "NewContracts",        "SecureDeskCount",
    "HeadCountOffice", "HeadCountSecureOffice", "HeadCountIndustrial", "HeadCountRetail",
    "HeadCountOther",  "BreakNoticeInMonths",   "DeskCount",           "LastTenantContactImageIndex",
    "VoidInMonths"};

// Float fields take the value as it is. For an integer field the target's name decides the
// rounding: 3.5 becomes 3 in DeskCount but 4 in an integer field that is not in the list, while
// 2.5 becomes 2 either way.
void SetNumber(TField& f, double v) {
  if (!IsIntegerType(f.DataType())) {
    f.SetAsFloat(v);
    return;
  }
  bool truncate = false;
  for (const char* name : kTruncatedIntegers) truncate = truncate || SameText(name, f.FieldName());
  const double whole = truncate ? std::trunc(v) : std::nearbyint(v);
  // The check runs on the rounded value, so 2147483647.4 still fits. It must come before the cast,
  // because converting an out-of-range double to int is undefined in C++. NaN would pass both
  // comparisons and is caught by isfinite alone. The exception ends the whole build, not just this
  // row.
  if (!std::isfinite(whole) || whole < -2147483648.0 || whole > 2147483647.0)
    throw EDatabaseError("The value " + FloatToStr(v) + " does not fit the field '" + f.FieldName() + "'");
  f.SetAsInteger(static_cast<int>(whole));
}

}  // namespace

// ---- the readers ----------------------------------------------------------------------------------

TField* TdmdPropertyDataset::MappedColumn(const std::string& column, const std::string& fieldName,
                                          bool note) {
  // An unmapped field has an empty column name and yields no field, which the readers turn into an
  // empty or zero value.
  if (column.empty() || !fOriginalData) return nullptr;
  const std::string key = UpperCase(column);
  const auto it = FBuildFieldList.find(key);
  // A hit returns before the noting below, so only the lookup that fills the cache can note a
  // field. When two schedule fields share a column, the second one takes this path.
  if (it != FBuildFieldList.end()) return it->second;
  TField* f = fOriginalData->FindField(column);
  // A column the source lacks is cached too, as a null pointer, so it is not searched for again on
  // each row.
  FBuildFieldList.emplace(key, f);
  if (f && note) NoteUsedField(FUsedStringFields, fieldName);
  return f;
}

std::string TdmdPropertyDataset::ReadMappedString(const std::string& column, const std::string& fieldName,
                                                  bool note) {
  TField* f = MappedColumn(column, fieldName, note);
  if (!f) return std::string();
  std::string text = f->AsString();
  // Links are recorded only for values that carry something; an empty text leaves no trace of its
  // column.
  if (!text.empty()) AddOriginalDataLink(fieldName, column, f->DisplayLabel());
  return text;
}

double TdmdPropertyDataset::ReadMappedFloat(const std::string& column, const std::string& fieldName,
                                            bool note) {
  TField* f = MappedColumn(column, fieldName, note);
  // A missing column and a stored zero give the caller the same 0, and neither leaves a link.
  if (!f) return 0;
  const double v = f->AsFloat();
  if (v != 0) AddOriginalDataLink(fieldName, column, f->DisplayLabel());
  return v;
}

// Gives an empty variant for an unmapped or missing column, a null, a value that cannot be
// converted and a date that is not finite. The link is added after all these checks, so it stands
// for a usable date.
TVariant TdmdPropertyDataset::ReadMappedDate(const std::string& column, const std::string& fieldName,
                                             bool note) {
  TField* f = MappedColumn(column, fieldName, note);
  if (!f || f->IsNull()) return TVariant();
  TVariant v;
  try {
    v = TVariant::FromDateTime(f->AsDateTime());
  } catch (const std::exception&) {
    // An unreadable date costs its own cell and lets the build go on, unlike a number that does
    // not fit, which stops it.
    return TVariant();
  }
  if (!std::isfinite(v.AsFloat())) return TVariant();
  AddOriginalDataLink(fieldName, column, f->DisplayLabel());
  return v;
}

// Looks the column up directly, without the cache and without noting the field. The link is added
// for false as well, since false is a real answer here and not a sign of a missing value.
bool TdmdPropertyDataset::ReadMappedBoolean(const std::string& column, const std::string& fieldName) {
  if (column.empty() || !fOriginalData) return false;
  TField* f = fOriginalData->FindField(column);
  if (!f) return false;
  const bool v = f->AsBoolean();
  AddOriginalDataLink(fieldName, column, f->DisplayLabel());
  return v;
}

// ---- the build ------------------------------------------------------------------------------------

double TdmdPropertyDataset::Area(const std::string& ownColumn, const std::string& otherColumn,
                                 const char* fieldName, double otherToOwn) {
  // The choice depends on whether the column is mapped, not on what it holds. A mapped column that
  // is absent from the source or holds 0 gives 0, even if the other unit has a value.
  if (!ownColumn.empty()) return ReadMappedFloat(ownColumn, fieldName, true);
  // Reached when only the other unit is mapped: with AreaSqFtField alone set and 2000 in it,
  // AreaSqFt gets 2000 and AreaSqM gets 185.80608. The link then names the other unit's column.
  if (!otherColumn.empty()) return ReadMappedFloat(otherColumn, fieldName, true) * otherToOwn;
  return 0;
}

// Driven by the table from ScheduleConfigMembers: each entry pairs a mapping member with a
// schedule field and a kind that selects the reader. The schedule must already be in insert or
// edit state, because this method neither appends nor posts.
void TdmdPropertyDataset::FillRowFromSource() {
  int count = 0;
  const TScheduleConfigMember* members = ScheduleConfigMembers(count);
  const TScheduleConfig& c = fScheduleConfig;
  for (int i = 0; i < count; ++i) {
    const TScheduleConfigMember& m = members[i];
    // Member is a pointer to a string member of the mapping, so this fetches the source column
    // name for the entry.
    const std::string& column = c.*m.Member;
    switch (m.Kind) {
      case TScheduleMemberKind::S:
        ScheduleField(m.ScheduleField).SetText(ReadMappedString(column, m.NotedName, m.Noted));
        break;
      case TScheduleMemberKind::N:
        SetNumber(ScheduleField(m.ScheduleField), ReadMappedFloat(column, m.NotedName, m.Noted));
        break;
      case TScheduleMemberKind::D:
        ScheduleField(m.ScheduleField).SetValue(ReadMappedDate(column, m.NotedName, m.Noted));
        break;
      case TScheduleMemberKind::B:
        ScheduleField(m.ScheduleField).SetAsBoolean(ReadMappedBoolean(column, m.NotedName));
        break;
      // The two area kinds ignore the entry's own column and pass both area columns to Area, which
      // chooses between them.
      case TScheduleMemberKind::F:
        ScheduleField("AreaSqFt")
            .SetAsFloat(Area(c.AreaSqFtField, c.AreaSqMField, "AreaSqFt", kSquareFeetPerSquareMetre));
        break;
      case TScheduleMemberKind::M:
        ScheduleField("AreaSqM").SetAsFloat(
            Area(c.AreaSqMField, c.AreaSqFtField, "AreaSqM", kSquareMetresPerSquareFoot));
        break;
      case TScheduleMemberKind::R: {
        // Read as text and then converted, so the source column need not be numeric. Noting is
        // turned off in the reader because it is done below, in the list of float fields and for a
        // non-zero result only.
        const double v = CleanStrToFloat(ReadMappedString(column, "ReviewPatternYears", false));
        if (v != 0) NoteUsedField(FUsedFloatFields, "ReviewPatternYears");
        ScheduleField("ReviewPatternYears").SetAsFloat(v);
        break;
      }
      // Members of this kind have no value to copy here; the case keeps them out of the row.
      case TScheduleMemberKind::Z:
        break;
    }
  }
}

// With reset the schedule, the events, the custom field names and the lists of used fields start
// afresh; without it the rows are appended to what is there. The mapping is copied, but the source
// is kept by address, so it must outlive its use through fOriginalData.
void TdmdPropertyDataset::BuildScheduleFromSource(TDataSet& source, const TScheduleConfig& config,
                                                  bool reset) {
  fScheduleConfig = config;
  fOriginalData = &source;
  // The cached pointers belong to the fields of one source and would be wrong for another.
  FBuildFieldList.clear();
  // Optional so that these views are suspended only on a reset, yet stay suspended until the
  // method returns and not just to the end of the if block.
  std::optional<ControlsSuspended> eventViews, displayViews, sourceViews;
  TBookmark sourceMark;
  if (reset) {
    cdSchedule.Close();
    // Aggregates stay off while rows are appended and are switched on once after the loop, which
    // avoids recalculating them for each row.
    cdSchedule.SetAggregatesActive(false);
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdEvents);
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdEventsDisplay);
    eventViews.emplace(cdEvents);
    displayViews.emplace(cdEventsDisplay);
    cdPropertyLevelData.Close();
    cdPropertyLevelData.FieldDefs().Clear();
    TdmdCDSUtils::cp_CloseAndCreateDataset(cdCustomFieldNames);
    ClearUsedFieldLists();
    sourceViews.emplace(source);
    // The position is saved only on a reset and for a source that is already open. Otherwise the
    // mark stays empty and the source is not moved back.
    if (source.Active()) sourceMark = source.GetBookmark();
    ResetCDSchedule();
  } else if (!cdSchedule.Active()) {
    ResetCDSchedule();
  }
  // Put back in every case: the schedule on its first row, the source on
  // its bookmark, every view resumed, the column cache freed.
  struct Finish {
    TdmdPropertyDataset& pd;
    TDataSet& source;
    TBookmark& mark;
    // Runs on normal return and on an exception alike. A destructor must not let an exception out
    // while another one is unwinding, as that would end the program.
    ~Finish() {
      try {
        // The schedule is still in insert state if filling a row threw; the half-filled row is
        // dropped before the cursor moves.
        if (pd.cdSchedule.State() == TDataSetState::dsInsert ||
            pd.cdSchedule.State() == TDataSetState::dsEdit)
          pd.cdSchedule.Cancel();
        if (pd.cdSchedule.Active()) pd.cdSchedule.First();
        if (!mark.IsEmpty() && source.Active() && source.BookmarkValid(mark)) source.GotoBookmark(mark);
      } catch (...) {
        // a failure while putting back must not hide the build's own failure
      }
      source.FreeBookmark(mark);
      pd.FBuildFieldList.clear();
    }
  };
  ControlsSuspended scheduleViews(cdSchedule);
  ControlsSuspended b1(cdRentBands), b2(cdRentBandGroups), b3(cdExpiryBands), b4(cdExpiryBandGroups);
  // Declared after the suspended views and therefore destroyed before them, so the cursors are
  // back in place when the views resume.
  Finish finish{*this, source, sourceMark};
  if (!source.Active()) source.Open();
  source.First();
  // Done for added data too, so the links describe the latest build and not the earlier ones.
  TdmdCDSUtils::cp_CloseAndCreateDataset(cdOriginalDataLinks);
  while (!source.Eof()) {
    // Taken before Append so that the new row is not counted.
    const int already = cdSchedule.RecordCount();
    cdSchedule.Append();
    FillRowFromSource();
    TField& unitIndex = ScheduleField("UnitIndex");
    // Rows without an index get their position in steps of ten: 0, 10, 20. When adding to a
    // schedule of 5 rows the first new one gets 50. An index mapped from the source is kept unless
    // it is 0.
    if (unitIndex.AsInteger() == 0) unitIndex.SetAsInteger(10 * already);
    cdSchedule.Post();
    source.Next();
  }
  cdSchedule.SetAggregatesActive(true);
  if (!FastBuildDatasets) BuildAdditionalData();
}

void TdmdPropertyDataset::BuildDataSets(TDataSet& source, const TScheduleConfig& config) {
  {
    // The inner block ends the loading scope before the changed flag is cleared.
    FlagScope loading(LoadingData, true);
    BuildScheduleFromSource(source, config, true);
  }
  // Cleared last, so a change flagged during the build does not count as an edit. If the build
  // throws, this is not reached and the flag keeps its value.
  FDataHasChangedAfterLoading = false;
}

// Same path as BuildDataSets but without the reset, so existing rows and used-field lists are
// kept.
void TdmdPropertyDataset::AddToDataSets(TDataSet& source, const TScheduleConfig& config) {
  {
    FlagScope loading(LoadingData, true);
    BuildScheduleFromSource(source, config, false);
  }
  FDataHasChangedAfterLoading = false;
}

void TdmdPropertyDataset::BuildDataSetsFromUnitSchedule(TDataSet& source) {
  TScheduleConfig config = GetScheduleConfigForUnitSchedule();
  config.Dataset = &source;
  BuildDataSets(source, config);
}

// The second argument is ignored. The fast flag covers the whole build, which therefore skips
// BuildAdditionalData.
void TdmdPropertyDataset::BuildDataSetsFromTenancySearchSQL(TDataSet& source, bool) {
  TScheduleConfig config;
  GetScheduleConfigForTenancySearch(config);
  config.Dataset = &source;
  FlagScope fast(FastBuildDatasets, true);
  BuildDataSets(source, config);
}

// ---- prepared mappings --------------------------------------------------------------------------

void TdmdPropertyDataset::GetScheduleConfigForTenancySearch(TScheduleConfig& config) const {
  // The caller's mapping may have been used before, so its names are cleared first; the other
  // prepared mappings start from a new object.
  ClearScheduleConfigNames(config);
  config.BuildEventsDataset = true;
  config.PropertyNameField = "ShortName";
  config.Address1Field = "Address1";
  config.Address2Field = "Address2";
  config.TownField = "Town";
  config.CountyField = "PostalCounty";
  config.CountryField = "Country";
  config.PostCodeField = "PostCode";
  config.LatitudeField = "Latitude";
  config.LongitudeField = "Longitude";
  config.PrimaryUseField = "PrimaryUse";
  config.TenancyCodeField = "TenancyCode";
  config.UnitNameField = "UnitName";
  config.VacantField = "CurrentlyVacant";
  config.TenantNameField = "CompanyName";
  config.ClientIDField = "PropertyExternalReference";
  config.TenantUsageField = "TenantUsage";
  config.LandlordNameField = "LandLord";
  config.LeaseEndField = "LeaseEnd";
  config.LeaseStartField = "LeaseStart";
  config.LeaseLengthField = "LeaseLength";
  config.LeaseTypeField = "LeaseType";
  config.LeaseCategoryField = "LeaseCategory";
  config.NextReviewField = "NextReview";
  config.ReviewPatternYearsField = "RR_Period";
  config.NextBreakField = "NextBreak";
  config.CurrencyField = "CurrencyCode";
  config.CurrentRentField = "CurrentRent";
  config.ERVField = "ERVSay";
  config.FRIField = "FRI";
  config.TurnoverField = "Turnover";
  // Square feet are the only area mapped here; Area derives the square metres from this column.
  config.AreaSqFtField = "CurrentArea";
  config.EstateIDField = "EstateCode";
  config.CurrentRateField = "CurrentRate";
  config.AnnualRatesLiabilitiesField = "AnnualRatesLiabilities";
  config.EffectiveDateField = "EffectiveDate";
  config.ServiceChargePayableField = "AnnualServiceCharge";
  config.InsurancePayableField = "AnnualInsuranceCost";
  config.Outside1954ActField = "Outside1954Act";
  config.Category1Field = "Category1";
  config.Category2Field = "Category2";
  config.Category3Field = "Category3";
  config.Category4Field = "Category4";
  config.TeamCodeField = "TeamCode";
  config.NotesField = "Notes";
  config.UnitExternalReferenceField = "ExternalReference";
  config.NumericCustomField1Field = "CurrencyField01";
  config.NumericCustomField2Field = "CurrencyField02";
  config.NumericCustomField3Field = "CurrencyField03";
  config.NumericCustomField4Field = "CurrencyField04";
  config.NumericCustomField5Field = "CurrencyField05";
  config.NumericCustomField6Field = "CurrencyField06";
  config.NumericCustomField7Field = "CurrencyField07";
  config.NumericCustomField8Field = "CurrencyField08";
  // The member names carry a leading zero only at 09, whereas the source columns use two digits
  // throughout.
  config.NumericCustomField09Field = "CurrencyField09";
  config.NumericCustomField10Field = "CurrencyField10";
  config.NumericCustomField11Field = "CurrencyField11";
  config.NumericCustomField12Field = "CurrencyField12";
  config.NumericCustomField13Field = "CurrencyField13";
  config.NumericCustomField14Field = "CurrencyField14";
  config.NumericCustomField15Field = "CurrencyField15";
  config.NumericCustomField16Field = "CurrencyField16";
  config.NumericCustomField17Field = "CurrencyField17";
  config.NumericCustomField18Field = "CurrencyField18";
  config.NumericCustomField19Field = "CurrencyField19";
  config.NumericCustomField20Field = "CurrencyField20";
  config.TenantArrears = "TenantArrears";
  config.ConditionRiskField = "Void_Condition";
  config.CreditRiskField = "CreditRisk";
  config.FitOutBandField = "FitOutBand";
  config.DandBFinancialStrengthField = "DandBFinancialStrength";
  config.DandBRiskIndicatorField = "DandBRiskIndicator";
  config.DandBMaxCreditField = "DandBMaxCredit";
  config.FellVacantDateField = "AvailableFrom";
  config.PotentialVoidYNField = "Void_PotentialVoid";
  config.PotentialVoidDateField = "Void_PotentialDate";
  config.VoidLettingStatusField = "LettingStatusCalc";
  config.VoidNewRentField = "Void_NewRent";
  config.RiskScoreBandField = "RiskScoreBand";
  config.ExcludeFromDashboardsField = "ExcludeFromDashboards";
  config.LandT1954Field = "LandT1954";
  config.LastTenantContactField = "LastTenantContact";
  config.LastTenantContactByField = "LastTenantContactBy";
  config.InvestmentManagerField = "InvestmentManager";
  config.LettingsManagerField = "LettingsManager";
  config.PropertyManagerField = "PropertyManager";
  config.FacilitiesManagerField = "FacilitiesManager";
  config.MoreSpaceNeededField = "Survey_MoreSpaceNeeded";
  config.ExtendLeaseField = "Survey_ExtendLease";
  config.EPCGradingField = "Grading";
  config.OpenDilapsField = "OpenDilaps";
  config.LastTenantContactImageIndexField = "LastTenantContactImageIndex";
}

// Sets neither area column; with both names empty, Area gives 0 for both units.
TScheduleConfig TdmdPropertyDataset::GetScheduleConfigForTolvarSearch() const {
  TScheduleConfig config;
  config.PropertyNameField = "PropertyName";
  config.Address1Field = "Address_1";
  config.Address2Field = "Address_2";
  config.TownField = "Town";
  config.PostCodeField = "PostCode";
  config.CountryField = "Country";
  config.UnitNameField = "Unit_Description";
  config.TenantNameField = "TenantName";
  config.LeaseEndField = "LEASE_END_DATE";
  config.LeaseStartField = "LEASE_START_DATE";
  config.NextReviewField = "NextReview";
  config.ReviewPatternYearsField = "REVIEW_CYCLE";
  config.CurrentRentField = "CurrentRent";
  config.ERVField = "RENTAL_VALUE";
  config.CovenantDescriptionField = "CovenantName";
  config.TeamCodeField = "PortfolioName";
  return config;
}

TScheduleConfig TdmdPropertyDataset::GetScheduleConfigForUnitSchedule() const {
  TScheduleConfig config;
  config.TenantNameField = "Tenant";
  config.UnitNameField = "UnitName";
  // AreaSqM is mapped below as well, so neither unit is converted: a row with 1000 here and 0
  // there keeps 0 square metres.
  config.AreaSqFtField = "AreaSqFt";
  config.CurrentRentField = "CurrentRent";
  config.RentPSFField = "RentPSF";
  config.ERVField = "ERV";
  config.ERVPSFField = "ERVpsf";
  config.UseTypeField = "Use";
  config.LeaseStartField = "LeaseStart";
  config.NextReviewField = "NextReview";
  config.ReviewTypeField = "ReviewTerms";
  config.NextBreakField = "NextBreak";
  config.BreakTermsField = "BreakTerms";
  config.LeaseEndField = "LeaseExpiry";
  config.RentDepositField = "RentDeposit";
  config.LandT1954Field = "LandT1954";
  config.EstateIDField = "EstateCode";
  config.ContractedRentField = "ContractedRent";
  config.RentStartField = "RentStartDate";
  config.AdditionalClientRefField = "Property_ExternalReference";
  config.ServiceChargePayableField = "AnnualServiceCharge";
  config.AnnualRatesLiabilitiesField = "AnnualRatesLiability";
  config.InsurancePayableField = "AnnualInsuranceCost";
  config.CarryingCostsField = "TotalCarryingCost";
  config.NotesField = "Notes";
  config.ReviewPatternYearsField = "ReviewFrequency";
  config.AreaVacantField = "VacantArea";
  config.LeaseLengthField = "LeaseLength";
  config.TenancyCodeField = "TenancyCode";
  config.UnitExternalReferenceField = "UnitExternalReference";
  config.AreaSqMField = "AreaSqM";
  config.VacantField = "Vacant";
  config.Address1Field = "Property_Address1";
  config.Address2Field = "Property_Address2";
  config.TownField = "Property_Town";
  config.PostCodeField = "Property_PostCode";
  config.CountryField = "Property_Country";
  // A 0 here counts as no index, so the build replaces it with the row's position times ten.
  config.UnitIndexField = "PrintOrder";
  config.ParkingField = "CarParkingSpaces";
  // Each uplift is an amount and a date under the same number; keep the pairs together when
  // changing them.
  config.UpliftAmount1Field = "FixedUplift1Amount";
  config.Uplift1Field = "FixedUplift1Date";
  config.UpliftAmount2Field = "FixedUplift2Amount";
  config.Uplift2Field = "FixedUplift2Date";
  config.UpliftAmount3Field = "FixedUplift3Amount";
  config.Uplift3Field = "FixedUplift3Date";
  return config;
}

TScheduleConfig TdmdPropertyDataset::GetScheduleConfigForPropertySearch() const {
  TScheduleConfig config;
  config.BuildEventsDataset = true;
  config.PropertyNameField = "ShortName";
  config.Address1Field = "Address1";
  config.Address2Field = "Address2";
  config.Address3Field = "Address3";
  config.TownField = "Town";
  config.CountryField = "Country";
  config.PostCodeField = "PostCode";
  config.FullAddressField = "FullAddress";
  config.LatitudeField = "Latitude";
  config.LongitudeField = "Longitude";
  config.PrimaryUseField = "PrimaryUse";
  config.TenancyCodeField = "TenancyCode";
  config.UnitNameField = "UnitName";
  config.VacantField = "CurrentlyVacant";
  config.TenantNameField = "TenantName";
  // The same source column also feeds UnitExternalReferenceField below, whereas the tenancy search
  // has a separate column for each.
  config.ClientIDField = "ExternalReference";
  config.TenantUsageField = "TenantUsage";
  config.LandlordNameField = "LandLordName";
  config.Property_PercentageOwned = "PercentageOwned";
  config.LeaseEndField = "LeaseEnd";
  config.LeaseStartField = "LeaseStart";
  config.LeaseTypeField = "LeaseType";
  config.NextReviewField = "NextReview";
  config.ReviewPatternYearsField = "RR_Period";
  config.NextBreakField = "NextBreak";
  config.CurrencyField = "CurrencyCode";
  config.CurrentRentField = "CurrentRent";
  config.ContractedRentField = "ContractedRent";
  config.ERVField = "ERVSay";
  config.FRIField = "FRI";
  config.AreaSqFtField = "CurrentArea";
  config.EstateIDField = "EstateCode";
  config.CurrentRateField = "CurrentRate";
  // Shares its column with CurrentRateField, so the second read of the two is served from the
  // column cache.
  config.RatepsfField = "CurrentRate";
  config.AnnualRatesLiabilitiesField = "AnnualRatesLiabilities";
  config.EffectiveDateField = "EffectiveDate";
  config.ServiceChargePayableField = "AnnualServiceCharge";
  config.InsurancePayableField = "AnnualInsuranceCost";
  config.NotesField = "Notes";
  config.UnitExternalReferenceField = "ExternalReference";
  config.LandT1954Field = "LandT1954";
  return config;
}
