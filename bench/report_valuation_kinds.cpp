// Report pages of a 300-unit portfolio valued by the traditional method and
// by IRR, and the DCF pages bench_reports leaves out: with bench_reports,
// every page the report viewer lists for a portfolio and its largest estate.
// Each page is built through the report manager, its chart pictures drawn by
// the program's chart frames (offscreen). Each file is valued once, before
// the timing starts; the IRR file is bought and sold at its DCF value.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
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
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Times how long one report page takes to build, with a separate benchmark for each row of kCases.
// kRegistered adds those rows to the benchmark library during static initialisation, so they exist
// before main runs. RenderReport then asks Valued for the file of the row's valuation kind, which
// is made on first use and shared by later cases, lets ReportObject choose the object the page
// describes, and builds the page in the timed loop. The application and the chart painter must be
// in place before a file is valued, and Valued keeps that order through its statics.
struct TWorld {
  TWorld() { SetReportChartPainter(std::make_shared<TReportChartFramesPainter>()); }
  ~TWorld() { SetReportChartPainter(nullptr); }
  QApplication& App = kestro_bench::QtApplication("bench_report_valuation_kinds");
  kestro_bench::TGeneratedFileWorld Files{"kestro_bench_report_kinds"};
};

// Manager comes first because Portfolio is initialised from it, and members are initialised in
// declaration order. The other three are plain pointers that this struct never deletes.
struct TValuedFile {
  std::unique_ptr<TORUPortfolioManager> Manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* Portfolio = Manager->GetPortfolio(0);
  TORUScenario* Scenario = nullptr;
  TORUEstate* Estate = nullptr;

  explicit TValuedFile(TValType AKind) {
    // The strict comparison keeps the first of equals: estates with 10, 40 and 40 tenancies leave
    // Estate on the second.
    for (int i = 0; i < Portfolio->NumberOfProperties(); ++i)
      if (!Estate || Portfolio->GetEstate(i)->GetNumberOfTenancies() > Estate->GetNumberOfTenancies())
        Estate = Portfolio->GetEstate(i);
    Portfolio->SetValuationType(vtDCF);
    // The DCF run comes first for every kind because the IRR branch takes its price from it. If it
    // gives null, that branch is passed over and RenderReport skips the case.
    Scenario = Portfolio->GetDCFScenarioFromObjectsYields();
    if (AKind == vtTrad) {
      Portfolio->SetValuationType(vtTrad);
      Scenario = Portfolio->GetTradScenarioFromObjectsYields();
    } else if (AKind == vtIRR && Scenario) {
      // The value is read before ResetIRR and serves as both purchase and sale price, rounded to a
      // whole number: 1234567.6 becomes 1234568.
      const double price = std::round(Portfolio->LastDCFValue);
      Portfolio->ResetIRR();
      Portfolio->SetPurchasePrice(price);
      Portfolio->SalePrice = price;
      Scenario = Portfolio->CompleteIRRValues();
    }
  }
  // Scenario must not be null here; RenderReport checks it before ReportObject can call this.
  TORUCFDataRecord* Record(const TORUObject* AObject) const {
    return Scenario->GetCFDataRecordForObject(AObject);
  }
};

TValuedFile& Valued(TValType AKind) {
  // Constructed before the map and so destroyed after it: the valued files go while the painter
  // and the scratch files still exist.
  static TWorld world;
  static std::map<TValType, std::unique_ptr<TValuedFile>> files;
  // A kind not seen before gets an empty pointer here, so the test below values each kind once;
  // cases of the same kind then share one file.
  auto& file = files[AKind];
  if (!file) file = std::make_unique<TValuedFile>(AKind);
  return *file;
}

enum class TOn { Scenario, Portfolio, PortfolioRecord, Estate, EstateRecord, UnitRecord };

// Code is a plain int so that a row can hold a ReportCode name, an offset from one or a bare
// number.
struct TCase {
  const char* Name;
  TValType Kind;
  int Code;
  TOn On;
};

// The viewer's nodes of each kind that bench_reports does not time.
constexpr TCase kCases[] = {
    {"Trad/PortfolioSummary", vtTrad, ReportCode::PortfolioSummaryTrad, TOn::PortfolioRecord},
    {"Trad/ValuationSummary", vtTrad, ReportCode::ValuationSummary, TOn::EstateRecord},
    {"Trad/ValuationAnalysis", vtTrad, ReportCode::ValuationAnalysisTrad, TOn::EstateRecord},
    {"Trad/Settings", vtTrad, ReportCode::SettingsTrad, TOn::Estate},
    {"Trad/EstateRunningYield", vtTrad, ReportCode::RunningYieldTrad, TOn::Estate},
    {"Trad/PortfolioRunningYield", vtTrad, ReportCode::RunningYieldTrad, TOn::Portfolio},
    {"Trad/PortfolioRunningYieldByDate", vtTrad, ReportCode::RunningYieldByDate, TOn::Portfolio},
    {"IRR/PortfolioSummary", vtIRR, ReportCode::IRRSummary, TOn::Scenario},
    {"IRR/SummaryLayout1", vtIRR, ReportCode::ValuationSummaryLayout1, TOn::Scenario},
    {"IRR/Summary2", vtIRR, ReportCode::IRRValuationSummary2, TOn::Scenario},
    {"IRR/EstateCashflow", vtIRR, 83, TOn::EstateRecord},
    {"IRR/UnitCashflow", vtIRR, 84, TOn::UnitRecord},
    {"IRR/PortfolioCashflow", vtIRR, 85, TOn::PortfolioRecord},
    {"IRR/EstateDetailedCashflow", vtIRR, 87, TOn::EstateRecord},
    {"IRR/PortfolioDetailedCashflow", vtIRR, 89, TOn::PortfolioRecord},
    {"IRR/ExitValuation", vtIRR, ReportCode::ExitValuationIRR, TOn::EstateRecord},
    {"IRR/Settings", vtIRR, ReportCode::SettingsIRR, TOn::Estate},
    {"IRR/EstateRunningYield", vtIRR, ReportCode::RunningYieldIRR, TOn::Estate},
    {"IRR/PortfolioRunningYield", vtIRR, ReportCode::RunningYieldIRR, TOn::Portfolio},
    {"IRR/PortfolioRunningYieldByDate", vtIRR, ReportCode::RunningYieldByDate, TOn::Portfolio},
    {"IRR/Loans", vtIRR, ReportCode::Loans, TOn::Portfolio},
    {"DCF/IncomeAnalysisData", vtDCF, ReportCode::IncomeAnalysis1, TOn::EstateRecord},
    {"DCF/TenantERV", vtDCF, ReportCode::AnalysisChartsFirst + 1, TOn::Estate},
    {"DCF/CovenantERV", vtDCF, ReportCode::AnalysisChartsFirst + 3, TOn::Estate},
    {"DCF/LeaseExpiriesOverTime", vtDCF, ReportCode::AnalysisChartsFirst + 4, TOn::Estate},
    {"DCF/LeaseExpiriesAsPercentage", vtDCF, ReportCode::AnalysisChartsFirst + 5, TOn::Estate},
    {"DCF/LeaseExpiriesByYearsRemaining", vtDCF, ReportCode::AnalysisChartsFirst + 6, TOn::Estate},
    {"DCF/TopUnitsByRentpsu", vtDCF, ReportCode::AnalysisChartsFirst + 8, TOn::Estate},
};

TORUSaveableObject* ReportObject(TValuedFile& AFile, TOn AOn) {
  switch (AOn) {
    case TOn::Scenario:
      return AFile.Scenario;
    case TOn::Portfolio:
      return AFile.Portfolio;
    case TOn::PortfolioRecord:
      return AFile.Record(AFile.Portfolio);
    case TOn::Estate:
      return AFile.Estate;
    case TOn::EstateRecord:
      return AFile.Record(AFile.Estate);
    case TOn::UnitRecord:
      return AFile.Record(AFile.Estate->GetTenancy(0));
  }
  // Reached only if AOn holds a value outside TOn, since each named value returns above.
  return nullptr;
}

void RenderReport(benchmark::State& state, const TCase& ACase) {
  TValuedFile& file = Valued(ACase.Kind);
  if (!file.Scenario) {
    state.SkipWithError("the portfolio did not value");
    return;
  }
  TORUSaveableObject* object = ReportObject(file, ACase.On);
  THTMLReportManagerDM reports;
  reports.MainScenario = file.Scenario;
  reports.CashflowBasis = file.Scenario->MainCFDataRecord()->CashflowPeriods;
  size_t bytes = 0;
  for (auto _ : state) {
    // The page is a local of the loop body, so freeing it is timed along with building it.
    const std::string page = reports.GetHTMLReport(object, ACase.Code, true);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  // Size of the last page built, in units of 1024 bytes: 51200 bytes show as 50.
  state.counters["page_kb"] = static_cast<double>(bytes) / 1024;
}

[[maybe_unused]] const bool kRegistered = [] {
  // Capturing c by reference is valid after the loop ends because it refers to an element of
  // kCases, which lives as long as the program.
  for (const TCase& c : kCases)
    benchmark::RegisterBenchmark(c.Name, [&c](benchmark::State& state) { RenderReport(state, c); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return true;
}();

}  // namespace
