// The file cases of "Kestro Tests 2" that need no window and no Tolvar file:
// round trips through a second main data module, and stored valuation files
// of older layouts, with many uplifts and with loans.

#include <cmath>

#include "app/dmKestro.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/TDateTime.h"
#include "regression/KestroCaseFigures.h"
#include "regression/KestroTestSettings.h"
#include "regression/uORUKestroInterfaceTests.h"

using namespace case_figures;

namespace {

// The pointer leads to the manager's own default set, so a setter called through it changes the
// settings of that manager and of no other one.
TORUTenancyValuationSettings* DefaultSet(TORUPortfolioManager& APM) {
  return APM.ValuationSettingsManager()->TenancyValuationSettingsList()->GetDefaultTenValSet();
}

// Both rates get the same figure, as a fraction: 0.1 is ten per cent. The call must come before
// the valuation that is to use it, and again for each newly loaded manager.
void SetDiscountAndExit(TORUPortfolioManager& APM, double ARate) {
  DefaultSet(APM)->SetDiscountRate(ARate);
  DefaultSet(APM)->SetExitCapRate(ARate);
}

}  // namespace

// Defaulted here, where dmKestro.h is included, so that the destructor can destroy the data module
// held by fDM with its full type known.
TORUFileTestsScenarioApproach::TORUFileTestsScenarioApproach() = default;
TORUFileTestsScenarioApproach::~TORUFileTestsScenarioApproach() = default;

// The base fixture is set up first and the second data module is built on top of it; TearDown goes
// the opposite way.
void TORUFileTestsScenarioApproach::SetUp() {
  TORUBaseTestScenarioApproach::SetUp();
  fDM = std::make_unique<TKestroDM>(TKestroDM::TSecondModule{});
}

void TORUFileTestsScenarioApproach::TearDown() {
  fDM.reset();
  TORUBaseTestScenarioApproach::TearDown();
}

// Lends the fixture's manager to the second module, saves and reloads it there, then adopts what
// the module holds. The module's own manager is parked in kept meanwhile and put back at the end.
// Pointers into the old portfolio must not be used afterwards; callers go on through FEstate and
// PM.
void TORUFileTestsScenarioApproach::RoundTripThroughDM(const std::string& AFileName) {
  std::unique_ptr<TORUPortfolioManager> kept = fDM->TakePortfolioManager();
  fDM->SetPortfolioManager(std::move(PM));
  FreePortfolioManager();
  std::string name = AFileName;
  const bool saved = fDM->SaveAsORUKestroFile(name, true);
  // After a failed save nothing is loaded, so the manager that was handed in is the one taken
  // back.
  if (saved) fDM->LoadORUKestroFile(name);
  AdoptManager(fDM->TakePortfolioManager());
  fDM->SetPortfolioManager(std::move(kept));
  // Checked last, so that both managers are back in their places even when the save failed.
  Check(saved, "The file could not be saved: " + name);
}

void TORUFileTestsScenarioApproach::SaveAndLoadWithRentStart() {
  SetUpStandardPortfolio();
  FTenancy->ImmediateRentStart = false;
  // 365 days after 1 September 2006 is 1 September 2007.
  FTenancy->SetRentStart(EncodeDate(2006, 9, 1) + 365);
  ValueByDCF(FEstate);
  long long value = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  Check(value == 103328, "DCF No Purchase Costs <> 103328 " + Text(value));
  RoundTripThroughDM(WorkFolder() + "DUnitSavingTest1.OKF");
  ValueByDCF(FEstate);
  value = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  Check(value == 103328, "DCF Changed after reloading <> 103328 " + Text(value));
}

// The tenancies are random, so no fixed figure can be expected; each round compares value and area
// with those taken before its own save. From the second round on, FEstate belongs to the portfolio
// reloaded in the round before.
void TORUFileTestsScenarioApproach::SaveAndLoadWithSomeAccommodation() {
  SetUpStandardPortfolio();
  for (int round = 0; round < 8; ++round) {
    FEstate->Clear();
    FEstate->CreateRandomTenancies(15, false);
    const long long area = Rounded(FEstate->GetTotalArea());
    ValueByDCF(FEstate);
    const double kept = FMainRecord->DCFValueWithoutPurchaseCosts();
    RoundTripThroughDM(WorkFolder() + "DUnitSavingTest1.okf");
    Check(FEstate != nullptr, "The reloaded file holds no property");
    FEstate->PrepareForValuation();
    ValueByDCF(FEstate);
    const double reloaded = FMainRecord->DCFValueWithoutPurchaseCosts();
    // Stored before the check, so the file exists even if the check ends the test. The two tests
    // differ: 100.9 against 101.1 has different whole parts and writes the file, yet both round to
    // 101 and pass.
    if (Truncated(reloaded) != Truncated(kept)) SaveCurrentPortfolio(WorkFolder() + "DUnitSavingTest1_2.okf");
    Check(Rounded(reloaded) == Rounded(kept),
          "DCF Value Changed After Saving " + RoundedText(reloaded) + "; was " + RoundedText(kept));
    const long long reloadedArea = Rounded(FEstate->GetTotalArea());
    Check(reloadedArea == area, "Areas have changed, was " + Text(area) + ", now " + Text(reloadedArea));
  }
}

void TORUFileTestsScenarioApproach::SaveAndLoadWithUplift() {
  SetUpStandardPortfolio();
  // The quarter day puts the uplift at 06:00 on 1 September 2007.
  FTenancy->EventList()->AddNewFixedUplift(EncodeDate(2006, 9, 1) + 365.25, 11000);
  SetDiscountAndExit(*PM, 0.1);
  ValueByDCF(FEstate);
  const long long before = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  Check(before == 115300, "Rent is wrong for uplift val, 115300 <> " + Text(before));
  RoundTripThroughDM(WorkFolder() + "DUnitSavingTest2.OKF");
  Check(FEstate != nullptr, "The reloaded file holds no property");
  // PM is now the reloaded manager, so the rates are set again; the comparison then does not rest
  // on their having come through the file.
  SetDiscountAndExit(*PM, 0.1);
  ValueByDCF(FEstate);
  const long long after = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  Check(after == before,
        "Valuation changed in file with uplift after reloading " + Text(before) + " <> " + Text(after));
}

// Each stored file is loaded into a local manager, and the first property of its first portfolio
// is valued at 0.1 with purchase costs included, unlike the round trip cases. A new file needs
// only a new row in the table.
void TORUFileTestsScenarioApproach::ReLoadFileWithLotsOfUplifts() {
  struct TUpliftFile {
    const char* Name;
    long long Value;
    const char* Message;
  };
  static constexpr TUpliftFile kFiles[] = {
      {"TestFileWith8Uplifts.okf", 158616,
       "Valuation changed in file with uplifts after reloading 158616 <>"},
      {"TestFileWithGRUplifts.okf", 93833,
       "Valuation changed in file with GR Uplifts after reloading 93833 <>"},
      {"TestFileWith8UpliftsAnd8GRUplifts.okf", 143414,
       "Valuation changed in file with tenancy uplifts and GR Uplifts after reloading 143414 <>"}};
  for (const TUpliftFile& file : kFiles) {
    std::unique_ptr<TORUPortfolioManager> pm = LoadManager(TestFileFolder() + file.Name);
    Check(pm != nullptr, std::string("The stored file ") + file.Name + " did not load");
    TORUEstate* estate = pm->GetPortfolio(0)->GetEstate(0);
    Check(estate != nullptr, std::string("The stored file ") + file.Name + " holds no property");
    SetDiscountAndExit(*pm, 0.1);
    ValueByDCF(estate);
    const long long value = Rounded(FMainRecord->DCFValueWithPurchaseCosts());
    // The figure is already copied into value. The fixture's result pointers are cleared before pm
    // is destroyed at the end of the pass, and before the check, so that a failure leaves none
    // behind.
    FScenario = nullptr;
    FMainRecord = nullptr;
    FMainHoldingRecord = nullptr;
    Check(value == file.Value, file.Message + Text(value));
  }
}

void TORUFileTestsScenarioApproach::OldCostsImport() {
  std::unique_ptr<TORUPortfolioManager> pm = LoadManager(TestFileFolder() + "CostsImport.okf");
  Check(pm != nullptr, "The stored file CostsImport.okf did not load");
  TORUEstate* estate = pm->GetPortfolio(0)->GetEstate(0);
  Check(estate != nullptr, "The stored file CostsImport.okf holds no property");
  // This case values by the traditional method, so it sets the hardcore and topslice rates instead
  // of the discount and exit rates.
  DefaultSet(*pm)->SetHardcoreRate(0.1);
  DefaultSet(*pm)->SetTopsliceRate(0.1);
  ValueTraditionally(estate);
  const long long value = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  FScenario = nullptr;
  FMainRecord = nullptr;
  FMainHoldingRecord = nullptr;
  Check(value == 125588, "Valuation changed in file with old costs after reloading 125588 <>" + Text(value));
}

void TORUFileTestsScenarioApproach::DCFWithLoans() {
  fDM->LoadORUKestroFile(TestFileFolder() + "dcfwithloans.okf");
  // The manager is only borrowed here: the module keeps it until TearDown resets fDM.
  TORUPortfolioManager* pm = fDM->PortfolioManager();
  // A fixed valuation date keeps the expected figures independent of the day the test runs.
  pm->GlobalValuationSettings()->SetValuationDate(EncodeDate(2008, 6, 3));
  TORUPortfolio* portfolio = pm->GetPortfolio(0);
  TORUEstate* estate = portfolio->GetEstate(0);
  Check(estate != nullptr, "The file holds no property");
  // FMainRecord is read at each call, so the same checks serve whichever valuation ran last. The
  // property and its portfolio must give identical figures.
  auto checkFigures = [this](const std::string& AWhat) {
    const long long value = Truncated(FMainRecord->DCFValueWithoutPurchaseCosts());
    Check(value == 100253, "DCF Value with Loans has changed, 100253 <> " + Text(value));
    // Scaling before truncating keeps five decimals: 9974 stands for a yield from 0.09974 up to,
    // but not including, 0.09975.
    const long long rev = Truncated(FMainRecord->RevYieldValueWithoutPurchaseCosts() * 100000);
    Check(rev == 9974, "DCF Value with Loans has changed, " + AWhat + " Rev Yield, 9974 <> " + Text(rev));
    const long long init = Truncated(FMainRecord->InitYieldValueWithoutPurchaseCosts() * 100000);
    Check(init == 9974, "DCF Value with Loans has changed, " + AWhat + " Init Yield, 9974 <> " + Text(init));
  };
  ValueByDCF(estate);
  checkFigures("Property");
  ValueByDCF(portfolio);
  checkFigures("Portfolio");
  FScenario = nullptr;
  FMainRecord = nullptr;
  FMainHoldingRecord = nullptr;
}

void TORUFileTestsScenarioApproach::ConvertingObjectsToCDS() { SetUpStandardPortfolio(); }
