#pragma once
// The comparisons and message texts of the case tables: money rounded with
// halves to even or truncated, yields scaled to a number of decimals of a
// percentage, and the IRR run on a holding.

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/SysUtils.h"

class TORUHoldingObject;
class TORUIRRScenario;

namespace case_figures {

inline long long Rounded(double v) { return static_cast<long long>(std::nearbyint(v)); }
inline long long Truncated(double v) { return static_cast<long long>(std::trunc(v)); }
inline std::string Text(long long v) { return std::to_string(v); }

// A yield as a whole number of the given decimals of a percentage: 2 gives
// 962 for 9.62%, 3 gives 9620, 0 gives 10 for 10%.
inline long long Yield(double v, int decimals = 2) { return Rounded(v * std::pow(10.0, decimals + 2)); }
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
