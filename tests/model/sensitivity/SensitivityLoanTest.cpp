/*
 * Drives the loan optimiser, which values a holding for each pair of interest rate and gearing and
 * writes a table row for it. Both prices must be on the estate before the module is built from the
 * estate, the manager and a loan. The first test follows a full build, and the others check that a
 * refusal gives one message and leaves the table unopened. The scripted user interaction in the
 * fixture records the messages and flashes that are compared.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "model/costs/ORULoan.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "tests/model/sensitivity/SensitivityTestSupport.h"

using kestro_test::SensitivityFile;
using kestro_test::TreeText;

namespace {

const char* const kNoPrices =
    "Sorry, this screen is only available if you have entered an IRR purchase and sale price.";

}  // namespace

// Rates 4.5% to 7% by 0.5% and gearing 0% to 100% by 10%: every step up to
// and including both ends, one progress part per row.
TEST(SensitivityLoanOptimiser, BuildsEveryCombinationUpToBothEnds) {
  SensitivityFile f;
  TORULoan* loan = SensitivityFile::AddLoan(f.estate1);
  // The odd pence round in opposite directions, 100,000.4 down and 119,999.6 up, so cutting off
  // the fraction would fail on the sale price.
  f.estate1->SetPurchasePrice(100000.4);
  f.estate1->SalePrice = 119999.6;
  const std::string treeBefore = TreeText(f.manager.get());
  TSensitivityDM dm(f.estate1, f.manager.get(), loan);
  TORUProgressBarDisplay bar;
  ASSERT_TRUE(dm.AddLoanEntriesForOptimiser(0.045, 0.07, 0.005, 0, 1, 0.1, &bar));

  TClientDataSet& table = dm.cdLoanSensitivity;
  // (7 - 4.5) / 0.5 + 1 = 6 rates and 100 / 10 + 1 = 11 gearings, both ends included.
  ASSERT_EQ(table.RecordCount(), 6 * 11);
  EXPECT_EQ(bar.MaxValue - bar.MinValue, 66) << "the progress total is the rows built";
  EXPECT_EQ(bar.Position() - bar.MinValue, 66);
  EXPECT_FALSE(bar.Showing());
  table.First();
  EXPECT_NEAR(table.FieldByName("InterestRate").AsFloat(), 4.5, 1e-9);
  EXPECT_NEAR(table.FieldByName("Gearing").AsFloat(), 0, 1e-9);
  EXPECT_DOUBLE_EQ(table.FieldByName("PurchasePrice").AsFloat(), 100000) << "rounded to whole pounds";
  EXPECT_DOUBLE_EQ(table.FieldByName("SalePrice").AsFloat(), 120000);
  EXPECT_NE(table.FieldByName("GearedIRR").AsFloat(), 0) << "a solved IRR";
  EXPECT_FALSE(table.FieldByName("UngearedIRR").IsNull());
  const double ungeared = table.FieldByName("UngearedIRR").AsFloat();
  EXPECT_NEAR(table.FieldByName("GearedIRR").AsFloat(), ungeared, 1e-9) << "no loan at 0% gearing";
  // Gearing varies fastest, so the second row is still at 4.5% but with 10% gearing.
  table.Next();
  EXPECT_GT(table.FieldByName("GearedIRR").AsFloat(), ungeared) << "4.5% debt lifts a 12% return";
  for (table.First(); !table.Eof(); table.Next()) {
    // Some rows have no ungeared figure, such as the last one checked below, and a null must not
    // be compared as if it were a return.
    if (table.FieldByName("UngearedIRR").IsNull()) continue;
    EXPECT_DOUBLE_EQ(table.FieldByName("UngearedIRR").AsFloat(), ungeared)
        << "the loan never changes the ungeared IRR (rate " << table.FieldByName("InterestRate").AsFloat()
        << ", gearing " << table.FieldByName("Gearing").AsFloat() << ")";
  }
  table.Last();
  EXPECT_NEAR(table.FieldByName("InterestRate").AsFloat(), 7, 1e-9);
  EXPECT_NEAR(table.FieldByName("Gearing").AsFloat(), 100, 1e-9);
  // Fully financed with rent above the interest: no outlay, so no IRR.
  EXPECT_EQ(table.FieldByName("GearedIRR").AsFloat(), 0);
  // The stored number is 0 for a failed IRR, so the display text is what tells it apart from a
  // true return of 0%.
  EXPECT_EQ(table.FieldByName("GearedIRR").DisplayText(), "n/a") << "a failed IRR is not shown as 0%";
  EXPECT_TRUE(table.FieldByName("UngearedIRR").IsNull());
  ASSERT_EQ(f.ui.Scripted()->Flashes().size(), 1u);
  EXPECT_EQ(f.ui.Scripted()->Flashes().front(), "Building... please wait");
  EXPECT_EQ(TreeText(f.manager.get()), treeBefore) << "the caller's loan and prices are untouched";
}

TEST(SensitivityLoanOptimiser, NeedsBothPrices) {
  SensitivityFile f;
  TORULoan* loan = SensitivityFile::AddLoan(f.estate1);
  // Only the sale price is set; the missing purchase price alone is enough for the refusal.
  f.estate1->SalePrice = 120000;
  TSensitivityDM dm(f.estate1, f.manager.get(), loan);
  EXPECT_FALSE(dm.AddLoanEntriesForOptimiser(0.045, 0.07, 0.005, 0, 1, 0.1, nullptr));
  ASSERT_EQ(f.ui.Scripted()->Messages().size(), 1u);
  EXPECT_EQ(f.ui.Scripted()->Messages().front(), kNoPrices);
  EXPECT_FALSE(dm.cdLoanSensitivity.Active()) << "nothing built";
  EXPECT_TRUE(f.ui.Scripted()->Flashes().empty());
}

// Steps that would never end, or never fit a table, are refused before
// anything is built.
TEST(SensitivityLoanOptimiser, RefusesStepsThatCannotBuildATable) {
  struct Case {
    const char* name;
    double startRate, endRate, rateStep, startGearing, endGearing, gearingStep;
    const char* message;
  };
  const char* const kNoSteps = "Sorry, the interest rate and gearing steps must be greater than zero.";
  const char* const kTooMany = "Sorry, the interest rate and gearing steps are too small for their ranges.";
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first three steps are not greater than zero, NaN included. The others are positive but
  // give too many rows: 0.025 / 1e-15 is about 2.5e13 rates, and an infinite range has no last
  // step. In the final case each count is about 100,001 and fits an int, but their product, about
  // 1e10, does not.
  const Case cases[] = {
      {"rate step 0 never ends", 0.045, 0.07, 0, 0, 1, 0.1, kNoSteps},
      {"negative gearing step", 0.045, 0.07, 0.005, 0, 1, -0.1, kNoSteps},
      {"NaN rate step", 0.045, 0.07, nan, 0, 1, 0.1, kNoSteps},
      {"rate step far too small", 0.045, 0.07, 1e-15, 0, 1, 0.1, kTooMany},
      {"endless gearing range", 0.045, 0.07, 0.005, 0, inf, 0.1, kTooMany},
      {"product past an int", 0, 1, 1e-5, 0, 1, 1e-5, kTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file for each case starts the message list empty, so the count of one belongs to
    // this case.
    SensitivityFile f;
    TORULoan* loan = SensitivityFile::AddLoan(f.estate1);
    // Both prices are set so that the refusal can come only from the steps.
    f.estate1->SetPurchasePrice(100000);
    f.estate1->SalePrice = 120000;
    TSensitivityDM dm(f.estate1, f.manager.get(), loan);
    TORUProgressBarDisplay bar;
    EXPECT_FALSE(dm.AddLoanEntriesForOptimiser(c.startRate, c.endRate, c.rateStep, c.startGearing,
                                               c.endGearing, c.gearingStep, &bar));
    ASSERT_EQ(f.ui.Scripted()->Messages().size(), 1u);
    EXPECT_EQ(f.ui.Scripted()->Messages().front(), c.message);
    EXPECT_FALSE(dm.cdLoanSensitivity.Active()) << "nothing built";
    EXPECT_FALSE(bar.Showing());
  }
}
