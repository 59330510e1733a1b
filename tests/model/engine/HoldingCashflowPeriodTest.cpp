/*
 * Checks the sums that cashflow periods give, on small trees built by hand: a run's period on top,
 * below it portfolio and estate periods, below those the tenancies, costs, ground rents and loans
 * that carry the dated amounts. Amounts go in at the leaves, while prices, cost rates and shares
 * are set on the periods; a figure asked of a period gathers what lies below it. The first tests
 * compare with amounts worked out by hand. The middle ones compare functions that gather several
 * figures in one walk with the functions for the single figures, mostly bit for bit, so a mistake
 * that both sides share would not show. The last ones cover finding children by object, the mark
 * for adjustments and the order of descriptions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUEstateCashflow.h"
#include "model/engine/ORUPortfolioCashflow.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObject.h"
#include "platform/StringList.h"

namespace {

// An estate's period in period 0 of a yearly grid in advance (amounts
// undiscounted): a tenancy netting 10,000, a cost of 1,500, a ground rent of
// 500 and a loan drawdown of 600,000.
struct EstateFixture {
  // Settings and objects are declared before the top period and are therefore destroyed after it.
  // The tree is handed only their addresses, so keep this order when adding members.
  TORUGlobalValuationSettings settings;
  TORUObject portfolio, estate, tenancy, cost, groundRent, loan;
  TORUCashflowPeriod top;
  TORUEstateCashflowPeriod* period = nullptr;

  explicit EstateFixture(TValType iType, bool iExtra = false) {
    settings.SetCashflowPeriods(vpYEARLY);
    // In advance, an amount of period 0 falls on the valuation date itself, where the discount
    // factor is 1 at whatever rate. That lets the tests expect round numbers even from the
    // discounted figures.
    settings.SetValuationInAdvanceOrArrears(valInAdvance);
    top.SetGlobalSettings(&settings);
    top.SetValuationType(iType);
    top.SetExtraPeriod(iExtra);
    // The tree owns the new estate period and the fixture only borrows the pointer, which lasts as
    // long as the top period does.
    period = top.AddEstateCFPeriod(&estate);
    TORURentAtDate* rent = period->AddTenancyCFPeriod(&tenancy)->AddRentAtDate();
    rent->SetRentHardCore(10000);
    period->AddCostCFPeriod(&cost)->AddCostAtDate()->SetCostHardCore(1500);
    period->AddGRCFPeriod(&groundRent)->AddGRAtDate()->SetGRHardCore(500);
    // A drawdown is money coming in. The loan's net is what is paid less what is drawn, here 0 -
    // 600,000 = -600,000, and subtracting that negative net raises the estate's income by 600,000.
    period->AddLoanCFPeriod(&loan)->AddLoanAtDate()->Principal = 600000;
  }
};

TEST(HoldingCashflowPeriod, EstateNetIncomeOfTheWorkedExamples) {
  struct Case {
    const char* name;  // the worked examples of the estate period
    TValType type;
    bool extra;
    // Zero means that no share is set and the whole amount counts: the second case gives the full
    // -460,000 with 0, the third gives half of it with 0.5.
    double percentageOwned;
    // Zero means no price. A purchase price is raised by the purchase costs, 1,000,000 * 1.068 =
    // 1,068,000, and a sale price is lowered by the sale costs, 1,200,000 * 0.98 = 1,176,000.
    double purchasePrice, salePrice;
    // The type of run decides what counts. The DCF case leaves out the loan, since loans are not
    // switched on there. The extra period of an IRR run leaves out the 8,000 of rent, cost and
    // ground rent: its 1,776,000 is the net sale plus the 600,000 drawn.
    double expected;
  } cases[] = {
      {"DCF, loans not included: 10000 - 1500 - 500", vtDCF, false, 0, 0, 0, 8000},
      {"IRR period 0: 8000 - 1,068,000 + 600,000", vtIRR, false, 0, 1000000, 0, -460000},
      {"the same, half owned", vtIRR, false, 0.5, 1000000, 0, -230000},
      {"IRR extra period: 1,176,000 less the loan's net", vtIRR, true, 0, 0, 1200000, 1176000 + 600000},
  };
  for (const Case& c : cases) {
    // Each case gets a tree of its own, as prices, share and type of run stay on the periods once
    // they are set.
    EstateFixture f(c.type, c.extra);
    f.period->SetPurchaseCosts(0.068);
    f.period->SetSaleCosts(0.02);
    f.period->SetPercentageOwned(c.percentageOwned);
    f.period->SetPurchasePrice(c.purchasePrice);
    f.period->SetSalePrice(c.salePrice);
    // Rates such as 0.068 have no exact binary form, so the products may be off in their last
    // digits. Hence a tolerance here, where the whole amounts of other tests are compared
    // directly.
    EXPECT_NEAR(f.period->GetNetIncome(), c.expected, 1e-6) << c.name;
  }
}

TEST(HoldingCashflowPeriod, EstateWithoutLoanLeavesOnlyTheLoanOut) {
  EstateFixture f(vtIRR);
  f.period->SetPurchaseCosts(0.068);
  f.period->SetPurchasePrice(1000000);
  // The purchase still counts without the loan: 8,000 - 1,068,000 = -1,060,000. Only the 600,000
  // drawn is missing from the net income.
  EXPECT_NEAR(f.period->GetNetIncomeWithoutLoan(), 8000 - 1068000, 1e-6);
  // This call has to come after the one without the loan. It shows that leaving the loan out lasts
  // for that one call and does not stay on the tree.
  EXPECT_NEAR(f.period->GetNetIncome(), -460000, 1e-6) << "the loan counts again afterwards";
  EXPECT_DOUBLE_EQ(f.period->GetNetLoan(), -600000);
}

TEST(HoldingCashflowPeriod, DiscountedFiguresSignEachChildByItsKind) {
  // Each kind of child has its own sign in the estate's figure: rent is added, while cost, ground
  // rent and the loan's net are subtracted, which gives 10,000 - 1,500 - 500 = 8,000 before loans.
  EstateFixture f(vtDCF);
  EXPECT_DOUBLE_EQ(f.period->GetDiscountedNetIncomeWithoutLoans(), 8000) << "loans not included";
  // The switch is set on the top period after the tree has been built and still reaches the estate
  // below. With it on, the function counts the loans in spite of its name: 8,000 - (-600,000) =
  // 608,000.
  f.top.SetIncludeLoansInDCF(true);
  EXPECT_DOUBLE_EQ(f.period->GetDiscountedNetIncomeWithoutLoans(), 8000 + 600000);
  // The rate of 10% changes nothing here, because period 0 in advance is discounted by 1.1 to the
  // power 0, which is 1.
  EXPECT_DOUBLE_EQ(f.top.GetDiscountedNetIncomeWithoutLoans(0.1), 8000 + 600000) << "period 0 in advance";
  // The single figures are unsigned by kind: cost, ground rent and principal come back as the
  // positive amounts that were put in, and only the net figures apply the signs.
  EXPECT_DOUBLE_EQ(f.top.GetGrossRent(), 10000);
  EXPECT_DOUBLE_EQ(f.top.GetCosts(), 1500);
  EXPECT_DOUBLE_EQ(f.top.GetGR(), 500);
  EXPECT_DOUBLE_EQ(f.top.GetLoanPrin(), 600000);
}

TEST(HoldingCashflowPeriod, PortfolioSubtractsItsOwnLoansOnlyInIRRRuns) {
  for (TValType type : {vtDCF, vtIRR}) {
    TORUGlobalValuationSettings settings;
    settings.SetCashflowPeriods(vpYEARLY);
    settings.SetValuationInAdvanceOrArrears(valInAdvance);
    TORUObject portfolio, estate, tenancy, loan;
    TORUCashflowPeriod top;
    top.SetGlobalSettings(&settings);
    top.SetValuationType(type);
    // Period 3 is neither the first period nor an extra one, so no purchase or sale is booked and
    // the net income is rent and loan alone.
    top.SetPeriodNumber(3);
    // The loans are switched on for both types of run. The portfolio's plain net income
    // nevertheless leaves its own loan out in the DCF run, so the switch alone does not decide it.
    top.SetIncludeLoansInDCF(true);
    TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(&portfolio);
    p->AddEstateCFPeriod(&estate)->AddTenancyCFPeriod(&tenancy)->AddRentAtDate()->SetRentHardCore(1000);
    TORULoanAtDate* repayment = p->AddLoanCFPeriod(&loan)->AddLoanAtDate();
    repayment->LoanInterest = 300;
    // With the loan's own rate at zero and the rate passed below also zero, nothing is discounted
    // in period 3 and the expected figure stays 1,000 - 300 = 700.
    repayment->LoanRate = 0;
    EXPECT_DOUBLE_EQ(p->GetNetIncome(), type == vtIRR ? 700 : 1000) << "valuation type " << type;
    EXPECT_DOUBLE_EQ(p->GetNetIncomeWithoutLoan(), 1000) << "valuation type " << type;
    // The discounted figure follows the switch and not the type of run: it takes the portfolio's
    // loan off in the DCF run too, where the plain net income above does not.
    EXPECT_NEAR(p->GetDiscountedNetIncomeWithoutLoans(0), 700, 1e-9) << "discounted figures include them";
  }
}

// The walk across a row of portfolio periods gives each period, to the bit,
// its own net incomes with and without its loans: the children summed in
// order, where the order changes the bits, a child missing from one period
// and a period missing from the row.
TEST(HoldingCashflowPeriod, PortfolioNetIncomesAcrossPeriodsAreEachPeriodsOwn) {
  using TPortfolio = TORUPortfolioCashflowPeriod;
  // Near 1e16 neighbouring doubles lie 2 apart, so adding 1 to 1e16 gives 1e16 again. Added in
  // order, the first row gives 1e16, 1e16, 0, 1 and the second gives 1, 1e16, 1e16, 0: the same
  // four rents end at 1 and at 0. A walk that adds them in another order is found out. The empty
  // row stands for the missing period.
  const std::vector<std::vector<double>> rowRents = {{1e16, 1, -1e16, 1}, {1, 1e16, 1, -1e16}, {}, {1e16, 1}};
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpYEARLY);
  settings.SetValuationInAdvanceOrArrears(valInAdvance);
  // The objects are held by pointer, so their addresses stay the same when the vector grows. The
  // periods refer to their objects by address, which a vector of plain objects would break.
  std::vector<std::unique_ptr<TORUObject>> objects;
  auto object = [&objects] { return objects.emplace_back(std::make_unique<TORUObject>()).get(); };
  std::vector<std::unique_ptr<TORUCashflowPeriod>> tops(rowRents.size());
  std::vector<const TPortfolio*> row(rowRents.size(), nullptr);
  for (size_t r = 0; r < rowRents.size(); ++r) {
    // Nothing is built for the empty row: its top stays empty and its entry in the row stays null,
    // which is the gap the walk has to step over.
    if (rowRents[r].empty()) continue;
    tops[r] = std::make_unique<TORUCashflowPeriod>();
    tops[r]->SetGlobalSettings(&settings);
    tops[r]->SetPeriodNumber(static_cast<int>(r));
    tops[r]->SetValuationType(vtIRR);
    TPortfolio* p = tops[r]->AddPortfolioCFPeriod(object());
    for (double rent : rowRents[r])
      p->AddEstateCFPeriod(object())->AddTenancyCFPeriod(object())->AddRentAtDate()->SetRentHardCore(rent);
    p->AddCostCFPeriod(object())->AddCostAtDate()->SetCostHardCore(0.3);
    TORULoanAtDate* repayment = p->AddLoanCFPeriod(object())->AddLoanAtDate();
    // A third of 1e16 has no exact binary form, and the amount is large enough for its place in
    // the summing to show in the last bits.
    repayment->LoanInterest = 1e16 / 3;
    repayment->LoanRate = 0;
    // An IRR run books the portfolio's purchase in period 0, so only this row can show whether the
    // walk takes the period's own price along with the children.
    if (r == 0) {
      p->SetPurchaseCosts(0.05);
      p->SetPurchasePrice(100000.7);
    }
    row[r] = p;
  }
  // The start value of -1 tells an entry that was never written from one set to zero. The missing
  // row must still hold it afterwards.
  std::vector<double> net(row.size(), -1), without(row.size(), -1);
  TPortfolio::GetNetIncomesAndWithoutLoanAcross(row.data(), row.size(), net.data(), without.data());
  // Comparing the bit patterns leaves no tolerance and also tells 0.0 from -0.0, which compare
  // equal as doubles.
  auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  for (size_t r = 0; r < row.size(); ++r) {
    if (!row[r]) {
      EXPECT_EQ(net[r], -1) << "row " << r << " has no period: left alone";
      continue;
    }
    EXPECT_EQ(bits(net[r]), bits(row[r]->GetNetIncome())) << "row " << r;
    EXPECT_EQ(bits(without[r]), bits(row[r]->GetNetIncomeWithoutLoan())) << "row " << r;
  }
}

// The portfolio has no children here, so its net income is its own prices alone: 100,000 * 1.05 =
// 105,000 paid and 100,000 * 0.98 = 98,000 received, together -7,000. Both prices are booked in
// period 0 as well as in the extra period, and neither is booked in between.
TEST(HoldingCashflowPeriod, PortfolioBooksItsOwnPurchaseAndSaleInItsFirstAndExtraPeriods) {
  struct Case {
    const char* name;
    int number;
    bool extra;
    double expected;
  } cases[] = {
      {"period 0: minus the price grossed up by 5%", 0, false, -105000 + 98000},
      {"the extra period", 4, true, -105000 + 98000},
      {"a period between", 2, false, 0},
  };
  for (const Case& c : cases) {
    TORUObject portfolio;
    TORUCashflowPeriod top;
    top.SetValuationType(vtIRR);
    top.SetPeriodNumber(c.number);
    top.SetExtraPeriod(c.extra);
    TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(&portfolio);
    p->SetPurchaseCosts(0.05);
    p->SetPurchasePrice(100000);
    p->SetSaleCosts(0.02);
    p->SetSalePrice(100000);
    EXPECT_NEAR(p->GetNetIncome(), c.expected, 1e-6) << c.name;
  }
}

// Both figures of a walk are, to the last bit, what the period gives with
// the loans switched on, then off, on it and every period below; and the
// switches stay as they were.
TEST(HoldingCashflowPeriod, FiguresWithAndWithoutLoansFromOneWalkMatchTheSwitchedOnes) {
  struct Case {
    const char* name;
    TValType type;
    int number;
    bool extra;
    double percentageOwned;
  } cases[] = {
      {"DCF, a period between", vtDCF, 2, false, 0},
      {"IRR period 0, estate half owned", vtIRR, 0, false, 0.5},
      {"IRR extra period", vtIRR, 4, true, 0},
      {"DCF extra period, estate a third owned", vtDCF, 4, true, 1.0 / 3},
  };
  for (const Case& c : cases) {
    TORUGlobalValuationSettings settings;
    // Quarterly periods in arrears, with rates on the rent and the estate's loan, make the
    // discount factors matter, unlike the yearly grid in advance of the worked examples.
    settings.SetCashflowPeriods(vpTHREEMONTHLY);
    settings.SetValuationInAdvanceOrArrears(valInArrears);
    TORUObject portfolio, estate, tenancy, cost, groundRent, estateLoan, portfolioCost, portfolioLoan;
    TORUCashflowPeriod top;
    top.SetGlobalSettings(&settings);
    top.SetValuationType(c.type);
    top.SetPeriodNumber(c.number);
    top.SetExtraPeriod(c.extra);
    TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(&portfolio);
    p->SetPurchaseCosts(0.068);
    p->SetPurchasePrice(2500000.37);
    p->SetSaleCosts(0.02);
    p->SetSalePrice(2712345.11);
    TORUEstateCashflowPeriod* e = p->AddEstateCFPeriod(&estate);
    e->SetPercentageOwned(c.percentageOwned);
    e->SetPurchaseCosts(0.05);
    e->SetPurchasePrice(1000000.1);
    e->SetSaleCosts(0.015);
    e->SetSalePrice(1100000.3);
    TORURentAtDate* rent = e->AddTenancyCFPeriod(&tenancy)->AddRentAtDate();
    rent->SetRentHardCore(10000.7);
    rent->HardCoreRate = 0.0775;
    e->AddCostCFPeriod(&cost)->AddCostAtDate()->SetCostHardCore(1500.3);
    e->AddGRCFPeriod(&groundRent)->AddGRAtDate()->SetGRHardCore(500.1);
    TORULoanCashflowPeriod* loanPeriod = e->AddLoanCFPeriod(&estateLoan);
    TORULoanAtDate* estateRepayment = loanPeriod->AddLoanAtDate();
    estateRepayment->LoanInterest = 3100.9;
    estateRepayment->LoanRate = 0.0625;
    estateRepayment->Principal = 60000.3;
    p->AddCostCFPeriod(&portfolioCost)->AddCostAtDate()->SetCostHardCore(250.9);
    TORULoanAtDate* portfolioRepayment = p->AddLoanCFPeriod(&portfolioLoan)->AddLoanAtDate();
    portfolioRepayment->LoanInterest = 700.3;
    portfolioRepayment->LoanRate = 0;
    // The switches are tried from each level in turn. Setting one on a period also sets those
    // below it, so each round starts from a known state for the subtree it measures, whatever the
    // round before has left.
    for (TORUBaseCashflowPeriod* period : std::vector<TORUBaseCashflowPeriod*>{&top, p, e, loanPeriod}) {
      const std::string at = std::string(c.name) + ", period of " +
                             (period == &top ? "the run"
                              : period == p  ? "the portfolio"
                              : period == e  ? "the estate"
                                             : "the loan");
      period->SetIncludeLoansInDCF(true);
      // Both reference figures are read while the loans are on, before the switch is turned off.
      // Moving one of these calls across the switch would compare it with the wrong half of the
      // walk's result.
      const double net = period->GetNetIncome();
      const double discounted = period->GetDiscountedNetIncomeWithoutLoans();
      period->SetIncludeLoansInDCF(false);
      const double netOff = period->GetNetIncome();
      const double discountedOff = period->GetDiscountedNetIncomeWithoutLoans();
      // Switches set otherwise than all on or all off are left so.
      top.SetIncludeLoansInDCF(false);
      e->SetIncludeLoansInDCF(true);
      double with = 0, without = 0, discountedWith = 0, discountedWithout = 0;
      period->GetNetIncomeWithAndWithoutLoans(with, without);
      period->GetDiscountedNetIncomeWithAndWithoutLoans(discountedWith, discountedWithout);
      EXPECT_EQ(with, net) << at;
      EXPECT_EQ(without, netOff) << at;
      EXPECT_EQ(discountedWith, discounted) << at;
      EXPECT_EQ(discountedWithout, discountedOff) << at;
      // The portfolio and the estate's loan are the two sides of that mixture. Were the walk to
      // switch the tree and not put it back, at least one of the two would read wrong.
      EXPECT_FALSE(p->IncludeLoansInDCF()) << at;
      EXPECT_TRUE(loanPeriod->IncludeLoansInDCF()) << at;
    }
  }
}

// The walk's six figures are, to the bit, those of the six functions, on
// every period of a tree priced at various levels: an own price hides the
// children's, a negative zero is no price.
TEST(HoldingCashflowPeriod, LoanPurchaseAndSaleFromOneWalkMatchTheirFunctions) {
  // The values serve as indices into the arrays of objects and periods below. The last one is the
  // number of periods, so a new kind has to go before it and needs its own line where the array is
  // filled.
  enum { kPortfolio, kEstate, kTenancy, kTenancyCost, kEstateCost, kEstateLoan, kPortfolioLoan, kPeriods };
  struct Price {
    int period;
    // Zero means no price on that side. Both sides are set for each period listed, while a period
    // that is not listed keeps what it was made with.
    double purchase, sale;
  };
  struct Case {
    const char* name;
    std::vector<Price> prices;
  } cases[] = {
      {"no prices", {}},
      {"leaves priced alone",
       {{kTenancy, 100000.3, 0},
        {kTenancyCost, 0, 20000.7},
        {kEstateCost, 300.1, 400.9},
        {kPortfolioLoan, 0, 7.3}}},
      {"estate priced over priced leaves", {{kEstate, 1000000.1, 1100000.3}, {kTenancy, 100000.3, 120000.9}}},
      {"purchase above, sale below",
       {{kPortfolio, 2500000.37, 0}, {kEstate, 0, -0.0}, {kTenancyCost, 0.1, 0.7}}},
      {"negative zero prices", {{kPortfolio, -0.0, -0.0}, {kTenancy, 5.5, -0.0}, {kEstateLoan, -0.0, 3.3}}},
      {"a unit's cost priced with negative zeros", {{kTenancyCost, -0.0, -0.0}}},
      {"a unit's cost with a sale alone", {{kTenancyCost, 0, 5.1}, {kEstateLoan, 0, 3.3}}},
  };
  // The cases with negative zeros depend on this: as doubles 0.0 and -0.0 are equal, and only the
  // sign bit shows when a walk returns the other one.
  auto bits = [](double v) { return std::bit_cast<unsigned long long>(v); };
  for (const Case& c : cases) {
    TORUGlobalValuationSettings settings;
    settings.SetCashflowPeriods(vpTHREEMONTHLY);
    TORUObject objects[kPeriods];
    TORUCashflowPeriod top;
    top.SetGlobalSettings(&settings);
    top.SetValuationType(vtIRR);
    // Filled by index so that a case can name a period. The typed pointers are kept beside it,
    // because only they offer the functions that add children and the remaining principal.
    TORUBaseCashflowPeriod* periods[kPeriods] = {};
    auto* p = top.AddPortfolioCFPeriod(&objects[kPortfolio]);
    auto* e = p->AddEstateCFPeriod(&objects[kEstate]);
    auto* t = e->AddTenancyCFPeriod(&objects[kTenancy]);
    periods[kPortfolio] = p;
    periods[kEstate] = e;
    periods[kTenancy] = t;
    periods[kTenancyCost] = t->AddCostCFPeriod(&objects[kTenancyCost]);
    periods[kEstateCost] = e->AddCostCFPeriod(&objects[kEstateCost]);
    auto* estateLoan = e->AddLoanCFPeriod(&objects[kEstateLoan]);
    auto* portfolioLoan = p->AddLoanCFPeriod(&objects[kPortfolioLoan]);
    periods[kEstateLoan] = estateLoan;
    periods[kPortfolioLoan] = portfolioLoan;
    TORULoanAtDate* repayment = estateLoan->AddLoanAtDate();
    repayment->LoanInterest = 3100.9;
    repayment->LoanCapital = 1200.1;
    repayment->Principal = 60000.3;
    // What is left of the loan after the repayment: 60,000.3 drawn less 1,200.1 of capital is
    // 58,800.2. It is set on the loan's period and not on the dated payment.
    estateLoan->LoanPrincipalRemaining = 58800.2;
    repayment = portfolioLoan->AddLoanAtDate();
    repayment->LoanInterest = 700.3;
    // A negative principal, small beside the estate loan's 60,000.3, makes the walk add amounts of
    // both signs when it sums the two loans.
    repayment->Principal = -0.1;
    portfolioLoan->LoanPrincipalRemaining = 9000.7;
    // Each period gets a different rate, from 0.013 for the portfolio to 0.073 for its loan. If
    // the walk took the rate of the wrong level, the sale cost amount would therefore differ.
    for (int i = 0; i < kPeriods; ++i) periods[i]->SetSaleCosts(0.01 * (i + 1) + 0.003);
    for (const Price& price : c.prices) {
      periods[price.period]->SetPurchasePrice(price.purchase);
      periods[price.period]->SetSalePrice(price.sale);
    }
    std::vector<TORUBaseCashflowPeriod*> all(periods, periods + kPeriods);
    // The run's own period has no object and no price of its own here. It comes last, so the
    // messages call it period 7, after the indices 0 to 6 of the others.
    all.push_back(&top);
    for (size_t i = 0; i < all.size(); ++i) {
      const TORUBaseCashflowPeriod* period = all[i];
      TORUBaseCashflowPeriod::TLoanPurchaseAndSale sums;
      period->GetLoanPurchaseAndSale(sums);
      const std::string at = std::string(c.name) + ", period " + std::to_string(i);
      EXPECT_EQ(bits(sums.LoanPayments), bits(period->GetLoanPayments())) << at;
      EXPECT_EQ(bits(sums.LoanPrin), bits(period->GetLoanPrin())) << at;
      EXPECT_EQ(bits(sums.LoanPrincipalRemaining), bits(period->GetLoanPrincipalRemaining())) << at;
      EXPECT_EQ(bits(sums.PurchasePrice), bits(period->PurchasePrice())) << at;
      EXPECT_EQ(bits(sums.SalePrice), bits(period->SalePrice())) << at;
      EXPECT_EQ(bits(sums.SaleCostAmount), bits(period->GetSaleCostAmount())) << at;
    }
  }
}

// An object that is also a cost and answers yes to both questions. Periods made for it count as
// capital expenditure, which the tests can leave out through the switch; a plain object used for a
// cost does not implement this interface.
class CapExCost : public TORUObject, public IORUCashflowCost {
 public:
  bool IsCapitalExpenditure() const override { return true; }
  bool IsAdvancedCost() const override { return true; }
};

// A row's figures from one walk are, to the bit, those of their functions on
// every period of a tree of two estates, whose units' amounts do not add up
// exactly in floating point: units of one and of two rents, of one or two
// adjustments of a kind, with capital expenditure, a revenue-adjustment cost
// and a plain cost below them.
TEST(HoldingCashflowPeriod, RowFiguresFromOneWalkMatchTheirFunctions) {
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpTHREEMONTHLY);
  std::vector<std::unique_ptr<TORUObject>> objects;
  auto object = [&objects] { return objects.emplace_back(std::make_unique<TORUObject>()).get(); };
  TORUCashflowPeriod top;
  top.SetGlobalSettings(&settings);
  top.SetValuationType(vtDCF);
  TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(object());
  std::vector<TORUBaseCashflowPeriod*> periods{&top, p};
  for (int e = 0; e < 2; ++e) {
    TORUEstateCashflowPeriod* estate = p->AddEstateCFPeriod(object());
    periods.push_back(estate);
    for (int u = 0; u < 4; ++u) {
      TORUTenancyCashflowPeriod* unit = estate->AddTenancyCFPeriod(object());
      // Each unit gets its own fraction, such as 0.1 * 2 + 0.7 = 0.9 for the second unit of the
      // second estate. Few of these have an exact binary form, so the sums are rounded at nearly
      // every step.
      const double x = 0.1 * (u + 1) + 0.7 * e;
      TORURentAtDate* rent = unit->AddRentAtDate();
      rent->SetRentHardCore(1000.1 + x);
      rent->SetRentTopSlice(x);
      rent->BalancingPayment = x / 3;
      rent->GroundRent = 0.3 * x;
      unit->AddRevenueAdjustmentOther()->RevenueAdjustment = x;
      unit->AddRevenueAdjustmentRentReview()->RevenueAdjustment = 2 * x / 7;
      unit->AddRevenueAdjustmentFixedUplift()->RevenueAdjustment = 0.2 + x;
      unit->AddRevenueAdjustmentNewLetting()->RevenueAdjustment = x / 9;
      unit->AddRevenueAdjustmentLeaseExpiry()->RevenueAdjustment = 0.3 * x;
      unit->AddRevenueAdjustmentBreakClause()->RevenueAdjustment = -x / 11;
      // The second and fourth unit of an estate get a second rent and second adjustments of about
      // 1e16. Beside these the fractions of the first ones are rounded away, so adding up each
      // unit first and adding all amounts into one running total can end in different bits. The
      // walk has to group as the single functions do.
      if (u % 2 == 1) {
        TORURentAtDate* second = unit->AddRentAtDate();
        second->SetRentHardCore(1e16 + x);
        second->BalancingPayment = -x / 7;
        second->GroundRent = 1e15 + x;
        unit->AddRevenueAdjustmentRentReview()->RevenueAdjustment = 1e16 / 3;
        unit->AddRevenueAdjustmentBreakClause()->RevenueAdjustment = 1e16 * x;
      }
      // The cast back is valid because the element just stored is a CapExCost. The list owns it
      // through the base type, while the period below is made from the typed pointer.
      auto* capex = static_cast<CapExCost*>(objects.emplace_back(std::make_unique<CapExCost>()).get());
      TORUCostCashflowPeriod* capexPeriod = unit->AddCostCFPeriod(capex);
      capexPeriod->AddCostAtDate()->SetCostHardCore(10.1 * x);
      capexPeriod->AddCostAtDate()->SetCostHardCore(1e16 / 7);
      auto* revAdj = static_cast<CapExCost*>(objects.emplace_back(std::make_unique<CapExCost>()).get());
      // The same kind of cost object is laid here as a revenue adjustment. The walk must therefore
      // go by the kind of period as well as by the object, in the way each figure's own function
      // does.
      TORURevenueAdjustmentCashflowPeriod* revAdjPeriod = unit->AddRevAdjCFPeriod(revAdj);
      revAdjPeriod->AddCostAtDate()->SetCostHardCore(3.3 * x);
      TORUCostCashflowPeriod* plain = unit->AddCostCFPeriod(object());
      plain->AddCostAtDate()->SetCostHardCore(7.7 + x);
      periods.insert(periods.end(), {unit, capexPeriod, revAdjPeriod, plain});
    }
    TORUGroundRentCashflowPeriod* groundRent = estate->AddGRCFPeriod(object());
    // The divisor has to be a double: in whole numbers e / 3 would be 0 for both estates, and
    // their ground rents would be the same.
    groundRent->AddGRAtDate()->SetGRHardCore(500.1 + e / 3.0);
    estate->AddCostCFPeriod(object())->AddCostAtDate()->SetCostHardCore(1500.3);
    periods.push_back(groundRent);
  }
  auto bits = [](double v) { return std::bit_cast<unsigned long long>(v); };
  for (size_t i = 0; i < periods.size(); ++i) {
    const TORUBaseCashflowPeriod* period = periods[i];
    TORUBaseCashflowPeriod::TRowFigures f;
    period->GetRowFigures(f);
    const std::string at = "period " + std::to_string(i);
    // Each line pairs one figure of the walk with the function that works it out alone. A figure
    // added to the struct is checked only once it gets its line here.
    EXPECT_EQ(bits(f.GrossRent), bits(period->GetGrossRent())) << at;
    EXPECT_EQ(bits(f.BalancingPayments), bits(period->GetBalancingPayments())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustment), bits(period->GetRevenueAdjustment())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsOther), bits(period->GetRevenueAdjustmentsOther())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsRentReview), bits(period->GetRevenueAdjustmentsRentReview())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsFixedUplift), bits(period->GetRevenueAdjustmentsFixedUplift())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsNewLetting), bits(period->GetRevenueAdjustmentsNewLetting())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsLeaseExpiry), bits(period->GetRevenueAdjustmentsLeaseExpiry())) << at;
    EXPECT_EQ(bits(f.RevenueAdjustmentsBreakClause), bits(period->GetRevenueAdjustmentsBreakClause())) << at;
    EXPECT_EQ(bits(f.GR), bits(period->GetGR())) << at;
    EXPECT_EQ(bits(f.GroundRent), bits(period->GetGroundRent())) << at;
    EXPECT_EQ(bits(f.CapitalExpenditureCosts), bits(period->GetCapitalExpenditureCosts())) << at;
  }
  TORUBaseCashflowPeriod::TRowFigures whole;
  top.GetRowFigures(whole);
  // Bitwise equality would also hold if both sides found nothing. These checks make sure that the
  // tree really yields rent, ground rent, adjustments and capital expenditure.
  EXPECT_NE(whole.GrossRent, 0);
  EXPECT_NE(whole.GR, 0);
  EXPECT_NE(whole.RevenueAdjustmentsBreakClause, 0);
  EXPECT_NE(whole.CapitalExpenditureCosts, 0);
}

// Sums taken across several periods, child by child, are to the bit each
// period's own walks, children in order: rows of unlike lengths whose rents
// add up differently in another order, an IRR row with a loan, and a
// missing period. So are they when the units' own parts are kept, and when
// those (with the units' figures kept as with capital expenditure ignored)
// are taken by a walk with it left out; parts kept for other periods are not taken. The discount terms taken in the same walk,
// of the loan-free rows and a period of the walk's alone (as an exit
// period), are a walk's period by period, capital expenditure in and out.
TEST(HoldingCashflowPeriod, RowSumsAcrossPeriodsMatchEachPeriodsOwnWalks) {
  using TPeriod = TORUHoldingObjectCashflowPeriod;
  // The order shows in the rents: 1e16 + 1 + 1 stays at 1e16, because each 1 is rounded away,
  // while 1 + 1 + 1e16 gives 1e16 + 2. The rows hold 3, 4, no and 2 units, so the walk going child
  // by child has to cope with rows that have run out.
  const std::vector<std::vector<double>> rowRents = {{1e16, 1, 1}, {1, 1, 1e16, 5.5}, {}, {1, 1e16}};
  TORUGlobalValuationSettings settings;
  settings.SetCashflowPeriods(vpYEARLY);
  settings.SetValuationInAdvanceOrArrears(valInAdvance);
  std::vector<std::unique_ptr<TORUObject>> objects;
  auto object = [&objects] { return objects.emplace_back(std::make_unique<TORUObject>()).get(); };
  std::vector<std::unique_ptr<TORUCashflowPeriod>> tops;
  std::vector<const TPeriod*> rows;
  // A payment numbered by its period, as a cost numbers its payments.
  auto pay = [](TORUCostCashflowPeriod* iPeriod, double iAmount) {
    TORUCostAtDate* payment = iPeriod->AddCostAtDate();
    payment->SetPeriodNumber(iPeriod->PeriodNumber());
    payment->SetCostHardCore(iAmount);
  };
  for (size_t r = 0; r < rowRents.size(); ++r) {
    if (rowRents[r].empty()) {
      // The missing period gets a null entry in the rows but no top. From here on an index into
      // the tops is not an index into the rows.
      rows.push_back(nullptr);
      continue;
    }
    auto& top = *tops.emplace_back(std::make_unique<TORUCashflowPeriod>());
    top.SetGlobalSettings(&settings);
    top.SetPeriodNumber(static_cast<int>(r));
    // Only the last row is an IRR run, and it alone gets a loan and a sale price further down.
    // That is why the discount terms below leave this row out.
    top.SetValuationType(r == 3 ? vtIRR : vtDCF);
    TORUEstateCashflowPeriod* estate = top.AddEstateCFPeriod(object());
    for (size_t u = 0; u < rowRents[r].size(); ++u) {
      TORUTenancyCashflowPeriod* unit = estate->AddTenancyCFPeriod(object());
      unit->AddRentAtDate()->SetRentHardCore(rowRents[r][u]);
      unit->AddRevenueAdjustmentOther()->RevenueAdjustment = 0.1 * static_cast<double>(u + r);
      if (u == 1) unit->SetPurchasePrice(1000.3 + static_cast<double>(r));
      // The third unit of a row gets no line, so the descriptions gathered have to skip a child
      // without one and still keep the order of the rest.
      if (u != 2) unit->AddDescription("unit " + std::to_string(u));
      auto* capex = static_cast<CapExCost*>(objects.emplace_back(std::make_unique<CapExCost>()).get());
      pay(unit->AddCostCFPeriod(capex), 0.9 + static_cast<double>(u));
      pay(unit->AddCostCFPeriod(object()), 1e16 / 7 + static_cast<double>(u));
    }
    pay(estate->AddCostCFPeriod(object()), 0.3 * static_cast<double>(r + 1));
    estate->AddGRCFPeriod(object())->AddGRAtDate()->SetGRHardCore(0.7);
    if (r == 3) {
      estate->SetSalePrice(2e6 + 0.1);
      estate->AddLoanCFPeriod(object())->AddLoanAtDate()->Principal = 600000.7;
    }
    estate->SetSaleCosts(0.02);
    estate->AddDescription("estate " + std::to_string(r));
    rows.push_back(estate);
  }
  // The first three rows, the missing one among them, followed by a period that is in no row. The
  // terms are thus gathered over a list of periods that differs from the rows walked for the sums.
  std::vector<const TPeriod*> termsPeriods(rows.begin(), rows.begin() + 3);
  {
    auto& top = *tops.emplace_back(std::make_unique<TORUCashflowPeriod>());
    top.SetGlobalSettings(&settings);
    top.SetPeriodNumber(4);
    TORUEstateCashflowPeriod* estate = top.AddEstateCFPeriod(object());
    TORUTenancyCashflowPeriod* unit = estate->AddTenancyCFPeriod(object());
    unit->AddRentAtDate()->SetRentHardCore(3.3);
    auto* capex = static_cast<CapExCost*>(objects.emplace_back(std::make_unique<CapExCost>()).get());
    pay(unit->AddCostCFPeriod(capex), 1e16 / 3);
    termsPeriods.push_back(estate);
  }
  auto bits = [](double v) { return std::bit_cast<unsigned long long>(v); };
  using F = TORUBaseCashflowPeriod::TRowFigures;
  using L = TORUBaseCashflowPeriod::TLoanPurchaseAndSale;
  // Pointers to members let one loop compare all the figures. A figure missing from this list is
  // not compared, so a new field of the struct needs an entry.
  const double F::*figures[] = {&F::GrossRent,
                                &F::BalancingPayments,
                                &F::RevenueAdjustment,
                                &F::RevenueAdjustmentsOther,
                                &F::RevenueAdjustmentsRentReview,
                                &F::RevenueAdjustmentsFixedUplift,
                                &F::RevenueAdjustmentsNewLetting,
                                &F::RevenueAdjustmentsLeaseExpiry,
                                &F::RevenueAdjustmentsBreakClause,
                                &F::GR,
                                &F::GroundRent,
                                &F::CapitalExpenditureCosts};
  const double L::*loans[] = {&L::LoanPayments,  &L::LoanPrin,  &L::LoanPrincipalRemaining,
                              &L::PurchasePrice, &L::SalePrice, &L::SaleCostAmount};
  // What a pass does with the units' own parts: pass none, let the walk fill them, hand in those
  // kept before, or hand in a set whose first entry belongs to another period.
  enum TParts { kNone, kKeep, kTake, kTakeOthers };
  struct TPass {
    const char* Name;
    bool Whole;
    bool IgnoreCapEx;
    // The order of the passes matters. The third fills the parts that the fourth and fifth hand
    // in, and it has to be a whole walk with capital expenditure counted.
    TParts Parts;
  } passes[] = {
      {"whole", true, false, kNone},
      {"discounted alone", false, false, kNone},
      {"whole, own parts kept", true, false, kKeep},
      {"capital expenditure out, own parts taken", false, true, kTake},
      {"capital expenditure out, parts of other periods", false, true, kTakeOthers},
  };
  // Lives across the passes, as the parts taken in the later ones are those the keeping pass has
  // gathered.
  TPeriod::TOwnParts kept;
  for (const TPass& pass : passes) {
    // Set anew in every pass on every tree, including the one outside the rows, since the switch
    // stays on the periods from the pass before.
    for (auto& top : tops) top->SetIgnoreCapEx(pass.IgnoreCapEx);
    TPeriod::TOwnParts parts;
    if (pass.Parts == kTake || pass.Parts == kTakeOthers) {
      parts.Parts = kept.Parts;
      parts.Take = true;
      // The first entry now names an estate's period where a unit's is due. The walk has to notice
      // the mismatch and work the sums out itself, so the comparisons below must hold just as
      // without parts.
      if (pass.Parts == kTakeOthers) parts.Parts.front().Period = rows.front();
    }
    std::vector<TPeriod::TRowSums> sums;
    TORUDiscountTerms terms(5), withoutCapEx(5), walked(5), walkedWithoutCapEx(5);
    const TPeriod::TTermsAcross across{termsPeriods, &terms, &withoutCapEx};
    TPeriod::GetRowSumsAcross(rows, pass.Whole, sums, pass.Parts == kNone ? nullptr : &parts, &across);
    // The reference terms are added up period by period in the order of the list. The bits depend
    // on that order, so the loop must run through the same list that was given to the walk.
    for (const TPeriod* period : termsPeriods)
      if (period) period->AddDiscountTermsWithoutCapEx(walked, walkedWithoutCapEx, 1);
    ASSERT_TRUE(terms.Usable() && withoutCapEx.Usable()) << pass.Name;
    // Shows that the second set of terms really had capital expenditure to leave out. It holds too
    // in the passes where the switch already ignores it.
    EXPECT_TRUE(withoutCapEx.LeftOut()) << pass.Name;
    // At a rate of zero the value is the plain sum of the terms; the other two rates weigh later
    // periods less, so an amount put under the wrong period would show.
    for (double rate : {0.0, 0.05, 0.173})
      for (auto [gathered, walk] :
           {std::pair{&terms, &walked}, std::pair{&withoutCapEx, &walkedWithoutCapEx}})
        EXPECT_EQ(bits(gathered->ValueAt(rate)), bits(walk->ValueAt(rate))) << pass.Name << " at " << rate;
    if (pass.Parts == kKeep) {
      // The rows hold 3 + 4 + 2 = 9 units. The missing row adds none, and neither does the unit of
      // the period outside the rows.
      EXPECT_EQ(parts.Parts.size(), 9u) << "one a unit's period";
      kept = parts;
    }
    if (pass.Parts == kTake) {
      // The position has moved past the last entry, so the parts were really used. Without this
      // check a walk that ignored them would pass as well, since its sums would be the same.
      EXPECT_EQ(parts.Next, parts.Parts.size()) << "every one taken";
    }
    const bool whole = pass.Whole;
    ASSERT_EQ(sums.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::string at = std::string(pass.Name) + ", row " + std::to_string(r);
      // These stay as constructed for the missing row, and the first two also for a walk that is
      // not whole. The comparisons below then demand that the walk left its own sums in that state
      // too.
      F ownFigures;
      L ownLoans;
      TPeriod::TChildIncomes ownChildren;
      double ownDiscounted = 0;
      if (rows[r]) {
        if (whole) rows[r]->GetRowFigures(ownFigures);
        if (whole) rows[r]->GetLoanPurchaseAndSale(ownLoans);
        ownDiscounted = rows[r]->DiscountedNetIncomeWithoutLoansByChild(ownChildren);
      }
      for (const double F::*m : figures) EXPECT_EQ(bits(sums[r].Figures.*m), bits(ownFigures.*m)) << at;
      for (const double L::*m : loans)
        EXPECT_EQ(bits(sums[r].LoanPurchaseAndSale.*m), bits(ownLoans.*m)) << at;
      EXPECT_EQ(bits(sums[r].DiscountedNetIncomeWithoutLoans), bits(ownDiscounted)) << at;
      if (whole && rows[r]) {
        TStringList lines;
        rows[r]->FillListWithDescriptions(lines);
        ASSERT_EQ(sums[r].Descriptions.size(), static_cast<size_t>(lines.Count())) << at;
        for (int k = 0; k < lines.Count(); ++k) EXPECT_EQ(sums[r].Descriptions[k], lines[k]) << at;
        const auto* estate = static_cast<const TORUEstateCashflowPeriod*>(rows[r]);
        // The walk gathers only the parts of the net income and the estate finishes it from them.
        // The result must equal the estate's own function, also in the IRR row with its sale and
        // loan. The cast above holds because every row here is an estate's period.
        EXPECT_EQ(bits(estate->NetIncomeFromParts(sums[r].NetIncomeParts)), bits(estate->GetNetIncome()))
            << at;
      }
      // The sizes are asserted before the children are indexed, so a walk that returns too few
      // ends the test here instead of reading past the end.
      ASSERT_EQ(sums[r].Children.size(), ownChildren.size()) << at;
      for (size_t k = 0; k < ownChildren.size(); ++k) {
        EXPECT_EQ(sums[r].Children[k].first, ownChildren[k].first) << at << ", child " << k;
        EXPECT_EQ(bits(sums[r].Children[k].second), bits(ownChildren[k].second)) << at << ", child " << k;
      }
    }
  }
}

// A geared portfolio row's sums from one walk are, to the bit, what each of
// their functions gives on the period: its children's amounts do not add up
// exactly in floating point, one estate borrows and pays a ground rent, the
// portfolio has a cost and a loan of its own and its own prices, and lines
// lie at every level. The terms are a walk's of the period; the children are
// handed on in order, each once.
TEST(HoldingCashflowPeriod, GearedRowSumsFromOneWalkMatchEachFiguresFunction) {
  struct Case {
    const char* name;
    TValType type;
    int number;
    bool extra;
  } cases[] = {
      {"DCF, a period between", vtDCF, 2, false},
      {"IRR period 0", vtIRR, 0, false},
      {"IRR extra period", vtIRR, 4, true},
  };
  auto bits = [](double v) { return std::bit_cast<unsigned long long>(v); };
  using F = TORUBaseCashflowPeriod::TRowFigures;
  using L = TORUBaseCashflowPeriod::TLoanPurchaseAndSale;
  const double F::*figures[] = {
      &F::GrossRent, &F::BalancingPayments, &F::RevenueAdjustment,      &F::RevenueAdjustmentsOther,
      &F::GR,        &F::GroundRent,        &F::CapitalExpenditureCosts};
  const double L::*loans[] = {&L::LoanPayments,  &L::LoanPrin,  &L::LoanPrincipalRemaining,
                              &L::PurchasePrice, &L::SalePrice, &L::SaleCostAmount};
  for (const Case& c : cases) {
    TORUGlobalValuationSettings settings;
    settings.SetCashflowPeriods(vpYEARLY);
    settings.SetValuationInAdvanceOrArrears(valInAdvance);
    std::vector<std::unique_ptr<TORUObject>> objects;
    auto object = [&objects] { return objects.emplace_back(std::make_unique<TORUObject>()).get(); };
    TORUCashflowPeriod top;
    top.SetGlobalSettings(&settings);
    top.SetValuationType(c.type);
    top.SetPeriodNumber(c.number);
    top.SetExtraPeriod(c.extra);
    TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(object());
    p->AddDescription("portfolio");
    p->SetPurchaseCosts(0.068);
    p->SetPurchasePrice(2500000.37);
    p->SetSaleCosts(0.02);
    p->SetSalePrice(2712345.11);
    // The rents of the estates round to 0, 1e16 and -1e16, so estate by estate they come to 0,
    // while the exact sum is 3.3. A walk adding them in another grouping can therefore end
    // elsewhere.
    const std::vector<std::vector<double>> estateRents = {{1e16, 1, -1e16}, {1, 1e16, 1}, {-1e16, 0.3}};
    for (size_t e = 0; e < estateRents.size(); ++e) {
      TORUEstateCashflowPeriod* estate = p->AddEstateCFPeriod(object());
      estate->AddDescription("estate " + std::to_string(e));
      for (size_t u = 0; u < estateRents[e].size(); ++u) {
        TORUTenancyCashflowPeriod* unit = estate->AddTenancyCFPeriod(object());
        TORURentAtDate* rent = unit->AddRentAtDate();
        rent->SetRentHardCore(estateRents[e][u]);
        rent->BalancingPayment = 0.1 * static_cast<double>(u + e);
        rent->GroundRent = 1e15 / 3 * static_cast<double>(u);
        unit->AddRevenueAdjustmentOther()->RevenueAdjustment = 1e16 / 7 + static_cast<double>(e);
        if (u == 1) unit->AddDescription("unit " + std::to_string(e));
        auto* capex = static_cast<CapExCost*>(objects.emplace_back(std::make_unique<CapExCost>()).get());
        TORUCostAtDate* payment = unit->AddCostCFPeriod(capex)->AddCostAtDate();
        // The payment carries the number of its own period, which differs from case to case, so it
        // has to be set along with the amount.
        payment->SetPeriodNumber(c.number);
        payment->SetCostHardCore(0.9 + 1e16 / 3 * static_cast<double>(u));
      }
      // Only the middle estate has a ground rent, a loan and prices. The walk thus passes from an
      // estate without them to one with them and back, and nothing may be carried over.
      if (e == 1) {
        estate->AddGRCFPeriod(object())->AddGRAtDate()->SetGRHardCore(500.1);
        TORULoanAtDate* repayment = estate->AddLoanCFPeriod(object())->AddLoanAtDate();
        repayment->LoanInterest = 3100.9;
        repayment->LoanCapital = 1200.1;
        repayment->Principal = 60000.3;
        estate->SetPurchasePrice(1000000.1);
        estate->SetSaleCosts(0.015);
        estate->SetSalePrice(1100000.3);
      }
    }
    p->AddCostCFPeriod(object())->AddCostAtDate()->SetCostHardCore(1e16 / 9);
    TORULoanAtDate* repayment = p->AddLoanCFPeriod(object())->AddLoanAtDate();
    repayment->LoanInterest = 700.3;
    repayment->LoanRate = 0;

    const std::string at = c.name;
    using TPeriod = TORUHoldingObjectCashflowPeriod;
    TPeriod::TRowSums sums;
    TORUDiscountTerms terms(5), withLoans(5), walked(5), walkedWithLoans(5);
    std::vector<const TORUBaseCashflowPeriod*> handed;
    // Each child handed on is summed with capital expenditure left out for it alone.
    TPeriod::TChildIncomes childrenCapExOut;
    TORUDiscountTerms termsCapExOut(5), withLoansCapExOut(5);
    // Gathers one child at a time: the totals are kept in the struct itself, while the list of
    // children and both sets of terms are written through the pointers given here. Those must
    // outlive it.
    TPeriod::TDiscountedByChild capExOut{
        .Children = &childrenCapExOut, .Terms = &termsCapExOut, .WithLoans = &withLoansCapExOut};
    p->GetGearedRowSums(sums, &terms, &withLoans, [&](const TORUBaseCashflowPeriod& iChild) {
      handed.push_back(&iChild);
      // The switch reaches the whole tree, and the walk that handed on this child is still under
      // way. It has to be off again before returning, or the children still to come would lose
      // their capital expenditure from the row's own sums.
      top.SetIgnoreCapEx(true);
      capExOut.Add(iChild);
      top.SetIgnoreCapEx(false);
    });

    TStringList lines;
    p->FillListWithDescriptions(lines);
    ASSERT_EQ(sums.Descriptions.size(), static_cast<size_t>(lines.Count())) << at;
    for (int k = 0; k < lines.Count(); ++k) EXPECT_EQ(sums.Descriptions[k], lines[k]) << at;
    double with = 0, without = 0;
    p->GetNetIncomeWithAndWithoutLoans(with, without);
    EXPECT_EQ(bits(sums.NetIncomeWithLoans), bits(with)) << at;
    EXPECT_EQ(bits(sums.NetIncomeWithoutLoans), bits(without)) << at;
    // Checked for DCF only, where the switch decides whether the estate's loan counts. A
    // portfolio's plain net income leaves its own loan out there, so the difference comes from the
    // middle estate. In an IRR run the loans count whether the switch is on or off.
    if (c.type == vtDCF) {
      EXPECT_NE(with, without) << at << ": the loans count";
    }
    F ownFigures;
    p->GetRowFigures(ownFigures);
    for (const double F::*m : figures) EXPECT_EQ(bits(sums.Figures.*m), bits(ownFigures.*m)) << at;
    L ownLoans;
    p->GetLoanPurchaseAndSale(ownLoans);
    for (const double L::*m : loans) EXPECT_EQ(bits(sums.LoanPurchaseAndSale.*m), bits(ownLoans.*m)) << at;
    TPeriod::TChildIncomes ownChildren;
    // The two variables are used again here and now hold the discounted figures. These differ in
    // every case, as the discounted sums follow the switch whatever the type of run.
    p->DiscountedNetIncomesByChild(with, without, ownChildren);
    EXPECT_EQ(bits(sums.DiscountedNetIncome), bits(with)) << at;
    EXPECT_EQ(bits(sums.DiscountedNetIncomeWithoutLoans), bits(without)) << at;
    EXPECT_NE(with, without) << at << ": the loans count";
    ASSERT_EQ(sums.Children.size(), ownChildren.size()) << at;
    for (size_t k = 0; k < ownChildren.size(); ++k) {
      EXPECT_EQ(sums.Children[k].first, ownChildren[k].first) << at << ", child " << k;
      EXPECT_EQ(bits(sums.Children[k].second), bits(ownChildren[k].second)) << at << ", child " << k;
    }
    p->AddDiscountTermsWithLoans(walked, walkedWithLoans, 1);
    ASSERT_TRUE(terms.Usable() && withLoans.Usable()) << at;
    for (double rate : {0.0, 0.05, 0.173}) {
      EXPECT_EQ(bits(terms.ValueAt(rate)), bits(walked.ValueAt(rate))) << at << " at " << rate;
      EXPECT_EQ(bits(withLoans.ValueAt(rate)), bits(walkedWithLoans.ValueAt(rate))) << at << " at " << rate;
    }
    // Three estates, the cost and the loan make five children. The count is asserted first, and
    // the comparison by position then proves both the order and that none was handed on twice.
    ASSERT_EQ(handed.size(), static_cast<size_t>(p->NumberOfChildren())) << at;
    for (size_t k = 0; k < handed.size(); ++k) EXPECT_EQ(handed[k], p->Child(static_cast<int>(k))) << at;

    // The reference for the sums gathered child by child: the whole tree is switched once and the
    // portfolio walked in one go. The switch is put back right after, before the results are
    // compared.
    top.SetIgnoreCapEx(true);
    TPeriod::TChildIncomes walkedChildren;
    TORUDiscountTerms walkedCapExOut(5), walkedWithLoansCapExOut(5);
    double walkedWith = 0, walkedWithout = 0;
    p->DiscountedNetIncomesAndTermsByChild(walkedWith, walkedWithout, walkedChildren, walkedCapExOut,
                                           walkedWithLoansCapExOut);
    top.SetIgnoreCapEx(false);
    EXPECT_EQ(bits(capExOut.With), bits(walkedWith)) << at << ", capital expenditure left out";
    EXPECT_EQ(bits(capExOut.Without), bits(walkedWithout)) << at << ", capital expenditure left out";
    // Guards against a switch without effect: the payments run up to about 6.7e15 a unit, large
    // enough to show beside rents of 1e16.
    EXPECT_NE(capExOut.With, sums.DiscountedNetIncome) << at << ": the capital expenditure counts";
    ASSERT_EQ(childrenCapExOut.size(), walkedChildren.size()) << at;
    for (size_t k = 0; k < walkedChildren.size(); ++k)
      EXPECT_EQ(bits(childrenCapExOut[k].second), bits(walkedChildren[k].second)) << at << ", child " << k;
    for (double rate : {0.0, 0.05}) {
      EXPECT_EQ(bits(termsCapExOut.ValueAt(rate)), bits(walkedCapExOut.ValueAt(rate)))
          << at << " at " << rate;
      EXPECT_EQ(bits(withLoansCapExOut.ValueAt(rate)), bits(walkedWithLoansCapExOut.ValueAt(rate)))
          << at << " at " << rate;
    }
  }
}

TEST(HoldingCashflowPeriod, ChildPeriodsAreFoundByTheirObjects) {
  TORUObject estate, loan, otherLoan;
  TORUCashflowPeriod top;
  // Both switches are set before the estate's period exists. The checks below show that a period
  // made later has them as well.
  top.SetIncludeLoansInDCF(true);
  top.SetIgnoreCapEx(true);
  TORUEstateCashflowPeriod* e = top.AddEstateCFPeriod(&estate);
  EXPECT_EQ(top.AddEstateCFPeriod(&estate), e) << "an estate has one period per grid period";
  EXPECT_TRUE(e->IncludeLoansInDCF());
  EXPECT_TRUE(e->IgnoreCapEx());
  TORULoanCashflowPeriod* l = e->AddLoanCFPeriod(&loan);
  // Asking to add a loan that already has its period returns that period. A second one is made
  // only for another loan object, which is why the count below is 2.
  EXPECT_EQ(e->AddLoanCFPeriod(&loan), l);
  e->AddLoanCFPeriod(&otherLoan);
  EXPECT_EQ(e->NumberOfLoans(), 2);
  EXPECT_EQ(e->GetLoanCFPeriod(1)->ORUObject(), &otherLoan);
  // An index past the last loan gives null and is not an error, so callers have to check the
  // result.
  EXPECT_EQ(e->GetLoanCFPeriod(2), nullptr) << "two loan children";
  // The object already has a loan period here. A period of another kind can still be made for it,
  // so finding an existing one goes by kind as well as by object.
  EXPECT_NE(e->AddCostCFPeriod(&loan), nullptr);
  // The search from the top goes below the direct children: the loan's period lies two levels
  // down, under the estate.
  EXPECT_EQ(top.GetCashflowPeriodForObject(&otherLoan), e->GetLoanCFPeriod(1));
}

// A portfolio period holds as many estate periods as the file has estates:
// each is found again, whether few children are scanned or many looked up.
TEST(HoldingCashflowPeriod, ChildPeriodsAreFoundByTheirObjectsAmongManyChildren) {
  // The two cost periods below are children too, so these counts make portfolios of 3, 10, 11 and
  // 42 children.
  for (const int count : {1, 8, 9, 40}) {
    // Made at full size at once. The periods are looked up by the address of their object, so the
    // vector must not grow and move its elements later.
    std::vector<TORUObject> estates(static_cast<size_t>(count));
    TORUObject portfolio, cost;
    TORUCashflowPeriod top;
    TORUPortfolioCashflowPeriod* p = top.AddPortfolioCFPeriod(&portfolio);
    TORUCostCashflowPeriod* first = p->AddCostCFPeriod(&cost);
    // Unlike an estate, a cost gets a new period each time it is added. This leaves two periods
    // for one object, and the lookup further down has to return the first.
    p->AddCostCFPeriod(&cost);
    std::vector<TORUEstateCashflowPeriod*> made;
    for (int i = 0; i < count; ++i) {
      made.push_back(p->AddEstateCFPeriod(&estates[static_cast<size_t>(i)]));
      // Ask for an earlier one between adds: once past the scan the map must keep up.
      EXPECT_EQ(p->AddEstateCFPeriod(&estates[static_cast<size_t>(i / 2)]), made[static_cast<size_t>(i / 2)])
          << count;
    }
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(p->AddEstateCFPeriod(&estates[static_cast<size_t>(i)]), made[static_cast<size_t>(i)])
          << count << " estates, estate " << i;
    // The estates plus the two cost periods. All estates have been asked for again by now, so a
    // lookup that failed and made a new period would show in this count.
    EXPECT_EQ(p->NumberOfChildren(), count + 2) << "no estate got a second period";
    EXPECT_EQ(p->ChildPeriodForObject(&cost), first) << "the first of an object's periods";
    // A child added without a lookup by object is not found by it.
    TORUObject direct;
    p->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(nullptr), &direct);
    EXPECT_EQ(p->ChildPeriodForObject(&direct), nullptr) << count;
    EXPECT_EQ(p->ChildPeriodForObject(&portfolio), nullptr) << "the period's own object is no child's";
  }
}

// An adjustment laid in a tree, or in a tree that joins it later, marks the
// tree's top; a tree where none was laid stays unmarked.
TEST(HoldingCashflowPeriod, AdjustmentsMayLieInATreeWhereOneWasLaidOrThatATreeHoldingOneJoined) {
  using TTenancy = TORUTenancyCashflowPeriod;
  using TEstate = TORUEstateCashflowPeriod;
  struct Case {
    const char* name;
    // Whether an adjustment has been laid in the unit's period by the time the tree is complete.
    // It sets the mark expected on the top and also the number of adjustments, one or none.
    bool laid;
    std::function<TTenancy*(TEstate&, TORUObject&)> add;  // the unit's period, below the estate's
  };
  const Case cases[] = {
      {"no adjustment laid", false, [](TEstate& e, TORUObject& u) { return e.AddTenancyCFPeriod(&u); }},
      {"laid below the estate", true,
       [](TEstate& e, TORUObject& u) {
         TTenancy* t = e.AddTenancyCFPeriod(&u);
         t->AddRevenueAdjustmentOther();
         return t;
       }},
      {"laid in a unit's period made alone, which then joins", true,
       [](TEstate& e, TORUObject& u) {
         // Made without a parent, so the adjustment is laid before there is a tree to mark. The
         // mark has to be carried over when the period joins the estate.
         std::unique_ptr<TTenancy> alone = TORUBaseCashflowPeriod::NewPeriod<TTenancy>(nullptr);
         alone->AddRevenueAdjustmentBreakClause();
         // Ownership passes to the estate. The pointer returned is of the base type and is cast
         // back to the kind that was made.
         return static_cast<TTenancy*>(e.AddChild(std::move(alone), &u));
       }},
      {"laid in a subtree made alone, which then joins", true,
       [](TEstate& e, TORUObject& u) {
         std::unique_ptr<TORUHoldingObjectCashflowPeriod> sub =
             TORUBaseCashflowPeriod::NewPeriod<TORUHoldingObjectCashflowPeriod>(nullptr);
         TTenancy* t =
             static_cast<TTenancy*>(sub->AddChild(TORUBaseCashflowPeriod::NewPeriod<TTenancy>(nullptr), &u));
         t->AddRevenueAdjustmentRentReview();
         // Moving the subtree changes its owner but not the address of the periods in it, so the
         // unit's pointer is still good to return. Here the mark must come up from a level below
         // the period that joins.
         e.AddChild(std::move(sub), nullptr);
         return t;
       }},
  };
  for (const Case& c : cases) {
    TORUObject estate, unit, otherEstate;
    TORUCashflowPeriod top, other;
    TEstate* e = top.AddEstateCFPeriod(&estate);
    // A second tree with a period for the same unit object but without adjustments. The mark
    // belongs to a tree and not to the object, so this tree must stay unmarked in every case.
    other.AddEstateCFPeriod(&otherEstate)->AddTenancyCFPeriod(&unit);
    TTenancy* t = c.add(*e, unit);
    EXPECT_EQ(top.AdjustmentsMayLieInTree(), c.laid) << c.name;
    // Asked of the unit's period and not of the top: each period answers for the whole tree it
    // lies in, so the answer is the same from below.
    EXPECT_EQ(t->AdjustmentsMayLieInTree(), c.laid) << c.name << ": read from the top";
    EXPECT_EQ(t->NumberOfRevenueAdjustments(), c.laid ? 1 : 0) << c.name;
    EXPECT_FALSE(other.AdjustmentsMayLieInTree()) << c.name << ": another tree";
  }
}

TEST(HoldingCashflowPeriod, DescriptionsOfTheWholeSubtreeDepthFirst) {
  TORUObject estate, tenancy;
  // The descriptions are added from the top down and each period lists its own before those of its
  // children. The unit's line, two levels below the top, is therefore the third and last.
  TORUCashflowPeriod top;
  top.AddDescription("top");
  TORUEstateCashflowPeriod* e = top.AddEstateCFPeriod(&estate);
  e->AddDescription("estate");
  e->AddTenancyCFPeriod(&tenancy)->AddDescription("Unit 1 Rev");
  TStringList list;
  top.FillListWithDescriptions(list);
  // An assertion, since the index used next exists only if all three lines were collected.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2], "Unit 1 Rev");
}

}  // namespace
