#pragma once
// Report HTML laid out on A4 pages for printing and PDF: Qt's rich text
// engine draws the pages (a page break before every "h4" report title, as
// the standard header's style sheet asks), and each page gets the footer
// line at its foot. One path for the printer and the PDF writer.

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

enum class TDPISettingsForPDF { dpi96, dpi128, dpiDontTrack };

// The page text of a report HTML: the separators put between the reports
// of a set ("<page>") are dropped, since each report title starts a page.
QString ReportHTMLForPages(const QString& AHTML);

// Lays the HTML out for the device and paints every page, the footer
// (plain text, right-aligned, small) at the foot of each. Each report of a
// set keeps the device's orientation unless a table of it is wider than a
// portrait page: that report's pages are landscape. Answers the number of
// pages painted.
int PaintReportPages(const QString& AHTML, const QString& AFooter, QPagedPaintDevice& ADevice);

// The document a viewer shows, as the exports read it (default fonts set).
void LoadReportDocument(QTextDocument& ADocument, const QString& AHTML);
