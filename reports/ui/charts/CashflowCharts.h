#pragma once
// The cash-flow chart pictures and the rent-profile slice component.
//
// TCashflowChartBuilder saves the cash-flow chart of a result record and
// fills the rent profile of a cash-flow object. TCashflowAnalyserVisual
// slices a rent profile (term and reversion, or layers) and draws the slices
// as blocks on a chart view it is given (not owned).

#include <string>

#include "model/engine/CashflowAnalyser.h"
#include "reports/charts/CashflowChartData.h"

class QChartView;
class TORUCashFlowObject;
class TORUCFDataRecord;

class TCashflowChartBuilder {
 public:
  // Saves the chart (a bitmap unless told) when the name is not empty;
  // answers the name, or empty when the file could not be written.
  static std::string CreateChart(const TORUCFDataRecord& ACFDataRecord, int iHeight, int iWidth,
                                 const std::string& AFileName, TChartFormat AFormat = cfBitmap);
  static TRentProfile GetSeries(TORUCashFlowObject* ACFObject) { return BuildRentProfile(ACFObject); }
};

class TCashflowAnalyserVisual {
 public:
  TCashflowAnalyserVisual();

  TCashflowAnalyser& Analyser() { return FAnalyser; }
  TDateTime StartDate() const { return FAnalyser.StartDate(); }
  void SetStartDate(TDateTime AValue);
  TDateTime EndDate() const { return FAnalyser.EndDate(); }
  void SetEndDate(TDateTime AValue);
  TTraditionalValuationMethod ValuationMethod() const { return FAnalyser.ValuationMethod(); }
  void SetValuationMethod(TTraditionalValuationMethod AValue);
  void SetErv(Currency AValue);
  void SetStartRent(Currency AValue);
  const std::string& DateTimeFormat() const { return FAnalyser.DateTimeFormat(); }
  void SetDateTimeFormat(const std::string& AValue);
  int LabelCount() const { return FAnalyser.LabelCount(); }
  void SetLabelCount(int AValue);
  TBottomLabeling BottomLabeling() const { return FBottomLabeling; }
  void SetBottomLabeling(TBottomLabeling AValue);
  bool ShowErvSeries() const { return FLines.ShowErv; }
  void SetShowErvSeries(bool AValue);
  bool ShowStartRentSeries() const { return FLines.ShowStartRent; }
  void SetShowStartRentSeries(bool AValue);
  void SetErvSeriesColor(TChartColor AValue);
  void SetStartRentSeriesColor(TChartColor AValue);
  void SetErvLineType(TLineType AValue);
  void SetStartRentLineType(TLineType AValue);
  std::vector<TChartColor>& OutputColors() { return FOutputColors; }

  QChartView* Chart() const { return FChart; }
  void SetChart(QChartView* AValue);

  void AddInput(TDateTime AStartDate, Currency AIncome) { FAnalyser.AddInput(AIncome, AStartDate); }
  void Reset() { FAnalyser.Reset(); }
  void BeginUpdate();
  void EndUpdate();
  void Redraw();
  void Draw();
  // The layout drawn last (for the pictures and the tests).
  const TSliceChartLayout& Layout() const { return FLayout; }

 private:
  void Run();
  void Refresh();
  TCashflowAnalyser FAnalyser;
  TBottomLabeling FBottomLabeling = blFixCountOfLabel;
  TSliceLines FLines;
  std::vector<TChartColor> FOutputColors = DefaultOutputColors();
  QChartView* FChart = nullptr;  // not owned
  bool FUpdating = false;
  TSliceChartLayout FLayout;
};
