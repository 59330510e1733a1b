// Report pages of a valued 300-unit portfolio: each report type built once
// per iteration through the report manager, as the viewer asks for it, with
// its chart pictures drawn by the program's chart frames (offscreen). The
// portfolio is valued once, by DCF, before the timing starts; the largest
// estate stands for the estate-level reports.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/ui/analysis/ReportChartFramesPainter.h"
#include "bench/BenchQt.h"
#include "bench/BenchSupport.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Times report pages of one DCF-valued portfolio, with one benchmark function for each
// KESTRO_REPORT line. Every such function calls RenderReport with a report code and the kind of
// object the page is built for. The first call to Valued creates the application, installs the
// chart painter, generates the portfolio and values it; later benchmarks reuse the result, so none
// of that falls inside a timed loop. The painter is installed only after the application exists,
// and both come before the portfolio is generated.
QApplication& App() {
  QApplication& app = kestro_bench::QtApplication("bench_reports");
  SetReportChartPainter(std::make_shared<TReportChartFramesPainter>());
  return app;
}

// Declaration order is the set-up order: application, scratch files, generated portfolio, then the
// pointer taken from Manager. Destruction runs in reverse, so World outlives Manager.
struct TValuedPortfolio {
  QApplication& Qt = App();
  kestro_bench::TGeneratedFileWorld World{"kestro_bench_reports"};
  std::unique_ptr<TORUPortfolioManager> Manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* Portfolio = Manager->GetPortfolio(0);
  TORUScenario* Scenario = nullptr;
  TORUEstate* Estate = nullptr;

  TValuedPortfolio() {
    Portfolio->SetValuationType(vtDCF);
    Scenario = Portfolio->GetDCFScenarioFromObjectsYields();
    // Runs even if the valuation gave no scenario, as it needs only tenancy counts; on a tie the
    // earlier estate stays.
    for (int i = 0; i < Portfolio->NumberOfProperties(); ++i)
      if (!Estate || Portfolio->GetEstate(i)->GetNumberOfTenancies() > Estate->GetNumberOfTenancies())
        Estate = Portfolio->GetEstate(i);
  }
  // Gives null when there is no scenario, instead of dereferencing it.
  TORUCFDataRecord* Record(const TORUObject* AObject) const {
    return Scenario ? Scenario->GetCFDataRecordForObject(AObject) : nullptr;
  }
};

TValuedPortfolio& Valued() {
  // A function-local static, built on the first call and not at program start, so a run whose
  // filter matches no report here values nothing.
  static TValuedPortfolio valued;
  return valued;
}

// The Record values select the scenario's cash flow record for a holding; the others pass the
// holding itself.
enum class TOn { Portfolio, PortfolioRecord, Estate, EstateRecord, UnitRecord, Unit };

void RenderReport(benchmark::State& state, int ACode, TOn AOn) {
  TValuedPortfolio& v = Valued();
  if (!v.Scenario) {
    state.SkipWithError("the portfolio did not value");
    return;
  }
  TORUSaveableObject* object = nullptr;
  switch (AOn) {
    case TOn::Portfolio:
      object = v.Portfolio;
      break;
    case TOn::PortfolioRecord:
      object = v.Record(v.Portfolio);
      break;
    case TOn::Estate:
      object = v.Estate;
      break;
    case TOn::EstateRecord:
      object = v.Record(v.Estate);
      break;
    case TOn::UnitRecord:
      object = v.Record(v.Estate->GetTenancy(0));
      break;
    case TOn::Unit:
      object = v.Estate->GetTenancy(0);
      break;
  }
  // One manager serves all iterations of a case, so its construction is not timed.
  THTMLReportManagerDM reports;
  reports.MainScenario = v.Scenario;
  reports.CashflowBasis = v.Scenario->MainCFDataRecord()->CashflowPeriods;
  size_t bytes = 0;
  for (auto _ : state) {
    // Only this call, the size read and the release of the string are timed.
    const std::string page = reports.GetHTMLReport(object, ACode, true);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["page_kb"] = static_cast<double>(bytes) / 1024;
}

// NAME is pasted into the function name and ON is completed to a TOn value, so Costs gives
// BM_Report_Costs run on TOn::Estate. The last line has no semicolon because each use supplies it.
#define KESTRO_REPORT(NAME, CODE, ON)                                                    \
  void BM_Report_##NAME(benchmark::State& state) { RenderReport(state, CODE, TOn::ON); } \
  BENCHMARK(BM_Report_##NAME)->Unit(benchmark::kMillisecond)->Iterations(3)

KESTRO_REPORT(PortfolioSummary, ReportCode::PortfolioSummaryDCF, PortfolioRecord);
KESTRO_REPORT(ValuationSummary, ReportCode::ValuationSummary, EstateRecord);
KESTRO_REPORT(ValuationAnalysis, ReportCode::ValuationAnalysisDCF, EstateRecord);
KESTRO_REPORT(ExitValuation, ReportCode::ExitValuationDCF, EstateRecord);
KESTRO_REPORT(TenancySchedule, ReportCode::TenancySchedule, Estate);
KESTRO_REPORT(EstateCashflow, 80, EstateRecord);
KESTRO_REPORT(UnitCashflow, 81, UnitRecord);
KESTRO_REPORT(PortfolioCashflow, 82, PortfolioRecord);
KESTRO_REPORT(EstateDetailedCashflow, 86, EstateRecord);
KESTRO_REPORT(PortfolioDetailedCashflow, 88, PortfolioRecord);
KESTRO_REPORT(Settings, ReportCode::SettingsDCF, Estate);
KESTRO_REPORT(Costs, ReportCode::Costs, Estate);
KESTRO_REPORT(Loans, ReportCode::Loans, Portfolio);
KESTRO_REPORT(EstateRunningYield, ReportCode::RunningYieldDCF, Estate);
KESTRO_REPORT(PortfolioRunningYield, ReportCode::RunningYieldDCF, Portfolio);
KESTRO_REPORT(PortfolioRunningYieldByDate, ReportCode::RunningYieldByDate, Portfolio);
KESTRO_REPORT(UnitSummary, ReportCode::UnitSummary, Unit);
KESTRO_REPORT(AreasSchedule, ReportCode::AreasSchedule, Estate);
KESTRO_REPORT(IncomeAnalysisCharts, ReportCode::IncomeAnalysis2, EstateRecord);
KESTRO_REPORT(EstateTenantRent, ReportCode::AnalysisChartsFirst, Estate);
// Same code as the line above with a different object: code and object together decide what is
// timed.
KESTRO_REPORT(PortfolioTenantRent, ReportCode::AnalysisChartsFirst, Portfolio);
KESTRO_REPORT(PortfolioRentCover, ReportCode::AnalysisChartsFirst + 4, Portfolio);
KESTRO_REPORT(PortfolioTopUnitsByRentpsu, ReportCode::AnalysisChartsFirst + 8, Portfolio);
KESTRO_REPORT(PortfolioWeightedRemainders, ReportCode::WeightedLeaseRemainders, Portfolio);

}  // namespace
