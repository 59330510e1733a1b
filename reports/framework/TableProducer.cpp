/*
 * Writes a dataset as an HTML table: a title row from the columns, then one row per record. Every
 * cell, title or data, takes the same path: it is filled from its column, offered to OnFormatCell,
 * which may change its text, alignment or colour, and then written by WriteCell. Header and Footer
 * go around the table unescaped.
 */
#include "reports/framework/TableProducer.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reports/framework/HTMLText.h"

namespace {

std::string AlignAttribute(THTMLAlign AAlign) {
  switch (AAlign) {
    case THTMLAlign::haLeft:
      return " align=\"left\"";
    case THTMLAlign::haRight:
      return " align=\"right\"";
    case THTMLAlign::haCenter:
      return " align=\"center\"";
    case THTMLAlign::haDefault:
      break;
  }
  return "";
}

void WriteCell(std::string& out, const char* AElement, const TTableCell& ACell) {
  out += "<";
  out += AElement;
  // The colour is given without '#', as in "F0F0F0".
  if (!ACell.BgColor.empty()) out += " bgcolor=\"#" + ACell.BgColor + "\"";
  out += AlignAttribute(ACell.Align);
  out += ">";
  // A handler that puts markup into a cell must set IsHTML, or the tags show as text; it must then
  // escape any model text itself.
  out += ACell.IsHTML ? ACell.Text : HTMLEscape(ACell.Text);
  out += "</";
  out += AElement;
  out += ">";
}

}  // namespace

TDataSetTableProducer::TDataSetTableProducer() = default;
TDataSetTableProducer::~TDataSetTableProducer() = default;

void TDataSetTableProducer::SetDataSet(TDataSet* ADataSet) { dataSet_.Reset(ADataSet); }

TField* TDataSetTableProducer::FieldOf(const TTableColumn& AColumn) const {
  TDataSet* ds = DataSet();
  return ds ? ds->FindField(AColumn.FieldName) : nullptr;
}

// The column's own caption comes first, then the field's display label, and the field name when
// the dataset has no such field.
std::string TDataSetTableProducer::TitleOf(const TTableColumn& AColumn) const {
  if (!AColumn.TitleCaption.empty()) return AColumn.TitleCaption;
  const TField* field = FieldOf(AColumn);
  return field ? field->DisplayLabel() : AColumn.FieldName;
}

std::string TDataSetTableProducer::Content() const {
  std::string out = Header;
  out += "<table";
  // A negative value leaves the attribute out, while 0 is written.
  if (Border >= 0) out += " border=" + std::to_string(Border);
  if (CellSpacing >= 0) out += " cellspacing=" + std::to_string(CellSpacing);
  if (CellPadding >= 0) out += " cellpadding=" + std::to_string(CellPadding);
  out += ">\n<tr>";
  for (size_t c = 0; c < Columns.size(); ++c) {
    TTableCell cell;
    cell.Column = static_cast<int>(c);
    cell.Align = Columns[c].TitleAlign;
    cell.Text = TitleOf(Columns[c]);
    if (OnFormatCell) OnFormatCell(cell);
    WriteCell(out, "th", cell);
  }
  out += "</tr>\n";
  TDataSet* ds = DataSet();
  // A missing or closed dataset still gives a table with its title row.
  if (ds && ds->Active()) {
    std::vector<TField*> fields;
    // Fields are looked up once, before the rows; the list runs parallel to Columns, with null for
    // a column whose field is missing, which then gets empty cells.
    for (const TTableColumn& column : Columns) fields.push_back(FieldOf(column));
    int row = 0;
    // This moves the dataset's own cursor and does not put it back.
    for (ds->First(); !ds->Eof() && row < MaxRows; ds->Next()) {
      ++row;
      out += "<tr>";
      for (size_t c = 0; c < Columns.size(); ++c) {
        TTableCell cell;
        // Data rows count from 1, so ShadeEvenRows colours the second, fourth and so on.
        cell.Row = row;
        cell.Column = static_cast<int>(c);
        cell.Align = Columns[c].Align;
        cell.Text = fields[c] ? fields[c]->DisplayText() : "";
        if (OnFormatCell) OnFormatCell(cell);
        WriteCell(out, "td", cell);
      }
      out += "</tr>\n";
    }
  }
  out += "</table>\n";
  out += Footer;
  return out;
}

void ShadeEvenRows(TTableCell& ACell) {
  if (ACell.Row % 2 == 0) ACell.BgColor = "F0F0F0";
}
