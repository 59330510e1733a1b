#include "reports/export/ReportDocument.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "reports/export/ReportPageLayout.h"

namespace {

// A table whose first row is of title cells gets it as its header row, so
// that the row is repeated on each page the table runs on to.
QString WithHeaderRows(const QString& AHTML) {
  static const QRegularExpression firstTitleRow(
      QStringLiteral("(<table\\b[^>]*>\\s*)(<tr\\b[^>]*>\\s*<th\\b.*?</tr>)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString html = AHTML;
  html.replace(firstTitleRow, QStringLiteral("\\1<thead>\\2</thead>"));
  return html;
}

// Short cell text holding a digit: an amount, a percentage, a date or a
// period, never broken over two lines.
bool KeptOnOneLine(const QString& AText) {
  constexpr int kLongest = 32;
  const QString text = AText.trimmed();
  return !text.isEmpty() && text.size() <= kLongest &&
         std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Words are never broken; figures in table cells keep to one line.
void KeepWordsAndFiguresWhole(QTextDocument& ADocument) {
  QTextOption option = ADocument.defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  ADocument.setDefaultTextOption(option);
  QTextCursor cursor(&ADocument);
  cursor.beginEditBlock();  // laid out once, at the end
  for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
    if (!KeptOnOneLine(block.text())) continue;
    cursor.setPosition(block.position());
    if (!cursor.currentTable()) continue;
    QTextBlockFormat format;
    format.setNonBreakableLines(true);
    cursor.mergeBlockFormat(format);
  }
  cursor.endEditBlock();
}

}  // namespace

QString ReportHTMLForPages(const QString& AHTML) {
  QString html = AHTML;
  html.remove(QRegularExpression(QStringLiteral("<page>"), QRegularExpression::CaseInsensitiveOption));
  // Some pages end a block with "&nbsp" and no semicolon, which a browser reads
  // as a space but the text document prints as it stands.
  static const QRegularExpression bareSpace(QStringLiteral("&nbsp(?!;)"));
  html.replace(bareSpace, QStringLiteral("&nbsp;"));
  return html;
}

void LoadReportDocument(QTextDocument& ADocument, const QString& AHTML) {
  ADocument.setDefaultFont(QFont(QStringLiteral("Times New Roman"), 10));
  ADocument.setHtml(WithHeaderRows(ReportHTMLForPages(AHTML)));
  KeepWordsAndFiguresWhole(ADocument);
}

namespace {

// The reports of a set, each with the page styles: a part starts at each
// "<page>" separator that is followed by a report title ("h4"); what has
// no title of its own (a chart) stays with the report before it.
QStringList ReportParts(const QString& AHTML) {
  static const QRegularExpression separator(QStringLiteral("<page>"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression title(QStringLiteral("<h4\\b"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression style(
      QStringLiteral("<style\\b.*?</style>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString styles;
  for (auto m = style.globalMatch(AHTML); m.hasNext();) styles += m.next().captured(0);
  QStringList parts;
  for (const QString& piece : AHTML.split(separator)) {
    if (parts.isEmpty())
      parts.append(piece);
    else if (piece.contains(title))
      parts.append(styles + piece);
    else
      parts.last().append(piece);
  }
  return parts;
}

// The columns of long free text (a commentary) of each table with figures
// beside them: a cell of many words, in a table of three columns or more.
std::vector<std::pair<QTextTable*, std::vector<int>>> FreeTextColumns(QTextDocument& ADocument) {
  constexpr int kLongText = 60, kWords = 6;
  std::vector<std::pair<QTextTable*, std::vector<int>>> found;
  std::vector<QTextFrame*> todo{ADocument.rootFrame()};
  while (!todo.empty()) {
    QTextFrame* frame = todo.back();
    todo.pop_back();
    for (QTextFrame* child : frame->childFrames()) todo.push_back(child);
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table || table->columns() < 3) continue;
    std::vector<int> columns;
    for (int c = 0; c < table->columns(); ++c)
      for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell cell = table->cellAt(r, c);
        if (cell.column() != c || cell.columnSpan() > 1) continue;
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        const QString text = cursor.selectedText().simplified();
        if (text.size() >= kLongText && text.count(QChar(' ')) >= kWords) {
          columns.push_back(c);
          break;
        }
      }
    if (!columns.empty() && static_cast<int>(columns.size()) < table->columns())
      found.emplace_back(table, columns);
  }
  return found;
}

// Long free text wraps inside its own column at the largest share of the
// width with which the other columns still fit AWidth; when none does, the
// columns stay as they were.
void FitFreeTextColumns(QTextDocument& ADocument, qreal AWidth) {
  const auto tables = FreeTextColumns(ADocument);
  if (tables.empty()) return;
  std::vector<QTextTableFormat> before;
  for (const auto& [table, columns] : tables) before.push_back(table->format());
  for (const qreal share : {50.0, 40.0, 30.0, 20.0}) {
    for (const auto& [table, columns] : tables) {
      QTextTableFormat format = table->format();
      QList<QTextLength> widths(table->columns(), QTextLength(QTextLength::VariableLength, 0));
      for (int c : columns) widths[c] = QTextLength(QTextLength::PercentageLength, share / columns.size());
      format.setColumnWidthConstraints(widths);
      table->setFormat(format);
    }
    ADocument.setTextWidth(AWidth);
    if (ADocument.documentLayout()->documentSize().width() <= AWidth + 1) return;
  }
  for (size_t i = 0; i < tables.size(); ++i) tables[i].first->setFormat(before[i]);
}

// One report laid out for its pages.
struct TReportPart {
  std::unique_ptr<QTextDocument> Document;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  QRectF Page;  // the paint rectangle of its pages
  qreal Width = 0, Scale = 1;
  std::vector<TReportPage> Pages;
};

QRectF PaintRect(const QPagedPaintDevice& ADevice, QPageLayout::Orientation AOrientation) {
  QPageLayout layout = ADevice.pageLayout();
  layout.setOrientation(AOrientation);
  return layout.paintRectPixels(ADevice.logicalDpiX());
}

// A report keeps the orientation set, unless a table of it is wider than a
// portrait page: that report is printed across the page, and what is still
// too wide is drawn smaller.
TReportPart LayOutPart(const QString& AHTML, QPagedPaintDevice& ADevice, QPageLayout::Orientation ASet,
                       qreal AFooterHeight) {
  TReportPart part;
  part.Document = std::make_unique<QTextDocument>();
  QTextDocument& document = *part.Document;
  document.documentLayout()->setPaintDevice(&ADevice);
  LoadReportDocument(document, AHTML);
  auto neededWidth = [&document](qreal AWidth) {
    document.setTextWidth(AWidth);
    return std::max(document.documentLayout()->documentSize().width(), AWidth);
  };
  part.Orientation = ASet;
  part.Page = PaintRect(ADevice, ASet);
  part.Width = neededWidth(part.Page.width());
  if (part.Width > part.Page.width() + 1 && ASet == QPageLayout::Portrait) {
    part.Orientation = QPageLayout::Landscape;
    part.Page = PaintRect(ADevice, part.Orientation);
    part.Width = neededWidth(part.Page.width());
  }
  FitFreeTextColumns(document, part.Page.width());
  part.Width = neededWidth(part.Page.width());
  part.Scale = part.Width > part.Page.width() + 1 ? part.Page.width() / part.Width : 1.0;
  if (part.Scale < 1.0) document.setTextWidth(part.Width);
  part.Pages = CutReportPages(document, (part.Page.height() - AFooterHeight) / part.Scale);
  return part;
}

}  // namespace

int PaintReportPages(const QString& AHTML, const QString& AFooter, QPagedPaintDevice& ADevice) {
  QFont footerFont(QStringLiteral("Tahoma"), 7);
  const QFontMetricsF footerMetrics(footerFont, &ADevice);
  const qreal footerHeight = AFooter.isEmpty() ? 0 : footerMetrics.height() * 2;
  const QPageLayout::Orientation set = ADevice.pageLayout().orientation();
  std::vector<TReportPart> parts;
  for (const QString& html : ReportParts(AHTML))
    parts.push_back(LayOutPart(html, ADevice, set, footerHeight));

  // The orientation of a page is set before the page is begun.
  if (!parts.empty()) ADevice.setPageOrientation(parts.front().Orientation);
  QPainter painter(&ADevice);
  painter.setRenderHint(QPainter::Antialiasing);
  int painted = 0;
  for (const TReportPart& part : parts) {
    QTextDocument& document = *part.Document;
    const qreal bodyHeight = part.Page.height() - footerHeight;
    for (const TReportPage& page : part.Pages) {
      if (painted++ > 0) {
        ADevice.setPageOrientation(part.Orientation);
        ADevice.newPage();
      }
      qreal y = 0;
      for (const TReportPageSlice& slice : page.Slices) {
        painter.save();
        painter.scale(part.Scale, part.Scale);
        painter.translate(0, y - slice.Top);
        const QRectF view(0, slice.Top, part.Width, slice.Bottom - slice.Top);
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // A line that starts right at the band's foot belongs to the next band.
        context.clip = view.adjusted(0, 0.5, 0, -0.5);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        y += slice.Bottom - slice.Top;
      }
      if (!AFooter.isEmpty()) {
        painter.setFont(footerFont);
        painter.drawText(QRectF(0, bodyHeight, part.Page.width(), footerHeight),
                         Qt::AlignRight | Qt::AlignBottom, AFooter);
      }
    }
  }
  return painted;
}
