#pragma once
// TTenancyReportDM: the unit analysis of one tenancy (its valuation
// analysis and income changes, or its events, with its chart) and the
// areas and ERV schedule of an estate, a compact block per tenancy; both
// with the unit's accommodation tables (ground-floor zones, ancillary areas,
// adjustments and allowances) from its accommodation datasets.

#include <string>

#include "data/schedule/dmKestroAccommodation.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"
#include "reports/modules/dmrpSchedule.h"

class TORUEstate;
class TORUTenancy;

class TTenancyReportDM {
 public:
  TTenancyReportDM();
  ~TTenancyReportDM();
  TTenancyReportDM(const TTenancyReportDM&) = delete;
  TTenancyReportDM& operator=(const TTenancyReportDM&) = delete;

  static std::string GetTenancyReport(TORUTenancy& ATenancy, const std::string& ChartFileName);
  static std::string GetAreasReport(TORUEstate& AnEstate);

  void SetTenancy(TORUTenancy& AValue);
  std::string ChartFileName;
  TORUEstate* EstateForAreasReport = nullptr;  // not owned

  TAccommodationDM Accommodation;  // with its total rows
  TScheduleReportDM Schedule;
  TDataSetTableProducer tbGroundFloor;
  TDataSetTableProducer tbAncillary;
  TDataSetTableProducer tbAdjustments;
  TPageProducer ppZonedSummary;
  TPageProducer ppTenancyReport;
  TPageProducer ppTenancyArea;
  TPageProducer ppAreasReport;

 private:
  void OnTag(const std::string& ATag, const TTagParams& AParams, std::string& AText);
  std::string EventList();

  TORUTenancy* fTenancy = nullptr;  // not owned
};
