#include <gtest/gtest.h>

#include "platform/excel/ExcelNumberFormat.h"

namespace {

struct FloatCase {
  const char* display;
  const char* excel;
  bool percent;
};

// Each spreadsheet format shows the same text as the display pattern does.
const FloatCase kFloatCases[] = {
    {"", "General", false},
    {"###,###;(###,###); -", "###,###;(###,###); -", false},
    {"0.000%;(0.000%);-", "0.000%;(0.000%);-", true},
    {"#,##0.00", "#,##0.00", false},
    {"0,", "#,##0", false},  // a trailing comma groups, never scales
    {",0.0", "#,##0.0", false},
    {"0.00;", "0.00", false},  // empty negative: positive with a minus
    {"0.00;;\"nil\"", "0.00;-0.00;\"nil\"", false},
    {"0;(0);", "0;(0);0", false},             // empty zero section: the positive one
    {"0.0%;(0.0)", "0.0\"%\";(0.0)", false},  // % scales only when every numeric section has it
    {"0.0%;-", "0.0%;-", true},
    {"0.0\"x\";'y'0", "0.0\"x\";\"y\"0", false},
    {"\"Perp\"", "\"Perp\"", false},
    {"0.00E+00", "0.00E+00", false},
    {"#.## sq ft", "#.## \"sq\" \"ft\"", false},
    {"0;(0);\"z\";x", "0;(0);\"z\"", false},  // a fourth section is ignored
    {"\\#0", "\"#\"0", false},
};

TEST(FloatFormatToExcel, ConvertsPatterns) {
  for (const FloatCase& c : kFloatCases) {
    const TExcelNumberFormat f = FloatFormatToExcel(c.display);
    EXPECT_EQ(f.FormatCode, c.excel) << "display format: " << c.display;
    EXPECT_EQ(f.Percent, c.percent) << "display format: " << c.display;
  }
}

TEST(DateFormatToExcel, ConvertsPatterns) {
  TFormatSettings fs;
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  EXPECT_EQ(DateFormatToExcel("dd-mmm-yyyy", fs), "dd-mmm-yyyy");
  EXPECT_EQ(DateFormatToExcel("", fs), "dd/mm/yyyy");
  EXPECT_EQ(DateFormatToExcel("ddddd", fs), "dd/mm/yyyy");
  EXPECT_EQ(DateFormatToExcel("c", fs), "dd/mm/yyyy hh:mm:ss");
  EXPECT_EQ(DateFormatToExcel("d mmmm yy \"at\" h:nn am/pm", fs), "d mmmm yy \"at\" h:mm AM/PM");
  fs.DateSeparator = '.';
  EXPECT_EQ(DateFormatToExcel("dd/mm/yyyy", fs), "dd.mm.yyyy");
}

TEST(CurrencyFormatToExcel, UsesTheCurrencySymbol) {
  TFormatSettings fs;
  EXPECT_EQ(CurrencyFormatToExcel(fs), "\"\xC2\xA3\"###,##0.00");
  fs.CurrencyString = "$";
  EXPECT_EQ(CurrencyFormatToExcel(fs), "$###,##0.00");
  fs.CurrencyString = "";
  EXPECT_EQ(CurrencyFormatToExcel(fs), "\"\xC2\xA3\"###,##0.00");
}

}  // namespace
