#pragma once
// The windows and operations that the main window's commands open but that
// are built elsewhere. Each function is the one place its command reaches
// them; a command whose window is not built yet says so.

#include <string>

class QWidget;
class TORULoan;
class TORUPortfolio;
class TORUPortfolioManager;

// Says "<ACaption> is not available in this version."
void ShowNotAvailable(QWidget* AParent, const char* ACaption);

void ShowAnalysisWindow(QWidget* AParent);           // "Analysis..." (after the valuation ran)
void ShowScheduleEditor(QWidget* AParent);           // "Schedule Editor" on the current property
void ShowExcelImportWizard(QWidget* AParent);        // "Import from Excel..."
void ShowValuationTablesWindow(QWidget* AParent);    // "Valuation Tables..."
void ShowDatabaseBrowserWindow(QWidget* AParent);    // "Database..."
void ShowAnalysisGroupsWindow(QWidget* AParent);     // "Manage Analysis Groups..."
void ShowDBValuationGroupsWindow(QWidget* AParent);  // "Manage Valuation Groups"
void ShowSaveToDatabaseDialog(QWidget* AParent);     // "Save to database"
void LoadFromDatabase(QWidget* AParent);             // "Load from database"
void AddValuationToDatabase(QWidget* AParent);       // "Create new valuation record in database"
void AddRevisionToValuation(QWidget* AParent);       // "Add revision to your valuation"
void OpenRevisionFromStore(QWidget* AParent);        // "Open Revision...": the store's list
void ShowLocateUDLFile(QWidget* AParent);            // "Locate UDL File..."
void ConfigureDatabaseConnection(QWidget* AParent);  // "Configure Database Connection..."
void SaveAsVarnelFile(QWidget* AParent);             // "Save as ORU Varnel File..."
void EmailAsVarnelFile(QWidget* AParent);            // "Email as ORU Varnel File..."
void ExportReportToExcel(QWidget* AParent);     // "Export Valuation Report to Excel..." (after the valuation)
void ExportToChosenTemplate(QWidget* AParent);  // "Export to Selected Template..." (after the valuation)
void ExportCashflowToExcel(QWidget* AParent);   // "Export Cashflow to Excel..."
void ExportScheduleToExcel(QWidget* AParent);   // "Export Tenancy Schedule to Excel..."
void ExportReportDataSets(QWidget* AParent);    // "Export to Report Writer..."
// The valuation-group commands of the Options menu and the valuation panel,
// by the name of their action ("anAddValGroupForTenancy", ...).
void RunValuationGroupCommand(const std::string& AActionName);
void ShowValuationTestsRunner(QWidget* AParent);            // "Valuation Tests..."
void ShowBandedCostsTest(QWidget* AParent);                 // "Banded Costs Test"
void UpdatePropertyNamesFromUnits(QWidget* AParent);        // "Update Property Name from Unit 1"
void MoveAllUnitsToOwnProperty(QWidget* AParent);           // "Move all units to own property"
void ShowLoanOptimiser(QWidget* AParent, TORULoan* ALoan);  // "IRR Optimisation..."

// The page the valuation library previews for a file: the report header and
// the tenancy schedule of the first property of the first portfolio.
std::string TenancySchedulePreview(TORUPortfolioManager& AManager);
// "Do comparison": the differences between two portfolios, shown as a list.
void ComparePortfolios(QWidget* AParent, TORUPortfolio* AFirst, TORUPortfolio* ASecond);
