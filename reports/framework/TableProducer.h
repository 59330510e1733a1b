#pragma once
// TDataSetTableProducer: a dataset drawn as an HTML table with a column list
// (field, alignment, title, custom attribute). Cell text is the field's
// display text, escaped; the OnFormatCell handler may change a cell's colour,
// alignment or text, and may hand over markup of its own.

#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/DataSetRef.h"

class TDataSet;
class TField;

enum class THTMLAlign { haDefault, haLeft, haRight, haCenter };

struct TTableColumn {
  std::string FieldName;
  THTMLAlign Align = THTMLAlign::haDefault;
  std::string TitleCaption;  // empty: the field's display label
  THTMLAlign TitleAlign = THTMLAlign::haDefault;
  std::string Custom;  // "x": hidden unless the user's preferences include it
};

// One cell as the handler sees it. Row 0 is the title row.
struct TTableCell {
  int Row = 0;
  int Column = 0;
  std::string BgColor;
  THTMLAlign Align = THTMLAlign::haDefault;
  std::string Text;     // display text, or the title
  bool IsHTML = false;  // Text is markup: not escaped
};

class TDataSetTableProducer {
 public:
  TDataSetTableProducer();
  ~TDataSetTableProducer();

  // Not owned: forgotten when the dataset is freed.
  TDataSet* DataSet() const { return dataSet_.Get(); }
  void SetDataSet(TDataSet* ADataSet);

  std::vector<TTableColumn> Columns;
  int MaxRows = 20;
  int CellSpacing = -1;  // -1: attribute left out
  int CellPadding = -1;
  int Border = -1;
  std::string Header;  // markup before and after the table
  std::string Footer;

  std::function<void(TTableCell& Cell)> OnFormatCell;

  // The field of a column (null when the dataset lacks it).
  TField* FieldOf(const TTableColumn& AColumn) const;
  // The title shown for a column.
  std::string TitleOf(const TTableColumn& AColumn) const;

  std::string Content() const;

 private:
  TDataSetRef dataSet_;
};

// The background colour most report tables give their even rows.
void ShadeEvenRows(TTableCell& ACell);
