#pragma once
// The text form of Tolvar Brindex exchange files (*.tvx): how a file's text
// is cut into sections and values, and how numbers, dates, ids and
// rent-history terms are written and read. Numbers always use a full stop
// and dates are always day/month/year with '/', whatever the user's locale.

#include <optional>
#include <string>
#include <vector>

#include "platform/TDateTime.h"

// A section of a file: its name as written ("[PROPERTY]") and its body lines.
struct TTolvarSection {
  std::string Name;
  int Line = 0;  // the line of the file that names it, from 1
  std::vector<std::string> Lines;
  // Filled by the reader from the body: the values in order, and the column
  // name of each value (empty for a value past its description's columns).
  std::vector<std::string> Values;
  std::vector<std::string> Names;
  // The value of that column (names compared without case); "" when absent.
  const std::string& Value(const std::string& AColumn) const;
  bool HasColumnNames() const;
};

// Raised for a file that is not a Tolvar Brindex file or is cut short.
std::vector<TTolvarSection> ParseTolvarSections(const std::string& AText);

// Splits comma text: a quoted value runs to its closing quote (a doubled
// quote inside is one quote) across line breaks; an unquoted value ends at a
// comma, blank or line break. Raises for a quoted value that never closes.
std::vector<std::string> SplitTolvarValues(const std::string& AText);

// The text's normalisation (memos, coded values, line ends, header names).
std::string NormaliseTolvarText(const std::string& AText);

// Tolerant reading: digits and the full stop only; a leading '-' or '('
// makes it negative; unreadable text gives 0.
double TolvarStrToFloat(const std::string& AText);
// A whole number rounded and kept within +-1e9 (a huge value gives the bound).
int TolvarStrToInt(const std::string& AText);
// "dd/mm/yyyy" (any of '/', '-', '.', ' ' between the parts) or a day
// serial; 0 when unreadable.
TDateTime TolvarStrToDate(const std::string& AText);

// Strict reading of the file's own forms, for values that reach a
// valuation: a number is digits with at most one full stop, led by '-' or
// held in parentheses when negative, below 1e15 in size; a date is as
// TolvarStrToDate reads it and a real day. Anything else, an empty text
// included, gives no value.
std::optional<double> TolvarReadNumber(const std::string& AText);
std::optional<TDateTime> TolvarReadDate(const std::string& AText);

// Writing: fixed-point with ADecimals decimals and a full stop; a date as
// dd/mm/yyyy ("" for day 0 or less); a value in double quotes with every
// quote doubled.
std::string TolvarFixed(double AValue, int ADecimals);
std::string TolvarDate(TDateTime ADate);
std::string TolvarQuoted(const std::string& AValue);
// The shortest fixed-point text that reads back as the same double.
std::string TolvarExact(double AValue);

// The id of an object in a written file: the ORUID's digits less
// 5,500,000,000, divided by ten until it fits a 32-bit integer, plus AIndex.
std::string ConvertORUToTolvarID(const std::string& AORUID, int AIndex);

// The YEARS and MONTHS of a rent-history step from AFrom to ATo: the whole
// months between them (the day difference plus 27 days over 30.4375 days)
// split into years and months, so a step a few days short of whole years
// counts as those years.
struct TTolvarTerm {
  int Years = 0;
  int Months = 0;
};
TTolvarTerm TolvarTermBetween(TDateTime AFrom, TDateTime ATo);
