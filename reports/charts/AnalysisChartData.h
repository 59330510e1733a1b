#pragma once
// The figures of the analysis charts: for each analysis type, the series
// (title, labelled values, marks) computed from the analysis rows. Drawing
// them is the chart frame's job; this holds no picture.

#include <array>
#include <string>
#include <vector>

#include "reports/charts/dmAnalysis.h"

enum class TAnalysisType {
  atTenantRent,
  atTenantERV,
  atTenantArea,
  atCovenantRent,
  atCovenantERV,
  atRentCover,
  atRentCoverPercent,
  atLeaseExpiries,
  atUnitsByRentpsu,
  atUnitsByERVpsu,
  atRunningYieldSimple,
  atRunningYieldWithEquity,
  atWeightedRemainders  // no chart of its own: the reports use its analysis rows
};

// The items of the "Analyse by" list, by index.
const std::vector<std::string>& AnalysisTypeNames();

struct TChartPoint {
  std::string Label;
  double Value = 0;
  std::string Mark;  // empty: the value itself
};

struct TChartSeriesData {
  std::string Title;
  std::vector<TChartPoint> Points;
  bool Active = false;
};

// askSteppedLines: lines stepping at each labelled point, one per series.
enum class TAnalysisSeriesKind { askHorizontalBars, askStackedBars, askBars, askSteppedLines };

struct TAnalysisChart {
  std::string TitleSuffix;
  std::string BottomAxisTitle;
  std::vector<TChartSeriesData> Series;  // the main series first
  TAnalysisSeriesKind Kind = TAnalysisSeriesKind::askHorizontalBars;
  bool ShowLegend = false;
  bool MarksAsPercent = false;
  int PointsPerPage = 0;  // 0: all points

  const TChartSeriesData* Find(const std::string& ATitle) const;
};

// Rent still let by year 0..25 (rows) and covenant weight 0..4 plus all weights (columns).
using TRentCoverTable = std::array<std::array<double, 6>, 26>;
constexpr int kLastCovenantSlot = 20;
constexpr int kLastRentCoverWeight = 4;

TRentCoverTable BuildRentCoverTable(const std::vector<TAnalysisRow>& ARows);

// One period of the running yield of a holding (yields in percent).
struct TRunningYieldPoint {
  std::string Period;
  double UngearedOnNetRent = 0, UngearedOnNetIncome = 0;
  double GearedOnNetRent = 0, GearedOnNetIncome = 0;
};

// The running-yield chart by period: the ungeared series (and, with equity,
// the geared ones); the net-income series shown only where they differ from
// the net-rent series in some period.
TAnalysisChart BuildRunningYieldChart(bool AWithEquity, const std::vector<TRunningYieldPoint>& APoints);

// ATotalRent: the rent the cover percentages are taken against. The
// running-yield types give their chart without points.
TAnalysisChart BuildAnalysisChart(TAnalysisType AType, const std::vector<TAnalysisRow>& ARows,
                                  double ATotalRent);
