// Traditional valuation cases: hardcore and term-and-reversion methods,
// rent starts, reviews beyond the hold period, long reversions, indexed
// reviews and the ERV percentage of a settings set.

#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/Exceptions.h"
#include "regression/uNewORUObjectTester.h"

namespace {

// A fixed uplift added with amount 0, then given its amount.
void AddUplift(TORUTenancy* ATenancy, double AAmount, TDateTime ADate) {
  ATenancy->EventList()->AddNewFixedUplift(ADate, 0)->SetUpLiftAmount(Currency::FromDouble(AAmount));
}

}  // namespace

// Works through seven numbered parts. Parts 1 to 4 build on one portfolio, each adding to the
// last, while parts 5, 6 and 7 start from a fresh one. Some parts also value in stages, so the
// order of changes inside them matters too.
void TORUBasicObjectTestsScenarioApproach::BasicTraditionalValuation() {
  const TDateTime start = FlexibleStrToDate("1/9/2006");

  // 1: rent at ERV, all rates 10%.
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FHOValSets->SetPurchaseCosts(0);
  CheckRounded(TradValueOf(FEstate), 100000, "Traditional Valuation <> 100000 ");
  // Works backwards, from a given value of 100000 to the yield that produces it. TradValueOf
  // cannot be used because it runs from the object's own yields, so the scenario is handed to
  // KeepRunScenario directly.
  KeepRunScenario(FEstate->GetTradScenarioFromDCFValue(-1, true, 100000));
  CheckYield(FMainRecord->EquivalentYieldWithoutPurchaseCosts(), 1000, "Equiv Yield = 10.00 ");

  // 2: under-rented.
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  // The rent of 10000 in perpetuity is worth 100000. The extra 2000 from the review in five years
  // adds 20000 x 0.6209 = 12418.
  CheckRounded(TradValueOf(FEstate), 112418, "Traditional Valuation <> 112418 ");

  // 3: with a fixed uplift.
  AddUplift(FTenancy, 11000, start + 365);
  // The uplift brings 1000 more in years 2 to 5, worth 2882 at 10%.
  CheckRounded(TradValueOf(FEstate), 115300, "Traditional Valuation with Uplift <> 115300 ");

  // 4: a head lease, its ground rent first held by the estate, then allocated to the units.
  auto* groundRent = dynamic_cast<TORUGroundRent*>(FEstate->AddGroundRent());
  // The cast gives null if the estate returned nothing or another type, so it is tested before the
  // lease terms are set.
  Check(groundRent != nullptr, "No ground rent added to the estate");
  groundRent->SetLeaseStart(start);
  groundRent->SetLeaseEnd(IncValuationPeriods(100, vpYEARLY, start));
  groundRent->SetReviewFormula("0.1*R");
  // The same value is expected whether the estate or the units carry the ground rent; allocation
  // may move the charge but not change the total.
  for (const bool allocate : {false, true}) {
    FGlobalValSets->SetAllocateGroundRentToUnits(allocate);
    CheckRounded(TradValueOf(FEstate), 104050, "Traditional Valuation with Leasehold and Uplift <> 104050 ");
  }

  // 5: split yields.
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetHardcoreRate(0.06);
  FTenValSets->SetTopsliceRate(0.08);
  // The passing rent is valued at the hardcore rate, 10000 / 0.06 = 166667, and the reversion
  // above it at the topslice rate, 2000 / 0.08 deferred five years = 17015.
  CheckRounded(TradValueOf(FEstate), 183681, "Traditional Valuation using split yields <> 183681 ");
  AddUplift(FTenancy, 11000, start + 365);
  // The uplift moves the hardcore layer up to 11000: 11000 / 0.06 less the 1000 not received in
  // the first year, 943, is 182390. The topslice is then 1000 / 0.08 deferred five years, 8507.
  CheckRounded(TradValueOf(FEstate), 190897,
               "Traditional Valuation using split yields with uplift <> 190897 ");

  // 6: over-rented with split yields, then an uplift, then a cost.
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(8000));
  // Lets the rent drop to the ERV at the review, so the excess rent lasts five years and not the
  // whole lease.
  FTenancy->UpwardOnlyRentReviews = false;
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetUseDualRates(true);
  FTenValSets->SetHardcoreRate(0.06);
  FTenValSets->SetTopsliceRate(0.08);
  FTenValSets->SetFrothRate(0.08);
  // The ERV forms the hardcore, 8000 / 0.06 = 133333. The excess of 2000 for five years, valued at
  // the froth rate of 8%, adds 7985.
  CheckRounded(TradValueOf(FEstate), 141319,
               "Traditional Overrented Valuation using split yields <> 141319 ");
  AddUplift(FTenancy, 11000, start + 365);
  // The excess is now 2000 in the first year and 3000 in the next four, worth 11052 at 8% on top
  // of the 133333.
  CheckRounded(TradValueOf(FEstate), 144386,
               "Traditional Overrented Valuation using split yields with uplift <> 144386 ");
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddAdvancedCost());
  Check(cost != nullptr, "No advanced cost added to the estate");
  cost->SetCostStartDate(start + 365);
  cost->SetCostPerPeriod(Currency::FromInt(1000));
  // The cost runs for a number of payments instead of up to an end date.
  cost->UseEndDate = false;
  cost->SetNumberOfPayments(3);
  cost->SetMonthsBetweenPayments(12);
  cost->CostRate = 0.1;
  // Called once all the cost's fields are set, and before the valuation that uses them.
  cost->PostLoadingInitialisation();
  // Three yearly payments of 1000, the first after a year, cost 2487 at the cost's own rate of
  // 10%: 144386 - 2487 = 141899.
  CheckRounded(TradValueOf(FEstate), 141899,
               "Traditional Overrented Valuation using split yields with uplift and cost <> 141899 ");
  // Goes from the estate's record to the tenancy's own record and its valuation object. A missing
  // record becomes null in the cast and is reported by the check.
  TORUCFDataRecord* tenancyRecord = FMainRecord->GetCFDataRecordForObject(FTenancy);
  auto* tenancyValuation = dynamic_cast<TORUTraditionalValueForTenancy*>(
      tenancyRecord ? tenancyRecord->TradValuationObject() : nullptr);
  Check(tenancyValuation != nullptr, "No traditional valuation of the tenancy");
  // The text is not compared; building it for a tenancy with excess rent, an uplift and a cost
  // just has to complete.
  tenancyValuation->SummaryText(FMainRecord);

  // 7: a short lease with a letting void.
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(6);
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  FHOValSets->SetPurchaseCosts(0);
  // The void lowers the value. The result is 3968 below part 5, which has the same ERV, hardcore
  // and topslice rates but neither the six-year lease nor the void.
  FTenValSets->SetLettingVoidInMonths(6);
  FTenValSets->SetUseDualRates(true);
  FTenValSets->SetTopsliceRate(0.08);
  FTenValSets->SetHardcoreRate(0.06);
  CheckRounded(TradValueOf(FEstate), 179713, "Traditional Valuation using split yields and void 179713");
}

void TORUBasicObjectTestsScenarioApproach::BasicTermAndReversion() {
  // Called again after each SetUpStandardPortfolio, since a new set-up needs the rates entered
  // again. It reads the settings members when called, so it acts on the current portfolio.
  auto splitRates = [this] {
    FHOValSets->SetPurchaseCosts(0);
    FTenValSets->SetUseDualRates(true);
    FTenValSets->SetReversionRate(0.08);
    FTenValSets->SetTermRate(0.06);
  };

  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  splitRates();
  // The hardcore rates are entered now as well, so that switching the method later needs no other
  // change.
  FTenValSets->SetTopsliceRate(0.08);
  FTenValSets->SetHardcoreRate(0.06);

  FTenValSets->SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
  // The term is 10000 for five years at 6%, 42124. The reversion is 15000 / 0.08 deferred five
  // years at 8%, 127609.
  CheckRounded(TradValueOf(FEstate), 169733, "Traditional Valuation using Term and Reversion <> 169733 ");

  FTenValSets->SetTraditionalValuationMethod(tvmdHARDCORE);
  // Same inputs, but the 10000 is now capitalised for ever at 6%, 166667, and just the extra 5000
  // at 8%, 42536.
  CheckRounded(TradValueOf(FEstate), 209203, "Traditional Valuation switching to Hardcore <> 209203 ");

  AddUplift(FTenancy, 12000, FlexibleStrToDate("1/9/2009"));
  FTenValSets->SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
  // The uplift after three years adds 2000 in years 4 and 5 of the term, worth 3079 at 6%.
  CheckRounded(TradValueOf(FEstate), 172812,
               "Traditional Valuation using Term and Reversion with Uplift <> 172812 ");

  // Over-rented.
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(8000));
  splitRates();
  // The rate for rent above the ERV. The upward-only flag is not turned off here, so the excess of
  // 2000 lasts the 25 years of the lease: 102267 for 8000 at 6%, 18154 for the excess at 10%, and
  // 14602 for the reversion.
  FTenValSets->SetFrothRate(0.1);
  FTenValSets->SetTopsliceRate(0.08);
  FTenValSets->SetHardcoreRate(0.06);
  FTenValSets->SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
  const double value = TradValueOf(FEstate);
  // Saved before the check, so the file is there when the figure is wrong. The value was taken
  // first, so the save cannot affect it.
  SaveCurrentPortfolio(WorkFolder() + "overrentedtandr.okf");
  CheckRounded(value, 135023, "Overrented Traditional Valuation using Term and Reversion <> 135023 ");
}

void TORUBasicObjectTestsScenarioApproach::TraditionalValuationWithRentStart() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FHOValSets->SetPurchaseCosts(0);
  CheckRounded(TradValueOf(FEstate), 100000, "Traditional Valuation <> 100000 ");

  FTenancy->ImmediateRentStart = false;
  FTenancy->SetRentStart(FlexibleStrToDate("1/9/2006") + 365);
  // One year's rent is lost: 100000 less 10000 / 1.1 = 9091.
  CheckRounded(TradValueOf(FEstate), 90909, "Traditional Valuation with Rent Start <> 90909 ");
}

// Reaches the same rise to 12000 after 15 years in two ways, by a single review and by a fixed
// uplift, and expects the same value from both.
void TORUBasicObjectTestsScenarioApproach::TradValuationWithReviewBeyondHoldPeriod() {
  const TDateTime fifteenYearsOn = IncValuationPeriods(15, vpYEARLY, FlexibleStrToDate("1/9/2006"));

  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  FHOValSets->SetPurchaseCosts(0);
  // Without a regular pattern, no earlier review raises the rent. The value is 100000 plus 20000
  // deferred 15 years at 10%, 4788.
  FTenancy->SetReviewPatternInMonths(0);
  FTenancy->SetNextReview(fifteenYearsOn);
  CheckRounded(TradValueOf(FEstate), 104788,
               "Traditional Valuation with review beyond hold period <> 104788 ");

  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->SetReviewPatternInMonths(0);
  AddUplift(FTenancy, 12000, fifteenYearsOn);
  CheckRounded(TradValueOf(FEstate), 104788,
               "Traditional Valuation with uplift beyond hold period <> 104788 ");
}

void TORUBasicObjectTestsScenarioApproach::LongReversion() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(25);
  FTenancy->SetReviewPatternInYears(0);
  // Removes the next review along with the pattern, so the rent stays at 1000 until the lease
  // ends.
  FTenancy->SetNextReview(0);
  FTenancy->SetCurrentRentPA(Currency::FromInt(1000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(20000));
  // 1000 / 0.1 = 10000, plus the rise of 19000 / 0.1 deferred 25 years, 17536. Nearly two thirds
  // of the value comes from the reversion, so leaving it out would be plain to see.
  CheckRounded(TradValueOf(FPort), 27536, "Reversion occuring outside analysis period fails, 27536 <> ");
}

void TORUBasicObjectTestsScenarioApproach::IndexedReviews() {
  const TDateTime start = FlexibleStrToDate("1/9/2006");

  SetUpStandardPortfolio();
  FHOValSets->SetSaleCosts(0);
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->ERV()->SetAmount(Currency::FromInt(30000));
  FTenancy->SetLeaseStart(IncValuationPeriods(-7, vpYEARLY, start));
  FTenancy->SetNextReview(IncValuationPeriods(3, vpYEARLY, start));
  FTenancy->SetLeaseLengthInYears(25);
  // Prepared before indexing is switched on, so the switch is made on a tenancy whose state
  // already exists. The second part switches it on without this call.
  FTenancy->PrepareForValuation();
  FTenancy->SetIndexedReviews(true);
  FTenancy->IndexPercentage = 0.05;
  FTenValSets->SetLettingVoidInMonths(0);
  // Each review lifts the rent by 1.05^5, five years of the index. It steps from 10000 to 12763,
  // 16289 and 20789 in years 3, 8 and 13, then goes to the ERV of 30000 when the lease ends after
  // 18 years.
  CheckRounded(TradValueOf(FEstate), 166809, "Traditional Valuation with Indexed Reviews <> 166809 ");

  SetUpStandardPortfolio();
  FHOValSets->SetSaleCosts(0);
  FHOValSets->SetPurchaseCosts(0);
  FTenValSets->SetLettingVoidInMonths(0);
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  FTenancy->SetIndexedReviews(true);
  FTenancy->IndexPercentage = 0.05;
  const double value = TradValueOf(FEstate);
  SaveCurrentPortfolio(WorkFolder() + "work/IndexedBug.okf");
  // The indexed rent passes the ERV at the first review, 12763 against 12000, and goes on rising
  // until the lease ends after 25 years. The ERV takes over from there.
  CheckRounded(value, 136647, "Traditional Valuation with Indexed Reviews <> 136647 ");
}

void TORUBasicObjectTestsScenarioApproach::ERVPercentageTests() {
  // Sets the ERV before weighting, so the percentage in the settings set decides the ERV that is
  // valued.
  auto underRented = [](TORUTenancy* ATenancy) {
    ATenancy->SetCurrentRentPA(Currency::FromInt(8000));
    ATenancy->ERV()->SetAmountUnweighted(Currency::FromInt(10000));
  };

  SetUpStandardPortfolio();
  underRented(FTenancy);
  FTenancy->TenValSets()->SetERVPercentage(0.9);
  FTenancy->TenValSets()->SetHardcoreRate(0.1);
  // At 90% the ERV counts as 9000: 80000 for the rent plus 1000 / 0.1 deferred five years, 6209.
  CheckTruncated(TradValueOf(FEstate), 86209, "ERV Percentage Test 1, 86209 <> ");
  FTenancy->TenValSets()->SetERVPercentage(1.1);
  // At 110% it counts as 11000, which adds 18627.6 to the 80000. The truncating check therefore
  // expects 98627.
  CheckTruncated(TradValueOf(FEstate), 98627, "ERV Percentage Test 2, 98627 <> ");

  // A second unit on a settings set of its own.
  SetUpStandardPortfolio();
  underRented(FTenancy);
  FTenancy->TenValSets()->SetERVPercentage(0.9);
  FTenancy->TenValSets()->SetHardcoreRate(0.1);
  TORUTenancy* blank = FEstate->AddBlankTenancy();
  blank->SetLeaseStart(FlexibleStrToDate("1/9/2006"));
  blank->SetLeaseLengthInYears(25);
  underRented(blank);
  // A separate set lets the two units carry different percentages; changing the first unit's set
  // would move both if they shared it.
  TORUTenancyValuationSettings* ownSet = FValSetsMan->TenancyValuationSettingsList()->AddNewTenValSet();
  ownSet->SetHardcoreRate(0.1);
  ownSet->SetERVPercentage(1.1);
  blank->SetTenancyValuationSettingsID(ownSet->ORUID());
  // The sum of the two earlier results, 86209.2 + 98627.6 = 184836.8, so each unit must have used
  // its own percentage.
  CheckTruncated(TradValueOf(FEstate), 184836, "ERV Percentage Test 3, before saving, 184836 <> ");

  const std::string fileName = WorkFolder() + "ERVPercentageTest.okf";
  TORUObjectSaver::SaveObject(PM.get(), fileName);
  // Replaces the saved portfolio with a fresh one and then frees that, so the value after loading
  // has to come from the file.
  SetUpStandardPortfolio();
  FreePortfolioManager();
  std::unique_ptr<TORUSaveableObject> loaded(TORUObjectLoader::LoadObject(fileName));
  auto* loadedManager = dynamic_cast<TORUPortfolioManager*>(loaded.get());
  if (!loadedManager) throw Exception("Cannot load " + fileName);
  // Ownership passes to PM only after the cast has succeeded. Before that, the unique_ptr frees
  // the loaded object if the exception is thrown.
  loaded.release();
  PM.reset(loadedManager);
  TORUPortfolio* portfolio = PM->GetPortfolio(0);
  // The estate is taken from the loaded manager, because FEstate was set for the portfolio that
  // has been freed.
  TORUEstate* estate = portfolio ? portfolio->GetEstate(0) : nullptr;
  if (!estate) throw Exception("No estate in " + fileName);
  // The same value as before saving shows that both percentages and the second unit's link to its
  // own set came back from the file.
  CheckTruncated(TradValueOf(estate), 184836, "ERV Percentage Test 4, after reloading, 184836 <> ");
}

// A rent start equal to the lease start must cost no rent. If the first year were dropped, the
// value would be 90909, as in TraditionalValuationWithRentStart.
void TORUBasicObjectTestsScenarioApproach::FirstYearsRentIfRentStartEqualsLeaseStart() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency::FromInt(10000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenancy->ImmediateRentStart = true;
  FTenancy->SetRentStart(FTenancy->LeaseStart());
  CheckRounded(TradValueOf(FEstate), 100000, "Traditional Valuation <> 100000 ");
}
