#pragma once
// Owns the global settings and the three lists of settings sets of a file,
// hands the user's defaults down to them and offers the file-wide operations
// on rates.

#include <vector>

#include "model/tree/ORUObject.h"

class TORUDefaultSettings;
class TORUTenancyValuationSettingsList;
class TORUHOValuationSettingsList;
class TORUCostValuationSettingsList;
class TORUGlobalValuationSettings;

class TORUValuationSettingsManager : public TORUObject {
 public:
  // Makes the tenancy list, the holding-object list and the global settings;
  // no cost list (only a loaded file brings one).
  explicit TORUValuationSettingsManager(TORUObject* AParent = nullptr);
  ~TORUValuationSettingsManager() override;
  ORU_DECLARE_CLASS_INFO();

  TORUTenancyValuationSettingsList* TenancyValuationSettingsList() const {
    return FTenancyValuationSettingsList;
  }
  TORUHOValuationSettingsList* HoldingObjectValuationSettingsList() const {
    return FHoldingObjectValuationSettingsList;
  }
  TORUCostValuationSettingsList* CostValuationSettingsList() const {
    return FCostValuationSettingsList;
  }  // may be null
  TORUGlobalValuationSettings* GlobalValuationSettings() const { return FGlobalValuationSettings; }

  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  // Every set starts from the defaults, and the global settings apply them.
  void SetDefaultSettings(TORUDefaultSettings* AValue);
  // The sets keep their values; the global settings still apply the defaults.
  void SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue);

  // The periodic rate for an annual rate under the global cash-flow period.
  double ScaleRate(double ARate) const;

  void SetEquivalentRates(double ARate);
  void ResetRatesAfterEquivalentCalc();
  void MergeTenValSets(TORUTenancyValuationSettingsList* AList);
  void MergeHOValSets(TORUHOValuationSettingsList* AList);
  bool DoValuationSettingsContainGrowth() const;

  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void LinkChild(TORUSaveableObject* AChild) override;
  void PostLoadingInitialisation() override;

 private:
  TORUTenancyValuationSettingsList* FTenancyValuationSettingsList = nullptr;
  TORUHOValuationSettingsList* FHoldingObjectValuationSettingsList = nullptr;
  TORUCostValuationSettingsList* FCostValuationSettingsList = nullptr;
  TORUGlobalValuationSettings* FGlobalValuationSettings = nullptr;
  TORUDefaultSettings* FDefaultSettings = nullptr;
  double FEquivalentRate = 0;
};
