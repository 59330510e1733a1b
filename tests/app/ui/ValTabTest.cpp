/*
 * Checks the valuation-table calculator first through plain functions and then through its window.
 * A table of cases hands a calculation and its typed texts to ValTabResult and compares the whole
 * result text, so rounding, thousands separators and error words count as much as the number. The
 * window test clicks and types instead, and expects some of the same texts in the result box.
 * Those texts depend on the global format settings, so both set them to defaults before
 * calculating.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTest>

#include "app/ui/analysis/fmValTab.h"
#include "platform/FormatSettings.h"

namespace {

struct TValTabCase {
  const char* Name;
  const char* Source;
  TValTabCalculation Calculation;
  TValTabInputs Inputs;
  const char* Expected;
};

class ValuationTables : public ::testing::TestWithParam<TValTabCase> {
 protected:
  // Constructed with the fixture, so it is in place before SetUp replaces the global settings.
  FormatSettingsGuard Formats;
  void SetUp() override { FormatSettings() = TFormatSettings(); }
};

TEST_P(ValuationTables, ResultText) {
  const TValTabCase& c = GetParam();
  EXPECT_EQ(ValTabResult(c.Calculation, c.Inputs), c.Expected) << c.Source;
}

using enum TValTabCalculation;
// Inputs left as {} mean 25 years, 10% and an amount of 1, as 1.1^-25 = 0.0923 shows. The texts
// run years, rate, sinking fund, tax, amount. Each Name becomes part of a test name, so it must be
// unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValuationTables,
    ::testing::Values(
        TValTabCase{"PVOf1", "pocket book: 1.1^-25", PVOf1, {}, "0.0923"},
        TValTabCase{"YPSingle", "pocket book: (1 - 1.1^-25) / 0.1", YPSingleRate, {}, "9.0770"},
        TValTabCase{"RevToPerp", "0.0923 x 10", YPRevToPerp, {}, "0.9230"},
        TValTabCase{"Mortgage",
                    "100,000 at 10% over 300 months",
                    MortgageRepayments,
                    {"25", "10", "", "", "£100,000"},
                    "908.70"},
        TValTabCase{
            "DualEmptySinkingFund", "a sinking fund of 0 divides by zero", YPDualRate, {}, "Div Zero!"},
        TValTabCase{"DualWithTaxEmpty", "likewise", YPDualRateWithTax, {}, "Div Zero!"},
        TValTabCase{
            "DualRate", "1 / (0.1 + 0.03 / (1.03^25 - 1))", YPDualRate, {"25", "10", "3", "", "1"}, "7.8476"},
        TValTabCase{
            "ZeroRate", "0 / 0 in the single rate", YPSingleRate, {"25", "0", "", "", "1"}, " Error!"},
        TValTabCase{
            "LargeAmount", "no decimals from 10,000", PVOf1, {"25", "10", "", "", "1,000,000"}, "92,296"},
        TValTabCase{"PercentSign", "10% reads as 10", PVOf1, {"25", "10%", "", "", "1.00"}, "0.0923"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(ValTabNumber, KeepsDigitsSignAndSeparator) {
  EXPECT_EQ(ValTabNumber("£1,250.00"), 1250);
  EXPECT_EQ(ValTabNumber("-"), 0);
  EXPECT_EQ(ValTabNumber(""), 0);
  EXPECT_EQ(ValTabAmountText("0"), "1.00");
  EXPECT_EQ(ValTabAmountText("1250"), "1,250.00");
}

TEST(ValTabWindow, RecalculatesOnEveryChangeAndEnablesTheRatesItUses) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TValTab window;
  EXPECT_EQ(window.edResult->text(), QStringLiteral("0.0923"));
  EXPECT_FALSE(window.edSinkingFund->isEnabled());
  window.CalculationRG->button(3)->click();
  EXPECT_TRUE(window.edSinkingFund->isEnabled());
  EXPECT_TRUE(window.edTaxRate->isEnabled());
  EXPECT_EQ(window.edResult->text(), QStringLiteral("Div Zero!"));
  window.edSinkingFund->setText(QStringLiteral("3"));
  EXPECT_NE(window.edResult->text(), QStringLiteral("Div Zero!"));
  window.CalculationRG->button(5)->click();
  EXPECT_FALSE(window.edTaxRate->isEnabled());
  // Years and rate are still 25 and 10, so this repeats the Mortgage case, typed without currency
  // sign or separator.
  window.edAmount->setText(QStringLiteral("100000"));
  EXPECT_EQ(window.edResult->text(), QStringLiteral("908.70"));
  window.TestForm();
  EXPECT_EQ(window.CalculationRG->checkedId(), 5);
}

}  // namespace
