#pragma once
// TEventsListDM: lease events, income changes and period results as
// datasets and HTML: the events list of a tenancy or holding, the running
// yield of a holding by date and by period, the events diary of a date
// window and the income changes of a tenancy.

#include <string>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUCashFlowObject;
class TORUCFDataRecord;
class TORUEstate;
class TORUHoldingObject;
class TORUTenancy;

class TEventsListDM {
 public:
  TEventsListDM();
  ~TEventsListDM();
  TEventsListDM(const TEventsListDM&) = delete;
  TEventsListDM& operator=(const TEventsListDM&) = delete;

  static std::string GetEventsReport(TORUTenancy& ATenancy);
  static std::string GetEventsReport(TORUHoldingObject& AHoldingObject);
  static std::string GetEventsDataAsXMLForClientDataSet(TORUHoldingObject& AHoldingObject,
                                                        bool RemoveAdjacentEvents);
  static void BuildEventsDiary(TORUCashFlowObject& ACashflowObject, TDateTime StartDate, TDateTime EndDate,
                               TClientDataSet* ADataSet);
  static std::string GetRunningYieldReport(TORUHoldingObject& AHoldingObject, bool IncludeGroundRent);
  static std::string GetDetailedRunningYieldReport(TORUHoldingObject& AHoldingObject);
  static void GetRunningYieldReportForDataSet(TORUHoldingObject& AHoldingObject, TClientDataSet& ADataSet);
  static void DisplayCustomiser(int ReportIndex);
  static std::string GetIncomeChangesListForTenancy(TORUTenancy& ATenancy);
  static void ExportRunningYieldReportToExcel(TORUHoldingObject& AHoldingObject, bool IncludeGroundRent);
  static void ExportDetailedRunningYieldReportToExcel(TORUHoldingObject& AHoldingObject);

  // Builds the events and the per-period running yield of the holding. A
  // failure is kept in Error (and shown); the datasets are then not used.
  void SetHoldingObject(TORUHoldingObject& AValue);
  void SetTenancy(TORUTenancy& AValue);  // the events of one tenancy
  bool IncludeGroundRentEvents = false;
  const std::string& Error() const { return fError; }
  void MoveToFirstEventAfterValuationDate();
  void DeleteEventsBeyondValuationEndDate();
  void DeleteEventsBeforeValuationDate();
  // Of two events of one unit fewer than 21 days apart, the earlier goes;
  // the initial-yield row stays.
  void RemoveAdjacentEvents();
  void FillRunningYield(const TORUCFDataRecord& ARecord, double AValue);

  TClientDataSet cdEvents;
  TClientDataSet cdRunningYield;
  TClientDataSet cdEventsDiary;
  TClientDataSet cdIncomeChanges;
  TDataSetTableProducer tbEvents;
  TDataSetTableProducer tbRunningYieldOld;
  TDataSetTableProducer tbRunningYieldOldPortfolio;
  TDataSetTableProducer tbRunningYieldIRR;
  TDataSetTableProducer tbRunningYieldDCF;
  TDataSetTableProducer tbRunningYieldTrad;
  TDataSetTableProducer tbIncomeChanges;
  TPageProducer ppRunningYieldSummary;
  TPageProducer ppRunningYieldEvent;

 private:
  void BuildHolding();
  void ResetEvents();
  void AddEstateEvents(TORUEstate& AEstate);
  void AddTenancyEvents(TORUTenancy& ATenancy);
  void AddInitialYieldRow();
  void AddDiaryRows(TORUEstate& AEstate, TDateTime AStart, TDateTime AEnd);
  void PrepareRunningYieldReport(TORUHoldingObject& AHoldingObject, bool AIncludeGroundRent);
  void PrepareByDateReport(TORUHoldingObject& AHoldingObject);
  std::string ErrorPage(const std::string& ATitle) const;
  void ExportToExcel(TClientDataSet& AData);

  TORUHoldingObject* fHoldingObject = nullptr;  // not owned
  TORUTenancy* fTenancy = nullptr;              // not owned
  double fValueForRunningYield = 0;
  bool fInitialYieldAdded = false;
  TDataSetTableProducer* fRunningYieldTable = nullptr;
  std::string fError;
};
