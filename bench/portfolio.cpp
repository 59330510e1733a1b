// Whole portfolios of 100, 1,000 and 5,000 units (seeded, mixed leases,
// reviews, breaks, vacancies, costs, a few loans and head leases): saving
// and loading the file, and valuing the portfolio by discounted cash flow and
// by the traditional method at every unit's own yields, quarterly over ten
// years. Cost should grow with the number of units, not faster. The same
// runs on one estate of 1,000 and 5,000 units (a shopping centre, an imported
// schedule) show any work that grows with the units of one estate; once more
// with the estate's per-unit costs as revenue costs.
// Each is timed after a warm-up run, as a file is saved and valued again and
// again. The first run a user waits for, and its process's peak memory, are
// bench_headline's: each read in a fresh process. BM_OneEstate_Scaling reads the one
// estate's 5,000 / 1,000 ratios with both sizes timed in every round.
#include "bench/BenchScaling.h"
#include "bench/BenchSupport.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "tests/support/PortfolioGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace {

struct BenchWorld : kestro_bench::TGeneratedFileWorld {
  BenchWorld() : TGeneratedFileWorld("kestro_bench_portfolio") {}
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)
      ->Arg(1000)
      ->Arg(5000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN)
      ->MinWarmUpTime(0.2);
}

// The generated file of each size, written once per process.
const std::filesystem::path& SavedFile(BenchWorld& iWorld, int iUnits) {
  static std::map<int, std::filesystem::path> files;
  auto& path = files[iUnits];
  if (path.empty() || !std::filesystem::exists(path)) {
    path = iWorld.home.Path() / ("portfolio_" + std::to_string(iUnits) + ".okf");
    TORUObjectSaver::SaveObject(kestro_test::GeneratePortfolio(iUnits).get(), path.string());
  }
  return path;
}

void BM_Portfolio_Save(benchmark::State& state) {
  BenchWorld world;
  const int units = static_cast<int>(state.range(0));
  auto manager = kestro_test::GeneratePortfolio(units);
  const std::string path = (world.home.Path() / "saved.okf").string();
  for (auto _ : state) TORUObjectSaver::SaveObject(manager.get(), path);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetComplexityN(units);
}
BENCHMARK(BM_Portfolio_Save)->Apply(Sizes);

// Opening the file, and with iSaveAgain saving it again as a user does.
void LoadFile(benchmark::State& state, bool iSaveAgain) {
  BenchWorld world;
  const int units = static_cast<int>(state.range(0));
  const std::string path = SavedFile(world, units).string();
  const std::string again = (world.home.Path() / "again.okf").string();
  for (auto _ : state) {
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(path));
    auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
    if (!manager || manager->GetNumberOfTenancies() != units)
      state.SkipWithError("the file did not load whole");
    if (iSaveAgain) TORUObjectSaver::SaveObject(root.get(), again);
  }
  state.SetComplexityN(units);
}

void BM_Portfolio_Load(benchmark::State& state) { LoadFile(state, false); }
BENCHMARK(BM_Portfolio_Load)->Apply(Sizes);

void BM_Portfolio_LoadAndSave(benchmark::State& state) { LoadFile(state, true); }
BENCHMARK(BM_Portfolio_LoadAndSave)->Apply(Sizes);

// The warm-up run of each kind and size, once in this process.
template <class F>
void WarmUpOnce(std::pair<int, int> iKey, F&& iRun) {
  static std::map<std::pair<int, int>, bool> done;
  if (!std::exchange(done[iKey], true)) iRun();
}

// Minor page faults per timed run since iBefore was read.
double FaultsPerRun(long iBefore, const benchmark::State& state) {
  const auto runs = static_cast<double>(state.iterations());
  return runs > 0 ? static_cast<double>(kestro_bench::MinorFaults() - iBefore) / runs : 0;
}

// The file of each shape and size: estates of 5 to 40 units, or one estate.
using TGenerate = std::unique_ptr<TORUPortfolioManager> (*)(int, kestro_test::TGeneratedPortfolio*,
                                                            std::uint32_t);

// One estate whose per-unit costs are revenue costs (as management and empty
// rates mostly are), with a refurbishment of the estate's: the units carry no
// capital expenditure of their own.
std::unique_ptr<TORUPortfolioManager> GenerateEstateRevenueUnitCosts(
    int iUnits, kestro_test::TGeneratedPortfolio* oCounts, std::uint32_t iSeed) {
  auto manager = kestro_test::GenerateEstate(iUnits, oCounts, iSeed);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  for (int i = 0; i < estate->NumberOfChildren(); ++i)
    if (auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i)); cost && cost->AppliedPerUnit())
      cost->SetIsCapitalExpenditure(false);
  if (!estate->HasCapitalExpenditure())
    if (auto* capex = dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost())) {
      capex->SetCostStartDate(IncMonth(kestro_test::GeneratedValuationDate(), 18));
      capex->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
      capex->SetNumberOfPayments(1);
      capex->CostFormulaType = cftAmount;
      capex->InputAmount = 250000;
    }
  return manager;
}

// The object valued: the portfolio, or the one estate of a one-estate file.
TORUHoldingObject* Valued(TORUPortfolioManager& iManager, TGenerate iShape) {
  if (iShape == &kestro_test::GenerateEstate || iShape == &GenerateEstateRevenueUnitCosts)
    return kestro_test::FirstEstate(iManager);
  return iManager.GetPortfolio(0);
}

// One valuation through an entry point: every object prepared, the file's
// cash flow laid quarterly over ten years and filled, valued at each unit's
// own rates, and the result wrapped in a scenario with every result record.
void RunValuation(benchmark::State& state, TValType iKind, TGenerate iShape) {
  BenchWorld world;
  const int units = static_cast<int>(state.range(0));
  auto manager = iShape(units, nullptr, kestro_test::kPortfolioSeed);
  TORUHoldingObject* valued = Valued(*manager, iShape);
  auto run = [&] {
    TORUScenario* scenario = iKind == vtDCF
                                 ? valued->GetDCFScenarioFromObjectsYields()
                                 : static_cast<TORUScenario*>(valued->GetTradScenarioFromObjectsYields());
    if (!scenario) state.SkipWithError("the settings did not validate");
  };
  const int shapeKey = iShape == &kestro_test::GenerateEstate      ? 2
                       : iShape == &GenerateEstateRevenueUnitCosts ? 3
                                                                   : 0;
  WarmUpOnce({static_cast<int>(iKind) + 10 * shapeKey, units}, run);
  const long faults = kestro_bench::MinorFaults();
  for (auto _ : state) run();
  state.counters["faults_per_run"] = FaultsPerRun(faults, state);
  if (manager->ErrorList().Count() != 0) state.SkipWithError("the run reported valuation errors");
  state.counters["value"] = iKind == vtDCF ? valued->LastDCFValue : valued->LastTradValue;
  state.SetComplexityN(units);
}

void RunPortfolioValuation(benchmark::State& state, TValType iKind) {
  RunValuation(state, iKind, &kestro_test::GeneratePortfolio);
}

// One timed run a size: the result records solve equivalent yields record
// by record, and a run of 5,000 units takes most of a second.
void EntryPointSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)
      ->Arg(300)
      ->Arg(1000)
      ->Arg(5000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN)
      ->Iterations(1);
}

void BM_Portfolio_DCFScenarioFromObjectsYields(benchmark::State& state) {
  RunPortfolioValuation(state, vtDCF);
}
BENCHMARK(BM_Portfolio_DCFScenarioFromObjectsYields)->Apply(EntryPointSizes);

void BM_Portfolio_TradScenarioFromObjectsYields(benchmark::State& state) {
  RunPortfolioValuation(state, vtTrad);
}
BENCHMARK(BM_Portfolio_TradScenarioFromObjectsYields)->Apply(EntryPointSizes);

// The engine's own part of a DCF run at every size: every object prepared,
// the file's cash flow laid and filled, no result records.
void RunDCFCashflow(benchmark::State& state, TGenerate iShape) {
  BenchWorld world;
  const int units = static_cast<int>(state.range(0));
  auto manager = iShape(units, nullptr, kestro_test::kPortfolioSeed);
  TORUHoldingObject* valued = Valued(*manager, iShape);
  TORUCashflow& cf = *manager->Cashflow();
  auto run = [&] {
    valued->BeginValuation();
    cf.DoDCFFromObjectsYields(valued);
    valued->EndValuation();
  };
  WarmUpOnce({iShape == &kestro_test::GenerateEstate ? -2 : -1, units}, run);
  const long faults = kestro_bench::MinorFaults();
  for (auto _ : state) run();
  state.counters["faults_per_run"] = FaultsPerRun(faults, state);
  if (manager->ErrorList().Count() != 0) state.SkipWithError("the run reported valuation errors");
  // Read inside a run: the units' copies of per-unit costs go at its end.
  valued->BeginValuation();
  cf.DoDCFFromObjectsYields(valued);
  state.counters["value_at_8pc"] = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, valued);
  valued->EndValuation();
  state.SetComplexityN(units);
}

void BM_Portfolio_DCFCashflowFromObjectsYields(benchmark::State& state) {
  RunDCFCashflow(state, &kestro_test::GeneratePortfolio);
}
BENCHMARK(BM_Portfolio_DCFCashflowFromObjectsYields)->Apply(Sizes);

// One estate of many units: the engine's run, and the entry point with every
// result record, as the valuation page asks for it.
void OneEstateSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(3);
}

void BM_OneEstate_DCFCashflowFromObjectsYields(benchmark::State& state) {
  RunDCFCashflow(state, &kestro_test::GenerateEstate);
}
BENCHMARK(BM_OneEstate_DCFCashflowFromObjectsYields)->Apply(OneEstateSizes);

void BM_OneEstate_DCFScenarioFromObjectsYields(benchmark::State& state) {
  RunValuation(state, vtDCF, &kestro_test::GenerateEstate);
}
BENCHMARK(BM_OneEstate_DCFScenarioFromObjectsYields)->Apply(OneEstateSizes);

void BM_OneEstate_DCFScenarioRevenueUnitCosts(benchmark::State& state) {
  RunValuation(state, vtDCF, &GenerateEstateRevenueUnitCosts);
}
BENCHMARK(BM_OneEstate_DCFScenarioRevenueUnitCosts)->Apply(OneEstateSizes);

// The scaling of one estate, 5,000 units against 1,000, for the engine's run
// and for the entry point, each size's file valued as in the benches above:
// a first run, then the median of three, each timed from cold caches.
std::vector<double> OneEstateRunsMs(int iUnits) {
  auto manager = kestro_test::GenerateEstate(iUnits, nullptr, kestro_test::kPortfolioSeed);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  TORUCashflow& cf = *manager->Cashflow();
  bool valid = true;
  auto engine = [&] {
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate);
    estate->EndValuation();
  };
  auto entry = [&] { valid = estate->GetDCFScenarioFromObjectsYields() != nullptr && valid; };
  std::vector<double> times;
  for (const auto& run : {std::function<void()>(engine), std::function<void()>(entry)}) {
    run();
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
      kestro_bench::LeaveCachesCold();
      runs.push_back(kestro_bench::TimeMs(run));
    }
    times.push_back(kestro_bench::Median(runs));
  }
  if (!valid || manager->ErrorList().Count() != 0) return {};
  return times;
}

[[maybe_unused]] const bool kOneEstateMeasure = kestro_bench::RegisterMeasure("one_estate", &OneEstateRunsMs);

void BM_OneEstate_Scaling(benchmark::State& state) {
  std::vector<kestro_bench::TScalingReading> readings;
  for (auto _ : state)
    readings = kestro_bench::ReadScaling("one_estate", static_cast<int>(state.range(0)), 1000, 5000);
  kestro_bench::ReportScaling(state, readings, {"engine", "entry"}, 1000, 5000,
                              "a run failed or reported valuation errors");
}
BENCHMARK(BM_OneEstate_Scaling)->Arg(7)->ArgName("rounds")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
