/*
 * Fills a copy of a workbook template with dataset values by editing the XML parts in its zip
 * package. Names of the form __DataSet__ mark blocks of rows to repeat for each record; cells
 * holding ##DataSet##Field take values, from the first record where no block has filled them.
 * FillCopy loads shared strings, workbook and styles, fills each sheet from its lowest block
 * upwards, then moves chart references by the row shifts it noted. Changed parts are written back
 * whole, and nothing reaches the file until Close. Filling moves the current record of the
 * caller's datasets.
 */
#include "reports/export/XlsxTemplateFiller.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "data/exchange/ExcelWorkbook.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace {

// ---- the package

// The copy of a template at the output path; messages name the template.
class TZipPackage {
 public:
  TZipPackage(const std::string& AFile, const std::string& ATemplate) : fFile(ATemplate) {
    int error = 0;
    fZip = zip_open(AFile.c_str(), 0, &error);
    if (!fZip) throw Exception("Cannot open the workbook " + ATemplate);
  }
  // Close clears fZip, so a closed package is not discarded again. On an earlier exit the pending
  // changes are dropped and the file stays as it was opened.
  ~TZipPackage() {
    if (fZip) zip_discard(fZip);
  }
  TZipPackage(const TZipPackage&) = delete;
  TZipPackage& operator=(const TZipPackage&) = delete;

  // A part that is not there answers nullopt, and the caller decides whether it can do without.
  // fRead adds up over all reads, so the limit holds for one part and for their sum. Testing the
  // part's own size first keeps fRead + stat.size from wrapping round.
  std::optional<std::string> Read(const std::string& AName) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(fZip, AName.c_str(), 0, &stat) != 0) return std::nullopt;
    // The sizes the zip directory claims are checked before anything is unpacked.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxWorkbookPartSize ||
        fRead + stat.size > kMaxWorkbookPartSize)
      throw Exception("The workbook " + fFile + " is too large to be a template: its part " + AName +
                      " unpacks to " + std::to_string(stat.size) + " bytes");
    fRead += stat.size;
    zip_file_t* file = zip_fopen(fZip, AName.c_str(), 0);
    if (!file) return std::nullopt;
    std::string data(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) throw Exception("Cannot read " + AName);
    return data;
  }

  void Write(const std::string& AName, std::string AData) {
    // libzip keeps only the pointer and reads the bytes in zip_close, so the text must stay at a
    // fixed address until then. A list does not move its elements as it grows; a vector would.
    fBuffers.push_back(std::move(AData));
    zip_source_t* source = zip_source_buffer(fZip, fBuffers.back().data(), fBuffers.back().size(), 0);
    if (!source || zip_file_add(fZip, AName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      // Once added, a source belongs to the archive; only one that was not taken is freed here.
      if (source) zip_source_free(source);
      throw Exception("Cannot write " + AName + " into " + fFile);
    }
  }

  // The names of the package's parts.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(fZip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
      if (const char* name = zip_get_name(fZip, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
    return names;
  }

  void Close() {
    if (zip_close(fZip) != 0) throw Exception("Cannot write the workbook " + fFile);
    fZip = nullptr;
  }

 private:
  std::string fFile;
  zip_t* fZip = nullptr;
  mutable zip_uint64_t fRead = 0;   // bytes unpacked so far
  std::list<std::string> fBuffers;  // alive until the package is written
};

std::string Serialize(const pugi::xml_document& ADoc) {
  std::ostringstream out;
  ADoc.save(out, "", pugi::format_raw);
  return out.str();
}

pugi::xml_document Parse(const std::string& AText, const std::string& AName) {
  pugi::xml_document doc;
  if (!doc.load_buffer(AText.data(), AText.size()))
    throw Exception("The workbook part " + AName + " is not valid XML");
  return doc;
}

// ---- cell references

struct TCellRef {
  std::string Column;
  int Row = 0;
};

// "$B$12" gives column B and row 12. Without digits from_chars leaves Row at 0, which ParseRange
// refuses.
TCellRef ParseCell(const std::string& ARef) {
  TCellRef ref;
  size_t i = 0;
  while (i < ARef.size() && (std::isalpha(static_cast<unsigned char>(ARef[i])) || ARef[i] == '$')) {
    if (ARef[i] != '$') ref.Column += ARef[i];
    ++i;
  }
  while (i < ARef.size() && ARef[i] == '$') ++i;
  std::from_chars(ARef.data() + i, ARef.data() + ARef.size(), ref.Row);
  return ref;
}

// A range "A1:C4" or "$A$1:$C$4" (a single cell is its own range).
struct TRange {
  std::string SheetPart;  // "'Sheet'!" or "" for merged cells
  TCellRef First, Last;
  bool Absolute = false;
  std::string Text() const {
    auto cell = [this](const TCellRef& c) {
      return Absolute ? "$" + c.Column + "$" + std::to_string(c.Row) : c.Column + std::to_string(c.Row);
    };
    return SheetPart + cell(First) + ":" + cell(Last);
  }
};

// Splits at the last '!', as a quoted sheet name may hold one too. Commas or brackets after it,
// and whole columns such as "$A:$C" that have no row, give nullopt, and callers leave those
// references as they are. "Data!$B$3" gives B3 as both corners, so Text writes "Data!$B$3:$B$3".
std::optional<TRange> ParseRange(const std::string& AText) {
  TRange range;
  std::string cells = AText;
  const size_t bang = AText.rfind('!');
  if (bang != std::string::npos) {
    range.SheetPart = AText.substr(0, bang + 1);
    cells = AText.substr(bang + 1);
  }
  if (cells.find_first_of(",()") != std::string::npos) return std::nullopt;
  range.Absolute = cells.find('$') != std::string::npos;
  const size_t colon = cells.find(':');
  range.First = ParseCell(cells.substr(0, colon));
  range.Last = colon == std::string::npos ? range.First : ParseCell(cells.substr(colon + 1));
  if (range.First.Row <= 0 || range.Last.Row <= 0) return std::nullopt;
  return range;
}

// Needs a part that ends in '!'. "'Owner''s list'!" becomes "Owner's list", the form of the
// sheet's name attribute, so the two can be compared.
std::string SheetNameOf(const std::string& ASheetPart) {
  std::string name = ASheetPart.substr(0, ASheetPart.size() - 1);  // without '!'
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = name.substr(1, name.size() - 2);
    name = StringReplace(name, "''", "'", true, false);
  }
  return name;
}

// Moves a range for rows inserted after row AAfter: below it moves down, a
// range spanning the row grows.
void ShiftRange(TRange& ARange, int AAfter, int ACount) {
  // With 4 rows inserted after row 6, rows 7 to 9 become 11 to 13, rows 5 to 6 become 5 to 10, and
  // rows 1 to 5 stay. A range that ends on AAfter itself grows, which lets a reference over a
  // whole block cover its copies.
  if (ARange.First.Row > AAfter) {
    ARange.First.Row += ACount;
    ARange.Last.Row += ACount;
  } else if (ARange.Last.Row >= AAfter) {
    ARange.Last.Row += ACount;
  }
}

// ---- markers

struct TMarker {
  std::string DataSet, Field;
};

// "##Owner##Name" gives dataset Owner and field Name. Everything after the second ## is the field,
// so a marker takes up the whole cell. An empty dataset or field makes it no marker.
std::optional<TMarker> MarkerOf(const std::string& AText) {
  const std::string text = Trim(AText);
  if (text.rfind("##", 0) != 0) return std::nullopt;
  const size_t second = text.find("##", 2);
  if (second == std::string::npos || second == 2 || second + 2 >= text.size()) return std::nullopt;
  return TMarker{text.substr(2, second - 2), text.substr(second + 2)};
}

// ---- number formats

// The Excel form of a field's display format ("" leaves the cell General).
// Text that Excel would read as codes (letters, "%") is quoted; Delphi's "nn"
// (minutes) is Excel's "mm".
std::string ExcelFormatOf(const TField& AField) {
  const std::string format = AField.DisplayFormat();
  const TFieldType type = AField.DataType();
  if (IsDateTimeType(type)) {
    if (format.empty()) return type == TFieldType::ftDateTime ? "dd-mmm-yyyy hh:mm" : "dd-mmm-yyyy";
    return StringReplace(format, "nn", "mm", true, true);
  }
  if (format.empty()) {
    const auto* floatField = dynamic_cast<const TFloatField*>(&AField);
    const bool money = type == TFieldType::ftCurrency || (floatField && floatField->Currency());
    return money ? FigureFormat::ExcelNumberFormat(FigureFormat::MoneyPence) : "";
  }
  return FigureFormat::ExcelNumberFormat(format);
}

// The workbook's cell styles: gives a General cell the number format of
// the field it shows, keeping its font, border and fill.
class TCellStyles {
 public:
  // Without a styles part or cellXfs, fXfs stays null and StyleFor answers each style unchanged.
  // The workbook's own formats are indexed by code for reuse, and fNextId goes above their highest
  // id: with 170 in use the next is 171. The order of fXfList matters, as a cell's s attribute is
  // a position in it.
  explicit TCellStyles(std::optional<std::string> AText) {
    if (!AText) return;
    fDoc = Parse(*AText, "styles");
    pugi::xml_node sheet = fDoc.child("styleSheet");
    fXfs = sheet.child("cellXfs");
    if (!fXfs) return;
    fNumFmts = sheet.child("numFmts");
    if (!fNumFmts) fNumFmts = sheet.prepend_child("numFmts");
    for (pugi::xml_node f : fNumFmts.children("numFmt")) {
      fNextId = std::max(fNextId, f.attribute("numFmtId").as_int() + 1);
      fFormatIds[f.attribute("formatCode").value()] = f.attribute("numFmtId").as_int();
    }
    for (pugi::xml_node xf : fXfs.children("xf")) fXfList.push_back(xf);
  }

  bool Changed() const { return fChanged; }
  std::string Text() const { return Serialize(fDoc); }

  // The style index for a cell of style AStyle showing AFormat.
  int StyleFor(int AStyle, const std::string& AFormat) {
    if (AFormat.empty() || !fXfs || AStyle < 0 || AStyle >= static_cast<int>(fXfList.size())) return AStyle;
    // Only a style with format id 0, General, is replaced; a format chosen in the template wins
    // over the field's.
    if (fXfList[static_cast<size_t>(AStyle)].attribute("numFmtId").as_int() != 0) return AStyle;
    const auto key = std::make_pair(AStyle, AFormat);
    // One new style serves each pair of style and format, so a column of a thousand rows adds one
    // xf and not a thousand.
    if (auto found = fStyles.find(key); found != fStyles.end()) return found->second;
    auto id = fFormatIds.find(AFormat);
    if (id == fFormatIds.end()) {
      pugi::xml_node f = fNumFmts.append_child("numFmt");
      f.append_attribute("numFmtId") = fNextId;
      f.append_attribute("formatCode") = AFormat.c_str();
      id = fFormatIds.emplace(AFormat, fNextId++).first;
      fNumFmts.remove_attribute("count");
      fNumFmts.append_attribute("count") = static_cast<int>(fFormatIds.size());
    }
    // The copy goes to the end, so the indexes that cells already use stay right. With 12 styles
    // the copy gets index 12.
    pugi::xml_node xf = fXfs.append_copy(fXfList[static_cast<size_t>(AStyle)]);
    xf.attribute("numFmtId").set_value(id->second);
    xf.remove_attribute("applyNumberFormat");
    xf.append_attribute("applyNumberFormat") = 1;
    fXfList.push_back(xf);
    fXfs.attribute("count").set_value(static_cast<int>(fXfList.size()));
    fChanged = true;
    return fStyles[key] = static_cast<int>(fXfList.size()) - 1;
  }

 private:
  pugi::xml_document fDoc;
  pugi::xml_node fXfs, fNumFmts;
  std::vector<pugi::xml_node> fXfList;
  std::map<std::string, int> fFormatIds;
  std::map<std::pair<int, std::string>, int> fStyles;
  int fNextId = 164;  // the first id of a workbook's own formats
  bool fChanged = false;
};

class TSheetFiller {
 public:
  TSheetFiller(const std::vector<std::string>& AShared, const TXlsxTemplateFiller::TDataSetLookup& ALookup,
               TCellStyles& AStyles)
      : fShared(AShared), fLookup(ALookup), fStyles(AStyles) {}

  // Only text can hold a marker, so numbers, booleans and errors answer an empty string. Rich text
  // is joined from its runs, so a marker with mixed formatting is still found.
  std::string CellText(const pugi::xml_node& ACell) const {
    const std::string type = ACell.attribute("t").value();
    if (type == "s") {
      const int index = ACell.child("v").text().as_int(-1);
      return index >= 0 && index < static_cast<int>(fShared.size()) ? fShared[static_cast<size_t>(index)]
                                                                    : "";
    }
    if (type == "inlineStr") {
      std::string text;
      for (const pugi::xpath_node t : ACell.child("is").select_nodes(".//t")) text += t.node().text().get();
      return text;
    }
    if (type == "str") return ACell.child("v").text().get();
    return "";
  }

  TDataSet* DataSetOf(const std::string& AName) const { return fLookup ? fLookup(AName) : nullptr; }

  // Puts the current record's value of the marker's field into the cell;
  // blank when the dataset has no record.
  void SetCell(pugi::xml_node ACell, const TMarker& AMarker, bool AHasRecord) const {
    // Emptying comes first, so that the early returns for a missing dataset, no record or a null
    // value leave a blank cell in its old style and not the marker. The next sibling is taken
    // before the child is removed.
    for (pugi::xml_node child = ACell.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      ACell.remove_child(child);
      child = next;
    }
    ACell.remove_attribute("t");
    TDataSet* ds = DataSetOf(AMarker.DataSet);
    if (!ds || !AHasRecord) return;
    TField* field = ds->FindField(AMarker.Field);
    if (!field)
      throw Exception("The template names the field " + AMarker.Field + " that the dataset " +
                      AMarker.DataSet + " does not have");
    if (field->IsNull()) return;
    if (IsNumericType(field->DataType()) || IsDateTimeType(field->DataType())) {
      const int style = ACell.attribute("s").as_int(0);
      // Numbers and dates are stored as plain values, so their look has to come from the style.
      // The s attribute is touched only when StyleFor answers another index.
      if (const int formatted = fStyles.StyleFor(style, ExcelFormatOf(*field)); formatted != style) {
        if (!ACell.attribute("s")) ACell.append_attribute("s");
        ACell.attribute("s").set_value(formatted);
      }
      char buffer[64];
      const double value =
          IsDateTimeType(field->DataType()) ? static_cast<double>(field->AsDateTime()) : field->AsFloat();
      // to_chars writes the shortest text that reads back as the same double, with a decimal point
      // whatever the locale: 0.1 stays 0.1. The buffer is longer than any double needs.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
      ACell.append_child("v").text().set(std::string(buffer, result.ptr).c_str());
      return;
    }
    // Inline text leaves the shared strings part unchanged, and xml:space keeps spaces at either
    // end.
    ACell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = ACell.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    // the reports' line breaks ("<BR>") are line breaks in the cell
    t.text().set(StringReplace(field->DisplayText(), "<BR>", "\n", true, true).c_str());
  }

  // A marker for another dataset inside the block is passed over here and waits for FillCopy's
  // last pass over the sheet.
  void FillRow(pugi::xml_node ARow, const std::string& ADataSet, bool AHasRecord) const {
    for (pugi::xml_node cell : ARow.children("c"))
      if (auto marker = MarkerOf(CellText(cell)); marker && (ADataSet.empty() || marker->DataSet == ADataSet))
        SetCell(cell, *marker, AHasRecord);
  }

 private:
  const std::vector<std::string>& fShared;
  const TXlsxTemplateFiller::TDataSetLookup& fLookup;
  TCellStyles& fStyles;
};

// Cell references repeat the row number, so they change with it: setting row 5 to 9 turns B5 into
// B9.
void SetRowNumber(pugi::xml_node ARow, int ANumber) {
  ARow.attribute("r").set_value(ANumber);
  for (pugi::xml_node cell : ARow.children("c")) {
    TCellRef ref = ParseCell(cell.attribute("r").value());
    cell.attribute("r").set_value((ref.Column + std::to_string(ANumber)).c_str());
  }
}

// Both rows belong to the block and are counted in the template's numbering.
struct TBlock {
  std::string DataSet;
  int FirstRow, LastRow;
};

// Node is the live element in the workbook part, and its text moves as blocks grow; Range stays as
// first read.
struct TName {
  pugi::xml_node Node;
  TRange Range;
  std::string Sheet;
};

}  // namespace

void TXlsxTemplateFiller::Fill(const std::string& ATemplate, const std::string& AOutput,
                               const TDataSetLookup& ADataSets) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ATemplate, ec))
    throw Exception("The template " + ATemplate + " does not exist");
  // The template is only read; all changes go to the copy. A failure here is thrown before the
  // try, so whatever stands at the output path is not removed.
  std::filesystem::copy_file(ATemplate, AOutput, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw Exception("Cannot write " + AOutput + ": " + ec.message());
  try {
    // The package is destroyed while an exception leaves FillCopy, so its handle on the file is
    // gone before the handler removes the file.
    FillCopy(ATemplate, AOutput, ADataSets);
  } catch (const std::exception& e) {
    // No half-filled workbook is left at the output path.
    std::filesystem::remove(AOutput, ec);
    throw Exception("The template " + ATemplate + " could not be filled: " + e.what());
  }
}

void TXlsxTemplateFiller::FillCopy(const std::string& ATemplate, const std::string& AOutput,
                                   const TDataSetLookup& ADataSets) {
  TZipPackage package(AOutput, ATemplate);

  std::vector<std::string> shared;
  if (auto text = package.Read("xl/sharedStrings.xml")) {
    pugi::xml_document doc = Parse(*text, "sharedStrings");
    for (pugi::xml_node si : doc.child("sst").children("si")) {
      std::string value;
      for (const pugi::xpath_node t : si.select_nodes(".//t")) value += t.node().text().get();
      // Pushed even when empty, since cells refer to these strings by position.
      shared.push_back(value);
    }
  }
  const auto workbookText = package.Read("xl/workbook.xml");
  const auto relsText = package.Read("xl/_rels/workbook.xml.rels");
  if (!workbookText || !relsText) throw Exception("it is not an Excel workbook");
  pugi::xml_document workbook = Parse(*workbookText, "workbook");
  pugi::xml_document rels = Parse(*relsText, "workbook relations");
  std::map<std::string, std::string> targets;
  for (pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
    targets[rel.attribute("Id").value()] = rel.attribute("Target").value();

  std::vector<TName> names;
  for (pugi::xml_node name : workbook.child("workbook").child("definedNames").children("definedName"))
    if (auto range = ParseRange(name.text().get()); range && !range->SheetPart.empty())
      names.push_back({name, *range, SheetNameOf(range->SheetPart)});

  std::map<std::string, std::vector<std::pair<int, int>>> shifts;  // per sheet: block's last row, rows added
  TCellStyles styles(package.Read("xl/styles.xml"));
  TSheetFiller filler(shared, ADataSets, styles);
  for (pugi::xml_node sheet : workbook.child("workbook").child("sheets").children("sheet")) {
    const std::string sheetName = sheet.attribute("name").value();
    std::string target = targets[sheet.attribute("r:id").value()];
    if (target.empty()) continue;
    // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both end as
    // "xl/worksheets/sheet1.xml", because names in the zip have no leading slash and relative
    // targets start from xl.
    target = target.front() == '/' ? target.substr(1) : "xl/" + target;
    auto sheetText = package.Read(target);
    if (!sheetText) continue;
    pugi::xml_document doc = Parse(*sheetText, target);
    pugi::xml_node worksheet = doc.child("worksheet");
    pugi::xml_node sheetData = worksheet.child("sheetData");

    std::vector<TBlock> blocks;
    for (const TName& name : names) {
      // "__Owners__" has 10 characters, so the 6 from position 2 give Owners. "____" has nothing
      // in between and is passed over, as is a name whose dataset the lookup does not know.
      const std::string n = name.Node.attribute("name").value();
      if (name.Sheet != sheetName || n.size() <= 4 || n.rfind("__", 0) != 0 || n.substr(n.size() - 2) != "__")
        continue;
      const std::string dataSet = n.substr(2, n.size() - 4);
      if (ADataSets && ADataSets(dataSet))
        blocks.push_back({dataSet, name.Range.First.Row, name.Range.Last.Row});
    }
    // Lowest block first: the rows inserted for it lie below the blocks still to come, so their
    // template row numbers stay true.
    std::sort(blocks.begin(), blocks.end(),
              [](const TBlock& a, const TBlock& b) { return a.FirstRow > b.FirstRow; });

    std::vector<pugi::xml_node> mergeNodes;
    for (pugi::xml_node merge : worksheet.child("mergeCells").children("mergeCell"))
      mergeNodes.push_back(merge);

    for (const TBlock& block : blocks) {
      TDataSet* ds = ADataSets(block.DataSet);
      const int records = ds->Active() ? ds->RecordCount() : 0;
      const int height = block.LastRow - block.FirstRow + 1;
      // With no records the block stays once and its markers are blanked. A block on rows 5 to 6
      // with 3 records has height 2 and 3 copies, so extra is 4: row 7 becomes 11, and the added
      // copies take rows 7 to 8 and 9 to 10.
      const int copies = std::max(records, 1);
      const int extra = (copies - 1) * height;
      // Noted in the order in which the blocks are filled, because the charts must go through the
      // same shifts in the same order.
      shifts[sheetName].emplace_back(block.LastRow, extra);
      std::vector<pugi::xml_node> blockRows;
      for (pugi::xml_node row : sheetData.children("row")) {
        const int r = row.attribute("r").as_int();
        if (r > block.LastRow && extra > 0) SetRowNumber(row, r + extra);
        if (r >= block.FirstRow && r <= block.LastRow) blockRows.push_back(row);
      }
      // merged cells inside the block are repeated with it; the others move
      std::vector<TRange> blockMerges;
      for (pugi::xml_node merge : mergeNodes) {
        auto range = ParseRange(merge.attribute("ref").value());
        if (!range) continue;
        if (range->First.Row >= block.FirstRow && range->Last.Row <= block.LastRow)
          blockMerges.push_back(*range);
        ShiftRange(*range, block.LastRow, extra);
        merge.attribute("ref").set_value(range->Text().c_str());
      }
      for (const TName& name : names) {
        if (name.Sheet != sheetName) continue;
        // The text is parsed again because a lower block may have moved it already; starting from
        // name.Range would lose that move.
        TRange range = ParseRange(name.Node.text().get()).value_or(name.Range);
        ShiftRange(range, block.LastRow, extra);
        name.Node.text().set(range.Text().c_str());
      }
      // the copies are made from the template rows before any is filled
      std::vector<std::vector<pugi::xml_node>> copyRows{blockRows};
      // Moves on with each inserted row, so the rows in sheetData stay in ascending order, as the
      // format needs.
      pugi::xml_node insertAfter = blockRows.empty() ? pugi::xml_node() : blockRows.back();
      for (int copy = 1; copy < copies; ++copy) {
        std::vector<pugi::xml_node> rows;
        for (const pugi::xml_node& source : blockRows) {
          pugi::xml_node row = sheetData.insert_copy_after(source, insertAfter);
          SetRowNumber(row, source.attribute("r").as_int() + copy * height);
          rows.push_back(row);
          insertAfter = row;
        }
        copyRows.push_back(std::move(rows));
        for (TRange merge : blockMerges) {
          merge.First.Row += copy * height;
          merge.Last.Row += copy * height;
          worksheet.child("mergeCells").append_child("mergeCell").append_attribute("ref") =
              merge.Text().c_str();
        }
      }
      // Copies and records go in step, with one Next after each copy. The number of copies came
      // from RecordCount, so it has to agree with what First and Next walk through.
      if (ds->Active()) ds->First();
      for (const auto& rows : copyRows) {
        for (const pugi::xml_node& row : rows) filler.FillRow(row, block.DataSet, records > 0);
        if (ds->Active()) ds->Next();
      }
    }
    if (pugi::xml_node merges = worksheet.child("mergeCells"))
      merges.attribute("count").set_value(static_cast<int>(
          std::distance(merges.children("mergeCell").begin(), merges.children("mergeCell").end())));
    // markers outside the blocks: the first record
    for (pugi::xml_node row : sheetData.children("row"))
      for (pugi::xml_node cell : row.children("c"))
        if (auto marker = MarkerOf(filler.CellText(cell))) {
          // This pass also meets markers of other datasets left inside a block, repeated rows
          // included. An unknown or inactive dataset, or one without records, blanks the cell.
          TDataSet* ds = filler.DataSetOf(marker->DataSet);
          const bool hasRecord = ds && ds->Active() && ds->RecordCount() > 0;
          if (hasRecord) ds->First();
          filler.SetCell(cell, *marker, hasRecord);
        }
    // dimension states the sheet's used range, which may have grown. It is optional, so it is
    // dropped and not worked out again.
    worksheet.remove_child("dimension");
    package.Write(target, Serialize(doc));
  }
  // a chart's series over a block grow with it; their cached values go
  for (const std::string& part : package.Names()) {
    if (part.rfind("xl/charts/chart", 0) != 0 || part.size() < 4 || part.substr(part.size() - 4) != ".xml")
      continue;
    const auto text = package.Read(part);
    if (!text) continue;
    pugi::xml_document chart = Parse(*text, part);
    for (const pugi::xpath_node f : chart.select_nodes("//*[local-name()='f']")) {
      auto range = ParseRange(f.node().text().get());
      if (!range || range->SheetPart.empty()) continue;
      const auto sheet = shifts.find(SheetNameOf(range->SheetPart));
      if (sheet == shifts.end()) continue;
      // Lower blocks come first here too. With blocks ending at rows 12 and 6 that add 2 and 4
      // rows, a reference to row 14 goes to 16 and then to 20.
      for (const auto& [lastRow, extra] : sheet->second) ShiftRange(*range, lastRow, extra);
      f.node().text().set(range->Text().c_str());
      for (const char* cache : {"c:numCache", "c:strCache"}) f.node().parent().remove_child(cache);
    }
    package.Write(part, Serialize(chart));
  }
  package.Write("xl/workbook.xml", Serialize(workbook));
  // Comes after all the sheets, because filling their cells is what adds styles; without a new one
  // the template's part stays as it is.
  if (styles.Changed()) package.Write("xl/styles.xml", styles.Text());
  package.Close();
}
