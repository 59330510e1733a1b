/*
 * Checks that stored Tolvar files import with the expected tenancies, costs, rents, ERVs and
 * areas, and that an estate written out as such a file and read back keeps its figures. The import
 * cases go through Imported, and the cost cases through ImportedCosts on top of it; each works on
 * a manager of its own and leaves the fixture's PM alone. The export case uses both: it values the
 * estate in PM, saves it, imports it into a second manager and values that under matching
 * settings. A static initialiser at the end registers the suite once, after "Kestro Tests 1".
 */
#include "regression/uORUKestroInterfaceTests.h"

#include <cstdlib>

#include "data/exchange/dmTolvarImport.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/UserInteraction.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

namespace {

// A fixed date, the same as the standard portfolio's valuation date, keeps figures that depend on
// the date from moving with the clock.
TDateTime ImportDate() { return EncodeDate(2006, 9, 1); }

// Rounding to whole units lets money be compared as integers, so fractions of a unit cannot fail a
// case.
long long WholeUnits(Currency AMoney) { return Rounded(AMoney.ToDouble()); }

// Numbers below 10 get a leading zero: 1 gives "costs/TolvarCosts01.tvx" and 12 would give
// "costs/TolvarCosts12.tvx". The path is relative to the Tolvar test-file folder.
std::string CostFileName(int ANumber) {
  return "costs/TolvarCosts" + std::string(ANumber < 10 ? "0" : "") + std::to_string(ANumber) + ".tvx";
}

// Returns null when the manager has no estate or when its first cost is not a TORUAdvancedCost, so
// callers test the pointer before using it. The cost is still the manager's; the caller must keep
// the manager alive while reading it.
TORUAdvancedCost* FirstCost(TORUPortfolioManager& APM) {
  TORUEstate* estate = APM.GetEstate(0);
  return estate ? dynamic_cast<TORUAdvancedCost*>(estate->GetCostAll(0)) : nullptr;
}

}  // namespace

std::string TolvarTestFileFolder() {
  const char* folder = std::getenv("KESTRO_TOLVAR_FILE_FOLDER");
  // An environment variable that is set but empty counts as unset and falls back to the
  // compiled-in folder.
  std::string text = folder && *folder ? folder : KESTRO_TOLVAR_FILES;
  // Callers append file names directly, so "/data/tolvar" must become "/data/tolvar/".
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

// A new case needs a line here as well as its declaration in the class.
void TORUFileTestsScenarioApproach::Cases(TTestCaseList<TORUFileTestsScenarioApproach>& c) {
  using T = TORUFileTestsScenarioApproach;
  c.Add("SaveAndLoadWithRentStart", &T::SaveAndLoadWithRentStart);
  c.Add("SaveAndLoadWithSomeAccommodation", &T::SaveAndLoadWithSomeAccommodation);
  c.Add("SaveAndLoadWithUplift", &T::SaveAndLoadWithUplift);
  c.Add("ReLoadFileWithLotsOfUplifts", &T::ReLoadFileWithLotsOfUplifts);
  c.Add("OldCostsImport", &T::OldCostsImport);
  c.Add("DCFWithLoans", &T::DCFWithLoans);
  c.Add("TolvarImportTest1", &T::TolvarImportTest1);
  c.Add("TolvarImportTest2", &T::TolvarImportTest2);
  c.Add("TolvarImportTest3", &T::TolvarImportTest3);
  c.Add("TolvarImportTest5", &T::TolvarImportTest5);
  c.Add("TolvarImportTest6", &T::TolvarImportTest6);
  c.Add("TolvarCostsImport01", &T::TolvarCostsImport01);
  c.Add("TolvarCostsImport02", &T::TolvarCostsImport02);
  c.Add("TolvarCostsImport03", &T::TolvarCostsImport03);
  c.Add("TolvarCostsImport04", &T::TolvarCostsImport04);
  c.Add("TolvarCostsImport05", &T::TolvarCostsImport05);
  c.Add("TolvarCostsImport06", &T::TolvarCostsImport06);
  c.Add("TolvarCostsImport07", &T::TolvarCostsImport07);
  c.Add("TolvarCostsImport08", &T::TolvarCostsImport08);
  c.Add("TolvarCostsImport09", &T::TolvarCostsImport09);
  c.Add("TolvarExportTestNoHeadLeaseOrCosts", &T::TolvarExportTestNoHeadLeaseOrCosts);
  c.Add("ConvertingObjectsToCDS", &T::ConvertingObjectsToCDS);
  c.Add("CheckScheduleEditor", &T::CheckScheduleEditor);
  c.Add("OtherFormsTests", &T::OtherFormsTests);
}

// The caller owns the returned manager and can use it without a null test: the callers dereference
// it at once and rely on Check ending the case when the import gave nothing.
std::unique_ptr<TORUPortfolioManager> TORUFileTestsScenarioApproach::Imported(const std::string& AFileName) {
  std::unique_ptr<TORUPortfolioManager> pm =
      TTolvarImportDM::ImportTolvarFile(TolvarTestFileFolder() + AFileName, ImportDate(), true);
  Check(pm != nullptr, "Tolvar import failed - no PM exists");
  return pm;
}

// The cost count covers the whole manager, not only the first estate, so a cost attached anywhere
// in the tree is counted.
std::unique_ptr<TORUPortfolioManager> TORUFileTestsScenarioApproach::ImportedCosts(int ANumber, int ACosts) {
  std::unique_ptr<TORUPortfolioManager> pm = Imported(CostFileName(ANumber));
  Check(pm->GetNumberOfTenancies() == 1, "Tolvar import Failed, number of tenancies <> 1");
  Check(pm->GetNumberOfAllCosts() == ACosts,
        "Tolvar import failed, number of costs <> " + std::to_string(ACosts));
  return pm;
}

void TORUFileTestsScenarioApproach::TolvarImportTest1() {
  auto pm = Imported("TolvarTest1.tvx");
  pm->GlobalValuationSettings()->SetValuationDate(ImportDate());
  Check(pm->GetNumberOfTenancies() == 28, "Tolvar import Failed - Number of tenancies wrong");
}

// Rent and ERV are totals of the first estate, whereas the tenancy count is taken over the whole
// manager.
void TORUFileTestsScenarioApproach::TolvarImportTest2() {
  auto pm = Imported("TolvarTest2.tvx");
  Check(pm->GetNumberOfTenancies() == 5, "Tolvar import Failed, number of tenancies <> 5");
  TORUEstate* estate = pm->GetEstate(0);
  const long long rent = WholeUnits(estate->GetTotalCurrentContractedRent(true));
  Check(rent == 698000, "Rent incorrect, 698000 <> " + Text(rent));
  const long long erv = WholeUnits(estate->GetTotalERV());
  Check(erv == 695500, "ERV incorrect, 695500 <> " + Text(erv));
}

void TORUFileTestsScenarioApproach::TolvarImportTest3() {
  auto pm = Imported("TolvarTest3.tvx");
  Check(pm->GetNumberOfTenancies() == 1, "Tolvar import Failed, number of tenancies <> 1");
  TORUEstate* estate = pm->GetEstate(0);
  const long long rent = WholeUnits(estate->GetTotalCurrentContractedRent(true));
  Check(rent == 1820645, "Rent incorrect, 1820645 <> " + Text(rent));
  const long long erv = WholeUnits(estate->GetTotalERV());
  Check(erv == 2020000, "ERV incorrect, 2020000 <> " + Text(erv));
}

// Area and ERV are asked of the manager here rather than of one estate, so the totals cover all
// that was imported.
void TORUFileTestsScenarioApproach::TolvarImportTest5() {
  auto pm = Imported("TolvarTest5.tvx");
  pm->GlobalValuationSettings()->SetValuationDate(ImportDate());
  Check(pm->GetNumberOfTenancies() == 142, "Tolvar import Failed, number of tenancies <> 142");
  const long long area = Rounded(pm->GetTotalArea());
  Check(area == 38742, "Area incorrect, 38742 <> " + Text(area));
  const long long erv = WholeUnits(pm->GetTotalERV());
  Check(erv == 4115596, "ERV incorrect, 4115596 <> " + Text(erv));
}

void TORUFileTestsScenarioApproach::TolvarImportTest6() {
  auto pm = Imported("TolvarTest6.tvx");
  Check(pm->GetNumberOfTenancies() == 63, "Tolvar import Failed, number of tenancies <> 63");
}

void TORUFileTestsScenarioApproach::TolvarCostsImport01() {
  auto pm = ImportedCosts(1);
  Check(FirstCost(*pm) && FirstCost(*pm)->IsCapitalExpenditure(), "Import failed, not cap ex");
}

void TORUFileTestsScenarioApproach::TolvarCostsImport02() {
  auto pm = ImportedCosts(2);
  TORUAdvancedCost* cost = FirstCost(*pm);
  // The null test sits in the first Check so that a missing cost ends the case here; the lines
  // below use the pointer without testing it again.
  Check(cost && cost->Continuous(), "Tolvar import failed, cost not continuous");
  Check(cost->MonthsBetweenPayments() == 3, "Import failed, gap between payments <> 3 months");
  Check(cost->IsCapitalExpenditure(), "Import failed, not cap ex");
}

// A limited series: four payments three months apart, so the last falls nine months after the
// first.
void TORUFileTestsScenarioApproach::TolvarCostsImport03() {
  auto pm = ImportedCosts(3);
  TORUAdvancedCost* cost = FirstCost(*pm);
  Check(cost && !cost->Continuous(), "Tolvar import failed, cost continuous");
  Check(cost->NumberOfPayments() == 4, "Tolvar import failed, number of payments <> 4");
  Check(cost->MonthsBetweenPayments() == 3, "Import failed, gap between payments <> 3 months");
  Check(cost->IsCapitalExpenditure(), "Import failed, not cap ex");
}

// A false IsCapitalExpenditure is how a revenue adjustment shows up on an imported cost.
void TORUFileTestsScenarioApproach::TolvarCostsImport04() {
  auto pm = ImportedCosts(4);
  TORUAdvancedCost* cost = FirstCost(*pm);
  Check(cost && cost->AdvancedCostType() == actUnitLet, "Tolvar import failed, trigger is not \"When Let\"");
  Check(!cost->IsCapitalExpenditure(), "Import failed, not revenue adjustment");
}

void TORUFileTestsScenarioApproach::TolvarCostsImport05() {
  auto pm = ImportedCosts(5);
  TORUAdvancedCost* cost = FirstCost(*pm);
  Check(cost && cost->AdvancedCostType() == actUnitVacant,
        "Tolvar import failed, trigger is not \"When Vacant\"");
  Check(!cost->IsCapitalExpenditure(), "Import failed, not revenue adjustment");
}

// Cases 06 to 09 test only the counts made in ImportedCosts; the returned manager is dropped at
// once. File 06 must bring four costs, the others the default of one.
void TORUFileTestsScenarioApproach::TolvarCostsImport06() { ImportedCosts(6, 4); }
void TORUFileTestsScenarioApproach::TolvarCostsImport07() { ImportedCosts(7); }
void TORUFileTestsScenarioApproach::TolvarCostsImport08() { ImportedCosts(8); }
void TORUFileTestsScenarioApproach::TolvarCostsImport09() { ImportedCosts(9); }

// Values a generated estate, exports it, imports it again and compares rent, ERV, area and DCF
// value. The comparison holds only if both sides are valued under the same assumptions, so a
// setting changed on one side has to be changed on the other.
void TORUFileTestsScenarioApproach::TolvarExportTestNoHeadLeaseOrCosts() {
  SetUpStandardPortfolio();
  FEstate->DestroyChild(FTenancy, false);
  // The tenancy has just been destroyed, so the pointer is cleared until a generated tenancy
  // replaces it below.
  FTenancy = nullptr;
  FEstate->CreateRandomTenancies(12, false);
  // Runs backwards because removing a child shifts those after it: if child 3 of 0 to 4 goes, the
  // old child 4 moves into its place, and it has already been looked at.
  for (int i = FEstate->NumberOfChildren() - 1; i >= 0; --i)
    if (dynamic_cast<TORUAdvancedCost*>(FEstate->Child(i))) FEstate->DestroyChild(i, false);
  FGlobalValSets->SetValuationDate(Now());
  if (TORUTenancy* headLease = FEstate->GetFirstGroundRent()) {
    FEstate->DestroyChild(headLease, false);
    if (FEstate->GetFirstGroundRent()) UserInteraction().ShowMessage("Estate still a leasehold");
  }
  TORUTenancyValuationSettingsList* sets = FValSetsMan->TenancyValuationSettingsList();
  // Both the default settings and the first tenancy's own get no letting void. The same 10% rates
  // and zero void are entered again on the imported manager further down.
  TORUTenancyValuationSettings* defaults = sets->GetDefaultTenValSet();
  defaults->SetDiscountRate(0.1);
  defaults->SetExitCapRate(0.1);
  defaults->SetLettingVoidInMonths(0);
  FTenancy = FEstate->GetTenancy(0);
  Check(FTenancy != nullptr, "No tenancy was made");
  FTenancy->TenValSets()->SetLettingVoidInMonths(0);

  ValueByDCF(FEstate);
  FEstate->PrepareForValuation();
  // The figures are copied into plain integers now, since the second ValueByDCF points FMainRecord
  // at the imported estate's results.
  const long long value = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  const long long rent = WholeUnits(FEstate->GetTotalCurrentContractedRent(true));
  const long long erv = WholeUnits(FEstate->GetTotalERV());
  const long long area = Rounded(FEstate->GetTotalArea());

  const std::string okf = WorkFolder() + "TolvarExportTest.okf";
  const std::string tvx = WorkFolder() + "TolvarExportTest.tvx";
  // Only the .tvx file is read back in this case; the .okf file is a copy in the program's own
  // format.
  TORUObjectSaver::SaveObject(PM.get(), okf);
  TTolvarImportDM::SaveAsTolvarFile(*PM, tvx, false, Tolvar204);

  std::unique_ptr<TORUPortfolioManager> pm = TTolvarImportDM::ImportTolvarFile(tvx, Now(), true);
  Check(pm != nullptr, "Tolvar import failed - no PM exists");
  TORUEstate* estate = pm->GetEstate(0);
  Check(estate != nullptr, "Tolvar import failed - no property");
  if (TORUHOValuationSettings* hoSets = pm->GetPortfolio(0)->HoldingObjectValSets())
    hoSets->SetPurchaseCosts(0);
  TORUTenancy* first = estate->GetTenancy(0);
  Check(first != nullptr, "Tolvar import failed - no tenancy");
  first->TenValSets()->SetExitCapRate(0.1);
  first->TenValSets()->SetDiscountRate(0.1);
  first->TenValSets()->SetLettingVoidInMonths(0);
  // These repeat what SetUpStandardPortfolio and the code above gave the original: valuation in
  // arrears, twelve-monthly periods and today as the valuation date.
  TORUGlobalValuationSettings* global = pm->GlobalValuationSettings();
  global->SetValuationInAdvanceOrArrears(valInArrears);
  global->SetCashflowPeriods(vpTWELVEMONTHLY);
  global->SetValuationDate(Now());
  pm->PrepareForValuation();

  const long long newRent = WholeUnits(estate->GetTotalCurrentContractedRent(true));
  Check(newRent == rent, " Rents do not match after Tolvar reimported " + Text(rent) + "/" + Text(newRent));
  const long long newERV = WholeUnits(estate->GetTotalERV());
  Check(newERV == erv, " ERVS do not match after Tolvar reimported" + Text(erv) + "/" + Text(newERV));
  const long long newArea = Rounded(estate->GetTotalArea());
  Check(newArea == area, " Areas do not match after Tolvar reimported" + Text(area) + "/" + Text(newArea));

  TORUTenancyValuationSettings* importedDefaults =
      pm->ValuationSettingsManager()->TenancyValuationSettingsList()->GetDefaultTenValSet();
  importedDefaults->SetDiscountRate(0.1);
  importedDefaults->SetExitCapRate(0.1);
  ValueByDCF(estate);
  const long long newValue = Rounded(FMainRecord->DCFValueWithoutPurchaseCosts());
  // These fields now point at results of the local pm, which is destroyed when the case ends. They
  // are cleared before the last Check, so a failure there cannot leave them behind either.
  FScenario = nullptr;
  FMainRecord = nullptr;
  FMainHoldingRecord = nullptr;
  Check(newValue == value,
        "Values do not match after Tolvar reimport: " + Text(newValue) + " / " + Text(value));
}

// Takes the registry as a parameter, so the same classes can be added to one other than
// RegisteredTests().
void RegisterKestroTests2(TTestRegistry& ARegistry) {
  RegisterTestClass<TORUFileTestsScenarioApproach>(ARegistry, "Kestro Tests 2",
                                                   "TORUFileTestsScenarioApproach");
  RegisterTestClass<TORUInterfaceTests>(ARegistry, "Kestro Tests 2", "TORUInterfaceTests");
}

// Returns true only for the call that did the registering. The flag is set before any other work,
// so a repeated or nested call returns at once and no class is registered twice.
bool InitializeKestroTests2() {
  static bool done = false;
  if (done) return false;
  done = true;
  // "Kestro Tests 1" comes first whichever file's initialisers run first.
  InitializeKestroTests1();
  RegisterKestroTests2(RegisteredTests());
  return true;
}

namespace {
// Exists for its side effect: initialising it registers the suite during static initialisation.
// The value is never read, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = InitializeKestroTests2();
}  // namespace
