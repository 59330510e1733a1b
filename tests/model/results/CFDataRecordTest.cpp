// Result records: values and yields from period results, purchase-cost
// arithmetic, the record tree and its getters, loan entries, period results.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/results/ORUCFDataRecord.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObject.h"
#include "platform/Currency.h"
#include "platform/Exceptions.h"
#include "platform/TDateTime.h"

namespace {

// A DCF record with three periods whose figures differ with and without loans.
std::unique_ptr<TORUCFDataRecord> ThreePeriodDCFRecord() {
  // Each income figure is given in two versions that differ in every period, so a getter that
  // picks the wrong one gives a different number.
  auto r = std::make_unique<TORUCFDataRecord>();
  r->SetValuationType(vtDCF);
  const double withLoans[] = {900, 800, 700};
  const double withoutLoans[] = {1000, 950, 900};
  for (int i = 0; i < 3; ++i) {
    TORUCFPeriodData* p = r->AddCFPeriodData();
    // Undiscounted income is set 50 above the discounted figure of the same period. NetIncome(1)
    // must therefore read 950 + 50 = 1000 without loans or 800 + 50 = 850 with them, and a mix-up
    // with the discounted figure would show.
    p->NetIncomeWithLoans = withLoans[i] + 50;
    p->NetIncomeWithoutLoans = withoutLoans[i] + 50;
    p->DiscountedNetIncome = withLoans[i];
    p->DiscountedNetIncomeWithoutLoans = withoutLoans[i];
  }
  // The residual is the same with and without loans, so the whole gap between the two record
  // values (12,850 and 12,400) comes from the period figures.
  r->ResidualValueDiscounted = 10000;
  r->EquivalentYieldWithoutPurchaseCostsWithoutLoans = 0.1;
  r->EquivalentYieldWithoutPurchaseCostsWithLoans = 0.12;
  return r;
}

TEST(CFDataRecord, IncludingLoansSwitchesValueEquivalentYieldAndNetIncomeButNotTheStoredFigures) {
  auto r = ThreePeriodDCFRecord();
  // Hand sums: 1000 + 950 + 900 + 10000 and 900 + 800 + 700 + 10000.
  EXPECT_DOUBLE_EQ(r->DCFValueWithoutPurchaseCosts(), 12850);
  EXPECT_DOUBLE_EQ(r->EquivalentYieldWithoutPurchaseCosts(), 0.1);
  EXPECT_DOUBLE_EQ(r->NetIncome(1), 1000);
  // The flag is set after the periods were added, so the setter has to reach rows that already
  // exist as well as the record itself.
  r->SetIncludeLoansInDCF(true);
  EXPECT_DOUBLE_EQ(r->DCFValueWithoutPurchaseCosts(), 12400);
  EXPECT_DOUBLE_EQ(r->EquivalentYieldWithoutPurchaseCosts(), 0.12);
  EXPECT_DOUBLE_EQ(r->NetIncome(1), 850);
  for (int i = 0; i < r->NumberOfCFPeriods(); ++i) EXPECT_TRUE(r->CFPeriodData(i)->IncludeLoansInDCF);
  // These two sums are fixed to one version each and stay the same with the flag on. They also
  // leave out the residual: 1000 + 950 + 900 and 900 + 800 + 700.
  EXPECT_DOUBLE_EQ(r->DiscountedNetIncomeWithoutLoans(), 2850);
  EXPECT_DOUBLE_EQ(r->DiscountedNetIncome(), 2400);
  // A traditional record uses the figure without loans whatever the flag says.
  r->SetValuationType(vtTrad);
  EXPECT_DOUBLE_EQ(r->EquivalentYieldWithoutPurchaseCosts(), 0.1);
  // Like the loan flag, the valuation type is pushed down to periods added earlier.
  EXPECT_EQ(r->CFPeriodData(2)->ValuationType, vtTrad);
  // An IRR period always nets loans.
  r->SetValuationType(vtIRR);
  // The flag is off here, yet the expected figure is 900 + 50 = 950, the one with loans. The
  // figure without loans would be 1050.
  r->SetIncludeLoansInDCF(false);
  EXPECT_DOUBLE_EQ(r->NetIncome(0), 950);
}

TEST(CFDataRecord, PurchaseCostsByRateOrByStampDutyBands) {
  struct Row {
    const char* name;  // where the expected value comes from
    TStampDutyType stampDuty;
    double expected;
  };
  const Row rows[] = {
      {"1,068,000 / 1.068", sdtNone, 1000000},
      // 2016 bands: 0% to 150,000, 2% to 250,000 (2,000 rounded), 5% above;
      // (1,068,000 - 2,000 + 250,001 x 0.05) / 1.118, rounded.
      {"2016 non-residential bands by hand", sdtEngCom2016, 964669},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TORUCFDataRecord r;
    r.SetValuationType(vtDCF);
    // The rate goes into both rows. Without stamp duty it is the whole divisor, 1.068; with the
    // bands the 5% of the top band is added to it, giving 1.118.
    r.PurchaseCosts = 0.068;
    r.SetStampDutyType(row.stampDuty);
    // The loan flag is left unset, so the value comes from the figure without loans. A single
    // period and no residual make the record's value exactly 1,068,000.
    r.AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 1068000;
    // The tolerance is far below 1, so this also checks the rounding to a whole amount: before
    // rounding, the banded value is about 964,669.097.
    EXPECT_NEAR(r.DCFValueWithPurchaseCosts(), row.expected, 1e-6);
  }
  TORUCFDataRecord none;
  none.SetStampDutyType(sdtNone);
  EXPECT_EQ(none.BandList().NumberOfEntries(), 0);
  TORUCFDataRecord banded;
  banded.SetStampDutyType(sdtEngCom2016);
  EXPECT_EQ(banded.BandList().NumberOfEntries(), 3);
  banded.SetStampDutyType(sdtNone);  // leaves the list as it was
  // Since the old bands stay in the list, the number of entries does not tell whether the record
  // currently uses stamp duty.
  EXPECT_EQ(banded.BandList().NumberOfEntries(), 3);
}

TEST(CFDataRecord, YieldsByMethodAndTheirZeroDivisors) {
  TORUCFDataRecord r;
  r.SetValuationType(vtDCF);
  r.PurchaseCosts = 0.05;
  // The five rents are all different, so a yield worked out on the wrong rent cannot match the
  // expected quotient.
  r.InitContractedRent = 10000;
  r.InitInitialRent = 8000;
  r.ExitLastRentRecieved = 11000;
  r.ExitLastPassingRent = 12000;
  r.ExitERVAtValuationEndDate = 13000;
  // No period yet: every yield is 0.
  EXPECT_EQ(r.InitYieldValueWithoutPurchaseCosts(), 0);
  EXPECT_EQ(r.InitYieldValueWithPurchaseCosts(), 0);
  EXPECT_EQ(r.RevYieldValueWithoutPurchaseCosts(), 0);
  EXPECT_EQ(r.RevYieldValueWithPurchaseCosts(), 0);
  // One period is enough to give the yields a divisor: 105,000 before costs are taken out and
  // 105,000 / 1.05 = 100,000 after.
  r.AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 105000;  // 100,000 with 5% costs

  r.InitYieldMethod = iymContractedRent;
  EXPECT_DOUBLE_EQ(r.InitYieldValueWithoutPurchaseCosts(), 10000.0 / 105000);
  EXPECT_DOUBLE_EQ(r.InitYieldValueWithPurchaseCosts(), 0.1);
  // The method passed in wins over the record's own InitYieldMethod, which is still set to the
  // contracted rent at this point.
  EXPECT_DOUBLE_EQ(r.InitYieldValueWithoutPurchaseCostsForMethod(iymInitialRent), 8000.0 / 105000);
  r.InitYieldMethod = iymInitialRent;
  EXPECT_DOUBLE_EQ(r.InitYieldRent(), 8000);

  // Each exit method must select its own rent field. For the first row that gives 11,000 / 105,000
  // without costs and 11,000 / 100,000 = 0.11 with them.
  const struct {
    TExitYieldMethod method;
    double rent;
  } exits[] = {
      {eyOnLastRentReceived, 11000}, {eyOnLastRentPassing, 12000}, {eyOnERVAtValuationEndDate, 13000}};
  for (const auto& e : exits) {
    r.ExitYieldMethod = e.method;
    EXPECT_DOUBLE_EQ(r.ExitYieldRent(), e.rent);
    EXPECT_DOUBLE_EQ(r.RevYieldValueWithoutPurchaseCosts(), e.rent / 105000);
    EXPECT_DOUBLE_EQ(r.RevYieldValueWithPurchaseCosts(), e.rent / 100000);
  }
  // A traditional record is measured on its traditional value, 0 without a traditional valuation.
  r.SetValuationType(vtTrad);
  EXPECT_EQ(r.GetTraditionalValueWithoutPurchaseCosts(), 0);
  EXPECT_EQ(r.InitYieldValueWithoutPurchaseCosts(), 0);
  EXPECT_EQ(r.RevYieldValueWithPurchaseCosts(), 0);
}

TEST(CFDataRecord, HoldingPurchaseAndSaleGettersUseTheirOwnCostRates) {
  TORUHoldingObjectCFDataRecord h;
  h.PurchaseCosts = 0.05;
  h.IRRExitPurchaseCosts = 0.02;
  // Neither yield method is set on this record, so the getters without a method argument also
  // check the defaults: contracted rent for the purchase and last rent received for the sale.
  h.InitContractedRent = 10000;
  h.ExitLastRentRecieved = 12000;
  struct Row {
    const char* name;
    bool different;
    double saleRate;
  };
  // Only the sale side may change between the two rows. The purchase checks expect the same 5%
  // figures in both, which shows that the exit rate does not leak into them.
  for (const Row& row : {Row{"same costs at exit", false, 0.05}, Row{"own exit costs", true, 0.02}}) {
    SCOPED_TRACE(row.name);
    h.DifferentCostsForIRRExit = row.different;
    EXPECT_DOUBLE_EQ(h.GetPurchaseCostsForSale(), row.saleRate);
    // The price is grossed up by the purchase rate before dividing: 100,000 x 1.05 = 105,000.
    EXPECT_DOUBLE_EQ(h.GetPurchInitYieldFromPrice(100000), 10000 / 105000.0);
    // InitInitialRent was never set, so a yield on it is 0 even though the price is not.
    EXPECT_DOUBLE_EQ(h.GetPurchInitYieldFromPriceForMethod(iymInitialRent, 100000), 0);
    // The reverse calculation turns rent into a gross price, 10,000 / 0.1 = 100,000, then takes
    // the costs out, which leaves about 95,238.
    EXPECT_DOUBLE_EQ(h.GetPurchPriceFromInitialYield(0.1), 100000 / 1.05);
    // With the same costs at exit this is 12,000 / 105,000, about 0.1143; with the record's own
    // exit costs it is 12,000 / 102,000, about 0.1176.
    EXPECT_DOUBLE_EQ(h.GetSaleInitYieldFromPrice(100000), 12000 / (100000 * (1 + row.saleRate)));
    EXPECT_DOUBLE_EQ(h.GetSaleInitYieldFromPriceForMethod(eyOnLastRentPassing, 100000), 0);
    EXPECT_DOUBLE_EQ(h.GetSalePriceFromInitYield(0.1), 120000 / (1 + row.saleRate));
    // A price of 0 makes the divisor 0 whatever the cost rate, and the result is 0.
    EXPECT_EQ(h.GetSaleInitYieldFromPrice(0), 0);
    EXPECT_EQ(h.GetSaleInitYieldFromPriceForMethod(eyOnLastRentReceived, 0), 0);
  }
  // A zero grossed-up price gives 0, not a division by zero.
  h.PurchaseCosts = -1;
  EXPECT_EQ(h.GetPurchInitYieldFromPrice(100000), 0);
}

TEST(CFDataRecord, TreeShapeGettersAndSearchForAnObject) {
  TORUObject estateObj, tenancyObj, costObj, loanObj, outside;
  TORUPortfolioCFDataRecord portfolio;
  // The period settings have to be in place before the first child is added, because a child
  // copies them at that moment. They travel from portfolio to estate to tenancy to cost, one AddX
  // call at a time.
  portfolio.CashflowPeriods = vpQUARTERLY;
  portfolio.CashflowPeriodsDifferFromValuation = true;
  TORUEstateCFDataRecord* estate = portfolio.AddEstate();
  TORULoanCFDataRecord* portfolioLoan = portfolio.AddLoan();
  TORUCostCFDataRecord* portfolioCost = portfolio.AddCost();
  estate->SetORUObject(&estateObj);
  TORUTenancyCFDataRecord* tenancy = estate->AddTenancy();
  tenancy->SetORUObject(&tenancyObj);
  TORUCostCFDataRecord* cost = tenancy->AddCost();
  cost->SetORUObject(&costObj);
  TORUGroundRentCFDataRecord* groundRent = estate->AddGroundRent();
  TORULoanCFDataRecord* loan = estate->AddLoan();
  loan->SetORUObject(&loanObj);

  EXPECT_EQ(portfolio.Estate(0), estate);
  EXPECT_EQ(portfolio.Loan(0), portfolioLoan);
  EXPECT_EQ(portfolio.Cost(0), portfolioCost);
  // A typed getter returns null when there is no such child, both for an index past the end and
  // for a kind of record this parent does not hold.
  EXPECT_EQ(portfolio.Estate(1), nullptr);
  EXPECT_EQ(portfolio.Tenancy(0), nullptr);
  EXPECT_EQ(portfolio.NumberOfEstates(), 1);
  // NumberOfChildren counts every kind of child together, here one estate, one loan and one cost;
  // NumberOfEstates counts one kind.
  EXPECT_EQ(portfolio.NumberOfChildren(), 3);
  EXPECT_EQ(estate->Tenancy(0), tenancy);
  EXPECT_EQ(estate->GroundRent(0), groundRent);
  EXPECT_EQ(estate->NumberOfGroundRents(), 1);
  EXPECT_EQ(tenancy->Cost(0), cost);
  EXPECT_EQ(tenancy->NumberOfCosts(), 1);
  // A child takes its parent's period type when added.
  EXPECT_EQ(cost->CashflowPeriods, vpQUARTERLY);
  EXPECT_TRUE(cost->CashflowPeriodsDifferFromValuation);

  // The search goes down through all levels: this cost record sits under the tenancy, which sits
  // under the estate.
  EXPECT_EQ(portfolio.GetCFDataRecordForObject(&costObj), cost);
  EXPECT_EQ(portfolio.GetCFDataRecordForObject(&loanObj), loan);
  EXPECT_EQ(portfolio.GetCFDataRecordForObject(&estateObj), estate);
  EXPECT_EQ(portfolio.GetCFDataRecordForObject(&outside), nullptr);
  // Several records in this tree, such as the portfolio's loan and the ground rent, were never
  // given an object. A search for null must not match them.
  EXPECT_EQ(portfolio.GetCFDataRecordForObject(nullptr), nullptr);

  try {
    // Ground rent differs from the other typed getters: a missing record throws with its own
    // message instead of giving null.
    estate->GroundRent(1);
    FAIL() << "no exception for a missing ground-rent record";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "There was no Data Record created for this Head Lease");
  }
  TORUTenancyCFDataRecord mixed;
  // The child is allocated with new and never deleted here, because a record destroys its children
  // unless DontDestroyChildren is set.
  mixed.AddChild(new TORULoanCFDataRecord());
  try {
    // A child does exist at this position but is a loan, so the getter throws a cast error rather
    // than returning null or a pointer of the wrong type.
    mixed.Cost(0);
    FAIL() << "no exception for a child that is not a cost record";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast");
  }
  // Access by plain index is strict. With three children the valid indexes are 0 to 2, and 3
  // throws, whereas Estate(1) above gave null.
  EXPECT_THROW(portfolio.Child(3), Exception);
  EXPECT_THROW(portfolio.CFPeriodData(0), Exception);

  // From here on the pointers to the estate's tenancy, cost, ground rent and loan must not be
  // used; the checks that follow go through the estate alone.
  estate->DestroyChildren();
  EXPECT_EQ(estate->NumberOfChildren(), 0);
  EXPECT_EQ(estate->NumberOfTenancies(), 0);
  EXPECT_EQ(estate->Loan(0), nullptr);
}

TEST(CFDataRecord, TenancyTotalsAndPurchaseCostValues) {
  TORUEstateCFDataRecord estate;
  estate.PurchaseCosts = 0.05;
  estate.SetValuationType(vtDCF);
  estate.AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 210000;
  const double tenancyValues[] = {100000, 110000};
  // The tenancies add up to the same 210,000 as the estate's own period, but the total has to come
  // from the children.
  for (double v : tenancyValues) estate.AddTenancy()->AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = v;
  // If the total took in every child instead of the tenancies alone, this cost would pull it down
  // to 205,000.
  estate.AddCost()->AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = -5000;  // not a tenancy
  EXPECT_DOUBLE_EQ(estate.GetTotalOfTenancyDCFValuations(), 210000);
  // No traditional valuation object is attached to any of these records, so both traditional
  // figures are 0.
  EXPECT_DOUBLE_EQ(estate.GetTotalOfTenancyTradValuations(), 0);
  EXPECT_DOUBLE_EQ(estate.GetPurchaseCostsValueDCF(), 10000);  // 210,000 - 210,000 / 1.05
  EXPECT_DOUBLE_EQ(estate.GetPurchaseCostsValueTrad(), 0);
}

TEST(CFDataRecord, AggregatePortfolioSumsItsChildrenWhichItDoesNotOwn) {
  // The children belong to the estates' own records.
  auto estateA = std::make_unique<TORUEstateCFDataRecord>();
  auto estateB = std::make_unique<TORUEstateCFDataRecord>();
  estateA->PurchaseCosts = 0.05;
  estateA->AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 105000;
  // The two estates have different cost rates, which is what separates summing the children from
  // applying one rate to the whole.
  estateB->PurchaseCosts = 0.1;
  estateB->AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 220000;
  {
    TORUPortfolioCFDataRecord aggregate;
    // Without this flag the aggregate would destroy the estates on leaving the block, and the two
    // unique_ptrs would destroy them again.
    aggregate.DontDestroyChildren = true;
    aggregate.PurchaseCosts = 0.05;
    aggregate.AddChild(estateA.get());
    aggregate.AddChild(estateB.get());
    // The aggregate's own period holds the plain sum, 105,000 + 220,000.
    aggregate.AddCFPeriodData()->DiscountedNetIncomeWithoutLoans = 325000;
    // Until the scenario flag is set, the aggregate behaves like any record and takes its own 5%
    // out of its own 325,000, giving about 309,524.
    EXPECT_DOUBLE_EQ(aggregate.DCFValueWithPurchaseCosts(), 325000 / 1.05);
    aggregate.IsAggregateScenario = true;
    // Now each child is valued at its own rate and the results are added: 105,000 / 1.05 + 220,000
    // / 1.1. The aggregate's own period and rate play no part.
    EXPECT_DOUBLE_EQ(aggregate.DCFValueWithPurchaseCosts(), 100000 + 200000);
  }
  // Still alive after the aggregate went (the sanitizers catch a double free).
  EXPECT_DOUBLE_EQ(estateA->DCFValueWithPurchaseCosts(), 100000);
}

TEST(CFDataRecord, LoanEntriesOnePerDayAndQueriesByDay) {
  TORULoanCFDataRecord loan;
  const TDateTime d1 = EncodeDate(2007, 9, 1), d2 = EncodeDate(2008, 9, 1);
  loan.AddPrincipalRemaining(d1, 500, 100000);
  // The fraction of a TDateTime is the time of day, so this falls on the same day as d1. Payments
  // add up, 500 + 250 = 750, while the remaining principal and the date are replaced by the later
  // ones.
  loan.AddPrincipalRemaining(d1 + 0.5, 250, 99000);  // same day: one entry
  loan.AddPrincipalRemaining(d2, 700, 90000);
  ASSERT_EQ(loan.NumberOfPrincipalRemainingEntries(), 2);
  EXPECT_DOUBLE_EQ(loan.PrincipalRemainingEntry(0).Payment, 750);
  EXPECT_DOUBLE_EQ(loan.PrincipalRemainingEntry(0).PrincipalRemaining, 99000);
  EXPECT_DOUBLE_EQ(loan.PrincipalRemainingEntry(0).Date, d1 + 0.5);
  struct Row {
    const char* name;
    TDateTime date;
    double principal, payments;
  };
  // A query takes the latest entry on or before its day, comparing whole days. That is why d1 +
  // 0.25 finds the entry stored at d1 + 0.5. Between entries the payment of the last one is
  // returned, not 0.
  const Row rows[] = {
      {"before the first entry", d1 - 1, 0, 0},        {"on the first day, any time", d1 + 0.25, 99000, 750},
      {"between the entries", d1 + 100, 99000, 750},   {"on the second day", d2, 90000, 700},
      {"after the last entry", d2 + 1000, 90000, 700},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(loan.GetPrincipalRemainingForDate(row.date), row.principal);
    EXPECT_DOUBLE_EQ(loan.GetPaymentsForDate(row.date), row.payments);
  }
}

TEST(CFDataRecord, LoanTotalsOverTheTreeAndOneLevelUp) {
  const TDateTime d = EncodeDate(2010, 1, 1);
  TORUPortfolioCFDataRecord portfolio;
  // The loan amounts 1, 50, 300 and 1000 are chosen so that each expected total shows which
  // records went into it.
  portfolio.AddCFPeriodData()->SetLoanPrincipalRemaining(1);
  TORULoanCFDataRecord* portfolioLoan = portfolio.AddLoan();
  portfolioLoan->AddCFPeriodData()->SetLoanPrincipalRemaining(1000);
  portfolioLoan->AddPrincipalRemaining(d, 10, 1000);
  TORUEstateCFDataRecord* estate = portfolio.AddEstate();
  // The period total looks up to the parent for its loans, so the estate needs its parent set.
  estate->SetParent(&portfolio);
  estate->AddCFPeriodData()->SetLoanPrincipalRemaining(50);
  TORULoanCFDataRecord* estateLoan = estate->AddLoan();
  estateLoan->AddCFPeriodData()->SetLoanPrincipalRemaining(300);
  estateLoan->AddPrincipalRemaining(d, 20, 300);

  // The loans above are those of the parent record. The estate's own loan (300) and the
  // portfolio's own period figure (1) are left out.
  EXPECT_DOUBLE_EQ(estate->GetTotalLoanRemainingPrincipalForPeriod(0),
                   50 + 1000);                                                // own plus the loans above
  // The portfolio's own loan of 1000 is not counted here either, because the period total never
  // looks down at a record's own loans.
  EXPECT_DOUBLE_EQ(portfolio.GetTotalLoanRemainingPrincipalForPeriod(0), 1);  // no parent
  // Queries by date go the other way: they gather the loan entries of the record and of everything
  // below it.
  EXPECT_DOUBLE_EQ(portfolio.GetLoanRemainingPrincipalForDate(d), 1000 + 300);
  // The query falls late on the day of the entries and still finds both, since the time of day is
  // ignored.
  EXPECT_DOUBLE_EQ(portfolio.GetLoanPaymentsForDate(d + 0.9), 10 + 20);
  EXPECT_DOUBLE_EQ(estate->GetLoanRemainingPrincipalForDate(d - 1), 0);
}

TEST(CFDataRecord, NewPeriodsCarryTheRecordsSettingsAndEarlierCapitalExpenditure) {
  TORUCFDataRecord r;
  // The settings are given to the record before it has any period, so the rows must pick them up
  // as they are created.
  r.CashflowPeriods = vpTHREEMONTHLY;
  r.CashflowPeriodsDifferFromValuation = true;
  r.SetValuationType(vtDCF);
  r.SetIncludeLoansInDCF(true);
  const double capEx[] = {100, 250, 40};
  // A new row takes the total of the rows before it when it is added, so each row's cost is
  // written before the next row is asked for.
  for (double c : capEx) r.AddCFPeriodData()->CapitalExpenditureCosts = c;
  TORUCFPeriodData* fourth = r.AddCFPeriodData();
  EXPECT_EQ(r.CFPeriodData(0)->TotalCapitalExpenditureCostsBeforePeriod, 0);
  // The third row has 100 + 250 = 350 before it; its own 40 comes in only with the total to date,
  // 390, which is then what the fourth row starts from.
  EXPECT_DOUBLE_EQ(r.CFPeriodData(2)->TotalCapitalExpenditureCostsBeforePeriod, 350);
  EXPECT_DOUBLE_EQ(r.CFPeriodData(2)->TotalCapitalExpenditureCostsToDate(), 390);
  EXPECT_DOUBLE_EQ(fourth->TotalCapitalExpenditureCostsBeforePeriod, 390);
  EXPECT_EQ(fourth->CashflowPeriods, vpTHREEMONTHLY);
  EXPECT_TRUE(fourth->CashflowPeriodsDifferFromValuation);
  EXPECT_EQ(fourth->ValuationType, vtDCF);
  EXPECT_TRUE(fourth->IncludeLoansInDCF);
}

// Rows are made in blocks: a row handed out stays where it is, and each new
// one starts blank, whether the number was reserved (exactly, too few) or
// not, on the heap or in a row store.
TEST(CFDataRecord, PeriodResultsStayPutAndStartBlankAsMoreAreAdded) {
  // With 12 rows added each time, these cover no reservation, one that runs out after three rows,
  // and one that fits exactly.
  for (int reserved : {0, 3, 12})
    for (bool inStore : {false, true}) {
      SCOPED_TRACE(inStore ? "in a store" : "on the heap");
      // The store is declared before the record, so it is destroyed after it and outlives the rows
      // the record points to.
      TORUCFRowStore store;
      TORUCFDataRecord r;
      r.ReserveCFPeriods(reserved, inStore ? &store : nullptr);
      std::vector<TORUCFPeriodData*> rows;
      for (int i = 0; i < 12; ++i) {
        TORUCFPeriodData* row = r.AddCFPeriodData();
        EXPECT_EQ(row->GrossRent, 0) << reserved << " row " << i;
        EXPECT_EQ(row->NumberOfDescriptions(), 0) << reserved << " row " << i;
        // The blank check comes before these writes, and each row is then filled, so a later row
        // that shared or copied an earlier one would not read blank.
        row->GrossRent = i + 1;
        row->CapitalExpenditureCosts = 10;
        row->AddDescription("row " + std::to_string(i));
        rows.push_back(row);
      }
      ASSERT_EQ(r.NumberOfCFPeriods(), 12) << reserved;
      for (int i = 0; i < 12; ++i) {
        // Comparing addresses shows that no row moved when further blocks were added; callers may
        // keep the pointer that AddCFPeriodData returned.
        EXPECT_EQ(r.CFPeriodData(i), rows[static_cast<size_t>(i)]) << reserved << " row " << i;
        EXPECT_EQ(r.CFPeriodData(i)->GrossRent, i + 1) << reserved << " row " << i;
        EXPECT_EQ(r.CFPeriodData(i)->TotalCapitalExpenditureCostsBeforePeriod, 10 * i) << reserved;
      }
      EXPECT_THROW(r.CFPeriodData(12), Exception);
      EXPECT_THROW(r.CFPeriodData(-1), Exception);
    }
}

// A store's rows are taken again build after build: each time in the same
// memory, blank whatever the last build wrote in them (rare figures, lines,
// summaries, a name), and two records of one build never share a row.
TEST(CFRowStore, RowsTakenAgainAfterARecycleAreBlankAndInTheSameMemory) {
  TORUCFRowStore store;
  // These pointers are kept across recycles to be compared as addresses and are never read
  // through.
  std::vector<const TORUCFPeriodData*> firstBuild;
  for (int build = 0; build < 3; ++build) {
    SCOPED_TRACE("build " + std::to_string(build));
    {
      // Both records live in an inner block so that they are gone before the store is recycled and
      // their rows are handed out again.
      TORUCFDataRecord a;
      TORUCFDataRecord b;
      a.ReserveCFPeriods(3, &store);
      b.ReserveCFPeriods(3, &store);
      std::vector<const TORUCFPeriodData*> rows;
      // The two records take rows from the store in turn, not one after the other, so blocks that
      // overlapped would be written by both.
      for (int i = 0; i < 3; ++i)
        for (TORUCFDataRecord* r : {&a, &b}) {
          TORUCFPeriodData* row = r->AddCFPeriodData();
          EXPECT_EQ(row->GrossRent, 0);
          EXPECT_EQ(row->LoanPayments(), 0);
          EXPECT_EQ(row->NumberOfDescriptions(), 0);
          EXPECT_EQ(row->NumberOfRevenueAdjustments(), 0);
          EXPECT_TRUE(row->Name().empty());
          // Record a gets 1 to 3 and record b gets 101 to 103. The values are read back after all
          // six rows are filled, so a shared row would show the other record's number.
          row->GrossRent = (r == &b ? 100 : 0) + i + 1;
          row->SetLoanPayments(5);
          row->AddDescription("Rent Review");
          row->AddRevAdjustmentSummary()->Amount = 7;
          row->SetName("row");
          rows.push_back(row);
        }
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.CFPeriodData(i)->GrossRent, i + 1) << i;
        EXPECT_EQ(b.CFPeriodData(i)->GrossRent, 100 + i + 1) << i;
      }
      if (build == 0) {
        firstBuild = rows;
      } else {
        // The whole list is compared in order, so each record must get its rows from the same
        // places as in the first build, not just from the same memory as a whole.
        EXPECT_EQ(rows, firstBuild);
      }
    }
    store.Recycle();
  }
}

// A row taken again reads as a new row in every published property, with no
// lines or summaries, whether the last build gave it figures only or a text
// of its base as well.
TEST(CFRowStore, ARowTakenAgainReadsAsANewRowInEveryProperty) {
  for (const char* text : {"", "Name", "ORUID", "ParentID"}) {
    SCOPED_TRACE(*text ? text : "figures only");
    TORUCFRowStore store;
    // This row never comes from the store and is the measure for both steps: what to change in a
    // row, and what a recycled row must read as.
    const TORUCFPeriodData fresh;
    const auto& properties = fresh.ClassInfo().Properties();
    const TORUCFPeriodData* first = nullptr;
    {
      TORUCFDataRecord r;
      r.ReserveCFPeriods(1, &store);
      TORUCFPeriodData* row = r.AddCFPeriodData();
      first = row;
      for (const TORUPropInfo& p : properties) {
        // A value different from the fresh one is made for each property by type: flags are
        // flipped and numbers become v + 1.5 cast back to their type, so an integer 0 becomes 1.
        // Currency is left as it is, and a text is set only when it is the one this case names.
        const TORUPropValue other = std::visit(
            [&](auto v) -> TORUPropValue {
              using V = decltype(v);
              if constexpr (std::is_same_v<V, std::string>)
                return p.Name == text ? "set" : v;
              else if constexpr (std::is_same_v<V, bool>)
                return !v;
              else if constexpr (std::is_same_v<V, Currency>)
                return v;
              else
                return static_cast<V>(v + 1.5);
            },
            p.Get(fresh));
        p.Set(*row, other);
      }
      row->AddDescription("Rent Review");
      row->AddRevAdjustmentSummary()->Amount = 7;
      // These two checks prove that the writes by name reached the row; otherwise the comparison
      // at the end could pass on a row that was never changed.
      ASSERT_EQ(row->GrossRent, 1.5);
      ASSERT_EQ(row->LoanPayments(), 1.5);
    }
    store.Recycle();
    TORUCFDataRecord r;
    r.ReserveCFPeriods(1, &store);
    const TORUCFPeriodData* row = r.AddCFPeriodData();
    // The test has to stop if the memory differs, because a blank row somewhere else would say
    // nothing about clearing a used one.
    ASSERT_EQ(row, first) << "the same memory";
    for (const TORUPropInfo& p : properties) EXPECT_EQ(p.Get(*row), p.Get(fresh)) << p.Name;
    EXPECT_EQ(row->NumberOfDescriptions(), 0);
    EXPECT_EQ(row->NumberOfRevenueAdjustments(), 0);
  }
}

// A row taken again holds the lines of its new fill alone, however many the
// last fill gave it: no more, no fewer, none of theirs in the text.
TEST(CFRowStore, ARowTakenAgainHoldsItsNewLinesAlone) {
  // The number of lines goes 3, 1, 0, 4, so a row is taken again with fewer lines than before,
  // with none, and with more.
  const std::vector<std::vector<std::string>> fills = {
      {"Rent Review to 12,500 pa", "Lease End", "Break Clause"},
      {"Rent Start"},
      {},
      {"Rent Review", "New Letting at market rent", "Lease End", "Void"},
  };
  TORUCFRowStore store;
  for (size_t f = 0; f < fills.size(); ++f) {
    SCOPED_TRACE("fill " + std::to_string(f));
    {
      TORUCFDataRecord r;
      r.ReserveCFPeriods(1, &store);
      TORUCFPeriodData* row = r.AddCFPeriodData();
      ASSERT_EQ(row->NumberOfDescriptions(), 0);
      EXPECT_EQ(row->Commentary(), "");
      std::string text;
      for (const std::string& line : fills[f]) {
        row->AddDescription(line);
        // The expected text is built here in step with the lines, with a separator only once there
        // is something before it.
        text += (text.empty() ? "" : "; ") + line;
      }
      ASSERT_EQ(row->NumberOfDescriptions(), static_cast<int>(fills[f].size()));
      for (size_t i = 0; i < fills[f].size(); ++i)
        EXPECT_EQ(row->Description(static_cast<int>(i)), fills[f][i]);
      // The index just past the end must throw even when the last fill had a line there. In the
      // second fill, index 1 held "Lease End" the time before.
      EXPECT_THROW(row->Description(static_cast<int>(fills[f].size())), Exception);
      EXPECT_EQ(row->Commentary(), text);
    }
    store.Recycle();
  }
}

TEST(CFPeriodData, CommentaryJoinsTheLinesExceptForTheExtraPeriodOfADCFRun) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    bool extra;
    TValType type;
    const char* expected;
  };
  // The separator depends on whether the text so far is empty, not on the line number, so two
  // empty lines before "Rent Start" add nothing in front of it.
  const Row rows[] = {
      {"no lines", {}, false, vtDCF, ""},
      {"two lines", {"Rent Review", "Lease End"}, false, vtDCF, "Rent Review; Lease End"},
      {"empty first lines leave no separator", {"", "", "Rent Start"}, false, vtDCF, "Rent Start"},
      {"extra period of a DCF run", {"Exit"}, true, vtDCF, ""},
      {"extra period of an IRR run", {"Exit"}, true, vtIRR, "Exit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TORUCFPeriodData p;
    p.ExtraPeriod = row.extra;
    p.ValuationType = row.type;
    for (const auto& l : row.lines) p.AddDescription(l);
    EXPECT_EQ(p.Commentary(), row.expected);
    // The lines are still counted when the commentary is suppressed: the extra period of a DCF run
    // has one line and an empty text.
    EXPECT_EQ(p.NumberOfDescriptions(), static_cast<int>(row.lines.size()));
  }
}

TEST(CFPeriodData, DerivedFiguresDatesAndRunningYields) {
  TORUCFPeriodData p;
  p.StartDate = EncodeDate(2006, 9, 1);
  p.EndDate = EncodeDate(2006, 11, 30);
  EXPECT_EQ(p.StartAndEndDatesAsText(), "01-Sep-06 to 30-Nov-06");

  p.GrossRent = 3000;
  p.SetRevenueAdjustment(200);
  p.GroundRent = 300;
  p.SetGR(100);
  p.SetLoanPayments(400);
  p.SetPurchaseCosts(7);
  p.SetSaleCosts(3);
  p.CapitalExpenditureCosts = 1000;
  // The six adjustments are powers of two, so their sum of 63 can be reached only if each is
  // counted exactly once.
  p.SetRevenueAdjustmentsOther(1);
  p.SetRevenueAdjustmentsRentReview(2);
  p.SetRevenueAdjustmentsFixedUplift(4);
  p.SetRevenueAdjustmentsNewLetting(8);
  p.SetRevenueAdjustmentsLeaseExpiry(16);
  p.SetRevenueAdjustmentsBreakClause(32);
  // Gross rent less the revenue adjustment and the ground rent: 3000 - 200 - 300. The amount given
  // to SetGR is not taken off here but only in the running yields.
  EXPECT_DOUBLE_EQ(p.NetRent(), 2500);
  EXPECT_DOUBLE_EQ(p.PurchaseAndSaleCosts(), 10);
  EXPECT_DOUBLE_EQ(p.TotalRevenueAdjustments(), 63);
  // Capital expenditure, the adjustments and the purchase and sale costs together: 1000 + 63 + 10.
  EXPECT_DOUBLE_EQ(p.AllCosts(), 1073);
  // Net receipts take off the six separate adjustments and the loan payments, not the 200 set
  // through SetRevenueAdjustment.
  EXPECT_DOUBLE_EQ(p.NetReceipts(), 3000 - 63 - 400);

  // Quarterly: (2500 - 100 - 400) / 80,000 = 0.025 a quarter, 1.025^4 - 1 a year.
  p.CashflowPeriods = vpQUARTERLY;
  EXPECT_NEAR(p.RunningYieldOnNetRent(80000), 0.103812890625, 1e-12);
  // (3000 - 100) / 80,000 a quarter.
  EXPECT_NEAR(p.RunningYieldOnGrossRent(80000), std::pow(1 + 2900.0 / 80000, 4) - 1, 1e-12);
  EXPECT_EQ(p.RunningYieldOnNetRent(0), 0);
  // The period type is still quarterly, but with this flag set both yields return 0 instead of
  // annualising.
  p.CashflowPeriodsDifferFromValuation = true;  // a report period
  EXPECT_EQ(p.RunningYieldOnNetRent(80000), 0);
  EXPECT_EQ(p.RunningYieldOnGrossRent(80000), 0);

  // The summary is created empty inside the row and filled through the returned pointer.
  TORURevAdjSummary* s = p.AddRevAdjustmentSummary();
  s->Amount = 150;
  s->Description = "Void costs";
  EXPECT_EQ(p.NumberOfRevenueAdjustments(), 1);
  EXPECT_EQ(p.RevenueAdjustmentSummary(0)->Description, "Void costs");
  EXPECT_THROW(p.RevenueAdjustmentSummary(1), Exception);
}

TEST(CFDataRecord, PublishedPropertiesByNameAndNoIdentity) {
  TORUHoldingObjectCFDataRecord h;
  EXPECT_TRUE(h.ORUID().empty());
  EXPECT_TRUE(TORUCFPeriodData().ORUID().empty());
  // The period has to exist before the type is written below, since the point is that the write
  // reaches it.
  h.AddCFPeriodData();
  const TORUClassInfo& info = h.ClassInfo();
  EXPECT_EQ(info.ClassName(), "TORUHoldingObjectCFDataRecord");
  EXPECT_TRUE(info.InheritsFrom("TORUCFDataRecord"));
  // Writing the valuation type by name reaches the period results too.
  const TORUPropInfo* vt = info.FindProperty("ValuationType");
  ASSERT_NE(vt, nullptr);
  // The enum travels as a 32-bit integer in the property value, and the write must have the same
  // effect as SetValuationType, not just store the field.
  vt->Set(h, TORUPropValue(static_cast<int32_t>(vtTrad)));
  EXPECT_EQ(h.CFPeriodData(0)->ValuationType, vtTrad);
  // Properties are looked up by their exact name, so the spelling "Recieved" is part of the
  // published interface.
  ASSERT_NE(info.FindProperty("ExitLastRentRecieved"), nullptr);
  ASSERT_NE(info.FindProperty("IRRExitPurchaseCosts"), nullptr);
  // The record's own properties come first, the holding object's after them.
  const auto& props = info.Properties();
  // Gives the index of the first property with this name, or -1 when there is none.
  auto pos = [&](const char* n) {
    for (size_t i = 0; i < props.size(); ++i)
      if (props[i].Name == n) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(pos("EquivalentYieldWithoutPurchaseCostsWithoutLoans"), pos("IncludeLoansInDCF"));
  EXPECT_LT(pos("IncludeLoansInDCF"), pos("PurchasePrice"));
}

// A row starts with its three identity texts empty; each, once written by
// name, reads back on its own and can be emptied again.
TEST(CFPeriodData, IdentityTextsByNameAreSeparateAndCanBeEmptiedAgain) {
  TORUCFPeriodData row;
  const TORUClassInfo& info = row.ClassInfo();
  auto text = [&](const char* n) { return std::get<std::string>(info.FindProperty(n)->Get(row)); };
  auto write = [&](const char* n, const char* v) {
    info.FindProperty(n)->Set(row, TORUPropValue(std::string(v)));
  };
  // The two helpers above use the result of FindProperty without checking it, so all three names
  // are confirmed before either helper is called.
  for (const char* n : {"Name", "ORUID", "ParentID"}) ASSERT_NE(info.FindProperty(n), nullptr) << n;
  write("ParentID", "P1");
  EXPECT_EQ(text("ParentID"), "P1");
  EXPECT_EQ(text("Name"), "");
  EXPECT_EQ(text("ORUID"), "");
  write("Name", "N");
  // Emptying one text must leave its neighbour alone: "N" was written just before and still has to
  // read back.
  write("ParentID", "");
  EXPECT_EQ(row.Name(), "N");
  EXPECT_EQ(row.ParentID(), "");
  EXPECT_EQ(row.ORUID(), "");
}

}  // namespace

#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalValue.h"

namespace {

// A traditional node of a fixed total.
class TFixedTradValue : public TORUTraditionalValueBase {
 public:
  explicit TFixedTradValue(double v) : v_(v) {}
  // Returns the fixed amount in place of the base class's total, so the tree's sum can be worked
  // out by hand.
  double GetTotalValue() override { return v_; }

 private:
  double v_;
};

TEST(CFDataRecord, TraditionalValueComesFromTheTraditionalTree) {
  // The tree is declared before the record, which is given only its address, so it stays alive for
  // as long as the record uses it.
  TORUTraditionalValueBase tree;
  tree.AddChild(std::make_unique<TFixedTradValue>(60000));
  tree.AddChild(std::make_unique<TFixedTradValue>(45000));
  TORUCFDataRecord r;
  r.SetValuationType(vtTrad);
  r.PurchaseCosts = 0.05;
  // The record has no periods at all, so every figure below has to come from the tree: 60,000 +
  // 45,000 = 105,000, or 100,000 after 5% costs. The rent gives 10,500 / 105,000 = 0.1 and 10,500
  // / 100,000 = 0.105.
  r.InitContractedRent = 10500;
  r.SetTradValuationObject(&tree);
  EXPECT_DOUBLE_EQ(r.GetTraditionalValueWithoutPurchaseCosts(), 105000);
  EXPECT_DOUBLE_EQ(r.GetTraditionalValueWithPurchaseCosts(), 100000);
  EXPECT_DOUBLE_EQ(r.InitYieldValueWithoutPurchaseCosts(), 0.1);
  EXPECT_DOUBLE_EQ(r.InitYieldValueWithPurchaseCosts(), 0.105);
}

TEST(CFDataRecord, ResidualRatesReachTheRecordsOwnExitCopyAndEveryChild) {
  TORUEstateCFDataRecord estate;
  // Both exit copies start at a rate of 0.1, so reading 0.075 afterwards can only come from
  // SetResidualRates.
  estate.SetResidualObject(
      TORUResidual::GetORUResidual(nullptr, std::make_unique<TORUTraditionalValueBase>(), 0.1));
  TORUTenancyCFDataRecord* tenancy = estate.AddTenancy();
  tenancy->SetResidualObject(
      TORUResidual::GetORUResidual(nullptr, std::make_unique<TORUTraditionalValueBase>(), 0.1));
  TORUCostCFDataRecord* cost = tenancy->AddCost();  // without an exit copy
  // One call on the estate has to go down the tree. The cost record has nothing to update and must
  // neither stop the call nor be given a residual by it.
  estate.SetResidualRates(0.075);
  EXPECT_DOUBLE_EQ(estate.ResidualObject()->ExitCapRate(), 0.075);
  EXPECT_DOUBLE_EQ(tenancy->ResidualObject()->ExitCapRate(), 0.075);
  EXPECT_EQ(cost->ResidualObject(), nullptr);
}

// Each figure of a row, written by name on a fresh row, reads back by name
// to the bit (-0 included), and every other figure still reads 0: the figures
// held in the row and those held in its block of rarer figures alike.
TEST(CFPeriodData, EachFigureByNameReadsBackAloneToTheBit) {
  const TORUClassInfo& info = TORUCFPeriodData::StaticClassInfo();
  std::vector<const TORUPropInfo*> figures;
  for (const TORUPropInfo& prop : info.Properties())
    if (prop.Type == TORUPropType::ptDouble || prop.Type == TORUPropType::ptDateTime)
      figures.push_back(&prop);
  // Guards the selection above: if a figure is added, removed or changes type, the count fails
  // here instead of the loops quietly covering a different set.
  ASSERT_EQ(figures.size(), 31u) << "two dates and 29 figures";
  // Negative zero equals 0 in an ordinary comparison, so a row that treated it as "nothing to
  // store" would lose its sign unnoticed. That is why the check below compares bit patterns.
  for (const double value : {1234.5678, -0.0}) {
    for (const TORUPropInfo* written : figures) {
      // A fresh row for every figure written keeps earlier writes from hiding a figure that lands
      // in another one's place.
      TORUCFPeriodData row;
      written->Set(row, TORUPropValue(value));
      for (const TORUPropInfo* read : figures) {
        const double found = std::get<double>(read->Get(row));
        // The other figures must be positive zero to the bit, also when the value written is -0,
        // so a sign that spread to a neighbour would show.
        const double expected = read == written ? value : 0.0;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(found), std::bit_cast<std::uint64_t>(expected))
            << written->Name << " written " << value << ", " << read->Name << " read " << found;
      }
    }
  }
}

}  // namespace
