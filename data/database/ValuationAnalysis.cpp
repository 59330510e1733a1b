#include "data/database/ValuationAnalysis.h"

#include <algorithm>

#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

// The child of ANode with AKey, made when missing (kept in key order).
TPivotNode& ChildFor(TPivotNode& ANode, const std::string& AKey, size_t AValues) {
  auto it = std::lower_bound(ANode.Children.begin(), ANode.Children.end(), AKey,
                             [](const TPivotNode& AChild, const std::string& AValue) {
                               return AnsiCompareText(AChild.Key, AValue) < 0;
                             });
  if (it == ANode.Children.end() || !AnsiSameText(it->Key, AKey))
    it = ANode.Children.insert(it, TPivotNode{AKey, std::vector<double>(AValues, 0.0), {}});
  return *it;
}

void Add(std::vector<double>& ASums, const std::vector<double>& AValues) {
  for (size_t i = 0; i < AValues.size(); ++i) ASums[i] += AValues[i];
}

}  // namespace

TPivotNode PivotTotals(TClientDataSet& ADataSet, const std::vector<std::string>& ARowFields,
                       const std::vector<std::string>& AValueFields) {
  TPivotNode root{"", std::vector<double>(AValueFields.size(), 0.0), {}};
  if (!ADataSet.Active()) return root;
  // A cursor of its own: the window's current row and its detail stay put.
  TClientDataSet rows;
  rows.CloneCursor(ADataSet, false, false);
  std::vector<double> values(AValueFields.size());
  for (rows.First(); !rows.Eof(); rows.Next()) {
    for (size_t i = 0; i < AValueFields.size(); ++i) {
      const TField& f = rows.FieldByName(AValueFields[i]);
      values[i] = f.IsNull() ? 0.0 : f.AsFloat();
    }
    Add(root.Sums, values);
    TPivotNode* node = &root;
    for (const std::string& field : ARowFields) {
      // Children are only ever added below the node in hand, so the pointer stays valid.
      node = &ChildFor(*node, Trim(rows.FieldByName(field).AsString()), values.size());
      Add(node->Sums, values);
    }
  }
  return root;
}

std::vector<TGroupTotal> GroupTotals(TClientDataSet& ADataSet, const std::string& AGroupField,
                                     const std::vector<std::string>& AValueFields) {
  TPivotNode root = PivotTotals(ADataSet, {AGroupField}, AValueFields);
  std::vector<TGroupTotal> groups;
  groups.reserve(root.Children.size());
  for (TPivotNode& child : root.Children) groups.push_back({std::move(child.Key), std::move(child.Sums)});
  return groups;
}
