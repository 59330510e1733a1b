// Analysis runs that repeat or extend a valuation: the IRR of a generated
// portfolio bought at a given price and sold at a given exit yield (and its
// 1,000 / 100 ratio, both sizes timed in every round), and the
// sensitivity tables of a 20-unit estate (a 21 x 21 two-way DCF table, a
// one-way DCF table and a 21 x 21 two-way traditional table), each made as a
// user makes it: a working copy of the file, the table built, the display
// table filled; and the loan optimiser's IRR grid of the same estate.
#include "bench/BenchScaling.h"
#include "bench/BenchSupport.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/settings/ORUERV.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/TDateTime.h"
#include "tests/support/PortfolioGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct BenchWorld : kestro_bench::TGeneratedFileWorld {
  BenchWorld() : TGeneratedFileWorld("kestro_bench_analysis") {}
};

using kestro_bench::PeakRSSInMB;

// A price a buyer might pay: the units' estimated rental values capitalised
// at 6.5%, rounded to the thousand.
double AskingPrice(TORUHoldingObject& iHolding) {
  double rent = 0;
  for (int i = 0; i < iHolding.GetNumberOfTenancies(); ++i)
    rent += iHolding.GetTenancy(i)->ERV()->AmountUnweighted().ToDouble();
  return std::round(rent / 0.065 / 1000) * 1000;
}

// The portfolio bought at its asking price and sold at the end of the hold
// period at an exit equivalent yield of 6.75%: the IRR is solved. Each
// repetition generates the portfolio afresh and times one run; the medians
// are reported.
struct TIRRRun {
  double Ms = 0;
  double IRR = 0;
  double SalePrice = 0;
  bool Clean = false;
};

TIRRRun PortfolioIRR(int iUnits, bool iCachesCold = false) {
  auto manager = kestro_test::GeneratePortfolio(iUnits);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  const double price = AskingPrice(*portfolio);
  TIRRRun run;
  bool solved = false;
  if (iCachesCold) kestro_bench::LeaveCachesCold();
  run.Ms = kestro_bench::TimeMs([&] {
    portfolio->ResetIRR();
    portfolio->SetPurchasePrice(price);
    portfolio->SaleEqYield = 0.0675;
    solved = portfolio->CompleteIRRValues() != nullptr;
  });
  run.IRR = portfolio->IRRValue;
  run.SalePrice = portfolio->SalePrice;
  run.Clean = solved && run.IRR != 0 && manager->ErrorList().Count() == 0;
  return run;
}

void BM_Analysis_PortfolioIRR(benchmark::State& state) {
  BenchWorld world;
  const int units = static_cast<int>(state.range(0));
  TIRRRun run;
  for (auto _ : state) {
    run = PortfolioIRR(units);
    state.SetIterationTime(run.Ms / 1000);
  }
  if (!run.Clean) state.SkipWithError("the IRR did not solve, or the run reported valuation errors");
  state.counters["irr_pc"] = run.IRR * 100;
  state.counters["sale_price"] = run.SalePrice;
  state.counters["peak_rss_mb"] = PeakRSSInMB();
  state.SetComplexityN(units);
}
BENCHMARK(BM_Analysis_PortfolioIRR)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The IRR's scaling, 1,000 units against 100, each size timed as above in a
// process of its own: a first file, then the median of three more, each
// timed from cold caches.
std::vector<double> PortfolioIRRMs(int iUnits) {
  std::vector<double> runs;
  for (int i = 0; i < 4; ++i) {
    const TIRRRun run = PortfolioIRR(iUnits, i > 0);
    if (!run.Clean) return {};
    if (i > 0) runs.push_back(run.Ms);
  }
  return {kestro_bench::Median(runs)};
}

[[maybe_unused]] const bool kIRRMeasure = kestro_bench::RegisterMeasure("portfolio_irr", &PortfolioIRRMs);

void BM_Analysis_PortfolioIRRScaling(benchmark::State& state) {
  std::vector<kestro_bench::TScalingReading> readings;
  for (auto _ : state)
    readings = kestro_bench::ReadScaling("portfolio_irr", static_cast<int>(state.range(0)), 100, 1000);
  kestro_bench::ReportScaling(state, readings, {"irr"}, 100, 1000,
                              "the IRR did not solve, or the run reported valuation errors");
}
BENCHMARK(BM_Analysis_PortfolioIRRScaling)
    ->Arg(9)
    ->ArgName("rounds")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

constexpr int kEstateUnits = 20;
constexpr int kEitherSide = 10;  // 21 steps per axis

struct SensitivityTable {
  bool Trad = false;
  bool TwoFields = false;
};

// One table from a fresh working copy; the figures of its middle cell (the
// file's own rates) go into the counters.
void RunSensitivity(benchmark::State& state, SensitivityTable iTable) {
  BenchWorld world;
  auto manager = kestro_test::GenerateEstate(kEstateUnits);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  int rows = 0;
  double middle = 0;
  for (auto _ : state) {
    TSensitivityDM dm;
    TClientDataSet* results = nullptr;
    if (iTable.Trad) {
      dm.SetPortfolioManagerAndMainObjectTrad(manager.get(), estate);
      if (iTable.TwoFields)
        dm.BuildTradSensitivity2Fields(trad_sen_HardcoreRate, trad_sen_TopsliceRate, 0.0025, 0.0025,
                                       kEitherSide, nullptr);
      else
        dm.BuildTradSensitivity1Field(trad_sen_AllRates, 0.0025, kEitherSide, nullptr);
      dm.CreateTradSensitivityDisplay(srtNetValue);
      results = &dm.cdsTradResults;
    } else {
      dm.SetPortfolioManagerAndMainObjectDCF(manager.get(), estate);
      if (iTable.TwoFields)
        dm.BuildDCFSensitivity2Fields(dcf_sen_DiscountRate, dcf_sen_ExitCapRate, 0.0025, 0.0025, kEitherSide,
                                      nullptr);
      else
        dm.BuildDCFSensitivity1Field(dcf_sen_DiscountRate, 0.0025, kEitherSide, nullptr);
      dm.CreateDCFSensitivityDisplay(srtNetValue);
      results = &dm.cdsDCFResults;
    }
    rows = results->RecordCount();
    const int cells = 2 * kEitherSide + 1;
    results->SetRecNo(iTable.TwoFields ? cells * kEitherSide + kEitherSide + 1 : kEitherSide + 1);
    middle =
        results->FieldByName(iTable.Trad ? "TradValueWithPurchCosts" : "DCFValueWithPurchCosts").AsFloat();
  }
  const int expected = iTable.TwoFields ? (2 * kEitherSide + 1) * (2 * kEitherSide + 1) : 2 * kEitherSide + 1;
  if (rows != expected) state.SkipWithError("the table is not whole");
  if (middle <= 0) state.SkipWithError("the middle cell has no value");
  state.counters["cells"] = rows;
  state.counters["middle_value"] = middle;
}

void BM_Analysis_DCFSensitivity21x21(benchmark::State& state) { RunSensitivity(state, {false, true}); }
BENCHMARK(BM_Analysis_DCFSensitivity21x21)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Analysis_DCFSensitivityOneWay21(benchmark::State& state) { RunSensitivity(state, {false, false}); }
BENCHMARK(BM_Analysis_DCFSensitivityOneWay21)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Analysis_TradSensitivity21x21(benchmark::State& state) { RunSensitivity(state, {true, true}); }
BENCHMARK(BM_Analysis_TradSensitivity21x21)->Unit(benchmark::kMillisecond)->Iterations(1);

// The estate bought and sold at given prices with an interest-only loan; the
// optimiser solves the geared and ungeared IRR of 5 interest rates by 5
// gearing levels on its working copy.
void BM_Analysis_LoanOptimiser5x5(benchmark::State& state) {
  BenchWorld world;
  auto manager = kestro_test::GenerateEstate(kEstateUnits);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  auto* loan = dynamic_cast<TORULoan*>(estate->AddALoan());
  if (!loan) {
    state.SkipWithError("no loan");
    return;
  }
  loan->SetLoanType(ltInterestOnly);
  loan->SetAnnualInterestRate(0.05);
  loan->SetLoanRecievedDate(kestro_test::GeneratedValuationDate());
  loan->SetFirstPaymentDate(IncMonth(kestro_test::GeneratedValuationDate(), 3));
  loan->SetMonthsBetweenRepayments(3);
  const double price = AskingPrice(*estate);
  estate->SetPurchasePrice(price);
  estate->SalePrice = std::round(price * 1.25 / 1000) * 1000;
  int rows = 0;
  double irr = 0;
  for (auto _ : state) {
    TSensitivityDM dm(estate, manager.get(), loan);
    if (!dm.AddLoanEntriesForOptimiser(0.04, 0.06, 0.005, 0.4, 0.6, 0.05, nullptr))
      state.SkipWithError("not built");
    rows = dm.cdLoanSensitivity.RecordCount();
    dm.cdLoanSensitivity.First();
    irr = dm.cdLoanSensitivity.FieldByName("GearedIRR").AsFloat();
  }
  if (rows != 25) state.SkipWithError("the grid is not whole");
  if (irr == 0) state.SkipWithError("the first IRR did not solve");
  state.counters["cells"] = rows;
  state.counters["first_geared_irr_pc"] = irr;
}
BENCHMARK(BM_Analysis_LoanOptimiser5x5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
