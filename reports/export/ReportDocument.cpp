#include "reports/export/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

QString ReportHTMLForPages(const QString& AHTML) {
  QString html = AHTML;
  html.remove(QRegularExpression(QStringLiteral("<page>"), QRegularExpression::CaseInsensitiveOption));
  return html;
}

void LoadReportDocument(QTextDocument& ADocument, const QString& AHTML) {
  ADocument.setDefaultFont(QFont(QStringLiteral("Times New Roman"), 10));
  ADocument.setHtml(ReportHTMLForPages(AHTML));
}

int PaintReportPages(const QString& AHTML, const QString& AFooter, QPagedPaintDevice& ADevice) {
  QTextDocument document;
  document.documentLayout()->setPaintDevice(&ADevice);
  LoadReportDocument(document, AHTML);

  const QRectF paintRect = ADevice.pageLayout().paintRectPixels(ADevice.logicalDpiX());
  QFont footerFont(QStringLiteral("Tahoma"), 7);
  const QFontMetricsF footerMetrics(footerFont, &ADevice);
  const qreal footerHeight = AFooter.isEmpty() ? 0 : footerMetrics.height() * 2;
  const qreal bodyHeight = paintRect.height() - footerHeight;
  document.setPageSize(QSizeF(paintRect.width(), bodyHeight));
  const int pages = document.pageCount();

  QPainter painter(&ADevice);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) ADevice.newPage();
    painter.save();
    const QRectF view(0, page * bodyHeight, paintRect.width(), bodyHeight);
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    if (!AFooter.isEmpty()) {
      painter.setFont(footerFont);
      painter.drawText(QRectF(0, bodyHeight, paintRect.width(), footerHeight),
                       Qt::AlignRight | Qt::AlignBottom, AFooter);
    }
  }
  return pages;
}
