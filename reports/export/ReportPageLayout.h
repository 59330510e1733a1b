#pragma once
// Pages cut from one report document laid out at the page's width: a page
// ends only between lines, table rows and pictures, never inside one; a
// heading stays with what follows it, a picture and a short note under a
// table with what comes before them; a table's header row is painted again
// at the top of each page the table runs on to; a forced page break (each
// report's title) starts a page.

#include <vector>

#include <QtGlobal>

class QTextDocument;

// A band of the document, in its own coordinates.
struct TReportPageSlice {
  qreal Top = 0;
  qreal Bottom = 0;
};

// What one page shows: its bands painted one below the other (a repeated
// header row first, when there is one).
struct TReportPage {
  std::vector<TReportPageSlice> Slices;
};

// The document must already be laid out without a page height (a text
// width only). APageHeight is the height of a page's body in document units.
std::vector<TReportPage> CutReportPages(QTextDocument& ADocument, qreal APageHeight);
