/*
 * Loads a worksheet or a named range of a workbook into a data set whose fields are all text. The
 * setters choose the source, and OpenData reads it in one go through TExcelWorkbook, rebuilds the
 * fields from the headings and copies the cells as strings. The workbook is held just for the
 * length of a call, so later changes to the file show after a reopen. The remaining methods list
 * ranges and columns, describe the component and build an import checklist from the loaded
 * records.
 */
#include "data/exchange/ORUExcelDataSet.h"

#include <set>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

TORUExcelDataSet::TORUExcelDataSet() { Name = "ORUExcelDataSet"; }

void TORUExcelDataSet::SetExcelFileName(const std::string& AValue) { FExcelFileName = AValue; }

void TORUExcelDataSet::SetExcelSheetName(const std::string& AValue) {
  FExcelSheetName = AValue;
  // ReadTable knows a whole worksheet by its trailing "$", so "Sheet1" is stored as "Sheet1$".
  if (!AValue.empty() && !EndsStr("$", AValue)) FExcelSheetName += "$";
  // Cleared even when the sheet name is empty. OpenData prefers the range, so one left behind
  // would win over the new sheet.
  FExcelRangeName.clear();
}

void TORUExcelDataSet::SetExcelRangeName(const std::string& AValue) {
  FExcelRangeName = AValue;
  if (!AValue.empty()) FExcelSheetName.clear();
}

// Builds the text alone and connects to nothing; OpenData reads the workbook without it.
std::string TORUExcelDataSet::ConnectionString() const {
  std::string text;
  if (ContainsText(FExcelFileName, ".XLSX"))
    text =
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=FilePathHere;Persist Security Info=False;Extended "
        "Properties=\"Excel 12.0 Xml; HDR=YES\"";
  else if (ReadMixedDataTypeRowsAsString)
    text =
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=FilePathHere;Persist Security Info=False;Extended "
        "Properties=\"Excel 8.0; IMEX=1; HDR=YES\"";
  else
    text =
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=FilePathHere;Persist Security Info=False;Extended "
        "Properties=Excel 8.0";
  return StringReplace(text, "FilePathHere", FExcelFileName, true, true);
}

std::vector<std::string> TORUExcelDataSet::About() {
  return {
      "ORU Excel Data Set Component",
      "----------------------------------",
      "This component has the following additional properties:",
      "EXCELFILENAME = Path to Excel File",
      "EXCELSHEETNAME = Name of Worksheet to be opened",
      "EXCELRANGENAME = Name of Range in Workbook to be opened",
      "",
      "The last two properties are mutually exclusive - setting one will blank the other.",
      "",
      "There is also a method called OpenExcelFileDialog, which allows the user to select the Excel File.",
      "",
      "And a function called GenerateImportCheckList which creates an Import checklist of all field names "
      "and "
      "different values.",
      "Set a Tag of 1 for any fields you want to include values for."};
}

void TORUExcelDataSet::GetListOfRanges(TStringList& AList) const {
  AList.Clear();
  TExcelWorkbook workbook(FExcelFileName);
  for (const TExcelRangeName& range : workbook.RangeNames()) AList.Add(range.Name);
  // Where the workbook offers its worksheets as ranges, they are in the list already; the check
  // keeps them from appearing twice.
  for (const std::string& sheet : workbook.SheetNames())
    if (AList.IndexOf(sheet + "$") < 0) AList.Add(sheet + "$");
}

void TORUExcelDataSet::GetListOfColumns(TStringList& AList) const {
  AList.Clear();
  for (const TField* f : Fields()) AList.Add(f->FieldName());
}

void TORUExcelDataSet::OpenData() {
  const std::string table = FExcelRangeName.empty() ? FExcelSheetName : FExcelRangeName;
  if (table.empty()) throw EDatabaseError("No range or worksheet was named.");
  // The table is read before the old fields are cleared, so an unreadable workbook or an unknown
  // name raises with the fields still in place.
  const TExcelWorkbook workbook(FExcelFileName);
  const TExcelTable data = workbook.ReadTable(table);
  ClearFields();
  FieldDefs().Clear();
  for (const std::string& heading : data.Headings)
    AddField(TFieldType::ftString, heading, 255).SetDisplayWidth(20);
  CreateDataSet();
  DisableControls();
  for (const auto& row : data.Rows) {
    Append();
    // A row has as many cells as there are headings, so i is also the index of the field.
    for (size_t i = 0; i < row.size(); ++i) {
      const TExcelCell& cell = row[i];
      if (cell.Empty()) continue;
      // A date is formatted here because AsText would give its day serial, such as 45000.
      Fields()[static_cast<int>(i)].SetAsString(
          cell.Kind == TExcelCell::ckDate ? FormatDateTime(DateTextFormat, cell.Number) : cell.AsText());
    }
    Post();
  }
  // Appending leaves the cursor on the last record.
  First();
  EnableControls();
}

std::string TORUExcelDataSet::GenerateImportChecklistAsTStringsText() {
  // Closing first makes Open load the workbook again, so the checklist reflects the file as it is
  // now.
  Close();
  Open();
  TStringList lines;
  lines.Add(DateToStr(Date()) + " / Import Checklist for " + FExcelFileName + " (" + FExcelRangeName + ")");
  lines.Add("---------------------------");
  for (TField* f : Fields()) {
    TStringList values;
    if (f->Tag() == 1) {
      std::set<std::string> seen;
      for (First(); !Eof(); Next()) {
        const std::string v = Trim(f->AsString());
        // The set filters repeats while the list keeps the order of first appearance. Values are
        // compared trimmed but with their case, so "Pump " and "Pump" count once and "PUMP" is
        // another.
        if (seen.insert(v).second) values.Add(v);
      }
    }
    lines.Add(values.Count() > 0 ? f->FieldName() + " = [" + values.CommaText() + "]" : f->FieldName());
  }
  lines.Add("");
  lines.Add("Total of " + IntToStr(RecordCount()) + " record(s)");
  return lines.Text();
}
