#pragma once
// The Excel import's steps that need no window: the column-matching table,
// the automatic matching of worksheet headings to tenancy-schedule fields,
// and the preview schedule built from a range through the matches.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

class TCDStoObjectsDM;

struct TColumnMatchEntry {
  std::string DisplayName;
  std::string FieldName;   // of the tenancy schedule
  std::string SearchTerm;  // found in a heading, picks the entry
};

// The 65 entries, in order.
const std::vector<TColumnMatchEntry>& ColumnMatchTable();
// The distinct display names, in table order.
std::vector<std::string> ColumnMatchDisplayNames();

// cdColumnMatch: PKField, ORUName, ExcelName, Include.
void CreateColumnMatchDataSet(TClientDataSet& AMatches);
// One match row per column, ORUName guessed from the search terms: a later
// term overrides an earlier one within a column, and an entry matched by one
// column is not available to later columns.
void MatchColumns(const std::vector<std::string>& AColumns, TClientDataSet& AMatches);

// A date cell's value: its date; else "31/3/" followed by its text (a year
// alone is 31 March of it); 0 for an empty cell; none when it is not a date.
std::optional<TDateTime> ImportedDate(const std::string& ACellText);
// A number cell's value: digits with an optional point, thousands commas,
// a leading "-" or "£", parentheses for a negative, a trailing "%"; 0 for an
// empty cell; none when it is not a number.
std::optional<double> ImportedNumber(const std::string& ACellText);

// A cell that does not read as its field's kind: its field is left empty.
struct TImportProblem {
  int Row = 0;         // of the range's data, from 1 (the preview's row)
  std::string Column;  // the worksheet heading
  std::string Field;   // of the tenancy schedule
  std::string Text;    // the cell as it reads
  bool Date = false;   // a date was wanted, else a number
};

struct TPreviewResult {
  std::vector<TImportProblem> Problems;
  std::vector<std::string> ColumnsLeftOut;  // headings matched to no field or not included
};

// Appends one schedule row per range row, filling the fields the included
// matches name; AProgress (may be empty) hears the row count done and the total.
TPreviewResult BuildPreview(TDataSet& ARange, TDataSet& AMatches, TCDStoObjectsDM& ASchedule,
                            const std::function<void(int ADone, int ATotal)>& AProgress = nullptr);
