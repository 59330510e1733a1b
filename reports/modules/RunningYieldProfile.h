#pragma once
// The yield profile of a valued holding object: its lease events from the
// valuation date to the valuation end date with the running yield at each,
// the points of the two stepped series drawn from them, the read-out of a
// point and the property value that a yield typed against an event asks for.

#include <optional>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

class TORUCashFlowObject;
class TORUHoldingObject;
class TORUScenario;

struct TYieldProfileBasis {
  TORUScenario* Scenario = nullptr;  // the last scenario of the object's valuation type; null before one
  double Value = 0;                  // the value or purchase price the yields relate to
};
TYieldProfileBasis YieldProfileBasis(TORUCashFlowObject& AObject);

// Loads the holding's events (adjacent duplicates removed) into AEvents,
// keeps those dated from the valuation date to the valuation end date
// (both included, whole days compared), orders them by date (index
// "DateIndex") and goes to the first.
void LoadYieldProfileEvents(TORUHoldingObject& AHolding, TClientDataSet& AEvents);

struct TYieldProfilePoint {
  TDateTime Date = 0;
  double Yield = 0;  // percent
  std::string Key;   // the event row's PKField
};
struct TYieldProfileSeries {
  std::vector<TYieldProfilePoint> Simple;  // "Yield Profile"
  std::vector<TYieldProfilePoint> Equity;  // "Yield on Equity"
};
// The rows in the dataset's order; a yield whose whole-number part is 0
// (strictly between -1 % and 1 %, or none) gets no point. The dataset is
// left at its first row.
TYieldProfileSeries YieldProfileSeries(TClientDataSet& AEvents);

// "6.25%  Mar-25 - Unit 3 Rent Review"
std::string YieldPointCommentary(double AYield, TDateTime ADate, const std::string& AUnit,
                                 const std::string& AEventType);

// The value at which the rent yields the percentage: rent / (yield / 100),
// less the holding's purchase costs. None for a yield of 0.
std::optional<double> TargetValueForYield(TORUHoldingObject& AHolding, double ARent, double AYieldPercent);
