/*
 * Checks the annuity functions and TORULoan: first the loan's terms, saving and rate look-ups,
 * then whole runs over a grid of cashflow periods. AddLoan puts a loan under a CostRoot, RunLoan
 * prepares it and takes it through the grid, and the tests read interest, capital and principal
 * from the records left in each LoanPeriod. A run carries state from one period to the next, such
 * as the principal left, and uses up queued early repayments, so rate changes and repayments are
 * added before it starts. The annuity functions give payments as negative amounts, while the
 * records hold interest and capital as positive ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/costs/ORULoan.h"
#include "model/costs/ORULoanMaths.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/model/costs/CostTestSupport.h"

namespace {

using kestro_test::CostRoot;
using kestro_test::Day;
using kestro_test::FixedDay;
using kestro_test::LoanPeriod;
using kestro_test::PeriodGrid;

// Runs the loan through every period of the grid; answers the grid.
std::vector<std::unique_ptr<LoanPeriod>> RunLoan(TORULoan& ALoan, TValuationPeriod AType, TDateTime AStart,
                                                 TDateTime AEnd) {
  auto grid = PeriodGrid(AType, AStart, AEnd);
  // Done once, before the first period; calling it between periods would start the loan afresh in
  // the middle of a run.
  ALoan.PrepareForValuation();
  for (auto& p : grid) {
    LoanPeriod& period = *p;
    // The loan asks the callback for a new record whenever it has something to book, and the
    // period keeps that record. The answer is the principal still owed after the period, stored
    // here for the tests to read.
    period.PrincipalRemaining = ALoan.SetUpNewCashflowForPeriod(period, [&period] { return period.Add(); });
  }
  // The periods own their records, so a caller that keeps pointers to records must keep the grid
  // as well.
  return grid;
}

// A loan of the root with its terms.
TORULoan* AddLoan(CostRoot& ARoot, double APrincipal, double ARate, TLoanType AType, TDateTime AReceived,
                  TDateTime AFirstPayment, int AMonths = 1) {
  // RePayOverHoldPeriod is left at its default of true, so these loans are repaid over the root's
  // hold period unless a test says otherwise.
  TORULoan* loan = ARoot.Add<TORULoan>();
  loan->SetPrincipal(APrincipal);
  loan->SetAnnualInterestRate(ARate);
  loan->SetLoanType(AType);
  loan->SetLoanRecievedDate(AReceived);
  loan->SetFirstPaymentDate(AFirstPayment);
  loan->SetMonthsBetweenRepayments(AMonths);
  return loan;
}

// Adds up only the capital parts of the payments. Amounts received and lump sums repaid early are
// not in LoanCapital and so do not count.
double CapitalRepaid(const std::vector<std::unique_ptr<LoanPeriod>>& AGrid) {
  double capital = 0;
  for (const auto& p : AGrid) capital += p->Sum(&TORULoanAtDate::LoanCapital);
  return capital;
}

}  // namespace

TEST(AnnuityRoutines, MatchHandCalculations) {
  // The sum lent, pv, is positive; payments and a balance left at the end, fv, are negative.
  // Payments are numbered from 1, so per runs from 1 to n.
  struct Case {
    const char* name;
    double rate;
    int per, n;
    double pv, fv, payment, interest;
  };
  // The last quarterly payment shows the split: 3,848.83 / 1.025 = 3,754.95 is the capital still
  // owed, and the other 93.87 is interest. The balloon case is a loan of 250,000 repaid in full,
  // 2,651.64 a month, plus 1,041.67 interest on the 250,000 that stays owing, together 3,693.30.
  const Case cases[] = {
      // payment = pv r / (1 - (1+r)^-n); interest of payment 1 = -pv r
      {"5% monthly over 10 years, first payment", 0.05 / 12, 1, 120, 100000, 0, -1060.6551523907,
       -416.6666666667},
      {"10% quarterly over 5 years, last payment", 0.025, 20, 20, 60000, 0, -3848.8277240685, -93.8738469285},
      {"no interest: capital spread evenly", 0, 3, 4, 1000, 0, -250, 0},
      {"balloon of 250,000 left at the end", 0.05 / 12, 1, 120, 500000, -250000, -3693.3045476436,
       -2083.3333333333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(AnnuityPayment(c.rate, c.n, c.pv, c.fv), c.payment, 1e-6);
    EXPECT_NEAR(AnnuityInterestPart(c.rate, c.per, c.n, c.pv, c.fv), c.interest, 1e-6);
    EXPECT_NEAR(AnnuityCapitalPart(c.rate, c.per, c.n, c.pv, c.fv) +
                    AnnuityInterestPart(c.rate, c.per, c.n, c.pv, c.fv),
                c.payment, 1e-9);
  }
}

// A payment number below 1 or above n, or a schedule without payments, gives 0 and not an error,
// so callers need no range check of their own.
TEST(AnnuityRoutines, AnswerZeroOutsideTheSchedule) {
  EXPECT_EQ(AnnuityPayment(0.01, 0, 1000, 0), 0) << "no payments";
  EXPECT_EQ(AnnuityInterestPart(0.01, 0, 12, 1000, 0), 0) << "payment 0";
  EXPECT_EQ(AnnuityCapitalPart(0.01, 13, 12, 1000, 0), 0) << "past the last payment";
  // Raising 1 + 1e308 to the 12th power goes beyond the range of a double; the answer must be 0
  // and not an infinity or NaN.
  EXPECT_EQ(AnnuityPayment(1e308, 12, 1000, 0), 0) << "overflow";
}

TEST(Loan, NewLoanTakesItsDefaults) {
  FixedDay day;
  CostRoot root;
  // Set before the loan is added, because the new loan takes its discount rate from the root's
  // defaults.
  root.Defaults.SetDiscountRate(0.07);
  TORULoan* loan = root.Add<TORULoan>();
  EXPECT_EQ(loan->LoanType(), ltInterestOnly);
  EXPECT_EQ(loan->MonthsBetweenRepayments(), 1);
  EXPECT_EQ(loan->LoanRecievedDate(), Day(2006, 9, 1));
  EXPECT_EQ(loan->FirstPaymentDate(), Day(2006, 10, 1));
  EXPECT_TRUE(loan->RePayOverHoldPeriod);
  EXPECT_DOUBLE_EQ(loan->DiscountRate, 0.07);
  EXPECT_EQ(LoanTypeTexts(), (std::vector<std::string>{"Amortised", "Interest Only"}));
}

// The fees come on top of the amount received: 1,000,000 + 1% (10,000) + 5,000 = 1,015,000.
// SetPrincipal stores its amount as the amount received, with no fees taken off.
TEST(Loan, PrincipalIncludesTheArrangementFees) {
  FixedDay day;
  CostRoot root;
  TORULoan* loan = root.Add<TORULoan>();
  loan->SetLoanReceived(1000000);
  loan->ArrangementFeePercentage = 0.01;
  loan->ArrangementFeeFixedAmount = 5000;
  EXPECT_DOUBLE_EQ(loan->Principal(), 1015000);
  loan->SetPrincipal(900000);
  EXPECT_DOUBLE_EQ(loan->LoanReceived(), 900000);
}

// Only a rate above 1 raises the question. Yes divides it by 100, so 5.5 becomes 0.055; No keeps
// 5.5, which means 550%.
TEST(Loan, RateAboveOneIsConfirmedAsAPercentage) {
  struct Case {
    const char* name;
    double entered;
    TModalResult answer;
    double stored;
    bool asked;
  };
  const Case cases[] = {
      {"5.5 meant as a percentage", 5.5, TModalResult::mrYes, 0.055, true},
      {"5.5 meant as it stands", 5.5, TModalResult::mrNo, 5.5, true},
      {"a fraction is not questioned", 0.05, TModalResult::mrYes, 0.05, false},
      {"exactly 1 is not questioned", 1, TModalResult::mrYes, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDay day;
    UserInteractionGuard ui;
    // An answer is queued even for the cases that should not ask, so an unwanted question shows up
    // in the dialog count below.
    ui.Scripted()->QueueAnswer(c.answer);
    CostRoot root;
    TORULoan* loan = root.Add<TORULoan>();
    loan->SetAnnualInterestRate(c.entered);
    EXPECT_DOUBLE_EQ(loan->AnnualInterestRate(), c.stored);
    ASSERT_EQ(ui.Scripted()->Dialogs().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(ui.Scripted()->Dialogs()[0].text, "You've entered 550.00%. Do you really mean 5.50% ?");
    }
  }
}

// With No as the standing answer, a question asked during loading would still leave 5.5 in place.
// The rate alone therefore proves nothing, and the empty dialog list is the check that counts.
TEST(Loan, LoadingARateAboveOneAsksNothing) {
  FixedDay day;
  UserInteractionGuard ui;
  ui.Scripted()->SetDefaultAnswer(TModalResult::mrNo);
  TORULoan loan;
  loan.SetAnnualInterestRate(5.5);
  // Drops what setting the rate may have recorded, so that only questions raised by saving and
  // loading are left to find.
  ui.Scripted()->ClearRecords();
  TStringList lines;
  TORUObjectSaver::SaveObject(&loan, lines);
  std::unique_ptr<TORUSaveableObject> copy(TORUObjectLoader::LoadObject(lines));
  auto* loaded = dynamic_cast<TORULoan*>(copy.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->AnnualInterestRate(), 5.5);
  EXPECT_TRUE(ui.Scripted()->Dialogs().empty());
}

TEST(Loan, SaveAndLoadKeepTermsAndRateChanges) {
  FixedDay day;
  TORULoan loan;
  loan.SetPrincipal(50000);
  loan.SetAnnualInterestRate(0.05);
  loan.SetLoanRecievedDate(Day(2006, 9, 2));
  loan.SetLoanType(ltAmortised);
  // With this fee the principal is 51,000 while the amount received stays 50,000. Loading must
  // bring back the second figure and not let the first overwrite it.
  loan.ArrangementFeePercentage = 0.02;
  loan.AddLoanRateDate(Day(2010, 1, 1), 0.07);
  // Added after the later change on purpose: the loaded loan must list 2008 at index 0 and 2010 at
  // index 1.
  loan.AddLoanRateDate(Day(2008, 1, 1), 0.06);
  TStringList lines;
  TORUObjectSaver::SaveObject(&loan, lines);
  EXPECT_NE(lines.Text().find("LoanRecievedDate="), std::string::npos) << lines.Text();
  std::unique_ptr<TORUSaveableObject> copy(TORUObjectLoader::LoadObject(lines));
  auto* loaded = dynamic_cast<TORULoan*>(copy.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->AnnualInterestRate(), 0.05);
  EXPECT_DOUBLE_EQ(loaded->LoanReceived(), 50000) << "the stored amount received wins over Principal";
  EXPECT_EQ(loaded->LoanType(), ltAmortised);
  EXPECT_EQ(loaded->LoanRecievedDate(), Day(2006, 9, 2));
  ASSERT_EQ(loaded->NumberOfRateDates(), 2);
  EXPECT_DOUBLE_EQ(loaded->GetRateDate(0)->Rate, 0.06);
  EXPECT_DOUBLE_EQ(loaded->GetRateDate(1)->Rate, 0.07);
  // An index past the last rate change answers null.
  EXPECT_EQ(loaded->GetRateDate(2), nullptr);
  TStringList again;
  TORUObjectSaver::SaveObject(loaded, again);
  // Saving the loaded loan again must give the same text, which also covers stored values that are
  // not checked one by one above.
  EXPECT_EQ(again.Text(), lines.Text());
}

// A rate change applies from its own date on. The day before still has the initial rate, and no
// rate object is found for it.
TEST(Loan, RatesForDatesAndAsText) {
  FixedDay day;
  TORULoan loan;
  loan.SetAnnualInterestRate(0.05);
  loan.AddLoanRateDate(Day(2015, 3, 1), 0.06);
  EXPECT_DOUBLE_EQ(loan.LoanRateForDate(Day(2015, 2, 28)), 0.05);
  EXPECT_DOUBLE_EQ(loan.LoanRateForDate(Day(2015, 3, 1)), 0.06);
  EXPECT_EQ(loan.LoanRateObjectForDate(Day(2015, 2, 28)), nullptr);
  EXPECT_EQ(loan.GetLoanRatesAsText(), "Initial: 5.00%; From Mar-2015: 6.00%");
}

TEST(Loan, ShortName) {
  FixedDay day;
  TORULoan loan;
  loan.SetPrincipal(250000);
  loan.SetAnnualInterestRate(0.065);
  // The expected amount goes through the same currency formatting as the platform uses, so the
  // check does not depend on the currency settings of the machine. A description, once set,
  // replaces the whole built name.
  EXPECT_EQ(loan.ShortName(),
            "Loan: " + CurrToStrF(Currency(250000.0), TFloatFormat::ffCurrency, 0) + " at 6.50%");
  loan.Description = "Bank";
  EXPECT_EQ(loan.ShortName(), "Bank");
}

// An empty queue answers null, date 0 and amount -1. Repayments come out from the front, so
// removing the 2010 one brings up the 200 of 2011.
TEST(Loan, EarlyRepaymentQueue) {
  TORULoan loan;
  EXPECT_EQ(loan.GetNextReCalc(), nullptr);
  EXPECT_EQ(loan.GetNextReCalcDate(), 0);
  EXPECT_EQ(loan.GetNextReCalcAmountPaidOff(), -1);
  loan.AddLoanReCalc(100, Day(2010, 1, 1));
  loan.AddLoanReCalc(200, Day(2011, 1, 1));
  EXPECT_EQ(loan.GetNextReCalcDate(), Day(2010, 1, 1));
  loan.RemoveNextReCalc();
  EXPECT_EQ(loan.GetNextReCalcAmountPaidOff(), 200);
  // One repayment is still queued at this point, and this call empties the queue.
  loan.Test();
  EXPECT_EQ(loan.NumberOfReCalcs(), 0);
}

TEST(LoanRun, InterestOnlyQuarterlyCosts15000APayment) {
  FixedDay day;
  CostRoot root;
  TORULoan* loan = AddLoan(root, 1000000, 0.06, ltInterestOnly, Day(2006, 9, 2), Day(2006, 12, 2), 3);
  auto grid = RunLoan(*loan, vpTHREEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
  int payments = 0;
  for (const auto& p : grid) {
    for (const auto& r : p->Records) {
      // The amount received and the final repayment are records too, but bear no interest, so they
      // are left out of the count.
      if (r->LoanInterest == 0) continue;
      ++payments;
      EXPECT_DOUBLE_EQ(r->LoanInterest, 15000) << DateToStr(r->Date());
      EXPECT_EQ(r->LoanCapital, 0);
    }
  }
  // Quarterly from 2 December 2006, the 40th payment falls on 2 September 2016, a day after the
  // hold ends; it is booked in the extra period. Each one is 1,000,000 * 0.06 * 3 / 12 = 15,000.
  EXPECT_EQ(payments, 40);
  const LoanPeriod& first = *grid.front();
  ASSERT_FALSE(first.Records.empty());
  EXPECT_DOUBLE_EQ(first.Records[0]->Principal, 1000000);
  EXPECT_EQ(first.Descriptions().at(0), "Principal Received " + loan->ShortName());
  // The grid ends with an extra period after the hold. An interest-only loan pays its principal
  // back there, on the first day, as a negative amount and as the last record.
  const LoanPeriod& extra = *grid.back();
  ASSERT_TRUE(extra.ExtraPeriod());
  ASSERT_FALSE(extra.Records.empty());
  EXPECT_DOUBLE_EQ(extra.Records.back()->Principal, -1000000);
  EXPECT_EQ(extra.Records.back()->Date(), extra.StartDate());
  EXPECT_EQ(extra.PrincipalRemaining, 0);
}

// Monthly periods from 1 September 2006; 100,000 at 5% repaid monthly over the ten-year hold.
TEST(LoanRun, RemainingPrincipalOfAnAmortisedLoan) {
  FixedDay day;
  CostRoot root;
  // The global period length is set to match the grid that the loan is run over.
  root.Global()->SetCashflowPeriods(vpMONTHLY);
  TORULoan* loan = AddLoan(root, 100000, 0.05, ltAmortised, Day(2006, 9, 2), Day(2006, 10, 2));
  auto grid = RunLoan(*loan, vpMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
  struct Case {
    int period;
    double cents;
  };
  // The remaining principal of the loan cases, in pence.
  for (const Case c : {Case{24, 8378056}, Case{36, 7504330}, Case{60, 5620487}}) {
    // The first period holds only the receipt of the loan, since payment 1 falls on 2 October.
    // Period 24 therefore ends with 24 payments made, and the index can be read as a number of
    // payments. Rounding to whole pence allows an exact comparison.
    EXPECT_EQ(std::nearbyint(grid.at(static_cast<size_t>(c.period))->PrincipalRemaining * 100), c.cents)
        << "period " << c.period;
  }
  EXPECT_NEAR(CapitalRepaid(grid), 100000, 1e-6) << "the capital parts repay the loan";
  EXPECT_NEAR(grid.back()->PrincipalRemaining, 0, 1e-6);
}

// 60,000 at 10% over 20 quarterly payments; the rate moves to 8% after payment 8.
TEST(LoanRun, RateChangeRestartsTheAmortisation) {
  FixedDay day;
  CostRoot root;
  // The hold period must end with the grid: from 1 December 2006 to 1 September 2011 there are 20
  // quarterly dates, the last of them one day after the end.
  root.Global()->SetEndDate(Day(2011, 8, 31));
  TORULoan* loan = AddLoan(root, 60000, 0.1, ltAmortised, Day(2006, 9, 1), Day(2006, 12, 1), 3);
  loan->AddLoanRateDate(Day(2008, 10, 1), 0.08);
  auto grid = RunLoan(*loan, vpTHREEMONTHLY, Day(2006, 9, 1), Day(2011, 8, 31));
  // These pointers belong to the records in the grid, which stays alive until the end of the test.
  std::vector<const TORULoanAtDate*> payments;
  for (const auto& p : grid)
    for (const auto& r : p->Records)
      if (r->LoanInterest != 0) payments.push_back(r.get());
  ASSERT_EQ(payments.size(), 20u) << "19 inside the hold and the first after it";
  // Payment 8 falls on 1 September 2008, the last one before the change on 1 October. What is owed
  // after it is the starting sum of the new schedule.
  const double afterEight = payments[7]->LoanPrincipalRemaining;
  const double levelBefore = AnnuityPayment(0.025, 20, 60000, 0);
  EXPECT_NEAR(payments[0]->LoanCapital + payments[0]->LoanInterest, -levelBefore, 1e-6);
  // Twelve of the 20 payments are left, at 0.08 / 4 = 0.02 a quarter. The sign is turned below
  // because the annuity function answers negative payments.
  const double levelAfter = AnnuityPayment(0.02, 12, afterEight, 0);
  EXPECT_NEAR(payments[8]->LoanCapital + payments[8]->LoanInterest, -levelAfter, 1e-6);
  // The change falls within the quarter, yet payment 9 bears the new rate for the whole of it.
  EXPECT_NEAR(payments[8]->LoanInterest, afterEight * 0.02, 1e-6);
  EXPECT_NEAR(payments.back()->LoanPrincipalRemaining, 0, 1e-6);
  EXPECT_TRUE(loan->GetRateDate(0)->Triggered);
}

// With 24 months between payments, a whole-number 12 / 24 would give 0 payments a year; dividing
// by that would leave infinities or NaN in the records.
TEST(LoanRun, IntervalsOverAYearNeverDivideByZero) {
  for (TLoanType type : {ltInterestOnly, ltAmortised}) {
    SCOPED_TRACE(type == ltAmortised ? "amortised" : "interest only");
    FixedDay day;
    CostRoot root;
    TORULoan* loan = AddLoan(root, 100000, 0.05, type, Day(2006, 9, 1), Day(2008, 9, 1), 24);
    auto grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
    for (const auto& p : grid) {
      for (const auto& r : p->Records) {
        EXPECT_TRUE(std::isfinite(r->LoanInterest) && std::isfinite(r->LoanCapital)) << DateToStr(r->Date());
      }
      EXPECT_TRUE(std::isfinite(p->PrincipalRemaining));
    }
    if (type == ltInterestOnly) {
      // The first payment, on 1 September 2008, opens the third yearly period and carries 100,000
      // * 0.05 * 2 = 10,000.
      EXPECT_DOUBLE_EQ(grid.at(2)->Sum(&TORULoanAtDate::LoanInterest), 10000)
          << "two years' interest a payment";
    }
  }
}

TEST(LoanRun, EarlyRepaymentRestartsTheSchedule) {
  FixedDay day;
  CostRoot root;
  // Paid mid-month, the one payment after the hold (15 Sep 2016) is alone in the exit period.
  TORULoan* loan = AddLoan(root, 100000, 0.05, ltAmortised, Day(2006, 9, 1), Day(2006, 10, 15));
  loan->AddLoanReCalc(20000, Day(2011, 9, 15));
  auto grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
  EXPECT_EQ(loan->NumberOfReCalcs(), 0) << "applied once";
  // The 20,000 repaid early is not booked as capital, so the capital parts add up to 100,000 -
  // 20,000 = 80,000.
  EXPECT_NEAR(CapitalRepaid(grid), 80000, 1e-6) << "the rest is amortised over the payments left";
  EXPECT_NEAR(grid.back()->PrincipalRemaining, 0, 1e-6);
}

// Over a hold from 1 Sep 2006 to 1 Sep 2016 a monthly schedule from 1 Oct 2006
// has 121 dates: 120 up to the end date and 1 Oct 2016 after it. The exit
// period (from 1 Sep 2016) books only its first one; the annuity still runs
// over all 121.
TEST(LoanRun, TheExitPeriodCarriesOnePaymentAfterTheHold) {
  const struct {
    const char* name;
    TLoanType type;
  } cases[] = {{"interest only", ltInterestOnly}, {"amortised", ltAmortised}};
  for (const auto& c : cases) {
    FixedDay day;
    CostRoot root;
    TORULoan* loan = AddLoan(root, 75000, 0.06, c.type, Day(2006, 9, 1), Day(2006, 10, 1));
    auto grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
    EXPECT_EQ(loan->PaymentDates().GetNumberOfPaymentsInHoldPeriod(), 121) << c.name;
    int payments = 0;
    std::vector<TDateTime> inExit;
    for (const auto& p : grid) {
      for (const auto& r : p->Records) {
        if (r->LoanInterest == 0) continue;
        ++payments;
        if (p->ExtraPeriod()) inExit.push_back(r->Date());
      }
    }
    EXPECT_EQ(payments, 120) << c.name;
    EXPECT_EQ(inExit, std::vector<TDateTime>{Day(2016, 9, 1)}) << c.name;
    if (c.type == ltAmortised) {
      const double r = 0.06 / 12;
      // This is the capital part of payment 1 on a level annuity. Over 121 payments it is about
      // 452.63; over 120 it would be about 457.65, so the check tells the two lengths apart.
      const double firstCapital = 75000 * r / (std::pow(1 + r, 121) - 1);
      // Record 0 is the receipt of the loan on 1 September 2006; the first payment comes after it.
      EXPECT_NEAR(grid.front()->Records.at(1)->LoanCapital, firstCapital, 1e-9)
          << "annuity over 121 payments";
    }
  }
}

// A sale that repays the whole principal: the period's later payment dates
// are still booked, on no principal; later periods book nothing.
TEST(LoanRun, AFullEarlyRepaymentBooksThePeriodsRemainingDatesOnNoPrincipal) {
  FixedDay day;
  CostRoot root;
  TORULoan* loan = AddLoan(root, 100000, 0.06, ltInterestOnly, Day(2006, 9, 1), Day(2006, 10, 1));
  loan->AddLoanReCalc(100000, Day(2008, 3, 15));
  auto grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
  const LoanPeriod& second = *grid.at(1);
  // The second year has twelve payment dates. The seven from 1 September to 1 March come before
  // the sale and bear 100,000 * 0.06 / 12 = 500 each; the other five are booked with 0.
  ASSERT_EQ(second.Records.size(), 12u);
  for (const auto& r : second.Records) {
    const bool beforeSale = r->Date() < Day(2008, 3, 15);
    EXPECT_DOUBLE_EQ(r->LoanInterest, beforeSale ? 500 : 0) << DateToStr(r->Date());
  }
  EXPECT_EQ(second.PrincipalRemaining, 0);
  for (size_t i = 2; i < grid.size(); ++i) EXPECT_TRUE(grid[i]->Records.empty()) << "period " << i;
}

TEST(LoanRun, EarlyRepaymentAfterTheLastPaymentKeepsTheRunGoing) {
  FixedDay day;
  CostRoot root;
  TORULoan* loan = root.Add<TORULoan>();
  loan->SetPrincipal(100000);
  loan->SetAnnualInterestRate(0.05);
  loan->SetLoanType(ltAmortised);
  // The loan keeps its own end date of 1 September 2010 and is not stretched over the hold, so the
  // repayment queued for 2012 comes when no payments are left.
  loan->RePayOverHoldPeriod = false;
  loan->SetLoanEndDate(Day(2010, 9, 1));
  loan->SetLoanRecievedDate(Day(2006, 9, 1));
  loan->SetFirstPaymentDate(Day(2006, 10, 1));
  loan->AddLoanReCalc(1000, Day(2012, 1, 1));
  std::vector<std::unique_ptr<LoanPeriod>> grid;
  // The run must get through the years after the loan's end with that repayment still in the
  // queue.
  EXPECT_NO_THROW(grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1)));
  EXPECT_FALSE(grid.empty());
}

// Repaid over a hold ending 1 September 2016: a monthly loan received on
// 1 September 2006 pays 120 times, the last on the end date, and one
// received a day later also 120 times, the last the day after the end date.
TEST(LoanRun, ALoanRepaidOverTheHoldPaysOnceAfterItsLastPaymentWithin) {
  const struct {
    const char* name;
    TDateTime received, first, last;
  } cases[] = {
      {"received on the valuation date", Day(2006, 9, 1), Day(2006, 10, 1), Day(2016, 9, 1)},
      {"received the day after", Day(2006, 9, 2), Day(2006, 10, 2), Day(2016, 9, 2)},
  };
  for (const auto& c : cases) {
    FixedDay day;
    CostRoot root;
    TORULoan* loan = AddLoan(root, 75000, 0.06, ltInterestOnly, c.received, c.first);
    auto grid = RunLoan(*loan, vpTWELVEMONTHLY, Day(2006, 9, 1), Day(2016, 9, 1));
    int payments = 0;
    TDateTime last = 0;
    for (const auto& p : grid) {
      for (const auto& r : p->Records) {
        if (r->LoanInterest == 0) continue;
        ++payments;
        // Overwritten by each payment in turn; it ends as the final date because the periods and
        // their records are read in order.
        last = r->Date();
        EXPECT_DOUBLE_EQ(r->LoanInterest, 375) << c.name;
      }
    }
    // In both cases 119 payments fall before 1 September 2016, and the extra period adds just one,
    // on its first or second day.
    EXPECT_EQ(payments, 120) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

TEST(LoanRun, FillsTheRunsLoanPeriod) {
  FixedDay day;
  CostRoot root;
  TORULoan* loan = AddLoan(root, 1000000, 0.06, ltInterestOnly, Day(2006, 9, 2), Day(2006, 12, 2), 3);
  loan->PrepareForValuation();
  // Uses the period type of a real cashflow run and the overload without a callback, which adds
  // its entries to the period itself.
  TORULoanCashflowPeriod period;
  period.SetGlobalSettings(root.Global());
  period.SetStartDate(Day(2006, 9, 1));
  // The payments of 2 December, 2 March and 2 June fall inside; the one of 2 September 2007 comes
  // after the end. Entry 0 is the receipt, so entry 1 is the first payment.
  period.SetEndDate(Day(2007, 8, 31));
  loan->SetUpNewCashflowForPeriod(period);
  ASSERT_EQ(period.NumberOfLoanAtDates(), 4) << "the amount received and three payments";
  EXPECT_DOUBLE_EQ(period.LoanAtDate(1)->LoanInterest, 15000);
  EXPECT_DOUBLE_EQ(period.LoanPrincipalRemaining, 1000000);
  // A period of another type is left as it was: the loan adds nothing to it.
  TORUCostCashflowPeriod notALoanPeriod;
  loan->SetUpNewCashflowForPeriod(notALoanPeriod);
  EXPECT_EQ(notALoanPeriod.NumberOfChildren(), 0);
}
