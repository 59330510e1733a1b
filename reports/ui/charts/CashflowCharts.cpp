/*
 * Turns cash-flow figures into Qt charts, either saved as a picture or shown on a chart view. The
 * picture path builds a chart, saves it and drops it. The on-screen path keeps an analyser that
 * slices the rent: a setter passes its value on, Refresh recalculates, and Draw builds a layout
 * from the analyser's outputs and swaps the chart on the view. Between BeginUpdate and EndUpdate
 * neither recalculation nor drawing runs here, so a batch of changes ends in one drawing.
 */
#include "reports/ui/charts/CashflowCharts.h"

#include <QChart>
#include <QChartView>

#include "common/ui/ORUQtText.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/ChartPictures.h"

std::string TCashflowChartBuilder::CreateChart(const TORUCFDataRecord& ACFDataRecord, int iHeight, int iWidth,
                                               const std::string& AFileName, TChartFormat AFormat) {
  std::unique_ptr<QChart> chart = MakeCashflowChart(BuildCashflowChartData(ACFDataRecord));
  // Height comes before width in this function's parameters but after it in SaveChartPicture's, so
  // keep the swap.
  if (!AFileName.empty() && !SaveChartPicture(*chart, iWidth, iHeight, AFileName, AFormat)) return {};
  return AFileName;
}

TCashflowAnalyserVisual::TCashflowAnalyserVisual() {
  FAnalyser.SetStartDate(EncodeDate(2000, 1, 1));
  FAnalyser.SetEndDate(EncodeDate(2010, 1, 1));
  FAnalyser.SetDateTimeFormat("MM/YY");
  FAnalyser.SetLabelCount(6);
}

void TCashflowAnalyserVisual::Run() {
  if (!FUpdating) FAnalyser.Recalculate();
}

// Without a view the new setting is only stored.
void TCashflowAnalyserVisual::Refresh() {
  if (!FChart) return;
  Run();
  Draw();
}

void TCashflowAnalyserVisual::SetStartDate(TDateTime AValue) {
  if (AValue == FAnalyser.StartDate()) return;
  FAnalyser.SetStartDate(AValue);
  Refresh();
}
void TCashflowAnalyserVisual::SetEndDate(TDateTime AValue) {
  if (AValue == FAnalyser.EndDate()) return;
  FAnalyser.SetEndDate(AValue);
  Refresh();
}
void TCashflowAnalyserVisual::SetValuationMethod(TTraditionalValuationMethod AValue) {
  if (AValue == FAnalyser.ValuationMethod()) return;
  FAnalyser.SetValuationMethod(AValue);
  Draw();
}
void TCashflowAnalyserVisual::SetErv(Currency AValue) {
  if (AValue == FAnalyser.Erv()) return;
  FAnalyser.SetErv(AValue);
  // The line settings hold their own copy of the figure, kept even while the line is hidden, so
  // showing it later needs no second call.
  FLines.Erv = AValue.ToDouble();
  if (FLines.ShowErv) Refresh();
}
void TCashflowAnalyserVisual::SetStartRent(Currency AValue) {
  if (AValue == FAnalyser.StartRent()) return;
  FAnalyser.SetStartRent(AValue);
  FLines.StartRent = AValue.ToDouble();
  if (FLines.ShowStartRent) Refresh();
}
void TCashflowAnalyserVisual::SetDateTimeFormat(const std::string& AValue) {
  if (AValue == FAnalyser.DateTimeFormat()) return;
  FAnalyser.SetDateTimeFormat(AValue);
  Refresh();
}
void TCashflowAnalyserVisual::SetLabelCount(int AValue) {
  if (AValue == FAnalyser.LabelCount()) return;
  FAnalyser.SetLabelCount(AValue);
  Refresh();
}
void TCashflowAnalyserVisual::SetBottomLabeling(TBottomLabeling AValue) {
  if (AValue == FBottomLabeling) return;
  FBottomLabeling = AValue;
  Refresh();
}
void TCashflowAnalyserVisual::SetShowErvSeries(bool AValue) {
  if (AValue == FLines.ShowErv) return;
  FLines.ShowErv = AValue;
  Refresh();
}
void TCashflowAnalyserVisual::SetShowStartRentSeries(bool AValue) {
  if (AValue == FLines.ShowStartRent) return;
  FLines.ShowStartRent = AValue;
  Refresh();
}
void TCashflowAnalyserVisual::SetErvSeriesColor(TChartColor AValue) {
  if (AValue == FLines.ErvColor) return;
  FLines.ErvColor = AValue;
  if (FLines.ShowErv) Refresh();
}
void TCashflowAnalyserVisual::SetStartRentSeriesColor(TChartColor AValue) {
  if (AValue == FLines.StartRentColor) return;
  FLines.StartRentColor = AValue;
  if (FLines.ShowStartRent) Refresh();
}
void TCashflowAnalyserVisual::SetErvLineType(TLineType AValue) {
  if (AValue == FLines.ErvLineType) return;
  FLines.ErvLineType = AValue;
  if (FLines.ShowErv) Refresh();
}
void TCashflowAnalyserVisual::SetStartRentLineType(TLineType AValue) {
  if (AValue == FLines.StartRentLineType) return;
  FLines.StartRentLineType = AValue;
  if (FLines.ShowStartRent) Refresh();
}

// Attaching a view draws the outputs already there and does not slice again. A null view just
// stops the drawing.
void TCashflowAnalyserVisual::SetChart(QChartView* AValue) {
  if (AValue == FChart) return;
  FChart = AValue;
  Draw();
}

void TCashflowAnalyserVisual::BeginUpdate() {
  FUpdating = true;
  FAnalyser.BeginUpdate();
}

void TCashflowAnalyserVisual::EndUpdate() {
  // The flag must be cleared before Draw, which otherwise returns at once. It is no counter, so
  // the first EndUpdate ends the batch even after two BeginUpdate calls.
  FUpdating = false;
  FAnalyser.EndUpdate();  // slices again
  Draw();
}

void TCashflowAnalyserVisual::Redraw() {
  FAnalyser.ClearAllOutputs();
  Run();
  Draw();
}

void TCashflowAnalyserVisual::Draw() {
  // On an early return the view keeps the chart it had.
  if (!FChart || FUpdating || FAnalyser.NumberOfOutputs() == 0) return;
  TSliceChartSettings settings;
  settings.StartDate = FAnalyser.StartDate();
  settings.ValuationMethod = FAnalyser.ValuationMethod();
  settings.BottomLabeling = FBottomLabeling;
  settings.LabelCount = FAnalyser.LabelCount();
  settings.OutputColors = FOutputColors;
  FLayout = BuildSliceChartLayout(FAnalyser, settings);
  // Works on a copy, so that hiding the start rent outside the layer method leaves the user's own
  // choice in FLines for when that method returns.
  TSliceLines lines = FLines;
  lines.ShowStartRent = lines.ShowStartRent && settings.ValuationMethod == tvmLayer;
  std::unique_ptr<QChart> chart = MakeSliceChart(FLayout, lines, ToQ(FAnalyser.DateTimeFormat()));
  // QChartView::setChart takes the new chart over but hands the old one back to the caller, so the
  // old one is deleted here, after the view has let go of it.
  QChart* old = FChart->chart();
  FChart->setChart(chart.release());
  delete old;
}
