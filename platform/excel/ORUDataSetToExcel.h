// Writes any dataset to a spreadsheet workbook (.xlsx): optional title lines,
// a bold row of column labels, one row per record with cells typed by field
// type, sum formulas under tagged columns, number formats, borders and fitted
// column widths.
//
// Every export writes a new workbook: Execute saves it in ExportFolder and
// opens it in the desktop's spreadsheet program; ExecuteSaveAndClose saves it
// under the given name only.
#pragma once

#include "platform/dataset/DataSetRef.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TField;
class TStringList;
class XlsxSheet;

enum class TORUGridLines { grNone, grTitlesOnly, grAllCells };
enum class TSpreadsheetPosition { spInsertNewWorkbook, spInsertNewWorksheet, spCurrentWorksheet };
enum class TShowExcel { seAtStart, seAtEnd };
enum class TExcelPrintOrientation { eoLandscape, eoPortrait };

// How a written workbook is opened in the desktop's spreadsheet program.
// The program installs its desktop-open service; the default starts
// "xdg-open" with the file as its one argument. Throws Exception
// "Cannot launch <file>" when the program cannot be started.
using TOpenDocumentHook = std::function<void(const std::string& fileName)>;
// Installs a hook (nullptr: the default) and returns the previous one.
TOpenDocumentHook SetOpenDocumentHook(TOpenDocumentHook hook);
void OpenDocumentInDesktop(const std::string& fileName);

class TORUDataSetToExcel {
 public:
  TORUDataSetToExcel();
  ~TORUDataSetToExcel();
  TORUDataSetToExcel(const TORUDataSetToExcel&) = delete;
  TORUDataSetToExcel& operator=(const TORUDataSetToExcel&) = delete;

  std::string Title1, Title2, Title3;
  TORUGridLines GridLines = TORUGridLines::grNone;
  // Every position writes a new workbook with one worksheet.
  TSpreadsheetPosition SpreadsheetPosition = TSpreadsheetPosition::spInsertNewWorkbook;
  int StartRow = 1;
  int StartCol = 1;
  int GapAfterTitles = 0;
  std::string SheetName;
  bool IncludeDataLabels = true;
  TShowExcel ShowExcel = TShowExcel::seAtStart;
  TExcelPrintOrientation PrintOrientation = TExcelPrintOrientation::eoLandscape;
  bool PrintToSinglePage = false;
  int TotalTagValue = 99;
  bool NewInstanceOfExcel = false;
  bool HideFieldsWithCodeInName = false;
  char CarriageReturnCharacter = '/';
  // Folder of the workbooks Execute writes (empty: the system's temp folder).
  std::string ExportFolder;

  int EndRow() const { return 0; }
  int EndCol() const { return 0; }

  // The dataset to export. Not owned: cleared when that dataset is freed.
  TDataSet* DataSet() const { return dataSet_.Get(); }
  void SetDataSet(TDataSet* ds);

  // Text cells of these fields (names without case) whose upper-cased text
  // contains "FORMULA=" become the formula from their first '='. In every
  // other column such text stays text.
  void SetFormulaField(const std::string& fieldName, bool enabled = true);
  bool IsFormulaField(const std::string& fieldName) const;

  // Exports DataSet to a new workbook and opens it for the user. Errors are
  // shown in an error box, never raised.
  void Execute();
  // Like Execute, under the name given.
  void ExecuteAs(const std::string& FileName);
  // Exports DataSet into the workbook FileName (hiding fields whose name
  // contains "Code"). Errors are shown in an error box, never raised.
  void ExecuteSaveAndClose(const std::string& FileName);
  // Sets the dataset and titles and writes iDirectory + iFilePrefix
  // [+ "_y_m_d_XXXX"] + ".xlsx"; returns that path.
  std::string GenerateExcelFileForDataset(TDataSet* iDataset, const std::string& iDirectory,
                                          const std::string& iFilePrefix, const std::string& iTitle1,
                                          const std::string& iTitle2, const std::string& iTitle3,
                                          bool iAddSuffix);
  // The worksheets of the workbook an export writes: its one sheet.
  void GetWorksheetNamesInActiveWorkbook(TStringList& AList) const;

  // The workbook written by the last export ("" when none was written).
  const std::string& LastFileName() const { return lastFileName_; }

  // Column letters of a column number from 1: 1 A, 26 Z, 27 AA, 52 AZ, 53 BA.
  static std::string ColumnLetters(int n);

 private:
  struct ColumnSums;
  void HideCodeFields();
  void Export(const std::string& fileName, bool markOK, bool openAfter);
  void WriteSheet(XlsxSheet& sheet);
  void WriteTitles(XlsxSheet& sheet);
  void WriteLabels(XlsxSheet& sheet);
  void WriteData(XlsxSheet& sheet, std::vector<ColumnSums>& sums);
  void WriteCell(XlsxSheet& sheet, TField& field, ColumnSums& sums);
  void WriteColumns(XlsxSheet& sheet, const std::vector<ColumnSums>& sums);
  std::vector<TField*> VisibleFields() const;
  std::string NewExportFileName() const;

  TDataSetRef dataSet_;  // cleared when the dataset is freed
  std::vector<std::string> formulaFields_;
  std::string lastFileName_;
  int row_ = 0;
  int col_ = 0;
  int cellCol_ = 0;
  int firstDataRow_ = 0;
  int lastDataRow_ = 0;
};
