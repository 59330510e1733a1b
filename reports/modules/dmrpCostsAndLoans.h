#pragma once
// TCostsAndLoansReportDM: the outgoings of a holding object as HTML: the
// costs of an estate, every cost payment of an estate within the hold
// period, the triggered costs of the valuation groups, and the loans of an
// estate or portfolio.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUEstate;
class TORUHoldingObject;

class TCostsAndLoansReportDM {
 public:
  TCostsAndLoansReportDM();
  ~TCostsAndLoansReportDM();
  TCostsAndLoansReportDM(const TCostsAndLoansReportDM&) = delete;
  TCostsAndLoansReportDM& operator=(const TCostsAndLoansReportDM&) = delete;

  static std::string GetCostsReportForEstate(TORUEstate& AnEstate);
  static std::string GetCostsAnalysisForEstate(TORUEstate& AnEstate);
  static std::string GetRevenueAdjustmentsReportForEstate(TORUEstate& AnEstate);
  static std::string GetLoansReportForHoldingObject(TORUHoldingObject& AHoldingObject);

  TORUHoldingObject* ReportingObject = nullptr;  // not owned
  void FillCosts();
  void FillCostsDetail();
  void FillLoans();
  void FillRevAdjustments();

  TClientDataSet cdCosts;
  TClientDataSet cdCostsDetail;
  TClientDataSet cdLoans;
  TClientDataSet cdRevAdjustments;
  TDataSetTableProducer tbCosts;
  TDataSetTableProducer tbCostsDetail;
  TDataSetTableProducer tbLoans;
  TDataSetTableProducer tbRevAdjustments;
  TPageProducer ppCosts;
  TPageProducer ppCostsDetail;
  TPageProducer ppLoans;
  TPageProducer ppRevAdjustments;

 private:
  void OnTag(const std::string& ATag, std::string& AText);
  void FormatCell(TTableCell& ACell) const;
};
