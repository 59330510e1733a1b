/*
 * Turns a text document into RTF by walking its frames in document order and appending to one
 * string. TRtfBuilder writes blocks as paragraphs and tables as rows, and enters other frames in
 * place; a flag handed down tells whether it is inside a cell, where blocks and tables become
 * lines. Column widths come from the document's layout, so WriteReportRtf sets the text width
 * before it converts. Each text run sits in a group of its own, so its format ends with it.
 */
#include "reports/export/ReportRtf.h"

#include <cmath>
#include <fstream>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "platform/Exceptions.h"
#include "reports/export/ReportDocument.h"

namespace {

constexpr int kPageWidthTwips = 11906;  // A4
constexpr int kPageHeightTwips = 16838;
constexpr int kMarginTwips = 720;  // half an inch

std::string RtfText(const QString& AText) {
  std::string out;
  for (const QChar ch : AText) {
    const char16_t c = ch.unicode();
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == QChar::LineSeparator || c == '\n') {
      out += "\\line ";
    } else if (c == QChar::Nbsp) {
      out += "\\~";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
  return out;
}

// A picture of the document as an RTF PNG picture, drawn at its size on
// screen (96 pixels an inch) but never wider than the page.
std::string Picture(const QTextDocument& ADocument, const QTextImageFormat& AFormat) {
  const QVariant resource = ADocument.resource(QTextDocument::ImageResource, QUrl(AFormat.name()));
  // The resource may be a QImage or a QPixmap; failing both, the name is tried as a file path.
  // With no image at all the picture is left out.
  QImage image = resource.value<QImage>();
  if (image.isNull()) image = resource.value<QPixmap>().toImage();
  if (image.isNull()) image.load(AFormat.name());
  if (image.isNull()) return "";
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  constexpr int kTwipsPerPixel = 15;
  constexpr int kWidest = kPageWidthTwips - 2 * kMarginTwips;
  qreal width = AFormat.width() > 0 ? AFormat.width() : image.width();
  qreal height = AFormat.height() > 0 ? AFormat.height() : image.height();
  // The page body is 11906 - 1440 = 10466 twips wide. A picture of 1000 by 500 pixels would take
  // 15000, so the height becomes 500 * 10466 / 15000, about 348.9, and the width 697.7. The height
  // goes first because it needs the old width.
  if (width * kTwipsPerPixel > kWidest) {
    height *= kWidest / (width * kTwipsPerPixel);
    width = static_cast<qreal>(kWidest) / kTwipsPerPixel;
  }
  std::string out = "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" +
                    std::to_string(image.height()) + "\\picwgoal" +
                    std::to_string(std::lround(width * kTwipsPerPixel)) + "\\pichgoal" +
                    std::to_string(std::lround(height * kTwipsPerPixel)) + "\n";
  const QByteArray hex = png.toHex();
  for (qsizetype i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128).toStdString() + "\n";
  return out + "}";
}

// The runs of one block with their character formats; pictures as pictures.
std::string BlockRuns(const QTextBlock& ABlock) {
  std::string out;
  for (auto it = ABlock.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
      out += Picture(*ABlock.document(), format.toImageFormat());
      continue;
    }
    std::string open = "{";
    if (format.fontWeight() >= QFont::Bold) open += "\\b";
    if (format.fontItalic()) open += "\\i";
    if (format.fontUnderline()) open += "\\ul";
    const qreal points = format.fontPointSize();
    // RTF counts font sizes in half points: 10.5 points is \fs21. A fragment without a point size
    // gets no \fs.
    if (points > 0) open += "\\fs" + std::to_string(static_cast<int>(std::lround(points * 2)));
    out += open + " " + RtfText(fragment.text()) + "}";
  }
  return out;
}

std::string Alignment(Qt::Alignment AAlign) {
  if (AAlign & Qt::AlignHCenter) return "\\qc";
  if (AAlign & Qt::AlignRight) return "\\qr";
  return "\\ql";
}

class TRtfBuilder {
 public:
  std::string Out;

  void Frame(QTextFrame* AFrame, bool AInCell) {
    for (auto it = AFrame->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
          AInCell ? TableInCell(table) : Table(table);
        else
          Frame(child, AInCell);
      } else {
        Block(it.currentBlock(), AInCell);
      }
    }
  }

 private:
  // Keeps a page break on the document's opening paragraph from leaving an empty page before it.
  bool fFirstBlock = true;

  void Block(const QTextBlock& ABlock, bool AInCell) {
    if (AInCell) {
      if (!ABlock.text().isEmpty() || ABlock.length() > 1) Out += BlockRuns(ABlock) + "\\line ";
      return;
    }
    const QTextBlockFormat format = ABlock.blockFormat();
    if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && !fFirstBlock) Out += "\\page\n";
    fFirstBlock = false;
    Out += "\\pard\\plain" + Alignment(format.alignment()) + " " + BlockRuns(ABlock) + "\\par\n";
  }

  // A table that only holds other tables (a page's frame around its
  // table) gives way to its content, so the inner tables stay tables.
  static bool HoldsTables(QTextTable* ATable) {
    for (int row = 0; row < ATable->rows(); ++row)
      for (int col = 0; col < ATable->columns(); ++col) {
        const QTextTableCell cell = ATable->cellAt(row, col);
        for (auto it = cell.begin(); !it.atEnd(); ++it)
          if (qobject_cast<QTextTable*>(it.currentFrame())) return true;
      }
    return false;
  }

  void Contents(QTextTable* ATable) {
    for (int row = 0; row < ATable->rows(); ++row)
      for (int col = 0; col < ATable->columns(); ++col) {
        const QTextTableCell cell = ATable->cellAt(row, col);
        // A merged cell is answered for every grid position it covers. Only its top left position
        // passes, or its content would be written once for each of them.
        if (!cell.isValid() || cell.row() != row || cell.column() != col) continue;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
              Table(table);
            else
              Frame(child, false);
          } else {
            Block(it.currentBlock(), false);
          }
        }
      }
  }

  // The right edge of each column in twips, from where the document laid
  // the cells out; equal columns when it did not.
  static std::vector<int> ColumnEdges(QTextTable* ATable) {
    const int columns = ATable->columns();
    const int width = kPageWidthTwips - 2 * kMarginTwips;
    std::vector<int> edges;
    // Equal edges are the fallback: three columns give 3488, 6977 and 10466.
    for (int col = 0; col < columns; ++col) edges.push_back(width * (col + 1) / columns);
    QAbstractTextDocumentLayout* layout = ATable->document()->documentLayout();
    const QRectF frame = layout->frameBoundingRect(ATable);
    if (frame.width() <= 0) return edges;
    // A column starts where the text of its first unspanned cell starts. One without such a cell
    // keeps -1, and the edge before it falls back to its equal share.
    std::vector<qreal> lefts(columns, -1);
    for (int row = 0; row < ATable->rows(); ++row)
      for (int col = 0; col < columns; ++col) {
        const QTextTableCell cell = ATable->cellAt(row, col);
        if (lefts[col] < 0 && cell.isValid() && cell.column() == col && cell.columnSpan() == 1)
          lefts[col] = layout->blockBoundingRect(cell.firstCursorPosition().block()).left() - frame.left();
      }
    // 15 twips a pixel, narrowed to the page when the table is wider.
    const qreal scale = 15.0 * std::min<qreal>(1.0, width / (frame.width() * 15.0));
    // A column's right edge is the next column's left. In a table 1000 pixels wide the scale is
    // 10.466, so a column starting at 500 puts the edge before it at 5233 twips.
    for (int col = 0; col + 1 < columns; ++col)
      if (lefts[col + 1] > 0) edges[col] = static_cast<int>(std::lround(lefts[col + 1] * scale));
    edges.back() = static_cast<int>(std::lround(frame.width() * scale));
    // Edges must rise from left to right, so each lies at least 60 twips beyond the one before.
    for (int col = 1; col < columns; ++col) edges[col] = std::max(edges[col], edges[col - 1] + 60);
    return edges;
  }

  // Each row is defined afresh: \trowd, one \cellx for each column, then the cells and \row. A
  // position covered by a merged cell still writes an empty \cell, because the number of \cell
  // must match that of \cellx.
  void Table(QTextTable* ATable) {
    if (HoldsTables(ATable)) {
      Contents(ATable);
      return;
    }
    const int columns = ATable->columns();
    const std::vector<int> edges = ColumnEdges(ATable);
    const int headerRows = ATable->format().headerRowCount();
    for (int row = 0; row < ATable->rows(); ++row) {
      Out += "\\trowd\\trgaph60";
      if (row < headerRows) Out += "\\trhdr";
      for (int col = 0; col < columns; ++col) Out += "\\cellx" + std::to_string(edges[col]);
      Out += "\n";
      for (int col = 0; col < columns; ++col) {
        const QTextTableCell cell = ATable->cellAt(row, col);
        const QTextBlockFormat first =
            cell.isValid() ? cell.firstCursorPosition().block().blockFormat() : QTextBlockFormat();
        Out += "\\pard\\intbl\\plain" + Alignment(first.alignment()) + " ";
        if (cell.isValid() && cell.row() == row && cell.column() == col) {
          std::string text;
          CellContent(cell, text);
          Out += text;
        }
        Out += "\\cell\n";
      }
      Out += "\\row\n";
    }
    // A paragraph outside the table ends it; two tables in a row would otherwise run together.
    Out += "\\pard\\plain\\par\n";
  }

  // The cell is gathered in a builder of its own, so the test for text already written looks at
  // this cell alone: blocks "a" and "b" get one \line between them and none in front.
  void CellContent(const QTextTableCell& ACell, std::string& AOut) {
    TRtfBuilder inner;
    inner.fFirstBlock = false;
    for (auto it = ACell.begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        inner.Frame(child, true);
      } else {
        const QTextBlock block = it.currentBlock();
        if (!inner.Out.empty()) inner.Out += "\\line ";
        inner.Out += BlockRuns(block);
      }
    }
    AOut += inner.Out;
  }

  // A row of "a" and "b" becomes a, \tab, b, \line. CellContent leads back here for tables nested
  // deeper, so they are flattened in the same way.
  void TableInCell(QTextTable* ATable) {
    for (int row = 0; row < ATable->rows(); ++row) {
      for (int col = 0; col < ATable->columns(); ++col) {
        const QTextTableCell cell = ATable->cellAt(row, col);
        if (!cell.isValid() || cell.row() != row || cell.column() != col) continue;
        if (col > 0) Out += "\\tab ";
        CellContent(cell, Out);
      }
      Out += "\\line ";
    }
  }
};

}  // namespace

std::string ReportDocumentToRtf(const QTextDocument& ADocument) {
  TRtfBuilder builder;
  builder.Out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman Times New Roman;}}\n"
      "\\paperw" +
      std::to_string(kPageWidthTwips) + "\\paperh" + std::to_string(kPageHeightTwips) + "\\margl" +
      std::to_string(kMarginTwips) + "\\margr" + std::to_string(kMarginTwips) + "\\margt" +
      std::to_string(kMarginTwips) + "\\margb" + std::to_string(kMarginTwips) + "\\fs20\n";
  // The root frame holds the whole document. The brace added after it closes the group that the
  // header opened.
  builder.Frame(ADocument.rootFrame(), false);
  builder.Out += "}\n";
  return builder.Out;
}

void WriteReportRtf(const QString& AHTML, const std::string& AFileName) {
  QTextDocument document;
  LoadReportDocument(document, AHTML);
  // Laid out at the page's width (96 pixels an inch), for the columns' widths.
  document.setTextWidth((kPageWidthTwips - 2 * kMarginTwips) / 15.0);
  const std::string rtf = ReportDocumentToRtf(document);
  std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
  out << rtf;
  // A failed open or write leaves the stream in a failed state, and close flushes what is left, so
  // the one test after it covers all three.
  out.close();
  if (!out) throw Exception("Cannot write the file " + AFileName);
}
