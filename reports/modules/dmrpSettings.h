#pragma once
// TValuationSettingsDM: the "Valuation Settings" report of an estate, one
// row per tenancy with the assumptions of the settings set it follows, as
// HTML (a table by the estate's valuation type) and as a dataset for the
// Excel template reports.

#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/PageProducer.h"
#include "reports/framework/TableProducer.h"

class TORUEstate;

class TValuationSettingsDM {
 public:
  TValuationSettingsDM();
  ~TValuationSettingsDM();
  TValuationSettingsDM(const TValuationSettingsDM&) = delete;
  TValuationSettingsDM& operator=(const TValuationSettingsDM&) = delete;

  static std::string GetValuationSettingsForEstateTenancies(TORUEstate& AnEstate);
  static void GetDataSetForValuationSettings(TORUEstate& AnEstate, TClientDataSet& ADataSet);
  // The column editor of the table of code 90, 91 or 92; any other code does nothing.
  static void DisplayCustomiser(int ReportIndex);

  TORUEstate* Estate() const { return fEstate; }
  void SetEstate(TORUEstate* AValue);  // fills cdSettingsSchedule

  TPageProducer ppValuationSettings;
  TPageProducer ppWarning;
  TClientDataSet cdSettingsSchedule;
  TDataSetTableProducer tbTenValSettingsDCF;
  TDataSetTableProducer tbTenValSettingsTrad;
  TDataSetTableProducer tbTenValSettingsIRR;

 private:
  void FillSchedule();
  std::string TenancySettingsTable();
  TORUEstate* fEstate = nullptr;  // not owned
};
