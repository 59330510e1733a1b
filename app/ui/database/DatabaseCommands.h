#pragma once
// The main window's valuation-database commands. The program's database
// module and revisions store are made on first use over the main data
// module's folders and live until the program ends. The commands that take
// the modules as arguments are the same commands for the tests.

#include <memory>
#include <string>

class QWidget;
class TDBLinkDM;
class TKestroDM;
class TORUPortfolioManager;
class TdmdKestroDB;

TdmdKestroDB& KestroDatabase();
TDBLinkDM& RevisionStore();

// "Valuation Summaries": one window, owned by AParent, shown without blocking.
void ShowDatabaseBrowser(QWidget* AParent);
// "Save to database": the save dialog for the first property, the lock
// check, the last calculation, then the file and its summaries in one go.
void SaveCurrentFileToDatabase(QWidget* AParent);
// "Manage Valuation Groups" and "Manage Analysis Groups".
void ShowValuationGroups(QWidget* AParent);
void ShowAnalysisGroups(QWidget* AParent);

// "Load from database": the file behind the browser's current row becomes
// the open file; nothing when there is none.
void LoadFromCurrentPropertyValuationRecord(QWidget* AParent);
// Makes a loaded valuation the open file (no file name), after the save
// question; false when the user cancelled it.
bool OpenLoadedValuation(TKestroDM& ADM, std::unique_ptr<TORUPortfolioManager> AManager);

// "Create new valuation record in database": asks the name, adds the
// valuation and its first revision.
void CreateNewValuationRecord(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent);
// "Add revision to your valuation": a revision of the open file for the
// store's current valuation; nothing when there is none.
void AddRevisionToCurrentValuation(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent);
// "Open Revision...": the store's valuations and their revisions; the one
// chosen becomes the open file (after the save question).
void ShowRevisionList(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent);
// The first property's display name when the first portfolio has one
// property, else the portfolio's, then a blank and today's date.
std::string NewValuationDefaultName(TORUPortfolioManager& AManager);

// "Locate UDL File...": the chosen file becomes UDLPath of section DB of DB.ini.
void LocateUDLFile(TKestroDM& ADM, QWidget* AParent);
// "Configure Database Connection...": edits the revisions store's data-link
// file; says so when it does not exist yet.
void ConfigureDataLink(TKestroDM& ADM, QWidget* AParent);
