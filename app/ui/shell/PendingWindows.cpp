#include "app/ui/shell/PendingWindows.h"

#include <string>

#include "platform/UserInteraction.h"

void ShowNotAvailable(QWidget* AParent, const char* ACaption) {
  (void)AParent;
  UserInteraction().ShowMessage(std::string(ACaption) + " is not available in this version.");
}

void ShowAnalysisWindow(QWidget* AParent) { ShowNotAvailable(AParent, "Analysis"); }
void ShowScheduleEditor(QWidget* AParent) { ShowNotAvailable(AParent, "The schedule editor"); }
void ShowExcelImportWizard(QWidget* AParent) { ShowNotAvailable(AParent, "Import from Excel"); }
void ShowValuationTablesWindow(QWidget* AParent) { ShowNotAvailable(AParent, "Valuation Tables"); }
void ShowDatabaseBrowserWindow(QWidget* AParent) { ShowNotAvailable(AParent, "The database window"); }
void ShowAnalysisGroupsWindow(QWidget* AParent) { ShowNotAvailable(AParent, "Manage Analysis Groups"); }
void ShowDBValuationGroupsWindow(QWidget* AParent) { ShowNotAvailable(AParent, "Manage Valuation Groups"); }
void ShowSaveToDatabaseDialog(QWidget* AParent) { ShowNotAvailable(AParent, "Save to database"); }
void LoadFromDatabase(QWidget* AParent) { ShowNotAvailable(AParent, "Load from database"); }
void AddValuationToDatabase(QWidget* AParent) { ShowNotAvailable(AParent, "Create new valuation record"); }
void AddRevisionToValuation(QWidget* AParent) { ShowNotAvailable(AParent, "Add revision"); }
void ShowLocateUDLFile(QWidget* AParent) { ShowNotAvailable(AParent, "Locate UDL File"); }
void ConfigureDatabaseConnection(QWidget* AParent) {
  ShowNotAvailable(AParent, "Configure Database Connection");
}
void SaveAsVarnelFile(QWidget* AParent) { ShowNotAvailable(AParent, "Save as ORU Varnel File"); }
void EmailAsVarnelFile(QWidget* AParent) { ShowNotAvailable(AParent, "Email as ORU Varnel File"); }
void ExportReportToExcel(QWidget* AParent) { ShowNotAvailable(AParent, "Export Valuation Report to Excel"); }
void ExportToChosenTemplate(QWidget* AParent) { ShowNotAvailable(AParent, "Export to Selected Template"); }
void ExportCashflowToExcel(QWidget* AParent) { ShowNotAvailable(AParent, "Export Cashflow to Excel"); }
void ExportScheduleToExcel(QWidget* AParent) {
  ShowNotAvailable(AParent, "Export Tenancy Schedule to Excel");
}
void ExportReportDataSets(QWidget* AParent) { ShowNotAvailable(AParent, "Export to Report Writer"); }
void RunValuationGroupCommand(QWidget* AParent, const char* AActionName, const char* ACaption) {
  (void)AActionName;
  ShowNotAvailable(AParent, ACaption);
}
void ShowValuationTestsRunner(QWidget* AParent) { ShowNotAvailable(AParent, "Valuation Tests"); }
void GenerateSampleTenancies(QWidget* AParent, int AHowMany) {
  (void)AHowMany;
  ShowNotAvailable(AParent, "Generate Sample Tenancies");
}
void ShowBandedCostsTest(QWidget* AParent) { ShowNotAvailable(AParent, "Banded Costs Test"); }
void RunTutorialTest(QWidget* AParent) { ShowNotAvailable(AParent, "Tutorial Test"); }
void UpdatePropertyNamesFromUnits(QWidget* AParent) {
  ShowNotAvailable(AParent, "Update Property Name from Unit 1");
}
void MoveAllUnitsToOwnProperty(QWidget* AParent) {
  ShowNotAvailable(AParent, "Move all units to own property");
}
void ShowLoanOptimiser(QWidget* AParent, TORULoan* ALoan) {
  (void)ALoan;
  ShowNotAvailable(AParent, "The loan optimiser");
}

std::string TenancySchedulePreview(TORUPortfolioManager& AManager) {
  (void)AManager;
  return "<p>The tenancy schedule preview is not available in this version.</p>";
}

void ComparePortfolios(QWidget* AParent, TORUPortfolio* AFirst, TORUPortfolio* ASecond) {
  (void)AFirst;
  (void)ASecond;
  ShowNotAvailable(AParent, "The comparison of files");
}
