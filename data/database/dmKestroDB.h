#pragma once
// TdmdKestroDB: the valuation database. Whole valuation files, one summary
// row per property and report group, one per unit; the client datasets the
// database windows show, with their new-record and before-post rules; and
// storing, replacing, locking, loading, searching and deleting.
//
// Every statement carrying user text binds it as a parameter. Storing a
// file is one transaction, and the lock check asks the server, not the rows
// a filtered dataset holds.

#include <memory>
#include <string>
#include <vector>

#include "data/database/DBConnection.h"
#include "data/database/ValuationDetailsForDB.h"
#include "platform/FigureFormat.h"
#include "platform/dataset/ClientDataSet.h"

class TORUPortfolioManager;
class TStringList;

// Money in the database windows, their comparisons and exports: to the penny.
inline constexpr const char* kDBMoneyFormat = FigureFormat::MoneyPence;

inline constexpr const char* kLockedRecordMessage =
    "The record for this property and report group is locked and so cannot be overwritten";
inline constexpr const char* kLockedOnSaveMessage = "This record is locked and so cannot be overwritten";

// Raised when a store meets a locked property row; nothing was written.
class ERecordLocked : public Exception {
 public:
  using Exception::Exception;
};

class TdmdKestroDB {
 public:
  TdmdKestroDB();
  ~TdmdKestroDB();
  TdmdKestroDB(const TdmdKestroDB&) = delete;
  TdmdKestroDB& operator=(const TdmdKestroDB&) = delete;

  // The folder holding DB.ini, with a trailing separator.
  std::string SettingsDirectory;

  // Connects through the data-link file when not connected, creating the
  // tables the database lacks.
  void PrepareDatabase();
  void Connect(const TDBLink& ALink);
  TDBConnection& KestroConnection() { return FConnection; }
  // The data-link path (DB.ini, key UDLPath of section DB).
  std::string DBUDLPathName() const;
  void ExecuteSQL(const std::string& ASQL);

  // ---- datasets
  TClientDataSet cdKestroFiles, cdPropertyValuations, cdUnitValuations, cdAllUnitValuations;
  TClientDataSet cdReportGroups, cdAnalysisGroups, cdValuationGroups, cdCustom;
  TClientDataSet cdAGroup1, cdAGroup2, cdAGroup3, cdAGroup4;
  TClientDataSet& AGroup(int AIndex);  // 1..4

  void OpenAllDataSets();
  void CloseAllDataSets(bool ASaveFirst);
  void SaveData();
  void SaveUnitValuationsCDS() { SaveCDS(cdUnitValuations); }
  void SaveAllUnitValuationsCDS() { SaveCDS(cdAllUnitValuations); }
  void SaveValuationGroupsCDS() { SaveCDS(cdValuationGroups); }
  void GetUnitValuationsForID(const std::string& APropValID);
  // The custom query's text (the administrator's console).
  void SetCustomSQL(const std::string& ASQL);

  // ---- storing
  // The file row, then the summaries, in one transaction; returns the FileID.
  // A locked row for any property and the report group raises ERecordLocked.
  std::string StoreFileInDatabase(TORUPortfolioManager& AManager, TValuationDetailsForDB ADetails,
                                  TStringList* AAuditTrail = nullptr, TStringList* AErrorLog = nullptr);
  std::string SaveFileToDatabase(TORUPortfolioManager& AManager, const TValuationDetailsForDB& ADetails);
  void AddPropertyValuationRecord(const TValuationDetailsForDB& ADetails, TORUPortfolioManager& AManager,
                                  TStringList* AAuditTrail = nullptr, TStringList* AErrorLog = nullptr);
  bool IsRecordForPropAndReportGroupLocked(const std::string& APropertyRef, const std::string& AReportGroup);
  bool RemovePropertyValuationEntryForReportGroupID(const std::string& APropertyRef,
                                                    const std::string& AReportGroupID);
  // Switches Locked of the property row.
  void SetRecordLocked(const std::string& APropertyValuationID, bool ALocked);

  // ---- loading (the caller owns the result; null when not found)
  std::unique_ptr<TORUPortfolioManager> LoadOKFFileFromCurrentPropValRecord(const std::string& ATempDir);
  std::unique_ptr<TORUPortfolioManager> LoadOKFFileFromPropertyValuationID(
      const std::string& APropertyValuationID, const std::string& ATempDir);

  // ---- searching and filters (case-insensitive; '%' is the wildcard)
  void SearchForRecords(const std::string& AValuationGroup, const std::string& AReportGroup,
                        const std::string& APropertyRef);
  void RetrieveAllRecords();
  void FilterOnFileName(const std::string& AText);
  void FilterOnPropertyRef(const std::string& AText);
  void FilterOnUserName(const std::string& AText);
  void RemoveAllFilters();
  void FilterPropValOnPropName(const std::string& AText);
  void FilterPropValOnPropRef(const std::string& AText);
  void FilterPropValOnReportGroup(const std::string& AText);
  void FilterAllUnitValuationsOnPropertyID(const std::vector<std::string>& AIDs);

  // ---- deleting
  void AdvancedDelete(const std::string& AReportGroup, bool AOnlyUnlockedRecords);
  void DeleteAllValuationsInDB();   // property and unit rows
  void DeleteAllKestroFilesInDB();  // file rows
  void DeleteAllAnalysisGroupsInDB();

  // The folder the database window exports to, created when missing.
  static std::string ExportDirectory();

 private:
  void SaveCDS(TClientDataSet& ADataSet);
  TClientDataSet& Bind(TClientDataSet& ADataSet, const std::string& ATable, const std::string& ASQL);
  // The file row under ADetails.FileID.
  void InsertFileRow(TORUPortfolioManager& AManager, const TValuationDetailsForDB& ADetails,
                     const std::string& AFileText);
  void WriteSummaries(const TValuationDetailsForDB& ADetails, TORUPortfolioManager& AManager,
                      TStringList* AAudit, TStringList* AErrors);
  void InsertRow(const std::string& ATable, const std::vector<std::pair<std::string, TVariant>>& ARow);
  bool RemoveEntry(const std::string& APropertyRef, const std::string& AReportGroupID);
  std::string KnownValuationGroup(const std::string& ADescription);
  std::unique_ptr<TORUPortfolioManager> LoadFromFileRow(const std::string& AFileID,
                                                        const std::string& APropValID,
                                                        const std::string& ATempDir);
  void SetPropertyQueries(const std::string& AClause, const std::vector<TVariant>& AParams);
  void RefreshOpenDataSets();

  TDBConnection FConnection;
  std::vector<std::unique_ptr<TDataSetProvider>> FProviders;
  std::shared_ptr<TDBQuery> FquKestroFiles, FquPropertyValuations, FquCustom;
  std::vector<TVariant> FSearchParams;
  std::string FCurrentPropValID;
};
