#pragma once
// Totals of stored valuation summaries for the database window's charts and
// pivot: the rows of a dataset (its filter applied) summed by the text of
// one or more grouping columns. Groups come in the order of their keys
// (without case); rows leave the dataset's cursor where it was.

#include <string>
#include <vector>

class TClientDataSet;

struct TGroupTotal {
  std::string Key;
  std::vector<double> Sums;  // one per value column, in the order asked
};

std::vector<TGroupTotal> GroupTotals(TClientDataSet& ADataSet, const std::string& AGroupField,
                                     const std::vector<std::string>& AValueFields);

// One node of the pivot: the totals of its rows and its groups of the next
// row field. The root holds the grand totals.
struct TPivotNode {
  std::string Key;
  std::vector<double> Sums;
  std::vector<TPivotNode> Children;
};

TPivotNode PivotTotals(TClientDataSet& ADataSet, const std::vector<std::string>& ARowFields,
                       const std::vector<std::string>& AValueFields);
