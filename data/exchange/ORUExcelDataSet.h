#pragma once
// TORUExcelDataSet: a range of an Excel workbook as a dataset. The range's
// first row gives the field names; every field holds the cell's text
// (numbers in plain form, date cells as "dd/mm/yyyy"), so only cells
// formatted as dates read as dates.

#include <string>
#include <vector>

#include "data/exchange/ExcelWorkbook.h"
#include "platform/StringList.h"
#include "platform/dataset/ClientDataSet.h"

class TORUExcelDataSet : public TClientDataSet {
 public:
  TORUExcelDataSet();

  const std::string& ExcelFileName() const { return FExcelFileName; }
  void SetExcelFileName(const std::string& AValue);
  const std::string& ExcelSheetName() const { return FExcelSheetName; }
  void SetExcelSheetName(const std::string& AValue);  // "$" appended; clears the range name
  const std::string& ExcelRangeName() const { return FExcelRangeName; }
  void SetExcelRangeName(const std::string& AValue);  // a name clears the sheet name
  bool ReadMixedDataTypeRowsAsString = false;
  // The provider's connection text for the workbook (for the record).
  std::string ConnectionString() const;
  static std::vector<std::string> About();

  // The tables of the workbook: its named ranges, then its worksheets ("Name$").
  void GetListOfRanges(TStringList& AList) const;
  void GetListOfColumns(TStringList& AList) const;
  std::string GenerateImportChecklistAsTStringsText();

  // The cell text of dates.
  static constexpr const char* DateTextFormat = "dd/mm/yyyy";

 protected:
  void OpenData() override;

 private:
  std::string FExcelFileName;
  std::string FExcelSheetName;
  std::string FExcelRangeName;
};
