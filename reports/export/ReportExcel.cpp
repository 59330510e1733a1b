/*
 * Turns report HTML into rows of text and saves them as a workbook. The HTML is loaded by the same
 * loader as the printed pages, then the document's frames are walked in order into one row list,
 * from which the sheet is filled. Rows of tables nested in a cell travel back through a separate
 * list.
 */
#include "reports/export/ReportExcel.h"

#include <algorithm>
#include <vector>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "platform/excel/XlsxSheet.h"
#include "reports/export/ReportDocument.h"

namespace {

using TRows = std::vector<std::vector<QString>>;

// Joins the cell's non-empty paragraphs with "/", so "A", blank, "B" gives "A/B"; rows of inner
// tables go to ANested instead.
QString CellText(const QTextTableCell& ACell, TRows& ANested) {
  QStringList lines;
  for (auto it = ACell.begin(); !it.atEnd(); ++it) {
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
      for (int row = 0; row < table->rows(); ++row) {
        std::vector<QString> cells;
        for (int col = 0; col < table->columns(); ++col)
          cells.push_back(CellText(table->cellAt(row, col), ANested));
        ANested.push_back(std::move(cells));
      }
    } else if (!it.currentFrame()) {
      const QString text = it.currentBlock().text().trimmed();
      if (!text.isEmpty()) lines << text;
    }
  }
  return lines.join(QLatin1Char('/'));
}

void CollectFrame(QTextFrame* AFrame, TRows& ARows) {
  for (auto it = AFrame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(child)) {
        for (int row = 0; row < table->rows(); ++row) {
          std::vector<QString> cells;
          TRows nested;
          for (int col = 0; col < table->columns(); ++col) {
            const QTextTableCell cell = table->cellAt(row, col);
            // A merged cell is returned for each position it spans, so only its top-left position
            // takes the text; the blanks keep later columns aligned.
            cells.push_back(cell.row() == row && cell.column() == col ? CellText(cell, nested) : QString());
          }
          ARows.push_back(std::move(cells));
          // Added after the outer row is complete, so that row is not split.
          ARows.insert(ARows.end(), nested.begin(), nested.end());
        }
      } else {
        CollectFrame(child, ARows);
      }
    } else {
      const QString text = it.currentBlock().text().trimmed();
      if (!text.isEmpty()) ARows.push_back({text});
    }
  }
}

}  // namespace

std::string WriteReportExcel(const QString& AHTML, const std::string& AFileName) {
  QTextDocument document;
  LoadReportDocument(document, AHTML);
  TRows rows;
  CollectFrame(document.rootFrame(), rows);
  XlsxSheet sheet;
  sheet.SetName("ORU Kestro Report");
  sheet.SetLandscape(false);
  int r = 0;
  for (const auto& row : rows) {
    // Counts rows with no text too, leaving them blank in the sheet.
    ++r;
    for (size_t c = 0; c < row.size(); ++c)
      if (!row[c].isEmpty()) sheet.SetText(r, static_cast<int>(c) + 1, row[c].toStdString());
  }
  sheet.AutoFitColumns();
  sheet.Save(AFileName);
  return AFileName;
}
