// Conversion of the program's display formats into spreadsheet number formats.
#pragma once

#include <string>

#include "platform/FormatSettings.h"

struct TExcelNumberFormat {
  std::string FormatCode = "General";
  // The format shows a percentage: the cell holds the figure divided by 100,
  // so that the spreadsheet's percent sign shows the same digits.
  bool Percent = false;
};

// A float display pattern ("#", "0", ",", ".", E+/E-, up to three sections
// positive;negative;zero, quoted and other literal characters) as a spreadsheet
// number format that shows the same text. An empty pattern gives "General".
TExcelNumberFormat FloatFormatToExcel(const std::string& displayFormat);

// A date/time display pattern (d, m, y, h, n, s, z, am/pm, ddddd, c, "/", ":")
// as a spreadsheet date format; "/" and ":" become the settings' separators.
std::string DateFormatToExcel(const std::string& displayFormat, const TFormatSettings& fs = FormatSettings());

// The format of money cells: the currency symbol followed by "###,##0.00".
std::string CurrencyFormatToExcel(const TFormatSettings& fs = FormatSettings());
