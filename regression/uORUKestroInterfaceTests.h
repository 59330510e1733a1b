#pragma once
// The case classes of the suite "Kestro Tests 2". The file cases read stored
// Tolvar Brindex files from the Tolvar test-file folder and write a portfolio
// out as one and read it back.

#include <memory>
#include <string>

#include "regression/uORUObjectBaseTests.h"

class TORUPortfolioManager;
class TKestroDM;

// The folder of stored Tolvar Brindex files (KESTRO_TOLVAR_FILE_FOLDER, else
// the suite's own), ending in "/"; the cost files lie in its "costs/".
std::string TolvarTestFileFolder();

class TORUFileTestsScenarioApproach : public TORUBaseTestScenarioApproach {
 public:
  TORUFileTestsScenarioApproach();
  ~TORUFileTestsScenarioApproach() override;
  static void Cases(TTestCaseList<TORUFileTestsScenarioApproach>& c);

  // The base set-up, then a second main data module with its own new file.
  void SetUp() override;
  // The data module first (with the file it holds), then the base tear-down.
  void TearDown() override;

  void SaveAndLoadWithRentStart();
  void SaveAndLoadWithSomeAccommodation();
  void SaveAndLoadWithUplift();
  void ReLoadFileWithLotsOfUplifts();
  void OldCostsImport();
  void DCFWithLoans();
  void TolvarImportTest1();
  void TolvarImportTest2();
  void TolvarImportTest3();
  void TolvarImportTest5();
  void TolvarImportTest6();
  void TolvarCostsImport01();
  void TolvarCostsImport02();
  void TolvarCostsImport03();
  void TolvarCostsImport04();
  void TolvarCostsImport05();
  void TolvarCostsImport06();
  void TolvarCostsImport07();
  void TolvarCostsImport08();
  void TolvarCostsImport09();
  void TolvarExportTestNoHeadLeaseOrCosts();
  void ConvertingObjectsToCDS();

 protected:
  // PM saved through the data module under AFileName and loaded back; PM
  // becomes the reloaded copy and the module gets its own file back.
  void RoundTripThroughDM(const std::string& AFileName);

  std::unique_ptr<TKestroDM> fDM;

 private:
  // The file of the Tolvar test-file folder imported in test mode at 1/9/2006.
  std::unique_ptr<TORUPortfolioManager> Imported(const std::string& AFileName);
  // A cost file imported: one tenancy and ACosts costs in the manager.
  std::unique_ptr<TORUPortfolioManager> ImportedCosts(int ANumber, int ACosts = 1);
};

bool InitializeKestroTests2();
