/*
 * Builds, values and takes down the portfolio that the test cases work on. PM owns the tree, and
 * the raw pointers beside it (portfolio, estate, tenancy and settings) are shortcuts into it that
 * must be set again or cleared whenever PM changes. SetUp gives only an empty portfolio; a case
 * then calls SetUpStandardPortfolio or LoadStoredFile before it values anything. Valuations pass
 * through KeepScenario, which leaves the scenario and its result records in fields for the case to
 * read.
 */
#include "regression/uORUObjectBaseTests.h"

#include <filesystem>
#include <system_error>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "regression/KestroTestSettings.h"

// Constructor and destructor are defined here, where TORUPortfolioManager is a complete type,
// because the unique_ptr in PM needs that to delete it.
TORUBaseTestScenarioApproach::TORUBaseTestScenarioApproach() = default;
TORUBaseTestScenarioApproach::~TORUBaseTestScenarioApproach() = default;

void TORUBaseTestScenarioApproach::SetUp() {
  TTestCase::SetUp();
  NewPortfolioManager();
  std::error_code ec;
  // A folder that already exists is no error, and the error_code overload reports trouble through
  // ec instead of throwing.
  std::filesystem::create_directories(WorkFolder() + "work/", ec);
}

void TORUBaseTestScenarioApproach::TearDown() {
  FreePortfolioManager();
  TTestCase::TearDown();
}

// The tenancy is let below its ERV, 10000 against 12000, so there is a reversion to value at the
// first five-yearly review in 2011. It belongs to the caller until an estate accepts it.
std::unique_ptr<TORUTenancy> TORUBaseTestScenarioApproach::NewStandardTenancy() {
  auto tenancy = std::make_unique<TORUTenancy>(nullptr);
  tenancy->SetLeaseStart(EncodeDate(2006, 9, 1));
  tenancy->SetLeaseLengthInYears(25);
  tenancy->SetReviewPatternInYears(5);
  tenancy->SetCurrentRentPA(Currency::FromInt(10000));
  tenancy->ERV()->SetAmount(Currency::FromInt(12000));
  tenancy->PaymentsMade = pmQuarterly;
  tenancy->RentInAdvanceOrArrears = pdInAdvance;
  return tenancy;
}

// Leaves FEstate and FTenancy alone, so when a manager is being replaced FreePortfolioManager has
// to run first to clear them.
void TORUBaseTestScenarioApproach::NewPortfolioManager() {
  PM = std::make_unique<TORUPortfolioManager>(nullptr);
  FPort = PM->AddANewPortfolio();
  FValSetsMan = PM->ValuationSettingsManager();
  FTenValSets = FValSetsMan->TenancyValuationSettingsList()->GetTenValSet(0);
  FHOValSets = FValSetsMan->HoldingObjectValuationSettingsList()->GetHOValSet(0);
  FGlobalValSets = FValSetsMan->GlobalValuationSettings();
}

// Destroying PM takes the whole tree with it, so these pointers would dangle if they were not
// cleared. A new field that points into the tree belongs in this list.
void TORUBaseTestScenarioApproach::FreePortfolioManager() {
  PM.reset();
  FPort = nullptr;
  FEstate = nullptr;
  FTenancy = nullptr;
  FValSetsMan = nullptr;
  FGlobalValSets = nullptr;
  FTenValSets = nullptr;
  FHOValSets = nullptr;
}

// Replaces the manager itself, so settings that SetUpStandardPortfolio does not write go back to
// their initial values too; calling that method alone would keep them.
void TORUBaseTestScenarioApproach::ResetToStandardPortfolio() {
  FreePortfolioManager();
  NewPortfolioManager();
  SetUpStandardPortfolio();
}

void TORUBaseTestScenarioApproach::SetStandardRates(TORUTenancyValuationSettings* ASettings) {
  ASettings->SetHardcoreRate(0.1);
  ASettings->SetTopsliceRate(0.1);
  ASettings->SetDiscountRate(0.1);
  ASettings->SetFrothRate(0.1);
  ASettings->SetExitCapRate(0.1);
  ASettings->SetRenewLease(true);
  ASettings->SetNewLeaseLengthSameAsOld(true);
  ASettings->SetUseDualRates(true);
  ASettings->SetLettingVoidInMonths(6);
  ASettings->Growth()->SetInitialRate(0);
}

void TORUBaseTestScenarioApproach::SetUpStandardPortfolio() {
  FPort = PM->GetPortfolio(0);
  FPort->SetChildrenUseIndividualValuationSettings(false);
  // Allows a second call within one case: the earlier estate goes first, and its tenancy with it,
  // so the portfolio does not end up with two.
  if (FEstate) {
    PM->DeleteEstate(FEstate);
    FEstate = nullptr;
    FTenancy = nullptr;
  }
  FEstate = FPort->AddEstate();
  std::unique_ptr<TORUTenancy> tenancy = NewStandardTenancy();
  FTenancy = tenancy.get();
  // The estate takes ownership only if AddChild returns true, so release must not come before
  // that.
  if (FEstate->AddChild(tenancy.get())) tenancy.release();

  FValSetsMan = PM->ValuationSettingsManager();
  FTenValSets = FValSetsMan->TenancyValuationSettingsList()->GetTenValSet(0);
  FTenValSets->SetTraditionalValuationMethod(tvmdHARDCORE);
  FTenValSets->SetUseDualRates(false);
  FTenValSets->SetRentFreePeriodOnReLet(0);

  FHOValSets = FValSetsMan->HoldingObjectValuationSettingsList()->GetHOValSet(0);
  FGlobalValSets = FValSetsMan->GlobalValuationSettings();

  SetStandardRates(FTenValSets);

  FGlobalValSets->SetValuationInAdvanceOrArrears(valInArrears);
  FGlobalValSets->SetCashflowPeriods(vpTWELVEMONTHLY);
  // The valuation date equals the lease start, and the end date is ten years later, which makes
  // ten twelve-monthly periods. The 25-year lease runs beyond them.
  FGlobalValSets->SetValuationDate(EncodeDate(2006, 9, 1));
  FGlobalValSets->SetIncludeLoansInDCF(false);
  FGlobalValSets->SetBalancingPayments(false);
  FGlobalValSets->SetAllocateGroundRentToUnits(false);
  FGlobalValSets->SetEndDate(EncodeDate(2016, 9, 1));
  FGlobalValSets->SetIRRExitYieldBasisDifferentFromValuation(false);
  FGlobalValSets->SetIRRPurchaseCalcMethod(IRRPurchDCF);

  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0);
  FHOValSets->SetIRRVoidExtension(0);
}

void TORUBaseTestScenarioApproach::SaveCurrentPortfolio(const std::string& AFileName) {
  TORUObjectSaver::SaveObject(PM.get(), AFileName);
}

// The leading :: is needed: without it the method would call itself without end.
std::string TORUBaseTestScenarioApproach::WorkFolder() { return ::WorkFolder(); }

// A null scenario means the settings were refused, and it is checked before anything is read from
// it. Each call replaces the scenario and both records, so a case that compares two runs must copy
// the first run's figures before it starts the second.
TORUScenario* TORUBaseTestScenarioApproach::KeepScenario(TORUScenario* AScenario) {
  Check(AScenario != nullptr, "The valuation settings were refused: no scenario");
  FScenario = AScenario;
  FMainRecord = AScenario->MainCFDataRecord();
  FMainHoldingRecord = AScenario->MainHoldingCFRecord();
  Check(FMainRecord != nullptr, "The valuation gave no result record");
  return AScenario;
}

TORUScenario* TORUBaseTestScenarioApproach::ValueByDCF(TORUCashFlowObject* AObject) {
  return KeepScenario(AObject->GetDCFScenarioFromObjectsYields());
}

TORUScenario* TORUBaseTestScenarioApproach::ValueTraditionally(TORUCashFlowObject* AObject) {
  return KeepScenario(AObject->GetTradScenarioFromObjectsYields());
}

std::unique_ptr<TORUPortfolioManager> TORUBaseTestScenarioApproach::LoadManager(
    const std::string& AFileName) {
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(AFileName));
  // A file whose root is some other kind of object gives null, and root still deletes that object.
  // Ownership moves to the result only once the type is known.
  if (!dynamic_cast<TORUPortfolioManager*>(root.get())) return nullptr;
  return std::unique_ptr<TORUPortfolioManager>(static_cast<TORUPortfolioManager*>(root.release()));
}

// The old tree is freed before the new one is taken over. A null manager leaves the fixture empty,
// and FTenancy stays null even after a successful load, so a case has to fetch the tenancy it
// wants.
void TORUBaseTestScenarioApproach::AdoptManager(std::unique_ptr<TORUPortfolioManager> AManager) {
  FreePortfolioManager();
  PM = std::move(AManager);
  if (!PM) return;
  FPort = PM->GetPortfolio(0);
  FEstate = FPort ? FPort->GetEstate(0) : nullptr;
  FValSetsMan = PM->ValuationSettingsManager();
  FTenValSets = FValSetsMan->TenancyValuationSettingsList()->GetTenValSet(0);
  FHOValSets = FValSetsMan->HoldingObjectValuationSettingsList()->GetHOValSet(0);
  FGlobalValSets = FValSetsMan->GlobalValuationSettings();
}

void TORUBaseTestScenarioApproach::LoadStoredFile(const std::string& AName) {
  SetUpStandardPortfolio();
  FreePortfolioManager();
  AdoptManager(LoadManager(TestFileFolder() + AName));
  // LoadManager gives null for a file with the wrong content and AdoptManager accepts that, so the
  // failure is reported here with the file's name, before PM is used.
  Check(PM != nullptr, "The stored file " + AName + " did not load");
  PM->PrepareForValuation();
  Check(FEstate != nullptr, "The stored file " + AName + " holds no property");
}
