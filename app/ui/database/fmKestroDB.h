#pragma once
// TKestroDBForm: the valuation database browser ("Valuation Summaries").
// Searches the stored summaries per property and unit, filters them, loads
// the file behind a row, compares stored valuations, locks and unlocks a
// row, charts and pivots the summaries, exports and prints the grids, shows
// the lease dashboard over all units, lists the stored files and offers the
// administrator's SQL console. The connection string is
// never shown; the console and the lock need the administrator password,
// the two delete commands the delete password (digests in DB.ini).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class TDataSet;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TDBChartPage;
class TDBPivotPage;
class TDataSetItemModel;
class TLeaseAnalysisFrame;
class TdmdKestroDB;
class TORUPortfolioManager;

class TKestroDBForm : public QWidget {
  Q_OBJECT
 public:
  explicit TKestroDBForm(QWidget* AParent = nullptr);
  ~TKestroDBForm() override;

  // Binds the window to the module (not owned) and runs the current-file search.
  void Initialise(TdmdKestroDB* ADBModule);
  // The property reference of the open file's first estate ("" = none).
  std::function<std::string()> CurrentFileReference;
  // Makes a loaded file the open one (the main data module's load).
  std::function<void(std::unique_ptr<TORUPortfolioManager>)> OnLoadFile;
  // The open file (null = none), for "Compare with Current Valuation".
  std::function<TORUPortfolioManager*()> CurrentFile;
  std::string TempDirectory;
  // The masked password prompt (tests answer it themselves).
  std::function<std::string(const std::string& APrompt)> AskPassword;

  // ---- controls (public for the window's tests)
  QComboBox* cbValuationGroup;
  QComboBox* cbReportGroup;
  QLineEdit* edPropertyRef;
  QPushButton* btnSearch;
  QCheckBox* cbSearchCurrent;
  QTabWidget* pcMain;
  QTableView* grFiles;
  QLineEdit *edFileUser, *edFileRef, *edFileName;
  QToolButton* btnDBUtilities;
  QTabWidget* pcLevels;
  QTableView* grProperties;
  QTableView* grUnits;
  QPlainTextEdit* mmNotes;
  QCheckBox* cbShowAllUnits;
  QLineEdit *edFilterName, *edFilterRef, *edFilterGroup;
  QPushButton* btnLoad;
  QPushButton* btnLock;
  QPushButton* btnExcel;
  QPushButton* btnPrint;
  TDBChartPage* chProperties;
  TDBChartPage* chUnits;
  TDBPivotPage* pvProperties;
  TLeaseAnalysisFrame* frDashboard;
  QAction* actCompareCurrent;
  QAction* actCompareFiles;
  QPlainTextEdit* mmSQL;
  QLineEdit* edSQLPassword;
  QPushButton *btnRunSQL, *btnExecSQL, *btnPatches;
  QTableView* grCustom;
  QPushButton *btnCustomExcel, *btnCustomPrint;

  void Search();
  void GetAllRecords();
  void ClearSearch();
  void LoadCurrent();
  void ToggleLock();
  void DeleteAll(bool AValuations);
  // The Excel exports: a workbook in the export folder, named by kind and
  // time, opened afterwards. Answers its path.
  std::string ExportPropertiesToExcel();
  std::string ExportCustomToExcel();
  std::string ExportPivotToExcel();
  void CompareWithCurrentValuation();
  void CompareFiles();

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void CurrentFileSearch();
  void ShowAllUnitsChanged();
  void LevelChanged();
  void PasswordChanged();
  void RunSQL(bool AReturnData);
  void ApplyPatches();
  void ApplyFieldLayout();
  void SelectionChanged();
  std::vector<std::string> SelectedPropertyValuationIDs() const;
  std::string StoredCaption(const std::string& APropertyValuationID) const;
  std::string ExportDataSet(TDataSet& ADataSet, const std::string& APrefix);
  bool CheckSetting(const char* AKey, const std::string& ATyped) const;

  TdmdKestroDB* FDB = nullptr;
  TDataSetItemModel* FFilesModel;
  TDataSetItemModel* FPropertiesModel;
  TDataSetItemModel* FUnitsModel;
  TDataSetItemModel* FCustomModel;
};
