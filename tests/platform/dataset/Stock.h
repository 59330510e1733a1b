#pragma once
// A small stock list for the dataset tests: Code (string 10), Qty (integer);
// rows A=1, B=2, C=3 with the change log merged.

#include "platform/dataset/ClientDataSet.h"

#include <string>

namespace kestro_test {

inline void MakeStock(TClientDataSet& cd) {
  cd.FieldDefs().Add("Code", TFieldType::ftString, 10);
  cd.FieldDefs().Add("Qty", TFieldType::ftInteger);
  cd.CreateDataSet();
  cd.AppendRecord({"A", 1});
  cd.AppendRecord({"B", 2});
  cd.AppendRecord({"C", 3});
  cd.MergeChangeLog();
}

// "A=1|B=2|C=3": the rows of the view, walking the cursor.
inline std::string StockRows(TDataSet& cd) {
  std::string s;
  for (cd.First(); !cd.Eof(); cd.Next())
    s += (s.empty() ? "" : "|") + cd.FieldByName("Code").AsString() + "=" + cd.FieldByName("Qty").AsString();
  return s;
}

}  // namespace kestro_test
