#pragma once
// TTenancyReportDM: the unit analysis of one tenancy (its valuation
// analysis and income changes, or its events, with its chart) and the
// areas and ERV schedule of an estate, a compact block per tenancy. The
// accommodation tables (ground floor, ancillary, adjustments) come from the
// accommodation datasets; until those exist their tags stay empty.

#include <string>

#include "reports/framework/PageProducer.h"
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

  TScheduleReportDM Schedule;
  TPageProducer ppTenancyReport;
  TPageProducer ppTenancyArea;
  TPageProducer ppAreasReport;

 private:
  void OnTag(const std::string& ATag, std::string& AText);
  std::string EventList();

  TORUTenancy* fTenancy = nullptr;  // not owned
};
