#pragma once
// A workbook read for its tables: .xlsx (zip of XML parts) and .xls (BIFF
// through freexl), told apart by their content. It lists the workbook's
// named ranges with their sheet numbers and reads a range as a table whose
// first row holds the headings. Only cells formatted as dates read as dates.
// A file that is not a readable workbook raises with a clear message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The most an .xlsx part may hold unpacked, as its zip directory says: a
// larger part is not a schedule or a template, and is refused before any of
// it is read. Also the most a template's parts may hold together.
constexpr std::uint64_t kMaxWorkbookPartSize = std::uint64_t{256} << 20;

struct TExcelCell {
  enum TKind { ckEmpty, ckNumber, ckText, ckBoolean, ckDate };
  TKind Kind = ckEmpty;
  double Number = 0;  // numbers, Booleans (0/1) and dates (day serials)
  std::string Text;   // text cells (valid UTF-8)
  bool Empty() const { return Kind == ckEmpty || (Kind == ckText && Text.empty()); }
  // The cell as text: numbers in the file's plain form ("12.5"), dates as day serials.
  std::string AsText() const;
};

struct TExcelRangeName {
  std::string Name;
  int SheetNumber = 0;  // 1-based
};

struct TExcelTable {
  std::vector<std::string> Headings;          // unique; an empty heading is "F" + its column (1-based)
  std::vector<std::vector<TExcelCell>> Rows;  // rows of no value at all are left out
};

class TExcelWorkbook {
 public:
  explicit TExcelWorkbook(const std::string& AFileName);
  ~TExcelWorkbook();
  TExcelWorkbook(const TExcelWorkbook&) = delete;
  TExcelWorkbook& operator=(const TExcelWorkbook&) = delete;

  const std::string& FileName() const { return FFileName; }
  bool IsXlsx() const { return FXlsx; }
  // Named ranges of an .xlsx; the worksheets ("Sheet1$") of an .xls, whose
  // reader does not see names, and of an .xlsx that has none.
  const std::vector<TExcelRangeName>& RangeNames() const { return FRanges; }
  // The worksheets, in order; each reads whole as the table "Name$".
  const std::vector<std::string>& SheetNames() const { return FSheets; }
  // The range (or worksheet "Name$") as a table; raises when there is none.
  TExcelTable ReadTable(const std::string& ARangeName) const;

  // The .xls workbook AFileName as the reader process's output AOutput
  // describes it (the file itself is not opened); raises as the constructor
  // does when the output is out of form.
  static std::unique_ptr<TExcelWorkbook> FromXlsReaderOutput(const std::string& AFileName,
                                                             const std::string& AOutput);

  struct TImpl;

 private:
  TExcelWorkbook() = default;
  std::string FFileName;
  bool FXlsx = false;
  std::vector<TExcelRangeName> FRanges;
  std::vector<std::string> FSheets;
  std::unique_ptr<TImpl> FImpl;
};
