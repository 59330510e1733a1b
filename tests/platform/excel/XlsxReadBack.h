// Reads the first worksheet of an .xlsx file back for the tests: cell values,
// formulas, bold and number formats, straight from the package's XML.
#pragma once

#include <map>
#include <string>

#include <pugixml.hpp>
#include <zip.h>

// A default-constructed cell also stands for one that is not in the sheet.
struct XlsxCell {
  std::string type;     // "s" shared string, "str" formula text, "" number
  std::string value;    // the text, or the number as written
  std::string formula;  // without the leading '='
  bool bold = false;
  std::string numberFormat;  // "General" when none
};

// All reading happens in the constructor; later calls only look things up. Ok() says no more than
// that the package opened: a part that is absent reads as empty text and gives no cells.
class XlsxReadBack {
 public:
  explicit XlsxReadBack(const std::string& fileName) {
    int err = 0;
    zip_t* z = zip_open(fileName.c_str(), ZIP_RDONLY, &err);
    if (!z) return;
    ok_ = true;
    const std::string sheetXml = Entry(z, "xl/worksheets/sheet1.xml");
    const std::string stringsXml = Entry(z, "xl/sharedStrings.xml");
    const std::string stylesXml = Entry(z, "xl/styles.xml");
    workbookXml_ = Entry(z, "xl/workbook.xml");
    zip_close(z);
    // Styles go first, because ReadSheet looks up each cell's bold flag and number format in xfs_.
    ReadStyles(stylesXml);
    ReadSheet(sheetXml, stringsXml);
  }

  bool Ok() const { return ok_; }
  // False also for a cell that has a formula but no stored result; check Cell(ref).formula for
  // those.
  bool Has(const std::string& ref) const { return cells_.count(ref) != 0 && !cells_.at(ref).value.empty(); }
  // An absent cell comes back with an empty numberFormat, while an existing cell without a style
  // entry says "General".
  XlsxCell Cell(const std::string& ref) const {
    auto it = cells_.find(ref);
    return it == cells_.end() ? XlsxCell{} : it->second;
  }
  std::string Text(const std::string& ref) const { return Cell(ref).value; }
  // std::stod throws on empty text, so asking for the number of an absent cell fails the test.
  double Number(const std::string& ref) const { return std::stod(Cell(ref).value); }
  const std::string& WorkbookXml() const { return workbookXml_; }
  const std::map<std::string, XlsxCell>& Cells() const { return cells_; }

 private:
  static std::string Entry(zip_t* z, const char* name) {
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0) return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) return {};
    // st.size is the uncompressed size, so one read takes the whole part.
    std::string data(st.size, '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return data;
  }

  void ReadStyles(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) return;
    const pugi::xml_node ss = doc.child("styleSheet");
    // Built-in formats have no numFmt element in the file. These two are named here; another id
    // without an entry shows as, say, "builtin 4".
    std::map<int, std::string> numFmts{{0, "General"}, {14, "m/d/yyyy"}};
    for (pugi::xml_node n : ss.child("numFmts").children("numFmt"))
      numFmts[n.attribute("numFmtId").as_int()] = n.attribute("formatCode").value();
    std::vector<bool> fontBold;
    // The position in this list is the fontId that the xf records refer to.
    for (pugi::xml_node n : ss.child("fonts").children("font")) fontBold.push_back(bool(n.child("b")));
    for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) {
      const int font = xf.attribute("fontId").as_int();
      const int fmt = xf.attribute("numFmtId").as_int();
      // The order of cellXfs must be kept: a cell's s attribute is an index into xfs_.
      xfs_.push_back({font < int(fontBold.size()) && fontBold[size_t(font)],
                      numFmts.count(fmt) ? numFmts[fmt] : "builtin " + std::to_string(fmt)});
    }
  }

  void ReadSheet(const std::string& xml, const std::string& stringsXml) {
    std::vector<std::string> strings;
    pugi::xml_document sdoc;
    // Cells refer to shared strings by position, so an entry without text still adds an empty
    // string to keep the numbering right.
    if (sdoc.load_string(stringsXml.c_str()))
      for (pugi::xml_node si : sdoc.child("sst").children("si")) strings.push_back(si.child_value("t"));
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) return;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
      for (pugi::xml_node c : row.children("c")) {
        XlsxCell cell;
        cell.type = c.attribute("t").value();
        cell.value = c.child_value("v");
        cell.formula = c.child_value("f");
        // For type "s" the value is an index counted from zero: "3" means the fourth shared
        // string.
        if (cell.type == "s") cell.value = strings.at(std::stoul(cell.value));
        // A cell without the attribute gives 0, the first style record.
        const size_t s = c.attribute("s").as_uint();
        if (s < xfs_.size()) {
          cell.bold = xfs_[s].bold;
          cell.numberFormat = xfs_[s].format;
        } else {
          cell.numberFormat = "General";
        }
        cells_[c.attribute("r").value()] = cell;
      }
    }
  }

  struct Xf {
    bool bold;
    std::string format;
  };
  bool ok_ = false;
  std::vector<Xf> xfs_;
  // Keyed by cell reference, such as "C4".
  std::map<std::string, XlsxCell> cells_;
  std::string workbookXml_;
};
