// Loans, costs and ground rents inside a real portfolio manager's file.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "platform/SysUtils.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "tests/model/costs/PropertyFile.h"

namespace {

using kestro_test::D;
using kestro_test::LetUnit;
using kestro_test::PropertyFile;

}  // namespace

// The gearing and the tracking flag are set before the price, so the new price alone has to move
// the principal: 0.5 of 100,000 is 50,000. The last check goes the other way and answers the
// gearing that a given principal stands for, 25,000 / 100,000 = 0.25.
TEST(InProperty, TrackingLoanFollowsThePurchasePrice) {
  PropertyFile f;
  auto* loan = dynamic_cast<TORULoan*>(f.estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetGearing(0.5);
  loan->TrackPurchasePrice = true;
  loan->SetAnnualInterestRate(0.05);
  f.estate->SetPurchasePrice(100000);
  EXPECT_EQ(loan->Principal(), 50000) << "half the price, exactly";
  EXPECT_DOUBLE_EQ(loan->SetGearingFromGivenPrincipal(25000), 0.25);
}

TEST(InProperty, RateChangesOfALoanSurviveSavingTheFile) {
  PropertyFile f;
  auto* loan = dynamic_cast<TORULoan*>(f.estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetPrincipal(50000);
  loan->SetAnnualInterestRate(0.05);
  loan->AddLoanRateDate(D(2008, 1, 1), 0.06);
  loan->AddLoanRateDate(D(2010, 1, 1), 0.07);
  TStringList lines;
  TORUObjectSaver::SaveObject(f.manager.get(), lines);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  // The unique_ptr holds the loaded root; the manager, estate and loan pointers below only borrow
  // from that tree and must not outlive it.
  auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
  ASSERT_NE(manager, nullptr);
  TORUEstate* estate = manager->GetPortfolio(0)->GetEstate(0);
  ASSERT_NE(estate, nullptr);
  auto* loaded = dynamic_cast<TORULoan*>(estate->GetLoan(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->AnnualInterestRate(), 0.05);
  ASSERT_EQ(loaded->NumberOfRateDates(), 2);
  EXPECT_DOUBLE_EQ(loaded->GetRateDate(0)->Rate, 0.06);
  EXPECT_DOUBLE_EQ(loaded->GetRateDate(1)->Rate, 0.07);
}

// The cost is given a start but no end date of its own. With continuous payments it has to take
// its end from the ground rent on the estate above its unit, here 30 June 2030.
TEST(InProperty, CostOfALeaseholdUnitEndsWithTheHeadLease) {
  PropertyFile f;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 60000);
  auto* groundRent = dynamic_cast<TORUGroundRent*>(f.estate->AddGroundRent());
  ASSERT_NE(groundRent, nullptr);
  groundRent->SetLeaseEnd(D(2030, 6, 30));
  auto* cost = new TORUAdvancedCost(unit);
  unit->AddChild(cost, -1);
  cost->SetCostStartDate(D(2016, 1, 1));
  cost->SetFromDateCostPaymentsEnd(dpeContinuous);
  EXPECT_EQ(cost->CostEndDate(), D(2030, 6, 30));
  EXPECT_EQ(f.estate->GetGroundRentDateIfExists(), D(2030, 6, 30));
}

// R in the formula stands for the rent of the whole property. Both lettings have begun by June
// 2015, so R is 60,000 + 40,000 = 100,000, and the ground rent is 0.1 of that plus the fixed 250,
// which makes 10,250.
TEST(InProperty, GroundRentReviewedOnThePropertyRent) {
  PropertyFile f;
  LetUnit(*f.estate, D(2012, 1, 1), 60000);
  LetUnit(*f.estate, D(2014, 1, 1), 40000);
  auto* groundRent = dynamic_cast<TORUGroundRent*>(f.estate->AddGroundRent());
  ASSERT_NE(groundRent, nullptr);
  groundRent->SetReviewFormula("R * 0.1");
  groundRent->FixedAmount = 250;
  EXPECT_EQ(groundRent->PropertyNumberOfTenancies(), 2);
  EXPECT_DOUBLE_EQ(groundRent->PropertyRentAtDate(D(2015, 6, 1)), 100000);
  EXPECT_EQ(groundRent->CurrentRentPA(), Currency(10250.0));
}

TEST(InProperty, EstateCostPerUnitSumsOverTheUnits) {
  PropertyFile f;
  LetUnit(*f.estate, D(2012, 1, 1), 60000);
  LetUnit(*f.estate, D(2014, 1, 1), 40000);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(f.estate->AddAdvancedCost());
  ASSERT_NE(cost, nullptr);
  cost->CostFormulaType = cftRentPerc;
  cost->InputRentPercentage = 0.1;
  cost->SetAppliedPerUnit(false);
  cost->SetCostStartDate(D(2016, 1, 1));
  // The formula text and the payment list are read only after this call, so it is repeated below
  // once the cost is switched to apply per unit.
  cost->PrepareForValuation();
  EXPECT_EQ(cost->Formula(), "0.1*PropertyRent");
  EXPECT_DOUBLE_EQ(cost->GetCostForPaymentIndex(0), 10000) << "10% of the property's 100,000";
  cost->SetAppliedPerUnit(true);
  cost->PrepareForValuation();
  EXPECT_EQ(cost->Formula(), "0.1*UnitRent");
  EXPECT_EQ(cost->GetExpPayDatesList().GetNumberOfPaymentsInHoldPeriod(), 2) << "one entry per unit";
  // The sum is checked rather than each entry, so the order of the units does not matter: 10% of
  // 60,000 and 10% of 40,000 give 6,000 + 4,000.
  EXPECT_DOUBLE_EQ(cost->GetCostForPaymentIndex(0) + cost->GetCostForPaymentIndex(1), 10000)
      << "the same cost, unit by unit";
  EXPECT_EQ(cost->Parent(), f.estate) << "the estate is given back";
}

// Tenancies and head leases read their rents from events that a loaded file
// has not built yet; the costs and loans must not change at all.
TEST(InProperty, SampleCostsAndLoansSaveTheSameAfterLoading) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    PropertyFile f;
    // Each round moves the fixed clock on by a different amount before the tenancies are
    // generated.
    f.clock.Fixed()->Advance(round);
    f.estate->CreateRandomTenancies(15, false);
    TStringList first;
    TORUObjectSaver::SaveObject(f.manager.get(), first);
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(first));
    ASSERT_NE(root, nullptr);
    TStringList second;
    TORUObjectSaver::SaveObject(root.get(), second);
    // Both lists are read with the same index below, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(first.Count(), second.Count());
    for (int i = 0; i < first.Count(); ++i) {
      int s = i;
      while (s > 0 && first[s].rfind("[", 0) != 0) --s;
      // The prefixes have no closing bracket, so a header whose name merely begins with one of
      // them is compared too.
      const bool costOrLoan =
          first[s].rfind("[TORUAdvancedCost", 0) == 0 || first[s].rfind("[TORULoan", 0) == 0;
      // ADD_FAILURE does not end the test, so one run lists every differing line of the costs and
      // loans.
      if (costOrLoan && first[i] != second[i]) {
        ADD_FAILURE() << first[s] << " line " << i << ": " << first[i] << " / " << second[i];
      }
    }
  }
}

// Valued from 1 June 2015 in yearly periods; the property is sold on
// 1 March 2018 for 150,000, of which 100,000 repays its own loan and the
// remaining 50,000 part of the portfolio's loan of 80,000 at 6%, paid monthly.
TEST(InProperty, ASaleRepaysPartOfTheNamedLoanWhoseInterestThenFalls) {
  PropertyFile f;
  f.manager->GlobalValuationSettings()->SetCashflowPeriods(vpTWELVEMONTHLY);
  LetUnit(*f.estate, D(2012, 1, 1), 10000);
  f.estate->SellPropertyEarly = true;
  f.estate->SetSaleDate(D(2018, 3, 1));
  f.estate->SalePrice = 150000;
  // Without sale costs the whole 150,000 is there to be shared out: 100,000 to the estate's own
  // loan and 50,000 to the named one.
  if (TORUHOValuationSettings* sets = f.estate->HoldingObjectValSets()) sets->SetSaleCosts(0);
  auto* own = dynamic_cast<TORULoan*>(f.estate->AddALoan());
  auto* named = dynamic_cast<TORULoan*>(f.portfolio->AddALoan());
  ASSERT_TRUE(own && named);
  for (auto [loan, principal] : {std::pair{own, 100000.0}, std::pair{named, 80000.0}}) {
    loan->SetPrincipal(principal);
    loan->SetAnnualInterestRate(0.06);
    loan->SetLoanRecievedDate(D(2015, 6, 1));
    loan->SetFirstPaymentDate(D(2015, 7, 1));
  }
  // The estate refers to the portfolio's loan by its ID, and this has to be in place before the
  // cashflow is run.
  f.estate->RepayFromSaleLoanID = named->ORUID();
  TORUCashflow& cf = *f.manager->Cashflow();
  cf.DoIRRCashflow(f.portfolio);

  double repaid = 0;
  int before = 0, after = 0;
  for (int p = 0; p < cf.NumberOfCashflowPeriods(); ++p) {
    // The cast gives null when the loan has no loan period here; the inner loop tests for that
    // before it reads any entry.
    auto* period = dynamic_cast<TORULoanCashflowPeriod*>(cf.PeriodForObject(p, named));
    for (int i = 0; period && i < period->NumberOfLoanAtDates(); ++i) {
      const TORULoanAtDate* r = period->LoanAtDate(i);
      // Principal paid back is booked as a negative amount, so subtracting it makes the total
      // positive.
      if (r->Date() == D(2018, 3, 1)) repaid -= r->Principal;
      // Entries without interest, such as the receipt of the loan, are not payments and would
      // upset both counts.
      if (r->LoanInterest == 0) continue;
      // A payment falling on the day of the sale still bears interest on the old principal: 80,000
      // * 0.06 / 12 = 400. From the next one on it is 30,000 * 0.06 / 12 = 150.
      const bool beforeSale = r->Date() <= D(2018, 3, 1);
      (beforeSale ? before : after)++;
      EXPECT_NEAR(r->LoanInterest, beforeSale ? 400 : 150, 1e-9)
          << DateToStr(r->Date()) << ": 6% a year, a month, on 80,000 then on 30,000";
    }
  }
  EXPECT_DOUBLE_EQ(repaid, 50000) << "the sale's net after the property's own loan";
  // The interest checks sit inside a loop and would pass if no payment were booked, so both sides
  // of the sale must have had at least one.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_DOUBLE_EQ(named->PrincipalRemaining(), 0) << "the rest repaid at the end of the hold";
}
