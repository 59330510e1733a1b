#pragma once
// The figures of the cash-flow charts: the rent, ERV and net-receipts series
// of a result record, and the layout of the rent-profile slice chart (block
// colours, titles, axis range and bottom labels). Colours are 0x00BBGGRR
// values, as the program's chart settings store them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/engine/CashflowAnalyser.h"
#include "platform/TDateTime.h"
#include "reports/charts/AnalysisChartData.h"

class TORUCFDataRecord;

using TChartColor = std::uint32_t;
namespace chart_colors {
constexpr TChartColor clRed = 0x0000FF, clGreen = 0x008000, clBlue = 0xFF0000, clNavy = 0x800000,
                      clSilver = 0xC0C0C0, clTeal = 0x808000, clOlive = 0x008080, clGray = 0x808080,
                      clYellow = 0x00FFFF, clFuchsia = 0xFF00FF, clSkyBlue = 0xF0CAA6, clLightRed = 4079359,
                      clTenancyBars = 4342527, clWhite = 0xFFFFFF;
}

enum TChartFormat { cfBitmap, cfPng, cfJpeg };
enum TLineType { ltDottedLine, ltSimpleLine, lt3DLine };
enum TBottomLabeling { blDefault, blUsedDateOnly, blFixCountOfLabel };

struct TCashflowChartData {
  std::string Title;
  TChartColor BarColor = chart_colors::clBlue;
  bool ShowNetReceipts = true;
  std::vector<std::string> Labels;  // one per period drawn
  TChartSeriesData Rent{"Rent", {}, true};
  TChartSeriesData ERV{"ERV", {}, true};
  TChartSeriesData NetReceipts{"Net Receipts", {}, true};
};

// Every period but the last, labelled by its mid-point as "mm/yy".
TCashflowChartData BuildCashflowChartData(const TORUCFDataRecord& ARecord);

class TORUCashFlowObject;

// The rent profile of a cash-flow object from the file's valuation date to
// its end date, every 3 months: the rent before revenue adjustments, the ERV
// and (shown only when they differ somewhere) the rent after adjustments and
// ground rent. The object's income changes are built first.
struct TRentProfile {
  TChartSeriesData Rent{"Gross Rent", {}, true};
  TChartSeriesData ERV{"ERV", {}, true};
  TChartSeriesData AdjRent{"Adj Rent", {}, false};
};
TRentProfile BuildRentProfile(TORUCashFlowObject* AObject);
// The tenancy chart's bar marks: from the second bar on, a rounded value that
// differs from the previous bar's and is positive, as a whole number.
std::vector<std::string> RentChangeMarks(const TChartSeriesData& ARent);

// The default output colours, in order.
const std::vector<TChartColor>& DefaultOutputColors();
TChartColor OutputColor(const std::vector<TChartColor>& AColors, int AIndex);

struct TSliceBlock {
  int Number = 0;  // the output's index + 1
  TDateTime X0 = 0, X1 = 0;
  double Y0 = 0, Y1 = 0;
  TChartColor Color = 0;
  std::string Title;
};

struct TSliceChartLayout {
  double AxisMin = 0, AxisMax = 0;
  TDateTime Earliest = 0, Latest = 0;
  std::vector<TSliceBlock> Blocks;      // in drawing order
  std::vector<TDateTime> BottomLabels;  // empty: the chart's own labels
};

struct TSliceChartSettings {
  TDateTime StartDate = 0;
  TTraditionalValuationMethod ValuationMethod = tvmLayer;
  TBottomLabeling BottomLabeling = blFixCountOfLabel;
  int LabelCount = 6;
  std::vector<TChartColor> OutputColors = DefaultOutputColors();
};

// The ERV and start-rent lines across a slice chart.
struct TSliceLines {
  bool ShowErv = true, ShowStartRent = true;
  double Erv = 0, StartRent = 0;
  TChartColor ErvColor = chart_colors::clGreen, StartRentColor = chart_colors::clFuchsia;
  TLineType ErvLineType = lt3DLine, StartRentLineType = ltDottedLine;
};

// The blocks of the analyser's outputs; nothing when there are none.
TSliceChartLayout BuildSliceChartLayout(const TCashflowAnalyser& AAnalyser,
                                        const TSliceChartSettings& ASettings);
