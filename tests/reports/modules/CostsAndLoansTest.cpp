/*
 * Checks the costs and loans reports twice over: first in the data sets the module fills, then in
 * the HTML the report manager returns. The fixture builds and values a 20-unit estate. A test
 * points ReportingObject at an estate before it calls a fill method, and then reads the rows
 * directly.
 */
#include <gtest/gtest.h>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/dataset/Field.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpCostsAndLoans.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

class CostsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GenerateEstate(20, &Counts);
    Estate = kestro_test::FirstEstate(*Manager);
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr) << "the viewer values before it reports";
  }
  kestro_test::TGeneratedWorld World;
  kestro_test::TGeneratedPortfolio Counts;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
};

TEST_F(CostsReport, PaymentScheduleTotalsItsPaymentsAndNamesTheUnits) {
  ASSERT_GT(Estate->GetNumberOfAllCosts(), 0);
  TCostsAndLoansReportDM module;
  module.ReportingObject = Estate;
  module.FillCostsDetail();
  auto& rows = module.cdCostsDetail;
  double sum = 0;
  int payments = 0;
  // The loop stops on the TOTAL row and leaves the cursor there, so the Amount read after it is
  // the total itself. It relies on that row being present, which holds even for an estate without
  // costs.
  for (rows.First(); rows.FieldByName("CostName").AsString() != "TOTAL"; rows.Next()) {
    if (rows.FieldByName("CostName").AsString().empty()) continue;  // the row after each cost
    ++payments;
    sum += rows.FieldByName("Amount").AsFloat();
    EXPECT_FALSE(rows.FieldByName("AppliedTo").AsString().empty()) << rows.FieldByName("CostName").AsString();
  }
  EXPECT_GT(payments, 0);
  EXPECT_NEAR(rows.FieldByName("Amount").AsFloat(), sum, 1e-6);
  EXPECT_LE(sum, 0) << "costs are deductions";
  const std::string html = THTMLReportManagerDM().GetHTMLReport(Estate, ReportCode::Costs, false);
  EXPECT_EQ(html.rfind("<h4>Costs</h4>", 0), 0u);
  EXPECT_NE(html.find("<B>TOTAL</B>"), std::string::npos);
}

TEST_F(CostsReport, EstateWithoutCostsHasOnlyAnEmptyTotal) {
  // With no costs the data set still gets its TOTAL row, with amount 0, but the page is an empty
  // string without even a heading.
  TORUEstate empty;
  TCostsAndLoansReportDM module;
  module.ReportingObject = &empty;
  module.FillCostsDetail();
  ASSERT_EQ(module.cdCostsDetail.RecordCount(), 1);
  EXPECT_EQ(module.cdCostsDetail.FieldByName("Amount").AsFloat(), 0);
  EXPECT_EQ(THTMLReportManagerDM().GetHTMLReport(&empty, ReportCode::Costs, false), "");
}

TEST_F(CostsReport, InterestOnlyLoanShowsItsTypeAndWholeFee) {
  auto* loan = dynamic_cast<TORULoan*>(Estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->NameOfLender = "<b>&\"";
  loan->SetLoanType(ltInterestOnly);
  loan->SetLoanReceived(1000000);
  // The percentage is held as a fraction, so 0.01 of 1,000,000 gives 10,000, and the fixed 2,500
  // is added to that.
  loan->ArrangementFeePercentage = 0.01;
  loan->ArrangementFeeFixedAmount = 2500;
  TCostsAndLoansReportDM module;
  module.ReportingObject = Estate;
  module.FillLoans();
  auto& rows = module.cdLoans;
  // The row is found by the loan's own id, so the test doesn't depend on the loan's position or on
  // other loans.
  ASSERT_TRUE(rows.Locate("PKField", TVariant(loan->ORUID())));
  EXPECT_EQ(rows.FieldByName("Type").AsString(), "Interest Only");
  EXPECT_DOUBLE_EQ(rows.FieldByName("ArrangementTotalFee").AsFloat(), 12500) << "1% of 1,000,000 plus 2,500";
  const std::string html = THTMLReportManagerDM().GetHTMLReport(Estate, ReportCode::Loans, false);
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  EXPECT_EQ(html.find("<b>&\""), std::string::npos);
}

}  // namespace
