#pragma once
// The case classes of the suite "Kestro Tests 2". The file cases read stored
// Tolvar Brindex files from the Tolvar test-file folder and write a portfolio
// out as one and read it back; the interface cases drive the program's main
// window (KestroInterfaceHost.h).

#include <memory>
#include <string>

#include "regression/uORUObjectBaseTests.h"

class TORUKestroMainForm;
class TORUPortfolioManager;
class TKestroDM;
class TUnitManagerFrame;
class TValuationMainFrame;
class UserInteractionGuard;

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
  void CheckScheduleEditor();
  void OtherFormsTests();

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

// The cases drive KestroDM and the main window with testing mode on (set-up)
// and off again (tear-down); questions are answered by a scripted user
// interaction, and an error message the program shows ends the case.
class TORUInterfaceTests : public TORUBaseTestScenarioApproach {
 public:
  TORUInterfaceTests();
  ~TORUInterfaceTests() override;
  static void Cases(TTestCaseList<TORUInterfaceTests>& c);

  void SetUp() override;
  void TearDown() override;
  // Saves KestroDM's current file rather than PM.
  void SaveCurrentPortfolio(const std::string& AFileName) override;

  void AdvancedTenancyDetails();
  void ResetToNewValuationMultipleTime();
  void OpeningThenCancellingBug();
  void CheckCDSStructureForReports();
  void ValGroupManipulation();
  void FileWithCapExOnly();

  // The sequence of user actions of ResetToNewValuationMultipleTime.
  void ExerciseMainWindow(bool AShowReports);

  // The name OpeningThenCancellingBug opens (KESTRO_TEST_MISSING_FILE, else
  // a name in the work folder); it must not exist.
  std::string MissingFileName();

 private:
  void Command(const char* AName);  // a main-window command, as its menu item runs it
  void DoValuation();
  void ValuationStep(bool AShowReports);
  void SampleTenancies();
  void RaiseShownError();
  TValuationMainFrame& Screen();
  TUnitManagerFrame& Tree();

  std::unique_ptr<UserInteractionGuard> FInteraction;
  size_t FErrorsSeen = 0;
  TORUKestroMainForm* FForm = nullptr;  // not owned
};

bool InitializeKestroTests2();
