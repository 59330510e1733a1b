// Positional queries over a large file: walking every unit of a portfolio
// manager by index (GetTenancy, GetEstate) must stay linear in the number of
// units, as screens, reports and the engine loop over them this way.
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUFolders.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The user's defaults are read from a scratch home folder, removed afterwards.
class ScratchHome {
 public:
  ScratchHome()
      : FPath(std::filesystem::temp_directory_path() / ("kestro_bench_holdings_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FPath);
    FSaved = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride(FPath.string());
  }
  ~ScratchHome() {
    TORUFolders::SetHomeDirectoryOverride(FSaved);
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  std::filesystem::path FPath;
  std::string FSaved;
};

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
  ScratchHome home;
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

}  // namespace
