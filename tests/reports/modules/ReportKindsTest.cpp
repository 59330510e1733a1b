/*
 * Runs a range of report codes through the report manager and checks that each gives a page with
 * its own heading. One portfolio is generated and valued by DCF, and each code is paired with the
 * kind of object its report takes: a holding itself or its cashflow record in the scenario. The
 * table drives the loop, so covering another report means adding a row with its code, object and
 * heading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

enum class TOn { PortfolioRecord, Estate, EstateRecord, Unit, UnitRecord };

// Each kind the report viewer offers on a file valued by DCF, on the object
// the viewer gives it: the manager finds the module's builder and the page
// has a body.
TEST(ReportKinds, EachKindGivesItsPageThroughTheManager) {
  TReportCustomiser::DeleteAllSettingsFiles();
  kestro_test::TGeneratedWorld world;
  std::unique_ptr<TORUPortfolioManager> manager = kestro_test::GeneratePortfolio(40);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = nullptr;
  // Picks the estate with the most units. The comparison is strict, so the first wins a tie: with
  // 5, 12 and 12 units the second estate is taken.
  for (int i = 0; i < portfolio->NumberOfProperties(); ++i)
    if (!estate || portfolio->GetEstate(i)->GetNumberOfTenancies() > estate->GetNumberOfTenancies())
      estate = portfolio->GetEstate(i);
  // The valuation runs on the portfolio, so that one scenario holds the records of the portfolio,
  // the estate and the unit looked up below.
  portfolio->SetValuationType(vtDCF);
  TORUScenario* scenario = portfolio->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  // Turns a table entry into the object for the manager. It captures by reference, so it has to be
  // called while the scenario and the estate are alive.
  auto object = [&](TOn AOn) -> TORUSaveableObject* {
    switch (AOn) {
      case TOn::PortfolioRecord:
        return scenario->GetCFDataRecordForObject(portfolio);
      case TOn::Estate:
        return estate;
      case TOn::EstateRecord:
        return scenario->GetCFDataRecordForObject(estate);
      case TOn::Unit:
        return estate->GetTenancy(0);
      case TOn::UnitRecord:
        return scenario->GetCFDataRecordForObject(estate->GetTenancy(0));
    }
    return nullptr;
  };
  using namespace ReportCode;
  // Headings are matched from their start, so a title may be followed by more, such as the
  // holding's name. The angle bracket after Valuation Analysis demands that this heading ends
  // there. The offsets on the cashflow codes pick reports inside that range, not just at its ends.
  const struct {
    int Code;
    TOn On;
    const char* Title;  // the page's heading
  } kinds[] = {
      {PortfolioSummaryDCF, TOn::PortfolioRecord, "Portfolio Valuation Summary"},
      {ValuationSummary, TOn::EstateRecord, "Property Valuation Summary"},
      {ValuationAnalysisDCF, TOn::EstateRecord, "Valuation Analysis<"},
      {TenancySchedule, TOn::Estate, "Tenancy Schedule"},
      {AreasSchedule, TOn::Estate, "Areas & ERV Schedule"},
      {IncomeAnalysis1, TOn::EstateRecord, "Income Analysis (Data)"},
      {CashflowFirst, TOn::EstateRecord, "Cashflow - Office Park 1"},
      {CashflowFirst + 4, TOn::UnitRecord, "Cashflow - Unit 1"},
      {CashflowLast - 1, TOn::EstateRecord, "Cashflow - Office Park 1"},
      {SettingsDCF, TOn::Estate, "Valuation Settings"},
      {UnitSummary, TOn::Unit, "Tenancy/Unit Analysis"},
      {RunningYieldDCF, TOn::Estate, "Running Yield - Summary"},
      {RunningYieldByDate, TOn::Estate, "Running Yield - By Date"},
      {ExitValuationDCF, TOn::EstateRecord, "Exit Valuation Analysis"},
      {AnalysisChartsFirst, TOn::Estate, "Tenant Rent"},
      {WeightedLeaseRemainders, TOn::Estate, "Lease Length Remaining Weighted by Rent"},
  };
  for (const auto& kind : kinds) {
    // A code without a registered report stops the whole test here, with the code in the message.
    ASSERT_NE(ReportRegistry::Find(kind.Code), nullptr) << kind.Code;
    // A new manager for each kind keeps one report's state from helping the next.
    THTMLReportManagerDM reports;
    // The estate and the unit are passed without a record, so the scenario is handed over
    // separately.
    reports.MainScenario = scenario;
    const std::string page = reports.GetHTMLReport(object(kind.On), kind.Code, false);
    EXPECT_NE(page.find(std::string("<h4>") + kind.Title), std::string::npos) << "code " << kind.Code << ":\n"
                                                                              << page.substr(0, 400);
  }
}

}  // namespace
