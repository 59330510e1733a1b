/*
 * Turns a result record, a cash-flow object or an analyser's outputs into plain structs of points,
 * labels, colours and dates that a chart can draw from. Each builder returns its result by value,
 * and the one thing kept between calls is the constant list of default colours. The slice layout
 * is worked out in a fixed order: value range, date range, blocks, then bottom labels, because the
 * last two steps need the finished latest date.
 */
#include "reports/charts/CashflowChartData.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/SysUtils.h"

namespace {

std::string Money0(double AValue) {
  return CurrToStrF(Currency::FromDouble(AValue), TFloatFormat::ffCurrency, 0);
}

// An end date that is infinite, not a number, or at or past PerpDate counts as having no end.
// Callers test this before using a date as a chart position.
bool IsPerpetual(TDateTime ADate) { return !std::isfinite(ADate) || ADate >= PerpDate; }

}  // namespace

TCashflowChartData BuildCashflowChartData(const TORUCFDataRecord& ARecord) {
  using namespace chart_colors;
  TCashflowChartData data;
  data.Title = "Cashflow for " + ARecord.DisplayName;
  const TORUObject* object = ARecord.ORUObject();
  // An object of none of these types, or no object at all, keeps the struct's default blue bars
  // and its net receipts.
  if (dynamic_cast<const TORUTenancy*>(object)) {
    data.BarColor = clRed;
    data.ShowNetReceipts = false;
  } else if (dynamic_cast<const TORUPortfolio*>(object)) {
    data.BarColor = clSilver;
  } else if (dynamic_cast<const TORUEstate*>(object)) {
    data.BarColor = clNavy;
  }
  data.NetReceipts.Active = data.ShowNetReceipts;
  // At least 1, because the ERV below is divided by it.
  const int perYear = std::max(1, PeriodsPerYear(ARecord.CashflowPeriods));
  for (int i = 0; i + 1 < ARecord.NumberOfCFPeriods(); ++i) {
    const TORUCFPeriodData& period = *ARecord.CFPeriodData(i);
    const std::string label =
        FormatDateTime("mm/yy", period.StartDate + (period.EndDate - period.StartDate) / 2);
    data.Labels.push_back(label);
    // The ERV is divided down to one period so that it compares with the period's rent: 12,000 at
    // 4 periods a year is drawn as 3,000. Periods without a positive ERV or rent add no point, so
    // a series can be shorter than Labels and its points must be matched by label, not by index.
    if (period.ERVAtStart > 0) data.ERV.Points.push_back({label, period.ERVAtStart / perYear, {}});
    if (period.GrossRent > 0) {
      data.Rent.Points.push_back({label, period.GrossRent, {}});
      // net rent has the ground rent deducted already
      data.NetReceipts.Points.push_back({label, period.NetRent() - period.LoanPayments(), {}});
    }
  }
  return data;
}

TRentProfile BuildRentProfile(TORUCashFlowObject* AObject) {
  TRentProfile profile;
  if (!AObject) return profile;
  TORUGlobalValuationSettings* global = AObject->GlobalValuationSettings();
  if (!global) return profile;
  const TDateTime start = global->ValuationDate(), end = global->EndDate();
  AObject->GetIncomeChanges();
  TORUIncomeChanges* changes = AObject->IncomeChanges();
  const bool groundRent = ORUIsGroundRent(AObject);
  profile.AdjRent.Active = !groundRent && changes && changes->NetRentDiffersFromGrossInDateRange(start, end);
  for (int step = 0;; ++step) {
    // Each date is counted from the start and not from the previous date, so a shortened month
    // does not shift the later ones: from 30 November, step 1 gives the end of February and step 2
    // is back on 30 May.
    const TDateTime date = IncMonth(start, 3 * step);
    if (date > end) break;
    const std::string label = FormatDateTime("mm/yy", date);
    const TORUIncomeChange* change = changes ? changes->GetIncomeChangeForDate(date) : nullptr;
    // A date without an income change still gets a point, of 0, so the rent and ERV series keep
    // the same length and labels.
    profile.Rent.Points.push_back({label, change ? change->GetIncome(false, groundRent) : 0, {}});
    profile.ERV.Points.push_back({label, AObject->GetERVAtDate(date), {}});
    if (profile.AdjRent.Active)
      profile.AdjRent.Points.push_back({label, change ? change->GetIncome(true, true) : 0, {}});
  }
  return profile;
}

std::vector<std::string> RentChangeMarks(const TChartSeriesData& ARent) {
  std::vector<std::string> marks(ARent.Points.size());
  for (size_t i = 1; i < ARent.Points.size(); ++i) {
    // Both values are rounded before they are compared, so a change too small to show gets no
    // mark: 100.2 to 100.4 stays blank, while 100.4 to 100.6 is marked "101".
    const double value = std::nearbyint(ARent.Points[i].Value);
    if (value != std::nearbyint(ARent.Points[i - 1].Value) && value > 0)
      marks[i] = FormatFloat("#,##0", value);
  }
  return marks;
}

const std::vector<TChartColor>& DefaultOutputColors() {
  using namespace chart_colors;
  static const std::vector<TChartColor> colors{clLightRed, clGreen, clSilver, clTeal,
                                               clOlive,    clGray,  clYellow, clFuchsia};
  return colors;
}

// The index wraps round the list: with the eight defaults, index 9 takes colour 1, green. An empty
// list falls back to the defaults, which also keeps the modulus from being zero.
TChartColor OutputColor(const std::vector<TChartColor>& AColors, int AIndex) {
  const std::vector<TChartColor>& colors = AColors.empty() ? DefaultOutputColors() : AColors;
  return colors[static_cast<size_t>(AIndex) % colors.size()];
}

TSliceChartLayout BuildSliceChartLayout(const TCashflowAnalyser& AAnalyser,
                                        const TSliceChartSettings& ASettings) {
  TSliceChartLayout layout;
  const int count = AAnalyser.NumberOfOutputs();
  // Leaves before GetOutput(0) is read below; the layout then has no blocks and no labels.
  if (count == 0) return layout;
  double high = AAnalyser.GetOutput(0)->HighAmount, low = high;
  for (int i = 0; i < count; ++i) {
    high = std::max(high, AAnalyser.GetOutput(i)->HighAmount);
    low = std::min(low, AAnalyser.GetOutput(i)->HighAmount);
  }
  // The top gets 5% of headroom, rounded to a whole number: a high of 1,000 gives 1,050. The
  // bottom stays at 0 unless the low is negative: -200 gives -210.
  layout.AxisMax = high + std::nearbyint(high * 0.05);
  layout.AxisMin = low < 0 ? low - std::nearbyint(std::fabs(low) * 0.05) : 0;

  layout.Latest = std::floor(ASettings.StartDate);
  bool perpetual = false;
  layout.Earliest = std::floor(AAnalyser.GetOutput(0)->StartDate);
  for (int i = 0; i < count; ++i) {
    const TCashflowOutput& output = *AAnalyser.GetOutput(i);
    layout.Latest = std::max(layout.Latest, std::floor(output.StartDate));
    if (IsPerpetual(output.EndDate))
      perpetual = true;
    else
      layout.Latest = std::max(layout.Latest, std::floor(output.EndDate));
    layout.Earliest = std::min(layout.Earliest, std::floor(output.StartDate));
  }
  // Extended only after the loop, once the latest finite date of all the outputs is known. If that
  // is 1 January 2030, perpetual blocks run to 1 January 2034.
  if (perpetual) layout.Latest = IncMonth(layout.Latest, 48);
  layout.Earliest = std::min(layout.Earliest, std::floor(ASettings.StartDate));

  // Indexes are sorted rather than outputs, so a block keeps the number and colour of its place in
  // the analyser whatever the drawing order. For layers, the lower top comes first, then the
  // earlier start; other methods keep the analyser's order.
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  if (ASettings.ValuationMethod == tvmLayer)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const TCashflowOutput &x = *AAnalyser.GetOutput(a), &y = *AAnalyser.GetOutput(b);
      return x.HighAmount != y.HighAmount ? x.HighAmount < y.HighAmount : x.StartDate < y.StartDate;
    });
  for (int index : order) {
    const TCashflowOutput& output = *AAnalyser.GetOutput(index);
    TSliceBlock block;
    block.Number = index + 1;
    block.X0 = std::floor(output.StartDate);
    block.X1 = IsPerpetual(output.EndDate) ? layout.Latest : std::floor(output.EndDate);
    block.Y0 = output.LowAmount;
    block.Y1 = output.HighAmount;
    block.Color = OutputColor(ASettings.OutputColors, index);
    block.Title =
        std::to_string(block.Number) + ". " + FormatDateTime("mmm-yy", output.StartDate) + " to " +
        (IsPerpetual(output.EndDate) ? std::string("Perp") : FormatDateTime("mmm-yy", output.EndDate)) +
        ": " + Money0(output.Amount()) + " (" + Money0(output.LowAmount) + " -> " +
        Money0(output.HighAmount) + ")";
    layout.Blocks.push_back(std::move(block));
  }

  if (ASettings.BottomLabeling == blFixCountOfLabel && ASettings.LabelCount > 0) {
    // Both ends are included, so a LabelCount of 6 gives 7 evenly spaced labels, the first at
    // StartDate and the last at Latest.
    for (int k = 0; k <= ASettings.LabelCount; ++k)
      layout.BottomLabels.push_back(ASettings.StartDate +
                                    (layout.Latest - ASettings.StartDate) / ASettings.LabelCount * k);
  } else if (ASettings.BottomLabeling == blUsedDateOnly) {
    // Two labels per output: k = 0 and 1 are the start and end of output 0, k = 2 and 3 those of
    // output 1. Dates shared by outputs are repeated.
    for (int k = 0; k / 2 < count; ++k) {
      const TCashflowOutput& output = *AAnalyser.GetOutput(k / 2);
      const TDateTime date = k % 2 == 0 ? output.StartDate : output.EndDate;
      layout.BottomLabels.push_back(IsPerpetual(date) ? layout.Latest : date);
    }
  }
  return layout;
}
