#pragma once
// TValuationAnalysisReport: how the value of one estate was made up. A DCF
// valuation lists each unit's discounted cash flow, exit value and residual;
// a traditional valuation lists every slice of every unit with its rate,
// present value, years' purchase and value, the deductions against each unit,
// the estate's capital expenditure and the total. The same traditional
// layout over each unit's exit valuation is the exit analysis.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUEstateCFDataRecord;
class TORUObject;
class TORUTenancy;
class TORUTraditionalValueForTenancy;

class TValuationAnalysisReport {
 public:
  TValuationAnalysisReport();
  ~TValuationAnalysisReport();
  TValuationAnalysisReport(const TValuationAnalysisReport&) = delete;
  TValuationAnalysisReport& operator=(const TValuationAnalysisReport&) = delete;

  static std::string GetDCFValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR);
  static std::string GetTradValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR);
  static std::string GetDCFExitValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR);
  static std::string GetIRRExitValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR);
  static std::string GetTradValuationAnalysisAsXML(TORUEstateCFDataRecord& AnEstateCFDR);
  static void GetDataSetForTradValuation(TORUEstateCFDataRecord& AnEstateCFDR,
                                         TClientDataSet& AClientDataSet);
  static void GetDataSetForDCFValuation(TORUEstateCFDataRecord& AnEstateCFDR, TClientDataSet& AClientDataSet);
  static void GetDataSetForDCFExitAnalysis(TORUEstateCFDataRecord& AnEstateCFDR,
                                           TClientDataSet& AClientDataSet);
  static void GetDataSetForIRRExitAnalysis(TORUEstateCFDataRecord& AnEstateCFDR,
                                           TClientDataSet& AClientDataSet);
  static std::string GetTradValuationAnalysisForTenancy(TORUTenancy& ATenancy);
  static void ShowCustomiser(int ReportIndex);

  // Sets the record and applies the column preferences of its estate's type.
  void SetEstateCFDR(TORUEstateCFDataRecord& AValue);
  bool ResidualValuation = false;
  void FillDCFAnalysis();
  void FillTradAnalysis();

  TClientDataSet cdValuationAnalysisDCF;
  TClientDataSet cdAnalysisTradForTenancy;
  TDataSetTableProducer tbValAnalysisDCF;
  TDataSetTableProducer tbValAnalysisTrad;
  TPageProducer ppValAnalysisDCF;
  TPageProducer ppValAnalysisTrad;
  TPageProducer ppGroundRentSettings;

 private:
  // The slice rows of one valuation and its deductions; answers the unit total.
  double AddUnitRows(TORUTraditionalValueForTenancy& AValuation, TORUObject& AObject);
  void OnTag(const std::string& ATag, std::string& AText);
  std::string TradPage();

  TORUEstateCFDataRecord* fEstateCFDR = nullptr;  // not owned
  bool fSingleTenancy = false;
};
