#pragma once
// The analysis of one chart type for a holding object, as the analysis frame
// draws it and the reports picture it: the analysis rows of the object and
// the chart figures computed from them (or, for the running-yield types,
// from the object's running yield by period).

#include <string>
#include <utility>
#include <vector>

#include "platform/dataset/ClientDataSet.h"
#include "reports/charts/AnalysisChartData.h"

class TORUHoldingObject;
class TORUObject;

// The holding objects at and beneath the root, depth first, with their
// display names: the objects an analysis may be shown for.
std::vector<std::pair<std::string, TORUHoldingObject*>> AnalysisObjects(TORUObject& ARoot);

// The rent the rent-cover percentages are taken against: the contracted rent
// after ground rents, with the yearly ground rent added back for an estate
// held on a head lease.
double RentCoverTotal(TORUHoldingObject& AObject);

// The running yield of the holding by period; empty before a valuation.
std::vector<TRunningYieldPoint> RunningYieldPoints(TORUHoldingObject& AObject);

// Rebuilds ARows with the object's analysis rows when ARebuildRows (an
// estate's or a portfolio's), then computes the chart of the type.
TAnalysisChart BuildAnalysisOfObject(TORUHoldingObject& AObject, TAnalysisType AType, TClientDataSet& ARows,
                                     bool ARebuildRows);
