#pragma once
// TCashflowReportDM: the period results of a DCF or IRR valuation of a
// portfolio, estate or tenancy, in two layouts: one row per period with the
// object's overall figures (vertical), or one column per period with a row
// per line item broken down by tenancy and property (horizontal). Each
// layout becomes an HTML page, a dataset or an Excel sheet.

#include <string>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUCFDataRecord;
class TORUHoldingObjectCFDataRecord;
class TORUIRRScenario;

enum TCashflowLayout : int { clVerticalOverall, clHorizontalWithBreakdown };

class TCashflowReportDM {
 public:
  TCashflowReportDM();
  ~TCashflowReportDM();
  TCashflowReportDM(const TCashflowReportDM&) = delete;
  TCashflowReportDM& operator=(const TCashflowReportDM&) = delete;

  // The vertical page; ADataSet (when given) receives a copy of its rows.
  static std::string GetCashflowReportForDCF(TORUCFDataRecord& ACFDataRecord,
                                             const std::string& ChartFileName, TClientDataSet* ADataSet);
  static std::string GetCashflowReportForIRR(TORUCFDataRecord& ACFDataRecord,
                                             const std::string& ChartFileName, TClientDataSet* ADataSet);
  // The horizontal page.
  static std::string GetDetailedCashflowReportForDCF(TORUCFDataRecord& ACFDataRecord,
                                                     const std::string& ChartFileName);
  static std::string GetDetailedCashflowReportForIRR(TORUCFDataRecord& ACFDataRecord,
                                                     const std::string& ChartFileName);
  static void GetDataSetForCashflow(TORUCFDataRecord& ACFDataRecord, TClientDataSet& AClientDataSet,
                                    bool DeleteTotalsLine);
  static void ExportDCFCashflowToExcel(TORUCFDataRecord& ACFDataRecord, TCashflowLayout CashflowLayout);
  static void ExportIRRCashflowToExcel(TORUCFDataRecord& ACFDataRecord, TCashflowLayout CashflowLayout);
  static void DisplayCustomiser(int ReportIndex);

  // Instance steps the class operations use.
  void SetReport(TORUCFDataRecord& ARecord, TValType AType, TORUIRRScenario* ABasisScenario,
                 const std::string& AChartFileName);
  void FillVerticalCashflow();
  void FillHorizontalCashflow();
  // The table and preference name of the reported record's kind and type.
  TDataSetTableProducer& VerticalTable();
  std::string PreferenceName() const;

  TClientDataSet cdCashflow;
  TClientDataSet cdHorizontalCashflow;
  TDataSetTableProducer tbEstateDCFCashflow;
  TDataSetTableProducer tbEstateIRRCashflow;
  TDataSetTableProducer tbTenancyCashflowDCF;
  TDataSetTableProducer tbTenancyCashflowIRR;
  TDataSetTableProducer tbHorizonCashflow;
  TPageProducer ppCashflow;
  TPageProducer ppHorizonCashflow;

 private:
  void AddBreakdownRows(TORUHoldingObjectCFDataRecord& AHolding);
  void OnTag(const std::string& ATag, const TTagParams& AParams, std::string& AText);
  void ExportToExcel(TCashflowLayout ALayout);

  TORUCFDataRecord* fRecord = nullptr;        // not owned
  TORUIRRScenario* fBasisScenario = nullptr;  // not owned
  TValType fValType = vtDCF;
  std::string fChartFileName;
};
