// The holding's side of an IRR valuation: which figures are enough, the
// reset, and the loans that follow the purchase price.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/costs/ORULoan.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/UserInteraction.h"
#include "tests/model/holdings/FileFixture.h"
#include "tests/model/scenarios/ScenarioFixture.h"

namespace {

using kestro_test::FileFixture;

// Gives each test a fresh portfolio with one estate. The base class is built first, which the
// initialisers rely on, as they use its manager. The portfolio must stay declared above the estate
// that is added to it.
struct LoanFile : FileFixture {
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();

  // A loan of the holding geared at half of its purchase price.
  static TORULoan* TrackingLoan(TORUHoldingObject& AHolding) {
    // The cast yields null if the added loan is of another type, and callers assert on that before
    // they use the result.
    auto* loan = dynamic_cast<TORULoan*>(AHolding.AddALoan());
    if (!loan) return nullptr;
    // With tracking on, the loan received follows the price: at a gearing of 0.5 a price of
    // 100,000 gives 50,000.
    loan->TrackPurchasePrice = true;
    loan->SetGearing(0.5);
    return loan;
  }
};

// In a row of the table 0 stands for a figure that was not given. The name appears in the failure
// message to tell the rows apart.
struct FiguresCase {
  const char* name;  // which figures the caller gave
  double purchasePrice, purchaseSimple, purchaseEq, salePrice, saleSimple, saleEq, irr;
  bool enough;
};

// From the rule: an IRR alone, or at least one purchase figure; no sale figure needed.
const FiguresCase kFigures[] = {
    {"nothing", 0, 0, 0, 0, 0, 0, 0, false},
    {"sale equivalent yield only", 0, 0, 0, 0, 0, 0.1, 0, false},
    {"sale price and sale simple yield", 0, 0, 0, 150000, 0.08, 0, 0, false},
    {"purchase equivalent yield only", 0, 0, 0.1, 0, 0, 0, 0, true},
    {"purchase simple yield only", 0, 0.1, 0, 0, 0, 0, 0, true},
    {"purchase price only", 100000, 0, 0, 0, 0, 0, 0, true},
    {"IRR only", 0, 0, 0, 0, 0, 0, 0.11, true},
    {"IRR and sale price", 0, 0, 0, 150000, 0, 0, 0.11, true},
    {"negative purchase price counts as given", -1, 0, 0, 0, 0, 0, 0, true},
};

}  // namespace

TEST(HoldingIRR, CanCalculateIRRNeedsAnIRROrAPurchaseFigure) {
  LoanFile f;
  for (const FiguresCase& c : kFigures) {
    TORUEstate& e = *f.estate;
    // All rows share one estate, so each starts with a reset and then writes all seven figures,
    // and nothing carries over from the row before.
    e.ResetIRR();
    e.SetPurchasePrice(c.purchasePrice);
    e.PurchaseSimpleYield = c.purchaseSimple;
    e.PurchaseEqYield = c.purchaseEq;
    e.SalePrice = c.salePrice;
    e.SaleSimpleYield = c.saleSimple;
    e.SaleEqYield = c.saleEq;
    e.IRRValue = c.irr;
    EXPECT_EQ(e.CanCalculateIRR(), c.enough) << c.name;
  }
}

TEST(HoldingIRR, ResetClearsTheFiguresAndLeavesTrackingLoansAlone) {
  LoanFile f;
  TORULoan* loan = LoanFile::TrackingLoan(*f.estate);
  ASSERT_NE(loan, nullptr);
  TORUEstate& e = *f.estate;
  e.SetPurchasePrice(100000);
  ASSERT_EQ(loan->LoanReceived(), 50000) << "half of the price";
  e.PurchaseSimpleYield = 0.09;
  e.PurchaseEqYield = 0.1;
  e.SalePrice = 150000;
  e.SaleSimpleYield = 0.08;
  e.SaleEqYield = 0.085;
  e.IRRValue = 0.12;
  e.IRRValueUngeared = 0.11;
  // From here on come dates and calculation choices, which the reset keeps, unlike the yields, the
  // prices and the IRR.
  e.PurchaseDate = kestro_test::D(2015, 6, 1);
  e.SetSaleDate(kestro_test::D(2020, 6, 1));
  e.IRRCalcType = IRRctSale;
  e.IRRPurchaseData = IRRdeEqYield;
  e.IRRSaleData = IRRdeSimpleYield;

  e.ResetIRR();
  EXPECT_EQ(e.PurchasePrice(), 0);
  EXPECT_EQ(e.PurchaseSimpleYield, 0);
  EXPECT_EQ(e.PurchaseEqYield, 0);
  EXPECT_EQ(e.SalePrice, 0);
  EXPECT_EQ(e.SaleSimpleYield, 0);
  EXPECT_EQ(e.SaleEqYield, 0);
  EXPECT_EQ(e.IRRValue, 0);
  EXPECT_FALSE(e.CanCalculateIRR());
  EXPECT_EQ(loan->LoanReceived(), 50000) << "a reset does not re-gear the loan to a price of 0";
  EXPECT_EQ(e.IRRValueUngeared, 0.11) << "kept";
  EXPECT_EQ(e.PurchaseDate, kestro_test::D(2015, 6, 1)) << "kept";
  EXPECT_EQ(e.SaleDate(), kestro_test::D(2020, 6, 1)) << "kept";
  EXPECT_EQ(e.IRRCalcType, IRRctSale) << "kept";
  EXPECT_EQ(e.IRRPurchaseData, IRRdeEqYield) << "kept";
  EXPECT_EQ(e.IRRSaleData, IRRdeSimpleYield) << "kept";

  // The loan is still tracking after the reset, so the next price counts again: half of 200,000.
  e.SetPurchasePrice(200000);
  EXPECT_EQ(loan->LoanReceived(), 100000) << "the writer re-gears once the reset is over";
}

TEST(HoldingIRR, APurchasePriceReGearsOnlyTheHoldingsOwnLoans) {
  LoanFile f;
  TORULoan* estateLoan = LoanFile::TrackingLoan(*f.estate);
  TORULoan* portfolioLoan = LoanFile::TrackingLoan(*f.portfolio);
  ASSERT_NE(estateLoan, nullptr);
  ASSERT_NE(portfolioLoan, nullptr);
  f.estate->SetPurchasePrice(100000);
  ASSERT_EQ(estateLoan->LoanReceived(), 50000);

  // The estate lies below this portfolio and has a tracking loan too, but the new price stops at
  // the portfolio's own loans.
  f.portfolio->SetPurchasePrice(300000);
  EXPECT_EQ(portfolioLoan->LoanReceived(), 150000);
  EXPECT_EQ(estateLoan->LoanReceived(), 50000) << "the estate's loan follows the estate's price only";

  auto* fixedLoan = dynamic_cast<TORULoan*>(f.portfolio->AddALoan());
  ASSERT_NE(fixedLoan, nullptr);
  // The principal is set by hand and the gearing after it. Had the gearing been applied, a price
  // of 400,000 would give 200,000 in place of the 70,000.
  fixedLoan->SetLoanReceived(70000);
  fixedLoan->SetGearing(0.5);  // without tracking the gearing only records a ratio
  f.portfolio->SetPurchasePrice(400000);
  EXPECT_EQ(portfolioLoan->LoanReceived(), 200000);
  EXPECT_EQ(fixedLoan->LoanReceived(), 70000) << "a loan that does not track the price keeps its principal";
}

namespace {

// The standard portfolio with purchase costs of 5% on the estate.
struct StandardEstate : scenario_test::StandardPortfolio {
  // With costs of 5% a price of 100,000 means 105,000 paid.
  StandardEstate() { SetCosts(*estate, 0.05, 0, sdtNone); }
};

}  // namespace

TEST(HoldingIRR, BoughtAndSoldAtOnePriceGivesTheYieldGrossedUpForCosts) {
  StandardEstate f;
  TORUEstate& e = *f.estate;
  e.ResetIRR();
  e.SetPurchasePrice(100000);
  e.SalePrice = 100000;
  ASSERT_TRUE(e.CanCalculateIRR());
  TORUIRRScenario* scenario = e.CompleteIRRValues();
  ASSERT_NE(scenario, nullptr);
  // 10,000 a year on 105,000 paid: 9.52% simple yields; the IRR of the pinned regression figure.
  EXPECT_EQ(std::nearbyint(e.IRRValue * 10000), 1020) << "IRR " << e.IRRValue;
  // 10,000 / 105,000 is 0.095238, which becomes 952.38 and rounds to 952.
  EXPECT_EQ(std::nearbyint(e.PurchaseSimpleYield * 10000), 952) << e.PurchaseSimpleYield;
  EXPECT_EQ(std::nearbyint(e.SaleSimpleYield * 10000), 952) << e.SaleSimpleYield;
  // Exact equality holds because these values are copies, not results worked out twice.
  EXPECT_EQ(e.IRRValue, scenario->IRRValue) << "copied back from the scenario";
  EXPECT_EQ(e.PurchasePrice(), scenario->PurchPrice);
  EXPECT_EQ(e.IRRValueUngeared, scenario->IRRValueUngeared);
  EXPECT_EQ(e.ValuationType(), vtIRR);
  EXPECT_EQ(f.tenancy->ValuationType(), vtIRR) << "down the tree";
  EXPECT_EQ(e.LastIRRScenario(), scenario);
  EXPECT_EQ(f.tenancy->LastIRRScenario(), scenario) << "down the tree";
  EXPECT_FALSE(e.IgnoreEarlySales()) << "set only while the purchase cash flow runs";
  EXPECT_FALSE(f.tenancy->IgnoreEarlySales());

  // A second run returns the same object, so a pointer kept from the first run then shows the new
  // figures.
  EXPECT_EQ(e.CompleteIRRValues(), scenario) << "the personal scenario is refilled";
}

TEST(HoldingIRR, ValuedAtNilReturnsNoScenarioAndAnIRRofNil) {
  StandardEstate f;
  TORUEstate& e = *f.estate;
  auto* loan = dynamic_cast<TORULoan*>(e.AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->TrackPurchasePrice = true;
  loan->SetGearing(0.5);
  e.SetPurchasePrice(100000);
  e.SalePrice = 100000;
  TORUIRRScenario* before = e.CompleteIRRValues();
  ASSERT_NE(before, nullptr);
  // Price and principal are noted after a successful run, to show that the nil valuation changes
  // neither.
  const double price = e.PurchasePrice();
  const double principal = loan->LoanReceived();

  e.SetValuationIsZero(true);
  // A value other than 0 is put in first, so the 0 found afterwards must come from the call.
  e.IRRValue = 0.2;
  EXPECT_EQ(e.CompleteIRRValues(), nullptr);
  EXPECT_EQ(e.IRRValue, 0);
  EXPECT_EQ(e.ValuationType(), vtIRR);
  EXPECT_EQ(e.PurchasePrice(), price);
  EXPECT_EQ(loan->LoanReceived(), principal);
  EXPECT_EQ(e.LastIRRScenario(), before) << "the last scenario stays";
}

TEST(HoldingIRR, AnIRRThatCannotBeFoundIsAFailureNotNil) {
  StandardEstate f;
  TORUEstate& e = *f.estate;
  // Rent and ERV both go to nil, which takes away the income. With a sale price of 0 as well, the
  // purchase is the only movement of money.
  f.tenancy->SetCurrentRentPA(Currency());
  f.tenancy->ERV()->SetAmountUnweighted(Currency());
  // This figure survives ResetIRR, so it can serve as a marker: a failed run that copied its
  // results back would overwrite it.
  e.IRRValueUngeared = 0.07;
  e.ResetIRR();
  e.SetPurchasePrice(100000);
  e.SalePrice = 0;  // money goes out and nothing comes back: no rate of return exists
  EXPECT_ANY_THROW(e.CompleteIRRValues());
  EXPECT_EQ(e.IRRValueUngeared, 0.07) << "nothing is copied back from a failed run";
  // The flag is raised during a run and must be down again even when the run ends in an exception.
  EXPECT_FALSE(e.IgnoreEarlySales());
}

namespace {

struct PurchaseSideCase {
  const char* name;
  TIRRPurchaseCalcMethod method;
};

// The class adds nothing of its own; it only carries the calculation method into the test.
class IRRPurchaseSide : public ::testing::TestWithParam<PurchaseSideCase> {};

// The portfolio bought at a price and sold at an exit yield, its figures.
std::vector<double> PortfolioIRRFigures(TIRRPurchaseCalcMethod iMethod, bool iLoansInDCF) {
  // A new file for each call, so the two runs that are compared share no figures or settings.
  StandardEstate f;
  f.Global().SetIRRPurchaseCalcMethod(iMethod);
  f.Global().SetIncludeLoansInDCF(iLoansInDCF);
  // A second tenancy beside the standard one, so the portfolio's figures are made up of more than
  // one lease.
  StandardEstate::AddStandardTenancy(*f.estate, "Unit 2");
  TORUPortfolio& p = *f.portfolio;
  p.ResetIRR();
  p.SetPurchasePrice(190000);
  p.SaleEqYield = 0.09;
  // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
  EXPECT_NE(p.CompleteIRRValues(), nullptr);
  // The test reads this list by position: index 1 is the purchase equivalent yield and index 4 the
  // IRR. Keep the order when adding a figure.
  return {p.PurchaseSimpleYield, p.PurchaseEqYield, p.SalePrice,
          p.SaleSimpleYield,     p.IRRValue,        p.IRRValueUngeared};
}

}  // namespace

// With nothing sold early and the loan switch off, the purchase side is valued
// on the file's cash flow set up again; with the switch on (no loan to
// include) on the holding's own purchase cash flow. Both give the same figures.
TEST_P(IRRPurchaseSide, OnTheFileCashflowAsOnThePurchaseCashflow) {
  const std::vector<double> onFile = PortfolioIRRFigures(GetParam().method, false);
  const std::vector<double> own = PortfolioIRRFigures(GetParam().method, true);
  // Two runs that both gave nothing would compare as equal, so the main figures are first checked
  // to be other than 0.
  EXPECT_NE(onFile[1], 0) << "purchase equivalent yield";
  EXPECT_NE(onFile[4], 0) << "IRR";
  // The doubles are compared without a tolerance, so both routes have to agree to the last bit.
  EXPECT_EQ(onFile, own) << "purchase equivalent yield " << onFile[1] << " / " << own[1] << ", IRR "
                         << onFile[4] << " / " << own[4];
}

// The last argument turns the name of each case into the test's suffix, so the names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Methods, IRRPurchaseSide,
                         ::testing::Values(PurchaseSideCase{"DCF", IRRPurchDCF},
                                           PurchaseSideCase{"Traditional", IRRPurchTrad}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });
