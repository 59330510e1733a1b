// How a regression case compares a figure with the number written into it.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/FormatSettings.h"
#include "regression/KestroCaseFigures.h"

namespace {

// Value is the raw figure, while Expected is in the units a case writes: money as it stands,
// yields in per cent. So 0.106749 is 10.6749 per cent, shown and compared as 10.67. For cmNear9,
// 125422.4 is 9.4 above 125413 yet matches, because it is first rounded to 125422, exactly nine
// away.
struct TFigureRow {
  const char* Name;
  double Value;
  TFigureCompare Compare;
  double Expected;
  bool Matches;
  const char* Text;
};

// Rows from the comparison rules of the case tables.
const TFigureRow kRows[] = {
    {"exact money rounds half to even (down)", 100000.5, cmExact, 100000, true, "100000"},
    {"exact money rounds half to even (up)", 100001.5, cmExact, 100000, false, "100002"},
    {"exact money one unit out", 95237.4, cmExact, 95238, false, "95237"},
    {"within nine above", 125422.4, cmNear9, 125413, true, "125422"},
    {"ten below is out", 125403.2, cmNear9, 125413, false, "125403"},
    {"two-decimal yield", 0.106749, cmYield2, 10.67, true, "10.67"},
    {"two-decimal yield one hundredth out", 0.10686, cmYield2, 10.67, false, "10.69"},
    {"whole yield", 0.12535, cmYieldWhole, 12, false, "13"},
    {"three-decimal yield", 0.0838393, cmYield3, 8.384, true, "8.384"},
    {"four-decimal yield", 0.0514963, cmYield4, 5.1496, true, "5.1496"},
    {"zero yield", 0, cmYield2, 0, true, "0"},
};

TEST(KestroCaseFigures, ComparesAsTheCaseTablesSay) {
  // The guard must exist before the next line replaces the process-wide formats, so that it can
  // put back the earlier ones. The plain defaults keep Text independent of what other tests left.
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings{};
  for (const TFigureRow& row : kRows) {
    const TFigureResult r = CompareFigure(row.Value, row.Compare, row.Expected);
    EXPECT_EQ(r.Matches, row.Matches) << row.Name << ": " << row.Value << " against " << row.Expected;
    EXPECT_EQ(r.Text, row.Text) << row.Name;
  }
}

// A figure that could not be computed must fail its case even under the loosest comparison.
TEST(KestroCaseFigures, ANonFiniteFigureNeverMatches) {
  EXPECT_FALSE(CompareFigure(std::nan(""), cmNear9, 0).Matches);
  EXPECT_FALSE(CompareFigure(INFINITY, cmYield2, 10).Matches);
}

}  // namespace
