#include <gtest/gtest.h>

#include <string>

#include "platform/FigureFormat.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

// Money, percentages and areas look one way wherever they are shown: zero
// (and what rounds to it) as " -" in each, negatives in brackets.
TEST(FigureFormat, OneLookForEachKindOfFigure) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  const struct {
    double Value;
    std::string Money, Percent, Area;
  } rows[] = {
      {0, " -", " -", " -"},
      {1234567.5, "1,234,568", "1234567.50%", "1,234,567.5"},
      {-1234.4, "(1,234)", "(1234.40%)", "(1,234.4)"},
      {7.25, "7", "7.25%", "7.3"},
      {0.0725, " -", "0.07%", ".1"},
      {-0.0725, " -", "(0.07%)", "(.1)"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(FormatMoney(r.Value), r.Money) << r.Value;
    EXPECT_EQ(FormatPercent(r.Value), r.Percent) << r.Value;
    EXPECT_EQ(FormatArea(r.Value), r.Area) << r.Value;
  }
  EXPECT_EQ(FormatFloat(FigureFormat::MoneyPence, 1234.5), "1,234.50");
  EXPECT_EQ(FormatFloat(FigureFormat::MoneyPence, 0), " -");
  EXPECT_EQ(FormatFloat(FigureFormat::MoneyPerArea, -12.5), "(12.50)");
  EXPECT_EQ(FormatFloat(FigureFormat::MoneyPerArea, 0), " -");
}

// The workbook shows each figure as the pages do: Excel reads the same
// sections, "%" is quoted since the cell holds the figure in per cent.
TEST(FigureFormat, ExcelFormOfEachPattern) {
  const struct {
    const char* Pattern;
    std::string Excel;
  } rows[] = {
      {FigureFormat::Money, "###,###;(###,###); -"},
      {FigureFormat::MoneyPence, "###,###,##0.00;(###,###,##0.00); -"},
      {FigureFormat::MoneyPerArea, "###,###.00;(###,###.00); -"},
      {FigureFormat::Percent, "0.00\"%\";(0.00\"%\"); -"},
      {FigureFormat::Yield, "0.000\"%\";(0.000\"%\"); -"},
      {FigureFormat::Area, "###,###.0;(###,###.0); -"},
      {"\"£\"#,##0.00 'psf'", "\"£\"#,##0.00 \"psf\""},
      {"0.00E+00", "0.00E+00"},
      {"0.0#", "0.0#"},
  };
  for (const auto& r : rows) EXPECT_EQ(FigureFormat::ExcelNumberFormat(r.Pattern), r.Excel) << r.Pattern;
  EXPECT_EQ(FormatFloat(FigureFormat::Yield, 5.64), "5.640%");
  EXPECT_EQ(FormatFloat(FigureFormat::Yield, 0), " -");
}

}  // namespace
