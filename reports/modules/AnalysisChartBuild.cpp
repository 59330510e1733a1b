/*
 * Gathers what an analysis chart is computed from and passes it to the chart builders.
 * BuildAnalysisOfObject can first refill the caller's dataset, then uses either those rows with
 * the rent-cover total or, for the two running-yield types, the points read from the events
 * report. The dataset belongs to the caller, who can draw several chart types from one filling by
 * asking for no rebuild.
 */
#include "reports/modules/AnalysisChartBuild.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "reports/charts/dmAnalysis.h"
#include "reports/modules/dmrpEvents.h"

std::vector<std::pair<std::string, TORUHoldingObject*>> AnalysisObjects(TORUObject& ARoot) {
  std::vector<std::pair<std::string, TORUHoldingObject*>> list;
  std::vector<TORUObject*> stack{&ARoot};
  while (!stack.empty()) {
    TORUObject* object = stack.back();
    stack.pop_back();
    if (auto* holding = dynamic_cast<TORUHoldingObject*>(object))
      list.emplace_back(holding->DisplayName(), holding);
    // Children are pushed last to first so that the first is popped next, which keeps the list in
    // tree order. Objects that are not holdings are left out, but their children are still
    // visited.
    for (int i = object->NumberOfChildren() - 1; i >= 0; --i) stack.push_back(object->Child(i));
  }
  return list;
}

double RentCoverTotal(TORUHoldingObject& AObject) {
  double total = AObject.GetTotalCurrentContractedRent(true).ToDouble();
  // An estate with 90,000 left after a ground rent of 10,000 gives 100,000.
  if (dynamic_cast<TORUEstate*>(&AObject) && AObject.IsLeasehold()) total += AObject.GetGroundRentPA();
  return total;
}

std::vector<TRunningYieldPoint> RunningYieldPoints(TORUHoldingObject& AObject) {
  std::vector<TRunningYieldPoint> points;
  if (!AObject.LastScenario()) return points;
  TClientDataSet rows;
  TEventsListDM::GetRunningYieldReportForDataSet(AObject, rows);
  if (!rows.Active()) return points;
  for (rows.First(); !rows.Eof(); rows.Next())
    points.push_back({rows.FieldByName("Period").AsString(),
                      rows.FieldByName("UnadjustedYieldOnNetRent").AsFloat(),
                      rows.FieldByName("UnadjustedYieldOnNetIncome").AsFloat(),
                      rows.FieldByName("YieldOnEquityOnNetRent").AsFloat(),
                      rows.FieldByName("YieldOnEquityOnNetIncome").AsFloat()});
  return points;
}

TAnalysisChart BuildAnalysisOfObject(TORUHoldingObject& AObject, TAnalysisType AType, TClientDataSet& ARows,
                                     bool ARebuildRows) {
  if (ARebuildRows) {
    // The dataset must be open before it can be emptied. Fields are defined only if there are
    // none, so a caller can define them beforehand and keep its own display formats.
    if (!ARows.Active()) {
      if (ARows.FieldCount() == 0) TdmdKestroAnalysis::DefineAnalysisFields(ARows);
      ARows.CreateDataSet();
    }
    ARows.EmptyDataSet();
    TdmdKestroAnalysis analysis;
    analysis.BuildTenancyAnalysis(AObject, ARows);
  }
  if (AType == TAnalysisType::atRunningYieldSimple || AType == TAnalysisType::atRunningYieldWithEquity)
    return BuildRunningYieldChart(AType == TAnalysisType::atRunningYieldWithEquity,
                                  RunningYieldPoints(AObject));
  return BuildAnalysisChart(AType, TdmdKestroAnalysis::ReadRows(ARows), RentCoverTotal(AObject));
}
