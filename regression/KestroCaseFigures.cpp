/*
 * Compares a computed figure with the number a regression case expects by rounding both to
 * integers at one scale, so that small floating-point differences do not decide the result. Money
 * is compared in whole units, a yield after scaling by ScaleOf. Either way the rounded figure goes
 * back as text for the failure message.
 */
#include "regression/KestroCaseFigures.h"

#include <cmath>
#include <string>

#include "platform/SysUtils.h"

namespace {

// The factor from a fraction to the compared integer.
double ScaleOf(TFigureCompare ACompare) {
  switch (ACompare) {
    case cmYieldWhole:
      return 100;
    case cmYield2:
      return 10000;
    case cmYield3:
      return 100000;
    case cmYield4:
      return 1000000;
    default:
      return 1;
  }
}

}  // namespace

TFigureResult CompareFigure(double AValue, TFigureCompare ACompare, double AExpected) {
  TFigureResult result;
  // Casting NaN or an infinity to long long is undefined, so such a value leaves here with Matches
  // still false.
  if (!std::isfinite(AValue)) {
    result.Text = FloatToStr(AValue);
    return result;
  }
  if (ACompare == cmExact || ACompare == cmNear9) {
    const long long found = case_figures::Rounded(AValue);
    const long long expected = case_figures::Rounded(AExpected);
    result.Matches = ACompare == cmExact ? found == expected : std::llabs(found - expected) < 10;
    result.Text = std::to_string(found);
    return result;
  }
  const double scale = ScaleOf(ACompare);
  const long long found = case_figures::Rounded(AValue * scale);
  // AExpected is already a percentage, hence the division by 100: with cmYield2, 0.10672 * 10000
  // rounds to 1067, and 10.67 * 10000 / 100 also gives 1067.
  const long long expected = case_figures::Rounded(AExpected * scale / 100);
  result.Matches = found == expected;
  result.Text = FloatToStr(static_cast<double>(found) * 100 / scale);
  return result;
}
