#pragma once
// TExcelImportForm: the five-page "Excel Import" wizard. It picks a workbook
// and a named range, matches the range's headings to the tenancy-schedule
// fields, previews the schedule and on Finish writes one valuation file per
// property or one for all, hands the first to the caller to open and shows
// the folder. Nothing is written before Finish.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "data/exchange/ExcelImport.h"
#include "data/exchange/ORUExcelDataSet.h"
#include "data/schedule/dmCDStoObjects.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTableWidget;
class TDataSetItemModel;
class TMarkedScheduleModel;

class TExcelImportForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExcelImportForm(QWidget* AParent = nullptr);
  ~TExcelImportForm() override;

  // Told the file to open after a successful Finish.
  std::function<void(const std::string&)> OpenFile;
  // Whether Finish opens the save folder on the desktop.
  bool ShowFolderAfterImport = true;

  static void ShowImportExcelWizard(QWidget* AParent = nullptr,
                                    const std::function<void(const std::string&)>& AOpenFile = {});
  static void TestForm();

  // The steps as the buttons run them (also for tests).
  void GoToFilePage();
  void SelectFile(const QString& AFileName);  // page 1 -> page 2
  bool ChooseRange(int AIndex);               // false (message shown) when it cannot be opened
  void GoToMatchPage();                       // page 2 -> page 3
  void GoToReviewPage();                      // page 3 -> page 5
  // On Finish with cells that did not read, the user is asked: Yes imports
  // the rows without those values, No leaves those rows out, Cancel goes back.
  void Finish();

  QStackedWidget* Pages() const { return FPages; }
  QListWidget* RangeList() const { return FRanges; }
  QTableWidget* MatchGrid() const { return FMatchGrid; }
  QTableView* RangePreview() const { return FRangePreview; }
  QTableView* SchedulePreview() const { return FSchedulePreview; }
  QLineEdit* SaveFolderEdit() const { return FSaveFolder; }
  QRadioButton* OnePortfolioButton() const { return FOnePortfolio; }
  QSpinBox* VacantYearsEdit() const { return FVacantYears; }
  QLabel* PreviewFooter() const { return FFooter; }
  QLabel* PreviewNotes() const { return FNotes; }
  // The preview's cells that did not read and are still empty.
  std::vector<TImportProblem> OpenProblems() const;
  TClientDataSet& ColumnMatches() { return FMatches; }
  TCDStoObjectsDM* Schedule() const { return FSchedule.get(); }

 private:
  QWidget* MakePage(const QString& ACaption, const QString& AInstructions);
  void FillMatchGrid();
  void RefreshFooter();
  void ExportPreview();
  void BrowseFolder();

  TORUExcelDataSet FRange;
  TClientDataSet FMatches;
  std::unique_ptr<TCDStoObjectsDM> FSchedule;
  QString FFileName;
  QStringList FRangeNames;
  QStackedWidget* FPages = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FSelectedFile = nullptr;
  QListWidget* FRecentFiles = nullptr;
  QListWidget* FRanges = nullptr;
  QTableView* FRangePreview = nullptr;
  TDataSetItemModel* FRangeModel = nullptr;
  QTableWidget* FMatchGrid = nullptr;
  QTableView* FSchedulePreview = nullptr;
  TMarkedScheduleModel* FScheduleModel = nullptr;
  TPreviewResult FPreview;
  QLabel* FNotes = nullptr;
  QLabel* FFooter = nullptr;
  QRadioButton* FOnePortfolio = nullptr;
  QLineEdit* FSaveFolder = nullptr;
  QSpinBox* FVacantYears = nullptr;
};

// The main window's entry to the wizard; AOpenFile opens the file it wrote.
void ShowExcelImport(QWidget* AParent, const std::function<void(const std::string&)>& AOpenFile = {});
