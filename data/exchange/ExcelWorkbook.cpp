/*
 * Turns an Excel file into a table of typed cells, with the first row as headings. The constructor
 * looks at the file's first bytes: a zip goes to TXlsxImpl, which parses the XML parts, and a
 * compound file goes to RunXlsReader, whose text output TXlsImpl parses. Both fill the caller's
 * range and sheet lists while they are built, so those lists are ready before a read. Read then
 * resolves a name to a sheet and a TArea, and TableOf cuts the table out of a map of cells.
 * TXlsxImpl parses the worksheet again on each Read, while TXlsImpl holds its cells from
 * construction on. A file that cannot be used ends in Unreadable, which throws.
 */
#include "data/exchange/ExcelWorkbook.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include <pugixml.hpp>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"
#include "platform/TextFile.h"

namespace {

// Both limits also keep the running totals in ParseCellRef far below int overflow, and they stand
// for the open end of an area without a last row or column.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;
constexpr zip_uint64_t kMaxPartSize = kMaxWorkbookPartSize;

[[noreturn]] void Unreadable(const std::string& AFile, const std::string& AWhy) {
  throw Exception("Sorry, the workbook " + ExtractFileName(AFile) + " cannot be read: " + AWhy + ".");
}

// Gives the shortest text that reads back to the same double, with a point as decimal sign in any
// locale. to_chars writes no closing zero, so the end comes from r.ptr.
std::string PlainNumber(double AValue) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, r.ptr);
}

// "AB12" -> column 28, row 12; "$A$1" alike; 0 for a part that is missing.
bool ParseCellRef(std::string_view ARef, int& ACol, int& ARow) {
  ACol = ARow = 0;
  size_t i = 0;
  if (i < ARef.size() && ARef[i] == '$') ++i;
  while (i < ARef.size() && std::isalpha(static_cast<unsigned char>(ARef[i]))) {
    // Base 26 with A as 1, not 0. "XFD" runs 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4 =
    // 16384, the last column accepted; "XFE" makes 16385 and fails.
    ACol = ACol * 26 + (std::toupper(static_cast<unsigned char>(ARef[i])) - 'A' + 1);
    if (ACol > kMaxCol) return false;
    ++i;
  }
  if (i < ARef.size() && ARef[i] == '$') ++i;
  while (i < ARef.size() && std::isdigit(static_cast<unsigned char>(ARef[i]))) {
    ARow = ARow * 10 + (ARef[i] - '0');
    if (ARow > kMaxRow) return false;
    ++i;
  }
  // The whole text must be used up, so "A1B" fails. A column or a row alone passes, which lets
  // ParseArea take "A:F" and "1:20"; a caller that needs a single cell has to reject a zero
  // itself.
  return i == ARef.size() && (ACol > 0 || ARow > 0);
}

// A rectangle of cells, 1-based with both ends included. The defaults span the whole grid.
struct TArea {
  std::string Sheet;
  int Col1 = 1, Row1 = 1, Col2 = kMaxCol, Row2 = kMaxRow;
};

// "Sheet1!$A$1:$F$20", "'My sheet'!A1:F20", "Sheet1!$A:$F"; the first area of a list.
std::optional<TArea> ParseArea(std::string AText) {
  if (const size_t comma = AText.find(','); comma != std::string::npos) AText.resize(comma);
  // The last "!" is the separator, because a quoted sheet name may contain one while a cell
  // reference does not.
  const size_t bang = AText.rfind('!');
  if (bang == std::string::npos) return std::nullopt;
  TArea area;
  std::string sheet = AText.substr(0, bang);
  // Quotes around the sheet name go, and a doubled apostrophe inside them becomes one: 'Year''s
  // end' names the sheet Year's end.
  if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
    sheet = sheet.substr(1, sheet.size() - 2);
    sheet = StringReplace(sheet, "''", "'", true);
  }
  area.Sheet = sheet;
  const std::string cells = AText.substr(bang + 1);
  const size_t colon = cells.find(':');
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  // With no colon, substr(0, npos) takes the whole text, and the single cell becomes both corners.
  if (!ParseCellRef(cells.substr(0, colon), c1, r1)) return std::nullopt;
  if (colon == std::string::npos) {
    c2 = c1;
    r2 = r1;
  } else if (!ParseCellRef(cells.substr(colon + 1), c2, r2)) {
    return std::nullopt;
  }
  // A zero means the part was not given, so it opens the area to the edge: "$A:$F" has columns 1
  // and 6 and no rows, and becomes rows 1 to 1048576.
  area.Col1 = c1 ? c1 : 1;
  area.Row1 = r1 ? r1 : 1;
  area.Col2 = c2 ? c2 : kMaxCol;
  area.Row2 = r2 ? r2 : kMaxRow;
  // The corners may come in any order, "F20:A1" as well as "A1:F20". TableOf and the filter in
  // Read rely on the first being the smaller.
  if (area.Col1 > area.Col2) std::swap(area.Col1, area.Col2);
  if (area.Row1 > area.Row2) std::swap(area.Row1, area.Row2);
  return area;
}

// Whether a number format shows a date or time.
bool IsDateFormatCode(const std::string& ACode) {
  // Looks for a letter d, m, y, h or s that is part of the format itself: "yyyy-mm-dd" is a date,
  // "0.00" is not. Letters in quotes, after an escape or in brackets do not count.
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < ACode.size(); ++i) {
    const char c = ACode[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // These characters take the next one as a literal, a width or a fill, so it is skipped with
    // them: the d in "0\d" does not make a date.
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') ++bracket;
    if (c == ']' && bracket > 0) --bracket;
    // Without this the d of "[Red]0.00" would turn a coloured number into a date. "[h]:mm" still
    // counts as a time through the m outside the brackets.
    if (bracket) continue;
    if (c == ';') break;  // the positive section decides
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
  }
  return false;
}

// Ids that a workbook may use without spelling out their code. LoadStyles asks here when numFmts
// has no entry for the id.
bool IsBuiltInDateFormat(int AId) {
  return (AId >= 14 && AId <= 22) || (AId >= 45 && AId <= 47) || (AId >= 27 && AId <= 36) ||
         (AId >= 50 && AId <= 58);
}

using TCells = std::map<std::pair<int, int>, TExcelCell>;  // (row, col)

// A whole sheet is its used area: from its first row and column with a value.
// A range of whole rows ends at the sheet's last used column (ASheetRight),
// so it does not make 16,384 cells a row.
TExcelTable TableOf(const TCells& ACells, TArea AArea, bool AWholeSheet, int ASheetRight) {
  // The start values are reversed on purpose: with no value in the map, a whole sheet gets left =
  // 16384 and right = 0, so the check on lastCol below answers an empty table.
  int bottom = 0, right = 0, top = kMaxRow, left = kMaxCol;
  for (const auto& [at, cell] : ACells) {
    if (cell.Empty()) continue;
    bottom = std::max(bottom, at.first);
    right = std::max(right, at.second);
    top = std::min(top, at.first);
    left = std::min(left, at.second);
  }
  if (AWholeSheet) {
    AArea.Row1 = top;
    AArea.Col1 = left;
    AArea.Col2 = kMaxCol;
  }
  TExcelTable table;
  // A range's own columns all count; a whole sheet ends at its last value.
  // A range's own columns all count up to the width of an old worksheet
  // (256); a wider range ends at the sheet's last used column.
  constexpr int kOwnColumns = 256;
  // A1:F20 spans fewer than 256 columns and keeps its sixth column even when that is blank. "1:20"
  // spans 16384 and stops at ASheetRight. The max with Col1 - 1 makes lastCol fall just left of
  // the area when the sheet ends before it, which gives an empty table.
  const int lastCol = AWholeSheet                             ? right
                      : AArea.Col2 - AArea.Col1 < kOwnColumns ? AArea.Col2
                                                              : std::max(ASheetRight, AArea.Col1 - 1);
  // Stops at the last row with a value, so an area open to row 1048576 does not walk a million
  // blank rows.
  const int lastRow = std::min(AArea.Row2, bottom);
  if (lastCol < AArea.Col1) return table;
  std::set<std::string> used;
  for (int c = AArea.Col1; c <= lastCol; ++c) {
    auto it = ACells.find({AArea.Row1, c});
    std::string heading = it != ACells.end() ? Trim(it->second.AsText()) : "";
    // Counted from the area's first column, not the sheet's: a blank heading in column D of an
    // area starting at B is "F3".
    if (heading.empty()) heading = "F" + IntToStr(c - AArea.Col1 + 1);
    std::string unique = heading;
    // Names are compared in upper case, so "Cost", "cost" and "COST" become "Cost", "cost1" and
    // "COST2". The result goes into the set as well, so a later heading cannot repeat a made-up
    // name.
    for (int n = 1; used.count(UpperCase(unique)); ++n) unique = heading + IntToStr(n);
    used.insert(UpperCase(unique));
    table.Headings.push_back(unique);
  }
  for (int r = AArea.Row1 + 1; r <= lastRow; ++r) {
    std::vector<TExcelCell> row(table.Headings.size());
    bool any = false;
    // The map is ordered by row, then column, so this visits just the stored cells of row r. Gaps
    // keep the empty cell that the row was filled with, and each row has as many cells as there
    // are headings.
    for (auto it = ACells.lower_bound({r, AArea.Col1}); it != ACells.end() && it->first.first == r; ++it) {
      if (it->first.second > lastCol) break;
      row[static_cast<size_t>(it->first.second - AArea.Col1)] = it->second;
      any = any || !it->second.Empty();
    }
    if (any) table.Rows.push_back(std::move(row));
  }
  return table;
}

// A worksheet table name: "Sheet1$" (the whole sheet) or "Sheet1$A2:D10".
template <class TFindSheet>
bool SheetTable(const std::string& AName, TFindSheet AFindSheet, int& ASheet, TArea& AArea,
                bool& AWholeSheet) {
  // A sheet name may itself contain "$", so each one is tried as the separator. In "Cost$2$A1:B3"
  // the first split looks for a sheet "Cost"; if there is none, the second finds "Cost$2" with the
  // cells A1:B3. ASheet is set on success alone.
  for (size_t at = AName.find('$'); at != std::string::npos; at = AName.find('$', at + 1)) {
    const int sheet = AFindSheet(AName.substr(0, at));
    if (sheet < 0) continue;
    const std::string cells = AName.substr(at + 1);
    if (cells.empty()) {
      AArea = TArea{};
      AWholeSheet = true;
    } else {
      // ParseArea insists on a sheet name, so a dummy one is put in front. The real sheet is the
      // index already found.
      const std::optional<TArea> area = ParseArea("Sheet!" + cells);
      if (!area) continue;
      AArea = *area;
      AWholeSheet = false;
    }
    ASheet = sheet;
    return true;
  }
  return false;
}

}  // namespace

std::string TExcelCell::AsText() const {
  switch (Kind) {
    case ckEmpty:
      return "";
    case ckText:
      return Text;
    case ckBoolean:
      // Fixed English words, whatever the locale.
      return Number != 0 ? "True" : "False";
    case ckNumber:
    case ckDate:
      return PlainNumber(Number);
  }
  return "";
}

// ---------------------------------------------------------------- implementations

struct TExcelWorkbook::TImpl {
  // Virtual because the workbook deletes its reader through a pointer to this base.
  virtual ~TImpl() = default;
  virtual TExcelTable Read(const std::string& ARangeName) const = 0;
};

namespace {

// Keeps the archive open for its whole life, since Read fetches the worksheet part when it is
// asked for. Names, shared strings and date styles are loaded once, in the constructor.
class TXlsxImpl : public TExcelWorkbook::TImpl {
 public:
  TXlsxImpl(const std::string& AFile, std::vector<TExcelRangeName>& ARanges,
            std::vector<std::string>& ASheets)
      : FFile(AFile) {
    int error = 0;
    FZip.reset(zip_open(AFile.c_str(), ZIP_RDONLY, &error));
    if (!FZip) Unreadable(AFile, "it is not a complete workbook");
    // The document must stay in scope while its nodes are used below: pugixml nodes are handles
    // into it, not copies.
    const pugi::xml_document workbook = Parse("xl/workbook.xml", true);
    std::map<std::string, std::string> targets;
    {
      const pugi::xml_document rels = Parse("xl/_rels/workbook.xml.rels", false);
      for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        std::string target = r.attribute("Target").as_string();
        // A target with a leading slash counts from the root of the zip, where entry names have no
        // such slash; any other is relative to xl/. Both "/xl/worksheets/sheet1.xml" and
        // "worksheets/sheet1.xml" end as "xl/worksheets/sheet1.xml".
        if (!target.empty() && target[0] == '/')
          target = target.substr(1);
        else
          target = "xl/" + target;
        targets[r.attribute("Id").as_string()] = target;
      }
    }
    const pugi::xml_node root = workbook.child("workbook");
    for (pugi::xml_node s : root.child("sheets").children("sheet")) {
      // A sheet whose id has no relationship is listed too, with an empty part name, so the
      // positions and sheet numbers of the others hold.
      FSheets.push_back(
          {ToValidUtf8(s.attribute("name").as_string()), targets[s.attribute("r:id").as_string()]});
    }
    if (FSheets.empty()) Unreadable(AFile, "it holds no worksheet");
    for (const auto& sheet : FSheets) ASheets.push_back(sheet.first);
    for (pugi::xml_node n : root.child("definedNames").children("definedName")) {
      const std::string name = ToValidUtf8(n.attribute("name").as_string());
      // Excel's own names, such as print areas, begin with "_xlnm." and are not offered. Names
      // that stand for a constant or a formula drop out below, when ParseArea finds no area in
      // them, and so do names on an unknown sheet.
      if (name.empty() || StartsText("_xlnm.", name) || n.attribute("hidden").as_bool()) continue;
      const std::optional<TArea> area = ParseArea(n.text().as_string());
      if (!area) continue;
      const int sheet = SheetIndex(area->Sheet);
      if (sheet < 0) continue;
      FNames[UpperCase(name)] = *area;
      ARanges.push_back({name, sheet + 1});
    }
    // Without a named range, each worksheet's used range is offered, as for an .xls.
    if (ARanges.empty())
      for (size_t i = 0; i < FSheets.size(); ++i)
        ARanges.push_back({FSheets[i].first + "$", static_cast<int>(i) + 1});
    // Must be done before the first Read: a shared text cell holds just an index into FStrings,
    // and a date can be told from a number by its style alone.
    LoadSharedStrings();
    LoadStyles();
  }
  TXlsxImpl(const TXlsxImpl&) = delete;
  TXlsxImpl& operator=(const TXlsxImpl&) = delete;

  TExcelTable Read(const std::string& ARangeName) const override {
    TArea area;
    bool wholeSheet = false;
    int sheetIndex = -1;
    // Defined names come first, so a name that also looks like a worksheet table means the defined
    // range.
    auto it = FNames.find(UpperCase(ARangeName));
    if (it != FNames.end()) {
      area = it->second;
      // Cannot be -1: the constructor kept a name only after finding its sheet, and FSheets does
      // not change afterwards.
      sheetIndex = SheetIndex(area.Sheet);
    } else if (!SheetTable(
                   ARangeName, [this](const std::string& AName) { return SheetIndex(AName); }, sheetIndex,
                   area, wholeSheet)) {
      throw Exception("The workbook has no range named " + ARangeName + ".");
    }
    const std::string part = FSheets[static_cast<size_t>(sheetIndex)].second;
    const pugi::xml_document sheet = Parse(part, true);
    TCells cells;
    int sheetRight = 0;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
      // A cell may leave out its reference and then follows the one before it: after C5 comes
      // column 4 of the same row. Where a reference is given, it sets both column and row.
      int nextCol = 1;
      const int rowNumber = row.attribute("r").as_int(0);
      for (pugi::xml_node c : row.children("c")) {
        int col = nextCol, r = rowNumber;
        if (const char* ref = c.attribute("r").as_string(nullptr)) {
          if (!ParseCellRef(ref, col, r) || col == 0 || r == 0) continue;
        }
        nextCol = col + 1;
        // Taken before the area filter, because TableOf needs the width of the sheet, not of the
        // cells kept.
        sheetRight = std::max(sheetRight, col);
        if (r < area.Row1 || r > area.Row2 || col < area.Col1 || col > area.Col2) continue;
        cells[{r, col}] = CellOf(c);
      }
    }
    return TableOf(cells, area, wholeSheet, sheetRight);
  }

 private:
  // Answers the unpacked bytes of a part. A missing optional part gives an empty string, which
  // Parse turns into an empty document.
  std::string Part(const std::string& AName, bool ARequired) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(FZip.get(), AName.c_str(), 0, &stat) != 0) {
      if (ARequired) Unreadable(FFile, "its part " + AName + " is missing");
      return "";
    }
    // The size is checked before the buffer is allocated, so a huge entry costs no memory. An
    // entry of unknown size is refused too.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize)
      Unreadable(FFile, "its part " + AName + " is too large");
    zip_file_t* file = zip_fopen(FZip.get(), AName.c_str(), 0);
    if (!file) Unreadable(FFile, "its part " + AName + " is protected or damaged");
    std::string data(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t read = data.empty() ? 0 : zip_fread(file, data.data(), stat.size);
    // Closed before the length check, since Unreadable throws and would leave the handle open.
    zip_fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) Unreadable(FFile, "it is cut short");
    return data;
  }
  // An absent part gives a document without nodes. Looking up children in it yields null nodes, so
  // the loops of the callers run zero times and need no check of their own.
  pugi::xml_document Parse(const std::string& AName, bool ARequired) const {
    const std::string text = Part(AName, ARequired);
    pugi::xml_document doc;
    if (!text.empty() && !doc.load_buffer(text.data(), text.size()))
      Unreadable(FFile, "its part " + AName + " is damaged");
    return doc;
  }
  // The position in FSheets of the first sheet with this name, ignoring case, or -1.
  int SheetIndex(const std::string& AName) const {
    for (size_t i = 0; i < FSheets.size(); ++i)
      if (AnsiSameText(FSheets[i].first, AName)) return static_cast<int>(i);
    return -1;
  }
  static std::string TextOf(pugi::xml_node ANode) {
    std::string text;
    // Plain <t>, or the runs <r><t> of rich text; phonetic runs left out.
    if (pugi::xml_node t = ANode.child("t")) text += t.text().as_string();
    // The runs are joined without a separator: "Net " and "cost" give "Net cost".
    for (pugi::xml_node r : ANode.children("r")) text += r.child("t").text().as_string();
    return ToValidUtf8(text);
  }
  void LoadSharedStrings() {
    const pugi::xml_document doc = Parse("xl/sharedStrings.xml", false);
    // An empty entry is stored as well, because cells refer to these strings by position.
    for (pugi::xml_node si : doc.child("sst").children("si")) FStrings.push_back(TextOf(si));
  }
  // Fills FDateStyles so that entry i answers for the i-th cell format, the number a cell gives in
  // its s attribute. A code defined in the workbook goes before the built-in meaning of its id: id
  // 164 with "dd/mm/yyyy" marks its styles as dates.
  void LoadStyles() {
    const pugi::xml_document doc = Parse("xl/styles.xml", false);
    const pugi::xml_node root = doc.child("styleSheet");
    std::map<int, bool> custom;
    for (pugi::xml_node f : root.child("numFmts").children("numFmt"))
      custom[f.attribute("numFmtId").as_int(-1)] = IsDateFormatCode(f.attribute("formatCode").as_string());
    for (pugi::xml_node xf : root.child("cellXfs").children("xf")) {
      const int id = xf.attribute("numFmtId").as_int(0);
      auto it = custom.find(id);
      FDateStyles.push_back(it != custom.end() ? it->second : IsBuiltInDateFormat(id));
    }
  }
  // Without a type attribute a cell is a number. A string index outside FStrings, or a number that
  // does not parse, leaves the cell empty instead of failing the sheet.
  TExcelCell CellOf(pugi::xml_node AC) const {
    TExcelCell cell;
    const std::string type = AC.attribute("t").as_string("n");
    const std::string value = AC.child("v").text().as_string();
    if (type == "inlineStr") {
      cell.Kind = TExcelCell::ckText;
      cell.Text = TextOf(AC.child("is"));
    } else if (type == "s") {
      const long index = std::strtol(value.c_str(), nullptr, 10);
      if (index >= 0 && static_cast<size_t>(index) < FStrings.size()) {
        cell.Kind = TExcelCell::ckText;
        cell.Text = FStrings[static_cast<size_t>(index)];
      }
    } else if (type == "str" || type == "e") {
      cell.Kind = TExcelCell::ckText;
      cell.Text = ToValidUtf8(value);
    } else if (type == "b") {
      cell.Kind = TExcelCell::ckBoolean;
      cell.Number = value == "1" ? 1 : 0;
    } else if (!value.empty()) {
      double number = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), number);
      // from_chars also accepts "inf" and "nan", which are of no use as a cell's number.
      if (r.ec == std::errc() && std::isfinite(number)) {
        const int style = AC.attribute("s").as_int(0);
        // A style number beyond the list means a plain number.
        const bool date = style >= 0 && static_cast<size_t>(style) < FDateStyles.size() &&
                          FDateStyles[static_cast<size_t>(style)];
        cell.Kind = date ? TExcelCell::ckDate : TExcelCell::ckNumber;
        cell.Number = number;
      }
    }
    return cell;
  }

  std::string FFile;
  struct TDiscard {
    // Releases the archive without writing anything back to the file.
    void operator()(zip_t* AZip) const { zip_discard(AZip); }
  };
  std::unique_ptr<zip_t, TDiscard> FZip;
  std::vector<std::pair<std::string, std::string>> FSheets;  // name, part
  std::map<std::string, TArea> FNames;                       // upper-cased name
  std::vector<std::string> FStrings;
  std::vector<bool> FDateStyles;
};

// The reader of .xls workbooks runs as a process of its own (see
// tools/xls_reader): it is next to the program once installed, and in the
// build tree before.
std::string XlsReaderPath() {
  std::error_code ec;
  // The error_code forms keep a failing lookup from throwing; the KESTRO_XLS_READER path is used
  // instead.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / "kestro-xls-reader";
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  }
  return KESTRO_XLS_READER;
}

constexpr size_t kMaxReaderOutput = size_t{512} << 20;
// The time for the whole output, not for a single read.
constexpr int kReaderSeconds = 60;

// Runs the reader on AFile and answers what it wrote. A reader that fails,
// dies, writes too much or takes too long makes the workbook unreadable.
std::string RunXlsReader(const std::string& AFile) {
  int fds[2];
  // With O_CLOEXEC the child loses both pipe ends when the reader starts. The copy made on
  // descriptor 1 does not inherit the flag, so the reader's standard output stays connected.
  if (::pipe2(fds, O_CLOEXEC) != 0) Unreadable(AFile, "its reader could not be started");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string reader = XlsReaderPath();
  // The file name is passed as an argument of its own with no shell between, so spaces and quotes
  // in it need no escaping.
  std::vector<char*> argv{const_cast<char*>(reader.c_str()), const_cast<char*>(AFile.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's copy of the write end is closed next, even when the start failed. While it stayed
  // open, read would not report the end of the output after the reader exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns the error number itself, with 0 for success.
  if (spawned != 0) {
    ::close(fds[0]);
    Unreadable(AFile, "its reader could not be started");
  }
  std::string out;
  bool overrun = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kReaderSeconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew on each turn, so 45 seconds spent leave 15000 ms for the
    // next wait. It must be positive here: poll takes a negative timeout as no limit.
    if (left.count() <= 0) {
      overrun = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      overrun = true;
      break;
    }
    char buf[65536];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the reader closed its output. A read error ends the loop as well; the exit
    // status below then decides.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxReaderOutput) {
      overrun = true;
      break;
    }
  }
  ::close(fds[0]);
  // Must come before waitpid, which would otherwise wait for a reader that may not end by itself.
  if (overrun) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (overrun || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Unreadable(AFile, "it is damaged");
  return out;
}

// Walks the reader's output; any text out of form makes the workbook unreadable.
class TReaderOutput {
 public:
  // Keeps references, so both strings must outlive the object. The text must already be known to
  // begin with the five bytes that FPos skips.
  TReaderOutput(const std::string& AFile, const std::string& AText) : FFile(AFile), FText(AText) {}
  bool AtEnd() const { return FPos >= FText.size(); }
  // Takes the text up to the next space or newline and steps over that separator. The last word
  // needs one too; without it the output counts as cut short.
  std::string Word() {
    const size_t end = FText.find_first_of(" \n", FPos);
    if (end == std::string::npos) Bad();
    std::string w = FText.substr(FPos, end - FPos);
    FPos = end + 1;
    return w;
  }
  long long Integer(long long AMax) {
    const std::string w = Word();
    long long v = -1;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    // The whole word must be a number from 0 to AMax, so "12x", "-1" and an empty word are
    // refused.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < 0 || v > AMax) Bad();
    return v;
  }
  double Number() {
    const std::string w = Word();
    double v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) Bad();
    return v;
  }
  std::string Counted() {
    const auto length = static_cast<size_t>(Integer(kMaxReaderOutput));
    // FPos does not pass the end of the text, so the subtraction cannot wrap. The counted bytes
    // may include spaces and newlines, and the next word starts right after them, with no
    // separator between.
    if (length > FText.size() - FPos) Bad();
    std::string t = FText.substr(FPos, length);
    FPos += length;
    return t;
  }
  [[noreturn]] void Bad() const { Unreadable(FFile, "it is damaged"); }

 private:
  const std::string& FFile;
  const std::string& FText;
  size_t FPos = 5;  // after "XLS1\n"
};

// Reads "2024-01-15", with or without a time after it. The time is added as a fraction of a day:
// 06:00:00 is 21600 / 86400 = 0.25. Text without a valid date gives an empty cell, which TXlsImpl
// drops.
TExcelCell DateCell(const std::string& AText) {
  TExcelCell cell;
  TDateTime date = 0;
  int y = 0, m = 0, d = 0;
  if (std::sscanf(AText.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && TryEncodeDate(y, m, d, date)) {
    cell.Kind = TExcelCell::ckDate;
    cell.Number = date;
    int hh = 0, mm = 0, ss = 0;
    if (std::sscanf(AText.c_str(), "%*d-%*d-%*d %d:%d:%d", &hh, &mm, &ss) == 3)
      cell.Number += (hh * 3600 + mm * 60 + ss) / 86400.0;
  }
  return cell;
}

// Builds the sheets from the reader's records: S adds a sheet, W selects one for the cells that
// follow, X marks one as damaged, and N, T and D are number, text and date cells. The output
// counts as complete only once END is reached.
class TXlsImpl : public TExcelWorkbook::TImpl {
 public:
  TXlsImpl(const std::string& AFile, const std::string& AText, std::vector<TExcelRangeName>& ARanges,
           std::vector<std::string>& ASheets)
      : FFile(AFile) {
    if (!AText.starts_with("XLS1\n")) Unreadable(AFile, "it is damaged");
    TReaderOutput in(AFile, AText);
    int sheet = -1;
    while (!in.AtEnd()) {
      const std::string kind = in.Word();
      if (kind == "END") {
        Done(ARanges, ASheets);
        return;
      }
      if (kind == "E") {
        if (in.Integer(9) == 2) Unreadable(AFile, "it is protected by a password");
        Unreadable(AFile, "it is not a complete Excel 97-2003 workbook");
      } else if (kind == "S") {
        FSheets.push_back(ToValidUtf8(in.Counted()));
        FCells.emplace_back();
        FDamaged.push_back(false);
      } else if (kind == "W" || kind == "X") {
        // Before the first S record the limit is -1, so every index is refused.
        sheet = static_cast<int>(in.Integer(static_cast<long long>(FSheets.size()) - 1));
        if (kind == "X") {
          FDamaged[static_cast<size_t>(sheet)] = true;
          // No sheet is selected after X, so a cell record that follows it is out of form.
          sheet = -1;
        } else {
          // Two numbers of the W record, checked against the limits and then dropped. They must be
          // read to reach the next record.
          in.Integer(kMaxRow);
          in.Integer(kMaxCol);
        }
      } else if (kind == "N" || kind == "T" || kind == "D") {
        if (sheet < 0) in.Bad();
        // Rows and columns count from 0 in the output and from 1 here, as in TArea.
        const int row = static_cast<int>(in.Integer(kMaxRow - 1)) + 1;
        const int col = static_cast<int>(in.Integer(kMaxCol - 1)) + 1;
        TExcelCell cell;
        if (kind == "N") {
          cell.Kind = TExcelCell::ckNumber;
          cell.Number = in.Number();
        } else if (kind == "T") {
          cell.Kind = TExcelCell::ckText;
          cell.Text = ToValidUtf8(in.Counted());
        } else {
          cell = DateCell(in.Counted());
        }
        if (cell.Kind != TExcelCell::ckEmpty)
          FCells[static_cast<size_t>(sheet)][{row, col}] = std::move(cell);
      } else {
        in.Bad();
      }
    }
    in.Bad();  // cut short
  }

  TExcelTable Read(const std::string& ARangeName) const override {
    int sheet = -1;
    TArea area;
    bool wholeSheet = true;
    auto find = [this](const std::string& AName) {
      for (size_t i = 0; i < FSheets.size(); ++i)
        if (AnsiSameText(FSheets[i], AName)) return static_cast<int>(i);
      return -1;
    };
    if (!SheetTable(ARangeName, find, sheet, area, wholeSheet))
      throw Exception("The workbook has no range named " + ARangeName + ".");
    // A damaged sheet stays in the lists and raises when it is read, so the other sheets remain
    // usable.
    if (FDamaged[static_cast<size_t>(sheet)])
      Unreadable(FFile, "its worksheet " + FSheets[static_cast<size_t>(sheet)] + " is damaged");
    const TCells& cells = FCells[static_cast<size_t>(sheet)];
    int sheetRight = 0;
    for (const auto& [at, cell] : cells) sheetRight = std::max(sheetRight, at.second);
    return TableOf(cells, area, wholeSheet, sheetRight);
  }

 private:
  // Fills the caller's lists once the output is known to be complete. Damaged sheets are included,
  // which keeps the sheet numbers equal to the positions in the workbook.
  void Done(std::vector<TExcelRangeName>& ARanges, std::vector<std::string>& ASheets) {
    // A damaged workbook stream can list no worksheet, or none that reads.
    if (std::find(FDamaged.begin(), FDamaged.end(), false) == FDamaged.end())
      Unreadable(FFile, "it is damaged: it holds no worksheet that can be read");
    for (size_t i = 0; i < FSheets.size(); ++i) {
      ASheets.push_back(FSheets[i]);
      ARanges.push_back({FSheets[i] + "$", static_cast<int>(i) + 1});
    }
  }

  std::string FFile;
  // These three vectors grow together, one entry for each S record, and share the sheet index.
  std::vector<std::string> FSheets;
  std::vector<TCells> FCells;
  std::vector<bool> FDamaged;
};

}  // namespace

TExcelWorkbook::TExcelWorkbook(const std::string& AFileName) : FFileName(AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) throw Exception("Sorry, the workbook " + ExtractFileName(AFileName) + " cannot be opened.");
  char magic[4] = {};
  in.read(magic, 4);
  // The content decides, not the extension: an .xlsx named .xls still opens. A file shorter than
  // four bytes matches neither kind.
  if (in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K') {
    FXlsx = true;
    FImpl = std::make_unique<TXlsxImpl>(AFileName, FRanges, FSheets);
  } else if (in.gcount() == 4 && static_cast<unsigned char>(magic[0]) == 0xD0 &&
             static_cast<unsigned char>(magic[1]) == 0xCF) {
    // The reader's output is a temporary that lasts until the end of this statement. TXlsImpl may
    // refer to it while it is being built, but not keep a reference.
    FImpl = std::make_unique<TXlsImpl>(AFileName, RunXlsReader(AFileName), FRanges, FSheets);
  } else {
    Unreadable(AFileName, "it is not an Excel workbook");
  }
}

// Defined here because deleting FImpl needs the full TImpl, which the header only declares.
TExcelWorkbook::~TExcelWorkbook() = default;

std::unique_ptr<TExcelWorkbook> TExcelWorkbook::FromXlsReaderOutput(const std::string& AFileName,
                                                                    const std::string& AOutput) {
  // The default constructor is private, so make_unique could not call it.
  std::unique_ptr<TExcelWorkbook> book(new TExcelWorkbook);
  book->FFileName = AFileName;
  book->FImpl = std::make_unique<TXlsImpl>(AFileName, AOutput, book->FRanges, book->FSheets);
  return book;
}

TExcelTable TExcelWorkbook::ReadTable(const std::string& ARangeName) const { return FImpl->Read(ARangeName); }
