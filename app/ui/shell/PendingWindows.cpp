/*
 * Carries out the main window's menu commands as free functions that keep no state of their own
 * between calls. Those that work on the loaded data look up the data module through KestroDM() at
 * the moment of the call, test it and the object they need for null, and hand over to the form,
 * report or database code that does the work. A command with nothing to work on mostly ends
 * quietly. The exports that need a finished valuation go through LastScenarioOrSay instead, which
 * tells the user.
 */
#include "app/ui/shell/PendingWindows.h"

#include <string>

#include <QFileDialog>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <stdexcept>

#include "app/dmKestro.h"
#include "app/ui/analysis/fmPortfolioKestro.h"
#include "app/ui/analysis/fmValTab.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/database/DatabaseCommands.h"
#include "app/ui/holdings/frLoanOptimiser.h"
#include "app/ui/shell/ValuationTestsRunner.h"
#include "app/ui/valuation/frBandedCosts.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "data/schedule/dmPropertyDatasetToObjects.h"
#include "data/ui/fmExcelImportWizard.h"
#include "data/ui/frScheduleEditor.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUBandedCosts.h"
#include "platform/IniFile.h"
#include "reports/comparison/dmObjectCompare.h"
#include "reports/export/dmExcelExport.h"
#include "reports/ui/fmReportExportForm.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpSchedule.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

// Null stands both for no data module and for no current valuation object, so a caller needs a
// single test.
TORUHoldingObject* CurrentHolding() {
  TKestroDM* dm = KestroDM();
  return dm ? dm->CurrentValuationObject() : nullptr;
}

// The object's last scenario of its own valuation type; when there is none, says so.
TORUScenario* LastScenarioOrSay(TORUCashFlowObject* AObject) {
  // A null object and an object without a scenario both fall through to the message, so a caller
  // passes on whatever it has and only returns when the answer is null.
  if (TORUScenario* scenario = AObject ? AObject->LastScenario() : nullptr) return scenario;
  UserInteraction().ShowMessage("No reports are available until you have carried out a valuation");
  return nullptr;
}

}  // namespace

void ShowNotAvailable(QWidget* AParent, const char* ACaption) {
  (void)AParent;
  // The caption goes in front as it stands: "Valuation Tests" gives "Valuation Tests is not
  // available in this version." It must not be null, since a std::string is built from it.
  UserInteraction().ShowMessage(std::string(ACaption) + " is not available in this version.");
}

void ShowAnalysisWindow(QWidget* AParent) {
  if (TORUHoldingObject* holding = CurrentHolding())
    TPortfolioAnalysisForm::ShowAnalysisForm(holding, AParent);
}
void ShowScheduleEditor(QWidget* AParent) {
  TKestroDM* dm = KestroDM();
  // The call with two arguments is another overload, which takes the property to edit; this one
  // only finds the current property and opens nothing when there is none.
  if (TORUEstate* estate = dm ? dm->CurrentEstate() : nullptr) ShowScheduleEditor(AParent, estate);
}
void ShowExcelImportWizard(QWidget* AParent) {
  // The wizard is handed a callback that takes the name of a file to load. The data module is
  // looked up inside it, when the wizard calls, and the file is loaded only if
  // PromptToSaveIfDataChanged answers true, so the user's answer about unsaved data comes first.
  ShowExcelImport(AParent, [](const std::string& AFile) {
    TKestroDM* dm = KestroDM();
    if (dm && dm->PromptToSaveIfDataChanged(false)) dm->LoadORUKestroFile(AFile);
  });
}
void ShowValuationTablesWindow(QWidget* AParent) {
  (void)AParent;
  ShowValuationTables();
}
// This command and the four below pass on nothing but the parent, so the functions they call have
// to find the current file or record themselves.
void ShowDatabaseBrowserWindow(QWidget* AParent) { ShowDatabaseBrowser(AParent); }
void ShowAnalysisGroupsWindow(QWidget* AParent) { ShowAnalysisGroups(AParent); }
void ShowDBValuationGroupsWindow(QWidget* AParent) { ShowValuationGroups(AParent); }
void ShowSaveToDatabaseDialog(QWidget* AParent) { SaveCurrentFileToDatabase(AParent); }
void LoadFromDatabase(QWidget* AParent) { LoadFromCurrentPropertyValuationRecord(AParent); }
void AddValuationToDatabase(QWidget* AParent) {
  // The data module is passed by reference here and in the commands below, so it has to be tested
  // before it is dereferenced.
  if (TKestroDM* dm = KestroDM()) CreateNewValuationRecord(*dm, RevisionStore(), AParent);
}
void AddRevisionToValuation(QWidget* AParent) {
  if (TKestroDM* dm = KestroDM()) AddRevisionToCurrentValuation(*dm, RevisionStore(), AParent);
}
void OpenRevisionFromStore(QWidget* AParent) {
  if (TKestroDM* dm = KestroDM()) ShowRevisionList(*dm, RevisionStore(), AParent);
}
void ShowLocateUDLFile(QWidget* AParent) {
  if (TKestroDM* dm = KestroDM()) LocateUDLFile(*dm, AParent);
}
void ConfigureDatabaseConnection(QWidget* AParent) {
  if (TKestroDM* dm = KestroDM()) ConfigureDataLink(*dm, AParent);
}
void SaveAsVarnelFile(QWidget* AParent) {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  // Tested before the dialog opens, so the user is not asked for a file name when there is nothing
  // to save.
  if (!manager) return;
  const QString name = QFileDialog::getSaveFileName(AParent, "Save as ORU Varnel File",
                                                    ToQ(dm->DataDirectory()), "ORU Varnel Files (*.orupf)");
  // A cancelled dialog answers with an empty name.
  if (name.isEmpty()) return;
  // Qt does not support exceptions that leave a slot, so a failed save has to end here, as a
  // message.
  try {
    SaveAsVarnelFile(*manager, ToStd(name));
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}
void EmailAsVarnelFile(QWidget* AParent) {
  (void)AParent;
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  if (!manager) return;
  // One try block covers naming, saving and mailing: if the save throws, no mail is made.
  try {
    const std::string name = dm->MailFileName(".orupf");
    // The file is saved first because the mail takes its attachment by name.
    SaveAsVarnelFile(*manager, name);
    dm->MailFiles("Valuation File (ORU Varnel Format)",
                  "\nValuation file(s) attached.\n\nYou can download ORU Kestro from www.orukestro.com\n",
                  {name});
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}
void ExportReportToExcel(QWidget* AParent) {
  (void)AParent;
  TORUHoldingObject* holding = CurrentHolding();
  // A null holding is allowed here and yields a null scenario, so once the scenario has been
  // tested the holding can be used without a test of its own.
  TORUScenario* scenario = LastScenarioOrSay(holding);
  if (!scenario) return;
  // A holding displayed as "High Street" is offered as "High Street - Full Report.xlsx".
  const std::string fileName = TReportExportForm::AskExportFileName(
      holding->DisplayName() + " - Full Report.xlsx", "Excel Workbook (*.xlsx)");
  if (fileName.empty()) return;
  const std::string written = TExcelExportDM::ExportToSpecifiedTemplateAndPath(
      *scenario, TExcelExportDM::TemplatePathFor(*scenario), fileName, false);
  // The export answers with the name of the file it wrote; an empty answer is not announced.
  if (!written.empty()) TReportExportForm::ShowExported(written);
}
void ExportToChosenTemplate(QWidget* AParent) {
  (void)AParent;
  TKestroDM* dm = KestroDM();
  // Works on the object displayed for editing, which need not be the current holding:
  // LastScenarioOrSay takes any TORUCashFlowObject.
  if (TORUScenario* scenario = LastScenarioOrSay(dm ? dm->CurrentlyDisplayedObjectForEditing() : nullptr))
    TExcelExportDM::ExportToSpecifiedTemplateAndPath(*scenario, "", "", true);
}
void ExportCashflowToExcel(QWidget* AParent) {
  (void)AParent;
  TKestroDM* dm = KestroDM();
  TORUHoldingObject* holding = dm ? dm->CurrentHoldingObject() : nullptr;
  // This test stands before the search for a scenario, so a traditional valuation ends silently
  // instead of bringing up the message that no reports are available.
  if (!holding || holding->ValuationType() == vtTrad) return;  // a traditional valuation has no cash flow
  TORUScenario* scenario = LastScenarioOrSay(holding);
  TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr;
  if (!record) return;
  // The cast serves only as a type test: a single property is laid out horizontally with its
  // breakdown, any other holding vertically as overall figures.
  const TCashflowLayout layout =
      dynamic_cast<TORUEstate*>(holding) ? clHorizontalWithBreakdown : clVerticalOverall;
  // vtTrad has already left above, so every type other than vtIRR is exported as a DCF cash flow.
  if (holding->ValuationType() == vtIRR)
    TCashflowReportDM::ExportIRRCashflowToExcel(*record, layout);
  else
    TCashflowReportDM::ExportDCFCashflowToExcel(*record, layout);
}
void ExportScheduleToExcel(QWidget* AParent) {
  (void)AParent;
  // A property exports its tenancy schedule; a portfolio has none (the command is disabled there).
  TKestroDM* dm = KestroDM();
  // A dynamic_cast of null gives null, so no data module, no current holding and a portfolio all
  // end in this one test.
  if (auto* estate = dynamic_cast<TORUEstate*>(dm ? dm->CurrentHoldingObject() : nullptr))
    TScheduleReportDM::ExportScheduleToExcel(*estate, true);
}
void ExportReportDataSets(QWidget* AParent) {
  (void)AParent;
  TORUScenario* scenario = LastScenarioOrSay(CurrentHolding());
  if (!scenario) return;
  // Written before the report writer is started, so the datasets are in place when it runs. They
  // stay written if the start fails, which is what the error message says.
  TExcelExportDM::ExportDataSetsForReports(*scenario);
  // The report writer is a program of its own beside this one, or where the settings file says.
  TKestroDM* dm = KestroDM();
  // Without a data module or without the "Program" key the result is empty, which selects the
  // program beside this one.
  const std::string configured =
      dm ? TMemIniFile(dm->IniFileName()).ReadString("ReportWriter", "Program", "") : std::string();
  // With this program in /opt/kestro the default is /opt/kestro/ORUKestroReporter; a configured
  // path is used just as it was entered.
  const QString program = configured.empty()
                              ? QDir(QApplication::applicationDirPath()).filePath("ORUKestroReporter")
                              : ToQ(configured);
  // A detached process outlives this one. The answer tells only whether it started, not whether
  // its reports succeed.
  if (!QProcess::startDetached(program, {}))
    UserInteraction().ShowError(
        "The report datasets were written, but the report writer could not be started: " + ToStd(program));
}
void RunValuationGroupCommand(const std::string& AActionName) {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // Names are compared exactly, case included, and an unknown name does nothing. Each branch picks
  // its own target: the tenancy command takes the object displayed for editing, the property
  // commands the current holding. Adding groups for a portfolio takes the current one, while
  // removing them takes the manager's first, at index 0.
  if (AActionName == "anAddValGroupForTenancy")
    dm->AddValuationGroupForTenancy(dm->CurrentlyDisplayedObjectForEditing());
  else if (AActionName == "anAddValGroupForEveryUnitInProperty")
    dm->AddValuationGroupForEveryUnitInHoldingObject(dm->CurrentHoldingObject());
  else if (AActionName == "anAddValGroupForEveryPropertyInPortfolio")
    dm->AddValuationGroupForEveryPropertyInPortfolio(dm->CurrentPortfolio());
  else if (AActionName == "anAddValuationGroupsForCovenantTypesInProperty")
    dm->SetUpValuationGroupsBasedOnCovenants();
  else if (AActionName == "anAddValuationGroupsForOverrented")
    dm->SetUpValuationGroupForOverRented();
  else if (AActionName == "anClearValGroupsForHoldingObject")
    dm->ResetValuationGroupsForHoldingObject(dm->CurrentHoldingObject());
  else if (AActionName == "anRemoveAllValGroupsInPortfolio")
    dm->ResetAllValuationGroupsInPortfolio(dm->PortfolioManager() ? dm->PortfolioManager()->GetPortfolio(0)
                                                                  : nullptr);
  else if (AActionName == "anRemoveUnusedGroups")
    dm->ClearUnusedGroups();
}
void ShowValuationTestsRunner(QWidget* AParent) {
  // The pointer is null until a runner has been installed, so the test decides between the window
  // and the message.
  if (TValuationTestsRunner runner = InstalledValuationTestsRunner())
    runner(AParent);
  else
    ShowNotAvailable(AParent, "Valuation Tests");  // a build without the suite
}
void ShowBandedCostsTest(QWidget* AParent) {
  (void)AParent;
  // A list made for this test alone, filled with the UK defaults; the user's own settings are not
  // touched.
  TORUBandedCostEntryList bands;
  bands.SetUpUKDefaults(true, false);
  const std::string answer = UserInteraction().AskForText(
      "Banded Costs Test", "Enter a purchase price to check stamp duty", "275000");
  const double price = CleanStrToFloat(answer);
  // The amount is shown as currency with no decimals.
  UserInteraction().ShowMessage("Stamp duty payable is " +
                                FloatToStrF(bands.TotalCosts(false, price), TFloatFormat::ffCurrency, 12, 0));
  // The frame receives the address of a local list, so it must not use that list after ShowAsForm
  // has returned.
  TBandedCostsFrame::ShowAsForm(&bands);
}
void UpdatePropertyNamesFromUnits(QWidget* AParent) {
  (void)AParent;
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  // Only the first portfolio is renamed, and without one no notice is sent.
  if (TORUPortfolio* portfolio = manager ? manager->GetPortfolio(0) : nullptr) {
    TPortfolioKestroForm::UpdatePropertyNamesFromUnits(*portfolio);
    dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();  // names shown elsewhere follow
  }
}
void MoveAllUnitsToOwnProperty(QWidget* AParent) {
  (void)AParent;
  if (TKestroDM* dm = KestroDM()) {
    dm->MoveUnitsToOwnProperty();
    // Sent once the units have moved, and as the notice for a newly loaded file, so that its
    // listeners take up the changed set of properties as they would a fresh file.
    dm->NotifyNewFileLoaded.SendAfterChangeMessage();
  }
}
void ShowLoanOptimiser(QWidget* AParent, TORULoan* ALoan) {
  // Without a loan nothing opens.
  if (ALoan) TLoanOptimiserFrame::DisplayLoanOptimiser(ALoan, AParent);
}

std::string TenancySchedulePreview(TORUPortfolioManager& AManager) {
  TORUPortfolio* portfolio = AManager.GetPortfolio(0);
  TORUEstate* estate = portfolio ? portfolio->GetEstate(0) : nullptr;
  // A missing portfolio or property gives an empty page, not an error.
  return estate ? TScheduleReportDM::GetScheduleForEstate(*estate) : std::string();
}

void ComparePortfolios(QWidget* AParent, TORUPortfolio* AFirst, TORUPortfolio* ASecond) {
  (void)AParent;
  // Both pointers are tested because the comparison takes references; with one missing nothing is
  // shown.
  if (AFirst && ASecond) TObjectCompareDM::DoComparisonOfPortfolios(*AFirst, *ASecond, "", true);
}
