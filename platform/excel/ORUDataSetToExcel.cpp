/*
 * Exports a dataset to a new workbook, saves it and, for some entry points, opens it on the
 * desktop. The public calls lead to Export, which resets the row and column state, builds the
 * sheet through WriteSheet and handles the errors. WriteSheet runs in a fixed order: titles,
 * labels, data, then column formats and totals. Each step moves row_ on for the next, and
 * WriteData leaves the data row range and the per-column sums that WriteColumns needs. Columns are
 * matched by their index among the visible fields, so visibility must not change during an export.
 */
#include "platform/excel/ORUDataSetToExcel.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/DataSet.h"
#include "platform/excel/ExcelNumberFormat.h"
#include "platform/excel/ORUGetRichEditText.h"
#include "platform/excel/XlsxSheet.h"

extern char** environ;

namespace {

const char* const kErrorPrefix = "There was an error creating the spreadsheet. The error message is: ";

void LaunchWithXdgOpen(const std::string& fileName) {
  // The argument array needs writable strings, and these locals live until the spawn call has
  // returned.
  std::string program = "xdg-open";
  std::string arg = fileName;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno, so any non-zero result is a
  // failure.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    throw Exception("Cannot launch " + fileName);
  // The launcher ends on its own; reap it without blocking the caller.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

// Holds the one hook of the process. An empty hook means the xdg-open default.
TOpenDocumentHook& OpenHook() {
  static TOpenDocumentHook hook;
  return hook;
}

// The spreadsheet counts days from 1 Jan 1900 = 1 and keeps a 29 Feb 1900,
// so its serials before 1 Mar 1900 are one less than ours.
double ToSpreadsheetDate(double dt) { return dt >= 1 && dt < 61 ? dt - 1 : dt; }

bool IsCurrencyMarked(const TField& f) {
  if (const auto* ff = dynamic_cast<const TFloatField*>(&f)) return ff->Currency();
  return false;
}

}  // namespace

TOpenDocumentHook SetOpenDocumentHook(TOpenDocumentHook hook) {
  // The old hook is moved out before the new one goes in, so the caller can put it back later.
  TOpenDocumentHook previous = std::move(OpenHook());
  OpenHook() = std::move(hook);
  return previous;
}

void OpenDocumentInDesktop(const std::string& fileName) {
  if (OpenHook())
    OpenHook()(fileName);
  else
    LaunchWithXdgOpen(fileName);
}

// What a column collected while its data was written, for its total.
struct TORUDataSetToExcel::ColumnSums {
  double sum = 0;       // of the values as written
  double shownSum = 0;  // of the field's own values
};

TORUDataSetToExcel::TORUDataSetToExcel() = default;

TORUDataSetToExcel::~TORUDataSetToExcel() { SetDataSet(nullptr); }

void TORUDataSetToExcel::SetDataSet(TDataSet* ds) { dataSet_.Reset(ds); }

// Names are compared without case and kept once; enabling a listed name again changes nothing. The
// loop returns right after the erase, which invalidates the iterator.
void TORUDataSetToExcel::SetFormulaField(const std::string& fieldName, bool enabled) {
  for (auto it = formulaFields_.begin(); it != formulaFields_.end(); ++it) {
    if (SameText(*it, fieldName)) {
      if (!enabled) formulaFields_.erase(it);
      return;
    }
  }
  if (enabled) formulaFields_.push_back(fieldName);
}

bool TORUDataSetToExcel::IsFormulaField(const std::string& fieldName) const {
  for (const std::string& f : formulaFields_)
    if (SameText(f, fieldName)) return true;
  return false;
}

// Base 26 without a zero digit, hence the n - 1 in both steps. For 28: 27 % 26 = 1 gives B, 27 /
// 26 = 1 gives A, so the result is "AB". Numbers below 1 give an empty text.
std::string TORUDataSetToExcel::ColumnLetters(int n) {
  if (n < 1) return {};
  std::string letters;
  while (n > 0) {
    const int d = (n - 1) % 26;
    letters.insert(letters.begin(), char('A' + d));
    n = (n - 1) / 26;
  }
  return letters;
}

// The match is case-sensitive and finds "Code" anywhere in the name, so "PostCode" is hidden too.
// It changes the dataset's own fields, and they stay hidden after the export.
void TORUDataSetToExcel::HideCodeFields() {
  if (!dataSet_.Get()) return;
  for (TField* f : dataSet_.Get()->Fields())
    if (f->FieldName().find("Code") != std::string::npos) f->SetVisible(false);
}

// Needs a dataset; WriteSheet checks for one before any step calls this.
std::vector<TField*> TORUDataSetToExcel::VisibleFields() const {
  std::vector<TField*> out;
  for (TField* f : dataSet_.Get()->Fields())
    if (f->Visible()) out.push_back(f);
  return out;
}

std::string TORUDataSetToExcel::NewExportFileName() const {
  namespace fs = std::filesystem;
  const fs::path folder = ExportFolder.empty() ? fs::temp_directory_path() : fs::path(ExportFolder);
  const std::string stamp = FormatDateTime("yyyymmdd_hhnnss", Now());
  // The stamp is only exact to the second, so the number rises until a name is free.
  for (int n = 1;; ++n) {
    const fs::path p = folder / ("Export_" + stamp + "_" + IntToStr(n) + ".xlsx");
    if (!fs::exists(p)) return p.string();
  }
}

void TORUDataSetToExcel::Execute() {
  if (HideFieldsWithCodeInName) HideCodeFields();
  std::string fileName;
  // Finding the temp folder or testing for a file can throw. It is caught here because this
  // happens before Export and its own error handling.
  try {
    fileName = NewExportFileName();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(std::string(kErrorPrefix) + "\n\n" + e.what());
    return;
  }
  Export(fileName, false, true);
}

void TORUDataSetToExcel::ExecuteAs(const std::string& FileName) {
  if (HideFieldsWithCodeInName) HideCodeFields();
  Export(FileName, false, true);
}

// Unlike the other two entry points this one hides the code fields whatever
// HideFieldsWithCodeInName says, asks for the "OK" mark and does not open a finished workbook.
void TORUDataSetToExcel::ExecuteSaveAndClose(const std::string& FileName) {
  HideCodeFields();
  Export(FileName, true, false);
}

void TORUDataSetToExcel::Export(const std::string& fileName, bool markOK, bool openAfter) {
  // Cleared first, so that a failed export does not leave the name of an earlier workbook.
  lastFileName_.clear();
  row_ = StartRow;
  col_ = StartCol;
  firstDataRow_ = lastDataRow_ = 0;
  XlsxSheet sheet;
  bool saved = false;
  try {
    sheet.SetLandscape(PrintOrientation == TExcelPrintOrientation::eoLandscape);
    sheet.SetFitToOnePage(PrintToSinglePage);
    if (markOK) sheet.SetText(1, 1, "OK");
    WriteSheet(sheet);
    sheet.Save(fileName);
    saved = true;
    lastFileName_ = fileName;
  } catch (const std::exception& e) {
    UserInteraction().ShowError(std::string(kErrorPrefix) + "\n\n" + e.what());
    // Show the user what was written before the error.
    if (!saved) {
      try {
        sheet.Save(fileName);
        lastFileName_ = fileName;
        OpenDocumentInDesktop(fileName);
      } catch (const std::exception&) {
      }
    }
    return;
  }
  if (!openAfter) return;
  UserInteraction().FlashMessage("The workbook was saved as " + fileName, 2);
  // The workbook is already saved at this point, so a failure to open it is reported as a message
  // and not as an export error.
  try {
    OpenDocumentInDesktop(fileName);
  } catch (const std::exception&) {
    UserInteraction().ShowMessage("The workbook was saved as " + fileName +
                                  "\nNo program on this computer opened it: open it from that folder.");
  }
}

void TORUDataSetToExcel::WriteSheet(XlsxSheet& sheet) {
  if (!dataSet_.Get()) throw Exception("No dataset to export");
  if (!SheetName.empty()) sheet.SetName(SheetName);  // a refused name is skipped
  WriteTitles(sheet);
  // An empty dataset ends here with the titles and a notice: no labels, formats or totals, and the
  // data row range stays 0.
  if (dataSet_.Get()->IsEmpty()) {
    ++row_;
    sheet.SetText(row_, col_, "No data found");
    ++row_;
    sheet.AutoFitColumns();
    return;
  }
  if (IncludeDataLabels) WriteLabels(sheet);
  std::vector<ColumnSums> sums;
  WriteData(sheet, sums);
  WriteColumns(sheet, sums);
}

void TORUDataSetToExcel::WriteTitles(XlsxSheet& sheet) {
  for (const std::string* title : {&Title1, &Title2, &Title3}) {
    if (title->empty()) continue;
    sheet.SetText(row_, col_, *title);
    sheet.SetBold(row_, col_);
    ++row_;
  }
  // A gap of 0 leaves one blank row and -1 leaves none; lower values count as -1. The gap applies
  // without titles too: with StartRow 1, no titles and a gap of 0 the labels go to row 2.
  row_ += std::max(GapAfterTitles, -1) + 1;
}

void TORUDataSetToExcel::WriteLabels(XlsxSheet& sheet) {
  int c = col_;
  int lastCol = 0;
  for (TField* f : VisibleFields()) {
    sheet.SetText(row_, c, Trim(f->DisplayLabel()));
    sheet.SetBold(row_, c);
    lastCol = c;
    ++c;
  }
  // With no visible field lastCol is still 0, and the row is neither framed nor used up.
  if (row_ > 0 && col_ > 0 && lastCol > 0) {
    if (GridLines == TORUGridLines::grTitlesOnly)
      sheet.SetBorder(row_, col_, row_, lastCol, TXlsxBorder::Medium);
    ++row_;
  }
}

void TORUDataSetToExcel::WriteData(XlsxSheet& sheet, std::vector<ColumnSums>& sums) {
  const std::vector<TField*> fields = VisibleFields();
  // One entry for each visible field, in the same order as the columns.
  sums.assign(fields.size(), ColumnSums{});
  firstDataRow_ = row_;
  // Controls attached to the dataset are held off while the cursor runs through the records. Each
  // way out, including an exception, has to enable them again.
  dataSet_.Get()->DisableControls();
  try {
    dataSet_.Get()->First();
    while (!dataSet_.Get()->Eof()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        cellCol_ = col_ + int(i);
        WriteCell(sheet, *fields[i], sums[i]);
      }
      // Set only after a whole record is written, so it names the last complete row and not the
      // next free one.
      lastDataRow_ = row_;
      ++row_;
      dataSet_.Get()->Next();
    }
  } catch (...) {
    dataSet_.Get()->EnableControls();
    throw;
  }
  dataSet_.Get()->EnableControls();
}

// Writes one cell at row_ and cellCol_, both set by WriteData, and adds numbers and dates to the
// column's sums. Text adds nothing. Values left out here, such as empty text or a null float,
// leave the cell blank.
void TORUDataSetToExcel::WriteCell(XlsxSheet& sheet, TField& f, ColumnSums& sums) {
  const int r = row_;
  const int c = cellCol_;
  auto number = [&](double value, double written) {
    sheet.SetNumber(r, c, written, f.DisplayText());
    sums.sum += written;
    sums.shownSum += value;
  };
  switch (f.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      const std::string text = f.AsString();
      if (text.empty()) break;
      // Only columns registered with SetFormulaField can yield a formula. "Formula=A1+B1" becomes
      // "=A1+B1", taken from the first equals sign.
      if (IsFormulaField(f.FieldName()) && UpperCase(text).find("FORMULA=") != std::string::npos)
        sheet.SetFormula(r, c, text.substr(text.find('=')), std::nullopt, text);
      else
        sheet.SetText(r, c, Utf8Left(StringReplace(text, "\"", "'"), 250));
      break;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      const double v = f.AsDateTime();
      // A date of 0 leaves the cell blank and out of both sums.
      if (v != 0) {
        sheet.SetNumber(r, c, ToSpreadsheetDate(v), FormatDateTime(FormatSettings().ShortDateFormat, v));
        sums.sum += ToSpreadsheetDate(v);
        sums.shownSum += v;
      }
      break;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
      const int v = f.AsInteger();
      // Zero integers are left blank, as are zero currency values below; a float field tests for
      // null instead, so a float zero is written.
      if (v != 0) number(v, v);
      break;
    }
    case TFieldType::ftFloat: {
      if (f.IsNull()) break;
      const double v = f.AsFloat();
      if (IsCurrencyMarked(f) || !f.OnGetText) {
        // Currency-marked fields get the money format in WriteColumns, not their DisplayFormat, so
        // they are not scaled. For others the division must match the percent format set there:
        // 12.5 with "0.0%" is stored as 0.125 and shows 12.5%.
        const bool percent = !IsCurrencyMarked(f) && FloatFormatToExcel(f.DisplayFormat()).Percent;
        number(v, percent ? v / 100 : v);
      } else {
        // Text made by the program: a number stays a number, other text stays text.
        const std::string text = f.DisplayText();
        double parsed = 0;
        if (TryStrToFloat(text, parsed))
          number(parsed, parsed);
        else if (!text.empty())
          sheet.SetText(r, c, text);
      }
      break;
    }
    case TFieldType::ftCurrency: {
      const double v = f.AsFloat();
      if (v != 0) number(v, v);
      break;
    }
    case TFieldType::ftBlob:
    case TFieldType::ftMemo: {
      std::string text = Trim(TORUGetRichEditText::GetAsText(&f, " ", true, false));
      // Line breaks become the marker character and a space: with the default "/", two lines a and
      // b read "a/ b". The cut comes last, so the limit applies to the final text.
      text = StringReplace(text, "\r\n", std::string(1, CarriageReturnCharacter) + " ");
      text = Utf8Left(StringReplace(text, "\"", "'"), 230);
      if (!text.empty()) sheet.SetText(r, c, text);
      break;
    }
    default:
      break;  // other types are not exported
  }
}

// Needs the row range and sums left by WriteData. The total exists twice, as a formula with its
// value in cell scale and as display text made from the field's own values.
void TORUDataSetToExcel::WriteColumns(XlsxSheet& sheet, const std::vector<ColumnSums>& sums) {
  const std::vector<TField*> fields = VisibleFields();
  const TFormatSettings& fs = FormatSettings();
  for (size_t i = 0; i < fields.size(); ++i) {
    TField& f = *fields[i];
    const int c = col_ + int(i);
    const std::string letters = ColumnLetters(c);
    std::string format;
    std::string totalShown;
    const double total = sums[i].shownSum;
    switch (f.DataType()) {
      case TFieldType::ftDate:
      case TFieldType::ftDateTime:
        // Date and time columns alike get the short date format, so a time of day stays in the
        // cell value but is not shown.
        format = DateFormatToExcel(fs.ShortDateFormat, fs);
        totalShown = FormatDateTime(fs.ShortDateFormat, total);
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
        if (IsCurrencyMarked(f)) {
          format = CurrencyFormatToExcel(fs);
          totalShown = (fs.CurrencyString.empty() ? std::string("\xC2\xA3") : fs.CurrencyString) +
                       FormatFloat("###,##0.00", total, fs);
        } else {
          format = FloatFormatToExcel(f.DisplayFormat()).FormatCode;
          totalShown = f.FormatValue(TVariant(total), true);
        }
        break;
      default:
        totalShown = f.FormatValue(TVariant(total), true);
        break;
    }
    if (f.Tag() == TotalTagValue) {
      // Data in rows 3 to 10 of column C gives "=SUM(C3:C10)" in C12, with one blank row between.
      // For percent values 12.5 and 7.5 the formula's value is 0.2, while the shown text is made
      // from 20.
      const std::string formula =
          "=SUM(" + letters + IntToStr(firstDataRow_) + ":" + letters + IntToStr(lastDataRow_) + ")";
      sheet.SetFormula(lastDataRow_ + 2, c, formula, sums[i].sum, totalShown);
    }
    // The range reaches the total row, so the sum is formatted like its column.
    if (!format.empty()) sheet.SetNumberFormat(firstDataRow_, c, lastDataRow_ + 2, c, format);
    // The frame starts one row above the data, which is the label row when labels are on, and
    // leaves out the total. The test keeps it from starting at row 0.
    if (GridLines == TORUGridLines::grAllCells && firstDataRow_ > 1)
      sheet.SetBorder(firstDataRow_ - 1, c, lastDataRow_, c, TXlsxBorder::Thin);
  }
  sheet.AutoFitColumns();
}

void TORUDataSetToExcel::GetWorksheetNamesInActiveWorkbook(TStringList& AList) const {
  // Applies the validity check so that a name the sheet would refuse is not reported.
  AList.Add(!SheetName.empty() && XlsxSheet::IsValidSheetName(SheetName) ? SheetName : "Sheet1");
}

std::string TORUDataSetToExcel::GenerateExcelFileForDataset(TDataSet* iDataset, const std::string& iDirectory,
                                                            const std::string& iFilePrefix,
                                                            const std::string& iTitle1,
                                                            const std::string& iTitle2,
                                                            const std::string& iTitle3, bool iAddSuffix) {
  // The dataset, titles and ShowExcel stay set on this object after the call.
  SetDataSet(iDataset);
  Title1 = iTitle1;
  Title2 = iTitle2;
  Title3 = iTitle3;
  ShowExcel = TShowExcel::seAtEnd;
  std::string name = iFilePrefix;
  if (iAddSuffix) {
    Randomize();
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    std::string letters;
    // Random(26) gives 0 to 25, so each letter lies between A and Z. Month and day have no leading
    // zeros: 5 March 2024 gives "_2024_3_5_" and four letters.
    for (int i = 0; i < 4; ++i) letters += char('A' + Random(26));
    name += "_" + IntToStr(y) + "_" + IntToStr(m) + "_" + IntToStr(d) + "_" + letters;
  }
  std::string dir = Trim(iDirectory);
  // An empty directory gets no slash, which would turn the name into a path at the root; the file
  // name is then relative.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string path = dir + name + ".xlsx";
  ExecuteSaveAndClose(path);
  // The path is returned whether or not the export worked, since errors are shown and not raised.
  // LastFileName() is empty when nothing could be saved.
  return path;
}
