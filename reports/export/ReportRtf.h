#pragma once
// A report's HTML written as rich text (RTF) on A4 with half-inch margins:
// paragraphs with their bold, italic and size, tables as rows of cells
// (a table inside a cell is written as lines of that cell), a page break
// before each report title. Text is escaped for RTF, other than ASCII as
// \uN code points.

#include <string>

#include <QString>

class QTextDocument;

std::string ReportDocumentToRtf(const QTextDocument& ADocument);
// Writes the file; throws Exception naming the file when it cannot be written.
void WriteReportRtf(const QString& AHTML, const std::string& AFileName);
