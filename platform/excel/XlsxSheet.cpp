/*
 * Collects cell contents and styles in a map keyed by row and column, then writes them through
 * libxlsxwriter in one pass. The setters check positions and clean text as it comes in, so Save
 * can pass stored values straight to the library. Content and style live in the same cell but are
 * set independently, which is why their order does not matter. Save changes nothing in the sheet
 * and reports failures as Exception.
 */
#include "platform/excel/XlsxSheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <xlsxwriter.h>

#include "platform/Exceptions.h"
#include "platform/TextFile.h"

namespace {

void CheckCell(int row, int col) {
  if (row < 1 || row > XlsxSheet::MaxRow || col < 1 || col > XlsxSheet::MaxCol)
    throw Exception("Worksheet row or column index out of range");
}

void Check(lxw_error err) {
  if (err != LXW_NO_ERROR) throw Exception(lxw_strerror(err));
}

// Text as the workbook's XML may hold it: valid UTF-8 (Windows-1252 read
// where it is not), without the characters XML 1.0 forbids (C0 controls
// other than tab and line breaks, U+FFFE, U+FFFF).
std::string XmlSafe(const std::string& raw) {
  const std::string s = IsValidUtf8(raw) ? raw : Windows1252ToUtf8(raw);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; masking the lowest bit of the third
    // byte matches both.
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

// Creates the cell if it is new, so styling an empty position leaves a Blank cell that HasCell
// reports and Save visits. The reference stays good while other cells are added, as std::map does
// not move its nodes.
XlsxSheet::Cell& XlsxSheet::At(int row, int col) {
  CheckCell(row, col);
  return cells_[{row, col}];
}

void XlsxSheet::SetText(int row, int col, const std::string& text) {
  Cell& c = At(row, col);
  c.kind = Kind::Text;
  // Cleaning comes before cutting, because dropped characters and the conversion to UTF-8 change
  // the length that the limit applies to.
  c.text = Utf8Left(XmlSafe(text), MaxTextLength);
  c.shown = c.text;
}

void XlsxSheet::SetNumber(int row, int col, double value, const std::string& shownText) {
  // Checked before At, so a rejected value neither creates a cell nor changes an existing one.
  if (!std::isfinite(value)) throw Exception("Invalid floating point value for a worksheet cell");
  Cell& c = At(row, col);
  // An earlier text may remain in the cell; Save picks the member to write by kind.
  c.kind = Kind::Number;
  c.number = value;
  c.shown = shownText;
}

void XlsxSheet::SetFormula(int row, int col, const std::string& formula, std::optional<double> cachedValue,
                           const std::string& shownText) {
  Cell& c = At(row, col);
  c.kind = Kind::Formula;
  c.text = XmlSafe(formula);
  // A NaN or infinite result counts as no cached value instead of being refused as in SetNumber.
  c.hasCached = cachedValue.has_value() && std::isfinite(*cachedValue);
  c.number = c.hasCached ? *cachedValue : 0;
  c.shown = shownText;
}

void XlsxSheet::SetBold(int row, int col, bool bold) { At(row, col).style.Bold = bold; }

// The two corners may come in either order. Both are checked before the loop, so a bad range
// throws with no cell touched.
void XlsxSheet::SetNumberFormat(int row1, int col1, int row2, int col2, const std::string& format) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) At(r, c).style.NumberFormat = format;
}

void XlsxSheet::SetBorder(int row1, int col1, int row2, int col2, TXlsxBorder border) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) At(r, c).style.Border = border;
}

bool XlsxSheet::IsValidSheetName(const std::string& name) {
  // Unlike SetText, a name is refused rather than cleaned: if XmlSafe would alter it, it is not
  // accepted. The empty test comes first because front and back below need at least one character.
  if (name.empty() || !IsValidUtf8(name) || XmlSafe(name) != name || Utf8Length(name) > 31) return false;
  if (name.find_first_of("[]:*?/\\") != std::string::npos) return false;
  if (name.front() == '\'' || name.back() == '\'') return false;
  return true;
}

bool XlsxSheet::SetName(const std::string& name) {
  if (!IsValidSheetName(name)) return false;
  name_ = name;
  return true;
}

std::string XlsxSheet::TextAt(int row, int col) const {
  auto it = cells_.find({row, col});
  if (it == cells_.end()) return {};
  return it->second.kind == Kind::Blank ? std::string() : it->second.shown;
}

XlsxSheet::Style XlsxSheet::StyleAt(int row, int col) const {
  auto it = cells_.find({row, col});
  return it == cells_.end() ? Style{} : it->second.style;
}

// Width in characters of the longest line in shown, plus padding, capped at 255. A longest line of
// 12 characters gives ceil(12 * 1.1 + 1) = 15, or ceil(12 * 1.2 + 1) = 16 in bold.
double XlsxSheet::WidthOf(const Cell& cell) {
  if (cell.kind == Kind::Blank || cell.shown.empty()) return 0;
  size_t longest = 0;
  size_t start = 0;
  // When no further line feed is found, end becomes the size and start moves one past it, which
  // ends the loop.
  while (start <= cell.shown.size()) {
    size_t end = cell.shown.find('\n', start);
    if (end == std::string::npos) end = cell.shown.size();
    longest = std::max(longest, Utf8Length(cell.shown.substr(start, end - start)));
    start = end + 1;
  }
  const double factor = cell.style.Bold ? 1.2 : 1.1;
  return std::min(255.0, std::ceil(double(longest) * factor + 1.0));
}

void XlsxSheet::Save(const std::string& fileName) const {
  lxw_workbook* wb = workbook_new(fileName.c_str());
  if (!wb) throw Exception("Cannot create the workbook " + fileName);
  try {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name_.c_str());
    if (!ws) throw Exception("Cannot add the worksheet " + name_);

    // One workbook format is made per distinct Style and shared by the cells that have it. The
    // workbook owns the formats; a default Style maps to nullptr, meaning no format.
    std::map<Style, lxw_format*> formats;
    auto formatFor = [&](const Style& s) -> lxw_format* {
      if (s == Style{}) return nullptr;
      auto it = formats.find(s);
      if (it != formats.end()) return it->second;
      lxw_format* f = workbook_add_format(wb);
      if (s.Bold) format_set_bold(f);
      if (s.Border != TXlsxBorder::None) {
        format_set_border(f, s.Border == TXlsxBorder::Thin ? LXW_BORDER_THIN : LXW_BORDER_MEDIUM);
        format_set_border_color(f, LXW_COLOR_BLACK);
      }
      if (!s.NumberFormat.empty()) format_set_num_format(f, s.NumberFormat.c_str());
      formats.emplace(s, f);
      return f;
    };

    std::map<int, double> widths;
    for (const auto& [pos, cell] : cells_) {
      // The library counts from 0: row 1, column 3 here is row 0, column 2 there.
      const lxw_row_t r = lxw_row_t(pos.first - 1);
      const lxw_col_t c = lxw_col_t(pos.second - 1);
      lxw_format* f = formatFor(cell.style);
      switch (cell.kind) {
        case Kind::Blank:
          if (f) Check(worksheet_write_blank(ws, r, c, f));
          break;
        case Kind::Text:
          Check(worksheet_write_string(ws, r, c, cell.text.c_str(), f));
          break;
        case Kind::Number:
          Check(worksheet_write_number(ws, r, c, cell.number, f));
          break;
        case Kind::Formula:
          if (cell.hasCached)
            Check(worksheet_write_formula_num(ws, r, c, cell.text.c_str(), f, cell.number));
          else  // no cached result: the spreadsheet program calculates it on open
            Check(worksheet_write_formula_str(ws, r, c, cell.text.c_str(), f, ""));
          break;
      }
      // Gathered for each column whatever the cell kind; a column whose width stays 0 keeps the
      // default width below.
      double& w = widths[pos.second];
      w = std::max(w, WidthOf(cell));
    }
    if (autoFit_)
      for (const auto& [col, width] : widths)
        if (width > 0)
          Check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr));

    if (landscape_)
      worksheet_set_landscape(ws);
    else
      worksheet_set_portrait(ws);
    if (fitToPage_) worksheet_fit_to_pages(ws, 1, 1);
    worksheet_set_selection(ws, 0, 0, 0, 0);
  } catch (...) {
    // Closing also frees the workbook. Its result is ignored here so that the first exception is
    // the one the caller sees.
    workbook_close(wb);
    throw;
  }
  // The file is written here, so this result must be checked. It stands outside the try block
  // because a failure there would close the workbook a second time.
  Check(workbook_close(wb));
}
