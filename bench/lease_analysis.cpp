// The lease analysis dashboard end to end over 1,999 lettings, the largest
// table whose full data table is built with the dashboard: every chart, the
// tenant and event lists, the full data table and its two charts.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/ui/analysis/frLeaseAnalysis.h"
#include "bench/BenchQt.h"
#include "bench/BenchSupport.h"
#include "platform/Clock.h"

namespace {

QApplication& App() { return kestro_bench::QtApplication("bench_lease_analysis"); }

// Fields are added in three groups by type, and AppendRecord fills them by position, so a field
// added or moved here needs its value moved in the record below.
void FillLettings(TClientDataSet& ATable, int ACount) {
  for (const char* name : {"PropertyName", "UnitName", "TenantName", "UseType", "ValuationGroup"})
    ATable.AddField(TFieldType::ftString, name, 50);
  for (const char* name : {"Rent", "ERV", "Area", "RatePSF"}) ATable.AddField(TFieldType::ftFloat, name);
  for (const char* name : {"LeaseEnd", "NextReview"}) ATable.AddField(TFieldType::ftDateTime, name);
  ATable.CreateDataSet();
  const TDateTime now = Now();
  for (int i = 0; i < ACount; ++i) {
    // Multiplying by a prime and taking the remainder scatters the values but repeats them on
    // every run: i = 1 gives a rent of 12,919. Area is at least 500, so rent / area never divides
    // by zero. The int product i * 104729 overflows from i = 20,506.
    const double rent = 5000 + (i * 7919) % 250000, area = 500 + (i * 104729) % 20000;
    ATable.AppendRecord(
        {TVariant("Property " + std::to_string(i / 12)), TVariant("Unit " + std::to_string(i)),
         TVariant(i % 17 == 0 ? std::string("Vacant") : "Tenant " + std::to_string(i % 400)),
         TVariant(i % 3 ? "Retail" : "Office"), TVariant("Group " + std::to_string(i % 5)), TVariant(rent),
         TVariant(rent * 1.1), TVariant(area), TVariant(rent / area),
         TVariant::FromDateTime(now + (i * 37) % 9000), TVariant::FromDateTime(now + (i * 13) % 1800)});
  }
}

void BM_LeaseAnalysis1999Lettings(benchmark::State& state) {
  // Qt needs its application object before the first widget is constructed.
  App();
  TClientDataSet table;
  FillLettings(table, 1999);
  int rows = 0;
  for (auto _ : state) {
    // A new frame each time round, so its construction and destruction are timed too, while
    // filling the table is not.
    TLeaseAnalysisFrame frame;
    frame.resize(1400, 900);
    frame.InitialiseWithData(table, "Rent", "LeaseEnd", "TenantName", "UnitName", "ERV", "Area",
                             "PropertyName", "UseType", "ValuationGroup", "RatePSF", "", "NextReview");
    // Read here because the frame is gone once the iteration ends.
    rows = frame.cdFull.RecordCount();
  }
  if (rows == 0) state.SkipWithError("no full data table");
  state.counters["full_rows"] = rows;
}

}  // namespace

BENCHMARK(BM_LeaseAnalysis1999Lettings)->Unit(benchmark::kMillisecond)->Iterations(3);
