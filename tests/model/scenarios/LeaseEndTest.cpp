// Where a lease and a run end: a lease that ran out, a rent-free period
// longer than its lease, and the whole months a file's end date holds.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "model/engine/ORUCashflow.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

double TradValue(StandardPortfolio& f) {
  f.manager->SetValuationType(vtTrad);
  TORUTradScenario* s = f.estate->GetTradScenarioFromObjectsYields();
  return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts()
                                    : std::nan("");
}

double DCFValue(StandardPortfolio& f) {
  f.manager->SetValuationType(vtDCF);
  TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
  return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->DCFValueWithoutPurchaseCosts() : std::nan("");
}

std::string Chain(TORUEventList& iList) {
  std::string text;
  for (int i = 0; i < iList.NumberOfEvents(); ++i) {
    TORUEvent* e = iList.Event(i);
    text += GetEventTypeName(e) + " " + FormatDateTime("yyyy-mm-dd", e->EventDate()) + " " +
            std::to_string(e->NewRent().ToDouble()) + "; ";
  }
  return text;
}

int LeaseEnds(TORUEventList& iList) {
  int count = 0;
  for (int i = 0; i < iList.NumberOfEvents(); ++i)
    if (iList.EventType(i) == etLeaseEnd) ++count;
  return count;
}

// The standard unit (10,000 a year, ERV 10,000, every rate 10%, valued from
// 1 Sep 2006 over 120 months, yearly in arrears) given other lease terms.
struct LeaseCase {
  const char* name;
  const char* source;  // where the expected figures come from
  std::function<void(TORUTenancy&)> terms;
  double traditional;
  double dcf;
  TDateTime leaseEnd;  // the one lease end of the chain; 0 to leave the chain unchecked
};

void PrintTo(const LeaseCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class LeaseEnd : public ::testing::TestWithParam<LeaseCase> {};

TEST_P(LeaseEnd, ValuesWhatTheLeaseEarns) {
  const LeaseCase& c = GetParam();
  StandardPortfolio f;
  c.terms(*f.tenancy);
  const double trad = TradValue(f);
  const double dcf = DCFValue(f);
  const std::string chain = Chain(*f.tenancy->EventList());
  EXPECT_NEAR(trad, c.traditional, 0.005) << c.source << "\n" << chain;
  EXPECT_NEAR(dcf, c.dcf, 0.005) << c.source << "\n" << chain;
  if (c.leaseEnd != 0) {
    ASSERT_NE(f.tenancy->EventList()->GetLeaseEnd(), nullptr) << chain;
    EXPECT_EQ(f.tenancy->EventList()->GetLeaseEnd()->EventDate(), c.leaseEnd) << chain;
    EXPECT_EQ(LeaseEnds(*f.tenancy->EventList()), 1) << chain;
  }
}

void LetIn1990(TORUTenancy& t, bool iRenew) {
  t.SetLeaseStart(D(1990, 1, 1));
  t.SetLeaseLengthInMonths(120);
  t.TenValSets()->SetRenewLease(iRenew);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaseEnd,
    ::testing::Values(LeaseCase{"EndedBeforeTheValuationDateNotRenewed",
                                "let 1 Jan 1990 for 120 months: nothing is earned after 31 Dec 1999",
                                [](TORUTenancy& t) { LetIn1990(t, false); }, 0, 0, D(1999, 12, 31)},
                      LeaseCase{"EndedBeforeTheValuationDateRenewed",
                                "let 1 Jan 1990 for 120 months, renewed: the figures the unit had before",
                                [](TORUTenancy& t) { LetIn1990(t, true); }, 100000, 100000, 0},
                      LeaseCase{
                          "RentFreeLongerThanTheLease",
                          "a 12-month lease from the valuation date, 24 months rent free: no rent is due",
                          [](TORUTenancy& t) {
                            t.SetLeaseLengthInMonths(12);
                            t.ImmediateRentStart = false;
                            t.SetRentStart(D(2008, 9, 1));
                            t.TenValSets()->SetRenewLease(false);
                          },
                          0, 0, D(2007, 8, 31)}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A file's end date and the end of the whole months it holds value alike: the
// grid stops there, and a lease that ends there is renewed without a void.
struct EndDateCase {
  const char* name;
  TDateTime valuationDate;
  TDateTime fileEndDate;
  TDateTime runEndDate;  // the last day of the whole months from the valuation date up to the file's end
  int leaseMonths;
};

void PrintTo(const EndDateCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class RunEndDate : public ::testing::TestWithParam<EndDateCase> {};

TEST_P(RunEndDate, ValuesAsTheEndOfItsWholeMonths) {
  const EndDateCase& c = GetParam();
  double values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    StandardPortfolio f;
    f.Global().SetValuationDate(c.valuationDate);
    f.Global().SetEndDate(i == 0 ? c.fileEndDate : c.runEndDate);
    f.tenancy->SetLeaseStart(c.valuationDate);
    f.tenancy->SetLeaseLengthInMonths(c.leaseMonths);
    f.tenancy->TenValSets()->SetLettingVoidInMonths(6);
    values[i] = DCFValue(f);
    TORUCashflow& cf = f.Cashflow();
    ASSERT_GT(cf.NumberOfCashflowPeriods(), 1);
    EXPECT_EQ(cf.CashflowPeriod(cf.NumberOfCashflowPeriods() - 2)->EndDate(), c.runEndDate)
        << "the grid's last period, end date " << FormatDateTime("d mmm yyyy", f.Global().EndDate());
  }
  EXPECT_NEAR(values[0], values[1], 0.005) << "valued to the file's end date and to the run's";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunEndDate,
    ::testing::Values(
        // The standard portfolio's end date: 120 months, every pinned figure.
        EndDateCase{"StandardPortfolio", D(2006, 9, 1), D(2016, 9, 1), D(2016, 8, 31), 300},
        // 31 Jan 2027 is not the end of a 73rd month (that ends on 27 Feb 2027).
        EndDateCase{"MonthEndValuationDate", D(2021, 1, 31), D(2027, 1, 31), D(2027, 1, 30), 300},
        // A lease that expires on the run's last day is renewed after it, with no void.
        EndDateCase{"LeaseExpiringOnTheRunsLastDay", D(2006, 9, 1), D(2016, 9, 1), D(2016, 8, 31), 120}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
