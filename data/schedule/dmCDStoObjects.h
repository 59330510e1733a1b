#pragma once
// TCDStoObjectsDM: an estate and its tenancies as a flat tenancy schedule,
// one row per tenancy, and such a schedule back into model objects: written
// back into the same estate (the schedule editor), or built into new
// valuation files, one for all properties or one per property (the Excel
// import). The estate and portfolio it is given are not owned and must
// outlive it; the portfolio manager an import builds is owned here.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

class TORUEstate;
class TORUPortfolio;
class TORUPortfolioManager;
class TORUTenancy;

enum TCDStoObjectsMode { ctomAddAllToOnePortfolio, ctomAddToSeperatePortfolios };

class TCDStoObjectsDM {
 public:
  TCDStoObjectsDM();
  ~TCDStoObjectsDM();
  TCDStoObjectsDM(const TCDStoObjectsDM&) = delete;
  TCDStoObjectsDM& operator=(const TCDStoObjectsDM&) = delete;

  TClientDataSet cdTenancyData;
  TClientDataSet cdEstates;
  TClientDataSet cdRegionList;
  TClientDataSet cdUseList;
  TClientDataSet cdRegionAndUseList;
  TClientDataSet cdValGroups;

  TORUEstate* Estate() const { return FEstate; }
  void SetEstate(TORUEstate* AEstate);
  TORUPortfolio* Portfolio() const { return FPortfolio; }
  void SetPortfolio(TORUPortfolio* APortfolio) { FPortfolio = APortfolio; }
  bool PortfolioExport = false;
  bool ClearOnNewObject = false;
  bool ImportMode() const { return FImportMode; }
  void SetImportMode(bool AValue);
  TCDStoObjectsMode CDStoObjectsMode = ctomAddAllToOnePortfolio;
  std::string MainFileName;
  std::string SaveDirectory;
  std::string FileToLoadAfterImport;
  // Told the position, the maximum and whether to show; may be empty.
  std::function<void(int APosition, int AMax, bool AVisible)> ProgressBar;
  TDateTime DefaultLeaseEnd;
  int VacantLeaseStartAfterYears = 0;
  bool AdvancedDataMayBeLostWarning() const { return FAdvancedDataMayBeLostWarning; }
  // The main data module's lookup lists (the program fills them; empty in a
  // plain process, when the indexes come out -1).
  std::vector<std::string> Regions;
  std::vector<std::string> Uses;
  // The files an import wrote, in order.
  const std::vector<std::string>& SavedFiles() const { return FSavedFiles; }

  void EstatetoCDS(bool AIncludeNextReview);
  void PortfolioToCDS();
  void CDSToEstate();
  void CDSToEstateMultiple();
  void CopyCurrentUnit();
  void SetFilterForTenancies(const std::string& AnEstateCode);
  void RemoveFilter();
  double GetTotalRent() const;
  double GetTotalArea() const;
  double GetTotalERV() const;
  void InitialiseRegionAndUseDataSets();
  void BuildValGroupsList();

  static void ConvertEstateToCDS(TClientDataSet& ADataSet, TORUEstate* AnEstate);
  static void ConvertCDSToEstate(TClientDataSet& ATenancyData, TORUEstate* AnEstate);
  // Self-check: copies and appends five rows; raises when the count is wrong.
  static void Test(TORUEstate* AnEstate);

  // Months as "Ny Mm" (the unexpired term and the time to the next break).
  static std::string YearsAndMonths(int AMonths);

 private:
  void CreateTenancyData();
  void CreateSmallDataSets();
  void RecreateTenancyData();
  void WireRowRules();
  void FieldChanged(TField& AField);
  void ValuationGroupAsData();
  void ApplyImportedRates(TORUTenancy& ATenancy);
  std::string SaveImportedFile(TORUPortfolioManager& AManager, const std::string& AName);
  void Progress(int AStep);

  TORUEstate* FEstate = nullptr;        // not owned
  TORUPortfolio* FPortfolio = nullptr;  // not owned, or the built manager's
  std::unique_ptr<TORUPortfolioManager> FPortfolioManager;
  bool FImportMode = false;
  bool FBuilding = false;
  bool FAddingEstate = false;
  bool FAdvancedDataMayBeLostWarning = false;
  int FProgress = 0, FProgressMax = 0;
  std::vector<std::string> FSavedFiles;
};
