#include "reports/export/ReportRtf.h"

#include <cmath>
#include <fstream>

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

// The runs of one block with their character formats.
std::string BlockRuns(const QTextBlock& ABlock) {
  std::string out;
  for (auto it = ABlock.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat format = fragment.charFormat();
    std::string open = "{";
    if (format.fontWeight() >= QFont::Bold) open += "\\b";
    if (format.fontItalic()) open += "\\i";
    if (format.fontUnderline()) open += "\\ul";
    const qreal points = format.fontPointSize();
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

  void Table(QTextTable* ATable) {
    const int columns = ATable->columns();
    const int width = kPageWidthTwips - 2 * kMarginTwips;
    for (int row = 0; row < ATable->rows(); ++row) {
      Out += "\\trowd\\trgaph60";
      for (int col = 0; col < columns; ++col) Out += "\\cellx" + std::to_string(width * (col + 1) / columns);
      Out += "\n";
      for (int col = 0; col < columns; ++col) {
        Out += "\\pard\\intbl\\plain ";
        const QTextTableCell cell = ATable->cellAt(row, col);
        if (cell.isValid() && cell.row() == row && cell.column() == col) {
          std::string text;
          CellContent(cell, text);
          Out += text;
        }
        Out += "\\cell\n";
      }
      Out += "\\row\n";
    }
    Out += "\\pard\\plain\\par\n";
  }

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
  builder.Frame(ADocument.rootFrame(), false);
  builder.Out += "}\n";
  return builder.Out;
}

void WriteReportRtf(const QString& AHTML, const std::string& AFileName) {
  QTextDocument document;
  LoadReportDocument(document, AHTML);
  const std::string rtf = ReportDocumentToRtf(document);
  std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
  out << rtf;
  out.close();
  if (!out) throw Exception("Cannot write the file " + AFileName);
}
