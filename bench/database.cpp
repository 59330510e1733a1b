// The valuation database on SQLite and PostgreSQL: storing a file of one
// estate of 1,000 units (the file row, its property row and 1,000 unit rows
// in one transaction, replacing the previous save), and searching 10,000
// stored property valuations by a wildcard reference (the file and property
// datasets reloaded from the server).
#include "bench/BenchSupport.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

TDBLink Fresh(TDBBackend ABackend, const kestro_bench::ScratchHome& AHome) {
  return kestro_test::FreshDatabase(ABackend, AHome.Path().string());
}

void BM_StoreThousandUnitFile(benchmark::State& state) {
  const auto backend = static_cast<TDBBackend>(state.range(0));
  kestro_bench::TGeneratedFileWorld world("kestro_bench_dbstore");
  std::unique_ptr<TORUPortfolioManager> file = kestro_test::GenerateEstate(1000);
  TdmdKestroDB db;
  db.Connect(Fresh(backend, world.home));
  TValuationDetailsForDB details;
  details.ReportGroup = "Bench";
  db.StoreFileInDatabase(*file, details);  // warm-up
  for (auto _ : state) db.StoreFileInDatabase(*file, details);
  state.counters["units_per_s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SearchTenThousandValuations(benchmark::State& state) {
  const auto backend = static_cast<TDBBackend>(state.range(0));
  kestro_bench::TGeneratedFileWorld world("kestro_bench_dbsearch");
  TdmdKestroDB db;
  db.Connect(Fresh(backend, world.home));
  TDBConnection& c = db.KestroConnection();
  {
    TDBTransaction t(c);
    c.Exec("INSERT INTO KestroFiles (FileID, FileName, KestroFile) VALUES ('F1', 'Bench', '')");
    for (int i = 0; i < 10000; ++i)
      c.Exec(
          "INSERT INTO PropertyValuations (PropertyValuationID, PropertyRef, PropertyName, ReportGroupID, "
          "FileID, "
          "Locked, NetValue) VALUES (:p, :p, :p, :p, 'F1', 'F', :p)",
          {TVariant("PV" + std::to_string(i)), TVariant("P" + std::to_string(i)),
           TVariant("Property " + std::to_string(i)), TVariant(i % 2 ? "Q4" : "Year End"),
           TVariant(1000.0 * i)});
    t.Commit();
  }
  long long found = 0;
  for (auto _ : state) {
    db.SearchForRecords("", "year end", "P1%");
    found = db.cdPropertyValuations.RecordCount();
  }
  state.counters["rows_found"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_StoreThousandUnitFile)
    ->ArgName("backend")  // 0 SQLite, 1 PostgreSQL
    ->Arg(static_cast<int>(TDBBackend::dbSQLite))
    ->Arg(static_cast<int>(TDBBackend::dbPostgreSQL))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTenThousandValuations)
    ->ArgName("backend")  // 0 SQLite, 1 PostgreSQL
    ->Arg(static_cast<int>(TDBBackend::dbSQLite))
    ->Arg(static_cast<int>(TDBBackend::dbPostgreSQL))
    ->Unit(benchmark::kMillisecond);
