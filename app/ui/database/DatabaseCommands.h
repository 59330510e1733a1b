#pragma once
// The main window's valuation-database commands. The program's database
// module is made on first use over the main data module's settings folder
// and lives until the program ends.

class QWidget;
class TdmdKestroDB;

TdmdKestroDB& KestroDatabase();

// "Valuation Summaries": one window, owned by AParent, shown without blocking.
void ShowDatabaseBrowser(QWidget* AParent);
// "Save to database": the save dialog for the first property, the lock
// check, the last calculation, then the file and its summaries in one go.
void SaveCurrentFileToDatabase(QWidget* AParent);
// "Manage Valuation Groups" and "Manage Analysis Groups".
void ShowValuationGroups(QWidget* AParent);
void ShowAnalysisGroups(QWidget* AParent);
