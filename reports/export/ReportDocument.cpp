#include "reports/export/ReportDocument.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
  return html;
}

void LoadReportDocument(QTextDocument& ADocument, const QString& AHTML) {
  ADocument.setDefaultFont(QFont(QStringLiteral("Times New Roman"), 10));
  ADocument.setHtml(WithHeaderRows(ReportHTMLForPages(AHTML)));
  KeepWordsAndFiguresWhole(ADocument);
}

int PaintReportPages(const QString& AHTML, const QString& AFooter, QPagedPaintDevice& ADevice) {
  QTextDocument document;
  document.documentLayout()->setPaintDevice(&ADevice);
  LoadReportDocument(document, AHTML);

  auto paintRect = [&ADevice] { return ADevice.pageLayout().paintRectPixels(ADevice.logicalDpiX()); };
  auto neededWidth = [&document](qreal AWidth) {
    document.setTextWidth(AWidth);
    return std::max(document.documentLayout()->documentSize().width(), AWidth);
  };
  QRectF page = paintRect();
  qreal width = neededWidth(page.width());
  // Tables wider than a portrait page are printed across the page.
  if (width > page.width() + 1 && ADevice.pageLayout().orientation() == QPageLayout::Portrait) {
    ADevice.setPageOrientation(QPageLayout::Landscape);
    page = paintRect();
    width = neededWidth(page.width());
  }
  // What is still too wide is drawn smaller.
  const qreal scale = width > page.width() + 1 ? page.width() / width : 1.0;
  if (scale < 1.0) document.setTextWidth(width);

  QFont footerFont(QStringLiteral("Tahoma"), 7);
  const QFontMetricsF footerMetrics(footerFont, &ADevice);
  const qreal footerHeight = AFooter.isEmpty() ? 0 : footerMetrics.height() * 2;
  const qreal bodyHeight = page.height() - footerHeight;
  const std::vector<TReportPage> pages = CutReportPages(document, bodyHeight / scale);

  QPainter painter(&ADevice);
  painter.setRenderHint(QPainter::Antialiasing);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) ADevice.newPage();
    qreal y = 0;
    for (const TReportPageSlice& slice : pages[i].Slices) {
      painter.save();
      painter.scale(scale, scale);
      painter.translate(0, y - slice.Top);
      const QRectF view(0, slice.Top, width, slice.Bottom - slice.Top);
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
      painter.drawText(QRectF(0, bodyHeight, page.width(), footerHeight), Qt::AlignRight | Qt::AlignBottom,
                       AFooter);
    }
  }
  return static_cast<int>(pages.size());
}
