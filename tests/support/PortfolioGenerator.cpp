/*
 * Builds valuation files from a seed and turns the periods of a run into plain values to compare.
 * NewFile makes the manager and fills FSets, which AddEstate reads by kind, so NewFile must come
 * first. The contents come from one random stream, FRandom: adding, dropping or moving a draw can
 * change whatever is drawn after it for the same seed. Each addition is counted in a
 * TGeneratedPortfolio, which the entry points copy to the caller at the end.
 */
#include "tests/support/PortfolioGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Currency.h"

namespace kestro_test {

namespace {

// Market assumptions per kind of property: rent per square foot, typical
// unit area, yields and the leases the kind is let on.
struct TKind {
  const char* Name;
  double RentPSF;
  double Area;
  double DiscountRate;
  double ExitCapRate;
  double Growth;
  int VoidMonths;
  // Picked from with equal chance, so a repeated length weighs more: offices get 10 years in two
  // cases of four. The second entry is also the lease length of vacant units and of new leases in
  // the settings.
  std::array<int, 4> LeaseYears;
};

// A row's index also selects its settings in FSets, and the first row is the one whose settings
// operate break clauses, so reordering the rows changes the files.
constexpr std::array<TKind, 3> kKinds = {{
    {"Office", 32.5, 4500, 0.0775, 0.0625, 0.0225, 9, {5, 10, 15, 10}},
    {"Retail", 45.0, 1800, 0.0850, 0.0700, 0.0150, 6, {5, 10, 15, 20}},
    {"Industrial", 9.75, 12000, 0.0725, 0.0550, 0.0300, 6, {10, 15, 20, 25}},
}};

const char* const kTenants[] = {"Harbour Logistics", "Fenwick & Sons", "Copperleaf Foods", "Northgate Legal",
                                "Blue Heron Cafe",   "Ashdown Print",  "Meridian Health",  "Quayside Tools"};
const char* const kTowns[] = {"Leeds",   "Bristol", "Reading", "Norwich",
                              "Preston", "Swindon", "Chester", "Exeter"};

// Use one generator per file: a second NewFile would append to FSets while AddEstate went on
// reading the first three entries. The counts are held by reference and must outlive the
// generator.
class TGenerator {
 public:
  TGenerator(std::uint32_t iSeed, TGeneratedPortfolio& oCounts) : FRandom(iSeed), FCounts(oCounts) {}

  std::unique_ptr<TORUPortfolioManager> NewFile() {
    auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
    TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
    global.SetValuationDate(GeneratedValuationDate());
    global.SetHoldPeriod(120);
    global.SetCashflowPeriods(vpTHREEMONTHLY);
    global.SetValuationInAdvanceOrArrears(valInAdvance);
    global.SetIncludeLoansInDCF(false);
    TORUValuationSettingsManager& sets = *manager->ValuationSettingsManager();
    for (const TKind& kind : kKinds) {
      TORUTenancyValuationSettings* set = sets.TenancyValuationSettingsList()->AddNewTenValSet();
      set->SetDescription(kind.Name);
      set->SetDiscountRate(kind.DiscountRate);
      set->SetExitCapRate(kind.ExitCapRate);
      // The three rates step up by one point from the exit cap rate: 6.25%, 7.25% and 8.25% for
      // offices.
      set->SetHardcoreRate(kind.ExitCapRate);
      set->SetTopsliceRate(kind.ExitCapRate + 0.01);
      set->SetFrothRate(kind.ExitCapRate + 0.02);
      set->SetLettingVoidInMonths(kind.VoidMonths);
      set->SetRentFreePeriodOnReLet(3);
      set->SetRenewLease(true);
      set->SetNewLeaseLength(kind.LeaseYears[1]);
      set->SetNewReviewPeriods(5);
      // Compares addresses, which works only because the loop variable is a reference into kKinds;
      // a copy would never match.
      set->SetOperateBreakClauses(&kind == &kKinds[0]);
      set->Growth()->SetInitialRate(kind.Growth);
      // Growth rises by half a point after three years: for offices from 2.25% to 2.75% on 25
      // March 2028.
      set->Growth()->AddNewRate(kind.Growth + 0.005, IncYear(GeneratedValuationDate(), 3));
      FSets.push_back(set);
    }
    TORUHOValuationSettings& holding = *sets.HoldingObjectValuationSettingsList()->GetHOValSet(0);
    holding.SetPurchaseCosts(0.068);
    holding.SetSaleCosts(0.02);
    holding.SetStampDutyType(sdtNone);
    return manager;
  }

  void AddEstate(TORUPortfolio& iPortfolio, int iUnits) {
    TORUEstate* estate = iPortfolio.AddEstate();
    const int estateNo = ++FCounts.Estates;
    const int kind = Pick(static_cast<int>(kKinds.size()));
    estate->EstateName = std::string(kKinds[kind].Name) + " Park " + std::to_string(estateNo);
    estate->TownName = kTowns[Pick(std::size(kTowns))];
    estate->PrimaryUse = kKinds[kind].Name;
    for (int i = 0; i < iUnits; ++i) AddUnit(*estate, kind, i + 1);
    AddCosts(*estate);
    // These depend on the estate's number, not on a draw: estate 63 is the first to have both, and
    // the single estate of GenerateEstate, number 1, has neither.
    if (estateNo % 9 == 0) AddGroundRent(*estate);
    if (estateNo % 7 == 0) AddLoan(*estate, iUnits);
  }

 private:
  // The distribution includes both bounds, hence n - 1; n must be at least 1.
  int Pick(std::size_t n) { return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(FRandom); }
  double Between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(FRandom); }
  bool Chance(double p) { return Between(0, 1) < p; }

  void AddUnit(TORUEstate& iEstate, int iKind, int iNumber) {
    const TKind& kind = kKinds[iKind];
    const TDateTime valuationDate = GeneratedValuationDate();
    TORUTenancy* unit = iEstate.AddBlankTenancy();
    // Has to come before any event is added, or it would wipe the break clause and uplift set
    // further down.
    unit->EventList()->ClearAllEvents();
    unit->UnitAddressName = "Unit " + std::to_string(iNumber);
    unit->SetTenancyValuationSettingsID(FSets[iKind]->ORUID());
    const double area = std::round(kind.Area * Between(0.5, 1.6) / 10) * 10;
    // The area is not stored on the unit; it only scales the rental value. An office at factors
    // 1.1 and 1.0 has 4,950 square feet, worth 160,875, which rounds to 161,000.
    const double erv = std::round(area * kind.RentPSF * Between(0.9, 1.1) / 250) * 250;
    unit->ERV()->SetAmountUnweighted(Currency(erv));
    unit->ERV()->SetUseGrowth(true);
    unit->PaymentsMade = Chance(0.8) ? pmQuarterly : pmMonthly;
    unit->RentInAdvanceOrArrears = pdInAdvance;
    ++FCounts.Units;
    // About one unit in ten is vacant and ends here, without a tenant name, current rent, break or
    // uplift. It counts both as a unit and as a vacant one.
    if (Chance(0.1)) {
      unit->TenantRef = "Vacant";
      unit->SetCurrentlyVacant(true);
      unit->SetLeaseStart(valuationDate);
      unit->SetLeaseLengthInYears(kind.LeaseYears[1]);
      unit->SetReviewPatternInYears(5);
      ++FCounts.VacantUnits;
      return;
    }
    const int years = kind.LeaseYears[Pick(kind.LeaseYears.size())];
    // Started up to most of the term ago, never before the lease could run.
    const int monthsAgo = static_cast<int>(Between(0, years * 12 * 0.9));
    const TDateTime start = IncMonth(valuationDate, -monthsAgo);
    unit->TenantName = kTenants[Pick(std::size(kTenants))];
    unit->SetLeaseStart(start);
    unit->SetLeaseLengthInYears(years);
    // Short leases get a pattern of 0 and use up no draw; of the longer ones about a fifth get 3
    // years and the rest 5.
    unit->SetReviewPatternInYears(years <= 5 ? 0 : (Chance(0.2) ? 3 : 5));
    unit->SetCurrentRentPA(Currency(std::round(erv * Between(0.8, 1.15) / 250) * 250));
    if (years >= 10 && Chance(0.25)) {
      // Whole-year division puts the break of a 15-year lease 7 years after its start, which may
      // be before the valuation date.
      unit->EventList()->BreakClauseList()->AddNewBreakClause(IncYear(start, years / 2), true);
      ++FCounts.BreakClauses;
    }
    if (Chance(0.1)) {
      const TDateTime uplift = IncYear(valuationDate, 1 + Pick(4));
      // Needs the lease start and length set above. With 7 months left even the earliest uplift, a
      // year ahead, falls after the lease end, so none is added or counted.
      if (uplift < unit->LeaseEnd()) {
        unit->EventList()->FixedUpliftList()->AddNewFixedUplift(uplift,
                                                                unit->CurrentRentPA().ToDouble() * 1.1);
        ++FCounts.FixedUplifts;
      }
    }
  }

  // Empty-rates and service charge on vacant units, management on let ones,
  // and now and then a refurbishment in the hold period.
  void AddCosts(TORUEstate& iEstate) {
    // A null result or another cost type fails the cast, and then nothing is set or counted. Costs
    // counts these estate-level entries, not one per unit.
    if (auto* vacant = dynamic_cast<TORUAdvancedCost*>(iEstate.AddVacantUnitCost())) {
      vacant->SetDescription("Empty rates and service charge");
      vacant->CostFormulaType = cftERVPerc;
      vacant->InputERVPercentage = 0.45;
      ++FCounts.Costs;
    }
    if (auto* let = dynamic_cast<TORUAdvancedCost*>(iEstate.AddLetUnitCost())) {
      let->SetDescription("Management");
      let->CostFormulaType = cftRentPerc;
      let->InputRentPercentage = 0.03;
      ++FCounts.Costs;
    }
    if (Chance(0.3)) {
      if (auto* capex = dynamic_cast<TORUAdvancedCost*>(iEstate.AddFromDateCost())) {
        capex->SetDescription("Roof and cladding");
        // Falls 6 to 53 months after the valuation date, well inside the 120-month hold period.
        // The end type and count below make it a single payment.
        capex->SetCostStartDate(IncMonth(GeneratedValuationDate(), 6 + Pick(48)));
        capex->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
        capex->SetNumberOfPayments(1);
        capex->CostFormulaType = cftAmount;
        capex->InputAmount = std::round(Between(50000, 400000) / 1000) * 1000;
        ++FCounts.Costs;
      }
    }
  }

  void AddGroundRent(TORUEstate& iEstate) {
    if (AddGeneratedGroundRent(iEstate)) ++FCounts.GroundRents;
  }

  void AddLoan(TORUEstate& iEstate, int iUnits) {
    auto* loan = dynamic_cast<TORULoan*>(iEstate.AddALoan());
    if (!loan) return;
    const TDateTime valuationDate = GeneratedValuationDate();
    loan->NameOfLender = "Castle Bank";
    // Scales with the estate: 20 units at 250,000 each borrow 5,000,000, to the nearest 10,000.
    loan->SetPrincipal(std::round(iUnits * Between(150000, 350000) / 10000) * 10000);
    loan->SetAnnualInterestRate(Between(0.045, 0.065));
    loan->SetLoanType(Chance(0.5) ? ltInterestOnly : ltAmortised);
    loan->SetLoanRecievedDate(valuationDate);
    loan->SetFirstPaymentDate(IncMonth(valuationDate, 3));
    loan->SetMonthsBetweenRepayments(3);
    ++FCounts.Loans;
  }

  std::mt19937 FRandom;
  TGeneratedPortfolio& FCounts;
  std::vector<TORUTenancyValuationSettings*> FSets;
};

}  // namespace

TDateTime GeneratedValuationDate() { return EncodeDate(2025, 3, 25); }

std::unique_ptr<TORUPortfolioManager> GeneratePortfolio(int iUnits, TGeneratedPortfolio* oCounts,
                                                        std::uint32_t iSeed) {
  TGeneratedPortfolio counts;
  TGenerator generator(iSeed, counts);
  std::unique_ptr<TORUPortfolioManager> manager = generator.NewFile();
  // Estate sizes have a stream of their own, so drawing them does not shift the draws that fill
  // the estates.
  std::mt19937 sizes(iSeed ^ 0x9e3779b9u);
  TORUPortfolio* portfolio = manager->AddPortfolio();
  portfolio->PortfolioName = "Fund 1";
  for (int left = std::max(iUnits, 1); left > 0;) {
    // The last estate takes what is left and can be smaller than 5: 50 units with draws of 30 and
    // 25 give estates of 30 and 20.
    const int size = std::min(left, std::uniform_int_distribution<int>(5, 40)(sizes));
    generator.AddEstate(*portfolio, size);
    left -= size;
  }
  if (oCounts) *oCounts = counts;
  return manager;
}

std::unique_ptr<TORUPortfolioManager> GenerateEstate(int iUnits, TGeneratedPortfolio* oCounts,
                                                     std::uint32_t iSeed) {
  TGeneratedPortfolio counts;
  TGenerator generator(iSeed, counts);
  std::unique_ptr<TORUPortfolioManager> manager = generator.NewFile();
  generator.AddEstate(*manager->AddPortfolio(), std::max(iUnits, 1));
  if (oCounts) *oCounts = counts;
  return manager;
}

TORUGroundRent* AddGeneratedGroundRent(TORUEstate& iEstate) {
  auto* groundRent = dynamic_cast<TORUGroundRent*>(iEstate.AddGroundRent());
  if (!groundRent) return nullptr;
  groundRent->SetLeaseStart(EncodeDate(1988, 6, 24));
  // The day before the 124th anniversary of the start, so the term is 124 full years.
  groundRent->SetLeaseEnd(EncodeDate(2112, 6, 23));
  groundRent->SetReviewPatternInYears(5);
  groundRent->SetReviewFormula("R * 0.1");
  return groundRent;
}

TORUEstate* FirstEstate(TORUPortfolioManager& iManager) {
  TORUPortfolio* portfolio = iManager.GetPortfolio(0);
  return portfolio ? portfolio->GetEstate(0) : nullptr;
}

std::string PathOf(const TORUObject* iObject) {
  std::string text;
  // Climbs from the object to its topmost parent, putting each name in front; a null object gives
  // an empty path.
  for (; iObject; iObject = iObject->Parent()) text = iObject->DisplayName() + "/" + text;
  return text;
}

std::vector<TPeriodNode> FlattenPeriodTrees(const TORUCashflow& iCashflow) {
  std::vector<TPeriodNode> nodes;
  // A lambda cannot call itself by name, so it is passed to itself; the recursion needs the stated
  // return type, which could not be deduced.
  auto walk = [&](auto&& self, const TORUBaseCashflowPeriod* iPeriod) -> void {
    // The values follow the field order of TPeriodNode. Nearly all are doubles, so a swapped pair
    // would still compile.
    nodes.push_back({PathOf(iPeriod->ORUObject()), iPeriod->NumberOfChildren(), iPeriod->GetNetIncome(),
                     iPeriod->GetDiscountedNetIncomeWithoutLoans(0.0725), iPeriod->GetCosts(),
                     iPeriod->GetGrossRent(), iPeriod->GetLoanPayments(),
                     iPeriod->GetDiscountedNetIncomeWithoutLoans(),
                     iPeriod->GetCapitalExpenditureCostsDiscounted()});
    for (int i = 0; i < iPeriod->NumberOfChildren(); ++i) self(self, iPeriod->Child(i));
  };
  for (int i = 0; i < iCashflow.NumberOfCashflowPeriods(); ++i) walk(walk, iCashflow.CashflowPeriod(i));
  return nodes;
}

}  // namespace kestro_test
