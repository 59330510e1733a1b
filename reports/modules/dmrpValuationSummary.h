#pragma once
// TValuationSummaryReportDM: the first page a user reads after a valuation:
// the property valuation summary of an estate valued by the traditional or
// DCF method, the IRR summaries of an estate or portfolio, the portfolio
// summary table and an estate's previous valuations. Every figure comes
// from the result record (or IRR scenario) handed in; model text is escaped.

#include <map>
#include <optional>
#include <string>

#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUCFDataRecord;
class TORUEstate;
class TORUGlobalValuationSettings;
class TORUHoldingObject;
class TORUPortfolioCFDataRecord;
class TORUScenario;

class TValuationSummaryReportDM {
 public:
  TValuationSummaryReportDM();
  ~TValuationSummaryReportDM();
  TValuationSummaryReportDM(const TValuationSummaryReportDM&) = delete;
  TValuationSummaryReportDM& operator=(const TValuationSummaryReportDM&) = delete;

  static std::string GetDCFValuationSummary(TORUCFDataRecord& ACFDataRecord, TORUScenario* iScenario);
  static std::string GetTraditionalValuationSummary(TORUCFDataRecord& ACFDataRecord, TORUScenario* iScenario);
  static std::string GetTraditionalValuationSummary(TORUScenario& AScenario);
  static std::string GetIRRValuationSummary(TORUScenario& AScenario);
  static std::string GetIRRValuationSummary2(TORUScenario& AScenario);
  static std::string GetIRRPortfolioValuationSummary(TORUScenario& AScenario);
  static std::string GetPortfolioValuationSummary(TORUPortfolioCFDataRecord& APortfolioCFDR);
  static void ExportPortfolioValuationSummaryToExcel(TORUPortfolioCFDataRecord& APortfolioCFDR);
  static void GetDataSetForValuationSummary(TORUScenario& AScenario, TClientDataSet& ADataSet);
  static void GetPreviousValuationsDataSetForEstate(TORUEstate& AnEstate, TClientDataSet& ADataSet);

  // Set-up: by scenario (its main record's holding object; another object
  // raises its class name) and by result record (the main scenario, when
  // given, supplies only the companion valued without capital expenditure).
  void SetScenario(TORUScenario& AScenario);
  void SetCFDataRecord(TORUCFDataRecord& ARecord, TORUScenario* AMainScenario);
  void GetEstatePreviousValuationsInCDS(TORUEstate& iEstate);
  void FillPortfolioSummary(TORUPortfolioCFDataRecord& APortfolioCFDR);
  void FillValuationSummaryRow();

  TPageProducer ppValSummaryCommon;
  TPageProducer ppDCFSummary;
  TPageProducer ppTradSummary;
  TPageProducer ppIRRSummary;
  TPageProducer ppPortfolioIRRSummary;
  TPageProducer ppValSummary2;
  TPageProducer ppPortfolioDCFSummary;
  TClientDataSet cdPortfolioDCFSummary;
  TClientDataSet cdValuationSummary;
  TClientDataSet cdPreviousValuations;
  TDataSetTableProducer tbPortfolioDCFSummary;
  TDataSetTableProducer tbPreviousValuations;

 private:
  struct TTextLess {
    bool operator()(const std::string& A, const std::string& B) const { return CompareText(A, B) < 0; }
  };
  using TTags = std::map<std::string, std::string, TTextLess>;

  void FillCommonTags();
  void FillDCFTags();
  void FillTradTags();
  void FillIRRTags();
  void FillGrowthAssumptions(std::string& AText) const;
  std::string PreviousValuationsTable();
  void OnTag(const std::string& ATag, std::string& AText);
  const std::string& MajorTenantsChart();

  TORUScenario* fScenario = nullptr;                          // not owned
  TORUScenario* FScenarioGross = nullptr;                     // not owned
  TORUHoldingObject* fReportingObject = nullptr;              // not owned
  TORUGlobalValuationSettings* fGlobalValSettings = nullptr;  // not owned
  TORUCFDataRecord* fCFDataRecord = nullptr;                  // not owned
  TTags fTags;
  std::optional<std::string> fMajorTenantsChart;  // the picture's path once drawn; empty: none
};
