/*
 * Declares one class that other modules fill, query and save through its public datasets and
 * methods, plus the small records and enums that travel with it. Rows come in from a source
 * dataset read under a TScheduleConfig, from a packet or from the schedule file, and the last two
 * also serve for saving. The band methods share state: choosing a group filters the band datasets,
 * and the Assign methods match the current row against the bands left in view. Bands must
 * therefore be loaded, and a group chosen where one is wanted, before rows are banded.
 */
#pragma once
// TdmdPropertyDataset: the property dataset. A tenancy schedule (cdSchedule,
// one row per let or vacant unit) with its companions: lease events,
// property-level rows, head leases, rent and expiry bands, custom field
// names, source-column links, settings, saved grid layouts and read-only
// copies for analysis. Posting a schedule row completes it (derived figures,
// bands, action flag, data quality). Everything runs on one thread; the
// datasets are owned by the module and live as long as it does.

#include "data/schedule/ScheduleConfig.h"
#include "model/tree/ORUNotify.h"
#include "platform/StringList.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Provider.h"
#include "platform/excel/ORUDataSetToExcel.h"

#include <string>
#include <unordered_map>

// Answer of HasStringFieldAnyData. Three states are needed because a field may be filled in some
// rows and blank in others.
enum TFieldHasData { fhdEmpty, fhdFull, fhdPartial };
enum TMetricOrImperial { moiMetric, moiImperial };
// ltvNotSet is a third state beside the two views. A new module does not start in it but in
// ltvLandlord.
enum TLandlordOrTenantView { ltvLandlord, ltvTenant, ltvNotSet };
// Stored as a number in ExpiryEventToUse of the expiry groups (0 for ledtLeaseEnd, 1 for
// ledtEarliestOfLEandBreak) and saved with the bands. Reordering the values would change the
// meaning of groups already saved.
enum TLeaseEndDataType { ledtLeaseEnd, ledtEarliestOfLEandBreak };
enum TScheduleFilterType { sftNoChange, sftChangedFiltered, sftChangedNoFilter };
enum TRandomDataType { rdtOneProperty, rdtNationalTenant, rdtNationalLandlord };

// Both figures start at 0, so a record that nobody fills reads as zero instead of holding
// undefined values.
struct TAveUnexpTermRecord {
  double LeaseEnd = 0;
  double EarliestOfLEandB = 0;
};

// One source-column link. The three GetOriginalFieldLinkFor... lookups return it by value, so a
// caller may keep or change it without touching cdOriginalDataLinks.
struct TOriginalFieldNameLinkRec {
  std::string OriginalFieldName;
  std::string ScheduleFieldName;
  std::string DisplayLabel;
};

struct THeadLeaseDataRec {
  int Index = 0;
  double HeadRent = 0;
  int UnitCount = 0;
  std::string HeadLeaseType;
  std::string PropID;
  // Assigns a freshly built record, so each member returns to its declared default and a member
  // added later is covered without a change here.
  void Clear() { *this = THeadLeaseDataRec{}; }
};

// The schedule with its used and custom field lists, passed between modules.
struct TPDDataTransferRecord {
  TVariant cdScheduleData;             // the schedule's XML data packet as text
  std::string ExcelFields;             // comma text of schedule field names
  // Must be changed together with ExcelFields: the third caption belongs to the third field name,
  // so inserting into one list alone shifts the pairs after it.
  std::string ExcelFieldsCustomNames;  // comma text of captions, position by position
  std::string UsedFields;              // comma text of used schedule field names
};

struct TPropertyLevelDataRecOld {
  std::string ID;
  std::string Name;
  std::string Sector;
  double PercentageOwned = 0;
  // The dates are plain values, not variants. An unset date is 0, which cannot be told apart from
  // a stored 0.
  TDateTime ValuationDate = 0;
  double NetValue = 0;
  std::string LenderName;
  double LoanAmount = 0;
  double LoanInterestRate = 0;
  TDateTime LoanStartDate = 0;
  TDateTime LoanEndDate = 0;
  std::string LoanType;
};

// The datasets are members held by value, so a reference or TField pointer taken from one of them
// must not be kept beyond the life of the module.
class TdmdPropertyDataset {
 public:
  TdmdPropertyDataset();
  ~TdmdPropertyDataset();
  // A member-by-member copy would carry over the raw TField pointers of FScheduleFields and the
  // band selection, leaving the new module pointing into the datasets of the old one.
  TdmdPropertyDataset(const TdmdPropertyDataset&) = delete;
  TdmdPropertyDataset& operator=(const TdmdPropertyDataset&) = delete;

  // ---- components (declared masters first: details and copies go first)
  TClientDataSet cdSchedule;
  // C++ destroys members in reverse order of declaration, so this nested set and the copies below
  // go while cdSchedule still exists. A new dataset that depends on another belongs below it.
  TClientDataSet cdAccommodation;  // nested in cdSchedule.cdsAccommodation
  TClientDataSet cdScheduleCopy;
  TDataSetProvider prScheduleCopy;
  TClientDataSet cdStatsSchedule;
  TDataSetProvider prStatsSchedule;
  TClientDataSet cdScheduleUtils;
  TClientDataSet cdEvents;
  TClientDataSet cdEventsDisplay;
  TClientDataSet cdEventsCopy;
  TDataSetProvider prEventsCopy;
  TClientDataSet cdPropertyLevelData;
  TClientDataSet cdPLCopy;
  TDataSetProvider prPLCopy;
  TClientDataSet cdHeadLeases;
  // Bands belong to a group through GroupID. Rent bands hold amounts of rent, expiry bands whole
  // years counted from today. The band datasets are often filtered to one group, so clear the
  // filter before reading the bands of all groups.
  TClientDataSet cdRentBands, cdRentBandGroups, cdExpiryBands, cdExpiryBandGroups, cdSaveBands;
  // Staging area for bands that come from elsewhere. LoadBandsFromLoadSaveCDS or MergeBandDatasets
  // fills it, then ImportBandsAfterLoad copies the groups not yet known into the live datasets
  // above. Rows are never banded against these.
  TClientDataSet cdLoadRentBands, cdLoadRentBandGroups, cdLoadExpiryBands, cdLoadExpiryBandGroups,
      cdLoadSaveBands;
  TClientDataSet cdCustomFieldNames;
  TClientDataSet cdOriginalDataLinks;
  TClientDataSet cdScheduleSummary;
  TClientDataSet cdCosts;
  TClientDataSet cdSettings;
  TClientDataSet cdViews;
  TClientDataSet cdTempScheduleLabels;
  TClientDataSet cdSave;                // the one-record packet of the whole module
  TClientDataSet cdSaveOLD;             // the one-record schedule file
  TORUDataSetToExcel QuickExcelExport;  // over cdScheduleSummary
  // The text given to each notification repeats its member name. The compiler does not compare the
  // two, so rename both together.
  TORUNotify ntfEventsBuiltForScheduleRecord{"ntfEventsBuiltForScheduleRecord"};
  TORUNotify ntfStartingEventBuild{"ntfStartingEventBuild"};
  TORUNotify ntfRentBandsRefresh{"ntfRentBandsRefresh"};
  TORUNotify ntfExpiryBandsRefresh{"ntfExpiryBandsRefresh"};
  TORUNotify ntfNewFileLoaded{"ntfNewFileLoaded"};
  TORUNotify ntfDataHasChanged{"ntfDataHasChanged"};
  TORUNotify ntfRedrawMaps{"ntfRedrawMaps"};
  TORUNotify ntfLTViewChange{"ntfLTViewChange"};

  // ---- used-field lists and custom names
  TStringList& UsedStringFields() { return FUsedStringFields; }
  // Like its three neighbours this hands out the list itself, not a copy, so an edit by the caller
  // changes at once what the module counts as used.
  TStringList& UsedFloatFields() { return FUsedFloatFields; }
  TStringList& UsedDateFields() { return FUsedDateFields; }
  TStringList& UsedBooleanFields() { return FUsedBooleanFields; }
  const TStringList& ScheduleDisplayNames() const { return FstrlScheduleDisplayNames; }
  void ClearUsedFieldLists();
  // The caller picks the list that suits the type of the field. The band code, for example, notes
  // "RentBand" in the string list, and only when the row has a band text.
  void NoteUsedField(TStringList& list, const std::string& name);
  void SetUsedFieldLists(const TStringList& names);
  // The first four switches stand in the same order as in the other overload: numbers, strings,
  // dates, booleans. A swapped pair still compiles, so check the order at the call.
  void GetListOfUsedFields(TDataSet& target, bool includeNumbers, bool includeStrings, bool includeDates,
                           bool includeBooleans, bool keepOnlyEssentialStrings);
  void AddCustomFieldName(const std::string& fieldName, const std::string& userName,
                          const std::string& format);
  void BuildCustomFieldNames(const TStringList& captions, const TStringList& fieldNames, bool reset);
  void ResetCDSchedule();
  void ClearSchedule();
  std::string GetDisplayNameForField(const std::string& fieldName) const;
  double GetTotalForFloatField(const std::string& fieldName);
  double GetTotalForFloatFieldForCopy(const std::string& fieldName);
  void SetCopyTempIndex(const std::string& fieldList);
  TFieldHasData HasStringFieldAnyData(const std::string& fieldName);
  void SetStringFieldToValue(const std::string& fieldName, const std::string& text);

  // ---- field names, captions, source links
  bool IsFieldUsed(const std::string& fieldName) const;
  void RefreshUsedFieldsLists(bool flag = false);
  void AddToUsedFieldLists(const TStringList& names);
  void AddToUsedFieldLists(const std::string& name);
  TVariant GetAccommTypeFromField(const std::string& fieldName) const;
  void SetGroup1Caption(const std::string& text);
  void SetGroup2Caption(const std::string& text);
  void SetGroup3Caption(const std::string& text);
  void SetClientIDCaption(const std::string& text);
  void SetUnitRefCaption(const std::string& text);
  // The caption getters return references to the stored text. Copy the string if it must survive a
  // later change of caption.
  const std::string& Group1Caption() const { return FGroup1Caption; }
  const std::string& Group2Caption() const { return FGroup2Caption; }
  const std::string& Group3Caption() const { return FGroup3Caption; }
  const std::string& ClientIDCaption() const { return FClientIDCaption; }
  const std::string& UnitRefCaption() const { return FUnitRefCaption; }
  void SetScheduleFieldNames();
  void ResetScheduleDisplayNames();
  void ResetDisplayLabel(const std::string& fieldName);
  void NewCustomFieldName();
  void DeleteCustomFieldName();
  void ClearAllCustomFieldNames();
  bool DoesScheduleContainCustomFields();
  void CheckForMissingDisplayNames();
  void AddOriginalDataLink(const std::string& scheduleFieldName, const std::string& sourceFieldName,
                           const std::string& sourceLabel);
  TOriginalFieldNameLinkRec GetOriginalFieldLinkForDisplayLabel(const std::string& text);
  TOriginalFieldNameLinkRec GetOriginalFieldLinkForOriginalField(const std::string& text);
  TOriginalFieldNameLinkRec GetOriginalFieldLinkForScheduleField(const std::string& text);
  std::string GuessFieldMappingName(const std::string& fieldName, const std::string& folder) const;
  // The schedule field a custom field name stands for (older spellings such
  // as "DateCustomField01" read as "DateCustomField1"); other names unchanged.
  static std::string ScheduleFieldForCustomName(const std::string& name);

  // ---- bands
  void CreateDefaultRentBandGroup();
  // Appends a new "Standard" group with seven bands at each call and does not look for an existing
  // one. The callers make sure that there are no groups first.
  void CreateDefaultExpiryBandGroup();
  // Takes no group: select one with GetRentBandsForGroup, or create one, before adding bands. With
  // noEndValue set, endValue is ignored and the field stays null.
  void AddRentBand(double startValue, double endValue, const std::string& description, bool noEndValue);
  void AddExpiryBand(double startValue, double endValue, const std::string& description, bool noEndValue);
  // Returns the GroupID of the new group, which is then also the selected one, so bands can be
  // added straight away.
  std::string AddNewRentBandGroup(const std::string& groupName);
  std::string AddNewExpiryBandGroup(const std::string& groupName);
  // Deletes the group and its bands. An unknown ID changes nothing.
  void DeleteRentBandGroup(const std::string& groupID);
  void DeleteExpiryBandGroup(const std::string& groupID);
  // Leaves the new row in insert state for the user to fill. It is not stored until it is posted,
  // which SaveBandDatasets does for a pending row.
  void AddNewRentBand();
  void AddNewExpiryBand();
  void DeleteRentBand();
  void DeleteExpiryBand();
  // Changes only the setting of the group. Rows keep the band they have until they are banded
  // again, for instance by BuildAllExpiryBands.
  void SetExpiryBandEventType(const std::string& groupID, TLeaseEndDataType event);
  // Despite the name nothing is returned: the call moves the group cursor and filters cdRentBands,
  // which also decides the bands that later rows are matched against.
  void GetRentBandsForGroup(const std::string& groupID);
  void GetExpiryBandsForGroup(const std::string& groupID);
  // Edits and posts the schedule rows one after another, so the posting handlers run for each of
  // them. Expect the cost of a full pass.
  void BuildAllRentBands(const std::string& groupID);
  void BuildAllExpiryBands(const std::string& groupID);
  // Not a pure read: when there are no groups yet, the default group and its bands are created in
  // the live datasets before the copy is made.
  void GetRentBandGroupsCDS(TClientDataSet& target);
  void GetExpiryBandGroupsCDS(TClientDataSet& target);
  void GetRentBandsCDS(TClientDataSet& target);
  void GetExpiryBandsCDS(TClientDataSet& target);
  // Packs the four live band datasets into the single record of cdSaveBands in either case. The
  // flag only decides whether that record is also written to the local file.
  void SaveBandDatasets(bool saveLocally);
  // Replaces the live bands and forgets the selected groups. With no readable file the default
  // bands are created, so the module has bands to work with afterwards.
  void LoadBandsLocally();
  // Unpacks cdLoadSaveBands into the staging datasets. Unlike the local load it creates no
  // defaults, so an empty packet yields no groups to import.
  void LoadBandsFromLoadSaveCDS();
  // Adds groups by GroupID and leaves those already present as they are, so running it twice over
  // the same staging data does not double them.
  void ImportBandsAfterLoad();
  // Loads the staging datasets from another module's bands and then imports them. The four
  // arguments have the same type, so keep the order: rent groups, rent bands, expiry groups,
  // expiry bands.
  void MergeBandDatasets(TClientDataSet& rentGroups, TClientDataSet& rentBands, TClientDataSet& expiryGroups,
                         TClientDataSet& expiryBands);
  // The local band file in the settings folder of ProductName.
  std::string LocalBandFileName() const;
  // Band of the current schedule row (the row is in edit or insert state).
  void AssignRentBand();
  // The limits are counted from today, so the same lease can fall in another band on another day.
  // A stored band is as old as the last time it was assigned.
  void AssignExpiryBand();

  // ---- derived figures
  void SetPSMandPSF();
  void BuildAdditionalData();
  void DoAdditionalProcessing();
  TAveUnexpTermRecord GetAverageUnexpiredTerm();
  void ReCalcScheduleCopyEarliestOfBreakAndExpiry(TDateTime dateToUse);
  void SetUpwardsOnlyForAllRecords(bool value);
  // Latitude comes first here, and both values are text. The event methods below take numbers with
  // longitude first.
  void UpdateLatAndLongForProperty(const std::string& propertyName, const std::string& latitude,
                                   const std::string& longitude);
  void RePostAllRows();
  // This and the two switches after it are plain flags without a count. A nested caller that sets
  // one back to false ends the suppression for the outer caller too, so keep the old value and
  // restore it.
  void SetDontDoBeforePostCdSchedule(bool v) { FDontDoBeforePost = v; }
  void SetDontDoAdditionalProcessingWhenPosting(bool v) { FDontDoAdditionalProcessing = v; }
  void SetDontBuildEvents(bool v) { FDontBuildEvents = v; }
  // Per-row values of the current schedule row.
  std::string GetActionFlag() const;
  double GetYearsToNextBreak() const;
  int GetDataQuality() const;
  // Text shown for an action flag of a row with that tenure.
  static std::string ActionFlagDisplayText(const std::string& tenure, const std::string& flag);

  // ---- events
  void BuildEventsFromCDSchedule();
  void BuildEventsFromCDScheduleCopy();
  // Longitude stands before latitude, square metres before square feet and ERV before rent. All
  // six are doubles, so a swapped pair compiles without a warning.
  void AddEventRow(const std::string& recordID, const std::string& eventType, const std::string& country,
                   const std::string& town, const std::string& primaryUse, double longitude, double latitude,
                   const std::string& propertyName, double areaSqM, double areaSqFt, double erv, double rent,
                   TDateTime date, const std::string& unitName, const std::string& landlordName,
                   const std::string& tenantName);
  // Takes exactly the arguments of AddEventRow in the same order, so a call can be turned from one
  // to the other by its name alone.
  void AddEventCopyRow(const std::string& recordID, const std::string& eventType, const std::string& country,
                       const std::string& town, const std::string& primaryUse, double longitude,
                       double latitude, const std::string& propertyName, double areaSqM, double areaSqFt,
                       double erv, double rent, TDateTime date, const std::string& unitName,
                       const std::string& landlordName, const std::string& tenantName);

  // ---- property-level data and lookups
  void BuildPropertyLevelDataFull();
  void SetPropertyLevelIDs();
  int GetPropertyCount();
  std::string GetPropertyName(int index);
  std::string GetPropertyNameForUnit(const std::string& unitName);
  std::string GetPropertyIDFromPropName(const std::string& propertyName);
  std::string GetPropNameFromPropertyID(const std::string& propertyID);
  void CreateScheduleCopy();
  void BuildCachedScheduleCopy();
  // Only drops the flag. The rows in cdScheduleCopy stay as they are.
  void EndCachedScheduleCopy() { FCachedScheduleCopyBuilt = false; }
  double GetTotalRevAdjustmentsForProperty(const std::string& propertyID);

  // ---- property-level rows and copies
  void AddPropertyLevelRow(TClientDataSet& target, const TPropertyLevelDataRecOld& rec);
  // Static: it reads nothing but the row passed in, so it works on the current row of any dataset
  // with the fields it needs.
  static TPropertyLevelDataRecOld PropertyLevelRecFromRow(const TDataSet& row);
  void RefreshCopies();
  void CreatePropertyLevelCopy();
  void SetLinkScheduleCopyToPropertyDataset(bool value);
  bool LinkScheduleCopyToPropertyDataset() const { return FLinkScheduleCopyToPropertyDataset; }

  // ---- filters, selection, lookups, notifications
  void SetcdScheduleFilter(const std::string& filterText, bool rebuild, bool buildDisplayEvents);
  void FilterScheduleForUnitsExcludedFromDashboards();
  void FilterScheduleForVacantUnits();
  void FilterScheduleForExpiriesAndBreaks(int months);
  void FilterScheduleForReviews(int months);
  void SetSelectedFromGroupDataset(const std::string& scheduleIDField, const std::string& groupIDField,
                                   TDataSet& groupDataset);
  void SetCDScheduleFilterForSelected();
  void SetCurrentRecordSelectedField(bool value);
  bool GeocodeIsThereAnyData();
  int GetUnitCountForProperty(const std::string& propertyName);
  int GetUnitCountForProperty(int propertyIndex);
  bool IsUnitPartOfBiggerProperty(const std::string& unitName);
  void DeletePropertyFromCDSchedule(const std::string& propertyLevelID);
  void GetCostsForProperty(const std::string& propertyID, bool withRevenueAdjustments,
                           bool withCapitalExpenditure);
  void GetCostsForTenancy(const std::string& tenancyCode, bool withRevenueAdjustments,
                          bool withCapitalExpenditure);
  void SetGridViews(TDataSet& layouts, const TStringList& viewCodes);
  std::string ReadSetting(const std::string& name, const std::string& defaultValue);
  void WriteSetting(const std::string& name, const std::string& value);
  bool GetIncludePropertyLevelData();
  void SetIncludePropertyLevelData(bool value);
  void SetLandlordOrTenantView(TLandlordOrTenantView view);
  // The edits themselves stay. MergeChangeLog makes them part of the base data and empties the
  // log, so they can no longer be undone through it.
  void DiscardChangeHistory() { cdSchedule.MergeChangeLog(); }
  void SendDataHasChangedMessage();
  void SendNewFileLoadedMessage();
  void SendRedrawMapsMessage();

  // ---- packets and the schedule file
  // Writes the whole module as one packet into the field "cdPropertyData"
  // of the target's current record, and reads it back.
  void SaveDataToCDS(TDataSet& target);
  void LoadDataFromCDS(TDataSet& source);
  // The schedule file: the schedule's XML data scrambled, with the used-field
  // lists and the title. Written to a temporary file renamed over the target.
  void SaveScheduleToXMLFile(const std::string& fileName);
  void LoadScheduleFromXMLFile(const std::string& fileName);
  void GetPropertyDatasetData(TPDDataTransferRecord& rec);
  void SetPropertyDatasetData(const TPDDataTransferRecord& rec);

  // ---- building from a source dataset
  void BuildDataSets(TDataSet& source, const TScheduleConfig& config);
  void AddToDataSets(TDataSet& source, const TScheduleConfig& config);
  void GetScheduleConfigForTenancySearch(TScheduleConfig& config) const;
  TScheduleConfig GetScheduleConfigForTolvarSearch() const;
  TScheduleConfig GetScheduleConfigForUnitSchedule() const;
  TScheduleConfig GetScheduleConfigForPropertySearch() const;
  void BuildDataSetsFromUnitSchedule(TDataSet& source);
  void BuildDataSetsFromTenancySearchSQL(TDataSet& source, bool fastBuild);
  std::string ReadMappedString(const std::string& column, const std::string& fieldName, bool note);
  double ReadMappedFloat(const std::string& column, const std::string& fieldName, bool note);
  // Returns a variant where the text and number readers return plain values, because a variant can
  // also be null and a missing date would otherwise look like day 0.
  TVariant ReadMappedDate(const std::string& column, const std::string& fieldName, bool note);
  bool ReadMappedBoolean(const std::string& column, const std::string& fieldName);
  const TScheduleConfig& ScheduleConfig() const { return fScheduleConfig; }

  // ---- merging
  void MergeData(TdmdPropertyDataset& source, const std::string& dataSetName);
  void GetListOfUsedFields(TStringList& list, bool numeric, bool strings, bool dates, bool booleans) const;
  void MergeStringUsedFields(const TStringList& list);
  void MergeFloatUsedFields(const TStringList& list);
  void MergeDateUsedFields(const TStringList& list);
  void MergeBooleanUsedFields(const TStringList& list);
  void SetDataSetNameIfNotAlreadySet(const std::string& name);
  void SetDatasetGroupDetailsForSelection(const std::string& name, int index);
  void SetDatasetInfoForAllRecordsIfNotSet(const std::string& name, int index);
  void MergeCustomFieldNames(TDataSet& customNames);

  // ---- summary statistics
  void GetScheduleSummaryStats(TDataSet& dataset, const std::string& entityName, bool reset);
  void GetScheduleSummaryStats(const std::string& entityName);
  void GetScheduleSummaryStatsForFilter(const std::string& fieldName, const std::string& value);
  void GetScheduleSummaryStatsForFilterGroup(const std::string& fieldName);
  void GetDistinctValuesForStringField(const std::string& fieldName, TStringList& list);
  void ExportScheduleSummaryToExcel();

  // ---- generated sample schedules (seeded from the clock)
  void GenerateRandomData(int rowCount, TRandomDataType type);

  // ---- properties
  TMetricOrImperial MetricOrImperial = moiMetric;
  std::string Title;
  bool IncludePropertyNameInUnitDisplayName = false;
  TScheduleFilterType ScheduleFilterType() const { return FFilterType; }
  void SetScheduleFilterType(TScheduleFilterType t) { FFilterType = t; }
  bool DataHasChangedAfterLoading() const { return FDataHasChangedAfterLoading; }
  void SetDataHasChangedAfterLoading(bool v) { FDataHasChangedAfterLoading = v; }
  // The group the rows were last banded by in a full pass. It is written at the end of
  // BuildAllRentBands, while FSelectedRentGroup changes whenever a group is merely shown.
  std::string CurrentRentBandGroup;
  std::string CurrentExpiryBandGroup;
  bool UpdateRentPercentage() const { return FUpdateRentPercentage; }
  void SetUpdateRentPercentage(bool v) { FUpdateRentPercentage = v; }
  bool LoadingData = false;
  bool FastBuildDatasets = false;
  bool BuildDisplayEvents() const { return FBuildDisplayEvents; }
  void SetBuildDisplayEvents(bool v) { FBuildDisplayEvents = v; }
  bool DontDoBeforePostCdSchedule() const { return FDontDoBeforePost; }
  bool DontDoAdditionalProcessingWhenPosting() const { return FDontDoAdditionalProcessing; }
  bool DontBuildEvents() const { return FDontBuildEvents; }
  TLandlordOrTenantView LandlordOrTenantView() const { return FLandlordOrTenantView; }
  bool SingleProperty = false;
  // Decides the folder of the local band file, so set it before bands are loaded or saved. An
  // empty name leads to the folder "General".
  std::string ProductName;
  bool SafeLoad = false;
  bool RebuildCopyData() const { return FRebuildCopyData; }
  bool CachedScheduleCopyBuilt() const { return FCachedScheduleCopyBuilt; }

 private:
  void DefineDatasets();
  void DefinePacketDatasets();
  void BuildScheduleFromSource(TDataSet& source, const TScheduleConfig& config, bool reset);
  void FillRowFromSource();
  // An area from its own column, else from the other unit's column converted.
  double Area(const std::string& ownColumn, const std::string& otherColumn, const char* fieldName,
              double otherToOwn);
  // The source field of a mapped column through the build's cache (nullptr
  // when the source has none); noted under fieldName when first found.
  TField* MappedColumn(const std::string& column, const std::string& fieldName, bool note);
  void LoadPacketPart(TClientDataSet& target, TDataSet& holder, const char* blobName);
  void RefreshStatsSchedule();
  void cdScheduleBeforePost(TDataSet& ds);
  void cdScheduleAfterPost(TDataSet& ds);
  void cdScheduleNewRecord(TDataSet& ds);
  void cdScheduleAfterOpen(TDataSet& ds);
  void cdPropertyLevelDataAfterScroll(TDataSet& ds);
  void LinkScheduleCopyToCurrentProperty();
  void FillDisplayNames();
  // Returns a reference, so callers have no null to test. The name is plain text that the compiler
  // cannot check, so a misspelling shows up only at run time.
  TField& ScheduleField(const std::string& name) const;
  // Shared by the rent and expiry versions. The ID that ends up in selected may differ from
  // groupID, because an unknown ID leaves the group that is current in groups.
  void SelectBandGroup(TClientDataSet& groups, TClientDataSet& bands, const std::string& groupID,
                       std::string& selected);
  // One pass for both kinds of band: rent is true for rent bands and false for expiry bands.
  void BuildAllBands(bool rent, const std::string& groupID);
  // Pass defaultsWhenEmpty as true only with the live datasets. The defaults are always created
  // there, whatever groups and bands refer to.
  void LoadBandPair(TClientDataSet& holder, TClientDataSet& groups, const char* groupsBlob,
                    TClientDataSet& bands, const char* bandsBlob, bool defaultsWhenEmpty, bool rent);
  void ImportBandGroups(bool rent);
  // Common target of AddEventRow and AddEventCopyRow: the dataset comes first, then their
  // arguments in unchanged order.
  void AddEvent(TClientDataSet& target, const std::string& recordID, const std::string& eventType,
                const std::string& country, const std::string& town, const std::string& primaryUse,
                double longitude, double latitude, const std::string& propertyName, double areaSqM,
                double areaSqFt, double erv, double rent, TDateTime date, const std::string& unitName,
                const std::string& landlordName, const std::string& tenantName);
  void AddEventsForRow(TDataSet& row, bool toCopy);
  void MakeLookupClone();
  void CaptionSetter(std::string& store, const char* fieldName, const std::string& text);
  TOriginalFieldNameLinkRec FindOriginalFieldLink(const char* fieldName, const std::string& text);

  // The schedule's persistent fields by upper-case name; they live as long as the module.
  std::unordered_map<std::string, TField*> FScheduleFields;
  TStringList FstrlScheduleDisplayNames;
  // One list for each kind of field. A name put in the wrong list is not caught by the compiler,
  // as the four have the same type.
  TStringList FUsedStringFields, FUsedFloatFields, FUsedDateFields, FUsedBooleanFields;
  bool FCachedScheduleCopyBuilt = false;
  bool FDataHasChangedAfterLoading = false;
  bool FRebuildCopyData = false;
  // Starts as sftChangedNoFilter and not as sftNoChange, even though no filter has been set yet.
  TScheduleFilterType FFilterType = sftChangedNoFilter;
  bool FUpdateRentPercentage = false;
  bool FBuildingAdditionalData = false;
  bool FDontDoBeforePost = false;
  bool FDontDoAdditionalProcessing = false;
  TLandlordOrTenantView FLandlordOrTenantView = ltvLandlord;
  std::string FGroup1Caption, FClientIDCaption, FGroup3Caption, FUnitRefCaption, FGroup2Caption;
  bool FBuildDisplayEvents = true;
  bool FDontBuildEvents = false;
  bool FLinkScheduleCopyToPropertyDataset = false;
  // Cleared by LoadBandsLocally, since the loaded groups need not include the earlier choice.
  // Creating default bands fills them again.
  std::string FSelectedRentGroup, FSelectedExpiryGroup;  // group whose bands are shown
  TDataSet* fOriginalData = nullptr;                     // source of the last build; not owned
  TScheduleConfig fScheduleConfig;
  // Source columns by upper-case name for one build (null: the source has none).
  std::unordered_map<std::string, TField*> FBuildFieldList;
};
