#pragma once
// TORUBaseTestScenarioApproach: the frame every regression case shares. Each
// case starts from a fresh portfolio manager with one portfolio, builds the
// standard portfolio itself, values it and checks the figures against
// numbers written into the case.
//
// The case owns PM; every other fixture field points into PM's tree (or at
// the last scenario and records a case kept) and is never freed here.

#include <memory>
#include <string>

#include "regression/KestroTestFramework.h"

class TORUPortfolioManager;
class TORUPortfolio;
class TORUEstate;
class TORUTenancy;
class TORUValuationSettingsManager;
class TORUGlobalValuationSettings;
class TORUTenancyValuationSettings;
class TORUHOValuationSettings;
class TORUCashFlowObject;
class TORUScenario;
class TORUIRRScenario;
class TORUCFDataRecord;
class TORUHoldingObjectCFDataRecord;

class TORUBaseTestScenarioApproach : public TTestCase {
 public:
  TORUBaseTestScenarioApproach();
  ~TORUBaseTestScenarioApproach() override;

  // A fresh manager with its first portfolio and settings; the work folder
  // and its "work/" subfolder are made when missing.
  void SetUp() override;
  // Frees PM and clears the handles into its tree.
  void TearDown() override;

  // Standard tenancy: lease from 1 September 2006 for 25 years, 5-yearly
  // reviews, rent 10,000, ERV 12,000, paid quarterly in advance. Not attached.
  std::unique_ptr<TORUTenancy> NewStandardTenancy();
  void NewPortfolioManager();
  void FreePortfolioManager();
  void ResetToStandardPortfolio();
  // All rates 10%, leases renewed at the same length, dual rates, a 6-month
  // letting void, no initial growth.
  void SetStandardRates(TORUTenancyValuationSettings* ASettings);
  // A new estate holding one standard tenancy, on the current PM, with the
  // standard settings; run again it replaces the estate and rewrites only
  // those settings.
  void SetUpStandardPortfolio();
  virtual void SaveCurrentPortfolio(const std::string& AFileName);
  // The suite's work folder, made when missing; ends in "/".
  std::string WorkFolder();

 protected:
  // Keeps a scenario that an entry point returned in FScenario, its main
  // record in FMainRecord and its main holding record in FMainHoldingRecord;
  // a missing scenario (the settings were refused) fails the case.
  TORUScenario* KeepScenario(TORUScenario* AScenario);
  // The object valued by DCF (or traditionally) from its own rates; the
  // scenario is kept.
  TORUScenario* ValueByDCF(TORUCashFlowObject* AObject);
  TORUScenario* ValueTraditionally(TORUCashFlowObject* AObject);

  // The valuation file read with the object loader; null when it is missing
  // or its root is not a portfolio manager.
  static std::unique_ptr<TORUPortfolioManager> LoadManager(const std::string& AFileName);
  // PM becomes AManager; the handles point into it (its first portfolio and
  // that portfolio's first estate, no tenancy).
  void AdoptManager(std::unique_ptr<TORUPortfolioManager> AManager);
  // The standard set-up, then PM freed and replaced by the stored file of the
  // test-file folder, prepared for valuation; FEstate is its first estate.
  void LoadStoredFile(const std::string& AName);

  std::unique_ptr<TORUPortfolioManager> PM;
  TORUPortfolio* FPort = nullptr;
  TORUEstate* FEstate = nullptr;
  TORUTenancy* FTenancy = nullptr;
  TORUValuationSettingsManager* FValSetsMan = nullptr;
  TORUGlobalValuationSettings* FGlobalValSets = nullptr;
  TORUTenancyValuationSettings* FTenValSets = nullptr;
  TORUHOValuationSettings* FHOValSets = nullptr;
  TORUScenario* FScenario = nullptr;
  TORUIRRScenario* FIRRScenario = nullptr;
  TORUCFDataRecord* FMainRecord = nullptr;
  TORUHoldingObjectCFDataRecord* FMainHoldingRecord = nullptr;
};
