// Positional queries over a large file: walking every unit of a portfolio
// manager by index (GetTenancy, GetEstate) must stay linear in the number of
// units, as screens, reports and the engine loop over them this way. So must
// adding units one by one to one estate, as every import of a schedule does,
// and adding properties one by one to a portfolio, each with its own settings,
// and building every unit's income changes in one estate.
#include "bench/BenchSupport.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A manager of one portfolio holding estates of 50 units each.
std::unique_ptr<TORUPortfolioManager> BuildFile(int units) {
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = nullptr;
  for (int i = 0; i < units; ++i) {
    if (i % 50 == 0) estate = portfolio->AddEstate();
    estate->AddBlankTenancy();
  }
  return manager;
}

void BM_WalkUnitsByIndex(benchmark::State& state) {
  kestro_bench::ScratchHome home("kestro_bench_holdings");
  auto manager = BuildFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < manager->GetNumberOfTenancies(); ++i) found += manager->GetTenancy(i) != nullptr;
    for (int i = 0; i < manager->NumberOfProperties(); ++i) found += manager->GetEstate(i) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkUnitsByIndex)->Arg(1000)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN);

// One estate of a valued file (with its settings, as a file opened or made
// on screen has them) given its units one by one.
void BM_AddUnitsToOneEstate(benchmark::State& state) {
  kestro_bench::ScratchHome home("kestro_bench_holdings");
  const int units = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto manager = kestro_test::GenerateEstate(1, nullptr, kestro_test::kPortfolioSeed);
    TORUEstate* estate = kestro_test::FirstEstate(*manager);
    state.ResumeTiming();
    for (int i = 1; i < units; ++i) estate->AddBlankTenancy();
    if (estate->GetNumberOfTenancies() != units) state.SkipWithError("a unit went missing");
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(units);
}
BENCHMARK(BM_AddUnitsToOneEstate)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A valued file's portfolio given properties one by one, each with one unit.
void AddEstates(TORUPortfolioManager& iManager, int iEstates) {
  TORUPortfolio* portfolio = iManager.GetPortfolio(0);
  for (int i = 1; i < iEstates; ++i) portfolio->AddEstate()->AddBlankTenancy();
}

// One fill untimed first, so that the largest size, timed once or twice, is
// not read from memory the process never used.
void BM_AddEstatesToOnePortfolio(benchmark::State& state) {
  kestro_bench::ScratchHome home("kestro_bench_holdings");
  const int estates = static_cast<int>(state.range(0));
  AddEstates(*kestro_test::GenerateEstate(1, nullptr, kestro_test::kPortfolioSeed), estates);
  for (auto _ : state) {
    state.PauseTiming();
    auto manager = kestro_test::GenerateEstate(1, nullptr, kestro_test::kPortfolioSeed);
    state.ResumeTiming();
    AddEstates(*manager, estates);
    if (manager->NumberOfProperties() != estates) state.SkipWithError("a property went missing");
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(estates);
}
BENCHMARK(BM_AddEstatesToOnePortfolio)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Every unit of one estate builds its income changes, each asking the estate
// for its own revenue costs, as the valuation's preparation does.
void BM_IncomeChangesOfOneEstate(benchmark::State& state) {
  kestro_bench::ScratchHome home("kestro_bench_holdings");
  const int units = static_cast<int>(state.range(0));
  auto manager = kestro_test::GenerateEstate(units, nullptr, kestro_test::kPortfolioSeed);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  if (estate->GetNumberOfTenancies() != units) state.SkipWithError("the estate has other units");
  for (auto _ : state) {
    for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) estate->GetTenancy(i)->GetIncomeChanges();
  }
  state.SetComplexityN(units);
}
BENCHMARK(BM_IncomeChangesOfOneEstate)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
