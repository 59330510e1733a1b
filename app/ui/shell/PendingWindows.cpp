#include "app/ui/shell/PendingWindows.h"

#include <string>

#include <QFileDialog>
#include <stdexcept>

#include "app/dmKestro.h"
#include "app/ui/analysis/fmPortfolioKestro.h"
#include "app/ui/analysis/fmValTab.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/database/DatabaseCommands.h"
#include "app/ui/valuation/frBandedCosts.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "data/schedule/dmPropertyDatasetToObjects.h"
#include "data/ui/fmExcelImportWizard.h"
#include "data/ui/frScheduleEditor.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUBandedCosts.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

TORUHoldingObject* CurrentHolding() {
  TKestroDM* dm = KestroDM();
  return dm ? dm->CurrentValuationObject() : nullptr;
}

}  // namespace

void ShowNotAvailable(QWidget* AParent, const char* ACaption) {
  (void)AParent;
  UserInteraction().ShowMessage(std::string(ACaption) + " is not available in this version.");
}

void ShowAnalysisWindow(QWidget* AParent) {
  if (TORUHoldingObject* holding = CurrentHolding())
    TPortfolioAnalysisForm::ShowAnalysisForm(holding, AParent);
}
void ShowScheduleEditor(QWidget* AParent) {
  TKestroDM* dm = KestroDM();
  if (TORUEstate* estate = dm ? dm->CurrentEstate() : nullptr) ShowScheduleEditor(AParent, estate);
}
void ShowExcelImportWizard(QWidget* AParent) {
  ShowExcelImport(AParent, [](const std::string& AFile) {
    TKestroDM* dm = KestroDM();
    if (dm && dm->PromptToSaveIfDataChanged(false)) dm->LoadORUKestroFile(AFile);
  });
}
void ShowValuationTablesWindow(QWidget* AParent) {
  (void)AParent;
  ShowValuationTables();
}
void ShowDatabaseBrowserWindow(QWidget* AParent) { ShowDatabaseBrowser(AParent); }
void ShowAnalysisGroupsWindow(QWidget* AParent) { ShowAnalysisGroups(AParent); }
void ShowDBValuationGroupsWindow(QWidget* AParent) { ShowValuationGroups(AParent); }
void ShowSaveToDatabaseDialog(QWidget* AParent) { SaveCurrentFileToDatabase(AParent); }
void LoadFromDatabase(QWidget* AParent) { ShowNotAvailable(AParent, "Load from database"); }
void AddValuationToDatabase(QWidget* AParent) { ShowNotAvailable(AParent, "Create new valuation record"); }
void AddRevisionToValuation(QWidget* AParent) { ShowNotAvailable(AParent, "Add revision"); }
void ShowLocateUDLFile(QWidget* AParent) { ShowNotAvailable(AParent, "Locate UDL File"); }
void ConfigureDatabaseConnection(QWidget* AParent) {
  ShowNotAvailable(AParent, "Configure Database Connection");
}
void SaveAsVarnelFile(QWidget* AParent) {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  if (!manager) return;
  const QString name = QFileDialog::getSaveFileName(AParent, "Save as ORU Varnel File",
                                                    ToQ(dm->DataDirectory()), "ORU Varnel Files (*.orupf)");
  if (name.isEmpty()) return;
  try {
    SaveAsVarnelFile(*manager, ToStd(name));
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}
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
void ShowBandedCostsTest(QWidget* AParent) {
  (void)AParent;
  TORUBandedCostEntryList bands;
  bands.SetUpUKDefaults(true, false);
  const std::string answer = UserInteraction().AskForText(
      "Banded Costs Test", "Enter a purchase price to check stamp duty", "275000");
  const double price = CleanStrToFloat(answer);
  UserInteraction().ShowMessage("Stamp duty payable is " +
                                FloatToStrF(bands.TotalCosts(false, price), TFloatFormat::ffCurrency, 12, 0));
  TBandedCostsFrame::ShowAsForm(&bands);
}
void RunTutorialTest(QWidget* AParent) { ShowNotAvailable(AParent, "Tutorial Test"); }
void UpdatePropertyNamesFromUnits(QWidget* AParent) {
  (void)AParent;
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  if (TORUPortfolio* portfolio = manager ? manager->GetPortfolio(0) : nullptr) {
    TPortfolioKestroForm::UpdatePropertyNamesFromUnits(*portfolio);
    dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();  // names shown elsewhere follow
  }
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
