/*
 * Holds the program's commands as one fixed table and keeps the changing state of each: enabled,
 * visible, checked and hint. The constructor copies the table into FActions and then sets the
 * starting exceptions. Later changes go through the setters, which look a command up by name,
 * write one flag and report through Changed. The Apply methods turn a state of the program, such
 * as the saving method or the displayed object, into a series of setter calls. Some commands are
 * set by several Apply methods; nothing combines their conditions, so the latest call decides.
 */
#include "app/shell/KestroActionList.h"

#include <stdexcept>

#include "model/costs/ORUGroundRent.h"
#include "model/holdings/ORUDataObject.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"

namespace {

// kRows fills these members by position. All four have the same type, so exchanging two of them
// here would still compile and would, for instance, put captions where categories belong.
struct TRow {
  const char* Name;
  const char* Caption;
  const char* Category;
  const char* ShortCut;
};

// Name, caption, category, shortcut. Ctrl+R belongs to "Property" and F9 to
// "Schedule Editor": a key bound twice would fire neither.
constexpr TRow kRows[] = {
    {"anLoadFile", "Open File...", "Filing", "Ctrl+O"},
    {"anSaveFile", "Save", "Filing", "Ctrl+S"},
    {"anSaveAs", "Save As...", "Filing", "Ctrl+Alt+S"},
    {"anNewValuation", "Create New Valuation", "", "Ctrl+N"},
    {"anNewValuationWithoutSampleTenancyOrProperty", "New Valuation No Sample Entries", "", ""},
    {"anEmailAsORUKestroFile", "Email as a ORU Kestro File...", "", "Ctrl+E"},
    {"anImportTolvarFile", "Import Tolvar File...", "Tolvar", ""},
    {"anExportTolvarFile", "Save as Tolvar TVX File...", "Tolvar", ""},
    {"anEmailTolvarFile", "Email as a Tolvar TVX File...", "Tolvar", "Ctrl+G"},
    {"actSaveAsVarnelFile", "Save as ORU Varnel File...", "Varnel", ""},
    {"actEmailAsVarnelFile", "Email as ORU Varnel File...", "Varnel", ""},
    {"anEmailAsPISCES161File", "Email as a PISCES 1.6.1 File", "Pisces", "Ctrl+Shift+F"},
    {"anSaveAsPisces2FileDataOnly", "Save as PISCES 2.0 File (Core Data Only)...", "Pisces", ""},
    {"anSaveAsPisces2FileFull", "Save as PISCES 2.0 File (Full Data)...", "Pisces", ""},
    {"anShowPISCESBatchImport", "PISCES Batch Import Wizard...", "Pisces", ""},
    {"anImportFromExcel", "Import from Excel...", "Excel", ""},
    {"anAddNewProperty", "Property", "Inserting Objects", "Ctrl+R"},
    {"anAddNewTenancy", "Unit / Tenancy", "Inserting Objects", "Ctrl+T"},
    {"anAddNewHeadLease", "Head Lease", "Inserting Objects", "Ctrl+H"},
    {"anAddNewLoan", "Loan", "Inserting Objects", "Ctrl+L"},
    {"anAddNewLoanForPortfolio", "Loan For Portfolio", "Inserting Objects", ""},
    {"anAddNewCostForProperty", "Cost For Property", "Inserting Objects", "Ctrl+K"},
    {"anAddNewCostForPortfolio", "Cost For Portfolio", "Inserting Objects", ""},
    {"anAddNewCostForTenancy", "Cost For Unit", "Inserting Objects", ""},
    {"actNewPropertyCostMain", "Cost For Property", "Inserting Objects", ""},
    {"actNewTenancyCostMain", "Cost For Unit", "Inserting Objects", ""},
    {"actAddNewVacantUnitCostForProperty", "Vacant Unit Cost", "Inserting Objects", ""},
    {"actAddNewVacantUnitCostForTenancy", "Vacant Unit Cost", "Inserting Objects", ""},
    {"actAddNewLetUnitCostForProperty", "Let Unit Cost", "Inserting Objects", ""},
    {"actAddNewLetUnitCostForTenancy", "Let Unit Cost", "Inserting Objects", ""},
    {"actAddNewFromDateCostForProperty", "Cost from date", "Inserting Objects", ""},
    {"actAddNewFromDateCostForTenancy", "Cost from date", "Inserting Objects", ""},
    {"anDoValuation", "Do Valuation", "", "F1"},
    {"anRefreshAllValuations", "Refresh all Valuations", "", ""},
    {"anNextItem", "Move to Next Item", "", "F11"},
    {"anPreviousItem", "Move to Previous Item", "", "F12"},
    {"anShowFindForm", "Find Item...", "", "Ctrl+F"},
    {"anCopySelectedObject", "Copy Selected Object", "", ""},
    {"anScheduleEditor", "Schedule Editor", "", "F9"},
    {"anAddValGroupForTenancy", "Add Valuation Group For Current Unit", "Val Groups", ""},
    {"anAddValGroupForEveryUnitInProperty", "Add Valuation Group for every Unit in Current Property",
     "Val Groups", ""},
    {"anAddValGroupForEveryPropertyInPortfolio", "Add Valuation Group for every Property in Portfolio",
     "Val Groups", ""},
    {"anAddValuationGroupsForCovenantTypesInProperty",
     "Add Valuation Group for every Covenant Type in Current Property", "Val Groups", ""},
    {"anAddValuationGroupsForOverrented", "Add Valuation Groups for Overrented Units in Current Property",
     "Val Groups", ""},
    {"anClearValGroupsForHoldingObject", "Clear all Valuation Groups for Property", "Val Groups", ""},
    {"anRemoveAllValGroupsInPortfolio", "Clear all Valuation Groups for Portfolio", "Val Groups", ""},
    {"anRemoveUnusedGroups", "Remove Unused Groups", "Val Groups", ""},
    {"anShowTraditionalValuationSlicesInChart", "Show Traditional Valuation Slices in Chart", "Val Groups",
     "Ctrl+Alt+W"},
    {"anViewReports", "Reports...", "", "F3"},
    {"actShowAnalysis", "Analysis...", "", ""},
    {"anExportReportToExcel", "Export Valuation Report to Excel...", "Excel", ""},
    {"anExportToChosenTemplate", "Export to Selected Template...", "Excel", ""},
    {"anManageExcelTemplates", "Manage Excel Templates...", "Excel", ""},
    {"anExportCashflowToExcel", "Export Cashflow to Excel...", "Excel", ""},
    {"anExportScheduleToExcel", "Export Tenancy Schedule to Excel...", "Excel", ""},
    {"anExportReportDataSets", "Export to Report Writer...", "", ""},
    {"actDatabaseMenu", "Database", "DB", ""},
    {"anDatabaseBrowser", "Database...", "DB", ""},
    {"actShowDBAnalysisGroups", "Manage Analysis Groups...", "DB", ""},
    {"actSaveToDatabase", "Save to database", "DB", ""},
    {"actLoadFromDB", "Load from database", "DB", ""},
    {"anAddValuationToDB", "Create new valuation record in database", "", "Ctrl+Q"},
    {"anAddRevisionToValuation", "Add revision to your valuation", "", ""},
    {"actORURemoteSupport", "Get Remote Support...", "", ""},
    {"anScreenshotAndSend", "Send Screenshot to ORU...", "", ""},
    {"anEditCovenantList", "Edit List of Covenant Types...", "", ""},
    {"anSendToCodeSite", "Send to Code Site", "Debugging", ""},
    {"anImportFromMarlune", "Import from Marlune...", "Marlune", ""},
    {"anExportToMarlune", "Export to Marlune...", "Marlune", ""},
    {"anSelectMarluneTemplate", "Select your Marlune template for exporting...", "Marlune", ""},
    {"anDesignMarluneTemplate", "Design/Amend Marlune Export Template...", "Marlune", ""},
    {"anMarluneExitSensitivityTest", "Marlune Exit Sensitivity Export (Test only)", "Marlune", ""},
};

}  // namespace

// Writes the flags directly through Find, so that the starting state is set without a notice for
// each change. Only the closing ApplyDBEnabled goes through the setters and raises FRevision, by
// six: three commands, two flags each. Every name used here must be in kRows, or Find throws and
// the list is not built.
TKestroActionList::TKestroActionList() {
  FActions.reserve(std::size(kRows));
  for (const TRow& r : kRows) FActions.push_back({r.Name, r.Caption, r.Category, r.ShortCut, ""});
  // Clearing HasHandler makes the disabling permanent as far as SetEnabled goes, because it
  // combines the wanted value with this flag.
  for (const char* name : {"anNewValuationWithoutSampleTenancyOrProperty", "anEmailAsPISCES161File",
                           "anSaveAsPisces2FileDataOnly", "anShowPISCESBatchImport"}) {
    Find(name).HasHandler = false;
    Find(name).Enabled = false;
  }
  // Hidden here, which leaves Enabled as it is; the two flags are independent.
  for (const char* name : {"anSaveAsPisces2FileDataOnly", "anSaveAsPisces2FileFull", "anEditCovenantList"})
    Find(name).Visible = false;
  // Disabled without touching HasHandler, so SetEnabled can still switch these on.
  // ApplyValuationDone does so for the two report exports, and for the cashflow export unless the
  // valuation is traditional.
  for (const char* name : {"anExportReportToExcel", "anExportCashflowToExcel", "anExportReportDataSets",
                           "anImportFromMarlune", "anExportToMarlune", "anMarluneExitSensitivityTest"})
    Find(name).Enabled = false;
  Find("anAddNewCostForPortfolio").Visible = false;
  Find("anShowTraditionalValuationSlicesInChart").Checkable = true;
  Find("anLoadFile").Hint = "Load a previous valuation from file";
  Find("anSaveFile").Hint = "Save the current valuation to a file";
  Find("anNewValuation").Hint = "Clear current valuation and start new valuation";
  Find("anScheduleEditor").Hint = "Allows you to enter and edit tenancies in a \"spreadsheet style\" layout";
  Find("anViewReports").Hint = "View the reports for your valuation";
  Find("actShowAnalysis").Hint = "Show a breakdown of rents, ervs and values by unit";
  Find("anExportReportToExcel").Hint = "Creates a valuation report in Excel";
  // Starts the database commands disabled and hidden, matching the hub's own initial fDBEnabled of
  // false.
  ApplyDBEnabled(false);
}

// Compares names exactly, including case, from the top of the table. The name is the key because
// captions repeat: "Cost For Property" belongs to both anAddNewCostForProperty and
// actNewPropertyCostMain. An unknown name throws instead of being ignored, so a misspelling shows
// at its first use. The reference points into FActions and would not survive the list growing.
TKestroAction& TKestroActionList::Find(std::string_view AName) {
  for (TKestroAction& a : FActions)
    if (a.Name == AName) return a;
  throw std::out_of_range("No command named " + std::string(AName));
}

// Borrows the search of Find, which itself changes nothing; the result is const again, so callers
// can alter a command only through the setters. An unknown name throws here too.
const TKestroAction& TKestroActionList::Action(std::string_view AName) const {
  return const_cast<TKestroActionList*>(this)->Find(AName);
}

// The revision rises before OnChange runs, so a listener that reads it already sees the new
// number. The setters call this even when the value stays the same, so a raised revision does not
// prove a visible difference.
void TKestroActionList::Changed() {
  ++FRevision;
  if (OnChange) OnChange();
}

// A command without a handler stays disabled whatever is asked:
// SetEnabled("anShowPISCESBatchImport", true) stores false, yet still reports a change.
void TKestroActionList::SetEnabled(std::string_view AName, bool AValue) {
  TKestroAction& a = Find(AName);
  a.Enabled = AValue && a.HasHandler;
  Changed();
}

// Does not look at HasHandler, so a command can be shown while it stays disabled.
void TKestroActionList::SetVisible(std::string_view AName, bool AValue) {
  Find(AName).Visible = AValue;
  Changed();
}

void TKestroActionList::SetChecked(std::string_view AName, bool AValue) {
  Find(AName).Checked = AValue;
  Changed();
}

void TKestroActionList::SetHint(std::string_view AName, const std::string& AValue) {
  Find(AName).Hint = AValue;
  Changed();
}

// Enabled and visible move together for these three. Other rows of the DB category, such as
// actSaveToDatabase, are not touched.
void TKestroActionList::ApplyDBEnabled(bool AValue) {
  for (const char* name : {"anDatabaseBrowser", "actShowDBAnalysisGroups", "actDatabaseMenu"}) {
    SetEnabled(name, AValue);
    SetVisible(name, AValue);
  }
}

// Changes only the hints, not what the commands do. Any value other than smToDB gets the file
// wording, which repeats the texts set in the constructor; keep the two places in step.
void TKestroActionList::ApplySavingMethod(TSavingMethod AValue) {
  const bool db = AValue == smToDB;
  SetHint("anSaveFile",
          db ? "Save the current valuation to the database" : "Save the current valuation to a file");
  SetHint("anLoadFile",
          db ? "Load a previous valuation from database" : "Load a previous valuation from file");
}

// Judges by the mode alone: vtTrad switches the cashflow export off, and another mode such as
// vtIRR switches it on, whatever object is displayed.
void TKestroActionList::ApplyValuationMode(TValType AValue) {
  SetEnabled("anExportCashflowToExcel", AValue != vtTrad);
}

// Opens the report commands once there is a valuation to show. The cashflow export follows the
// type passed in, not the mode last given to ApplyValuationMode. No Apply method disables
// anViewReports again.
void TKestroActionList::ApplyValuationDone(TValType AHoldingValuationType) {
  for (const char* name : {"anViewReports", "anExportReportToExcel", "anExportReportDataSets"})
    SetEnabled(name, true);
  SetEnabled("anExportCashflowToExcel", AHoldingValuationType != vtTrad);
}

// Works out what the object is and what it hangs under, then sets the commands that depend on it.
// Only the direct parent is looked at. An object without a parent is fine: dynamic_cast of a null
// pointer gives null, so both parent tests are false.
void TKestroActionList::ApplyDisplayedObject(const TORUCashFlowObject& AObject) {
  const TORUObject* parent = AObject.Parent();
  const bool isTenancy = dynamic_cast<const TORUTenancy*>(&AObject) != nullptr;  // a ground rent is one
  const bool isGroundRent = dynamic_cast<const TORUGroundRent*>(&AObject) != nullptr;
  const bool isPortfolio = dynamic_cast<const TORUPortfolio*>(&AObject) != nullptr;
  const bool parentIsTenancy = dynamic_cast<const TORUTenancy*>(parent) != nullptr;
  const bool parentIsPortfolio = dynamic_cast<const TORUPortfolio*>(parent) != nullptr;

  // A ground rent passes this test and the next, so it can have a valuation group and a cost, but
  // the two lines after them exclude it from copying and from actNewTenancyCostMain.
  SetEnabled("anAddValGroupForTenancy", isTenancy);
  SetEnabled("anAddNewCostForTenancy", isTenancy);
  SetEnabled("anCopySelectedObject", !isPortfolio && !isGroundRent);
  // Wider than anAddNewCostForTenancy: it also stays on for an object directly below a unit, so a
  // further cost can be added from there.
  SetEnabled("actNewTenancyCostMain", (isTenancy || parentIsTenancy) && !isGroundRent);
  // False only at portfolio level: for the portfolio itself and for a data object directly below
  // it. The same kind of data object below an estate gives true, as does the estate. An object of
  // neither class keeps the initial true.
  bool propertyLevel = true;
  if (dynamic_cast<const TORUDataObject*>(&AObject))
    propertyLevel = !parentIsPortfolio;
  else if (dynamic_cast<const TORUHoldingObject*>(&AObject))
    propertyLevel = !isPortfolio;
  for (const char* name : {"anAddNewTenancy", "anAddNewCostForProperty", "actNewPropertyCostMain"})
    SetEnabled(name, propertyLevel);
  SetEnabled("anAddNewProperty", true);
  SetEnabled("anAddNewHeadLease", true);
  // Only the portfolio test counts here. With an estate displayed the cashflow export is switched
  // on, even if ApplyValuationMode(vtTrad) had switched it off before, so the order of these calls
  // matters.
  for (const char* name : {"anExportReportToExcel", "anExportCashflowToExcel", "anExportScheduleToExcel"})
    SetEnabled(name, !isPortfolio);
}
