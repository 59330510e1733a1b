// The valuation file: writing and reading a settings tree of a few thousand
// objects (the writer, the loader's id map and the linking of parts), copying
// a tree of about 10,000 objects against saving and loading it, and the
// valuation library's rate arithmetic in a tight loop.
#include "bench/BenchSupport.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/StringList.h"
#include "platform/TDateTime.h"
#include "platform/UserInteraction.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using kestro_bench::TQuietUserInteraction;

// Built by appending: g++ 12 warns falsely on "literal" + std::string&&.
std::string Numbered(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

// A manager with `sets` tenancy sets (growth with three later rates) and
// `sets` holding-object sets (default purchase and sale cost lines).
std::unique_ptr<TORUValuationSettingsManager> BuildSettingsTree(int sets) {
  auto m = std::make_unique<TORUValuationSettingsManager>();
  const TDateTime start = EncodeDate(2025, 3, 25);
  for (int i = 0; i < sets; ++i) {
    TORUTenancyValuationSettings* t = m->TenancyValuationSettingsList()->AddNewTenValSet();
    t->SetDescription(Numbered("Tenancy set ", i));
    t->SetHardcoreRate(0.05 + (i % 50) * 0.001);
    t->SetDiscountRate(0.08);
    t->SetExitCapRate(0.0725);
    t->SetLettingVoidInMonths(i % 12);
    t->Growth()->SetInitialRate(0.02);
    for (int y = 1; y <= 3; ++y) t->Growth()->AddNewRate(0.02 + y * 0.005, IncYear(start, y));
    TORUHOValuationSettings* h = m->HoldingObjectValuationSettingsList()->AddNewHOValSet();
    h->SetDescription(Numbered("Estate set ", i));
    h->SetCorrespondingEstateID(Numbered("E", i));
    h->SetPurchaseCosts(0.068);
  }
  return m;
}

int SectionCount(const TStringList& lines) {
  int n = 0;
  for (const std::string& s : lines)
    if (!s.empty() && s[0] == '[') ++n;
  return n;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond); }

void BM_ValuationFile_SaveToStrings(benchmark::State& state) {
  auto tree = BuildSettingsTree(static_cast<int>(state.range(0)));
  TStringList lines;
  for (auto _ : state) {
    TORUObjectSaver::SaveObject(tree.get(), lines);
    benchmark::DoNotOptimize(lines.Count());
  }
  const int objects = SectionCount(lines);
  state.counters["objects"] = objects;
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_ValuationFile_SaveToStrings)->Apply(Sizes);

void BM_ValuationFile_LoadFromStrings(benchmark::State& state) {
  UserInteractionGuard quiet(std::make_shared<TQuietUserInteraction>());
  TStringList lines;
  TORUObjectSaver::SaveObject(BuildSettingsTree(static_cast<int>(state.range(0))).get(), lines);
  for (auto _ : state) {
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
    if (!dynamic_cast<TORUValuationSettingsManager*>(root.get()))
      state.SkipWithError("root is not a manager");
  }
  const int objects = SectionCount(lines);
  state.counters["objects"] = objects;
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_ValuationFile_LoadFromStrings)->Apply(Sizes);

// Through a file on disk: encoding, line splitting and the progress calls too.
class TTempFile {
 public:
  TTempFile()
      : FPath((std::filesystem::temp_directory_path() /
               (Numbered("kestro_bench_", static_cast<int>(getpid())) + ".oru"))
                  .string()) {}
  ~TTempFile() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

void BM_ValuationFile_SaveAndLoadFile(benchmark::State& state) {
  UserInteractionGuard quiet(std::make_shared<TQuietUserInteraction>());
  auto tree = BuildSettingsTree(static_cast<int>(state.range(0)));
  TTempFile file;
  for (auto _ : state) {
    TORUObjectSaver::SaveObject(tree.get(), file.Path());
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(file.Path()));
    if (!root) state.SkipWithError("nothing loaded");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.Path()));
}
BENCHMARK(BM_ValuationFile_SaveAndLoadFile)->Apply(Sizes);

// Copying writes the tree, gives every written id a new one in one pass over
// the text and reads it back: about the cost of a save and a load. 500 sets
// of each kind make a tree of 10,021 objects.
constexpr int kSetsForTenThousand = 500;

void BM_ValuationFile_SaveAndLoad10k(benchmark::State& state) {
  UserInteractionGuard quiet(std::make_shared<TQuietUserInteraction>());
  auto tree = BuildSettingsTree(kSetsForTenThousand);
  TStringList lines;
  for (auto _ : state) {
    TORUObjectSaver::SaveObject(tree.get(), lines);
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
    if (!root) state.SkipWithError("nothing loaded");
  }
  state.counters["objects"] = SectionCount(lines);
}
BENCHMARK(BM_ValuationFile_SaveAndLoad10k)->Unit(benchmark::kMillisecond);

void BM_ValuationFile_Copy10k(benchmark::State& state) {
  UserInteractionGuard quiet(std::make_shared<TQuietUserInteraction>());
  auto tree = BuildSettingsTree(kSetsForTenThousand);
  for (auto _ : state) {
    std::unique_ptr<TORUSaveableObject> copy(TORUObjectCopier::CopyObject(tree.get()));
    if (!copy) state.SkipWithError("nothing copied");
  }
  TStringList lines;
  TORUObjectSaver::SaveObject(tree.get(), lines);
  state.counters["objects"] = SectionCount(lines);
}
BENCHMARK(BM_ValuationFile_Copy10k)->Unit(benchmark::kMillisecond);

// Years' purchase (single and dual rate) and the present value of one over a
// sweep of rates and terms, as a valuation of many tenancies does.
void BM_ValuationsLib_YearsPurchaseAndPV(benchmark::State& state) {
  constexpr int kRates = 32, kTerms = 32;
  for (auto _ : state) {
    double sum = 0;
    for (int r = 0; r < kRates; ++r) {
      const double i = 0.03 + r * 0.0025;
      for (int t = 1; t <= kTerms; ++t) {
        const double n = t * 0.75;
        sum += YearsPurchaseSingleRate(i, n);
        sum += YearsPurchaseDualRate(i, 0.03, 0.4, n);
        sum += PresentValueOfOne(i, n);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRates * kTerms * 3);
}
BENCHMARK(BM_ValuationsLib_YearsPurchaseAndPV)->Unit(benchmark::kMicrosecond);

void BM_ValuationsLib_PeriodicRates(benchmark::State& state) {
  const TValuationPeriod periods[] = {vpMONTHLY, vpQUARTERLY, vpYEARLY};
  for (auto _ : state) {
    double sum = 0;
    for (int r = 0; r < 1000; ++r) {
      const TValuationPeriod p = periods[r % 3];
      const double periodic = PeriodicRateFromAnnual(p, 0.02 + r * 0.0001);
      sum += AnnualRateFromPeriodic(p, periodic);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ValuationsLib_PeriodicRates)->Unit(benchmark::kMicrosecond);

}  // namespace
