// The property schedule: rows posted through the record rules (derived
// figures, bands, action flag, data quality), then the property-level build.
#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/TDateTime.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// The band file goes to a scratch documents folder, not the user's.
struct ScratchDocuments {
  // Must run before a dataset is created, so that the variable is already set. An existing folder
  // is accepted, and the final 1 replaces a value already in the environment.
  ScratchDocuments() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestro_bench_schedule";
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
  }
};

// Values come from the row number alone, so every run posts the same data. Eight rows share a
// property: rows 0 to 7 are Property 0, and 1000 rows make 125 properties.
void FillSchedule(TdmdPropertyDataset& pd, int rows) {
  const TDateTime today = EncodeDate(2025, 1, 15);
  for (int i = 0; i < rows; ++i) {
    pd.cdSchedule.Append();
    pd.cdSchedule.FieldByName("PropertyName").SetAsString("Property " + std::to_string(i / 8));
    pd.cdSchedule.FieldByName("UnitName").SetAsString("Unit " + std::to_string(i));
    pd.cdSchedule.FieldByName("TenantName").SetAsString("Tenant " + std::to_string(i % 97));
    pd.cdSchedule.FieldByName("CurrentRent").SetAsFloat(1000.0 * (1 + i % 900));
    pd.cdSchedule.FieldByName("AreaSqM").SetAsFloat(50.0 + i % 400);
    pd.cdSchedule.FieldByName("LeaseEnd").SetAsDateTime(IncMonth(today, 1 + i % 180));
    // The review never falls after the lease end, because 60 divides 180: row 75 has its review in
    // 16 months and its lease end in 76.
    pd.cdSchedule.FieldByName("NextReview").SetAsDateTime(IncMonth(today, 1 + i % 60));
    pd.cdSchedule.Post();
  }
}

void BM_PostScheduleRows(benchmark::State& state) {
  static ScratchDocuments documents;
  // Noon on the date FillSchedule counts its months from; the two dates must be changed together.
  ClockGuard clock(EncodeDate(2025, 1, 15) + 0.5);
  for (auto _ : state) {
    // A new dataset for each iteration, so its creation, reset and destruction are timed with the
    // posting.
    TdmdPropertyDataset pd;
    pd.ResetCDSchedule();
    FillSchedule(pd, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(pd.cdSchedule.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostScheduleRows)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PropertyLevelBuild(benchmark::State& state) {
  static ScratchDocuments documents;
  ClockGuard clock(EncodeDate(2025, 1, 15) + 0.5);
  TdmdPropertyDataset pd;
  pd.ResetCDSchedule();
  FillSchedule(pd, static_cast<int>(state.range(0)));
  // Needs the posted rows, so it follows the fill; only the build below is timed, repeated on the
  // same dataset.
  pd.SetPropertyLevelIDs();
  for (auto _ : state) {
    pd.BuildPropertyLevelDataFull();
    benchmark::DoNotOptimize(pd.cdPropertyLevelData.RecordCount());
  }
}
BENCHMARK(BM_PropertyLevelBuild)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
