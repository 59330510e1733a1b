/*
 * Checks how one let unit fills cash flow periods and how its exit and traditional values come
 * out. Root supplies the settings a whole file would, and Fixture hangs one tenancy under it and
 * fills periods on request. A test usually changes the tenancy or the settings first and then
 * calls PrepareForValuation, which builds the events. After that it fills periods, or asks for an
 * exit value, a slice tree or a solved yield. Many expected figures are hand sums from the
 * Fixture's rent, dates and 10% rates, so changing those moves them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/engine/ORUCashflowDates.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUSliceBuilder.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// The root of a file valued from 1 Sep 2006 to 1 Sep 2016 with every rate at
// 10%, reporting valuation errors into a count.
class Root : public TORUCashFlowObject {
 public:
  Root() : TORUCashFlowObject(nullptr) {
    Defaults.SetLeaseLength(25);
    Defaults.SetRentReviews(5);
    Defaults.SetRentReceived(pmQuarterly);
    Manager.SetDefaultSettings(&Defaults);
    Global().SetValuationDate(D(2006, 9, 1));
    Global().SetEndDate(D(2016, 9, 1));
  }
  // These lookups answer from this object's own members, so two roots are two files with separate
  // settings, which the test that moves a unit between files depends on.
  TORUDefaultSettings* DefaultSettings() override { return &Defaults; }
  TORUValuationSettingsManager* ValuationSettingsManager() override { return &Manager; }
  TORUGlobalValuationSettings* GlobalValuationSettings() override {
    return Manager.GlobalValuationSettings();
  }
  void ReportValuationError(const std::string& AActualMessage, const std::string&,
                            TORUCashFlowObject*) override {
    Errors.push_back(AActualMessage);
  }
  TORUGlobalValuationSettings& Global() { return *Manager.GlobalValuationSettings(); }

  // Defaults stands before Manager because Manager is handed its address; members are destroyed in
  // reverse order, so Manager goes first.
  TORUDefaultSettings Defaults;
  TORUValuationSettingsManager Manager;
  std::vector<std::string> Errors;
};

// A unit let from the valuation date for 25 years at 10,000 a year, paid
// quarterly, with an ERV of 10,000 and no growth.
struct Fixture {
  // Members are built top down, so the clock already reads 1 Sep 2006 when the root and the unit
  // are made, and the guards are destroyed after the root.
  FormatSettingsGuard formats;
  ClockGuard clock{D(2006, 9, 1)};
  Root root;
  TORUTenancy* tenancy = nullptr;

  // The lease of 300 months runs to 31 Aug 2031, fifteen years past the root's end date. Renewal
  // is off here; tests that need income for ever switch it on.
  explicit Fixture(TValType iType = vtDCF, TAdvanceOrArrears iTiming = pdInAdvance) {
    tenancy = new TORUTenancy(&root);
    root.AddChild(tenancy, -1);
    tenancy->UnitAddressName = "Unit 1";
    tenancy->SetLeaseStart(D(2006, 9, 1));
    tenancy->SetLeaseLengthInMonths(300);
    tenancy->SetReviewPatternInYears(5);
    tenancy->SetCurrentRentPA(Currency(10000.0));
    tenancy->ERV()->SetAmountUnweighted(Currency(10000.0));
    tenancy->RentInAdvanceOrArrears = iTiming;
    tenancy->PaymentsMade = pmQuarterly;
    tenancy->SetValuationType(iType);
    tenancy->ERV()->SetUseGrowth(false);
    tenancy->TenValSets()->SetDiscountRate(0.1);
    tenancy->TenValSets()->SetRenewLease(false);
  }

  // A period of the run's grid, filled by the tenancy.
  std::unique_ptr<TORUTenancyCashflowPeriod> Fill(TDateTime iStart, TDateTime iEnd, int iNumber,
                                                  bool iExtra = false) {
    // The period is given its settings, type, dates, number and unit before the tenancy fills it.
    // The end date is the last day included: the year from 1 Sep 2006 ends on 31 Aug 2007. The
    // result points at the fixture's settings and unit, so it must not be used after the fixture
    // is gone.
    auto period = std::make_unique<TORUTenancyCashflowPeriod>();
    period->SetGlobalSettings(&root.Global());
    period->SetValuationType(tenancy->ValuationType());
    period->SetStartDate(iStart);
    period->SetEndDate(iEnd);
    period->SetPeriodNumber(iNumber);
    period->SetExtraPeriod(iExtra);
    period->SetORUObject(tenancy);
    tenancy->SetUpNewCashflowForPeriod(*period);
    return period;
  }
};

TEST(TenancyCashflow, PreparationRaisesAnERVEqualToTheRentByATenthOfAPenny) {
  Fixture f;
  EXPECT_TRUE(f.tenancy->PrepareForValuation()) << "the children's answer: none failed";
  // Currency counts in ten-thousandths: 10,000 is 100,000,000 raw, and the extra 10 is 0.001.
  EXPECT_EQ(f.tenancy->ERV()->Amount().Raw(), 100000010) << "10,000.001";
  EXPECT_TRUE(f.root.Errors.empty());
  EXPECT_NE(f.tenancy->EventList()->GetLeaseStart(), nullptr) << "the events are built";
}

TEST(TenancyCashflow, QuarterlyRentBooksAQuarterAtEveryPaymentDate) {
  Fixture f;
  f.tenancy->PrepareForValuation();
  auto year = f.Fill(D(2006, 9, 1), D(2007, 8, 31), 0);
  // Paid in advance, the first quarter falls on the lease start itself, and 1 Sep 2007 belongs to
  // the next period, which leaves four payments of 10,000 / 4.
  ASSERT_EQ(year->NumberOfRentAtDates(), 4);
  const TDateTime dates[] = {D(2006, 9, 1), D(2006, 12, 1), D(2007, 3, 1), D(2007, 6, 1)};
  for (int i = 0; i < 4; ++i) {
    const TORURentAtDate& r = *year->RentAtDate(i);
    EXPECT_EQ(r.Date(), dates[i]) << "payment " << i;
    EXPECT_DOUBLE_EQ(r.GetRent(), 2500) << "payment " << i;
    EXPECT_DOUBLE_EQ(r.RentTopSlice(), 0) << "the rent does not exceed the base rent";
    EXPECT_DOUBLE_EQ(r.KnownRent, 2500) << "the lease start has passed";
    EXPECT_DOUBLE_EQ(r.HardCoreRate, 0.1) << "a DCF run discounts at the set's discount rate";
  }
  EXPECT_DOUBLE_EQ(year->GetNetIncome(), 10000);
  EXPECT_EQ(year->Descriptions().size(), 1u) << "the lease start of the period";
}

TEST(TenancyCashflow, TheExitPeriodBooksNoRentButBuildsTheIncomeChanges) {
  Fixture f;
  f.tenancy->PrepareForValuation();
  // Filling the extra period builds the income changes as a side effect, so a test that fills it
  // need not ask for them separately.
  auto exit = f.Fill(D(2016, 9, 1), D(2017, 8, 31), 10, true);
  EXPECT_EQ(exit->NumberOfRentAtDates(), 0);
  EXPECT_GT(f.tenancy->IncomeChanges()->NumberOfIncomeChanges(), 0);
}

// With balancing payments in an IRR run the payments are cut at the
// transactions and the lease dates.
TEST(TenancyCashflow, BalancingPaymentsInAnIRRRun) {
  // The quarter day in both cases is 1 December. Bought on 21 November with rent in advance, the
  // seller already holds the rent for the 10 days left: +273.79. Bought on 21 December with rent
  // in arrears, the buyer will collect 20 days that were the seller's: -547.57.
  struct Case {
    const char* name;  // a hand calculation from the payment dates
    TAdvanceOrArrears timing;
    TDateTime valuationDate;
    double purchase;
  } cases[] = {
      {"in advance, 10 days before a quarter day: rent x 10 / 365.25", pdInAdvance, D(2006, 11, 21),
       10000 * 10 / 365.25},
      {"in arrears, 20 days after a quarter day: minus rent x 20 / 365.25", pdInArrears, D(2006, 12, 21),
       -10000 * 20 / 365.25},
  };
  for (const Case& c : cases) {
    Fixture f(vtIRR, c.timing);
    f.root.Global().SetBalancingPayments(true);
    f.root.Global().SetValuationDate(c.valuationDate);
    f.tenancy->PrepareForValuation();
    EXPECT_NEAR(f.tenancy->GetPurchaseBalancingPayment(), c.purchase, 1e-9) << c.name;
    auto first = f.Fill(c.valuationDate, c.valuationDate + 90, 0);
    EXPECT_NEAR(first->GetBalancingPayments(), c.purchase, 1e-9) << c.name << ": booked in period 0";
  }
}

// The settings a set-up reads are those the tenancy's file has then: after a
// move to another file, and after its file's settings were replaced.
TEST(TenancyCashflow, ASetUpReadsTheSettingsTheTenancysFileHasThen) {
  // 21 November is 10 days before the 1 December payment, so a file with balancing payments gives
  // 273.79 and one without gives 0; the amount shows whose settings were read.
  const TDateTime valuationDate = D(2006, 11, 21);
  const double purchase = 10000 * 10 / 365.25;
  Fixture f(vtIRR);
  f.root.Global().SetValuationDate(valuationDate);
  f.tenancy->PrepareForValuation();
  Root other;
  other.Global().SetValuationDate(valuationDate);
  other.Global().SetBalancingPayments(true);
  {
    // One set-up scope stays open across the move, so the two fills must differ within a single
    // set-up. PrepareForValuation is not run again.
    TORUSetUpScope setUp;
    EXPECT_EQ(f.Fill(valuationDate, valuationDate + 90, 0)->GetBalancingPayments(), 0);
    f.root.RemoveReferenceToChild(f.tenancy, false);
    other.AddChild(f.tenancy, -1);
    EXPECT_NEAR(f.Fill(valuationDate, valuationDate + 90, 0)->GetBalancingPayments(), purchase, 1e-9)
        << "moved to a file with balancing payments";
  }
  // The new settings object does not take over the old one's values, so the valuation date is
  // given again, while balancing payments are left as they come.
  auto* replaced = new TORUGlobalValuationSettings(&other.Manager);
  replaced->SetValuationDate(valuationDate);
  other.Manager.LinkChild(replaced);
  ASSERT_EQ(other.GlobalValuationSettings(), replaced);
  TORUSetUpScope setUp;
  EXPECT_EQ(f.Fill(valuationDate, valuationDate + 90, 0)->GetBalancingPayments(), 0)
      << "the replacing settings have none";
}

TEST(TenancyCashflow, BreakClauseBooksTheIncentiveWhileNotTakenAndThePenaltyOnceTaken) {
  for (bool taken : {false, true}) {
    Fixture f;
    f.tenancy->PrepareForValuation();
    // The break is added after PrepareForValuation has built the event list, and falls on the
    // first day of period 2. The two outcomes carry opposite signs: +1,000 while not taken, -3,000
    // once taken.
    auto* option = new TORUBreakClauseEvent(f.tenancy->EventList());
    option->SetEventDate(D(2008, 9, 1));
    option->IncentiveToStay = "1000";
    option->PenaltyOnBreaking = "3000";
    option->ActivateBreakClause = taken;
    f.tenancy->EventList()->AddANewEvent(option);
    auto period = f.Fill(D(2008, 9, 1), D(2009, 8, 31), 2);
    EXPECT_DOUBLE_EQ(period->GetRevenueAdjustmentsBreakClause(), taken ? -3000 : 1000) << "taken " << taken;
  }
}

}  // namespace

namespace {

TEST(TenancyCashflow, AUnitSoldInsideThePeriodCarriesItsNetSalePrice) {
  Fixture f(vtIRR);
  // The sale lies in the second year, so the first must show no price. Net income less gross rent
  // leaves the sale alone: 100,000 x (1 - 0.02) = 98,000.
  f.tenancy->SellTenancyEarly = true;
  f.tenancy->TenancySaleDate = D(2008, 3, 1);
  f.tenancy->TenancySalePrice = 100000;
  f.tenancy->TenancySaleCosts = 0.02;
  f.tenancy->PrepareForValuation();
  auto before = f.Fill(D(2006, 9, 1), D(2007, 8, 31), 0);
  auto during = f.Fill(D(2007, 9, 1), D(2008, 8, 31), 1);
  EXPECT_DOUBLE_EQ(before->OwnSalePrice(), 0);
  EXPECT_DOUBLE_EQ(during->OwnSalePrice(), 100000);
  EXPECT_DOUBLE_EQ(during->SaleCosts(), 0.02);
  EXPECT_NEAR(during->GetNetIncome() - during->GetGrossRent(), 98000, 1e-9);
}

TEST(TenancyCashflow, NoPaymentIsBookedOnOrAfterThePropertySaleDate) {
  Fixture f;
  // The sale date equals the third of the year's four payment dates, so the count of 2 also
  // settles that the day of sale itself is excluded.
  f.tenancy->SetPropertySaleDate(D(2007, 3, 1));
  f.tenancy->SetUsePropertySaleDate(true);
  f.tenancy->PrepareForValuation();
  auto year = f.Fill(D(2006, 9, 1), D(2007, 8, 31), 0);
  EXPECT_EQ(year->NumberOfRentAtDates(), 2) << "1 Sep and 1 Dec 2006";
}

}  // namespace

namespace {

// The exit of the standard tenancy: 10,000 a year for ever from the day after
// the end date at the 10% exit rate, discounted over the ten years.
TEST(TenancyCashflow, TheExitValueIsAPerpetuityOfTheRentAtTheExitRate) {
  Fixture f;
  // The perpetuity is 10,000 / 0.1 = 100,000, and ten years' discount makes it 100,000 / 2.5937 =
  // 38,554. Renewal has to be on, since the lease itself ends in 2031.
  f.tenancy->TenValSets()->SetExitCapRate(0.1);
  f.tenancy->TenValSets()->SetHardcoreRate(0.1);
  f.tenancy->TenValSets()->SetRenewLease(true);
  f.tenancy->TenValSets()->SetNewLeaseLengthSameAsOld(true);
  f.root.Global().SetCashflowPeriods(vpTWELVEMONTHLY);
  f.root.Global().SetValuationInAdvanceOrArrears(valInArrears);
  f.tenancy->PrepareForValuation();
  // No period is filled in this test, so the income changes are built explicitly before the values
  // are asked for.
  f.tenancy->GetIncomeChangesDuringCashflowSetUp();
  std::unique_ptr<TORUResidual> exit = f.tenancy->GetResidualObject();
  ASSERT_NE(exit, nullptr);
  EXPECT_NEAR(exit->GetValueNoDiscount(), 100000, 0.5);
  EXPECT_NEAR(exit->GetValueDiscounted(), 100000 / std::pow(1.1, 10), 0.5);
  EXPECT_NEAR(f.tenancy->GetTradValueForDateForRate(D(2016, 9, 2), 0.1), 100000, 0.5);
}

TEST(TenancyCashflow, AUnitSoldWithinTheHoldPeriodHasNoExitValue) {
  Fixture f(vtIRR);
  f.tenancy->SellTenancyEarly = true;
  // The sale precedes the end date of 1 Sep 2016, so the exit is null, not an object worth 0.
  f.tenancy->TenancySaleDate = D(2010, 3, 1);
  f.tenancy->PrepareForValuation();
  EXPECT_EQ(f.tenancy->GetResidualObject(), nullptr);
}

}  // namespace

namespace {

// The standard portfolio's tenancy over a hold period of 120 months from
// 1 Sep 2006: its own periods on the grid plus its exit value, all at 10%,
// come to the regression suite's pinned DCF values.
TEST(TenancyCashflow, StandardTenancyThroughItsPeriodsAndItsExit) {
  // Yearly in arrears the total is 10,000 / 0.1, and in advance 1.1 times that. Quarterly, the
  // period rate is 1.1^0.25 - 1 = 2.41137%, so 2,500 / 0.0241137 = 103,676 in arrears, and one
  // payment of 2,500 more in advance.
  struct Case {
    const char* name;  // the regression suite's pinned DCF value
    TValuationPeriod basis;
    TValuationAdvanceOrArrears timing;
    double expected;
  } cases[] = {
      {"12-monthly in arrears", vpTWELVEMONTHLY, valInArrears, 100000},
      {"12-monthly in advance", vpTWELVEMONTHLY, valInAdvance, 110000},
      {"3-monthly in arrears", vpTHREEMONTHLY, valInArrears, 103676},
      {"3-monthly in advance", vpTHREEMONTHLY, valInAdvance, 106176},
  };
  for (const Case& c : cases) {
    Fixture f;
    TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
    set.SetHardcoreRate(0.1);
    set.SetTopsliceRate(0.1);
    set.SetExitCapRate(0.1);
    set.SetRenewLease(true);
    set.SetNewLeaseLengthSameAsOld(true);
    TORUGlobalValuationSettings& global = f.root.Global();
    global.SetHoldPeriod(120);
    global.SetCashflowPeriods(c.basis);
    global.SetValuationInAdvanceOrArrears(c.timing);
    f.tenancy->PrepareForValuation();
    TORUSetOfPaymentPeriods grid;
    TORUCashflowDates::SetUpCashflowPeriods(global.ValuationDate(), global.EndDate(), c.basis, grid);
    double value = 0;
    for (int p = 0; p < grid.NumberOfPaymentPeriods(); ++p)
      value += f.Fill(grid.StartDate(p), grid.EndDate(p), p)->GetDiscountedNetIncomeWithoutLoans();
    const int extra = grid.NumberOfPaymentPeriods();
    // The extra period takes the number after the grid's last row and starts the day after the end
    // date. It is filled before the exit is asked for, because filling it builds the income
    // changes.
    value += f.Fill(global.EndDate() + 1, EncodeDate(9999, 1, 1), extra, true)
                 ->GetDiscountedNetIncomeWithoutLoans();
    std::unique_ptr<TORUResidual> exit = f.tenancy->GetResidualObject();
    ASSERT_NE(exit, nullptr) << c.name;
    value += exit->GetValueDiscounted();
    EXPECT_EQ(std::nearbyint(value), c.expected) << c.name << ": found " << value;
  }
}

}  // namespace

namespace {

TEST(TenancyCashflow, SlicesOfAReversionaryTenancyTakeTheRatesOfTheirPlace) {
  struct Case {
    const char* name;  // the split-yield rules for a tenancy below its ERV
    bool dualRates;
    TTradValuationMethod method;
    double firstRate, secondRate;
  } cases[] = {
      {"split yields off: the hardcore rate throughout", false, tvmdTERMANDREVERSION, 0.05, 0.05},
      {"layers: hard core, then the top slice above the rent", true, tvmdHARDCORE, 0.05, 0.08},
      {"term and reversion: the term, then the reversion from the review", true, tvmdTERMANDREVERSION, 0.06,
       0.07},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The four rates differ so that the one picked shows. Layers give 10,000 and the 2,000 above
    // it; term and reversion give 10,000 until the 2011 review and 12,000 from then on.
    f.tenancy->ERV()->SetAmountUnweighted(Currency(12000.0));
    TORUTenancyValuationSettings& set = *f.tenancy->TenValSets();
    set.SetUseDualRates(c.dualRates);
    set.SetTraditionalValuationMethod(c.method);
    set.SetHardcoreRate(0.05);
    set.SetTopsliceRate(0.08);
    set.SetTermRate(0.06);
    set.SetReversionRate(0.07);
    f.tenancy->PrepareForValuation();
    f.tenancy->GetIncomeChangesDuringCashflowSetUp();
    auto node = BuildTraditionalValueForTenancyFromDate(*f.tenancy, nullptr, true, D(2006, 9, 1), 407966);
    ASSERT_EQ(node->NumberOfSlices(), 2) << c.name;
    EXPECT_DOUBLE_EQ(node->GetSlice(0)->AnnualRate(), c.firstRate) << c.name;
    EXPECT_DOUBLE_EQ(node->GetSlice(1)->AnnualRate(), c.secondRate) << c.name;
    EXPECT_GT(node->GetTotalValue(), 0) << c.name;
  }
}

TEST(TenancyCashflow, AQuarterlyRentOnAMonthlyBasisIsValuedQuarterly) {
  Fixture f;
  // The basis is worked out when it is read: once the payment pattern changes, the same slice
  // answers differently without being set again.
  TORUValuationSlice slice;
  slice.ORUObject = f.tenancy;
  slice.SetCashflowPeriods(vpMONTHLY);
  EXPECT_EQ(slice.CashflowPeriods(), vpTHREEMONTHLY);
  f.tenancy->PaymentsMade = pmEnglish;
  EXPECT_EQ(slice.CashflowPeriods(), vpMONTHLY) << "English quarter days stay monthly";
}

}  // namespace

namespace {

// Scripted answers for the test's duration; the previous service comes back.
struct ScriptedUI {
  // The current service is saved before the constructor body replaces it. Tests declare this
  // object before the Fixture, so the script is still installed while the Fixture is torn down.
  std::shared_ptr<IUserInteraction> previous = CurrentUserInteraction();
  std::shared_ptr<TScriptedUserInteraction> ui = std::make_shared<TScriptedUserInteraction>();
  ScriptedUI() { SetUserInteraction(ui); }
  ~ScriptedUI() { SetUserInteraction(previous); }
};

TEST(TenancyCashflow, EquivalentYieldRoundTripsTheValueAtARate) {
  ScriptedUI script;
  Fixture f;
  // With an ERV above the rent the income steps up at the review, so the yield is not simply rent
  // over value and has to be searched for.
  f.tenancy->ERV()->SetAmountUnweighted(Currency(12000.0));
  f.tenancy->TenValSets()->SetHardcoreRate(0.08);
  f.tenancy->PrepareForValuation();
  f.tenancy->GetIncomeChangesDuringCashflowSetUp();
  const double value = TraditionalValueAtRate(*f.tenancy, nullptr, 0.08);
  ASSERT_GT(value, 0);
  std::unique_ptr<TORUTraditionalValueBase> tree =
      SolveTraditionalEquivalentYield(*f.tenancy, false, nullptr, value);
  ASSERT_NE(tree, nullptr);
  EXPECT_NEAR(tree->EquivalentRate(), 0.08, 0.0001);
  EXPECT_NEAR(tree->GetTotalValue(), value, value * 0.00001) << "the tree is left at the solved rate";
  EXPECT_TRUE(script.ui->Flashes().empty());
}

TEST(TenancyCashflow, AnEquivalentYieldThatCannotBeFoundWarnsUnlessWarningsAreOff) {
  for (bool warningsOff : {false, true}) {
    ScriptedUI script;
    Fixture f;
    f.tenancy->PrepareForValuation();
    f.tenancy->GetIncomeChangesDuringCashflowSetUp();
    f.tenancy->SetNoValuationWarnings(warningsOff);
    // No positive rate makes a positive rent worth -1,000, so the search must give up. Switching
    // warnings off silences the message but still returns a tree.
    std::unique_ptr<TORUTraditionalValueBase> tree =
        SolveTraditionalEquivalentYield(*f.tenancy, false, nullptr, -1000);
    ASSERT_NE(tree, nullptr) << "the tree is answered at the last rate tried";
    EXPECT_EQ(script.ui->Flashes().size(), warningsOff ? 0u : 1u);
    if (!warningsOff) {
      EXPECT_EQ(script.ui->Flashes()[0], "Cannot calculate an accurate enough Equivalent Yield");
    }
  }
  Fixture f;
  f.tenancy->PrepareForValuation();
  EXPECT_THROW(SolveTraditionalEquivalentYield(*f.tenancy, false, nullptr, 0), EZeroDivide)
      << "no miss against a target of 0";
}

}  // namespace

namespace {

// A renewal as long as the old lease takes its length from the dates; the
// lease end the user gave is neither moved in the file nor in the events.
TEST(TenancyCashflow, RenewingLikeTheOldLeaseKeepsAnOddLeaseEnd) {
  Fixture f;
  // From 1 Sep 2006 this is 9 x 12 + 8 = 116 whole months and 10 days. An end rebuilt from 116
  // months would be 30 Apr 2016, so the date and the month count are checked separately.
  f.tenancy->SetLeaseEnd(D(2016, 5, 10));  // 9 years 8 months and 10 days
  f.tenancy->TenValSets()->SetRenewLease(true);
  f.tenancy->TenValSets()->SetNewLeaseLengthSameAsOld(true);
  f.tenancy->PrepareForValuation();
  EXPECT_EQ(f.tenancy->LeaseEnd(), D(2016, 5, 10));
  EXPECT_EQ(f.tenancy->LeaseLengthInMonths(), 116);
  TORUEvent* end = f.tenancy->EventList()->GetNextLeaseEndAfterDate(D(2006, 9, 1));
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::trunc(end->EventDate()), D(2016, 5, 10));
}

}  // namespace
