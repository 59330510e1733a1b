// One worksheet held in memory and saved as an .xlsx workbook.
// Rows and columns count from 1, as the spreadsheet shows them. Cells may be
// written and styled in any order; Save writes them all.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

enum class TXlsxBorder { None, Thin, Medium };

class XlsxSheet {
 public:
  struct Style {
    bool Bold = false;
    TXlsxBorder Border = TXlsxBorder::None;
    std::string NumberFormat;  // empty: General
    auto operator<=>(const Style&) const = default;
  };

  static constexpr int MaxRow = 1048576;
  static constexpr int MaxCol = 16384;
  static constexpr size_t MaxTextLength = 32767;

  // Cell contents. shownText is what the cell shows, for fitting the column
  // width (a number's or formula's formatted text). Text is stored as valid
  // UTF-8 (Windows-1252 read where it is not) without the characters XML
  // forbids. A formula without a cached value is calculated when the
  // workbook is opened.
  void SetText(int row, int col, const std::string& text);
  void SetNumber(int row, int col, double value, const std::string& shownText);
  void SetFormula(int row, int col, const std::string& formula, std::optional<double> cachedValue,
                  const std::string& shownText);

  // Styles of a cell or of a rectangle of cells (empty cells included).
  void SetBold(int row, int col, bool bold = true);
  void SetNumberFormat(int row1, int col1, int row2, int col2, const std::string& format);
  void SetBorder(int row1, int col1, int row2, int col2, TXlsxBorder border);

  // The worksheet's name; false (name unchanged) when the spreadsheet would refuse it.
  bool SetName(const std::string& name);
  const std::string& Name() const { return name_; }
  void SetLandscape(bool landscape) { landscape_ = landscape; }
  void SetFitToOnePage(bool fit) { fitToPage_ = fit; }
  // Fits the width of every column to the longest text shown in it.
  void AutoFitColumns() { autoFit_ = true; }

  // Writes the workbook; throws Exception with the writer's message on failure.
  void Save(const std::string& fileName) const;

  // Reading back what was set (for callers and tests).
  bool HasCell(int row, int col) const { return cells_.count({row, col}) != 0; }
  std::string TextAt(int row, int col) const;
  Style StyleAt(int row, int col) const;

  // Whether a name is one the spreadsheet accepts for a worksheet.
  static bool IsValidSheetName(const std::string& name);

 private:
  enum class Kind { Blank, Text, Number, Formula };
  struct Cell {
    Kind kind = Kind::Blank;
    std::string text;  // text, or formula
    double number = 0;
    bool hasCached = false;
    std::string shown;
    Style style;
  };
  Cell& At(int row, int col);
  static double WidthOf(const Cell& cell);

  std::map<std::pair<int, int>, Cell> cells_;
  std::string name_ = "Sheet1";
  bool landscape_ = true;
  bool fitToPage_ = false;
  bool autoFit_ = false;
};
