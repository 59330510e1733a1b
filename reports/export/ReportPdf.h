#pragma once
// A report's HTML written as an A4 PDF (595 by 842 points, half-inch
// margins) in the orientation asked, with the document's metadata: creator
// "ORU Kestro", the owner as author, keywords "Valuation".

#include <string>

#include <QString>

#include "reports/export/ReportDocument.h"

struct TReportPdfOptions {
  bool Landscape = false;
  TDPISettingsForPDF DPI = TDPISettingsForPDF::dpi96;
  std::string OwnerName;
  QString Footer;
};

// Writes the PDF; throws Exception naming the file when it cannot be written.
// Answers the number of pages.
int WriteReportPdf(const QString& AHTML, const std::string& AFileName, const TReportPdfOptions& AOptions);
