// The holding's side of an IRR valuation: which figures are enough, the
// reset, and the loans that follow the purchase price.

#include <gtest/gtest.h>

#include "model/costs/ORULoan.h"
#include "model/holdings/ORUPortfolio.h"
#include "tests/model/holdings/FileFixture.h"

namespace {

using kestro_test::FileFixture;

struct LoanFile : FileFixture {
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();

  // A loan of the holding geared at half of its purchase price.
  static TORULoan* TrackingLoan(TORUHoldingObject& AHolding) {
    auto* loan = dynamic_cast<TORULoan*>(AHolding.AddALoan());
    if (!loan) return nullptr;
    loan->TrackPurchasePrice = true;
    loan->SetGearing(0.5);
    return loan;
  }
};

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

  f.portfolio->SetPurchasePrice(300000);
  EXPECT_EQ(portfolioLoan->LoanReceived(), 150000);
  EXPECT_EQ(estateLoan->LoanReceived(), 50000) << "the estate's loan follows the estate's price only";

  auto* fixedLoan = dynamic_cast<TORULoan*>(f.portfolio->AddALoan());
  ASSERT_NE(fixedLoan, nullptr);
  fixedLoan->SetLoanReceived(70000);
  fixedLoan->SetGearing(0.5);  // without tracking the gearing only records a ratio
  f.portfolio->SetPurchasePrice(400000);
  EXPECT_EQ(portfolioLoan->LoanReceived(), 200000);
  EXPECT_EQ(fixedLoan->LoanReceived(), 70000) << "a loan that does not track the price keeps its principal";
}
