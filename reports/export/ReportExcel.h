#pragma once
// A report's HTML written as a one-sheet workbook: each paragraph one row
// in the first column, each table row one row of cells (a table inside a
// cell gives its own rows). Text only, as shown, quotes included.

#include <string>

#include <QString>

// Writes the workbook (.xlsx); answers the name written.
std::string WriteReportExcel(const QString& AHTML, const std::string& AFileName);
