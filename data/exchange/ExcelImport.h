#pragma once
// The Excel import's steps that need no window: the column-matching table,
// the automatic matching of worksheet headings to tenancy-schedule fields,
// and the preview schedule built from a range through the matches.

#include <functional>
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
// alone is 31 March of it); else 1 January 1901. 0 for an empty cell.
TDateTime ImportedDate(const std::string& ACellText);

// Appends one schedule row per range row, filling the fields the included
// matches name; AProgress (may be empty) hears the row count done and the total.
void BuildPreview(TDataSet& ARange, TDataSet& AMatches, TCDStoObjectsDM& ASchedule,
                  const std::function<void(int ADone, int ATotal)>& AProgress = nullptr);
