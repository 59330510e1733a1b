#pragma once
// TScheduleReportDM: the tenancy schedule of an estate: one row per tenancy
// (lease dates, rent, ERV, area, rates per unit of area, excess of ERV over
// rent, next review, break, fixed uplifts, notes), a TOTAL row and, for a
// leasehold estate, a one-row head-lease summary. As a page, a dataset or
// an Excel sheet.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUEstate;
class TORUTenancy;

class TScheduleReportDM {
 public:
  TScheduleReportDM();
  ~TScheduleReportDM();
  TScheduleReportDM(const TScheduleReportDM&) = delete;
  TScheduleReportDM& operator=(const TScheduleReportDM&) = delete;

  static std::string GetScheduleForEstate(TORUEstate& AnEstate);
  static void GetDataSetForSchedule(TORUEstate& AnEstate, TClientDataSet& AClientDataSet,
                                    bool DeleteTotalsLine);
  static void ExportScheduleToExcel(TORUEstate& AnEstate, bool UseNewWorkbook);
  static void DisplayCustomiser();

  TORUEstate* Estate() const { return fEstate; }
  void SetEstate(TORUEstate* AValue);  // builds the schedule; null raises "Estate is nil"
  // Builds the schedule of the tenancy's estate when it is not built, then
  // moves to the tenancy's row.
  void MoveToTenancy(TORUTenancy& ATenancy);

  TClientDataSet cdTenancySchedule;
  TClientDataSet cdHeadLease;
  TDataSetTableProducer tbSchedule;
  TDataSetTableProducer tbGroundRentSchedule;
  TPageProducer ppTenancySchedule;

 private:
  void BuildSchedule();
  std::string ScheduleTable();

  TORUEstate* fEstate = nullptr;  // not owned
};
