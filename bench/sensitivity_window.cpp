// The sensitivity window end to end for a 20-unit estate: the window made
// for the estate (its working copy of the file), a 21 x 21 two-way DCF table
// built from the window's button, the grid laid out and the surface filled.
#include "app/ui/analysis/fmSensitivityAnalysis.h"
#include "bench/BenchQt.h"
#include "bench/BenchSupport.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/sensitivity/dmSensitivity.h"
#include "tests/support/PortfolioGenerator.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <benchmark/benchmark.h>

namespace {

QApplication& App() { return kestro_bench::QtApplication("bench_sensitivity_window"); }

void BM_SensitivityWindow21x21(benchmark::State& state) {
  App();
  kestro_bench::TGeneratedFileWorld world("kestro_bench_sensitivity_window");
  auto manager = kestro_test::GenerateEstate(20);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  int rows = 0;
  for (auto _ : state) {
    TSensitivityAnalysisForm form(nullptr, estate, manager.get(), false);
    TSensitivityAnalysisFrame& frame = *form.Frame();
    frame.spNumResultsEitherSide->setValue(kMaxResultsEitherSide);
    frame.cbIncludeSecondField->setChecked(true);
    frame.btnBuildAnalysis->click();
    rows = frame.Display().RecordCount();
  }
  if (rows != 2 * kMaxResultsEitherSide + 1) state.SkipWithError("the table is not 21 x 21");
  state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_SensitivityWindow21x21)->Unit(benchmark::kMillisecond)->Iterations(1);
