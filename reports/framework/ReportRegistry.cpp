/*
 * Keeps one table from report type codes to the functions that build them, filled by Register and
 * read by the other functions.
 */
#include "reports/framework/ReportRegistry.h"

#include <map>

namespace {

struct TTable {
  // The map's key order is what makes Codes() ascending.
  std::map<int, TReportBody> Bodies;
  std::vector<int> Conflicts;
};

TTable& Table() {
  static TTable table;
  return table;
}

}  // namespace

namespace ReportRegistry {

bool Register(std::initializer_list<int> ACodes, TReportBody ABody) {
  TTable& table = Table();
  for (const int code : ACodes)
    if (!table.Bodies.emplace(code, ABody).second) table.Conflicts.push_back(code);
  return true;
}

TReportBody Find(int ACode) {
  const TTable& table = Table();
  const auto found = table.Bodies.find(ACode);
  return found == table.Bodies.end() ? nullptr : found->second;
}

std::vector<int> Codes() {
  std::vector<int> codes;
  for (const auto& [code, body] : Table().Bodies) codes.push_back(code);
  return codes;
}

std::vector<int> Conflicts() { return Table().Conflicts; }

}  // namespace ReportRegistry
