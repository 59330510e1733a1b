#pragma once
// How the regression cases compare a figure with the number written into the
// case, and the text of the figure that a failure message appends.
//
// Money rounds to whole units, halves to the even neighbour, and must equal
// the expected amount (cmExact) or differ from it by less than 10 (cmNear9).
// A yield or rate is a fraction; it is scaled to a percentage with the given
// decimals, rounded, and must equal the expected percentage at that scale
// (12% whole is 12, 10.67% is 1067 hundredths, 8.384% is 8384 thousandths).

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/SysUtils.h"

class TORUHoldingObject;
class TORUIRRScenario;

enum TFigureCompare { cmExact, cmNear9, cmYieldWhole, cmYield2, cmYield3, cmYield4 };

struct TFigureResult {
  bool Matches = false;
  std::string Text;  // the rounded money, or the rounded yield as a percentage ("10.67")
};

// AExpected is money in whole units, or a yield as a percentage (10.67 for 10.67%).
TFigureResult CompareFigure(double AValue, TFigureCompare ACompare, double AExpected);

// The same rules for the cases that compare inline.
namespace case_figures {

inline long long Rounded(double v) { return static_cast<long long>(std::nearbyint(v)); }
inline long long Truncated(double v) { return static_cast<long long>(std::trunc(v)); }
inline std::string Text(long long v) { return std::to_string(v); }
inline std::string RoundedText(double v) { return Text(Rounded(v)); }
inline std::string TruncatedText(double v) { return Text(Truncated(v)); }

// A yield as a whole number of the given decimals of a percentage: 2 gives
// 962 for 9.62%, 3 gives 9620, 0 gives 10 for 10%.
inline long long Yield(double v, int decimals = 2) { return Rounded(v * std::pow(10.0, decimals + 2)); }
// The yield equals APercent (9.62 for 9.62%) at that many decimals.
inline bool YieldIs(double v, double APercent, int decimals) {
  return Yield(v, decimals) == Rounded(APercent * std::pow(10.0, decimals));
}
// The scaled yield divided back to a percentage, as the messages give it.
inline std::string YieldText(double v, int decimals = 2) {
  return FloatToStr(static_cast<double>(Yield(v, decimals)) / std::pow(10.0, decimals));
}
// |rounded value - N| < 10
inline bool Within9(double v, long long n) { return std::llabs(Rounded(v) - n) < 10; }

// The IRR run with a purchase price and a sale price: ResetIRR, the two
// prices, CompleteIRRValues.
TORUIRRScenario* IRRRun(TORUHoldingObject& AHolding, double APrice, double ASale);

}  // namespace case_figures
